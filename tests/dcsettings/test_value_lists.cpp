// The settings editor's lists, clock request and firmware-check line,
// without a window.
#include "dcsettings/DCValueLists.h"

#include <gtest/gtest.h>

using namespace DCValueLists;

TEST(ValueLists, DepthAlarmEntriesPositionsAndHolds)
{
    // maxDepth can rewrite feet and metres in place. SELL IX puts "Off" at 0, so 100 ft sits at 8;
    // PAVO has no Off entry, so 0 becomes its first entry, 30 ft or 10 m, and 500 ft is held to
    // 330 at 30. SELL IX's 400 ft shows 330 FT at 31 but keeps its value of 400.
    const struct {
        int model;
        bool imperial;
        int feet, metres;
        int position, feetAfter, metresAfter;
        const char* shown;
    } cases[] = {
        { 6866, true, 0, 0, 0, 0, 0, "Off" },
        { 6866, true, 100, 0, 8, 100, 0, "100 FT" },
        { 6866, false, 0, 0, 0, 0, 0, "Off" },
        { 6866, false, 0, 30, 21, 0, 30, "30 M" },
        { 6865, true, 0, 0, 0, 30, 0, "30 FT" },
        { 6865, false, 0, 0, 0, 30, 10, "10 M" },
        { 6865, true, 500, 0, 30, 330, 0, "330 FT" },
        // Above every entry: the nearest, the deepest.
        { 6866, true, 400, 0, 31, 400, 0, "330 FT" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown);
        int feet = c.feet, metres = c.metres;
        const List l = maxDepth(c.model, c.imperial, feet, metres, "Off");
        EXPECT_EQ(l.position, c.position);
        EXPECT_EQ(l.entries.value(l.position), c.shown);
        EXPECT_EQ(feet, c.feetAfter);
        EXPECT_EQ(metres, c.metresAfter);
    }
}

TEST(ValueLists, PressureLists)
{
    // The imperial turn list has 10 entries, with 3000 at 9; 4000 is not listed, so the position
    // is 0 and psi is rewritten to 0. The end list starts at 300 PSI, where 1500 sits at 12 and
    // 150 falls to 0; 105 bar is held to the last of its 18 entries.
    int psi = 0, bar = 0;
    EXPECT_EQ(turnPressure(true, psi, bar).position, 0);
    psi = 3000;
    List l = turnPressure(true, psi, bar);
    EXPECT_EQ(l.entries.size(), 10);
    EXPECT_EQ(l.position, 9);
    psi = 4000;
    EXPECT_EQ(turnPressure(true, psi, bar).position, 0);
    EXPECT_EQ(psi, 0);
    bar = 100;
    l = turnPressure(false, psi, bar);
    EXPECT_EQ(l.entries.size(), 29);
    EXPECT_EQ(l.entries.value(l.position), "100 BAR");
    psi = 0;
    l = endPressure(true, psi, bar);
    EXPECT_EQ(l.position, 0);
    EXPECT_EQ(l.entries.first(), "300 PSI");
    EXPECT_EQ(psi, 0);
    psi = 1500;
    EXPECT_EQ(endPressure(true, psi, bar).position, 12);
    // Below the first entry: the nearest, the first.
    psi = 150;
    EXPECT_EQ(endPressure(true, psi, bar).position, 0);
    bar = 105;
    l = endPressure(false, psi, bar);
    EXPECT_EQ(l.entries.size(), 18);
    EXPECT_EQ(l.position, 17);
}

TEST(ValueLists, FreeDiveAlarmsStayInOrderAndWithinTheirLists)
{
    // Each alarm's list starts one step above the alarm before it. For 50, 50, 120 ft, alarm 2 is
    // raised to 60 and its list starts at 60; 120 sits at 5 of a list from 70; alarm 1's 50 sits
    // at 2 of a list from 30. At 330 ft, alarm 1 drops to 310, position (310-30)/10 = 28.
    const struct {
        const char* name;
        bool imperial;
        double f[3];
        int m[3];
        double fAfter[3];
        int mAfter[3];
        int positions[3];
        const char* firsts[3];
    } cases[] = {
        { "zeros", true, { 0, 0, 0 }, { 0, 0, 0 }, { 30, 40, 50 }, { 0, 0, 0 }, { 0, 0, 0 }, { "30 FT", "40 FT", "50 FT" } },
        { "50 50 120", true, { 50, 50, 120 }, {}, { 50, 60, 120 }, {}, { 2, 0, 5 }, { "30 FT", "60 FT", "70 FT" } },
        { "metric 5 20 20", false, {}, { 5, 20, 20 }, {}, { 10, 20, 21 }, { 0, 9, 0 }, { "10 M", "11 M", "21 M" } },
        // Alarm 1 at the deepest depth leaves room for the other two.
        { "330 feet", true, { 330, 0, 0 }, {}, { 310, 320, 330 }, {}, { 28, 0, 0 }, { "30 FT", "320 FT", "330 FT" } },
        { "100 metres", false, {}, { 100, 0, 0 }, {}, { 98, 99, 100 }, { 88, 0, 0 }, { "10 M", "99 M", "100 M" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreeDepths d;
        // The feet and metres of each alarm are set separately; the unit not shown is checked only
        // for being left as it was.
        for (int k = 0; k < 3; ++k) {
            d.feet[size_t(k)] = c.f[k];
            d.metres[size_t(k)] = c.m[k];
        }
        const auto lists = freeDepthLists(c.imperial, d);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(d.feet[size_t(k)], c.fAfter[k]) << k;
            EXPECT_EQ(d.metres[size_t(k)], c.mAfter[k]) << k;
            EXPECT_EQ(lists[size_t(k)].position, c.positions[k]) << k;
            EXPECT_EQ(lists[size_t(k)].entries.value(0), c.firsts[k]) << k;
            EXPECT_FALSE(lists[size_t(k)].entries.isEmpty()) << k;
        }
    }
    // Picks move the later alarms below the picked one.
    FreeDepths d;
    // Picking 100 for alarm 1 pushes alarm 2 from 80 to 110, at position 0 of its new list, while
    // alarm 3's 120 is already deeper and stays. Picking 60 leaves alarm 2's 80 at position 1 of a
    // list from 70.
    d.feet = { 50, 80, 120 };
    auto lists = pickFreeDepth(true, d, 0, 100);
    EXPECT_EQ(d.feet[1], 110);
    EXPECT_EQ(d.feet[2], 120);
    EXPECT_EQ(lists[1].entries.first(), "110 FT");
    EXPECT_EQ(lists[1].position, 0);
    EXPECT_EQ(lists[2].entries.first(), "120 FT");
    d.feet = { 50, 80, 120 };
    lists = pickFreeDepth(true, d, 0, 60);
    EXPECT_EQ(lists[1].entries.first(), "70 FT");
    EXPECT_EQ(lists[1].position, 1);
    d.metres = { 20, 25, 30 };
    pickFreeDepth(false, d, 1, 25);
    EXPECT_EQ(d.metres[2], 30);
    // The same in metres: picking 30 for alarm 2 pushes alarm 3 to 31.
    pickFreeDepth(false, d, 1, 30);
    EXPECT_EQ(d.metres[2], 31);
}

TEST(ValueLists, TimePressureAndCodeLists)
{
    // The elapsed time is kept as hours and minutes, so 230 is 2 h 30 min, and 430 lands on the
    // nearest hour entry, 3. A minutes pick is held to 0 at 3 hours and raised to 10 at 0 hours.
    EXPECT_EQ(edtHours(230).position, 2);
    EXPECT_EQ(edtMinutes(230).entries.value(edtMinutes(230).position), "30");
    EXPECT_EQ(edtMinutes(10).entries.value(edtMinutes(10).position), "10");
    EXPECT_EQ(edtHours(430).position, 3);   // nearest
    EXPECT_EQ(edtMinutesAfterPick(3, 30), 0);
    EXPECT_EQ(edtMinutesAfterPick(0, 5), 10);
    EXPECT_EQ(edtMinutesAfterPick(0, 0), 10);
    EXPECT_EQ(edtMinutesAfterPick(2, 5), 5);
    // These lists rewrite an unlisted value to the one they chose: a DTR of 25 becomes 20, a PO2
    // of 100 becomes 120 ("1.20"), a backlight of 7 becomes 1 ("5").
    int dtr = 25;
    EXPECT_EQ(timeRemaining(dtr).position, 20);
    EXPECT_EQ(dtr, 20);
    int p = 100;
    List l = po2(p);
    EXPECT_EQ(p, 120);
    EXPECT_EQ(l.entries.value(l.position), "1.20");
    p = 145;
    EXPECT_EQ(po2(p).position, 2);
    int b = 7;
    l = backLight(b);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(l.entries.value(l.position), "5");
    EXPECT_EQ(sampleRate(4).position, 3);   // uncovered: the nearest
    EXPECT_EQ(sampleRate(0).entries.first(), "2  Secs");
    auto zone = [](int n) { return QString("z%1").arg(n); };
    // Each nitrogen entry carries the zone text from the given function; a value of 0 matches no
    // entry, so the position is -1.
    EXPECT_EQ(nitrogenBars(5, 4, zone).entries.value(3), "4 (z4)");
    EXPECT_EQ(nitrogenBars(5, 4, zone).position, 3);
    EXPECT_EQ(nitrogenBars(5, 0, zone).position, -1);
    // Negative times are stored as 256 plus the value, so -23 becomes 233; positive values pass
    // through.
    EXPECT_EQ(altTimeToByte(-1), 255);
    EXPECT_EQ(altTimeToByte(-23), 233);
    EXPECT_EQ(altTimeToByte(23), 23);
    EXPECT_EQ(altTimeFromByte(255), -1);
    EXPECT_EQ(altTimeFromByte(233), -23);
    EXPECT_EQ(leadingNumber(" 12 ft"), 12);
    EXPECT_EQ(leadingNumber(""), 0);
    EXPECT_EQ(leadingNumber("1.45"), 1.45);
}

TEST(ValueLists, ClockRequest)
{
    const QDateTime now(QDate(2009, 12, 5), QTime(18, 7, 9));
    const struct {
        const char* typed;
        bool twelve;
        const char* half;
        const char* time;
    } cases[] = {
        { "12:15", true, "AM", "00:15:00" },
        { "12:15", true, "PM", "12:15:00" },
        { "09:05", true, "PM", "21:05:00" },
        { "09:05", true, "AM", "09:05:00" },
        { "23:59", false, "AM", "23:59:00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // In 12-hour mode, 12 AM becomes 00, 12 PM stays 12 and 09 PM becomes 21; in 24-hour mode
        // the half is ignored. The date is always given as MM/dd/yy.
        const ClockRequest r = clockRequest(false, QDate(2009, 12, 31), c.typed, c.twelve, c.half, now);
        EXPECT_FALSE(r.setClockRequested);
        EXPECT_EQ(r.timeText, c.time);
        EXPECT_EQ(r.dateText, "12/31/09");
    }
    // With the computer's clock, the typed date and time are ignored: the request is raised and
    // both texts come from now.
    const ClockRequest r = clockRequest(true, QDate(2001, 1, 1), "__:__", true, "AM", now);
    EXPECT_TRUE(r.setClockRequested);
    EXPECT_EQ(r.dateText, "12/05/09");
    EXPECT_EQ(r.timeText, "18:07:09");
    EXPECT_EQ(clockRequest(false, QDate(2008, 5, 2), "01:00", false, "", now).dateText, "05/02/08");
}

TEST(ValueLists, FirmwareCheckCommandLine)
{
    EXPECT_EQ(firmwareCode(6865), "KorvaneDA");
    EXPECT_EQ(firmwareCode(6866), "KorvaneDB");
    EXPECT_EQ(firmwareCode(6978), "KorvaneEN");
    const struct {
        const char* text;
        const char* version;
    } versions[] = { { "1A", "1A.00" }, { "1A.07", "1A.07" }, { "xX", "1A.00" }, { "2XX.05", "1A.00" },
                     { "", "1A.00" }, { "7", "1A.00" }, { " 2B ", "2B.00" } };
    for (const auto& v : versions)
        EXPECT_EQ(firmwareVersion(v.text), v.version) << v.text;
    // The command line is space-separated with the title's spaces turned into '+'; an empty email
    // leaves a trailing space.
    EXPECT_EQ(kindlerCommandLine("KorvaneDA", "1A", 1, "Korvane Keelbook", "a@b.org"),
              "KorvaneDA 1A.00 0 5000 1 Korvane+Keelbook a@b.org");
    EXPECT_EQ(kindlerCommandLine("KorvaneDB", "2B.03", 2, "Keelbook", ""), "KorvaneDB 2B.03 0 6000 1 Keelbook ");
}

TEST(ValueLists, PendingRowOfEachModel)
{
    // A column absent from the row reads as -999, and a value that is no number reads as -1.
    auto value = [](const std::vector<std::pair<QString, dao::Variant>>& row, const char* column) {
        for (const auto& [c, v] : row)
            if (c == column)
                return v.toLongLongOr(-1);
        return -999LL;
    };
    const struct {
        int model;
        bool metric;
        // FO2 is stored as 0 only for MORVO, WATER as 1 only for SELL IX, and only SELL IX stores
        // transmitter 2 and id 4321; only MORVO's row carries RESERVED3, at 9.
        long long fo2, water, tank2, tid2, reserved3, maxDepth, maxDepthM, free1, free1M;
    } cases[] = {
        { 6865, false, 1, 0, 0, 0, -999, 120, 7, 40, 0 },
        { 6787, true, 1, 0, 0, 0, -999, 99, 35, 0, 12 },
        { 6866, false, 1, 1, 1, 4321, -999, 120, 7, 40, 0 },
        { 6978, false, 0, 0, 0, 0, 9, 120, 7, 40, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        EditorState st;
        st.model = c.model;
        st.altTime = -23;
        st.check1 = true;
        st.pairs["Unit_Opt"] = { !c.metric, c.metric };
        st.pairs["FO2_Opt"] = { false, true };
        st.pairs["Water_Opt"] = { false, true };
        st.pairs["Tank2_Opt"] = { false, true };
        st.pairs["Date_Opt"] = { false, true };
        st.pairs["SafetyStopONOFF_Opt"] = { true, false };
        st.pairs["Default_Opt"] = { false, true };
        st.pairs["DUAL_Opt"] = { false, true };
        st.pairs["Hour_Opt"] = { true, false };
        // The depth in the unit shown comes from the list text, and the other unit keeps the
        // working value: imperial stores MAXDEPTH 120 with MAXDEPTH_M 7, metric stores MAXDEPTH_M
        // 35 with MAXDEPTH 99.
        st.texts["MaxDepthOpt"] = c.metric ? "35 M" : "120 FT";
        st.texts["EDTOpt(0)"] = "1";
        st.texts["EDTOpt(1)"] = "30";
        st.texts["MaxPO2Opt"] = "1.45";
        st.texts["NiBGOpt"] = "4 (Caution)";
        st.texts["DTROpt"] = "07";
        st.texts["FreeMaxDepth(0)"] = c.metric ? "12 M" : "40 FT";
        st.texts["TIDTxt(1)"] = "004321";
        st.positions["TurnPSIOpt"] = 2;
        st.positions["EndPSIOpt"] = 0;
        st.positions["BackLiteOpt"] = 1;
        st.positions["SampleRateOpt"] = 3;
        st.maxDepthFeet = 99;
        st.maxDepthMetres = 7;
        st.turnPsi = 3200;
        st.turnBar = 150;
        const auto row = pendingRow(st);
        // Texts are read by their leading number: "1" and "30" make EDT 130, "1.45" makes PO2 145,
        // "4 (Caution)" makes 4 and "07" makes 7; a turn pressure of 3200 psi is held to 0, also
        // in st.
        EXPECT_EQ(value(row, "ALTTIME"), 233);
        EXPECT_EQ(value(row, "HOUR"), 0);
        EXPECT_EQ(value(row, "UNITS"), c.metric ? 1 : 0);
        EXPECT_EQ(value(row, "FO2"), c.fo2);
        EXPECT_EQ(value(row, "WATER"), c.water);
        EXPECT_EQ(value(row, "TANK2ON"), c.tank2);
        EXPECT_EQ(value(row, "TID2"), c.tid2);
        EXPECT_EQ(value(row, "RESERVED3"), c.reserved3);
        // The unit shown comes from its list; the other keeps its working value.
        EXPECT_EQ(value(row, "MAXDEPTH"), c.maxDepth);
        EXPECT_EQ(value(row, "MAXDEPTH_M"), c.maxDepthM);
        EXPECT_EQ(value(row, "MAXDEPTH1"), c.free1);
        EXPECT_EQ(value(row, "MAXDEPTH1_M"), c.free1M);
        EXPECT_EQ(value(row, "EDT"), 130);
        EXPECT_EQ(value(row, "PO2"), 145);
        EXPECT_EQ(value(row, "MAXNIBG"), 4);
        EXPECT_EQ(value(row, "DTR"), 7);
        EXPECT_EQ(value(row, "TURNPSI"), 0);     // 3200 psi is held to 0
        EXPECT_EQ(st.turnPsi, 0);
        EXPECT_EQ(value(row, "TURNPSI_M"), 150);
        EXPECT_EQ(value(row, "ENDPSI"), 300);    // the first entry
        EXPECT_EQ(value(row, "ENDPSI_M"), 20);
        EXPECT_EQ(value(row, "DATES"), 17);
        EXPECT_EQ(value(row, "BACKLIGHT"), 1);
        EXPECT_EQ(value(row, "DIVESAMPLE"), 3);
        EXPECT_EQ(value(row, "SYSTEMCLOCK"), 1);
        EXPECT_EQ(value(row, "NDL"), -999);      // never stored by the editor
        EXPECT_EQ(value(row, "BUDTID1"), -999);
    }
}

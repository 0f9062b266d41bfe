// The sample table and the point grid's texts, built from rows made by code;
// the time repair of model 6766 on a real log.
#include "common/base/Global_Functions_Units.h"
#include "common/Global_Functions_ValueTexts.h"
#include "platform/dao/Dao.h"
#include "tests/profile/ProfileTestSupport.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <map>

using namespace profile;
using profiletest::MakeDive;
using profiletest::Row;
using profiletest::Rows;

namespace {

class SamplesTest : public profiletest::SharedValuesTest {};

// QStringList::value returns an empty string for a row past the end, so a missing row shows up as
// a single empty cell instead of failing.
QStringList Cells(const ProfileTable& t, int row)
{
    return t.rows.value(row).split(QLatin1Char('\t'));
}

} // namespace

TEST_F(SamplesTest, GridTextsFollowModelModeAndUnits)
{
    // The not-available text is expected wherever a column does not apply to the model or mode.
    const QString na = T(633);
    MakeDive(6865, 1);  // the status texts below are those of this model
    struct Case {
        const char* name;
        int model;
        int type;
        bool metric;
        std::function<void(DiveInfo&, SampleRow&)> set;
        std::map<int, QString> cells;  // column (from 1) -> text
        // The two flags go to buildProfile as its pressure and temperature arguments; only the DL7
        // cases change them.
        bool hasPressure = false;
        bool hasTemperature = true;
    };
    const std::vector<Case> cases = {
        {"elapsed time drops the seconds", 6865, 1, false,
         [](DiveInfo&, SampleRow& r) { r.BTIME = 3725; },
         {{1, "1:02"}}},
        {"a free dive shows seconds", 6866, 33, false,
         [](DiveInfo&, SampleRow& r) { r.BTIME = 3725; },
         {{1, "3725"}, {7, na}, {8, na}, {10, "0:00"}, {11, na}, {12, na}}},
        {"depth in feet and oxygen pressure", 6865, 1, false,
         [](DiveInfo& d, SampleRow& r) { d.fo2 = 32; r.DEPTH = 99; },
         {{2, "99 FT"}, {7, "1.28"}, {5, na}, {6, na}, {14, na}}},
        {"sixteenths add to the depth", 6865, 1, true,
         [](DiveInfo&, SampleRow& r) { r.DEPTH = 33; r.FO2 = 8; },
         {{2, "10.2 M"}}},
        {"air shows no oxygen pressure", 6865, 1, false,
         [](DiveInfo& d, SampleRow& r) { d.fo2 = 20; r.DEPTH = 99; },
         {{7, ""}}},
        {"21 % is above 20", 6865, 1, false,
         [](DiveInfo& d, SampleRow& r) { d.fo2 = 21; r.DEPTH = 99; },
         {{7, "0.84"}}},
        {"330 ft is off the normal scale", 6865, 1, false,
         [](DiveInfo& d, SampleRow& r) { d.maxDepthFt = 400; r.DEPTH = 330; },
         {{2, "--- FT"}}},
        {"a gauge dive shows 330 ft", 6865, 17, false,
         [](DiveInfo& d, SampleRow& r) { d.maxDepthFt = 400; r.DEPTH = 330; },
         {{2, "330 FT"}, {10, na}, {11, na}, {12, na}}},
        {"metric stop depth 10 ft", 6865, 1, true,
         [](DiveInfo&, SampleRow& r) { r.SDEPTH = 10; r.NTIME = 65; },
         {{10, "0:00"}, {11, "1:05"}, {12, "3 M"}, {15, T(178)}}},
        {"metric stop depth 20 ft", 6865, 1, true,
         [](DiveInfo&, SampleRow& r) { r.SDEPTH = 20; }, {{12, "6 M"}}},
        {"metric stop depth 30 ft", 6865, 1, true,
         [](DiveInfo&, SampleRow& r) { r.SDEPTH = 30; }, {{12, "9 M"}}},
        {"no stop: no-stop time first", 6865, 1, false,
         [](DiveInfo&, SampleRow& r) { r.NTIME = 125; },
         {{10, "2:05"}, {11, "0:00"}, {12, "0 FT"}}},
        {"temperature in both units", 6865, 1, true,
         [](DiveInfo&, SampleRow& r) { r.TEMP = 78; }, {{13, "25.5 C"}}},
        {"temperature in F", 6865, 1, false,
         [](DiveInfo&, SampleRow& r) { r.TEMP = 78; }, {{13, "78 F"}}},
        {"ascent-rate band of the segment and depth", 6865, 1, false,
         [](DiveInfo&, SampleRow& r) { r.VARI = 16 + 3; r.DEPTH = 99; },
         {{8, Global_Functions::AscentRateText(5, 3, 1, 99)}, {9, Global_Functions::RangeText(256)}}},
        {"tank 1 switched on, transmitter model", 6866, 1, false,
         [](DiveInfo& d, SampleRow& r) { d.tankOn = {true, false, false}; r.TANKNO = 1; r.NEWSPSI = 3000;
                                         // ATRM of 65 shows as 1:05 in column 9, in the same
                                         // minutes and seconds form as NTIME.
                                         r.ATRM = 65; },
         {{5, "1"}, {6, "3000 PSI"}, {9, "1:05"}, {14, T(380)}}, true},
        {"lost link", 6866, 1, true,
         [](DiveInfo& d, SampleRow& r) { d.tankOn = {true, false, false}; r.TANKNO = 1; r.NEWSPSI = 3000;
                                         // In a metric dive, 3000 PSI shows as 207 BAR, about
                                         // 206.8 rounded.
                                         r.LOSTLINK = true; },
         {{6, "207 BAR"}, {14, T(388)}}, true},
        {"tank switched off", 6866, 1, false,
         [](DiveInfo& d, SampleRow& r) { d.tankOn = {true, false, false}; r.TANKNO = 2; r.NEWSPSI = 3000; },
         {{5, na}, {6, na}, {9, na}, {14, na}}, true},
        {"model 6978 shows the tank alone", 6978, 1, false,
         [](DiveInfo&, SampleRow& r) { r.TANKNO = 2; }, {{5, "2"}, {6, ""}}},
        {"receiver model with a tank on", 6865, 1, false,
         [](DiveInfo& d, SampleRow&) { d.recvOn = true; d.tankOn = {false, true, false}; }, {{14, T(380)}}},
        {"DL7 with pressures", 0, 8, false,
         [](DiveInfo&, SampleRow& r) { r.TANKNO = 1; r.NEWSPSI = 2500; r.SDEPTH = 10; },
         {{5, "1"}, {6, "2500 PSI"}, {8, na}, {9, na}, {10, na}, {11, na}, {12, "10 FT"}, {13, na}, {14, na}},
         true, false},
        {"DL7 without pressures", 0, 8, false,
         [](DiveInfo&, SampleRow& r) { r.TANKNO = 1; r.NEWSPSI = 2500; r.TEMP = 70; },
         {{5, na}, {6, na}, {13, "70 F"}}, false, true},
        {"DL7 gas by tank", 0, 8, false,
         [](DiveInfo& d, SampleRow& r) { d.fo2Gas3 = 50; r.TANKNO = 3; r.DEPTH = 33; },
         {{7, "1.00"}}},
        {"violation status", 6865, 1, false,
         [](DiveInfo&, SampleRow& r) { r.VSTATUS = 1; },
         {{15, Global_Functions::O2Text(1, 1)}}},
        {"a stop status without a stop depth is empty", 6865, 1, false,
         [](DiveInfo&, SampleRow& r) { r.VSTATUS = 128; }, {{15, ""}}},
        {"free dive over the tissue limit", 6866, 33, false,
         [](DiveInfo&, SampleRow& r) { r.TLBG = 5; r.O2BG = 2; }, {{3, "5"}, {4, "2"}, {15, T(601)}}},
    };
    // Times are shown two ways. BTIME 3725 s, which is 62 minutes, shows as 1:02 in hours and
    // minutes, while NTIME 65 and 125 show as 1:05 and 2:05. Oxygen pressure follows depth: 99 ft
    // is 4 atmospheres, so 32 % gives 1.28, 21 % gives 0.84, and 50 % at 33 ft gives 1.00.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiveInfo dive = MakeDive(c.model, c.type, c.metric);
        // Every case starts from one sample at 60 s and depth 20, which the setter then changes.
        SampleRow row = Row(60, 20);
        // The row's FO2 field is added to the depth as sixteenths: 33 + 8/16 = 33.5 ft is 10.21 m,
        // shown as 10.2 M.
        c.set(dive, row);
        ProfileTable t;
        buildProfile({row}, dive, c.hasPressure, c.hasTemperature, t);
        ASSERT_EQ(t.SampleCount, 1);
        const QStringList cells = Cells(t, 0);
        // Every row text has 15 tab-separated cells whatever the model hides, so the column
        // numbers stay fixed.
        ASSERT_EQ(cells.size(), 15) << t.rows.value(0).toStdString();
        for (const auto& [col, text] : c.cells)
            EXPECT_EQ(cells.at(col - 1), text) << "column " << col;
    }
}

TEST_F(SamplesTest, TankSwitchedOffClearsTheTankData)
{
    DiveInfo dive = MakeDive(6866, 1);
    dive.tankOn = {true, false, false};
    auto rows = Rows({{0, 10}, {60, 20}, {120, 10}});
    for (auto& r : rows) {
        r.TANKNO = 1;
        r.NEWSPSI = 3000;
    }
    // Only tank 1 is switched on, so the middle row's tank 2 reading is cleared to 0, and the
    // table as a whole reports no tank data even though rows 0 and 2 keep 3000.
    rows[1].TANKNO = 2;
    ProfileTable t;
    buildProfile(rows, dive, true, true, t);
    EXPECT_FALSE(t.HasTankData);
    EXPECT_EQ(t.PressureArr[0], 3000);
    EXPECT_EQ(t.PressureArr[1], 0);
}

TEST_F(SamplesTest, GasSwitchesNameBothTanks)
{
    DiveInfo dive = MakeDive(6865, 1);
    // An fo2 of 0 names tank 1 AIR, as the To_Gas cases below also show.
    dive.fo2 = 0;
    dive.fo2Gas2 = 32;
    auto rows = Rows({{0, 10}, {60, 20}, {120, 20}, {180, 10}});
    rows[1].SWITCHED = true;
    rows[1].TANKNO = 2;
    rows[3].SWITCHED = true;
    rows[3].TANKNO = 1;
    ProfileTable t;
    buildProfile(rows, dive, false, true, t);
    // Column 15 of a switching row names the tank left and the tank taken, with their gases; row 3
    // switches back, so the order reverses.
    EXPECT_EQ(Cells(t, 1).at(14), T(823) + " 1 (AIR) " + T(824) + " 2 (32% O2)");
    EXPECT_EQ(Cells(t, 3).at(14), T(823) + " 2 (32% O2) " + T(824) + " 1 (AIR)");

    // Other models name the tanks by number only.
    dive = MakeDive(6866, 1);
    // The same rows are built again into the same table for model 6866, whose text uses T(553) and
    // T(554) and names no gas.
    buildProfile(rows, dive, true, true, t);
    EXPECT_EQ(Cells(t, 1).at(14), T(553) + " 1 " + T(554) + " 2");
}

TEST_F(SamplesTest, CaptionsOfTimeAndAirTimeFollowTheDive)
{
    struct Case { int model; int type; QString col1; QString col9; };
    const std::vector<Case> cases = {
        {6865, 1, T(243), T(735)},
        {6866, 1, T(243), T(112)},
        {6766, 1, T(243), T(112)},
        {6866, 33, T(667) + " (" + T(518) + ")", T(112)},
        {0, 8, T(243), T(735)},  // a DL7 dive keeps the form's captions
    };
    for (const Case& c : cases) {
        // The trace shows model and mode as one number, such as 686533 for a free dive on model
        // 6866.
        SCOPED_TRACE(c.model * 100 + c.type);
        ProfileTable t;
        buildProfile(Rows({{0, 1}, {60, 2}, {120, 1}}), MakeDive(c.model, c.type), false, false, t);
        // Only the free dive changes column 1's caption to a time in T(518). Column 9 reads T(735)
        // for model 6865 and DL7, and T(112) otherwise.
        EXPECT_EQ(t.column1Caption, c.col1);
        EXPECT_EQ(t.column9Caption, c.col9);
    }
}

TEST_F(SamplesTest, TimeTable)
{
    struct Case {
        const char* name;
        int type;
        int snapshot;
        std::vector<std::pair<int32_t, double>> rows;
        bool leadingSwitch;
        std::vector<int32_t> times;
        QStringList firstCells;
    };
    const std::vector<Case> cases = {
        {"equal times spread over the gap", 1, 4, {{0, 1}, {0, 2}, {0, 3}, {60, 4}, {60, 5}, {120, 6}}, false,
         {0, 20, 40, 60, 90, 120}, {"0:00", "0:00", "0:00", "0:01", "0:01", "0:02"}},
        {"sample rate 3 keeps the times", 1, 3, {{0, 1}, {0, 2}, {0, 3}, {60, 4}, {60, 5}, {120, 6}}, false,
         {0, 0, 0, 60, 60, 120}, {}},
        {"a run at the end keeps its times", 1, 4, {{0, 1}, {60, 2}, {60, 3}, {60, 4}}, false, {0, 60, 60, 60}, {}},
        {"a time going back is dropped", 1, 1, {{0, 1}, {120, 2}, {60, 3}, {180, 4}}, false, {0, 120, 180},
         {"0:00", "0:02", "0:03"}},
        {"a leading gas switch is dropped", 1, 1, {{0, 1}, {10, 2}, {20, 3}}, true, {10, 20}, {}},
        {"a DL7 dive keeps a leading gas switch", 8, 1, {{0, 1}, {10, 2}, {20, 3}}, true, {0, 10, 20}, {}},
        {"a DL7 sample at time 0 and depth 0 is dropped", 8, 1, {{0, 0}, {0, 5}, {20, 3}}, false, {0, 20}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiveInfo dive = MakeDive(c.type == 8 ? 0 : 6865, c.type);
        // Snapshot 4 spreads samples that share a time evenly over the gap to the next time: three
        // at 0 before 60 become 0, 20, 40, and two at 60 before 120 become 60, 90. Snapshot 3, and
        // a run with no later time, keep their times.
        dive.snapshot = uint8_t(c.snapshot);
        std::vector<SampleRow> rows;
        for (const auto& [time, depth] : c.rows)
            rows.push_back(Row(time, depth));
        // Only the first row's switch flag is set, which is what the leading-switch cases test.
        rows[0].SWITCHED = c.leadingSwitch;
        ProfileTable t;
        buildProfile(rows, dive, false, false, t);
        ASSERT_EQ(t.SampleCount, int32_t(c.times.size()));
        EXPECT_EQ(std::vector<int32_t>(t.TimeArr.begin(), t.TimeArr.begin() + t.SampleCount), c.times);
        // A dropped sample leaves no text row either, so rows and samples stay in step.
        EXPECT_EQ(t.rows.size(), t.SampleCount);
        // Column 1 shows hours and minutes, so 90 s reads 0:01.
        for (qsizetype i = 0; i < c.firstCells.size(); ++i)
            EXPECT_EQ(Cells(t, int(i)).at(0), c.firstCells.at(i));
        // Entries past the samples read 0.
        EXPECT_EQ(t.TimeArr[size_t(t.SampleCount)], 0);
        EXPECT_EQ(t.DepthArr[size_t(t.SampleCount)], 0);
    }
}

TEST_F(SamplesTest, DepthsAreHeldAtTheDivesMaximum)
{
    DiveInfo dive = MakeDive(6865, 1);
    dive.maxDepthFt = 50;
    ProfileTable t;
    buildProfile(Rows({{0, 10}, {60, 55}, {120, 40}}), dive, false, false, t);
    // The 55 ft sample is held at the dive's stored maximum of 50.
    EXPECT_EQ(t.DepthArr[1], 50);
    EXPECT_EQ(t.MaxDepthTime, 0) << "no kept sample reaches the deepest stored depth";

    dive.maxDepthFt = 60;
    buildProfile(Rows({{0, 10}, {60, 55}, {120, 55}}), dive, false, false, t);
    // With two samples at 55 ft, the earlier time, 60 s, is reported.
    EXPECT_EQ(t.MaxDepthTime, 60);
}

TEST_F(SamplesTest, NullColumnsReadAsZero)
{
    testsupport::TempDir dir;
    // makeLog opens a new log in the temporary folder for the inserts below.
    auto db = testsupport::makeLog(dir.file("log.kbk"));
    db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH, FO2, TEMP, SWITCHED, LOSTLINK) "
                "VALUES (7, 1, 10, 12, NULL, NULL, NULL, NULL)");
    db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH) VALUES (7, 2, NULL, NULL)");
    // NULL in a numeric column reads as 0 and in a flag as false, so a partly filled row loads
    // without error.
    const auto rows = readSamples(*db, 7);
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].BTIME, 10);
    EXPECT_EQ(rows[0].FO2, 0);
    EXPECT_FALSE(rows[0].SWITCHED);
    EXPECT_FALSE(rows[0].LOSTLINK);
    EXPECT_EQ(rows[1].BTIME, 0);
    EXPECT_EQ(rows[1].DEPTH, 0);
}

TEST_F(SamplesTest, CommaLocaleShowsCommas)
{
    // Setting the default locale changes how buildProfile writes decimals: the same values as the
    // metric cases above come out with commas.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DiveInfo dive = MakeDive(6865, 1, true);
    dive.fo2 = 32;
    SampleRow row = Row(60, 33);
    row.FO2 = 8;
    row.TEMP = 78;
    ProfileTable t;
    buildProfile({row}, dive, false, true, t);
    const QStringList cells = Cells(t, 0);
    EXPECT_EQ(cells.at(1), "10,2 M");
    EXPECT_EQ(cells.at(6), "0,65");
    EXPECT_EQ(cells.at(12), "25,5 C");
}

TEST_F(SamplesTest, GasesAndViolations)
{
    // To_Gas takes a tank number and two oxygen fractions. Tank 1 uses the first, where 0 means
    // AIR, tank 2 uses the second, and tank 3 gives an empty name.
    EXPECT_EQ(To_Gas(1, 0, 32), "AIR");
    EXPECT_EQ(To_Gas(1, 21, 32), "21% O2");
    EXPECT_EQ(To_Gas(2, 21, 32), "32% O2");
    EXPECT_EQ(To_Gas(3, 21, 32), "");
    // Violations count for model 6865 in mode 1 and for model 6979 in mode 3, but not in mode 2 or
    // on model 6766.
    EXPECT_TRUE(IsViolationDive(6865, 1));
    EXPECT_TRUE(IsViolationDive(6979, 3));
    EXPECT_FALSE(IsViolationDive(6865, 2));
    EXPECT_FALSE(IsViolationDive(6766, 1));
}

TEST_F(SamplesTest, ColumnLayoutByModel)
{
    // These are widths for columns 1 to 15; a shown column keeps its width and a hidden one gets
    // 0.
    const std::array<int, 15> form = {60, 50, 70, 70, 40, 60, 50, 70, 70, 70, 50, 50, 45, 50, 200};
    struct Case {
        const char* name;
        int model;
        int type;
        std::vector<int> shown;  // every other column is hidden
        bool pressure;
        bool temperature;
        int caption5;
    };
    const std::vector<Case> cases = {
        {"model 6865", 6865, 1, {1, 2, 3, 4, 7, 8, 10, 11, 12, 13, 15}, false, true, 560},
        {"model 6978", 6978, 1, {1, 2, 3, 5, 7, 8, 10, 11, 12, 13, 15}, false, true, 825},
        {"model 6866", 6866, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, true, true, 560},
        {"model 6866 gauge", 6866, 17, {1, 2, 5, 6, 7, 8, 9, 13, 14, 15}, true, true, 560},
        {"model 6866 free", 6866, 33, {1, 2, 3, 15}, false, false, 560},
        {"DL7", 0, 8, {1, 2, 7, 12, 15}, false, false, 560},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // layoutColumns also reports whether pressure and temperature apply, and which caption
        // column 5 gets: T(825) for model 6978, T(560) otherwise.
        const ColumnLayout l = layoutColumns(MakeDive(c.model, c.type), form);
        for (int col = 1; col <= 15; ++col) {
            const bool shown = std::find(c.shown.begin(), c.shown.end(), col) != c.shown.end();
            EXPECT_EQ(l.widths[size_t(col - 1)], shown ? form[size_t(col - 1)] : 0) << "column " << col;
        }
        EXPECT_EQ(l.hasPressure, c.pressure);
        EXPECT_EQ(l.hasTemperature, c.temperature);
        EXPECT_EQ(l.column5Caption, T(c.caption5));
    }
    ColumnLayout dl7 = layoutColumns(MakeDive(0, 8), form);
    // For a DL7 dive the pressure and temperature columns stay hidden until showDl7Columns turns
    // them on, which gives columns 5, 6 and 13 their form widths of 40, 60 and 45.
    showDl7Columns(dl7, form, true, true);
    EXPECT_EQ(dl7.widths[4], 40);
    EXPECT_EQ(dl7.widths[5], 60);
    EXPECT_EQ(dl7.widths[12], 45);
    EXPECT_TRUE(dl7.hasPressure);
    EXPECT_TRUE(dl7.hasTemperature);
}

namespace {

class RepairTest : public SamplesTest {
protected:
    // Each test gets a new log with one dive of model 6766, mode 1, snapshot 4, the only kind the
    // repair applies to.
    void SetUp() override
    {
        SamplesTest::SetUp();
        db = testsupport::makeLog(dir.file("log.kbk"));
        diveId = int32_t(testsupport::addDive(*db, {{"MODELID", 6766}, {"DATATYPE", 1}, {"SNAPSHOT", 4}}));
    }
    std::vector<int> Times()
    {
        std::vector<int> out;
        auto rs = db->openRecordset(QString("Select BTIME from DIVEDETAILS where DIVEID = %1 ORDER BY ORDNO").arg(diveId));
        for (; !rs->eof(); rs->moveNext())
            out.push_back(rs->value(0).toInt());
        return out;
    }
    testsupport::TempDir dir;
    dao::DatabasePtr db;
    int32_t diveId = 0;
};

} // namespace

TEST_F(RepairTest, WhichDivesNeedTheRepair)
{
    struct Case { const char* name; int model; int type; int snapshot; std::vector<int32_t> times; bool needs; };
    const std::vector<Case> cases = {
        {"samples 4 and 5 share a time", 6766, 1, 4, {0, 2, 4, 6, 6, 8}, true},
        {"equal times only among the first three", 6766, 1, 4, {0, 0, 0, 6, 8}, false},
        {"the fourth repeats the third", 6766, 1, 4, {0, 2, 4, 4, 8}, true},
        {"free-dive mode", 6766, 33, 4, {0, 2, 4, 6, 6, 8}, false},
        {"sample rate 3", 6766, 1, 3, {0, 2, 4, 6, 6, 8}, false},
        {"another model", 6865, 1, 4, {0, 2, 4, 6, 6, 8}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiveInfo d = MakeDive(c.model, c.type);
        d.snapshot = uint8_t(c.snapshot);
        std::vector<SampleRow> rows;
        for (int32_t t : c.times)
            rows.push_back(Row(t, 10));
        // Only model 6766 outside free mode with snapshot 4 qualifies, and only when a time
        // repeats from the fourth sample on. A repeat among the first three is not enough, while
        // the fourth repeating the third is.
        EXPECT_EQ(needsTimeRepair(d, rows), c.needs);
    }
}

TEST_F(RepairTest, RewritesEveryTimeOfTheDive)
{
    testsupport::addSamples(*db, diveId, {0, 2, 4, 6, 6, 8});
    // A second dive with repeated times shows that the rewrite is limited to the given dive.
    testsupport::addSamples(*db, diveId + 1, {0, 2, 2, 2});
    auto rows = readSamples(*db, diveId);
    repairTimes(*db, diveId, rows);
    // Each sample's time becomes its position, counted from 1, times 60 s, so the sixth sample
    // gets 360.
    EXPECT_EQ(Times(), (std::vector<int>{60, 120, 180, 240, 300, 360}));
    // The rows passed in are rewritten too, so the caller's copy matches the log.
    EXPECT_EQ(rows[5].BTIME, 360);
    EXPECT_EQ(readSamples(*db, diveId + 1)[3].BTIME, 2) << "other dives keep their times";
}

TEST_F(RepairTest, AFailureLeavesTheLogAsItWas)
{
    testsupport::addSamples(*db, diveId, {0, 2, 4, 6, 6, 8});
    // The trigger refuses the fourth sample's new time of 240 s after the earlier updates have
    // run, so the test also shows those updates being undone.
    db->execute("CREATE TRIGGER refuse BEFORE UPDATE ON DIVEDETAILS WHEN NEW.BTIME = 240 "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    auto rows = readSamples(*db, diveId);
    EXPECT_THROW(repairTimes(*db, diveId, rows), dao::DaoError);
    // All six times are back as they were and no transaction is left open, so the rewrite ran as
    // one transaction that was rolled back.
    EXPECT_EQ(Times(), (std::vector<int>{0, 2, 4, 6, 6, 8}));
    EXPECT_FALSE(db->inTransaction());
    EXPECT_EQ(rows[3].BTIME, 240) << "the load goes on with the repaired times";
}

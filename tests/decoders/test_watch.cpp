// The watch-layout decoder (model 6766) as a plain function over images
// built by code: both forms of line b, the transmitter line, tissue and
// start lines, end records, dive samples, switch records, free-dive samples
// and the totals; then stored into real logs made from the template.
#include "common/logstate/LogState.h"
#include "decoders/DecoderCore.h"
#include "decoders/WatchLayout.h"
#include "tests/support/DevImage.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace decoders;
using namespace devsim;

namespace {

// Builds the directory entry the decoder is given. It takes SA and EA from where the builder
// placed the dive, and fixes the dive number, date, time, model 6766, serial and firmware text, so
// only the placement and the mode vary between tests.
DeviceDive entryOf(const DiveEntry& at, int mode)
{
    DeviceDive dive;
    dive.entry.SA = int16_t(at.sa);
    dive.entry.EA = int16_t(at.ea);
    dive.entry.DiveMode = uint8_t(mode);
    dive.entry.DiveNo = 7;
    dive.entry.DiveDate = QStringLiteral("2011/02/03");
    dive.entry.DiveTime = QStringLiteral("10:20");
    dive.modelCode = 6766;
    dive.serial = 112233;
    dive.firmwareRev = QStringLiteral("4D");
    return dive;
}

// Keeps a built memory image together with the entry that points into it. Decoding needs both, and
// the entry is only valid for that image.
struct Placed {
    Image image;
    DeviceDive dive;
};

// Writes one dive into a group-B image, with the ring starting at `startAt`. The builder returns
// the entry with the actual SA and EA, so tests that start near the ring's end still get matching
// addresses.
Placed place(const DiveLines& lines, int mode = 0, int startAt = devsim::RingFirst)
{
    ImageBuilder b(Group::B);
    b.startRingAt(startAt);
    DiveEntry e;
    e.date = QDate(2011, 2, 3);
    e.time = QTime(10, 20);
    e.mode = mode;
    const DiveEntry at = b.addDive(e, lines);
    return {b.build(), entryOf(at, mode)};
}

// Places the lines and runs the decoder on them. The result carries both the refusal code (0 when
// decoded) and the rows, so tests check one or the other.
DecodedDive decode(const DiveLines& lines, int mode = 0, int startAt = devsim::RingFirst)
{
    const Placed p = place(lines, mode, startAt);
    return Watch_ConvertData(p.image.memory, p.dive);
}

// A dive of the given slots on all three tanks, MDEPTH `maxDepth`, TEMP 70,
// start temperature 75, start pressure 3000, sample-rate code `code`.
DiveLines withSlots(std::vector<QByteArray> records, int mode = 0, int maxDepth = 300, int code = 0)
{
    // Starts from the builder's dive lines, then replaces every line a test might care about. The
    // header form follows the mode: only mode 2 gets the free-dive header.
    DiveLines lines = watchDive(mode, 0, maxDepth);
    HeaderValues h;
    h.sampleCode = code;
    lines.header = mode == 2 ? watchFreeHeader(h) : normalHeader(h);
    const int none[3] = {0, 0, 0};
    lines.line1 = watchTransmitterLine(none, 0, none);
    SellixStart st;
    st.startTemp = 75;
    st.startPsi = 3000;
    lines.line3 = watchStartLine(st);
    WatchEnd e;
    e.maxDepth = maxDepth;
    e.temp = 70;
    lines.end = watchEnd(e);
    // Replaces any samples the base lines carried, so a test sees only the slots it lists. An
    // empty vector gives a dive with no sample rows.
    lines.samples = std::move(records);
    return lines;
}

dao::Variant settingOf(const DiveRows& rows, const QString& column) { return core::columnValue(rows.settings, column); }
bool hasSetting(const DiveRows& rows, const QString& column) { return !settingOf(rows, column).isNull(); }
dao::Variant diveOf(const DiveRows& rows, const QString& column) { return rows.diveValue(column); }
bool hasDive(const DiveRows& rows, const QString& column) { return !diveOf(rows, column).isNull(); }
// Returns 0 for a column that isn't set, so a check for 0 can't tell an unset detail from a stored
// zero. The LOSTLINK and SWITCHED checks call `get` directly for that reason.
int detail(const SampleRow& row, Detail column) { return row.isSet(column) ? row.get(column).toInt() : 0; }
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A plain sample at a depth with the given sixteenths. Other fields keep their `WatchSample`
// defaults unless a test sets them.
WatchSample at(int depth, int sixteenths = 0)
{
    WatchSample s;
    s.depth = depth;
    s.sixteenths = sixteenths;
    return s;
}

// One fixed end record is decoded with three sample counts. With no samples or 3156 of them BTIME
// stays 106, but 3250 samples raise it to 109. The other totals must not move with the count.
TEST(WatchTest, TheWorkedEndRecordAndItsClosing)
{
    const struct {
        int samples;
        int btime, custdata3;
    } cases[] = {{0, 106, 30}, {3156, 106, 30}, {3250, 109, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.samples);
        std::vector<QByteArray> records(size_t(c.samples), watchSample(at(20)));
        DiveLines lines = withSlots(records);
        // Overrides the built end record with fixed bytes. The expected values come from these
        // bytes, not from `withSlots`.
        lines.end = hex("4581300073024E");
        const DecodedDive d = decode(lines);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_EQ(diveOf(d.rows, "BTIME").toInt(), c.btime);
        EXPECT_EQ(diveOf(d.rows, "CUSTDATA3").toInt(), c.custdata3);
        EXPECT_EQ(diveOf(d.rows, "VIOLATION").toInt(), 1);
        EXPECT_EQ(diveOf(d.rows, "MDEPTH").toInt(), 39);
        EXPECT_EQ(diveOf(d.rows, "TDEPTH").toInt(), 3);
        // Four columns take the same value from the one end record, so each is named in the
        // failure message to show which one broke.
        for (const char* column : {"TEMP", "MINIMUM", "AIR", "SURFACE"})
            EXPECT_EQ(diveOf(d.rows, column).toInt(), 78) << column;
    }
    // Seconds of 00: no CUSTDATA3 and no extra minute.
    DiveLines lines = withSlots({});
    // Same bytes as above but for the one byte that differs. This is the case where BTIME comes
    // out 105 rather than 106.
    lines.end = hex("4581000073024E");
    const DecodedDive d = decode(lines);
    EXPECT_FALSE(hasDive(d.rows, "CUSTDATA3"));
    EXPECT_EQ(diveOf(d.rows, "BTIME").toInt(), 105);
}

// Each mode replaces an out-of-range raw depth with its own value. In mode 0, 416 becomes 330. In
// mode 1, 416 becomes 401. In mode 2, 600 becomes 88. A raw 350 is kept as is in modes 1 and 2.
TEST(WatchTest, DepthLimitsByMode)
{
    const struct {
        int mode, raw, stored;
    } cases[] = {{0, 416, 330}, {1, 416, 401}, {1, 350, 350}, {2, 600, 88}, {2, 350, 350}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("mode %1 depth %2").arg(c.mode).arg(c.raw).toStdString());
        DiveLines lines = withSlots({}, c.mode);
        WatchEnd e;
        e.maxDepth = c.raw;
        e.pressure = 0x1234;
        lines.end = watchEnd(e);
        const DecodedDive d = decode(lines, c.mode);
        EXPECT_EQ(diveOf(d.rows, "MDEPTH").toInt(), c.stored);
        // DATATYPE is 16 times the mode plus 1, so 1, 17 and 33 for modes 0, 1 and 2. Only mode 1
        // marks GAUGEDIVE with -1, and only free dives carry CUSTDATA1.
        EXPECT_EQ(diveOf(d.rows, "DATATYPE").toInt(), 16 * c.mode + 1);
        EXPECT_EQ(diveOf(d.rows, "GAUGEDIVE").toInt(), c.mode == 1 ? -1 : 0);
        EXPECT_EQ(hasDive(d.rows, "CUSTDATA1"), c.mode == 2);
    }
}

TEST(WatchTest, LineBInBothForms)
{
    HeaderValues h;
    h.sampleCode = 3;
    QByteArray b = normalHeader(h);
    // Hand-set header bytes over a normal header with sample code 3. The metric and plain column
    // sets below are checked against these exact bytes.
    b[0] = char(0x50);
    b[1] = char(0x06);
    b[2] = char(0x45);
    b[3] = char(0xF1);
    b[4] = char(0xE8);
    b[5] = char(0x03);
    b[8] = char(0x29);
    b[9] = char(0x35);
    b[10] = char(0x3F);
    b[12] = char(0x23);
    b[13] = char(0x25);
    DiveLines lines = withSlots({});
    lines.header = b;
    DecodedDive d = decode(lines);
    ASSERT_EQ(d.refusal, 0);
    const std::pair<const char*, int> metric[] = {
        {"HOUR", 1}, {"AUDIBLEALARM", 0}, {"RECEIVER", 0}, {"UNITS", 1}, {"FO2", 0}, {"TMT23USE", 1},
        {"CONSERVE", 0}, {"WATER", 0}, {"MAXDEPTH_M", 101}, {"EDT", 145}, {"TURNPSI_M", 62}, {"MAXNIBG", 0},
        {"DTR", 45}, {"BACKLIGHT", 35}, {"SAFETYTIME", 5}, {"SAFETYDEPTH_M", 5}, {"DIVESAMPLE", 3},
    };
    for (const auto& [column, value] : metric)
        EXPECT_EQ(settingOf(d.rows, column).toInt(), value) << column;
    // With this header the plain-unit and free-form columns must be absent, not merely zero.
    for (const char* column : {"MAXDEPTH", "TURNPSI", "SAFETYDEPTH", "DEPTH1ALARM", "DATES", "GAUGE"})
        EXPECT_FALSE(hasSetting(d.rows, column)) << column;
    // SNAPSHOT follows the sample code of 3 set above.
    EXPECT_EQ(diveOf(d.rows, "SNAPSHOT").toInt(), 3);

    // Changing byte 8 and filling bytes 4 and 5 switches the stored settings from the `_M` columns
    // to the plain ones. The all-ones pair comes back as 32767 for TURNPSI.
    b[8] = char(0x21);
    b[4] = char(0xFF);
    b[5] = char(0xFF);
    lines.header = b;
    d = decode(lines);
    EXPECT_EQ(settingOf(d.rows, "MAXDEPTH").toInt(), 101);
    EXPECT_EQ(settingOf(d.rows, "TURNPSI").toInt(), 32767);
    EXPECT_EQ(settingOf(d.rows, "SAFETYDEPTH").toInt(), 2);

    // Free form: alarms, 12-bit depths in both units, byte 15 unread.
    for (const bool metricUnits : {false, true}) {
        SCOPED_TRACE(metricUnits);
        QByteArray f = b;
        // In the free form, byte 8 holding 0x08 selects the metric columns and 0 the plain ones.
        // Both runs must give the same numbers.
        f[8] = char(metricUnits ? 0x08 : 0);
        f[14] = char(0x0A);
        f[15] = char(0x37);
        DiveLines freeLines = withSlots({}, 2);
        freeLines.header = f;
        d = decode(freeLines, 2);
        ASSERT_EQ(d.refusal, 0);
        // SNAPSHOT is 16 in the free form, whatever the header's sample code. The normal-form
        // settings and the tank and battery dive columns are all absent here.
        EXPECT_EQ(diveOf(d.rows, "SNAPSHOT").toInt(), 16);
        EXPECT_EQ(settingOf(d.rows, "DEPTH1ALARM").toInt(), 1);
        EXPECT_EQ(settingOf(d.rows, "DEPTH2ALARM").toInt(), 0);
        EXPECT_EQ(settingOf(d.rows, "DEPTH3ALARM").toInt(), 1);
        EXPECT_EQ(settingOf(d.rows, metricUnits ? "MAXDEPTH1_M" : "MAXDEPTH1").toInt(), 101);
        EXPECT_EQ(settingOf(d.rows, metricUnits ? "MAXDEPTH3_M" : "MAXDEPTH3").toInt(), 4095);
        EXPECT_EQ(settingOf(d.rows, "SAFETYDEPTH").toInt(), 2);
        for (const char* column : {"DIVESAMPLE", "MAXDEPTH", "EDT", "TURNPSI", "SAFETYDEPTH_M", "BUDTID1"})
            EXPECT_FALSE(hasSetting(d.rows, column)) << column;
        for (const char* column : {"TID1", "TANK1ON", "XLOWBATT", "VARI", "DECOMDIVE"})
            EXPECT_FALSE(hasDive(d.rows, column)) << column;
    }

    // Sample-rate code: 0x0F kept (60 s), 0x10 and 0xFF refused.
    for (const auto& [code, refusal] : {std::pair {0x0F, 0}, std::pair {0x10, 436}, std::pair {0xFF, 436}}) {
        // Byte 15 of the header is overwritten with each code on an otherwise valid dive holding
        // one sample.
        DiveLines coded = withSlots({watchSample(at(10))});
        coded.header[15] = char(code);
        d = decode(coded);
        EXPECT_EQ(d.refusal, refusal) << code;
        // A refused dive has no sample rows, so the expected BTIME falls to 0. A kept code of 0x0F
        // puts the first sample at 60 s.
        EXPECT_EQ(d.rows.samples.empty() ? 0 : detail(d.rows.samples[0], Detail::BTIME), refusal == 0 ? 60 : 0);
    }
}

TEST(WatchTest, TransmitterLineAndEndRecordFlags)
{
    // For each flags byte: whether header byte 8 carries 0x20, the expected tank-on and receiver
    // flags, and the expected buddy IDs. Some cases expect 1,000,000 added to an ID.
    const struct {
        int flags;
        bool tmt23;
        bool t1, t2, t3, recv;
        int buddy1, buddy2;
    } cases[] = {
        {0x00, false, true, true, true, false, 1234, 5678},
        {0x0E, true, false, false, false, true, 1234, 5678},
        {0x0A, true, false, true, false, false, 1001234, 5678},
        {0xF1, true, true, true, true, false, 1001234, 1005678},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        DiveLines lines = withSlots({});
        const int tid[3] = {999999, 0, 7};
        const int buddy[2] = {1234, 5678};
        lines.line1 = watchTransmitterLine(tid, c.flags, buddy);
        // Overwriting the first three bytes makes TID1 independent of the 999999 passed in. Every
        // case expects 1666665, while TID3 keeps the 7 that was passed.
        lines.line1[0] = char(0xFF);
        lines.line1[1] = char(0xFF);
        lines.line1[2] = char(0xFF);
        lines.header[8] = char(c.tmt23 ? 0x20 : 0);
        const DiveRows r = decode(lines).rows;
        EXPECT_EQ(diveOf(r, "TID1").toInt(), 1666665);
        EXPECT_EQ(diveOf(r, "TID3").toInt(), 7);
        EXPECT_EQ(diveOf(r, "TANK1ON").toBool(), c.t1);
        EXPECT_EQ(diveOf(r, "TANK2ON").toBool(), c.t2);
        EXPECT_EQ(diveOf(r, "TANK3ON").toBool(), c.t3);
        EXPECT_EQ(diveOf(r, "RECVON").toBool(), c.recv);
        EXPECT_EQ(settingOf(r, "BUDTID1").toInt(), c.buddy1);
        EXPECT_EQ(settingOf(r, "BUDTID2").toInt(), c.buddy2);
    }
    const struct {
        int vari, batteries, b14;
        int expectedVari;
        std::array<int, 4> batt;
        int decom;
    } ends[] = {{3, 0x0F, 0x80, 3, {1, 1, 1, 1}, 1}, {5, 0xF0, 0x7F, 5, {0, 0, 0, 0}, 0}, {15, 0x05, 0, 5, {1, 0, 1, 0}, 0}};
    for (const auto& c : ends) {
        DiveLines lines = withSlots({});
        WatchEnd e;
        e.maxDepth = 100;
        e.vari = c.vari;
        lines.end = watchEnd(e);
        lines.end[10] = char(c.batteries);
        lines.end[14] = char(c.b14);
        const DiveRows r = decode(lines).rows;
        EXPECT_EQ(diveOf(r, "VARI").toInt(), c.expectedVari);
        EXPECT_EQ(diveOf(r, "XLOWBATT").toInt(), c.batt[0]);
        EXPECT_EQ(diveOf(r, "XLOWBATT2").toInt(), c.batt[1]);
        EXPECT_EQ(diveOf(r, "XLOWBATT3").toInt(), c.batt[2]);
        EXPECT_EQ(diveOf(r, "RLOWBATT").toInt(), c.batt[3]);
        EXPECT_EQ(diveOf(r, "DECOMDIVE").toInt(), c.decom);
    }
}

TEST(WatchTest, TissueAndStartValues)
{
    DiveLines lines = withSlots({});
    lines.line2 = hex("0380 00FF 0702 0703");
    lines.line3 = hex("0000 0000 0F01 FFFF 45FF B80B 20 32 50 4B");
    const DiveRows r = decode(lines).rows;
    EXPECT_DOUBLE_EQ(diveOf(r, "N1").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(diveOf(r, "N2").toDouble(), 0.99);
    EXPECT_DOUBLE_EQ(diveOf(r, "N3").toDouble(), 7);
    EXPECT_DOUBLE_EQ(diveOf(r, "N4").toDouble(), 7.01);
    EXPECT_EQ(diveOf(r, "OTUD").toInt(), 31);
    EXPECT_EQ(diveOf(r, "OTUS").toInt(), 4335);
    EXPECT_EQ(diveOf(r, "STIME").toString(), "165:4");
    EXPECT_EQ(diveOf(r, "SPSI").toInt(), 3000);
    EXPECT_EQ(diveOf(r, "FO2GAS3").toInt(), 0x50);
}

TEST(WatchTest, DiveSamples)
{
    // Every field is set above what comes back: O2BG and VARI 7 come back as 5, TLBG 15 as 0, and
    // depth 400 as 330.
    WatchSample s = at(400, 9);
    s.tlbg = 15;
    s.o2bg = 7;
    s.vari = 7;
    s.drop = 100;
    s.ntime = 4095;
    s.sdepth = 70;
    s.atrm = 1023;
    s.vstatus = 15;
    s.tempChange = 3;
    // Each of the next two samples differs from a plain one in one way: a lost link with a
    // pressure drop of 200, or a colder temperature change.
    WatchSample lost = at(10);
    lost.lostLink = true;
    lost.drop = 200;
    WatchSample cold = at(10);
    cold.colder = true;
    cold.tempChange = 3;
    // MDEPTH 350 is in range for mode 0, so the sample's 330 comes from the sample limit, not from
    // the dive's depth.
    const DecodedDive d = decode(withSlots({watchSample(s), watchSample(lost), watchSample(at(10)), watchSample(cold)}, 0, 350));
    ASSERT_EQ(d.rows.samples.size(), 4u);
    const SampleRow& r = d.rows.samples[0];
    EXPECT_EQ(detail(r, Detail::TLBG), 0);   // the model's class is 0
    EXPECT_EQ(detail(r, Detail::O2BG), 5);
    EXPECT_EQ(detail(r, Detail::VARI), 5);
    EXPECT_EQ(detail(r, Detail::DEPTH), 330);
    EXPECT_EQ(detail(r, Detail::FO2), 9);
    EXPECT_EQ(detail(r, Detail::NTIME), 4095);
    EXPECT_EQ(detail(r, Detail::SDEPTH), 70);
    EXPECT_EQ(detail(r, Detail::VSTATUS), 15);
    EXPECT_EQ(detail(r, Detail::ATRM), 1023);
    // 3000 start pressure minus the drop of 100.
    EXPECT_EQ(detail(r, Detail::NEWSPSI), 2900);
    // The start temperature of 75 plus the change of 3.
    EXPECT_EQ(detail(r, Detail::TEMP), 78);
    EXPECT_EQ(detail(r, Detail::TANKNO), 1);
    // The lost-link sample stores no pressure. The next sample still reads 2900, so the lost
    // sample's drop of 200 did not lower the running pressure.
    EXPECT_EQ(detail(d.rows.samples[1], Detail::NEWSPSI), 0);
    EXPECT_EQ(d.rows.samples[1].get(Detail::LOSTLINK).toInt(), -1);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::NEWSPSI), 2900);
    // Colder by 3 from 78, not below the dive's 70.
    EXPECT_EQ(detail(d.rows.samples[3], Detail::TEMP), 75);
}

TEST(WatchTest, TemperatureFloorAndCap)
{
    // A start of 60 with no change is raised to the dive's TEMP of 70. A start of 254 warmed by 3
    // stops at 255.
    for (const auto& [start, change, expected] : {std::tuple {60, 0, 70}, std::tuple {254, 3, 255}}) {
        WatchSample warmer = at(10);
        warmer.tempChange = change;
        DiveLines lines = withSlots({watchSample(warmer)});
        SellixStart st;
        st.startTemp = start;
        lines.line3 = watchStartLine(st);
        EXPECT_EQ(detail(decode(lines).rows.samples[0], Detail::TEMP), expected) << start;
    }
}

TEST(WatchTest, SwitchRecordsAndTankTotals)
{
    // The worked switch after samples on tank 1.
    DecodedDive d = decode(withSlots({watchSample(at(50)), hex("AA02005BB8205040")}));
    // The fixed switch record follows one sample on tank 1. Its row takes the next ordinal, 2, and
    // carries the old and new pressures, the gas and the depth given in the bytes.
    ASSERT_EQ(d.rows.samples.size(), 2u);
    const SampleRow& r = d.rows.samples[1];
    EXPECT_EQ(detail(r, Detail::TANKNO), 2);
    EXPECT_EQ(r.get(Detail::SWITCHED).toInt(), -1);
    EXPECT_EQ(r.get(Detail::LOSTLINK).toInt(), 0);
    // The old end pressure of tank 1 becomes both the row's OLDEPSI and the dive's EPSI for tank
    // 1.
    EXPECT_EQ(detail(r, Detail::OLDEPSI), 2688);
    EXPECT_EQ(detail(r, Detail::NEWSPSI), 6000);
    EXPECT_EQ(detail(r, Detail::FO2), 32);
    EXPECT_EQ(detail(r, Detail::DEPTH), 80);
    EXPECT_EQ(detail(r, Detail::ORDNO), 2);
    EXPECT_EQ(diveOf(d.rows, "SPSI2").toInt(), 6000);
    EXPECT_EQ(diveOf(d.rows, "EPSI").toInt(), 2688);
    // The running pressure after the switch is the end pressure of tank 2.
    EXPECT_EQ(diveOf(d.rows, "EPSI2").toInt(), 6000);

    // Tank 1 from 0 s, tank 2 at 600 s, tank 1 again at 1200 s, last sample at 1500 s.
    std::vector<QByteArray> records;
    // With code 3 each sample advances 60 s. Ten samples reach 600 s before the switch to tank 2,
    // ten more reach 1200 s before the switch back, and five end at 1500 s.
    for (int i = 0; i < 10; ++i)
        records.push_back(watchSample(at(60)));
    records.push_back(watchSwitch(2, false, 32, 60, 2000, 3000));
    for (int i = 0; i < 10; ++i)
        records.push_back(watchSample(at(60)));
    records.push_back(watchSwitch(1, false, 21, 60, 2500, 1500));
    for (int i = 0; i < 5; ++i)
        records.push_back(watchSample(at(60)));
    d = decode(withSlots(records, 0, 300, 3));
    // Tank 1 has 0 to 600 s plus 1200 to 1500 s, which is 900 s. Tank 2 has 600 to 1200 s, which
    // is 600 s. Tank 3 is never used, so it has 0 and no average depth.
    EXPECT_EQ(diveOf(d.rows, "BTIME1").toInt(), 900);
    EXPECT_EQ(diveOf(d.rows, "BTIME2").toInt(), 600);
    EXPECT_EQ(diveOf(d.rows, "BTIME3").toInt(), 0);
    EXPECT_DOUBLE_EQ(diveOf(d.rows, "AVGDEPTH2").toDouble(), 60);
    EXPECT_FALSE(hasDive(d.rows, "AVGDEPTH3"));

    // Ten samples summing 600 ft with one switch between them: 600 / 11.
    records.assign(5, watchSample(at(60)));
    // Tank 0 in the switch names no tank. The record still takes a row, which is why the divisor
    // below is 11.
    records.push_back(watchSwitch(0, false, 21, 60, 0, 0));
    records.insert(records.end(), 5, watchSample(at(60)));
    d = decode(withSlots(records));
    EXPECT_DOUBLE_EQ(diveOf(d.rows, "AVGDEPTH").toDouble(), 600.0 / 11);
    // A switch naming the tank in use or none is no switch and keeps no gas in FO2.
    EXPECT_EQ(d.rows.samples[5].get(Detail::SWITCHED).toInt(), 0);
    EXPECT_EQ(detail(d.rows.samples[5], Detail::FO2), 0);
    EXPECT_EQ(detail(d.rows.samples[5], Detail::TANKNO), 1);

    // End pressure of the tank in use: the running pressure with a working
    // link at the last sample, else 0.
    for (const bool lostAtEnd : {false, true}) {
        // The switch to tank 2 comes first, so its row has ordinal 0. The end pressure then
        // depends only on whether the last sample's link works.
        WatchSample last = at(30);
        last.lostLink = lostAtEnd;
        d = decode(withSlots({watchSwitch(2, false, 32, 30, 0, 1200), watchSample(at(30)), watchSample(last)}));
        EXPECT_EQ(diveOf(d.rows, "EPSI2").toInt(), lostAtEnd ? 0 : 1200);
        EXPECT_EQ(detail(d.rows.samples[0], Detail::ORDNO), 0);
    }

    // A switch with the link lost takes no start pressure; a later one does.
    d = decode(withSlots({watchSample(at(10)), watchSwitch(2, true, 32, 10, 0, 2000), watchSwitch(2, false, 36, 10, 0, 2200)}));
    // The first switch has lost link and is skipped for the start pressure. The second switch's
    // 2200 becomes SPSI2.
    EXPECT_EQ(diveOf(d.rows, "SPSI2").toInt(), 2200);
}

TEST(WatchTest, FreeDiveSamples)
{
    // Free-dive slots, one of them all zero. The five slots give four rows.
    const DecodedDive d = decode(withSlots({freeSlot(40, 2, 5, 1), hex("00000000"), freeSlot(50, 3, 5, 1),
                                            freeSlot(4095, 0, 5, 15), freeSlot(30, 5, 5, 1)},
                                           2, 50),
                                 2);
    ASSERT_EQ(d.rows.samples.size(), 4u);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::FO2), 2);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::FO2), 0);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::BTIME), 2);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::DEPTH), 50);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::VSTATUS), 1);
    EXPECT_EQ(detail(d.rows.samples[3], Detail::FO2), 0);
    EXPECT_EQ(detail(d.rows.samples[3], Detail::TANKNO), 0);
    // Free dives: no per-tank times, the start pressure and no tank flags.
    EXPECT_EQ(diveOf(d.rows, "BTIME1").toInt(), 0);
    EXPECT_FALSE(hasDive(d.rows, "AVGDEPTH1"));
    EXPECT_EQ(diveOf(d.rows, "SPSI").toInt(), 0);
}

TEST(WatchTest, EmptySlotsAndTheRing)
{
    // An all-zero slot stores no row, also before data.
    DecodedDive d = decode(withSlots({QByteArray(8, '\0'), watchSample(at(10)), QByteArray(8, '\0'), watchSample(at(12))}));
    // The zero slots advance neither ordinal nor time. The second stored sample is ordinal 2 at 4
    // s, which is the 2 s step per ordinal that the store test also checks for mode 0.
    ASSERT_EQ(d.rows.samples.size(), 2u);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::ORDNO), 2);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::BTIME), 4);

    // Start lines 4060 to 4063 and the wrap 4000 -> 170 in both slot sizes.
    for (int start : {4060, 4061, 4062, 4063}) {
        // Six samples placed from each of the last four ring lines must wrap and come back whole.
        d = decode(withSlots(std::vector<QByteArray>(6, watchSample(at(10)))), 0, start);
        EXPECT_EQ(d.refusal, 0) << start;
        EXPECT_EQ(d.rows.samples.size(), 6u) << start;
    }
    for (const int mode : {0, 2}) {
        const QByteArray slot = mode == 2 ? freeSlot(10, 0, 1, 1) : watchSample(at(10));
        const int perLine = mode == 2 ? 4 : 2;
        d = decode(withSlots(std::vector<QByteArray>(size_t(66 * perLine), slot), mode), mode, 4000);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_EQ(int(d.rows.samples.size()), 66 * perLine);
    }
}

TEST(WatchTest, HostileEntriesAreRefusedBeforeAnythingIsDecoded)
{
    ImageBuilder b(Group::B);
    // Every ring line is filled with non-zero bytes, so a refusal can't come from empty data.
    for (int line = devsim::RingFirst; line <= devsim::RingLast; ++line)
        b.line(line, QByteArray(16, char(0x21)));
    const Image image = b.build();
    const std::pair<int, int> entries[] = {{0, 300},   {300, 0},    {163, 300},  {300, 4064}, {4095, 300},
                                           {4070, 200}, {4090, 4080}, {4061, 4062}, {4060, 4063}};
    for (const auto& [sa, ea] : entries) {
        SCOPED_TRACE(QString("%1/%2").arg(sa).arg(ea).toStdString());
        DiveEntry e;
        e.sa = sa;
        e.ea = ea;
        const DecodedDive d = Watch_ConvertData(image.memory, entryOf(e, 0));
        EXPECT_EQ(d.refusal, 436);
        // A refused entry must leave both the dive row and the sample rows empty, not partly
        // filled.
        EXPECT_TRUE(d.rows.dive.empty() && d.rows.samples.empty());
    }
}

class WatchStoreTest : public ::testing::Test {
protected:
    // Clears the shared log state, then opens a fresh log file in the temp directory for each
    // test.
    void SetUp() override
    {
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
    }
    // Resets again so the global `LogDatabase` doesn't carry into the next test.
    void TearDown() override { resetLogState(); }
    // Runs a one-value query and reads it as a count.
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }
    testsupport::TempDir dir;
};

TEST_F(WatchStoreTest, FullRingsStoreEveryRowInStep)
{
    for (const int mode : {0, 2}) {
        SCOPED_TRACE(mode);
        ImageBuilder b(Group::B);
        const QByteArray slot = mode == 2 ? freeSlot(10, 0, 1, 1) : watchSample(at(10));
        DiveLines lines = withSlots(std::vector<QByteArray>(size_t(3895 * 16 / slot.size()), slot), mode);
        DiveEntry e;
        e.date = QDate(2011, 2, 3);
        e.time = QTime(10, 20);
        const DiveEntry at = b.addDive(e, lines);
        ASSERT_EQ(at.ea, 4063);
        const DecodedDive d = Watch_ConvertData(b.build().memory, entryOf(at, mode));
        ASSERT_EQ(d.refusal, 0);
        const int rows = 3895 * 16 / int(slot.size());
        decoders::Placement placement;
        // Both modes store into the same log, each with a different lifetime number.
        placement.lifetimeNo = mode + 1;
        const long long id = storeDive(d.rows, placement);
        // Seconds per ordinal: 2 for dive samples and 1 for free slots. Either way, rows times the
        // interval comes to 15,580 s.
        const int interval = mode == 2 ? 1 : 2;
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(id)), rows);
        // Every stored row must have BTIME equal to its ordinal times the interval, with no gaps.
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1 and BTIME <> ORDNO * %2")
                            .arg(id).arg(interval)), 0);
        EXPECT_EQ(count(QString("Select max(ORDNO) from DIVEDETAILS where DIVEID = %1").arg(id)), rows);
        // Free dives keep the log's default tank flags (False): no pressures.
        EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "SPSI").toInt(), mode == 2 ? 0 : 3000);
        // 15,580 s: the seconds rise from the log's default 0 to 40, and
        // seconds past the minutes count one minute more.
        EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "CUSTDATA3").toInt(), 40);
        // 15,580 s is 259 minutes and 40 seconds. The 40 left-over seconds add one minute, giving
        // 260.
        EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "BTIME").toInt(), 260);
    }
}

TEST_F(WatchStoreTest, TwoSwitchesBeforeTheFirstSampleBothStoreOrdinalZero)
{
    // Two switches come before any sample, then one sample.
    const DecodedDive d = decode(withSlots({watchSwitch(2, false, 32, 10, 0, 2000), watchSwitch(3, false, 50, 10, 0, 2100),
                                            watchSample(at(10))}));
    decoders::Placement placement;
    placement.lifetimeNo = 1;
    const long long id = storeDive(d.rows, placement);
    // Both switch rows share ordinal 0. The store must keep both rather than treat the second as a
    // duplicate.
    EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1 and ORDNO = 0").arg(id)), 2);
    // The only row that is not a switch is the sample, stored with ordinal 1.
    EXPECT_EQ(count(QString("Select ORDNO from DIVEDETAILS where DIVEID = %1 and SWITCHED = 0").arg(id)), 1);
}

} // namespace

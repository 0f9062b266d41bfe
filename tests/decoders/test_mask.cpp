// The mask's decoder (model 6771) as a plain function over images built by
// code, and its dives stored into real logs made from the template.
#include "common/logstate/LogState.h"
#include "decoders/DecoderCore.h"
#include "decoders/MaskLayout.h"
#include "tests/support/DevImage.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace decoders;
using namespace devsim;

namespace {

struct Placed {
    Image image;
    DeviceDive dive;
};

// Builds a group-B image whose ring starts writing at `startAt` and adds one dive dated 2012/06/01
// 15:10 in the given mode. The address entry's SA and EA are copied from what the builder reports,
// narrowed to int16_t, so the entry points exactly where the lines landed. Its date and time
// strings are written by hand to match the DiveEntry, and the model code is set to 6771.
Placed place(const DiveLines& lines, int mode, int startAt = devsim::RingFirst)
{
    ImageBuilder b(Group::B);
    b.startRingAt(startAt);
    DiveEntry e;
    e.date = QDate(2012, 6, 1);
    e.time = QTime(15, 10);
    e.mode = mode;
    const DiveEntry at = b.addDive(e, lines);
    // The dive starts value-initialised, so any entry field not filled below keeps its default
    // rather than garbage.
    Placed p {b.build(), {}};
    p.dive.entry.SA = int16_t(at.sa);
    p.dive.entry.EA = int16_t(at.ea);
    p.dive.entry.DiveMode = uint8_t(mode);
    p.dive.entry.DiveDate = QStringLiteral("2012/06/01");
    p.dive.entry.DiveTime = QStringLiteral("15:10");
    p.dive.modelCode = 6771;
    return p;
}

// Feeds the decoder what it gets at run time: the raw image bytes plus the index entry. A nonzero
// `refusal` in the result means the dive was rejected; these tests see 324 and 436, and the rows
// are left empty then.
DecodedDive decode(const DiveLines& lines, int mode, int startAt = devsim::RingFirst)
{
    const Placed p = place(lines, mode, startAt);
    return MASK_ConvertData(p.image.memory, p.dive);
}

// A column the decoder did not write reads back as a null Variant, which is how the tests tell
// absent from zero.
dao::Variant diveOf(const DiveRows& rows, const char* column) { return rows.diveValue(QString::fromLatin1(column)); }
// Reads from the settings snapshot rather than the dive row, through core::columnValue.
dao::Variant settingOf(const DiveRows& rows, const char* column)
{
    return core::columnValue(rows.settings, QString::fromLatin1(column));
}
// An unset sample column reads 0 here, so checks that must tell unset from zero call isSet
// themselves.
int detail(const SampleRow& row, Detail column) { return row.isSet(column) ? row.get(column).toInt() : 0; }
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A normal dive's lines with the given samples and end record.
DiveLines withSamples(int mode, std::vector<QByteArray> samples, const QByteArray& end = QByteArray())
{
    // The third argument is the dive's maximum depth (MDEPTH reads it back in FreeDiveSamples).
    // Header and tissue lines stay as maskDive made them; only the samples, and the end record if
    // one is given, are replaced.
    DiveLines lines = maskDive(mode, 0, 100);
    lines.samples = std::move(samples);
    // An empty `end` keeps maskDive's own end record, so callers that only care about samples can
    // omit it.
    if (!end.isEmpty())
        lines.end = end;
    return lines;
}

TEST(MaskTest, TheWorkedEndRecordInBothForms)
{
    // Bytes 0-7 and 11 of the worked record; byte 15 the dive's FO2.
    struct Case {
        int mode;
        // btime and temp are what the same bytes give in each layout: the normal form reads 105
        // minutes and 78, and the free form reads 65 and 184. So one byte string fed to both modes
        // checks that each mode reads its own field positions.
        int btime, temp;
        // Only the normal form yields an end pressure; the free form leaves EPSI at 0.
        bool pressure;
    } cases[] = {{0, 105, 78, true}, {2, 65, 184, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        DiveLines lines = maskDive(c.mode, 0, 100);
        // The same 16 bytes serve both passes; only the mode passed to decode differs.
        lines.end = QByteArray::fromHex("4501308073" "02B80B0000004E00000020");
        const DecodedDive d = decode(lines, c.mode);
        // ASSERT ends this pass on a refusal, since every check below would then read from empty
        // rows.
        ASSERT_EQ(d.refusal, 0);
        EXPECT_EQ(diveOf(d.rows, "BTIME").toInt(), c.btime + 1);   // 30 s count as a minute more
        // CUSTDATA3 keeps the leftover seconds, the same 30 that pushed BTIME up by one minute.
        EXPECT_EQ(diveOf(d.rows, "CUSTDATA3").toInt(), 30);
        EXPECT_EQ(diveOf(d.rows, "VIOLATION").toInt(), 1);
        EXPECT_EQ(diveOf(d.rows, "MDEPTH").toInt(), 39);
        EXPECT_EQ(diveOf(d.rows, "TDEPTH").toInt(), 3);
        // All four temperature columns take one and the same value from the record.
        for (const char* t : {"TEMP", "MINIMUM", "AIR", "SURFACE"})
            EXPECT_EQ(diveOf(d.rows, t).toInt(), c.temp) << t;
        EXPECT_EQ(diveOf(d.rows, "EPSI").toInt(), c.pressure ? 3000 : 0);
        // A free dive writes no FO2 at all, so the column stays null rather than reading 0.
        if (c.mode == 2) {
            EXPECT_TRUE(diveOf(d.rows, "FO2").isNull());
        } else {
            EXPECT_EQ(diveOf(d.rows, "FO2").toInt(), 32);
        }
        // The flag is handed on to storage through Placement.ownerDefaults, as MaskStoreTest does.
        EXPECT_TRUE(d.ownerDefaults);
    }

    // Byte 1 bit 7 is not the violation here; a free dive's depth has no limit.
    DiveLines lines = maskDive(0, 0, 100);
    lines.end[1] = char(0x80);
    lines.end[3] = 0;
    EXPECT_EQ(diveOf(decode(lines, 0).rows, "VIOLATION").toInt(), 0);
    // Each row is the mode, the end record's depth and the MDEPTH stored. A free dive keeps 600. A
    // gauge dive caps 416 at 401 but keeps 390. A normal dive caps 416 at 330, so each mode has
    // its own ceiling.
    const struct {
        int mode, depth, stored;
    } depths[] = {{2, 600, 600}, {1, 416, 401}, {0, 416, 330}, {1, 390, 390}};
    for (const auto& c : depths) {
        SCOPED_TRACE(c.mode);
        MaskEnd e;
        e.maxDepth = c.depth;
        lines = maskDive(c.mode, 0, 100);
        // The second argument picks the free-dive layout, and only mode 2 uses it.
        lines.end = maskEnd(e, c.mode == 2);
        EXPECT_EQ(diveOf(decode(lines, c.mode).rows, "MDEPTH").toInt(), c.stored);
    }
}

TEST(MaskTest, SettingsSnapshot)
{
    // Header byte 12 maps 0 to 5, 1 to 25 and 4 to 100. Values of 5 and 200 do not refuse the
    // dive; they fall back to 5.
    const struct {
        int reserved, expected;
    } reserved[] = {{0, 5}, {1, 25}, {4, 100}, {5, 5}, {200, 5}};
    for (const auto& c : reserved) {
        DiveLines lines = maskDive(0, 0, 50);
        lines.header[12] = char(c.reserved);
        EXPECT_EQ(settingOf(decode(lines, 0).rows, "RESERVED1").toInt(), c.expected) << c.reserved;
    }
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric);
        DiveLines lines = maskDive(0, 0, 50);
        // Zeroing the whole header first leaves only the bytes set below to drive the settings.
        lines.header = QByteArray(16, '\0');
        // Bytes 0 and 1 hold 0x0650, which is 1616 little-endian. Metric keeps 1616 in MAXDEPTH_M,
        // while imperial stores 101, which is 1616 / 16.
        lines.header[0] = char(0x50);
        lines.header[1] = char(0x06);
        // Bytes 4 and 5 hold 0x03E8, which is 1000; it reads back as TURNPSI or TURNPSI_M.
        lines.header[4] = char(0xE8);
        lines.header[5] = char(0x03);
        lines.header[6] = char(0xFF);
        // 65535 comes back as 32767 in ENDPSI, so the value is held to the signed 16-bit maximum
        // rather than wrapping to -1.
        lines.header[7] = char(0xFF);   // 65535: above the column
        // Bit 3 (value 8) of byte 8 switches the pass to metric. With the rest of the byte at
        // 0x24, RECEIVER reads 0 and GAUGE reads 1.
        lines.header[8] = char(0x24 | (metric ? 8 : 0));
        lines.header[9] = char(0x35);
        lines.header[13] = char(0x25);
        const DiveRows r = decode(lines, 0).rows;
        // Metric moves each depth and pressure setting into its _M column. Unit-free settings such
        // as SAFETYTIME and BACKLIGHT read the same in both passes.
        EXPECT_EQ(settingOf(r, metric ? "MAXDEPTH_M" : "MAXDEPTH").toInt(), metric ? 1616 : 101);
        EXPECT_EQ(settingOf(r, metric ? "TURNPSI_M" : "TURNPSI").toInt(), 1000);
        EXPECT_EQ(settingOf(r, metric ? "ENDPSI_M" : "ENDPSI").toInt(), 32767);
        // Only one column of each unit pair is written; the other stays null.
        EXPECT_TRUE(settingOf(r, metric ? "TURNPSI" : "TURNPSI_M").isNull());
        EXPECT_EQ(settingOf(r, metric ? "SAFETYDEPTH_M" : "SAFETYDEPTH").toInt(), 2);
        EXPECT_EQ(settingOf(r, "SAFETYTIME").toInt(), 5);
        EXPECT_EQ(settingOf(r, "RECEIVER").toInt(), 0);
        EXPECT_EQ(settingOf(r, "GAUGE").toInt(), 1);
        EXPECT_EQ(settingOf(r, "TMT23USE").toInt(), 0);
        EXPECT_EQ(settingOf(r, "MAXNIBG").toInt(), 0);
        EXPECT_EQ(settingOf(r, "BACKLIGHT").toInt(), 3);
        // BUDTID1 and MAXDEPTH1 are left null in a normal dive's snapshot; MAXDEPTH1 belongs to
        // the free-dive snapshot tested next.
        EXPECT_TRUE(settingOf(r, "BUDTID1").isNull());
        EXPECT_TRUE(settingOf(r, "MAXDEPTH1").isNull());
    }
    DiveLines lines = maskDive(0, 0, 50);
    // With byte 8 at zero, RECEIVER and GAUGE come out the other way round from 0x24: RECEIVER 1
    // and GAUGE 0.
    lines.header[8] = 0;
    EXPECT_EQ(settingOf(decode(lines, 0).rows, "RECEIVER").toInt(), 1);
    // Each decode builds a fresh image, so decoding the same lines twice gives independent
    // results.
    EXPECT_EQ(settingOf(decode(lines, 0).rows, "GAUGE").toInt(), 0);
}

TEST(MaskTest, FreeSnapshotAndItsRefusal)
{
    // In a free dive, header byte 15 of 0x0F or 0x00 refuses the dive with 324 and writes no dive
    // or sample row. A normal dive with 0x10 is refused with a different code, 436.
    for (const int code : {0x0F, 0x00}) {
        DiveLines lines = maskDive(2, 4, 20);
        lines.header[15] = char(code);
        const DecodedDive d = decode(lines, 2);
        EXPECT_EQ(d.refusal, 324) << code;
        EXPECT_TRUE(d.rows.dive.empty());
        EXPECT_TRUE(d.rows.samples.empty());
    }
    DiveLines ordinary = maskDive(0, 4, 20);
    ordinary.header[15] = char(0x10);
    EXPECT_EQ(decode(ordinary, 0).refusal, 436);

    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric);
        MaskHeader h;
        h.metric = metric;
        h.maxDepth = 101;
        h.maxDepth2 = 200;
        // 40000 lies above the metric column and comes back as 32767; the imperial 4095 is kept as
        // given.
        h.maxDepth3 = metric ? 40000 : 4095;
        // Sample code 0x31 is stored in SNAPSHOT as 49 unchanged, while the decoder's own
        // rows.snapshot reports 16. The stored code and the reported one differ.
        h.sampleCode = 0x31;
        DiveLines lines = maskDive(2, 4, 20);
        lines.header = maskHeader(h, true);
        lines.header[2] = char(0x77);   // not read
        lines.header[3] = char(0x77);
        // With byte 14 at 0x12, the alarms read DEPTH1ALARM 1, DEPTH2ALARM 0 and EDTALARM 1.
        lines.header[14] = char(0x12);
        const DecodedDive d = decode(lines, 2);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_EQ(diveOf(d.rows, "SNAPSHOT").toInt(), 49);
        EXPECT_EQ(d.rows.snapshot, 16);
        // The fourth sample sits at 4 s, one second per sample.
        EXPECT_EQ(detail(d.rows.samples[3], Detail::BTIME), 4);   // 1-s samples
        EXPECT_EQ(settingOf(d.rows, metric ? "MAXDEPTH1_M" : "MAXDEPTH1").toInt(), 101);
        EXPECT_EQ(settingOf(d.rows, metric ? "MAXDEPTH2_M" : "MAXDEPTH2").toInt(), 200);
        EXPECT_EQ(settingOf(d.rows, metric ? "MAXDEPTH3_M" : "MAXDEPTH3").toInt(), metric ? 32767 : 4095);
        EXPECT_EQ(settingOf(d.rows, "DEPTH1ALARM").toInt(), 1);
        EXPECT_EQ(settingOf(d.rows, "DEPTH2ALARM").toInt(), 0);
        EXPECT_EQ(settingOf(d.rows, "EDTALARM").toInt(), 1);
        // None of the normal-dive settings appear in a free-dive snapshot; each stays null.
        for (const char* none : {"DIVESAMPLE", "MAXDEPTH", "EDT", "TURNPSI", "TMT23USE", "SAFETYDEPTH_M"})
            EXPECT_TRUE(settingOf(d.rows, none).isNull()) << none;
    }
}

TEST(MaskTest, TransmitterTanksAndStatus)
{
    // The header's receiver flag decides between TANK1ON and RECVON. It also decides whether the
    // dive's start and end pressures are kept or read 0.
    for (const int receiver : {1, 0}) {
        SCOPED_TRACE(receiver);
        MaskHeader h;
        h.receiver = receiver;
        DiveLines lines = maskDive(0, 4, 20);
        lines.header = maskHeader(h, false);
        MaskEnd e;
        e.maxDepth = 20;
        // 15 sets every one of the four low-battery columns checked below, alongside DECOMDIVE.
        e.batteries = 15;
        e.vari = 7;
        e.decompression = true;
        e.fo2 = 32;
        e.pressure = 1500;
        lines.end = maskEnd(e, false);
        lines.end[10] = 0;
        lines.line2[10] = char(0xFF);   // no start pressure in this layout
        lines.line2[11] = char(0xFF);
        const DiveRows r = decode(lines, 0).rows;
        // TID1 123456 comes from the transmitter line maskDive writes; TID2 is 0 but written.
        EXPECT_EQ(diveOf(r, "TID1").toInt(), 123456);
        EXPECT_EQ(diveOf(r, "TID2").toInt(), 0);
        EXPECT_EQ(diveOf(r, "TANK1ON").toBool(), receiver == 1);
        EXPECT_EQ(diveOf(r, "RECVON").toBool(), receiver == 0);
        EXPECT_FALSE(diveOf(r, "TANK2ON").toBool());
        EXPECT_FALSE(diveOf(r, "TANK3ON").toBool());
        for (const char* b : {"XLOWBATT", "XLOWBATT2", "XLOWBATT3", "RLOWBATT", "DECOMDIVE"})
            EXPECT_EQ(diveOf(r, b).toInt(), 1) << b;
        EXPECT_EQ(diveOf(r, "VARI").toInt(), 7);
        EXPECT_EQ(diveOf(r, "FO2").toInt(), 32);
        EXPECT_EQ(diveOf(r, "FO2GAS2").toInt(), 0);
        EXPECT_EQ(diveOf(r, "FO2GAS3").toInt(), 0);
        // N1 and N10 read 0.25 and 9.25 from the tissue bytes maskDive writes by default.
        EXPECT_DOUBLE_EQ(diveOf(r, "N1").toDouble(), 0.25);
        EXPECT_DOUBLE_EQ(diveOf(r, "N10").toDouble(), 9.25);
        EXPECT_EQ(diveOf(r, "STIME").toString(), "01:30");
        // The start pressure is the first switch record's.
        EXPECT_EQ(diveOf(r, "SPSI").toInt(), receiver == 1 ? 3000 : 0);
        // EPSI takes the end record's 1500 only with tank 1 in use; with RECVON both pressures
        // read 0.
        EXPECT_EQ(diveOf(r, "EPSI").toInt(), receiver == 1 ? 1500 : 0);
    }
    // A free dive: the new row's RECVON, so no tank, and none of the end values.
    const DiveRows r = decode(maskDive(2, 4, 20), 2).rows;
    EXPECT_FALSE(diveOf(r, "TANK1ON").toBool());
    EXPECT_TRUE(diveOf(r, "RECVON").toBool());
    EXPECT_EQ(diveOf(r, "TID1").toInt(), 123456);
    for (const char* none : {"XLOWBATT", "DECOMDIVE", "FO2"})
        EXPECT_TRUE(diveOf(r, none).isNull()) << none;
    for (const char* zero : {"SPSI", "EPSI", "SPSI2", "EPSI3"})
        EXPECT_EQ(diveOf(r, zero).toInt(), 0) << zero;
    // The tank-1 time and average depth are filled even though no tank is in use; AVGDEPTH1 equals
    // the dive's AVGDEPTH.
    EXPECT_EQ(diveOf(r, "BTIME1").toInt(), 4);
    EXPECT_DOUBLE_EQ(diveOf(r, "AVGDEPTH1").toDouble(), diveOf(r, "AVGDEPTH").toDouble());
}

TEST(MaskTest, DiveSamples)
{
    MaskSample a;
    a.depth = 60;
    a.tlbg = 9;
    a.vari = 7;
    // 2 * 256 + 188 is 700; the checks below show ATRM keeps only the low byte, 188.
    a.atrm = 2 * 256 + 188;
    a.tempChange = 2;
    MaskSample b = a;
    b.vari = 6;
    b.atrm = 3 * 256 + 1;
    b.warmer = true;
    b.tlbg = 4;
    MaskSample deep = a;
    deep.depth = 450;
    DiveLines lines = withSamples(0, {maskSample(a), maskSample(b), maskSample(deep)});
    MaskEnd e;
    e.maxDepth = 500;
    e.temp = 60;
    lines.end = maskEnd(e, false);
    DecodedDive d = decode(lines, 0);
    ASSERT_EQ(d.rows.samples.size(), 3u);
    const SampleRow& r0 = d.rows.samples[0];
    // The bar graph of 9 is stored as 5, while sample b's 4 is kept, so values above 5 are held at
    // 5.
    EXPECT_EQ(detail(r0, Detail::TLBG), 5);
    EXPECT_EQ(detail(r0, Detail::ATRM), 188);
    EXPECT_EQ(detail(r0, Detail::VARI), 5 + 32);
    EXPECT_EQ(detail(r0, Detail::TANKNO), 1);
    // Temperature runs from sample to sample: a colder change of 2 gives 78, and b's warmer change
    // of 2 brings it back to 80.
    EXPECT_EQ(detail(r0, Detail::TEMP), 78);   // bit 7 clear: colder
    EXPECT_EQ(detail(d.rows.samples[1], Detail::VARI), 53);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::TLBG), 4);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::TEMP), 80);
    // The 450 sample is held at 330 in a normal dive, and at 401 in the gauge dive below, matching
    // the MDEPTH ceilings.
    EXPECT_EQ(detail(d.rows.samples[2], Detail::DEPTH), 330);   // a normal dive
    // Three samples at 2 s each give BTIME1 6; tank 2 is never used, so BTIME2 is 0.
    EXPECT_EQ(diveOf(d.rows, "BTIME2").toInt(), 0);
    EXPECT_EQ(diveOf(d.rows, "BTIME1").toInt(), 6);
    // A gauge dive's samples go to 401.
    d = decode(withSamples(1, {maskSample(deep)}, maskEnd(e, false)), 1);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::DEPTH), 401);

    // Codes without an interval of their own: 60 s, as the watch.
    lines = withSamples(0, {maskSample(a), maskSample(a)});
    // Header byte 15 is the sample-rate code. Code 5 has no interval of its own, so the second
    // sample lands at 2 × 60 = 120 s.
    lines.header[15] = char(5);
    d = decode(lines, 0);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::BTIME), 120);
    // An all-zero sample area: no row, the end record's time kept.
    MaskEnd timed;
    timed.minutes = 5;
    timed.maxDepth = 100;
    // An all-zero sample line gives no row. BTIME then comes from the end record's 5 minutes, and
    // AVGDEPTH stays null for want of samples.
    d = decode(withSamples(0, {QByteArray(16, '\0')}, maskEnd(timed, false)), 0);
    EXPECT_TRUE(d.rows.samples.empty());
    EXPECT_EQ(diveOf(d.rows, "BTIME").toInt(), 5);
    EXPECT_TRUE(diveOf(d.rows, "AVGDEPTH").isNull());
}

TEST(MaskTest, PressureRecordsAndTotals)
{
    MaskSample s;
    s.depth = 30;
    s.drop = 10;
    // The second record is a raw pressure record following one sample. It takes ORDNO 2 like a
    // sample, and its NEWSPSI of 3000 becomes the dive's SPSI.
    DecodedDive d = decode(withSamples(0, {maskSample(s), hex("AA08004850" "05B80B")}), 0);
    ASSERT_EQ(d.rows.samples.size(), 2u);
    const SampleRow& r = d.rows.samples[1];
    EXPECT_EQ(detail(r, Detail::TANKNO), 1);
    EXPECT_FALSE(r.get(Detail::SWITCHED).toBool());
    EXPECT_TRUE(r.get(Detail::LOSTLINK).toBool());
    EXPECT_EQ(detail(r, Detail::DEPTH), 85);
    EXPECT_EQ(detail(r, Detail::NEWSPSI), 3000);
    EXPECT_EQ(detail(r, Detail::TEMP), 72);
    // A record that is not a switch writes neither FO2 nor OLDEPSI.
    EXPECT_FALSE(r.isSet(Detail::FO2));
    EXPECT_FALSE(r.isSet(Detail::OLDEPSI));
    EXPECT_EQ(detail(r, Detail::ORDNO), 2);
    EXPECT_EQ(diveOf(d.rows, "SPSI").toInt(), 3000);

    // Signed pressure; a first switch pressure read unsigned.
    d = decode(withSamples(0, {maskPressureRecord(false, 70, 0, 0x8000), maskSample(s)}), 0);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::NEWSPSI), -32768);
    // A record before any sample is numbered 0.
    EXPECT_EQ(detail(d.rows.samples[0], Detail::ORDNO), 0);
    EXPECT_TRUE(diveOf(d.rows, "SPSI").isNull());   // -32768 is below 32768

    const struct {
        int first, second;
        bool written;
        int spsi;
    } early[] = {{3000, 2900, true, 3000}, {2900, 3000, false, 0}};
    for (const auto& c : early) {
        SCOPED_TRACE(c.first);
        d = decode(withSamples(0, {maskPressureRecord(false, 70, 0, c.first),
                                   maskPressureRecord(false, 70, 0, c.second), maskSample(s)}),
                   0);
        EXPECT_EQ(diveOf(d.rows, "SPSI").isNull(), !c.written);
        if (c.written) {
            EXPECT_EQ(diveOf(d.rows, "SPSI").toInt(), c.spsi);
        }
    }
    // A first pressure of 0 does not block SPSI; the 3000 after the sample is taken.
    d = decode(withSamples(0, {maskPressureRecord(false, 70, 0, 0), maskSample(s),
                               maskPressureRecord(false, 70, 0, 3000)}),
               0);
    EXPECT_EQ(diveOf(d.rows, "SPSI").toInt(), 3000);

    // An end pressure of 0 takes the running pressure while the link works.
    for (const bool lost : {false, true}) {
        MaskSample last = s;
        last.lostLink = lost;
        MaskEnd e;
        e.maxDepth = 100;
        d = decode(withSamples(0, {maskPressureRecord(false, 70, 0, 1210), maskSample(last)}, maskEnd(e, false)), 0);
        EXPECT_EQ(diveOf(d.rows, "EPSI").toInt(), lost ? 0 : 1200) << lost;
    }
}

TEST(MaskTest, FreeDiveSamples)
{
    DiveLines lines = maskDive(2, 0, 40);
    // 4095 and 2047 pass through unchanged, so free-dive depth and NTIME are not held to the
    // normal or gauge ceilings.
    lines.samples = {maskFreeSlot(4095, 7, 2047, 1), maskFreeSlot(10, 3, 5, 0)};
    DecodedDive d = decode(lines, 2);
    ASSERT_EQ(d.rows.samples.size(), 2u);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::DEPTH), 4095);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::FO2), 7);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::NTIME), 2047);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::FO2), 3);
    // MDEPTH stays at maskDive's 40 although a sample reads 4095; free-dive samples don't raise
    // it.
    EXPECT_EQ(diveOf(d.rows, "MDEPTH").toInt(), 40);
    EXPECT_EQ(diveOf(d.rows, "VIOLATION").toInt(), 0);
    // A bar graph at 5 or more marks the dive.
    lines.samples = {maskFreeSlot(10, 0, 0, 9)};
    d = decode(lines, 2);
    // A bar graph of 9 is stored as 5 and also sets the dive's VIOLATION.
    EXPECT_EQ(detail(d.rows.samples[0], Detail::TLBG), 5);
    EXPECT_EQ(diveOf(d.rows, "VIOLATION").toInt(), 1);
}

TEST(MaskTest, TheRing)
{
    // Starting the ring at 4061 to 4063 puts the dive's lines across the ring's last line.
    // Samples, transmitter id and tissue values must still all read back, 21 rows in each pass.
    for (const int start : {4061, 4062, 4063}) {
        SCOPED_TRACE(start);
        const DecodedDive d = decode(maskDive(0, 20, 30), 0, start);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_EQ(d.rows.samples.size(), 21u);
        EXPECT_EQ(diveOf(d.rows, "TID1").toInt(), 123456);
        EXPECT_DOUBLE_EQ(diveOf(d.rows, "N9").toDouble(), 8.25);
    }
    // b <= d with the first sample line past the ring's end: refused.
    for (const int start : {4061, 4062, 4063}) {
        Placed p = place(maskDive(0, 4, 30), 0);
        p.dive.entry.SA = int16_t(start);
        // With EA 4063 and SA at 4061 or later, there is no line left for samples before the ring
        // ends. Each start is refused with 436.
        p.dive.entry.EA = 4063;
        EXPECT_EQ(MASK_ConvertData(p.image.memory, p.dive).refusal, 436) << start;
    }
}

TEST(MaskTest, PressureRecordDepthLimitsAndNumbering)
{
    MaskEnd e;
    e.maxDepth = 500;
    const struct {
        int mode, depth, stored;
    } cases[] = {{1, 4095, 401}, {1, 390, 390}, {0, 390, 330}, {0, 4095, 330}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const DecodedDive d =
            decode(withSamples(c.mode, {maskPressureRecord(false, 70, c.depth, 3000)}, maskEnd(e, false)), c.mode);
        ASSERT_EQ(d.rows.samples.size(), 1u);
        EXPECT_EQ(detail(d.rows.samples[0], Detail::DEPTH), c.stored);
    }
    // Above the dive's maximum: the maximum.
    e.maxDepth = 50;
    DecodedDive d = decode(withSamples(0, {maskPressureRecord(false, 70, 85, 3000)}, maskEnd(e, false)), 0);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::DEPTH), 50);

    // Code 0: samples 2 s apart, a pressure record at the time of the sample before it.
    MaskSample s;
    s.depth = 20;
    d = decode(withSamples(0, {maskSample(s), maskSample(s), maskPressureRecord(false, 70, 20, 2900), maskSample(s)}),
               0);
    ASSERT_EQ(d.rows.samples.size(), 4u);
    // The pressure record takes its own ORDNO (3) but no time, so the last sample sits at 6 s, not
    // 8. Every row stays on tank 1.
    const int ordno[] = {1, 2, 3, 4}, btime[] = {2, 4, 4, 6};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(detail(d.rows.samples[i], Detail::ORDNO), ordno[i]) << i;
        EXPECT_EQ(detail(d.rows.samples[i], Detail::BTIME), btime[i]) << i;
        EXPECT_EQ(detail(d.rows.samples[i], Detail::TANKNO), 1) << i;
    }
}

TEST(MaskTest, HeaderLinesAcrossTheRingEnd)
{
    DiveLines lines = maskDive(0, 4, 30);
    // Both tissue lines start 03 80, and N1 and N9 read 3.5, which is 3 + 128 / 256.
    lines.line1[0] = 3;
    lines.line1[1] = char(128);
    lines.line2[0] = 3;
    lines.line2[1] = char(128);
    lines.line2[8] = char(0x59);
    lines.line2[9] = char(0x23);
    // From these starts the tissue lines fall on either side of the ring's end, so they must be
    // fetched from the ring's start.
    for (const int start : {4062, 4063}) {
        SCOPED_TRACE(start);
        const DecodedDive d = decode(lines, 0, start);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_DOUBLE_EQ(diveOf(d.rows, "N1").toDouble(), 3.5);
        EXPECT_DOUBLE_EQ(diveOf(d.rows, "N9").toDouble(), 3.5);
        EXPECT_EQ(diveOf(d.rows, "STIME").toString(), "23:59");
        EXPECT_EQ(d.rows.samples.size(), 5u);
    }
}

// Gives each test its own log in a temporary directory. The log has an owner row whose default
// cylinder is 2 and default gear is 'Warm', and a matching gear row exists.
class MaskStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // LogDatabase is shared state; resetting it here and in TearDown keeps one test's log from
        // leaking into the next.
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        LogDatabase->execute("Insert into USERINFO (NAME, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) values "
                             "('Owner', 1, 2, 'Warm')");
        LogDatabase->execute("Insert into GEARS (NAME, SUIT) values ('Warm', 'Shorty')");
    }
    void TearDown() override { resetLogState(); }
    // dir outlives TearDown, so the log file stays in place until the shared state has let go of
    // it.
    testsupport::TempDir dir;
};

TEST_F(MaskStoreTest, DivesStoreIntoATemplateLog)
{
    // Each mode's dive is stored and its DIVEDETAILS rows counted against the decoded samples, one
    // row per sample.
    for (const int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        const Placed p = place(maskDive(mode, 40, 60), mode);
        const DecodedDive d = MASK_ConvertData(p.image.memory, p.dive);
        ASSERT_EQ(d.refusal, 0);
        Placement placement;
        // Each of the three dives gets its own lifetime number.
        placement.lifetimeNo = mode + 1;
        placement.defaultCylinderId = 2;
        placement.ownerDefaults = d.ownerDefaults;
        const long long id = storeDive(d.rows, placement);
        EXPECT_EQ(LogDatabase->scalar(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(id)).toLongLong(),
                  static_cast<long long>(d.rows.samples.size()));
        EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "TID1").toInt(), 123456);
    }
}

} // namespace

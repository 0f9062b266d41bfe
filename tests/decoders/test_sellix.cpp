// The decoder of the SELLIX family (6866, 6978, 6979) as a plain function
// over images built by code: settings snapshot, transmitter, tissue and
// start lines, end records, samples, gas switches, surface records and the
// dive totals, read back as the rows it would store; then stored into real
// logs made from the template, and fed hostile index entries and bytes.
#include "common/logstate/LogState.h"
#include "decoders/DecoderCore.h"
#include "decoders/SellixWatch.h"
#include "tests/support/DevImage.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <random>

using namespace decoders;
using namespace devsim;

namespace {

// The three model codes that every by-model loop runs over.
constexpr int kModels[] = {6866, 6978, 6979};

struct Placed {
    Image image;
    DeviceDive dive;
};

// Like the mask's place, but with dive number 3, serial 654321 and firmware "2B";
// IdentityColumnsAndDiveModes reads these back. The mode defaults to 0 and the model to 6866.
Placed place(const DiveLines& lines, int mode = 0, int model = 6866, int startAt = devsim::RingFirst)
{
    ImageBuilder b(Group::B);
    b.startRingAt(startAt);
    DiveEntry e;
    e.date = QDate(2010, 7, 14);
    e.time = QTime(8, 45);
    e.number = 3;
    e.mode = mode;
    const DiveEntry at = b.addDive(e, lines);
    Placed p {b.build(), {}};
    p.dive.entry.SA = int16_t(at.sa);
    p.dive.entry.EA = int16_t(at.ea);
    p.dive.entry.DiveMode = uint8_t(mode);
    p.dive.entry.DiveNo = 3;
    p.dive.entry.DiveDate = QStringLiteral("2010/07/14");
    p.dive.entry.DiveTime = QStringLiteral("08:45");
    p.dive.modelCode = model;
    p.dive.serial = 654321;
    p.dive.firmwareRev = QStringLiteral("2B");
    return p;
}

DecodedDive decode(const DiveLines& lines, int mode = 0, int model = 6866, int startAt = devsim::RingFirst)
{
    const Placed p = place(lines, mode, model, startAt);
    return SELLIX_Watch_ConvertData(p.image.memory, p.dive);
}

// A dive with the given records, tank 1 to 3 in use, end record MDEPTH
// `maxDepth`, TEMP 70, start temperature 75 and sample-rate code `code`.
DiveLines withSlots(std::vector<QByteArray> records, int model = 6866, int mode = 0, int maxDepth = 300, int code = 0)
{
    // Starts from sellixDive, then replaces the header, the transmitter, start and end lines, and
    // the samples.
    DiveLines lines = sellixDive(model, mode, 0, maxDepth);
    SellixHeader h;
    h.sampleCode = code;
    // A free dive needs the free header layout; modes 0 and 1 share the normal one.
    lines.header = mode == 2 ? sellixFreeHeader(h) : sellixNormalHeader(h);
    // Default transmitter flags leave all three tanks in use, which the pressure tests depend on.
    lines.line1 = sellixTransmitterLine({});
    SellixStart st;
    st.startTemp = 75;
    st.startPsi = 3000;
    // The start line gives the start temperature of 75 and the header start pressure of 3000 that
    // SPSI compares against.
    lines.line3 = sellixStartLine(st);
    SellixEnd e;
    e.maxDepth = maxDepth;
    e.temp = 70;
    // The end record's layout follows the mode as well.
    lines.end = sellixEnd(e, mode == 2);
    lines.samples = std::move(records);
    return lines;
}

dao::Variant settingOf(const DiveRows& rows, const QString& column)
{
    return core::columnValue(rows.settings, column);
}
// True when the snapshot column was written, whatever its value.
bool hasSetting(const DiveRows& rows, const QString& column) { return !settingOf(rows, column).isNull(); }
dao::Variant diveOf(const DiveRows& rows, const QString& column) { return rows.diveValue(column); }
bool hasDive(const DiveRows& rows, const QString& column) { return !diveOf(rows, column).isNull(); }
// An unset column reads 0 here; tests that care ask isSet.
int detail(const SampleRow& row, Detail column) { return row.isSet(column) ? row.get(column).toInt() : 0; }
// QByteArray::fromHex skips characters that are not hex digits, so the tests can space hex strings
// into fields.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A sample at the given depth and sixteenths of a foot, with temperature field 77.
SellixSample at(int depth, int sixteenths = 0)
{
    SellixSample s;
    s.depth = depth;
    s.sixteenths = sixteenths;
    s.temp = 77;
    return s;
}

TEST(SellixTest, IdentityColumnsAndDiveModes)
{
    for (int model : kModels) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(QString("model %1 mode %2").arg(model).arg(mode).toStdString());
            const DecodedDive d = decode(sellixDive(model, mode, 10, 40), mode, model);
            ASSERT_EQ(d.refusal, 0);
            EXPECT_EQ(diveOf(d.rows, "DIVENO").toInt(), 3);
            EXPECT_EQ(diveOf(d.rows, "MODELID").toInt(), model);
            EXPECT_EQ(diveOf(d.rows, "MODELSERNO").toInt(), 654321);
            EXPECT_EQ(diveOf(d.rows, "FIRMWAREREV").toString(), "2B");
            EXPECT_EQ(diveOf(d.rows, "DIVEDATE").toString(), "2010/07/14");
            EXPECT_EQ(diveOf(d.rows, "DIVETIME").toString(), "08:45");
            // DATATYPE is 16 × mode + 1, giving 1, 17 and 33.
            EXPECT_EQ(diveOf(d.rows, "DATATYPE").toInt(), 16 * mode + 1);
            // CUSTDATA5 carries the sample count passed to sellixDive, the same 10 rows checked at
            // the end.
            EXPECT_EQ(diveOf(d.rows, "CUSTDATA5").toInt(), 10);
            // A gauge dive sets GAUGEDIVE to -1, the true value these columns use; other modes
            // store 0.
            EXPECT_EQ(diveOf(d.rows, "GAUGEDIVE").toInt(), mode == 1 ? -1 : 0);
            EXPECT_EQ(diveOf(d.rows, "SNAPSHOT").toInt(), mode == 2 ? 16 : 0);
            EXPECT_EQ(d.rows.snapshot, mode == 2 ? 16 : 0);
            // The high byte of CUSTDATA2 belongs to 6866 and 6979 (0 here).
            EXPECT_EQ(hasDive(d.rows, "CUSTDATA2"), mode == 2 || model != 6978);
            EXPECT_EQ(d.rows.samples.size(), 10u);
        }
    }
}

TEST(SellixTest, NormalSnapshotByModel)
{
    // Each case overwrites header bytes 8, 9 and 12 to 15 of a fixed header. It then lists the
    // settings expected with their values and those that must stay unwritten.
    const struct {
        const char* name;
        int model;
        bool metric;
        int b8, b9, b12, b13, b14, b15;
        std::vector<std::pair<const char*, int>> expected;
        std::vector<const char*> absent;
    } cases[] = {
        {"6866 imperial", 6866, false, 0x04, 0x09, 0x13, 0x52, 0x20, 0x02,
         {{"DATES", 17}, {"MAXNIBG", 5}, {"BACKLIGHT", 3}, {"DEEPSTOP", 0}, {"NDL", 0}, {"SAFETYTIME", 2},
          {"SAFETYDEPTH", 5}, {"DIVESAMPLE", 2}, {"UNITS", 0}, {"PO2", 140}, {"TURNPSI", 1000}, {"ENDPSI", 500}},
         {"SAFETYDEPTH_M", "MAXDEPTH_M", "TURNPSI_M", "TMT23USE"}},
        {"6866 deep stop and NDL", 6866, false, 0x20, 0x93, 0x23, 0, 0x1E, 0,
         {{"MAXNIBG", 3}, {"BACKLIGHT", 3}, {"DEEPSTOP", 1}, {"NDL", 1}, {"DEPTH1ALARM", 1}, {"DEPTH2ALARM", 1},
          {"DEPTH3ALARM", 1}, {"EDTALARM", 1}, {"DATES", 0}},
         {}},
        {"6979 metric", 6979, true, 0x28, 0, 0x23, 0x52, 0, 1,
         {{"UNITS", 1}, {"DEEPSTOP", 1}, {"SAFETYDEPTH_M", 8}, {"MAXDEPTH_M", 130}, {"TURNPSI_M", 1000},
          {"BACKLIGHT", 3}},
         {"NDL", "PO2", "SAFETYDEPTH", "MAXDEPTH", "TURNPSI"}},
        {"6978", 6978, false, 0xC1, 0, 0x13, 0, 0, 3,
         {{"HOUR", 1}, {"CONSERVE", 1}, {"WATER", 1}, {"DEEPSTOP", 0}, {"MAXDEPTH", 130}, {"EDT", 100}, {"DTR", 20}},
         {"TURNPSI", "TURNPSI_M", "ENDPSI", "ENDPSI_M", "PO2", "NDL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SellixHeader h;
        h.metric = c.metric;
        // These header values are the same in every case; only the six raw bytes vary.
        h.maxDepth = 130;
        h.edt = 100;
        h.turnPsi = 1000;
        h.endPsi = 500;
        h.dtr = 20;
        h.po2 = 140;
        QByteArray header = sellixNormalHeader(h);
        header[8] = char(c.b8);
        header[9] = char(c.b9);
        header[12] = char(c.b12);
        header[13] = char(c.b13);
        header[14] = char(c.b14);
        header[15] = char(c.b15);
        DiveLines lines = sellixDive(c.model, 0, 4, 20);
        lines.header = header;
        const DecodedDive d = decode(lines, 0, c.model);
        ASSERT_EQ(d.refusal, 0);
        // SNAPSHOT stores header byte 15 as it is.
        EXPECT_EQ(diveOf(d.rows, "SNAPSHOT").toInt(), c.b15);
        for (const auto& [column, value] : c.expected)
            EXPECT_EQ(settingOf(d.rows, column).toInt(), value) << column;
        for (const char* column : c.absent)
            EXPECT_FALSE(hasSetting(d.rows, column)) << column;
    }

    // The 16-bit imperial alarms are kept within their columns.
    SellixHeader h;
    // 0xFFFF and 0x8000 (32768) both exceed the signed 16-bit range and come back as 32767.
    h.turnPsi = 0xFFFF;
    h.endPsi = 0x8000;
    DiveLines lines = sellixDive(6866, 0, 4, 20);
    lines.header = sellixNormalHeader(h);
    const DecodedDive d = decode(lines);
    EXPECT_EQ(settingOf(d.rows, "TURNPSI").toInt(), 32767);
    EXPECT_EQ(settingOf(d.rows, "ENDPSI").toInt(), 32767);
}

TEST(SellixTest, ASampleRateCodeWithHighBitsRefusesANormalDiveButNotAFreeDive)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        DiveLines lines = sellixDive(6979, mode, 4, 20);
        // Sample code 0x13 refuses normal and gauge dives with 436 and empties the rows. A free
        // dive decodes anyway with rows.snapshot 16.
        lines.header[15] = char(0x13);
        const DecodedDive d = decode(lines, mode, 6979);
        EXPECT_EQ(d.refusal, mode == 2 ? 0 : 436);
        EXPECT_EQ(d.rows.dive.empty(), mode != 2);
        EXPECT_EQ(d.rows.snapshot, mode == 2 ? 16 : 0);
    }
}

TEST(SellixTest, FreeDiveSnapshotAndEndRecord)
{
    for (const bool metric : {true, false}) {
        SCOPED_TRACE(metric);
        SellixHeader h;
        h.metric = metric;
        h.dates = 1;
        h.dates16 = true;
        h.bit5 = 1;
        h.po2 = 150;
        h.backlight = 0x93;
        h.safetyTime = 2;
        h.safetyDepthCode = 5;
        DiveLines lines = sellixDive(6978, 2, 4, 20);
        lines.header = sellixFreeHeader(h);
        // Bytes 0 and 1 hold 0x012C = 300. Metric stores 300, while imperial stores 18, which is
        // 300 / 16 rounded down.
        lines.header[0] = char(0x2C);
        lines.header[1] = char(0x01);
        // 0xFFFF is held at 32767 in the metric column and at 4095 in the imperial one.
        lines.header[4] = char(0xFF);
        lines.header[5] = char(0xFF);
        // A free-layout end record. Its last two bytes, BE and 5A, come back as CUSTDATA1 and
        // CUSTDATA2, and every temperature column as well as rows.temp take 77.
        lines.end = hex("358275 00 9C47 4D 00 BE5A");
        const DecodedDive d = decode(lines, 2, 6978);
        ASSERT_EQ(d.refusal, 0);
        const DiveRows& r = d.rows;
        if (metric) {
            EXPECT_EQ(settingOf(r, "MAXDEPTH1_M").toInt(), 300);
            EXPECT_EQ(settingOf(r, "MAXDEPTH3_M").toInt(), 32767);
            EXPECT_FALSE(hasSetting(r, "MAXDEPTH1"));
        } else {
            EXPECT_EQ(settingOf(r, "MAXDEPTH1").toInt(), 18);
            EXPECT_EQ(settingOf(r, "MAXDEPTH3").toInt(), 4095);
        }
        EXPECT_EQ(settingOf(r, "DATES").toInt(), 1);
        EXPECT_EQ(settingOf(r, "TMT23USE").toInt(), 1);
        EXPECT_EQ(settingOf(r, "PO2").toInt(), 150);
        EXPECT_EQ(settingOf(r, "BACKLIGHT").toInt(), 0x93);
        EXPECT_EQ(settingOf(r, "SAFETYDEPTH").toInt(), 5);
        for (const char* column : {"DIVESAMPLE", "DEEPSTOP", "NDL", "EDT", "TURNPSI", "MAXDEPTH", "EDTALARM",
                                   "SAFETYDEPTH_M", "PO21"})
            EXPECT_FALSE(hasSetting(r, column)) << column;
        EXPECT_EQ(diveOf(r, "BTIME").toInt(), 155);
        EXPECT_EQ(diveOf(r, "VIOLATION").toInt(), 1);
        EXPECT_EQ(diveOf(r, "CUSTDATA3").toInt(), 15);
        EXPECT_EQ(diveOf(r, "MDEPTH").toInt(), 121);
        EXPECT_EQ(diveOf(r, "TDEPTH").toInt(), 12);
        EXPECT_EQ(diveOf(r, "TEMP").toInt(), 77);
        EXPECT_EQ(diveOf(r, "SURFACE").toInt(), 77);
        EXPECT_EQ(d.rows.temp.toInt(), 77);
        EXPECT_EQ(diveOf(r, "CUSTDATA1").toInt(), 0xBE);
        EXPECT_EQ(diveOf(r, "CUSTDATA2").toInt(), 0x5A);
        // Tables C and D, none of A and B; no end pressure.
        EXPECT_DOUBLE_EQ(diveOf(r, "N1").toDouble(), 0.25);
        EXPECT_EQ(diveOf(r, "STIME").toString(), "01:30");
        // A free dive writes no transmitter or status columns, and EPSI reads 0.
        for (const char* column : {"TID1", "TANK1ON", "RECVON", "XLOWBATT", "DECOMDIVE", "VARI"})
            EXPECT_FALSE(hasDive(r, column)) << column;
        EXPECT_EQ(diveOf(r, "EPSI").toInt(), 0);
    }
    // Seconds of 00 leave CUSTDATA3 to the new row.
    DiveLines lines = sellixDive(6866, 2, 0, 20);
    lines.end = hex("35820000000000000000000000000000");
    EXPECT_FALSE(hasDive(decode(lines, 2).rows, "CUSTDATA3"));
}

TEST(SellixTest, TransmitterLineAndTankFlags)
{
    // No bits set leaves all three tanks on. 0x02 alone, or inside 0x0E, turns every tank off and
    // RECVON on. 0x40 leaves only tank 1, and 0x80 or 0x08 drops tank 3.
    const struct {
        int flags;
        bool tank1, tank2, tank3, recv;
    } flagCases[] = {
        {0x00, true, true, true, false}, {0x02, false, false, false, true}, {0x40, true, false, false, false},
        {0x80, true, true, false, false}, {0x08, true, true, false, false}, {0x0E, false, false, false, true},
    };
    for (const auto& c : flagCases) {
        SCOPED_TRACE(c.flags);
        DiveLines lines = sellixDive(6866, 0, 2, 20);
        SellixTransmitters tx;
        tx.tankFlags = c.flags;
        lines.line1 = sellixTransmitterLine(tx);
        const DiveRows r = decode(lines).rows;
        EXPECT_EQ(diveOf(r, "TANK1ON").toBool(), c.tank1);
        EXPECT_EQ(diveOf(r, "TANK2ON").toBool(), c.tank2);
        EXPECT_EQ(diveOf(r, "TANK3ON").toBool(), c.tank3);
        EXPECT_EQ(diveOf(r, "RECVON").toBool(), c.recv);
    }
    const struct {
        const char* bytes;
        int id;
    } ids[] = {{"123456", 123456}, {"000007", 7}, {"AB0000", 1110000}};
    for (const auto& c : ids) {
        DiveLines lines = sellixDive(6979, 0, 2, 20);
        // Three 3-byte ids fill bytes 0 to 8, and bytes 13 to 15 hold C8, B4 and A0. Of these,
        // PO21 and PO23 are checked here.
        lines.line1 = hex(c.bytes) + hex(c.bytes) + hex(c.bytes) + hex("00000000C8B4A0");
        const DiveRows r = decode(lines, 0, 6979).rows;
        EXPECT_EQ(diveOf(r, "TID1").toInt(), c.id) << c.bytes;
        EXPECT_EQ(diveOf(r, "TID3").toInt(), c.id) << c.bytes;
        EXPECT_EQ(settingOf(r, "PO21").toInt(), 0xC8);
        EXPECT_EQ(settingOf(r, "PO23").toInt(), 0xA0);
    }
    // Which model writes what of line b+1.
    for (int model : kModels) {
        SCOPED_TRACE(model);
        const DiveRows r = decode(sellixDive(model, 0, 2, 20), 0, model).rows;
        // 6978 writes no transmitter id or receiver flag. 6866 writes no PO2 settings, and only
        // 6979 writes PO23.
        EXPECT_EQ(hasDive(r, "TID1"), model != 6978);
        EXPECT_EQ(hasDive(r, "RECVON"), model != 6978);
        EXPECT_EQ(hasSetting(r, "PO21"), model != 6866);
        EXPECT_EQ(hasSetting(r, "PO22"), model != 6866);
        EXPECT_EQ(hasSetting(r, "PO23"), model == 6979);
    }
}

TEST(SellixTest, EndRecordOfNormalAndGaugeDives)
{
    const struct {
        const char* name;
        int mode;
        const char* end;
        std::vector<std::pair<const char*, int>> expected;
    } cases[] = {
        {"time and violation", 0, "23814500000000000000000000000000",
         {{"BTIME", 83}, {"VIOLATION", 1}, {"CUSTDATA3", 45}}},
        {"seconds past 59", 0, "00007500000000000000000000000000", {{"CUSTDATA3", 15}}},
        {"deepest normal", 0, "000000 00 FFFF 4B 00 B80B 0F 00 80 000000",
         {{"TDEPTH", 15}, {"VARI", 5}, {"MDEPTH", 330}, {"TEMP", 75}, {"MINIMUM", 75}, {"AIR", 75},
          {"SURFACE", 75}, {"XLOWBATT", 1}, {"XLOWBATT2", 1}, {"XLOWBATT3", 1}, {"RLOWBATT", 1},
          {"DECOMDIVE", 1}}},
        {"deepest gauge", 1, "00000000FFFF0000000000000000000000", {{"MDEPTH", 660}}},
        {"512 ft gauge", 1, "00000000002000000000000000000000", {{"MDEPTH", 512}, {"VARI", 1}}},
        {"512 ft normal", 0, "00000000002000000000000000000000", {{"MDEPTH", 330}, {"VARI", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiveLines lines = sellixDive(6866, c.mode, 0, 20);
        lines.end = hex(c.end);
        const DecodedDive d = decode(lines, c.mode);
        ASSERT_EQ(d.refusal, 0);
        for (const auto& [column, value] : c.expected)
            EXPECT_EQ(diveOf(d.rows, column).toInt(), value) << column;
    }
    DiveLines lines = sellixDive(6866, 0, 0, 20);
    // A 9-byte end record still decodes. CUSTDATA3 is left unset and rows.temp stays 0.
    lines.end = hex("00000000000000004B");
    const DecodedDive d = decode(lines);
    EXPECT_FALSE(hasDive(d.rows, "CUSTDATA3"));
    EXPECT_EQ(d.rows.temp.toInt(), 0);
}

TEST(SellixTest, TissueAndStartLines)
{
    DiveLines lines = sellixDive(6866, 0, 0, 20);
    // Each tissue value is a whole byte plus the next byte over 256, cut to two decimals. 0xFF
    // gives 18.996, stored as 18.99; 0x02 gives 18.0078, stored as 18.
    lines.line2 = hex("1280 12FF 1203 1202 0000 0000 0000 0000");
    // Bytes 12 to 14 hold 0x20, 0x32 and 0x50, stored as FO2 32, FO2GAS2 50 and FO2GAS3 80.
    lines.line3 = hex("1280 0000 2001 0000 3001 B8EB 20 32 50 4B");
    const DiveRows r = decode(lines).rows;
    EXPECT_DOUBLE_EQ(diveOf(r, "N1").toDouble(), 18.5);
    EXPECT_DOUBLE_EQ(diveOf(r, "N2").toDouble(), 18.99);
    EXPECT_DOUBLE_EQ(diveOf(r, "N3").toDouble(), 18.01);
    EXPECT_DOUBLE_EQ(diveOf(r, "N4").toDouble(), 18);
    EXPECT_DOUBLE_EQ(diveOf(r, "N9").toDouble(), 18.5);
    EXPECT_EQ(diveOf(r, "OTUD").toInt(), 48);
    EXPECT_EQ(diveOf(r, "STIME").toString(), "01:30");
    EXPECT_EQ(diveOf(r, "FO2").toInt(), 32);
    EXPECT_EQ(diveOf(r, "FO2GAS2").toInt(), 50);
    EXPECT_EQ(diveOf(r, "FO2GAS3").toInt(), 80);
    // Start pressure 3000: the top bits of byte 11 don't count; tank 1 is in use.
    lines.line1 = sellixTransmitterLine({});
    EXPECT_EQ(diveOf(decode(lines).rows, "SPSI").toInt(), 3000);
    lines.line3 = hex("0000 0000 0000 0000 0512 0000");
    EXPECT_EQ(diveOf(decode(lines).rows, "STIME").toString(), "12:05");
    // A BCD byte of 0xA0 and more keeps the text within five characters.
    lines.line3 = hex("0000 0000 0000 0000 05FF 0000");
    EXPECT_EQ(diveOf(decode(lines).rows, "STIME").toString(), "165:0");
}

TEST(SellixTest, HeaderLinesFollowTheRingAcrossItsEnd)
{
    // Starting at 4061 to 4063 puts the transmitter, tissue and start lines on both sides of the
    // ring's end. Their values must still be read from the right lines.
    for (int start : {4061, 4062, 4063}) {
        SCOPED_TRACE(start);
        DiveLines lines = sellixDive(6979, 0, 6, 20);
        SellixTransmitters tx;
        tx.tid[0] = 246810;
        lines.line1 = sellixTransmitterLine(tx);
        lines.line2 = hex("0900");
        lines.line3 = hex("0000 0000 0000 0000 0000 0000 21 00 00 47");
        const DecodedDive d = decode(lines, 0, 6979, start);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_EQ(diveOf(d.rows, "TID1").toInt(), 246810);
        EXPECT_DOUBLE_EQ(diveOf(d.rows, "N1").toDouble(), 9);
        EXPECT_EQ(diveOf(d.rows, "FO2").toInt(), 0x21);
        ASSERT_EQ(d.rows.samples.size(), 6u);
        // The first sample after the wrapped header lines is still numbered 1.
        EXPECT_EQ(detail(d.rows.samples[0], Detail::ORDNO), 1);
    }
}

TEST(SellixTest, OrdinarySampleByModel)
{
    const QByteArray sample = hex("212C5A462DA9784D");
    const struct {
        int model;
        int atrm, temp, o2bg;
        bool pressure;
    } cases[] = {{6866, 376, 78, 2, true}, {6979, 120, 77, 0, true}, {6978, -1, 77, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const DecodedDive d = decode(withSlots({sample}, c.model, 0, 120), 0, c.model);
        ASSERT_EQ(d.rows.samples.size(), 1u);
        const SampleRow& r = d.rows.samples[0];
        EXPECT_EQ(r.get(Detail::LOSTLINK).toInt(), 0);
        EXPECT_EQ(detail(r, Detail::TANKNO), 1);
        EXPECT_EQ(detail(r, Detail::TLBG), 2);
        EXPECT_EQ(r.isSet(Detail::NEWSPSI), c.pressure);
        EXPECT_EQ(detail(r, Detail::NEWSPSI), c.pressure ? 1500 : 0);
        EXPECT_EQ(detail(r, Detail::DEPTH), 101);
        EXPECT_EQ(detail(r, Detail::FO2), 10);
        EXPECT_EQ(detail(r, Detail::VARI), 2);
        EXPECT_EQ(detail(r, Detail::NTIME), 301);
        EXPECT_EQ(detail(r, Detail::SDEPTH), 20);
        EXPECT_EQ(detail(r, Detail::VSTATUS), 65);
        EXPECT_EQ(r.isSet(Detail::ATRM), c.atrm >= 0);
        EXPECT_EQ(detail(r, Detail::ATRM), std::max(c.atrm, 0));
        EXPECT_EQ(detail(r, Detail::TEMP), c.temp);
        EXPECT_EQ(detail(r, Detail::O2BG), c.o2bg);
        EXPECT_FALSE(r.isSet(Detail::OLDEPSI));
        EXPECT_EQ(detail(r, Detail::ORDNO), 1);
        EXPECT_EQ(detail(r, Detail::BTIME), 2);
        EXPECT_EQ(r.get(Detail::SWITCHED).toInt(), 0);
    }

    // The running temperature of 6866: down by 3 from 72 is below the dive's 70.
    DiveLines lines = withSlots({hex("212C5A462DAD784D"), hex("212C5A462DA9784D")}, 6866, 0, 120);
    SellixStart st;
    st.startTemp = 72;
    lines.line3 = sellixStartLine(st);
    DecodedDive d = decode(lines);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::TEMP), 70);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::TEMP), 73);

    // Lost link, bar-graph and ascent-rate caps, the depth caps by mode.
    d = decode(withSlots({hex("A12C5A462DA9784D"), hex("7000000000000000"), hex("000000E000000000"),
                          hex("0000001900000000")},
                         6866, 0, 500));
    ASSERT_EQ(d.rows.samples.size(), 4u);
    EXPECT_EQ(d.rows.samples[0].get(Detail::LOSTLINK).toInt(), -1);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::NEWSPSI), 0);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::TLBG), 5);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::VARI), 3);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::DEPTH), 0);
    EXPECT_EQ(detail(d.rows.samples[3], Detail::DEPTH), 330);
    // The same deep sample in a gauge dive is held at 400, or at the dive's maximum when that is
    // lower (380).
    for (const auto& [maxDepth, expected] : {std::pair {500, 400}, std::pair {380, 380}}) {
        const DiveLines gauge = withSlots({hex("0000001900000000")}, 6866, 1, maxDepth);
        EXPECT_EQ(detail(decode(gauge, 1).rows.samples[0], Detail::DEPTH), expected);
    }
}

TEST(SellixTest, DepthFractionsStopOnceTheDivePassedItsMaximum)
{
    // The sixteenths go to FO2 in the first sample only. Once a sample reaches the dive's 120,
    // that sample and every later one store 0.
    const DecodedDive d = decode(withSlots({sellixSample(at(100, 4), 6866), sellixSample(at(120, 8), 6866),
                                            sellixSample(at(90, 12), 6866)},
                                           6866, 0, 120));
    ASSERT_EQ(d.rows.samples.size(), 3u);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::FO2), 4);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::FO2), 0);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::FO2), 0);
}

TEST(SellixTest, GasSwitchRecords)
{
    // A switch to tank 2 placed between two samples of each model.
    const QByteArray toTank2 = hex("AA203745DC05B80B");
    for (int model : kModels) {
        SCOPED_TRACE(model);
        const DecodedDive d = decode(withSlots({sellixSample(at(50), model), toTank2, sellixSample(at(60), model)},
                                               model),
                                     0, model);
        ASSERT_EQ(d.rows.samples.size(), 3u);
        const SampleRow& r = d.rows.samples[1];
        EXPECT_EQ(r.get(Detail::SWITCHED).toInt(), -1);
        EXPECT_EQ(detail(r, Detail::TANKNO), 2);
        EXPECT_EQ(detail(r, Detail::FO2), 32);
        EXPECT_EQ(detail(r, Detail::DEPTH), 84);
        EXPECT_EQ(detail(r, Detail::ORDNO), 2);
        // The switch shares the previous sample's time: ORDNO advances to 2 but BTIME stays at 2,
        // and the next sample is at 4 s.
        EXPECT_EQ(detail(r, Detail::BTIME), 2);
        // 6978 stores no pressures on a switch; the other models write the old and new pressure.
        EXPECT_EQ(r.isSet(Detail::OLDEPSI), model != 6978);
        EXPECT_EQ(detail(r, Detail::OLDEPSI), model != 6978 ? 1500 : 0);
        EXPECT_EQ(detail(r, Detail::NEWSPSI), model != 6978 ? 3000 : 0);
        // A switch row writes no ascent rate or status.
        EXPECT_FALSE(r.isSet(Detail::ATRM));
        EXPECT_FALSE(r.isSet(Detail::VSTATUS));
        // The following sample stays on tank 2.
        EXPECT_EQ(detail(d.rows.samples[2], Detail::TANKNO), 2);
        EXPECT_EQ(detail(d.rows.samples[2], Detail::ORDNO), 3);
        EXPECT_EQ(detail(d.rows.samples[2], Detail::BTIME), 4);
    }

    // Tank 2 switched off: no start pressure taken from the switch.
    DiveLines lines = withSlots({toTank2});
    SellixTransmitters tx;
    // With flag 0x04, tank 2 is off, so the switch's new pressure is dropped from the row and from
    // SPSI2.
    tx.tankFlags = 0x04;
    lines.line1 = sellixTransmitterLine(tx);
    DecodedDive d = decode(lines);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::NEWSPSI), 0);
    EXPECT_EQ(diveOf(d.rows, "SPSI2").toInt(), 0);

    // A record naming no tank or the tank in use is no switch and stores no
    // gas in FO2, where it would read as sixteenths of a foot.
    SellixSample carried = at(40);
    carried.tlbg = 3;
    carried.vari = 2;
    carried.ntime = 12;
    carried.sdepth = 10;
    // One switch names tank 0 and one the tank already in use. Both rows carry the previous
    // sample's bar graph, ascent rate, NTIME and stop depth.
    d = decode(withSlots({sellixSample(carried, 6866), sellixSwitch(0, 32, 40, 0, 0, 0), sellixSwitch(1, 36, 40, 0, 0, 0)}));
    ASSERT_EQ(d.rows.samples.size(), 3u);
    for (int i : {1, 2}) {
        const SampleRow& r = d.rows.samples[size_t(i)];
        EXPECT_EQ(r.get(Detail::SWITCHED).toInt(), 0);
        EXPECT_EQ(detail(r, Detail::TANKNO), 1);
        EXPECT_EQ(detail(r, Detail::FO2), 0);
        EXPECT_EQ(detail(r, Detail::TLBG), 3);
        EXPECT_EQ(detail(r, Detail::VARI), 2);
        EXPECT_EQ(detail(r, Detail::NTIME), 12);
        EXPECT_EQ(detail(r, Detail::SDEPTH), 10);
        EXPECT_EQ(detail(r, Detail::TEMP), 75);
    }

    // Switches before the first sample: ORDNO 0, carried values 0.
    d = decode(withSlots({sellixSwitch(2, 32, 10, 0, 0, 0), sellixSwitch(3, 50, 10, 0, 0, 0), sellixSample(at(20), 6866)}));
    ASSERT_EQ(d.rows.samples.size(), 3u);
    // Both switches before the first sample are numbered 0 and carry zeros. The first sample is
    // numbered 1 and stays on tank 3, the last tank switched to.
    EXPECT_EQ(detail(d.rows.samples[0], Detail::ORDNO), 0);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::ORDNO), 0);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::TLBG), 0);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::ORDNO), 1);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::TANKNO), 3);
}

TEST(SellixTest, TankTimesAndTotals)
{
    // Ten samples on tank 1, a switch to tank 2, five samples, a switch back,
    // four samples, at 15 s.
    std::vector<QByteArray> records;
    SellixSample s = at(10);
    for (int i = 0; i < 10; ++i)
        records.push_back(sellixSample(s, 6866));
    // The switch to tank 2 holds a new pressure of 3100, which becomes SPSI2.
    records.push_back(sellixSwitch(2, 50, 10, 0, 2000, 3100));
    s.depth = 20;
    for (int i = 0; i < 5; ++i)
        records.push_back(sellixSample(s, 6866));
    // The switch back holds tank 2's old pressure of 2500, which becomes EPSI2. Its 1900 loses to
    // the header's 3000 for SPSI.
    records.push_back(sellixSwitch(1, 21, 10, 0, 2500, 1900));
    s.depth = 30;
    for (int i = 0; i < 4; ++i)
        records.push_back(sellixSample(s, 6866));
    DiveLines lines = withSlots(records, 6866, 0, 300, 1);
    lines.line1 = sellixTransmitterLine({});   // all three tanks in use
    lines.end = sellixEnd([] { SellixEnd e; e.maxDepth = 300; e.minutes = 4; e.seconds = 10; e.pressure = 1700; return e; }(), false);
    const DecodedDive d = decode(lines);
    ASSERT_EQ(d.refusal, 0);
    const DiveRows& r = d.rows;
    // Sample code 1 is 15 s: 14 samples on tank 1 give 210 s and 5 on tank 2 give 75 s.
    EXPECT_EQ(diveOf(r, "BTIME1").toInt(), 210);
    EXPECT_EQ(diveOf(r, "BTIME2").toInt(), 75);
    EXPECT_EQ(diveOf(r, "BTIME3").toInt(), 0);
    EXPECT_DOUBLE_EQ(diveOf(r, "AVGDEPTH1").toDouble(), (10 * 10 + 4 * 30) / 14.0);
    EXPECT_DOUBLE_EQ(diveOf(r, "AVGDEPTH2").toDouble(), 20);
    EXPECT_FALSE(hasDive(r, "AVGDEPTH3"));
    // ORDNO runs to 21: 19 samples and 2 switches after the first sample.
    EXPECT_DOUBLE_EQ(diveOf(r, "AVGDEPTH").toDouble(), (100 + 100 + 120) / 21.0);
    // Start pressures: tank 1 the larger of the header's 3000 and none; tank 2
    // the first switch to it. End pressures: the last switch away, and the
    // end record's for the tank in use.
    EXPECT_EQ(diveOf(r, "SPSI").toInt(), 3000);
    EXPECT_EQ(diveOf(r, "SPSI2").toInt(), 3100);
    EXPECT_EQ(diveOf(r, "EPSI").toInt(), 1700);
    EXPECT_EQ(diveOf(r, "EPSI2").toInt(), 2500);
    // 19 samples at 15 s: 4 min 45 s raise the end record's 4 min 10 s.
    EXPECT_EQ(diveOf(r, "BTIME").toInt(), 4);
    // 285 s splits into 4 minutes, with 45 s left in CUSTDATA3.
    EXPECT_EQ(diveOf(r, "CUSTDATA3").toInt(), 45);
}

TEST(SellixTest, StartAndEndPressuresByTankAndModel)
{
    const struct {
        const char* name;
        int model;
        int flags;
        int headerPsi, switchPsi;
        int spsi, spsi2, epsi, epsi2, spsi3, epsi3;
    } cases[] = {
        {"switch above the header", 6866, 0, 3000, 3100, 3100, 0, 1800, 700, 2200, 2000},
        {"switch below the header", 6979, 0, 3000, 2900, 3000, 0, 1800, 700, 2200, 2000},
        {"tank 3 off", 6866, 0x08, 3000, 3100, 3100, 0, 1800, 700, 0, 0},
        {"MORVO has no pressures", 6978, 0, 3000, 3100, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DiveLines lines = withSlots({sellixSwitch(1, 21, 10, 0, 0, c.switchPsi), sellixSample(at(20), c.model),
                                     sellixSwitch(3, 50, 10, 0, 1800, 2200), sellixSwitch(2, 32, 10, 0, 2000, 0)},
                                    c.model);
        SellixTransmitters tx;
        tx.tankFlags = c.flags;
        lines.line1 = sellixTransmitterLine(tx);
        SellixStart st;
        st.startPsi = c.headerPsi;
        lines.line3 = sellixStartLine(st);
        SellixEnd e;
        e.maxDepth = 300;
        e.pressure = 700;
        lines.end = sellixEnd(e, false);
        const DiveRows r = decode(lines, 0, c.model).rows;
        EXPECT_EQ(diveOf(r, "SPSI").toInt(), c.spsi);
        EXPECT_EQ(diveOf(r, "SPSI2").toInt(), c.spsi2);
        EXPECT_EQ(diveOf(r, "EPSI").toInt(), c.epsi);
        EXPECT_EQ(diveOf(r, "EPSI2").toInt(), c.epsi2);
        EXPECT_EQ(diveOf(r, "SPSI3").toInt(), c.spsi3);
        EXPECT_EQ(diveOf(r, "EPSI3").toInt(), c.epsi3);
    }
}

TEST(SellixTest, SurfaceRecordsFillTheTimeAtTheSurface)
{
    // 40 samples at 15 s, the last at ORDNO 40, BTIME 600; then BB 12 30.
    const auto dive = [](int code, const SellixSample& last, QByteArray surface) {
        std::vector<QByteArray> records;
        SellixSample s = at(50);
        s.temp = 76;
        for (int i = 0; i < 39; ++i)
            records.push_back(sellixSample(s, 6978));
        records.push_back(sellixSample(last, 6978));
        records.push_back(surface);
        return decode(withSlots(records, 6978, 0, 300, code), 0, 6978);
    };
    SellixSample last = at(40);
    last.temp = 76;
    // 12 min 30 s is 750 s, which at 15 s gives 50 surface rows. The last sample (index 39) has
    // ORDNO 40 and BTIME 600. The surface rows start at ORDNO 42, skipping 41, and run to BTIME
    // 1350.
    DecodedDive d = dive(1, last, sellixSurface(12, 30));
    ASSERT_EQ(d.rows.samples.size(), 90u);
    for (size_t i = 40; i < 90; ++i) {
        const SampleRow& r = d.rows.samples[i];
        EXPECT_EQ(detail(r, Detail::ORDNO), int(i) + 2);
        EXPECT_EQ(detail(r, Detail::BTIME), 600 + 15 * (int(i) - 39));
        EXPECT_EQ(detail(r, Detail::DEPTH), 0);
        EXPECT_EQ(detail(r, Detail::FO2), 0);
        EXPECT_EQ(detail(r, Detail::NTIME), 599);
        EXPECT_EQ(detail(r, Detail::TEMP), 76);
        EXPECT_EQ(detail(r, Detail::TANKNO), 1);
    }
    EXPECT_EQ(detail(d.rows.samples.back(), Detail::BTIME), 1350);
    // Depths sum to 39 × 50 + 40, divided by 91, the last ORDNO.
    EXPECT_DOUBLE_EQ(diveOf(d.rows, "AVGDEPTH").toDouble(), (39 * 50 + 40) / 91.0);
    EXPECT_EQ(diveOf(d.rows, "BTIME").toInt(), 22);
    // 1350 s splits into 22 minutes and 30 s.
    EXPECT_EQ(diveOf(d.rows, "CUSTDATA3").toInt(), 30);

    // At code 3 (60 s), 750 s gives 12 rows; the half interval left over adds none.
    EXPECT_EQ(dive(3, last, sellixSurface(12, 30)).rows.samples.size(), 40u + 12u);

    // A stop depth keeps its time to the stop.
    last.sdepth = 20;
    last.ntime = 3;
    d = dive(1, last, sellixSurface(12, 30));
    EXPECT_EQ(detail(d.rows.samples.back(), Detail::SDEPTH), 20);
    EXPECT_EQ(detail(d.rows.samples.back(), Detail::NTIME), 3);

    // Shorter than the interval: no row, but one number skipped.
    d = decode(withSlots({sellixSample(at(10), 6866), sellixSurface(0, 10), sellixSample(at(10), 6866)}, 6866, 0, 300, 1));
    ASSERT_EQ(d.rows.samples.size(), 2u);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::ORDNO), 3);

    // Before any sample, or after switch rows only: nothing, no number skipped.
    d = decode(withSlots({sellixSurface(1, 0), QByteArray(8, '\0'), sellixSwitch(2, 32, 10, 0, 0, 0),
                          sellixSurface(1, 0), sellixSample(at(10), 6866)},
                         6866, 0, 300, 1));
    ASSERT_EQ(d.rows.samples.size(), 2u);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::ORDNO), 1);

    // After a switch that changed the tank: the sample before it is copied,
    // its tank included. After one that didn't: that row, with its pressures.
    d = decode(withSlots({sellixSample(at(10), 6866), sellixSwitch(2, 32, 10, 0, 0, 0), sellixSurface(0, 30),
                          QByteArray(8, '\0'), sellixSwitch(2, 32, 10, 0, 1234, 2345), sellixSurface(0, 15)},
                         6866, 0, 300, 1));
    // The first surface record follows a switch that changed the tank, so its two rows copy the
    // sample before the switch, tank 1 included. Index 2 is ORDNO 4: the sample is 1, the switch
    // 2, and 3 is skipped. The second surface record follows a switch to the tank already in use,
    // so its one row copies that switch row, OLDEPSI 1234 included.
    ASSERT_EQ(d.rows.samples.size(), 2u + 2u + 1u + 1u);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::TANKNO), 1);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::ORDNO), 4);
    EXPECT_EQ(detail(d.rows.samples[5], Detail::TANKNO), 2);
    EXPECT_EQ(detail(d.rows.samples[5], Detail::OLDEPSI), 1234);
    EXPECT_EQ(detail(d.rows.samples[5], Detail::FO2), 0);
}

TEST(SellixTest, IntervalsAndEmptySlots)
{
    const struct {
        int code;
        int mode;
        int first, tenth;
    } intervals[] = {{0, 0, 2, 20}, {3, 0, 60, 600}, {16, 2, 1, 10}, {5, 0, 60, 600}, {15, 1, 60, 600}};
    for (const auto& c : intervals) {
        SCOPED_TRACE(c.code);
        std::vector<QByteArray> records;
        for (int i = 0; i < 10; ++i)
            records.push_back(c.mode == 2 ? freeSlot(10, 0, 5, 1) : sellixSample(at(10), 6866));
        const DecodedDive d = decode(withSlots(records, 6866, c.mode, 300, c.mode == 2 ? 0 : c.code), c.mode);
        ASSERT_EQ(d.rows.samples.size(), 10u);
        EXPECT_EQ(detail(d.rows.samples[0], Detail::BTIME), c.first);
        EXPECT_EQ(detail(d.rows.samples[9], Detail::BTIME), c.tenth);
    }

    const QByteArray zero(8, '\0');
    const QByteArray data = sellixSample(at(10), 6866);
    const struct {
        const char* name;
        std::vector<QByteArray> records;
        std::vector<int> depths;
    } cases[] = {
        // An odd number of samples: the last line's second slot is no sample.
        {"odd count", {data, data, data}, {10, 10, 10}},
        {"zero first slot before data", {zero, data}, {0, 10}},
        {"zero second slot before a data line", {data, zero, data, data}, {10, 0, 10, 10}},
        // Its second slot lies before data, so it holds a sample of depth 0.
        {"an all-zero line before data", {data, data, zero, zero, data}, {10, 10, 0, 10}},
        {"an all-zero line at the end", {data, data, zero, zero}, {10, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedDive d = decode(withSlots(c.records));
        std::vector<int> depths;
        for (const SampleRow& r : d.rows.samples)
            depths.push_back(detail(r, Detail::DEPTH));
        EXPECT_EQ(depths, c.depths);
    }

    // A free-dive sample and a free slot of zeros.
    const DecodedDive d = decode(withSlots({hex("7C031E62"), hex("00000000"), hex("7C031E02")}, 6866, 2, 300), 2);
    ASSERT_EQ(d.rows.samples.size(), 2u);
    const SampleRow& r = d.rows.samples[0];
    EXPECT_EQ(detail(r, Detail::DEPTH), 55);
    EXPECT_EQ(detail(r, Detail::FO2), 12);
    EXPECT_EQ(detail(r, Detail::TLBG), 5);
    EXPECT_EQ(detail(r, Detail::VSTATUS), 1);
    EXPECT_EQ(detail(r, Detail::O2BG), 5);
    EXPECT_EQ(detail(r, Detail::NTIME), 542);
    EXPECT_EQ(detail(r, Detail::TANKNO), 0);
    EXPECT_EQ(detail(r, Detail::TEMP), 75);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::BTIME), 2);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::VSTATUS), 0);
}

// The dive's lines placed by hand at b and d, samples filling the lines between.
DecodedDive framed(int b, int d, int fill = 0x21)
{
    ImageBuilder builder(Group::B);
    // Every ring line is first filled with the fill byte, so every line between b and d reads as
    // data.
    for (int line = devsim::RingFirst; line <= devsim::RingLast; ++line)
        builder.line(line, QByteArray(16, char(fill)));
    DiveLines lines = sellixDive(6866, 0, 0, 300);
    builder.line(b, lines.header);
    builder.line(d, lines.end);
    // The entry carries only the addresses and model, with no date, number or mode.
    DeviceDive dive;
    dive.entry.SA = int16_t(b);
    dive.entry.EA = int16_t(d);
    dive.modelCode = 6866;
    return SELLIX_Watch_ConvertData(builder.build().memory, dive);
}

TEST(SellixTest, TheWalkFollowsTheRingAndRefusesEntriesOutsideIt)
{
    const struct {
        int b, d;
        int refusal;
        int rows;
    } cases[] = {
        {4000, 300, 0, 2 * (60 + 136)}, {4061, 200, 0, 2 * 35}, {200, 300, 0, 2 * 96}, {200, 204, 0, 0},
        {4063, 165, 0, 0},              {4060, 4063, 436, 0},   {4063, 4063, 436, 0},  {0, 300, 436, 0},
        {163, 300, 436, 0},             {200, 4064, 436, 0},    {4095, 200, 436, 0},   {4070, 4080, 436, 0},
        {200, 0, 436, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("b %1 d %2").arg(c.b).arg(c.d).toStdString());
        const DecodedDive out = framed(c.b, c.d);
        EXPECT_EQ(out.refusal, c.refusal);
        EXPECT_EQ(int(out.rows.samples.size()), c.rows);
    }
    // The rows of b = 4000, d = 300 in ring order: 4004..4063, then 164..299.
    const DecodedDive wrapped = framed(4000, 300);
    // 2 × (60 + 136) = 392 rows, numbered without gaps; at 2 s each, the last is at 784 s.
    EXPECT_EQ(detail(wrapped.rows.samples.back(), Detail::ORDNO), 392);
    EXPECT_EQ(detail(wrapped.rows.samples.back(), Detail::BTIME), 784);
    // An image shorter than the ring can't be read.
    DeviceDive dive;
    dive.entry.SA = 200;
    dive.entry.EA = 300;
    dive.modelCode = 6866;
    // The image holds 17 bytes per line, so 300 lines is far short of the ring, and the read is
    // refused rather than run past the end.
    EXPECT_EQ(SELLIX_Watch_ConvertData(QByteArray(300 * 17, '\0'), dive).refusal, 436);
}

TEST(SellixTest, ADiveThatWouldPassTheRowLimitIsRefused)
{
    // Surface records of 99:99 at 2 s add 3,019 rows each, after a sample
    // and a skipped number.
    std::vector<QByteArray> records;
    const auto addPairs = [&](int n) {
        for (int i = 0; i < n; ++i) {
            records.push_back(sellixSample(at(10), 6866));
            // 99 min 99 s is 6039 s, which at 2 s gives 3019 rows. With its sample and the skipped
            // number, each pair takes 3021 numbers.
            records.push_back(hex("BB99990000000000"));
        }
    };
    addPairs(10);
    DecodedDive d = decode(withSlots(records));
    EXPECT_EQ(d.refusal, 0);
    // Ten pairs reach 30210; an eleventh would reach 33231, beyond the signed 16-bit ORDNO limit,
    // and the whole dive is refused with nothing kept.
    EXPECT_EQ(detail(d.rows.samples.back(), Detail::ORDNO), 10 * (2 + 3019));
    addPairs(1);
    d = decode(withSlots(records));
    EXPECT_EQ(d.refusal, 436);
    EXPECT_TRUE(d.rows.samples.empty() && d.rows.dive.empty());
}

// ------------------------------------------------------------ real logs

class SellixStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
    }
    void TearDown() override { resetLogState(); }
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }
    // The per-dive tables in brief: rows, keys and the lifetime numbers.
    QString dump()
    {
        QStringList out;
        for (const char* table : {"DIVEDATA", "DIVE_DC_SETTINGS", "DIVEDETAILS", "DIVE_CYLINDERS"})
            out << LogDatabase->scalar(QString("Select count(*) || ',' || total(DIVEID) from %1").arg(table))
                       .toString();
        out << LogDatabase->scalar("Select total(LIFETIMEDIVENO) from DIVEDATA").toString();
        return out.join('|');
    }
    testsupport::TempDir dir;
};

TEST_F(SellixStoreTest, EveryModelAndModeStoresWithTheTemplatesDefaults)
{
    for (int model : kModels) {
        for (int mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(QString("model %1 mode %2").arg(model).arg(mode).toStdString());
            DiveLines lines = sellixDive(model, mode, 21, 60);
            if (mode != 2) {
                // Two switches, to tanks 0 and 1, go before the first sample of non-free dives and
                // store as ORDNO 0 rows. A 20 s surface record at index 9 gives 10 rows at 2 s,
                // checked by their depth 0 and NTIME 599.
                lines.samples.insert(lines.samples.begin(), sellixSwitch(1, 32, 5, 0, 0, 0));
                lines.samples.insert(lines.samples.begin(), sellixSwitch(0, 50, 5, 0, 0, 0));
                lines.samples.insert(lines.samples.begin() + 9, sellixSurface(0, 20));
            }
            const DecodedDive d = decode(lines, mode, model);
            ASSERT_EQ(d.refusal, 0);
            Placement placement;
            placement.lifetimeNo = 1;
            const long long id = storeDive(d.rows, placement);
            const auto value = [&](const char* column) { return testsupport::diveValue(*LogDatabase, id, column); };
            EXPECT_EQ(value("MODELID").toInt(), model);
            EXPECT_EQ(value("DATATYPE").toInt(), 16 * mode + 1);
            // Without tank flags the log's default, False, zeroes the pressures.
            const bool flags = mode != 2 && model != 6978;
            EXPECT_EQ(value("TANK1ON").toInt(), flags ? -1 : 0);
            EXPECT_EQ(value("SPSI").toInt(), flags ? 3000 : 0);
            // 21 samples leave EPSI at 3000 − 5 × 21.
            EXPECT_EQ(value("EPSI").toInt(), flags ? 3000 - 5 * 21 : 0);
            EXPECT_EQ(value("CUSTDATA2").toInt(), 0);
            EXPECT_EQ(count(QString("Select count(*) from DIVE_DC_SETTINGS where DIVEID = %1").arg(id)), 1);
            const long long rows = count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(id));
            EXPECT_EQ(rows, static_cast<long long>(d.rows.samples.size()));
            if (mode != 2) {
                EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1 and ORDNO = 0").arg(id)), 2);
                EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1 and DEPTH = 0 and "
                                        "NTIME = 599").arg(id)), 10);
            }
        }
    }
}

// Hostile images: random index entries over the whole image, random sample
// bytes with runs of surface records, switches to tanks 0 to 3 and zero
// lines. Every call ends; a dive is stored whole or refused with 436 and the
// log left as it was; no read leaves the image.
TEST_F(SellixStoreTest, HostileImagesAreStoredWholeOrRefusedWithNothingWritten)
{
    // A fixed seed makes every run draw the same images and entries.
    std::mt19937 random(20100714);
    const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    int stored = 0;
    int refused = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        ImageBuilder builder(Group::B);
        for (int line = devsim::RingFirst; line <= devsim::RingLast; ++line) {
            QByteArray data(16, '\0');
            // Kind 0 is a surface record reading FF FF, kind 1 a random switch, and kind 2 a zero
            // line; kinds 3 to 9 are random bytes.
            const int kind = pick(0, 9);
            for (int slot = 0; slot < 2; ++slot) {
                QByteArray s(8, '\0');
                if (kind == 0)
                    s = hex("BBFFFF");
                else if (kind == 1)
                    s = sellixSwitch(pick(0, 3), pick(0, 127), pick(0, 511), pick(0, 15), pick(0, 65535), pick(0, 65535));
                else if (kind > 2)
                    for (int i = 0; i < 8; ++i)
                        s[i] = char(pick(0, 255));
                data.replace(slot * 8, 8, s);
            }
            builder.line(line, data);
        }
        const int model = kModels[pick(0, 2)];
        const int mode = pick(0, 2);
        DeviceDive dive;
        dive.entry.SA = int16_t(pick(0, 4095));
        dive.entry.EA = int16_t(pick(0, 4095));
        // Every third round draws both addresses inside the ring, 164 to 4063, so some dives get
        // past the address checks.
        if (round % 3 == 0) {
            dive.entry.SA = int16_t(pick(164, 4063));
            dive.entry.EA = int16_t(pick(164, 4063));
        }
        dive.entry.DiveMode = uint8_t(mode);
        dive.modelCode = model;
        Image image = builder.build();
        // Offset 15 of line SA is the header's byte 15, the sample-rate code. It is set to any
        // byte in about one draw in four and to 0 to 3 otherwise.
        if (dive.entry.SA >= 0 && dive.entry.SA < 4096) {
            image.memory[dive.entry.SA * 17 + 15] = char(pick(0, 3) == 0 ? pick(0, 255) : pick(0, 3));
        }
        const QString before = dump();
        const DecodedDive d = SELLIX_Watch_ConvertData(image.memory, dive);
        // Decoded and stored as the save loop does, refused or not.
        Placement placement;
        placement.lifetimeNo = round + 1;
        placement.shift = round % 2 == 0;
        // storeDecodedDive is given refused dives too; it must return 0 for them and leave dump()
        // unchanged.
        const long long id = storeDecodedDive(d, placement);
        if (d.refusal != 0) {
            EXPECT_EQ(d.refusal, 436);
            EXPECT_EQ(id, 0);
            EXPECT_EQ(dump(), before);
            ++refused;
            continue;
        }
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(id)),
                  static_cast<long long>(d.rows.samples.size()));
        // No stored ORDNO passes 32767, the same limit the row-count refusal keeps.
        EXPECT_LE(count(QString("Select max(ORDNO) from DIVEDETAILS where DIVEID = %1").arg(id)), 32767);
        ++stored;
    }
    // Both outcomes must occur more than five times in the 60 rounds, so neither path goes
    // untested.
    EXPECT_GT(stored, 5);
    EXPECT_GT(refused, 5);
}

} // namespace

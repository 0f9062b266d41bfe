// The decoder of the models 6865 and 6787 as a plain function over images
// built by code: header, lines b+1 and b+2, end record and samples, read
// back as the rows it would store. No log is needed.
#include "decoders/DecoderRules.h"
#include "decoders/LCWatch.h"
#include "tests/support/DevImage.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

using namespace decoders;
using namespace devsim;

namespace {

struct Placed {
    Image image;
    DeviceDive dive;
};

// Builds a group A image holding one dive, from the given lines, at ring line startAt, and fills
// the DeviceDive the decoder reads. SA and EA are taken from where the builder actually put the
// dive, so callers can pick startAt near the ring's end and still hand the decoder matching
// bounds.
Placed place(const DiveLines& lines, int mode = 0, int model = 6865, int startAt = devsim::RingFirst)
{
    ImageBuilder b(Group::A);
    b.startRingAt(startAt);
    DiveEntry e;
    e.date = QDate(2012, 3, 19);
    e.time = QTime(9, 5);
    e.number = 4;
    e.mode = mode;
    // addDive returns the entry with sa and ea set to the header line and the end-record line it
    // used.
    const DiveEntry at = b.addDive(e, lines);
    Placed p {b.build(), {}};
    p.dive.entry.SA = int16_t(at.sa);
    p.dive.entry.EA = int16_t(at.ea);
    p.dive.entry.DiveMode = uint8_t(mode);
    p.dive.entry.DiveNo = 4;
    // Date and time are given here in the same text form the insertion rows are expected to carry,
    // so the tests can compare them directly.
    p.dive.entry.DiveDate = QStringLiteral("2012/03/19");
    p.dive.entry.DiveTime = QStringLiteral("09:05");
    p.dive.modelCode = model;
    p.dive.serial = 123456;
    p.dive.firmwareRev = QStringLiteral("1A");
    return p;
}

// place followed by the decoder call; the image and the DeviceDive are both built fresh for each
// call, so no state carries over between cases.
DecodedDive decode(const DiveLines& lines, int mode = 0, int model = 6865, int startAt = devsim::RingFirst)
{
    const Placed p = place(lines, mode, model, startAt);
    return LCWatch_ConvertData(p.image.memory, p.dive);
}

// Builds lines around caller-given sample slots with sample-rate code 0 (2 seconds a sample, per
// the rate test). The end record's maxDepth defaults to 300, above the sample depths used here, so
// that maximum only bounds a sample where a test lowers it.
DiveLines withSlots(std::vector<QByteArray> samples, int maxDepth = 300, int sampleCode = 0)
{
    DiveLines lines;
    HeaderValues h;
    h.sampleCode = sampleCode;
    lines.header = normalHeader(h);
    TissueValues t;
    // 81 comes back as the TEMP of a tank-switch row, so a test can tell that a switch takes the
    // start temperature rather than a neighbouring sample's.
    t.startTemp = 81;
    lines.line1 = tissueLine1(t);
    lines.line2 = tissueLine2(t);
    lines.samples = std::move(samples);
    EndValues e;
    e.maxDepth = maxDepth;
    lines.end = endRecord(e);
    return lines;
}

// Linear search of the settings pairs that returns the first match, or a null Variant when the
// column is absent.
dao::Variant settingOf(const DiveRows& rows, const QString& column)
{
    for (const auto& [name, value] : rows.settings)
        if (name == column)
            return value;
    return {};
}

// Absence is read as a null value, so a setting stored as null would count here as not written.
bool hasSetting(const DiveRows& rows, const QString& column) { return !settingOf(rows, column).isNull(); }

int detail(const SampleRow& row, Detail column) { return row.get(column).toInt(); }

// For each dive mode, checks the dive-row columns the decoder fills from the DeviceDive and the
// mode: DATATYPE, GAUGEDIVE (-1 for true) and SNAPSHOT, which is also mirrored in rows.snapshot.
TEST(LCWatchTest, InsertionColumnsAndDiveModes)
{
    const struct {
        int mode;
        int dataType;
        bool gauge;
        int snapshot;
    } cases[] = {{0, 1, false, 0}, {1, 17, true, 0}, {2, 33, false, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const DecodedDive d = decode(plainDive(c.mode, 10, 40), c.mode, 6787);
        ASSERT_EQ(d.refusal, 0);
        const DiveRows& r = d.rows;
        EXPECT_EQ(r.diveValue("DIVENO").toInt(), 4);
        EXPECT_EQ(r.diveValue("MODELID").toInt(), 6787);
        EXPECT_EQ(r.diveValue("MODELSERNO").toInt(), 123456);
        EXPECT_EQ(r.diveValue("FIRMWAREREV").toString(), "1A");
        EXPECT_EQ(r.diveValue("DIVEDATE").toString(), "2012/03/19");
        EXPECT_EQ(r.diveValue("DIVETIME").toString(), "09:05");
        EXPECT_EQ(r.diveValue("DATATYPE").toInt(), c.dataType);
        // CUSTDATA5 is expected to equal the 10 passed to plainDive as its second argument.
        EXPECT_EQ(r.diveValue("CUSTDATA5").toInt(), 10);
        EXPECT_EQ(r.diveValue("GAUGEDIVE").toInt(), c.gauge ? -1 : 0);
        EXPECT_EQ(r.diveValue("SNAPSHOT").toInt(), c.snapshot);
        EXPECT_EQ(r.snapshot, c.snapshot);
        EXPECT_TRUE(r.diveValue("LIFETIMEDIVENO").isNull());   // the store's
    }
}

// Overwrites the sample-rate byte and checks the interval through each row's BTIME, which for the
// third sample is 3 times the interval, e.g. 90 for code 2. Codes 3, 4 and 15 all give 60. Code
// 0x12 is refused in mode 0 but gives 1 second in mode 2, and 0x10 is refused in mode 1.
TEST(LCWatchTest, SampleRateCodesGiveTheIntervalAndUnknownCodesRefuseTheDive)
{
    const struct {
        int code;
        int mode;
        int seconds;   // 0: refused
    } cases[] = {{0, 0, 2}, {1, 0, 15}, {2, 1, 30}, {3, 0, 60}, {4, 0, 60}, {15, 1, 60},
                 {0x12, 0, 0}, {0x10, 1, 0}, {0x12, 2, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("code %1 mode %2").arg(c.code).arg(c.mode).toStdString());
        DiveLines lines = plainDive(c.mode, 3, 20);
        lines.header[15] = char(c.code);
        const DecodedDive d = decode(lines, c.mode);
        if (c.seconds == 0) {
            // 436 is the refusal code; a refused dive writes neither a dive row nor samples.
            EXPECT_EQ(d.refusal, 436);
            EXPECT_TRUE(d.rows.dive.empty());
            EXPECT_TRUE(d.rows.samples.empty());
            continue;
        }
        ASSERT_EQ(d.refusal, 0);
        ASSERT_EQ(d.rows.samples.size(), 3u);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(detail(d.rows.samples[size_t(i)], Detail::BTIME), c.seconds * (i + 1));
        // In free-dive mode the rate code is not kept as DIVESAMPLE.
        if (c.mode == 2) {
            EXPECT_EQ(d.rows.diveValue("SNAPSHOT").toInt(), 16);
            EXPECT_FALSE(hasSetting(d.rows, "DIVESAMPLE"));
        } else {
            EXPECT_EQ(settingOf(d.rows, "DIVESAMPLE").toInt(), c.code);
        }
    }
}

// Decodes one normal header twice, once per unit flag, and checks that unit-bearing settings go to
// the plain column when imperial and to the _M column when metric, never both.
TEST(LCWatchTest, NormalHeaderImperialAndMetric)
{
    HeaderValues h;
    h.hour24 = 1;
    h.receiver = 1;
    h.bit5 = 1;
    h.water = 1;
    h.maxDepth = 130;
    h.edt = 245;
    h.turnPsi = 1500;
    h.endPsi = 700;
    h.maxNiBG = 3;
    h.dtr = 45;
    h.po2 = 140;
    h.backlight = 3;
    h.safetyTime = 2;
    h.safetyDepthCode = 1;
    h.sampleCode = 1;
    for (bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "imperial");
        h.metric = metric;
        DiveLines lines = plainDive(0, 2, 20);
        lines.header = normalHeader(h);
        const DiveRows r = decode(lines).rows;
        const struct {
            const char* column;
            int value;
        } expected[] = {{"HOUR", 1}, {"AUDIBLEALARM", 0}, {"RECEIVER", 1}, {"UNITS", metric}, {"FO2", 0},
                        {"DEEPSTOP", 1}, {"CONSERVE", 0}, {"WATER", 1}, {"DATES", 0}, {"EDT", 245},
                        {"MAXNIBG", 3}, {"DTR", 45}, {"PO2", 140}, {"BACKLIGHT", 3}, {"SAFETYTIME", 2},
                        {"TMT23USE", 0}, {"DIVESAMPLE", 1}};
        for (const auto& e : expected) {
            SCOPED_TRACE(e.column);
            EXPECT_EQ(settingOf(r, e.column).toInt(), e.value);
        }
        EXPECT_EQ(settingOf(r, metric ? "MAXDEPTH_M" : "MAXDEPTH").toInt(), 130);
        EXPECT_EQ(settingOf(r, metric ? "TURNPSI_M" : "TURNPSI").toInt(), 1500);
        EXPECT_EQ(settingOf(r, metric ? "ENDPSI_M" : "ENDPSI").toInt(), 700);
        // The same safety-depth code 1 is stored as 1 imperial and 4 metric, so the code maps to a
        // depth per unit system rather than being copied.
        EXPECT_EQ(settingOf(r, metric ? "SAFETYDEPTH_M" : "SAFETYDEPTH").toInt(), metric ? 4 : 1);
        for (const char* other : {"MAXDEPTH", "TURNPSI", "ENDPSI", "SAFETYDEPTH"}) {
            const QString column = metric ? QString(other) : QString(other) + "_M";
            EXPECT_FALSE(hasSetting(r, column)) << column.toStdString();
        }
        // GAUGE is written only for the free-dive header.
        EXPECT_FALSE(hasSetting(r, "GAUGE"));
    }
}

// Writes raw bytes over a normal header at a given offset and checks one resulting setting. The
// pressure cases show two-byte values read low byte first (0x10, 0x0C gives 0x0C10, 3088) and
// clamped to 32767 rather than going negative. The same bytes give 3088 imperial and 193 metric,
// so units change the value as well as the column. A bar-graph byte above the model's range is
// stored as 5.
TEST(LCWatchTest, HeaderBytesAsTheDeviceWritesThem)
{
    const struct {
        const char* name;
        int at;
        std::vector<int> bytes;
        bool metric;
        const char* column;
        int value;
    } cases[] = {
        {"turn pressure, imperial", 4, {0x10, 0x0C}, false, "TURNPSI", 3088},
        {"turn pressure, metric", 4, {0x10, 0x0C}, true, "TURNPSI_M", 193},
        {"turn pressure past 32,767", 4, {0xFF, 0xFF}, false, "TURNPSI", 32767},
        {"end pressure past 32,767", 6, {0x00, 0x80}, false, "ENDPSI", 32767},
        {"bar graph above the model's", 9, {0x0F}, false, "MAXNIBG", 5},
        {"safety stop, metric", 13, {0x25}, true, "SAFETYDEPTH_M", 5},
        {"safety time, metric", 13, {0x25}, true, "SAFETYTIME", 5},
        {"safety stop, imperial", 13, {0x25}, false, "SAFETYDEPTH", 2},
        {"date order", 14, {0x21}, false, "DATES", 16},
        {"transmitter use", 14, {0x21}, false, "TMT23USE", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderValues h;
        h.metric = c.metric;
        DiveLines lines = plainDive(0, 2, 20);
        lines.header = normalHeader(h);
        // Bytes are written after normalHeader so they override what HeaderValues set.
        int at = c.at;
        for (int v : c.bytes)
            lines.header[at++] = char(v);
        const DecodedDive d = decode(lines);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_EQ(settingOf(d.rows, c.column).toInt(), c.value);
    }
}

// Free-dive header: bytes 0 to 5 hold three two-byte depth alarms, written over the built header.
// The expected values show 0xFF, 0xFF clamped to 32767 in metric, and imperial values differing
// from metric for similar bytes, so the unit flag changes how the depths are read.
TEST(LCWatchTest, FreeDiveHeader)
{
    const struct {
        const char* name;
        bool metric;
        std::vector<int> bytes0to5;
        const char* columns[3];
        int values[3];
    } cases[] = {
        {"metric", true, {0x1E, 0x00, 0x2C, 0x01, 0xFF, 0xFF}, {"MAXDEPTH1_M", "MAXDEPTH2_M", "MAXDEPTH3_M"}, {30, 300, 32767}},
        {"imperial", false, {0x40, 0x06, 0x00, 0x0A, 0xF0, 0xFF}, {"MAXDEPTH1", "MAXDEPTH2", "MAXDEPTH3"}, {100, 160, 4095}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HeaderValues h;
        h.metric = c.metric;
        h.bit5 = 1;
        h.depthAlarm[0] = true;
        h.depthAlarm[2] = true;
        h.safetyTime = 1;
        h.safetyDepthCode = 2;
        // 9 lies above the model's bar-graph range and is expected back as 5.
        h.maxNiBG = 9;
        h.dtr = 12;
        h.sampleCode = 0x12;
        DiveLines lines = plainDive(2, 4, 20);
        lines.header = freeHeader(h);
        for (int i = 0; i < 6; ++i)
            lines.header[i] = char(c.bytes0to5[size_t(i)]);
        const DecodedDive d = decode(lines, 2);
        ASSERT_EQ(d.refusal, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(settingOf(d.rows, c.columns[i]).toInt(), c.values[i]) << c.columns[i];
        EXPECT_EQ(settingOf(d.rows, "GAUGE").toInt(), 1);
        EXPECT_FALSE(hasSetting(d.rows, "DEEPSTOP"));
        EXPECT_EQ(settingOf(d.rows, "UNITS").toInt(), c.metric ? 1 : 0);
        EXPECT_EQ(settingOf(d.rows, "DEPTH1ALARM").toInt(), 1);
        EXPECT_EQ(settingOf(d.rows, "DEPTH2ALARM").toInt(), 0);
        EXPECT_EQ(settingOf(d.rows, "DEPTH3ALARM").toInt(), 1);
        // Unlike the normal header, no _M column is written for safety depth here.
        EXPECT_EQ(settingOf(d.rows, "SAFETYDEPTH").toInt(), 2);   // whatever the units
        EXPECT_FALSE(hasSetting(d.rows, "SAFETYDEPTH_M"));
        EXPECT_EQ(settingOf(d.rows, "MAXNIBG").toInt(), 5);
        EXPECT_EQ(settingOf(d.rows, "DTR").toInt(), 12);
        EXPECT_FALSE(hasSetting(d.rows, "DIVESAMPLE"));
    }
}

TEST(LCWatchTest, EndRecord)
{
    DiveLines lines = plainDive(0, 0, 20);
    // With no samples, every dive value checked below comes from the end record alone.
    lines.samples.clear();
    lines.end = QByteArray::fromHex("458230005C214EA3FF00800000000000");
    DiveRows r = decode(lines).rows;
    EXPECT_EQ(r.diveValue("BTIME").toInt(), 165);
    EXPECT_EQ(r.diveValue("VIOLATION").toInt(), 1);
    EXPECT_EQ(r.diveValue("CUSTDATA3").toInt(), 30);
    EXPECT_EQ(r.diveValue("MDEPTH").toInt(), 21);
    EXPECT_EQ(r.diveValue("TDEPTH").toInt(), 12);
    for (const char* column : {"TEMP", "MINIMUM", "AIR", "SURFACE"})
        EXPECT_EQ(r.diveValue(column).toInt(), 78) << column;
    EXPECT_EQ(r.temp.toInt(), 78);
    EXPECT_EQ(r.diveValue("VARI").toInt(), 5);   // 10 capped
    EXPECT_EQ(r.diveValue("DECOMDIVE").toInt(), 1);
    EXPECT_TRUE(r.diveValue("CUSTDATA1").isNull());

    // A second end record whose seconds field is 0, which leaves CUSTDATA3 null.
    lines.end = QByteArray::fromHex("0501000000104E00C80700000000000000");
    r = decode(lines).rows;
    EXPECT_EQ(r.diveValue("BTIME").toInt(), 65);
    EXPECT_EQ(r.diveValue("VIOLATION").toInt(), 0);
    EXPECT_TRUE(r.diveValue("CUSTDATA3").isNull());   // 0 seconds leave it unwritten
    EXPECT_EQ(r.diveValue("DECOMDIVE").toInt(), 0);

    // A free dive keeps two device values and no ascent or deco values.
    DiveLines free = plainDive(2, 0, 20);
    // The same end record decoded as a free dive fills CUSTDATA1 and CUSTDATA2, which stay null in
    // mode 0, and leaves VARI and DECOMDIVE null.
    free.end = lines.end;
    r = decode(free, 2).rows;
    EXPECT_EQ(r.diveValue("CUSTDATA1").toInt(), 0xC8);
    EXPECT_EQ(r.diveValue("CUSTDATA2").toInt(), 7);
    EXPECT_TRUE(r.diveValue("VARI").isNull());
    EXPECT_TRUE(r.diveValue("DECOMDIVE").isNull());
}

// MDEPTH is clamped by model and mode: 6787 caps at 330 in mode 0 and 401 in modes 1 and 2; 6865
// caps at 330 in all three. Raw 400 and 330 pass unchanged, so each cap is inclusive.
TEST(LCWatchTest, MaximumDepthCapsByModelAndMode)
{
    const struct {
        int model, mode, raw, stored;
    } cases[] = {
        {6787, 0, 350, 330}, {6787, 1, 350, 350}, {6787, 2, 350, 350},
        {6787, 0, 450, 330}, {6787, 1, 450, 401}, {6787, 2, 450, 401},
        {6865, 0, 350, 330}, {6865, 1, 450, 330}, {6865, 2, 450, 330},
        {6787, 1, 400, 400}, {6865, 0, 330, 330},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 mode %2 raw %3").arg(c.model).arg(c.mode).arg(c.raw).toStdString());
        DiveLines lines = plainDive(c.mode, 0, 20);
        EndValues e;
        e.maxDepth = c.raw;
        lines.end = endRecord(e);
        EXPECT_EQ(decode(lines, c.mode, c.model).rows.diveValue("MDEPTH").toInt(), c.stored);
    }
}

TEST(LCWatchTest, TissueLinesAndSurfaceInterval)
{
    DiveLines lines = plainDive(0, 0, 20);
    // QByteArray::fromHex skips the spaces, so each line is 16 bytes.
    lines.line1 = QByteArray::fromHex("0380 00FF 0A00 0101 0000 0000 0000 1440");
    lines.line2 = QByteArray::fromHex("0240 0000 1002 0F01 0501 0000 2000 0050");
    DiveRows r = decode(lines).rows;
    EXPECT_DOUBLE_EQ(r.diveValue("N1").toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(r.diveValue("N2").toDouble(), 0.99);
    EXPECT_DOUBLE_EQ(r.diveValue("N3").toDouble(), 10);
    EXPECT_DOUBLE_EQ(r.diveValue("N4").toDouble(), 1.0);   // 1 x 100 / 256 has no whole hundredth
    EXPECT_DOUBLE_EQ(r.diveValue("N8").toDouble(), 20.25);
    EXPECT_DOUBLE_EQ(r.diveValue("N9").toDouble(), 2.25);
    EXPECT_DOUBLE_EQ(r.diveValue("N10").toDouble(), 0);
    EXPECT_EQ(r.diveValue("OTUD").toInt(), 48);
    EXPECT_EQ(r.diveValue("OTUS").toInt(), 31);
    EXPECT_EQ(r.diveValue("STIME").toString(), "01:05");
    EXPECT_EQ(r.diveValue("FO2").toInt(), 32);

    // BCD bytes of 0xA0 and more make longer numbers; the time keeps five characters.
    lines.line2[9] = char(0xA5);
    lines.line2[8] = char(0xFF);
    r = decode(lines).rows;
    EXPECT_EQ(r.diveValue("STIME").toString(), "105:1");
}

// Puts the header at 4062 and 4063, so line b+1 or b+2 (or both) lies past the ring's last line,
// and checks that tissue values, surface interval and start temperature are still read from the
// wrapped lines.
TEST(LCWatchTest, HeaderLinesFollowTheRingAcrossItsEnd)
{
    for (int b : {4062, 4063}) {
        SCOPED_TRACE(b);
        DiveLines lines = plainDive(0, 4, 20);
        TissueValues t;
        t.n[0] = 7.5;
        t.siHours = 2;
        t.siMinutes = 10;
        t.startTemp = 66;
        lines.line1 = tissueLine1(t);
        lines.line2 = tissueLine2(t);
        lines.samples = {switchSlot(2, 40, 10), ordinarySlot({})};
        // Byte 7 of an ordinary slot is its status byte, read back as VSTATUS.
        lines.samples[1][7] = 1;
        const Placed p = place(lines, 0, 6865, b);
        EXPECT_EQ(p.dive.entry.SA, b);
        const DecodedDive d = LCWatch_ConvertData(p.image.memory, p.dive);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_DOUBLE_EQ(d.rows.diveValue("N1").toDouble(), 7.5);
        EXPECT_EQ(d.rows.diveValue("STIME").toString(), "02:10");
        ASSERT_EQ(d.rows.samples.size(), 2u);
        EXPECT_EQ(detail(d.rows.samples[0], Detail::TEMP), 66);   // the start temperature of line b+2
        EXPECT_EQ(detail(d.rows.samples[1], Detail::VSTATUS), 1);
    }
}

// Decodes one fixed ordinary slot and checks each column it yields. Columns that only tank
// switches or free dives write must stay unset here, not just zero.
TEST(LCWatchTest, OrdinarySamples)
{
    const QByteArray sample = QByteArray::fromHex("53274A032C314E02");
    DecodedDive d = decode(withSlots({sample}, 60));
    ASSERT_EQ(d.rows.samples.size(), 1u);
    const SampleRow& s = d.rows.samples[0];
    const struct {
        Detail column;
        int value;
    } expected[] = {{Detail::ORDNO, 1}, {Detail::SWITCHED, 0}, {Detail::TLBG, 3}, {Detail::O2BG, 5},
                    {Detail::VARI, 5}, {Detail::DEPTH, 52}, {Detail::FO2, 10}, {Detail::NTIME, 300},
                    {Detail::SDEPTH, 30}, {Detail::TEMP, 78}, {Detail::VSTATUS, 2}, {Detail::BTIME, 2}};
    for (const auto& e : expected)
        EXPECT_EQ(detail(s, e.column), e.value) << detailName(e.column).toStdString();
    for (Detail unwritten : {Detail::TANKNO, Detail::NEWSPSI, Detail::OLDEPSI, Detail::ATRM, Detail::LOSTLINK})
        EXPECT_FALSE(s.isSet(unwritten)) << detailName(unwritten).toStdString();

    // Depth caps by model and mode, then the dive's maximum.
    const struct {
        int model, mode, b3, maxDepth, depth;
    } caps[] = {{6865, 0, 0x15, 400, 330}, {6787, 0, 0x15, 400, 330}, {6787, 1, 0x15, 340, 340},
                {6787, 1, 0x1C, 401, 401}, {6787, 1, 0x1C, 380, 380}, {6865, 1, 0x1C, 330, 330}};
    // The sample depth is clamped first by the model and mode caps (330 or 401, as for MDEPTH) and
    // then by the dive's maximum: 6787 mode 1 with a maximum of 380 gives 380, with a maximum of
    // 340 gives 340.
    for (const auto& c : caps) {
        SCOPED_TRACE(QStringLiteral("%1 mode %2 b3 %3").arg(c.model).arg(c.mode).arg(c.b3).toStdString());
        QByteArray deep = sample;
        deep[3] = char(c.b3);
        DiveLines lines = withSlots({deep}, c.maxDepth);
        const DecodedDive dd = decode(lines, c.mode, c.model);
        ASSERT_EQ(dd.rows.samples.size(), 1u);
        EXPECT_EQ(detail(dd.rows.samples[0], Detail::DEPTH), c.depth);
    }
}

// An ordinary sample's FO2 column carries its sixteenths of a foot. Once a sample reaches the
// dive's maximum of 52 ft, that sample and every later one have their sixteenths dropped to 0,
// even the shallower third one. With a maximum of 53 no sample reaches it, so all keep theirs.
TEST(LCWatchTest, SixteenthsStopOnceTheDeepestPointPassesTheDivesMaximum)
{
    SampleValues v;
    v.depth = 40;
    v.sixteenths = 3;
    const QByteArray shallow = ordinarySlot(v);
    const QByteArray sample = QByteArray::fromHex("53274A032C314E02");   // 52 ft and 10/16
    const DecodedDive d = decode(withSlots({shallow, sample, shallow}, 52));
    ASSERT_EQ(d.rows.samples.size(), 3u);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::FO2), 3);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::DEPTH), 52);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::FO2), 0);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::FO2), 0);
    // Deeper than 52 ft and 10/16 the same samples keep their sixteenths.
    const DecodedDive deeper = decode(withSlots({shallow, sample, shallow}, 53));
    EXPECT_EQ(detail(deeper.rows.samples[1], Detail::FO2), 10);
    EXPECT_EQ(detail(deeper.rows.samples[2], Detail::FO2), 3);
}

// An all-zero slot yields no row and no time step. A slot with only the status byte set still
// counts: it becomes ORDNO 2 with BTIME 4, i.e. two 2-second steps, not three.
TEST(LCWatchTest, EmptySlotsWriteNoRowAndTakeNoTime)
{
    QByteArray onlyStatus(8, '\0');
    onlyStatus[7] = 4;
    SampleValues v;
    v.depth = 20;
    const DecodedDive d = decode(withSlots({ordinarySlot(v), QByteArray(8, '\0'), onlyStatus}));
    ASSERT_EQ(d.rows.samples.size(), 2u);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::ORDNO), 2);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::BTIME), 4);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::VSTATUS), 4);
}

// Four slots, the third a switch to tank 2. The switch row takes the next ORDNO but not a new time
// step: BTIME stays at the previous 4 and the following sample is 6. It copies the previous
// sample's bar graphs, VARI, NTIME and SDEPTH, takes the start temperature and leaves VSTATUS
// unset.
TEST(LCWatchTest, TankSwitchRecords)
{
    SampleValues s1;
    s1.depth = 10;
    s1.tlbg = 2;
    s1.o2bg = 1;
    s1.vari = 3;
    s1.ntime = 45;
    s1.sdepth = 20;
    SampleValues s2 = s1;
    s2.depth = 20;
    SampleValues s3 = s1;
    s3.depth = 30;
    const QByteArray toTank2 = QByteArray::fromHex("AA0200000000B22C");
    const DecodedDive d = decode(withSlots({ordinarySlot(s1), ordinarySlot(s2), toTank2, ordinarySlot(s3)}, 300));
    ASSERT_EQ(d.rows.samples.size(), 4u);
    const SampleRow& sw = d.rows.samples[2];
    EXPECT_EQ(detail(sw, Detail::ORDNO), 3);
    EXPECT_EQ(detail(sw, Detail::SWITCHED), -1);
    EXPECT_EQ(detail(sw, Detail::TANKNO), 2);
    EXPECT_EQ(detail(sw, Detail::FO2), 50);
    EXPECT_EQ(detail(sw, Detail::DEPTH), 300);
    EXPECT_EQ(detail(sw, Detail::BTIME), 4);   // the previous sample's
    EXPECT_EQ(detail(sw, Detail::TEMP), 81);   // the start temperature
    EXPECT_EQ(detail(sw, Detail::TLBG), 2);
    EXPECT_EQ(detail(sw, Detail::O2BG), 1);
    EXPECT_EQ(detail(sw, Detail::VARI), 3);
    EXPECT_EQ(detail(sw, Detail::NTIME), 45);
    EXPECT_EQ(detail(sw, Detail::SDEPTH), 20);
    EXPECT_EQ(detail(sw, Detail::NEWSPSI), 0);
    EXPECT_EQ(detail(sw, Detail::OLDEPSI), 0);
    EXPECT_FALSE(sw.isSet(Detail::VSTATUS));
    EXPECT_EQ(detail(d.rows.samples[3], Detail::ORDNO), 4);
    EXPECT_EQ(detail(d.rows.samples[3], Detail::BTIME), 6);
    // The switch's gas becomes FO2GAS2. Below, AVGDEPTH is (10 + 20 + 30) / 4 = 15, so the switch
    // row's depth of 300 is not summed but its ORDNO is the divisor.
    EXPECT_EQ(d.rows.diveValue("FO2GAS2").toInt(), 50);
    // Three depths over four rows: the divisor is the last ORDNO.
    EXPECT_DOUBLE_EQ(d.rows.diveValue("AVGDEPTH").toDouble(), 15);

    // A record that keeps the tank in use is no switch, and its gas is no
    // depth fraction: FO2 0, and gas 2 is left as it was.
    const DecodedDive same = decode(withSlots({ordinarySlot(s1), toTank2, toTank2}, 300));
    ASSERT_EQ(same.rows.samples.size(), 3u);
    EXPECT_EQ(detail(same.rows.samples[2], Detail::SWITCHED), 0);
    EXPECT_EQ(detail(same.rows.samples[2], Detail::TANKNO), 2);
    EXPECT_EQ(detail(same.rows.samples[2], Detail::FO2), 0);
    EXPECT_EQ(same.rows.diveValue("FO2GAS2").toInt(), 50);
    // A record naming tank 0 leaves tank 1 in use and writes no gas 2.
    const QByteArray keep = QByteArray::fromHex("AA0000000000B22C");
    const DecodedDive kept = decode(withSlots({ordinarySlot(s1), keep}, 300));
    EXPECT_EQ(detail(kept.rows.samples[1], Detail::SWITCHED), 0);
    EXPECT_EQ(detail(kept.rows.samples[1], Detail::TANKNO), 1);
    EXPECT_EQ(detail(kept.rows.samples[1], Detail::FO2), 0);
    EXPECT_EQ(kept.rows.diveValue("FO2GAS2").toInt(), 0);

    // A switch before the first sample takes ORDNO 0.
    const DecodedDive first = decode(withSlots({toTank2, ordinarySlot(s1)}, 300));
    EXPECT_EQ(detail(first.rows.samples[0], Detail::ORDNO), 0);
    EXPECT_EQ(detail(first.rows.samples[0], Detail::BTIME), 0);
    EXPECT_EQ(detail(first.rows.samples[1], Detail::ORDNO), 1);
}

TEST(LCWatchTest, FreeDiveSamples)
{
    // Free-dive slots are 4 bytes. An all-zero slot is skipped, so four slots make three rows, one
    // second apart by BTIME.
    DiveLines lines = plainDive(2, 0, 100);
    lines.samples = {QByteArray::fromHex("7C020561"), QByteArray::fromHex("7C020531"), QByteArray(4, '\0'),
                   freeSlot(12, 0, 0, 0)};
    const DecodedDive d = decode(lines, 2);
    ASSERT_EQ(d.rows.samples.size(), 3u);
    const SampleRow& s = d.rows.samples[0];
    const struct {
        Detail column;
        int value;
    } expected[] = {{Detail::FO2, 12}, {Detail::DEPTH, 39}, {Detail::NTIME, 261}, {Detail::TLBG, 5},
                    {Detail::VSTATUS, 1}, {Detail::O2BG, 5}, {Detail::TANKNO, 0}, {Detail::SWITCHED, 0},
                    {Detail::NEWSPSI, 0}, {Detail::VARI, 0}, {Detail::SDEPTH, 0}, {Detail::ATRM, 0},
                    {Detail::LOSTLINK, 0}, {Detail::TEMP, 80}, {Detail::BTIME, 1}};
    for (const auto& e : expected)
        EXPECT_EQ(detail(s, e.column), e.value) << detailName(e.column).toStdString();
    EXPECT_EQ(detail(d.rows.samples[1], Detail::TLBG), 3);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::VSTATUS), 0);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::O2BG), 0);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::BTIME), 3);   // one second a sample, the empty slot skipped
    EXPECT_EQ(d.rows.diveValue("VIOLATION").toInt(), 1);
    EXPECT_FALSE(s.isSet(Detail::OLDEPSI));
}

// Fills the whole ring with samples whose NTIME is their own line number, so the first and last
// rows show which lines the decoder walked. The expected values start at b+4 and end at d-1,
// wrapping from 4063 to 164: for b 4050, 4054 to 4063 is 10 lines and 164 to 199 is 36. With d at
// b+4 no sample is read.
TEST(LCWatchTest, WrappedSamplesAndTheLinesTheWalkCovers)
{
    const struct {
        int b;
        int d;
        int firstLine;
        int lines;
    } cases[] = {{4050, 200, 4054, 10 + 36}, {4061, 300, 165, 135}, {1000, 1004, 0, 0}, {3900, 1000, 3904, 160 + 836}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("b %1 d %2").arg(c.b).arg(c.d).toStdString());
        ImageBuilder builder(Group::A);
        // Every sample line holds one sample whose NTIME is its line number.
        for (int line = devsim::RingFirst; line <= RingLast; ++line) {
            SampleValues v;
            v.depth = 10;
            v.ntime = line;
            builder.line(line, ordinarySlot(v));
        }
        // Header and the two lines after it are placed over the filled samples; ringAdd wraps them
        // past 4063.
        builder.line(c.b, normalHeader({}));
        builder.line(ringAdd(c.b, 1, 4063), QByteArray());
        builder.line(ringAdd(c.b, 2, 4063), QByteArray());
        EndValues e;
        e.maxDepth = 50;
        e.minutes = 1;
        builder.line(c.d, endRecord(e));
        DeviceDive dive;
        dive.entry.SA = int16_t(c.b);
        dive.entry.EA = int16_t(c.d);
        const DecodedDive d = LCWatch_ConvertData(builder.build().memory, dive);
        ASSERT_EQ(d.refusal, 0);
        ASSERT_EQ(int(d.rows.samples.size()), c.lines);
        // With no samples the dive's time still comes from the end record (1 minute), AVGDEPTH
        // stays null and the gas and pressure values read 0.
        if (c.lines == 0) {
            EXPECT_TRUE(d.rows.diveValue("AVGDEPTH").isNull());
            EXPECT_EQ(d.rows.diveValue("BTIME").toInt(), 1);
            EXPECT_EQ(d.rows.diveValue("FO2GAS2").toInt(), 0);
            EXPECT_EQ(d.rows.diveValue("SPSI3").toInt(), 0);
            continue;
        }
        EXPECT_EQ(detail(d.rows.samples.front(), Detail::NTIME), c.firstLine);
        EXPECT_EQ(detail(d.rows.samples.back(), Detail::NTIME), c.d - 1);
    }
}

TEST(LCWatchTest, UnusableLinesAreRefusedBeforeAnythingIsDecoded)
{
    const struct {
        int sa, ea;
    } cases[] = {{0, 300}, {163, 300}, {4064, 300}, {4095, 300}, {200, 0}, {200, 4080}, {-5, 300},
                 {500, 500}, {500, 503}, {4061, 4063}, {4060, 4063}, {4062, 164}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("SA %1 EA %2").arg(c.sa).arg(c.ea).toStdString());
        ImageBuilder builder(Group::A);
        DeviceDive dive;
        dive.entry.SA = int16_t(c.sa);
        dive.entry.EA = int16_t(c.ea);
        const DecodedDive d = LCWatch_ConvertData(builder.build().memory, dive);
        EXPECT_EQ(d.refusal, 436);
        EXPECT_TRUE(d.rows.samples.empty());
    }
}

// 100 samples at 2 seconds span 200 s, 3 min 20 s. The stored BTIME is the larger minute count:
// end records of 2 min give 3, 4 and 5 min are kept. CUSTDATA3 is expected as 20 for 10 s and 30
// for 30 s, and null for 0 s. Every sample is at 12, so AVGDEPTH is 12.
TEST(LCWatchTest, DiveTimeFromTheSamples)
{
    SampleValues v;
    v.depth = 12;
    const std::vector<QByteArray> hundred(100, ordinarySlot(v));
    const struct {
        int minutes, seconds, btime;
        dao::Variant custData3;
    } cases[] = {{2, 10, 3, 20}, {5, 10, 5, 20}, {2, 30, 3, 30}, {4, 0, 4, dao::Variant()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 min %2 s").arg(c.minutes).arg(c.seconds).toStdString());
        DiveLines lines = withSlots(hundred, 50);
        EndValues e;
        e.maxDepth = 50;
        e.minutes = c.minutes;
        e.seconds = c.seconds;
        lines.end = endRecord(e);
        const DiveRows r = decode(lines).rows;
        EXPECT_EQ(r.diveValue("BTIME").toInt(), c.btime);
        EXPECT_EQ(r.diveValue("CUSTDATA3"), c.custData3);
        EXPECT_DOUBLE_EQ(r.diveValue("AVGDEPTH").toDouble(), 12);
    }
}

} // namespace

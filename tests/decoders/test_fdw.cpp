// The free-dive watch's decoder (model 6776) as a plain function over images
// built by code, and its dives stored into real logs made from the template.
#include "common/logstate/LogState.h"
#include "decoders/DecoderCore.h"
#include "decoders/FreeDiveWatch.h"
#include "tests/support/DevImage.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace decoders;
using namespace devsim;

namespace {

// The image and the entry that points into it are kept together so a test can change SA or EA
// before decoding.
struct Placed {
    Image image;
    DeviceDive dive;
};

// Builds a group-B image with its ring starting at startAt and one dive at 2012/06/01 15:10 in the
// given mode, mode 2 by default. The entry gets model 6776 and the SA and EA the builder returned.
Placed place(const DiveLines& lines, int startAt = devsim::RingFirst, int mode = 2)
{
    ImageBuilder b(Group::B);
    b.startRingAt(startAt);
    DiveEntry e;
    e.date = QDate(2012, 6, 1);
    e.time = QTime(15, 10);
    e.mode = mode;
    const DiveEntry at = b.addDive(e, lines);
    Placed p {b.build(), {}};
    p.dive.entry.SA = int16_t(at.sa);
    p.dive.entry.EA = int16_t(at.ea);
    p.dive.entry.DiveMode = uint8_t(mode);
    p.dive.entry.DiveDate = QStringLiteral("2012/06/01");
    p.dive.entry.DiveTime = QStringLiteral("15:10");
    p.dive.modelCode = 6776;
    return p;
}

DecodedDive decode(const DiveLines& lines, int startAt = devsim::RingFirst, int mode = 2)
{
    const Placed p = place(lines, startAt, mode);
    return FDW_ConvertData(p.image.memory, p.dive);
}

dao::Variant diveOf(const DiveRows& rows, const char* column) { return rows.diveValue(QString::fromLatin1(column)); }
dao::Variant settingOf(const DiveRows& rows, const char* column)
{
    return core::columnValue(rows.settings, QString::fromLatin1(column));
}
// An unset column reads as 0, so these checks cannot tell an absent column from a zero.
int detail(const SampleRow& row, Detail column) { return row.isSet(column) ? row.get(column).toInt() : 0; }
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A fixed end record and a single sample must decode to exactly these dive values and this one
// sample row. No owner defaults are requested.
TEST(FreeDiveWatchTest, TheWorkedExamples)
{
    DiveLines lines = fdwDive(0, 50);
    lines.end = hex("4581000073024E");
    lines.samples = {hex("3A02")};
    DecodedDive d = decode(lines);
    ASSERT_EQ(d.refusal, 0);
    EXPECT_EQ(diveOf(d.rows, "BTIME").toInt(), 105);
    EXPECT_EQ(diveOf(d.rows, "VIOLATION").toInt(), 1);
    EXPECT_EQ(diveOf(d.rows, "MDEPTH").toInt(), 39);
    EXPECT_EQ(diveOf(d.rows, "TDEPTH").toInt(), 3);
    EXPECT_EQ(diveOf(d.rows, "TEMP").toInt(), 78);
    EXPECT_EQ(diveOf(d.rows, "SNAPSHOT").toInt(), 0);
    EXPECT_EQ(diveOf(d.rows, "GAUGEDIVE").toInt(), 0);
    EXPECT_EQ(diveOf(d.rows, "STIME").toString(), "01:30");
    EXPECT_EQ(diveOf(d.rows, "FO2").toInt(), 0);
    ASSERT_EQ(d.rows.samples.size(), 1u);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::DEPTH), 35);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::FO2), 10);
    EXPECT_EQ(detail(d.rows.samples[0], Detail::TEMP), 80);
    EXPECT_EQ(d.rows.snapshot, 0);
    EXPECT_FALSE(d.ownerDefaults);

    // 125 samples: BTIME 1 rises to 2 with CUSTDATA3 5; 3 stays 3.
    for (const auto& [minutes, btime] : {std::pair {1, 2}, std::pair {3, 3}}) {
        lines = fdwDive(125, 20);
        WatchEnd e;
        e.minutes = minutes;
        e.maxDepth = 20;
        lines.end = watchEnd(e);
        d = decode(lines);
        EXPECT_EQ(diveOf(d.rows, "BTIME").toInt(), btime);
        EXPECT_EQ(diveOf(d.rows, "CUSTDATA3").toInt(), 5);
    }

    // RESERVED1: parts 90, 5 (bits 4 and 6), 52, 12 (bit 5).
    const struct {
        int b14, b11;
        long long expected;
    } reserved[] = {
        {0x30, 12, 90 + 52 * 65536LL + 12 * 16777216LL},
        {0x70, 12, 90 + 5 * 256 + 52 * 65536LL + 12 * 16777216LL},
        {0x00, 12, 90 + 52 * 65536LL},
        // Above the largest signed 32-bit value: its low 32 bits, stored.
        {0x20, 200, 90 + 52 * 65536LL + 200 * 16777216LL - 4294967296LL},
    };
    for (const auto& c : reserved) {
        SCOPED_TRACE(c.b14);
        lines = fdwDive(2, 20);
        lines.header[6] = char(0x40);
        lines.header[7] = char(0x03);
        lines.header[9] = char(5);
        lines.header[11] = char(c.b11);
        lines.header[13] = char(90);
        lines.header[14] = char(c.b14);
        EXPECT_EQ(settingOf(decode(lines).rows, "RESERVED1").toLongLong(), c.expected);
    }
}

TEST(FreeDiveWatchTest, SnapshotColumnsByUnits)
{
    // The metric flag picks the _M depth columns and leaves the other set null. RECEIVER, FO2,
    // GAUGE and CONSERVE read 0 even though receiver, fo2 and conserve are set in the header. The
    // backlight byte 0x93 passes through unchanged.
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric);
        DiveLines lines = fdwDive(2, 20);
        HeaderValues h;
        h.metric = metric;
        h.maxDepth = 101;
        h.maxDepth3 = 4095;
        h.hour24 = 1;
        h.water = 1;
        h.receiver = 1;
        h.fo2 = 1;
        h.conserve = 1;
        h.bit5 = 1;
        h.backlight = 0x93;
        h.depthAlarm[1] = true;
        lines.header = watchFreeHeader(h);
        const DiveRows r = decode(lines).rows;
        EXPECT_EQ(settingOf(r, metric ? "MAXDEPTH1_M" : "MAXDEPTH1").toInt(), 101);
        EXPECT_EQ(settingOf(r, metric ? "MAXDEPTH3_M" : "MAXDEPTH3").toInt(), 4095);
        EXPECT_TRUE(settingOf(r, metric ? "MAXDEPTH1" : "MAXDEPTH1_M").isNull());
        EXPECT_EQ(settingOf(r, "UNITS").toInt(), metric ? 1 : 0);
        EXPECT_EQ(settingOf(r, "HOUR").toInt(), 1);
        EXPECT_EQ(settingOf(r, "WATER").toInt(), 1);
        for (const char* zero : {"RECEIVER", "FO2", "GAUGE", "CONSERVE"})
            EXPECT_EQ(settingOf(r, zero).toInt(), 0) << zero;
        EXPECT_EQ(settingOf(r, "BACKLIGHT").toInt(), 0x93);
        EXPECT_EQ(settingOf(r, "DEPTH2ALARM").toInt(), 1);
        EXPECT_EQ(diveOf(r, "SPSI").toInt(), 0);
        EXPECT_EQ(diveOf(r, "EPSI3").toInt(), 0);
    }
    // Whatever the mode, the dive is a free dive of 1-s samples.
    const DecodedDive gauge = decode(fdwDive(4, 20), devsim::RingFirst, 1);
    // Decoded in mode 1, the dive is still not a gauge dive and has data type 17. Its fourth
    // sample is at BTIME 4, one second per sample.
    EXPECT_EQ(diveOf(gauge.rows, "GAUGEDIVE").toInt(), 0);
    EXPECT_EQ(diveOf(gauge.rows, "DATATYPE").toInt(), 17);
    EXPECT_EQ(detail(gauge.rows.samples[3], Detail::BTIME), 4);
}

TEST(FreeDiveWatchTest, SamplesDepthsAndTheDeepestPoint)
{
    // The two all-zero slots give no rows and do not advance ORDNO or BTIME, so the next slot
    // becomes row 2 at 2 s. Six slots therefore give four rows.
    DiveLines lines = fdwDive(0, 40);
    lines.samples = {fdwSlot(10, 0), QByteArray(2, '\0'), QByteArray(2, '\0'), hex("0500"), fdwSlot(4095, 0),
                     fdwSlot(40, 3)};
    DecodedDive d = decode(lines);
    ASSERT_EQ(d.rows.samples.size(), 4u);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::ORDNO), 2);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::BTIME), 2);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::DEPTH), 0);
    EXPECT_EQ(detail(d.rows.samples[1], Detail::FO2), 5);
    EXPECT_EQ(detail(d.rows.samples[2], Detail::DEPTH), 40);   // 4095 ft: 330, then MDEPTH
    EXPECT_EQ(detail(d.rows.samples[3], Detail::FO2), 3);
    // A sample at MDEPTH with sixteenths lifts MDEPTH by one foot.
    EXPECT_EQ(diveOf(d.rows, "MDEPTH").toInt(), 41);
    // The average covers only the four kept rows: (10 + 0 + 40 + 40) / 4 = 22.5.
    EXPECT_DOUBLE_EQ(diveOf(d.rows, "AVGDEPTH").toDouble(), (10 + 0 + 40 + 40) / 4.0);

    // A dive without samples keeps BTIME and MDEPTH and has no AVGDEPTH.
    d = decode(fdwDive(0, 40));
    EXPECT_EQ(diveOf(d.rows, "MDEPTH").toInt(), 40);
    EXPECT_TRUE(diveOf(d.rows, "AVGDEPTH").isNull());
}

TEST(FreeDiveWatchTest, TheRing)
{
    // Starts this close to the ring's end make the 20-sample dive wrap, and it must still decode
    // whole.
    for (int start : {4061, 4062, 4063}) {
        SCOPED_TRACE(start);
        const DecodedDive d = decode(fdwDive(20, 30), start);
        ASSERT_EQ(d.refusal, 0);
        EXPECT_EQ(d.rows.samples.size(), 20u);
        EXPECT_EQ(diveOf(d.rows, "STIME").toString(), "01:30");
    }
    // Across the ring's end: 4000 -> 170.
    const DecodedDive d = decode(fdwDive(8 * 68, 30), 4000);
    // 544 samples at eight per line fill 68 lines.
    EXPECT_EQ(d.rows.samples.size(), 8u * 68u);
    // b <= d with the first sample line past the ring's end walks nothing.
    Placed p = place(fdwDive(4, 30));
    p.dive.entry.SA = 4062;
    p.dive.entry.EA = 4063;
    EXPECT_EQ(FDW_ConvertData(p.image.memory, p.dive).refusal, 436);
}

// The owner has default cylinder 2 and gear 'Warm' with a suit. The test below checks that none of
// these reach the dive.
class FreeDiveWatchStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        LogDatabase->execute("Insert into USERINFO (NAME, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) values "
                             "('Owner', 1, 2, 'Warm')");
        LogDatabase->execute("Insert into GEARS (NAME, SUIT) values ('Warm', 'Shorty')");
    }
    void TearDown() override { resetLogState(); }
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }
    testsupport::TempDir dir;
};

// 3,897 lines of eight samples give 31,176 rows. Their ORDNO stays equal to BTIME and stays under
// 32,767. With ownerDefaults taken from the decoder, neither the owner's cylinder 2 nor the suit
// is stored.
TEST_F(FreeDiveWatchStoreTest, AFullRingStoresInStepWithoutCylindersOrGear)
{
    // 3,897 sample lines: the whole ring but the start line, the start record and the end record.
    const Placed p = place(fdwDive(3897 * 8, 300));
    ASSERT_EQ(p.dive.entry.EA, 4063);
    const DecodedDive d = FDW_ConvertData(p.image.memory, p.dive);
    ASSERT_EQ(d.refusal, 0);
    Placement placement;
    placement.lifetimeNo = 1;
    placement.defaultCylinderId = 2;
    placement.ownerDefaults = d.ownerDefaults;
    const long long id = storeDive(d.rows, placement);
    EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(id)), 31176);
    EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1 and BTIME <> ORDNO").arg(id)), 0);
    EXPECT_EQ(count(QString("Select max(ORDNO) from DIVEDETAILS where DIVEID = %1").arg(id)), 31176);
    EXPECT_EQ(count("Select count(*) from DIVE_CYLINDERS"), 0);
    EXPECT_TRUE(testsupport::diveValue(*LogDatabase, id, "SUIT").isNull());
}

} // namespace

// Index entries of both model groups, the walk of the index ring, the row
// text and the dives whose profile the ring has overwritten.
#include "devicelink/DiveIndex.h"
#include "tests/support/DevImage.h"

#include <gtest/gtest.h>

using namespace Comm_Functions;

namespace {

QByteArray imageWithEntry(const QByteArray& eight)
{
    QByteArray image(ImageSize, '\0');
    image.replace(40 * 17, 8, eight);
    return image;
}

// Each row gives eight entry bytes and the fields decodeEntry must return for that model. In group
// A "lines at the ring's ends", E5 A4, E6 F0 and E7 FD give SA = 0 * 256 + 164 = 164 and EA = 253
// * 16 + 15 = 4063. In group B "day 19, year 12", E4 A4, E5 30, E6 C0 and E7 31 give SA 164 and EA
// = 1 * 256 + 192 = 448. The day is 1 * 16 + 3 = 19, because E3 8C has bit 7 set.
TEST(DiveIndex, DecodesEntriesOfBothGroups)
{
    const struct {
        const char* name;
        int model;
        const char* bytes;   // E0..E7
        bool listable;
        int number, mode;
        bool reset;
        // Rows that are not listable expect 01/01/2011, 00:00 and SA and EA of 0, in place of the
        // year-first text of listed rows.
        const char* date;
        const char* time;
        int sa, ea;
    } cases[] = {
        // Group A: SA = (E6 & 0F) * 256 + E5, EA = E7 * 16 + E6 >> 4.
        { "normal, number 31 is 1", 6865, "3009310591A4000C", true, 1, 0, false, "2011/09/05", "09:30", 164, 192 },
        { "reset, 25 becomes 1", 6865, "0001A50591A4000C", true, 1, 0, true, "2011/09/05", "01:00", 164, 192 },
        { "PM hour 12", 6787, "15920305A1A4000C", true, 3, 0, false, "2011/10/05", "12:15", 164, 192 },
        { "AM hour 12", 6787, "15120305A1A4000C", true, 3, 0, false, "2011/10/05", "00:15", 164, 192 },
        { "PM 5 o'clock, gauge", 6865, "45A50405C7A4000C", true, 4, 1, false, "2007/12/05", "17:45", 164, 192 },
        { "free dive, tens in four bits", 6865, "00C1B4051FA4000C", true, 114, 2, false, "2015/01/05", "13:00", 164, 192 },
        { "year units 5 tens 0 on 6865", 6865, "0001010515A4000C", true, 1, 0, false, "2015/01/05", "01:00", 164, 192 },
        { "year units 7", 6865, "0001011517A4000C", true, 1, 0, false, "2007/01/15", "01:00", 164, 192 },
        { "lines at the ring's ends", 6865, "0001011517A4F0FD", true, 1, 0, false, "2007/01/15", "01:00", 164, 4063 },
        { "SA 0 is not listed", 6865, "0001011517000000", false, 1, 0, false, "01/01/2011", "00:00", 0, 0 },
        { "SA below the ring", 6865, "0001011517A3000C", false, 1, 0, false, "01/01/2011", "00:00", 0, 0 },
        { "EA past the ring", 6865, "0001011517A400FE", false, 1, 0, false, "01/01/2011", "00:00", 0, 0 },
        // Group B: SA = (E5 & 0F) * 256 + E4, EA = (E7 & 0F) * 256 + E6; day E3 bit 7 * 16 + E5 >> 4.
        { "day 19, year 12", 6866, "3009138CA430C031", true, 13, 0, false, "2012/03/19", "09:30", 164, 448 },
        { "mode 3, reset ignored", 6978, "3069880CA430C031", true, 8, 3, false, "2012/03/03", "09:30", 164, 448 },
        { "reset in gauge mode", 6979, "3029B20CA430C031", true, 32, 1, true, "2012/03/03", "09:30", 164, 448 },
    };
    // The three unlistable rows differ only in their lines: SA 0, SA 163 just below the ring, and
    // EA = 254 * 16 = 4064, one past 4063.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DecodedEntry d = decodeEntry(imageWithEntry(QByteArray::fromHex(c.bytes)), 40 * 17, c.model);
        EXPECT_EQ(d.listable, c.listable);
        EXPECT_EQ(d.entry.DiveNo, c.number);
        EXPECT_EQ(d.entry.DiveMode, c.mode);
        EXPECT_EQ(d.reset, c.reset);
        EXPECT_EQ(d.entry.DiveDate, c.date);
        EXPECT_EQ(d.entry.DiveTime, c.time);
        EXPECT_EQ(d.entry.SA, c.sa);
        EXPECT_EQ(d.entry.EA, c.ea);
    }
}

// Round trip through the simulator's encoder, reading group A as model 6865 and group B as 6866
// for modes 0 to 2. SA 4000 with EA 300 is a dive that crosses the ring end, and 23:59 is the last
// minute of a day.
TEST(DiveIndex, EncodedEntriesDecodeBack)
{
    for (auto [group, model] : { std::pair { devsim::Group::A, 6865 }, std::pair { devsim::Group::B, 6866 } }) {
        for (int mode : { 0, 1, 2 }) {
            // The label joins model and mode, so model 6865 in mode 2 shows as 68652.
            SCOPED_TRACE(model * 10 + mode);
            devsim::DiveEntry e;
            e.date = QDate(2013, 11, 28);
            e.time = QTime(23, 59);
            e.number = 7;
            e.mode = mode;
            e.sa = 4000;
            e.ea = 300;
            const DecodedEntry d = decodeEntry(imageWithEntry(devsim::encodeEntry(e, group)), 40 * 17, model);
            EXPECT_TRUE(d.listable);
            EXPECT_EQ(d.entry.DiveDate, "2013/11/28");
            EXPECT_EQ(d.entry.DiveTime, "23:59");
            EXPECT_EQ(d.entry.DiveNo, 7);
            EXPECT_EQ(d.entry.DiveMode, mode);
            EXPECT_EQ(d.entry.SA, 4000);
            EXPECT_EQ(d.entry.EA, 300);
        }
    }
}

// On 6865 these bytes decode as 2011/09/05 00:05, dive 1 with reset, since E2 A5 is read as in the
// "25 becomes 1" row. With both flags 1 the row puts the month first and uses a 12-hour clock,
// showing midnight as 12:05 AM. With both flags 0 it puts the day first and uses 24 hours. The
// reset adds (Reset) after the mode name.
TEST(DiveIndex, RowText)
{
    DecodedEntry d = decodeEntry(imageWithEntry(QByteArray::fromHex("0512A50591A4000C")), 40 * 17, 6865);
    EXPECT_EQ(rowText(d, 1, 1, "Normal", "Dive", "Dive Mode"), "09/05/11 - 12:05 AM - Dive: 01 - Dive Mode: Normal(Reset)");
    EXPECT_EQ(rowText(d, 0, 0, "Normal", "Dive", "Dive Mode"), "05/09/11 - 00:05 - Dive: 01 - Dive Mode: Normal(Reset)");
}

TEST(DiveIndex, WalksTheIndexRing)
{
    const struct {
        const char* name;
        int fl, fh, ll, lh;
        std::vector<std::pair<int, int>> lines;   // (line, half) in order; empty: only the count
        size_t count;
    } cases[] = {
        { "one entry", 50, 8, 50, 8, { { 50, 8 } }, 1 },
        { "one line, both halves", 36, 0, 36, 8, { { 36, 0 }, { 36, 8 } }, 2 },
        { "second half to first half", 40, 8, 42, 0, { { 40, 8 }, { 41, 0 }, { 41, 8 }, { 42, 0 } }, 4 },
        { "wrapped", 162, 8, 37, 0, { { 162, 8 }, { 163, 0 }, { 163, 8 }, { 36, 0 }, { 36, 8 }, { 37, 0 } }, 6 },
        { "first line below the ring", 20, 0, 37, 0, { { 36, 0 }, { 36, 8 }, { 37, 0 } }, 3 },
        { "pointers past the ring, at most 256", 200, 0, 199, 8, {}, 256 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RingPointers p;
        p.IndexFirstLine = c.fl;
        p.IndexFirstHalf = c.fh;
        p.IndexLastLine = c.ll;
        p.IndexLastHalf = c.lh;
        const std::vector<int> walk = indexWalk(p);
        EXPECT_EQ(walk.size(), c.count);
        // Only as many slots as the row lists are compared; the size check covers the rest.
        for (size_t i = 0; i < c.lines.size() && i < walk.size(); ++i)
            EXPECT_EQ(walk[i], c.lines[i].first * 17 + c.lines[i].second) << i;
        // Whatever the pointers, every slot must lie on a line within the ring's bounds.
        for (int offset : walk) {
            EXPECT_GE(offset / 17, IndexRingFirst);
            EXPECT_LE(offset / 17, IndexRingLast);
        }
    }
}

TEST(DiveIndex, DropsDivesWhoseProfileWasOverwritten)
{
    auto entry = [](int sa, int ea) {
        DiveIndexEntry e;
        e.SA = int16_t(sa);
        e.EA = int16_t(ea);
        return e;
    };
    const struct {
        const char* name;
        std::vector<DiveIndexEntry> entries;   // oldest first
        std::vector<bool> listed;
        int from;
    } cases[] = {
        { "an older dive inside the newest, past a crossing one",
          { entry(230, 250), entry(4000, 180), entry(200, 300) }, { true, true, true }, 0 },
        { "overlaps without a wrap stay", { entry(200, 260), entry(250, 300) }, { true, true }, -1 },
        { "the newest crosses the ring end", { entry(170, 190), entry(500, 600), entry(4000, 180) }, { true, true, true }, 0 },
        { "a crossing dive overwritten by the newest",
          { entry(3000, 3500), entry(3900, 400), entry(300, 800) }, { true, true, true }, 1 },
        { "wrap seen from the order of the lines", { entry(250, 260), entry(200, 300) }, { true, true }, 0 },
        { "endpoints outside, lines inside", { entry(150 + 20, 400), entry(4050, 40 + 164), entry(300, 310) },
          { true, true, true }, 0 },
        { "unlisted entries are passed over", { entry(170, 190), entry(4000, 180), entry(200, 300) }, { true, false, true }, -1 },
        { "the newest alone", { entry(4000, 180) }, { true }, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // In the unlisted row the crossing dive 4000..180 is passed over, so nothing marks
        // 170..190 as overwritten and the result is -1.
        EXPECT_EQ(overwrittenFrom(c.entries, c.listed), c.from);
    }
}

} // namespace

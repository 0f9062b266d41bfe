// The settings lines and the device's settings row, both ways, without a
// link: the byte and bit tables, the bits a write must leave as the device
// gave them, and a read followed by an unedited write for every model.
#include "devicelink/SettingsLines.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using SettingsLines::Row;

namespace {

// Checks the settings-line codec in SettingsLines on bytes built in memory, without a device or a
// link. Lines holds a work buffer of SettingsLines::WorkBytes, seen as 17-byte lines of 16 data
// bytes plus a sum, and tests set single bytes, call decode into a Row of named columns and build
// a buffer back from a Row. The checks cover the bit and digit layout of each column, which bits
// build must keep from the bytes it was given, and the transmitter and depth-alarm columns of
// certain models. A random round trip then checks that for every model decode followed by an
// unchanged build gives back the same lines. The last tests cover the U layout's index entries and
// settings lines.
struct Lines {
    QByteArray image = QByteArray(SettingsLines::WorkBytes, '\0');
    Lines& set(int line, int k, int v)
    {
        image[line * 17 + k] = char(quint8(v));
        return *this;
    }
    quint8 get(int line, int k) const { return quint8(image[line * 17 + k]); }
};

// Reads byte k of a line of a built buffer, the same way Lines::get reads its own image.
quint8 at(const QByteArray& w, int line, int k) { return quint8(w[line * 17 + k]); }

long long col(const Row& r, const char* name)
{
    const auto it = r.find(QString::fromLatin1(name));
    // A column that is absent or null both read as -999, so a single EXPECT checks that it is left
    // out.
    return it == r.end() || it->second.isNull() ? -999 : it->second.toLongLong();
}

bool has(const Row& r, const char* name) { return r.count(QString::fromLatin1(name)) > 0; }

// These are the five model codes the round trip and the build test run through.
const int allModels[] = { 6787, 6865, 6866, 6978, 6979 };

} // namespace

TEST(SettingsLines, SerialNumberIsBcdOfLineZero)
{
    Lines l;
    l.set(0, 10, 0x00).set(0, 11, 0x47).set(0, 12, 0x11);
    EXPECT_EQ(SettingsLines::serialNumber(l.image), 4711);
    EXPECT_EQ(SettingsLines::serialNumber(Lines().image), 0);
}

TEST(SettingsLines, LineFiveReadsIntoTheColumnsOfTheDevicesUnits)
{
    Lines l;
    // MAXDEPTH takes 12 bits: 100 is 0x064, with its low digit 4 in the high nibble of byte 0 and
    // 0x06 in byte 1. EDT is read as decimal digits from bytes 2 and 3, giving 145. Bytes 4 and 5
    // hold 0x0C10, which is 3088 PSI.
    l.set(5, 0, 0x40).set(5, 1, 0x06).set(5, 2, 0x45).set(5, 3, 0x01).set(5, 4, 0x10).set(5, 5, 0x0C);
    l.set(5, 9, 0x0F).set(5, 12, 0x23).set(5, 13, 0x25);
    Row imperial = SettingsLines::decode(l.image, 6865, "1A");
    EXPECT_EQ(col(imperial, "MAXDEPTH"), 100);
    EXPECT_FALSE(has(imperial, "MAXDEPTH_M"));
    EXPECT_EQ(col(imperial, "EDT"), 145);
    EXPECT_EQ(col(imperial, "TURNPSI"), 3088);
    EXPECT_EQ(col(imperial, "MAXNIBG"), 5);
    EXPECT_EQ(col(imperial, "BACKLIGHT"), 3);
    EXPECT_EQ(col(imperial, "DEEPSTOP"), 1);
    EXPECT_EQ(col(imperial, "NDL"), 1);
    EXPECT_EQ(col(imperial, "SAFETYTIME"), 5);
    EXPECT_EQ(col(imperial, "SAFETYDEPTH"), 2);
    EXPECT_EQ(imperial.at("FIRMWAREREV").toString(), "1A");
    EXPECT_EQ(col(imperial, "RESERVED2"), 0);

    // Bit 3 of byte 8 switches the row to metric columns. TURNPSI_M takes the same bytes one
    // nibble higher: 0x0C and 0x10 give 0xC1, that is 193. Byte 12 changing from 0x23 to 0x13
    // turns deep stop off.
    l.set(5, 8, 0x08).set(5, 12, 0x13);
    Row metric = SettingsLines::decode(l.image, 6865, "1A");
    EXPECT_EQ(col(metric, "MAXDEPTH_M"), 100);
    EXPECT_FALSE(has(metric, "MAXDEPTH"));
    EXPECT_EQ(col(metric, "TURNPSI_M"), 193);
    EXPECT_FALSE(has(metric, "TURNPSI"));
    EXPECT_EQ(col(metric, "SAFETYDEPTH_M"), 5);
    EXPECT_EQ(col(metric, "BACKLIGHT"), 3);
    EXPECT_EQ(col(metric, "DEEPSTOP"), 0);
    EXPECT_EQ(col(metric, "NDL"), 0);
    // The display flags come from the decoded row, so the metric bit shows up as unit system 0.
    const auto flags = SettingsLines::displayFlags(metric);
    EXPECT_EQ(flags.unitSystem, 0);
    EXPECT_EQ(flags.hourFormat, 1);
    EXPECT_EQ(flags.dateFormat, 0);
}

TEST(SettingsLines, FlagByteDependsOnTheModel)
{
    const struct {
        int model;
        int flags, b14;
        long long dates, receiver, tmt23, deepstop;
    } cases[] = {
        { 6866, 0x04, 0x00, 1, 0, 0, 1 },
        { 6979, 0x04, 0x20, 17, 0, 0, 1 },
        { 6787, 0x04, 0x00, 0, 1, 0, 1 },
        { 6865, 0x04, 0x20, 16, 1, 0, 1 },
        { 6978, 0x04, 0x00, 0, 1, 0, 1 },
        // 6787 reads byte 8 bit 5 as TMT23USE; byte 14 bit 0 replaces it.
        { 6787, 0x20, 0x00, 0, 0, 0, 1 },
        { 6787, 0x20, 0x01, 0, 0, 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Lines l;
        l.set(5, 8, c.flags).set(5, 14, c.b14);
        const Row r = SettingsLines::decode(l.image, c.model, "1A");
        EXPECT_EQ(col(r, "DATES"), c.dates);
        EXPECT_EQ(col(r, "RECEIVER"), c.receiver);
        EXPECT_EQ(col(r, "TMT23USE"), c.tmt23);
        EXPECT_EQ(col(r, "DEEPSTOP"), c.deepstop);
    }
}

TEST(SettingsLines, BuildingWritesTheColumnsAndKeepsTheBitsNoColumnOwns)
{
    // Every byte a column shares with bits of its own holds ones there.
    Lines l;
    // Each byte gets ones in the bits no column writes, so any bit build drops or overwrites would
    // show in the expected values.
    l.set(4, 14, 0xEE).set(5, 3, 0xF0).set(5, 9, 0xF0).set(5, 12, 0x30).set(5, 13, 0x25).set(5, 14, 0xC1);
    l.set(5, 8, 0x04).set(5, 0, 0x0F).set(8, 0, 0x0F);
    l.set(7, 9, 0x31).set(7, 0, 0x12);
    Row r;
    r["UNITS"] = 0;
    r["MAXDEPTH"] = 100;
    r["EDT"] = 145;
    r["BACKLIGHT"] = 3;
    r["MAXNIBG"] = 4;
    r["DATES"] = 16;
    r["DEEPSTOP"] = 1;
    r["RESERVED3"] = 9;
    r["DTR"] = 12;
    r["PO2"] = 140;
    r["DIVESAMPLE"] = 2;
    r["MAXDEPTH1"] = 30;
    r["TURNPSI"] = 3088;
    for (int model : allModels) {
        SCOPED_TRACE(model);
        const QByteArray w = SettingsLines::build(l.image, model, r);
        EXPECT_EQ(at(w, 5, 0), 0x40);   // the low nibble belongs to the value
        EXPECT_EQ(at(w, 5, 1), 0x06);
        EXPECT_EQ(at(w, 5, 2), 0x45);
        // EDT's hundreds digit fills the low nibble of byte 3, and the 0xF high nibble that was
        // there is kept.
        EXPECT_EQ(at(w, 5, 3), 0xF1);
        EXPECT_EQ(at(w, 5, 4), 0x10);
        EXPECT_EQ(at(w, 5, 5), 0x0C);
        EXPECT_EQ(at(w, 5, 9), 0xF4);
        // DTR 12 is written as the decimal digits 0x12. PO2 140 and DIVESAMPLE 2 are written as
        // plain bytes.
        EXPECT_EQ(at(w, 5, 10), 0x12);
        EXPECT_EQ(at(w, 5, 11), 140);
        EXPECT_EQ(at(w, 5, 12), 0x33);   // deep stop and NDL bits as read
        EXPECT_EQ(at(w, 5, 13), 0x25);
        EXPECT_EQ(at(w, 5, 14), 0xE1);   // safety stop on; bits 0, 6, 7 as read
        EXPECT_EQ(at(w, 5, 15), 2);
        // MAXDEPTH1 30 is 0x01E, written as 0xE0 in byte 0 and 0x01 in byte 1. The 0x0F that was
        // in the low nibble of byte 0 is cleared.
        EXPECT_EQ(at(w, 8, 0), 0xE0);
        EXPECT_EQ(at(w, 8, 1), 0x01);
        // RECEIVER's bit stays on the models that read it; the date part is 0 here.
        EXPECT_EQ(at(w, 5, 8), 0x20 | (model == 6866 || model == 6979 ? 0 : 0x04));
        const bool r3 = model == 6978 || model == 6979;
        // Only 6978 and 6979 write RESERVED3. Its 0x11 is ORed into the 0xEE that was there, and
        // the other models leave the byte alone.
        EXPECT_EQ(at(w, 4, 14), r3 ? 0xFF : 0xEE);
        const bool tx = model == 6866 || model == 6979;
        EXPECT_EQ(at(w, 7, 9), tx ? 0x31 : 0x31);
        EXPECT_EQ(at(w, 7, 0), tx ? 0x00 : 0x12);
        // Each line build changes gets its sum recomputed.
        for (int line : { 4, 5, 8 })
            EXPECT_EQ(at(w, line, 16), SettingsLines::lineSum(w, line)) << line;
        // Line 7 goes back as read, sum included, where it holds no transmitters.
        EXPECT_EQ(at(w, 7, 16), tx ? SettingsLines::lineSum(w, 7) : 0);
    }
}

TEST(SettingsLines, TransmittersOfTheAirIntegratedModels)
{
    Lines l;
    const int ids[] = { 0x12, 0x34, 0x56, 0x00, 0x00, 0x07, 0x99, 0x99, 0x99 };
    for (int k = 0; k < 9; ++k)
        l.set(7, k, ids[k]);
    l.set(7, 10, 0x00).set(7, 11, 0x12).set(7, 12, 0x34).set(7, 15, 0x01);
    const struct {
        int model, b9;
        long long t1, t2, t3, bud1, bud2, tmt23;
        int built;
    } cases[] = {
        { 6866, 0xC2, 1, 0, 0, 1001234, 1000001, 1, 0xC2 },
        { 6979, 0xC2, 1, 0, 0, 1001234, 1000001, 1, 0xC2 },
        // Tank 2 on takes the place of buddy 1: no on-flag, and none written.
        { 6979, 0x44, 0, 1, 0, 1234, 1, 0, 0x04 },
        { 6866, 0x00, 0, 0, 0, 1234, 1, 0, 0x00 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        l.set(7, 9, c.b9);
        const Row r = SettingsLines::decode(l.image, c.model, "1A");
        EXPECT_EQ(col(r, "TID1"), 123456);
        EXPECT_EQ(col(r, "TID2"), 7);
        EXPECT_EQ(col(r, "TID3"), 999999);
        EXPECT_EQ(col(r, "TANK1ON"), c.t1);
        EXPECT_EQ(col(r, "TANK2ON"), c.t2);
        EXPECT_EQ(col(r, "TANK3ON"), c.t3);
        EXPECT_EQ(col(r, "BUDTID1"), c.bud1);
        EXPECT_EQ(col(r, "BUDTID2"), c.bud2);
        EXPECT_EQ(col(r, "TMT23USE"), c.tmt23);
        const QByteArray w = SettingsLines::build(l.image, c.model, r);
        EXPECT_EQ(at(w, 7, 9), c.built);
        EXPECT_EQ(w.mid(7 * 17, 9), l.image.mid(7 * 17, 9));
        EXPECT_EQ(w.mid(7 * 17 + 10, 6), l.image.mid(7 * 17 + 10, 6));
    }
    // The other models neither read nor change line 7.
    for (int model : { 6787, 6865, 6978 }) {
        l.set(7, 9, 0xFF);
        const Row r = SettingsLines::decode(l.image, model, "1A");
        EXPECT_FALSE(has(r, "TID1"));
        EXPECT_FALSE(has(r, "BUDTID1"));
        EXPECT_EQ(SettingsLines::build(l.image, model, r).mid(7 * 17, 17), l.image.mid(7 * 17, 17));
    }
}

TEST(SettingsLines, Reserved3OfTheDisplayModelsAndTheDepthAlarmUnits)
{
    Lines l;
    l.set(4, 14, 0x11);
    EXPECT_EQ(col(SettingsLines::decode(l.image, 6978, "1A"), "RESERVED3"), 9);
    EXPECT_FALSE(has(SettingsLines::decode(l.image, 6866, "1A"), "RESERVED3"));
    Row r;
    r["RESERVED3"] = 9;
    l.set(4, 14, 0x00);
    EXPECT_EQ(at(SettingsLines::build(l.image, 6978, r), 4, 14), 0x11);
    l.set(4, 14, 0x5A);
    // On 6866, build leaves the 0x5A it was given in place even though the row holds RESERVED3.
    EXPECT_EQ(at(SettingsLines::build(l.image, 6866, r), 4, 14), 0x5A);

    // Depth alarms: the column of the device's units, the other cleared.
    l.set(8, 0, 0x40).set(8, 1, 0x06).set(8, 2, 0x80).set(8, 3, 0x02);
    Row imperial = SettingsLines::decode(l.image, 6865, "1A");
    EXPECT_EQ(col(imperial, "MAXDEPTH1"), 100);
    EXPECT_EQ(col(imperial, "MAXDEPTH2"), 40);
    EXPECT_EQ(col(imperial, "MAXDEPTH1_M"), 0);
    l.set(5, 8, 0x08);
    Row metric = SettingsLines::decode(l.image, 6865, "1A");
    EXPECT_EQ(col(metric, "MAXDEPTH1"), 0);
    EXPECT_EQ(col(metric, "MAXDEPTH1_M"), 100);
    EXPECT_EQ(col(metric, "MAXDEPTH2_M"), 40);
    Row built;
    built["UNITS"] = 1;
    built["MAXDEPTH_M"] = 40;
    built["MAXDEPTH2_M"] = 40;
    // MAXDEPTH2 999 has to be ignored, because UNITS 1 makes build write the metric columns.
    built["MAXDEPTH2"] = 999;
    const QByteArray w = SettingsLines::build(l.image, 6865, built);
    EXPECT_EQ(at(w, 5, 0), 0x80);
    EXPECT_EQ(at(w, 5, 1), 0x02);
    EXPECT_EQ(at(w, 8, 2), 0x80);
    EXPECT_EQ(at(w, 8, 3), 0x02);
    // A value whose byte can't hold it keeps its low bits; the flags their own bit.
    built["DATES"] = 17;
    built["HOUR"] = 3;
    const QByteArray w2 = SettingsLines::build(Lines().image, 6866, built);
    // The row starts from a zeroed image, so byte 8 and byte 14 show only what DATES and HOUR
    // write there.
    EXPECT_EQ(at(w2, 5, 8), 0x0D);
    EXPECT_EQ(at(w2, 5, 14), 0x20);
}

TEST(SettingsLines, ReadThenUnchangedWriteGivesBackTheLinesForEveryModel)
{
    // A fixed seed makes every run check the same 40 random images per model.
    QRandomGenerator rng(4711);
    for (int model : allModels) {
        for (int round = 0; round < 40; ++round) {
            SCOPED_TRACE(QString("model %1 round %2").arg(model).arg(round).toStdString());
            Lines l;
            for (int i = 0; i < SettingsLines::WorkBytes; ++i)
                l.image[i] = char(rng.bounded(256));
            auto bcdByte = [&] { return int(16 * rng.bounded(10) + rng.bounded(10)); };
            // Fields read as decimal digits hold digits, as a device writes them.
            l.set(5, 2, bcdByte()).set(5, 10, bcdByte());
            // The low nibble of byte 9 is kept to 0 to 5, so the field it holds survives the round
            // trip.
            l.set(5, 9, (l.get(5, 9) & 0xF0) | int(rng.bounded(6)));
            for (int k : { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15 })
                l.set(7, k, bcdByte());
            for (int line = 0; line < SettingsLines::WorkLines; ++line)
                l.set(line, 16, SettingsLines::lineSum(l.image, line));
            const Row r = SettingsLines::decode(l.image, model, "1A");
            const QByteArray w = SettingsLines::build(l.image, model, r);

            QByteArray expected = l.image;
            auto clear = [&](int line, int k, int mask) { expected[line * 17 + k] = char(quint8(expected[line * 17 + k]) & ~mask); };
            clear(5, 0, 0x0F);
            clear(8, 0, 0x0F);
            clear(8, 2, 0x0F);
            clear(8, 4, 0x0F);
            const bool metric = l.get(5, 8) & 0x08;
            // In metric, the low nibbles under bytes 4 and 6 are cleared as well.
            if (metric) {
                clear(5, 4, 0x0F);
                clear(5, 6, 0x0F);
            }
            // Deep stop is read from byte 12 and written to byte 8 bit 5.
            const int deep = (l.get(5, 12) & 0x10) ? 0 : 0x20;
            expected[5 * 17 + 8] = char((quint8(expected[5 * 17 + 8]) & ~0x20) | deep);
            if (model == 6866 || model == 6979) {
                // A buddy's on-flag is lost while its tank's transmitter is on.
                const quint8 b9 = l.get(7, 9);
                // On the two transmitter models, a buddy flag whose tank bit is also set reads as
                // off, as in the 0x44 case above, so build writes it as clear.
                if ((b9 & 0x40) && (b9 & 0x04))
                    expected[7 * 17 + 9] = char(quint8(expected[7 * 17 + 9]) & ~0x40);
                if ((b9 & 0x80) && (b9 & 0x08))
                    expected[7 * 17 + 9] = char(quint8(expected[7 * 17 + 9]) & ~0x80);
            }
            for (int line : { 4, 5, 7, 8 })
                expected[line * 17 + 16] = char(SettingsLines::lineSum(expected, line));
            // Comparing hex dumps shows the first byte that differs when the assertion fails.
            ASSERT_EQ(w.toHex(' '), expected.toHex(' '));
        }
    }
}

TEST(SettingsLines, MergedColumnsAreTheEditorsOwn)
{
    const auto morvo = SettingsLines::mergedColumns(6978);
    const auto pavo = SettingsLines::mergedColumns(6865);
    auto contains = [](const std::vector<QString>& c, const char* n) {
        return std::find(c.begin(), c.end(), QString::fromLatin1(n)) != c.end();
    };
    for (const char* kept : { "NDL", "SAFETYTIME", "SAFETYDEPTH", "TMT23USE", "BUDTID1", "BUDTID2", "RECEIVER",
                              "GAUGE", "MAXATRBG", "RESERVED1" }) {
        // The editor's merged columns leave out every column listed here for both models.
        EXPECT_FALSE(contains(morvo, kept)) << kept;
        EXPECT_FALSE(contains(pavo, kept)) << kept;
    }
    EXPECT_TRUE(contains(morvo, "RESERVED3"));
    EXPECT_FALSE(contains(pavo, "RESERVED3"));
    EXPECT_TRUE(contains(pavo, "SYSTEMCLOCK"));
    EXPECT_TRUE(contains(pavo, "MAXDEPTH3_M"));
    // 6865 merges exactly 38 columns, RESERVED3 not among them.
    EXPECT_EQ(pavo.size(), 38u);
}

TEST(SettingsLines, ULayoutIndexEntries)
{
    const struct {
        int model;
        quint8 e[8];
        bool listable;
        const char* date;
        const char* time;
        int no, mode, sa, ea;
    } cases[] = {
        // 12 AM is hour 0 whatever the hour format.
        { 6686, { 0x15, 0x12, 0x03, 0x25, 0x94, 0x10, 0x20, 0x30 }, true, "2020/09/05", "00:15", 3, 0, 16, 770 },
        { 6686, { 0x15, 0x92, 0x43, 0x25, 0x94, 0x10, 0x20, 0x30 }, true, "2020/09/05", "12:15", 3, 1, 16, 770 },
        { 6771, { 0x05, 0x89, 0x85, 0x1E, 0x92, 0x10, 0x20, 0x30 }, true, "2002/09/30", "21:05", 5, 2, 16, 770 },
        { 6686, { 0x00, 0x08, 0x1F, 0x01, 0x11, 0x10, 0x20, 0x30 }, true, "2001/01/01", "08:00", 1, 0, 16, 770 },
        { 6686, { 0x00, 0x08, 0x02, 0x01, 0x11, 0x00, 0x00, 0x30 }, false, "", "", 2, 0, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        const QByteArray image(reinterpret_cast<const char*>(c.e), 8);
        const auto d = SettingsLines::decodeUEntry(image, 0, c.model);
        EXPECT_EQ(d.listable, c.listable);
        EXPECT_EQ(d.entry.DiveNo, c.no);
        EXPECT_EQ(d.entry.DiveMode, c.mode);
        // For an unlistable entry only the number and the mode are checked, because the date, time
        // and lines don't count.
        if (!c.listable)
            continue;
        EXPECT_EQ(d.entry.DiveDate, c.date);
        EXPECT_EQ(d.entry.DiveTime, c.time);
        EXPECT_EQ(d.entry.SA, c.sa);
        EXPECT_EQ(d.entry.EA, c.ea);
    }
}

TEST(SettingsLines, ULayoutSettingsLines)
{
    Row r;
    r["MAXDEPTH"] = 100;
    r["EDT"] = 145;
    r["TURNPSI"] = 1500;
    r["HOUR"] = 1;
    r["UNITS"] = 1;
    r["GAUGE"] = 1;
    r["MAXNIBG"] = 4;
    r["BACKLIGHT"] = 2;
    r["DTR"] = 15;
    r["SAFETYDEPTH"] = 2;
    r["SAFETYTIME"] = 5;
    r["SAFETYDEPTH_M"] = 3;
    r["TMT23USE"] = 1;
    r["DEPTH2ALARM"] = 1;
    r["TID1"] = 123456;
    r["BUDTID1"] = 1000042;
    r["BUDTID2"] = 7;
    r["MAXDEPTH1"] = 30;
    r["MAXDEPTH1_M"] = 10;
    r["RESERVED1"] = 100;
    Lines l;
    l.set(9, 2, 0xAB).set(7, 3, 0xCD);
    const QByteArray w = SettingsLines::buildU(l.image, 6686, r);
    EXPECT_EQ(at(w, 5, 0), 0x40);
    EXPECT_EQ(at(w, 5, 1), 0x06);
    EXPECT_EQ(at(w, 5, 2), 0x45);
    EXPECT_EQ(at(w, 5, 3), 0x01);
    EXPECT_EQ(at(w, 5, 8), 1 + 8 + 32);
    EXPECT_EQ(at(w, 5, 9), 4);
    EXPECT_EQ(at(w, 5, 12), 2);
    EXPECT_EQ(at(w, 5, 13), 0x25);
    EXPECT_EQ(at(w, 5, 14), 1 + 4);
    EXPECT_EQ(at(w, 7, 0), 0x12);
    EXPECT_EQ(at(w, 7, 9), 32);
    EXPECT_EQ(at(w, 9, 2), 0xAB);
    EXPECT_EQ(at(w, 9, 13), 0x35);
    EXPECT_EQ(at(w, 10, 0), 0xE0);
    EXPECT_EQ(at(w, 10, 1), 0x01);
    EXPECT_EQ(at(w, 10, 6), 10);
    const QByteArray w6771 = SettingsLines::buildU(l.image, 6771, r);
    // On 6771 the high nibble of byte 9 also holds a value, 2, next to the 4 in the low nibble,
    // making 36.
    EXPECT_EQ(at(w6771, 5, 9), 16 * 2 + 4);
    EXPECT_EQ(at(w6771, 5, 12), 4);
    EXPECT_EQ(at(w6771, 5, 14), 4);
    EXPECT_EQ(at(w6771, 7, 3), 0xCD);
    EXPECT_EQ(at(w6771, 7, 4), 0xE0);
    EXPECT_EQ(at(w6771, 7, 10), 10);
    for (int line : { 4, 5, 7, 9, 10 })
        EXPECT_EQ(at(w, line, 16), SettingsLines::lineSum(w, line));
    EXPECT_EQ(SettingsLines::uLinesToWrite(6686), (std::vector<int> { 5, 7, 9, 10 }));
    EXPECT_EQ(SettingsLines::uLinesToWrite(6771), (std::vector<int> { 5, 7, 9 }));
}

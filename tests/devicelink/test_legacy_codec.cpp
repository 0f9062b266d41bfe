// The first and second device generations without a window: reply handlers,
// identities, index entries and walks, the settings line both ways, the
// clock records and the two dive converters, on images built by code.
#include "decoders/DecoderRules.h"
#include "devicelink/legacy/LegacyCodec.h"
#include "tests/support/DevImageLegacy.h"

#include <gtest/gtest.h>

using namespace legacy;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A generation-3 sized image with lines put in by hand.
QByteArray image() { return QByteArray(Comm_Functions::ImageSize, '\0'); }

// Writes at most 16 bytes at the start of a 17-byte line, leaving the line's seventeenth byte as
// it was.
void putLine(QByteArray& img, int line, const QByteArray& sixteen) { img.replace(line * 17, 16, sixteen.left(16)); }

// The offset counts from the start of the line's 17 bytes, so an offset of 8 reaches the second
// index slot.
void putBytes(QByteArray& img, int line, int offset, const QByteArray& bytes) { img.replace(line * 17 + offset, bytes.size(), bytes); }

// Finds a decoded column by name with a linear search. A missing name returns a function-static
// null Variant, so the tests can check for absent columns with isNull.
const dao::Variant& column(const decoders::Columns& c, const char* name)
{
    static const dao::Variant none;
    for (const auto& [n, v] : c)
        if (n == QLatin1String(name))
            return v;
    return none;
}

// Each generation's handler (ShowData for the first, ShowKovData for the second) is fed a line
// read in pieces. A lone A5 leaves ReplyByteCount at 0, and 5A plus five bytes is not yet
// complete. The next fourteen bytes bring the total to 20. The first 18 of them (5A, sixteen data
// bytes, then 88) make up the reply, after which CurrentCommand returns to -1.
TEST(LegacyReplies, LineReadsAreReassembledAndOtherRepliesStayOutOfTheImage)
{
    Comm_Functions::LinkState st;
    LinkFields f;
    // A split reply, then one longer than 18 bytes: the first 18 count.
    for (int gen : {1, 2}) {
        SCOPED_TRACE(gen);
        st.CurrentCommand = gen == 1 ? 0x34 : 0x20;
        st.SendStarted = true;
        st.ReplyComplete = false;
        f.ReplyByteCount = 0;
        auto take = [&](const QByteArray& b) { gen == 1 ? ShowData(st, f, b) : ShowKovData(st, f, b); };
        take(hex("a5"));   // a refusal first: ignored whole
        EXPECT_EQ(f.ReplyByteCount, 0);
        take(hex("5a0102030405"));
        EXPECT_FALSE(st.ReplyComplete);
        take(hex("060708090a0b0c0d0e0f1088ffff"));
        EXPECT_TRUE(st.ReplyComplete);
        EXPECT_EQ(st.CurrentCommand, -1);
        EXPECT_EQ(st.ReplyBuffer.left(18), hex("5a0102030405060708090a0b0c0d0e0f1088"));
    }
    // The 6A, attention, identity, probe, calibrate, wake-up and keep-awake
    // replies land in the reply area; line 0 of the image keeps its bytes.
    st.DeviceImage.replace(0, 4, hex("11223344"));
    const struct {
        int gen;
        int code;
        int expected;
        const char* bytes;
    } replies[] = {{1, 0x6A, 0, "5a"}, {1, 0x88, 10, "5a000000000000000000"}, {1, 0x72, 10, "5a4142434445464748ff"},
                   {1, 0x08, 0, "5a"},  {1, 0x18, 0, "5a00"},                  {2, 0x90, 17, "5a5a554c203135302032422032353620"},
                   {2, 0x91, 0, "5a0102"}, {2, 0x40, 0, "5a"}};
    for (const auto& r : replies) {
        SCOPED_TRACE(r.code);
        st.CurrentCommand = int16_t(r.code);
        st.BytesExpected = r.expected;
        st.BytesReceived = 0;
        st.ReplyComplete = false;
        f.AckReceived = false;
        r.gen == 1 ? ShowData(st, f, hex(r.bytes)) : ShowKovData(st, f, hex(r.bytes));
        EXPECT_EQ(st.DeviceImage.left(4), hex("11223344"));
    }
    EXPECT_TRUE(f.AckReceived);   // the last: 40's acknowledgement
    // A5 in answer to 40 leaves AckReceived clear, unlike the 5A above.
    st.CurrentCommand = 0x40;
    f.AckReceived = false;
    ShowKovData(st, f, hex("a5"));
    EXPECT_FALSE(f.AckReceived);
}

// When the text names two devices, as in ZUL 250 ZUL 150, identify yields the single code 6674; an
// unknown name gives code 0. As these rows show, firmwareRevision takes the two characters that
// stand `back` places before 256. In ZUL 150 2B 256, the 256 starts at 11, and 11 - 3 = 8 gives
// 2B; " 2B256" gives " 2" from position 0. Without 256, or without enough characters before it,
// the answer is 1A.
TEST(LegacyIdentity, TableOrderAndFirmwareRevision)
{
    EXPECT_EQ(identify("GANDRIX ZYPRO", 1).code, 6590);
    EXPECT_EQ(identify("X ZYPRO 1C", 1).model, "ZY PRO");
    EXPECT_EQ(identify("TOLMA", 1).model, "TOLMA PRO");
    EXPECT_EQ(identify("ZUL 180 X", 2).model, "ZUL 180Nx");
    EXPECT_EQ(identify("ZUL 250 ZUL 150", 2).code, 6674);
    EXPECT_EQ(identify("ZUL 999", 2).code, 0);
    const struct {
        const char* text;
        int back;
        const char* rev;
    } revs[] = {{"ZUL 150 2B 256", 3, "2B"}, {"ZUL 150 2B", 3, "1A"}, {"2B256", 3, "1A"},
                {" 2B256", 3, " 2"},     {"ZYPRO 1C  256", 4, "1C"}, {"256 AND MORE", 3, "1A"}};
    for (const auto& r : revs)
        EXPECT_EQ(firmwareRevision(r.text, r.back), r.rev) << r.text;
}

TEST(LegacyIndex, EntriesDecodeAsTheDeviceWroteThem)
{
    QByteArray img = image();
    putBytes(img, 64, 0, hex("070f1e0a60308061"));
    const struct {
        int model;
        int year;
    } years[] = {{6674, 5}, {6675, 6}, {6676, 6}, {6680, 3}};
    for (const auto& y : years) {
        const ListEntry e = decodeG2Entry(img, 64 * 17, y.model);
        EXPECT_EQ(e.year, y.year) << y.model;
        EXPECT_EQ(e.diveNo, 7);
        EXPECT_EQ(e.month, 6);
        EXPECT_EQ(e.day, 15);
        EXPECT_EQ(e.hour24, 10);
        EXPECT_EQ(e.minute, 30);
        EXPECT_EQ(e.sa, 96);
        EXPECT_EQ(e.ea, 384);
    }
    const ListEntry e = decodeG2Entry(img, 64 * 17, 6674);
    // displayDate with 1 puts the month first and with 0 the day first; g2DisplayTime with 1 uses
    // a 12-hour clock.
    EXPECT_EQ(displayDate(e.year, e.month, e.day, 1) + " " + g2DisplayTime(e, 1), "06/15/05 10:30 AM");
    EXPECT_EQ(displayDate(e.year, e.month, e.day, 0), "15/06/05");
    ListEntry pm = e;
    // The second generation shows midnight's hour as 00 with AM, whereas g1DisplayTime shows 12:15
    // AM for hour 0.
    for (const auto& [h, text] : std::initializer_list<std::pair<int, const char*>> {
             {13, "01:30 PM"}, {12, "12:30 PM"}, {0, "00:30 AM"}}) {
        pm.hour24 = h;
        EXPECT_EQ(g2DisplayTime(pm, 1), text);
    }

    // Generation 1: hours on a 12-hour clock with a PM bit, BCD dive numbers.
    const struct {
        const char* bytes;
        int hour24;
        const char* shown12;
        int diveNo;
    } g1[] = {{"15921503 60", 12, "12:15 PM", 15},
              {"15122503 60", 0, "12:15 AM", 1},
              {"05013103 60", 1, "01:05 AM", 1},
              {"45870203 60", 19, "07:45 PM", 2}};
    // Each first-generation slot is the row's five bytes followed by 44 C5 20; fromHex skips the
    // space. The hour byte adds 0x80 for PM: 92 is 12 PM, 12 is hour 0, and 87 is 7 PM, which is
    // 19. SA 0x544 = (C5 & 0F) * 256 + 44, and EA 0x20C = 20 * 16 + (C5 >> 4). Dive numbers 25 and
    // 31 both read as 1.
    for (const auto& c : g1) {
        SCOPED_TRACE(c.bytes);
        QByteArray raw = hex(c.bytes) + hex("44c520");
        putBytes(img, 36, 0, raw);
        const ListEntry d = decodeG1Entry(img, 36 * 17);
        EXPECT_EQ(d.hour24, c.hour24);
        EXPECT_EQ(g1DisplayTime(d, 1), c.shown12);
        EXPECT_EQ(d.diveNo, c.diveNo);
        EXPECT_EQ(d.day, 3);
        EXPECT_EQ(d.month, 6);
        EXPECT_EQ(d.sa, 0x544);
        EXPECT_EQ(d.ea, 0x20c);
    }
    putBytes(img, 36, 8, QByteArray(8, char(0xFF)));
    EXPECT_TRUE(decodeG1Entry(img, 36 * 17 + 8).empty);
    const uint8_t yearLine[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x50, 0x40, 0, 0, 0, 0};
    EXPECT_EQ(g1Year(yearLine), 15);
}

// Splits flat offsets back into (line, offset in line) pairs for 17-byte lines; for example, 1096
// becomes (64, 8).
std::vector<std::pair<int, int>> walkOf(const std::vector<int>& offsets)
{
    std::vector<std::pair<int, int>> out;
    for (int o : offsets)
        out.emplace_back(o / 17, o % 17);
    return out;
}

TEST(LegacyIndex, WalksFollowEachGenerationsPointers)
{
    using W = std::vector<std::pair<int, int>>;
    const struct {
        int gen;
        IndexPointers p;
        W expected;
    } cases[] = {
        {1, {67, 0, 67, 0}, {}},
        {1, {67, 8, 67, 8}, {}},
        {1, {40, 8, 40, 8}, {{40, 8}}},
        {1, {40, 0, 40, 8}, {{40, 0}, {40, 8}}},
        {1, {40, 8, 41, 0}, {{40, 8}, {41, 0}}},
        {1, {66, 8, 36, 8}, {{66, 8}, {67, 0}, {67, 8}, {36, 0}, {36, 8}}},
        {1, {36, 0, 99, 0}, {}},
        {1, {36, 4, 40, 0}, {}},
        {2, {70, 0, 70, 0}, {}},
        {2, {70, 8, 70, 8}, {}},
        {2, {70, 0, 70, 8}, {{70, 0}}},
        {2, {70, 8, 72, 0}, {{70, 8}, {71, 0}, {71, 8}}},
        {2, {70, 8, 72, 8}, {{70, 8}, {71, 0}, {71, 8}, {72, 0}}},
        {2, {94, 0, 65, 0}, {{94, 0}, {94, 8}, {95, 0}, {95, 8}, {64, 0}, {64, 8}, {65, 0}}},
        {2, {40, 0, 70, 0}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("gen %1 %2.%3 %4.%5").arg(c.gen).arg(c.p.firstLine).arg(c.p.firstOffset).arg(c.p.lastLine)
                         .arg(c.p.lastOffset).toStdString());
        EXPECT_EQ(walkOf(c.gen == 1 ? g1IndexWalk(c.p) : g2IndexWalk(c.p)), c.expected);
    }
    // A full ring: 64 entries from the first line's second slot.
    const std::vector<int> g1Full = g1IndexWalk({50, 8, 50, 0});
    ASSERT_EQ(g1Full.size(), 64u);
    EXPECT_EQ(walkOf(g1Full).front(), std::make_pair(50, 8));
    EXPECT_EQ(walkOf(g1Full).back(), std::make_pair(50, 0));
    EXPECT_EQ(g2IndexWalk({80, 8, 80, 0}).size(), 64u);
}

TEST(LegacySettings, DecodedAsTheDeviceKeepsThem)
{
    QByteArray img = image();
    putBytes(img, 0, 10, hex("012345"));
    EXPECT_EQ(g1Serial(img), 12345);
    putBytes(img, 0, 11, hex("01172d"));
    EXPECT_EQ(g2Serial(img), 12345);
    putBytes(img, 0, 11, hex("012345"));
    EXPECT_EQ(g2Serial(img), 13569);

    const struct {
        int model;
        const char* line5;
        std::vector<std::pair<const char*, int>> expect;
    } cases[] = {
        {6590, "80144501b80bb80b080000000003ff07",
         {{"MAXDEPTH", 328}, {"EDT", 145}, {"TURNPSI", 3000}, {"ENDPSI", 3000}, {"UNITS", 1}, {"HOUR", 0},
          {"DIVESAMPLE", 0}, {"MAXATRBG", 3}, {"SAFETYTIME", 3}}},
        {6585, "00150000e8030bb9f000000000000006",
         {{"MAXDEPTH", 330}, {"TURNPSI", 1000}, {"ENDPSI", 300}, {"RECEIVER", 0}, {"DIVESAMPLE", 6}}},
        {6669, "00000000b90be703ff0f251003200000",
         {{"TURNPSI", 10000}, {"ENDPSI", 999}, {"HOUR", 1}, {"GAUGE", 1}, {"CONSERVE", 1}, {"WATER", 1},
          {"MAXNIBG", 0}, {"DTR", 25}, {"PO2", 16}, {"BACKLIGHT", 2}, {"SAFETYDEPTH", 2}}},
        {6674, "00000000000000008400000000000000",
         {{"UNITS", 1}, {"WATER", 1}, {"HOUR", 0}, {"RECEIVER", 0}, {"GAUGE", 0}, {"CONSERVE", 0}}},
        {6680, "0000000000000000000000000a000000", {{"BACKLIGHT", 2}}},
        {6680, "00000000000000000000000007000000", {{"BACKLIGHT", 1}}},
        {6675, "00000000000000000000000003000000", {{"BACKLIGHT", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.model).arg(c.line5).toStdString());
        putLine(img, 5, hex(c.line5));
        const decoders::Columns cols = decodeSettings(img, c.model, "2B", 0);
        for (const auto& [name, value] : c.expect)
            EXPECT_EQ(column(cols, name).toInt(), value) << name;
        // MAXATRBG is present only for 6590 and 6669; elsewhere the helper's null shows it is
        // absent.
        EXPECT_EQ(column(cols, "MAXATRBG").isNull(), c.model != 6590 && c.model != 6669);
    }
}

// g2SettingsLine copies the bytes it does not set from the old line, as bytes 4 (11) and 13 (77)
// show, and writes DTR 25 into byte 10. On 6680 a backlight of 2 is stored as 10 in byte 12, the
// value the decoder reads back as 2.
TEST(LegacySettings, WritersRebuildTheLineTheDecoderReads)
{
    SettingsValues v;
    v.MAXDEPTH = 330;
    v.EDT = 125;
    v.BACKLIGHT = 2;
    v.HOUR = 1;
    v.UNITS = 1;
    v.WATER = 1;
    v.RECEIVER = 1;
    v.GAUGE = 1;
    v.CONSERVE = 1;
    v.DTR = 25;
    v.SAFETYTIME = 3;
    v.SAFETYDEPTH = 2;
    uint8_t old[16] = {};
    old[8] = 0x03;
    old[4] = 0x11;
    old[13] = 0x77;
    const QByteArray g2 = legacy::g2SettingsLine(old, v, 6680);
    EXPECT_EQ(g2.left(4), hex("a0142501"));
    EXPECT_EQ(quint8(g2[4]), 0x11);
    EXPECT_EQ(quint8(g2[8]), 0x9F);
    EXPECT_EQ(quint8(g2[10]), 0x25);   // read back as BCD: 25
    EXPECT_EQ(quint8(g2[12]), 10);
    EXPECT_EQ(quint8(g2[13]), 0x77);
    EXPECT_EQ(quint8(legacy::g2SettingsLine(old, v, 6674)[12]), 2);   // the others keep 0..2 as it is

    // Generation 1: pressures of 6585 are zero, byte 13 holds the safety
    // stop, bits 2 and 6 go back as the device had them.
    v.TURNPSI = 1500;
    v.ENDPSI = 500;
    uint8_t line5[16] = {};
    line5[8] = 0x40;
    line5[14] = 0xAB;
    line5[3] = 0x90;
    // For both first-generation models, the 32 nibbles are packed and compared as bytes. 6590
    // keeps pressures 1500 and 500 as DC 05 and F4 01, while 6585 writes zeros. Byte 8 ORs flag
    // bits with the 0x40 from the old byte 8. Byte 13's 23 holds safety depth 2 in its high nibble
    // and safety time 3 in its low nibble, and AB in byte 14 comes from the old line. Decoding the
    // result gives the written values back, except RECEIVER, which reads as 0.
    for (int model : {6585, 6590}) {
        const auto n = g1SettingsNibbles(line5, v, model);
        QByteArray bytes(16, '\0');
        // Even k fills the low nibble of byte k / 2, and odd k fills the high nibble.
        for (int k = 0; k < 32; ++k)
            bytes[k / 2] = char(quint8(bytes[k / 2]) | (k % 2 ? n[size_t(k)] << 4 : n[size_t(k)]));
        for (uint8_t x : n)
            EXPECT_LT(x, 16);
        EXPECT_EQ(bytes.mid(4, 4), model == 6585 ? hex("00000000") : hex("dc05f401"));
        EXPECT_EQ(bytes.left(4), hex("a0142591"));
        EXPECT_EQ(quint8(bytes[8]), 0x01 | 0x08 | 0x20 | 0x80 | 0x40);
        EXPECT_EQ(quint8(bytes[10]), 0x25);
        EXPECT_EQ(quint8(bytes[13]), 0x23);
        EXPECT_EQ(quint8(bytes[14]), 0xAB);
        QByteArray img = image();
        putLine(img, 5, bytes);
        const decoders::Columns back = decodeSettings(img, model, "2B", 0);
        EXPECT_EQ(column(back, "SAFETYTIME").toInt(), 3);
        EXPECT_EQ(column(back, "SAFETYDEPTH").toInt(), 2);
        EXPECT_EQ(column(back, "CONSERVE").toInt(), 1);
        EXPECT_EQ(column(back, "RECEIVER").toInt(), 0);
        EXPECT_EQ(column(back, "DTR").toInt(), 25);
    }
}

// wrData returns one nibble of the first-generation clock record. Nibbles 10 and 11 hold the hour
// on a 12-hour clock, units then tens, with 8 added to the tens for PM. So 13:00 gives 1 and 8,
// 23:00 gives 1 and 9, noon gives 2 and 9, and midnight gives 0 and 0.
TEST(LegacyClock, RecordsOfBothGenerations)
{
    const struct {
        const char* time;
        int n10, n11;
    } hours[] = {{"12:00:00", 2, 9}, {"00:00:00", 0, 0}, {"13:00:00", 1, 8}, {"23:00:00", 1, 9}, {"09:00:00", 9, 0}};
    for (const auto& h : hours) {
        EXPECT_EQ(wrData(10, "06/15/05", h.time), h.n10) << h.time;
        EXPECT_EQ(wrData(11, "06/15/05", h.time), h.n11) << h.time;
    }
    QByteArray n;
    for (int i = 0; i < 17; ++i)
        n += char(wrData(i, "06/15/05", "10:30:45"));
    EXPECT_EQ(n.toHex(), "0500050106000000050400010000000000");
    // The second-generation command is 94 followed by month, day, year, hour and minute as plain
    // bytes: 06 0F 05 0A 1E for 06/15/05 10:30. The 45 seconds do not appear.
    EXPECT_EQ(g2ClockCommand("06/15/05", "10:30:45").toHex(' '), "94 06 0f 05 0a 1e 00 00 42");
}

// ---- converters ----------------------------------------------------------

struct Dive {
    // A dive fixture: a zero image plus input with the model, serial 4711, firmware 2B, date,
    // time, dive 3 and the start and end lines. line() puts a line in, and column() lists one
    // Detail of every sample in order.
    QByteArray img = image();
    ConvertInput in;
    Dive(int model, int sa, int ea)
    {
        in.modelCode = model;
        in.serial = 4711;
        in.firmwareRev = "2B";
        in.entry.SA = int16_t(sa);
        in.entry.EA = int16_t(ea);
        in.entry.DiveDate = "2005/06/15";
        in.entry.DiveTime = "10:30";
        in.entry.DiveNo = 3;
    }
    void line(int l, const QByteArray& b) { putLine(img, l, b); }
    std::vector<int> column(const decoders::DiveRows& rows, decoders::Detail d)
    {
        std::vector<int> out;
        for (const auto& s : rows.samples)
            out.push_back(s.get(d).toInt());
        return out;
    }
};

// One 8-byte first-generation sample slot from the simulator's encoder; two of them fill a line,
// at offsets 0 and 8.
QByteArray g1Sample(int minute, int depth, int ntime = 5, int tlbg = 0, int sdepth = 0, int temp = 70)
{
    devsim::LegacySample s;
    s.minute = minute;
    s.depth = depth;
    s.ntime = ntime;
    s.tlbg = tlbg;
    s.sdepth = sdepth;
    s.temp = temp;
    return devsim::g1Slot(s);
}

TEST(LegacyConvert, Generation1HeaderEndRecordAndTimeRule)
{
    Dive d(6669, 100, 104);
    d.line(6, hex("00000000000000000000000000123456"));
    d.line(101, hex("0c80000010020501000000000501102a"));   // code 2, SPSI 5152, STIME 01:05
    d.line(102, g1Sample(0, 40) + g1Sample(0, 0x1FF));
    d.line(103, g1Sample(1, 60) + QByteArray(8, '\0'));
    d.line(104, hex("2c09802e4610") + hex("a0") + hex("0f") + hex("badcfe0000000000"));
    const decoders::DiveRows rows = convertG1(d.img, d.in);
    const auto v = [&](const char* c) { return rows.diveValue(c); };
    EXPECT_FALSE(rows.withSettings);
    EXPECT_EQ(v("SPSI").toInt(), 5152);
    EXPECT_EQ(v("SNAPSHOT").toInt(), 2);
    EXPECT_EQ(v("STIME").toString(), "01:05");
    EXPECT_DOUBLE_EQ(v("N9").toDouble(), 12.5);
    EXPECT_EQ(v("OTUD").toInt(), 48);
    EXPECT_EQ(v("MDEPTH").toInt(), 300);
    EXPECT_EQ(v("VIOLATION").toInt(), 1);
    EXPECT_EQ(v("TID1").toInt(), 123456);
    EXPECT_EQ(v("EPSI").toInt(), 32);
    EXPECT_EQ(v("RLOWBATT").toInt(), 2);
    EXPECT_EQ(v("VARI").toInt(), 0);
    EXPECT_TRUE(v("RECVON").toBool());
    EXPECT_TRUE(v("TANK1ON").toBool());
    // Two samples in the first minute at 30 s, one in the next; the deep one capped.
    EXPECT_EQ(d.column(rows, decoders::Detail::BTIME), (std::vector<int> {30, 60, 60}));
    EXPECT_EQ(d.column(rows, decoders::Detail::DEPTH), (std::vector<int> {40, 300, 60}));
    EXPECT_EQ(d.column(rows, decoders::Detail::ORDNO), (std::vector<int> {1, 2, 3}));
    EXPECT_NEAR(v("AVGDEPTH").toDouble(), 400.0 / 3, 1e-9);
    EXPECT_EQ(v("DATATYPE").toInt(), 1);
    EXPECT_EQ(v("BTIME").toInt(), 1);
    EXPECT_EQ(v("CUSTDATA3").toInt(), 0);

    // The timing follows the code held in the high nibble of header byte 15. Under code 0, samples
    // in a stamped minute fall two seconds apart and restart at each new minute, so stamps 0, 0,
    // 0, 1, 1 give 2, 4, 6, 60, 62. Codes 3 and 5 give fewer rows than slots.
    const struct {
        int code;
        std::vector<int> stamps;
        std::vector<int> btime;
    } rules[] = {{0, {0, 0, 0, 1, 1}, {2, 4, 6, 60, 62}}, {3, {0, 0, 0}, {60}}, {5, {1, 0, 3, 3}, {60, 180, 180}}};
    for (const auto& r : rules) {
        SCOPED_TRACE(r.code);
        Dive t(6590, 200, 210);
        t.line(201, hex("000000000000000000000000000000") + QByteArray(1, char(r.code << 4)));
        for (size_t i = 0; i < r.stamps.size(); ++i) {
            // The line is read back from the image so that writing the second slot keeps the
            // first.
            QByteArray l = t.img.mid((202 + int(i / 2)) * 17, 16);
            l.replace(int(i % 2) * 8, 8, g1Sample(r.stamps[i], 20));
            t.line(202 + int(i / 2), l);
        }
        EXPECT_EQ(t.column(convertG1(t.img, t.in), decoders::Detail::BTIME), r.btime);
    }

    // No samples: a gauge dive.
    Dive g(6585, 300, 302);
    const decoders::DiveRows gauge = convertG1(g.img, g.in);
    EXPECT_TRUE(gauge.samples.empty());
    EXPECT_EQ(gauge.diveValue("DATATYPE").toInt(), 17);
    EXPECT_TRUE(gauge.diveValue("AVGDEPTH").isNull());
}

TEST(LegacyConvert, DivesAcrossTheRingEnd)
{
    // Samples after the wrap follow on without a gap.
    Dive w(6590, 2000, 80);
    w.line(2001, hex("000000000000000000000000000000") + QByteArray(1, char(0x50)));   // timed by stamps
    w.line(80, hex("32000000000000000000000000000000"));
    for (int l = 2002; l <= 2047; ++l)
        w.line(l, g1Sample(0, 10) + g1Sample(0, 11));
    for (int l = 68; l < 80; ++l)
        w.line(l, g1Sample(1, 12) + g1Sample(1, 13));
    const decoders::DiveRows rows = convertG1(w.img, w.in);
    EXPECT_EQ(rows.samples.size(), size_t(46 * 2 + 12 * 2));
    EXPECT_EQ(rows.samples.back().get(decoders::Detail::ORDNO).toInt(), 116);
    EXPECT_EQ(rows.samples.back().get(decoders::Detail::DEPTH).toInt(), 13);

    // A first line on the ring's last: the second header line and the
    // samples follow the device's ring, and the walk ends at the end record.
    for (const auto& [gen, first] : std::initializer_list<std::pair<int, int>> {{1, 68}, {2, 96}}) {
        SCOPED_TRACE(gen);
        Dive h(gen == 1 ? 6590 : 6680, 2047, first + 4);
        QByteArray second(16, '\0');
        second[0] = 7;
        h.line(first, second);
        devsim::LegacySample s;
        s.depth = 30;
        s.temp = 60;
        for (int l = first + 1; l < first + 4; ++l)
            h.line(l, gen == 1 ? devsim::g1Slot(s) + devsim::g1Slot(s) : devsim::g2Slot(s, 6680) + devsim::g2Slot(s, 6680));
        h.line(first + 4, QByteArray(1, char(gen == 1 ? 50 : 0x20)) + QByteArray(1, char(gen == 1 ? 0 : 3)));
        const decoders::DiveRows rows2 = gen == 1 ? convertG1(h.img, h.in) : convertG2(h.img, h.in);
        EXPECT_DOUBLE_EQ(rows2.diveValue("N9").toDouble(), 7.0);
        EXPECT_EQ(rows2.samples.size(), 6u);
    }
}

// A second-generation slot for the given model, with TLBG 4, O2BG 3 and VSTATUS 2 fixed so that
// each model's reading of them shows.
QByteArray g2Sample(int model, int minute, int depth, int vari = 0, int temp = 70)
{
    devsim::LegacySample s;
    s.minute = minute;
    s.depth = depth;
    s.vari = vari;
    s.temp = temp;
    s.tlbg = 4;
    s.o2bg = 3;
    s.vstatus = 2;
    return devsim::g2Slot(s, model);
}

TEST(LegacyConvert, Generation2SamplesAndEndRecord)
{
    const struct {
        int code;
        std::vector<int> stamps;
        std::vector<int> btime;
    } rules[] = {{0, {0, 0, 0, 1, 1}, {2, 4, 6, 60, 62}},
                 {0, {2, 0}, {2}},
                 {4, {2, 3}, {120, 180}},
                 {3, {0, 0, 0}, {60}}};
    for (const auto& r : rules) {
        SCOPED_TRACE(r.code);
        Dive t(6675, 500, 520);
        t.line(501, hex("0c80000010020501000000000000a5") + QByteArray(1, char(r.code)));
        t.line(520, hex("a01400000000152d00000000abcdee01"));
        for (size_t i = 0; i < r.stamps.size(); ++i) {
            QByteArray l = t.img.mid((502 + int(i / 2)) * 17, 16);
            l.replace(int(i % 2) * 8, 8, g2Sample(6675, r.stamps[i], 20, 6));
            t.line(502 + int(i / 2), l);
        }
        const decoders::DiveRows rows = convertG2(t.img, t.in);
        EXPECT_EQ(t.column(rows, decoders::Detail::BTIME), r.btime);
        EXPECT_EQ(rows.diveValue("MDEPTH").toInt(), 330);
        EXPECT_TRUE(rows.diveValue("GAUGEDIVE").toBool());
        EXPECT_EQ(rows.diveValue("DATATYPE").toInt(), 17);
        EXPECT_EQ(rows.diveValue("VIOLATION").toInt(), 1);
        EXPECT_EQ(rows.diveValue("TEMP").toInt(), 45);
        EXPECT_EQ(rows.diveValue("FO2").toInt(), 21);
        // The surface interval's hours byte past BCD keeps the column's five characters.
        EXPECT_EQ(rows.diveValue("STIME").toString(), "105:0");
        if (!rows.samples.empty()) {
            // On 6675 a vari of 6 reads as 3, and the TLBG and O2BG set to 4 and 3 both read as 0.
            EXPECT_EQ(rows.samples[0].get(decoders::Detail::VARI).toInt(), 3);
            EXPECT_EQ(rows.samples[0].get(decoders::Detail::VSTATUS).toInt(), 2);
            EXPECT_EQ(rows.samples[0].get(decoders::Detail::TLBG).toInt(), 0);
            EXPECT_EQ(rows.samples[0].get(decoders::Detail::O2BG).toInt(), 0);
            EXPECT_EQ(rows.samples[0].get(decoders::Detail::TEMP).toInt(), 70);
        }
    }
    // Model 6674: TLBG from the depth byte's high nibble, unlimited.
    Dive z(6674, 600, 603);
    // On 6674 the slot keeps TLBG 4 and temperature 66, while O2BG still reads 0. With this one
    // slot and the end record in 603, DATATYPE is 1.
    z.line(602, g2Sample(6674, 0, 40, 2, 66));
    z.line(603, hex("80020000000000000000000000000000"));
    const decoders::DiveRows rows = convertG2(z.img, z.in);
    ASSERT_EQ(rows.samples.size(), 1u);
    EXPECT_EQ(rows.samples[0].get(decoders::Detail::TLBG).toInt(), 4);
    EXPECT_EQ(rows.samples[0].get(decoders::Detail::O2BG).toInt(), 0);
    EXPECT_EQ(rows.samples[0].get(decoders::Detail::TEMP).toInt(), 66);
    EXPECT_EQ(rows.samples[0].get(decoders::Detail::VSTATUS).toInt(), 2);
    EXPECT_EQ(rows.samples[0].get(decoders::Detail::DEPTH).toInt(), 40);
    EXPECT_EQ(rows.diveValue("DATATYPE").toInt(), 1);
}

} // namespace

namespace {

TEST(LegacySettings, ModelsOfTheULayoutDecodeLinesZeroToTen)
{
    QByteArray img = image();
    putBytes(img, 0, 10, hex("000123"));
    putBytes(img, 4, 15, hex("07"));
    putLine(img, 5, hex("2c014501ffff0a00f81f251003d21f04"));
    putLine(img, 7, hex("1234560000010000020c1234561a0000"));
    putLine(img, 9, hex("50010000102700000000000000300000"));
    putLine(img, 10, hex("1000200030006400c800f40100000000"));
    EXPECT_EQ(g1Serial(img), 123);
    const struct {
        int model;
        std::vector<std::pair<const char*, int>> expect;
        std::vector<const char*> absent;
    } cases[] = {
        {6686,
         {{"ALTTIME", 7}, {"MAXDEPTH", 18}, {"EDT", 145}, {"TURNPSI", 32767}, {"ENDPSI", 10}, {"HOUR", 0},
          {"UNITS", 1}, {"WATER", 1}, {"GAUGE", 1}, {"MAXNIBG", 0}, {"BACKLIGHT", 3}, {"DTR", 25}, {"PO2", 16},
          {"SAFETYTIME", 2}, {"SAFETYDEPTH", 13}, {"TMT23USE", 1}, {"EDTALARM", 1}, {"DIVESAMPLE", 4},
          {"TID1", 123456}, {"TID2", 1}, {"TID3", 2}, {"TANK1ON", 0}, {"TANK2ON", 1}, {"TANK3ON", 1},
          {"BUDTID1", 1123456}, {"BUDTID2", 1000000 + 200000}, {"MAXDEPTH_M", 336}, {"TURNPSI_M", 10000},
          {"SAFETYDEPTH_M", 3}, {"MAXDEPTH1", 1}, {"MAXDEPTH2", 2}, {"MAXDEPTH1_M", 100}},
         {"RESERVED1", "MAXATRBG"}},
        {6771,
         {{"RESERVED1", 3}, {"BACKLIGHT", 1}, {"TANK1ON", 0}, {"TID2", 0}, {"BUDTID1", 0}, {"MAXDEPTH1", 16},
          {"MAXDEPTH2", 0}, {"MAXDEPTH3", 192}, {"MAXDEPTH1_M", 0x3412}},
         {"MAXATRBG"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        const decoders::Columns cols = decodeUSettings(img, c.model, "1A", 0);
        for (const auto& [name, value] : c.expect)
            EXPECT_EQ(column(cols, name).toInt(), value) << name;
        for (const char* name : c.absent)
            EXPECT_TRUE(column(cols, name).isNull()) << name;
    }
    // Nibbles past 9 in a BCD field are taken as they are.
    putBytes(img, 5, 10, hex("1a"));
    EXPECT_EQ(column(decodeUSettings(img, 6686, "1A", 0), "DTR").toInt(), 20);
}

} // namespace

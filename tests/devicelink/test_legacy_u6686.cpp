// The decoder of model 6686 on images built by code: the dive row, its
// settings snapshot and its samples, the walk across the ring's end, the
// refusals; and normal, gauge and free dives saved through the real dialog.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "decoders/UWatch.h"
#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/support/DevImageLegacy.h"
#include "tests/support/DevSim.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace devsim;
using decoders::Detail;
using Global_Functions::GetText;

namespace {

// Turns hex text into the raw bytes that a test places in a line of the image.
QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// A dive of model 6686 at lines sa.. with the given mode, sample code and samples.
struct UDive {
    // The image starts as Comm_Functions::ImageSize zero bytes, so any byte that no line writes
    // reads back as zero.
    QByteArray image = QByteArray(Comm_Functions::ImageSize, '\0');
    // Tests edit these line contents (snapshot, end, tissue, transmitter, samples) before decode,
    // which hands them to placeUDive.
    UDiveLines lines;
    decoders::DeviceDive in;
    // mode becomes DiveMode. code is written to byte 15 of the snapshot, but mode 2 always writes
    // 16 there and ignores code.
    explicit UDive(int mode = 0, int code = 0)
    {
        in.modelCode = 6686;
        in.serial = 123;
        in.firmwareRev = "2C";
        in.entry.DiveMode = uint8_t(mode);
        in.entry.DiveNo = 4;
        in.entry.DiveDate = "2011/02/03";
        in.entry.DiveTime = "08:15";
        // The interval test below reads this byte as the sample interval: 0 gives 2 s steps, 1
        // gives 15 s, 3 and 5 give 60 s, and 16 gives 1 s. 0x12 is refused with 436, and 3 in a
        // free dive with 324.
        lines.snapshot[15] = char(mode == 2 ? 16 : code);
        lines.end = hex("45013000f01400000000007000000000");   // 105 min 30 s, MDEPTH 335, 112 F
        // The sample tests read byte 15 of the second tissue line back as the starting sample
        // TEMP: 70 in the normal dive and 64 on every free-dive row.
        lines.tissue2[15] = char(70);
    }
    // Sets SA, then writes the lines from sa onward with placeUDive. The mode-2 flag picks the
    // free-dive layout. The line placeUDive returns becomes EA, so EA follows the number of sample
    // lines and any wrap past the ring's end.
    decoders::DecodedDive decode(int sa = 1000)
    {
        in.entry.SA = int16_t(sa);
        in.entry.EA = int16_t(placeUDive(image, sa, lines, in.entry.DiveMode == 2));
        return decoders::U_ConvertData(image, in);
    }
};

// Reads one column of the decoded dive row. setting below reads the same way from the settings
// snapshot row.
dao::Variant dive(const decoders::DecodedDive& d, const char* c) { return d.rows.diveValue(c); }
dao::Variant setting(const decoders::DecodedDive& d, const char* c)
{
    return decoders::core::columnValue(d.rows.settings, c);
}
// Gives one int per sample row and -1 where the column is unset, so a test can tell an absent
// value from a written zero.
std::vector<int> column(const decoders::DecodedDive& d, Detail c)
{
    std::vector<int> out;
    for (const auto& s : d.rows.samples)
        out.push_back(s.isSet(c) ? s.get(c).toInt() : -1);
    return out;
}

// A sample at the given depth with NTIME 50. Every other field keeps USample's default.
USample at(int depth)
{
    USample s;
    s.depth = depth;
    s.ntime = 50;
    return s;
}

TEST(U6686Decoder, DiveRowAndSettingsOfEachLayout)
{
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        UDive u(mode);
        const auto d = u.decode();
        ASSERT_EQ(d.refusal, 0);
        // DATATYPE is 16 * mode + 1, so modes 0, 1 and 2 give 1, 17 and 33. The save test expects
        // the same sequence in DIVEDATA.
        EXPECT_EQ(dive(d, "DATATYPE").toInt(), 16 * mode + 1);
        EXPECT_EQ(dive(d, "GAUGEDIVE").toBool(), mode == 1);
        // From the same end line, mode 0 reports 330 while gauge and free dives report 335.
        EXPECT_EQ(dive(d, "MDEPTH").toInt(), mode == 0 ? 330 : 335);
        // 105 minutes and 30 s: the closing step counts the seconds as a minute.
        EXPECT_EQ(dive(d, "BTIME").toInt(), 106);
        EXPECT_EQ(dive(d, "CUSTDATA3").toInt(), 30);
        // Free dives leave TEMP at 0 even though the end line carries 112.
        EXPECT_EQ(dive(d, "TEMP").toInt(), mode == 2 ? 0 : 112);
        EXPECT_EQ(setting(d, "MAXNIBG").toInt(), 0);
        EXPECT_EQ(d.rows.snapshot, mode == 2 ? 16 : 0);
        // A free-dive snapshot fills no DIVESAMPLE column.
        EXPECT_EQ(setting(d, "DIVESAMPLE").isNull(), mode == 2);
    }
    // Units of the snapshot line pick the imperial or metric columns.
    for (bool metric : {false, true}) {
        UDive u;
        // Byte 8 of the snapshot is the units flag. 8 fills the _M columns and 0 the imperial
        // ones, and the other set stays null.
        u.lines.snapshot = hex("2c01000010270a00") + QByteArray(1, char(metric ? 8 : 0)) + hex("0f0000002000");
        // 8 + 1 + 6 bytes make 15, so this zero completes the 16-byte line.
        u.lines.snapshot += char(0);
        const auto d = u.decode();
        EXPECT_EQ(setting(d, metric ? "MAXDEPTH_M" : "MAXDEPTH").toInt(), metric ? 300 : 18);
        EXPECT_TRUE(setting(d, metric ? "MAXDEPTH" : "MAXDEPTH_M").isNull());
        EXPECT_EQ(setting(d, metric ? "TURNPSI_M" : "TURNPSI").toInt(), 10000);
        EXPECT_EQ(setting(d, metric ? "SAFETYDEPTH_M" : "SAFETYDEPTH").toInt(), 2);
        // The free-dive layout uses the same byte-8 flag and writes MAXDEPTH1. SAFETYDEPTH is read
        // under its imperial name in both unit settings.
        UDive f(2);
        f.lines.snapshot = hex("2c010000500060000000000000200010");
        f.lines.snapshot[8] = char(metric ? 8 : 0);
        const auto fd = f.decode();
        EXPECT_EQ(setting(fd, metric ? "MAXDEPTH1_M" : "MAXDEPTH1").toInt(), metric ? 300 : 18);
        EXPECT_EQ(setting(fd, "SAFETYDEPTH").toInt(), 2);
    }
    // Transmitter flags: a set bit is a transmitter off.
    const struct {
        int flags;
        bool t1, t2, t3, recv;
        int bud1;
    } tx[] = {{0x02, false, true, true, false, 1123456}, {0x0E, false, false, false, true, 1123456},
              {0x10, true, true, true, false, 123456}};
    for (const auto& t : tx) {
        UDive u;
        // Byte 9 of the transmitter line is the flag byte. The sample test clears the same byte to
        // turn all three tanks on.
        u.lines.transmitter = hex("000001000002000003") + QByteArray(1, char(t.flags)) + hex("123456000000");
        const auto d = u.decode();
        EXPECT_EQ(dive(d, "TANK1ON").toBool(), t.t1);
        EXPECT_EQ(dive(d, "TANK2ON").toBool(), t.t2);
        EXPECT_EQ(dive(d, "TANK3ON").toBool(), t.t3);
        EXPECT_EQ(dive(d, "RECVON").toBool(), t.recv);
        EXPECT_EQ(setting(d, "BUDTID1").toInt(), t.bud1);
        // BUDTID2 and TID2 do not depend on the flags and are the same in every row.
        EXPECT_EQ(setting(d, "BUDTID2").toInt(), 1000000);
        EXPECT_EQ(dive(d, "TID2").toInt(), 2);
    }
    // End record seconds and depth caps; tissue values; the surface interval.
    const struct {
        int mode;
        const char* end;
        int btime, seconds, mdepth;
    } ends[] = {{0, "45010000e015", 105, -1, 330}, {1, "45017500e015", 106, 15, 350},
                {1, "00000000201c", 0, -1, 401}, {2, "00000000201c", 0, -1, 450}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.end);
        UDive u(e.mode);
        u.lines.end = hex(e.end).leftJustified(16, '\0');
        const auto d = u.decode();
        EXPECT_EQ(dive(d, "BTIME").toInt(), e.btime);
        // A null CUSTDATA3 is mapped to -1 so that unwritten seconds differ from 0 seconds.
        EXPECT_EQ(dive(d, "CUSTDATA3").isNull() ? -1 : dive(d, "CUSTDATA3").toInt(), e.seconds);
        EXPECT_EQ(dive(d, "MDEPTH").toInt(), e.mdepth);
    }
    UDive t;
    t.lines.tissue1 = hex("0c8000ff000000000000000000000000");
    t.lines.tissue2 = hex("00000000100200000512b80b15202846");
    const auto d = t.decode();
    EXPECT_DOUBLE_EQ(dive(d, "N1").toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(dive(d, "N2").toDouble(), 0.99);
    EXPECT_EQ(dive(d, "OTUD").toInt(), 48);
    EXPECT_EQ(dive(d, "STIME").toString(), "12:05");
    EXPECT_EQ(dive(d, "FO2GAS3").toInt(), 40);
}

TEST(U6686Decoder, RefusesWhatItCannotRead)
{
    // An unknown interval code in a normal dive is refused with 436. The same check in a free dive
    // uses 324.
    UDive badCode(0, 0x12);
    EXPECT_EQ(badCode.decode().refusal, 436);
    UDive freeCode(2);
    freeCode.lines.snapshot[15] = 3;
    EXPECT_EQ(freeCode.decode().refusal, 324);
    // Lines outside the ring, and a header so near the end that a walk
    // without a wrap would take the whole ring.
    for (const auto& [sa, ea] : std::initializer_list<std::pair<int, int>> {{100, 200}, {1000, 4064}, {4060, 4063}}) {
        // SA and EA are set by hand and U_ConvertData is called directly, so nothing is placed and
        // only the addresses decide the refusal.
        UDive u;
        u.in.entry.SA = int16_t(sa);
        u.in.entry.EA = int16_t(ea);
        EXPECT_EQ(decoders::U_ConvertData(u.image, u.in).refusal, 436) << sa << " " << ea;
    }
}

TEST(U6686Decoder, SamplesSwitchesAndPressures)
{
    // Interval code 0, so each sample adds 2 s.
    UDive u(0, 0);
    u.lines.end = hex("00000000200600000000004500000000");   // MDEPTH 98, TEMP 69
    u.lines.tissue2[15] = char(70);
    u.lines.transmitter[9] = char(0x00);                     // all three transmitters on
    USample s = at(40);
    u.lines.samples = {uSwitchSlot(2, false, 600, 2848, 32, 0),   // before any sample: ORDNO 0
                       uPressureSlot(3000),
                       QByteArray(8, '\0')};
    s.pressureDrop = 5;
    s.tempStep = 2;
    s.rising = true;
    u.lines.samples.push_back(uSampleSlot(s));                     // 2 s, 2995 psi, 72 F
    s.lostLink = true;
    s.rising = false;
    u.lines.samples.push_back(uSampleSlot(s));                     // 4 s, lost: 0, 70 F
    s.lostLink = false;
    // At 120 the depth is deeper than the end line's MDEPTH 98, and row 3 of DEPTH reads 98.
    s.depth = 120;                                                 // deeper than MDEPTH
    s.vari = 3;
    // The high bits (2) of 0x2AB go to VARI as 2 * 16 on top of the ascent rate 3. The low byte
    // 0xAB goes to ATRM.
    s.airTime = 0x2AB;
    u.lines.samples.push_back(uSampleSlot(s));                     // 6 s, 2990, 69 F (floor)
    // The dive is already on tank 2, so this switch keeps its tank. The next one moves to tank 1.
    u.lines.samples.push_back(uSwitchSlot(2, false, 2000, 1000, 50, 60));   // keeps tank 2
    u.lines.samples.push_back(uSwitchSlot(1, false, 2000, 1000, 50, 60));
    s = at(60);
    u.lines.samples.push_back(uSampleSlot(s));
    const auto d = u.decode();
    ASSERT_EQ(d.refusal, 0);
    // The leading switch takes ORDNO 0. Switch rows repeat the previous BTIME, which is why 6
    // appears three times.
    EXPECT_EQ(column(d, Detail::ORDNO), (std::vector<int> {0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(column(d, Detail::BTIME), (std::vector<int> {0, 2, 4, 6, 6, 6, 8}));
    EXPECT_EQ(column(d, Detail::SWITCHED), (std::vector<int> {-1, 0, 0, 0, 0, -1, 0}));
    // The first switch's new pressure 2848 starts NEWSPSI. The lost-link row shows 0, and after
    // the switches every row carries their 1000.
    EXPECT_EQ(column(d, Detail::NEWSPSI), (std::vector<int> {2848, 2995, 0, 2990, 1000, 1000, 1000}));
    EXPECT_EQ(column(d, Detail::OLDEPSI)[0], 600);
    // TEMP starts at the tissue byte 70, rises by the step to 72, falls back to 70, then stops at
    // the end line's 69.
    EXPECT_EQ(column(d, Detail::TEMP), (std::vector<int> {70, 72, 70, 69, 69, 69, 69}));
    EXPECT_EQ(column(d, Detail::DEPTH), (std::vector<int> {0, 40, 40, 98, 60, 60, 60}));
    EXPECT_EQ(column(d, Detail::TANKNO), (std::vector<int> {2, 2, 2, 2, 2, 1, 1}));
    // A switch that keeps its tank names no gas.
    EXPECT_EQ(column(d, Detail::FO2)[4], 0);
    EXPECT_EQ(column(d, Detail::FO2)[5], 50);
    // VARI: the ascent rate and the air time's high bits; ATRM its low byte.
    EXPECT_EQ(column(d, Detail::VARI)[3], 3 + 2 * 16);
    EXPECT_EQ(column(d, Detail::ATRM)[3], 0xAB);
    // The switch before the first sample has no sample to repeat.
    EXPECT_EQ(column(d, Detail::TLBG)[0], 0);
    EXPECT_NEAR(dive(d, "AVGDEPTH").toDouble(), (40 + 40 + 98 + 60) / 6.0, 1e-9);
    // SPSI2 comes from the first switch, which happens before any sample. EPSI2 comes from the
    // later switches' 2000.
    EXPECT_EQ(dive(d, "SPSI2").toInt(), 2848);
    EXPECT_EQ(dive(d, "EPSI2").toInt(), 2000);
    EXPECT_EQ(dive(d, "EPSI").toInt(), 1000);   // the running pressure at the end

    // Interval codes: 2, 15, 30, 60 s, free dives 1 s, and 60 s for the codes
    // that have none.
    for (const auto& [code, step] : std::initializer_list<std::pair<int, int>> {{0, 2}, {1, 15}, {3, 60}, {5, 60}, {16, 1}}) {
        // Free dives use mode 2, whose snapshot byte is always 16. Every other code runs a normal
        // dive.
        UDive c(code == 16 ? 2 : 0, code);
        for (int i = 0; i < 3; ++i)
            c.lines.samples.push_back(code == 16 ? uFreeSlot(10, 0, 5, 0) : uSampleSlot(at(10)));
        if (code == 16)
            c.lines.samples.push_back(QByteArray(4, '\0'));
        EXPECT_EQ(column(c.decode(), Detail::BTIME), (std::vector<int> {step, 2 * step, 3 * step})) << code;
    }
}

TEST(U6686Decoder, FreeDivesAndTheRingEnd)
{
    UDive f(2);
    f.lines.end = hex("0000000020010000");   // MDEPTH 18
    f.lines.tissue2[15] = char(64);
    // The first slot's 300 shows up as NTIME on row 0. It is also the only row with VSTATUS 1 and
    // O2BG 5, and the dive row's VIOLATION is 1.
    f.lines.samples = {uFreeSlot(10, 0, 300, 9), uFreeSlot(18, 4, 0, 2), uFreeSlot(17, 8, 0, 2), QByteArray(4, '\0')};
    const auto d = f.decode();
    EXPECT_EQ(column(d, Detail::TLBG), (std::vector<int> {8, 2, 2}));
    EXPECT_EQ(column(d, Detail::VSTATUS), (std::vector<int> {1, 0, 0}));
    EXPECT_EQ(column(d, Detail::O2BG), (std::vector<int> {5, 0, 0}));
    EXPECT_EQ(column(d, Detail::FO2), (std::vector<int> {0, 0, 0}));
    EXPECT_EQ(column(d, Detail::NTIME)[0], 300);
    EXPECT_EQ(column(d, Detail::TEMP), (std::vector<int> {64, 64, 64}));
    EXPECT_EQ(dive(d, "VIOLATION").toInt(), 1);
    // Free dives carry no tank pressure, so SPSI stays 0.
    EXPECT_EQ(dive(d, "SPSI").toInt(), 0);

    // Across the ring's end: samples 4004..4063 then 164..199; a header at
    // 4061 reads its last header line at 164 and walks from 165.
    for (const auto& [sa, first, count] : std::initializer_list<std::tuple<int, int, int>> {{4000, 4004, 96 * 2}, {4061, 165, 135 * 2}}) {
        SCOPED_TRACE(sa);
        UDive w;
        w.lines.end = hex("00000000200600000000004500000000");
        // Each line holds two sample slots. 96 lines from 4000 wrap to EA 200, and 135 lines from
        // 4061 wrap to EA 300.
        const int lines = sa == 4000 ? 96 : 135;
        for (int i = 0; i < 2 * lines; ++i)
            w.lines.samples.push_back(uSampleSlot(at(i % 50 + 1)));
        const auto wd = w.decode(sa);
        EXPECT_EQ(w.in.entry.EA, sa == 4000 ? 200 : 300);
        EXPECT_EQ(int(wd.rows.samples.size()), count);
        // Without a leading switch, ORDNO counts from 1, so the last row's ORDNO equals the row
        // count.
        EXPECT_EQ(wd.rows.samples.back().get(Detail::ORDNO).toInt(), count);
        (void)first;
    }
}

TEST(U6686Decoder, TheDiveTimeRisesToTheLastSample)
{
    const struct {
        int samples;
        const char* end;
        int btime, seconds;
    } cases[] = {{63, "01000300000000000000000000000000", 3, 6}, {60, "0000000000000000", 2, 0}};
    for (const auto& c : cases) {
        UDive u(0, 0);   // 2 s
        u.lines.end = hex(c.end).leftJustified(16, '\0');
        // Both cases get 0x06 in byte 5, the same byte the depth tests' end lines carry there.
        u.lines.end[5] = char(0x06);
        for (int i = 0; i < c.samples; ++i)
            u.lines.samples.push_back(uSampleSlot(at(10)));
        // An odd sample count leaves half a line, which is filled with zero bytes.
        if (c.samples % 2)
            u.lines.samples.push_back(QByteArray(8, '\0'));
        const auto d = u.decode();
        EXPECT_EQ(dive(d, "BTIME").toInt(), c.btime) << c.samples;
        // Seconds the end record left unwritten keep the log's default, 0.
        const dao::Variant seconds = dive(d, "CUSTDATA3");
        EXPECT_EQ(seconds.isNull() ? 0 : seconds.toInt(), c.seconds) << c.samples;
    }
}

} // namespace

namespace {

// Each test gets a fresh log in a temporary folder, resource keys, reset globals, a serial
// simulator and a shown CommFrm.
class U6686SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        // Both keys come from string resources and are cleared again in TearDown.
        ScrambleKey = StringResources::LoadResString(9999);
        DbPassword = StringResources::LoadResString(10000);
        BaseLTDN = 1;
        CommMode = 3;
        AddDiveChoice = 15;
        NewLTDN = 1;
        DivesAdded = false;
        DefaultCylinderID = 0;
        // The data folder is emptied so files from earlier runs cannot reach the save.
        QDir(paths::dataFolder()).removeRecursively();
        sim = std::make_unique<Simulator>();
        // The simulator's port path is put in KEELBOOK_PORT before the dialog is created. TearDown
        // removes it.
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        frm = std::make_unique<CommFrm>();
        frm->show();
        ModelCode = 6686;
        ModelName = "U 6686";
    }
    void TearDown() override
    {
        // The dialog is released before the simulator it was built against, and then the shared
        // log state is reset.
        frm.reset();
        sim.reset();
        resetLogState();
        ScrambleKey.clear();
        DbPassword.clear();
        qunsetenv("KEELBOOK_PORT");
    }
    // Puts the dives into the dialog's image and list, ticked.
    void list(std::vector<UDive>& dives)
    {
        QByteArray& image = frm->linkState().DeviceImage;
        int sa = 1000;
        for (size_t i = 0; i < dives.size(); ++i) {
            UDive& u = dives[i];
            DiveIndexEntry& e = frm->Entries[i];
            e = u.in.entry;
            // The dives get times 08:00, 09:00, 10:00, so ordering by DIVETIME follows list order.
            e.DiveTime = QStringLiteral("%1:00").arg(8 + int(i), 2, 10, QLatin1Char('0'));
            e.SA = int16_t(sa);
            e.EA = int16_t(placeUDive(image, sa, u.lines, e.DiveMode == 2));
            // Each dive starts on the line after the previous dive's EA, all in the dialog's own
            // image.
            sa = e.EA + 1;
            const QString key = QString::number(i + 1);
            // Keys start at "1". After saving, the tests read the captions under 1000 plus that
            // number.
            frm->DivesList().add(key, key);
            frm->DivesList().item(key).setPressed(true);
            frm->DivesList_ItemClick(key);
        }
        // Matches the serial the UDive entries carry, which the save test checks in MODELSERNO.
        frm->ConnectedSerial = 123;
    }
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }

    testsupport::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<CommFrm> frm;
};

TEST_F(U6686SaveTest, NormalGaugeAndFreeDivesSaveThroughTheSaveLoop)
{
    // One dive per mode, with interval codes 1, 0 and the free-dive 16.
    std::vector<UDive> dives {UDive(0, 1), UDive(1, 0), UDive(2)};
    for (int i = 0; i < 6; ++i) {
        dives[0].lines.samples.push_back(uSampleSlot(at(20 + i)));
        dives[1].lines.samples.push_back(uSampleSlot(at(30)));
        dives[2].lines.samples.push_back(uFreeSlot(15, 2, 0, 1));
    }
    // The switch makes dive 0 seven detail rows, which is why the count below is 7 + 6 + 6 and one
    // row is switched.
    dives[0].lines.samples.insert(dives[0].lines.samples.begin() + 2, uSwitchSlot(2, false, 2000, 3000, 32, 22));
    list(dives);
    frm->mnuSaveDives_Click();
    for (int k = 1; k <= 3; ++k)
        EXPECT_EQ(frm->DivesList().item(QString::number(k + 1000)).caption(), GetText(542)) << k;
    EXPECT_EQ(count("Select count(*) from DIVEDATA where MODELID = 6686 and MODELSERNO = 123"), 3);
    EXPECT_EQ(LogDatabase->scalar("Select group_concat(DATATYPE) from (Select DATATYPE from DIVEDATA order by "
                                  "DIVETIME)").toString(),
              "1,17,33");
    EXPECT_EQ(count("Select count(*) from DIVE_DC_SETTINGS where DIVEID > 0"), 3);
    EXPECT_EQ(count("Select count(*) from DIVEDETAILS"), 7 + 6 + 6);
    EXPECT_EQ(count("Select count(*) from DIVEDETAILS where SWITCHED <> 0"), 1);
    EXPECT_TRUE(DivesAdded);
}

TEST_F(U6686SaveTest, ARefusedOrFailingDiveLeavesEveryTableAsItWas)
{
    // The first dive is refused for its code 0x12. The second decodes, but the trigger below makes
    // its save fail.
    std::vector<UDive> dives {UDive(0, 0x12), UDive(0, 0)};
    dives[1].lines.samples = {uSampleSlot(at(20)), uSampleSlot(at(21))};
    list(dives);
    char* error = nullptr;
    // Aborting the insert of ORDNO 2 fails the second dive after its first detail row, so the
    // check below shows that the partial write is undone.
    ASSERT_EQ(sqlite3_exec(LogDatabase->handle(),
                           "CREATE TRIGGER fail_details BEFORE INSERT ON DIVEDETAILS WHEN NEW.ORDNO = 2 "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, &error),
              SQLITE_OK);
    // Counts five tables into one string so the state before and after saving compares in one
    // assertion.
    const auto tables = [&] {
        QStringList n;
        for (const char* t : {"DIVEDATA", "DIVEDETAILS", "DIVE_DC_SETTINGS", "DIVE_CYLINDERS", "ACCESSORY"})
            n << QString::number(count(QString("Select count(*) from %1").arg(t)));
        return n.join(',');
    };
    const QString before = tables();
    frm->mnuSaveDives_Click();
    EXPECT_EQ(frm->DivesList().item("1001").caption(), GetText(543));
    EXPECT_EQ(frm->DivesList().item("1002").caption(), GetText(543));
    QStringList asked;
    for (const auto& a : msgbox::asked())
        asked << a.prompt;
    // One prompt per dive, in list order: 436 for the refusal and 281 for the failed save.
    EXPECT_EQ(asked, (QStringList {GetText(436), GetText(281)}));
    EXPECT_EQ(tables(), before);
}

} // namespace

namespace {

// Both 16-bit words come out as 32767, the largest signed 16-bit value, rather than as negative or
// wrapped numbers.
TEST(U6686Decoder, SixteenBitSettingsKeepTheColumnsTop)
{
    UDive u;
    u.lines.snapshot = hex("00000000ffff008000000000000000");
    // Completes the 16-byte snapshot line, as in the units test.
    u.lines.snapshot += char(0);
    const auto d = u.decode();
    EXPECT_EQ(setting(d, "TURNPSI").toInt(), 32767);
    EXPECT_EQ(setting(d, "ENDPSI").toInt(), 32767);
}

} // namespace

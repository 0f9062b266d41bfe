// Saving SELLIX, MORVO and QUENTARO dives through the real transfer dialog,
// offscreen, from the simulated dive computer on a pseudo-terminal into real
// logs made from the template: each choice of the add-dive dialog, a second
// save, failures at every stage, refusals, and kbdevsim's SELLIX demo.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace devsim;
using Global_Functions::GetText;
using testsupport::waitFor;

namespace {

// A model under test: name goes into ModelName before the download, identity is written into the
// image, and code is the MODELID the saved dives must carry. The identity's last two characters
// are the expected FIRMWAREREV, for example "2B" for SELLIX.
struct Family {
    const char* name;
    const char* identity;
    int code;
};
const Family Sellix {"SELLIX", "KOSELLIX 2B", 6866};
const Family Morvo {"MORVO", "KORMORVO 1C", 6978};
const Family Quentaro {"QUENTARO", "QUENTARO 3A", 6979};

// Three dives of 14 July 2010: a normal dive across the ring's end with a
// switch to tank 2 and a surface interval (08:45), a gauge dive (13:20) and
// a free dive (16:00).
Image threeDives(const Family& f)
{
    ImageBuilder b(Group::B);
    b.identity(f.identity);
    b.serialNumber(654321);
    DiveEntry e;
    e.date = QDate(2010, 7, 14);

    // The third argument matches the saved row counts checked later (30 samples here, 12 and 24
    // below), and 66 is the MDEPTH the normal dive must get.
    DiveLines normal = sellixDive(f.code, 0, 30, 66);
    SellixTransmitters tx;
    tx.tid[0] = 111111;
    tx.tid[1] = 222222;
    tx.tankFlags = 0x08;   // tanks 1 and 2
    normal.line1 = sellixTransmitterLine(tx);
    // The switch is inserted at index 10, and the surface entry at index 21 of the list as it
    // stands after that insertion.
    normal.samples.insert(normal.samples.begin() + 10, sellixSwitch(2, 50, 40, 0, 2900, 3100));
    normal.samples.insert(normal.samples.begin() + 21, sellixSurface(0, 20));
    // The ring starts near its end so that the first dive runs across it.
    b.startRingAt(4050);
    e.time = QTime(8, 45);
    e.number = 1;
    b.addDive(e, normal);

    e.time = QTime(13, 20);
    e.number = 2;
    // The mode is set only from the second dive on, and it carries over, so the third dive sets
    // its own.
    e.mode = 1;
    b.addDive(e, sellixDive(f.code, 1, 12, 120));

    e.time = QTime(16, 0);
    e.number = 3;
    e.mode = 2;
    b.addDive(e, sellixDive(f.code, 2, 24, 33));
    return b.build();
}

// Fixture for the SELLIX family's tests; download() puts a dialog with the three listed dives over
// a fresh simulator, and the helpers below read the resulting log.
class SaveSellixTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        ScrambleKey = StringResources::LoadResString(9999);
        DbPassword = StringResources::LoadResString(10000);
        // BaseLTDN, DivesAdded and SelectedModel are reset as well, so no test inherits them from
        // an earlier one.
        BaseLTDN = 1;
        CommMode = 3;
        AddDiveChoice = 15;
        NewLTDN = 1;
        DivesAdded = false;
        DefaultCylinderID = 0;
        // Removing the data folder starts each test without anything an earlier test left there.
        SelectedModel.clear();
        QDir(paths::dataFolder()).removeRecursively();
    }
    void TearDown() override
    {
        // The dialog is released before the simulator, and the port variable is unset last.
        frm.reset();
        sim.reset();
        resetLogState();
        ScrambleKey.clear();
        DbPassword.clear();
        qunsetenv("KEELBOOK_PORT");
    }
    void download(const Family& f, const Image& image)
    {
        ModelName = f.name;
        sim = std::make_unique<Simulator>(image);
        ASSERT_TRUE(sim->isValid());
        // The dialog opens the port named by KEELBOOK_PORT, here the slave side of the simulator's
        // pseudo-terminal.
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        frm = std::make_unique<CommFrm>();
        frm->show();
        frm->link().PauseScale = 0.05;
        // Start runs the whole download, and the three-key check confirms all three dives were
        // listed before any save.
        frm->mnuStart_Click();
        ASSERT_EQ(frm->DivesList().keys(), (QStringList {"1", "2", "3"}));
        // Clearing here keeps any prompts from the download out of the later msgbox::asked()
        // checks.
        testsupport::clearRecords();
    }
    void tick(std::initializer_list<int> keys)
    {
        for (int k : keys) {
            frm->DivesList().item(QString::number(k)).setPressed(true);
            frm->DivesList_ItemClick(QString::number(k));
        }
    }
    QString statusOf(int key) { return frm->DivesList().item(QString::number(key + 1000)).caption(); }
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }
    long long diveAt(const QString& time)
    {
        // The times are distinct in every test, so the time selects one dive. With no match, the
        // scalar's value is converted as it stands.
        return LogDatabase->scalar("Select DIVEID from DIVEDATA where DIVETIME = ?", {time}).toLongLong();
    }
    QVariant value(long long dive, const char* column)
    {
        return testsupport::diveValue(*LogDatabase, dive, column).toQVariant();
    }
    // sqlite3_exec works on the log's own handle, so trigger statements fail the test at once with
    // SQLite's error text. sqlite3_free on null does nothing.
    void sql(const QString& text)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(LogDatabase->handle(), text.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    // Snapshot of every field of the four per-dive tables in rowid order, with nulls marked as
    // "<null>". Equal snapshots mean a failed or refused save changed no row.
    QString perDiveTables()
    {
        QStringList out;
        for (const char* table : {"DIVEDATA", "DIVE_DC_SETTINGS", "DIVEDETAILS", "DIVE_CYLINDERS"}) {
            auto rs = LogDatabase->openRecordset(QString("Select * from %1 order by rowid").arg(table),
                                                 dao::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext())
                for (int i = 0; i < rs->fieldCount(); ++i)
                    out << rs->value(i).toStringOr("<null>");
        }
        return out.join('|');
    }

    testsupport::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<CommFrm> frm;
};

TEST_F(SaveSellixTest, EachModelSavesItsDivesWithEachChoice)
{
    const struct {
        const Family* family;
        int choice;
        int newLtdn;
    } cases[] = {{&Sellix, 15, 3}, {&Morvo, 9, 1}, {&Quentaro, 11, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family->name);
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        LogDatabase->execute("Delete from DIVE_DC_SETTINGS where DIVEID > 0");
        // The existing dives fall before and after 14 July 2010, so ordering by LIFETIMEDIVENO
        // must place the three new dives between 2010/06/01 and 2011/01/01 for each choice.
        for (const auto& [date, ltdn] : std::initializer_list<std::pair<const char*, int>> {{"2009/05/01", 1},
                                                                                             {"2010/06/01", 2},
                                                                                             {"2011/01/01", 3}})
            testsupport::addDive(*LogDatabase, {{"DIVEDATE", QString(date)}, {"DIVETIME", QString("10:00")},
                                                {"LIFETIMEDIVENO", ltdn}});
        AddDiveChoice = uint8_t(c.choice);
        NewLTDN = c.newLtdn;
        DivesAdded = false;
        download(*c.family, threeDives(*c.family));
        tick({1, 2, 3});
        frm->mnuSaveDives_Click();

        EXPECT_TRUE(msgbox::asked().empty());
        // DivesAdded is cleared before the save, so this checks that the save itself set it.
        EXPECT_TRUE(DivesAdded);
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(statusOf(k), GetText(542)) << k;
        auto rs = LogDatabase->openRecordset("Select DIVEDATE, DIVETIME from DIVEDATA order by LIFETIMEDIVENO",
                                             dao::RecordsetType::Snapshot);
        QStringList order;
        for (; !rs->eof(); rs->moveNext())
            order << rs->value(0).toString() + " " + rs->value(1).toString();
        EXPECT_EQ(order, (QStringList {"2009/05/01 10:00", "2010/06/01 10:00", "2010/07/14 08:45", "2010/07/14 13:20",
                                        "2010/07/14 16:00", "2011/01/01 10:00"}));

        const long long normal = diveAt("08:45");
        const long long gauge = diveAt("13:20");
        const long long freeDive = diveAt("16:00");
        // MORVO (6978) is the one model whose normal dive must keep zero second-tank transmitter
        // and pressures, while SELLIX and QUENTARO carry the switch's 3100 and 2900.
        const bool pressures = c.family->code != 6978;
        EXPECT_EQ(value(normal, "MODELID").toInt(), c.family->code);
        EXPECT_EQ(value(normal, "MODELSERNO").toInt(), 654321);
        EXPECT_EQ(value(normal, "FIRMWAREREV").toString(), QString(c.family->identity).right(2));
        EXPECT_EQ(value(normal, "DATATYPE").toInt(), 1);
        EXPECT_EQ(value(normal, "TID2").toInt(), pressures ? 222222 : 0);
        EXPECT_EQ(value(normal, "SPSI2").toInt(), pressures ? 3100 : 0);
        EXPECT_EQ(value(normal, "EPSI").toInt(), pressures ? 2900 : 0);
        EXPECT_EQ(value(normal, "MDEPTH").toInt(), 66);
        EXPECT_EQ(value(gauge, "DATATYPE").toInt(), 17);
        EXPECT_EQ(value(gauge, "GAUGEDIVE").toInt(), -1);
        EXPECT_EQ(value(freeDive, "DATATYPE").toInt(), 33);
        EXPECT_EQ(value(freeDive, "SNAPSHOT").toInt(), 16);
        // 30 samples, the switch and 10 rows at the surface.
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(normal)), 41);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1 and SWITCHED <> 0").arg(normal)), 1);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1 and DEPTH = 0").arg(normal)), 10);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(gauge)), 12);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(freeDive)), 24);
        // Exactly one settings row per saved dive, besides the log's own rows at DIVEID 0 or
        // below.
        EXPECT_EQ(count("Select count(*) from DIVE_DC_SETTINGS where DIVEID > 0"), 3);
        EXPECT_EQ(LogDatabase->scalar("Select PO21 from DIVE_DC_SETTINGS where DIVEID = ?", {normal}).toInt(), 0);
        frm.reset();
    }
}

TEST_F(SaveSellixTest, ASecondSaveAddsANewDive)
{
    download(Quentaro, threeDives(Quentaro));
    tick({1});
    frm->mnuSaveDives_Click();
    ASSERT_EQ(statusOf(1), GetText(542));
    const long long first = diveAt("08:45");
    // LIFETIMEDIVENO is left out, so renumbering by the second save cannot change the comparison,
    // and only the dive's own fields must stay the same.
    const auto rowsOf = [&](long long dive) {
        QStringList out;
        for (const char* table : {"DIVEDATA", "DIVE_DC_SETTINGS", "DIVEDETAILS"}) {
            auto rs = LogDatabase->openRecordset(QString("Select * from %1 where DIVEID = ? order by rowid").arg(table),
                                                 {dao::Variant(dive)}, dao::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext())
                for (int i = 0; i < rs->fieldCount(); ++i)
                    if (rs->fieldName(i).compare("LIFETIMEDIVENO", Qt::CaseInsensitive) != 0)
                        out << rs->value(i).toStringOr("<null>");
        }
        return out;
    };
    // The first dive's rows are captured after the first save and compared after dive 3 is saved.
    const QStringList before = rowsOf(first);
    tick({3});
    frm->mnuSaveDives_Click();
    EXPECT_EQ(statusOf(3), GetText(542));
    EXPECT_EQ(rowsOf(first), before);
    // Two dives in the log means the second save added the free dive and did not copy or replace
    // the first.
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 2);
    EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(diveAt("16:00"))), 24);
}

TEST_F(SaveSellixTest, AFailingStageLeavesTheLogAsItWasAndTheNextDiveStillSaves)
{
    // Rows of the other tables are tied to the 08:45 dive through their DIVEID, so only the first
    // dive's stages fail.
    const char* owner = "(Select DIVETIME from DIVEDATA where DIVEID = NEW.DIVEID) = '08:45'";
    const struct {
        const char* stage;
        QString trigger;
        int choice;
        int message;
    } cases[] = {
        {"insert", "BEFORE INSERT ON DIVEDATA WHEN NEW.DIVETIME = '08:45'", 15, 281},
        {"settings", QString("BEFORE INSERT ON DIVE_DC_SETTINGS WHEN ") + owner, 9, 302},
        {"a sample", QString("BEFORE INSERT ON DIVEDETAILS WHEN NEW.ORDNO = 4 AND ") + owner, 15, 281},
        {"a surface row", QString("BEFORE INSERT ON DIVEDETAILS WHEN NEW.NTIME = 599 AND ") + owner, 11, 302},
        {"the row update", "BEFORE UPDATE ON DIVEDATA WHEN NEW.DIVETIME = '08:45'", 15, 281},
        {"cylinders", QString("BEFORE INSERT ON DIVE_CYLINDERS WHEN ") + owner, 11, 302},
        {"gear", "BEFORE UPDATE OF GEAR ON DIVEDATA WHEN NEW.DIVETIME = '08:45'", 9, 302},
    };
    // An owner with a default gear and a default cylinder ID lets the gear and cylinders cases
    // reach the statements their triggers abort.
    LogDatabase->execute("Insert into USERINFO (NAME, USERTYPE, DEFAULTGEAR) values ('Owner', 1, 'Warm')");
    LogDatabase->execute("Insert into GEARS (NAME, SUIT) values ('Warm', 'Shorty')");
    DefaultCylinderID = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        LogDatabase->execute("Delete from DIVE_CYLINDERS");
        LogDatabase->execute("Delete from DIVE_DC_SETTINGS where DIVEID > 0");
        testsupport::addDive(*LogDatabase, {{"DIVEDATE", QString("2009/01/01")}, {"DIVETIME", QString("08:00")},
                                            {"LIFETIMEDIVENO", 1}});
        // Taken after seeding the one older dive and before the trigger, this is what a failed
        // save must leave unchanged.
        const QString before = perDiveTables();
        sql("CREATE TRIGGER fail " + c.trigger + " BEGIN SELECT RAISE(ABORT, 'made to fail'); END");
        AddDiveChoice = uint8_t(c.choice);
        // With the seeded dive numbered 1, choice 15 expects the next number 2.
        NewLTDN = c.choice == 15 ? 2 : 1;
        download(Sellix, threeDives(Sellix));
        tick({1});
        frm->mnuSaveDives_Click();
        ASSERT_EQ(msgbox::asked().size(), 1u);
        EXPECT_EQ(msgbox::asked()[0].prompt, GetText(c.message));
        EXPECT_EQ(msgbox::asked()[0].title, GetText(280));
        EXPECT_EQ(statusOf(1), GetText(543));
        EXPECT_EQ(perDiveTables(), before);
        // The next dive saves.
        testsupport::clearRecords();
        tick({2});
        frm->mnuSaveDives_Click();
        EXPECT_TRUE(msgbox::asked().empty());
        EXPECT_EQ(statusOf(2), GetText(542));
        // The seeded dive and dive 2 are the only rows, so the failed 08:45 dive left no row
        // behind.
        EXPECT_EQ(count("Select count(*) from DIVEDATA"), 2);
        // The trigger is dropped so the next case can create a new one named fail.
        sql("DROP TRIGGER fail");
        frm.reset();
    }
}

TEST_F(SaveSellixTest, UnreadableDivesAreRefusedBeforeAnythingIsWritten)
{
    // Both bad dives are made after the download, so the list still shows all three, and the
    // refusal has to happen at save time.
    download(Morvo, threeDives(Morvo));
    // The gauge dive's sample-rate code has bits the device never sets.
    frm->linkState().DeviceImage[frm->Entries[1].SA * 17 + 15] = char(0x21);
    AddDiveChoice = 9;
    LogDatabase->execute("Delete from DIVEDATA");
    testsupport::addDive(*LogDatabase, {{"DIVEDATE", QString("2011/01/01")}, {"DIVETIME", QString("08:00")},
                                        {"LIFETIMEDIVENO", 1}});
    // The snapshot is taken after the seeding, so it shows the log that both refusals must leave
    // unchanged.
    const QString before = perDiveTables();
    // The free dive's index entry points past the ring.
    frm->Entries[2].EA = 4070;
    tick({2, 3});
    frm->mnuSaveDives_Click();
    // Both dives are refused with the same prompt and title, one prompt per dive.
    ASSERT_EQ(msgbox::asked().size(), 2u);
    for (const auto& asked : msgbox::asked()) {
        EXPECT_EQ(asked.prompt, GetText(436));
        EXPECT_EQ(asked.title, GetText(280));
    }
    EXPECT_EQ(statusOf(2), GetText(543));
    EXPECT_EQ(statusOf(3), GetText(543));
    EXPECT_EQ(perDiveTables(), before);
}

TEST_F(SaveSellixTest, ADiverDownloadsFromKbdevsimsSellixDemo)
{
    // The demo runs as kbdevsim's own process rather than an in-test simulator, and its first
    // output line is the port to open.
    QProcess devsimProcess;
    devsimProcess.start(QStringLiteral(KB_KBDEVSIM), {QStringLiteral("--sellix")});
    ASSERT_TRUE(devsimProcess.waitForStarted());
    // The wait ends once a whole line can be read, so readLine returns the full port path.
    ASSERT_TRUE(waitFor([&] { return devsimProcess.canReadLine(); }));
    const QString port = QString::fromUtf8(devsimProcess.readLine()).trimmed();
    qputenv("KEELBOOK_PORT", port.toUtf8());
    ModelName = "SELLIX";
    frm = std::make_unique<CommFrm>();
    frm->show();
    frm->mnuStart_Click();
    ASSERT_EQ(frm->DivesList().keys().size(), 3);
    // Every listed dive is selected through the menu rather than through tick.
    frm->mnuAllDives_Click();
    frm->mnuSaveDives_Click();
    EXPECT_EQ(count("Select count(*) from DIVEDATA where MODELSERNO = 654321 and MODELID = 6866"), 3);
    // 80 samples, a switch and 15 rows at the surface; 60 and 40 samples.
    EXPECT_EQ(count("Select count(*) from DIVEDETAILS"), 80 + 1 + 15 + 60 + 40);
    // The dialog is closed through its menu, and the test waits until it is hidden before stopping
    // kbdevsim.
    frm->mnuClose_Click();
    ASSERT_TRUE(waitFor([&] { return !frm->isVisible(); }));
    devsimProcess.terminate(); // it serves until a signal stops it
    EXPECT_TRUE(devsimProcess.waitForFinished());
}

} // namespace

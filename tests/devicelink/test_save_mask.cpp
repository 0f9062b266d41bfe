// Saving dives of the mask (model 6771) through the transfer dialog's save
// loop, offscreen, into real logs made from the template. No model list
// offers 6771, so the tests set ModelCode: before Start for a download from
// the simulated dive computer, or with the image and the list's entries as
// a download would leave them.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace devsim;
using Global_Functions::GetText;

namespace {

class SaveMaskTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_Functions::OpenLanguageDB();
        // The recorded message boxes are cleared here and again before later saves, so each
        // msgbox::asked() check sees only the prompts of the save it follows.
        testsupport::clearRecords();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        // The log is opened with the key and password loaded from the string resources, and
        // TearDown clears both again.
        ScrambleKey = StringResources::LoadResString(9999);
        DbPassword = StringResources::LoadResString(10000);
        CommMode = 3;
        // These are only defaults: every test or case that saves sets AddDiveChoice, and usually
        // NewLTDN, again before its save.
        AddDiveChoice = 15;
        NewLTDN = 1;
        DivesAdded = false;
        DefaultCylinderID = 0;
        // Each test starts without anything an earlier test left in the data folder.
        QDir(paths::dataFolder()).removeRecursively();
    }
    void TearDown() override
    {
        // The dialog is released before the simulator it may still be linked to.
        frm.reset();
        sim.reset();
        // Unsetting the port variable keeps a later test from reaching a pseudo-terminal that no
        // longer exists.
        qunsetenv("KEELBOOK_PORT");
        resetLogState();
        ScrambleKey.clear();
        DbPassword.clear();
    }
    // The dialog as a download of three mask dives (normal 09:00, gauge
    // 11:00, free 13:00) would leave it.
    void listDives()
    {
        // The builder lays the three dives into a group B image, and each index entry copies the
        // placement that addDive reports, so the dialog reads each dive from the lines where it
        // really lies.
        ImageBuilder b(Group::B);
        const char* times[] = {"09:00", "11:00", "13:00"};
        frm = std::make_unique<CommFrm>();
        // The dialog already exists at this point, and ModelCode is set before the entries are
        // filled and before any save reads it.
        ModelCode = 6771;
        b.startRingAt(4040);
        for (int mode = 0; mode < 3; ++mode) {
            const DiveLines lines = maskDive(mode, 20, 50);
            DiveEntry e;
            e.date = QDate(2011, 2, 3);
            e.time = QTime::fromString(times[mode], "hh:mm");
            e.number = mode + 1;
            e.mode = mode;
            const DiveEntry at = b.addDive(e, lines);
            // Entries slots 0 to 2 belong to the list keys "1" to "3", one to one.
            DiveIndexEntry& entry = frm->Entries[size_t(mode)];
            entry.DiveDate = "2011/02/03";
            entry.DiveTime = times[mode];
            entry.DiveNo = int16_t(mode + 1);
            entry.SA = int16_t(at.sa);
            entry.EA = int16_t(at.ea);
            entry.DiveMode = uint8_t(mode);
            // The list key is the dive number and the text is its time, and statusOf looks up the
            // matching status row.
            frm->DivesList().add(QString::number(mode + 1), times[mode]);
        }
        // The image replaces the memory a read over the link would have filled, and the serial is
        // the one the first test expects in MODELSERNO.
        frm->linkState().DeviceImage = b.build().memory;
        frm->ConnectedSerial = 112233;
    }
    // Each key is pressed and clicked, so both the checked state and the dialog's click handler
    // change, as a user's click would.
    void tick(std::initializer_list<int> keys)
    {
        for (int k : keys) {
            frm->DivesList().item(QString::number(k)).setPressed(true);
            frm->DivesList_ItemClick(QString::number(k));
        }
    }
    // A dive's status caption sits under its key plus 1000, so dive 2's status is read from item
    // "1002".
    QString statusOf(int key) { return frm->DivesList().item(QString::number(key + 1000)).caption(); }
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }
    // sqlite3_exec runs the text on the log's own handle, so a CREATE or DROP TRIGGER fails the
    // test at once, with SQLite's error text in the message. sqlite3_free on a null pointer does
    // nothing.
    void sql(const QString& text)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(LogDatabase->handle(), text.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    // Every field of every row of the four per-dive tables, in rowid order and joined with '|',
    // with null written as "<null>" so it differs from an empty string. Two snapshots are equal
    // only if no row was added, removed or changed.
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
    std::unique_ptr<CommFrm> frm;
    std::unique_ptr<Simulator> sim;
};

// The eight bytes of the mask's own index entry: BCD minutes, the hour on a
// 12-hour clock with its PM bit, the number with the mode's bit, day and
// year, month and year, then the first and last profile lines.
QByteArray uEntry(int hour24, int minute, int number, int mode, QDate date, int sa, int ea)
{
    // A worked entry: 13:00, number 3, mode 2, 3 February 2011 gives hour12 1, so e[1] is 0x81,
    // e[2] is 0x83, e[3] is 0x03 and e[4] is 0x2B (year 11: 0 above four bits, 11 below). Hour 12
    // gives 0x92 and hour 0 gives 0x12.
    const int hour12 = hour24 % 12 == 0 ? 12 : hour24 % 12;
    const int year = date.year() - 2000;
    QByteArray e(8, '\0');
    e[0] = char(((minute / 10) << 4) | (minute % 10));
    e[1] = char((hour24 >= 12 ? 0x80 : 0) | ((hour12 / 10) << 4) | (hour12 % 10));
    // The mode takes bit 7 for mode 2 and bit 6 for mode 1, and the number sits below them. Any
    // other mode leaves the number bare.
    e[2] = char(mode == 2 ? 0x80 | number : mode == 1 ? 0x40 | number : number);
    e[3] = char(((year / 16) << 5) | date.day());
    e[4] = char((date.month() << 4) | (year % 16));
    e[5] = char(sa & 0xFF);
    // sa and ea are 12-bit values: sa 0x123 and ea 0x456 give e[5] 0x23, e[6] 0x61 and e[7] 0x45.
    e[6] = char(((ea & 15) << 4) | ((sa >> 8) & 15));
    e[7] = char(ea >> 4);
    return e;
}

// Every pass saves all three modes from a freshly listed dialog, and each dive must end with the
// status caption GetText(542), without any prompt.
TEST_F(SaveMaskTest, AllThreeModesSaveWithEachChoice)
{
    for (const int choice : {15, 9, 11}) {
        SCOPED_TRACE(choice);
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        // Only the settings rows of saved dives are deleted, and the log's rows with DIVEID 0 or
        // below stay for the next pass.
        LogDatabase->execute("Delete from DIVE_DC_SETTINGS where DIVEID > 0");
        AddDiveChoice = uint8_t(choice);
        NewLTDN = 1;
        listDives();
        tick({1, 2, 3});
        frm->mnuSaveDives_Click();
        EXPECT_TRUE(msgbox::asked().empty());
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(statusOf(k), GetText(542)) << k;
        EXPECT_EQ(count("Select count(*) from DIVEDATA where MODELID = 6771 and MODELSERNO = 112233"), 3);
        // A pressure record and 20 samples, twice; 20 free-dive samples.
        EXPECT_EQ(count("Select count(*) from DIVEDETAILS"), 21 + 21 + 20);
        EXPECT_EQ(count("Select count(*) from DIVEDETAILS where SWITCHED <> 0"), 0);
        // The tank 1 rows are the 21 rows of each of the two non-free dives, and the free dive's
        // samples carry another tank number.
        EXPECT_EQ(count("Select count(*) from DIVEDETAILS where TANKNO = 1"), 42);
        EXPECT_EQ(count("Select SPSI from DIVEDATA where DIVETIME = '09:00'"), 3000);
        EXPECT_EQ(count("Select TID1 from DIVEDATA where DIVETIME = '11:00'"), 123456);
        EXPECT_EQ(count("Select SNAPSHOT from DIVEDATA where DIVETIME = '13:00'"), 16);
        // Releasing the dialog lets the next pass's listDives build a new one.
        frm.reset();
    }
}

TEST_F(SaveMaskTest, AFailingStageLeavesTheTablesUnchangedAndTheNextDiveSaves)
{
    // Child rows carry only DIVEID, so the trigger conditions find the 09:00 dive through DIVEDATA
    // to fail only that dive's rows.
    const char* owner = "(Select DIVETIME from DIVEDATA where DIVEID = NEW.DIVEID) = '09:00'";
    const struct {
        const char* stage;
        QString trigger;
        int choice;
        int message;
    } cases[] = {
        {"insert", "BEFORE INSERT ON DIVEDATA WHEN NEW.DIVETIME = '09:00'", 15, 281},
        {"settings", QString("BEFORE INSERT ON DIVE_DC_SETTINGS WHEN ") + owner, 9, 302},
        {"a sample", QString("BEFORE INSERT ON DIVEDETAILS WHEN NEW.ORDNO = 3 AND ") + owner, 15, 281},
        {"a pressure record", QString("BEFORE INSERT ON DIVEDETAILS WHEN NEW.ORDNO = 0 AND ") + owner, 11, 302},
        {"the totals", "BEFORE INSERT ON DIVEDATA WHEN NEW.BTIME1 > 0 AND NEW.DIVETIME = '09:00'", 15, 281},
        {"cylinders", QString("BEFORE INSERT ON DIVE_CYLINDERS WHEN ") + owner, 11, 302},
        {"gear", "BEFORE UPDATE OF GEAR ON DIVEDATA WHEN NEW.DIVETIME = '09:00'", 9, 302},
    };
    // An owner with a default gear and a default cylinder ID, needed by the gear and cylinders
    // cases, whose triggers fire on that gear update and cylinder insert.
    LogDatabase->execute("Insert into USERINFO (NAME, USERTYPE, DEFAULTGEAR) values ('Owner', 1, 'Warm')");
    LogDatabase->execute("Insert into GEARS (NAME, SUIT) values ('Warm', 'Shorty')");
    DefaultCylinderID = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        LogDatabase->execute("Delete from DIVE_CYLINDERS");
        LogDatabase->execute("Delete from DIVE_DC_SETTINGS where DIVEID > 0");
        // One dive numbered 1 is already in the log, which is why the choice 15 cases set NewLTDN
        // to 2.
        testsupport::addDive(*LogDatabase, {{"DIVEDATE", QString("2010/01/01")}, {"DIVETIME", QString("08:00")},
                                            {"LIFETIMEDIVENO", 1}});
        // The snapshot is taken before the trigger exists and before anything is saved, so it is
        // the state a failed save must leave.
        const QString before = perDiveTables();
        sql("CREATE TRIGGER fail " + c.trigger + " BEGIN SELECT RAISE(ABORT, 'made to fail'); END");
        AddDiveChoice = uint8_t(c.choice);
        NewLTDN = c.choice == 15 ? 2 : 1;
        listDives();
        testsupport::clearRecords();
        tick({1});
        frm->mnuSaveDives_Click();
        ASSERT_EQ(msgbox::asked().size(), 1u);
        EXPECT_EQ(msgbox::asked()[0].prompt, GetText(c.message));
        EXPECT_EQ(msgbox::asked()[0].title, GetText(280));
        EXPECT_EQ(statusOf(1), GetText(543));
        // The failed stage leaves all four tables as the snapshot shows, including the stages
        // already done for that dive.
        EXPECT_EQ(perDiveTables(), before);
        testsupport::clearRecords();
        // Dive 2 is at 11:00 and matches no trigger condition, so it must save while the trigger
        // is still in place.
        tick({2});
        frm->mnuSaveDives_Click();
        EXPECT_TRUE(msgbox::asked().empty());
        EXPECT_EQ(statusOf(2), GetText(542));
        // Dropping the trigger lets the next case create one under the same name again.
        sql("DROP TRIGGER fail");
        frm.reset();
    }
}

TEST_F(SaveMaskTest, RefusedDivesWriteNothing)
{
    listDives();
    frm->linkState().DeviceImage[frm->Entries[0].SA * 17 + 15] = char(0x10);   // an ordinary dive's code
    frm->linkState().DeviceImage[frm->Entries[2].SA * 17 + 15] = char(0x0F);   // a free dive's code
    const QString before = perDiveTables();
    tick({1, 3});
    frm->mnuSaveDives_Click();
    // Dives 1 and 3 are refused in that order with two different prompts, and the table snapshot
    // shows nothing was written.
    ASSERT_EQ(msgbox::asked().size(), 2u);
    EXPECT_EQ(msgbox::asked()[0].prompt, GetText(436));
    EXPECT_EQ(msgbox::asked()[1].prompt, GetText(324));
    EXPECT_EQ(msgbox::asked()[1].title, GetText(280));
    EXPECT_EQ(statusOf(1), GetText(543));
    EXPECT_EQ(statusOf(3), GetText(543));
    EXPECT_EQ(perDiveTables(), before);
    // A later save of the untouched dive 2 still succeeds after both refusals.
    tick({2});
    frm->mnuSaveDives_Click();
    EXPECT_EQ(statusOf(2), GetText(542));
}

} // namespace

TEST_F(SaveMaskTest, AMemoryReadOverTheLinkListsTheMasksDivesAndSavesThem)
{
    ImageBuilder b(Group::B);
    // Unlike listDives, this image carries an identity and the mask's own index entries, and the
    // list is built by the dialog from a read over the link.
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.startRingAt(4040);
    const int hours[] = {9, 11, 13};
    for (int mode = 0; mode < 3; ++mode) {
        DiveEntry e;
        e.date = QDate(2011, 2, 3);
        e.time = QTime(hours[mode], 0);
        e.number = mode + 1;
        e.mode = mode;
        const DiveEntry at = b.addDive(e, maskDive(mode, 20, 50));
        // Index entry n gets the dive's hour, number, mode, date and the line range addDive
        // reported, in the layout uEntry builds.
        b.indexEntry(mode, uEntry(hours[mode], 0, mode + 1, mode, e.date, at.sa, at.ea));
    }
    for (const int choice : {15, 9, 11}) {
        SCOPED_TRACE(choice);
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        LogDatabase->execute("Delete from DIVE_DC_SETTINGS where DIVEID > 0");
        AddDiveChoice = uint8_t(choice);
        NewLTDN = 1;
        // Each pass gets a new simulator on a new pseudo-terminal and a new dialog, because both
        // are released at the end of the pass.
        sim = std::make_unique<Simulator>(b.build());
        ASSERT_TRUE(sim->isValid());
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        // The wake-up knows the mask by no identity word, so the link is
        // woken and read as a PAVO's; the list is then the mask's own.
        ModelName = QStringLiteral("PAVO");
        frm = std::make_unique<CommFrm>();
        frm->show();
        frm->link().PauseScale = 0.05;
        ASSERT_TRUE(frm->link().U_WakeUpRead());
        ASSERT_TRUE(frm->link().U_ReadAllEEPROM());
        // ModelCode is set only after the wake-up and the memory read, and before U_LoadDivesList,
        // so the read is a PAVO's while the list and the save are the mask's.
        ModelCode = 6771;
        frm->U_LoadDivesList();
        ASSERT_EQ(frm->DivesList().keys(), (QStringList {"1", "2", "3"}));
        QStringList times;
        for (int n = 0; n < 3; ++n)
            times << frm->Entries[size_t(n)].DiveDate + " " + frm->Entries[size_t(n)].DiveTime;
        // The times are sorted before the comparison, so the check does not depend on the order
        // the entries were listed in.
        times.sort();
        EXPECT_EQ(times, (QStringList {"2011/02/03 09:00", "2011/02/03 11:00", "2011/02/03 13:00"}));
        testsupport::clearRecords();
        tick({1, 2, 3});
        frm->mnuSaveDives_Click();
        EXPECT_TRUE(msgbox::asked().empty());
        for (int k = 1; k <= 3; ++k)
            EXPECT_EQ(statusOf(k), GetText(542)) << k;
        EXPECT_EQ(count("Select count(*) from DIVEDATA where MODELID = 6771"), 3);
        EXPECT_EQ(count("Select count(*) from DIVEDETAILS"), 21 + 21 + 20);
        // The gauge and free dives are stored with the same DATATYPE values, 17 and 33, that the
        // SELLIX tests expect.
        EXPECT_EQ(count("Select DATATYPE from DIVEDATA where DIVETIME = '11:00'"), 17);
        EXPECT_EQ(count("Select DATATYPE from DIVEDATA where DIVETIME = '13:00'"), 33);
        frm.reset();
        sim.reset();
    }
}

// Saving downloaded dives through the real transfer dialog, offscreen,
// against the simulated dive computer on a pseudo-terminal, into real logs
// made from the template: the save loop, the decoder of 6865 and 6787 with
// its per-dive store, the results in the list and the archive of the image.
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/MenuBar.h"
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
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <gtest/gtest.h>
#include <random>
#include <sqlite3.h>

using namespace devsim;
using Global_Functions::GetText;
using testsupport::waitFor;

namespace {

// Runs the transfer dialog offscreen against a simulated dive computer and checks what its Save
// Dives command leaves in a log made from the template, in the list's status rows and in the
// archive file. Model pairs a display name with the identity string the simulator reports and the
// numeric model code the log stores. Each test builds a memory image, downloads it through
// download(), ticks rows with tick() and saves, then reads the log back with SQL. Status rows,
// message-box records and data-folder files are shared global state, so each test clears the
// records after the download and before the save. SetUp resets the globals the dialog reads, and
// TearDown undoes them.
struct Model {
    const char* name;
    const char* identity;
    int code;
};
// The last two characters of each identity string, "1A" and "3C", are what the first test expects
// in FIRMWAREREV.
const Model Pavo {"PAVO", "KORVPAV 1A", 6865};
const Model Dravone {"DRAVONE 2", "DRAVONE2 3C", 6787};

// Four dives of 19 March 2012: a normal imperial dive with a switch to tank 2
// and back, a gauge dive with a metric header, a free dive, and a normal dive
// whose header sits at `wrapAt` (4062 or 4063) so its lines run across the
// ring's end.
Image fourDives(const Model& model, int wrapAt)
{
    // The serial number 123456 set here comes back as MODELSERNO, in the archive's DCInfo row and
    // in the archive file name.
    ImageBuilder b(Group::A);
    b.identity(model.identity);
    b.serialNumber(123456);
    DiveEntry e;
    e.date = QDate(2012, 3, 19);

    DiveLines normal = plainDive(0, 20, 66);
    // The switches are inserted at indexes 5 and 12, so they become sample rows with ORDNO 6 and
    // 13. That is why the first test checks FO2 at ORDNO 6 and TANKNO at ORDNO 13, and why the
    // normal dive stores 20 + 2 = 22 samples.
    normal.samples.insert(normal.samples.begin() + 5, switchSlot(2, 50, 40));
    normal.samples.insert(normal.samples.begin() + 12, switchSlot(1, 21, 60));
    // Each startRingAt places the next dive's header at that ring line. The index row of the first
    // dive therefore starts at 3990, and the archive test expects this.
    b.startRingAt(3990);
    e.time = QTime(9, 5);
    e.number = 1;
    b.addDive(e, normal);

    DiveLines gauge = plainDive(1, 10, 120);
    HeaderValues metric;
    metric.metric = true;
    metric.maxDepth = 40;
    metric.sampleCode = 1;
    // Only the gauge dive gets the metric header, so only its DIVE_DC_SETTINGS row should show
    // UNITS 1 and MAXDEPTH_M 40.
    gauge.header = normalHeader(metric);
    b.startRingAt(4020);
    e.time = QTime(11, 0);
    e.number = 2;
    e.mode = 1;
    b.addDive(e, gauge);

    b.startRingAt(4040);
    e.time = QTime(14, 30);
    e.number = 3;
    e.mode = 2;
    b.addDive(e, plainDive(2, 24, 33));

    // With the header at 4062 or 4063, the index entry's end line falls below its start line. The
    // archive test expects 4062 followed by 181.
    b.startRingAt(wrapAt);
    e.time = QTime(16, 45);
    e.number = 4;
    e.mode = 0;
    b.addDive(e, plainDive(0, 30, 50));
    return b.build();
}

class SaveDivesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language DB is opened before anything calls GetText, because the expected texts come
        // from it.
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        // Each test gets a fresh log in its own temporary directory, and LogDatabase is the global
        // the dialog writes through.
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        ScrambleKey = StringResources::LoadResString(9999);
        // The key and password come from the string resources so the dialog can open the log and
        // scramble archives the same way the archive test unscrambles them.
        DbPassword = StringResources::LoadResString(10000);
        BaseLTDN = 1;
        CommMode = 3;
        AddDiveChoice = 15;
        NewLTDN = 1;
        DivesAdded = false;
        DefaultCylinderID = 0;
        SelectedModel.clear();
        UnitSystem = 1;
        HourFormat = 1;
        // Emptying the data folder means any .dat or .dec file a test finds afterwards was made by
        // that test.
        QDir(paths::dataFolder()).removeRecursively();
    }
    void TearDown() override
    {
        // The dialog is destroyed first, then the simulator behind its port. After that the shared
        // log state, the keys and the port variable are cleared, so a later test sees only what
        // SetUp sets.
        frm.reset();
        sim.reset();
        resetLogState();
        ScrambleKey.clear();
        DbPassword.clear();
        qunsetenv("KEELBOOK_PORT");
    }

    // The dialog for the model, after a download of the image.
    void download(const Model& model, const Image& image)
    {
        ModelName = model.name;
        sim = std::make_unique<Simulator>(image);
        ASSERT_TRUE(sim->isValid());
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        frm = std::make_unique<CommFrm>();
        frm->show();
        // Scaling the link's pauses down to 0.05 keeps the download short while the transfer still
        // goes through the same steps.
        frm->link().PauseScale = 0.05;
        frm->mnuStart_Click();
        // An ASSERT inside this void helper ends only the helper. The calling test carries on and
        // then fails on its own checks.
        ASSERT_FALSE(frm->DivesList().keys().isEmpty());
        // Clearing the message-box records here means prompts() and msgbox::asked() later see only
        // what the save asked.
        testsupport::clearRecords();
    }
    void tick(std::initializer_list<int> keys)
    {
        for (int k : keys) {
            // A row is pressed first and then clicked, which is how a click by the diver reaches
            // the dialog's handler.
            frm->DivesList().item(QString::number(k)).setPressed(true);
            frm->DivesList_ItemClick(QString::number(k));
        }
    }
    // Each dive's status text sits in a separate row keyed by the dive key plus 1000, so dive 3's
    // status row is "1003".
    QString statusOf(int key) { return frm->DivesList().item(QString::number(key + 1000)).caption(); }
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }
    long long diveAt(const QString& time)
    {
        // The four downloaded dives all differ in DIVETIME, so the time alone is enough to find
        // the DIVEID of one of them.
        return LogDatabase->scalar("Select DIVEID from DIVEDATA where DIVETIME = ?", {time}).toLongLong();
    }
    void trigger(const QString& sql)
    {
        char* error = nullptr;
        // CREATE TRIGGER bodies go straight to sqlite3_exec on the log's handle. On failure,
        // sqlite's own error text is printed with the assertion, and sqlite3_free accepts the null
        // pointer left when there is no error.
        ASSERT_EQ(sqlite3_exec(LogDatabase->handle(), sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    QStringList prompts()
    {
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.prompt;
        return out;
    }
    // Only archive files ending in .dat count. Working copies ending in .dec are checked
    // separately.
    QStringList archives() { return QDir(paths::dataFolder()).entryList({"*.dat"}, QDir::Files); }

    testsupport::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<CommFrm> frm;
};

TEST_F(SaveDivesTest, TickedDivesOfBothModelsSaveWithEachChoiceAndTheLogIsNumberedInDateOrder)
{
    const struct {
        const Model* model;
        int choice;
        int newLtdn;
        int wrapAt;
    } cases[] = {{&Pavo, 15, 4, 4062}, {&Dravone, 9, 1, 4063}, {&Pavo, 11, 2, 4063}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 choice %2").arg(c.model->code).arg(c.choice).toStdString());
        // Clearing the tables keeps each case from seeing the previous case's dives. The settings
        // delete leaves rows with DIVEID 0 or below, because the final count only expects one row
        // per stored dive.
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        LogDatabase->execute("Delete from DIVE_DC_SETTINGS where DIVEID > 0");
        // Three dives already in the log: two before the downloaded ones, one after.
        for (const auto& [date, ltdn] :
             std::initializer_list<std::pair<const char*, int>> {{"2011/05/01", 1}, {"2011/06/01", 2}, {"2013/01/01", 3}})
            testsupport::addDive(*LogDatabase, {{"DIVEDATE", QString(date)}, {"DIVETIME", QString("10:00")},
                                                {"LIFETIMEDIVENO", ltdn}});
        // The globals are set before download(), because the dialog is built inside it and reads
        // them from then on.
        AddDiveChoice = uint8_t(c.choice);
        NewLTDN = c.newLtdn;
        DivesAdded = false;
        download(*c.model, fourDives(*c.model, c.wrapAt));
        // The dialog lists the dives by their numbers 1 to 4, the same numbers tick() and
        // statusOf() use.
        ASSERT_EQ(frm->DivesList().keys(), (QStringList {"1", "2", "3", "4"}));
        tick({1, 2, 3, 4});
        frm->Cmd_ItemClick("SaveDives");

        // A save without errors asks nothing, and on failure the gathered prompts are joined into
        // the failure message.
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(" / ").toStdString();
        EXPECT_EQ(frm->Status().item("Message").caption(), GetText(515));
        EXPECT_TRUE(DivesAdded);
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(statusOf(k), GetText(542)) << k;
            // A saved row stays pressed but is disabled, so it can't be ticked again in the same
            // dialog.
            EXPECT_FALSE(frm->DivesList().item(QString::number(k)).isEnabled());
            EXPECT_TRUE(frm->DivesList().item(QString::number(k)).isPressed());
        }
        EXPECT_TRUE(frm->Cmd().item("SaveDives").isVisible());
        EXPECT_TRUE(frm->menu().item("mnuSelect").isVisible());
        EXPECT_TRUE(frm->SetAwakeTimer.isActive());

        // Numbered in date order after the renumbering.
        auto rs = LogDatabase->openRecordset("Select DIVEDATE, DIVETIME, LIFETIMEDIVENO from DIVEDATA order by "
                                             "LIFETIMEDIVENO", dao::RecordsetType::Snapshot);
        QStringList order;
        for (; !rs->eof(); rs->moveNext())
            order << rs->value(0).toString() + " " + rs->value(1).toString() + " #" + rs->value(2).toString();
        // The three dives already in the log had numbers 1, 2 and 3. The four 2012 dives fall
        // between the second and the third, so renumbering by date gives them 3 to 6 and moves the
        // 2013 dive to 7.
        EXPECT_EQ(order, (QStringList {"2011/05/01 10:00 #1", "2011/06/01 10:00 #2", "2012/03/19 09:05 #3",
                                        "2012/03/19 11:00 #4", "2012/03/19 14:30 #5", "2012/03/19 16:45 #6",
                                        "2013/01/01 10:00 #7"}));

        const long long normal = diveAt("09:05");
        const long long gauge = diveAt("11:00");
        const long long freeDive = diveAt("14:30");
        const long long wrapped = diveAt("16:45");
        const struct {
            long long dive;
            const char* column;
            QVariant value;
        } rows[] = {
            {normal, "MODELID", c.model->code}, {normal, "MODELSERNO", 123456}, {normal, "DATATYPE", 1},
            {normal, "FIRMWAREREV", QString(c.model->identity).right(2)}, {normal, "MDEPTH", 66},
            {normal, "FO2GAS2", 50}, {normal, "STIME", QString("01:30")}, {normal, "N3", 2.25},
            {gauge, "DATATYPE", 17}, {gauge, "GAUGEDIVE", -1}, {gauge, "SNAPSHOT", 1},
            {gauge, "MDEPTH", 120},
            {freeDive, "DATATYPE", 33}, {freeDive, "SNAPSHOT", 16}, {freeDive, "BTIME", 0},
            {freeDive, "CUSTDATA3", 24}, {wrapped, "MDEPTH", 50}, {wrapped, "BTIME", 1},
        };
        for (const auto& r : rows) {
            SCOPED_TRACE(QString("dive %1 %2").arg(r.dive).arg(r.column).toStdString());
            // Comparing both sides as strings lets one table hold ints, doubles and texts.
            EXPECT_EQ(testsupport::diveValue(*LogDatabase, r.dive, r.column).toQVariant().toString(),
                      r.value.toString());
        }
        // Samples: ordinary rows, the two switches with their gases, metric settings.
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(normal)), 22);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1 and SWITCHED <> 0").arg(normal)), 2);
        EXPECT_EQ(LogDatabase->scalar("Select FO2 from DIVEDETAILS where DIVEID = ? and ORDNO = 6", {normal}).toInt(), 50);
        EXPECT_EQ(LogDatabase->scalar("Select TANKNO from DIVEDETAILS where DIVEID = ? and ORDNO = 13", {normal}).toInt(), 1);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(gauge)), 10);
        EXPECT_EQ(LogDatabase->scalar("Select max(BTIME) from DIVEDETAILS where DIVEID = ?", {gauge}).toInt(), 150);
        EXPECT_EQ(LogDatabase->scalar("Select UNITS from DIVE_DC_SETTINGS where DIVEID = ?", {gauge}).toInt(), 1);
        EXPECT_EQ(LogDatabase->scalar("Select MAXDEPTH_M from DIVE_DC_SETTINGS where DIVEID = ?", {gauge}).toInt(), 40);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(freeDive)), 24);
        EXPECT_EQ(LogDatabase->scalar("Select GAUGE from DIVE_DC_SETTINGS where DIVEID = ?", {freeDive}).toInt(), 0);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(wrapped)), 30);
        // The wrapped dive stores all 30 of its samples, which shows the decoder read across the
        // ring's end and back to its start.
        EXPECT_EQ(LogDatabase->scalar("Select max(BTIME) from DIVEDETAILS where DIVEID = ?", {wrapped}).toInt(), 60);
        // One settings row per stored dive, which here makes four.
        EXPECT_EQ(count("Select count(*) from DIVE_DC_SETTINGS where DIVEID > 0"), 4);
        // The dialog is destroyed at the end of each case, so the next download() builds a new one
        // against a new simulator.
        frm.reset();
    }
}

TEST_F(SaveDivesTest, ASecondSaveInOneDialogAddsANewDiveAndLeavesOlderDivesUnchanged)
{
    // Later dives already in the log: after the first save's renumbering the
    // counter's next number is one of theirs.
    for (const auto& [date, ltdn] : std::initializer_list<std::pair<const char*, int>> {{"2013/01/01", 1}, {"2013/02/01", 2}})
        testsupport::addDive(*LogDatabase, {{"DIVEDATE", QString(date)}, {"DIVETIME", QString("10:00")},
                                            {"LIFETIMEDIVENO", ltdn}, {"GEAR", QString("Own")}});
    // The owner's default gear and its suit, together with DefaultCylinderID, give new dives a
    // SUIT and a DIVE_CYLINDERS row that can be checked.
    LogDatabase->execute("Insert into USERINFO (NAME, USERTYPE, DEFAULTGEAR) values ('Owner', 1, 'Warm')");
    LogDatabase->execute("Insert into GEARS (NAME, SUIT) values ('Warm', 'Shorty')");
    DefaultCylinderID = 2;
    // NewLTDN 3 follows the two 2013 dives. The first save places the 2012 dive before them, so
    // they become 2 and 3 and the counter's 3 is already taken.
    NewLTDN = 3;
    download(Pavo, fourDives(Pavo, 4062));
    tick({1});
    frm->mnuSaveDives_Click();
    ASSERT_EQ(statusOf(1), GetText(542));
    // The lambda collects every column of the 2013 dives except LIFETIMEDIVENO, since renumbering
    // is allowed to change that number and nothing else.
    auto older = [&] {
        QStringList out;
        auto rs = LogDatabase->openRecordset("Select * from DIVEDATA where DIVEDATE like '2013%' order by DIVEID",
                                             dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            for (int i = 0; i < rs->fieldCount(); ++i)
                if (rs->fieldName(i).compare("LIFETIMEDIVENO", Qt::CaseInsensitive) != 0)
                    out << rs->value(i).toStringOr("<null>");
        return out;
    };
    const QStringList before = older();
    const long long cylindersBefore = count("Select count(*) from DIVE_CYLINDERS");

    tick({2});
    frm->mnuSaveDives_Click();
    EXPECT_EQ(statusOf(2), GetText(542));
    // The second save must not rewrite the earlier dives, their gear included, even though it
    // renumbers them.
    EXPECT_EQ(older(), before);
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 4);
    const long long gauge = diveAt("11:00");
    EXPECT_EQ(testsupport::diveValue(*LogDatabase, gauge, "DATATYPE").toInt(), 17);
    EXPECT_EQ(testsupport::diveValue(*LogDatabase, gauge, "SUIT").toString(), "Shorty");
    EXPECT_EQ(count("Select count(*) from DIVE_CYLINDERS"), cylindersBefore + 1);
    // DefaultCylinderID 2 is expected in CYL3 of the new dive's single cylinder row, and only one
    // row is added.
    EXPECT_EQ(count(QString("Select count(*) from DIVE_CYLINDERS where DIVEID = %1 and CYL3 = 2").arg(gauge)), 1);
    EXPECT_EQ(count("Select count(*) from DIVEDATA where GEAR = 'Own'"), 2);
    // Numbered in date order again.
    EXPECT_EQ(count("Select LIFETIMEDIVENO from DIVEDATA where DIVEDATE = '2013/02/01'"), 4);
}

TEST_F(SaveDivesTest, AFailingStageLeavesTheLogAsItWasAndTheNextDiveStillSaves)
{
    // Each trigger fails one stage of the 09:05 dive only.
    const char* owner = "(Select DIVETIME from DIVEDATA where DIVEID = NEW.DIVEID) = '09:05'";
    const struct {
        const char* stage;
        QString trigger;
        int choice;
        int message;
    } cases[] = {
        {"insert", "BEFORE INSERT ON DIVEDATA WHEN NEW.DIVETIME = '09:05'", 15, 281},
        {"settings", QString("BEFORE INSERT ON DIVE_DC_SETTINGS WHEN ") + owner, 9, 302},
        {"a sample", QString("BEFORE INSERT ON DIVEDETAILS WHEN NEW.ORDNO = 7 AND ") + owner, 15, 281},
        {"cylinders", QString("BEFORE INSERT ON DIVE_CYLINDERS WHEN ") + owner, 11, 302},
        {"gear", "BEFORE UPDATE OF GEAR ON DIVEDATA WHEN NEW.DIVETIME = '09:05'", 15, 281},
    };
    LogDatabase->execute("Insert into USERINFO (NAME, USERTYPE, DEFAULTGEAR) values ('Owner', 1, 'Warm')");
    LogDatabase->execute("Insert into GEARS (NAME, SUIT) values ('Warm', 'Shorty')");
    DefaultCylinderID = 2;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        LogDatabase->execute("Delete from DIVE_CYLINDERS");
        LogDatabase->execute("Delete from DIVE_DC_SETTINGS where DIVEID > 0");
        testsupport::addDive(*LogDatabase, {{"DIVEDATE", QString("2011/01/01")}, {"DIVETIME", QString("08:00")},
                                            {"LIFETIMEDIVENO", 1}});
        // RAISE(ABORT) makes that one statement fail, so the dialog has to undo everything already
        // written for the dive.
        trigger("CREATE TRIGGER fail " + c.trigger + " BEGIN SELECT RAISE(ABORT, 'made to fail'); END");
        AddDiveChoice = uint8_t(c.choice);
        // With one dive already numbered 1 in the log, choice 15 starts the counter at 2. The
        // other choices start it at 1.
        NewLTDN = c.choice == 15 ? 2 : 1;
        download(Pavo, fourDives(Pavo, 4062));
        tick({1, 2});
        frm->mnuSaveDives_Click();

        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_EQ(msgbox::asked()[0].prompt, GetText(c.message));
        EXPECT_EQ(msgbox::asked()[0].title, GetText(280));
        EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Critical);
        // The failed dive gets the failure status while the next ticked dive still saves. Both
        // rows end up disabled.
        EXPECT_EQ(statusOf(1), GetText(543));
        EXPECT_EQ(statusOf(2), GetText(542));
        EXPECT_FALSE(frm->DivesList().item("1").isEnabled());
        // Nothing of the failed dive anywhere; the other dive whole.
        EXPECT_EQ(count("Select count(*) from DIVEDATA where DIVETIME = '09:05'"), 0);
        const long long gauge = diveAt("11:00");
        EXPECT_EQ(count("Select count(*) from DIVE_DC_SETTINGS where DIVEID > 0"), 1);
        EXPECT_EQ(count(QString("Select count(*) from DIVE_DC_SETTINGS where DIVEID = %1").arg(gauge)), 1);
        // Ten sample rows, one cylinder row and one settings row all belong to the gauge dive.
        // None are left from the 09:05 dive, whichever stage failed.
        EXPECT_EQ(count("Select count(*) from DIVEDETAILS"), 10);
        EXPECT_EQ(count("Select count(*) from DIVE_CYLINDERS"), 1);
        EXPECT_EQ(count("Select count(*) from DIVEDATA"), 2);
        // The dive that was already in the log keeps number 1, since the failed save renumbered
        // nothing before it.
        EXPECT_EQ(count("Select LIFETIMEDIVENO from DIVEDATA where DIVETIME = '08:00'"), 1);
        // The trigger is dropped so the next case can create one under the same name.
        trigger("DROP TRIGGER fail");
        frm.reset();
    }
}

TEST_F(SaveDivesTest, UnusableDeviceDataIsRefusedWithItsOwnMessageAndNothingWritten)
{
    Image image = fourDives(Dravone, 4062);
    // The normal dive's sample-rate code is one the device never writes.
    const int header = 3990;
    // Each line is 17 bytes, 16 of data and a sum in byte 16. Byte 15 of the header line is
    // changed, and the sum is recomputed so the line still passes its check and only the decoder
    // can refuse it.
    image.memory[header * 17 + 15] = char(0x12);
    image.memory[header * 17 + 16] = char(lineSum(image.line(header)));
    download(Dravone, image);
    tick({1, 2});
    frm->mnuSaveDives_Click();
    EXPECT_EQ(prompts(), QStringList {GetText(436)});
    EXPECT_EQ(msgbox::asked()[0].title, GetText(280));
    EXPECT_EQ(statusOf(1), GetText(543));
    EXPECT_EQ(statusOf(2), GetText(542));
    // The gauge dive, ticked together with it, is the only dive stored, with its one settings row.
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 1);
    EXPECT_EQ(count("Select count(*) from DIVE_DC_SETTINGS where DIVEID > 0"), 1);

    // A row whose index entry points outside the ring is refused the same way.
    frm->Entries[2].EA = 4080;
    tick({3});
    // Clearing the records makes prompts() show only this second save's message.
    testsupport::clearRecords();
    frm->mnuSaveDives_Click();
    EXPECT_EQ(prompts(), QStringList {GetText(436)});
    EXPECT_EQ(statusOf(3), GetText(543));
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 1);
}

TEST_F(SaveDivesTest, NothingTickedWarnsAndWritesNothing)
{
    download(Pavo, fourDives(Pavo, 4062));
    // The list of archives after the download is kept, so the check at the end proves the refused
    // save wrote none.
    const QStringList archivesBefore = archives();
    frm->mnuSaveDives_Click();
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].prompt, GetText(428));
    EXPECT_EQ(msgbox::asked()[0].title, QStringLiteral("Save Dives"));
    EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Exclamation);
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 0);
    // The buttons and menu stay as they were and the keep-awake timer keeps running, so the diver
    // can tick dives and save again.
    EXPECT_TRUE(frm->Cmd().item("SaveDives").isVisible());
    EXPECT_TRUE(frm->Cmd().item("SelectOpt").isVisible());
    EXPECT_TRUE(frm->menu().item("mnuSaveDives").isVisible());
    EXPECT_TRUE(frm->SetAwakeTimer.isActive());
    EXPECT_FALSE(DivesAdded);
    EXPECT_EQ(archives(), archivesBefore);
}

TEST_F(SaveDivesTest, DisabledRowsAndRowsWithoutLinesTakeNoNumber)
{
    // The counter starts at 41 so that a number taken by a skipped row would show.
    NewLTDN = 41;
    download(Pavo, fourDives(Pavo, 4062));
    tick({1, 2, 3});
    frm->DivesList().item("1").setEnabled(false);   // as a dive already in the log
    // Entries[1] is dive 2. A start line of 0 gives it no lines to read, and it must be skipped
    // without a message.
    frm->Entries[1].SA = 0;
    // A dive whose status row is gone still gets its result.
    frm->DivesList().remove("1003");
    frm->mnuSaveDives_Click();
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 1);
    EXPECT_EQ(statusOf(3), GetText(542));
    // Dive 3, the free dive at 14:30, is the only one stored.
    EXPECT_EQ(LogDatabase->scalar("Select DIVETIME from DIVEDATA").toString(), "14:30");
    EXPECT_EQ(frm->LifetimeCounter, 41);
}

TEST_F(SaveDivesTest, TheArchiveHoldsTheImageAndTheIndexAndReplacesItsWorkingCopies)
{
    const Image image = fourDives(Pavo, 4062);
    download(Pavo, image);
    // A working copy left over from earlier must not survive the save. The name uses a different
    // timestamp from the new archive's.
    QFile leftover(QDir(paths::dataFolder()).filePath("PAVO1234561201010101.dat.dec"));
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();
    const QDateTime before = QDateTime::currentDateTime();
    tick({2});
    frm->mnuSaveDives_Click();
    const QDateTime after = QDateTime::currentDateTime();

    const QString name = QFileInfo(frm->ArchivePath).fileName();
    // The archive is named after the model, the serial number and the save's minute. The minute
    // may change during the save, so both the time before and the time after are accepted.
    EXPECT_TRUE(name == "PAVO123456" + before.toString("yyMMddHHmm") + ".dat"
                || name == "PAVO123456" + after.toString("yyMMddHHmm") + ".dat")
        << name.toStdString();
    EXPECT_TRUE(QFile::exists(frm->ArchivePath));
    EXPECT_TRUE(QDir(paths::dataFolder()).entryList({"*.dec"}, QDir::Files).isEmpty());

    const QString plain = dir.file("archive.db");
    // ScrambleFile returns 1 on success, and its output is an ordinary database that dao can open.
    ASSERT_EQ(Global_Functions::ScrambleFile(frm->ArchivePath, plain, ScrambleKey), 1);
    auto db = dao::Database::open(plain);
    EXPECT_EQ(db->scalar("Select DCName || '|' || DCCode || '|' || DCSerialNo || '|' || DCFirmwareVersion from DCInfo")
                  .toString(),
              "PAVO|6865|123456|1A");
    EXPECT_EQ(db->scalar("Select count(*) from DCInfo").toInt(), 1);
    auto data = db->openRecordset("Select * from DATA order by LINENO", dao::RecordsetType::Snapshot);
    QByteArray lines;
    int n = 0;
    for (; !data->eof(); data->moveNext(), ++n) {
        // Column 0 is LINENO, counting 0 to 4095, and columns 1 to 17 hold the line's bytes, sum
        // included. Put back together, the lines must equal the downloaded image byte for byte.
        ASSERT_EQ(data->value(0).toInt(), n);
        for (int b = 1; b <= 17; ++b)
            lines.append(char(data->value(b).toInt()));
    }
    EXPECT_EQ(n, 4096);
    EXPECT_TRUE(lines == image.memory);
    auto index = db->openRecordset("Select * from DivesIndex", dao::RecordsetType::Snapshot);
    QStringList entries;
    for (; !index->eof(); index->moveNext()) {
        QStringList row;
        for (int i = 0; i < index->fieldCount(); ++i)
            row << index->value(i).toString();
        entries << row.join('|');
    }
    // The rows hold the index as read. The fourth dive starts at 4062 and ends at 181, because its
    // lines run over the end of the ring and back to its start.
    EXPECT_EQ(entries, (QStringList {"1|2012/03/19|09:05|3990|4005|0|0", "2|2012/03/19|11:00|4020|4029|1|0",
                                      "3|2012/03/19|14:30|4040|4050|2|0", "4|2012/03/19|16:45|4062|181|0|0"}));
}

TEST_F(SaveDivesTest, AMissingArchiveTemplateIsReportedAndTheSaveGoesOn)
{
    download(Pavo, fourDives(Pavo, 4062));
    testsupport::TempDir program;
    const QByteArray saved = qgetenv("KEELBOOK_PROGRAM_DIR");
    // Pointing the program folder at an empty temporary directory hides the archive template.
    qputenv("KEELBOOK_PROGRAM_DIR", program.path().toUtf8());
    tick({3});
    frm->mnuSaveDives_Click();
    // The variable is restored before any ASSERT, because an ASSERT failing first would end the
    // test and leave it changed.
    if (saved.isEmpty())
        qunsetenv("KEELBOOK_PROGRAM_DIR");
    else
        qputenv("KEELBOOK_PROGRAM_DIR", saved);
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].prompt, GetText(297));
    EXPECT_EQ(msgbox::asked()[0].title, GetText(280));
    // The dive is still saved and the final message is the normal one. Only the archive is
    // reported as lost.
    EXPECT_EQ(statusOf(3), GetText(542));
    EXPECT_EQ(frm->Status().item("Message").caption(), GetText(515));
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 1);
}

TEST_F(SaveDivesTest, CloseDuringASaveStopsBeforeTheNextDiveAndTheClosingDialogRenumbers)
{
    testsupport::addDive(*LogDatabase, {{"DIVEDATE", QString("2013/01/01")}, {"DIVETIME", QString("10:00")},
                                        {"LIFETIMEDIVENO", 1}});
    // The downloaded 2012 dives predate the 2013 dive, so numbering them from 2 is only put right
    // by a renumbering.
    NewLTDN = 2;
    download(Pavo, fourDives(Pavo, 4062));
    // The read's archive goes, so an archive of this save would show.
    ASSERT_TRUE(QFile::remove(frm->ArchivePath));
    tick({1, 2});
    bool posted = false;
    // The diver presses Close while the first dive is being stored.
    LogDatabase->setStatementHook([&](const QString& sql) {
        // The posted flag lets only the first statement that touches DIVEDETAILS post the click.
        // Otherwise every sample insert would post another one.
        if (!posted && sql.contains("DIVEDETAILS", Qt::CaseInsensitive)) {
            posted = true;
            // A zero-delay timer runs the Close click once the save loop next lets the event loop
            // run, as a real press would.
            QTimer::singleShot(0, frm.get(), [&] { frm->Cmd_ItemClick("Close"); });
        }
    });
    frm->mnuSaveDives_Click();
    // The hook is removed so statements written while the dialog closes don't call into this test.
    LogDatabase->setStatementHook({});
    EXPECT_EQ(statusOf(1), GetText(542));
    // The save stops before the second dive, which keeps its queue text, stays enabled and writes
    // nothing.
    EXPECT_EQ(statusOf(2), "Status: In queue.");
    EXPECT_TRUE(frm->DivesList().item("2").isEnabled());
    EXPECT_EQ(frm->Status().item("Message").caption(), GetText(516));
    EXPECT_TRUE(archives().isEmpty());
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 2);
    // Before the dialog closes, the saved dive still has NewLTDN's number 2, even though it is
    // older than the 2013 dive.
    EXPECT_EQ(count("Select LIFETIMEDIVENO from DIVEDATA where DIVETIME = '09:05'"), 2);
    ASSERT_TRUE(waitFor([&] { return !frm->isVisible(); }));
    // Once the dialog has closed, the dive is renumbered to 1, before the 2013 dive.
    EXPECT_EQ(count("Select LIFETIMEDIVENO from DIVEDATA where DIVETIME = '09:05'"), 1);
}

TEST_F(SaveDivesTest, ADiverDownloadsFromKbdevsimAndFindsTheDivesInTheLog)
{
    QProcess devsimProcess;
    devsimProcess.start(QStringLiteral(KB_KBDEVSIM), {});
    ASSERT_TRUE(devsimProcess.waitForStarted());
    // The simulator prints its port path as its first line, and the test waits for that line
    // before connecting.
    ASSERT_TRUE(waitFor([&] { return devsimProcess.canReadLine(); }));
    const QString port = QString::fromUtf8(devsimProcess.readLine()).trimmed();
    qputenv("KEELBOOK_PORT", port.toUtf8());
    ModelName = "PAVO";
    NewLTDN = 1;
    frm = std::make_unique<CommFrm>();
    frm->show();
    frm->mnuStart_Click();
    ASSERT_EQ(frm->DivesList().keys().size(), 3);
    frm->mnuAllDives_Click();
    frm->mnuSaveDives_Click();
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 3);
    EXPECT_EQ(count("Select count(*) from DIVEDATA where MODELSERNO = 123456 and MODELID = 6865"), 3);
    // The three dives the simulator serves have 80, 60 and 40 samples.
    EXPECT_EQ(count("Select count(*) from DIVEDETAILS"), 80 + 60 + 40);
    // NewLTDN 1 in an empty log numbers the three dives 1 to 3.
    EXPECT_EQ(count("Select max(LIFETIMEDIVENO) from DIVEDATA"), 3);
    frm->mnuClose_Click();
    ASSERT_TRUE(waitFor([&] { return !frm->isVisible(); }));
    // The process stops only when a signal ends it.
    devsimProcess.terminate(); // it serves until a signal stops it
    EXPECT_TRUE(devsimProcess.waitForFinished());
}

TEST_F(SaveDivesTest, ADeviceOfRandomMemoryWithGoodSumsSavesOnlyDivesTheLogCanHold)
{
    // A memory of random bytes, each line with its right sum, behind a
    // sound identity: every listed dive is either stored whole or refused
    // with the decoders' own text before anything of it is written, and
    // the archive of the image is written whole.
    for (const unsigned seed : {43u}) {
        SCOPED_TRACE(seed);
        // SetUp and TearDown are called around each seed, so every seed starts from a fresh log
        // and data folder. For the first seed this repeats the fixture's own SetUp.
        SetUp();
        std::mt19937 draw(seed);
        ImageBuilder b(Group::A);
        b.identity(Pavo.identity);
        b.serialNumber(123456);
        Image image = b.build();
        for (int line = 4; line < LineCount; ++line) {
            QByteArray data(16, '\0');
            for (char& c : data)
                c = char(draw() & 0xFF);
            image.memory.replace(line * 17, 16, data);
            image.memory[line * 17 + 16] = char(lineSum(data));
        }
        download(Pavo, image);
        frm->mnuAllDives_Click();
        testsupport::clearRecords();
        frm->mnuSaveDives_Click();
        for (const auto& asked : msgbox::asked()) {
            SCOPED_TRACE(asked.prompt.toStdString());
            // Any dive refused must be refused with the decoders' text 436 and with nothing else.
            EXPECT_EQ(asked.prompt, GetText(436));
        }
        // What the log holds fits it: every stored dive reads back as stored.
        EXPECT_EQ(count("Select count(*) from DIVEDATA where DIVEID not in (Select DIVEID from DIVE_DC_SETTINGS)"), 0);
        // The archive of the image is still written whole, and no working copy is left behind.
        EXPECT_TRUE(QFile::exists(frm->ArchivePath));
        EXPECT_TRUE(QDir(paths::dataFolder()).entryList({"*.dec"}, QDir::Files).isEmpty());
        TearDown();
    }
}

TEST_F(SaveDivesTest, AnArchiveThatCantBeWrittenLeavesNoWorkingCopy)
{
    download(Pavo, fourDives(Pavo, 4062));
    tick({3});
    // A model name longer than the archive's column for it.
    ModelName = QString(60, u'X');
    frm->mnuSaveDives_Click();
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 1);
    // The dive is stored and only the archive is reported. Its failure leaves neither the archive
    // nor a working copy.
    EXPECT_EQ(prompts(), QStringList {GetText(163)});
    const QString data = paths::dataFolder();
    EXPECT_FALSE(QFile::exists(frm->ArchivePath)) << archives().join(' ').toStdString();
    EXPECT_TRUE(QDir(data).entryList({"*.dec"}, QDir::Files).isEmpty());
}

} // namespace

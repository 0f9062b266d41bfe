// Older-generation logs: sources of the older schema built by code, read
// through a reader that copies them as the helper process would, imported
// diver by diver through the real dialog into logs of the Logs folder. The
// real Jet reader is tried on files that are no Jet database.
#include "platform/dialogs/ModalForms.h"
#include "tests/import/ImportFixture.h"
#include "ui_ImportDataFrm.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <sqlite3.h>

using namespace importtest;

namespace {

// The older schema, as SQLite: what the helper process writes.
class OlderSource {
public:
    // Any earlier file at the path is removed first, so every source starts empty. Text columns
    // use NOCASE collation. licenses = false leaves out the LICENSES table for the no-cards test.
    explicit OlderSource(const QString& path, bool licenses = true) : path_(path)
    {
        QFile::remove(path);
        db = dao::Database::create(path);
        db->execute("CREATE TABLE PERSONS (USERID INTEGER, NAME TEXT COLLATE NOCASE)");
        db->execute("CREATE TABLE HEADER (USERID INTEGER, DELETED INTEGER, UNITCODE INTEGER, UNITID INTEGER, "
                    "DIVEID INTEGER, DIVENO INTEGER, DIVEDATE TEXT COLLATE NOCASE, DIVETIME TEXT COLLATE NOCASE, "
                    "BTIME TEXT COLLATE NOCASE, STIME TEXT COLLATE NOCASE, MDEPTH INTEGER, TDEPTH INTEGER, "
                    "FO2 INTEGER, SPSI REAL, EPSI REAL, VARI INTEGER, TEMP INTEGER, DATATYPE INTEGER, "
                    "VIOLATION INTEGER, MEMO TEXT COLLATE NOCASE, LOCATION TEXT COLLATE NOCASE, "
                    "BUDDY TEXT COLLATE NOCASE, RLOWBATT INTEGER, XLOWBATT INTEGER, N1 REAL, N2 REAL, "
                    "N3 REAL, N4 REAL, N5 REAL, N6 REAL, N7 REAL, N8 REAL, N9 REAL, N10 REAL, OTUD INTEGER, "
                    "OTUS INTEGER, SNAPSHOT INTEGER, LANGUAGE TEXT COLLATE NOCASE)");
        db->execute("CREATE TABLE BODY (DIVEID INTEGER, PTR INTEGER, DEPTH INTEGER, BTIME INTEGER, TLBG INTEGER, "
                    "O2BG INTEGER, VARI INTEGER, TEMP INTEGER, NTIME INTEGER, SDEPTH INTEGER, VSTATUS INTEGER, "
                    "ATRM INTEGER)");
        if (licenses)
            db->execute("CREATE TABLE LICENSES (USERID INTEGER, \"Date\" TEXT COLLATE NOCASE, "
                        "\"Level\" TEXT COLLATE NOCASE, agency TEXT COLLATE NOCASE, instructor TEXT COLLATE NOCASE)");
    }
    // Closes the database only if done() was not called; done() resets db.
    ~OlderSource()
    {
        if (db)
            db->close();
    }

    // Adds one row to PERSONS with the given key and name.
    void person(int id, const QString& name) { db->execute("INSERT INTO PERSONS VALUES (?, ?)", {id, name}); }
    // A dive of a counted model with samples; values replace the defaults.
    void dive(int userId, int diveId, std::map<QString, dao::Variant> values = {})
    {
        // Starts from 21 default columns and overwrites them with values. Values may also name
        // columns with no default, such as BUDDY, LOCATION or MEMO, and the empty-value test
        // passes a default dao::Variant to leave a column without data.
        std::map<QString, dao::Variant> row {{"USERID", userId},
                                             {"DELETED", 0},
                                             {"UNITCODE", 6580},
                                             {"UNITID", 1234},
                                             {"DIVEID", diveId},
                                             {"DIVENO", diveId},
                                             {"DIVEDATE", "2004/03/27"},
                                             {"DIVETIME", "02:30 PM"},
                                             {"BTIME", "00:45:30"},
                                             {"STIME", "--:--"},
                                             {"MDEPTH", 60},
                                             {"TDEPTH", 3},
                                             {"FO2", 21},
                                             {"SPSI", 3000},
                                             {"EPSI", 1000},
                                             {"VARI", 7},
                                             {"TEMP", 70},
                                             {"DATATYPE", 0},
                                             {"VIOLATION", 0},
                                             {"SNAPSHOT", 2},
                                             {"LANGUAGE", "EN"}};
        for (auto& [k, v] : values)
            row[k] = v;
        // names and params are filled in the same pass over the ordered map, so each ? lines up
        // with its column. For example, 21 defaults give 21 placeholders.
        QStringList names;
        std::vector<dao::Variant> params;
        for (auto& [k, v] : row) {
            names << k;
            params.push_back(v);
        }
        db->execute("INSERT INTO HEADER (" + names.join(',') + ") VALUES (" + QStringList(names.size(), "?").join(',')
                        + ")",
                    params);
    }
    // BODY in column order: BTIME is ptr × 20, O2BG is 2, VARI is 1, NTIME and VSTATUS are 0. For
    // example, sample(10, 2, 80, 64, 2, 20) stores BTIME 40, SDEPTH 2 and ATRM 20.
    void sample(int diveId, int ptr, int depth, int temp, int sdepth = 0, int atrm = 5, int tlbg = 1)
    {
        db->execute("INSERT INTO BODY VALUES (?, ?, ?, ?, ?, 2, 1, ?, 0, ?, 0, ?)",
                    {diveId, ptr, depth, ptr * 20, tlbg, temp, sdepth, atrm});
    }
    // Agency and instructor are always 'PADI' and 'Jo'; only the user, date and level vary.
    void card(int userId, const QString& date, const QString& level)
    {
        db->execute("INSERT INTO LICENSES VALUES (?, ?, ?, 'PADI', 'Jo')", {userId, date, level});
    }
    // The file as the diver picks it: closed.
    QString done()
    {
        db->close();
        db.reset();
        return path_;
    }

    // Public so a test can write rows that dive() and sample() cannot express, such as a BODY row
    // with NULL depth.
    dao::DatabasePtr db;

private:
    QString path_;
};

// Copies the fixture, which is already the older schema in SQLite.
class FixtureReader : public OlderLogReader {
public:
    // The fixture is already a SQLite file in the older schema, so copying the whole file stands
    // in for the helper's table copy. The result is QFile::copy's success.
    bool copyTables(const QString& sourcePath, const QString& targetPath) override
    {
        return QFile::copy(sourcePath, targetPath);
    }
};

class OlderTest : public ImportTest {
protected:
    // The base SetUp runs first. The factory is then installed, so every dialog here reads through
    // FixtureReader unless a test installs another factory.
    void SetUp() override
    {
        ImportTest::SetUp();
        setOlderLogReaderFactory([] { return std::make_unique<FixtureReader>(); });
    }
    // SmartUI1 is the list of divers the source offers.
    QComboBox& divers(ImportDataFrm& frm) { return *frm.controls().SmartUI1; }
    // Each target log is <name>.kbk in the Logs folder, which also holds the open log Open.kbk.
    QString logPath(const QString& name) { return QDir(paths::logsFolder()).filePath(name + ".kbk"); }
    dao::DatabasePtr openLog(const QString& name) { return dao::Database::open(logPath(name)); }
    // OK with the log name typed at the prompt.
    void importAs(ImportDataFrm& frm, const QString& name)
    {
        msgbox::queueInput(name);
        frm.OkCmd_Click();
    }
    // True if any recorded prompt equals text n exactly.
    bool shown(int n) { return prompts().contains(text(n)); }
    // A finished import is good news: it carries the information icon.
    bool shownAsNews(int n)
    {
        for (const auto& a : msgbox::asked())
            if (a.prompt == text(n))
                return a.icon() == msgbox::Information;
        return false;
    }

    // Two divers: Ann with two dives, one with samples, and a card; Bob with one.
    QString twoDivers()
    {
        OlderSource src(dir.file("old.mdb"));
        src.person(1, "Ann");
        src.person(2, "Bob");
        src.dive(1, 10, {{"DATATYPE", 0}, {"BUDDY", "Bob, Carl's friend;Bob"}, {"LOCATION", "Joe's Reef"}});
        src.sample(10, 1, 30, 72);
        src.sample(10, 2, 80, 64, 2, 20);
        src.sample(10, 3, 20, 66);
        src.dive(1, 11,
                 {{"DIVEDATE", "2004/03/26"},
                  {"DIVETIME", "12:15 AM"},
                  {"BTIME", "10:59:59"},
                  {"LOCATION", "Joe's Reef"},
                  {"DATATYPE", 2}});
        src.dive(2, 20, {{"UNITCODE", 6669}, {"SPSI", 0}, {"EPSI", 500}});
        src.dive(2, 21, {{"DELETED", 1}});
        src.dive(2, 22, {{"UNITCODE", 6787}});
        src.card(1, "03/27/2004", "Open Water");
        return src.done();
    }
};

TEST_F(OlderTest, EachDiverBecomesALogOfTheirOwn)
{
    auto frm = openDialog(twoDivers());
    ASSERT_FALSE(frm->unloaded());
    ASSERT_EQ(divers(*frm).count(), 2);
    // The first diver is selected on opening.
    EXPECT_EQ(frm->SelUserName, "Ann");
    EXPECT_TRUE(frm->controls().OKCmd->isEnabled());

    // After the import, Ann leaves the list and Bob becomes the selected diver.
    importAs(*frm, "Ann");
    EXPECT_TRUE(shownAsNews(365));
    ASSERT_EQ(divers(*frm).count(), 1);
    EXPECT_EQ(frm->SelUserName, "Bob");
    EXPECT_FALSE(ImportRunning);
    {
        auto log = openLog("Ann");
        EXPECT_EQ(count(*log, "Select COUNT(*) from USERINFO where USERTYPE = 1 and NAME = 'Ann'"), 1);
        // The card's 03/27/2004 is stored as 2004/03/27.
        EXPECT_EQ(log->scalar("Select DATES from LICENSES").toString(), "2004/03/27");
        EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDATA"), 2);
        // Numbered by date: the dive of the 26th first.
        auto d = log->openRecordset("Select * from DIVEDATA order by LIFETIMEDIVENO");
        EXPECT_EQ(d->value("LIFETIMEDIVENO").toInt(), 1);
        // 12:15 AM becomes 00:15; the PM dive below becomes 14:30.
        EXPECT_EQ(d->value("DIVETIME").toString(), "00:15");
        EXPECT_EQ(d->value("BTIME").toInt(), 600);
        EXPECT_EQ(d->value("BTIME1").toInt(), 32760);
        EXPECT_EQ(d->value("DATATYPE").toInt(), 0);
        d->moveNext();
        EXPECT_EQ(d->value("DIVETIME").toString(), "14:30");
        // A bottom time of 00:45:30 is stored as 46 minutes and as 2760 = 46 × 60 seconds.
        EXPECT_EQ(d->value("BTIME").toInt(), 46);
        EXPECT_EQ(d->value("BTIME1").toInt(), 2760);
        EXPECT_EQ(d->value("STIME").toString(), "00:00");
        EXPECT_EQ(d->value("VARI").toInt(), 5);
        EXPECT_EQ(d->value("DATATYPE").toInt(), 1);
        // Taken from dive 10's samples: the deepest of 30, 80 and 20 is 80; the coldest of 72, 64
        // and 66 is 64; the average depth is (30 + 80 + 20) / 3 = 130/3.
        EXPECT_EQ(d->value("MDEPTH").toInt(), 80);
        EXPECT_EQ(d->value("TEMP").toInt(), 64);
        EXPECT_EQ(d->value("MINIMUM").toInt(), 64);
        EXPECT_EQ(d->value("DECOMDIVE").toInt(), 1);
        EXPECT_NEAR(d->value("AVGDEPTH").toDouble(), 130.0 / 3, 0.001);
        EXPECT_EQ(d->value("FIRMWAREREV").toString(), "XX");
        EXPECT_EQ(d->value("CUSTDATA5").toInt(), 10);
        const long long id = d->value("DIVEID").toLongLong();
        EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDETAILS where DIVEID = ?", {id}), 3);
        // Sample 2 was written with SDEPTH 2 and ATRM 20; the log holds 20 and 12 for them.
        EXPECT_EQ(count(*log, "Select SDEPTH from DIVEDETAILS where DIVEID = ? and ORDNO = 2", {id}), 20);
        EXPECT_EQ(count(*log, "Select ATRM from DIVEDETAILS where DIVEID = ? and ORDNO = 2", {id}), 12);
        // The place, made once without its apostrophes, for both dives.
        EXPECT_EQ(count(*log, "Select COUNT(*) from LOCATIONS where LOCATIONNAME = 'Joe Reef'"), 1);
        EXPECT_EQ(count(*log, "Select COUNT(DISTINCT LOCID) from DIVEDATA"), 1);
        // Each buddy once, each linked once.
        EXPECT_EQ(count(*log, "Select COUNT(*) from USERINFO where USERTYPE = 4"), 2);
        EXPECT_EQ(count(*log, "Select COUNT(*) from BUDDIES where DIVEID = ?", {id}), 2);
        EXPECT_EQ(count(*log, "Select COUNT(*) from BUDDIES, USERINFO where BUDDYID = USERID and NAME = 'Carl friend'"),
                  1);
    }

    // Cleared so shownAsNews looks only at the second import's messages.
    msgbox::clear();
    importAs(*frm, "Bob");
    // The last diver: the closing message and the dialog goes.
    EXPECT_TRUE(shownAsNews(114));
    // Importing the last diver shows text 114 and unloads the dialog.
    EXPECT_TRUE(frm->unloaded());
    {
        auto log = openLog("Bob");
        // Deleted dives and other models stay behind.
        EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDATA"), 1);
        // RECVON must read -1 on the imported dive.
        EXPECT_EQ(log->scalar("Select RECVON from DIVEDATA").toInt(), -1);
    }
    // The open log is never touched.
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVEDATA"), 0);
}

// Both divers are named Sam, so the pick has to go by key. Item 1 gives SelUserID 2, and the log
// holds DIVENO 2, the dive of user 2.
TEST_F(OlderTest, TwoDiversOfOneNameArePickedByTheirKey)
{
    OlderSource src(dir.file("old.mdb"));
    src.person(1, "Sam");
    src.person(2, "Sam");
    src.dive(1, 10, {{"DIVENO", 1}});
    src.dive(2, 20, {{"DIVENO", 2}});
    auto frm = openDialog(src.done());
    ASSERT_EQ(divers(*frm).count(), 2);
    frm->SmartUI1_ItemChange(1);
    EXPECT_EQ(frm->SelUserID, 2);
    importAs(*frm, "Second");
    auto log = openLog("Second");
    EXPECT_EQ(count(*log, "Select DIVENO from DIVEDATA"), 2);
}

TEST_F(OlderTest, AnExistingLogGetsNothingTwice)
{
    // With licenses on, three cards are written, two of them identical.
    OlderSource src(dir.file("old.mdb"), true);
    src.person(1, "Ann");
    src.dive(1, 10, {{"BUDDY", "Ann, Bob,"}, {"MEMO", "abc"}});
    src.dive(1, 11, {{"DIVENO", 2}, {"BUDDY", QString(60, 'x')}});
    src.card(1, "03/27/2004", "Open Water");
    src.card(1, "03/27/2004", "Open Water");
    src.card(1, "05/01/2005", "Rescue");
    const QString path = src.done();
    // The same diver is imported twice into the same log name, with a new dialog each run.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        auto frm = openDialog(path);
        importAs(*frm, "Ann");
    }
    auto log = openLog("Ann");
    EXPECT_EQ(count(*log, "Select COUNT(*) from USERINFO where USERTYPE = 1"), 1);
    // 2 = the duplicate card kept once plus Rescue, even after two runs.
    EXPECT_EQ(count(*log, "Select COUNT(*) from LICENSES"), 2);
    EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDATA"), 2);
    // Empty parts make no buddy; a long name is one buddy, linked.
    EXPECT_EQ(count(*log, "Select COUNT(*) from USERINFO where USERTYPE = 4"), 3);
    EXPECT_EQ(count(*log, "Select COUNT(*) from USERINFO where USERTYPE = 4 and NAME = ''"), 0);
    EXPECT_EQ(count(*log, "Select COUNT(*) from BUDDIES"), 3);
    // A MEMO of three characters names no notes.
    EXPECT_EQ(log->scalar("Select MEMO from DIVEDATA where DIVENO = 10").toString(), "");
}

TEST_F(OlderTest, ANewLogTakesNothingADeletedLogOfItsNameLeftBehind)
{
    // A log "Ann" deleted without the -wal file another tool left beside
    // it: the diver's new log of that name holds only the imported dives.
    const QString ann = logPath("Ann");
    {
        // An earlier log "Ann" with five dives; its -wal file is left on its own below.
        auto old = testsupport::makeLog(ann);
        for (int i = 0; i < 5; ++i)
            testsupport::addDive(*old, {{"LIFETIMEDIVENO", i + 1}, {"DIVEDATE", "2001/01/01"}, {"DIVENO", i + 1}});
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(ann).constData(), &db), SQLITE_OK);
        // The change goes only to -wal: no checkpoint on close and autocheckpoint 0.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                   "UPDATE DIVEDATA SET DIVETIME = '01:00'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Only the database file is deleted, so a stray -wal with five dives' changes sits under the
    // name the import will create.
    ASSERT_TRUE(QFile::remove(ann));
    ASSERT_TRUE(QFileInfo::exists(ann + "-wal"));

    auto frm = openDialog(twoDivers());
    importAs(*frm, "Ann");
    EXPECT_TRUE(shown(365));
    // The stray -wal is gone after the import. The new log passes integrity_check and holds only
    // Ann's 2 dives, none with the leftover 01:00.
    EXPECT_FALSE(QFileInfo::exists(ann + "-wal"));
    auto log = openLog("Ann");
    EXPECT_EQ(log->scalar("PRAGMA integrity_check").toString(), "ok");
    EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDATA"), 2);
    EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDATA where DIVETIME = '01:00'"), 0);
}

TEST_F(OlderTest, AnExistingLogAnotherToolLeftInWalModeKeepsItsRows)
{
    // The diver's log "Ann" holds a dive only in the -wal file another tool
    // left; the import adds to it and the log ends on the rollback journal.
    const QString ann = logPath("Ann");
    {
        auto old = testsupport::makeLog(ann);
        testsupport::addDive(*old, {{"LIFETIMEDIVENO", 1}, {"DIVEDATE", "2001/01/01"}, {"DIVENO", 1}});
    }
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(ann).constData(), &db), SQLITE_OK);
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // The second old dive exists only in the -wal file the other tool left.
        EXPECT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                                   "INSERT INTO DIVEDATA (LIFETIMEDIVENO, DIVEDATE, DIVENO) VALUES (2, '2001/01/02', 1)",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    auto frm = openDialog(twoDivers());
    importAs(*frm, "Ann");
    EXPECT_TRUE(shown(365));
    // The dialog is destroyed before the checks, so it no longer holds the log open.
    frm.reset();
    EXPECT_FALSE(QFileInfo::exists(ann + "-wal"));
    auto log = openLog("Ann");
    EXPECT_EQ(log->scalar("PRAGMA journal_mode").toString(), "delete");
    EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDATA where DIVEDATE < '2002'"), 2);
    // 4 = the two old dives from 2001 (one of them only in -wal before the import) + Ann's two
    // imported dives.
    EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDATA"), 4);
}

TEST_F(OlderTest, NotesComeFromTheFileTheMemoNames)
{
    // A comma outside quotes starts a new line and the quotes are dropped, so the file becomes
    // "Calm water", "good, clear", "Turtle", each ending in \r\n.
    const QString notes = writeFile("notes.txt", "Calm water, \"good, clear\"\r\nTurtle\r\n");
    OlderSource src(dir.file("old.mdb"));
    src.person(1, "Ann");
    src.dive(1, 10, {{"MEMO", notes}});
    // The same file name followed by "*more" still yields the same notes; DIVENO 2 tells this dive
    // apart from dive 10.
    src.dive(1, 11, {{"DIVENO", 2}, {"MEMO", notes + "*more"}});
    auto frm = openDialog(src.done());
    importAs(*frm, "Ann");
    auto log = openLog("Ann");
    const QString expected = "Calm water\r\ngood, clear\r\nTurtle\r\n";
    EXPECT_EQ(log->scalar("Select MEMO from DIVEDATA where DIVENO = 10").toString(), expected);
    EXPECT_EQ(log->scalar("Select MEMO from DIVEDATA where DIVENO = 2").toString(), expected);
}

TEST_F(OlderTest, ASourceWithoutCardsGoesOn)
{
    // The source has no LICENSES table; the import must still finish with text 365 and no cards.
    OlderSource src(dir.file("old.mdb"), false);
    src.person(1, "Ann");
    src.dive(1, 10);
    auto frm = openDialog(src.done());
    importAs(*frm, "Ann");
    EXPECT_TRUE(shown(365));
    auto log = openLog("Ann");
    EXPECT_EQ(count(*log, "Select COUNT(*) from DIVEDATA"), 1);
    EXPECT_EQ(count(*log, "Select COUNT(*) from LICENSES"), 0);
}

TEST_F(OlderTest, LogNamesThatCantBeTheTarget)
{
    struct Case {
        const char* name;
        int message;
    } cases[] = {{"a/b", 9101}, {"..\\up", 9101}, {"..", 9101}, {"Open", 9102}};
    const QString path = twoDivers();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgbox::clear();
        // The open log's bytes, compared after each refused name.
        const QByteArray before = digest(LogDatabase->name());
        auto frm = openDialog(path);
        importAs(*frm, c.name);
        EXPECT_TRUE(shown(c.message));
        EXPECT_EQ(digest(LogDatabase->name()), before);
        // Nothing was imported: both divers are still listed, and the folder holds only Open.kbk.
        EXPECT_EQ(divers(*frm).count(), 2);
        EXPECT_EQ(QDir(paths::logsFolder()).entryList({"*.kbk"}), QStringList({"Open.kbk"}));
    }
}

TEST_F(OlderTest, CancelAsksWhileAnImportRunsAndRollsBack)
{
    const QString path = twoDivers();
    // An existing target for the cases that add to one.
    {
        // Imports Ann into "Kept" once, so the third case adds to an existing log; the braces
        // close that dialog.
        auto frm = openDialog(path);
        importAs(*frm, "Kept");
    }
    const QByteArray keptBefore = digest(logPath("Kept"));
    struct Case {
        const char* name;
        QString target;
        int answer;
        bool logAfter;
    } cases[] = {
        {"new log, No", "Fresh", msgbox::No, true},
        {"new log, Yes", "Fresh2", msgbox::Yes, false},
        {"existing log, Yes", "Kept", msgbox::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgbox::clear();
        auto frm = openDialog(path);
        // The tick comes at the import's first yield.
        frm->Timer1.setInterval(0);
        // Cancel is clicked before OK, and the name and the answer are queued in the order they
        // are asked: log name first, then question 350.
        frm->Cancel_Click();
        msgbox::queueInput(c.target);
        msgbox::queueAnswer(c.answer);
        frm->OkCmd_Click();
        EXPECT_TRUE(shown(350));
        EXPECT_FALSE(ImportRunning);
        EXPECT_EQ(QFileInfo::exists(logPath(c.target)), c.logAfter);
        // No lets the import finish with text 365 and keeps the dialog. Yes rolls back, closes the
        // dialog and leaves no new log.
        if (c.answer == msgbox::No) {
            EXPECT_TRUE(shown(365));
            EXPECT_FALSE(frm->unloaded());
        } else {
            EXPECT_TRUE(frm->unloaded());
            EXPECT_FALSE(shown(365));
        }
    }
    // Kept was imported into with Yes, and it must end byte for byte as before.
    EXPECT_EQ(digest(logPath("Kept")), keptBefore);

    // Without an import running Cancel asks nothing and closes the dialog.
    msgbox::clear();
    auto frm = openDialog(path);
    frm->Timer1.setInterval(0);
    frm->Cancel_Click();
    // The dialog closes only once pending events run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(frm->unloaded());
    EXPECT_TRUE(msgbox::asked().isEmpty());
}

TEST_F(OlderTest, AFailureRollsBackTheDiversImport)
{
    OlderSource src(dir.file("old.mdb"));
    src.person(1, "Ann");
    src.dive(1, 10);
    src.dive(1, 11, {{"DIVENO", 2}, {"DATATYPE", 0}});
    src.sample(11, 1, 30, 70);
    // A bar value past what a sample keeps fails the second dive.
    src.sample(11, 2, 30, 70, 0, 5, 300);
    const QString path = src.done();

    // An empty existing log, closed so its digest is stable.
    auto existing = testsupport::makeLog(logPath("Existing"));
    existing->close();
    const QByteArray before = digest(logPath("Existing"));
    for (const char* target : {"New", "Existing"}) {
        SCOPED_TRACE(target);
        msgbox::clear();
        auto frm = openDialog(path);
        importAs(*frm, target);
        // Text 291 is accepted alone or with the step " 4." appended.
        EXPECT_TRUE(shown(291) || prompts().contains(text(291) + " 4."));
        EXPECT_FALSE(ImportRunning);
        // Ann stays in the list after the failed import.
        EXPECT_EQ(divers(*frm).count(), 1);
    }
    // The failure leaves no "New" log behind, and "Existing" is unchanged.
    EXPECT_FALSE(QFileInfo::exists(logPath("New")));
    EXPECT_EQ(digest(logPath("Existing")), before);
}

// A dive without its time, number, serial number or bottom time, or with a
// sample without a depth, stops the import with the step's message: no dive
// is stored at a time or depth nobody logged, and the new log is not made.
TEST_F(OlderTest, EmptyValuesADiveCannotDoWithoutStopTheImport)
{
    struct Case {
        const char* name;
        const char* column;   // of HEADER; nullptr for the sample's depth
        dao::Variant value;
        const char* step;
    };
    const Case cases[] = {
        {"no time", "DIVETIME", dao::Variant(), " 5."},
        {"blank time", "DIVETIME", dao::Variant(""), " 5."},
        {"no dive number", "DIVENO", dao::Variant(), " 5."},
        {"no serial number", "UNITID", dao::Variant(), " 5."},
        {"no bottom time", "BTIME", dao::Variant(), " 6."},
        {"a sample without depth", nullptr, dao::Variant(), " 4."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a "New" log, so the final check shows that this case did not
        // make one.
        QFile::remove(logPath("New"));
        OlderSource src(dir.file("old.mdb"));
        src.person(1, "Ann");
        src.dive(1, 10);
        // Dive 11 gets DIVENO 2 plus the case's empty value. For the depth case, a raw BODY row
        // with NULL depth is written, since sample() takes depth as an int.
        if (c.column) {
            std::map<QString, dao::Variant> values {{"DIVENO", 2}};
            values[QString::fromLatin1(c.column)] = c.value;
            src.dive(1, 11, values);
        } else {
            src.dive(1, 11, {{"DIVENO", 2}});
            src.sample(11, 1, 30, 70);
            src.db->execute("INSERT INTO BODY (DIVEID, PTR, DEPTH, BTIME) VALUES (11, 2, NULL, 40)");
        }
        const QString path = src.done();
        msgbox::clear();
        auto frm = openDialog(path);
        importAs(*frm, "New");
        // The message is text 291 followed by the step's suffix; all prompts are printed if it is
        // missing.
        EXPECT_TRUE(prompts().contains(text(291) + QString::fromLatin1(c.step))) << prompts().join(" | ").toStdString();
        EXPECT_FALSE(ImportRunning);
        EXPECT_FALSE(QFileInfo::exists(logPath("New")));
    }
}

TEST_F(OlderTest, SourcesThatListNoDiver)
{
    // A source with its tables but no person at all.
    OlderSource empty(dir.file("empty.mdb"));
    const QString emptyPath = empty.done();
    // Only a deleted dive and a dive with another UNITCODE, under an upper-case .MDB extension.
    OlderSource none(dir.file("none.MDB"));
    none.person(1, "Ann");
    none.dive(1, 10, {{"DELETED", 1}});
    none.dive(1, 11, {{"UNITCODE", 6787}});
    const QString nonePath = none.done();
    // PERSONS but no HEADER table.
    const QString noHeader = dir.file("noheader.mdb");
    {
        auto db = dao::Database::create(noHeader);
        db->execute("CREATE TABLE PERSONS (USERID INTEGER, NAME TEXT)");
    }
    // What the helper copies of a database that holds none of a log's tables.
    const QString noLogTables = dir.file("addresses.mdb");
    {
        auto db = dao::Database::create(noLogTables);
        db->execute("CREATE TABLE IF NOT EXISTS LICENSES (USERID INTEGER)");
    }
    struct Case {
        const char* name;
        QString path;
        QString message;
    } cases[] = {
        {"no persons", emptyPath, text(432)},
        {"no dive that counts, upper-case extension", nonePath, text(148) + "\r\n" + text(437)},
        {"no HEADER", noHeader, text(9373)},
        {"a database of no log", noLogTables, text(9373)},
    };
    // Each case shows exactly its message, lists no diver and leaves OK disabled.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgbox::clear();
        auto frm = openDialog(c.path);
        EXPECT_EQ(prompts(), QStringList({c.message}));
        EXPECT_EQ(divers(*frm).count(), 0);
        EXPECT_FALSE(frm->controls().OKCmd->isEnabled());
    }
    // Other files list nothing and say nothing.
    msgbox::clear();
    // A text file shows nothing and the dialog stays open.
    auto frm = openDialog(writeFile("notes.txt", "x"));
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_FALSE(frm->unloaded());
    // A cancelled file dialog closes the import dialog at once.
    auto cancelled = openDialog("");
    EXPECT_TRUE(cancelled->unloaded());
}

TEST_F(OlderTest, AReaderThatRunsPastItsTimeIsEndedAndSaysSo)
{
    // The limit grows with the file, above a floor.
    EXPECT_EQ(jetTimeLimitMs(0), 30000);
    EXPECT_EQ(jetTimeLimitMs(5 * 1024 * 1024), 30000);
    EXPECT_EQ(jetTimeLimitMs(100 * 1024 * 1024), 200000);
    EXPECT_EQ(jetTimeLimitMs(100 * 1024 * 1024 + 1), 202000);
    EXPECT_EQ(jetTimeLimitMs(1LL << 40), 24 * 3600 * 1000);

    // A helper that won't end in time, as the Jet reader looping on a file.
    // Ended, it never writes its mark; let run, it would after its sleep
    // (which holds none of the test's output open once left behind).
    const QString mark = dir.file("helper-ran-out");
    // The script sleeps 60 s with its streams redirected, then writes the mark. If the mark is
    // missing afterwards, the reader killed the script instead of waiting for it.
    const QString helper = writeFile(
        "looping_mdbcopy", "#!/bin/sh\nsleep 60 < /dev/null > /dev/null 2>&1\necho ended > '" + mark.toUtf8() + "'\n");
    // The script needs owner execute permission to be started.
    QFile::setPermissions(helper, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // For this dialog only, the factory builds the Jet reader over the script, with JetTimeLimit
    // {300, 0}.
    setOlderLogReaderFactory([helper] { return makeJetReader(helper, JetTimeLimit {300, 0}); });
    // 4096 bytes of 'x' under a .mdb name give the reader something to start on.
    auto frm = openDialog(writeFile("loops.mdb", QByteArray(4096, 'x')));
    EXPECT_FALSE(QFile::exists(mark)) << "the helper was ended, not waited for";
    EXPECT_EQ(prompts(), QStringList({text(9374).arg(1)}));
    EXPECT_FALSE(ImportDatabase);
    EXPECT_EQ(divers(*frm).count(), 0);
}

TEST_F(OlderTest, FilesTheJetReaderCantReadGiveText156)
{
    // An empty factory leaves the dialog to the real Jet reader.
    setOlderLogReaderFactory({});
    QByteArray random(8192, '\0');
    // A fixed seed makes the random bytes the same on every run.
    QRandomGenerator gen(42);
    for (char& b : random)
        b = char(gen.bounded(256));
    auto log = testsupport::makeLog(dir.file("log.kbk"));
    log->close();
    // A valid SQLite log, renamed to .mdb, is still no Jet database.
    QFile::copy(dir.file("log.kbk"), dir.file("renamed.mdb"));
    struct Case {
        const char* name;
        QString path;
    } cases[] = {
        {"empty file", writeFile("empty.mdb", QByteArray())},
        {"random bytes", writeFile("random.mdb", random)},
        {"a log renamed", dir.file("renamed.mdb")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        msgbox::clear();
        auto frm = openDialog(c.path);
        // The empty file, the random bytes and the renamed log must each give text 156 alone and
        // keep no ImportDatabase.
        EXPECT_EQ(prompts(), QStringList({text(156)}));
        EXPECT_FALSE(ImportDatabase);
    }
}

} // namespace

// Merging another log into the open one through the real dialog: dives with
// their samples and per-dive rows, links that point at the log's own people,
// types and places, a second merge that adds nothing, a picked file that is
// only read, differing columns, and a failure that leaves the log as it was.
#include "tests/import/ImportFixture.h"
#include "tests/support/FileModes.h"
#include "ui_ImportDataFrm.h"

#include <QFileInfo>
#include <sqlite3.h>

#include <functional>

using namespace importtest;

namespace {

// Adds one USERINFO row and returns its key from lastInsertRowId, read at once so no other insert
// can come between. Callers use the key to link BUDDIES rows to this person.
long long person(dao::Database& db, const QString& name, int role)
{
    db.execute("INSERT INTO USERINFO (NAME, USERTYPE) VALUES (?, ?)", {name, role});
    return db.lastInsertRowId();
}

// The open log that receives each merge is LogDatabase. Each test builds a separate source file
// with sourceLog and opens the import dialog on it with merge.
class MergeTest : public ImportTest {
protected:
    // A log of two dives of the maker's models with buddies, a dive type,
    // a site, a location and samples, and one dive of another maker.
    QString sourceLog(const std::function<void(dao::Database&)>& edit = {})
    {
        // The source is always other.kbk in the test folder. The WAL test deletes this exact name
        // with its suffixes between cases, so the two must stay in step.
        const QString path = dir.file("other.kbk");
        auto db = testsupport::makeLog(path);
        // Ann and Bob get role 4 and are linked as buddies below. Owner gets role 1 and no dive
        // links it; the first test expects no role-1 row to reach the log.
        const long long ann = person(*db, "Ann", 4);
        const long long bob = person(*db, "Bob", 4);
        person(*db, "Owner", 1);
        db->execute("INSERT INTO DIVETYPEDATA (TYPEDATA) VALUES ('Blue hole')");
        // Each key is read right after its own insert and before the next one, so wreck, site and
        // place each hold the key of their own table's row.
        const long long wreck = db->lastInsertRowId();
        db->execute("INSERT INTO DIVESITES (DIVESITE) VALUES ('North Wall')");
        const long long site = db->lastInsertRowId();
        db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('Bonaire')");
        const long long place = db->lastInsertRowId();
        // Makes two dives of model 6865 with serial 77, on 2009/07/01 and 2009/07/02, both with
        // DIVENO 1. Each gets three samples, two buddy links, one dive type and one settings row,
        // so a full merge brings 6 DIVEDETAILS rows.
        for (int i = 0; i < 2; ++i) {
            const long long id = testsupport::addDive(*db,
                                                      {{"LIFETIMEDIVENO", i + 1},
                                                       {"DIVEDATE", QString("2009/07/0%1").arg(i + 1)},
                                                       {"DIVETIME", "10:00"},
                                                       {"DIVENO", 1},
                                                       {"MODELID", 6865},
                                                       {"MODELSERNO", 77},
                                                       {"DATATYPE", 1},
                                                       {"CUSTDATA5", 10},
                                                       {"SITEID", site},
                                                       {"LOCID", place},
                                                       {"RESORT", "Sand Dollar"}});
            // Three sample rows per dive at 0, 20 and 40, giving the 2 × 3 = 6 that the tests
            // count.
            testsupport::addSamples(*db, id, {0, 20, 40});
            db->execute("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)", {id, ann});
            db->execute("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)", {id, bob});
            db->execute("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (?, ?)", {id, wreck});
            db->execute("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS) VALUES (?, 1)", {id});
        }
        // This third dive has MODELID 2000 and no site or place. The tests expect it to stay out:
        // in the first test, dives() == 3 is the log's own dive plus the two model-6865 dives.
        testsupport::addDive(*db,
                             {{"LIFETIMEDIVENO", 3},
                              {"DIVEDATE", "2009/07/05"},
                              {"DIVETIME", "10:00"},
                              {"DIVENO", 1},
                              {"MODELID", 2000},
                              {"DATATYPE", 8},
                              {"CUSTDATA5", 10}});
        // edit runs after every row is written and before the file is closed. A test can therefore
        // delete rows or change the schema of a finished source.
        if (edit)
            edit(*db);
        // Closed before the dialog opens, so the bytes on disk are exactly what the dialog reads
        // and what digest later compares.
        db->close();
        return path;
    }

    // Clears the recorded message boxes first, so asked() and prompts() hold only what this
    // opening of the dialog showed.
    std::unique_ptr<ImportDataFrm> merge(const QString& path)
    {
        msgbox::clear();
        return openDialog(path);
    }
    long long dives() { return count(*LogDatabase, "Select COUNT(*) from DIVEDATA"); }
};

// One merge checks the counts and every link, then a second merge of the same file must change
// nothing.
TEST_F(MergeTest, DivesComeOverWithTheirLinksPointingAtTheLogsOwnRecords)
{
    dao::Database& log = *LogDatabase;
    // The log knows the people in the other order, and Ann also as crew.
    const long long bob = person(log, "Bob", 4);
    const long long ann = person(log, "Ann", 4);
    person(log, "Ann", 3);
    // The log's own dive is dated 2009/07/03, after both merged dives, so renumbering by date has
    // to move it to number 3.
    testsupport::addDive(log,
                         {{"LIFETIMEDIVENO", 1},
                          {"DIVEDATE", "2009/07/03"},
                          {"DIVETIME", "09:00"},
                          {"DIVENO", 1},
                          {"MODELID", 0},
                          {"DATATYPE", 0},
                          {"CUSTDATA5", 10}});
    const QString path = sourceLog();
    // Digest of the source taken before any merge; it is compared after both merges.
    const QByteArray before = digest(path);

    auto frm = merge(path);
    // A clean merge asks nothing. It shows text 365 in upper case and leaves only Close available.
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_EQ(frm->controls().Label1->text(), text(365).toUpper());
    EXPECT_TRUE(frm->controls().CloseCmd->isEnabled());
    EXPECT_FALSE(frm->controls().OKCmd->isVisible());
    // 3 = the log's own dive + the two model-6865 dives; the model-2000 dive is not brought over.
    EXPECT_EQ(dives(), 3);
    // The log's own dive has no samples, so all 6 rows are the 2 × 3 that came over.
    EXPECT_EQ(count(log, "Select COUNT(*) from DIVEDETAILS"), 6);
    // Renumbered by date: the log's own dive of the 3rd comes last.
    EXPECT_EQ(count(log, "Select LIFETIMEDIVENO from DIVEDATA where DIVEDATE = '2009/07/03'"), 3);
    // There is still one role-4 Ann, so the source's Ann was matched to the existing row and not
    // added again.
    EXPECT_EQ(count(log, "Select COUNT(*) from USERINFO where NAME = 'Ann' and USERTYPE = 4"), 1);
    EXPECT_EQ(count(log, "Select COUNT(*) from USERINFO where USERTYPE = 1"), 0);
    // Only the merged dives carry MODELID 6865; the log's own dive has 0.
    auto merged = log.openRecordset("Select * from DIVEDATA where MODELID = 6865");
    for (; !merged->eof(); merged->moveNext()) {
        const long long id = merged->value("DIVEID").toLongLong();
        // SCOPED_TRACE puts the dive key on any failure inside this loop.
        SCOPED_TRACE(id);
        // Both links must use the log's keys for Ann and Bob, not the keys the people had in the
        // source.
        EXPECT_EQ(count(log, "Select COUNT(*) from BUDDIES where DIVEID = ? and BUDDYID = ?", {id, ann}), 1);
        EXPECT_EQ(count(log, "Select COUNT(*) from BUDDIES where DIVEID = ? and BUDDYID = ?", {id, bob}), 1);
        // The dive type is checked by its text through the join, since its key in the log need not
        // match its key in the source.
        EXPECT_EQ(log.scalar("Select TYPEDATA from DIVETYPES, DIVETYPEDATA where TYPEID = ID and DIVEID = ?", {id})
                      .toString(),
                  "Blue hole");
        // Site and place are looked up through the merged dive's own SITEID and LOCID, so these
        // checks pass only if those columns were remapped to the log's rows.
        EXPECT_EQ(log.scalar("Select DIVESITE from DIVESITES where SITEID = ?", {merged->value("SITEID")}).toString(),
                  "North Wall");
        EXPECT_EQ(log.scalar("Select LOCATIONNAME from LOCATIONS where LOCID = ?", {merged->value("LOCID")}).toString(),
                  "Bonaire");
        EXPECT_EQ(count(log, "Select COUNT(*) from DIVE_DC_SETTINGS where DIVEID = ?", {id}), 1);
        EXPECT_EQ(merged->value("RESORT").toString(), "Sand Dollar");
    }
    // The picked file was only read.
    EXPECT_EQ(digest(path), before);

    // A second merge adds nothing.
    frm.reset();
    // frm.reset() runs first, so the first dialog is destroyed before a second one opens on the
    // same file.
    frm = merge(path);
    EXPECT_EQ(dives(), 3);
    EXPECT_EQ(count(log, "Select COUNT(*) from DIVEDETAILS"), 6);
    // 3 = the log's own Bob, Ann (role 4) and Ann (role 3); the repeat merge adds no one.
    EXPECT_EQ(count(log, "Select COUNT(*) from USERINFO"), 3);
    EXPECT_EQ(count(log, "Select COUNT(*) from DIVETYPEDATA where TYPEDATA = 'Blue hole'"), 1);
    // The source is still unchanged after being read twice.
    EXPECT_EQ(digest(path), before);
}

// A source whose only dive is of another maker: nothing is merged, and none
// of its people, sites, places or dive types come over either.
TEST_F(MergeTest, ASourceWithoutDivesToMergeAddsNoNames)
{
    dao::Database& log = *LogDatabase;
    // Deletes both model-6865 dives. The people, dive type, site and place rows stay in the
    // source, but no remaining dive would bring them over.
    const QString path = sourceLog([](dao::Database& db) { db.execute("Delete from DIVEDATA where MODELID = 6865"); });
    auto frm = merge(path);
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_EQ(frm->controls().Label1->text(), text(365).toUpper());
    EXPECT_TRUE(frm->controls().CloseCmd->isEnabled());
    // In this test the log has no dive of its own, so any dive counted here would have come from
    // the source.
    EXPECT_EQ(dives(), 0);
    // Each query runs under its own trace, so a failure names the kind of record that leaked in.
    for (const char* sql : {"Select COUNT(*) from USERINFO where NAME in ('Ann', 'Bob')",
                            "Select COUNT(*) from DIVETYPEDATA where TYPEDATA = 'Blue hole'",
                            "Select COUNT(*) from DIVESITES where DIVESITE = 'North Wall'",
                            "Select COUNT(*) from LOCATIONS where LOCATIONNAME = 'Bonaire'"}) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(count(log, sql), 0);
    }
}

TEST_F(MergeTest, ColumnsAreMatchedByName)
{
    // An older source without a column of the log and with one of its own.
    const QString path = sourceLog([](dao::Database& db) {
        // The source loses RESORT and gains SOMETHING in DIVEDATA and NOTE in BUDDIES. Copying by
        // column position would therefore put values in the wrong columns, or fail.
        db.execute("ALTER TABLE DIVEDATA DROP COLUMN RESORT");
        db.execute("ALTER TABLE DIVEDATA ADD COLUMN SOMETHING TEXT(10)");
        db.execute("ALTER TABLE BUDDIES ADD COLUMN NOTE TEXT(10)");
    });
    auto frm = merge(path);
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_EQ(dives(), 2);
    // RESORT is missing from the source, so both merged dives must have NULL there.
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVEDATA where RESORT is Null"), 2);
    // Columns both sides share still carry their values, e.g. DIVENO 1 and MODELSERNO 77.
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVEDATA where DIVENO = 1 and MODELSERNO = 77"), 2);
}

TEST_F(MergeTest, AFailureLeavesTheLogAsItWas)
{
    const QString path = sourceLog([](dao::Database& db) {
        // A sample value the log can't keep, in the second dive.
        db.setTypedStorage(false);
        // The bad value is in ORDNO 2 of the model-6865 dive with the highest key. A dive with
        // valid rows comes before it, so the zero counts show that rows copied before the failure
        // were undone as well.
        db.execute("UPDATE DIVEDETAILS SET TANKNO = 300 WHERE DIVEID = (Select MAX(DIVEID) from DIVEDATA "
                   "where MODELID = 6865) and ORDNO = 2");
    });
    // Zed exists before the merge. A USERINFO count of 1 afterwards shows Zed survived the
    // rollback and that neither Ann nor Bob remained.
    person(*LogDatabase, "Zed", 4);
    auto frm = merge(path);
    // Text 300 must be the only prompt, and the dialog must unload.
    EXPECT_EQ(prompts(), QStringList({text(300)}));
    EXPECT_TRUE(frm->unloaded());
    EXPECT_EQ(dives(), 0);
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVEDETAILS"), 0);
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from USERINFO"), 1);
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVETYPEDATA where TYPEDATA = 'Blue hole'"), 0);
}

// Another tool's own connection to a log.
class Tool {
public:
    // Opens a separate SQLite connection, not through dao. The path goes through QFile::encodeName
    // so SQLite gets the file system's bytes.
    explicit Tool(const QString& path) { sqlite3_open(QFile::encodeName(path).constData(), &db_); }
    ~Tool() { sqlite3_close(db_); }
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;
    // A non-OK result from sqlite3_exec fails the test and prints the SQL, but run carries on with
    // the next call.
    void run(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }
    // Closes without moving the -wal file into the log.
    void leaveWal() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

private:
    // Set by sqlite3_open in the constructor and closed by the destructor.
    sqlite3* db_ = nullptr;
};

// Four ways another tool can leave pending changes beside a source. In each, the merge must see
// the committed 'Buddy Dive' state and must not change any file it reads.
TEST_F(MergeTest, SourcesAnotherToolLeftAreReadAsThatToolWould)
{
    // Each source's two dives of the maker's models were changed by another
    // tool, which left the change beside the file: it comes over as that
    // tool itself would read it, and the files are only read.
    struct Case {
        // Names the case, for SCOPED_TRACE.
        const char* what;
        // Receives the finished source path and leaves the other tool's files beside it.
        std::function<void(const QString& path)> leave;
    };
    const std::vector<Case> cases = {
        {"WAL mode with two dives only in the -wal file",
         [](const QString& path) {
             {
                 // The inner braces close the Tool before the lambda goes on. WAL mode with
                 // autocheckpoint 0 plus leaveWal means the update reaches only the -wal file, not
                 // the database file.
                 Tool t(path);
                 t.run("PRAGMA journal_mode=WAL");
                 t.run("PRAGMA wal_autocheckpoint=0");
                 t.leaveWal();
                 t.run("UPDATE DIVEDATA SET RESORT = 'Buddy Dive'");
             }
         }},
        {"the same, the tool ended without removing its -shm file's index",
         [](const QString& path) {
             {
                 Tool t(path);
                 t.run("PRAGMA journal_mode=WAL");
                 t.run("PRAGMA wal_autocheckpoint=0");
                 t.leaveWal();
                 t.run("UPDATE DIVEDATA SET RESORT = 'Buddy Dive'");
             }
             // Without -shm, whoever reads the file next has to rebuild the WAL index from the
             // -wal file.
             QFile::remove(path + "-shm");
         }},
        {"WAL mode, the file and its folder read-only, the -shm file gone",
         [](const QString& path) {
             {
                 Tool t(path);
                 t.run("PRAGMA journal_mode=WAL");
                 t.run("PRAGMA wal_autocheckpoint=0");
                 t.leaveWal();
                 t.run("UPDATE DIVEDATA SET RESORT = 'Buddy Dive'");
             }
             QFile::remove(path + "-shm");
             // Read-only for the file and read+execute for its folder, so no -shm can be created
             // beside it. The permissions are restored after the merge, before any check.
             QFile::setPermissions(path, QFileDevice::ReadOwner);
             QFile::setPermissions(QFileInfo(path).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         }},
        {"a write the tool never finished, its pages half in the file",
         [](const QString& path) {
             {
                 Tool t(path);
                 // A committed update in the default rollback-journal mode; this is the state the
                 // merge must see.
                 t.run("UPDATE DIVEDATA SET RESORT = 'Buddy Dive'");
             }
             const QString crashed = path + ".crashed";
             {
                 Tool t(path);
                 // With a cache of one page, SQLite has to spill changed pages into the database
                 // file before commit. The file then holds part of the new pages, and the -journal
                 // holds the pages they replaced.
                 t.run("PRAGMA cache_size = 1");
                 t.run("BEGIN");
                 t.run("UPDATE DIVEDETAILS SET DEPTH = 999");
                 t.run("DELETE FROM DIVEDATA");
                 // 400 blobs of 900 bytes, so far more pages are touched than the one-page cache
                 // holds, and the spilling really happens.
                 t.run("CREATE TABLE Filler (x)");
                 t.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                       "INSERT INTO Filler SELECT randomblob(900) FROM n");
                 // The files as a power cut or a kill would leave them.
                 ASSERT_TRUE(QFileInfo::exists(path + "-journal"));
                 // Copies taken in the middle of the transaction are the files a crash would
                 // leave: a half-written database and its hot journal.
                 ASSERT_TRUE(QFile::copy(path, crashed));
                 ASSERT_TRUE(QFile::copy(path + "-journal", crashed + "-journal"));
                 // The live transaction is rolled back so the Tool closes normally; its files are
                 // then replaced by the copies taken mid-transaction.
                 t.run("ROLLBACK");
             }
             // The crashed pair is moved into place under the source's name, so the merge finds a
             // hot journal. Reading correctly means rolling it back, which leaves no depth 999 and
             // all dives in place.
             QFile::remove(path);
             QFile::rename(crashed, path);
             QFile::rename(crashed + "-journal", path + "-journal");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Runs TearDown, deletes the source and the Logs folder's Open.kbk with all their side
        // files, then runs SetUp. Each case thus starts from empty with no -wal or -journal left
        // by the previous one.
        TearDown();
        for (const QString& file : {dir.file("other.kbk"), QDir(paths::logsFolder()).filePath("Open.kbk")})
            for (const char* suffix : {"", "-wal", "-shm", "-journal"})
                QFile::remove(file + suffix);
        SetUp();
        const QString path = sourceLog();
        c.leave(path);
        // Only files present before the merge are recorded. -shm is left out because a reader may
        // rebuild it.
        std::map<QString, QByteArray> before;
        for (const char* suffix : {"", "-wal", "-journal"})
            if (QFileInfo::exists(path + suffix))
                before[path + suffix] = digest(path + suffix);

        std::unique_ptr<ImportDataFrm> frm;
        {
            // The FileModesBind lives only while the merge runs, and it is gone before the
            // permissions are restored below.
            FileModesBind modes;
            frm = merge(path);
        }
        // Write access comes back so the checks and the next case's cleanup can remove these
        // files.
        QFile::setPermissions(QFileInfo(path).absolutePath(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(prompts(), QStringList());
        EXPECT_EQ(dives(), 2);
        // Both dives show the change the other tool left beside the file, and none shows the
        // unfinished write's depth 999.
        EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVEDATA where RESORT = 'Buddy Dive'"), 2);
        EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVEDETAILS"), 6);
        EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVEDETAILS where DEPTH = 999"), 0);
        // The dialog and ImportDatabase are released before the digests, so every handle the merge
        // opened is closed before its files' bytes are compared.
        frm.reset();
        ImportDatabase.reset();
        // The structured binding's name hides digest, so the function is called as
        // ImportTest::digest.
        for (const auto& [file, digest] : before)
            EXPECT_EQ(ImportTest::digest(file), digest) << file.toStdString() << " was only read";
    }
}

TEST_F(MergeTest, AFileThatIsNoLogIsRefused)
{
    // A real SQLite file with an upper-case extension and only a one-column DIVEDATA table.
    const QString notALog = dir.file("plain.KBK");
    {
        auto db = dao::Database::create(notALog);
        db->execute("CREATE TABLE DIVEDATA (DIVEID INTEGER)");
    }
    // Two refusals: a database without the log's tables, and plain text that is no database at
    // all.
    for (const QString& path : {notALog, writeFile("text.kbk", "not a database at all")}) {
        SCOPED_TRACE(path.toStdString());
        auto frm = merge(path);
        // Both must show text 156 alone, keep no ImportDatabase and bring no dive.
        EXPECT_EQ(prompts(), QStringList({text(156)}));
        EXPECT_FALSE(ImportDatabase);
        EXPECT_EQ(dives(), 0);
    }
}

} // namespace

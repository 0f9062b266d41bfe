// Databases: files, statements, translation of Jet SQL, functions,
// transactions, the statement hook, the catalogue and error numbers.
#include "platform/dao/Dao.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>

using namespace dao;
using testsupport::errorOf;

namespace {

// Jet-dialect schema that every Db fixture runs through execute as one string of several
// statements. It declares each type the catalogue test reads back (COUNTER, TEXT(10), SINGLE,
// SMALLINT, BYTE, YESNO, MEMO, DOUBLE, DATETIME, LONGBINARY), a named PrimaryKey constraint, a
// unique index whose name carries the table prefix, and a plain index on LOCATIONS, so each test
// starts from known tables.
const char* kSchema =
    "CREATE TABLE DIVEDATA (DIVEID COUNTER, LIFETIMEDIVENO INT, DIVEDATE TEXT(10), DIVETIME TEXT(5),"
    " LOCNAME TEXT(20), AVGDEPTH SINGLE, MDEPTH SMALLINT, DATATYPE BYTE, TANK1ON YESNO, NOTES MEMO,"
    " TEMP DOUBLE, TAKEN DATETIME, PHOTO LONGBINARY, CONSTRAINT PrimaryKey PRIMARY KEY (DIVEID));"
    "CREATE UNIQUE INDEX DIVEDATA_LIFETIMEDIVENO ON DIVEDATA (LIFETIMEDIVENO);"
    "CREATE TABLE LOCATIONS (LOCID COUNTER PRIMARY KEY, LOCATIONNAME TEXT(50));"
    "CREATE INDEX LOCATIONNAME ON LOCATIONS (LOCATIONNAME);";

// Fixture giving each test its own directory and a freshly created database file holding kSchema,
// so no test sees rows or tables left by another.
struct Db {
    testsupport::TempDir dir;
    // Declared after dir, so db is destroyed first and the connection is gone before the directory
    // object is.
    DatabasePtr db;
    Db()
    {
        db = Database::create(dir.file("log.kbk"));
        db->execute(kSchema);
    }
    // Counts rows by splicing the table name into the statement, so it is meant only for the fixed
    // table names these tests pass.
    long long count(const QString& table) { return db->scalar("SELECT count(*) FROM " + table).toLongLong(); }
};

} // namespace

// ---------------------------------------------------------------------------
// Translation of Jet statements

TEST(DaoTranslate, DeleteStar)
{
    // Both the "Delete *" and "DELETE T.*" forms lose their star list and keep the rest of the
    // text, spacing and case as written.
    EXPECT_EQ(translateJetSql("Delete * from DIVEDATA ;"), "Delete from DIVEDATA ;");
    EXPECT_EQ(translateJetSql("DELETE DIVEDATA.* FROM DIVEDATA WHERE DIVEID = 3"), "DELETE FROM DIVEDATA WHERE DIVEID = 3");
    // Statements without a star list, and SELECT *, pass through unchanged.
    EXPECT_EQ(translateJetSql("Delete from X"), "Delete from X");
    EXPECT_EQ(translateJetSql("SELECT * FROM X"), "SELECT * FROM X");
}

TEST(DaoTranslate, LeftAndRightFunctions)
{
    // Only calls are renamed: "Left(" and "right (" get the Jet prefix with their own case and
    // spacing kept, while "LEFT JOIN" has no parenthesis after it and stays.
    EXPECT_EQ(translateJetSql("SELECT Left(DIVEDATE, 4), right (DIVETIME,2) FROM D LEFT JOIN E ON D.A = E.A"),
              "SELECT JetLeft(DIVEDATE, 4), Jetright (DIVETIME,2) FROM D LEFT JOIN E ON D.A = E.A");
    // Text inside a quoted literal or a bracketed name is not rewritten even when it looks like a
    // call.
    EXPECT_EQ(translateJetSql("SELECT 'Left(' || [Right(]"), "SELECT 'Left(' || [Right(]");
    // Matching is by whole word, so LEFTOVER and MyLeft are left alone.
    EXPECT_EQ(translateJetSql("SELECT LEFTOVER(1), MyLeft(2)"), "SELECT LEFTOVER(1), MyLeft(2)");
}

TEST(DaoTranslate, TextColumnsCompareWithoutCase)
{
    // COLLATE NOCASE goes at the end of each text column's definition, after NOT NULL for D; C
    // already names a collation and is kept, and the INT column is untouched.
    EXPECT_EQ(translateJetSql("CREATE TABLE T (A TEXT(10), B INT, C TEXT(5) COLLATE BINARY, D Text(5) NOT NULL)"),
              "CREATE TABLE T (A TEXT(10) COLLATE NOCASE, B INT, C TEXT(5) COLLATE BINARY,"
              " D Text(5) NOT NULL COLLATE NOCASE)");
    // MEMO becomes LONGTEXT and STRING becomes VARCHAR before the collation is added.
    EXPECT_EQ(translateJetSql("CREATE TABLE T (N MEMO, V VARCHAR(9), S STRING)"),
              "CREATE TABLE T (N LONGTEXT COLLATE NOCASE, V VARCHAR(9) COLLATE NOCASE, S VARCHAR COLLATE NOCASE)");
    // ALTER TABLE ... ADD gets the same collation with or without the COLUMN keyword; a non-text
    // type such as SINGLE is not changed.
    EXPECT_EQ(translateJetSql("ALTER TABLE LOCATIONS ADD COLUMN CITY TEXT(255) ;"),
              "ALTER TABLE LOCATIONS ADD COLUMN CITY TEXT(255) COLLATE NOCASE ;");
    EXPECT_EQ(translateJetSql("ALTER TABLE USERINFO ADD DEFAULTGEAR TEXT(50)"),
              "ALTER TABLE USERINFO ADD DEFAULTGEAR TEXT(50) COLLATE NOCASE");
    EXPECT_EQ(translateJetSql("ALTER TABLE DIVEDATA ADD COLUMN AVGDEPTH1 SINGLE ;"),
              "ALTER TABLE DIVEDATA ADD COLUMN AVGDEPTH1 SINGLE ;");
}

TEST(DaoTranslate, CounterKeys)
{
    // A COUNTER named by a table-level PrimaryKey constraint becomes the row key, and the
    // constraint clause is removed so the key is declared once.
    EXPECT_EQ(translateJetSql("CREATE TABLE T (ID COUNTER, N INT, CONSTRAINT PrimaryKey PRIMARY KEY (ID))"),
              "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INT)");
    // A bracketed column name keeps its brackets through the rewrite.
    EXPECT_EQ(translateJetSql("CREATE TABLE T ([ID] COUNTER PRIMARY KEY, N INT)"),
              "CREATE TABLE T ([ID] INTEGER PRIMARY KEY AUTOINCREMENT, N INT)");
    // a counter beside another key stays as it is
    EXPECT_EQ(translateJetSql("CREATE TABLE T (ID COUNTER, N INT PRIMARY KEY)"),
              "CREATE TABLE T (ID COUNTER, N INT PRIMARY KEY)");
    // a counter of a table without a key becomes its key
    EXPECT_EQ(translateJetSql("CREATE TABLE T (ID AUTOINCREMENT, N INT)"),
              "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INT)");
    // already SQLite: untouched
    EXPECT_EQ(translateJetSql("CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INT)"),
              "CREATE TABLE T (ID INTEGER PRIMARY KEY AUTOINCREMENT, N INT)");
}

TEST(DaoTranslate, FieldTypesOfDeclaredTypes)
{
    // Starts at -1 so the check below proves fieldTypeOf wrote the 50 read from the parentheses.
    int size = -1;
    EXPECT_EQ(fieldTypeOf("TEXT(50)", &size), FieldType::Text);
    EXPECT_EQ(size, 50);
    EXPECT_EQ(fieldTypeOf("BYTE"), FieldType::Byte);
    // SMALLINT and SHORT map to Integer while INT and INTEGER map to Long, so an SQLite INTEGER
    // column does not read back as FieldType::Integer.
    EXPECT_EQ(fieldTypeOf("SMALLINT"), FieldType::Integer);
    EXPECT_EQ(fieldTypeOf("SHORT"), FieldType::Integer);
    EXPECT_EQ(fieldTypeOf("INT"), FieldType::Long);
    EXPECT_EQ(fieldTypeOf("INTEGER"), FieldType::Long);
    EXPECT_EQ(fieldTypeOf("LONG"), FieldType::Long);
    EXPECT_EQ(fieldTypeOf("SINGLE"), FieldType::Single);
    EXPECT_EQ(fieldTypeOf("REAL"), FieldType::Single);
    EXPECT_EQ(fieldTypeOf("DOUBLE"), FieldType::Double);
    EXPECT_EQ(fieldTypeOf("FLOAT"), FieldType::Double);
    EXPECT_EQ(fieldTypeOf("VARCHAR(9)"), FieldType::Text);
    EXPECT_EQ(fieldTypeOf("CHAR"), FieldType::Text);
    EXPECT_EQ(fieldTypeOf("MEMO"), FieldType::Memo);
    EXPECT_EQ(fieldTypeOf("LONGTEXT"), FieldType::Memo);
    EXPECT_EQ(fieldTypeOf("YESNO"), FieldType::Boolean);
    EXPECT_EQ(fieldTypeOf("BIT"), FieldType::Boolean);
    EXPECT_EQ(fieldTypeOf("LOGICAL"), FieldType::Boolean);
    EXPECT_EQ(fieldTypeOf("DATETIME"), FieldType::DateTime);
    EXPECT_EQ(fieldTypeOf("DATE"), FieldType::DateTime);
    EXPECT_EQ(fieldTypeOf("COUNTER"), FieldType::Counter);
    EXPECT_EQ(fieldTypeOf("LONGBINARY"), FieldType::Binary);
    EXPECT_EQ(fieldTypeOf("BLOB"), FieldType::Binary);
    // A column with no declared type gives Unknown rather than falling back to Text.
    EXPECT_EQ(fieldTypeOf(""), FieldType::Unknown);
}

// ---------------------------------------------------------------------------
// Files

TEST(DaoFile, CreateIsOwnerOnlyAndRefusesExistingFile)
{
    testsupport::TempDir dir;
    const QString path = dir.file("new.kbk");
    {
        // Opened in an inner scope so the connection is closed before the file's permissions are
        // read.
        auto db = Database::create(path);
        EXPECT_TRUE(db->isOpen());
        EXPECT_EQ(db->name(), path);
        db->execute("CREATE TABLE T (A INT)");
    }
    // No group or other read or write bit may be set on a new file, yet the owner must be able to
    // write it.
    EXPECT_EQ(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(QFileInfo(path).permissions() & QFile::WriteOwner);
    // create refuses a path that already exists instead of overwriting it.
    EXPECT_EQ(errorOf([&] { Database::create(path); }), 3204);
    // The third argument is false, unlike the read-only open in a later test; a connect string
    // carrying a password is accepted for a file created without one.
    auto again = Database::open(path, false, false, ";PWD=secret");
    EXPECT_TRUE(again->tableExists("T"));
    // After close, isOpen is false and any statement throws rather than reopening.
    again->close();
    EXPECT_FALSE(again->isOpen());
    EXPECT_EQ(errorOf([&] { again->execute("SELECT 1"); }), 3420);
}

TEST(DaoFile, OpenErrors)
{
    testsupport::TempDir dir;
    // A missing file and a directory both give the same number from open.
    EXPECT_EQ(errorOf([&] { Database::open(dir.file("missing.kbk")); }), 3024);
    EXPECT_EQ(errorOf([&] { Database::open(dir.path()); }), 3024);
    QFile garbage(dir.file("garbage.kbk"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' make a file that exists but is no database, which open reports with a
    // different number from a missing file.
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    EXPECT_EQ(errorOf([&] { Database::open(dir.file("garbage.kbk")); }), 3343);
}

TEST(DaoFile, ReadOnlyDatabaseRefusesWrites)
{
    testsupport::TempDir dir;
    { auto db = Database::create(dir.file("r.kbk")); db->execute("CREATE TABLE T (A INT)"); }
    // The third argument true opens read-only: the insert is refused and the table stays empty.
    auto db = Database::open(dir.file("r.kbk"), false, true);
    EXPECT_EQ(errorOf([&] { db->execute("INSERT INTO T VALUES (1)"); }), 3027);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM T").toLongLong(), 0);
}

// Files another SQLite tool left: WAL mode with rows only in the -wal file,
// or a write never finished beside its hot journal. Each holds T = 1, 2, 3
// as committed; the tool's last change would have emptied T.
namespace {

// Uses the raw SQLite API so the file is left as another tool would leave it. Row 1 is written
// before WAL mode is set, so it lands in the main file; rows 2 and 3 stay only in the -wal file
// because checkpoint on close is turned off and autocheckpoint is set to 0. Return codes are not
// checked.
void leaveWal(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_exec(db, "CREATE TABLE T (A INT); INSERT INTO T VALUES (1); PRAGMA journal_mode=WAL; "
                     "PRAGMA wal_autocheckpoint=0; INSERT INTO T VALUES (2), (3)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Makes a main file plus hot -journal as if a process died mid-write. With a one-page cache,
// deleting T and adding 300 blobs of 900 bytes inside an open transaction writes changed pages
// into the main file while the journal keeps the originals.
void leaveHotJournal(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    sqlite3_exec(db, "CREATE TABLE T (A INT); INSERT INTO T VALUES (1), (2), (3); PRAGMA cache_size = 1; BEGIN; "
                     "DELETE FROM T; CREATE TABLE F (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                     "FROM n WHERE i < 300) INSERT INTO F SELECT randomblob(900) FROM n",
                 nullptr, nullptr, nullptr);
    // The copies taken while the transaction is open are the crashed state; the live connection
    // then rolls back and closes, and the copies take its place, so rolling back the journal gives
    // T = 1, 2, 3.
    QFile::copy(path, path + ".crashed");
    QFile::copy(path + "-journal", path + ".crashed-journal");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    QFile::remove(path);
    QFile::rename(path + ".crashed", path);
    QFile::rename(path + ".crashed-journal", path + "-journal");
}

// An unreadable or missing file yields a fixed marker, so a before/after comparison also notices a
// side file that appears or vanishes.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("absent");
}

} // namespace

TEST(DaoFile, CopiesOfFilesOtherToolsLeftHoldWhatTheyCommitted)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> leave;
        // Suffix of the side file whose bytes must also stay unchanged; empty for the plain case,
        // where the main file is simply read twice.
        QString beside;
    };
    const Case cases[] = {
        {"plain", [](const QString& p) { auto db = Database::create(p); db->execute("CREATE TABLE T (A INT)");
                                         db->execute("INSERT INTO T VALUES (1), (2), (3)"); }, QString()},
        {"rows only in the -wal file", leaveWal, "-wal"},
        {"a hot journal", leaveHotJournal, "-journal"},
    };
    // Each case gets its own directory, so files from one case cannot affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const QString from = dir.file("from.kbk");
        c.leave(from);
        // Snapshot of the source and its side file taken before the copy, compared afterwards to
        // show that copyWhole neither checkpoints nor rolls back the source.
        const QByteArray before = contents(from) + contents(from + c.beside);
        Database::copyWhole(from, dir.file("to.kbk"));
        EXPECT_EQ(contents(from) + contents(from + c.beside), before) << "the file copied is only read";
        // The copy must stand alone: no journal or -wal file beside it.
        EXPECT_FALSE(QFileInfo::exists(dir.file("to.kbk-journal")));
        EXPECT_FALSE(QFileInfo::exists(dir.file("to.kbk-wal")));
        auto db = Database::open(dir.file("to.kbk"));
        EXPECT_EQ(db->scalar("SELECT group_concat(A) FROM T").toString(), "1,2,3");
        // Even when the source was in WAL mode, the copy opens in rollback-journal (delete) mode.
        EXPECT_EQ(db->scalar("PRAGMA journal_mode").toString(), "delete");
    }
    testsupport::TempDir dir;
    // A missing source gives the same number as open does for a missing file.
    EXPECT_EQ(errorOf([&] { Database::copyWhole(dir.file("none.kbk"), dir.file("to.kbk")); }), 3024);
    QFile text(dir.file("text.kbk"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write(QByteArray(4096, 'x'));
    text.close();
    // A source that is not a database gives the same number open gives for such a file, and no
    // target file is left behind.
    EXPECT_EQ(errorOf([&] { Database::copyWhole(dir.file("text.kbk"), dir.file("to.kbk")); }), 3343);
    EXPECT_FALSE(QFileInfo::exists(dir.file("to.kbk"))) << "a failed copy leaves nothing";
}

TEST(DaoFile, AWalFileIsTakenOverWholeOrLeftAsItWas)
{
    testsupport::TempDir dir;
    const QString path = dir.file("wal.kbk");
    leaveWal(path);
    {
        // Another connection reading holds the file in WAL mode.
        sqlite3* other = nullptr;
        sqlite3_stmt* st = nullptr;
        // This second connection steps its statement once and keeps it unfinished, so it holds a
        // read on the WAL file while dao tries to switch modes.
        sqlite3_open(QFile::encodeName(path).constData(), &other);
        sqlite3_prepare_v2(other, "SELECT A FROM T", -1, &st, nullptr);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        // Snapshot of the file and its -wal file, used to show the refused switch changed nothing.
        const QByteArray before = contents(path) + contents(path + "-wal");
        auto db = Database::open(path);
        // Leaving WAL mode is refused with 3260 while the other reader is active.
        EXPECT_EQ(errorOf([&] { db->useRollbackJournal(50); }), 3260);
        db->close();
        EXPECT_TRUE(contents(path) + contents(path + "-wal") == before) << "the file and its -wal file as they were";
        // The statement is finalized before its connection is closed.
        sqlite3_finalize(st);
        sqlite3_close_v2(other);
    }
    auto db = Database::open(path);
    // With no other reader, the switch succeeds: the mode is delete, every committed row survives,
    // and the -wal file is gone.
    db->useRollbackJournal(50);
    EXPECT_EQ(db->scalar("PRAGMA journal_mode").toString(), "delete");
    EXPECT_EQ(db->scalar("SELECT group_concat(A) FROM T").toString(), "1,2,3");
    EXPECT_FALSE(QFileInfo::exists(path + "-wal"));
    db->execute("INSERT INTO T VALUES (4)");
    db->close();
    // The rows are in the file itself: a copy of it alone holds them.
    QFile::copy(path, dir.file("copy.kbk"));
    // Four rows come back from a copy of the main file alone, so the rows held in the -wal file
    // were moved into the file itself.
    EXPECT_EQ(Database::open(dir.file("copy.kbk"))->scalar("SELECT count(*) FROM T").toLongLong(), 4);

    // Journals named after a file: gone before another file takes the name.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        // Creates empty -journal, -wal and -shm files beside the database.
        QFile f(path + suffix);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // removeJournalsOf returns true, deletes all three side files and keeps the database file
    // itself.
    EXPECT_TRUE(Database::removeJournalsOf(path));
    EXPECT_TRUE(QFileInfo::exists(path));
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        EXPECT_FALSE(QFileInfo::exists(path + suffix)) << suffix;
}

// ---------------------------------------------------------------------------
// Statements

TEST(DaoExecute, FailOnErrorThrowsOtherwiseSwallows)
{
    Db t;
    t.db->execute("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (1, 'Reef')");
    // By default a duplicate LOCID throws 3022.
    EXPECT_EQ(errorOf([&] { t.db->execute("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (1, 'Again')"); }), 3022);
    // NoFailOnError swallows both the duplicate-key failure and a syntax error, and the original
    // row is left as it was.
    EXPECT_EQ(errorOf([&] { t.db->execute("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (1, 'Again')", dao::NoFailOnError); }), 0);
    EXPECT_EQ(errorOf([&] { t.db->execute("SELEC nothing", dao::NoFailOnError); }), 0);
    // A statement that does not parse throws 3075.
    EXPECT_EQ(errorOf([&] { t.db->execute("SELEC nothing"); }), 3075);
    EXPECT_EQ(t.db->scalar("SELECT LOCATIONNAME FROM LOCATIONS WHERE LOCID = 1").toString(), "Reef");
}

TEST(DaoExecute, WithoutFailOnErrorRowsThatFailAreSkipped)
{
    Db t;
    t.db->execute("CREATE TABLE SRC (ID INT, NAME TEXT(50))");
    t.db->execute("INSERT INTO SRC VALUES (1, 'a'); INSERT INTO SRC VALUES (2, 'b'); INSERT INTO SRC VALUES (3, 'c')");
    t.db->execute("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (2, 'taken')");
    // Row 2 of SRC clashes with LOCID 2 already present, so by default the whole INSERT ... SELECT
    // fails and rows 1 and 3 are not kept either.
    EXPECT_EQ(errorOf([&] { t.db->execute("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) SELECT ID, NAME FROM SRC"); }), 3022);
    EXPECT_EQ(t.count("LOCATIONS"), 1);  // the failing statement left nothing behind
    // With NoFailOnError each row is tried on its own: rows 1 and 3 go in and row 2 is skipped,
    // giving 3 rows in all and recordsAffected 2.
    t.db->execute("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) SELECT ID, NAME FROM SRC", dao::NoFailOnError);
    EXPECT_EQ(t.count("LOCATIONS"), 3);
    EXPECT_EQ(t.db->recordsAffected(), 2);
}

TEST(DaoExecute, SeveralStatementsDeleteStarAndParameters)
{
    Db t;
    // The semicolon inside 'a;b' does not split the statement, and the trailing " ;" is accepted;
    // recordsAffected adds up both inserts, giving 2.
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('a;b'); INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('c') ;");
    EXPECT_EQ(t.db->recordsAffected(), 2);
    EXPECT_EQ(t.db->scalar("SELECT LOCATIONNAME FROM LOCATIONS WHERE LOCID = 1").toString(), "a;b");
    // Values bound through ? need no quoting; the new row gets rowid 3 after the two above.
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES (?)", {Variant("O'Brien")});
    EXPECT_EQ(t.db->lastInsertRowId(), 3);
    // Searching for 'o''brien' finds 'O'Brien' because the quote is doubled and the column
    // compares without case.
    EXPECT_EQ(t.db->scalar("SELECT LOCID FROM LOCATIONS WHERE LOCATIONNAME = " + quote("o'brien")).toLongLong(), 3);
    // The Jet "Delete *" form runs after translation and reports all 3 deleted rows.
    t.db->execute("Delete * from LOCATIONS ;");
    EXPECT_EQ(t.db->recordsAffected(), 3);
    EXPECT_EQ(t.count("LOCATIONS"), 0);
    // scalar on a query that returns no row yields a null Variant rather than throwing.
    EXPECT_TRUE(t.db->scalar("SELECT LOCID FROM LOCATIONS").isNull());
}

TEST(DaoExecute, QuoteDoublesApostrophes)
{
    // quote wraps in apostrophes and doubles each apostrophe inside.
    EXPECT_EQ(quote("O'Brien"), "'O''Brien'");
    EXPECT_EQ(quote(""), "''");
}

TEST(DaoExecute, CreatedTextColumnsIgnoreCase)
{
    Db t;
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('Blue Hole')");
    // LOCATIONNAME was created through the collation rewrite, so 'BLUE HOLE' matches 'Blue Hole'.
    EXPECT_EQ(t.db->scalar("SELECT count(*) FROM LOCATIONS WHERE LOCATIONNAME = 'BLUE HOLE'").toLongLong(), 1);
    // A column added later through ALTER TABLE also compares without case.
    t.db->execute("ALTER TABLE LOCATIONS ADD COLUMN CITY TEXT(255) ;");
    t.db->execute("UPDATE LOCATIONS SET CITY = 'Dahab'");
    EXPECT_EQ(t.db->scalar("SELECT count(*) FROM LOCATIONS WHERE CITY = 'dahab'").toLongLong(), 1);
}

TEST(DaoExecute, JetFunctions)
{
    Db t;
    // Runs a bare SELECT of one expression and returns its single value.
    auto v = [&](const char* expr) { return t.db->scalar(QStringLiteral("SELECT ") + expr); };
    // Val reads the leading number and stops at the first character that is not part of it; blanks
    // between digits are skipped, so ' 1 2 3' gives 123.
    EXPECT_EQ(v("Val('12abc')").toDouble(), 12);
    EXPECT_EQ(v("Val(' 1 2 3')").toDouble(), 123);
    EXPECT_EQ(v("IIf(1 > 2, 'yes', 'no')").toString(), "no");
    // Any non-zero condition, such as -1, counts as true; a NULL condition takes the false branch.
    EXPECT_EQ(v("IIf(-1, 'yes', 'no')").toString(), "yes");
    EXPECT_EQ(v("IIf(NULL, 'yes', 'no')").toString(), "no");
    EXPECT_EQ(v("UCase('abc')").toString(), "ABC");
    EXPECT_EQ(v("LCase('ABC')").toString(), "abc");
    // # is an optional digit and 0 a forced one: 3.5 with '##0.0#' gives "3.5", and 7 with
    // '000000' gives "000007".
    EXPECT_EQ(v("Format(3.5, '##0.0#')").toString(), "3.5");
    EXPECT_EQ(v("Format(7, '000000')").toString(), "000007");
    // Date text written as yyyy/mm/dd is read and reformatted; nn stands for minutes and AM/PM
    // makes h a 12-hour value, so 14:05 becomes "2:05 PM".
    EXPECT_EQ(v("Format('2024/03/07', 'mm/dd/yyyy')").toString(), "03/07/2024");
    EXPECT_EQ(v("Format('14:05', 'h:nn AM/PM')").toString(), "2:05 PM");
    // named number formats, whose names hold date letters
    EXPECT_EQ(v("Format(2, 'Fixed')").toString(), "2.00");
    // Standard adds thousands separators and two decimals (1234.5 gives "1,234.50"); Percent
    // multiplies by 100 (0.5 gives "50.00%").
    EXPECT_EQ(v("Format(1234.5, 'Standard')").toString(), "1,234.50");
    EXPECT_EQ(v("Format(0.5, 'Percent')").toString(), "50.00%");
    // Mid counts from 1: start 2 with length 3 on 'abcdef' gives "bcd", and with no length it runs
    // to the end.
    EXPECT_EQ(v("Mid('abcdef', 2, 3)").toString(), "bcd");
    EXPECT_EQ(v("Mid('abcdef', 4)").toString(), "def");
    EXPECT_EQ(v("Left('abcdef', 2)").toString(), "ab");
    EXPECT_EQ(v("Right('abcdef', 2)").toString(), "ef");
    EXPECT_EQ(v("Len('abc')").toLongLong(), 3);
    EXPECT_EQ(v("Trim('  a  ')").toString(), "a");
    // CInt(2.5) gives 2 and CLng(3.5) gives 4, so halves round to the even neighbour.
    EXPECT_EQ(v("CInt(2.5)").toLongLong(), 2);
    EXPECT_EQ(v("CLng(3.5)").toLongLong(), 4);
    // Int rounds down, so -2.5 gives -3; Fix drops the fraction, so -2.5 gives -2.
    EXPECT_EQ(v("Int(-2.5)").toLongLong(), -3);
    EXPECT_EQ(v("Fix(-2.5)").toLongLong(), -2);
    // InStr returns a 1-based position and ignores case, finding 'C' at 3; with a start of 4 it
    // finds the second 'c' at 6.
    EXPECT_EQ(v("InStr('abcabc', 'C')").toLongLong(), 3);
    EXPECT_EQ(v("InStr(4, 'abcabc', 'c')").toLongLong(), 6);
    EXPECT_EQ(v("Nz(NULL, 5)").toLongLong(), 5);
    // With no default given, Nz turns NULL into an empty string; UCase passes NULL through as
    // NULL.
    EXPECT_EQ(v("Nz(NULL)").toString(), "");
    EXPECT_TRUE(v("UCase(NULL)").isNull());
    // A value CInt does not accept surfaces from scalar as 3075, the number used for statement
    // errors.
    EXPECT_EQ(errorOf([&] { v("CInt(40000)"); }), 3075);
}

// ---------------------------------------------------------------------------
// Transactions

TEST(DaoTransactions, RollbackCommitAndNesting)
{
    Db t;
    // beginTrans opens a level that rollback ends, undoing the insert made inside it.
    t.db->beginTrans();
    EXPECT_TRUE(t.db->inTransaction());
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('gone')");
    t.db->rollback();
    EXPECT_FALSE(t.db->inTransaction());
    EXPECT_EQ(t.count("LOCATIONS"), 0);

    t.db->beginTrans();
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('outer')");
    // Nested begin: the inner rollback undoes only 'inner' and leaves the outer level open, so the
    // commit keeps just 'outer'.
    t.db->beginTrans();
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('inner')");
    t.db->rollback();
    EXPECT_TRUE(t.db->inTransaction());
    t.db->commitTrans();
    EXPECT_EQ(t.count("LOCATIONS"), 1);
    EXPECT_EQ(t.db->scalar("SELECT LOCATIONNAME FROM LOCATIONS").toString(), "outer");

    // commitTrans and rollback with no open level both throw 3034.
    EXPECT_EQ(errorOf([&] { t.db->commitTrans(); }), 3034);
    EXPECT_EQ(errorOf([&] { t.db->rollback(); }), 3034);
}

TEST(DaoTransactions, GuardRollsBackUnlessCommitted)
{
    Db t;
    try {
        // The guard opens a level and, if the scope is left without commit, rolls it back.
        Transaction tr(*t.db);
        t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('a')");
        // The unknown table throws 3078 before commit is reached, so the guard's rollback removes
        // 'a' as well.
        t.db->execute("INSERT INTO NOSUCH VALUES (1)");
        tr.commit();
    } catch (const DaoError& e) {
        EXPECT_EQ(e.number(), 3078);
    }
    EXPECT_EQ(t.count("LOCATIONS"), 0);
    {
        Transaction tr(*t.db);
        t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('b')");
        tr.commit();
    }
    EXPECT_EQ(t.count("LOCATIONS"), 1);
}

TEST(DaoTransactions, RecordsetWritesRollBack)
{
    Db t;
    t.db->beginTrans();
    // Writes made through a recordset belong to the open transaction like those made through
    // execute.
    auto rs = t.db->openTable("LOCATIONS");
    rs->addNew();
    rs->setValue("LOCATIONNAME", "temp");
    rs->update();
    EXPECT_EQ(t.count("LOCATIONS"), 1);
    t.db->rollback();
    EXPECT_EQ(t.count("LOCATIONS"), 0);
    // The table recordset opened before the rollback reports 0 records afterwards instead of the
    // row it added.
    EXPECT_EQ(rs->recordCount(), 0);
}

// ---------------------------------------------------------------------------
// The statement hook

TEST(DaoHook, SeesStatementsAndCanFailThem)
{
    Db t;
    QStringList seen;
    // The hook receives the text of each statement the database runs, including SQL that
    // recordsets generate for their own writes.
    t.db->setStatementHook([&](const QString& s) { seen << s; });
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('a')");
    auto rs = t.db->openRecordset("SELECT * FROM LOCATIONS");
    rs->edit();
    rs->setValue("LOCATIONNAME", "b");
    rs->update();
    rs->remove();
    // Four statements are seen: the insert, the recordset's SELECT, an UPDATE from edit/update,
    // and a DELETE from remove.
    ASSERT_EQ(seen.size(), 4);
    EXPECT_EQ(seen[0], "INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('a')");
    EXPECT_EQ(seen[1], "SELECT * FROM LOCATIONS");
    EXPECT_TRUE(seen[2].startsWith("UPDATE")) << seen[2].toStdString();
    EXPECT_TRUE(seen[3].startsWith("DELETE")) << seen[3].toStdString();

    // a hook that throws makes the statement fail
    t.db->setStatementHook([](const QString& s) {
        // A hook that throws stops the statement: the insert never happens, and execute reports
        // the hook's number.
        if (s.startsWith("INSERT")) throw DaoError(3043, "disk error (test)");
    });
    EXPECT_EQ(errorOf([&] { t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('x')"); }), 3043);
    // NoFailOnError swallows a hook failure just as it swallows engine errors.
    EXPECT_EQ(errorOf([&] { t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('x')", dao::NoFailOnError); }), 0);
    EXPECT_EQ(t.count("LOCATIONS"), 0);
    auto rs2 = t.db->openTable("LOCATIONS");
    rs2->addNew();
    rs2->setValue("LOCATIONNAME", "y");
    // A recordset update refused by the hook throws the hook's number and leaves the edit pending,
    // so cancelUpdate is needed to drop it.
    EXPECT_EQ(errorOf([&] { rs2->update(); }), 3043);
    EXPECT_TRUE(rs2->editing());  // the edit is still pending
    rs2->cancelUpdate();
    EXPECT_EQ(t.count("LOCATIONS"), 0);
    // Passing nullptr removes the hook, and inserts work again.
    t.db->setStatementHook(nullptr);
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('x')");
    EXPECT_EQ(t.count("LOCATIONS"), 1);
}

// ---------------------------------------------------------------------------
// Catalogue

TEST(DaoCatalogue, TablesFieldsIndexes)
{
    Db t;
    // Table, field and index lookups ignore case, and an unknown table gives false rather than
    // throwing.
    EXPECT_TRUE(t.db->tableExists("DIVEDATA"));
    EXPECT_TRUE(t.db->tableExists("divedata"));
    EXPECT_FALSE(t.db->tableExists("NOPE"));
    EXPECT_TRUE(t.db->fieldExists("DIVEDATA", "divedate"));
    EXPECT_FALSE(t.db->fieldExists("DIVEDATA", "CITY"));
    EXPECT_FALSE(t.db->fieldExists("NOPE", "CITY"));
    // The index is found both by its stored name and by that name without its "DIVEDATA_" prefix;
    // the primary key answers to the constraint name PrimaryKey.
    EXPECT_TRUE(t.db->indexExists("DIVEDATA", "LIFETIMEDIVENO"));
    EXPECT_TRUE(t.db->indexExists("DIVEDATA", "DIVEDATA_LIFETIMEDIVENO"));
    EXPECT_TRUE(t.db->indexExists("DIVEDATA", "PrimaryKey"));
    EXPECT_TRUE(t.db->indexExists("LOCATIONS", "LOCATIONNAME"));
    EXPECT_FALSE(t.db->indexExists("LOCATIONS", "LIFETIMEDIVENO"));
    // Only the two tables the schema created are listed, not the internal table SQLite keeps for
    // AUTOINCREMENT keys.
    EXPECT_EQ(t.db->tableNames(), QStringList({"DIVEDATA", "LOCATIONS"}));

    // Looked up in lower case, the definition still reports the name as stored.
    TableDef def = t.db->tableDef("divedata");
    EXPECT_EQ(def.name, "DIVEDATA");
    auto type = [&](const char* f) {
        for (const FieldDef& fd : def.fields)
            if (fd.name == f) return fd.type;
        return FieldType::Unknown;
    };
    EXPECT_EQ(type("DIVEID"), FieldType::Counter);
    EXPECT_EQ(type("LIFETIMEDIVENO"), FieldType::Long);
    EXPECT_EQ(type("DIVEDATE"), FieldType::Text);
    EXPECT_EQ(type("AVGDEPTH"), FieldType::Single);
    EXPECT_EQ(type("MDEPTH"), FieldType::Integer);
    EXPECT_EQ(type("DATATYPE"), FieldType::Byte);
    EXPECT_EQ(type("TANK1ON"), FieldType::Boolean);
    EXPECT_EQ(type("NOTES"), FieldType::Memo);
    EXPECT_EQ(type("TEMP"), FieldType::Double);
    EXPECT_EQ(type("TAKEN"), FieldType::DateTime);
    EXPECT_EQ(type("PHOTO"), FieldType::Binary);
    // Fields follow declaration order, so index 2 is DIVEDATE with its TEXT(10) size.
    EXPECT_EQ(def.fields[2].size, 10);
    // Two indexes come back: PrimaryKey first and marked primary, then the unique index under its
    // name without the table prefix.
    ASSERT_EQ(def.indexes.size(), 2u);
    EXPECT_EQ(def.indexes[0].name, "PrimaryKey");
    EXPECT_TRUE(def.indexes[0].primary);
    EXPECT_EQ(def.indexes[0].fields, QStringList{"DIVEID"});
    EXPECT_EQ(def.indexes[1].name, "LIFETIMEDIVENO");
    EXPECT_TRUE(def.indexes[1].unique);
    EXPECT_FALSE(def.indexes[1].primary);

    // Column defaults are parsed into values: 7 as a number and 'x' without its quotes, and NOT
    // NULL is reported.
    t.db->execute("CREATE TABLE DEFS (A INT DEFAULT 7, B TEXT(5) NOT NULL DEFAULT 'x')");
    TableDef d2 = t.db->tableDef("DEFS");
    EXPECT_EQ(d2.fields[0].defaultValue, Variant(7));
    EXPECT_EQ(d2.fields[1].defaultValue, Variant("x"));
    EXPECT_TRUE(d2.fields[1].notNull);
    // tableDef on an unknown table throws 3078, unlike tableExists.
    EXPECT_EQ(errorOf([&] { t.db->tableDef("NOPE"); }), 3078);
}

TEST(DaoCatalogue, DropIndexOnTable)
{
    Db t;
    // The Jet "DROP INDEX name ON table" form works with the short index name; dropping it a
    // second time throws 3011.
    t.db->execute("DROP INDEX LIFETIMEDIVENO ON DIVEDATA");
    EXPECT_FALSE(t.db->indexExists("DIVEDATA", "LIFETIMEDIVENO"));
    EXPECT_EQ(errorOf([&] { t.db->execute("DROP INDEX LIFETIMEDIVENO ON DIVEDATA"); }), 3011);
}

// ---------------------------------------------------------------------------
// Error numbers

TEST(DaoErrors, EngineNumbers)
{
    Db t;
    // Every way of naming a missing table gives 3078: a bare name, a bracketed name opened as a
    // table, a SELECT and an INSERT.
    EXPECT_EQ(errorOf([&] { t.db->openRecordset("NOPE"); }), 3078);
    EXPECT_EQ(errorOf([&] { t.db->openRecordset("[NOPE]", RecordsetType::Table); }), 3078);
    EXPECT_EQ(errorOf([&] { t.db->openRecordset("SELECT * FROM NOPE"); }), 3078);
    EXPECT_EQ(errorOf([&] { t.db->execute("INSERT INTO NOPE VALUES (1)"); }), 3078);
    // A table that already exists gives 3010 and a column that already exists gives 3191.
    EXPECT_EQ(errorOf([&] { t.db->execute("CREATE TABLE LOCATIONS (A INT)"); }), 3010);
    EXPECT_EQ(errorOf([&] { t.db->execute("ALTER TABLE LOCATIONS ADD COLUMN LOCATIONNAME TEXT(5)"); }), 3191);
    EXPECT_EQ(errorOf([&] { t.db->execute("UPDATE LOCATIONS SET NOCOLUMN = 1"); }), 3075);
    // The index name LOCATIONNAME is already used on this table, so creating it again on another
    // column gives 3375.
    EXPECT_EQ(errorOf([&] { t.db->execute("CREATE INDEX LOCATIONNAME ON LOCATIONS (LOCID)"); }), 3375);
    EXPECT_EQ(errorOf([&] { t.db->scalar("SELECT NOCOLUMN FROM LOCATIONS"); }), 3075);
    try {
        t.db->execute("SELEC 1");
        FAIL();
    } catch (const DaoError& e) {
        EXPECT_EQ(e.number(), 3075);
        // The error description includes the statement text that failed.
        EXPECT_TRUE(e.description().contains("SELEC 1"));
    }
}

TEST(DaoTransactions, RolledBackRowsAreReadAgain)
{
    Db t;
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('Reef'), ('Wall')");
    // A dynaset-style recordset and a table recordset are both opened on the first row before the
    // transaction starts.
    auto dyn = t.db->openRecordset("SELECT * FROM LOCATIONS ORDER BY LOCID");
    auto tab = t.db->openTable("LOCATIONS");
    t.db->beginTrans();
    t.db->execute("UPDATE LOCATIONS SET LOCATIONNAME = 'Changed'");
    // Both recordsets show the uncommitted update made through the same database.
    EXPECT_EQ(dyn->value("LOCATIONNAME").toString(), "Changed");
    EXPECT_EQ(tab->value("LOCATIONNAME").toString(), "Changed");
    t.db->rollback();
    // After the rollback both show the committed value again instead of the rolled-back one.
    EXPECT_EQ(dyn->value("LOCATIONNAME").toString(), "Reef");
    EXPECT_EQ(tab->value("LOCATIONNAME").toString(), "Reef");

    // a row added inside and rolled back is gone, not shown with its old values
    t.db->beginTrans();
    // Opened inside the transaction, so the row it adds exists only there.
    auto added = t.db->openRecordset("SELECT * FROM LOCATIONS ORDER BY LOCID");
    added->addNew();
    added->setValue("LOCATIONNAME", "Temp");
    added->update();
    added->moveLast();
    EXPECT_EQ(added->value("LOCATIONNAME").toString(), "Temp");
    t.db->rollback();
    // Reading the rolled-back added row throws 3167, and the table is back to its 2 rows.
    EXPECT_EQ(errorOf([&] { added->value("LOCATIONNAME"); }), 3167);
    EXPECT_EQ(t.count("LOCATIONS"), 2);
}

TEST(DaoTransactions, GuardEndsOnlyItsOwnLevel)
{
    Db t;
    {
        // The outer guard commits only its own level; the inner guards must not end it.
        Transaction outer(*t.db);
        t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('outer')");
        {
            Transaction inner(*t.db);
            t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('inner')");
            // The inner level is ended by hand, so the inner guard's destructor has nothing to
            // roll back and the outer level stays open.
            t.db->rollback();  // the code inside ends the level itself
        }
        EXPECT_TRUE(t.db->inTransaction());
        {
            // a level opened inside and left open: committing the guard's
            // level is refused and all of it is rolled back
            Transaction inner(*t.db);
            t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('left open')");
            // An extra level opened inside the inner guard and left open makes inner.commit throw
            // 3034; the guard's destructor then rolls back both levels, 'left open' included,
            // leaving depth 1.
            t.db->beginTrans();
            EXPECT_EQ(errorOf([&] { inner.commit(); }), 3034);
        }
        EXPECT_EQ(t.db->transactionDepth(), 1);
        outer.commit();
    }
    // Only 'outer' is kept: 'inner' and 'left open' were rolled back.
    EXPECT_EQ(t.db->transactionDepth(), 0);
    EXPECT_EQ(t.db->scalar("SELECT group_concat(LOCATIONNAME) FROM LOCATIONS").toString(), "outer");
}

TEST(DaoTransactions, AfterTheEngineRollsBackNothingIsWrittenOutsideIt)
{
    Db t;
    // This trigger makes SQLite roll back the whole transaction from inside an insert, behind the
    // open guards.
    t.db->execute("CREATE TRIGGER NOBAD BEFORE INSERT ON LOCATIONS WHEN NEW.LOCATIONNAME = 'bad' "
                  "BEGIN SELECT RAISE(ROLLBACK, 'refused'); END");
    try {
        Transaction outer(*t.db);
        t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('first')");
        Transaction inner(*t.db);
        // The refused insert fails; only that it fails is checked, not its number.
        EXPECT_NE(errorOf([&] { t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('bad')"); }), 0);
        // the caller goes on as if its transaction were still open
        EXPECT_EQ(errorOf([&] { t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('after')"); }), 3034);
        // Once the engine has rolled back, each later write is refused with 3034 instead of
        // running outside any transaction: execute with parameters, a recordset update, a new
        // beginTrans and the inner commit.
        EXPECT_EQ(errorOf([&] { t.db->execute("UPDATE LOCATIONS SET LOCATIONNAME = ?", {Variant("x")}); }), 3034);
        auto rs = t.db->openTable("LOCATIONS");
        rs->addNew();
        rs->setValue("LOCATIONNAME", "added");
        EXPECT_EQ(errorOf([&] { rs->update(); }), 3034);
        rs->cancelUpdate();
        EXPECT_EQ(errorOf([&] { t.db->beginTrans(); }), 3034);
        EXPECT_EQ(errorOf([&] { inner.commit(); }), 3034);
        // The outer commit throws 3034 too and jumps to the catch, so ADD_FAILURE runs only if
        // that commit succeeds.
        outer.commit();
        ADD_FAILURE() << "the outer commit succeeded";
    } catch (const DaoError& e) {
        EXPECT_EQ(e.number(), 3034);
    }
    // The guards' destructors bring the depth back to 0, and 'first' is gone with everything else
    // the engine rolled back.
    EXPECT_EQ(t.db->transactionDepth(), 0);
    EXPECT_EQ(t.count("LOCATIONS"), 0);
    // with every level ended, writing works again
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('later')");
    EXPECT_EQ(t.count("LOCATIONS"), 1);
}

TEST(DaoExecute, TextAfterTheStatementIsRefusedNotDropped)
{
    Db t;
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('a'), ('b')");
    EXPECT_EQ(errorOf([&] {
                  // A second statement after a parameterized one is refused with 3075 instead of
                  // being dropped or run with the same values.
                  t.db->execute("DELETE FROM LOCATIONS WHERE LOCID = ?; DELETE FROM LOCATIONS WHERE LOCID = ?",
                                {Variant(1), Variant(2)});
              }),
              3075);
    // openRecordset and scalar refuse trailing statements the same way; the count of 2 shows that
    // none of the DELETEs ran.
    EXPECT_EQ(errorOf([&] { t.db->openRecordset("SELECT * FROM LOCATIONS; DELETE FROM LOCATIONS"); }), 3075);
    EXPECT_EQ(errorOf([&] { t.db->scalar("SELECT count(*) FROM LOCATIONS; DELETE FROM LOCATIONS"); }), 3075);
    EXPECT_EQ(t.count("LOCATIONS"), 2);
    // blanks, comments and semicolons after the statement are fine
    t.db->execute("DELETE FROM LOCATIONS WHERE LOCID = ? ; -- the first\n;", {Variant(1)});
    EXPECT_EQ(t.db->scalar("SELECT count(*) FROM LOCATIONS /* all */ ;").toInt(), 1);
}

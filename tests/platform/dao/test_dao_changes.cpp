// What a recordset re-reads after a write: only rows of a table that
// changed, its own row in place after its own Update, everything after a
// change the engine does not report row by row, and writes of another
// connection once the recordset moves. Values held between reads keep
// their stored types.
#include "platform/dao/Dao.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <limits>

using namespace dao;
using testsupport::errorOf;

namespace {

const char* kSchema =
    "CREATE TABLE DIVEDATA (DIVEID COUNTER PRIMARY KEY, LIFETIMEDIVENO INT, LOCNAME TEXT(20), NOTES MEMO);"
    "CREATE INDEX DIVEDATA_LIFETIMEDIVENO ON DIVEDATA (LIFETIMEDIVENO);"
    "CREATE TABLE DIVE_CYLINDERS (ID COUNTER PRIMARY KEY, DIVEID INT, SIZE SINGLE);"
    "CREATE TABLE CODES (CODE TEXT(5) PRIMARY KEY, NAME TEXT(20));";

// Counts the statements the engine runs, leaving out the look at the
// file's data version that every move makes.
struct StatementCounter {
    explicit StatementCounter(Database& db) : db_(db)
    {
        sqlite3_trace_v2(db_.handle(), SQLITE_TRACE_STMT, &StatementCounter::trace, this);
    }
    ~StatementCounter() { sqlite3_trace_v2(db_.handle(), 0, nullptr, nullptr); }
    static int trace(unsigned, void* self, void* stmt, void*)
    {
        const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(stmt));
        auto* me = static_cast<StatementCounter*>(self);
        if (!sql || std::string(sql) != "PRAGMA data_version") {
            ++me->count;
            me->seen << QString::fromUtf8(sql ? sql : "");
        }
        return 0;
    }
    int take()
    {
        const int n = count;
        count = 0;
        seen.clear();
        return n;
    }
    Database& db_;
    int count = 0;
    QStringList seen;
};

struct Db {
    testsupport::TempDir dir;
    DatabasePtr db;
    Db()
    {
        db = Database::create(dir.file("log.kbk"));
        db->execute(kSchema);
        db->beginTrans();
        for (int i = 1; i <= 200; ++i) {
            db->execute("INSERT INTO DIVEDATA (LIFETIMEDIVENO, LOCNAME) VALUES (?, ?)", {Variant(i), Variant("Reef")});
            db->execute("INSERT INTO DIVE_CYLINDERS (DIVEID, SIZE) VALUES (?, 80)", {Variant(i)});
        }
        db->commitTrans();
    }
};

} // namespace

TEST(DaoChanges, AWriteToOneTableLeavesRowsOfAnotherCurrent)
{
    Db t;
    auto cyl = t.db->openRecordset("SELECT * FROM DIVE_CYLINDERS ORDER BY ID");
    auto walk = t.db->openTable("DIVE_CYLINDERS");
    EXPECT_FALSE(walk->eof()); // the walk reads its first window
    StatementCounter n(*t.db);
    t.db->execute("UPDATE DIVEDATA SET LOCNAME = 'Wall' WHERE DIVEID = 3");
    n.take();
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(cyl->value("SIZE").toDouble(), 80);
        EXPECT_EQ(walk->value("SIZE").toDouble(), 80);
        cyl->moveNext();
        walk->moveNext();
    }
    EXPECT_EQ(n.count, 0) << n.seen.join("\n").toStdString();

    // a write to the recordset's own table reads the row again
    t.db->execute("UPDATE DIVE_CYLINDERS SET SIZE = 100 WHERE ID = 11");
    n.take();
    EXPECT_EQ(cyl->value("SIZE").toDouble(), 100);
    EXPECT_EQ(walk->value("SIZE").toDouble(), 100);
    EXPECT_GE(n.take(), 2);
}

TEST(DaoChanges, OwnUpdateRefreshesItsRowInPlace)
{
    Db t;
    auto list = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO");
    auto walk = t.db->openTable("DIVE_CYLINDERS");
    walk->setIndex("PrimaryKey");
    EXPECT_FALSE(walk->eof()); // the walk reads its first window
    StatementCounter n(*t.db);
    for (int i = 0; i < 5; ++i) {
        list->edit();
        list->setValue("NOTES", QStringLiteral("note %1").arg(i));
        list->update();
        walk->edit();
        walk->setValue("SIZE", 100 + i);
        walk->update();
        list->moveNext();
        walk->moveNext();
    }
    // each Update is its statement and one read of its row; the other held
    // rows stay current, and the walk does not read its window again
    EXPECT_EQ(n.count, 5 * 2 * 2) << n.seen.join("\n").toStdString();
    list->moveFirst();
    walk->moveFirst();
    EXPECT_EQ(list->value("NOTES").toString(), "note 0");
    EXPECT_EQ(walk->value("SIZE").toInt(), 100);
    list->move(4);
    walk->move(4);
    EXPECT_EQ(list->value("NOTES").toString(), "note 4");
    EXPECT_EQ(walk->value("SIZE").toInt(), 104);
    list->moveNext();
    walk->moveNext();
    EXPECT_TRUE(list->value("NOTES").isNull());
    EXPECT_EQ(walk->value("SIZE").toInt(), 80);
    EXPECT_EQ(t.db->scalar("SELECT group_concat(NOTES, '|') FROM DIVEDATA").toString(),
              "note 0|note 1|note 2|note 3|note 4");

    // an edit of the walk's index column moves the row to its new place
    walk = t.db->openTable("DIVEDATA");
    walk->setIndex("LIFETIMEDIVENO");
    // an edit of the walk's index column moves the row to its new place
    walk->moveFirst();
    walk->edit();
    walk->setValue("LIFETIMEDIVENO", 1000);
    walk->update();
    walk->moveNext();
    EXPECT_TRUE(walk->eof());
    walk->moveFirst();
    EXPECT_EQ(walk->value("LIFETIMEDIVENO").toInt(), 2);
}

TEST(DaoChanges, ATableOpenedToAddRowsReadsOnlyWhereItStands)
{
    Db t;
    auto walk = t.db->openTable("DIVE_CYLINDERS");
    walk->setIndex("PrimaryKey");
    StatementCounter n(*t.db);
    for (int i = 0; i < 3; ++i) {
        walk->addNew();
        walk->setValue("DIVEID", 500 + i);
        walk->update();
    }
    // the first row, where AddNew stays, and the three inserts
    EXPECT_EQ(n.count, 1 + 3) << n.seen.join("\n").toStdString();
    EXPECT_EQ(walk->value("DIVEID").toInt(), 1);
    walk->moveLast();
    EXPECT_EQ(walk->value("DIVEID").toInt(), 502);
}

TEST(DaoChanges, ChangesTheHookDoesNotReportCountForEveryTable)
{
    Db t;
    t.db->execute("INSERT INTO CODES VALUES ('A', 'first'), ('B', 'second')");
    auto codes = t.db->openRecordset("SELECT * FROM CODES ORDER BY CODE");
    auto dives = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY DIVEID");
    EXPECT_EQ(codes->value("NAME").toString(), "first");
    // rows a REPLACE removes
    t.db->execute("INSERT OR REPLACE INTO CODES VALUES ('A', 'replaced')");
    EXPECT_EQ(errorOf([&] { codes->value("NAME"); }), 3167);
    codes->requery();
    EXPECT_EQ(codes->value("NAME").toString(), "replaced");
    // a DELETE without WHERE
    t.db->execute("Delete * from DIVEDATA");
    EXPECT_EQ(errorOf([&] { dives->value("LOCNAME"); }), 3167);
    dives->moveNext();
    EXPECT_EQ(errorOf([&] { dives->value("LOCNAME"); }), 3167);
    // a rollback
    t.db->beginTrans();
    t.db->execute("UPDATE CODES SET NAME = 'inside'");
    EXPECT_EQ(codes->value("NAME").toString(), "inside");
    t.db->rollback();
    EXPECT_EQ(codes->value("NAME").toString(), "replaced");
}

TEST(DaoChanges, WritesOfAnotherConnectionShowAfterAMove)
{
    Db t;
    auto list = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY DIVEID");
    auto walk = t.db->openTable("DIVEDATA");
    EXPECT_EQ(list->value("LOCNAME").toString(), "Reef");
    {
        auto other = Database::open(t.dir.file("log.kbk"));
        other->execute("UPDATE DIVEDATA SET LOCNAME = 'Other' WHERE DIVEID IN (1, 2)");
        other->execute("DELETE FROM DIVEDATA WHERE DIVEID = 3");
    }
    list->moveNext();
    walk->moveNext();
    EXPECT_EQ(list->value("LOCNAME").toString(), "Other");
    EXPECT_EQ(walk->value("LOCNAME").toString(), "Other");
    list->movePrevious();
    EXPECT_EQ(list->value("LOCNAME").toString(), "Other");
    list->move(2);
    EXPECT_EQ(errorOf([&] { list->value("LOCNAME"); }), 3167);
    walk->moveNext();
    EXPECT_EQ(walk->value("DIVEID").toInt(), 4);
}

TEST(DaoChanges, HeldValuesKeepTheirStoredTypes)
{
    testsupport::TempDir dir;
    auto db = Database::create(dir.file("v.kbk"));
    db->execute("CREATE TABLE V (ID INTEGER PRIMARY KEY, X)");
    const std::vector<Variant> values = {
        Variant(),
        Variant(0),
        Variant(-128),
        Variant(127),
        Variant(128),
        Variant(-32769),
        Variant(32768),
        Variant(std::numeric_limits<int>::min()),
        Variant(2147483648LL),
        Variant(std::numeric_limits<long long>::min()),
        Variant(std::numeric_limits<long long>::max()),
        Variant(0.1),
        Variant(-0.0),
        Variant(""),
        Variant("0"),
        Variant(QString(300, QChar(0x00e9))),
        Variant(QStringLiteral("Åsgårdstrand – 水")),
        Variant(QByteArray("a\0b", 3)),
        Variant(QByteArray()),
    };
    for (const Variant& v : values) db->execute("INSERT INTO V (X) VALUES (?)", {v});
    auto rs = db->openRecordset("SELECT * FROM V ORDER BY ID");
    for (const Variant& v : values) {
        SCOPED_TRACE(v.isNull() ? std::string("Null") : v.toString().toStdString());
        ASSERT_FALSE(rs->eof());
        const Variant got = rs->value("X");
        // SQLite keeps an empty blob as an empty blob
        EXPECT_EQ(got.type(), v.type());
        EXPECT_EQ(got, v);
        rs->moveNext();
    }
    rs->findFirst(QStringLiteral("X = 'Åsgårdstrand – 水'"));
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value("ID").toInt(), 17);
}

// A long dynaset reads its first rows whole and only the keys of the rest;
// a row is read when it is wanted. What a caller sees must not depend on
// that: the same rows in the same order (ties included) as the query gives
// them, values as the table holds them, writes of this and of other
// connections seen as with rows held from the open, and rows of any size.
#include "platform/dao/Dao.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace dao;

namespace {

int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const DaoError& e) {
        return e.number();
    }
    return 0;
}

// Rows of a recordset from where it stands to its end, every column.
std::vector<std::vector<Variant>> rowsOf(Recordset& rs)
{
    std::vector<std::vector<Variant>> out;
    for (; !rs.eof(); rs.moveNext()) {
        std::vector<Variant> row;
        for (int i = 0; i < rs.fieldCount(); ++i) row.push_back(rs.value(i));
        out.push_back(row);
    }
    return out;
}

struct Log {
    testsupport::TempDir dir;
    DatabasePtr db;
    // 300 dives; numbers tie in pairs and some are Null; DIVEIDs are not in
    // the order of the numbers; NOTES has no index.
    Log()
    {
        db = Database::create(dir.file("log.kbk"));
        db->execute(
            "CREATE TABLE DIVEDATA (DIVEID INTEGER PRIMARY KEY, LIFETIMEDIVENO INTEGER, SITE TEXT, NOTES TEXT, "
            "DEPTH DOUBLE);"
            "CREATE INDEX DIVEDATA_LIFETIMEDIVENO ON DIVEDATA (LIFETIMEDIVENO);"
            "CREATE INDEX DIVEDATA_SITE ON DIVEDATA (SITE, NOTES)");
        db->beginTrans();
        for (int i = 0; i < 300; ++i) {
            const int id = (i * 7919) % 1000 + 1;
            const Variant number = i % 37 == 0 ? Variant() : Variant(i / 2);
            db->execute("INSERT INTO DIVEDATA VALUES (?, ?, ?, ?, ?)",
                        {Variant(id), number, Variant(QStringLiteral("Site %1").arg(i % 11)),
                         Variant(QStringLiteral("note %1").arg(i % 5)), Variant(i * 0.5)});
        }
        db->commitTrans();
    }
};

} // namespace

TEST(DaoRowsOnDemand, ALongListGivesTheRowsAndOrderOfItsQuery)
{
    Log t;
    // Walked by an index, sorted with no index, filtered, through a covering
    // index, with a computed column, backwards.
    const QStringList queries = {
        "SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO",
        "SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO DESC",
        "SELECT * FROM DIVEDATA ORDER BY NOTES",
        "SELECT * FROM DIVEDATA ORDER BY SITE",
        "SELECT * FROM DIVEDATA",
        "SELECT * FROM DIVEDATA WHERE LIFETIMEDIVENO > 20 ORDER BY LIFETIMEDIVENO",
        "SELECT DEPTH, DIVEID, NOTES FROM DIVEDATA WHERE SITE >= 'Site 3' ORDER BY SITE",
        "SELECT SITE AS NOTES, NOTES AS SITE FROM DIVEDATA ORDER BY SITE",
        "SELECT DIVEID, DEPTH * 2 AS TWICE FROM DIVEDATA ORDER BY LIFETIMEDIVENO",
        "SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO LIMIT 100 OFFSET 50",
    };
    for (const QString& sql : queries) {
        SCOPED_TRACE(sql.toStdString());
        // A snapshot holds every row as the query gave it.
        auto snapshot = t.db->openRecordset(sql, RecordsetType::Snapshot);
        auto list = t.db->openRecordset(sql);
        EXPECT_EQ(list->recordCount(), snapshot->recordCount());
        EXPECT_EQ(rowsOf(*list), rowsOf(*snapshot));
        // and backwards, row by row
        list->moveLast();
        snapshot->moveLast();
        for (; !list->bof(); list->movePrevious(), snapshot->movePrevious()) {
            ASSERT_FALSE(snapshot->bof());
            EXPECT_EQ(list->absolutePosition(), snapshot->absolutePosition());
            for (int i = 0; i < list->fieldCount(); ++i) EXPECT_EQ(list->value(i), snapshot->value(i));
        }
        EXPECT_TRUE(snapshot->bof());
        // FindFirst reaches rows not read yet
        if (!list->hasField("DEPTH")) continue;
        list->findFirst("DEPTH >= 140");
        snapshot->findFirst("DEPTH >= 140");
        EXPECT_EQ(list->noMatch(), snapshot->noMatch());
        if (!list->noMatch()) {
            EXPECT_EQ(list->absolutePosition(), snapshot->absolutePosition());
        }
    }
}

TEST(DaoRowsOnDemand, RowsNotReadYetShowWritesMadeSinceTheOpen)
{
    Log t;
    auto list = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO");
    ASSERT_EQ(list->recordCount(), 300);
    list->setAbsolutePosition(200);
    const int id = list->value("DIVEID").toInt();
    list->setAbsolutePosition(250);
    const int gone = list->value("DIVEID").toInt();
    list->setAbsolutePosition(260);
    const int renumbered = list->value("DIVEID").toInt();
    list->moveFirst();

    // written by a statement of the same connection
    t.db->execute("UPDATE DIVEDATA SET SITE = 'Changed' WHERE DIVEID = ?", {Variant(id)});
    t.db->execute("DELETE FROM DIVEDATA WHERE DIVEID = ?", {Variant(gone)});
    // a new number does not move a row of an open list
    t.db->execute("UPDATE DIVEDATA SET LIFETIMEDIVENO = -5 WHERE DIVEID = ?", {Variant(renumbered)});
    list->setAbsolutePosition(200);
    EXPECT_EQ(list->value("DIVEID").toInt(), id);
    EXPECT_EQ(list->value("SITE").toString(), "Changed");
    list->setAbsolutePosition(250);
    EXPECT_EQ(errorOf([&] { list->value("SITE"); }), 3167);
    EXPECT_EQ(errorOf([&] { list->edit(); }), 3167);
    list->setAbsolutePosition(260);
    EXPECT_EQ(list->value("DIVEID").toInt(), renumbered);
    EXPECT_EQ(list->value("LIFETIMEDIVENO").toInt(), -5);

    // its own edit of a row far down the list, read back after moving away
    list->setAbsolutePosition(280);
    const int edited = list->value("DIVEID").toInt();
    list->edit();
    list->setValue("NOTES", "edited");
    list->update();
    list->moveFirst();
    list->setAbsolutePosition(280);
    EXPECT_EQ(list->value("DIVEID").toInt(), edited);
    EXPECT_EQ(list->value("NOTES").toString(), "edited");
    EXPECT_EQ(t.db->scalar("SELECT NOTES FROM DIVEDATA WHERE DIVEID = ?", {Variant(edited)}).toString(), "edited");

    // an added row comes at the end and keeps its values
    list->addNew();
    list->setValue("DIVEID", 5000);
    list->setValue("SITE", "New");
    list->update();
    list->moveLast();
    EXPECT_EQ(list->value("DIVEID").toInt(), 5000);
    EXPECT_EQ(list->value("SITE").toString(), "New");
    EXPECT_EQ(list->recordCount(), 301);

    // another connection's writes show once the list moves
    {
        auto other = Database::open(t.dir.file("log.kbk"));
        other->execute("UPDATE DIVEDATA SET SITE = 'Other' WHERE DIVEID = ?", {Variant(id)});
    }
    list->setAbsolutePosition(200);
    EXPECT_EQ(list->value("SITE").toString(), "Other");
}

TEST(DaoRowsOnDemand, AnotherConnectionsWriteShowsInTheNextTransaction)
{
    Log t;
    auto list = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO");
    const int first = list->value("DIVEID").toInt();
    auto other = Database::open(t.dir.file("log.kbk"));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const QString site = QStringLiteral("Round %1").arg(round);
        other->execute("UPDATE DIVEDATA SET SITE = ? WHERE DIVEID = ?", {Variant(site), Variant(first)});
        t.db->beginTrans();
        list->moveNext();
        list->moveFirst();
        EXPECT_EQ(list->value("SITE").toString(), site);
        list->moveNext();
        list->moveFirst();
        EXPECT_EQ(list->value("SITE").toString(), site);
        t.db->commitTrans();
    }
}

TEST(DaoRowsOnDemand, RowsLongerThanSixtyFourKilobytesKeepEveryValue)
{
    testsupport::TempDir dir;
    auto db = Database::create(dir.file("v.kbk"));
    db->execute("CREATE TABLE V (ID INTEGER PRIMARY KEY, A TEXT, B INTEGER, C TEXT, D DOUBLE, E BLOB)");
    const QString big(70000, QChar(0x00e9));
    const QByteArray blob(70000, 'x');
    for (int i = 0; i < 40; ++i)
        db->execute("INSERT INTO V (A, B, C, D, E) VALUES (?, ?, ?, ?, ?)",
                    {Variant(i % 2 ? big : QStringLiteral("short")), Variant(i), Variant(big.left(i)), Variant(i + 0.25),
                     Variant(blob.left(i * 2000))});
    auto rs = db->openRecordset("SELECT * FROM V ORDER BY ID");
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(rs->value("A").toString(), i % 2 ? big : QStringLiteral("short"));
        EXPECT_EQ(rs->value("B").toInt(), i);
        EXPECT_EQ(rs->value("C").toString(), big.left(i));
        EXPECT_EQ(rs->value("D").toDouble(), i + 0.25);
        EXPECT_EQ(rs->value("E").toBytes(), blob.left(i * 2000));
        rs->moveNext();
    }
}

TEST(DaoRowsOnDemand, ARefusedTranslationIsRefusedEveryTime)
{
    testsupport::TempDir dir;
    auto db = Database::create(dir.file("v.kbk"));
    db->execute("CREATE TABLE V (ID INTEGER PRIMARY KEY, FLAGS INTEGER)");
    db->execute("INSERT INTO V (FLAGS) VALUES (1), (2), (3)");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(errorOf([&] { db->openRecordset("SELECT * FROM V WHERE (FLAGS And 1) <> 0"); }), 3075);
        EXPECT_EQ(db->openRecordset("SELECT * FROM V WHERE (FLAGS & 1) <> 0")->recordCount(), 2);
    }
}

// Rows written through AddNew/Edit and Update in loops, as the save loops of
// the decoders write them: each row gets exactly its own values and the
// table's defaults, whatever columns the rows before it set, through however
// many recordsets over the table, and across changes to the table.
#include "platform/dao/Dao.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace dao;
using testsupport::errorOf;

namespace {

const char* kSchema = "CREATE TABLE SAMPLES (ID COUNTER PRIMARY KEY, DIVEID INT NOT NULL, ORDNO INT, DEPTH SINGLE,"
                      " TEMP SINGLE DEFAULT 70, TANKNO BYTE DEFAULT 1, NOTE TEXT(8) DEFAULT 'none');"
                      "CREATE UNIQUE INDEX SAMPLES_ORDER ON SAMPLES (DIVEID, ORDNO);";

struct Db {
    testsupport::TempDir dir;
    DatabasePtr db;
    Db()
    {
        db = Database::create(dir.file("log.kbk"));
        db->execute(kSchema);
    }
    // The stored row of an ORDNO as "DEPTH TEMP TANKNO NOTE".
    QString row(int ordno)
    {
        QStringList out;
        for (const char* column : {"DEPTH", "TEMP", "TANKNO", "NOTE"})
            out << db->scalar(QString("SELECT %1 FROM SAMPLES WHERE ORDNO = ?").arg(column), {Variant(ordno)})
                       .toStringOr("Null");
        return out.join(' ');
    }
};

// The value set on a row for a column, by the row's number: each row sets
// its own mix of columns, so the rows come in many column sets.
bool sets(int ordno, int column)
{
    return (ordno >> column) & 1;
}

} // namespace

TEST(DaoWrites, EachRowOfALoopGetsItsOwnValuesAndTheDefaultsOfWhatItLeavesOut)
{
    Db t;
    // Two recordsets over the table, writing in turns, with sixteen column
    // sets among them: more sets than a recordset keeps statements for.
    auto a = t.db->openTable("SAMPLES");
    auto b = t.db->openRecordset("SAMPLES", RecordsetType::Table);
    std::vector<long long> keys;
    {
        Transaction tx(*t.db);
        for (int ordno = 0; ordno < 64; ++ordno) {
            Recordset& rs = ordno % 3 ? *a : *b;
            rs.addNew();
            // the pending row shows the defaults, never the last row's values
            EXPECT_TRUE(rs.value("ID").isNull());
            EXPECT_EQ(rs.value("TEMP"), Variant(70));
            EXPECT_EQ(rs.value("NOTE"), Variant("none"));
            rs.setValue("DIVEID", 1);
            rs.setValue(rs.fieldIndex("ORDNO"), ordno);
            if (sets(ordno, 0))
                rs.setValue("depth", ordno * 1.5);
            if (sets(ordno, 1))
                rs.setValue("Temp", 50 + ordno);
            if (sets(ordno, 2))
                rs.setValue("TANKNO", 2);
            if (sets(ordno, 3))
                rs.setValue("NOTE", QString("n%1").arg(ordno));
            keys.push_back(rs.update());
        }
        tx.commit();
    }
    for (int ordno = 0; ordno < 64; ++ordno) {
        SCOPED_TRACE(ordno);
        const QString depth = sets(ordno, 0) ? Variant(ordno * 1.5).toString() : "Null";
        const QString temp = sets(ordno, 1) ? QString::number(50 + ordno) : "70";
        const QString tank = sets(ordno, 2) ? "2" : "1";
        const QString note = sets(ordno, 3) ? QString("n%1").arg(ordno) : "none";
        EXPECT_EQ(t.row(ordno), depth + ' ' + temp + ' ' + tank + ' ' + note);
        EXPECT_EQ(t.db->scalar("SELECT ORDNO FROM SAMPLES WHERE ID = ?", {Variant(keys[size_t(ordno)])}),
                  Variant(ordno));
    }
}

TEST(DaoWrites, ARefusedRowLeavesTheRowsAroundItWhole)
{
    Db t;
    auto rs = t.db->openTable("SAMPLES");
    auto add = [&](int ordno, const Variant& depth, const Variant& note) {
        rs->addNew();
        rs->setValue("DIVEID", 1);
        rs->setValue("ORDNO", ordno);
        rs->setValue("DEPTH", depth);
        if (!note.isNull())
            rs->setValue("NOTE", note);
        return rs->update();
    };
    add(1, 10.0, "first");
    // The same ORDNO again, then a text too long: neither is stored, and
    // the row after them is stored with its own values only.
    EXPECT_EQ(errorOf([&] { add(1, 11.0, "again"); }), 3022);
    EXPECT_EQ(errorOf([&] { add(2, 12.0, "far too long"); }), 3163);
    EXPECT_TRUE(rs->editing());
    rs->cancelUpdate();
    add(2, 13.0, Variant());
    EXPECT_EQ(t.row(1), "10 70 1 first");
    EXPECT_EQ(t.row(2), "13 70 1 none");
    EXPECT_EQ(t.db->scalar("SELECT count(*) FROM SAMPLES").toInt(), 2);

    // A NOT NULL column left out is the engine's refusal, mapped as ever.
    rs->addNew();
    rs->setValue("ORDNO", 3);
    EXPECT_EQ(errorOf([&] { rs->update(); }), 3022);
}

TEST(DaoWrites, EditsOfDifferentColumnsChangeOnlyThoseColumns)
{
    Db t;
    auto rs = t.db->openTable("SAMPLES");
    for (int ordno = 1; ordno <= 3; ++ordno) {
        rs->addNew();
        rs->setValue("DIVEID", 1);
        rs->setValue("ORDNO", ordno);
        rs->setValue("DEPTH", ordno);
        rs->update();
    }
    rs->setIndex("SAMPLES_ORDER");
    const char* columns[] = {"DEPTH", "TEMP", "NOTE"};
    for (int ordno = 1; ordno <= 3; ++ordno) {
        rs->seek("=", {Variant(1), Variant(ordno)});
        ASSERT_FALSE(rs->noMatch());
        rs->edit();
        rs->setValue(columns[ordno - 1], ordno == 3 ? Variant("e3") : Variant(40 + ordno));
        rs->update();
        EXPECT_EQ(rs->value("ORDNO").toInt(), ordno);
    }
    EXPECT_EQ(t.row(1), "41 70 1 none");
    EXPECT_EQ(t.row(2), "2 42 1 none");
    EXPECT_EQ(t.row(3), "3 70 1 e3");
}

TEST(DaoWrites, ARowAddedToAQueryShowsWhatTheTableMadeOfIt)
{
    Db t;
    t.db->execute("CREATE TRIGGER SAMPLES_ADDED AFTER INSERT ON SAMPLES BEGIN"
                  " UPDATE SAMPLES SET NOTE = 'set' WHERE ID = new.ID AND new.ORDNO = 2; END");
    auto rs = t.db->openRecordset("SELECT * FROM SAMPLES WHERE DIVEID = ?", {Variant(1)});
    EXPECT_TRUE(rs->eof());
    std::vector<long long> keys;
    for (int ordno = 1; ordno <= 2; ++ordno) {
        rs->addNew();
        rs->setValue("DIVEID", 1);
        rs->setValue("ORDNO", ordno);
        keys.push_back(rs->update());
    }
    EXPECT_EQ(rs->recordCount(), 2);
    rs->moveFirst();
    EXPECT_EQ(rs->currentKey(), keys[0]);
    EXPECT_EQ(rs->value("ID").toLongLong(), keys[0]);
    EXPECT_EQ(rs->value("TEMP"), Variant(70.0));
    EXPECT_EQ(rs->value("NOTE"), Variant("none"));
    rs->moveNext();
    EXPECT_EQ(rs->value("ID").toLongLong(), keys[1]);
    EXPECT_EQ(rs->value("NOTE"), Variant("set"));

    // A row removed since its insert is not shown with what was written.
    rs->addNew();
    rs->setValue("DIVEID", 1);
    rs->setValue("ORDNO", 3);
    const long long gone = rs->update();
    t.db->execute("DELETE FROM SAMPLES WHERE ID = ?", {Variant(gone)});
    rs->moveLast();
    EXPECT_EQ(errorOf([&] { rs->value("ORDNO"); }), 3167);
}

TEST(DaoWrites, WritesGoOnAcrossAChangedTableAndStopAtAClosedFile)
{
    Db t;
    auto rs = t.db->openTable("SAMPLES");
    rs->addNew();
    rs->setValue("DIVEID", 1);
    rs->setValue("ORDNO", 1);
    rs->update();
    // An upgrade adds a column while the recordset is open: the next rows
    // of the same columns are still written, the new column's default too.
    t.db->execute("ALTER TABLE SAMPLES ADD COLUMN VSTATUS INT DEFAULT 5");
    rs->addNew();
    rs->setValue("DIVEID", 1);
    rs->setValue("ORDNO", 2);
    rs->update();
    EXPECT_EQ(t.db->scalar("SELECT VSTATUS FROM SAMPLES WHERE ORDNO = 2"), Variant(5));
    EXPECT_EQ(t.db->scalar("SELECT count(*) FROM SAMPLES"), Variant(2));

    // Closed under an open recordset: its writes are refused, and the
    // recordset still goes away cleanly.
    rs->addNew();
    rs->setValue("DIVEID", 1);
    t.db->close();
    EXPECT_EQ(errorOf([&] { rs->update(); }), 3420);
    rs.reset();
    t.db = Database::open(t.dir.file("log.kbk"));
    EXPECT_EQ(t.db->scalar("SELECT count(*) FROM SAMPLES"), Variant(2));
}

TEST(DaoWrites, ColumnsAreFoundByNameWithoutRegardToCase)
{
    Db t;
    t.db->execute("CREATE TABLE \"TIEFEN\" (\"TIEFE_\u00c4\" INT, \"Depth\" INT, \"X\" INT)");
    auto rs = t.db->openTable("TIEFEN");
    struct Case {
        const char* name;
        int index;
    };
    const Case cases[] = {
        {"TIEFE_\u00c4", 0}, {"tiefe_\u00e4", 0}, {"Depth", 1}, {"DEPTH", 1}, {"depth", 1}, {"x", 2},
        {"X ", -1},          {"Dept", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(rs->hasField(name), c.index >= 0);
        if (c.index >= 0)
            EXPECT_EQ(rs->fieldIndex(name), c.index);
        else
            EXPECT_EQ(errorOf([&] { rs->fieldIndex(name); }), 3265);
    }
}

TEST(DaoWrites, AWalkFromTheOpenMeetsEveryRowInIndexOrder)
{
    Db t;
    {
        Transaction tx(*t.db);
        auto rs = t.db->openTable("SAMPLES");
        for (int ordno = 200; ordno >= 1; --ordno) {
            rs->addNew();
            rs->setValue("DIVEID", 1);
            rs->setValue("ORDNO", ordno);
            rs->update();
        }
        tx.commit();
    }
    auto rs = t.db->openTable("SAMPLES");
    rs->setIndex("SAMPLES_ORDER");
    int expected = 1;
    for (; !rs->eof(); rs->moveNext())
        EXPECT_EQ(rs->value("ORDNO").toInt(), expected++);
    EXPECT_EQ(expected, 201);
    rs->movePrevious();
    for (expected = 200; !rs->bof(); rs->movePrevious())
        EXPECT_EQ(rs->value("ORDNO").toInt(), expected--);
    EXPECT_EQ(expected, 0);
}

TEST(DaoWrites, AddNewStaysWhereTheOpenOrTheIndexLeftTheWalk)
{
    Db t;
    // An empty table: no current row before the insert, none after it.
    auto rs = t.db->openTable("SAMPLES");
    rs->addNew();
    rs->setValue("DIVEID", 2);
    rs->setValue("ORDNO", 5);
    rs->update();
    EXPECT_TRUE(rs->eof());
    EXPECT_TRUE(rs->bof());
    EXPECT_EQ(errorOf([&] { rs->value("ORDNO"); }), 3021);

    // In index order a new row that sorts first leaves the walk on the row
    // that was first, as it does before any move.
    rs = t.db->openTable("SAMPLES");
    rs->setIndex("SAMPLES_ORDER");
    rs->addNew();
    rs->setValue("DIVEID", 1);
    rs->setValue("ORDNO", 1);
    rs->update();
    EXPECT_EQ(rs->value("DIVEID").toInt(), 2);
    EXPECT_EQ(rs->absolutePosition(), 1);
    rs->movePrevious();
    EXPECT_EQ(rs->value("DIVEID").toInt(), 1);

    // Opened and left unread while rows are added elsewhere: the first look
    // finds the table as it is then.
    auto late = t.db->openTable("SAMPLES");
    late->setIndex("SAMPLES_ORDER");
    t.db->execute("INSERT INTO SAMPLES (DIVEID, ORDNO) VALUES (0, 9)");
    EXPECT_EQ(late->value("DIVEID").toInt(), 0);
    EXPECT_EQ(late->recordCount(), 3);
}

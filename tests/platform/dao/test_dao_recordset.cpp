// Recordsets and values: Null kept apart, typed storage, keys from AddNew,
// Seek on named indexes, dynaset editing and moves, Find.
#include "platform/dao/Dao.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace dao;
using testsupport::errorOf;

namespace {

// DIVEDATA has a counter key whose index is named PrimaryKey, plus a one-column index on
// LIFETIMEDIVENO. LOCATIONS has an index named like its column. DIVEDETAILS has no integer key, so
// its rows go by rowid, and it has a two-column index on (DIVEID, ORDNO). Tests open the prefixed
// indexes by the short names LIFETIMEDIVENO and DIVEID. execute takes all these statements in one
// string.
const char* kSchema =
    "CREATE TABLE DIVEDATA (DIVEID COUNTER, LIFETIMEDIVENO INT, DIVEDATE TEXT(10), DIVETIME TEXT(5),"
    " LOCNAME TEXT(20), AVGDEPTH SINGLE, MDEPTH SMALLINT, DATATYPE BYTE, TANK1ON YESNO, NOTES MEMO,"
    " CONSTRAINT PrimaryKey PRIMARY KEY (DIVEID));"
    "CREATE INDEX DIVEDATA_LIFETIMEDIVENO ON DIVEDATA (LIFETIMEDIVENO);"
    "CREATE TABLE LOCATIONS (LOCID COUNTER PRIMARY KEY, LOCATIONNAME TEXT(50));"
    "CREATE INDEX LOCATIONNAME ON LOCATIONS (LOCATIONNAME);"
    "CREATE TABLE DIVEDETAILS (DIVEID INT, ORDNO INT, DEPTH SMALLINT);"
    "CREATE INDEX DIVEDETAILS_DIVEID ON DIVEDETAILS (DIVEID, ORDNO);";

// Fixture owning a temporary directory and a new database built from kSchema, so each test gets
// its own file.
struct Db {
    testsupport::TempDir dir;
    DatabasePtr db;
    Db()
    {
        db = Database::create(dir.file("log.kbk"));
        db->execute(kSchema);
    }
    // dives 1..n: LTDN 10*i, date 2020/01/0i
    void dives(int n)
    {
        // Dive i gets LIFETIMEDIVENO 10*i and a two-digit day (i = 3 gives "2020/01/03"). LOCNAME
        // is Blue for odd i and Red for even i, so dives(3) holds Blue, Red, Blue. Tests rely on
        // DIVEID i being dive i.
        for (int i = 1; i <= n; ++i)
            db->execute("INSERT INTO DIVEDATA (LIFETIMEDIVENO, DIVEDATE, LOCNAME) VALUES (?, ?, ?)",
                        {Variant(10 * i), Variant(QStringLiteral("2020/01/%1").arg(i, 2, 10, QChar('0'))),
                         Variant(i % 2 ? "Blue" : "Red")});
    }
    // Row count of the named table, read through scalar as a long long.
    long long count(const QString& table) { return db->scalar("SELECT count(*) FROM " + table).toLongLong(); }
};

} // namespace

// ---------------------------------------------------------------------------
// Values

TEST(DaoVariant, NullZeroAndEmptyAreDifferent)
{
    EXPECT_TRUE(Variant().isNull());
    // Null, 0 and "" are three distinct values. Equality compares numbers by value across integer
    // and double, and true equals -1.
    EXPECT_NE(Variant(), Variant(0));
    EXPECT_NE(Variant(), Variant(""));
    EXPECT_NE(Variant(0), Variant(""));
    EXPECT_EQ(Variant(2), Variant(2.0));
    EXPECT_EQ(Variant(true), Variant(-1));
    // Converting Null to text or a number raises 94 rather than giving "" or 0. Text that is no
    // number raises 13, and a double beyond the 32-bit range raises 6 on toInt.
    EXPECT_EQ(errorOf([] { Variant().toString(); }), 94);
    EXPECT_EQ(errorOf([] { Variant().toLongLong(); }), 94);
    EXPECT_EQ(errorOf([] { Variant("abc").toDouble(); }), 13);
    EXPECT_EQ(errorOf([] { Variant(3e10).toInt(); }), 6);
    // Text is trimmed of spaces before conversion.
    EXPECT_EQ(Variant(" 12 ").toInt(), 12);
    // Halves round to even: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(Variant(2.5).toInt(), 2);
    EXPECT_EQ(Variant(3.5).toLongLong(), 4);
    // The text "True" converts to -1.
    EXPECT_EQ(Variant("True").toInt(), -1);
    // Doubles print without trailing zeros, so 3.0 gives "3".
    EXPECT_EQ(Variant(0.25).toString(), "0.25");
    EXPECT_EQ(Variant(3.0).toString(), "3");
    // toStringOr gives the fallback for Null instead of raising 94.
    EXPECT_EQ(Variant().toStringOr("-"), "-");
    EXPECT_TRUE(Variant(7).toBool());
    EXPECT_FALSE(Variant(0.0).toBool());
    // An invalid QVariant maps to Null, and bytes survive the trip back to QVariant.
    EXPECT_EQ(Variant::fromQVariant(QVariant()), Variant());
    EXPECT_EQ(Variant::fromQVariant(QVariant(5)), Variant(5));
    EXPECT_EQ(Variant::fromQVariant(QVariant(QStringLiteral("x"))), Variant("x"));
    EXPECT_EQ(Variant(QByteArray("ab")).toQVariant().toByteArray(), QByteArray("ab"));
}

TEST(DaoValues, NullZeroAndEmptyRoundTripThroughAFile)
{
    testsupport::TempDir dir;
    const QString path = dir.file("nulls.kbk");
    long long kNull, kZero, kEmpty;
    {
        // Each block holds its own handle, released at the block's end, so the next block and the
        // reads below go through a reopened file.
        auto db = Database::create(path);
        db->execute("CREATE TABLE T (ID COUNTER PRIMARY KEY, N INT, S TEXT(10), F SINGLE)");
        auto rs = db->openTable("T");
        rs->addNew();
        // Null is set explicitly here; F is never set in this row and reads back as Null too.
        rs->setValue("N", Variant());
        rs->setValue("S", Variant());
        // update returns the key of the new row, kept to check the rows read back below.
        kNull = rs->update();
        rs->addNew();
        rs->setValue("N", 0);
        rs->setValue("S", "0");
        rs->setValue("F", 0.0);
        kZero = rs->update();
        rs->addNew();
        EXPECT_EQ(errorOf([&] { rs->setValue("N", ""); }), 3421);  // an empty text is no number
        // cancelUpdate discards the row that failed, so the file ends with three rows, not four.
        rs->cancelUpdate();
    }
    {
        auto db = Database::open(path);
        auto rs = db->openTable("T");
        rs->addNew();
        rs->setValue("S", "");
        // Written through a second open of the same file.
        kEmpty = rs->update();
    }
    auto db = Database::open(path);
    auto rs = db->openRecordset("SELECT * FROM T ORDER BY ID");
    // ASSERT stops the test here, because the moves below assume exactly three rows in key order.
    ASSERT_EQ(rs->recordCount(), 3);
    EXPECT_EQ(rs->value("ID").toLongLong(), kNull);
    EXPECT_TRUE(rs->value("N").isNull());
    EXPECT_TRUE(rs->value("S").isNull());
    EXPECT_TRUE(rs->value("F").isNull());
    rs->moveNext();
    EXPECT_EQ(rs->value("ID").toLongLong(), kZero);
    EXPECT_EQ(rs->value("N").type(), Variant::Type::Integer);
    EXPECT_EQ(rs->value("N"), Variant(0));
    EXPECT_EQ(rs->value("S"), Variant("0"));
    // F was stored from 0.0 and compares equal to the integer 0 by value.
    EXPECT_EQ(rs->value("F"), Variant(0));
    rs->moveNext();
    EXPECT_EQ(rs->value("ID").toLongLong(), kEmpty);
    // The empty text is stored as text, not turned into Null.
    EXPECT_EQ(rs->value("S").type(), Variant::Type::Text);
    EXPECT_EQ(rs->value("S"), Variant(""));
    EXPECT_TRUE(rs->value("N").isNull());
    // In plain SQL, the Null row holds NULL and the empty row holds '', one each.
    EXPECT_EQ(db->scalar("SELECT count(*) FROM T WHERE S IS NULL").toLongLong(), 1);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM T WHERE S = ''").toLongLong(), 1);
}

TEST(DaoValues, StoredByDeclaredType)
{
    // Each value is converted to its column's declared type when set, with rounding and range
    // checks for that type.
    Db t;
    auto rs = t.db->openTable("DIVEDATA");
    rs->addNew();
    rs->setValue("AVGDEPTH", 0.1);
    // SMALLINT and BYTE round halves to even: 2.5 stores 2 and 3.5 stores 4.
    rs->setValue("MDEPTH", 2.5);
    rs->setValue("DATATYPE", 3.5);
    // A YESNO column stores -1 for any true value: true and 5 both become -1 and 0 stays 0, as the
    // group_concat below shows.
    rs->setValue("TANK1ON", true);
    // The text "17" in an INT column is stored as an integer, not as text.
    rs->setValue("LIFETIMEDIVENO", "17");
    const long long k1 = rs->update();
    rs->addNew();
    rs->setValue("MDEPTH", 3.5);
    rs->setValue("TANK1ON", 5);
    const long long k2 = rs->update();
    rs->addNew();
    rs->setValue("TANK1ON", 0);
    // A MEMO column takes 5000 characters without a length error, unlike the TEXT(5) DIVETIME
    // below.
    rs->setValue("NOTES", QString(5000, 'n'));
    rs->update();

    // a SINGLE column holds the single-precision value, so equality with a single works
    EXPECT_EQ(t.db->scalar("SELECT AVGDEPTH FROM DIVEDATA WHERE DIVEID = ?", {Variant(k1)}).toDouble(), double(0.1f));
    // Variant(0.1f) carries the float widened to double, which equals the stored single exactly;
    // the double 0.1 would not.
    EXPECT_EQ(t.db->scalar("SELECT count(*) FROM DIVEDATA WHERE AVGDEPTH = ?", {Variant(0.1f)}).toLongLong(), 1);
    EXPECT_EQ(t.db->scalar("SELECT MDEPTH FROM DIVEDATA WHERE DIVEID = ?", {Variant(k1)}).toLongLong(), 2);
    EXPECT_EQ(t.db->scalar("SELECT MDEPTH FROM DIVEDATA WHERE DIVEID = ?", {Variant(k2)}).toLongLong(), 4);
    EXPECT_EQ(t.db->scalar("SELECT DATATYPE FROM DIVEDATA WHERE DIVEID = ?", {Variant(k1)}).toLongLong(), 4);
    EXPECT_EQ(t.db->scalar("SELECT LIFETIMEDIVENO FROM DIVEDATA WHERE DIVEID = ?", {Variant(k1)}).type(),
              Variant::Type::Integer);
    // In insertion order: k1 set true, k2 set 5, the third set 0.
    EXPECT_EQ(t.db->scalar("SELECT group_concat(TANK1ON) FROM DIVEDATA").toString(), "-1,-1,0");

    rs->addNew();
    // 40000 is above the SMALLINT maximum of 32767, so it raises 3349.
    EXPECT_EQ(errorOf([&] { rs->setValue("MDEPTH", 40000); }), 3349);
    // -32768.5 rounds to the even -32768, the SMALLINT minimum, so it is accepted; errorOf gives 0
    // when nothing is raised.
    EXPECT_EQ(errorOf([&] { rs->setValue("MDEPTH", -32768.5); }), 0);
    // BYTE holds 0 to 255, so 256 and -1 both raise 3349, as does 1e300 for a SINGLE.
    EXPECT_EQ(errorOf([&] { rs->setValue("DATATYPE", 256); }), 3349);
    EXPECT_EQ(errorOf([&] { rs->setValue("DATATYPE", -1); }), 3349);
    EXPECT_EQ(errorOf([&] { rs->setValue("AVGDEPTH", 1e300); }), 3349);
    // DIVETIME is TEXT(5): six characters raise 3163 and five are taken.
    EXPECT_EQ(errorOf([&] { rs->setValue("DIVETIME", "12:345"); }), 3163);
    EXPECT_EQ(errorOf([&] { rs->setValue("DIVETIME", "12:34"); }), 0);
    // Text that is no number raises 3421 in a numeric column; an unknown field name raises 3265.
    EXPECT_EQ(errorOf([&] { rs->setValue("MDEPTH", "deep"); }), 3421);
    EXPECT_EQ(errorOf([&] { rs->setValue("NOPE", 1); }), 3265);
    // After cancelUpdate there is no edit buffer, so setting, updating or cancelling again each
    // raise 3020.
    rs->cancelUpdate();
    EXPECT_EQ(errorOf([&] { rs->setValue("MDEPTH", 1); }), 3020);
    EXPECT_EQ(errorOf([&] { rs->update(); }), 3020);
    EXPECT_EQ(errorOf([&] { rs->cancelUpdate(); }), 3020);
}

// ---------------------------------------------------------------------------
// Keys

TEST(DaoKeys, AddNewGivesBackTheNewKeyAndKeysAreNotReused)
{
    Db t;
    auto rs = t.db->openTable("DIVEDATA");
    rs->addNew();
    // The new row's counter is Null until update assigns it.
    EXPECT_TRUE(rs->value("DIVEID").isNull());
    rs->setValue("LIFETIMEDIVENO", 1);
    // update returns the counter value given to the new row.
    const long long a = rs->update();
    rs->addNew();
    rs->setValue("LIFETIMEDIVENO", 2);
    const long long b = rs->update();
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(t.db->scalar("SELECT LIFETIMEDIVENO FROM DIVEDATA WHERE DIVEID = ?", {Variant(b)}).toLongLong(), 2);
    // Deletes b, the highest key, right before the next addNew.
    t.db->execute("DELETE FROM DIVEDATA WHERE DIVEID = ?", {Variant(b)});
    rs->addNew();
    rs->setValue("LIFETIMEDIVENO", 3);
    const long long c = rs->update();
    EXPECT_EQ(c, b + 1);  // the deleted key is never handed out again

    // a table without an integer key gives the rowid
    auto d = t.db->openTable("DIVEDETAILS");
    d->addNew();
    d->setValue("DIVEID", c);
    // For DIVEDETAILS, update returns the rowid; the table has one row, so it must equal the rowid
    // scalar reads.
    const long long r = d->update();
    EXPECT_EQ(r, t.db->scalar("SELECT rowid FROM DIVEDETAILS").toLongLong());
}

TEST(DaoKeys, AddNewStaysWhereItWasAndTheRowAppearsAtTheEnd)
{
    Db t;
    t.dives(3);
    // DESC order gives 30, 20, 10, so one moveNext lands on 20.
    auto rs = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO DESC");
    rs->moveNext();
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 20);
    rs->addNew();
    rs->setValue("LIFETIMEDIVENO", 99);
    const long long key = rs->update();
    EXPECT_FALSE(rs->editing());
    // After update, the position is back on the row that was current before addNew.
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 20);
    EXPECT_EQ(rs->recordCount(), 4);
    rs->moveLast();
    // The new row is appended after the others, though 99 would sort first under DESC.
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 99);
    EXPECT_EQ(rs->value("DIVEID").toLongLong(), key);
    // currentKey is the key of the current row, here the one update returned.
    EXPECT_EQ(rs->currentKey(), key);
}

// ---------------------------------------------------------------------------
// Table-type recordsets and Seek

TEST(DaoSeek, NamedIndexWithoutCase)
{
    Db t;
    // LOCID 1 is Red Sea, 2 is Blue Hole and 3 is Cenote, from one execute holding three
    // statements.
    t.db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('Red Sea'); INSERT INTO LOCATIONS (LOCATIONNAME) VALUES "
                  "('Blue Hole'); INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('Cenote')");
    auto rs = t.db->openTable("LOCATIONS");
    EXPECT_EQ(rs->type(), RecordsetType::Table);
    EXPECT_EQ(rs->recordCount(), 3);
    // Seek needs an index set first; without one it raises 3019.
    EXPECT_EQ(errorOf([&] { rs->seek("=", {Variant("x")}); }), 3019);
    rs->setIndex("LOCATIONNAME");
    EXPECT_EQ(rs->index(), "LOCATIONNAME");
    // setIndex moves to the first row in that index's order.
    EXPECT_EQ(rs->value("LOCATIONNAME").toString(), "Blue Hole");  // first in index order
    // The comparison ignores case.
    rs->seek("=", {Variant("blue hole")});
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value("LOCID").toInt(), 2);
    rs->seek("=", {Variant("nowhere")});
    EXPECT_TRUE(rs->noMatch());
    // After a failed Seek there is no current row, so reading a value raises 3021.
    EXPECT_EQ(errorOf([&] { rs->value("LOCID"); }), 3021);
    rs->seek(">=", {Variant("c")});
    EXPECT_EQ(rs->value("LOCATIONNAME").toString(), "Cenote");
    // ">" and ">=" land on the first key after the value, and "<" and "<=" on the last key before
    // it. For example, "<" CENOTE gives Blue Hole and "<=" zzz gives Red Sea, the highest key.
    rs->seek(">", {Variant("CENOTE")});
    EXPECT_EQ(rs->value("LOCATIONNAME").toString(), "Red Sea");
    rs->seek("<", {Variant("CENOTE")});
    EXPECT_EQ(rs->value("LOCATIONNAME").toString(), "Blue Hole");
    rs->seek("<=", {Variant("zzz")});
    EXPECT_EQ(rs->value("LOCATIONNAME").toString(), "Red Sea");
    rs->seek("<", {Variant("a")});
    EXPECT_TRUE(rs->noMatch());
    rs->seek("=", {Variant("CENOTE")});
    rs->setIndex("locationname");  // the index in use: the position stays
    EXPECT_EQ(rs->value("LOCATIONNAME").toString(), "Cenote");

    // The key's index is opened by its constraint name, PrimaryKey.
    rs->setIndex("PrimaryKey");
    rs->seek("=", {Variant(3)});
    EXPECT_EQ(rs->value("LOCATIONNAME").toString(), "Cenote");
    rs->seek("=", {Variant("3")});  // the column's type decides the comparison
    EXPECT_FALSE(rs->noMatch());
    // An unknown index raises 3015, an unknown operator 3001, and setIndex on a dynaset 3251.
    EXPECT_EQ(errorOf([&] { rs->setIndex("NOPE"); }), 3015);
    EXPECT_EQ(errorOf([&] { rs->seek("~", {Variant(1)}); }), 3001);
    auto dyn = t.db->openRecordset("SELECT * FROM LOCATIONS");
    EXPECT_EQ(errorOf([&] { dyn->setIndex("LOCATIONNAME"); }), 3251);
}

TEST(DaoSeek, PrefixedIndexNameAndMovesInIndexOrder)
{
    Db t;
    // One transaction wraps the 452 inserts.
    t.db->beginTrans();
    // three dives of 150 samples, inserted out of order, and samples without a dive
    for (int dive : {2, 1, 3})
        for (int o = 150; o >= 1; --o)
            t.db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, DEPTH) VALUES (?, ?, ?)",
                          {Variant(dive), Variant(o), Variant(dive * 1000 + o)});
    // Two rows have a Null DIVEID, one of them also a Null ORDNO, making 3*150 + 2 = 452 rows.
    t.db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, DEPTH) VALUES (NULL, 5, -5)");
    t.db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, DEPTH) VALUES (NULL, NULL, -9)");
    t.db->commitTrans();

    auto rs = t.db->openTable("DIVEDETAILS");
    rs->setIndex("DIVEID");  // stored as DIVEDETAILS_DIVEID
    // Nulls sort first
    EXPECT_EQ(rs->value("DEPTH").toInt(), -9);
    rs->moveNext();
    EXPECT_EQ(rs->value("DEPTH").toInt(), -5);
    rs->moveNext();
    // Among the Nulls, Null ORDNO comes before 5. Dive 1 then starts at ORDNO 1 (DEPTH 1001),
    // though it was inserted after dive 2 and each dive's samples went in descending order.
    EXPECT_EQ(rs->value("DEPTH").toInt(), 1001);

    // Seek with one value on the two-column index matches DIVEID alone and lands on its lowest
    // ORDNO, DEPTH 2001.
    rs->seek("=", {Variant(2)});
    ASSERT_FALSE(rs->noMatch());
    int expected = 2001;
    int steps = 0;
    while (!rs->eof() && rs->value("DIVEID").toInt() == 2) {
        EXPECT_EQ(rs->value("DEPTH").toInt(), expected);
        ++expected;
        ++steps;
        rs->moveNext();
    }
    EXPECT_EQ(steps, 150);
    // The walk stops on the first row of dive 3, and movePrevious from there returns to 2150.
    EXPECT_EQ(rs->value("DEPTH").toInt(), 3001);
    rs->movePrevious();
    EXPECT_EQ(rs->value("DEPTH").toInt(), 2150);

    rs->seek("=", {Variant(3), Variant(150)});
    EXPECT_EQ(rs->value("DEPTH").toInt(), 3150);
    rs->moveNext();
    // Past the last row eof is set but bof is not, a further moveNext raises 3021, and
    // movePrevious from eof returns to the last row.
    EXPECT_TRUE(rs->eof());
    EXPECT_FALSE(rs->bof());
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }), 3021);
    rs->movePrevious();
    EXPECT_EQ(rs->value("DEPTH").toInt(), 3150);
    // The last key below (1,1) is (Null,5), DEPTH -5, since Null sorts below every number.
    rs->seek("<", {Variant(1), Variant(1)});
    EXPECT_EQ(rs->value("DEPTH").toInt(), -5);
    rs->movePrevious();
    EXPECT_EQ(rs->value("DEPTH").toInt(), -9);
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());

    // walking backwards over the whole table crosses the read chunks
    rs->moveLast();
    int n = 0;
    while (!rs->bof()) { ++n; rs->movePrevious(); }
    EXPECT_EQ(n, 452);
    EXPECT_EQ(rs->recordCount(), 452);
    rs->seek("=", {Variant(1), Variant(3)});
    // absolutePosition counts from 0: -9, -5, 1001 and 1002 come before (1,3), so it is 4.
    EXPECT_EQ(rs->absolutePosition(), 4);
    rs->setAbsolutePosition(2);
    EXPECT_EQ(rs->value("DEPTH").toInt(), 1001);
    // Position 2 is DEPTH 1001, and positions 2 to 151 hold dive 1's 150 samples. So 150 rows on
    // is position 152, dive 2's first row (2001); two back is position 150, dive 1's ORDNO 149
    // (1149).
    rs->move(150);
    EXPECT_EQ(rs->value("DEPTH").toInt(), 2001);
    rs->move(-2);
    EXPECT_EQ(rs->value("DEPTH").toInt(), 1149);
}

TEST(DaoSeek, BigTableIsNotReadWholeForASeek)
{
    Db t;
    t.db->beginTrans();
    // i runs from 1 to 200000, giving DIVEID = i / 1000, ORDNO = i % 1000 and DEPTH = i; for
    // example, key (150,500) holds 150500.
    t.db->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
                  "INSERT INTO DIVEDETAILS (DIVEID, ORDNO, DEPTH) SELECT i / 1000, i % 1000, i FROM n");
    t.db->commitTrans();
    // count the engine's work through its progress callback
    long ticks = 0;
    // SQLite calls the callback every 1000 engine steps, and each call increments ticks. The
    // lambda captures nothing, so it converts to the plain function pointer the handler takes.
    sqlite3_progress_handler(t.db->handle(), 1000, [](void* p) { ++*static_cast<long*>(p); return 0; }, &ticks);
    auto rs = t.db->openTable("DIVEDETAILS");
    rs->setIndex("DIVEID");
    rs->seek("=", {Variant(150), Variant(500)});
    ASSERT_FALSE(rs->noMatch());
    // 100 rows on from (150,500) is (150,600), DEPTH 150600.
    for (int i = 0; i < 100; ++i) rs->moveNext();
    EXPECT_EQ(rs->value("DEPTH").toInt(), 150600);
    // ">=" 199 lands on (199,0), DEPTH 199000; findNext then goes forward from there to ORDNO 990.
    rs->seek(">=", {Variant(199)});
    EXPECT_EQ(rs->value("DEPTH").toInt(), 199000);
    rs->findNext("DEPTH = 199990");
    EXPECT_EQ(rs->value("ORDNO").toInt(), 990);
    // The handler is removed before the check, so later work is not counted.
    sqlite3_progress_handler(t.db->handle(), 0, nullptr, nullptr);
    // a full read of 200,000 rows takes several thousand ticks
    EXPECT_LT(ticks, 300) << ticks;
}

TEST(DaoSeek, TableRecordsetEditsAndDeletes)
{
    Db t;
    t.dives(3);
    auto rs = t.db->openTable("DIVEDATA");
    rs->setIndex("LIFETIMEDIVENO");
    // LIFETIMEDIVENO 20 is dive 2, so update returns its key, 2.
    rs->seek("=", {Variant(20)});
    rs->edit();
    rs->setValue("LIFETIMEDIVENO", 35);
    EXPECT_EQ(rs->update(), 2);
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 35);
    rs->moveNext();  // from its new place in the index
    // In index order 10, 30, 35 the edited row is now last.
    EXPECT_TRUE(rs->eof());
    rs->moveFirst();
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 10);
    // After remove the current row is gone: reading raises 3167, and moveNext goes to the next row
    // in index order.
    rs->remove();
    EXPECT_EQ(errorOf([&] { rs->value("LIFETIMEDIVENO"); }), 3167);
    rs->moveNext();
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 30);
    EXPECT_EQ(rs->recordCount(), 2);
    // changes made by statements show in the table recordset
    t.db->execute("UPDATE DIVEDATA SET LOCNAME = 'Green' WHERE LIFETIMEDIVENO = 30");
    EXPECT_EQ(rs->value("LOCNAME").toString(), "Green");
    // Find ignores case: 'RED' finds dive 2, now at 35, and 'red' has no later match.
    rs->findFirst("LOCNAME = 'RED'");
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 35);
    rs->findNext("LOCNAME = 'red'");
    EXPECT_TRUE(rs->noMatch());
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 35);  // unchanged
}

// ---------------------------------------------------------------------------
// Dynasets and snapshots

TEST(DaoDynaset, MovesEofAndBof)
{
    Db t;
    t.dives(3);
    auto rs = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO");
    EXPECT_EQ(rs->type(), RecordsetType::Dynaset);
    EXPECT_EQ(rs->recordCount(), 3);
    EXPECT_FALSE(rs->bof());
    EXPECT_FALSE(rs->eof());
    // absolutePosition is 0 on the first row and -1 at eof.
    EXPECT_EQ(rs->absolutePosition(), 0);
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 10);
    // operator[] looks up fields by name without regard to case.
    EXPECT_EQ((*rs)["divedate"].toString(), "2020/01/01");
    rs->moveNext();
    rs->moveNext();
    // value by index: column 1 is LIFETIMEDIVENO.
    EXPECT_EQ(rs->value(1).toInt(), 30);
    rs->moveNext();
    EXPECT_TRUE(rs->eof());
    EXPECT_EQ(rs->absolutePosition(), -1);
    // At eof there is no current row, so value, moveNext and edit each raise 3021.
    EXPECT_EQ(errorOf([&] { rs->value("LIFETIMEDIVENO"); }), 3021);
    EXPECT_EQ(errorOf([&] { rs->moveNext(); }), 3021);
    EXPECT_EQ(errorOf([&] { rs->edit(); }), 3021);
    rs->movePrevious();
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 30);
    rs->moveFirst();
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    EXPECT_FALSE(rs->eof());
    EXPECT_EQ(errorOf([&] { rs->value("LIFETIMEDIVENO"); }), 3021);
    EXPECT_EQ(errorOf([&] { rs->movePrevious(); }), 3021);
    rs->moveNext();
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 10);
    rs->move(2);
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 30);
    // Moving past the end sets eof instead of raising.
    rs->move(5);
    EXPECT_TRUE(rs->eof());
    rs->setAbsolutePosition(1);
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 20);
    EXPECT_EQ(errorOf([&] { rs->value("NOPE"); }), 3265);
    EXPECT_EQ(errorOf([&] { rs->value(99); }), 3265);
    // fieldCount covers DIVEDATA's 10 columns, and fieldType reports the declared types.
    EXPECT_EQ(rs->fieldCount(), 10);
    EXPECT_EQ(rs->fieldName(0), "DIVEID");
    EXPECT_TRUE(rs->hasField("avgdepth"));
    EXPECT_EQ(rs->fieldType("AVGDEPTH"), FieldType::Single);
    EXPECT_EQ(rs->fieldType("DIVEID"), FieldType::Counter);

    // A recordset with no rows is at bof and eof together, and every move raises 3021.
    auto empty = t.db->openRecordset("SELECT * FROM DIVEDATA WHERE DIVEID < 0");
    EXPECT_TRUE(empty->bof());
    EXPECT_TRUE(empty->eof());
    EXPECT_EQ(empty->recordCount(), 0);
    EXPECT_EQ(errorOf([&] { empty->moveFirst(); }), 3021);
    EXPECT_EQ(errorOf([&] { empty->moveLast(); }), 3021);
    EXPECT_EQ(errorOf([&] { empty->moveNext(); }), 3021);
}

// A column is found by its name in any case, the first of two that differ
// only in case wins, and names outside ASCII go by their lower-case forms.
TEST(DaoDynaset, ColumnsByNameWithoutCase)
{
    Db t;
    t.dives(1);
    // Columns: 0 Depth, 1 DEPTH, 2 depth_2, 3 D, 4 an empty alias, 5 Größe, 6 the Kelvin sign
    // U+212A, 7 DIVEID.
    auto rs = t.db->openRecordset(
        QString::fromUtf8("SELECT LIFETIMEDIVENO AS Depth, DIVEDATE AS DEPTH, LOCNAME AS depth_2, DIVETIME AS \"D\","
                          " AVGDEPTH AS \"\", MDEPTH AS \"Größe\", DATATYPE AS \"\u212A\", DIVEID FROM DIVEDATA"));
    struct Case {
        const char* name;
        int column;
    };
    // "DEPTH" finds column 0, not 1. "k" and "K" match the Kelvin sign, whose lower-case form is
    // k. "Grösse" does not match Größe, and prefixes like "Dept" or longer names like "Depth_" do
    // not match either.
    const Case cases[] = {{"Depth", 0},   {"DEPTH", 0},  {"depth", 0},   {"dEpTh_2", 2}, {"d", 3},
                          {"", 4},        {"GRÖßE", 5},  {"größe", 5},   {"k", 6},       {"K", 6},
                          {"diveid", 7},  {"Dept", -1},  {"Depth_", -1}, {"Grösse", -1}, {"KELVIN", -1}};
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rs->hasField(name), c.column >= 0);
        if (c.column >= 0)
            EXPECT_EQ(rs->fieldIndex(name), c.column);
        else
            EXPECT_EQ(errorOf([&] { (void)rs->fieldIndex(name); }), 3265);
    }
    EXPECT_EQ(rs->value("depth").toInt(), 10);

    // Without a name outside ASCII the same holds; a table has many columns.
    auto plain = t.db->openRecordset("SELECT LIFETIMEDIVENO AS Depth, DIVEDATE AS DEPTH, * FROM DIVEDATA");
    EXPECT_EQ(plain->fieldIndex("depth"), 0);
    EXPECT_EQ(plain->fieldIndex("notes"), 11);
    EXPECT_EQ(plain->fieldIndex("LocName"), 6);
    EXPECT_FALSE(plain->hasField("NOTE"));
    auto table = t.db->openRecordset("DIVEDATA", RecordsetType::Table);
    // Every column of the table-type recordset is found at its own index by its lower-cased name.
    for (int i = 0; i < table->fieldCount(); ++i)
        EXPECT_EQ(table->fieldIndex(table->fieldName(i).toLower()), i);
}

TEST(DaoDynaset, EditUpdateDelete)
{
    Db t;
    t.dives(3);
    // The parameter binds to the ? placeholder.
    auto rs = t.db->openRecordset("SELECT * FROM DIVEDATA WHERE DIVEID > ? ORDER BY LIFETIMEDIVENO",
                                  {Variant(0)});
    rs->moveNext();
    rs->edit();
    EXPECT_TRUE(rs->editing());
    rs->setValue("DIVEDATE", "2021/05/05");
    EXPECT_EQ(rs->value("DIVEDATE").toString(), "2021/05/05");  // the pending buffer
    // update returns the key of the written row, 2.
    EXPECT_EQ(rs->update(), 2);
    EXPECT_EQ(rs->value("DIVEDATE").toString(), "2021/05/05");
    EXPECT_EQ(t.db->scalar("SELECT DIVEDATE FROM DIVEDATA WHERE DIVEID = 2").toString(), "2021/05/05");

    rs->edit();
    rs->setValue("DIVEDATE", "1999/01/01");
    // cancelUpdate drops the pending value, so the row reads as stored.
    rs->cancelUpdate();
    EXPECT_EQ(rs->value("DIVEDATE").toString(), "2021/05/05");

    rs->edit();
    rs->setValue("DIVEDATE", "1999/01/01");
    rs->moveNext();  // moving drops the pending edit
    EXPECT_FALSE(rs->editing());
    EXPECT_EQ(t.db->scalar("SELECT DIVEDATE FROM DIVEDATA WHERE DIVEID = 2").toString(), "2021/05/05");

    // Back on dive 2: after remove the row has no values, recordCount drops to 2, and moves skip
    // it (next is 3, previous is 1).
    rs->movePrevious();
    rs->remove();
    EXPECT_EQ(errorOf([&] { rs->value("DIVEID"); }), 3167);
    EXPECT_EQ(rs->recordCount(), 2);
    EXPECT_EQ(t.count("DIVEDATA"), 2);
    rs->moveNext();
    EXPECT_EQ(rs->value("DIVEID").toInt(), 3);
    rs->movePrevious();
    EXPECT_EQ(rs->value("DIVEID").toInt(), 1);
    // With dive 1 removed nothing lies before dive 3, so movePrevious lands on bof.
    rs->remove();
    rs->movePrevious();
    EXPECT_TRUE(rs->bof());
    rs->moveNext();
    EXPECT_EQ(rs->value("DIVEID").toInt(), 3);

    // a statement's change shows when the row is read again
    t.db->execute("UPDATE DIVEDATA SET LOCNAME = 'Changed' WHERE DIVEID = 3");
    EXPECT_EQ(rs->value("LOCNAME").toString(), "Changed");
    // requery runs the query again, and only dive 3 is left.
    rs->requery();
    EXPECT_EQ(rs->recordCount(), 1);
}

TEST(DaoDynaset, QueriesOfOneTableAreEditable)
{
    Db t;
    t.dives(2);
    // aliased columns, key column present
    auto a = t.db->openRecordset("SELECT DIVEID AS K, DIVEDATE AS D, LIFETIMEDIVENO * 2 AS X FROM DIVEDATA ORDER BY DIVEID");
    a->edit();
    a->setValue("D", "2022/02/02");
    EXPECT_EQ(errorOf([&] { a->setValue("X", 5); }), 3164);
    a->update();
    EXPECT_EQ(t.db->scalar("SELECT DIVEDATE FROM DIVEDATA WHERE DIVEID = 1").toString(), "2022/02/02");
    // without the key column: the rowid is fetched beside the row
    auto b = t.db->openRecordset("SELECT d.LOCNAME FROM DIVEDATA d WHERE d.LIFETIMEDIVENO = 20");
    b->edit();
    b->setValue("LOCNAME", "Kelp");
    // update returns the key of the row found through the rowid, 2.
    EXPECT_EQ(b->update(), 2);
    EXPECT_EQ(t.db->scalar("SELECT LOCNAME FROM DIVEDATA WHERE DIVEID = 2").toString(), "Kelp");
    b->close();
    // a table without an integer key
    t.db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, DEPTH) VALUES (1, 1, 10), (1, 2, 20)");
    // DIVEDETAILS has no integer key, so the edited row is written back through its rowid.
    auto c = t.db->openRecordset("SELECT DEPTH FROM DIVEDETAILS WHERE DIVEID = 1 ORDER BY ORDNO");
    c->moveLast();
    c->edit();
    c->setValue("DEPTH", 21);
    c->update();
    EXPECT_EQ(t.db->scalar("SELECT DEPTH FROM DIVEDETAILS WHERE ORDNO = 2").toInt(), 21);
    c->addNew();
    // The added row sets only DEPTH, so its DIVEID is Null and the join below leaves it out.
    c->setValue("DEPTH", 30);
    c->update();
    c->moveLast();
    EXPECT_EQ(c->value("DEPTH").toInt(), 30);
    EXPECT_EQ(t.count("DIVEDETAILS"), 3);

    // read-only kinds
    auto agg = t.db->openRecordset("SELECT count(*) AS N FROM DIVEDATA");
    EXPECT_EQ(agg->value("N").toInt(), 2);
    EXPECT_EQ(errorOf([&] { agg->edit(); }), 3027);
    auto grp = t.db->openRecordset("SELECT LOCNAME FROM DIVEDATA GROUP BY LOCNAME");
    EXPECT_EQ(errorOf([&] { grp->edit(); }), 3027);
    auto mx = t.db->openRecordset("SELECT MAX(DIVEID) AS M, DIVEDATE FROM DIVEDATA");
    EXPECT_EQ(errorOf([&] { mx->edit(); }), 3027);
    // an aggregate inside a subquery leaves the outer rows editable
    auto last = t.db->openRecordset("SELECT * FROM DIVEDATA WHERE DIVEID = (SELECT MAX(DIVEID) FROM DIVEDATA)");
    last->edit();
    last->setValue("LOCNAME", "Last");
    // update returns 2, the highest DIVEID, picked by the subquery.
    EXPECT_EQ(last->update(), 2);
    auto join = t.db->openRecordset("SELECT DIVEDATA.DIVEID, DIVEDETAILS.DEPTH FROM DIVEDATA INNER JOIN DIVEDETAILS "
                                    "ON DIVEDATA.DIVEID = DIVEDETAILS.DIVEID");
    EXPECT_EQ(join->recordCount(), 2);  // the row added above has no DIVEID
    // A join refuses addNew with 3027.
    EXPECT_EQ(errorOf([&] { join->addNew(); }), 3027);
    // A snapshot opened by table name refuses edit, addNew and remove.
    auto snap = t.db->openRecordset("DIVEDATA", RecordsetType::Snapshot);
    EXPECT_EQ(snap->type(), RecordsetType::Snapshot);
    EXPECT_EQ(snap->recordCount(), 2);
    EXPECT_EQ(errorOf([&] { snap->edit(); }), 3027);
    EXPECT_EQ(errorOf([&] { snap->addNew(); }), 3027);
    EXPECT_EQ(errorOf([&] { snap->remove(); }), 3027);
    snap->close();
    // After close, any move raises 3420.
    EXPECT_EQ(errorOf([&] { snap->moveFirst(); }), 3420);
}

TEST(DaoDynaset, FindInBothDirections)
{
    Db t;
    t.dives(5);  // LOCNAME Blue, Red, Blue, Red, Blue
    auto rs = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY LIFETIMEDIVENO");
    // Find ignores case in text comparisons.
    rs->findFirst("LOCNAME = 'red'");
    EXPECT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 20);
    rs->findNext("LOCNAME = 'red'");
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 40);
    rs->findNext("LOCNAME = 'red'");
    EXPECT_TRUE(rs->noMatch());
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 40);  // position unchanged
    // findLast searches from the end: of Blue rows 10, 30 and 50, the last under 50 is 30.
    // findPrevious then goes back to 10, then finds none.
    rs->findLast("LOCNAME = 'Blue' AND LIFETIMEDIVENO < 50");
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 30);
    rs->findPrevious("LOCNAME = 'Blue'");
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 10);
    rs->findPrevious("LOCNAME = 'Blue'");
    EXPECT_TRUE(rs->noMatch());
    // Criteria may qualify a column with its table and call Val. The dates after '2020/01/03' are
    // dives 4 and 5, Val reads the leading 2020 of each, so dive 4 comes first.
    rs->findFirst("DIVEDATA.DIVEDATE > '2020/01/03' AND Val(DIVEDATE) = 2020");
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 40);
    // An unknown column raises 3075, the same number refused statements give.
    EXPECT_EQ(errorOf([&] { rs->findFirst("NOCOLUMN = 1"); }), 3075);
    // a row changed by a statement is found by its new value
    t.db->execute("UPDATE DIVEDATA SET LOCNAME = 'Wreck' WHERE LIFETIMEDIVENO = 50");
    rs->findFirst("LOCNAME = 'wreck'");
    EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 50);
    // a recordset without a table
    auto q = t.db->openRecordset("SELECT 1 AS A UNION ALL SELECT 2");
    q->findFirst("A = 2");
    EXPECT_EQ(q->value("A").toInt(), 2);
}

// ---------------------------------------------------------------------------
// Rows that must not be written through, or that are gone

TEST(DaoDynaset, RowsThatCannotBeFoundAgainAreReadOnly)
{
    Db t;
    t.dives(2);
    t.db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, DEPTH) VALUES (1, 1, 10), (1, 2, 20)");
    // DEEP shows only the DEPTH 20 row, and DIVES shows DIVEDATA's key.
    t.db->execute("CREATE VIEW DEEP AS SELECT DIVEID, ORDNO, DEPTH FROM DIVEDETAILS WHERE DEPTH > 15");
    t.db->execute("CREATE VIEW DIVES AS SELECT DIVEID, LOCNAME FROM DIVEDATA");
    // Each of these shows DIVEDETAILS rows without a way back to the row in
    // the table: a view or subquery reads "rowid" as Null, a join repeats
    // rows or makes up rows of Nulls.
    const char* queries[] = {
        "SELECT * FROM DEEP",
        "DEEP",
        "SELECT * FROM (SELECT DEPTH FROM DIVEDETAILS ORDER BY DEPTH DESC)",
        "SELECT DIVEDETAILS.DEPTH FROM DIVEDATA LEFT JOIN DIVEDETAILS ON DIVEDETAILS.DIVEID = DIVEDATA.DIVEID "
        "ORDER BY DIVEDATA.DIVEID DESC",
        "SELECT DIVEDETAILS.DEPTH FROM DIVEDATA, DIVEDETAILS WHERE DIVEDETAILS.DIVEID = DIVEDATA.DIVEID",
    };
    // Each query, whether a SELECT or a bare view name, gives rows but refuses edit, addNew and
    // remove with 3027.
    for (const char* q : queries) {
        SCOPED_TRACE(q);
        auto rs = t.db->openRecordset(q);
        ASSERT_FALSE(rs->eof());
        EXPECT_EQ(errorOf([&] { rs->edit(); }), 3027);
        EXPECT_EQ(errorOf([&] { rs->addNew(); }), 3027);
        EXPECT_EQ(errorOf([&] { rs->remove(); }), 3027);
    }
    // The refusals left DIVEDETAILS unchanged.
    EXPECT_EQ(t.db->scalar("SELECT group_concat(DEPTH) FROM DIVEDETAILS").toString(), "10,20");
    EXPECT_EQ(t.count("DIVEDETAILS"), 2);

    // a view that shows the table's key writes the row of that key
    auto v = t.db->openRecordset("SELECT * FROM DIVES WHERE DIVEID = 2");
    v->edit();
    v->setValue("LOCNAME", "Arch");
    // update returns key 2, and LOCNAME lands in DIVEDATA row 2.
    EXPECT_EQ(v->update(), 2);
    EXPECT_EQ(t.db->scalar("SELECT group_concat(LOCNAME) FROM DIVEDATA ORDER BY DIVEID").toString(), "Blue,Arch");
}

TEST(DaoDynaset, RowDeletedByAStatementIsNeitherShownNorWritten)
{
    Db t;
    t.dives(3);
    auto dyn = t.db->openRecordset("SELECT * FROM DIVEDATA ORDER BY DIVEID");
    auto tab = t.db->openTable("DIVEDATA");
    dyn->moveNext();  // dive 2
    tab->moveNext();  // dive 2
    EXPECT_EQ(dyn->value("LIFETIMEDIVENO").toInt(), 20);
    dyn->edit();
    dyn->setValue("LOCNAME", "Lost");
    // The statement deletes dive 2 while dyn's edit is still pending.
    t.db->execute("DELETE FROM DIVEDATA WHERE DIVEID = 2");

    // the pending edit has no row to go to: it fails rather than vanish
    EXPECT_EQ(errorOf([&] { dyn->update(); }), 3167);
    // The failed update keeps the edit pending, and cancelUpdate ends it.
    EXPECT_TRUE(dyn->editing());
    dyn->cancelUpdate();
    // Both the dynaset and the table-type recordset see the row as gone: reads, edit and remove
    // raise 3167, and moveNext goes on to dive 3.
    for (Recordset* rs : {dyn.get(), tab.get()}) {
        EXPECT_EQ(errorOf([&] { rs->value("LIFETIMEDIVENO"); }), 3167);
        EXPECT_EQ(errorOf([&] { rs->edit(); }), 3167);
        EXPECT_EQ(errorOf([&] { rs->remove(); }), 3167);
        rs->moveNext();
        EXPECT_EQ(rs->value("LIFETIMEDIVENO").toInt(), 30);
    }
    EXPECT_EQ(t.count("DIVEDATA"), 2);
    // The pending 'Lost' was never written.
    EXPECT_EQ(t.db->scalar("SELECT count(*) FROM DIVEDATA WHERE LOCNAME = 'Lost'").toInt(), 0);

    // Find passes over the deleted row instead of landing on its old values
    dyn->findFirst("LIFETIMEDIVENO = 20");
    EXPECT_TRUE(dyn->noMatch());
    // ">= 20" skips the gone dive 2 and lands on dive 3.
    dyn->findFirst("LIFETIMEDIVENO >= 20");
    EXPECT_EQ(dyn->value("DIVEID").toInt(), 3);

    // an edit of the key column follows the row to its new key
    dyn->edit();
    dyn->setValue("DIVEID", 7);
    // update returns the new key 7, and the recordset keeps showing the same row under it.
    EXPECT_EQ(dyn->update(), 7);
    EXPECT_EQ(dyn->value("DIVEID").toInt(), 7);
    EXPECT_EQ(dyn->value("LIFETIMEDIVENO").toInt(), 30);
    EXPECT_EQ(dyn->currentKey(), 7);
}

TEST(DaoSeek, TableChangedWhileARecordsetIsOpen)
{
    Db t;
    t.dives(3);
    // rs is opened before the table changes.
    auto rs = t.db->openTable("DIVEDATA");
    // an upgrade adds a column and an index over it
    t.db->execute("ALTER TABLE DIVEDATA ADD COLUMN CUSTDATA5 INT");
    // CUSTDATA5 is 39, 38 and 37 for dives 1, 2 and 3, so dive 3 comes first in that index's
    // order.
    t.db->execute("UPDATE DIVEDATA SET CUSTDATA5 = 40 - DIVEID");
    t.db->execute("CREATE INDEX DIVEDATA_CUSTDATA5 ON DIVEDATA (CUSTDATA5)");
    // The new index is found by its short name, though it was created after the recordset opened.
    rs->setIndex("CUSTDATA5");
    EXPECT_EQ(rs->value("DIVEID").toInt(), 3);
    // ">" 37 gives 38, which is dive 2, and the next row holds 39.
    rs->seek(">", {Variant(37)});
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value("DIVEID").toInt(), 2);
    rs->moveNext();
    EXPECT_EQ(rs->value("CUSTDATA5").toInt(), 39);

    // a column dropped under a table recordset: no value shows under
    // another column's name
    auto old = t.db->openTable("DIVEDATA");
    t.db->execute("ALTER TABLE DIVEDATA DROP COLUMN DIVETIME");
    // Either outcome passes: dive 1's LOCNAME reads Blue, or the read raises 3075. It must never
    // give another column's value.
    try {
        old->moveFirst();
        const Variant loc = old->value("LOCNAME");
        EXPECT_EQ(loc, Variant("Blue"));
    } catch (const DaoError& e) {
        EXPECT_EQ(e.number(), 3075);
    }
}

// Values are stored by their column's type whichever way they are written:
// a recordset's Update, Execute with parameters, or values written into
// an INSERT or UPDATE statement.
#include "platform/dao/Dao.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace dao;
using testsupport::errorOf;

namespace {

// The value as an SQL literal, or "" when it has none.
QString literal(const Variant& v)
{
    // Doubles are written with 17 significant digits so the literal reads back as the same double.
    // A Blob has no literal here, so the caller skips both literal paths for it.
    switch (v.type()) {
    case Variant::Type::Null: return QStringLiteral("NULL");
    case Variant::Type::Integer: return QString::number(v.toLongLong());
    case Variant::Type::Double: return QString::number(v.toDouble(), 'g', 17);
    case Variant::Type::Text: return quote(v.toString());
    case Variant::Type::Blob: return {};
    }
    return {};
}

} // namespace

// Each case goes through up to six write paths: a table recordset by column name, a table
// recordset by column index, INSERT and UPDATE with a parameter, and INSERT and UPDATE with the
// value written into the SQL. Every path must raise the same error number, store the same value
// and store it with the same type.
TEST(DaoStorage, EveryWritePathStoresByTheColumnsType)
{
    struct Case {
        const char* column;
        Variant given;
        Variant stored;  // Null with error != 0: refused
        // The DaoError number expected from the write, or 0 when it must succeed.
        int error;
    };
    // Worked cases: F is SINGLE, so 0.1 comes back as the nearest float to 0.1, widened to double.
    // B is BYTE, so 3.5 becomes 4 and 2.5 becomes 2 (halves go to even), and 300 and -1 are
    // refused. Y is YESNO, so 5, 1, true and "yes" all store -1. T is TEXT(3), so "abcd" is
    // refused.
    const Case cases[] = {
        {"F", 0.1, double(0.1f), 0},
        {"F", 2.5, 2.5, 0},
        {"F", "0.1", double(0.1f), 0},
        {"F", 1e300, {}, 3349},
        {"B", 255, 255, 0},
        {"B", 300, {}, 3349},
        {"B", -1, {}, 3349},
        {"B", 3.5, 4, 0},
        {"B", 2.5, 2, 0},
        {"I", -32768, -32768, 0},
        {"I", 40000, {}, 3349},
        {"I", 32767.5, {}, 3349},
        {"L", 2147483647LL, 2147483647LL, 0},
        {"L", 2147483648LL, {}, 3349},
        {"L", -2147483649LL, {}, 3349},
        {"L", "17", 17, 0},
        {"L", "deep", {}, 3421},
        {"L", "", {}, 3421},
        {"Y", 5, -1, 0},
        {"Y", 1, -1, 0},
        {"Y", 0, 0, 0},
        {"Y", true, -1, 0},
        {"Y", "yes", -1, 0},
        {"T", "abc", "abc", 0},
        {"T", "abcdefg", {}, 3163},
        {"T", "abcd", {}, 3163},
        {"T", "", "", 0},
        {"T", 12, "12", 0},
        {"T", QStringLiteral("åäö"), QStringLiteral("åäö"), 0},
        {"M", QString(5000, 'm'), QString(5000, 'm'), 0},
        {"D", 0.1, 0.1, 0},
        {"B", Variant(), Variant(), 0},
        {"T", Variant(), Variant(), 0},
    };
    testsupport::TempDir dir;
    auto db = Database::create(dir.file("s.kbk"));
    db->execute("CREATE TABLE S (ID COUNTER PRIMARY KEY, B BYTE, I SMALLINT, L INT, F SINGLE, Y YESNO, T TEXT(3),"
                " M MEMO, D DOUBLE)");
    const Variant before = 7;  // what an UPDATE that is refused leaves
    enum Path { Recordset, RecordsetByPosition, InsertParameter, UpdateParameter, InsertLiteral, UpdateLiteral };
    Transaction quick(*db);  // a refused statement takes back only itself
    for (const Case& c : cases) {
        const QString col = QString::fromLatin1(c.column);
        for (Path path : {Recordset, RecordsetByPosition, InsertParameter, UpdateParameter, InsertLiteral, UpdateLiteral}) {
            const QString lit = literal(c.given);
            // Blob values have no literal, so only the recordset and parameter paths run for them.
            if ((path == InsertLiteral || path == UpdateLiteral) && lit.isEmpty()) continue;
            SCOPED_TRACE(QStringLiteral("%1 <- %2, path %3")
                             .arg(col, c.given.isNull() ? QStringLiteral("Null") : c.given.toString())
                             .arg(int(path))
                             .toStdString());
            long long id = 0;
            int error = 0;
            // The UPDATE paths need an existing row. It is seeded with 7, or "7" for the text
            // columns, so a refused update can be checked by reading the value back as the text
            // "7".
            if (path == UpdateParameter || path == UpdateLiteral) {
                db->execute(QStringLiteral("INSERT INTO S (%1) VALUES (?)").arg(col),
                            {col == "T" || col == "M" ? Variant("7") : before});
                id = db->lastInsertRowId();
            }
            switch (path) {
            case Recordset: {
                auto rs = db->openTable("S");
                rs->addNew();
                error = errorOf([&] {
                    rs->setValue(col, c.given);
                    id = rs->update();
                });
                // After a refusal the pending row is still in AddNew, so it is cancelled.
                if (error) rs->cancelUpdate();
                break;
            }
            case RecordsetByPosition: {
                auto rs = db->openTable("S");
                rs->addNew();
                error = errorOf([&] {
                    rs->setValue(rs->fieldIndex(col), c.given);
                    id = rs->update();
                });
                if (error) rs->cancelUpdate();
                break;
            }
            case InsertParameter:
                error = errorOf([&] { db->execute(QStringLiteral("INSERT INTO S (%1) VALUES (?)").arg(col), {c.given}); });
                // The id is read back only when no error is expected, because every refused case
                // continues at the check below.
                id = db->lastInsertRowId();
                break;
            case UpdateParameter:
                error = errorOf([&] {
                    db->execute(QStringLiteral("UPDATE S SET %1 = ? WHERE ID = ?").arg(col), {c.given, Variant(id)});
                });
                break;
            case InsertLiteral:
                error = errorOf([&] { db->execute(QStringLiteral("INSERT INTO S (%1) VALUES (%2)").arg(col, lit)); });
                id = db->lastInsertRowId();
                break;
            case UpdateLiteral:
                error = errorOf([&] {
                    db->execute(QStringLiteral("UPDATE S SET %1 = %2 WHERE ID = %3").arg(col, lit).arg(id));
                });
                break;
            }
            EXPECT_EQ(error, c.error);
            // Only the UPDATE paths leave a row after a refusal, and that row must still hold its
            // seeded 7.
            if (c.error) {
                if (path == UpdateParameter || path == UpdateLiteral) {
                    const Variant kept = db->scalar(QStringLiteral("SELECT %1 FROM S WHERE ID = ?").arg(col), {Variant(id)});
                    EXPECT_EQ(kept.toString(), "7");
                }
                continue;
            }
            const Variant got = db->scalar(QStringLiteral("SELECT %1 FROM S WHERE ID = ?").arg(col), {Variant(id)});
            // The type is compared apart from the value. For example, a BYTE given 3.5 must come
            // back as the Integer 4, not as a Double.
            EXPECT_EQ(got.type(), c.stored.type());
            EXPECT_EQ(got, c.stored);
        }
    }
}

// Multi-row VALUES, arithmetic and string concatenation are held to the same column rules as
// single values.
TEST(DaoStorage, ValuesWrittenBySeveralRowsAndExpressionsAreCheckedToo)
{
    testsupport::TempDir dir;
    auto db = Database::create(dir.file("s.kbk"));
    db->execute("CREATE TABLE S (ID COUNTER PRIMARY KEY, B BYTE, F SINGLE, T TEXT(3))");
    db->execute("INSERT INTO S (B, F, T) VALUES (1, 0.1, 'a'), (2, 0.2 * 3, 'b' || 'c')");
    // 0.2 * 3 is computed as a double, then stored in a SINGLE column, so it reads back rounded to
    // float.
    EXPECT_EQ(db->scalar("SELECT F FROM S WHERE ID = 2").toDouble(), double(float(0.2 * 3)));
    EXPECT_EQ(db->scalar("SELECT count(*) FROM S WHERE F = ?", {Variant(0.1f)}).toInt(), 1);
    // B * 200 gives 200 and 400 for the two rows. The value 400 is over the BYTE range, so the
    // whole statement is refused and neither row changes.
    EXPECT_EQ(errorOf([&] { db->execute("UPDATE S SET B = B * 200"); }), 3349);
    EXPECT_EQ(db->scalar("SELECT group_concat(B) FROM S").toString(), "1,2");  // nothing half-written
    // 'a' followed by 'xyz' is four characters, which is over TEXT(3).
    EXPECT_EQ(errorOf([&] { db->execute("UPDATE S SET T = T || 'xyz' WHERE ID = 1"); }), 3163);
    // Row 2 gives 2 * 100 = 200, which fits BYTE. Its F is the stored single divided by 3, then
    // rounded to single again.
    db->execute("UPDATE S SET B = B * 100, F = F / 3 WHERE ID = 2");
    EXPECT_EQ(db->scalar("SELECT B FROM S WHERE ID = 2").toInt(), 200);
    EXPECT_EQ(db->scalar("SELECT F FROM S WHERE ID = 2").toDouble(), double(float(double(float(0.6)) / 3)));
    // without fail-on-error the refused statement is skipped, the next runs
    db->execute("INSERT INTO S (B) VALUES (999); INSERT INTO S (B) VALUES (9)", NoFailOnError);
    EXPECT_EQ(db->scalar("SELECT group_concat(B) FROM S").toString(), "1,200,9");
    // the error names the statement as written
    try {
        db->execute("INSERT INTO S (T) VALUES (?)", {Variant("long text")});
        ADD_FAILURE();
    } catch (const DaoError& e) {
        EXPECT_EQ(e.number(), 3163);
        // The description must quote the statement as the caller wrote it, and must not contain
        // the text "kb_store".
        EXPECT_TRUE(e.description().contains("INSERT INTO S (T) VALUES (?)")) << e.what();
        EXPECT_FALSE(e.description().contains("kb_store")) << e.what();
    }
}

// Name lookup ignores case: "a" finds column A. Indexes outside 0..fieldCount()-1 are refused like
// unknown names.
TEST(DaoStorage, ColumnsByPositionAreTheColumnsByName)
{
    testsupport::TempDir dir;
    auto db = Database::create(dir.file("p.kbk"));
    db->execute("CREATE TABLE P (ID COUNTER PRIMARY KEY, A SMALLINT, B TEXT(10))");
    auto rs = db->openTable("P");
    const int a = rs->fieldIndex("a");
    EXPECT_EQ(rs->fieldName(a), QStringLiteral("A"));
    EXPECT_EQ(errorOf([&] { (void)rs->fieldIndex("C"); }), 3265);
    rs->addNew();
    rs->setValue(rs->fieldIndex("B"), Variant("kept"));
    rs->setValue(a, Variant(12));
    // fieldCount() is one past the last index, so both it and -1 raise 3265.
    EXPECT_EQ(errorOf([&] { rs->setValue(rs->fieldCount(), Variant(1)); }), 3265);
    EXPECT_EQ(errorOf([&] { rs->setValue(-1, Variant(1)); }), 3265);
    // update() returns the new row's ID, which is used to read both values back.
    const long long id = rs->update();
    EXPECT_EQ(db->scalar("SELECT A FROM P WHERE ID = ?", {Variant(id)}), Variant(12));
    EXPECT_EQ(db->scalar("SELECT B FROM P WHERE ID = ?", {Variant(id)}), Variant("kept"));
}

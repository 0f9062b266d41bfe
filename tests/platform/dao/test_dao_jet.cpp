// Jet statements: what the layer translates so that it means what Jet
// meant, what it refuses (3075) rather than run with another meaning, and
// Find criteria read the same way as statements.
#include "platform/dao/Dao.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace dao;

namespace {

// Fixture: a new database file in a temporary directory holding table T, whose counter key gives
// the seven inserted rows DIVEIDs 1 to 7 in insertion order; every case below states its expected
// DIVEIDs against these rows.
struct Db {
    testsupport::TempDir dir;
    DatabasePtr db;
    Db()
    {
        db = Database::create(dir.file("jet.kbk"));
        db->execute("CREATE TABLE T (DIVEID COUNTER PRIMARY KEY, LOCNAME TEXT(20), GAUGEDIVE YESNO, FLAGS INT)");
        // Each entry is the VALUES list for LOCNAME, GAUGEDIVE and FLAGS. The fifth row is all
        // Null, so DIVEID 5 matches no comparison and shows up only where a statement lists the
        // rows left. The seventh holds the text 'True', so quoted text can be checked against the
        // boolean.
        const char* rows[] = {
            "'Apo Reef', -1, 1", "'abyss', 0, 2", "'Blue Hole', -1, 3", "'B52 wreck', 0, 4",
            "NULL, NULL, NULL",  "'100% Wall', 0, 5", "'True', 0, 8",
        };
        for (const char* r : rows)
            db->execute(QStringLiteral("INSERT INTO T (LOCNAME, GAUGEDIVE, FLAGS) VALUES (%1)").arg(QLatin1String(r)));
    }
    // Runs a query and joins the first column of each row with commas; no rows give an empty
    // string, which is how the cases write "nothing matched".
    QString ids(const QString& sql)
    {
        auto rs = db->openRecordset(sql);
        QStringList out;
        for (; !rs->eof(); rs->moveNext()) out << rs->value(0).toString();
        return out.join(u',');
    }
};

} // namespace

TEST(DaoJet, StatementsMeanWhatJetMeantOrAreRefused)
{
    struct Case {
        const char* sql;  // a query, or a statement followed by the rows left
        const char* rows; // DIVEIDs in order, or "3075"
    };
    // GAUGEDIVE holds -1 or 0, so True and False must compare as -1 and 0; for example, "= false"
    // gives 2,4,6,7 and leaves out Null row 5. Like uses *, ?, # and [..] as wildcards and ignores
    // case, so 'A*' finds both Apo Reef and abyss. Here % and _ are plain characters, so 'a%'
    // finds nothing and '100%*' finds row 6.
    const Case cases[] = {
        {"SELECT DIVEID FROM T WHERE GAUGEDIVE = True", "1,3"},
        {"SELECT DIVEID FROM T WHERE GAUGEDIVE = false ORDER BY DIVEID", "2,4,6,7"},
        {"SELECT DIVEID FROM T WHERE GAUGEDIVE <> True AND FLAGS < 5", "2,4"},
        {"SELECT DIVEID FROM T WHERE LOCNAME = 'True'", "7"},
        {"SELECT DIVEID FROM T WHERE [LOCNAME] Like 'A*'", "1,2"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like '[!a]*'", "3,4,6,7"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like '[a-b]*'", "1,2,3,4"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like '?52*'", "4"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like 'B#2 *'", "4"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like '*HOLE'", "3"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like '*e*e*'", "1,3"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like '100%*'", "6"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like 'a%'", ""},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like '_byss'", ""},
        {"SELECT DIVEID FROM T WHERE LOCNAME Not Like '*e*'", "2,6"},
        {"SELECT DIVEID FROM T WHERE LOCNAME Like '[a'", "3075"},
        // SQLite's LIKE with ESCAPE stays SQLite's
        {"SELECT DIVEID FROM T WHERE LOCNAME LIKE 'a%' ESCAPE '\\'", "1,2"},
        {"SELECT DIVEID FROM T WHERE (FLAGS & 1) <> 0", "1,3,6"},
        {"SELECT DIVEID FROM T WHERE (FLAGS | 8) = 12", "4"},
        {"SELECT DIVEID FROM T WHERE (FLAGS And 1) <> 0", "3075"},
        {"SELECT DIVEID FROM T WHERE (FLAGS and 1) <> 0", "3075"},
        {"SELECT DIVEID FROM T WHERE (1 AND FLAGS) <> 0", "3075"},
        {"SELECT DIVEID FROM T WHERE (FLAGS Or 2) = 3", "3075"},
        {"SELECT DIVEID FROM T WHERE FLAGS And -1", "3075"},
        {"SELECT DIVEID FROM T WHERE FLAGS = 1 OR FLAGS = 3", "1,3"},
        {"SELECT DIVEID FROM T WHERE FLAGS > 0 AND 4 > FLAGS", "1,2,3"},
        {"SELECT DIVEID FROM T WHERE FLAGS BETWEEN 2 AND 4 ORDER BY DIVEID", "2,3,4"},
        {"SELECT DIVEID FROM T WHERE FLAGS NOT BETWEEN 2 AND 4 AND FLAGS <> -1", "1,6,7"},
        {"SELECT DIVEID FROM T WHERE LOCNAME + 'x' = 'Blue Holex'", "3075"},
        {"SELECT DIVEID FROM T WHERE 'x' + LOCNAME = 'xabyss'", "3075"},
        {"SELECT DIVEID FROM T WHERE LOCNAME || 'x' = 'Blue Holex'", "3"},
        {"SELECT DIVEID FROM T WHERE FLAGS + 1 = 3", "2"},
        {"SELECT DIVEID FROM T WHERE IIf(FLAGS > 3, 'deep', 'shallow') = 'deep'", "4,6,7"},
        {"SELECT DIVEID FROM T WHERE IIf(GAUGEDIVE = True, 1, 0) = 1", "1,3"},
        {"SELECT DIVEID FROM T WHERE Format(FLAGS, '000') = '003'", "3"},
        {"SELECT DIVEID FROM T WHERE Left(LOCNAME, 3) = 'Apo'", "1"},
        {"SELECT DIVEID FROM T WHERE FLAGS Mod 2 = 1", "3075"},
        {"SELECT DIVEID FROM T WHERE DIVEID = #2020/01/01#", "3075"},
        {"Delete * from T WHERE FLAGS >= 4", "1,2,3,5"},
        {"Delete T.* from T WHERE GAUGEDIVE = True", "2,4,5,6,7"},
        {"UPDATE T SET GAUGEDIVE = True WHERE FLAGS = 2", "1,2,3"},
        {"UPDATE T SET FLAGS = FLAGS And 1", "3075"},
    };
    Db t;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Each case must start from all seven rows: the second Delete expects row 4, which the
        // first Delete removed. So this Transaction has to undo each case's changes when it leaves
        // scope.
        Transaction undo(*t.db);
        const QString sql = QString::fromUtf8(c.sql);
        // Only statements that start with upper-case SELECT run as queries; the mixed-case
        // "Delete" statements fall to the execute branch.
        const bool query = sql.startsWith(u"SELECT");
        const bool refused = QByteArray(c.rows) == "3075";
        try {
            QString got;
            if (query) {
                got = t.ids(sql);
            } else {
                t.db->execute(sql);
                // After an UPDATE, the check is which rows now hold -1 in GAUGEDIVE (row 2 joins 1
                // and 3). After a Delete, it is every row left, in key order.
                got = sql.startsWith(u"UPDATE") ? t.ids("SELECT DIVEID FROM T WHERE GAUGEDIVE = -1")
                                                : t.ids("SELECT DIVEID FROM T ORDER BY DIVEID");
            }
            EXPECT_FALSE(refused) << "ran, giving " << got.toStdString();
            EXPECT_EQ(got.toStdString(), c.rows);
        } catch (const DaoError& e) {
            // A refusal must be error 3075, and its description must contain the statement with
            // runs of white space collapsed.
            EXPECT_TRUE(refused) << e.what();
            EXPECT_EQ(e.number(), 3075);
            EXPECT_TRUE(e.description().contains(sql.simplified())) << e.what();
        }

        // Find reads the same criteria the same way
        const int where = int(sql.indexOf(u" WHERE "));
        // The criteria are the text after " WHERE " (seven characters). Statements, queries
        // without WHERE and queries with ORDER BY are skipped, since the ORDER BY clause would
        // otherwise end up inside the criteria.
        if (!query || where < 0 || sql.contains(u"ORDER BY")) continue;
        const QString criteria = sql.mid(where + 7);
        // Find is checked both on a dynaset over the whole table and on a table-type recordset,
        // each newly opened for this case.
        for (RecordsetType type : {RecordsetType::Dynaset, RecordsetType::Table}) {
            auto rs = type == RecordsetType::Table ? t.db->openTable("T") : t.db->openRecordset("SELECT * FROM T");
            try {
                rs->findFirst(criteria);
                EXPECT_FALSE(refused);
                // Only the first expected DIVEID matters to findFirst, and an empty expectation
                // means noMatch. For a "3075" case, findFirst must throw before this line.
                const QString first = QString::fromUtf8(c.rows).section(u',', 0, 0);
                EXPECT_EQ(rs->noMatch(), first.isEmpty());
                if (!rs->noMatch()) {
                    EXPECT_EQ(rs->value("DIVEID").toString(), first);
                }
            } catch (const DaoError& e) {
                EXPECT_TRUE(refused) << e.what();
                EXPECT_EQ(e.number(), 3075);
            }
        }
    }
}

TEST(DaoJet, TranslationLeavesQuotedTextNamesAndOperatorsAlone)
{
    // Only the bare words True and False become -1 and 0, in any letter case.
    EXPECT_EQ(translateJetSql("SELECT * FROM T WHERE A = True OR B = FALSE"), "SELECT * FROM T WHERE A = -1 OR B = 0");
    // Quoted text, bracketed names and table-qualified names keep the words as written.
    EXPECT_EQ(translateJetSql("SELECT 'True', [True], \"False\", T.True FROM T"),
              "SELECT 'True', [True], \"False\", T.True FROM T");
    // Longer words that merely contain True or False are left alone.
    EXPECT_EQ(translateJetSql("SELECT TrueValue, IsFalse FROM T"), "SELECT TrueValue, IsFalse FROM T");
    // &, | and || pass through unchanged; the statement test shows & and | acting on bits, while
    // And and Or between numbers are refused.
    EXPECT_EQ(translateJetSql("SELECT A & 1, B | 2, 'x' || 'y' FROM T"), "SELECT A & 1, B | 2, 'x' || 'y' FROM T");
    // Text after -- is a comment and is not rewritten.
    EXPECT_EQ(translateJetSql("SELECT * FROM T WHERE N = 'a' AND M = 'b' -- and 1\n"),
              "SELECT * FROM T WHERE N = 'a' AND M = 'b' -- and 1\n");
    // AND inside BETWEEN and between conditions is kept as written.
    EXPECT_EQ(translateJetSql("SELECT * FROM T WHERE A = 1 AND B IN (1, 2) AND C BETWEEN 1 AND 2"),
              "SELECT * FROM T WHERE A = 1 AND B IN (1, 2) AND C BETWEEN 1 AND 2");
    // A column DEFAULT in CREATE TABLE is translated too.
    EXPECT_EQ(translateJetSql("CREATE TABLE T (A YESNO DEFAULT False)"), "CREATE TABLE T (A YESNO DEFAULT 0)");
}

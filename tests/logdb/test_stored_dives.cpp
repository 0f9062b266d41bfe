// Upgrade of stored dives on reload: bottom times repaired from the last
// sample, processing marks, and the legacy unit table.
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "tests/logdb/LogdbTestSupport.h"
#include "tests/logdb/RowByRow.h"

#include <QFile>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace logdbtest;

namespace {

// Each test gets a new log file in its own temporary directory, with the shared LogDatabase
// pointing at it and the log state cleared.
class StoredDives : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The state is cleared before the log is made so nothing left by an earlier test leaks in,
        // and TearDown clears it again after the test.
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
    }
    void TearDown() override { resetLogState(); }

    // Adds one dive and returns its id. Any of the Variants may be Null, so a case can store a
    // missing value. Samples are seconds into the dive and are only added when the list is
    // non-empty.
    long long dive(const dao::Variant& dataType, const dao::Variant& btime, const dao::Variant& seconds,
                   const dao::Variant& mark, const std::vector<int>& samples)
    {
        // number is raised before use, so the dives of one test get LIFETIMEDIVENO 1, 2, 3 in the
        // order they are added.
        const long long id = testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", ++number}, {"DATATYPE", dataType},
                                                                 {"BTIME", btime}, {"CUSTDATA3", seconds},
                                                                 {"CUSTDATA5", mark}});
        // An empty list adds no DIVEDETAILS rows, which is how the cases without samples are
        // built.
        if (!samples.empty())
            testsupport::addSamples(*LogDatabase, id, samples);
        return id;
    }

    // Joins the three values under test into one "BTIME CUSTDATA3 CUSTDATA5" string, with Null
    // spelled out, so a whole case is checked by one comparison.
    QString state(long long id)
    {
        return QString("%1 %2 %3")
            .arg(testsupport::diveValue(*LogDatabase, id, "BTIME").toStringOr("Null"),
                 testsupport::diveValue(*LogDatabase, id, "CUSTDATA3").toStringOr("Null"),
                 testsupport::diveValue(*LogDatabase, id, "CUSTDATA5").toStringOr("Null"));
    }

    testsupport::TempDir dir;
    int number = 0;
};

} // namespace

TEST_F(StoredDives, BottomTimeReachesTheLastSampleInOnePass)
{
    struct Case {
        const char* what;
        dao::Variant dataType, btime, seconds, mark;
        std::vector<int> samples;
        QString expected;  // BTIME CUSTDATA3 CUSTDATA5
    };
    // BTIME is in minutes and a sample time is in seconds, so 45 is 2700 s. A last sample at 2712
    // s gives 46, 2830 s gives 48 and 700 s gives 12, so minutes round up. A mark of 5 or 9 that
    // is examined becomes 10 even when nothing else changes. For data type 33 with BTIME 1, a last
    // sample at 95 s is 1 min 35 s, so 35 goes into CUSTDATA3 and BTIME stays.
    const std::vector<Case> cases = {
        {"last sample 12 s beyond", 1, 45, 0, 5, {60, 2712}, "46 0 10"},
        {"last sample more than a minute beyond", 1, 45, 0, 5, {60, 2830}, "48 0 10"},
        {"last sample exactly at the end", 1, 45, 0, 5, {2700}, "45 0 10"},
        {"bottom time beyond the last sample is not shortened", 1, 50, 0, 5, {2700}, "50 0 10"},
        {"edited download examined as a normal dive", 3, 45, 0, 5, {2712}, "46 0 10"},
        {"gauge dive", 17, 10, 0, 9, {700}, "12 0 10"},
        {"free dive gains its seconds", 33, 1, 30, 5, {1, 95}, "1 35 10"},
        {"free dive that ends later is only marked", 33, 2, 0, 5, {95}, "2 0 10"},
        {"free dive with Null seconds is only marked", 33, 1, dao::Variant(), 5, {95}, "1 Null 10"},
        {"no samples: only marked", 1, 45, 0, 5, {}, "45 0 10"},
        {"Null bottom time: only marked", 1, dao::Variant(), 0, 5, {2712}, "Null 0 10"},
        {"mark 10 is examined again", 1, 45, 0, 10, {2712}, "46 0 10"},
        {"mark 11 never is", 1, 45, 0, 11, {2712}, "45 0 11"},
        {"Null mark: never touched", 1, 45, 0, dao::Variant(), {2712}, "45 0 Null"},
        {"dive entered by hand", 0, 45, 0, 5, {2712}, "45 0 5"},
        {"DL7 import", 8, 45, 0, 5, {2712}, "45 0 5"},
        {"Null data type", dao::Variant(), 45, 0, 5, {2712}, "45 0 5"},
    };
    // All dives are added before the one call, so a single pass must judge them all together.
    std::vector<long long> ids;
    for (const Case& c : cases)
        ids.push_back(dive(c.dataType, c.btime, c.seconds, c.mark, c.samples));

    MDI_Module::UpdateMaxBottomTime();
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(state(ids[i]), cases[i].expected) << cases[i].what;

    // A second pass finds nothing more to do.
    MDI_Module::UpdateMaxBottomTime();
    // Marks of 10 are read again, but BTIME already covers the last sample, so every expected
    // string is unchanged.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(state(ids[i]), cases[i].expected) << cases[i].what;
    // The pass must not leave a transaction open behind it.
    EXPECT_FALSE(LogDatabase->inTransaction());
}

TEST_F(StoredDives, ARowThatCannotBeSavedKeepsItsValuesAndMark)
{
    // Expected results: 2830 s gives 48, 1900 s gives 32 (31.7 rounded up) and 1250 s gives 21.
    const long long first = dive(1, 45, 0, 5, {2830});
    const long long failing = dive(1, 30, 0, 5, {1900});
    const long long last = dive(1, 20, 0, 5, {1250});
    // Rows are taken in table order, each saved by one update: the second is
    // the failing dive's.
    int updates = 0;
    // The hook sees the text of every statement. Throwing from the second UPDATE makes only the
    // middle dive's save fail, and the third dive must still be repaired.
    LogDatabase->setStatementHook([&updates](const QString& sql) {
        if (sql.startsWith("UPDATE", Qt::CaseInsensitive) && ++updates == 2)
            throw dao::DaoError(3043, "disk error");
    });
    MDI_Module::UpdateMaxBottomTime();
    // The hook is removed before the values are read back, so the checks themselves cannot fail.
    LogDatabase->setStatementHook({});
    EXPECT_EQ(state(first), "48 0 10");
    // The failed row keeps both its BTIME and mark 5, so it is neither half-written nor marked as
    // done.
    EXPECT_EQ(state(failing), "30 0 5");
    EXPECT_EQ(state(last), "21 0 10");

    // Tried again at the next reload.
    MDI_Module::UpdateMaxBottomTime();
    // Because mark 5 stayed, the next pass takes the row again and writes 32 and 10.
    EXPECT_EQ(state(failing), "32 0 10");
}

TEST_F(StoredDives, OpeningTheDivesTableIsTheOnlyFailureRaised)
{
    // Without DIVEDETAILS the read of the samples fails. The pass must swallow that and leave the
    // dive, mark included, as it was.
    LogDatabase->execute("DROP TABLE DIVEDETAILS");
    const long long id = dive(1, 45, 0, 5, {});
    EXPECT_NO_THROW(MDI_Module::UpdateMaxBottomTime());
    EXPECT_EQ(state(id), "45 0 5");

    // Renaming DIVEDATA makes opening the dives table fail, and both functions must pass that
    // error to the caller.
    LogDatabase->execute("ALTER TABLE DIVEDATA RENAME TO OLDDIVES");
    EXPECT_THROW(MDI_Module::UpdateMaxBottomTime(), dao::DaoError);
    EXPECT_THROW(MDI_Module::UpgradeDerivedValues(), dao::DaoError);
    // UpgradeDerivedValues threw before it reached the drop, so the unit table is still there.
    EXPECT_TRUE(LogDatabase->tableExists("UNITS_OF_MEASUREMENT"));
}

TEST_F(StoredDives, TheLegacyUnitTableGoesOnceTheLogHoldsDives)
{
    // An empty log keeps the table.
    MDI_Module::UpgradeDerivedValues();
    EXPECT_TRUE(LogDatabase->tableExists("UNITS_OF_MEASUREMENT"));

    dive(1, 45, 0, 5, {});
    MDI_Module::UpgradeDerivedValues();
    EXPECT_FALSE(LogDatabase->tableExists("UNITS_OF_MEASUREMENT"));
    // SqlText holds the drop statement exactly as it was sent, spelling and spacing included.
    EXPECT_EQ(SqlText, "DROP Table UNITS_OF_MEASUREMENT ;");
    // Gone already: the drop fails without a word.
    EXPECT_NO_THROW(MDI_Module::UpgradeDerivedValues());
}

namespace {

// Picks one entry with equal odds. The pool must not be empty.
dao::Variant pickFrom(std::mt19937& rng, const std::vector<dao::Variant>& pool)
{
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
}

// A value written into the statement as it stands, so that the log holds
// what an old or damaged log may hold, whatever a write of the program
// would make of it.
QString literal(const dao::Variant& v)
{
    // Null becomes NULL and text is quoted. A double is written with 17 significant digits so that
    // it reads back unchanged, for example 10.5 and 1.5. Any other type goes in as its string
    // form.
    switch (v.type()) {
    case dao::Variant::Type::Null:
        return "NULL";
    case dao::Variant::Type::Text:
        return dao::quote(v.toString());
    case dao::Variant::Type::Double:
        return QString::number(v.toDouble(), 'g', 17);
    default:
        return v.toString();
    }
}

// Each row is written as the type number and value of every column, so a text "45" and an integer
// 45 differ. Ordering by DIVEID lets the two logs be compared line for line.
QStringList dump(dao::Database& db)
{
    QStringList out;
    auto rs = db.openRecordset("Select DIVEID, BTIME, CUSTDATA3, CUSTDATA5, DATATYPE from DIVEDATA order by DIVEID",
                               dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        QStringList row;
        for (int i = 0; i < rs->fieldCount(); ++i) {
            const dao::Variant v = rs->value(i);
            row << QString::number(int(v.type())) + ":" + v.toStringOr("Null");
        }
        out << row.join(' ');
    }
    return out;
}

} // namespace

// The program judges all dives from one read of the dives and one of their
// last samples; the walk of the table with a query per dive is the
// reference. Both run over the same generated logs and must leave every row
// the same.
TEST_F(StoredDives, SetBasedRepairEqualsTheRowByRowWalk)
{
    // Repeated entries make the usual values more likely. The rest are Null, text, fractions and
    // the limits of 16- and 32-bit integers.
    const std::vector<dao::Variant> types = {1, 1, 3, 17, 33, 33, 0, 8, dao::Variant(), 255, "x"};
    const std::vector<dao::Variant> marks = {5, 5, 9, 10, 11, dao::Variant(), 0, 32767, -32768, "abc", 10.5};
    const std::vector<dao::Variant> btimes = {45, 45, 1, 2, 0, dao::Variant(), -5, 2147483647, -2147483647 - 1, "t"};
    const std::vector<dao::Variant> seconds = {0, 30, 59, dao::Variant(), 32767, -32768};
    const std::vector<dao::Variant> samples = {60, 95, 2700, 2712, 2830, 0, -100, 2147483647, -2147483647 - 1,
                                               dao::Variant(), 1.5};
    // Forty fixed seeds make every run build the same logs, and SCOPED_TRACE names the seed of a
    // failing one.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const QString reference = dir.file(QString("reference-%1.kbk").arg(seed));
        const QString setBased = dir.file(QString("set-%1.kbk").arg(seed));
        {
            auto db = testsupport::makeLog(reference);
            db->setTypedStorage(false);  // what an old log may hold
            dao::Transaction fill(*db);
            // Zero rows can be drawn, so the empty table is covered too.
            const int rows = std::uniform_int_distribution<int>(0, 30)(rng);
            for (int r = 0; r < rows; ++r) {
                // Now and then a key of 0 or below, which the check passes over.
                const long long id = r % 13 == 5 ? -r : 1000 - 17 * r;
                const dao::Variant type = pickFrom(rng, types), mark = pickFrom(rng, marks),
                                   btime = pickFrom(rng, btimes), second = pickFrom(rng, seconds);
                db->execute(QString("INSERT INTO DIVEDATA (DIVEID, DATATYPE, CUSTDATA5, BTIME, CUSTDATA3) "
                                    "VALUES (%1, %2, %3, %4, %5)")
                                .arg(id)
                                .arg(literal(type), literal(mark), literal(btime), literal(second)));
                // Each dive gets between 0 and 3 samples, numbered from ORDNO 1, with times drawn
                // independently.
                const int count = std::uniform_int_distribution<int>(0, 3)(rng);
                for (int k = 0; k < count; ++k)
                    db->execute(QString("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME) VALUES (%1, %2, %3)")
                                    .arg(id)
                                    .arg(k + 1)
                                    .arg(literal(pickFrom(rng, samples))));
            }
            // Committed and closed so the file on disk is complete before it is copied.
            fill.commit();
            db->close();
        }
        // Both functions start from byte-identical logs.
        ASSERT_TRUE(QFile::copy(reference, setBased));

        LogDatabase = dao::Database::open(reference);
        rowbyrow::UpdateMaxBottomTime();
        const QStringList expected = dump(*LogDatabase);

        LogDatabase = dao::Database::open(setBased);
        MDI_Module::UpdateMaxBottomTime();
        EXPECT_EQ(dump(*LogDatabase), expected);
        EXPECT_FALSE(LogDatabase->inTransaction());
        // The log is released before the next seed's files are made.
        LogDatabase.reset();
    }
}

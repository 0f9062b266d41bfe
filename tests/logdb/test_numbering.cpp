// Lifetime dive numbers: order, shared numbers, the base number, and a run
// that fails half-way.
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "tests/logdb/LogdbTestSupport.h"
#include "tests/logdb/RowByRow.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace logdbtest;

namespace {

// Date, time and dive number are variants so that cases can store Null, empty or numeric values in
// them. Model and serial default to the same pair, so most dives tie on the last two sort columns.
struct Dive {
    const char* name;  // kept in MEMO to find the row again
    dao::Variant date;
    dao::Variant time;
    dao::Variant diveNo;
    int modelId = 6865;
    int serial = 100;
};

// Each test gets reset global state and a new log file in its own temp folder. The language texts
// are opened once per process, because the refusal messages are compared with GetText results.
class Numbering : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        static bool textsOpen = false;
        if (!textsOpen) {
            Global_Functions::OpenLanguageDB(QCoreApplication::applicationDirPath() + "/KCI.lng");
            textsOpen = true;
        }
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
    }
    void TearDown() override { resetLogState(); }

    void add(const std::vector<Dive>& dives)
    {
        // Placeholders count down from 900, so every row starts with a number unlike the ones
        // renumbering gives here. Each rerun of add starts again at 900.
        int placeholder = 900;
        for (const Dive& d : dives)
            testsupport::addDive(*LogDatabase, {{"MEMO", d.name}, {"DIVEDATE", d.date}, {"DIVETIME", d.time},
                                                {"DIVENO", d.diveNo}, {"MODELID", d.modelId},
                                                {"MODELSERNO", d.serial}, {"LIFETIMEDIVENO", placeholder--}});
    }

    // "name=number" in the order of the numbers, then of the names.
    QStringList numbers()
    {
        // Ordering by number and then by name lists dives that share a number in a fixed order; a
        // Null number prints as "Null".
        auto rs = LogDatabase->openRecordset("Select MEMO, LIFETIMEDIVENO from DIVEDATA ORDER BY LIFETIMEDIVENO, MEMO");
        QStringList out;
        for (; !rs->eof(); rs->moveNext())
            out << rs->value("MEMO").toString() + "=" + rs->value("LIFETIMEDIVENO").toStringOr("Null");
        return out;
    }

    testsupport::TempDir dir;
};

} // namespace

// Renumbering starts at BaseLTDN and adds one per new group. With base 100 the three dates give
// 100, 101 and 102, and "9:05" sorts after "10:40" as text. An empty or Null date sorts first.
// Because no date is held yet, it and the first dated group both take the base: "dated=1,
// undated=1, later=2". A Null dive number never differs, so b joins a's group.
TEST_F(Numbering, NumbersFollowDateTimeAndDiveNumberFromTheBase)
{
    struct Case {
        const char* what;
        int base;
        std::vector<Dive> dives;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"three days", 1,
         {{"c", "2006/04/10", "09:00", 1}, {"a", "2006/03/01", "09:00", 1}, {"b", "2006/03/04", "09:00", 1}},
         {"a=1", "b=2", "c=3"}},
        {"base 100", 100,
         {{"c", "2006/04/10", "09:00", 1}, {"a", "2006/03/01", "09:00", 1}, {"b", "2006/03/04", "09:00", 1}},
         {"a=100", "b=101", "c=102"}},
        {"base 17", 17,
         {{"b", "2010/01/02", "08:00", 1}, {"a", "2010/01/01", "08:00", 1}},
         {"a=17", "b=18"}},
        {"same date, time and dive number share a number", 1,
         {{"a", "2020/06/01", "10:00", 1, 6865, 100}, {"b", "2020/06/01", "10:00", 1, 6866, 7},
          {"c", "2020/06/02", "10:00", 1}},
         {"a=1", "b=1", "c=2"}},
        {"same date and time, dive numbers 1 and 2", 1,
         {{"b", "2020/06/01", "10:00", 2}, {"a", "2020/06/01", "10:00", 1}},
         {"a=1", "b=2"}},
        {"earlier time first", 1,
         {{"late", "2020/06/01", "10:40", 1}, {"early", "2020/06/01", "09:05", 2}},
         {"early=1", "late=2"}},
        {"a time without its leading zero sorts as text", 1,
         {{"nine", "2020/06/01", "9:05", 1}, {"ten", "2020/06/01", "10:40", 2}},
         {"ten=1", "nine=2"}},
        {"an empty date comes first and shares the base with the next dive", 1,
         {{"dated", "2020/06/01", "10:00", 1}, {"undated", "", "10:00", 1}, {"later", "2020/06/02", "10:00", 1}},
         {"dated=1", "undated=1", "later=2"}},
        {"a Null date is numbered with the group before it", 5,
         {{"a", "2020/06/01", "10:00", 1}, {"nodate", dao::Variant(), "10:00", 1}, {"b", "2020/06/02", "10:00", 1}},
         {"a=5", "nodate=5", "b=6"}},
        {"a Null dive number starts no group", 1,
         {{"a", "2020/06/01", "10:00", 1}, {"b", "2020/06/01", "10:00", dao::Variant()}},
         {"a=1", "b=1"}},
    };
    for (const Case& c : cases) {
        LogDatabase->execute("Delete * from DIVEDATA");
        add(c.dives);
        BaseLTDN = c.base;
        MDI_Module::RenumberLTDN();
        EXPECT_EQ(numbers(), c.expected) << c.what;
        // A run must leave BaseLTDN unchanged and WorkRs at its end.
        EXPECT_EQ(BaseLTDN, c.base) << c.what;
        EXPECT_TRUE(WorkRs->eof()) << c.what;
    }
}

TEST_F(Numbering, AnEmptyLogIsLeftAlone)
{
    // Even on an empty log WorkRs is opened and left at eof, and no UPDATE is issued.
    StatementLog log(*LogDatabase);
    MDI_Module::RenumberLTDN();
    EXPECT_TRUE(log.matching("UPDATE").isEmpty());
    EXPECT_TRUE(WorkRs->eof());
}

// A failure half-way leaves every number as it was: no two dives end up with
// one number in different places of the order.
TEST_F(Numbering, AFailedRunChangesNoNumber)
{
    add({{"a", "2006/03/01", "09:00", 1}, {"b", "2006/03/04", "09:00", 1}, {"c", "2006/04/10", "09:00", 1}});
    const QStringList before = numbers();
    int updates = 0;
    // The hook throws from the third UPDATE statement the database sees. The whole run must roll
    // back, leaving the placeholders and no open transaction, and a clean rerun then numbers 1 to
    // 3.
    LogDatabase->setStatementHook([&updates](const QString& sql) {
        if (sql.startsWith("UPDATE", Qt::CaseInsensitive) && ++updates == 3)
            throw dao::DaoError(3043, "disk error");
    });
    EXPECT_THROW(MDI_Module::RenumberLTDN(), dao::DaoError);
    LogDatabase->setStatementHook({});
    EXPECT_EQ(numbers(), before);
    EXPECT_FALSE(LogDatabase->inTransaction());

    MDI_Module::RenumberLTDN();
    EXPECT_EQ(numbers(), QStringList({"a=1", "b=2", "c=3"}));
}

TEST_F(Numbering, OnlyNumbersThatChangeAreWritten)
{
    add({{"a", "2006/03/01", "09:00", 1}, {"b", "2006/03/04", "09:00", 1}, {"c", "2006/04/10", "09:00", 1}});
    // After this first run a, b and c hold 1, 2 and 3. The second run changes nothing and so
    // writes nothing, yet leaves SqlText as the row-by-row select.
    MDI_Module::RenumberLTDN();
    {
        StatementLog log(*LogDatabase);
        MDI_Module::RenumberLTDN();
        EXPECT_TRUE(log.matching("UPDATE").isEmpty()) << "a run that changes no number writes nothing";
        EXPECT_EQ(SqlText, "Select * from DIVEDATA ORDER BY DIVEDATE, DIVETIME,  DIVENO, MODELID, MODELSERNO ASC;");
    }
    // The earlier dive "first" gets placeholder 900 and takes number 1. That pushes a, b and c to
    // 2, 3 and 4, so all four rows change and four UPDATEs are expected.
    add({{"first", "2005/01/01", "09:00", 1}});
    StatementLog log(*LogDatabase);
    MDI_Module::RenumberLTDN();
    EXPECT_EQ(log.matching("UPDATE").size(), 4);
    EXPECT_EQ(numbers(), QStringList({"first=1", "a=2", "b=3", "c=4"}));
}

// Numbers near the ends of the 32-bit range: the last number that fits is
// given, the first that does not refuses the run before anything is written.
TEST_F(Numbering, NumbersPastTheRangeAreRefusedWithTheirValue)
{
    struct Case {
        const char* what;
        int base;
        std::vector<Dive> dives;
        QStringList expected;  // empty: refused, numbers as they were
        QString refused;       // the number the message names
    };
    // The bottom is written as -2147483647 - 1 because the literal 2147483648 does not fit an int.
    const int32_t top = 2147483647;
    const int32_t bottom = -2147483647 - 1;
    // From the top, a gets 2147483647 and b would need 2147483648, so the run is refused. From top
    // - 1, two dives fit but a third would reach 2147483648. Dives that share one group at the top
    // all get 2147483647.
    const std::vector<Case> cases = {
        {"two dives from the top", top, {{"a", "2020/06/01", "10:00", 1}, {"b", "2020/06/02", "10:00", 1}}, {},
         "2147483648"},
        {"three dives a step below", top - 1,
         {{"a", "2020/06/01", "10:00", 1}, {"b", "2020/06/02", "10:00", 1}, {"c", "2020/06/03", "10:00", 1}}, {},
         "2147483648"},
        {"two dives a step below", top - 1, {{"a", "2020/06/01", "10:00", 1}, {"b", "2020/06/02", "10:00", 1}},
         {"a=2147483646", "b=2147483647"}, ""},
        {"one group at the top", top,
         {{"a", "2020/06/01", "10:00", 1, 6865}, {"b", "2020/06/01", "10:00", 1, 6866}},
         {"a=2147483647", "b=2147483647"}, ""},
        {"from the bottom", bottom,
         {{"a", "2020/06/01", "10:00", 1}, {"b", "2020/06/02", "10:00", 1}, {"c", "2020/06/03", "10:00", 1}},
         {"a=-2147483648", "b=-2147483647", "c=-2147483646"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogDatabase->execute("Delete * from DIVEDATA");
        add(c.dives);
        const QStringList before = numbers();
        msgbox::clear();
        BaseLTDN = c.base;
        StatementLog log(*LogDatabase);
        // Unlike the row-by-row walk, the program's RenumberLTDN does not throw. It refuses with
        // one message, text 9120 naming the number, and writes no UPDATE at all.
        EXPECT_NO_THROW(MDI_Module::RenumberLTDN());
        if (c.refused.isEmpty()) {
            EXPECT_EQ(numbers(), c.expected);
            EXPECT_TRUE(msgbox::asked().isEmpty());
        } else {
            EXPECT_EQ(numbers(), before);
            EXPECT_TRUE(log.matching("UPDATE").isEmpty());
            ASSERT_EQ(msgbox::asked().size(), 1);
            EXPECT_EQ(msgbox::asked()[0].prompt, Global_Functions::GetText(9120).arg(c.refused));
            EXPECT_TRUE(msgbox::asked()[0].prompt.contains(c.refused));
        }
        EXPECT_FALSE(LogDatabase->inTransaction());
    }
}

TEST_F(Numbering, ABaseNumberPastTheRangeIsFoundWithoutWriting)
{
    struct Case {
        const char* what;
        std::vector<dao::Variant> numbers;
        bool fits;
        QString named;
    };
    // In these cases only the smallest stored number decides. {7, 2147483648} fits because 7 does,
    // while {-2147483649, 5} is refused naming -2147483649. A non-whole 2147483647.5 is refused,
    // and a table of Null numbers fits.
    const std::vector<Case> cases = {
        {"no dives", {}, true, ""},
        {"no numbers", {dao::Variant()}, true, ""},
        {"the top", {2147483647LL, 2147483647LL}, true, ""},
        {"the bottom", {-2147483648LL}, true, ""},
        {"one past the top", {2147483648LL}, false, "2147483648"},
        {"one past the bottom", {-2147483649LL, 5}, false, "-2147483649"},
        {"half past the top", {2147483647.5}, false, "2147483647.5"},
        {"a past number above a good base", {7, 2147483648LL}, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogDatabase->execute("Delete * from DIVEDATA");
        LogDatabase->setTypedStorage(false);  // numbers past the range, as an old log may hold
        for (const dao::Variant& n : c.numbers)
            LogDatabase->execute("INSERT INTO DIVEDATA (LIFETIMEDIVENO, DIVEDATE, DIVETIME) VALUES (?, '2020/01/01', '10:00')",
                                 {n});
        LogDatabase->setTypedStorage(true);
        msgbox::clear();
        StatementLog log(*LogDatabase);
        EXPECT_EQ(MDI_Module::BaseLTDNFits(*LogDatabase), c.fits);
        // The check runs as a single statement and writes nothing.
        EXPECT_EQ(log.statements.size(), 1);
        if (c.fits) {
            EXPECT_TRUE(msgbox::asked().isEmpty());
        } else {
            ASSERT_EQ(msgbox::asked().size(), 1);
            EXPECT_EQ(msgbox::asked()[0].prompt, Global_Functions::GetText(9121).arg(c.named));
        }
    }
}

namespace {

// A value from a small pool, so that ties, Nulls, texts that differ only in
// case and the limits of each column's type meet often.
dao::Variant pickFrom(std::mt19937& rng, const std::vector<dao::Variant>& pool)
{
    // The index is drawn uniformly from 0 to size - 1, so the pool must not be empty. Values
    // listed twice are drawn twice as often.
    return pool[std::uniform_int_distribution<size_t>(0, pool.size() - 1)(rng)];
}

QStringList dump(dao::Database& db, const QString& columns)
{
    QStringList out;
    // Rows are dumped in DIVEID order, with each value prefixed by its variant type. Two logs then
    // compare equal only if types match too; 5 and "5" would differ.
    auto rs = db.openRecordset("Select DIVEID, " + columns + " from DIVEDATA order by DIVEID", dao::RecordsetType::Snapshot);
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

// The program numbers set-based; the row-by-row walk of every row is the
// reference. Both run over the same generated logs and must leave every row
// the same, refusals included.
TEST_F(Numbering, SetBasedNumberingEqualsTheRowByRowWalk)
{
    // The pools mix ties, texts that differ only in case, a time missing its leading zero, empty
    // and Null values, a numeric date, and the limits of 16-bit and 32-bit columns. The stored
    // numbers include 2.5 and "x", which both runs must overwrite alike.
    const std::vector<dao::Variant> dates = {"2020/01/01", "2020/01/02", "2020/01/02", "2020/01/0a", "2020/01/0A",
                                             "", dao::Variant(), 20200103, "2019/12/31"};
    const std::vector<dao::Variant> times = {"09:05", "9:05", "10:40", "10:40", "ab:cd", "AB:CD", "", dao::Variant()};
    const std::vector<dao::Variant> diveNos = {1, 1, 2, 3, dao::Variant(), 0, 32767, -32768};
    const std::vector<dao::Variant> models = {6865, 6866, 6865, dao::Variant(), 2147483647, -2147483647 - 1};
    const std::vector<dao::Variant> serials = {1, 2, 2, dao::Variant(), 2147483647, -2147483647 - 1};
    const std::vector<dao::Variant> stored = {dao::Variant(), 0, 1, 2, 3, 5, 2147483647, -2147483647 - 1, 2.5, "x"};
    // The base is picked by seed % 7. With up to 45 rows, bases near the top overflow on some
    // seeds, and the check at the end requires at least one refusal.
    const std::vector<int32_t> bases = {1, 100, -5, 2147483647 - 40, 2147483647, -2147483647 - 1, 0};
    int refusals = 0;
    for (unsigned seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const QString reference = dir.file(QString("reference-%1.kbk").arg(seed));
        const QString setBased = dir.file(QString("set-%1.kbk").arg(seed));
        {
            auto db = testsupport::makeLog(reference);
            db->setTypedStorage(false);  // what an old log may hold
            dao::Transaction fill(*db);
            const int rows = std::uniform_int_distribution<int>(0, 45)(rng);
            for (int r = 0; r < rows; ++r)
                db->execute("INSERT INTO DIVEDATA (DIVEDATE, DIVETIME, DIVENO, MODELID, MODELSERNO, LIFETIMEDIVENO) "
                            "VALUES (?, ?, ?, ?, ?, ?)",
                            {pickFrom(rng, dates), pickFrom(rng, times), pickFrom(rng, diveNos),
                             pickFrom(rng, models), pickFrom(rng, serials), pickFrom(rng, stored)});
            // DIVEIDs in another order than the dates.
            db->execute("UPDATE DIVEDATA SET DIVEID = DIVEID + 1000");
            db->execute("UPDATE DIVEDATA SET DIVEID = (DIVEID * 7919) % 997 + 1");
            fill.commit();
            db->close();
        }
        // Both runs start from byte-identical copies of the generated log.
        ASSERT_TRUE(QFile::copy(reference, setBased));
        const int32_t base = bases[seed % bases.size()];

        BaseLTDN = base;
        LogDatabase = dao::Database::open(reference);
        bool referenceRefused = false;
        // The walk throws error 6 when a number leaves the 32-bit range. Its transaction is then
        // not committed, and the dump records whatever the log holds afterwards.
        try {
            rowbyrow::RenumberLTDN();
        } catch (const dao::DaoError& e) {
            EXPECT_EQ(e.number(), 6);
            referenceRefused = true;
        }
        const QStringList expected = dump(*LogDatabase, "LIFETIMEDIVENO");
        const QString expectedSql = SqlText;
        // The walk's recordset is dropped before the set-based run opens the copy.
        WorkRs.reset();

        LogDatabase = dao::Database::open(setBased);
        msgbox::clear();
        MDI_Module::RenumberLTDN();
        EXPECT_EQ(dump(*LogDatabase, "LIFETIMEDIVENO"), expected);
        // The set-based run must leave the same SqlText as the walk, show exactly one message when
        // the walk refused, and leave BaseLTDN and the transaction state as they were.
        EXPECT_EQ(SqlText, expectedSql);
        EXPECT_EQ(msgbox::asked().size(), referenceRefused ? 1 : 0);
        EXPECT_EQ(BaseLTDN, base);
        EXPECT_FALSE(LogDatabase->inTransaction());
        refusals += referenceRefused;
        WorkRs.reset();
        LogDatabase.reset();
    }
    EXPECT_GT(refusals, 0) << "the logs reach the end of the range";
}

// Lifetime dive numbers: order, shared numbers, the base number, and a run
// that fails half-way.
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "tests/logdb/LogdbTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

using namespace logdbtest;

namespace {

struct Dive {
    const char* name;  // kept in MEMO to find the row again
    dao::Variant date;
    dao::Variant time;
    dao::Variant diveNo;
    int modelId = 6865;
    int serial = 100;
};

class Numbering : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
    }
    void TearDown() override { resetLogState(); }

    void add(const std::vector<Dive>& dives)
    {
        int placeholder = 900;
        for (const Dive& d : dives)
            testsupport::addDive(*LogDatabase, {{"MEMO", d.name}, {"DIVEDATE", d.date}, {"DIVETIME", d.time},
                                                {"DIVENO", d.diveNo}, {"MODELID", d.modelId},
                                                {"MODELSERNO", d.serial}, {"LIFETIMEDIVENO", placeholder--}});
    }

    // "name=number" in the order of the numbers, then of the names.
    QStringList numbers()
    {
        auto rs = LogDatabase->openRecordset("Select MEMO, LIFETIMEDIVENO from DIVEDATA ORDER BY LIFETIMEDIVENO, MEMO");
        QStringList out;
        for (; !rs->eof(); rs->moveNext())
            out << rs->value("MEMO").toString() + "=" + rs->value("LIFETIMEDIVENO").toStringOr("Null");
        return out;
    }

    testsupport::TempDir dir;
};

} // namespace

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
        EXPECT_EQ(BaseLTDN, c.base) << c.what;
        EXPECT_TRUE(WorkRs->eof()) << c.what;
    }
}

TEST_F(Numbering, AnEmptyLogIsLeftAlone)
{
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

// The best and worst stored air consumption of the log.
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "tests/logdb/LogdbTestSupport.h"

#include <gtest/gtest.h>

namespace {

class SacRange : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        MinSac = MaxSac = -1;
    }
    void TearDown() override { resetLogState(); }

    // One dive with one tank's SAC, pressures and cylinder; the other tanks empty.
    long long addTank(int tank, float sac, double start, double end, int cylinder, bool gauge = false)
    {
        const QString suffix = tank == 1 ? QString() : QString::number(tank);
        const long long id = testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", ++number},
                                                                 {"AIRCONSUMP" + suffix, sac},
                                                                 {"SPSI" + suffix, start},
                                                                 {"EPSI" + suffix, end},
                                                                 {"GAUGEDIVE", gauge}});
        LogDatabase->execute(QString("INSERT INTO DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) VALUES (?, %1, %2, %3)")
                                 .arg(tank == 1 ? cylinder : 0)
                                 .arg(tank == 2 ? cylinder : 0)
                                 .arg(tank == 3 ? cylinder : 0),
                             {dao::Variant(id)});
        return id;
    }

    testsupport::TempDir dir;
    int number = 0;
};

} // namespace

TEST_F(SacRange, AnEmptyLogOrDivesWithoutCylindersGiveZero)
{
    MDI_Module::GetSACRange("");
    EXPECT_EQ(MinSac, 0.0f);
    EXPECT_EQ(MaxSac, 0.0f);

    testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", 1}, {"AIRCONSUMP", 0.5f}, {"SPSI", 3000}, {"EPSI", 500}});
    MDI_Module::GetSACRange("");
    EXPECT_EQ(MinSac, 0.0f);
    EXPECT_EQ(MaxSac, 0.0f);
}

TEST_F(SacRange, OnlyTanksWithPressuresAndACylinderCount)
{
    addTank(1, 0.45f, 3000, 700, 1);   // dive A
    addTank(2, 0.30f, 3000, 900, 2);   // dive B
    addTank(2, 0.0f, 3000, 900, 2);    // dive C: counts for the maximum only, and is 0
    addTank(3, 0.10f, 3000, 0, 1);     // no end pressure: counts for neither
    addTank(1, 0.90f, 3000, 500, 0);   // no cylinder: counts for neither
    MDI_Module::GetSACRange("");
    // Stored values come back exactly, as single precision.
    EXPECT_EQ(MinSac, 0.30f);
    EXPECT_EQ(MaxSac, 0.45f);
    // WorkRs is left on the last query, the maximum of tank 3, where nothing counts.
    EXPECT_TRUE(SqlText.startsWith("Select MAX(AIRCONSUMP3) as MAXSAC3 from DIVEDATA,DIVE_CYLINDERS"));
    EXPECT_TRUE(WorkRs->value("MAXSAC3").isNull());
}

TEST_F(SacRange, OnlyTank3ValuesAndAFilterTail)
{
    addTank(3, 0.62f, 3000, 800, 1, true);
    addTank(3, 0.41f, 3000, 800, 1, false);
    MDI_Module::GetSACRange("");
    EXPECT_EQ(MinSac, 0.41f);
    EXPECT_EQ(MaxSac, 0.62f);

    MDI_Module::GetSACRange(" And GAUGEDIVE = -1");
    EXPECT_EQ(MinSac, 0.62f);
    EXPECT_EQ(MaxSac, 0.62f);

    MDI_Module::GetSACRange(" ;");
    EXPECT_EQ(MinSac, 0.41f);
    EXPECT_EQ(MaxSac, 0.62f);
}

TEST_F(SacRange, AFailingQueryLeavesTheValuesAsTheyWere)
{
    addTank(1, 0.45f, 3000, 700, 1);
    MDI_Module::GetSACRange("");
    EXPECT_THROW(MDI_Module::GetSACRange(" And NO_SUCH_COLUMN = 1"), dao::DaoError);
    EXPECT_EQ(MinSac, 0.45f);
    EXPECT_EQ(MaxSac, 0.45f);
    LogDatabase->execute("DROP TABLE DIVE_CYLINDERS");
    EXPECT_THROW(MDI_Module::GetSACRange(""), dao::DaoError);
    EXPECT_EQ(MaxSac, 0.45f);
}

/*
 * Checks the name look-ups over the open log: location and site names, and the five sea-condition
 * tables. The fixture builds each table in a fresh file set as LogDatabase, including rows whose
 * name is Null and a separate OTHER table used to tell whether the shared recordset WorkRs was
 * replaced. Location and site look-ups leave WorkRs as the caller had it, while condition look-ups
 * leave their own result in it. Every look-up that queries stores its statement in SqlText, and
 * ids that name nothing run no query at all.
 */
#include "common/Global_Functions_Lookups.h"
#include "common/logstate/LogState.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Global_Functions;
using testsupport::errorOf;

namespace {

// A log with the place and condition tables only, open as LogDatabase.
class LookupsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        LogDatabase = dao::Database::create(dir.file("places.kbk"));
        auto& db = *LogDatabase;
        db.execute("CREATE TABLE LOCATIONS (LOCID INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "LOCATIONNAME TEXT(255) COLLATE NOCASE)");
        db.execute("CREATE TABLE DIVESITES (SITEID INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "DIVESITE TEXT(255) COLLATE NOCASE)");
        db.execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('Bonaire'), (NULL), ('Cozumel')");
        db.execute("INSERT INTO DIVESITES (DIVESITE) VALUES ('Salt Pier'), (NULL)");
        // Each condition gets a table named by its column plus S. Ids 2 and 3 get names built from
        // the column, and id 4 holds a Null name, so every condition can be tested from one list.
        for (const char* t : {"CURRENT", "SURGE", "SURF", "SWELL", "TIDE"}) {
            const QString table = QString(t) + "S";
            db.execute(QString("CREATE TABLE %1 (ID INT, %2 TEXT(50) COLLATE NOCASE)").arg(table, t));
            db.execute(QString("INSERT INTO %1 VALUES (2, 'Light %2'), (3, 'Strong %2'), (4, NULL)").arg(table, t));
        }
        // OTHER has a column N that no look-up table has, so hasField("N") afterwards tells
        // whether WorkRs still holds the caller's recordset.
        db.execute("CREATE TABLE OTHER (N INT)");
        db.execute("INSERT INTO OTHER VALUES (1), (2)");
    }
    void TearDown() override { resetLogState(); }
    testsupport::TempDir dir;
};

// Pairs each condition table and its name column with its look-up function, so a test can run the
// same checks over all five.
struct Condition {
    const char* table;
    const char* column;
    std::function<QString(const dao::Variant&)> lookUp;
};

const std::vector<Condition>& conditions()
{
    static const std::vector<Condition> all = {
        {"CURRENTS", "CURRENT", GetCurrentName}, {"SURGES", "SURGE", GetSurgeName},
        {"SURFS", "SURF", GetSurfName},          {"SWELLS", "SWELL", GetSwellName},
        {"TIDES", "TIDE", GetTideName},
    };
    return all;
}

} // namespace

TEST_F(LookupsTest, LocationAndSiteNames)
{
    struct Case { const char* what; std::function<QString(const dao::Variant&)> lookUp; dao::Variant id; QString name; };
    const std::vector<Case> cases = {
        {"location", GetLocationName, 1, "Bonaire"},
        {"location as a numeric text", GetLocationName, "3", "Cozumel"},
        {"location with a Null name", GetLocationName, 2, ""},
        {"location without a row", GetLocationName, 99, ""},
        {"site", GetDiveSiteName, 1, "Salt Pier"},
        {"site with a Null name", GetDiveSiteName, 2, ""},
        {"site without a row", GetDiveSiteName, 99, ""},
    };
    for (const auto& c : cases) {
        // Opened before each case so that the check after the call shows whether the look-up
        // touched WorkRs.
        WorkRs = LogDatabase->openRecordset("Select * from OTHER");
        EXPECT_EQ(c.lookUp(c.id), c.name) << c.what;
        EXPECT_TRUE(WorkRs->hasField("N")) << c.what << ": WorkRs is left alone";
    }
    // The numeric id is written straight into the statement text after the equals sign, followed
    // by a blank and a semicolon.
    GetLocationName(3);
    EXPECT_EQ(SqlText, QString("Select * from Locations where LOCID = 3 ;"));
    GetDiveSiteName(1);
    EXPECT_EQ(SqlText, QString("Select * from DIVESITES where SITEID = 1 ;"));
}

TEST_F(LookupsTest, IdsThatNameNothingRunNoQuery)
{
    // Zero, negative, fractional and Null location ids all return empty without touching SqlText.
    for (const dao::Variant& id : {dao::Variant(0), dao::Variant(-1), dao::Variant(0.5), dao::Variant()}) {
        SqlText = "before";
        EXPECT_EQ(GetLocationName(id), QString());
        EXPECT_EQ(SqlText, QString("before"));
    }
    for (const dao::Variant& id : {dao::Variant(0), dao::Variant()}) {
        SqlText = "before";
        EXPECT_EQ(GetDiveSiteName(id), QString());
        EXPECT_EQ(SqlText, QString("before"));
    }
    // A negative site id is looked up and finds nothing.
    EXPECT_EQ(GetDiveSiteName(-1), QString());
    // Site look-ups skip only zero and Null, so -1 still builds and runs a statement.
    EXPECT_EQ(SqlText, QString("Select * from DIVESITES where SITEID = -1 ;"));
}

TEST_F(LookupsTest, ConditionNamesLeaveTheirResultInWorkRs)
{
    // Row 3 is named "Strong " plus the column, and WorkRs is left on that row. Id 9 then gives an
    // empty name and leaves WorkRs at end of file.
    for (const auto& c : conditions()) {
        EXPECT_EQ(c.lookUp(3), QString("Strong ") + c.column) << c.table;
        EXPECT_EQ(SqlText, QString("Select * from %1 where ID = 3 ;").arg(c.table));
        ASSERT_TRUE(WorkRs);
        EXPECT_EQ(WorkRs->value("ID").toInt(), 3) << c.table;

        EXPECT_EQ(c.lookUp(9), QString()) << c.table;
        EXPECT_TRUE(WorkRs->eof()) << c.table;
    }
}

TEST_F(LookupsTest, TwoConditionLookUpsInARowKeepTheSecond)
{
    // The caller's recordset is moved to its second row first. After two condition look-ups,
    // WorkRs holds only the second look-up's result and the caller's rows are gone.
    WorkRs = LogDatabase->openRecordset("Select * from OTHER order by N");
    WorkRs->moveNext();
    EXPECT_EQ(GetSurfName(2), QString("Light SURF"));
    EXPECT_EQ(GetTideName(3), QString("Strong TIDE"));
    EXPECT_EQ(WorkRs->value("TIDE").toString(), QString("Strong TIDE"));
    EXPECT_FALSE(WorkRs->hasField("N"));
}

TEST_F(LookupsTest, ConditionFailuresReachTheCaller)
{
    for (const auto& c : conditions()) {
        // A Null id leaves the statement without a value after "=".
        WorkRs = LogDatabase->openRecordset("Select * from OTHER");
        // The failing statement throws before WorkRs is reassigned, so the caller's recordset is
        // still there afterwards.
        EXPECT_THROW(c.lookUp(dao::Variant()), dao::DaoError) << c.table;
        EXPECT_TRUE(WorkRs->hasField("N")) << c.table << ": the failed query replaces nothing";

        // Row 4 has a Null name, and the look-up raises error 94 instead of returning that Null.
        EXPECT_EQ(errorOf([&] { c.lookUp(4); }), 94) << c.table << ": a Null name must not be returned";
    }
}

TEST_F(LookupsTest, TextIdsMustBeNumbers)
{
    // Ids come from the log, but a text that is no number must never become SQL.
    for (const char* id : {"1 or 1=1", "2; DROP TABLE LOCATIONS", "abc"}) {
        // A text that doesn't read as a number is refused with a DaoError, and the table check
        // below shows the LOCATIONS table is still there. Blanks around a number are accepted, as
        // " 2 " shows.
        EXPECT_THROW(GetLocationName(id), dao::DaoError) << id;
        EXPECT_THROW(GetDiveSiteName(id), dao::DaoError) << id;
        EXPECT_THROW(GetSwellName(id), dao::DaoError) << id;
    }
    EXPECT_TRUE(LogDatabase->tableExists("LOCATIONS"));
    EXPECT_EQ(GetSwellName(" 2 "), QString("Light SWELL"));
}

TEST_F(LookupsTest, NoOpenLog)
{
    LogDatabase.reset();
    // Without LogDatabase, any look-up that needs a query throws, but id 0 returns empty before
    // the log is used.
    EXPECT_THROW(GetLocationName(1), dao::DaoError);
    EXPECT_THROW(GetCurrentName(1), dao::DaoError);
    EXPECT_EQ(GetLocationName(0), QString());  // no query needed, no log needed
}

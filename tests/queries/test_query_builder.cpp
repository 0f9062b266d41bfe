// The search without its view: criteria to the exact SQL text, and the dives
// that text finds on a log made from the shipped template holding manual,
// downloaded, gauge, manual gauge, DL7, free, nitrox and Null-gas dives;
// then the text of a result row in both unit systems.
#include "common/MaxDepth.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "queries/QueryBuilder.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

using querybuild::Criteria;
using querybuild::Extreme;

namespace {

// Dives of the fixture log, by their place in this list.
enum Dive { Manual, Nitrox, Gauge, ManualGauge, Dl7, Free, NullGas, DiveCount };

// Fixture that builds a fresh log in a temporary directory, with seven dives and the people, site
// and location rows the criteria refer to. ids maps each Dive enumerator to the DIVEID the log
// gave it, so every expectation can name its dives.
class QueryBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset first so global log settings left by an earlier test cannot change the unit system
        // or hour format that the expected SQL and row texts assume.
        resetLogState();
        // The expected texts use a period as the decimal mark. Tests that switch to German rely on
        // TearDown to put this back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // Opened before any case runs because the row and mode texts are looked up through
        // GetText. TearDown closes it.
        Global_Functions::OpenLanguageDB();
        dir_ = std::make_unique<testsupport::TempDir>();
        // Assigned to the global LogDatabase, which Found, person and every build call below go
        // through.
        LogDatabase = testsupport::makeLog(dir_->file(QStringLiteral("Search.kbk")));
        dao::Database& db = *LogDatabase;
        using V = dao::Variant;
        // The columns of one dive. A V field may be V(), which stores SQL NULL; the gas,
        // temperature and visibility clauses treat NULL differently from zero.
        struct Row {
            int type;
            bool gauge;
            V fo2, gas2, gas3;
            int model;
            int depth;
            int btime;
            V temp;
            V visibility;
            const char* date;
            int deco;
            int violation;
        };
        // The values are chosen so each case selects a different subset. For example, depths 30,
        // 100, 60, 40, 20, 13 and 50 put exactly Manual, Dl7 and Free inside a 10 to 30 ft window,
        // and only NullGas has NULL second and third gases.
        const Row rows[DiveCount] = {
            {0, false, 0, 0, 0, 0, 30, 45, 77.0, V(), "2010/05/01", 0, 0},
            {1, false, 32, 0, 0, 6978, 100, 40, 60.0, 33.3, "2010/05/01", 1, 0},
            {17, true, 0, 0, 0, 6865, 60, 30, 70.0, 12.3, "2010/06/10", 0, 1},
            {16, true, 0, 0, 0, 0, 40, 50, V(), V(), "2010/07/01", 0, 0},
            {8, false, 21, 0, 0, 0, 20, 20, V(), V(), "2011/01/01", 0, 0},
            {33, false, 32, 0, 0, 6866, 13, 2, V(), V(), "2011/02/02", 0, 0},
            {1, false, 20, V(), V(), 6787, 50, 35, V(), V(), "2011/03/03", 0, 0},
        };
        // Rows go in in enum order, so ids[i] is the key of dive i.
        for (int i = 0; i < DiveCount; ++i) {
            const Row& r = rows[i];
            // Manual and Nitrox share a date, so Nitrox gets the later time. This fixes their
            // order under ORDER BY DIVEDATE, DIVETIME, and Found compares that order.
            ids[i] = testsupport::addDive(db,
                                          {{"LIFETIMEDIVENO", i + 1},
                                           {"DIVENO", 1},
                                           {"DIVEDATE", r.date},
                                           {"DIVETIME", i == 1 ? "14:00" : "09:00"},
                                           {"DATATYPE", r.type},
                                           {"GAUGEDIVE", r.gauge},
                                           {"FO2", r.fo2},
                                           {"FO2GAS2", r.gas2},
                                           {"FO2GAS3", r.gas3},
                                           {"MODELID", r.model},
                                           {"MDEPTH", r.depth},
                                           {"BTIME", r.btime},
                                           {"TEMP", r.temp},
                                           {"VISIBILITY", r.visibility},
                                           {"DECOMDIVE", r.deco},
                                           {"VIOLATION", r.violation}});
        }
        // Two buddies of one name, each on a dive of their own.
        annFirst = person(QStringLiteral("Ann O'Neil"), 4);
        // Same name and type as annFirst but a new row, so only the key tells the two apart.
        annSecond = person(QStringLiteral("Ann O'Neil"), 4);
        crew = person(QStringLiteral("Cy"), 3);
        captain = person(QStringLiteral("Cap"), 2);
        // Each person is tied to a single dive. A criterion resolved to the wrong key therefore
        // finds a wrong dive instead of failing silently.
        db.execute(QStringLiteral("Insert into BUDDIES (DIVEID, BUDDYID) values (?, ?)"), {ids[Nitrox], annFirst});
        db.execute(QStringLiteral("Insert into BUDDIES (DIVEID, BUDDYID) values (?, ?)"), {ids[Gauge], annSecond});
        db.execute(QStringLiteral("Insert into CREWS (DIVEID, CREWID) values (?, ?)"), {ids[Dl7], crew});
        db.execute(QStringLiteral("Insert into CAPTAIN (DIVEID, CAPID) values (?, ?)"), {ids[ManualGauge], captain});
        // Dl7 gets type key 3, which the dive-type cases reach both by that key and by the name
        // "Wreck".
        db.execute(QStringLiteral("Insert into DIVETYPES (DIVEID, TYPEID) values (?, 3)"), {ids[Dl7]});
        // The doubled quote is SQL escaping; the stored name holds one apostrophe, which the query
        // builder has to escape again.
        db.execute(QStringLiteral("Insert into LOCATIONS (LOCATIONNAME) values ('Dead Man''s Reef')"));
        // Read straight after each insert, before the next statement replaces the last row id.
        const long long loc = db.lastInsertRowId();
        db.execute(QStringLiteral("Insert into DIVESITES (DIVESITE) values ('North Wall')"));
        const long long site = db.lastInsertRowId();
        // Operator, gear and location are set on Manual only, so each of those criteria finds
        // exactly that dive.
        db.execute(QStringLiteral("Update DIVEDATA set LOCID = ?, OPERATOR = ?, GEAR = ? where DIVEID = ?"),
                   {loc, QStringLiteral("O'Hara Divers"), QStringLiteral("Cold set"), ids[Manual]});
        db.execute(QStringLiteral("Update DIVEDATA set SITEID = ? where DIVEID = ?"), {site, ids[Nitrox]});
    }
    void TearDown() override
    {
        // Runs again here so the next test, including the plain TEST below, starts from the same
        // state whatever this test changed.
        resetLogState();
        Global_Functions::CloseLanguageDB();
        // Undoes the German locale that some tests set.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Adds a USERINFO row with the given name and type and returns its new key. The type decides
    // which pick list a key may be used in.
    long long person(const QString& name, int type)
    {
        LogDatabase->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE) values (?, ?)"), {name, type});
        return LogDatabase->lastInsertRowId();
    }

    // The dives the query finds, by their place in the fixture, in its order.
    std::vector<int> Found(const QString& sql)
    {
        std::vector<int> out;
        auto rs = LogDatabase->openRecordset(sql);
        // Rows are collected in the query's own order, so comparing with an expected vector also
        // checks the ORDER BY.
        for (; !rs->eof(); rs->moveNext()) {
            const long long id = rs->value(QStringLiteral("DIVEID")).toLongLong();
            // Turns a DIVEID back into its enum position. An id not in ids yields DiveCount, which
            // no expectation contains, so a stray row makes the comparison fail.
            out.push_back(int(std::find(std::begin(ids), std::end(ids), id) - std::begin(ids)));
        }
        return out;
    }

    // Held for the whole test because the log file lives inside this directory.
    std::unique_ptr<testsupport::TempDir> dir_;
    long long ids[DiveCount] = {};
    long long annFirst = 0, annSecond = 0, crew = 0, captain = 0;
};

// The depth range as the query writes it: the depth the lists show, below
// the first sixteenth of a foot shown past the upper bound and from the first
// shown at the lower one.
QString depthRange(const char* below, const char* from)
{
    // The upper bound is strict and the lower one inclusive, both on the expression the lists
    // display. For example, 10 to 30 ft gives < 30.5 and >= 9.5, because feet are shown as whole
    // numbers.
    return maxDepth::sql() + " < " + below + " and " + maxDepth::sql() + " >= " + from;
}

QString key(long long id)
{
    // Picked entries carry their key after a leading space, as in the " 1" and " 3" keys typed
    // below. This builds the same form from a row id.
    return QStringLiteral(" ") + QString::number(id);
}

} // namespace

TEST_F(QueryBuilderTest, CriteriaGiveTheirExactSqlAndFindTheirDives)
{
    // The manual clause keeps rows whose DATATYPE has its low bit clear and is not 8. Of the
    // fixture types 0, 1, 17, 16, 8, 33 and 1, only Manual (0) and ManualGauge (16) pass.
    const QString manual = QStringLiteral(" Where (DATATYPE & 1)=0 and DATATYPE<>8");
    struct Case {
        const char* name;
        std::function<void(Criteria&)> tick;
        QString where;
        std::vector<int> found;
    };
    // Each case ticks a default Criteria and fixes both the where text and the dives it finds. In
    // "air wins over gauge", the gauge item is dropped. Manual (gases 0) and NullGas (20 with NULL
    // tanks) pass the all-below-21 test, Free passes by DATATYPE, and GAUGEDIVE = 0 keeps the
    // gauge dives out.
    const std::vector<Case> cases = {
        {"all", [](Criteria& c) { c.all = true; }, "", {Manual, Nitrox, Gauge, ManualGauge, Dl7, Free, NullGas}},
        {"manual with a depth",
         [](Criteria& c) {
             c.manual = true;
             c.maxDepth = {true, "10", "30"};
         },
         manual + " And " + depthRange("30.5", "9.5"),
         {Manual}},
        {"a depth alone",
         [](Criteria& c) {
             c.maxDepth = {true, "10", "30"};
         },
         " Where " + depthRange("30.5", "9.5"),
         {Manual, Dl7, Free}},
        {"a depth typed the other way round",
         [](Criteria& c) {
             // Bounds typed high to low are swapped, so this gives the same range as the case
             // before.
             c.maxDepth = {true, "30", "10"};
         },
         " Where " + depthRange("30.5", "9.5"),
         {Manual, Dl7, Free}},
        {"metric depth",
         [](Criteria& c) {
             // unitSystem 0 means the bounds are metres, converted to the feet in MDEPTH. A lower
             // bound of 0 m becomes -0.125 ft, so a depth of 0 is still kept.
             c.unitSystem = 0;
             c.maxDepth = {true, "0", "10"};
         },
         // 33 ft shows as 10.1 m, 32 15/16 ft as 10.0 m.
         " Where " + depthRange("33", "-0.125"),
         {Manual, Dl7, Free}},
        {"comma depths are ordered by their value",
         [](Criteria& c) {
             // Decimal commas are read as numbers, and the larger value becomes the upper bound.
             // The widened window of 11.5 to 13.5 ft catches only Free, at 13 ft.
             c.maxDepth = {true, "12,7", "12,5"};
         },
         // Feet are shown whole: 12.5 to 12.7 takes the dives shown as 12 and 13 feet.
         " Where " + depthRange("13.5", "11.5"),
         {Free}},
        {"empty bounds add nothing",
         [](Criteria& c) {
             c.manual = true;
             // A ticked range with both bounds empty is dropped, leaving just the manual clause.
             c.bTime = {true, "", ""};
         },
         manual,
         {Manual, ManualGauge}},
        {"one day",
         [](Criteria& c) {
             c.dateRange = true;
             // Equal from and to dates collapse to a single equality.
             c.fromDate = c.toDate = QDate(2010, 5, 1);
         },
         " Where DIVEDATE = '2010/05/01'",
         {Manual, Nitrox}},
        {"one day after another clause",
         [](Criteria& c) {
             c.manual = true;
             c.dateRange = true;
             c.fromDate = c.toDate = QDate(2010, 5, 1);
         },
         manual + " And DIVEDATE = '2010/05/01'",
         {Manual}},
        {"dates picked the other way round",
         [](Criteria& c) {
             c.dateRange = true;
             c.fromDate = QDate(2011, 1, 1);
             // Dates are reordered too. The range is inclusive, so Gauge on 2010/06/10 and Dl7 on
             // 2011/01/01 both match.
             c.toDate = QDate(2010, 6, 10);
         },
         " Where DIVEDATE >= '2010/06/10' and DIVEDATE <= '2011/01/01'",
         {Gauge, ManualGauge, Dl7}},
        {"air wins over gauge",
         [](Criteria& c) { c.diveMode = c.air = c.gaugeMode = true; },
         " Where ((GAUGEDIVE = 0 And ((FO2 Is Not Null Or FO2GAS2 Is Not Null Or FO2GAS3 Is Not Null) And "
         "(FO2 Is Null Or FO2 < 21) And (FO2GAS2 Is Null Or FO2GAS2 < 21) And (FO2GAS3 Is Null Or FO2GAS3 < 21))) "
         "Or (DATATYPE >= 32))",
         {Manual, Free, NullGas}},
        {"nitrox", [](Criteria& c) { c.diveMode = c.nitrox = true; }, " Where (FO2 >= 21 Or FO2GAS2 >= 21 Or FO2GAS3 >= 21)",
         {Nitrox, Dl7, Free}},
        {"gauge", [](Criteria& c) { c.diveMode = c.gaugeMode = true; }, " Where GAUGEDIVE = -1", {Gauge, ManualGauge}},
        {"free", [](Criteria& c) { c.diveMode = c.freeMode = true; }, " Where DATATYPE >= 32", {Free}},
        {"free after another clause",
         [](Criteria& c) {
             // After another clause, the free test is written as "DATATYPE >=32 " with a trailing
             // space, a different text from the standalone case. The expectation pins that exact
             // form.
             c.pdcModel = true;
             // The model name is looked up to its MODELID. SELL IX gives 6866, which only Free
             // holds.
             c.pdcList = "SELL IX";
             c.diveMode = c.freeMode = true;
         },
         " Where MODELID = 6866 And DATATYPE >=32 ",
         {Free}},
        {"normal",
         [](Criteria& c) { c.diveMode = c.normalMode = true; },
         " Where DATATYPE < 32 And GAUGEDIVE = 0",
         {Manual, Nitrox, Dl7, NullGas}},
        {"mode items count only with the mode ticked",
         [](Criteria& c) {
             // gaugeMode counts only when diveMode is ticked, so here only the manual clause
             // remains.
             c.manual = true;
             c.gaugeMode = true;
         },
         manual,
         {Manual, ManualGauge}},
        {"no deco",
         [](Criteria& c) { c.diveStatus = c.noDeco = true; },
         " Where DECOMDIVE = 0 And VIOLATION = 0 and GAUGEDIVE = 0",
         {Manual, Dl7, Free, NullGas}},
        {"deco", [](Criteria& c) { c.diveStatus = c.deco = true; }, " Where DECOMDIVE = 1", {Nitrox}},
        {"violation", [](Criteria& c) { c.diveStatus = c.viol = true; }, " Where VIOLATION = 1", {Gauge}},
        {"model",
         [](Criteria& c) {
             c.pdcModel = true;
             // MORVO resolves to 6978, which only Nitrox holds.
             c.pdcList = "MORVO";
         },
         " Where MODELID = 6978",
         {Nitrox}},
        {"bottom time",
         [](Criteria& c) {
             // Both ends are inclusive: Nitrox at 40 and ManualGauge at 50 are found along with
             // Manual at 45.
             c.bTime = {true, "40", "50"};
         },
         " Where BTIME <= 50 and BTIME >= 40",
         {Manual, Nitrox, ManualGauge}},
        {"metric temperature",
         [](Criteria& c) {
             c.unitSystem = 0;
             // Celsius bounds typed high to low are reordered and converted to the stored
             // Fahrenheit. 20 C is 68 F and 26 C is 78.8 F, which catches Manual at 77 and Gauge
             // at 70.
             c.temp = {true, "26", "20"};
         },
         " Where TEMP <= 78.8 and TEMP >= 68",
         {Manual, Gauge}},
        {"operator with an apostrophe",
         [](Criteria& c) {
             // The apostrophe is doubled in the literal, so the statement parses and still matches
             // the stored name.
             c.oper = {true, "O'Hara Divers", ""};
         },
         " Where OPERATOR = 'O''Hara Divers'",
         {Manual}},
        {"location with an apostrophe",
         [](Criteria& c) {
             // Although a key is given, the expected SQL selects the location through its escaped
             // name.
             c.location = {true, "Dead Man's Reef", " 1"};
         },
         " Where LOCID IN (Select LOCID from LOCATIONS Where (LOCATIONNAME = 'Dead Man''s Reef'))",
         {Manual}},
        {"site",
         [](Criteria& c) {
             c.site = {true, "North Wall", ""};
         },
         " Where SITEID IN (Select SITEID from DIVESITES Where (DIVESITE = 'North Wall'))",
         {Nitrox}},
        {"gear",
         [](Criteria& c) {
             c.gear = {true, "Cold set", ""};
         },
         " Where GEAR = 'Cold set'",
         {Manual}},
        {"an unticked pick list adds nothing",
         [](Criteria& c) {
             c.manual = true;
             // Text left in an unticked pick list is ignored.
             c.gear = {false, "Cold set", ""};
         },
         manual,
         {Manual, ManualGauge}},
        {"dive type by its key",
         [](Criteria& c) {
             // The type is given by key 3 here and by name alone in the next case; both yield the
             // same subquery.
             c.type = {true, "Wreck", " 3"};
         },
         " Where DIVEDATA.DIVEID IN (Select DIVETYPES.DIVEID from DIVETYPES Where (TYPEID = 3))",
         {Dl7}},
        {"dive type by its name",
         [](Criteria& c) {
             c.type = {true, "Wreck", ""};
         },
         " Where DIVEDATA.DIVEID IN (Select DIVETYPES.DIVEID from DIVETYPES Where (TYPEID = 3))",
         {Dl7}},
        {"the deepest gauge dive",
         [](Criteria& c) {
             c.diveMode = c.gaugeMode = true;
             // An extreme is taken among the dives the other clauses match. The deepest gauge dive
             // is 60 ft, so the equality is on 60, not on Nitrox's 100. Likewise, longest gives 50
             // (ManualGauge) and warmest gives 77 (Manual). Worst visibility is Gauge's 12.3,
             // whose expected literal is written from 12.3f widened to double.
             c.extreme = Extreme::Deepest;
         },
         " Where GAUGEDIVE = -1 And " + maxDepth::sql() + " = 60",
         {Gauge}},
        {"the longest dive", [](Criteria& c) { c.extreme = Extreme::Longest; }, " Where BTIME = 50", {ManualGauge}},
        {"the coldest manual dive has no temperature",
         [](Criteria& c) {
             c.manual = true;
             // Among manual gauge dives only ManualGauge remains, and it has no temperature. No
             // TEMP equality is added, and the extreme drops out.
             c.extreme = Extreme::Coldest;
             c.diveMode = c.gaugeMode = true;
         },
         manual + " And GAUGEDIVE = -1",
         {ManualGauge}},
        {"the worst visibility, a single-precision value",
         [](Criteria& c) { c.extreme = Extreme::Worst; },
         " Where VISIBILITY = " + QString::number(double(12.3f), 'g', QLocale::FloatingPointShortest),
         {Gauge}},
        {"the warmest", [](Criteria& c) { c.extreme = Extreme::Warmest; }, " Where TEMP = 77", {Manual}},
    };
    // SCOPED_TRACE puts the case name in any failure message.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Criteria criteria;
        c.tick(criteria);
        const querybuild::Query q = querybuild::build(criteria, *LogDatabase);
        EXPECT_EQ(q.where, c.where);
        // runs is true whenever at least one criterion was written; "all" counts, even though its
        // where text is empty.
        EXPECT_TRUE(q.runs);
        // The full statement is the where text between a fixed select and a fixed ORDER BY.
        EXPECT_EQ(q.querySql, "Select * from DIVEDATA" + c.where + " ORDER BY DIVEDATE, DIVETIME, DIVENO ;");
        EXPECT_EQ(Found(q.querySql), c.found);
    }
}

// Covers five inputs: nothing ticked, a non-numeric bound, a ticked but empty gear, a buddy key
// with no row in the log, and mode and status items without their parent tick.
TEST_F(QueryBuilderTest, NothingTickedRunsNothing)
{
    for (const auto& tick : std::vector<std::function<void(Criteria&)>> {[](Criteria&) {},
                                                                         [](Criteria& c) {
                                                                             c.maxDepth = {true, "0", "abc"};
                                                                         },
                                                                         [](Criteria& c) {
                                                                             c.gear = {true, "", ""};
                                                                         },
                                                                         [](Criteria& c) {
                                                                             c.buddy = {true, "Nobody", " 9999"};
                                                                         },
                                                                         [](Criteria& c) {
                                                                             c.gaugeMode = c.noDeco = true;
                                                                         }}) {
        Criteria criteria;
        tick(criteria);
        const querybuild::Query q = querybuild::build(criteria, *LogDatabase);
        EXPECT_FALSE(q.runs);
        // With no usable criterion the statement is the bare select, with no ORDER BY.
        EXPECT_EQ(q.querySql, QStringLiteral("Select * from DIVEDATA"));
    }
}

// Two buddies share a name: each is found by the key of the entry picked. A
// person the log no longer holds drops the criterion, and the others apply.
TEST_F(QueryBuilderTest, PeopleAreFoundByThePickedEntrysKey)
{
    // Both Anns share this name, and its apostrophe checks the escaping in the name lookup.
    const QString ann = QStringLiteral("Ann O'Neil");
    struct Case {
        const char* name;
        std::function<void(Criteria&)> tick;
        QString where;
        std::vector<int> found;
    };
    const std::vector<Case> cases = {
        {"the first Ann",
         [&](Criteria& c) {
             c.buddy = {true, ann, key(annFirst)};
         },
         QStringLiteral(" Where DIVEDATA.DIVEID IN (Select DIVEID from BUDDIES Where (BUDDYID = %1))").arg(annFirst),
         {Nitrox}},
        {"the second Ann",
         [&](Criteria& c) {
             c.buddy = {true, ann, key(annSecond)};
         },
         QStringLiteral(" Where DIVEDATA.DIVEID IN (Select DIVEID from BUDDIES Where (BUDDYID = %1))").arg(annSecond),
         {Gauge}},
        {"by name with an apostrophe",
         [&](Criteria& c) {
             // With no key the name is looked up, and the expected key is annFirst's, the first
             // entry with that name.
             c.buddy = {true, ann, ""};
         },
         QStringLiteral(" Where DIVEDATA.DIVEID IN (Select DIVEID from BUDDIES Where (BUDDYID = %1))").arg(annFirst),
         {Nitrox}},
        {"a buddy's key is no captain's",
         [&](Criteria& c) {
             // annFirst was added with type 4 and captains with type 2. A buddy's key given as a
             // captain is not accepted, so only the gear clause remains.
             c.captain = {true, ann, key(annFirst)};
             c.gear = {true, "Cold set", ""};
         },
         " Where GEAR = 'Cold set'",
         {Manual}},
        {"crew",
         [&](Criteria& c) {
             c.crew = {true, "Cy", key(crew)};
         },
         QStringLiteral(" Where DIVEDATA.DIVEID IN (Select DIVEID from CREWS Where (CREWID = %1))").arg(crew),
         {Dl7}},
        {"captain",
         [&](Criteria& c) {
             c.captain = {true, "Cap", key(captain)};
         },
         QStringLiteral(" Where DIVEDATA.DIVEID IN (Select DIVEID from CAPTAIN Where (CAPID = %1))").arg(captain),
         {ManualGauge}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Criteria criteria;
        c.tick(criteria);
        const querybuild::Query q = querybuild::build(criteria, *LogDatabase);
        EXPECT_EQ(q.where, c.where);
        EXPECT_EQ(Found(q.querySql), c.found);
    }

    // The second Ann's record is deleted after the list was filled.
    LogDatabase->execute(QStringLiteral("Delete from USERINFO where USERID = ?"), {annSecond});
    // Same key as in "the second Ann", which now points at no row.
    Criteria criteria;
    criteria.buddy = {true, ann, key(annSecond)};
    criteria.diveMode = criteria.gaugeMode = true;
    const querybuild::Query q = querybuild::build(criteria, *LogDatabase);
    // Only the stale buddy criterion is dropped; the gauge clause is still written and the query
    // still finds its dives.
    EXPECT_EQ(q.where, QStringLiteral(" Where GAUGEDIVE = -1"));
    EXPECT_EQ(Found(q.querySql), std::vector<int>({Gauge, ManualGauge}));
}

// Numbers in the SQL use "." whatever the regional settings.
TEST_F(QueryBuilderTest, BoundsTypedWithADecimalCommaAreWrittenWithAPoint)
{
    // German uses a decimal comma, but the SQL must not.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    Criteria c;
    c.unitSystem = 0;
    // 40,5 is read as 40.5 and written with a point.
    c.bTime = {true, "40,5", "50"};
    // Metric 3.5 to 10 m becomes 11.375 to 33 ft. The upper edge is the same as in the metric
    // depth case above.
    c.maxDepth = {true, "3,5", "10"};
    // A bare "-" is taken as 0 C, giving a lower bound of 32 F, and 25.5 C becomes 77.9 F.
    c.temp = {true, "-", "25,5"};
    const querybuild::Query q = querybuild::build(c, *LogDatabase);
    EXPECT_EQ(q.where,
              " Where " + depthRange("33", "11.375")
                  + QStringLiteral(" And BTIME <= 50 and BTIME >= 40.5 And TEMP <= 77.9 and TEMP >= 32"));
    // Only Manual fits: 30 ft, 45 min and 77 F. The others fail on depth or bottom time, or have
    // no temperature.
    EXPECT_EQ(Found(q.querySql), std::vector<int>({Manual}));
}

TEST_F(QueryBuilderTest, ResultRowsInBothUnitSystems)
{
    // Fetches one dive through a bound parameter and splits its result row into tab-separated
    // cells.
    const auto row = [&](long long id) {
        auto rs = LogDatabase->openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ?"), {id});
        return querybuild::resultRow(*rs).split(u'\t');
    };
    const auto T = [](int n) {
        return Global_Functions::GetText(n);
    };
    // 0.5 ft³/min is 0.5 × about 28.317 L, which is the 14.16 L/min expected in metric below.
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set AIRCONSUMP = 0.5, AIRCONSUMP2 = 0 where DIVEID = ?"),
                         {ids[Manual]});

    // UnitSystem and HourFormat are globals that resultRow reads on each call, so rows fetched
    // after a change show the new units.
    UnitSystem = 1;
    HourFormat = 0;
    QStringList cells = row(ids[Manual]);
    ASSERT_EQ(cells.size(), 16);
    // Manual has model 0, which shows as T(633).
    EXPECT_EQ(cells.mid(0, 5), QStringList({"1", "05/01/2010", "09:00", "1", T(633)}));
    EXPECT_EQ(
        cells.mid(5, 8),
        QStringList({"30 FT", "45 min.", "77 F", "0.5 FT\u00B3/min", " ", " ", T(631) + ", Air", "No Decompression"}));
    EXPECT_EQ(cells.mid(13), QStringList({"Dead Man's Reef", "", QString::number(ids[Manual])}));

    UnitSystem = 0;
    cells = row(ids[Manual]);
    // Metric also switches the date to day first.
    EXPECT_EQ(cells[1], QStringLiteral("01/05/2010"));
    // 30 ft is 9.144 m, shown as 9.1 M; 77 F is 25 C.
    EXPECT_EQ(cells.mid(5, 4), QStringList({"9.1 M", "45 min.", "25 C", "14.16 L/min"}));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Unlike the SQL, the row text follows the default locale's decimal mark.
    EXPECT_EQ(row(ids[Manual]).mid(5, 4), QStringList({"9,1 M", "45 min.", "25 C", "14,16 L/min"}));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Depth 0 is a depth; no temperature leaves its cell empty.
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set MDEPTH = 0 where DIVEID = ?"), {ids[NullGas]});
    cells = row(ids[NullGas]);
    // A depth of 0 is still printed with its unit, while a NULL temperature gives an empty cell.
    EXPECT_EQ(cells[5], QStringLiteral("0 M"));
    EXPECT_EQ(cells[7], QString());
    UnitSystem = 1;
    HourFormat = 1;
    cells = row(ids[NullGas]);
    EXPECT_EQ(cells[5], QStringLiteral("0 FT"));
    EXPECT_EQ(cells[7], QString());
    // HourFormat 1 gives 12-hour time with AM.
    EXPECT_EQ(cells[2], QStringLiteral("09:00 AM"));
    // Model 6787 shows as DRAVONE 2.
    EXPECT_EQ(cells[4], QStringLiteral("DRAVONE 2"));
    // A normal air dive whose second and third tanks are unused shows as air.
    EXPECT_EQ(cells[11], T(631) + ", Air");
    // Gauge, free and deco or violation.
    EXPECT_EQ(row(ids[Gauge])[11], T(330));
    // Gauge has VIOLATION 1, and Nitrox has DECOMDIVE 1.
    EXPECT_EQ(row(ids[Gauge])[12], QStringLiteral("Violation"));
    EXPECT_EQ(row(ids[Nitrox])[12], QStringLiteral("Decompression"));
    EXPECT_EQ(row(ids[Free])[11], T(323));
    // The site is shown through Nitrox's SITEID, and MORVO is its model 6978.
    EXPECT_EQ(row(ids[Nitrox])[14], QStringLiteral("North Wall"));
    EXPECT_EQ(row(ids[Nitrox])[4], QStringLiteral("MORVO"));
}

// modeAndGas takes the gauge flag, data type and three gas fractions as variants, any of which may
// be NULL. Runs without the fixture, so it sets up and closes its own state.
TEST(QueryBuilderModes, ColumnElevenFollowsThreeValuedLogic)
{
    resetLogState();
    Global_Functions::OpenLanguageDB();
    const auto T = [](int n) {
        return Global_Functions::GetText(n);
    };
    using V = dao::Variant;
    struct Case {
        V gauge, type, fo2, gas2, gas3;
        QString text;
    };
    // Traced cases: gauge -1 gives T(330) whatever the type or gases. Type 33 gives T(323), with
    // ", Air" only when the gases are 0. With type 1 and gauge 0, a gas of 32 adds ", Nitrox", and
    // gases at 0 or 20 with a NULL tank add ", Air". A NULL gauge with type 1, or all gases NULL,
    // gives T(631) alone. A NULL type keeps ", Air" but drops nitrox.
    const Case cases[] = {
        {0, 1, 0, 0, 0, T(631) + ", Air"},
        {-1, 1, 0, 0, 0, T(330)},
        {-1, 33, 50, 50, 50, T(330)},
        {0, 1, 32, 0, 0, T(631) + ", Nitrox"},
        {0, 1, 20, V(), 0, T(631) + ", Air"},   // an unused tank says nothing of the gas
        {0, 1, V(), 32, V(), T(631) + ", Nitrox"},
        {0, 1, V(), V(), V(), T(631)},          // no gas recorded: neither
        {0, 33, 32, 0, 0, T(323)},
        {0, 33, 0, 0, 0, T(323) + ", Air"},
        {V(), 33, 0, 0, 0, T(323) + ", Air"}, // free: undecided gauge does not matter
        {V(), 1, 0, 0, 0, T(631)}, // undecided on both counts
        {0, V(), 0, 0, 0, T(631) + ", Air"},
        {0, V(), 32, 0, 0, T(631)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // Each case's expected text doubles as its trace label.
        EXPECT_EQ(querybuild::modeAndGas(c.gauge, c.type, c.fo2, c.gas2, c.gas3), c.text);
    }
    // Closed here because this plain test has no TearDown.
    Global_Functions::CloseLanguageDB();
}

/*
 * Exercises the cylinder helpers against a temporary log: InitDiveCylinders matching or adding
 * catalogue entries for a dive's tanks, SetDiveCylinder, CylinderText, CopyDiveCylinders and
 * ApplyDefaultGear. The fixture builds the DIVEDATA, CYLINDER_SOURCES, DIVE_CYLINDERS, USERINFO
 * and GEARS tables in a new file assigned to the global LogDatabase. It seeds four catalogue
 * entries, IDs 1 to 4. Tests read results back from the tables and from the globals CurrentDive
 * and UnitSystem, with resetLogState run before and after each test.
 */
#include "common/Global_Functions_Air.h"
#include "common/Global_Functions_Cylinders.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace Global_Functions;
using V = dao::Variant;

namespace {

// One CYLINDER_SOURCES row. As the seeds and expected descriptions show, UNITS is 1 for imperial
// entries (psi, cubic feet) and 0 for metric ones (bar, litres). The defaulted == lets whole rows
// be compared, and operator<< prints them on failure.
struct Entry {
    int id;
    QString description;
    float size;
    float pressure;
    int units;
    bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e)
{
    return os << e.id << " '" << e.description.toStdString() << "' " << e.size << " " << e.pressure << " "
              << e.units;
}

// A log with the dive, cylinder, owner and gear tables, open as LogDatabase,
// its catalogue seeded as a new log's is.
class CylindersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        // Each test gets its own file inside the TempDir member, so the tables hold only what
        // SetUp adds.
        LogDatabase = dao::Database::create(dir.file("cylinders.kbk"));
        auto& db = *LogDatabase;
        db.execute("CREATE TABLE DIVEDATA (DIVEID INTEGER PRIMARY KEY AUTOINCREMENT, LIFETIMEDIVENO INT, "
                   "CYLINDERSIZE SINGLE, CYLINDERSIZE2 SINGLE, CYLINDERSIZE3 SINGLE, "
                   "WORKINGPSI SINGLE, WORKINGPSI2 SINGLE, WORKINGPSI3 SINGLE, GEAR TEXT(50) COLLATE NOCASE, "
                   "BELTWEIGHT SINGLE, INTWEIGHT SINGLE, OTHERWEIGHT SINGLE, "
                   "REGULATOR TEXT COLLATE NOCASE, AIRSOURCE TEXT COLLATE NOCASE, BC TEXT COLLATE NOCASE, "
                   "GAUGES TEXT COLLATE NOCASE, SUIT TEXT COLLATE NOCASE, BOOTS TEXT COLLATE NOCASE, "
                   "GLOVES TEXT COLLATE NOCASE, HOOD TEXT COLLATE NOCASE, MASK TEXT COLLATE NOCASE, "
                   "SNORKEL TEXT COLLATE NOCASE, FINS TEXT COLLATE NOCASE)");
        db.execute("CREATE TABLE CYLINDER_SOURCES (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                   "DESCRIPTION TEXT(50) COLLATE NOCASE, SIZE SINGLE, WORKINGPSI SINGLE, UNITS BYTE)");
        // The seeds pair an imperial and a metric entry for each of two tanks: 77.4 and 39.9 cu ft
        // at 3000 psi, and 11.1 and 5.7 l at 207 bar.
        db.execute("INSERT INTO CYLINDER_SOURCES VALUES(1,'Aluminum Luxfer 80',77.4,3000,1)");
        db.execute("INSERT INTO CYLINDER_SOURCES VALUES(2,'AL80',11.1,207,0)");
        db.execute("INSERT INTO CYLINDER_SOURCES VALUES(3,'Aluminum Luxfer 40',39.9,3000,1)");
        db.execute("INSERT INTO CYLINDER_SOURCES VALUES(4,'AL40',5.7,207,0)");
        db.execute("CREATE TABLE DIVE_CYLINDERS (DIVEID INT, CYL1 INT, CYL2 INT, CYL3 INT)");
        db.execute("CREATE TABLE USERINFO (USERID INTEGER PRIMARY KEY AUTOINCREMENT, USERTYPE INT, "
                   "NAME TEXT COLLATE NOCASE, DEFAULTCYLID INT, DEFAULTGEAR TEXT(50) COLLATE NOCASE)");
        db.execute("CREATE TABLE GEARS (NAME TEXT(50) COLLATE NOCASE, REGULATOR TEXT COLLATE NOCASE, "
                   "AIRSOURCE TEXT COLLATE NOCASE, BC TEXT COLLATE NOCASE, GAUGES TEXT COLLATE NOCASE, "
                   "SUIT TEXT COLLATE NOCASE, BOOTS TEXT COLLATE NOCASE, GLOVES TEXT COLLATE NOCASE, "
                   "HOOD TEXT COLLATE NOCASE, MASK TEXT COLLATE NOCASE, SNORKEL TEXT COLLATE NOCASE, "
                   "FINS TEXT COLLATE NOCASE, BELTWEIGHT SINGLE, INTWEIGHT SINGLE, OTHERWEIGHT SINGLE)");
        // -7 is no valid choice. A test that expects 0 here shows that InitDiveCylinders wrote
        // every tank, including tanks with no size.
        CurrentDive.CYL1 = CurrentDive.CYL2 = CurrentDive.CYL3 = -7;
    }
    void TearDown() override
    {
        resetLogState();
        // CylinderTexts switches the default locale to German; restoring it keeps decimal points
        // in the texts of later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Adds a dive with the tanks' sizes and working pressures; gives its DIVEID.
    int addDive(int ltdn, std::array<V, 3> sizes, std::array<V, 3> pressures = {})
    {
        // pressures defaults to three Null variants, so a dive given only sizes has no working
        // pressure.
        LogDatabase->execute("INSERT INTO DIVEDATA (LIFETIMEDIVENO, CYLINDERSIZE, CYLINDERSIZE2, CYLINDERSIZE3, "
                             "WORKINGPSI, WORKINGPSI2, WORKINGPSI3) VALUES (?, ?, ?, ?, ?, ?, ?)",
                             {ltdn, sizes[0], sizes[1], sizes[2], pressures[0], pressures[1], pressures[2]});
        return static_cast<int>(LogDatabase->lastInsertRowId());
    }

    std::vector<Entry> catalogue()
    {
        std::vector<Entry> out;
        auto rs = LogDatabase->openRecordset("Select * from CYLINDER_SOURCES order by ID");
        for (; !rs->eof(); rs->moveNext()) {
            out.push_back({rs->value("ID").toInt(), rs->value("DESCRIPTION").toString(), rs->value("SIZE").toFloat(),
                           rs->value("WORKINGPSI").toFloat(), rs->value("UNITS").toInt()});
        }
        return out;
    }
    std::vector<Entry> addedEntries()
    {
        auto all = catalogue();
        // IDs 1 to 4 are the seeds, so what remains is what InitDiveCylinders added, in ID order.
        all.erase(std::remove_if(all.begin(), all.end(), [](const Entry& e) { return e.id <= 4; }), all.end());
        return all;
    }

    // The dive's DIVE_CYLINDERS rows, each as its three choices.
    std::vector<std::array<V, 3>> choicesOf(int diveId)
    {
        std::vector<std::array<V, 3>> out;
        // Gives every row, not just the first, so a test can see that a later load added no
        // duplicate row.
        auto rs = LogDatabase->openRecordset("Select * from DIVE_CYLINDERS where DIVEID = ?", {diveId});
        for (; !rs->eof(); rs->moveNext())
            out.push_back({rs->value("CYL1"), rs->value("CYL2"), rs->value("CYL3")});
        return out;
    }

    std::array<int32_t, 3> current() const { return {CurrentDive.CYL1, CurrentDive.CYL2, CurrentDive.CYL3}; }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(CylindersTest, ImperialDiveAddsItsCylinderOnce)
{
    // With the catalogue empty, the new entry is its only row, and the whole catalogue can be
    // compared.
    LogDatabase->execute("Delete from CYLINDER_SOURCES");
    const int dive = addDive(1, {80, V(), V()}, {3000, V(), V()});

    // true means something was written: an entry added and the choice row stored. Tanks with no
    // size become 0.
    EXPECT_TRUE(InitDiveCylinders(dive));
    const auto added = catalogue();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], (Entry{added[0].id, "Cylinder 3000PSI/80FT³", 80, 3000, 1}));
    EXPECT_EQ(current(), (std::array<int32_t, 3>{added[0].id, 0, 0}));
    EXPECT_EQ(choicesOf(dive), (std::vector<std::array<V, 3>>{{added[0].id, 0, 0}}));

    // The next load finds the choice and changes nothing.
    EXPECT_FALSE(InitDiveCylinders(dive));
    EXPECT_EQ(catalogue().size(), 1u);
    EXPECT_EQ(current(), (std::array<int32_t, 3>{added[0].id, 0, 0}));
    EXPECT_EQ(choicesOf(dive).size(), 1u);
}

TEST_F(CylindersTest, MetricEntryHoldsTheWaterCapacity)
{
    // UnitSystem 0 makes the new entry metric, although the dive itself holds cubic feet and psi.
    UnitSystem = 0;
    const int dive = addDive(1, {80, V(), V()}, {3000, V(), V()});

    EXPECT_TRUE(InitDiveCylinders(dive));
    const auto added = addedEntries();
    // 3000 psi is 206.84 bar, and 80 cu ft is about 2265 l of gas. 2265 / 206.84 = 10.95, kept to
    // one decimal as 11.
    ASSERT_EQ(added.size(), 1u);
    // 80 cu ft of gas at 206.8 bar fill a cylinder of about 11 l.
    EXPECT_EQ(added[0], (Entry{added[0].id, "Cylinder 206.8BAR/11L", 11.0f, 206.8f, 0}));
    EXPECT_EQ(CurrentDive.CYL1, added[0].id);
    EXPECT_EQ(choicesOf(dive), (std::vector<std::array<V, 3>>{{added[0].id, 0, 0}}));

    // So the dive's SAC is the same whichever entry the diver picks for it:
    // the imperial one in cubic feet, or this one through the metric formula.
    const float imperialSac = CalcSAC(3000, 1000, 3000, 80, 40, 33);
    // The metric formula gives litres per minute at the surface, converted here to cubic feet. The
    // 1% tolerance absorbs the rounding of the entry's size and pressure.
    const float metricSac = LitersToCuFt(static_cast<double>(
        CalcSACMetric(PsiToBar(3000.0), PsiToBar(1000.0), added[0].pressure, added[0].size, 40, FeetToMeters(33.0))));
    EXPECT_NEAR(metricSac, imperialSac, imperialSac * 0.01);

    // The same cylinder shown in imperial units has its own entry.
    UnitSystem = 1;
    // Back in imperial units, the same tank does not reuse the metric entry, so a second entry is
    // added.
    const int other = addDive(2, {80, V(), V()}, {3000, V(), V()});
    EXPECT_TRUE(InitDiveCylinders(other));
    const auto both = addedEntries();
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[1], (Entry{both[1].id, "Cylinder 3000PSI/80FT³", 80, 3000, 1}));
}

TEST_F(CylindersTest, LoadingDivesOfOneCylinderAddsOneEntry)
{
    // Sizes that no single-precision number holds exactly must still find
    // the entry made for the first dive, in both unit systems.
    for (uint8_t units : {uint8_t(0), uint8_t(1)}) {
        // The metric pass runs first. 3442 psi is 237.3 bar and 63.5 cu ft is about 1798 l of gas;
        // 1798 / 237.3 = 7.58, stored as 7.6 l. The second dive must find that rounded entry
        // again.
        UnitSystem = units;
        const size_t before = catalogue().size();
        const int first = addDive(1, {63.5, V(), V()}, {3442, V(), V()});
        const int second = addDive(2, {63.5, V(), V()}, {3442, V(), V()});
        EXPECT_TRUE(InitDiveCylinders(first)) << int(units);
        const auto after = catalogue();
        ASSERT_EQ(after.size(), before + 1) << int(units);
        const int entry = after.back().id;
        EXPECT_EQ(CurrentDive.CYL1, entry) << int(units);
        EXPECT_EQ(choicesOf(first), (std::vector<std::array<V, 3>>{{entry, 0, 0}})) << int(units);

        // false: the second dive has no choice row, but its tank matched an existing entry. So
        // nothing is written, and only CurrentDive is set.
        EXPECT_FALSE(InitDiveCylinders(second)) << int(units);
        EXPECT_EQ(catalogue().size(), before + 1) << int(units);
        EXPECT_EQ(current(), (std::array<int32_t, 3>{entry, 0, 0})) << int(units);
        EXPECT_TRUE(choicesOf(second).empty()) << int(units) << ": a match alone writes nothing";
    }
    // The imperial pass did not reuse the metric entry, so each unit system has its own.
    const auto added = addedEntries();
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[0].description, QString("Cylinder 237.3BAR/7.6L"));
    EXPECT_EQ(added[1].description, QString("Cylinder 3442PSI/63.5FT³"));
}

TEST_F(CylindersTest, SeedEntriesAndMissingPressures)
{
    // Each case is a new dive with one tank. Entries added by earlier cases stay in the catalogue,
    // and CurrentDive.CYL1 names whichever entry was picked or added.
    struct Case { const char* what; uint8_t units; V size; V pressure; QString entry; };
    // A Null or 0 working pressure reads as 3000 psi, or 207 bar in metric: 41.7 cu ft is about
    // 1181 l, and /207 gives 5.7 l, which matches AL40. At 207 bar, 80 cu ft gives 10.9 l. At
    // 206.8 bar, 77.4 cu ft gives 10.6 l, which misses AL80's 11.1 l.
    const std::vector<Case> cases = {
        {"a seed matches a single-precision size", 1, 77.4, 3000, "Aluminum Luxfer 80"},
        {"Null working pressure: 3000 psi", 1, 39.9, V(), "Aluminum Luxfer 40"},
        {"zero working pressure: 3000 psi", 1, 39.9, 0, "Aluminum Luxfer 40"},
        {"metric, Null working pressure: 207 bar", 0, 41.7, V(), "AL40"},
        {"metric without a match", 0, 77.4, 3000, "Cylinder 206.8BAR/10.6L"},
        {"metric, zero working pressure", 0, 80, 0, "Cylinder 207BAR/10.9L"},
    };
    for (const auto& c : cases) {
        UnitSystem = c.units;
        const int dive = addDive(1, {c.size, V(), V()}, {c.pressure, V(), V()});
        // The result is ignored because some cases add an entry and others only match one.
        InitDiveCylinders(dive);
        auto rs = LogDatabase->openRecordset("Select DESCRIPTION from CYLINDER_SOURCES where ID = ?", {CurrentDive.CYL1});
        ASSERT_FALSE(rs->eof()) << c.what;
        EXPECT_EQ(rs->value("DESCRIPTION").toString(), c.entry) << c.what;
    }
}

TEST_F(CylindersTest, TanksWithAChoiceOrWithoutASizeStayAsTheyAre)
{
    // Tank 1 keeps its stored choice 3, although its 77.4 cu ft would match seed 1. Tank 2 needs a
    // new entry, and tank 3 has size 0.
    const int dive = addDive(1, {77.4, 80, 0}, {3000, 3000, 3000});
    LogDatabase->execute("INSERT INTO DIVE_CYLINDERS VALUES (?, 3, NULL, NULL)", std::vector<V>{dive});
    const int bare = addDive(2, {V(), 0, V()});

    EXPECT_TRUE(InitDiveCylinders(dive));
    const auto added = addedEntries();
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].description, QString("Cylinder 3000PSI/80FT³"));
    EXPECT_EQ(current(), (std::array<int32_t, 3>{3, added[0].id, 0}));
    // The existing row is updated in place, so the dive still has one row.
    EXPECT_EQ(choicesOf(dive), (std::vector<std::array<V, 3>>{{3, added[0].id, 0}}));

    // Null and 0 sizes give nothing to store: the call returns false, every tank is 0 and no row
    // is written.
    EXPECT_FALSE(InitDiveCylinders(bare));
    EXPECT_EQ(current(), (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_TRUE(choicesOf(bare).empty());
}

TEST_F(CylindersTest, AllTanksMatchingWritesNothing)
{
    // Tank 3's Null pressure counts as 3000 psi, so the three tanks match seeds 1, 3 and 1.
    const int dive = addDive(1, {77.4, 39.9, 77.4}, {3000, 3000, V()});
    EXPECT_FALSE(InitDiveCylinders(dive));
    EXPECT_EQ(current(), (std::array<int32_t, 3>{1, 3, 1}));
    EXPECT_TRUE(choicesOf(dive).empty());
    EXPECT_EQ(catalogue().size(), 4u);
}

TEST_F(CylindersTest, FailedLoadLeavesLogAndChoicesAsTheyWere)
{
    const int dive = addDive(1, {80, 100, V()}, {3000, 3442, V()});
    // The trigger makes the write of the choice row fail after entries for both unmatched tanks
    // have been added.
    LogDatabase->execute("CREATE TRIGGER refuse BEFORE INSERT ON DIVE_CYLINDERS "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(InitDiveCylinders(dive), dao::DaoError);
    EXPECT_EQ(catalogue().size(), 4u) << "entries added before the failure are rolled back";
    // The selection ends at 0 for each tank, not at -7 and not at the entries that were rolled
    // back.
    EXPECT_EQ(current(), (std::array<int32_t, 3>{0, 0, 0}));

    LogDatabase->execute("DROP TRIGGER refuse");
    EXPECT_TRUE(InitDiveCylinders(dive));
    EXPECT_EQ(addedEntries().size(), 2u);

    // A DIVEID with no DIVEDATA row throws rather than returning false.
    EXPECT_THROW(InitDiveCylinders(dive + 100), dao::DaoError) << "a dive that does not exist";
}

TEST_F(CylindersTest, SetDiveCylinderStoresOneTank)
{
    const int dive = addDive(1, {});
    // Index 0, 1 and 2 select CYL1, CYL2 and CYL3. The first call creates the row with the other
    // two columns Null; later calls change only their own column in that same row.
    SetDiveCylinder(dive, 4, 1);
    EXPECT_EQ(choicesOf(dive), (std::vector<std::array<V, 3>>{{V(), 4, V()}}));
    SetDiveCylinder(dive, 2, 0);
    SetDiveCylinder(dive, 0, 1);
    SetDiveCylinder(dive, 3, 2);
    EXPECT_EQ(choicesOf(dive), (std::vector<std::array<V, 3>>{{2, 0, 3}}));

    const int other = addDive(2, {});
    // Out-of-range indexes throw, and no row is created.
    for (int badIndex : {-1, 3}) {
        EXPECT_THROW(SetDiveCylinder(other, 1, badIndex), dao::DaoError) << badIndex;
        EXPECT_TRUE(choicesOf(other).empty()) << badIndex;
    }
}

TEST_F(CylindersTest, CylinderTexts)
{
    // Tank 1 picks metric seed 2, tank 2 picks imperial seed 1, and tank 3 is 0, meaning none.
    const int dive = addDive(1, {80, 80, 80}, {2400, 2400, 2400});
    LogDatabase->execute("INSERT INTO DIVE_CYLINDERS VALUES (?, 2, 1, 0)", std::vector<V>{dive});
    const int withDeleted = addDive(2, {});
    LogDatabase->execute("INSERT INTO DIVE_CYLINDERS VALUES (?, 99, NULL, 4)", std::vector<V>{withDeleted});
    const int withoutRow = addDive(3, {});

    struct Case { int dive; int tank; int kind; QString text; };
    // Kind 1 gives the entry's description, kind 2 its size and kind 3 its working pressure, each
    // with the unit set by the entry's UNITS. Any other kind, a missing row or a missing entry
    // gives an empty text.
    const std::vector<Case> cases = {
        {dive, 1, 1, "AL80"},
        {dive, 1, 2, "11.1 L"},
        {dive, 1, 3, "207 BAR"},
        {dive, 2, 1, "Aluminum Luxfer 80"},
        {dive, 2, 2, "77.4 FT³"},
        {dive, 2, 3, "3000 PSI"},  // the catalogue's pressure, not the dive's 2400
        {dive, 3, 1, ""},          // no cylinder picked
        {dive, 1, 4, ""},
        {dive, 1, 0, ""},
        {dive, 4, 1, ""},          // no such tank: the query fails, no error escapes
        {withDeleted, 1, 1, ""},   // the picked entry is gone
        {withDeleted, 2, 2, ""},
        {withDeleted, 3, 2, "5.7 L"},
        {withoutRow, 1, 1, ""},
        {999, 1, 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CylinderText(c.dive, c.tank, c.kind), c.text) << c.dive << " tank " << c.tank << " kind " << c.kind;

    // Numbers follow the default locale, so a German one shows a decimal comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(CylinderText(dive, 1, 2), QString("11,1 L"));

    // With no open log, the call returns an empty text instead of failing.
    LogDatabase.reset();
    EXPECT_EQ(CylinderText(dive, 1, 1), QString());
}

TEST_F(CylindersTest, DefaultCylinderForAllThreeTanks)
{
    // CopyDiveCylinders takes a LIFETIMEDIVENO, not a DIVEID; 7 and 8 are the numbers given here.
    const int fresh = addDive(7, {});
    const int used = addDive(8, {});
    LogDatabase->execute("INSERT INTO DIVE_CYLINDERS VALUES (?, 1, 2, 0)", std::vector<V>{used});
    DefaultCylinderID = 3;

    // The dive with no row gets one, and the dive with {1, 2, 0} has its row replaced. 99 matches
    // no dive, so only two rows exist afterwards.
    CopyDiveCylinders(7);
    CopyDiveCylinders(8);
    CopyDiveCylinders(99);
    EXPECT_EQ(choicesOf(fresh), (std::vector<std::array<V, 3>>{{3, 3, 3}}));
    EXPECT_EQ(choicesOf(used), (std::vector<std::array<V, 3>>{{3, 3, 3}}));
    EXPECT_EQ(LogDatabase->scalar("Select COUNT(*) from DIVE_CYLINDERS").toInt(), 2);
}

TEST_F(CylindersTest, DefaultGearSet)
{
    auto& db = *LogDatabase;
    // The eleven gear columns in the order GEARS holds them after NAME; the three weights follow.
    const QStringList items = {"REGULATOR", "AIRSOURCE", "BC", "GAUGES", "SUIT", "BOOTS",
                               "GLOVES", "HOOD", "MASK", "SNORKEL", "FINS"};
    // Adds a GEARS row: the name, then each item as prefix plus column name, then the weights 12,
    // Null and 2.5.
    auto addSet = [&](const QString& name, const QString& prefix) {
        std::vector<V> values{name};
        for (const QString& item : items)
            values.push_back(prefix + " " + item);
        values.push_back(12);
        values.push_back(V());  // a Null weight is copied as Null
        values.push_back(2.5);
        db.execute("INSERT INTO GEARS VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", values);
    };
    addSet("Joe's Set", "Warm");
    addSet("NONE", "Nothing");
    addSet("None", "Plain");
    // A USERTYPE 4 row whose default is 'None'. The expectations below show that only the USERTYPE
    // 1 row's default is applied.
    db.execute("INSERT INTO USERINFO (USERTYPE, NAME, DEFAULTGEAR) VALUES (4, 'Buddy', 'None')");

    auto diveGear = [&](int ltdn) {
        auto rs = db.openRecordset("Select * from DIVEDATA where LIFETIMEDIVENO = ?", {ltdn});
        QStringList out{rs->value("GEAR").toStringOr("<null>")};
        for (const QString& item : items)
            out << rs->value(item).toStringOr("<null>");
        for (const char* w : {"BELTWEIGHT", "INTWEIGHT", "OTHERWEIGHT"})
            out << rs->value(w).toStringOr("<null>");
        return out;
    };
    // Replaces the owner row with one carrying defaultGear, then adds a dive under ltdn that
    // already holds a gear name, a regulator and a weight. It applies the default and reads the
    // dive back.
    auto applyWithOwnerDefault = [&](const V& defaultGear, int ltdn) {
        db.execute("Delete from USERINFO where USERTYPE = 1");
        db.execute("INSERT INTO USERINFO (USERTYPE, NAME, DEFAULTGEAR) VALUES (1, 'Owner', ?)", {defaultGear});
        db.execute("INSERT INTO DIVEDATA (LIFETIMEDIVENO, GEAR, REGULATOR, INTWEIGHT) VALUES (?, 'Decoder', 'Old', 4)",
                   std::vector<V>{ltdn});
        ApplyDefaultGear(ltdn);
        return diveGear(ltdn);
    };
    // What the dive holds when no set is applied: its own GEAR and REGULATOR, the ten other items
    // Null, and only INTWEIGHT set.
    const QStringList untouched = [&] {
        QStringList l{"Decoder", "Old"};
        for (int i = 1; i < items.size(); ++i)
            l << "<null>";
        return l << "<null>" << "4" << "<null>";
    }();

    // A set is copied whole: its name into GEAR, every item over the dive's own values, and its
    // Null weight over the dive's INTWEIGHT of 4.
    QStringList joe{"Joe's Set"};
    for (const QString& item : items)
        joe << "Warm " + item;
    joe << "12" << "<null>" << "2.5";
    EXPECT_EQ(applyWithOwnerDefault("Joe's Set", 1), joe) << "an apostrophe in the name";

    QStringList plain{"None"};
    for (const QString& item : items)
        plain << "Plain " + item;
    plain << "12" << "<null>" << "2.5";
    db.execute("Delete from GEARS where NAME = 'NONE' and REGULATOR like 'Nothing*'");
    EXPECT_EQ(applyWithOwnerDefault("None", 2), plain) << "only the capitals NONE mean no set";

    // With the capitals set first in the table, the name finds it and it is refused.
    db.execute("Delete from GEARS");
    addSet("NONE", "Nothing");
    addSet("None", "Plain");
    // NONE, Null, empty text and a set name that no longer exists each leave the dive as it was.
    EXPECT_EQ(applyWithOwnerDefault("NONE", 3), untouched);
    EXPECT_EQ(applyWithOwnerDefault(V(), 4), untouched);
    EXPECT_EQ(applyWithOwnerDefault("", 5), untouched);
    EXPECT_EQ(applyWithOwnerDefault("Gone", 6), untouched) << "a default set that no longer exists";
    db.execute("Delete from USERINFO");
    // With USERINFO empty, there is no owner default to apply.
    db.execute("INSERT INTO DIVEDATA (LIFETIMEDIVENO, GEAR, REGULATOR, INTWEIGHT) VALUES (7, 'Decoder', 'Old', 4)");
    ApplyDefaultGear(7);
    EXPECT_EQ(diveGear(7), untouched) << "no owner row";
    ApplyDefaultGear(99);  // no such dive: nothing to do
}

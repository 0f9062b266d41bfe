// The empty-log template: every table and column the log's readers and
// writers use, the indexes they seek on, the defaults new rows rely on and the
// reference rows; the reference and raw-image archive templates beside it.
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "tests/logdb/LogdbTestSupport.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>
#include <map>

using namespace logdbtest;

namespace {

// Every table of the log with its columns, as the log's tables are described
// to the rest of the program.
const std::map<QString, QStringList>& expectedSchema()
{
    // Built once on the first call as a function-local static and shared by the template test and
    // the shipped-template test. Each column list is one space-separated string split on single
    // spaces, so a doubled space would add an empty column name and fail the comparison. std::map
    // keeps the tables in name order, so failures are reported alphabetically.
    static const std::map<QString, QStringList> schema = {
        {"DIVEDATA",
         QString("DIVEID LIFETIMEDIVENO DIVENO DIVEDATE DIVETIME MODELID MODELSERNO FIRMWAREREV DATATYPE "
                 "CUSTDATA5 CUSTDATA1 CUSTDATA2 BTIME CUSTDATA3 STIME BTIME1 BTIME2 BTIME3 MDEPTH TDEPTH "
                 "AVGDEPTH AVGDEPTH1 AVGDEPTH2 AVGDEPTH3 TEMP MINIMUM AIR SURFACE FO2 FO2GAS2 FO2GAS3 "
                 "TANK1ON TANK2ON TANK3ON TID1 TID2 TID3 RECVON SPSI SPSI2 SPSI3 EPSI EPSI2 EPSI3 "
                 "CYLINDERSIZE CYLINDERSIZE2 CYLINDERSIZE3 WORKINGPSI WORKINGPSI2 WORKINGPSI3 AIRCONSUMP "
                 "AIRCONSUMP2 AIRCONSUMP3 RLOWBATT XLOWBATT XLOWBATT2 XLOWBATT3 SNAPSHOT GAUGEDIVE "
                 "DECOMDIVE VIOLATION VARI N1 N2 N3 N4 N5 N6 N7 N8 N9 N10 OTUD OTUS PSIGROUPIN PSIGROUPOUT "
                 "LOCID SITEID CURRENT SURF SURGE TIDE SWELL CURRENT_FT SURF_FT SURGE_FT TIDE_FT SWELL_FT "
                 "VISIBILITY ALTITUDE RESORT OPERATOR DIVEBOAT GPS HIGHLIGHTS DIRECTIONS MEMO GEAR "
                 "REGULATOR AIRSOURCE BC GAUGES SUIT BOOTS GLOVES HOOD MASK SNORKEL FINS BELTWEIGHT "
                 "INTWEIGHT OTHERWEIGHT DELETED LANGUAGE")
             .split(' ')},
        {"DIVEDETAILS",
         QString("DIVEID ORDNO BTIME DEPTH FO2 SWITCHED TANKNO NEWSPSI OLDEPSI TEMP ATRM TLBG O2BG VARI "
                 "VSTATUS NTIME SDEPTH LOSTLINK")
             .split(' ')},
        {"DIVE_DC_SETTINGS",
         QString("DIVEID HOUR AUDIBLEALARM RECEIVER UNITS FO2 GAUGE CONSERVE WATER MAXNIBG MAXATRBG DTR "
                 "MAXDEPTH EDT PO2 TURNPSI ENDPSI BACKLIGHT DIVESAMPLE ALTTIME SAFETYTIME SAFETYDEPTH "
                 "ALARMDURATION ALTITUDESAMPLING TMT23USE BUDTID1 BUDTID2 EDTALARM MAXDEPTH1 MAXDEPTH2 "
                 "MAXDEPTH3 DEPTH1ALARM DEPTH2ALARM DEPTH3ALARM MAXDEPTH_M MAXDEPTH1_M MAXDEPTH2_M "
                 "MAXDEPTH3_M SAFETYDEPTH_M TURNPSI_M ENDPSI_M RESERVED1 RESERVED2 RESERVED3 RESERVED4 "
                 "RESERVED5 DEEPSTOP PO21 PO22 PO23 NDL DATES")
             .split(' ')},
        {"DC_SETTINGS",
         QString("DCID DCSERIALNO HOUR AUDIBLEALARM RECEIVER UNITS FO2 GAUGE CONSERVE WATER MAXNIBG MAXATRBG "
                 "DTR MAXDEPTH EDT PO2 TURNPSI ENDPSI BACKLIGHT DIVESAMPLE ALTTIME SAFETYTIME SAFETYDEPTH "
                 "ALARMDURATION ALTITUDESAMPLING TANK1ON TANK2ON TANK3ON TID1 TID2 TID3 SYSTEMCLOCK "
                 "FIRMWAREREV TMT23USE BUDTID1 BUDTID2 EDTALARM MAXDEPTH1 MAXDEPTH2 MAXDEPTH3 DEPTH1ALARM "
                 "DEPTH2ALARM DEPTH3ALARM MAXDEPTH_M MAXDEPTH1_M MAXDEPTH2_M MAXDEPTH3_M SAFETYDEPTH_M "
                 "TURNPSI_M ENDPSI_M RESERVED1 RESERVED2 RESERVED3 RESERVED4 RESERVED5 DEEPSTOP PO21 PO22 "
                 "PO23 NDL DATES")
             .split(' ')},
        {"DC_PROPERTIES", QString("MODELID MODELNAME MANUFACTURING MAXVARI MAXTLBG MAXO2BG MAXATRBG MAXDEPTH").split(' ')},
        {"DL7_TABLE8", QString("MODELID MODELNAME MANUFACTURING DCRID").split(' ')},
        {"DUMMY", QString("PRODUCT VERSION").split(' ')},
        {"UNITS_OF_MEASUREMENT", QString("DEPTH PRESSURE DATE WEIGHT CYLINDER TIME TEMP").split(' ')},
        {"USERINFO",
         QString("USERID USERTYPE NAME ADDRESS1 ADDRESS2 CITY STATE COUNTRY ZIPCODE HOME EMAIL CONTACTNAME "
                 "CONTACTPHONE PHYSICIAN MEDPHONE INSURANCE POLICY BLOODTYPE ALLERGIES DEFAULTCYLID DEFAULTGEAR")
             .split(' ')},
        {"BUDDIES", {"DIVEID", "BUDDYID"}},
        {"CAPTAIN", {"DIVEID", "CAPID"}},
        {"CREWS", {"DIVEID", "CREWID"}},
        {"LICENSES", QString("ID USERID DATES LEVELS AGENCY INSTRUCTOR CERTNO").split(' ')},
        {"LOCATIONS", QString("LOCID LOCATIONNAME CITY PROVINCE COUNTRY").split(' ')},
        {"DIVESITES", {"SITEID", "DIVESITE"}},
        {"DIVETYPEDATA", {"ID", "TYPEDATA"}},
        {"DIVETYPES", {"DIVEID", "TYPEID"}},
        {"CURRENTS", {"ID", "CURRENT"}},
        {"SURGES", {"ID", "SURGE"}},
        {"SURFS", {"ID", "SURF"}},
        {"SWELLS", {"ID", "SWELL"}},
        {"TIDES", {"ID", "TIDE"}},
        {"RESORTS", {"NAME"}},
        {"OPERATORS", {"NAME"}},
        {"DIVEBOATS", {"NAME"}},
        {"GPSS", {"NAME"}},
        {"GEARS",
         QString("NAME REGULATOR AIRSOURCE BC GAUGES SUIT BOOTS GLOVES HOOD MASK SNORKEL FINS BELTWEIGHT "
                 "INTWEIGHT OTHERWEIGHT")
             .split(' ')},
        {"REGULATORS", {"NAME"}},
        {"ALTAIRSOURCE", {"NAME"}},
        {"BCS", {"NAME"}},
        {"GAUGES", {"NAME"}},
        {"SUITS", {"NAME"}},
        {"BOOTS", {"NAME"}},
        {"GLOVES", {"NAME"}},
        {"HOODS", {"NAME"}},
        {"MASKS", {"NAME"}},
        {"SNORKELS", {"NAME"}},
        {"FINS", {"NAME"}},
        {"ACCESSORYDATA", {"ID", "ACCESSORY"}},
        {"ACCESSORY", {"ACCESSORYID", "GEAR", "DIVEID"}},
        {"CYLINDER_SOURCES", QString("ID DESCRIPTION SIZE WORKINGPSI UNITS").split(' ')},
        {"DIVE_CYLINDERS", QString("DIVEID CYL1 CYL2 CYL3").split(' ')},
        {"PHOTOS", {"DIVEID", "PATH", "CAPTION"}},
    };
    // Returned by const reference to the static, so every caller compares against the same map.
    return schema;
}

// Each test builds a fresh log from the template in its own temporary directory, so rows inserted
// by one test never reach another.
class TemplateLog : public ::testing::Test {
protected:
    void SetUp() override { db = testsupport::makeLog(dir.file("new.kbk")); }
    testsupport::TempDir dir;
    // Declared after dir, so it is destroyed first and the log is closed before the directory goes
    // away.
    dao::DatabasePtr db;
};

// Takes the first field whose name matches without regard to letter case. It returns Unknown when
// the column is missing, so a missing column fails the type check with a message instead of
// reading past the table's fields.
dao::FieldType typeOf(dao::Database& db, const QString& table, const QString& column)
{
    for (const auto& f : db.tableDef(table).fields)
        if (f.name.compare(column, Qt::CaseInsensitive) == 0)
            return f.type;
    return dao::FieldType::Unknown;
}

} // namespace

TEST_F(TemplateLog, HasEveryTableAndColumnAndNothingElse)
{
    const auto& schema = expectedSchema();
    // Together with the count of 43 below and the check that every map table exists, this proves
    // the log has no table the map lacks and the map has no table the log lacks.
    ASSERT_EQ(schema.size(), 43u);
    for (const auto& [table, columns] : schema) {
        ASSERT_TRUE(db->tableExists(table)) << table.toStdString();
        QStringList actual = columnsOf(*db, table);
        QStringList expected = columns;
        // Both lists are sorted, so only the set of names counts (duplicates included), not the
        // order of the template's columns.
        actual.sort();
        expected.sort();
        EXPECT_EQ(actual, expected) << table.toStdString();
    }
    QStringList tables = db->tableNames();
    // SQLite's own bookkeeping tables start with sqlite_ and are not part of the template, so they
    // are dropped before counting.
    tables.removeIf([](const QString& t) { return t.startsWith("sqlite_"); });
    EXPECT_EQ(tables.size(), 43);
}

TEST_F(TemplateLog, ColumnsWithAFixedTypeHaveIt)
{
    using T = dao::FieldType;
    struct Case { const char* table; const char* column; T type; };
    // Only columns whose type readers or writers depend on are listed. Every other column may keep
    // any type the template gives it.
    const Case cases[] = {
        {"DIVEDATA", "DIVEID", T::Counter},        {"DIVEDATA", "LIFETIMEDIVENO", T::Long},
        {"DIVEDATA", "DIVENO", T::Integer},        {"DIVEDATA", "DIVEDATE", T::Text},
        {"DIVEDATA", "DATATYPE", T::Byte},         {"DIVEDATA", "TANK1ON", T::Boolean},
        {"DIVEDATA", "GAUGEDIVE", T::Boolean},     {"DIVEDATA", "RECVON", T::Boolean},
        {"DIVEDATA", "AIRCONSUMP2", T::Single},    {"DIVEDATA", "WORKINGPSI3", T::Single},
        {"DIVEDATA", "AVGDEPTH1", T::Single},      {"DIVEDATA", "BTIME3", T::Long},
        {"DIVEDATA", "N1", T::Double},             {"DIVEDETAILS", "SWITCHED", T::Boolean},
        {"DIVEDETAILS", "LOSTLINK", T::Boolean},   {"DIVEDETAILS", "BTIME", T::Long},
        {"DIVE_DC_SETTINGS", "DIVEID", T::Long},   {"DIVE_DC_SETTINGS", "SAFETYDEPTH_M", T::Byte},
        {"DIVE_DC_SETTINGS", "DTR", T::Integer},   {"DC_SETTINGS", "SAFETYDEPTH_M", T::Integer},
        {"DC_SETTINGS", "BUDTID1", T::Long},       {"DC_SETTINGS", "PO21", T::Integer},
        {"DC_SETTINGS", "DATES", T::Byte},         {"DL7_TABLE8", "MODELID", T::Long},
        {"DL7_TABLE8", "DCRID", T::Text},          {"USERINFO", "DEFAULTCYLID", T::Long},
        {"USERINFO", "DEFAULTGEAR", T::Text},      {"LICENSES", "ID", T::Counter},
        {"LICENSES", "CERTNO", T::Text},           {"CYLINDER_SOURCES", "ID", T::Counter},
        {"CYLINDER_SOURCES", "SIZE", T::Single},   {"CYLINDER_SOURCES", "UNITS", T::Byte},
        {"DIVE_CYLINDERS", "CYL2", T::Long},       {"LOCATIONS", "LOCID", T::Counter},
        {"DIVESITES", "SITEID", T::Counter},       {"USERINFO", "USERID", T::Counter},
    };
    // EXPECT rather than ASSERT, so one run reports every wrong type, not just the first.
    for (const Case& c : cases)
        EXPECT_EQ(typeOf(*db, c.table, c.column), c.type) << c.table << "." << c.column;

    // Text widths that the program's values are cut to or checked against.
    struct Width { const char* table; const char* column; int size; };
    // "Product" and "Version" are written in mixed case on purpose. The lookup below ignores case,
    // so they still match the template's columns.
    const Width widths[] = {
        {"DIVEDATA", "DIVEDATE", 10},    {"DIVEDATA", "DIVETIME", 5},     {"DIVEDATA", "FIRMWAREREV", 2},
        {"DL7_TABLE8", "DCRID", 50},     {"DL7_TABLE8", "MODELNAME", 50}, {"DUMMY", "Product", 6},
        {"DUMMY", "Version", 8},         {"LICENSES", "CERTNO", 20},      {"LICENSES", "DATES", 10},
        {"USERINFO", "DEFAULTGEAR", 50},
    };
    for (const Width& w : widths) {
        // Stays -1 when the column is not found, so a missing column shows up as width -1 against
        // the expected width.
        int size = -1;
        for (const auto& f : db->tableDef(w.table).fields)
            if (f.name.compare(w.column, Qt::CaseInsensitive) == 0)
                size = f.size;
        EXPECT_EQ(size, w.size) << w.table << "." << w.column;
    }
}

// The index names are the names code passes to setIndex. A renamed index would fail there at run
// time, not when the template is built.
TEST_F(TemplateLog, NamedIndexesForSeeksAndTheWorkloadExist)
{
    struct Case { const char* table; const char* index; };
    const Case cases[] = {
        {"LOCATIONS", "LOCID"},         {"LOCATIONS", "LOCATIONNAME"},   {"DIVESITES", "SITEID"},
        {"DIVESITES", "DIVESITE"},      {"ACCESSORYDATA", "ACCESSORY"},  {"DIVEDATA", "LIFETIMEDIVENO"},
        {"DIVEDETAILS", "DIVEID"},      {"DIVE_DC_SETTINGS", "DIVEID"},  {"BUDDIES", "DIVEID"},
        {"CAPTAIN", "DIVEID"},          {"CREWS", "DIVEID"},             {"DIVETYPES", "DIVEID"},
        {"PHOTOS", "DIVEID"},           {"ACCESSORY", "DIVEID"},         {"DIVE_CYLINDERS", "DIVEID"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(db->indexExists(c.table, c.index)) << c.table << " " << c.index;

    // A seek by name finds the row, whatever the letter case.
    db->execute("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES ('Blue Hole')");
    // Opens the table itself rather than a query, because seek works through a named index on a
    // table recordset.
    auto rs = db->openTable("LOCATIONS");
    rs->setIndex("LOCATIONNAME");
    // The row was stored as "Blue Hole" and is sought as "BLUE HOLE". A match means the
    // LOCATIONNAME index compares without regard to case.
    rs->seek("=", {dao::Variant("BLUE HOLE")});
    // ASSERT, so the value is never read from a recordset that found nothing.
    ASSERT_FALSE(rs->noMatch());
    EXPECT_EQ(rs->value("LOCATIONNAME").toString(), "Blue Hole");
}

TEST_F(TemplateLog, NewRowsStartWithTheDefaultsTheirReadersNeed)
{
    // A dive entered by hand: only the columns the shell sets.
    const long long id = testsupport::addDive(*db, {{"LIFETIMEDIVENO", 1}, {"DIVENO", 1}, {"DIVEDATE", "2024/05/01"},
                                                    {"DIVETIME", "10:00"}, {"STIME", "00:00"}, {"MODELID", 0},
                                                    {"MODELSERNO", 0}, {"DATATYPE", 0}});
    // Null: a dive entered by hand never starts the stored-dive upgrade.
    EXPECT_TRUE(testsupport::diveValue(*db, id, "CUSTDATA5").isNull());
    // Each flag must be a stored 0 and not Null, because readers test the flag's value and a Null
    // would fail the first check even before the comparison.
    for (const char* flag : {"TANK1ON", "TANK2ON", "TANK3ON", "RECVON", "GAUGEDIVE"}) {
        const dao::Variant v = testsupport::diveValue(*db, id, flag);
        ASSERT_FALSE(v.isNull()) << flag;
        EXPECT_EQ(v.toInt(), 0) << flag;
    }
    EXPECT_EQ(testsupport::diveValue(*db, id, "CUSTDATA2").toInt(), 0);
    EXPECT_EQ(testsupport::diveValue(*db, id, "CUSTDATA3").toInt(), 0);
    // Keys start above zero, so a key of 0 is never a real dive.
    EXPECT_GT(id, 0);

    // A sample column its writer leaves out reads as 0.
    db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, BTIME) VALUES (?, 1, 2)", {dao::Variant(id)});
    auto rs = db->openRecordset("Select * from DIVEDETAILS where DIVEID = " + QString::number(id));
    // Only DIVEID, ORDNO and BTIME were written. Every other sample column must come back as a
    // non-null 0 from the template's defaults.
    for (const char* column : {"DEPTH", "FO2", "SWITCHED", "TANKNO", "NEWSPSI", "OLDEPSI", "TEMP", "ATRM", "TLBG",
                               "O2BG", "VARI", "VSTATUS", "NTIME", "SDEPTH", "LOSTLINK"}) {
        ASSERT_FALSE(rs->value(column).isNull()) << column;
        EXPECT_EQ(rs->value(column).toInt(), 0) << column;
    }
    // Two gas switches before the first sample may share ORDNO 0.
    db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, SWITCHED) VALUES (?, 0, -1)", {dao::Variant(id)});
    db->execute("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, SWITCHED) VALUES (?, 0, -1)", {dao::Variant(id)});
    // Counts the whole table. The row added above has ORDNO 1, so 2 means both ORDNO-0 rows were
    // stored and no unique key spans DIVEID and ORDNO.
    EXPECT_EQ(count(*db, "Select count(*) from DIVEDETAILS where ORDNO = 0"), 2);

    // A deleted dive's key is never given again.
    db->execute("Delete * from DIVEDATA");
    // The only dive ever added had key id. After every dive row is deleted, the next key must
    // still exceed it: if id was 1, the new key must be 2 or more, not 1 again.
    EXPECT_GT(testsupport::addDive(*db, {{"LIFETIMEDIVENO", 1}}), id);
}

// The import of older-generation logs writes a buddy by column position (the
// name, then sixteen texts) and carries DELETED and LANGUAGE into each dive.
TEST_F(TemplateLog, TakesTheRowsOfTheOlderGenerationImport)
{
    // Fields are set by position, as the import does. The count below passes only if field 0 is
    // NAME and ADDRESS1 and ALLERGIES fall among fields 1 to 16. So this test pins the template's
    // column order, which the schema test ignores because it sorts.
    auto people = db->openTable("USERINFO");
    ASSERT_NO_THROW({
        people->addNew();
        people->setValue(people->fieldName(0), "Jo Buddy");
        for (int i = 1; i <= 16; ++i)
            people->setValue(people->fieldName(i), "");
        people->setValue("USERTYPE", 4);
        people->update();
    });
    // USERID > 0 shows the counter filled the key, although the writer never set it.
    EXPECT_EQ(count(*db, "Select count(*) from USERINFO where NAME = 'Jo Buddy' and USERTYPE = 4 and USERID > 0"
                        " and ADDRESS1 = '' and ALLERGIES = ''"),
              1);

    struct Case { const char* what; dao::Variant language; };
    // LANGUAGE must take a number, a text and a Null, because older logs carry it in any of these
    // forms.
    const Case cases[] = {{"language as a number", 1}, {"language as a text", "English"}, {"no language", {}}};
    for (const Case& c : cases) {
        long long id = 0;
        // The whole insert is wrapped, so a column the template lacks or a value it rejects fails
        // this case with its label.
        ASSERT_NO_THROW(id = testsupport::addDive(
                            *db, {{"LIFETIMEDIVENO", 1}, {"DIVEDATE", "1999/07/04"}, {"DIVENO", 1},
                                  {"DIVETIME", "14:30"}, {"BTIME", 600}, {"BTIME1", 32760}, {"STIME", "00:00"},
                                  {"CUSTDATA5", 10}, {"DATATYPE", 1}, {"RECVON", 1}, {"DELETED", 0},
                                  {"GAUGEDIVE", false}, {"MODELID", 6669}, {"MODELSERNO", 4711},
                                  {"FIRMWAREREV", "XX"}, {"LANGUAGE", c.language}}))
            << c.what;
        EXPECT_EQ(testsupport::diveValue(*db, id, "DELETED").toInt(), 0) << c.what;
        // Both sides are turned into text, with a Null turned into "Null". The no-language case
        // therefore compares Null with Null, and the other two compare the stored value as text.
        EXPECT_EQ(testsupport::diveValue(*db, id, "LANGUAGE").toStringOr("Null"), c.language.toStringOr("Null"))
            << c.what;
    }
}

TEST_F(TemplateLog, HoldsTheReferenceRowsOfAnEmptyLog)
{
    // The log is valid: it lists model 6865 among the maker's five models.
    EXPECT_EQ(count(*db, "Select COUNT(MODELNAME) as TOTALDC from DC_PROPERTIES Where MODELID in (6865) ;"), 1);
    // Counts every row of the maker. The next query keeps only distinct names in a range of model
    // ids.
    EXPECT_EQ(count(*db, "Select count(*) from DC_PROPERTIES where MANUFACTURING = 'Korvane'"), 5);
    auto models = db->openRecordset("Select DISTINCT(MODELNAME) from DC_PROPERTIES Where MANUFACTURING = 'Korvane' "
                                    "and MODELID >= 6787 and MODELID < 6979 ORDER BY MODELNAME ASC ;");
    QStringList names;
    for (; !models->eof(); models->moveNext())
        names << models->value(0).toString();
    EXPECT_EQ(names, QStringList({"DRAVONE 2", "MORVO", "PAVO", "SELL IX"}));

    auto cylinders = db->openRecordset("Select * from CYLINDER_SOURCES order by ID");
    QStringList seeds;
    for (; !cylinders->eof(); cylinders->moveNext())
        seeds << QString("%1 %2 %3 %4 %5")
                     .arg(cylinders->value("ID").toInt())
                     .arg(cylinders->value("DESCRIPTION").toString())
                     .arg(cylinders->value("SIZE").toFloat())
                     .arg(cylinders->value("WORKINGPSI").toFloat())
                     .arg(cylinders->value("UNITS").toInt());
    // Two pairs of rows: each pair has one row with UNITS 1 and one with UNITS 0.
    EXPECT_EQ(seeds, QStringList({"1 Aluminum Luxfer 80 77.4 3000 1", "2 AL80 11.1 207 0",
                                  "3 Aluminum Luxfer 40 39.9 3000 1", "4 AL40 5.7 207 0"}));

    // More than one row each, so every pick-list the dive editor fills from these tables starts
    // with choices.
    for (const char* table : {"CURRENTS", "SURGES", "SURFS", "SWELLS", "TIDES", "REGULATORS", "ALTAIRSOURCE", "BCS",
                              "GAUGES", "SUITS", "BOOTS", "GLOVES", "HOODS", "MASKS", "SNORKELS", "FINS"})
        EXPECT_GT(count(*db, QString("Select count(*) from ") + table), 1) << table;
    // An exact count, so a type added to or dropped from the template fails here. The three names
    // below are checked by value, including the ampersand.
    EXPECT_EQ(count(*db, "Select count(*) from DIVETYPEDATA"), 19);
    EXPECT_EQ(count(*db, "Select count(*) from DIVETYPEDATA where TYPEDATA in ('Night', 'Search & Recovery', 'Fish ID')"), 3);
    EXPECT_EQ(count(*db, "Select count(*) from GEARS where NAME = 'NONE'"), 1);
    // No person and no dive: the owner is added when the diver names him.
    EXPECT_EQ(count(*db, "Select count(*) from USERINFO"), 0);
    EXPECT_EQ(count(*db, "Select count(*) from DIVEDATA"), 0);
    // A single DUMMY row, so a reader of PRODUCT and VERSION finds exactly one answer.
    EXPECT_EQ(count(*db, "Select count(*) from DUMMY"), 1);
}

TEST(ReferenceTemplate, HoldsFactorySettingsModelsDl7IdsAndCountries)
{
    testsupport::TempDir dir;
    // Built from the "dc" template, not from the log template, so it holds tables the log lacks,
    // such as IMPORTED_DC and COUNTRY.
    auto dc = testsupport::buildFromTemplate("dc", dir.file("dc.db"));
    // The offered models have factory rows with every column the sync copies.
    for (int model : {6787, 6865, 6866, 6978}) {
        // Factory rows are the ones with serial number 0. Each listed model must have one, or the
        // settings sync has nothing to copy from.
        auto rs = dc->openRecordset(QString("Select * from DC_SETTINGS where DCSERIALNO = 0 and DCID = %1").arg(model));
        ASSERT_FALSE(rs->eof()) << model;
        for (const char* column : {"HOUR", "UNITS", "MAXDEPTH", "EDT", "PO2", "DIVESAMPLE", "SAFETYTIME",
                                   "TANK1ON", "TID1", "TMT23USE", "BUDTID1", "EDTALARM", "MAXDEPTH1", "DEPTH1ALARM",
                                   "RESERVED1", "FIRMWAREREV"})
            EXPECT_FALSE(rs->value(column).isNull()) << model << " " << column;
    }
    EXPECT_EQ(count(*dc, "Select count(*) from DC_PROPERTIES where MODELID = 6865"), 1);
    EXPECT_GE(count(*dc, "Select count(*) from IMPORTED_DC"), 1);
    // Every IMPORTED_DC model id must lie in 2000 to 5999. Zero rows outside that range plus at
    // least one row above means the table is neither empty nor out of range.
    EXPECT_EQ(count(*dc, "Select count(*) from IMPORTED_DC where MODELID < 2000 or MODELID >= 6000"), 0);
    EXPECT_GT(count(*dc, "Select count(*) from COUNTRY"), 190);
    // The apostrophe is doubled inside the SQL literal. A match shows that both the non-ASCII
    // letter and the apostrophe survived the template build unchanged.
    EXPECT_EQ(count(*dc, "Select count(*) from COUNTRY where COUNTRYNAME = 'Côte d''Ivoire'"), 1);
}

TEST(ArchiveTemplate, HoldsTheThreeArchiveTables)
{
    testsupport::TempDir dir;
    auto dat = testsupport::buildFromTemplate("dat", dir.file("dat.db"));
    // Compared without sorting, so the column order of DCInfo and DivesIndex is fixed as well as
    // their names.
    EXPECT_EQ(columnsOf(*dat, "DCInfo"), QStringList({"DCNAME", "DCCODE", "DCSERIALNO", "DCFIRMWAREVERSION"}));
    // Only the number of DATA's columns is checked, not their names.
    EXPECT_EQ(columnsOf(*dat, "DATA").size(), 18);
    EXPECT_EQ(columnsOf(*dat, "DivesIndex"),
              QStringList({"DIVENO", "DIVEDATE", "DIVETIME", "SA", "EA", "DIVEMODE", "ISSAVED"}));
}

// The templates built beside the test programs unscramble with the program's
// key into the same log.
TEST(ShippedTemplates, UnscrambleIntoAValidLog)
{
    // Looked up next to the running test program, where the build places the templates.
    const QString tpl = QCoreApplication::applicationDirPath() + "/Tpls/Kbk.tpl";
    // Skipped rather than failed, so a build without templates still runs the other tests.
    if (!QFile::exists(tpl))
        GTEST_SKIP() << "templates not built";
    testsupport::TempDir dir;
    // ScrambleFile must return 1 here. The key comes from the program's string resources, as the
    // program itself reads it.
    ASSERT_EQ(Global_Functions::ScrambleFile(tpl, dir.file("log.kbk"), StringResources::LoadResString(9999)), 1);
    auto db = dao::Database::open(dir.file("log.kbk"));
    EXPECT_EQ(count(*db, "Select COUNT(MODELNAME) from DC_PROPERTIES Where MODELID in (6865)"), 1);
    // Only column counts are compared here. Names and types are covered by the tests on the log
    // built from the template.
    for (const auto& [table, columns] : expectedSchema())
        EXPECT_EQ(columnsOf(*db, table).size(), columns.size()) << table.toStdString();
}

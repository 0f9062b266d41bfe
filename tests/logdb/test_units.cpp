// Unit and hour settings of the program and of a dive.
#include "logdb/MDI_Module.h"
#include "tests/logdb/FakeMainWindow.h"

using namespace MDI_Module;

// Helpers over DIVE_DC_SETTINGS in the fixture's log. Row -1 is the program's own settings row.
class UnitsTest : public LogWithWindow {
protected:
    // UNITS and HOUR of the settings row of a dive, or Null twice when missing.
    std::pair<dao::Variant, dao::Variant> row(long long diveId)
    {
        auto rs = db().openRecordset(QStringLiteral("Select * from DIVE_DC_SETTINGS where DIVEID = %1").arg(diveId));
        // A missing row returns two default Variants, which compare equal to a pair of Nulls.
        if (rs->eof())
            return {};
        return {rs->value(QStringLiteral("UNITS")), rs->value(QStringLiteral("HOUR"))};
    }
    // Counts the rows so a test can tell an update in place from an added duplicate.
    long long rows(long long diveId)
    {
        return db().scalar(QStringLiteral("Select COUNT(*) from DIVE_DC_SETTINGS where DIVEID = %1").arg(diveId))
            .toLongLong();
    }
    // Sets the data type and model of the current dive that LoadDiveUnits and ApplyUnits consult.
    // The data type is narrowed to uint8_t.
    void makeCurrent(int dataType, int model)
    {
        CurrentDive.CurrentDataType = uint8_t(dataType);
        CurrentDive.CurrentModelID = model;
    }
};

TEST_F(UnitsTest, AManualDiveMakesTheProgramRowImperialWith24HourTimes)
{
    makeCurrent(0, 0);
    UnitSystem = 0;
    HourFormat = 1;
    LoadDiveUnits(dao::Variant(5));
    EXPECT_EQ(UnitSystem, 1);
    EXPECT_EQ(HourFormat, 0);
    EXPECT_EQ(SampleDepthUnit, 1);
    // The stored codes are the reverse of the values in memory: UnitSystem 1 is stored as UNITS 0,
    // and HourFormat 0 as HOUR 1.
    EXPECT_EQ(row(-1), std::make_pair(dao::Variant(0), dao::Variant(1)));
    // The dive itself gets no row.
    EXPECT_EQ(rows(5), 0);
}

TEST_F(UnitsTest, SwitchingUnitsWithAManualDiveStoresTheProgramRow)
{
    makeCurrent(0, 0);
    LoadDiveUnits(dao::Variant(5));
    UnitSystem = 0;
    ApplyUnits();
    EXPECT_EQ(SampleDepthUnit, 0);
    EXPECT_EQ(HourFormat, 0);
    // UnitSystem 0 stores UNITS 1. HourFormat is set to 0 along with it.
    EXPECT_EQ(row(-1), std::make_pair(dao::Variant(1), dao::Variant(1)));
    UnitSystem = 1;
    ApplyUnits();
    EXPECT_EQ(HourFormat, 1);
    EXPECT_EQ(row(-1), std::make_pair(dao::Variant(0), dao::Variant(0)));
    // Two switches leave one program row, updated in place.
    EXPECT_EQ(rows(-1), 1);
}

TEST_F(UnitsTest, SwitchingWritesNothingForTheMakersModelsOrWithoutADive)
{
    // Two models with data type 1, and a current dive with no model (-1, data type 0). None of
    // them writes a row, and HourFormat stays as it was set.
    for (int model : {6866, 6865, -1}) {
        SCOPED_TRACE(model);
        makeCurrent(model == -1 ? 0 : 1, model);
        UnitSystem = 0;
        HourFormat = 1;
        ApplyUnits();
        EXPECT_EQ(SampleDepthUnit, 0);
        EXPECT_EQ(HourFormat, 1);
        EXPECT_EQ(rows(-1), 0);
    }
}

TEST_F(UnitsTest, SwitchingWithAnImportedDiveOfAnotherModelAddsTheProgramRow)
{
    makeCurrent(8, 2001);
    UnitSystem = 0;
    ApplyUnits();
    EXPECT_EQ(row(-1), std::make_pair(dao::Variant(1), dao::Variant(1)));
}

TEST_F(UnitsTest, ADivesOwnRowDecides)
{
    struct Case {
        const char* name;
        int dataType;
        int model;
        dao::Variant units, hour;
        int unitSystem, hourFormat;
    } cases[] = {
        {"metric 24-hour", 1, 6978, 1, 1, 0, 0},
        {"units 2", 1, 6978, 2, 1, 1, 0},
        {"units and hour Null", 1, 6866, dao::Variant(), dao::Variant(), 1, 1},
        {"imported", 8, 2001, 1, 0, 0, 1},
    };
    long long id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        addSettingsRow(id, c.units, c.hour);
        makeCurrent(c.dataType, c.model);
        LoadDiveUnits(dao::Variant(id));
        EXPECT_EQ(UnitSystem, c.unitSystem);
        EXPECT_EQ(HourFormat, c.hourFormat);
        EXPECT_EQ(SampleDepthUnit, c.unitSystem);
    }
}

TEST_F(UnitsTest, ADownloadedDiveWithoutItsRowGetsOne)
{
    makeCurrent(1, 6865);
    LoadDiveUnits(dao::Variant(42));
    // The dive gets a row with the same codes as the first test's program row, and the program row
    // is not touched.
    EXPECT_EQ(row(42), std::make_pair(dao::Variant(0), dao::Variant(1)));
    EXPECT_EQ(rows(-1), 0);
}

TEST_F(UnitsTest, AfterAllDivesWereDeletedTheProgramRowComesBackImperial)
{
    makeCurrent(0, 0);
    addSettingsRow(-1, 1, 1);
    LoadDiveUnits(dao::Variant(1));
    ASSERT_EQ(UnitSystem, 0);
    db().execute(QStringLiteral("Delete * from DIVE_DC_SETTINGS ;"));
    // Once every row is deleted, the next load rebuilds the program row, reading back as
    // UnitSystem 1 and HourFormat 0.
    LoadDiveUnits(dao::Variant(2));
    EXPECT_EQ(UnitSystem, 1);
    EXPECT_EQ(HourFormat, 0);
}

TEST_F(UnitsTest, UnitCodeOfAListedDive)
{
    const long long metric = addDive(7, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
                                     {{QStringLiteral("MODELID"), 6978}, {QStringLiteral("DATATYPE"), 1}});
    addSettingsRow(metric, 1, 1);
    const long long noUnits = addDive(8, QStringLiteral("2008/06/21"), QStringLiteral("09:00"),
                                      {{QStringLiteral("MODELID"), 6865}, {QStringLiteral("DATATYPE"), 3}});
    addSettingsRow(noUnits, dao::Variant(), 1);
    const long long imported = addDive(9, QStringLiteral("2008/06/22"), QStringLiteral("09:00"),
                                       {{QStringLiteral("MODELID"), 2001}, {QStringLiteral("DATATYPE"), 8}});
    addSettingsRow(imported, 1, 1);

    for (uint8_t units : {uint8_t(1), uint8_t(0)}) {
        SCOPED_TRACE(units);
        UnitSystem = units;
        // GetDiveUnits answers in the stored coding, so the units in force are reversed:
        // UnitSystem 1 gives 0, and 0 gives 1.
        const uint8_t inForce = units == 1 ? 0 : 1;
        EXPECT_EQ(GetDiveUnits(7), 1) << "its own metric row, whatever is in force";
        EXPECT_EQ(GetDiveUnits(8), 0) << "a row without a unit code reads as imperial";
        EXPECT_EQ(GetDiveUnits(9), inForce) << "an imported dive goes by the units in force";
        EXPECT_EQ(GetDiveUnits(500), inForce) << "no such dive";
        // A lookup never changes the units in force.
        EXPECT_EQ(UnitSystem, units);
    }
}

// Unit and hour settings of the program and of a dive. The settings rows hold
// the dive computers' codes (UNITS 0 imperial, 1 metric; HOUR 0 12-hour,
// 1 24-hour), which run the other way from UnitSystem and HourFormat.
#include "logdb/MDI_Module.h"

#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"

#include <QStringBuilder>

namespace MDI_Module {

namespace {

QString keyText(const dao::Variant& key)
{
    return Global_Functions::NumberText(key);
}

// The settings row of a key that is no number, through the query as written:
// whatever the engine makes of it (usually a failure) goes to the caller.
void loadUnitsRow(const dao::Variant& key)
{
    DiveDcSettingsRs = openLog().openRecordset(SqlText);
    dao::Recordset& rs = *DiveDcSettingsRs;
    if (!rs.eof()) {
        UnitSystem = Global_Functions::FlipUnitCode(rs.value(QStringLiteral("UNITS")));
        HourFormat = Global_Functions::FlipUnitCode(rs.value(QStringLiteral("HOUR")));
        SampleDepthUnit = UnitSystem;
        return;
    }
    UnitSystem = 1;
    HourFormat = Global_Functions::FlipUnitCode(int(UnitSystem));
    SampleDepthUnit = 1;
    rs.addNew();
    rs.setValue(QStringLiteral("DIVEID"), key);
    rs.setValue(QStringLiteral("UNITS"), int(Global_Functions::FlipUnitCode(int(UnitSystem))));
    rs.setValue(QStringLiteral("HOUR"), int(Global_Functions::FlipUnitCode(int(HourFormat))));
    rs.update();
}

} // namespace

void LoadDiveUnits(const dao::Variant& diveId)
{
    const uint8_t dataType = CurrentDive.CurrentDataType;
    // Dives entered by hand and dives of other makers' computers use the
    // program row; downloads from the maker's models and DL7 imports their own.
    dao::Variant key = -1;
    if (dataType != 0 && (dataType == 8 || Global_Functions::isOwnModel(CurrentDive.CurrentModelID)))
        key = diveId;

    SqlText = QLatin1String("Select * from DIVE_DC_SETTINGS where DIVEID = ") % keyText(key) % QLatin1String(" ;");
    if (!key.isNumber()) {
        loadUnitsRow(key);
        return;
    }
    // Only the two codes are read; a missing row is added by one statement.
    DiveDcSettingsRs = openLog().openRecordset(QStringLiteral("Select UNITS, HOUR from DIVE_DC_SETTINGS where DIVEID = ?"),
                                           {key}, dao::RecordsetType::Snapshot);
    dao::Recordset& rs = *DiveDcSettingsRs;
    if (!rs.eof()) {
        UnitSystem = Global_Functions::FlipUnitCode(rs.value(0));
        HourFormat = Global_Functions::FlipUnitCode(rs.value(1));
        SampleDepthUnit = UnitSystem;
        return;
    }
    // A missing row is made as imperial units with 24-hour times.
    UnitSystem = 1;
    HourFormat = Global_Functions::FlipUnitCode(int(UnitSystem));
    SampleDepthUnit = 1;
    openLog().execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) VALUES (?, ?, ?)"),
                  {key, int(Global_Functions::FlipUnitCode(int(UnitSystem))),
                   int(Global_Functions::FlipUnitCode(int(HourFormat)))});
}

void ApplyUnits()
{
    SampleDepthUnit = UnitSystem;
    const int32_t model = CurrentDive.CurrentModelID;
    // The maker's dive computers keep the settings they were read with, and
    // without a dive there is nothing to store them for.
    if (Global_Functions::isOwnModel(model) || model == -1)
        return;
    HourFormat = UnitSystem;

    SqlText = QStringLiteral("Select * from DIVE_DC_SETTINGS where DIVEID = -1 ;");
    DiveDcSettingsRs = openLog().openRecordset(SqlText);
    dao::Recordset& rs = *DiveDcSettingsRs;
    if (!rs.eof()) {
        rs.edit();
    } else {
        rs.addNew();
        rs.setValue(QStringLiteral("DIVEID"), -1);
    }
    rs.setValue(QStringLiteral("HOUR"), int(Global_Functions::FlipUnitCode(int(HourFormat))));
    rs.setValue(QStringLiteral("UNITS"), int(Global_Functions::FlipUnitCode(int(UnitSystem))));
    rs.update();
}

uint8_t GetDiveUnits(int32_t lifetimeNo)
{
    // The queries as written are kept in SqlText; only the values the answer
    // needs are read.
    SqlText = QStringLiteral("Select * from DIVEDATA where LIFETIMEDIVENO=") + QString::number(lifetimeNo);
    dao::RecordsetPtr dive =
        openLog().openRecordset(QStringLiteral("Select DIVEID, DATATYPE, MODELID from DIVEDATA where LIFETIMEDIVENO = ?"),
                            {lifetimeNo}, dao::RecordsetType::Snapshot);
    if (!dive->eof()) {
        const dao::Variant type = dive->value(1);
        const dao::Variant model = dive->value(2);
        const bool downloaded = !type.isNull() && (type.toLongLong() & 1) != 0;
        if (downloaded && !model.isNull() && Global_Functions::isOwnModel(model.toInt())) {
            const dao::Variant diveId = dive->value(0);
            SqlText = QStringLiteral("Select * from DIVE_DC_SETTINGS where DIVEID=") + keyText(diveId);
            // A row without a unit code is shown as imperial, as its load reads it.
            const dao::Variant units = openLog().scalar(
                QStringLiteral("Select ifnull(UNITS, 0) from DIVE_DC_SETTINGS where DIVEID = ?"), {diveId});
            if (!units.isNull())
                return static_cast<uint8_t>(units.toInt());
        }
    }
    return Global_Functions::FlipUnitCode(int(UnitSystem));
}

} // namespace MDI_Module

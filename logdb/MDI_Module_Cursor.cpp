// The dives-list cursor and the current-dive record. Both procedures go on
// past every failure without a message: a log with an odd row must still show
// the rest of its dives.
#include "logdb/MDI_Module.h"

#include "common/base/Global_Functions_Dates.h"
#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Units.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"
#include "platform/basic/Basic.h"
#include "platform/system/System.h"

#include <exception>

namespace MDI_Module {

namespace {

template <class F>
bool Attempt(F&& step)
{
    try {
        step();
        return true;
    } catch (const sys::ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
        return false;
    }
}

dao::Database& Log()
{
    if (!LogDatabase)
        throw dao::DaoError(3420, QStringLiteral("No log is open"));
    return *LogDatabase;
}

bool HasCurrentRow()
{
    return DiveListRs && !DiveListRs->eof() && !DiveListRs->bof();
}

// A column of the cursor's current row; raises when there is none.
dao::Variant Col(const char* name)
{
    if (!DiveListRs)
        throw dao::DaoError(3021, QStringLiteral("No current record"));
    return DiveListRs->value(QString::fromLatin1(name));
}

// Copies into fields that can't hold Null: a Null column or a value that
// doesn't fit raises, and the field keeps what it held.
uint8_t AsByte(const dao::Variant& v) { return basic::CByte(v.toDouble()); }
int32_t AsLong(const dao::Variant& v) { return basic::CLng(v.toDouble()); }
float AsSingle(const dao::Variant& v) { return static_cast<float>(v.toDouble()); }
bool AsFlag(const dao::Variant& v) { return v.toDouble() != 0; }
QString AsText(const dao::Variant& v) { return v.toString(); }

// An id as it goes into an SQL text: only ever a number. Null gives "", which
// makes the statement fail.
QString SqlNumber(const dao::Variant& v)
{
    return v.isNull() ? QString() : Global_Functions::NumberText(v.toDouble());
}

// A name looked up by its id; "" for no row or a Null name. Only the one
// value is read, through a statement the layer keeps. An id that is no number
// makes no statement, as in the query written out.
QString NameOf(const QString& sql, const dao::Variant& id)
{
    if (id.isNull())
        throw dao::DaoError(3075, QStringLiteral("Syntax error in query expression"));
    return Log().scalar(sql, {dao::Variant(id.toDouble())}).toStringOr(QString());
}

bool IsUnitLockedModel(int32_t modelId)
{
    return modelId == 6787 || modelId == 6865 || modelId == 6978 || modelId == 6979;
}

// Starts the record afresh for the row about to be loaded, so that a Null
// column shows as empty rather than as the value of the dive loaded before.
// The dive editor's own working values (end time, working pressures, the
// cylinder choices, the deco and violation marks) are kept: their writers
// set them for each dive they load, and the editor may still be showing them.
void ResetCopiedFields()
{
    CurrentDiveRecord fresh;
    fresh.EndTimeText = CurrentDive.EndTimeText;
    fresh.DECOMDIVE = CurrentDive.DECOMDIVE;
    fresh.VIOLATION = CurrentDive.VIOLATION;
    fresh.TankWorkingPressure1 = CurrentDive.TankWorkingPressure1;
    fresh.TankWorkingPressure2 = CurrentDive.TankWorkingPressure2;
    fresh.TankWorkingPressure3 = CurrentDive.TankWorkingPressure3;
    fresh.CYL1 = CurrentDive.CYL1;
    fresh.CYL2 = CurrentDive.CYL2;
    fresh.CYL3 = CurrentDive.CYL3;
    // A row without a model is still a dive: -1 would read as no dive at all
    // and keep the diver from switching units while it is shown.
    fresh.CurrentModelID = 0;
    CurrentDive = fresh;
}

} // namespace

void LoadCurrentDive()
{
    CurrentDiveRecord& d = CurrentDive;
    if (HasCurrentRow())
        ResetCopiedFields();

    // 1-3: dive mode from the whole DATATYPE.
    d.IsFreeDive = false;
    d.IsGaugeDive = false;
    d.IsNormalDive = true;
    Attempt([&] {
        uint8_t type = AsByte(Col("DATATYPE"));
        d.CurrentDataType = type == 2 ? 3 : type;
    });
    switch (d.CurrentDataType / 16) {
    case 1:
        d.IsGaugeDive = true;
        d.IsNormalDive = false;
        d.IsFreeDive = false;
        break;
    case 2:
        d.IsFreeDive = true;
        d.IsNormalDive = false;
        d.IsGaugeDive = false;
        break;
    default:
        break;
    }

    // 4-6: dates and places.
    Attempt([&] { d.LIFETIMEDIVENO = Col("LIFETIMEDIVENO"); });
    Attempt([&] { d.DIVEDATE = AsText(Col("DIVEDATE")); });
    Attempt([&] { d.LOCID = Col("LOCID"); });
    Attempt([&] {
        d.LOCATIONNAME.clear();
        SqlText = QStringLiteral("Select * from LOCATIONS where LOCID = %1 ;")
                      .arg(SqlNumber(d.LOCID));
        d.LOCATIONNAME = NameOf(QStringLiteral("Select LOCATIONNAME from LOCATIONS where LOCID = ?"), d.LOCID);
    });
    Attempt([&] { d.SITEID = Col("SITEID"); });
    Attempt([&] {
        d.DIVESITE.clear();
        SqlText = QStringLiteral("Select * from DIVESITES where SITEID = %1 ;")
                      .arg(SqlNumber(d.SITEID));
        d.DIVESITE = NameOf(QStringLiteral("Select DIVESITE from DIVESITES where SITEID = ?"), d.SITEID);
    });

    // 7-9: model, unit settings and the unit items of the bar.
    Attempt([&] { d.CurrentModelID = AsLong(Col("MODELID")); });
    Attempt([&] { d.MODELSERNO = Col("MODELSERNO"); });
    Attempt([&] {
        dao::Variant diveId;
        if (HasCurrentRow())
            diveId = Col("DIVEID");
        LoadDiveUnits(diveId);
    });
    Attempt([&] {
        MainWindowServices* w = MainWindow();
        if (!w)
            return;
        const bool imperial = UnitSystem == 1;
        w->SetToolValue(QStringLiteral("Imperial"), imperial ? QStringLiteral("1") : QStringLiteral("0"));
        w->SetToolValue(QStringLiteral("Metric"), imperial ? QStringLiteral("0") : QStringLiteral("1"));
        const bool locked = IsUnitLockedModel(d.CurrentModelID) && d.CurrentDataType != 0;
        w->SetToolEnabled(QStringLiteral("Imperial"), !locked);
        w->SetToolEnabled(QStringLiteral("Metric"), !locked);
    });

    // 10-13: times, depths, gases, tanks and texts.
    Attempt([&] { d.DIVENO = Col("DIVENO"); });
    Attempt([&] { d.DIVETIME = AsText(Col("DIVETIME")); });
    Attempt([&] { d.BTIME = Col("BTIME"); });
    Attempt([&] { d.BottomMinutes = AsLong(Col("BTIME")); });
    Attempt([&] { d.STIME = AsText(Col("STIME")); });
    Attempt([&] {
        const dao::Variant m = Col("MDEPTH");
        const dao::Variant t = Col("TDEPTH");
        if (m.isNull() || t.isNull())
            d.MaxDepthFt = dao::Variant();
        else
            d.MaxDepthFt = m.toDouble() + t.toDouble() / 16.0;
    });
    Attempt([&] { d.AVGDEPTH = AsSingle(Col("AVGDEPTH")); });
    Attempt([&] { d.VARI = Col("VARI"); });
    Attempt([&] { d.FO2 = Col("FO2"); });
    Attempt([&] { d.FO2GAS2 = Col("FO2GAS2"); });
    Attempt([&] { d.FO2GAS3 = Col("FO2GAS3"); });
    Attempt([&] { d.CYLINDERSIZE = Col("CYLINDERSIZE"); });
    Attempt([&] { d.CYLINDERSIZE2 = AsSingle(Col("CYLINDERSIZE2")); });
    Attempt([&] { d.CYLINDERSIZE3 = AsSingle(Col("CYLINDERSIZE3")); });
    Attempt([&] { d.SPSI = Col("SPSI"); });
    Attempt([&] { d.EPSI = Col("EPSI"); });
    Attempt([&] { d.SPSI2 = Col("SPSI2"); });
    Attempt([&] { d.EPSI2 = Col("EPSI2"); });
    Attempt([&] { d.SPSI3 = Col("SPSI3"); });
    Attempt([&] { d.EPSI3 = Col("EPSI3"); });
    Attempt([&] { d.TID1 = AsLong(Col("TID1")); });
    Attempt([&] { d.TID2 = AsLong(Col("TID2")); });
    Attempt([&] { d.TID3 = AsLong(Col("TID3")); });
    Attempt([&] { d.TANK1ON = AsFlag(Col("TANK1ON")); });
    Attempt([&] { d.TANK2ON = AsFlag(Col("TANK2ON")); });
    Attempt([&] { d.TANK3ON = AsFlag(Col("TANK3ON")); });
    Attempt([&] { d.RECVON = AsFlag(Col("RECVON")); });
    Attempt([&] { d.TEMP = Col("TEMP"); });
    Attempt([&] { d.RESORT = AsText(Col("RESORT")); });
    Attempt([&] { d.GPS = AsText(Col("GPS")); });
    Attempt([&] { d.DIVEBOAT = AsText(Col("DIVEBOAT")); });
    Attempt([&] { d.OPERATOR = AsText(Col("OPERATOR")); });
    Attempt([&] { d.MEMO = AsText(Col("MEMO")); });
    Attempt([&] { d.HIGHLIGHTS = AsText(Col("HIGHLIGHTS")); });
    Attempt([&] { d.DIRECTIONS = AsText(Col("DIRECTIONS")); });

    // 14-16: the kind of record without the mode, and the sample interval.
    Attempt([&] { d.CurrentDataType = AsByte(dao::Variant(AsLong(Col("DATATYPE")) % 16)); });
    Attempt([&] { d.SNAPSHOT = AsByte(Col("SNAPSHOT")); });
    Attempt([&] {
        if (d.CurrentDataType == 8)
            d.SampleRateText = Global_Functions::DurationText(Col("PSIGROUPIN"), Col("PSIGROUPOUT"), Col("N1"));
        else
            d.SampleRateText = Global_Functions::SettingText(dao::Variant(int(d.SNAPSHOT)),
                                                             dao::Variant(d.CurrentModelID));
    });

    // 17-19: conditions, air consumption, the model's bar graphs.
    Attempt([&] { d.VISIBILITY = Col("VISIBILITY"); });
    Attempt([&] { d.ALTITUDE = Col("ALTITUDE"); });
    Attempt([&] { d.AIR = Col("AIR"); });
    Attempt([&] { d.SURFACE = Col("SURFACE"); });
    Attempt([&] { d.MINIMUM = Col("MINIMUM"); });
    Attempt([&] { d.SURGE_FT = Col("SURGE_FT"); });
    Attempt([&] { d.SURF_FT = Col("SURF_FT"); });
    Attempt([&] { d.TIDE_FT = Col("TIDE_FT"); });
    Attempt([&] { d.SWELL_FT = Col("SWELL_FT"); });
    Attempt([&] { d.CURRENT_FT = Col("CURRENT_FT"); });
    Attempt([&] { d.CURRENT = Col("CURRENT"); });
    Attempt([&] { d.SURF = Col("SURF"); });
    Attempt([&] { d.SURGE = Col("SURGE"); });
    Attempt([&] { d.TIDE = Col("TIDE"); });
    Attempt([&] { d.SWELL = Col("SWELL"); });
    Attempt([&] { d.AIRCONSUMP = AsSingle(Col("AIRCONSUMP")); });
    Attempt([&] { d.AIRCONSUMP2 = AsSingle(Col("AIRCONSUMP2")); });
    Attempt([&] { d.AIRCONSUMP3 = AsSingle(Col("AIRCONSUMP3")); });
    Attempt([&] { Global_Functions::InitModelGraphParams(dao::Variant(d.CurrentModelID)); });
}

void ReloadDiveList()
{
    ReloadDiveList(true);
}

void ReloadDiveList(bool askToSave)
{
    // 1. Old rows marked 2 are read as downloaded and edited.
    Attempt([] {
        SqlText = QStringLiteral("Update DIVEDATA set DATATYPE=3 where DATATYPE=2");
        Log().execute(SqlText, dao::NoFailOnError);
    });

    // 2-3. The stored-dive upgrade runs while any dive lacks its mark, and
    // also when that can't be told.
    bool upgrade = true;
    Attempt([&] {
        SqlText = QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where CUSTDATA5 < 10 ;");
        dao::RecordsetPtr marks = Log().openRecordset(SqlText);
        if (!marks->eof())
            marks->moveLast();
        upgrade = !(marks->recordCount() < 1 && marks->eof());
    });
    if (upgrade) {
        Attempt([] { UpdateMaxBottomTime(); });
        Attempt([] { UpgradeDerivedValues(); });
    }

    // 4. The list; a failed open keeps the list in use.
    Attempt([] {
        dao::RecordsetPtr list = Log().openRecordset(DiveListSql);
        DiveListRs = std::move(list);
    });

    // 5. An empty list leaves the bars and the views as they are.
    if (!DiveListRs || DiveListRs->eof()) {
        CurrentDive.LIFETIMEDIVENO = -1;
        CurrentDiveID = -1;
        return;
    }

    // 6. Air-consumption range of the whole log.
    Attempt([] { GetSACRange(QString()); });

    // 7. The current dive is found again by its DIVEID alone.
    Attempt([] {
        DiveListRs->moveFirst();
        if (CurrentDiveID < 1) {
            CurrentDiveID = Col("DIVEID").toInt();
            return;
        }
        while (!DiveListRs->eof()) {
            const dao::Variant id = Col("DIVEID");
            if (!id.isNull() && id.toLongLong() == CurrentDiveID)
                return;
            DiveListRs->moveNext();
        }
        DiveListRs->moveFirst();
        CurrentDiveID = Col("DIVEID").toInt();
    });

    // 8. Unit settings of that dive.
    Attempt([] { LoadDiveUnits(Col("DIVEID")); });

    // 9. The LTD text shows the date in the order of the dive's own units.
    {
        const uint8_t saved = UnitSystem;
        Attempt([] {
            const dao::Variant ltdn = Col("LIFETIMEDIVENO");
            const QString date = AsText(Col("DIVEDATE"));
            const QString time = AsText(Col("DIVETIME"));
            UnitSystem = Global_Functions::FlipUnitCode(dao::Variant(int(GetDiveUnits(AsLong(ltdn)))));
            LtdComboText = QStringLiteral("#") + ltdn.toString() + QStringLiteral(" ") +
                           Global_Functions::FormatDiveDate(date) + QStringLiteral(" ") +
                           Global_Functions::FormatDiveTime(time, HourFormat);
        });
        UnitSystem = saved;
    }

    // 10. Status bar, in the units in force.
    Attempt([] {
        const dao::Variant ltdn = Col("LIFETIMEDIVENO");
        const dao::Variant date = Global_Functions::FormatDiveDate(AsText(Col("DIVEDATE")));
        const dao::Variant time = Global_Functions::FormatDiveTime(AsText(Col("DIVETIME")), HourFormat);
        const dao::Variant diveNo = Col("DIVENO");
        const dao::Variant model = Global_Functions::GetModelNameById(Col("MODELID"));
        const dao::Variant serial = Col("MODELSERNO");
        const dao::Variant location = Global_Functions::GetLocationName(Col("LOCID"));
        const dao::Variant site = Global_Functions::GetDiveSiteName(Col("SITEID"));
        UpdateStatusBar(ltdn, date, time, diveNo, model, serial, location, site);
    });

    // 11-13.
    Attempt([] {
        if (MainWindowServices* w = MainWindow())
            w->SetToolValue(QStringLiteral("LTD"), LtdComboText);
    });
    Attempt([askToSave] {
        if (MainWindowServices* w = MainWindow())
            w->UpdateMDIInfo(askToSave);
    });
    if (HasCurrentRow())
        LoadCurrentDive();
}

} // namespace MDI_Module

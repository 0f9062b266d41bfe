// The dives-list cursor and the current-dive record. Both procedures go on
// past every failure without a message: a log with an odd row must still show
// the rest of its dives.
#include "logdb/MDI_Module.h"

#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"
#include "logdb/RowValues.h"
#include "platform/basic/Basic.h"
#include "platform/system/System.h"

#include <exception>

namespace MDI_Module {

namespace {

using sys::attempt;

bool hasCurrentRow()
{
    return DiveListRs && !DiveListRs->eof() && !DiveListRs->bof();
}

// A column of the cursor's current row, read by the column's type: a value
// that doesn't fit it reads as Null. Raises when there is no current row.
dao::Variant column(const char* name)
{
    if (!DiveListRs)
        throw dao::DaoError(3021, QStringLiteral("No current record"));
    return RowValues::typed(*DiveListRs, QString::fromLatin1(name));
}

// Bar texts of the current row: a value that can't be read or looked up
// shows blank, never the text of the dive shown before.
template <class F>
QString textOr(F&& read)
{
    QString out;
    attempt([&] { out = read(); });
    return out;
}

QString dateText(const QString& stored)
{
    return stored.isEmpty() ? QString() : Global_Functions::FormatDiveDate(stored);
}

QString timeText(const QString& stored)
{
    return stored.isEmpty() ? QString() : Global_Functions::FormatDiveTime(stored, HourFormat);
}

// Copies into fields that can't hold Null: a Null column or a value that
// doesn't fit raises, and the field keeps what it held.
uint8_t asByte(const dao::Variant& v) { return basic::CByte(v.toDouble()); }
int32_t asLong(const dao::Variant& v) { return basic::CLng(v.toDouble()); }
float asSingle(const dao::Variant& v) { return static_cast<float>(v.toDouble()); }
bool asFlag(const dao::Variant& v) { return v.toDouble() != 0; }
QString asText(const dao::Variant& v) { return v.toString(); }

// Copies a column into a field that can't hold Null. A Null column leaves the
// field as it is without raising (most dives leave many columns empty); a
// value that doesn't fit raises inside and leaves it too.
template <class T, class Convert>
void copyTo(T& field, const char* name, Convert convert)
{
    attempt([&] {
        const dao::Variant v = column(name);
        if (!v.isNull())
            field = convert(v);
    });
}

// An id as it goes into an SQL text: only ever a number. Null gives "", which
// makes the statement fail.
QString sqlNumber(const dao::Variant& v)
{
    return v.isNull() ? QString() : Global_Functions::NumberText(v.toDouble());
}

// A name looked up by its id; "" for no row or a Null name. Only the one
// value is read, through a statement the layer keeps. An id that is no number
// makes no statement, as in the query written out.
QString nameOf(const QString& sql, const dao::Variant& id)
{
    if (id.isNull())
        throw dao::DaoError(3075, QStringLiteral("Syntax error in query expression"));
    return openLog().scalar(sql, {dao::Variant(id.toDouble())}).toStringOr(QString());
}

bool isUnitLockedModel(int32_t modelId)
{
    return modelId == 6787 || modelId == 6865 || modelId == 6978 || modelId == 6979;
}

// Starts the record afresh for the row about to be loaded, so that a Null
// column shows as empty rather than as the value of the dive loaded before.
// The dive editor's own working values (end time, working pressures, the
// cylinder choices, the deco and violation marks) are kept: their writers
// set them for each dive they load, and the editor may still be showing them.
void resetCopiedFields()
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

// The kind of record and the model of the cursor's row, as the current-dive
// load reads them (a stored 2 reads as 3; Null as none).
void takeKindAndModel()
{
    const dao::Variant type = column("DATATYPE");
    const dao::Variant model = column("MODELID");
    uint8_t kind = 0;
    int32_t modelId = 0;
    attempt([&] { kind = type.isNull() ? 0 : asByte(type); });
    attempt([&] { modelId = model.isNull() ? 0 : asLong(model); });
    CurrentDive.CurrentDataType = kind == 2 ? 3 : kind;
    CurrentDive.CurrentModelID = modelId;
}

} // namespace

ReadTogether::ReadTogether()
{
    try {
        if (LogDatabase)
            tx_.emplace(*LogDatabase);
    } catch (const dao::DaoError&) {
        // Read as before, each statement on its own.
    }
}

ReadTogether::~ReadTogether()
{
    if (!tx_)
        return;
    try {
        tx_->commit();
    } catch (const dao::DaoError&) {
        // The guard rolls back what it can; the reads are done either way.
    }
}

void LoadCurrentDive()
{
    const ReadTogether together;
    CurrentDiveRecord& d = CurrentDive;
    if (hasCurrentRow())
        resetCopiedFields();

    // 1-3: dive mode from the whole DATATYPE.
    d.IsFreeDive = false;
    d.IsGaugeDive = false;
    d.IsNormalDive = true;
    attempt([&] {
        uint8_t type = asByte(column("DATATYPE"));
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
    attempt([&] { d.LIFETIMEDIVENO = column("LIFETIMEDIVENO"); });
    copyTo(d.DIVEDATE, "DIVEDATE", asText);
    attempt([&] { d.LOCID = column("LOCID"); });
    attempt([&] {
        d.LOCATIONNAME.clear();
        SqlText = QStringLiteral("Select * from LOCATIONS where LOCID = %1 ;")
                      .arg(sqlNumber(d.LOCID));
        d.LOCATIONNAME = nameOf(QStringLiteral("Select LOCATIONNAME from LOCATIONS where LOCID = ?"), d.LOCID);
    });
    attempt([&] { d.SITEID = column("SITEID"); });
    attempt([&] {
        d.DIVESITE.clear();
        SqlText = QStringLiteral("Select * from DIVESITES where SITEID = %1 ;")
                      .arg(sqlNumber(d.SITEID));
        d.DIVESITE = nameOf(QStringLiteral("Select DIVESITE from DIVESITES where SITEID = ?"), d.SITEID);
    });

    // 7-9: model, unit settings and the unit items of the bar.
    copyTo(d.CurrentModelID, "MODELID", asLong);
    attempt([&] { d.MODELSERNO = column("MODELSERNO"); });
    attempt([&] {
        dao::Variant diveId;
        if (hasCurrentRow())
            diveId = column("DIVEID");
        LoadDiveUnits(diveId);
    });
    attempt([&] {
        MainWindowServices* w = MainWindow();
        if (!w)
            return;
        const bool imperial = UnitSystem == 1;
        w->SetToolValue(QStringLiteral("Imperial"), imperial ? QStringLiteral("1") : QStringLiteral("0"));
        w->SetToolValue(QStringLiteral("Metric"), imperial ? QStringLiteral("0") : QStringLiteral("1"));
        const bool locked = isUnitLockedModel(d.CurrentModelID) && d.CurrentDataType != 0;
        w->SetToolEnabled(QStringLiteral("Imperial"), !locked);
        w->SetToolEnabled(QStringLiteral("Metric"), !locked);
    });

    // 10-13: times, depths, gases, tanks and texts.
    attempt([&] { d.DIVENO = column("DIVENO"); });
    copyTo(d.DIVETIME, "DIVETIME", asText);
    attempt([&] { d.BTIME = column("BTIME"); });
    copyTo(d.BottomMinutes, "BTIME", asLong);
    copyTo(d.STIME, "STIME", asText);
    attempt([&] {
        const dao::Variant m = column("MDEPTH");
        const dao::Variant t = column("TDEPTH");
        if (m.isNull() || t.isNull())
            d.MaxDepthFt = dao::Variant();
        else
            d.MaxDepthFt = m.toDouble() + t.toDouble() / 16.0;
    });
    copyTo(d.AVGDEPTH, "AVGDEPTH", asSingle);
    attempt([&] { d.VARI = column("VARI"); });
    attempt([&] { d.FO2 = column("FO2"); });
    attempt([&] { d.FO2GAS2 = column("FO2GAS2"); });
    attempt([&] { d.FO2GAS3 = column("FO2GAS3"); });
    attempt([&] { d.CYLINDERSIZE = column("CYLINDERSIZE"); });
    copyTo(d.CYLINDERSIZE2, "CYLINDERSIZE2", asSingle);
    copyTo(d.CYLINDERSIZE3, "CYLINDERSIZE3", asSingle);
    attempt([&] { d.SPSI = column("SPSI"); });
    attempt([&] { d.EPSI = column("EPSI"); });
    attempt([&] { d.SPSI2 = column("SPSI2"); });
    attempt([&] { d.EPSI2 = column("EPSI2"); });
    attempt([&] { d.SPSI3 = column("SPSI3"); });
    attempt([&] { d.EPSI3 = column("EPSI3"); });
    copyTo(d.TID1, "TID1", asLong);
    copyTo(d.TID2, "TID2", asLong);
    copyTo(d.TID3, "TID3", asLong);
    copyTo(d.TANK1ON, "TANK1ON", asFlag);
    copyTo(d.TANK2ON, "TANK2ON", asFlag);
    copyTo(d.TANK3ON, "TANK3ON", asFlag);
    copyTo(d.RECVON, "RECVON", asFlag);
    attempt([&] { d.TEMP = column("TEMP"); });
    copyTo(d.RESORT, "RESORT", asText);
    copyTo(d.GPS, "GPS", asText);
    copyTo(d.DIVEBOAT, "DIVEBOAT", asText);
    copyTo(d.OPERATOR, "OPERATOR", asText);
    copyTo(d.MEMO, "MEMO", asText);
    copyTo(d.HIGHLIGHTS, "HIGHLIGHTS", asText);
    copyTo(d.DIRECTIONS, "DIRECTIONS", asText);

    // 14-16: the kind of record without the mode, and the sample interval.
    attempt([&] { d.CurrentDataType = asByte(dao::Variant(asLong(column("DATATYPE")) % 16)); });
    copyTo(d.SNAPSHOT, "SNAPSHOT", asByte);
    attempt([&] {
        if (d.CurrentDataType == 8)
            d.SampleRateText = Global_Functions::DurationText(column("PSIGROUPIN"), column("PSIGROUPOUT"), column("N1"));
        else
            d.SampleRateText = Global_Functions::SettingText(dao::Variant(int(d.SNAPSHOT)),
                                                             dao::Variant(d.CurrentModelID));
    });

    // 17-19: conditions, air consumption, the model's bar graphs.
    attempt([&] { d.VISIBILITY = column("VISIBILITY"); });
    attempt([&] { d.ALTITUDE = column("ALTITUDE"); });
    attempt([&] { d.AIR = column("AIR"); });
    attempt([&] { d.SURFACE = column("SURFACE"); });
    attempt([&] { d.MINIMUM = column("MINIMUM"); });
    attempt([&] { d.SURGE_FT = column("SURGE_FT"); });
    attempt([&] { d.SURF_FT = column("SURF_FT"); });
    attempt([&] { d.TIDE_FT = column("TIDE_FT"); });
    attempt([&] { d.SWELL_FT = column("SWELL_FT"); });
    attempt([&] { d.CURRENT_FT = column("CURRENT_FT"); });
    attempt([&] { d.CURRENT = column("CURRENT"); });
    attempt([&] { d.SURF = column("SURF"); });
    attempt([&] { d.SURGE = column("SURGE"); });
    attempt([&] { d.TIDE = column("TIDE"); });
    attempt([&] { d.SWELL = column("SWELL"); });
    copyTo(d.AIRCONSUMP, "AIRCONSUMP", asSingle);
    copyTo(d.AIRCONSUMP2, "AIRCONSUMP2", asSingle);
    copyTo(d.AIRCONSUMP3, "AIRCONSUMP3", asSingle);
    attempt([&] { Global_Functions::InitModelGraphParams(dao::Variant(d.CurrentModelID)); });
}

void ReloadDiveList()
{
    ReloadDiveList(true);
}

void ReloadDiveList(bool askToSave)
{
    // 1. Old rows marked 2 are read as downloaded and edited.
    attempt([] {
        SqlText = QStringLiteral("Update DIVEDATA set DATATYPE=3 where DATATYPE=2");
        openLog().execute(SqlText, dao::NoFailOnError);
    });

    // 2-3. The stored-dive upgrade runs while any dive lacks its mark, and
    // also when that can't be told.
    bool upgrade = true;
    attempt([&] {
        SqlText = QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where CUSTDATA5 < 10 ;");
        dao::RecordsetPtr marks = openLog().openRecordset(SqlText);
        if (!marks->eof())
            marks->moveLast();
        upgrade = !(marks->recordCount() < 1 && marks->eof());
    });
    if (upgrade) {
        attempt([] { UpdateMaxBottomTime(); });
        attempt([] { UpgradeDerivedValues(); });
    }

    // 4. The list; a failed open keeps the list in use.
    attempt([] {
        dao::RecordsetPtr list = openLog().openRecordset(DiveListSql);
        DiveListRs = std::move(list);
    });

    // 5. An empty list leaves the bars and the views as they are.
    if (!DiveListRs || DiveListRs->eof()) {
        CurrentDive.LIFETIMEDIVENO = -1;
        CurrentDiveID = -1;
        return;
    }

    // Steps 6 to 11 only read, and ask nothing.
    std::optional<ReadTogether> together;
    together.emplace();

    // 6. Air-consumption range of the whole log.
    attempt([] { GetSACRange(QString()); });

    // 7. The current dive is found again by its DIVEID alone.
    attempt([] {
        DiveListRs->moveFirst();
        if (CurrentDiveID < 1) {
            CurrentDiveID = column("DIVEID").toInt();
            return;
        }
        while (!DiveListRs->eof()) {
            const dao::Variant id = column("DIVEID");
            if (!id.isNull() && id.toLongLong() == CurrentDiveID)
                return;
            DiveListRs->moveNext();
        }
        DiveListRs->moveFirst();
        CurrentDiveID = column("DIVEID").toInt();
    });

    // 8. Unit settings of that dive. The settings row is picked by the kind
    // and model of the dive, so they are taken from this row first: those of
    // the dive shown before would pick another dive's row, or add one under
    // the id of a dive entered by hand.
    attempt([] {
        takeKindAndModel();
        LoadDiveUnits(column("DIVEID"));
    });

    // 9. The LTD text shows the date in the order of the dive's own units.
    {
        const uint8_t saved = UnitSystem;
        attempt([] {
            const dao::Variant ltdn = column("LIFETIMEDIVENO");
            const QString date = column("DIVEDATE").toStringOr(QString());
            const QString time = column("DIVETIME").toStringOr(QString());
            if (!ltdn.isNull())
                attempt([&] {
                    UnitSystem = Global_Functions::FlipUnitCode(dao::Variant(int(GetDiveUnits(asLong(ltdn)))));
                });
            LtdComboText = QStringLiteral("#") + ltdn.toStringOr(QString()) + QStringLiteral(" ") + dateText(date) +
                           QStringLiteral(" ") + timeText(time);
        });
        UnitSystem = saved;
    }

    // 10. Status bar, in the units in force.
    attempt([] {
        const dao::Variant ltdn = column("LIFETIMEDIVENO");
        const QString date = dateText(column("DIVEDATE").toStringOr(QString()));
        const QString time = timeText(column("DIVETIME").toStringOr(QString()));
        const dao::Variant diveNo = column("DIVENO");
        const QString model = textOr([] { return Global_Functions::GetModelNameById(column("MODELID")); });
        const dao::Variant serial = column("MODELSERNO");
        const QString location = textOr([] { return Global_Functions::GetLocationName(column("LOCID")); });
        const QString site = textOr([] { return Global_Functions::GetDiveSiteName(column("SITEID")); });
        UpdateStatusBar(ltdn, date, time, diveNo, model, serial, location, site);
    });

    // 11-13.
    attempt([] {
        if (MainWindowServices* w = MainWindow())
            w->SetToolValue(QStringLiteral("LTD"), LtdComboText);
    });
    // The offer to save may wait for the diver: the log is not held meanwhile.
    together.reset();
    attempt([askToSave] {
        if (MainWindowServices* w = MainWindow())
            w->UpdateMDIInfo(askToSave);
    });
    if (hasCurrentRow())
        LoadCurrentDive();
}

} // namespace MDI_Module

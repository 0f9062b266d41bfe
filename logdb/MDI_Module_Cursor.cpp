// The dives-list cursor and the current-dive record. Both procedures go on
// past every failure without a message: a log with an odd row must still show
// the rest of its dives.
#include "logdb/MDI_Module.h"

#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"
#include "logdb/RowValues.h"
#include "platform/basic/Basic.h"
#include "platform/system/System.h"

#include <QStringBuilder>

#include <cmath>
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
dao::Variant column(const QString& name)
{
    if (!DiveListRs)
        throw dao::DaoError(3021, QStringLiteral("No current record"));
    return RowValues::typed(*DiveListRs, name);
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
void copyTo(T& field, const QString& name, Convert convert)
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
    if (v.isNull())
        return QString();
    // A whole number short of 15 digits is written as its digits either way;
    // the general form is worked out only for the rest.
    const double d = v.toDouble();
    if (d == std::trunc(d) && std::fabs(d) < 1e15)
        return QString::number(static_cast<long long>(d));
    return Global_Functions::NumberText(d);
}

// A name looked up by its id; "" for no row or a Null name. Only the one
// value is read, through a statement the layer keeps. An id that is no number
// makes no statement, as in the query written out.
QString nameOf(const QString& sql, const dao::Variant& id)
{
    if (id.isNull())
        throw dao::DaoError(3075, QStringLiteral("Syntax error in query expression"));
    // A whole id goes in as the integer it is: the look-up's key is then
    // written without working out the shortest form of a double.
    const double key = id.toDouble();
    const dao::Variant param = key == std::trunc(key) && std::fabs(key) < 9e15
                                   ? dao::Variant(static_cast<long long>(key))
                                   : dao::Variant(key);
    return openLog().scalar(sql, {param}).toStringOr(QString());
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
    const dao::Variant type = column(QStringLiteral("DATATYPE"));
    const dao::Variant model = column(QStringLiteral("MODELID"));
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
        // Inside a transaction already open the reads share its hold; a level
        // of its own would only add statements.
        if (LogDatabase && LogDatabase->transactionDepth() == 0)
            tx_.emplace(*LogDatabase);
    } catch (const dao::DaoError&) {
        // Read as before, each statement on its own.
    }
}

ReadTogether::~ReadTogether()
{
    if (!tx_)
        return;
    // A table another program dropped was met on the way: the log is closed
    // with words saying nothing in it was changed, so the values the reads
    // completed on the way (a dive's per-tank times and depths) are not kept
    // either. The guard rolls them back.
    if (Global_Functions::FaultSaid() == Global_Functions::kLogLacksTableText)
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
        uint8_t type = asByte(column(QStringLiteral("DATATYPE")));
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
    attempt([&] { d.LIFETIMEDIVENO = column(QStringLiteral("LIFETIMEDIVENO")); });
    copyTo(d.DIVEDATE, QStringLiteral("DIVEDATE"), asText);
    attempt([&] { d.LOCID = column(QStringLiteral("LOCID")); });
    attempt([&] {
        d.LOCATIONNAME.clear();
        SqlText = QLatin1String("Select * from LOCATIONS where LOCID = ") % sqlNumber(d.LOCID) % QLatin1String(" ;");
        d.LOCATIONNAME = nameOf(QStringLiteral("Select LOCATIONNAME from LOCATIONS where LOCID = ?"), d.LOCID);
    });
    attempt([&] { d.SITEID = column(QStringLiteral("SITEID")); });
    attempt([&] {
        d.DIVESITE.clear();
        SqlText = QLatin1String("Select * from DIVESITES where SITEID = ") % sqlNumber(d.SITEID) % QLatin1String(" ;");
        d.DIVESITE = nameOf(QStringLiteral("Select DIVESITE from DIVESITES where SITEID = ?"), d.SITEID);
    });

    // 7-9: model, unit settings and the unit items of the bar.
    copyTo(d.CurrentModelID, QStringLiteral("MODELID"), asLong);
    attempt([&] { d.MODELSERNO = column(QStringLiteral("MODELSERNO")); });
    attempt([&] {
        dao::Variant diveId;
        if (hasCurrentRow())
            diveId = column(QStringLiteral("DIVEID"));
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
    attempt([&] { d.DIVENO = column(QStringLiteral("DIVENO")); });
    copyTo(d.DIVETIME, QStringLiteral("DIVETIME"), asText);
    attempt([&] { d.BTIME = column(QStringLiteral("BTIME")); });
    copyTo(d.BottomMinutes, QStringLiteral("BTIME"), asLong);
    copyTo(d.STIME, QStringLiteral("STIME"), asText);
    attempt([&] {
        const dao::Variant m = column(QStringLiteral("MDEPTH"));
        const dao::Variant t = column(QStringLiteral("TDEPTH"));
        if (m.isNull() || t.isNull())
            d.MaxDepthFt = dao::Variant();
        else
            d.MaxDepthFt = m.toDouble() + t.toDouble() / 16.0;
    });
    copyTo(d.AVGDEPTH, QStringLiteral("AVGDEPTH"), asSingle);
    attempt([&] { d.VARI = column(QStringLiteral("VARI")); });
    attempt([&] { d.FO2 = column(QStringLiteral("FO2")); });
    attempt([&] { d.FO2GAS2 = column(QStringLiteral("FO2GAS2")); });
    attempt([&] { d.FO2GAS3 = column(QStringLiteral("FO2GAS3")); });
    attempt([&] { d.CYLINDERSIZE = column(QStringLiteral("CYLINDERSIZE")); });
    copyTo(d.CYLINDERSIZE2, QStringLiteral("CYLINDERSIZE2"), asSingle);
    copyTo(d.CYLINDERSIZE3, QStringLiteral("CYLINDERSIZE3"), asSingle);
    attempt([&] { d.SPSI = column(QStringLiteral("SPSI")); });
    attempt([&] { d.EPSI = column(QStringLiteral("EPSI")); });
    attempt([&] { d.SPSI2 = column(QStringLiteral("SPSI2")); });
    attempt([&] { d.EPSI2 = column(QStringLiteral("EPSI2")); });
    attempt([&] { d.SPSI3 = column(QStringLiteral("SPSI3")); });
    attempt([&] { d.EPSI3 = column(QStringLiteral("EPSI3")); });
    copyTo(d.TID1, QStringLiteral("TID1"), asLong);
    copyTo(d.TID2, QStringLiteral("TID2"), asLong);
    copyTo(d.TID3, QStringLiteral("TID3"), asLong);
    copyTo(d.TANK1ON, QStringLiteral("TANK1ON"), asFlag);
    copyTo(d.TANK2ON, QStringLiteral("TANK2ON"), asFlag);
    copyTo(d.TANK3ON, QStringLiteral("TANK3ON"), asFlag);
    copyTo(d.RECVON, QStringLiteral("RECVON"), asFlag);
    attempt([&] { d.TEMP = column(QStringLiteral("TEMP")); });
    copyTo(d.RESORT, QStringLiteral("RESORT"), asText);
    copyTo(d.GPS, QStringLiteral("GPS"), asText);
    copyTo(d.DIVEBOAT, QStringLiteral("DIVEBOAT"), asText);
    copyTo(d.OPERATOR, QStringLiteral("OPERATOR"), asText);
    copyTo(d.MEMO, QStringLiteral("MEMO"), asText);
    copyTo(d.HIGHLIGHTS, QStringLiteral("HIGHLIGHTS"), asText);
    copyTo(d.DIRECTIONS, QStringLiteral("DIRECTIONS"), asText);

    // 14-16: the kind of record without the mode, and the sample interval.
    attempt([&] { d.CurrentDataType = asByte(dao::Variant(asLong(column(QStringLiteral("DATATYPE"))) % 16)); });
    copyTo(d.SNAPSHOT, QStringLiteral("SNAPSHOT"), asByte);
    attempt([&] {
        if (d.CurrentDataType == 8)
            d.SampleRateText = Global_Functions::DurationText(column(QStringLiteral("PSIGROUPIN")), column(QStringLiteral("PSIGROUPOUT")), column(QStringLiteral("N1")));
        else
            d.SampleRateText = Global_Functions::SettingText(dao::Variant(int(d.SNAPSHOT)),
                                                             dao::Variant(d.CurrentModelID));
    });

    // 17-19: conditions, air consumption, the model's bar graphs.
    attempt([&] { d.VISIBILITY = column(QStringLiteral("VISIBILITY")); });
    attempt([&] { d.ALTITUDE = column(QStringLiteral("ALTITUDE")); });
    attempt([&] { d.AIR = column(QStringLiteral("AIR")); });
    attempt([&] { d.SURFACE = column(QStringLiteral("SURFACE")); });
    attempt([&] { d.MINIMUM = column(QStringLiteral("MINIMUM")); });
    attempt([&] { d.SURGE_FT = column(QStringLiteral("SURGE_FT")); });
    attempt([&] { d.SURF_FT = column(QStringLiteral("SURF_FT")); });
    attempt([&] { d.TIDE_FT = column(QStringLiteral("TIDE_FT")); });
    attempt([&] { d.SWELL_FT = column(QStringLiteral("SWELL_FT")); });
    attempt([&] { d.CURRENT_FT = column(QStringLiteral("CURRENT_FT")); });
    attempt([&] { d.CURRENT = column(QStringLiteral("CURRENT")); });
    attempt([&] { d.SURF = column(QStringLiteral("SURF")); });
    attempt([&] { d.SURGE = column(QStringLiteral("SURGE")); });
    attempt([&] { d.TIDE = column(QStringLiteral("TIDE")); });
    attempt([&] { d.SWELL = column(QStringLiteral("SWELL")); });
    copyTo(d.AIRCONSUMP, QStringLiteral("AIRCONSUMP"), asSingle);
    copyTo(d.AIRCONSUMP2, QStringLiteral("AIRCONSUMP2"), asSingle);
    copyTo(d.AIRCONSUMP3, QStringLiteral("AIRCONSUMP3"), asSingle);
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
            CurrentDiveID = column(QStringLiteral("DIVEID")).toInt();
            return;
        }
        while (!DiveListRs->eof()) {
            const dao::Variant id = column(QStringLiteral("DIVEID"));
            if (!id.isNull() && id.toLongLong() == CurrentDiveID)
                return;
            DiveListRs->moveNext();
        }
        DiveListRs->moveFirst();
        CurrentDiveID = column(QStringLiteral("DIVEID")).toInt();
    });

    // 8. Unit settings of that dive. The settings row is picked by the kind
    // and model of the dive, so they are taken from this row first: those of
    // the dive shown before would pick another dive's row, or add one under
    // the id of a dive entered by hand.
    attempt([] {
        takeKindAndModel();
        LoadDiveUnits(column(QStringLiteral("DIVEID")));
    });

    // 9. The LTD text shows the date in the order of the dive's own units.
    {
        const uint8_t saved = UnitSystem;
        attempt([] {
            const dao::Variant ltdn = column(QStringLiteral("LIFETIMEDIVENO"));
            const QString date = column(QStringLiteral("DIVEDATE")).toStringOr(QString());
            const QString time = column(QStringLiteral("DIVETIME")).toStringOr(QString());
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
        const dao::Variant ltdn = column(QStringLiteral("LIFETIMEDIVENO"));
        const QString date = dateText(column(QStringLiteral("DIVEDATE")).toStringOr(QString()));
        const QString time = timeText(column(QStringLiteral("DIVETIME")).toStringOr(QString()));
        const dao::Variant diveNo = column(QStringLiteral("DIVENO"));
        const QString model = textOr([] { return Global_Functions::GetModelNameById(column(QStringLiteral("MODELID"))); });
        const dao::Variant serial = column(QStringLiteral("MODELSERNO"));
        const QString location = textOr([] { return Global_Functions::GetLocationName(column(QStringLiteral("LOCID"))); });
        const QString site = textOr([] { return Global_Functions::GetDiveSiteName(column(QStringLiteral("SITEID"))); });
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

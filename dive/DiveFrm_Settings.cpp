// The settings page: the dive computer's settings in force during the dive,
// and the display units and time format the dive is shown in.
#include "dive/DiveFrm.h"

#include "common/Global_Functions_GasSwitch.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/RowValues.h"
#include "platform/basic/Basic.h"
#include "platform/commandbar/PropertyGrid.h"
#include "platform/msgbox/MsgBox.h"

#include "ui_DiveFrm.h"

using commandbar::ItemType;
using Global_Functions::DCSettingText;
using Global_Functions::GetText;

namespace {

// True only when v holds a number equal to n. A null or text value gives false, so isNumber(units,
// 0) is false when UNITS is missing.
bool isNumber(const dao::Variant& v, double n)
{
    return v.isNumber() && v.toDouble() == n;
}

// Gives the text of a numeric value, else an empty string. A missing depth column therefore shows
// only its unit suffix, such as " FT".
QString numberOrEmpty(const dao::Variant& v)
{
    return v.isNumber() ? v.toString() : QString();
}

} // namespace

// Reads one DIVE_DC_SETTINGS row. For an own dive it is the dive's own row; otherwise it is the
// row whose DIVEID is -1. The grid is filled only from a dive's own row, and then the unit and
// hour state is set from that row's UNITS and HOUR.
void DiveFrm::Local_LoadSettings(const dao::Variant& diveId)
{
    const uint8_t type = CurrentDive.CurrentDataType;
    const int32_t model = CurrentDive.CurrentModelID;
    // Dives entered by hand and dives of other makers' computers are shown
    // in the program's own units (the row of DIVEID -1).
    const bool own = type == 8 || (type != 0 && (Global_Functions::isOwnModel(model) || model == 6771));
    const dao::Variant key = own ? diveId : dao::Variant(-1);
    // The grid is cleared before the query, so a failed read or an empty result leaves an empty
    // grid rather than the previous dive's rows.
    ui->Properties->clear();
    try {
        SqlText = QStringLiteral("Select * from DIVE_DC_SETTINGS where DIVEID = ? ;");
        auto rs = openLog().openRecordset(SqlText, {key}, dao::RecordsetType::Snapshot);
        // These defaults apply when no row matches, and are stored as they stand without passing
        // through FlipUnitCode.
        uint8_t units = 1;
        uint8_t hour = 0;
        if (!rs->eof()) {
            // The grid is built only from a dive's own row. With key -1, or with data type 8, only
            // the units and hour are taken from the row.
            if (key != dao::Variant(-1) && type != 8)
                buildSettingsGrid(*rs);
            units = Global_Functions::FlipUnitCode(RowValues::typed(*rs, QStringLiteral("UNITS")));
            hour = Global_Functions::FlipUnitCode(RowValues::typed(*rs, QStringLiteral("HOUR")));
        }
        // Set only at the end: a failure keeps the units in force.
        UnitSystem = units;
        HourFormat = hour;
        SampleDepthUnit = units;
    } catch (const std::exception&) {
        // On a database error the grid stays cleared, and UnitSystem, HourFormat and
        // SampleDepthUnit keep their previous values.
        msgbox::MsgBox(GetText(293), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
}

// Fills the grid from the current row of rs. Which groups and rows appear depends on bit 0 of
// CurrentDataType, the dive kind flags and the model id.
void DiveFrm::buildSettingsGrid(const dao::Recordset& rs)
{
    commandbar::PropertyGrid& grid = *ui->Properties;
    const auto v = [&rs](const char* column) {
        const QString name = QString::fromLatin1(column);
        // A column absent from the recordset reads as an empty Variant, so it yields a blank or
        // default text rather than an error.
        return rs.hasField(name) ? RowValues::typed(rs, name) : dao::Variant();
    };
    const auto group = [&grid](const char* key, int text) {
        grid.add(QString::fromLatin1(key), ItemType::Group, GetText(text));
    };
    const auto row = [&grid](const char* key, const QString& caption, const QString& value) {
        grid.add(QString::fromLatin1(key), ItemType::Label, caption + u'\t').setValue(value);
    };
    const int32_t model = CurrentDive.CurrentModelID;
    const dao::Variant units = v("UNITS");
    // Only a numeric UNITS of 0 counts as imperial. A null or any other value selects the metre
    // and bar texts below.
    const bool imperialDevice = isNumber(units, 0);

    // With bit 0 of the data type clear, only the Units and Time drop-downs are shown. For
    // example, data type 2 takes this path and data type 3 does not.
    if (!(CurrentDive.CurrentDataType & 1)) {
        // Units and time as choices.
        group("Group1", 689);
        grid.add(QStringLiteral("Units"), ItemType::DropDown, GetText(589) + u'\t');
        // Choice codes 0 and 1 are the keys that GetSettingChoice later maps captions back to.
        AddSettingChoice(QStringLiteral("Units"), 0, GetText(347));
        AddSettingChoice(QStringLiteral("Units"), 1, GetText(405));
        grid.item(QStringLiteral("Units")).setValue(DCSettingText(QStringLiteral("UNITS"), units, units));
        grid.add(QStringLiteral("Time"), ItemType::DropDown, GetText(577) + u'\t');
        AddSettingChoice(QStringLiteral("Time"), 0, QStringLiteral("12"));
        AddSettingChoice(QStringLiteral("Time"), 1, QStringLiteral("24"));
        grid.item(QStringLiteral("Time")).setValue(DCSettingText(QStringLiteral("HOUR"), v("HOUR"), units));
        return;
    }

    const auto setting = [&](const char* name, const dao::Variant& value) {
        return DCSettingText(QString::fromLatin1(name), value, units);
    };
    group("Group1", 580);
    if (model == 6865 || model == 6866 || model == 6978 || model == 6979)
        row("Date", GetText(778), setting("DATE", v("DATES")));
    row("Time", GetText(577), setting("HOUR", v("HOUR")));
    const auto depthText = [&](const char* feet, const char* metres) {
        // An imperial device shows the feet column with " FT"; any other device shows the metre
        // column with " M".
        return imperialDevice ? numberOrEmpty(v(feet)) + QStringLiteral(" FT") : numberOrEmpty(v(metres)) + QStringLiteral(" M");
    };
    if (CurrentDive.IsNormalDive || CurrentDive.IsGaugeDive) {
        group("Group2", 689);
        row("Units", GetText(589), setting("UNITS", units));
        row("Water Contact", GetText(670), setting("WATER", v("WATER")));
        // The FO2 value passes through GasSwitchAsUsual with the model before it is formatted.
        row("FO2", GetText(671), setting("FO2", Global_Functions::GasSwitchAsUsual(model, v("FO2"))));
        if (Global_Functions::isOwnModel(model))
            row("DeepStop", GetText(776), setting("DEEPSTOP", v("DEEPSTOP")));
        row("CONSERVE", GetText(146), setting("CONSERVATIVE", v("CONSERVE")));
        const dao::Variant dates = v("DATES");
        row("SAFETYSTOP", GetText(810),
            setting("SAFETYSTOP", dates.isNumber() ? dao::Variant(dates.toLongLong() / 16) : dao::Variant()));
        row("BACKLITE", GetText(126), setting("BACKLIGHT", v("BACKLIGHT")));
        row("Sample", GetText(216), Global_Functions::IntervalText(v("DIVESAMPLE")));
        group("Group3", 690);
        row("AUDIBLE", GetText(124), setting("AUDIBLEALARM", v("AUDIBLEALARM")));
        row("MAXDEPTH", GetText(397), depthText("MAXDEPTH", "MAXDEPTH_M"));
        row("EDT", GetText(667) + QStringLiteral(" (hr:min)"), setting("EDT", v("EDT")));
        row("TLBG", GetText(668), numberOrEmpty(v("MAXNIBG")) + QStringLiteral(" (") + GetText(775) + QStringLiteral(")"));
        if (model != 6978 && model != 6979)
            row("PO2", GetText(400), setting("PO2", v("PO2")));
        if (model == 6866 || model == 6979) {
            // lowOpen makes the lower bound exclusive. A TURNPSI of 0 fails (0 > 0 is false) and
            // shows GetText(439), while an ENDPSI of exactly 300 passes.
            const auto within = [](const dao::Variant& x, double low, double high, bool lowOpen) {
                return x.isNumber() && (lowOpen ? x.toDouble() > low : x.toDouble() >= low) && x.toDouble() <= high;
            };
            QString turn, end;
            if (imperialDevice) {
                const dao::Variant t = v("TURNPSI"), e = v("ENDPSI");
                turn = within(t, 0, 3000, true) ? t.toString() + QStringLiteral(" PSI") : GetText(439);
                // A missing or out-of-range end pressure shows the range's lower bound as fixed
                // text instead.
                end = within(e, 300, 1500, false) ? e.toString() + QStringLiteral(" PSI") : QStringLiteral("300 PSI");
            } else {
                const dao::Variant t = v("TURNPSI_M"), e = v("ENDPSI_M");
                turn = within(t, 0, 205, true) ? t.toString() + QStringLiteral(" BAR") : GetText(439);
                end = within(e, 20, 105, false) ? e.toString() + QStringLiteral(" BAR") : QStringLiteral("20 BAR");
            }
            row("TURNPSI", GetText(587), turn);
            row("ENDPSI", GetText(249), end);
        }
    } else if (CurrentDive.IsFreeDive) {
        group("Group2", 689);
        row("Units", GetText(589), setting("UNITS", units));
        group("Group3", 690);
        // Each entry holds the alarm column, its caption text, the grid key for its depth row, the
        // feet and metre columns, and the caption suffix.
        const struct {
            const char* on;
            int onText;
            const char* depth;
            const char* feet;
            const char* metres;
            const char* suffix;
        } alarms[3] = {{"DEPTH1ALARM", 396, "MAXDEPTH1", "MAXDEPTH1", "MAXDEPTH1_M", " 1"},
                       {"DEPTH2ALARM", 691, "MAXDEPTH2", "MAXDEPTH2", "MAXDEPTH2_M", " 2"},
                       {"DEPTH3ALARM", 692, "MAXDEPTH3", "MAXDEPTH3", "MAXDEPTH3_M", " 3"}};
        for (const auto& a : alarms) {
            const dao::Variant on = v(a.on);
            row(a.on, GetText(a.onText), setting(a.on, on));
            // The depth is shown unless the alarm value is numeric 0, so a missing alarm value
            // still shows the depth.
            const bool set = !isNumber(on, 0);
            row(a.depth, GetText(397) + QString::fromLatin1(a.suffix), set ? depthText(a.feet, a.metres) : QString());
        }
        row("EDTALARM", GetText(669), setting("EDTALARM", v("EDTALARM")));
    }
}

void DiveFrm::AddSettingChoice(const QString& row, int code, const QString& caption)
{
    // The row must already exist in the grid as a drop-down. The code is stored as its decimal
    // text key.
    ui->Properties->item(row).addEntry(QString::number(code), caption);
}

// Reverses AddSettingChoice. It returns the key of the first entry whose caption matches,
// converted with basic::Val. An unmatched caption returns 0, which is the same as the first
// choice's code.
dao::Variant DiveFrm::GetSettingChoice(const QString& row, const QString& caption) const
{
    for (const commandbar::Entry& e : ui->Properties->item(row).entries())
        if (e.caption == caption)
            return basic::Val(e.key);
    return 0;
}

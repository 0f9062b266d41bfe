// The change check, the input checks and the save of the dive editor.
#include "dive/DiveFrm.h"

#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "common/KeptAsTyped.h"
#include "logdb/MDI_Module.h"
#include "logdb/RowValues.h"
#include "platform/basic/Basic.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"

#include "ui_DiveFrm.h"

#include <QDate>
#include <QLocale>
#include <QScopedValueRollback>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <limits>

using Global_Functions::GetText;

namespace {

void refuseWith(const QString& prompt)
{
    msgbox::MsgBox(prompt, msgbox::OKOnly | msgbox::Critical, GetText(605));
}

void refuse(int text)
{
    refuseWith(GetText(text));
}

// The number at the start of a text, "." as the decimal point; 0 without one.
double plainNumber(const QString& text)
{
    return basic::Val(text);
}

// Whether a text starts with a number (blanks passed over).
bool holdsNumber(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const QChar c = t.at(0);
    return c.isDigit() || ((c == u'.' || c == u',' || c == u'-' || c == u'+') && t.size() > 1 && t.at(1).isDigit());
}

int twoDigits(const QString& text)
{
    return int(basic::Val(text));
}

QString hhmm(int h, int m)
{
    return QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0'));
}

// The gas to keep for a list's pick: its percentage, with air (the first
// entry) kept as stored while the stored gas is already below 21.
dao::Variant pickedGas(int index, const dao::Variant& stored)
{
    if (index == 0 && stored.isNumber() && stored.toDouble() < 21)
        return stored;
    return dao::Variant(index + 20);
}

bool sameGas(const dao::Variant& a, const dao::Variant& b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a.toDouble() == b.toDouble();
}

// The number boxes whose figure the row's columns may not be able to hold:
// the maximum depth (MDEPTH is a 16-bit whole number of feet, TDEPTH its
// sixteenths), each tank's time (BTIME1 to BTIME3, 32-bit seconds) and each
// tank's average depth (AVGDEPTH1 to AVGDEPTH3, single precision). The other
// number boxes are short enough, or checked on their own, that their column
// takes whatever they hold.
enum class Held { MaxDepth, TankTime, TankDepth };

struct HeldBox {
    int box;
    Held kind;
    int tank; // 1 to 3; 0 for none
};

constexpr HeldBox kHeldBoxes[] = {{3, Held::MaxDepth, 0},  {28, Held::TankTime, 1}, {15, Held::TankTime, 2},
                                  {18, Held::TankTime, 3}, {32, Held::TankDepth, 1}, {33, Held::TankDepth, 2},
                                  {34, Held::TankDepth, 3}};

const HeldBox* heldBox(int index)
{
    for (const HeldBox& b : kHeldBoxes)
        if (b.box == index)
            return &b;
    return nullptr;
}

double largestStored(Held kind)
{
    switch (kind) {
    case Held::MaxDepth:
        return 32767 + 15.0 / 16;
    case Held::TankTime:
        return 2147483647.0;
    case Held::TankDepth:
        break;
    }
    return double(std::numeric_limits<float>::max());
}

// Whether the column takes a figure typed in the units shown, converted as
// the check converts it. Far beyond the column the figure is refused before
// any conversion, which could leave the range of the types it works in.
bool heldByLog(Held kind, double typed)
{
    if (!std::isfinite(typed))
        return false;
    const double top = largestStored(kind);
    switch (kind) {
    case Held::MaxDepth: {
        const double feet = UnitSystem == 1 ? typed : typed / 0.3048;
        return feet <= 2 * top && keptAsTyped::maxDepthFeet(typed, UnitSystem) <= top;
    }
    case Held::TankTime:
        return std::floor(typed * 60) <= top;
    case Held::TankDepth:
        break;
    }
    // Near the top of a single the nearest stored step could round past it.
    const double feet = UnitSystem == 1 ? typed : typed / 0.3048;
    return feet <= top * (1 - 1e-6);
}

// The largest figure the box takes, in the units shown, at the step the box
// shows its figure in: whole metres for a metric maximum depth, else tenths.
double largestTaken(Held kind)
{
    const double perUnit = kind == Held::MaxDepth && UnitSystem != 1 ? 1 : 10;
    const double top = largestStored(kind);
    double shown = kind == Held::TankTime ? top / 60 : UnitSystem == 1 ? top : top * 0.3048;
    shown = std::floor(shown * perUnit) / perUnit;
    for (int i = 0; i < 100 && !heldByLog(kind, shown); ++i)
        shown -= std::max(1 / perUnit, shown * 1e-7);
    return shown;
}

QString limitText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    if (value >= 1e15)
        return locale.toString(value, 'g', 7);
    const bool whole = std::fmod(std::round(value * 10), 10) == 0;
    return locale.toString(value, 'f', whole ? 0 : 1);
}

} // namespace

// --- Input checks ---

bool DiveFrm::IsValidDate(const QString& text)
{
    const int wrongText = UnitSystem == 1 ? 356 : 355;
    if (text.contains(u'_') || text.size() < 10) {
        refuse(wrongText);
        return false;
    }
    const int year = int(basic::Val(text.right(4)));
    const int first = int(basic::Val(text.left(2)));
    const int second = int(basic::Val(text.mid(3, 2)));
    const int month = UnitSystem == 1 ? first : second;
    const int day = UnitSystem == 1 ? second : first;
    if (month < 1 || month > 12) {
        refuse(361);
        return false;
    }
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int inMonth = month == 2 && year % 4 == 0 ? 29 : days[month - 1];
    if (day < 1 || day > inMonth) {
        refuse(357);
        return false;
    }
    if (!QDate::isValid(year, month, day)) {
        refuse(wrongText);
        return false;
    }
    return true;
}

bool DiveFrm::IsValidPressure(double value)
{
    if (UnitSystem == 1) {
        if (value < 0 || value > 32700) {
            refuse(466);
            return false;
        }
    } else if (value < 0 || value > 2289) {
        refuse(465);
        return false;
    }
    return true;
}

double DiveFrm::boxNumber(int index) const
{
    return Global_Functions::ParseNumber(Text3(index)->text());
}

bool DiveFrm::refusedBeyondLog(int index)
{
    const HeldBox* held = heldBox(index);
    QLineEdit* box = Text3(index);
    if (!held || heldByLog(held->kind, boxNumber(index)))
        return false;
    QString name;
    QString unit;
    switch (held->kind) {
    case Held::MaxDepth:
        name = GetText(397);
        break;
    case Held::TankTime:
        name = GetText(625);
        unit = GetText(409);
        break;
    case Held::TankDepth:
        name = GetText(125);
        break;
    }
    // Depths in the unit the maximum depth's box shows, as every depth is.
    if (unit.isEmpty())
        unit = Units_Opt(0)->itemText(UnitSystem == 1 ? 1 : 0);
    if (held->tank > 0)
        name += QStringLiteral(" (") + GetText(560) + QStringLiteral(" %1)").arg(held->tank);
    // One pass over the text: a name or unit holding "%2" stays as it reads.
    refuseWith(GetText(9204).arg(name, limitText(largestTaken(held->kind)), unit));
    if (held->tank == 0) {
        const auto shown = shown_.find(box);
        box->setText(shown != shown_.end() ? shown->second : QString());
    } else {
        // A tank's figure was taken as it was typed: the tank's value comes
        // back from the row as last loaded or saved, and the box shows it.
        const size_t n = size_t(held->tank - 1);
        const auto loaded = [this](const QString& column) {
            const auto it = loadedRow_.find(column);
            return it != loadedRow_.end() ? it->second : dao::Variant();
        };
        if (held->kind == Held::TankTime) {
            TankBTime[n] = loaded(QStringLiteral("BTIME%1").arg(n + 1));
            const dao::Variant& t = TankBTime[n];
            box->setText(t.isNumber() ? numberText(std::round(double(float(t.toDouble() / 60.0)) * 10) / 10) : QString());
        } else {
            TankAvgDepth[n] = loaded(QStringLiteral("AVGDEPTH%1").arg(n + 1));
            const dao::Variant& d = TankAvgDepth[n];
            const double shownDepth =
                d.isNumber() ? (UnitSystem == 1 ? d.toDouble() : double(Global_Functions::FeetToMeters(d.toDouble())))
                             : 0;
            box->setText(d.isNumber() ? numberText(shownDepth) : QString());
            if (n == 0 && ((CurrentDive.CurrentDataType & 15) == 0 || CurrentDive.IsFreeDive))
                CurrentDive.AVGDEPTH = float(loaded(QStringLiteral("AVGDEPTH")).toDoubleOr(0));
        }
        remember(box);
        // The tank's consumption follows the figure shown again.
        sys::attempt([this, n] { recomputeSac(int(n), true); });
    }
    DiveFormState = 3;
    refusalPutBack_ = true;
    if (held->tank > 0)
        ui->SmartTab2->setCurrentIndex(held->tank - 1);
    box->setFocus();
    return true;
}

void DiveFrm::Update_DataType()
{
    if (CurrentDive.CurrentDataType & 1)
        CurrentDive.CurrentDataType |= 2;
}

// --- Change check ---

bool DiveFrm::Dive_IsAnyChange()
{
    // A refused value went back to what its box showed before; the other
    // edits still wait, and are checked again as any edit is.
    if (DiveFormState == 3 && refusalPutBack_)
        DiveFormState = 2;
    refusalPutBack_ = false;
    if (DiveFormState != 2)
        return false;
    // A refusal's message box takes the focus from the box it names; the
    // check answers for that box, so its lost-focus check stays silent.
    const QScopedValueRollback<bool> checking(checking_, true);
    DateTimeDirty = false;
    dao::Recordset& rs = *DiveListRs;
    const auto stored = [&rs](const char* name) { return RowValues::typed(rs, QString::fromLatin1(name)); };

    // The obsolete kind 2 goes back to the row as 3, and nothing else yet.
    if (DataTypeFixPending && stored("DATATYPE") != dao::Variant(int(CurrentDive.CurrentDataType))) {
        rs.edit();
        rs.setValue(QStringLiteral("DATATYPE"), int(CurrentDive.CurrentDataType));
        rs.update();
        loadedRow_[QStringLiteral("DATATYPE")] = int(CurrentDive.CurrentDataType);
        return false;
    }

    // A figure the row can't hold stops the check before anything is taken.
    // A tank's boxes are taken while they are typed, so they are looked at
    // whether or not they still show what was last taken.
    for (const HeldBox& held : kHeldBoxes) {
        QLineEdit* box = Text3(held.box);
        const bool skip = held.tank > 0 ? !tankBoxesFilled_[size_t(held.tank - 1)] : boxUntouched(box);
        if (!skip && holdsNumber(box->text()) && refusedBeyondLog(held.box))
            return false;
    }

    bool changed = false;

    // Derived depths, kept by the tank routines.
    if (!(loadedAvgDepth_.isNull() && CurrentDive.AVGDEPTH == 0) &&
        float(stored("AVGDEPTH").toDoubleOr(0)) != CurrentDive.AVGDEPTH)
        changed = true;

    // Per-tank bottom times and depths, only where the load filled the boxes.
    const int timeBox[3] = {28, 15, 18};
    const int depthBox[3] = {32, 33, 34};
    for (int n = 0; n < 3; ++n) {
        if (!tankBoxesFilled_[size_t(n)])
            continue;
        QLineEdit* time = Text3(timeBox[n]);
        if (!boxUntouched(time)) {
            const dao::Variant seconds =
                time->text().trimmed().isEmpty() ? dao::Variant() : dao::Variant((long long)std::floor(boxNumber(timeBox[n]) * 60));
            if (!sameGas(seconds, TankBTime[size_t(n)]))
                changed = true;
            TankBTime[size_t(n)] = seconds;
            remember(time);
        }
        QLineEdit* depth = Text3(depthBox[n]);
        if (!boxUntouched(depth)) {
            const dao::Variant feet = depth->text().trimmed().isEmpty()
                                          ? dao::Variant()
                                          : dao::Variant(keptAsTyped::depthFeet(boxNumber(depthBox[n]), UnitSystem));
            if (!sameGas(feet, TankAvgDepth[size_t(n)]))
                changed = true;
            TankAvgDepth[size_t(n)] = feet;
            if (n == 0 && ((CurrentDive.CurrentDataType & 15) == 0 || CurrentDive.IsFreeDive))
                CurrentDive.AVGDEPTH = feet.isNull() ? 0.0f : float(feet.toDouble());
            remember(depth);
        }
    }

    // a: water temperature, compared at the precision it is shown in.
    if (!boxUntouched(Text3(22))) {
        const QString text = Text3(22)->text().trimmed();
        if (text.isEmpty()) {
            if (!CurrentDive.TEMP.isNull()) {
                CurrentDive.TEMP = dao::Variant();
                changed = true;
            }
        } else {
            const float shown = CurrentDive.TEMP.isNumber()
                                    ? Global_Functions::ShowTemperature(CurrentDive.TEMP.toDouble())
                                    : std::nanf("");
            const float typed = float(boxNumber(22));
            if (typed != shown) {
                CurrentDive.TEMP = keptAsTyped::temperatureF(boxNumber(22), UnitSystem);
                changed = true;
            }
        }
        remember(Text3(22));
    }

    const bool downloaded = CurrentDive.CurrentDataType & 1;
    // b: model name of a dive entered by hand.
    if (!downloaded) {
        if (!boxUntouched(Text3(9))) {
            QString name = Text3(9)->text().toUpper();
            name = Global_Functions::NormalizeModelName(name).toUpper();
            if (name != ModelNameShown_) {
                ModelNameShown_ = name;
                UpdateDCTable(name);
                changed = true;
            }
            remember(Text3(9));
        }
        // c: serial number.
        if (!boxUntouched(Text3(10))) {
            const double serial = plainNumber(Text3(10)->text());
            if (serial != CurrentDive.MODELSERNO.toDoubleOr(0)) {
                CurrentDive.MODELSERNO = (long long)serial;
                changed = true;
            }
            remember(Text3(10));
        }
    }

    // d, e: gases.
    checkGases(changed);

    // f: date.
    if (!checkDate(changed))
        return false;

    // g: dive number.
    if (!boxUntouched(Text3(1))) {
        const double n = plainNumber(Text3(1)->text());
        if (n != CurrentDive.DIVENO.toDoubleOr(0)) {
            CurrentDive.DIVENO = (long long)n;
            changed = true;
        }
        remember(Text3(1));
    }

    // h: maximum depth; a box without a number ("---") never replaces it.
    if (!boxUntouched(Text3(3)) && holdsNumber(Text3(3)->text())) {
        const double typed = boxNumber(3);
        double shown = std::nan("");
        if (CurrentDive.MaxDepthFt.isNumber()) {
            const double d = CurrentDive.MaxDepthFt.toDouble();
            shown = UnitSystem == 1 ? basic::Val(basic::Format(d, QStringLiteral("##0.0"), QLocale::c()))
                                    : basic::Val(basic::Format(Global_Functions::FeetToMeters(d), QStringLiteral("##0"),
                                                               QLocale::c()));
        }
        if (typed != shown) {
            CurrentDive.MaxDepthFt = keptAsTyped::maxDepthFeet(typed, UnitSystem);
            Update_DataType();
            changed = true;
        }
        remember(Text3(3));
    }

    // i: pressures.
    if (!checkPressures(changed))
        return false;

    // j: times.
    if (!checkTimes(changed))
        return false;

    // k: transmitter ids.
    int32_t* tids[3] = {&CurrentDive.TID1, &CurrentDive.TID2, &CurrentDive.TID3};
    for (int i = 0; i < 3; ++i) {
        if (boxUntouched(TIDTxt(i)))
            continue;
        const int32_t id = basic::CLng(plainNumber(TIDTxt(i)->text()));
        if (id != *tids[i]) {
            *tids[i] = id;
            Update_DataType();
            changed = true;
        }
        remember(TIDTxt(i));
    }

    // l: tanks in use.
    bool* flags[3] = {&CurrentDive.TANK1ON, &CurrentDive.TANK2ON, &CurrentDive.TANK3ON};
    for (int t = 1; t <= 3; ++t) {
        const bool on = TankCheck(t, 0)->isChecked();
        if (on != *flags[t - 1]) {
            *flags[t - 1] = on;
            Update_DataType();
            changed = true;
        }
    }

    // n, o: status flags.
    const uint8_t viol = ui->Viol_Check->isChecked() ? 1 : 0;
    const uint8_t deco = ui->Deco_Check->isChecked() ? 1 : 0;
    if (viol != CurrentDive.VIOLATION || deco != CurrentDive.DECOMDIVE)
        changed = true;
    CurrentDive.VIOLATION = viol;
    CurrentDive.DECOMDIVE = deco;

    // p: notes.
    const QString memo = ui->MemoTxt->toPlainText();
    if (memo != CurrentDive.MEMO) {
        CurrentDive.MEMO = memo;
        changed = true;
    }

    // What was typed and not yet taken, the mode and the caption: anything
    // that differs from what the save would write counts.
    if (rowValues() != savedRowValues())
        changed = true;
    if (!ui->CapTxt->text().isEmpty() && LastPhotoIndex != -1 && ui->CapTxt->text() != PreviewCaption)
        changed = true;

    uncheckedEdits_ = false;
    return changed;
}

void DiveFrm::checkGases(bool& changed)
{
    if (CurrentDive.IsFreeDive)
        return;
    // The visible list of each tank is compared with the stored gas; a list
    // the load left unset and the diver did not touch is unchanged.
    dao::Variant* gases[3] = {&CurrentDive.FO2, &CurrentDive.FO2GAS2, &CurrentDive.FO2GAS3};
    const int lists[3] = {0, 2, 3};
    for (int t = 0; t < 3; ++t) {
        const int index = Combo1(lists[t])->currentIndex();
        if (index < 0)
            continue;
        const dao::Variant gas = pickedGas(index, *gases[t]);
        if (!sameGas(gas, *gases[t])) {
            *gases[t] = gas;
            Update_DataType();
            changed = true;
        }
    }
}

void DiveFrm::restoreLastGoodDate()
{
    QLineEdit* box = Masked1(0);
    const auto shown = shown_.find(box);
    const QString good = shown != shown_.end() ? shown->second : MaskedTextOnFocus;
    box->setText(good);
    // The refusal's message box handed the focus back and forth: the text
    // the box had on entering is the good one, not the refused one.
    MaskedTextOnFocus = good;
}

bool DiveFrm::checkDate(bool& changed)
{
    QLineEdit* box = Masked1(0);
    if (boxUntouched(box))
        return true;
    const QString text = box->displayText();
    if (!IsValidDate(text)) {
        restoreLastGoodDate();
        DiveFormState = 3;
        refusalPutBack_ = true;
        box->setFocus();
        return false;
    }
    const QString year = text.right(4);
    const QString month = UnitSystem == 1 ? text.left(2) : text.mid(3, 2);
    const QString day = UnitSystem == 1 ? text.mid(3, 2) : text.left(2);
    const QString date = year + u'/' + month + u'/' + day;
    if (date != CurrentDive.DIVEDATE) {
        CurrentDive.DIVEDATE = date;
        DateTimeDirty = true;
        changed = true;
    }
    remember(box);
    return true;
}

bool DiveFrm::checkPressures(bool& changed)
{
    struct P {
        int box;
        dao::Variant* value;
        bool start;
    };
    const P order[6] = {{6, &CurrentDive.SPSI, true},   {16, &CurrentDive.SPSI2, true},
                        {19, &CurrentDive.SPSI3, true}, {7, &CurrentDive.EPSI, false},
                        {17, &CurrentDive.EPSI2, false}, {20, &CurrentDive.EPSI3, false}};
    for (const P& p : order) {
        QLineEdit* box = Text3(p.box);
        if (boxUntouched(box))
            continue;
        const double typed = boxNumber(p.box);
        if (!IsValidPressure(typed)) {
            box->setText(numberText(Global_Functions::ShowPressure(static_cast<const dao::Variant&>(*p.value))));
            DiveFormState = 3;
            refusalPutBack_ = true;
            box->setFocus();
            return false;
        }
        const float shown = Global_Functions::ShowPressure(static_cast<const dao::Variant&>(*p.value));
        const float compared = p.start ? float(std::floor(typed * 10) / 10) : float(typed);
        if (compared != shown) {
            *p.value = keptAsTyped::pressurePsi(typed, UnitSystem);
            const int32_t model = CurrentDive.CurrentModelID;
            if (model == 6866 || model == 6978 || model == 6979)
                Update_DataType();
            changed = true;
        }
        remember(box);
    }
    double drop = 0;
    for (int i : {6, 16, 19})
        drop += boxNumber(i);
    for (int i : {7, 17, 20})
        drop -= boxNumber(i);
    Text3(8)->setText(numberText(drop));
    return true;
}

bool DiveFrm::checkTimes(bool& changed)
{
    const bool twelve = HourFormat == 1;
    if (!boxUntouched(Masked1(1)) && !Global_Functions::IsValidTimeEntry(Masked1(1)->displayText(), HourFormat)) {
        Masked1(1)->setFocus();
        DiveFormState = 3;
        return false;
    }
    // Surface interval.
    if (!boxUntouched(Masked1(2))) {
        const QString text = Masked1(2)->displayText();
        int h = twoDigits(text.left(2));
        int m = twoDigits(text.right(2));
        if (m < 0 || m > 59)
            m = 0;
        if (h > 24)
            h = m > 0 ? 23 : 24;
        const QString normal = hhmm(h, m);
        Masked1(2)->setText(normal);
        if (normal != CurrentDive.STIME) {
            CurrentDive.STIME = normal;
            changed = true;
        }
        remember(Masked1(2));
    }
    // Bottom time.
    bool refused = false;
    if (!boxUntouched(Text3(11))) {
        double t = plainNumber(Text3(11)->text());
        if (t < 0) {
            refuse(9202);
            Text3(11)->setText(CurrentDive.BTIME.toStringOr(QString()));
            refused = true;
        } else {
            if (CurrentDive.IsFreeDive && (CurrentDive.CurrentDataType & 1))
                t = std::floor(basic::RoundHalfEven(t) / 60);
            const bool empty = Text3(11)->text().trimmed().isEmpty();
            if (!(empty && CurrentDive.BTIME.isNull()) && t != CurrentDive.BTIME.toDoubleOr(-1)) {
                CurrentDive.BTIME = (long long)basic::RoundHalfEven(t);
                CurrentDive.BottomMinutes = int32_t(basic::RoundHalfEven(t));
                changed = true;
            }
            remember(Text3(11));
        }
    }
    // Entry time, then the exit time shown from it.
    if (!boxUntouched(Masked1(1)) || AMPM_Opt(0)->currentIndex() != shownAmPm_) {
        const QString text = Masked1(1)->displayText();
        int h = twoDigits(text.left(2));
        int m = twoDigits(text.right(2));
        if (m < 0 || m > 59)
            m = 0;
        if (twelve) {
            if (h > 12)
                h %= 12;
            // Midnight and noon hours read 12 on a 12-hour clock.
            if (h < 1)
                h = 12;
        } else {
            if (h > 23)
                h %= 24;
            if (h < 0)
                h = 0;
        }
        Masked1(1)->setText(hhmm(h, m));
        const QString entry =
            twelve ? Global_Functions::To24Hour(hhmm(h, m), AMPM_Opt(0)->currentText()) : hhmm(h, m);
        if (entry != CurrentDive.DIVETIME) {
            CurrentDive.DIVETIME = entry;
            Update_DataType();
            DateTimeDirty = true;
            changed = true;
        }
        remember(Masked1(1));
        shownAmPm_ = AMPM_Opt(0)->currentIndex();
    }
    showExitTime();
    if (refused) {
        DiveFormState = 3;
        return false;
    }
    return true;
}

void DiveFrm::showExitTime()
{
    const int32_t minutes = int32_t(CurrentDive.BTIME.toDoubleOr(0));
    if (HourFormat == 1) {
        const QString entry = Global_Functions::To24Hour(Masked1(1)->displayText(), AMPM_Opt(0)->currentText());
        const QString exit = Global_Functions::To12Hour(Global_Functions::AddMinutes(entry, minutes));
        Text3(2)->setText(exit.left(5));
        AMPM_Opt(1)->setCurrentIndex(exit.right(2) == QLatin1String("PM") ? 1 : 0);
        CurrentDive.EndTimeText = exit;
    } else {
        const QString exit = Global_Functions::AddMinutes(Masked1(1)->displayText(), minutes);
        Text3(2)->setText(exit.left(5));
        CurrentDive.EndTimeText = exit;
    }
}

// --- Save ---

std::map<QString, dao::Variant> DiveFrm::rowValues() const
{
    const CurrentDiveRecord& c = CurrentDive;
    std::map<QString, dao::Variant> v;
    v[QStringLiteral("LIFETIMEDIVENO")] = c.LIFETIMEDIVENO;
    v[QStringLiteral("DIVEDATE")] = c.DIVEDATE;
    v[QStringLiteral("DIVENO")] = c.DIVENO;
    v[QStringLiteral("DIVETIME")] = c.DIVETIME;
    v[QStringLiteral("BTIME")] = c.BTIME;
    v[QStringLiteral("STIME")] = c.STIME;
    if (c.MaxDepthFt.isNumber()) {
        const double d = c.MaxDepthFt.toDouble();
        const double whole = std::trunc(d);
        v[QStringLiteral("MDEPTH")] = (long long)whole;
        v[QStringLiteral("TDEPTH")] = (long long)std::trunc((d - whole) * 16);
    } else {
        v[QStringLiteral("MDEPTH")] = dao::Variant();
        v[QStringLiteral("TDEPTH")] = dao::Variant();
    }
    v[QStringLiteral("AVGDEPTH")] = c.AVGDEPTH;
    v[QStringLiteral("FO2")] = c.FO2;
    v[QStringLiteral("FO2GAS2")] = c.FO2GAS2;
    v[QStringLiteral("FO2GAS3")] = c.FO2GAS3;
    v[QStringLiteral("SPSI")] = c.SPSI;
    v[QStringLiteral("EPSI")] = c.EPSI;
    v[QStringLiteral("SPSI2")] = c.SPSI2;
    v[QStringLiteral("EPSI2")] = c.EPSI2;
    v[QStringLiteral("SPSI3")] = c.SPSI3;
    v[QStringLiteral("EPSI3")] = c.EPSI3;
    v[QStringLiteral("VARI")] = c.VARI;
    v[QStringLiteral("DATATYPE")] = int(c.CurrentDataType);
    v[QStringLiteral("VIOLATION")] = int(c.VIOLATION);
    v[QStringLiteral("DECOMDIVE")] = int(c.DECOMDIVE);
    v[QStringLiteral("MEMO")] = c.MEMO;
    v[QStringLiteral("TID1")] = c.TID1;
    v[QStringLiteral("TID2")] = c.TID2;
    v[QStringLiteral("TID3")] = c.TID3;
    v[QStringLiteral("TANK1ON")] = c.TANK1ON;
    v[QStringLiteral("TANK2ON")] = c.TANK2ON;
    v[QStringLiteral("TANK3ON")] = c.TANK3ON;
    v[QStringLiteral("RECVON")] = c.RECVON;
    v[QStringLiteral("AIRCONSUMP")] = c.AIRCONSUMP;
    v[QStringLiteral("AIRCONSUMP2")] = c.AIRCONSUMP2;
    v[QStringLiteral("AIRCONSUMP3")] = c.AIRCONSUMP3;
    for (int n = 0; n < 3; ++n) {
        v[QStringLiteral("BTIME%1").arg(n + 1)] = TankBTime[size_t(n)];
        v[QStringLiteral("AVGDEPTH%1").arg(n + 1)] = TankAvgDepth[size_t(n)];
    }
    // A device dive keeps the device's GAUGEDIVE; the diver's own dive keeps
    // it with its mode, which the printouts, lists and queries read.
    if (!(c.CurrentDataType & 1) && c.CurrentDataType != 8)
        v[QStringLiteral("GAUGEDIVE")] = c.CurrentDataType / 16 == 1 ? -1 : 0;
    if (!(c.CurrentDataType & 1)) {
        v[QStringLiteral("MODELID")] = c.CurrentModelID;
        v[QStringLiteral("MODELSERNO")] = c.MODELSERNO;
    }
    v[QStringLiteral("TEMP")] = c.TEMP;
    v[QStringLiteral("MINIMUM")] = c.TEMP;
    return v;
}

const std::map<QString, dao::Variant>& DiveFrm::savedRowValues() const
{
    return loadedRow_;
}

void DiveFrm::DIVE_Update_DiveData()
{
    // Only the change check takes the boxes: a save it did not precede
    // runs it first, so nothing typed is lost; so does a save after a
    // refusal that put its box back, for the edits still waiting.
    if ((DiveFormState == 3 && refusalPutBack_) || (DiveFormState == 2 && uncheckedEdits_))
        Dive_IsAnyChange();
    // A refused value is saved as nothing; the diver stays on it.
    if (DiveFormState == 3)
        return;
    NewDivePending = false;
    PendingDiveID = -1;
    const std::map<QString, dao::Variant> values = rowValues();
    std::vector<std::pair<QString, dao::Variant>> writes;
    for (const auto& [column, value] : values) {
        const auto it = loadedRow_.find(column);
        if (it == loadedRow_.end() || it->second != value || it->second.isNull() != value.isNull())
            writes.emplace_back(column, value);
    }
    if (!writes.empty()) {
        updateRow(*DiveListRs, writes);
        for (const auto& [column, value] : writes)
            loadedRow_[column] = value;
    }
    DiveFormState = 0;
    uncheckedEdits_ = false;
    rememberSac();
    sys::attempt([this] { storeCaption(); });
    if (DateTimeChanged || DateTimeDirty) {
        DateTimeChanged = false;
        DateTimeDirty = false;
        MDI_Module::RenumberLTDN();
        MDI_Module::ReloadDiveList();
    }
}

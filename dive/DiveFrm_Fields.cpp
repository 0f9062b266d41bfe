// The dive editor's field handlers: typing and leaving the boxes, the key
// filter, the AM/PM, transmitter, mode and status boxes, the tank-in-use
// pairs and gas lists, the notes and the tank tabs.
#include "dive/DiveFrm.h"

#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/DropRule.h"
#include "platform/system/System.h"

#include "ui_DiveFrm.h"

#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QTimer>

#include <algorithm>
#include <optional>

using Global_Functions::GetText;

namespace {

// Boxes that take only digits and one decimal separator.
bool filtered(int index)
{
    // The listed indexes are the Text3 boxes held to digits and one decimal separator by
    // refusesKey and by the drag filter in eventFilter; any other index, including one outside the
    // array, takes any text.
    switch (index) {
    case 1: case 3: case 4: case 5: case 6: case 7: case 10: case 11: case 15: case 16: case 17: case 18: case 19:
    case 20: case 21: case 22: case 23: case 24: case 25: case 28: case 29: case 30: case 32: case 33: case 34:
        return true;
    default:
        return false;
    }
}

// Whether a filtered box would refuse the text dropped into it, as its key
// filter refuses the keys: anything but digits and one decimal separator.
// The box's check would put back a word that got in, while the box it was
// dragged from would have given it up.
bool refusesDrop(QLineEdit* box, const QString& text, const QPoint& at)
{
    // The separator is the default locale's, with the point accepted as well, so a figure typed as
    // "1.5" is taken whatever the region.
    const QString decimal = QLocale().decimalPoint();
    auto isSeparator = [&](QChar c) { return c == u'.' || QString(c) == decimal; };
    // Any other character refuses the whole drop: "12a", "-5" or "1 000" never gets in, because
    // minus signs and blanks are refused just like letters.
    for (QChar c : text)
        if (!(c >= u'0' && c <= u'9') && !isSeparator(c))
            return true;
    // The drop is also refused when no resulting text comes back, or when the box would end up
    // with two separators, as when "5.5" is dropped into a box holding "1.2".
    const std::optional<QString> after = sys::textAfterDrop(box, text, at);
    return !after || std::count_if(after->begin(), after->end(), isSeparator) > 1;
}

// Runs a handler of the diver's action; a database failure is reported
// under title 280 and the editor stays usable.
template <class F>
void guarded(F&& handler)
{
    // Only std::exception is caught here; the editor keeps running and its state is whatever the
    // handler had set before it threw.
    sys::runReporting(std::forward<F>(handler),
                      [](const std::exception& error) { Global_Functions::ShowDbError(error); });
}

} // namespace

// State 2 makes the change check look at the boxes; uncheckedEdits_ makes DIVE_Update_DiveData run
// that check before it saves, so a save straight after typing loses nothing.
void DiveFrm::markEdited()
{
    DiveFormState = 2;
    uncheckedEdits_ = true;
}

void DiveFrm::connectHandlers()
{
    // Text3_ has 35 slots, not all filled; a null slot gets no filter and no handler.
    for (int i = 0; i < 35; ++i) {
        QLineEdit* box = Text3_[size_t(i)];
        if (!box)
            continue;
        box->installEventFilter(this);
        // textEdited fires only on the diver's typing, not on setText, so the values put back
        // after a refusal do not come through here again.
        connect(box, &QLineEdit::textEdited, this, [this, i] {
            // While a dive is loading, the boxes being filled must not count as edits.
            if (loading_)
                return;
            // A refusal's message box takes the focus from the box: its own
            // lost-focus check would say the same again over it.
            const QScopedValueRollback<bool> checking(checking_, true);
            guarded([this, i] { Update_DiveDetails_Screen(i, 0, 0); });
        });
    }
    for (int i = 0; i < 3; ++i) {
        Masked1(i)->installEventFilter(this);
        // Index 0 holds the date and index 1 the entry time; an edit to either sets
        // DateTimeChanged, which makes the save renumber and reload the dive list.
        connect(Masked1(i), &QLineEdit::textEdited, this, [this, i] {
            markEdited();
            if (i < 2)
                DateTimeChanged = true;
        });
        TIDTxt(i)->installEventFilter(this);
        connect(TIDTxt(i), &QLineEdit::textEdited, this, [this, i] {
            markEdited();
            // The first transmitter id is taken as it is typed, from the first five characters;
            // the other two are taken only by the change check.
            if (i == 0)
                CurrentDive.TID1 = basic::CLng(basic::Val(TIDTxt(0)->text().left(5)));
        });
    }
    for (int i = 0; i < 2; ++i) {
        connect(AMPM_Opt(i), &QComboBox::activated, this, [this](int) { guarded([this] { UpdateTime(); }); });
    }
    for (int i : {0, 2, 3}) {
        // A gas pick only marks the dive as edited; the gas itself is taken by checkGases, or for
        // list 0 also when the list loses the focus.
        connect(Combo1(i), &QComboBox::activated, this, [this](int) { markEdited(); });
    }
    Combo1(0)->installEventFilter(this);
    for (int i = 0; i < 3; ++i)
        connect(NewCylList(i), &QComboBox::activated, this, [this, i](int) { guarded([this, i] { NewCylList_Click(i); }); });
    for (int t = 1; t <= 3; ++t)
        for (int b = 0; b < 2; ++b)
            connect(TankCheck(t, b), &QCheckBox::clicked, this, [this, t, b] { Check_MouseUp(t, b); });
    for (int i = 0; i < 4; ++i)
        connect(DataType_Check(i), &QCheckBox::clicked, this, [this, i] { DataType_Check_MouseUp(i); });
    connect(ui->Normal_Check, &QCheckBox::clicked, this, [this] { Normal_Check_MouseUp(); });
    connect(ui->Gauge_Check, &QCheckBox::clicked, this, [this] { Gauge_Check_MouseUp(); });
    connect(ui->Free_Check, &QCheckBox::clicked, this, [this] { Free_Check_MouseUp(); });
    connect(ui->NoDeco_Check, &QCheckBox::clicked, this, [this] { NoDeco_Check_MouseUp(); });
    connect(ui->Deco_Check, &QCheckBox::clicked, this, [this] { Deco_Check_MouseUp(); });
    connect(ui->Viol_Check, &QCheckBox::clicked, this, [this] { Viol_Check_MouseUp(); });
    connect(ui->SiteCbo, &QComboBox::activated, this, [this](int) { SiteCbo_Click(); });
    connect(ui->LocationCbo, &QComboBox::activated, this, [this](int) { LocationCbo_Click(); });
    ui->SiteCbo->installEventFilter(this);
    ui->LocationCbo->installEventFilter(this);
    ui->MemoTxt->installEventFilter(this);
    ui->MemoTxt->viewport()->installEventFilter(this);
    // However the page changes (a click, the wheel over the tabs, the keys,
    // or a tab hidden by the dive shown), the page shown is the tank served.
    connect(ui->SmartTab2, &QTabWidget::currentChanged, this, [this] { showingTankPage(); });
    connect(ui->Cmd, &commandbar::ToolBar::itemClicked, this,
            [this](const QString& key) { guarded([this, key] { Cmd_ItemClick(key); }); });
    connect(ui->CylOptCmd, &QToolButton::clicked, this, [this] { guarded([this] { CylOptCmd_Click(); }); });
    connect(ui->DefaultCmd, &QToolButton::clicked, this, [this] { guarded([this] { DefaultCmd_Click(); }); });
    ui->Photos_0->installEventFilter(this);
}

bool DiveFrm::eventFilter(QObject* watched, QEvent* event)
{
    auto* box = qobject_cast<QLineEdit*>(watched);
    // std::find returns the end when the object is not in the array, giving 35 or 3, so isText3
    // and isMasked stay false for other widgets.
    const int text3 = box ? int(std::find(Text3_.begin(), Text3_.end(), box) - Text3_.begin()) : -1;
    const bool isText3 = text3 >= 0 && text3 < 35;
    const int masked = box ? int(std::find(Masked1_.begin(), Masked1_.end(), box) - Masked1_.begin()) : -1;
    const bool isMasked = masked >= 0 && masked < 3;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Returning true swallows the key, so the box never sees it.
        if (isText3 && refusesKey(text3, key->key(), key->text()))
            return true;
        // Every key pressed in the notes counts as an edit, arrows included; the text is compared
        // with MEMO only later.
        if (watched == ui->MemoTxt)
            markEdited();
        break;
    }
    // As the application's drop rule does: the entry is the box's, and each
    // move and the drop are judged where they happen.
    case QEvent::DragMove:
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QMimeData* offered = drop->mimeData();
        // Read-only boxes and drops without text are left to Qt's normal handling.
        if (isText3 && filtered(text3) && !box->isReadOnly() && offered && offered->hasText()
            && refusesDrop(box, offered->text(), drop->position().toPoint())) {
            sys::refuseDrop(drop);
            return true;
        }
        break;
    }
    case QEvent::FocusIn:
        // This entry text is the fallback restoreLastGoodDate uses when shown_ has nothing for the
        // date box.
        if (isMasked)
            MaskedTextOnFocus = box->displayText();
        if (box)
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
        break;
    case QEvent::FocusOut:
        // While the change check or a typing handler is running, a focus loss caused by its
        // message box must not start a second check of the same box.
        if (loading_ || (checking_ && (isMasked || isText3)))
            break;
        if (isMasked || isText3) {
            // A refusal's message box takes the focus from the window; a
            // box that kept it there (a menu was opened over it) loses it
            // again, and would be checked again before it shows its last
            // good value. One check at a time says it once.
            const QScopedValueRollback<bool> checking(checking_, true);
            if (isMasked)
                guarded([this, masked] { Masked1_LostFocus(masked); });
            else
                guarded([this, text3] { Text3_LostFocus(text3); });
        } else if (watched == ui->MemoTxt) {
            // The notes are copied on leaving; the change check compares them again and sets the
            // change flag.
            CurrentDive.MEMO = ui->MemoTxt->toPlainText();
        } else if (watched == Combo1(0) && Combo1(0)->currentIndex() >= 0) {
            const int index = Combo1(0)->currentIndex();
            // This follows the same rule as pickedGas: index 0 keeps a stored gas below 21, so 18
            // stays 18, while any other pick stores index + 20, for example index 12 stores 32.
            if (!(index == 0 && CurrentDive.FO2.isNumber() && CurrentDive.FO2.toDouble() < 21))
                CurrentDive.FO2 = index + 20;
        }
        break;
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (watched == ui->MemoTxt->viewport())
            markEdited();
        else if (watched == ui->SiteCbo)
            SiteCbo_MouseButton(mouse->button());
        else if (watched == ui->LocationCbo)
            LocationCbo_MouseButton(mouse->button());
        else if (auto* label = qobject_cast<QLabel*>(watched); label && thumbIndex(label) >= 0)
            Photos_MouseDown(thumbIndex(label));
        // A right click on the site or location list is swallowed after its handler runs, so the
        // list does not also react to it.
        if (mouse->button() == Qt::RightButton && (watched == ui->SiteCbo || watched == ui->LocationCbo))
            return true;
        break;
    }
    case QEvent::MouseButtonDblClick:
        // A double click on a photo thumbnail is consumed once the photo handler has run.
        if (auto* label = qobject_cast<QLabel*>(watched); label && thumbIndex(label) >= 0) {
            Photos_DblClick(thumbIndex(label));
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Unfiltered boxes take every key. Digits and the listed editing and moving keys always pass.
// Every other key, such as a minus sign, a letter or Home, is swallowed, except for one decimal
// separator.
bool DiveFrm::refusesKey(int index, int key, const QString& typed) const
{
    if (!filtered(index))
        return false;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return false;
    switch (key) {
    case Qt::Key_Backspace: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Delete: case Qt::Key_Tab: case Qt::Key_Backtab:
        return false;
    default:
        break;
    }
    // One decimal separator: the regional one, or the point.
    const QString decimal = QLocale().decimalPoint();
    // A second separator is refused in either form: in a locale with a comma, a box holding "1.2"
    // refuses ",", and "1,2" refuses ".".
    if (typed == decimal || typed == QLatin1String(".")) {
        const QString text = Text3(index)->text();
        return text.contains(u'.') || text.contains(decimal);
    }
    return true;
}

// This is the check made on leaving a masked box: index 0 is the date, 1 the entry time and 2 the
// surface interval. Unlike the change check, a refusal here leaves DiveFormState as it is.
void DiveFrm::Masked1_LostFocus(int index)
{
    QLineEdit* box = Masked1(index);
    if (index == 0) {
        if (boxUntouched(box))
            return;
        if (!IsValidDate(box->displayText())) {
            restoreLastGoodDate();
            box->setFocus();
            return;
        }
        const QString text = box->displayText();
        const QString month = UnitSystem == 1 ? text.left(2) : text.mid(3, 2);
        const QString day = UnitSystem == 1 ? text.mid(3, 2) : text.left(2);
        // The date is stored as year/month/day whatever order it is shown in, so both "03/14/2021"
        // with UnitSystem 1 and "14/03/2021" otherwise give "2021/03/14".
        const QString date = text.right(4) + u'/' + month + u'/' + day;
        if (date != CurrentDive.DIVEDATE) {
            CurrentDive.DIVEDATE = date;
            DateTimeChanged = true;
        }
        remember(box);
        return;
    }
    if (index == 1) {
        const bool twelve = HourFormat == 1;
        if (!Global_Functions::IsValidTimeEntry(box->displayText(), HourFormat)) {
            // The stored time comes back; the dive's other edits stay.
            const QString stored = CurrentDive.DIVETIME;
            if (twelve) {
                const QString t = Global_Functions::To12Hour(stored);
                box->setText(t.left(5));
                AMPM_Opt(0)->setCurrentIndex(t.right(2) == QLatin1String("PM") ? 1 : 0);
            } else {
                box->setText(stored);
            }
            box->setFocus();
            return;
        }
        const QString text = box->displayText();
        // Out-of-range hours wrap around: on a 12-hour clock "15:07" becomes "03:07" and "00:30"
        // becomes "12:30"; on a 24-hour clock "25:10" becomes "01:10". Minutes above 59 become 00.
        int h = int(basic::Val(text.left(2)));
        int m = int(basic::Val(text.right(2)));
        if (m > 59 || m < 0)
            m = 0;
        if (twelve) {
            if (h > 12)
                h %= 12;
            if (h < 1)
                h = 12;
        } else {
            if (h > 23)
                h %= 24;
            if (h < 0)
                h = 0;
        }
        box->setText(QStringLiteral("%1:%2").arg(h, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')));
        // The bottom time refuses only a negative number.
        double t = basic::Val(Text3(11)->text());
        // The bottom time is taken here so the exit time shown below reflects it. An empty box
        // leaves BTIME as it was, and a negative one is left for the bottom time's own check.
        if (t >= 0) {
            // A downloaded free dive shows its bottom time in seconds, and it is stored as whole
            // minutes: 95 becomes 1.
            if (CurrentDive.IsFreeDive && (CurrentDive.CurrentDataType & 1))
                t = std::floor(t / 60);
            if (!Text3(11)->text().trimmed().isEmpty())
                CurrentDive.BTIME = (long long)basic::RoundHalfEven(t);
        }
        showExitTime();
        // Only DateTimeChanged is set here; DIVETIME itself is replaced by the change check.
        const QString entry = twelve ? Global_Functions::To24Hour(box->displayText(), AMPM_Opt(0)->currentText())
                                     : box->displayText();
        if (entry != CurrentDive.DIVETIME)
            DateTimeChanged = true;
        return;
    }
    // Surface interval: minutes of 60 and above become 00.
    const QString text = box->displayText();
    // text.left(3) keeps "hh:", so "01:75" becomes "01:00".
    const int m = int(basic::Val(text.right(2)));
    if (m > 59 || m < 0)
        box->setText(text.left(3) + QStringLiteral("00"));
}

// Only the six pressure boxes and the bottom time box are checked here; leaving any other Text3
// box does nothing.
void DiveFrm::Text3_LostFocus(int index)
{
    const int starts[3] = {6, 16, 19};
    const int ends[3] = {7, 17, 20};
    dao::Variant* startValues[3] = {&CurrentDive.SPSI, &CurrentDive.SPSI2, &CurrentDive.SPSI3};
    dao::Variant* endValues[3] = {&CurrentDive.EPSI, &CurrentDive.EPSI2, &CurrentDive.EPSI3};
    for (int t = 0; t < 3; ++t) {
        const bool start = index == starts[t];
        if (!start && index != ends[t])
            continue;
        QLineEdit* box = Text3(index);
        // A box still showing what it showed before is not checked again.
        if (boxUntouched(box))
            return;
        const double p = boxNumber(index);
        const dao::Variant& stored = start ? *startValues[t] : *endValues[t];
        // The consumption the typing stored goes back with the pressure.
        const auto restore = [&] {
            box->setText(numberText(Global_Functions::ShowPressure(stored)));
            recomputeSac(t, true);
        };
        if (!IsValidPressure(p)) {
            restore();
            return;
        }
        const double partner = boxNumber(start ? ends[t] : starts[t]);
        // A start pressure must not be below its end pressure. An empty partner box reads 0, so an
        // end pressure typed before its start, for example end 500 with start empty, is refused.
        if (start ? partner > p : partner < p) {
            msgbox::MsgBox(GetText(250), msgbox::OKOnly | msgbox::Critical, GetText(605));
            restore();
            return;
        }
        // A pressure that passes goes on to the same handler that typing calls.
        Update_DiveDetails_Screen(index, 0, 0);
        return;
    }
    // Only a negative bottom time is refused; the stored BTIME is put back, or an empty text if
    // there is none.
    if (index == 11) {
        const double p = boxNumber(11);
        if (p < 0) {
            msgbox::MsgBox(GetText(9202), msgbox::OKOnly | msgbox::Critical, GetText(605));
            Text3(11)->setText(CurrentDive.BTIME.toStringOr(QString()));
            return;
        }
        double minutes = p;
        if (CurrentDive.IsFreeDive && (CurrentDive.CurrentDataType & 1))
            minutes = std::floor(p / 60);
        // The exit time uses whole minutes: 12.7 adds 12.
        const int32_t m = int32_t(minutes);
        if (HourFormat == 1) {
            const QString entry = Global_Functions::To24Hour(Masked1(1)->displayText(), AMPM_Opt(0)->currentText());
            const QString exit = Global_Functions::To12Hour(Global_Functions::AddMinutes(entry, m));
            Text3(2)->setText(exit.left(5));
            AMPM_Opt(1)->setCurrentIndex(exit.right(2) == QLatin1String("PM") ? 1 : 0);
        } else {
            // Only the first five characters of the entry time, "hh:mm", are passed on.
            Text3(2)->setText(Global_Functions::AddMinutes(Masked1(1)->displayText().left(5), m));
        }
    }
}

// --- Mode and status boxes ---

void DiveFrm::DataType_Check_MouseUp(int index)
{
    // The kind of record is a fact: the click is undone.
    QCheckBox* box = DataType_Check(index);
    // The clicked signal arrives after the box has toggled, so toggling it once more restores the
    // state it had before the click.
    box->setChecked(!box->isChecked());
}

namespace {
bool deviceDive()
{
    // Dives with bit 1 of CurrentDataType set, or of type 8, keep the mode and status they were
    // loaded with; every mode and status handler undoes the click on them.
    return (CurrentDive.CurrentDataType & 1) || CurrentDive.CurrentDataType == 8;
}
} // namespace

void DiveFrm::showingTankPage()
{
    // The tab index is clamped to 0..2, so SelectedTankTab is always 1 to 3; an index of -1 gives
    // tank 1.
    SelectedTankTab = uint8_t(std::clamp(ui->SmartTab2->currentIndex(), 0, 2) + 1);
}

// A free dive shows the blank panel with its time unit where the tank tabs
// stand; the other modes the tank tabs.
void DiveFrm::showModePanels(bool freeDive)
{
    ui->SmartTab2->setVisible(!freeDive);
    ui->TankLabels->setVisible(!freeDive);
    ui->Frame1->setVisible(freeDive);
    NewLabel3(10)->setVisible(freeDive);
    Text3(4)->setVisible(freeDive);
    Units_Opt(1)->setVisible(freeDive);
}

// The three modes write CurrentDataType as 0, 16 or 32. rowValues later stores GAUGEDIVE as -1 for
// types 16 to 31.
void DiveFrm::Normal_Check_MouseUp()
{
    if (deviceDive()) {
        ui->Normal_Check->setChecked(!ui->Normal_Check->isChecked());
        return;
    }
    // A click on the ticked mode box keeps it ticked.
    ui->Normal_Check->setChecked(true);
    ui->Free_Check->setChecked(false);
    ui->Gauge_Check->setChecked(false);
    CurrentDive.IsNormalDive = true;
    CurrentDive.IsGaugeDive = false;
    CurrentDive.IsFreeDive = false;
    // Setting the type to 0 clears every bit, which on a hand-entered dive also drops any bit
    // Update_DataType had set.
    CurrentDive.CurrentDataType = 0;
    markEdited();
    showModePanels(false);
}

void DiveFrm::Gauge_Check_MouseUp()
{
    if (deviceDive()) {
        ui->Gauge_Check->setChecked(!ui->Gauge_Check->isChecked());
        return;
    }
    ui->Gauge_Check->setChecked(true);
    ui->Normal_Check->setChecked(false);
    ui->Free_Check->setChecked(false);
    // A gauge dive carries no status, so all three status boxes are cleared, along with DECOMDIVE
    // and VIOLATION.
    ui->NoDeco_Check->setChecked(false);
    ui->Deco_Check->setChecked(false);
    ui->Viol_Check->setChecked(false);
    CurrentDive.IsGaugeDive = true;
    CurrentDive.IsNormalDive = false;
    CurrentDive.IsFreeDive = false;
    CurrentDive.DECOMDIVE = 0;
    CurrentDive.VIOLATION = 0;
    CurrentDive.CurrentDataType = 16;
    markEdited();
    showModePanels(false);
}

void DiveFrm::Free_Check_MouseUp()
{
    if (deviceDive()) {
        ui->Free_Check->setChecked(!ui->Free_Check->isChecked());
        return;
    }
    ui->Free_Check->setChecked(true);
    ui->Normal_Check->setChecked(false);
    ui->Gauge_Check->setChecked(false);
    // A free dive clears only the decompression status; a ticked violation stays.
    ui->Deco_Check->setChecked(false);
    CurrentDive.IsFreeDive = true;
    CurrentDive.IsNormalDive = false;
    CurrentDive.IsGaugeDive = false;
    CurrentDive.DECOMDIVE = 0;
    CurrentDive.CurrentDataType = 32;
    markEdited();
    showModePanels(true);
    // In free-dive mode, Text3(12) shows "min." as the time unit.
    Text3(12)->setText(QStringLiteral("min."));
}

// A gauge dive carries no decompression status: a status ticked on one
// makes it a normal dive, so a mode box stays ticked and the mode saved is
// the one shown.
void DiveFrm::leaveGaugeMode()
{
    // This only acts when the gauge mode is ticked; from any other mode nothing changes.
    if (!ui->Gauge_Check->isChecked())
        return;
    ui->Gauge_Check->setChecked(false);
    ui->Normal_Check->setChecked(true);
    CurrentDive.IsNormalDive = true;
    CurrentDive.CurrentDataType = 0;
    showModePanels(false);
}

void DiveFrm::Deco_Check_MouseUp()
{
    if (deviceDive()) {
        ui->Deco_Check->setChecked(!ui->Deco_Check->isChecked());
        return;
    }
    // Ticking Deco unticks NoDeco and unticking it ticks NoDeco, so exactly one of the two is
    // ticked.
    if (ui->Deco_Check->isChecked()) {
        ui->NoDeco_Check->setChecked(false);
        leaveGaugeMode();
    } else {
        ui->NoDeco_Check->setChecked(true);
    }
    // IsGaugeDive follows the box, which leaveGaugeMode may just have cleared.
    CurrentDive.IsGaugeDive = ui->Gauge_Check->isChecked();
    CurrentDive.DECOMDIVE = ui->Deco_Check->isChecked() ? 1 : 0;
    markEdited();
}

void DiveFrm::NoDeco_Check_MouseUp()
{
    if (deviceDive()) {
        ui->NoDeco_Check->setChecked(!ui->NoDeco_Check->isChecked());
        return;
    }
    // NoDeco drives Deco as its opposite, keeping the same one-of-two rule.
    ui->Deco_Check->setChecked(!ui->NoDeco_Check->isChecked());
    CurrentDive.DECOMDIVE = ui->Deco_Check->isChecked() ? 1 : 0;
    markEdited();
}

void DiveFrm::Viol_Check_MouseUp()
{
    if (deviceDive()) {
        ui->Viol_Check->setChecked(!ui->Viol_Check->isChecked());
        return;
    }
    // Only ticking a violation leaves gauge mode; unticking it keeps the mode shown.
    if (ui->Viol_Check->isChecked())
        leaveGaugeMode();
    CurrentDive.IsGaugeDive = ui->Gauge_Check->isChecked();
    CurrentDive.VIOLATION = ui->Viol_Check->isChecked() ? 1 : 0;
    markEdited();
}

// --- Tanks in use ---

void DiveFrm::Check_MouseUp(int tank, int index)
{
    QCheckBox* clicked = TankCheck(tank, index);
    // Dives with either of the two low bits of CurrentDataType set keep their tanks in use, and
    // the click is undone. This test is not the same as deviceDive: type 8 passes, type 2 does
    // not.
    if (CurrentDive.CurrentDataType & 3) {
        clicked->setChecked(!clicked->isChecked());
        return;
    }
    // The partner box is always set opposite to the clicked one, so box 0 alone decides whether
    // the tank is in use, which is what the change check reads.
    TankCheck(tank, 1 - index)->setChecked(!clicked->isChecked());
    EnDis_ableTankInfo();
    markEdited();
}

// Switching between the child views, and the dive tools and status bar of the
// main window that go with them.
#include "logdb/MDI_Module.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/ChildViews.h"
#include "logdb/MainWindowServices.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStringBuilder>

#include <exception>

namespace MDI_Module {

namespace {

// The views' entry points, shared with the module.
using ChildViews::diveChanged;
using ChildViews::dropDiveEdits;
using ChildViews::initQueriesUnit;
using ChildViews::saveBuddies;
using ChildViews::saveDive;
using ChildViews::saveGear;
using ChildViews::saveLocation;
using ChildViews::savePersonal;

const char* const kDiveTools[] = {"LTD", "Sort", "AddDive", "DeleteDive", "DeleteAllDives", "FirstDive",
                                  "LastDive", "PrevDive", "NextDive", "Blank1", "Blank2"};

// "Mark Personal": the navigation bar handles a newly set mark as a click, so
// clearing and setting it brings up the Personal view through the bar's own
// handling, whichever view was shown.
void markPersonal(MainWindowServices& w)
{
    w.SetNavSelected(QStringLiteral("Personal"), false);
    w.SetNavSelected(QStringLiteral("Personal"), true);
}

// The question about the editor's edits. A message box with Yes and No
// takes Escape and its close button as No, which here would throw away what
// was typed, or the new dive, and go on: both only close the question.
class SaveQuestion : public QMessageBox {
public:
    SaveQuestion(const QString& prompt, const QString& title, QWidget* owner)
        : QMessageBox(QMessageBox::Critical, title, prompt, QMessageBox::Yes | QMessageBox::No, owner)
    {
        setTextFormat(Qt::PlainText);
        setDefaultButton(QMessageBox::Yes);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Past the message box's own handling, which clicks its escape button.
        QDialog::closeEvent(event);
    }
};

// The new dive was never saved, but its rows were: the DIVEDATA row, and
// what the editor and the views store at once (the cylinder choices its
// load makes, photos). They go by the key the insert returned: the current
// dive may be another one (a search hides the new dive), and after a failed
// insert there is none. One transaction, so the dive goes whole or stays
// whole; a table an older log lacks is passed over.
void deleteNewDiveRow()
{
    const int32_t pending = PendingDiveID;
    NewDivePending = false;
    PendingDiveID = -1;
    if (pending < 1 || !LogDatabase)
        return;
    dao::Transaction tx(*LogDatabase);
    for (const char* table : PerDiveTables) {
        SqlText = QStringLiteral("Delete from %1 where DIVEID = %2 ;").arg(QString::fromLatin1(table)).arg(pending);
        LogDatabase->execute(SqlText, dao::NoFailOnError);
    }
    tx.commit();
}

// From here on nothing may keep the editor from closing; it closes before the
// list is reloaded, so the reload does not refresh an editor that is going away.
void discardNewDive(MainWindowServices& w)
{
    sys::attempt([] { deleteNewDiveRow(); });
    sys::attempt([&] { w.CloseForm(View::Dive); });
    sys::attempt([] { ReloadDiveList(false); });
}

// How the Dive view's edits and pending new dive were settled with the diver.
enum class Settled {
    Stay,          // a refused value, or the diver backed out: nothing changed
    Kept,          // saved, dropped, or nothing to settle: the editor may go
    DropNewDive,   // the diver chose not to keep the new dive: the caller drops it
};

// The one question before the editor shows another dive or closes. The
// check runs first: a refused value keeps the editor on its dive before
// anything is asked, as a No would drop the new dive the editor still shows.
Settled settleDiveEditor()
{
    const bool changed = diveChanged();
    if (DiveFormState == 3)
        return Settled::Stay;
    if (!changed && !NewDivePending)
        return Settled::Kept;
    switch (askToSaveDive()) {
    case SaveAnswer::Stay:
        // Backing out of the question keeps the dive and all it holds.
        return Settled::Stay;
    case SaveAnswer::Yes:
        saveDive();
        // A save that refused a value keeps the diver on it.
        return DiveFormState == 3 ? Settled::Stay : Settled::Kept;
    case SaveAnswer::No:
        break;
    }
    if (NewDivePending)
        return Settled::DropNewDive;
    // The typing stored each tank's air consumption at once: the dive keeps
    // the one its stored values give, not one of the figures dropped.
    dropDiveEdits();
    return Settled::Kept;
}

// False when the diver stays on the dive (a refused value, or backing out
// of the question), with nothing asked or nothing dropped.
bool leaveDiveView(MainWindowServices& w)
{
    switch (settleDiveEditor()) {
    case Settled::Stay:
        return false;
    case Settled::DropNewDive:
        discardNewDive(w);
        return true;
    case Settled::Kept:
        break;
    }
    sys::attempt([&] { w.CloseForm(View::Dive); });
    return true;
}

} // namespace

bool diveListAtEnd()
{
    return !DiveListRs || DiveListRs->eof();
}

SaveAnswer askToSaveDive()
{
    const QString prompt = Global_Functions::GetText(231);
    const QString title = Global_Functions::GetText(605);
    if (msgbox::scripted()) {
        switch (msgbox::MsgBox(prompt, msgbox::YesNo | msgbox::Critical, title)) {
        case msgbox::Yes: return SaveAnswer::Yes;
        case msgbox::No: return SaveAnswer::No;
        default: return SaveAnswer::Stay;
        }
    }
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner)
        owner = QApplication::activeWindow();
    SaveQuestion box(prompt, title, owner);
    box.exec();
    if (box.clickedButton() == box.button(QMessageBox::Yes))
        return SaveAnswer::Yes;
    if (box.clickedButton() == box.button(QMessageBox::No))
        return SaveAnswer::No;
    return SaveAnswer::Stay;
}

bool SettlePendingEdits()
{
    if (CurrentView == View::Dive) {
        switch (settleDiveEditor()) {
        case Settled::Stay:
            return false;
        case Settled::DropNewDive:
            DropNewDive();
            break;
        case Settled::Kept:
            break;
        }
    }
    // What was typed there goes into the dive being left: showing the next
    // one would drop it.
    SaveShownPlaces();
    return true;
}

void SaveShownPlaces()
{
    if (CurrentView == View::Location)
        saveLocation();
    else if (CurrentView == View::Gear)
        saveGear();
}

void DropDiveEdits()
{
    if (NewDivePending)
        DropNewDive();
    else
        dropDiveEdits();
}

// --- Tool bar and status bar ---

void EnableNavigation()
{
    MainWindowServices* w = MainWindow();
    if (!w)
        return;
    for (const char* key : {"FirstDive", "PrevDive", "NextDive", "LastDive", "LTD", "Sort"})
        w->SetToolEnabled(QString::fromLatin1(key), true);
}

void DisableDiveTools()
{
    MainWindowServices* w = MainWindow();
    if (!w)
        return;
    for (const char* key : kDiveTools)
        w->SetToolVisible(QString::fromLatin1(key), false);
}

void EnableDiveTools()
{
    MainWindowServices* w = MainWindow();
    if (!w || CurrentDiveID == -1)
        return;
    for (const char* key : kDiveTools) {
        const QString k = QString::fromLatin1(key);
        w->SetToolVisible(k, k != QLatin1String("Sort"));
    }
}

void UpdateStatusBar(const dao::Variant& lifetimeNo, const dao::Variant& dateText, const dao::Variant& timeText,
                     const dao::Variant& /*diveNo*/, const dao::Variant& modelText,
                     const dao::Variant& /*serialNo*/, const dao::Variant& locationName,
                     const dao::Variant& siteName)
{
    MainWindowServices* w = MainWindow();
    if (!w)
        return;
    const auto text = [](const dao::Variant& v) { return v.toStringOr(QString()); };
    // Each caption is put together in one piece: the bar is written on
    // every move through the log.
    const auto caption = [](const QString& label, const QString& value) -> QString {
        return label % QLatin1String(": ") % value;
    };
    w->SetStatusText(QStringLiteral("LTDN"), caption(QStringLiteral("LTDN#"), text(lifetimeNo)));
    w->SetStatusText(QStringLiteral("Date"), caption(Global_Functions::GetText(172), text(dateText)));
    w->SetStatusText(QStringLiteral("Time"), caption(Global_Functions::GetText(664), text(timeText)));
    w->SetStatusText(QStringLiteral("Model"), caption(Global_Functions::GetText(411), text(modelText)));
    UpdateStatusPlaces(text(locationName), text(siteName));
}

void UpdateStatusPlaces(const QString& locationName, const QString& siteName)
{
    MainWindowServices* w = MainWindow();
    if (!w)
        return;
    const auto caption = [](const QString& label, const QString& value) -> QString {
        return label % QLatin1String(": ") % value;
    };
    w->SetStatusText(QStringLiteral("Location"), caption(Global_Functions::GetText(382), locationName));
    w->SetStatusItemVisible(QStringLiteral("Location"), !locationName.isEmpty());
    w->SetStatusText(QStringLiteral("Site"), caption(Global_Functions::GetText(217), siteName));
    w->SetStatusItemVisible(QStringLiteral("Site"), !siteName.isEmpty());
}

void HideStatusBar()
{
    if (MainWindowServices* w = MainWindow())
        w->SetStatusBarVisible(false);
}

void ShowStatusBar()
{
    if (MainWindowServices* w = MainWindow())
        w->SetStatusBarVisible(true);
}

// --- Child views ---

void DropNewDive()
{
    sys::attempt([] { deleteNewDiveRow(); });
    sys::attempt([] { ReloadDiveList(false); });
}

bool LeaveForm(int view)
{
    if (view < 1 || view != ShownFormID)
        return true;
    MainWindowServices* w = MainWindow();
    if (!w)
        return true;
    ShownFormID = -1;
    switch (view) {
    case View::Personal:
        savePersonal();
        w->CloseForm(View::Personal);
        if (!diveListAtEnd())
            EnableDiveTools();
        break;
    case View::DiveComputer:
        w->CloseForm(View::DiveComputer);
        EnableDiveTools();
        w->SetToolVisible(QStringLiteral("PDCSettings"), false);
        break;
    case View::Dive:
        if (!leaveDiveView(*w)) {
            ShownFormID = View::Dive;
            return false;
        }
        break;
    case View::Buddies:
        if (PeopleChanged)
            saveBuddies();
        w->CloseForm(View::Buddies);
        break;
    case View::Location:
        saveLocation();
        w->CloseForm(View::Location);
        break;
    case View::Details:
        w->CloseForm(View::Details);
        break;
    case View::Gear:
        saveGear();
        w->CloseForm(View::Gear);
        break;
    case View::History:
        w->CloseForm(View::History);
        EnableDiveTools();
        break;
    case View::Queries:
        w->HideForm(View::Queries);
        QueriesViewHidden = true;
        EnableDiveTools();
        break;
    default:
        break;
    }
    return true;
}

void ShowChildForm(int view)
{
    if (view < 1 || view == ShownFormID)
        return;
    MainWindowServices* w = MainWindow();
    if (!w)
        return;
    switch (view) {
    case View::Personal:
        DisableDiveTools();
        w->ShowForm(View::Personal);
        break;
    case View::DiveComputer:
        w->ShowForm(View::DiveComputer);
        DisableDiveTools();
        break;
    case View::Buddies:
    case View::History:
        DisableDiveTools();
        w->ShowForm(view);
        break;
    case View::Dive:
    case View::Location:
    case View::Details:
    case View::Gear:
        EnableDiveTools();
        w->ShowForm(view);
        break;
    case View::Queries:
        DisableDiveTools();
        CurrentView = View::Queries;
        initQueriesUnit();
        w->ShowForm(View::Queries);
        break;
    default:
        break;
    }
}

void ReturnToForm(int view)
{
    MainWindowServices* w = MainWindow();
    if (!w)
        return;
    const bool haveDive = CurrentDiveID != -1;
    switch (view) {
    case View::Personal:
        markPersonal(*w);
        w->ShowForm(View::Personal);
        break;
    case View::DiveComputer:
        // The settings editor is shown again as it was, like the other views.
        w->ShowForm(View::DiveComputer);
        break;
    case View::Dive:
        if (!haveDive) {
            markPersonal(*w);
            break;
        }
        if (NewDivePending || diveChanged())
            saveDive();
        w->ShowForm(View::Dive);
        break;
    case View::Buddies:
    case View::Location:
    case View::Details:
    case View::Gear:
    case View::History:
        if (haveDive)
            w->ShowForm(view);
        else
            markPersonal(*w);
        break;
    case View::Queries:
        if (!haveDive) {
            markPersonal(*w);
            break;
        }
        CurrentView = View::Queries;
        initQueriesUnit();
        w->ShowForm(View::Queries);
        break;
    default:
        break;
    }
}

void SaveFormInfo(int view)
{
    if (MainWindow()) {
        switch (view) {
        case View::Personal:
            // The view marks no edit as a change, and its grid is written
            // back only when it is saved: saved as leaving it saves it, or
            // a printout would show the owner as before the diver's edit.
            savePersonal();
            break;
        case View::Dive:
            if (diveChanged())
                saveDive();
            break;
        case View::Buddies:
            if (PeopleChanged)
                saveBuddies();
            break;
        case View::Location:
            saveLocation();
            break;
        case View::Gear:
            saveGear();
            break;
        default:
            break;
        }
    }
    LoadCurrentDive();
}

} // namespace MDI_Module

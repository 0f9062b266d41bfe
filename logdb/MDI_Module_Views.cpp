// Switching between the child views, and the dive tools and status bar of the
// main window that go with them.
#include "logdb/MDI_Module.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"

#include <exception>

namespace MDI_Module {

namespace {

const char* const kDiveTools[] = {"LTD", "Sort", "AddDive", "DeleteDive", "DeleteAllDives", "FirstDive",
                                  "LastDive", "PrevDive", "NextDive", "Blank1", "Blank2"};

bool DiveListAtEnd()
{
    return !DiveListRs || DiveListRs->eof();
}

// "Mark Personal": the navigation bar handles a newly set mark as a click, so
// clearing and setting it brings up the Personal view through the bar's own
// handling, whichever view was shown.
void MarkPersonal(MainWindowServices& w)
{
    w.SetNavSelected(QStringLiteral("Personal"), false);
    w.SetNavSelected(QStringLiteral("Personal"), true);
}

// Text 231 under title 605: save the dive editor's changes?
bool AskToSaveDive()
{
    return msgbox::MsgBox(Global_Functions::GetText(231), msgbox::YesNo | msgbox::Critical,
                          Global_Functions::GetText(605)) == msgbox::Yes;
}

// The new dive was never saved: only its DIVEDATA row exists.
void DeleteNewDiveRow()
{
    NewDivePending = false;
    SqlText = QStringLiteral("Delete * from DIVEDATA where DIVEID = %1 ;").arg(CurrentDiveID);
    if (LogDatabase)
        LogDatabase->execute(SqlText, dao::NoFailOnError);
}

template <class F>
void IgnoringErrors(F&& step)
{
    try {
        step();
    } catch (const sys::ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
    }
}

// From here on nothing may keep the editor from closing; it closes before the
// list is reloaded, so the reload does not refresh an editor that is going away.
void DiscardNewDive(MainWindowServices& w)
{
    IgnoringErrors([] { DeleteNewDiveRow(); });
    IgnoringErrors([&] { w.CloseForm(3); });
    IgnoringErrors([] { ReloadDiveList(false); });
}

void LeaveDiveView(MainWindowServices& w)
{
    if (NewDivePending) {
        if (!AskToSaveDive()) {
            DiscardNewDive(w);
            return;
        }
        w.DiveFrm_DIVE_Update_DiveData();
        NewDivePending = false;
    } else if (w.DiveFrm_Dive_IsAnyChange()) {
        // Edits of a stored dive are offered for saving as a move between
        // dives offers them, rather than dropped without a word.
        if (AskToSaveDive())
            w.DiveFrm_DIVE_Update_DiveData();
    }
    IgnoringErrors([&] { w.CloseForm(3); });
}

} // namespace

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
    const QString sep = QStringLiteral(": ");
    w->SetStatusText(QStringLiteral("LTDN"), QStringLiteral("LTDN#") + sep + text(lifetimeNo));
    w->SetStatusText(QStringLiteral("Date"), Global_Functions::GetText(172) + sep + text(dateText));
    w->SetStatusText(QStringLiteral("Time"), Global_Functions::GetText(664) + sep + text(timeText));
    w->SetStatusText(QStringLiteral("Model"), Global_Functions::GetText(411) + sep + text(modelText));
    const QString location = text(locationName);
    w->SetStatusText(QStringLiteral("Location"), Global_Functions::GetText(382) + sep + location);
    w->SetStatusItemVisible(QStringLiteral("Location"), !location.isEmpty());
    const QString site = text(siteName);
    w->SetStatusText(QStringLiteral("Site"), Global_Functions::GetText(217) + sep + site);
    w->SetStatusItemVisible(QStringLiteral("Site"), !site.isEmpty());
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
    IgnoringErrors([] { DeleteNewDiveRow(); });
    IgnoringErrors([] { ReloadDiveList(false); });
}

void LeaveForm(int view)
{
    if (view < 1 || view != ShownFormID)
        return;
    MainWindowServices* w = MainWindow();
    if (!w)
        return;
    ShownFormID = -1;
    switch (view) {
    case 1:
        w->PersonalFrm_SaveInfo();
        w->CloseForm(1);
        if (!DiveListAtEnd())
            EnableDiveTools();
        break;
    case 2:
        w->CloseForm(2);
        EnableDiveTools();
        w->SetToolVisible(QStringLiteral("PDCSettings"), false);
        break;
    case 3:
        LeaveDiveView(*w);
        break;
    case 4:
        if (PeopleChanged)
            w->BuddiesFrm_SaveInfo();
        w->CloseForm(4);
        break;
    case 5:
        w->LocationFrm_LOCATION_Update_LocationData();
        w->CloseForm(5);
        break;
    case 6:
        w->CloseForm(6);
        break;
    case 7:
        w->GearFrm_UpdateGearInfo();
        w->CloseForm(7);
        break;
    case 8:
        w->CloseForm(8);
        EnableDiveTools();
        break;
    case 9:
        w->HideForm(9);
        QueriesViewHidden = true;
        EnableDiveTools();
        break;
    default:
        break;
    }
}

void ShowChildForm(int view)
{
    if (view < 1 || view == ShownFormID)
        return;
    MainWindowServices* w = MainWindow();
    if (!w)
        return;
    switch (view) {
    case 1:
        DisableDiveTools();
        w->ShowForm(1);
        break;
    case 2:
        w->ShowForm(2);
        DisableDiveTools();
        break;
    case 4:
    case 8:
        DisableDiveTools();
        w->ShowForm(view);
        break;
    case 3:
    case 5:
    case 6:
    case 7:
        EnableDiveTools();
        w->ShowForm(view);
        break;
    case 9:
        DisableDiveTools();
        CurrentView = 9;
        w->QueriesFrm_InitUnit();
        w->ShowForm(9);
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
    case 1:
        MarkPersonal(*w);
        w->ShowForm(1);
        break;
    case 2:
        // The settings editor is shown again as it was, like the other views.
        w->ShowForm(2);
        break;
    case 3:
        if (!haveDive) {
            MarkPersonal(*w);
            break;
        }
        if (NewDivePending || w->DiveFrm_Dive_IsAnyChange())
            w->DiveFrm_DIVE_Update_DiveData();
        w->ShowForm(3);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
        if (haveDive)
            w->ShowForm(view);
        else
            MarkPersonal(*w);
        break;
    case 9:
        if (!haveDive) {
            MarkPersonal(*w);
            break;
        }
        CurrentView = 9;
        w->QueriesFrm_InitUnit();
        w->ShowForm(9);
        break;
    default:
        break;
    }
}

void SaveFormInfo(int view)
{
    if (MainWindowServices* w = MainWindow()) {
        switch (view) {
        case 1:
            if (PeopleChanged)
                w->PersonalFrm_SaveInfo();
            break;
        case 3:
            if (w->DiveFrm_Dive_IsAnyChange())
                w->DiveFrm_DIVE_Update_DiveData();
            break;
        case 4:
            if (PeopleChanged)
                w->BuddiesFrm_SaveInfo();
            break;
        case 5:
            w->LocationFrm_LOCATION_Update_LocationData();
            break;
        case 7:
            w->GearFrm_UpdateGearInfo();
            break;
        default:
            break;
        }
    }
    LoadCurrentDive();
}

} // namespace MDI_Module

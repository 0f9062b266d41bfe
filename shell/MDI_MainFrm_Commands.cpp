// Commands of the main window's bars and menus, the navigation between the
// child views, moving through the dives and the refresh that follows a move,
// the settings, print, export and import commands and the pop-up relay.
#include "shell/MDI_MainFrm.h"

#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "dive/DivesListingFrm.h"
#include "export/DelimiterOption.h"
#include "import/ImportDataFrm.h"
#include "logdb/ChildViews.h"
#include "logdb/MDI_Module.h"
#include "logdb/RowValues.h"
#include "platform/commandbar/NavigationBar.h"
#include "people/LicensesFrm.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/dialogs/ModalForms.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/printer/Backends.h"
#include "printing/PrintDetailsModule.h"
#include "printing/PrintDivesListModule.h"
#include "printing/PrintFrm.h"
#include "printing/PrintOption.h"
#include "printing/PrintPersonalModule.h"
#include "shell/ShellState.h"

#include <QPrinter>
#include <QSignalBlocker>
#include <QStringBuilder>

using Global_Functions::GetText;
using MDI_Module::askToSaveDive;
using MDI_Module::diveListAtEnd;

namespace {

// The views' entry points, shared with the module.
using ChildViews::diveChanged;
using ChildViews::initQueriesUnit;
using ChildViews::saveBuddies;
using ChildViews::saveDive;

// The navigation bar's item of each view, by view number from 1.
const char* const kNavigationKeys[] = {"Personal", "DiveComputer", "Dive",    "Buddies", "Location",
                                       "Details",  "Gear",         "History", "Queries"};

// A text for the bar that can't be looked up shows blank.
template <class F>
QString textOr(F&& read)
{
    QString out;
    sys::attempt([&] { out = read(); });
    return out;
}

// Commands that work on the open log do nothing without one.
bool logIsOpen()
{
    return LogOpen && LogDatabase && LogDatabase->isOpen();
}

bool isMoveKey(const QString& key)
{
    return key == QLatin1String("FirstDive") || key == QLatin1String("PrevDive") ||
           key == QLatin1String("NextDive") || key == QLatin1String("LastDive");
}

bool isSettingsKey(const QString& key)
{
    return key == QLatin1String("LastSettings") || key == QLatin1String("Manufacturing") ||
           key == QLatin1String("ReadSettings") || key == QLatin1String("WriteSettings");
}

} // namespace

int MDI_MainFrm::SelectedForm(const QString& key)
{
    for (int i = 0; i < View::Count; ++i) {
        if (key == QLatin1String(kNavigationKeys[i]))
            return i + 1;
    }
    return -1;
}

void MDI_MainFrm::SmartUI1_ItemClick(const QString& key)
{
    const FaultSettler settled(*this);
    runCommand([&] {
        if (key == QLatin1String("UpdateSchedule")) {
            mnuSchedule_Click();
        } else if (key == QLatin1String("GoogleMaps")) {
            if (logIsOpen())
                ShowGoogleMaps();
        } else if (key == QLatin1String("Metric") || key == QLatin1String("Imperial")) {
            switchUnits(key);
        } else if (key == QLatin1String("Exit")) {
            mnuExit_Click();
        } else if (key == QLatin1String("Kindler")) {
            mnuKindler_Click();
        } else if (key == QLatin1String("CheckFirmware")) {
            if (logIsOpen() && CurrentView == View::DiveComputer) {
                if (auto* dc = ChildViews::registered<View::DiveComputer>())
                    dc->mnuCheckFlashwright();
            }
        } else if (key == QLatin1String("Save")) {
            if (logIsOpen())
                saveVisibleView();
        } else if (key == QLatin1String("DeleteAllDives")) {
            if (logIsOpen())
                DeleteAllDives();
        } else if (key == QLatin1String("AddDive")) {
            if (logIsOpen())
                addDive();
        } else if (key == QLatin1String("DeleteDive")) {
            if (logIsOpen())
                deleteDive();
        } else if (isMoveKey(key)) {
            if (logIsOpen())
                moveDive(key);
        } else if (key == QLatin1String("Print")) {
            if (logIsOpen())
                PrintLog();
        } else if (isSettingsKey(key)) {
            if (logIsOpen())
                settingsCommand(key);
        } else if (key == QLatin1String("OpenLog")) {
            OpenDiveLog();
        } else if (key == QLatin1String("NewLog")) {
            CreateNewDiveLog();
        } else if (key == QLatin1String("Export")) {
            if (!logIsOpen())
                return;
            // The window goes out of sight while the export dialog is open,
            // and comes back whatever the export did.
            hide();
            struct ShowAgain {
                MDI_MainFrm* self;
                ~ShowAgain() { self->show(); }
            } showAgain{this};
            ExportData();
        } else if (key == QLatin1String("Import")) {
            mnuImport_Click();
        } else if (key == QLatin1String("HelpContents")) {
            mnuContent_Click();
        } else if (key == QLatin1String("TechSupport")) {
            mnuTech_Click();
        } else if (key == QLatin1String("About")) {
            mnuAbout_Click();
        } else if (key == QLatin1String("RestoreLog")) {
            RestoreDiveLog();
        }
        // "Sort", the drop-down parents, LTD and the separators: nothing.
    });
}

void MDI_MainFrm::MenuItem_Click(const QString& key)
{
    const FaultSettler settled(*this);
    runCommand([&] {
        if (key == QLatin1String("mnuNewLog"))
            CreateNewDiveLog();
        else if (key == QLatin1String("mnuOpenLog"))
            OpenDiveLog();
        else if (key == QLatin1String("mnuRestoreLog"))
            RestoreDiveLog();
        else if (key == QLatin1String("mnuExit"))
            mnuExit_Click();
        else if (key == QLatin1String("mnuContent"))
            mnuContent_Click();
        else if (key == QLatin1String("mnuTech"))
            mnuTech_Click();
        else if (key == QLatin1String("mnuSchedule"))
            mnuSchedule_Click();
        else if (key == QLatin1String("mnuKindler"))
            mnuKindler_Click();
        else if (key == QLatin1String("mnuImport"))
            mnuImport_Click();
        else if (key == QLatin1String("mnuExport")) {
            if (logIsOpen())
                ExportData();
        } else if (key == QLatin1String("mnuPrintLog")) {
            if (logIsOpen())
                PrintLog();
        } else if (key == QLatin1String("mnuAbout"))
            mnuAbout_Click();
        else if (key == QLatin1String("PopupMenu_Location_Add"))
            PopupMenu_Location_Add_Click();
        else if (key == QLatin1String("PopupMenu_Location_Delete"))
            PopupMenu_Location_Delete_Click();
    });
}

void MDI_MainFrm::markShownView()
{
    QWidget* shown = visibleForm();
    const QSignalBlocker quiet(SmartBar_);
    for (int view = 1; view <= View::Count; ++view) {
        const bool on = shown && viewForm(view) == shown;
        commandbar::Item& item = SmartBar_->item(QString::fromLatin1(kNavigationKeys[view - 1]));
        if (item.isSelected() != on)
            item.setSelected(on);
    }
}

void MDI_MainFrm::SmartBar_ItemClick(const QString& key)
{
    if (key.isEmpty())
        return;
    // The bar marks the clicked item before this runs; a refused switch
    // leaves another view shown (or none), and the mark goes with it.
    struct MarkAfter {
        MDI_MainFrm* self;
        ~MarkAfter()
        {
            try {
                self->markShownView();
            } catch (...) {
                // Only the mark is left as the bar put it.
            }
        }
    } markAfter{this};
    const FaultSettler settled(*this);
    runCommand([&] {
        // Every view reads the open log.
        if (!logIsOpen())
            return;
        if (key != QLatin1String("DiveComputer") && key != QLatin1String("Buddies") &&
            key != QLatin1String("Personal") && CurrentDiveID == -1) {
            msgbox::MsgBox(GetText(463), msgbox::OKOnly | msgbox::Information, GetText(351));
            if (diveListAtEnd())
                MDI_Module::DisableDiveTools();
            // Marking the tool runs the add-dive command: the diver of an
            // empty log is offered to enter or download the first dive.
            SmartUI1_->item(QStringLiteral("AddDive")).setSelected(true);
            SmartUI1_->item(QStringLiteral("AddDive")).setSelected(false);
            return;
        }
        // A value the dive editor refused keeps the diver on the dive.
        if (SelectedForm(key) != CurrentView && !MDI_Module::LeaveForm(CurrentView))
            return;

        if (key == QLatin1String("Queries")) {
            if (CurrentView == View::Queries || CurrentDiveID == -1)
                return;
            MDI_Module::DisableDiveTools();
            CurrentView = View::Queries;
            ShownFormID = View::Queries;
            if (!QueriesViewHidden || !viewForm(View::Queries)) {
                // Loading the view fills its lists the first time.
                ShowForm(View::Queries);
                if (auto* queries = ChildViews::registered<View::Queries>()) {
                    queries->InitUnit();
                    queries->InitBuddyList();
                    queries->InitCaptainList();
                    queries->InitCrewList();
                    queries->InitDiveSiteList();
                    queries->InitDiveTypeList();
                    queries->InitGearList();
                    queries->InitLocationList();
                    queries->InitOperatorList();
                }
            }
            ShowForm(View::Queries);
        } else if (key == QLatin1String("Personal")) {
            if (CurrentView == View::Personal)
                return;
            MDI_Module::DisableDiveTools();
            SetToolVisible(QStringLiteral("Print"), true);
            ShowForm(View::Personal);
        } else if (key == QLatin1String("DiveComputer")) {
            if (CurrentView == View::DiveComputer)
                return;
            MDI_Module::DisableDiveTools();
            SetToolVisible(QStringLiteral("PDCSettings"), true);
            ShowForm(View::DiveComputer);
        } else if (key == QLatin1String("Buddies")) {
            if (CurrentView == View::Buddies)
                return;
            if (diveListAtEnd())
                MDI_Module::DisableDiveTools();
            else
                MDI_Module::EnableDiveTools();
            ShowForm(View::Buddies);
        } else if (key == QLatin1String("Dive") || key == QLatin1String("Location") ||
                   key == QLatin1String("Gear") || key == QLatin1String("Details")) {
            const int view = SelectedForm(key);
            if (CurrentView == view)
                return;
            if (view == View::Details)
                CurrentView = View::None;
            if (diveListAtEnd())
                MDI_Module::DisableDiveTools();
            if (CurrentDiveID == -1)
                return;
            ShowForm(view);
        } else if (key == QLatin1String("History")) {
            if (CurrentView == View::History || diveListAtEnd())
                return;
            MDI_Module::DisableDiveTools();
            ShowForm(View::History);
        }
    });
}

// --- Moving through the dives ---

void MDI_MainFrm::ShowCurrentDiveInBar(bool copyToComboText)
{
    // Every text is read before anything is shown, and none of them can fail,
    // so the bar and CurrentDiveID always name the cursor's dive: a value of
    // the wrong type or Null shows blank.
    dao::Recordset& rs = *DiveListRs;
    // The dive's own units and hour format first, whatever view is shown:
    // the bar reads its time as the dive's views will show it. Should they
    // fail to load, the texts read in those in force.
    sys::attempt([&rs] { DivesListingFrm::loadRowUnits(rs); });
    const int32_t id = rs.value(QStringLiteral("DIVEID")).toInt();
    const dao::Variant ltdn = RowValues::typed(rs, QStringLiteral("LIFETIMEDIVENO"));
    const QString storedDate = RowValues::text(rs, QStringLiteral("DIVEDATE"));
    const QString storedTime = RowValues::text(rs, QStringLiteral("DIVETIME"));
    const QString date = storedDate.isEmpty() ? QString() : Global_Functions::FormatDiveDate(storedDate);
    const QString time = storedTime.isEmpty() ? QString() : Global_Functions::FormatDiveTime(storedTime, HourFormat);
    const QString text = u'#' % ltdn.toStringOr(QString()) % u' ' % date % u' ' % time;
    const QString model =
        textOr([&] { return Global_Functions::GetModelNameById(RowValues::typed(rs, QStringLiteral("MODELID"))); });
    const QString location =
        textOr([&] { return Global_Functions::GetLocationName(RowValues::typed(rs, QStringLiteral("LOCID"))); });
    const QString site =
        textOr([&] { return Global_Functions::GetDiveSiteName(RowValues::typed(rs, QStringLiteral("SITEID"))); });

    CurrentDiveID = id;
    SetToolValue(QStringLiteral("LTD"), text);
    MDI_Module::UpdateStatusBar(ltdn, date, time, RowValues::typed(rs, QStringLiteral("DIVENO")), model,
                                RowValues::typed(rs, QStringLiteral("MODELSERNO")), location, site);
    if (copyToComboText)
        LtdComboText = text;
}

void MDI_MainFrm::ShowEmptyLog()
{
    CurrentDiveID = -1;
    CurrentDive.LIFETIMEDIVENO = -1;
    SetToolValue(QStringLiteral("LTD"), QString());
    SetNavSelected(QStringLiteral("Personal"), true);
}

void MDI_MainFrm::moveDive(const QString& key)
{
    // The move buttons are hidden while the list is empty.
    if (!DiveListRs || (DiveListRs->eof() && DiveListRs->bof()) || DiveListRs->recordCount() < 1)
        return;
    const bool backward = key == QLatin1String("FirstDive") || key == QLatin1String("PrevDive");
    const long position = DiveListRs->absolutePosition();
    if (backward && position == 0)
        return;
    if (!backward && position >= 0 && position + 1 == DiveListRs->recordCount())
        return;

    if (!MDI_Module::SettlePendingEdits())
        return;
    if (!DiveListRs)
        return;
    if (!backward && DiveListRs->eof())
        return;

    // The move and the reads of the dive it lands on share one hold on the
    // log; nothing from here on waits for the diver.
    const MDI_Module::ReadTogether together;
    const int32_t before = CurrentDiveID;
    try {
        if (key == QLatin1String("FirstDive")) {
            DiveListRs->moveFirst();
        } else if (key == QLatin1String("PrevDive")) {
            DiveListRs->movePrevious();
            if (DiveListRs->bof())
                DiveListRs->moveFirst();
        } else if (key == QLatin1String("NextDive")) {
            DiveListRs->moveNext();
            if (DiveListRs->eof())
                DiveListRs->movePrevious();
        } else {
            DiveListRs->moveLast();
            if (DiveListRs->eof())
                DiveListRs->movePrevious();
        }
        ShowCurrentDiveInBar(true);
        UpdateMDIInfo(false);
    } catch (const std::exception& error) {
        // Back on the dive the view still shows, and the bar,
        // CurrentDiveID and the view with it, so that a later Save
        // writes that dive and no other. A row another program removed
        // sends the list back to the file once this is said.
        sys::attempt([&] { returnToDive(before); });
        reportError(error);
    }
}

void MDI_MainFrm::UpdateMDIInfo(bool askToSave)
{
    if (askToSave && CurrentView == View::Dive) {
        if (diveChanged()) {
            const MDI_Module::SaveAnswer answer = askToSaveDive();
            // Backing out of the question keeps what the editor shows.
            if (answer == MDI_Module::SaveAnswer::Stay)
                return;
            if (answer == MDI_Module::SaveAnswer::Yes)
                saveDive();
            else if (!NewDivePending)
                ChildViews::dropDiveEdits();
        }
        if (DiveFormState == 3)
            return;
    }
    if (diveListAtEnd())
        return;
    if (CurrentView != View::Dive)
        MDI_Module::LoadCurrentDive();
    switch (CurrentView) {
    case View::Dive:
        if (auto* v = ChildViews::registered<View::Dive>())
            v->DIVE_InitDiveInfo();
        break;
    case View::Buddies:
        if (auto* v = ChildViews::registered<View::Buddies>())
            v->Buddy_Init_AllInfo();
        break;
    case View::Location:
        if (auto* v = ChildViews::registered<View::Location>())
            v->LOCATION_Init_AllInfo();
        break;
    case View::Details:
        if (auto* v = ChildViews::registered<View::Details>())
            v->Detail_Initinfo();
        break;
    case View::Gear:
        if (auto* v = ChildViews::registered<View::Gear>())
            v->InitGearInfo();
        break;
    default:
        break;
    }
}

// --- Units and Save ---

void MDI_MainFrm::markUnits()
{
    SetToolValue(QStringLiteral("Imperial"), UnitSystem == 1 ? QStringLiteral("1") : QStringLiteral("0"));
    SetToolValue(QStringLiteral("Metric"), UnitSystem == 1 ? QStringLiteral("0") : QStringLiteral("1"));
}

void MDI_MainFrm::switchUnits(const QString& key)
{
    const bool metric = key == QLatin1String("Metric");
    const int32_t model = CurrentDive.CurrentModelID;
    // Without an open log there is nowhere to keep the choice.
    const bool refused = !LogDatabase || model == 6865 || model == 6787 ||
                         (metric && (model == -1 || UnitSystem == 0)) || (!metric && UnitSystem == 1);
    if (refused) {
        // The bar checked the clicked item; the marks go back to the units in force.
        markUnits();
        return;
    }
    if (CurrentView == View::Dive) {
        const bool changed = diveChanged();
        // A value the editor refused stays as typed, in the units it was
        // typed in; switching now would store it under the other units.
        if (DiveFormState == 3) {
            markUnits();
            return;
        }
        if (changed)
            saveDive();
    }
    // What the Location or Gear view holds was typed in the units shown so
    // far: it is stored before the reload shows the dive in the others.
    MDI_Module::SaveShownPlaces();
    UnitSystem = metric ? 0 : 1;
    markUnits();
    MDI_Module::ApplyUnits();
    MDI_Module::ReloadDiveList();
    if (CurrentView == View::Queries)
        initQueriesUnit();
}

void MDI_MainFrm::saveVisibleView()
{
    switch (CurrentView) {
    case View::Dive:
        if (diveChanged() || NewDivePending)
            saveDive();
        break;
    case View::Buddies:
        saveBuddies();
        break;
    default:
        MDI_Module::SaveShownPlaces();
        break;
    }
}

void MDI_MainFrm::returnToDive(int32_t diveId)
{
    seekDiveList(QStringLiteral("DIVEID"), diveId);
    ShowCurrentDiveInBar(true);
    UpdateMDIInfo(false);
}

bool MDI_MainFrm::reopenDiveList()
{
    DiveListRs = openLog().openRecordset(DiveListSql);
    if (DiveListRs->eof()) {
        ShowEmptyLog();
        return false;
    }
    return true;
}

void MDI_MainFrm::seekDiveList(const QString& column, long long value)
{
    dao::Recordset& rs = *DiveListRs;
    rs.moveFirst();
    while (!rs.eof()) {
        const dao::Variant v = rs.value(column);
        if (!v.isNull() && v.toLongLong() == value)
            return;
        rs.moveNext();
    }
    rs.moveFirst();
}

// --- Dive-computer settings ---

void MDI_MainFrm::runTransfer(bool reloadSettings)
{
    showMinimized();
    // Whatever the transfer or the reload does, the window comes back.
    struct Maximise {
        MDI_MainFrm* self;
        ~Maximise() { self->showMaximized(); }
    } maximise{this};
    {
        CommFrm dialog(this);
        ModalForms::Exec(dialog);
    }
    // A settings read shows everything in the device's units from now on:
    // the bar's unit items say so, not the units in force before it.
    markUnits();
    if (reloadSettings) {
        if (auto* dc = ChildViews::registered<View::DiveComputer>())
            dc->DC_InitAll();
    }
}

void MDI_MainFrm::settingsCommand(const QString& key)
{
    // The commands of the settings editor, which the DiveComputer view shows.
    DCSettingsServices* dc = ChildViews::registered<View::DiveComputer>();
    if (!dc)
        return;
    if (key == QLatin1String("LastSettings")) {
        dc->GetLastSetting();
    } else if (key == QLatin1String("Manufacturing")) {
        dc->GetDefaultSetting();
    } else if (key == QLatin1String("ReadSettings")) {
        CommMode = 1;
        runTransfer(true);
    } else if (key == QLatin1String("WriteSettings")) {
        // Only settings stored as the pending row may go to the device.
        if (!dc->SaveSettings())
            return;
        CommMode = 2;
        runTransfer(true);
    }
}

// --- Print, export, import ---

void MDI_MainFrm::PrintLog()
{
    if (diveListAtEnd()) {
        msgbox::MsgBox(QStringLiteral("No dive data to print."), msgbox::OKOnly | msgbox::Exclamation,
                       QStringLiteral("Print"));
        return;
    }
    PrintCopies = 0;
    {
        PrintOption dialog(this);
        ModalForms::Exec(dialog);
    }
    if (PrintChoice == 0)
        return;
    MDI_Module::SaveFormInfo(CurrentView);
    if (PrintChoice < 1 || PrintChoice > 4)
        return;
    if (PrintChoice == 2) {
        const dao::Variant kind = DiveListRs->value(QStringLiteral("DATATYPE"));
        // A kind another program stored as text is no downloaded dive's.
        if (!kind.isNumber() || kind.toLongLong() % 16 == 0) {
            msgbox::MsgBox(QStringLiteral("There is no details printing for Manual Entry Dive."),
                           msgbox::OKOnly | msgbox::Exclamation, QStringLiteral("Print"));
            return;
        }
    }
    printer::Surface& surface = printer::Printer();
    auto* system = surface.backendAs<printer::PrinterBackend>();
    int copies = 1;
    if (!dialogs::printer(this, system ? &system->qprinter() : nullptr, &copies))
        return;   // cancelled: nothing printed, nothing said
    PrintCopies = int16_t(copies);
    // A failure from here on is reported by the command, not passed over.
    surface.setCopies(PrintCopies);
    switch (PrintChoice) {
    case 1:
        PrintFrm().PrintNORM();
        break;
    case 2:
        PrintDetailsModule::PrintDetails();
        break;
    case 3:
        PrintDivesListModule::PrintDivesList();
        break;
    case 4:
        PrintPersonalModule::PrintPersonal();
        break;
    default:
        break;
    }
}

void MDI_MainFrm::ExportData()
{
    if (diveListAtEnd()) {
        msgbox::MsgBox(QStringLiteral("No dive data to export."), msgbox::OKOnly | msgbox::Exclamation,
                       QStringLiteral("Export Dive Data"));
        return;
    }
    DelimiterOption dialog(this);
    ModalForms::Exec(dialog);
}

void MDI_MainFrm::mnuImport_Click()
{
    // The import dialog reports its own failures; whatever escapes it ends
    // the command quietly.
    sys::attempt([this] {
        ImportDataFrm dialog(this);
        ModalForms::Exec(dialog);
    });
}

// --- Pop-up relay and map ---

namespace {

AddDeleteServices* popupReceiver()
{
    switch (CurrentView) {
    case View::Personal:
        // The certification cards dialog, opened from the Personal view.
        return LicensesFrm::shown();
    case View::Dive:
    case View::Buddies:
    case View::Location:
    case View::Gear:
        return ChildViews::addDeleteOf(CurrentView);
    default:
        return nullptr;
    }
}

} // namespace

void MDI_MainFrm::PopupMenu_Location_Add_Click()
{
    if (AddDeleteServices* receiver = popupReceiver())
        receiver->mnuAdd();
}

void MDI_MainFrm::PopupMenu_Location_Delete_Click()
{
    if (AddDeleteServices* receiver = popupReceiver())
        receiver->mnuDelete();
}

void MDI_MainFrm::ShowGoogleMaps()
{
    if (CurrentView != View::Location)
        return;
    if (auto* location = ChildViews::registered<View::Location>())
        location->GetGoogleMaps();
}

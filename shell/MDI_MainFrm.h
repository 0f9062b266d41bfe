#pragma once
// The main window of Keelbook: the frame of the child views with its menu
// bar, tool bar (SmartUI1), navigation bar (SmartBar) and status bar
// (SmartStatusBar). It starts the program, opens, creates, backs up and
// restores log files, dispatches the commands of its bars and ends the
// program. The log-database procedures reach it through MainWindowServices.
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"
#include "platform/system/System.h"

#include <QMainWindow>
#include <QPointer>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QCloseEvent;
class QStackedWidget;
class QSystemTrayIcon;

namespace commandbar {
class Item;
class MenuBar;
class NavigationBar;
class StatusBar;
class ToolBar;
} // namespace commandbar

class MDI_MainFrm : public QMainWindow, public MainWindowServices {
    Q_OBJECT
public:
    explicit MDI_MainFrm(QWidget* parent = nullptr);
    ~MDI_MainFrm() override;

    // Loads the password and scrambling key and opens the language database,
    // before any caption is set.
    static void MDIForm_Initialize();
    // The rest of start-up: tray icon, start values, help pages, remembered
    // state, the log, the captions and the update schedule. Ends the program
    // when no log can be opened. The window is shown afterwards.
    void MDIForm_Load();

    // --- Remembered state ---
    void GetLastUser();

    // --- Log files ---
    // Leaves and closes the open log, then opens LogPath, checks it and runs
    // the open-time steps. Sets LogLoaded, and LogOpenFailed when the file
    // could not be opened as a database. A log that can't be written (a
    // read-only file or folder, a lock held by another program) or that is
    // damaged is refused with a message saying so before anything is
    // written to it; LogRefusalSaid then tells the callers that the diver
    // has been told why.
    void LoadDatabase();
    bool IsValidDiveData();
    void OpenDiveLog();
    void CreateNewDiveLog();
    void CreateNewUser();
    void BackUpDiveLog();
    void RestoreDiveLog();

    // --- Shut-down ---
    // Stops, with the program still running, when the visible view cannot be
    // left (a value refused in the Dive view), or when it runs for a close
    // request whose asker gave up before the view was left: the view is
    // then shown again.
    void mnuExit_Click();
    // Every request to close the window: refused, and the program ends
    // through mnuExit_Click instead.
    void MDIForm_QueryUnload(bool& cancel);

    // --- Commands ---
    // Every key of the tool bar, in a fixed order; a key that needs an open
    // log does nothing without one. Failures are reported under title 280.
    void SmartUI1_ItemClick(const QString& key);
    void SmartBar_ItemClick(const QString& key);
    // Puts the navigation bar's mark on the item of the view in front (none
    // when no view is), without raising the bar's click.
    void markShownView();
    void MenuItem_Click(const QString& key);
    static int SelectedForm(const QString& key);
    void ShowCurrentDiveInBar(bool copyToComboText);
    void ShowEmptyLog();
    void moveDive(const QString& key);
    // The bar's Imperial and Metric items marked for the units in force.
    void markUnits();
    void switchUnits(const QString& key);
    void saveVisibleView();

    // --- Adding and deleting dives ---
    // The AddDive command: the add-dive dialog, then a manual dive or a
    // download, and the first new dive shown in the Dive view.
    void addDive();
    // The DeleteDive command: deletes the current dive after a question.
    void deleteDive();
    // Adds the DIVEDATA row of a manual dive with lifetime number NewLTDN and
    // marks it pending (NewDivePending, PendingDiveID, DiveFormState 2). A
    // failure is reported (text 623) and leaves no pending dive.
    void InitialNewDive();
    // Deletes the dive's rows from every per-dive table in one transaction.
    // A failure is reported (text 191 and its step mark) and deletes nothing;
    // the result is then false.
    bool DeleteDiveInfo(int32_t id);
    // After a question (text 119) empties the log of dives: every per-dive
    // table in one transaction, the program's unit row (DIVEID -1) kept. The
    // dive views close without saving, any pending dive is forgotten, and the
    // Personal view is shown over the empty list.
    void DeleteAllDives();
    // Whether LOCATIONS or DIVESITES holds the number at the start of the text.
    static bool ValidLocation(const QString& text);
    static bool ValidDiveSite(const QString& text);

    // --- Settings, print, export, import, pop-up and map ---
    void settingsCommand(const QString& key);
    void PrintLog();
    void ExportData();
    void mnuImport_Click();
    void PopupMenu_Location_Add_Click();
    void PopupMenu_Location_Delete_Click();
    void ShowGoogleMaps();

    // --- About box and tray ---
    void mnuAbout_Click();
    void SysTray_LeftButtonClick();
    // The listener of close requests by the title Keelbook passes to Kindler;
    // nullptr before start-up. A request while a modal window is open is
    // answered busy.
    sys::CloseListener* closeListener() const { return closeListener_.get(); }

    // --- Update schedule and help ---
    void GetLastKindler();
    void mnuKindler_Click();
    void mnuSchedule_Click();
    void mnuContent_Click();
    void mnuTech_Click();

    // --- MainWindowServices ---
    void SetToolVisible(const QString& key, bool visible) override;
    void SetToolEnabled(const QString& key, bool enabled) override;
    void SetToolValue(const QString& key, const QString& value) override;
    void SetStatusText(const QString& key, const QString& text) override;
    void SetStatusItemVisible(const QString& key, bool visible) override;
    void SetStatusBarVisible(bool visible) override;
    void SetNavSelected(const QString& key, bool selected) override;
    void ShowForm(int view) override;
    void CloseForm(int view) override;
    void HideForm(int view) override;
    void UpdateMDIInfo(bool askToSave) override;
    void ShowPopupMenu(bool deleteEnabled, const QString& addCaption, const QString& deleteCaption) override;
    // The tool bar's drop-down of a text item: the dives list for LTD.
    void SmartUI1_DropDown(const QString& key);

    // Controls, for the commands and for tests.
    commandbar::MenuBar* menus() const { return menus_; }
    commandbar::ToolBar* SmartUI1() const { return SmartUI1_; }
    commandbar::NavigationBar* SmartBar() const { return SmartBar_; }
    commandbar::StatusBar* SmartStatusBar() const { return SmartStatusBar_; }
    QSystemTrayIcon* SysTray() const { return SysTray_; }
    // The loaded view form of a number; nullptr when it is not loaded.
    QWidget* viewForm(int view) const;
    // The view in front; nullptr when none is.
    QWidget* visibleForm() const;

    // Variables of the main window.
    bool LogLoaded = false;
    bool LogOpenFailed = false;
    bool LogRefusalSaid = false;
    int32_t LastDiveID = 0;
    bool AboutShowing = false;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    void buildToolBar();
    void buildNavigationBar();
    void buildStatusBar();
    void setCaptions();
    void createTrayIcon();
    void removeTrayIcon();
    void closeLogDatabase();
    // Makes what the window shows match the log's file after a step met a
    // fault of it (and before a command, for a fault met since): a log
    // deleted or renamed over is said to be so, once, and closed with its
    // views, unsaved, since nothing can be written to it; rows another
    // program removed send the dives list back to the file.
    void settleLogFault();
    // Settles before a command of the bars and menus, and again after it
    // unless a program end is under way; while it lives, a command runs.
    class FaultSettler {
    public:
        explicit FaultSettler(MDI_MainFrm& window) : window_(window)
        {
            ++window_.commandsRunning_;
            sys::attempt([this] { window_.settleLogFault(); });
        }
        ~FaultSettler()
        {
            --window_.commandsRunning_;
            if (std::uncaught_exceptions() == 0)
                sys::attempt([this] { window_.settleLogFault(); });
        }
        FaultSettler(const FaultSettler&) = delete;
        FaultSettler& operator=(const FaultSettler&) = delete;
    private:
        MDI_MainFrm& window_;
    };
    // A database failure of a command, under title 280.
    void reportError(const std::exception& error);
    // Runs one command; a failure is reported, not passed to the bar.
    template <class F>
    void runCommand(F&& command);
    // Starts the updater with the command line of the given mode.
    bool startKindler(const QString& mode);
    // Kindler's command line of the given mode.
    static QStringList kindlerArguments(const QString& mode);
    // Runs the transfer dialog (CommMode set) with the window minimised,
    // then reloads the settings editor and maximises the window.
    void runTransfer(bool reloadSettings);
    // Brings the cursor back to a dive by its DIVEID (the first row when it
    // is gone), and the bar, CurrentDiveID and the visible view with it.
    void returnToDive(int32_t diveId);
    // Leaves the shown view before another log takes this one's place, so
    // its question is asked while its log is open; false, with the view as
    // it was, when the diver backs out of it or a value is refused. The view
    // left is put in view (-1 when none was shown).
    bool leaveViewForAnotherLog(int& view);
    // Reopens the dives list; false when it has no row (the empty log shown).
    bool reopenDiveList();
    // Walks the cursor to the first row whose column equals the value; the
    // first row when none does.
    static void seekDiveList(const QString& column, long long value);

    commandbar::MenuBar* menus_ = nullptr;
    commandbar::ToolBar* SmartUI1_ = nullptr;
    commandbar::NavigationBar* SmartBar_ = nullptr;
    commandbar::StatusBar* SmartStatusBar_ = nullptr;
    // Items of the two bars by the key they were asked for: every move sets
    // a dozen of them, and a bar finds a key by comparing it without regard
    // to case with each of its items in turn. The few keys in use are kept
    // in a short list compared as spelled (hashing a text costs more than
    // walking a dozen). The tool and status bars never remove an item, so a
    // found one stays.
    using KeptItems = std::vector<std::pair<QString, commandbar::Item*>>;
    static commandbar::Item& keptItem(KeptItems& kept, const QString& key,
                                      const std::function<commandbar::Item&()>& find);
    commandbar::Item& toolItem(const QString& key);
    commandbar::Item& statusItem(const QString& key);
    KeptItems toolItems_;
    KeptItems statusItems_;
    QStackedWidget* views_ = nullptr;
    QWidget* noView_ = nullptr;
    QSystemTrayIcon* SysTray_ = nullptr;
    std::unique_ptr<sys::CloseListener> closeListener_;
    // Commands of the bars and menus under way, nested ones included.
    int commandsRunning_ = 0;

    // The loaded view forms by number.
    std::array<QPointer<QWidget>, View::Count + 1> forms_{};
};

template <class F>
void MDI_MainFrm::runCommand(F&& command)
{
    sys::runReporting(std::forward<F>(command), [this](const std::exception& error) { reportError(error); });
}

#pragma once
// What the log-database procedures and the child views need of the main
// window: the items of its tool bar, status bar and navigation bar, loading
// and unloading the child views by number (View::Id), and the refresh after a
// move of the current dive. The views' own entry points are not here: each
// view registers them itself (logdb/ChildViews.h). The main window implements
// it and registers itself before it opens a log; tests register a fake. While
// nothing is registered every call through MainWindow() is skipped by the
// callers.
#include <QString>

class MainWindowServices {
public:
    virtual ~MainWindowServices() = default;

    // Tool bar (SmartUI1), items by key. A key the bar does not hold raises
    // commandbar::KeyError to the caller.
    virtual void SetToolVisible(const QString& key, bool visible) = 0;
    virtual void SetToolEnabled(const QString& key, bool enabled) = 0;
    // The shown text of a text item (LTD); for the check items Imperial and
    // Metric a value of 1 checks the item.
    virtual void SetToolValue(const QString& key, const QString& value) = 0;

    // Status bar (SmartStatusBar).
    virtual void SetStatusText(const QString& key, const QString& text) = 0;
    virtual void SetStatusItemVisible(const QString& key, bool visible) = 0;
    virtual void SetStatusBarVisible(bool visible) = 0;

    // Navigation bar (SmartBar). Marking an item selected is handled by the
    // bar as a click on it; clearing the mark raises nothing.
    virtual void SetNavSelected(const QString& key, bool selected) = 0;

    // Child views. Show loads the view first when it is not loaded (its load
    // registers it in CurrentView and ShownFormID); Close unloads it (its own
    // close handling runs); Hide keeps it loaded out of sight.
    virtual void ShowForm(int view) = 0;
    virtual void CloseForm(int view) = 0;
    virtual void HideForm(int view) = 0;

    // Shows the Add/Delete pop-up menu of the views' lists at the mouse with
    // the captions the view gives its two items, the Delete item enabled or
    // not. A window without that menu shows nothing.
    virtual void ShowPopupMenu(bool /*deleteEnabled*/, const QString& /*addCaption*/,
                               const QString& /*deleteCaption*/)
    {
    }

    // After the current dive changed: with askToSave, offers to save the dive
    // editor's edits first; then reloads the current dive and refreshes the
    // visible view.
    virtual void UpdateMDIInfo(bool askToSave) = 0;
};

// The registered main window; nullptr while none is.
inline MainWindowServices* RegisteredMainWindow = nullptr;

inline MainWindowServices* MainWindow() { return RegisteredMainWindow; }
inline void SetMainWindow(MainWindowServices* window) { RegisteredMainWindow = window; }

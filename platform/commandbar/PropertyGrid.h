#pragma once
// A property grid: rows of a caption and a value, under group headings,
// found by key without regard to letter case ("ZipCode" is found as
// "ZIPCODE"), shown in the order they are added.
//
// Row types:
//   Group      a heading; the rows added after it belong to it.
//   TextBox    a value the diver types.
//   Label      a value that is only shown.
//   DropDown   a value picked from the row's entries. Opening the drop-down
//              first raises dropDownRequested; a handler that calls
//              showDropDownPanel gets its panel shown instead of the entries.
//   Separator  an empty line; its key may be empty.
// A caption's trailing tab (the program ends field captions with one) is not
// drawn. Setting any property from code raises nothing. The diver's edits
// are reported by itemChanged: for a typed value once the edit is committed
// (Return or leaving the box), from the event loop right after the box has
// closed, so a handler may put up a message box; for a picked entry at once.
// A box closed because another window of the program's took the focus (a
// question or a dialog) leaves its text in the row and raises nothing,
// whichever way the window system moves the focus: a modal box or pop-up of
// the program's that is open counts as that window, and a box closed while
// no window is active waits until one is: this grid's window raises the
// change then, any other raises nothing. So does a question that comes up
// after the box closed and before the change is raised (a click that took
// the focus from the box and then asks it).
// A handler may delete the grid (with its view) from within a message box's
// event loop; the grid then does nothing more with the key or click that
// raised it.
// While the diver types, the row's value already follows the box, so a
// keyReleased handler reads what has been typed so far and may set another
// value, which the box then shows. Escape closes the box with nothing kept:
// the row's value is again the one it had when the box opened (or the one a
// handler set meanwhile), and nothing is raised.
#include "platform/commandbar/CommandBar.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace commandbar {

class DropDownHost;
class FocusSettle;

class PropertyGrid : public QWidget, public ItemOwner {
    Q_OBJECT
public:
    explicit PropertyGrid(QWidget* parent = nullptr);
    ~PropertyGrid() override;

    Item& add(const QString& key, ItemType type, const QString& caption = QString());
    // Removes the row; a group goes with its rows. Throws KeyError.
    void remove(const QString& key);
    void clear();

    // The row the diver is on (also set by item(key).setSelected(true)); empty when none.
    QString currentKey() const;

    // From a handler of dropDownRequested: show panel as the drop-down of the
    // row that asked. The grid owns the panel from here on and deletes it
    // after the drop-down has closed and dropDownClosed has been raised.
    void showDropDownPanel(QWidget* panel);
    void closeDropDown();
    QWidget* dropDownPanel() const;

    QTreeWidget* treeWidget() const { return tree_; }

signals:
    void itemChanged(const QString& key);
    void itemClicked(const QString& key);     // any row, headings included
    void dropDownRequested(const QString& key);
    void dropDownClosed(const QString& key);
    void keyPressed(int key);                 // Qt::Key, in the grid or its edit box
    void keyReleased(int key);
    void mouseMoved();

protected:
    void itemPropertyChanged(Item& item, Item::Property property) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GridTree;
    friend class GridDelegate;
    Item* itemOf(const QTreeWidgetItem* row) const;
    void applyFlags(const Item& item, QTreeWidgetItem* row);
    void openDropDown(const QString& key);
    void pickEntry(const QString& key, int index);
    void editorOpened(QLineEdit* editor, const QTreeWidgetItem* row);
    void editorTextEdited(const QString& text);
    void commitEdit(const QTreeWidgetItem* row, const QString& text);
    void cancelEdit();
    void raiseChanged(const QString& key);
    // Whether a window other than the grid's holds the focus or is taking it.
    bool focusGoesElsewhere() const;
    void syncSelection();

    QTreeWidget* tree_;
    DropDownHost* host_;
    QHash<const Item*, QTreeWidgetItem*> rows_;
    QTreeWidgetItem* lastGroup_ = nullptr;
    QString requestKey_;
    bool entriesShown_ = false;
    bool closing_ = false;
    QPointer<QLineEdit> editor_;
    QPointer<QObject> held_;       // the edit box while a key handler of it runs
    bool heldDeleted_ = false;     // the view deleted it meanwhile
    QString editKey_;
    QString editStart_;
    QPointer<FocusSettle> settle_; // a committed change waiting for the focus to land
};

} // namespace commandbar

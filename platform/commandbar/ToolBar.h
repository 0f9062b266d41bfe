#pragma once
// A tool bar whose items are found by key.
//
// Items stand left to right in the order they are added:
//   Button     a command; setPressed shows it pushed in.
//   Check      a command with a check mark. The bar checks it when it is
//              clicked (a second click leaves it checked); unchecking the
//              other item of a pair is the program's business.
//   DropDown   a button whose menu holds the items added with addChild
//              (Button, Check or Separator); the button itself raises nothing.
//              Added with addSplitButton it is a split button: its main part
//              raises itemClicked with its own key, its arrow opens the menu.
//   TextBox    shows its value as text. Opening its drop-down raises
//              dropDownRequested; a handler that calls showDropDownPanel
//              gets its panel shown under the item.
//   Label      shows its caption, in its fore colour when one is set.
//   Progress   a progress bar showing value (0 to 100) with its caption as text.
//   Separator  (a key is optional; with one it can be shown and hidden).
// Clicks raise itemClicked with the key of the item clicked. Marking a Button
// or Check item selected from code (item(key).setSelected(true)) raises
// itemClicked exactly as a click does, also while the item is hidden or
// disabled; clearing the mark, and setting any other property, raises
// nothing.
#include "platform/commandbar/CommandBar.h"

#include <QHash>
#include <QToolBar>

class QMenu;

namespace commandbar {

class DropDownHost;

class ToolBar : public QToolBar, public ItemOwner {
    Q_OBJECT
public:
    explicit ToolBar(QWidget* parent = nullptr);
    ~ToolBar() override;

    Item& add(const QString& key, ItemType type, const QString& caption = QString());
    Item& addChild(const QString& parentKey, const QString& key, ItemType type, const QString& caption = QString());
    // A DropDown item whose main part is a command of its own.
    Item& addSplitButton(const QString& key, const QString& caption = QString());

    // The action behind an item (for icons and for tests); throws KeyError.
    QAction* action(const QString& key) const;
    // The control the bar shows for a top-level item (tool button, text box,
    // label, progress bar); nullptr for separators and drop-down children.
    QWidget* widgetFor(const QString& key) const;

    // From a handler of dropDownRequested: show panel as the drop-down of the
    // item that asked. The bar owns the panel from here on and deletes it
    // after the drop-down has closed and dropDownClosed has been raised.
    void showDropDownPanel(QWidget* panel);
    void closeDropDown();
    QWidget* dropDownPanel() const;

signals:
    void itemClicked(const QString& key);
    void dropDownRequested(const QString& key);
    void dropDownClosed(const QString& key);

protected:
    void itemPropertyChanged(Item& item, Item::Property property) override;

private:
    struct Parts {
        QAction* action = nullptr;
        QWidget* widget = nullptr;   // top-level controls only
        QMenu* menu = nullptr;       // DropDown only
    };
    const Parts& parts(const QString& key) const;
    void clicked(const QString& key);
    void requestDropDown(const QString& key);
    Item& create(const QString& parentKey, const QString& key, ItemType type, const QString& caption,
                 bool split = false);

    QHash<const Item*, Parts> parts_;
    DropDownHost* host_;
    QString requestKey_;
};

} // namespace commandbar

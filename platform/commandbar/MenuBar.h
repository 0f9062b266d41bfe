#pragma once
// A menu bar whose menus and menu items are found by key (the program keys
// them by their control names, mnuFile, mnuExit and so on).
//
// addMenu adds a menu to the bar; addItem adds a Button, Check or Separator
// to a menu. A menu made invisible leaves the bar but can still be shown as a
// pop-up menu with popup(). A Check item shows the check mark the program
// sets; a click does not change it. Clicks raise itemClicked with the key of
// the item; setting properties from code raises nothing.
#include "platform/commandbar/CommandBar.h"

#include <QHash>
#include <QMenuBar>

class QMenu;

namespace commandbar {

class MenuBar : public QMenuBar, public ItemOwner {
    Q_OBJECT
public:
    explicit MenuBar(QWidget* parent = nullptr);
    ~MenuBar() override;

    Item& addMenu(const QString& key, const QString& caption);
    Item& addItem(const QString& menuKey, const QString& key, ItemType type, const QString& caption = QString());

    QMenu* menu(const QString& key) const;       // throws KeyError; nullptr for a key that is no menu
    QAction* action(const QString& key) const;   // throws KeyError; a menu's action is its entry in the bar

    // Shows the menu at a point of the screen and returns at once.
    void popup(const QString& menuKey, const QPoint& globalPos);

signals:
    void itemClicked(const QString& key);

protected:
    void itemPropertyChanged(Item& item, Item::Property property) override;

private:
    struct Parts {
        QAction* action = nullptr;
        QMenu* menu = nullptr;
    };
    QHash<const Item*, Parts> parts_;
};

} // namespace commandbar

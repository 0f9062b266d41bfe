/*
 * Pairs each Item registered through insertItem with the Qt objects that show it, kept in parts_:
 * a bar menu has its QMenu and that menu's action, and a menu entry has only its action. Menus
 * must be added before the items that go into them. A click on an entry comes back through a
 * lambda that finds the Item by key and raises itemClicked. A property changed on an Item arrives
 * in itemPropertyChanged, which copies it onto the action or menu under a signal blocker so that
 * nothing is raised again.
 */
#include "platform/commandbar/MenuBar.h"

#include <QMenu>
#include <QSignalBlocker>

namespace commandbar {

MenuBar::MenuBar(QWidget* parent) : QMenuBar(parent) {}

MenuBar::~MenuBar() = default;

Item& MenuBar::addMenu(const QString& key, const QString& caption)
{
    Item& item = insertItem(count(), key, ItemType::DropDown, caption);
    Parts p;
    p.menu = QMenuBar::addMenu(caption);
    p.action = p.menu->menuAction();
    parts_.insert(&item, p);
    return item;
}

Item& MenuBar::addItem(const QString& menuKey, const QString& key, ItemType type, const QString& caption)
{
    // menu() throws for an unknown key and gives nullptr for a key that names an item other than a
    // menu, which the check below turns into invalid_argument.
    QMenu* parent = menu(menuKey);
    if (!parent)
        throw std::invalid_argument("items go into a menu");
    // Both checks run before insertItem, so a rejected call leaves no item behind.
    if (type != ItemType::Button && type != ItemType::Check && type != ItemType::Separator)
        throw std::invalid_argument("a menu holds buttons, check items and separators");
    Item& item = insertItem(count(), key, type, caption, menuKey);
    Parts p;
    if (type == ItemType::Separator) {
        p.action = parent->addSeparator();
    } else {
        p.action = parent->addAction(caption);
        p.action->setCheckable(type == ItemType::Check);
        // The lambda captures the key, not the Item, so a click that arrives after the item is
        // gone does nothing.
        connect(p.action, &QAction::triggered, this, [this, key] {
            if (!contains(key))
                return;
            // this-> is needed because the local item, the entry just inserted, hides the member
            // function here.
            Item& it = this->item(key);
            if (it.type() == ItemType::Check) {
                // The mark is the program's: undo the toggle the click made.
                QAction* a = parts_.value(&it).action;
                // Qt has already toggled the checkable action by the time triggered fires; setting
                // it back to isPressed(), with signals blocked, keeps the mark as the program set
                // it.
                const QSignalBlocker block(a);
                a->setChecked(it.isPressed());
            }
            emit itemClicked(key);
        });
    }
    parts_.insert(&item, p);
    return item;
}

QMenu* MenuBar::menu(const QString& key) const
{
    // value() gives a default Parts with null pointers for an item that has none, so this yields
    // nullptr for every item that is not a menu.
    return parts_.value(&item(key)).menu;
}

QAction* MenuBar::action(const QString& key) const
{
    return parts_.value(&item(key)).action;
}

void MenuBar::popup(const QString& menuKey, const QPoint& globalPos)
{
    if (QMenu* m = menu(menuKey))
        m->popup(globalPos);
}

void MenuBar::itemPropertyChanged(Item& item, Item::Property property)
{
    const Parts p = parts_.value(&item);
    // Items with no action of their own are skipped.
    if (!p.action)
        return;
    switch (property) {
    case Item::Property::Caption:
        // For a menu, the caption is the menu's title, which its entry in the bar shows.
        if (p.menu)
            p.menu->setTitle(item.caption());
        else
            p.action->setText(item.caption());
        break;
    case Item::Property::ToolTip:
        p.action->setToolTip(item.toolTip());
        break;
    case Item::Property::Enabled:
        p.action->setEnabled(item.isEnabled());
        break;
    case Item::Property::Visible:
        p.action->setVisible(item.isVisible());
        break;
    case Item::Property::Pressed:
        // Only Check items mirror Pressed; for other types it is ignored.
        if (item.type() == ItemType::Check) {
            const QSignalBlocker block(p.action);
            p.action->setChecked(item.isPressed());
        }
        break;
    case Item::Property::Value:
    case Item::Property::Selected:
    case Item::Property::ForeColor:
    case Item::Property::Entries:
        break;
    }
}

} // namespace commandbar

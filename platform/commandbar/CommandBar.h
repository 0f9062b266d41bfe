#pragma once
// Keyed items shared by the menu bar, tool bar, navigation bar, status bar,
// property grid and check list of this folder.
//
// Every control holds its items in the order they were added and finds them
// by their string key. Asking for a key that the control does not hold throws
// KeyError, so a procedure that sets several items stops at the first missing
// one and its caller's handler reports it; nothing crashes and nothing is set
// silently on the wrong item. Adding a key twice throws KeyError as well.
// Items without a key (separators, most entries) are allowed but cannot be
// looked up.
//
// Setting a property from code never raises an item event, with one
// exception: marking a navigation-bar item, or a tool-bar command, selected
// raises that bar's itemClicked exactly as a click does (see NavigationBar.h
// and ToolBar.h).
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>
#include <vector>

namespace commandbar {

class ItemOwner;

enum class ItemType {
    Button,     // a command
    Check,      // a command with a check mark; value 1 while checked (pressed), 0 otherwise
    DropDown,   // tool bar: a button whose menu holds child items; menu bar: a menu;
                // property grid: a row whose value is picked from its entries or a panel
    TextBox,    // tool bar: shows its value, its drop-down shows a panel the program supplies;
                // property grid: a row whose value the diver types
    Label,      // shows its caption (tool bar, status bar, check list) or, as a grid row, its value
    Progress,   // tool bar: a progress bar; value 0 to 100, caption as its text
    Separator,
    Group,      // navigation bar and property grid: the heading of the items added after it
};

// One entry of a drop-down row's list: picking it makes its caption the row's value.
struct Entry {
    QString key;       // may be empty
    QString caption;
};

class KeyError : public std::runtime_error {
public:
    enum class Kind { Missing, Duplicate };
    KeyError(Kind kind, const QString& key);
    Kind kind() const { return kind_; }
    const QString& key() const { return key_; }

private:
    Kind kind_;
    QString key_;
};

class Item {
public:
    enum class Property { Caption, ToolTip, Enabled, Visible, Pressed, Value, Selected, ForeColor, Entries };

    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    const QString& key() const { return key_; }
    ItemType type() const { return type_; }
    // The drop-down (tool bar, menu bar) or group (navigation bar, property
    // grid) that holds the item; empty at the top level.
    const QString& parentKey() const { return parentKey_; }

    const QString& caption() const { return caption_; }
    void setCaption(const QString& caption);
    const QString& toolTip() const { return toolTip_; }
    void setToolTip(const QString& toolTip);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool isVisible() const { return visible_; }
    void setVisible(bool visible);
    // Checked for Check items and check-list rows, shown pushed in for buttons.
    bool isPressed() const { return pressed_; }
    void setPressed(bool pressed);
    // The shown text of a text box or grid row, the percentage of a progress
    // item, any number a check-list row carries. For Check items it is the
    // pressed state: 1 or 0 reads back, and setting a non-zero number presses.
    QVariant value() const;
    void setValue(const QVariant& value);
    QString text() const { return value().toString(); }
    // The selected mark (navigation bar, tool bar, property grid, check list).
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // Text colour; an invalid colour is the control's default.
    const QColor& foreColor() const { return foreColor_; }
    void setForeColor(const QColor& color);

    // Entries of a drop-down row, in the order added.
    const QList<Entry>& entries() const { return entries_; }
    int entryCount() const { return int(entries_.size()); }
    const Entry& entry(int index) const;               // throws std::out_of_range
    int entryIndex(const QString& entryKey) const;     // exact match; -1 when none
    void addEntry(const QString& entryKey, const QString& caption);
    void removeEntry(int index);                       // throws std::out_of_range
    void clearEntries();

private:
    friend class ItemOwner;
    Item(ItemOwner* owner, const QString& key, ItemType type, const QString& caption, const QString& parentKey);
    void changed(Property property);

    ItemOwner* owner_;
    QString key_;
    ItemType type_;
    QString parentKey_;
    QString caption_;
    QString toolTip_;
    bool enabled_ = true;
    bool visible_ = true;
    bool pressed_ = false;
    bool selected_ = false;
    QVariant value_;
    QColor foreColor_;
    QList<Entry> entries_;
};

// Base of every control that holds keyed items. The control shows what its
// items hold; itemPropertyChanged is its cue to bring the widget in line.
class ItemOwner {
public:
    ItemOwner(const ItemOwner&) = delete;
    ItemOwner& operator=(const ItemOwner&) = delete;

    // The item with this key; throws KeyError when there is none. The
    // reference stays valid until the item is removed.
    Item& item(const QString& key);
    const Item& item(const QString& key) const;
    bool contains(const QString& key) const;
    // Every item, keyless ones included, in order.
    int count() const { return int(items_.size()); }
    Item& itemAt(int index);                           // throws std::out_of_range
    const Item& itemAt(int index) const;
    int indexOf(const QString& key) const;             // -1 when there is none
    // Keys in order, keyless items left out.
    QStringList keys() const;

protected:
    explicit ItemOwner(Qt::CaseSensitivity keyCase = Qt::CaseSensitive);
    virtual ~ItemOwner();

    // Inserts before index (an index out of range appends); throws KeyError
    // when the key is taken.
    Item& insertItem(int index, const QString& key, ItemType type, const QString& caption,
                     const QString& parentKey = QString());
    void removeItemAt(int index);
    void removeAllItems();

    virtual void itemPropertyChanged(Item& item, Item::Property property) = 0;

    // Record a state the widget reached by the diver's action (a click, a
    // pick) without calling itemPropertyChanged.
    static void storePressed(Item& item, bool pressed) { item.pressed_ = pressed; }
    static void storeSelected(Item& item, bool selected) { item.selected_ = selected; }
    static void storeValue(Item& item, const QVariant& value) { item.value_ = value; }

private:
    friend class Item;
    Qt::CaseSensitivity keyCase_;
    std::vector<std::unique_ptr<Item>> items_;
};

} // namespace commandbar

/*
 * Implements the items that controls hold by key and the owner that holds them. Each Item setter
 * stores the new value and then calls its owner's itemPropertyChanged, so the control can update
 * its widget from values already in place. ItemOwner owns its items through unique pointers, kept
 * in order, and finds one by walking them and comparing keys with the owner's case rule. Controls
 * add and remove items only through insertItem, removeItemAt and removeAllItems, which destroy the
 * Item, so a reference to a removed item must not be used afterwards.
 */
#include "platform/commandbar/CommandBar.h"

namespace commandbar {

namespace {

std::string describe(KeyError::Kind kind, const QString& key)
{
    // The key is quoted in the message: a missing key Save gives no item with the key "Save".
    const QString text = kind == KeyError::Kind::Missing
        ? QStringLiteral("no item with the key \"%1\"").arg(key)
        : QStringLiteral("an item with the key \"%1\" is already there").arg(key);
    return text.toStdString();
}

} // namespace

// Kind and key are kept beside the message, so catching code need not parse the text.
KeyError::KeyError(Kind kind, const QString& key)
    : std::runtime_error(describe(kind, key)), kind_(kind), key_(key)
{
}

// ---------------------------------------------------------------- Item

Item::Item(ItemOwner* owner, const QString& key, ItemType type, const QString& caption, const QString& parentKey)
    : owner_(owner), key_(key), type_(type), parentKey_(parentKey), caption_(caption)
{
}

void Item::changed(Property property)
{
    // Every setter stores first and calls this last, so the owner reads the new value.
    owner_->itemPropertyChanged(*this, property);
}

void Item::setCaption(const QString& caption)
{
    caption_ = caption;
    changed(Property::Caption);
}

void Item::setToolTip(const QString& toolTip)
{
    toolTip_ = toolTip;
    changed(Property::ToolTip);
}

void Item::setEnabled(bool enabled)
{
    enabled_ = enabled;
    changed(Property::Enabled);
}

void Item::setVisible(bool visible)
{
    visible_ = visible;
    changed(Property::Visible);
}

void Item::setPressed(bool pressed)
{
    pressed_ = pressed;
    changed(Property::Pressed);
}

QVariant Item::value() const
{
    // A Check item reports its pressed state as 1 or 0, and value_ plays no part.
    if (type_ == ItemType::Check)
        return pressed_ ? 1 : 0;
    return value_;
}

void Item::setValue(const QVariant& value)
{
    if (type_ == ItemType::Check) {
        // true and "1" press as well as the number 1.
        setPressed(value.toDouble() != 0);
        return;
    }
    value_ = value;
    changed(Property::Value);
}

void Item::setSelected(bool selected)
{
    selected_ = selected;
    changed(Property::Selected);
}

void Item::setForeColor(const QColor& color)
{
    foreColor_ = color;
    changed(Property::ForeColor);
}

const Entry& Item::entry(int index) const
{
    // Same bounds rule as removeEntry: -1 or entryCount() throw.
    if (index < 0 || index >= entries_.size())
        throw std::out_of_range("no entry at this index");
    return entries_[index];
}

int Item::entryIndex(const QString& entryKey) const
{
    // Exact, case-sensitive comparison whatever the owner's keyCase_.
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].key == entryKey)
            return i;
    return -1;
}

void Item::addEntry(const QString& entryKey, const QString& caption)
{
    entries_.append(Entry{entryKey, caption});
    // Every add, remove and clear raises Entries, even when the list ends up unchanged.
    changed(Property::Entries);
}

void Item::removeEntry(int index)
{
    if (index < 0 || index >= entries_.size())
        throw std::out_of_range("no entry at this index");
    entries_.removeAt(index);
    changed(Property::Entries);
}

void Item::clearEntries()
{
    entries_.clear();
    changed(Property::Entries);
}

// ---------------------------------------------------------------- ItemOwner

ItemOwner::ItemOwner(Qt::CaseSensitivity keyCase) : keyCase_(keyCase) {}

ItemOwner::~ItemOwner() = default;

int ItemOwner::indexOf(const QString& key) const
{
    // An empty key never matches, so keyless items cannot be looked up; with Qt::CaseInsensitive,
    // "save" finds "Save".
    if (key.isEmpty())
        return -1;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->key_.compare(key, keyCase_) == 0)
            return int(i);
    return -1;
}

bool ItemOwner::contains(const QString& key) const
{
    return indexOf(key) >= 0;
}

Item& ItemOwner::item(const QString& key)
{
    const int i = indexOf(key);
    if (i < 0)
        throw KeyError(KeyError::Kind::Missing, key);
    return *items_[size_t(i)];
}

const Item& ItemOwner::item(const QString& key) const
{
    // Forwards to the non-const overload, which changes nothing, so casting away const here is
    // harmless.
    return const_cast<ItemOwner*>(this)->item(key);
}

Item& ItemOwner::itemAt(int index)
{
    if (index < 0 || index >= count())
        throw std::out_of_range("no item at this index");
    return *items_[size_t(index)];
}

const Item& ItemOwner::itemAt(int index) const
{
    return const_cast<ItemOwner*>(this)->itemAt(index);
}

QStringList ItemOwner::keys() const
{
    // Keyless items are skipped, so a position in this list may differ from the item's index.
    QStringList result;
    for (const auto& item : items_)
        if (!item->key_.isEmpty())
            result.append(item->key_);
    return result;
}

Item& ItemOwner::insertItem(int index, const QString& key, ItemType type, const QString& caption,
                            const QString& parentKey)
{
    // Uses the same case rule as lookup; an empty key never counts as taken, so any number of
    // keyless items can be added.
    if (contains(key))
        throw KeyError(KeyError::Kind::Duplicate, key);
    // An index of 10 on 3 items appends at index 3.
    if (index < 0 || index > count())
        index = count();
    auto* item = new Item(this, key, type, caption, parentKey);
    // The Item lives on the heap, so its address stays put when the vector grows, keeping
    // references and owners' maps keyed by it valid.
    items_.insert(items_.begin() + index, std::unique_ptr<Item>(item));
    return *item;
}

void ItemOwner::removeItemAt(int index)
{
    if (index < 0 || index >= count())
        throw std::out_of_range("no item at this index");
    // Erasing destroys the Item.
    items_.erase(items_.begin() + index);
}

void ItemOwner::removeAllItems()
{
    items_.clear();
}

} // namespace commandbar

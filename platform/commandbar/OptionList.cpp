/*
 * Builds a vertical list of option controls, one row per Item, with each Row in rows_ holding its
 * kind, its group name, its control and the entry picked in a drop-down. Input from the diver
 * comes in three ways. Check and Option clicks go to clicked, a drop-down pick goes to picked and
 * then pickEntry, and typing stores the text value without raising anything. Changes made to an
 * Item from code come back through itemPropertyChanged to applyPressed, showValue or
 * refillEntries. Each of these updates the control under a signal blocker, so nothing is echoed.
 * Option rows that share a group name work as one exclusive set through unselectGroup.
 */
#include "platform/commandbar/OptionList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace commandbar {

namespace {

// Check and Option both become Check items; only Row.kind tells them apart.
ItemType itemTypeOf(OptionList::Kind kind)
{
    switch (kind) {
    case OptionList::Kind::Check:
    case OptionList::Kind::Option: return ItemType::Check;
    case OptionList::Kind::TextBox: return ItemType::TextBox;
    case OptionList::Kind::DropDown: return ItemType::DropDown;
    case OptionList::Kind::Heading: return ItemType::Label;
    case OptionList::Kind::Separator: return ItemType::Separator;
    }
    // Reached only for a value outside the enumeration.
    return ItemType::Label;
}

// The left margin of an indented row, in pixels.
const int kIndent = 18;

} // namespace

OptionList::OptionList(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(4, 4, 4, 4);
    layout_->setSpacing(2);
    // The stretch is kept last; add() inserts each new row just before it.
    layout_->addStretch(1);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

OptionList::~OptionList() = default;

Item& OptionList::add(const QString& key, Kind kind, const QString& caption, bool indented, bool bold,
                      const QString& group)
{
    // Only separators may go without a key.
    if (key.isEmpty() && kind != Kind::Separator)
        throw KeyError(KeyError::Kind::Missing, key);
    // The Item exists before its Row is stored, which is why itemPropertyChanged skips items not
    // yet in rows_.
    Item& added = insertItem(count(), key, itemTypeOf(kind), caption);
    Row row;
    row.kind = kind;
    row.group = group;
    auto* holder = new QWidget(this);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(indented ? kIndent : 0, 0, 0, 0);
    line->setSpacing(4);
    QFont font = holder->font();
    font.setBold(bold);
    switch (kind) {
    case Kind::Check: {
        auto* box = new QCheckBox(caption, holder);
        box->setFont(font);
        connect(box, &QCheckBox::clicked, this, [this, key](bool checked) { clicked(key, checked); });
        row.control = box;
        break;
    }
    case Kind::Option: {
        auto* button = new QRadioButton(caption, holder);
        button->setAutoExclusive(false); // the groups are this list's own
        button->setFont(font);
        connect(button, &QRadioButton::clicked, this, [this, key](bool checked) { clicked(key, checked); });
        row.control = button;
        break;
    }
    case Kind::TextBox: {
        auto* label = new QLabel(caption, holder);
        label->setFont(font);
        line->addWidget(label);
        auto* edit = new QLineEdit(holder);
        // textEdited fires on typing only, not on setText, so showValue does not loop back here.
        connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
            // Typing changes the value and raises nothing.
            storeValue(this->item(key), text);
        });
        row.control = edit;
        break;
    }
    case Kind::DropDown: {
        auto* combo = new QComboBox(holder);
        combo->setFont(font);
        // activated fires only on a pick by the diver, not on setCurrentIndex from code.
        connect(combo, &QComboBox::activated, this, [this, key](int index) { picked(key, index); });
        row.control = combo;
        break;
    }
    case Kind::Heading: {
        auto* label = new QLabel(caption, holder);
        label->setFont(font);
        row.control = label;
        break;
    }
    case Kind::Separator: {
        auto* rule = new QFrame(holder);
        rule->setFrameShape(QFrame::HLine);
        rule->setFrameShadow(QFrame::Sunken);
        row.control = rule;
        break;
    }
    }
    // A stretch factor of 1 lets the control take the width left over; a TextBox's caption label
    // sits to its left.
    line->addWidget(row.control, 1);
    row.row = holder;
    // Before the stretch that keeps the items at the top.
    layout_->insertWidget(layout_->count() - 1, holder);
    rows_.insert(&added, row);
    return added;
}

OptionList::Kind OptionList::kind(const QString& key) const
{
    return rowOf(key).kind;
}

QString OptionList::pickedKey(const QString& key) const
{
    const Row& row = rowOf(key);
    // The remembered key is reported only while an entry is actually picked.
    return row.picked >= 0 ? row.pickedKey : QString();
}

QWidget* OptionList::widgetFor(const QString& key) const
{
    // Gives nullptr for an unknown key instead of throwing.
    return contains(key) ? rowOf(key).control : nullptr;
}

void OptionList::pickEntry(const QString& key, int index)
{
    Item& it = item(key);
    Row& row = rowOf(it);
    // Calls for any row other than a drop-down are ignored.
    if (row.kind != Kind::DropDown)
        return;
    // An index outside the entries clears both the pick and the value. For example, index 3 with
    // three entries does this.
    if (index < 0 || index >= it.entryCount()) {
        row.picked = -1;
        row.pickedKey.clear();
        storeValue(it, QString());
    } else {
        row.picked = index;
        row.pickedKey = it.entry(index).key;
        storeValue(it, it.entry(index).caption);
    }
    const QSignalBlocker block(row.control);
    // An index of -1 leaves the combo box showing nothing.
    static_cast<QComboBox*>(row.control)->setCurrentIndex(row.picked);
}

OptionList::Row& OptionList::rowOf(const Item& item)
{
    // operator[] adds an empty Row for an item not yet stored.
    return rows_[&item];
}

const OptionList::Row& OptionList::rowOf(const QString& key) const
{
    const Item& it = item(key);
    return *rows_.constFind(&it);
}

void OptionList::applyPressed(Item& it)
{
    Row& row = rowOf(it);
    // Check and Option controls are buttons; the control of any other kind is left alone.
    if (auto* button = qobject_cast<QAbstractButton*>(row.control)) {
        const QSignalBlocker block(button);
        button->setChecked(it.isPressed());
    }
    // An option pressed from code unpresses the others of its group, as a click does.
    if (row.kind == Kind::Option && it.isPressed())
        unselectGroup(it);
}

void OptionList::unselectGroup(const Item& selected)
{
    // The group name is compared as text, so all options with an empty group form one set.
    const QString group = rows_.value(&selected).group;
    for (int i = 0; i < count(); ++i) {
        Item& other = itemAt(i);
        if (&other == &selected)
            continue;
        const Row& row = rows_[&other];
        if (row.kind != Kind::Option || row.group != group || !other.isPressed())
            continue;
        storePressed(other, false);
        const QSignalBlocker block(row.control);
        static_cast<QAbstractButton*>(row.control)->setChecked(false);
    }
}

void OptionList::refillEntries(Item& it)
{
    Row& row = rowOf(it);
    auto* combo = qobject_cast<QComboBox*>(row.control);
    if (!combo)
        return;
    const QSignalBlocker block(combo);
    combo->clear();
    for (const Entry& e : it.entries())
        combo->addItem(e.caption);
    // pickedKey is kept, so when the entries are filled again the same key can be picked again.
    if (it.entryCount() == 0) {
        // Emptied before a refill: the entry picked is remembered for it.
        row.picked = -1;
        combo->setCurrentIndex(-1);
        return;
    }
    // The entry picked before stays picked when the list still holds it.
    int picked = row.pickedKey.isEmpty() ? -1 : it.entryIndex(row.pickedKey);
    // A remembered key counts only while its caption still equals the item's text.
    if (picked >= 0 && it.entry(picked).caption != it.text())
        picked = -1;
    // Otherwise the first entry whose caption equals the non-empty text is picked. For example,
    // with text "Blue" and entries Red and Blue, the pick is 1.
    if (picked < 0)
        for (int i = 0; i < it.entryCount(); ++i)
            if (it.entry(i).caption == it.text() && !it.text().isEmpty()) {
                picked = i;
                break;
            }
    row.picked = picked;
    row.pickedKey = picked >= 0 ? it.entry(picked).key : QString();
    combo->setCurrentIndex(picked);
}

void OptionList::showValue(Item& it)
{
    Row& row = rowOf(it);
    if (auto* edit = qobject_cast<QLineEdit*>(row.control)) {
        const QSignalBlocker block(edit);
        if (edit->text() != it.text())
            edit->setText(it.text());
    } else if (row.kind == Kind::DropDown) {
        // A value set from code drops the remembered key, so the refill matches by caption alone.
        row.pickedKey.clear();
        refillEntries(it);
    }
}

void OptionList::itemPropertyChanged(Item& it, Item::Property property)
{
    if (!rows_.contains(&it))
        return; // still being added
    Row& row = rowOf(it);
    switch (property) {
    case Item::Property::Caption:
        if (auto* button = qobject_cast<QAbstractButton*>(row.control))
            button->setText(it.caption());
        else if (auto* label = row.row->findChild<QLabel*>())
            label->setText(it.caption());
        break;
    case Item::Property::ToolTip: row.row->setToolTip(it.toolTip()); break;
    case Item::Property::Enabled: row.row->setEnabled(it.isEnabled()); break;
    case Item::Property::Visible: row.row->setVisible(it.isVisible()); break;
    case Item::Property::Pressed: applyPressed(it); break;
    case Item::Property::Value: showValue(it); break;
    case Item::Property::Entries: refillEntries(it); break;
    // Selected and ForeColor have no effect on these rows.
    default: break;
    }
}

void OptionList::clicked(const QString& key, bool checked)
{
    if (!contains(key))
        return;
    Item& it = item(key);
    Row& row = rowOf(it);
    // With auto-exclusion off, Qt unchecks a radio button clicked while checked; it is checked
    // again here.
    if (row.kind == Kind::Option && !checked) {
        // A click on the selected option keeps it selected.
        const QSignalBlocker block(row.control);
        static_cast<QAbstractButton*>(row.control)->setChecked(true);
        checked = true;
    }
    storePressed(it, checked);
    if (row.kind == Kind::Option)
        unselectGroup(it);
    // Raised for every click, including a click on the option that is already selected.
    emit itemClicked(key);
}

void OptionList::picked(const QString& key, int index)
{
    if (!contains(key))
        return;
    // The pick and value are stored before itemClicked, so handlers read the new entry.
    pickEntry(key, index);
    emit itemClicked(key);
}

} // namespace commandbar

#pragma once
// An option list: a column of criteria found by key, each shown as its own
// control, in the order they were added.
//
// Kinds:
//   Check      a tick box; value 1 while ticked, 0 otherwise (isPressed tells).
//   Option     a round button of a group (any name); value 1 while selected.
//              Selecting one, by a click or from code, unselects the others
//              of its group. A click on the selected one leaves it selected.
//   TextBox    a caption and a box the diver types into; the value is the text.
//   DropDown   a caption-less list of entries (key and caption); the value is
//              the caption of the picked entry. pickedKey names the entry
//              itself, so that two entries of one caption stay apart.
//   Heading    a caption only.
//   Separator  a line.
// An indented item stands under the item above it. A disabled item can't be
// changed by the diver; a hidden one takes no room.
//
// What the diver does raises itemClicked with the item's key, after the
// value has changed: a click on a check or option item and a pick in a
// drop-down list. Typing raises nothing. Setting anything from code (values,
// entries, enabled and visible states, captions) raises nothing.
#include "platform/commandbar/CommandBar.h"

#include <QHash>
#include <QWidget>

class QVBoxLayout;

namespace commandbar {

class OptionList : public QWidget, public ItemOwner {
    Q_OBJECT
public:
    enum class Kind { Check, Option, TextBox, DropDown, Heading, Separator };

    explicit OptionList(QWidget* parent = nullptr);
    ~OptionList() override;

    // Adds an item at the end. A key already held throws KeyError; only
    // separators may have none. group names the option group (Option only).
    Item& add(const QString& key, Kind kind, const QString& caption = QString(), bool indented = false,
              bool bold = false, const QString& group = QString());

    Kind kind(const QString& key) const; // throws KeyError
    // The key of the entry picked in a drop-down item; empty when none is.
    QString pickedKey(const QString& key) const; // throws KeyError
    // Picks the entry at index as the diver would, without raising anything
    // (-1 picks none and empties the value).
    void pickEntry(const QString& key, int index);

    // The control that shows an item (tick box, round button, text box,
    // drop-down list, label or line); nullptr for none. For tests.
    QWidget* widgetFor(const QString& key) const;

signals:
    void itemClicked(const QString& key);

protected:
    void itemPropertyChanged(Item& item, Item::Property property) override;

private:
    struct Row {
        Kind kind = Kind::Check;
        QString group;
        QWidget* row = nullptr; // the row as a whole (shown, hidden, enabled)
        QWidget* control = nullptr; // the control the diver uses
        int picked = -1; // DropDown: the entry picked
        QString pickedKey; // DropDown: its key, kept across a refill
    };
    Row& rowOf(const Item& item);
    const Row& rowOf(const QString& key) const;
    void applyPressed(Item& item);
    void unselectGroup(const Item& selected);
    void refillEntries(Item& item);
    void showValue(Item& item);
    void clicked(const QString& key, bool checked);
    void picked(const QString& key, int index);

    QVBoxLayout* layout_;
    QHash<const Item*, Row> rows_;
    bool updating_ = false;
};

} // namespace commandbar

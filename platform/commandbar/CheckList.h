#pragma once
// A check list: rows found by key, in the order of their places.
//
// Row types: Check, a row with a tick box (its value is 1 while ticked, 0
// otherwise, as isPressed tells), and Label, a row of text only that may
// carry any value. A disabled row cannot be ticked or selected. At most one
// row carries the selected mark; a click with any mouse button selects the
// row under the pointer.
//
// What the diver does raises, in this order: mousePressed (the row under the
// pointer is already selected); on release itemChecked when the tick changed,
// itemClicked for a left click on an enabled row, then mouseReleased (ticks
// are already as the click left them). Space on a check row ticks it and
// raises itemChecked and itemClicked. Setting any property from code raises
// nothing.
#include "platform/commandbar/CommandBar.h"

#include <QHash>
#include <QPoint>
#include <QWidget>

class QListWidget;
class QListWidgetItem;

namespace commandbar {

class CheckList : public QWidget, public ItemOwner {
    Q_OBJECT
public:
    explicit CheckList(QWidget* parent = nullptr);
    ~CheckList() override;

    Item& add(const QString& key, const QString& caption, ItemType type = ItemType::Check);
    // Places the row before the row now at index (0 is the first); an index
    // beyond the last row appends.
    Item& insert(int index, const QString& key, const QString& caption, ItemType type = ItemType::Check);
    void remove(const QString& key);   // throws KeyError
    void clear();

    QListWidget* listWidget() const { return list_; }

signals:
    void itemClicked(const QString& key);
    void itemChecked(const QString& key);
    void mousePressed(Qt::MouseButton button, const QPoint& globalPos);
    void mouseReleased(Qt::MouseButton button, const QPoint& globalPos);
    void mouseMoved();

protected:
    void itemPropertyChanged(Item& item, Item::Property property) override;

private:
    friend class CheckListView;
    Item* itemOf(const QListWidgetItem* row) const;
    void applyFlags(const Item& item, QListWidgetItem* row);
    void rowChanged(QListWidgetItem* row);
    void syncSelection();

    QListWidget* list_;
    QHash<const Item*, QListWidgetItem*> rows_;
    bool settingRow_ = false;
};

} // namespace commandbar

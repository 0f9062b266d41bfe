/*
 * Presents a CheckList's keyed items as rows of a QListWidget and turns what the diver does with
 * those rows into the CheckList's signals. CheckListView overrides the mouse and key handlers to
 * select the pressed row, report clicks and pass on pointer activity. Beside the items that
 * ItemOwner holds, the CheckList keeps rows_, a map from each Item to its row, so the two must
 * change together. Ticks reach the items through rowChanged, which stores the pressed state
 * without a property-change call, and changes made from code reach the rows through
 * itemPropertyChanged. settingRow_ is raised around the list's own writes so they never come back
 * as ticks.
 */
#include "platform/commandbar/CheckList.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace commandbar {

class CheckListView : public QListWidget {
public:
    // Mouse tracking on the viewport lets mouseMoveEvent run with no button held, so mouseMoved
    // fires on every hover; NoEditTriggers keeps captions from being edited in place.
    explicit CheckListView(CheckList* owner) : QListWidget(owner), owner_(owner)
    {
        setSelectionMode(QAbstractItemView::SingleSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        viewport()->setMouseTracking(true);
    }

    // Written by rowChanged; keyPressEvent clears it before passing the key on and reads it
    // afterwards to learn whether that key ticked a row.
    QString tickedKey;   // set while a tick changes, so the caller can tell

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // Kept so that mouseReleaseEvent can compare it with the row under the release; a click
        // counts only when both land on the same row.
        pressed_ = indexAt(event->position().toPoint());
        QListWidget::mousePressEvent(event);
        // The view leaves the selection alone when the press lands on a tick
        // box; the row pressed becomes the selected row wherever the press landed.
        QListWidgetItem* row = pressed_.isValid() ? itemFromIndex(pressed_) : nullptr;
        // Only enabled rows take the selection, and a row already selected is left as it is, so a
        // second press on it does not reselect it.
        if (row && (row->flags() & Qt::ItemIsEnabled) && !row->isSelected())
            setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
        // Raised after the selection has moved, so a handler that reads the selected mark sees the
        // pressed row.
        emit owner_->mousePressed(event->button(), event->globalPosition().toPoint());
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // Persistent indexes, not row pointers: a handler of the tick change
        // may remove or rebuild rows before the click is reported, and a row
        // that is gone is clicked no more.
        const QPersistentModelIndex released = indexAt(event->position().toPoint());
        const QPersistentModelIndex pressed = pressed_;
        // Cleared before the base handler runs, so a later release without a press on the list
        // cannot match an old row.
        pressed_ = QPersistentModelIndex();
        // The base handler toggles the tick box here, which runs rowChanged and raises itemChecked
        // before itemClicked below.
        QListWidget::mouseReleaseEvent(event);
        if (event->button() == Qt::LeftButton && released.isValid() && released == pressed) {
            const Item* item = owner_->itemOf(itemFromIndex(released));
            if (item && item->isEnabled()) {
                // Copied because a handler of itemClicked may remove the item.
                const QString key = item->key();
                emit owner_->itemClicked(key);
            }
        }
        // Raised for every button, whether or not a row was clicked.
        emit owner_->mouseReleased(event->button(), event->globalPosition().toPoint());
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        QListWidget::mouseMoveEvent(event);
        emit owner_->mouseMoved();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Cleared so that only a tick made by this key press is reported.
        tickedKey.clear();
        QListWidget::keyPressEvent(event);
        if (!tickedKey.isEmpty()) {
            const QString key = tickedKey;
            tickedKey.clear();
            // The itemChecked handler may have removed the row; itemClicked is raised only while
            // the key is still held.
            if (owner_->contains(key))
                emit owner_->itemClicked(key);
        }
    }

private:
    CheckList* owner_;
    QPersistentModelIndex pressed_;
};

CheckList::CheckList(QWidget* parent) : QWidget(parent), list_(new CheckListView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    // itemChanged fires for text and flag changes as well as ticks; rowChanged keeps only the
    // ticks.
    connect(list_, &QListWidget::itemChanged, this, &CheckList::rowChanged);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CheckList::syncSelection);
}

CheckList::~CheckList() = default;

// Walks every entry of rows_ comparing row pointers; a null row, or one not in the map, gives
// null.
Item* CheckList::itemOf(const QListWidgetItem* row) const
{
    if (!row)
        return nullptr;
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
        if (it.value() == row)
            return const_cast<Item*>(it.key());
    return nullptr;
}

Item& CheckList::add(const QString& key, const QString& caption, ItemType type)
{
    return insert(count(), key, caption, type);
}

Item& CheckList::insert(int index, const QString& key, const QString& caption, ItemType type)
{
    // insertItem throws KeyError on a taken key before any row is made, so a failed insert leaves
    // nothing behind; an index of -1 on a list of 3 rows appends at 3.
    if (type != ItemType::Check && type != ItemType::Label)
        throw std::invalid_argument("a check list holds check rows and label rows");
    if (index < 0 || index > count())
        index = count();
    Item& item = insertItem(index, key, type, caption);
    auto* row = new QListWidgetItem(caption);
    // Raised while flags and the tick are set and the row goes in, so rowChanged ignores the
    // itemChanged these raise.
    settingRow_ = true;
    applyFlags(item, row);
    if (type == ItemType::Check)
        row->setCheckState(Qt::Unchecked);
    list_->insertItem(index, row);
    settingRow_ = false;
    // The row is mapped only after insertion; until then itemOf cannot find it.
    rows_.insert(&item, row);
    return item;
}

void CheckList::applyFlags(const Item& item, QListWidgetItem* row)
{
    // Without ItemIsEnabled the view neither ticks nor selects the row, which keeps a disabled row
    // inert.
    Qt::ItemFlags flags = Qt::ItemIsSelectable;
    if (item.type() == ItemType::Check)
        flags |= Qt::ItemIsUserCheckable;
    if (item.isEnabled())
        flags |= Qt::ItemIsEnabled;
    row->setFlags(flags);
}

void CheckList::remove(const QString& key)
{
    const int index = indexOf(key);
    if (index < 0)
        throw KeyError(KeyError::Kind::Missing, key);
    Item& item = itemAt(index);
    // The row goes first, since rows_ is keyed by the address of the item that removeItemAt
    // destroys; syncSelection then records the selection the removal left.
    delete rows_.take(&item);
    removeItemAt(index);
    syncSelection();
}

void CheckList::clear()
{
    settingRow_ = true;
    list_->clear();
    settingRow_ = false;
    rows_.clear();
    removeAllItems();
}

void CheckList::rowChanged(QListWidgetItem* row)
{
    // Returns early for the list's own writes, for Label rows, and when the tick already matches
    // the item, so a caption or flag change raises no itemChecked.
    if (settingRow_)
        return;
    Item* item = itemOf(row);
    if (!item || item->type() != ItemType::Check)
        return;
    const bool ticked = row->checkState() == Qt::Checked;
    if (ticked == item->isPressed())
        return;
    // Stored without itemPropertyChanged, so the row is not rewritten while Qt is still handling
    // its change.
    storePressed(*item, ticked);
    // A copy: the handler may remove the row, and its key with it.
    const QString key = item->key();
    // list_ is always a CheckListView, made in the constructor, so the cast holds.
    static_cast<CheckListView*>(list_)->tickedKey = key;
    emit itemChecked(key);
}

void CheckList::syncSelection()
{
    // Each item takes its row's selected state; an item with no row counts as unselected.
    for (int i = 0; i < count(); ++i) {
        Item& item = itemAt(i);
        const QListWidgetItem* row = rows_.value(&item);
        storeSelected(item, row && row->isSelected());
    }
}

void CheckList::itemPropertyChanged(Item& item, Item::Property property)
{
    QListWidgetItem* row = rows_.value(&item);
    // An item with no row has nothing to update.
    if (!row)
        return;
    // Raised so rowChanged ignores the itemChanged that these row writes raise.
    settingRow_ = true;
    switch (property) {
    case Item::Property::Caption:
        row->setText(item.caption());
        break;
    case Item::Property::ToolTip:
        row->setToolTip(item.toolTip());
        break;
    case Item::Property::Enabled:
        applyFlags(item, row);
        break;
    case Item::Property::Visible:
        row->setHidden(!item.isVisible());
        break;
    case Item::Property::Pressed:
        // A Label row keeps its pressed state only in the item and shows no tick.
        if (item.type() == ItemType::Check)
            row->setCheckState(item.isPressed() ? Qt::Checked : Qt::Unchecked);
        break;
    case Item::Property::Selected:
        // ClearAndSelect takes the mark from the previously selected row; deselecting clears only
        // this row.
        if (item.isSelected())
            list_->setCurrentItem(row, QItemSelectionModel::ClearAndSelect);
        else
            row->setSelected(false);
        break;
    case Item::Property::ForeColor:
        // An invalid colour gives a default brush, the list's own text colour.
        row->setForeground(item.foreColor().isValid() ? QBrush(item.foreColor()) : QBrush());
        break;
    case Item::Property::Value:
    case Item::Property::Entries:
        break;
    }
    settingRow_ = false;
    // Brings every item's mark in line, including the row that lost the selection to this one.
    if (property == Item::Property::Selected)
        syncSelection();
}

} // namespace commandbar

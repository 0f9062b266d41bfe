/*
 * Shows the items of an ItemOwner as rows of a QListWidget, with rows_ mapping each Item to its
 * row. Group headings are bold rows that are enabled but cannot be selected, and each item goes
 * under the last group added. The mark moves along two paths. A click, or Return, Enter or Space
 * on the focused row, goes through activate. An Item set Selected from code goes through
 * itemPropertyChanged. Both paths end in mark, which stores the flag on every item and updates
 * every row's look in the same pass, then raise itemClicked.
 */
#include "platform/commandbar/NavigationBar.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QVBoxLayout>

namespace commandbar {

// The list the bar draws with. The diver cannot select in it directly: the
// selected mark moves only through NavigationBar::activate and mark, so that
// every move raises the item event once.
class NavigationList : public QListWidget {
public:
    explicit NavigationList(NavigationBar* bar) : QListWidget(bar), bar_(bar)
    {
        // NoSelection keeps mouse and keys from moving the mark themselves; the selection is set
        // only by showMark.
        setSelectionMode(QAbstractItemView::NoSelection);
        setEditTriggers(QAbstractItemView::NoEditTriggers);
        setUniformItemSizes(false);
        // Clicks are handed to the bar, which decides whether the row may take the mark.
        connect(this, &QListWidget::itemClicked, this, [this](QListWidgetItem* row) { bar_->activate(row); });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // Return, Enter and Space on the item with the focus count as a click.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (currentItem()) {
                bar_->activate(currentItem());
                return;
            }
            // With no focused row, the key falls through to the list's own handling.
            break;
        default:
            break;
        }
        QListWidget::keyPressEvent(event);
    }

private:
    NavigationBar* bar_;
};

NavigationBar::NavigationBar(QWidget* parent) : QWidget(parent), list_(new NavigationList(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
}

NavigationBar::~NavigationBar() = default;

Item& NavigationBar::addGroup(const QString& key, const QString& caption)
{
    Item& item = insertItem(count(), key, ItemType::Group, caption);
    auto* row = new QListWidgetItem(caption, list_);
    // Headings are enabled but have no ItemIsSelectable flag.
    row->setFlags(Qt::ItemIsEnabled);
    QFont font = row->font();
    font.setBold(true);
    row->setFont(font);
    row->setBackground(palette().brush(QPalette::Button));
    rows_.insert(&item, row);
    // Remembered so that the next addItem files its item under this heading.
    lastGroup_ = key;
    return item;
}

Item& NavigationBar::addItem(const QString& key, const QString& caption)
{
    // lastGroup_ is empty until the first addGroup, so items added before any group have no group
    // key.
    Item& item = insertItem(count(), key, ItemType::Button, caption, lastGroup_);
    auto* row = new QListWidgetItem(caption, list_);
    row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    rows_.insert(&item, row);
    return item;
}

Item* NavigationBar::itemOf(QListWidgetItem* row)
{
    // A linear search over all rows. The const_cast is needed because the hash keys are const
    // Item*.
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
        if (it.value() == row)
            return const_cast<Item*>(it.key());
    return nullptr;
}

QString NavigationBar::selectedKey() const
{
    // Returns the first marked item; mark keeps the count at one at most.
    for (int i = 0; i < count(); ++i)
        if (itemAt(i).isSelected())
            return itemAt(i).key();
    return QString();
}

void NavigationBar::activate(QListWidgetItem* row)
{
    Item* item = itemOf(row);
    // Headings, disabled items and hidden items ignore clicks and keys.
    if (!item || item->type() == ItemType::Group || !item->isEnabled() || !item->isVisible())
        return;
    mark(item);
    emit itemClicked(item->key());
}

void NavigationBar::showMark(QListWidgetItem* row, bool on)
{
    // The list lets no one select, itself included, so the mark goes to the selection model.
    if (!row)
        return;
    const QModelIndex index = list_->model()->index(list_->row(row), 0);
    list_->selectionModel()->select(index, on ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void NavigationBar::mark(Item* marked)
{
    // Visits every item, so the one given gets the mark and all others lose it; passing nullptr
    // clears every mark.
    for (int i = 0; i < count(); ++i) {
        Item& item = itemAt(i);
        const bool on = &item == marked;
        storeSelected(item, on);
        showMark(rows_.value(&item), on);
    }
    if (marked)
        list_->setCurrentItem(rows_.value(marked), QItemSelectionModel::NoUpdate);
}

void NavigationBar::itemPropertyChanged(Item& item, Item::Property property)
{
    QListWidgetItem* row = rows_.value(&item);
    if (!row)
        return;
    switch (property) {
    case Item::Property::Caption:
        row->setText(item.caption());
        break;
    case Item::Property::ToolTip:
        row->setToolTip(item.toolTip());
        break;
    case Item::Property::Enabled:
        if (item.type() != ItemType::Group)
            row->setFlags(item.isEnabled() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsSelectable);
        break;
    case Item::Property::Visible:
        row->setHidden(!item.isVisible());
        break;
    case Item::Property::Selected:
        // A heading set Selected is put back to unselected at once.
        if (item.type() == ItemType::Group) {
            storeSelected(item, false);
        } else if (item.isSelected()) {
            mark(&item);
            emit itemClicked(item.key());
        } else {
            // Clearing a mark only takes it off this row; no other item gets it.
            showMark(row, false);
        }
        break;
    case Item::Property::ForeColor:
        // An invalid colour sets an empty brush, which brings back the palette's text colour.
        row->setForeground(item.foreColor().isValid() ? QBrush(item.foreColor()) : QBrush());
        break;
    case Item::Property::Pressed:
    case Item::Property::Value:
    case Item::Property::Entries:
        break;
    }
}

} // namespace commandbar

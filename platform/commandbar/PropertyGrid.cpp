#include "platform/commandbar/PropertyGrid.h"

#include "platform/commandbar/DropDownHost.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopeGuard>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

namespace commandbar {

namespace {

QString shownCaption(const QString& caption)
{
    QString text = caption;
    while (text.endsWith(QLatin1Char('\t')))
        text.chop(1);
    return text;
}

} // namespace

// Waits, as a filter of the whole program, for the window system to make
// some window active, then runs settled once and goes.
class FocusSettle : public QObject {
public:
    FocusSettle(QObject* parent, std::function<void()> settled) : QObject(parent), settled_(std::move(settled))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && settled_) {
            qApp->removeEventFilter(this);
            const auto settled = std::move(settled_);
            settled_ = nullptr;
            deleteLater();
            settled();
        }
        return false;
    }

private:
    std::function<void()> settled_;
};

// The tree the grid draws with: only the value column of a TextBox row is
// ever edited, whichever cell the diver clicked.
class GridTree : public QTreeWidget {
public:
    explicit GridTree(PropertyGrid* grid) : QTreeWidget(grid), grid_(grid) {}

protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override
    {
        const Item* item = grid_->itemOf(itemFromIndex(index));
        if (!item || item->type() != ItemType::TextBox || !item->isEnabled())
            return false;
        return QTreeWidget::edit(index.siblingAtColumn(1), trigger, event);
    }

private:
    PropertyGrid* grid_;
};

class GridDelegate : public QStyledItemDelegate {
public:
    GridDelegate(PropertyGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        if (grid_->closing_ || index.column() != 1)
            return nullptr;
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        grid_->editorOpened(editor, grid_->tree_->itemFromIndex(index));
        return editor;
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // An editor still open when the grid goes commits into nothing.
        if (grid_->closing_)
            return;
        grid_->commitEdit(grid_->tree_->itemFromIndex(index), static_cast<QLineEdit*>(editor)->text());
    }

private:
    PropertyGrid* grid_;
};

PropertyGrid::PropertyGrid(QWidget* parent)
    : QWidget(parent), ItemOwner(Qt::CaseInsensitive), tree_(new GridTree(this)), host_(new DropDownHost(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);

    tree_->setColumnCount(2);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setIndentation(8);
    // Without branch marks a collapsed group would hide its rows with no sign of them.
    tree_->setItemsExpandable(false);
    tree_->setExpandsOnDoubleClick(false);
    tree_->setAllColumnsShowFocus(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked
                           | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    auto* delegate = new GridDelegate(this);
    tree_->setItemDelegate(delegate);
    // Escape closes the box with nothing kept; the tree has let it go by now.
    connect(delegate, &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
                if (hint == QAbstractItemDelegate::RevertModelCache && editor == editor_)
                    cancelEdit();
            });
    tree_->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tree_->header()->setStretchLastSection(true);
    tree_->viewport()->setMouseTracking(true);
    tree_->installEventFilter(this);
    tree_->viewport()->installEventFilter(this);

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* row, int column) {
        const Item* item = itemOf(row);
        if (!item || item->key().isEmpty())
            return;
        const QString key = item->key();
        const QPointer<PropertyGrid> self(this);
        emit itemClicked(key);
        if (!self)
            return;
        if (column == 1 && contains(key) && this->item(key).type() == ItemType::DropDown && this->item(key).isEnabled())
            openDropDown(key);
    });
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { syncSelection(); });
    connect(host_, &DropDownHost::closed, this, [this](const QString& key) {
        if (entriesShown_)
            entriesShown_ = false;
        else
            emit dropDownClosed(key);
    });
}

PropertyGrid::~PropertyGrid()
{
    // The tree and the pop-up go first, while the rows they report on still exist.
    closing_ = true;
    disconnect(host_, nullptr, this, nullptr);
    disconnect(tree_, nullptr, this, nullptr);
    delete host_;
    delete tree_;
}

Item* PropertyGrid::itemOf(const QTreeWidgetItem* row) const
{
    if (!row)
        return nullptr;
    for (auto it = rows_.cbegin(); it != rows_.cend(); ++it)
        if (it.value() == row)
            return const_cast<Item*>(it.key());
    return nullptr;
}

Item& PropertyGrid::add(const QString& key, ItemType type, const QString& caption)
{
    switch (type) {
    case ItemType::Group:
    case ItemType::TextBox:
    case ItemType::Label:
    case ItemType::DropDown:
    case ItemType::Separator:
        break;
    default:
        throw std::invalid_argument("a property grid holds groups, text, label, drop-down and separator rows");
    }
    const Item* group = type == ItemType::Group ? nullptr : itemOf(lastGroup_);
    Item& item = insertItem(count(), key, type, caption, group ? group->key() : QString());

    QTreeWidgetItem* row = nullptr;
    if (type == ItemType::Group || !lastGroup_)
        row = new QTreeWidgetItem(tree_);
    else
        row = new QTreeWidgetItem(lastGroup_);
    rows_.insert(&item, row);

    if (type == ItemType::Group) {
        row->setText(0, shownCaption(caption));
        row->setFirstColumnSpanned(true);
        QFont font = row->font(0);
        font.setBold(true);
        row->setFont(0, font);
        const QBrush face = palette().brush(QPalette::Button);
        row->setBackground(0, face);
        row->setBackground(1, face);
        row->setExpanded(true);
        lastGroup_ = row;
    } else if (type == ItemType::Separator) {
        row->setFirstColumnSpanned(true);
        row->setSizeHint(0, QSize(0, 6));
    } else {
        row->setText(0, shownCaption(caption));
    }
    applyFlags(item, row);
    return item;
}

void PropertyGrid::applyFlags(const Item& item, QTreeWidgetItem* row)
{
    Qt::ItemFlags flags = Qt::NoItemFlags;
    if (item.type() != ItemType::Separator) {
        flags = Qt::ItemIsSelectable;
        if (item.isEnabled())
            flags |= Qt::ItemIsEnabled;
        if (item.type() == ItemType::TextBox)
            flags |= Qt::ItemIsEditable;
    }
    row->setFlags(flags);
}

void PropertyGrid::remove(const QString& key)
{
    Item& target = item(key);
    closeDropDown();
    QTreeWidgetItem* row = rows_.value(&target);
    if (row == lastGroup_)
        lastGroup_ = nullptr;
    // The group's rows go with it, in the model as in the tree.
    QList<QTreeWidgetItem*> gone{row};
    for (int i = 0; i < row->childCount(); ++i)
        gone.append(row->child(i));
    for (int i = count() - 1; i >= 0; --i) {
        Item& it = itemAt(i);
        if (gone.contains(rows_.value(&it))) {
            rows_.remove(&it);
            removeItemAt(i);
        }
    }
    delete row;
    syncSelection();
}

void PropertyGrid::clear()
{
    closeDropDown();
    tree_->clear();
    rows_.clear();
    lastGroup_ = nullptr;
    removeAllItems();
}

QString PropertyGrid::currentKey() const
{
    const Item* item = itemOf(tree_->currentItem());
    return item ? item->key() : QString();
}

void PropertyGrid::syncSelection()
{
    const QTreeWidgetItem* current = tree_->currentItem();
    for (int i = 0; i < count(); ++i) {
        Item& item = itemAt(i);
        storeSelected(item, current && rows_.value(&item) == current);
    }
}

// ---------------------------------------------------------------- drop-downs

void PropertyGrid::openDropDown(const QString& key)
{
    requestKey_ = key;
    const QPointer<PropertyGrid> self(this);
    emit dropDownRequested(key);
    if (!self || host_->panel() || !contains(key))
        return;   // the program gave a panel
    const Item& item = this->item(key);
    if (item.entries().isEmpty())
        return;
    auto* list = new QListWidget;
    for (const Entry& entry : item.entries())
        list->addItem(entry.caption);
    const int current = [&] {
        for (int i = 0; i < item.entryCount(); ++i)
            if (item.entry(i).caption == item.text())
                return i;
        return -1;
    }();
    list->setCurrentRow(current);
    connect(list, &QListWidget::itemClicked, this, [this, key, list](QListWidgetItem* picked) {
        pickEntry(key, list->row(picked));
    });
    connect(list, &QListWidget::itemActivated, this, [this, key, list](QListWidgetItem* picked) {
        pickEntry(key, list->row(picked));
    });
    QTreeWidgetItem* row = rows_.value(&item);
    const QRect cell = tree_->visualItemRect(row);
    list->setMinimumWidth(qMax(120, tree_->columnWidth(1)));
    host_->close();
    entriesShown_ = true;
    host_->show(key, list, tree_->viewport());
    if (QWidget* popup = list->window()) {
        popup->move(tree_->viewport()->mapToGlobal(QPoint(tree_->columnViewportPosition(1), cell.bottom() + 1)));
    }
}

void PropertyGrid::pickEntry(const QString& key, int index)
{
    closeDropDown();
    if (!contains(key))
        return;
    Item& item = this->item(key);
    if (index < 0 || index >= item.entryCount())
        return;
    const QString caption = item.entry(index).caption;
    storeValue(item, caption);
    if (QTreeWidgetItem* row = rows_.value(&item))
        row->setText(1, caption);
    emit itemChanged(key);
}

void PropertyGrid::showDropDownPanel(QWidget* panel)
{
    host_->close();
    entriesShown_ = false;
    QWidget* anchor = tree_->viewport();
    host_->show(requestKey_, panel, anchor);
    if (contains(requestKey_) && panel) {
        const QRect cell = tree_->visualItemRect(rows_.value(&item(requestKey_)));
        panel->window()->move(anchor->mapToGlobal(QPoint(tree_->columnViewportPosition(1), cell.bottom() + 1)));
    }
}

void PropertyGrid::closeDropDown()
{
    host_->close();
}

QWidget* PropertyGrid::dropDownPanel() const
{
    return entriesShown_ ? nullptr : host_->panel();
}

// ---------------------------------------------------------------- editing

void PropertyGrid::editorOpened(QLineEdit* editor, const QTreeWidgetItem* row)
{
    const Item* item = itemOf(row);
    editor_ = editor;
    editKey_ = item ? item->key() : QString();
    editStart_ = item ? item->text() : QString();
    editor->installEventFilter(this);
    connect(editor, &QLineEdit::textEdited, this, &PropertyGrid::editorTextEdited);
}

void PropertyGrid::editorTextEdited(const QString& text)
{
    // Only the model follows the box here: writing the cell would reset the box.
    if (contains(editKey_))
        storeValue(item(editKey_), text);
}

void PropertyGrid::cancelEdit()
{
    // The row's value followed the typing; it takes back the one it had when
    // the box opened (or the one a handler put back meanwhile). The cell
    // itself was never written.
    if (contains(editKey_))
        storeValue(item(editKey_), editStart_);
    editor_ = nullptr;
}

void PropertyGrid::commitEdit(const QTreeWidgetItem* row, const QString& text)
{
    Item* item = itemOf(row);
    if (!item)
        return;
    storeValue(*item, text);
    const_cast<QTreeWidgetItem*>(row)->setText(1, text);
    const bool changed = text != editStart_;
    editStart_ = text;
    delete settle_;
    if (!changed)
        return;
    // A question or dialog of the program's that takes the focus closes the
    // box too. That is not the diver leaving it: a handler's own question
    // would land on top of the one the diver is answering, or once that one
    // is answered, on a view that may be going. The row keeps the text all
    // the same.
    if (focusGoesElsewhere())
        return;
    const QString key = item->key();
    if (!QApplication::activeWindow()) {
        // The focus is between windows: some window systems take it from this
        // window before they give it to the question that took it. Where it
        // lands next decides: back here, the diver left the box (say, for
        // another program, and came back).
        settle_ = new FocusSettle(this, [this, key] {
            if (QApplication::activeWindow() == window() && !focusGoesElsewhere())
                raiseChanged(key);
        });
        return;
    }
    raiseChanged(key);
}

void PropertyGrid::raiseChanged(const QString& key)
{
    // Raised once the editor has closed: a handler that puts up a message
    // box must not pull the focus from an editor that is still committing.
    // The window system may deliver more before then: the press that took
    // the focus comes with its release, whose click may leave the view and
    // ask its own question; this change then waits inside that question's
    // event loop. It counts as closed by that question: raised there, its
    // handler's message would stand on top of it.
    QMetaObject::invokeMethod(
        this,
        [this, key] {
            if (!focusGoesElsewhere())
                emit itemChanged(key);
        },
        Qt::QueuedConnection);
}

bool PropertyGrid::focusGoesElsewhere() const
{
    // A modal box is registered before the window system shows it, so it is
    // seen here whichever way the focus travels to it.
    const QWidget* own = window();
    for (const QWidget* w :
         {QApplication::activeModalWidget(), QApplication::activePopupWidget(), QApplication::activeWindow()})
        if (w && w->window() != own)
            return true;
    return false;
}

bool PropertyGrid::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DeferredDelete:
        // The edit box is still delivering the key whose handler is running.
        if (watched == held_) {
            heldDeleted_ = true;
            return true;
        }
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // The tree hands the key that opens an editor on to it; count it once.
        if (!event->spontaneous())
            break;
        // A key handler may put up a message box: the edit box loses the
        // focus to it, and the view closes and deletes the box in the box's
        // event loop while this key is still being delivered to it. The
        // deletion waits until the key has been delivered.
        const bool hold = watched == editor_.data() && !held_;
        if (hold) {
            held_ = watched;
            heldDeleted_ = false;
        }
        // The handler's box may also see the view go, and the grid and the
        // edit box with it: the key then ends here, delivered to no one.
        const QPointer<PropertyGrid> self(this);
        const auto release = qScopeGuard([this, hold, &self] {
            if (!hold || !self)
                return;
            QPointer<QObject> box = held_;
            held_ = nullptr;
            if (heldDeleted_) {
                heldDeleted_ = false;
                QMetaObject::invokeMethod(this, [box] { delete box.data(); }, Qt::QueuedConnection);
            }
        });
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (event->type() == QEvent::KeyPress) {
            emit keyPressed(key);
            const auto* keyEvent = static_cast<QKeyEvent*>(event);
            const bool opens = key == Qt::Key_F4
                || (key == Qt::Key_Down && (keyEvent->modifiers() & Qt::AltModifier));
            if (!self)
                return true;
            if (watched == tree_ && opens) {
                const QString current = currentKey();
                if (contains(current) && item(current).type() == ItemType::DropDown && item(current).isEnabled()) {
                    openDropDown(current);
                    return true;
                }
            }
        } else {
            emit keyReleased(key);
            if (!self)
                return true;
        }
        break;
    }
    case QEvent::MouseMove:
        if (watched == tree_->viewport())
            emit mouseMoved();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- properties

void PropertyGrid::itemPropertyChanged(Item& item, Item::Property property)
{
    QTreeWidgetItem* row = rows_.value(&item);
    if (!row)
        return;
    switch (property) {
    case Item::Property::Caption:
        if (item.type() != ItemType::Separator)
            row->setText(0, shownCaption(item.caption()));
        break;
    case Item::Property::ToolTip:
        row->setToolTip(0, item.toolTip());
        row->setToolTip(1, item.toolTip());
        break;
    case Item::Property::Enabled:
        applyFlags(item, row);
        break;
    case Item::Property::Visible:
        row->setHidden(!item.isVisible());
        break;
    case Item::Property::Value:
        if (item.type() != ItemType::Group && item.type() != ItemType::Separator) {
            row->setText(1, item.text());
            // An open edit box follows; the cell may hold the text already, and
            // then the view would leave the box as the diver typed it.
            if (editor_ && editKey_.compare(item.key(), Qt::CaseInsensitive) == 0) {
                editor_->setText(item.text());
                editStart_ = item.text();
            }
        }
        break;
    case Item::Property::Selected:
        if (item.isSelected()) {
            tree_->setCurrentItem(row, 0);
        } else if (tree_->currentItem() == row) {
            tree_->setCurrentItem(nullptr);
            tree_->clearSelection();
        }
        syncSelection();
        break;
    case Item::Property::ForeColor:
        row->setForeground(0, item.foreColor().isValid() ? QBrush(item.foreColor()) : QBrush());
        row->setForeground(1, item.foreColor().isValid() ? QBrush(item.foreColor()) : QBrush());
        break;
    case Item::Property::Pressed:
    case Item::Property::Entries:
        break;
    }
}

} // namespace commandbar

/*
 * Shows rows of tab-separated fields in a flat QTreeWidget, one top-level item per row, with a
 * kind, an editable flag and a maximum length for each column. A row's fields are kept as a string
 * list in column 0 under FieldsRole; showRow redraws the cells from that list, and list and
 * cellText read it back. Edits come in through GridListDelegate and ticks through the tree's
 * itemChanged, and both write back into the list. settingRows_ is raised around the grid's own
 * changes so they raise no selectionChanged and record no ticks, and closing_ stops editors during
 * destruction. Columns are either declared by setColumns or grown by ensureColumns to fit the
 * widest row added.
 */
#include "platform/commandbar/GridList.h"

#include <QDate>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace commandbar {

namespace {

// Holds the raw fields apart from the shown text, so a Check column's "1" or "0" and fields beyond
// the last column are kept.
constexpr int FieldsRole = Qt::UserRole;

QStringList fieldsOf(const QTreeWidgetItem* item)
{
    // A row never given fields yields an empty list.
    return item->data(0, FieldsRole).toStringList();
}

} // namespace

// Reports mouse presses after the press has selected the row, as the check
// list does.
class GridListTree : public QTreeWidget {
public:
    explicit GridListTree(GridList* owner) : QTreeWidget(owner), owner_(owner) {}

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        // The base handler runs first, so the row is already selected when mousePressed is raised.
        QTreeWidget::mousePressEvent(event);
        emit owner_->mousePressed(event->button(), event->globalPosition().toPoint());
    }

private:
    GridList* owner_;
};

class GridListDelegate : public QStyledItemDelegate {
public:
    explicit GridListDelegate(GridList* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int column = index.column();
        // Returning null opens no editor: read-only columns, Check columns, columns out of range
        // and a grid being destroyed get none.
        if (grid_->closing_ || column < 0 || column >= grid_->editable_.size() || !grid_->editable_[column])
            return nullptr;
        switch (grid_->kinds_[column]) {
        case GridList::ColumnKind::Text: {
            auto* editor = new QLineEdit(parent);
            // A limit of 0 means no limit.
            if (const int limit = grid_->maxLengths_.value(column); limit > 0)
                editor->setMaxLength(limit);
            return editor;
        }
        case GridList::ColumnKind::Date: {
            auto* editor = new QDateEdit(parent);
            // setEditorData and setModelData use the same format, so a date's text round-trips.
            editor->setDisplayFormat(grid_->qtDateFormat());
            editor->setCalendarPopup(true);
            return editor;
        }
        case GridList::ColumnKind::Check:
            break;
        }
        return nullptr;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        const QTreeWidgetItem* item = grid_->tree_->itemFromIndex(index);
        const QString text = fieldsOf(item).value(index.column());
        if (auto* date = qobject_cast<QDateEdit*>(editor)) {
            const QDate parsed = QDate::fromString(text, grid_->qtDateFormat());
            // A field that does not parse in the grid's pattern opens on today's date.
            date->setDate(parsed.isValid() ? parsed : QDate::currentDate());
        } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setText(text);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override
    {
        // An editor still open when the grid goes commits into nothing.
        if (grid_->closing_)
            return;
        QTreeWidgetItem* item = grid_->tree_->itemFromIndex(index);
        if (auto* date = qobject_cast<QDateEdit*>(editor))
            grid_->cellEdited(item, index.column(), date->date().toString(grid_->qtDateFormat()));
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            grid_->cellEdited(item, index.column(), line->text());
    }

private:
    GridList* grid_;
};

GridList::GridList(QWidget* parent) : QWidget(parent), tree_(new GridListTree(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);
    // Focus given to the grid goes to its rows, where the arrow keys walk.
    setFocusProxy(tree_);

    // No expand decoration, since rows never have children.
    tree_->setRootIsDecorated(false);
    tree_->setUniformRowHeights(true);
    tree_->setAllColumnsShowFocus(true);
    tree_->setSelectionMode(QAbstractItemView::SingleSelection);
    tree_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Editing starts on a double-click, a click on the selected row, or the platform's edit key.
    tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                           | QAbstractItemView::EditKeyPressed);
    tree_->setItemDelegate(new GridListDelegate(this));
    tree_->header()->setStretchLastSection(false);
    tree_->header()->setSectionsMovable(false);
    // The header stays hidden until setColumns declares captions.
    tree_->setHeaderHidden(true);
    tree_->setColumnCount(0);
    tree_->viewport()->setMouseTracking(true);
    // The filter on the viewport is what raises mouseMoved.
    tree_->viewport()->installEventFilter(this);

    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Signals carry the row's index rather than the tree item.
        emit clicked(tree_->indexOfTopLevelItem(item));
    });
    connect(tree_, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        emit doubleClicked(tree_->indexOfTopLevelItem(item));
    });
    connect(tree_, &QTreeWidget::itemSelectionChanged, this, [this] {
        // Only selection changes made by the diver raise selectionChanged.
        if (!settingRows_)
            emit selectionChanged(listIndex());
    });
    connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // Only a tick set by the diver gets here; the grid's own writes are fenced off.
        if (settingRows_ || column < 0 || column >= kinds_.size() || kinds_[column] != ColumnKind::Check)
            return;
        QStringList fields = fieldsOf(item);
        // Padding lets a tick land beyond the row's fields: fields {"a"} ticked in column 2 become
        // {"a", "", "1"}.
        while (fields.size() <= column)
            fields.append(QString());
        fields[column] = item->checkState(column) == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
        item->setData(0, FieldsRole, fields);
    });
}

GridList::~GridList()
{
    // Set first so the delegate opens and commits no editor while the tree goes.
    closing_ = true;
    // Without this the tree's signals during teardown would run the lambdas above.
    disconnect(tree_, nullptr, this, nullptr);
    // The tree's teardown still sends events to its viewport, when the tree
    // is no longer a whole tree to ask for its viewport.
    tree_->viewport()->removeEventFilter(this);
    // Deleted here, before the QWidget base would delete its children, while the members that the
    // delegate and lambdas read still exist.
    delete tree_;
}

// ---------------------------------------------------------------- columns

void GridList::setColumns(const QStringList& captions)
{
    // Stops ensureColumns from adding columns; fields beyond the declared columns stay in a row's
    // list and come back from list, but are not shown.
    declared_ = true;
    tree_->setColumnCount(int(captions.size()));
    tree_->setHeaderLabels(captions);
    tree_->setHeaderHidden(false);
    // Kinds, editability and maximum lengths all start over for the new columns.
    kinds_ = QList<ColumnKind>(captions.size(), ColumnKind::Text);
    editable_ = QList<bool>(captions.size(), false);
    maxLengths_ = QList<int>(captions.size(), 0);
    widths_.clear();
    for (int c = 0; c < captions.size(); ++c) {
        tree_->setColumnHidden(c, false);
        widths_.append(tree_->columnWidth(c));
    }
    // Every row is redrawn for the new column set.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        showRow(tree_->topLevelItem(i));
}

void GridList::ensureColumns(int count)
{
    // Columns only grow, and only while none were declared: rows of 2 fields, then of 4, give 4
    // columns.
    if (declared_ || count <= tree_->columnCount())
        return;
    const int before = tree_->columnCount();
    tree_->setColumnCount(count);
    for (int c = before; c < count; ++c) {
        kinds_.append(ColumnKind::Text);
        editable_.append(false);
        maxLengths_.append(0);
        widths_.append(tree_->columnWidth(c));
    }
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        showRow(tree_->topLevelItem(i));
}

int GridList::columnCount() const
{
    return tree_->columnCount();
}

static void checkColumn(int column, int count)
{
    if (column < 0 || column >= count)
        throw std::out_of_range("no column at this index");
}

QString GridList::columnCaption(int column) const
{
    // Out of range gives empty text, where the other column accessors throw.
    if (column < 0 || column >= columnCount())
        return QString();
    return tree_->headerItem()->text(column);
}

void GridList::setColumnCaption(int column, const QString& caption)
{
    checkColumn(column, columnCount());
    tree_->headerItem()->setText(column, caption);
}

int GridList::columnWidth(int column) const
{
    checkColumn(column, columnCount());
    // A hidden column reads as width 0.
    return tree_->isColumnHidden(column) ? 0 : tree_->columnWidth(column);
}

void GridList::setColumnWidth(int column, int width)
{
    checkColumn(column, columnCount());
    // A width of 0 or less hides the column and leaves its last width in widths_.
    if (width <= 0) {
        tree_->setColumnHidden(column, true);
        return;
    }
    tree_->setColumnHidden(column, false);
    tree_->setColumnWidth(column, width);
    widths_[column] = width;
}

void GridList::fitColumnsToText()
{
    QStyle* style = tree_->style();
    // Margins come from the style's metrics, plus a few pixels of slack.
    const int headerMargin = 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, tree_->header()) + 4;
    const int cellMargin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree_) + 1) + 2;
    const int tick = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, tree_) + 8;
    const QFontMetrics headerFont = tree_->header()->fontMetrics();
    const QFontMetrics cellFont = tree_->fontMetrics();
    // Only the first 500 rows are measured, which bounds the cost on long lists.
    const int rows = std::min(tree_->topLevelItemCount(), 500);
    for (int c = 0; c < columnCount(); ++c) {
        if (tree_->isColumnHidden(c))
            continue;
        int need = headerFont.horizontalAdvance(tree_->headerItem()->text(c)) + headerMargin;
        if (kinds_[c] == ColumnKind::Check)
            need = std::max(need, tick);
        for (int r = 0; r < rows; ++r)
            need = std::max(need, cellFont.horizontalAdvance(tree_->topLevelItem(r)->text(c)) + cellMargin);
        // Columns only widen here, never narrow.
        if (need > tree_->columnWidth(c)) {
            tree_->setColumnWidth(c, need);
            widths_[c] = need;
        }
    }
}

int GridList::wholeWidth() const
{
    int width = 0;
    for (int c = 0; c < columnCount(); ++c)
        if (!tree_->isColumnHidden(c))
            width += tree_->columnWidth(c);
    const int bar = tree_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree_);
    // Visible column widths plus both frame sides and one vertical scroll bar.
    return width + 2 * tree_->frameWidth() + bar;
}

GridList::ColumnKind GridList::columnKind(int column) const
{
    checkColumn(column, columnCount());
    return kinds_[column];
}

void GridList::setColumnKind(int column, ColumnKind kind)
{
    checkColumn(column, columnCount());
    kinds_[column] = kind;
    // Rows are redrawn so the new kind shows: a Text column made Check turns its "1" fields into
    // ticks.
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        showRow(tree_->topLevelItem(i));
}

void GridList::setColumnEditable(int column, bool editable)
{
    checkColumn(column, columnCount());
    editable_[column] = editable;
    for (int i = 0; i < tree_->topLevelItemCount(); ++i)
        showRow(tree_->topLevelItem(i));
}

void GridList::setColumnMaxLength(int column, int length)
{
    checkColumn(column, columnCount());
    // A negative length counts as 0, no limit; it applies only to editors opened afterwards.
    maxLengths_[column] = qMax(0, length);
}

void GridList::setDatePattern(const QString& pattern)
{
    datePattern_ = pattern;
}

QString GridList::qtDateFormat() const
{
    // The program's m is the month; Qt's is the minute.
    QString format = datePattern_;
    // Every m is replaced: "dd.mm.yyyy" becomes "dd.MM.yyyy".
    format.replace(QLatin1Char('m'), QLatin1Char('M'));
    return format;
}

// ---------------------------------------------------------------- rows

void GridList::showRow(QTreeWidgetItem* item)
{
    // The earlier value is restored at the end, so a call from inside another fenced step leaves
    // the fence up.
    const bool before = settingRows_;
    settingRows_ = true;
    const QStringList fields = fieldsOf(item);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    for (int c = 0; c < columnCount(); ++c) {
        const QString field = fields.value(c);
        if (kinds_[c] == ColumnKind::Check) {
            flags |= Qt::ItemIsUserCheckable;
            item->setText(c, QString());
            // Only a field of exactly "1" ticks; any other text leaves the box unticked.
            item->setCheckState(c, field == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        } else {
            // Clearing the check role removes the box from a column that is no longer Check.
            item->setData(c, Qt::CheckStateRole, QVariant());
            item->setText(c, field);
        }
        if (editable_[c])
            flags |= Qt::ItemIsEditable;
    }
    // Flags cover all columns at once, so one editable column makes the whole item editable; the
    // delegate still opens editors only in editable columns.
    item->setFlags(flags);
    settingRows_ = before;
}

QTreeWidgetItem* GridList::rowItem(int row) const
{
    // A negative row or one past the last throws std::out_of_range.
    QTreeWidgetItem* item = row >= 0 ? tree_->topLevelItem(row) : nullptr;
    if (!item)
        throw std::out_of_range("no row at this index");
    return item;
}

void GridList::addItem(const QString& row)
{
    // "a\tb" gives two fields; an empty string gives one empty field.
    addRows({row.split(QLatin1Char('\t'))});
}

void GridList::addItems(const QStringList& rows)
{
    QList<QStringList> split;
    split.reserve(rows.size());
    for (const QString& row : rows)
        split.append(row.split(QLatin1Char('\t')));
    addRows(split);
}

void GridList::addRows(const QList<QStringList>& rows)
{
    qsizetype widest = 0;
    for (const QStringList& fields : rows)
        widest = std::max(widest, fields.size());
    // Columns grow first, so the flags below cover every column the rows reach.
    ensureColumns(int(widest));
    const int columns = columnCount();
    // All new rows share the same flags, worked out once.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    for (int c = 0; c < columns; ++c) {
        if (kinds_[c] == ColumnKind::Check)
            flags |= Qt::ItemIsUserCheckable;
        if (editable_[c])
            flags |= Qt::ItemIsEditable;
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(rows.size());
    // Each item is filled before it joins the view, so no cell raises a
    // change of its own; the view then takes them all in one insertion.
    for (const QStringList& fields : rows) {
        auto* item = new QTreeWidgetItem;
        item->setData(0, FieldsRole, fields);
        for (int c = 0; c < columns; ++c) {
            if (kinds_[c] == ColumnKind::Check)
                item->setCheckState(c, fields.value(c) == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
            else if (c < fields.size() && !fields[c].isEmpty())
                item->setText(c, fields[c]);
        }
        item->setFlags(flags);
        items.append(item);
    }
    // The fence keeps the insertion from raising selectionChanged.
    settingRows_ = true;
    tree_->addTopLevelItems(items);
    settingRows_ = false;
}

void GridList::removeItem(int row)
{
    QTreeWidgetItem* item = rowItem(row);
    settingRows_ = true;
    // Deleting the item takes it out of the tree; the fence keeps selectionChanged quiet.
    delete item;
    settingRows_ = false;
}

void GridList::clear()
{
    settingRows_ = true;
    tree_->clear();
    settingRows_ = false;
}

int GridList::listCount() const
{
    return tree_->topLevelItemCount();
}

QString GridList::list(int row) const
{
    const QTreeWidgetItem* item = row >= 0 ? tree_->topLevelItem(row) : nullptr;
    // Fields are joined back with tabs, so list returns a row as it was added, fields beyond the
    // columns included.
    return item ? fieldsOf(item).join(QLatin1Char('\t')) : QString();
}

QString GridList::cellText(int row, int column) const
{
    const QTreeWidgetItem* item = row >= 0 ? tree_->topLevelItem(row) : nullptr;
    // The raw field: a Check column gives "1" or "0", not the shown cell.
    return item ? fieldsOf(item).value(column) : QString();
}

void GridList::setCellText(int row, int column, const QString& text)
{
    // A column past the last is allowed; the field is stored but not shown.
    if (column < 0)
        throw std::out_of_range("no column at this index");
    QTreeWidgetItem* item = rowItem(row);
    QStringList fields = fieldsOf(item);
    while (fields.size() <= column)
        fields.append(QString());
    fields[column] = text;
    item->setData(0, FieldsRole, fields);
    showRow(item);
}

void GridList::cellEdited(QTreeWidgetItem* item, int column, const QString& text)
{
    // Unlike setCellText this never throws, and a null item is ignored.
    if (!item)
        return;
    QStringList fields = fieldsOf(item);
    while (fields.size() <= column)
        fields.append(QString());
    fields[column] = text;
    item->setData(0, FieldsRole, fields);
    showRow(item);
}

int GridList::listIndex() const
{
    const QList<QTreeWidgetItem*> selected = tree_->selectedItems();
    // Single selection leaves at most one selected row.
    return selected.isEmpty() ? -1 : tree_->indexOfTopLevelItem(selected.first());
}

void GridList::setListIndex(int row)
{
    settingRows_ = true;
    // -1 clears both the selection and the current item.
    if (row == -1) {
        tree_->clearSelection();
        tree_->setCurrentItem(nullptr);
    } else {
        QTreeWidgetItem* item = nullptr;
        try {
            item = rowItem(row);
        } catch (...) {
            // The fence is dropped before the out_of_range leaves, or every later diver selection
            // would be silenced.
            settingRows_ = false;
            throw;
        }
        // The whole row is selected and made current, then scrolled into view.
        tree_->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        tree_->scrollToItem(item);
    }
    settingRows_ = false;
}

void GridList::setUpdating(bool on)
{
    // While on, repainting stops until it is turned off again.
    tree_->setUpdatesEnabled(!on);
}

void GridList::commitEditor()
{
    // Editing starts on the current cell; the view keeps its editor there.
    const QModelIndex current = tree_->currentIndex();
    if (!current.isValid())
        return;
    for (int c = 0; c < columnCount(); ++c) {
        // Each column of the current row is checked for an open editor.
        QWidget* editor = tree_->indexWidget(current.siblingAtColumn(c));
        if (!editor)
            continue;
        QAbstractItemDelegate* delegate = tree_->itemDelegate();
        // commitData runs setModelData, which writes the text into the row's fields; closeEditor
        // then closes the editor.
        emit delegate->commitData(editor);
        emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

bool GridList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == tree_->viewport() && event->type() == QEvent::MouseMove)
        emit mouseMoved();
    // Events pass on unchanged; the filter only watches.
    return QWidget::eventFilter(watched, event);
}

} // namespace commandbar

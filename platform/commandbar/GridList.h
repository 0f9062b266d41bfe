#pragma once
// A list box shown as a grid: each row is given as one text whose cells are
// separated by tab characters ("a\tb\tc"), under a header of column captions.
//
// A row keeps every field it was given, also fields beyond the last column:
// they are not shown, but list() and cellText() read them back by position.
// Without setColumns the grid shows as many columns as its widest row.
// Columns are counted from 0; a column of width 0 is hidden and comes back
// when it is given a width again. Column kinds:
//   Text   the cell's text; edited in place when the column is editable.
//   Check  a tick box; the cell reads "1" when ticked and "0" when not, and
//          a row given "1" there starts ticked. The diver ticks it directly.
//   Date   a date in the grid's date pattern; edited with a date box when
//          the column is editable.
// listIndex is the selected row, -1 for none. Reading a row or cell that does
// not exist gives the empty text; changing or removing one throws
// std::out_of_range. Setting anything from code raises no signal.
#include <QPoint>
#include <QStringList>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace commandbar {

class GridList : public QWidget {
    Q_OBJECT
public:
    enum class ColumnKind { Text, Check, Date };

    explicit GridList(QWidget* parent = nullptr);
    ~GridList() override;

    // Columns
    void setColumns(const QStringList& captions);
    int columnCount() const;
    QString columnCaption(int column) const;
    void setColumnCaption(int column, const QString& caption);
    int columnWidth(int column) const;          // 0 while hidden
    void setColumnWidth(int column, int width);  // in pixels; 0 hides
    // Widens every shown column that is narrower than its caption or one of
    // its cells' texts, so nothing a diver reads is cut; wider columns stay.
    void fitColumnsToText();
    // The width the grid needs to show every shown column whole, with its
    // frame and room for a vertical scroll bar.
    int wholeWidth() const;
    ColumnKind columnKind(int column) const;
    void setColumnKind(int column, ColumnKind kind);
    void setColumnEditable(int column, bool editable);
    // The most characters the in-place editor of a Text column takes; 0 (the
    // start value) for no limit.
    void setColumnMaxLength(int column, int length);
    // The order of day, month and year in Date cells, as the program writes
    // it: "mm/dd/yyyy" or "dd/mm/yyyy" (m is the month).
    void setDatePattern(const QString& pattern);
    QString datePattern() const { return datePattern_; }

    // Rows
    void addItem(const QString& row);
    // Many rows at once, as addItem() would add them one after another; the
    // view takes them in one insertion.
    void addItems(const QStringList& rows);
    // The same with each row's fields apart (no tabs joined and split again).
    void addRows(const QList<QStringList>& rows);
    void removeItem(int row);
    void clear();
    int listCount() const;
    QString list(int row) const;                 // the row's fields joined by tabs
    QString cellText(int row, int column) const;
    void setCellText(int row, int column, const QString& text);
    int listIndex() const;
    void setListIndex(int row);                  // -1 selects none

    // Holds redrawing off while on, around a bulk change.
    void setUpdating(bool on);
    // Hands what an editor still open holds to its cell, as leaving it
    // does, and closes it: also while a calendar it opened has the focus.
    void commitEditor();

    QTreeWidget* treeWidget() const { return tree_; }

signals:
    void clicked(int row);
    void doubleClicked(int row);
    void selectionChanged(int row);   // the diver selected another row (mouse or keys)
    void mousePressed(Qt::MouseButton button, const QPoint& globalPos);
    void mouseMoved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GridListDelegate;
    QTreeWidgetItem* rowItem(int row) const;   // throws std::out_of_range
    void showRow(QTreeWidgetItem* item);
    void ensureColumns(int count);
    void cellEdited(QTreeWidgetItem* item, int column, const QString& text);
    QString qtDateFormat() const;

    QTreeWidget* tree_;
    bool declared_ = false;
    QList<ColumnKind> kinds_;
    QList<bool> editable_;
    QList<int> maxLengths_;
    QList<int> widths_;        // the width a hidden column comes back with
    QString datePattern_ = QStringLiteral("mm/dd/yyyy");
    bool settingRows_ = false;
    bool closing_ = false;
};

} // namespace commandbar

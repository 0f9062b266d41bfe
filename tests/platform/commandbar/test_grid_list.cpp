// The grid list: rows from tab-separated texts, columns hidden by width 0,
// the selected row, a tick column and cells edited in place.
#include "platform/commandbar/GridList.h"
#include "tests/platform/commandbar/CommandBarTestUtil.h"

#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace commandbar;

namespace {

QModelIndex cell(GridList& grid, int row, int column)
{
    // A model index for a cell, used to find its rectangle on the screen.
    return grid.treeWidget()->model()->index(row, column);
}

// Ten columns and rows of eleven fields, the last one without a column.
void buildDivesList(GridList& grid)
{
    // Ten columns, while each row carries eleven fields; the eleventh, a date, has no column.
    grid.setColumns({"DIVEID", "LTD #", "Date", "Time", "PDC Dive #", "PDC Model", "Dive Mode", "Location",
                     "Dive Site", "DateString"});
    // Width 0 hides the ID column and the DateString column.
    grid.setColumnWidth(0, 0);
    grid.setColumnWidth(9, 0);
    grid.addItem("17\t1\t01/02/2023\t10:30\t1\tQ1\tNormal, Air\tBonaire\tSalt Pier\t4711\t2023/01/02");
    // Empty fields between tabs are kept, so Location and Dive Site stay empty instead of the
    // later fields moving left.
    grid.addItem("18\t2\t01/02/2023\t14:00\t2\tQ1\tNormal, Nitrox\t\t\t4711\t2023/01/02");
    grid.addItem("20\t3\t01/03/2023\t09:15\t\tManual\tGauge\t\t\t\t2023/01/03");
}

} // namespace

TEST(GridList, RowsAreSplitAtTabsAndKeepEveryField)
{
    GridList grid;
    buildDivesList(grid);
    EXPECT_EQ(grid.listCount(), 3);
    EXPECT_EQ(grid.columnCount(), 10);
    // Column 8 is Dive Site.
    EXPECT_EQ(grid.cellText(0, 8), "Salt Pier");
    EXPECT_EQ(grid.cellText(1, 7), "");
    // Field 10 lies past the last column and is still read by its position in the row.
    EXPECT_EQ(grid.cellText(2, 10), "2023/01/03");   // past the last column, read by position
    // list returns the whole row as it was added, including the field that has no column.
    EXPECT_EQ(grid.list(1), "18\t2\t01/02/2023\t14:00\t2\tQ1\tNormal, Nitrox\t\t\t4711\t2023/01/02");
    EXPECT_EQ(grid.treeWidget()->topLevelItem(0)->text(5), "Q1");

    // Rows and cells that are not there read as empty text.
    const struct { int row; int column; } missing[] = {{-1, 0}, {3, 0}, {0, 11}, {0, -1}};
    for (const auto& m : missing) {
        SCOPED_TRACE(testing::Message() << m.row << "," << m.column);
        EXPECT_EQ(grid.cellText(m.row, m.column), "");
    }
    EXPECT_EQ(grid.list(-1), "");
    EXPECT_EQ(grid.list(3), "");

    // A row of one field, and an empty row, keep their shape.
    grid.addItem("21");
    // A row with no fields is kept, and list returns it as empty text.
    grid.addItem("");
    EXPECT_EQ(grid.list(3), "21");
    EXPECT_EQ(grid.cellText(3, 1), "");
    EXPECT_EQ(grid.list(4), "");
}

TEST(GridList, WithoutDeclaredColumnsTheWidestRowDecides)
{
    GridList grid;
    grid.addItem("a\tb");
    // Without setColumns the column count grows to fit the widest row: 2 after "a\tb", then 3
    // after "c\td\te".
    EXPECT_EQ(grid.columnCount(), 2);
    grid.addItem("c\td\te");
    EXPECT_EQ(grid.columnCount(), 3);
    EXPECT_EQ(grid.treeWidget()->topLevelItem(1)->text(2), "e");
    // With no declared columns there are no captions, so the header is hidden.
    EXPECT_TRUE(grid.treeWidget()->isHeaderHidden());
}

TEST(GridList, WidthZeroHidesAColumnUntilItGetsAWidthAgain)
{
    GridList grid;
    buildDivesList(grid);
    EXPECT_EQ(grid.columnWidth(0), 0);
    EXPECT_TRUE(grid.treeWidget()->isColumnHidden(0));
    EXPECT_FALSE(grid.treeWidget()->isColumnHidden(1));

    grid.setColumnWidth(3, 70);
    EXPECT_EQ(grid.columnWidth(3), 70);
    // Width 0 hides the column, but its data stays readable.
    grid.setColumnWidth(3, 0);
    EXPECT_EQ(grid.columnWidth(3), 0);
    EXPECT_EQ(grid.cellText(0, 3), "10:30");   // hidden, not gone
    // Any width above 0 shows the column again.
    grid.setColumnWidth(3, 55);
    EXPECT_EQ(grid.columnWidth(3), 55);
    EXPECT_FALSE(grid.treeWidget()->isColumnHidden(3));

    grid.setColumnCaption(2, "Datum");
    EXPECT_EQ(grid.columnCaption(2), "Datum");
    EXPECT_EQ(grid.treeWidget()->headerItem()->text(2), "Datum");
    // Reading the caption of a column that is not there gives empty text, but setting a width or a
    // caption out of range throws std::out_of_range.
    EXPECT_EQ(grid.columnCaption(12), "");
    EXPECT_THROW(grid.setColumnWidth(10, 5), std::out_of_range);
    EXPECT_THROW(grid.setColumnCaption(-1, "x"), std::out_of_range);
}

TEST(GridList, ListIndexIsTheSelectedRow)
{
    GridList grid;
    buildDivesList(grid);
    QSignalSpy changes(&grid, &GridList::selectionChanged);

    // -1 means that no row is selected.
    EXPECT_EQ(grid.listIndex(), -1);
    EXPECT_EQ(grid.cellText(grid.listIndex(), 0), "");   // no row selected reads as nothing
    grid.setListIndex(2);
    EXPECT_EQ(grid.listIndex(), 2);
    EXPECT_EQ(grid.cellText(grid.listIndex(), 0), "20");
    grid.setListIndex(0);
    EXPECT_EQ(grid.listIndex(), 0);
    // -1 is accepted and clears the selection; 3 is past the last of three rows and throws.
    grid.setListIndex(-1);
    EXPECT_EQ(grid.listIndex(), -1);
    EXPECT_THROW(grid.setListIndex(3), std::out_of_range);
    // Selection set from code emits no selectionChanged.
    EXPECT_EQ(changes.count(), 0);   // code raises nothing

    grid.setListIndex(1);
    // With row 1 selected, removing row 0 moves row "18" to position 0, and listIndex follows it.
    grid.removeItem(0);
    EXPECT_EQ(grid.listCount(), 2);
    EXPECT_EQ(grid.cellText(0, 0), "18");
    EXPECT_EQ(grid.listIndex(), 0);   // the selected row moved up with the others
    // Only two rows are left, so index 2 is out of range.
    EXPECT_THROW(grid.removeItem(2), std::out_of_range);
    grid.clear();
    EXPECT_EQ(grid.listCount(), 0);
    EXPECT_EQ(grid.listIndex(), -1);
    EXPECT_EQ(changes.count(), 0);
}

TEST(GridList, TheDiversClicksAndKeysAreReported)
{
    GridList grid;
    buildDivesList(grid);
    ASSERT_TRUE(cbtest::showAndWait(grid));
    QSignalSpy clicks(&grid, &GridList::clicked);
    QSignalSpy changes(&grid, &GridList::selectionChanged);
    QSignalSpy doubles(&grid, &GridList::doubleClicked);
    QSignalSpy presses(&grid, &GridList::mousePressed);

    // One click on row 1 emits clicked(1), selectionChanged(1) and one mousePressed.
    cbtest::click(grid.treeWidget(), cell(grid, 1, 2));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 1);
    EXPECT_EQ(grid.listIndex(), 1);
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toInt(), 1);
    EXPECT_EQ(presses.count(), 1);

    grid.treeWidget()->setFocus();
    // The arrow key changes the selection to row 2 and reports it, but emits no clicked.
    QTest::keyClick(grid.treeWidget(), Qt::Key_Down);
    EXPECT_EQ(grid.listIndex(), 2);
    EXPECT_EQ(changes.last().at(0).toInt(), 2);
    EXPECT_EQ(clicks.count(), 1);

    // Double-clicking row 0 emits doubleClicked(0); no editor opens because no column is editable.
    cbtest::doubleClick(grid.treeWidget(), cell(grid, 0, 1));
    ASSERT_EQ(doubles.count(), 1);
    EXPECT_EQ(doubles.at(0).at(0).toInt(), 0);
    EXPECT_EQ(grid.treeWidget()->findChild<QLineEdit*>(), nullptr);   // no column is editable here

    QTest::mouseClick(grid.treeWidget()->viewport(), Qt::RightButton, Qt::NoModifier,
                      grid.treeWidget()->visualRect(cell(grid, 2, 1)).center());
    EXPECT_EQ(presses.last().at(0).value<Qt::MouseButton>(), Qt::RightButton);
}

TEST(GridList, ATickColumnReadsOneOrZero)
{
    GridList grid;
    // Column 5 is the tick column; columns 6 to 9 are hidden, and the rows carry nine fields, so
    // column 9 stays empty.
    grid.setColumns({"LTD #", "Date", "Time", "Dive #", "PDC Model", "Select", "Dive ID", "Model ID", "SerialNo", ""});
    grid.setColumnKind(5, GridList::ColumnKind::Check);
    for (int c = 0; c < 5; ++c)
        grid.setColumnWidth(c, 60);
    for (int c = 6; c < 10; ++c)
        grid.setColumnWidth(c, 0);
    grid.addItem("1\t01/02/2023\t10:30\t1\tQ1\t0\t17\t6865\t4711");
    grid.addItem("2\t01/02/2023\t14:00\t2\tQ1\t1\t18\t6865\t4711");
    ASSERT_TRUE(cbtest::showAndWait(grid));

    QTreeWidget* tree = grid.treeWidget();
    // The field "0" shows unticked and "1" ticked, and the cell shows no text.
    EXPECT_EQ(tree->topLevelItem(0)->checkState(5), Qt::Unchecked);
    EXPECT_EQ(tree->topLevelItem(1)->checkState(5), Qt::Checked);
    EXPECT_EQ(tree->topLevelItem(1)->text(5), "");

    // All and None as the program does them.
    for (int row = 0; row < grid.listCount(); ++row)
        grid.setCellText(row, 5, "1");
    EXPECT_EQ(tree->topLevelItem(0)->checkState(5), Qt::Checked);
    grid.setCellText(1, 5, "0");
    EXPECT_EQ(tree->topLevelItem(1)->checkState(5), Qt::Unchecked);

    // The diver ticks and unticks a box.
    QStyleOptionViewItem option;
    option.initFrom(tree);
    option.rect = tree->visualRect(cell(grid, 1, 5));
    // Only the tick box is set as a feature, since the cell shows no text; the style then gives
    // the rectangle where the box is drawn.
    option.features = QStyleOptionViewItem::HasCheckIndicator;
    const QPoint box = tree->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, tree).center();
    // The first click turns the field into "1", the second back into "0".
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(grid.cellText(1, 5), "1");
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    EXPECT_EQ(grid.cellText(1, 5), "0");
    // The field stays at position 5 of the row text, so list shows the "0" in place.
    EXPECT_EQ(grid.list(1), "2\t01/02/2023\t14:00\t2\tQ1\t0\t18\t6865\t4711");
}

TEST(GridList, EditableCellsAreEditedInPlace)
{
    GridList grid;
    grid.setColumns({"ID", "UserID", "Date", "Level", "Agency", "Certification Number", "Instructor"});
    grid.setColumnWidth(0, 0);
    grid.setColumnWidth(1, 0);
    grid.setColumnKind(2, GridList::ColumnKind::Date);
    // In this pattern "mm" is read as the month, as the expected date of 2 January 2023 from
    // "02/01/2023" shows.
    grid.setDatePattern("dd/mm/yyyy");
    // Columns 2 to 6 are editable; the hidden ID columns are not.
    for (int c = 2; c < 7; ++c)
        grid.setColumnEditable(c, true);
    grid.addItem("5\t0\t02/01/2023\tOpen Water\tPADI\t123\tAnn");
    ASSERT_TRUE(cbtest::showAndWait(grid));
    QTreeWidget* tree = grid.treeWidget();

    cbtest::doubleClick(tree, cell(grid, 0, 3));
    auto* line = tree->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "Open Water");
    // Selecting all first makes the typed text replace the old value.
    line->selectAll();
    QTest::keyClicks(line, "Advanced");
    QTest::keyClick(line, Qt::Key_Return);
    // The grid reports the committed edit only after the editor has closed, so queued events must
    // run before the check.
    cbtest::settle();
    EXPECT_EQ(grid.cellText(0, 3), "Advanced");
    EXPECT_EQ(grid.list(0), "5\t0\t02/01/2023\tAdvanced\tPADI\t123\tAnn");

    // The date box reads and writes the grid's pattern, day first here.
    cbtest::doubleClick(tree, cell(grid, 0, 2));
    auto* date = tree->findChild<QDateEdit*>();
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->date(), QDate(2023, 1, 2));
    date->setDate(QDate(2024, 3, 9));
    QTest::keyClick(date, Qt::Key_Return);
    cbtest::settle();
    // 9 March 2024 is written back day first as "09/03/2024".
    EXPECT_EQ(grid.cellText(0, 2), "09/03/2024");
}

TEST(GridList, TheUpdateBracketHoldsRedrawing)
{
    GridList grid;
    // The update bracket turns off redrawing of the tree until setUpdating(false) turns it back
    // on; rows added meanwhile are all kept.
    grid.setUpdating(true);
    EXPECT_FALSE(grid.treeWidget()->updatesEnabled());
    for (int i = 0; i < 100; ++i)
        grid.addItem(QString("%1\trow").arg(i));
    grid.setUpdating(false);
    EXPECT_TRUE(grid.treeWidget()->updatesEnabled());
    EXPECT_EQ(grid.listCount(), 100);
    EXPECT_EQ(grid.cellText(99, 0), "99");
}

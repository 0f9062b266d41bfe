// The property grid: rows under group headings, keys that ignore letter
// case, typed values, drop-down entries and panels, and events only for what
// the diver does.
#include "platform/commandbar/PropertyGrid.h"
#include "tests/platform/commandbar/CommandBarTestUtil.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace commandbar;
using cbtest::keysOf;

namespace {

void build(PropertyGrid& grid)
{
    grid.add("PERSONAL GROUP", ItemType::Group, "PERSONAL");
    grid.add("NAME", ItemType::TextBox, "Name:\t");
    grid.add("ZipCode", ItemType::TextBox, "Postal code:\t");
    grid.add("COUNTRY", ItemType::DropDown, "Country:\t");
    grid.add("LICENSES", ItemType::DropDown, "Certification:\t");
    grid.add(QString(), ItemType::Separator);
    grid.add("CONFIG", ItemType::Group, "CONFIGURATION");
    grid.add("BLTN", ItemType::TextBox, "First dive number:");
    grid.add("Time", ItemType::Label, "Time\t");
    for (const char* country : {"Belize", "Egypt", "Malta"})
        grid.item("COUNTRY").addEntry(QString(), country);
}

QTreeWidgetItem* rowOf(PropertyGrid& grid, const QString& key)
{
    // Rows are found through the tree by caption; captions are unique here.
    const QString caption = QString(grid.item(key).caption()).remove(QLatin1Char('\t'));
    const auto found = grid.treeWidget()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive, 0);
    return found.isEmpty() ? nullptr : found.first();
}

QModelIndex valueCell(PropertyGrid& grid, const QString& key)
{
    QTreeWidgetItem* row = rowOf(grid, key);
    return grid.treeWidget()->model()->index(row->parent() ? row->parent()->indexOfChild(row) : 0, 1,
                                             row->parent() ? grid.treeWidget()->indexFromItem(row->parent())
                                                           : QModelIndex());
}

// Built, shown and made the active window, its name row holding "Ann".
bool showActive(PropertyGrid& grid)
{
    build(grid);
    if (!cbtest::showAndWait(grid))
        return false;
    QApplication::setActiveWindow(&grid);
    grid.item("NAME").setValue("Ann");
    return true;
}

// Opens the edit box of a text row as a double click does.
QLineEdit* openEditor(PropertyGrid& grid, const QString& key)
{
    cbtest::doubleClick(grid.treeWidget(), valueCell(grid, key));
    return grid.treeWidget()->findChild<QLineEdit*>();
}

// Shows the box modally and answers it once it holds the focus, as the
// diver's answer comes; false when it never got the focus (answered all the
// same after a wait far past any window system's, so a slow machine can't
// turn lateness into a missing focus).
bool execAnsweredOnceFocused(QDialog& box)
{
    QTimer answer;
    QElapsedTimer waited;
    const qint64 patience = qint64(10000 * testsupport::kbWaitScale());
    bool focused = false;
    QObject::connect(&answer, &QTimer::timeout, &box, [&] {
        focused = QApplication::activeWindow() == &box;
        if (focused || waited.elapsed() > patience)
            box.accept();
    });
    waited.start();
    answer.start(10);
    box.exec();
    return focused;
}

} // namespace

TEST(PropertyGrid, RowsStandUnderTheGroupAddedBeforeThem)
{
    PropertyGrid grid;
    build(grid);
    QTreeWidget* tree = grid.treeWidget();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* personal = tree->topLevelItem(0);
    EXPECT_EQ(personal->text(0), "PERSONAL");
    EXPECT_TRUE(personal->isExpanded());
    ASSERT_EQ(personal->childCount(), 5);   // four rows and the separator
    EXPECT_EQ(personal->child(1)->text(0), "Postal code:");   // the trailing tab is not drawn
    EXPECT_EQ(grid.item("ZIPCODE").caption(), "Postal code:\t");   // but kept
    EXPECT_EQ(tree->topLevelItem(1)->child(0)->text(0), "First dive number:");
    EXPECT_EQ(grid.item("BLTN").parentKey(), "CONFIG");
    EXPECT_EQ(grid.item("NAME").parentKey(), "PERSONAL GROUP");
    EXPECT_EQ(grid.keys(), (QStringList{"PERSONAL GROUP", "NAME", "ZipCode", "COUNTRY", "LICENSES", "CONFIG",
                                        "BLTN", "Time"}));
    EXPECT_THROW(grid.add("Other", ItemType::Check), std::invalid_argument);
}

TEST(PropertyGrid, ValuesSetFromCodeShowAndRaiseNothing)
{
    PropertyGrid grid;
    build(grid);
    QSignalSpy changes(&grid, &PropertyGrid::itemChanged);
    QSignalSpy clicks(&grid, &PropertyGrid::itemClicked);
    QSignalSpy drops(&grid, &PropertyGrid::dropDownRequested);

    grid.item("zipcode").setValue("12345");
    grid.item("BLTN").setValue(101);
    grid.item("COUNTRY").setValue("Malta");
    grid.item("Time").setValue("24");
    grid.item("NAME").setCaption("Full name:\t");
    grid.item("NAME").setEnabled(false);
    grid.item("NAME").setToolTip("tip");
    grid.item("LICENSES").setVisible(false);
    grid.item("BLTN").setSelected(true);
    cbtest::settle();

    EXPECT_EQ(rowOf(grid, "ZIPCODE")->text(1), "12345");
    EXPECT_EQ(rowOf(grid, "BLTN")->text(1), "101");
    EXPECT_EQ(grid.item("BLTN").text(), "101");
    EXPECT_EQ(rowOf(grid, "COUNTRY")->text(1), "Malta");
    EXPECT_EQ(rowOf(grid, "NAME")->text(0), "Full name:");
    EXPECT_FALSE(rowOf(grid, "NAME")->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(rowOf(grid, "LICENSES")->isHidden());
    EXPECT_EQ(grid.currentKey(), "BLTN");
    EXPECT_TRUE(grid.item("BLTN").isSelected());
    EXPECT_EQ(changes.count() + clicks.count() + drops.count(), 0);
}

TEST(PropertyGrid, ATypedValueIsReportedOnceWhenTheEditIsCommitted)
{
    PropertyGrid grid;
    build(grid);
    ASSERT_TRUE(cbtest::showAndWait(grid));
    grid.item("NAME").setValue("Ann");
    QSignalSpy changes(&grid, &PropertyGrid::itemChanged);

    QLineEdit* editor = openEditor(grid, "NAME");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Ann");
    editor->selectAll();
    QTest::keyClicks(editor, "Bob");
    EXPECT_EQ(grid.item("NAME").text(), "Bob");   // follows the box while typing
    EXPECT_EQ(changes.count(), 0);
    QTest::keyClick(editor, Qt::Key_Return);
    cbtest::settle();
    EXPECT_EQ(keysOf(changes), QStringList{"NAME"});
    EXPECT_EQ(rowOf(grid, "NAME")->text(1), "Bob");

    // Committing the value the row already held reports nothing.
    editor = openEditor(grid, "NAME");
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Return);
    cbtest::settle();
    EXPECT_EQ(changes.count(), 1);
}

TEST(PropertyGrid, AKeyReleaseHandlerSeesTheTypedTextAndCanPutTheOldValueBack)
{
    PropertyGrid grid;
    build(grid);
    ASSERT_TRUE(cbtest::showAndWait(grid));
    grid.item("BLTN").setValue("1");
    QSignalSpy changes(&grid, &PropertyGrid::itemChanged);
    QStringList seen;
    QObject::connect(&grid, &PropertyGrid::keyReleased, &grid, [&](int) {
        if (grid.currentKey() != "BLTN")
            return;
        const QString typed = grid.item("BLTN").text();
        seen.append(typed);
        if (typed.toLongLong() > 999999)
            grid.item("BLTN").setValue("1");   // refused: back to the value in force
    });

    QLineEdit* editor = openEditor(grid, "BLTN");
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "1234567");
    EXPECT_EQ(seen, (QStringList{"1", "12", "123", "1234", "12345", "123456", "1234567"}));
    EXPECT_EQ(editor->text(), "1");   // the box shows the value put back
    EXPECT_EQ(grid.item("BLTN").text(), "1");
    QTest::keyClick(editor, Qt::Key_Return);
    cbtest::settle();
    EXPECT_EQ(changes.count(), 0);   // the diver's text never stood
    EXPECT_EQ(rowOf(grid, "BLTN")->text(1), "1");
}

// Escape ends an edit with nothing kept, in each kind of box the grid opens
// on a row: the row's value is the one it had when the box opened (or the
// one a handler put back meanwhile), nothing is raised, and a handler
// reading the row at Escape's release sees that value. The grid goes on
// taking edits afterwards.
TEST(PropertyGrid, EscapeEndsAnEditWithNothingKept)
{
    const struct {
        const char* name;
        const char* key;
        Qt::Key opens; // on the row selected
        std::function<void(QLineEdit*)> type; // in the box opened; none for a drop-down's entries
        const char* kept;
    } cases[] = {
        {"a text row typed into", "NAME", Qt::Key_F2,
         [](QLineEdit* editor) { QTest::keyClicks(editor, "Typed then Escape"); }, "Ann"},
        {"a text row emptied", "NAME", Qt::Key_F2,
         [](QLineEdit* editor) {
             QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(editor, Qt::Key_Backspace);
         },
         "Ann"},
        {"a text row opened by a typed letter", "NAME", Qt::Key_Z, [](QLineEdit*) {}, "Ann"},
        // The handler puts 7 back for the seventh digit; the eighth follows it.
        {"a text row whose handler put a value back", "BLTN", Qt::Key_F2,
         [](QLineEdit* editor) {
             editor->selectAll();
             QTest::keyClicks(editor, "12345678");
         },
         "7"},
        {"a drop-down row's entries", "COUNTRY", Qt::Key_F4, nullptr, "Egypt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyGrid grid;
        ASSERT_TRUE(showActive(grid));
        grid.item("BLTN").setValue("1");
        grid.item("COUNTRY").setValue("Egypt");
        QSignalSpy changes(&grid, &PropertyGrid::itemChanged);
        QStringList seenAtEscape;
        QObject::connect(&grid, &PropertyGrid::keyReleased, &grid, [&](int key) {
            if (grid.item("BLTN").text().toLongLong() > 999999)
                grid.item("BLTN").setValue("7");
            if (key == Qt::Key_Escape)
                seenAtEscape << grid.item(c.key).text();
        });
        cbtest::click(grid.treeWidget(), grid.treeWidget()->indexFromItem(rowOf(grid, c.key), 0));
        grid.treeWidget()->setFocus();
        QTest::keyClick(grid.treeWidget(), c.opens);
        if (c.type) {
            auto* editor = grid.treeWidget()->findChild<QLineEdit*>();
            ASSERT_NE(editor, nullptr);
            c.type(editor);
            ASSERT_NE(grid.item(c.key).text(), c.kept) << "the row follows the box";
            QTest::keyClick(editor, Qt::Key_Escape);
        } else {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            auto* list = popup->findChild<QListWidget*>();
            ASSERT_NE(list, nullptr);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Escape);
            cbtest::settle();
            ASSERT_EQ(QApplication::activePopupWidget(), nullptr);
        }
        cbtest::settle();
        EXPECT_EQ(grid.item(c.key).text(), c.kept);
        EXPECT_EQ(rowOf(grid, c.key)->text(1), c.kept);
        EXPECT_EQ(changes.count(), 0);
        if (grid.item(c.key).type() == ItemType::TextBox) {
            EXPECT_EQ(seenAtEscape, QStringList{c.kept});
        }

        // The next edit is taken as ever.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Offscreen leaves no window active once a pop-up has closed; a
        // window system gives the grid's window the focus back.
        QApplication::setActiveWindow(&grid);
        QLineEdit* editor = openEditor(grid, "NAME");
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), "Ann");
        editor->selectAll();
        QTest::keyClicks(editor, "Bob");
        QTest::keyClick(editor, Qt::Key_Return);
        cbtest::settle();
        EXPECT_EQ(keysOf(changes), QStringList{"NAME"});
        EXPECT_EQ(grid.item("NAME").text(), "Bob");
    }
}

// A handler that refuses a typed value with a message box: the box takes the
// focus, the view closes the edit box in the box's event loop, and the edit
// box must outlive the key it is still delivering.
TEST(PropertyGrid, AKeyHandlerMayPutUpAModalBoxWhileTheEditBoxIsOpen)
{
    PropertyGrid grid;
    build(grid);
    ASSERT_TRUE(cbtest::showAndWait(grid));
    grid.item("BLTN").setValue("1");

    QLineEdit* opened = openEditor(grid, "BLTN");
    ASSERT_NE(opened, nullptr);
    QPointer<QLineEdit> editor = opened;
    bool inHandler = false;
    bool deletedInHandler = false;
    QObject::connect(editor, &QObject::destroyed, [&] { deletedInHandler = deletedInHandler || inHandler; });
    int boxes = 0;
    QObject::connect(&grid, &PropertyGrid::keyReleased, &grid, [&](int) {
        if (grid.item("BLTN").text().toLongLong() <= 999999)
            return;
        inHandler = true;
        QDialog box(&grid);
        execAnsweredOnceFocused(box);
        ++boxes;
        grid.item("BLTN").setValue("1");
        inHandler = false;
    });

    editor->setText("123456");
    QTest::keyClick(editor, Qt::Key_7);
    EXPECT_EQ(boxes, 1);
    EXPECT_FALSE(deletedInHandler);
    cbtest::settle();
    EXPECT_TRUE(editor.isNull());   // deleted once the key was delivered, not leaked
    EXPECT_EQ(grid.item("BLTN").text(), "1");
    EXPECT_EQ(rowOf(grid, "BLTN")->text(1), "1");
}

// Some window systems take the focus from the window before they give it to
// the question that takes it, so the edit box closes with no window active.
// A question of the program's, open or still on its way, raises nothing; the
// grid's own window getting the focus back (the diver went to another program
// and came back) raises the change, once.
TEST(PropertyGrid, AnEditClosedWithNoWindowActiveCountsWhereTheFocusLands)
{
    enum class Road { QuestionUpFirst, QuestionAfter, BackHere };
    const struct {
        const char* name;
        Road road;
        QStringList changes;
    } cases[] = {
        {"a question shown, then the focus leaves the window", Road::QuestionUpFirst, {}},
        {"the focus leaves the window, then a question takes it", Road::QuestionAfter, {}},
        {"the focus leaves the window and comes back", Road::BackHere, {"NAME"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PropertyGrid grid;
        ASSERT_TRUE(showActive(grid));
        QSignalSpy changes(&grid, &PropertyGrid::itemChanged);
        QLineEdit* editor = openEditor(grid, "NAME");
        ASSERT_NE(editor, nullptr);
        editor->selectAll();
        QTest::keyClicks(editor, "Bob");

        QDialog box(&grid);
        box.setModal(true);
        if (c.road == Road::QuestionUpFirst) {
            // Shown, and not yet given the focus by the window system.
            box.show();
            ASSERT_TRUE(editor->isVisible());
        }
        QApplication::setActiveWindow(nullptr);
        ASSERT_FALSE(editor->isVisible());
        cbtest::settle();
        if (c.road == Road::QuestionAfter) {
            EXPECT_EQ(changes.count(), 0) << "nothing is raised before the focus lands";
            EXPECT_TRUE(execAnsweredOnceFocused(box)) << "the question never had the focus";
        } else if (c.road == Road::QuestionUpFirst) {
            box.accept();
        }
        cbtest::settle();
        QApplication::setActiveWindow(&grid);
        cbtest::settle();
        EXPECT_EQ(keysOf(changes), c.changes);
        EXPECT_EQ(grid.item("NAME").text(), "Bob");
        EXPECT_EQ(rowOf(grid, "NAME")->text(1), "Bob");
    }
}

// A click elsewhere in the window takes the focus from the edit box on its
// press, and its release may ask a question before the change the closing
// box raised has gone out (a window system delivers the press with its
// release). The change then counts as closed by that question: raised
// nothing, the row keeps the text.
TEST(PropertyGrid, AnEditClosedByAClickThatAsksAQuestionRaisesNothing)
{
    QWidget window;
    auto* grid = new PropertyGrid(&window);
    auto* button = new QPushButton("Dive", &window);
    auto* column = new QVBoxLayout(&window);
    column->addWidget(button);
    column->addWidget(grid);
    build(*grid);
    ASSERT_TRUE(cbtest::showAndWait(window));
    QApplication::setActiveWindow(&window);
    grid->item("NAME").setValue("Ann");
    QSignalSpy changes(grid, &PropertyGrid::itemChanged);
    int asked = 0;
    QObject::connect(button, &QPushButton::clicked, &window, [&] {
        QDialog box(&window);
        execAnsweredOnceFocused(box);
        ++asked;
        EXPECT_EQ(changes.count(), 0) << "raised while the question was open";
    });
    QLineEdit* editor = openEditor(*grid, "NAME");
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "Bob");

    QTest::mouseClick(button, Qt::LeftButton);
    cbtest::settle();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(grid->item("NAME").text(), "Bob");
    EXPECT_EQ(rowOf(*grid, "NAME")->text(1), "Bob");
}

TEST(PropertyGrid, OnlyTextRowsOpenAnEditBox)
{
    PropertyGrid grid;
    build(grid);
    ASSERT_TRUE(cbtest::showAndWait(grid));
    for (const char* key : {"Time", "PERSONAL GROUP"}) {
        SCOPED_TRACE(key);
        cbtest::doubleClick(grid.treeWidget(), valueCell(grid, key));
        EXPECT_EQ(grid.treeWidget()->findChild<QLineEdit*>(), nullptr);
    }
    grid.item("NAME").setEnabled(false);
    cbtest::doubleClick(grid.treeWidget(), valueCell(grid, "NAME"));
    EXPECT_EQ(grid.treeWidget()->findChild<QLineEdit*>(), nullptr);

    // A double click on the caption edits the value, never the caption.
    grid.item("NAME").setEnabled(true);
    QTreeWidgetItem* row = rowOf(grid, "NAME");
    cbtest::doubleClick(grid.treeWidget(), grid.treeWidget()->indexFromItem(row, 0));
    auto* editor = grid.treeWidget()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, "X");
    QTest::keyClick(editor, Qt::Key_Return);
    cbtest::settle();
    EXPECT_EQ(row->text(0), "Name:");
    EXPECT_EQ(row->text(1), "X");
}

TEST(PropertyGrid, PickingAnEntrySetsTheValueToItsCaption)
{
    PropertyGrid grid;
    build(grid);
    ASSERT_TRUE(cbtest::showAndWait(grid));
    QSignalSpy changes(&grid, &PropertyGrid::itemChanged);
    QSignalSpy clicks(&grid, &PropertyGrid::itemClicked);
    QSignalSpy requests(&grid, &PropertyGrid::dropDownRequested);
    QSignalSpy closed(&grid, &PropertyGrid::dropDownClosed);

    cbtest::click(grid.treeWidget(), valueCell(grid, "COUNTRY"));
    EXPECT_EQ(keysOf(clicks), QStringList{"COUNTRY"});
    EXPECT_EQ(keysOf(requests), QStringList{"COUNTRY"});
    QWidget* popup = QApplication::activePopupWidget();
    ASSERT_NE(popup, nullptr);
    auto* list = popup->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(1)->text(), "Egypt");

    cbtest::click(list, list->model()->index(1, 0));
    EXPECT_EQ(grid.item("COUNTRY").text(), "Egypt");
    EXPECT_EQ(rowOf(grid, "COUNTRY")->text(1), "Egypt");
    EXPECT_EQ(keysOf(changes), QStringList{"COUNTRY"});
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(closed.count(), 0);   // the grid's own list is no panel of the program's
}

TEST(PropertyGrid, ARowsDropDownShowsThePanelTheHandlerGives)
{
    PropertyGrid grid;
    build(grid);
    ASSERT_TRUE(cbtest::showAndWait(grid));
    QSignalSpy changes(&grid, &PropertyGrid::itemChanged);
    QSignalSpy closed(&grid, &PropertyGrid::dropDownClosed);
    QPointer<QLabel> panel;
    QObject::connect(&grid, &PropertyGrid::dropDownRequested, &grid, [&](const QString& key) {
        if (key.compare("licenses", Qt::CaseInsensitive) == 0) {
            panel = new QLabel("cards");
            grid.showDropDownPanel(panel);
        }
    });

    cbtest::click(grid.treeWidget(), valueCell(grid, "LICENSES"));
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(grid.dropDownPanel(), panel.data());
    grid.closeDropDown();
    EXPECT_EQ(keysOf(closed), QStringList{"LICENSES"});
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull());
    EXPECT_EQ(changes.count(), 0);

    // A row whose handler gives no panel shows its entries instead.
    cbtest::click(grid.treeWidget(), valueCell(grid, "COUNTRY"));
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    EXPECT_NE(QApplication::activePopupWidget()->findChild<QListWidget*>(), nullptr);
    grid.closeDropDown();
    EXPECT_EQ(closed.count(), 1);
}

TEST(PropertyGrid, KeysAndClicksOnAnyRowAreReported)
{
    PropertyGrid grid;
    build(grid);
    ASSERT_TRUE(cbtest::showAndWait(grid));
    QSignalSpy clicks(&grid, &PropertyGrid::itemClicked);
    QSignalSpy pressed(&grid, &PropertyGrid::keyPressed);
    QSignalSpy moved(&grid, &PropertyGrid::mouseMoved);

    cbtest::click(grid.treeWidget(), grid.treeWidget()->indexFromItem(rowOf(grid, "PERSONAL GROUP"), 0));
    EXPECT_EQ(keysOf(clicks), QStringList{"PERSONAL GROUP"});
    EXPECT_EQ(grid.currentKey(), "PERSONAL GROUP");

    grid.treeWidget()->setFocus();
    QTest::keyClick(grid.treeWidget(), Qt::Key_Down);
    ASSERT_EQ(pressed.count(), 1);
    EXPECT_EQ(pressed.at(0).at(0).toInt(), int(Qt::Key_Down));
    EXPECT_EQ(grid.currentKey(), "NAME");

    // A letter opens the edit box and is counted once.
    pressed.clear();
    QTest::keyClick(grid.treeWidget(), Qt::Key_Z, Qt::NoModifier);
    EXPECT_EQ(pressed.count(), 1);

    QTest::mouseMove(grid.treeWidget()->viewport(), QPoint(10, 10));
    QTest::mouseMove(grid.treeWidget()->viewport(), QPoint(20, 30));
    EXPECT_GE(moved.count(), 1);
}

TEST(PropertyGrid, RemovingAGroupTakesItsRowsAndClearEmptiesTheGrid)
{
    PropertyGrid grid;
    build(grid);
    grid.remove("personal group");
    EXPECT_EQ(grid.keys(), (QStringList{"CONFIG", "BLTN", "Time"}));
    EXPECT_FALSE(grid.contains("COUNTRY"));
    EXPECT_EQ(grid.treeWidget()->topLevelItemCount(), 1);

    grid.remove("Time");
    EXPECT_EQ(grid.treeWidget()->topLevelItem(0)->childCount(), 1);
    EXPECT_THROW(grid.remove("Time"), KeyError);

    grid.clear();
    EXPECT_EQ(grid.count(), 0);
    EXPECT_EQ(grid.treeWidget()->topLevelItemCount(), 0);
    // Built again after a clear, rows go to the new groups only.
    grid.add("Group1", ItemType::Group, "Group");
    grid.add("Units", ItemType::DropDown, "Units\t");
    EXPECT_EQ(grid.item("Units").parentKey(), "Group1");
    EXPECT_EQ(grid.treeWidget()->topLevelItem(0)->childCount(), 1);
}

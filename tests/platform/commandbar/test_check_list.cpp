// The check list: rows placed by index, ticks by the diver and by code, the
// order of the mouse events, disabled rows and the single selected row.
#include "platform/commandbar/CheckList.h"
#include "tests/platform/commandbar/CommandBarTestUtil.h"

#include <QListWidget>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

using namespace commandbar;
using cbtest::keysOf;

namespace {

// Maps a key to its QListWidgetItem through the list's position for that key; this holds only
// because the list keeps its widget rows in the same order as its items, which
// RowsGoWhereTheirIndexPutsThem checks.
QListWidgetItem* rowOf(CheckList& list, const QString& key)
{
    return list.listWidget()->item(list.indexOf(key));
}

// Where the tick box of a row is drawn.
QPoint tickBox(CheckList& list, const QString& key)
{
    QListWidget* view = list.listWidget();
    QListWidgetItem* row = rowOf(list, key);
    // The option is built the way the view's delegate builds it, with a tick box, the display text
    // and the row's rectangle, so the style returns the same check-indicator rectangle it draws; a
    // click at its centre lands on the box, not on the caption.
    QStyleOptionViewItem option;
    option.initFrom(view);
    option.rect = view->visualItemRect(row);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = row->text();
    return view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, view).center();
}

QPoint caption(CheckList& list, const QString& key)
{
    const QRect rect = list.listWidget()->visualItemRect(rowOf(list, key));
    // A point 10 pixels in from the row's right edge, on its middle line, is on the row but away
    // from the tick box, which the style puts at the start of the row in a left-to-right layout.
    return QPoint(rect.right() - 10, rect.center().y());
}

void build(CheckList& list)
{
    // Keys "1", "2" and "4" leave a gap, so key and position differ: key "4" sits at position 2.
    list.add("1", "2023/01/02 - 10:30 - Dive 01");
    list.add("2", "2023/01/02 - 14:00 - Dive 02");
    list.add("4", "2023/01/03 - 09:15 - Dive 01");
}

} // namespace

TEST(CheckList, RowsGoWhereTheirIndexPutsThem)
{
    CheckList list;
    build(list);
    // A status row right below the row it belongs to.
    list.insert(list.indexOf("2") + 1, "1002", "Status: In queue.", ItemType::Label);
    // An index past the end appends.
    list.insert(99, "5", "2023/01/04 - 08:00 - Dive 01");
    // A negative index also appends, so "6" lands after "5".
    list.insert(-1, "6", "2023/01/05 - 08:00 - Dive 01");
    list.insert(0, "0", "first");
    // Trace: build gives 1,2,4; "1002" goes at indexOf("2")+1 = 2; "5" and "6" go to the end; "0"
    // goes to the front.
    EXPECT_EQ(list.keys(), (QStringList{"0", "1", "2", "1002", "4", "5", "6"}));
    // Each widget row must show the caption of the item at the same position, so the items and the
    // view stay in step.
    for (int i = 0; i < list.count(); ++i)
        EXPECT_EQ(list.listWidget()->item(i)->text(), list.itemAt(i).caption());

    list.remove("1002");
    EXPECT_EQ(list.keys(), (QStringList{"0", "1", "2", "4", "5", "6"}));
    EXPECT_EQ(list.listWidget()->count(), 6);
    // The row is already gone, so a second remove of the same key throws KeyError.
    EXPECT_THROW(list.remove("1002"), KeyError);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.listWidget()->count(), 0);
    // A check list refuses a Button item with std::invalid_argument.
    EXPECT_THROW(list.add("x", "x", ItemType::Button), std::invalid_argument);
}

TEST(CheckList, TicksSetFromCodeShowAndRaiseNothing)
{
    CheckList list;
    build(list);
    list.add("1001", "Status", ItemType::Label);
    QSignalSpy clicks(&list, &CheckList::itemClicked);
    QSignalSpy checks(&list, &CheckList::itemChecked);

    // Each of these changes comes from code; the spies prove that none of them emits itemClicked
    // or itemChecked.
    list.item("2").setPressed(true);
    list.item("4").setValue(1);
    // Setting 1 and then 0 leaves the row unticked.
    list.item("4").setValue(0);
    list.item("1").setCaption("changed");
    list.item("1").setEnabled(false);
    list.item("1").setForeColor(QColor(0, 128, 0));
    // A label has no tick box, so its value is a plain number such as 45 rather than 0 or 1.
    list.item("1001").setValue(45);
    list.item("2").setSelected(true);
    list.item("4").setVisible(false);

    EXPECT_EQ(rowOf(list, "2")->checkState(), Qt::Checked);
    EXPECT_EQ(list.item("2").value().toInt(), 1);
    EXPECT_EQ(rowOf(list, "4")->checkState(), Qt::Unchecked);
    EXPECT_EQ(list.item("1001").value().toInt(), 45);
    EXPECT_FALSE(rowOf(list, "1001")->data(Qt::CheckStateRole).isValid());   // no tick box
    EXPECT_EQ(rowOf(list, "1")->foreground().color(), QColor(0, 128, 0));
    EXPECT_TRUE(rowOf(list, "4")->isHidden());
    EXPECT_EQ(clicks.count() + checks.count(), 0);
}

TEST(CheckList, AClickOnTheTickBoxTicksBeforeTheClickAndReleaseAreReported)
{
    CheckList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    QStringList events;
    // Records whether row "2" is already selected when the press is reported, which shows that
    // selection comes before mousePressed.
    QObject::connect(&list, &CheckList::mousePressed, &list, [&](Qt::MouseButton) {
        events << QString("press selected=%1").arg(list.item("2").isSelected());
    });
    QObject::connect(&list, &CheckList::itemChecked, &list, [&](const QString& key) { events << "checked " + key; });
    QObject::connect(&list, &CheckList::itemClicked, &list, [&](const QString& key) {
        events << QString("clicked %1 value=%2").arg(key).arg(list.item(key).value().toInt());
    });
    QObject::connect(&list, &CheckList::mouseReleased, &list, [&](Qt::MouseButton) {
        events << QString("release ticked=%1").arg(list.item("2").isPressed());
    });

    QTest::mouseClick(list.listWidget()->viewport(), Qt::LeftButton, Qt::NoModifier, tickBox(list, "2"));
    // Order of one click on the box: press with the row selected, itemChecked, itemClicked with
    // the value already 1, then release with the row ticked.
    EXPECT_EQ(events, (QStringList{"press selected=1", "checked 2", "clicked 2 value=1", "release ticked=1"}));
    EXPECT_EQ(rowOf(list, "2")->checkState(), Qt::Checked);

    events.clear();
    QTest::mouseClick(list.listWidget()->viewport(), Qt::LeftButton, Qt::NoModifier, tickBox(list, "2"));
    // The second click unticks, so the click already reads value 0.
    EXPECT_EQ(events, (QStringList{"press selected=1", "checked 2", "clicked 2 value=0", "release ticked=0"}));
}

TEST(CheckList, AClickOnTheCaptionSelectsWithoutTicking)
{
    CheckList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    QSignalSpy clicks(&list, &CheckList::itemClicked);
    QSignalSpy checks(&list, &CheckList::itemChecked);

    // A click on the caption selects row "4" and reports a click, but neither ticks it nor emits
    // itemChecked.
    QTest::mouseClick(list.listWidget()->viewport(), Qt::LeftButton, Qt::NoModifier, caption(list, "4"));
    EXPECT_EQ(keysOf(clicks), QStringList{"4"});
    EXPECT_EQ(checks.count(), 0);
    EXPECT_FALSE(list.item("4").isPressed());
    EXPECT_TRUE(list.item("4").isSelected());
}

TEST(CheckList, ARightClickSelectsTheRowButClicksNothing)
{
    CheckList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    // Row "1" is selected first, so "2" alone at press time proves that the right press moved the
    // selection.
    list.item("1").setSelected(true);
    QSignalSpy clicks(&list, &CheckList::itemClicked);
    QSignalSpy presses(&list, &CheckList::mousePressed);
    QString selectedAtPress;
    // Concatenates every key that is selected when the press arrives; a result of "2" means
    // exactly one selected row.
    QObject::connect(&list, &CheckList::mousePressed, &list, [&] {
        for (const QString& key : list.keys())
            if (list.item(key).isSelected())
                selectedAtPress += key;
    });

    QTest::mouseClick(list.listWidget()->viewport(), Qt::RightButton, Qt::NoModifier, caption(list, "2"));
    ASSERT_EQ(presses.count(), 1);
    EXPECT_EQ(presses.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(selectedAtPress, "2");
    // A right button press reports mousePressed but never itemClicked.
    EXPECT_EQ(clicks.count(), 0);
}

TEST(CheckList, ADisabledRowCannotBeTickedOrClicked)
{
    CheckList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    list.item("2").setEnabled(false);
    QSignalSpy clicks(&list, &CheckList::itemClicked);
    QSignalSpy checks(&list, &CheckList::itemChecked);
    QSignalSpy releases(&list, &CheckList::mouseReleased);

    // The click is aimed at the tick box of the disabled row.
    QTest::mouseClick(list.listWidget()->viewport(), Qt::LeftButton, Qt::NoModifier, tickBox(list, "2"));
    EXPECT_FALSE(list.item("2").isPressed());
    EXPECT_EQ(rowOf(list, "2")->checkState(), Qt::Unchecked);
    EXPECT_EQ(clicks.count() + checks.count(), 0);
    EXPECT_EQ(releases.count(), 1);   // the release over the list is still reported

    // Code may still tick it.
    list.item("2").setPressed(true);
    EXPECT_EQ(rowOf(list, "2")->checkState(), Qt::Checked);
}

TEST(CheckList, SpaceTicksTheCurrentRowAsAClick)
{
    CheckList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    list.listWidget()->setFocus();
    list.listWidget()->setCurrentRow(list.indexOf("4"));
    QSignalSpy clicks(&list, &CheckList::itemClicked);
    QSignalSpy checks(&list, &CheckList::itemChecked);

    // Space on the current row ticks it and emits itemChecked and itemClicked, as a mouse click on
    // the box does.
    QTest::keyClick(list.listWidget(), Qt::Key_Space);
    EXPECT_TRUE(list.item("4").isPressed());
    EXPECT_EQ(keysOf(checks), QStringList{"4"});
    EXPECT_EQ(keysOf(clicks), QStringList{"4"});

    // Down moves the current row but must emit no further click.
    QTest::keyClick(list.listWidget(), Qt::Key_Down);   // no tick, no click
    EXPECT_EQ(clicks.count(), 1);
}

// A tick handler that rebuilds the list, as a reload does: it still reads the
// key of the row that was ticked, and the row that is gone reports no click.
TEST(CheckList, ATickHandlerMayRebuildTheList)
{
    // Two ways of ticking row "2", each run against a fresh list.
    const std::vector<std::pair<const char*, std::function<void(CheckList&)>>> ways{
        {"click on the tick box", [](CheckList& list) {
             QTest::mouseClick(list.listWidget()->viewport(), Qt::LeftButton, Qt::NoModifier, tickBox(list, "2"));
         }},
        {"space", [](CheckList& list) {
             list.listWidget()->setFocus();
             list.listWidget()->setCurrentRow(list.indexOf("2"));
             QTest::keyClick(list.listWidget(), Qt::Key_Space);
         }},
    };
    for (const auto& [way, tick] : ways) {
        CheckList list;
        build(list);
        ASSERT_TRUE(cbtest::showAndWait(list));
        QStringList events;
        // The handler clears and refills the list while itemChecked is still being handled; the
        // key it gets must still be "2", and no itemClicked may follow for a row that no longer
        // exists.
        QObject::connect(&list, &CheckList::itemChecked, &list, [&](const QString& key) {
            list.clear();
            for (const char* rebuilt : {"7", "8", "9"})
                list.add(rebuilt, QStringLiteral("Dive %1").arg(rebuilt));
            events << "checked " + key;
        });
        QObject::connect(&list, &CheckList::itemClicked, &list, [&](const QString& key) { events << "clicked " + key; });

        tick(list);
        // Only the tick is reported; the click on the removed row is dropped.
        EXPECT_EQ(events, QStringList{"checked 2"}) << way;
        EXPECT_EQ(list.keys(), (QStringList{"7", "8", "9"})) << way;
    }
}

TEST(CheckList, OneRowAtATimeCarriesTheSelectedMark)
{
    CheckList list;
    build(list);
    list.item("1").setSelected(true);
    // Selecting "4" takes the mark from "1"; the widget's own selection must match.
    list.item("4").setSelected(true);
    EXPECT_FALSE(list.item("1").isSelected());
    EXPECT_TRUE(list.item("4").isSelected());
    EXPECT_EQ(list.listWidget()->selectedItems(), QList<QListWidgetItem*>{rowOf(list, "4")});
    // Clearing the mark on "4" leaves no row selected at all.
    list.item("4").setSelected(false);
    EXPECT_TRUE(list.listWidget()->selectedItems().isEmpty());
    EXPECT_FALSE(list.item("4").isSelected());
}

TEST(CheckList, MovingThePointerIsReported)
{
    CheckList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    QSignalSpy moved(&list, &CheckList::mouseMoved);
    QTest::mouseMove(list.listWidget()->viewport(), caption(list, "1"));
    QTest::mouseMove(list.listWidget()->viewport(), caption(list, "4"));
    // The test requires at least one move report, without fixing how many.
    EXPECT_GE(moved.count(), 1);
}

// The navigation bar: one selected mark, the item event on a click, and the
// same event when code marks an item selected.
#include "platform/commandbar/NavigationBar.h"
#include "tests/platform/commandbar/CommandBarTestUtil.h"

#include <QListWidget>
#include <gtest/gtest.h>

using namespace commandbar;
using cbtest::keysOf;

namespace {

// Items are added without a parent key; each joins the group added just before it, as parentKey
// shows in the first test.
void build(NavigationBar& bar)
{
    bar.addGroup("Config_Header", "Configuration");
    bar.addItem("Personal", "Personal");
    bar.addItem("DiveComputer", "Dive computer");
    bar.addGroup("DiveLog_Header", "Dive log");
    bar.addItem("Dive", "Dive");
    // Key and caption differ here, so a lookup by key can be told apart from the text shown.
    bar.addItem("Details", "Profile");
    bar.addGroup("DiveData_Header", "Statistics");
    bar.addItem("History", "History");
}

// Turns a key into a column-0 model index of the list widget, through the row indexOf gives, so
// the test helpers can click it.
QModelIndex indexOf(const NavigationBar& bar, const QString& key)
{
    return bar.listWidget()->model()->index(bar.indexOf(key), 0);
}

// Collects every key whose item reports itself selected, in key order; a one-entry result shows a
// single mark is held.
QStringList marked(const NavigationBar& bar)
{
    QStringList keys;
    for (const QString& key : bar.keys())
        if (bar.item(key).isSelected())
            keys.append(key);
    return keys;
}

} // namespace

TEST(NavigationBar, ItemsFollowTheGroupAddedBeforeThem)
{
    NavigationBar bar;
    build(bar);
    // Headings and items share one flat key list in the order they were added.
    EXPECT_EQ(bar.keys(), (QStringList{"Config_Header", "Personal", "DiveComputer", "DiveLog_Header", "Dive",
                                       "Details", "DiveData_Header", "History"}));
    EXPECT_EQ(bar.item("Details").parentKey(), "DiveLog_Header");
    EXPECT_EQ(bar.item("DiveLog_Header").type(), ItemType::Group);
    EXPECT_EQ(bar.listWidget()->item(bar.indexOf("Details"))->text(), "Profile");

    // Setting a caption on an item or a heading rewrites that row's text in place.
    bar.item("Details").setCaption("Details");
    bar.item("DiveLog_Header").setCaption("DIVE LOG");
    EXPECT_EQ(bar.listWidget()->item(bar.indexOf("Details"))->text(), "Details");
    EXPECT_EQ(bar.listWidget()->item(bar.indexOf("DiveLog_Header"))->text(), "DIVE LOG");
}

TEST(NavigationBar, AClickMarksTheItemAndRaisesItsKey)
{
    NavigationBar bar;
    build(bar);
    ASSERT_TRUE(cbtest::showAndWait(bar));
    QSignalSpy clicks(&bar, &NavigationBar::itemClicked);

    // A real click through the list widget both raises the key and moves the mark.
    cbtest::click(bar.listWidget(), indexOf(bar, "Dive"));
    EXPECT_EQ(keysOf(clicks), QStringList{"Dive"});
    EXPECT_EQ(bar.selectedKey(), "Dive");

    cbtest::click(bar.listWidget(), indexOf(bar, "History"));
    // Clicking History moves the single mark off Dive, both in the items and in the list widget's
    // selection.
    EXPECT_EQ(marked(bar), QStringList{"History"});
    EXPECT_TRUE(bar.listWidget()->item(bar.indexOf("History"))->isSelected());
    EXPECT_FALSE(bar.listWidget()->item(bar.indexOf("Dive"))->isSelected());

    // The item already marked raises its event again when clicked.
    cbtest::click(bar.listWidget(), indexOf(bar, "History"));
    EXPECT_EQ(keysOf(clicks), (QStringList{"Dive", "History", "History"}));
}

TEST(NavigationBar, MarkingAnItemFromCodeRaisesTheEventExactlyLikeAClick)
{
    NavigationBar bar;
    build(bar);
    QSignalSpy clicks(&bar, &NavigationBar::itemClicked);
    QString markedInHandler;
    // Connected after the spy, this lambda reads selectedKey during the signal to prove the mark
    // has already moved when itemClicked is emitted.
    QObject::connect(&bar, &NavigationBar::itemClicked, &bar, [&] { markedInHandler = bar.selectedKey(); });

    // Setting selected from code raises itemClicked just as a click does.
    bar.item("Personal").setSelected(true);
    EXPECT_EQ(keysOf(clicks), QStringList{"Personal"});
    EXPECT_EQ(markedInHandler, "Personal");   // the mark has moved when the handler runs

    bar.item("Dive").setSelected(true);
    EXPECT_EQ(marked(bar), QStringList{"Dive"});
    EXPECT_TRUE(bar.listWidget()->item(bar.indexOf("Dive"))->isSelected());
    EXPECT_FALSE(bar.listWidget()->item(bar.indexOf("Personal"))->isSelected());
    bar.item("Dive").setSelected(true);       // marked already: raised all the same
    EXPECT_EQ(keysOf(clicks), (QStringList{"Personal", "Dive", "Dive"}));
}

TEST(NavigationBar, ClearingTheMarkAndOtherPropertiesRaiseNothing)
{
    NavigationBar bar;
    build(bar);
    // Marked before the spy exists, so that raise is not counted.
    bar.item("Details").setSelected(true);
    QSignalSpy clicks(&bar, &NavigationBar::itemClicked);

    // Clearing the mark empties selectedKey and, unlike setting it, raises nothing.
    bar.item("Details").setSelected(false);
    EXPECT_EQ(bar.selectedKey(), "");
    EXPECT_FALSE(bar.listWidget()->item(bar.indexOf("Details"))->isSelected());
    bar.item("Dive").setCaption("Dive");
    bar.item("Dive").setToolTip("tip");
    bar.item("Dive").setEnabled(false);
    bar.item("Dive").setEnabled(true);
    bar.item("History").setVisible(false);
    bar.item("History").setVisible(true);
    // Value and pressed state are accepted on a navigation item but raise nothing either.
    bar.item("Personal").setValue(1);
    bar.item("Personal").setPressed(true);
    EXPECT_EQ(clicks.count(), 0);
}

TEST(NavigationBar, GroupHeadingsAreNeverMarkedAndRaiseNothing)
{
    NavigationBar bar;
    build(bar);
    ASSERT_TRUE(cbtest::showAndWait(bar));
    bar.item("Dive").setSelected(true);
    QSignalSpy clicks(&bar, &NavigationBar::itemClicked);

    // Neither a click on a heading nor marking a heading from code has any effect: no event, and
    // Dive keeps the mark.
    cbtest::click(bar.listWidget(), indexOf(bar, "DiveLog_Header"));
    bar.item("DiveData_Header").setSelected(true);
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_FALSE(bar.item("DiveData_Header").isSelected());
    EXPECT_EQ(bar.selectedKey(), "Dive");
}

TEST(NavigationBar, DisabledOrHiddenItemsCannotBeClicked)
{
    NavigationBar bar;
    build(bar);
    ASSERT_TRUE(cbtest::showAndWait(bar));
    QSignalSpy clicks(&bar, &NavigationBar::itemClicked);

    // A disabled row ignores the click: no event and no mark.
    bar.item("Dive").setEnabled(false);
    cbtest::click(bar.listWidget(), indexOf(bar, "Dive"));
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(bar.selectedKey(), "");

    bar.item("History").setVisible(false);
    // Hiding an item hides its row in the list widget.
    EXPECT_TRUE(bar.listWidget()->item(bar.indexOf("History"))->isHidden());
}

TEST(NavigationBar, KeysOnTheItemWithTheFocusActLikeAClick)
{
    NavigationBar bar;
    build(bar);
    ASSERT_TRUE(cbtest::showAndWait(bar));
    QSignalSpy clicks(&bar, &NavigationBar::itemClicked);
    // The list needs the focus and a current row so the key presses below reach it and start from
    // Personal.
    bar.listWidget()->setFocus();
    bar.listWidget()->setCurrentRow(bar.indexOf("Personal"));

    QTest::keyClick(bar.listWidget(), Qt::Key_Down);   // moves the focus, not the mark
    EXPECT_EQ(clicks.count(), 0);
    EXPECT_EQ(bar.selectedKey(), "");
    // Return on the current row acts as a click, so DiveComputer, one row below Personal, is
    // raised and marked.
    QTest::keyClick(bar.listWidget(), Qt::Key_Return);
    EXPECT_EQ(keysOf(clicks), QStringList{"DiveComputer"});
    EXPECT_EQ(bar.selectedKey(), "DiveComputer");
}

// The menu bar: menus and items by key, clicks, separators, a hidden menu
// shown as a pop-up, and check marks that only code sets.
#include "platform/commandbar/MenuBar.h"
#include "tests/platform/commandbar/CommandBarTestUtil.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <gtest/gtest.h>

using namespace commandbar;
using cbtest::keysOf;

namespace {

// Builds three menus, each followed by its items; the File menu ends up with four actions in the
// order added: New, Open, a separator and Exit.
void build(MenuBar& bar)
{
    bar.addMenu("mnuFile", "&File");
    bar.addItem("mnuFile", "mnuNewLog", ItemType::Button, "New");
    bar.addItem("mnuFile", "mnuOpenLog", ItemType::Button, "Open");
    // A separator may go in with an empty key, while the Help menu's separator below gets one so
    // it can be looked up later.
    bar.addItem("mnuFile", QString(), ItemType::Separator);
    bar.addItem("mnuFile", "mnuExit", ItemType::Button, "Exit");
    bar.addMenu("mnuhelp", "&Help");
    bar.addItem("mnuhelp", "mnuAbout", ItemType::Button, "About");
    bar.addItem("mnuhelp", "mnubar1", ItemType::Separator);
    bar.addItem("mnuhelp", "mnuTrace", ItemType::Check, "Trace");
    // Later hidden from the bar and shown only through popup.
    bar.addMenu("PopupMenu_Location_AddDelete", "Pop-up");
    bar.addItem("PopupMenu_Location_AddDelete", "PopupMenu_Location_Add", ItemType::Button, "Add");
    bar.addItem("PopupMenu_Location_AddDelete", "PopupMenu_Location_Delete", ItemType::Button, "Delete");
}

} // namespace

TEST(MenuBar, MenusHoldTheirItemsInOrder)
{
    MenuBar bar;
    build(bar);
    QMenu* file = bar.menu("mnuFile");
    ASSERT_NE(file, nullptr);
    const QList<QAction*> actions = file->actions();
    // The keyless separator still takes slot 2, so Exit lands at index 3.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0], bar.action("mnuNewLog"));
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3]->text(), "Exit");
    // menu() answers only for menu keys; a button item has no menu, yet item() still finds it and
    // names its menu as parent.
    EXPECT_EQ(bar.menu("mnuExit"), nullptr);
    EXPECT_EQ(bar.item("mnuExit").parentKey(), "mnuFile");
    // A menu's own key maps to the menu's action in the bar, so states set on that item act on
    // this action.
    EXPECT_EQ(bar.action("mnuFile"), file->menuAction());

    // Renaming a menu item sets the menu's title, mnemonic ampersand included.
    bar.item("mnuFile").setCaption("&Log Book");
    EXPECT_EQ(file->title(), "&Log Book");
    bar.item("mnuExit").setCaption("Quit");
    EXPECT_EQ(bar.action("mnuExit")->text(), "Quit");

    // Items go only under a menu and only of kinds a menu can show; both refusals throw
    // invalid_argument, while an unknown parent key throws KeyError instead.
    EXPECT_THROW(bar.addItem("mnuExit", "x", ItemType::Button), std::invalid_argument);
    EXPECT_THROW(bar.addItem("mnuFile", "box", ItemType::TextBox), std::invalid_argument);
    EXPECT_THROW(bar.addItem("mnuNone", "x", ItemType::Button), KeyError);
}

TEST(MenuBar, ChoosingAnItemRaisesItsKey)
{
    MenuBar bar;
    build(bar);
    // The spy records each raised key; keysOf reads them back in order.
    QSignalSpy clicks(&bar, &MenuBar::itemClicked);
    for (const char* key : {"mnuNewLog", "mnuExit", "mnuAbout", "PopupMenu_Location_Delete"})
        bar.action(key)->trigger();
    EXPECT_EQ(keysOf(clicks), (QStringList{"mnuNewLog", "mnuExit", "mnuAbout", "PopupMenu_Location_Delete"}));

    clicks.clear();
    // A disabled item's action ignores trigger, so nothing is recorded.
    bar.item("PopupMenu_Location_Delete").setEnabled(false);
    bar.action("PopupMenu_Location_Delete")->trigger();
    EXPECT_EQ(clicks.count(), 0);
}

TEST(MenuBar, CheckMarksAreSetByCodeAndKeptByClicks)
{
    MenuBar bar;
    build(bar);
    QSignalSpy clicks(&bar, &MenuBar::itemClicked);
    // Triggering a check item raises its key but leaves the mark as it was: unchecked before,
    // still unchecked after.
    bar.action("mnuTrace")->trigger();
    EXPECT_FALSE(bar.action("mnuTrace")->isChecked());
    EXPECT_FALSE(bar.item("mnuTrace").isPressed());

    bar.item("mnuTrace").setPressed(true);
    EXPECT_TRUE(bar.action("mnuTrace")->isChecked());
    // Once code has checked it, a click leaves it checked rather than toggling it off.
    bar.action("mnuTrace")->trigger();
    EXPECT_TRUE(bar.action("mnuTrace")->isChecked());
    EXPECT_EQ(keysOf(clicks), (QStringList{"mnuTrace", "mnuTrace"}));
}

TEST(MenuBar, AHiddenMenuLeavesTheBarButStillPopsUp)
{
    QMainWindow window;
    // Parented to the window, which takes it as its menu bar and deletes it with itself.
    auto* bar = new MenuBar(&window);
    window.setMenuBar(bar);
    build(*bar);
    ASSERT_TRUE(cbtest::showAndWait(window));
    QSignalSpy clicks(bar, &MenuBar::itemClicked);

    bar->item("PopupMenu_Location_AddDelete").setVisible(false);
    EXPECT_FALSE(bar->action("PopupMenu_Location_AddDelete")->isVisible());
    // Hiding the menu only hides its action; the action stays in the bar's list.
    EXPECT_FALSE(bar->actions().isEmpty());

    // Opens the hidden menu at window point 40,40 mapped to screen coordinates.
    bar->popup("PopupMenu_Location_AddDelete", window.mapToGlobal(QPoint(40, 40)));
    QMenu* popup = bar->menu("PopupMenu_Location_AddDelete");
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QApplication::activePopupWidget(), popup);
    // Choosing Add closes the menu and raises its key.
    const QRect add = popup->actionGeometry(bar->action("PopupMenu_Location_Add"));
    // A click at the centre of Add's rectangle inside the pop-up chooses it.
    QTest::mouseClick(popup, Qt::LeftButton, Qt::NoModifier, add.center());
    EXPECT_EQ(keysOf(clicks), QStringList{"PopupMenu_Location_Add"});
    EXPECT_FALSE(popup->isVisible());
}

TEST(MenuBar, PropertiesSetFromCodeRaiseNothing)
{
    MenuBar bar;
    build(bar);
    QSignalSpy clicks(&bar, &MenuBar::itemClicked);
    bar.item("mnuExit").setCaption("Quit");
    bar.item("mnuExit").setEnabled(false);
    bar.item("mnuExit").setVisible(false);
    bar.item("mnuExit").setToolTip("tip");
    // A check item's value set from code changes its state without a click.
    bar.item("mnuTrace").setValue(1);
    bar.item("mnubar1").setVisible(false);
    bar.item("mnuFile").setEnabled(false);
    EXPECT_EQ(clicks.count(), 0);
    // A keyed separator has its own action, which can be hidden like any item.
    EXPECT_FALSE(bar.action("mnubar1")->isVisible());
    EXPECT_FALSE(bar.action("mnuExit")->isVisible());
    EXPECT_FALSE(bar.menu("mnuFile")->menuAction()->isEnabled());
}

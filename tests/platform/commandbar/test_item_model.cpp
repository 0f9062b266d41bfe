// Keyed items as every control of the command bar holds them: look-up by
// key, the failure for a key that is not there, and the item's properties.
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/commandbar/NavigationBar.h"
#include "platform/commandbar/PropertyGrid.h"
#include "platform/commandbar/StatusBar.h"
#include "platform/commandbar/ToolBar.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace commandbar;

namespace {

// One control of each kind holding the item "Save" (and, where a control
// holds keyless items, a keyless separator before it).
struct Control {
    const char* name;
    // make returns the control as a QWidget that owns it and sets owner to the same object seen as
    // an ItemOwner, so items can be asked for while the unique_ptr keeps the control alive.
    std::function<std::unique_ptr<QWidget>(ItemOwner*&)> make;
};

const Control controls[] = {
    {"tool bar", [](ItemOwner*& owner) {
         auto bar = std::make_unique<ToolBar>();
         bar->add(QString(), ItemType::Separator);
         bar->add("Save", ItemType::Button, "Save");
         owner = bar.get();
         return std::unique_ptr<QWidget>(std::move(bar));
     }},
    {"menu bar", [](ItemOwner*& owner) {
         auto bar = std::make_unique<MenuBar>();
         bar->addMenu("mnuFile", "File");
         bar->addItem("mnuFile", QString(), ItemType::Separator);
         bar->addItem("mnuFile", "Save", ItemType::Button, "Save");
         owner = bar.get();
         return std::unique_ptr<QWidget>(std::move(bar));
     }},
    {"navigation bar", [](ItemOwner*& owner) {
         auto bar = std::make_unique<NavigationBar>();
         // The group key "Header" is not a substring of "Save", so the filter below still finds
         // exactly one key.
         bar->addGroup("Header", "Header");
         bar->addItem("Save", "Save");
         owner = bar.get();
         return std::unique_ptr<QWidget>(std::move(bar));
     }},
    {"status bar", [](ItemOwner*& owner) {
         auto bar = std::make_unique<StatusBar>();
         bar->addPane("Save", "Save");
         owner = bar.get();
         return std::unique_ptr<QWidget>(std::move(bar));
     }},
    {"property grid", [](ItemOwner*& owner) {
         auto grid = std::make_unique<PropertyGrid>();
         grid->add(QString(), ItemType::Separator);
         grid->add("Save", ItemType::TextBox, "Save\t");
         owner = grid.get();
         return std::unique_ptr<QWidget>(std::move(grid));
     }},
    {"check list", [](ItemOwner*& owner) {
         auto list = std::make_unique<CheckList>();
         list->add("Save", "Save");
         owner = list.get();
         return std::unique_ptr<QWidget>(std::move(list));
     }},
};

} // namespace

TEST(CommandBarItems, EveryControlFindsItemsByKeyAndRefusesMissingOrTakenKeys)
{
    for (const Control& control : controls) {
        SCOPED_TRACE(control.name);
        ItemOwner* owner = nullptr;
        auto widget = control.make(owner);

        EXPECT_EQ(owner->item("Save").key(), "Save");
        EXPECT_TRUE(owner->contains("Save"));
        // QStringList::filter matches substrings, so a size of 1 means exactly one key contains
        // "Save".
        EXPECT_EQ(owner->keys().filter("Save").size(), 1);

        // A missing key must throw KeyError of kind Missing, carrying the key and quoting it in
        // what().
        try {
            owner->item("Sav");
            ADD_FAILURE() << "a missing key was found";
        } catch (const KeyError& e) {
            EXPECT_EQ(e.kind(), KeyError::Kind::Missing);
            EXPECT_EQ(e.key(), "Sav");
            EXPECT_NE(QString::fromUtf8(e.what()).indexOf("\"Sav\""), -1);
        }
        // Keyless items are there but cannot be asked for.
        EXPECT_FALSE(owner->contains(QString()));
        EXPECT_THROW(owner->item(QString()), KeyError);
    }
}

TEST(CommandBarItems, AddingATakenKeyFailsAndLeavesTheControlAsItWas)
{
    ToolBar bar;
    bar.add("Exit", ItemType::Button, "Exit");
    // The QAction count is recorded so the test can show that the failed add left no action
    // behind.
    const int actions = int(bar.actions().size());
    try {
        bar.add("Exit", ItemType::Button, "Again");
        ADD_FAILURE() << "a taken key was added";
    } catch (const KeyError& e) {
        EXPECT_EQ(e.kind(), KeyError::Kind::Duplicate);
        EXPECT_EQ(e.key(), "Exit");
    }
    // Still one item, and its caption is the first one, "Exit", not "Again".
    EXPECT_EQ(bar.count(), 1);
    EXPECT_EQ(int(bar.actions().size()), actions);
    EXPECT_EQ(bar.item("Exit").caption(), "Exit");

    // Keyless separators may repeat.
    bar.add(QString(), ItemType::Separator);
    bar.add(QString(), ItemType::Separator);
    // Three items, but keys lists only "Exit", since separators have no key.
    EXPECT_EQ(bar.count(), 3);
    EXPECT_EQ(bar.keys(), QStringList{"Exit"});
}

TEST(CommandBarItems, BarKeysMatchExactlyWhileGridKeysIgnoreLetterCase)
{
    ToolBar bar;
    bar.add("NextDive", ItemType::Button);
    // Tool bar keys differ by letter case and by a trailing space; "nextdive" is added as a second
    // item.
    EXPECT_THROW(bar.item("nextdive"), KeyError);
    EXPECT_THROW(bar.item("NextDive "), KeyError);
    bar.add("nextdive", ItemType::Button);   // another item
    EXPECT_EQ(bar.count(), 2);

    PropertyGrid grid;
    grid.add("ZipCode", ItemType::TextBox, "Postal code:\t");
    // Property grid keys ignore letter case: both spellings give the same Item object, its key
    // stays as it was added, and adding "ZIPCODE" fails as a duplicate.
    EXPECT_EQ(&grid.item("ZIPCODE"), &grid.item("ZipCode"));
    EXPECT_EQ(grid.item("zipcode").key(), "ZipCode");   // the key as added
    EXPECT_THROW(grid.add("ZIPCODE", ItemType::TextBox), KeyError);
}

TEST(CommandBarItems, CheckItemValueIsItsPressedState)
{
    ToolBar bar;
    bar.add("Units", ItemType::DropDown);
    Item& metric = bar.addChild("Units", "Metric", ItemType::Check, "Metric");

    EXPECT_EQ(metric.value(), QVariant(0));
    // Any nonzero value, including -1, the text "1" and true, presses the item and reads back as
    // 1; 0, "0" and an empty QVariant unpress it.
    const struct { QVariant set; bool pressed; int reads; } cases[] = {
        {1, true, 1}, {0, false, 0}, {QString("1"), true, 1}, {QString("0"), false, 0},
        {true, true, 1}, {-1, true, 1}, {QVariant(), false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set.toString().toStdString());
        metric.setValue(c.set);
        EXPECT_EQ(metric.isPressed(), c.pressed);
        EXPECT_EQ(metric.value().toInt(), c.reads);
    }
    metric.setPressed(true);
    EXPECT_EQ(metric.value().toInt(), 1);
}

TEST(CommandBarItems, EntriesKeepOrderAndAreFoundByKeyOrPosition)
{
    PropertyGrid grid;
    Item& diver = grid.add("Diver", ItemType::DropDown, "Diver:\t");
    // Entry keys keep their leading spaces, and keyless entries may repeat.
    diver.addEntry(" 12", "Ann");
    diver.addEntry(" 3", "Bob");
    diver.addEntry(QString(), "C:/logs/new.kbk");
    diver.addEntry(QString(), "C:/logs/other.kbk");

    EXPECT_EQ(diver.entryCount(), 4);
    EXPECT_EQ(diver.entryIndex(" 3"), 1);
    EXPECT_EQ(diver.entryIndex("3"), -1);      // entry keys match exactly
    EXPECT_EQ(diver.entry(2).caption, "C:/logs/new.kbk");

    // Removing entry 0 moves "Bob" up to position 0; three entries remain, so position 3 throws.
    diver.removeEntry(diver.entryIndex(" 12"));
    EXPECT_EQ(diver.entry(0).caption, "Bob");
    EXPECT_THROW(diver.entry(3), std::out_of_range);
    EXPECT_THROW(diver.removeEntry(-1), std::out_of_range);
    diver.clearEntries();
    EXPECT_EQ(diver.entryCount(), 0);
}

TEST(CommandBarItems, ItemsRememberParentsAndOrder)
{
    ToolBar bar;
    bar.add("Exit", ItemType::Button);
    bar.add("Help", ItemType::DropDown);
    bar.addChild("Help", "About", ItemType::Button, "About");
    bar.add("LTD", ItemType::TextBox);

    // A child is listed right after its parent, so "About" is at position 2 and "LTD" at position
    // 3.
    EXPECT_EQ(bar.keys(), (QStringList{"Exit", "Help", "About", "LTD"}));
    EXPECT_EQ(bar.item("About").parentKey(), "Help");
    EXPECT_TRUE(bar.item("Exit").parentKey().isEmpty());
    EXPECT_EQ(bar.indexOf("LTD"), 3);
    EXPECT_EQ(bar.indexOf("Nope"), -1);
    EXPECT_EQ(&bar.itemAt(1), &bar.item("Help"));
    // Four items are held, so position 4 is out of range.
    EXPECT_THROW(bar.itemAt(4), std::out_of_range);
}

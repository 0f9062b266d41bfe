// The option list: items of each kind by key, option groups that exclude
// each other, drop-down entries told apart by key, and which changes raise
// itemClicked (the diver's) and which raise nothing (the program's).
#include "platform/commandbar/OptionList.h"
#include "tests/platform/commandbar/CommandBarTestUtil.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace commandbar;
using cbtest::keysOf;
using Kind = OptionList::Kind;

namespace {

void build(OptionList& list)
{
    list.add("Mode", Kind::Check, "Dive mode", false, true);
    list.add("Air", Kind::Option, "Air", true, false, "gas");
    list.add("Nitrox", Kind::Option, "Nitrox", true, false, "gas");
    list.add("Normal", Kind::Option, "Normal", true, false, "kind");
    list.add(QString(), Kind::Separator);
    list.add("Head", Kind::Heading, "Extremes", false, true);
    list.add("from", Kind::TextBox, "From: ", true);
    list.add("Buddies", Kind::DropDown, QString(), true);
    list.item("Buddies").addEntry(" 3", "Ann");
    list.item("Buddies").addEntry(" 7", "Bob");
    list.item("Buddies").addEntry(" 9", "Bob");
}

QAbstractButton* button(OptionList& list, const char* key)
{
    return qobject_cast<QAbstractButton*>(list.widgetFor(key));
}

// A click on the tick box or round button of an item.
void clickOn(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(8, b->height() / 2));
}

} // namespace

TEST(OptionList, ItemsOfEachKindByKey)
{
    OptionList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    EXPECT_EQ(list.keys(), QStringList({"Mode", "Air", "Nitrox", "Normal", "Head", "from", "Buddies"}));
    EXPECT_EQ(list.kind("Air"), Kind::Option);
    EXPECT_NE(qobject_cast<QCheckBox*>(list.widgetFor("Mode")), nullptr);
    EXPECT_NE(qobject_cast<QRadioButton*>(list.widgetFor("Air")), nullptr);
    EXPECT_NE(qobject_cast<QLineEdit*>(list.widgetFor("from")), nullptr);
    EXPECT_NE(qobject_cast<QComboBox*>(list.widgetFor("Buddies")), nullptr);
    EXPECT_TRUE(button(list, "Mode")->font().bold());
    EXPECT_THROW(list.item("Nope"), KeyError);
    EXPECT_THROW(list.add("Air", Kind::Check), KeyError);

    // Captions, enabled and visible states follow the items.
    list.item("Mode").setCaption("Mode of the dive");
    EXPECT_EQ(button(list, "Mode")->text(), QStringLiteral("Mode of the dive"));
    list.item("from").setEnabled(false);
    EXPECT_FALSE(list.widgetFor("from")->isEnabled());
    list.item("Head").setVisible(false);
    EXPECT_FALSE(list.widgetFor("Head")->isVisible());
}

TEST(OptionList, TheDiversChangesRaiseClicksAndTheProgramsRaiseNothing)
{
    OptionList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    QSignalSpy spy(&list, &OptionList::itemClicked);

    // From code: values change, nothing is raised.
    list.item("Mode").setValue(1);
    list.item("Air").setPressed(true);
    list.item("from").setValue("12,5");
    list.item("Buddies").setValue("Ann");
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(button(list, "Mode")->isChecked());
    EXPECT_EQ(qobject_cast<QLineEdit*>(list.widgetFor("from"))->text(), QStringLiteral("12,5"));
    EXPECT_EQ(list.pickedKey("Buddies"), QStringLiteral(" 3"));

    // By the diver: the value is already the new one when the click comes.
    QStringList seen;
    QObject::connect(&list, &OptionList::itemClicked,
                     [&](const QString& key) { seen << key + "=" + list.item(key).value().toString(); });
    clickOn(button(list, "Mode"));
    QTest::keyClicks(qobject_cast<QLineEdit*>(list.widgetFor("from")), "7");
    EXPECT_EQ(list.item("from").text(), QStringLiteral("12,57"));
    EXPECT_EQ(seen, QStringList({"Mode=0"})); // typing raises nothing
    EXPECT_EQ(keysOf(spy), QStringList({"Mode"}));

    // A disabled item can't be changed by the diver.
    list.item("Mode").setEnabled(false);
    clickOn(button(list, "Mode"));
    EXPECT_EQ(list.item("Mode").value().toInt(), 0);
    EXPECT_EQ(spy.count(), 1);
}

TEST(OptionList, OptionsOfOneGroupExcludeEachOther)
{
    OptionList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    QSignalSpy spy(&list, &OptionList::itemClicked);
    list.item("Normal").setPressed(true);
    list.item("Air").setPressed(true);
    list.item("Nitrox").setValue(1); // from code as well
    EXPECT_EQ(list.item("Air").value().toInt(), 0);
    EXPECT_FALSE(button(list, "Air")->isChecked());
    EXPECT_EQ(list.item("Nitrox").value().toInt(), 1);
    EXPECT_TRUE(list.item("Normal").isPressed()); // another group

    clickOn(button(list, "Air"));
    EXPECT_TRUE(list.item("Air").isPressed());
    EXPECT_FALSE(list.item("Nitrox").isPressed());
    EXPECT_FALSE(button(list, "Nitrox")->isChecked());
    // A click on the selected option keeps it selected.
    clickOn(button(list, "Air"));
    EXPECT_TRUE(list.item("Air").isPressed());
    EXPECT_TRUE(button(list, "Air")->isChecked());
    EXPECT_EQ(keysOf(spy), QStringList({"Air", "Air"}));
}

TEST(OptionList, DropDownEntriesOfOneCaptionStayApart)
{
    OptionList list;
    build(list);
    ASSERT_TRUE(cbtest::showAndWait(list));
    QSignalSpy spy(&list, &OptionList::itemClicked);
    auto* combo = qobject_cast<QComboBox*>(list.widgetFor("Buddies"));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(list.pickedKey("Buddies"), QString());

    // The diver picks the second Bob.
    combo->setFocus();
    combo->setCurrentIndex(1);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(keysOf(spy), QStringList({"Buddies"}));
    EXPECT_EQ(list.item("Buddies").text(), QStringLiteral("Bob"));
    EXPECT_EQ(list.pickedKey("Buddies"), QStringLiteral(" 9"));

    // A refill that keeps the entry keeps it picked; one without it falls
    // back on the caption.
    Item& buddies = list.item("Buddies");
    buddies.clearEntries();
    buddies.addEntry(" 9", "Bob");
    buddies.addEntry(" 7", "Bob");
    EXPECT_EQ(list.pickedKey("Buddies"), QStringLiteral(" 9"));
    EXPECT_EQ(combo->currentIndex(), 0);
    buddies.clearEntries();
    buddies.addEntry(" 7", "Bob");
    EXPECT_EQ(list.pickedKey("Buddies"), QStringLiteral(" 7"));
    EXPECT_EQ(list.item("Buddies").text(), QStringLiteral("Bob"));

    // Picking from code raises nothing; -1 picks none.
    list.pickEntry("Buddies", -1);
    EXPECT_EQ(list.item("Buddies").text(), QString());
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(spy.count(), 1);
}

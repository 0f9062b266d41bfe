// The mouse wheel over the boxes of a form: a box the user has not clicked
// or tabbed into keeps its value and the notch scrolls the form; once
// entered, the box takes the wheel, also after its own list or calendar has
// opened and closed. The wheel itself never enters a box.
#include "platform/system/WheelRule.h"
#include "tests/support/WheelNotch.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testsupport::boxValue;
using testsupport::NotchFrom;
using testsupport::wheelNotch;

namespace {

struct BoxCase {
    const char* name;
    std::function<QWidget*()> make;
};

QComboBox* dropDown(bool editable)
{
    auto* box = new QComboBox;
    box->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    box->setEditable(editable);
    return box;
}

const BoxCase kBoxes[] = {
    {"drop-down", [] { return dropDown(false); }},
    {"editable drop-down", [] { return dropDown(true); }},
    {"number box",
     [] {
         auto* box = new QSpinBox;
         box->setRange(0, 10);
         box->setValue(5);
         return box;
     }},
    {"decimal box",
     [] {
         auto* box = new QDoubleSpinBox;
         box->setRange(0, 10);
         box->setValue(5);
         return box;
     }},
    {"date box", [] { return new QDateEdit(QDate(2008, 6, 15)); }},
    {"date and time box", [] { return new QDateTimeEdit(QDateTime(QDate(2008, 6, 15), QTime(9, 40))); }},
};

// A form taller than its window, the box at its top and a text field to
// hold the focus elsewhere.
class Form {
public:
    explicit Form(QWidget* box) : box_(box)
    {
        auto* body = new QWidget;
        auto* rows = new QVBoxLayout(body);
        other_ = new QLineEdit;
        rows->addWidget(other_);
        rows->addWidget(box_);
        rows->addSpacing(2000);
        area_.setWidget(body);
        area_.resize(320, 240);
        area_.show();
        QApplication::setActiveWindow(&area_);
        other_->setFocus();
        QCoreApplication::processEvents();
    }

    QWidget* box() const { return box_; }
    QLineEdit* other() const { return other_; }
    QScrollBar* bar() const { return area_.verticalScrollBar(); }
    QWidget* window() { return &area_; }

private:
    QScrollArea area_;
    QWidget* box_;
    QLineEdit* other_;
};

class WheelRuleTest : public ::testing::Test {
protected:
    void SetUp() override { sys::installWheelRule(); }
};

TEST_F(WheelRuleTest, ABoxNotEnteredPassesTheNotchToTheFormAround)
{
    for (const BoxCase& c : kBoxes) {
        for (const NotchFrom from : {NotchFrom::WindowSystem, NotchFrom::Code}) {
            SCOPED_TRACE(std::string(c.name) + (from == NotchFrom::Code ? " (sent by code)" : ""));
            Form form(c.make());
            ASSERT_EQ(QApplication::focusWidget(), form.other());
            const QString before = boxValue(form.box());
            ASSERT_EQ(form.bar()->value(), 0);

            wheelNotch(form.box(), -120, from);
            EXPECT_EQ(boxValue(form.box()), before) << "a notch down";
            EXPECT_GT(form.bar()->value(), 0) << "the form scrolls down";
            EXPECT_EQ(QApplication::focusWidget(), form.other()) << "the wheel gives the box no focus";

            const int down = form.bar()->value();
            wheelNotch(form.box(), 120, from);
            EXPECT_EQ(boxValue(form.box()), before) << "a notch up";
            EXPECT_LT(form.bar()->value(), down) << "the form scrolls up";
            EXPECT_EQ(QApplication::focusWidget(), form.other());
        }
    }
}

TEST_F(WheelRuleTest, AnEnteredBoxTakesTheWheel)
{
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.name);
        Form form(c.make());
        EXPECT_EQ(form.box()->focusPolicy(), Qt::StrongFocus) << "a click or Tab enters it, the wheel does not";
        form.box()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(form.box()->hasFocus());

        const QString before = boxValue(form.box());
        wheelNotch(form.box(), -120);
        const QString down = boxValue(form.box());
        EXPECT_NE(down, before) << "a notch down changes the value";
        wheelNotch(form.box(), 120);
        EXPECT_NE(boxValue(form.box()), down) << "a notch up changes it back";
        EXPECT_EQ(form.bar()->value(), 0) << "the form stays put";
    }
}

// Only the user enters a box: the focus that Qt or the program hands on by
// itself (the next box in the chain when a view closes, a box a message sends
// the diver back to) leaves the box's value to the wheel's passing; a click,
// Tab or Backtab enters it, and the window's focus coming back keeps it
// entered.
TEST_F(WheelRuleTest, OnlyTheUsersClickOrTabEntersABox)
{
    const struct {
        const char* how;
        std::function<void(Form&)> focus;
        bool takes;
    } cases[] = {
        {"focus handed on by code", [](Form& f) { f.box()->setFocus(); }, false},
        {"focus handed on by the chain", [](Form& f) { f.box()->setFocus(Qt::OtherFocusReason); }, false},
        {"focus coming back with the window, never entered",
         [](Form& f) { f.box()->setFocus(Qt::ActiveWindowFocusReason); }, false},
        {"a click", [](Form& f) { f.box()->setFocus(Qt::MouseFocusReason); }, true},
        {"Tab from the field before it", [](Form& f) { QTest::keyClick(f.other(), Qt::Key_Tab); }, true},
        {"a click, then the window away and back",
         [](Form& f) {
             f.box()->setFocus(Qt::MouseFocusReason);
             f.box()->clearFocus();
             f.box()->setFocus(Qt::ActiveWindowFocusReason);
         },
         true},
        {"a click, then another field, then back by code",
         [](Form& f) {
             f.box()->setFocus(Qt::MouseFocusReason);
             f.other()->setFocus(Qt::MouseFocusReason);
             f.box()->setFocus();
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Form form(dropDown(false));
        c.focus(form);
        QCoreApplication::processEvents();
        ASSERT_TRUE(form.box()->hasFocus());
        const QString before = boxValue(form.box());
        wheelNotch(form.box(), -120);
        if (c.takes) {
            EXPECT_NE(boxValue(form.box()), before);
            EXPECT_EQ(form.bar()->value(), 0);
        } else {
            EXPECT_EQ(boxValue(form.box()), before);
            EXPECT_GT(form.bar()->value(), 0);
        }
    }
}

// A box's list or calendar is a window of its own that takes the focus while
// it is open. The box the user clicked or tabbed into stays entered through
// it, however the pop-up closes; a box the program gave the focus to is
// entered by a click into it, with either button. The real pop-ups are
// opened and closed, by the mouse, the keys and code.
QDateEdit* dateWithCalendar()
{
    auto* box = new QDateEdit(QDate(2008, 6, 15));
    box->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    box->setCalendarPopup(true);
    return box;
}

QSpinBox* numberBox()
{
    auto* box = new QSpinBox;
    box->setRange(0, 10);
    box->setValue(5);
    return box;
}

// A click as the window system delivers it: the press gives the focus.
void clickBox(QWidget* box, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(box, button, Qt::NoModifier, testsupport::popupSpot(box));
    QCoreApplication::processEvents();
}

QWidget* listOf(QWidget* box)
{
    return static_cast<QComboBox*>(box)->view();
}

QCalendarWidget* calendarOf(QWidget* box)
{
    return static_cast<QDateEdit*>(box)->calendarWidget();
}

// Clicks an item of an open list or a day of an open calendar, the pointer
// moved there first as a hand moves it.
void clickIn(QAbstractItemView* view, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    testsupport::moveMouse(view->viewport(), at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QCoreApplication::processEvents();
}

QAbstractItemView* daysOf(QWidget* box)
{
    return calendarOf(box)->findChild<QAbstractItemView*>();
}

TEST_F(WheelRuleTest, ABoxKeepsTheWheelThroughItsOwnListOrCalendar)
{
    using testsupport::openPopup;
    using testsupport::pressKey;
    const auto listShown = [](Form& f) {
        return listOf(f.box())->isVisible();
    };
    const auto calendarShown = [](Form& f) {
        return calendarOf(f.box())->isVisible();
    };
    const struct {
        const char* how;
        std::function<QWidget*()> make;
        std::function<void(Form&)> road;
        bool takes;
    } cases[] = {
        {"a left click opens its list, Escape closes it", [] { return dropDown(false); },
         [&](Form& f) {
             clickBox(f.box());
             ASSERT_TRUE(listShown(f));
             pressKey(Qt::Key_Escape);
             ASSERT_FALSE(listShown(f));
         },
         true},
        {"a left click opens its list, an item picked with the keys", [] { return dropDown(false); },
         [&](Form& f) {
             clickBox(f.box());
             ASSERT_TRUE(listShown(f));
             pressKey(Qt::Key_Down);
             pressKey(Qt::Key_Return);
             ASSERT_FALSE(listShown(f));
             ASSERT_EQ(boxValue(f.box()), QStringLiteral("1 second"));
         },
         true},
        {"a left click opens its list, an item picked with the mouse", [] { return dropDown(false); },
         [&](Form& f) {
             clickBox(f.box());
             ASSERT_TRUE(listShown(f));
             auto* list = static_cast<QAbstractItemView*>(listOf(f.box()));
             clickIn(list, list->model()->index(1, 0));
             ASSERT_FALSE(listShown(f));
             ASSERT_EQ(boxValue(f.box()), QStringLiteral("1 second"));
         },
         true},
        {"Tab, then F4 opens its list and Escape closes it", [] { return dropDown(false); },
         [&](Form& f) {
             QTest::keyClick(f.other(), Qt::Key_Tab);
             pressKey(Qt::Key_F4);
             ASSERT_TRUE(listShown(f));
             pressKey(Qt::Key_Escape);
             ASSERT_FALSE(listShown(f));
         },
         true},
        {"Tab, then its list shown and hidden by the program", [] { return dropDown(false); },
         [&](Form& f) {
             QTest::keyClick(f.other(), Qt::Key_Tab);
             static_cast<QComboBox*>(f.box())->showPopup();
             QCoreApplication::processEvents();
             ASSERT_TRUE(listShown(f));
             static_cast<QComboBox*>(f.box())->hidePopup();
             QCoreApplication::processEvents();
             ASSERT_FALSE(listShown(f));
         },
         true},
        {"a right click", [] { return dropDown(false); },
         [&](Form& f) {
             clickBox(f.box(), Qt::RightButton);
             ASSERT_TRUE(testsupport::dismissPopups());
         },
         true},
        {"a click into the text of an editable drop-down", [] { return dropDown(true); },
         [&](Form& f) { clickBox(static_cast<QComboBox*>(f.box())->lineEdit()); }, true},
        {"a click on a date box's arrow opens its calendar, Escape closes it", dateWithCalendar,
         [&](Form& f) {
             clickBox(f.box());
             ASSERT_TRUE(calendarShown(f));
             pressKey(Qt::Key_Escape);
             ASSERT_FALSE(calendarShown(f));
         },
         true},
        {"its calendar opened by a click, a day picked with the keys", dateWithCalendar,
         [&](Form& f) {
             clickBox(f.box());
             ASSERT_TRUE(calendarShown(f));
             pressKey(Qt::Key_Right);
             pressKey(Qt::Key_Return);
             ASSERT_FALSE(calendarShown(f));
             ASSERT_EQ(boxValue(f.box()), QStringLiteral("16/06/2008"));
         },
         true},
        {"its calendar opened by a click, a day picked with the mouse", dateWithCalendar,
         [&](Form& f) {
             clickBox(f.box());
             ASSERT_TRUE(calendarShown(f));
             QAbstractItemView* days = daysOf(f.box());
             ASSERT_NE(days, nullptr);
             const QModelIndex today = days->currentIndex();
             clickIn(days, today.sibling(today.row(), today.column() == 1 ? 2 : 1));
             ASSERT_FALSE(calendarShown(f));
             ASSERT_NE(boxValue(f.box()), QStringLiteral("15/06/2008"));
         },
         true},
        {"focus given by the program, then a click into the date box", dateWithCalendar,
         [&](Form& f) {
             f.box()->setFocus();
             QTest::mouseClick(f.box(), Qt::LeftButton);
             ASSERT_FALSE(calendarShown(f));
         },
         true},
        {"focus given by the program, then a right click into the number box", numberBox,
         [&](Form& f) {
             f.box()->setFocus();
             clickBox(f.box(), Qt::RightButton);
             ASSERT_TRUE(testsupport::dismissPopups());
         },
         true},
        {"focus given by the program, then its list shown and hidden by the program", [] { return dropDown(false); },
         [&](Form& f) {
             f.box()->setFocus();
             static_cast<QComboBox*>(f.box())->showPopup();
             QCoreApplication::processEvents();
             ASSERT_TRUE(listShown(f));
             static_cast<QComboBox*>(f.box())->hidePopup();
             QCoreApplication::processEvents();
             ASSERT_FALSE(listShown(f));
         },
         false},
        {"focus given by the program, then its calendar opened and closed by a program", dateWithCalendar,
         [&](Form& f) {
             f.box()->setFocus();
             calendarOf(f.box())->window()->show();
             QCoreApplication::processEvents();
             ASSERT_TRUE(calendarShown(f));
             calendarOf(f.box())->window()->hide();
             QCoreApplication::processEvents();
             ASSERT_FALSE(calendarShown(f));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Form form(c.make());
        ASSERT_NO_FATAL_FAILURE(c.road(form));
        ASSERT_EQ(openPopup(), nullptr);
        ASSERT_TRUE(form.box()->hasFocus()) << "the focus comes back to the box";
        const QString before = boxValue(form.box());
        wheelNotch(form.box(), -120);
        if (c.takes) {
            EXPECT_NE(boxValue(form.box()), before) << "one notch changes the box";
            EXPECT_EQ(form.bar()->value(), 0) << "and the form stays put";
        } else {
            EXPECT_EQ(boxValue(form.box()), before) << "one notch leaves the box";
            EXPECT_GT(form.bar()->value(), 0) << "and scrolls the form";
        }
    }
}

// A panel that drops down from a form is a pop-up window itself, and a date
// box in it (a grid's cell editor, given the focus by the grid) opens its
// calendar as a second pop-up over the first. Only given the focus, the box
// passes the notch on; a click on its arrow enters it, and it keeps the
// wheel through the calendar that click opens.
TEST_F(WheelRuleTest, ABoxInADroppedDownPanelKeepsTheWheelThroughItsCalendar)
{
    for (const bool clicked : {false, true}) {
        SCOPED_TRACE(clicked ? "its calendar opened by a click and closed" : "only given the focus");
        Form form(numberBox());
        QFrame panel(form.window(), Qt::Popup);
        auto* date = dateWithCalendar();
        (new QVBoxLayout(&panel))->addWidget(date);
        panel.show();
        QCoreApplication::processEvents();
        date->setFocus();
        if (clicked) {
            clickBox(date);
            ASSERT_TRUE(calendarOf(date)->isVisible());
            testsupport::pressKey(Qt::Key_Escape);
            ASSERT_FALSE(calendarOf(date)->isVisible());
        }
        ASSERT_TRUE(panel.isVisible());
        ASSERT_TRUE(date->hasFocus());
        const QString before = boxValue(date);
        wheelNotch(date, -120);
        if (clicked) {
            EXPECT_NE(boxValue(date), before);
        } else {
            EXPECT_EQ(boxValue(date), before);
        }
        panel.close();
    }
}

// Once the user leaves an entered box for another field, its list opened
// by the program while it is not the focus does not enter it again.
TEST_F(WheelRuleTest, AListShownWithoutTheFocusEntersNothing)
{
    Form form(dropDown(false));
    clickBox(form.box());
    ASSERT_TRUE(testsupport::dismissPopups());
    QTest::mouseClick(form.other(), Qt::LeftButton);
    ASSERT_TRUE(form.other()->hasFocus());
    static_cast<QComboBox*>(form.box())->showPopup();
    QCoreApplication::processEvents();
    ASSERT_NE(testsupport::openPopup(), nullptr);
    testsupport::pressKey(Qt::Key_Escape);
    ASSERT_EQ(testsupport::openPopup(), nullptr);
    EXPECT_TRUE(form.other()->hasFocus());
    wheelNotch(form.box(), -120);
    EXPECT_EQ(boxValue(form.box()), QStringLiteral("0 first"));
    EXPECT_GT(form.bar()->value(), 0);
}

// A box that the form keeps out of the focus chain (a unit the user can't
// change) stays out, and passes every notch on.
TEST_F(WheelRuleTest, ABoxWithoutFocusStaysWithout)
{
    auto* box = dropDown(false);
    box->setFocusPolicy(Qt::NoFocus);
    Form form(box);
    EXPECT_EQ(box->focusPolicy(), Qt::NoFocus);
    wheelNotch(box, -120);
    EXPECT_EQ(box->currentIndex(), 0);
    EXPECT_GT(form.bar()->value(), 0);
}

// Boxes made and shown before the rule came still follow it; a second
// install changes nothing.
TEST(WheelRule, BoxesMadeBeforeItFollowItToo)
{
    std::vector<std::unique_ptr<Form>> forms;
    for (const BoxCase& c : kBoxes)
        forms.push_back(std::make_unique<Form>(c.make()));
    sys::installWheelRule();
    sys::installWheelRule();
    ASSERT_TRUE(sys::wheelRuleInstalled());
    for (const auto& form : forms) {
        SCOPED_TRACE(form->box()->metaObject()->className());
        EXPECT_EQ(form->box()->focusPolicy(), Qt::StrongFocus);
        QApplication::setActiveWindow(form->window());
        form->other()->setFocus();
        const QString before = boxValue(form->box());
        wheelNotch(form->box(), -120);
        EXPECT_EQ(boxValue(form->box()), before);
        EXPECT_GT(form->bar()->value(), 0);
    }
}

} // namespace

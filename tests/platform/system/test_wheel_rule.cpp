// The mouse wheel over the boxes of a form: a box the user has not clicked
// or tabbed into keeps its value and the notch scrolls the form; once
// entered, the box takes the wheel. The wheel itself never enters a box.
#include "platform/system/WheelRule.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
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
// Tab or Backtab enters it, and the window's or its list's focus coming back
// keeps it entered.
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
        {"a click, then its list opened and closed",
         [](Form& f) {
             f.box()->setFocus(Qt::MouseFocusReason);
             f.box()->setFocus(Qt::PopupFocusReason);
         },
         true},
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

#include "platform/msgbox/MsgBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace msgbox;

using testsupport::whenModal;

namespace {

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        setScripted(true);
        clear();
    }
};

TEST_F(MsgBoxTest, ScriptedAnswersComeInOrderAndEveryBoxIsRecorded)
{
    queueAnswer(No);
    queueAnswer(Cancel);
    EXPECT_EQ(MsgBox("Save the dive?", YesNoCancel + Question + DefaultButton2, "Keelbook"), No);
    EXPECT_EQ(MsgBox("Delete?", OKCancel + Exclamation, "Delete"), Cancel);
    EXPECT_EQ(MsgBox("Done"), OK);   // queue empty

    const QList<Asked>& record = asked();
    ASSERT_EQ(record.size(), 3);
    EXPECT_FALSE(record[0].input);
    EXPECT_EQ(record[0].style, YesNoCancel + Question + DefaultButton2);
    EXPECT_EQ(record[0].buttons(), YesNoCancel);
    EXPECT_EQ(record[0].icon(), Question);
    EXPECT_EQ(record[0].title, "Keelbook");
    EXPECT_EQ(record[0].prompt, "Save the dive?");
    EXPECT_EQ(record[1].buttons(), OKCancel);
    EXPECT_EQ(record[1].icon(), Exclamation);
    EXPECT_EQ(record[2].buttons(), OKOnly);
    EXPECT_EQ(record[2].icon(), 0);
    EXPECT_TRUE(record[2].title.isEmpty());
}

TEST_F(MsgBoxTest, UnansweredBoxGivesItsFirstButton)
{
    const struct { int style; int first; } cases[] = {
        {OKOnly + Critical, OK},
        {OKCancel + DefaultButton2, OK},
        {AbortRetryIgnore, Abort},
        {YesNoCancel + DefaultButton3, Yes},
        {YesNo + Question, Yes},
        {RetryCancel + Exclamation, Retry},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MsgBox("?", c.style), c.first) << "style " << c.style;
    EXPECT_EQ(asked().size(), int(std::size(cases)));
}

TEST_F(MsgBoxTest, ScriptedInputBoxes)
{
    queueInput("Blue Hole");
    queueInput("");
    // Answers for message boxes and input boxes don't mix.
    queueAnswer(No);
    EXPECT_EQ(InputBox("Name of the site", "New site", "Reef"), "Blue Hole");
    EXPECT_EQ(InputBox("Again"), "");
    EXPECT_EQ(InputBox("Nothing queued", QString(), "kept?"), "");
    EXPECT_EQ(MsgBox("Sure?", YesNo), No);

    ASSERT_EQ(asked().size(), 4);
    EXPECT_TRUE(asked()[0].input);
    EXPECT_EQ(asked()[0].title, "New site");
    EXPECT_EQ(asked()[0].prompt, "Name of the site");
    EXPECT_EQ(asked()[0].defaultText, "Reef");
    EXPECT_FALSE(asked()[3].input);

    clear();
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(MsgBox("Sure?", YesNo), Yes);   // the queues went too
}

// The real box: buttons, icon and default of the style, and each way of
// answering it.
TEST_F(MsgBoxTest, RealBoxFollowsTheStyle)
{
    setScripted(false);
    using SB = QMessageBox::StandardButton;
    const struct {
        int style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        SB byDefault;
        int enter;
        int escape;
    } cases[] = {
        {OKOnly, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, OK, OK},
        {OKCancel + Critical + DefaultButton2, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Critical,
         QMessageBox::Cancel, Cancel, Cancel},
        {AbortRetryIgnore + Exclamation + DefaultButton3, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
         QMessageBox::Warning, QMessageBox::Ignore, Ignore, Abort},
        {YesNoCancel + Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question,
         QMessageBox::Yes, Yes, Cancel},
        {YesNo + Information + DefaultButton2, QMessageBox::Yes | QMessageBox::No, QMessageBox::Information,
         QMessageBox::No, No, No},
        {RetryCancel + DefaultButton3, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoIcon,
         QMessageBox::Retry, Retry, Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->defaultButton(), box->button(c.byDefault));
            EXPECT_EQ(box->windowTitle(), "Title");
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(MsgBox("Prompt", c.style, "Title"), c.enter);

        whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        EXPECT_EQ(MsgBox("Prompt", c.style, "Title"), c.escape);
    }

    // A click on any one button answers that button.
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        box->button(QMessageBox::Retry)->click();
    });
    EXPECT_EQ(MsgBox("Prompt", AbortRetryIgnore), Retry);
    EXPECT_TRUE(asked().isEmpty());   // only scripted boxes are recorded
}

TEST_F(MsgBoxTest, RealBoxShowsThePromptAsPlainText)
{
    setScripted(false);
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), "Can't open <b>C:\\a&b.kbk</b>\nline 2");
        EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MsgBox("Can't open <b>C:\\a&b.kbk</b>\r\nline 2", Critical), OK);
}

TEST_F(MsgBoxTest, RealInputBox)
{
    setScripted(false);
    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "New site");
        EXPECT_EQ(dialog->labelText(), "Name <i>of</i> the site");
        EXPECT_EQ(dialog->textValue(), "Reef");
        for (QLabel* label : dialog->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        dialog->setTextValue("Blue Hole");
        dialog->accept();
    });
    EXPECT_EQ(InputBox("Name <i>of</i> the site", "New site", "Reef"), "Blue Hole");

    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(InputBox("Name", "New site", "Reef"), "");
}

} // namespace

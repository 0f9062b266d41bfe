// Pasting into the multi-line boxes of every view, on the sample log in the
// real main window: with nothing on the clipboard (a desktop's before
// anything is copied) Ctrl+V, Shift+Insert and a middle click leave what the
// diver typed as it was and the program running; with text on it, both keys
// paste it. The boxes are found by walking each view, so a box added later
// is covered too.
#include "platform/system/PasteRule.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/Paste.h"

#include <QApplication>
#include <QListWidget>
#include <QSet>

namespace {

const char* const kViews[] = {"Personal", "DiveComputer", "Dive",    "Buddies", "Location",
                              "Details",  "Gear",         "History", "Queries"};

class PasteTest : public ShellTest {
protected:
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
        ShellTest::TearDown();
    }
};

TEST_F(PasteTest, EveryBoxTheDiverTypesInPastesOnlyWhatThereIs)
{
    const QString path = CopySampleLog();
    ASSERT_FALSE(path.isEmpty()) << "the build makes the sample log";
    ASSERT_TRUE(Start());
    ASSERT_TRUE(LogDatabase);
    EXPECT_TRUE(sys::pasteRuleInstalled()) << "the program's start-up installs the rule";
    window->show();
    QApplication::setActiveWindow(window.get());
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    auto* nav = window->SmartBar()->findChild<QListWidget*>();
    ASSERT_NE(nav, nullptr);

    QSet<QString> covered;
    for (const char* view : kViews) {
        nav->setFocus(Qt::MouseFocusReason);
        Click(QString::fromLatin1(view));
        QCoreApplication::processEvents();
        QWidget* form = window->visibleForm();
        ASSERT_NE(form, nullptr) << view;
        for (QWidget* box : form->findChildren<QWidget*>()) {
            if (!testsupport::isTextBox(box) || !testsupport::typedIn(box) || !box->isEnabled())
                continue;
            SCOPED_TRACE(std::string(view) + " " + box->objectName().toStdString());
            covered << box->objectName();
            const testsupport::PasteOutcome o = testsupport::pasteInto(box);
            EXPECT_TRUE(o.typed.endsWith(QStringLiteral(" a few words"))) << o.typed.toStdString();
            EXPECT_EQ(o.afterNothing, o.typed) << "a paste of nothing";
            EXPECT_EQ(o.afterText, o.typed + QStringLiteral(" pasted pasted")) << "Ctrl+V and Shift+Insert";
        }
    }
    // The Dive view's notes and the Location view's highlights and directions.
    for (const char* name : {"MemoTxt", "Text4_10", "Text4_11"})
        EXPECT_TRUE(covered.contains(QString::fromLatin1(name))) << name;
}

} // namespace

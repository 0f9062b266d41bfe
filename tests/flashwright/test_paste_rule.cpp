// Flashwright's window follows the suite's one rule for pasting into a
// multi-line box: a paste of nothing (a desktop's clipboard before anything
// is copied) leaves the box as it was and the program running, a paste of
// text goes in. The window holds no such box today; its start-up installs
// the rule all the same, so a box it gains later follows it.
#include "flashwright/MFUMain.h"
#include "platform/system/DropRule.h"
#include "platform/system/PasteRule.h"
#include "tests/support/Paste.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

TEST(FlashwrightPaste, TheWindowsStartUpInstallsTheRule)
{
    MFUMain window {QString()};
    EXPECT_TRUE(sys::pasteRuleInstalled());
    // and the rule for text dropped into a box that would refuse it.
    EXPECT_TRUE(sys::dropRuleInstalled());
    window.show();
    auto* later = new QPlainTextEdit(&window);
    later->setGeometry(0, 0, 240, 120);
    later->show();
    const testsupport::PasteOutcome o = testsupport::pasteInto(later);
    EXPECT_EQ(o.typed, QStringLiteral(" a few words"));
    EXPECT_EQ(o.afterNothing, o.typed);
    EXPECT_EQ(o.afterText, o.typed + QStringLiteral(" pasted pasted"));
    QGuiApplication::clipboard()->clear();
}

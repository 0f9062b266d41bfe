// Flashwright's window follows the suite's one rule for the mouse wheel: a
// drop-down, number or date box the user has not entered passes a notch on.
// The window holds no such box today; its start-up installs the rule all the
// same, so a box it gains later follows it.
#include "flashwright/MFUMain.h"
#include "platform/system/WheelRule.h"
#include "tests/support/WheelNotch.h"

#include <gtest/gtest.h>

TEST(FlashwrightWheel, TheWindowsStartUpInstallsTheRule)
{
    MFUMain window {QString()};
    EXPECT_TRUE(sys::wheelRuleInstalled());
    QStringList after;
    const QStringList before = testsupport::notchesOverNewBoxes(&window, &after);
    EXPECT_EQ(after, before);
}

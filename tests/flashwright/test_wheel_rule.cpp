// Flashwright's window follows the suite's one rule for the mouse wheel: a
// drop-down, number or date box the user has not entered passes a notch on.
// The window holds no such box today; its start-up installs the rule all the
// same, so a box it gains later follows it: one notch over it unentered
// leaves it as it was, and once clicked into, one notch changes it.
#include "flashwright/MFUMain.h"
#include "platform/system/WheelRule.h"
#include "tests/support/WheelNotch.h"

#include <gtest/gtest.h>

TEST(FlashwrightWheel, TheWindowsStartUpInstallsTheRule)
{
    MFUMain window {QString()};
    EXPECT_TRUE(sys::wheelRuleInstalled());
    const QList<testsupport::NotchOutcome> outcomes = testsupport::notchesOverNewBoxes(&window);
    ASSERT_EQ(outcomes.size(), 2);
    for (const testsupport::NotchOutcome& o : outcomes) {
        SCOPED_TRACE(o.box.toStdString());
        EXPECT_EQ(o.unentered, o.before) << "a notch over a box never entered";
        EXPECT_FALSE(o.focusTaken) << "the wheel gives no focus";
        EXPECT_NE(o.entered, o.clicked) << "a notch over the box clicked into";
    }
}

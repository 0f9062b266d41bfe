// Kindler's window follows the suite's one rule for the mouse wheel: a
// drop-down, number or date box the user has not entered passes a notch on.
// The window holds no such box today; its start-up installs the rule all the
// same, so a box it gains later follows it.
#include "kindler/frm_Kindler.h"
#include "platform/system/WheelRule.h"
#include "tests/support/WheelNotch.h"

#include <QComboBox>
#include <QSpinBox>
#include <gtest/gtest.h>

TEST(KindlerWheel, TheWindowsStartUpInstallsTheRule)
{
    frm_Kindler window {QString()};
    EXPECT_TRUE(sys::wheelRuleInstalled());
    auto* list = new QComboBox(&window);
    list->addItems({QStringLiteral("first"), QStringLiteral("second")});
    auto* number = new QSpinBox(&window);
    number->setValue(5);
    window.show();
    for (QWidget* box : {static_cast<QWidget*>(list), static_cast<QWidget*>(number)}) {
        SCOPED_TRACE(box->metaObject()->className());
        const QString value = testsupport::boxValue(box);
        testsupport::wheelNotch(box, -120);
        testsupport::wheelNotch(box, 120);
        EXPECT_EQ(testsupport::boxValue(box), value);
        EXPECT_FALSE(box->hasFocus());
    }
}

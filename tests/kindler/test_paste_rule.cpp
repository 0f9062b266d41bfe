// Kindler's window follows the suite's one rule for pasting into a
// multi-line box: a paste of nothing (a desktop's clipboard before anything
// is copied) leaves the box as it was and the program running, a paste of
// text goes in. Its start-up installs the rule, so every such box of the
// program follows it: the print page's text box, the read-only notes and
// agreement, and a box the window gains later.
#include "kindler/PrnFrm.h"
#include "kindler/frm_Kindler.h"
#include "platform/system/DropRule.h"
#include "platform/system/PasteRule.h"
#include "tests/support/Paste.h"
#include "ui_PrnFrm.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

TEST(KindlerPaste, TheWindowsStartUpInstallsTheRule)
{
    frm_Kindler window {QString()};
    EXPECT_TRUE(sys::pasteRuleInstalled());
    // and the rule for text dropped into a box that would refuse it.
    EXPECT_TRUE(sys::dropRuleInstalled());
    window.show();

    // The boxes the diver only reads take no paste, and are left to Qt.
    for (QWidget* box : window.findChildren<QWidget*>()) {
        if (!testsupport::isTextBox(box))
            continue;
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_FALSE(testsupport::typedIn(box));
        const QString before = testsupport::boxText(box);
        testsupport::offerToPaste(testsupport::nothingToPaste);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(testsupport::boxText(box), before);
    }

    PrnFrm page(&window);
    page.show();
    auto* later = new QPlainTextEdit(&window);
    later->setGeometry(0, 0, 240, 120);
    later->show();
    for (QWidget* box : {static_cast<QWidget*>(page.ui->Text1), static_cast<QWidget*>(later)}) {
        SCOPED_TRACE(box == later ? "a box added later" : "the print page's text");
        const testsupport::PasteOutcome o = testsupport::pasteInto(box);
        EXPECT_EQ(o.typed, QStringLiteral(" a few words"));
        EXPECT_EQ(o.afterNothing, o.typed);
        EXPECT_EQ(o.afterText, o.typed + QStringLiteral(" pasted pasted"));
    }
    QGuiApplication::clipboard()->clear();
}

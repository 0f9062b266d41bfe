// Flashwright's window and its e-mail question as the diver sees them, in
// each of the desktops' fonts: nothing cut, every caption beside its box.
// With KB_SHOT_DIR set the screens are saved there as PNG files.
#include "FlashRig.h"
#include "flashwright/SubmitFrm.h"
#include "tests/support/ClickSpot.h"
#include "tests/support/DesktopFonts.h"
#include "tests/support/ScreenCheck.h"
#include "ui_SubmitFrm.h"

#include <QApplication>
#include <gtest/gtest.h>

using flashrig::Rig;

namespace {

class Screens : public ::testing::TestWithParam<const char*> {
protected:
    void Look(QWidget* window, const QString& name)
    {
        const QString font = QString::fromLatin1(GetParam()).remove(QLatin1Char(' '));
        testsupport::expectReadsWhole(window, QStringLiteral("flashwright-%1-%2").arg(font, name));
    }
};

TEST_P(Screens, TheWindowAndTheQuestionReadWhole)
{
    const testsupport::DesktopFont font(GetParam());
    ASSERT_TRUE(testsupport::DesktopFont::resolves(GetParam()));
    Rig rig;
    rig.writeFile(fwfile::demoRecipe(6865));
    ASSERT_TRUE(rig.open());
    rig.window->show();
    Look(rig.window.get(), QStringLiteral("instructions"));

    // The question, first as it opens, then with the e-mail box the second
    // option shows.
    SubmitFrm question(rig.window.get());
    question.show();
    Look(&question, QStringLiteral("question"));
    testsupport::clickOption(question.ui->Opt1);
    ASSERT_TRUE(question.ui->Txt->isVisible());
    Look(&question, QStringLiteral("question-email"));
    question.close();
}

INSTANTIATE_TEST_SUITE_P(Fonts, Screens, ::testing::ValuesIn(testsupport::kDesktopFonts), testsupport::fontParamName);

} // namespace

// Kindler's pages and its question as the diver sees them, in each of the
// desktops' fonts: nothing cut, every caption beside its box. With
// KB_SHOT_DIR set the screens are saved there as PNG files.
#include "tests/kindler/KindlerRig.h"

#include "tests/support/DesktopFonts.h"
#include "tests/support/ScreenCheck.h"

#include <QApplication>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>

using namespace kindlerrig;

namespace {

// Each instance walks through every page and the question in one font from kDesktopFonts, and each
// screen is judged in that font.
class Screens : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { testsupport::clearRecords(); }

    void Look(QWidget* window, const QString& name)
    {
        // The screen's name joins the font, without its spaces, to the page name: a font "Foo
        // Sans" and the page "list" give "kindler-FooSans-list".
        const QString font = QString::fromLatin1(GetParam()).remove(QLatin1Char(' '));
        testsupport::expectReadsWhole(window, QStringLiteral("kindler-%1-%2").arg(font, name));
    }
};

TEST_P(Screens, EveryPageAndTheQuestionReadWhole)
{
    const testsupport::DesktopFont font(GetParam());
    // A font name that doesn't resolve fails the test here, so no screen is judged in some other
    // font.
    ASSERT_TRUE(testsupport::DesktopFont::resolves(GetParam()));
    {
        SCOPED_TRACE("the program's update, from the welcome page to the list");
        Rig rig;
        rig.server.route(SoftwareIni, {200, "1.1.0|2026-12-01|rel110|First part\n|1464.8|, second part\n"});
        ASSERT_TRUE(rig.open(softwareLine(1)));
        rig.window->show();
        Look(rig.window.get(), QStringLiteral("welcome"));
        ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
        ASSERT_TRUE(rig.waitListPage());
        // columnsCut fills in `needed`, which this test never checks; only the list of cut columns
        // must be empty.
        int needed = 0;
        Look(rig.window.get(), QStringLiteral("list"));
        // Every column in sight, the release notes' last, without scrolling.
        const QTreeWidget* list = rig.window->ui->lstProduct;
        // All the headings fit within the visible width, so no column lies past a scroll.
        EXPECT_LE(list->header()->length(), list->viewport()->width());
        EXPECT_TRUE(testsupport::columnsCut(list, &needed).isEmpty());
    }
    {
        // The pages that show a message across the list, in bold Courier,
        // under the headings of a newer release's columns. A message wider
        // than the list scrolls, as far as it reaches and no further.
        struct Page {
            const char* what;
            QString line;
            QByteArray description;
            const char* shot;
            bool scrolls;
        };
        // Each description leads to a list with a single row that spans every column. The third
        // page's version is long enough that its message is wider than the list.
        const Page pages[] = {
            {"up to date", softwareLine(1), "1.0.9.beta.0.1|2026-06-01|rel109|notes|1000", "uptodate", false},
            {"no release information", softwareLine(1), "1.0.9|d|f", "noinformation", false},
            {"up to date, in a version longer than the list is wide",
             QStringLiteral("KCI101beta 1.0.9.beta.0.1.nightly.20261201.build.7f3a9c21e4b6d08f5a1c.linux-x86_64-debug "
                            "1 5000 0 Korvane+Keelbook"),
             "1.0.8|2026-06-01|rel108|notes", "uptodate-long", true},
        };
        for (const Page& page : pages) {
            SCOPED_TRACE(page.what);
            Rig rig;
            rig.server.route(SoftwareIni, {200, page.description});
            ASSERT_TRUE(rig.open(page.line));
            rig.window->show();
            ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
            ASSERT_TRUE(rig.waitListPage());
            Look(rig.window.get(), QString::fromLatin1(page.shot));
            const QTreeWidget* list = rig.window->ui->lstProduct;
            ASSERT_EQ(list->topLevelItemCount(), 1);
            ASSERT_TRUE(list->topLevelItem(0)->isFirstColumnSpanned());
            // The message runs across every column: together they hold it.
            const int message = list->sizeHintForIndex(list->model()->index(0, 0)).width();
            EXPECT_LE(message, list->header()->length());
            EXPECT_EQ(list->header()->length() > list->viewport()->width(), page.scrolls)
                << "headings " << list->header()->length() << " px, list " << list->viewport()->width()
                << " px, message " << message << " px";
            EXPECT_LE(list->header()->length(), std::max(message, list->viewport()->width()));
        }
    }
    {
        SCOPED_TRACE("a firmware check in the background: the question, then the agreement");
        Rig rig;
        rig.server.route(FirmwareReadme, {200, "You agree.\r\nTo all of it.\r\n"});
        rig.server.route(FirmwareIni, {200, "1B.00|2026-12-01|fw1b|x|Safer ascent\nNew clock"});
        bool looked = false;
        // Only the first PopupFrm is handled. It is shot as the question and answered OK, so the
        // background check goes on to open its window.
        testsupport::ModalWatch watch(
            [&](QWidget* w) {
                auto* popup = static_cast<PopupFrm*>(w);
                Look(popup, QStringLiteral("question"));
                looked = true;
                popup->ui->OkCmd->click();
            },
            testsupport::ModalWatch::Windows::First, testsupport::isA<PopupFrm>);
        ASSERT_TRUE(rig.open(firmwareLine(0)));
        // Waits up to a minute for the window to show or for Kindler to end; ending here means the
        // OK led nowhere, which the next lines catch.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->isVisible() || rig.window->ended(); }, 60000));
        EXPECT_TRUE(looked);
        ASSERT_FALSE(rig.window->ended());
        Look(rig.window.get(), QStringLiteral("details"));
        // This moves from the firmware details to the agreement, which is shot next.
        ASSERT_TRUE(rig.click([&] { rig.window->ReadNextCmd_Click(); }));
        Look(rig.window.get(), QStringLiteral("agreement"));
    }
}

// fontParamName names each instance after its font.
INSTANTIATE_TEST_SUITE_P(Fonts, Screens, ::testing::ValuesIn(testsupport::kDesktopFonts), testsupport::fontParamName);

} // namespace

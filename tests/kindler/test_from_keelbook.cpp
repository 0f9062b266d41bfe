// Keelbook's own update command starts the kindler program beside it, with
// a line that Kindler takes to its list page against the local server; the
// program itself ends on every way out.
#include "tests/kindler/KindlerRig.h"
#include "tests/shell/ShellFixture.h"

#include <QFileInfo>
#include <QProcess>

class FromKeelbook : public ShellTest {};

TEST_F(FromKeelbook, TheKindlerCommandShowsTheListPage)
{
    StartWithLog(1);
    ASSERT_TRUE(window);
    // Opening Kindler from Keelbook must record exactly one started command, whose program file is
    // executable; its arguments are then handed to the Kindler rig.
    window->mnuKindler_Click();
    ASSERT_EQ(sys::started().size(), 1);
    const sys::Started command = sys::started().first();
    EXPECT_TRUE(QFileInfo(command.program).isExecutable()) << command.program.toStdString();
    // Both records are cleared so the Kindler rig's later checks see nothing left over from
    // Keelbook's own start.
    sys::clearStarted();
    msgbox::clear();

    kindlerrig::Rig rig;
    // The description's last field is the described size, here 100 KB; the list page needs this
    // answer.
    rig.server.route(kindlerrig::SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes|100"});
    // The arguments are joined with spaces into the one line Kindler is given.
    ASSERT_TRUE(rig.open(command.arguments.join(QLatin1Char(' '))));
    EXPECT_TRUE(rig.window->isVisible());
    ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
    ASSERT_TRUE(rig.waitListPage());
    // Reaching the list page must cost exactly one request, for the software description.
    EXPECT_EQ(rig.targets(), QStringList{kindlerrig::SoftwareIni});
    ASSERT_EQ(rig.window->listRows().size(), 1);
    EXPECT_TRUE(rig.window->listRows().first().startsWith(QStringLiteral("Korvane Keelbook\t")));
    EXPECT_TRUE(rig.window->ui->cmdDownload->isEnabled());
}

TEST(KindlerProgram, EndsOnItsOwnWhenThereIsNothingToDo)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kindler"));
    struct Case { QStringList arguments; };
    // Three argument lines: none, five fields, and six with a '+'-joined title; each must end
    // normally with code 0 within the wait.
    const Case cases[] = {
        {{}},
        {{QStringLiteral("KCI101beta"), QStringLiteral("1.0.9"), QStringLiteral("1"), QStringLiteral("5000"),
          QStringLiteral("0")}},
        {{QStringLiteral("KCI999"), QStringLiteral("1.0.9"), QStringLiteral("1"), QStringLiteral("5000"),
          QStringLiteral("0"), QStringLiteral("Korvane+Keelbook")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess kindler;
        kindler.start(program, c.arguments);
        ASSERT_TRUE(kindler.waitForFinished(60000));
        EXPECT_EQ(kindler.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(kindler.exitCode(), 0);
    }
}

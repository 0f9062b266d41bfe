// The download and hand-over against the local server and a caller of the
// test's own, a separate process that listens for close requests: a whole
// release closes the caller and starts the installer or Flashwright; a
// broken one, or a caller that stays open, starts nothing.
#include "flashwright/Resources.h"
#include "kindler/HandOver.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/support/PeakMemory.h"

#include <QFile>
#include <QFileInfo>

using namespace kindlerrig;
using testsupport::HttpResponse;

namespace {

const QString Installer = QStringLiteral("/download.php?f=/rel110/KCI101beta.1.1.0.exe");
const QString Firmware = QStringLiteral("/download2.php?f=/fw1b/KorvaneDA.1B.00.FWR");

class HandOverTest : public ::testing::Test {
protected:
    void TearDown() override { testsupport::clearRecords(); }

    // The interactive program check up to its list page, 146 KB expected.
    void programListPage(const Caller& caller)
    {
        rig.server.route(SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes|146.484375"});
        ASSERT_TRUE(rig.open(softwareLine(1, caller.plusTitle())));
        ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
        ASSERT_TRUE(rig.waitListPage());
        ASSERT_TRUE(rig.window->ui->cmdDownload->isEnabled());
        clearDownload();
    }
    // The tests of one program share its downloads folder.
    void clearDownload()
    {
        const QString path = rig.window->DownloadPath;
        QFile::remove(path);
        QDir(path).removeRecursively();
        rig.server.clearRequests();
    }
    // The background firmware check answered OK, on the agreement frame.
    void firmwareAgreement(const Caller& caller, const QString& email)
    {
        rig.server.route(FirmwareReadme, {200, "Terms\r\n"});
        rig.server.route(FirmwareIni, {200, "1B.00|2026-12-01|fw1b|x|Safer ascent"});
        Answer ok(true);
        ASSERT_TRUE(rig.open(firmwareLine(0, email, caller.plusTitle())));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->isVisible() || rig.window->ended(); }, 60000));
        ASSERT_FALSE(rig.window->ended());
        msgbox::clear();
        clearDownload();
    }
    int requestsFor(const QString& target) const
    {
        return int(rig.targets().count(target));
    }

    Rig rig;
};

} // namespace

TEST_F(HandOverTest, AWholeInstallerClosesTheCallerAndStartsAlone)
{
    Caller caller;
    ASSERT_TRUE(caller.listening);
    programListPage(caller);
    const QByteArray installer(150000, 'i');
    rig.server.route(Installer, {200, installer});
    ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
    EXPECT_EQ(rig.window->ui->lstProduct->columnCount(), 3);
    EXPECT_EQ(rig.window->ui->lstProduct->headerItem()->text(1), T(4));
    EXPECT_EQ(rig.window->listRows(), QStringList{QStringLiteral("Korvane Keelbook\t0")});
    EXPECT_EQ(rig.window->sizeColour(), HandOver::Red);
    ASSERT_TRUE(rig.waitEnded());

    EXPECT_EQ(Rig::boxes(), QStringList{QStringLiteral("Korvane Keelbook|") + T(23)});
    EXPECT_EQ(rig.window->listRows(), QStringList{QStringLiteral("Korvane Keelbook\t100\t146 KB")});
    EXPECT_EQ(rig.window->sizeColour(), HandOver::Green);
    EXPECT_TRUE(caller.process.waitForFinished(30000)) << "the caller closed on request";
    const QString path = rig.window->DownloadPath;
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("Korvane_Keelbook_1.1.0_Setup.exe"));
    EXPECT_EQ(QFileInfo(path).size(), installer.size());
    EXPECT_TRUE(QFileInfo(path).permissions() & QFileDevice::ExeOwner);
    ASSERT_EQ(sys::started().size(), 1);
    EXPECT_EQ(sys::started().first().program, path);
    EXPECT_TRUE(sys::started().first().arguments.isEmpty());
    EXPECT_EQ(rig.targets(), QStringList{Installer});
}

TEST_F(HandOverTest, AgreeDownloadsFirmwareAndStartsFlashwrightWithItsLine)
{
    struct Case { const char* email; const char* tail; };
    for (const Case c : {Case{"diver@example.org", "|6000|diver@example.org"}, Case{"", "|6000|"}}) {
        SCOPED_TRACE(c.email);
        testsupport::clearRecords();
        Caller caller;
        ASSERT_TRUE(caller.listening);
        firmwareAgreement(caller, QString::fromLatin1(c.email));
        rig.server.route(Firmware, {200, QByteArray(131 * 40, 'f')});
        ASSERT_TRUE(rig.click([&] { rig.window->AgreeCmd_Click(); }));
        ASSERT_TRUE(rig.waitEnded());
        EXPECT_TRUE(msgbox::asked().isEmpty()) << "no installer message for firmware";
        EXPECT_TRUE(caller.process.waitForFinished(30000));
        const QString path = rig.window->DownloadPath;
        EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("PAVO.1B.00.FWR"));
        EXPECT_EQ(QFileInfo(path).size(), 131 * 40);
        ASSERT_EQ(sys::started().size(), 1);
        EXPECT_EQ(QFileInfo(sys::started().first().program).fileName(), QStringLiteral("flashwright"));
        EXPECT_EQ(sys::started().first().arguments,
                  QStringList{path + QLatin1Char('|') + FwResources::LoadResString(10000) + QLatin1Char('|')
                              + caller.title + QLatin1String(c.tail)});
        rig.window.reset();
    }
}

TEST_F(HandOverTest, ABrokenDownloadClosesNothingAndStartsNothing)
{
    struct Case {
        const char* name;
        bool firmware;
        HttpResponse response;
        int failures;   // of six tries
    };
    using F = HttpResponse::Failure;
    // The program's description gives 150,000 bytes: the file may be no
    // other size, whatever the server says or sends.
    const Case cases[] = {
        {"truncated", false, {200, QByteArray(150000, 'i'), F::CloseMidBody}, 6},
        {"stalled", false, {200, QByteArray(150000, 'i'), F::Stall}, 6},
        {"not whole records", true, {200, QByteArray(131 * 40 + 7, 'f')}, 0},
        {"empty", false, {200, QByteArray()}, 6},
        {"one byte more than described", false, {200, QByteArray(150001, 'i')}, 6},
        {"endless", false, {200, QByteArray(4096, 'i'), F::Endless}, 6},
        {"a length of 10^12", false, {200, QByteArray(4096, 'i'), F::HugeLength}, 6},
        {"dripping", false, {200, QByteArray(150000, 'i'), F::Drip, 50}, 6},
        {"endless firmware without a size", true, {200, QByteArray(131 * 40, 'f'), F::Endless}, 6},
    };
    frm_Kindler::UnsizedReleaseLimit = 1024 * 1024;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Short limits make the failing cases quick; a file served whole gets
        // ample ones, so a busy machine can't turn it into a retry.
        frm_Kindler::StallMs = c.failures > 0 ? 500 : 30000;
        frm_Kindler::FileDeadlineMs = c.failures > 0 ? 300 : 60000;
        testsupport::clearRecords();
        Caller caller;
        ASSERT_TRUE(caller.listening);
        const QString target = c.firmware ? Firmware : Installer;
        if (c.firmware)
            firmwareAgreement(caller, QStringLiteral("diver@example.org"));
        else
            programListPage(caller);
        if (c.failures > 0) {
            rig.server.route(target, {200, "never served"});
            rig.server.failNext(target, c.failures, c.response);
        } else {
            rig.server.route(target, c.response);
        }
        testsupport::PeakMemory memory;
        ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !msgbox::asked().isEmpty() || rig.window->ended(); }, 120000));
        EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(9)});
        EXPECT_LT(memory.growthMb(), 64);
        EXPECT_EQ(requestsFor(target), c.failures > 0 ? 6 : 1);
        EXPECT_FALSE(rig.window->ended()) << "the diver ends it";
        EXPECT_TRUE(sys::started().isEmpty());
        EXPECT_TRUE(caller.running()) << "no close request";
        EXPECT_FALSE(QFileInfo::exists(rig.window->DownloadPath));
        rig.window.reset();
    }
}

TEST_F(HandOverTest, AFileThatCannotBeWrittenClosesNothing)
{
    Caller caller;
    ASSERT_TRUE(caller.listening);
    programListPage(caller);
    rig.server.route(Installer, {200, QByteArray(150000, 'i')});  // the size described
    ASSERT_TRUE(QDir().mkpath(rig.window->DownloadPath));   // something in the way
    ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !msgbox::asked().isEmpty() || rig.window->ended(); }, 60000));
    EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(9)});
    EXPECT_TRUE(sys::started().isEmpty());
    EXPECT_TRUE(caller.running());
    clearDownload();
}

TEST_F(HandOverTest, ACallerThatStaysOpenGivesText47AndNothingStarts)
{
    Caller caller(true);
    ASSERT_TRUE(caller.listening);
    programListPage(caller);
    rig.server.route(Installer, {200, QByteArray(150000, 'i')});  // the size described
    ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
    ASSERT_TRUE(rig.waitEnded());
    EXPECT_EQ(Rig::boxes(), (QStringList{QStringLiteral("Korvane Keelbook|") + T(23),
                                         QStringLiteral("Korvane Keelbook|") + T(47)}));
    EXPECT_TRUE(sys::started().isEmpty());
    EXPECT_TRUE(caller.running()) << "never ended from outside";
}

TEST_F(HandOverTest, NoCallerListeningCountsAsNotRunning)
{
    programListPage(Caller(true));   // its title, once it has gone again
    rig.server.route(Installer, {200, QByteArray(150000, 'i')});  // the size described
    ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
    ASSERT_TRUE(rig.waitEnded());
    ASSERT_EQ(sys::started().size(), 1);
    EXPECT_EQ(sys::started().first().program, rig.window->DownloadPath);
}

TEST_F(HandOverTest, NoSizeInTheDescriptionLeavesTheListAtZero)
{
    Caller caller;
    rig.server.route(SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes"});
    ASSERT_TRUE(rig.open(softwareLine(1, caller.plusTitle())));
    ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
    ASSERT_TRUE(rig.waitListPage());
    rig.server.route(Installer, {200, QByteArray(150000, 'i')});
    ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
    ASSERT_TRUE(rig.waitEnded());
    EXPECT_EQ(rig.window->listRows(), QStringList{QStringLiteral("Korvane Keelbook\t0\t0 KB")});
    EXPECT_EQ(rig.window->sizeColour(), HandOver::Red);
    EXPECT_EQ(sys::started().size(), 1) << "the size is shown, never checked";
}

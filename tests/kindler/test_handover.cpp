// The download and hand-over against the local server and a caller of the
// test's own, a separate process that listens for close requests: a whole
// release closes the caller and starts the installer or Flashwright; a
// broken one, or a caller that stays open, starts nothing.
#include "flashwright/Resources.h"
#include "kindler/HandOver.h"
#include "platform/http/Http.h"
#include "platform/paths/Paths.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/support/OpenFiles.h"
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

    // The interactive program check up to its list page, 146 KB expected
    // unless the description says otherwise.
    void programListPage(const Caller& caller,
                         const QByteArray& description = "1.1.0|2026-12-01|rel110|notes|146.484375")
    {
        rig.server.route(SoftwareIni, {200, description});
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
    void firmwareAgreement(const Caller& caller, const QString& email,
                           const QByteArray& description = "1B.00|2026-12-01|fw1b|x|Safer ascent")
    {
        rig.server.route(FirmwareReadme, {200, "Terms\r\n"});
        rig.server.route(FirmwareIni, {200, description});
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
    static QString downloadsFolder() { return paths::downloadsFolder(QStringLiteral("kindler")); }
    static QStringList downloads()
    {
        return QDir(downloadsFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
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
    EXPECT_TRUE(caller.gone()) << "the caller closed on request";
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
        EXPECT_TRUE(caller.gone());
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
        int text = 9;   // 49 when every try brought another size than described,
                        // 52 when the file is no release at all
    };
    using F = HttpResponse::Failure;
    // The program's description gives 150,000 bytes: the file may be no
    // other size, whatever the server says or sends.
    const Case cases[] = {
        {"truncated", false, {200, QByteArray(150000, 'i'), F::CloseMidBody}, 6},
        {"stalled", false, {200, QByteArray(150000, 'i'), F::Stall}, 6},
        {"not whole records", true, {200, QByteArray(131 * 40 + 7, 'f')}, 0, 52},
        {"empty", false, {200, QByteArray()}, 6, 49},
        {"one byte more than described", false, {200, QByteArray(150001, 'i')}, 6, 49},
        {"endless", false, {200, QByteArray(4096, 'i'), F::Endless}, 6, 49},
        {"a length of 10^12", false, {200, QByteArray(4096, 'i'), F::HugeLength}, 6, 49},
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
        EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(c.text)});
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
    // Said before anything is downloaded: no try could write it.
    ASSERT_EQ(Rig::boxes().size(), 1);
    EXPECT_TRUE(Rig::boxes().first().startsWith(T(10) + QLatin1Char('|') + T(50) + QStringLiteral("\n\n")));
    EXPECT_EQ(requestsFor(Installer), 0);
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

// A release described with a size is that many bytes or a failed download,
// whatever the server announced or however it ended the body: the usual
// retries, then text 9, and nothing closed, kept or started. Only the exact
// size is handed on.
TEST_F(HandOverTest, AReleaseOfAnyOtherSizeThanDescribedIsAFailedDownload)
{
    struct Case {
        const char* name;
        bool firmware;
        HttpResponse response;
        bool handedOn;
        int text = 49;  // of a failed download: 9 when a try may go better
    };
    using F = HttpResponse::Failure;
    // The program is described as 1 KB, the firmware as 40 records.
    const QByteArray program(1024, 'i');
    const QByteArray firmware(131 * 40, 'f');
    const Case cases[] = {
        {"short, no length, closed", false, {200, program.left(500), F::NoLength}, false},
        {"short, chunked", false, {200, program.left(500), F::Chunked}, false},
        {"chunked, cut off", false, {200, program, F::ChunkedCut}, false, 9},
        {"long, no length, closed", false, {200, program + program, F::NoLength}, false},
        {"firmware short, no length", true, {200, firmware.left(131 * 39), F::NoLength}, false},
        {"firmware short, chunked", true, {200, firmware.left(131 * 39), F::Chunked}, false},
        {"exact, no length", false, {200, program, F::NoLength}, true},
        {"exact, chunked", false, {200, program, F::Chunked}, true},
        {"firmware exact, no length", true, {200, firmware, F::NoLength}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        Caller caller;
        ASSERT_TRUE(caller.listening);
        const QString target = c.firmware ? Firmware : Installer;
        if (c.firmware)
            firmwareAgreement(caller, QStringLiteral("diver@example.org"), "1B.00|2026-12-01|fw1b|x|5.1171875");
        else
            programListPage(caller, "1.1.0|2026-12-01|rel110|notes|1");
        ASSERT_EQ(rig.window->ExpectedBytes, c.firmware ? firmware.size() : program.size());
        const QStringList before = downloads();
        rig.server.route(target, c.response);
        ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
        const QString path = rig.window->DownloadPath;
        if (c.handedOn) {
            ASSERT_TRUE(rig.waitEnded());
            EXPECT_EQ(requestsFor(target), 1);
            ASSERT_EQ(sys::started().size(), 1);
            EXPECT_EQ(QFileInfo(path).size(), c.firmware ? firmware.size() : program.size());
            EXPECT_TRUE(caller.gone());
        } else {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !msgbox::asked().isEmpty() || rig.window->ended(); }, 60000));
            EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(c.text)});
            EXPECT_EQ(requestsFor(target), 6) << "the first try and five retries";
            EXPECT_FALSE(rig.window->ended()) << "the diver ends it";
            EXPECT_TRUE(sys::started().isEmpty());
            EXPECT_TRUE(caller.running()) << "no close request";
            EXPECT_FALSE(QFileInfo::exists(path)) << "no partial file";
            EXPECT_EQ(downloads(), before) << "no temporary file left";
            EXPECT_EQ(testsupport::openFilesUnder(downloadsFolder()), std::vector<std::string> {})
                << "nor one held open";
        }
        rig.window.reset();
        QFile::remove(path);
    }
}

// A release goes to disk as it arrives: a description of 2,000,000 KB and
// a body without end leave Kindler's memory flat, and the transfer dropped
// leaves no file behind.
TEST_F(HandOverTest, AReleaseGoesToDiskAsItArrives)
{
    programListPage(Caller(true), "1.1.0|2026-12-01|rel110|notes|2000000");
    ASSERT_EQ(rig.window->ExpectedBytes, 2048000000);
    const QStringList before = downloads();
    rig.server.route(Installer, {200, QByteArray(64 * 1024, 'i'), HttpResponse::Failure::Endless});
    qint64 received = 0;
    QObject ctx;
    QObject::connect(&rig.window->downloader(), &http::Download::progress, &ctx,
                     [&](qint64 bytes, qint64) { received = bytes; });
    FreedMemoryReleased released;
    testsupport::PeakMemory memory;
    ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
    // Enough to show the body is not gathering in memory, soon enough to
    // stay quick under the sanitizer.
    const qint64 enough = 32LL * 1024 * 1024;
    ASSERT_TRUE(QTest::qWaitFor([&] { return received >= enough || !msgbox::asked().isEmpty(); }, 120000)) << received;
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_LT(memory.growthMb(), 16) << "after " << received / (1024 * 1024) << " MB received";
    const QString path = rig.window->DownloadPath;
    EXPECT_FALSE(QFileInfo::exists(path)) << "nothing at the destination before it is whole";

    // Cancel: the transfer is dropped and its temporary file with it.
    EXPECT_FALSE(rig.click([&] { rig.window->cmdEnd_Click(); }));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(downloads(), before);
    EXPECT_EQ(testsupport::openFilesUnder(downloadsFolder()), std::vector<std::string> {})
        << "the temporary file is let go";
    EXPECT_TRUE(sys::started().isEmpty());
}

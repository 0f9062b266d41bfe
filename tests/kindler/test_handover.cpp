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
#include "tests/support/RealMessageBoxes.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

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
    void screenshot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("KB_SCREENSHOTS");
        if (!dir.isEmpty())
            rig.window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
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

// Whatever the description's figure, a release that arrives broken, too
// large or as an error page is a failed download: nothing is kept, closed or
// started, and the message says what happened. Each case ends by the event
// or the limit it is about; every other limit stays far off, so a busy
// machine can't end a case another way.
TEST_F(HandOverTest, ABrokenDownloadClosesNothingAndStartsNothing)
{
    struct Case {
        const char* name;
        bool firmware;
        HttpResponse response;
        int failures;   // tries that fail: all six, or 0 when the first ends it
        int text;
        int stallMs = 60000;
        int deadlineMs = 3600000;
    };
    using F = HttpResponse::Failure;
    const QByteArray program(150000, 'i');
    const Case cases[] = {
        {"short of its length, closed", false, {200, program, F::CloseMidBody}, 6, 9},
        {"short of its length, reset", false, {200, program, F::ResetMidBody}, 6, 9},
        {"chunked and cut", false, {200, program, F::ChunkedCut}, 6, 9},
        {"stalled", false, {200, program, F::Stall}, 6, 9, 500},
        {"dripping past its time", false, {200, program, F::Drip, 50}, 6, 9, 60000, 300},
        {"not found, with a length", false, {404, program}, 6, 9},
        {"unavailable, with a length", true, {503, QByteArray(131 * 40, 'f')}, 6, 9},
        {"endless", false, {200, QByteArray(4096, 'i'), F::Endless}, 6, 53},
        {"a length of 10^12", false, {200, QByteArray(4096, 'i'), F::HugeLength}, 6, 53},
        {"endless firmware", true, {200, QByteArray(131 * 40, 'f'), F::Endless}, 6, 53},
        {"not whole records", true, {200, QByteArray(131 * 40 + 7, 'f')}, 0, 52},
        {"empty firmware", true, {200, QByteArray()}, 0, 52},
        {"empty installer", false, {200, QByteArray()}, 0, 54},
    };
    frm_Kindler::ReleaseLimit = 1024 * 1024;
    const QString overCap = T(53).arg(QStringLiteral("1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frm_Kindler::StallMs = c.stallMs;
        frm_Kindler::FileDeadlineMs = c.deadlineMs;
        testsupport::clearRecords();
        Caller caller;
        ASSERT_TRUE(caller.listening);
        const QString target = c.firmware ? Firmware : Installer;
        if (c.firmware)
            firmwareAgreement(caller, QStringLiteral("diver@example.org"));
        else
            programListPage(caller);
        // Qt may send a request again by itself when a connection ends
        // under it: the tries are Kindler's own count, every request of the
        // route is answered alike, and the server sees at least one a try.
        rig.server.route(target, c.response);
        testsupport::PeakMemory memory;
        ASSERT_TRUE(rig.click([&] {
            if (c.firmware)
                rig.window->AgreeCmd_Click();
            else
                rig.window->cmdDownload_Click();
        }));
        ASSERT_TRUE(testsupport::waitFor([&] { return !msgbox::asked().isEmpty() || rig.window->ended(); }, 120000));
        EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + (c.text == 53 ? overCap : T(c.text))});
        EXPECT_LT(memory.growthMb(), 64);
        EXPECT_EQ(rig.window->RetryCount, c.failures > 0 ? 5 : 0) << "tried six times, or once";
        EXPECT_GE(requestsFor(target), c.failures > 0 ? 6 : 1);
        EXPECT_FALSE(rig.window->ended()) << "the diver ends it";
        EXPECT_TRUE(sys::started().isEmpty());
        EXPECT_TRUE(caller.running()) << "no close request";
        EXPECT_FALSE(QFileInfo::exists(rig.window->DownloadPath));
        // What the window shows beside the message agrees with it.
        EXPECT_EQ(rig.window->ui->lbProgress->text(), T(10));
        EXPECT_EQ(rig.window->ui->pBar->value(), 0);
        EXPECT_EQ(rig.window->listRows().value(0).section(QLatin1Char('\t'), 1, 1), QStringLiteral("0"));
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

// Without a size in the description how far the download is can't be
// known: the bar only shows that it runs, the percentage cell reads nothing
// rather than 0, and the size cell and the status show what has arrived, also
// once the transfer stalls. Once the release is kept whole the bar is full,
// the cell reads 100 in green, the size is the file's, and the status says
// the download is complete while the diver is told so.
TEST_F(HandOverTest, WithoutASizeTheWindowShowsWhatArrivedAndAFullBarOnceWhole)
{
    const QByteArray description("1.1.0|2026-12-01|rel110|notes");
    {
        SCOPED_TRACE("stalled after 20,000 bytes");
        // Ended by Cancel: the stall time stays far off.
        frm_Kindler::StallMs = int(600000 * testsupport::kbWaitScale());
        programListPage(Caller(true), description);
        ASSERT_EQ(rig.window->ExpectedBytes, 0);
        rig.server.route(Installer, {200, QByteArray(40000, 'i'), HttpResponse::Failure::Stall});
        frm_Kindler& w = *rig.window;
        ASSERT_TRUE(rig.click([&] { w.ui->cmdDownload->click(); }));
        ASSERT_TRUE(testsupport::waitFor([&] { return w.downloader().received() == 20000; }, 60000));
        EXPECT_EQ(w.ui->lbProgress->text(), T(64).arg(QStringLiteral("19")));
        EXPECT_EQ(w.listRows(), QStringList{QStringLiteral("Korvane Keelbook\t\t19 KB")});
        EXPECT_EQ(w.ui->pBar->maximum(), 0) << "busy: how far is not known";
        screenshot(QStringLiteral("kindler-nosize-stalled"));
        EXPECT_FALSE(rig.click([&] { w.ui->cmdEnd->click(); }));
        rig.window.reset();
    }
    {
        SCOPED_TRACE("whole");
        testsupport::clearRecords();
        Caller caller;
        ASSERT_TRUE(caller.listening);
        programListPage(caller, description);
        rig.server.route(Installer, {200, QByteArray(150000, 'i')});
        frm_Kindler& w = *rig.window;
        // The message that the download is complete is a real one here, so
        // the window behind it can be read while it shows.
        struct Seen {
            QString box, status;
            QStringList rows;
            uint32_t colour = 0;
            int value = -1, maximum = -1;
        } seen;
        testsupport::RealMessageBoxes boxes;
        boxes.whileShown = [&](QMessageBox* box) {
            seen.box = box->text();
            seen.status = w.ui->lbProgress->text();
            seen.rows = w.listRows();
            seen.colour = w.sizeColour();
            seen.value = w.ui->pBar->value();
            seen.maximum = w.ui->pBar->maximum();
            screenshot(QStringLiteral("kindler-nosize-complete"));
        };
        ASSERT_TRUE(rig.click([&] { w.ui->cmdDownload->click(); }));
        ASSERT_TRUE(rig.waitEnded());
        EXPECT_EQ(seen.box, T(23));
        EXPECT_EQ(seen.status, T(23));
        EXPECT_EQ(seen.rows, QStringList{QStringLiteral("Korvane Keelbook\t100\t146 KB")});
        EXPECT_EQ(seen.colour, HandOver::Green);
        EXPECT_EQ(seen.maximum, 100);
        EXPECT_EQ(seen.value, 100);
        EXPECT_EQ(sys::started().size(), 1) << "the size is shown, never checked";
    }
}

// The description's figure is the publisher's rounding, in kilobytes of
// 1,000 or of 1,024 bytes either way (for firmware, the notes read as a
// number): it feeds the percentage and the size cell, and a program release
// is held to the least it can mean, (figure - 1) x 1,000 bytes. A server in
// front of a backend frames a body the backend cut as whole (here the length
// or the last chunk are right), so only that size catches it: nothing is
// kept, an older file of the name stays as it was, Keelbook is not asked to
// close and nothing starts. Every other file is kept and handed on, a longer
// one too; a description without a size checks nothing, and a firmware
// file keeps its own check alone. The percentage never reads above 100, and
// both the cell and the bar are full once the file is kept.
TEST_F(HandOverTest, AProgramReleaseShorterThanItsDescribedSizeIsRefused)
{
    struct Case {
        const char* name;
        bool firmware;
        QByteArray description;
        int bytes;
        HttpResponse::Failure framing;
        bool kept;
        const char* percent;  // the last shown while it arrived
        const char* size;
    };
    using F = HttpResponse::Failure;
    const QByteArray program = "1.1.0|2026-12-01|rel110|notes|";
    const QByteArray firmware = "1B.00|2026-12-01|fw1b|x|";
    const Case cases[] = {
        {"146 KB for 150,000, rounded down", false, program + "146", 150000, F::None, true, "100", "146 KB"},
        {"147 KB for 150,000, rounded up", false, program + "147", 150000, F::None, true, "99.6492346938776",
         "147 KB"},
        {"150 KB for 150,000, counted in 1,000s", false, program + "150", 150000, F::None, true, "97.65625",
         "150 KB"},
        {"147 KB, chunked", false, program + "147", 150000, F::Chunked, true, "99.6492346938776", "147 KB"},
        {"exactly the least of 150 KB", false, program + "150", 149000, F::None, true, "97.0052083333333",
         "150 KB"},
        {"exactly the least of 146.484375 KB", false, program + "146.484375", 145485, F::None, true, "96.99",
         "146 KB"},
        {"longer than described", false, program + "100", 150000, F::None, true, "100", "100 KB"},
        {"no size field", false, "1.1.0|2026-12-01|rel110|notes", 1000, F::None, true, "", "0 KB"},
        {"a size of 0", false, program + "0", 1000, F::None, true, "", "0 KB"},
        {"a size that is no number", false, program + "large", 1000, F::None, true, "", "0 KB"},
        {"a byte short of 150 KB, framed by its length", false, program + "150", 148999, F::None, false, nullptr,
         "150 KB"},
        {"two thirds of 150 KB, in whole chunks", false, program + "150", 100000, F::Chunked, false, nullptr,
         "150 KB"},
        {"a byte short of 146.484375 KB", false, program + "146.484375", 145484, F::None, false, nullptr, "146 KB"},
        {"firmware notes beginning with a figure", true, firmware + "2 fixes for the ascent rate alarm", 131 * 40,
         F::None, true, "100", "2 KB"},
        {"firmware notes beginning with a larger figure", true, firmware + "9 fixes for the ascent rate alarm",
         131 * 40, F::None, true, "56.8576388888889", "9 KB"},
        {"firmware notes without one", true, firmware + "Safer ascent", 131 * 40, F::None, true, "", "5 KB"},
    };
    const QByteArray older(200000, 'o');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        Caller caller;
        ASSERT_TRUE(caller.listening);
        const QString target = c.firmware ? Firmware : Installer;
        if (c.firmware)
            firmwareAgreement(caller, QStringLiteral("diver@example.org"), c.description);
        else
            programListPage(caller, c.description);
        const QString path = rig.window->DownloadPath;
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(older), older.size());
        }
        const QStringList before = downloads();
        const QByteArray body(c.bytes, c.firmware ? 'f' : 'i');
        rig.server.route(target, {200, body, c.framing});
        QString shown;
        QObject ctx;
        QObject::connect(&rig.window->downloader(), &http::Download::progress, &ctx,
                         [&] { shown = rig.window->listRows().value(0).section(QLatin1Char('\t'), 1, 1); });
        ASSERT_TRUE(rig.click([&] {
            if (c.firmware)
                rig.window->AgreeCmd_Click();
            else
                rig.window->cmdDownload_Click();
        }));
        QFile kept(path);
        if (c.kept) {
            ASSERT_TRUE(rig.waitEnded());
            EXPECT_EQ(shown, QLatin1String(c.percent));
            EXPECT_EQ(Rig::boxes(),
                      c.firmware ? QStringList{} : QStringList{QStringLiteral("Korvane Keelbook|") + T(23)});
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_TRUE(kept.readAll() == body) << "the file received, in place of the older one";
            ASSERT_EQ(sys::started().size(), 1);
            EXPECT_TRUE(caller.gone());
            EXPECT_EQ(rig.window->listRows(),
                      QStringList{rig.window->ProductName + QStringLiteral("\t100\t") + QLatin1String(c.size)});
            EXPECT_EQ(rig.window->sizeColour(), HandOver::Green);
        } else {
            ASSERT_TRUE(testsupport::waitFor([&] { return !msgbox::asked().isEmpty() || rig.window->ended(); }));
            EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(57)});
            EXPECT_FALSE(rig.window->ended()) << "the diver ends it";
            EXPECT_EQ(rig.window->RetryCount, 0);
            EXPECT_TRUE(sys::started().isEmpty()) << "the installer is not run";
            EXPECT_TRUE(caller.running()) << "no close request";
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_TRUE(kept.readAll() == older) << "the older file stays as it was";
            EXPECT_EQ(downloads(), before) << "nothing left behind";
            // Beside the message, the window agrees with it.
            EXPECT_EQ(rig.window->ui->lbProgress->text(), T(10));
            EXPECT_EQ(rig.window->ui->pBar->value(), 0);
            EXPECT_EQ(rig.window->listRows(),
                      QStringList{rig.window->ProductName + QStringLiteral("\t0\t") + QLatin1String(c.size)});
            EXPECT_EQ(rig.window->sizeColour(), HandOver::Red);
            screenshot(QStringLiteral("kindler-shorter-than-described"));
        }
        EXPECT_EQ(requestsFor(target), 1);
        kept.close();
        rig.window.reset();
        QFile::remove(path);
    }
}

// The download address may send the release on to a mirror: the redirect
// is followed whether it announces a length or not, on both roads, and the
// mirror's file is kept and handed on. An error page, whatever its length,
// is a failed download.
TEST_F(HandOverTest, ARedirectToAMirrorIsFollowedAndAnErrorPageIsAFailedDownload)
{
    testsupport::HttpServer mirror;
    ASSERT_TRUE(mirror.isListening());
    const QByteArray program(150000, 'i');
    const QByteArray firmware(131 * 40, 'f');
    mirror.route(QStringLiteral("/mirror/setup.exe"), {200, program});
    mirror.route(QStringLiteral("/mirror/PAVO.FWR"), {200, firmware});
    struct Case {
        const char* name;
        bool firmware;
        bool withLength;
    };
    const Case cases[] = {
        {"installer, a redirect with a length of 0", false, true},
        {"installer, a redirect without a length", false, false},
        {"firmware, a redirect with a length of 0", true, true},
        {"firmware, a redirect without a length", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        mirror.clearRequests();
        Caller caller;
        ASSERT_TRUE(caller.listening);
        const QString target = c.firmware ? Firmware : Installer;
        if (c.firmware)
            firmwareAgreement(caller, QStringLiteral("diver@example.org"),
                              "1B.00|2026-12-01|fw1b|x|2 fixes for the ascent rate alarm");
        else
            programListPage(caller, "1.1.0|2026-12-01|rel110|notes|147");
        HttpResponse redirect{302, c.withLength ? QByteArray() : QByteArray("Moved"),
                              c.withLength ? HttpResponse::Failure::None : HttpResponse::Failure::NoLength};
        redirect.location = (mirror.base() + (c.firmware ? QStringLiteral("/mirror/PAVO.FWR")
                                                         : QStringLiteral("/mirror/setup.exe"))).toUtf8();
        rig.server.route(target, redirect);
        ASSERT_TRUE(rig.click([&] {
            if (c.firmware)
                rig.window->AgreeCmd_Click();
            else
                rig.window->cmdDownload_Click();
        }));
        ASSERT_TRUE(rig.waitEnded());
        EXPECT_EQ(requestsFor(target), 1);
        EXPECT_EQ(mirror.requests().size(), 1) << "the mirror is asked";
        const QString path = rig.window->DownloadPath;
        QFile kept(path);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.firmware ? firmware : program) << "the mirror's file, and only it";
        ASSERT_EQ(sys::started().size(), 1);
        EXPECT_TRUE(caller.gone());
        rig.window.reset();
        QFile::remove(path);
    }
}

// While the agreement shows, only "I agree" answers it: the list page's
// Download, the notes button and the description's status and bar are not
// there, and nothing else the diver can press, nor the Download action
// itself, starts the download.
TEST_F(HandOverTest, OnTheAgreementPageOnlyIAgreeStartsADownload)
{
    Caller caller;
    ASSERT_TRUE(caller.listening);
    firmwareAgreement(caller, QStringLiteral("diver@example.org"));
    frm_Kindler& w = *rig.window;
    rig.server.route(Firmware, {200, QByteArray(131 * 40, 'f')});
    ASSERT_TRUE(w.isVisible());
    EXPECT_TRUE(w.ui->AgreeCmd->isVisible());
    EXPECT_TRUE(w.ui->DisagreeCmd->isVisible());
    EXPECT_FALSE(w.ui->cmdDownload->isVisible());
    EXPECT_FALSE(w.ui->cmdDownload->isEnabled());
    EXPECT_FALSE(w.ui->cmdNote->isVisible());
    EXPECT_FALSE(w.ui->lbProgress->isVisible()) << "no status left by the description";
    EXPECT_FALSE(w.ui->pBar->isVisible()) << "no bar left by the description";
    screenshot(QStringLiteral("kindler-agreement"));

    // Every button the diver sees but the answers (and the printer's dialog),
    // twice over so both pages are passed; then Download by every road.
    for (int round = 0; round < 2; ++round) {
        for (QPushButton* button : w.findChildren<QPushButton*>()) {
            if (!button->isVisible() || button == w.ui->AgreeCmd || button == w.ui->DisagreeCmd
                || button == w.ui->PrintCmd)
                continue;
            SCOPED_TRACE(button->objectName().toStdString());
            ASSERT_TRUE(rig.click([&] { button->click(); }));
        }
    }
    w.ui->cmdDownload->click();
    ASSERT_TRUE(rig.click([&] { w.cmdDownload_Click(); }));
    QTest::qWait(200);
    EXPECT_FALSE(w.FileDownload);
    EXPECT_EQ(requestsFor(Firmware), 0) << "nothing but I agree downloads";
    EXPECT_TRUE(sys::started().isEmpty());

    ASSERT_TRUE(rig.click([&] { w.ui->AgreeCmd->click(); }));
    EXPECT_FALSE(w.ui->AgreeCmd->isEnabled()) << "agreed once";
    EXPECT_TRUE(w.ui->pBar->isVisible());
    ASSERT_TRUE(rig.waitEnded());
    EXPECT_EQ(requestsFor(Firmware), 1);
    ASSERT_EQ(sys::started().size(), 1);
    EXPECT_TRUE(caller.gone());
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

// What Kindler does with a release it can't prove whole, and what its window
// says meanwhile: a release of a size nobody gave is never started or handed
// on, each download starts its bar and status afresh, the wait for Keelbook
// to close is shown and can be given up, and a failure another try won't
// mend says what happened.
#include "kindler/HandOver.h"
#include "platform/http/Http.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProgressBar>
#include <QScopeGuard>

#include <cerrno>

using namespace kindlerrig;
using testsupport::HttpResponse;

namespace {

const QString Installer = QStringLiteral("/download.php?f=/rel110/KCI101beta.1.1.0.exe");
const QString Firmware = QStringLiteral("/download2.php?f=/fw1b/KorvaneDA.1B.00.FWR");

// A Keelbook that takes the close request and holds it unanswered, as its
// Exit does while it asks the diver about unsaved work.
struct AskingCaller {
    AskingCaller()
        : title(QStringLiteral("Korvane Keelbook ") + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        QLocalServer::removeServer(sys::closeServerName(title));
        server.setSocketOptions(QLocalServer::UserAccessOption);
        listening = server.listen(sys::closeServerName(title));
        QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
            while (QLocalSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                    if (socket->readAll().contains("close"))
                        asked = true;
                });
            }
        });
    }
    QString plusTitle() const { return QString(title).replace(QLatin1Char(' '), QLatin1Char('+')); }

    QString title;
    QLocalServer server;
    bool listening = false;
    bool asked = false;
};

class UnprovenReleaseTest : public ::testing::Test {
protected:
    void TearDown() override { testsupport::clearRecords(); }

    // The interactive program check up to its list page.
    void programListPage(const QString& plusTitle, const QByteArray& description)
    {
        rig.server.route(SoftwareIni, {200, description});
        ASSERT_TRUE(rig.open(softwareLine(1, plusTitle)));
        ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
        ASSERT_TRUE(rig.waitListPage());
        clearDownload();
    }
    // The background firmware check answered OK, on the agreement frame.
    void firmwareAgreement(const QString& plusTitle, const QByteArray& description)
    {
        rig.server.route(FirmwareReadme, {200, "Terms\r\n"});
        rig.server.route(FirmwareIni, {200, description});
        Answer ok(true);
        ASSERT_TRUE(rig.open(firmwareLine(0, QStringLiteral("diver@example.org"), plusTitle)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->isVisible() || rig.window->ended(); }, 60000));
        ASSERT_FALSE(rig.window->ended());
        msgbox::clear();
        clearDownload();
    }
    void clearDownload()
    {
        QFile::remove(rig.window->DownloadPath);
        rig.server.clearRequests();
    }
    int requestsFor(const QString& target) const { return int(rig.targets().count(target)); }
    static QStringList downloads()
    {
        return QDir(paths::downloadsFolder(QStringLiteral("kindler")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    bool waitForBox()
    {
        return QTest::qWaitFor([&] { return !msgbox::asked().isEmpty() || rig.window->ended(); }, 60000);
    }
    void screenshot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("KB_SCREENSHOTS");
        if (!dir.isEmpty())
            rig.window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }

    Rig rig;
};

} // namespace

// Neither the description (four fields) nor the server gives the size, and
// the body ends with its connection: closed in order, what arrived may be
// any part of the release, so nothing is kept, closed or started, and
// another try can't tell more; reset, it is a failed download. A body sent in chunks ends with a chunk of its
// own and is proven whole; one cut before that chunk is a failed download.
TEST_F(UnprovenReleaseTest, AReleaseOfASizeNobodyGaveIsNeverStartedOrHandedOn)
{
    enum class Outcome { Refused, Failed, HandedOn };
    struct Case {
        const char* name;
        bool firmware;
        HttpResponse::Failure framing;
        Outcome outcome;
    };
    using F = HttpResponse::Failure;
    const Case cases[] = {
        {"program, no length, closed", false, F::NoLength, Outcome::Refused},
        {"program, no length, reset", false, F::NoLengthReset, Outcome::Failed},
        {"firmware, no length, closed", true, F::NoLength, Outcome::Refused},
        {"firmware, no length, reset", true, F::NoLengthReset, Outcome::Failed},
        {"program, chunked, closed before the last chunk", false, F::ChunkedCut, Outcome::Failed},
        {"program, chunked, reset before the last chunk", false, F::ChunkedReset, Outcome::Failed},
        {"firmware, chunked, reset before the last chunk", true, F::ChunkedReset, Outcome::Failed},
        {"program, chunked to the last chunk", false, F::Chunked, Outcome::HandedOn},
        {"firmware, chunked to the last chunk", true, F::Chunked, Outcome::HandedOn},
        {"program, length announced", false, F::None, Outcome::HandedOn},
    };
    const QByteArray program(4000, 'i');
    const QByteArray firmware(131 * 40, 'f');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        Caller caller;
        ASSERT_TRUE(caller.listening);
        const QString target = c.firmware ? Firmware : Installer;
        if (c.firmware)
            firmwareAgreement(caller.plusTitle(), "1B.00|2026-12-01|fw1b|x");
        else
            programListPage(caller.plusTitle(), "1.1.0|2026-12-01|rel110|notes");
        ASSERT_EQ(rig.window->ExpectedBytes, 0) << "no size described";
        const QStringList before = downloads();
        const QByteArray body = c.firmware ? firmware : program;
        rig.server.route(target, {200, body, c.framing});
        ASSERT_TRUE(rig.click([&] { c.firmware ? rig.window->AgreeCmd_Click() : rig.window->cmdDownload_Click(); }));
        const QString path = rig.window->DownloadPath;
        if (c.outcome == Outcome::HandedOn) {
            ASSERT_TRUE(rig.waitEnded());
            ASSERT_EQ(sys::started().size(), 1);
            EXPECT_EQ(QFileInfo(path).size(), body.size());
            EXPECT_TRUE(caller.gone());
        } else {
            ASSERT_TRUE(waitForBox());
            EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(c.outcome == Outcome::Refused ? 51 : 9)});
            // Kindler's own count of its tries, whatever number of requests
            // a try took.
            EXPECT_EQ(rig.window->RetryCount, c.outcome == Outcome::Refused ? 0 : 5);
            EXPECT_GE(requestsFor(target), c.outcome == Outcome::Refused ? 1 : 6);
            EXPECT_FALSE(rig.window->ended()) << "the diver ends it";
            EXPECT_TRUE(sys::started().isEmpty());
            EXPECT_TRUE(caller.running()) << "no close request";
            EXPECT_FALSE(QFileInfo::exists(path)) << "nothing kept";
            EXPECT_EQ(downloads(), before) << "no temporary file left";
        }
        rig.window.reset();
        QFile::remove(path);
    }
}

// Once the release is kept, the window stays up and says that it waits for
// Keelbook, which may be asking the diver about unsaved work; Cancel or the
// window's close gives up, starts nothing and leaves the release kept.
TEST_F(UnprovenReleaseTest, TheWaitForKeelbookIsShownAndCanBeGivenUp)
{
    struct Case {
        const char* name;
        bool firmware;
        bool byCancel;  // else the window's close
    };
    const Case cases[] = {
        {"program, Cancel", false, true},
        {"program, window closed", false, false},
        {"firmware, Cancel", true, true},
        {"firmware, window closed", true, false},
    };
    const QByteArray program(150000, 'i');
    const QByteArray firmware(131 * 40, 'f');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        AskingCaller caller;
        ASSERT_TRUE(caller.listening);
        const QString target = c.firmware ? Firmware : Installer;
        if (c.firmware)
            firmwareAgreement(caller.plusTitle(), "1B.00|2026-12-01|fw1b|x|5.1171875");
        else
            programListPage(caller.plusTitle(), "1.1.0|2026-12-01|rel110|notes|146.484375");
        const QByteArray body = c.firmware ? firmware : program;
        ASSERT_EQ(rig.window->ExpectedBytes, body.size());
        rig.server.route(target, {200, body});

        // The wait runs inside the download's completion, so what it shows
        // is read, and answered, from a timer of its own.
        struct Seen {
            bool visible = false, cancelShown = false, agreeShown = true, busy = false;
            QString status, cancel;
        } seen;
        bool gaveUp = false;
        QTimer watch;
        watch.setInterval(5);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            frm_Kindler* w = rig.window.get();
            if (!caller.asked || w->ui->lbProgress->text() != T(48))
                return;
            watch.stop();
            seen.visible = w->isVisible();
            seen.status = w->ui->lbProgress->text();
            seen.cancel = w->ui->cmdEnd->text();
            seen.cancelShown = w->ui->cmdEnd->isVisible() && w->ui->cmdEnd->isEnabled();
            seen.agreeShown = w->ui->AgreeCmd->isVisible();
            seen.busy = w->ui->pBar->maximum() == 0;
            screenshot(QStringLiteral("kindler-wait-%1").arg(c.firmware ? "firmware" : "program"));
            gaveUp = true;
            if (c.byCancel)
                w->ui->cmdEnd->click();
            else
                w->close();
        });
        watch.start();
        ASSERT_TRUE(rig.click([&] { c.firmware ? rig.window->AgreeCmd_Click() : rig.window->cmdDownload_Click(); }));
        ASSERT_TRUE(rig.waitEnded());
        watch.stop();

        EXPECT_TRUE(gaveUp) << "the wait showed, with the request taken";
        EXPECT_TRUE(seen.visible);
        EXPECT_EQ(seen.status, T(48));
        EXPECT_EQ(seen.cancel, T(17));
        EXPECT_TRUE(seen.cancelShown);
        EXPECT_FALSE(seen.agreeShown) << "nothing left to agree to";
        EXPECT_TRUE(seen.busy);
        EXPECT_EQ(Rig::boxes(), c.firmware ? QStringList{}
                                           : QStringList{QStringLiteral("Korvane Keelbook|") + T(23)})
            << "no word that Keelbook stayed open: the diver gave up";
        EXPECT_TRUE(sys::started().isEmpty());
        EXPECT_EQ(QFileInfo(rig.window->DownloadPath).size(), body.size()) << "the release stays kept";
        rig.window.reset();
    }
}

// A Keelbook still asking when the wait runs out is reported as staying
// open, as one that says so: nothing starts beside it.
TEST_F(UnprovenReleaseTest, AKeelbookStillAskingWhenTheWaitEndsStartsNothing)
{
    // The caller never answers, so the wait can only run out: how soon it
    // does decides nothing, and a busy machine's factor stretches it.
    frm_Kindler::CloseWaitMs = int(2000 * testsupport::kbWaitScale());
    AskingCaller caller;
    ASSERT_TRUE(caller.listening);
    programListPage(caller.plusTitle(), "1.1.0|2026-12-01|rel110|notes|146.484375");
    rig.server.route(Installer, {200, QByteArray(150000, 'i')});
    ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
    ASSERT_TRUE(rig.waitEnded());
    // The request was written when the connection came; it is read from the
    // event loop, which may run only now.
    EXPECT_TRUE(testsupport::waitFor([&] { return caller.asked; }));
    EXPECT_EQ(Rig::boxes(), (QStringList{QStringLiteral("Korvane Keelbook|") + T(23),
                                         QStringLiteral("Korvane Keelbook|") + T(47)}));
    EXPECT_TRUE(sys::started().isEmpty());
}

// The list page stands without the description's status and bar. Each try
// of the release starts the bar, the percentage cell and the status from
// nothing; they say in Kindler's own words what it does, never the server's;
// and after the last try they agree with the failure.
TEST_F(UnprovenReleaseTest, EachTryStartsItsBarCellAndStatusAfresh)
{
    Caller caller(true);
    ASSERT_TRUE(caller.listening);
    programListPage(caller.plusTitle(), QByteArray("1.1.0|2026-12-01|rel110|notes|146.484375"));
    frm_Kindler& w = *rig.window;
    EXPECT_TRUE(w.ui->lbProgress->isHidden()) << "nothing left by the description";
    EXPECT_TRUE(w.ui->pBar->isHidden());

    // Five tries break off halfway, with words of the server's own; the
    // sixth hangs until the test looks. Kindler's own count of its tries
    // picks the answer: a request Qt sends again by itself when a connection
    // ends under it belongs to the same try.
    const QByteArray release(150000, 'i');
    HttpResponse broken{200, release, HttpResponse::Failure::CloseMidBody};
    broken.reason = "Update installed - you may unplug your dive computer now";
    HttpResponse hanging{200, release, HttpResponse::Failure::Drip, 600000};
    hanging.reason = broken.reason;
    bool sixthAsked = false;
    rig.server.answerWith(Installer, [&] {
        if (w.RetryCount < 5)
            return broken;
        sixthAsked = true;
        return hanging;
    });
    const auto unpick = qScopeGuard([&] { rig.server.answerWith(Installer, nullptr); });
    QStringList statuses;
    QObject ctx;
    QObject::connect(&w.downloader(), &http::Download::progress, &ctx, [&] { statuses << w.ui->lbProgress->text(); });

    ASSERT_TRUE(rig.click([&] { w.cmdDownload_Click(); }));
    EXPECT_FALSE(w.ui->lbProgress->isHidden());
    EXPECT_EQ(w.ui->lbProgress->text(), T(64).arg(QStringLiteral("0")));
    EXPECT_EQ(w.ui->pBar->value(), 0);
    EXPECT_EQ(w.listRows(), QStringList{QStringLiteral("Korvane Keelbook\t0")});
    screenshot(QStringLiteral("kindler-release-start"));

    // The sixth try has been asked for: its bar and cell start from nothing
    // (the last try reached half), its status says it tries again, or, once
    // the headers are in, that it downloads.
    ASSERT_TRUE(testsupport::waitFor([&] { return sixthAsked; }));
    EXPECT_EQ(w.RetryCount, 5);
    EXPECT_EQ(w.ui->pBar->value(), 0);
    EXPECT_EQ(w.listRows().value(0).section(QLatin1Char('\t'), 1, 1), QStringLiteral("0"));
    EXPECT_EQ(w.sizeColour(), HandOver::Red);
    EXPECT_TRUE(w.ui->lbProgress->text() == T(65).arg(5) || w.ui->lbProgress->text() == T(64).arg(QStringLiteral("0")))
        << w.ui->lbProgress->text().toStdString();
    ASSERT_FALSE(statuses.isEmpty());
    for (const QString& status : statuses) {
        SCOPED_TRACE(status.toStdString());
        EXPECT_FALSE(status.contains(QStringLiteral("unplug")));
        EXPECT_TRUE(status.startsWith(T(64).section(QStringLiteral("%1"), 0, 0)));
    }
    screenshot(QStringLiteral("kindler-release-retry"));
    EXPECT_FALSE(rig.click([&] { w.cmdEnd_Click(); }));
    EXPECT_TRUE(sys::started().isEmpty());
}

// A failure another try won't mend says what happened instead of "try
// again later"; a dropped connection still says that.
TEST_F(UnprovenReleaseTest, AFailureAnotherTryWontMendSaysWhatHappened)
{
    struct Case {
        const char* name;
        QByteArray version;
        HttpResponse response;
        int requests;
        QString box;
        QString server = {};  // "" the local server by its address
    };
    using F = HttpResponse::Failure;
    const QByteArray release(150000, 'i');
    const QByteArray tooLong(300, '2');
    frm_Kindler::ReleaseLimit = 1024 * 1024;
    const Case cases[] = {
        {"connection dropped", "1.1.0", {200, release, F::CloseMidBody}, 6, T(9)},
        {"past the cap, announced", "1.1.0", {200, release, F::HugeLength}, 6, T(53).arg(QStringLiteral("1"))},
        {"empty", "1.1.0", {200, QByteArray()}, 1, T(54)},
        {"plain HTTP from a named host", "1.1.0", {200, release}, 1, T(55), QStringLiteral("localhost")},
        {"a version of 300 characters", tooLong, {200, release}, 0,
         T(50) + QStringLiteral("\n\n") + qt_error_string(ENAMETOOLONG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        Caller caller(true);
        ASSERT_TRUE(caller.listening);
        programListPage(caller.plusTitle(), c.version + "|2026-12-01|rel110|notes|146");
        ASSERT_TRUE(rig.window->ui->cmdDownload->isEnabled()) << "a newer release";
        if (!c.server.isEmpty()) {
            qputenv("KEELBOOK_SERVER",
                    QStringLiteral("http://%1:%2").arg(c.server).arg(rig.server.port()).toUtf8());
        }
        const QStringList before = downloads();
        const QString target = QStringLiteral("/download.php?f=/rel110/KCI101beta.%1.exe").arg(QString::fromLatin1(c.version));
        rig.server.route(target, c.response);
        ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
        ASSERT_TRUE(waitForBox());
        qputenv("KEELBOOK_SERVER", rig.server.base().toUtf8());
        EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + c.box});
        EXPECT_EQ(rig.targets().size(), c.requests);
        EXPECT_FALSE(rig.window->ended()) << "the diver ends it";
        EXPECT_TRUE(sys::started().isEmpty());
        EXPECT_EQ(downloads(), before) << "nothing kept";
        rig.window.reset();
    }
}

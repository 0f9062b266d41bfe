// A release over HTTPS from a server that offers HTTP/2 and HTTP/1.1, as most
// do: the description says no size, so only the server's framing proves the
// file whole. Kindler keeps a whole one, with or without a length, and hands
// it on; a cut one (the connection dropped, the stream reset) is a failed
// download, whatever protocol the server would have picked. The window's
// buttons are clicked as a diver would, and the stderr stays free of Qt's
// complaints about how a refused reply was ended.
#include "kindler/HandOver.h"
#include "platform/http/Http.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/support/QtMessages.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QFileInfo>

using namespace kindlerrig;
using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

const QString Installer = QStringLiteral("/download.php?f=/rel110/KCI101beta.1.1.0.exe");
const QString Firmware = QStringLiteral("/download2.php?f=/fw1b/KorvaneDA.1B.00.FWR");

} // namespace

TEST(HttpsRelease, AWholeReleaseIsKeptAndACutOneRefusedWhateverTheServerOffers)
{
    enum class Outcome { HandedOn, Failed };
    struct Case {
        const char* name;
        bool firmware;
        HttpResponse response;
        Outcome outcome;
    };
    using F = HttpResponse::Failure;
    const QByteArray program(150000, 'i');
    const QByteArray firmware(131 * 400, 'f');
    HttpResponse resetNoError{200, program, F::StreamReset};
    resetNoError.resetCode = 0x0;
    const Case cases[] = {
        {"program, whole without a length", false, {200, program, F::Chunked}, Outcome::HandedOn},
        {"firmware, whole without a length", true, {200, firmware, F::Chunked}, Outcome::HandedOn},
        {"program, whole with a length", false, {200, program}, Outcome::HandedOn},
        {"program, the connection dropped midway", false, {200, program, F::ChunkedCut}, Outcome::Failed},
        {"program, the stream reset midway with NO_ERROR", false, resetNoError, Outcome::Failed},
        {"program, an error page", false, {404, "no such release"}, Outcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        HttpServer tls(HttpServer::Transport::Tls);
        ASSERT_TRUE(tls.isListening());
        qputenv("KEELBOOK_SERVER", tls.base().toUtf8());
        Caller caller;
        ASSERT_TRUE(caller.listening);
        testsupport::QtMessages messages;

        // Up to the list page, or the agreement, by the window's own buttons.
        if (c.firmware) {
            tls.route(FirmwareReadme, {200, "Terms\r\n"});
            tls.route(FirmwareIni, {200, "1B.00|2026-12-01|fw1b|x|Safer ascent"});
            Answer ok(true);
            ASSERT_TRUE(rig.open(firmwareLine(0, QStringLiteral("diver@example.org"), caller.plusTitle())));
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.window->isVisible() || rig.window->ended(); }, 60000));
            ASSERT_TRUE(rig.window->ui->AgreeCmd->isVisible());
        } else {
            tls.route(SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes"});
            ASSERT_TRUE(rig.open(softwareLine(1, caller.plusTitle())));
            rig.window->ui->cmdNext->click();
            ASSERT_TRUE(rig.waitListPage());
        }
        ASSERT_EQ(rig.window->ExpectedBytes, 0) << "no size described";
        msgbox::clear();
        const QString path = rig.window->DownloadPath;
        QFile::remove(path);
        const QString target = c.firmware ? Firmware : Installer;
        tls.route(target, c.response);
        tls.clearRequests();

        (c.firmware ? rig.window->ui->AgreeCmd : rig.window->ui->cmdDownload)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !msgbox::asked().isEmpty() || rig.window->ended(); }, 120000));
        ASSERT_FALSE(tls.requests().isEmpty());
        for (const auto& request : tls.requests())
            EXPECT_EQ(request.protocol, QByteArray("http/1.1")) << "the protocol the server picked";
        if (c.outcome == Outcome::HandedOn) {
            ASSERT_TRUE(Rig::boxes().filter(T(10)).isEmpty()) << Rig::boxes().join(QLatin1Char('\n')).toStdString();
            ASSERT_TRUE(rig.waitEnded()) << Rig::boxes().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(Rig::boxes(), c.firmware ? QStringList{} : QStringList{QStringLiteral("Korvane Keelbook|") + T(23)});
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.response.body);
            ASSERT_EQ(sys::started().size(), 1);
            EXPECT_TRUE(caller.gone());
        } else {
            EXPECT_EQ(Rig::boxes(), QStringList{T(10) + QLatin1Char('|') + T(9)});
            // Kindler's own count of its tries, whatever number of requests
            // a try took.
            EXPECT_EQ(rig.window->RetryCount, 5) << "tried six times";
            EXPECT_GE(tls.requests().size(), 6);
            EXPECT_FALSE(rig.window->ended()) << "the diver ends it";
            EXPECT_TRUE(sys::started().isEmpty());
            EXPECT_TRUE(caller.running()) << "no close request";
            EXPECT_FALSE(QFileInfo::exists(path)) << "nothing kept";
        }
        // Whatever was queued for the last transfer is handled too.
        QTest::qWait(100);
        EXPECT_EQ(messages.containing(QStringLiteral("must only be called once")), QStringList{});
        rig.window.reset();
        QFile::remove(path);
    }
}

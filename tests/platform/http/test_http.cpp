// Downloads into memory from the local server: the server part of the
// address resources replaced, a body, every kind of failure, progress.
#include "platform/http/Http.h"
#include "tests/support/HttpServer.h"
#include "tests/support/OpenFiles.h"
#include "tests/support/PeakMemory.h"
#include "tests/support/TestSupport.h"
#include "tests/support/QtMessages.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <utility>

#if defined(__SANITIZE_ADDRESS__)
// Exported by the sanitizer's run time; GCC ships no header for it.
extern "C" void __sanitizer_purge_allocator();
#endif

using testsupport::HttpResponse;
using testsupport::HttpServer;

namespace {

// AddressSanitizer holds freed memory back to catch a use after free, so
// the resident size grows with whatever any earlier test passed through.
// While this lives, freed memory is handed back every few milliseconds, so
// the resident size shows what the transfer keeps.
struct FreedMemoryReleased {
    FreedMemoryReleased()
    {
#if defined(__SANITIZE_ADDRESS__)
        __sanitizer_purge_allocator();
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [] { __sanitizer_purge_allocator(); });
        timer.start();
#endif
    }
    QTimer timer;
};

struct Outcome {
    bool failed = false;
    bool completed = false;
    QByteArray bytes;
    QString reason;
    qint64 lastProgress = -1;
};

Outcome fetch(http::Download& d, const QString& address)
{
    Outcome o;
    QObject ctx;
    QObject::connect(&d, &http::Download::failed, &ctx, [&](const QString& r) { o.failed = true; o.reason = r; });
    QObject::connect(&d, &http::Download::completed, &ctx, [&](const QByteArray& b) { o.completed = true; o.bytes = b; });
    QObject::connect(&d, &http::Download::progress, &ctx, [&](qint64 received, qint64) { o.lastProgress = received; });
    d.start(address);
    EXPECT_FALSE(o.failed || o.completed) << "nothing is raised from inside start";
    EXPECT_TRUE(testsupport::waitFor([&] { return o.failed || o.completed; }, 20000));
    return o;
}

class HttpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.isListening());
        qputenv("KEELBOOK_SERVER", server.base().toUtf8());
    }
    void TearDown() override { qunsetenv("KEELBOOK_SERVER"); }
    HttpServer server;
};

TEST_F(HttpTest, TheUpdateServerIsReplacedAndOtherAddressesStand)
{
    EXPECT_EQ(http::resolve(QStringLiteral("http://updates.korvane.example/getfulog.php?f=6865_012345.log")),
              server.base() + QStringLiteral("/getfulog.php?f=6865_012345.log"));
    EXPECT_EQ(http::resolve(QStringLiteral("http://elsewhere.example/a")), QStringLiteral("http://elsewhere.example/a"));
    qunsetenv("KEELBOOK_SERVER");
    EXPECT_EQ(http::resolve(QStringLiteral("http://updates.korvane.example/x")),
              QStringLiteral("http://updates.korvane.example/x"));
}

TEST_F(HttpTest, ABodyArrivesWholeWithProgress)
{
    const QByteArray body(100000, 'k');
    server.route(QStringLiteral("/file.bin"), HttpResponse{200, body});
    http::Download d;
    const Outcome o = fetch(d, QStringLiteral("http://updates.korvane.example/file.bin"));
    EXPECT_TRUE(o.completed);
    EXPECT_EQ(o.bytes, body);
    EXPECT_EQ(o.lastProgress, body.size());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QStringLiteral("/file.bin"));
}

TEST_F(HttpTest, EveryFailureIsAnErrorAndNeverACompletion)
{
    struct Case { const char* name; HttpResponse response; };
    const Case cases[] = {
        {"not found", HttpResponse{404, "no"}},
        {"server error", HttpResponse{500, "oops"}},
        {"closed mid-body", HttpResponse{200, QByteArray(4000, 'x'), HttpResponse::Failure::CloseMidBody}},
        {"stalled", HttpResponse{200, QByteArray(4000, 'x'), HttpResponse::Failure::Stall}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/f"), c.response);
        http::Download d;
        d.setStallTimeout(300);
        const Outcome o = fetch(d, QStringLiteral("http://updates.korvane.example/f"));
        EXPECT_TRUE(o.failed);
        EXPECT_FALSE(o.completed);
    }
}

// A hostile or broken server: a transfer brings at most what it may, ends
// at its deadline however steadily bytes drip, and the process stays small.
// Each case is ended by the limit it is about; the deadline is short only
// where it is that limit, so a busy machine can't end a case another way.
TEST_F(HttpTest, AHostileServerIsCutOffAtItsSizeAndDeadline)
{
    struct Case {
        const char* name;
        HttpResponse response;
        qint64 limit;     // 0: the default for texts
        bool completes;
        http::Download::Failure failure;
        int deadlineMs = 600000;
    };
    using F = HttpResponse::Failure;
    using Failure = http::Download::Failure;
    const QByteArray four(4000, 'x');
    const Case cases[] = {
        {"endless, no length", {200, four, F::Endless}, 0, false, Failure::TooLarge},
        {"a length of 10^12", {200, four, F::HugeLength}, 0, false, Failure::TooLarge},
        {"dripping past the deadline", {200, four, F::Drip, 100}, 0, false, Failure::TooSlow, 600},
        {"a short body", {200, four, F::CloseMidBody}, 0, false, Failure::Broken},
        {"longer than its limit", {200, four}, 3999, false, Failure::TooLarge},
        {"exactly its limit", {200, four}, 4000, true, Failure::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/f"), c.response);
        http::Download d;
        d.setDeadline(c.deadlineMs);
        if (c.limit)
            d.setLimit(c.limit);
        FreedMemoryReleased released;
        testsupport::PeakMemory memory;
        Outcome o;
        QObject ctx;
        QObject::connect(&d, &http::Download::failed, &ctx, [&](const QString& r) { o.failed = true; o.reason = r; });
        QObject::connect(&d, &http::Download::completed, &ctx, [&](const QByteArray& b) { o.completed = true; o.bytes = b; });
        d.start(QStringLiteral("http://updates.korvane.example/f"));
        // Stops early, the transfer dropped, should the process grow without
        // bound.
        (void)testsupport::waitFor([&] { return o.failed || o.completed || memory.growthMb() > 256; }, 30000);
        const bool running = d.running();
        d.abort();
        EXPECT_FALSE(running) << "a hostile reply ends by its size or its deadline";
        EXPECT_EQ(o.completed, c.completes) << o.reason.toStdString();
        EXPECT_EQ(o.failed, !c.completes);
        EXPECT_EQ(d.failure(), c.failure);
        if (c.completes) {
            EXPECT_EQ(o.bytes, four);
        }
        EXPECT_LT(memory.growthMb(), 48) << "at most the limit is held";
    }
}

TEST_F(HttpTest, ScriptedFailuresComeFirstThenTheRoute)
{
    server.route(QStringLiteral("/f"), HttpResponse{200, "good"});
    server.failNext(QStringLiteral("/f"), 2, HttpResponse{503, ""});
    http::Download d;
    EXPECT_TRUE(fetch(d, QStringLiteral("http://updates.korvane.example/f")).failed);
    EXPECT_TRUE(fetch(d, QStringLiteral("http://updates.korvane.example/f")).failed);
    EXPECT_EQ(fetch(d, QStringLiteral("http://updates.korvane.example/f")).bytes, QByteArray("good"));
}

TEST_F(HttpTest, AQueryValueArrivesAsTyped)
{
    server.route(QStringLiteral("/r"), HttpResponse{200, "ok"});
    http::Download d;
    const QString address = QStringLiteral("a&b+c d=e%f@example.org");
    fetch(d, QStringLiteral("http://updates.korvane.example/r?code=1&email=") + http::encodeQueryValue(address));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("email")), address);
    EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("code")), QStringLiteral("1"));
}

TEST_F(HttpTest, ARouteWithItsQueryWinsOverThePath)
{
    server.route(QStringLiteral("/p"), HttpResponse{200, "any"});
    server.route(QStringLiteral("/p?x=1"), HttpResponse{200, "one"});
    http::Download d;
    EXPECT_EQ(fetch(d, QStringLiteral("http://updates.korvane.example/p?x=1")).bytes, QByteArray("one"));
    EXPECT_EQ(fetch(d, QStringLiteral("http://updates.korvane.example/p?x=2")).bytes, QByteArray("any"));
}

} // namespace

TEST_F(HttpTest, TheSecureServerIsReplacedTooButNotALookalikeHost)
{
    EXPECT_EQ(http::resolve(QStringLiteral("https://updates.korvane.example/software/KCI101beta.ini")),
              server.base() + QStringLiteral("/software/KCI101beta.ini"));
    EXPECT_EQ(http::resolve(QStringLiteral("https://updates.korvane.example.evil/x")),
              QStringLiteral("https://updates.korvane.example.evil/x"));
    EXPECT_EQ(http::resolve(QStringLiteral("http://updates.korvane.example:81/x")),
              QStringLiteral("http://updates.korvane.example:81/x"));
}

TEST_F(HttpTest, TrustedSourcesAreTlsOrThisMachine)
{
    struct Case { const char* url; bool trusted; };
    const Case cases[] = {
        {"https://updates.korvane.example/a", true}, {"HTTPS://elsewhere.example/a", true},
        {"http://127.0.0.1:4000/a", true},           {"http://127.9.9.9/a", true},
        {"http://[::1]/a", true},                    {"http://updates.korvane.example/a", false},
        {"http://localhost/a", false},               {"http://10.0.0.1/a", false},
        {"ftp://127.0.0.1/a", false},                {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(http::isTrustedSource(QUrl(QString::fromLatin1(c.url))), c.trusted);
    }
}

TEST_F(HttpTest, StatusTextLengthAndSourceOfATransfer)
{
    server.route(QStringLiteral("/file.bin"), HttpResponse{200, QByteArray(5000, 'k')});
    http::Download d;
    QStringList statuses;
    QObject::connect(&d, &http::Download::progress, [&](qint64, qint64) { statuses << d.statusText(); });
    const Outcome o = fetch(d, QStringLiteral("https://updates.korvane.example/file.bin"));
    ASSERT_TRUE(o.completed);
    EXPECT_EQ(d.statusText(), QStringLiteral("OK"));
    EXPECT_FALSE(statuses.isEmpty());
    EXPECT_EQ(statuses.last(), QStringLiteral("OK"));
    EXPECT_EQ(d.contentLength(), 5000);
    EXPECT_EQ(d.finalUrl().toString(), server.base() + QStringLiteral("/file.bin"));

    server.route(QStringLiteral("/gone"), HttpResponse{404, "no"});
    EXPECT_TRUE(fetch(d, QStringLiteral("http://updates.korvane.example/gone")).failed);
    EXPECT_EQ(d.statusText(), QStringLiteral("Not Found"));
}

// A body is taken as the server framed it, held in memory or sent to a
// file: one cut short of its length or of its last chunk fails, one whole by
// its framing (or unframed, ended by its connection) completes. Into a file,
// nothing reaches the path before it is kept, and a failure leaves nothing
// in the folder.
TEST_F(HttpTest, ABodyIsTakenAsTheServerFramedIt)
{
    struct Case {
        const char* name;
        HttpResponse response;
        bool completes;
    };
    using F = HttpResponse::Failure;
    const QByteArray whole(1024, 'r');
    const Case cases[] = {
        {"short of its length, closed", {200, whole, F::CloseMidBody}, false},
        {"chunked, cut before its last chunk", {200, whole, F::ChunkedCut}, false},
        {"no length, closed", {200, whole, F::NoLength}, true},
        {"chunked", {200, whole, F::Chunked}, true},
        {"with its length", {200, whole}, true},
        {"empty, with its length", {200, QByteArray()}, true},
    };
    for (const bool toFile : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (toFile ? ", into a file" : ", in memory"));
            testsupport::TempDir dir;
            const QString path = dir.file(QStringLiteral("release.exe"));
            server.route(QStringLiteral("/f"), c.response);
            http::Download d;
            if (toFile)
                d.setTargetFile(path);
            const Outcome o = fetch(d, QStringLiteral("http://updates.korvane.example/f"));
            EXPECT_EQ(o.completed, c.completes) << o.reason.toStdString();
            EXPECT_FALSE(QFileInfo::exists(path)) << "nothing at the path before it is kept";
            if (!toFile) {
                EXPECT_EQ(o.bytes, c.completes ? c.response.body : QByteArray());
                continue;
            }
            EXPECT_TRUE(o.bytes.isEmpty()) << "the body went to the file";
            EXPECT_EQ(d.keepFile(), c.completes);
            QFile kept(path);
            EXPECT_EQ(kept.open(QIODevice::ReadOnly), c.completes);
            if (c.completes) {
                EXPECT_EQ(kept.readAll(), c.response.body);
            }
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      c.completes ? QStringList{QStringLiteral("release.exe")} : QStringList{});
            kept.close();
            EXPECT_EQ(testsupport::openFilesUnder(dir.path()), std::vector<std::string> {})
                << "no temporary file held open";
        }
    }
}

// Into a file: the body is written as it comes, a transfer past its bound
// is cut, and one dropped or refused leaves no temporary file behind; an
// older file at the path stays until a new one is kept whole.
TEST_F(HttpTest, ABodySentToAFileLeavesNothingWhenDroppedOrCut)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("big.exe"));
    {
        QFile older(path);
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    const auto entries = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };
    server.route(QStringLiteral("/big"), HttpResponse{200, QByteArray(4096, 'b'), HttpResponse::Failure::Endless});
    http::Download d;
    d.setLimit(qint64(4) * 1024 * 1024 * 1024);
    d.setTargetFile(path);
    Outcome o;
    QObject ctx;
    QObject::connect(&d, &http::Download::failed, &ctx, [&](const QString& r) { o.failed = true; o.reason = r; });
    QObject::connect(&d, &http::Download::completed, &ctx, [&](const QByteArray&) { o.completed = true; });
    d.start(QStringLiteral("http://updates.korvane.example/big"));
    const qint64 some = 4 * 1024 * 1024;
    ASSERT_TRUE(testsupport::waitFor([&] { return o.failed || d.received() >= some; }, 60000)) << d.received();
    ASSERT_FALSE(o.failed) << o.reason.toStdString();
    // The body goes into one file beside the path, which a listing may not show.
    const std::vector<std::string> writing = testsupport::openFilesUnder(dir.path());
    EXPECT_EQ(writing.size(), 1u) << ::testing::PrintToString(writing);
    d.abort();
    EXPECT_EQ(entries(), QStringList{QStringLiteral("big.exe")});
    EXPECT_EQ(testsupport::openFilesUnder(dir.path()), std::vector<std::string> {})
        << "the dropped transfer's file is let go";
    QFile older(path);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("older"));
    older.close();

    // Past its bound: cut at once, and nothing left but the older file.
    d.setLimit(1024 * 1024);
    const Outcome cut = fetch(d, QStringLiteral("http://updates.korvane.example/big"));
    EXPECT_TRUE(cut.failed);
    EXPECT_LE(d.received(), 1024 * 1024 + 256 * 1024);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("big.exe")});
    EXPECT_EQ(testsupport::openFilesUnder(dir.path()), std::vector<std::string> {})
        << "the cut transfer's file is let go";
    EXPECT_FALSE(d.keepFile());
    EXPECT_EQ(QFileInfo(path).size(), 5);
}

// A path that can't be written fails the transfer rather than losing the
// bytes.
TEST_F(HttpTest, ATargetThatCannotBeWrittenFails)
{
    testsupport::TempDir dir;
    server.route(QStringLiteral("/f"), HttpResponse{200, QByteArray(1000, 'f')});
    http::Download d;
    d.setTargetFile(dir.file(QStringLiteral("no such folder/f.exe")));
    const Outcome o = fetch(d, QStringLiteral("http://updates.korvane.example/f"));
    EXPECT_TRUE(o.failed);
    EXPECT_FALSE(o.completed);
    EXPECT_FALSE(d.keepFile());
}

// An error page is refused as its status arrives, its transfer ended from
// inside the client's reading of it: many rounds, since how the status, the
// body and the end meet varies from one to the next, and none may leave a
// warning behind (a socket watched twice, a timer of a transfer gone).
TEST_F(HttpTest, ARefusedErrorPageEndsItsTransferCleanly)
{
    const HttpResponse pages[] = {
        {404, "not here"},
        {503, QByteArray()},
        {500, QByteArray(100000, 'e')},
        {302, QByteArray()},
    };
    testsupport::QtMessages messages;
    http::Download d;
    for (int round = 0; round < 15; ++round) {
        for (const HttpResponse& page : pages) {
            SCOPED_TRACE(page.status);
            server.route(QStringLiteral("/e"), page);
            const Outcome o = fetch(d, QStringLiteral("http://updates.korvane.example/e"));
            EXPECT_TRUE(o.failed);
            EXPECT_EQ(d.failure(), http::Download::Failure::Status);
        }
    }
    // Whatever was queued for the last transfer is handled too.
    QTest::qWait(100);
    EXPECT_EQ(messages.containing(QString()), QStringList{});
}

// The progress reported is what has arrived: a transfer that stalls shows
// every byte that came before it, however quickly they came.
TEST_F(HttpTest, ProgressShowsEveryByteThatArrivedBeforeAStall)
{
    const QByteArray body(40000, 's');
    server.route(QStringLiteral("/stall"), HttpResponse{200, body, HttpResponse::Failure::Stall});
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "into a file" : "in memory");
        testsupport::TempDir dir;
        http::Download d;
        if (toFile)
            d.setTargetFile(dir.file(QStringLiteral("r.exe")));
        qint64 shown = -1;
        qint64 total = 0;
        QObject ctx;
        QObject::connect(&d, &http::Download::progress, &ctx, [&](qint64 received, qint64 announced) {
            shown = received;
            total = announced;
        });
        d.start(QStringLiteral("http://updates.korvane.example/stall"));
        ASSERT_TRUE(testsupport::waitFor([&] { return d.received() == body.size() / 2; }, 20000)) << d.received();
        EXPECT_EQ(shown, body.size() / 2);
        EXPECT_EQ(total, body.size());
        EXPECT_TRUE(d.running());
        d.abort();
    }
}

// A handler may do with its download what a caller does: delete it (with
// delete, not only deleteLater) or start it again, from progress mid-body as
// from failed or completed, whatever ended the transfer (its end, a status,
// a stall). Nothing of a deleted download is touched after its handler, it
// leaves no file behind, and a download started again raises only the new
// transfer's end.
TEST_F(HttpTest, AHandlerMayDeleteOrRestartItsDownload)
{
    enum class On { Progress, Failed, Completed };
    enum class Does { Delete, StartAgain };
    struct Case {
        const char* name;
        HttpResponse response;
        On on;
        Does does;
        bool toFile = false;
        int stallMs = 60000; // far off, unless the case is about it
    };
    using F = HttpResponse::Failure;
    // Half of it comes, then nothing: progress is raised while it runs.
    const HttpResponse halfway {200, QByteArray(40000, 'h'), F::Stall};
    const Case cases[] = {
        {"progress deletes it mid-body", halfway, On::Progress, Does::Delete},
        {"progress deletes it mid-body, into a file", halfway, On::Progress, Does::Delete, true},
        {"completed deletes it", {200, QByteArray(40000, 'c')}, On::Completed, Does::Delete},
        {"completed deletes it, into a file", {200, QByteArray(40000, 'c')}, On::Completed, Does::Delete, true},
        {"failed by its status deletes it", {404, "gone"}, On::Failed, Does::Delete},
        {"failed by a stall deletes it", halfway, On::Failed, Does::Delete, false, 300},
        {"progress starts it again mid-body", halfway, On::Progress, Does::StartAgain},
        {"failed by its status starts it again", {404, "gone"}, On::Failed, Does::StartAgain},
    };
    const QByteArray again = "the second transfer's body";
    server.route(QStringLiteral("/again"), HttpResponse {200, again});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        server.route(QStringLiteral("/h"), c.response);
        auto* d = new http::Download;
        const QPointer<http::Download> alive(d);
        d->setStallTimeout(c.stallMs);
        if (c.toFile)
            d->setTargetFile(dir.file(QStringLiteral("release.exe")));
        bool acted = false;
        QStringList ends;
        const auto act = [&] {
            if (std::exchange(acted, true))
                return;
            if (c.does == Does::Delete)
                delete d;
            else
                d->start(QStringLiteral("http://updates.korvane.example/again"));
        };
        QObject::connect(d, &http::Download::progress, d, [&](qint64, qint64) {
            if (c.on == On::Progress)
                act();
        });
        QObject::connect(d, &http::Download::failed, d, [&](const QString& reason) {
            ends << QStringLiteral("failed: ") + reason;
            if (c.on == On::Failed)
                act();
        });
        QObject::connect(d, &http::Download::completed, d, [&](const QByteArray& bytes) {
            ends << QStringLiteral("completed: ") + QString::fromLatin1(bytes.left(40));
            if (c.on == On::Completed)
                act();
        });
        d->start(QStringLiteral("http://updates.korvane.example/h"));
        if (c.does == Does::Delete) {
            EXPECT_TRUE(testsupport::waitFor([&] { return alive.isNull(); }, 20000)) << ends.join(u"; ").toStdString();
            // What was queued for it runs, and finds nothing of it.
            QTest::qWait(100);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                      QStringList {});
            continue;
        }
        EXPECT_TRUE(testsupport::waitFor([&] { return acted && !d->running(); }, 20000));
        QTest::qWait(100);
        QStringList expected;
        if (c.on == On::Failed)
            expected << QStringLiteral("failed: HTTP status 404");
        expected << QStringLiteral("completed: ") + QString::fromLatin1(again);
        EXPECT_EQ(ends, expected);
        delete d;
    }
}

namespace {

// Sets environment variables for a scope and puts back what they were.
struct Environment {
    ~Environment()
    {
        for (auto it = saved.cbegin(); it != saved.cend(); ++it) {
            if (it.value().has_value())
                qputenv(it.key().constData(), *it.value());
            else
                qunsetenv(it.key().constData());
        }
    }
    void set(const char* name, const QByteArray& value)
    {
        if (!saved.contains(name))
            saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    QHash<QByteArray, std::optional<QByteArray>> saved;
};

} // namespace

// The desktop's proxy variables are honoured, as other programs there honour
// them: a request for the update server goes through the proxy, which is
// asked for the whole address. This machine's own addresses are reached
// directly whatever the variables say, so a proxy elsewhere can't stand
// between Kindler and a local server, nor can the machine's settings
// change what a test reaches.
TEST(HttpProxy, TheProxyVariablesAreHonouredButNotForThisMachine)
{
    HttpServer proxy;
    HttpServer local;
    ASSERT_TRUE(proxy.isListening());
    ASSERT_TRUE(local.isListening());
    proxy.route(QStringLiteral("/software/KCI.ini"), HttpResponse{200, "through the proxy"});
    local.route(QStringLiteral("/software/KCI.ini"), HttpResponse{200, "from this machine"});
    Environment env;
    for (const char* name : {"KEELBOOK_SERVER", "no_proxy", "NO_PROXY", "all_proxy", "ALL_PROXY", "https_proxy",
                             "HTTPS_PROXY", "HTTP_PROXY"})
        env.set(name, QByteArray());
    env.set("http_proxy", proxy.base().toUtf8());
    http::Download d;

    const Outcome proxied = fetch(d, QStringLiteral("http://updates.korvane.example/software/KCI.ini"));
    ASSERT_TRUE(proxied.completed) << proxied.reason.toStdString();
    EXPECT_EQ(proxied.bytes, QByteArray("through the proxy"));
    ASSERT_EQ(proxy.requests().size(), 1);
    EXPECT_EQ(proxy.requests().first().proxiedHost, QByteArray("updates.korvane.example"));
    EXPECT_EQ(proxy.requests().first().path, QStringLiteral("/software/KCI.ini"));

    for (const QByteArray& noProxy : {QByteArray(), QByteArray("updates.korvane.example"), QByteArray("*")}) {
        SCOPED_TRACE(noProxy.isNull() ? "no no_proxy" : noProxy.constData());
        env.set("no_proxy", noProxy);
        proxy.clearRequests();
        env.set("KEELBOOK_SERVER", local.base().toUtf8());
        const Outcome direct = fetch(d, QStringLiteral("http://updates.korvane.example/software/KCI.ini"));
        EXPECT_EQ(direct.bytes, QByteArray("from this machine")) << direct.reason.toStdString();
        EXPECT_TRUE(proxy.requests().isEmpty());
        env.set("KEELBOOK_SERVER", QByteArray());
    }
}

// A server that takes the connection and never answers, one that closes it
// without a word, and one that resets it: each is a failure, none a hang.
TEST(HttpSilence, AServerThatSaysNothingFails)
{
    enum class Does { Nothing, Closes, Resets };
    struct Case {
        const char* name;
        Does does;
        http::Download::Failure failure;
    };
    using Failure = http::Download::Failure;
    const Case cases[] = {
        {"silent", Does::Nothing, Failure::Stalled},
        {"closes at once", Does::Closes, Failure::Broken},
        {"resets at once", Does::Resets, Failure::Broken},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server, &QTcpServer::pendingConnectionAvailable, &server, [&] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                if (c.does == Does::Closes)
                    socket->disconnectFromHost();
                else if (c.does == Does::Resets)
                    HttpServer::dropAfter(socket, true);
            }
        });
        http::Download d;
        d.setStallTimeout(c.does == Does::Nothing ? 300 : 60000);
        const Outcome o = fetch(d, QStringLiteral("http://127.0.0.1:%1/s").arg(server.serverPort()));
        EXPECT_TRUE(o.failed);
        EXPECT_EQ(d.failure(), c.failure) << o.reason.toStdString();
    }
    // Nothing listening at all.
    quint16 closedPort = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        closedPort = gone.serverPort();
    }
    http::Download d;
    const Outcome refused = fetch(d, QStringLiteral("http://127.0.0.1:%1/s").arg(closedPort));
    EXPECT_TRUE(refused.failed);
    EXPECT_EQ(d.failure(), http::Download::Failure::Broken);
}

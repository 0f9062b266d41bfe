// How a body's end is known, and what a reply's status means for it. The
// server's own framing proves a body whole: the length it announced, which
// the body must match (one short of it fails by that rule, whatever the HTTP
// client saw first; what follows the announced bytes is no part of the body,
// and the client never hands it on), or the last chunk. A body without
// these ends with its connection: an orderly end completes without being
// proven whole, a reset fails. The status comes first: a redirect is followed
// as soon as its headers end, its own length and body neither waited for nor
// read, and an error page fails whatever it announces. Each failure says what it was. Every case ends by an event the
// server controls or by the one limit it is about; the others stay far off.
#include "platform/http/Http.h"
#include "tests/platform/http/DownloadRun.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <gtest/gtest.h>

using testsupport::HttpResponse;
using Failure = http::Download::Failure;
using httptest::Ended;
using httptest::run;

TEST(HttpFraming, AWholeBodyIsTheOneWhoseEndTheServerMarked)
{
    enum class End { ProvenWhole, Unproven, Failed };
    struct Case {
        const char* name;
        HttpResponse response;
        End end;
        Failure failure = Failure::None;
        int stallMs = 60000;      // far off, unless the case is about it
        int deadlineMs = 600000;  // far off, unless the case is about it
        qsizetype taken = -1;     // the bytes taken as the body; -1 all of it
        const char* reason = "";  // what the failure's reason says
    };
    using F = HttpResponse::Failure;
    const QByteArray body(4000, 'b');
    const Case cases[] = {
        {"length announced", {200, body}, End::ProvenWhole},
        {"chunked to the last chunk", {200, body, F::Chunked}, End::ProvenWhole},
        {"an empty body with its length", {200, QByteArray()}, End::ProvenWhole},
        {"no length, closed", {200, body, F::NoLength}, End::Unproven},
        {"no length, reset", {200, body, F::NoLengthReset}, End::Failed, Failure::Broken},
        {"chunked, closed before the last chunk", {200, body, F::ChunkedCut}, End::Failed, Failure::Broken},
        {"chunked, reset before the last chunk", {200, body, F::ChunkedReset}, End::Failed, Failure::Broken},
        {"short of its length, closed", {200, body, F::CloseMidBody}, End::Failed, Failure::Broken, 60000, 600000, -1,
         "of the 4000 bytes announced arrived"},
        {"short of its length, reset", {200, body, F::ResetMidBody}, End::Failed, Failure::Broken, 60000, 600000, -1,
         "of the 4000 bytes announced arrived"},
        {"longer than its length", {200, body, F::LongerThanLength}, End::ProvenWhole, Failure::None, 60000, 600000,
         body.size() / 2},
        {"stalled", {200, body, F::Stall}, End::Failed, Failure::Stalled, 300},
        {"dripping past the deadline", {200, body, F::Drip, 20}, End::Failed, Failure::TooSlow, 60000, 300},
        {"endless, no length", {200, body, F::Endless}, End::Failed, Failure::TooLarge},
        {"a length of 10^12", {200, body, F::HugeLength}, End::Failed, Failure::TooLarge},
        {"not found, with a length", {404, body}, End::Failed, Failure::Status},
        {"unavailable, with a length", {503, body}, End::Failed, Failure::Status},
        {"an error page past the limit", {500, QByteArray(100000, 'e')}, End::Failed, Failure::Status},
        {"a redirect that leads nowhere", {302, QByteArray()}, End::Failed, Failure::Status},
    };
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/r"), c.response);
        http::Download d;
        d.setLimit(64 * 1024);
        d.setStallTimeout(c.stallMs);
        d.setDeadline(c.deadlineMs);
        const Ended e = run(d, server.base() + QStringLiteral("/r"));
        switch (c.end) {
        case End::ProvenWhole:
        case End::Unproven:
            ASSERT_TRUE(e.completed) << e.reason.toStdString();
            EXPECT_EQ(e.bytes, c.response.body.left(c.taken < 0 ? c.response.body.size() : c.taken));
            EXPECT_EQ(d.wholeProven(), c.end == End::ProvenWhole);
            EXPECT_EQ(d.failure(), Failure::None);
            break;
        case End::Failed:
            ASSERT_TRUE(e.failed) << "completed with " << e.bytes.size() << " bytes";
            EXPECT_EQ(d.failure(), c.failure);
            EXPECT_TRUE(e.reason.contains(QLatin1String(c.reason))) << e.reason.toStdString();
            break;
        }
    }
}

// A chunked body cut anywhere before its last chunk fails, however it is
// cut: by a close or a reset, at a chunk's end, inside a chunk or inside a
// size line, near its end or midway, small or large, with its last bytes or
// a moment after them. Each cut is tried twice in a row, and every one must
// fail: none may hang on how the bytes and the end meet.
TEST(HttpFraming, AChunkedBodyCutBeforeItsLastChunkFailsHoweverItIsCut)
{
    // The server sends chunks of 1000 bytes, each "3e8\r\n", the bytes, "\r\n".
    constexpr qsizetype chunk = 5 + 1000 + 2;
    struct Where {
        const char* name;
        qsizetype offset;  // into the chunk the cut falls in
    };
    const Where wheres[] = {{"at a chunk's end", 0}, {"inside a chunk", 5 + 500}, {"inside a size line", 2}};
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    for (const qsizetype size : {qsizetype(4000), qsizetype(1024 * 1024)}) {
        const QByteArray body(size, 'c');
        const qsizetype chunks = size / 1000;
        for (const bool reset : {false, true}) {
            for (const Where& where : wheres) {
                for (const qsizetype at : {chunks / 2, chunks - 1}) {
                    for (const int dropAfterMs : {0, 50}) {
                        SCOPED_TRACE(::testing::Message() << size << " bytes, " << (reset ? "reset " : "closed ")
                                                          << where.name << " of chunk " << at << ", dropped after "
                                                          << dropAfterMs << " ms");
                        HttpResponse response{200, body, reset ? HttpResponse::Failure::ChunkedReset
                                                               : HttpResponse::Failure::ChunkedCut};
                        response.cutAt = at * chunk + where.offset;
                        response.dropAfterMs = dropAfterMs;
                        server.route(QStringLiteral("/cut"), response);
                        for (int attempt = 0; attempt < 2; ++attempt) {
                            http::Download d;
                            d.setLimit(2 * size);
                            const Ended e = run(d, server.base() + QStringLiteral("/cut"));
                            ASSERT_TRUE(e.failed) << "completed with " << e.bytes.size() << " bytes";
                            EXPECT_EQ(d.failure(), Failure::Broken) << e.reason.toStdString();
                        }
                    }
                }
            }
        }
    }
    // Every data chunk sent, only the last, empty one missing.
    HttpResponse allButLast{200, QByteArray(4000, 'c'), HttpResponse::Failure::ChunkedCut};
    allButLast.cutAt = 4 * chunk;
    server.route(QStringLiteral("/cut"), allButLast);
    http::Download d;
    const Ended e = run(d, server.base() + QStringLiteral("/cut"));
    EXPECT_TRUE(e.failed) << "completed with " << e.bytes.size() << " bytes";
    EXPECT_EQ(d.failure(), Failure::Broken);
}

// A redirect to a mirror is followed on both roads, in memory and into a
// file, whether or not it announced a length, as soon as its headers end: a
// length it announces and never sends (on a connection the server holds
// open) is not waited for, and an endless body is not read. The body, its
// length and its source are the mirror's, and nothing of the redirect's own
// body is in the file. A mirror that answers with an error page fails by its
// status. The stall time is far below the wait, so a download that waited
// for a redirect's body fails as stalled.
TEST(HttpFraming, ARedirectIsFollowedAndItsOwnBodyIsNotTheOneFetched)
{
    testsupport::HttpServer server;
    testsupport::HttpServer mirror;
    ASSERT_TRUE(server.isListening());
    ASSERT_TRUE(mirror.isListening());
    const QByteArray release(20000, 'm');
    mirror.route(QStringLiteral("/files/release"), {200, release});
    mirror.route(QStringLiteral("/files/chunked"), {200, release, HttpResponse::Failure::Chunked});
    mirror.route(QStringLiteral("/files/gone"), {404, "gone from the mirror"});
    const auto to = [&](const char* path) { return (mirror.base() + QLatin1String(path)).toUtf8(); };
    struct Case {
        const char* name;
        HttpResponse redirect;
        bool completes;
        qint64 length;  // the mirror's
    };
    using F = HttpResponse::Failure;
    const Case cases[] = {
        {"302 with a length of 0", {302, QByteArray(), F::None, 200, to("/files/release")}, true, release.size()},
        {"302 without a length", {302, "Moved", F::NoLength, 200, to("/files/release")}, true, release.size()},
        {"302 with a body of its own", {302, "See the mirror", F::None, 200, to("/files/release")}, true,
         release.size()},
        {"301 to a chunked body", {301, QByteArray(), F::None, 200, to("/files/chunked")}, true, -1},
        {"307 with a length past the limit", {307, QByteArray(40000, 'r'), F::None, 200, to("/files/release")}, true,
         release.size()},
        {"302 announcing a length it never sends, held open",
         {302, QByteArray(100, 'r'), F::LengthOnly, 200, to("/files/release")},
         true,
         release.size()},
        {"302 with an endless body", {302, QByteArray(), F::Endless, 200, to("/files/release")}, true, release.size()},
        {"302 to an error page", {302, QByteArray(), F::None, 200, to("/files/gone")}, false, 0},
    };
    for (const bool toFile : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (toFile ? ", into a file" : ", in memory"));
            testsupport::TempDir dir;
            const QString path = dir.file(QStringLiteral("release.exe"));
            server.route(QStringLiteral("/download.php"), c.redirect);
            mirror.clearRequests();
            http::Download d;
            d.setLimit(30000);
            d.setStallTimeout(int(10000 * testsupport::kbWaitScale()));
            if (toFile)
                d.setTargetFile(path);
            const Ended e = run(d, server.base() + QStringLiteral("/download.php?f=/rel/x.exe"));
            EXPECT_EQ(mirror.requests().size(), 1) << "the mirror is asked";
            if (!c.completes) {
                EXPECT_TRUE(e.failed);
                EXPECT_EQ(d.failure(), Failure::Status);
                EXPECT_FALSE(d.keepFile());
                EXPECT_FALSE(QFileInfo::exists(path));
                continue;
            }
            ASSERT_TRUE(e.completed) << e.reason.toStdString();
            EXPECT_EQ(d.contentLength(), c.length);
            EXPECT_TRUE(d.wholeProven());
            EXPECT_EQ(d.finalUrl().port(), mirror.port());
            EXPECT_EQ(d.received(), release.size());
            if (!toFile) {
                EXPECT_EQ(e.bytes, release);
                continue;
            }
            ASSERT_TRUE(d.keepFile());
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), release);
        }
    }
}

// Interim replies (1xx) come before the reply to a request and say nothing
// of it: a 103 Early Hints, with a length and a Location of its own, or a
// 100 Continue before one, is passed over, and the reply after them is the
// one judged. A body arrives with its own length; a redirect after one is
// followed, and its target's own interim replies are passed over too.
TEST(HttpFraming, InterimRepliesArePassedOver)
{
    const QByteArray hints = "HTTP/1.1 103 Early Hints\r\n"
                             "Link: </notes.css>; rel=preload; as=style\r\n"
                             "Content-Length: 7\r\n"
                             "Location: /elsewhere\r\n\r\n";
    const QByteArray proceed = "HTTP/1.1 100 Continue\r\n\r\n";
    using F = HttpResponse::Failure;
    const QByteArray body(5000, 'i');
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    const auto after = [](const QByteArray& interim, HttpResponse response) {
        response.interim = interim;
        return response;
    };
    server.route(QStringLiteral("/elsewhere"), {200, "no part of it"});
    server.route(QStringLiteral("/hinted"), after(hints, {200, body}));
    server.route(QStringLiteral("/hinted-chunked"), after(hints, {200, body, F::Chunked}));
    server.route(QStringLiteral("/continued"), after(proceed + hints, {200, body}));
    server.route(QStringLiteral("/moved"),
                 after(hints, {302, QByteArray(), F::None, 200, (server.base() + QStringLiteral("/hinted")).toUtf8()}));
    struct Case {
        const char* path;
        qint64 length;
        const char* from; // the path the body finally came from
    };
    const Case cases[] = {
        {"/hinted", body.size(), "/hinted"},
        {"/hinted-chunked", -1, "/hinted-chunked"},
        {"/continued", body.size(), "/continued"},
        {"/moved", body.size(), "/hinted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.clearRequests();
        http::Download d;
        const Ended e = run(d, server.base() + QLatin1String(c.path));
        ASSERT_TRUE(e.completed) << e.reason.toStdString();
        EXPECT_EQ(e.bytes, body);
        EXPECT_EQ(d.statusText(), QStringLiteral("OK"));
        EXPECT_EQ(d.contentLength(), c.length);
        EXPECT_TRUE(d.wholeProven());
        EXPECT_EQ(d.finalUrl().path(), QLatin1String(c.from));
        for (const testsupport::HttpRequest& r : server.requests())
            EXPECT_NE(r.path, QStringLiteral("/elsewhere")) << "an interim reply's Location was followed";
    }
}

// The stall time is time without bytes, not a time to finish in: a body
// that comes a byte at a time for twice the stall time arrives whole. The
// server sends each next byte only once the download has taken the last, so
// no byte waits on a timer of the test: between two bytes lies one turn of
// the event loop, far inside the stall time; only the end of the body waits
// until the stall time has passed twice.
TEST(HttpFraming, ASlowBodyThatNeverPausesForTheStallTimeArrives)
{
    const int stallMs = int(500 * testsupport::kbWaitScale());
    // Far more than a byte a turn of the event loop could bring in twice the
    // stall time (a turn takes some microseconds at the least).
    const QByteArray body(16 * 1024 * 1024, 'd');
    testsupport::HttpServer server;
    ASSERT_TRUE(server.isListening());
    server.route(QStringLiteral("/slow"), {200, body, HttpResponse::Failure::Paced});
    http::Download d;
    d.setStallTimeout(stallMs);
    d.setDeadline(600000);
    d.setLimit(body.size());
    QElapsedTimer since;
    qsizetype left = body.size();
    QObject::connect(&d, &http::Download::progress, &d, [&] {
        left = server.sendPaced(since.hasExpired(2 * stallMs) ? left : 1);
    });
    since.start();
    // The first byte goes as soon as the request has had its answer's
    // headers; each next one when the download has taken the one before.
    QTimer kick;
    QObject::connect(&kick, &QTimer::timeout, &d, [&] {
        if (server.sendPaced(1) >= 0)
            kick.stop();
    });
    kick.start(0);
    const Ended e = run(d, server.base() + QStringLiteral("/slow"));
    ASSERT_TRUE(e.completed) << e.reason.toStdString();
    EXPECT_TRUE(since.hasExpired(stallMs)) << "the body came within the stall time";
    EXPECT_EQ(e.bytes.size(), body.size());
    EXPECT_TRUE(e.bytes == body);
    EXPECT_TRUE(d.wholeProven());
}

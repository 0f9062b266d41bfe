// Over HTTPS, against a server on 127.0.0.1 that offers HTTP/2 and HTTP/1.1
// by ALPN and speaks whichever the client picks, as most HTTPS servers do.
// Over HTTP/2 a body without a length ends with its stream, and Qt 6.4 takes
// a stream reset midway with NO_ERROR for its end: the fixture's own test
// shows both. The download asks for HTTP/1.1, where a whole body is proven
// by its length or its last chunk and a cut one fails, whatever the server
// would have picked.
#include "platform/http/Http.h"
#include "tests/platform/http/DownloadRun.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <gtest/gtest.h>

#include <memory>

using testsupport::HttpResponse;
using testsupport::HttpServer;
using Failure = http::Download::Failure;
using httptest::Ended;
using httptest::run;

namespace {

// Bytes that differ along the body, so a piece out of place shows.
QByteArray pattern(qsizetype size)
{
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char('a' + (i / 7 + i) % 26);
    return out;
}

HttpResponse reset(const QByteArray& body, quint32 code)
{
    HttpResponse r{200, body, HttpResponse::Failure::StreamReset};
    r.resetCode = code;
    return r;
}

} // namespace

// A whole body is kept, with or without a length (chunked, as a server
// sends one to an HTTP/1.1 client); one cut by a dropped or reset connection,
// or by a stream reset with any code, fails. Each case shows the protocol
// the server saw picked.
TEST(HttpTls, AWholeBodyIsProvenWholeAndACutOneFailsWhateverTheServerOffers)
{
    enum class End { ProvenWhole, Failed };
    struct Case {
        const char* name;
        HttpResponse response;
        End end;
    };
    using F = HttpResponse::Failure;
    const QByteArray body = pattern(150000);
    const Case cases[] = {
        {"whole, with a length", {200, body}, End::ProvenWhole},
        {"whole, without a length", {200, body, F::Chunked}, End::ProvenWhole},
        {"an empty body", {200, QByteArray()}, End::ProvenWhole},
        {"connection dropped midway, with a length", {200, body, F::CloseMidBody}, End::Failed},
        {"connection dropped midway, without a length", {200, body, F::ChunkedCut}, End::Failed},
        {"connection reset midway, without a length", {200, body, F::ChunkedReset}, End::Failed},
        {"stream reset midway with NO_ERROR", reset(body, 0x0), End::Failed},
        {"stream reset midway with CANCEL", reset(body, 0x8), End::Failed},
    };
    HttpServer server(HttpServer::Transport::Tls);
    ASSERT_TRUE(server.isListening());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/release.exe"), c.response);
        server.clearRequests();
        http::Download d;
        d.setLimit(1024 * 1024);
        const Ended e = run(d, server.base() + QStringLiteral("/release.exe"));
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_EQ(server.requests().last().protocol, QByteArray("http/1.1")) << "the protocol the server picked";
        if (c.end == End::ProvenWhole) {
            ASSERT_TRUE(e.completed) << e.reason.toStdString();
            EXPECT_EQ(e.bytes, c.response.body);
            EXPECT_TRUE(d.wholeProven());
            EXPECT_EQ(d.finalUrl().scheme(), QStringLiteral("https"));
        } else {
            EXPECT_TRUE(e.failed) << "completed with " << e.bytes.size() << " bytes, proven whole: " << d.wholeProven();
            EXPECT_EQ(d.failure(), Failure::Broken) << e.reason.toStdString();
        }
    }
}

// The fixture itself: a client that offers HTTP/2 (Qt's default) gets it,
// and the server really speaks it, in frames within the client's windows,
// for a body far larger than one frame or one default window. Whole bodies
// arrive whole; a cut one never does, but Qt 6.4 may report it complete,
// which is why the download above doesn't offer HTTP/2.
TEST(HttpTls, TheTestServerSpeaksHttp2ToAClientThatOffersIt)
{
    HttpServer server(HttpServer::Transport::Tls);
    ASSERT_TRUE(server.isListening());
    struct Case {
        const char* name;
        HttpResponse response;
        bool whole;
        bool lengthSent;
    };
    using F = HttpResponse::Failure;
    const QByteArray body = pattern(300000);
    const Case cases[] = {
        {"with a length", {200, body}, true, true},
        {"without a length", {200, body, F::NoLength}, true, false},
        {"not found", {404, "gone"}, true, true},
        {"stream reset with NO_ERROR", reset(body, 0x0), false, false},
        {"stream reset with CANCEL", reset(body, 0x8), false, false},
        {"connection dropped", {200, body, F::ChunkedCut}, false, false},
    };
    QNetworkAccessManager manager;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route(QStringLiteral("/f"), c.response);
        server.clearRequests();
        std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(server.base() + QStringLiteral("/f?x=1")))));
        ASSERT_TRUE(testsupport::waitFor([&] { return reply->isFinished(); }, 30000));
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().first().protocol, QByteArray("h2"));
        EXPECT_EQ(server.requests().first().path, QStringLiteral("/f"));
        EXPECT_EQ(server.requests().first().queryValue(QStringLiteral("x")), QStringLiteral("1"));
        EXPECT_TRUE(reply->attribute(QNetworkRequest::Http2WasUsedAttribute).toBool());
        EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), c.response.status);
        EXPECT_EQ(reply->header(QNetworkRequest::ContentLengthHeader).isValid(), c.lengthSent);
        const QByteArray got = reply->readAll();
        if (c.whole) {
            EXPECT_EQ(got, c.response.body);
        } else {
            EXPECT_EQ(got, body.left(body.size() / 2)) << "what came before the cut, and no more";
        }
    }
}

// Where a redirect may lead a download, and how far. A server names the next
// address, so each guard here stands between a server's Location and what
// the download would otherwise do: fetch a TLS address's successor in plain
// text, go round a loop until the deadline, or open another protocol's
// connection (or a local file) on the server's word. Each case counts what
// the place it must not reach received, not only how the download ended,
// and stops waiting as soon as that place is reached: a download that got
// past a guard may otherwise run on to its deadline.
#include "platform/http/Http.h"
#include "tests/platform/http/DownloadRun.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

using testsupport::HttpResponse;
using testsupport::HttpServer;
using Failure = http::Download::Failure;
using httptest::Ended;
using httptest::run;

namespace {

HttpResponse redirectTo(const QByteArray& location)
{
    HttpResponse r {302, QByteArray()};
    r.location = location;
    return r;
}

int requestsFor(const HttpServer& server, const QString& path)
{
    int n = 0;
    for (const testsupport::HttpRequest& r : server.requests())
        n += r.path == path ? 1 : 0;
    return n;
}

} // namespace

// A redirect from TLS to plain HTTP is refused before the plain server is
// asked anything, at whichever hop it comes, also after a plain start went
// up to TLS; redirects that keep TLS or gain it are followed.
TEST(HttpRedirects, NeverFromTlsToPlainHttp)
{
    HttpServer plain;
    HttpServer secure(HttpServer::Transport::Tls);
    HttpServer mirror(HttpServer::Transport::Tls);
    ASSERT_TRUE(plain.isListening());
    ASSERT_TRUE(secure.isListening());
    ASSERT_TRUE(mirror.isListening());
    const QString release = QStringLiteral("/release.exe");
    plain.route(release, {200, "from the plain server"});
    mirror.route(release, {200, "from the secure mirror"});
    const auto at = [&](const HttpServer& s, const QString& path) {
        return (s.base() + path).toUtf8();
    };
    secure.route(QStringLiteral("/down"), redirectTo(at(plain, release)));
    secure.route(QStringLiteral("/across"), redirectTo(at(mirror, release)));
    secure.route(QStringLiteral("/across-then-down"), redirectTo(at(mirror, QStringLiteral("/down"))));
    mirror.route(QStringLiteral("/down"), redirectTo(at(plain, release)));
    plain.route(QStringLiteral("/up"), redirectTo(at(mirror, release)));
    plain.route(QStringLiteral("/up-then-down"), redirectTo(at(secure, QStringLiteral("/down"))));

    struct Case {
        const char* name;
        QString start;
        QByteArray body; // "" when it fails
    };
    const Case cases[] = {
        {"TLS to plain HTTP", secure.base() + QStringLiteral("/down"), {}},
        {"TLS to TLS, then to plain HTTP", secure.base() + QStringLiteral("/across-then-down"), {}},
        {"plain HTTP up to TLS, then down again", plain.base() + QStringLiteral("/up-then-down"), {}},
        {"TLS to another TLS server", secure.base() + QStringLiteral("/across"), "from the secure mirror"},
        {"plain HTTP to TLS", plain.base() + QStringLiteral("/up"), "from the secure mirror"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (HttpServer* s : {&plain, &secure, &mirror})
            s->clearRequests();
        http::Download d;
        const Ended e = run(d, c.start, [&] { return requestsFor(plain, release) > 0; });
        if (c.body.isEmpty()) {
            EXPECT_TRUE(e.failed) << "completed with \"" << e.bytes.toStdString() << '"';
            EXPECT_EQ(d.failure(), Failure::Status) << e.reason.toStdString();
            EXPECT_EQ(requestsFor(plain, release), 0) << "the plain server was asked for the release";
            continue;
        }
        ASSERT_TRUE(e.completed) << e.reason.toStdString();
        EXPECT_EQ(e.bytes, c.body);
        EXPECT_EQ(d.finalUrl().scheme(), QStringLiteral("https"));
        EXPECT_EQ(d.finalUrl().port(), mirror.port());
    }
}

// A download follows 20 redirects and no more: a chain of 20 arrives, and a
// longer one or a loop fails by its status after 21 requests (the first and
// the 20 redirects followed), at once and not at the deadline. Were the
// limit gone, a loop would ask on until the two-minute deadline; the wait
// gives up once twice the allowed requests have come.
TEST(HttpRedirects, TwentyRedirectsAreFollowedAndNoMore)
{
    using Routes = QList<std::pair<QString, HttpResponse>>;
    const auto chain = [](const QString& base, int redirects) {
        Routes routes;
        for (int i = 0; i < redirects; ++i)
            routes.append(
                {QStringLiteral("/hop/%1").arg(i), redirectTo((base + QStringLiteral("/hop/%1").arg(i + 1)).toUtf8())});
        routes.append({QStringLiteral("/hop/%1").arg(redirects), HttpResponse {200, "the end of the chain"}});
        return routes;
    };
    struct Case {
        const char* name;
        std::function<Routes(const QString& base)> routes;
        QString start;
        bool completes;
        int requests;
    };
    const Case cases[] = {
        {"a chain of 20 redirects", [&](const QString& base) { return chain(base, 20); }, QStringLiteral("/hop/0"),
         true, 21},
        {"a chain of 21 redirects", [&](const QString& base) { return chain(base, 21); }, QStringLiteral("/hop/0"),
         false, 21},
        {"a route redirecting to itself",
         [](const QString&) {
             return Routes {{QStringLiteral("/loop"), redirectTo("/loop")}};
         },
         QStringLiteral("/loop"), false, 21},
        {"two routes redirecting to each other",
         [](const QString& base) {
             return Routes {{QStringLiteral("/a"), redirectTo((base + QStringLiteral("/b")).toUtf8())},
                            {QStringLiteral("/b"), redirectTo((base + QStringLiteral("/a")).toUtf8())}};
         },
         QStringLiteral("/a"), false, 21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpServer server;
        ASSERT_TRUE(server.isListening());
        for (const auto& [path, response] : c.routes(server.base()))
            server.route(path, response);
        http::Download d;
        const Ended e = run(d, server.base() + c.start, [&] { return server.requests().size() > 2 * 21; });
        EXPECT_EQ(server.requests().size(), c.requests);
        if (c.completes) {
            ASSERT_TRUE(e.completed) << e.reason.toStdString();
            EXPECT_EQ(e.bytes, QByteArray("the end of the chain"));
            continue;
        }
        EXPECT_TRUE(e.failed);
        EXPECT_EQ(d.failure(), Failure::Status) << e.reason.toStdString();
    }
}

// Only HTTP and HTTPS are spoken: a Location naming another protocol's
// address fails without a connection to the host it names, and one naming
// a local file takes none of its bytes. The host accepts and says
// nothing, so a download that connected could not end before the
// connection is counted; the refusal comes before any connection is tried.
TEST(HttpRedirects, ALocationOfAnotherProtocolIsNeverReached)
{
    QTcpServer host;
    ASSERT_TRUE(host.listen(QHostAddress::LocalHost, 0));
    int connections = 0;
    QObject::connect(&host, &QTcpServer::pendingConnectionAvailable, &host, [&] {
        // Held open, unanswered, until the test ends.
        while (host.nextPendingConnection())
            ++connections;
    });
    testsupport::TempDir dir;
    QFile secret(dir.file(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    const QByteArray secretBytes = "the bytes of a file of this machine";
    ASSERT_EQ(secret.write(secretBytes), secretBytes.size());
    secret.close();

    HttpServer server;
    ASSERT_TRUE(server.isListening());
    const QByteArray hostPort = "127.0.0.1:" + QByteArray::number(host.serverPort());
    // No telnet: libcurl speaks it in a loop of its own, which would hold
    // the test rather than fail it were the guard gone.
    const QByteArray locations[] = {
        "ftp://" + hostPort + "/x",
        "dict://" + hostPort + "/x",
        "gopher://" + hostPort + "/x",
        "imap://" + hostPort + "/x",
        QUrl::fromLocalFile(secret.fileName()).toEncoded(),
    };
    for (const QByteArray& location : locations) {
        SCOPED_TRACE(location.toStdString());
        server.route(QStringLiteral("/elsewhere"), redirectTo(location));
        connections = 0;
        http::Download d;
        const Ended e = run(d, server.base() + QStringLiteral("/elsewhere"), [&] { return connections > 0; });
        EXPECT_EQ(connections, 0);
        EXPECT_TRUE(e.failed) << "completed with \"" << e.bytes.toStdString() << '"';
        EXPECT_FALSE(e.bytes.contains(secretBytes));
        // A failure drops what was taken, but still counts it.
        EXPECT_EQ(d.received(), 0) << "bytes were taken from it";
        EXPECT_NE(d.failure(), Failure::Stalled) << "refused at once";
        EXPECT_NE(d.failure(), Failure::TooSlow) << "refused at once";
    }
}

#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, on the test's
// own thread (it serves while the test or the code under test runs an event
// loop). Answers are routed by path, or by path and query; failures can be
// scripted per route; every request is logged as it arrived. Over TLS it
// offers HTTP/2 and HTTP/1.1 by ALPN, as most HTTPS servers do, and speaks
// whichever the client picks (tests/support/Http2Session.h); its
// certificate is made for 127.0.0.1, and the test process trusts it.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testsupport {

struct HttpResponse {
    int status = 200;
    QByteArray body;
    enum class Failure {
        None,
        CloseMidBody,  // headers and half the body, then the connection closes
        Stall,         // headers and half the body, then nothing more
        Endless,       // no length, and the body sent again and again until the client goes
        HugeLength,    // a length of 10^12, and the body sent again and again
        Drip,          // the body's length, then one byte every dripMs
        NoLength,      // the body whole without a length, then the connection closes
        Chunked,       // the body in chunks, properly ended, without a length
        ChunkedCut,    // about half the body in chunks, cut inside one (or at cutAt), then the connection closes
        NoLengthReset, // the body whole without a length, then the connection is reset
        ChunkedReset,  // as ChunkedCut, then the connection is reset
        ResetMidBody,  // the body's length and half the body, then the connection is reset
        LongerThanLength, // a length of half the body, then the whole body
        // Over HTTP/2: half the body without a length, then the stream reset
        // with resetCode. HTTP/1.1 has no streams: a server ending one early
        // cuts the connection, so it is served as ChunkedCut there.
        StreamReset,
        // The body's length announced and none of it sent; the connection
        // stays open until the client goes.
        LengthOnly,
        // The body's length, then bytes only as the test hands them on
        // (sendPaced), so the pace is the test's own, not a timer's.
        Paced,
    };
    // Over HTTP/2 the modes keep their meaning where it has one: the body
    // with or without a length ends with its stream (Chunked and NoLength
    // alike: HTTP/2 has no chunks), the ...Cut, ...MidBody and ...Reset modes
    // drop or reset the connection after half the body (NoLengthReset after
    // all of it, its stream never ended), a stall sends half and waits. The
    // others are HTTP/1.1's own: their stream is refused with an error.
    Failure failure = Failure::None;
    int dripMs = 200;
    QByteArray location = {};  // sent as the Location header when not empty (a redirect)
    QByteArray reason = {};    // the status line's words; "" for the usual ones
    quint32 resetCode = 0;     // StreamReset's HTTP/2 error code: 0 NO_ERROR, 2 INTERNAL_ERROR, 8 CANCEL…
    // ChunkedCut and ChunkedReset: where the chunked body is cut, in bytes
    // of the chunks as sent (size lines included; -1 inside a chunk about
    // midway), and how long the connection stays open after the last bytes
    // (0: it ends with them).
    qsizetype cutAt = -1;
    int dropAfterMs = 0;
    // Sent as Content-Encoding when not empty, with the body as given (a
    // test packs it itself), whatever the request asked for; and a
    // Transfer-Encoding line of its own before any "chunked" one.
    QByteArray encoding = {};
    QByteArray transferEncoding = {};
    // Over HTTP/1.1, sent before the status line as it stands: interim
    // replies (1xx), each with its headers and the blank line that ends them.
    QByteArray interim = {};
    // Chunked, ChunkedCut and ChunkedReset over HTTP/1.1: the body's bytes in
    // each chunk. libcurl hands each chunk's bytes on by themselves, so a
    // chunk of one byte reaches the client alone, however the bytes travel.
    qsizetype chunkBytes = 1000;
};

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and encoded query
    QString path;       // decoded path
    QByteArray query;   // encoded query, without "?"
    QString queryValue(const QString& key) const;  // decoded
    QByteArray protocol;  // what it came over: "http/1.1" or "h2"
    QByteArray proxiedHost;  // the host a request sent to a proxy named, "" otherwise
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    enum class Transport {
        Plain,
        Tls,  // offers "h2" and "http/1.1" by ALPN
    };
    explicit HttpServer(Transport transport = Transport::Plain);
    ~HttpServer() override;

    bool isListening() const;
    quint16 port() const;
    QString base() const;  // "http://127.0.0.1:<port>", or "https://…" over TLS

    // "path" answers every query on that path; "path?query" (encoded as
    // sent) only that one and wins over the path alone. Unknown: 404.
    void route(const QString& target, const HttpResponse& response);
    // The next n requests of that route get this response instead.
    void failNext(const QString& target, int times, const HttpResponse& failure);
    // Every request of that route gets what pick gives as it arrives, before
    // route and failNext; an empty pick takes the route back. For answers
    // that follow the client's own count of its tries, whatever number of
    // requests a try takes.
    void answerWith(const QString& target, std::function<HttpResponse()> pick);

    const QList<HttpRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

    // For either protocol's side: logs the request and picks its response.
    HttpResponse respondTo(const HttpRequest& request);
    // Ends the connection once what is queued has gone: closed, or reset
    // (no orderly end; the client reads what arrived, then the reset).
    static void dropAfter(QTcpSocket* socket, bool reset);
    // For the connection of the last Paced answer: sends the next n bytes
    // of its body (closing it after the last) and says how many are left;
    // -1 while there is no such connection.
    qsizetype sendPaced(qsizetype n);

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void serve(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const HttpRequest& request);
    void pour(QTcpSocket* socket, const QByteArray& body);
    void drip(QTcpSocket* socket, const QByteArray& body, int ms);

    Transport transport_;
    QTcpServer* server_;
    QHash<QString, HttpResponse> routes_;
    QHash<QString, QList<HttpResponse>> failures_;
    QHash<QString, std::function<HttpResponse()>> picks_;
    QList<HttpRequest> requests_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QPointer<QTcpSocket> paced_;
    QByteArray pacedBody_;
    qsizetype pacedSent_ = 0;
};

} // namespace testsupport

#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, on the test's
// own thread (it serves while the test or the code under test runs an event
// loop). Answers are routed by path, or by path and query; failures can be
// scripted per route; every request is logged as it arrived.
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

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
        ChunkedCut,    // about half the body in chunks, cut inside one, then the connection closes
        NoLengthReset, // the body whole without a length, then the connection is reset
        ChunkedReset,  // about half the body in chunks, cut inside one, then the connection is reset
        ResetMidBody,  // the body's length and half the body, then the connection is reset
        LongerThanLength, // a length of half the body, then the whole body
    };
    Failure failure = Failure::None;
    int dripMs = 200;
    QByteArray location = {};  // sent as the Location header when not empty (a redirect)
    QByteArray reason = {};    // the status line's words; "" for the usual ones
};

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and encoded query
    QString path;       // decoded path
    QByteArray query;   // encoded query, without "?"
    QString queryValue(const QString& key) const;  // decoded
};

class HttpServer : public QObject {
    Q_OBJECT
public:
    HttpServer();
    ~HttpServer() override;

    bool isListening() const;
    quint16 port() const;
    QString base() const;  // "http://127.0.0.1:<port>"

    // "path" answers every query on that path; "path?query" (encoded as
    // sent) only that one and wins over the path alone. Unknown: 404.
    void route(const QString& target, const HttpResponse& response);
    // The next n requests of that route get this response instead.
    void failNext(const QString& target, int times, const HttpResponse& failure);

    const QList<HttpRequest>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }

private:
    void accept();
    void readFrom(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const HttpRequest& request);
    void pour(QTcpSocket* socket, const QByteArray& body);
    void drip(QTcpSocket* socket, const QByteArray& body, int ms);
    // Sends what is queued, then resets the connection rather than closing it.
    void resetAfter(QTcpSocket* socket);

    QTcpServer* server_;
    QHash<QString, HttpResponse> routes_;
    QHash<QString, QList<HttpResponse>> failures_;
    QList<HttpRequest> requests_;
    QHash<QTcpSocket*, QByteArray> pending_;
};

} // namespace testsupport

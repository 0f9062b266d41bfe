#include "tests/support/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <memory>

#include <sys/socket.h>

namespace testsupport {

namespace {
// Requests larger than this are refused: the updaters send short GETs only.
constexpr qsizetype MaxRequestBytes = 16 * 1024;

QByteArray reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 307: return "Temporary Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}
} // namespace

QString HttpRequest::queryValue(const QString& key) const
{
    const QUrlQuery q(QString::fromLatin1(query));
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

HttpServer::HttpServer()
    : server_(new QTcpServer(this))
{
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::newConnection, this, &HttpServer::accept);
}

HttpServer::~HttpServer() = default;

bool HttpServer::isListening() const { return server_->isListening(); }
quint16 HttpServer::port() const { return server_->serverPort(); }
QString HttpServer::base() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

void HttpServer::route(const QString& target, const HttpResponse& response)
{
    routes_.insert(target, response);
}

void HttpServer::failNext(const QString& target, int times, const HttpResponse& failure)
{
    for (int i = 0; i < times; ++i)
        failures_[target].append(failure);
}

void HttpServer::accept()
{
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void HttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    if (buffer.size() > MaxRequestBytes) {
        socket->write("HTTP/1.1 413 Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + 4);
    const QList<QByteArray> parts = head.split('\n').value(0).trimmed().split(' ');
    HttpRequest request;
    request.method = parts.value(0);
    request.target = parts.value(1);
    const qsizetype q = request.target.indexOf('?');
    const QByteArray rawPath = q < 0 ? request.target : request.target.left(q);
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    request.path = QUrl::fromPercentEncoding(rawPath);
    requests_.append(request);
    answer(socket, request);
}

void HttpServer::answer(QTcpSocket* socket, const HttpRequest& request)
{
    const QString exact = QString::fromLatin1(request.target);
    QString key;
    if (routes_.contains(exact) || failures_.contains(exact))
        key = exact;
    else
        key = request.path;
    HttpResponse response;
    if (!failures_.value(key).isEmpty())
        response = failures_[key].takeFirst();
    else if (routes_.contains(key))
        response = routes_.value(key);
    else
        response = HttpResponse{404, "not found"};

    QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? reason(response.status) : response.reason) + "\r\n";
    out += "Content-Type: application/octet-stream\r\n";
    if (!response.location.isEmpty())
        out += "Location: " + response.location + "\r\n";
    const bool chunked = response.failure == HttpResponse::Failure::Chunked
        || response.failure == HttpResponse::Failure::ChunkedCut || response.failure == HttpResponse::Failure::ChunkedReset;
    if (response.failure == HttpResponse::Failure::HugeLength)
        out += "Content-Length: 1000000000000\r\n";
    else if (chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (response.failure == HttpResponse::Failure::LongerThanLength)
        out += "Content-Length: " + QByteArray::number(response.body.size() / 2) + "\r\n";
    else if (response.failure != HttpResponse::Failure::Endless && response.failure != HttpResponse::Failure::NoLength
             && response.failure != HttpResponse::Failure::NoLengthReset)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    switch (response.failure) {
    case HttpResponse::Failure::NoLength:
        socket->write(out + response.body);
        socket->disconnectFromHost();
        return;
    case HttpResponse::Failure::NoLengthReset:
        socket->write(out + response.body);
        resetAfter(socket);
        return;
    case HttpResponse::Failure::ResetMidBody:
        socket->write(out + response.body.left(response.body.size() / 2));
        resetAfter(socket);
        return;
    case HttpResponse::Failure::LongerThanLength:
        socket->write(out + response.body);
        socket->disconnectFromHost();
        return;
    case HttpResponse::Failure::Chunked:
    case HttpResponse::Failure::ChunkedCut:
    case HttpResponse::Failure::ChunkedReset: {
        const bool cut = response.failure != HttpResponse::Failure::Chunked;
        constexpr qsizetype piece = 1000;
        for (qsizetype at = 0; at < response.body.size(); at += piece) {
            const QByteArray part = response.body.mid(at, piece);
            out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        }
        if (!cut)
            out += "0\r\n\r\n";
        else
            // Cut inside a chunk, as a dropped connection cuts: the chunk's
            // size line has promised bytes that never come.
            out.truncate(out.size() - qMin<qsizetype>(out.size() / 2, response.body.size() / 2));
        socket->write(out);
        if (!cut) {
            socket->disconnectFromHost();
            return;
        }
        // The connection drops a moment after the last bytes, as a cable
        // pulled does, not with them: Qt 6.4's HTTP client, meeting the end
        // of a connection while its reading of those bytes is still queued,
        // can take a chunked body cut short for a whole one. That is Qt's to
        // mend; what these cases show is how Kindler judges a cut it is told
        // of.
        QTimer::singleShot(int(250 * kbWaitScale()), socket, [this, socket, failure = response.failure] {
            if (failure == HttpResponse::Failure::ChunkedReset)
                resetAfter(socket);
            else
                socket->disconnectFromHost();
        });
        return;
    }
    case HttpResponse::Failure::Endless:
    case HttpResponse::Failure::HugeLength:
        socket->write(out);
        pour(socket, response.body.isEmpty() ? QByteArray(4096, 'x') : response.body);
        return;
    case HttpResponse::Failure::Drip:
        socket->write(out);
        drip(socket, response.body, response.dripMs);
        return;
    default:
        break;
    }
    if (response.failure == HttpResponse::Failure::None) {
        socket->write(out + response.body);
        socket->disconnectFromHost();
        return;
    }
    socket->write(out + response.body.left(response.body.size() / 2));
    socket->flush();
    if (response.failure == HttpResponse::Failure::CloseMidBody)
        socket->disconnectFromHost();
    // A stall keeps the connection open until the client gives up.
}

void HttpServer::resetAfter(QTcpSocket* socket)
{
    // Closed with a zero linger time, a socket resets its connection: the
    // client reads what arrived and then the reset, with no orderly end.
    const auto reset = [socket] {
        if (socket->bytesToWrite() > 0)
            return;
        const linger now{1, 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
        socket->abort();
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, reset);
    socket->flush();
    reset();
}

void HttpServer::pour(QTcpSocket* socket, const QByteArray& body)
{
    // Only a little is queued at a time, so the server itself stays small
    // however long the client reads.
    QByteArray chunk;
    while (chunk.size() < 64 * 1024)
        chunk += body;
    const auto more = [socket, chunk] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024)
            socket->write(chunk);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

void HttpServer::drip(QTcpSocket* socket, const QByteArray& body, int ms)
{
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [socket, timer, body, sent] {
        if (*sent >= body.size() || socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            socket->disconnectFromHost();
            return;
        }
        socket->write(body.mid((*sent)++, 1));
    });
    timer->start(ms);
}

} // namespace testsupport

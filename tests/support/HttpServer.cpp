/*
 * Runs a local HTTP test server, plain or TLS, on a port the system picks. Tests register fixed
 * routes, queues of failures consumed one per request, or callbacks. respondTo picks among them
 * and logs each request, reached through readFrom and answer for HTTP/1.1 and through Http2Session
 * for h2. answer writes the reply and then misbehaves as its failure mode says: no length, cut or
 * reset mid-body, chunked and cut, endless, dripping, paced by the test through sendPaced, or held
 * open. dropAfter, pour and drip keep acting on socket signals and timers after answer returns.
 */
#include "tests/support/HttpServer.h"
#include "tests/support/Http2Session.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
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

// Used when the reply sets no reason phrase; unlisted codes get a generic word.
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
QByteArray readTls(const char* name)
{
    // A missing file yields empty bytes.
    QFile file(QStringLiteral(KB_TLS_DIR "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The test process trusts the authority that signed the server's
// certificate, beside the system's own: nothing else about verification
// changes, so a name or a date that doesn't fit still fails. Qt's sockets
// (the fixture's own tests) take it from the default configuration, the
// downloads from KEELBOOK_TLS_AUTHORITY, which programs the test starts
// inherit.
void trustTestAuthority()
{
    // The static initializer makes this run once per process, however many TLS servers are made.
    static const bool trusted = [] {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificates(QSslCertificate::fromData(readTls("authority.pem")));
        QSslConfiguration::setDefaultConfiguration(config);
        qputenv("KEELBOOK_TLS_AUTHORITY", QByteArray(KB_TLS_DIR "/authority.pem"));
        return true;
    }();
    (void)trusted;
}

} // namespace

QString HttpRequest::queryValue(const QString& key) const
{
    const QUrlQuery q(QString::fromLatin1(query));
    return q.queryItemValue(key, QUrl::FullyDecoded);
}

HttpServer::HttpServer(Transport transport)
    : transport_(transport)
{
    if (transport == Transport::Tls) {
        trustTestAuthority();
        auto* tls = new QSslServer(this);
        // Starts from the default configuration, so it already holds the authority added above.
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(QSslCertificate(readTls("server.pem")));
        config.setPrivateKey(QSslKey(readTls("server.key"), QSsl::Ec));
        // No client is asked for a certificate.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        // h2 is offered first; accept reads which protocol the client picked.
        config.setAllowedNextProtocols({QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1});
        tls->setSslConfiguration(config);
        server_ = tls;
    } else {
        server_ = new QTcpServer(this);
    }
    // Port 0 lets the system choose; port() reports it.
    server_->listen(QHostAddress::LocalHost, 0);
    connect(server_, &QTcpServer::pendingConnectionAvailable, this, &HttpServer::accept);
}

HttpServer::~HttpServer() = default;

bool HttpServer::isListening() const { return server_->isListening(); }
quint16 HttpServer::port() const { return server_->serverPort(); }
QString HttpServer::base() const
{
    return QStringLiteral("%1://127.0.0.1:%2").arg(transport_ == Transport::Tls ? "https" : "http").arg(port());
}

void HttpServer::route(const QString& target, const HttpResponse& response)
{
    routes_.insert(target, response);
}

void HttpServer::failNext(const QString& target, int times, const HttpResponse& failure)
{
    // Queues that many copies; respondTo takes one per matching request, then the route applies
    // again.
    for (int i = 0; i < times; ++i)
        failures_[target].append(failure);
}

void HttpServer::answerWith(const QString& target, std::function<HttpResponse()> pick)
{
    // An empty function removes the callback.
    if (pick)
        picks_.insert(target, std::move(pick));
    else
        picks_.remove(target);
}

void HttpServer::accept()
{
    // Over TLS a connection is handed on once its handshake is done, with
    // the protocol the client picked.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        // Drops the socket's buffer; deleteLater lets the signal that called this finish first.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
        const auto* tls = qobject_cast<QSslSocket*>(socket);
        // Only a TLS socket whose client picked h2 goes to an Http2Session; everything else is
        // read as HTTP/1.1.
        if (tls && tls->sslConfiguration().nextNegotiatedProtocol() == QSslConfiguration::ALPNProtocolHTTP2) {
            new Http2Session(socket, this);
            continue;
        }
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes may have arrived before readyRead was connected, so a read is queued for them.
        if (socket->bytesAvailable() > 0)
            QTimer::singleShot(0, socket, [this, socket] { readFrom(socket); });
    }
}

void HttpServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    // The limit counts everything buffered, so a head sent in pieces is refused once the total
    // passes 16 KiB.
    if (buffer.size() > MaxRequestBytes) {
        socket->write("HTTP/1.1 413 Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
        return;
    }
    // Waits for the blank line; anything after it stays in the buffer.
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = buffer.left(end);
    buffer.remove(0, end + 4);
    // Only the request line is read: "GET /a?b HTTP/1.1" gives method GET and target /a?b; header
    // lines are ignored.
    const QList<QByteArray> parts = head.split('\n').value(0).trimmed().split(' ');
    HttpRequest request;
    request.method = parts.value(0);
    request.target = parts.value(1);
    // A request sent to a proxy names the whole address: the host is noted
    // and the rest routed as a server's own request would be.
    if (request.target.startsWith("http://")) {
        const qsizetype path = request.target.indexOf('/', 7);
        request.proxiedHost = request.target.mid(7, path < 0 ? -1 : path - 7);
        request.target = path < 0 ? QByteArray("/") : request.target.mid(path);
    }
    const qsizetype q = request.target.indexOf('?');
    const QByteArray rawPath = q < 0 ? request.target : request.target.left(q);
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    request.path = QUrl::fromPercentEncoding(rawPath);
    request.protocol = "http/1.1";
    answer(socket, request);
}

HttpResponse HttpServer::respondTo(const HttpRequest& request)
{
    requests_.append(request);
    const QString exact = QString::fromLatin1(request.target);
    QString key;
    // The full target, query included, is the key when any table holds it; otherwise the decoded
    // path is, so a route for /f also answers /f?x=1.
    if (routes_.contains(exact) || failures_.contains(exact) || picks_.contains(exact))
        key = exact;
    else
        key = request.path;
    HttpResponse response;
    // A callback wins over a queued failure, which wins over a fixed route; anything else gets
    // 404.
    if (picks_.contains(key))
        response = picks_.value(key)();
    else if (!failures_.value(key).isEmpty())
        response = failures_[key].takeFirst();
    else if (routes_.contains(key))
        response = routes_.value(key);
    else
        response = HttpResponse{404, "not found"};
    return response;
}

void HttpServer::answer(QTcpSocket* socket, const HttpRequest& request)
{
    HttpResponse response = respondTo(request);
    // StreamReset means something only over HTTP/2; here it becomes a chunked body cut off.
    if (response.failure == HttpResponse::Failure::StreamReset)
        response.failure = HttpResponse::Failure::ChunkedCut;
    QByteArray out = response.interim + "HTTP/1.1 " + QByteArray::number(response.status) + ' '
        + (response.reason.isEmpty() ? reason(response.status) : response.reason) + "\r\n";
    out += "Content-Type: application/octet-stream\r\n";
    if (!response.location.isEmpty())
        out += "Location: " + response.location + "\r\n";
    if (!response.encoding.isEmpty())
        out += "Content-Encoding: " + response.encoding + "\r\n";
    if (!response.transferEncoding.isEmpty())
        out += "Transfer-Encoding: " + response.transferEncoding + "\r\n";
    const bool chunked = response.failure == HttpResponse::Failure::Chunked
        || response.failure == HttpResponse::Failure::ChunkedCut || response.failure == HttpResponse::Failure::ChunkedReset;
    // At most one framing header is chosen. The choices are a huge length, chunked coding, a
    // length of half the body, or the true length. Endless, NoLength and NoLengthReset get none,
    // so their bodies end only with the connection.
    if (response.failure == HttpResponse::Failure::HugeLength)
        out += "Content-Length: 1000000000000\r\n";
    else if (chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (response.failure == HttpResponse::Failure::LongerThanLength)
        out += "Content-Length: " + QByteArray::number(response.body.size() / 2) + "\r\n";
    else if (response.failure != HttpResponse::Failure::Endless && response.failure != HttpResponse::Failure::NoLength
             && response.failure != HttpResponse::Failure::NoLengthReset)
        out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    // Every reply closes the connection, so a socket carries one request.
    out += "Connection: close\r\n\r\n";
    switch (response.failure) {
    case HttpResponse::Failure::NoLength:
        socket->write(out + response.body);
        socket->disconnectFromHost();
        return;
    case HttpResponse::Failure::NoLengthReset:
        socket->write(out + response.body);
        dropAfter(socket, true);
        return;
    case HttpResponse::Failure::ResetMidBody:
        socket->write(out + response.body.left(response.body.size() / 2));
        dropAfter(socket, true);
        return;
    case HttpResponse::Failure::LongerThanLength:
        socket->write(out + response.body);
        socket->disconnectFromHost();
        return;
    case HttpResponse::Failure::Chunked:
    case HttpResponse::Failure::ChunkedCut:
    case HttpResponse::Failure::ChunkedReset: {
        const bool cut = response.failure != HttpResponse::Failure::Chunked;
        const qsizetype piece = qMax<qsizetype>(1, response.chunkBytes);
        // Marks where the body starts on the wire, so cutAt counts encoded bytes, chunk lines
        // included.
        const qsizetype head = out.size();
        // A 10-byte body with chunkBytes 4 becomes chunks of 4, 4 and 2 bytes, each as a hex size
        // line, the bytes and CRLF; chunkBytes of 0 or less counts as 1.
        for (qsizetype at = 0; at < response.body.size(); at += piece) {
            const QByteArray part = response.body.mid(at, piece);
            out += QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n";
        }
        if (!cut)
            out += "0\r\n\r\n";
        else if (response.cutAt >= 0)
            out.truncate(head + qMin(response.cutAt, out.size() - head));
        else
            // Cut inside a chunk, as a dropped connection cuts: the chunk's
            // size line has promised bytes that never come.
            out.truncate(out.size() - qMin<qsizetype>(out.size() / 2, response.body.size() / 2));
        socket->write(out);
        if (!cut) {
            socket->disconnectFromHost();
            return;
        }
        const bool reset = response.failure == HttpResponse::Failure::ChunkedReset;
        // A positive dropAfterMs keeps the cut connection open that long before it is dropped.
        if (response.dropAfterMs <= 0) {
            dropAfter(socket, reset);
            return;
        }
        QTimer::singleShot(response.dropAfterMs, socket, [socket, reset] { dropAfter(socket, reset); });
        return;
    }
    case HttpResponse::Failure::Endless:
    case HttpResponse::Failure::HugeLength:
        socket->write(out);
        // An empty body is replaced by 4096 'x' bytes so pour has something to repeat.
        pour(socket, response.body.isEmpty() ? QByteArray(4096, 'x') : response.body);
        return;
    case HttpResponse::Failure::Drip:
        socket->write(out);
        drip(socket, response.body, response.dripMs);
        return;
    case HttpResponse::Failure::Paced:
        socket->write(out);
        // One paced socket at a time: a later Paced reply replaces the earlier one.
        paced_ = socket;
        pacedBody_ = response.body;
        pacedSent_ = 0;
        return;
    case HttpResponse::Failure::LengthOnly:
        // Held open until the client goes, as a server waiting for more.
        socket->write(out);
        return;
    default:
        break;
    }
    if (response.failure == HttpResponse::Failure::None) {
        socket->write(out + response.body);
        socket->disconnectFromHost();
        return;
    }
    // CloseMidBody, Stall and any other mode land here and send half the body: 7 bytes send 3.
    socket->write(out + response.body.left(response.body.size() / 2));
    socket->flush();
    if (response.failure == HttpResponse::Failure::CloseMidBody)
        socket->disconnectFromHost();
    // A stall keeps the connection open until the client gives up.
}

void HttpServer::dropAfter(QTcpSocket* socket, bool reset)
{
    if (!reset) {
        // Sends what is queued first.
        socket->disconnectFromHost();
        return;
    }
    // Closed with a zero linger time, a socket resets its connection: the
    // client reads what arrived and then the reset, with no orderly end.
    // The reset waits for the event loop: a TLS socket must not be torn
    // down inside its own flush.
    auto queued = std::make_shared<bool>(false);
    // Runs on each bytesWritten and acts once nothing is left to write, so the client gets every
    // queued byte before the reset; the shared flag stops a second abort being queued.
    const auto resetNow = [socket, queued] {
        if (*queued || socket->bytesToWrite() > 0)
            return;
        *queued = true;
        QMetaObject::invokeMethod(
            socket,
            [socket] {
                // A zero linger time makes the close send a reset instead of an orderly end.
                const linger now{1, 0};
                ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
                socket->abort();
            },
            Qt::QueuedConnection);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, resetNow);
    socket->flush();
    // Also called directly, since an already empty queue raises no bytesWritten.
    resetNow();
}

void HttpServer::pour(QTcpSocket* socket, const QByteArray& body)
{
    // Only a little is queued at a time, so the server itself stays small
    // however long the client reads.
    QByteArray chunk;
    // Repeats the body to at least 64 KiB: a 4096-byte body gives 16 copies.
    while (chunk.size() < 64 * 1024)
        chunk += body;
    const auto more = [socket, chunk] {
        // Tops the queue up to 256 KiB on each bytesWritten and stops once the socket leaves the
        // connected state.
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 256 * 1024)
            socket->write(chunk);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    more();
}

qsizetype HttpServer::sendPaced(qsizetype n)
{
    // -1 when there is no paced socket or it is no longer connected.
    if (!paced_ || paced_->state() != QAbstractSocket::ConnectedState)
        return -1;
    const QByteArray next = pacedBody_.mid(pacedSent_, n);
    paced_->write(next);
    pacedSent_ += next.size();
    if (pacedSent_ >= pacedBody_.size())
        paced_->disconnectFromHost();
    // Returns what is still to send: a 10-byte body after sendPaced(4) gives 6. After the last
    // byte it is 0 and the socket is closing.
    return pacedBody_.size() - pacedSent_;
}

void HttpServer::drip(QTcpSocket* socket, const QByteArray& body, int ms)
{
    auto* timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    // One byte goes out per tick, and the shared counter keeps its place between ticks. Once the
    // body is out or the client has gone, the timer stops and the socket closes. The timer is a
    // child of the socket and ends with it.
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

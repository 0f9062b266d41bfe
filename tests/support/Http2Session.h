#pragma once
// The HTTP/2 side of the tests' TLS server: one connection whose client
// picked "h2" by ALPN. It reads the client's preface, settings and requests
// (decoding their header blocks), routes each request through the server
// like an HTTP/1.1 one and sends the reply as HTTP/2 frames it: a header
// block of literal fields, DATA frames no larger than the client allows and
// within its flow-control windows, then the stream's end, a reset of the
// stream with a chosen code, or the connection dropped, as the reply's mode
// says. Only what Qt's client sends is understood: no server push, no
// priorities, no request bodies.
#include "tests/support/HttpServer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <optional>

class QTcpSocket;

namespace testsupport {

// Reads HPACK header blocks: indexed fields, literals with or without
// indexing, table size updates; strings plain or Huffman-coded (for the
// symbols of printable ASCII, which is all a request's fields hold).
class HpackDecoder {
public:
    using Fields = QList<QPair<QByteArray, QByteArray>>;
    // Empty when the block can't be read.
    std::optional<Fields> decode(const QByteArray& block);
    // Decodes one Huffman-coded string; empty when it holds a symbol this
    // decoder does not know or is padded wrongly.
    static std::optional<QByteArray> huffman(const QByteArray& coded);

private:
    std::optional<QPair<QByteArray, QByteArray>> entry(quint64 index) const;
    void insert(const QByteArray& name, const QByteArray& value);
    void evict();

    QList<QPair<QByteArray, QByteArray>> dynamic_;  // newest first
    qint64 size_ = 0;
    qint64 maxSize_ = 4096;
};

class Http2Session : public QObject {
public:
    Http2Session(QTcpSocket* socket, HttpServer* server);

private:
    struct Stream {
        QByteArray body;
        qsizetype sent = 0;
        qsizetype stopAt = 0;    // where the body is cut; its size when whole
        qint64 window = 0;       // what the client still takes on this stream
        HttpResponse::Failure mode = HttpResponse::Failure::None;
        quint32 resetCode = 0;
        bool done = false;
    };

    void read();
    bool frame(quint8 type, quint8 flags, quint32 stream, const QByteArray& payload);
    void settings(quint8 flags, const QByteArray& payload);
    void request(quint32 id, const QByteArray& block);
    void respond(quint32 id, const HttpResponse& response);
    void pump();
    void finish(quint32 id, Stream& stream);
    void send(quint8 type, quint8 flags, quint32 stream, const QByteArray& payload);
    void fail();

    QTcpSocket* socket_;
    HttpServer* server_;
    QByteArray in_;
    bool prefaceRead_ = false;
    HpackDecoder decoder_;
    QByteArray headerBlock_;
    quint32 headerStream_ = 0;
    QHash<quint32, Stream> streams_;
    QList<quint32> order_;
    qint64 connectionWindow_ = 65535;
    qint64 initialWindow_ = 65535;
    bool ending_ = false;
};

} // namespace testsupport

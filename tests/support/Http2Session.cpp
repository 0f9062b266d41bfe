/*
 * Serves one HTTP/2 connection of the test server. read buffers socket bytes, checks the client
 * preface, then slices whole frames and hands each to frame. frame answers SETTINGS and PING,
 * tracks flow-control windows and resets, and gathers HEADERS and CONTINUATION into one block.
 * request decodes that block with the connection's one HpackDecoder, whose dynamic table carries
 * from block to block, and gets a reply from the HttpServer. respond queues the reply as a Stream,
 * pump writes DATA frames as windows and the socket queue allow, and finish ends cut bodies as the
 * reply's mode says; a frame error goes through fail.
 */
#include "tests/support/Http2Session.h"
#include "tests/support/TestSupport.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <map>

namespace testsupport {

namespace {

// The 24 bytes a client sends before its first frame.
const QByteArray Preface("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n");

enum FrameType : quint8 {
    Data = 0x0,
    Headers = 0x1,
    Priority = 0x2,
    RstStream = 0x3,
    Settings = 0x4,
    PushPromise = 0x5,
    Ping = 0x6,
    GoAway = 0x7,
    WindowUpdate = 0x8,
    Continuation = 0x9,
};
// Flag bits; EndStream and Ack share 0x1 because each belongs to different frame types.
constexpr quint8 EndStream = 0x1;
constexpr quint8 Ack = 0x1;
constexpr quint8 EndHeaders = 0x4;
constexpr quint8 Padded = 0x8;
constexpr quint8 PriorityFlag = 0x20;
constexpr quint16 SettingsInitialWindow = 0x4;
// The largest DATA frame every client takes; a client may allow more, but
// the server sends no more.
constexpr qint64 MaxFrame = 16384;
constexpr quint32 ProtocolError = 0x1;
constexpr quint32 InternalError = 0x2;
// What the server queues on its socket at most: the client's windows, not
// the server's buffer, pace the body.
constexpr qint64 Queued = 256 * 1024;

// Reads four bytes big-endian; the caller must make sure four are there.
quint32 be32(const char* p)
{
    return (quint32(quint8(p[0])) << 24) | (quint32(quint8(p[1])) << 16) | (quint32(quint8(p[2])) << 8)
        | quint32(quint8(p[3]));
}

QByteArray put32(quint32 v)
{
    QByteArray out(4, '\0');
    out[0] = char(v >> 24);
    out[1] = char(v >> 16);
    out[2] = char(v >> 8);
    out[3] = char(v);
    return out;
}

// The fixed table every HPACK coder shares.
const std::array<std::pair<const char*, const char*>, 61> StaticTable{{
    {":authority", ""}, {":method", "GET"}, {":method", "POST"}, {":path", "/"}, {":path", "/index.html"},
    {":scheme", "http"}, {":scheme", "https"}, {":status", "200"}, {":status", "204"}, {":status", "206"},
    {":status", "304"}, {":status", "400"}, {":status", "404"}, {":status", "500"}, {"accept-charset", ""},
    {"accept-encoding", "gzip, deflate"}, {"accept-language", ""}, {"accept-ranges", ""}, {"accept", ""},
    {"access-control-allow-origin", ""}, {"age", ""}, {"allow", ""}, {"authorization", ""},
    {"cache-control", ""}, {"content-disposition", ""}, {"content-encoding", ""}, {"content-language", ""},
    {"content-length", ""}, {"content-location", ""}, {"content-range", ""}, {"content-type", ""},
    {"cookie", ""}, {"date", ""}, {"etag", ""}, {"expect", ""}, {"expires", ""}, {"from", ""}, {"host", ""},
    {"if-match", ""}, {"if-modified-since", ""}, {"if-none-match", ""}, {"if-range", ""},
    {"if-unmodified-since", ""}, {"last-modified", ""}, {"link", ""}, {"location", ""}, {"max-forwards", ""},
    {"proxy-authenticate", ""}, {"proxy-authorization", ""}, {"range", ""}, {"referer", ""}, {"refresh", ""},
    {"retry-after", ""}, {"server", ""}, {"set-cookie", ""}, {"strict-transport-security", ""},
    {"transfer-encoding", ""}, {"user-agent", ""}, {"vary", ""}, {"via", ""}, {"www-authenticate", ""},
}};

// HPACK's Huffman code is canonical: codes of one length follow each other
// in the order of their symbols, and each length starts where the shorter
// one ended, shifted. So the code lengths alone rebuild it. All symbols of
// up to 15 bits are listed (symbol 0 and printable ASCII but "\"), which
// gives every code up to that length exactly; longer ones are not read.
const std::map<std::pair<int, quint32>, char>& huffmanCodes()
{
    // Built on first use and shared by every decoder afterwards.
    static const std::map<std::pair<int, quint32>, char> codes = [] {
        std::array<int, 128> length{};
        const auto set = [&](const char* symbols, int bits) {
            for (const char* s = symbols; *s; ++s)
                length[size_t(quint8(*s))] = bits;
        };
        set("012aceiost", 5);
        set(" %-./3456789=A_bdfghlmnpru", 6);
        set(":BCDEFGHIJKLMNOPQRSTUVWYjkqvwxyz", 7);
        set("&*,;XZ", 8);
        set("!\"()?", 10);
        set("'+|", 11);
        set("#>", 12);
        set("$@[]~", 13);
        // Symbol 0 is set by hand because a C string cannot list it.
        length[0] = 13;
        set("^}", 14);
        set("<`{", 15);
        std::map<std::pair<int, quint32>, char> out;
        quint32 code = 0;
        int bits = 5;
        // The ten 5-bit symbols take codes 0-9. Moving to 6 bits shifts the next value, 10, left
        // once, so the lowest 6-bit symbol, ' ', gets 20 (010100). Within one length, symbols take
        // codes in ascending byte order.
        for (int len = 5; len <= 15; ++len) {
            code <<= (len - bits);
            bits = len;
            for (int symbol = 0; symbol < 128; ++symbol) {
                if (length[size_t(symbol)] == len)
                    out[{len, code++}] = char(symbol);
            }
        }
        return out;
    }();
    return codes;
}

// An integer of an N-bit prefix (RFC 7541, 5.1).
bool readInteger(const QByteArray& in, qsizetype& at, int prefix, quint64& value)
{
    // Fails on empty input or on continuation bytes that run off the end.
    if (at >= in.size())
        return false;
    const quint8 mask = quint8((1 << prefix) - 1);
    value = quint8(in[at++]) & mask;
    // A value below the all-ones prefix is complete; otherwise each following byte adds 7 bits,
    // low first. Prefix 5 with bytes 0x1F, 0x9A, 0x0A gives 31 + 26 + (10 << 7) = 1337.
    if (value < mask)
        return true;
    int shift = 0;
    // Capping shift at 56 keeps every added group inside 64 bits; a longer run fails.
    while (at < in.size() && shift < 56) {
        const quint8 b = quint8(in[at++]);
        value += quint64(b & 0x7F) << shift;
        shift += 7;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

std::optional<QByteArray> readString(const QByteArray& in, qsizetype& at)
{
    if (at >= in.size())
        return std::nullopt;
    // The H bit is taken before readInteger consumes that byte.
    const bool coded = quint8(in[at]) & 0x80;
    quint64 length = 0;
    // A length larger than what is left of the block fails instead of reading past it.
    if (!readInteger(in, at, 7, length) || length > quint64(in.size() - at))
        return std::nullopt;
    const QByteArray raw = in.mid(at, qsizetype(length));
    at += qsizetype(length);
    return coded ? HpackDecoder::huffman(raw) : std::optional<QByteArray>(raw);
}

// A field the simple way: a literal without indexing, its name new, neither
// string Huffman-coded.
void literal(QByteArray& block, const QByteArray& name, const QByteArray& value)
{
    // Encodes n with a 7-bit prefix and the H bit clear: 200 becomes 127 followed by 73.
    const auto length = [&](qsizetype n) {
        // 7-bit prefix, H bit clear.
        if (n < 127) {
            block += char(n);
            return;
        }
        block += char(127);
        n -= 127;
        while (n >= 128) {
            block += char(0x80 | (n & 0x7F));
            n >>= 7;
        }
        block += char(n);
    };
    // 0x00 selects a literal without indexing and with a new name, so the client's decoder table
    // is never touched and the server keeps no encoder state.
    block += char(0x00);
    length(name.size());
    block += name;
    length(value.size());
    block += value;
}

} // namespace

std::optional<QByteArray> HpackDecoder::huffman(const QByteArray& coded)
{
    const auto& codes = huffmanCodes();
    QByteArray out;
    quint32 code = 0;
    int bits = 0;
    // Bits enter most significant first. No code is a prefix of another, so the first length at
    // which the gathered bits match a table entry decodes the symbol. Lookups start at 5 bits, the
    // shortest length.
    for (const char c : coded) {
        for (int i = 7; i >= 0; --i) {
            code = (code << 1) | ((quint8(c) >> i) & 1);
            ++bits;
            if (bits < 5)
                continue;
            const auto it = codes.find({bits, code});
            if (it != codes.end()) {
                out += it->second;
                code = 0;
                bits = 0;
            } else if (bits > 15) {
                return std::nullopt;
            }
        }
    }
    // What is left is padding: fewer than 8 bits, all ones (the start of
    // the end-of-string code).
    if (bits >= 8 || code != (quint32(1) << bits) - 1)
        return std::nullopt;
    return out;
}

std::optional<QPair<QByteArray, QByteArray>> HpackDecoder::entry(quint64 index) const
{
    if (index == 0)
        return std::nullopt;
    // 1-61 address the static table and 62 onward the dynamic one, newest first, so 62 is the
    // entry inserted last.
    if (index <= StaticTable.size()) {
        const auto& e = StaticTable[size_t(index - 1)];
        return QPair<QByteArray, QByteArray>(e.first, e.second);
    }
    const quint64 d = index - StaticTable.size() - 1;
    if (d >= quint64(dynamic_.size()))
        return std::nullopt;
    return dynamic_[qsizetype(d)];
}

void HpackDecoder::insert(const QByteArray& name, const QByteArray& value)
{
    dynamic_.prepend({name, value});
    // Each entry counts its name and value plus 32 bytes, as HPACK reckons table size.
    size_ += name.size() + value.size() + 32;
    evict();
}

void HpackDecoder::evict()
{
    // Removes from the back, the oldest entries, until the table fits; an entry larger than the
    // whole limit empties the table, itself included.
    while (size_ > maxSize_ && !dynamic_.isEmpty()) {
        const auto& last = dynamic_.last();
        size_ -= last.first.size() + last.second.size() + 32;
        dynamic_.removeLast();
    }
}

std::optional<HpackDecoder::Fields> HpackDecoder::decode(const QByteArray& block)
{
    Fields fields;
    qsizetype at = 0;
    while (at < block.size()) {
        const quint8 b = quint8(block[at]);
        quint64 index = 0;
        // First-byte patterns: 1xxxxxxx indexed, 001xxxxx size update, 01xxxxxx literal with
        // indexing (6-bit index), else a literal without or never indexed (4-bit index).
        if (b & 0x80) {
            // Indexed field.
            if (!readInteger(block, at, 7, index))
                return std::nullopt;
            const auto e = entry(index);
            if (!e)
                return std::nullopt;
            fields.append(*e);
            continue;
        }
        if ((b & 0xE0) == 0x20) {
            // A new size for the table, within what the settings allow.
            quint64 size = 0;
            // 4096 is the protocol's default, which holds because this server announces no
            // settings.
            if (!readInteger(block, at, 5, size) || size > 4096)
                return std::nullopt;
            maxSize_ = qint64(size);
            evict();
            continue;
        }
        const bool indexing = (b & 0xC0) == 0x40;
        if (!readInteger(block, at, indexing ? 6 : 4, index))
            return std::nullopt;
        QByteArray name;
        // A nonzero index takes only the name from the tables; 0 means the name follows as a
        // string.
        if (index > 0) {
            const auto e = entry(index);
            if (!e)
                return std::nullopt;
            name = e->first;
        } else {
            const auto n = readString(block, at);
            if (!n)
                return std::nullopt;
            name = *n;
        }
        const auto value = readString(block, at);
        if (!value)
            return std::nullopt;
        fields.append({name, *value});
        // Only literals with incremental indexing enter the table, so later blocks on this
        // connection can refer to them by index.
        if (indexing)
            insert(name, *value);
    }
    return fields;
}

// Parented to its socket, the session is deleted with it.
Http2Session::Http2Session(QTcpSocket* socket, HttpServer* server)
    : QObject(socket)
    , socket_(socket)
    , server_(server)
{
    connect(socket, &QTcpSocket::readyRead, this, &Http2Session::read);
    connect(socket, &QTcpSocket::bytesWritten, this, &Http2Session::pump);
    // The server speaks first with its own settings (none: the defaults).
    send(Settings, 0, 0, QByteArray());
    // Bytes that came before these connections were made raised no readyRead for this session, so
    // a read is queued.
    if (socket->bytesAvailable() > 0)
        QTimer::singleShot(0, this, &Http2Session::read);
}

// Frame header of 9 bytes: 24-bit payload length, type, flags, then the stream id with its
// reserved top bit cleared.
void Http2Session::send(quint8 type, quint8 flags, quint32 stream, const QByteArray& payload)
{
    QByteArray f;
    f += char(payload.size() >> 16);
    f += char(payload.size() >> 8);
    f += char(payload.size());
    f += char(type);
    f += char(flags);
    f += put32(stream & 0x7FFFFFFF);
    socket_->write(f + payload);
}

void Http2Session::fail()
{
    // GOAWAY payload: last stream id 0, then the error code.
    send(GoAway, 0, 0, put32(0) + put32(ProtocolError));
    socket_->disconnectFromHost();
    // Set so read and pump do nothing further on this connection.
    ending_ = true;
}

void Http2Session::read()
{
    if (ending_)
        return;
    in_ += socket_->readAll();
    // The preface is judged only once all 24 bytes are in; fewer wait for the next read.
    if (!prefaceRead_) {
        if (in_.size() < Preface.size())
            return;
        if (!in_.startsWith(Preface)) {
            fail();
            return;
        }
        in_.remove(0, Preface.size());
        prefaceRead_ = true;
    }
    while (in_.size() >= 9) {
        // Header bytes 00 00 04 08 announce a 4-byte WINDOW_UPDATE; the loop waits until 13 bytes
        // are buffered.
        const qsizetype length = (qsizetype(quint8(in_[0])) << 16) | (qsizetype(quint8(in_[1])) << 8) | quint8(in_[2]);
        if (in_.size() < 9 + length)
            break;
        const quint8 type = quint8(in_[3]);
        const quint8 flags = quint8(in_[4]);
        const quint32 stream = be32(in_.constData() + 5) & 0x7FFFFFFF;
        const QByteArray payload = in_.mid(9, length);
        // The frame leaves the buffer before it is handled, so an early return never sees it
        // again.
        in_.remove(0, 9 + length);
        if (!frame(type, flags, stream, payload)) {
            fail();
            return;
        }
        if (ending_)
            return;
    }
    // Handled frames may have opened windows or added streams, so pending bodies are pushed on.
    pump();
}

bool Http2Session::frame(quint8 type, quint8 flags, quint32 stream, const QByteArray& payload)
{
    // A header block goes on in CONTINUATION frames of its stream, and
    // nothing else comes between.
    if (headerStream_ != 0 && (type != Continuation || stream != headerStream_))
        return false;
    switch (type) {
    case Settings:
        settings(flags, payload);
        return true;
    case Ping:
        if (!(flags & Ack))
            send(Ping, Ack, 0, payload);
        return true;
    case WindowUpdate: {
        if (payload.size() != 4)
            return false;
        // Updates for a stream not in streams_ are ignored.
        const qint64 increment = be32(payload.constData()) & 0x7FFFFFFF;
        if (stream == 0)
            connectionWindow_ += increment;
        else if (streams_.contains(stream))
            streams_[stream].window += increment;
        return true;
    }
    case Headers:
    case Continuation: {
        QByteArray block = payload;
        if (type == Headers) {
            qsizetype pad = 0;
            // When padded, the first byte is the pad length; the 5 priority bytes follow it and
            // the padding sits at the end, so it is chopped last.
            if (flags & Padded) {
                if (block.isEmpty())
                    return false;
                pad = quint8(block[0]);
                block.remove(0, 1);
            }
            if (flags & PriorityFlag)
                block.remove(0, 5);
            if (pad > block.size())
                return false;
            block.chop(pad);
            // From here the check at the top rejects any other frame until END_HEADERS.
            headerStream_ = stream;
            headerBlock_.clear();
        }
        headerBlock_ += block;
        if (flags & EndHeaders) {
            headerStream_ = 0;
            // Decoded at once and in arrival order, which the shared HPACK table needs.
            request(stream, headerBlock_);
        }
        return true;
    }
    case RstStream:
        // The client gave the stream up: nothing more goes on it.
        if (streams_.contains(stream))
            streams_[stream].done = true;
        return true;
    case GoAway:
        ending_ = true;
        socket_->disconnectFromHost();
        return true;
    case Data:
    case Priority:
    case PushPromise:
    default:
        return true;
    }
}

void Http2Session::settings(quint8 flags, const QByteArray& payload)
{
    if (flags & Ack)
        return;
    // Each setting is 6 bytes, a 16-bit id and a 32-bit value; a trailing partial entry and ids
    // other than the initial window are skipped.
    for (qsizetype at = 0; at + 6 <= payload.size(); at += 6) {
        const quint16 id = quint16((quint8(payload[at]) << 8) | quint8(payload[at + 1]));
        const quint32 value = be32(payload.constData() + at + 2);
        if (id == SettingsInitialWindow) {
            // Every open stream's window moves by the change.
            for (Stream& s : streams_)
                s.window += qint64(value) - initialWindow_;
            initialWindow_ = value;
        }
    }
    send(Settings, Ack, 0, QByteArray());
}

void Http2Session::request(quint32 id, const QByteArray& block)
{
    HttpRequest request;
    request.protocol = "h2";
    // A block that cannot be decoded leaves method and target empty, and the request is still
    // routed.
    if (const auto fields = decoder_.decode(block)) {
        for (const auto& [name, value] : *fields) {
            if (name == ":method")
                request.method = value;
            else if (name == ":path")
                request.target = value;
        }
    }
    const qsizetype q = request.target.indexOf('?');
    request.query = q < 0 ? QByteArray() : request.target.mid(q + 1);
    // Split as for HTTP/1.1: the query stays raw, the path is percent-decoded.
    request.path = QUrl::fromPercentEncoding(q < 0 ? request.target : request.target.left(q));
    respond(id, server_->respondTo(request));
}

void Http2Session::respond(quint32 id, const HttpResponse& response)
{
    using F = HttpResponse::Failure;
    Stream s;
    s.body = response.body;
    s.window = initialWindow_;
    s.mode = response.failure;
    s.resetCode = response.resetCode;
    bool withLength = true;
    switch (response.failure) {
    case F::None:
        s.stopAt = s.body.size();
        break;
    case F::NoLength:
    case F::Chunked:
        // HTTP/2 has no chunks: a body without a length ends with its stream.
        withLength = false;
        s.stopAt = s.body.size();
        break;
    case F::NoLengthReset:
        withLength = false;
        s.stopAt = s.body.size();
        break;
    case F::CloseMidBody:
    case F::ResetMidBody:
    case F::Stall:
        // For a 10-byte body these modes send 5 bytes before finish acts.
        s.stopAt = s.body.size() / 2;
        break;
    case F::ChunkedCut:
    case F::ChunkedReset:
    case F::StreamReset:
        withLength = false;
        s.stopAt = s.body.size() / 2;
        break;
    default:
        // The modes about how an HTTP/1.1 connection misbehaves have no
        // meaning here: the stream is refused, so a test using one sees it.
        send(RstStream, 0, id, put32(InternalError));
        return;
    }
    QByteArray block;
    literal(block, ":status", QByteArray::number(response.status));
    literal(block, "content-type", "application/octet-stream");
    if (!response.location.isEmpty())
        literal(block, "location", response.location);
    if (!response.encoding.isEmpty())
        literal(block, "content-encoding", response.encoding);
    if (withLength)
        literal(block, "content-length", QByteArray::number(s.body.size()));
    // Only modes whose body ends normally may carry END_STREAM. An empty body in such a mode puts
    // the flag on HEADERS and keeps no Stream. An empty body in a cut mode still gets a Stream
    // with stopAt 0, which pump finishes at once.
    const bool whole = response.failure == F::None || response.failure == F::NoLength || response.failure == F::Chunked;
    const bool empty = whole && s.body.isEmpty();
    send(Headers, quint8(EndHeaders | (empty ? EndStream : 0)), id, block);
    if (empty)
        return;
    streams_.insert(id, s);
    // order_ serves streams in reply order, each sent as far as the windows allow before the next.
    order_.append(id);
    pump();
}

void Http2Session::pump()
{
    if (ending_)
        return;
    for (const quint32 id : std::as_const(order_)) {
        if (!streams_.contains(id))
            continue;
        Stream& s = streams_[id];
        // A pass stops at the cut point, when a window is spent, or when 256 KiB wait on the
        // socket; bytesWritten calls pump again.
        while (!s.done && s.sent < s.stopAt && socket_->bytesToWrite() < Queued) {
            // With both windows at 65535 and a 40000-byte body: frames of 16384, 16384 and 7232,
            // the last with END_STREAM, leaving 25535 in each window.
            const qint64 n = std::min({qint64(s.stopAt - s.sent), MaxFrame, connectionWindow_, s.window});
            if (n <= 0)
                break;
            // Bodies in the other modes never get END_STREAM, even when sent whole as
            // NoLengthReset is, so finish decides how they end.
            const bool last = s.sent + n == s.body.size()
                && (s.mode == HttpResponse::Failure::None || s.mode == HttpResponse::Failure::NoLength
                    || s.mode == HttpResponse::Failure::Chunked);
            send(Data, last ? EndStream : 0, id, s.body.mid(s.sent, qsizetype(n)));
            s.sent += qsizetype(n);
            connectionWindow_ -= n;
            s.window -= n;
            if (last)
                s.done = true;
        }
        // Reached once a cut body has sent up to stopAt; a window spent earlier leaves the stream
        // for a later pump.
        if (!s.done && s.sent >= s.stopAt)
            finish(id, s);
        if (ending_)
            return;
    }
    // Done streams leave the order but stay in streams_, so window updates and resets for them
    // still find an entry.
    order_.removeIf([this](quint32 id) { return !streams_.contains(id) || streams_[id].done; });
}

void Http2Session::finish(quint32 id, Stream& s)
{
    using F = HttpResponse::Failure;
    // Marking done first keeps pump from sending more or calling finish again.
    s.done = true;
    switch (s.mode) {
    case F::StreamReset:
        send(RstStream, 0, id, put32(s.resetCode));
        return;
    case F::Stall:
        // Nothing more: the client gives up.
        return;
    case F::CloseMidBody:
    case F::ChunkedCut:
        ending_ = true;
        // Dropped once what was sent has gone, as a cable pulled: no GOAWAY.
        HttpServer::dropAfter(socket_, false);
        return;
    case F::ResetMidBody:
    case F::ChunkedReset:
    case F::NoLengthReset:
        ending_ = true;
        HttpServer::dropAfter(socket_, true);
        return;
    default:
        return;
    }
}

} // namespace testsupport

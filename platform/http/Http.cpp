#include "platform/http/Http.h"

#include <QHostAddress>
#include <QPointer>
#include <QSaveFile>
#include <QSocketNotifier>
#include <QTimer>

#include <curl/curl.h>
#include <zlib.h>

#include <map>
#include <utility>

namespace http {

namespace {

// Redirects one download follows at most before it counts as failed.
constexpr int MaxHops = 20;

void initCurl()
{
    // Once per process, before any handle: it sets up the TLS library.
    static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)done;
}

bool isHttps(const QUrl& url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The hosts reached without a proxy: those of no_proxy, and always this
// machine's loopback addresses, which a proxy elsewhere could not reach (and
// where the tests' servers listen, whatever the machine's proxy settings).
QByteArray directHosts()
{
    QByteArray hosts = qgetenv("no_proxy");
    if (hosts.isEmpty())
        hosts = qgetenv("NO_PROXY");
    if (hosts.trimmed() == "*")
        return "*";
    if (!hosts.trimmed().isEmpty())
        hosts += ',';
    return hosts + "localhost,127.0.0.0/8,::1";
}

void letGo(QObject* object)
{
    if (!object)
        return;
    // A notifier is let go before its socket closes: the event loop must not
    // watch a closed socket (or another one that takes its number).
    if (auto* notifier = qobject_cast<QSocketNotifier*>(object))
        notifier->setEnabled(false);
    // Their events may be on the way, or be what is running now.
    object->disconnect();
    object->deleteLater();
}

} // namespace

// What libcurl reports through its callbacks, for one request. The
// callbacks run inside libcurl, which must not be entered again from there,
// so they raise nothing: they take the bytes, note a refusal and stop the
// request by returning short; Download::settle() does the rest.
struct Download::Transfer {
    explicit Transfer(Download* download, quint64 number)
        : owner(download)
        , serial(number)
    {
    }
    ~Transfer()
    {
        for (auto& [socket, watch] : watches) {
            letGo(watch.read);
            letGo(watch.write);
            watch = {};
        }
        if (multi && easy)
            curl_multi_remove_handle(multi, easy);
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        curl_slist_free_all(headers);
        letGo(timer);
        if (unpacking)
            inflateEnd(&unpacker);
    }

    static int onSocket(CURL*, curl_socket_t socket, int what, void* self, void*)
    {
        static_cast<Transfer*>(self)->watch(socket, what);
        return 0;
    }
    static int onTimer(CURLM*, long ms, void* self)
    {
        QTimer* timer = static_cast<Transfer*>(self)->timer;
        if (ms < 0)
            timer->stop();
        else
            timer->start(int(qMin<long>(ms, 24L * 3600 * 1000)));
        return 0;
    }
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Transfer*>(self)->header(QByteArray(data, qsizetype(size * count))) ? size * count : 0;
    }
    static size_t onBody(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Transfer*>(self)->take(data, qint64(size * count)) ? size * count : 0;
    }

    void watch(curl_socket_t socket, int what)
    {
        Watch& w = watches[socket];
        if (what == CURL_POLL_REMOVE) {
            letGo(w.read);
            letGo(w.write);
            watches.erase(socket);
            return;
        }
        const auto notifier = [&](QSocketNotifier::Type type, int events) {
            auto* n = new QSocketNotifier(socket, type, owner);
            Download* d = owner;
            const quint64 s = serial;
            QObject::connect(n, &QSocketNotifier::activated, owner,
                             [d, s, socket, events] { d->drive(s, socket, events); });
            return n;
        };
        const bool in = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool out = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        if (in && !w.read)
            w.read = notifier(QSocketNotifier::Read, CURL_CSELECT_IN);
        if (out && !w.write)
            w.write = notifier(QSocketNotifier::Write, CURL_CSELECT_OUT);
        if (w.read)
            w.read->setEnabled(in);
        if (w.write)
            w.write->setEnabled(out);
    }

    void refuse(Failure why, const QString& words)
    {
        if (refusal == Failure::None) {
            refusal = why;
            reason = words;
        }
    }

    // One header line of whichever response is coming: an interim one, a
    // redirect or the final one. The status comes first: what a redirect
    // or an error page announces says nothing of the body asked for.
    bool header(QByteArray line)
    {
        activity = true;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.startsWith("HTTP/")) {
            const QList<QByteArray> parts = line.split(' ');
            status = parts.value(1).toInt();
            statusText = QString::fromLatin1(line.mid(line.indexOf(' ', parts.value(0).size() + 1) + 1));
            if (parts.size() < 3)
                statusText.clear();
            length = -1;
            chunked = false;
            codings.clear();
            packing.clear();
            location.clear();
            return true;
        }
        if (!line.isEmpty()) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                return true;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-length") {
                bool ok = false;
                const qint64 n = value.toLongLong(&ok);
                length = ok && n >= 0 ? n : -1;
            } else if (name == "transfer-encoding") {
                chunked = value.toLower().contains("chunked");
                codings += (codings.isEmpty() ? "" : ",") + value.toLower();
            } else if (name == "content-encoding") {
                packing += (packing.isEmpty() ? "" : ",") + value.toLower();
            } else if (name == "location") {
                location = value;
            }
            return true;
        }
        // The end of one response's headers.
        if (status >= 100 && status <= 199)
            return true;
        // Only a redirect with somewhere to go is followed; any other 3xx is
        // the final reply, and an error. A redirect's body is no part of the
        // download, so its request is stopped here rather than wait for a
        // body the server may announce and never send, or send without end:
        // ended() follows the redirect whatever error libcurl reports for
        // the stop.
        redirect = status >= 300 && status <= 399 && !location.isEmpty();
        if (redirect)
            return false;
        owner->statusText_ = statusText;
        // A chunked body's length is its chunks', whatever else is said.
        owner->contentLength_ = chunked ? -1 : length;
        owner->chunked_ = chunked;
        if (status < 200 || status > 299) {
            refuse(Failure::Status, QStringLiteral("HTTP status %1").arg(status));
            return false;
        }
        if (owner->contentLength_ > owner->limit_) {
            refuse(Failure::TooLarge,
                   QStringLiteral("The transfer is larger than the %1 bytes it may be").arg(owner->limit_));
            return false;
        }
        return startUnpacking();
    }

    // A body sent packed although it was asked for as it is: gzip and
    // deflate, the packings servers use unasked, are undone as the bytes
    // come; any other (or several, or a packing of the transfer itself)
    // fails rather than be handed on packed.
    bool startUnpacking()
    {
        for (const QByteArray& coding : codings.split(',')) {
            const QByteArray c = coding.trimmed();
            if (!c.isEmpty() && c != "chunked" && c != "identity") {
                refuse(Failure::Packed,
                       QStringLiteral("The transfer came packed as \"%1\"").arg(QString::fromLatin1(c)));
                return false;
            }
        }
        QList<QByteArray> packings;
        for (const QByteArray& coding : packing.split(','))
            if (const QByteArray c = coding.trimmed(); !c.isEmpty() && c != "identity")
                packings << c;
        if (packings.isEmpty())
            return true;
        const QByteArray c = packings.first();
        if (packings.size() > 1 || (c != "gzip" && c != "x-gzip" && c != "deflate")) {
            refuse(Failure::Packed, QStringLiteral("The body came packed as \"%1\"").arg(QString::fromLatin1(packing)));
            return false;
        }
        // Set up for a gzip or a zlib stream; which one came, or whether it
        // is a bare deflate stream, shows only in its first bytes.
        if (inflateInit2(&unpacker, 32 + MAX_WBITS) != Z_OK) {
            refuse(Failure::Packed, QStringLiteral("The packed body could not be unpacked"));
            return false;
        }
        unpacking = true;
        bareAllowed = c == "deflate";
        owner->packed_ = true;
        return true;
    }

    // Tells the packing that came by its first two bytes: a gzip member
    // under either name (some servers send gzip as "deflate"); a zlib
    // stream, as "deflate" means; and under "deflate" only, a bare deflate
    // stream without a header, as some servers send and browsers take.
    // "gzip" promises its header, so a bare stream there is damaged. A
    // deflater's bare stream begins with bits that fail zlib's header check;
    // a zlib header asking for a preset dictionary, which no body comes
    // with, is not taken for one.
    bool tellStream()
    {
        const uint first = uchar(head.at(0));
        const uint second = uchar(head.at(1));
        int bits = 0;
        if (first == 0x1f && second == 0x8b) {
            stream = Stream::Gzip;
            bits = 16 + MAX_WBITS;
        } else if ((first & 0x0f) == 8 && (first >> 4) <= 7 && (first * 256 + second) % 31 == 0 && !(second & 0x20)) {
            stream = Stream::Zlib;
            bits = MAX_WBITS;
        } else if (bareAllowed) {
            stream = Stream::Bare;
            bits = -MAX_WBITS;
        } else {
            return damaged();
        }
        if (inflateReset2(&unpacker, bits) != Z_OK)
            return damaged();
        return true;
    }

    bool take(const char* data, qint64 size)
    {
        activity = true;
        owner->raw_ += size;
        if (!unpacking)
            return keep(data, size);
        if (stream == Stream::Unknown) {
            head.append(data, size);
            if (head.size() < 2)
                return true;
            if (!tellStream())
                return false;
            // What was held back is unpacked first (zlib reads it before
            // this returns).
            data = head.constData();
            size = head.size();
        }
        unpacker.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        unpacker.avail_in = uInt(size);
        unpacked.resize(64 * 1024);
        // Until the bytes given are used up and zlib holds nothing more back
        // (it fills the buffer given and keeps the rest for the next turn).
        bool more = true;
        while (more) {
            if (unpackedAll) {
                if (unpacker.avail_in == 0)
                    break;
                // gzip lets several packed members follow one another; a
                // zlib or bare stream ends where the body does, so more
                // after it is no body this packing makes.
                if (stream != Stream::Gzip || inflateReset(&unpacker) != Z_OK)
                    return damaged();
                unpackedAll = false;
            }
            unpacker.next_out = reinterpret_cast<Bytef*>(unpacked.data());
            unpacker.avail_out = uInt(unpacked.size());
            const int result = inflate(&unpacker, Z_NO_FLUSH);
            if (result == Z_STREAM_END)
                unpackedAll = true;
            else if (result != Z_OK && result != Z_BUF_ERROR)
                return damaged();
            if (!keep(unpacked.constData(), unpacked.size() - qint64(unpacker.avail_out)))
                return false;
            // Z_BUF_ERROR: nothing could be done without more bytes.
            more = result != Z_BUF_ERROR && (unpacker.avail_in > 0 || unpacker.avail_out == 0);
        }
        return true;
    }

    bool damaged()
    {
        refuse(Failure::Broken, QStringLiteral("The packed body is damaged"));
        return false;
    }

    // Bytes of the body as it is handed on or kept.
    bool keep(const char* data, qint64 size)
    {
        if (size == 0)
            return true;
        if (owner->received_ + size > owner->limit_) {
            refuse(Failure::TooLarge,
                   QStringLiteral("The transfer is larger than the %1 bytes it may be").arg(owner->limit_));
            return false;
        }
        QSaveFile* file = owner->file_.get();
        if (file && !file->isOpen() && !file->open(QIODevice::WriteOnly)) {
            refuse(Failure::FileError, QStringLiteral("The file could not be created: %1").arg(file->errorString()));
            return false;
        }
        if (!file)
            owner->body_.append(data, size);
        else if (file->write(data, size) != size) {
            refuse(Failure::FileError, QStringLiteral("The file could not be written: %1").arg(file->errorString()));
            return false;
        }
        owner->received_ += size;
        took = true;
        return true;
    }

    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
    };

    Download* owner;
    const quint64 serial;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    QTimer* timer = nullptr;
    std::map<curl_socket_t, Watch> watches;
    char error[CURL_ERROR_SIZE] = {};

    // Of the response whose headers are coming.
    int status = 0;
    QString statusText;
    qint64 length = -1;
    bool chunked = false;
    QByteArray location;
    // Content-Encoding and Transfer-Encoding, each joined with ",".
    QByteArray packing;
    QByteArray codings;
    // The final body is being unpacked; its packing has ended (and nothing
    // came after it yet).
    bool unpacking = false;
    bool unpackedAll = false;
    // The packing that came: unknown until its first two bytes, held in
    // head until then; a bare stream is taken only where "deflate" was named.
    enum class Stream { Unknown, Gzip, Zlib, Bare };
    Stream stream = Stream::Unknown;
    QByteArray head;
    bool bareAllowed = false;
    z_stream unpacker = {};
    QByteArray unpacked;
    // The final headers were a redirect to follow.
    bool redirect = false;
    // Since the last settle: anything came; body bytes were taken.
    bool activity = false;
    bool took = false;
    Failure refusal = Failure::None;
    QString reason;
};

QString resolve(const QString& address)
{
    const QString server = qEnvironmentVariable("KEELBOOK_SERVER");
    if (server.isEmpty())
        return address;
    for (const char* known : {UpdateServer, SecureUpdateServer}) {
        const QString base = QString::fromLatin1(known);
        if (!address.startsWith(base, Qt::CaseInsensitive))
            continue;
        // The host alone is no match: "…example.evil" is another server.
        const QStringView rest = QStringView(address).mid(base.size());
        if (!rest.isEmpty() && rest.front() != QLatin1Char('/') && rest.front() != QLatin1Char('?'))
            continue;
        QString replaced = server;
        while (replaced.endsWith(QLatin1Char('/')))
            replaced.chop(1);
        return replaced + rest.toString();
    }
    return address;
}

bool isTrustedSource(const QUrl& url)
{
    if (isHttps(url))
        return true;
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QHostAddress host(url.host());
    return !host.isNull() && host.isLoopback();
}

QString encodeQueryValue(const QString& value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

Download::Download(QObject* parent)
    : QObject(parent)
    , stall_(new QTimer(this))
    , deadline_(new QTimer(this))
{
    initCurl();
    stall_->setSingleShot(true);
    connect(stall_, &QTimer::timeout, this, [this] {
        if (transfer_)
            refuse(Failure::Stalled, QStringLiteral("The transfer stalled"));
    });
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (transfer_)
            refuse(Failure::TooSlow, QStringLiteral("The transfer took too long"));
    });
}

Download::~Download()
{
    abort();
}

void Download::drop()
{
    transfer_.reset();
}

void Download::abort()
{
    stall_->stop();
    deadline_->stop();
    drop();
    discardFile();
    body_.clear();
}

void Download::start(const QString& address)
{
    abort();
    statusText_.clear();
    contentLength_ = -1;
    chunked_ = false;
    packed_ = false;
    packingEnded_ = false;
    failure_ = Failure::None;
    received_ = 0;
    raw_ = 0;
    hops_ = 0;
    if (!target_.isEmpty()) {
        // The temporary file is opened beside the target, so keeping it is
        // a rename within one file system.
        file_ = std::make_unique<QSaveFile>(target_);
    }
    // The address is taken as written: what the caller encoded stays
    // encoded, and what it left plain (a blank) is encoded as a browser would.
    launch(QUrl::fromEncoded(resolve(address).toUtf8(), QUrl::TolerantMode));
    stall_->start(stallMs_);
    deadline_->start(deadlineMs_);
}

void Download::launch(const QUrl& url)
{
    drop();
    finalUrl_ = url;
    transfer_ = std::make_unique<Transfer>(this, ++serial_);
    Transfer& t = *transfer_;
    t.timer = new QTimer(this);
    t.timer->setSingleShot(true);
    const quint64 serial = t.serial;
    connect(t.timer, &QTimer::timeout, this, [this, serial] { drive(serial, CURL_SOCKET_TIMEOUT, 0); });
    t.multi = curl_multi_init();
    t.easy = curl_easy_init();
    if (!t.multi || !t.easy) {
        // Raised from the event loop, as every other end is.
        t.refuse(Failure::Broken, QStringLiteral("The transfer could not be set up"));
        QTimer::singleShot(0, this, [this, serial] {
            if (current(serial))
                ended(CURLE_FAILED_INIT);
        });
        return;
    }
    curl_multi_setopt(t.multi, CURLMOPT_SOCKETFUNCTION, &Transfer::onSocket);
    curl_multi_setopt(t.multi, CURLMOPT_SOCKETDATA, &t);
    curl_multi_setopt(t.multi, CURLMOPT_TIMERFUNCTION, &Transfer::onTimer);
    curl_multi_setopt(t.multi, CURLMOPT_TIMERDATA, &t);

    CURL* e = t.easy;
    const QByteArray address = url.toEncoded();
    curl_easy_setopt(e, CURLOPT_URL, address.constData());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.error);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // HTTP/1.1 only, also over TLS (ALPN then offers nothing else): a body
    // is framed by its length or its chunks, which wholeProven() reads.
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    // Redirects are followed here, one request each, so that each hop's
    // scheme is judged before it is asked and no redirect's body is taken.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    // The body is asked for as it is; one packed anyway is unpacked by
    // Transfer itself, which alone can tell whether its packing ended.
    // Chunks are still undone by libcurl.
    t.headers = curl_slist_append(t.headers, "Accept-Encoding: identity");
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
    curl_easy_setopt(e, CURLOPT_NOPROXY, directHosts().constData());
    curl_easy_setopt(e, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    const QByteArray authority = qgetenv("KEELBOOK_TLS_AUTHORITY");
    if (!authority.isEmpty())
        curl_easy_setopt(e, CURLOPT_CAINFO, authority.constData());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    // libcurl asks for its first turn through the timer, from the event
    // loop: nothing is raised from inside start().
    curl_multi_add_handle(t.multi, e);
}

bool Download::current(quint64 serial) const
{
    return transfer_ && transfer_->serial == serial;
}

void Download::drive(quint64 serial, qintptr socket, int events)
{
    if (!current(serial))
        return;
    int running = 0;
    curl_multi_socket_action(transfer_->multi, curl_socket_t(socket), events, &running);
    settle(serial);
}

void Download::settle(quint64 serial)
{
    if (!current(serial))
        return;
    Transfer& t = *transfer_;
    if (std::exchange(t.activity, false))
        stall_->start(stallMs_);
    if (std::exchange(t.took, false) && t.refusal == Failure::None) {
        const QPointer<Download> alive(this);
        emit progress(received_, contentLength());
        // A handler may have deleted this, dropped the transfer or started
        // another.
        if (!alive || !current(serial))
            return;
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(transfer_->multi, &left)) {
        if (message->msg == CURLMSG_DONE) {
            // Nothing of this is touched after: a handler of the end may
            // have deleted it.
            ended(message->data.result);
            return;
        }
    }
}

void Download::ended(int code)
{
    Transfer& t = *transfer_;
    if (t.refusal != Failure::None) {
        refuse(t.refusal, t.reason);
        return;
    }
    if (t.redirect) {
        // Whatever the code: the request was stopped as the redirect's
        // headers ended, so libcurl reports the stop as an error. Where it
        // leads is read from the header itself, since libcurl knows it only
        // once it has read the redirect's body.
        const QUrl next = finalUrl_.resolved(QUrl::fromEncoded(t.location, QUrl::TolerantMode));
        if (!next.isValid() || next.isRelative()) {
            refuse(Failure::Status, QStringLiteral("HTTP status %1 to an address that can't be followed").arg(t.status));
            return;
        }
        // Never from TLS to plain HTTP: what a secure address sent on must
        // come as securely.
        if (isHttps(finalUrl_) && !isHttps(next)) {
            refuse(Failure::Status, QStringLiteral("HTTP status %1 to an address without TLS").arg(t.status));
            return;
        }
        if (++hops_ > MaxHops) {
            refuse(Failure::Status, QStringLiteral("More than %1 redirects").arg(MaxHops));
            return;
        }
        launch(next);
        return;
    }
    if (code != CURLE_OK) {
        const QString detail = QString::fromLocal8Bit(t.error);
        QString why = QString::fromLatin1(curl_easy_strerror(CURLcode(code)));
        if (!detail.isEmpty())
            why += QStringLiteral(": ") + detail;
        // Short of its announced length: said in the bytes that came.
        if (contentLength_ >= 0 && raw_ < contentLength_)
            why = QStringLiteral("%1 of the %2 bytes announced arrived (%3)").arg(raw_).arg(contentLength_).arg(why);
        refuse(Failure::Broken, why);
        return;
    }
    if (t.status < 200 || t.status > 299) {
        // No response at all, or one that ended before its headers did.
        refuse(t.status == 0 ? Failure::Broken : Failure::Status,
               t.status == 0 ? QStringLiteral("No answer") : QStringLiteral("HTTP status %1").arg(t.status));
        return;
    }
    // The server's length is the body's as sent: libcurl fails one short of
    // it, and reads no further than it.
    if (contentLength_ >= 0 && raw_ != contentLength_) {
        refuse(Failure::Broken, QStringLiteral("%1 of the %2 bytes announced arrived").arg(raw_).arg(contentLength_));
        return;
    }
    // A server in front of another can frame a packed body cut behind it as
    // whole; its packing then has no end.
    if (t.unpacking && !t.unpackedAll) {
        refuse(Failure::Broken, QStringLiteral("The packed body ended before its packing did"));
        return;
    }
    // A gzip member's end may be followed by another's, so a body cut there
    // ends as a whole one would; a zlib or bare stream ends once only.
    packingEnded_ = t.unpacking && t.stream != Transfer::Stream::Gzip;
    if (file_ && !file_->isOpen() && !file_->open(QIODevice::WriteOnly)) {
        // An empty body opens no file on the way.
        refuse(Failure::FileError, QStringLiteral("The file could not be created: %1").arg(file_->errorString()));
        return;
    }
    if (file_ && !file_->flush()) {
        refuse(Failure::FileError, QStringLiteral("The file could not be written: %1").arg(file_->errorString()));
        return;
    }
    stall_->stop();
    deadline_->stop();
    drop();
    emit completed(std::exchange(body_, QByteArray()));
}

void Download::refuse(Failure failure, QString reason)
{
    abort();
    failure_ = failure;
    emit failed(reason);
}

bool Download::keepFile()
{
    if (transfer_ || !file_ || !file_->isOpen()) {
        discardFile();
        return false;
    }
    const bool kept = file_->commit();
    file_.reset();
    return kept;
}

void Download::discardFile()
{
    if (!file_)
        return;
    // An uncommitted save file leaves nothing behind when it goes.
    file_->cancelWriting();
    file_.reset();
}

} // namespace http

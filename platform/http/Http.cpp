#include "platform/http/Http.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace http {

namespace {
// What a reply may hold before it is taken out: enough to keep the
// transfer moving, little enough to keep the program small.
constexpr qint64 ReadBuffer = 64 * 1024;
} // namespace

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
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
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
    , manager_(new QNetworkAccessManager(this))
    , stall_(new QTimer(this))
    , deadline_(new QTimer(this))
{
    stall_->setSingleShot(true);
    connect(stall_, &QTimer::timeout, this, &Download::stalled);
    deadline_->setSingleShot(true);
    connect(deadline_, &QTimer::timeout, this, [this] {
        if (reply_)
            refuse(Failure::TooSlow, QStringLiteral("The transfer took too long"));
    });
}

Download::~Download()
{
    abort();
}

void Download::abort()
{
    stall_->stop();
    deadline_->stop();
    discardFile();
    body_.clear();
    if (!reply_)
        return;
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    r->disconnect(this);
    // Not aborted: Qt 6.4 fails a reply with an error status from its own
    // queued events, and an abort met before or after that fails it a
    // second time (and says so on stderr). Deleted, the reply drops its
    // connection and whatever it has still queued.
    r->deleteLater();
}

void Download::start(const QString& address)
{
    abort();
    statusText_.clear();
    contentLength_ = -1;
    chunked_ = false;
    failure_ = Failure::None;
    received_ = 0;
    // The address is taken as written: what the caller encoded stays encoded.
    const QUrl url = QUrl::fromEncoded(resolve(address).toUtf8(), QUrl::TolerantMode);
    finalUrl_ = url;
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Unpacked bodies would make the announced length count other bytes
    // than those received.
    request.setRawHeader("Accept-Encoding", "identity");
    // HTTP/1.1 only, also over TLS, where servers would pick HTTP/2 if it
    // were offered: there a body without a length ends with its stream, and
    // Qt 6.4 reports a stream reset midway with NO_ERROR as a completion,
    // so nothing would tell a whole body from a cut one. HTTP/1.1 frames a
    // body by its length or its chunks, which wholeProven() reads; every
    // HTTPS server speaks it.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QSslConfiguration tls = request.sslConfiguration();
        tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
        request.setSslConfiguration(tls);
    }
    reply_ = manager_->get(request);
    // The body is taken out of the reply as it comes, into memory or the
    // target file, and counted there: a reply left to fill its own buffer
    // stops reading, and reports no more progress, short of any limit.
    reply_->setReadBufferSize(ReadBuffer);
    if (!target_.isEmpty()) {
        // The temporary file is opened beside the target, so keeping it is
        // a rename within one file system.
        file_ = std::make_unique<QSaveFile>(target_);
    }
    connect(reply_, &QNetworkReply::readyRead, this, [this] { drain(); });
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        takeHeaders();
        withinBounds(0);
    });
    // Qt reports its progress at most every few hundred milliseconds, so it
    // may tell nothing of the last bytes before a stall: progress counts
    // what drain() has taken instead.
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        stall_->start(stallMs_);
        takeHeaders();
        if (!redirecting())
            withinBounds(received);
    });
    connect(reply_, &QNetworkReply::finished, this, &Download::finish);
    stall_->start(stallMs_);
    deadline_->start(deadlineMs_);
}

int Download::status() const
{
    return reply_ ? reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
}

bool Download::redirecting() const
{
    // Only a redirect with somewhere to go is followed; any other 3xx is
    // the final reply, and an error.
    const int s = status();
    return s >= 300 && s <= 399 && reply_->hasRawHeader("Location");
}

bool Download::withinBounds(qint64 received)
{
    if (!reply_)
        return false;
    // The status comes first: what a redirect or an error page announces or
    // sends says nothing about the body asked for.
    if (redirecting())
        return true;
    const int s = status();
    if (s != 0 && (s < 200 || s > 299)) {
        refuse(Failure::Status, QStringLiteral("HTTP status %1").arg(s));
        return false;
    }
    if (contentLength_ > limit_ || received > limit_ || reply_->bytesAvailable() > limit_) {
        refuse(Failure::TooLarge, QStringLiteral("The transfer is larger than the %1 bytes it may be").arg(limit_));
        return false;
    }
    return true;
}

void Download::refuse(Failure failure, const QString& reason)
{
    abort();
    failure_ = failure;
    emit failed(reason);
}

bool Download::drain()
{
    if (!reply_)
        return false;
    // A redirect's body, should Qt hand one on, is not the one fetched: read
    // and dropped. An error page is refused by its status before it is read.
    if (redirecting()) {
        reply_->skip(reply_->bytesAvailable());
        return true;
    }
    if (!withinBounds(received_))
        return false;
    if (file_ && !file_->isOpen() && !file_->open(QIODevice::WriteOnly)) {
        refuse(Failure::FileError, QStringLiteral("The file could not be created: %1").arg(file_->errorString()));
        return false;
    }
    // One buffer for the whole transfer: a fresh one per read would cost an
    // allocation as large as the reply's buffer every time.
    if (chunk_.size() < ReadBuffer)
        chunk_.resize(ReadBuffer);
    bool took = false;
    while (reply_->bytesAvailable() > 0) {
        const qint64 got = reply_->read(chunk_.data(), chunk_.size());
        if (got <= 0)
            break;
        took = true;
        received_ += got;
        if (received_ > limit_) {
            refuse(Failure::TooLarge, QStringLiteral("The transfer is larger than the %1 bytes it may be").arg(limit_));
            return false;
        }
        if (!file_) {
            body_.append(chunk_.constData(), got);
        } else if (file_->write(chunk_.constData(), got) != got) {
            refuse(Failure::FileError, QStringLiteral("The file could not be written: %1").arg(file_->errorString()));
            return false;
        }
    }
    if (took) {
        stall_->start(stallMs_);
        emit progress(received_, contentLength_);
    }
    // A handler may have dropped the transfer.
    return reply_ != nullptr;
}

void Download::finish()
{
    stall_->stop();
    deadline_->stop();
    QNetworkReply* r = reply_;
    if (!r)
        return;
    takeHeaders();
    // Judged as the headers came: an error status fails whatever the body,
    // and a redirect that ends the transfer was not followed.
    const int s = status();
    if (s == 0) {
        refuse(Failure::Broken, r->errorString());
        return;
    }
    if (s < 200 || s > 299) {
        refuse(Failure::Status, QStringLiteral("HTTP status %1").arg(s));
        return;
    }
    if (!drain())
        return;
    // The server's length is the body's: one that ended short of it broke
    // off, whatever the connection's end looked like, and whether or not
    // the HTTP client saw that first.
    if (contentLength_ >= 0 && received_ != contentLength_) {
        refuse(Failure::Broken,
               QStringLiteral("%1 of the %2 bytes announced arrived").arg(received_).arg(contentLength_));
        return;
    }
    if (r->error() != QNetworkReply::NoError) {
        refuse(Failure::Broken, r->errorString());
        return;
    }
    const QByteArray bytes = std::exchange(body_, QByteArray());
    if (file_ && !file_->isOpen() && !file_->open(QIODevice::WriteOnly)) {
        // An empty body opens no file on the way.
        refuse(Failure::FileError, QStringLiteral("The file could not be created: %1").arg(file_->errorString()));
        return;
    }
    if (file_ && !file_->flush()) {
        refuse(Failure::FileError, QStringLiteral("The file could not be written: %1").arg(file_->errorString()));
        return;
    }
    reply_ = nullptr;
    r->disconnect(this);
    r->deleteLater();
    emit completed(bytes);
}

bool Download::keepFile()
{
    if (reply_ || !file_ || !file_->isOpen()) {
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

void Download::takeHeaders()
{
    if (!reply_)
        return;
    if (reply_->url().isValid())
        finalUrl_ = reply_->url();
    // What a redirect announces is of its own body, not of the one to come.
    if (redirecting()) {
        contentLength_ = -1;
        chunked_ = false;
        return;
    }
    statusText_ = QString::fromLatin1(reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    contentLength_ = length.isValid() ? length.toLongLong() : -1;
    // Qt takes a body as chunked by this same test, and fails a transfer cut
    // before its last chunk instead of finishing it.
    chunked_ = reply_->rawHeader("Transfer-Encoding").toLower().contains("chunked");
}

void Download::stalled()
{
    if (!reply_)
        return;
    refuse(Failure::Stalled, QStringLiteral("The transfer stalled"));
}

} // namespace http

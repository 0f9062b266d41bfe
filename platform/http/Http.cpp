#include "platform/http/Http.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>

namespace http {

namespace {
// What a reply into a file may hold before it is written out: enough to
// keep the transfer moving, little enough to keep the program small.
constexpr qint64 FileReadBuffer = 64 * 1024;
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
            refuse(QStringLiteral("The transfer took too long"));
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
    if (!reply_)
        return;
    QNetworkReply* r = reply_;
    reply_ = nullptr;
    r->disconnect(this);
    r->abort();
    r->deleteLater();
}

void Download::start(const QString& address)
{
    abort();
    statusText_.clear();
    contentLength_ = -1;
    chunked_ = false;
    failedOnSize_ = false;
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
    reply_ = manager_->get(request);
    if (target_.isEmpty()) {
        // Little more than the bound is taken in: with the buffer full the
        // reply stops reading until the checks below have failed the
        // transfer. A buffer of barely the bound would hold up the end of a
        // chunked body that fills it.
        reply_->setReadBufferSize(std::max(bound() + 1, FileReadBuffer));
    } else {
        // The temporary file is opened beside the target, so keeping it is
        // a rename within one file system.
        file_ = std::make_unique<QSaveFile>(target_);
        reply_->setReadBufferSize(FileReadBuffer);
        connect(reply_, &QNetworkReply::readyRead, this, [this] { drain(); });
    }
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        takeHeaders();
        withinBounds(0);
    });
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        stall_->start(stallMs_);
        takeHeaders();
        if (!withinBounds(received))
            return;
        emit progress(received, total);
    });
    connect(reply_, &QNetworkReply::finished, this, &Download::finish);
    stall_->start(stallMs_);
    deadline_->start(deadlineMs_);
}

qint64 Download::bound() const
{
    return expected_ >= 0 ? std::min(expected_, limit_) : limit_;
}

bool Download::withinBounds(qint64 received)
{
    if (!reply_)
        return false;
    if (expected_ >= 0 && contentLength_ >= 0 && contentLength_ != expected_) {
        refuse(QStringLiteral("The server announced %1 bytes, not the %2 expected").arg(contentLength_).arg(expected_),
               true);
        return false;
    }
    if (contentLength_ > bound() || received > bound() || reply_->bytesAvailable() > bound()) {
        refuse(QStringLiteral("The transfer is larger than the %1 bytes it may be").arg(bound()), true);
        return false;
    }
    return true;
}

void Download::refuse(const QString& reason, bool size)
{
    abort();
    failedOnSize_ = size;
    emit failed(reason);
}

bool Download::drain()
{
    if (!reply_ || !file_)
        return false;
    if (!file_->isOpen() && !file_->open(QIODevice::WriteOnly)) {
        refuse(QStringLiteral("The file could not be created: %1").arg(file_->errorString()));
        return false;
    }
    // One buffer for the whole transfer: a fresh one per read would cost an
    // allocation as large as the reply's buffer every time.
    if (chunk_.size() < FileReadBuffer)
        chunk_.resize(FileReadBuffer);
    while (reply_->bytesAvailable() > 0) {
        const qint64 got = reply_->read(chunk_.data(), chunk_.size());
        if (got <= 0)
            break;
        received_ += got;
        if (received_ > bound()) {
            refuse(QStringLiteral("The transfer is larger than the %1 bytes it may be").arg(bound()), true);
            return false;
        }
        if (file_->write(chunk_.constData(), got) != got) {
            refuse(QStringLiteral("The file could not be written: %1").arg(file_->errorString()));
            return false;
        }
    }
    return true;
}

void Download::finish()
{
    stall_->stop();
    deadline_->stop();
    QNetworkReply* r = reply_;
    if (!r)
        return;
    takeHeaders();
    if (file_ && !drain())
        return;
    if (!withinBounds(file_ ? received_ : r->bytesAvailable()))
        return;
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (r->error() != QNetworkReply::NoError) {
        refuse(r->errorString());
        return;
    }
    if (status < 200 || status > 299) {
        refuse(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    QByteArray bytes;
    if (!file_) {
        bytes = r->readAll();
        received_ = bytes.size();
    }
    // A body that ends early is cut short however the server framed it: a
    // closed connection without a length, or a chunked reply, looks whole.
    if (expected_ >= 0 && received_ != expected_) {
        refuse(QStringLiteral("%1 bytes arrived, not the %2 expected").arg(received_).arg(expected_), true);
        return;
    }
    if (file_ && !file_->flush()) {
        refuse(QStringLiteral("The file could not be written: %1").arg(file_->errorString()));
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
    statusText_ = QString::fromLatin1(reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    contentLength_ = length.isValid() ? length.toLongLong() : -1;
    // Qt takes a body as chunked by this same test, and fails a transfer cut
    // before its last chunk instead of finishing it.
    chunked_ = reply_->rawHeader("Transfer-Encoding").toLower().contains("chunked");
    if (reply_->url().isValid())
        finalUrl_ = reply_->url();
}

void Download::stalled()
{
    if (!reply_)
        return;
    refuse(QStringLiteral("The transfer stalled"));
}

} // namespace http

#include "platform/http/Http.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <algorithm>

namespace http {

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
    // Bytes past the bound are not even taken in: with the buffer full the
    // reply stops reading until the check below has failed the transfer.
    reply_->setReadBufferSize(bound() + 1);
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
        refuse(QStringLiteral("The server announced %1 bytes, not the %2 expected").arg(contentLength_).arg(expected_));
        return false;
    }
    if (contentLength_ > bound() || received > bound() || reply_->bytesAvailable() > bound()) {
        refuse(QStringLiteral("The transfer is larger than the %1 bytes it may be").arg(bound()));
        return false;
    }
    return true;
}

void Download::refuse(const QString& reason)
{
    abort();
    emit failed(reason);
}

void Download::finish()
{
    stall_->stop();
    deadline_->stop();
    QNetworkReply* r = reply_;
    if (!r)
        return;
    takeHeaders();
    if (!withinBounds(r->bytesAvailable()))
        return;
    reply_ = nullptr;
    r->deleteLater();
    const int status = r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (r->error() != QNetworkReply::NoError) {
        emit failed(r->errorString());
        return;
    }
    if (status < 200 || status > 299) {
        emit failed(QStringLiteral("HTTP status %1").arg(status));
        return;
    }
    emit completed(r->readAll());
}

void Download::takeHeaders()
{
    if (!reply_)
        return;
    statusText_ = QString::fromLatin1(reply_->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    contentLength_ = length.isValid() ? length.toLongLong() : -1;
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

#include "platform/http/Http.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace http {

QString resolve(const QString& address)
{
    const QString server = qEnvironmentVariable("KEELBOOK_SERVER");
    const QString base = QString::fromLatin1(UpdateServer);
    if (server.isEmpty() || !address.startsWith(base, Qt::CaseInsensitive))
        return address;
    QString replaced = server;
    while (replaced.endsWith(QLatin1Char('/')))
        replaced.chop(1);
    return replaced + address.mid(base.size());
}

QString encodeQueryValue(const QString& value)
{
    return QString::fromLatin1(value.toUtf8().toPercentEncoding());
}

Download::Download(QObject* parent)
    : QObject(parent)
    , manager_(new QNetworkAccessManager(this))
    , stall_(new QTimer(this))
{
    stall_->setSingleShot(true);
    connect(stall_, &QTimer::timeout, this, &Download::stalled);
}

Download::~Download()
{
    abort();
}

void Download::abort()
{
    stall_->stop();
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
    // The address is taken as written: what the caller encoded stays encoded.
    QNetworkRequest request(QUrl::fromEncoded(resolve(address).toUtf8(), QUrl::TolerantMode));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    reply_ = manager_->get(request);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        stall_->start(stallMs_);
        emit progress(received, total);
    });
    connect(reply_, &QNetworkReply::finished, this, &Download::finish);
    stall_->start(stallMs_);
}

void Download::finish()
{
    stall_->stop();
    QNetworkReply* r = reply_;
    if (!r)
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

void Download::stalled()
{
    if (!reply_)
        return;
    abort();
    emit failed(QStringLiteral("The transfer stalled"));
}

} // namespace http

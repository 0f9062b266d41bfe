#pragma once
// Downloads an address into memory, reporting progress, an error or the
// received bytes through signals on the thread that started it. The update
// server's scheme and host in an address ("http://updates.korvane.example")
// are replaced by KEELBOOK_SERVER when that is set, so tests and staging
// servers need no other build.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace http {

// The update server every address resource starts with.
inline constexpr const char* UpdateServer = "http://updates.korvane.example";

// The address with the update server replaced by KEELBOOK_SERVER (scheme,
// host and port, e.g. "http://127.0.0.1:40123"); other addresses unchanged.
QString resolve(const QString& address);

// Percent-encodes a text for use as one query value ("&", "+", "=", "#", "%",
// blanks and every byte outside the unreserved set), as UTF-8.
QString encodeQueryValue(const QString& value);

class Download : public QObject {
    Q_OBJECT
public:
    explicit Download(QObject* parent = nullptr);
    ~Download() override;

    // Starts a GET of the address; a download still running is dropped first
    // (it then raises nothing more). Every start ends in exactly one of
    // failed or completed, raised later from the event loop, never from
    // inside start.
    void start(const QString& address);
    void abort();
    bool running() const { return reply_ != nullptr; }

    // A transfer that receives nothing for this long fails (default 30 s).
    void setStallTimeout(int ms) { stallMs_ = ms; }

signals:
    void progress(qint64 received, qint64 total);  // total -1 when unknown
    // A connection failure, a stall past the time-out, or any reply outside 2xx.
    void failed(const QString& reason);
    void completed(const QByteArray& bytes);

private:
    void finish();
    void stalled();

    QNetworkAccessManager* manager_;
    QNetworkReply* reply_ = nullptr;
    QTimer* stall_;
    int stallMs_ = 30000;
};

} // namespace http

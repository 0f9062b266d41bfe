#pragma once
// Downloads an address into memory, or into a file as the bytes arrive,
// reporting progress, an error or the completion through signals on the
// thread that started it. The update
// server's scheme and host in an address ("http://updates.korvane.example"
// or its "https://" form) are replaced by KEELBOOK_SERVER when that is set,
// so tests and staging servers need no other build.
//
// Every request asks for HTTP/1.1, over TLS too, where servers would pick
// HTTP/2 if it were offered. HTTP/2 has no chunks: a body sent without a
// length ends with its stream, and Qt 6.4 reports a stream reset midway with
// NO_ERROR as a completion without error, so a whole body and a cut one
// would look alike. Over HTTP/1.1 a body is framed by its length or by its
// chunks, which wholeProven() reads, and every HTTPS server speaks it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QSaveFile;
class QTimer;

namespace http {

// The update server every address resource starts with, plainly and over
// TLS (what a program fetched to be run comes from).
inline constexpr const char* UpdateServer = "http://updates.korvane.example";
inline constexpr const char* SecureUpdateServer = "https://updates.korvane.example";

// The address with the update server (either form) replaced by
// KEELBOOK_SERVER (scheme, host and port, e.g. "http://127.0.0.1:40123");
// other addresses unchanged.
QString resolve(const QString& address);

// Whether what came from this address can be trusted not to have been
// replaced on the way: it came over TLS, or from this machine (a loopback
// address, as the tests' local server is).
bool isTrustedSource(const QUrl& url);

// Percent-encodes a text for use as one query value ("&", "+", "=", "#", "%",
// blanks and every byte outside the unreserved set), as UTF-8.
QString encodeQueryValue(const QString& value);

class Download : public QObject {
    Q_OBJECT
public:
    // How a transfer failed, so a caller can tell the diver what happened
    // without reading the reason's words.
    enum class Failure {
        None,
        Broken,    // no connection, or it broke off or was reset before the body's end
        Stalled,   // nothing arrived for the stall time
        TooSlow,   // not finished by the deadline
        TooLarge,  // the server announced, or sent, more than the limit
        Status,    // the final reply was no 2xx: an error page, or a redirect not followed
        FileError, // the target file could not be created or written
    };

    explicit Download(QObject* parent = nullptr);
    ~Download() override;

    // Starts a GET of the address; a download still running is dropped first
    // (it then raises nothing more). Every start ends in exactly one of
    // failed or completed, raised later from the event loop, never from
    // inside start. Redirects are followed (never from TLS to plain HTTP);
    // a redirect's own body is not the body fetched, and the status of the
    // final reply is judged before anything it announces or sends.
    void start(const QString& address);
    void abort();
    bool running() const { return reply_ != nullptr; }

    // A transfer that receives nothing for this long fails (default 30 s).
    void setStallTimeout(int ms) { stallMs_ = ms; }
    // A transfer not finished this long after its start fails, however
    // steadily the bytes come (default 2 minutes).
    void setDeadline(int ms) { deadlineMs_ = ms; }
    // The most bytes a transfer may bring (default TextLimit): it fails as
    // soon as the server announces more, or sends more.
    void setLimit(qint64 bytes) { limit_ = bytes; }

    // Where the body goes: "" (the default) holds it in memory and hands it
    // to completed; a path sends it, as it arrives, into a temporary file
    // beside that path, so memory stays small whatever the size, and
    // completed then carries no bytes. The whole body waits in its temporary
    // file until keepFile() puts it at the path; a failure, a new start,
    // abort(), discardFile() or the end of this object removes it. Nothing
    // is written at the path itself before keepFile().
    void setTargetFile(const QString& path) { target_ = path; }
    // After a completion into a file: syncs the body and gives it the path
    // in one step (an older file there is replaced). False, and the
    // temporary file gone, when there is none or that fails.
    bool keepFile();
    void discardFile();

    // What a text (a description, an agreement, a look-up) may be at most.
    static constexpr qint64 TextLimit = 1024 * 1024;

    // Of the current or last transfer's final reply: the server's status
    // text ("OK", "Not Found"; "" before the headers; the server's words,
    // not fit to show), the length it announced (-1 when it sent none;
    // requests ask for identity encoding, so it counts the bytes received)
    // and the address the bytes finally came from, after any redirect.
    QString statusText() const { return statusText_; }
    // Bytes of the body taken so far.
    qint64 received() const { return received_; }
    qint64 contentLength() const { return contentLength_; }
    QUrl finalUrl() const { return finalUrl_; }
    // Whether a completed body is known to be whole by the server's own
    // framing: it announced a length, which the body matched (a body short
    // of it fails as Broken; bytes a server sends past it are no part of the
    // body, and the HTTP client drops them), or it sent the body in chunks,
    // which it ends with an empty chunk of its own (a transfer cut before
    // that fails). A body with neither ends where its connection ends, and a
    // connection reset midway ends it the same way, so what arrived may be
    // any part of it.
    bool wholeProven() const { return contentLength_ >= 0 || chunked_; }
    // Why the last transfer failed (None while running or after a
    // completion).
    Failure failure() const { return failure_; }

signals:
    // Every time bytes were taken: all taken so far, and the length
    // announced (-1 when none).
    void progress(qint64 received, qint64 total);
    // Any Failure; the reason in words for a log, not for the user.
    void failed(const QString& reason);
    // The body (empty when it went into a file).
    void completed(const QByteArray& bytes);

private:
    void finish();
    void stalled();
    void takeHeaders();
    void refuse(Failure failure, const QString& reason);
    // The final reply's status: 0 before the headers.
    int status() const;
    // Whether the reply at hand is a redirect Qt goes on to follow: its
    // headers and body are not the transfer's.
    bool redirecting() const;
    // False (and the transfer failed) when the final reply's status is an
    // error, or received bytes, or the length announced, pass the limit.
    bool withinBounds(qint64 received);
    // Moves what the reply holds into memory or the target file, counting
    // it; false (and the transfer failed) past the limit, on an error
    // status or when the file can't be written.
    bool drain();

    QNetworkAccessManager* manager_;
    QNetworkReply* reply_ = nullptr;
    QTimer* stall_;
    QTimer* deadline_;
    int stallMs_ = 30000;
    int deadlineMs_ = 120000;
    qint64 limit_ = TextLimit;
    QString target_;
    std::unique_ptr<QSaveFile> file_;
    QByteArray chunk_;
    QByteArray body_;
    qint64 received_ = 0;
    QString statusText_;
    qint64 contentLength_ = -1;
    bool chunked_ = false;
    Failure failure_ = Failure::None;
    QUrl finalUrl_;
};

} // namespace http

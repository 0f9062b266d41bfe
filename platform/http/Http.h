#pragma once
// Downloads an address into memory, or into a file as the bytes arrive,
// reporting progress, an error or the completion through signals on the
// thread that started it. The update
// server's scheme and host in an address ("http://updates.korvane.example"
// or its "https://" form) are replaced by KEELBOOK_SERVER when that is set,
// so tests and staging servers need no other build.
//
// Transfers run on libcurl, driven from the Qt event loop (no thread of our
// own): it fails a body cut before the end its framing promised (a length
// not reached, a chunked body without its last chunk), where Qt 6.4's own
// HTTP client can take such a body for a whole one.
//
// Every request asks for HTTP/1.1, over TLS too, where servers would pick
// HTTP/2 if it were offered: over HTTP/1.1 a body is framed by its length
// or by its chunks, which wholeProven() reads, and every HTTPS server
// speaks it.
//
// Every request also asks for the body as it is (identity encoding). A
// server that packs it anyway with gzip or deflate (a zlib stream, or a bare
// deflate stream as some servers send) has it unpacked as it arrives: what
// is handed on or kept is the unpacked body, the limit counts its bytes, and
// it completes only once its packing has ended as well as its framing.
// Bytes after a deflate stream's end, or a bare stream named "gzip", fail
// as Broken (damaged). A body packed any other way fails as Packed; nothing
// packed is ever handed on.
//
// The standard proxy variables (http_proxy, https_proxy, all_proxy,
// no_proxy, and their capitalised forms but HTTP_PROXY) are honoured, as
// by other programs of the desktop; this machine's own loopback addresses
// are always reached directly. TLS is verified against the system's
// certificate store; KEELBOOK_TLS_AUTHORITY names a PEM file of one more
// authority to trust, which only the tests set.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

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
        Packed,    // sent packed in a way that can't be undone here
    };

    explicit Download(QObject* parent = nullptr);
    ~Download() override;

    // Starts a GET of the address; a download still running is dropped first
    // (it then raises nothing more). Every start ends in exactly one of
    // failed or completed, raised later from the event loop, never from
    // inside start. Redirects are followed (never from TLS to plain HTTP)
    // as soon as their headers end: a redirect's own body is neither waited
    // for nor read. Interim replies (1xx) are passed over. The status of the
    // final reply is judged before anything it announces or sends.
    void start(const QString& address);
    void abort();
    bool running() const { return transfer_ != nullptr; }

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
    // not fit to show), the length it announced of the body as received
    // (-1 when it sent none, or when it packed the body: its length then
    // counts the packed bytes) and the address the bytes finally came from,
    // after any redirect.
    QString statusText() const { return statusText_; }
    // Bytes of the body taken so far (unpacked).
    qint64 received() const { return received_; }
    qint64 contentLength() const { return packed_ ? -1 : contentLength_; }
    QUrl finalUrl() const { return finalUrl_; }
    // Whether a completed body is known to be whole by the server's own
    // framing: it announced a length, which the body matched (a body short
    // of it fails as Broken; bytes a server sends past it are no part of the
    // body and are not read), or it sent the body in chunks, which it ends
    // with an empty chunk of its own (a transfer cut before that fails as
    // Broken). A body with neither ends where its connection ends: a reset
    // fails, but an orderly close midway looks like the end, so what
    // arrived may be any part of it. A packed body completes only once its
    // packing has ended too; that end proves it whole by itself only for a
    // deflate stream (zlib or bare, as its bytes show, whatever name the
    // server gave), which ends once and nowhere else. gzip's members may
    // follow one another, so a body cut where one ends looks like a whole
    // body of fewer members: its end proves nothing.
    bool wholeProven() const { return contentLength_ >= 0 || chunked_ || packingEnded_; }
    // Why the last transfer failed (None while running or after a
    // completion).
    Failure failure() const { return failure_; }

signals:
    // A handler of any of these may delete this download (with delete, not
    // only deleteLater), abort it, start it again or let events run: once
    // deleted, nothing of it is touched after the handler returns, and a
    // transfer dropped raises nothing more.
    //
    // Every time bytes were taken: all taken so far, and the length
    // announced (contentLength()).
    void progress(qint64 received, qint64 total);
    // Any Failure; the reason in words for a log, not for the user.
    void failed(const QString& reason);
    // The body (empty when it went into a file).
    void completed(const QByteArray& bytes);

private:
    // The libcurl side of one request (a redirect followed is a request of
    // its own); its callbacks only take bytes and note what they saw, and
    // everything that may raise a signal runs after libcurl has returned.
    struct Transfer;
    void launch(const QUrl& url);
    // Runs libcurl on what a socket or its timer reported, then settles.
    void drive(quint64 serial, qintptr socket, int events);
    // Raises progress for what the callbacks took and ends the request
    // libcurl has finished.
    void settle(quint64 serial);
    void ended(int code);
    bool current(quint64 serial) const;
    // The reason by value: it may be the transfer's own, which this drops.
    void refuse(Failure failure, QString reason);
    // Lets the request's libcurl handles, socket watches and timer go.
    void drop();

    std::unique_ptr<Transfer> transfer_;
    quint64 serial_ = 0;
    int hops_ = 0;
    QTimer* stall_;
    QTimer* deadline_;
    int stallMs_ = 30000;
    int deadlineMs_ = 120000;
    qint64 limit_ = TextLimit;
    QString target_;
    std::unique_ptr<QSaveFile> file_;
    QByteArray body_;
    qint64 received_ = 0;
    // Bytes as they came over the connection (packed, if the body is).
    qint64 raw_ = 0;
    QString statusText_;
    qint64 contentLength_ = -1;
    bool chunked_ = false;
    bool packed_ = false;
    // The body came as one deflate stream, which ended: its end is the body's.
    bool packingEnded_ = false;
    Failure failure_ = Failure::None;
    QUrl finalUrl_;
};

} // namespace http

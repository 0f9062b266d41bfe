#include "platform/system/System.h"

#include "platform/system/CloseRequest.h"
#include "platform/system/LocalLine.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sys {

namespace {

std::function<void(int)> g_endHandler;
bool g_recording = false;
bool g_shellOpenResult = true;
QList<Started> g_started;

// Priority classes and the nice values that stand for them. Real time is
// only the highest nice value: real-time scheduling could starve the desktop.
struct ClassNice { int priorityClass; int nice; };
// Normal comes first so that a nice value halfway between two reads as it.
constexpr ClassNice kClasses[] = {
    {Normal, 0},
    {Idle, 10},
    {High, -5},
    {RealTime, -10},
};

std::optional<int> niceOf(int priorityClass)
{
    for (const ClassNice& c : kClasses) {
        if (c.priorityClass == priorityClass)
            return c.nice;
    }
    return std::nullopt;
}

int classOf(int nice)
{
    int best = Normal;
    int bestDistance = 1000;
    for (const ClassNice& c : kClasses) {
        const int distance = std::abs(c.nice - nice);
        if (distance < bestDistance) {
            best = c.priorityClass;
            bestDistance = distance;
        }
    }
    return best;
}

pid_t target(qint64 pid)
{
    return pid == 0 ? ::getpid() : pid_t(pid);
}

std::optional<int> readNice(pid_t pid)
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(pid));
    if (nice == -1 && errno != 0)
        return std::nullopt;
    return nice;
}

// Linux keeps a nice value per thread; a priority class belongs to the whole
// process, so every thread of it is set.
void setNice(pid_t pid, int nice)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty()) {
        ::setpriority(PRIO_PROCESS, id_t(pid), nice);
        return;
    }
    for (const QString& thread : threads) {
        bool ok = false;
        const int tid = thread.toInt(&ok);
        if (ok)
            ::setpriority(PRIO_PROCESS, id_t(tid), nice);
    }
}

// A path or an address as the desktop wants it: "http:", "mailto:" and the
// like stand as given, anything else is a file or folder.
QUrl urlOf(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
}

} // namespace

void endProgram(int code)
{
    if (g_endHandler)
        g_endHandler(code);
    std::fflush(nullptr);
    std::exit(code);
}

void setEndProgramHandler(std::function<void(int)> handler)
{
    g_endHandler = std::move(handler);
}

int setProcessPriority(qint64 pid, int priorityClass)
{
    if (pid < 0)
        return 0;
    const pid_t p = target(pid);
    if (!readNice(p))
        return 0;
    // An unknown class leaves the process as it is; without privileges a
    // raise is refused and the class read back is the old one.
    if (const std::optional<int> nice = niceOf(priorityClass))
        setNice(p, *nice);
    return processPriority(pid);
}

int processPriority(qint64 pid)
{
    if (pid < 0)
        return 0;
    const std::optional<int> nice = readNice(target(pid));
    return nice ? classOf(*nice) : 0;
}

bool shellOpen(const QString& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    if (g_recording) {
        g_started.append(Started{pathOrUrl, {}});
        return g_shellOpenResult;
    }
    return QDesktopServices::openUrl(urlOf(pathOrUrl));
}

bool startProgram(const QString& program, const QStringList& arguments, qint64* pid, QString* why)
{
    if (pid)
        *pid = 0;
    if (why)
        why->clear();
    if (program.isEmpty())
        return false;
    if (g_recording) {
        g_started.append(Started{program, arguments});
        return true;
    }
    // Qt learns from the child whether the system started the program, so
    // a file it can't run is a failure here, not a process that ends at once.
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (process.startDetached(pid))
        return true;
    if (why) {
        // The system's words, without the call Qt names first ("execv: ").
        *why = process.errorString();
        if (why->startsWith(QLatin1String("exec")) && why->indexOf(QLatin1String(": ")) > 0)
            *why = why->mid(why->indexOf(QLatin1String(": ")) + 2);
    }
    return false;
}

void setRecording(bool on) { g_recording = on; }
void setShellOpenResult(bool opened) { g_shellOpenResult = opened; }
const QList<Started>& started() { return g_started; }
void clearStarted() { g_started.clear(); }

void noContextMenu(QWidget* control)
{
    if (control)
        control->setContextMenuPolicy(Qt::NoContextMenu);
}

void restoreContextMenu(QWidget* control)
{
    if (control)
        control->setContextMenuPolicy(Qt::DefaultContextMenu);
}

// --- Close requests between programs ---

namespace {

const QByteArray kCloseRequest = QByteArrayLiteral("close\n");
const QByteArray kStaysOpen = QByteArrayLiteral("open\n");
const QByteArray kBusy = QByteArrayLiteral("busy\n");

// Whether the other end has closed the connection. Qt learns that only when
// the event loop next reads the socket, and a request is served as soon as
// its line has been read: an asker that gave up with its line still unread
// (the program was busy a moment) would look present until the Exit it asked
// for had begun, for nobody.
bool peerClosed(const QLocalSocket& socket)
{
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0)
        return true;
    char byte = 0;
    const ssize_t n = ::recv(int(fd), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    if (n >= 0)
        return n == 0;
    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;
}

} // namespace

QString closeServerName(const QString& title)
{
    return localline::socketPath(localline::perUserPath(title));
}

QStringList closeServerNames(const QString& title)
{
    // A read-only run-time folder, as some sandboxes give, can't hold the
    // socket: the listener then goes where the asker, another program, looks
    // next without being told. A name too long for a socket (a long title,
    // home or TMPDIR) is made short alike on both sides.
    return {closeServerName(title), localline::socketPath(QDir(localline::otherFolder()).filePath(title))};
}

struct CloseListener::Impl {
    std::function<void()> onRequest;
    std::function<bool()> busy;
    QLocalServer server;
    std::optional<int> ended;
    // The request that runs now: its asker's connection, and whether that
    // went while it ran.
    bool serving = false;
    QPointer<QLocalSocket> asker;
    bool askerGone = false;
    int read = 0;
    int taken = 0;
    int open = 0;

    // Only an asker still there is answered: one that gave up is told
    // nothing more.
    static void answer(QLocalSocket* socket, const QByteArray& line)
    {
        if (socket->state() != QLocalSocket::ConnectedState)
            return;
        socket->write(line);
        socket->flush();
    }

    void serve(QLocalSocket* socket)
    {
        if (!localline::takeRequest(socket, kCloseRequest))
            return;
        // A request's Exit runs inside the program's event loop, and the
        // questions it asks run that loop again: a second request, or one
        // that comes while a window of the program waits for its user (with
        // work Exit can't see, or a question of its own), would end the
        // program under that window.
        if (serving || (busy && busy())) {
            answer(socket, kBusy);
            ++read;
            return;
        }
        const QPointer<QLocalSocket> guard(socket);
        serving = true;
        asker = socket;
        askerGone = false;
        const auto served = qScopeGuard([this] {
            serving = false;
            asker = nullptr;
            askerGone = false;
            ++read;
        });
        try {
            onRequest();
        } catch (const ProgramEnded& end) {
            // Only a test's end comes back here; a real one has exited, and
            // the asking side sees the connection go either way.
            ended = end.code;
            if (guard)
                guard->disconnectFromServer();
            return;
        }
        if (guard)
            answer(guard, kStaysOpen);
    }

    bool withdrawn() const
    {
        return serving && (askerGone || !asker || asker->state() != QLocalSocket::ConnectedState || peerClosed(*asker));
    }
};

CloseListener::CloseListener(const QString& title, std::function<void()> onRequest, std::function<bool()> busy)
    : d_(std::make_unique<Impl>())
{
    d_->onRequest = std::move(onRequest);
    d_->busy = std::move(busy);
    d_->server.setSocketOptions(QLocalServer::UserAccessOption);
    const QStringList names = closeServerNames(title);
    // A socket that answers belongs to a program still running, and stays
    // its own, wherever it listens; one left by a program that ended without
    // closing it answers nobody and is replaced. (Listening would replace
    // either.)
    for (const QString& name : names) {
        // A folder that is not the user's alone is as one that can hold no
        // socket: whatever listens there is nobody this program makes way for.
        if (!localline::mayUseFolderOf(name))
            continue;
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(500)) {
            probe.abort();
            return;
        }
    }
    // Where a folder can't hold the socket (read-only), the next one is
    // tried, in the order askers look.
    for (qsizetype i = 0; i < names.size() && !d_->server.isListening(); ++i) {
        if (!localline::makeFolderFor(names.at(i)))
            continue;
        QLocalServer::removeServer(names.at(i));
        d_->server.listen(names.at(i));
    }
    if (!d_->server.isListening()) {
        // Askers can't tell this program from none: say so where it can be read.
        qWarning("Can't listen for close requests under %s", qUtf8Printable(names.join(QStringLiteral(" or "))));
        return;
    }
    Impl* d = d_.get();
    localline::accept(
        d_->server, [d](QLocalSocket* socket) { d->serve(socket); },
        [d](QLocalSocket* socket) {
            ++d->taken;
            ++d->open;
            QObject::connect(socket, &QObject::destroyed, &d->server, [d] { --d->open; });
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [d, socket] {
                if (d->asker == socket)
                    d->askerGone = true;
            });
        });
}

CloseListener::~CloseListener() = default;

bool CloseListener::isListening() const
{
    return d_->server.isListening();
}

bool CloseListener::requestWithdrawn() const
{
    return d_->withdrawn();
}

std::optional<int> CloseListener::ended() const
{
    return d_->ended;
}

int CloseListener::requestsRead() const
{
    return d_->read;
}

int CloseListener::connectionsTaken() const
{
    return d_->taken;
}

int CloseListener::connectionsHeld() const
{
    return d_->open;
}

struct CloseRequest::Impl {
    QLocalSocket socket;
    QTimer timer;
    std::function<void(Outcome)> onDone;
    QByteArray answer;
    bool connected = false;
    bool done = false;
    // The names still to look under, in the order listeners take them.
    QStringList names;
    bool moving = false;

    void connectNext()
    {
        if (done)
            return;
        // Still moving on: whatever the socket says of the last name as it
        // is reset is passed over.
        socket.abort();
        moving = false;
        // Whoever listens in a folder that is not the user's alone is not
        // asked: it need not be the program, and could answer as it.
        while (!names.isEmpty() && !localline::mayUseFolderOf(names.first()))
            names.removeFirst();
        if (names.isEmpty()) {
            finish(Outcome::NotListening);
            return;
        }
        socket.connectToServer(names.takeFirst());
    }

    // Nobody answered under this name: the next, once the socket has told
    // all it has to tell of this one.
    void notHere()
    {
        if (done || moving)
            return;
        moving = true;
        QMetaObject::invokeMethod(
            &timer, [this] { connectNext(); }, Qt::QueuedConnection);
    }

    void finish(Outcome outcome)
    {
        if (done)
            return;
        done = true;
        timer.stop();
        // Given up: the program asked is told at once, by the connection
        // going, rather than whenever the caller drops the request.
        if (outcome == Outcome::TimedOut) {
            socket.disconnect();
            socket.abort();
        }
        // Queued on the timer, so a request dropped before then calls nothing.
        QMetaObject::invokeMethod(
            &timer,
            [this, outcome] {
                // A copy: the callee may end the request, and this with it.
                const auto call = onDone;
                call(outcome);
            },
            Qt::QueuedConnection);
    }
};

CloseRequest::CloseRequest(const QString& title, int timeoutMs, std::function<void(Outcome)> onDone)
    : d_(std::make_unique<Impl>())
{
    Impl* d = d_.get();
    d->onDone = std::move(onDone);
    d->timer.setSingleShot(true);
    QObject::connect(&d->timer, &QTimer::timeout, &d->timer, [d] { d->finish(Outcome::TimedOut); });
    QObject::connect(&d->socket, &QLocalSocket::connected, &d->socket, [d] {
        d->connected = true;
        d->socket.write(kCloseRequest);
        d->socket.flush();
    });
    QObject::connect(&d->socket, &QLocalSocket::readyRead, &d->socket, [d] {
        d->answer += d->socket.readAll();
        // Any other line comes from a program that stays open all the same.
        if (d->answer.contains('\n'))
            d->finish(d->answer.startsWith(kBusy) ? Outcome::Busy : Outcome::StaysOpen);
    });
    // The program went away with the connection: it ended.
    QObject::connect(&d->socket, &QLocalSocket::disconnected, &d->socket, [d] {
        if (d->connected)
            d->finish(Outcome::Closed);
        else
            d->notHere();
    });
    QObject::connect(&d->socket, &QLocalSocket::errorOccurred, &d->socket, [d](QLocalSocket::LocalSocketError) {
        if (!d->connected)
            d->notHere();
        else if (d->socket.state() == QLocalSocket::UnconnectedState)
            d->finish(Outcome::Closed);
    });
    d->timer.start(timeoutMs);
    d->names = closeServerNames(title);
    d->connectNext();
}

CloseRequest::~CloseRequest()
{
    d_->socket.disconnect();
    d_->timer.disconnect();
    d_->socket.abort();
}

bool requestClose(const QString& title, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    bool connected = false;
    for (const QString& name : closeServerNames(title)) {
        if (!localline::mayUseFolderOf(name))
            continue;
        socket.abort();
        socket.connectToServer(name);
        connected = socket.waitForConnected(int(deadline.remainingTime()));
        if (connected || deadline.hasExpired())
            break;
    }
    if (!connected)
        return false;
    socket.write(kCloseRequest);
    socket.flush();
    while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(int(deadline.remainingTime()))) {
    }
    QByteArray answer;
    while (!deadline.hasExpired()) {
        if (socket.waitForReadyRead(int(deadline.remainingTime()))) {
            answer += socket.readAll();
            if (answer.contains('\n'))
                return false;   // it stays open
            continue;
        }
        // The program went away with the connection: it ended.
        return socket.state() == QLocalSocket::UnconnectedState;
    }
    return false;
}

} // namespace sys

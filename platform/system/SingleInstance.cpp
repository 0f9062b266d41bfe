#include "platform/system/SingleInstance.h"

#include "platform/system/LocalLine.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringList>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <vector>

namespace sys {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("raised\n");
const QByteArray kHidden = QByteArrayLiteral("hidden\n");

// The copy that holds the lock, so that a program end through std::exit
// lets it go.
SingleInstance* g_holder = nullptr;

void releaseAtExit()
{
    if (g_holder)
        g_holder->release();
}

// This machine's name as it may stand in a file name.
QString hostTag()
{
    QString host = QSysInfo::machineHostName();
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_')))
            c = QLatin1Char('_');
    }
    return host.isEmpty() ? QStringLiteral("unnamed") : host;
}

// This machine's name in sixteen letters, whatever its length: a host name
// may have 64, which with the user's name leaves a socket beside the lock no
// room.
QString hostDigest()
{
    return QString::fromLatin1(
        QCryptographicHash::hash(hostTag().toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

// A shared folder may lie on a home that several machines mount (NFS). A
// lock there is proven stale only by its process, which only the machine
// that wrote it can look for (the lock file names its host and machine id):
// another machine's lock, left by a copy that died there, would stop every
// copy here for good, since no age makes a lock stale. And whoever holds a
// lock replaces the socket beside it, which would cut off another machine's
// holder. So each machine has a lock and a socket of its own there.
QString inShared(const QString& folder, const QString& name, const QString& suffix)
{
    return QDir(folder).filePath(name + QLatin1Char('-') + hostTag() + suffix);
}

// Where a lock may be made, in the order tried, and the socket beside it.
struct Place {
    QString lock, socket;
    std::unique_ptr<QLockFile> file;
    Place(const QString& lockPath, const QString& socketName)
        : lock(lockPath), socket(socketName), file(std::make_unique<QLockFile>(lockPath))
    {
        // Only a lock whose process is gone is stale: a Kindler may wait for
        // its diver for hours, and its age says nothing.
        file->setStaleLockTime(0);
    }
};

} // namespace

struct SingleInstance::Impl {
    std::vector<std::unique_ptr<QLockFile>> locks;
    std::vector<std::unique_ptr<QLocalServer>> servers;
    Outcome outcome = Outcome::First;
    std::function<bool()> raise;
    int served = 0;

    // Asks the copy that listens under the socket; empty when none answered.
    static std::optional<Outcome> ask(const QString& socketName, const QDeadlineTimer& deadline)
    {
        // Whoever listens in a folder others can reach need not be the
        // user's Kindler, and would learn that one runs.
        if (!localline::mayUseFolderOf(socketName))
            return std::nullopt;
        QLocalSocket socket;
        socket.connectToServer(socketName);
        if (!socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 1000))))
            return std::nullopt;
        socket.write(kRaise);
        socket.flush();
        QByteArray answer;
        while (!answer.contains('\n') && !deadline.hasExpired()
               && socket.waitForReadyRead(int(deadline.remainingTime())))
            answer += socket.readAll();
        answer += socket.readAll();
        if (answer.startsWith(kRaised))
            return Outcome::Raised;
        if (answer.startsWith(kHidden))
            return Outcome::NothingShown;
        // It went away without a word (ending), or the time ran out.
        return std::nullopt;
    }

    void listen(const QString& socketName)
    {
        // Whoever holds the lock owns the name: a socket there was left by a
        // copy that died. One that can't listen still holds the lock: a later
        // copy finds no answer and starts nothing. So does one whose folder
        // is not the user's alone, where it neither listens nor removes
        // anything.
        if (!localline::makeFolderFor(socketName)) {
            qWarning("Can't listen under %s: its folder can't be made the user's alone", qUtf8Printable(socketName));
            return;
        }
        QLocalServer* const server = servers.emplace_back(std::make_unique<QLocalServer>()).get();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(socketName);
        if (!server->listen(socketName))
            qWarning("Can't listen under %s: %s", qUtf8Printable(socketName), qUtf8Printable(server->errorString()));
        localline::accept(*server, [this](QLocalSocket* socket) { answer(socket); });
    }

    void answer(QLocalSocket* socket)
    {
        if (!localline::takeRequest(socket, kRaise))
            return;
        const bool shown = raise && raise();
        ++served;
        socket->write(shown ? kRaised : kHidden);
        socket->flush();
        socket->disconnectFromServer();
    }
};

SingleInstance::SingleInstance(const QString& name, int waitMs, const QString& sharedFolder)
    : d_(std::make_unique<Impl>())
{
    // The run-time folder's lock first, as it always was; the shared
    // folder's after it. The run-time folder is the environment's: a desktop
    // session and a copy started over ssh or by a scheduled job may each be
    // given another (or none, and Qt makes one under TMPDIR), so its lock
    // alone lets two copies run side by side on what they share.
    std::vector<Place> places;
    places.emplace_back(lockPath(name), serverName(name));
    if (!sharedFolder.isEmpty())
        places.emplace_back(lockPath(name, sharedFolder), serverName(name, sharedFolder));
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        // Every copy tries the places in the same order and takes each that
        // can hold a lock; a place that can't (a read-only folder) is passed
        // over. Whichever lock is found held, this copy lets go of those it
        // took before asking, so no copy waits while it holds one.
        std::vector<Place*> taken;
        Place* held = nullptr;
        for (Place& place : places) {
            if (place.file->tryLock(0)) {
                taken.push_back(&place);
                continue;
            }
            if (place.file->error() == QLockFile::LockFailedError) {
                held = &place;
                break;
            }
        }
        if (!held && !taken.empty()) {
            d_->outcome = Outcome::First;
            for (Place* place : taken) {
                d_->locks.push_back(std::move(place->file));
                d_->listen(place->socket);
            }
            static const bool registered = std::atexit(releaseAtExit) == 0;
            Q_UNUSED(registered);
            g_holder = this;
            return;
        }
        if (!held) {
            QStringList tried;
            for (const Place& place : places)
                tried << place.lock;
            qWarning("Can't make the lock %s; running without it", qUtf8Printable(tried.join(QStringLiteral(" or "))));
            d_->outcome = Outcome::First;
            return;
        }
        for (Place* place : taken)
            place->file->unlock();
        if (const std::optional<Outcome> answer = Impl::ask(held->socket, deadline)) {
            d_->outcome = *answer;
            return;
        }
        if (deadline.hasExpired()) {
            d_->outcome = Outcome::Unreachable;
            return;
        }
        // The holder is starting (not listening yet) or ending (the lock
        // about to be free): look again shortly.
        QThread::msleep(20);
    }
}

SingleInstance::~SingleInstance()
{
    release();
}

SingleInstance::Outcome SingleInstance::outcome() const
{
    return d_->outcome;
}

void SingleInstance::serve(std::function<bool()> raise)
{
    d_->raise = std::move(raise);
}

void SingleInstance::release()
{
    if (g_holder == this)
        g_holder = nullptr;
    for (const std::unique_ptr<QLocalServer>& server : d_->servers)
        server->close();
    d_->servers.clear();
    d_->raise = nullptr;
    for (const std::unique_ptr<QLockFile>& lock : d_->locks) {
        if (lock->isLocked())
            lock->unlock();
    }
    d_->locks.clear();
}

int SingleInstance::requestsServed() const
{
    return d_->served;
}

QString SingleInstance::lockPath(const QString& name, const QString& folder)
{
    if (folder.isEmpty())
        return localline::perUserPath(name, QStringLiteral(".lock"));
    return inShared(folder, name, QStringLiteral(".lock"));
}

QString SingleInstance::serverName(const QString& name, const QString& folder)
{
    if (folder.isEmpty())
        return localline::socketPath(localline::perUserPath(name, QStringLiteral(".socket")));
    // The name a copy of every version looks for, where a socket can have
    // it; else, still beside the lock, with the machine's name made short;
    // where the folder's own path leaves no room for that either, in the
    // folder under /tmp every copy finds alike.
    const QString named = inShared(folder, name, QStringLiteral(".socket"));
    if (localline::fitsSocket(named))
        return named;
    const QString shorter = QDir(folder).filePath(name + QLatin1Char('-') + hostDigest() + QStringLiteral(".socket"));
    if (localline::fitsSocket(shorter))
        return shorter;
    return localline::socketPath(named);
}

} // namespace sys

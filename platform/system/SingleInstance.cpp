#include "platform/system/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace sys {

namespace {

const QByteArray kRaise = QByteArrayLiteral("raise\n");
const QByteArray kRaised = QByteArrayLiteral("raised\n");
const QByteArray kHidden = QByteArrayLiteral("hidden\n");

// The user's own run-time folder keeps one name per user; without one the
// name carries the user id into the shared temporary folder.
QString perUser(const QString& name, const QString& suffix)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name + suffix);
    return QDir::temp().filePath(name + QLatin1Char('-') + QString::number(::getuid()) + suffix);
}

// The copy that holds the lock, so that a program end through std::exit
// lets it go.
SingleInstance* g_holder = nullptr;

void releaseAtExit()
{
    if (g_holder)
        g_holder->release();
}

} // namespace

struct SingleInstance::Impl {
    QLockFile lock;
    std::unique_ptr<QLocalServer> server;
    Outcome outcome = Outcome::First;
    std::function<bool()> raise;
    int served = 0;

    explicit Impl(const QString& name) : lock(lockPath(name))
    {
        // Only a lock whose process is gone is stale: a Kindler may wait for
        // its diver for hours, and its age says nothing.
        lock.setStaleLockTime(0);
    }

    // Asks the copy that listens under the name; empty when none answered.
    static std::optional<Outcome> ask(const QString& name, const QDeadlineTimer& deadline)
    {
        QLocalSocket socket;
        socket.connectToServer(serverName(name));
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

    void listen(const QString& name)
    {
        server = std::make_unique<QLocalServer>();
        server->setSocketOptions(QLocalServer::UserAccessOption);
        // Whoever holds the lock owns the name: a socket there was left by a
        // copy that died.
        const QString socketName = serverName(name);
        QLocalServer::removeServer(socketName);
        if (!server->listen(socketName))
            qWarning("Can't listen under %s: %s", qUtf8Printable(socketName), qUtf8Printable(server->errorString()));
        QObject::connect(server.get(), &QLocalServer::newConnection, server.get(), [this] {
            while (QLocalSocket* socket = server->nextPendingConnection()) {
                QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { answer(socket); });
                answer(socket);
            }
        });
    }

    void answer(QLocalSocket* socket)
    {
        if (!socket->canReadLine())
            return;
        if (socket->readLine() != kRaise) {
            socket->disconnectFromServer();
            return;
        }
        const bool shown = raise && raise();
        ++served;
        socket->write(shown ? kRaised : kHidden);
        socket->flush();
        socket->disconnectFromServer();
    }
};

SingleInstance::SingleInstance(const QString& name, int waitMs) : d_(std::make_unique<Impl>(name))
{
    const QDeadlineTimer deadline(waitMs);
    for (;;) {
        if (d_->lock.tryLock(0)) {
            d_->outcome = Outcome::First;
            d_->listen(name);
            static const bool registered = std::atexit(releaseAtExit) == 0;
            Q_UNUSED(registered);
            g_holder = this;
            return;
        }
        if (d_->lock.error() != QLockFile::LockFailedError) {
            qWarning("Can't make the lock %s; running without it", qUtf8Printable(lockPath(name)));
            d_->outcome = Outcome::First;
            return;
        }
        if (const std::optional<Outcome> answer = Impl::ask(name, deadline)) {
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
    if (d_->server) {
        d_->server->close();
        d_->server.reset();
    }
    d_->raise = nullptr;
    if (d_->lock.isLocked())
        d_->lock.unlock();
}

int SingleInstance::requestsServed() const
{
    return d_->served;
}

QString SingleInstance::lockPath(const QString& name)
{
    return perUser(name, QStringLiteral(".lock"));
}

QString SingleInstance::serverName(const QString& name)
{
    return perUser(name, QStringLiteral(".socket"));
}

} // namespace sys

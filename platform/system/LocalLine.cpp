#include "platform/system/LocalLine.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QScopeGuard>
#include <QStandardPaths>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace sys::localline {

namespace {

// A local socket's address holds 108 bytes with the path's end, and Qt 6.4
// keeps one more back; it first makes the socket as "<folder>/XXXXXX/s" and
// then moves it in place, so the folder's path has 9 bytes fewer.
constexpr qsizetype kSocketPathBytes = 106;
constexpr qsizetype kSocketFolderBytes = kSocketPathBytes - 9;

// /tmp itself rather than the environment's temporary folder: TMPDIR may
// differ from one session to the next (ssh, a scheduled job), /tmp is the
// machine's own.
QString shortFolder()
{
    return QStringLiteral("/tmp/keelbook-%1").arg(::getuid());
}

// lstat, so that a link is refused wherever it leads: whoever made it may
// lead it elsewhere at any time.
bool isUsersAlone(const QByteArray& folder)
{
    struct stat st { };
    return ::lstat(folder.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 0777) == 0700;
}

} // namespace

QString perUserPath(const QString& name, const QString& suffix)
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (!runtime.isEmpty())
        return QDir(runtime).filePath(name + suffix);
    return QDir::temp().filePath(name + QLatin1Char('-') + QString::number(::getuid()) + suffix);
}

QString otherFolder()
{
    // Keelbook's own data folder: it lies under the user's home, Keelbook
    // must be able to write there to keep its logs at all, and the folder
    // made in it is the user's alone (makeOtherFolder). Named here
    // rather than taken from the application's data location: that carries
    // the running program's name, and Kindler and Flashwright, which set none
    // of their own, would each look in a folder of their own and never find
    // Keelbook. KEELBOOK_HOME moves it as it moves every file of the suite.
    QString home = qEnvironmentVariable("KEELBOOK_HOME");
    if (home.isEmpty()) {
        QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (data.isEmpty())
            data = QDir::home().filePath(QStringLiteral(".local/share"));
        home = QDir(data).filePath(QStringLiteral("Korvane/Keelbook"));
    }
    return QDir::cleanPath(QDir(home).absoluteFilePath(QStringLiteral("Sockets")));
}

bool makeOtherFolder()
{
    const QString folder = otherFolder();
    if (QFileInfo(folder).isDir())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    // Nobody else needs to see even the names of the sockets in it.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool fitsSocket(const QString& path)
{
    return QFile::encodeName(path).size() <= kSocketPathBytes
        && QFile::encodeName(QFileInfo(path).absolutePath()).size() <= kSocketFolderBytes;
}

QString socketPath(const QString& path)
{
    if (fitsSocket(path))
        return path;
    // Named after the whole path, so that names meant for different folders,
    // programs or machines stay apart here too.
    const QByteArray digest = QCryptographicHash::hash(QFile::encodeName(path), QCryptographicHash::Sha256).toHex();
    return QDir(shortFolder()).filePath(QString::fromLatin1(digest.left(32)));
}

bool makeFolderFor(const QString& socketPath)
{
    const QString folder = QFileInfo(socketPath).absolutePath();
    if (folder == otherFolder())
        return makeOtherFolder();
    if (folder != shortFolder())
        return true;
    // Anyone may make a folder in /tmp: only one that is the user's alone,
    // and no link to elsewhere, may hold the user's sockets. One found open
    // to others is refused rather than closed: whatever was put in it while
    // it was open stays there.
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) == 0) {
        // The umask may have taken bits of its own as well. Nobody else can
        // replace or rename a folder of the user's in /tmp (its sticky bit).
        struct stat st { };
        if (::lstat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid())
            ::chmod(name.constData(), 0700);
    } else if (errno != EEXIST) {
        return false;
    }
    return isUsersAlone(name);
}

bool mayUseFolderOf(const QString& socketPath)
{
    const QString folder = QFileInfo(socketPath).absolutePath();
    return folder != shortFolder() || isUsersAlone(QFile::encodeName(folder));
}

void accept(QLocalServer& server, std::function<void(QLocalSocket*)> serve,
            std::function<void(QLocalSocket*)> arrived)
{
    QLocalServer* const s = &server;
    QObject::connect(s, &QLocalServer::newConnection, s, [s, serve = std::move(serve), arrived = std::move(arrived)] {
        while (QLocalSocket* socket = s->nextPendingConnection()) {
            if (arrived)
                arrived(socket);
            // A request served here may run the event loop again (a close
            // request's Exit asks its questions), and the connection may go
            // inside that loop. Qt runs a deletion asked for inside a loop
            // in that loop, and serving runs inside the socket's own
            // readyRead, whose emitting code Qt goes on with once the
            // request returns: the socket is freed only once no request
            // runs on it.
            struct Use {
                int serving = 0;
                bool gone = false;
            };
            const auto use = std::make_shared<Use>();
            const QPointer<QLocalSocket> guard(socket);
            auto run = [serve, guard, use] {
                ++use->serving;
                const auto done = qScopeGuard([guard, use] {
                    if (--use->serving == 0 && use->gone && guard)
                        guard->deleteLater();
                });
                serve(guard);
            };
            QObject::connect(socket, &QLocalSocket::disconnected, socket, [socket, use] {
                use->gone = true;
                if (use->serving == 0)
                    socket->deleteLater();
            });
            QObject::connect(socket, &QLocalSocket::readyRead, socket, run);
            run();
        }
    });
}

bool takeRequest(QLocalSocket* socket, const QByteArray& request)
{
    if (!socket->canReadLine())
        return false;
    if (socket->readLine() != request) {
        socket->disconnectFromServer();
        return false;
    }
    return true;
}

} // namespace sys::localline

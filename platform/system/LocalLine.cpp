#include "platform/system/LocalLine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <unistd.h>

namespace sys::localline {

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

void accept(QLocalServer& server, std::function<void(QLocalSocket*)> serve,
            std::function<void(QLocalSocket*)> arrived)
{
    QLocalServer* const s = &server;
    QObject::connect(s, &QLocalServer::newConnection, s, [s, serve = std::move(serve), arrived = std::move(arrived)] {
        while (QLocalSocket* socket = s->nextPendingConnection()) {
            if (arrived)
                arrived(socket);
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [serve, socket] { serve(socket); });
            serve(socket);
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

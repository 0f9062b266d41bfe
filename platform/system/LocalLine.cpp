#include "platform/system/LocalLine.h"

#include <QDir>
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

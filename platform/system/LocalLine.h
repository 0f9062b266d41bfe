#pragma once
// The layer's one-line local servers (a later copy asking the running one
// to come to the front, a program asked to close): each connection sends one
// request line, and the listener answers it on the same connection.
#include <QByteArray>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace sys::localline {

// A name of the user's own: in the user's run-time folder, or, without one,
// in the shared temporary folder with the user id in it.
QString perUserPath(const QString& name, const QString& suffix = QString());

// The folder of the user's own where a listener goes when the run-time folder
// can't hold its socket (a read-only mount): "Sockets" in the suite's data
// folder (KEELBOOK_HOME, or Korvane/Keelbook in the user's data folder),
// found alike by every program of the suite, whatever its name. Not created
// here.
QString otherFolder();
// Creates the other folder, for its owner alone, when it is missing; false
// when it can't be made.
bool makeOtherFolder();

// Hands every connection the server takes to serve, when it comes and
// whenever more of it arrives; arrived, when given, sees each connection
// first. A connection is deleted once it has gone.
void accept(QLocalServer& server, std::function<void(QLocalSocket*)> serve,
            std::function<void(QLocalSocket*)> arrived = {});

// Reads the connection's line once it is whole: true when it is the request;
// a connection that sent any other line is ended. False while the line is
// not whole yet.
bool takeRequest(QLocalSocket* socket, const QByteArray& request);

} // namespace sys::localline

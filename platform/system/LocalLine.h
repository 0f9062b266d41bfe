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

// Whether a socket can have the path: Qt takes one of at most 106 bytes,
// whose folder has at most 97 (it makes the socket in a folder of its own
// beside it first).
bool fitsSocket(const QString& path);
// The path a socket meant for the path given goes by: that path where it
// fits; else a short one, named after it, in a folder of the user's own under
// /tmp, which every program of the user on this machine finds alike, so that
// whoever listens and whoever asks meet there.
QString socketPath(const QString& path);
// Makes the folder a socket path of socketPath lies in, where that is the
// other folder or the folder under /tmp (the others are the user's or the
// program's own, and there already); false where it can't be made the user's
// alone. The folder under /tmp is made for the user alone (0700); one found
// there is taken only as mayUseFolderOf takes it, never mended.
bool makeFolderFor(const QString& socketPath);
// Whether a socket of socketPath may be listened at or connected to: every
// folder does but the one under /tmp, which only while it is a folder (no
// link) of the user's own that nobody else may enter (0700). Anyone may make
// that folder first, and whoever can write in it could listen there in the
// place of the user's own program; a refused folder is as one that can hold
// no socket.
bool mayUseFolderOf(const QString& socketPath);

// Hands every connection the server takes to serve, when it comes and
// whenever more of it arrives; arrived, when given, sees each connection
// first. A connection is deleted once it has gone and no serve on it runs
// (a serve may run the event loop again, and the connection go inside it).
void accept(QLocalServer& server, std::function<void(QLocalSocket*)> serve,
            std::function<void(QLocalSocket*)> arrived = {});

// Reads the connection's line once it is whole: true when it is the request;
// a connection that sent any other line is ended. False while the line is
// not whole yet.
bool takeRequest(QLocalSocket* socket, const QByteArray& request);

} // namespace sys::localline

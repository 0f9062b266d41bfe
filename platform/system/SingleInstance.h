#pragma once
// One running copy of a program per user. The copy that runs holds a lock
// file in the user's run-time folder, taken before it does anything else, so
// two copies started at the same instant cannot both run; and, after it, one
// in a shared folder the program names, which every copy of the user's on
// this machine finds alike whatever run-time folder its environment gives
// (a desktop session's, or none over ssh or from a scheduled job). Where
// only one of the two folders can hold a lock (a read-only mount), that one
// alone is held. It listens on a local socket beside each lock it holds,
// through which a later copy asks it to bring its window to the front. A
// lock left by a copy that died (its process is gone) is taken over, never
// waited for, however old it is.
#include <QString>

#include <functional>
#include <memory>

namespace sys {

class SingleInstance {
public:
    enum class Outcome {
        First, // this copy holds the lock and runs
        Raised, // another copy runs and brought a window of its own to the front
        NothingShown, // another copy runs with no window to show (it works unseen)
        Unreachable, // another copy holds the lock and did not answer within the wait
    };

    // Takes the lock of the name, or asks the copy that holds it to come to
    // the front, for up to waitMs (a copy that has just taken the lock may
    // not listen yet; one that is ending lets the lock go, and this copy then
    // takes it). Blocks: call it before the event loop runs. The lock of
    // sharedFolder (none when empty) carries this machine's name, so that
    // machines sharing the folder never stop each other. A lock that can't
    // be made in either folder leaves this copy running unguarded, as First:
    // an update must not be refused for that.
    SingleInstance(const QString& name, int waitMs, const QString& sharedFolder = QString());
    // Lets the lock go; a program that ends through std::exit
    // (sys::endProgram) lets it go as well.
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    Outcome outcome() const;
    // First only: a later copy's request calls raise, which brings the
    // program's window to the front and says whether it had one to show.
    // Until it is set, requests are answered as NothingShown.
    void serve(std::function<bool()> raise);
    // Lets the locks go now: the sockets first, so a later copy never finds
    // a lock free and the old copy still listening.
    void release();
    // Tests: the requests answered so far.
    int requestsServed() const;

    // Where the lock and the socket of a name are: in the user's run-time
    // folder, or in the shared folder given, with this machine's name. A
    // socket's path has a length limit: where the name would pass it, the
    // socket has the machine's name made short, or, where the folder's own
    // path is too long, lies in a folder of the user's under /tmp (see
    // localline::socketPath); every copy on the machine finds it alike.
    static QString lockPath(const QString& name, const QString& folder = QString());
    static QString serverName(const QString& name, const QString& folder = QString());

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace sys

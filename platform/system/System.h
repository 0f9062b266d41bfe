#pragma once
// Operating-system services: ending the program through one function tests can
// intercept, process priority (best effort, never real-time scheduling),
// opening files and addresses, starting programs with argument lists, and
// one program asking another to close.
#include <QString>
#include <QStringList>
#include <functional>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

class QWidget;

namespace sys {

// Priority classes as the program names them.
enum PriorityClass { Idle = 64, Normal = 32, High = 128, RealTime = 256 };

// Ends the program: runs the handler when one is set (tests throw
// ProgramEnded from it), else quits at once with the code.
[[noreturn]] void endProgram(int code = 0);
void setEndProgramHandler(std::function<void(int)> handler);

// Thrown by the test handler so the code after an end is not run. It is not
// an std::exception, so no handler of failures stops a program end.
struct ProgramEnded {
    int code = 0;
};

// Runs a step and reports a failure to onFailure instead of passing it on;
// true when the step went through. Failures are std::exceptions (the
// database layer's, the run time's, a bar's unknown key); a program end
// passes through.
template <class Step, class OnFailure>
bool runReporting(Step&& step, OnFailure&& onFailure)
{
    try {
        step();
        return true;
    } catch (const std::exception& error) {
        onFailure(error);
        return false;
    }
}

// The same with nothing to report: the failure is passed over.
template <class Step>
bool attempt(Step&& step)
{
    return runReporting(std::forward<Step>(step), [](const std::exception&) {});
}

// Sets the priority class of a process (pid 0: this process) as far as the
// system allows, and returns the class read back (0 when the process can't
// be reached). Raising above normal needs privileges; without them the class
// stays as it was.
int setProcessPriority(qint64 pid, int priorityClass);
int processPriority(qint64 pid);

// Opens a file, folder or address with the desktop's default program.
bool shellOpen(const QString& pathOrUrl);
// Starts a program detached with an argument list (never through a shell).
// False when it could not be started (no such file, not a program this
// machine runs, a folder that lets nothing run), with the system's reason in
// why.
bool startProgram(const QString& program, const QStringList& arguments, qint64* pid = nullptr,
                  QString* why = nullptr);

// Keeps a control from showing a context menu, and gives it back its own.
// Null controls are passed over.
void noContextMenu(QWidget* control);
void restoreContextMenu(QWidget* control);

// One program asks another to close by the title the other passes to its
// updater (Keelbook passes "Korvane Keelbook"). Each program listens under
// that title, once per user: the name is a socket in the user's run-time
// folder, or, where that folder can't hold it (a read-only mount), in a
// folder of the suite's data folder (see closeServerNames). A request closes
// the program as its own Exit does, questions included; a program that stays
// open says so, and is never killed.
//
// The exchange: the asker writes "close\n". The program either ends (the
// connection goes with it) or answers one line and stays open: "open\n"
// when its Exit was declined, "busy\n" when it was in no state to begin
// one. An asker that reads any line as "stays open" understands both.
class CloseListener {
public:
    // Listens at once, under the first of closeServerNames that can hold its
    // socket; a stale socket of an ended program is replaced, a live one
    // under any of the names is left to its owner (isListening() is then
    // false, as it is where no name can hold a socket). While
    // busy answers true, or while another request runs, a request is
    // answered "busy" and onRequest is not called.
    CloseListener(const QString& title, std::function<void()> onRequest, std::function<bool()> busy = {});
    ~CloseListener();
    CloseListener(const CloseListener&) = delete;
    CloseListener& operator=(const CloseListener&) = delete;

    bool isListening() const;
    // True while onRequest runs for an asker that no longer waits for the
    // answer (it gave up, ran out of time or ended), from the moment it went,
    // even before the event loop has read that its connection closed; so
    // also from the start for one that gave up before its request was read.
    // Whatever the program was asking its user meanwhile, nobody is left to
    // hand over to.
    bool requestWithdrawn() const;
    // Tests: the code of a program end raised while a request ran; the
    // request stops there and the asking side sees the program go.
    std::optional<int> ended() const;
    // Tests: how many requests have been read and dealt with (answered busy,
    // or onRequest called and returned).
    int requestsRead() const;
    // Tests: how many connections the listener has taken, with or without a
    // request on them.
    int connectionsTaken() const;
    // Tests: how many of those connections the listener still holds (not yet
    // freed); one that went is freed once no request runs on it.
    int connectionsHeld() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The socket name of the listener of a title in the user's run-time folder
// (where that path is too long for a socket, a short one under /tmp, see
// localline::socketPath).
QString closeServerName(const QString& title);
// Every name a listener of the title may take, in the order a listener tries
// them and an asker looks: the run-time folder's, then one in the suite's
// data folder.
QStringList closeServerNames(const QString& title);
// Asks the program listening under the title to close and waits up to
// timeoutMs for it to end. True when it ended; false when none listens, it
// answered that it stays open, or the time ran out. Blocks: call it where no
// event loop needs to run meanwhile (another program, or another thread).
bool requestClose(const QString& title, int timeoutMs);

// Tests: record instead of doing (shellOpen / startProgram). shellOpen records
// the path or address as the program, with no arguments.
struct Started { QString program; QStringList arguments; };
void setRecording(bool on);
// What a recorded shellOpen answers (true unless set): false stands for a
// desktop that has no program for the file or address.
void setShellOpenResult(bool opened);
const QList<Started>& started();
void clearStarted();

} // namespace sys

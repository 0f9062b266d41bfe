#pragma once
// The asking side of a close request (see requestClose in System.h) without
// blocking: the answer comes from the event loop, so a window can show the
// wait and let the user give up.
#include <QString>

#include <functional>
#include <memory>

namespace sys {

class CloseRequest {
public:
    enum class Outcome {
        NotListening,  // nobody listens under the title: not running
        Closed,        // it ended
        StaysOpen,     // it answered that it stays open (its Exit was declined)
        TimedOut,      // it neither ended nor answered in time
        Busy,          // it answered that it could not begin its Exit (a window
                       // of its own waits for its user) and stays open
    };
    // Asks the program listening under the title to close, as its own Exit
    // does, and calls onDone once with the outcome, always later from the
    // event loop (never from here). Running out of time, or destroying the
    // request, withdraws it at once: the program asked sees the asker gone
    // (CloseListener::requestWithdrawn) and may yet stay open. Destroying
    // the request calls nothing more.
    CloseRequest(const QString& title, int timeoutMs, std::function<void(Outcome)> onDone);
    ~CloseRequest();
    CloseRequest(const CloseRequest&) = delete;
    CloseRequest& operator=(const CloseRequest&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace sys

#pragma once
// Waiting on the event loop for what a test expects, as long as a busy
// machine may need.
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

namespace testsupport {

// Runs the event loop until done() holds or ms, stretched by kbWaitScale(),
// have passed; whether done() holds.
template <class F>
bool waitFor(F done, int ms = 20000)
{
    const QDeadlineTimer deadline(qint64(ms * kbWaitScale()));
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace testsupport

// The asking side's request and the listener, both in this process over a
// real local socket: what the listener answers comes back as the outcome, a
// busy program is never asked to begin its Exit, and a listener sees an
// asker that gave up while its request ran.
#include "platform/system/CloseRequest.h"
#include "platform/system/System.h"
#include "tests/support/Wait.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <QUuid>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

using namespace sys;
using Outcome = CloseRequest::Outcome;

namespace {

QString freshTitle()
{
    return QStringLiteral("Keelbook close test ") + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

// Asks once and waits for the outcome; none when it never came.
std::optional<Outcome> ask(const QString& title, int timeoutMs = 20000)
{
    std::optional<Outcome> outcome;
    const CloseRequest request(title, timeoutMs, [&](Outcome o) { outcome = o; });
    testsupport::waitFor([&] { return outcome.has_value(); });
    return outcome;
}

} // namespace

TEST(CloseRequestAnswers, EachAnswerOfTheProgramAskedIsItsOwnOutcome)
{
    struct Case {
        const char* what;
        bool busy;
        bool ends;
        Outcome outcome;
        int requests; // how often the program began its Exit
    } cases[] = {
        {"Exit declined", false, false, Outcome::StaysOpen, 1},
        {"Exit ended it", false, true, Outcome::Closed, 1},
        {"a window waits for its user", true, false, Outcome::Busy, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString title = freshTitle();
        int requests = 0;
        CloseListener listener(
            title,
            [&] {
                ++requests;
                if (c.ends)
                    endProgram(5);
            },
            [&] { return c.busy; });
        ASSERT_TRUE(listener.isListening());
        EXPECT_EQ(ask(title), c.outcome);
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(listener.requestsRead(), 1);
        EXPECT_EQ(listener.ended().has_value(), c.ends);
    }
    EXPECT_EQ(ask(freshTitle()), Outcome::NotListening);
}

// An asker of the blocking kind, or one built before "busy" was said, reads
// any line as a program that stays open; this asker reads a line it does not
// know the same way.
TEST(CloseRequestAnswers, AnyLineIsAProgramThatStaysOpen)
{
    const QString title = freshTitle();
    CloseListener busy(
        title, [] { ADD_FAILURE() << "a busy program began its Exit"; }, [] { return true; });
    ASSERT_TRUE(busy.isListening());
    std::atomic<bool> finished {false};
    bool closed = true;
    std::thread asker([&] {
        closed = requestClose(title, 20000);
        finished = true;
    });
    testsupport::waitFor([&] { return finished.load(); });
    asker.join();
    EXPECT_FALSE(closed) << "the blocking asker takes busy for open";

    const QString other = freshTitle();
    QLocalServer server;
    ASSERT_TRUE(server.listen(closeServerName(other)));
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
        QLocalSocket* s = server.nextPendingConnection();
        QObject::connect(s, &QLocalSocket::readyRead, s, [s] {
            if (s->canReadLine() && s->readLine() == "close\n")
                s->write("not now\n");
        });
    });
    EXPECT_EQ(ask(other), Outcome::StaysOpen);
}

// The first request's Exit asks its user; a second request meanwhile must
// not run the Exit again under the first.
TEST(CloseRequestAnswers, ASecondRequestWhileOneRunsIsAnsweredBusy)
{
    const QString title = freshTitle();
    int requests = 0;
    std::optional<Outcome> second;
    CloseListener listener(title, [&] {
        ++requests;
        second = ask(title);
    });
    ASSERT_TRUE(listener.isListening());
    EXPECT_EQ(ask(title), Outcome::StaysOpen);
    EXPECT_EQ(second, Outcome::Busy);
    EXPECT_EQ(requests, 1);
}

// While the program asks its user, the asker may give up: Cancel drops the
// request, a wait that runs out drops it too. The listener sees it go while
// the request still runs, and only then; one that gave up before its request
// was read is seen gone from the start, though the event loop has not yet
// read that its connection closed.
//
// How long the listener takes to read the request decides nothing: a wait
// that runs out before it is seen from the start, one that runs out later is
// seen while the request runs. Each case waits until the listener is done
// with the request and the asker has its outcome, in either order.
TEST(CloseRequestWithdrawal, AnAskerThatGivesUpIsSeenWhileItsRequestRuns)
{
    enum class GivesUp { Never, Cancels, CancelsUnread, TimesOut };
    struct Case {
        const char* what;
        GivesUp how;
        int timeoutMs;
        std::optional<Outcome> outcome;
        std::optional<bool> withdrawnAtFirst; // none: either, by the order the two came in
    } cases[] = {
        {"waits for the answer", GivesUp::Never, 20000, Outcome::StaysOpen, false},
        {"cancels while it runs", GivesUp::Cancels, 20000, std::nullopt, false},
        {"cancels before it is read", GivesUp::CancelsUnread, 20000, std::nullopt, true},
        {"runs out of time", GivesUp::TimesOut, 300, Outcome::TimedOut, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString title = freshTitle();
        std::optional<CloseRequest> request;
        std::optional<Outcome> outcome;
        int requests = 0;
        bool served = false;
        bool withdrawnAtFirst = false;
        bool withdrawnLater = false;
        CloseListener listener(title, [&] {
            ++requests;
            // As a question would: the event loop runs until the user answers.
            withdrawnAtFirst = listener.requestWithdrawn();
            if (c.how == GivesUp::Cancels)
                request.reset();
            if (c.how != GivesUp::Never)
                withdrawnLater = testsupport::waitFor([&] { return listener.requestWithdrawn(); });
            served = true;
        });
        ASSERT_TRUE(listener.isListening());
        request.emplace(title, c.timeoutMs, [&](Outcome o) { outcome = o; });
        // Gone with its line written and no turn of the event loop between:
        // the listener finds the line and the closed connection together.
        if (c.how == GivesUp::CancelsUnread)
            request.reset();
        EXPECT_TRUE(testsupport::waitFor([&] { return served && (outcome.has_value() || !c.outcome); }));
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(listener.requestsRead(), 1);
        EXPECT_EQ(outcome, c.outcome);
        if (c.withdrawnAtFirst) {
            EXPECT_EQ(withdrawnAtFirst, *c.withdrawnAtFirst);
        }
        EXPECT_EQ(withdrawnLater, c.how != GivesUp::Never);
        EXPECT_FALSE(listener.requestWithdrawn()) << "no request runs any more";
        request.reset();
    }
}

// The request's line comes after the listener took the connection, so the
// request runs inside the connection's own readyRead. The asker gives up
// while the program's question runs its event loop, and the question is
// answered only after the connection went: the listener must still be whole
// once the question returns, and serve the next request. (Run with freed
// memory filled, a connection freed under the question crashes here.)
TEST(CloseRequestWithdrawal, AQuestionAnsweredAfterItsAskerWentLeavesTheListenerWhole)
{
    enum class GivesUp { Aborts, Disconnects, Deleted };
    const struct {
        const char* what;
        GivesUp how;
    } cases[] = {
        {"the asker's connection is reset", GivesUp::Aborts},
        {"the asker closes its connection", GivesUp::Disconnects},
        {"the asker is deleted", GivesUp::Deleted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString title = freshTitle();
        std::optional<QLocalSocket> asker;
        int requests = 0;
        bool withdrawn = false;
        std::unique_ptr<CloseListener> listener;
        listener = std::make_unique<CloseListener>(title, [&] {
            if (++requests > 1)
                return; // the second request, once the first is over
            // The question: an event loop of its own, as a message box's.
            // The asker gives up at its first turn; the loop goes on until
            // the listener sees that, and for some turns more, in which Qt
            // reads that the connection closed.
            QEventLoop question;
            int turnsAfter = 50;
            QTimer turn;
            QObject::connect(&turn, &QTimer::timeout, &question, [&] {
                if (asker) {
                    switch (c.how) {
                    case GivesUp::Aborts: asker->abort(); break;
                    case GivesUp::Disconnects: asker->disconnectFromServer(); break;
                    case GivesUp::Deleted: break;
                    }
                    asker.reset();
                }
                withdrawn = withdrawn || listener->requestWithdrawn();
                if (withdrawn && --turnsAfter == 0)
                    question.quit();
            });
            turn.start(0);
            question.exec();
        });
        ASSERT_TRUE(listener->isListening());
        asker.emplace();
        asker->connectToServer(closeServerName(title));
        ASSERT_TRUE(asker->waitForConnected(int(10000 * testsupport::kbWaitScale())));
        ASSERT_TRUE(testsupport::waitFor([&] { return listener->connectionsTaken() == 1; }));
        asker->write("close\n");
        asker->flush();
        ASSERT_TRUE(testsupport::waitFor([&] { return listener->requestsRead() == 1; }));
        EXPECT_EQ(requests, 1);
        EXPECT_TRUE(withdrawn);
        // The connection that went under the question is freed once the
        // request is over, not kept by the listener until the program ends.
        EXPECT_TRUE(testsupport::waitFor([&] { return listener->connectionsHeld() == 0; }))
            << listener->connectionsHeld() << " connection(s) still held";
        // Let whatever the question left behind run, then ask again.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(ask(title), Outcome::StaysOpen);
        EXPECT_EQ(requests, 2);
        EXPECT_TRUE(testsupport::waitFor([&] { return listener->connectionsHeld() == 0; }));
    }
}

/*
 * Tests the sys layer's program ending, process priority, program starting and close requests.
 * endProgram throws a ProgramEnded that carries the exit code and that passes through the failure
 * handlers runReporting and attempt. The death tests check that the process really exits with that
 * code. Priority classes are checked against nice values and the scheduler policy, starting is
 * checked with the recorder on and off, and close requests are checked between a CloseListener and
 * requestClose.
 */
#include "platform/system/System.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace sys;

namespace {

int niceOfThread(pid_t tid)
{
    // getpriority can legitimately return -1, so errno is cleared first; a caller can then tell a
    // nice of -1 from a failure.
    errno = 0;
    return ::getpriority(PRIO_PROCESS, id_t(tid));
}

// ---- ending the program

TEST(SystemEndProgram, HandlerUnwindsWithTheCode)
{
    bool after = false;
    try {
        // The throw skips the next line, so after stays false whenever the code is delivered.
        endProgram(3);
        after = true;
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.code, 3);
    }
    EXPECT_FALSE(after);
    // The call with no argument throws as well.
    EXPECT_THROW(endProgram(), ProgramEnded);
}

// A handler of failures reports errors and never stops a program end, not
// even one that catches every std::exception.
TEST(SystemEndProgram, PassesThroughEveryHandlerOfFailures)
{
    QStringList reported;
    const auto report = [&](const std::exception& e) { reported << QString::fromUtf8(e.what()); };
    EXPECT_FALSE(runReporting([] { throw std::runtime_error("disk full"); }, report));
    EXPECT_EQ(reported, QStringList({"disk full"}));
    EXPECT_TRUE(runReporting([] {}, report));
    EXPECT_FALSE(attempt([] { throw std::out_of_range("no such item"); }));

    reported.clear();
    // A ProgramEnded escapes both wrappers, and the report callback never sees it, which is why
    // reported stays empty.
    EXPECT_THROW(runReporting([] { endProgram(4); }, report), ProgramEnded);
    EXPECT_THROW(attempt([] { endProgram(4); }), ProgramEnded);
    EXPECT_TRUE(reported.isEmpty());
    bool swallowed = false;
    try {
        try {
            endProgram(5);
        } catch (const std::exception&) {
            swallowed = true;
        }
    } catch (const ProgramEnded& e) {
        EXPECT_EQ(e.code, 5);
    }
    EXPECT_FALSE(swallowed);
}

TEST(SystemEndProgramDeathTest, EndsTheProcessWithTheCode)
{
    // The threadsafe style re-runs the test binary for each death test, so threads started by
    // other tests do not affect the forked child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Without a handler, and with one that returns: the program still ends.
    EXPECT_EXIT(
        {
            setEndProgramHandler(nullptr);
            endProgram(7);
        },
        ::testing::ExitedWithCode(7), "");
    // Even a handler that returns cannot stop the exit; its stderr line is matched to show it ran
    // with code 4.
    EXPECT_EXIT(
        {
            setEndProgramHandler([](int code) { std::fprintf(stderr, "handler saw %d\n", code); });
            endProgram(4);
        },
        ::testing::ExitedWithCode(4), "handler saw 4");
}

// ---- process priority

class SystemPriority : public ::testing::Test {
protected:
    // Resetting can fail without the right to raise priority, so each test must accept whatever
    // class it starts in.
    void TearDown() override
    {
        // Leave the test program as it started, when allowed to.
        setProcessPriority(0, Normal);
    }
};

TEST_F(SystemPriority, NormalAndBestEffortRaise)
{
    // A process already below Normal can only get back up as root (effective uid 0); otherwise the
    // checks below would fail.
    if (processPriority(0) != Normal && ::geteuid() != 0)
        GTEST_SKIP() << "started below normal priority without the right to come back";
    EXPECT_EQ(setProcessPriority(0, Normal), Normal);
    EXPECT_EQ(processPriority(0), Normal);

    // Without privileges the raise is refused and the class stays.
    for (int raised : {High, RealTime}) {
        const int got = setProcessPriority(0, raised);
        // A refused raise leaves Normal, and processPriority must agree with whichever value was
        // returned.
        EXPECT_TRUE(got == raised || got == Normal) << got;
        EXPECT_EQ(processPriority(0), got);
        EXPECT_EQ(setProcessPriority(0, Normal), Normal);
    }
    // Real time is never real-time scheduling.
    setProcessPriority(0, RealTime);
    // Even the RealTime class keeps the ordinary time-sharing policy.
    EXPECT_EQ(::sched_getscheduler(0), SCHED_OTHER);
}

TEST_F(SystemPriority, ClassCoversEveryThreadOfTheProcess)
{
    std::mutex m;
    std::condition_variable cv;
    pid_t tid = 0;
    bool done = false;
    // The worker publishes its kernel thread id and then stays alive until done, so its nice value
    // is read while the thread exists.
    std::thread worker([&] {
        std::unique_lock lock(m);
        tid = pid_t(::syscall(SYS_gettid));
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return tid != 0; });
    }
    const int got = setProcessPriority(0, High);
    // High gives every thread a nice of -5. If the raise was refused, the worker must still match
    // the calling thread.
    if (got == High)
        EXPECT_EQ(niceOfThread(tid), -5);
    else
        EXPECT_EQ(niceOfThread(tid), niceOfThread(pid_t(::syscall(SYS_gettid))));
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    worker.join();
}

TEST_F(SystemPriority, AnotherProcessByItsId)
{
    QProcess child;
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();

    EXPECT_EQ(processPriority(pid), Normal);
    EXPECT_EQ(setProcessPriority(pid, Idle), Idle);
    // Idle sets the child's nice to 10, which needs no privilege because it lowers priority.
    EXPECT_EQ(niceOfThread(pid_t(pid)), 10);
    // Coming back up needs privileges; either way the answer is what holds.
    const int back = setProcessPriority(pid, Normal);
    EXPECT_TRUE(back == Normal || back == Idle) << back;
    EXPECT_EQ(processPriority(pid), back);
    // A class the program doesn't know leaves the process as it is.
    EXPECT_EQ(setProcessPriority(pid, 16384), back);

    child.kill();
    child.waitForFinished();
    // Gone: nothing to reach.
    EXPECT_EQ(setProcessPriority(pid, Normal), 0);
    EXPECT_EQ(processPriority(pid), 0);
}

TEST_F(SystemPriority, UnreachableProcessReadsZero)
{
    // -1 and 2^30 (1073741824) are pids that no process can have.
    for (qint64 pid : {qint64(-1), qint64(1) << 30}) {
        EXPECT_EQ(setProcessPriority(pid, High), 0) << pid;
        EXPECT_EQ(processPriority(pid), 0) << pid;
    }
}

// ---- starting programs and opening things

class SystemStart : public ::testing::Test {
protected:
    // The started() list is shared by all tests, so it is emptied before and after each one, and
    // recording is switched back on.
    void SetUp() override { clearStarted(); }
    void TearDown() override
    {
        setRecording(true);
        clearStarted();
    }
};

TEST_F(SystemStart, RecordingKeepsProgramsAndArguments)
{
    qint64 pid = -1;
    EXPECT_TRUE(startProgram("/opt/keelbook/kindler", {"/auto", "a b"}, &pid));
    // While recording, nothing is launched and the pid is written as 0.
    EXPECT_EQ(pid, 0);
    EXPECT_TRUE(shellOpen("https://example.invalid/maps?q=Reef"));
    EXPECT_TRUE(shellOpen("/home/diver/photo.jpg"));
    // Empty targets are refused and not recorded, which leaves exactly three entries.
    EXPECT_FALSE(startProgram("", {}));
    EXPECT_FALSE(shellOpen(""));

    const QList<Started>& s = started();
    ASSERT_EQ(s.size(), 3);
    EXPECT_EQ(s[0].program, "/opt/keelbook/kindler");
    EXPECT_EQ(s[0].arguments, (QStringList{"/auto", "a b"}));
    EXPECT_EQ(s[1].program, "https://example.invalid/maps?q=Reef");
    EXPECT_TRUE(s[1].arguments.isEmpty());
    EXPECT_EQ(s[2].program, "/home/diver/photo.jpg");

    clearStarted();
    EXPECT_TRUE(started().isEmpty());
}

TEST_F(SystemStart, ArgumentsReachTheProgramUntouchedByAnyShell)
{
    setRecording(false);
    testsupport::TempDir dir;
    // Read by a shell, this would name several files, none of them this one.
    const QString name = dir.file("dive 1; touch gone $HOME 'x'");
    qint64 pid = 0;
    ASSERT_TRUE(startProgram("touch", {name}, &pid));
    EXPECT_GT(pid, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(name); }, 5000));
    EXPECT_FALSE(QFileInfo::exists(dir.file("dive")));
    // With recording off, launches are not kept in the list.
    EXPECT_TRUE(started().isEmpty());

    EXPECT_FALSE(startProgram(dir.file("no-such-program"), {}));
}

} // namespace

namespace {

// Runs requestClose on another thread while this one serves the listener.
bool askToClose(const QString& title, const std::function<bool()>& done)
{
    bool result = false;
    std::atomic<bool> finished{false};
    std::thread asker([&] {
        result = requestClose(title, 10000);
        finished = true;
    });
    // The listener is served by this thread's event loop, so events are pumped until the asker has
    // returned and done() holds.
    while (!finished || !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    asker.join();
    return result;
}

} // namespace

TEST(CloseRequests, AProgramThatStaysOpenSaysSoAndOneThatEndsIsGone)
{
    int requests = 0;
    {
        CloseListener staying(QStringLiteral("Keelbook test staying"), [&] { ++requests; });
        ASSERT_TRUE(staying.isListening());
        EXPECT_TRUE(closeServerName(QStringLiteral("Keelbook test staying")).contains(QStringLiteral("Keelbook test staying")));
        // A callback that does not end the program makes requestClose return false.
        EXPECT_FALSE(askToClose(QStringLiteral("Keelbook test staying"), [] { return true; }));
        EXPECT_EQ(requests, 1);
        EXPECT_FALSE(staying.ended());
    }
    CloseListener ending(QStringLiteral("Keelbook test ending"), [] { endProgram(3); });
    ASSERT_TRUE(ending.isListening());
    // The endProgram(3) inside the callback is caught by the listener and kept as ended(), and
    // requestClose reports true.
    EXPECT_TRUE(askToClose(QStringLiteral("Keelbook test ending"), [&] { return ending.ended().has_value(); }));
    EXPECT_EQ(ending.ended(), std::optional<int>(3));

    // A second program of the same title leaves the name to the first.
    CloseListener second(QStringLiteral("Keelbook test ending"), [] {});
    // A second listener with the same title cannot take the name.
    EXPECT_FALSE(second.isListening());
    // Nobody listens under a title no program has.
    EXPECT_FALSE(requestClose(QStringLiteral("Keelbook test nobody"), 1000));
}

// Where the user's run-time folder can't hold a socket (a read-only mount,
// as some sandboxes give), a program listening for close requests listens in
// the suite's data folder instead, and whoever asks it to close finds it
// there: Kindler asks the running Keelbook to close and starts the installer
// only once it has gone. Real processes over real local sockets, each started
// in a mount namespace of its own where a read-only file system covers the
// folder.
#include "platform/system/CloseRequest.h"
#include "platform/system/System.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>

#include <memory>
#include <optional>
#include <thread>

using namespace kindlerrig;

namespace {

const QString Installer = QStringLiteral("/download.php?f=/rel110/KCI101beta.1.1.0.exe");
// The installer: it writes down that it ran.
const QByteArray FakeInstaller = "#!/bin/sh\necho \"$0\" >> \"$KB_INSTALLER_LOG\"\n";

QString binary(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

std::string str(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

// A program that listens for close requests as Keelbook does, under a title
// of the test's own, started through the wrapper: it ends when asked, or,
// "hold", writes "asked" and ends once a line comes on its input.
struct Listener {
    Listener(const QString& title_, const QStringList& wrapper, const QProcessEnvironment& environment,
             const QString& how = QStringLiteral("close"))
        : title(title_)
    {
        process.setProcessEnvironment(environment);
        startThrough(process, wrapper, binary(QStringLiteral("kindler_test_caller")), {title, how});
        // It says so once it listens, or ends with 3 when it can't.
        testsupport::waitFor([&] { return process.canReadLine() || process.state() == QProcess::NotRunning; }, 30000);
        listening = process.canReadLine() && process.readLine().startsWith("listening ");
    }
    ~Listener()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
    // Ended with code 0 within the wait.
    bool endedAsAsked()
    {
        if (!testsupport::waitFor([&] { return process.state() == QProcess::NotRunning; }, 60000))
            return false;
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // Ended, on its own, with the code.
    std::optional<int> endedWith()
    {
        if (!testsupport::waitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)
            || process.exitStatus() != QProcess::NormalExit)
            return std::nullopt;
        return process.exitCode();
    }
    bool running() { return process.state() != QProcess::NotRunning && !process.waitForFinished(200); }
    QString plusTitle() const { return QString(title).replace(QLatin1Char(' '), QLatin1Char('+')); }

    QString title;
    QProcess process;
    bool listening = false;
};

class CloseWhereTheRunTimeFolderIsReadOnly : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This process asks in the same folders as the programs it starts.
        savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        savedHome_ = qgetenv("KEELBOOK_HOME");
        const QString runtime = home_.file(QStringLiteral("runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        ASSERT_TRUE(QDir().mkpath(dataHome()));
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("KEELBOOK_HOME", dataHome().toUtf8());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KEELBOOK_SERVER"), rig.server.base());
        environment.insert(QStringLiteral("KB_INSTALLER_LOG"), home_.file(QStringLiteral("installer.log")));
        runtimeReadOnly = readOnlyFolders({QStringLiteral("XDG_RUNTIME_DIR")}, environment);
        if (runtimeReadOnly.isEmpty())
            GTEST_SKIP() << "this system lets no test cover a folder with a read-only file system";
    }
    void TearDown() override
    {
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        qputenv("KEELBOOK_HOME", savedHome_);
    }

    QString dataHome() const { return home_.file(QStringLiteral("home")); }
    static QString freshTitle()
    {
        return QStringLiteral("Korvane Keelbook ") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }
    QStringList installerRuns() const
    {
        QFile log(home_.file(QStringLiteral("installer.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    Rig rig;
    QProcessEnvironment environment;
    QStringList runtimeReadOnly;

private:
    testsupport::TempDir home_;
    QByteArray savedRuntime_, savedHome_;
};

} // namespace

// Keelbook's stand-in listens in "Sockets" of the suite's data folder, and
// each asker finds it there and closes it: Kindler, under the same read-only
// folder, as it hands over an installer, which starts only once the program
// has gone; and a program whose own run-time folder holds a socket left by
// one that ended, which it looks in first.
TEST_F(CloseWhereTheRunTimeFolderIsReadOnly, AProgramListensInTheSuitesDataFolderAndIsAskedToCloseThere)
{
    rig.server.route(SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes|1"});
    rig.server.route(Installer, {200, FakeInstaller});
    enum class Asker { Kindler, Blocking, EventLoop };
    struct Case {
        const char* name;
        Asker asker;
    };
    const Case cases[] = {
        {"Kindler hands an installer over", Asker::Kindler},
        {"asked and waited for, past a stale socket", Asker::Blocking},
        {"asked from an event loop, past a stale socket", Asker::EventLoop},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.clearRequests();
        const QString title = freshTitle();
        const QString socket = QDir(dataHome()).filePath(QStringLiteral("Sockets/") + title);
        if (c.asker != Asker::Kindler) {
            // One that listened where nothing covers the folder, and died.
            Listener died(title, {}, environment);
            ASSERT_TRUE(died.listening);
            died.process.kill();
            ASSERT_TRUE(died.process.waitForFinished(30000));
            ASSERT_TRUE(QFileInfo::exists(sys::closeServerName(title))) << "a socket nobody answers";
        }

        Listener keelbook(title, runtimeReadOnly, environment);
        ASSERT_TRUE(keelbook.listening) << "it listens although the run-time folder can't hold its socket";
        EXPECT_EQ(str(sys::closeServerNames(title)), str({sys::closeServerName(title), socket}));
        EXPECT_TRUE(QFileInfo(socket).exists()) << socket.toStdString();
        EXPECT_EQ(QFileInfo(QFileInfo(socket).absolutePath()).permissions()
                      & (QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup),
                  QFile::Permissions())
            << "the folder is its user's alone";

        switch (c.asker) {
        case Asker::Kindler: {
            QProcess kindler;
            kindler.setProcessEnvironment(environment);
            startThrough(kindler, runtimeReadOnly, binary(QStringLiteral("kindler_test_driver")),
                         softwareLine(0, keelbook.plusTitle()).split(QLatin1Char(' ')));
            ASSERT_TRUE(kindler.waitForStarted(30000));
            EXPECT_TRUE(testsupport::waitFor([&] { return kindler.state() == QProcess::NotRunning; }, 60000));
            const QByteArray said = kindler.readAllStandardOutput();
            EXPECT_EQ(said.toStdString(), ("box " + T(23) + QLatin1Char('\n')).toStdString())
                << "the release is kept, and nothing says Keelbook is still open";
            EXPECT_TRUE(keelbook.endedAsAsked());
            ASSERT_TRUE(testsupport::waitFor([&] { return !installerRuns().isEmpty(); }, 30000));
            EXPECT_EQ(installerRuns().size(), 1);
            break;
        }
        case Asker::Blocking: {
            bool closed = false;
            std::thread asker([&] { closed = sys::requestClose(title, int(30000 * testsupport::kbWaitScale())); });
            asker.join();
            EXPECT_TRUE(closed);
            EXPECT_TRUE(keelbook.endedAsAsked());
            break;
        }
        case Asker::EventLoop: {
            std::optional<sys::CloseRequest::Outcome> outcome;
            const sys::CloseRequest request(title, int(30000 * testsupport::kbWaitScale()),
                                            [&](sys::CloseRequest::Outcome o) { outcome = o; });
            ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }, 60000));
            EXPECT_EQ(*outcome, sys::CloseRequest::Outcome::Closed);
            EXPECT_TRUE(keelbook.endedAsAsked());
            break;
        }
        }
    }
}

// A second program of the same title, under the same read-only folder,
// leaves the name to the first, which still answers; where no folder can
// hold the socket (the data folder read-only too), the program listens
// nowhere, and an asker can't tell it from none: Kindler would go on as for
// a program not running.
TEST_F(CloseWhereTheRunTimeFolderIsReadOnly, OneProgramPerTitleAndNoneWhereNoFolderCanHoldItsSocket)
{
    const QString title = freshTitle();
    Listener first(title, runtimeReadOnly, environment, QStringLiteral("hold"));
    ASSERT_TRUE(first.listening);
    {
        Listener second(title, runtimeReadOnly, environment);
        EXPECT_FALSE(second.listening);
        EXPECT_EQ(second.endedWith(), std::optional<int>(3)) << "it does not listen";
    }
    std::optional<sys::CloseRequest::Outcome> outcome;
    {
        const sys::CloseRequest request(title, int(30000 * testsupport::kbWaitScale()),
                                        [&](sys::CloseRequest::Outcome o) { outcome = o; });
        ASSERT_TRUE(testsupport::waitFor([&] { return first.process.canReadLine(); }, 60000));
        EXPECT_EQ(first.process.readLine(), "asked\n") << "the first was asked";
        first.process.write("\n");
        ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }, 60000));
    }
    EXPECT_EQ(outcome, std::optional(sys::CloseRequest::Outcome::Closed));
    EXPECT_TRUE(first.endedAsAsked());

    const QStringList nowhere =
        readOnlyFolders({QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("KEELBOOK_HOME")}, environment);
    if (nowhere.isEmpty())
        return;
    Listener none(title, nowhere, environment);
    EXPECT_FALSE(none.listening);
    EXPECT_EQ(none.endedWith(), std::optional<int>(3));
    outcome.reset();
    const sys::CloseRequest request(title, int(30000 * testsupport::kbWaitScale()),
                                    [&](sys::CloseRequest::Outcome o) { outcome = o; });
    ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }, 60000));
    EXPECT_EQ(outcome, std::optional(sys::CloseRequest::Outcome::NotListening));
}

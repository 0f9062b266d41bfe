// One Kindler per user at a time, with real Kindler processes against the
// local server: a second one, whatever its command line, downloads nothing
// and starts nothing while the first hands over, so the installer the first
// kept is started once and never rewritten; it says one runs when nothing of
// the first can come to the front; and a lock left by a Kindler that died
// does not stop the next.
#include "kindler/KindlerProgram.h"
#include "kindler/Resources.h"
#include "kindler/UpdateCheck.h"
#include "platform/system/SingleInstance.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/support/PrivateTmp.h"
#include "tests/support/Wait.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QSysInfo>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <utility>

using namespace kindlerrig;
using testsupport::HttpResponse;

namespace {

const QString Installer = QStringLiteral("/download.php?f=/rel110/KCI101beta.1.1.0.exe");
const QByteArray Description = "1.1.0|2026-12-01|rel110|notes|1";
// The installer: it writes down that it ran, and as what.
const QByteArray FakeInstaller = "#!/bin/sh\necho \"$0\" >> \"$KB_INSTALLER_LOG\"\n";

// Lists readable in a failure.
std::string str(const QStringList& list)
{
    return list.join(QStringLiteral(" | ")).toStdString();
}

QString binary(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// The process whose lock file stands in the user's run-time folder, or in
// the folder given; 0 when there is none.
qint64 lockHolder(const QString& folder = QString())
{
    QLockFile lock(sys::SingleInstance::lockPath(KindlerProgram::InstanceName, folder));
    qint64 pid = 0;
    QString host, app;
    return lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}

// Kindler as a process of its own ("kindler", or "kindler_test_driver" with
// the diver's clicks made for it), with the test's server and home, started
// through the wrapper's command when one is given.
struct KindlerProcess {
    KindlerProcess(const QString& program, const QString& line, const QProcessEnvironment& environment,
                   const QStringList& wrapper = {})
    {
        process.setProcessEnvironment(environment);
        startThrough(process, wrapper, binary(program), line.split(QLatin1Char(' ')));
        started = process.waitForStarted(30000);
    }
    ~KindlerProcess()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
    // Ended with code 0 within the wait; the event loop runs meanwhile, so
    // the server goes on answering.
    bool endsWithZero()
    {
        if (!testsupport::waitFor([&] { return process.state() == QProcess::NotRunning; }, 60000))
            return false;
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }
    // The driver's messages, in order.
    QStringList boxes()
    {
        output += process.readAllStandardOutput();
        QStringList out;
        for (const QByteArray& line : output.split('\n'))
            if (line.startsWith("box "))
                out << QString::fromUtf8(line.mid(4));
        return out;
    }
    QProcess process;
    QByteArray output;
    bool started = false;
};

// The caller of the hand-over: it holds Kindler's request to close until
// told to go on, then ends. It listens where the environment given has it
// listen, as a Keelbook started alongside the first Kindler would.
struct HoldingCaller {
    explicit HoldingCaller(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
        : title(QStringLiteral("Korvane Keelbook ") + QUuid::createUuid().toString(QUuid::Id128).left(12))
    {
        process.setProcessEnvironment(environment);
        process.start(binary(QStringLiteral("kindler_test_caller")), {title, QStringLiteral("hold")});
        listening = testsupport::waitFor([&] { return process.canReadLine(); }, 30000)
            && process.readLine().startsWith("listening ");
    }
    ~HoldingCaller()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(30000);
        }
    }
    bool asked()
    {
        return testsupport::waitFor([&] { return process.canReadLine(); }, 60000) && process.readLine() == "asked\n";
    }
    void goOn()
    {
        process.write("\n");
        process.waitForBytesWritten(30000);
    }
    QString plusTitle() const { return QString(title).replace(QLatin1Char(' '), QLatin1Char('+')); }

    QString title;
    QProcess process;
    bool listening = false;
};

// A command that runs a program as on another machine sharing this one's
// home (NFS): under another host name and another machine id, which is what
// a lock file tells its machine by. It runs in a UTS and a mount namespace of
// its own, where a file of the folder given covers every machine id file
// (as another user than root, in a user namespace of its own too). Empty
// where this system lets no test make one.
const QString OtherMachine = QStringLiteral("kb-other-machine");
QStringList onAnotherMachine(const QString& folder, const QString& hostName = OtherMachine)
{
    const QString id = QDir(folder).filePath(QStringLiteral("machine-id"));
    QFile file(id);
    if (!file.open(QIODevice::WriteOnly) || file.write("0123456789abcdef0123456789abcdef\n") != 33)
        return {};
    file.close();
    QStringList wrapper {QStringLiteral("unshare")};
    if (::geteuid() != 0)
        wrapper << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    wrapper << QStringLiteral("--uts") << QStringLiteral("--mount") << QStringLiteral("--") << QStringLiteral("/bin/sh")
            << QStringLiteral("-c")
            << QStringLiteral("for f in /etc/machine-id /var/lib/dbus/machine-id /usr/local/var/lib/dbus/machine-id; do"
                              " if [ -e \"$f\" ]; then mount --bind '%1' \"$f\" || exit 1; fi; done;"
                              " hostname %2 && exec \"$0\" \"$@\"")
                   .arg(id, hostName);
    QProcess probe;
    probe.start(wrapper.first(), wrapper.mid(1) + QStringList {QStringLiteral("hostname")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0
        || probe.readAllStandardOutput().trimmed() != hostName.toUtf8())
        return {};
    return wrapper;
}

// What tells a file rewritten: its content, its inode (replaced) and its
// modification time (written in place).
struct FileState {
    QByteArray bytes;
    ino_t inode = 0;
    timespec modified {};
    static FileState of(const QString& path)
    {
        FileState state;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            state.bytes = file.readAll();
        struct stat st { };
        if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
            state.inode = st.st_ino;
            state.modified = st.st_mtim;
        }
        return state;
    }
    bool operator==(const FileState& o) const
    {
        return bytes == o.bytes && inode == o.inode && modified.tv_sec == o.modified.tv_sec
            && modified.tv_nsec == o.modified.tv_nsec;
    }
};

class OneKindler : public ::testing::Test {
protected:
    void SetUp() override
    {
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KEELBOOK_SERVER"), rig.server.base());
        environment.insert(QStringLiteral("KEELBOOK_HOME"), home.file(QStringLiteral("home")));
        environment.insert(QStringLiteral("KB_INSTALLER_LOG"), home.file(QStringLiteral("installer.log")));
    }
    QString installerPath() const
    {
        return home.file(QStringLiteral("home/Downloads/kindler/Korvane_Keelbook_1.1.0_Setup.exe"));
    }
    QStringList installerRuns() const
    {
        QFile log(home.file(QStringLiteral("installer.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // The environments of two sessions of the user's that give different
    // run-time folders: a desktop session's own, and one without any (over
    // ssh, or from a scheduled job), where Qt makes one under TMPDIR.
    QProcessEnvironment desktop() const
    {
        const QString runtime = home.file(QStringLiteral("desktop-runtime"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment e = environment;
        e.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        return e;
    }
    QProcessEnvironment withoutRuntime() const
    {
        const QString tmp = home.file(QStringLiteral("ssh-tmp"));
        QDir().mkpath(tmp);
        QProcessEnvironment e = environment;
        e.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        e.insert(QStringLiteral("TMPDIR"), tmp);
        return e;
    }
    // The sessions ("desktop", "ssh") with a Kindler lock in their run-time
    // folders.
    QStringList runtimeLocks() const
    {
        QStringList out;
        const std::pair<const char*, const char*> sessions[] = {{"desktop", "desktop-runtime"}, {"ssh", "ssh-tmp"}};
        for (const auto& [session, folder] : sessions) {
            QDirIterator it(home.file(QLatin1String(folder)), {QStringLiteral("Kindler.lock")}, QDir::Files,
                            QDirIterator::Subdirectories);
            if (it.hasNext())
                out << QLatin1String(session);
        }
        return out;
    }

    Rig rig;
    testsupport::TempDir home;
    QProcessEnvironment environment;
};

} // namespace

// The first Kindler, started by the schedule, has kept the installer and
// waits for Keelbook to close when the diver starts Kindler again, in every
// way Keelbook starts it: each second one ends at once with code 0, having
// asked the server nothing. The first then starts the installer once, from
// the file as it kept it.
TEST_F(OneKindler, ASecondKindlerStartsNothingWhileTheFirstHandsOver)
{
    rig.server.route(SoftwareIni, {200, Description});
    rig.server.route(Installer, {200, FakeInstaller});
    HoldingCaller caller;
    ASSERT_TRUE(caller.listening);

    KindlerProcess first(QStringLiteral("kindler_test_driver"), softwareLine(0, caller.plusTitle()), environment);
    ASSERT_TRUE(first.started);
    // Asked to close: the first has kept the installer and shows its wait.
    ASSERT_TRUE(caller.asked()) << first.boxes().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lockHolder(), first.process.processId());
    const FileState kept = FileState::of(installerPath());
    ASSERT_EQ(kept.bytes, FakeInstaller);

    struct Second {
        const char* name;
        const char* program;
        QString line;
    };
    const Second seconds[] = {
        {"the schedule again, clicked through", "kindler_test_driver", softwareLine(0, caller.plusTitle())},
        {"the update command", "kindler", softwareLine(1, caller.plusTitle())},
        {"without a question", "kindler", softwareLine(2, caller.plusTitle())},
        {"the firmware check", "kindler", firmwareLine(0, QStringLiteral("diver@example.org"), caller.plusTitle())},
    };
    for (const Second& s : seconds) {
        SCOPED_TRACE(s.name);
        KindlerProcess second(QLatin1String(s.program), s.line, environment);
        ASSERT_TRUE(second.started);
        EXPECT_TRUE(second.endsWithZero());
        EXPECT_EQ(str(second.boxes()), "") << "the first came to the front: nothing to say";
        EXPECT_EQ(str(rig.targets()), str({SoftwareIni, Installer})) << "the first's check and download only";
        EXPECT_TRUE(FileState::of(installerPath()) == kept) << "the installer kept is not written again";
        EXPECT_EQ(lockHolder(), first.process.processId());
    }

    caller.goOn();
    EXPECT_TRUE(first.endsWithZero());
    EXPECT_EQ(str(first.boxes()), str({T(23)}));
    ASSERT_TRUE(testsupport::waitFor([&] { return !installerRuns().isEmpty(); }, 30000));
    EXPECT_EQ(str(installerRuns()), str({installerPath()}));
    EXPECT_TRUE(FileState::of(installerPath()) == kept);
    EXPECT_EQ(lockHolder(), 0) << "the lock goes with the Kindler that held it";
    EXPECT_FALSE(QFileInfo::exists(sys::SingleInstance::lockPath(KindlerProgram::InstanceName)));
}

// Nothing of the first can come to the front while its check runs unseen,
// nor when it does not answer: the second says that a check runs, under its
// own window's title, and starts nothing. A command line Kindler would end
// on without a word ends without one here too.
TEST_F(OneKindler, ASecondKindlerSaysSoWhenNothingOfTheFirstCanComeForward)
{
    struct Case {
        const char* name;
        bool firstAnswers; // a Kindler checking unseen; else a lock held by one that doesn't answer
        QString line;
        QString title; // "" for no message
    };
    const QString firmwareName =
        KindlerResources::LoadResString(UpdateCheck::productRow(QStringLiteral("KorvaneDA"), true) + 1000);
    const Case cases[] = {
        {"a check unseen, the update command", true, softwareLine(1), QStringLiteral("Korvane Keelbook ") + T(1)},
        {"a check unseen, the firmware check", true, firmwareLine(0), firmwareName + QLatin1Char(' ') + T(35)},
        {"no answer, the schedule", false, softwareLine(0), QStringLiteral("Korvane Keelbook ") + T(1)},
        {"no answer, a line too short", false, QStringLiteral("KCI101beta 1.0.9 1 5000 0"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        rig.server.clearRequests();
        std::unique_ptr<KindlerProcess> first;
        QLockFile held(sys::SingleInstance::lockPath(KindlerProgram::InstanceName));
        if (c.firstAnswers) {
            // The description never comes: the background check goes on unseen.
            rig.server.route(SoftwareIni, {200, Description, HttpResponse::Failure::Stall});
            first = std::make_unique<KindlerProcess>(QStringLiteral("kindler"), softwareLine(0), environment);
            ASSERT_TRUE(first->started);
            // It asks only once it holds the lock.
            ASSERT_TRUE(testsupport::waitFor([&] { return !rig.server.requests().isEmpty(); }, 60000));
        } else {
            ASSERT_TRUE(held.tryLock(0));
            // Nothing listens and the lock stays held, so no wait could
            // bring an answer: the second looks once and gives up, with no
            // timer to race.
            KindlerProgram::AnswerWaitMs = 0;
        }
        EXPECT_EQ(KindlerProgram::claim(c.line), nullptr);
        KindlerProgram::AnswerWaitMs = 10000;
        const QStringList said = Rig::boxes();
        EXPECT_EQ(str(said), c.title.isEmpty() ? "" : str({c.title + QLatin1Char('|') + T(66)}));
        if (first) {
            EXPECT_EQ(first->process.state(), QProcess::Running) << "the first goes on";
            EXPECT_EQ(str(rig.targets()), str({SoftwareIni}));
        }
    }
}

// A Kindler that died holding its locks leaves their files and its sockets
// behind: the next one takes them over, and a third finds it and ends.
TEST_F(OneKindler, ALockLeftByADeadKindlerDoesNotStopTheNext)
{
    const QString lock = sys::SingleInstance::lockPath(KindlerProgram::InstanceName);
    const QString socket = sys::SingleInstance::serverName(KindlerProgram::InstanceName);
    const QString downloads = home.file(QStringLiteral("home/Downloads/kindler"));
    {
        KindlerProcess dead(QStringLiteral("kindler"), softwareLine(1), environment);
        ASSERT_TRUE(dead.started);
        ASSERT_TRUE(testsupport::waitFor([&] { return lockHolder() == dead.process.processId(); }, 60000));
        ASSERT_TRUE(testsupport::waitFor([&] { return lockHolder(downloads) == dead.process.processId(); }, 60000));
        ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(socket); }, 60000));
        dead.process.kill();
        ASSERT_TRUE(dead.process.waitForFinished(30000));
    }
    ASSERT_TRUE(QFileInfo::exists(lock)) << "left behind";
    ASSERT_TRUE(QFileInfo::exists(socket)) << "left behind";
    ASSERT_TRUE(QFileInfo::exists(sys::SingleInstance::lockPath(KindlerProgram::InstanceName, downloads)))
        << "left behind";

    KindlerProcess next(QStringLiteral("kindler"), softwareLine(1), environment);
    ASSERT_TRUE(next.started);
    EXPECT_TRUE(testsupport::waitFor([&] { return lockHolder() == next.process.processId(); }, 60000));
    EXPECT_TRUE(testsupport::waitFor([&] { return lockHolder(downloads) == next.process.processId(); }, 60000));
    EXPECT_EQ(next.process.state(), QProcess::Running);

    KindlerProcess third(QStringLiteral("kindler"), softwareLine(0), environment);
    ASSERT_TRUE(third.started);
    EXPECT_TRUE(third.endsWithZero()) << "the next one answered from the socket it took over";
    EXPECT_EQ(lockHolder(), next.process.processId());
    EXPECT_TRUE(rig.server.requests().isEmpty());
}

// A Kindler may wait for its diver far longer than half a minute, Qt's own
// age for a stale lock: its lock stays its own however old, and a second
// Kindler asks it to come forward and starts nothing. On a local file system
// the lock Qt keeps on the open file already tells a live holder; where the
// file system keeps no such lock (some network mounts), only the file's
// content and age are left to go by. So the first's file is replaced by one
// of the same content, two minutes old, that nobody holds open.
TEST_F(OneKindler, AKindlerWaitingLongerThanHalfAMinuteKeepsItsLock)
{
    // A second that ran would find nothing newer and end quietly.
    rig.server.route(SoftwareIni, {200, "1.0.9.beta.0.1|2026-06-01|rel109|notes|1000"});
    KindlerProcess first(QStringLiteral("kindler"), softwareLine(1), environment);
    ASSERT_TRUE(first.started);
    ASSERT_TRUE(testsupport::waitFor([&] { return lockHolder() == first.process.processId(); }, 60000));
    const QString socket = sys::SingleInstance::serverName(KindlerProgram::InstanceName);
    ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(socket); }, 60000));

    const QString lock = sys::SingleInstance::lockPath(KindlerProgram::InstanceName);
    const QString copy = lock + QStringLiteral(".old");
    {
        QFile held(lock);
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        QFile old(copy);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(held.readAll()), held.size());
    }
    timeval now {};
    ::gettimeofday(&now, nullptr);
    const timeval old[2] = {{now.tv_sec - 120, 0}, {now.tv_sec - 120, 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(copy).constData(), old), 0);
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(lock).constData()), 0);
    ASSERT_GT(QFileInfo(lock).lastModified().secsTo(QDateTime::currentDateTime()), 100);
    ASSERT_EQ(lockHolder(), first.process.processId());

    KindlerProcess second(QStringLiteral("kindler_test_driver"), softwareLine(0), environment);
    ASSERT_TRUE(second.started);
    EXPECT_TRUE(second.endsWithZero());
    EXPECT_EQ(str(second.boxes()), "") << "the first came to the front: nothing to say";
    EXPECT_EQ(str(rig.targets()), "") << "the second asked the server nothing";
    EXPECT_EQ(lockHolder(), first.process.processId());
    EXPECT_EQ(first.process.state(), QProcess::Running);
}

// Where the run-time folder can't hold the lock, the first Kindler holds it,
// and listens, in its downloads folder, and a second one finds it there: it
// brings the first forward and starts nothing. A first that can't listen
// there still holds the lock: the second says that a check runs and starts
// nothing.
TEST_F(OneKindler, OneKindlerAlsoWhereTheRunTimeFolderCantHoldItsLock)
{
    const QString runtime = home.file(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    const QStringList readOnly = readOnlyFolders({QStringLiteral("XDG_RUNTIME_DIR")}, environment);
    if (readOnly.isEmpty())
        GTEST_SKIP() << "this system lets no test cover a folder with a read-only file system";
    // A second that ran would find nothing newer and end quietly.
    rig.server.route(SoftwareIni, {200, "1.0.9.beta.0.1|2026-06-01|rel109|notes|1000"});
    const QString folder = home.file(QStringLiteral("home/Downloads/kindler"));
    const QString socket = sys::SingleInstance::serverName(KindlerProgram::InstanceName, folder);

    struct Case {
        const char* name;
        bool listens;
        QStringList said;
    };
    const Case cases[] = {
        {"the first listens", true, {}},
        {"the first can't listen", false, {T(66)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.clearRequests();
        if (!c.listens) {
            ASSERT_TRUE(QDir().mkpath(socket)) << "a folder where the socket would be";
        }
        KindlerProcess first(QStringLiteral("kindler"), softwareLine(1), environment, readOnly);
        ASSERT_TRUE(first.started);
        ASSERT_TRUE(testsupport::waitFor([&] { return lockHolder(folder) == first.process.processId(); }, 60000));
        if (c.listens) {
            ASSERT_TRUE(testsupport::waitFor([&] { return QFileInfo::exists(socket) && !QFileInfo(socket).isDir(); },
                                             60000));
        }

        KindlerProcess second(QStringLiteral("kindler_test_driver"), softwareLine(0), environment, readOnly);
        ASSERT_TRUE(second.started);
        EXPECT_TRUE(second.endsWithZero());
        EXPECT_EQ(str(second.boxes()), str(c.said));
        EXPECT_EQ(str(rig.targets()), "") << "the second asked the server nothing";
        EXPECT_EQ(lockHolder(folder), first.process.processId());
        EXPECT_EQ(first.process.state(), QProcess::Running);
        EXPECT_TRUE(QDir(runtime).isEmpty()) << "nothing reached the folder under the covering";
        first.process.kill();
        ASSERT_TRUE(first.process.waitForFinished(30000));
        QFile::remove(sys::SingleInstance::lockPath(KindlerProgram::InstanceName, folder));
        QDir(socket).removeRecursively();
        QFile::remove(socket);
    }
}

// A diver's desktop session and a session without a run-time folder of its
// own (ssh, a scheduled job) give Kindler different run-time folders, and
// both keep their downloads in the one folder of the user's data. The first
// Kindler, in either, has kept the installer and waits for Keelbook (started
// beside it) to close; a second in the other session, as the schedule or as
// the update command, comes to nothing: it ends at once, having asked the
// server nothing and left the installer as it was, and keeps no lock of its
// own. The first then starts the installer once.
TEST_F(OneKindler, ASecondKindlerInAnotherRunTimeFolderStartsNothingWhileTheFirstHandsOver)
{
    rig.server.route(SoftwareIni, {200, Description});
    rig.server.route(Installer, {200, FakeInstaller});
    const QString downloads = home.file(QStringLiteral("home/Downloads/kindler"));
    struct Case {
        const char* name;
        QProcessEnvironment first, second;
        QString firstSession; // where the first holds its run-time folder's lock
    };
    const Case cases[] = {
        {"first on the desktop", desktop(), withoutRuntime(), QStringLiteral("desktop")},
        {"first without a run-time folder", withoutRuntime(), desktop(), QStringLiteral("ssh")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.clearRequests();
        QFile::remove(home.file(QStringLiteral("installer.log")));
        QFile::remove(installerPath());
        HoldingCaller caller(c.first);
        ASSERT_TRUE(caller.listening);
        KindlerProcess first(QStringLiteral("kindler_test_driver"), softwareLine(0, caller.plusTitle()), c.first);
        ASSERT_TRUE(first.started);
        ASSERT_TRUE(caller.asked()) << first.boxes().join(QLatin1Char('\n')).toStdString();
        const FileState kept = FileState::of(installerPath());
        ASSERT_EQ(kept.bytes, FakeInstaller);
        EXPECT_EQ(lockHolder(downloads), first.process.processId());

        struct Second {
            const char* name;
            const char* program;
            QString line;
        };
        const Second seconds[] = {
            {"the schedule, clicked through", "kindler_test_driver", softwareLine(0, caller.plusTitle())},
            {"the update command", "kindler", softwareLine(1, caller.plusTitle())},
        };
        for (const Second& s : seconds) {
            SCOPED_TRACE(s.name);
            KindlerProcess second(QLatin1String(s.program), s.line, c.second);
            ASSERT_TRUE(second.started);
            EXPECT_TRUE(second.endsWithZero());
            EXPECT_EQ(str(second.boxes()), "") << "the first came to the front: nothing to say";
            EXPECT_EQ(str(rig.targets()), str({SoftwareIni, Installer})) << "the first's check and download only";
            EXPECT_TRUE(FileState::of(installerPath()) == kept) << "the installer kept is not written again";
            EXPECT_EQ(str(installerRuns()), "") << "nothing started yet";
            EXPECT_EQ(lockHolder(downloads), first.process.processId());
            EXPECT_EQ(str(runtimeLocks()), str({c.firstSession})) << "the second let go of the one it took";
        }

        caller.goOn();
        EXPECT_TRUE(first.endsWithZero());
        EXPECT_EQ(str(first.boxes()), str({T(23)}));
        ASSERT_TRUE(testsupport::waitFor([&] { return !installerRuns().isEmpty(); }, 30000));
        EXPECT_EQ(str(installerRuns()), str({installerPath()}));
        EXPECT_TRUE(FileState::of(installerPath()) == kept);
        EXPECT_EQ(lockHolder(downloads), 0) << "the locks go with the Kindler that held them";
        EXPECT_EQ(str(runtimeLocks()), "");
    }
}

// A first Kindler whose check runs unseen has nothing to bring forward: a
// second in another session's run-time folder says that a check runs, and
// asks the server nothing.
TEST_F(OneKindler, ASecondKindlerInAnotherRunTimeFolderSaysSoWhenNothingOfTheFirstCanComeForward)
{
    // The description never comes: the background check goes on unseen.
    rig.server.route(SoftwareIni, {200, Description, HttpResponse::Failure::Stall});
    struct Case {
        const char* name;
        QProcessEnvironment first, second;
    };
    const Case cases[] = {
        {"first on the desktop", desktop(), withoutRuntime()},
        {"first without a run-time folder", withoutRuntime(), desktop()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server.clearRequests();
        KindlerProcess first(QStringLiteral("kindler"), softwareLine(0), c.first);
        ASSERT_TRUE(first.started);
        // It asks only once it holds its locks.
        ASSERT_TRUE(testsupport::waitFor([&] { return !rig.server.requests().isEmpty(); }, 60000));

        KindlerProcess second(QStringLiteral("kindler_test_driver"), softwareLine(1), c.second);
        ASSERT_TRUE(second.started);
        EXPECT_TRUE(second.endsWithZero());
        EXPECT_EQ(str(second.boxes()), str({T(66)}));
        EXPECT_EQ(str(rig.targets()), str({SoftwareIni})) << "the first's check only";
        EXPECT_EQ(first.process.state(), QProcess::Running) << "the first goes on";
    }
}

// A home shared by several machines (NFS) holds each machine's Kindler lock.
// One left by a Kindler that died on another machine can't be proven stale
// here, where its process can't be looked for; it stops no Kindler here and
// is left as it is. The first here runs, and a second here, in another
// session's run-time folder, is stopped by that first.
TEST_F(OneKindler, ALockLeftOnAnotherMachineStopsNoKindlerHere)
{
    const QStringList elsewhere = onAnotherMachine(home.path());
    if (elsewhere.isEmpty())
        GTEST_SKIP() << "this system lets no test run a program under another host name";
    // The description never comes: every check goes on unseen.
    rig.server.route(SoftwareIni, {200, Description, HttpResponse::Failure::Stall});
    const QString downloads = home.file(QStringLiteral("home/Downloads/kindler"));
    {
        QProcessEnvironment there = environment;
        const QString runtime = home.file(QStringLiteral("other-machine-runtime"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_TRUE(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        there.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        KindlerProcess gone(QStringLiteral("kindler"), softwareLine(0), there, elsewhere);
        ASSERT_TRUE(gone.started);
        // It asks only once it holds its locks.
        ASSERT_TRUE(testsupport::waitFor([&] { return !rig.server.requests().isEmpty(); }, 60000));
        gone.process.kill();
        ASSERT_TRUE(gone.process.waitForFinished(30000));
    }
    const QStringList left = QDir(downloads).entryList({QStringLiteral("*.lock")}, QDir::Files);
    ASSERT_EQ(left.size(), 1) << str(left);
    const QString leftLock = QDir(downloads).filePath(left.first());
    const FileState leftState = FileState::of(leftLock);
    ASSERT_TRUE(leftState.bytes.contains(OtherMachine.toUtf8())) << leftState.bytes.toStdString();
    ASSERT_FALSE(leftState.bytes.contains(QSysInfo::machineUniqueId())) << "written as on another machine";

    rig.server.clearRequests();
    KindlerProcess first(QStringLiteral("kindler"), softwareLine(0), desktop());
    ASSERT_TRUE(first.started);
    ASSERT_TRUE(testsupport::waitFor([&] { return !rig.server.requests().isEmpty(); }, 60000)) << "the first here runs";
    EXPECT_EQ(lockHolder(downloads), first.process.processId());

    KindlerProcess second(QStringLiteral("kindler_test_driver"), softwareLine(1), withoutRuntime());
    ASSERT_TRUE(second.started);
    EXPECT_TRUE(second.endsWithZero());
    EXPECT_EQ(str(second.boxes()), str({T(66)}));
    EXPECT_EQ(str(rig.targets()), str({SoftwareIni})) << "the first's check only";
    EXPECT_TRUE(FileState::of(leftLock) == leftState) << "the other machine's lock is left to it";
}

// A local socket's path is short (Qt takes 106 bytes): a host name of 64
// letters, as a cloud machine's may be, or a long home leaves the socket
// beside the downloads folder's lock no room under its usual name. The first
// Kindler still listens where a second one in another session's run-time
// folder looks: a first showing its window comes to the front and the second
// says nothing; a first checking unseen has the second say that a check
// runs. The second asks the server nothing.
TEST_F(OneKindler, ASecondKindlerFindsTheFirstWhereItsSocketsUsualNameIsTooLong)
{
    // A long home puts the socket in a folder under /tmp, which the first
    // makes where it finds none: in a /tmp of the test's own where one can
    // be had, so that it is made afresh.
    KB_RUN_IN_PRIVATE_TMP(false);
    const testsupport::RemovesFolderItMade shortFolder(QStringLiteral("/tmp/keelbook-%1").arg(::getuid()));
    // The description never comes: a check goes on unseen.
    rig.server.route(SoftwareIni, {200, Description, HttpResponse::Failure::Stall});
    const QString longHost = QStringLiteral("kb-cloud-machine-") + QString(47, QLatin1Char('h'));
    ASSERT_EQ(longHost.size(), 64);
    const QStringList onLongHost = onAnotherMachine(home.path(), longHost);
    const QString longHome = home.file(QStringLiteral("a-home-whose-path-leaves-a-socket-no-room-")
                                       + QString(70, QLatin1Char('x')) + QStringLiteral("/home"));
    struct Row {
        const char* name;
        QStringList wrapper;
        QString home;
    };
    const Row rows[] = {
        {"a host name of 64 letters", onLongHost, home.file(QStringLiteral("home"))},
        {"a long home", {}, longHome},
    };
    struct First {
        const char* name;
        int mode;
        QStringList said;
        QStringList asked;
    };
    const First firsts[] = {
        {"the first shows its window", 1, {}, {}},
        {"the first checks unseen", 0, {T(66)}, {SoftwareIni}},
    };
    bool hostSkipped = false;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.home != longHome && row.wrapper.isEmpty()) {
            hostSkipped = true;
            continue;
        }
        environment.insert(QStringLiteral("KEELBOOK_HOME"), row.home);
        const QString downloads = QDir(row.home).filePath(QStringLiteral("Downloads/kindler"));
        for (const First& f : firsts) {
            SCOPED_TRACE(f.name);
            rig.server.clearRequests();
            KindlerProcess first(QStringLiteral("kindler"), softwareLine(f.mode), desktop(), row.wrapper);
            ASSERT_TRUE(first.started);
            // It listens once it holds its locks, before it asks anything.
            ASSERT_TRUE(testsupport::waitFor(
                [&] {
                    return !QDir(downloads).entryList({QStringLiteral("*.lock")}, QDir::Files).isEmpty()
                        && rig.server.requests().size() == f.asked.size();
                },
                60000));
            if (row.home == longHome) {
                const QString socket = sys::SingleInstance::serverName(KindlerProgram::InstanceName, downloads);
                EXPECT_LE(QFile::encodeName(socket).size(), 106) << socket.toStdString();
                EXPECT_TRUE(testsupport::waitFor([&] { return QFileInfo(socket).exists(); }, 60000))
                    << socket.toStdString();
                struct stat st { };
                ASSERT_EQ(::lstat(QFile::encodeName(QFileInfo(socket).absolutePath()).constData(), &st), 0);
                EXPECT_TRUE(S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 0777) == 0700)
                    << "the folder of the socket is the user's alone";
            }

            KindlerProcess second(QStringLiteral("kindler_test_driver"), softwareLine(0), withoutRuntime(),
                                  row.wrapper);
            ASSERT_TRUE(second.started);
            EXPECT_TRUE(second.endsWithZero());
            EXPECT_EQ(str(second.boxes()), str(f.said));
            EXPECT_EQ(str(rig.targets()), str(f.asked)) << "the first's check only";
            EXPECT_EQ(first.process.state(), QProcess::Running) << "the first goes on";
        }
        // The firsts' locks, left as they were killed, are of another host
        // in the next row's sessions.
        QFile::remove(sys::SingleInstance::serverName(KindlerProgram::InstanceName, downloads));
        QDir(home.file(QStringLiteral("desktop-runtime"))).removeRecursively();
        QDir(home.file(QStringLiteral("ssh-tmp"))).removeRecursively();
    }
    if (hostSkipped)
        GTEST_SKIP() << "this system lets no test run a program under another host name";
}

// Where a socket's usual path is too long, the programs of the suite keep it
// in /tmp/keelbook-<user id>, a folder anyone may make first. They listen and
// ask there only while it is the user's alone: one made by another user, a
// link, or one of the user's own left open to all is as a folder that can
// hold no socket, and whatever listens in it is never asked. Each test runs
// in a /tmp of its own, where it leaves the folder as another user, or an
// earlier mistake, would have.
#include "platform/system/CloseRequest.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/System.h"
#include "tests/support/PrivateTmp.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace sys;
using Outcome = CloseRequest::Outcome;

namespace {

const QString InstanceName = QStringLiteral("SocketFolderTest");
// Each of its close names passes a socket's length in any folder.
const QString LongTitle = QStringLiteral("Korvane Keelbook ") + QString(133, QLatin1Char('t'));

QString tmpFolder()
{
    return QStringLiteral("/tmp/keelbook-%1").arg(::getuid());
}

// What lstat tells of a path that shows it touched or not.
struct Found {
    bool exists = false;
    bool link = false;
    mode_t mode = 0;
    uid_t owner = 0;
    static Found of(const QString& path)
    {
        struct stat st { };
        Found found;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return found;
        return {true, S_ISLNK(st.st_mode) != 0, mode_t(st.st_mode & 07777), st.st_uid};
    }
    bool operator==(const Found&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Found& f)
{
    if (!f.exists)
        return out << "nothing";
    return out << (f.link ? "a link" : "a folder") << " of " << f.owner << ", mode " << std::oct << f.mode << std::dec;
}

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

bool isSocket(const QString& path)
{
    struct stat st { };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// A folder with the mode given, whatever the umask.
bool makeFolder(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), 0700) == 0 && ::chmod(name.constData(), mode) == 0;
}

// Gives the process another run-time folder of the user's alone (as a
// session over ssh has), for as long as it lives.
class RuntimeFolder {
public:
    explicit RuntimeFolder(const QString& path) : saved_(qgetenv("XDG_RUNTIME_DIR"))
    {
        QDir().mkpath(path);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path));
    }
    ~RuntimeFolder() { qputenv("XDG_RUNTIME_DIR", saved_); }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    QByteArray saved_;
};

// Whoever made the folder first, listening under the names the programs
// look for there, in their place.
class Impostor {
public:
    explicit Impostor(const QStringList& paths)
    {
        for (const QString& path : paths) {
            servers_.push_back(std::make_unique<QLocalServer>());
            if (!servers_.back()->listen(path))
                failed_ << path + QStringLiteral(": ") + servers_.back()->errorString();
        }
    }
    QStringList failed() const { return failed_; }
    // The connections made to it so far. A connection made is queued on the
    // socket at once, whether or not the event loop has run since.
    int connections()
    {
        for (const std::unique_ptr<QLocalServer>& server : servers_) {
            for (;;) {
                server->waitForNewConnection(0);
                QLocalSocket* socket = server->nextPendingConnection();
                if (!socket)
                    break;
                ++taken_;
                delete socket;
            }
        }
        return taken_;
    }

private:
    std::vector<std::unique_ptr<QLocalServer>> servers_;
    QStringList failed_;
    int taken_ = 0;
};

std::optional<Outcome> askToClose(const QString& title)
{
    std::optional<Outcome> outcome;
    const CloseRequest request(title, 20000, [&](Outcome o) { outcome = o; });
    testsupport::waitFor([&] { return outcome.has_value(); });
    return outcome;
}

class SocketFolder : public ::testing::Test {
protected:
    // A folder of Kindler's whose own path leaves a socket beside its lock no
    // room, so that the socket goes under /tmp.
    QString sharedFolder() const
    {
        const QString folder = base.file(QStringLiteral("a-downloads-folder-whose-path-leaves-a-socket-no-room-")
                                         + QString(60, QLatin1Char('x')));
        QDir().mkpath(folder);
        return folder;
    }

    // The programs make the folder, Keelbook's close listener first, under
    // the umask given, listen in it and find each other there.
    void meetInTheFolder(mode_t umask);

    testsupport::TempDir base;
};

} // namespace

// Each program finds the folder as someone else left it: Keelbook's close
// listener does not listen, Kindler holds its lock but listens nowhere there,
// and the folder is left as it was. Then the one who left it listens there
// under every name the programs look for: a listener finds the title nobody's,
// a close request (waiting or not) finds nobody listening, and a second
// Kindler finds no answer from the Kindler holding the lock; none of them
// connects.
TEST_F(SocketFolder, NoProgramListensOrAsksInAFolderUnderTmpThatIsNotTheUsersAlone)
{
    KB_RUN_IN_PRIVATE_TMP(true);

    const QString folder = tmpFolder();
    const QString shared = sharedFolder();
    const QString elsewhere = QStringLiteral("/tmp/elsewhere");
    const QStringList closeNames = closeServerNames(LongTitle);
    const QString instanceSocket = SingleInstance::serverName(InstanceName, shared);
    for (const QString& name : closeNames + QStringList {instanceSocket})
        ASSERT_EQ(QFileInfo(name).absolutePath(), folder) << name.toStdString();

    struct Case {
        const char* name;
        // Leaves the folder as found; where its entries lie (a link's
        // target), or nothing where this system lets the test make none.
        std::function<QString()> make;
    };
    const Case cases[] = {
        {"another user's, open to all",
         [&] {
             if (!makeFolder(folder, 0777) || ::chown(QFile::encodeName(folder).constData(), 54321, 54321) != 0)
                 return QString();
             return folder;
         }},
        // Closed to everyone else as the user's own would be: only its owner
        // tells it apart.
        {"another user's, closed to all others",
         [&] {
             if (!makeFolder(folder, 0700) || ::chown(QFile::encodeName(folder).constData(), 54321, 54321) != 0)
                 return QString();
             return folder;
         }},
        {"a link to a folder of the user's alone",
         [&] {
             if (!makeFolder(elsewhere, 0700)
                 || ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(folder).constData()) != 0)
                 return QString();
             return elsewhere;
         }},
        {"the user's own, left open to all",
         [&] {
             return makeFolder(folder, 0777) ? folder : QString();
         }},
    };
    QStringList notMade;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString inside = c.make();
        if (inside.isEmpty()) {
            notMade << QLatin1String(c.name);
            QFile::remove(folder);
            QDir(folder).removeRecursively();
            continue;
        }
        const Found found = Found::of(folder);
        int requests = 0;
        {
            const CloseListener listener(LongTitle, [&] { ++requests; });
            EXPECT_FALSE(listener.isListening());
            const SingleInstance first(InstanceName, 0, shared);
            EXPECT_EQ(first.outcome(), SingleInstance::Outcome::First) << "its lock holds all the same";
            EXPECT_EQ(entries(inside).join(QLatin1Char(' ')).toStdString(), "") << "nothing listens there";
            EXPECT_EQ(Found::of(folder), found);
        }
        {
            Impostor there(closeNames + QStringList {instanceSocket});
            ASSERT_EQ(there.failed().join(QLatin1Char('\n')).toStdString(), "");
            {
                const CloseListener listener(LongTitle, [&] { ++requests; });
                EXPECT_FALSE(listener.isListening());
                EXPECT_EQ(there.connections(), 0) << "a listener looking for one running";
            }
            EXPECT_EQ(askToClose(LongTitle), std::optional(Outcome::NotListening));
            EXPECT_EQ(there.connections(), 0) << "a close request";
            EXPECT_FALSE(requestClose(LongTitle, 5000));
            EXPECT_EQ(there.connections(), 0) << "a close request that waits";
            // A Kindler holds the lock beside the socket under /tmp, and
            // listens nowhere there.
            QLockFile held(SingleInstance::lockPath(InstanceName, shared));
            ASSERT_TRUE(held.tryLock(0));
            const SingleInstance second(InstanceName, 200, shared);
            EXPECT_EQ(second.outcome(), SingleInstance::Outcome::Unreachable);
            EXPECT_EQ(there.connections(), 0) << "a second Kindler";
        }
        EXPECT_EQ(requests, 0);
        EXPECT_EQ(Found::of(folder), found) << "the folder is left as it was";
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        QDir(elsewhere).removeRecursively();
    }
    if (!notMade.isEmpty())
        GTEST_SKIP() << "this system lets no test make the folder as "
                     << notMade.join(QStringLiteral(", ")).toStdString();
}

// Where nobody has made the folder, the first program to need it makes it
// the user's alone, whatever the umask it runs under takes from the folder's
// mode (a umask of 0277 leaves the owner no write), and every program
// listens and finds the others there: Keelbook is asked to close, and a
// second Kindler, in another session's run-time folder, finds the first
// through the socket beside the lock they share.
TEST_F(SocketFolder, TheFolderUnderTmpTheProgramsMakeIsTheUsersAloneAndTheyMeetThere)
{
    KB_RUN_IN_PRIVATE_TMP(true);

    const struct {
        const char* name;
        mode_t umask;
    } umasks[] = {{"the usual umask", 022}, {"a umask that takes the owner's write", 0277}};
    for (const auto& u : umasks) {
        SCOPED_TRACE(u.name);
        meetInTheFolder(u.umask);
        QDir(tmpFolder()).removeRecursively();
    }
}

void SocketFolder::meetInTheFolder(mode_t umask)
{
    const QString folder = tmpFolder();
    ASSERT_FALSE(Found::of(folder).exists);
    const QString shared = sharedFolder();

    int requests = 0;
    const mode_t saved = ::umask(umask);
    const CloseListener listener(LongTitle, [&] { ++requests; });
    ::umask(saved);
    ASSERT_TRUE(listener.isListening());
    EXPECT_EQ(Found::of(folder), (Found {true, false, 0700, ::getuid()}));
    EXPECT_TRUE(isSocket(closeServerName(LongTitle)));
    EXPECT_EQ(QFileInfo(closeServerName(LongTitle)).absolutePath(), folder);
    EXPECT_EQ(askToClose(LongTitle), std::optional(Outcome::StaysOpen));
    EXPECT_EQ(requests, 1);

    const SingleInstance first(InstanceName, 0, shared);
    ASSERT_EQ(first.outcome(), SingleInstance::Outcome::First);
    const QString socket = SingleInstance::serverName(InstanceName, shared);
    EXPECT_EQ(QFileInfo(socket).absolutePath(), folder);
    EXPECT_TRUE(isSocket(socket));
    {
        // The first answers from this thread's event loop while the second
        // waits for it.
        const RuntimeFolder runtime(base.file(QStringLiteral("other-session")));
        std::optional<SingleInstance::Outcome> outcome;
        const std::unique_ptr<QThread> second(QThread::create([&] {
            const SingleInstance copy(InstanceName, int(60000 * testsupport::kbWaitScale()), shared);
            outcome = copy.outcome();
        }));
        second->start();
        ASSERT_TRUE(testsupport::waitFor([&] { return second->isFinished(); }, 120000));
        EXPECT_EQ(outcome, std::optional(SingleInstance::Outcome::NothingShown));
        EXPECT_EQ(first.requestsServed(), 1);
    }
    EXPECT_EQ(Found::of(folder), (Found {true, false, 0700, ::getuid()}));
}

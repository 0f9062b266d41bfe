// A local socket's path has a length limit, which a long title, or a long
// run-time or data folder, passes: the program asked to close still listens
// under names of the same title that the asker finds, over a real local
// socket in this process.
#include "platform/system/CloseRequest.h"
#include "platform/system/System.h"
#include "tests/support/PrivateTmp.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using namespace sys;
using Outcome = CloseRequest::Outcome;

namespace {

// Sets the run-time and data folders this process and its listeners use,
// for as long as it lives.
class Folders {
public:
    Folders(const QString& runtime, const QString& home)
        : savedRuntime_(qgetenv("XDG_RUNTIME_DIR")),
          savedHome_(qgetenv("KEELBOOK_HOME"))
    {
        QDir().mkpath(runtime);
        // Qt takes a run-time folder only when it is its user's alone.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(home);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
        qputenv("KEELBOOK_HOME", home.toUtf8());
    }
    ~Folders()
    {
        qputenv("XDG_RUNTIME_DIR", savedRuntime_);
        qputenv("KEELBOOK_HOME", savedHome_);
    }
    Folders(const Folders&) = delete;
    Folders& operator=(const Folders&) = delete;

private:
    QByteArray savedRuntime_, savedHome_;
};

bool isSocket(const QString& path)
{
    struct stat st { };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISSOCK(st.st_mode);
}

} // namespace

// Qt takes a socket's path of at most 106 bytes. Each name of the title
// keeps within it, the listener listens under the first, and a request
// asked by the title reaches it.
TEST(CloseRequestLongNames, AProgramIsAskedToCloseWhereItsTitleOrFoldersAreLong)
{
    // The names made short lie in a folder under /tmp, which the listener
    // makes where it finds none: in a /tmp of the test's own where one can
    // be had, so that it is made afresh.
    KB_RUN_IN_PRIVATE_TMP(false);
    const testsupport::RemovesFolderItMade shortFolder(QStringLiteral("/tmp/keelbook-%1").arg(::getuid()));
    testsupport::TempDir base;
    const QString longFolder =
        QStringLiteral("a-folder-name-long-enough-to-leave-no-room-for-a-socket-") + QString(60, QLatin1Char('x'));
    const struct {
        const char* name;
        QString runtime, home, title;
    } cases[] = {
        {"a title of 150 letters", base.file(QStringLiteral("run")), base.file(QStringLiteral("home")),
         QStringLiteral("Korvane Keelbook ") + QString(133, QLatin1Char('t'))},
        {"a long run-time folder and home", base.file(longFolder + QStringLiteral("/run")),
         base.file(longFolder + QStringLiteral("/home")), QStringLiteral("Korvane Keelbook")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Folders folders(c.runtime, c.home);
        const QString title = c.title + QLatin1Char(' ') + QUuid::createUuid().toString(QUuid::Id128).left(12);
        const QStringList names = closeServerNames(title);
        ASSERT_EQ(names.size(), 2);
        for (const QString& name : names)
            EXPECT_LE(QFile::encodeName(name).size(), 106) << name.toStdString();
        EXPECT_NE(names.at(0), names.at(1));

        int requests = 0;
        {
            CloseListener listener(title, [&] { ++requests; });
            ASSERT_TRUE(listener.isListening());
            EXPECT_TRUE(isSocket(names.at(0))) << names.at(0).toStdString();
            std::optional<Outcome> outcome;
            const CloseRequest request(title, 20000, [&](Outcome o) { outcome = o; });
            ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }));
            EXPECT_EQ(outcome, std::optional(Outcome::StaysOpen));
            EXPECT_EQ(requests, 1);
        }
        EXPECT_FALSE(QFileInfo::exists(names.at(0))) << "the listener takes its socket with it";
    }
}

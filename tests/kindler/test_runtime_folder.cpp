// Programs listen for close requests in the user's run-time folder, and
// without XDG_RUNTIME_DIR all of a user's programs share one. A test and
// every program it starts use a folder of the test's own, so a Kindler under
// test never asks a Keelbook of another test, or the diver's own, to close.
#include "platform/system/System.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/support/Isolation.h"

#include <QFileInfo>

TEST(RuntimeFolder, AProgramATestStartsListensInTheTestsOwnFolder)
{
    const QString own = QDir(testsupport::isolationFolder()).filePath(QStringLiteral("runtime"));
    ASSERT_EQ(qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString(), own.toStdString());
    const QFile::Permissions others =
        QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_FALSE(QFile::permissions(own) & others) << "a run-time folder no one else may enter";

    kindlerrig::Caller caller;
    ASSERT_TRUE(caller.listening);
    EXPECT_EQ(QFileInfo(caller.socket).absolutePath().toStdString(), own.toStdString());
    EXPECT_TRUE(QFileInfo::exists(caller.socket)) << caller.socket.toStdString();
    // The asking side, this test as Kindler, looks in the same place and reaches it.
    EXPECT_EQ(sys::closeServerName(caller.title).toStdString(), caller.socket.toStdString());
    EXPECT_TRUE(sys::requestClose(caller.title, int(30000 * testsupport::kbWaitScale())));
    EXPECT_TRUE(caller.process.waitForFinished(int(30000 * testsupport::kbWaitScale())));
}

// Flashwright's backup of a profile memory is on the disk before it takes its
// name, and its folder is synced after.
#include "flashwright/ProfileStore.h"
#include "flashwright/Shared.h"
#include "platform/paths/Paths.h"
#include "tests/crash/SyncLog.h"
#include "tests/support/Rounds.h"
#include "tests/support/TestSupport.h"

#include <QCryptographicHash>
#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

TEST(ProfileBackup, SyncedBeforeNamedThenItsFolder)
{
    if (synclog::InSecondRun()) {
        testsupport::TempDir dir;
        BackupPath = dir.file(QStringLiteral("6866.004711.bin"));
        ASSERT_TRUE(ProfileStore::WriteBackup());
        synclog::NoteWritten(QStringLiteral("profile backup"), BackupPath);
        return;
    }
    testsupport::TempDir dir;
    EXPECT_EQ(synclog::RunAndCheck(QStringLiteral("ProfileBackup.SyncedBeforeNamedThenItsFolder"), dir.path()), 1);
}

// Flashwright ended by SIGKILL at random moments while it writes the backup
// over an older one: the file under the backup's name is the old backup whole
// or the new one whole, and reads back.
TEST(ProfileBackup, AKillLeavesTheOldBackupOrTheNewOne)
{
    if (synclog::InSecondRun())
        GTEST_SKIP();
    testsupport::TempDir dir;
    BackupPath = dir.file(QStringLiteral("6866.004711.bin"));
    auto fill = [](int16_t base) {
        for (int page = 0; page < MaxPages; ++page)
            for (int cell = 0; cell < 130; ++cell)
                ProfilePages[size_t(page)][size_t(cell)] = int16_t(base + page + cell);
    };
    auto digest = [] {
        QFile f(BackupPath);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)
                                           : QByteArray();
    };
    fill(2);
    ASSERT_TRUE(ProfileStore::WriteBackup());
    const QByteArray wanted = digest();
    fill(1);
    ASSERT_TRUE(ProfileStore::WriteBackup());
    const QByteArray old = digest();
    ASSERT_NE(old, wanted);

    std::mt19937 draw(std::random_device{}());
    const int kills = testsupport::killsPerWrite();
    int killed = 0;
    for (int attempt = 0; killed < kills; ++attempt) {
        ASSERT_LT(attempt, 2000);
        const pid_t child = ::fork();
        if (child == 0) {
            fill(2);
            ::_exit(ProfileStore::WriteBackup() ? 0 : 3);
        }
        // Writing the backup takes a few milliseconds.
        ::usleep(useconds_t(std::uniform_int_distribution<int>(0, 6000)(draw)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status))
            ++killed;
        else
            ASSERT_EQ(WEXITSTATUS(status), 0);
        const QByteArray now = digest();
        EXPECT_TRUE(now == old || now == wanted) << "the backup is half written";
        fill(0);
        EXPECT_TRUE(ProfileStore::ReadBackup());
        if (now == wanted) {
            fill(1);
            ASSERT_TRUE(ProfileStore::WriteBackup());
        }
    }
}

// Flashwright's backup of a profile memory is on the disk before it takes its
// name, and its folder is synced after.
#include "flashwright/ProfileStore.h"
#include "flashwright/Shared.h"
#include "platform/paths/Paths.h"
#include "tests/crash/SyncLog.h"
#include "tests/support/TestSupport.h"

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

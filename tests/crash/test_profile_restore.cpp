// Flashwright ended by SIGKILL at a random moment while it puts a kept
// profile back on the simulated dive computer: the device holds the whole
// profile, or the backup file still does and the next run puts it back.
#include "tests/crash/SyncLog.h"
#include "tests/support/Rounds.h"
#include "tests/flashwright/FlashRig.h"

#include <QElapsedTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The kept part of the ring and the pointer block of memory as in start.
bool HoldsProfile(const QByteArray& now, const QByteArray& start, const devsim::FlashConfig& config, int lastBlock)
{
    const int s = ProfileStore::DecodePointer(quint8(start[72]), quint8(start[73]), config.pages);
    int e = ProfileStore::DecodePointer(quint8(start[74]), quint8(start[75]), config.pages);
    if (e < s)
        e = lastBlock;
    const int from = config.profileFirstBlock * 16;
    const int to = (e + 1) * 16;
    return now.mid(64, 16) == start.mid(64, 16) && now.mid(from, to - from) == start.mid(from, to - from);
}

int Kills()
{
    return testsupport::killsPerWrite();
}

} // namespace

TEST(ProfileRestore, AKillLeavesTheProfileOnTheDeviceOrInTheBackup)
{
    if (synclog::InSecondRun())
        GTEST_SKIP();
    // An update whose pointer blocks the device refused: the new firmware
    // loaded, the profile kept in the backup. The ring is then wiped as the
    // firmware's commit wipes it: the profile is only in the backup.
    devsim::FlashConfig current;
    QByteArray original, wiped, kept;
    QString backup;
    {
        flashrig::Rig rig;
        rig.writeFile(fwfile::demoRecipe(6865));
        rig.device->addFault({0xB2, 0, devsim::FlashFaultKind::Refuse, true});
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.next());
        ASSERT_FALSE(rig.window->ProfileRestored);
        backup = rig.backup();
        ASSERT_TRUE(QFile::exists(backup));
        original = rig.start;
        wiped = rig.device->memory();
        const int first = rig.config.profileFirstBlock;
        const int last = rig.device->lastRingBlock();
        wiped.replace(first * 16, (last - first + 1) * 16, QByteArray((last - first + 1) * 16, char(0xFF)));
        const quint16 w = rig.config.pages == 1024 ? quint16(first) : quint16(first << 4);
        for (int at : {72, 74}) {
            wiped[at] = char(w & 0xFF);
            wiped[at + 1] = char(w >> 8);
        }
        kept = ReadAll(backup);
        current = rig.config;
        current.revision = rig.device->revision();
        current.version = rig.device->version();
        ASSERT_FALSE(HoldsProfile(wiped, original, current, rig.device->lastRingBlock()));
        rig.window.reset();
    }

    std::unique_ptr<flashrig::Rig> rig;
    // The block road: the first page refused four times, so the restore
    // writes the ring block by block and reads every page back.
    auto prepare = [&](const QByteArray& memory, bool blocks = false) {
        rig.reset();
        rig = std::make_unique<flashrig::Rig>(current, memory);
        rig->writeFile(fwfile::demoRecipe(6865));
        for (int occurrence = 1; blocks && occurrence <= 4; ++occurrence)
            rig->device->addFault({0xB5, occurrence, devsim::FlashFaultKind::Refuse, true});
        // The report's look-ups find nobody: the parent serves no requests while it waits.
        qputenv("KEELBOOK_SERVER", "http://127.0.0.1:1");
    };
    auto putBack = [&] {
        QFile::remove(backup);
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(kept), kept.size());
    };
    // Runs the restore in a child, killed after wait seconds (never when negative).
    auto restore = [&](double wait, double* seconds) {
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            if (!rig->open())
                ::_exit(4);
            const char go = 1;
            if (::write(ready[1], &go, 1) != 1)
                ::_exit(4);
            if (!rig->next())
                ::_exit(5);
            ::_exit(rig->window->ProfileRestored && !QFile::exists(backup) ? 0 : 3);
        }
        ::close(ready[1]);
        char go = 0;
        while (::read(ready[0], &go, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        QElapsedTimer timer;
        timer.start();
        if (wait >= 0) {
            timespec t{};
            t.tv_sec = time_t(wait);
            t.tv_nsec = long((wait - double(t.tv_sec)) * 1e9);
            while (::nanosleep(&t, &t) != 0 && errno == EINTR) {
            }
            ::kill(child, SIGKILL);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (seconds)
            *seconds = double(timer.nsecsElapsed()) / 1e9;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            return true;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the restore failed in the child: " << status;
        return false;
    };

    double full[2] = {0, 0};
    for (const bool blocks : {false, true}) {
        prepare(wiped, blocks);
        putBack();
        ASSERT_FALSE(restore(-1, &full[blocks]));
        EXPECT_TRUE(HoldsProfile(rig->device->memory(), original, current, rig->device->lastRingBlock()));
        EXPECT_FALSE(QFile::exists(backup));
    }

    std::mt19937 draw(std::random_device{}());
    int killed = 0, completed = 0, onDevice = 0, inBackup = 0;
    for (int attempt = 0; killed < Kills(); ++attempt) {
        ASSERT_LT(attempt, Kills() * 20) << "the restore ends before any kill lands";
        SCOPED_TRACE(testing::Message() << "run " << attempt);
        const bool blocks = attempt % 2 == 1;
        prepare(wiped, blocks);
        putBack();
        const bool wasKilled = restore(std::uniform_real_distribution<double>(0, full[blocks])(draw), nullptr);
        killed += wasKilled ? 1 : 0;
        completed += wasKilled ? 0 : 1;
        const QByteArray now = rig->device->memory();
        const bool whole = HoldsProfile(now, original, current, rig->device->lastRingBlock());
        const bool stillKept = QFile::exists(backup);
        if (stillKept) {
            EXPECT_EQ(ReadAll(backup), kept) << "the backup changed";
        }
        EXPECT_TRUE(whole || stillKept) << "neither the device nor the backup holds the profile";
        onDevice += whole ? 1 : 0;
        inBackup += stillKept ? 1 : 0;
        // The next run puts back what was left to put back.
        if (!stillKept)
            continue;
        prepare(now);
        ASSERT_TRUE(rig->open());
        ASSERT_TRUE(rig->next());
        EXPECT_TRUE(rig->window->ProfileRestored);
        EXPECT_TRUE(HoldsProfile(rig->device->memory(), original, current, rig->device->lastRingBlock()));
        EXPECT_FALSE(QFile::exists(backup));
        rig.reset();
        if (HasFatalFailure())
            return;
    }
    std::printf("%d runs killed, %d whole; the profile on the device %d times, in the backup %d times\n", killed,
                completed, onDevice, inBackup);
}

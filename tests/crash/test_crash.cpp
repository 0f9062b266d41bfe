// Every write of the log ended by SIGKILL at a random moment: the log is
// whole, each dive the write touched is as before or as after, the lifetime
// numbers are all old or all new, and the next start asks nothing.
#include "tests/crash/CrashFixture.h"

#include "decoders/DiveStore.h"
#include "decoders/LCWatch.h"
#include "import/ImportDataFrm.h"
#include "tests/support/DevImage.h"

using crash::Ended;
using crash::LogShot;

// The log has 200 dives; every lifetime number is rewritten below, so a kill mid-write would leave
// a mix of old and new numbers if the write were not all-or-nothing.
TEST_F(LogWriteTest, Renumbering)
{
    MakeFilledLog(pristine_, 200, 2);
    {
        // Numbers out of date order, so that every one of them changes.
        auto db = dao::Database::open(pristine_);
        // A dive numbered 1 becomes 999 and one numbered 200 becomes 800, so the numbers run
        // against the dates.
        db->execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = 1000 - LIFETIMEDIVENO"));
        // Closed before the killed runs start, so the changed numbers are in the file they start
        // from.
        db->close();
    }
    KillOnLog(
        [] {
            // The global is set inside the killed write, so each run starts from the same base.
            BaseLTDN = 1;
            MDI_Module::RenumberLTDN();
        },
        true);
}

TEST_F(LogWriteTest, SavingADownloadedDive)
{
    MakeFilledLog(pristine_, 30);
    Settle();
    // A dive decoded from a built image, stored between the others so that
    // every later number moves up by one.
    devsim::ImageBuilder b(devsim::Group::A);
    devsim::DiveEntry e;
    e.date = QDate(2008, 6, 10);
    e.time = QTime(12, 30);
    // The returned entry carries the addresses the dive was placed at in the image; they are
    // copied into the device dive below so the converter reads exactly those bytes.
    const devsim::DiveEntry at = b.addDive(e, devsim::plainDive(0, 600, 40));
    decoders::DeviceDive d;
    d.entry.SA = int16_t(at.sa);
    d.entry.EA = int16_t(at.ea);
    d.entry.DiveDate = QStringLiteral("2008/06/10");
    d.entry.DiveTime = QStringLiteral("12:30");
    d.entry.DiveNo = 1;
    d.serial = 4711;
    const decoders::DecodedDive decoded = decoders::LCWatch_ConvertData(b.build().memory, d);
    // A nonzero refusal means the image was not decoded, and the test stops before any kill is
    // tried.
    ASSERT_EQ(decoded.refusal, 0);
    KillOnLog(
        [&] {
            decoders::Placement p;
            p.lifetimeNo = 10;
            p.shift = true;
            p.defaultCylinderId = 3;
            decoders::storeDive(decoded.rows, p);
        },
        true);
}

TEST_F(LogWriteTest, TheStoredDiveUpgradeOfAnOlderLog)
{
    MakeFilledLog(pristine_, 20);
    {
        // Downloaded dives of an earlier release: marked for the upgrade, most
        // with a bottom time short of their last sample.
        auto db = dao::Database::open(pristine_);
        // If the ids run 1 to 20, ids 4, 8, 12, 16 and 20 stay untouched and the other 15 are
        // marked.
        db->execute(QStringLiteral("UPDATE DIVEDATA SET CUSTDATA5 = 5, DATATYPE = 1, BTIME = 5 WHERE DIVEID % 4 <> 0"));
        db->close();
    }
    KillOnLog([] { MDI_Module::UpdateMaxBottomTime(); }, false);
}

TEST_F(LogWriteTest, Dl7Import)
{
    MakeFilledLog(pristine_, 20);
    Settle();
    // Three header lines; then, for each dive, a ZDH line, samples between ZDP{ and ZDP}, and a
    // ZDT line.
    QStringList lines{QStringLiteral("FSH|^~<>{}|KCI101^^|ZXU|20040512093015|"),
                      QStringLiteral("ZRH|^~<>{}|XY123|4711|MSWG|ThM|C|bar|L||"),
                      QStringLiteral("ZAR{Keelbook 1.0}")};
    for (int dive = 1; dive <= 6; ++dive) {
        const QString no = QString::number(dive);
        // Dive 3 gives 200901030930; the single date digit only holds for dives 1 to 9.
        const QString start = QStringLiteral("2009010%1%2").arg(dive).arg(QStringLiteral("0930"));
        lines << QStringLiteral("ZDH|1|%1|I|Q30S|%2|22||").arg(no, start) << QStringLiteral("ZDP{");
        for (int s = 0; s < 80; ++s)
            lines << QStringLiteral("|%1|%2||||||||%3|").arg(s * 0.5, 0, 'f', 2).arg(5 + s % 20).arg(200 - s);
        // Dive 2 gives ZDT|1|2|24.0|200901021010|21||.
        lines << QStringLiteral("ZDP}") << QStringLiteral("ZDT|1|%1|24.0|2009010%2%3|21||").arg(no).arg(dive).arg(1010);
    }
    const QString file = dir_->file(QStringLiteral("dives.ZXU"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Lines end in CR LF, the last one too, and are written as Latin-1.
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
    }
    KillOnLog(
        [&] {
            // The path is queued before the form is built, since building the form is the whole of
            // the write here.
            dialogs::queueFile(file);
            ImportDataFrm frm;
        },
        false);
}

TEST_F(WindowWriteTest, DeletingADive)
{
    MakeFilledLog(pristine_, 20);
    Settle();
    // The dive set before the write; after is filled once a run completes, and each run's result
    // must match one of the two.
    const LogShot before = crash::Shoot(pristine_);
    LogShot after;
    // rbegin gives the dive with the largest key.
    KillInWindow(
        [] {}, [&] { ASSERT_TRUE(window->DeleteDiveInfo(int32_t(before.dives.rbegin()->first))); },
        [&] {
            after = crash::Shoot(log_);
            EXPECT_EQ(after.dives.size() + 1, before.dives.size());
        },
        [&](Ended ended) {
            const LogShot now = crash::Shoot(log_);
            if (ended == Ended::Completed) {
                // A run that completed must match the completed result exactly; any other end may
                // match either.
                EXPECT_TRUE(now == after);
            }
            crash::ExpectBeforeOrAfter(now, before, after, true);
        });
}

TEST_F(WindowWriteTest, DeletingAllDives)
{
    MakeFilledLog(pristine_, 20);
    Settle();
    const LogShot before = crash::Shoot(pristine_);
    LogShot after;
    // The queued Yes answers the confirmation before everything is deleted.
    KillInWindow([] { msgbox::queueAnswer(msgbox::Yes); }, [&] { window->DeleteAllDives(); },
                 [&] {
                     after = crash::Shoot(log_);
                     EXPECT_LE(after.dives.size(), 1u) << "only the program's settings row may stay";
                 },
                 [&](Ended ended) {
                     const LogShot now = crash::Shoot(log_);
                     if (ended == Ended::Completed) {
                         EXPECT_TRUE(now == after);
                     }
                     crash::ExpectBeforeOrAfter(now, before, after, true);
                 });
}

TEST_F(WindowWriteTest, BackupAndRestore)
{
    // Large enough that a kill often lands inside the copy.
    MakeFilledLog(pristine_, 20, 600);
    Settle();
    const QByteArray log = crash::Digest(pristine_);
    const QString backup = QDir(paths::backupFolder()).filePath(QStringLiteral("Diver_200901011200.bak"));
    {
        SCOPED_TRACE("backup");
        KillInWindow(
            [&] {
                // Removed before each run, so a backup found afterwards was made by that run.
                QFile::remove(backup);
                msgbox::queueAnswer(msgbox::Yes);
                dialogs::queueFile(backup);
            },
            [&] { window->BackUpDiveLog(); }, [] {},
            [&](Ended ended) {
                EXPECT_EQ(crash::Digest(log_), log) << "the log itself is untouched";
                // A kill may leave no backup at all; one that exists under its name must be a full
                // copy.
                if (ended == Ended::Completed || QFileInfo::exists(backup)) {
                    EXPECT_EQ(crash::Digest(backup), log) << "a backup under its name is whole";
                }
            });
    }

    // A restore over another log: that log is the old one whole or the backup whole.
    QFile::remove(backup);
    // The pristine log becomes the backup to restore, so a finished restore equals its digest.
    ASSERT_TRUE(QFile::copy(pristine_, backup));
    const QString other = dir_->file(QStringLiteral("other.kbk"));
    MakeFilledLog(other, 3);
    const QByteArray old = crash::Digest(other);
    const QString target = LogFile(QStringLiteral("Restored.kbk"));
    {
        SCOPED_TRACE("restore");
        KillInWindow(
            [&] {
                // Each run restores over a fresh copy of the three-dive log, then gets the two
                // paths in order: the backup, then the log to replace.
                QFile::remove(target);
                QFile::copy(other, target);
                dialogs::queueFile(backup);
                dialogs::queueFile(target);
            },
            [&] { window->RestoreDiveLog(); }, [] {},
            [&](Ended ended) {
                const QByteArray now = crash::Digest(target);
                if (ended == Ended::Completed) {
                    EXPECT_EQ(now, log);
                }
                // Any mixture of old and restored bytes fails here.
                EXPECT_TRUE(now == old || now == log) << "the restored log is half written";
                // The restored file must also pass the integrity check, not only match a digest.
                EXPECT_EQ(crash::Shoot(target).integrity, QStringLiteral("ok"));
            });
    }
}

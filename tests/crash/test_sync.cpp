// Files written whole and renamed into place are on the disk before they
// take their name, and their folder is synced after, so a power cut leaves the
// old file or the new one; logs keep the rollback journal with full syncs.
// The writes run in a second run of this program with a preloaded library
// that notes every sync and every name given to a file.
#include "tests/crash/CrashFixture.h"

#include "tests/crash/SyncLog.h"

#include "import/ImportDataFrm.h"
#include "kindler/HandOver.h"
#include "tests/crash/OlderSource.h"
#include <QUrl>


using synclog::NoteWritten;

// The second run: skipped unless the first started it.
TEST_F(CrashTest, SyncedWrites)
{
    if (!synclog::InSecondRun())
        GTEST_SKIP() << "run by FilesWrittenWholeAreSyncedThenTheirFolder";
    MakeFilledLog(log_, 5);
    ASSERT_TRUE(Start());

    // The log: SQLite's rollback journal, every commit synced in full.
    {
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(LogDatabase->handle(), "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(QString::fromUtf8(crash::Cell(st, 0)).toLower(), QStringLiteral("delete"));
        sqlite3_finalize(st);
        ASSERT_EQ(sqlite3_prepare_v2(LogDatabase->handle(), "PRAGMA synchronous", -1, &st, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(st, 0), 2) << "synchronous FULL";
        sqlite3_finalize(st);
    }

    const QString backup = QDir(paths::backupFolder()).filePath(QStringLiteral("Diver_200901011200.bak"));
    msgbox::queueAnswer(msgbox::Yes);
    dialogs::queueFile(backup);
    window->BackUpDiveLog();
    ASSERT_TRUE(QFileInfo::exists(backup));
    NoteWritten(QStringLiteral("backup"), backup);

    const QString restored = LogFile(QStringLiteral("Restored.kbk"));
    dialogs::queueFile(backup);
    dialogs::queueFile(restored);
    window->RestoreDiveLog();
    ASSERT_TRUE(QFileInfo::exists(restored));
    NoteWritten(QStringLiteral("restore"), restored);

    msgbox::queueInput(QStringLiteral("Reef"));
    msgbox::queueInput(QStringLiteral("Ann"));
    window->CreateNewDiveLog();
    ASSERT_TRUE(QFileInfo::exists(LogFile(QStringLiteral("Reef.kbk"))));
    NoteWritten(QStringLiteral("new log"), LogFile(QStringLiteral("Reef.kbk")));

    // A diver of an older-generation log imported into a new log of its own.
    const QString source = dir_->file(QStringLiteral("old.mdb"));
    crash::MakeOlderSource(source, 2, 5);
    setOlderLogReaderFactory([] { return std::make_unique<crash::CopyingReader>(); });
    {
        dialogs::queueFile(source);
        ImportDataFrm frm;
        msgbox::queueInput(QStringLiteral("Older"));
        frm.OkCmd_Click();
    }
    setOlderLogReaderFactory({});
    ASSERT_TRUE(QFileInfo::exists(LogFile(QStringLiteral("Older.kbk"))));
    NoteWritten(QStringLiteral("older import"), LogFile(QStringLiteral("Older.kbk")));
    window.reset();

    // Kindler's download, kept before it is handed to the installer.
    const QString release = LogFile(QStringLiteral("KeelbookSetup.exe"));
    const QByteArray bytes(4096, 'K');
    EXPECT_EQ(HandOver::keepRelease(bytes, bytes.size(), QUrl(QStringLiteral("http://127.0.0.1:8080/KeelbookSetup.exe")),
                                    release, false),
              QString());
    NoteWritten(QStringLiteral("release"), release);
}

TEST_F(CrashTest, FilesWrittenWholeAreSyncedThenTheirFolder)
{
    if (synclog::InSecondRun())
        GTEST_SKIP();
    const int checked = synclog::RunAndCheck(QStringLiteral("CrashTest.SyncedWrites"), dir_->path());
    EXPECT_EQ(checked, 5);
}

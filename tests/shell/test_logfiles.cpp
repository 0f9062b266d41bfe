// Open Log, New Log, and the backup and restore copies.
#include "tests/shell/ShellFixture.h"

#include "tests/support/FileDigest.h"

#include <QFileInfo>
#include <QPointer>
#include <QRegularExpression>
#include <QSystemTrayIcon>

using testsupport::fileDigest;

// Starts on a three-dive log, moves to the Location view (5) and applies a date filter, then opens
// a five-dive log through the OpenLog item. The filter's where clause is dropped, the new log's
// first dive becomes current, view 1 (PersonalFrm) is shown, and LastDiveLog in the registry
// follows the new path.
TEST_F(ShellTest, OpenLogReplacesTheOpenLogAndForgetsAnAppliedQuery)
{
    StartWithLog(3);
    const auto other = MakeLog(LogFile(QStringLiteral("Other.kbk")), 5);
    Click(QStringLiteral("Location"));
    ASSERT_EQ(CurrentView, 5);
    // A filtered query on the old log; after opening another log the plain ORDER BY LIFETIMEDIVENO
    // query checked below must be back in use.
    DiveListSql = QStringLiteral("Select * from DIVEDATA where DIVEDATE > '2008/06/02' ORDER by LIFETIMEDIVENO ASC");

    // The next file dialog answers with this path instead of waiting for the user, and its request
    // is kept in dialogs::asked() for the checks below.
    dialogs::queueFile(LogFile(QStringLiteral("Other.kbk")));
    window->SmartUI1_ItemClick(QStringLiteral("OpenLog"));

    EXPECT_TRUE(Prompts().isEmpty());
    ASSERT_EQ(dialogs::asked().size(), 1);
    EXPECT_EQ(dialogs::asked()[0].kind, dialogs::Asked::Open);
    // The open dialog starts in the logs folder and accepts only a file that exists.
    EXPECT_EQ(dialogs::asked()[0].request.folder, paths::logsFolder());
    EXPECT_TRUE(dialogs::asked()[0].request.mustExist);
    EXPECT_EQ(LogPath, LogFile(QStringLiteral("Other.kbk")));
    EXPECT_EQ(Reg(QStringLiteral("LastDiveLog")), LogPath);
    EXPECT_EQ(DiveListSql, QStringLiteral("Select * from DIVEDATA ORDER by LIFETIMEDIVENO ASC"));
    EXPECT_EQ(DiveListRs->recordCount(), 5);
    EXPECT_EQ(CurrentDiveID, other[0]);
    EXPECT_EQ(CurrentView, 1);
    EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
    // The toolbar item shows the current dive as '#' and its lifetime number, then date and time:
    // here the first dive of Other.kbk.
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), QStringLiteral("#1 06/01/2008 08:05"));
}

// Two ways out of Open Log that leave the open log as it was: a dialog with nothing queued, and a
// path to no file, which brings message 174 without ending the program.
TEST_F(ShellTest, OpenLogCancelledOrNamingNoFileChangesNothing)
{
    StartWithLog(2);
    const QString before = LogPath;
    window->OpenDiveLog();   // nothing queued: cancelled
    EXPECT_EQ(LogPath, before);
    EXPECT_TRUE(LogOpen);

    dialogs::queueFile(LogFile(QStringLiteral("No such log.kbk")));
    // Ends runs the call and reports whether it ended the program; false here means the missing
    // file is only reported.
    EXPECT_FALSE(Ends([&] { window->OpenDiveLog(); }));
    EXPECT_EQ(Prompts(), QStringList({T(174)}));
    EXPECT_EQ(LogPath, before);
    EXPECT_TRUE(LogOpen);
    EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
}

// A file of plain text named like a log: opening it fails with message 157 plus a detail in
// brackets, and then 359 is asked.
TEST_F(ShellTest, OpenLogOfAFileThatIsNoLog)
{
    StartWithLog(2);
    const QString junk = LogFile(QStringLiteral("Junk.kbk"));
    {
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    // Yes: the dialog again, which is cancelled; no log is left open.
    dialogs::queueFile(junk);
    // OK acknowledges message 157; the Yes that follows answers 359.
    msgbox::queueAnswer(msgbox::OK);
    msgbox::queueAnswer(msgbox::Yes);
    EXPECT_FALSE(Ends([&] { window->OpenDiveLog(); }));
    QStringList prompts = Prompts();
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts[0].startsWith(T(157) + QStringLiteral(" (")));
    EXPECT_EQ(prompts[1], T(359));
    // One dialog chose Junk.kbk and one was reopened after Yes.
    EXPECT_EQ(dialogs::asked().size(), 2);
    EXPECT_FALSE(LogOpen);
    // The failed file never replaces the last good log in the registry, so a later start still
    // finds Diver.kbk.
    EXPECT_EQ(Reg(QStringLiteral("LastDiveLog")), LogFile(QStringLiteral("Diver.kbk")));
    // With no log open the unit switch has nowhere to keep the choice: it changes nothing.
    msgbox::clear();
    // Clicks the unit system that is not current, so any switch would show as a changed
    // UnitSystem.
    const uint8_t units = UnitSystem;
    window->SmartUI1_ItemClick(units == 1 ? QStringLiteral("Metric") : QStringLiteral("Imperial"));
    EXPECT_EQ(UnitSystem, units);
    EXPECT_TRUE(Prompts().isEmpty());

    // No: the program ends.
    msgbox::clear();
    dialogs::queueFile(junk);
    msgbox::queueAnswer(msgbox::OK);
    // With No to 359 there is no log to go on with, and Ends reports that the program ended.
    msgbox::queueAnswer(msgbox::No);
    EXPECT_TRUE(Ends([&] { window->OpenDiveLog(); }));
}

// Each name is refused before any file is made: an empty answer just closes the naming prompt 263,
// an existing log's name gives 213, and names with a path part or only dots give 9101.
TEST_F(ShellTest, NewLogNames)
{
    StartWithLog(2);
    const QString open = LogPath;
    // An existing empty log whose digest shows that the refused name did not overwrite it.
    MakeLog(LogFile(QStringLiteral("Taken.kbk")), 0);
    const QByteArray takenBefore = fileDigest(LogFile(QStringLiteral("Taken.kbk")));
    struct Case {
        QString name;
        int message;   // 0: none
    } cases[] = {
        {QString(), 0},
        {QStringLiteral("Taken"), 213},
        {QStringLiteral("../Escaped"), 9101},
        {QStringLiteral("sub/Log"), 9101},
        {QStringLiteral("a\\b"), 9101},
        {QStringLiteral("..."), 9101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        msgbox::clear();
        msgbox::queueInput(c.name);
        window->CreateNewDiveLog();
        QStringList expected = {T(263)};
        if (c.message)
            expected << T(c.message);
        EXPECT_EQ(Prompts(), expected);
        EXPECT_EQ(LogPath, open) << "the open log stays in use";
        EXPECT_TRUE(LogOpen);
    }
    EXPECT_EQ(fileDigest(LogFile(QStringLiteral("Taken.kbk"))), takenBefore);
    // '../Escaped' must not climb out of the logs folder into the data home.
    EXPECT_FALSE(QFileInfo::exists(QDir(paths::dataHome()).filePath(QStringLiteral("Escaped.kbk"))));
    EXPECT_EQ(QDir(paths::logsFolder()).entryList({QStringLiteral("*.kbk")}),
              QStringList({"Diver.kbk", "Taken.kbk"}));
}

// The first answer names the log and the second its owner. The new log becomes the open one, with
// no current dive, lifetime numbering from 1, and the personal view in place of the Gear view
// opened first.
TEST_F(ShellTest, NewLogReplacesTheOpenOne)
{
    StartWithLog(3);
    Click(QStringLiteral("Gear"));
    msgbox::queueInput(QStringLiteral("Reef"));
    msgbox::queueInput(QStringLiteral("Ann"));
    window->SmartUI1_ItemClick(QStringLiteral("NewLog"));
    EXPECT_EQ(LogPath, LogFile(QStringLiteral("Reef.kbk")));
    EXPECT_EQ(Reg(QStringLiteral("LastDiveLog")), LogPath);
    EXPECT_EQ(CurrentDiveID, -1);
    EXPECT_EQ(BaseLTDN, 1);
    EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
    // The owner's answer is stored as the single USERINFO row of type 1.
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select COUNT(*) from USERINFO where USERTYPE = 1")).toInt(), 1);
}

// KEELBOOK_PROGRAM_DIR points at an empty folder, so New Log has no template. After the name
// prompt, message 282 appears, no file is made and Diver.kbk stays open.
TEST_F(ShellTest, NewLogWithoutItsTemplate)
{
    StartWithLog(1);
    const QString program = dir_->file(QStringLiteral("program"));
    QDir().mkpath(program);
    qputenv("KEELBOOK_PROGRAM_DIR", program.toUtf8());
    msgbox::queueInput(QStringLiteral("Reef"));
    window->CreateNewDiveLog();
    EXPECT_EQ(Prompts(), QStringList({T(263), T(282)}));
    EXPECT_FALSE(QFileInfo::exists(LogFile(QStringLiteral("Reef.kbk"))));
    EXPECT_EQ(LogPath, LogFile(QStringLiteral("Diver.kbk")));
}

// Exit asks 229 about a backup. Yes opens a Save As dialog in the backup folder, suggesting the
// log's base name, an underscore, twelve digits and .bak, and the chosen file becomes a
// byte-for-byte copy of the log.
TEST_F(ShellTest, BackupAtShutDown)
{
    StartWithLog(2);
    const QString target = QDir(paths::backupFolder()).filePath(QStringLiteral("copy.bak"));
    msgbox::queueAnswer(msgbox::Yes);
    dialogs::queueFile(target);
    EXPECT_TRUE(Ends([&] { window->mnuExit_Click(); }));
    EXPECT_EQ(Prompts(), QStringList({T(229)}));
    ASSERT_EQ(dialogs::asked().size(), 1);
    const dialogs::FileRequest& r = dialogs::asked()[0].request;
    EXPECT_EQ(r.title, QStringLiteral("Save As"));
    EXPECT_EQ(r.folder, paths::backupFolder());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Diver_\\d{12}\\.bak$")).match(r.fileName).hasMatch())
        << r.fileName.toStdString();
    EXPECT_EQ(fileDigest(target), fileDigest(LogFile(QStringLiteral("Diver.kbk"))));

    // Declined: nothing is copied.
    SetUp();
    // The second half runs on a new fixture state, so the first run's dialogs and messages are not
    // counted.
    StartWithLog(1);
    msgbox::queueAnswer(msgbox::No);
    EXPECT_TRUE(Ends([&] { window->mnuExit_Click(); }));
    EXPECT_TRUE(dialogs::asked().isEmpty());
    // With No, no dialog opens and the backup folder stays empty.
    EXPECT_TRUE(QDir(paths::backupFolder()).entryList(QDir::Files).isEmpty());
}

// The tray icon stands while the program runs, opens the about box when
// clicked, and is gone once the program has ended. Only a desktop with a
// notification area gets one: offscreen there is none, so this runs on a
// display that has a tray (QT_QPA_PLATFORM=xcb on an X server with one).
TEST_F(ShellTest, TheTrayIconStandsWhileTheProgramRuns)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this display has no notification area";
    StartWithLog(1);
    // QPointer turns null if the icon object is deleted, so the last check accepts a deleted icon
    // as well as a hidden one.
    const QPointer<QSystemTrayIcon> icon = window->SysTray();
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Korvane Keelbook ") + ProgramVersion);
    // Emitting activated with Trigger acts as a click on the icon.
    emit icon->activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(ModalForms::Shown(), QStringList({"frmAbout"}));

    msgbox::queueAnswer(msgbox::No);
    EXPECT_TRUE(Ends([&] { window->mnuExit_Click(); }));
    // Lets queued events run, so a hide posted at exit has taken effect before the check.
    QCoreApplication::processEvents();
    EXPECT_TRUE(!icon || !icon->isVisible()) << "the icon stays in the tray after the program ended";
}

// Restore asks first for the backup file, then for the target log. An existing target is
// overwritten with the backup's bytes, message 617 names it, and the open log stays in use.
TEST_F(ShellTest, RestoreCopiesABackupToAnotherLog)
{
    StartWithLog(2);
    const QString backup = QDir(paths::backupFolder()).filePath(QStringLiteral("Old_200806011200.bak"));
    MakeLog(backup, 4);
    const QString target = LogFile(QStringLiteral("Restored.kbk"));
    MakeLog(target, 1);   // replaced without a question
    dialogs::queueFile(backup);
    dialogs::queueFile(target);
    window->SmartUI1_ItemClick(QStringLiteral("RestoreLog"));
    EXPECT_EQ(Prompts(), QStringList({T(617) + QStringLiteral(": ") + target}));
    EXPECT_EQ(fileDigest(target), fileDigest(backup));
    ASSERT_EQ(dialogs::asked().size(), 2);
    EXPECT_EQ(dialogs::asked()[0].request.title, QStringLiteral("Restore Dive Log from a backup file"));
    // The second dialog, for the target, starts in the logs folder.
    EXPECT_EQ(dialogs::asked()[1].request.folder, paths::logsFolder());
    EXPECT_EQ(LogPath, LogFile(QStringLiteral("Diver.kbk"))) << "the restored log is not opened";
}

// Two paths reach the open log, one through '/./' and one through a link to the logs folder; each
// is refused with the in-use message. The third target dialog has nothing queued and is cancelled.
TEST_F(ShellTest, RestoreNeverOverwritesTheOpenLog)
{
    StartWithLog(2);
    const QString open = LogPath;
    const QByteArray before = fileDigest(open);
    const QString backup = QDir(paths::backupFolder()).filePath(QStringLiteral("Old.bak"));
    MakeLog(backup, 4);
    // The open log under two other spellings, then Cancel.
    const QString link = dir_->file(QStringLiteral("logs-link"));
    // A symbolic link to the logs folder, so link/Diver.kbk reaches the open log by a different
    // path.
    ASSERT_TRUE(QFile::link(paths::logsFolder(), link));
    dialogs::queueFile(backup);
    dialogs::queueFile(paths::logsFolder() + QStringLiteral("/./Diver.kbk"));
    dialogs::queueFile(link + QStringLiteral("/Diver.kbk"));
    window->RestoreDiveLog();
    const QString inUse = open + QStringLiteral(" is currently in use. Please, choose a different file name.");
    // Both messages give the open log's path as held, not the spelling chosen, so the two are
    // equal.
    EXPECT_EQ(Prompts(), QStringList({inUse, inUse}));
    EXPECT_EQ(msgbox::asked()[0].title, T(605));
    // One dialog for the backup and three for targets: two refused, the third cancelled.
    ASSERT_EQ(dialogs::asked().size(), 4);
    // The target dialog itself never asks to replace: the in-use message is
    // the first word about a name that names the open log.
    for (int i = 1; i < 4; ++i)
        EXPECT_FALSE(dialogs::asked()[i].request.confirmOverwrite) << i;
    EXPECT_EQ(fileDigest(open), before);
}

// A target inside folders that don't exist can't be copied to: message 162 appears under title
// 496, and it is the only prompt.
TEST_F(ShellTest, RestoreThatCannotCopy)
{
    StartWithLog(1);
    const QString backup = QDir(paths::backupFolder()).filePath(QStringLiteral("Old.bak"));
    MakeLog(backup, 1);
    dialogs::queueFile(backup);
    dialogs::queueFile(dir_->file(QStringLiteral("no/such/folder/x.kbk")));
    window->RestoreDiveLog();
    EXPECT_EQ(Prompts(), QStringList({T(162)}));
    EXPECT_EQ(msgbox::asked()[0].title, T(496));
}

// The log files under hostile conditions: New Log ended at any statement,
// names no file can take, backup and restore targets that are not plain
// files, and dives whose values are Null or of the wrong type.
#include "tests/shell/ShellFixture.h"
#include "tests/support/FileDigest.h"
#include "tests/support/Rounds.h"

#include <QFileInfo>
#include <csignal>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Mode bits come from lstat, so a symbolic link reports itself rather than its target. The result
// is 0 when the path doesn't exist; no S_IS test matches 0, and two missing paths compare equal.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

// The contents of a plain file; nothing for anything else (a pipe would never end).
QByteArray Hash(const QString& path)
{
    // Only a regular file is read: opening a pipe for reading would block until a writer appears,
    // and a link or folder has no contents of its own to compare.
    if (!S_ISREG(ModeOf(path)))
        return {};
    return testsupport::fileDigest(path);
}

// Everything in a folder, hidden files included.
QStringList Entries(const QString& folder)
{
    // Sorted by name and including hidden entries, so a leftover journal, temporary or dot file
    // changes the list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Ends the process (as a kill -9 would) when the chosen statement of any
// connection opened from now on is about to run. Only statements that change
// the file count: an end before a read leaves the files as an end before the
// next change does, and the file work between (the copy, the rename, the
// registry) always lies between two changes.
int g_killAt = 0;
// Counts the changing statements seen so far. It stays 0 in the parent, which never installs the
// hook, so each forked child counts from 0.
int g_statements = 0;

// Trace callback run as each statement starts. A statement counts when sqlite3_stmt_readonly says
// it may write, or when its text begins with COMMIT, END or RELEASE; these end a transaction and
// so change the file while being reported read-only.
int EndAtStatement(unsigned, void*, void* p, void*)
{
    auto* statement = static_cast<sqlite3_stmt*>(p);
    // Trimmed and upper-cased so a text such as ' commit' still matches the prefix tests.
    const QByteArray sql = QByteArray(sqlite3_sql(statement)).trimmed().toUpper();
    const bool changes = !sqlite3_stmt_readonly(statement) || sql.startsWith("COMMIT") || sql.startsWith("END") ||
                         sql.startsWith("RELEASE");
    // With killAt 3, the third changing statement ends the process before it runs. SIGKILL can't
    // be caught, so no destructor, rollback or flush of the program runs.
    if (changes && ++g_statements == g_killAt)
        ::raise(SIGKILL);
    return 0;
}

// An auto-extension entry point: SQLite calls it for each connection opened after registration,
// and it puts the counting hook on that connection.
int TraceConnection(sqlite3* db, char**, const sqlite3_api_routines*)
{
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, EndAtStatement, nullptr);
    return SQLITE_OK;
}

// Counts owner rows (USERTYPE 1) named Ann; 1 means New Log's second answer reached the file.
long long Owners(const QString& log)
{
    auto db = dao::Database::open(log);
    return db->scalar(QStringLiteral("Select COUNT(*) from USERINFO where USERTYPE = 1 and NAME = 'Ann'"))
        .toLongLong();
}

} // namespace

// Runs New Log in a forked child that is killed at the first changing statement, then the second,
// and so on. After each kill it checks what the child left: the registry names the old or the new
// log, a Reef.kbk that exists already has its owner row, and the old log is still a plain file.
// The loop ends at the first kill point the run never reaches, when the child finishes normally.
TEST_F(ShellTest, NewLogEndedAtAnyStatementLeavesTheOldLogNamedAndNoLogWithoutOwner)
{
    StartWithLog(2);
    const QString old = LogPath;
    const QString made = LogFile(QStringLiteral("Reef.kbk"));
    SetReg(QStringLiteral("LastDiveLog"), old);

    int kills = 0;
    for (int killAt = 1;; ++killAt) {
        SCOPED_TRACE(killAt);
        // Bounds the loop in case the child never finishes without a kill.
        ASSERT_LT(killAt, 5000) << "the new log never completes";
        // Kill points that testsupport::tryStatement turns down are skipped without forking a
        // child.
        if (!testsupport::tryStatement(killAt))
            continue;
        // The kill ends only the child; the parent keeps the fixture and reads the files the child
        // left.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            g_killAt = killAt;
            // Registered in the child only, so the parent's own connections, in Owners for one,
            // are never traced or killed.
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(TraceConnection));
            msgbox::queueInput(QStringLiteral("Reef"));
            msgbox::queueInput(QStringLiteral("Ann"));
            // Exit codes tell the outcomes apart: 2 for an exception, 3 for a run that returned
            // without the new log loaded, 0 for success. _exit skips the destructors and atexit
            // handlers that would act on objects copied from the parent.
            try {
                window->CreateNewDiveLog();
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(LogPath == made && window->LogLoaded ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The registry is reset before LastDiveLog is read, so the value read is the one the child
        // left.
        registry::reset();
        const QString named = Reg(QStringLiteral("LastDiveLog"));

        // Not killed means killAt lies past the last changing statement. The run finished, which
        // must leave Reef.kbk named and owned, and the loop stops.
        if (!WIFSIGNALED(status)) {
            ASSERT_TRUE(WIFEXITED(status));
            ASSERT_EQ(WEXITSTATUS(status), 0);
            EXPECT_EQ(named, made);
            EXPECT_EQ(Owners(made), 1);
            break;
        }
        ASSERT_EQ(WTERMSIG(status), SIGKILL);
        ++kills;
        // The kill may fall before or after the registry update, so either log may be named, but
        // never a third.
        EXPECT_TRUE(named == old || named == made) << named.toStdString();
        if (QFileInfo::exists(made)) {
            EXPECT_EQ(Owners(made), 1) << "a log under the diver's name has its owner";
            // Removed so the next kill point starts, like the first, with no Reef.kbk.
            QFile::remove(made);
        } else {
            // With no new file, the registry can't name it.
            EXPECT_EQ(named, old);
        }
        EXPECT_EQ(Hash(old).isEmpty(), false);
        // Puts the registry back for the next round, in case the child had already switched it to
        // Reef.kbk.
        SetReg(QStringLiteral("LastDiveLog"), old);
    }
    // More than ten kill points actually ended the child, so interrupted runs were exercised and
    // not just the last full one.
    EXPECT_GT(kills, 10);
    // What the ended runs left was made again by the last one: nothing else is left.
    EXPECT_EQ(Entries(paths::logsFolder()), QStringList({"Diver.kbk", "Reef.kbk"}));
    // The log made by the completed run has owner read and write bits only.
    EXPECT_EQ(ModeOf(made) & 0777, 0600u) << "logs stay owner-only";
}

// A name is refused by its length in bytes, not letters: 77 three-byte letters make 231 bytes and
// are taken, while 78 make 234 and give 9140 like 234 plain bytes. Control characters give 9101.
TEST_F(ShellTest, NewLogNamesNoFileCanTake)
{
    StartWithLog(1);
    struct Case {
        const char* what;
        QString name;
        int message;   // 0: the log is made
    } cases[] = {
        {"233 bytes: the backup's temporary copy just fits", QString(233, QLatin1Char('x')), 0},
        {"234 bytes", QString(234, QLatin1Char('y')), 9140},
        {"300 bytes", QString(300, QLatin1Char('z')), 9140},
        {"77 three-byte letters", QString(77, QChar(0x65E5)), 0},
        {"78 three-byte letters", QString(78, QChar(0x6708)), 9140},
        {"a NUL", QStringLiteral("Reef") + QChar(0) + QStringLiteral("x"), 9101},
        {"a tab", QStringLiteral("Reef\tx"), 9101},
        {"a line end", QStringLiteral("Reef\n"), 9101},
        {"a delete", QStringLiteral("Reef") + QChar(0x7f), 9101},
        {"a C1 control", QStringLiteral("Reef") + QChar(0x85), 9101},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msgbox::clear();
        const QString before = LogPath;
        const QStringList files = Entries(paths::logsFolder());
        msgbox::queueInput(c.name);
        msgbox::queueInput(QStringLiteral("Ann"));
        window->CreateNewDiveLog();
        // A refused name leaves the open log in use and the logs folder as it was, with no
        // half-made file.
        if (c.message) {
            EXPECT_EQ(Prompts(), QStringList({T(263), T(c.message)}));
            EXPECT_EQ(LogPath, before);
            EXPECT_TRUE(LogOpen);
            EXPECT_EQ(Entries(paths::logsFolder()), files) << "no stray files";
        } else {
            const QString path = LogFile(c.name + QStringLiteral(".kbk"));
            // An accepted name gives 279 after the naming prompt 263, and the logs folder gains
            // exactly the new log.
            EXPECT_EQ(Prompts(), QStringList({T(263), T(279)}));
            EXPECT_EQ(LogPath, path);
            EXPECT_EQ(Entries(paths::logsFolder()), QStringList(files) << QFileInfo(path).fileName());
            // Its journal and its backup's temporary copy can be made too.
            EXPECT_NO_THROW(LogDatabase->execute(QStringLiteral("UPDATE USERINFO SET CITY = 'Hurghada'")));
            // For the longest accepted name this is 233 bytes plus '_', twelve digits and
            // '.bak.part', 233 + 22 = 255 bytes.
            const QString backup = QDir(paths::backupFolder())
                                       .filePath(c.name + QStringLiteral("_201203021405.bak.part"));
            QFile part(backup);
            EXPECT_TRUE(part.open(QIODevice::WriteOnly));
            part.remove();
        }
    }

    // A Logs folder that can't be written: nothing is made, and the message says why.
    struct Folder {
        const char* what;
        // Spoils the given home's Logs folder. It returns false when the case can't be set up, and
        // the case is then skipped.
        std::function<bool(const QString& home)> spoil;
    } folders[] = {
        {"Logs is a file",
         [](const QString& home) {
             QFile f(QDir(home).filePath(QStringLiteral("Logs")));
             return f.open(QIODevice::WriteOnly);
         }},
        {"Logs is read-only",
         [](const QString& home) {
             if (::geteuid() == 0)
                 return false;   // the superuser writes anyway
             const QString logs = QDir(home).filePath(QStringLiteral("Logs"));
             // Read and search only: the folder can be listed, but nothing can be made in it.
             return QDir().mkpath(logs) && QFile::setPermissions(logs, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
         }},
    };
    for (const Folder& f : folders) {
        SCOPED_TRACE(f.what);
        testsupport::TempDir other;
        if (!f.spoil(other.path()))
            continue;
        // KEELBOOK_HOME points New Log at the spoiled home's Logs folder.
        qputenv("KEELBOOK_HOME", other.path().toUtf8());
        const QStringList files = Entries(other.file(QStringLiteral("Logs")));
        msgbox::clear();
        const QString before = LogPath;
        msgbox::queueInput(QStringLiteral("Reef"));
        window->CreateNewDiveLog();
        const QStringList prompts = Prompts();
        ASSERT_EQ(prompts.size(), 2);
        // The message starts with 9141 and the reason follows it, so only the start is compared.
        EXPECT_TRUE(prompts[1].startsWith(T(9141))) << prompts[1].toStdString();
        EXPECT_EQ(LogPath, before);
        EXPECT_TRUE(LogOpen);
        EXPECT_EQ(Entries(other.file(QStringLiteral("Logs"))), files);
        // Write permission is given back so the temporary folder can be removed, and KEELBOOK_HOME
        // returns to the fixture's home for the next case.
        QFile::setPermissions(other.file(QStringLiteral("Logs")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("KEELBOOK_HOME", dir_->file(QStringLiteral("home")).toUtf8());
    }
}

// For each kind of target in the backup folder, runs a shut-down backup onto it and then a restore
// onto it. A plain file is replaced without a word, and a missing folder gives 9142 (162 on
// restore). A folder, pipe or link gives 9143 and reopens the dialog, which is then cancelled;
// each refused target keeps its mode and contents and gets no '.part' file beside it.
TEST_F(ShellTest, BackupAndRestoreTargetsThatAreNoPlainFile)
{
    struct Case {
        const char* what;
        std::function<QString(const QString& backupFolder)> target;   // made ready by the case
        int message;        // 0: copied without a word
        // True when the case expects the target to be left as it was.
        bool targetKept;    // the target is as it was
    } cases[] = {
        {"a plain file is replaced",
         [](const QString& b) {
             const QString t = QDir(b).filePath(QStringLiteral("old.bak"));
             QFile f(t);
             f.open(QIODevice::WriteOnly);
             f.write("old");
             return t;
         },
         0, false},
        {"a missing folder",
         [](const QString& b) { return QDir(b).filePath(QStringLiteral("no/such/folder/x.bak")); }, 9142, true},
        {"a folder",
         [](const QString& b) {
             QDir(b).mkdir(QStringLiteral("folder.bak"));
             return QDir(b).filePath(QStringLiteral("folder.bak"));
         },
         9143, true},
        {"a pipe",
         [](const QString& b) {
             const QString t = QDir(b).filePath(QStringLiteral("pipe.bak"));
             ::mkfifo(QFile::encodeName(t).constData(), 0600);
             return t;
         },
         9143, true},
        {"a link to another file",
         [](const QString& b) {
             const QString other = QDir(b).filePath(QStringLiteral("elsewhere"));
             QFile f(other);
             f.open(QIODevice::WriteOnly);
             f.write("keep");
             const QString t = QDir(b).filePath(QStringLiteral("link.bak"));
             // lstat sees link.bak as a link, so Hash stays empty for it, and a plain file in its
             // place would change its mode.
             QFile::link(other, t);
             return t;
         },
         9143, true},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        StartWithLog(1);
        const QString log = LogPath;
        const QString target = c.target(paths::backupFolder());
        // Compared after the run: a pipe, folder or link turned into a plain file would have a
        // different mode.
        const mode_t modeBefore = ModeOf(target);
        const QByteArray hashBefore = Hash(target);

        // The backup at shut-down: a refused target brings the dialog back,
        // which is then cancelled.
        msgbox::queueAnswer(msgbox::Yes);
        dialogs::queueFile(target);
        EXPECT_TRUE(Ends([&] { window->mnuExit_Click(); }));
        QStringList expected = {T(229)};
        if (c.message)
            expected << T(c.message);
        EXPECT_EQ(Prompts(), expected);
        // 9143 reopens the dialog, giving two requests; a missing folder gives only one.
        EXPECT_EQ(dialogs::asked().size(), c.message == 9143 ? 2 : 1);
        if (c.targetKept) {
            EXPECT_EQ(ModeOf(target), modeBefore);
            EXPECT_EQ(Hash(target), hashBefore);
            // No temporary '.part' copy is left beside a refused target.
            EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral(".part")));
        } else {
            EXPECT_EQ(Hash(target), Hash(log));
        }

        // The restore onto the same kind of target; a refused one brings its
        // dialog back too.
        if (c.message == 0)
            continue;
        // Only refused kinds get here: on a fresh fixture, a two-dive backup is restored onto a
        // new target of the same kind.
        SetUp();
        StartWithLog(1);
        const QString again = c.target(paths::backupFolder());
        const mode_t againMode = ModeOf(again);
        const QString backup = QDir(paths::backupFolder()).filePath(QStringLiteral("Old.bak"));
        MakeLog(backup, 2);
        dialogs::queueFile(backup);
        dialogs::queueFile(again);
        window->RestoreDiveLog();
        // Restore refuses a folder, pipe or link target with 9143, and a target in a missing
        // folder with 162.
        EXPECT_EQ(Prompts(), QStringList({c.message == 9143 ? T(9143) : T(162)}));
        EXPECT_EQ(ModeOf(again), againMode);
    }

    // A pipe or a folder chosen as the backup to restore copies nothing and never waits.
    SetUp();
    StartWithLog(1);
    const QString pipe = QDir(paths::backupFolder()).filePath(QStringLiteral("pipe.bak"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Reading a pipe would block until a writer appears, and a folder has no bytes to copy; both
    // give 162 and no target is created.
    for (const QString& source : {pipe, paths::backupFolder()}) {
        msgbox::clear();
        dialogs::clear();
        dialogs::queueFile(source);
        dialogs::queueFile(LogFile(QStringLiteral("Restored.kbk")));
        window->RestoreDiveLog();
        EXPECT_EQ(Prompts(), QStringList({T(162)}));
        EXPECT_FALSE(QFileInfo::exists(LogFile(QStringLiteral("Restored.kbk"))));
    }
}

// One column of the middle of three dives is given a Null or a value of the wrong type. At every
// stop, the cursor row, CurrentDiveID, the LTD item, the status bar and CurrentDive must agree on
// the current dive and its lifetime number. On the odd dive its status pane must be blank and
// CurrentDive's numeric fields must hold only numbers or Null, with no message.
TEST_F(ShellTest, DivesWithNullOrWrongTypeValuesShowBlankAndTheCursorBarAndCurrentDiveAgree)
{
    struct Case {
        const char* column;
        const char* value;   // SQL literal
        const char* statusPane;   // the pane that shows it blank, or none
    } cases[] = {
        {"DIVEDATE", "NULL", "Date"},
        {"DIVEDATE", "X'00FF41'", "Date"},
        {"DIVETIME", "NULL", "Time"},
        {"DIVETIME", "X'3132'", "Time"},
        {"MODELID", "'six'", "Model"},
        {"MODELID", "X'01'", "Model"},
        {"LOCID", "'reef'", "Location"},
        {"SITEID", "X'07'", "Site"},
        {"DIVENO", "'abc'", nullptr},
        {"MODELSERNO", "X'DEADBEEF'", nullptr},
        {"MDEPTH", "'deep'", nullptr},
        {"BTIME", "X'2A'", nullptr},
        {"MEMO", "X'4D616E746173'", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        SetUp();
        // Three dives; the middle one carries the odd value. Every pane of
        // the dive before holds something, so a blank can't be an old text.
        long long oddId = 0;
        {
            const QString path = LogFile(QStringLiteral("Diver.kbk"));
            auto db = testsupport::makeLog(path);
            db->setTypedStorage(false);  // the odd values go in as they stand
            db->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (4, 'Red Sea')"));
            db->execute(QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (9, 'Thistlegorm')"));
            for (int i = 0; i < 3; ++i) {
                const long long id = testsupport::addDive(
                    *db, {{QStringLiteral("LIFETIMEDIVENO"), i + 1},
                          {QStringLiteral("DIVEDATE"), QStringLiteral("2008/06/0%1").arg(i + 1)},
                          {QStringLiteral("DIVETIME"), QStringLiteral("09:05")},
                          {QStringLiteral("DIVENO"), 1},
                          {QStringLiteral("MODELID"), 6866},
                          {QStringLiteral("MODELSERNO"), 1234},
                          {QStringLiteral("LOCID"), 4},
                          {QStringLiteral("SITEID"), 9},
                          {QStringLiteral("MDEPTH"), 60},
                          {QStringLiteral("TDEPTH"), 0},
                          {QStringLiteral("BTIME"), 40},
                          {QStringLiteral("MEMO"), QStringLiteral("Mantas")},
                          {QStringLiteral("DATATYPE"), 0},
                          {QStringLiteral("CUSTDATA5"), 10}});
                // Only the middle dive, the second one added, gets the odd value.
                if (i != 1)
                    continue;
                oddId = id;
                // The column name and literal are pasted into the SQL as text, so the value is
                // stored as written: a blob, a text or Null.
                db->execute(QStringLiteral("UPDATE DIVEDATA SET %1 = %2 WHERE DIVEID = %3")
                                .arg(QLatin1String(c.column), QLatin1String(c.value))
                                .arg(id));
            }
            db->close();
        }
        SetReg(QStringLiteral("LastDiveLog"), LogFile(QStringLiteral("Diver.kbk")));
        ASSERT_TRUE(Start());
        ASSERT_EQ(DiveListRs->recordCount(), 3);
        // Every stop agrees: the cursor's row, CurrentDiveID, the number in
        // LTD and in the status bar, and the current dive record.
        auto checkStop = [&](const char* where) {
            SCOPED_TRACE(where);
            const long long row = DiveListRs->value(QStringLiteral("DIVEID")).toLongLong();
            EXPECT_EQ(CurrentDiveID, row);
            // The number read straight from the table is what every display must show for this
            // row.
            const QString ltdn = QString::number(
                LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA where DIVEID = ?"), {row})
                    .toLongLong());
            EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("LTD")).text().startsWith(
                QStringLiteral("#") + ltdn + QStringLiteral(" ")))
                << window->SmartUI1()->item(QStringLiteral("LTD")).text().toStdString();
            EXPECT_EQ(window->SmartStatusBar()->item(QStringLiteral("LTDN")).caption(),
                      QStringLiteral("LTDN#: ") + ltdn);
            EXPECT_EQ(CurrentDive.LIFETIMEDIVENO.toStringOr(QString()), ltdn);
            const bool isOdd = row == oddId;
            if (isOdd && c.statusPane) {
                const QString caption =
                    window->SmartStatusBar()->item(QLatin1String(c.statusPane)).caption();
                // A caption ending in ': ' has nothing after its label, so no value from the dive
                // before was kept.
                EXPECT_TRUE(caption.endsWith(QStringLiteral(": "))) << caption.toStdString();
            }
            if (isOdd) {
                // The wrong-typed values must not reach CurrentDive's numeric fields as text or
                // bytes.
                EXPECT_TRUE(CurrentDive.MODELSERNO.isNull() || CurrentDive.MODELSERNO.isNumber());
                EXPECT_TRUE(CurrentDive.DIVENO.isNull() || CurrentDive.DIVENO.isNumber());
                EXPECT_TRUE(CurrentDive.MaxDepthFt.isNull() || CurrentDive.MaxDepthFt.isNumber());
                EXPECT_TRUE(CurrentDive.BTIME.isNull() || CurrentDive.BTIME.isNumber());
                if (QLatin1String(c.column) == QLatin1String("MEMO")) {
                    EXPECT_EQ(CurrentDive.MEMO, QString());
                }
                if (QLatin1String(c.column) == QLatin1String("DIVEDATE")) {
                    EXPECT_EQ(CurrentDive.DIVEDATE, QString());
                }
            }
        };

        // Start-up's reload, then the moves to the end and back, and a reload
        // that finds each dive again.
        checkStop("start-up");
        // Starting from the first dive, these keys visit dives 2, 3, 2, 1, 3, 2, 1, reaching the
        // odd middle dive from both sides and after each end.
        for (const char* key : {"NextDive", "NextDive", "PrevDive", "PrevDive", "LastDive", "PrevDive", "FirstDive"}) {
            window->SmartUI1_ItemClick(QLatin1String(key));
            checkStop(key);
        }
        // Moves the cursor and sets CurrentDiveID without the window. ReloadDiveList must then
        // find the same dive again after rebuilding the list.
        DiveListRs->moveNext();
        CurrentDiveID = int32_t(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong());
        MDI_Module::ReloadDiveList();
        checkStop("reload on the second dive");
        // No odd value causes any message during the whole run; the prompts are joined into the
        // failure text.
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(QStringLiteral(" | ")).toStdString();
    }
}

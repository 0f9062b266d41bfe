// Logs another SQLite tool wrote or still holds: the journal left in WAL
// mode (with its committed rows still in the -wal file or not), a write it
// never finished (a hot journal), other page sizes, auto-vacuum, text kept
// in UTF-16, tables and columns spelled or ordered otherwise, tables,
// columns, indexes, views and triggers a diver added, another version
// marker. Each opens and takes writes with every row kept, or is refused with
// the reason and left exactly as it was; a restore or a new log over such a
// log's name takes nothing it left behind.
#include "tests/shell/ShellFixture.h"

#include "tests/support/FileDigest.h"

#include <sqlite3.h>

using testsupport::fileDigest;

namespace {

std::string Entries(const QString& folder)
{
    return QDir(folder)
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name)
        .join(u' ')
        .toStdString();
}

// Another program's own connection to the log, straight through SQLite.
class Tool {
public:
    explicit Tool(const QString& log, int flags = SQLITE_OPEN_READWRITE)
    {
        sqlite3_open_v2(QFile::encodeName(log).constData(), &db_, flags, nullptr);
        sqlite3_busy_timeout(db_, 2000);
    }
    ~Tool()
    {
        sqlite3_finalize(reading_);
        sqlite3_close(db_);
    }
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    bool run(const QByteArray& sql) { return run(sql.constData()); }
    bool run(const char* sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
        if (rc != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (err ? err : "?");
        sqlite3_free(err);
        return rc == SQLITE_OK;
    }
    QString text(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        QString out;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        return out;
    }
    long long number(const char* sql) { return text(sql).toLongLong(); }
    // Closes without moving the WAL's pages into the log, as a tool that
    // ended (or was ended) before its last checkpoint leaves it.
    void leaveWal() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }
    // Stays on a row of a read, holding the read open.
    bool keepReading()
    {
        sqlite3_prepare_v2(db_, "Select * from DIVEDATA", -1, &reading_, nullptr);
        return sqlite3_step(reading_) == SQLITE_ROW;
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* reading_ = nullptr;
};

// Builds a table again with its columns in the reverse order, as a tool
// that edits a table's layout does: a new table, the rows copied by name,
// the old one dropped, the new one renamed, its indexes made again.
void Reversed(Tool& t, const QString& table)
{
    const QString sql = t.text(QStringLiteral("Select sql from sqlite_master where name = '%1'").arg(table).toUtf8());
    QStringList indexes;
    {
        const QString all = t.text(
            QStringLiteral("Select group_concat(sql, ';') from sqlite_master where type = 'index' and tbl_name = '%1' "
                           "and sql is not null")
                .arg(table)
                .toUtf8());
        indexes = all.split(u';', Qt::SkipEmptyParts);
    }
    const qsizetype open = sql.indexOf(u'(');
    const QString body = sql.mid(open + 1, sql.lastIndexOf(u')') - open - 1);
    QStringList columns;
    int depth = 0;
    QString part;
    for (QChar ch : body) {
        if (ch == u'(')
            ++depth;
        if (ch == u')')
            --depth;
        if (ch == u',' && depth == 0) {
            columns << part.trimmed();
            part.clear();
        } else {
            part += ch;
        }
    }
    columns << part.trimmed();
    std::reverse(columns.begin(), columns.end());
    QStringList names;
    for (const QString& c : columns)
        names << c.section(u' ', 0, 0);
    t.run(QStringLiteral("CREATE TABLE Rebuilt (%1)").arg(columns.join(QStringLiteral(", "))).toUtf8());
    t.run(QStringLiteral("INSERT INTO Rebuilt (%1) SELECT %1 FROM %2").arg(names.join(u','), table).toUtf8());
    t.run(QStringLiteral("DROP TABLE %1").arg(table).toUtf8());
    t.run(QStringLiteral("ALTER TABLE Rebuilt RENAME TO %1").arg(table).toUtf8());
    for (const QString& index : indexes)
        t.run(index.toUtf8());
}

// Leaves the log as a kill of another tool in the middle of a write would:
// some of the write's pages in the file, the old ones in the hot journal
// beside it. The write would have deleted every dive and spoilt the samples.
void LeaveUnfinishedWrite(const QString& log)
{
    const QString crashed = log + QStringLiteral(".crashed");
    {
        Tool t(log);
        t.run("PRAGMA cache_size = 1");
        t.run("BEGIN");
        t.run("DELETE FROM DIVEDATA");
        t.run("UPDATE DIVEDETAILS SET DEPTH = 999");
        t.run("CREATE TABLE Filler (x)");
        t.run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
              "INSERT INTO Filler SELECT randomblob(900) FROM n");
        ASSERT_TRUE(QFile::copy(log, crashed));
        ASSERT_TRUE(QFile::copy(log + QStringLiteral("-journal"), crashed + QStringLiteral("-journal")));
        t.run("ROLLBACK");
    }
    QFile::remove(log);
    QFile::rename(crashed, log);
    QFile::rename(crashed + QStringLiteral("-journal"), log + QStringLiteral("-journal"));
}

// Leaves a change only in the -wal file of a log in WAL mode, as a tool
// that ended before its last checkpoint does.
void LeaveInWal(const QString& log, const char* change)
{
    Tool t(log);
    t.run("PRAGMA journal_mode=WAL");
    t.run("PRAGMA wal_autocheckpoint=0");
    t.leaveWal();
    t.run(change);
}

// The log written again by a tool that keeps its text in UTF-16: a new file
// of that encoding, every table, index, view and trigger made again and the
// rows copied value by value.
void InUtf16(const QString& log)
{
    const QString copy = log + QStringLiteral(".utf16");
    sqlite3* from = nullptr;
    sqlite3* to = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(log).constData(), &from), SQLITE_OK);
    ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &to), SQLITE_OK);
    const auto exec = [](sqlite3* db, const QByteArray& sql) {
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.constData();
    };
    exec(to, "PRAGMA encoding = 'UTF-16le'");
    exec(to, "BEGIN");
    sqlite3_stmt* schema = nullptr;
    sqlite3_prepare_v2(from, "Select type, name, sql from sqlite_master where sql is not null and name not like "
                             "'sqlite_%' order by type = 'table' desc, rowid", -1, &schema, nullptr);
    while (sqlite3_step(schema) == SQLITE_ROW) {
        const QByteArray type = reinterpret_cast<const char*>(sqlite3_column_text(schema, 0));
        const QByteArray name = reinterpret_cast<const char*>(sqlite3_column_text(schema, 1));
        exec(to, reinterpret_cast<const char*>(sqlite3_column_text(schema, 2)));
        if (type != "table")
            continue;
        sqlite3_stmt* rows = nullptr;
        sqlite3_prepare_v2(from, ("Select * from \"" + name + "\"").constData(), -1, &rows, nullptr);
        const int n = sqlite3_column_count(rows);
        QByteArray insert = "Insert into \"" + name + "\" values (?";
        insert += QByteArray(",?").repeated(n - 1) + ")";
        sqlite3_stmt* add = nullptr;
        sqlite3_prepare_v2(to, insert.constData(), -1, &add, nullptr);
        while (sqlite3_step(rows) == SQLITE_ROW) {
            for (int i = 0; i < n; ++i)
                sqlite3_bind_value(add, i + 1, sqlite3_column_value(rows, i));
            EXPECT_EQ(sqlite3_step(add), SQLITE_DONE);
            sqlite3_reset(add);
        }
        sqlite3_finalize(add);
        sqlite3_finalize(rows);
    }
    sqlite3_finalize(schema);
    exec(to, "COMMIT");
    sqlite3_close(from);
    sqlite3_close(to);
    QFile::remove(log);
    QFile::rename(copy, log);
}

// The rows the log holds, read by a connection of its own.
long long CountRows(const QString& log, const char* table)
{
    Tool t(log, SQLITE_OPEN_READONLY);
    return t.number(QByteArray("Select count(*) from ") + table);
}

} // namespace

TEST_F(ShellTest, LogsOtherSqliteToolsWroteOpenAndKeepEveryRow)
{
    // Each case rewrites a log of four dives as another tool would, adding a
    // fifth dive on the way; start-up renumbers the dives (a write) and a
    // dive is deleted through the program.
    const char* addFifth =
        "INSERT INTO DIVEDATA (LIFETIMEDIVENO, DIVEDATE, DIVETIME, DIVENO, MODELID, DATATYPE, CUSTDATA5) "
        "VALUES (1, '2008/05/01', '07:00', 1, 0, 0, 10)";
    struct Case {
        const char* what;
        std::function<void(const QString& log, const char* addFifth)> rewrite;
        QStringList kept;   // statements whose first value is non-zero on the log after the program closed it
    };
    const std::vector<Case> cases = {
        {"WAL left on, the file checkpointed",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("PRAGMA journal_mode=WAL");
             t.run(add);
         },
         {}},
        {"WAL with the new dive only in the -wal file", [](const QString& log, const char* add) { LeaveInWal(log, add); },
         {}},
        {"WAL with the new dive only in the -wal file and no -shm (the tool crashed)",
         [](const QString& log, const char* add) {
             LeaveInWal(log, add);
             QFile::remove(log + QStringLiteral("-shm"));
         },
         {}},
        {"a write the tool never finished, its journal beside the log",
         [](const QString& log, const char* add) {
             Tool(log).run(add);
             LeaveUnfinishedWrite(log);
         },
         {QStringLiteral("Select count(*) = 0 from DIVEDETAILS where DEPTH = 999")}},
        {"text kept in UTF-16",
         [](const QString& log, const char* add) {
             InUtf16(log);
             Tool(log).run(add);
         },
         {QStringLiteral("Select count(*) = 1 from pragma_encoding where encoding = 'UTF-16le'")}},
        {"pages of 1024 bytes",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("PRAGMA page_size=1024");
             t.run("VACUUM");
             t.run(add);
         },
         {QStringLiteral("Select page_size = 1024 from pragma_page_size")}},
        {"pages of 65536 bytes",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("PRAGMA page_size=65536");
             t.run("VACUUM");
             t.run(add);
         },
         {}},
        {"auto-vacuum full",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("PRAGMA auto_vacuum=FULL");
             t.run("VACUUM");
             t.run(add);
         },
         {}},
        {"auto-vacuum incremental",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("PRAGMA auto_vacuum=INCREMENTAL");
             t.run("VACUUM");
             t.run(add);
         },
         {}},
        {"another user_version",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("PRAGMA user_version=77");
             t.run(add);
         },
         {QStringLiteral("Select user_version = 77 from pragma_user_version")}},
        {"the version stamp of another release, in lower case",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("UPDATE DUMMY SET Product = 'kci101', Version = '9.9.99'");
             t.run(add);
         },
         {QStringLiteral("Select count(*) = 1 from DUMMY")}},
        {"table and column names in other letter case",
         [](const QString& log, const char* add) {
             Tool t(log);
             for (const char* table : {"DIVEDATA", "USERINFO", "DIVEDETAILS", "DIVETYPES"}) {
                 const QByteArray name(table);
                 t.run(("ALTER TABLE " + name + " RENAME TO Renamed").constData());
                 t.run(("ALTER TABLE Renamed RENAME TO " + name.left(1) + name.mid(1).toLower()).constData());
             }
             t.run("ALTER TABLE DIVEDATA RENAME COLUMN LIFETIMEDIVENO TO lifetimediveno");
             t.run("ALTER TABLE DIVEDATA RENAME COLUMN DIVEDATE TO DiveDate");
             t.run("ALTER TABLE DIVEDETAILS RENAME COLUMN ORDNO TO ordno");
             t.run(add);
         },
         {}},
        {"columns in the reverse order",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("BEGIN");
             Reversed(t, QStringLiteral("DIVEDATA"));
             Reversed(t, QStringLiteral("DIVEDETAILS"));
             Reversed(t, QStringLiteral("DIVE_CYLINDERS"));
             t.run("COMMIT");
             t.run(add);
         },
         {QStringLiteral("Select count(*) = 90 from DIVEDETAILS")}},
        {"a table added by the diver, with its own index, view and trigger",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("CREATE TABLE MyNotes (id INTEGER PRIMARY KEY, DIVEID INTEGER, note TEXT)");
             t.run("INSERT INTO MyNotes (DIVEID, note) SELECT DIVEID, 'seen' FROM DIVEDATA");
             t.run("CREATE INDEX MyNotesDive ON MyNotes (DIVEID)");
             t.run("CREATE VIEW DeepDives AS SELECT DIVEID, MDEPTH FROM DIVEDATA WHERE MDEPTH > 100");
             t.run("CREATE TABLE Audit (what TEXT)");
             t.run("CREATE TRIGGER AuditDelete AFTER DELETE ON DIVEDATA BEGIN INSERT INTO Audit VALUES ('deleted'); "
                   "END");
             t.run(add);
         },
         {QStringLiteral("Select count(*) = 4 from MyNotes"), QStringLiteral("Select count(*) = 1 from Audit"),
          QStringLiteral("Select count(*) = 1 from sqlite_master where name = 'DeepDives'")}},
        {"a column and an index added to the dives",
         [](const QString& log, const char* add) {
             Tool t(log);
             t.run("ALTER TABLE DIVEDATA ADD COLUMN MYRATING INTEGER DEFAULT 3");
             t.run("CREATE INDEX DiveRating ON DIVEDATA (MYRATING)");
             t.run(add);
         },
         {QStringLiteral("Select count(*) = 4 from DIVEDATA where MYRATING = 3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        {
            const auto ids = MakeLog(path, 4);
            auto db = dao::Database::open(path);
            std::vector<int> times;
            for (int t = 0; t < 600; t += 20)
                times.push_back(t);
            for (long long id : ids)
                testsupport::addSamples(*db, id, times);
        }
        c.rewrite(path, addFifth);
        // (A hot journal can't be read past by a read-only connection.)
        if (!QFileInfo::exists(path + QStringLiteral("-journal"))) {
            ASSERT_EQ(CountRows(path, "DIVEDATA"), 5);
        }
        SetReg(QStringLiteral("LastDiveLog"), path);

        ASSERT_TRUE(Start());
        EXPECT_EQ(Prompts(), QStringList());
        ASSERT_TRUE(LogOpen);
        EXPECT_EQ(DiveListRs->recordCount(), 5);
        // Renumbered by date: the dive the tool added comes first.
        EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select DIVEDATE from DIVEDATA where LIFETIMEDIVENO = 1"))
                      .toString(),
                  QStringLiteral("2008/05/01"));
        // The views that read the samples and sum the log.
        window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
        for (const char* view : {"Details", "History", "Gear", "Location", "Dive"})
            Click(QString::fromLatin1(view));
        EXPECT_EQ(Prompts(), QStringList());
        msgbox::queueAnswer(msgbox::Yes);
        window->SmartUI1_ItemClick(QStringLiteral("DeleteDive"));
        EXPECT_EQ(DiveListRs->recordCount(), 4);
        window.reset();
        ResetShared();

        EXPECT_EQ(Entries(paths::logsFolder()), "Diver.kbk") << "no -wal file is left";
        EXPECT_EQ(CountRows(path, "DIVEDATA"), 4);
        Tool t(path, SQLITE_OPEN_READONLY);
        EXPECT_EQ(t.text("PRAGMA integrity_check").toStdString(), "ok");
        EXPECT_EQ(t.text("PRAGMA journal_mode").toLower().toStdString(), "delete")
            << "the log is left with the rollback journal";
        for (const QString& kept : c.kept)
            EXPECT_NE(t.number(kept.toUtf8().constData()), 0) << kept.toStdString();
    }
}

TEST_F(ShellTest, LogsAnotherToolLeftUnfinishedAreRefusedUntouchedWhileTheyCantBeMended)
{
    // What another tool left beside the log: a renumbering only in the -wal
    // file of a log in WAL mode, or a write it never finished with its hot
    // journal. While the log can't be written, or another tool still holds
    // it, it is refused and every file is left as it was; once free, it
    // opens as that tool committed it.
    struct Leftover {
        const char* what;
        QString beside;
        std::function<void(const QString& log)> leave;
    };
    const std::vector<Leftover> leftovers = {
        {"WAL", QStringLiteral("-wal"),
         [](const QString& log) { LeaveInWal(log, "UPDATE DIVEDATA SET LIFETIMEDIVENO = 10 - LIFETIMEDIVENO"); }},
        {"hot journal", QStringLiteral("-journal"), LeaveUnfinishedWrite},
    };
    struct Case {
        const char* what;
        int message;
        bool walOnly;   // a hot journal is rolled back by whoever opens the log first
        std::function<std::shared_ptr<Tool>(const QString& log)> hold;
    };
    const std::vector<Case> cases = {
        {"a read-only file", 9123, false,
         [](const QString& log) {
             QFile::setPermissions(log, QFileDevice::ReadOwner);
             return std::shared_ptr<Tool>();
         }},
        {"a read-only folder", 9125, false,
         [](const QString& log) {
             QFile::setPermissions(QFileInfo(log).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return std::shared_ptr<Tool>();
         }},
        {"a read-only folder without the tool's -shm file", 9125, true,
         [](const QString& log) {
             QFile::remove(log + QStringLiteral("-shm"));
             QFile::setPermissions(QFileInfo(log).absolutePath(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
             return std::shared_ptr<Tool>();
         }},
        {"another tool is reading", 9124, true,
         [](const QString& log) {
             auto t = std::make_shared<Tool>(log);
             EXPECT_TRUE(t->keepReading());
             return t;
         }},
        {"another tool holds the write lock", 9124, true,
         [](const QString& log) {
             auto t = std::make_shared<Tool>(log);
             t->run("BEGIN IMMEDIATE");
             t->run("UPDATE DIVEDATA SET LIFETIMEDIVENO = LIFETIMEDIVENO + 1");
             return t;
         }},
    };
    for (const Leftover& l : leftovers) {
        for (const Case& c : cases) {
            if (c.walOnly && l.beside != QLatin1String("-wal"))
                continue;
            SCOPED_TRACE(std::string(l.what) + ", " + c.what);
            SetUp();
            const QString path = LogFile(QStringLiteral("Diver.kbk"));
            MakeLog(path, 4);
            l.leave(path);
            SetReg(QStringLiteral("LastDiveLog"), path);
            const QByteArray log = fileDigest(path);
            const QByteArray beside = fileDigest(path + l.beside);
            msgbox::queueAnswer(msgbox::OK);
            msgbox::queueAnswer(msgbox::No);
            msgbox::queueAnswer(msgbox::No);
            {
                FileModesBind modes;
                if (!modes.binding() && c.message != 9124)
                    continue;
                std::shared_ptr<Tool> other = c.hold(path);
                EXPECT_FALSE(Start());
                EXPECT_EQ(fileDigest(path), log) << "the log is not written to";
                EXPECT_EQ(fileDigest(path + l.beside), beside) << "what the tool left beside the log is kept";
            }
            QFile::setPermissions(paths::logsFolder(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            EXPECT_EQ(Prompts().join(u'/').toStdString(),
                      QStringList({T(c.message), T(9126), T(230)}).join(u'/').toStdString());
            // Once free, the log opens as the tool committed it.
            msgbox::clear();
            ASSERT_TRUE(Start());
            EXPECT_EQ(Prompts(), QStringList());
            EXPECT_EQ(DiveListRs->recordCount(), 4);
            EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select count(*) from DIVEDETAILS where DEPTH = 999"))
                          .toLongLong(),
                      0);
            window.reset();
            ResetShared();
            EXPECT_EQ(Entries(paths::logsFolder()), "Diver.kbk");
        }
    }
}

TEST_F(ShellTest, ARestoreReplacesWhatAnotherToolLeftBesideTheLogItReplaces)
{
    // The log a backup is restored over was left by another tool with a
    // write unfinished (a hot journal) or with rows in a -wal file: neither
    // may be played back onto the restored log.
    struct Case {
        const char* what;
        std::function<void(const QString& log)> leave;
    };
    const std::vector<Case> cases = {
        {"a hot journal", LeaveUnfinishedWrite},
        {"a -wal file", [](const QString& log) { LeaveInWal(log, "DELETE FROM DIVEDATA"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        StartWithLog(2);
        const QString backup = QDir(paths::backupFolder()).filePath(QStringLiteral("Old_200806011200.bak"));
        MakeLog(backup, 7);
        const QString target = LogFile(QStringLiteral("Restored.kbk"));
        MakeLog(target, 3);
        c.leave(target);
        dialogs::queueFile(backup);
        dialogs::queueFile(target);
        window->SmartUI1_ItemClick(QStringLiteral("RestoreLog"));
        EXPECT_EQ(Prompts(), QStringList({T(617) + QStringLiteral(": ") + target}));
        EXPECT_EQ(fileDigest(target), fileDigest(backup));
        EXPECT_EQ(Entries(paths::logsFolder()), "Diver.kbk Restored.kbk");

        Tool t(target);
        EXPECT_EQ(t.text("PRAGMA integrity_check").toStdString(), "ok");
        EXPECT_EQ(t.number("Select count(*) from DIVEDATA"), 7);
    }
}

TEST_F(ShellTest, ANewLogTakesNothingADeletedLogOfItsNameLeftBehind)
{
    // A log deleted in a file manager without its hot journal or its -wal
    // file: a new log of that name starts empty all the same.
    struct Case {
        const char* what;
        std::function<void(const QString& log)> leave;
    };
    const std::vector<Case> cases = {
        {"a hot journal", LeaveUnfinishedWrite},
        {"a -wal file", [](const QString& log) { LeaveInWal(log, "UPDATE USERINFO SET NAME = 'Old owner'"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        StartWithLog(2);
        const QString reef = LogFile(QStringLiteral("Reef.kbk"));
        MakeLog(reef, 6);
        c.leave(reef);
        ASSERT_TRUE(QFile::remove(reef));

        msgbox::clear();
        msgbox::queueInput(QStringLiteral("Reef"));
        msgbox::queueInput(QStringLiteral("Ann"));
        window->CreateNewDiveLog();
        EXPECT_EQ(LogPath, reef);
        ASSERT_TRUE(LogOpen);
        EXPECT_EQ(DiveListRs->recordCount(), 0);
        window.reset();
        ResetShared();
        EXPECT_EQ(Entries(paths::logsFolder()), "Diver.kbk Reef.kbk");
        Tool t(reef);
        EXPECT_EQ(t.text("PRAGMA integrity_check").toStdString(), "ok");
        EXPECT_EQ(t.number("Select count(*) from DIVEDATA"), 0);
        EXPECT_EQ(t.text("Select group_concat(NAME) from USERINFO where USERTYPE = 1").toStdString(), "Ann");
    }
}

TEST_F(ShellTest, ARestoreFromAFileAnotherToolLeftUnfinishedRestoresWhatItCommitted)
{
    // The file restored from was left by another tool with rows in its WAL
    // file, or a write unfinished: the restored log is what that tool
    // committed, and the file restored from is only read.
    struct Case {
        const char* what;
        QString beside;
        std::function<void(const QString& file)> leave;
    };
    const std::vector<Case> cases = {
        {"rows in a -wal file", QStringLiteral("-wal"),
         [](const QString& file) { LeaveInWal(file, "UPDATE DIVEDATA SET DIVETIME = '23:59'"); }},
        {"a hot journal", QStringLiteral("-journal"),
         [](const QString& file) {
             Tool(file).run("UPDATE DIVEDATA SET DIVETIME = '23:59'");
             LeaveUnfinishedWrite(file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        StartWithLog(2);
        const QString backup = QDir(paths::backupFolder()).filePath(QStringLiteral("Other.kbk"));
        MakeLog(backup, 7);
        c.leave(backup);
        const auto before = std::pair(fileDigest(backup), fileDigest(backup + c.beside));
        const QString target = LogFile(QStringLiteral("Restored.kbk"));
        dialogs::queueFile(backup);
        dialogs::queueFile(target);
        window->SmartUI1_ItemClick(QStringLiteral("RestoreLog"));
        EXPECT_EQ(Prompts(), QStringList({T(617) + QStringLiteral(": ") + target}));
        EXPECT_EQ(std::pair(fileDigest(backup), fileDigest(backup + c.beside)), before);
        EXPECT_EQ(Entries(paths::logsFolder()), "Diver.kbk Restored.kbk");
        Tool t(target, SQLITE_OPEN_READONLY);
        EXPECT_EQ(t.text("PRAGMA integrity_check").toStdString(), "ok");
        EXPECT_EQ(t.text("PRAGMA journal_mode").toLower().toStdString(), "delete");
        EXPECT_EQ(t.number("Select count(*) from DIVEDATA where DIVETIME = '23:59'"), 7);
        EXPECT_EQ(t.number("Select count(*) from DIVEDETAILS where DEPTH = 999"), 0);
    }
}

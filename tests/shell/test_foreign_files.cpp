// Files that are no log this program can use, picked at start or by Open
// Log while another SQLite tool keeps them in WAL mode: another program's
// own database, and a log that lost a table no step makes again. Each is
// refused exactly as it was found: its bytes, its -wal file, and no -wal or
// -shm file made beside a file that had none.
#include "tests/shell/ShellFixture.h"
#include "tests/support/FileDigest.h"

#include <sqlite3.h>

using testsupport::fileDigest;

namespace {

// Another program's connection to the file, straight through SQLite.
class OtherProgram {
public:
    explicit OtherProgram(const QString& path)
    {
        sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_busy_timeout(db_, 2000);
    }
    ~OtherProgram() { sqlite3_close(db_); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    void run(const char* sql)
    {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK)
            ADD_FAILURE() << sql << ": " << (err ? err : "?");
        sqlite3_free(err);
    }
    long long number(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        long long n = -1;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return n;
    }
    // Ends without moving the -wal file's pages into the file, as a program
    // ended before its last checkpoint leaves it.
    void endBeforeCheckpoint() { sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr); }

private:
    sqlite3* db_ = nullptr;
};

std::string Said(const QStringList& prompts)
{
    return prompts.join(QStringLiteral(" | ")).toStdString();
}

enum class Kind { OtherDatabase, LogLackingTable };
enum class Left { Checkpointed, RowsInWal, StillOpen };

class ForeignFiles : public ShellTest {
protected:
    // The file as the other program leaves it; `holder` keeps its connection
    // open for StillOpen. Returns the rows its table holds.
    long long Make(const QString& path, Kind kind, Left left, std::unique_ptr<OtherProgram>& holder)
    {
        if (kind == Kind::LogLackingTable) {
            MakeLog(path, 3);
            OtherProgram tool(path);
            tool.run("DROP TABLE PHOTOS");
        }
        auto tool = std::make_unique<OtherProgram>(path);
        tool->run("PRAGMA journal_mode=WAL");
        if (kind == Kind::OtherDatabase) {
            tool->run("CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT)");
            tool->run("INSERT INTO notes (body) VALUES ('first'), ('second')");
        }
        const char* table = kind == Kind::OtherDatabase ? "notes" : "DIVEDATA";
        if (left != Left::Checkpointed) {
            tool->run("PRAGMA wal_autocheckpoint=0");
            tool->endBeforeCheckpoint();
            tool->run(kind == Kind::OtherDatabase ? "INSERT INTO notes (body) VALUES ('only in the wal')"
                                                  : "DELETE FROM DIVEDATA WHERE LIFETIMEDIVENO = 3");
        }
        const long long rows = tool->number(QByteArray("Select count(*) from ").append(table).constData());
        if (left == Left::StillOpen)
            holder = std::move(tool);
        return rows;
    }
};

} // namespace

TEST_F(ForeignFiles, AreRefusedExactlyAsTheyWereFound)
{
    const struct {
        const char* name;
        Kind kind;
        QString file;
    } kinds[] = {
        {"another program's database", Kind::OtherDatabase, QStringLiteral("Notes.kbk")},
        {"a log lacking a table", Kind::LogLackingTable, QStringLiteral("Lacking.kbk")},
    };
    const struct {
        const char* name;
        Left left;
    } lefts[] = {
        {"checkpointed and closed", Left::Checkpointed},
        {"rows left in its -wal file", Left::RowsInWal},
        {"still open with rows in its -wal file", Left::StillOpen},
    };
    for (const auto& k : kinds) {
        for (const auto& l : lefts) {
            for (const bool atStart : {true, false}) {
                SCOPED_TRACE(std::string(k.name) + ", " + l.name + (atStart ? ", at start" : ", by Open Log"));
                SetUp();
                const QString path = LogFile(k.file);
                QDir().mkpath(paths::logsFolder());
                std::unique_ptr<OtherProgram> holder;
                const long long rows = Make(path, k.kind, l.left, holder);
                const std::string file = fileDigest(path).toHex().toStdString();
                const std::string wal = fileDigest(path + QStringLiteral("-wal")).toHex().toStdString();
                const bool walBeside = QFile::exists(path + QStringLiteral("-wal"));
                const bool shmBeside = QFile::exists(path + QStringLiteral("-shm"));
                ASSERT_EQ(walBeside, l.left != Left::Checkpointed);

                const QStringList refusal = k.kind == Kind::OtherDatabase
                    ? QStringList({T(359)})
                    : QStringList({T(9428).arg(QStringLiteral("PHOTOS")), T(9126)});
                if (atStart) {
                    SetReg(QStringLiteral("LastDiveLog"), path);
                    if (k.kind == Kind::LogLackingTable)
                        msgbox::queueAnswer(msgbox::OK);
                    msgbox::queueAnswer(msgbox::No);
                    msgbox::queueAnswer(msgbox::No);
                    EXPECT_FALSE(Start());
                    EXPECT_EQ(Said(Prompts()), Said(refusal + QStringList({T(230)})));
                } else {
                    StartWithLog(2);
                    msgbox::clear();
                    dialogs::queueFile(path);
                    if (k.kind == Kind::LogLackingTable)
                        msgbox::queueAnswer(msgbox::OK);
                    msgbox::queueAnswer(msgbox::No);
                    EXPECT_TRUE(Ends([&] { window->OpenDiveLog(); }));
                    EXPECT_EQ(Said(Prompts()), Said(refusal));
                }
                window.reset();
                EXPECT_FALSE(LogDatabase) << "nothing of the file is held open";

                EXPECT_EQ(fileDigest(path).toHex().toStdString(), file) << "the file is not written to";
                if (walBeside) {
                    EXPECT_EQ(fileDigest(path + QStringLiteral("-wal")).toHex().toStdString(), wal)
                        << "its -wal file is not written to";
                } else {
                    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal"))) << "no -wal file is made beside it";
                }
                if (!shmBeside) {
                    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-shm"))) << "no -shm file is made beside it";
                }

                // The other program finds all it wrote.
                holder.reset();
                OtherProgram after(path);
                const char* count =
                    k.kind == Kind::OtherDatabase ? "Select count(*) from notes" : "Select count(*) from DIVEDATA";
                EXPECT_EQ(after.number(count), rows);
            }
        }
    }
}

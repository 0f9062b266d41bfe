#pragma once
// A write ended by SIGKILL at a random moment: the program runs one write in a
// child process, the test kills it after a random wait no longer than the
// whole write takes, and then looks at what the write left. KB_CRASH_KILLS sets
// the kills per write (10 when unset, 1 in a short run), KB_CRASH_SEED the
// draw of the waits.
#include "tests/shell/ShellFixture.h"
#include "tests/support/Rounds.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <poll.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

namespace crash {

inline int KillsPerWrite()
{
    return testsupport::killsPerWrite();
}

inline std::mt19937& Draw()
{
    static std::mt19937 draw = [] {
        bool ok = false;
        unsigned seed = unsigned(qEnvironmentVariableIntValue("KB_CRASH_SEED", &ok));
        if (!ok)
            seed = std::random_device{}();
        std::printf("KB_CRASH_SEED=%u\n", seed);
        return std::mt19937(seed);
    }();
    return draw;
}

// What a log holds, read straight from the file (a hot journal left by the
// kill is rolled back by this open, as by any open): every dive's rows across
// the per-dive tables, its lifetime number apart, and every other table.
struct LogShot {
    QString integrity;
    std::map<long long, QByteArray> dives;
    std::map<long long, long long> numbers;
    std::map<QString, QByteArray> tables;

    bool operator==(const LogShot& o) const
    {
        return dives == o.dives && numbers == o.numbers && tables == o.tables;
    }
};

inline QByteArray Cell(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_NULL: return "<null>";
    case SQLITE_INTEGER: return QByteArray::number(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT: return QByteArray::number(sqlite3_column_double(st, i), 'g', 17);
    default:
        return QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(st, i)), sqlite3_column_bytes(st, i));
    }
}

inline LogShot Shoot(const QString& path)
{
    LogShot shot;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        shot.integrity = QStringLiteral("cannot open: ") + QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        return shot;
    }
    auto each = [&](const QByteArray& sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK) {
            shot.integrity += QStringLiteral(" [") + QString::fromUtf8(sqlite3_errmsg(db)) + QStringLiteral("]");
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW)
            row(st);
        sqlite3_finalize(st);
    };
    QStringList problems;
    each("PRAGMA integrity_check", [&](sqlite3_stmt* st) { problems << QString::fromUtf8(Cell(st, 0)); });
    shot.integrity = problems.join('\n');
    QStringList tables;
    each("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name",
         [&](sqlite3_stmt* st) { tables << QString::fromUtf8(Cell(st, 0)); });
    for (const QString& table : tables) {
        QStringList columns;
        each("PRAGMA table_info(\"" + table.toUtf8() + "\")",
             [&](sqlite3_stmt* st) { columns << QString::fromUtf8(Cell(st, 1)).toUpper(); });
        const int diveColumn = int(columns.indexOf(QStringLiteral("DIVEID")));
        const int numberColumn =
            table.compare(QLatin1String("DIVEDATA"), Qt::CaseInsensitive) == 0
                ? int(columns.indexOf(QStringLiteral("LIFETIMEDIVENO")))
                : -1;
        QByteArray whole;
        each("SELECT * FROM \"" + table.toUtf8() + "\" ORDER BY rowid", [&](sqlite3_stmt* st) {
            QByteArray row = table.toUtf8() + ':';
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                if (i == numberColumn)
                    continue;
                row += Cell(st, i) + '|';
            }
            row += '\n';
            if (diveColumn < 0) {
                whole += row;
                return;
            }
            const long long dive = sqlite3_column_int64(st, diveColumn);
            shot.dives[dive] += row;
            if (numberColumn >= 0)
                shot.numbers[dive] = sqlite3_column_int64(st, numberColumn);
        });
        if (diveColumn < 0)
            shot.tables[table] = whole;
    }
    sqlite3_close(db);
    return shot;
}

inline QByteArray Digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Checks a log a killed write left: whole, and each dive as before or as after.
// A write of one transaction (whole) leaves the entire log as before or as
// after; a write of one transaction per dive leaves each dive so, and the
// lifetime numbers of the dives that were there throughout all old or all new.
inline void ExpectBeforeOrAfter(const LogShot& now, const LogShot& before, const LogShot& after, bool whole)
{
    EXPECT_EQ(now.integrity, QStringLiteral("ok"));
    if (whole) {
        EXPECT_TRUE(now == before || now == after) << "the log is neither as before nor as after";
        return;
    }
    std::set<long long> ids;
    for (const auto* s : {&now, &before, &after})
        for (const auto& [id, rows] : s->dives)
            ids.insert(id);
    auto rowsOf = [](const LogShot& s, long long id) {
        auto it = s.dives.find(id);
        return it == s.dives.end() ? QByteArray() : it->second;
    };
    for (long long id : ids) {
        const QByteArray rows = rowsOf(now, id);
        EXPECT_TRUE(rows == rowsOf(before, id) || rows == rowsOf(after, id))
            << "dive " << id << " is half written:\n"
            << rows.toStdString();
    }
    bool allOld = true, allNew = true;
    for (const auto& [id, number] : now.numbers) {
        auto b = before.numbers.find(id);
        auto a = after.numbers.find(id);
        if (b == before.numbers.end() || a == after.numbers.end())
            continue;
        allOld = allOld && number == b->second;
        allNew = allNew && number == a->second;
    }
    EXPECT_TRUE(allOld || allNew) << "lifetime numbers are part old, part new";
}

// How a write ended.
enum class Ended { Completed, Killed };

// Runs write in a child process, after setup (not timed, never killed: the
// child has not said it is ready yet). The child says when the write begins; the
// parent kills it after waitSeconds (never when negative). Returns how it
// ended and, through seconds, how long it ran after it began.
inline Ended RunChild(const std::function<void()>& write, double waitSeconds, double* seconds = nullptr,
                      const std::function<void()>& setup = {})
{
    int ready[2];
    if (::pipe(ready) != 0)
        ADD_FAILURE() << "no pipe";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (setup)
            setup();
        const char go = 1;
        if (::write(ready[1], &go, 1) != 1)
            ::_exit(4);
        try {
            write();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "the write failed: %s\n", e.what());
            ::_exit(2);
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(::testing::Test::HasFailure() ? 3 : 0);
    }
    ::close(ready[1]);
    // A child that never gets going or never ends (a lock some other thread
    // held when it forked) must fail the test, not hang the whole run.
    constexpr int StuckSeconds = 600;
    pollfd p {ready[0], POLLIN, 0};
    while (::poll(&p, 1, StuckSeconds * 1000) < 0 && errno == EINTR) {
    }
    char go = 0;
    const bool started = (p.revents & POLLIN) && ::read(ready[0], &go, 1) == 1;
    // The pipe closed without a word: the child ended during its set-up.
    const bool endedEarly = !started && (p.revents & (POLLIN | POLLHUP));
    ::close(ready[0]);
    QElapsedTimer timer;
    timer.start();
    if (waitSeconds >= 0 && started) {
        timespec wait {};
        wait.tv_sec = time_t(waitSeconds);
        wait.tv_nsec = long((waitSeconds - double(wait.tv_sec)) * 1e9);
        while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
        }
        ::kill(child, SIGKILL);
    }
    int status = 0;
    for (;;) {
        const pid_t r = ::waitpid(child, &status, WNOHANG);
        if (r == child || (r < 0 && errno != EINTR))
            break;
        if ((!started && !endedEarly) || timer.elapsed() > StuckSeconds * 1000) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            ADD_FAILURE() << "the child got stuck " << (started ? "in the write" : "before the write");
            return Ended::Completed;
        }
        ::usleep(2000);
    }
    if (seconds)
        *seconds = double(timer.nsecsElapsed()) / 1e9;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return Ended::Killed;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write failed in the child: " << status;
    return Ended::Completed;
}

// The kill loop: prepare puts the files back as before the write (and may
// start the program); write runs in the child; check looks at what an ended
// run left. The first run is not killed: it tells how long the write takes,
// and afterCompleted records what a whole write leaves. Every later run is
// killed after a random wait within that time, until kills runs were killed.
struct KillLoop {
    std::function<void()> prepare;
    std::function<void()> setup;   // in the child, before the write begins
    std::function<void()> write;
    std::function<void()> afterCompleted;
    std::function<void(Ended)> check;
    // Folders where a kill inside the write leaves a journal or a part copy.
    QStringList folders;

    // Whether an ended run left a journal or a part copy: the kill came inside.
    bool inside() const
    {
        for (const QString& folder : folders)
            for (const QFileInfo& f : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden))
                if (f.size() > 0 && (f.fileName().endsWith(QLatin1String("-journal")) ||
                                     f.fileName().endsWith(QLatin1String(".part"))))
                    return true;
        return false;
    }

    void run(int kills = KillsPerWrite())
    {
        prepare();
        double full = 0;
        ASSERT_EQ(RunChild(write, -1, &full, setup), Ended::Completed);
        afterCompleted();
        int killed = 0, completed = 0, within = 0;
        for (int attempt = 0; killed < kills; ++attempt) {
            ASSERT_LT(attempt, kills * 20) << "the write ends before any kill lands";
            SCOPED_TRACE(testing::Message() << "run " << attempt);
            prepare();
            const double wait = std::uniform_real_distribution<double>(0, full)(Draw());
            const Ended ended = RunChild(write, wait, nullptr, setup);
            if (ended == Ended::Killed) {
                ++killed;
                within += inside() ? 1 : 0;
            } else {
                // The first run paid for cold caches: later ones are quicker.
                ++completed;
                full *= 0.6;
            }
            check(ended);
            if (::testing::Test::HasFatalFailure())
                return;
        }
        std::printf("%d runs killed (%d inside a transaction or copy), %d whole\n", killed, within, completed);
    }
};

} // namespace crash

class CrashTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Hundreds of runs each wait for their syncs; a kill needs none, so
        // the files live in memory where there is memory to put files in.
        memory_ = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kb-crash-XXXXXX"));
        if (memory_->isValid()) {
            QDir(memory_->path()).mkpath(QStringLiteral("home"));
            qputenv("KEELBOOK_HOME", memory_->filePath(QStringLiteral("home")).toUtf8());
        }
        QDir().mkpath(paths::logsFolder());
        QDir().mkpath(paths::backupFolder());
        pristine_ = dir_->file(QStringLiteral("pristine.kbk"));
        log_ = LogFile(QStringLiteral("Diver.kbk"));
        SetReg(QStringLiteral("LastDiveLog"), log_);
    }

    void TearDown() override
    {
        ShellTest::TearDown();
        memory_.reset();
    }

    // A log of dives with rows in every per-dive table: samples, settings,
    // cylinders, buddies, captains, crews, dive types, accessories, photos.
    void MakeFilledLog(const QString& path, int dives, int samples = 40)
    {
        const auto ids = MakeLog(path, dives);
        auto db = dao::Database::open(path);
        dao::Transaction tx(*db);
        db->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) values "
                                   "('Ann', 1, 3, 'Warm water')"));
        db->execute(QStringLiteral("Insert into GEARS (NAME, REGULATOR, SUIT, BELTWEIGHT) values "
                                   "('Warm water', 'Reg A', 'Shorty', 8)"));
        std::vector<int> times;
        for (int s = 0; s < samples; ++s)
            times.push_back(20 * s);
        for (long long id : ids) {
            testsupport::addSamples(*db, id, times);
            for (const char* table : {"DIVE_DC_SETTINGS", "BUDDIES", "CAPTAIN", "CREWS", "DIVETYPES", "ACCESSORY",
                                      "DIVE_CYLINDERS", "PHOTOS"})
                AddRow(*db, QString::fromLatin1(table), id);
        }
        tx.commit();
        db->close();
    }

    // A row of a per-dive table with every column that must have a value given one.
    static void AddRow(dao::Database& db, const QString& table, long long dive)
    {
        QStringList names{QStringLiteral("DIVEID")};
        QStringList values{QString::number(dive)};
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.handle(), ("PRAGMA table_info(" + table + ")").toUtf8().constData(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            const QString type = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
            if (name.compare(QLatin1String("DIVEID"), Qt::CaseInsensitive) == 0 || sqlite3_column_int(st, 5) != 0)
                continue;
            names << name;
            values << (type.contains(QLatin1String("CHAR"), Qt::CaseInsensitive) ||
                               type.contains(QLatin1String("TEXT"), Qt::CaseInsensitive)
                           ? QStringLiteral("'%1 %2'").arg(name).arg(dive)
                           : QString::number(dive % 7 + 1));
        }
        sqlite3_finalize(st);
        db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), values.join(',')));
    }

    // Puts the pristine log back under the log's name, with no journal.
    void RestoreLog()
    {
        window.reset();
        ResetShared();
        for (const char* suffix : {"", "-journal"})
            QFile::remove(log_ + QLatin1String(suffix));
        ASSERT_TRUE(QFile::copy(pristine_, log_));
        QFile::setPermissions(log_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Keelbook's next start finds the log and asks nothing about it.
    void ExpectStartsWithoutAQuestion()
    {
        window.reset();
        ResetShared();
        msgbox::clear();
        ASSERT_TRUE(Start());
        EXPECT_TRUE(window->LogLoaded);
        EXPECT_EQ(Prompts(), QStringList()) << "the next start asked about the log";
        window.reset();
        ResetShared();
    }

    // A start on the pristine log, then closed: the state a diver's own log
    // is in when a write begins.
    void Settle()
    {
        SetReg(QStringLiteral("LastDiveLog"), pristine_);
        ASSERT_TRUE(Start());
        window.reset();
        ResetShared();
        SetReg(QStringLiteral("LastDiveLog"), log_);
    }

    std::unique_ptr<QTemporaryDir> memory_;
    QString pristine_;
    QString log_;
};

// A write that runs on the log straight, without the main window.
class LogWriteTest : public CrashTest {
protected:
    // Runs the loop over write, which gets the log open as LogDatabase;
    // setup runs in the child after the open, before the write begins, and
    // alsoCheck in the parent after each run, beside the log's own checks.
    void KillOnLog(const std::function<void()>& write, bool whole, const std::function<void()>& setup = {},
                   const std::function<void(crash::Ended)>& alsoCheck = {})
    {
        crash::LogShot before, after;
        ASSERT_NO_FATAL_FAILURE(RestoreLog());
        before = crash::Shoot(log_);
        crash::KillLoop loop;
        loop.prepare = [&] { RestoreLog(); };
        loop.folders = {paths::logsFolder()};
        loop.setup = [&] {
            resetLogState();
            LogDatabase = dao::Database::open(log_);
            if (setup)
                setup();
        };
        loop.write = [&] {
            write();
            LogDatabase->close();
        };
        loop.afterCompleted = [&] {
            after = crash::Shoot(log_);
            ASSERT_FALSE(after == before) << "the write changed nothing";
        };
        loop.check = [&](crash::Ended ended) {
            crash::ExpectBeforeOrAfter(crash::Shoot(log_), before, after, whole);
            if (alsoCheck)
                alsoCheck(ended);
            ExpectStartsWithoutAQuestion();
        };
        loop.run();
    }
};

// A write the main window runs on its open log.
class WindowWriteTest : public CrashTest {
protected:
    void KillInWindow(const std::function<void()>& queue, const std::function<void()>& write,
                      const std::function<void()>& afterCompleted, const std::function<void(crash::Ended)>& check)
    {
        crash::KillLoop loop;
        loop.prepare = [&] {
            RestoreLog();
            ASSERT_TRUE(Start());
            msgbox::clear();
            dialogs::clear();
            queue();
        };
        loop.write = write;
        loop.folders = {paths::logsFolder(), paths::backupFolder()};
        loop.afterCompleted = [&] {
            window.reset();
            ResetShared();
            afterCompleted();
        };
        loop.check = [&](crash::Ended ended) {
            window.reset();
            ResetShared();
            check(ended);
            ExpectStartsWithoutAQuestion();
        };
        loop.run();
    }
};

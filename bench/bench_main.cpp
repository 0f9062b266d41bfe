// Benchmarks of Keelbook on a large log, each beside the floor of the same
// data work on the SQLite C API; a table at the end gives each ratio and its
// target. See bench/README.md.
//
//   kb_bench --log=<big.kbk> --older-log=<older.kbk> [--work=<folder>] [benchmark flags]
#include "bench/Floors.h"

#include "common/base/Global_Functions_Schedule.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_System.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "dive/DiveFrm.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "platform/commandbar/NavigationBar.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/registry/Registry.h"
#include "platform/system/System.h"
#include "shell/MDI_MainFrm.h"
#include "shell/ShellState.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QProcess>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

QString gLog;        // the generated log, never written
QString gOlderLog;   // the generated log of an earlier release, never written
QString gWork;       // copies that the benchmarks may change
QString gWorkLog;    // the current log's working copy
QString gTemplate;   // the reference template, unscrambled, for the floors

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

void copyFile(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        qFatal("cannot copy %s to %s", qPrintable(from), qPrintable(to));
    QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void resetShared()
{
    resetLogState();
    LogOpen = false;
    LogPath.clear();
    DiveFormState = 0;
}

void setReg(const QString& name, const QString& value)
{
    Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey, name,
                                  Global_Functions::REG_SZ, value);
}

// A home and registry of the benchmarks' own, naming the log to start with.
void prepareHome(const QString& log)
{
    QDir(gWork).mkpath(QStringLiteral("home"));
    QDir(gWork).mkpath(QStringLiteral("config"));
    qputenv("KEELBOOK_HOME", QDir(gWork).filePath(QStringLiteral("home")).toUtf8());
    qputenv("KEELBOOK_CONFIG", QDir(gWork).filePath(QStringLiteral("config")).toUtf8());
    // The started Keelbook listens for close requests: in a run-time folder
    // of its own, a diver's Kindler can't close it, nor it take the place of
    // the diver's own Keelbook.
    QDir(gWork).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(QDir(gWork).filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QDir(gWork).filePath(QStringLiteral("runtime")).toUtf8());
    registry::reset();
    setReg(QStringLiteral("LastDiveLog"), log);
    // The dive the diver left the program on: the latest.
    setReg(QStringLiteral("LastDID"), QString::number(floors::lastDive(log.toStdString())));
    // A schedule is on record: start-up asks nothing about updates.
    setReg(QStringLiteral("Kindler"), QString::number(Global_Functions::GetDayNumber()) + QStringLiteral("|0"));
}

// Counts the statements that write, through the layer's statement hook.
struct WriteCounter {
    long long writes = 0;
    void attach()
    {
        if (LogDatabase)
            LogDatabase->setStatementHook([this](const QString& sql) {
                const QString head = sql.trimmed().left(7).toUpper();
                if (head.startsWith(QLatin1String("UPDATE")) || head.startsWith(QLatin1String("INSERT"))
                    || head.startsWith(QLatin1String("DELETE")))
                    ++writes;
            });
    }
    void detach()
    {
        if (LogDatabase)
            LogDatabase->setStatementHook({});
    }
};

// Keelbook started on a log, to its first view, the real main window offscreen.
class Started {
public:
    // Returns the seconds the start took; a message box or an end fails it.
    double start(const QString& log)
    {
        stop();
        resetShared();
        prepareHome(log);
        msgbox::clear();
        const auto t0 = Clock::now();
        MDI_MainFrm::MDIForm_Initialize();
        window_ = std::make_unique<MDI_MainFrm>();
        window_->MDIForm_Load();
        const double took = seconds(t0);
        if (!msgbox::asked().isEmpty())
            qFatal("start-up asked: %s", qPrintable(msgbox::asked().first().prompt));
        if (!LogOpen || !DiveListRs)
            qFatal("no log loaded");
        return took;
    }
    void stop()
    {
        window_.reset();
        resetShared();
    }
    MDI_MainFrm& window() { return *window_; }

private:
    std::unique_ptr<MDI_MainFrm> window_;
};

Started& started()
{
    static Started s;
    return s;
}

// --- Start to the first view ---

// The file change counter of a log: one more for every transaction that wrote.
long fileChangeCounter(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray head = f.read(28);
    if (head.size() < 28)
        return -1;
    return (long(uint8_t(head[24])) << 24) | (long(uint8_t(head[25])) << 16) | (long(uint8_t(head[26])) << 8)
        | long(uint8_t(head[27]));
}

void Start_keelbook(benchmark::State& state)
{
    long writes = 0;
    for (auto _ : state) {
        const long before = fileChangeCounter(gWorkLog);
        state.SetIterationTime(started().start(gWorkLog));
        started().stop();
        writes += fileChangeCounter(gWorkLog) - before;
    }
    state.counters["write_transactions"] = double(writes) / double(state.iterations());
}

void Start_floor(benchmark::State& state)
{
    for (auto _ : state) {
        const auto t0 = Clock::now();
        floors::start(gWorkLog.toStdString(), gTemplate.toStdString(), floors::lastDive(gWorkLog.toStdString()));
        state.SetIterationTime(seconds(t0));
    }
}

// --- Peak memory of a start, in a process of its own ---

long peakRssChild(const QString& mode)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--rss-child=") + mode, QStringLiteral("--log=") + gLog,
                 QStringLiteral("--older-log=") + gOlderLog, QStringLiteral("--work=") + gWork});
    child.waitForFinished(-1);
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toLong();
}

void StartPeakRss(benchmark::State& state, const char* mode)
{
    long kib = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        kib = peakRssChild(QString::fromLatin1(mode));
        state.SetIterationTime(seconds(t0));
    }
    state.counters["peak_MiB"] = double(kib) / 1024.0;
}

// --- Lifetime renumbering ---

void Renumber_keelbook(benchmark::State& state, bool allChange)
{
    started().start(gWorkLog);
    const int32_t base = BaseLTDN;
    WriteCounter counter;
    counter.attach();
    int k = 0;
    for (auto _ : state) {
        BaseLTDN = allChange ? base + (++k % 2) : base;
        const auto t0 = Clock::now();
        MDI_Module::RenumberLTDN();
        state.SetIterationTime(seconds(t0));
    }
    counter.detach();
    state.counters["writes_per_run"] = double(counter.writes) / double(state.iterations());
    BaseLTDN = base;
    MDI_Module::RenumberLTDN();
    started().stop();
}

void Renumber_floor(benchmark::State& state, bool allChange)
{
    long long written = 0;
    int k = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        written += floors::renumber(gWorkLog.toStdString(), allChange ? 1 + (++k % 2) : 1);
        state.SetIterationTime(seconds(t0));
    }
    state.counters["writes_per_run"] = double(written) / double(state.iterations());
    floors::renumber(gWorkLog.toStdString(), 1);
}

// --- Next Dive, 1,000 moves ---

void NextDive_keelbook(benchmark::State& state)
{
    started().start(gWorkLog);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int m = 0; m < 1000; ++m) {
            if (DiveListRs->absolutePosition() + 1 >= DiveListRs->recordCount())
                started().window().SmartUI1_ItemClick(QStringLiteral("FirstDive"));
            else
                started().window().SmartUI1_ItemClick(QStringLiteral("NextDive"));
        }
        state.SetIterationTime(seconds(t0));
        if (!msgbox::asked().isEmpty())
            qFatal("Next Dive asked: %s", qPrintable(msgbox::asked().first().prompt));
    }
    started().stop();
}

// --- Resident size over 5,000 moves in the Dive view ---

// The resident set of this process now, in KiB.
long residentKib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Next Dive 5,000 times in the Dive view, each move to a dive not shown
// before while the log has that many: the resident size after the first
// 1,000 moves and its growth per move over the 4,000 after them, which
// levels off at a few bytes when nothing is kept per move.
// Between two clicks the program is back in its event loop, which delivers
// what the move posted (queued calls of the scroll areas whose ranges
// changed, deferred deletes); a loop of moves that never lets it run holds
// every one of them and grows by some 2 kB a move (KB_BENCH_NO_LOOP=1 shows
// it).
void NextDiveRss_keelbook(benchmark::State& state)
{
    started().start(gWorkLog);
    started().window().SmartBar()->item(QStringLiteral("Dive")).setSelected(true);
    started().window().SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    const bool noLoop = qEnvironmentVariableIsSet("KB_BENCH_NO_LOOP");
    long settled = 0;
    long end = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int m = 0; m < 5000; ++m) {
            if (DiveListRs->absolutePosition() + 1 >= DiveListRs->recordCount())
                started().window().SmartUI1_ItemClick(QStringLiteral("FirstDive"));
            else
                started().window().SmartUI1_ItemClick(QStringLiteral("NextDive"));
            if (noLoop)
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            else
                QCoreApplication::processEvents();
            if (m == 999)
                settled = residentKib();
        }
        end = residentKib();
        state.SetIterationTime(seconds(t0));
        if (!msgbox::asked().isEmpty())
            qFatal("Next Dive asked: %s", qPrintable(msgbox::asked().first().prompt));
    }
    state.counters["rss_1000_MiB"] = double(settled) / 1024.0;
    state.counters["rss_MiB"] = double(end) / 1024.0;
    state.counters["growth_B_per_move"] = double(end - settled) * 1024.0 / 4000.0;
    started().stop();
}

void NextDive_floor(benchmark::State& state)
{
    std::vector<long long> ids = floors::start(gWorkLog.toStdString(), gTemplate.toStdString(), floors::lastDive(gWorkLog.toStdString()));
    for (auto _ : state) {
        const auto t0 = Clock::now();
        floors::nextDives(gWorkLog.toStdString(), ids, 1000);
        state.SetIterationTime(seconds(t0));
    }
}

// --- Opening a log of an earlier release ---

void OlderOpen_keelbook(benchmark::State& state)
{
    const QString copy = QDir(gWork).filePath(QStringLiteral("older-work.kbk"));
    for (auto _ : state) {
        started().stop();
        copyFile(gOlderLog, copy);
        state.SetIterationTime(started().start(copy));
    }
    started().stop();
    QFile::remove(copy);
}

void OlderOpen_floor(benchmark::State& state)
{
    const QString copy = QDir(gWork).filePath(QStringLiteral("older-work.kbk"));
    for (auto _ : state) {
        copyFile(gOlderLog, copy);
        const auto t0 = Clock::now();
        floors::start(copy.toStdString(), gTemplate.toStdString(), floors::lastDive(copy.toStdString()));
        state.SetIterationTime(seconds(t0));
    }
    QFile::remove(copy);
}

// --- 1 M sample rows through AddNew/Update in one transaction ---

const int kSampleRows = 1000000;

QString freshLog()
{
    const QString path = QDir(gWork).filePath(QStringLiteral("samples.kbk"));
    QFile::remove(path);
    if (!Global_Functions::ScrambleFile(paths::tplFolder() + QStringLiteral("/Kbk.tpl"), path, ScrambleKey))
        qFatal("cannot unscramble the log template");
    return path;
}

void AddNew_keelbook(benchmark::State& state)
{
    const int rows = kSampleRows;
    for (auto _ : state) {
        auto db = dao::Database::open(freshLog());
        const auto t0 = Clock::now();
        {
            dao::Transaction tx(*db);
            auto rs = db->openRecordset(QStringLiteral("DIVEDETAILS"), dao::RecordsetType::Table);
            for (int r = 0; r < rows; ++r) {
                rs->addNew();
                rs->setValue(QStringLiteral("DIVEID"), r / 500 + 1);
                rs->setValue(QStringLiteral("ORDNO"), r % 500 + 1);
                rs->setValue(QStringLiteral("BTIME"), r % 500 * 5);
                rs->setValue(QStringLiteral("DEPTH"), 40.0 + r % 37);
                rs->setValue(QStringLiteral("FO2"), 21);
                rs->setValue(QStringLiteral("TANKNO"), 1);
                rs->setValue(QStringLiteral("NEWSPSI"), 3000.0 - r % 500 * 4);
                rs->setValue(QStringLiteral("TEMP"), 78.0);
                rs->setValue(QStringLiteral("ATRM"), r % 90);
                rs->setValue(QStringLiteral("TLBG"), r % 5);
                rs->setValue(QStringLiteral("VARI"), r % 3);
                rs->setValue(QStringLiteral("NTIME"), r % 60);
                rs->update();
            }
            rs.reset();
            tx.commit();
        }
        state.SetIterationTime(seconds(t0));
        db->close();
    }
}

void AddNew_floor(benchmark::State& state)
{
    const int rows = kSampleRows;
    for (auto _ : state) {
        const QString path = freshLog();
        const auto t0 = Clock::now();
        floors::insertSamples(path.toStdString(), rows);
        state.SetIterationTime(seconds(t0));
    }
}

// --- The table of ratios ---

struct Target {
    const char* work;
    const char* keelbook;
    const char* floor;
    double maxRatio;
    double maxMs;       // 0: none
    const char* counter; // reported instead of the time, when set
    double maxCounter;
};

const Target kTargets[] = {
    {"start to the first view", "Start/keelbook", "Start/floor", 3, 1000, nullptr, 0},
    {"peak RSS at start (MiB)", "StartPeakRss/keelbook", "StartPeakRss/floor", 0, 0, "peak_MiB", 120},
    {"renumbering, no number changes", "Renumber/unchanged/keelbook", "Renumber/unchanged/floor", 2, 0, nullptr, 0},
    {"renumbering, every number changes", "Renumber/allchange/keelbook", "Renumber/allchange/floor", 2, 0, nullptr, 0},
    {"Next Dive, 1,000 moves", "NextDive1000/keelbook", "NextDive1000/floor", 3, 0, nullptr, 0},
    {"opening an older log", "OlderOpen/keelbook", "OlderOpen/floor", 2, 0, nullptr, 0},
    {"AddNew/Update of 1 M samples", "AddNew1M/keelbook", "AddNew1M/floor", 2, 0, nullptr, 0},
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "mean")
                continue;
            std::string name = run.benchmark_name();
            const auto cut = name.find("/iterations:");
            if (cut != std::string::npos)
                name.erase(cut, name.find("/manual_time") - cut);
            const auto manual = name.find("/manual_time");
            if (manual != std::string::npos)
                name.erase(manual);
            Figure f;
            f.ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
            for (const auto& [key, counter] : run.counters)
                f.counters[key] = counter.value;
            figures_[name] = f;
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n%-36s %12s %12s %8s  %s\n", "work", "keelbook", "floor", "ratio", "target");
        for (const Target& t : kTargets) {
            auto k = figures_.find(t.keelbook);
            auto f = figures_.find(t.floor);
            if (k == figures_.end() || f == figures_.end())
                continue;
            double kv = k->second.ms, fv = f->second.ms;
            if (t.counter) {
                kv = k->second.counters[t.counter];
                fv = f->second.counters[t.counter];
            }
            const double ratio = fv > 0 ? kv / fv : 0;
            bool met = true;
            std::string target;
            if (t.maxRatio > 0) {
                met = met && ratio <= t.maxRatio;
                target += "<= " + std::to_string(int(t.maxRatio)) + "x";
            }
            if (t.maxMs > 0) {
                met = met && kv <= t.maxMs;
                target += ", <= " + std::to_string(int(t.maxMs)) + " ms";
            }
            if (t.counter) {
                met = met && kv <= t.maxCounter;
                target += "<= " + std::to_string(int(t.maxCounter)) + " MiB";
            }
            const char* unit = t.counter ? "" : " ms";
            std::printf("%-36s %9.1f%s %9.1f%s %7.2fx  %s %s\n", t.work, kv, unit, fv, unit, ratio, target.c_str(),
                        met ? "met" : "MISSED");
            auto w = k->second.counters.find("writes_per_run");
            if (w != k->second.counters.end())
                std::printf("%-36s %12.0f %12.0f\n", "  rows written per run", w->second,
                            f->second.counters["writes_per_run"]);
            auto tx = k->second.counters.find("write_transactions");
            if (tx != k->second.counters.end())
                std::printf("%-36s %12.0f\n", "  write transactions per start", tx->second);
        }
    }

private:
    struct Figure {
        double ms = 0;
        std::map<std::string, double> counters;
    };
    std::map<std::string, Figure> figures_;
};

void registerAll()
{
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("Start/keelbook", Start_keelbook)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    RegisterBenchmark("Start/floor", Start_floor)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
    RegisterBenchmark("StartPeakRss/keelbook", StartPeakRss, "start")->Iterations(1)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("StartPeakRss/floor", StartPeakRss, "floor")->Iterations(1)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    for (bool all : {false, true}) {
        const std::string kind = all ? "allchange" : "unchanged";
        RegisterBenchmark(("Renumber/" + kind + "/keelbook").c_str(), Renumber_keelbook, all)->Iterations(10)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
        RegisterBenchmark(("Renumber/" + kind + "/floor").c_str(), Renumber_floor, all)->Iterations(10)
            ->UseManualTime()->Unit(benchmark::kMillisecond);
    }
    RegisterBenchmark("NextDive1000/keelbook", NextDive_keelbook)->Iterations(10)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("NextDive1000/floor", NextDive_floor)->Iterations(10)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("NextDiveRss5000/keelbook", NextDiveRss_keelbook)->Iterations(1)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("OlderOpen/keelbook", OlderOpen_keelbook)->Iterations(2)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("OlderOpen/floor", OlderOpen_floor)->Iterations(2)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("AddNew1M/keelbook", AddNew_keelbook)->Iterations(2)->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    RegisterBenchmark("AddNew1M/floor", AddNew_floor)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
}

// A child process that starts once and prints its peak resident set in KiB.
int rssChild(const QString& mode, int argc, char** argv)
{
    if (mode == QLatin1String("floor")) {
        floors::start(gWorkLog.toStdString(), gTemplate.toStdString(), floors::lastDive(gWorkLog.toStdString()));
    } else {
        QApplication app(argc, argv);
        started().start(gWorkLog);
        started().stop();
    }
    // VmHWM, the peak of this program alone: getrusage's ru_maxrss keeps the
    // peak of the process that started it across exec.
    QFile status(QStringLiteral("/proc/self/status"));
    long kib = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                kib = line.mid(6).trimmed().split(' ').first().toLong();
    }
    std::printf("%ld\n", kib);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QString rssMode;
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--log=")))
            gLog = a.mid(6);
        else if (a.startsWith(QLatin1String("--older-log=")))
            gOlderLog = a.mid(12);
        else if (a.startsWith(QLatin1String("--work=")))
            gWork = a.mid(7);
        else if (a.startsWith(QLatin1String("--rss-child=")))
            rssMode = a.mid(12);
        else
            rest.push_back(argv[i]);
    }
    if (gLog.isEmpty() || gOlderLog.isEmpty()) {
        std::fprintf(stderr, "usage: kb_bench --log=<big.kbk> --older-log=<older.kbk> [--work=<folder>] [flags]\n");
        return 2;
    }
    if (gWork.isEmpty())
        gWork = QDir::tempPath() + QStringLiteral("/kb_bench");
    QDir().mkpath(gWork);
    gWorkLog = QDir(gWork).filePath(QStringLiteral("work.kbk"));

    msgbox::setScripted(true);
    dialogs::setScripted(true);
    sys::setEndProgramHandler([](int code) {
        std::fprintf(stderr, "the program ended (%d)\n", code);
        std::exit(1);
    });
    ScrambleKey = StringResources::LoadResString(9999);
    DbPassword = StringResources::LoadResString(10000);
    gTemplate = QDir(gWork).filePath(QStringLiteral("dc-plain.db"));
    if (!QFile::exists(gTemplate)
        && !Global_Functions::ScrambleFile(paths::tplFolder() + QStringLiteral("/DC.tpl"), gTemplate, ScrambleKey))
        qFatal("cannot unscramble the reference template");

    if (!rssMode.isEmpty())
        return rssChild(rssMode, argc, argv);

    QApplication app(argc, argv);
    // The working copy as a first start leaves it: the reference rows and
    // the indexes the open adds are there, and every later start finds the
    // log as the diver's own log would be.
    copyFile(gLog, gWorkLog);
    std::printf("settling %s: %.2f s\n", qPrintable(gWorkLog), started().start(gWorkLog));
    started().stop();

    int n = int(rest.size());
    benchmark::Initialize(&n, rest.data());
    registerAll();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

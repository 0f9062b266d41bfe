// The History view's load and a typical search of the Queries view on a log
// of 10,000 generated dives over six years, each beside the floor of the
// same data work done straight on the SQLite C API.
//
//   history_queries [benchmark flags]
//
// The log is written by kb_genlog (beside this program) without samples,
// into a temporary folder; with KB_BENCH_KEEP set it is written there once
// and kept for later runs.
//   (a) HistoryLoad: HistoryFrm's load until its boxes are filled. Floor: the
//       counts, times and gas of all dives and of the two periods from one
//       read of every dive, and the extremes' aggregates.
//   (b) QueryRun: Run until the grid is filled offscreen, for Nitrox, a depth
//       of 60 to 130 ft, one year of dates and one buddy. Floor: one statement
//       with the same WHERE joined to DC_PROPERTIES, LOCATIONS and DIVESITES,
//       every row stepped and read.
// Targets, each: 100 ms, and 3 times the floor.
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/OptionList.h"
#include "queries/HistoryFrm.h"
#include "queries/QueriesFrm.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

QString gLog;
const QDate kToday(2024, 12, 15);
double gMs[2] = {0, 0};
double gFloorMs[2] = {0, 0};
long long gBuddy = 0;

using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& what)
{
    std::fprintf(stderr, "history_queries: %s\n", what.c_str());
    std::exit(1);
}

struct Sql {
    explicit Sql(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            die("cannot open the log");
    }
    ~Sql() { sqlite3_close(db); }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            die(std::string(sql) + ": " + sqlite3_errmsg(db));
        return st;
    }
    sqlite3* db = nullptr;
};

// The periods as the view counts them: the current month and the six (or
// twelve) before it, by year and month alone.
bool inPeriod(int y, int m, int months)
{
    const int Y = kToday.year();
    const int M = kToday.month();
    if (months == 12)
        return (y == Y && m <= M) || (y == Y - 1 && m >= M);
    if (M > 6)
        return y == Y && m >= M - 6 && m <= M;
    return (y == Y - 1 && m >= M + 6) || (y == Y && m <= M);
}

void historyFloor(Sql& s)
{
    sqlite3_stmt* st = s.prepare("Select DIVEDATE, BTIME, BTIME1, BTIME2, BTIME3, AIRCONSUMP, AIRCONSUMP2, "
                                 "AIRCONSUMP3 from DIVEDATA");
    long long count[3] = {0, 0, 0};
    long long minutes[3] = {0, 0, 0};
    double gas[3] = {0, 0, 0};
    while (sqlite3_step(st) == SQLITE_ROW) {
        const char* date = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const long long bt = sqlite3_column_int64(st, 1);
        double g = 0;
        for (int k = 0; k < 3; ++k)
            if (sqlite3_column_type(st, 2 + k) != SQLITE_NULL && sqlite3_column_type(st, 5 + k) != SQLITE_NULL)
                g += sqlite3_column_double(st, 2 + k) * sqlite3_column_double(st, 5 + k) / 60.0;
        const auto add = [&](int i) {
            ++count[i];
            minutes[i] += bt;
            gas[i] += g;
        };
        add(0);
        if (date && std::strlen(date) >= 7) {
            const int y = std::atoi(std::string(date, 4).c_str());
            const int m = std::atoi(std::string(date + 5, 2).c_str());
            if (inPeriod(y, m, 6))
                add(1);
            if (inPeriod(y, m, 12))
                add(2);
        }
    }
    sqlite3_finalize(st);
    st = s.prepare("Select MAX(MDEPTH), MAX(BTIME), MIN(BTIME), MAX(TEMP), MIN(TEMP), MAX(VISIBILITY), "
                   "MIN(VISIBILITY) from DIVEDATA");
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int i = 0; i < 7; ++i)
            sum += sqlite3_column_double(st, i);
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum + gas[0] + double(count[1] + minutes[2]));
}

const char* const kWhere = " Where FO2 > 20 And DIVEDATE >= '2023/01/01' and DIVEDATE <= '2023/12/31' And MDEPTH <= "
                           "130 and MDEPTH >= 60 And DIVEDATA.DIVEID IN (Select DIVEID from BUDDIES Where (BUDDYID = ";

void queryFloor(Sql& s)
{
    const std::string sql = std::string("Select DIVEDATA.*, DC_PROPERTIES.MODELNAME, LOCATIONS.LOCATIONNAME, "
                                        "DIVESITES.DIVESITE from DIVEDATA left join DC_PROPERTIES on "
                                        "DC_PROPERTIES.MODELID = DIVEDATA.MODELID left join LOCATIONS on "
                                        "LOCATIONS.LOCID = DIVEDATA.LOCID left join DIVESITES on "
                                        "DIVESITES.SITEID = DIVEDATA.SITEID")
        + kWhere + std::to_string(gBuddy) + ")) ORDER BY DIVEDATE, DIVETIME, DIVENO";
    sqlite3_stmt* st = s.prepare(sql.c_str());
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i) {
            if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                bytes += size_t(sqlite3_column_bytes(st, i));
            else
                bytes += size_t(sqlite3_column_double(st, i) != 0);
        }
    }
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(bytes);
}

void openLogDatabase()
{
    resetLogState();
    LogDatabase = dao::Database::open(gLog);
    UnitSystem = 1;
    HourFormat = 0;
}

void BM_HistoryLoad(benchmark::State& state)
{
    openLogDatabase();
    const auto start = Clock::now();
    for (auto _ : state) {
        HistoryFrm view;
        view.setToday(kToday);
        view.Form_Load();
        benchmark::DoNotOptimize(view.TotalTxt(0)->text().size());
    }
    gMs[0] = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
}

void BM_HistoryFloor(benchmark::State& state)
{
    Sql s(gLog);
    const auto start = Clock::now();
    for (auto _ : state)
        historyFloor(s);
    gFloorMs[0] = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
}

void BM_QueryRun(benchmark::State& state)
{
    openLogDatabase();
    QueriesFrm view;
    view.Form_Load();
    view.InitUnit();
    commandbar::OptionList* l1 = view.lst1();
    commandbar::OptionList* l2 = view.lst2();
    commandbar::OptionList* l3 = view.lst3();
    l1->item("All").setPressed(false);
    l1->item("DiveMode").setPressed(true);
    l1->item("Nitrox").setPressed(true);
    l2->item("MaxDepth").setPressed(true);
    l2->item("fromDepth").setValue("60");
    l2->item("toDepth").setValue("130");
    view.DiveDate_Check()->setChecked(true);
    view.fromDatelst()->setDate(QDate(2023, 1, 1));
    view.toDatelst()->setDate(QDate(2023, 12, 31));
    l3->item("Buddy").setPressed(true);
    commandbar::Item& buddies = l3->item("BuddyList");
    for (int i = 0; i < buddies.entryCount(); ++i)
        if (buddies.entry(i).caption == QLatin1String("Buddy 5"))
            l3->pickEntry("BuddyList", i);
    gBuddy = static_cast<long long>(l3->pickedKey("BuddyList").trimmed().toLongLong());
    view.Cmd_ItemClick("Run");
    if (view.NewGrid()->listCount() == 0)
        die("the search found no dive");
    state.counters["rows"] = view.NewGrid()->listCount();
    const auto start = Clock::now();
    for (auto _ : state) {
        view.Cmd_ItemClick("Run");
        benchmark::DoNotOptimize(view.NewGrid()->listCount());
    }
    gMs[1] = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
}

void BM_QueryFloor(benchmark::State& state)
{
    Sql s(gLog);
    const auto start = Clock::now();
    for (auto _ : state)
        queryFloor(s);
    gFloorMs[1] = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
}

BENCHMARK(BM_HistoryLoad)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_HistoryFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QueryRun)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_QueryFloor)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;

    // The log: kept where KB_BENCH_KEEP says, otherwise in a folder of this run.
    QTemporaryDir temp;
    const QString keep = qEnvironmentVariable("KB_BENCH_KEEP");
    gLog = keep.isEmpty() ? temp.filePath(QStringLiteral("history_queries.kbk"))
                          : QDir(keep).filePath(QStringLiteral("history_queries.kbk"));
    if (!keep.isEmpty())
        QDir().mkpath(keep);
    if (!QFile::exists(gLog)) {
        const QString gen = QCoreApplication::applicationDirPath() + QStringLiteral("/kb_genlog");
        const int rc =
            QProcess::execute(gen,
                              {gLog, QStringLiteral("--dives"), QStringLiteral("10000"), QStringLiteral("--samples"),
                               QStringLiteral("0"), QStringLiteral("--years"), QStringLiteral("6")});
        if (rc != 0)
            die("kb_genlog failed");
    }
    Global_Functions::OpenLanguageDB();

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    resetLogState();

    const char* names[2] = {"HistoryLoad", "QueryRun"};
    std::printf("\n| benchmark | Keelbook | floor | ratio | target |\n|---|---|---|---|---|\n");
    for (int i = 0; i < 2; ++i) {
        if (gMs[i] <= 0 || gFloorMs[i] <= 0)
            continue;
        const double ratio = gMs[i] / gFloorMs[i];
        std::printf("| %s | %.2f ms | %.2f ms | %.2f | <= 100 ms and <= 3x: %s |\n", names[i], gMs[i], gFloorMs[i],
                    ratio, gMs[i] <= 100 && ratio <= 3 ? "met" : "NOT met");
    }
    return 0;
}

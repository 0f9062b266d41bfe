// Filling the tool bar's dives drop-down for every dive of a large log,
// beside the floor of one SQLite join returning the same fields.
//
//   dives_dropdown --log=<big.kbk> [--work=<folder>] [benchmark flags]
//
// The fill is DivesListingFrm::Form_Load on the default dives list (every
// dive in lifetime order): the rows of eleven fields with the model,
// location and site names. The floor: one statement joining DIVEDATA with
// DC_PROPERTIES, LOCATIONS and DIVESITES in the same order, every column read.
// Target: 3 times the floor.
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "dive/DivesListingFrm.h"
#include "platform/commandbar/GridList.h"
#include "platform/dao/Dao.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

QString gLog;
QString gWork;
double gFillMs = 0;
double gFloorMs = 0;
long gRows = 0;

const char* const kFloorSql =
    "SELECT d.DIVEID, d.LIFETIMEDIVENO, d.DIVEDATE, d.DIVETIME, d.DIVENO, p.MODELNAME, d.GAUGEDIVE, d.DATATYPE, "
    "d.FO2, d.FO2GAS2, d.FO2GAS3, l.LOCATIONNAME, s.DIVESITE, d.MODELSERNO "
    "FROM DIVEDATA d LEFT JOIN DC_PROPERTIES p ON p.MODELID = d.MODELID "
    "LEFT JOIN LOCATIONS l ON l.LOCID = d.LOCID LEFT JOIN DIVESITES s ON s.SITEID = d.SITEID "
    "ORDER BY d.LIFETIMEDIVENO ASC";

void BM_Fill(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        DivesListingFrm list;
        list.Form_Load();
        gRows = list.NewGrid()->listCount();
        benchmark::DoNotOptimize(gRows);
        gFillMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
}
BENCHMARK(BM_Fill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_Floor(benchmark::State& state)
{
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(QDir(gWork).filePath("work.kbk")).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, kFloorSql, -1, &stmt, nullptr);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        long rows = 0;
        long long sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 14; ++c) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                sum += text ? text[0] : 0;
            }
            ++rows;
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(rows);
        gFloorMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    sqlite3_finalize(stmt);
    sqlite3_close_v2(db);
}
BENCHMARK(BM_Floor)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--log=")))
            gLog = a.mid(6);
        else if (a.startsWith(QLatin1String("--work=")))
            gWork = a.mid(7);
        else
            rest.push_back(argv[i]);
    }
    if (gLog.isEmpty()) {
        std::fprintf(stderr, "usage: dives_dropdown --log=<big.kbk> [--work=<folder>] [flags]\n");
        return 2;
    }
    if (gWork.isEmpty())
        gWork = QDir::tempPath() + QStringLiteral("/kb_dropdown");
    QDir().mkpath(gWork);
    QApplication app(argc, argv);
    // The fill repairs dive numbers in the log: it works on a copy.
    const QString work = QDir(gWork).filePath(QStringLiteral("work.kbk"));
    QFile::remove(work);
    if (!QFile::copy(gLog, work))
        qFatal("cannot copy %s", qPrintable(gLog));
    QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    Global_Functions::OpenLanguageDB();
    LogDatabase = dao::Database::open(work);
    {
        // One fill first, so that the repair is done before either is timed.
        DivesListingFrm warm;
        warm.Form_Load();
    }

    int count = int(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    LogDatabase.reset();

    const double ratio = gFloorMs > 0 ? gFillMs / gFloorMs : 0;
    std::printf("\n%-28s %10s %10s %8s %8s\n", "", "ms", "floor ms", "ratio", "target");
    std::printf("%-28s %10.1f %10.1f %8.2f %8s  (%ld rows)\n", "dives drop-down fill", gFillMs, gFloorMs, ratio, "3", gRows);
    return 0;
}

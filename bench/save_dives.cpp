// Saving downloaded dives: 256 dives of two hours at 2-second samples (3,600
// samples each, two dives to a built image) decoded by the decoder of 6865 and
// stored through the per-dive store, one transaction a dive, into a log on
// disk made from the shipped template. The archive and the renumbering are
// not timed. The floor: the same rows, read back, inserted into a fresh log
// of the same template straight through the SQLite C API, one prepared
// INSERT per table and one transaction per dive.
//
//   save_dives [benchmark flags]        KB_BENCH_KEEP=<folder> keeps both logs there
#include "bench/RawSql.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "decoders/DiveStore.h"
#include "decoders/LCWatch.h"
#include "logdb/MDI_Module.h"
#include "platform/paths/Paths.h"
#include "tests/support/DevImage.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <memory>
#include <map>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDives = 256;
constexpr int kSlots = 3600;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

QString folder()
{
    static QTemporaryDir temp;
    const QString keep = qEnvironmentVariable("KB_BENCH_KEEP");
    if (!keep.isEmpty()) {
        QDir().mkpath(keep);
        return keep;
    }
    return temp.path();
}

QString freshLog(const QString& name)
{
    const QString path = QDir(folder()).filePath(name);
    QFile::remove(path);
    if (!Global_Functions::ScrambleFile(paths::tplFolder() + QStringLiteral("/Kbk.tpl"), path, ScrambleKey))
        qFatal("cannot unscramble the log template");
    return path;
}

// 128 images of two dives each: a 2-hour dive at 2-second samples with a tank
// switch now and then, the wrapped ring included.
struct Built {
    devsim::Image image;
    std::vector<devsim::DiveEntry> dives;
};

std::vector<Built> buildImages()
{
    std::vector<Built> out;
    for (int i = 0; i < kDives / 2; ++i) {
        devsim::ImageBuilder b(devsim::Group::A);
        b.startRingAt(164 + (i * 613) % 3900);
        for (int k = 0; k < 2; ++k) {
            devsim::DiveLines lines = devsim::plainDive(0, kSlots, 40 + (i + k) % 90);
            for (int s = 600; s < kSlots; s += 900)
                lines.samples[size_t(s)] = devsim::switchSlot(s / 900 % 2 ? 2 : 1, 32, 30);
            devsim::DiveEntry e;
            e.date = QDate(2010, 1, 1).addDays(i);
            e.time = QTime(8 + 5 * k, 0);
            e.number = k + 1;
            b.addDive(e, lines);
        }
        out.push_back({b.build(), b.dives()});
    }
    return out;
}

void prepareOwner(dao::Database& db)
{
    db.execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) values "
                              "('Owner', 1, 2, 'Warm')"));
    db.execute(QStringLiteral("Insert into GEARS (NAME, REGULATOR, SUIT, BELTWEIGHT) values ('Warm', 'Reg', 'Shorty', 8)"));
}

double saveKeelbook(const std::vector<Built>& images, const QString& path, long long& rowsStored)
{
    LogDatabase = dao::Database::open(path);
    prepareOwner(*LogDatabase);
    double timed = 0;
    int32_t ltdn = 0;
    rowsStored = 0;
    for (const Built& built : images) {
        for (const devsim::DiveEntry& e : built.dives) {
            decoders::DeviceDive dive;
            dive.entry.SA = int16_t(e.sa);
            dive.entry.EA = int16_t(e.ea);
            dive.entry.DiveNo = int16_t(e.number);
            dive.entry.DiveDate = e.date.toString(QStringLiteral("yyyy/MM/dd"));
            dive.entry.DiveTime = e.time.toString(QStringLiteral("HH:mm"));
            dive.modelCode = 6865;
            dive.serial = 123456;
            dive.firmwareRev = QStringLiteral("1A");
            const auto t0 = Clock::now();
            const decoders::DecodedDive d = decoders::LCWatch_ConvertData(built.image.memory, dive);
            decoders::Placement p;
            p.lifetimeNo = ++ltdn;
            p.defaultCylinderId = 2;
            decoders::storeDive(d.rows, p);
            timed += seconds(t0);
            rowsStored += qsizetype(d.rows.samples.size()) + 3;
        }
    }
    MDI_Module::RenumberLTDN();
    resetLogState();
    return timed;
}

// A value as the engine holds it.
struct Value {
    int type = SQLITE_NULL;
    long long i = 0;
    double d = 0;
    std::string s;
};
using Row = std::vector<Value>;

struct TableRows {
    std::string insert;                       // the prepared INSERT
    int diveIdColumn = -1;                    // replaced by the new key
    std::map<long long, std::vector<Row>> byDive;
};

// The rows of the dives in a table, as the first log holds them. DIVEDATA's
// key is left to the new log; the other tables take the key it returns.
TableRows readTable(sqlite3* db, const std::string& table, bool isDives, std::vector<long long>* order)
{
    TableRows t;
    sqlite3_stmt* st = nullptr;
    const std::string sql = "SELECT * FROM " + table + " WHERE DIVEID > 0 ORDER BY rowid";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
        qFatal("%s: %s", sql.c_str(), sqlite3_errmsg(db));
    const int n = sqlite3_column_count(st);
    std::string names, marks;
    std::vector<int> taken;
    for (int c = 0; c < n; ++c) {
        const std::string name = sqlite3_column_name(st, c);
        const bool key = sqlite3_stricmp(name.c_str(), "DIVEID") == 0;
        if (key && isDives)
            continue;
        if (key)
            t.diveIdColumn = int(taken.size());
        taken.push_back(c);
        names += (names.empty() ? "" : ", ") + name;
        marks += marks.empty() ? "?" : ", ?";
    }
    t.insert = "INSERT INTO " + table + " (" + names + ") VALUES (" + marks + ")";
    int keyColumn = 0;
    for (int c = 0; c < n; ++c)
        if (sqlite3_stricmp(sqlite3_column_name(st, c), "DIVEID") == 0)
            keyColumn = c;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Row row;
        for (int c : taken) {
            Value v;
            v.type = sqlite3_column_type(st, c);
            if (v.type == SQLITE_INTEGER)
                v.i = sqlite3_column_int64(st, c);
            else if (v.type == SQLITE_FLOAT)
                v.d = sqlite3_column_double(st, c);
            else if (v.type == SQLITE_TEXT)
                v.s = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            row.push_back(std::move(v));
        }
        const long long dive = sqlite3_column_int64(st, keyColumn);
        if (order)
            order->push_back(dive);
        t.byDive[dive].push_back(std::move(row));
    }
    sqlite3_finalize(st);
    return t;
}

void insertRows(raw::Stmt& st, const std::vector<Row>& rows, int diveIdColumn, long long diveId)
{
    for (const Row& row : rows) {
        st.reset();
        for (size_t c = 0; c < row.size(); ++c) {
            const Value& v = row[c];
            if (int(c) == diveIdColumn)
                st.bind(diveId);
            else if (v.type == SQLITE_INTEGER)
                st.bind(v.i);
            else if (v.type == SQLITE_FLOAT)
                st.bind(v.d);
            else if (v.type == SQLITE_TEXT)
                st.bind(v.s);
            else
                st.bindNull();
        }
        st.run();
    }
}

// The floor: per dive, one transaction with one prepared INSERT per table.
double saveFloor(const QString& source, const QString& path)
{
    std::vector<long long> order;
    std::vector<TableRows> tables;
    {
        raw::Db db(source.toStdString());
        tables.push_back(readTable(db.h(), "DIVEDATA", true, &order));
        for (const char* table : {"DIVE_DC_SETTINGS", "DIVEDETAILS", "DIVE_CYLINDERS"})
            tables.push_back(readTable(db.h(), table, false, nullptr));
    }
    raw::Db db(path.toStdString());
    std::vector<std::unique_ptr<raw::Stmt>> inserts;
    for (const TableRows& t : tables)
        inserts.push_back(std::make_unique<raw::Stmt>(db, t.insert));
    const auto t0 = Clock::now();
    for (long long dive : order) {
        db.exec("BEGIN");
        insertRows(*inserts[0], tables[0].byDive[dive], -1, 0);
        const long long id = sqlite3_last_insert_rowid(db.h());
        for (size_t t = 1; t < tables.size(); ++t)
            insertRows(*inserts[t], tables[t].byDive[dive], tables[t].diveIdColumn, id);
        db.exec("COMMIT");
    }
    return seconds(t0);
}

void SaveDives(benchmark::State& state)
{
    const std::vector<Built> images = buildImages();
    double keelbook = 0, floor = 0;
    long long rows = 0;
    for (auto _ : state) {
        const QString log = freshLog(QStringLiteral("save_dives.kbk"));
        keelbook = saveKeelbook(images, log, rows);
        floor = saveFloor(log, freshLog(QStringLiteral("save_dives_floor.kbk")));
        state.SetIterationTime(keelbook);
    }
    state.counters["dives"] = kDives;
    state.counters["rows"] = double(rows);
    state.counters["keelbook_s"] = keelbook;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = floor > 0 ? keelbook / floor : 0;
}

} // namespace

BENCHMARK(SaveDives)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ScrambleKey = StringResources::LoadResString(9999);
    DbPassword = StringResources::LoadResString(10000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

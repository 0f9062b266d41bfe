// Saving downloaded dives: 256 dives of two hours at 2-second samples (3,600
// samples each, two dives to a built image) decoded by the decoder of 6865 and
// stored through the per-dive store, one transaction a dive, into a log on
// disk made from the shipped template. The archive and the renumbering are
// not timed. The floor: the same rows, read back, inserted into a fresh log
// of the same template straight through the SQLite C API, one prepared
// INSERT per table and one transaction per dive.
//
//   save_dives [benchmark flags]        KB_BENCH_KEEP=<folder> keeps both logs there
#include "bench/StoredDives.h"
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

using stored::freshLog;
using Clock = std::chrono::steady_clock;
constexpr int kDives = 256;
constexpr int kSlots = 3600;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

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

void SaveDives(benchmark::State& state)
{
    const std::vector<Built> images = buildImages();
    double keelbook = 0, floor = 0;
    long long rows = 0;
    for (auto _ : state) {
        const QString log = freshLog(QStringLiteral("save_dives.kbk"));
        keelbook = saveKeelbook(images, log, rows);
        stored::Restore restore(log, freshLog(QStringLiteral("save_dives_floor.kbk")));
        floor = restore.store(restore.order());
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

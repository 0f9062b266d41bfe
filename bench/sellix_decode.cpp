// Decoding SELLIX dives: 10 full memory images, each a wrapped ring with
// every line from 164 to 4063 in use, 13 dives of 586 samples at 2 s with
// two gas switches and two surface records each. Every dive is decoded by
// the SELLIX-family decoder and stored through the per-dive store, one
// transaction a dive, into a log on disk made from the shipped template.
// The floor, per image: read the image's 69,632 bytes once, then store the
// rows that were stored (read back from that log) into a fresh log through
// the SQLite C API, one prepared INSERT per table, one transaction per dive.
// Prints the median of the per-image ratios.
//
//   sellix_decode [benchmark flags]     KB_BENCH_KEEP=<folder> keeps both logs there
#include "bench/StoredDives.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "decoders/DiveStore.h"
#include "decoders/SellixWatch.h"
#include "tests/support/DevImage.h"

#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kImages = 10;
constexpr int kDivesPerImage = 13;
constexpr int kSamples = 586;   // with 4 records: 295 lines, 300 with the header and end lines

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

struct Built {
    devsim::Image image;
    std::vector<devsim::DiveEntry> dives;
};

std::vector<Built> buildImages()
{
    std::vector<Built> out;
    for (int i = 0; i < kImages; ++i) {
        devsim::ImageBuilder b(devsim::Group::B);
        b.identity(QStringLiteral("KOSELLIX 2B"));
        b.startRingAt(164 + 100 + (i * 389) % 3700);
        for (int k = 0; k < kDivesPerImage; ++k) {
            devsim::DiveLines lines = devsim::sellixDive(6866, 0, kSamples, 60 + (i + k) % 200);
            auto& s = lines.samples;
            // Surface records stand second in their line, as the device writes them.
            s.insert(s.begin() + 149, devsim::sellixSurface(1, 0));
            s.insert(s.begin() + 200, devsim::sellixSwitch(2, 50, 40, 0, 2500, 3100));
            s.insert(s.begin() + 400, devsim::sellixSwitch(1, 32, 30, 0, 2800, 2400));
            s.insert(s.begin() + 449, devsim::sellixSurface(0, 40));
            devsim::DiveEntry e;
            e.date = QDate(2010, 1, 1).addDays(i * kDivesPerImage + k);
            e.time = QTime(9, 0);
            e.number = k + 1;
            b.addDive(e, lines);
        }
        out.push_back({b.build(), b.dives()});
    }
    return out;
}

// The save path's time for each image.
std::vector<double> saveKeelbook(const std::vector<Built>& images, const QString& path, long long& rowsStored)
{
    LogDatabase = dao::Database::open(path);
    LogDatabase->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) values "
                                        "('Owner', 1, 2, 'Warm')"));
    LogDatabase->execute(QStringLiteral("Insert into GEARS (NAME, REGULATOR, SUIT) values ('Warm', 'Reg', 'Shorty')"));
    std::vector<double> times;
    int32_t ltdn = 0;
    rowsStored = 0;
    for (const Built& built : images) {
        double timed = 0;
        for (const devsim::DiveEntry& e : built.dives) {
            decoders::DeviceDive dive;
            dive.entry.SA = int16_t(e.sa);
            dive.entry.EA = int16_t(e.ea);
            dive.entry.DiveNo = int16_t(e.number);
            dive.entry.DiveDate = e.date.toString(QStringLiteral("yyyy/MM/dd"));
            dive.entry.DiveTime = e.time.toString(QStringLiteral("HH:mm"));
            dive.modelCode = 6866;
            dive.serial = 654321;
            dive.firmwareRev = QStringLiteral("2B");
            const auto t0 = Clock::now();
            const decoders::DecodedDive d = decoders::SELLIX_Watch_ConvertData(built.image.memory, dive);
            if (d.refusal != 0)
                qFatal("a built dive was refused");
            decoders::Placement p;
            p.lifetimeNo = ++ltdn;
            p.defaultCylinderId = 2;
            decoders::storeDive(d.rows, p);
            timed += seconds(t0);
            rowsStored += qsizetype(d.rows.samples.size()) + 3;
        }
        times.push_back(timed);
    }
    resetLogState();
    return times;
}

std::vector<double> saveFloor(const std::vector<Built>& images, const QString& source, const QString& target)
{
    stored::Restore restore(source, target);
    std::vector<double> times;
    size_t next = 0;
    for (const Built& built : images) {
        const auto t0 = Clock::now();
        unsigned sum = 0;
        for (char c : built.image.memory)
            sum += uint8_t(c);
        benchmark::DoNotOptimize(sum);
        const double read = seconds(t0);
        const std::vector<long long> ids(restore.order().begin() + qsizetype(next),
                                         restore.order().begin() + qsizetype(next + built.dives.size()));
        next += built.dives.size();
        times.push_back(read + restore.store(ids));
    }
    return times;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

void SellixDecode(benchmark::State& state)
{
    const std::vector<Built> images = buildImages();
    std::vector<double> ratios;
    double keelbook = 0, floor = 0;
    long long rows = 0;
    for (auto _ : state) {
        const QString log = stored::freshLog(QStringLiteral("sellix_decode.kbk"));
        const std::vector<double> ours = saveKeelbook(images, log, rows);
        const std::vector<double> base =
            saveFloor(images, log, stored::freshLog(QStringLiteral("sellix_decode_floor.kbk")));
        ratios.clear();
        keelbook = floor = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            ratios.push_back(base[i] > 0 ? ours[i] / base[i] : 0);
            keelbook += ours[i];
            floor += base[i];
        }
        state.SetIterationTime(keelbook);
    }
    state.counters["images"] = kImages;
    state.counters["dives"] = kImages * kDivesPerImage;
    state.counters["rows"] = double(rows);
    state.counters["keelbook_s"] = keelbook;
    state.counters["floor_s"] = floor;
    // The median of the per-image ratios.
    state.counters["ratio"] = median(ratios);
}

} // namespace

BENCHMARK(SellixDecode)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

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

// One frame of the Details view's graph on a long dive, beside the floor of
// stroking the same points once with QPainter.
//
//   profile_frame [benchmark flags]
//
// The dive: 7,200 samples two seconds apart (four hours), a multi-level
// profile with a violation, a decompression stop and fast ascents. A frame is
// Detail_DrawGraph (area, grid, line) on the graph's surface at 96 dpi
// (457 x 289 pixels) and the copy into tmpPic. The floor: a QPainterPath
// through the same points, stroked once with a 2-pixel pen on an image of
// that size. Targets: 16 ms a frame, and 3 times the floor.
//
// Qt's span filler can leave the upper halves of the vector registers in use,
// and on some processors that makes every atan2 and sincos a stroke calls
// several times dearer. The graph settles that state before each stroke; the
// floor, plain QPainter, does not. So the run also times the floor with the
// state settled before its stroke and prints that ratio beside the target's,
// for a reading that owes nothing to the processor.
#include "common/logstate/LogState.h"
#include "platform/printer/Backends.h"
#include "profile/ProfileGraph.h"
#include "profile/ProfileSamples.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

namespace {

constexpr QSize GraphPixels(457, 289);
constexpr int Samples = 7200;
constexpr int Interval = 2;

double gFrameMs = 0;
double gFloorMs = 0;
double gSettledFloorMs = 0;


profile::ProfileTable LongDive()
{
    profile::ProfileTable t;
    t.allocate(Samples);
    t.SampleCount = Samples;
    for (int i = 0; i < Samples; ++i) {
        const double minutes = i * Interval / 60.0;
        // Down to 110 ft, levels at 80, 60 and 30 ft, a wobble on every level.
        double depth = minutes < 5 ? minutes * 22 : minutes < 60 ? 110 : minutes < 120 ? 80 : minutes < 180 ? 60
                                                                                        : minutes < 230 ? 30
                                                                                                        : (240 - minutes) * 3;
        depth += 2.5 * std::sin(i / 7.0);
        t.TimeArr[size_t(i)] = i * Interval;
        t.DepthArr[size_t(i)] = float(std::max(0.0, depth));
        t.VariArr[size_t(i)] = uint8_t(std::sin(i / 7.0) > 0.8 ? 5 : 1);
    }
    for (int i = 1000; i < 1300; ++i)
        t.VstatusBits[size_t(i)] = 1;   // a violation
    for (int i = 6600; i < 6900; ++i)
        t.StopDepthArr[size_t(i)] = 10;  // a stop
    for (int i = 1790; i < 1810; ++i)
        t.VariArr[size_t(i)] = 5;        // the climb from 110 to 80 ft
    return t;
}

struct Frame {
    Frame()
        : graph(std::make_unique<printer::ImageBackend>(GraphPixels)),
          tmp(std::make_unique<printer::ImageBackend>(GraphPixels))
    {
        UnitSystem = 1;
        table = LongDive();
        const profile::TimeScale ts = profile::computeTimeScale(240, 0, 0, false);
        const profile::DepthScale ds = profile::computeDepthScale(113, 113);
        scales = {ts.TimeScaleMax, ts.TimeTickCount, ds.DepthScaleMax, ds.DepthTickCount};
        rule.modelId = 6865;
        rule.limit = 4;
    }
    void draw()
    {
        profile::Detail_DrawGraph(graph, table, scales, rule);
        profile::copyPicture(graph, tmp);
    }
    printer::Surface graph;
    printer::Surface tmp;
    profile::ProfileTable table;
    profile::GraphScales scales;
    profile::ColorRule rule;
};

using Clock = std::chrono::steady_clock;

void BM_ProfileFrame(benchmark::State& state)
{
    Frame f;
    f.draw();
    const auto start = Clock::now();
    for (auto _ : state) {
        f.draw();
        benchmark::DoNotOptimize(f.tmp.backendAs<printer::ImageBackend>()->image().constBits());
    }
    gFrameMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
}

// The floor's work: the path through the samples, stroked once on a white
// image. `settle` clears the vector state before the stroke.
double strokeFloor(benchmark::State& state, bool settle)
{
    const profile::ProfileTable t = LongDive();
    Frame f;
    const double sx = GraphPixels.width() / double(f.scales.TimeScaleMax);
    const double sy = GraphPixels.height() / f.scales.DepthScaleMax;
    QImage image(GraphPixels, QImage::Format_RGB32);
    const auto start = Clock::now();
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainterPath path(QPointF(0, 0));
        for (int i = 0; i < t.SampleCount; ++i)
            path.lineTo(t.TimeArr[size_t(i)] * sx, t.DepthArr[size_t(i)] * sy);
        QPainter p(&image);
        p.setPen(QPen(QColor(22, 112, 146), 2));
        if (settle)
            profile::settleVectorState();
        p.drawPath(path);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count() / double(state.iterations());
}

void BM_StrokeFloor(benchmark::State& state)
{
    gFloorMs = strokeFloor(state, false);
}

void BM_StrokeFloorSettled(benchmark::State& state)
{
    gSettledFloorMs = strokeFloor(state, true);
}

BENCHMARK(BM_ProfileFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StrokeFloor)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StrokeFloorSettled)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gFrameMs > 0 && gFloorMs > 0) {
        const double ratio = gFrameMs / gFloorMs;
        std::printf("\n| frame | floor | ratio | target |\n|---|---|---|---|\n");
        std::printf("| %.2f ms | %.2f ms | %.2f | <= 16 ms and <= 3x: %s |\n", gFrameMs, gFloorMs, ratio,
                    gFrameMs <= 16 && ratio <= 3 ? "met" : "NOT met");
        if (gSettledFloorMs > 0)
            std::printf("| %.2f ms | %.2f ms settled | %.2f | (the floor with its vector state settled) |\n", gFrameMs,
                        gSettledFloorMs, gFrameMs / gSettledFloorMs);
    }
    return 0;
}

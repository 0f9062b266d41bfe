#include "profile/ProfileGraph.h"

#include "common/TextDrawModule.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"
#include "platform/printer/Backends.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace profile {

using Global_Functions::GetText;

namespace {

const QString Arial = QStringLiteral("Arial");
constexpr printer::Color Black = rgb(0, 0, 0);

int32_t stepFor(double v, int32_t last)
{
    if (v > 0 && v <= 10)
        return 1;
    if (v > 10 && v <= 20)
        return 2;
    if (v > 20 && v <= 50)
        return 5;
    if (v > 50 && v <= 100)
        return 10;
    if (v > 100 && v <= 200)
        return 20;
    return last;
}

size_t at(int32_t i)
{
    return size_t(std::max(0, i));
}

} // namespace

// Qt's span filler (every fill, the white of a clear included) can leave the
// upper halves of the vector registers in use. On processors that charge a
// state switch between SSE and AVX code, every atan2 and sincos of libm's AVX
// build then costs more than ten times its own work, and stroking a 2-pixel
// line with round joins calls them at every point: four times the stroke of
// a long dive. Clearing the upper halves before a stroke changes no result,
// only what the switches cost.
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
namespace {
__attribute__((target("avx"), noinline)) void zeroUpperHalves()
{
    __asm__ volatile("vzeroupper");
}
} // namespace

void settleVectorState()
{
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        zeroUpperHalves();
}
#else
void settleVectorState()
{
}
#endif


TimeScale computeTimeScale(double bottomMinutes, double custData3, int32_t lastSampleTime, bool isFree)
{
    TimeScale s;
    double t = bottomMinutes * 60;
    if (custData3 > 0 && t < lastSampleTime)
        t = double(lastSampleTime) + (isFree ? 2 : 60);
    // Whatever the bottom time says, the axis reaches the last sample: a
    // dive another program wrote may keep whole minutes cut short.
    else if (lastSampleTime > 0 && t < lastSampleTime)
        t = double(lastSampleTime);
    if (t == 0)
        t = 60;
    // A bottom time beyond any dive's (a stored one past 2^31 seconds) is
    // held at the last whole hour the 32-bit axis holds, so that the axis,
    // rounded up to its step of an hour, still fits.
    constexpr int32_t LongestAxis = std::numeric_limits<int32_t>::max() / 3600 * 3600;
    s.T = std::clamp(basic::clampedWhole<int32_t>(t), std::numeric_limits<int32_t>::min(), LongestAxis);
    s.seconds = isFree && s.T <= 999;
    // Whole minutes, the odd seconds dropped: the minute that the end of the
    // dive adds already holds its last sample. Only where dropping them
    // would end the axis before the last sample (a longer free dive's two
    // seconds, a bottom time cut short) is the minute rounded up.
    s.M = s.seconds ? s.T : s.T / 60;
    if (!s.seconds && s.T > 0 && s.T % 60 != 0 && int64_t(s.M) * 60 < lastSampleTime)
        ++s.M;
    s.step = stepFor(s.M, 60);
    s.TimeTickCount = s.M / s.step + (s.M % s.step != 0 ? 1 : 0);
    // A bottom time below a minute still gets one interval.
    if (s.TimeTickCount < 1)
        s.TimeTickCount = 1;
    s.TimeScaleMax = s.seconds ? s.TimeTickCount * s.step : s.TimeTickCount * s.step * 60;
    return s;
}

DepthScale computeDepthScale(double mdepthFt, double diveMaxDepthFt)
{
    DepthScale s;
    s.D = Global_Functions::ShowDepth(mdepthFt);
    s.step = stepFor(s.D, 50);
    // Whole feet or metres within 32 bits: a depth beyond (a stored 1e300)
    // gets the deepest scale that holds, not an undefined count.
    const int32_t r = basic::clampedWhole<int32_t>(s.D);
    s.DepthTickCount = r / s.step + (r % s.step != 0 ? 1 : 0);
    if (s.DepthTickCount >= 1) {
        s.DepthScaleMax = double(s.DepthTickCount) * s.step;
        s.labels = true;
        return s;
    }
    // No tick from the whole feet (0 ft, or 1 ft in metres): the dive's whole
    // maximum depth, rounded up to a step, gives the graph its height.
    s.D = Global_Functions::ShowDepth(diveMaxDepthFt);
    s.step = stepFor(s.D, 50);
    // Held within 32 bits as above, so the count leaves room to step over it.
    const double whole = std::min<double>(s.D, std::numeric_limits<int32_t>::max());
    s.DepthTickCount = std::max(1, basic::clampedWhole<int32_t>(std::ceil(whole / s.step - 1e-9)));
    s.DepthScaleMax = double(s.DepthTickCount) * s.step;
    s.labels = true;
    return s;
}

GraphScales Detail_InitGraph(printer::Surface& form, const GraphTexts& in, GraphLabels& labels)
{
    form.cls();
    labels = GraphLabels{};
    const bool language6 = LanguageIndex == 6;

    // Info lines under the graph.
    const QString modeText = in.isGauge ? GetText(330) : in.isFree ? GetText(688) : GetText(631);
    const QStringList lines = {GetText(453) + QStringLiteral(": ") + in.modelName,
                               GetText(216) + QStringLiteral(": ") + in.intervalText,
                               GetText(212) + QStringLiteral(": ") + modeText};
    if (language6) {
        labels.Label1 = lines.join(QStringLiteral("\r\n"));
    } else {
        for (int i = 0; i < 3; ++i)
            TextDrawModule::DrawText(form, 720, float(8400 + 240 * i), Arial, 8, Black, lines.at(i), 0);
    }

    // Title of the depth axis.
    const QString depthTitle =
        GetText(194).toUpper() + (UnitSystem == 1 ? QStringLiteral(" (FT)") : QStringLiteral(" (M)"));
    if (language6)
        labels.DepthLbl = depthTitle;
    else
        TextDrawModule::DrawRotatedText(form, depthTitle, 80, 7920, Arial, 8, 90, 400, 0);

    // Time scale.
    const TimeScale ts = computeTimeScale(in.bottomMinutes, in.custData3, in.lastSampleTime, in.isFree);
    const QString timeTitle = GetText(667).toUpper() + QStringLiteral(" (") +
                              GetText(ts.seconds ? 518 : 409) + QStringLiteral(")");
    // Past a thousand ticks (a time far beyond any dive's) the labels would
    // lie within a pixel of each other: every thousandth part gets one.
    constexpr int32_t MostLabels = 1000;
    const int32_t timeEvery = (ts.TimeTickCount + MostLabels - 1) / MostLabels;
    for (int32_t i = 0; i <= ts.TimeTickCount; i += timeEvery)
        TextDrawModule::DrawText(form, float(1000 + i * GraphWidth / ts.TimeTickCount), 3360, Arial, 8, Black,
                                 QString::number(qint64(ts.step) * i), 0);
    if (language6)
        labels.TimeLbl = timeTitle;
    else
        TextDrawModule::DrawText(form, 760, 3120, Arial, 8, Black, timeTitle, 0);

    // Depth scale.
    const DepthScale ds = computeDepthScale(in.mdepthFt, in.diveMaxDepthFt);
    if (ds.labels)
        for (int32_t i = 0, every = (ds.DepthTickCount + MostLabels - 1) / MostLabels; i <= ds.DepthTickCount;
             i += every)
            TextDrawModule::DrawText(form, 600, float(GraphTop + i * GraphHeight / ds.DepthTickCount), Arial, 8,
                                     Black, QString::number(qint64(ds.step) * i), 1);

    GraphScales s;
    s.TimeScaleMax = ts.TimeScaleMax;
    s.TimeTickCount = ts.TimeTickCount;
    s.DepthScaleMax = ds.DepthScaleMax;
    s.DepthTickCount = ds.DepthTickCount;
    return s;
}

ColorRule ColorRule::current(const DiveInfo& dive)
{
    ColorRule r;
    r.modelId = dive.modelId;
    r.dl7 = dive.dl7();
    // Added as bytes, as the model tables hold them.
    r.limit = uint8_t(ModelGraphParams[AscentBarZone1] + ModelGraphParams[AscentBarZone2]);
    return r;
}

Segment segmentKind(const ProfileTable& t, int32_t i, const ColorRule& rule)
{
    const size_t k = at(i);
    if (k >= t.DepthArr.size())
        return Segment::Normal;
    if (IsViolationDive(rule.modelId, t.VstatusBits[k]) || t.StopDepthArr[k] != 0)
        return Segment::Alarm;
    const float next = k + 1 < t.DepthArr.size() ? t.DepthArr[k + 1] : 0.0F;
    const bool rises = t.DepthArr[k] > next;
    if (rises && (rule.dl7 ? t.VariArr[k] == 15 : t.VariArr[k] > rule.limit))
        return Segment::FastAscent;
    return Segment::Normal;
}

printer::Color lineColorOf(Segment s)
{
    switch (s) {
    case Segment::Alarm: return LineAlarm;
    case Segment::FastAscent: return LineFastAscent;
    case Segment::Normal: break;
    }
    return LineNormal;
}

printer::Color areaColorOf(Segment s)
{
    switch (s) {
    case Segment::Alarm: return AreaAlarm;
    case Segment::FastAscent: return AreaFastAscent;
    case Segment::Normal: break;
    }
    return AreaNormal;
}

std::vector<AreaRun> areaRuns(const ProfileTable& t, const ColorRule& rule)
{
    std::vector<AreaRun> runs;
    const int32_t n = t.SampleCount;
    if (n < 1)
        return runs;
    // Segment k runs from sample k - 1 (the surface at time 0 for k = 0) to
    // sample k and takes the colour of the segment starting at its first
    // sample (sample 0 for k = 0). A segment without width adds only its
    // vertical step to the run it falls in.
    AreaRun current;
    current.kind = segmentKind(t, 0, rule);
    current.polygon << QPointF(0, 0);
    double x = 0;
    double y = 0;
    for (int32_t k = 0; k < n; ++k) {
        const double tx = t.TimeArr[size_t(k)];
        const double ty = t.DepthArr[size_t(k)];
        const Segment kind = k == 0 ? current.kind : segmentKind(t, k - 1, rule);
        if (tx > x && kind != current.kind) {
            current.polygon << QPointF(x, 0);
            runs.push_back(std::move(current));
            current = AreaRun{};
            current.kind = kind;
            current.polygon << QPointF(x, 0) << QPointF(x, y);
        }
        current.polygon << QPointF(tx, ty);
        x = std::max(x, tx);
        y = ty;
    }
    current.polygon << QPointF(x, 0);
    runs.push_back(std::move(current));
    return runs;
}

void Rendering_Graph(printer::Surface& graph, const ProfileTable& t, const GraphScales& s, const ColorRule& rule)
{
    if (s.DepthScaleMax == 0 || s.TimeScaleMax == 0)
        return;
    graph.setScaleWidth(s.TimeScaleMax);
    graph.setScaleHeight(s.DepthScaleMax);
    graph.setDrawWidth(2);
    graph.setDrawStyle(printer::Solid);
    for (const AreaRun& run : areaRuns(t, rule))
        graph.polygon(run.polygon, areaColorOf(run.kind));
    graph.setDrawWidth(1);
}

void drawGridLines(printer::Surface& graph, const GraphScales& s)
{
    if (s.DepthScaleMax == 0 || s.TimeScaleMax == 0 || s.TimeTickCount < 1)
        return;
    graph.setDrawWidth(1);
    graph.setDrawStyle(printer::Dot);
    // A grid finer than the pixels (a time or depth far beyond any dive's)
    // dots every pixel row or column: drawn as that, not as millions of lines.
    const auto steps = [](int32_t ticks, double pixels) {
        return ticks > pixels ? std::max(1, int32_t(pixels)) : ticks;
    };
    graph.setScaleWidth(s.TimeTickCount);
    graph.setScaleHeight(s.DepthScaleMax);
    const int32_t across = steps(s.TimeTickCount, std::fabs(graph.toPixelX(s.TimeTickCount) - graph.toPixelX(0)));
    for (int32_t i = 1; i <= across; ++i) {
        const double x = double(i) * s.TimeTickCount / across;
        graph.line(x, 0, x, s.DepthScaleMax, GridColor);
    }
    if (s.DepthTickCount < 1)
        return;
    graph.setScaleWidth(s.TimeScaleMax);
    graph.setScaleHeight(s.DepthTickCount);
    const int32_t down = steps(s.DepthTickCount, std::fabs(graph.toPixelY(s.DepthTickCount) - graph.toPixelY(0)));
    for (int32_t i = 1; i <= down; ++i) {
        const double y = double(i) * s.DepthTickCount / down;
        graph.line(0, y, s.TimeScaleMax, y, GridColor);
    }
}

void Detail_DrawGraph(printer::Surface& graph, const ProfileTable& t, const GraphScales& s, const ColorRule& rule)
{
    graph.cls();
    const int32_t n = t.SampleCount;
    if (s.DepthScaleMax == 0 || s.TimeScaleMax == 0 || n < 1)
        return;
    Rendering_Graph(graph, t, s, rule);
    drawGridLines(graph, s);

    graph.setScaleWidth(s.TimeScaleMax);
    graph.setScaleHeight(s.DepthScaleMax);
    graph.setDrawWidth(2);
    graph.setDrawStyle(printer::Solid);
    // One stroke per run of a colour: from the surface to sample 0 (alarm only
    // for a violation there), sample to sample in the segment colours, and
    // back up to the surface in the last colour used.
    printer::Color color = IsViolationDive(rule.modelId, t.VstatusBits[0]) ? LineAlarm : LineNormal;
    QPolygonF run;
    run << QPointF(0, 0) << QPointF(t.TimeArr[0], t.DepthArr[0]);
    for (int32_t i = 0; i + 1 < n; ++i) {
        const printer::Color c = lineColorOf(segmentKind(t, i, rule));
        const QPointF from(t.TimeArr[size_t(i)], t.DepthArr[size_t(i)]);
        if (c != color) {
            settleVectorState();
            graph.polyline(run, color);
            run.clear();
            run << from;
            color = c;
        }
        run << QPointF(t.TimeArr[size_t(i + 1)], t.DepthArr[size_t(i + 1)]);
    }
    run << QPointF(t.TimeArr[size_t(n - 1)], 0);
    settleVectorState();
    graph.polyline(run, color);
    graph.setDrawWidth(1);
}

void copyPicture(printer::Surface& from, printer::Surface& to)
{
    auto* image = from.backendAs<printer::ImageBackend>();
    to.cls();
    if (from.scaleWidth() == 0 || from.scaleHeight() == 0)
        return;
    to.setScaleWidth(from.scaleWidth());
    to.setScaleHeight(from.scaleHeight());
    if (image)
        to.paintPicture(image->image(), 0, 0, from.scaleWidth(), from.scaleHeight());
}

int32_t markerIndexForTime(const ProfileTable& t, double time)
{
    if (t.SampleCount < 1)
        return -1;
    int32_t i = 0;
    while (i < t.SampleCount && t.TimeArr[size_t(i)] < time)
        ++i;
    if (i == t.SampleCount)
        i = t.SampleCount - 1;
    return i;
}

void drawMarker(printer::Surface& graph, const ProfileTable& t, const GraphScales& s, int32_t i)
{
    if (i < 0 || i >= t.SampleCount || s.TimeScaleMax == 0 || s.DepthScaleMax == 0)
        return;
    graph.setScaleWidth(s.TimeScaleMax);
    graph.setScaleHeight(s.DepthScaleMax);
    const double x = t.TimeArr[size_t(i)];
    const double d = t.DepthArr[size_t(i)];
    graph.line(0, d, x, d, MarkerColor);
    graph.line(x, 0, x, s.DepthScaleMax, MarkerColor);
}

printer::Color replayColor(const ProfileTable& t, int32_t i, int limit)
{
    const size_t k = at(i);
    if (k + 1 >= t.DepthArr.size())
        return LineNormal;
    if (t.StopDepthArr[k] > 0)
        return ReplayStop;
    if (t.DepthArr[k] > t.DepthArr[k + 1] && t.VariArr[k] > limit)
        return LineFastAscent;
    return LineNormal;
}

void startReplayDrawing(printer::Surface& graph, const ProfileTable& t, const GraphScales& s)
{
    graph.cls();
    if (s.DepthScaleMax == 0 || s.TimeScaleMax == 0 || t.SampleCount < 1)
        return;
    drawGridLines(graph, s);
    graph.setDrawWidth(2);
    graph.setDrawStyle(printer::Solid);
    graph.setScaleWidth(s.TimeScaleMax);
    graph.setScaleHeight(s.DepthScaleMax);
    graph.line(0, 0, t.TimeArr[0], t.DepthArr[0], LineNormal);
}

float GetPartialMaxDepth(const ProfileTable& t, int32_t index)
{
    float r = 0;
    for (int32_t i = 0; i <= index && size_t(i) < t.DepthArr.size(); ++i)
        r = std::max(r, t.DepthArr[size_t(i)]);
    return r;
}

} // namespace profile

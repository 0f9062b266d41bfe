// The graph's scales, the texts around it, its colours and its drawing,
// checked on the recording backend and by pixel probes on a picture.
#include "common/base/Global_Functions_Units.h"
#include "platform/printer/Backends.h"
#include "profile/ProfileGraph.h"
#include "tests/profile/ProfileTestSupport.h"

#include <QImage>
#include <cmath>
#include <map>
#include <set>

using namespace profile;
using printer::Op;
using printer::RecordingBackend;
using profiletest::MakeDive;
using profiletest::Rows;

namespace {

class GraphTest : public profiletest::SharedValuesTest {};

// A form or picture box of the screen: 96 dpi, 15 twips a pixel.
std::unique_ptr<RecordingBackend> ScreenRecorder(double widthPx = 457, double heightPx = 289)
{
    RecordingBackend::Device d;
    d.dpi = 96;
    // The device describes a screen of 96 dpi with its size in inches. The default 457 by 289
    // pixels becomes about 4.76 by 3.01 inches, and one pixel spans 1440 / 96 = 15 twips, which is
    // the tolerance used for the depth title below.
    d.inches = QSizeF(widthPx / 96, heightPx / 96);
    d.documents = false;
    return std::make_unique<RecordingBackend>(d);
}

struct Recorded {
    // rec is a plain pointer to the backend that the surface owns, so it stays valid only while
    // surface lives; every recorded op is read through it.
    Recorded() : surface(ScreenRecorder()) { rec = surface.backendAs<RecordingBackend>(); }
    printer::Surface surface;
    RecordingBackend* rec;
};

struct Picture {
    // The picture has the same 457 by 289 pixels as the screen recorder, so the probes can turn
    // seconds and depths into pixels with the same ratios.
    Picture() : surface(std::make_unique<printer::ImageBackend>(QSize(457, 289))) {}
    const QImage& image() { return surface.backendAs<printer::ImageBackend>()->image(); }
    printer::Surface surface;
};

QRgb Rgb(printer::Color c)
{
    // printer::Color keeps red in the low byte, green in the next and blue in the third. qRgb adds
    // an opaque alpha byte, which the pixel probes mask off with 0xFFFFFF.
    return qRgb(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

// A table from (time, depth) pairs with the other arrays 0.
ProfileTable Table(std::initializer_list<std::pair<int32_t, float>> samples)
{
    ProfileTable t;
    t.allocate(samples.size());
    for (const auto& [time, depth] : samples) {
        t.TimeArr[size_t(t.SampleCount)] = time;
        t.DepthArr[size_t(t.SampleCount)] = depth;
        ++t.SampleCount;
    }
    return t;
}

// The area drawn as the walk of one vertical line every 1/8 second.
void WalkArea(printer::Surface& g, const ProfileTable& t, const GraphScales& s, const ColorRule& rule)
{
    // Scaling the surface to TimeScaleMax by DepthScaleMax lets the walk draw in seconds and depth
    // units directly, the same frame the graph code is given.
    g.setScaleWidth(s.TimeScaleMax);
    g.setScaleHeight(s.DepthScaleMax);
    // At 600 s over 457 pixels, a 1/8 second step is under a tenth of a pixel, so lines of width 2
    // overlap and leave no gaps in the area.
    g.setDrawWidth(2);
    const int32_t n = t.SampleCount;
    double x = 0;
    int32_t k = 0;
    // x is not reset between passes: each pass goes on from where the previous segment ended, and
    // the walk stops once x is past the last sample's time.
    while (x <= t.TimeArr[size_t(n - 1)]) {
        // k moves to the first sample later than x, so x lies in the segment from sample k-1 to
        // sample k. For ShortDive at x = 0, k stays 0 because the first sample is at 20 s.
        while (k < n && t.TimeArr[size_t(k)] <= x)
            ++k;
        // Past the last sample, k would equal n. Holding it at n-1 keeps the final segment, so an
        // x equal to the last time is still drawn.
        if (k >= n)
            k = n - 1;
        const double x0 = k == 0 ? 0 : t.TimeArr[size_t(k - 1)];
        const double y0 = k == 0 ? 0 : t.DepthArr[size_t(k - 1)];
        const double x1 = t.TimeArr[size_t(k)];
        const double y1 = t.DepthArr[size_t(k)];
        // A segment's colour comes from its starting sample, and the leg from the surface takes
        // sample 0's colour, the same rule the area polygons follow in DrawingOnTheRecorder.
        const printer::Color c = areaColorOf(segmentKind(t, k == 0 ? 0 : k - 1, rule));
        for (; x <= x1; x += 0.125)
            g.line(x, 0, x, x1 == x0 ? y1 : y0 + (y1 - y0) * (x - x0) / (x1 - x0), c);
    }
    g.setDrawWidth(1);
}

// A short dive with a violation, a stop and a fast ascent.
ProfileTable ShortDive()
{
    // Twelve samples run from 20 s to 560 s; the probe test reads depths between them, such as 51
    // at 150 s, halfway from 50 to 52.
    ProfileTable t = Table({{20, 10}, {60, 30}, {120, 50}, {180, 52}, {240, 40}, {300, 20}, {330, 20},
                            {360, 15}, {420, 12}, {480, 10}, {540, 3}, {560, 0}});
    // Each flag sits on the sample that starts a segment. Index 2 colours 120 to 180 s and index 6
    // colours 330 to 360 s; indexes 4 and 9 colour the rising legs from 240 to 300 s and from 480
    // to 540 s.
    t.VstatusBits[2] = 1;   // violation
    t.StopDepthArr[6] = 10; // stop
    t.VariArr[4] = 5;       // fast ascent
    t.VariArr[9] = 5;
    return t;
}

} // namespace

TEST_F(GraphTest, TimeScales)
{
    struct Case {
        const char* name;
        double btime;
        double cust3;
        int32_t last;
        bool free;
        bool seconds;
        int32_t M, step, ticks, max;
    };
    const std::vector<Case> cases = {
        {"no bottom time", 0, 0, 0, false, false, 1, 1, 1, 60},
        {"45 minutes", 45, 0, 0, false, false, 45, 5, 9, 2700},
        {"47 minutes", 47, 0, 0, false, false, 47, 5, 10, 3000},
        {"201 minutes", 201, 0, 0, false, false, 201, 60, 4, 14400},
        {"last sample past the bottom time", 30, 20, 1820, false, false, 31, 5, 7, 2100},
        {"short free dive", 1, 33, 93, true, true, 95, 10, 10, 100},
        {"long free dive", 20, 0, 0, true, false, 20, 2, 10, 1200},
        // The minute added after the last sample already holds it: the odd
        // seconds are dropped, and a step boundary is not crossed for them.
        {"last sample 30 s before the added minute", 9, 10, 570, false, false, 10, 1, 10, 600},
        {"added minute ends on 20 minutes", 19, 5, 1150, false, false, 20, 2, 10, 1200},
        {"added minute ends on 50 minutes", 45, 1, 2950, false, false, 50, 5, 10, 3000},
        {"added minute ends on 100 minutes", 90, 1, 5970, false, false, 100, 10, 10, 6000},
        {"long free dive ending a second before 20 minutes", 10, 1, 1199, true, false, 20, 2, 10, 1200},
        // Dropping the seconds would end the axis before the last sample.
        {"long free dive 30 s into a minute", 10, 1, 1230, true, false, 21, 5, 5, 1500},
        // Whatever the bottom time says, the axis reaches the last sample.
        {"last sample past a bottom time without CUSTDATA3", 30, 0, 1820, false, false, 31, 5, 7, 2100},
        {"a DL7 dive of 1.5 minutes kept as 1", 1, 0, 90, false, false, 2, 1, 2, 120},
        {"last sample 30 s past 10 minutes", 10, 0, 630, false, false, 11, 2, 6, 720},
        {"last sample before the bottom time", 30, 0, 600, false, false, 30, 5, 6, 1800},
        // Times no dive has, from a log another program wrote: held at the
        // last whole hour the 32-bit axis holds.
        {"bottom time beyond 2^31 seconds", 4e7, 0, 0, false, false, 35791380, 60, 596523, 2147482800},
        {"bottom time 1e300", 1e300, 0, 0, false, false, 35791380, 60, 596523, 2147482800},
        {"bottom time infinite", HUGE_VAL, 0, 0, true, false, 35791380, 60, 596523, 2147482800},
        {"last sample at the 32-bit end", 30, 20, 2147483647, false, false, 35791380, 60, 596523, 2147482800},
        {"bottom time -1e300", -1e300, 0, 0, false, false, -35791394, 60, 1, 3600},
    };
    // Apart from the -1e300 case, which falls back to a single 60-minute tick of 3600 s, every
    // minute case keeps TimeScaleMax = step × ticks × 60 with ticks = ceil(M / step). For example,
    // 47 minutes at step 5 needs 10 ticks and gives 3000 s, and the clamped cases give 596523 × 60
    // × 60 = 2147482800. The seconds case drops the × 60: 10 ticks of 10 give 100.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeScale s = computeTimeScale(c.btime, c.cust3, c.last, c.free);
        EXPECT_EQ(s.seconds, c.seconds);
        EXPECT_EQ(s.M, c.M);
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.TimeTickCount, c.ticks);
        EXPECT_EQ(s.TimeScaleMax, c.max);
    }
}

TEST_F(GraphTest, DepthScales)
{
    struct Case {
        const char* name;
        bool metric;
        double mdepth;
        double maxDepth;
        int32_t step, ticks;
        double max;
    };
    const std::vector<Case> cases = {
        {"33 ft", false, 33, 33, 5, 7, 35},
        {"100 ft", false, 100, 100, 10, 10, 100},
        {"250 ft", false, 250, 250, 50, 5, 250},
        {"33 ft in metres", true, 33, 33, 2, 5, 10},
        {"10 ft in metres", true, 10, 10.5, 1, 3, 3},
        // No tick from the whole feet: the whole maximum depth gives the scale.
        {"0 ft and sixteenths", false, 0, 0.5, 1, 1, 1},
        {"1 ft in metres", true, 1, 1.75, 1, 1, 1},
        // Depths no dive has: the deepest scale whole feet or metres within
        // 32 bits give.
        {"1e300 ft", false, 1e300, 1e300, 50, 42949673, 2147483650},
        {"1e300 ft in metres", true, 1e300, 1e300, 50, 42949673, 2147483650},
        {"3e9 ft", false, 3e9, 3e9, 50, 42949673, 2147483650},
        {"-1e300 ft, whole depth 1e300", false, -1e300, 1e300, 50, 42949673, 2147483650},
        {"-1e300 ft, whole depth -1e300", false, -1e300, -1e300, 50, 1, 50},
    };
    // In every case DepthScaleMax equals step × ticks. For example, 33 ft at step 5 needs ceil(33
    // / 5) = 7 ticks and gives 35, and the huge cases give 50 × 42949673 = 2147483650.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // UnitSystem is a global, and each case sets it before computing (0 for the metric cases,
        // 1 for feet), so no case inherits the previous one's units.
        UnitSystem = c.metric ? 0 : 1;
        const DepthScale s = computeDepthScale(c.mdepth, c.maxDepth);
        EXPECT_EQ(s.step, c.step);
        EXPECT_EQ(s.DepthTickCount, c.ticks);
        EXPECT_DOUBLE_EQ(s.DepthScaleMax, c.max);
        EXPECT_TRUE(s.labels);
    }
}

TEST_F(GraphTest, TextsAroundTheGraphGoToTheirPlaces)
{
    MakeDive(6865, 1);
    Recorded form;
    GraphTexts in;
    in.bottomMinutes = 45;
    in.mdepthFt = 33;
    in.diveMaxDepthFt = 33;
    in.modelName = "PAVO";
    in.intervalText = "2 s";
    GraphLabels labels;
    // With 45 minutes and 33 ft, the scales match the TimeScales and DepthScales cases for the
    // same input. In this language the texts are painted, so the labels stay empty.
    const GraphScales s = Detail_InitGraph(form.surface, in, labels);
    EXPECT_EQ(s.TimeScaleMax, 2700);
    EXPECT_EQ(s.TimeTickCount, 9);
    EXPECT_EQ(s.DepthScaleMax, 35);
    EXPECT_EQ(s.DepthTickCount, 7);
    EXPECT_EQ(labels.TimeLbl, "");
    EXPECT_EQ(labels.DepthLbl, "");
    EXPECT_EQ(labels.Label1, "");

    // Texts are grouped by content because tick numbers such as 5, 10 and 15 appear on both axes;
    // the loops below tell them apart by position.
    std::map<QString, std::vector<Op>> byText;
    for (const Op& op : form.rec->ops(Op::Kind::Text))
        byText[op.text].push_back(op);
    // Info lines.
    const QString line1 = T(453) + ": PAVO";
    ASSERT_EQ(byText.count(line1), 1U);
    // Positions are in twips: the first info line starts at 720, 8400 and the third sits 480 twips
    // lower at 8880.
    EXPECT_NEAR(byText[line1][0].at.x(), 720, 1e-6);
    EXPECT_NEAR(byText[line1][0].at.y(), 8400, 1e-6);
    const QString line3 = T(212) + ": " + T(631);
    ASSERT_EQ(byText.count(line3), 1U);
    EXPECT_NEAR(byText[line3][0].at.y(), 8880, 1e-6);
    // Titles: the depth title turned to read upwards.
    const QString depthTitle = T(194).toUpper() + " (FT)";
    ASSERT_EQ(byText.count(depthTitle), 1U);
    EXPECT_EQ(byText[depthTitle][0].angle, 90);
    EXPECT_NEAR(byText[depthTitle][0].at.x(), 75, 15) << "the cell's corner at 80 twips, within a pixel";
    const QString timeTitle = T(667).toUpper() + " (" + T(409) + ")";
    ASSERT_EQ(byText.count(timeTitle), 1U);
    EXPECT_NEAR(byText[timeTitle][0].at.x(), 760, 1e-6);
    EXPECT_NEAR(byText[timeTitle][0].at.y(), 3120, 1e-6);
    // Time ticks across the top, depth ticks right-aligned down the left.
    for (int i = 0; i <= 9; ++i) {
        const QString text = QString::number(5 * i);
        bool found = false;
        for (const Op& op : byText[text])
            if (std::abs(op.at.y() - 3360) < 1e-6) {
                // Time ticks are spaced 6855 / 9 ≈ 761.67 twips apart starting at x = 1000, so
                // tick 9, the label 45, lands at 7855.
                EXPECT_NEAR(op.at.x(), 1000 + i * 6855.0 / 9, 1e-3) << text.toStdString();
                found = true;
            }
        EXPECT_TRUE(found) << "time tick " << i;
    }
    for (int i = 0; i <= 7; ++i) {
        const QString text = QString::number(5 * i);
        bool found = false;
        for (const Op& op : byText[text])
            if (std::abs(op.at.y() - (3600 + i * 4335.0 / 7)) < 1e-3) {
                EXPECT_NEAR(op.at.x(), 600 + 70 * (4 - text.size()), 1e-6);
                found = true;
            }
        EXPECT_TRUE(found) << "depth tick " << i;
    }
    for (const Op& op : form.rec->ops(Op::Kind::Text)) {
        EXPECT_EQ(op.font.name, "Arial");
        EXPECT_EQ(op.color, 0U);
    }
}

TEST_F(GraphTest, LanguageSixPutsTitlesAndInfoInLabels)
{
    // The third argument makes the dive metric, which is why the depth title reads M.
    MakeDive(6866, 33, true);
    testsupport::TempDir dir;
    profiletest::OpenLanguageSix(dir);
    ASSERT_EQ(LanguageIndex, 6);
    Recorded form;
    GraphTexts in;
    in.bottomMinutes = 1;
    in.custData3 = 33;
    in.lastSampleTime = 93;
    in.isFree = true;
    in.mdepthFt = 40;
    in.diveMaxDepthFt = 40;
    in.modelName = "SELLIX";
    in.intervalText = "1 s";
    GraphLabels labels;
    const GraphScales s = Detail_InitGraph(form.surface, in, labels);
    // Free mode with the same input as the short free dive case gives a 100 s axis, and the time
    // title uses T(518) where the painted title used T(409).
    EXPECT_EQ(s.TimeScaleMax, 100);
    EXPECT_EQ(labels.TimeLbl, T(667).toUpper() + " (" + T(518) + ")");
    EXPECT_EQ(labels.DepthLbl, T(194).toUpper() + " (M)");
    // In this language the three info lines go into a single label joined by CR LF instead of
    // being painted.
    EXPECT_EQ(labels.Label1, T(453) + ": SELLIX\r\n" + T(216) + ": 1 s\r\n" + T(212) + ": " + T(688));
    // Only the tick labels are painted.
    for (const Op& op : form.rec->ops(Op::Kind::Text)) {
        bool isNumber = false;
        // toInt sets isNumber only when the whole text parses, so any painted title or info line
        // would fail here.
        op.text.toInt(&isNumber);
        EXPECT_TRUE(isNumber) << op.text.toStdString();
    }
}

TEST_F(GraphTest, SegmentColours)
{
    struct Case {
        const char* name;
        int model;
        int type;
        float from, to;
        int vari;
        int stop;
        int status;
        Segment kind;
    };
    const std::vector<Case> cases = {
        {"descending", 6865, 1, 10, 20, 0, 0, 0, Segment::Normal},
        {"rising at 4", 6865, 1, 20, 10, 4, 0, 0, Segment::Normal},
        {"rising at 5", 6865, 1, 20, 10, 5, 0, 0, Segment::FastAscent},
        {"falling at 5", 6865, 1, 10, 20, 5, 0, 0, Segment::Normal},
        {"stop while rising fast", 6865, 1, 20, 10, 5, 10, 0, Segment::Alarm},
        {"violation", 6865, 1, 10, 20, 0, 0, 1, Segment::Alarm},
        {"violation bit on an older model", 6766, 1, 10, 20, 0, 0, 1, Segment::Normal},
        {"DL7 rising at 5", 0, 8, 20, 10, 5, 0, 0, Segment::Normal},
        {"DL7 rising at 15", 0, 8, 20, 10, 15, 0, 0, Segment::FastAscent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case builds the rule from a fresh dive, so the model and mode decide both how
        // violations count and the ascent limit.
        const ColorRule rule = ColorRule::current(MakeDive(c.model, c.type));
        // Two samples one minute apart make a single segment, index 0, whose flags are set on
        // sample 0.
        ProfileTable t = Table({{0, c.from}, {60, c.to}});
        t.VariArr[0] = uint8_t(c.vari);
        t.StopDepthArr[0] = uint8_t(c.stop);
        t.VstatusBits[0] = uint8_t(c.status);
        // A stop, or a violation on a model that counts it, gives Alarm even while rising fast.
        // Otherwise only a rising segment whose VariArr is above the limit is FastAscent: 5 is
        // enough for model 6865 but not for DL7, which is flagged at 15.
        EXPECT_EQ(segmentKind(t, 0, rule), c.kind);
    }
    // The limit itself is not flagged, as the cases at 4 and 5 show.
    EXPECT_EQ(ColorRule::current(MakeDive(6865, 1)).limit, 4);
}

TEST_F(GraphTest, DrawingOnTheRecorder)
{
    const ColorRule rule = ColorRule::current(MakeDive(6865, 1));
    // Samples 0 and 1 carry stops, so they are Alarm; sample 2 rises at rate 5, so it is
    // FastAscent; sample 3 is Normal. The scales give 3 time ticks over 180 s and 4 depth ticks
    // over 20.
    ProfileTable t = Table({{30, 10}, {60, 20}, {90, 20}, {120, 10}, {150, 5}});
    t.StopDepthArr[0] = 10;  // the line from the surface ignores it
    t.StopDepthArr[1] = 10;
    t.VariArr[2] = 5;
    const GraphScales s{180, 3, 20, 4};
    Recorded g;
    Detail_DrawGraph(g.surface, t, s, rule);
    const auto& ops = g.rec->ops();
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.front().kind, Op::Kind::Clear);

    // One polygon per run of a colour. The area down to sample 0 takes sample
    // 0's colour, stop included: alarm, then fast ascent, then normal.
    const auto polygons = g.rec->ops(Op::Kind::Polygon);
    ASSERT_EQ(polygons.size(), 3U);
    EXPECT_EQ(polygons[0].color, AreaAlarm);
    EXPECT_EQ(polygons[1].color, AreaFastAscent);
    EXPECT_EQ(polygons[2].color, AreaNormal);
    // Each run is closed down to depth 0 at both ends, so the first run spans 0 to 90 s and the
    // next one starts at 90 s, where the first ended.
    EXPECT_EQ(polygons[0].points, QPolygonF({{0, 0}, {30, 10}, {60, 20}, {90, 20}, {90, 0}}));
    EXPECT_EQ(polygons[1].points, QPolygonF({{90, 0}, {90, 20}, {120, 10}, {120, 0}}));
    EXPECT_EQ(polygons[2].points.last(), QPointF(150, 0));

    const auto grid = g.rec->ops(Op::Kind::Line);
    ASSERT_EQ(grid.size(), 7U) << "3 vertical and 4 horizontal lines";
    // The first three lines are vertical and span the full depth of 20; from index 3 on they are
    // horizontal and span the full 180 s.
    EXPECT_EQ(grid[0].at, QPointF(1, 0));
    EXPECT_EQ(grid[0].to, QPointF(1, 20));
    EXPECT_EQ(grid[3].at, QPointF(0, 1));
    EXPECT_EQ(grid[3].to, QPointF(180, 1));
    for (const Op& op : grid) {
        EXPECT_EQ(op.color, GridColor);
        EXPECT_EQ(op.drawWidth, 1);
        EXPECT_EQ(op.drawStyle, printer::Dot);
    }

    // The profile line, one stroke per run of a colour: the line from the
    // surface ignores sample 0's stop; the last colour takes it back up.
    struct Run { QPolygonF points; printer::Color color; };
    const std::vector<Run> expected = {
        {{{0, 0}, {30, 10}}, LineNormal},
        {{{30, 10}, {60, 20}, {90, 20}}, LineAlarm},
        {{{90, 20}, {120, 10}}, LineFastAscent},
        {{{120, 10}, {150, 5}, {150, 0}}, LineNormal},
    };
    const auto profileLine = g.rec->ops(Op::Kind::Polyline);
    ASSERT_EQ(profileLine.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(profileLine[i].points, expected[i].points);
        EXPECT_EQ(profileLine[i].color, expected[i].color);
        EXPECT_EQ(profileLine[i].drawWidth, 2);
        EXPECT_EQ(profileLine[i].drawStyle, printer::Solid);
    }
    // Drawing ends at width 1 and leaves the scales it set, so anything drawn afterwards still
    // uses seconds and depth units.
    EXPECT_EQ(g.surface.drawWidth(), 1);
    EXPECT_EQ(g.surface.scaleWidth(), 180);
    EXPECT_EQ(g.surface.scaleHeight(), 20);
}

TEST_F(GraphTest, OneSampleDrawsDownAndBackUp)
{
    const ColorRule rule = ColorRule::current(MakeDive(6865, 1));
    ProfileTable t = Table({{60, 10}});
    t.VstatusBits[0] = 1;
    Recorded g;
    Detail_DrawGraph(g.surface, t, GraphScales{60, 1, 10, 10}, rule);
    const auto line = g.rec->ops(Op::Kind::Polyline);
    ASSERT_EQ(line.size(), 1U);
    // With a single sample, the stroke runs down to it and straight back up at its time, all in
    // the sample's alarm colour.
    EXPECT_EQ(line[0].points, QPolygonF({{0, 0}, {60, 10}, {60, 0}}));
    EXPECT_EQ(line[0].color, LineAlarm);
    const auto polygons = g.rec->ops(Op::Kind::Polygon);
    ASSERT_EQ(polygons.size(), 1U);
    EXPECT_EQ(polygons[0].points.last(), QPointF(60, 0)) << "filled up to the sample's time";
}

TEST_F(GraphTest, FilledRunsMatchTheLineWalk)
{
    const ColorRule rule = ColorRule::current(MakeDive(6865, 1));
    const ProfileTable t = ShortDive();
    const GraphScales s{600, 10, 60, 6};
    Picture walked, filled;
    WalkArea(walked.surface, t, s, rule);
    // The walk gives an independent picture of the coloured area to check Rendering_Graph's
    // picture against.
    Rendering_Graph(filled.surface, t, s, rule);
    const QImage& a = walked.image();
    const QImage& b = filled.image();
    int compared = 0;
    int differing = 0;
    std::set<QRgb> colours;
    // Only pixels whose 5 by 5 neighbourhood in the walked picture is a single colour are
    // compared. This skips edges where the two ways of drawing may round differently, and the loop
    // bounds keep that neighbourhood inside the image.
    for (int y = 2; y < a.height() - 2; ++y) {
        for (int x = 2; x < a.width() - 2; ++x) {
            const QRgb c = a.pixel(x, y);
            bool uniform = true;
            for (int dy = -2; dy <= 2 && uniform; ++dy)
                for (int dx = -2; dx <= 2 && uniform; ++dx)
                    uniform = a.pixel(x + dx, y + dy) == c;
            if (!uniform)
                continue;
            ++compared;
            colours.insert(c);
            if (b.pixel(x, y) != c)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0) << "of " << compared;
    // More than half the picture, 66036 of 132073 pixels, must have been compared, so the test
    // cannot pass by skipping nearly every pixel.
    EXPECT_GT(compared, 457 * 289 / 2);
    EXPECT_TRUE(colours.count(Rgb(AreaNormal)));
    EXPECT_TRUE(colours.count(Rgb(AreaAlarm)));
    EXPECT_TRUE(colours.count(Rgb(AreaFastAscent)));
}

TEST_F(GraphTest, PixelProbesOfTheWholeGraph)
{
    const ColorRule rule = ColorRule::current(MakeDive(6865, 1));
    const ProfileTable t = ShortDive();
    const GraphScales s{600, 10, 60, 6};
    Picture g;
    Detail_DrawGraph(g.surface, t, s, rule);
    const QImage& img = g.image();
    const auto px = [&](double time, double depth) {
        // Times map over 600 s to 457 pixels and depths over 60 to 289, matching the scales given;
        // for example, 150 s at depth 25 lands on pixel 114, 120. The mask drops the alpha byte.
        return img.pixel(int(time * 457 / 600), int(depth * 289 / 60)) & 0xFFFFFF;
    };
    EXPECT_EQ(px(90, 15), Rgb(AreaNormal) & 0xFFFFFF) << "under the descent";
    EXPECT_EQ(px(150, 25), Rgb(AreaAlarm) & 0xFFFFFF) << "under the violation";
    EXPECT_EQ(px(270, 15), Rgb(AreaFastAscent) & 0xFFFFFF) << "under the fast ascent";
    // 345 s lies in the segment that starts at sample 6, which carries the stop.
    EXPECT_EQ(px(345, 5), Rgb(AreaAlarm) & 0xFFFFFF) << "under the stop";
    // At 150 s the profile is at 51, so depth 57 is below it and stays white; 590 s is past the
    // last sample at 560 s.
    EXPECT_EQ(px(150, 57), 0xFFFFFFu) << "below the profile";
    EXPECT_EQ(px(590, 5), 0xFFFFFFu) << "after the dive";
}

TEST_F(GraphTest, MarkerPicks)
{
    // Two samples share 60 s, which shows how a tie is resolved.
    const ProfileTable t = Table({{30, 10}, {60, 20}, {60, 25}, {120, 10}});
    struct Case { double time; int32_t index; };
    const std::vector<Case> cases = {
        {0, 0}, {30, 0}, {31, 1}, {45.5, 1}, {60, 1}, {61, 3}, {120, 3}, {500, 3},
    };
    // The pick is the first sample whose time is at least the one given, or the last sample for
    // any later time. So 31 and 45.5 give 1, 60 gives the first of the tied samples, and 61 and
    // 500 give 3.
    for (const Case& c : cases)
        EXPECT_EQ(markerIndexForTime(t, c.time), c.index) << c.time;
    EXPECT_EQ(markerIndexForTime(ProfileTable{}, 10), -1);

    Recorded g;
    // Marking sample 2, at 60 s and depth 25, draws a horizontal line from time 0 at its depth and
    // a vertical line at its time over the full depth scale of 30.
    drawMarker(g.surface, t, GraphScales{180, 3, 30, 3}, 2);
    const auto lines = g.rec->ops(Op::Kind::Line);
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_EQ(lines[0].at, QPointF(0, 25));
    EXPECT_EQ(lines[0].to, QPointF(60, 25));
    EXPECT_EQ(lines[1].at, QPointF(60, 0));
    EXPECT_EQ(lines[1].to, QPointF(60, 30));
    EXPECT_EQ(lines[1].color, MarkerColor);
}

TEST_F(GraphTest, ReplayColoursAndDepthsSoFar)
{
    ProfileTable t = Table({{0, 20}, {60, 10}, {120, 5}, {180, 8}});
    t.StopDepthArr[0] = 10;
    t.VariArr[0] = 5;
    t.VariArr[1] = 5;
    t.VariArr[2] = 9;
    t.VstatusBits[1] = 1;
    // Sample 0 rises from 20 to 10 at rate 5 with a stop; sample 1 rises at 5 with a violation;
    // sample 2 descends from 5 to 8 at rate 9. The last argument, 4, is the limit ColorRule gives
    // model 6865.
    EXPECT_EQ(replayColor(t, 0, 4), ReplayStop) << "a stop wins over a fast ascent";
    EXPECT_EQ(replayColor(t, 1, 4), LineFastAscent) << "the replay ignores violations";
    EXPECT_EQ(replayColor(t, 2, 4), LineNormal) << "descending";
    // GetPartialMaxDepth is the deepest depth among samples 0 up to the given index: 20 at index
    // 0, and still 20 at index 3, past the shallower 10, 5 and 8.
    EXPECT_EQ(GetPartialMaxDepth(t, 0), 20);
    EXPECT_EQ(GetPartialMaxDepth(t, 3), 20);
    EXPECT_EQ(GetPartialMaxDepth(Table({{0, 0}}), 0), 0);
}

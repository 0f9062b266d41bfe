// The logbook page's graph: samples loaded for it, the axes and their
// labels, the grid, the dividers and the depth curve's colours, on the
// recording backend.
#include "common/Global_Functions_Models.h"
#include "platform/basic/Basic.h"
#include "tests/printing/LogbookFixture.h"

using namespace logbooktest;

namespace {

// Helpers that read the axes, the grid and the depth curve back from what the recording backend
// drew on page 1.
class LogbookGraph : public LogbookTest {
protected:
    // Labels on page 1 at y 0.3 form the time axis. They come back in drawing order, left to
    // right.
    QStringList timeLabels() const
    {
        QStringList out;
        for (const Placed& p : placed(Op::Kind::Text))
            if (p.page == 1 && near(p.op.at.y(), 0.3))
                out << p.op.text;
        return out;
    }
    // Counts dotted grid lines left of x 4, which is the graph area. A line is vertical when both
    // of its ends share an x.
    int dotted(bool vertical) const
    {
        int n = 0;
        for (const Placed& p : placed(Op::Kind::Line))
            if (p.op.drawStyle == printer::Dot && p.page == 1 && near(p.op.at.x(), p.op.to.x()) == vertical
                && p.op.at.x() < 4)
                ++n;
        return n;
    }
    // Only the depth curve is drawn 10 wide. Its colours come back in drawing order: the lead-in,
    // each segment, then the closing line.
    std::vector<printer::Color> curveColours() const
    {
        std::vector<printer::Color> out;
        for (const Placed& p : placed(Op::Kind::Line))
            if (p.op.drawWidth == 10)
                out.push_back(p.op.color);
        return out;
    }
};

// Builds an inclusive list. For example, Steps(0, 45, 5) gives the ten labels 0, 5, ..., 45.
QStringList Steps(int from, int to, int step)
{
    QStringList out;
    for (int i = from; i <= to; i += step)
        out << QString::number(i);
    return out;
}

constexpr printer::Color kOrdinary = printer::rgb(0, 89, 132);
constexpr printer::Color kRed = printer::rgb(255, 0, 0);
constexpr printer::Color kOrange = printer::rgb(255, 128, 0);

} // namespace

TEST_F(LogbookGraph, AxesFromBottomTimeSamplesAndDepth)
{
    struct Case {
        const char* name;
        int btime, cust3, lastSample;
        bool free, metric;
        int mdepth, tdepth;
        QStringList time;
        int timeUnit;
        QStringList depth;
        const char* depthUnit;
    };
    // The time axis rounds up to its step: 46 minutes gives 0 to 50. A free dive counts in unit
    // 518, with steps of 10. A free dive of 998 s switches to minutes, giving 0 to 16 by 2.
    // Samples past the bottom time widen the axis only when CUSTDATA3 is set: 2500 s, about 41.7
    // minutes, gives 45, and 40 without it.
    const std::vector<Case> cases = {
        {"45 minutes", 45, 0, 0, false, false, 33, 0, Steps(0, 45, 5), 409, Steps(0, 35, 5), " (FT)"},
        {"46 minutes", 46, 0, 0, false, false, 33, 0, Steps(0, 50, 5), 409, Steps(0, 35, 5), " (FT)"},
        {"free dive of 95 s", 1, 35, 93, true, false, 33, 0, Steps(0, 100, 10), 518, Steps(0, 35, 5), " (FT)"},
        {"free dive of 1000 s", 0, 1, 998, true, false, 33, 0, Steps(0, 16, 2), 409, Steps(0, 35, 5), " (FT)"},
        {"samples past the bottom time", 40, 5, 2500, false, false, 33, 0, Steps(0, 45, 5), 409, Steps(0, 35, 5),
         " (FT)"},
        {"samples past it without CUSTDATA3", 40, 0, 2500, false, false, 33, 0, Steps(0, 40, 5), 409, Steps(0, 35, 5),
         " (FT)"},
        {"no bottom time", 0, 0, 0, false, false, 33, 0, Steps(0, 1, 1), 409, Steps(0, 35, 5), " (FT)"},
        {"free dive without bottom time", 0, 0, 0, true, false, 33, 0, Steps(0, 60, 10), 518, Steps(0, 35, 5), " (FT)"},
        {"10.05 m", 45, 0, 0, false, true, 33, 0, Steps(0, 45, 5), 409, Steps(0, 12, 2), " (M)"},
        {"exactly 10", 45, 0, 0, false, false, 10, 0, Steps(0, 45, 5), 409, Steps(0, 10, 1), " (FT)"},
        {"10.2", 45, 0, 0, false, false, 10, 3, Steps(0, 45, 5), 409, Steps(0, 12, 2), " (FT)"},
        {"above 200", 45, 0, 0, false, false, 250, 0, Steps(0, 45, 5), 409, Steps(0, 250, 50), " (FT)"},
        {"depth 0", 45, 0, 0, false, false, 0, 0, Steps(0, 45, 5), 409, {"0"}, " (FT)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->clear();
        // In these cases UnitSystem 0 is metric (M) and 1 is feet (FT).
        UnitSystem = c.metric ? 0 : 1;
        const long long id = dive({{"MODELID", 6865},
                                   {"DATATYPE", c.free ? 33 : 1},
                                   {"BTIME", c.btime},
                                   {"CUSTDATA3", c.cust3},
                                   {"MDEPTH", c.mdepth},
                                   {"TDEPTH", c.tdepth}});
        // Samples are written only when lastSample is positive: a start at 0, the deepest point
        // halfway and a return to the surface.
        if (c.lastSample > 0)
            samples(id, {{0, 0}, {c.lastSample / 2, double(c.mdepth)}, {c.lastSample, 0}});
        print();
        EXPECT_EQ(timeLabels(), c.time);
        EXPECT_EQ(column(0.35), c.depth);
        EXPECT_TRUE(find(basic::UCase(T(667)) + QStringLiteral(" (") + T(c.timeUnit) + QLatin1Char(')')));
        const auto title = find(basic::UCase(T(194)) + QLatin1String(c.depthUnit));
        ASSERT_TRUE(title);
        EXPECT_EQ(title->op.angle, 90);
        // One line of 6 pt below the deepest label, which stands at the
        // frame's bottom. How far left of the labels it stands is measured
        // on the printed ink, with the real fonts, in the clearance test.
        EXPECT_NEAR(title->op.at.y(), 0.5 + 9.5 / 3 + 6 * RecordingBackend::LineHeightPerPoint / 72.0, 1e-9);
        // The outermost labels sit on the frame, so only the inner ones get dotted lines. For
        // example, 10 time labels give 8 vertical lines.
        EXPECT_EQ(dotted(true), c.time.size() - 2);
        // A depth of 0 leaves a single label, and clamping at 0 keeps the count from going
        // negative.
        EXPECT_EQ(dotted(false), std::max<qsizetype>(0, c.depth.size() - 2));
        if (c.mdepth == 0) {
            EXPECT_TRUE(curveColours().empty()) << "no depth scale, no curve";
        }
        EXPECT_EQ(GraphMode, 0);
    }
}

TEST_F(LogbookGraph, FrameAndDividers)
{
    // Frame lines are 2 wide on page 1. A divider at x 4.5 runs from 0.125 to 10.25 on each page:
    // dark red on page 1, black on any later page.
    dive({{"MODELID", 6865}, {"DATATYPE", 1}, {"BTIME", 45}, {"MDEPTH", 60}});
    settings(CurrentDiveID, {{"UNITS", 0}});
    print();
    int frame = 0;
    std::optional<Op> blue, black;
    for (const Placed& p : placed(Op::Kind::Line)) {
        if (p.op.drawWidth == 2 && p.page == 1)
            ++frame;
        if (near(p.op.at.x(), 4.5) && near(p.op.to.x(), 4.5)) {
            EXPECT_NEAR(p.op.at.y(), 0.125, 1e-9);
            EXPECT_NEAR(p.op.to.y(), 10.25, 1e-9);
            (p.page == 1 ? blue : black) = p.op;
        }
    }
    EXPECT_EQ(frame, 4);
    ASSERT_TRUE(blue && black);
    EXPECT_EQ(blue->color, 0xC00000u);
    EXPECT_EQ(black->color, 0u);
}

TEST_F(LogbookGraph, SamplesLoadedForThePage)
{
    // A leading gas switch is no sample; a time that goes back is dropped
    // and raises no maximum; depths stop at the dive's maximum and at 330 ft.
    const long long id =
        dive({{"MODELID", 6865}, {"DATATYPE", 1}, {"BTIME", 10}, {"MDEPTH", 100}, {"TDEPTH", 8}, {"SNAPSHOT", 1}});
    // The leading switch row and the row whose time goes back to 15 are dropped. The 7 of the
    // dropped row therefore raises no maximum. The maxima 4 and 3 come from the rows at 20 and 30,
    // and the depth 120 is capped at MDEPTH 100.
    samples(id,
            {{0, 50, 0, 0, 0, true, 9, 9},
             {10, 20, 0, 3, 8},
             {20, 120, 0, 0, 0, false, 4, 2},
             {15, 40, 0, 0, 0, false, 7, 7},
             {30, 30, 5, 0, 0, true, 1, 3}});
    print();
    ASSERT_EQ(frm.SampleCount, 3);
    EXPECT_EQ(frm.SampleTime[0], 10);
    EXPECT_FLOAT_EQ(frm.SampleDepth[0], 20.5f);
    EXPECT_FLOAT_EQ(frm.SampleDepth[1], 100.5f) << "capped at the dive's maximum";
    EXPECT_FLOAT_EQ(frm.SampleDepth[2], 30) << "a later switch row is a sample at its whole feet";
    EXPECT_EQ(frm.SampleAscent[0], 3);
    EXPECT_EQ(frm.SampleStop[2], 5);
    EXPECT_EQ(frm.MaxTlbg, 4);
    EXPECT_EQ(frm.MaxO2bg, 3);

    // A dive of two rows has no samples, also after a printout that had some.
    const long long two = dive({{"MODELID", 6865}, {"DATATYPE", 1}, {"BTIME", 10}, {"MDEPTH", 10}});
    samples(two, {{0, 5, 0, 0, 0, false, 3, 3}, {10, 6}});
    rec->clear();
    // The moved frame still holds the earlier samples. PrintNORM must clear them for a dive of
    // only two rows, and its page count shows both pages printed.
    PrintFrm again = std::move(frm);
    again.PrintNORM();
    EXPECT_EQ(again.SampleCount, 0);
    EXPECT_EQ(again.MaxTlbg, 0);
    EXPECT_EQ(again.MaxO2bg, 0);
    EXPECT_EQ(again.PageNo, 2);
    for (const Placed& p : placed(Op::Kind::Line))
        EXPECT_NE(p.op.drawWidth, 10) << "no curve from the samples of the earlier printout";
}

TEST_F(LogbookGraph, ResamplingSpreadsRunsOfEqualTimes)
{
    struct Case {
        std::vector<float> in, out;
    };
    // A run of equal times is spread evenly toward the next time, and fractions are dropped. For
    // example, 20, 20, 20, 40 gives 20, 26.67 and 33.33, stored as 26 and 33. A run at the end,
    // with no later time, stays as it is.
    const std::vector<Case> cases = {
        {{20, 20, 20, 40}, {20, 26, 33, 40}},
        {{0, 0, 0, 0, 60}, {0, 15, 30, 45, 60}},
        {{10, 20, 20}, {10, 20, 20}},
        {{30, 30, 20}, {30, 25, 20}},
        {{100, 100, 100, 100, 120}, {100, 105, 110, 115, 120}},
        {{5, 5, 5}, {5, 5, 5}},
        {{7}, {7}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        PrintFrm f;
        f.SampleTime = c.in;
        f.SampleCount = int32_t(c.in.size());
        f.ResamplingTime();
        EXPECT_EQ(f.SampleTime, c.out);
    }
}

TEST_F(LogbookGraph, CurveColoursAtTheirThresholds)
{
    struct Case {
        const char* name;
        int model;
        int wholeType;
        std::vector<Sample> rows;
        std::vector<printer::Color> colours; // lead-in, segments, closing line
    };
    // Model 6865 turns a falling segment orange above an ascent value of 4. A stop at both ends of
    // a segment turns it red, even when the curve rises.
    const std::vector<Case> cases = {
        {"ascent value 5 on an offered model",
         6865,
         1,
         {{0, 40, 0, 5}, {60, 20}, {120, 10}},
         {kOrdinary, kOrange, kOrdinary, kOrdinary}},
        {"ascent value 4 stays ordinary",
         6865,
         1,
         {{0, 40, 0, 4}, {60, 20}, {120, 10}},
         {kOrdinary, kOrdinary, kOrdinary, kOrdinary}},
        {"the second sample's value plays no part",
         6865,
         1,
         {{0, 40}, {60, 20, 0, 9}, {120, 20}},
         {kOrdinary, kOrdinary, kOrdinary, kOrdinary}},
        {"level and descending segments never orange",
         6865,
         1,
         {{0, 20, 0, 9}, {60, 20, 0, 9}, {120, 30}},
         {kOrdinary, kOrdinary, kOrdinary, kOrdinary}},
        {"a stop at both ends is red, also rising fast",
         6865,
         1,
         {{0, 30, 10, 9}, {60, 20, 10}, {120, 25}},
         {kOrdinary, kRed, kOrdinary, kOrdinary}},
        {"closing line takes the last colour",
         6865,
         1,
         {{0, 30}, {60, 20, 10}, {120, 20, 10}},
         {kOrdinary, kOrdinary, kRed, kRed}},
        {"threshold 0 on model 6776",
         6776,
         1,
         {{0, 40, 0, 1}, {60, 20}, {120, 10}},
         {kOrdinary, kOrange, kOrdinary, kOrdinary}},
        {"a free dive is never orange",
         6865,
         33,
         {{0, 40, 0, 9}, {60, 20}, {120, 10}},
         {kOrdinary, kOrdinary, kOrdinary, kOrdinary}},
        {"a dive by hand has no curve", 0, 0, {{0, 40, 0, 9}, {60, 20}, {120, 10}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->clear();
        // Loads the model's graph thresholds before the dive is printed. Model 6776 uses 0, so an
        // ascent value of 1 already turns orange.
        Global_Functions::InitModelGraphParams(dao::Variant(c.model));
        const long long id = dive({{"MODELID", c.model}, {"DATATYPE", c.wholeType}, {"BTIME", 3}, {"MDEPTH", 40}});
        samples(id, c.rows);
        print();
        EXPECT_EQ(curveColours(), c.colours);
        // A dive entered by hand has no curve, and every line right of x 4.6 keeps the grid's
        // dotted style.
        if (c.colours.empty()) {
            // The grid's dotted style stays for the rest of the document.
            for (const Placed& p : placed(Op::Kind::Line)) {
                if (p.op.at.x() > 4.6) {
                    EXPECT_EQ(p.op.drawStyle, printer::Dot);
                }
            }
        } else {
            const auto lines = placed(Op::Kind::Line);
            const auto lead =
                std::find_if(lines.begin(), lines.end(), [](const Placed& p) { return p.op.drawWidth == 10; });
            // The curve's lead-in starts at x 0.6125, y 0.5.
            EXPECT_NEAR(lead->op.at.x(), 0.6125, 1e-9);
            EXPECT_NEAR(lead->op.at.y(), 0.5, 1e-9);
        }
    }
}

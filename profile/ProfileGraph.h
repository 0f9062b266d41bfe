#pragma once
// The profile graph without widgets: its scales and the texts around it, the
// colours of its segments, the filled area, the grid and the line, the marker
// and the replay's steps. Everything draws on printer::Surface, so a
// RecordingBackend shows what was drawn and an ImageBackend how it looks.
//
// Coordinates on the graph: x in seconds from 0 at the left edge to
// TimeScaleMax, y in display depth units from 0 at the top to DepthScaleMax.
// Texts around the graph go on the form's surface in twips.
#include "platform/printer/Printer.h"
#include "profile/ProfileSamples.h"

#include <QPolygonF>
#include <QString>
#include <cstdint>
#include <vector>

namespace profile {

using printer::rgb;

inline constexpr printer::Color AreaNormal = rgb(33, 167, 218);
inline constexpr printer::Color AreaAlarm = rgb(255, 0, 0);
inline constexpr printer::Color AreaFastAscent = rgb(255, 192, 128);
inline constexpr printer::Color LineNormal = rgb(22, 112, 146);
inline constexpr printer::Color LineAlarm = rgb(192, 0, 0);
inline constexpr printer::Color LineFastAscent = rgb(255, 128, 0);
inline constexpr printer::Color ReplayStop = rgb(255, 0, 0);
inline constexpr printer::Color GridColor = rgb(192, 192, 192);
inline constexpr printer::Color MarkerColor = rgb(0, 0, 0);

// The graph box and where the texts around it go, in twips on the form.
inline constexpr double GraphLeft = 960, GraphTop = 3600, GraphWidth = 6855, GraphHeight = 4335;

struct TimeScale {
    int32_t T = 0;               // seconds the axis must hold
    int32_t M = 0;               // the same in the axis's unit
    bool seconds = false;        // a seconds axis (short free dives), else minutes
    int32_t step = 0;            // in the axis's unit
    int32_t TimeTickCount = 0;
    int32_t TimeScaleMax = 0;    // seconds
};
// From the dive row's bottom time (minutes) and CUSTDATA3, and the time of
// its last sample.
TimeScale computeTimeScale(double bottomMinutes, double custData3, int32_t lastSampleTime, bool isFree);

struct DepthScale {
    double D = 0;                // deepest depth the scale is built from, display units
    int32_t step = 0;
    int32_t DepthTickCount = 0;
    double DepthScaleMax = 0;
    bool labels = false;         // tick labels are painted
};
// From the row's MDEPTH (whole feet); a scale that gets no tick that way is
// built from the dive's whole maximum depth instead, in steps that give at
// least one tick, so the graph never has a height of 0.
DepthScale computeDepthScale(double mdepthFt, double diveMaxDepthFt);

struct GraphScales {
    int32_t TimeScaleMax = 0;
    int32_t TimeTickCount = 0;
    double DepthScaleMax = 0;
    int32_t DepthTickCount = 0;
};

// What the texts around the graph need of the dive.
struct GraphTexts {
    double bottomMinutes = 0;
    double custData3 = 0;
    int32_t lastSampleTime = 0;
    double mdepthFt = 0;
    double diveMaxDepthFt = 0;
    bool isFree = false;
    bool isGauge = false;
    QString modelName;
    QString intervalText;
};
// Captions the preparation gives the labels (filled only in language 6).
struct GraphLabels {
    QString TimeLbl, DepthLbl, Label1;
};
// Works out the scales and paints titles, ticks and info lines on the form
// (which is cleared first), or puts them in the labels in language 6.
GraphScales Detail_InitGraph(printer::Surface& form, const GraphTexts& in, GraphLabels& labels);

// What the colours depend on besides the samples.
struct ColorRule {
    int32_t modelId = 0;
    bool dl7 = false;
    int limit = 0;   // fast-ascent limit: the ascent bar's two first zones
    static ColorRule current(const DiveInfo& dive);
};

enum class Segment { Normal, Alarm, FastAscent };
// The colour of the segment that starts at sample i (the next entry past the
// samples reads 0, the surface).
Segment segmentKind(const ProfileTable& t, int32_t i, const ColorRule& rule);
printer::Color lineColorOf(Segment s);
printer::Color areaColorOf(Segment s);

// The filled area as one polygon per run of a colour: the same ground the
// walk of one vertical line every 1/8 second covers.
struct AreaRun {
    Segment kind = Segment::Normal;
    QPolygonF polygon;
};
std::vector<AreaRun> areaRuns(const ProfileTable& t, const ColorRule& rule);

// The area under the profile (nothing when a scale is 0).
void Rendering_Graph(printer::Surface& graph, const ProfileTable& t, const GraphScales& s, const ColorRule& rule);
// The dotted grid; the graph is left in the grid's last scale.
void drawGridLines(printer::Surface& graph, const GraphScales& s);
// Clears the graph and draws area, grid and line; leaves the depth scale,
// width 1, solid.
// Clears the upper halves of the vector registers where the processor has
// them, so the next stroke's libm calls pay no SSE/AVX switch.
void settleVectorState();

void Detail_DrawGraph(printer::Surface& graph, const ProfileTable& t, const GraphScales& s, const ColorRule& rule);
// Paints from's picture into to at to's scale of from's size.
void copyPicture(printer::Surface& from, printer::Surface& to);

// The first sample at or after the time, the last one when none is; -1
// without samples.
int32_t markerIndexForTime(const ProfileTable& t, double time);
// The black crosshair on sample i, in the depth scale, at the graph's width.
void drawMarker(printer::Surface& graph, const ProfileTable& t, const GraphScales& s, int32_t i);
// The colour the replay draws the segment from sample i with.
printer::Color replayColor(const ProfileTable& t, int32_t i, int limit);
// The replay's clean graph: cleared, the grid, and the line from the
// surface to sample 0; leaves width 2 in the depth scale.
void startReplayDrawing(printer::Surface& graph, const ProfileTable& t, const GraphScales& s);

// The deepest depth of samples 0 to index, 0 when none is positive.
float GetPartialMaxDepth(const ProfileTable& t, int32_t index);

} // namespace profile

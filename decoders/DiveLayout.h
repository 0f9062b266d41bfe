#pragma once
// One decode on the core, for every ring layout: a Layout names its frame,
// slot sizes, markers, interval table, empty-slot rule and column tables, and
// the hooks for what no table can say (a model's tank flags, its switch
// records, its totals); decodeDive runs them in the
// order all these decoders share:
//
//   1. the frame and every refusal that can be decided on the image;
//   2. the identity columns, then line b (snapshot), line b+1 (normal and
//      gauge dives), the end record, lines b+2 and b+3, each table followed
//      by its hook;
//   3. the sample walk: a free-dive slot, a gas-switch record (switchMarker),
//      a surface record (surfaceMarker: the rest of its line is skipped) or
//      a dive sample; empty slots (emptyRule) are skipped;
//   4. the totals hook and the closing rise of the dive time.
//
// A refusal (text 436: the frame, a sample-rate code with high bits, more
// rows than a dive may have, a read outside the image) leaves DecodedDive
// without rows. Nothing here writes to the log: storeDive does.
#include "decoders/DecoderCore.h"

#include <QByteArray>
#include <span>

namespace decoders::core {

// The per-tank values switch records keep, 1 to 3 (0 unused).
struct Tanks {
    // TANKnON of the dive row; a layout that writes none leaves the log's
    // default for a new row, False.
    std::array<bool, 4> on {false, false, false, false};
    std::array<int64_t, 4> start {};   // first start pressure taken
    std::array<int64_t, 4> end {};     // end pressure when left
};

// Everything one decode carries from step to step.
struct DiveWork {
    DiveWork(const DeviceDive& dive, const ImageReader& image, const Frame& lines, DecodedDive& result)
        : in(dive)
        , reader(image)
        , frame(lines)
        , out(result)
    {
    }
    const DeviceDive& in;
    const ImageReader& reader;
    const Frame& frame;
    DecodedDive& out;
    int mode = 0;
    bool freeDive = false;
    int code = 0;              // sample-rate code (16: free dive)
    int maxDepth = 0;          // MDEPTH as stored
    int diveTemp = 0;          // TEMP of the dive: the floor of the running temperature
    int runningTemp = 0;
    int64_t headerStart = 0;   // start pressure of line b+3
    int64_t endPressure = 0;   // end pressure of the end record
    int64_t runningPressure = 0;
    bool lastLink = false;     // the last dive sample had lost the link
    // Of layouts that keep them: the pressure of the switch records met
    // before the first sample, and a violation a free-dive sample marked.
    int64_t firstSwitchPressure = 0;
    bool sampleViolation = false;
    Tanks tanks;
    Carried last;   // of the last stored sample, for the switch rows
    Profile profile;
    // The last stored row not marked switched (what surface rows copy).
    int lastPlain = -1;

    DiveRows& rows() { return out.rows; }
    Slot line(int k) const { return lineSlot(reader, k == 0 ? frame.b : frame.line(k)); }
    Slot end() const { return lineSlot(reader, frame.d); }
    FieldContext fields() const;
    int64_t read(const Field& f, const Slot& s) const { return fieldValue(f, s, in.modelCode); }
    // Keeps a finished row: it becomes the copy of later surface rows
    // unless it is marked switched.
    void store(SampleRow&& r);
    // The carried values become the row's.
    void carry(const SampleRow& r);
    // The carried values on a switch row, with the running temperature.
    void carried(SampleRow& r) const;
};

using Hook = void (*)(DiveWork&);
using SlotHook = void (*)(DiveWork&, const Slot&);
// A surface record; false refuses the dive (its rows would pass the limit).
using SurfaceHook = bool (*)(DiveWork&, const Slot&);

struct Layout {
    FrameRules frame;
    // 0 and up: every dive is read in the free-dive form (tables, slots,
    // hooks) whatever its mode, with this sample-rate code; byte 15 of line
    // b is not read.
    int oneFormCode = -1;
    // Not 0: a free dive whose byte 15 of line b is below 16 is refused with
    // this text (the layout keeps the byte as the dive's SNAPSHOT).
    int freeCodeRefusal = 0;
    int normalSlot = 8;
    int freeSlot = 4;
    int switchMarker = 0xAA;      // -1: none
    int surfaceMarker = -1;       // -1: none
    std::span<const IntervalCode> intervals;
    EmptyRule normalEmpty = EmptyRule::Alone;
    EmptyRule freeEmpty = EmptyRule::Alone;

    std::span<const Field> snapshot;         // line b, both forms, first
    std::span<const Field> normalSnapshot;   // line b
    std::span<const Field> freeSnapshot;
    std::span<const Field> line1;            // line b+1, normal and gauge dives
    std::span<const Field> normalEnd;        // line d
    std::span<const Field> freeEnd;
    std::span<const Field> line2;            // lines b+2, b+3, every dive
    std::span<const Field> line3;

    Hook afterSnapshot = nullptr;   // identity columns and line b written
    Hook afterLine1 = nullptr;
    Hook afterEnd = nullptr;        // sets maxDepth, endPressure, diveTemp
    Hook afterStart = nullptr;      // lines b+2, b+3 written
    SlotHook sample = nullptr;
    SlotHook freeSample = nullptr;
    SlotHook gasSwitch = nullptr;
    SurfaceHook surface = nullptr;
    Hook totals = nullptr;
    Hook closing = nullptr;         // after the closing rise
};

DecodedDive decodeDive(const Layout& layout, const QByteArray& image, const DeviceDive& dive);

// What layouts share as tables: the tissue line b+2 and the start line b+3
// (the start pressure aside, which layouts read in two widths).
inline constexpr Field kTissueLine[] = {
    tissue("N1", 0), tissue("N2", 2), tissue("N3", 4), tissue("N4", 6),
    tissue("N5", 8), tissue("N6", 10), tissue("N7", 12), tissue("N8", 14),
};
inline constexpr Field kStartLine[] = {
    tissue("N9", 0),
    tissue("N10", 2),
    pair("OTUD", byteOf(4), byteOf(5), 16),
    pair("OTUS", byteOf(6), byteOf(7), 16),
    timeText("STIME", 8, 9),
    field("FO2", byteOf(12)),
    field("FO2GAS2", byteOf(13)),
    field("FO2GAS3", byteOf(14)),
};
// A sample's depth: the high five bits in byte 3, the low four in the high
// nibble of byte 2.
inline constexpr Field kSampleDepth = pair("", bitsOf(2, 4, 4), bitsOf(3, 0, 5), 16);

// What layouts share as steps.

// SPSI and the header start pressure from line b+3 by the layout's field,
// and the start temperature (byte 15) as the running temperature.
void startValues(DiveWork& w, const Field& startPressure);

// CUSTDATA3 from the end record's BCD seconds (byte 2) when above 0.
void endSeconds(DiveWork& w);
// MDEPTH, TEMP and the end pressure as the end record's tables left them
// (TEMP is the dive's: the floor of the running temperature).
void takeEndValues(DiveWork& w, const Field* endPressure);
// A free-dive sample (core's free-dive slot) with the layout's 330-ft cap
// and the depth-fraction rule; depthField reads the depth.
void freeDiveSample(DiveWork& w, const Slot& s, const Field& depthField);
// A switch record's row as far as every layout fills it: its number, the
// tank it names (0: the tank in use), whether it switched, the link and the
// time; the tank left is settled. The gas goes into FO2 only on a switch.
// Returns the row; `to` is the tank after the record.
SampleRow beginGasSwitch(DiveWork& w, int named, bool lostLink, int gas, int& to);
// The start pressure of tank `to`, taken from the first switch to it while
// it has none: 0 when the tank is not in use. Returns the pressure the row
// stores. The end pressure of the tank left is `oldPressure`.
int64_t switchPressures(DiveWork& w, int left, int to, int64_t oldPressure, int64_t newPressure);
// Ends a switch row: depth, the carried values, the tank in use, stored.
void endGasSwitch(DiveWork& w, SampleRow&& r, int to, int depth);
// Where a switch record of the watch-type layouts keeps its values: the
// tank named, the link bit (byte 1 bit 3, the same in each), the pressures
// of the tank left and the tank taken, the gas and the raw depth.
struct SwitchFields {
    Field tank, oldPressure, newPressure, gas, depth;
};
// A whole switch record of those layouts: a tank's first start pressure
// comes with a working link only; `depthOf` turns the raw depth into the
// row's.
void linkedGasSwitch(DiveWork& w, const Slot& s, const SwitchFields& f, int (*depthOf)(const DiveWork&, int64_t));
// The running temperature after a change of `step` (down when `colder`),
// kept between the dive's temperature and 255.
int runTemperature(DiveWork& w, int step, bool colder);
// TANK1ON..TANK3ON and RECVON (True when no tank is in use).
void writeTankFlags(DiveWork& w, bool tank1, bool tank2, bool tank3);
// The totals every layout writes: averages, per-tank times and depths,
// start and end pressures (the end record's for the tank in use), and 0 for
// tanks not in use.
void writeTotals(DiveWork& w);
// A depth limited to `limit` and then to the dive's maximum.
int limitDepth(int64_t raw, int limit, int maxDepth);
// The depth limit of a dive of layouts with a gauge limit: 401 for a gauge
// dive (anything above 400), 330 otherwise.
int gaugeDepthLimit(const DiveWork& w);
// The dive's MDEPTH lowered to the limit of its kind (gaugeDepthLimit).
void limitMaxDepth(DiveWork& w);
// After the closing rise: seconds past the whole minutes count as one
// minute more.
void roundUpSeconds(DiveWork& w);

} // namespace decoders::core

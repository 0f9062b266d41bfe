#pragma once
// The core every decoder of a ring-layout dive computer is built on. A model's
// decoder is a layout: tables that say which bytes of which line become which
// column, and a little code (hooks) for the rules a table can't state. The
// core owns what all layouts share:
//
//   frame    the dive's lines in the profile ring (header line b, lines b+1 to
//            b+3, sample lines from the layout's first sample line up to the
//            end record d), and the refusal of index entries that don't
//            describe such a frame;
//   reader   bounds-checked access to the image: a slot (2, 4, 8 or 16 bytes)
//            never spans two lines and never includes a line's sum byte;
//   fields   column tables: column <- bytes, bits, transform, cap, models,
//            unit system; applied in the order of the table;
//   profile  the running totals of the sample walk: elapsed time, the row
//            numbering, depth sums, per-tank seconds, sums and counts, the
//            deepest point with the depth-fraction rule, the row limit, and
//            the closing rise of the dive time.
//
// A layout states, as data:
//   - the header lines it reads and its slot sizes (FrameRules, slotBytes);
//   - its record markers (gas switch 0xAA, surface 0xBB, or none);
//   - its interval table (IntervalCode); a code the table lacks gives 60 s;
//   - its empty-slot rule (EmptyRule);
//   - its column tables (Field).
// and, as hooks, the steps that read one value against another and so fit no
// table (tank flags, switch records, totals). A hook works on the layout's own locals and on
// DiveRows; nothing here touches the log, the current dive or a widget.
//
// Adding a layout: write its tables with the builders below (field, pair,
// twelve, sixteen, bcdSix, tissue, timeText, then .settings(), .imperial(),
// .metric(), .only(), .limit(), .plus(), .times(), .inverted()), fill a
// Layout (decoders/DiveLayout.h) with them and its hooks, and call
// decodeDive; the save loop hands the result to storeDive.
#include "decoders/DiveStore.h"
#include "devicelink/DiveIndex.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <span>

namespace decoders {

// What a decoder reads besides the image.
struct DeviceDive {
    DiveIndexEntry entry;        // SA = header line, EA = end record
    int32_t modelCode = 6865;
    int32_t serial = 0;          // MODELSERNO
    QString firmwareRev = QStringLiteral("  ");
    int ringEnd = 4063;          // last line of the profile ring
    int32_t reserved2 = 0;       // high byte of CUSTDATA2 (models that keep one)
};

struct DecodedDive {
    // A text number when the device data can't be decoded (436: lines
    // outside the ring or a frame the walk can't read, a sample-rate code
    // with bits the device never sets, more rows than a dive may have);
    // nothing may be stored then.
    int refusal = 0;
    DiveRows rows;
    // False for a device without tanks: no owner's cylinder, no gear.
    bool ownerDefaults = true;
};

// Stores a decoded dive as storeDive does and returns its DIVEID; a refused
// dive (refusal not 0) writes nothing and gives 0. The save loop stores
// every dive it decoded through here.
int32_t storeDecodedDive(const DecodedDive& dive, const Placement& placement);

} // namespace decoders

namespace decoders::core {

// Text shown when a dive's lines can't be decoded.
constexpr int kUnusable = 436;
// The most rows a dive may have: the row number is a signed 16-bit value.
constexpr int kMaxRows = 32767;
// A free-dive sample's tissue bar graph at this value marks a violation.
constexpr int kFreeViolation = 5;

// ---------------------------------------------------------------- reader

// The device image: lines of 16 data bytes, each followed by its sum byte.
class ImageReader {
public:
    explicit ImageReader(const QByteArray& image)
        : image_(image)
    {
    }
    int lineCount() const { return int(image_.size() / 17); }
    // Byte k (0..15) of a line. A read outside the image or past byte 15
    // gives 0 and marks the reader strayed(): the decoder then refuses the
    // dive rather than store what it read.
    uint8_t at(int line, int k) const;
    bool strayed() const { return strayed_; }

private:
    const QByteArray& image_;
    mutable bool strayed_ = false;
};

// A slot of a line: `size` bytes from byte `offset`.
struct Slot {
    const ImageReader* reader = nullptr;
    int line = 0;
    int offset = 0;
    int size = 16;
    uint8_t operator[](int i) const { return i >= 0 && i < size ? reader->at(line, offset + i) : 0; }
    bool isZero() const;
};

inline Slot lineSlot(const ImageReader& r, int line) { return Slot {&r, line, 0, 16}; }

inline int bit(uint8_t value, int n) { return (value >> n) & 1; }
// Six decimal digits from three BCD bytes, high nibble first.
int bcd6(uint8_t a, uint8_t b, uint8_t c);

// ---------------------------------------------------------------- frame

struct FrameRules {
    int firstSampleLine = 4;     // samples start at b + this
    // Refuse a dive with fewer than firstSampleLine lines from b to d in
    // ring order (its header lines would reach past d).
    bool refuseShortFrame = false;
};

struct Frame {
    int b = 0;           // header line
    int d = 0;           // end record
    int ringEnd = 4063;
    int firstSample = 0; // first sample line, in the ring
    int sampleLines = 0; // lines from firstSample up to d - 1 in ring order
    // Line b + k (k >= 1) by the ring rule: past the ring's end it goes on
    // at the ring's first line.
    int line(int k) const;
    int sampleLine(int i) const;
};

// Decides whether an index entry describes a dive the walk can read, and
// fills the frame. Refused (kUnusable) when SA or EA lies outside the ring,
// when the image is shorter than the ring, when b <= d although the first
// sample line has passed the ring's end (the walk would take the whole ring),
// and, with refuseShortFrame, when b to d is shorter than the header.
// With b > d and the first sample line already wrapped past d, the dive has
// no sample lines. Returns 0 when usable.
int checkFrame(const DiveIndexEntry& entry, int ringEnd, const ImageReader& image, const FrameRules& rules,
               Frame& frame);

// ---------------------------------------------------------------- samples

enum class EmptyRule : uint8_t {
    Alone,      // a slot is empty when its own bytes are all zero
    WithNext,   // ... when it and the next slot of the dive (none after the last) are all zero
};

// The slots of a dive's sample lines in ring order.
class SampleWalk {
public:
    SampleWalk(const ImageReader& reader, const Frame& frame, int slotBytes);
    int count() const { return count_; }
    int perLine() const { return perLine_; }
    Slot at(int i) const;
    bool isEmpty(int i, EmptyRule rule) const;
    // The first slot of the line after slot i's.
    int nextLine(int i) const { return (i / perLine_ + 1) * perLine_; }

private:
    const ImageReader& reader_;
    const Frame& frame_;
    int slotBytes_;
    int perLine_;
    int count_;
};

struct IntervalCode {
    int code;
    int seconds;
};
// Seconds between samples for a sample-rate code; a code the table lacks
// gives 60 s in every layout.
int intervalOf(std::span<const IntervalCode> table, int code);

// ---------------------------------------------------------------- fields

enum class Target : uint8_t { Dive, Settings };
enum class Units : uint8_t { Any, Imperial, Metric };
enum class Op : uint8_t {
    Pair,     // hi part x mul + lo part
    Bcd6,     // bytes lo, lo+1, lo+2 as six BCD digits
    Tissue,   // whole part byte lo, fraction byte hi
    Time,     // "hh:mm" from BCD hours (byte hi) and minutes (byte lo)
};

// The models a field applies to, as a set of bits (none: every model).
using ModelSet = uint32_t;
ModelSet modelBit(int32_t modelCode);
constexpr ModelSet kModel6866 = 1u << 0, kModel6978 = 1u << 1, kModel6979 = 1u << 2, kModel6865 = 1u << 3,
                   kModel6787 = 1u << 4, kModel6686 = 1u << 5, kModel6766 = 1u << 6, kModel6771 = 1u << 7,
                   kModel6776 = 1u << 8;

// One part of a value: ((byte >> shift) & mask), read as BCD when bcd.
struct Part {
    int8_t byte = -1;    // -1: no such part (0)
    uint8_t shift = 0;
    uint8_t mask = 0xFF;
    bool bcd = false;
};

// The cap that stands for "the model's bar-graph limit".
constexpr int32_t kCapModelClass = -1;

struct Field {
    const char* column = "";
    Target target = Target::Dive;
    Op op = Op::Pair;
    Part lo;
    Part hi;
    int32_t mul = 0;
    int32_t scale = 1;    // the value times this
    int32_t add = 0;      // then plus this
    int32_t cap = 0;      // then lowered to this when greater (0: none)
    bool invert = false;  // 1 - value (for one-bit fields)
    ModelSet models = 0;
    Units units = Units::Any;

    constexpr Field imperial() const { Field f = *this; f.units = Units::Imperial; return f; }
    constexpr Field metric() const { Field f = *this; f.units = Units::Metric; return f; }
    constexpr Field only(ModelSet m) const { Field f = *this; f.models = m; return f; }
    constexpr Field limit(int32_t c) const { Field f = *this; f.cap = c; return f; }
    constexpr Field plus(int32_t a) const { Field f = *this; f.add = a; return f; }
    constexpr Field times(int32_t s) const { Field f = *this; f.scale = s; return f; }
    constexpr Field inverted() const { Field f = *this; f.invert = true; return f; }
    constexpr Field settings() const { Field f = *this; f.target = Target::Settings; return f; }
};

constexpr Part byteOf(int k) { return Part {int8_t(k), 0, 0xFF, false}; }
constexpr Part bitsOf(int k, int shift, int width)
{
    return Part {int8_t(k), uint8_t(shift), uint8_t((1u << width) - 1), false};
}
constexpr Part bcdOf(int k) { return Part {int8_t(k), 0, 0xFF, true}; }

// column <- one part
constexpr Field field(const char* column, Part p) { return Field {column, Target::Dive, Op::Pair, p, {}, 0}; }
// column <- hi x mul + lo
constexpr Field pair(const char* column, Part lo, Part hi, int32_t mul)
{
    return Field {column, Target::Dive, Op::Pair, lo, hi, mul};
}
// The 12-bit form: byte hi x 16 + high nibble of byte lo.
constexpr Field twelve(const char* column, int lo, int hi) { return pair(column, bitsOf(lo, 4, 4), byteOf(hi), 16); }
// The 16-bit little-endian form.
constexpr Field sixteen(const char* column, int lo, int hi) { return pair(column, byteOf(lo), byteOf(hi), 256); }
constexpr Field bcdSix(const char* column, int first)
{
    return Field {column, Target::Dive, Op::Bcd6, byteOf(first), {}, 0};
}
constexpr Field tissue(const char* column, int whole)
{
    return Field {column, Target::Dive, Op::Tissue, byteOf(whole), byteOf(whole + 1), 0};
}
constexpr Field timeText(const char* column, int minutes, int hours)
{
    return Field {column, Target::Dive, Op::Time, byteOf(minutes), byteOf(hours), 0};
}

struct FieldContext {
    int32_t modelCode = 0;
    bool metric = false;
};

// The value of a Pair field (also for sample slots).
int64_t fieldValue(const Field& f, const Slot& s, int32_t modelCode);
bool fieldApplies(const Field& f, const FieldContext& c);
// Writes every field that applies to the model and unit system, in table
// order; a column written again takes the later value.
void applyFields(std::span<const Field> table, const Slot& line, const FieldContext& c, DiveRows& rows);

// A profile column from a sample slot, by the same rules.
struct SampleField {
    Detail detail;
    Field f;
};
// Writes every sample field that applies to the model, in table order.
void applySampleFields(std::span<const SampleField> table, const Slot& slot, int32_t modelCode, SampleRow& row);

// A column of a row by name: replaced when present, else added.
void setColumn(Columns& columns, const QString& name, const dao::Variant& value);
dao::Variant columnValue(const Columns& columns, const QString& name);

// ---------------------------------------------------------------- profile

// The running totals of a sample walk. Tanks are 1 to 3; index 0 is unused.
struct Profile {
    int interval = 60;
    int64_t elapsed = 0;
    int rowCount = 0;        // the last row number handed out
    int tank = 1;            // tank in use
    std::array<int64_t, 4> tankSeconds {};
    std::array<int64_t, 4> tankSecondsAtSwitch {};
    int64_t lastSwitch = 0;
    double depthSum = 0;
    std::array<int64_t, 4> tankDepthSum {};
    std::array<int64_t, 4> tankSamples {};
    double deepest = 0;
    bool tooManyRows = false;

    // A sample: the interval passes; the tank in use runs on. Returns its
    // row number (the count is raised when the row is kept: keepSample).
    int beginSample();
    void keepSample() { raise(); }
    // A new sample row: the interval passes, the row takes the next number,
    // is not switched and lies at the elapsed time. The tank in use runs on
    // when onTank (free dives use no tank).
    SampleRow sampleRow(bool onTank);
    // A free-dive slot (4 bytes: depth and sixteenths in bytes 0 and 1, the
    // no-deco time in byte 2 and bits 0-1 of byte 3, the tissue bar graph in
    // its high nibble) as a row, with the depth and fraction the layout's
    // caps left and the running temperature. A bar graph of 5 marks the row.
    SampleRow freeSample(const Slot& s, int depth, int sixteenths, int temp);
    // A gas-switch row: numbered one on once a sample was stored, 0 before.
    int beginSwitch();
    // The diver leaves the tank in use: its time is settled.
    void leaveTank();
    // A surface step skips one number once a row exists.
    void skipNumber();
    // A surface row: the interval passes; returns its number.
    int surfaceRow();
    // Adds a stored sample's depth, on the tank in use when perTank.
    void countDepth(int depth, bool perTank);
    // The depth fraction a sample may keep: once the deepest point so far
    // (depth plus sixteenths) passes the dive's maximum, sixteenths would
    // read deeper than the dive went, and 0 is stored.
    int fraction(int depth, int sixteenths, int maxDepth);
    void noteDepth(double depth)
    {
        if (depth > deepest)
            deepest = depth;
    }
    // A switch row that changes no tank stores no gas in FO2: there it would
    // read as sixteenths of a foot.
    static int switchGas(bool switched, int gas) { return switched ? gas : 0; }

private:
    void raise();
};

// The bar graphs, ascent rate, no-deco time and stop depth of the last
// stored sample, which a switch row repeats (0 before the first sample).
struct Carried {
    int tlbg = 0, o2bg = 0, vari = 0, ntime = 0, sdepth = 0;
    void take(const SampleRow& r);
    void give(SampleRow& r) const;
};

// The closing rise: the dive time (BTIME, minutes) and its seconds
// (CUSTDATA3) each rise to the time of the last row when that is more.
// `secondsDefault` is what CUSTDATA3 holds when the end record left it
// unwritten; with `keepUnwrittenSeconds` it then stays unwritten.
void closeDiveTime(DiveRows& rows, int64_t elapsed, int secondsDefault, bool keepUnwrittenSeconds);

} // namespace decoders::core

/*
 * Describes the free-dive watch to the decoder core as one constant Layout: field tables for the
 * settings snapshot, end record and start record, plus hooks for after each of those, for each
 * sample and for the totals. The hooks share DiveWork. afterStart leaves runningTemp there for the
 * samples, sample feeds each depth into the Profile, and totals reads the Profile's deepest,
 * elapsed, depthSum and rowCount. FDW_ConvertData runs the core with this layout and clears
 * ownerDefaults on the result.
 */
#include "decoders/FreeDiveWatch.h"

#include "decoders/DiveLayout.h"

#include <cmath>

namespace decoders {

namespace {

using namespace core;

constexpr IntervalCode kIntervals[] = {{0, 1}};

// Line b: three depth alarms (12-bit, in the columns of the unit system) and
// what the watch keeps of the family's flags; RESERVED1 by code.
constexpr Field kSnapshot[] = {
    field("HOUR", bitsOf(8, 0, 1)).settings(),
    field("AUDIBLEALARM", bitsOf(8, 1, 1)).settings(),
    field("RECEIVER", Part {}).settings(),
    field("UNITS", bitsOf(8, 3, 1)).settings(),
    field("FO2", Part {}).settings(),
    field("GAUGE", Part {}).settings(),
    field("CONSERVE", Part {}).settings(),
    field("WATER", bitsOf(8, 7, 1)).settings(),
    field("DEPTH1ALARM", bitsOf(14, 1, 1)).settings(),
    field("DEPTH2ALARM", bitsOf(14, 2, 1)).settings(),
    field("DEPTH3ALARM", bitsOf(14, 3, 1)).settings(),
    twelve("MAXDEPTH1", 0, 1).settings().imperial(),
    twelve("MAXDEPTH2", 2, 3).settings().imperial(),
    twelve("MAXDEPTH3", 4, 5).settings().imperial(),
    twelve("MAXDEPTH1_M", 0, 1).settings().metric(),
    twelve("MAXDEPTH2_M", 2, 3).settings().metric(),
    twelve("MAXDEPTH3_M", 4, 5).settings().metric(),
    field("BACKLIGHT", byteOf(12)).settings(),
};

// TEMP, MINIMUM, AIR and SURFACE all take the same byte 6.
constexpr Field kEnd[] = {
    pair("BTIME", bcdOf(0), bitsOf(1, 0, 4), 60),
    field("VIOLATION", bitsOf(1, 7, 1)),
    pair("MDEPTH", bitsOf(4, 4, 4), bitsOf(5, 0, 5), 16).limit(330),
    field("TDEPTH", bitsOf(4, 0, 4)),
    field("TEMP", byteOf(6)),
    field("MINIMUM", byteOf(6)),
    field("AIR", byteOf(6)),
    field("SURFACE", byteOf(6)),
    field("CUSTDATA1", byteOf(8)),
    field("CUSTDATA2", byteOf(9)),
};

// Line b+1, the start record.
constexpr Field kStartRecord[] = {timeText("STIME", 8, 9), field("FO2", Part {})};

// Used only through w.read in sample(); it is never applied as a named column.
constexpr Field kDepth = pair("", bitsOf(0, 4, 4), byteOf(1), 16);

// RESERVED1 packs four parts, the second and fourth switched on by bits of
// byte 14 (the second needs bits 4 and 6). The sum may pass a signed 32-bit
// column: its low 32 bits are stored.
void afterSnapshot(DiveWork& w)
{
    const Slot b = w.line(0);
    const uint8_t modes = b[14];
    const int64_t first = b[13];
    // The second part counts only when bits 4 and 6 of byte 14 are both set; the fourth needs bit
    // 5 alone.
    const int64_t second = bit(modes, 4) && bit(modes, 6) ? b[9] : 0;
    // A 12-bit value: byte 7 supplies the high eight bits and the top nibble of byte 6 the low
    // four. For example, byte 7 = 0x12 and byte 6 = 0x30 give 0x123 = 291.
    const int64_t third = b[7] * 16 + (b[6] >> 4);
    const int64_t fourth = bit(modes, 5) ? b[11] : 0;
    // Computed in 64 bits because the parts can overflow int, with the third reaching 4095 * 65536
    // and the fourth 255 * 16777216.
    const int64_t sum = first + second * 256 + third * 65536 + fourth * 16777216;
    // For example, a sum of 0x80000000 is stored as -2147483648.
    setColumn(w.rows().settings, QStringLiteral("RESERVED1"), int32_t(uint32_t(uint64_t(sum))));
    // Every dive of this watch gets GAUGEDIVE false.
    w.rows().setDive(QStringLiteral("GAUGEDIVE"), false);
}

void afterEnd(DiveWork& w) { takeEndValues(w, nullptr); }

void afterStart(DiveWork& w)
{
    applyFields(kStartRecord, w.line(1), w.fields(), w.rows());
    // Byte 15 of the start record becomes the TEMP of every sample row written after this.
    w.runningTemp = w.line(1)[15];
}

void sample(DiveWork& w, const Slot& s)
{
    Profile& p = w.profile;
    SampleRow r = p.sampleRow(false);
    // Depth is limited both by 330 and by the dive's maximum from the end record.
    const int depth = limitDepth(w.read(kDepth, s), 330, w.maxDepth);
    // The low nibble of byte 0 is added to the depth in sixteenths, but only for noteDepth; it is
    // stored in the FO2 column. For example, depth 20 with nibble 8 notes 20.5.
    const int sixteenths = s[0] & 15;
    p.noteDepth(depth + sixteenths / 16.0);
    // These are written as 0 because a Null would leave the table's default in place.
    for (const Detail zero : {Detail::TANKNO, Detail::TLBG, Detail::O2BG, Detail::VSTATUS, Detail::NEWSPSI,
                              Detail::VARI, Detail::NTIME, Detail::SDEPTH, Detail::ATRM})
        r.set(zero, 0);
    r.set(Detail::DEPTH, depth);
    r.set(Detail::FO2, sixteenths);
    r.set(Detail::LOSTLINK, false);
    r.set(Detail::TEMP, w.runningTemp);
    // countDepth gets the whole depth only, while noteDepth above also got the fraction.
    p.countDepth(depth, false);
    p.keepSample();
    w.store(std::move(r));
}

// The deepest sample, raised to a whole foot, lifts the dive's maximum.
void totals(DiveWork& w)
{
    const Profile& p = w.profile;
    DiveRows& rows = w.rows();
    // For example, a deepest of 20.5 becomes 21, and it replaces MDEPTH only when it exceeds
    // w.maxDepth.
    const double deepest = std::ceil(p.deepest);
    if (deepest > w.maxDepth)
        rows.setDive(QStringLiteral("MDEPTH"), int32_t(deepest));
    // Both tests keep the average from dividing by zero rows or running on a dive with no elapsed
    // time.
    if (p.elapsed > 0 && p.rowCount > 0)
        rows.setDive(QStringLiteral("AVGDEPTH"), p.depthSum / p.rowCount);
    // The pressures are zeroed rather than left to table defaults.
    for (const char* column : {"SPSI", "SPSI2", "SPSI3", "EPSI", "EPSI2", "EPSI3"})
        rows.setDive(QString::fromLatin1(column), 0);
}

// The immediately invoked constexpr lambda makes the whole layout a compile-time constant that
// refers to the tables and hooks above.
constexpr Layout kLayout = [] {
    Layout l;
    l.frame = FrameRules {2, false};
    l.oneFormCode = 0;
    l.freeSlot = 2;
    l.switchMarker = -1;
    l.intervals = kIntervals;
    l.freeSnapshot = kSnapshot;
    l.freeEnd = kEnd;
    l.afterSnapshot = afterSnapshot;
    l.afterEnd = afterEnd;
    l.afterStart = afterStart;
    l.freeSample = sample;
    l.totals = totals;
    return l;
}();

} // namespace

DecodedDive FDW_ConvertData(const QByteArray& image, const DeviceDive& dive)
{
    DecodedDive out = core::decodeDive(kLayout, image, dive);
    // With ownerDefaults cleared, storeDive applies neither the owner's cylinder nor the owner's
    // gear.
    out.ownerDefaults = false;
    return out;
}

} // namespace decoders

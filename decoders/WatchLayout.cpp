/*
 * Decodes one dive of the watch layout by filling a core Layout with constant field tables and
 * hook functions, then handing it to the core's decodeDive. The tables say which bytes and bits of
 * the snapshot line, transmitter line, end record, dive samples and gas switches feed which
 * columns or sample details. The hooks share one DiveWork. afterStart seeds runningPressure from
 * the start pressure, each dive sample lowers it by its pressure drop, and totals may take what is
 * left as the end pressure. tankFlags works on the transmitter line, and the last sample's
 * lost-link state in lastLink decides whether totals may use the running pressure.
 */
#include "decoders/WatchLayout.h"

#include "decoders/DiveLayout.h"

#include <algorithm>

namespace decoders {

namespace {

using namespace core;

constexpr IntervalCode kIntervals[] = {{0, 2}, {1, 15}, {2, 30}, {3, 60}, {16, 1}};

// Byte 8 of line b in both forms.
constexpr Field kFlags[] = {
    field("HOUR", bitsOf(8, 0, 1)).settings(),     field("AUDIBLEALARM", bitsOf(8, 1, 1)).settings(),
    field("RECEIVER", bitsOf(8, 2, 1)).settings(), field("UNITS", bitsOf(8, 3, 1)).settings(),
    field("FO2", bitsOf(8, 4, 1)).settings(),      field("TMT23USE", bitsOf(8, 5, 1)).settings(),
    field("CONSERVE", bitsOf(8, 6, 1)).settings(), field("WATER", bitsOf(8, 7, 1)).settings(),
};

// Line b of a normal or gauge dive. The imperial pressure alarms are 16-bit
// values in signed 16-bit columns.
constexpr Field kNormalSnapshot[] = {
    field("DIVESAMPLE", bitsOf(15, 0, 4)).settings(),
    twelve("MAXDEPTH", 0, 1).settings().imperial(),
    twelve("MAXDEPTH_M", 0, 1).settings().metric(),
    pair("EDT", bcdOf(2), bitsOf(3, 0, 4), 100).settings(),
    sixteen("TURNPSI", 4, 5).settings().imperial().limit(32767),
    twelve("TURNPSI_M", 4, 5).settings().metric(),
    sixteen("ENDPSI", 6, 7).settings().imperial().limit(32767),
    twelve("ENDPSI_M", 6, 7).settings().metric(),
    field("MAXNIBG", bitsOf(9, 0, 4)).settings().limit(kCapModelClass),
    field("DTR", bcdOf(10)).settings(),
    field("PO2", byteOf(11)).settings(),
    field("BACKLIGHT", byteOf(12)).settings(),
    field("SAFETYTIME", bitsOf(13, 0, 4)).settings(),
    field("SAFETYDEPTH", bitsOf(13, 4, 4)).settings().imperial(),
    field("SAFETYDEPTH_M", bitsOf(13, 4, 4)).settings().metric().plus(3),
};

// Line b of a free dive: three depth alarms, 12-bit in both unit systems.
constexpr Field kFreeSnapshot[] = {
    field("DEPTH1ALARM", bitsOf(14, 1, 1)).settings(),
    field("DEPTH2ALARM", bitsOf(14, 2, 1)).settings(),
    field("DEPTH3ALARM", bitsOf(14, 3, 1)).settings(),
    twelve("MAXDEPTH1", 0, 1).settings().imperial(),
    twelve("MAXDEPTH2", 2, 3).settings().imperial(),
    twelve("MAXDEPTH3", 4, 5).settings().imperial(),
    twelve("MAXDEPTH1_M", 0, 1).settings().metric(),
    twelve("MAXDEPTH2_M", 2, 3).settings().metric(),
    twelve("MAXDEPTH3_M", 4, 5).settings().metric(),
    field("MAXNIBG", bitsOf(9, 0, 4)).settings().limit(kCapModelClass),
    field("DTR", bcdOf(10)).settings(),
    field("PO2", byteOf(11)).settings(),
    field("BACKLIGHT", byteOf(12)).settings(),
    field("SAFETYTIME", bitsOf(13, 0, 4)).settings(),
    field("SAFETYDEPTH", bitsOf(13, 4, 4)).settings(),
};

// Line b+1 (tank flags and buddy transmitters by code).
constexpr Field kTransmitterLine[] = {bcdSix("TID1", 0), bcdSix("TID2", 3), bcdSix("TID3", 6)};
// The two buddy ids sit at bytes 10 and 13 of line b+1. tankFlags reads them through these fields
// rather than the line table, because each one may gain a million before it is written.
constexpr Field kBuddy1 = bcdSix("BUDTID1", 10).settings();
constexpr Field kBuddy2 = bcdSix("BUDTID2", 13).settings();

// End records (CUSTDATA3, the depth limits and the end pressure by code).
constexpr Field kNormalEnd[] = {
    pair("BTIME", bcdOf(0), bitsOf(1, 0, 4), 60),
    field("VIOLATION", bitsOf(1, 7, 1)),
    pair("MDEPTH", bitsOf(4, 4, 4), byteOf(5), 16),
    field("TDEPTH", bitsOf(4, 0, 4)),
    field("TEMP", byteOf(6)),
    field("VARI", bitsOf(7, 4, 4)).limit(5),
    field("XLOWBATT", bitsOf(10, 0, 1)),
    field("XLOWBATT2", bitsOf(10, 1, 1)),
    field("XLOWBATT3", bitsOf(10, 2, 1)),
    field("RLOWBATT", bitsOf(10, 3, 1)),
    field("MINIMUM", byteOf(6)),
    field("AIR", byteOf(6)),
    field("SURFACE", byteOf(6)),
    field("DECOMDIVE", bitsOf(14, 7, 1)),
};
constexpr Field kFreeEnd[] = {
    pair("BTIME", bcdOf(0), bitsOf(1, 0, 4), 60),
    field("VIOLATION", bitsOf(1, 7, 1)),
    pair("MDEPTH", bitsOf(4, 4, 4), bitsOf(5, 0, 5), 16),
    field("TDEPTH", bitsOf(4, 0, 4)),
    field("TEMP", byteOf(6)),
    field("MINIMUM", byteOf(6)),
    field("AIR", byteOf(6)),
    field("SURFACE", byteOf(6)),
    field("CUSTDATA1", byteOf(8)),
    field("CUSTDATA2", byteOf(9)),
};
// The unnamed end-pressure field, bytes 8 and 9 of the end record, goes only to takeEndValues in
// afterEnd.
constexpr Field kEndPressure = sixteen("", 8, 9);
// SPSI from bytes 10 and 11 is read by startValues, and afterStart then copies the header start
// pressure into the running pressure.
constexpr Field kStartPressure = sixteen("SPSI", 10, 11);

// A dive sample (LOSTLINK, NEWSPSI, DEPTH, FO2 and TEMP by code).
constexpr SampleField kDiveSample[] = {
    {Detail::TLBG, field("", bitsOf(0, 0, 4)).limit(kCapModelClass)},
    {Detail::O2BG, field("", bitsOf(0, 4, 3)).limit(5)},
    {Detail::VARI, field("", bitsOf(3, 5, 3)).limit(5)},
    {Detail::NTIME, pair("", byteOf(4), bitsOf(5, 0, 4), 256)},
    {Detail::SDEPTH, field("", bitsOf(5, 4, 3)).times(10)},
    {Detail::VSTATUS, field("", bitsOf(7, 4, 4))},
    {Detail::ATRM, pair("", byteOf(6), bitsOf(7, 0, 2), 256)},
};
// A two-bit temperature change at bits 2 to 3 of byte 7. diveSample passes it, with bit 7 of byte
// 0, to runTemperature, which works out the running temperature.
constexpr Field kTempChange = field("", bitsOf(7, 2, 2));
// Depth of a four-byte free-dive sample: the high nibble of byte 0 combined with byte 1 at weight
// 16, which gives 12 bits.
constexpr Field kFreeDepth = pair("", bitsOf(0, 4, 4), byteOf(1), 16);

// A gas switch: pressures are 12-bit counts of 2 psi.
constexpr SwitchFields kSwitch {
    field("", bitsOf(1, 0, 2)),
    pair("", byteOf(7), bitsOf(3, 4, 4), 256).times(2),
    pair("", byteOf(4), bitsOf(3, 0, 4), 256).times(2),
    field("", bitsOf(5, 0, 7)),
    pair("", byteOf(6), bitsOf(5, 7, 1), 256),
};

// Builds one profile row for each eight-byte dive sample. The tank is the profile's current tank,
// and the table fields are applied with the model code. The lost-link flag is bit 7 of byte 5.
// With the link up, byte 1 is subtracted from the running pressure: 3000 with s[1] = 12 gives
// 2988. With the link lost, the row's NEWSPSI is 0 and the running pressure is left as it was.
void diveSample(DiveWork& w, const Slot& s)
{
    Profile& p = w.profile;
    SampleRow r = p.sampleRow(true);
    r.set(Detail::TANKNO, p.tank);
    applySampleFields(kDiveSample, s, w.in.modelCode, r);
    const bool lostLink = bit(s[5], 7) != 0;
    r.set(Detail::LOSTLINK, lostLink);
    // totals reads lastLink, so only the final sample's link state decides whether the running
    // pressure may become the end pressure.
    w.lastLink = lostLink;
    if (!lostLink)
        w.runningPressure = std::max<int64_t>(0, w.runningPressure - s[1]);
    r.set(Detail::NEWSPSI, lostLink ? 0 : int32_t(w.runningPressure));
    // The same depth limit is used for gas switches through switchDepth, so sample and switch
    // depths stay capped alike.
    const int depth = limitDepth(w.read(kSampleDepth, s), 330, w.maxDepth);
    r.set(Detail::DEPTH, depth);
    r.set(Detail::FO2, s[2] & 15);
    p.countDepth(depth, true);
    r.set(Detail::TEMP, runTemperature(w, int(w.read(kTempChange, s)), bit(s[0], 7) != 0));
    // carry and keepSample act while r still exists; store takes r by move, so it has to come
    // last.
    w.carry(r);
    p.keepSample();
    w.store(std::move(r));
}

// Free-dive samples go through the core's shared routine, which differs here only in its depth
// field.
void freeSample(DiveWork& w, const Slot& s) { freeDiveSample(w, s, kFreeDepth); }

int switchDepth(const DiveWork& w, int64_t raw) { return limitDepth(raw, 330, w.maxDepth); }

void gasSwitch(DiveWork& w, const Slot& s) { linkedGasSwitch(w, s, kSwitch, switchDepth); }

// Byte 9 of line b+1 holds the tank flags, and a tank counts as in use when its bit is clear.
// BUDTID1 follows tank 2 and BUDTID2 follows tank 3. For example, buddy id 123456 with TMT23USE
// set (bit 5 of byte 8 of line b) and tank 2 in use is stored as 1123456.
void tankFlags(DiveWork& w)
{
    const Slot line1 = w.line(1);
    const uint8_t flags = line1[9];
    const bool tank1 = !bit(flags, 1);
    const bool tank2 = !bit(flags, 2);
    const bool tank3 = !bit(flags, 3);
    writeTankFlags(w, tank1, tank2, tank3);
    DiveRows& rows = w.rows();
    // A buddy's transmitter id gains a million with TMT23 in use on its tank.
    const bool tmt23 = bit(w.line(0)[8], 5) != 0;
    setColumn(rows.settings, QStringLiteral("BUDTID1"), int32_t(w.read(kBuddy1, line1) + (tmt23 && tank2 ? 1000000 : 0)));
    setColumn(rows.settings, QStringLiteral("BUDTID2"), int32_t(w.read(kBuddy2, line1) + (tmt23 && tank3 ? 1000000 : 0)));
}

// The maximum depth is limited only for normal and gauge dives; a free dive keeps the depth its
// samples gave.
void afterEnd(DiveWork& w)
{
    endSeconds(w);
    if (!w.freeDive)
        limitMaxDepth(w);
    takeEndValues(w, &kEndPressure);
}

void afterStart(DiveWork& w)
{
    startValues(w, kStartPressure);
    w.runningPressure = std::max<int64_t>(0, w.headerStart);
}

// Example: the running pressure is 1500, the last sample had a link and no end pressure was read,
// so the end pressure becomes 1500. If the last sample lost its link, the end pressure stays 0.
void totals(DiveWork& w)
{
    // With no end pressure, a working link leaves the running pressure as
    // the end pressure of the tank in use.
    if (w.runningPressure > 0 && !w.lastLink && w.endPressure == 0)
        w.endPressure = w.runningPressure;
    writeTotals(w);
}

// The whole layout is built once at compile time by an immediately invoked constexpr lambda. The
// tissue and start-line tables come from the core; all the other tables and hooks are defined
// above.
constexpr Layout kLayout = [] {
    Layout l;
    l.frame = FrameRules {4, false};
    l.switchMarker = 0xAA;
    l.intervals = kIntervals;
    l.snapshot = kFlags;
    l.normalSnapshot = kNormalSnapshot;
    l.freeSnapshot = kFreeSnapshot;
    l.line1 = kTransmitterLine;
    l.normalEnd = kNormalEnd;
    l.freeEnd = kFreeEnd;
    l.line2 = kTissueLine;
    l.line3 = kStartLine;
    l.afterLine1 = tankFlags;
    l.afterEnd = afterEnd;
    l.afterStart = afterStart;
    l.sample = diveSample;
    l.freeSample = freeSample;
    l.gasSwitch = gasSwitch;
    l.totals = totals;
    l.closing = roundUpSeconds;
    return l;
}();

} // namespace

// All the work, including each refusal, happens in decodeDive with this layout.
DecodedDive Watch_ConvertData(const QByteArray& image, const DeviceDive& dive)
{
    return core::decodeDive(kLayout, image, dive);
}

} // namespace decoders

/*
 * Decodes one dive of the SELLIX family by filling a Layout with field tables and step functions
 * that core::decodeDive runs over the image. The tables place each snapshot, transmitter-line and
 * end-record column by byte and bit, and `.only` keeps a row to the listed models. The step
 * functions handle what the tables can't: pressures only on the transmitter models 6866 and 6979,
 * depth caps, tank flags and surface rows. They share state through DiveWork, chiefly the
 * profile's current tank, the running temperature, the dive's maximum depth and the index of the
 * last plain sample row.
 */
#include "decoders/SellixWatch.h"

#include "decoders/DiveLayout.h"

#include <algorithm>

namespace decoders {

namespace {

using namespace core;

// The models with tank transmitters. hasTransmitters tests the same two codes by number, so the
// two must change together.
constexpr ModelSet kTransmitters = kModel6866 | kModel6979;
// Handed to the layout as the marker bytes of gas-switch and surface records, which are routed to
// gasSwitch and surface.
constexpr int kMarkerSwitch = 0xAA;
constexpr int kMarkerSurface = 0xBB;
// The sample-rate code of a free dive; kIntervals gives it 1 s.
constexpr int kFreeCode = 16;

// Sample-rate code to seconds between samples: 0 is 2 s, 1 is 15 s, 2 is 30 s, 3 is 60 s.
constexpr IntervalCode kIntervals[] = {{0, 2}, {1, 15}, {2, 30}, {3, 60}, {kFreeCode, 1}};

// Line b of a normal or gauge dive. The imperial pressure alarms are 16-bit
// values in signed 16-bit columns.
constexpr Field kNormalSnapshot[] = {
    field("DIVESAMPLE", bitsOf(15, 0, 4)).settings(),
    field("HOUR", bitsOf(8, 0, 1)).settings(),
    field("AUDIBLEALARM", bitsOf(8, 1, 1)).settings(),
    pair("DATES", bitsOf(8, 2, 1), bitsOf(14, 5, 1), 16).settings(),
    field("UNITS", bitsOf(8, 3, 1)).settings(),
    field("FO2", bitsOf(8, 4, 1)).settings(),
    field("DEEPSTOP", bitsOf(8, 5, 1)).settings().only(kModel6978 | kModel6979),
    field("DEEPSTOP", bitsOf(12, 4, 1)).settings().inverted().only(kModel6866),
    field("CONSERVE", bitsOf(8, 6, 1)).settings(),
    field("WATER", bitsOf(8, 7, 1)).settings(),
    twelve("MAXDEPTH", 0, 1).settings().imperial(),
    twelve("MAXDEPTH_M", 0, 1).settings().metric(),
    pair("EDT", bcdOf(2), bitsOf(3, 0, 4), 100).settings(),
    sixteen("TURNPSI", 4, 5).settings().imperial().only(kTransmitters).limit(32767),
    twelve("TURNPSI_M", 4, 5).settings().metric().only(kTransmitters),
    sixteen("ENDPSI", 6, 7).settings().imperial().only(kTransmitters).limit(32767),
    twelve("ENDPSI_M", 6, 7).settings().metric().only(kTransmitters),
    field("MAXNIBG", bitsOf(9, 0, 4)).settings().limit(kCapModelClass),
    field("DTR", bcdOf(10)).settings(),
    field("PO2", byteOf(11)).settings().only(kModel6866),
    field("BACKLIGHT", bitsOf(12, 0, 4)).settings(),
    field("NDL", bitsOf(12, 5, 1)).settings().only(kModel6866),
    field("SAFETYTIME", bitsOf(13, 0, 4)).settings(),
    field("SAFETYDEPTH", bitsOf(13, 4, 4)).settings().imperial(),
    field("SAFETYDEPTH_M", bitsOf(13, 4, 4)).settings().metric().plus(3),
    field("DEPTH1ALARM", bitsOf(14, 1, 1)).settings(),
    field("DEPTH2ALARM", bitsOf(14, 2, 1)).settings(),
    field("DEPTH3ALARM", bitsOf(14, 3, 1)).settings(),
    field("EDTALARM", bitsOf(14, 4, 1)).settings(),
};

// Line b of a free dive: depth alarms in place of the dive settings; the
// metric alarms are whole 16-bit values.
constexpr Field kFreeSnapshot[] = {
    field("HOUR", bitsOf(8, 0, 1)).settings(),
    field("AUDIBLEALARM", bitsOf(8, 1, 1)).settings(),
    field("DATES", bitsOf(8, 2, 1)).settings(),
    field("UNITS", bitsOf(8, 3, 1)).settings(),
    field("FO2", bitsOf(8, 4, 1)).settings(),
    field("TMT23USE", bitsOf(8, 5, 1)).settings(),
    field("CONSERVE", bitsOf(8, 6, 1)).settings(),
    field("WATER", bitsOf(8, 7, 1)).settings(),
    field("DEPTH1ALARM", bitsOf(14, 1, 1)).settings(),
    field("DEPTH2ALARM", bitsOf(14, 2, 1)).settings(),
    field("DEPTH3ALARM", bitsOf(14, 3, 1)).settings(),
    twelve("MAXDEPTH1", 0, 1).settings().imperial(),
    twelve("MAXDEPTH2", 2, 3).settings().imperial(),
    twelve("MAXDEPTH3", 4, 5).settings().imperial(),
    sixteen("MAXDEPTH1_M", 0, 1).settings().metric().limit(32767),
    sixteen("MAXDEPTH2_M", 2, 3).settings().metric().limit(32767),
    sixteen("MAXDEPTH3_M", 4, 5).settings().metric().limit(32767),
    field("MAXNIBG", bitsOf(9, 0, 4)).settings().limit(kCapModelClass),
    field("DTR", bcdOf(10)).settings(),
    field("PO2", byteOf(11)).settings(),
    field("BACKLIGHT", byteOf(12)).settings(),
    field("SAFETYTIME", bitsOf(13, 0, 4)).settings(),
    field("SAFETYDEPTH", bitsOf(13, 4, 4)).settings(),
};

// Dive time: hours in the low nibble of byte 1, BCD minutes in byte 0.
constexpr Field kDiveMinutes = pair("BTIME", bcdOf(0), bitsOf(1, 0, 4), 60);
constexpr Field kDiveSeconds = field("CUSTDATA3", bcdOf(2));

// The end record of a free dive (CUSTDATA3 and CUSTDATA2 by code).
constexpr Field kFreeEnd[] = {
    kDiveMinutes,
    field("VIOLATION", bitsOf(1, 7, 1)),
    pair("MDEPTH", bitsOf(4, 4, 4), bitsOf(5, 0, 6), 16),
    field("TDEPTH", bitsOf(4, 0, 4)),
    field("TEMP", byteOf(6)),
    field("MINIMUM", byteOf(6)),
    field("AIR", byteOf(6)),
    field("SURFACE", byteOf(6)),
    field("CUSTDATA1", byteOf(8)),
};

// Line b+1 of a normal or gauge dive (the tank flags by code).
constexpr Field kTransmitterLine[] = {
    bcdSix("TID1", 0).only(kTransmitters),
    bcdSix("TID2", 3).only(kTransmitters),
    bcdSix("TID3", 6).only(kTransmitters),
    field("PO21", byteOf(13)).settings().only(kModel6978 | kModel6979),
    field("PO22", byteOf(14)).settings().only(kModel6978 | kModel6979),
    field("PO23", byteOf(15)).settings().only(kModel6979),
};

// The end record of a normal or gauge dive (CUSTDATA3 and the caps of
// MDEPTH by code).
constexpr Field kNormalEnd[] = {
    kDiveMinutes,
    field("VIOLATION", bitsOf(1, 7, 1)),
    field("VARI", bitsOf(5, 5, 3)).limit(5),
    pair("MDEPTH", bitsOf(4, 4, 4), bitsOf(5, 0, 6), 16),
    field("TDEPTH", bitsOf(4, 0, 4)),
    field("TEMP", byteOf(6)),
    field("XLOWBATT", bitsOf(10, 0, 1)),
    field("XLOWBATT2", bitsOf(10, 1, 1)),
    field("XLOWBATT3", bitsOf(10, 2, 1)),
    field("RLOWBATT", bitsOf(10, 3, 1)),
    field("MINIMUM", byteOf(6)),
    field("AIR", byteOf(6)),
    field("SURFACE", byteOf(6)),
    field("DECOMDIVE", bitsOf(12, 7, 1)),
};
// Byte 8 plus the low 5 bits of byte 9 times 256: byte 8 = 16 and those bits = 2 give 528. It is
// read by takeEndValues in afterEnd.
constexpr Field kEndPressure = pair("", byteOf(8), bitsOf(9, 0, 5), 256);

// Same 13-bit form from bytes 10 and 11; startValues takes it in afterStart.
constexpr Field kStartPressure = pair("SPSI", byteOf(10), bitsOf(11, 0, 5), 256);

// An ordinary sample: what a table says. LOSTLINK, NEWSPSI, DEPTH, FO2 and
// the temperature of 6866 follow rules the walk applies.
constexpr SampleField kOrdinary[] = {
    {Detail::TLBG, field("", bitsOf(0, 4, 3)).limit(5)},
    {Detail::VARI, field("", bitsOf(3, 5, 3)).limit(3)},
    {Detail::NTIME, pair("", byteOf(4), bitsOf(5, 0, 2), 256)},
    {Detail::SDEPTH, field("", bitsOf(5, 4, 3)).times(10)},
    {Detail::VSTATUS, pair("", bitsOf(5, 7, 1), bitsOf(5, 3, 1), 64)},
    {Detail::ATRM, pair("", byteOf(6), bitsOf(7, 0, 2), 256).only(kModel6866)},
    {Detail::ATRM, pair("", byteOf(6), bitsOf(7, 7, 1), 256).only(kModel6979)},
    {Detail::TEMP, field("", bitsOf(7, 0, 7)).only(kModel6978 | kModel6979)},
    {Detail::O2BG, field("", bitsOf(7, 5, 3)).limit(5).only(kModel6866)},
    {Detail::O2BG, field("", Part {}).only(kModel6978 | kModel6979)},
};
// Byte 1 plus the low 2 bits of byte 0 times 256, then times 5. Byte 1 = 100 and bits = 1 give
// (100 + 256) * 5 = 1780, and the top is 1023 * 5 = 5115.
constexpr Field kSamplePressure = pair("", byteOf(1), bitsOf(0, 0, 2), 256).times(5);
// Three bits of byte 7 from bit 2; only 6866 reads them, since the other models take TEMP whole
// from kOrdinary.
constexpr Field kTempStep = field("", bitsOf(7, 2, 3));

// A free-dive sample.
constexpr Field kFreeDepth = pair("", bitsOf(0, 4, 4), byteOf(1), 16);

// A gas-switch record.
constexpr Field kSwitchTank = field("", bitsOf(3, 5, 2));
// The three switch fields are read only as gasSwitch needs them. The two pressures are read only
// on transmitter models.
constexpr Field kSwitchGas = field("", bitsOf(1, 0, 7));
constexpr Field kSwitchOld = sixteen("", 4, 5);
constexpr Field kSwitchNew = sixteen("", 6, 7);

// A surface record: BCD minutes and seconds.
constexpr Field kSurfaceTime = pair("", bcdOf(2), bcdOf(1), 60);

// Tests the same two models as kTransmitters, by code.
bool hasTransmitters(const DiveWork& w) { return w.in.modelCode == 6866 || w.in.modelCode == 6979; }

void ordinarySample(DiveWork& w, const Slot& s)
{
    Profile& p = w.profile;
    SampleRow r = p.sampleRow(true);
    // A set bit 7 of byte 0 marks a lost transmitter link; NEWSPSI is then 0 rather than the
    // byte's pressure.
    const bool lostLink = bit(s[0], 7) != 0;
    r.set(Detail::LOSTLINK, lostLink);
    // The tank a gas switch last chose; gasSwitch reads it as the tank being left.
    r.set(Detail::TANKNO, p.tank);
    applySampleFields(kOrdinary, s, w.in.modelCode, r);
    // 6978 gets no NEWSPSI from this step.
    if (hasTransmitters(w))
        r.set(Detail::NEWSPSI, lostLink ? 0 : int32_t(w.read(kSamplePressure, s)));
    // A gauge dive (mode 1) passes 0xFFFF as the limit, any other mode 330, together with the
    // dive's maximum depth.
    const int depth = limitDepth(w.read(kSampleDepth, s), w.mode == 1 ? 0xFFFF : 330, w.maxDepth);
    r.set(Detail::DEPTH, depth);
    // FO2 comes from the low nibble of byte 2, worked out through the profile with this sample's
    // depth.
    r.set(Detail::FO2, p.fraction(depth, s[2] & 15, w.maxDepth));
    p.countDepth(depth, true);
    // 6866 keeps a running temperature moved by kTempStep, with bit 2 of byte 5 choosing the
    // direction.
    if (w.in.modelCode == 6866)
        r.set(Detail::TEMP, runTemperature(w, int(w.read(kTempStep, s)), bit(s[5], 2) != 0));
    w.carry(r);
    p.keepSample();
    w.store(std::move(r));
}

// Free-dive depth is byte 1 times 16 plus the high nibble of byte 0: 0x30 and 2 give 3 + 32 = 35.
void freeSample(DiveWork& w, const Slot& s) { freeDiveSample(w, s, kFreeDepth); }

void gasSwitch(DiveWork& w, const Slot& s)
{
    // The tank in use before the switch. `to` starts at the same tank and is what endGasSwitch
    // receives.
    const int left = w.profile.tank;
    int to = left;
    SampleRow r = beginGasSwitch(w, int(w.read(kSwitchTank, s)), false, int(w.read(kSwitchGas, s)), to);
    if (hasTransmitters(w)) {
        const int64_t oldPressure = w.read(kSwitchOld, s);
        r.set(Detail::OLDEPSI, int32_t(oldPressure));
        // Only transmitter models store the old pressure and a new start pressure, from both tanks
        // and both switch pressures.
        r.set(Detail::NEWSPSI, int32_t(switchPressures(w, left, to, oldPressure, w.read(kSwitchNew, s))));
    }
    // The depth rounds its sixteenths up to the next foot.
    const int64_t raw = w.read(kSampleDepth, s) + ((s[2] & 15) > 0 ? 1 : 0);
    // A switch's depth is capped at 330 in every mode, while an ordinary sample of a gauge dive is
    // not.
    const int depth = limitDepth(raw, 330, w.maxDepth);
    w.profile.noteDepth(depth);
    endGasSwitch(w, std::move(r), to, depth);
}

// The time at the surface as rows of depth 0, each a copy of the last row
// not marked switched. Refuses (false) a record that would take the dive
// past its row limit.
bool surface(DiveWork& w, const Slot& s)
{
    Profile& p = w.profile;
    // With no plain sample row yet there is nothing to copy, so the record adds no rows but is
    // still accepted.
    if (w.lastPlain < 0)
        return true;
    // Seconds over the interval, rounded down: 2 min 30 s is 150 s, giving 10 rows at 15 s or 2
    // rows at 60 s.
    const int64_t count = w.read(kSurfaceTime, s) / p.interval;
    // Called before the limit test, so a refused record also goes through it.
    p.skipNumber();
    // Once tooManyRows is set, each later surface record is refused as well.
    if (p.tooManyRows || p.rowCount + count > kMaxRows) {
        p.tooManyRows = true;
        return false;
    }
    // Copied once before the loop, so rows stored in the loop don't change what each new row
    // starts from.
    const SampleRow copied = w.rows().samples[size_t(w.lastPlain)];
    // A copied row with no stop depth shows 599 as its no-deco time on every surface row.
    const bool noStop = copied.get(Detail::SDEPTH).toInt() == 0;
    for (int64_t i = 0; i < count; ++i) {
        SampleRow r = copied;
        r.set(Detail::ORDNO, p.surfaceRow());
        r.set(Detail::BTIME, int32_t(p.elapsed));
        r.set(Detail::DEPTH, 0);
        if (noStop)
            r.set(Detail::NTIME, 599);
        r.set(Detail::FO2, 0);
        w.store(std::move(r));
    }
    return true;
}

// A new row's CUSTDATA2 is 0: its low byte stays, the high byte is the
// device's reserved value (6866, 6979).
int32_t reservedHigh(const DiveWork& w) { return hasTransmitters(w) ? w.in.reserved2 * 256 : 0; }

void afterSnapshot(DiveWork& w)
{
    // reserved2 = 3 stores 768. 6978 leaves CUSTDATA2 to the tables.
    if (hasTransmitters(w))
        w.rows().setDive(QStringLiteral("CUSTDATA2"), reservedHigh(w));
}

// The tank flags: a tank counts as in use only when the tank before it does.
void tankFlags(DiveWork& w)
{
    // 6978 writes no tank flags at all.
    if (w.in.modelCode == 6978)
        return;
    const uint8_t flags = w.line(1)[9];
    // A set bit means off. Flags 0x04 give tank 1 only; tank 3 stays off even with bits 3 and 7
    // clear, because tank 2 is off.
    const bool tank1 = !bit(flags, 1);
    const bool tank2 = tank1 && !bit(flags, 6) && !bit(flags, 2);
    const bool tank3 = tank2 && !bit(flags, 7) && !bit(flags, 3);
    writeTankFlags(w, tank1, tank2, tank3);
}

void afterEnd(DiveWork& w)
{
    endSeconds(w);
    DiveRows& rows = w.rows();
    if (w.freeDive) {
        // The free dive's byte 9 becomes the low byte: reserved2 = 3 with byte 9 = 5 gives 773; on
        // 6978 it is byte 9 alone.
        rows.setDive(QStringLiteral("CUSTDATA2"), reservedHigh(w) + w.end()[9]);
    } else {
        // MDEPTH is capped at 330 unless the dive is a gauge dive, and at 660 in every mode: a
        // gauge 700 becomes 660 and a normal 400 becomes 330.
        int maxDepth = rows.diveValue(QStringLiteral("MDEPTH")).toInt();
        if (maxDepth > 330 && w.mode != 1)
            maxDepth = 330;
        rows.setDive(QStringLiteral("MDEPTH"), std::min(maxDepth, 660));
    }
    takeEndValues(w, &kEndPressure);
}

void afterStart(DiveWork& w) { startValues(w, kStartPressure); }

// Built at compile time. Unlike the other layouts it sets no snapshot table for both forms and no
// closing step; totals come from the shared writeTotals.
constexpr Layout kLayout = [] {
    Layout l;
    l.frame = FrameRules {4, false};
    l.surfaceMarker = kMarkerSurface;
    l.switchMarker = kMarkerSwitch;
    l.intervals = kIntervals;
    l.normalEmpty = EmptyRule::WithNext;
    l.normalSnapshot = kNormalSnapshot;
    l.freeSnapshot = kFreeSnapshot;
    l.line1 = kTransmitterLine;
    l.normalEnd = kNormalEnd;
    l.freeEnd = kFreeEnd;
    l.line2 = kTissueLine;
    l.line3 = kStartLine;
    l.afterSnapshot = afterSnapshot;
    l.afterLine1 = tankFlags;
    l.afterEnd = afterEnd;
    l.afterStart = afterStart;
    l.sample = ordinarySample;
    l.freeSample = freeSample;
    l.gasSwitch = gasSwitch;
    l.surface = surface;
    l.totals = writeTotals;
    return l;
}();

} // namespace

// No check of its own before decoding: every refusal comes from decodeDive and the steps above.
DecodedDive SELLIX_Watch_ConvertData(const QByteArray& image, const DeviceDive& dive)
{
    return core::decodeDive(kLayout, image, dive);
}

} // namespace decoders

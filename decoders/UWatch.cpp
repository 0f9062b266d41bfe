#include "decoders/UWatch.h"

#include "decoders/DecoderRules.h"
#include "decoders/DiveLayout.h"

#include <algorithm>

namespace decoders {

namespace {

using namespace core;

constexpr int kFreeCode = 16;
constexpr int kFreeRefusal = 324;
constexpr int kPressureMarker = 0xBB;
constexpr int kFreeFullBar = 8;

// Codes 4 to 15 have no interval of their own; as in the other layouts of
// this ring they take 60 s rather than putting every sample at 0.
constexpr IntervalCode kIntervals[] = {{0, 2}, {1, 15}, {2, 30}, {3, 60}, {kFreeCode, 1}};

// Byte 8 of line b in both forms.
constexpr Field kFlags[] = {
    field("HOUR", bitsOf(8, 0, 1)).settings(),     field("AUDIBLEALARM", bitsOf(8, 1, 1)).settings(),
    field("RECEIVER", bitsOf(8, 2, 1)).settings(), field("UNITS", bitsOf(8, 3, 1)).settings(),
    field("FO2", bitsOf(8, 4, 1)).settings(),      field("GAUGE", bitsOf(8, 5, 1)).settings(),
    field("CONSERVE", bitsOf(8, 6, 1)).settings(), field("WATER", bitsOf(8, 7, 1)).settings(),
};

// Line b of a normal or gauge dive. 16-bit values go into signed 16-bit
// columns: above 32,767 they keep the column's top rather than fail the dive.
constexpr Field kNormalSnapshot[] = {
    twelve("MAXDEPTH", 0, 1).settings().imperial(),
    sixteen("MAXDEPTH_M", 0, 1).settings().metric().limit(32767),
    pair("EDT", bcdOf(2), bitsOf(3, 0, 4), 100).settings(),
    sixteen("TURNPSI", 4, 5).settings().imperial().limit(32767),
    sixteen("TURNPSI_M", 4, 5).settings().metric().limit(32767),
    sixteen("ENDPSI", 6, 7).settings().imperial().limit(32767),
    sixteen("ENDPSI_M", 6, 7).settings().metric().limit(32767),
    field("MAXNIBG", bitsOf(9, 0, 4)).settings().limit(kCapModelClass),
    field("DTR", bcdOf(10)).settings(),
    field("PO2", byteOf(11)).settings(),
    field("BACKLIGHT", byteOf(12)).settings(),
    field("SAFETYTIME", bitsOf(13, 0, 4)).settings(),
    field("SAFETYDEPTH", bitsOf(13, 4, 4)).settings().imperial(),
    field("SAFETYDEPTH_M", bitsOf(13, 4, 4)).settings().metric(),
    field("TMT23USE", bitsOf(14, 0, 1)).settings(),
    field("DIVESAMPLE", byteOf(15)).settings(),
};

// Line b of a free dive: three depth alarms in place of the dive settings.
constexpr Field kFreeSnapshot[] = {
    twelve("MAXDEPTH1", 0, 1).settings().imperial(),
    sixteen("MAXDEPTH1_M", 0, 1).settings().metric().limit(32767),
    twelve("MAXDEPTH2", 4, 5).settings().imperial(),
    sixteen("MAXDEPTH2_M", 4, 5).settings().metric().limit(32767),
    twelve("MAXDEPTH3", 6, 7).settings().imperial(),
    sixteen("MAXDEPTH3_M", 6, 7).settings().metric().limit(32767),
    field("MAXNIBG", bitsOf(9, 0, 4)).settings().limit(kCapModelClass),
    field("DTR", bcdOf(10)).settings(),
    field("PO2", byteOf(11)).settings(),
    field("BACKLIGHT", byteOf(12)).settings(),
    field("SAFETYTIME", bitsOf(13, 0, 4)).settings(),
    field("SAFETYDEPTH", bitsOf(13, 4, 4)).settings(),
    field("DEPTH1ALARM", bitsOf(14, 1, 1)).settings(),
    field("DEPTH2ALARM", bitsOf(14, 2, 1)).settings(),
    field("DEPTH3ALARM", bitsOf(14, 3, 1)).settings(),
};

// Line b+1 of a normal or gauge dive (tank and buddy flags by code).
constexpr Field kTransmitterLine[] = {bcdSix("TID1", 0), bcdSix("TID2", 3), bcdSix("TID3", 6)};
constexpr Field kBuddy1 = bcdSix("BUDTID1", 10).settings();
constexpr Field kBuddy2 = bcdSix("BUDTID2", 13).settings();

// End records (CUSTDATA3, the depth limits and the end pressure by code).
constexpr Field kNormalEnd[] = {
    pair("BTIME", bcdOf(0), bitsOf(1, 0, 4), 60),
    field("VIOLATION", bitsOf(3, 7, 1)),
    field("TDEPTH", bitsOf(4, 0, 4)),
    twelve("MDEPTH", 4, 5),
    field("XLOWBATT", bitsOf(8, 0, 1)),
    field("XLOWBATT2", bitsOf(8, 1, 1)),
    field("XLOWBATT3", bitsOf(8, 2, 1)),
    field("RLOWBATT", bitsOf(8, 3, 1)),
    field("VARI", bitsOf(9, 4, 3)),
    field("TEMP", byteOf(11)),
    field("MINIMUM", byteOf(11)),
    field("AIR", byteOf(11)),
    field("SURFACE", byteOf(11)),
    field("DECOMDIVE", bitsOf(14, 0, 1)),
};
constexpr Field kFreeEnd[] = {
    pair("BTIME", bcdOf(0), bitsOf(1, 0, 4), 60),
    field("VIOLATION", bitsOf(3, 7, 1)),
    field("TDEPTH", bitsOf(4, 0, 4)),
    twelve("MDEPTH", 4, 5),
    field("TEMP", byteOf(6)),
    field("MINIMUM", byteOf(6)),
    field("AIR", byteOf(6)),
    field("SURFACE", byteOf(6)),
    field("CUSTDATA1", byteOf(8)),
    field("CUSTDATA2", byteOf(9)),
};
constexpr Field kEndPressure = sixteen("", 6, 7);
constexpr Field kStartPressure = sixteen("SPSI", 10, 11);

// A dive sample (LOSTLINK, NEWSPSI, DEPTH, VARI and TEMP by code).
constexpr SampleField kDiveSample[] = {
    {Detail::TLBG, field("", bitsOf(0, 0, 4)).limit(8)},
    {Detail::O2BG, field("", bitsOf(0, 4, 3)).limit(5)},
    {Detail::FO2, field("", bitsOf(2, 0, 4))},
    {Detail::NTIME, pair("", byteOf(4), bitsOf(5, 0, 4), 256)},
    {Detail::SDEPTH, field("", bitsOf(5, 4, 3)).times(10)},
    {Detail::VSTATUS, field("", bitsOf(7, 4, 4))},
    {Detail::ATRM, field("", byteOf(6))},
};
constexpr Field kAscent = field("", bitsOf(3, 5, 3)).limit(5);
constexpr Field kAirTimeHigh = field("", bitsOf(7, 0, 2));
constexpr Field kTempChange = field("", bitsOf(7, 2, 2));
constexpr Field kRunningPressure = sixteen("", 4, 5);

// A tank switch: pressures are 12-bit counts of 2 psi.
constexpr SwitchFields kSwitch {
    field("", bitsOf(1, 0, 2)),
    pair("", byteOf(3), bitsOf(4, 4, 4), 256).times(2),
    pair("", byteOf(5), bitsOf(4, 0, 4), 256).times(2),
    field("", bitsOf(6, 0, 7)),
    pair("", byteOf(7), bitsOf(6, 7, 1), 256),
};

// A free-dive sample.
constexpr Field kFreeDepth = pair("", bitsOf(0, 4, 4), byteOf(1), 16);
constexpr Field kFreeNoDeco = pair("", byteOf(2), bitsOf(3, 0, 3), 256);

// Gauge dives may read to 400 ft (deeper shows as 401), the others to 330;
// no sample reads deeper than the dive.
int depthOf(const DiveWork& w, int64_t raw)
{
    if (w.mode == 1 && raw > 400)
        raw = 401;
    else if (w.mode != 1 && raw > 330)
        raw = 330;
    return limitDepth(raw, 401, w.maxDepth);
}

void afterSnapshot(DiveWork& w)
{
    // A free dive keeps the whole sample-rate byte; its walk runs at 1 s.
    if (w.freeDive)
        w.rows().setDive(QStringLiteral("SNAPSHOT"), int(w.line(0)[15]));
}

void tankFlags(DiveWork& w)
{
    const Slot line1 = w.line(1);
    const uint8_t flags = line1[9];
    // A set bit is a transmitter that is off.
    writeTankFlags(w, !bit(flags, 1), !bit(flags, 2), !bit(flags, 3));
    DiveRows& rows = w.rows();
    setColumn(rows.settings, QStringLiteral("BUDTID1"), int32_t(w.read(kBuddy1, line1) + (bit(flags, 4) ? 0 : 1000000)));
    setColumn(rows.settings, QStringLiteral("BUDTID2"), int32_t(w.read(kBuddy2, line1) + (bit(flags, 5) ? 0 : 1000000)));
}

void afterEnd(DiveWork& w)
{
    endSeconds(w);
    DiveRows& rows = w.rows();
    int maxDepth = rows.diveValue(QStringLiteral("MDEPTH")).toInt();
    if (!w.freeDive) {
        if (w.mode == 1 && maxDepth > 400)
            maxDepth = 401;
        if (w.mode != 1 && maxDepth > 330)
            maxDepth = 330;
        rows.setDive(QStringLiteral("MDEPTH"), maxDepth);
        w.endPressure = w.read(kEndPressure, w.end());
    }
    w.maxDepth = maxDepth;
    w.diveTemp = w.end()[w.freeDive ? 6 : 11];
}

// The tissue lines: b+2 and b+3 of a normal or gauge dive, b+1 and b+2 of a
// free dive.
void afterStart(DiveWork& w)
{
    const int first = w.freeDive ? 1 : 2;
    const FieldContext context = w.fields();
    applyFields(kTissueLine, w.line(first), context, w.rows());
    const Slot second = w.line(first + 1);
    applyFields(kStartLine, second, context, w.rows());
    w.headerStart = w.read(kStartPressure, second);
    w.rows().setDive(QStringLiteral("SPSI"), int32_t(w.headerStart));
    w.runningTemp = second[15];
}

void diveSample(DiveWork& w, const Slot& s)
{
    if (s[0] == kPressureMarker) {
        w.runningPressure = w.read(kRunningPressure, s);
        return;
    }
    Profile& p = w.profile;
    SampleRow r = p.sampleRow(true);
    r.set(Detail::TANKNO, p.tank);
    applySampleFields(kDiveSample, s, w.in.modelCode, r);
    const bool lostLink = bit(s[5], 7) != 0;
    r.set(Detail::LOSTLINK, lostLink);
    w.lastLink = lostLink;
    if (!lostLink)
        w.runningPressure = std::max<int64_t>(0, w.runningPressure - s[1]);
    r.set(Detail::NEWSPSI, lostLink ? 0 : int32_t(w.runningPressure));
    const int depth = depthOf(w, w.read(kSampleDepth, s));
    r.set(Detail::DEPTH, depth);
    p.countDepth(depth, true);
    // VARI keeps the ascent rate in its low bits and the air time's bits 8
    // and 9 above them; ATRM keeps the air time's low byte.
    r.set(Detail::VARI, int32_t(w.read(kAscent, s) + w.read(kAirTimeHigh, s) * 16));
    r.set(Detail::TEMP, runTemperature(w, int(w.read(kTempChange, s)), bit(s[0], 7) == 0));
    w.carry(r);
    p.keepSample();
    w.store(std::move(r));
}

void freeSample(DiveWork& w, const Slot& s)
{
    Profile& p = w.profile;
    SampleRow r = p.sampleRow(false);
    r.set(Detail::TANKNO, 0);
    const int tlbg = std::min(s[3] >> 4, kFreeFullBar);
    const bool full = tlbg == kFreeFullBar;
    r.set(Detail::TLBG, tlbg);
    r.set(Detail::O2BG, full ? 5 : 0);
    r.set(Detail::VSTATUS, full ? 1 : 0);
    if (full)
        w.rows().setDive(QStringLiteral("VIOLATION"), 1);
    r.set(Detail::NEWSPSI, 0);
    r.set(Detail::VARI, 0);
    const int depth = depthOf(w, w.read(kFreeDepth, s));
    r.set(Detail::DEPTH, depth);
    r.set(Detail::FO2, p.fraction(depth, s[0] & 15, w.maxDepth));
    p.countDepth(depth, false);
    r.set(Detail::NTIME, int32_t(w.read(kFreeNoDeco, s)));
    r.set(Detail::SDEPTH, 0);
    r.set(Detail::LOSTLINK, false);
    w.lastLink = false;
    r.set(Detail::ATRM, 0);
    r.set(Detail::TEMP, w.runningTemp);
    w.carry(r);
    p.keepSample();
    w.store(std::move(r));
}

void gasSwitch(DiveWork& w, const Slot& s) { linkedGasSwitch(w, s, kSwitch, depthOf); }

void totals(DiveWork& w)
{
    // With no end pressure, a working link leaves the running pressure as
    // the end pressure of the tank in use.
    if (w.runningPressure > 0 && !w.lastLink && w.endPressure == 0)
        w.endPressure = w.runningPressure;
    writeTotals(w);
}

// Seconds past the whole minutes count as one minute more.
void closing(DiveWork& w)
{
    DiveRows& rows = w.rows();
    const dao::Variant seconds = rows.diveValue(QStringLiteral("CUSTDATA3"));
    if (!seconds.isNull() && seconds.toInt() > 0)
        rows.setDive(QStringLiteral("BTIME"), rows.diveValue(QStringLiteral("BTIME")).toInt() + 1);
}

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
    l.afterSnapshot = afterSnapshot;
    l.afterLine1 = tankFlags;
    l.afterEnd = afterEnd;
    l.afterStart = afterStart;
    l.sample = diveSample;
    l.freeSample = freeSample;
    l.gasSwitch = gasSwitch;
    l.totals = totals;
    l.closing = closing;
    return l;
}();

} // namespace

DecodedDive U_ConvertData(const QByteArray& image, const DeviceDive& dive)
{
    // A free dive's sample-rate byte has bit 4 set; one without it can't be read.
    const int sa = dive.entry.SA;
    if (dive.entry.DiveMode == 2 && inRing(sa, dive.ringEnd) && (sa + 1) * 17 <= image.size()
        && byteAt(image, sa, 15) < kFreeCode) {
        DecodedDive out;
        out.refusal = kFreeRefusal;
        return out;
    }
    return core::decodeDive(kLayout, image, dive);
}

} // namespace decoders

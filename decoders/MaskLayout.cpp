#include "decoders/MaskLayout.h"

#include "decoders/DiveLayout.h"

#include <algorithm>
#include <string_view>

namespace decoders {

namespace {

using namespace core;

// Text refusing a free dive whose line b holds an ordinary sample code.
constexpr int kFreeCodeRefused = 324;

constexpr IntervalCode kIntervals[] = {{0, 2}, {1, 15}, {2, 30}, {3, 60}, {16, 1}};

// Line b in both forms. The receiver bit is set when the mask has none.
constexpr Field kSnapshot[] = {
    field("HOUR", bitsOf(8, 0, 1)).settings(),
    field("AUDIBLEALARM", bitsOf(8, 1, 1)).settings(),
    field("RECEIVER", bitsOf(8, 2, 1)).settings().inverted(),
    field("UNITS", bitsOf(8, 3, 1)).settings(),
    field("FO2", bitsOf(8, 4, 1)).settings(),
    field("GAUGE", bitsOf(8, 5, 1)).settings(),
    field("CONSERVE", bitsOf(8, 6, 1)).settings(),
    field("WATER", bitsOf(8, 7, 1)).settings(),
    field("MAXNIBG", bitsOf(9, 0, 4)).settings().limit(kCapModelClass),
    field("BACKLIGHT", bitsOf(9, 4, 4)).settings(),
    field("DTR", bcdOf(10)).settings(),
    field("PO2", byteOf(11)).settings(),
    field("SAFETYTIME", bitsOf(13, 0, 4)).settings(),
};

// Line b of a normal or gauge dive. Metric depths and both pressure columns
// are 16-bit values in signed 16-bit columns.
constexpr Field kNormalSnapshot[] = {
    field("DIVESAMPLE", bitsOf(15, 0, 4)).settings(),
    twelve("MAXDEPTH", 0, 1).settings().imperial(),
    sixteen("MAXDEPTH_M", 0, 1).settings().metric().limit(32767),
    pair("EDT", bcdOf(2), bitsOf(3, 0, 4), 100).settings(),
    sixteen("TURNPSI", 4, 5).settings().imperial().limit(32767),
    sixteen("TURNPSI_M", 4, 5).settings().metric().limit(32767),
    sixteen("ENDPSI", 6, 7).settings().imperial().limit(32767),
    sixteen("ENDPSI_M", 6, 7).settings().metric().limit(32767),
    field("SAFETYDEPTH", bitsOf(13, 4, 4)).settings().imperial(),
    field("SAFETYDEPTH_M", bitsOf(13, 4, 4)).settings().metric(),
    field("TMT23USE", Part {}).settings(),
};

// Line b of a free dive: three depth alarms from the pairs (0, 1), (4, 5)
// and (6, 7).
constexpr Field kFreeSnapshot[] = {
    field("DEPTH1ALARM", bitsOf(14, 1, 1)).settings(),
    field("DEPTH2ALARM", bitsOf(14, 2, 1)).settings(),
    field("DEPTH3ALARM", bitsOf(14, 3, 1)).settings(),
    field("EDTALARM", bitsOf(14, 4, 1)).settings(),
    twelve("MAXDEPTH1", 0, 1).settings().imperial(),
    twelve("MAXDEPTH2", 4, 5).settings().imperial(),
    twelve("MAXDEPTH3", 6, 7).settings().imperial(),
    sixteen("MAXDEPTH1_M", 0, 1).settings().metric().limit(32767),
    sixteen("MAXDEPTH2_M", 4, 5).settings().metric().limit(32767),
    sixteen("MAXDEPTH3_M", 6, 7).settings().metric().limit(32767),
    field("SAFETYDEPTH", bitsOf(13, 4, 4)).settings(),
};

// End records (CUSTDATA3, the depth limit and the end pressure by code).
constexpr Field kNormalEnd[] = {
    pair("BTIME", bcdOf(0), bitsOf(1, 0, 4), 60),
    field("VIOLATION", bitsOf(3, 7, 1)),
    pair("MDEPTH", bitsOf(4, 4, 4), byteOf(5), 16),
    field("TDEPTH", bitsOf(4, 0, 4)),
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
    field("FO2", byteOf(15)),
};
// A free dive's minutes are the low nibble of byte 0 alone.
constexpr Field kFreeEnd[] = {
    pair("BTIME", bitsOf(0, 0, 4), bitsOf(1, 0, 4), 60),
    field("VIOLATION", bitsOf(3, 7, 1)),
    pair("MDEPTH", bitsOf(4, 4, 4), byteOf(5), 16),
    field("TDEPTH", bitsOf(4, 0, 4)),
    field("TEMP", byteOf(6)),
    field("MINIMUM", byteOf(6)),
    field("AIR", byteOf(6)),
    field("SURFACE", byteOf(6)),
    field("CUSTDATA1", byteOf(8)),
    field("CUSTDATA2", byteOf(9)),
};
constexpr Field kEndPressure = sixteen("", 6, 7);

// Line b+2 past the shared start columns (N9 to STIME): no second or third
// gas, the one transmitter.
constexpr Field kTransmitter[] = {
    field("FO2GAS2", Part {}), field("FO2GAS3", Part {}), bcdSix("TID1", 12),
    field("TID2", Part {}),    field("TID3", Part {}),
};
constexpr int kStartColumns = 5;
static_assert(std::string_view(kStartLine[kStartColumns - 1].column) == "STIME");

// A dive sample (LOSTLINK, NEWSPSI, DEPTH, FO2, VARI and TEMP by code).
constexpr SampleField kDiveSample[] = {
    {Detail::TLBG, field("", bitsOf(0, 0, 4)).limit(5)},
    {Detail::O2BG, field("", bitsOf(0, 4, 3)).limit(5)},
    {Detail::VARI, field("", bitsOf(3, 5, 3)).limit(5)},
    {Detail::NTIME, pair("", byteOf(4), bitsOf(5, 0, 4), 256)},
    {Detail::SDEPTH, field("", bitsOf(5, 4, 3)).times(10)},
    {Detail::VSTATUS, field("", bitsOf(7, 4, 4))},
    {Detail::ATRM, field("", byteOf(6))},
};
constexpr Field kTempChange = field("", bitsOf(7, 2, 2));
constexpr Field kFreeDepth = pair("", bitsOf(0, 4, 4), byteOf(1), 16);

// A switch record: the pressure is 16-bit psi.
constexpr Field kSwitchDepth = pair("", bitsOf(4, 4, 4), byteOf(5), 16);
constexpr Field kSwitchPressure = sixteen("", 6, 7);

void afterSnapshot(DiveWork& w)
{
    const Slot b = w.line(0);
    DiveRows& rows = w.rows();
    const int reserved = b[12];
    setColumn(rows.settings, QStringLiteral("RESERVED1"), reserved >= 1 && reserved <= 4 ? reserved * 25 : 5);
    if (w.freeDive)
        rows.setDive(QStringLiteral("SNAPSHOT"), int(b[15]));
    else
        rows.setDive(QStringLiteral("RECVON"), bit(b[8], 2) == 0);
}

void afterEnd(DiveWork& w)
{
    endSeconds(w);
    if (!w.freeDive)
        limitMaxDepth(w);
    takeEndValues(w, &kEndPressure);
}

// The header lines; the tank is in use when the receiver is, and a free
// dive keeps what a new row holds. No start pressure: SPSI comes from the
// switch records.
void afterStart(DiveWork& w)
{
    const FieldContext context = w.fields();
    DiveRows& rows = w.rows();
    applyFields(kTissueLine, w.line(1), context, rows);
    applyFields(std::span(kStartLine).first(kStartColumns), w.line(2), context, rows);
    applyFields(kTransmitter, w.line(2), context, rows);
    const dao::Variant receiver = rows.diveValue(QStringLiteral("RECVON"));
    writeTankFlags(w, !receiver.isNull() && receiver.toBool(), false, false);
    w.runningTemp = w.line(2)[15];
}

void diveSample(DiveWork& w, const Slot& s)
{
    Profile& p = w.profile;
    SampleRow r = p.sampleRow(false);
    r.set(Detail::TANKNO, 1);
    applySampleFields(kDiveSample, s, w.in.modelCode, r);
    // The two high bits of the air time remaining ride on VARI.
    r.set(Detail::VARI, r.get(Detail::VARI).toInt() + (s[7] & 3) * 16);
    const bool lostLink = bit(s[5], 7) != 0;
    r.set(Detail::LOSTLINK, lostLink);
    w.lastLink = lostLink;
    if (!lostLink)
        w.runningPressure = std::max<int64_t>(0, w.runningPressure - s[1]);
    r.set(Detail::NEWSPSI, lostLink ? 0 : int32_t(w.runningPressure));
    const int depth = limitDepth(w.read(kSampleDepth, s), gaugeDepthLimit(w), w.maxDepth);
    r.set(Detail::DEPTH, depth);
    r.set(Detail::FO2, s[2] & 15);
    p.countDepth(depth, false);
    // Bit 7 set: warmer.
    r.set(Detail::TEMP, runTemperature(w, int(w.read(kTempChange, s)), bit(s[0], 7) == 0));
    p.keepSample();
    w.store(std::move(r));
}

// Free-dive samples keep their depth and sixteenths whole; a tissue bar
// graph at the violation mark marks the dive.
void freeSample(DiveWork& w, const Slot& s)
{
    Profile& p = w.profile;
    SampleRow r = p.freeSample(s, int(w.read(kFreeDepth, s)), s[0] & 15, w.runningTemp);
    r.set(Detail::NTIME, (s[3] & 7) * 256 + s[2]);
    if (r.get(Detail::TLBG).toInt() == kFreeViolation)
        w.sampleViolation = true;
    p.keepSample();
    w.store(std::move(r));
}

// A switch record changes no tank: it records the pressure, depth and
// temperature where it lies. Its pressure is signed; before the first
// sample it is also kept unsigned, for the start pressure's test.
void pressureRecord(DiveWork& w, const Slot& s)
{
    Profile& p = w.profile;
    const int64_t pressure = w.read(kSwitchPressure, s);
    if (p.rowCount == 0)
        w.firstSwitchPressure = pressure;
    SampleRow r;
    r.set(Detail::ORDNO, p.beginSwitch());
    r.set(Detail::SWITCHED, false);
    r.set(Detail::TANKNO, 1);
    r.set(Detail::LOSTLINK, bit(s[1], 3) != 0);
    r.set(Detail::BTIME, int32_t(p.elapsed));
    r.set(Detail::DEPTH, limitDepth(w.read(kSwitchDepth, s), gaugeDepthLimit(w), w.maxDepth));
    const int32_t signedPressure = int16_t(uint16_t(pressure));
    r.set(Detail::NEWSPSI, signedPressure);
    w.runningPressure = signedPressure;
    // The dive's start pressure: the first that isn't 0.
    if (w.tanks.start[1] == 0)
        w.tanks.start[1] = signedPressure;
    r.set(Detail::TEMP, int(s[3]));
    w.store(std::move(r));
}

// Tank 1 takes the whole dive. A start pressure below the one of the
// switches before the first sample is left unwritten.
void totals(DiveWork& w)
{
    const Profile& p = w.profile;
    DiveRows& rows = w.rows();
    if (p.elapsed > 0 && p.rowCount > 0) {
        const double average = p.depthSum / p.rowCount;
        rows.setDive(QStringLiteral("AVGDEPTH"), average);
        rows.setDive(QStringLiteral("BTIME1"), int32_t(p.elapsed));
        rows.setDive(QStringLiteral("BTIME2"), 0);
        rows.setDive(QStringLiteral("BTIME3"), 0);
        rows.setDive(QStringLiteral("AVGDEPTH1"), average);
        rows.setDive(QStringLiteral("AVGDEPTH2"), 0);
        rows.setDive(QStringLiteral("AVGDEPTH3"), 0);
    }
    const bool tank1 = rows.diveValue(QStringLiteral("TANK1ON")).toBool();
    const int64_t start = w.tanks.start[1];
    if (!tank1)
        rows.setDive(QStringLiteral("SPSI"), 0);
    else if (start >= w.firstSwitchPressure)
        rows.setDive(QStringLiteral("SPSI"), double(start));
    if (!w.lastLink && w.runningPressure > 0 && w.endPressure == 0)
        w.endPressure = w.runningPressure;
    rows.setDive(QStringLiteral("EPSI"), tank1 ? double(w.endPressure) : 0.0);
    for (const char* column : {"SPSI2", "SPSI3", "EPSI2", "EPSI3"})
        rows.setDive(QString::fromLatin1(column), 0);
}

void closing(DiveWork& w)
{
    roundUpSeconds(w);
    if (w.sampleViolation)
        w.rows().setDive(QStringLiteral("VIOLATION"), 1);
}

constexpr Layout kLayout = [] {
    Layout l;
    l.frame = FrameRules {3, false};
    l.freeCodeRefusal = kFreeCodeRefused;
    l.switchMarker = 0xAA;
    l.intervals = kIntervals;
    l.snapshot = kSnapshot;
    l.normalSnapshot = kNormalSnapshot;
    l.freeSnapshot = kFreeSnapshot;
    l.normalEnd = kNormalEnd;
    l.freeEnd = kFreeEnd;
    l.afterSnapshot = afterSnapshot;
    l.afterEnd = afterEnd;
    l.afterStart = afterStart;
    l.sample = diveSample;
    l.freeSample = freeSample;
    l.gasSwitch = pressureRecord;
    l.totals = totals;
    l.closing = closing;
    return l;
}();

} // namespace

DecodedDive MASK_ConvertData(const QByteArray& image, const DeviceDive& dive)
{
    return core::decodeDive(kLayout, image, dive);
}

} // namespace decoders

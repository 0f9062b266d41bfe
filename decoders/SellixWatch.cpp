#include "decoders/SellixWatch.h"

#include <algorithm>

namespace decoders {

namespace {

using namespace core;

constexpr ModelSet kTransmitters = kModel6866 | kModel6979;
constexpr int kMarkerSwitch = 0xAA;
constexpr int kMarkerSurface = 0xBB;
constexpr int kFreeCode = 16;

constexpr FrameRules kFrame {4, false};
constexpr int kNormalSlot = 8;
constexpr int kFreeSlot = 4;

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
constexpr Field kEndPressure = pair("", byteOf(8), bitsOf(9, 0, 5), 256);

constexpr Field kTissueLine[] = {
    tissue("N1", 0), tissue("N2", 2), tissue("N3", 4), tissue("N4", 6),
    tissue("N5", 8), tissue("N6", 10), tissue("N7", 12), tissue("N8", 14),
};

constexpr Field kStartLine[] = {
    tissue("N9", 0),
    tissue("N10", 2),
    pair("OTUD", byteOf(4), byteOf(5), 16),
    pair("OTUS", byteOf(6), byteOf(7), 16),
    timeText("STIME", 8, 9),
    pair("SPSI", byteOf(10), bitsOf(11, 0, 5), 256),
    field("FO2", byteOf(12)),
    field("FO2GAS2", byteOf(13)),
    field("FO2GAS3", byteOf(14)),
};

// An ordinary sample: what a table says. LOSTLINK, NEWSPSI, DEPTH, FO2 and
// the temperature of 6866 follow rules the walk applies.
constexpr Field kSampleDepth = pair("", bitsOf(2, 4, 4), bitsOf(3, 0, 5), 16);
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
constexpr Field kSamplePressure = pair("", byteOf(1), bitsOf(0, 0, 2), 256).times(5);
constexpr Field kTempStep = field("", bitsOf(7, 2, 3));

// A free-dive sample.
constexpr Field kFreeDepth = pair("", bitsOf(0, 4, 4), byteOf(1), 16);

// A gas-switch record.
constexpr Field kSwitchTank = field("", bitsOf(3, 5, 2));
constexpr Field kSwitchGas = field("", bitsOf(1, 0, 7));
constexpr Field kSwitchOld = sixteen("", 4, 5);
constexpr Field kSwitchNew = sixteen("", 6, 7);

// A surface record: BCD minutes and seconds.
constexpr Field kSurfaceTime = pair("", bcdOf(2), bcdOf(1), 60);

// What the walk and the totals carry for one dive.
struct Dive {
    int32_t model = 0;
    int mode = 0;
    bool freeDive = false;
    bool transmitters = false;   // 6866, 6979: pressures
    int maxDepth = 0;            // MDEPTH as stored
    int diveTemp = 0;            // TEMP of the dive, the floor of the running temperature
    int runningTemp = 0;
    int headerStartPressure = 0;
    int endRecordPressure = 0;
    // TANK1ON..TANK3ON of the dive row; a new row holds False.
    std::array<bool, 4> tankOn {false, false, false, false};
    std::array<int64_t, 4> startPressure {};   // SPSI of the current dive, per tank
    std::array<int64_t, 4> endPressure {};
    // Carried values of the last stored sample.
    int tlbg = 0, o2bg = 0, vari = 0, ntime = 0, sdepth = 0;
    Profile profile;
    // The last stored row not marked switched: what surface rows copy.
    int lastPlain = -1;
};

int64_t read(const Field& f, const Slot& s, const Dive& dive) { return fieldValue(f, s, dive.model); }

int depthCaps(int64_t raw, bool gaugeLimit, int maxDepth)
{
    int64_t depth = raw;
    if (depth > 330 && gaugeLimit)
        depth = 330;
    return int(std::min<int64_t>(depth, maxDepth));
}

void carry(Dive& dive, const SampleRow& r)
{
    dive.tlbg = r.get(Detail::TLBG).toInt();
    dive.o2bg = r.get(Detail::O2BG).toInt();
    dive.vari = r.get(Detail::VARI).toInt();
    dive.ntime = r.get(Detail::NTIME).toInt();
    dive.sdepth = r.get(Detail::SDEPTH).toInt();
}

void store(Dive& dive, std::vector<SampleRow>& rows, SampleRow&& r)
{
    if (!r.get(Detail::SWITCHED).toBool())
        dive.lastPlain = int(rows.size());
    rows.push_back(std::move(r));
}

void ordinarySample(Dive& dive, const Slot& s, std::vector<SampleRow>& rows)
{
    Profile& p = dive.profile;
    SampleRow r = p.sampleRow(true);
    const bool lostLink = bit(s[0], 7) != 0;
    r.set(Detail::LOSTLINK, lostLink);
    r.set(Detail::TANKNO, p.tank);
    applySampleFields(kOrdinary, s, dive.model, r);
    if (dive.transmitters)
        r.set(Detail::NEWSPSI, lostLink ? 0 : int32_t(read(kSamplePressure, s, dive)));
    const int depth = depthCaps(read(kSampleDepth, s, dive), dive.mode != 1, dive.maxDepth);
    r.set(Detail::DEPTH, depth);
    r.set(Detail::FO2, p.fraction(depth, s[2] & 15, dive.maxDepth));
    p.countDepth(depth, true);
    if (dive.model == 6866) {
        const int step = int(read(kTempStep, s, dive));
        dive.runningTemp += bit(s[5], 2) ? -step : step;
        dive.runningTemp = std::clamp(dive.runningTemp, std::min(dive.diveTemp, 255), 255);
        r.set(Detail::TEMP, dive.runningTemp);
    }
    carry(dive, r);
    p.keepSample();
    store(dive, rows, std::move(r));
}

void freeSample(Dive& dive, const Slot& s, std::vector<SampleRow>& rows)
{
    Profile& p = dive.profile;
    const int depth = depthCaps(read(kFreeDepth, s, dive), true, dive.maxDepth);
    SampleRow r = p.freeSample(s, depth, p.fraction(depth, s[0] & 15, dive.maxDepth), dive.runningTemp);
    carry(dive, r);
    p.keepSample();
    store(dive, rows, std::move(r));
}

void gasSwitch(Dive& dive, const Slot& s, std::vector<SampleRow>& rows)
{
    Profile& p = dive.profile;
    SampleRow r;
    r.set(Detail::ORDNO, p.beginSwitch());
    const int left = p.tank;
    const int named = int(read(kSwitchTank, s, dive));
    const int to = named >= 1 ? named : left;
    const bool switched = to != left;
    r.set(Detail::SWITCHED, switched);
    r.set(Detail::TANKNO, to);
    r.set(Detail::LOSTLINK, false);
    p.leaveTank();
    r.set(Detail::BTIME, int32_t(p.elapsed));
    const int gas = int(read(kSwitchGas, s, dive));
    r.set(Detail::FO2, Profile::switchGas(switched, gas));
    if (dive.transmitters) {
        const int64_t oldPressure = read(kSwitchOld, s, dive);
        int64_t newPressure = read(kSwitchNew, s, dive);
        dive.endPressure[size_t(left)] = oldPressure;
        if (dive.startPressure[size_t(to)] == 0) {
            if (!dive.tankOn[size_t(to)])
                newPressure = 0;
            dive.startPressure[size_t(to)] = newPressure;
        }
        r.set(Detail::OLDEPSI, int32_t(oldPressure));
        r.set(Detail::NEWSPSI, int32_t(newPressure));
    }
    const int64_t raw = read(kSampleDepth, s, dive) + ((s[2] & 15) > 0 ? 1 : 0);
    const int depth = depthCaps(raw, true, dive.maxDepth);
    p.noteDepth(depth);
    r.set(Detail::DEPTH, depth);
    r.set(Detail::TLBG, dive.tlbg);
    r.set(Detail::O2BG, dive.o2bg);
    r.set(Detail::VARI, dive.vari);
    r.set(Detail::NTIME, dive.ntime);
    r.set(Detail::SDEPTH, dive.sdepth);
    r.set(Detail::TEMP, dive.runningTemp);
    p.tank = to;
    store(dive, rows, std::move(r));
}

// The time at the surface as rows of depth 0, each a copy of the last row
// not marked switched. Refuses (false) a record that would take the dive
// past its row limit.
bool surface(Dive& dive, const Slot& s, std::vector<SampleRow>& rows)
{
    Profile& p = dive.profile;
    if (dive.lastPlain < 0)
        return true;
    const int64_t count = read(kSurfaceTime, s, dive) / p.interval;
    p.skipNumber();
    if (p.tooManyRows || p.rowCount + count > kMaxRows) {
        p.tooManyRows = true;
        return false;
    }
    const SampleRow copied = rows[size_t(dive.lastPlain)];
    const bool noStop = copied.get(Detail::SDEPTH).toInt() == 0;
    for (int64_t i = 0; i < count; ++i) {
        SampleRow r = copied;
        r.set(Detail::ORDNO, p.surfaceRow());
        r.set(Detail::BTIME, int32_t(p.elapsed));
        r.set(Detail::DEPTH, 0);
        if (noStop)
            r.set(Detail::NTIME, 599);
        r.set(Detail::FO2, 0);
        store(dive, rows, std::move(r));
    }
    return true;
}

void tankFlags(Dive& dive, const Slot& line1, DiveRows& rows)
{
    const uint8_t flags = line1[9];
    const bool tank1 = !bit(flags, 1);
    const bool tank2 = tank1 && !bit(flags, 6) && !bit(flags, 2);
    const bool tank3 = tank2 && !bit(flags, 7) && !bit(flags, 3);
    dive.tankOn = {false, tank1, tank2, tank3};
    rows.setDive(QStringLiteral("TANK1ON"), tank1);
    rows.setDive(QStringLiteral("TANK2ON"), tank2);
    rows.setDive(QStringLiteral("TANK3ON"), tank3);
    rows.setDive(QStringLiteral("RECVON"), !(tank1 || tank2 || tank3));
}

// Seconds of the end record: written only when the device wrote some.
void endSeconds(const Slot& end, const Dive& dive, DiveRows& rows)
{
    const int64_t seconds = read(kDiveSeconds, end, dive);
    if (seconds > 0)
        rows.setDive(QStringLiteral("CUSTDATA3"), int32_t(seconds % 60));
}

void totals(const Dive& dive, DiveRows& rows)
{
    const Profile& p = dive.profile;
    if (p.elapsed > 0 && p.rowCount > 0) {
        rows.setDive(QStringLiteral("AVGDEPTH"), p.depthSum / p.rowCount);
        for (int t = 1; t <= 3; ++t)
            rows.setDive(QStringLiteral("BTIME%1").arg(t), int32_t(p.tankSeconds[size_t(t)]));
        for (int t = 1; t <= 3; ++t)
            if (p.tankSamples[size_t(t)] > 0)
                rows.setDive(QStringLiteral("AVGDEPTH%1").arg(t),
                             double(p.tankDepthSum[size_t(t)]) / double(p.tankSamples[size_t(t)]));
    }
    std::array<int64_t, 4> start = dive.startPressure;
    std::array<int64_t, 4> end = dive.endPressure;
    start[1] = std::max<int64_t>(dive.headerStartPressure, start[1]);
    end[size_t(p.tank)] = dive.endRecordPressure;
    const char* startNames[] = {"", "SPSI", "SPSI2", "SPSI3"};
    const char* endNames[] = {"", "EPSI", "EPSI2", "EPSI3"};
    for (int t = 1; t <= 3; ++t) {
        const bool on = dive.tankOn[size_t(t)];
        rows.setDive(QString::fromLatin1(startNames[t]), on ? double(start[size_t(t)]) : 0.0);
        rows.setDive(QString::fromLatin1(endNames[t]), on ? double(end[size_t(t)]) : 0.0);
    }
    closeDiveTime(rows, p.elapsed, 0, false);
}

DecodedDive refuse()
{
    DecodedDive out;
    out.refusal = kUnusable;
    return out;
}

} // namespace

DecodedDive SELLIX_Watch_ConvertData(const QByteArray& image, const DeviceDive& in)
{
    const ImageReader reader(image);
    Frame frame;
    if (checkFrame(in.entry, in.ringEnd, reader, kFrame, frame) != 0)
        return refuse();

    Dive dive;
    dive.model = in.modelCode;
    dive.mode = in.entry.DiveMode;
    dive.freeDive = dive.mode == 2;
    dive.transmitters = dive.model == 6866 || dive.model == 6979;
    const Slot b = lineSlot(reader, frame.b);
    const Slot d = lineSlot(reader, frame.d);
    int code = kFreeCode;
    if (!dive.freeDive) {
        if (b[15] >> 4 != 0)
            return refuse();
        code = b[15] & 15;
    }

    DecodedDive out;
    DiveRows& rows = out.rows;
    const bool ownsReserved = dive.transmitters;
    rows.dive = {
        {QStringLiteral("DIVENO"), int(in.entry.DiveNo)},
        {QStringLiteral("MODELID"), in.modelCode},
        {QStringLiteral("MODELSERNO"), in.serial},
        {QStringLiteral("FIRMWAREREV"), in.firmwareRev},
    };
    // A new row's CUSTDATA2 is 0: its low byte stays, the high byte is the
    // device's reserved value.
    if (ownsReserved)
        rows.setDive(QStringLiteral("CUSTDATA2"), in.reserved2 * 256);
    rows.setDive(QStringLiteral("DIVEDATE"), in.entry.DiveDate);
    rows.setDive(QStringLiteral("DIVETIME"), in.entry.DiveTime);
    rows.setDive(QStringLiteral("DATATYPE"), 16 * dive.mode + 1);
    rows.setDive(QStringLiteral("CUSTDATA5"), 10);
    rows.setDive(QStringLiteral("GAUGEDIVE"), dive.mode == 1);
    rows.setDive(QStringLiteral("SNAPSHOT"), code);
    rows.snapshot = uint8_t(code);

    const FieldContext context {in.modelCode, bit(b[8], 3) != 0};
    if (dive.freeDive) {
        applyFields(kFreeSnapshot, b, context, rows);
        applyFields(kFreeEnd, d, context, rows);
        endSeconds(d, dive, rows);
        rows.setDive(QStringLiteral("CUSTDATA2"), (ownsReserved ? in.reserved2 * 256 : 0) + d[9]);
        dive.maxDepth = rows.diveValue(QStringLiteral("MDEPTH")).toInt();
    } else {
        applyFields(kNormalSnapshot, b, context, rows);
        const Slot line1 = lineSlot(reader, frame.line(1));
        applyFields(kTransmitterLine, line1, context, rows);
        if (dive.transmitters)
            tankFlags(dive, line1, rows);
        applyFields(kNormalEnd, d, context, rows);
        endSeconds(d, dive, rows);
        int maxDepth = rows.diveValue(QStringLiteral("MDEPTH")).toInt();
        if (maxDepth > 330 && dive.mode != 1)
            maxDepth = 330;
        maxDepth = std::min(maxDepth, 660);
        rows.setDive(QStringLiteral("MDEPTH"), maxDepth);
        dive.maxDepth = maxDepth;
        dive.endRecordPressure = int(read(kEndPressure, d, dive));
    }
    dive.diveTemp = d[6];
    rows.temp = dive.diveTemp;
    applyFields(kTissueLine, lineSlot(reader, frame.line(2)), context, rows);
    const Slot line3 = lineSlot(reader, frame.line(3));
    applyFields(kStartLine, line3, context, rows);
    dive.headerStartPressure = rows.diveValue(QStringLiteral("SPSI")).toInt();
    dive.runningTemp = line3[15];

    // The samples.
    Profile& p = dive.profile;
    p.interval = intervalOf(kIntervals, code);
    const SampleWalk walk(reader, frame, dive.freeDive ? kFreeSlot : kNormalSlot);
    const EmptyRule empty = dive.freeDive ? EmptyRule::Alone : EmptyRule::WithNext;
    rows.samples.reserve(size_t(std::min(walk.count(), kMaxRows)));
    for (int i = 0; i < walk.count() && !p.tooManyRows;) {
        const Slot s = walk.at(i);
        if (!dive.freeDive && s[0] == kMarkerSurface) {
            if (!surface(dive, s, rows.samples))
                break;
            i = walk.nextLine(i);
            continue;
        }
        if (!walk.isEmpty(i, empty)) {
            if (dive.freeDive)
                freeSample(dive, s, rows.samples);
            else if (s[0] == kMarkerSwitch)
                gasSwitch(dive, s, rows.samples);
            else
                ordinarySample(dive, s, rows.samples);
        }
        ++i;
    }
    if (p.tooManyRows || reader.strayed())
        return refuse();

    totals(dive, rows);
    return out;
}

} // namespace decoders

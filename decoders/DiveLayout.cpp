/*
 * Runs one dive decode for any ring layout and holds the steps layouts share as hooks. decodeDive
 * checks the frame, fills a DiveWork that every table and hook shares, applies the header and end
 * tables with their hooks, then walks the sample slots, handing each to the surface, free-dive,
 * switch or sample hook. The shared steps pass state through DiveWork: takeEndValues sets maxDepth
 * and diveTemp before samples use them, and the switch helpers fill Tanks and Profile for
 * writeTotals.
 */
#include "decoders/DiveLayout.h"

#include "decoders/DecoderRules.h"

#include <algorithm>

namespace decoders::core {

// Unit system from bit 3 of line b's byte 8: set means metric, which selects Metric fields over
// Imperial ones.
FieldContext DiveWork::fields() const { return FieldContext {in.modelCode, bit(line(0)[8], 3) != 0}; }

void DiveWork::store(SampleRow&& r)
{
    // Only rows not marked switched become lastPlain; the index is taken before the push, so it
    // points at this row.
    if (!r.get(Detail::SWITCHED).toBool())
        lastPlain = int(out.rows.samples.size());
    out.rows.samples.push_back(std::move(r));
}

void DiveWork::carry(const SampleRow& r) { last.take(r); }

void DiveWork::carried(SampleRow& r) const
{
    last.give(r);
    r.set(Detail::TEMP, runningTemp);
}

namespace {

constexpr int kFreeCode = 16;

void run(Hook h, DiveWork& w)
{
    if (h)
        h(w);
}

DecodedDive refused()
{
    DecodedDive out;
    out.refusal = kUnusable;
    return out;
}

void identity(DiveWork& w)
{
    const DeviceDive& in = w.in;
    DiveRows& rows = w.rows();
    // Assigning the whole list replaces any dive columns; it runs before every table, so tables
    // may overwrite these. DATATYPE is 16 x mode + 1: mode 2 gives 33.
    rows.dive = {
        {QStringLiteral("DIVENO"), int(in.entry.DiveNo)},
        {QStringLiteral("MODELID"), in.modelCode},
        {QStringLiteral("MODELSERNO"), in.serial},
        {QStringLiteral("FIRMWAREREV"), in.firmwareRev},
        {QStringLiteral("DIVEDATE"), in.entry.DiveDate},
        {QStringLiteral("DIVETIME"), in.entry.DiveTime},
        {QStringLiteral("DATATYPE"), 16 * w.mode + 1},
        {QStringLiteral("CUSTDATA5"), 10},
        {QStringLiteral("GAUGEDIVE"), w.mode == 1},
        {QStringLiteral("SNAPSHOT"), w.code},
    };
    rows.snapshot = uint8_t(w.code);
}

} // namespace

DecodedDive decodeDive(const Layout& layout, const QByteArray& image, const DeviceDive& dive)
{
    const ImageReader reader(image);
    Frame frame;
    if (checkFrame(dive.entry, dive.ringEnd, reader, layout.frame, frame) != 0)
        return refused();
    DecodedDive out;
    DiveWork w {dive, reader, frame, out};
    w.mode = dive.entry.DiveMode;
    // With oneFormCode every dive takes the free form and that code; otherwise mode 2 is free with
    // code 16, and other dives take byte 15's low nibble, refused when its high nibble is set
    // (0x23 refused, 0x03 gives 3).
    w.freeDive = layout.oneFormCode >= 0 || w.mode == 2;
    w.code = layout.oneFormCode >= 0 ? layout.oneFormCode : kFreeCode;
    if (!w.freeDive) {
        const uint8_t b15 = w.line(0)[15];
        if (b15 >> 4 != 0)
            return refused();
        w.code = b15 & 15;
    } else if (layout.freeCodeRefusal != 0 && w.line(0)[15] < 16) {
        DecodedDive refusal;
        refusal.refusal = layout.freeCodeRefusal;
        return refusal;
    }

    // The header and end lines.
    identity(w);
    const FieldContext context = w.fields();
    applyFields(layout.snapshot, w.line(0), context, w.rows());
    applyFields(w.freeDive ? layout.freeSnapshot : layout.normalSnapshot, w.line(0), context, w.rows());
    run(layout.afterSnapshot, w);
    if (!w.freeDive) {
        applyFields(layout.line1, w.line(1), context, w.rows());
        run(layout.afterLine1, w);
    }
    applyFields(w.freeDive ? layout.freeEnd : layout.normalEnd, w.end(), context, w.rows());
    run(layout.afterEnd, w);
    // diveTemp is set by the afterEnd hook, so it is copied only after that hook ran.
    w.out.rows.temp = w.diveTemp;
    applyFields(layout.line2, w.line(2), context, w.rows());
    applyFields(layout.line3, w.line(3), context, w.rows());
    run(layout.afterStart, w);

    // The samples.
    Profile& p = w.profile;
    p.interval = intervalOf(layout.intervals, w.code);
    const SampleWalk walk(reader, frame, w.freeDive ? layout.freeSlot : layout.normalSlot);
    const EmptyRule empty = w.freeDive ? layout.freeEmpty : layout.normalEmpty;
    w.rows().samples.reserve(size_t(std::min(walk.count(), kMaxRows)));
    for (int i = 0; i < walk.count() && !p.tooManyRows;) {
        const Slot s = walk.at(i);
        // Surface records are tested before the empty rule, in the normal form only; a false
        // return stops the walk, refusing the dive only if tooManyRows was raised or a read
        // strayed.
        if (!w.freeDive && layout.surfaceMarker >= 0 && s[0] == layout.surfaceMarker) {
            if (!layout.surface(w, s))
                break;
            i = walk.nextLine(i);
            continue;
        }
        if (!walk.isEmpty(i, empty)) {
            if (w.freeDive)
                layout.freeSample(w, s);
            else if (layout.switchMarker >= 0 && s[0] == layout.switchMarker)
                layout.gasSwitch(w, s);
            else
                layout.sample(w, s);
        }
        ++i;
    }
    // Returning a fresh refusal drops the rows already built in out.
    if (p.tooManyRows || reader.strayed())
        return refused();

    run(layout.totals, w);
    // The closing hook runs after the rise, so it sees the risen BTIME.
    closeDiveTime(w.rows(), p.elapsed, 0, false);
    run(layout.closing, w);
    return out;
}

void endSeconds(DiveWork& w)
{
    // A byte of 0x75 reads 75 and stores 15; 0 leaves CUSTDATA3 unwritten.
    const int seconds = bcdValue(w.end()[2]);
    if (seconds > 0)
        w.rows().setDive(QStringLiteral("CUSTDATA3"), seconds % 60);
}

void takeEndValues(DiveWork& w, const Field* endPressure)
{
    // Reads the columns the end tables just wrote, so this must run after them; a free dive keeps
    // endPressure 0.
    w.maxDepth = w.rows().diveValue(QStringLiteral("MDEPTH")).toInt();
    w.diveTemp = w.rows().diveValue(QStringLiteral("TEMP")).toInt();
    if (endPressure && !w.freeDive)
        w.endPressure = w.read(*endPressure, w.end());
}

void startValues(DiveWork& w, const Field& startPressure)
{
    const Slot line3 = w.line(3);
    w.headerStart = w.read(startPressure, line3);
    w.rows().setDive(QStringLiteral("SPSI"), int32_t(w.headerStart));
    w.runningTemp = line3[15];
}

int limitDepth(int64_t raw, int limit, int maxDepth)
{
    // Example: raw 450, limit 330, maximum 300 gives 300; raw 200 stays 200.
    return int(std::min<int64_t>(std::min<int64_t>(raw, limit), maxDepth));
}

int gaugeDepthLimit(const DiveWork& w) { return w.mode == 1 ? 401 : 330; }

void limitMaxDepth(DiveWork& w)
{
    DiveRows& rows = w.rows();
    const int maxDepth = rows.diveValue(QStringLiteral("MDEPTH")).toInt();
    rows.setDive(QStringLiteral("MDEPTH"), std::min(maxDepth, gaugeDepthLimit(w)));
}

void roundUpSeconds(DiveWork& w)
{
    DiveRows& rows = w.rows();
    const dao::Variant seconds = rows.diveValue(QStringLiteral("CUSTDATA3"));
    if (!seconds.isNull() && seconds.toInt() > 0)
        rows.setDive(QStringLiteral("BTIME"), rows.diveValue(QStringLiteral("BTIME")).toInt() + 1);
}

void freeDiveSample(DiveWork& w, const Slot& s, const Field& depthField)
{
    Profile& p = w.profile;
    const int depth = limitDepth(w.read(depthField, s), 330, w.maxDepth);
    // The sixteenths come from the low nibble of byte 0.
    SampleRow r = p.freeSample(s, depth, p.fraction(depth, s[0] & 15, w.maxDepth), w.runningTemp);
    // Carried before storing, so later switch rows repeat this sample's values; keepSample raises
    // the row count.
    w.carry(r);
    p.keepSample();
    w.store(std::move(r));
}

SampleRow beginGasSwitch(DiveWork& w, int named, bool lostLink, int gas, int& to)
{
    Profile& p = w.profile;
    SampleRow r;
    r.set(Detail::ORDNO, p.beginSwitch());
    const int left = p.tank;
    // A named tank below 1 keeps the tank in use, so the row is not switched and stores FO2 0.
    to = named >= 1 ? named : left;
    const bool switched = to != left;
    r.set(Detail::SWITCHED, switched);
    r.set(Detail::TANKNO, to);
    r.set(Detail::LOSTLINK, lostLink);
    r.set(Detail::BTIME, int32_t(p.elapsed));
    r.set(Detail::FO2, Profile::switchGas(switched, gas));
    // Settles the left tank's time while tank still names it; the tank in use changes only in
    // endGasSwitch.
    p.leaveTank();
    return r;
}

int64_t switchPressures(DiveWork& w, int left, int to, int64_t oldPressure, int64_t newPressure)
{
    Tanks& t = w.tanks;
    t.end[size_t(left)] = oldPressure;
    // Only the first switch to a tank without a start pressure sets one; for a tank not in use
    // both its start and the row's pressure become 0.
    if (t.start[size_t(to)] == 0) {
        if (!t.on[size_t(to)])
            newPressure = 0;
        t.start[size_t(to)] = newPressure;
    }
    return newPressure;
}

void endGasSwitch(DiveWork& w, SampleRow&& r, int to, int depth)
{
    r.set(Detail::DEPTH, depth);
    w.carried(r);
    w.profile.tank = to;
    w.store(std::move(r));
}

void linkedGasSwitch(DiveWork& w, const Slot& s, const SwitchFields& f, int (*depthOf)(const DiveWork&, int64_t))
{
    const int left = w.profile.tank;
    const bool lostLink = (s[1] >> 3) & 1;
    int to = left;
    SampleRow r = beginGasSwitch(w, int(w.read(f.tank, s)), lostLink, int(w.read(f.gas, s)), to);
    const int64_t oldPressure = w.read(f.oldPressure, s);
    int64_t newPressure = w.read(f.newPressure, s);
    // With the link lost only the left tank's end is kept; the taken tank's start is untouched and
    // the raw new pressure is stored.
    if (lostLink)
        w.tanks.end[size_t(left)] = oldPressure;
    else
        newPressure = switchPressures(w, left, to, oldPressure, newPressure);
    r.set(Detail::OLDEPSI, int32_t(oldPressure));
    r.set(Detail::NEWSPSI, int32_t(newPressure));
    w.runningPressure = newPressure;
    endGasSwitch(w, std::move(r), to, depthOf(w, w.read(f.depth, s)));
}

int runTemperature(DiveWork& w, int step, bool colder)
{
    w.runningTemp += colder ? -step : step;
    // The floor is the dive temperature, at most 255 so the range stays valid: running 72, 5
    // colder, dive 70 gives 70.
    w.runningTemp = std::clamp(w.runningTemp, std::min(w.diveTemp, 255), 255);
    return w.runningTemp;
}

void writeTankFlags(DiveWork& w, bool tank1, bool tank2, bool tank3)
{
    w.tanks.on = {false, tank1, tank2, tank3};
    DiveRows& rows = w.rows();
    rows.setDive(QStringLiteral("TANK1ON"), tank1);
    rows.setDive(QStringLiteral("TANK2ON"), tank2);
    rows.setDive(QStringLiteral("TANK3ON"), tank3);
    rows.setDive(QStringLiteral("RECVON"), !(tank1 || tank2 || tank3));
}

void writeTotals(DiveWork& w)
{
    const Profile& p = w.profile;
    DiveRows& rows = w.rows();
    // AVGDEPTH divides the depth sum by the last row number; a tank's average needs its own
    // samples.
    if (p.elapsed > 0 && p.rowCount > 0) {
        rows.setDive(QStringLiteral("AVGDEPTH"), p.depthSum / p.rowCount);
        for (int t = 1; t <= 3; ++t)
            rows.setDive(QStringLiteral("BTIME%1").arg(t), int32_t(p.tankSeconds[size_t(t)]));
        for (int t = 1; t <= 3; ++t)
            if (p.tankSamples[size_t(t)] > 0)
                rows.setDive(QStringLiteral("AVGDEPTH%1").arg(t),
                             double(p.tankDepthSum[size_t(t)]) / double(p.tankSamples[size_t(t)]));
    }
    // Local copies: the header start raises tank 1's start and the end record's pressure replaces
    // the tank in use's end, leaving w.tanks unchanged.
    std::array<int64_t, 4> start = w.tanks.start;
    std::array<int64_t, 4> end = w.tanks.end;
    start[1] = std::max<int64_t>(w.headerStart, start[1]);
    end[size_t(p.tank)] = w.endPressure;
    const char* startNames[] = {"", "SPSI", "SPSI2", "SPSI3"};
    const char* endNames[] = {"", "EPSI", "EPSI2", "EPSI3"};
    for (int t = 1; t <= 3; ++t) {
        const bool on = w.tanks.on[size_t(t)];
        rows.setDive(QString::fromLatin1(startNames[t]), on ? double(start[size_t(t)]) : 0.0);
        rows.setDive(QString::fromLatin1(endNames[t]), on ? double(end[size_t(t)]) : 0.0);
    }
}

} // namespace decoders::core

/*
 * Shared machinery of the dive decoders. ImageReader reads 16 bytes of each 17-byte line of a
 * memory image and flags any read outside it. checkFrame places a dive index entry's start and end
 * lines in the ring and counts its sample lines, and SampleWalk splits those lines into fixed-size
 * Slots. Field tables turn slots into named dive, settings and sample values, and Profile carries
 * elapsed time, row counts and per-tank seconds and depths while rows are emitted. closeDiveTime
 * raises the dive's time to the elapsed total, and storeDecodedDive stores only dives without a
 * refusal.
 */
#include "decoders/DecoderCore.h"

#include "common/Global_Functions_Models.h"
#include "decoders/DecoderRules.h"

#include <algorithm>

namespace decoders::core {

uint8_t ImageReader::at(int line, int k) const
{
    const qsizetype pos = qsizetype(line) * 17 + k;
    if (line < 0 || k < 0 || k > 15 || pos >= image_.size()) {
        strayed_ = true;
        return 0;
    }
    return uint8_t(image_[pos]);
}

// A slot of size 0 counts as zero.
bool Slot::isZero() const
{
    for (int i = 0; i < size; ++i)
        if ((*this)[i] != 0)
            return false;
    return true;
}

// bcdValue results of 12, 34 and 56 combine into 123456.
int bcd6(uint8_t a, uint8_t b, uint8_t c) { return (bcdValue(a) * 100 + bcdValue(b)) * 100 + bcdValue(c); }

int Frame::line(int k) const { return ringAdd(b, k, ringEnd); }

int Frame::sampleLine(int i) const { return ringAdd(firstSample, i, ringEnd); }

int checkFrame(const DiveIndexEntry& entry, int ringEnd, const ImageReader& image, const FrameRules& rules,
               Frame& frame)
{
    // Resetting first means a refused frame carries nothing over from an earlier dive.
    frame = Frame {};
    frame.b = entry.SA;
    frame.d = entry.EA;
    frame.ringEnd = ringEnd;
    // The ring must hold at least the lines before the first sample, and the image must reach past
    // ringEnd.
    if (ringEnd < RingFirst + rules.firstSampleLine || image.lineCount() <= ringEnd)
        return kUnusable;
    if (!inRing(frame.b, ringEnd) || !inRing(frame.d, ringEnd))
        return kUnusable;
    const bool firstWrapped = frame.b + rules.firstSampleLine > ringEnd;
    // With b <= d the dive can't cross the ring's end; a first sample line
    // that did would make the walk run through the whole ring.
    if (frame.b <= frame.d && firstWrapped)
        return kUnusable;
    // Some rules refuse a dive shorter than its lines before the first sample.
    if (rules.refuseShortFrame && ringDistance(frame.b, frame.d, ringEnd) < rules.firstSampleLine)
        return kUnusable;
    frame.firstSample = frame.line(rules.firstSampleLine);
    // Without a wrap the count is d minus the first sample line and never negative: a first sample
    // at 102 with d at 140 gives 38 lines.
    if (frame.b <= frame.d || firstWrapped)
        frame.sampleLines = std::max(0, frame.d - frame.firstSample);
    else
        frame.sampleLines = ringDistance(frame.firstSample, frame.d, ringEnd);
    return 0;
}

// 4-byte slots give 4 per line, so 38 lines hold 152 samples. 3-byte slots give 5 per line and
// leave the line's last byte unread.
SampleWalk::SampleWalk(const ImageReader& reader, const Frame& frame, int slotBytes)
    : reader_(reader)
    , frame_(frame)
    , slotBytes_(slotBytes)
    , perLine_(16 / slotBytes)
    , count_(frame.sampleLines * perLine_)
{
}

Slot SampleWalk::at(int i) const
{
    return Slot {&reader_, frame_.sampleLine(i / perLine_), (i % perLine_) * slotBytes_, slotBytes_};
}

bool SampleWalk::isEmpty(int i, EmptyRule rule) const
{
    if (!at(i).isZero())
        return false;
    // Under the other rule an all-zero slot counts as empty only when the next slot is zero too,
    // or when it is the last slot.
    if (rule == EmptyRule::Alone || i + 1 >= count_)
        return true;
    return at(i + 1).isZero();
}

int intervalOf(std::span<const IntervalCode> table, int code)
{
    for (const IntervalCode& c : table)
        if (c.code == code)
            return c.seconds;
    // A code missing from the table gives 60 seconds.
    return 60;
}

ModelSet modelBit(int32_t modelCode)
{
    switch (modelCode) {
    case 6866: return kModel6866;
    case 6978: return kModel6978;
    case 6979: return kModel6979;
    case 6865: return kModel6865;
    case 6787: return kModel6787;
    case 6686: return kModel6686;
    case 6766: return kModel6766;
    case 6771: return kModel6771;
    case 6776: return kModel6776;
    // An unlisted model gives 0, so no model-limited field applies to it.
    default: return 0;
    }
}

namespace {

int partValue(const Part& p, const Slot& s)
{
    // A negative byte marks an absent part, read as 0. Shift 4 with mask 0xF on 0x5A gives 5.
    if (p.byte < 0)
        return 0;
    const int v = (s[p.byte] >> p.shift) & p.mask;
    return p.bcd ? bcdValue(uint8_t(v)) : v;
}

} // namespace

int64_t fieldValue(const Field& f, const Slot& s, int32_t modelCode)
{
    // With hi 2, mul 256 and lo 10 the value is 522. Bcd6 replaces it with three bytes from
    // lo.byte, and invert maps nonzero to 0 and 0 to 1, both before scale and add.
    int64_t v = int64_t(partValue(f.hi, s)) * f.mul + partValue(f.lo, s);
    if (f.op == Op::Bcd6)
        v = bcd6(s[f.lo.byte], s[f.lo.byte + 1], s[f.lo.byte + 2]);
    if (f.invert)
        v = v ? 0 : 1;
    v = v * f.scale + f.add;
    // A cap of 0 means no cap, and kCapModelClass caps at the model's class.
    const int64_t cap = f.cap == kCapModelClass ? Global_Functions::GetModelClass(dao::Variant(modelCode)) : f.cap;
    if (f.cap != 0 && v > cap)
        v = cap;
    return v;
}

bool fieldApplies(const Field& f, const FieldContext& c)
{
    // A models mask of 0 applies the field to every model.
    if (f.models != 0 && (f.models & modelBit(c.modelCode)) == 0)
        return false;
    if (f.units == Units::Imperial && c.metric)
        return false;
    if (f.units == Units::Metric && !c.metric)
        return false;
    return true;
}

void applyFields(std::span<const Field> table, const Slot& line, const FieldContext& c, DiveRows& rows)
{
    for (const Field& f : table) {
        if (!fieldApplies(f, c))
            continue;
        dao::Variant value;
        switch (f.op) {
        case Op::Tissue:
            value = tissueValue(line[f.lo.byte], line[f.hi.byte]);
            break;
        case Op::Time:
            value = decoders::timeText(line[f.hi.byte], line[f.lo.byte]);
            break;
        case Op::Pair:
        case Op::Bcd6:
            value = int32_t(fieldValue(f, line, c.modelCode));
            break;
        }
        const QString column = QString::fromLatin1(f.column);
        // A later field naming the same column overwrites the earlier value.
        setColumn(f.target == Target::Dive ? rows.dive : rows.settings, column, value);
    }
}

void applySampleFields(std::span<const SampleField> table, const Slot& slot, int32_t modelCode, SampleRow& row)
{
    // Sample fields always run with metric false, so metric-only fields never apply to them.
    const FieldContext c {modelCode, false};
    for (const SampleField& s : table)
        if (fieldApplies(s.f, c))
            row.set(s.detail, int32_t(fieldValue(s.f, slot, modelCode)));
}

void setColumn(Columns& columns, const QString& name, const dao::Variant& value)
{
    // A name is matched case-insensitively and its first match is replaced. A new name is
    // appended, so columns keep their first order.
    for (auto& [held, v] : columns) {
        if (held.compare(name, Qt::CaseInsensitive) == 0) {
            v = value;
            return;
        }
    }
    columns.emplace_back(name, value);
}

dao::Variant columnValue(const Columns& columns, const QString& name)
{
    for (const auto& [held, v] : columns)
        if (held.compare(name, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

void Profile::raise()
{
    // Past kMaxRows the count stops and tooManyRows is set instead.
    if (rowCount >= kMaxRows)
        tooManyRows = true;
    else
        ++rowCount;
}

int Profile::beginSample()
{
    // The current tank's seconds are the time since the last switch plus what it held before. The
    // returned order number is not counted yet.
    elapsed += interval;
    tankSeconds[size_t(tank)] = elapsed - lastSwitch + tankSecondsAtSwitch[size_t(tank)];
    return rowCount + 1;
}

SampleRow Profile::sampleRow(bool onTank)
{
    SampleRow r;
    r.set(Detail::ORDNO, onTank ? beginSample() : rowCount + 1);
    if (!onTank)
        elapsed += interval;
    r.set(Detail::SWITCHED, false);
    r.set(Detail::BTIME, int32_t(elapsed));
    return r;
}

SampleRow Profile::freeSample(const Slot& s, int depth, int sixteenths, int temp)
{
    SampleRow r = sampleRow(false);
    r.set(Detail::TANKNO, 0);
    // The top nibble of byte 3, held to kFreeViolation; reaching it marks a violation. NTIME takes
    // byte 3's low two bits as its high byte: 0x21 and 0x10 give 272.
    const int tlbg = std::min(s[3] >> 4, kFreeViolation);
    const bool violation = tlbg == kFreeViolation;
    r.set(Detail::TLBG, tlbg);
    r.set(Detail::VSTATUS, violation ? 1 : 0);
    r.set(Detail::O2BG, violation ? kFreeViolation : 0);
    r.set(Detail::NEWSPSI, 0);
    r.set(Detail::VARI, 0);
    r.set(Detail::DEPTH, depth);
    r.set(Detail::FO2, sixteenths);
    countDepth(depth, false);
    r.set(Detail::NTIME, 256 * (s[3] & 3) + s[2]);
    r.set(Detail::SDEPTH, 0);
    r.set(Detail::LOSTLINK, false);
    r.set(Detail::ATRM, 0);
    r.set(Detail::TEMP, temp);
    return r;
}

int Profile::beginSwitch()
{
    // The first switch raises nothing while no rows exist.
    if (rowCount > 0)
        raise();
    return rowCount;
}

void Profile::leaveTank()
{
    const size_t t = size_t(tank);
    // Folds the time on the current tank into its held total, so the next tank counts from this
    // point.
    tankSeconds[t] = elapsed - lastSwitch + tankSecondsAtSwitch[t];
    tankSecondsAtSwitch[t] = tankSeconds[t];
    lastSwitch = elapsed;
}

void Profile::skipNumber()
{
    if (rowCount > 0)
        raise();
}

int Profile::surfaceRow()
{
    elapsed += interval;
    raise();
    return rowCount;
}

void Profile::countDepth(int depth, bool perTank)
{
    depthSum += depth;
    if (perTank) {
        tankDepthSum[size_t(tank)] += depth;
        ++tankSamples[size_t(tank)];
    }
}

int Profile::fraction(int depth, int sixteenths, int maxDepth)
{
    // Depth 30 with 8 sixteenths notes 30.5. Once the deepest depth passes maxDepth, the fraction
    // becomes 0.
    noteDepth(depth + sixteenths / 16.0);
    return deepest > maxDepth ? 0 : sixteenths;
}

void Carried::take(const SampleRow& r)
{
    // Keeps these values of one row so give can copy them onto a later row.
    tlbg = r.get(Detail::TLBG).toInt();
    o2bg = r.get(Detail::O2BG).toInt();
    vari = r.get(Detail::VARI).toInt();
    ntime = r.get(Detail::NTIME).toInt();
    sdepth = r.get(Detail::SDEPTH).toInt();
}

void Carried::give(SampleRow& r) const
{
    r.set(Detail::TLBG, tlbg);
    r.set(Detail::O2BG, o2bg);
    r.set(Detail::VARI, vari);
    r.set(Detail::NTIME, ntime);
    r.set(Detail::SDEPTH, sdepth);
}

void closeDiveTime(DiveRows& rows, int64_t elapsed, int secondsDefault, bool keepUnwrittenSeconds)
{
    const int64_t minutes = elapsed / 60;
    const int64_t seconds = elapsed % 60;
    // BTIME is only ever raised: an elapsed 125 s means 2 minutes and 5 seconds.
    if (rows.diveValue(QStringLiteral("BTIME")).toLongLong() < minutes)
        rows.setDive(QStringLiteral("BTIME"), int32_t(minutes));
    const dao::Variant written = rows.diveValue(QStringLiteral("CUSTDATA3"));
    // An unwritten CUSTDATA3 stays null when keepUnwrittenSeconds is set. Otherwise secondsDefault
    // stands in for it in the comparison.
    if (written.isNull() && keepUnwrittenSeconds)
        return;
    const int64_t held = written.isNull() ? secondsDefault : written.toLongLong();
    if (held < seconds)
        rows.setDive(QStringLiteral("CUSTDATA3"), int32_t(seconds));
}

} // namespace decoders::core

namespace decoders {

int32_t storeDecodedDive(const DecodedDive& dive, const Placement& placement)
{
    // A refused dive has no rows to store: storing them would leave a blank
    // dive in the log.
    if (dive.refusal != 0)
        return 0;
    return storeDive(dive.rows, placement);
}

} // namespace decoders

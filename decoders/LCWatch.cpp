/*
 * Decodes one dive of this watch family from the device image into DiveRows, reading every field
 * by hand instead of through a core layout. LCWatch_ConvertData checks the frame and picks normal
 * or free-dive handling from DiveMode. It then fills the dive columns from the end record and
 * lines b+1 and b+2, builds the settings snapshot and runs a Walk over each non-empty sample slot.
 * Walk carries state from slot to slot: the current tank, the last ordinary row's values for the
 * next switch row, the second gas and whether any free sample flagged a violation. Any refusal
 * returns a result that holds only kUnusable.
 */
#include "decoders/LCWatch.h"

#include "common/Global_Functions_Models.h"
#include "decoders/DecoderRules.h"

#include <algorithm>

namespace decoders {

namespace {

using core::bit;
using core::kUnusable;

// Samples from b+4; b to d must hold the three header lines after b.
constexpr core::FrameRules kFrame {4, true};

// The dive's header lines and end record as the image holds them.
struct Lines {
    const core::ImageReader* reader = nullptr;
    core::Frame frame;
    uint8_t at(int line, int k) const { return reader->at(line, k); }
    // header reads line b and end reads line d of the checked frame.
    uint8_t header(int k) const { return at(frame.b, k); }
    uint8_t end(int k) const { return at(frame.d, k); }
};

// The high byte supplies the upper eight bits and the low byte's top nibble the last four. For
// example, lo 0x50 and hi 0x14 give 20 * 16 + 5 = 325.
int twelveBit(uint8_t lo, uint8_t hi) { return hi * 16 + (lo >> 4); }
// Little-endian; for example, lo 0x10 and hi 0x01 give 272.
int sixteenBit(uint8_t lo, uint8_t hi) { return hi * 256 + lo; }

// The model class serves as the cap for MAXNIBG and TLBG.
int barGraphMax(int32_t modelCode)
{
    return Global_Functions::GetModelClass(dao::Variant(modelCode));
}

// Bits 0 to 4 and 6, 7 of header byte 8 are the same in both layouts.
void commonUnitBits(Columns& s, uint8_t b8)
{
    s.emplace_back(QStringLiteral("HOUR"), bit(b8, 0));
    s.emplace_back(QStringLiteral("AUDIBLEALARM"), bit(b8, 1));
    s.emplace_back(QStringLiteral("RECEIVER"), bit(b8, 2));
    s.emplace_back(QStringLiteral("UNITS"), bit(b8, 3));
    s.emplace_back(QStringLiteral("FO2"), bit(b8, 4));
}

// Builds the snapshot for the non-free modes. The metric flag chooses between the imperial columns
// and the _M columns, and code is stored as DIVESAMPLE.
Columns normalSnapshot(const Lines& l, int code, int32_t modelCode)
{
    Columns s;
    const uint8_t b8 = l.header(8);
    const bool metric = bit(b8, 3) == 1;
    s.emplace_back(QStringLiteral("DIVESAMPLE"), code);
    commonUnitBits(s, b8);
    s.emplace_back(QStringLiteral("DEEPSTOP"), bit(b8, 5));
    s.emplace_back(QStringLiteral("CONSERVE"), bit(b8, 6));
    s.emplace_back(QStringLiteral("WATER"), bit(b8, 7));
    // Bit 5 of byte 14 sets DATES to 16; otherwise DATES is 0.
    s.emplace_back(QStringLiteral("DATES"), bit(l.header(14), 5) ? 16 : 0);
    s.emplace_back(metric ? QStringLiteral("MAXDEPTH_M") : QStringLiteral("MAXDEPTH"),
                   twelveBit(l.header(0), l.header(1)));
    // The low nibble of byte 3 gives the hundreds, and bcdValue of byte 2 is added to it.
    s.emplace_back(QStringLiteral("EDT"), 100 * (l.header(3) & 15) + bcdValue(l.header(2)));
    // Metric pressures are 12-bit readings; imperial ones use all 16 bits, clamped by
    // clampSmallInt.
    if (metric) {
        s.emplace_back(QStringLiteral("TURNPSI_M"), twelveBit(l.header(4), l.header(5)));
        s.emplace_back(QStringLiteral("ENDPSI_M"), twelveBit(l.header(6), l.header(7)));
    } else {
        s.emplace_back(QStringLiteral("TURNPSI"), clampSmallInt(sixteenBit(l.header(4), l.header(5))));
        s.emplace_back(QStringLiteral("ENDPSI"), clampSmallInt(sixteenBit(l.header(6), l.header(7))));
    }
    // The low nibble of byte 9, capped by the model class.
    s.emplace_back(QStringLiteral("MAXNIBG"), std::min(l.header(9) & 15, barGraphMax(modelCode)));
    s.emplace_back(QStringLiteral("DTR"), bcdValue(l.header(10)));
    s.emplace_back(QStringLiteral("PO2"), l.header(11));
    s.emplace_back(QStringLiteral("BACKLIGHT"), l.header(12));
    const uint8_t b13 = l.header(13);
    s.emplace_back(QStringLiteral("SAFETYTIME"), b13 & 15);
    // Metric safety depth adds 3 to the high nibble of byte 13; imperial safety depth takes the
    // nibble as it is.
    if (metric)
        s.emplace_back(QStringLiteral("SAFETYDEPTH_M"), (b13 >> 4) + 3);
    else
        s.emplace_back(QStringLiteral("SAFETYDEPTH"), b13 >> 4);
    s.emplace_back(QStringLiteral("TMT23USE"), bit(l.header(14), 0));
    return s;
}

// In free dives, bit 5 of byte 8 is GAUGE instead of DEEPSTOP, and three depth alarms from bytes 0
// to 5 replace EDT and the pressures; bytes 6 and 7 are not read.
Columns freeSnapshot(const Lines& l, int32_t modelCode)
{
    Columns s;
    const uint8_t b8 = l.header(8);
    const bool metric = bit(b8, 3) == 1;
    commonUnitBits(s, b8);
    s.emplace_back(QStringLiteral("GAUGE"), bit(b8, 5));
    s.emplace_back(QStringLiteral("CONSERVE"), bit(b8, 6));
    s.emplace_back(QStringLiteral("WATER"), bit(b8, 7));
    const uint8_t b14 = l.header(14);
    s.emplace_back(QStringLiteral("DEPTH1ALARM"), bit(b14, 1));
    s.emplace_back(QStringLiteral("DEPTH2ALARM"), bit(b14, 2));
    s.emplace_back(QStringLiteral("DEPTH3ALARM"), bit(b14, 3));
    // Alarm n reads bytes 2n and 2n+1; for example, alarm 2 reads bytes 2 and 3. Metric values
    // take 16 bits, imperial values 12.
    for (int n = 0; n < 3; ++n) {
        const uint8_t lo = l.header(2 * n);
        const uint8_t hi = l.header(2 * n + 1);
        const QString column = QStringLiteral("MAXDEPTH%1").arg(n + 1);
        if (metric)
            s.emplace_back(column + QStringLiteral("_M"), clampSmallInt(sixteenBit(lo, hi)));
        else
            s.emplace_back(column, twelveBit(lo, hi));
    }
    s.emplace_back(QStringLiteral("MAXNIBG"), std::min(l.header(9) & 15, barGraphMax(modelCode)));
    s.emplace_back(QStringLiteral("DTR"), bcdValue(l.header(10)));
    s.emplace_back(QStringLiteral("PO2"), l.header(11));
    s.emplace_back(QStringLiteral("BACKLIGHT"), l.header(12));
    s.emplace_back(QStringLiteral("SAFETYTIME"), l.header(13) & 15);
    // Unlike in normalSnapshot, SAFETYDEPTH goes to the same column with no offset in both unit
    // systems.
    s.emplace_back(QStringLiteral("SAFETYDEPTH"), l.header(13) >> 4);
    return s;
}

int detail(const SampleRow& row, Detail column) { return row.get(column).toInt(); }

// The walk over the profile samples and what it carries from slot to slot.
struct Walk {
    int mode = 0;
    // This default is replaced by the dive's model code before any slot is read.
    int32_t modelCode = 6865;
    int maxDepth = 0;          // MDEPTH of the dive row, capped
    int startTemp = 0;
    // This default is replaced by the model class before any slot is read.
    int tlbgMax = 5;

    core::Profile profile;
    int previousTank = 1;
    core::Carried last;
    int gas2 = 0;
    bool violation = false;

    // Caps by model and mode first, then by the end record's maximum, so no sample row is deeper
    // than the dive's MDEPTH.
    int depthOf(int raw) const { return std::min(capDepth(raw, modelCode, mode), maxDepth); }

    void ordinary(const core::Slot& b, std::vector<SampleRow>& rows)
    {
        SampleRow r = profile.sampleRow(false);
        // TLBG is capped by the model class, while O2BG and VARI are capped at 5.
        const int tlbg = std::min(b[0] & 15, tlbgMax);
        const int o2bg = std::min((b[0] >> 4) & 7, 5);
        const int vari = std::min(b[1] & 15, 5);
        r.set(Detail::TLBG, tlbg);
        r.set(Detail::O2BG, o2bg);
        r.set(Detail::VARI, vari);
        // The low five bits of byte 3 supply the high part and the top nibble of byte 2 the low
        // four bits. For example, 0x03 and 0x40 give 52.
        const int depth = depthOf(16 * (b[3] & 31) + (b[2] >> 4));
        r.set(Detail::DEPTH, depth);
        profile.countDepth(depth, false);
        // The profile derives FO2 from this depth, the low nibble of byte 2 and the dive's
        // maximum.
        r.set(Detail::FO2, profile.fraction(depth, b[2] & 15, maxDepth));
        // NTIME puts the low nibble of byte 5 above byte 4; SDEPTH takes bits 4 to 6 of byte 5 in
        // steps of 10.
        const int ntime = 256 * (b[5] & 15) + b[4];
        const int sdepth = 10 * ((b[5] >> 4) & 7);
        r.set(Detail::NTIME, ntime);
        r.set(Detail::SDEPTH, sdepth);
        r.set(Detail::TEMP, b[6]);
        r.set(Detail::VSTATUS, b[7]);
        // Keeps this row's values so that the next switch row can be given them.
        last.take(r);
        profile.keepSample();
        rows.push_back(std::move(r));
    }

    void tankSwitch(const core::Slot& b, std::vector<SampleRow>& rows)
    {
        SampleRow r;
        // Switch rows take their ORDNO from beginSwitch, not from sampleRow.
        r.set(Detail::ORDNO, profile.beginSwitch());
        int& tank = profile.tank;
        const int t = b[1] & 3;
        // A tank field of 0 keeps the current tank.
        if (t >= 1)
            tank = t;
        const bool switched = tank != previousTank;
        r.set(Detail::SWITCHED, switched);
        r.set(Detail::TANKNO, tank);
        r.set(Detail::BTIME, int32_t(profile.elapsed));
        r.set(Detail::OLDEPSI, 0);
        r.set(Detail::NEWSPSI, 0);
        const int gas = b[6] & 127;
        r.set(Detail::FO2, core::Profile::switchGas(switched, gas));
        // A 9-bit depth: the top bit of byte 6 above byte 7. The low seven bits of byte 6 hold the
        // gas.
        const int depth = depthOf(256 * (b[6] >> 7) + b[7]);
        profile.noteDepth(depth);
        // Only a switch onto tank 2 records its gas, for FO2GAS2.
        if (switched && tank == 2)
            gas2 = gas;
        r.set(Detail::DEPTH, depth);
        last.give(r);
        // Set after give, so TEMP is the start temperature whatever give wrote.
        r.set(Detail::TEMP, startTemp);
        previousTank = tank;
        rows.push_back(std::move(r));
    }

    void freeSample(const core::Slot& b, std::vector<SampleRow>& rows)
    {
        // Byte 1 supplies the high bits and the top nibble of byte 0 the low four; the low nibble
        // of byte 0 goes to the profile.
        const int depth = depthOf(16 * b[1] + (b[0] >> 4));
        SampleRow r = profile.freeSample(b, depth, b[0] & 15, startTemp);
        // Once any free sample has VSTATUS 1, the flag stays set for the rest of the walk.
        violation = violation || detail(r, Detail::VSTATUS) == 1;
        profile.keepSample();
        rows.push_back(std::move(r));
    }
};

} // namespace

// Free dives always use 1. Codes 0, 1 and 2 map to 2, 15 and 30, and any other code maps to 60.
int sampleInterval(int code, bool freeDive)
{
    if (freeDive)
        return 1;
    switch (code) {
    case 0: return 2;
    case 1: return 15;
    case 2: return 30;
    default: return 60;
    }
}

int capDepth(int depth, int32_t modelCode, int mode)
{
    // For modelCode 6787 outside mode 0, any depth over 400 becomes 401; every other case caps at
    // 330.
    if (modelCode == 6787 && mode != 0)
        return depth > 400 ? 401 : depth;
    return std::min(depth, 330);
}

DecodedDive LCWatch_ConvertData(const QByteArray& image, const DeviceDive& dive)
{
    DecodedDive out;
    const DiveIndexEntry& e = dive.entry;
    const core::ImageReader reader(image);
    Lines l;
    l.reader = &reader;
    // Any nonzero result from checkFrame refuses the dive before the header is read.
    if (core::checkFrame(e, dive.ringEnd, reader, kFrame, l.frame) != 0) {
        out.refusal = kUnusable;
        return out;
    }
    const int mode = e.DiveMode;
    const bool freeDive = mode == 2;
    // Free dives store 16 as their code. Other modes read the code from header byte 15 and refuse
    // 16 or more, which keeps it in 0 to 15.
    int code = 16;
    if (!freeDive) {
        code = l.header(15);
        if (code >= 16) {
            out.refusal = kUnusable;
            return out;
        }
    }

    DiveRows& rows = out.rows;
    // DATATYPE places the mode above a 1; for example, mode 2 gives 33.
    rows.dive = {
        {QStringLiteral("DIVENO"), int(e.DiveNo)},
        {QStringLiteral("MODELID"), dive.modelCode},
        {QStringLiteral("MODELSERNO"), dive.serial},
        {QStringLiteral("FIRMWAREREV"), dive.firmwareRev},
        {QStringLiteral("DIVEDATE"), e.DiveDate},
        {QStringLiteral("DIVETIME"), e.DiveTime},
        {QStringLiteral("DATATYPE"), 16 * mode + 1},
        {QStringLiteral("CUSTDATA5"), 10},
        {QStringLiteral("GAUGEDIVE"), mode == 1},
        {QStringLiteral("SNAPSHOT"), code},
    };
    rows.snapshot = uint8_t(code);
    rows.settings = freeDive ? freeSnapshot(l, dive.modelCode) : normalSnapshot(l, code, dive.modelCode);

    // End record.
    const int btime = 60 * (l.end(1) & 15) + bcdValue(l.end(0));
    rows.setDive(QStringLiteral("BTIME"), btime);
    const int seconds = bcdValue(l.end(2));
    // CUSTDATA3 is written only for nonzero seconds, so 0 leaves the table's default.
    if (seconds > 0)
        rows.setDive(QStringLiteral("CUSTDATA3"), seconds % 60);
    rows.setDive(QStringLiteral("VIOLATION"), bit(l.end(1), 7));
    // End byte 5 supplies the high bits and the top nibble of byte 4 the low four, masked to nine
    // bits before capDepth. For example, 0x21 and 0x30 give 531 & 511 = 19.
    const int maxDepth = capDepth((16 * l.end(5) + (l.end(4) >> 4)) & 511, dive.modelCode, mode);
    rows.setDive(QStringLiteral("MDEPTH"), maxDepth);
    rows.setDive(QStringLiteral("TDEPTH"), l.end(4) & 15);
    const int temp = l.end(6);
    // The single end-record temperature fills all four temperature columns as well as rows.temp.
    for (const char* column : {"TEMP", "MINIMUM", "AIR", "SURFACE"})
        rows.setDive(QString::fromLatin1(column), temp);
    rows.temp = temp;
    if (freeDive) {
        rows.setDive(QStringLiteral("CUSTDATA1"), l.end(8));
        rows.setDive(QStringLiteral("CUSTDATA2"), l.end(9));
    } else {
        rows.setDive(QStringLiteral("VARI"), std::min(l.end(7) >> 4, 5));
        rows.setDive(QStringLiteral("DECOMDIVE"), bit(l.end(10), 7));
    }

    // Lines b+1 and b+2, in ring order.
    const int b1 = l.frame.line(1);
    const int b2 = l.frame.line(2);
    // N1 to N8 come from byte pairs 0-1 through 14-15 of line b+1.
    for (int n = 0; n < 8; ++n)
        rows.setDive(QStringLiteral("N%1").arg(n + 1), tissueValue(l.at(b1, 2 * n), l.at(b1, 2 * n + 1)));
    rows.setDive(QStringLiteral("N9"), tissueValue(l.at(b2, 0), l.at(b2, 1)));
    rows.setDive(QStringLiteral("N10"), tissueValue(l.at(b2, 2), l.at(b2, 3)));
    rows.setDive(QStringLiteral("OTUD"), 16 * l.at(b2, 5) + l.at(b2, 4));
    rows.setDive(QStringLiteral("OTUS"), 16 * l.at(b2, 7) + l.at(b2, 6));
    rows.setDive(QStringLiteral("STIME"), timeText(l.at(b2, 9), l.at(b2, 8)));
    rows.setDive(QStringLiteral("FO2"), l.at(b2, 12));

    // The samples: lines b+4 up to the end record, in ring order.
    Walk w;
    w.profile.interval = sampleInterval(code, freeDive);
    w.mode = mode;
    w.modelCode = dive.modelCode;
    w.maxDepth = maxDepth;
    // Byte 15 of line b+2 is the temperature that every switch row and free sample gets.
    w.startTemp = l.at(b2, 15);
    w.tlbgMax = barGraphMax(dive.modelCode);
    // Slots are 4 bytes in free dives and 8 in other modes.
    const core::SampleWalk walk(reader, l.frame, freeDive ? 4 : 8);
    rows.samples.reserve(size_t(walk.count()));
    for (int i = 0; i < walk.count(); ++i) {
        if (walk.isEmpty(i, core::EmptyRule::Alone))
            continue;
        const core::Slot slot = walk.at(i);
        if (freeDive)
            w.freeSample(slot, rows.samples);
        else if (slot[0] == 0xAA)
            w.tankSwitch(slot, rows.samples);
        else
            w.ordinary(slot, rows.samples);
    }
    // Too many rows, or a read past the image, discards everything decoded so far and leaves only
    // the refusal.
    if (w.profile.tooManyRows || reader.strayed()) {
        out = DecodedDive {};
        out.refusal = kUnusable;
        return out;
    }

    // Summary. The divisor is the last ORDNO written, which counts the
    // switch rows after the first sample too.
    const core::Profile& p = w.profile;
    if (p.elapsed > 0 && p.rowCount > 0)
        rows.setDive(QStringLiteral("AVGDEPTH"), p.depthSum / p.rowCount);
    // Stays 0 when no switch reached tank 2.
    rows.setDive(QStringLiteral("FO2GAS2"), w.gas2);
    for (const char* column : {"SPSI", "SPSI2", "SPSI3", "EPSI", "EPSI2", "EPSI3"})
        rows.setDive(QString::fromLatin1(column), 0);
    // Minutes and seconds are raised each on its own; seconds the end record
    // left unwritten stay so.
    core::closeDiveTime(rows, p.elapsed, 0, true);
    // Runs after closeDiveTime and only raises VIOLATION, so the end record's bit is never
    // cleared.
    if (w.violation)
        rows.setDive(QStringLiteral("VIOLATION"), 1);
    return out;
}

} // namespace decoders

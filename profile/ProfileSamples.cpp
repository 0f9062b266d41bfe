/*
 * Loads a dive's stored samples, turns them into the per-sample arrays the graph draws from and
 * the tab-separated text rows of the sample table, and decides which of the table's 15 columns
 * show. DiveInfo::current gathers the dive's settings from the shared current-dive record, with
 * the dive list's current row taking over data type, snapshot and maximum depth. readSamples gives
 * rows in ORDNO order; needsTimeRepair and repairTimes replace their times by SampleTimes' rule.
 * buildProfile clears the ProfileTable and refills it from such rows. layoutColumns and
 * showDl7Columns work on the form's widths.
 */
#include "profile/ProfileSamples.h"

#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "logdb/SampleTimes.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace profile {

using Global_Functions::GetText;

namespace {

bool modelIn(int32_t model, std::initializer_list<int32_t> ids)
{
    // A linear search; an empty list never matches.
    return std::find(ids.begin(), ids.end(), model) != ids.end();
}

// The columns read here hold numbers; one its writer left unset reads as 0,
// and so does text or bytes another program left in it, as the rest of the
// view reads such a value.
double num(const dao::Variant& v)
{
    // Any non-number, unset value included, reads 0.
    return v.isNumber() ? v.toDouble() : 0;
}

double num(const dao::Recordset& rs, const QString& column)
{
    return num(rs.value(column));
}

// A whole number of the current dive's copy, by the same rule; one beyond
// 32 bits is held at the nearer end.
int32_t wholeOf(const dao::Variant& v)
{
    // NaN and both infinities read 0 rather than being held at an end.
    const double d = num(v);
    return std::isfinite(d) ? basic::clampedWhole<int32_t>(d) : 0;
}

int32_t whole(const dao::Recordset& rs, const QString& column)
{
    return wholeOf(rs.value(column));
}

bool flag(const dao::Recordset& rs, const QString& column)
{
    // Any non-zero number is true; a non-number reads 0 and so is false.
    return num(rs, column) != 0;
}

uint8_t toByte(double v)
{
    // Rounded with basic::RoundHalfEven, then held to 0..255, so 300 gives 255 and -4 gives 0.
    return uint8_t(std::clamp(basic::RoundHalfEven(v), 0.0, 255.0));
}

// The run time's integer division: both sides rounded to whole numbers first.
int64_t intDiv(double a, double b)
{
    const auto d = basic::clampedWhole<int64_t>(b);
    const auto n = basic::clampedWhole<int64_t>(a);
    // Truncates toward zero after both sides are rounded. A divisor of 0, and the one quotient
    // that overflows int64 (its minimum over -1), give 0. Example: intDiv(20 * 3, 10) = 60 / 10 =
    // 6.
    return d == 0 || (d == -1 && n == std::numeric_limits<int64_t>::min()) ? 0 : n / d;
}

QString fmt(double value, const char* pattern)
{
    return Global_Functions::shownNumber(value, QString::fromLatin1(pattern));
}

// A stored number as the run time shows it, with the regional separator.
QString plain(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // With 'g' and 15 digits, 10 shows as "10" and 2.5 as "2,5" in a locale with a decimal comma.
    return locale.toString(value, 'g', 15);
}

QString twoDigits(int64_t v)
{
    // Tens digit then units digit, so 7 gives "07"; meant for 0 to 99.
    return QString::number(v / 10) + QString::number(v % 10);
}

// "h:mm" of a time in minutes.
QString minutesText(int32_t minutes)
{
    // Example: 125 gives "2:05".
    return QString::number(minutes / 60) + QLatin1Char(':') + twoDigits(minutes % 60);
}

} // namespace

DiveInfo DiveInfo::current()
{
    DiveInfo d;
    const CurrentDiveRecord& c = CurrentDive;
    d.diveId = CurrentDiveID;
    d.modelId = c.CurrentModelID;
    d.dataType = c.CurrentDataType;
    // wholeDataType starts as the dive record's type and is replaced below when the list has a
    // current row.
    d.wholeDataType = c.CurrentDataType;
    d.isNormal = c.IsNormalDive;
    d.isGauge = c.IsGaugeDive;
    d.isFree = c.IsFreeDive;
    d.snapshot = c.SNAPSHOT;
    d.maxDepthFt = num(c.MaxDepthFt);
    d.fo2 = wholeOf(c.FO2);
    d.fo2Gas2 = wholeOf(c.FO2GAS2);
    d.fo2Gas3 = wholeOf(c.FO2GAS3);
    d.tankOn = {c.TANK1ON, c.TANK2ON, c.TANK3ON};
    d.recvOn = c.RECVON;
    // The list's own row is what the view was asked to show.
    if (DiveListRs && !DiveListRs->eof() && !DiveListRs->bof()) {
        const dao::Recordset& rs = *DiveListRs;
        // The row's depth is MDEPTH plus TDEPTH in sixteenths: 100 and 8 give 100.5.
        d.wholeDataType = toByte(num(rs, QStringLiteral("DATATYPE")));
        d.snapshot = toByte(num(rs, QStringLiteral("SNAPSHOT")));
        d.maxDepthFt = num(rs, QStringLiteral("MDEPTH")) + num(rs, QStringLiteral("TDEPTH")) / 16.0;
    }
    return d;
}

void ProfileTable::clear()
{
    // allocate(0) still leaves two zeroed entries in each array.
    allocate(0);
    SampleCount = 0;
    MaxDepthTime = 0;
    DiveMaxDepth = 0;
    HasTankData = false;
    rows.clear();
    column1Caption.clear();
    column9Caption.clear();
}

void ProfileTable::allocate(size_t count)
{
    // Two entries beyond the samples stay 0, so reading the entry past the last sample gives depth
    // 0, the surface.
    const size_t n = count + 2;
    DepthArr.assign(n, 0);
    TimeArr.assign(n, 0);
    VariArr.assign(n, 0);
    AtrArr.assign(n, 0);
    TempArr.assign(n, 0);
    PressureArr.assign(n, 0);
    LostLinkArr.assign(n, 0);
    StopDepthArr.assign(n, 0);
    TankArr.assign(n, 0);
    VstatusBits.assign(n, 0);
}

std::vector<SampleRow> readSamples(dao::Database& db, int32_t diveId)
{
    // Leaves the query in the shared SqlText and its recordset in the shared WorkRs.
    SqlText = QStringLiteral("Select * from DIVEDETAILS where DIVEID = ") + QString::number(diveId) +
              QStringLiteral(" ORDER BY ORDNO ASC;");
    WorkRs = db.openRecordset(SqlText);
    dao::Recordset& rs = *WorkRs;
    std::vector<SampleRow> rows;
    // A negative record count reserves nothing instead of a huge size.
    rows.reserve(size_t(std::max(0L, rs.recordCount())));
    // Each column goes through whole, num or flag, so a non-number field reads 0.
    while (!rs.eof()) {
        SampleRow r;
        r.BTIME = whole(rs, QStringLiteral("BTIME"));
        r.DEPTH = num(rs, QStringLiteral("DEPTH"));
        r.FO2 = whole(rs, QStringLiteral("FO2"));
        r.SWITCHED = flag(rs, QStringLiteral("SWITCHED"));
        r.TANKNO = whole(rs, QStringLiteral("TANKNO"));
        r.NEWSPSI = num(rs, QStringLiteral("NEWSPSI"));
        r.TEMP = num(rs, QStringLiteral("TEMP"));
        r.ATRM = whole(rs, QStringLiteral("ATRM"));
        r.VARI = whole(rs, QStringLiteral("VARI"));
        r.VSTATUS = whole(rs, QStringLiteral("VSTATUS"));
        r.NTIME = whole(rs, QStringLiteral("NTIME"));
        r.SDEPTH = num(rs, QStringLiteral("SDEPTH"));
        r.LOSTLINK = flag(rs, QStringLiteral("LOSTLINK"));
        r.TLBG = whole(rs, QStringLiteral("TLBG"));
        r.O2BG = whole(rs, QStringLiteral("O2BG"));
        rows.push_back(r);
        rs.moveNext();
    }
    return rows;
}

bool needsTimeRepair(const DiveInfo& dive, const std::vector<SampleRow>& rows)
{
    std::vector<int32_t> times;
    times.reserve(rows.size());
    for (const SampleRow& r : rows)
        times.push_back(r.BTIME);
    // SampleTimes decides from the model, the free-dive flag, the snapshot and the stored times.
    return SampleTimes::needsRepair(dive.modelId, dive.isFree, dive.snapshot, times);
}

void repairTimes(dao::Database& db, int32_t diveId, std::vector<SampleRow>& rows)
{
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].BTIME = SampleTimes::repairedTime(i);
    SampleTimes::repair(db, diveId);
}

// Spreads each run of equal times evenly up to the next different time. Example: 10, 10, 10, 16
// gives n = 3 and becomes 10, 12, 14, 16. A run that reaches count is left as it is, since there
// is no later time to spread toward.
void ResamplingTime(std::vector<int32_t>& times, int32_t count)
{
    int32_t i = 0;
    while (i < count) {
        int32_t j = i + 1;
        while (j < count && times[size_t(j)] == times[size_t(i)])
            ++j;
        const int32_t n = j - i;
        if (n >= 2 && j < count) {
            // The arithmetic is done in 64 bits so (next - t) * k cannot overflow.
            const int64_t t = times[size_t(i)];
            const int64_t next = times[size_t(j)];
            for (int32_t k = 0; k < n; ++k)
                times[size_t(i + k)] = int32_t(t + ((next - t) * k) / n);
        }
        i = j;
    }
}

int32_t findMaxDepthTime(const ProfileTable& table, double deepestStoredFt)
{
    // The stored deepest depth is converted the same way as DepthArr, so the first sample at or
    // below it matches; 0 when no sample reaches it.
    const float deepest = Global_Functions::ShowDepth(deepestStoredFt);
    for (int32_t k = 0; k < table.SampleCount; ++k)
        if (table.DepthArr[size_t(k)] >= deepest)
            return table.TimeArr[size_t(k)];
    return 0;
}

bool IsViolationDive(int32_t modelId, int value)
{
    // Only bit 0 of value counts, and only for the listed models.
    return modelIn(modelId, {6787, 6865, 6866, 6978, 6979}) && (value & 1) != 0;
}

QString To_Gas(int tank, int32_t fo2, int32_t fo2Gas2)
{
    int32_t pct = 0;
    // Tank 1 uses fo2, tank 2 fo2Gas2; any other tank gives an empty text. Below 21 percent reads
    // "AIR"; 32 gives "32% O2".
    if (tank == 1)
        pct = fo2;
    else if (tank == 2)
        pct = fo2Gas2;
    else
        return QString();
    if (pct < 21)
        return QStringLiteral("AIR");
    return QString::number(pct) + QStringLiteral("% O2");
}

void buildProfile(const std::vector<SampleRow>& rows, const DiveInfo& dive, bool hasPressure, bool hasTemperature,
                  ProfileTable& t)
{
    const bool dl7 = dive.dl7();
    const bool imperial = UnitSystem == 1;
    const QString unitWord = imperial ? QStringLiteral(" FT") : QStringLiteral(" M");
    const QString na = GetText(633);
    const int32_t model = dive.modelId;
    const bool o2Class2 = Global_Functions::GetO2Class(dao::Variant(model)) == 2;
    const bool tankModel = modelIn(model, {6866, 6979});
    const bool gasByTank = dl7 || modelIn(model, {6866, 6978, 6979});
    const int ascentParam = ModelGraphParams[AscentBarSegments];
    const int tissueFirst = ModelGraphParams[TissueBarSegments];
    const QString text178 = GetText(178);

    // clear comes before allocate; k advances only for kept rows, so it never passes rows.size()
    // and both spare entries stay behind it.
    t.clear();
    t.allocate(rows.size());
    t.rows.reserve(qsizetype(rows.size()));
    t.DiveMaxDepth = dive.maxDepthFt;
    const float maxShown = Global_Functions::ShowDepth(dive.maxDepthFt);

    size_t first = 0;
    if (!dl7) {
        if (modelIn(model, {6685, 6686, 6687, 6766, 6771, 6772, 6866, 6978, 6979})) {
            t.column9Caption = GetText(112);
            t.HasTankData = !dive.isFree;
        } else {
            t.column9Caption = GetText(735);
        }
        t.column1Caption = dive.isFree ? GetText(667) + QStringLiteral(" (") + GetText(518) + QStringLiteral(")")
                                       : GetText(243);
        // Outside DL7, a first row marked SWITCHED is left out of the table.
        if (!rows.empty() && rows.front().SWITCHED)
            first = 1;
    } else {
        // A DL7 dive gets the captions of the form, whatever dive came before.
        t.column1Caption = GetText(243);
        t.column9Caption = GetText(735);
        t.HasTankData = hasPressure;
    }

    double deepestStored = 0;
    // Taken from the raw DEPTH of every row, including a skipped first row and rows dropped for
    // going back in time.
    for (const SampleRow& r : rows)
        deepestStored = std::max(deepestStored, r.DEPTH);

    size_t k = 0;
    int32_t previousTime = 0;
    int previousTank = 1;
    int32_t gas = 0;
    QStringList cells;
    for (size_t ri = first; ri < rows.size(); ++ri) {
        const SampleRow& r = rows[ri];
        // A row earlier than the last accepted one is dropped; equal times are kept.
        if (r.BTIME < previousTime)
            continue;
        previousTime = r.BTIME;

        // On rows not marked SWITCHED, FO2 adds sixteenths to the depth: DEPTH 30 and FO2 8 give
        // 30.5 before conversion. The result is held at the dive's shown maximum.
        float depth = Global_Functions::ShowDepth(r.SWITCHED ? r.DEPTH : r.DEPTH + r.FO2 / 16.0);
        if (depth > maxShown)
            depth = maxShown;
        t.DepthArr[k] = depth;
        t.TimeArr[k] = r.BTIME;
        // VARI's low four bits are the ascent value, and its higher bits extend ATRM by 256 each:
        // ATRM 20 with VARI 53 gives VariArr 5 and AtrArr 20 + 3 * 256 = 788.
        t.VariArr[k] = uint8_t(r.VARI & 15);
        t.AtrArr[k] = r.ATRM + (r.VARI / 16) * 256;
        t.TempArr[k] = toByte(r.TEMP);
        t.PressureArr[k] = float(r.NEWSPSI);
        t.LostLinkArr[k] = 0;
        t.StopDepthArr[k] = toByte(r.SDEPTH);
        t.TankArr[k] = toByte(r.TANKNO);
        t.VstatusBits[k] = toByte(r.VSTATUS);

        const bool tankOn = dive.tankIsOn(r.TANKNO);
        const QString nd = minutesText(r.NTIME);
        const int64_t sdValue = imperial ? 0 : intDiv(r.SDEPTH * 3, 10);
        // Metric stop depth is SDEPTH * 3 / 10 truncated, so 20 gives "6 M"; imperial shows the
        // stored number unchanged.
        const QString sd = (imperial ? plain(r.SDEPTH) : QString::number(sdValue)) + unitWord;

        cells.clear();
        // 1 elapsed time
        if (dive.isFree)
            cells << QString::number(r.BTIME);
        else
            cells << QString::number(r.BTIME / 3600) + QLatin1Char(':') + twoDigits((r.BTIME % 3600) / 60);
        // 2 depth
        if (r.DEPTH < 330 || ((dive.isGauge || dive.isFree) && r.DEPTH < 660))
            cells << fmt(depth, imperial ? "##0" : "##0.0") + unitWord;
        else
            cells << QStringLiteral("---") + unitWord;
        // 3, 4 bar graphs
        cells << QString::number(r.TLBG) << QString::number(r.O2BG);
        // 5, 6 tank and pressure
        const QString pressure = fmt(Global_Functions::ShowPressure(double(t.PressureArr[k])), "###0") +
                                 (imperial ? QStringLiteral(" PSI") : QStringLiteral(" BAR"));
        if (dl7) {
            if (hasPressure)
                cells << QString::number(r.TANKNO) << pressure;
            else
                cells << na << na;
        } else if (tankModel) {
            if (tankOn) {
                cells << QString::number(r.TANKNO) << pressure;
            } else {
                cells << na << na;
                // One sample with its tank off clears HasTankData for the whole dive and zeroes
                // that sample's pressure.
                t.HasTankData = false;
                t.PressureArr[k] = 0;
            }
        } else if (model == 6978) {
            cells << QString::number(r.TANKNO) << QString();
        } else {
            cells << na << na;
        }
        // 7 oxygen partial pressure
        if (gasByTank) {
            // gas starts at 0 and keeps its last value when TANKNO is not 1, 2 or 3.
            if (r.TANKNO == 1)
                gas = dive.fo2;
            else if (r.TANKNO == 2)
                gas = dive.fo2Gas2;
            else if (r.TANKNO == 3)
                gas = dive.fo2Gas3;
        } else {
            gas = dive.fo2;
        }
        if (dive.isNormal && gas > 20) {
            // Oxygen percent times ambient pressure: gas 32 at 20 m gives 32 * 3 = 96, shown as
            // "0.96".
            const double po2 = imperial ? gas * (double(depth) + 33) / 33 : gas * (double(depth) / 10 + 1);
            cells << fmt(po2 / 100, "0.00");
        } else {
            cells << (dive.isFree ? na : QString());
        }
        // 8 ascent rate
        if (dl7 || dive.isFree)
            cells << na;
        else
            cells << Global_Functions::AscentRateText(dao::Variant(ascentParam), dao::Variant(r.VARI & 15),
                                                      dao::Variant(int(SampleDepthUnit)), dao::Variant(r.DEPTH));
        // 9 air time
        if (dl7)
            cells << na;
        else if (o2Class2)
            cells << (tankOn ? fmt(t.AtrArr[k] / 60, "#0") + QLatin1Char(':') + fmt(t.AtrArr[k] % 60, "00") : na);
        else
            cells << Global_Functions::RangeText(dao::Variant(t.AtrArr[k]));
        // 10, 11, 12 no-stop time, decompression time, stop depth
        if (dl7)
            cells << na << na << sd;
        else if (dive.isFree)
            cells << nd << na << na;
        else if (dive.isGauge)
            cells << na << na << na;
        else if (r.SDEPTH == 0)
            cells << nd << QStringLiteral("0:00") << sd;
        else
            cells << QStringLiteral("0:00") << nd << sd;
        // 13 temperature
        if (dl7 && !hasTemperature)
            cells << na;
        else if (imperial)
            cells << plain(r.TEMP) + QStringLiteral(" F");
        else
            cells << fmt(Global_Functions::FahrenheitToCelsius(r.TEMP), "##0.0") + QStringLiteral(" C");
        // 14 transmitter link
        const auto linkText = [&] {
            // LostLinkArr is set only when this text is actually used, so a lost link in a sample
            // whose column shows the na text leaves the entry 0.
            if (r.LOSTLINK) {
                t.LostLinkArr[k] = 1;
                return GetText(388);
            }
            return GetText(380);
        };
        if (dl7)
            cells << na;
        else if (tankModel)
            cells << ((!dive.isNormal && !dive.isGauge) || !tankOn ? na : linkText());
        else if (dive.recvOn && (dive.tankOn[0] || dive.tankOn[1] || dive.tankOn[2]))
            cells << linkText();
        else
            cells << na;
        // 15 dive status or gas switch
        if (r.SWITCHED && r.BTIME > 0) {
            if (!dl7 && modelIn(model, {6978, 6865}))
                cells << GetText(823) + QLatin1Char(' ') + QString::number(previousTank) + QStringLiteral(" (") +
                             To_Gas(previousTank, dive.fo2, dive.fo2Gas2) + QStringLiteral(") ") + GetText(824) +
                             QLatin1Char(' ') + QString::number(r.TANKNO) + QStringLiteral(" (") +
                             To_Gas(r.TANKNO, dive.fo2, dive.fo2Gas2) + QLatin1Char(')');
            else
                cells << GetText(553) + QLatin1Char(' ') + QString::number(previousTank) + QLatin1Char(' ') +
                             GetText(554) + QLatin1Char(' ') + QString::number(r.TANKNO);
            previousTank = r.TANKNO;
        } else if (dive.isFree && !dl7) {
            // On free dives the text appears once TLBG reaches the tissue bar's first segment
            // count; a count of 0 never shows it.
            cells << (tissueFirst > 0 && r.TLBG >= tissueFirst ? GetText(601) : QString());
        } else if (r.VSTATUS > 0) {
            const QString status =
                Global_Functions::O2Text(dao::Variant(r.VSTATUS), dao::Variant(int(SampleDepthUnit)));
            // The status that equals text 178 is hidden while the sample has no stop depth.
            cells << (status == text178 && r.SDEPTH == 0 ? QString() : status);
        } else {
            cells << (r.SDEPTH > 0 ? text178 : QString());
        }

        // The entry is not counted, so the next kept row overwrites it.
        if (dl7 && t.TimeArr[k] == 0 && t.DepthArr[k] == 0) {
            // Neither shown nor kept: the next row takes this entry.
            t.LostLinkArr[k] = 0;
            continue;
        }
        t.rows << cells.join(QLatin1Char('\t'));
        ++k;
    }
    // Entries past the kept samples read 0, also those a dropped DL7 row wrote.
    for (size_t i = k; i < t.TimeArr.size(); ++i) {
        // Clears the tail so entries past SampleCount read 0, as the graph expects.
        t.DepthArr[i] = 0;
        t.TimeArr[i] = 0;
        t.VariArr[i] = 0;
        t.AtrArr[i] = 0;
        t.TempArr[i] = 0;
        t.PressureArr[i] = 0;
        t.LostLinkArr[i] = 0;
        t.StopDepthArr[i] = 0;
        t.TankArr[i] = 0;
        t.VstatusBits[i] = 0;
    }
    t.SampleCount = int32_t(k);
    // Only snapshots above 3 have equal times spread out, and only among kept samples.
    if (dive.snapshot > 3)
        ResamplingTime(t.TimeArr, t.SampleCount);
    // Found after resampling, so it is the time the graph shows for the deepest sample.
    t.MaxDepthTime = findMaxDepthTime(t, deepestStored);
}

ColumnLayout layoutColumns(const DiveInfo& dive, const std::array<int, 15>& formWidths)
{
    ColumnLayout l;
    // Columns are numbered 1 to 15 and map to index c - 1; show restores a form width and hide
    // sets the width to 0.
    l.widths = formWidths;
    l.column5Caption = GetText(560);
    const auto show = [&](std::initializer_list<int> cols) {
        for (int c : cols)
            l.widths[size_t(c - 1)] = formWidths[size_t(c - 1)];
    };
    const auto hide = [&](std::initializer_list<int> cols) {
        for (int c : cols)
            l.widths[size_t(c - 1)] = 0;
    };
    const bool o2Class2 = Global_Functions::GetO2Class(dao::Variant(dive.modelId)) == 2;
    if (dive.dl7()) {
        l.hasPressure = false;
        l.hasTemperature = false;
        // DL7 keeps columns 1, 2, 7, 12 and 15 until showDl7Columns adds pressure and temperature.
        hide({3, 4, 5, 6, 8, 9, 10, 11, 13, 14});
    } else if (o2Class2 && !dive.isFree) {
        l.hasPressure = true;
        l.hasTemperature = true;
        show({3, 4, 5, 6, 8, 9, 11, 12, 13, 14});
        if (dive.isGauge)
            hide({3, 4, 11, 10, 12});
    } else if (o2Class2) {
        l.hasPressure = false;
        l.hasTemperature = false;
        show({3});
        // Free dives of this class keep only columns 1, 2, 3 and 15.
        hide({4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14});
    } else {
        if (dive.modelId == 6978 || dive.modelId == 6979)
            hide({4});
        else
            show({4});
        // Only model 6978 keeps column 5, under caption 825.
        if (dive.modelId == 6978)
            l.column5Caption = GetText(825);
        else
            hide({5});
        hide({6, 9, 14});
        l.hasPressure = false;
        l.hasTemperature = true;
    }
    return l;
}

void showDl7Columns(ColumnLayout& l, const std::array<int, 15>& formWidths, bool pressures, bool temperatures)
{
    if (pressures) {
        // Indices 4 and 5 are columns 5 and 6, tank and pressure; index 12 is column 13,
        // temperature. A false flag hides nothing.
        l.widths[4] = formWidths[4];
        l.widths[5] = formWidths[5];
        l.hasPressure = true;
    }
    if (temperatures) {
        l.widths[12] = formWidths[12];
        l.hasTemperature = true;
    }
}

} // namespace profile

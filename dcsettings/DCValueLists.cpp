/*
 * Builds the settings editor's value lists and the pending row from widget-free values. Each list
 * function fills a Builder with entry texts and their numbers, then selects the entry that the
 * working value's own arithmetic gives, and place falls back to the nearest value when that
 * arithmetic misses. Functions that take an int& also correct the caller's working value, so the
 * value that gets saved matches the entry shown. pendingRow reads an EditorState snapshot by
 * control name, writes the depths of the shown unit back into it, holds the pressures to their
 * ranges and returns the columns in write order.
 */
#include "dcsettings/DCValueLists.h"

#include "common/Global_Functions_GasSwitch.h"
#include "common/base/Global_Functions_Dates.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace DCValueLists {

namespace {

// The entry the working value's own arithmetic points at when that lies
// inside the list, else the entry nearest in value.
int place(int position, const std::vector<double>& values, double v)
{
    if (position >= 0 && position < int(values.size()))
        return position;
    // Ties keep the earlier entry because the comparison is strict. With an empty list the loop
    // never runs and -1 comes back.
    int best = 0;
    for (int i = 1; i < int(values.size()); ++i)
        if (std::fabs(values[size_t(i)] - v) < std::fabs(values[size_t(best)] - v))
            best = i;
    return values.empty() ? -1 : best;
}

// The entry texts and their numeric values stay in step, one value per entry, so place can search
// the list by value.
struct Builder {
    List list;
    std::vector<double> values;
    void add(const QString& text, double value)
    {
        list.entries << text;
        values.push_back(value);
    }
    void range(int from, int to, int step, const QString& suffix)
    {
        // The end value is included when it lies on the step: range(30, 330, 10) gives 31 entries,
        // 30 through 330.
        for (int v = from; v <= to; v += step)
            add(QString::number(v) + suffix, v);
    }
    List at(int position, double v)
    {
        list.position = place(position, values, v);
        return list;
    }
};

// Zero-padded to two digits: 5 gives "05". It is used for minutes, date parts and the PO2
// decimals.
QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

const QString Ft = QStringLiteral(" FT");
const QString M = QStringLiteral(" M");

} // namespace

// Takes one optional sign, then digits and at most one point, and stops at the first other
// character. "15 Secs" gives 15, "1.40" gives 1.4, "1.2.3" gives 1.2 and "OFF" gives 0.
double leadingNumber(const QString& text)
{
    const QString t = text.trimmed();
    int end = 0;
    bool digits = false, point = false;
    if (end < t.size() && (t[end] == QLatin1Char('-') || t[end] == QLatin1Char('+')))
        ++end;
    for (; end < t.size(); ++end) {
        if (t[end].isDigit())
            digits = true;
        else if (t[end] == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    // Without a digit a prefix such as "-" or "+." returns 0 instead of being parsed.
    return digits ? t.left(end).toDouble() : 0.0;
}

// With the off entry first, every depth entry moves one position later. Imperial with off: feet 0
// selects entry 0, and feet 100 selects (100-30)/10+1 = 8, the "100 FT" entry. Feet is not clamped
// here, so a value outside the list falls to the nearest-value search.
List maxDepth(int model, bool imperial, int& feet, int& metres, const QString& offText)
{
    Builder b;
    const bool off = model == 6866;
    if (off)
        b.add(offText, 0);
    if (imperial) {
        b.range(30, 330, 10, Ft);
        if (off)
            return b.at(feet == 0 ? 0 : (feet - 30) / 10 + 1, feet);
        // The clamp keeps the arithmetic on an entry: feet 335 becomes 330, which is position 30.
        feet = std::clamp(feet, 30, 330);
        return b.at((feet - 30) / 10, feet);
    }
    b.range(10, 100, 1, M);
    if (off) {
        // Metres 0 keeps the off entry. Any other value is clamped, and the +1 shift from the off
        // entry makes 10 m position 1.
        if (metres == 0)
            return b.at(0, 0);
        metres = std::clamp(metres, 10, 100);
        return b.at(metres - 9, metres);
    }
    metres = std::clamp(metres, 10, 100);
    // On these models the metric build also holds feet to 30..330, so the stored feet column stays
    // in range.
    feet = std::clamp(feet, 30, 330);
    return b.at(metres - 10, metres);
}

// Entry 0 is "OFF" with value 0, so pressures start at position 1: 1000 PSI is 1 and 3000 PSI is
// 9. A value outside the range becomes 0, which selects OFF.
List turnPressure(bool imperial, int& psi, int& bar)
{
    Builder b;
    b.add(QStringLiteral("OFF"), 0);
    if (imperial) {
        b.range(1000, 3000, 250, QStringLiteral(" PSI"));
        if (psi >= 1 && psi <= 3000)
            return b.at((psi - 1000) / 250 + 1, psi);
        psi = 0;
        return b.at(0, 0);
    }
    b.range(70, 205, 5, QStringLiteral(" BAR"));
    if (bar >= 1 && bar <= 205)
        return b.at((bar - 70) / 5 + 1, bar);
    bar = 0;
    return b.at(0, 0);
}

// There is no off entry, so the position is direct: 300 PSI is 0 and 1500 PSI is 12. A zeroed
// value shows the lowest entry.
List endPressure(bool imperial, int& psi, int& bar)
{
    Builder b;
    if (imperial) {
        b.range(300, 1500, 100, QStringLiteral(" PSI"));
        if (psi >= 1 && psi <= 1500)
            return b.at((psi - 300) / 100, psi);
        psi = 0;
        return b.at(0, 0);
    }
    b.range(20, 105, 5, QStringLiteral(" BAR"));
    if (bar >= 1 && bar <= 105)
        return b.at((bar - 20) / 5, bar);
    bar = 0;
    return b.at(0, 0);
}

// Imperial example {0, 20, 50}: alarm 1 becomes 30, alarm 2 is not deeper so it becomes 40, and
// alarm 3 stays at 50. The lists are then 30..310, 40..320 and 50..330.
std::array<List, 3> freeDepthLists(bool imperial, FreeDepths& d)
{
    std::array<List, 3> out;
    if (imperial) {
        auto& f = d.feet;
        if (f[0] == 0)
            f[0] = 30;
        f[0] = std::min(f[0], 310.0);
        if (f[1] <= f[0])
            f[1] = f[0] + 10;
        f[1] = std::min(f[1], 320.0);
        if (f[2] <= f[1])
            f[2] = f[1] + 10;
        f[2] = std::min(f[2], 330.0);
        const int last[] = { 310, 320, 330 };
        for (int k = 0; k < 3; ++k) {
            Builder b;
            // Each later list starts one step past the alarm before it, so no pick can be
            // shallower than that alarm.
            const double first = k == 0 ? 30 : f[size_t(k - 1)] + 10;
            for (double v = first; v <= last[k]; v += 10)
                b.add(QString::number(v) + Ft, v);
            // A feet value off the 10-foot grid truncates downward: first 30 and value 45 give
            // position 1, the "40 FT" entry.
            out[size_t(k)] = b.at(int((f[size_t(k)] - first) / 10), f[size_t(k)]);
        }
        return out;
    }
    auto& m = d.metres;
    // Same chain in 1 m steps. Unlike the feet, any value below 10 is raised, not only 0.
    if (m[0] < 10)
        m[0] = 10;
    m[0] = std::min(m[0], 98);
    if (m[0] >= m[1])
        m[1] = m[0] + 1;
    m[1] = std::min(m[1], 99);
    if (m[1] >= m[2])
        m[2] = m[1] + 1;
    m[2] = std::min(m[2], 100);
    const int last[] = { 98, 99, 100 };
    for (int k = 0; k < 3; ++k) {
        Builder b;
        const int first = k == 0 ? 10 : m[size_t(k - 1)] + 1;
        b.range(first, last[k], 1, M);
        out[size_t(k)] = b.at(m[size_t(k)] - first, m[size_t(k)]);
    }
    return out;
}

// Recomputing every list pushes the later alarms deeper when needed. Metric {20, 21, 22} with 30
// picked for alarm 1 becomes {30, 31, 32}.
std::array<List, 3> pickFreeDepth(bool imperial, FreeDepths& d, int k, double value)
{
    if (imperial)
        d.feet[size_t(k)] = value;
    else
        d.metres[size_t(k)] = int(std::lround(value));
    return freeDepthLists(imperial, d);
}

// EDT is stored as hours*100+minutes. 130 gives hour position 1, and its 30 minutes give minute
// position 6.
List edtHours(int edt)
{
    Builder b;
    for (int h = 0; h <= 3; ++h)
        b.add(QString::number(h), h);
    return b.at(edt / 100, edt / 100);
}

List edtMinutes(int edt)
{
    Builder b;
    for (int m = 0; m <= 55; m += 5)
        b.add(two(m), m);
    // Minutes off the 5-minute step truncate: 132 gives 32/5 = 6, the "30" entry.
    return b.at((edt % 100) / 5, edt % 100);
}

// Three hours forces 0 minutes and zero hours forces at least 10, so picks stay within 0:10..3:00.
int edtMinutesAfterPick(int hours, int minutes)
{
    if (hours == 3 && minutes > 0)
        minutes = 0;
    if (hours == 0 && minutes < 10)
        minutes = 10;
    return minutes;
}

// A value above 20 is held to 20. A negative value is left as it is, and place selects "00" as the
// nearest entry.
List timeRemaining(int& dtr)
{
    Builder b;
    for (int n = 0; n <= 20; ++n)
        b.add(two(n), n);
    if (dtr > 20)
        dtr = 20;
    return b.at(dtr, dtr);
}

List po2(int& value)
{
    Builder b;
    // n = 140 gives "1" + "." + "40" = "1.40", with value 140.
    for (int n = 120; n <= 160; n += 10)
        b.add(QString::number(n / 100) + QLatin1Char('.') + two(n % 100), n);
    // Only low values are raised. A value above 160 stays and selects "1.60" as the nearest entry.
    if (value < 120)
        value = 120;
    return b.at((value - 120) / 10, value);
}

List backLight(int& code)
{
    Builder b;
    b.add(QStringLiteral("0"), 0);
    b.add(QStringLiteral("5"), 1);
    b.add(QStringLiteral("10"), 2);
    // A code above 2 becomes 1, the "5" entry.
    if (code > 2)
        code = 1;
    return b.at(code, code);
}

// A code outside 0..3 is not corrected and falls to the nearest value.
List sampleRate(int code)
{
    Builder b;
    b.add(QStringLiteral("2  Secs"), 0);
    b.add(QStringLiteral("15 Secs"), 1);
    b.add(QStringLiteral("30 Secs"), 2);
    b.add(QStringLiteral("60 Secs"), 3);
    return b.at(code, code);
}

// -1 gives 255 and 23 stays 23. altTimeFromByte reverses this, so 255 gives back -1.
int altTimeToByte(int shown) { return (shown + 256) & 0xFF; }

int altTimeFromByte(int stored) { return stored >= 128 ? stored - 256 : stored; }

// Only the computer-clock branch sets setClockRequested. The typed branch fills the texts only,
// with a two-digit year (2024 gives 24) and ":00" seconds appended. A typed "14:05" becomes
// "14:05:00".
ClockRequest clockRequest(bool useComputerClock, const QDate& picker, const QString& typedTime, bool twelveHour,
                          const QString& amPm, const QDateTime& now)
{
    ClockRequest r;
    if (useComputerClock) {
        r.setClockRequested = true;
        r.dateText = now.date().toString(QStringLiteral("MM/dd/yy"));
        r.timeText = now.time().toString(QStringLiteral("HH:mm:ss"));
        return r;
    }
    r.dateText = two(picker.month()) + QLatin1Char('/') + two(picker.day()) + QLatin1Char('/') + two(picker.year() % 2000);
    const QString entered = twelveHour ? Global_Functions::To24Hour(typedTime, amPm) : typedTime;
    r.timeText = entered + QStringLiteral(":00");
    return r;
}

// A pair name that is missing reads as an unchecked box, and a missing list position reads as -1.
std::vector<std::pair<QString, dao::Variant>> pendingRow(EditorState& st)
{
    auto box = [&](const char* pair, int i) {
        const auto it = st.pairs.find(QString::fromLatin1(pair));
        return it != st.pairs.end() && it->second[size_t(i)] ? 1 : 0;
    };
    auto text = [&](const QString& name) {
        const auto it = st.texts.find(name);
        return it == st.texts.end() ? QString() : it->second;
    };
    auto number = [&](const QString& name) { return leadingNumber(text(name)); };
    auto position = [&](const char* name) {
        const auto it = st.positions.find(QString::fromLatin1(name));
        return it == st.positions.end() ? -1 : it->second;
    };
    const bool morvo = st.model == 6978;
    const bool sellix = st.model == 6866;
    // Imperial when box 0 of Unit_Opt is checked, while the UNITS column stores box 1.
    const bool imperial = box("Unit_Opt", 0) == 1;

    // Only the shown unit's depths are read back from the list texts: "100 FT" gives 100. The
    // other unit's values pass through unchanged.
    for (int k = 0; k < 3; ++k) {
        const double v = number(QStringLiteral("FreeMaxDepth(%1)").arg(k));
        if (imperial)
            st.freeDepths.feet[size_t(k)] = v;
        else
            st.freeDepths.metres[size_t(k)] = int(std::lrint(v));
    }
    (imperial ? st.maxDepthFeet : st.maxDepthMetres) = int(std::lrint(number(QStringLiteral("MaxDepthOpt"))));
    // Position 0 is OFF, so both units become 0. Otherwise, out-of-range values become 0.
    if (position("TurnPSIOpt") == 0) {
        st.turnPsi = 0;
        st.turnBar = 0;
    } else {
        if (st.turnPsi > 3000 || st.turnPsi < 0)
            st.turnPsi = 0;
        if (st.turnBar > 205 || st.turnBar < 0)
            st.turnBar = 0;
    }
    // Position 0 is the lowest entry, so both units take 300 PSI and 20 BAR. Values outside the
    // range take the same floors.
    if (position("EndPSIOpt") == 0) {
        st.endPsi = 300;
        st.endBar = 20;
    } else {
        if (st.endPsi > 1500 || st.endPsi < 300)
            st.endPsi = 300;
        if (st.endBar > 105 || st.endBar < 20)
            st.endBar = 20;
    }
    // Tank ids are read only for model 6866: the text "123" gives 123. Every other model stores 0.
    auto tid = [&](int i) { return sellix ? int(number(QStringLiteral("TIDTxt(%1)").arg(i))) : 0; };
    // EDT joins the list texts "1" and "30" into 130, and PO2 "1.40" becomes 140. DATES keeps
    // Date_Opt box 1 in bit 0 and adds 16 for safety-stop box 0.
    std::vector<std::pair<QString, dao::Variant>> v {
        { "ALTTIME", altTimeToByte(st.altTime) },
        { "DEEPSTOP", box("DeepStop_Opt", 0) },
        { "HOUR", box("Hour_Opt", 1) },
        { "AUDIBLEALARM", box("Audible_Opt", 1) },
        { "FO2", box("FO2_Opt", Global_Functions::GasSwitchInverted(st.model) ? 0 : 1) },
        { "WATER", box("Water_Opt", sellix ? 1 : 0) },
        { "RECEIVER", box("Receiver_Opt", 1) },
        { "UNITS", box("Unit_Opt", 1) },
        { "GAUGE", box("Gauge_Opt", 1) },
        { "CONSERVE", box("Conserve_Opt", 0) },
        { "MAXDEPTH", st.maxDepthFeet },
        { "EDT", int(100 * number(QStringLiteral("EDTOpt(0)")) + number(QStringLiteral("EDTOpt(1)"))) },
        { "TURNPSI", st.turnPsi },
        { "TURNPSI_M", st.turnBar },
        { "ENDPSI", st.endPsi },
        { "ENDPSI_M", st.endBar },
        { "MAXNIBG", int(number(QStringLiteral("NiBGOpt"))) },
        { "DTR", int(number(QStringLiteral("DTROpt"))) },
        { "PO2", int(std::lrint(100 * number(QStringLiteral("MaxPO2Opt")))) },
        { "BACKLIGHT", position("BackLiteOpt") },
        { "DATES", box("Date_Opt", 1) + 16 * box("SafetyStopONOFF_Opt", 0) },
        { "DIVESAMPLE", position("SampleRateOpt") },
        { "TANK1ON", sellix ? box("Tank1_Opt", 1) : 0 },
        { "TANK2ON", sellix ? box("Tank2_Opt", 1) : 0 },
        { "TANK3ON", sellix ? box("Tank3_Opt", 1) : 0 },
        { "TID1", tid(0) },
        { "TID2", tid(1) },
        { "TID3", tid(2) },
        { "SYSTEMCLOCK", st.check1 ? 1 : 0 },
        { "MAXDEPTH_M", st.maxDepthMetres },
        { "EDTALARM", box("EDTALARM_Opt", 0) },
        { "MAXDEPTH1", st.freeDepths.feet[0] },
        { "MAXDEPTH2", st.freeDepths.feet[1] },
        { "MAXDEPTH3", st.freeDepths.feet[2] },
        { "MAXDEPTH1_M", st.freeDepths.metres[0] },
        { "MAXDEPTH2_M", st.freeDepths.metres[1] },
        { "MAXDEPTH3_M", st.freeDepths.metres[2] },
        { "DEPTH1ALARM", box("Depth1_Opt", 0) },
        { "DEPTH2ALARM", box("Depth2_Opt", 0) },
        { "DEPTH3ALARM", box("Depth3_Opt", 0) },
    };
    // Only model 6978 gets RESERVED3: Default_Opt box 1 plus 8 times DUAL_Opt box 1, so both
    // checked gives 9.
    if (morvo)
        v.push_back({ QStringLiteral("RESERVED3"), box("Default_Opt", 1) + 8 * box("DUAL_Opt", 1) });
    return v;
}

// Model 6866 gives two characters with codes 68 and 66.
QString firmwareCode(int model)
{
    return QStringLiteral("Korvane") + QChar(model / 100) + QChar(model % 100);
}

// "XX" is tested on the untrimmed text, and the sizes after trimming. " 2B " gives "2B.00", an
// empty text gives "1A.00", and longer texts are kept as they are.
QString firmwareVersion(const QString& firmwareText)
{
    QString v = firmwareText.trimmed();
    if (firmwareText.contains(QStringLiteral("XX"), Qt::CaseInsensitive))
        v = QStringLiteral("1A.00");
    if (v.size() == 2)
        v += QStringLiteral(".00");
    if (v.size() < 2)
        v = QStringLiteral("1A.00");
    return v;
}

// Spaces in the title become '+'. Language index 2 gives 6000. The fields are the code, the
// version, 0, the language number, 1, the title and the email.
QString kindlerCommandLine(const QString& code, const QString& firmwareText, int languageIndex, const QString& title,
                           const QString& email)
{
    QString t = title;
    t.replace(QLatin1Char(' '), QLatin1Char('+'));
    return code + QLatin1Char(' ') + firmwareVersion(firmwareText) + QStringLiteral(" 0 ")
        + QString::number(1000 * languageIndex + 4000) + QStringLiteral(" 1 ") + t + QLatin1Char(' ') + email;
}

} // namespace DCValueLists

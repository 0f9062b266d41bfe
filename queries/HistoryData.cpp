#include "queries/HistoryData.h"

#include "common/MaxDepth.h"
#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Units.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"

#include <cmath>

namespace history {

namespace {

// The gas of a row in SQL: a tank whose time or consumption is Null gives
// Null, which counts as 0.
const char* const kGasSql = "IFNULL(BTIME1 * AIRCONSUMP / 60.0, 0) + IFNULL(BTIME2 * AIRCONSUMP2 / 60.0, 0)"
                            " + IFNULL(BTIME3 * AIRCONSUMP3 / 60.0, 0)";

// Only numbers a time or a depth can be count as extremes: SQL ranks a text
// above every number, so one dive another program wrote text into would
// otherwise be the deepest and longest of the log, and the view could show
// none of them. The deepest dive is the one of the greatest whole depth,
// its sixteenths of a foot included, as every view shows it.
#define KB_NUMBER(c) "CASE WHEN typeof(" c ") IN ('integer', 'real') AND " c " BETWEEN -9e18 AND 9e18 THEN " c " END"
QString extremesSql()
{
    return QStringLiteral("Select MAX(%1) as MAXDEPTH, MAX(" KB_NUMBER("BTIME") ") as MAXBTIME, MIN(" KB_NUMBER(
                              "BTIME") ") as MINBTIME, MAX(" KB_NUMBER("TEMP") ") as MAXTEMP, MIN(" KB_NUMBER("TEMP")
                              ") as MINIMUMTEMP, MAX(" KB_NUMBER("VISIBILITY") ") as GOODVISIBLE, MIN(" KB_NUMBER(
                                  "VISIBILITY") ") as BADVISIBLE from DIVEDATA ;")
        .arg(maxDepth::sql());
}
#undef KB_NUMBER

// The column each extreme compares, by extreme.
QString extremeColumn(int extreme)
{
    static const char* const columns[ExtremeCount] = {nullptr, "BTIME", "BTIME", "TEMP", "TEMP", "VISIBILITY",
                                                      "VISIBILITY"};
    return extreme == Deepest ? maxDepth::sql() : QString::fromLatin1(columns[extreme]);
}

void add(Totals& t, long long count, const dao::Variant& minutes, double gas)
{
    t.count += count;
    if (!minutes.isNull())
        t.minutes += minutes.toLongLong();
    t.gas += gas;
}

QString storedText(const dao::Variant& value, const QLocale& locale)
{
    return Global_Functions::detail::runtimeNumberText(value, QString(locale.decimalPoint()));
}

} // namespace

std::optional<YearMonth> yearMonthOf(const QString& storedDate)
{
    if (storedDate.isEmpty())
        return std::nullopt;
    YearMonth ym;
    // "9e99" is a number too: held within the range, it names no month.
    ym.year = basic::clampedFix<int>(basic::Val(basic::Mid(storedDate, 1, 4)));
    ym.month = basic::clampedFix<int>(basic::Val(basic::Mid(storedDate, 6, 2)));
    return ym;
}

bool inLastSixMonths(const YearMonth& dive, const QDate& today)
{
    const int Y = today.year();
    const int M = today.month();
    if (M > 6)
        return dive.year == Y && dive.month >= M - 6 && dive.month <= M;
    return (dive.year == Y - 1 && dive.month >= M + 6) || (dive.year == Y && dive.month <= M);
}

bool inLastTwelveMonths(const YearMonth& dive, const QDate& today)
{
    const int Y = today.year();
    const int M = today.month();
    return (dive.year == Y && dive.month <= M) || (dive.year == Y - 1 && dive.month >= M);
}

double diveGas(const std::array<dao::Variant, 3>& tankSeconds, const std::array<dao::Variant, 3>& sac)
{
    double gas = 0;
    for (size_t k = 0; k < 3; ++k) {
        if (tankSeconds[k].isNull() || sac[k].isNull())
            continue;
        gas += tankSeconds[k].toDouble() * sac[k].toDouble() / 60.0;
    }
    return gas;
}

Statistics readStatistics(dao::Database& db, const QDate& today)
{
    // The periods depend on the year and month alone, so the log is read as
    // one row per month rather than one per dive.
    const QString sql = QStringLiteral("Select substr(DIVEDATE, 1, 4), substr(DIVEDATE, 6, 2), COUNT(DIVEID), "
                                       "SUM(BTIME), SUM(%1) from DIVEDATA group by 1, 2")
                            .arg(QLatin1String(kGasSql));
    Statistics s;
    dao::RecordsetPtr rs = db.openRecordset(sql, dao::RecordsetType::Snapshot);
    bool anyMinutes = false;
    long long allMinutes = 0;
    double allGas = 0;
    for (; !rs->eof(); rs->moveNext()) {
        const long long count = rs->value(2).toLongLong();
        const dao::Variant minutes = rs->value(3);
        const double gas = rs->value(4).toDoubleOr(0);
        s.allCount += count;
        if (!minutes.isNull()) {
            anyMinutes = true;
            allMinutes += minutes.toLongLong();
        }
        allGas += gas;
        const dao::Variant year = rs->value(0);
        if (year.isNull())
            continue;
        const auto ym = yearMonthOf(year.toString() + QStringLiteral("/") + rs->value(1).toStringOr(QString()));
        if (!ym || year.toString().isEmpty())
            continue;
        if (inLastSixMonths(*ym, today))
            add(s.sixMonths, count, minutes, gas);
        if (inLastTwelveMonths(*ym, today))
            add(s.twelveMonths, count, minutes, gas);
    }
    if (anyMinutes)
        s.allMinutes = allMinutes;
    if (s.allCount > 0)
        s.allGas = allGas;
    return s;
}

QString totalTimeText(long long minutes)
{
    return basic::Format(double(minutes / 60), QStringLiteral("####0")) + QStringLiteral(":")
        + basic::Format(double(minutes % 60), QStringLiteral("00"));
}

QString gasText(double cubicFeet, uint8_t unitSystem, const QLocale& locale)
{
    if (unitSystem == 1)
        return Global_Functions::shownNumber(cubicFeet, QStringLiteral("#######.#"), locale) + QStringLiteral(" FT\u00B3");
    return Global_Functions::shownNumber(Global_Functions::CuFtToLiters(cubicFeet), QStringLiteral("#######.#"), locale)
        + QStringLiteral(" L");
}

Extremes readExtremes(dao::Database& db)
{
    Extremes e;
    dao::RecordsetPtr rs = db.openRecordset(extremesSql(), dao::RecordsetType::Snapshot);
    if (rs->eof())
        return e;
    for (int i = 0; i < ExtremeCount; ++i)
        e[size_t(i)] = rs->value(i);
    return e;
}

QString extremeText(int extreme, const dao::Variant& value, uint8_t unitSystem, const QLocale& locale)
{
    if (value.isNull())
        return QString();
    switch (extreme) {
    case Deepest:
        // To the tenth the Dive view shows: sixteenths of a foot would read
        // as 65.625 FT.
        if (unitSystem == 1)
            return storedText(std::round(value.toDouble() * 10) / 10, locale) + QStringLiteral(" FT");
        [[fallthrough]];
    case BestVisibility:
    case WorstVisibility:
        if (unitSystem == 1)
            return storedText(value, locale) + QStringLiteral(" FT");
        return Global_Functions::shownNumber(Global_Functions::FeetToMeters(value), QStringLiteral("####.0"), locale)
            + QStringLiteral(" M");
    case Longest:
    case Shortest: {
        const long long minutes = value.toLongLong();
        return basic::Format(double(minutes / 60), QStringLiteral("00")) + QStringLiteral(":")
            + basic::Format(double(minutes % 60), QStringLiteral("00"));
    }
    case Warmest:
    case Coldest:
        if (unitSystem == 1)
            return storedText(value, locale) + QStringLiteral(" F");
        return Global_Functions::shownNumber(Global_Functions::FahrenheitToCelsius(value.toDouble()), QStringLiteral("###"), locale)
            + QStringLiteral(" C");
    default: return QString();
    }
}

std::optional<long long> extremeDive(dao::Database& db, int extreme)
{
    if (extreme < 0 || extreme >= ExtremeCount)
        return std::nullopt;
    const Extremes now = readExtremes(db);
    const dao::Variant& value = now[size_t(extreme)];
    if (value.isNull())
        return std::nullopt;
    // Of several dives sharing the extreme the first by DIVEID, so a click
    // opens the same dive every time.
    const QString sql = QStringLiteral("Select DIVEID, LIFETIMEDIVENO from DIVEDATA where %1 = ? ORDER BY DIVEID")
                            .arg(extremeColumn(extreme));
    dao::RecordsetPtr rs = db.openRecordset(sql, {value}, dao::RecordsetType::Snapshot);
    if (rs->eof() || rs->value(1).isNull())
        return std::nullopt;
    return rs->value(0).toLongLong();
}

} // namespace history

#pragma once
// The figures of the History view without its widgets: which dives count in
// the last 6 and 12 months, the gas a dive used, the totals and extremes read
// from the log, and the texts the view shows for them. Every query binds its
// values; nothing here writes to the log.
#include "platform/dao/Dao.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace history {

// Year and month of a stored date "yyyy/mm/dd", read by position (characters
// 1-4 and 6-7, a part that is no number reads 0); nullopt for an empty date,
// which belongs to no period.
struct YearMonth {
    int year = 0;
    int month = 0;
};
std::optional<YearMonth> yearMonthOf(const QString& storedDate);

// The current calendar month of today and the six (twelve) months before
// it; the day of the month plays no part, so a dive later in the current
// month counts, and one in a later month of the year does not.
bool inLastSixMonths(const YearMonth& dive, const QDate& today);
bool inLastTwelveMonths(const YearMonth& dive, const QDate& today);

// Cubic feet of surface gas of one dive: the sum over its three tanks of
// seconds on the tank times cubic feet per minute, over 60. A tank whose
// time or consumption is empty adds nothing.
double diveGas(const std::array<dao::Variant, 3>& tankSeconds, const std::array<dao::Variant, 3>& sac);

// Totals of a set of dives.
struct Totals {
    long long count = 0;
    long long minutes = 0; // empty bottom times add nothing
    double gas = 0; // cubic feet
};

struct Statistics {
    long long allCount = 0;
    std::optional<long long> allMinutes; // nullopt when no dive holds a bottom time
    std::optional<double> allGas; // nullopt when the log holds no dive
    Totals sixMonths;
    Totals twelveMonths;
};

// Reads the totals of every dive of the log (not only those of the dives
// list). Database errors reach the caller.
Statistics readStatistics(dao::Database& db, const QDate& today);

// "h:mm" of a number of minutes: hours with as many digits as they need.
// 125 gives 2:05, 6000 gives 100:00.
QString totalTimeText(long long minutes);
// Cubic feet with one decimal at most and the locale's separator, followed by
// " FT³"; in metric units litres followed by " L". 0 shows the separator alone.
QString gasText(double cubicFeet, uint8_t unitSystem, const QLocale& locale = QLocale());

// The seven extremes, in the order of the view's links: deepest, longest,
// shortest, warmest, coldest, best and worst visibility. Each Null when no
// dive holds a value in its column.
enum Extreme { Deepest, Longest, Shortest, Warmest, Coldest, BestVisibility, WorstVisibility, ExtremeCount };
using Extremes = std::array<dao::Variant, ExtremeCount>;

// The aggregates over every dive of the log. Database errors reach the caller.
Extremes readExtremes(dao::Database& db);

// The text of extreme i in the units given: depths and visibilities in feet
// or metres ("####.0"), bottom times "hh:mm", temperatures in F or whole
// degrees C. An empty aggregate shows the empty text in both unit systems.
QString extremeText(int extreme, const dao::Variant& value, uint8_t unitSystem, const QLocale& locale = QLocale());

// The DIVEID of the dive that holds extreme i now (the aggregates are read
// again); of several, the one with the lowest DIVEID. nullopt when the
// aggregate is empty, no dive matches or the dive has no lifetime number.
// Database errors reach the caller.
std::optional<long long> extremeDive(dao::Database& db, int extreme);

} // namespace history

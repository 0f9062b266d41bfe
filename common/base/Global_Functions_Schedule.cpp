/*
 * Turns dates into day numbers for the release-check schedule and validates e-mail addresses. The
 * update check reads the shared UpdateSchedule and LastUpdateDay but never writes them. The
 * address check splits at "@", tests each part character by character, then tests the domain's
 * last label.
 */
#include "common/base/Global_Functions_Schedule.h"

#include "common/base/SharedState.h"

#include <cstdlib>

namespace Global_Functions {

int32_t GetDayNumber()
{
    return GetDayNumber(QDate::currentDate());
}

int32_t GetDayNumber(const QDate& date)
{
    // For example, 15 March 2024 gives 31 + 28 + 15 = 74, plus 365 × 24 = 8760, so 8834.
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int32_t days = 0;
    for (int m = 1; m < date.month(); ++m)
        days += kMonthDays[m - 1];
    days += date.day();
    return days + 365 * (date.year() % 100);
}

bool IsUpdateDue()
{
    return IsUpdateDue(QDate::currentDate());
}

bool IsUpdateDue(const QDate& today)
{
    int32_t period = 7;
    switch (UpdateSchedule) {
    case 2: period = 14; break;
    case 3: period = 30; break;
    case 4: period = 90; break;
    case 5: period = 180; break;
    case 6: period = 365; break;
    default: break;
    }
    // Widening to 64 bits before subtracting keeps any stored LastUpdateDay from overflowing. For
    // example, 8834 against 8827 gives 7, which meets the default period.
    const int64_t difference = std::llabs(int64_t(GetDayNumber(today)) - LastUpdateDay);
    return difference >= period;
}

namespace {

bool isAddressCharacter(QChar c, bool localPart)
{
    const QChar lower = c.toLower();
    if (lower >= u'a' && lower <= u'z')
        return true;
    if (lower >= u'0' && lower <= u'9')
        return true;
    if (lower == u'_' || lower == u'-' || lower == u'.')
        return true;
    // Sub-addresses such as name+dives@example.com are common.
    return localPart && lower == u'+';
}

bool isValidAddressPart(const QString& part, bool localPart)
{
    if (part.isEmpty())
        return false;
    for (const QChar c : part) {
        if (!isAddressCharacter(c, localPart))
            return false;
    }
    return !part.startsWith(u'.') && !part.endsWith(u'.');
}

} // namespace

bool IsValidEmail(const QString& address)
{
    // Both "a@b@c" (three parts) and an address with no "@" (one part) fail the size test.
    const QStringList parts = address.split(u'@');
    if (parts.size() != 2)
        return false;
    const QString& local = parts[0];
    const QString& domain = parts[1];
    if (!isValidAddressPart(local, true) || !isValidAddressPart(domain, false))
        return false;
    if (!domain.contains(u'.'))
        return false;
    // Top-level domains run from two letters ("de") to long names ("museum",
    // "travel"); a DNS label holds at most 63 characters.
    const qsizetype lastLabel = domain.size() - domain.lastIndexOf(u'.') - 1;
    if (lastLabel < 2 || lastLabel > 63)
        return false;
    return !address.contains(QLatin1String(".."));
}

} // namespace Global_Functions

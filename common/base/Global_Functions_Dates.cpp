/*
 * Converts between the log's stored dates and times and their display forms by taking parts at
 * fixed positions. Hours and minutes are read with leadingNumber and written back as two-digit
 * fields. Date order follows the shared UnitSystem. IsValidTimeEntry is the only function that
 * speaks to the diver, with one critical message box per fault.
 */
#include "common/base/Global_Functions_Dates.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "platform/msgbox/MsgBox.h"

namespace Global_Functions {

namespace {

// The whole number a short text begins with: leading blanks skipped, an
// optional sign, then digits; no digit gives 0.
int leadingNumber(const QString& text)
{
    int i = 0;
    const int n = static_cast<int>(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    int value = 0;
    // Only ASCII digits count, and reading stops once the value reaches 100000000, so the int
    // never overflows: " -7x" gives -7.
    while (i < n && text[i].isDigit() && text[i].unicode() < 128 && value < 100000000) {
        value = value * 10 + (text[i].unicode() - u'0');
        ++i;
    }
    return negative ? -value : value;
}

// The hour is what the first two characters begin with, the minute what the
// last two begin with, so "7:" and " 7:05" read as they look.
int hourOf(const QString& time) { return leadingNumber(time.left(2)); }
int minuteOf(const QString& time) { return leadingNumber(time.right(2)); }

QString twoDigits(int value)
{
    // The sign stays before the padding: -5 gives "-05", 7 gives "07", and 123 stays "123".
    if (value < 0)
        return QStringLiteral("-") + QString::number(-value).rightJustified(2, u'0');
    return QString::number(value).rightJustified(2, u'0');
}

QString hourMinute(int hour, int minute)
{
    return twoDigits(hour) + u':' + twoDigits(minute);
}

void showTimeEntryFault(const QString& message)
{
    // Each fault is an OK-only critical box titled with text 605.
    msgbox::MsgBox(message, msgbox::OKOnly | msgbox::Critical, GetText(605));
}

} // namespace

QString FormatDiveDate(const QString& storedDate)
{
    // The fields are taken by position: the year from the first four characters, the month from
    // the sixth and seventh, and the day from the last two.
    const QString year = storedDate.left(4);
    const QString month = storedDate.mid(5, 2);
    const QString day = storedDate.right(2);
    if (UnitSystem != 0)
        return month + u'/' + day + u'/' + year;
    return day + u'/' + month + u'/' + year;
}

QString ParseDate(const QString& displayedDate)
{
    const QString year = displayedDate.right(4);
    QString month;
    QString day;
    if (UnitSystem == 1) {
        month = displayedDate.left(2);
        day = displayedDate.mid(3, 2);
    } else {
        day = displayedDate.left(2);
        month = displayedDate.mid(3, 2);
    }
    return year + u'/' + month + u'/' + day;
}

QString DatePattern(int unitFlag)
{
    return unitFlag == 1 ? QStringLiteral("mm/dd/yyyy") : QStringLiteral("dd/mm/yyyy");
}

int16_t DateOrderCode(int unitFlag)
{
    return unitFlag == 1 ? 2 : 4;
}

QString FormatDiveTime(const QString& storedTime, int hourFlag)
{
    if (hourFlag == 0)
        return storedTime;
    return To12Hour(storedTime);
}

QString To12Hour(const QString& time24)
{
    int hour = hourOf(time24);
    const int minute = minuteOf(time24);
    QString suffix;
    // "00:15" gives "12:15 AM", "12:05" gives "12:05 PM", and "23:40" gives "11:40 PM".
    if (hour < 12) {
        suffix = QStringLiteral("AM");
        if (hour == 0)
            hour = 12;
    } else {
        suffix = QStringLiteral("PM");
        if (hour > 12)
            hour -= 12;
    }
    return hourMinute(hour, minute) + u' ' + suffix;
}

QString To24Hour(const QString& time, const QString& amPm)
{
    const int hour = hourOf(time);
    const int minute = minuteOf(time);
    // With AM, hours below 12 return the text unchanged, and 12 or above become hour 00 ("12:30"
    // AM gives "00:30"). With anything else, hours below 12 gain 12 ("07:05" gives "19:05"), and
    // the rest come back unchanged.
    if (amPm.toUpper() == QLatin1String("AM")) {
        if (hour < 12)
            return time;
        return QStringLiteral("00:") + twoDigits(minute);
    }
    if (hour < 12)
        return hourMinute(hour + 12, minute);
    return time;
}

QString AddMinutes(const QString& time, int32_t minutes)
{
    // The minutes are summed in 64 bits so a large count cannot overflow. The carry goes to the
    // hour, which wraps past 23: "23:50" plus 20 gives 70 minutes, so minute 10 and hour 24, which
    // becomes "00:10".
    const int64_t total = int64_t(minutes) + minuteOf(time);
    const int newMinute = static_cast<int>(total % 60);
    int64_t newHour = hourOf(time) + total / 60;
    if (newHour > 23)
        newHour %= 24;
    return hourMinute(static_cast<int>(newHour), newMinute);
}

bool IsValidTimeEntry(const QString& typedTime, int hourFlag)
{
    // A mask's blanks ("_" or " ") or a missing digit: a half-typed time
    // would otherwise read as 00:00 or 07:00.
    const bool fourDigits = typedTime.size() == 5 && typedTime[2] == u':' && typedTime[0].isDigit() &&
                            typedTime[1].isDigit() && typedTime[3].isDigit() && typedTime[4].isDigit();
    if (!fourDigits) {
        showTimeEntryFault(GetText(364));
        return false;
    }
    // valid is only cleared, with no early return, so an hour and a minute both out of range each
    // show their message before false is returned.
    bool valid = true;
    const int hour = hourOf(typedTime);
    if (hourFlag == 1) {
        if (hour < 0 || hour > 12) {
            showTimeEntryFault(GetText(725));
            valid = false;
        }
    } else if (hour < 0 || hour > 23) {
        showTimeEntryFault(GetText(726));
        valid = false;
    }
    const int minute = minuteOf(typedTime);
    if (minute < 0 || minute > 59) {
        showTimeEntryFault(GetText(727));
        valid = false;
    }
    return valid;
}

} // namespace Global_Functions

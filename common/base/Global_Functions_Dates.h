#pragma once
// Dates and times as the log stores them ("yyyy/mm/dd", "hh:mm" in 24-hour
// form) and as the diver sees them (month or day first by the unit system,
// 24-hour or 12-hour times by the hour format).
//
// The conversions take their parts by position and do not validate: a short
// text gives short parts, and a part that does not begin with a digit reads
// as 0. Only IsValidTimeEntry reports anything.
#include <QString>
#include <cstdint>

namespace Global_Functions {

// "yyyy/mm/dd" to "mm/dd/yyyy" (UnitSystem not 0) or "dd/mm/yyyy" (0).
QString FormatDiveDate(const QString& storedDate);
// Back to "yyyy/mm/dd": month first when UnitSystem is 1, else day first.
QString ParseDate(const QString& displayedDate);

// Display pattern and order code of a date picker: month first for unit
// flag 1 ("mm/dd/yyyy", 2), day first for any other flag ("dd/mm/yyyy", 4).
QString DatePattern(int unitFlag);
int16_t DateOrderCode(int unitFlag);

// The stored time unchanged for hour flag 0, else its 12-hour form.
QString FormatDiveTime(const QString& storedTime, int hourFlag);
// "13:30" -> "01:30 PM"; hour 0 shows as 12 AM.
QString To12Hour(const QString& time24);
// The hour and minute of a time with "AM" or "PM" (any case; anything but AM
// counts as PM) back to 24-hour form.
QString To24Hour(const QString& time, const QString& amPm);
// Adds whole minutes to a time of day; past midnight the clock starts again.
QString AddMinutes(const QString& time, int32_t minutes);

// Checks a time typed into a masked "hh:mm" box against the hour flag (1:
// hours 0 to 12, else 0 to 23) and minutes 0 to 59. Anything but four digits
// around the colon shows text 364 alone. Each other fault shows its message;
// a text wrong in hour and minute shows both, hour first.
bool IsValidTimeEntry(const QString& typedTime, int hourFlag);

} // namespace Global_Functions

#pragma once
// When to look for newer releases, and whether an e-mail address may go with
// a firmware check.
#include <QDate>
#include <QString>
#include <cstdint>

namespace Global_Functions {

// Today's day number: 365 x two-digit year + the days of the months before
// this one in a year of 365 days + the day of the month. February always has
// 28 days, so February 29 and March 1 share a number, and the count falls back
// at the turn of a century.
int32_t GetDayNumber();
// The same for a given date.
int32_t GetDayNumber(const QDate& date);

// True when as many days as UpdateSchedule names (code 2 to 6: 14, 30, 90,
// 180, 365; any other code: 7) lie between LastUpdateDay and today, in either
// direction, so a clock set back or a new century still lead to a check.
bool IsUpdateDue();
// The same as seen on a given day.
bool IsUpdateDue(const QDate& today);

// True for an address of the form local@domain.tld: letters, digits, "_", "-"
// and "." in both parts ("+" too in the local part), neither part empty or
// beginning or ending with ".", no "..", and a last domain label of at least
// two characters.
bool IsValidEmail(const QString& address);

} // namespace Global_Functions

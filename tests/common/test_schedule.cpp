/*
 * Checks the update-check schedule and the e-mail address check. GetDayNumber counts the day
 * within a two-digit year as if every year had 365 days and February had 28. IsUpdateDue compares
 * the stored LastUpdateDay with today's number, using the period chosen by UpdateSchedule. The
 * fixture saves and restores both globals so that the tests' settings don't reach other tests.
 */
#include "common/base/Global_Functions_Schedule.h"
#include "common/base/SharedState.h"

#include <gtest/gtest.h>

using namespace Global_Functions;

namespace {

class ScheduleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedSchedule = UpdateSchedule;
        savedLastDay = LastUpdateDay;
    }
    void TearDown() override
    {
        UpdateSchedule = savedSchedule;
        LastUpdateDay = savedLastDay;
    }
    int16_t savedSchedule = 0;
    int32_t savedLastDay = 0;
};

} // namespace

TEST_F(ScheduleTest, DayNumberCountsEveryYearAs365Days)
{
    struct Case { QDate date; int32_t day; };
    // For example, 2008-03-01 is 365 * 8 + 31 + 29 = 2980, the same number as 2008-02-29, since
    // leap days are not counted.
    const Case cases[] = {
        {QDate(2008, 1, 1), 365 * 8 + 1},
        {QDate(2008, 2, 29), 365 * 8 + 31 + 29},
        {QDate(2008, 3, 1), 365 * 8 + 31 + 29},   // February always has 28 days
        {QDate(2011, 12, 31), 365 * 11 + 365},
        {QDate(2012, 1, 1), 365 * 12 + 1},
        {QDate(1999, 12, 31), 365 * 99 + 365},
        {QDate(2000, 1, 1), 1},                   // two-digit years fall back at the century
        {QDate(2100, 6, 15), 31 + 28 + 31 + 30 + 31 + 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetDayNumber(c.date), c.day) << c.date.toString(Qt::ISODate).toStdString();

    EXPECT_EQ(GetDayNumber(QDate(2008, 2, 29)), GetDayNumber(QDate(2008, 3, 1)));
    EXPECT_EQ(GetDayNumber(QDate(2012, 1, 1)), GetDayNumber(QDate(2011, 12, 31)) + 1);
    EXPECT_EQ(GetDayNumber(), GetDayNumber(QDate::currentDate()));
}

TEST_F(ScheduleTest, CheckIsDueOnceThePeriodHasPassed)
{
    const QDate today(2024, 6, 15);
    struct Case { int16_t code; int32_t daysSinceCheck; bool due; };
    const Case cases[] = {
        {0, 6, false}, {0, 7, true}, {1, 7, true}, {-3, 7, true}, {9, 6, false},
        {2, 13, false}, {2, 14, true},
        {3, 29, false}, {3, 30, true},
        {4, 89, false}, {4, 90, true},
        {5, 179, false}, {5, 180, true},
        {6, 364, false}, {6, 365, true},
        {0, 0, false},
        // A clock set back: the distance counts in either direction.
        {0, -6, false}, {0, -7, true}, {6, -365, true},
    };
    for (const Case& c : cases) {
        UpdateSchedule = c.code;
        LastUpdateDay = GetDayNumber(today) - c.daysSinceCheck;
        EXPECT_EQ(IsUpdateDue(today), c.due) << "code " << c.code << ", " << c.daysSinceCheck << " days";
    }
}

TEST_F(ScheduleTest, NewCenturyMakesACheckDueAtOnce)
{
    UpdateSchedule = 6;
    // The number restarts at each century, so 2100-01-01 is day 1 while 2099-12-31 is day 36500.
    // That distance of 36499 passes even the yearly period.
    LastUpdateDay = GetDayNumber(QDate(2099, 12, 31));
    EXPECT_TRUE(IsUpdateDue(QDate(2100, 1, 1)));
}

TEST_F(ScheduleTest, CheckedTodayIsNotDue)
{
    UpdateSchedule = 0;
    LastUpdateDay = GetDayNumber();
    // GetDayNumber with no date uses today, so a check made today is zero days old and not due.
    EXPECT_FALSE(IsUpdateDue());
}

TEST_F(ScheduleTest, EmailAddresses)
{
    struct Case { const char* address; bool valid; };
    // Valid addresses may hold plus signs in the local part and long top-level domains. Blanks,
    // non-ASCII letters, a leading, trailing or doubled dot, a one-letter or overlong top-level
    // domain, and a missing local part or domain are refused.
    const Case cases[] = {
        {"diver@example.com", true},
        {"Diver.One@Example.COM", true},
        {"a1_b-c@sub.example.co.uk", true},
        {"x@y.de", true},
        {"7@123.45", true},
        {"name+dives@example.com", true},     // sub-addresses
        {"someone@example.museum", true},     // long top-level domains
        {"someone@example.info", true},
        {"a@b@example.com", false},
        {"@example.com", false},
        {"diver@", false},
        {"diverexample.com", false},
        {"", false},
        {"diver@example", false},
        {"diver@example.c", false},
        {"diver@example.toolongtopleveldomaintoolongtopleveldomaintoolongtopleveldomains", false},
        {"di ver@example.com", false},
        {"diver@exa+mple.com", false},
        {"diver@example.com ", false},
        {"dïver@example.com", false},
        {"diver!@example.com", false},
        {".diver@example.com", false},
        {"diver.@example.com", false},
        {"diver@.example.com", false},
        {"diver@example.com.", false},
        {"di..ver@example.com", false},
        {"diver@example..com", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidEmail(QString::fromUtf8(c.address)), c.valid) << c.address;
}

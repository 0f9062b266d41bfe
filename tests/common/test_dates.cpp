/*
 * Checks the date and time helpers that depend on the shared UnitSystem setting. Stored dates in
 * year/month/day order are shown and parsed back in the order the unit system picks, and the
 * picker pattern and order code are matched for each flag. Times are converted between 12- and
 * 24-hour forms, shifted by minutes across midnight, and checked as typed, with every message box
 * they raise recorded. The fixture clears the log state and the recorded message boxes before and
 * after each test, so message counts start from zero and nothing leaks into the next test.
 */
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "platform/msgbox/MsgBox.h"

#include <gtest/gtest.h>

using namespace Global_Functions;

namespace {

class DatesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetLogState();
        msgbox::clear();
    }
    void TearDown() override
    {
        resetLogState();
        msgbox::clear();
    }
};

} // namespace

TEST_F(DatesTest, StoredDateShowsInTheOrderOfTheUnitSystemAndParsesBack)
{
    // UnitSystem is a global, so each half sets it before both calls. Value 1 gives month/day/year
    // and 0 gives day/month/year, and ParseDate turns each shown form back into the stored form.
    UnitSystem = 1;
    EXPECT_EQ(FormatDiveDate("2011/07/04"), "07/04/2011");
    EXPECT_EQ(ParseDate("07/04/2011"), "2011/07/04");
    UnitSystem = 0;
    EXPECT_EQ(FormatDiveDate("2011/07/04"), "04/07/2011");
    EXPECT_EQ(ParseDate("04/07/2011"), "2011/07/04");
}

TEST_F(DatesTest, ShortDateTextsGiveShortPartsInsteadOfFailing)
{
    UnitSystem = 1;
    // An empty text still yields three empty parts joined by slashes, in both directions, rather
    // than an error.
    EXPECT_EQ(FormatDiveDate(""), "//");
    EXPECT_EQ(ParseDate(""), "//");
}

TEST_F(DatesTest, DatePickerPatternAndOrderCodeGoTogether)
{
    struct Case { int flag; const char* pattern; int16_t code; };
    // Flag 2 gives the same pattern and code as flag 0, so only flag 1 selects the month-first
    // pattern with code 2.
    for (const Case& c : {Case{1, "mm/dd/yyyy", 2}, Case{0, "dd/mm/yyyy", 4}, Case{2, "dd/mm/yyyy", 4}}) {
        EXPECT_EQ(DatePattern(c.flag), c.pattern) << c.flag;
        EXPECT_EQ(DateOrderCode(c.flag), c.code) << c.flag;
    }
}

TEST_F(DatesTest, TwelveHourForm)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"00:05", "12:05 AM"}, {"11:59", "11:59 AM"}, {"12:00", "12:00 PM"},
        {"13:30", "01:30 PM"}, {"23:59", "11:59 PM"},
        {" 7:05", "07:05 AM"},   // a leading blank is skipped
    };
    for (const Case& c : cases)
        EXPECT_EQ(To12Hour(c.in), c.out) << c.in;

    EXPECT_EQ(FormatDiveTime("13:30", 0), "13:30");
    EXPECT_EQ(FormatDiveTime("13:30", 1), "01:30 PM");
    // Flag 2 also gives the 12-hour form, like flag 1, while flag 0 leaves the 24-hour text as it
    // is.
    EXPECT_EQ(FormatDiveTime("13:30", 2), "01:30 PM");
}

TEST_F(DatesTest, TwentyFourHourForm)
{
    struct Case { const char* time; const char* suffix; const char* out; };
    const Case cases[] = {
        {"12:30", "AM", "00:30"}, {"12:15", "PM", "12:15"}, {"01:30", "pm", "13:30"},
        {"09:05", "am", "09:05"}, {"11:45", "", "23:45"},   // anything but AM counts as PM
    };
    for (const Case& c : cases)
        EXPECT_EQ(To24Hour(c.time, c.suffix), c.out) << c.time << " " << c.suffix;
}

TEST_F(DatesTest, AddMinutesWrapsPastMidnight)
{
    struct Case { const char* time; int minutes; const char* out; };
    const Case cases[] = {
        {"23:50", 20, "00:10"}, {"10:00", 135, "12:15"}, {"22:30", 1500, "23:30"},
        {"23:59", 1, "00:00"}, {"08:07", 0, "08:07"}, {"00:00", 60 * 24 * 3 + 61, "01:01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddMinutes(c.time, c.minutes), c.out) << c.time << " + " << c.minutes;
}

TEST_F(DatesTest, TypedTimeChecks)
{
    // The expected prompts are language texts, so the language database must be open before the
    // cases run. The assert stops the test if the title text is missing, since every title
    // comparison below depends on it.
    OpenLanguageDB();
    ASSERT_FALSE(GetText(605).isEmpty());
    struct Case { const char* typed; int flag; bool valid; std::vector<int> messages; };
    const std::vector<Case> cases = {
        {"12:_5", 1, false, {364}},
        {"__:__", 0, false, {364}},
        {"  :  ", 0, false, {364}},      // a mask whose blanks are spaces
        {"7 :  ", 0, false, {364}},
        {"12:  ", 1, false, {364}},
        {"12:5 ", 0, false, {364}},
        {"7:30", 0, false, {364}},
        {"00:30", 1, true, {}},
        {"12:59", 1, true, {}},
        {"13:00", 1, false, {725}},
        {"13:00", 0, true, {}},
        {"23:59", 2, true, {}},          // any flag but 1 is 24-hour
        {"24:00", 0, false, {726}},
        {"10:75", 0, false, {727}},
        {"25:60", 0, false, {726, 727}}, // both faults, hour first
    };
    for (const Case& c : cases) {
        // Cleared for each case so that asked() holds only the boxes raised by this one entry.
        // Each expected box must be critical, OK-only and titled with text 605, and the boxes must
        // come in the listed order.
        msgbox::clear();
        EXPECT_EQ(IsValidTimeEntry(c.typed, c.flag), c.valid) << c.typed;
        const auto& asked = msgbox::asked();
        ASSERT_EQ(asked.size(), static_cast<int>(c.messages.size())) << c.typed;
        for (int i = 0; i < asked.size(); ++i) {
            EXPECT_EQ(asked[i].prompt, GetText(c.messages[i])) << c.typed;
            EXPECT_EQ(asked[i].title, GetText(605));
            EXPECT_EQ(asked[i].icon(), msgbox::Critical);
            EXPECT_EQ(asked[i].buttons(), msgbox::OKOnly);
        }
    }
    CloseLanguageDB();
}

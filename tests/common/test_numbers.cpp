/*
 * Checks shownNumber, the formatter the views and printouts use, under an English and a German
 * locale, and shows where it differs from basic::Format. Each case gives a value and a pattern
 * with the text expected in each locale. The pattern fixes the digits, and the locale supplies the
 * decimal and group separators.
 */
#include "common/base/Global_Functions_Numbers.h"
#include "platform/basic/Basic.h"

#include <QLocale>
#include <gtest/gtest.h>

using Global_Functions::shownNumber;

namespace {

// One formatting case: the value, the pattern, and the expected text in US English and in German.
struct Shown {
    double value;
    const char* pattern;
    const char* english;
    const char* german;
};

} // namespace

// Every pattern the views and printouts use, at the values that left a bare
// separator or no digit at all.
TEST(ShownNumber, ReadsAsANumberInEveryPattern)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const Shown cases[] = {
        {25, "###", "25", "25"},
        {0, "###", "0", "0"},
        {30.4, "###", "30", "30"},
        {25, "###.#", "25", "25"},
        {30.48, "###.#", "30.5", "30,5"},
        {0, "###.#", "0", "0"},
        {0, "#######.#", "0", "0"},
        {14, "##0.##", "14", "14"},
        {0.456, "##0.##", "0.46", "0,46"},
        {0, "###.0", "0.0", "0,0"},
        {0.5, "####.0", "0.5", "0,5"},
        {30.48, "###.0", "30.5", "30,5"},
        {-0.5, "###.0", "-0.5", "-0,5"},
        {42, "###0.#", "42", "42"},
        {42.25, "###0.#", "42.3", "42,3"},
        {10, "##0.0#", "10.0", "10,0"},
        {3.05, "##0.0#", "3.05", "3,05"},
        {7, "00", "07", "07"},
        {1234.5, "#,##0.#", "1,234.5", "1.234,5"},
        {0, "0.00", "0.00", "0,00"},
    };
    for (const Shown& c : cases) {
        // The trace names the pattern and the value, so a failure inside the loop points at its
        // case.
        SCOPED_TRACE(std::string(c.pattern) + " " + std::to_string(c.value));
        EXPECT_EQ(shownNumber(c.value, QString::fromLatin1(c.pattern), english), QString::fromLatin1(c.english));
        EXPECT_EQ(shownNumber(c.value, QString::fromLatin1(c.pattern), german), QString::fromLatin1(c.german));
    }
}

TEST(ShownNumber, MissingValueShowsEmptyAndTheRunTimesFormatStaysAsItWas)
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    // A Null or non-numeric variant gives empty text instead of a number, while zero still formats
    // as digits.
    EXPECT_EQ(shownNumber(dao::Variant(), QStringLiteral("###.0"), english), QString());
    EXPECT_EQ(shownNumber(dao::Variant(QStringLiteral("n/a")), QStringLiteral("###"), english), QString());
    EXPECT_EQ(shownNumber(dao::Variant(0), QStringLiteral("###.0"), english), QStringLiteral("0.0"));
    EXPECT_EQ(shownNumber(dao::Variant(12.4), QStringLiteral("###"), english), QStringLiteral("12"));
    // Stored texts and files keep the run time's own output.
    EXPECT_EQ(basic::Format(0, QStringLiteral("###.0"), english), QStringLiteral(".0"));
    EXPECT_EQ(basic::Format(25, QStringLiteral("###.#"), english), QStringLiteral("25."));
}

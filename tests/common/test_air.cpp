/*
 * Checks the air-consumption helpers against expected values: CalcSAC and CalcSACMetric over
 * tables of cases, every argument set to Null in turn, text that is no number, and MinOfThree and
 * MaxOfThree over mixed values. Results are compared as seven-digit text, so each case states its
 * value as the program would print it. One exact float comparison pins the rounding of a single
 * case.
 */
#include "common/Global_Functions_Air.h"

#include <gtest/gtest.h>

using namespace Global_Functions;
using V = dao::Variant;

namespace {

// A single as the program writes it: seven significant digits.
std::string digits(float f)
{
    // 'g' with precision 7 drops trailing zeros, so 15.0f prints "15" and two thirds prints
    // "0.6666667".
    return QString::number(static_cast<double>(f), 'g', 7).toStdString();
}

// One SAC call: the six arguments in call order, then the expected seven-digit text. Variant
// fields let a case pass numbers or numeric text alike.
struct SacCase {
    const char* what;
    V start, end, working, size, minutes, depth;
    const char* expected;
};

} // namespace

TEST(Air, CalcSacImperial)
{
    // The expected values trace as gas used, per minute, over ambient pressure. In the first case
    // (3000-1000)/3000*80 = 53.33 cu ft in 40 min is 1.333 a minute, and over (33+33)/33 = 2 atm
    // that gives 0.6666667.
    const std::vector<SacCase> cases = {
        {"80 cu ft tank at 33 ft", 3000, 1000, 3000, 80, 40, 33, "0.6666667"},
        {"same tank at 66 ft", 3000, 1000, 3000, 80, 40, 66, "0.4444444"},
        {"depth 0: plain consumption", 3000, 500, 3000, 80, 50, 0, "1.333333"},
        {"numeric texts and fields alike", "3000", "1000", "3000", "80", "40", "33", "0.6666667"},
        {"fractional values", 2987.5, 712.25, 3000, 77.4, 37.5, 41.3, "0.6952527"},
        {"working pressure 0", 3000, 1000, 0, 80, 40, 33, "0"},
        {"zero minutes", 3000, 1000, 3000, 80, 0, 33, "0"},
        {"equal pressures", 2000, 2000, 3000, 80, 40, 33, "0"},
        {"end above start", 1000, 2000, 3000, 80, 40, 33, "0"},
        {"depth of -33 ft is outside the formula", 3000, 1000, 3000, 80, 40, -33, "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(digits(CalcSAC(c.start, c.end, c.working, c.size, c.minutes, c.depth)), c.expected) << c.what;
    // The depth-0 value is the single nearest 4/3.
    EXPECT_EQ(CalcSAC(3000, 500, 3000, 80, 50, 0), 1.3333334f);
}

TEST(Air, CalcSacMetric)
{
    // Here the working pressure drops out: (200-50)*12 = 1800 l over 40 min is 45 l/min, and over
    // (20+10)/10 = 3 bar that gives 15.
    const std::vector<SacCase> cases = {
        {"12 l tank at 20 m", 200, 50, 232, 12, 40, 20, "15"},
        {"working pressure is not used", 200, 50, 0, 12, 40, 20, "15"},
        {"not even read", 200, 50, "n/a", 12, 40, 20, "15"},
        {"depth 0 gives no SAC", 200, 50, 232, 12, 40, 0, "0"},
        {"zero minutes", 200, 50, 232, 12, 0, 20, "0"},
        {"equal pressures", 150, 150, 232, 12, 40, 20, "0"},
        {"end above start", 50, 200, 232, 12, 40, 20, "0"},
        {"depth of -10 m is outside the formula", 200, 50, 232, 12, 40, -10, "0"},
        {"truncated conversions as callers pass them", 206.8, 68.9, 206.8, 11.1, 40, 10.05, "19.08591"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(digits(CalcSACMetric(c.start, c.end, c.working, c.size, c.minutes, c.depth)), c.expected) << c.what;
}

TEST(Air, AnyNullArgumentGivesNoSac)
{
    const std::array<V, 6> imperial{3000, 1000, 3000, 80, 40, 33};
    const std::array<V, 6> metric{200, 50, 232, 12, 40, 20};
    // Each pass nulls the same position in both calls, so a Null in any one of the six places is
    // shown to give 0.
    for (size_t i = 0; i < 6; ++i) {
        auto a = imperial;
        auto m = metric;
        a[i] = V();
        m[i] = V();
        EXPECT_EQ(CalcSAC(a[0], a[1], a[2], a[3], a[4], a[5]), 0.0f) << "argument " << i + 1;
        EXPECT_EQ(CalcSACMetric(m[0], m[1], m[2], m[3], m[4], m[5]), 0.0f) << "argument " << i + 1;
    }
}

TEST(Air, TextThatIsNoNumberIsAnError)
{
    // The tables above accept numeric text; only text that is no number throws.
    EXPECT_THROW(CalcSAC("full", 1000, 3000, 80, 40, 33), dao::DaoError);
    EXPECT_THROW(CalcSACMetric(200, 50, 232, "twelve", 40, 20), dao::DaoError);
    EXPECT_THROW(MinOfThree(0.5, "x", 1), dao::DaoError);
}

TEST(Air, SmallestNonZeroAndLargest)
{
    // The cases expect MinOfThree to skip zeros, Nulls and 9999 and to give 0 only when nothing
    // else remains, while MaxOfThree counts a Null as 0.
    struct Case { V a, b, c; const char* min; const char* max; };
    const std::vector<Case> cases = {
        {0, 0.5, V(), "0.5", "0.5"},
        {0.7, 0.5, 0.5, "0.5", "0.7"},
        {0.4, 0.9, 0.9, "0.4", "0.9"},
        {0, 0, 0, "0", "0"},
        {V(), V(), V(), "0", "0"},
        {V(), -1, -2, "-2", "0"},          // a Null beside negatives counts as 0
        {9999, 0, V(), "0", "9999"},       // 9999 marks an absent value too
        {9999, 12.5, 0, "12.5", "9999"},
        {"0.8", 0.6, "1.2", "0.6", "1.2"},
    };
    for (const auto& c : cases) {
        const std::string what = c.a.toStringOr("Null").toStdString() + ", " + c.b.toStringOr("Null").toStdString()
            + ", " + c.c.toStringOr("Null").toStdString();
        EXPECT_EQ(digits(MinOfThree(c.a, c.b, c.c)), c.min) << what;
        EXPECT_EQ(digits(MaxOfThree(c.a, c.b, c.c)), c.max) << what;
    }
}

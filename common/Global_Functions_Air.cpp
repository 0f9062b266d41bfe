/*
 * Computes surface air consumption in imperial and metric forms, and the smallest or largest of
 * three consumptions. Every argument passes through number or numberOrZero, which take numbers as
 * they are and numeric texts through sqlNumberText. The two SAC functions check for any Null
 * argument with anyNull before converting, so a Null never reaches a conversion. MinOfThree and
 * MaxOfThree share pick, each with the opposite comparison.
 */
#include "common/Global_Functions_Air.h"

#include "common/Global_Functions_Lookups.h"

#include <initializer_list>

namespace Global_Functions {

using detail::sqlNumberText;

namespace {

// Value of a number or numeric text that is not Null.
double number(const dao::Variant& v)
{
    if (v.isNumber())
        return v.toDouble();
    // A text such as " 2.5 " is trimmed and read in the C locale; a text that is no number throws
    // dao::DaoError 13.
    return sqlNumberText(v).toDouble();
}

double numberOrZero(const dao::Variant& v)
{
    return v.isNull() ? 0.0 : number(v);
}

bool anyNull(std::initializer_list<const dao::Variant*> values)
{
    for (const dao::Variant* v : values) {
        if (v->isNull())
            return true;
    }
    return false;
}

// Largest or smallest of three, the first one winning a tie.
template <typename Better>
double pick(double a, double b, double c, Better better)
{
    double best = a;
    // Strict comparisons keep the earlier value on a tie.
    if (better(b, best))
        best = b;
    if (better(c, best))
        best = c;
    return best;
}

} // namespace

float CalcSAC(const dao::Variant& startPressure, const dao::Variant& endPressure,
              const dao::Variant& workingPressure, const dao::Variant& cylinderSize,
              const dao::Variant& minutes, const dao::Variant& depth)
{
    if (anyNull({&startPressure, &endPressure, &workingPressure, &cylinderSize, &minutes, &depth}))
        return 0;
    const double start = number(startPressure);
    const double end = number(endPressure);
    const double working = number(workingPressure);
    const double size = number(cylinderSize);
    const double mins = number(minutes);
    const double d = number(depth);
    if (mins == 0 || working == 0 || start - end <= 0)
        return 0;
    // Example: 3000 to 500 psi, 3000 psi working, 80 cu ft, 30 min at 33 ft gives 33 × 2500 × 80 /
    // (3000 × 30 × 66) ≈ 1.11 cu ft/min.
    const double divisor = working * mins * (d + 33);
    // A depth of -33 ft lies outside the formula; no SAC rather than infinity.
    if (divisor == 0)
        return 0;
    return static_cast<float>(33 * (start - end) * size / divisor);
}

float CalcSACMetric(const dao::Variant& startPressure, const dao::Variant& endPressure,
                    const dao::Variant& workingPressure, const dao::Variant& cylinderSize,
                    const dao::Variant& minutes, const dao::Variant& depth)
{
    if (anyNull({&startPressure, &endPressure, &workingPressure, &cylinderSize, &minutes, &depth}))
        return 0;
    const double start = number(startPressure);
    const double end = number(endPressure);
    const double size = number(cylinderSize);
    const double mins = number(minutes);
    const double d = number(depth);
    if (mins == 0 || d == 0 || start - end <= 0)
        return 0;
    // Example: 200 to 50 bar, 12 l, 40 min at 20 m gives 150 × 12 / (40 × 3) = 15 l/min.
    const double divisor = mins * (1 + d / 10);
    // A depth of -10 m lies outside the formula; no SAC rather than infinity.
    if (divisor == 0)
        return 0;
    return static_cast<float>((start - end) * size / divisor);
}

float MinOfThree(const dao::Variant& first, const dao::Variant& second, const dao::Variant& third)
{
    constexpr double absent = 9999;
    const auto present = [](const dao::Variant& v) {
        const double x = numberOrZero(v);
        // 0 and Null become 9999, so they never win the minimum; an argument that really is 9999
        // is dropped the same way.
        return x == 0 ? absent : x;
    };
    const double least = pick(present(first), present(second), present(third),
                              [](double x, double best) { return x < best; });
    return least == absent ? 0.0f : static_cast<float>(least);
}

float MaxOfThree(const dao::Variant& first, const dao::Variant& second, const dao::Variant& third)
{
    return static_cast<float>(pick(numberOrZero(first), numberOrZero(second), numberOrZero(third),
                                   [](double x, double best) { return x > best; }));
}

} // namespace Global_Functions

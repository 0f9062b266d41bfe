#pragma once
// Whole numbers from values read from a file or a log, where a stored number
// beyond any dive must show at the end of a scale rather than fail a view or
// convert out of range (which C++ leaves undefined).
#include "platform/basic/Basic.h"

#include <cmath>
#include <limits>

namespace basic {

namespace detail {

// r is already whole (or infinite, or not a number).
template <class I> I heldWithin(double r)
{
    static_assert(std::numeric_limits<I>::is_integer);
    if (std::isnan(r))
        return 0;
    // The ends as doubles: the lowest is exact, the highest of a 64-bit type
    // rounds up to a power of two, so a value equal to it is already beyond.
    constexpr double lowest = double(std::numeric_limits<I>::min());
    constexpr double highest = double(std::numeric_limits<I>::max());
    if (r <= lowest)
        return std::numeric_limits<I>::min();
    if (r >= highest)
        return std::numeric_limits<I>::max();
    return static_cast<I>(r);
}

} // namespace detail

// A whole number of type I rounded half to even, like CLng; one beyond the
// type's range is held at the nearer end instead of raising, and not-a-number
// gives 0.
template <class I> I clampedWhole(double v)
{
    return detail::heldWithin<I>(RoundHalfEven(v));
}

// The same with the fraction cut off towards zero, as a cast cuts it.
template <class I> I clampedFix(double v)
{
    return detail::heldWithin<I>(std::trunc(v));
}

} // namespace basic

#pragma once
// Small value rules the logbook page's blocks share: Null handling, the
// run time's number texts and its whole-number division.
#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Units.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"
#include "platform/dao/Dao.h"

#include <QLocale>
#include <QString>

#include <cmath>
#include <limits>
#include <optional>

namespace printvalues {

// The number a value holds; none for Null or a text that is no number.
inline std::optional<double> number(const dao::Variant& v)
{
    if (v.isNull())
        return std::nullopt;
    try {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return std::nullopt;
        return d;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Null (or no number) counts as 0.
inline double orZero(const dao::Variant& v)
{
    return number(v).value_or(0);
}

// A comparison with Null is false.
inline bool above(const dao::Variant& v, double limit)
{
    const auto n = number(v);
    return n && *n > limit;
}

// A stored value as its shortest text with the regional decimal separator;
// "" for Null.
inline QString plain(const dao::Variant& v)
{
    return Global_Functions::detail::runtimeNumberText(v, QLocale().decimalPoint());
}
inline QString plain(double v)
{
    return Global_Functions::detail::runtimeNumberText(v, 15, QLocale().decimalPoint());
}

// A number with a leading blank for its sign when it is not negative; "" for Null.
inline QString signedText(const dao::Variant& v)
{
    const auto n = number(v);
    if (!n)
        return v.isNull() ? QString() : v.toString();
    return *n < 0 ? plain(v) : QLatin1Char(' ') + plain(v);
}

inline QString fmt(double value, const char* pattern)
{
    return Global_Functions::shownNumber(value, QString::fromLatin1(pattern));
}

// The run time's whole-number division: both sides rounded half to even
// first, the quotient cut towards zero.
// A side beyond 64 bits (an axis of a stored 1e300) is held at the end of
// the range.
inline long long intDiv(double a, double b)
{
    const auto d = basic::clampedWhole<long long>(b);
    const auto n = basic::clampedWhole<long long>(a);
    return d == 0 || (d == -1 && n == std::numeric_limits<long long>::min()) ? 0 : n / d;
}
inline long long intMod(double a, double b)
{
    const auto d = basic::clampedWhole<long long>(b);
    return d == 0 || d == -1 ? 0 : basic::clampedWhole<long long>(a) % d;
}

// What a character of a flowed text does to its line. A text box writes a
// lone line feed at each Enter, a text brought in from elsewhere may have a
// carriage return and a line feed, or a lone carriage return: each of these
// ends one line. The line feed of a pair is part of the line end before it.
enum class LineEnd { None, Ends, PartOfPair };
inline LineEnd lineEndAt(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == u'\r')
        return LineEnd::Ends;
    if (c != u'\n')
        return LineEnd::None;
    return i > 0 && text.at(i - 1) == u'\r' ? LineEnd::PartOfPair : LineEnd::Ends;
}

} // namespace printvalues

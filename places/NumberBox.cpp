#include "places/NumberBox.h"

#include "common/base/Global_Functions_Units.h"

#include <QLineEdit>

#include <cmath>
#include <limits>
#include <utility>

namespace numberBox {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Whether the text, blanks dropped, is empty, a number or the start of one.
QValidator::State shape(const QString& s)
{
    if (s.isEmpty())
        return QValidator::Acceptable;
    const int n = int(s.size());
    int i = 0;
    if (s[i] == u'+' || s[i] == u'-')
        ++i;
    int digits = 0;
    for (; i < n && isDigit(s[i]); ++i)
        ++digits;
    // One decimal point only: with two, the reader stops at the second and
    // the rest of what the diver meant would be lost without a word.
    if (i < n && (s[i] == u'.' || s[i] == u','))
        ++i;
    for (; i < n && isDigit(s[i]); ++i)
        ++digits;
    if (digits == 0)
        return i == n ? QValidator::Intermediate : QValidator::Invalid;
    if (i == n)
        return QValidator::Acceptable;
    if (s[i] != u'e' && s[i] != u'E')
        return QValidator::Invalid;
    ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    int exponent = 0;
    for (; i < n && isDigit(s[i]); ++i)
        ++exponent;
    if (i < n)
        return QValidator::Invalid;
    return exponent > 0 ? QValidator::Acceptable : QValidator::Intermediate;
}

} // namespace

NumberValidator::NumberValidator(Stored stored, QObject* parent) : QValidator(parent), stored_(std::move(stored))
{
}

QValidator::State NumberValidator::validate(QString& text, int& /*pos*/) const
{
    // The save's reader drops these wherever they stand.
    QString s = text;
    s.remove(u' ');
    s.remove(u'\t');
    s.remove(u'\n');
    const State state = shape(s);
    if (state != Acceptable || s.isEmpty())
        return state;
    // Read as the save reads it.
    return storedNumber(Global_Functions::ParseNumber(s), stored_) ? Acceptable : Invalid;
}

std::optional<double> storedNumber(double typed, const Stored& stored)
{
    // Beyond the log as typed, the number goes no further: the conversions
    // only make it larger, and some work in single precision.
    if (!heldByLog(typed))
        return std::nullopt;
    const double value = stored ? stored(typed) : typed;
    if (!heldByLog(value))
        return std::nullopt;
    return value;
}

void takeOnlyNumbers(QLineEdit* box, Stored stored)
{
    box->setValidator(new NumberValidator(std::move(stored), box));
}

bool heldByLog(double value)
{
    // Compared before any rounding to single, as the log's SINGLE columns
    // compare it: NaN fails as well.
    return std::fabs(value) <= double(std::numeric_limits<float>::max());
}

bool holdsNumber(const QString& text)
{
    for (QChar c : text)
        if (isDigit(c))
            return true;
    return false;
}

} // namespace numberBox

#include "places/NumberBox.h"

#include <QLineEdit>

namespace numberBox {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

QValidator::State NumberValidator::validate(QString& text, int& /*pos*/) const
{
    // The save's reader drops these wherever they stand.
    QString s = text;
    s.remove(u' ');
    s.remove(u'\t');
    s.remove(u'\n');
    if (s.isEmpty())
        return Acceptable;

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
        return i == n ? Intermediate : Invalid;
    if (i == n)
        return Acceptable;
    if (s[i] != u'e' && s[i] != u'E')
        return Invalid;
    ++i;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    int exponent = 0;
    for (; i < n && isDigit(s[i]); ++i)
        ++exponent;
    if (i < n)
        return Invalid;
    return exponent > 0 ? Acceptable : Intermediate;
}

void takeOnlyNumbers(QLineEdit* box)
{
    box->setValidator(new NumberValidator(box));
}

bool holdsNumber(const QString& text)
{
    for (QChar c : text)
        if (isDigit(c))
            return true;
    return false;
}

} // namespace numberBox

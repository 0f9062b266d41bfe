/*
 * Formats numbers through basic::Format after making every pattern section show at least one
 * integer digit, then drops a separator that ends the number. The Variant overload gives the empty
 * text for a Null or unreadable value and reads a text value as a number first.
 */
#include "common/base/Global_Functions_Numbers.h"

#include "platform/basic/Basic.h"

namespace Global_Functions {

namespace {

bool isDigitPlace(QChar c)
{
    return c == u'0' || c == u'#';
}

// The pattern with a digit that always shows before its decimal point, in
// every section. Quoted and escaped literals are passed over untouched.
QString withWholeDigit(const QString& pattern)
{
    QString out;
    QString section;
    // Within one section, digit places are scanned up to the first unquoted '.'. With no '0' among
    // them, the last '#' becomes '0' ("#.##" gives "0.##"); with no digit place at all, a '0' goes
    // before the point (".00" gives "0.00").
    auto finish = [&out](QString s) {
        // Integer places are the digit places before the first '.'.
        int point = -1;
        int lastInt = -1;
        bool hasZero = false;
        bool quoted = false;
        for (int i = 0; i < s.size(); ++i) {
            const QChar c = s[i];
            if (c == u'"') {
                quoted = !quoted;
                continue;
            }
            if (quoted)
                continue;
            if (c == u'\\') {
                ++i;
                continue;
            }
            if (c == u'.') {
                point = i;
                break;
            }
            if (isDigitPlace(c)) {
                lastInt = i;
                hasZero = hasZero || c == u'0';
            }
        }
        if (!hasZero) {
            if (lastInt >= 0)
                s[lastInt] = u'0';
            else if (point >= 0)
                s.insert(point, u'0');
        }
        out += s;
    };
    bool quoted = false;
    for (int i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"')
            quoted = !quoted;
        // Sections split only at a ';' outside quotes. A backslash carries the next character into
        // the section with it, so "\;" does not split.
        if (c == u';' && !quoted) {
            finish(section);
            out += c;
            section.clear();
            continue;
        }
        section += c;
        if (c == u'\\' && i + 1 < pattern.size())
            section += pattern[++i];
    }
    finish(section);
    return out;
}

} // namespace

QString shownNumber(double value, const QString& pattern, const QLocale& locale)
{
    QString text = basic::Format(value, withWholeDigit(pattern), locale);
    // A decimal separator with no digit after it is dropped.
    const QString point = locale.decimalPoint();
    // Only the first separator with no digit after it is removed, so a text such as "5." becomes
    // "5" while "5.25" stays.
    for (int at = text.indexOf(point); at >= 0; at = text.indexOf(point, at + 1)) {
        const int after = at + int(point.size());
        if (after >= text.size() || !text[after].isDigit()) {
            text.remove(at, point.size());
            break;
        }
    }
    return text;
}

QString shownNumber(const dao::Variant& value, const QString& pattern, const QLocale& locale)
{
    if (value.isNull())
        return QString();
    bool ok = value.isNumber();
    const double number = ok ? value.toDouble() : value.toString().toDouble(&ok);
    return ok ? shownNumber(number, pattern, locale) : QString();
}

} // namespace Global_Functions

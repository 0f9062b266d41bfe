/*
 * Implements the run-time helpers declared in Basic.h. The Double reader (Val) and the rounding
 * conversions throw RuntimeError 6 when out of range, and the 1-based string helpers throw error 5
 * on bad arguments. Number Format goes through namedFormat, or through splitSections, tokenize and
 * formatSection, which rounds with roundDecimal on the 15 digits from decimalDigits. numberText
 * and Str share those digits. The one Generator from SharedGenerator keeps a single 24-bit state
 * that next, reseed and randomize change and last only reads.
 */
#include "platform/basic/Basic.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace basic {

// The description becomes the std::runtime_error text returned by what(), and the number is kept
// for number().
RuntimeError::RuntimeError(int number, const QString& description)
    : std::runtime_error(description.toStdString()), number_(number)
{
}

// Error 6 is thrown by CInt, CLng and CByte when the rounded value is out of range.
static RuntimeError overflow() { return RuntimeError(6, QStringLiteral("Overflow")); }
// Error 5 is thrown by the string helpers for a negative length or a start below 1.
static RuntimeError invalidCall() { return RuntimeError(5, QStringLiteral("Invalid procedure call or argument")); }

// ---------------------------------------------------------------------------
// Numbers

double Val(const QString& text)
{
    // The run time strips blanks, tabs and line feeds wherever they stand.
    std::string s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n')
            continue;
        // Any non-ASCII character ends the text read, so "12é3" is read as "12" and gives 12.
        if (c.unicode() > 127)
            break;
        s.push_back(char(c.unicode()));
    }
    size_t i = 0;
    const size_t n = s.size();
    // Blanks were already dropped, so "& H 1F" also reads as hex; the prefix only counts at the
    // very start.
    if (i + 1 < n && s[i] == '&' && (s[i + 1] == 'H' || s[i + 1] == 'h' || s[i + 1] == 'O' || s[i + 1] == 'o')) {
        const bool hex = s[i + 1] == 'H' || s[i + 1] == 'h';
        i += 2;
        uint64_t v = 0;
        int digits = 0;
        for (; i < n; ++i) {
            char c = s[i];
            int d;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
            else break;
            // In octal, an 8 or 9 ends the number like any other character: "&O78" gives 7.
            if (!hex && d > 7) break;
            v = v * (hex ? 16 : 8) + uint64_t(d);
            ++digits;
        }
        // A bare "&H" or "&O" with no digits gives 0.
        if (digits == 0)
            return 0;
        // Up to 16 bits reads as an Integer, otherwise as a Long (two's complement).
        if (v <= 0xFFFF)
            return double(int16_t(uint16_t(v)));
        // Values above 16 bits keep their low 32 bits read as signed: "&HFFFFFFFF" gives -1 and
        // "&H10000" gives 65536.
        return double(int32_t(uint32_t(v)));
    }
    std::string num;
    if (i < n && (s[i] == '+' || s[i] == '-'))
        num.push_back(s[i++]);
    // At least one digit must stand on either side of the point; "-", "." or "-." alone give 0.
    bool any = false;
    while (i < n && s[i] >= '0' && s[i] <= '9') { num.push_back(s[i++]); any = true; }
    if (i < n && s[i] == '.') {
        num.push_back(s[i++]);
        while (i < n && s[i] >= '0' && s[i] <= '9') { num.push_back(s[i++]); any = true; }
    }
    if (!any)
        return 0;
    // An exponent letter without digits is ignored along with its sign, so "2e" and "2D+" both
    // give 2; "D" is written out as "e" for from_chars.
    if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
        size_t j = i + 1;
        std::string exp = "e";
        if (j < n && (s[j] == '+' || s[j] == '-'))
            exp.push_back(s[j++]);
        bool expDigits = false;
        while (j < n && s[j] >= '0' && s[j] <= '9') { exp.push_back(s[j++]); expDigits = true; }
        if (expDigits)
            num += exp;
    }
    // from_chars reads "." whatever the process locale says, as Val must.
    const char* first = num.data();
    // from_chars takes a leading "-" but not a "+", so the plus is stepped over.
    if (*first == '+')
        ++first;
    double value = 0;
    const auto r = std::from_chars(first, num.data() + num.size(), value);
    if (r.ec == std::errc::result_out_of_range) {
        // The exponent's sign decides which end is out of range: "1e999" gives infinity, "1e-999"
        // gives 0, and "-1e-999" gives -0.
        const double magnitude = num.find("e-") != std::string::npos ? 0.0 : HUGE_VAL;
        return num[0] == '-' ? -magnitude : magnitude;
    }
    return value;
}

double RoundHalfEven(double v)
{
    // NaN and infinities are returned unchanged, so the range checks below decide what happens to
    // them.
    if (!std::isfinite(v))
        return v;
    double f = std::floor(v);
    double diff = v - f;
    if (diff > 0.5) return f + 1;
    if (diff < 0.5) return f;
    // Only an exact .5 reaches here: 2.5 gives 2 and 3.5 gives 4; for -2.5, floor is -3 and
    // fmod(-3, 2) is -1, so the result is -2.
    return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

int16_t CInt(double v)
{
    double r = RoundHalfEven(v);
    // The test is written negated so that NaN also fails it. Example: 32767.5 rounds to 32768 and
    // throws.
    if (!(r >= -32768.0 && r <= 32767.0))
        throw overflow();
    return int16_t(r);
}

int32_t CLng(double v)
{
    double r = RoundHalfEven(v);
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw overflow();
    return int32_t(r);
}

uint8_t CByte(double v)
{
    double r = RoundHalfEven(v);
    // -0.5 rounds to 0 (even), so CByte(-0.5) passes and returns 0.
    if (!(r >= 0.0 && r <= 255.0))
        throw overflow();
    return uint8_t(r);
}

// Int(-2.5) is -3, while Fix(-2.5) is -2.
double Int(double v) { return std::floor(v); }
double Fix(double v) { return std::trunc(v); }

namespace {

// |v| as decimal digits with 15 significant digits, the way the run time
// turns a Double into text: digits and the exponent of the first digit.
struct Digits {
    std::string digits;  // no trailing zeros; empty for 0
    int exp10 = 0;       // value = 0.d1d2... * 10^(exp10)
};

Digits decimalDigits(double a)
{
    Digits r;
    a = std::fabs(a);
    if (a == 0 || !std::isfinite(a))
        return r;
    char buf[64];
    // %.14e gives one digit before the point and 14 after, which is 15 significant digits rounded
    // by the C library.
    std::snprintf(buf, sizeof buf, "%.14e", a);
    // d.dddddddddddddde[+-]XX
    std::string m;
    const char* p = buf;
    // Only digits are kept, so the locale's decimal character in snprintf's output is dropped
    // whatever it is.
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') m.push_back(*p);
    int e = std::atoi(p + 1);
    while (!m.empty() && m.back() == '0') m.pop_back();
    r.digits = m;
    // Example: 123.45 prints as "1.23450000000000e+02". The kept digits are "12345", and exp10 is
    // 2+1=3, which means 0.12345×10^3.
    r.exp10 = e + 1;
    return r;
}

// Splits |v| into whole digits (no leading zeros; empty for 0) and exactly
// `decimals` fraction digits, rounding half away from zero on the decimal digits.
void roundDecimal(double v, int decimals, std::string& whole, std::string& frac)
{
    Digits d = decimalDigits(v);
    whole.clear();
    frac.clear();
    if (!d.digits.empty()) {
        if (d.exp10 > 0) {
            for (int i = 0; i < d.exp10; ++i)
                whole.push_back(i < int(d.digits.size()) ? d.digits[i] : '0');
            if (d.exp10 < int(d.digits.size()))
                frac = d.digits.substr(d.exp10);
        } else {
            // For values below 0.1, exp10 is zero or negative, so zeros go before the digits:
            // 0.004 has digits "4" and exp10 -2, giving frac "004".
            frac = std::string(-d.exp10, '0') + d.digits;
        }
    }
    if (int(frac.size()) > decimals) {
        // Rounding looks at the next decimal digit, not the binary value: 2.675 gives "2675", then
        // "2" and "675", and at 2 decimals that rounds up to 2.68.
        bool up = frac[decimals] >= '5';
        frac.resize(decimals);
        if (up) {
            std::string all = whole + frac;
            int i = int(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[i] == '9') { all[i] = '0'; }
                else { ++all[i]; break; }
            }
            // A carry past the first digit adds a leading 1. At 1 decimal, 9.99 becomes "99", then
            // "00", then "100", giving whole "10" and frac "0".
            if (i < 0) all.insert(all.begin(), '1');
            whole = all.substr(0, all.size() - frac.size());
            frac = all.substr(all.size() - frac.size());
        }
    }
    frac.resize(decimals, '0');
    size_t nz = whole.find_first_not_of('0');
    // Whole is left empty for values below 1, and formatSection adds the zeros that the pattern
    // demands.
    whole = nz == std::string::npos ? std::string() : whole.substr(nz);
}

// The run time's own text of a Double: up to 15 significant digits, no leading
// zero before the point, exponent form below 1E-4 or from 1E15 on.
QString numberText(double v)
{
    if (std::isnan(v)) return QStringLiteral("NaN");
    if (std::isinf(v)) return v < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
    Digits d = decimalDigits(v);
    if (d.digits.empty())
        return QStringLiteral("0");
    QString sign = v < 0 ? QStringLiteral("-") : QString();
    QString digits = QString::fromLatin1(d.digits.c_str());
    // Example: 1234.5 has exp10 4, so e is 3 and the text is "1234.5". For 0.05, exp10 is -1,
    // which gives ".05". 1E15 and 0.00001 go to exponent form.
    int e = d.exp10 - 1;  // exponent of the first digit
    if (e >= 15 || e < -4) {
        QString mant = digits.left(1);
        if (digits.size() > 1) mant += u'.' + digits.mid(1);
        return sign + mant + (e < 0 ? QStringLiteral("E-") : QStringLiteral("E+")) +
               QStringLiteral("%1").arg(std::abs(e), 2, 10, QChar(u'0'));
    }
    if (d.exp10 <= 0)
        return sign + u'.' + QString(-d.exp10, u'0') + digits;
    if (d.exp10 >= digits.size())
        return sign + digits + QString(d.exp10 - digits.size(), u'0');
    return sign + digits.left(d.exp10) + u'.' + digits.mid(d.exp10);
}

} // namespace

QString Str(double v)
{
    QString t = numberText(v);
    // Zero and positive numbers get a blank in the place of the sign. -0 gives " 0", because it
    // compares equal to 0 and its text has no minus.
    return (v < 0 || t.startsWith(u'-')) ? t : u' ' + t;
}

// ---------------------------------------------------------------------------
// Number patterns

namespace {

struct Token {
    // Percent is followed by a literal "%" token, so the mark prints where the pattern puts it
    // while the token still scales the value.
    enum Kind { Digit0, DigitHash, Point, Comma, Percent, Literal } kind;
    QString text;  // for Literal
};

// A ";" inside quotes or after a backslash does not split. Quotes and backslashes are kept for
// tokenize, and the result always holds at least one section, even for an empty pattern.
std::vector<QString> splitSections(const QString& pattern)
{
    std::vector<QString> out;
    QString cur;
    bool inQuote = false;
    for (int i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (inQuote) {
            cur += c;
            if (c == u'"') inQuote = false;
        } else if (c == u'"') {
            cur += c;
            inQuote = true;
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            cur += c;
            cur += pattern[++i];
        } else if (c == u';') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::vector<Token> tokenize(const QString& section)
{
    std::vector<Token> toks;
    // Literal pieces that stand next to each other merge into one token.
    auto literal = [&](const QString& s) {
        if (!toks.empty() && toks.back().kind == Token::Literal) toks.back().text += s;
        else toks.push_back({Token::Literal, s});
    };
    for (int i = 0; i < section.size(); ++i) {
        QChar c = section[i];
        switch (c.unicode()) {
        case u'0': toks.push_back({Token::Digit0, {}}); break;
        case u'#': toks.push_back({Token::DigitHash, {}}); break;
        case u'.': toks.push_back({Token::Point, {}}); break;
        case u',': toks.push_back({Token::Comma, {}}); break;
        case u'%': toks.push_back({Token::Percent, {}}); literal(QStringLiteral("%")); break;
        case u'\\':
            if (i + 1 < section.size()) literal(QString(section[++i]));
            break;
        case u'"': {
            int j = section.indexOf(u'"', i + 1);
            // A quote that is never closed runs to the end of the section.
            if (j < 0) j = section.size();
            literal(section.mid(i + 1, j - i - 1));
            i = j;
            break;
        }
        default: literal(QString(c)); break;
        }
    }
    return toks;
}

bool isDigitTok(const Token& t) { return t.kind == Token::Digit0 || t.kind == Token::DigitHash; }

// Example: "1234567" with "," gives "1,234,567", because a separator goes wherever the digits
// still to come are a multiple of three.
QString groupDigits(const QString& digits, const QString& sep)
{
    QString out;
    int n = digits.size();
    for (int i = 0; i < n; ++i) {
        out += digits[i];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += sep;
    }
    return out;
}

QString formatSection(double value, const std::vector<Token>& toks, const QLocale& locale)
{
    int pointAt = -1;
    for (int i = 0; i < int(toks.size()); ++i)
        if (toks[i].kind == Token::Point) { pointAt = i; break; }
    const int intEnd = pointAt < 0 ? int(toks.size()) : pointAt;

    // Integer part: placeholders, grouping and scaling commas.
    int firstDigit = -1, lastDigit = -1;
    for (int i = 0; i < intEnd; ++i)
        if (isDigitTok(toks[i])) { if (firstDigit < 0) firstDigit = i; lastDigit = i; }
    bool group = false;
    int scale = 0;
    for (int i = 0; i < intEnd; ++i) {
        if (toks[i].kind != Token::Comma) continue;
        // A comma between the first and last whole placeholders, as in "#,##0", turns on grouping.
        // Commas before the first placeholder do nothing.
        if (firstDigit >= 0 && i > firstDigit && i < lastDigit) group = true;
        else if (lastDigit >= 0 && i > lastDigit) {
            // commas right after the last whole digit scale by 1000 each
            bool onlyCommas = true;
            for (int j = lastDigit + 1; j < i; ++j)
                if (toks[j].kind != Token::Comma) onlyCommas = false;
            // Example: with "0,,", 1234567 is divided by 1000 twice, giving 1.234567, which shows
            // as "1".
            if (onlyCommas) ++scale;
        }
    }
    int minWhole = 0;
    bool seenZero = false;
    // Every placeholder from the first "0" rightward is a forced digit: "#,##0" needs 1 and "00#"
    // needs 3, so 0.5 with "#.##" shows as ".5".
    for (int i = 0; i < intEnd; ++i) {
        if (toks[i].kind == Token::Digit0) seenZero = true;
        if (seenZero && isDigitTok(toks[i])) ++minWhole;
    }
    // Fraction placeholders.
    std::vector<Token::Kind> fracKinds;
    if (pointAt >= 0)
        for (int i = pointAt + 1; i < int(toks.size()); ++i)
            if (isDigitTok(toks[i])) fracKinds.push_back(toks[i].kind);
    const int decimals = int(fracKinds.size());

    // Each "%" multiplies by 100, and scaling divides, both before rounding.
    for (const Token& t : toks)
        if (t.kind == Token::Percent) value *= 100;
    for (int i = 0; i < scale; ++i) value /= 1000;

    std::string wholeS, fracS;
    roundDecimal(value, decimals, wholeS, fracS);
    QString whole = QString::fromLatin1(wholeS.c_str());
    if (whole.size() < minWhole) whole = QString(minWhole - whole.size(), u'0') + whole;

    // Which fraction digits show: '0' always, '#' unless only zeros follow
    // (and no '0' placeholder stands further right).
    int lastNonZero = -1;
    for (int i = 0; i < decimals; ++i)
        if (fracS[i] != '0') lastNonZero = i;
    int lastZeroPlaceholder = -1;
    for (int i = 0; i < decimals; ++i)
        if (fracKinds[i] == Token::Digit0) lastZeroPlaceholder = i;

    QString out;
    // Whole part, right to left over the placeholders.
    if (firstDigit < 0) {
        for (int i = 0; i < intEnd; ++i)
            if (toks[i].kind == Token::Literal) out += toks[i].text;
        out += group ? groupDigits(whole, locale.groupSeparator()) : whole;
    } else if (group) {
        for (int i = 0; i < firstDigit; ++i)
            if (toks[i].kind == Token::Literal) out += toks[i].text;
        out += groupDigits(whole, locale.groupSeparator());
        for (int i = lastDigit + 1; i < intEnd; ++i)
            if (toks[i].kind == Token::Literal) out += toks[i].text;
    } else {
        // Each placeholder right of the first takes one digit from the right, and the leftmost
        // takes all the rest, so no digit is lost. Example: 12345 with "00-00" gives "123-45".
        QString part;
        int d = whole.size();
        for (int i = intEnd - 1; i >= 0; --i) {
            const Token& t = toks[i];
            if (t.kind == Token::Literal) part.prepend(t.text);
            else if (isDigitTok(t)) {
                if (i == firstDigit) { part.prepend(whole.left(d)); d = 0; }
                else if (d > 0) { part.prepend(whole[d - 1]); --d; }
            }
        }
        out += part;
    }
    if (pointAt >= 0) {
        // The point is written whenever the pattern has one, even with no fraction placeholders:
        // "0." gives "5.".
        out += locale.decimalPoint();
        int f = 0;
        for (int i = pointAt + 1; i < int(toks.size()); ++i) {
            const Token& t = toks[i];
            if (t.kind == Token::Literal) out += t.text;
            else if (isDigitTok(t)) {
                // Example: 1.5 with "0.0#" gives fracS "50". The "0" shows the 5, and the "#" at
                // f=1 is hidden because no nonzero digit or "0" placeholder lies further right, so
                // the result is "1.5".
                if (t.kind == Token::Digit0 || f <= lastNonZero || f < lastZeroPlaceholder)
                    out += QChar(fracS[f]);
                ++f;
            }
        }
    }
    return out;
}

QString namedFormat(double value, const QString& name, const QLocale& locale, bool& known)
{
    known = true;
    // The names are matched ignoring case. For any other name, known is false and the caller reads
    // the text as a pattern.
    const QString n = name.toLower();
    if (n == u"general number") return numberText(value).replace(u'.', locale.decimalPoint());
    if (n == u"fixed") return Format(value, QStringLiteral("0.00"), locale);
    if (n == u"standard") return Format(value, QStringLiteral("#,##0.00"), locale);
    if (n == u"percent") return Format(value, QStringLiteral("0.00%"), locale);
    known = false;
    return {};
}

} // namespace

QString Format(double value, const QString& pattern, const QLocale& locale)
{
    // An empty pattern gives the same text as "General Number": no leading blank, with the
    // locale's decimal point.
    if (pattern.isEmpty())
        return numberText(value).replace(u'.', locale.decimalPoint());
    bool known = false;
    QString named = namedFormat(value, pattern, locale, known);
    if (known)
        return named;
    std::vector<QString> sections = splitSections(pattern);
    QString section = sections[0];
    bool sign = value < 0;
    // The negative section is used only when it exists and is not empty. Example: -5 with "0;(0)"
    // gives "(5)".
    if (value < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        section = sections[1];
        sign = false;  // the negative section carries its own marks
    } else if (value == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        section = sections[2];
    }
    QString body = formatSection(std::fabs(value), tokenize(section), locale);
    return sign ? u'-' + body : body;
}

// ---------------------------------------------------------------------------
// Date and time patterns

QString Format(const QDateTime& value, const QString& pattern)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // Month and day names come from the default locale, not a locale that is passed in.
    QLocale loc;

    struct Tok { QString code; QString lit; };
    std::vector<Tok> toks;
    // Any AM/PM or A/P in the pattern switches every hour to 12-hour form, including hours written
    // before the mark.
    bool twelveHour = false;
    for (int i = 0; i < pattern.size();) {
        QChar c = pattern[i];
        QChar lc = c.toLower();
        auto run = [&](QChar ch) { int j = i; while (j < pattern.size() && pattern[j].toLower() == ch) ++j; return j - i; };
        if (pattern.mid(i, 5).compare(u"AM/PM", Qt::CaseInsensitive) == 0) {
            toks.push_back({pattern.mid(i, 5), {}});
            twelveHour = true;
            i += 5;
        } else if (pattern.mid(i, 3).compare(u"A/P", Qt::CaseInsensitive) == 0) {
            toks.push_back({pattern.mid(i, 3), {}});
            twelveHour = true;
            i += 3;
        } else if (lc == u'y' || lc == u'm' || lc == u'd' || lc == u'h' || lc == u'n' || lc == u's') {
            int n = run(lc);
            // Codes are stored in lower case, so "MM" and "mm" read the same way.
            toks.push_back({QString(n, lc), {}});
            i += n;
        } else if (c == u'"') {
            int j = pattern.indexOf(u'"', i + 1);
            if (j < 0) j = pattern.size();
            toks.push_back({{}, pattern.mid(i + 1, j - i - 1)});
            // An unclosed quote takes the rest of the pattern, and i then passes the end, which
            // stops the loop.
            i = j + 1;
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            toks.push_back({{}, QString(pattern[i + 1])});
            i += 2;
        } else {
            toks.push_back({{}, QString(c)});
            ++i;
        }
    }

    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); };
    QString out;
    // prevCode is only updated for codes, so literals between an hour and "mm" do not stop it from
    // reading as minutes.
    QString prevCode;
    for (size_t k = 0; k < toks.size(); ++k) {
        const Tok& t = toks[k];
        if (t.code.isEmpty()) { out += t.lit; continue; }
        const QString& c = t.code;
        const QChar head = c[0];
        if (head == u'm' && c.size() <= 2) {
            // Minutes when it follows an hour or precedes seconds.
            bool minute = prevCode.startsWith(u'h');
            // Only the next code is checked: in "hh:mm" and "mm:ss", "mm" gives minutes, and in
            // "mm/dd" it gives the month.
            for (size_t j = k + 1; j < toks.size() && !minute; ++j)
                if (!toks[j].code.isEmpty()) { minute = toks[j].code.startsWith(u's'); break; }
            if (minute) out += c.size() == 2 ? two(time.minute()) : QString::number(time.minute());
            else out += c.size() == 2 ? two(date.month()) : QString::number(date.month());
        } else if (head == u'm') {
            // "mmm" gives the short month name, and four or more m's give the long name.
            out += c.size() == 3 ? loc.monthName(date.month(), QLocale::ShortFormat) : loc.monthName(date.month(), QLocale::LongFormat);
        } else if (head == u'y') {
            // Three or more y's give a 4-digit year, and a single "y" gives the day of the year.
            if (c.size() >= 3) out += QStringLiteral("%1").arg(date.year(), 4, 10, QChar(u'0'));
            else if (c.size() == 2) out += two(date.year() % 100);
            else out += QString::number(date.dayOfYear());
        } else if (head == u'd') {
            if (c.size() == 1) out += QString::number(date.day());
            else if (c.size() == 2) out += two(date.day());
            else if (c.size() == 3) out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
        } else if (head == u'h') {
            int h = time.hour();
            // Example: hour 13 becomes 1, and hour 0 becomes 12.
            if (twelveHour) { h %= 12; if (h == 0) h = 12; }
            out += c.size() >= 2 ? two(h) : QString::number(h);
        } else if (head == u'n') {
            out += c.size() >= 2 ? two(time.minute()) : QString::number(time.minute());
        } else if (head == u's') {
            out += c.size() >= 2 ? two(time.second()) : QString::number(time.second());
        } else {
            // AM/PM or A/P: the case of the pattern picks the case of the mark.
            const bool pm = time.hour() >= 12;
            if (c.size() == 5) {
                // The mark is copied from the pattern itself: "AM/PM" gives "AM" or "PM", and
                // "am/pm" gives "am" or "pm".
                QString mark = pm ? c.mid(3, 2) : c.mid(0, 2);
                out += mark;
            } else {
                out += pm ? c.mid(2, 1) : c.mid(0, 1);
            }
        }
        prevCode = c;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Strings

QString Left(const QString& s, int n)
{
    if (n < 0) throw invalidCall();
    // A count past the end returns the whole string.
    return s.left(n);
}

QString Right(const QString& s, int n)
{
    if (n < 0) throw invalidCall();
    return s.right(n);
}

QString Mid(const QString& s, int start1, int length)
{
    // start1 is 1-based: Mid("abcdef", 2, 3) gives "bcd".
    if (start1 < 1) throw invalidCall();
    if (length < -1) throw invalidCall();
    // A start past the end gives an empty string, not an error.
    if (start1 > s.size()) return {};
    return length < 0 ? s.mid(start1 - 1) : s.mid(start1 - 1, length);
}

int InStr(int start1, const QString& s, const QString& find, bool ignoreCase)
{
    if (start1 < 1) throw invalidCall();
    if (start1 > s.size()) return 0;
    // An empty find returns start1, but only once start1 is within the text. Past the end, 0 comes
    // first.
    if (find.isEmpty()) return start1;
    int i = s.indexOf(find, start1 - 1, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // Example: InStr(2, "abcabc", "c") searches from index 1, finds index 2 and returns 3.
    return i < 0 ? 0 : i + 1;
}

int InStr(const QString& s, const QString& find) { return InStr(1, s, find, false); }

int InStrRev(const QString& s, const QString& find, bool ignoreCase)
{
    // An empty find returns the length of s, which is 0 for an empty s.
    if (find.isEmpty()) return s.size();
    int i = s.lastIndexOf(find, -1, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return i < 0 ? 0 : i + 1;
}

QString LTrim(const QString& s)
{
    int i = 0;
    while (i < s.size() && s[i] == u' ') ++i;
    return s.mid(i);
}

QString RTrim(const QString& s)
{
    int i = s.size();
    while (i > 0 && s[i - 1] == u' ') --i;
    return s.left(i);
}

QString Trim(const QString& s) { return LTrim(RTrim(s)); }
QString UCase(const QString& s) { return s.toUpper(); }
QString LCase(const QString& s) { return s.toLower(); }

QString Space(int n)
{
    if (n < 0) throw invalidCall();
    return QString(n, u' ');
}

QString Hex(qint64 v)
{
    quint64 u;
    // Negatives in the Integer range are shown as 16-bit two's complement and those in the Long
    // range as 32-bit: Hex(-1) gives "FFFF" and Hex(-40000) gives "FFFF63C0".
    if (v >= 0) u = quint64(v);
    else if (v >= -32768) u = quint16(qint16(v));
    else if (v >= std::numeric_limits<qint32>::min()) u = quint32(qint32(v));
    else u = quint64(v);
    return QString::number(u, 16).toUpper();
}

// ---------------------------------------------------------------------------
// The generator

float Generator::next()
{
    // The product wraps at 32 bits, but that only disturbs bits above 23, which the mask clears,
    // so the step stays exact modulo 2^24.
    state_ = (state_ * 0x43FD43FDu + 0xC39EC3u) & 0xFFFFFFu;
    return last();
}

float Generator::reseed(float negative)
{
    uint32_t b;
    // The float's bit pattern is the seed, with its top byte folded into its low byte before the
    // state is cut to 24 bits.
    std::memcpy(&b, &negative, sizeof b);
    state_ = (b + (b >> 24)) & 0xFFFFFFu;
    return next();
}

void Generator::randomize(double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    const uint32_t h = uint32_t(bits >> 32);
    // The two 16-bit halves of d's high word are XORed into bits 8 to 23. The low byte of the
    // state stays, and the top byte is zero because the state never exceeds 24 bits.
    state_ = (state_ & 0xFF0000FFu) | ((((h & 0xFFFFu) ^ (h >> 16)) << 8) & 0x00FFFF00u);
}

// A 24-bit state converts to float exactly, and dividing by 2^24 gives a value in [0, 1).
float Generator::last() const { return float(state_) / 16777216.0f; }

Generator& SharedGenerator()
{
    // Built on first use and returned to every caller, so the state carries over from one call to
    // the next across the whole program.
    static Generator g;
    return g;
}

} // namespace basic

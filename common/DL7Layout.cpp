/*
 * Turns a DL7 file's bytes into lines and "|"-separated fields, and field text into numbers,
 * unit-checked values in feet, degrees F and psi, interval parts, gas percentages and date and
 * time strings. joinFields, numberField, gasCode and dateTimeField write the same forms back out,
 * so each writer has a matching reader. The functions keep no state: splitLines runs first on a
 * file's bytes, and the field readers then work on the fields of its lines in any order.
 */
#include "common/DL7Layout.h"

#include "common/base/Global_Functions_Units.h"

#include <QStringDecoder>

#include <cmath>
#include <limits>

namespace DL7 {

namespace {

// Files come from Windows programs in their 8-bit code page, which Latin-1
// reads byte for byte, or from programs that write UTF-8, often with a
// byte-order mark. Text that is whole UTF-8 is read as such: the one text the
// log keeps, the dive computer's name, then reads the same from either.
QString decodeText(const QByteArray& bytes)
{
    // Notepad's "Unicode" is UTF-16 behind its byte-order mark.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        // The two mark bytes are cut off so they do not turn into a U+FEFF character at the head
        // of the text.
        QString text = utf16.decode(QByteArrayView(bytes).sliced(2));
        // Half a character at the end, or one that is no character: no text.
        return utf16.hasError() || bytes.size() % 2 ? QString(QChar(0)) : text;
    }
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    // The UTF-8 mark is dropped before decoding, and the Latin-1 fallback reads the same body, so
    // neither result starts with the mark.
    const QByteArrayView body = bytes.startsWith(bom) ? QByteArrayView(bytes).sliced(bom.size()) : QByteArrayView(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(body);
    if (!utf8.hasError())
        return text;
    // A single invalid byte anywhere sends the whole text here; Latin-1 maps each byte to one
    // character, so this step cannot fail.
    return QString::fromLatin1(body);
}

} // namespace

QStringList splitLines(const QByteArray& bytes)
{
    const QString text = decodeText(bytes);
    QStringList lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    // "a\r\nb\n\nc" gives "a", "b", "" and "c": the pair ends one line, and a lone "\n" ends an
    // empty one. A final line end adds no empty line.
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < n)
        lines << text.mid(start);
    return lines;
}

QStringList splitFields(const QString& line)
{
    // Empty parts are kept, so "a||b|" gives "a", "", "b" and "".
    return line.split(kFieldSeparator);
}

QString joinFields(const QStringList& fields)
{
    return fields.join(kFieldSeparator);
}

double readNumber(const QString& field)
{
    // Leading blanks, a sign, digits with one "." and an exponent; the first
    // character that fits no number ends it.
    qsizetype i = 0;
    const qsizetype n = field.size();
    // Only spaces and tabs are skipped; other blanks end the number at once and read as 0.
    while (i < n && (field.at(i) == QLatin1Char(' ') || field.at(i) == QLatin1Char('\t')))
        ++i;
    const qsizetype begin = i;
    if (i < n && (field.at(i) == QLatin1Char('+') || field.at(i) == QLatin1Char('-')))
        ++i;
    bool digits = false;
    // The check below 128 keeps the digits to 0-9, because isDigit also accepts the digits of
    // other scripts.
    while (i < n && field.at(i).isDigit() && field.at(i).unicode() < 128) {
        ++i;
        digits = true;
    }
    if (i < n && field.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && field.at(i).isDigit() && field.at(i).unicode() < 128) {
            ++i;
            digits = true;
        }
    }
    // A lone sign, a lone "." or "-." has no digits and reads as 0.
    if (!digits)
        return 0;
    qsizetype end = i;
    // An exponent counts only when it has a digit: "1.5e" reads 1.5 and "2e3x" reads 2000.
    if (i < n && (field.at(i) == QLatin1Char('e') || field.at(i) == QLatin1Char('E'))) {
        qsizetype j = i + 1;
        if (j < n && (field.at(j) == QLatin1Char('+') || field.at(j) == QLatin1Char('-')))
            ++j;
        const qsizetype expDigits = j;
        while (j < n && field.at(j).isDigit() && field.at(j).unicode() < 128)
            ++j;
        if (j > expDigits)
            end = j;
    }
    const double value = field.mid(begin, end - begin).toDouble();
    // A result that is not finite reads as 0, like a non-numeric field.
    return std::isfinite(value) ? value : 0;
}

QString numberField(double value, int decimals)
{
    // Fixed notation: (12.5, 2) gives "12.50".
    return QString::number(value, 'f', decimals);
}

namespace {

bool listed(const QString& code, std::initializer_list<const char*> codes)
{
    // The lists are upper case, so one upper-casing makes the comparison ignore case.
    const QString upper = code.toUpper();
    for (const char* c : codes) {
        if (upper == QLatin1String(c))
            return true;
    }
    return false;
}

} // namespace

bool isDepthUnit(const QString& code)
{
    return listed(code, {"FSWG", "FFWG", "MSWG", "MFWG"});
}

bool isTemperatureUnit(const QString& code)
{
    return listed(code, {"C", "F", "K"});
}

bool isPressureUnit(const QString& code)
{
    return listed(code, {"PSIA", "BAR", "ATA", "KGSC", "KPA", "MPA"});
}

bool depthIsFeet(const QString& code)
{
    return listed(code, {"FSWG", "FFWG"});
}

double depthToFeet(const QString& depthUnit, double value)
{
    // Any code other than the two feet codes, an unknown one included, is converted as metres.
    return depthIsFeet(depthUnit) ? value : static_cast<double>(Global_Functions::MetersToFeet(value));
}

namespace {

// Whether the value cut toward zero is a whole number an int holds.
bool fitsWhole(double value)
{
    // Checking the cut value against int's range keeps the casts after it defined; NaN and
    // infinity fail here.
    return std::isfinite(value) && std::trunc(value) >= double(std::numeric_limits<int>::min())
        && std::trunc(value) <= double(std::numeric_limits<int>::max());
}

} // namespace

bool temperatureToF(const QString& unit, double value, int& out)
{
    const QString u = unit.toUpper();
    double f = 0;
    if (u == QLatin1String("F"))
        f = value;
    else if (u == QLatin1String("C"))
        f = Global_Functions::CelsiusToFahrenheit(value);
    else if (u == QLatin1String("K"))
        f = Global_Functions::KelvinToFahrenheit(value);
    else
        return false;
    if (!fitsWhole(f))
        return false;
    // The cut goes toward zero: -3.7 becomes -3 and 3.7 becomes 3.
    out = static_cast<int>(std::trunc(f));
    return true;
}

bool pressureToPsi(const QString& unit, double value, int& out)
{
    const QString u = unit.toUpper();
    double p = 0;
    if (u == QLatin1String("PSIA"))
        p = value;
    else if (u == QLatin1String("BAR"))
        p = Global_Functions::BarToPsi(value);
    else if (u == QLatin1String("ATA"))
        p = Global_Functions::AtmToPsi(value);
    else if (u == QLatin1String("KGSC"))
        p = Global_Functions::KgfCm2ToPsi(value);
    else if (u == QLatin1String("KPA"))
        p = Global_Functions::KPaToPsi(value);
    else if (u == QLatin1String("MPA"))
        p = Global_Functions::MPaToPsi(value);
    else
        return false;
    if (!fitsWhole(p))
        return false;
    out = static_cast<int>(std::trunc(p));
    return true;
}

IntervalParts splitInterval(const QString& interval)
{
    IntervalParts parts;
    if (interval.isEmpty())
        return parts;
    // "Q30S" gives "Q", "S" and 30. "Q" alone gives "Q" as both first and last, and "QS" gives
    // number 0.
    parts.first = interval.left(1);
    parts.last = interval.right(1);
    parts.number = interval.size() > 2 ? readNumber(interval.mid(1, interval.size() - 2)) : 0;
    return parts;
}

bool InSampleRange(const QString& interval)
{
    if (interval.isEmpty())
        return true;
    const IntervalParts parts = splitInterval(interval);
    // Only the first letter is upper-cased; a lower-case unit letter such as "q30s" matches no
    // branch and returns false.
    if (parts.first.toUpper() != QLatin1String("Q"))
        return true;
    // Each limit is ten hours: 10 H, 600 M and 36000 S.
    if (parts.last == QLatin1String("H"))
        return parts.number <= 10;
    if (parts.last == QLatin1String("M"))
        return parts.number <= 600;
    if (parts.last == QLatin1String("S"))
        return parts.number <= 36000;
    return false;
}

int gasPercent(double code)
{
    if (code < 2)
        return 0;
    // lround absorbs float error: 2.32 gives 32 even if (2.32 - 2) x 100 is 31.999...; 2.1 gives
    // 10, which becomes 100.
    const int percent = static_cast<int>(std::lround((code - 2) * 100));
    return percent < 21 ? 100 : percent;
}

QString gasCode(int oxygenPercent)
{
    // gasCode(100) writes "2.1", which gasPercent reads back as 10 and so as 100. gasCode(32)
    // writes "2.32", and gasCode(5) writes "1", which reads back as 0.
    if (oxygenPercent >= 100)
        return QStringLiteral("2.1");
    if (oxygenPercent < 21)
        return QStringLiteral("1");
    return QStringLiteral("2.") + QString::number(oxygenPercent).rightJustified(2, QLatin1Char('0'));
}

bool splitDateTime(const QString& field, QString& date, QString& time)
{
    if (field.size() < 12)
        return false;
    // "201001150830" gives "2010/01/15" and "08:30"; the characters are not checked to be digits.
    date = field.mid(0, 4) + QLatin1Char('/') + field.mid(4, 2) + QLatin1Char('/') + field.mid(6, 2);
    time = field.mid(8, 2) + QLatin1Char(':') + field.mid(10, 2);
    return true;
}

QString dateTimeField(const QString& date, const QString& time)
{
    // This reverses the split: "2010/01/15" and "08:30" give "201001150830".
    return QString(date).remove(QLatin1Char('/')) + QString(time).remove(QLatin1Char(':'));
}

} // namespace DL7

#include "kindler/UpdateCheck.h"

#include "kindler/KindlerModule.h"
#include "kindler/Resources.h"

#include <QDir>
#include <QStringDecoder>
#include <algorithm>
#include <cmath>

namespace UpdateCheck {

double leadingNumber(const QString& text)
{
    // As the run time reads a number: blanks skipped, a sign, digits with
    // at most one point; whatever follows is ignored.
    QString digits;
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        digits += text.at(i++);
    bool point = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == QLatin1Char('.') && !point) {
            point = true;
            digits += c;
        } else {
            break;
        }
    }
    bool ok = false;
    const double value = digits.toDouble(&ok);
    return ok ? value : 0;
}

Command parseCommand(const QString& commandText)
{
    Command c;
    if (commandText.isEmpty())
        return c;
    const QStringList fields = commandText.split(QLatin1Char(' '));
    if (fields.size() < 6)
        return c;
    c.usable = true;
    c.ProductCode = fields.at(0);
    c.InstalledVersion = fields.at(1);
    c.Mode = leadingNumber(fields.at(2));
    c.LanguageId = qint32(std::lround(leadingNumber(fields.at(3))));
    c.Kind = leadingNumber(fields.at(4));
    c.CallerTitle = QString(fields.at(5)).replace(QLatin1Char('+'), QLatin1Char(' '));
    c.OwnerEMail = fields.value(6).trimmed();
    return c;
}

int languageIndex(qint32 languageId)
{
    const int index = (languageId - 5000) / 1000 + 1;
    // Column 0 is the key and there is no ninth language.
    return index >= 1 && index <= 8 ? index : 1;
}

QString ToLanguage(qint32 languageId)
{
    switch (languageId) {
    case 5000: return QStringLiteral("EN");
    case 6000: return QStringLiteral("GE");
    case 7000: return QStringLiteral("IT");
    case 8000: return QStringLiteral("FR");
    case 9000: return QStringLiteral("SP");
    case 10000: return QStringLiteral("TU");
    case 11000: return QStringLiteral("JA");
    case 12000: return QStringLiteral("CH");
    default: return QString();
    }
}

int productRow(const QString& productCode, bool firmware)
{
    QString code = productCode;
    if (code.endsWith(QLatin1String("beta"), Qt::CaseSensitive))
        code.chop(4);
    const int first = firmware ? 501 : 101;
    const int last = firmware ? 538 : 113;
    for (int row = first; row <= last; ++row) {
        if (KindlerResources::LoadResString(row).toUpper() == code.toUpper())
            return row;
    }
    return 0;
}

QString releaseIniUrl(const QString& productCode, bool firmware, qint32 languageId)
{
    if (!firmware)
        return KindlerResources::LoadResString(100) + productCode + QStringLiteral(".ini");
    return KindlerResources::LoadResString(500) + productCode + QLatin1Char('_') + ToLanguage(languageId)
        + QStringLiteral("_Released.ini");
}

QString readmeUrl(const QString& productCode, qint32 languageId)
{
    return KindlerResources::LoadResString(500) + productCode + QLatin1Char('_') + ToLanguage(languageId)
        + QStringLiteral("_Released.Readme");
}

namespace {

bool allDigits(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// <0, 0, >0. Digit runs of any length compare as numbers without overflow.
int comparePart(const QString& a, const QString& b)
{
    if (allDigits(a) && allDigits(b)) {
        QString x = a, y = b;
        while (x.size() > 1 && x.startsWith(QLatin1Char('0')))
            x.remove(0, 1);
        while (y.size() > 1 && y.startsWith(QLatin1Char('0')))
            y.remove(0, 1);
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        return QString::compare(x, y, Qt::CaseSensitive);
    }
    return QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

bool isNewer(const QString& installed, const QString& release)
{
    const QStringList a = installed.split(QLatin1Char('.'));
    const QStringList b = release.split(QLatin1Char('.'));
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i) {
        const int c = comparePart(a.at(i), b.at(i));
        if (c != 0)
            return c < 0;
    }
    return a.size() < b.size();
}

bool isUnsafeVersion(const QString& version)
{
    if (version.contains(QLatin1Char('/')) || version.contains(QLatin1Char('\\')) || version.contains(QLatin1String("..")))
        return true;
    for (QChar c : version) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

Release parseRelease(const QString& text)
{
    Release r;
    r.fields = text.split(QLatin1Char('|'));
    // Blanks around the version are no part of it: compared with the
    // installed one or put into an address or a file name they would make
    // every release look newer, or none, and name no file on the server.
    QString& version = r.fields.first();
    qsizetype from = 0, to = version.size();
    while (from < to && version.at(from) == QLatin1Char(' '))
        ++from;
    while (to > from && version.at(to - 1) == QLatin1Char(' '))
        --to;
    version = version.mid(from, to - from);
    r.usable = r.fields.size() >= 4 && !isUnsafeVersion(r.fields.at(0));
    return r;
}

QString decodeDescription(const QByteArray& raw)
{
    // Editors on the server may save the file as UTF-8, often with a
    // byte-order mark, which would otherwise stand before the version and
    // make every release look newer. Bytes that are whole UTF-8 are read as
    // such; any other text is the system's code page.
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    const QByteArray bytes = raw.startsWith(bom) ? raw.mid(bom.size()) : raw;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    // Windows-1252: Latin-1 but for 0x80-0x9F. The five unassigned codes
    // keep their own value, as the system's conversion does.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QString out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const uchar b = uchar(ch);
        out += (b >= 0x80 && b < 0xA0) ? QChar(high[b - 0x80]) : QChar(b);
    }
    return out;
}

namespace {
// Every line end as CR LF: the server's LF, and a CR LF or a lone CR that
// an editor on Windows or a Mac left, without doubling the CR.
QString crlf(const QString& s)
{
    QString out;
    out.reserve(s.size() + s.size() / 16);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            out += QStringLiteral("\r\n");
            if (c == QLatin1Char('\r') && i + 1 < s.size() && s.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            out += c;
        }
    }
    return out;
}
} // namespace

QString releaseNotes(const Release& release, bool firmware)
{
    if (firmware)
        return crlf(release.fields.value(4));
    return crlf(release.fields.value(3) + release.fields.value(5));
}

qint64 expectedBytes(const Release& release)
{
    if (release.fields.size() < 5)
        return -1;
    return std::llround(leadingNumber(release.fields.at(4)) * 1024);
}

qint64 leastBytes(const Release& release, bool firmware)
{
    if (firmware || release.fields.size() < 5)
        return 0;
    const double least = std::ceil((leadingNumber(release.fields.at(4)) - 1) * 1000);
    // A figure no file can reach still asks for more than any file holds.
    return least > 0 ? qint64(std::min(least, 9.0e18)) : 0;
}

QString notesPath(const QString& folder, const QString& productName, const QString& version)
{
    return QDir(folder).filePath(productName + QLatin1Char('.') + version + QStringLiteral(".Release.txt"));
}

QString downloadPath(const QString& folder, const QString& productName, const QString& version, bool firmware)
{
    if (firmware)
        return QDir(folder).filePath(productName + QLatin1Char('.') + version + QStringLiteral(".FWR"));
    return QDir(folder).filePath(QString(productName).replace(QLatin1Char(' '), QLatin1Char('_')) + QLatin1Char('_')
                                 + version + QStringLiteral("_Setup.exe"));
}

QString downloadUrl(const QString& productCode, const Release& release, bool firmware)
{
    if (firmware)
        return KindlerResources::LoadResString(15001) + QLatin1Char('/') + release.folder() + QLatin1Char('/')
            + productCode + QLatin1Char('.') + release.version() + QStringLiteral(".FWR");
    return KindlerResources::LoadResString(15000) + QLatin1Char('/') + release.folder() + QLatin1Char('/')
        + productCode + QLatin1Char('.') + release.version().trimmed() + QStringLiteral(".exe");
}

Question newerReleaseQuestion(qint32 languageId, bool firmware, const QString& productName)
{
    using KindlerModule::LoadText;
    if (languageId == 6000)
        return {LoadText(firmware ? 44 : 22), LoadText(41) + QStringLiteral("\r\n") + LoadText(43)};
    if (!firmware)
        return {LoadText(1), LoadText(13) + productName + QLatin1Char(' ') + LoadText(42)};
    return {LoadText(44), LoadText(34) + QLatin1Char(' ') + productName + QLatin1Char(' ') + LoadText(42)
                              + QStringLiteral("\r\n") + LoadText(43)};
}

} // namespace UpdateCheck

/*
 * Keeps one language database open in file-scope handles, reads texts from it, and turns received
 * bytes into text. OpenLanguageFile opens the database with its password, along with the CONTENTS
 * and LANGUAGES tables. LoadText finds a number's row in CONTENTS through the ID index and returns
 * the cell of column LanguageIndex. CloseLanguageDB drops all three handles, so LoadText gives ""
 * until an open succeeds and after any failed open.
 */
#include "flashwright/Functions.h"

#include "platform/dao/Dao.h"

#include <QStringDecoder>

#include <algorithm>

namespace Functions {

namespace {
dao::DatabasePtr g_db;
dao::RecordsetPtr g_contents;
dao::RecordsetPtr g_languages;
} // namespace

bool OpenLanguageFile(const QString& path, const QString& password)
{
    // Any database already open is dropped first, so a failed reopen leaves no earlier tables
    // behind for LoadText.
    CloseLanguageDB();
    try {
        g_db = dao::Database::open(path, false, false, QStringLiteral(";PWD=") + password);
        g_contents = g_db->openTable(QStringLiteral("CONTENTS"));
        g_languages = g_db->openTable(QStringLiteral("LANGUAGES"));
        if (!g_languages->eof())
            g_languages->moveFirst();
        return true;
    } catch (const std::exception&) {
        CloseLanguageDB();
        return false;
    }
}

void CloseLanguageDB()
{
    g_contents.reset();
    g_languages.reset();
    g_db.reset();
}

QString LoadText(int32_t id)
{
    if (!g_contents)
        return QString();
    try {
        // The index is chosen on every call, so a seek always goes by ID, whatever was done with
        // the table before.
        g_contents->setIndex(QStringLiteral("ID"));
        g_contents->seek(QStringLiteral("="), {dao::Variant(id)});
        if (g_contents->noMatch())
            return QString();
        const dao::Variant cell = g_contents->value(LanguageIndex);
        return cell.isNull() ? QString() : cell.toString();
    } catch (const std::exception&) {
        // A language the file has no column for reads as no text.
        return QString();
    }
}

QString MyStrConv(const QByteArray& raw)
{
    // A text the server's editor saved as UTF-8, often with a byte-order
    // mark, reads as what it says; any other is the system's code page.
    static const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");
    // The mark is dropped before decoding. Pure ASCII without a mark skips the UTF-8 step; the
    // byte loop below gives the same characters for it.
    const bool marked = raw.startsWith(bom);
    const QByteArray bytes = marked ? raw.mid(bom.size()) : raw;
    const bool ascii = std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
    if (!ascii || marked) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        // Bytes that aren't valid UTF-8 fall through to the Windows-1252 loop, without the mark if
        // there was one.
        if (!utf8.hasError()) {
            QString out;
            // As below: the last character is not converted.
            for (qsizetype i = 0; i + 1 < text.size(); ++i) {
                const QChar c = text.at(i);
                if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
                    out += QStringLiteral("\r\n");
                else
                    out += c;
            }
            return out;
        }
    }
    QStringDecoder cp1252("windows-1252");
    QString out;
    // The loop stops before the last byte, which is left out: "A\rBx" gives "A", CR LF, "B". A CR
    // LF pair becomes two CR LF pairs, since each byte is turned alone.
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out += QStringLiteral("\r\n");
            continue;
        }
        QString one = cp1252.isValid() ? cp1252.decode(QByteArrayView(&c, 1)) : QString(QChar(uchar(c)));
        // When the decoder is missing or yields nothing for a byte, the byte becomes the character
        // with the same code.
        out += one.isEmpty() ? QString(QChar(uchar(c))) : one;
    }
    return out;
}

} // namespace Functions

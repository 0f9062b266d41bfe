/*
 * Turns the numbered-text files into rows sorted by number, and writes the SQL that creates a
 * language database with one text column per language. readTextTable reads a file as UTF-8 and
 * passes it to parseTextTable, which skips blank and comment lines, takes column names from the
 * "#languages" line and unescapes each text cell.
 */
#include "tools/kbdata/TextTable.h"

#include <QFile>
#include <QMap>

namespace kbdata {

static QString unescape(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        // A backslash at the end, or before any other character, is kept as it stands: "a\x" stays
        // "a\x".
        if (c == QLatin1Char('\\') && i + 1 < s.size()) {
            const QChar n = s.at(i + 1);
            if (n == QLatin1Char('n')) { out += QLatin1Char('\n'); ++i; continue; }
            if (n == QLatin1Char('t')) { out += QLatin1Char('\t'); ++i; continue; }
            if (n == QLatin1Char('\\')) { out += QLatin1Char('\\'); ++i; continue; }
        }
        out += c;
    }
    return out;
}

TextTable parseTextTable(const QString& content, QString* error)
{
    TextTable table;
    QMap<int, QStringList> rows;
    int lineNo = 0;
    // A trailing "\r" from Windows line ends is cut before any test.
    for (QString line : content.split(QLatin1Char('\n'))) {
        ++lineNo;
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        if (line.startsWith(QLatin1String("#languages\t"))) {
            table.languageNames = line.split(QLatin1Char('\t')).mid(1);
            // The last "#languages" line wins, and rows may still hold more or fewer texts than
            // this count.
            table.languages = static_cast<int>(table.languageNames.size());
            continue;
        }
        if (line.startsWith(QLatin1Char('#')))
            continue;
        QStringList cells = line.split(QLatin1Char('\t'));
        bool ok = false;
        const int id = cells.first().trimmed().toInt(&ok);
        // The number cell is trimmed, so " 12" parses, and a line with no tab fails here.
        if (!ok || cells.size() < 2) {
            *error = QStringLiteral("line %1: expected a number, a tab and a text").arg(lineNo);
            return {};
        }
        QStringList texts;
        for (const QString& c : cells.mid(1))
            texts << unescape(c);
        // A number repeated with identical texts is accepted and kept once.
        if (rows.contains(id) && rows.value(id) != texts) {
            *error = QStringLiteral("line %1: text %2 given twice with different wording").arg(lineNo).arg(id);
            return {};
        }
        rows.insert(id, texts);
    }
    // QMap iterates in ascending key order, which is what keeps rows sorted.
    for (auto it = rows.cbegin(); it != rows.cend(); ++it)
        table.rows.append({it.key(), it.value()});
    return table;
}

TextTable readTextTable(const QString& path, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(path);
        return {};
    }
    return parseTextTable(QString::fromUtf8(f.readAll()), error);
}

QString languageSchema(int languages)
{
    QString contents = QStringLiteral("CREATE TABLE CONTENTS (ID INTEGER NOT NULL");
    // Two languages give "ID INTEGER NOT NULL, LANG1 TEXT, LANG2 TEXT".
    for (int l = 1; l <= languages; ++l)
        contents += QStringLiteral(", LANG%1 TEXT").arg(l);
    contents += QStringLiteral(");\nCREATE UNIQUE INDEX ID ON CONTENTS (ID);\n");
    contents += QStringLiteral("CREATE TABLE LANGUAGES (languageid SMALLINT NOT NULL, [Default] YESNO, LANGUAGENAME TEXT(50));\n");
    return contents;
}

} // namespace kbdata

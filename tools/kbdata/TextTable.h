#pragma once
// Numbered texts as kept in resources/texts/*.tsv: a number, a tab, then one
// column per language. Lines starting with "#" are comments; a "#languages"
// line names the columns. "\n", "\t" and "\\" stand for a line end, a tab and
// a backslash. A number given twice with different texts is an error.
#include <QList>
#include <QString>
#include <QStringList>

namespace kbdata {

struct TextRow {
    int id = 0;
    QStringList texts;
};

struct TextTable {
    int languages = 1;
    QStringList languageNames{QStringLiteral("English")};
    QList<TextRow> rows;  // sorted by number
};

TextTable readTextTable(const QString& path, QString* error);
TextTable parseTextTable(const QString& content, QString* error);
// CREATE statements of the language database for n languages.
QString languageSchema(int languages);

} // namespace kbdata

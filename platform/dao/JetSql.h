#pragma once
// Pure functions over SQL text: Jet statements rewritten for SQLite (or
// refused), scripts split into statements, names quoted and unquoted.
// Nothing here touches a database.
#include <QString>
#include <QStringList>

#include <vector>

namespace dao::detail {

// "name" with inner quotes doubled: an SQLite identifier.
QString qi(const QString& ident);
// [name], "name" or `name` without its quotes.
QString unbracket(QString name);
// A script split on ";" outside quotes, brackets and comments; a CREATE
// TRIGGER keeps its body.
QStringList splitStatements(const QString& sql);
// The query without its parenthesised subqueries and quoted texts.
QString outerQuery(const QString& sql);
// The first word of a text, upper case ("" when it starts with no word).
QString firstWord(const QString& s);
// A statement's text without the ";" and blanks that close it.
QString withoutClosingSemicolons(const QString& sql);

// Where an INSERT ... VALUES or an UPDATE ... SET puts a value into a
// column: the column (by name, or by its place in the table when the
// INSERT names none) and the span of the value's expression in the text.
struct WriteSlot {
    QString column;
    int position = -1;
    int begin = 0;
    int end = 0;
};
struct WriteSlots {
    QString table;
    std::vector<WriteSlot> targets;
};
// False for any other statement.
bool findWriteSlots(const QString& sql, WriteSlots& out);

} // namespace dao::detail

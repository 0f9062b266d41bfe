#pragma once
// Pure functions over SQL text: Jet statements rewritten for SQLite (or
// refused), scripts split into statements, names quoted and unquoted.
// Nothing here touches a database.
#include <QString>
#include <QStringList>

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

} // namespace dao::detail

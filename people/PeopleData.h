#pragma once
// What the people views read and write in the log, without widgets: the
// owner's and the other persons' USERINFO rows, the certification cards, the
// per-dive links of buddies, crew members and captains, and the shift of
// every lifetime number. Values go into the statements as bound parameters.
// Every write that touches more than one row runs in one transaction: on an
// error nothing is written and the dao::DaoError is raised to the caller.
#include "platform/dao/Dao.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace PeopleData {

// The seventeen USERINFO columns a person grid shows, with the grid key of
// each ("PHONE" stands for HOME; the postal code row is added as "ZipCode").
struct PersonColumn {
    const char* key;
    const char* column;
};
const QList<PersonColumn>& personColumns();

// The value a column is stored with: ZIPCODE, HOME, CONTACTPHONE and
// MEDPHONE lose their leading and trailing blanks and keep their first 20
// characters; every other column keeps the text as typed.
QString storedValue(const QString& column, const QString& value);

// Grid values by key (any case), read from a USERINFO row: a Null column
// gives the empty text.
QMap<QString, QString> gridValuesOf(const dao::Recordset& row);

// The owner's row: the first USERINFO row with USERTYPE 1.
std::optional<long long> ownerId(dao::Database& db);
// Writes the grid values into the person's row (by USERID); false when the
// row is gone (nothing written).
bool updatePerson(dao::Database& db, long long userId, const QMap<QString, QString>& values);
// Adds the owner's row (USERTYPE 1) from the grid values; returns its USERID.
long long addOwner(dao::Database& db, const QMap<QString, QString>& values);
// Adds a person of a type with this name and every other text column empty;
// returns the USERID the insert gave.
long long addPerson(dao::Database& db, const QString& name, int userType);

// --- Base lifetime number ---

// Whether a typed base reads as a number at all (blanks around it allowed).
bool isNumberText(const QString& text);
// The base a typed text stands for when the view is left: the decimal number
// at its start rounded half to even; std::nullopt for a value of 1000000 or
// more, which keeps the old base.
std::optional<long long> typedBase(const QString& text);
// Moves every numbered dive's LIFETIMEDIVENO by delta; a dive without a
// number keeps none. One statement; on an error nothing moves.
void shiftLifetimeNumbers(dao::Database& db, long long delta);

// --- Certification cards ---

struct Card {
    long long id = 0;
    QString date; // stored form "yyyy/mm/dd"; Null reads as ""
    QString level, agency, certNo, instructor;
    bool dateNull = false;
};
// The cards of a person ordered by DATES, LEVELS, CERTNO.
QList<Card> cardsOf(dao::Database& db, long long userId);
// The newest card's summary for the Personal view: its date in display form,
// level, agency and number joined by "."; empty when the person has none.
QString cardSummary(dao::Database& db, long long userId);
// Adds a blank card dated date ("yyyy/mm/dd"); returns its ID.
long long addCard(dao::Database& db, long long userId, const QString& date);
void deleteCard(dao::Database& db, long long id);
// Rewrites every card given (an empty date stores Null), then removes every
// card of any person whose four texts are all empty. One transaction.
void writeCards(dao::Database& db, const QList<Card>& cards);

// --- People of a dive ---

// One role's list: the persons of a USERTYPE and the link table of its role.
struct Role {
    int userType;
    const char* table;
    const char* column;
    const char* typeName;
};
const Role& roleOf(int userType); // 2 captain, 3 crew member, 4 buddy (anything else: buddy)

struct Person {
    long long id;
    QString name;
};
// The persons of a type ordered by NAME.
QList<Person> peopleOf(dao::Database& db, int userType);
// The person ids linked to a dive in a role.
QList<long long> linksOf(dao::Database& db, const Role& role, long long diveId);
// Replaces the dive's links of the role with these persons.
void saveLinks(dao::Database& db, const Role& role, long long diveId, const QList<long long>& personIds);
// Deletes the person and the person's links of the role.
void deletePerson(dao::Database& db, const Role& role, long long userId);

} // namespace PeopleData

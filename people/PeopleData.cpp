/*
 * Turns the people views' reads and writes into SQL on the log. Each person statement is built
 * from personColumns(), so its column list, placeholder list and bound values come from the same
 * seventeen entries in the same order. Values go in through columnValues and storedValue and come
 * out through gridValuesOf. Multi-row writes run under a dao::Transaction that is committed only
 * after every statement has run.
 */
#include "people/PeopleData.h"

#include "common/base/Global_Functions_Dates.h"
#include "platform/basic/Basic.h"

#include <QRegularExpression>


namespace PeopleData {

namespace {

// A Null column reads as the empty text, which is why a card keeps dateNull separately.
QString textOf(const dao::Variant& v)
{
    return v.toStringOr(QString());
}

// The values of the seventeen columns in the order of personColumns().
std::vector<dao::Variant> columnValues(const QMap<QString, QString>& values)
{
    std::vector<dao::Variant> out;
    for (const PersonColumn& c : personColumns()) {
        const QString column = QString::fromLatin1(c.column);
        // Keys are looked up upper-cased, and a missing key gives an empty QString, so addPerson's
        // one-entry map still fills all seventeen columns; storedValue then trims and cuts the
        // four short columns.
        out.emplace_back(storedValue(column, values.value(QString::fromLatin1(c.key).toUpper())));
    }
    return out;
}

// roleOf falls back to entry 2, the buddy role, for any USERTYPE not listed here.
const Role kRoles[] = {
    {2, "CAPTAIN", "CAPID", "CAPTAIN"},
    {3, "CREWS", "CREWID", "CREW"},
    {4, "BUDDIES", "BUDDYID", "BUDDY"},
};

} // namespace

const QList<PersonColumn>& personColumns()
{
    // The order here fixes the order of every column list and parameter vector in this file; only
    // PHONE differs from its column (HOME).
    static const QList<PersonColumn> columns = {
        {"NAME", "NAME"},
        {"ADDRESS1", "ADDRESS1"},
        {"ADDRESS2", "ADDRESS2"},
        {"CITY", "CITY"},
        {"STATE", "STATE"},
        {"ZIPCODE", "ZIPCODE"},
        {"COUNTRY", "COUNTRY"},
        {"PHONE", "HOME"},
        {"EMAIL", "EMAIL"},
        {"CONTACTNAME", "CONTACTNAME"},
        {"CONTACTPHONE", "CONTACTPHONE"},
        {"PHYSICIAN", "PHYSICIAN"},
        {"MEDPHONE", "MEDPHONE"},
        {"INSURANCE", "INSURANCE"},
        {"POLICY", "POLICY"},
        {"BLOODTYPE", "BLOODTYPE"},
        {"ALLERGIES", "ALLERGIES"},
    };
    return columns;
}

QString storedValue(const QString& column, const QString& value)
{
    static const QStringList cut = {QStringLiteral("ZIPCODE"), QStringLiteral("HOME"), QStringLiteral("CONTACTPHONE"),
                                    QStringLiteral("MEDPHONE")};
    // The column name is compared case-insensitively: a 25-digit phone padded with blanks loses
    // the blanks and keeps its first 20 digits, while a NAME of any length passes unchanged.
    if (cut.contains(column.toUpper()))
        return basic::Left(basic::Trim(value), 20);
    return value;
}

QMap<QString, QString> gridValuesOf(const dao::Recordset& row)
{
    QMap<QString, QString> values;
    for (const PersonColumn& c : personColumns())
        values.insert(QString::fromLatin1(c.key), textOf(row.value(QString::fromLatin1(c.column))));
    return values;
}

std::optional<long long> ownerId(dao::Database& db)
{
    auto rs = db.openRecordset(QStringLiteral("Select USERID from USERINFO where USERTYPE = 1 ;"));
    // With no owner row this gives nullopt; with several USERTYPE 1 rows, the first one the query
    // returns wins, as there is no ORDER BY.
    if (rs->eof())
        return std::nullopt;
    return rs->value(0).toLongLong();
}

bool updatePerson(dao::Database& db, long long userId, const QMap<QString, QString>& values)
{
    QStringList sets;
    for (const PersonColumn& c : personColumns())
        sets << QString::fromLatin1(c.column) + QStringLiteral(" = ?");
    std::vector<dao::Variant> params = columnValues(values);
    // USERID is bound last, after the seventeen values, to match the WHERE placeholder at the end
    // of the statement.
    params.emplace_back(userId);
    db.execute(QStringLiteral("UPDATE USERINFO SET ") + sets.join(QStringLiteral(", "))
                   + QStringLiteral(" WHERE USERID = ?"),
               params);
    // Zero affected rows means no row has this USERID.
    return db.recordsAffected() > 0;
}

long long addOwner(dao::Database& db, const QMap<QString, QString>& values)
{
    QStringList columns;
    QStringList marks;
    for (const PersonColumn& c : personColumns()) {
        columns << QString::fromLatin1(c.column);
        marks << QStringLiteral("?");
    }
    db.execute(QStringLiteral("INSERT INTO USERINFO (") + columns.join(QStringLiteral(", "))
                   + QStringLiteral(", USERTYPE) VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(", 1)"),
               columnValues(values));
    return db.lastInsertRowId();
}

long long addPerson(dao::Database& db, const QString& name, int userType)
{
    QMap<QString, QString> values;
    values.insert(QStringLiteral("NAME"), name);
    QStringList columns;
    QStringList marks;
    for (const PersonColumn& c : personColumns()) {
        columns << QString::fromLatin1(c.column);
        marks << QStringLiteral("?");
    }
    std::vector<dao::Variant> params = columnValues(values);
    params.emplace_back(userType);
    db.execute(QStringLiteral("INSERT INTO USERINFO (") + columns.join(QStringLiteral(", "))
                   + QStringLiteral(", USERTYPE) VALUES (") + marks.join(QStringLiteral(", ")) + QStringLiteral(", ?)"),
               params);
    return db.lastInsertRowId();
}

// --- Base lifetime number ---

bool isNumberText(const QString& text)
{
    // Accepts an optional sign and digits with at most one point, blanks allowed at both ends: "
    // 42 ", "-3." and ".5" match; "1e3" and "12a" don't.
    static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)\\s*$"));
    return number.match(text).hasMatch();
}

std::optional<long long> typedBase(const QString& text)
{
    static const QRegularExpression lead(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)"));
    const QRegularExpressionMatch m = lead.match(text);
    // Only the leading number counts: "12.5abc" gives 12.5, and text with no leading number gives
    // 0.
    const double v = m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0.0;
    if (v >= 1000000.0)
        return std::nullopt;
    // Half to even: 12.5 gives 12 and 13.5 gives 14; zero and negative values pass through for the
    // caller to check.
    return static_cast<long long>(basic::RoundHalfEven(v));
}

void shiftLifetimeNumbers(dao::Database& db, long long delta)
{
    // Moving the base from 100 to 150 passes delta 50, so the dive numbered 7 becomes 57; the
    // WHERE leaves rows with a Null number out.
    db.execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = LIFETIMEDIVENO + ? "
                              "WHERE LIFETIMEDIVENO IS NOT NULL"),
               {dao::Variant(delta)});
}

// --- Certification cards ---

QList<Card> cardsOf(dao::Database& db, long long userId)
{
    QList<Card> cards;
    // Ordered by date first; cardSummary takes the last card of this order as the newest.
    auto rs = db.openRecordset(QStringLiteral("Select * from LICENSES where USERID = ? ORDER BY DATES, LEVELS, CERTNO"),
                               {dao::Variant(userId)}, dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        Card c;
        c.id = rs->value(QStringLiteral("ID")).toLongLong();
        const dao::Variant date = rs->value(QStringLiteral("DATES"));
        c.dateNull = date.isNull();
        c.date = textOf(date);
        c.level = textOf(rs->value(QStringLiteral("LEVELS")));
        c.agency = textOf(rs->value(QStringLiteral("AGENCY")));
        c.certNo = textOf(rs->value(QStringLiteral("CERTNO")));
        c.instructor = textOf(rs->value(QStringLiteral("INSTRUCTOR")));
        cards << c;
    }
    return cards;
}

QString cardSummary(dao::Database& db, long long userId)
{
    const QList<Card> cards = cardsOf(db, userId);
    if (cards.isEmpty())
        return QString();
    const Card& c = cards.last();
    return Global_Functions::FormatDiveDate(c.date) + QLatin1Char('.') + c.level + QLatin1Char('.') + c.agency
        + QLatin1Char('.') + c.certNo;
}

long long addCard(dao::Database& db, long long userId, const QString& date)
{
    // The four texts are inserted empty, so a card left untouched matches writeCards' final DELETE
    // and is removed when the panel closes.
    db.execute(QStringLiteral("INSERT INTO LICENSES (USERID, DATES, LEVELS, AGENCY, CERTNO, INSTRUCTOR) "
                              "VALUES (?, ?, '', '', '', '')"),
               {dao::Variant(userId), dao::Variant(date)});
    return db.lastInsertRowId();
}

void deleteCard(dao::Database& db, long long id)
{
    db.execute(QStringLiteral("DELETE FROM LICENSES WHERE ID = ?"), {dao::Variant(id)});
}

void writeCards(dao::Database& db, const QList<Card>& cards)
{
    dao::Transaction tx(db);
    for (const Card& c : cards) {
        db.execute(QStringLiteral("UPDATE LICENSES SET DATES = ?, LEVELS = ?, AGENCY = ?, CERTNO = ?, INSTRUCTOR = ? "
                                  "WHERE ID = ?"),
                   {c.date.isEmpty() ? dao::Variant() : dao::Variant(c.date), dao::Variant(c.level),
                    dao::Variant(c.agency), dao::Variant(c.certNo), dao::Variant(c.instructor), dao::Variant(c.id)});
    }
    // Runs after the updates so that a card emptied in the list is removed too; it is not limited
    // to these cards' USERID or IDs.
    db.execute(QStringLiteral("DELETE FROM LICENSES WHERE LEVELS = '' AND AGENCY = '' AND CERTNO = '' "
                              "AND INSTRUCTOR = ''"));
    tx.commit();
}

// --- People of a dive ---

const Role& roleOf(int userType)
{
    for (const Role& r : kRoles)
        if (r.userType == userType)
            return r;
    return kRoles[2];
}

QList<Person> peopleOf(dao::Database& db, int userType)
{
    QList<Person> people;
    auto rs = db.openRecordset(QStringLiteral("Select USERID, NAME from USERINFO where USERTYPE = ? order by NAME"),
                               {dao::Variant(userType)}, dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext())
        people.append({rs->value(0).toLongLong(), textOf(rs->value(1))});
    return people;
}

QList<long long> linksOf(dao::Database& db, const Role& role, long long diveId)
{
    QList<long long> ids;
    auto rs = db.openRecordset(
        QStringLiteral("Select %1 from %2 where DIVEID = ?").arg(QLatin1String(role.column), QLatin1String(role.table)),
        {dao::Variant(diveId)}, dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const dao::Variant id = rs->value(0);
        if (id.isNumber())
            ids << id.toLongLong();
    }
    return ids;
}

void saveLinks(dao::Database& db, const Role& role, long long diveId, const QList<long long>& personIds)
{
    dao::Transaction tx(db);
    // The old links are deleted before the new ones go in: an empty list removes every link of the
    // role for the dive, and an ID given twice is inserted twice.
    db.execute(QStringLiteral("DELETE FROM %1 WHERE DIVEID = ?").arg(QLatin1String(role.table)),
               {dao::Variant(diveId)});
    for (long long id : personIds)
        db.execute(QStringLiteral("INSERT INTO %1 (DIVEID, %2) VALUES (?, ?)")
                       .arg(QLatin1String(role.table), QLatin1String(role.column)),
                   {dao::Variant(diveId), dao::Variant(id)});
    tx.commit();
}

void deletePerson(dao::Database& db, const Role& role, long long userId)
{
    dao::Transaction tx(db);
    // Only this role's link table is cleared; rows for the same USERID in the other link tables
    // are left as they are.
    db.execute(QStringLiteral("DELETE FROM USERINFO WHERE USERID = ?"), {dao::Variant(userId)});
    db.execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(QLatin1String(role.table), QLatin1String(role.column)),
               {dao::Variant(userId)});
    tx.commit();
}

} // namespace PeopleData

/*
 * Helpers for the Location view with no widget code. mapSearchText and mapAddress turn a dive's
 * site and place fields into a percent-encoded map query and its address. displayDiveType shows
 * built-in dive types in the current language and leaves the diver's own names as stored.
 * storeDiveTypes rewrites a dive's ticked types in one transaction.
 */
#include "places/LocationLogic.h"

#include "common/base/Global_Functions_Texts.h"

#include <set>

namespace LocationLogic {

QString mapSearchText(const QString& site, const QString& location, const QString& city, const QString& province,
                      const QString& country)
{
    // With neither a site nor a location there is no query, and the caller gets an empty string.
    if (site == QLatin1String("---") && location == QLatin1String("---"))
        return QString();
    QString joined = site + QStringLiteral(", ") + location + QStringLiteral(", ") + city + QStringLiteral(", ") +
                     province + QStringLiteral(", ") + country;
    // Removing "---" leaves its commas; e.g. "Reef", "---", "Bay", "", "" become "Reef, , Bay, , "
    // and then "Reef%2c+%2c+Bay%2c+%2c+".
    joined.remove(QStringLiteral("---"));
    // Blanks and commas keep the form map services have always been given;
    // everything else that could end or alter the query is escaped.
    QString out;
    const QByteArray utf8 = joined.toUtf8();
    // Encoding works on UTF-8 bytes, so one non-ASCII character becomes two or more %XX groups.
    for (const char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (b == ' ')
            out += QLatin1Char('+');
        else if (b == ',')
            out += QStringLiteral("%2c");
        else if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                 b == '.' || b == '_' || b == '~')
            out += QLatin1Char(static_cast<char>(b));
        else
            out += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString mapAddress(const QString& host, const QString& searchText)
{
    // @ADDR@ and @TYPE@ are placeholders replaced below; the search text is inserted already
    // encoded.
    QString address = QStringLiteral("http://") + host +
                      QStringLiteral("/maps?f=q&hl=en&geocode=&time=&date=&ttype=&q=@ADDR@&ie=UTF8&t=@TYPE@");
    address.replace(QStringLiteral("@ADDR@"), searchText);
    address.replace(QStringLiteral("@TYPE@"), QStringLiteral("m"));
    return address;
}

const std::vector<BuiltInType>& builtInDiveTypes()
{
    static const std::vector<BuiltInType> types = {
        {"Night", 422},       {"Deep", 180},     {"Wreck", 612},       {"Cave", 138},
        {"Cavern", 734},      {"Photography", 461}, {"Boat", 132},     {"Altitude", 117},
        {"DPV", 240},         {"Training", 586}, {"Fresh Water", 325}, {"Rescue", 494},
        {"Drift", 241},       {"Drysuit", 242},  {"Search & Recovery", 517}, {"Ice", 345},
        {"Rebreather", 489},  {"Videography", 599}, {"Fish ID", 320},
    };
    return types;
}

QString displayDiveType(const QString& stored, int languageIndex)
{
    const QString upper = stored.toUpper();
    for (const auto& t : builtInDiveTypes()) {
        if (upper == QString::fromLatin1(t.name).toUpper()) {
            // Text 734 in language index 2 is shown as an empty caption.
            if (t.textId == 734 && languageIndex == 2)
                return QString();
            return Global_Functions::GetText(t.textId);
        }
    }
    // Names that aren't built in are returned exactly as stored.
    return stored;
}

void storeDiveTypes(dao::Database& db, long long diveId, const std::vector<long long>& listed,
                    const std::vector<long long>& ticked)
{
    dao::Transaction tx(db);
    // Every listed id is cleared once, duplicates folded by the set, and then each ticked id is
    // inserted, so unticked types end up removed.
    for (long long id : std::set<long long>(listed.begin(), listed.end()))
        db.execute(QStringLiteral("DELETE FROM DIVETYPES WHERE DIVEID = ? AND TYPEID = ?"), {diveId, id});
    for (long long id : ticked)
        db.execute(QStringLiteral("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (?, ?)"), {diveId, id});
    tx.commit();
}

} // namespace LocationLogic

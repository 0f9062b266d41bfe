#pragma once
// Widget-free parts of the Location view: the map look-up's address, the
// dive types' display names and the stores that the view runs in one
// transaction each.
#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace LocationLogic {

// The search text of the map look-up: site, location, city, province and
// country joined by ", ", every "---" removed, blanks as "+", commas as "%2c",
// and every other character outside ASCII letters, digits and "-._~"
// percent-encoded from UTF-8. Empty when site and location both read "---".
QString mapSearchText(const QString& site, const QString& location, const QString& city, const QString& province,
                      const QString& country);
// The whole address on the given host.
QString mapAddress(const QString& host, const QString& searchText);

// The built-in dive types: stored name and text number, in list order.
struct BuiltInType {
    const char* name;
    int textId;
};
const std::vector<BuiltInType>& builtInDiveTypes();
// The display name of a stored type: the numbered text of a built-in type
// (matched ignoring case), "" for "Cavern" under language column 2, else the
// name as stored.
QString displayDiveType(const QString& stored, int languageIndex);

// Replaces the dive's links to the listed types by the ticked ones, in one
// transaction; links to types the list does not show stay. Raises
// dao::DaoError with the log unchanged.
void storeDiveTypes(dao::Database& db, long long diveId, const std::vector<long long>& listed,
                    const std::vector<long long>& ticked);

} // namespace LocationLogic

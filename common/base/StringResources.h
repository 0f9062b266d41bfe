#pragma once
// The string resources compiled into Keelbook, by number.
#include <QString>

namespace StringResources {

// 101 default language, 103 the web map's host, 102 and 1001-1003 the models whose firmware can be
// updated, 9999 the scrambling key, 10000 the database password.
// "" for a number without a resource.
QString LoadResString(int id);

} // namespace StringResources

#pragma once
// The country names of the reference template, for the views' country lists.
#include <QStringList>
#include <optional>

namespace ReferenceCountries {

// COUNTRYNAME of the reference template's COUNTRY table in name order, read
// through the log layer's working copy (DBUpdate::ReferenceWorkingCopyPath,
// also left in TempDbPath). The working copy is removed on every path, with a
// bounded number of tries. std::nullopt when the template is missing or
// unreadable or has no such table; nothing is reported.
std::optional<QStringList> read();

} // namespace ReferenceCountries

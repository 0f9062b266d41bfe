#pragma once
// Logs for tests, made from the templates the build ships in Tpls/, and quick
// ways to fill them.
#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testsupport {

// A new database at path, an unscrambled copy of the template "kbk" (Kbk.tpl),
// "dc" (DC.tpl) or "dat" (dat.tpl), open.
dao::DatabasePtr buildFromTemplate(const QString& folder, const QString& path);

// A new log at path, made from the empty-log template, open.
dao::DatabasePtr makeLog(const QString& path);

using Values = std::initializer_list<std::pair<QString, dao::Variant>>;

// Adds a DIVEDATA row with the given columns and returns its DIVEID.
long long addDive(dao::Database& db, Values values);

// Adds one DIVEDETAILS row per time (seconds), ORDNO counted from 1.
void addSamples(dao::Database& db, long long diveId, const std::vector<int>& times);

// Reads one column of the dive with that DIVEID.
dao::Variant diveValue(dao::Database& db, long long diveId, const QString& column);

} // namespace testsupport

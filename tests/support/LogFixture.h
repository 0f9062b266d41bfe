#pragma once
// Logs for tests, made from the template SQL of resources/sql/ (the same
// scripts the shipped templates are built from), and quick ways to fill them.
#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>
#include <vector>

namespace testsupport {

// The scripts of resources/sql/<folder>/ ("kbk", "dc", "dat") in file-name order.
QStringList templateScripts(const QString& folder);

// A new database at path made by running the scripts of resources/sql/<folder>/.
dao::DatabasePtr buildFromTemplateSql(const QString& folder, const QString& path);

// A new log at path, made from the empty-log template's SQL, open.
dao::DatabasePtr makeLog(const QString& path);

using Values = std::initializer_list<std::pair<QString, dao::Variant>>;

// Adds a DIVEDATA row with the given columns and returns its DIVEID.
long long addDive(dao::Database& db, Values values);

// Adds one DIVEDETAILS row per time (seconds), ORDNO counted from 1.
void addSamples(dao::Database& db, long long diveId, const std::vector<int>& times);

// Reads one column of the dive with that DIVEID.
dao::Variant diveValue(dao::Database& db, long long diveId, const QString& column);

} // namespace testsupport

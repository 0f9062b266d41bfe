#pragma once
// The log database and the current dive: procedures shared by the main window
// and the views. They work on the shared LogDatabase, SqlText and WorkRs
// (logdb/LogState.h) unless they take a database.
#include "platform/dao/Dao.h"

#include <QString>

namespace MDI_Module {

// --- Version stamp ---

// Stamps the log as last opened by this release ("KCI101", "1.0.9"). A
// DUMMY table without its row gets the row. Errors (no DUMMY table) are
// raised to the caller.
void StampLogVersion(dao::Database& db);
// The Version of the stamp; "1.0.0" when DUMMY holds no row. Errors, a Null
// Version included, are raised to the caller.
QString GetLogVersion(dao::Database& db);

// --- Lifetime dive numbers ---

// Gives every dive its lifetime number from BaseLTDN in the order of date,
// time, dive number, model and serial number; dives equal in date, time and
// dive number share one number, so a lifetime number does not identify a
// dive. Runs in one transaction: on an error nothing is renumbered and the
// error is raised to the caller. Leaves WorkRs open past its last row.
void RenumberLTDN();

// --- Air consumption ---

// Sets MinSac and MaxSac to the smallest non-zero and the largest stored tank
// SAC of the log (0 when none counts). A tank counts only with a start and an
// end pressure and a cylinder assigned. filterTail ("" or " And ...") is
// appended to every query. Errors are raised and leave both values as they
// were.
void GetSACRange(const QString& filterTail);

// --- Upgrade of stored dives (run by the dives-list reload when a dive's
//     CUSTDATA5 is below 10) ---

// Raises the bottom time of every downloaded dive (CUSTDATA5 below 11) that
// ends before its last sample to that sample's time, and marks the dive 10.
// Failing rows are passed over and tried again at the next reload; only a
// failure to open DIVEDATA is raised.
void UpdateMaxBottomTime();
// Drops the legacy UNITS_OF_MEASUREMENT table of a log that holds dives.
// Only a failure to open DIVEDATA is raised.
void UpgradeDerivedValues();

} // namespace MDI_Module

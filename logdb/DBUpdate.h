#pragma once
// Bringing a log up to the current schema: the steps that add tables and
// columns to logs written by earlier releases, the test whether a table
// exists, the copy of reference rows from the reference template, and the two
// sequences that run them (opening a log, and the source of a log-to-log
// import).
//
// Every step works on the database it is given and never opens, closes or
// compacts it. Each step runs in one transaction of its own (a savepoint
// inside the caller's), committed whatever its policy keeps after a failure,
// so only a program ended half-way leaves a step undone, and then wholly. A step that fails reports in one form: a critical message box
// titled with text 280 that shows text 300, " (", a four-digit step number,
// ":", the engine's error number and ")". How a step goes on after a failure
// is its policy, noted at each declaration:
//   continue  - every statement runs, errors ignored (a column that exists);
//   report    - the first failure ends the step with the message; the caller
//               goes on;
//   silent    - the first failure ends the step without a message;
//   abandon   - as report, and the step returns false: the log cannot be used
//               as it stands, so the caller gives up the open or the import.
#include "platform/dao/Dao.h"

#include <QString>

namespace DBUpdate {

// True when "Select * from <name> ;" opens; never raises.
bool TableExists(const QString& tableName, dao::Database& db);

// DEEPSTOP to both settings tables (continue).
void AddDeepStop(dao::Database& db);
// PO21, PO22, PO23 to both settings tables (continue).
void AddPO2Columns(dao::Database& db);
// NDL to both settings tables (continue).
void AddNDL(dao::Database& db);
// DATES to both settings tables (continue).
void AddDates(dao::Database& db);
// DEFAULTCYLID and DEFAULTGEAR to USERINFO (continue).
void AddUserDefaults(dao::Database& db);
// Table DIVE_CYLINDERS (report, step 101).
void CreateDiveCylinders(dao::Database& db);
// Table CYLINDER_SOURCES with its four seed rows (report, step 100).
void CreateCylinderSources(dao::Database& db);
// Table LICENSES (report, step 106).
void CreateLicenses(dao::Database& db);
// Table DIVE_DC_SETTINGS (report, step 1).
void CreateDiveDCSettings(dao::Database& db);
// The 22 later columns of DC_SETTINGS (report, steps 2 to 23 by column).
void AddDCSettingsColumns(dao::Database& db);
// DIVEID to ACCESSORY (report, step 28).
void AddAccessoryDive(dao::Database& db);
// AIRCONSUMP2/3 and WORKINGPSI2/3 to DIVEDATA (silent).
void AddTankColumns(dao::Database& db);
// AVGDEPTH1-3 and BTIME1-3 to DIVEDATA (silent).
void AddPerTankTimes(dao::Database& db);
// CITY, PROVINCE, COUNTRY to LOCATIONS (abandon, steps 102 to 104).
bool AddLocationAddress(dao::Database& db);
// Table DUMMY with its one row (abandon, step 105).
bool CreateVersionTable(dao::Database& db);
// Table DL7_TABLE8, filled from the reference template's IMPORTED_DC
// (abandon: step 205 when the template can't be read, 15 while copying).
bool CreateImportedModels(dao::Database& db);
// DCRID of DL7_TABLE8 to 50 characters when it is narrower, rows kept
// (report, step 206; the table then stays as it was).
void WidenImportedModelIds(dao::Database& db);

// Adds the factory settings, models and DL7 ids of the reference template
// that the log lacks; never changes a row the log has. Skips the DL7 ids when
// SchemaUpgraded is set (the table was filled from the template in this open).
// Silent until the first missing row is found, reporting from then on
// (steps 15, 16, 217); the caller is never told and goes on.
void SyncFromTemplate(dao::Database& db);

// The first of the tables every log has, and no step above can make, that
// the log lacks (another tool dropped it); "" when it has them all. Such a
// log can't be brought up to date and is not to be opened. A table is named
// only when the log's catalogue was read and lacks it: a catalogue that
// can't be read (a lock another program holds, a read the system failed)
// raises that error, and nothing is written either way.
QString MissingTable(dao::Database& db);

// The log-open sequence, on a log just opened and found valid: every upgrade
// step whose table or columns the log lacks (only those), the DL7 ids table,
// the reference sync, the version table and the version stamp. Sets
// SchemaUpgraded. False when a step abandoned the open (its message shown);
// other database errors, and a full disk or the file gone from its name met
// by any step (keepFileFault), are raised to the caller.
bool OpenLogSteps(dao::Database& db);

// The steps run on the source log of a log-to-log import before its dives are
// read; whatever its age, the source's DIVEDATA ends with the per-tank columns
// of the open log, in the same order. False when a step abandoned the import
// (its message shown); other database errors, such as those of reading or
// stamping the version, are raised to the caller.
bool ImportSourceSteps(dao::Database& db);

// The reference template beside the program, and the working copy that it is
// unscrambled into for reading (under the diver's data folder, since the
// program's own folder may not be writable). TempDbPath is set to the latter
// by every reader.
QString ReferenceTemplatePath();
QString ReferenceWorkingCopyPath();

// The failure message of a step: text 300 with the step number and the
// engine's error number, titled with text 280.
void showStepFailure(int stepNumber, int errorNumber);
// The same for a step's error, unless keepFileFault() keeps it.
void showStepFailure(int stepNumber, const dao::DaoError& error);
// A step's error that is a fault of the file itself (a full disk, the file
// gone from its name) is kept rather than shown: true then. OpenLogSteps and
// ImportSourceSteps raise the first one kept once their steps are done, for
// the caller to say what happened; no later step could have written either.
bool keepFileFault(const dao::DaoError& error);

} // namespace DBUpdate

#include "logdb/DBUpdate.h"

#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "platform/dao/FileFaults.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"

#include <QFile>
#include <optional>
#include <span>
#include <type_traits>
#include <utility>

namespace DBUpdate {

namespace {

enum class Policy { Continue, Report, Silent, Abandon };

// One "ALTER TABLE <table> <clause>" with the column it adds and the step
// number its failure shows.
struct Clause {
    const char* column;
    const char* clause;
    int step;
};

// Jet's "BYTE 0" after a column's type is written as a default, so rows that
// were there before read 0 like new ones.
constexpr Clause kDeepStop[] = {
    {"DEEPSTOP", "ADD COLUMN DEEPSTOP BYTE DEFAULT 0", 0},
};
constexpr Clause kPO2Columns[] = {
    {"PO21", "ADD COLUMN PO21 SMALLINT DEFAULT 0", 0},
    {"PO22", "ADD COLUMN PO22 SMALLINT DEFAULT 0", 0},
    {"PO23", "ADD COLUMN PO23 SMALLINT DEFAULT 0", 0},
};
constexpr Clause kNDL[] = {
    {"NDL", "ADD COLUMN NDL BYTE DEFAULT 0", 0},
};
constexpr Clause kDates[] = {
    {"DATES", "ADD COLUMN DATES BYTE DEFAULT 0", 0},
};
constexpr Clause kUserDefaults[] = {
    {"DEFAULTCYLID", "ADD COLUMN DEFAULTCYLID INT ;", 0},
    {"DEFAULTGEAR", "ADD COLUMN DEFAULTGEAR TEXT(50) ;", 0},
};
constexpr Clause kLocationAddress[] = {
    {"CITY", "ADD COLUMN CITY TEXT(255) ;", 102},
    {"PROVINCE", "ADD COLUMN PROVINCE TEXT(255) ;", 103},
    {"COUNTRY", "ADD COLUMN COUNTRY TEXT(255) ;", 104},
};
constexpr Clause kDCSettingsColumns[] = {
    {"TMT23USE", "ADD COLUMN TMT23USE BYTE ;", 14},
    {"BUDTID1", "ADD COLUMN BUDTID1 INT ;", 15},
    {"BUDTID2", "ADD COLUMN BUDTID2 INT ;", 16},
    {"EDTALARM", "ADD COLUMN EDTALARM BYTE ;", 13},
    {"MAXDEPTH1", "ADD COLUMN MAXDEPTH1 SMALLINT ;", 2},
    {"MAXDEPTH2", "ADD COLUMN MAXDEPTH2 SMALLINT ;", 3},
    {"MAXDEPTH3", "ADD COLUMN MAXDEPTH3 SMALLINT ;", 4},
    {"DEPTH1ALARM", "ADD COLUMN DEPTH1ALARM BYTE ;", 5},
    {"DEPTH2ALARM", "ADD COLUMN DEPTH2ALARM BYTE ;", 6},
    {"DEPTH3ALARM", "ADD COLUMN DEPTH3ALARM BYTE ;", 7},
    {"MAXDEPTH_M", "ADD COLUMN MAXDEPTH_M SMALLINT ;", 17},
    {"MAXDEPTH1_M", "ADD COLUMN MAXDEPTH1_M SMALLINT ;", 18},
    {"MAXDEPTH2_M", "ADD COLUMN MAXDEPTH2_M SMALLINT ;", 19},
    {"MAXDEPTH3_M", "ADD COLUMN MAXDEPTH3_M SMALLINT ;", 20},
    {"SAFETYDEPTH_M", "ADD COLUMN SAFETYDEPTH_M SMALLINT ;", 21},
    {"TURNPSI_M", "ADD COLUMN TURNPSI_M SMALLINT ;", 22},
    {"ENDPSI_M", "ADD COLUMN ENDPSI_M SMALLINT ;", 23},
    {"RESERVED1", "ADD COLUMN RESERVED1 INT ;", 8},
    {"RESERVED2", "ADD COLUMN RESERVED2 INT ;", 9},
    {"RESERVED3", "ADD COLUMN RESERVED3 INT ;", 10},
    {"RESERVED4", "ADD COLUMN RESERVED4 INT ;", 11},
    {"RESERVED5", "ADD COLUMN RESERVED5 INT ;", 12},
};
constexpr Clause kTankColumns[] = {
    {"AIRCONSUMP2", "ADD COLUMN AIRCONSUMP2 SINGLE ;", 24},
    {"AIRCONSUMP3", "ADD COLUMN AIRCONSUMP3 SINGLE ;", 25},
    {"WORKINGPSI2", "ADD COLUMN WORKINGPSI2 SINGLE ;", 26},
    {"WORKINGPSI3", "ADD COLUMN WORKINGPSI3 SINGLE ;", 27},
};
constexpr Clause kPerTankTimes[] = {
    {"AVGDEPTH1", "ADD COLUMN AVGDEPTH1 SINGLE ;", 28},
    {"AVGDEPTH2", "ADD COLUMN AVGDEPTH2 SINGLE ;", 29},
    {"AVGDEPTH3", "ADD COLUMN AVGDEPTH3 SINGLE ;", 30},
    {"BTIME1", "ADD COLUMN BTIME1 INT ;", 31},
    {"BTIME2", "ADD COLUMN BTIME2 INT ;", 32},
    {"BTIME3", "ADD COLUMN BTIME3 INT ;", 33},
};
constexpr Clause kAccessoryDive[] = {
    {"DIVEID", "ADD COLUMN DIVEID INT ;", 28},
};

const char* const kSettingsTables[] = {"DC_SETTINGS", "DIVE_DC_SETTINGS"};

const char* const kCreateDiveDCSettings =
    "CREATE TABLE DIVE_DC_SETTINGS (DIVEID INT, HOUR BYTE, AUDIBLEALARM BYTE, RECEIVER BYTE, UNITS BYTE, "
    "FO2 BYTE, GAUGE BYTE, CONSERVE BYTE, WATER BYTE, MAXNIBG BYTE, MAXATRBG BYTE, DTR SMALLINT, "
    "MAXDEPTH SMALLINT, EDT SMALLINT, PO2 SMALLINT, TURNPSI SMALLINT, ENDPSI SMALLINT, BACKLIGHT BYTE, "
    "DIVESAMPLE BYTE, ALTTIME BYTE, SAFETYTIME BYTE, SAFETYDEPTH BYTE, ALARMDURATION BYTE, "
    "ALTITUDESAMPLING SMALLINT, TMT23USE BYTE, BUDTID1 INT, BUDTID2 INT, EDTALARM BYTE, MAXDEPTH1 SMALLINT, "
    "MAXDEPTH2 SMALLINT, MAXDEPTH3 SMALLINT, DEPTH1ALARM BYTE, DEPTH2ALARM BYTE, DEPTH3ALARM BYTE, "
    "MAXDEPTH_M SMALLINT, MAXDEPTH1_M SMALLINT, MAXDEPTH2_M SMALLINT, MAXDEPTH3_M SMALLINT, "
    "SAFETYDEPTH_M BYTE, TURNPSI_M SMALLINT, ENDPSI_M SMALLINT, RESERVED1 INT, RESERVED2 INT, "
    "RESERVED3 INT, RESERVED4 INT, RESERVED5 INT) ;";
const char* const kCreateDiveCylinders =
    "CREATE TABLE DIVE_CYLINDERS (DIVEID INT, CYL1 INT, CYL2 INT, CYL3 INT)";
const char* const kCreateCylinderSources =
    "CREATE TABLE CYLINDER_SOURCES (ID INTEGER PRIMARY KEY AUTOINCREMENT, DESCRIPTION TEXT(50), "
    "SIZE SINGLE, WORKINGPSI SINGLE, UNITS BYTE)";
const char* const kCylinderSeeds[] = {
    "INSERT INTO CYLINDER_SOURCES VALUES(1,'Aluminum Luxfer 80',77.4,3000,1)",
    "INSERT INTO CYLINDER_SOURCES VALUES(2,'AL80',11.1,207,0)",
    "INSERT INTO CYLINDER_SOURCES VALUES(3,'Aluminum Luxfer 40',39.9,3000,1)",
    "INSERT INTO CYLINDER_SOURCES VALUES(4,'AL40',5.7,207,0)",
};
const char* const kCreateLicenses =
    "CREATE TABLE LICENSES (ID INTEGER PRIMARY KEY AUTOINCREMENT, USERID INT, DATES TEXT(10), "
    "LEVELS TEXT(255), AGENCY TEXT(255), INSTRUCTOR TEXT(255), CERTNO TEXT(20))";
const char* const kCreateVersionTable = "CREATE TABLE DUMMY (Product TEXT(6), Version TEXT(8))";
const char* const kCreateImportedModels = "CREATE TABLE DL7_TABLE8 (MODELID INT NOT NULL DEFAULT 0, "
                                          "MODELNAME TEXT(50) NOT NULL CHECK (MODELNAME <> ''), "
                                          "MANUFACTURING TEXT(50) NOT NULL CHECK (MANUFACTURING <> ''), "
                                          "DCRID TEXT(50) NOT NULL CHECK (DCRID <> ''))";
// DL7 identifiers of other programs run past six characters ("KorvaneDA");
// logs that kept them to six get the wider column with their rows.
constexpr int kImportedIdLength = 50;

// Indexes the workload needs on every per-dive table. Logs made from the
// template have them; older logs and tables added by the steps get them at
// the next open.
const char* const kWorkloadIndexes[] = {
    "CREATE INDEX IF NOT EXISTS DIVEDATA_LIFETIMEDIVENO ON DIVEDATA (LIFETIMEDIVENO)",
    "CREATE INDEX IF NOT EXISTS DIVEDETAILS_DIVEID ON DIVEDETAILS (DIVEID, ORDNO)",
    "CREATE INDEX IF NOT EXISTS DIVE_DC_SETTINGS_DIVEID ON DIVE_DC_SETTINGS (DIVEID)",
    "CREATE INDEX IF NOT EXISTS BUDDIES_DIVEID ON BUDDIES (DIVEID)",
    "CREATE INDEX IF NOT EXISTS CAPTAIN_DIVEID ON CAPTAIN (DIVEID)",
    "CREATE INDEX IF NOT EXISTS CREWS_DIVEID ON CREWS (DIVEID)",
    "CREATE INDEX IF NOT EXISTS DIVETYPES_DIVEID ON DIVETYPES (DIVEID)",
    "CREATE INDEX IF NOT EXISTS PHOTOS_DIVEID ON PHOTOS (DIVEID)",
    "CREATE INDEX IF NOT EXISTS ACCESSORY_DIVEID ON ACCESSORY (DIVEID)",
    "CREATE INDEX IF NOT EXISTS DIVE_CYLINDERS_DIVEID ON DIVE_CYLINDERS (DIVEID)",
};

const QString kVersionWithDeepStop = QStringLiteral("2.2.6");

bool hasColumn(dao::Database& db, const QString& table, const QString& column)
{
    try {
        return db.fieldExists(table, column);
    } catch (const dao::DaoError&) {
        return false;
    }
}

// Runs one step in a transaction of its own, so that a program ended half-way
// through leaves the step wholly undone: the next open finds its table or
// columns missing and runs it again. Anything that shows the step ran (a
// table) therefore also holds what the step adds with it (its seed rows).
// What the step keeps after a failure it reports is committed all the same;
// an error it does not handle undoes it and goes on to the caller.
template <class Step>
auto inOneTransaction(dao::Database& db, Step&& step)
{
    dao::Transaction tx(db);
    if constexpr (std::is_void_v<decltype(step())>) {
        step();
        tx.commit();
    } else {
        auto result = step();
        tx.commit();
        return result;
    }
}

// Runs the clauses in order under the policy. With onlyMissing a clause whose
// column the table has already is passed over. False only when an abandoning
// group failed.
bool alterColumnsNow(dao::Database& db, const QString& table, std::span<const Clause> clauses, Policy policy,
                     bool onlyMissing)
{
    for (const Clause& c : clauses) {
        if (onlyMissing && hasColumn(db, table, QString::fromLatin1(c.column)))
            continue;
        SqlText = QStringLiteral("ALTER TABLE ") + table + QLatin1Char(' ') + QString::fromLatin1(c.clause);
        try {
            db.execute(SqlText, dao::FailOnError);
        } catch (const dao::DaoError& e) {
            if (keepFileFault(e))
                return true;
            switch (policy) {
            case Policy::Continue:
                continue;
            case Policy::Silent:
                return true;
            case Policy::Report:
                showStepFailure(c.step, e);
                return true;
            case Policy::Abandon:
                showStepFailure(c.step, e);
                return false;
            }
        }
    }
    return true;
}

bool alterColumns(dao::Database& db, const QString& table, std::span<const Clause> clauses, Policy policy,
                  bool onlyMissing)
{
    return inOneTransaction(db, [&] { return alterColumnsNow(db, table, clauses, policy, onlyMissing); });
}

void alterBothSettingsTables(dao::Database& db, std::span<const Clause> clauses, bool onlyMissing)
{
    for (const char* table : kSettingsTables)
        alterColumns(db, QString::fromLatin1(table), clauses, Policy::Continue, onlyMissing);
}

// One statement that makes a table; the failure shows the step's number.
bool createTable(dao::Database& db, const char* statement, int step)
{
    SqlText = QString::fromLatin1(statement);
    try {
        db.execute(SqlText, dao::FailOnError);
        return true;
    } catch (const dao::DaoError& e) {
        showStepFailure(step, e);
        return false;
    }
}

// The working copy goes as soon as it has been read; a copy that can't be
// removed now is overwritten by the next reader.
void removeWorkingCopy(const QString& path)
{
    for (int attempt = 0; attempt < 3 && QFile::exists(path); ++attempt)
        QFile::remove(path);
}

QString number(const dao::Variant& v)
{
    if (v.isNull())
        throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
    return QString::number(v.toLongLong());
}

void ensureWorkloadIndexes(dao::Database& db)
{
    for (const char* statement : kWorkloadIndexes) {
        SqlText = QString::fromLatin1(statement);
        try {
            db.execute(SqlText, dao::NoFailOnError);
        } catch (const dao::DaoError&) {
            // A table this log does not have: nothing to index.
        }
    }
}

bool createVersionTableNow(dao::Database& db);
bool createImportedModelsNow(dao::Database& db);

} // namespace

QString ReferenceTemplatePath()
{
    return paths::tplFolder() + QStringLiteral("/DC.tpl");
}

QString ReferenceWorkingCopyPath()
{
    return paths::ensure(paths::dataHome() + QStringLiteral("/Tpls")) + QStringLiteral("/DC.tpl.de");
}

namespace {

std::optional<dao::DaoError>& keptFault()
{
    static std::optional<dao::DaoError> fault;
    return fault;
}

// Runs a sequence of steps; a fault of the file that a step kept is raised
// once they are done.
template <class Steps>
bool raisingKeptFault(Steps&& steps)
{
    keptFault().reset();
    const bool done = steps();
    if (std::optional<dao::DaoError> fault = std::exchange(keptFault(), std::nullopt))
        throw *fault;
    return done;
}

} // namespace

bool keepFileFault(const dao::DaoError& error)
{
    if (!dao::isDiskFull(error) && !dao::isMovedFile(error))
        return false;
    if (!keptFault())
        keptFault() = error;
    return true;
}

void showStepFailure(int stepNumber, const dao::DaoError& error)
{
    if (!keepFileFault(error))
        showStepFailure(stepNumber, error.number());
}

void showStepFailure(int stepNumber, int errorNumber)
{
    const QString prompt = Global_Functions::GetText(300) + QStringLiteral(" (")
        + QStringLiteral("%1").arg(stepNumber, 4, 10, QLatin1Char('0')) + QLatin1Char(':')
        + QString::number(errorNumber) + QLatin1Char(')');
    msgbox::MsgBox(prompt, msgbox::Critical | msgbox::OKOnly, Global_Functions::GetText(280));
}

QString MissingTable(dao::Database& db)
{
    // The tables of the empty-log template but those the open's steps make
    // (DIVE_DC_SETTINGS, CYLINDER_SOURCES, DIVE_CYLINDERS, LICENSES,
    // DL7_TABLE8, DUMMY) and the units table the program drops itself.
    static const char* const kKept[] = {
        "DIVEDATA", "DIVEDETAILS", "DC_PROPERTIES", "DC_SETTINGS", "USERINFO", "BUDDIES", "CAPTAIN", "CREWS",
        "LOCATIONS", "DIVESITES", "DIVETYPEDATA", "DIVETYPES", "CURRENTS", "SURGES", "SURFS", "SWELLS", "TIDES",
        "RESORTS", "OPERATORS", "DIVEBOATS", "GPSS", "GEARS", "REGULATORS", "ALTAIRSOURCE", "BCS", "GAUGES",
        "SUITS", "BOOTS", "GLOVES", "HOODS", "MASKS", "SNORKELS", "FINS", "ACCESSORYDATA", "ACCESSORY", "PHOTOS",
    };
    // A catalogue that can't be read (another program's lock, a failing
    // disk) says nothing of the tables: its error goes to the caller, which
    // names that cause instead of a table the log may well have.
    for (const char* table : kKept) {
        const QString name = QString::fromLatin1(table);
        if (!db.tableExists(name))
            return name;
    }
    return QString();
}

bool TableExists(const QString& tableName, dao::Database& db)
{
    SqlText = QStringLiteral("Select * from ") + tableName + QStringLiteral(" ;");
    try {
        // The catalogue answers for tables without reading their rows; any
        // other name the engine can select from is tried with the query.
        if (db.tableExists(tableName))
            return true;
        db.openRecordset(SqlText, dao::RecordsetType::Dynaset).reset();
        return true;
    } catch (const dao::DaoError&) {
        return false;
    }
}

void AddDeepStop(dao::Database& db) { alterBothSettingsTables(db, kDeepStop, false); }
void AddPO2Columns(dao::Database& db) { alterBothSettingsTables(db, kPO2Columns, false); }
void AddNDL(dao::Database& db) { alterBothSettingsTables(db, kNDL, false); }
void AddDates(dao::Database& db) { alterBothSettingsTables(db, kDates, false); }

void AddUserDefaults(dao::Database& db)
{
    alterColumns(db, QStringLiteral("USERINFO"), kUserDefaults, Policy::Continue, false);
}

void CreateDiveCylinders(dao::Database& db) { createTable(db, kCreateDiveCylinders, 101); }

void CreateCylinderSources(dao::Database& db)
{
    // The seed rows are added once, with the table: a cylinder the diver
    // deleted later stays deleted.
    inOneTransaction(db, [&] {
        if (!createTable(db, kCreateCylinderSources, 100))
            return;
        for (const char* seed : kCylinderSeeds) {
            SqlText = QString::fromLatin1(seed);
            try {
                db.execute(SqlText, dao::NoFailOnError);
            } catch (const dao::DaoError& e) {
                showStepFailure(100, e);
                return;
            }
        }
    });
}

void CreateLicenses(dao::Database& db) { createTable(db, kCreateLicenses, 106); }

void CreateDiveDCSettings(dao::Database& db) { createTable(db, kCreateDiveDCSettings, 1); }

void AddDCSettingsColumns(dao::Database& db)
{
    alterColumns(db, QStringLiteral("DC_SETTINGS"), kDCSettingsColumns, Policy::Report, false);
}

void AddAccessoryDive(dao::Database& db)
{
    alterColumns(db, QStringLiteral("ACCESSORY"), kAccessoryDive, Policy::Report, false);
}

void AddTankColumns(dao::Database& db)
{
    alterColumns(db, QStringLiteral("DIVEDATA"), kTankColumns, Policy::Silent, false);
}

void AddPerTankTimes(dao::Database& db)
{
    alterColumns(db, QStringLiteral("DIVEDATA"), kPerTankTimes, Policy::Silent, false);
}

bool AddLocationAddress(dao::Database& db)
{
    return alterColumns(db, QStringLiteral("LOCATIONS"), kLocationAddress, Policy::Abandon, false);
}

bool CreateVersionTable(dao::Database& db)
{
    return inOneTransaction(db, [&] { return createVersionTableNow(db); });
}

void WidenImportedModelIds(dao::Database& db)
{
    int size = 0;
    for (const dao::FieldDef& f : db.tableDef(QStringLiteral("DL7_TABLE8")).fields) {
        if (f.name.compare(QStringLiteral("DCRID"), Qt::CaseInsensitive) == 0)
            size = f.size;
    }
    if (size <= 0 || size >= kImportedIdLength)
        return;
    try {
        inOneTransaction(db, [&] {
            SqlText = QString::fromLatin1(kCreateImportedModels)
                          .replace(QStringLiteral("TABLE DL7_TABLE8"), QStringLiteral("TABLE DL7_TABLE8_WIDE"));
            db.execute(SqlText, dao::FailOnError);
            db.execute(QStringLiteral("INSERT INTO DL7_TABLE8_WIDE (MODELID, MODELNAME, MANUFACTURING, DCRID) "
                                      "SELECT MODELID, MODELNAME, MANUFACTURING, DCRID FROM DL7_TABLE8"),
                       dao::FailOnError);
            db.execute(QStringLiteral("DROP TABLE DL7_TABLE8"), dao::FailOnError);
            db.execute(QStringLiteral("ALTER TABLE DL7_TABLE8_WIDE RENAME TO DL7_TABLE8"), dao::FailOnError);
        });
    } catch (const dao::DaoError& e) {
        // The narrow table stays as it was; only longer ids are refused.
        showStepFailure(206, e);
    }
}

bool CreateImportedModels(dao::Database& db)
{
    return inOneTransaction(db, [&] { return createImportedModelsNow(db); });
}

namespace {

bool createVersionTableNow(dao::Database& db)
{
    if (!createTable(db, kCreateVersionTable, 105))
        return false;
    SqlText = QStringLiteral("INSERT INTO DUMMY VALUES('") + QStringLiteral("KCI101") + QStringLiteral("','")
        + QStringLiteral("2.0.0") + QStringLiteral("')");
    try {
        db.execute(SqlText, dao::NoFailOnError);
    } catch (const dao::DaoError& e) {
        // The stamp adds the row when this one is missing.
        showStepFailure(105, e);
        return false;
    }
    return true;
}

bool createImportedModelsNow(dao::Database& db)
{
    int step = 205;
    dao::DatabasePtr reference;
    try {
        SqlText = QString::fromLatin1(kCreateImportedModels);
        db.execute(SqlText, dao::FailOnError);

        TempDbPath = ReferenceWorkingCopyPath();
        if (Global_Functions::ScrambleFile(ReferenceTemplatePath(), TempDbPath, ScrambleKey) == 0) {
            removeWorkingCopy(TempDbPath);
            showStepFailure(205, 0);
            return false;
        }
        reference = dao::Database::open(TempDbPath, false, false, QStringLiteral(";PWD=") + DbPassword);
        auto rs = reference->openRecordset(QStringLiteral("Select * from IMPORTED_DC ORDER BY MODELID"),
                                           dao::RecordsetType::Dynaset);
        if (rs->eof())
            throw dao::DaoError(3021, QStringLiteral("No current record."));
        rs->moveFirst();
        step = 15;
        while (!rs->eof()) {
            SqlText = QStringLiteral("INSERT INTO DL7_TABLE8 VALUES(") + number(rs->value(QStringLiteral("ModelID")))
                + QLatin1Char(',') + dao::quote(rs->value(QStringLiteral("ModelName")).toStringOr(QString()))
                + QLatin1Char(',') + dao::quote(rs->value(QStringLiteral("manufacturing")).toStringOr(QString()))
                + QLatin1Char(',') + dao::quote(rs->value(QStringLiteral("DCRID")).toStringOr(QString()))
                + QLatin1Char(')');
            db.execute(SqlText, dao::NoFailOnError);
            rs->moveNext();
        }
        rs.reset();
        reference->close();
        reference.reset();
        removeWorkingCopy(TempDbPath);
        return true;
    } catch (const dao::DaoError& e) {
        if (reference)
            reference->close();
        reference.reset();
        if (!TempDbPath.isEmpty())
            removeWorkingCopy(TempDbPath);
        showStepFailure(step, e);
        return false;
    }
}

} // namespace

namespace {

bool openLogStepsNow(dao::Database& db)
{
    SchemaUpgraded = false;

    // An older log opened directly gets every table and column it lacks
    // here, so nothing fails later for want of them. Only what is missing is
    // added, so a current log passes through without a statement.
    if (!TableExists(QStringLiteral("DIVE_DC_SETTINGS"), db))
        CreateDiveDCSettings(db);
    if (!TableExists(QStringLiteral("CYLINDER_SOURCES"), db))
        CreateCylinderSources(db);
    if (!TableExists(QStringLiteral("DIVE_CYLINDERS"), db))
        CreateDiveCylinders(db);
    if (!TableExists(QStringLiteral("LICENSES"), db))
        CreateLicenses(db);

    alterColumns(db, QStringLiteral("DC_SETTINGS"), kDCSettingsColumns, Policy::Report, true);
    for (auto group : {std::span<const Clause>(kDeepStop), std::span<const Clause>(kPO2Columns),
                       std::span<const Clause>(kNDL), std::span<const Clause>(kDates)})
        alterBothSettingsTables(db, group, true);
    alterColumns(db, QStringLiteral("DIVEDATA"), kTankColumns, Policy::Silent, true);
    alterColumns(db, QStringLiteral("DIVEDATA"), kPerTankTimes, Policy::Silent, true);
    alterColumns(db, QStringLiteral("ACCESSORY"), kAccessoryDive, Policy::Report, true);
    alterColumns(db, QStringLiteral("USERINFO"), kUserDefaults, Policy::Continue, true);
    if (!alterColumns(db, QStringLiteral("LOCATIONS"), kLocationAddress, Policy::Abandon, true))
        return false;

    if (!TableExists(QStringLiteral("DL7_TABLE8"), db)) {
        if (!CreateImportedModels(db))
            return false;
        SchemaUpgraded = true;
    } else {
        WidenImportedModelIds(db);
    }
    SyncFromTemplate(db);
    if (!TableExists(QStringLiteral("DUMMY"), db) && !CreateVersionTable(db))
        return false;
    MDI_Module::StampLogVersion(db);
    inOneTransaction(db, [&] { ensureWorkloadIndexes(db); });
    return true;
}

bool importSourceStepsNow(dao::Database& db)
{
    const bool hasDiveSettings = TableExists(QStringLiteral("DIVE_DC_SETTINGS"), db);
    if (!hasDiveSettings) {
        CreateDiveDCSettings(db);
        AddDCSettingsColumns(db);
    }
    // The merge copies each dive column by column, by position, into a log
    // that has all ten per-tank columns in this order: a source short of any
    // of them would fail every copy, or put values in the wrong columns.
    alterColumns(db, QStringLiteral("DIVEDATA"), kTankColumns, Policy::Silent, true);
    alterColumns(db, QStringLiteral("DIVEDATA"), kPerTankTimes, Policy::Silent, true);
    if (!hasDiveSettings)
        AddAccessoryDive(db);
    SyncFromTemplate(db);
    if (!TableExists(QStringLiteral("CYLINDER_SOURCES"), db))
        CreateCylinderSources(db);
    if (!TableExists(QStringLiteral("DIVE_CYLINDERS"), db))
        CreateDiveCylinders(db);
    if (!TableExists(QStringLiteral("DUMMY"), db)) {
        if (!AddLocationAddress(db) || !CreateVersionTable(db))
            return false;
    }
    // Compared as text, character by character, as the versions always were.
    if (QString::compare(MDI_Module::GetLogVersion(db), kVersionWithDeepStop, Qt::CaseSensitive) < 0) {
        AddDeepStop(db);
        AddNDL(db);
        AddDates(db);
    }
    MDI_Module::StampLogVersion(db);
    if (!TableExists(QStringLiteral("LICENSES"), db))
        CreateLicenses(db);
    AddUserDefaults(db);
    return true;
}

} // namespace

bool OpenLogSteps(dao::Database& db)
{
    return raisingKeptFault([&] { return openLogStepsNow(db); });
}

bool ImportSourceSteps(dao::Database& db)
{
    return raisingKeptFault([&] { return importSourceStepsNow(db); });
}

} // namespace DBUpdate

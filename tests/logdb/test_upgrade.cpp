// Upgrading logs of earlier releases: the steps and their failure policies,
// the log-open sequence, the import-source sequence and the version stamp.
#include "common/logstate/LogState.h"
#include "logdb/DBUpdate.h"
#include "logdb/MDI_Module.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"
#include "tests/logdb/LogdbTestSupport.h"
#include "tests/support/Rounds.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace logdbtest;

namespace {

// Columns that the upgrade steps add, by table.
const std::vector<std::pair<QString, QStringList>> kUpgradeColumns = {
    {"DC_SETTINGS", QString("TMT23USE BUDTID1 BUDTID2 EDTALARM MAXDEPTH1 MAXDEPTH2 MAXDEPTH3 DEPTH1ALARM DEPTH2ALARM "
                            "DEPTH3ALARM MAXDEPTH_M MAXDEPTH1_M MAXDEPTH2_M MAXDEPTH3_M SAFETYDEPTH_M TURNPSI_M "
                            "ENDPSI_M RESERVED1 RESERVED2 RESERVED3 RESERVED4 RESERVED5 DEEPSTOP PO21 PO22 PO23 NDL "
                            "DATES")
                        .split(' ')},
    {"DIVE_DC_SETTINGS", QString("DEEPSTOP PO21 PO22 PO23 NDL DATES").split(' ')},
    {"DIVEDATA", QString("AIRCONSUMP2 AIRCONSUMP3 WORKINGPSI2 WORKINGPSI3 AVGDEPTH1 AVGDEPTH2 AVGDEPTH3 BTIME1 "
                         "BTIME2 BTIME3")
                     .split(' ')},
    {"ACCESSORY", {"DIVEID"}},
    {"USERINFO", {"DEFAULTCYLID", "DEFAULTGEAR"}},
    {"LOCATIONS", {"CITY", "PROVINCE", "COUNTRY"}},
};
// The tables the upgrade steps create. makeFirstReleaseLog drops them all.
const QStringList kUpgradeTables = {"DIVE_DC_SETTINGS", "CYLINDER_SOURCES", "DIVE_CYLINDERS", "LICENSES",
                                    "DL7_TABLE8", "DUMMY"};

void dropColumn(dao::Database& db, const QString& table, const QString& column)
{
    // Indexes on the column go first, as SQLite asks.
    for (const auto& index : db.tableDef(table).indexes)
        if (index.fields.contains(column, Qt::CaseInsensitive))
            db.execute("DROP INDEX " + index.name + " ON " + table);
    // The column is dropped after its indexes, because SQLite refuses to drop a column that an
    // index still uses.
    db.execute(QString("ALTER TABLE %1 DROP COLUMN %2").arg(table, column));
}

void dropColumns(dao::Database& db, const QString& table, const QStringList& columns)
{
    for (const QString& c : columns)
        dropColumn(db, table, c);
}

// A log as the first releases wrote it: none of the tables and columns that
// the upgrade steps add.
dao::DatabasePtr makeFirstReleaseLog(const QString& path)
{
    auto db = testsupport::makeLog(path);
    // DIVE_DC_SETTINGS is skipped here because the whole table is dropped below with the others.
    for (const auto& [table, columns] : kUpgradeColumns)
        if (table != "DIVE_DC_SETTINGS")
            dropColumns(*db, table, columns);
    for (const QString& table : kUpgradeTables)
        db->execute("DROP TABLE " + table);
    return db;
}

class Upgrade : public ::testing::Test {
protected:
    void SetUp() override
    {
        msgbox::clear();
        // The steps set SchemaUpgraded and the tests read it, so each test starts from false.
        SchemaUpgraded = false;
    }
    void TearDown() override { msgbox::clear(); }

    // A fresh program folder with the reference template is built for each test.
    ProgramFolder program;
    testsupport::TempDir dir;
};

} // namespace

TEST_F(Upgrade, ACurrentLogOnlyGetsItsReferenceRowsAndStamp)
{
    auto db = testsupport::makeLog(dir.file("current.kbk"));
    // A stamp below the current one, so the stamp step must rewrite it to 1.0.9.
    db->execute("UPDATE DUMMY SET Version = '1.0.0'");
    StatementLog log(*db);

    ASSERT_TRUE(DBUpdate::OpenLogSteps(*db));

    EXPECT_TRUE(msgbox::asked().isEmpty()) << prompts().join('\n').toStdString();
    EXPECT_TRUE(log.matching("ALTER TABLE").isEmpty()) << log.matching("ALTER TABLE").join('\n').toStdString();
    EXPECT_TRUE(log.matching("CREATE TABLE").isEmpty());
    EXPECT_FALSE(SchemaUpgraded);
    EXPECT_EQ(MDI_Module::GetLogVersion(*db), "1.0.9");
    EXPECT_EQ(db->scalar("Select Product from DUMMY").toString(), "KCI101");
    // The sync filled the factory rows and the DL7 ids from the reference template.
    EXPECT_EQ(count(*db, "Select count(*) from DC_SETTINGS where DCSERIALNO = 0"), 4);
    EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), 2);
    EXPECT_FALSE(QFile::exists(program.workingCopyPath()));

    // A second open changes nothing.
    log.statements.clear();
    // The second open adds no rows and alters nothing.
    ASSERT_TRUE(DBUpdate::OpenLogSteps(*db));
    EXPECT_EQ(count(*db, "Select count(*) from DC_SETTINGS"), 4);
    EXPECT_TRUE(log.matching("ALTER TABLE").isEmpty());
}

// An older log opened directly gets every table and column it lacks, in the
// order a log made from the template has them.
TEST_F(Upgrade, AFirstReleaseLogOpensIntoTheCurrentSchema)
{
    // A log made from the template serves as the model of the expected schema.
    auto current = testsupport::makeLog(dir.file("current.kbk"));
    auto db = makeFirstReleaseLog(dir.file("old.kbk"));
    ASSERT_FALSE(db->tableExists("DIVE_DC_SETTINGS"));
    ASSERT_FALSE(db->fieldExists("LOCATIONS", "CITY"));
    const long long dive = testsupport::addDive(*db, {{"LIFETIMEDIVENO", 1}, {"DIVEDATE", "2001/01/01"}});

    ASSERT_TRUE(DBUpdate::OpenLogSteps(*db));

    EXPECT_TRUE(msgbox::asked().isEmpty()) << prompts().join('\n').toStdString();
    EXPECT_TRUE(SchemaUpgraded);
    // SQLite's internal tables are not part of the schema being compared.
    for (const QString& table : current->tableNames()) {
        if (table.startsWith("sqlite_"))
            continue;
        ASSERT_TRUE(db->tableExists(table)) << table.toStdString();
        QStringList have = columnsOf(*db, table);
        QStringList want = columnsOf(*current, table);
        if (table == "DIVEDATA" || table == "USERINFO" || table == "LOCATIONS" || table == "DIVEDETAILS"
            || table == "GEARS") {
            // Copied column by column by the log-to-log import.
            EXPECT_EQ(have, want) << table.toStdString();
        } else {
            // The other tables are compared as sets of names, because only their columns matter,
            // not their order.
            have.sort();
            want.sort();
            EXPECT_EQ(have, want) << table.toStdString();
        }
    }
    EXPECT_EQ(count(*db, "Select count(*) from CYLINDER_SOURCES"), 4);
    EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), 2);
    EXPECT_EQ(MDI_Module::GetLogVersion(*db), "1.0.9");
    // The step also indexes DIVE_DC_SETTINGS by DIVEID.
    EXPECT_TRUE(db->indexExists("DIVE_DC_SETTINGS", "DIVEID"));
    // The dive is still there, with the new columns empty.
    EXPECT_EQ(testsupport::diveValue(*db, dive, "DIVEDATE").toString(), "2001/01/01");
    EXPECT_TRUE(testsupport::diveValue(*db, dive, "BTIME1").isNull());
}

TEST_F(Upgrade, OpenCreatesTheDl7TableFromTheTemplateAndSkipsItsSyncPass)
{
    auto db = testsupport::makeLog(dir.file("log.kbk"));
    db->execute("DROP TABLE DL7_TABLE8");
    StatementLog log(*db);

    ASSERT_TRUE(DBUpdate::OpenLogSteps(*db));

    EXPECT_TRUE(SchemaUpgraded);
    auto rs = db->openRecordset("Select * from DL7_TABLE8");
    QStringList rows;
    for (; !rs->eof(); rs->moveNext())
        rows << QString("%1 %2").arg(rs->value("MODELID").toInt()).arg(rs->value("DCRID").toString());
    // The two rows come from the template's IMPORTED_DC.
    EXPECT_EQ(rows, QStringList({"2000 DL7REC", "2001 DLOG01"}));
    // Since the table was just filled, the per-model lookup of the sync's DL7 pass never runs.
    EXPECT_TRUE(log.matching("from DL7_TABLE8 where MODELID=").isEmpty());
    EXPECT_FALSE(QFile::exists(program.workingCopyPath()));
}

TEST_F(Upgrade, OpenGivesTheVersionStampItsTableOrItsRow)
{
    struct Case { const char* name; const char* prepare; };
    const Case cases[] = {
        {"no DUMMY", "DROP TABLE DUMMY"},
        {"DUMMY without a row", "DELETE FROM DUMMY"},
    };
    for (const Case& c : cases) {
        auto db = testsupport::makeLog(dir.file(QString("%1.kbk").arg(c.name)));
        db->execute(c.prepare);
        ASSERT_TRUE(DBUpdate::OpenLogSteps(*db)) << c.name;
        // Whether the table or only its row was missing, the open leaves exactly one stamp row.
        EXPECT_EQ(count(*db, "Select count(*) from DUMMY"), 1) << c.name;
        EXPECT_EQ(MDI_Module::GetLogVersion(*db), "1.0.9") << c.name;
        EXPECT_EQ(db->scalar("Select Product from DUMMY").toString(), "KCI101") << c.name;
    }
    EXPECT_TRUE(msgbox::asked().isEmpty());
}

// A step that once ended the program now gives up the open with its message.
TEST_F(Upgrade, AFailureThatWouldEndTheProgramAbandonsTheOpen)
{
    struct Case {
        const char* name;
        const char* prepare;
        const char* failOn;
        const char* shown;
    };
    // Each prepare removes something a step must create, and failOn makes that creating statement
    // fail. The message ends with the step's code and the engine's error number.
    const Case cases[] = {
        {"address column", "ALTER TABLE LOCATIONS DROP COLUMN PROVINCE", "ADD COLUMN PROVINCE", "(0103:3043)"},
        {"version table", "DROP TABLE DUMMY", "CREATE TABLE DUMMY", "(0105:3043)"},
        {"DL7 table", "DROP TABLE DL7_TABLE8", "CREATE TABLE DL7_TABLE8", "(0205:3043)"},
    };
    for (const Case& c : cases) {
        msgbox::clear();
        auto db = testsupport::makeLog(dir.file(QString("%1.kbk").arg(c.name)));
        db->execute(c.prepare);
        StatementLog log(*db);
        log.failOn = c.failOn;
        bool ok = true;
        // The failure must come back as false, not as an exception.
        EXPECT_NO_THROW(ok = DBUpdate::OpenLogSteps(*db)) << c.name;
        EXPECT_FALSE(ok) << c.name;
        ASSERT_EQ(msgbox::asked().size(), 1) << c.name;
        EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith(c.shown)) << msgbox::asked()[0].prompt.toStdString();
        EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Critical);
        EXPECT_EQ(msgbox::asked()[0].buttons(), msgbox::OKOnly);
        // Nothing after the failing step ran: the log is not stamped.
        EXPECT_TRUE(log.matching("\"DUMMY\"").isEmpty()) << c.name;
    }
}

TEST_F(Upgrade, Dl7TableFromAMissingOrEmptyTemplateAbandonsTheOpen)
{
    {
        auto db = testsupport::makeLog(dir.file("missing.kbk"));
        db->execute("DROP TABLE DL7_TABLE8");
        QFile::remove(program.templatePath());
        EXPECT_FALSE(DBUpdate::OpenLogSteps(*db));
        ASSERT_EQ(msgbox::asked().size(), 1);
        // With no template there is no engine error, so the number shown is 0.
        EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith("(0205:0)"));
        // The table is there, empty; the next open's sync fills it.
        EXPECT_TRUE(db->tableExists("DL7_TABLE8"));
        EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), 0);
    }
    msgbox::clear();
    ProgramFolder emptyIds([](dao::Database& dc) { dc.execute("DELETE FROM IMPORTED_DC"); });
    auto db = testsupport::makeLog(dir.file("empty.kbk"));
    db->execute("DROP TABLE DL7_TABLE8");
    EXPECT_FALSE(DBUpdate::OpenLogSteps(*db));
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith("(0205:3021)")) << msgbox::asked()[0].prompt.toStdString();
    // The template's working copy is removed even when the step fails.
    EXPECT_FALSE(QFile::exists(emptyIds.workingCopyPath()));
}

TEST_F(Upgrade, ReportingStepsShowTheNumberOfTheFailingStatementAndStop)
{
    // DC_SETTINGS that already has the first column: 0014, and none added.
    {
        auto db = testsupport::makeLog(dir.file("a.kbk"));
        // Drops BUDTID1 through RESERVED5, leaving TMT23USE. The step's first ALTER then fails on
        // the existing column, so nothing after it is added.
        dropColumns(*db, "DC_SETTINGS", kUpgradeColumns[0].second.mid(1, 21));
        DBUpdate::AddDCSettingsColumns(*db);
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith("(0014:3191)")) << msgbox::asked()[0].prompt.toStdString();
        EXPECT_FALSE(db->fieldExists("DC_SETTINGS", "BUDTID1"));
    }
    // One that has MAXDEPTH1 but not the four before it: those four, then 0002.
    {
        msgbox::clear();
        auto db = testsupport::makeLog(dir.file("b.kbk"));
        dropColumns(*db, "DC_SETTINGS", {"TMT23USE", "BUDTID1", "BUDTID2", "EDTALARM"});
        DBUpdate::AddDCSettingsColumns(*db);
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith("(0002:3191)")) << msgbox::asked()[0].prompt.toStdString();
        for (const char* c : {"TMT23USE", "BUDTID1", "BUDTID2", "EDTALARM"})
            EXPECT_TRUE(db->fieldExists("DC_SETTINGS", c)) << c;
    }
    // A table step.
    {
        msgbox::clear();
        auto db = testsupport::makeLog(dir.file("c.kbk"));
        // A current log already has LICENSES, so the create fails and is reported.
        DBUpdate::CreateLicenses(*db);
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith("(0106:3010)")) << msgbox::asked()[0].prompt.toStdString();
    }
}

TEST_F(Upgrade, SilentAndContinuingStepsShowNothing)
{
    auto db = testsupport::makeLog(dir.file("log.kbk"));
    // Silent: stops at the first column that exists; those before it stay.
    dropColumns(*db, "DIVEDATA", {"AIRCONSUMP2", "WORKINGPSI2", "WORKINGPSI3"});
    // AIRCONSUMP2 is added and the step stops at AIRCONSUMP3, which exists, so WORKINGPSI2 stays
    // missing.
    DBUpdate::AddTankColumns(*db);
    EXPECT_TRUE(db->fieldExists("DIVEDATA", "AIRCONSUMP2"));
    EXPECT_FALSE(db->fieldExists("DIVEDATA", "WORKINGPSI2"));

    // Continue: every statement runs whatever fails before it.
    dropColumns(*db, "DC_SETTINGS", {"PO21", "PO23"});
    dropColumns(*db, "DIVE_DC_SETTINGS", {"PO22"});
    StatementLog log(*db);
    log.failOn = "ADD COLUMN PO21";
    DBUpdate::AddPO2Columns(*db);
    // Three columns in each of the two tables give six statements. PO21 fails, PO22 already exists
    // in DC_SETTINGS, and the remaining ones are added.
    EXPECT_EQ(log.matching("ALTER TABLE").size(), 6);
    EXPECT_FALSE(db->fieldExists("DC_SETTINGS", "PO21"));
    EXPECT_TRUE(db->fieldExists("DC_SETTINGS", "PO23"));
    EXPECT_TRUE(db->fieldExists("DIVE_DC_SETTINGS", "PO22"));

    // The table name comes first and the log second.
    EXPECT_FALSE(DBUpdate::TableExists("NO_SUCH_TABLE", *db));
    EXPECT_TRUE(DBUpdate::TableExists("DIVEDATA", *db));
    EXPECT_TRUE(msgbox::asked().isEmpty()) << prompts().join('\n').toStdString();
}

TEST_F(Upgrade, ColumnsAddedWithADefaultReadZeroInRowsThatWereThere)
{
    auto db = testsupport::makeLog(dir.file("log.kbk"));
    dropColumns(*db, "DIVE_DC_SETTINGS", {"DEEPSTOP", "NDL"});
    db->execute("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) VALUES (-1, 0, 1)");
    DBUpdate::AddDeepStop(*db);
    DBUpdate::AddNDL(*db);
    EXPECT_EQ(db->scalar("Select DEEPSTOP from DIVE_DC_SETTINGS where DIVEID = -1").toInt(), 0);
    EXPECT_EQ(db->scalar("Select NDL from DIVE_DC_SETTINGS where DIVEID = -1").toInt(), 0);
    // The existing row reads 0, not Null.
    EXPECT_FALSE(db->scalar("Select NDL from DIVE_DC_SETTINGS where DIVEID = -1").isNull());
}

TEST_F(Upgrade, ImportSourceWithoutDiveSettingsGetsTheSettingsTableAndColumns)
{
    auto db = testsupport::makeLog(dir.file("source.kbk"));
    db->execute("DROP TABLE DIVE_DC_SETTINGS");
    // Drops TMT23USE through RESERVED5, the first 22 columns, leaving DEEPSTOP and those after it.
    dropColumns(*db, "DC_SETTINGS", kUpgradeColumns[0].second.mid(0, 22));
    dropColumn(*db, "ACCESSORY", "DIVEID");

    ASSERT_TRUE(DBUpdate::ImportSourceSteps(*db));

    EXPECT_TRUE(db->tableExists("DIVE_DC_SETTINGS"));
    for (const QString& c : kUpgradeColumns[0].second.mid(0, 22))
        EXPECT_TRUE(db->fieldExists("DC_SETTINGS", c)) << c.toStdString();
    EXPECT_TRUE(db->fieldExists("ACCESSORY", "DIVEID"));
    EXPECT_EQ(MDI_Module::GetLogVersion(*db), "1.0.9");
    EXPECT_TRUE(msgbox::asked().isEmpty()) << prompts().join('\n').toStdString();
}

// The merge copies a source's dives column by column, by position, into a log
// made from the template: whatever per-tank columns the source lacked, it ends
// with the log's columns in the log's order.
TEST_F(Upgrade, ImportSourceDivesLineUpWithTheLogsColumns)
{
    auto current = testsupport::makeLog(dir.file("current.kbk"));
    const QStringList logColumns = columnsOf(*current, "DIVEDATA");
    struct Case {
        const char* what;
        bool dropDiveSettings;
        QStringList dropped;
    };
    // perTank.mid(4) keeps the four tank columns (AIRCONSUMP2 to WORKINGPSI3) and drops the
    // average-depth and bottom-time columns.
    const QStringList perTank = kUpgradeColumns[2].second;
    const Case cases[] = {
        {"no settings table, no per-tank columns", true, perTank},
        {"no settings table, tank columns there", true, perTank.mid(4)},
        {"settings table, no per-tank columns", false, perTank},
        {"settings table, tank columns there", false, perTank.mid(4)},
        {"every column there", false, {}},
    };
    for (const Case& c : cases) {
        auto db = testsupport::makeLog(dir.file(QString("%1.kbk").arg(c.what)));
        if (c.dropDiveSettings)
            db->execute("DROP TABLE DIVE_DC_SETTINGS");
        dropColumns(*db, "DIVEDATA", c.dropped);
        ASSERT_TRUE(DBUpdate::ImportSourceSteps(*db)) << c.what;
        EXPECT_EQ(columnsOf(*db, "DIVEDATA"), logColumns) << c.what;
    }
}

TEST_F(Upgrade, ImportSourceWithoutStampWhoseLocationsHaveAnAddressIsAbandoned)
{
    auto db = testsupport::makeLog(dir.file("source.kbk"));
    db->execute("DROP TABLE DUMMY");
    bool ok = true;
    EXPECT_NO_THROW(ok = DBUpdate::ImportSourceSteps(*db));
    EXPECT_FALSE(ok);
    ASSERT_EQ(msgbox::asked().size(), 1);
    // With no stamp, the address step runs and fails on LOCATIONS, which already has those
    // columns. Nothing after it runs, so DUMMY is not created.
    EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith("(0102:3191)")) << msgbox::asked()[0].prompt.toStdString();
    EXPECT_FALSE(db->tableExists("DUMMY"));
}

TEST_F(Upgrade, ImportSourceGetsTheDeepStopColumnsWhenItsVersionSortsBelow226)
{
    struct Case { const char* version; bool added; };
    const Case cases[] = {
        {"1.0.9", true}, {"2.0.0", true}, {"2.10.0", true}, {"", true},
        {"2.2.6", false}, {"3.0.0", false}, {"2.3", false},
    };
    for (const Case& c : cases) {
        auto db = testsupport::makeLog(dir.file(QString("v%1.kbk").arg(c.version)));
        dropColumns(*db, "DC_SETTINGS", {"DEEPSTOP", "NDL", "DATES"});
        db->execute("UPDATE DUMMY SET Version = ?", {dao::Variant(QString(c.version))});
        ASSERT_TRUE(DBUpdate::ImportSourceSteps(*db)) << c.version;
        EXPECT_EQ(db->fieldExists("DC_SETTINGS", "DEEPSTOP"), c.added) << c.version;
        EXPECT_EQ(db->fieldExists("DC_SETTINGS", "DATES"), c.added) << c.version;
        EXPECT_EQ(MDI_Module::GetLogVersion(*db), "1.0.9") << c.version;
    }
    // A stamp without its row reads 1.0.0, and gets its row.
    auto db = testsupport::makeLog(dir.file("norow.kbk"));
    dropColumns(*db, "DC_SETTINGS", {"DEEPSTOP"});
    db->execute("DELETE FROM DUMMY");
    // A table with no row reads as 1.0.0.
    EXPECT_EQ(MDI_Module::GetLogVersion(*db), "1.0.0");
    ASSERT_TRUE(DBUpdate::ImportSourceSteps(*db));
    EXPECT_TRUE(db->fieldExists("DC_SETTINGS", "DEEPSTOP"));
    EXPECT_EQ(MDI_Module::GetLogVersion(*db), "1.0.9");
    EXPECT_TRUE(msgbox::asked().isEmpty()) << prompts().join('\n').toStdString();
}

TEST_F(Upgrade, VersionStampErrorsReachTheCaller)
{
    auto db = testsupport::makeLog(dir.file("log.kbk"));
    db->execute("UPDATE DUMMY SET Version = NULL");
    // A Null version throws rather than reading as a default.
    EXPECT_THROW(MDI_Module::GetLogVersion(*db), dao::DaoError);
    db->execute("DROP TABLE DUMMY");
    EXPECT_THROW(MDI_Module::StampLogVersion(*db), dao::DaoError);
    EXPECT_THROW(MDI_Module::GetLogVersion(*db), dao::DaoError);
}

// A program ended at any statement of an older log's upgrade (as a kill
// would end it: nothing closed, the journal left behind) leaves each step
// whole or not begun, and the next open completes the schema and its rows.
TEST_F(Upgrade, AnUpgradeEndedAtAnyStatementIsCompletedByTheNextOpen)
{
    const QString first = dir.file("first.kbk");
    {
        auto db = makeFirstReleaseLog(first);
        testsupport::addDive(*db, {{"LIFETIMEDIVENO", 1}, {"DIVEDATE", "2001/01/01"}});
        db->close();
    }
    auto current = testsupport::makeLog(dir.file("current.kbk"));
    // Hundreds of upgrades each wait for their syncs; a kill needs none of
    // them, so the copies that are ended live in memory where there is one.
    auto memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kb-upgrade-XXXXXX"));
    if (!memory->isValid())
        memory = std::make_unique<QTemporaryDir>(dir.file(QStringLiteral("ended-XXXXXX")));
    ASSERT_TRUE(memory->isValid());
    const QString log = memory->filePath(QStringLiteral("log.kbk"));

    int ended = 0;
    // endAt counts statements of the upgrade. The loop ends at the first round whose child runs
    // the whole upgrade.
    for (int endAt = 1;; ++endAt) {
        SCOPED_TRACE(endAt);
        ASSERT_LT(endAt, 2000) << "the upgrade never completes";
        // Values of endAt that testsupport::tryStatement rejects are skipped without a round.
        if (!testsupport::tryStatement(endAt))
            continue;
        // The previous round's log and journal are removed so each round starts from the
        // first-release copy.
        for (const char* suffix : {"", "-journal"})
            QFile::remove(log + suffix);
        ASSERT_TRUE(QFile::copy(first, log));
        // A forked child can end with _exit, which closes nothing, as a kill would.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            int statements = 0;
            auto db = dao::Database::open(log);
            // The hook counts every statement of the child's open and ends the process at the
            // endAt-th one.
            db->setStatementHook([&](const QString&) {
                if (++statements == endAt)
                    ::_exit(9);
            });
            ::_exit(DBUpdate::OpenLogSteps(*db) ? 0 : 3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == 0)
            break;   // the whole upgrade ran before that statement
        // Any exit other than 9 or 0, or ending on a signal, fails the test.
        ASSERT_EQ(WEXITSTATUS(status), 9);
        ++ended;

        auto db = dao::Database::open(log);
        // A step is there whole, with its rows, or not at all.
        if (db->tableExists("CYLINDER_SOURCES")) {
            EXPECT_EQ(count(*db, "Select count(*) from CYLINDER_SOURCES"), 4);
        }
        if (db->tableExists("DL7_TABLE8")) {
            EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), 2);
        }
        if (db->tableExists("DUMMY")) {
            EXPECT_EQ(count(*db, "Select count(*) from DUMMY"), 1);
        }

        msgbox::clear();
        // The next open must complete the upgrade without a message.
        ASSERT_TRUE(DBUpdate::OpenLogSteps(*db));
        EXPECT_TRUE(msgbox::asked().isEmpty()) << prompts().join('\n').toStdString();
        for (const QString& table : current->tableNames()) {
            if (table.startsWith("sqlite_"))
                continue;
            ASSERT_TRUE(db->tableExists(table)) << table.toStdString();
            QStringList have = columnsOf(*db, table);
            QStringList want = columnsOf(*current, table);
            // The tables copied by position must match in order, and the others as sets.
            if (!QStringList({"DIVEDATA", "USERINFO", "LOCATIONS", "DIVEDETAILS", "GEARS"}).contains(table)) {
                have.sort();
                want.sort();
            }
            EXPECT_EQ(have, want) << table.toStdString();
        }
        auto rs = db->openRecordset("Select ID, DESCRIPTION from CYLINDER_SOURCES order by ID");
        QStringList cylinders;
        for (; !rs->eof(); rs->moveNext())
            cylinders << rs->value(0).toString() + ' ' + rs->value(1).toString();
        // The seed rows are there exactly once, with their ids and descriptions.
        EXPECT_EQ(cylinders, QStringList({"1 Aluminum Luxfer 80", "2 AL80", "3 Aluminum Luxfer 40", "4 AL40"}));
        EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), 2);
        EXPECT_EQ(MDI_Module::GetLogVersion(*db), "1.0.9");
        EXPECT_EQ(count(*db, "Select count(*) from DIVEDATA where DIVEDATE = '2001/01/01'"), 1);
    }
    // More than 20 rounds were ended mid-upgrade, so the loop covered many points.
    EXPECT_GT(ended, 20);

    // The seed rows came once: a cylinder the diver deletes stays deleted.
    auto db = dao::Database::open(log);
    // Reopening after the diver's delete must not seed the cylinder again.
    db->execute("DELETE FROM CYLINDER_SOURCES WHERE ID = 2");
    ASSERT_TRUE(DBUpdate::OpenLogSteps(*db));
    EXPECT_EQ(count(*db, "Select count(*) from CYLINDER_SOURCES"), 3);
}

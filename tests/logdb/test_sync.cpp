// Reference rows from the reference template: what is added, what is left
// alone, and how failures show.
#include "common/logstate/LogState.h"
#include "logdb/DBUpdate.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/logdb/LogdbTestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace logdbtest;

namespace {

class Sync : public ::testing::Test {
protected:
    void SetUp() override
    {
        msgbox::clear();
        SchemaUpgraded = false;
    }
    void TearDown() override { msgbox::clear(); }

    // A log made from the template that has already been synced once.
    dao::DatabasePtr syncedLog(const ProgramFolder& program, const QString& name)
    {
        auto db = testsupport::makeLog(dir.file(name));
        DBUpdate::SyncFromTemplate(*db);
        EXPECT_FALSE(QFile::exists(program.workingCopyPath()));
        return db;
    }

    testsupport::TempDir dir;
};

} // namespace

TEST_F(Sync, ALogWithEveryReferenceRowGetsNothing)
{
    ProgramFolder program;
    auto db = syncedLog(program, "log.kbk");
    db->execute("UPDATE DC_SETTINGS SET MAXNIBG = 2 WHERE DCID = 6865 AND DCSERIALNO = 0");
    db->execute("UPDATE DC_PROPERTIES SET MODELNAME = 'MY PAVO' WHERE MODELID = 6865");
    const long long settings = count(*db, "Select count(*) from DC_SETTINGS");
    const long long models = count(*db, "Select count(*) from DC_PROPERTIES");
    const long long ids = count(*db, "Select count(*) from DL7_TABLE8");
    StatementLog log(*db);

    DBUpdate::SyncFromTemplate(*db);

    EXPECT_TRUE(log.matching("INSERT").isEmpty());
    EXPECT_TRUE(log.matching("UPDATE").isEmpty());
    EXPECT_EQ(count(*db, "Select count(*) from DC_SETTINGS"), settings);
    EXPECT_EQ(count(*db, "Select count(*) from DC_PROPERTIES"), models);
    EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), ids);
    // Values the log holds stay, even where the template differs.
    EXPECT_EQ(db->scalar("Select MAXNIBG from DC_SETTINGS where DCID = 6865 and DCSERIALNO = 0").toInt(), 2);
    EXPECT_EQ(db->scalar("Select MODELNAME from DC_PROPERTIES where MODELID = 6865").toString(), "MY PAVO");
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_FALSE(QFile::exists(program.workingCopyPath()));
    EXPECT_EQ(TempDbPath, program.workingCopyPath());
}

TEST_F(Sync, ANewModelOfAnUpdatedTemplateArrivesAtTheNextOpen)
{
    auto db = testsupport::makeLog(dir.file("log.kbk"));
    {
        ProgramFolder first;
        DBUpdate::SyncFromTemplate(*db);
    }
    ProgramFolder updated([](dao::Database& dc) {
        dc.execute("INSERT INTO DC_SETTINGS (DCID, DCSERIALNO, HOUR, UNITS, MAXDEPTH, RESERVED1, MAXDEPTH_M, DEEPSTOP) "
                   "VALUES (7071, 0, 1, 1, 200, 5, 61, 1)");
        dc.execute("INSERT INTO DC_PROPERTIES VALUES (7071, 'NEW ONE', 'Korvane', 5, 5, 0, 12, 330)");
        dc.execute("INSERT INTO IMPORTED_DC VALUES (2005, 'OTHER', 'SOMEONE', 'OTH005')");
    });
    DBUpdate::SyncFromTemplate(*db);

    auto rs = db->openRecordset("Select * from DC_SETTINGS where DCID = 7071 and DCSERIALNO = 0");
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->value("HOUR").toInt(), 1);
    EXPECT_EQ(rs->value("MAXDEPTH").toInt(), 200);
    EXPECT_EQ(rs->value("RESERVED1").toInt(), 5);
    EXPECT_TRUE(rs->value("EDTALARM").isNull());      // copied as the template holds it: Null
    // Columns outside the copied list hold the log's defaults.
    EXPECT_TRUE(rs->value("MAXDEPTH_M").isNull());
    EXPECT_EQ(rs->value("DEEPSTOP").toInt(), 0);
    EXPECT_EQ(db->scalar("Select MODELNAME from DC_PROPERTIES where MODELID = 7071").toString(), "NEW ONE");
    EXPECT_EQ(db->scalar("Select DCRID from DL7_TABLE8 where MODELID = 2005").toString(), "OTH005");
    EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), 3);
    EXPECT_TRUE(msgbox::asked().isEmpty());
}

TEST_F(Sync, Dl7IdsAreSkippedWhenTheTableWasJustFilledAndMatchedByModelId)
{
    ProgramFolder program;
    auto db = testsupport::makeLog(dir.file("log.kbk"));
    SchemaUpgraded = true;
    DBUpdate::SyncFromTemplate(*db);
    EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), 0);

    // An id the DL7 import gave to a device of its own counts as present.
    SchemaUpgraded = false;
    db->execute("INSERT INTO DL7_TABLE8 VALUES (2000, 'MINE', 'ME', 'ABC123')");
    DBUpdate::SyncFromTemplate(*db);
    EXPECT_EQ(db->scalar("Select DCRID from DL7_TABLE8 where MODELID = 2000").toString(), "ABC123");
    EXPECT_EQ(count(*db, "Select count(*) from DL7_TABLE8"), 2);
}

TEST_F(Sync, AMissingTemplateChangesNothingAndSaysNothing)
{
    ProgramFolder program;
    QFile::remove(program.templatePath());
    auto db = testsupport::makeLog(dir.file("log.kbk"));
    DBUpdate::SyncFromTemplate(*db);
    EXPECT_EQ(count(*db, "Select count(*) from DC_SETTINGS"), 0);
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_FALSE(QFile::exists(program.workingCopyPath()));
}

TEST_F(Sync, FailuresAreSilentUntilAMissingRowIsMetThenReported)
{
    // A template table without rows while nothing is added yet: silent, and
    // the later passes do not run.
    {
        ProgramFolder program([](dao::Database& dc) { dc.execute("DELETE FROM DC_SETTINGS"); });
        auto db = testsupport::makeLog(dir.file("a.kbk"));
        db->execute("DELETE FROM DC_PROPERTIES WHERE MODELID = 6978");
        DBUpdate::SyncFromTemplate(*db);
        EXPECT_TRUE(msgbox::asked().isEmpty());
        EXPECT_EQ(count(*db, "Select count(*) from DC_PROPERTIES where MODELID = 6978"), 0);
        EXPECT_FALSE(QFile::exists(program.workingCopyPath()));
    }
    // A log whose DC_SETTINGS lacks a copied column when a factory row is
    // missing: 0015 with the engine's number; the later passes do not run.
    {
        ProgramFolder program;
        auto db = testsupport::makeLog(dir.file("b.kbk"));
        db->execute("ALTER TABLE DC_SETTINGS DROP COLUMN RESERVED1");
        db->execute("DELETE FROM DC_PROPERTIES WHERE MODELID = 6978");
        DBUpdate::SyncFromTemplate(*db);
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith("(0015:3265)")) << msgbox::asked()[0].prompt.toStdString();
        EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Critical);
        EXPECT_EQ(count(*db, "Select count(*) from DC_PROPERTIES where MODELID = 6978"), 0);
        EXPECT_FALSE(QFile::exists(program.workingCopyPath()));
    }
    // A write that fails in the second pass, after rows were added in the first.
    {
        msgbox::clear();
        ProgramFolder program;
        auto db = testsupport::makeLog(dir.file("c.kbk"));
        db->execute("DELETE FROM DC_PROPERTIES WHERE MODELID = 6978");
        StatementLog log(*db);
        log.failOn = "INSERT INTO \"DC_PROPERTIES\"";
        log.failWith = 3022;
        DBUpdate::SyncFromTemplate(*db);
        ASSERT_FALSE(log.matching(log.failOn).isEmpty());
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_TRUE(msgbox::asked()[0].prompt.endsWith("(0016:3022)")) << msgbox::asked()[0].prompt.toStdString();
        // The factory rows added before the failure stay.
        EXPECT_EQ(count(*db, "Select count(*) from DC_SETTINGS where DCSERIALNO = 0"), 4);
    }
}

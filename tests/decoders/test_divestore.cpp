// The store of one decoded dive in a real log made from the template: every
// row under the key its insert returned, the lifetime shift of an insert,
// the owner's cylinder and gear, and a failure at any stage that leaves the
// log exactly as it was.
#include "common/Global_Functions_Cylinders.h"
#include "common/logstate/LogState.h"
#include "decoders/DiveStore.h"
#include "decoders/LCWatch.h"
#include "tests/support/DevImage.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace decoders;

namespace {

// Each test gets a fresh log made from the template in its own temporary folder. The log has one
// owner whose default cylinder is 3 and default gear is 'Warm water', and that gear has a
// regulator, a suit and a belt weight. The stored dives are expected to copy these values.
class DiveStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared log state is reset before the new log is assigned, and again in TearDown, so
        // no test sees another test's log.
        resetLogState();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        LogDatabase->execute("Insert into USERINFO (NAME, USERTYPE, DEFAULTCYLID, DEFAULTGEAR) values "
                             "('Owner', 1, 3, 'Warm water')");
        LogDatabase->execute("Insert into GEARS (NAME, REGULATOR, SUIT, BELTWEIGHT) values "
                             "('Warm water', 'Reg A', 'Shorty', 8)");
    }
    void TearDown() override { resetLogState(); }

    // The rows of a dive decoded from a built image.
    DiveRows dive(int samples = 6, const QString& time = "10:00")
    {
        // Builds a group-A image holding one plain dive with the given number of samples and
        // decodes it with serial 4711 and dive number 1. Passing a different time lets one test
        // store several dives on the same date, each with its own start time.
        devsim::ImageBuilder b(devsim::Group::A);
        devsim::DiveEntry e;
        e.date = QDate(2012, 3, 19);
        e.time = QTime::fromString(time, "hh:mm");
        const devsim::DiveEntry at = b.addDive(e, devsim::plainDive(0, samples, 40));
        DeviceDive d;
        d.entry.SA = int16_t(at.sa);
        d.entry.EA = int16_t(at.ea);
        d.entry.DiveDate = "2012/03/19";
        d.entry.DiveTime = time;
        d.entry.DiveNo = 1;
        d.serial = 4711;
        const DecodedDive decoded = LCWatch_ConvertData(b.build().memory, d);
        // EXPECT is used instead of ASSERT because gtest's ASSERT_* macros only compile in
        // functions that return void. A refusal is still reported, and the test goes on with
        // whatever rows came back.
        EXPECT_EQ(decoded.refusal, 0);
        return decoded.rows;
    }

    // Every row of the per-dive tables and the key counter, as text.
    QStringList dump()
    {
        // sqlite_sequence is included so that a change to the key counter shows up. Rows are
        // ordered by rowid, so two dumps can be compared as lists. NULL is written as "<null>" so
        // it differs from empty text.
        QStringList out;
        for (const char* table : {"DIVEDATA", "DIVE_DC_SETTINGS", "DIVEDETAILS", "DIVE_CYLINDERS", "sqlite_sequence"}) {
            auto rs = LogDatabase->openRecordset(QString("Select * from %1 order by rowid").arg(table),
                                                 dao::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext()) {
                QStringList row;
                for (int i = 0; i < rs->fieldCount(); ++i)
                    row << rs->value(i).toStringOr("<null>");
                out << QString(table) + ": " + row.join('|');
            }
        }
        return out;
    }

    void trigger(const QString& sql)
    {
        // The statement goes straight through the SQLite handle. On failure SQLite's message is
        // printed, and the message buffer is freed whether or not it was set, since sqlite3_free
        // accepts null.
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(LogDatabase->handle(), sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }

    // Returns the first column of the first row as an integer.
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }

    testsupport::TempDir dir;
};

// The older dive already holds lifetime number 41, and the new dive asks for 41 too. Its key must
// still be larger than the older dive's, and every child row must sit under that new key, not
// under whichever dive has the number 41.
TEST_F(DiveStoreTest, EveryRowGoesUnderTheKeyTheInsertReturnedEvenWhenTheNumberRepeats)
{
    // A dive the renumbering already gave the number the counter holds now.
    const long long older = testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", 41}, {"DIVEDATE", QString("2011/01/01")},
                                                                {"GEAR", QString("Cold water")}});
    const QStringList before = dump();
    const DiveRows rows = dive(6);
    Placement p;
    p.lifetimeNo = 41;
    p.defaultCylinderId = 3;
    const long long id = storeDive(rows, p);
    EXPECT_GT(id, older);

    EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "LIFETIMEDIVENO").toInt(), 41);
    EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "MODELSERNO").toInt(), 4711);
    EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "GEAR").toString(), "Warm water");
    EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "SUIT").toString(), "Shorty");
    EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "BELTWEIGHT").toInt(), 8);
    EXPECT_EQ(count(QString("Select count(*) from DIVE_DC_SETTINGS where DIVEID = %1").arg(id)), 1);
    EXPECT_EQ(LogDatabase->scalar("Select MAXDEPTH from DIVE_DC_SETTINGS where DIVEID = ?", {id}).toInt(), 130);
    EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(id)), 6);
    EXPECT_EQ(LogDatabase->scalar("Select max(ORDNO) from DIVEDETAILS where DIVEID = ?", {id}).toInt(), 6);
    // The owner's default cylinder id, 3, fills all three cylinder columns.
    EXPECT_EQ(LogDatabase->scalar("Select CYL1 || ',' || CYL2 || ',' || CYL3 from DIVE_CYLINDERS where DIVEID = ?", {id})
                  .toString(),
              "3,3,3");
    // The older dive is as it was: no cylinders, its own gear.
    QStringList after = dump();
    // Every row of the earlier dump must still be there unchanged. The sqlite_sequence rows are
    // skipped because the insert moves the key counter forward.
    for (const QString& row : before) {
        if (!row.startsWith("sqlite_sequence")) {
            EXPECT_TRUE(after.contains(row)) << row.toStdString();
        }
    }
    EXPECT_EQ(count(QString("Select count(*) from DIVE_CYLINDERS where DIVEID = %1").arg(older)), 0);

    // No default cylinder: no DIVE_CYLINDERS row; the gear still comes.
    p.defaultCylinderId = 0;
    // With defaultCylinderId 0 no cylinder row is written, but the gear is still copied.
    const long long next = storeDive(dive(2, "11:00"), p);
    EXPECT_EQ(count(QString("Select count(*) from DIVE_CYLINDERS where DIVEID = %1").arg(next)), 0);
    EXPECT_EQ(testsupport::diveValue(*LogDatabase, next, "GEAR").toString(), "Warm water");
}

// Trace: the dives are 40, 41 and 42. Storing at 41 with shift turns them into 40, 42 and 43, with
// the new dive at 41. Storing at 42 with shift turns the first three into 40, 43 and 44 and the
// first new dive into 41, with the second new dive at 42. An append at 45 without shift leaves
// every other number alone.
TEST_F(DiveStoreTest, AnInsertMovesTheLaterNumbersUpAndAnAppendLeavesThem)
{
    for (int n : {40, 41, 42})
        testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", n}});
    Placement p;
    p.lifetimeNo = 41;
    p.shift = true;
    storeDive(dive(), p);
    ++p.lifetimeNo;
    storeDive(dive(2, "11:00"), p);
    // Reading in DIVEID order shows which dive holds which number, however they were renumbered.
    auto numbers = [&] {
        QList<int> out;
        auto rs = LogDatabase->openRecordset("Select LIFETIMEDIVENO from DIVEDATA order by DIVEID", dao::RecordsetType::Snapshot);
        for (; !rs->eof(); rs->moveNext())
            out << rs->value(0).toInt();
        return out;
    };
    EXPECT_EQ(numbers(), (QList<int>{40, 43, 44, 41, 42}));

    p.shift = false;
    p.lifetimeNo = 45;
    storeDive(dive(2, "12:00"), p);
    EXPECT_EQ(numbers(), (QList<int>{40, 43, 44, 41, 42, 45}));
}

// Each case adds a trigger named fail that aborts one stage of the store. The sample case fires on
// ORDNO 3, after two samples are already written. The last case uses RAISE(ROLLBACK), which ends
// the enclosing transaction inside SQLite itself. In every case the log must match the earlier
// dump, and no transaction may stay open.
TEST_F(DiveStoreTest, AFailureAtAnyStageLeavesTheLogAsItWasAndTheNextDiveStillStores)
{
    const struct {
        const char* stage;
        const char* trigger;
    } cases[] = {
        {"dive row", "CREATE TRIGGER fail BEFORE INSERT ON DIVEDATA BEGIN SELECT RAISE(ABORT, 'no'); END"},
        {"settings", "CREATE TRIGGER fail BEFORE INSERT ON DIVE_DC_SETTINGS BEGIN SELECT RAISE(ABORT, 'no'); END"},
        {"a sample", "CREATE TRIGGER fail BEFORE INSERT ON DIVEDETAILS WHEN NEW.ORDNO = 3 BEGIN SELECT RAISE(ABORT, 'no'); END"},
        {"cylinders", "CREATE TRIGGER fail BEFORE INSERT ON DIVE_CYLINDERS BEGIN SELECT RAISE(ABORT, 'no'); END"},
        {"gear", "CREATE TRIGGER fail BEFORE UPDATE OF GEAR ON DIVEDATA BEGIN SELECT RAISE(ABORT, 'no'); END"},
        {"gear, ending the transaction", "CREATE TRIGGER fail BEFORE UPDATE OF GEAR ON DIVEDATA BEGIN SELECT RAISE(ROLLBACK, 'no'); END"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stage);
        // The dives are rebuilt for each case, so every case starts from lifetime numbers 1 and 2.
        LogDatabase->execute("Delete from DIVEDATA");
        for (int n : {1, 2})
            testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", n}});
        trigger(c.trigger);
        const QStringList before = dump();
        Placement p;
        p.lifetimeNo = 1;
        p.shift = true;
        p.defaultCylinderId = 3;
        // errorOf is expected to report a non-zero error for the failed store.
        EXPECT_NE(testsupport::errorOf([&] { storeDive(dive(), p); }), 0);
        EXPECT_EQ(dump(), before);
        EXPECT_FALSE(LogDatabase->inTransaction());

        trigger("DROP TRIGGER fail");
        const long long id = storeDive(dive(4, "11:00"), p);
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(id)), 4);
        // Storing at 1 with shift moves the old dives 1 and 2 to 2 and 3, so the largest number is
        // 3. This shows the failed attempt left no renumbering behind.
        EXPECT_EQ(LogDatabase->scalar("Select max(LIFETIMEDIVENO) from DIVEDATA").toInt(), 3);
        LogDatabase->execute("Delete from DIVEDETAILS");
        // Only settings rows with a positive DIVEID are cleared; any others are kept.
        LogDatabase->execute("Delete from DIVE_DC_SETTINGS where DIVEID > 0");
        LogDatabase->execute("Delete from DIVE_CYLINDERS");
    }
}

TEST_F(DiveStoreTest, DeviceValuesPastTheirColumnsAreKeptInRangeAndTheDiveIsStored)
{
    // Pressures and depth alarms of 16 bits above 32,767 and BCD bytes above
    // 0x99 in the surface interval would each fail the store.
    devsim::ImageBuilder b(devsim::Group::A);
    const struct {
        int mode;
        QTime time;
    } dives[] = {{0, QTime(9, 0)}, {2, QTime(10, 0)}};
    std::vector<devsim::DiveEntry> placed;
    for (const auto& d : dives) {
        devsim::DiveLines lines = devsim::plainDive(d.mode, 4, 30);
        devsim::HeaderValues h;
        // Only the mode-2 header is metric, which matches checking MAXDEPTH1_M for mode 2 and
        // TURNPSI for mode 0 below.
        h.metric = d.mode == 2;
        h.turnPsi = 0xFFFF;
        h.endPsi = 0x9000;
        h.maxDepth = 0xF000;
        lines.header = d.mode == 2 ? devsim::freeHeader(h) : devsim::normalHeader(h);
        lines.line2[9] = char(0xF9);
        lines.line2[8] = char(0xA0);
        devsim::DiveEntry e;
        e.date = QDate(2012, 3, 19);
        e.time = d.time;
        e.mode = d.mode;
        placed.push_back(b.addDive(e, lines));
    }
    const devsim::Image image = b.build();
    for (const devsim::DiveEntry& e : placed) {
        SCOPED_TRACE(e.mode);
        DeviceDive d;
        d.entry.SA = int16_t(e.sa);
        d.entry.EA = int16_t(e.ea);
        d.entry.DiveMode = uint8_t(e.mode);
        const DecodedDive decoded = LCWatch_ConvertData(image.memory, d);
        ASSERT_EQ(decoded.refusal, 0);
        Placement p;
        // This gives lifetime numbers 1 and 3, one for each dive.
        p.lifetimeNo = e.mode + 1;
        long long id = 0;
        EXPECT_EQ(testsupport::errorOf([&] { id = storeDive(decoded.rows, p); }), 0);
        EXPECT_EQ(testsupport::diveValue(*LogDatabase, id, "STIME").toString(), "159:1");
        const QString column = e.mode == 2 ? "MAXDEPTH1_M" : "TURNPSI";
        EXPECT_EQ(LogDatabase->scalar("Select " + column + " from DIVE_DC_SETTINGS where DIVEID = ?", {id}).toInt(), 32767);
    }
}

// fitsLog checks the rows against their column ranges. The plain dive passes, and each spoiled
// copy fails. SMALLINT holds -32768 to 32767, so 40000 and -40000 are out of range. BYTE holds 0
// to 255, so 300 and 256 are out. INT tops out at 2,147,483,647, so 3e9 is out. Since nothing is
// stored, DIVEDATA ends empty.
TEST_F(DiveStoreTest, RowsWhoseValuesTheirColumnsCantHoldAreFoundBeforeAnythingIsWritten)
{
    EXPECT_TRUE(fitsLog(dive()));
    const struct {
        const char* what;
        std::function<void(DiveRows&)> spoil;
    } cases[] = {
        {"a dive number past SMALLINT", [](DiveRows& r) { r.setDive("DIVENO", 40000); }},
        {"a maximum depth below SMALLINT", [](DiveRows& r) { r.setDive("MDEPTH", -40000); }},
        {"a time too long for its text", [](DiveRows& r) { r.setDive("DIVETIME", "123:456"); }},
        {"a settings value past BYTE", [](DiveRows& r) { r.settings.emplace_back("DEEPSTOP", 300); }},
        {"a sample's tank past BYTE", [](DiveRows& r) { r.samples.back().set(Detail::TANKNO, 256); }},
        {"a sample's row number past INT", [](DiveRows& r) { r.samples.back().set(Detail::ORDNO, 3e9); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DiveRows rows = dive();
        c.spoil(rows);
        EXPECT_FALSE(fitsLog(rows));
    }
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 0);
}

// Both dives have lifetime number 5. The ById helpers take the key, so only the second dive gets a
// cylinder row with CYL2 = 7 and the owner's gear, and the first keeps no cylinders and a null
// GEAR.
TEST_F(DiveStoreTest, ByKeyHelpersChangeOnlyTheDiveNamed)
{
    // Two dives share a lifetime number; the lifetime forms reach the first,
    // the key forms the one named.
    const long long first = testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", 5}});
    const long long second = testsupport::addDive(*LogDatabase, {{"LIFETIMEDIVENO", 5}});
    Global_Functions::copyDiveCylindersById(int32_t(second), 7);
    Global_Functions::applyDefaultGearById(int32_t(second));
    EXPECT_EQ(count(QString("Select count(*) from DIVE_CYLINDERS where DIVEID = %1 and CYL2 = 7").arg(second)), 1);
    EXPECT_EQ(count(QString("Select count(*) from DIVE_CYLINDERS where DIVEID = %1").arg(first)), 0);
    EXPECT_EQ(testsupport::diveValue(*LogDatabase, second, "GEAR").toString(), "Warm water");
    EXPECT_TRUE(testsupport::diveValue(*LogDatabase, first, "GEAR").isNull());
}

} // namespace

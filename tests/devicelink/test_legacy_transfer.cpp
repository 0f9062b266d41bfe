// The transfer dialog with first- and second-generation dive computers: the
// real dialog, offscreen, against the simulated device on a pseudo-terminal
// at 9600 baud, into real logs made from the template. Downloads and saves,
// settings read and written back, a settings write the device stops
// answering, the clocks, and header reads that fail.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/support/DevImageLegacy.h"
#include "tests/support/DevSimLegacy.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace devsim;
using Global_Functions::GetText;

namespace {

struct LegacyModel {
    int generation;
    int code;
    const char* name;
    int serial;
};

const LegacyModel Models[] = {
    {1, 6585, "TOLMA PRO", 123456}, {1, 6590, "GANDRIX 2", 204060}, {1, 6669, "ZY PRO", 10203},
    {2, 6674, "ZUL 150", 10203},    {2, 6675, "ZUL 200", 991122},   {2, 6676, "ZUL 250", 450607},
    {2, 6680, "ZUL 180Nx", 808},
};

// Settings within every range the decoder keeps, so a write of the row read
// gives the same line back.
LegacySettings plainSettings(int model)
{
    LegacySettings s;
    s.maxDepth = 130;
    s.edt = 145;
    s.turnPsi = 1500;
    s.endPsi = 500;
    s.hour = 1;
    s.audible = 1;
    s.units = 0;
    s.fo2 = 1;
    s.water = 1;
    s.dtr = 25;
    s.po2 = 14;
    s.backlightByte = model == 6680 ? 10 : 2;
    s.safetyTime = 3;
    s.safetyDepth = 2;
    s.sampleRate = 1;
    if (model < 6674) {
        s.receiver = 1;
        s.gauge = 1;
        s.conserve = 1;
    } else {
        s.byte8Low = 3;
    }
    s.byte14 = 0x5C;
    return s;
}

// Three dives: the second wraps the profile ring, the index wraps its ring.
LegacyImage threeDives(const LegacyModel& m, std::vector<LegacyDive>* placed = nullptr)
{
    LegacyBuilder b(m.generation, m.code);
    b.serialNumber(m.serial).settings(plainSettings(m.code));
    if (m.code == 6669)
        b.transmitter(123456);
    b.startRingAt(2010).startIndexAt(62);
    LegacyDive d = plainLegacyDive(m.generation, m.code, 20, 66);
    d.date = QDate(2005, 6, 15);
    d.time = QTime(9, 5);
    d.number = 1;
    b.addDive(d);
    d = plainLegacyDive(m.generation, m.code, 60, 100, 1);
    d.time = QTime(13, 40);
    d.number = 2;
    b.addDive(d);
    d = plainLegacyDive(m.generation, m.code, 10, 30);
    d.gauge = true;
    d.date = QDate(2005, 6, 16);
    d.time = QTime(0, 15);
    d.number = 1;
    b.addDive(d);
    if (placed)
        *placed = b.dives();
    return b.build();
}

class LegacyTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        ScrambleKey = StringResources::LoadResString(9999);
        DbPassword = StringResources::LoadResString(10000);
        BaseLTDN = 1;
        CommMode = 3;
        AddDiveChoice = 15;
        NewLTDN = 1;
        DivesAdded = false;
        DefaultCylinderID = 0;
        UnitSystem = 1;
        HourFormat = 1;
        QDir(paths::dataFolder()).removeRecursively();
    }
    void TearDown() override
    {
        frm.reset();
        // Whatever a test did, the program spoke the generation's commands.
        if (device) {
            EXPECT_TRUE(device->protocolErrors().isEmpty()) << device->protocolErrors().join(" | ").toStdString();
        }
        sim.reset();
        device.reset();
        ProtocolGeneration = 3;
        resetLogState();
        SelectedModel.clear();
        ScrambleKey.clear();
        DbPassword.clear();
        qunsetenv("KEELBOOK_PORT");
    }

    // The real dialog on a pseudo-terminal with the device of the model,
    // its port opened for the generation.
    void open(const LegacyModel& m, const LegacyImage& image, int mode = 3)
    {
        CommMode = uint8_t(mode);
        ModelName.clear();
        sim = std::make_unique<Simulator>();
        ASSERT_TRUE(sim->isValid());
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        frm = std::make_unique<CommFrm>();
        frm->show();
        frm->link().PauseScale = 0.05;
        device = std::make_shared<LegacyDevice>(m.generation, image);
        sim->setMode(device);
        sim->setBaud(9600);
        ProtocolGeneration = m.generation;
        SelectedModel = m.name;
        ModelCode = m.code;
        frm->TestInterface();
        ASSERT_TRUE(frm->link().PortFound);
        // The cable's answer comes before the diver starts.
        QDeadlineTimer deadline(qint64(20000 * testsupport::kbWaitScale()));
        while (frm->Legacy.InterfaceTestText.size() < 10 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(frm->Legacy.InterfaceTestText, "KBCABLE 01");
    }
    QStringList prompts()
    {
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.prompt;
        return out;
    }
    long long count(const QString& sql) { return LogDatabase->scalar(sql).toLongLong(); }
    void trigger(const QString& sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(LogDatabase->handle(), sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "");
        sqlite3_free(error);
    }
    void tick(std::initializer_list<int> keys)
    {
        for (int k : keys) {
            frm->DivesList().item(QString::number(k)).setPressed(true);
            frm->DivesList_ItemClick(QString::number(k));
        }
    }
    QString statusOf(int key) { return frm->DivesList().item(QString::number(key + 1000)).caption(); }
    // The row of the device as a list of column texts.
    QStringList settingsRow(int model, int serial)
    {
        auto rs = LogDatabase->openRecordset("Select * from DC_SETTINGS where DCID = ? and DCSERIALNO = ?",
                                             {model, serial});
        QStringList out;
        if (rs->eof())
            return out;
        for (const char* c : {"MAXDEPTH", "EDT", "TURNPSI", "ENDPSI", "HOUR", "AUDIBLEALARM", "RECEIVER", "UNITS", "FO2",
                              "GAUGE", "CONSERVE", "WATER", "MAXNIBG", "MAXATRBG", "DTR", "PO2", "BACKLIGHT",
                              "SAFETYTIME", "SAFETYDEPTH", "DIVESAMPLE", "FIRMWAREREV"})
            out << QString("%1=%2").arg(c, rs->value(c).toQVariant().toString());
        return out;
    }
    // The diver's changes to the model's settings, waiting in its pending
    // row for a write.
    void queueChanges(int model)
    {
        LogDatabase->execute("Insert into DC_SETTINGS (DCID, DCSERIALNO, MAXDEPTH, EDT, TURNPSI, ENDPSI, HOUR, "
                             "AUDIBLEALARM, UNITS, FO2, WATER, MAXNIBG, DTR, PO2, BACKLIGHT, DIVESAMPLE, SYSTEMCLOCK, "
                             "SAFETYTIME, SAFETYDEPTH, GAUGE) values (?, -1, 200, 130, 2000, 600, 0, 0, 1, 0, 0, 0, "
                             "30, 16, 1, 2, 0, 9, 9, 0)",
                             {model});
    }
    bool wake() { return ProtocolGeneration == 1 ? frm->WakeUpRead() : frm->Kov_WakeUpRead(); }
    void readLog() { ProtocolGeneration == 1 ? frm->ReadLog() : frm->Kov_ReadLog(); }

    testsupport::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::shared_ptr<LegacyDevice> device;
    std::unique_ptr<CommFrm> frm;
};

TEST_F(LegacyTransferTest, EveryModelDownloadsAndSavesItsDivesWithKnownDivesDisabled)
{
    const int choices[] = {15, 9, 11};
    int i = 0;
    for (const LegacyModel& m : Models) {
        SCOPED_TRACE(m.name);
        testsupport::clearRecords();
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        std::vector<LegacyDive> placed;
        const LegacyImage image = threeDives(m, &placed);
        // The log already holds the first dive.
        testsupport::addDive(*LogDatabase, {{"DIVENO", 1}, {"DIVEDATE", QString("2005/06/15")},
                                            {"DIVETIME", QString("09:05")}, {"MODELID", m.code},
                                            {"MODELSERNO", m.serial}, {"LIFETIMEDIVENO", 1}});
        AddDiveChoice = uint8_t(choices[i++ % 3]);
        NewLTDN = AddDiveChoice == 15 ? 2 : 1;
        open(m, image);
        frm->mnuStart_Click();
        ASSERT_EQ(frm->DivesList().keys(), (QStringList {"1", "2", "3"}))
            << prompts().join(" / ").toStdString() << " | " << sim->commands().join(" | ").toStdString() << " | "
            << frm->Status().item("Message").caption().toStdString();
        EXPECT_FALSE(frm->DivesList().item("1").isEnabled());
        EXPECT_TRUE(frm->DivesList().item("2").isEnabled());
        EXPECT_EQ(frm->linkState().DeviceImage.mid(0, 17), image.memory.mid(0, 17));
        QStringList commands = sim->commands();
        commands = commands.mid(commands.indexOf(m.generation == 1 ? "AA" : "55"));
        const QStringList start = m.generation == 1
                                      ? QStringList {"AA", "88", "72 03 00", "72 03 10", "18", "34 00 00 00 00"}
                                      : QStringList {"55", "90", "20 00 00 00 00"};
        EXPECT_EQ(commands.mid(0, start.size()), start) << commands.join(" | ").toStdString();
        // The settings row of the device is stored during the download.
        EXPECT_FALSE(settingsRow(m.code, m.serial).isEmpty());

        tick({2, 3});
        frm->Cmd_ItemClick("SaveDives");
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(" / ").toStdString();
        EXPECT_EQ(statusOf(2), GetText(542));
        EXPECT_EQ(statusOf(3), GetText(542));
        EXPECT_EQ(count(QString("Select count(*) from DIVEDATA where MODELID = %1 and MODELSERNO = %2")
                            .arg(m.code)
                            .arg(m.serial)),
                  3);
        const QString wrappedTime = "13:40";
        const long long wrapped =
            LogDatabase->scalar("Select DIVEID from DIVEDATA where DIVETIME = ?", {wrappedTime}).toLongLong();
        // 60 samples at 15 s across the ring's end, in order and whole.
        EXPECT_EQ(count(QString("Select count(*) from DIVEDETAILS where DIVEID = %1").arg(wrapped)), 60);
        EXPECT_EQ(count(QString("Select max(BTIME) from DIVEDETAILS where DIVEID = %1").arg(wrapped)), 900);
        EXPECT_EQ(count(QString("Select max(ORDNO) from DIVEDETAILS where DIVEID = %1").arg(wrapped)), 60);
        EXPECT_EQ(testsupport::diveValue(*LogDatabase, wrapped, "MDEPTH").toInt(), 100);
        EXPECT_EQ(testsupport::diveValue(*LogDatabase, wrapped, "DIVEDATE").toString(), "2005/06/15");
        EXPECT_EQ(testsupport::diveValue(*LogDatabase, wrapped, "FIRMWAREREV").toString(),
                  legacyIdentity(m.code).mid(m.code == 6669 ? 6 : legacyIdentity(m.code).indexOf("256") - 3, 2));
        const long long gauge =
            LogDatabase->scalar("Select DIVEID from DIVEDATA where DIVETIME = '00:15'").toLongLong();
        if (m.generation == 2) {
            EXPECT_EQ(testsupport::diveValue(*LogDatabase, gauge, "DATATYPE").toInt(), 17);
        }
        // No settings snapshot is kept for these devices' dives.
        EXPECT_EQ(count(QString("Select count(*) from DIVE_DC_SETTINGS where DIVEID = %1").arg(wrapped)), 0);
        // Numbered by date after the renumbering: the known dive first.
        EXPECT_EQ(count("Select LIFETIMEDIVENO from DIVEDATA where DIVETIME = '00:15'"), 3);
        frm.reset();
        sim.reset();
    }
}

// With another model picked than the one that answers, the diver is told
// which one answered and the window stays open to pick it.
TEST_F(LegacyTransferTest, AnotherModelOfEitherGenerationIsNamedAndTheWindowStays)
{
    const std::pair<const LegacyModel*, const LegacyModel*> cases[] = {{&Models[0], &Models[1]},
                                                                       {&Models[3], &Models[4]}};
    for (const auto& [answering, picked] : cases) {
        SCOPED_TRACE(answering->name);
        testsupport::clearRecords();
        std::vector<LegacyDive> placed;
        open(*answering, threeDives(*answering, &placed));
        SelectedModel = picked->name;
        ModelCode = picked->code;
        frm->mnuStart_Click();
        const QString named = GetText(9400).arg(QString::fromLatin1(answering->name));
        EXPECT_EQ(prompts(), QStringList {named});
        EXPECT_EQ(frm->Status().item("Message").caption(), named);
        EXPECT_FALSE(frm->CloseTimer.isActive()) << "the window stays for the diver to pick the model";
        EXPECT_TRUE(frm->DivesList().keys().isEmpty()) << "nothing of it is read";
        EXPECT_TRUE(device->protocolErrors().isEmpty()) << device->protocolErrors().join(" | ").toStdString();
        frm.reset();
        sim.reset();
    }
}

TEST_F(LegacyTransferTest, SettingsReadWrittenUnchangedReadBackEqualAndTheClockIsSet)
{
    for (const LegacyModel& m : Models) {
        SCOPED_TRACE(m.name);
        testsupport::clearRecords();
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO > 0");
        const LegacyImage image = threeDives(m);
        open(m, image, 1);
        ASSERT_TRUE(wake());
        readLog();
        frm->SaveSettings();
        const QStringList first = settingsRow(m.code, m.serial);
        ASSERT_FALSE(first.isEmpty());

        LogDatabase->execute("Update DC_SETTINGS set SYSTEMCLOCK = 1 where DCID = ? and DCSERIALNO = ?",
                             {m.code, m.serial});
        ClockDateText = "06/15/05";
        ClockTimeText = "13:30:45";
        CommMode = 2;
        if (m.generation == 1)
            frm->WriteDCSettings();
        else
            frm->Kov_WriteDCSettings();
        EXPECT_EQ(frm->Status().item("Message").caption(), GetText(613));
        EXPECT_TRUE(prompts().isEmpty()) << prompts().join(" / ").toStdString();
        // The device takes the last bytes on its own thread, the clock record
        // without an answer: what it has taken is read once it says it
        // committed all the writer sent.
        const QStringList commits = m.generation == 1 ? QStringList {"CLOCK", "EEP 5"} : QStringList {"LINE 5"};
        QDeadlineTimer deadline(qint64(20000 * testsupport::kbWaitScale()));
        while ((device->clocks().empty() || device->commits() != commits) && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const LegacyImage after = device->image();
        if (m.code == 6585) {
            // Its writer sends no pressures.
            EXPECT_EQ(after.line(5).mid(4, 4), QByteArray(4, '\0'));
            EXPECT_EQ(after.line(5).left(4), image.line(5).left(4));
            EXPECT_EQ(after.line(5).mid(8), image.line(5).mid(8));
        } else {
            EXPECT_EQ(after.line(5).toHex(' '), image.line(5).toHex(' '));
        }
        ASSERT_EQ(device->clocks().size(), 1u);
        EXPECT_EQ(device->commits(), commits);
        if (m.generation == 1) {
            EXPECT_EQ(device->clocks()[0].toHex(' '), QByteArray("05 00 05 01 06 00 00 00 05 04 01 08 00 00 00 00"));
        } else {
            EXPECT_EQ(device->clocks()[0].toHex(' '), QByteArray("06 0f 05 0d 1e 00 00 45"));
        }

        // A second read edits the row and finds what was written.
        frm.reset();
        sim.reset();
        LogDatabase->execute("Update DC_SETTINGS set SYSTEMCLOCK = 0");
        open(m, device->image(), 1);
        ASSERT_TRUE(wake());
        readLog();
        frm->SaveSettings();
        QStringList second = settingsRow(m.code, m.serial);
        if (m.code == 6585) {
            EXPECT_EQ(second[2], "TURNPSI=10000");
            EXPECT_EQ(second[3], "ENDPSI=0");
            second[2] = first[2];
            second[3] = first[3];
        }
        EXPECT_EQ(second, first);
        EXPECT_EQ(count(QString("Select count(*) from DC_SETTINGS where DCID = %1 and DCSERIALNO = %2")
                            .arg(m.code)
                            .arg(m.serial)),
                  1);
        frm.reset();
        sim.reset();
    }
}

TEST_F(LegacyTransferTest, HeaderReadsThatFailStoreListAndWriteNothing)
{
    const struct {
        const LegacyModel* model;
        quint8 command;
        int line;
        FaultKind kind;
        bool listed;   // the list needs lines 0 and 4 only
    } cases[] = {
        {&Models[1], 0x34, 5, FaultKind::BadSum, true}, {&Models[1], 0x34, 4, FaultKind::Silent, false},
        {&Models[1], 0x34, 0, FaultKind::BadSum, false}, {&Models[3], 0x20, 5, FaultKind::BadSum, false},
        {&Models[3], 0x20, 3, FaultKind::Silent, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString("%1 line %2 fault %3").arg(c.model->name).arg(c.line).arg(int(c.kind)).toStdString());
        testsupport::clearRecords();
        const long long before = count("Select count(*) from DC_SETTINGS");
        open(*c.model, threeDives(*c.model));
        // Short waits keep the silent cases quick, but not so short that a
        // loaded machine answers an earlier line late into a later line's wait.
        frm->link().TimeScale = 0.5;
        Fault f;
        f.command = c.command;
        f.occurrence = 0;
        f.kind = c.kind;
        f.line = c.line;
        device->addFault(f);
        frm->mnuStart_Click();
        EXPECT_EQ(count("Select count(*) from DC_SETTINGS"), before);
        EXPECT_EQ(frm->DivesList().keys().isEmpty(), !c.listed);
        // The writer needs the same lines: nothing goes to the device.
        CommMode = 2;
        if (c.model->generation == 1)
            frm->WriteDCSettings();
        else
            frm->Kov_WriteDCSettings();
        EXPECT_TRUE(device->commits().isEmpty());
        for (const QString& cmd : sim->commands())
            EXPECT_FALSE(cmd.startsWith("6A 02") || cmd.startsWith("40")) << cmd.toStdString();
        frm.reset();
        sim.reset();
    }
}

// The keep-awake of both earlier generations is the one byte 91 (and the
// zero every frame ends in): the device takes it as a command of its table.
TEST_F(LegacyTransferTest, KeepAwakeIsOneByteAndItsRepliesLeaveTheImageAlone)
{
    for (const LegacyModel* m : {&Models[0], &Models[3]}) {
        SCOPED_TRACE(m->name);
        const LegacyImage image = threeDives(*m);
        open(*m, image);
        frm->mnuStart_Click();
        ASSERT_FALSE(frm->DivesList().keys().isEmpty());
        sim->clearTrace();
        for (int i = 0; i < 3; ++i) {
            frm->SetAwakeTimer_Timer();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
            QTest::qWait(60);
        }
        // Read once the device has taken them: it runs on a thread of its own.
        QDeadlineTimer taken(qint64(20000 * testsupport::kbWaitScale()));
        while (sim->commands().count("91") < 3 && !taken.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_GE(sim->commands().count("91"), 3) << sim->commands().join(" | ").toStdString();
        EXPECT_TRUE(device->protocolErrors().isEmpty()) << device->protocolErrors().join(" | ").toStdString();
        EXPECT_EQ(frm->linkState().DeviceImage.mid(0, 17).toHex(' '), image.memory.mid(0, 17).toHex(' '));
        frm.reset();
    }
}

TEST_F(LegacyTransferTest, AFailedStoreLeavesTheLogAsItWasWithStatus543)
{
    const LegacyModel& m = Models[0];
    testsupport::addDive(*LogDatabase,
                         {{"DIVEDATE", QString("2001/01/01")}, {"DIVETIME", QString("10:00")}, {"LIFETIMEDIVENO", 1}});
    testsupport::addDive(*LogDatabase,
                         {{"DIVEDATE", QString("2009/01/01")}, {"DIVETIME", QString("10:00")}, {"LIFETIMEDIVENO", 2}});
    AddDiveChoice = 9;
    NewLTDN = 2;
    open(m, threeDives(m));
    frm->mnuStart_Click();
    ASSERT_EQ(frm->DivesList().keys().size(), 3);
    trigger("CREATE TRIGGER fail_details BEFORE INSERT ON DIVEDETAILS WHEN NEW.ORDNO = 7 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const auto numbers = [&] {
        return LogDatabase->scalar("Select group_concat(DIVEID || ':' || LIFETIMEDIVENO) from (Select DIVEID, "
                                   "LIFETIMEDIVENO from DIVEDATA order by DIVEID)")
            .toString();
    };
    const QString numbersBefore = numbers();
    tick({2});
    frm->Cmd_ItemClick("SaveDives");
    EXPECT_EQ(statusOf(2), GetText(543));
    EXPECT_EQ(prompts(), QStringList {GetText(302)});
    EXPECT_EQ(count("Select count(*) from DIVEDATA"), 2);
    EXPECT_EQ(count("Select count(*) from DIVEDETAILS"), 0);
    EXPECT_EQ(count("Select count(*) from DIVE_DC_SETTINGS where DIVEID > 0"), 0);
    EXPECT_EQ(count("Select count(*) from DIVE_CYLINDERS"), 0);
    EXPECT_EQ(numbers(), numbersBefore);
}

} // namespace

namespace {

TEST_F(LegacyTransferTest, StartReadsAndWritesSettingsThroughTheMergedRow)
{
    for (const LegacyModel* m : {&Models[1], &Models[6]}) {
        SCOPED_TRACE(m->name);
        testsupport::clearRecords();
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO <> 0");
        const LegacyImage image = threeDives(*m);

        // Mode 1: the device's row is stored and the dialog closes.
        open(*m, image, 1);
        frm->mnuStart_Click();
        EXPECT_TRUE(frm->link().CancelRequested);
        const QStringList read = settingsRow(m->code, m->serial);
        ASSERT_FALSE(read.isEmpty());
        frm.reset();
        sim.reset();

        // Mode 2: the editor's pending row merged into the device's; the
        // columns the editor does not keep (the safety stop, the gauge switch)
        // go back as the device had them.
        queueChanges(m->code);
        open(*m, image, 2);
        frm->mnuStart_Click();
        EXPECT_EQ(frm->Status().item("Message").caption(), GetText(613)) << prompts().join(" / ").toStdString();
        if (m->generation == 2) {
            EXPECT_EQ(sim->commands().mid(sim->commands().indexOf("55"), 2), (QStringList {"55", "95"}));
        }
        QStringList written = settingsRow(m->code, m->serial);
        // Generation 2's line carries its pressures back as the device had them.
        const bool g1 = m->generation == 1;
        const QStringList expected {"MAXDEPTH=200", "EDT=130", g1 ? "TURNPSI=2000" : "TURNPSI=1500",
                                    g1 ? "ENDPSI=600" : "ENDPSI=500", "HOUR=0",
                                    "AUDIBLEALARM=0", QString("RECEIVER=%1").arg(m->generation == 1 ? 1 : 0),
                                    "UNITS=1", "FO2=0", QString("GAUGE=%1").arg(m->generation == 1 ? 1 : 0),
                                    QString("CONSERVE=%1").arg(m->generation == 1 ? 1 : 0), "WATER=0", "MAXNIBG=0"};
        EXPECT_EQ(written.mid(0, 13), expected);
        EXPECT_EQ(written.mid(14), QStringList({"DTR=30", "PO2=16", "BACKLIGHT=1", "SAFETYTIME=3", "SAFETYDEPTH=2",
                                                "DIVESAMPLE=2", written.last()}));
        // The device took it: a new read gives the same row.
        frm.reset();
        sim.reset();
        open(*m, device->image(), 1);
        frm->mnuStart_Click();
        EXPECT_EQ(settingsRow(m->code, m->serial), written);
        frm.reset();
        sim.reset();
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO = -1");
    }
}

// A first-generation settings write that the dive computer stops answering:
// a nibble left unanswered ends the write before the EEPROM commit, so the
// device keeps the settings it had and so does its row.
TEST_F(LegacyTransferTest, ANibbleLeftUnansweredEndsTheSettingsWriteWithoutTheCommit)
{
    const LegacyModel& m = Models[1]; // GANDRIX 2
    const auto sent = [](const QStringList& commands, const QString& start) {
        QStringList out;
        for (const QString& c : commands)
            if (c.startsWith(start))
                out << c;
        return out;
    };
    // Which of the RAM-nibble and commit commands (0x6A) of the write the
    // device takes without answering; the clock is not set, so the write's
    // first 0x6A is nibble 0 and its 33rd the commit.
    const struct {
        const char* name;
        int silentAt;
    } cases[] = {
        {"the first nibble", 1},
        {"the first nibble of the line's upper half", 17},
        {"the last nibble", 32},
        {"the commit", 33},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO <> 0");
        const LegacyImage image = threeDives(m);
        open(m, image, 1);
        frm->mnuStart_Click();
        const QStringList read = settingsRow(m.code, m.serial);
        ASSERT_FALSE(read.isEmpty());
        frm.reset();
        sim.reset();

        queueChanges(m.code);
        open(m, image, 2);
        Fault f;
        f.command = 0x6A;
        f.occurrence = c.silentAt;
        f.kind = FaultKind::Silent;
        device->addFault(f);
        frm->mnuStart_Click();

        EXPECT_EQ(frm->Status().item("Message").caption(), GetText(615));
        EXPECT_TRUE(frm->link().CancelRequested) << "the dialog closes";
        const QStringList commands = sim->commands();
        const QStringList nibbles = sent(commands, QStringLiteral("6A 02"));
        const QStringList commits = sent(commands, QStringLiteral("6A 0A"));
        if (c.silentAt <= 32) {
            // Nothing after the nibble that went unanswered.
            EXPECT_EQ(nibbles.size(), c.silentAt);
            EXPECT_TRUE(commits.isEmpty()) << commits.join(" | ").toStdString();
            EXPECT_TRUE(device->commits().isEmpty()) << device->commits().join(" | ").toStdString();
            EXPECT_EQ(device->image().line(5).toHex(' ').toStdString(), image.line(5).toHex(' ').toStdString());
        } else {
            EXPECT_EQ(nibbles.size(), 32);
            EXPECT_EQ(commits.size(), 1);
        }
        // An unconfirmed write stores nothing of what it sent.
        EXPECT_EQ(settingsRow(m.code, m.serial), read);
        EXPECT_TRUE(msgbox::asked().isEmpty());
        frm.reset();
        sim.reset();
    }
}

} // namespace

namespace {

TEST_F(LegacyTransferTest, ADiverDownloadsFromTheStandAloneSimulatorOfEitherGeneration)
{
    for (const LegacyModel* m : {&Models[1], &Models[3]}) {
        SCOPED_TRACE(m->name);
        LogDatabase->execute("Delete from DIVEDATA");
        LogDatabase->execute("Delete from DIVEDETAILS");
        QProcess devsimProcess;
        devsimProcess.start(QStringLiteral(KB_KBDEVSIM), {"--generation", QString::number(m->generation), "--demo"});
        ASSERT_TRUE(devsimProcess.waitForStarted());
        QDeadlineTimer deadline(20000);
        while (!devsimProcess.canReadLine() && !deadline.hasExpired())
            devsimProcess.waitForReadyRead(100);
        const QString port = QString::fromUtf8(devsimProcess.readLine()).trimmed();
        qputenv("KEELBOOK_PORT", port.toUtf8());
        CommMode = 3;
        NewLTDN = 1;
        frm = std::make_unique<CommFrm>();
        frm->show();
        frm->link().PauseScale = 0.05;
        ProtocolGeneration = m->generation;
        SelectedModel = m->name;
        ModelCode = m->code;
        frm->TestInterface();
        QDeadlineTimer answered(qint64(20000 * testsupport::kbWaitScale()));
        while (frm->Legacy.InterfaceTestText.size() < 10 && !answered.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        frm->mnuStart_Click();
        ASSERT_EQ(frm->DivesList().keys().size(), 2) << prompts().join(" / ").toStdString();
        frm->mnuAllDives_Click();
        frm->mnuSaveDives_Click();
        EXPECT_EQ(count(QString("Select count(*) from DIVEDATA where MODELSERNO = 12345 and MODELID = %1").arg(m->code)),
                  2);
        EXPECT_EQ(count("Select count(*) from DIVEDETAILS"), 20 + 30);
        frm.reset();
        devsimProcess.terminate(); // it serves until a signal stops it
        EXPECT_TRUE(devsimProcess.waitForFinished());
    }
}

} // namespace

// The settings read and write of the real transfer dialog, offscreen, against
// the simulated dive computer on a real pseudo-terminal: the traces of both
// modes for every model, the device's row, and every fault of the write.
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "devicelink/SettingsLines.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace devsim;
using Global_Functions::GetText;
using testsupport::waitFor;

namespace {

// A whole settings transfer, read and write, on a slow machine.
constexpr int kTransferMs = 30000;

// One offered model: its id, the name that goes into the model globals, and the identity string
// the simulator reports. The read test expects the identity's last two characters to come back as
// FIRMWAREREV.
struct Model {
    int id;
    const char* name;
    const char* identity;
};
// The read and write tests loop over all five entries. Other tests pick PAVO (models[0]) or SELLIX
// (models[2]) by index, so reordering the table changes what they test.
const Model models[] = {
    { 6865, "PAVO", "KORVPAV 1A" },
    { 6787, "DRAVONE 2", "DRAVONE2 1C" },
    { 6866, "SELLIX", "KOSELLIX 2B" },
    { 6978, "MORVO", "KORMORVO 3D" },
    { 6979, "QUENTARO", "QUENTARO 4E" },
};

// A device with settings in every line a transfer reads: 100 ft depth alarm,
// 1:45 elapsed time, 3000 and 500 psi, 24-hour clock, transmitters and buddies.
Image settingsDevice(const Model& m, int serial = 4711)
{
    // The first two ids build a Group A image and every other id a Group B image.
    ImageBuilder b(m.id == 6865 || m.id == 6787 ? Group::A : Group::B);
    b.identity(m.identity);
    b.serialNumber(serial);
    b.bytes(0, 7, QByteArray(1, char(0)));
    b.bytes(4, 14, QByteArray::fromHex("0002"));
    b.line(5, QByteArray::fromHex("40064501b80bf4012304128c01252201"));
    b.line(7, QByteArray::fromHex("12345600000799999948001234000001"));
    b.line(8, QByteArray::fromHex("e001c003400600000000000000000000"));
    return b.build();
}

QStringList folded(const QStringList& commands)
{
    QStringList out;
    int first = -1, last = -1;
    // Emits the open run, if there is one, and marks no run as open.
    auto flush = [&] {
        if (first >= 0)
            out << QString("B1 %1..%2").arg(first).arg(last);
        first = last = -1;
    };
    for (const QString& c : commands) {
        if (c.startsWith("B1 ")) {
            // The two hex bytes after "B1 " form the line number: "00 0A" loses its space to
            // become "000A", which parses as 10.
            const int n = c.mid(3).remove(' ').toInt(nullptr, 16);
            if (first < 0 || (n != last + 1 && n != last)) {
                flush();
                first = n;
            }
            last = n;
            continue;
        }
        // Closes the open run before any other command, so runs and commands keep their traced
        // order.
        flush();
        // Traced commands are hex bytes joined by single spaces, so n bytes take 3n-1 characters.
        // For example, 50 characters give (50+1)/3 = 17 bytes.
        const int bytes = (c.size() + 1) / 3;
        out << (bytes == 17 ? QStringLiteral("data") : bytes == 9 ? QStringLiteral("clock") : c);
    }
    // A run that ends the trace is emitted here.
    flush();
    return out;
}

// Runs the real transfer dialog against a simulator on a pseudo-terminal. The dialog finds the
// simulator through KEELBOOK_PORT. Counting the dialog's finished signals tells the test when a
// transfer has ended.
class SettingsTransferTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts with empty records and a fresh log file in its own temp dir. It also
        // starts with the globals the transfer reads and changes.
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        UnitSystem = 1;
        HourFormat = 1;
        DateFormat = 1;
        // Several checks depend on this starting value. A completed write sets DeviceSerial to the
        // device's serial, and every other path leaves it at 0.
        DeviceSerial = 0;
        SetClockRequested = false;
        // Fixed clock texts make the clock record of a write predictable, so the write test can
        // compare it byte for byte.
        ClockDateText = "05/02/08";
        ClockTimeText = "21:05:00";
    }
    void TearDown() override
    {
        // The dialog is destroyed first. Then the log state is reset and the port variable
        // cleared, so the next test points the dialog at its own simulator.
        frm.reset();
        resetLogState();
        qunsetenv("KEELBOOK_PORT");
    }
    // deviceValue and pendingRow take the model id from the fixture's model, so the fixture's
    // model has to be set along with the two globals.
    void useModel(const Model& m)
    {
        ModelName = m.name;
        SelectedModel = m.name;
        model = m;
    }
    // Creates a simulator only when none exists. A test that keeps its simulator, or sets faults
    // on one first, can pass an empty Image(), which is then ignored. Tests that need a fresh
    // device call sim.reset() before this. PauseScale 0.05 cuts the link's pauses to a twentieth.
    // unloads is cleared so that closed() reflects only this dialog.
    void start(int mode, const Image& image)
    {
        if (!sim) {
            sim = std::make_unique<Simulator>(image);
            ASSERT_TRUE(sim->isValid());
            qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        }
        unloads = 0;
        CommMode = uint8_t(mode);
        frm = std::make_unique<CommFrm>();
        QObject::connect(frm.get(), &QDialog::finished, [this](int) { ++unloads; });
        frm->show();
        frm->link().PauseScale = 0.05;
        frm->Cmd_ItemClick("Start");
    }
    // Clicks Close only if the dialog has not already finished. It then waits for the finished
    // signal and destroys the dialog.
    void closeAndWait()
    {
        if (!closed())
            frm->mnuClose_Click();
        ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
        frm.reset();
    }
    bool closed() const { return unloads > 0; }
    // Caption of the status bar's "Message" item after a transfer.
    QString status() { return frm->Status().item("Message").caption(); }
    // Inserts a pending row for the current model with DCSERIALNO -1. The write's merge looks up
    // serial -1, as the statement hook in AMergeTheLogRefusesWritesNothing shows. Column names go
    // into the SQL text, and values are bound as parameters.
    void pendingRow(std::initializer_list<std::pair<const char*, int>> values)
    {
        QString columns = "DCID, DCSERIALNO", params = "?, ?";
        std::vector<dao::Variant> args { model.id, -1 };
        for (const auto& [c, v] : values) {
            columns += QString(", ") + c;
            params += ", ?";
            args.push_back(v);
        }
        LogDatabase->execute("INSERT INTO DC_SETTINGS (" + columns + ") VALUES (" + params + ")", args);
    }
    // A pending row as the settings editor stores it: the device's values
    // with a deeper depth alarm and a shorter elapsed time.
    void editedPendingRow(int systemClock = 1)
    {
        // The edit differs from the device only in a deeper depth alarm (MAXDEPTH 150 against 100)
        // and a shorter elapsed time (EDT 130 against 145). systemClock lets the stand-alone test
        // store 0.
        pendingRow({ { "ALTTIME", 0 }, { "DEEPSTOP", 1 }, { "HOUR", 1 }, { "AUDIBLEALARM", 1 }, { "FO2", 0 },
                     { "WATER", 0 }, { "RECEIVER", 0 }, { "UNITS", 0 }, { "GAUGE", 0 }, { "CONSERVE", 0 },
                     { "MAXDEPTH", 150 }, { "EDT", 130 }, { "TURNPSI", 3000 }, { "TURNPSI_M", 0 },
                     { "ENDPSI", 500 }, { "ENDPSI_M", 20 }, { "MAXNIBG", 4 }, { "DTR", 12 }, { "PO2", 140 },
                     { "BACKLIGHT", 1 }, { "DATES", 16 }, { "DIVESAMPLE", 1 }, { "TANK1ON", 0 },
                     { "TANK2ON", 0 }, { "TANK3ON", 1 }, { "TID1", 123456 }, { "TID2", 7 }, { "TID3", 999999 },
                     { "SYSTEMCLOCK", systemClock }, { "MAXDEPTH_M", 30 }, { "EDTALARM", 0 },
                     { "MAXDEPTH1", 30 }, { "MAXDEPTH2", 60 }, { "MAXDEPTH3", 100 }, { "MAXDEPTH1_M", 10 },
                     { "MAXDEPTH2_M", 20 }, { "MAXDEPTH3_M", 30 }, { "DEPTH1ALARM", 1 }, { "DEPTH2ALARM", 0 },
                     { "DEPTH3ALARM", 0 }, { "RESERVED3", 0 } });
    }
    // Reads one column of the current model's row for a serial. The default serial 4711 is the one
    // settingsDevice gives the simulator.
    dao::Variant deviceValue(const char* column, int serial = 4711)
    {
        return LogDatabase->scalar(QString("Select %1 from DC_SETTINGS where DCID = ? and DCSERIALNO = ?").arg(column),
                                   { model.id, serial });
    }
    // Counts only device rows: a positive serial leaves out the pending row at -1.
    long long deviceRows() { return LogDatabase->scalar("Select count(*) from DC_SETTINGS where DCSERIALNO > 0").toLongLong(); }
    // The prompts of every message box recorded, in the order they were asked.
    QStringList prompts()
    {
        QStringList out;
        for (const auto& a : msgbox::asked())
            out << a.prompt;
        return out;
    }
    QStringList writeTrace(const std::vector<int>& lines)
    {
        QStringList t { "A8 99", "84", "B1 0..10" };
        for (int line : lines)
            t << QString("B2 00 %1").arg(line, 2, 16, QLatin1Char('0')).toUpper() << "data"
              << QString("B1 %1..%1").arg(line);
        return t;
    }

    testsupport::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<CommFrm> frm;
    Model model = models[0];
    int unloads = 0;
};

} // namespace

TEST_F(SettingsTransferTest, ReadStoresTheDevicesRowForEveryModel)
{
    // Each model gets a fresh simulator, because the simulator is built from that model's image
    // and identity.
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        testsupport::clearRecords();
        sim.reset();
        useModel(m);
        // Set to 0 so that the check for 1 afterwards proves the read took the unit system from
        // the device.
        UnitSystem = 0;
        start(1, settingsDevice(m));
        ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
        EXPECT_EQ(folded(sim->commands()), (QStringList { "A8 99", "84", "B1 0..10", "6A 05 A5", "6A 05 A5", "A8 99" }));
        EXPECT_EQ(prompts(), QStringList { GetText(9562) });
        EXPECT_EQ(frm->ConnectedSerial, 4711);
        // A read records the serial in ConnectedSerial but leaves DeviceSerial at 0.
        EXPECT_EQ(DeviceSerial, 0);
        EXPECT_EQ(UnitSystem, 1);
        EXPECT_EQ(HourFormat, 0);   // the device shows 24-hour times
        EXPECT_EQ(deviceValue("MAXDEPTH").toInt(), 100);
        EXPECT_EQ(deviceValue("EDT").toInt(), 145);
        EXPECT_EQ(deviceValue("TURNPSI").toInt(), 3000);
        EXPECT_EQ(deviceValue("FIRMWAREREV").toString(), QString(m.identity).right(2));
        EXPECT_EQ(deviceValue("MAXDEPTH2").toInt(), 60);
        EXPECT_EQ(deviceValue("MAXDEPTH2_M").toInt(), 0);
        // Only SELLIX (6866) and QUENTARO (6979) store the transmitter ids. For the other models
        // TID1 must not read as 123456.
        const bool tx = m.id == 6866 || m.id == 6979;
        EXPECT_EQ(deviceValue("TID1").toLongLongOr(0) == 123456, tx);
        if (tx) {
            EXPECT_EQ(deviceValue("BUDTID1").toInt(), 1001234);
        }
        frm.reset();
        // Removes this model's device row so the next model's read starts without one.
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO > 0");
    }
}

TEST_F(SettingsTransferTest, WriteSendsTheMergedRowVerifiedAndAReadSeesIt)
{
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        testsupport::clearRecords();
        sim.reset();
        useModel(m);
        // Removes the pending row and any device rows (every serial but 0), so the only pending
        // row is the one inserted next.
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO <> 0");
        editedPendingRow();
        start(2, settingsDevice(m));
        ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
        QStringList expected = writeTrace(SettingsLines::linesToWrite(m.id));
        // After the lines, a write sends 97 with the clock record and ends with "A8 99".
        expected << "97" << "clock" << "A8 99";
        EXPECT_EQ(folded(sim->commands()), expected);
        EXPECT_EQ(prompts(), QStringList {});
        // The bytes follow from the clock texts set in SetUp.
        EXPECT_EQ(sim->clockRecord().toHex(' '), QByteArray("08 02 05 00 05 89 00 00 9d"));
        // A completed write sets DeviceSerial to the device's serial.
        EXPECT_EQ(DeviceSerial, 4711);
        EXPECT_EQ(deviceValue("MAXDEPTH").toInt(), 150);
        EXPECT_EQ(deviceValue("EDT").toInt(), 130);
        EXPECT_EQ(deviceValue("SYSTEMCLOCK").toInt(), 1);
        // What the editor never stores stays as the device gave it.
        EXPECT_EQ(deviceValue("SAFETYTIME").toInt(), 5);
        EXPECT_EQ(deviceValue("NDL").toInt(), 0);
        if (m.id == 6866 || m.id == 6979) {
            EXPECT_EQ(deviceValue("BUDTID1").toInt(), 1001234);
            EXPECT_EQ(deviceValue("TANK3ON").toInt(), 1);
        }
        frm.reset();

        // The next read finds the written settings on the device.
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO > 0");
        // Keeps the simulator, so its memory still holds what the write sent. start ignores the
        // empty Image() because a simulator exists.
        sim->clearTrace();
        start(1, Image());
        ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
        EXPECT_EQ(deviceValue("MAXDEPTH").toInt(), 150);
        EXPECT_EQ(deviceValue("EDT").toInt(), 130);
        EXPECT_EQ(deviceValue("DEEPSTOP").toInt(), 1);
        EXPECT_EQ(deviceValue("SAFETYTIME").toInt(), 5);
        if (m.id == 6866 || m.id == 6979) {
            EXPECT_EQ(deviceValue("TANK3ON").toInt(), 1);
            EXPECT_EQ(deviceValue("BUDTID1").toInt(), 1001234);
        }
        frm.reset();
    }
}

TEST_F(SettingsTransferTest, WriteFaultsEndInTheirMessageAndLeaveTheRowAsRead)
{
    // Every case runs on PAVO with the same pending row and device. A case differs only in the
    // faults given to the simulator.
    const Model& pavo = models[0];
    // Faults of one kind count each matching command only until one of them
    // answers it: a run of equal faults covers a run of commands.
    const struct {
        const char* name;
        std::vector<Fault> faults;
        QString message;
        // True when the write gets as far as the clock command and the dialog closes by itself.
        bool completes;
        int b2Line5;   // line-write commands for line 5
    } cases[] = {
        { "line write refused", { { 0xB2, 0, FaultKind::Refuse, 0, 7 } }, GetText(304), false, 1 },
        { "data not acknowledged", { { 0xB3, 1, FaultKind::Silent } }, QString(), true, 1 },
        { "read-back differs once", { { 0xB1, 2, FaultKind::Differ, 0, 5 } }, QString(), true, 2 },
        { "read-back differs always",
          { { 0xB1, 2, FaultKind::Differ, 0, 5 }, { 0xB1, 2, FaultKind::Differ, 0, 5 },
            { 0xB1, 2, FaultKind::Differ, 0, 5 }, { 0xB1, 2, FaultKind::Differ, 0, 5 } },
          GetText(304), false, 4 },
        { "read-back with a wrong sum", { { 0xB1, 2, FaultKind::BadSum, 0, 5 } }, GetText(487), false, 1 },
        { "read-back never whole",
          { { 0xB1, 2, FaultKind::Silent, 0, 5 }, { 0xB1, 2, FaultKind::Silent, 0, 5 },
            { 0xB1, 2, FaultKind::Silent, 0, 5 }, { 0xB1, 2, FaultKind::Silent, 0, 5 },
            { 0xB1, 2, FaultKind::Silent, 0, 5 } },
          GetText(488), false, 1 },
        { "clock refused", { { 0x97, 0, FaultKind::Refuse } }, GetText(526), true, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        sim.reset();
        useModel(pavo);
        LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO <> 0");
        editedPendingRow();
        // The simulator is built here, not in start, so the faults are in place before the dialog
        // connects. start then keeps it.
        sim = std::make_unique<Simulator>(settingsDevice(pavo));
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        for (const Fault& f : c.faults)
            sim->addFault(f);
        start(2, Image());
        // Only completing cases close by themselves. A failing case leaves the dialog open, and
        // waiting for it would just time out.
        if (c.completes) {
            ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
        }
        EXPECT_EQ(prompts(), c.message.isEmpty() ? QStringList {} : QStringList { c.message });
        // The device takes the last bytes on its own thread.
        if (c.message == GetText(487)) {
            // In the wrong-sum case the simulator records two "98" commands. Wait for both before
            // the trace is counted.
            EXPECT_TRUE(waitFor([&] { return sim->commands().count("98") == 2; }, kTransferMs));
        }
        const QStringList trace = sim->commands();
        EXPECT_EQ(trace.count("B2 00 05"), c.b2Line5);
        EXPECT_EQ(trace.contains("97"), c.completes);
        EXPECT_EQ(trace.count("98"), c.message == GetText(487) ? 2 : 0);
        if (c.completes) {
            EXPECT_EQ(status(), GetText(613));
            EXPECT_EQ(deviceValue("MAXDEPTH").toInt(), 150);
            EXPECT_EQ(DeviceSerial, 4711);
        } else {
            // The device's row keeps what the read stored; the dialog stays open.
            EXPECT_FALSE(closed());
            EXPECT_EQ(deviceValue("MAXDEPTH").toInt(), 100);
            EXPECT_EQ(deviceValue("EDT").toInt(), 145);
            EXPECT_EQ(DeviceSerial, 0);
        }
        // Failing cases still have an open dialog, so close it before the next case.
        closeAndWait();
        // Completing cases set DeviceSerial to 4711, and the next failing case expects 0.
        DeviceSerial = 0;
    }
}

TEST_F(SettingsTransferTest, TransfersThatEndBeforeTheWrite)
{
    // SETUP gives a fresh log, so no pending row exists for SELLIX at first.
    const Model& sellix = models[2];
    useModel(sellix);

    // No pending row: its message, and nothing reaches the device.
    start(2, settingsDevice(sellix));
    ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
    EXPECT_EQ(prompts(), QStringList { "SELLIX Setting data is missing. Process is terminated." });
    EXPECT_FALSE(sim->commands().join(' ').contains("B2"));
    // The read part of the write stored the device's row before the write stopped.
    EXPECT_EQ(deviceValue("MAXDEPTH").toInt(), 100);
    frm.reset();

    // A device without a serial number: 501, nothing stored, nothing written.
    testsupport::clearRecords();
    LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO > 0");
    editedPendingRow();
    sim.reset();
    // In both modes a device with serial 0 gets message 501. It leaves no device row and no line
    // write.
    for (int mode : { 1, 2 }) {
        SCOPED_TRACE(mode);
        testsupport::clearRecords();
        // Each mode needs a fresh simulator built from the serial-0 image.
        sim.reset();
        start(mode, settingsDevice(sellix, 0));
        ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
        EXPECT_EQ(prompts(), QStringList { GetText(501) });
        EXPECT_EQ(deviceRows(), 0);
        EXPECT_FALSE(sim->commands().join(' ').contains("B2"));
        frm.reset();
    }

    // A settings line that keeps its wrong sum counts toward the resends.
    testsupport::clearRecords();
    sim.reset();
    sim = std::make_unique<Simulator>(settingsDevice(sellix));
    qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
    sim->addFault({ 0xB1, 0, FaultKind::BadSum, 0, 3 });
    start(1, Image());
    ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
    EXPECT_EQ(prompts(), QStringList { GetText(501) });
    EXPECT_EQ(sim->commands().count("B1 00 03"), 4);
    EXPECT_EQ(deviceRows(), 0);
    frm.reset();

    // Once wrong, then right: line 3 and the lines after it land in place.
    testsupport::clearRecords();
    sim->clearFaults();
    sim->clearTrace();
    sim->addFault({ 0xB1, 1, FaultKind::BadSum, 0, 3 });
    start(1, Image());
    ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
    EXPECT_EQ(prompts(), QStringList { GetText(9562) });
    EXPECT_EQ(frm->linkState().DeviceImage.mid(51, 17), sim->image().memory.mid(51, 17));
    EXPECT_EQ(frm->linkState().DeviceImage.mid(85, 17), sim->image().memory.mid(85, 17));
    EXPECT_EQ(deviceValue("MAXDEPTH").toInt(), 100);
    frm.reset();
}

TEST_F(SettingsTransferTest, ULayoutWriterAndDivesListRows)
{
    // The U-layout procedures have no caller among the offered models: the
    // test wakes a PAVO and then stands in for a 6771 and a 6686.
    useModel(models[0]);
    Image image = settingsDevice(models[0]);
    const quint8 entry[8] = { 0x15, 0x12, 0x03, 0x25, 0x94, 0x10, 0x20, 0x30 };
    image.memory.replace(40 * 17, 8, QByteArray(reinterpret_cast<const char*>(entry), 8));
    sim = std::make_unique<Simulator>(image);
    ASSERT_TRUE(sim->isValid());
    qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
    CommMode = 2;
    frm = std::make_unique<CommFrm>();
    QObject::connect(frm.get(), &QDialog::finished, [this](int) { ++unloads; });
    frm->show();
    frm->link().PauseScale = 0.05;
    // Wakes the device directly instead of clicking Start, so no whole transfer runs.
    ASSERT_TRUE(frm->link().U_WakeUpRead());
    // Overwrites the start of the dialog's image with the simulator's memory, so the entry at 680
    // is where U_AddToDivesList reads.
    frm->linkState().DeviceImage.replace(0, image.memory.size(), image.memory);

    ModelCode = 6686;
    HourFormat = 1;
    // Adds the entry at offset 680 as entry 1, which then appears in the dives list and in
    // Entries[0].
    frm->U_AddToDivesList(40 * 17, 1);
    ASSERT_TRUE(frm->DivesList().contains("1"));
    EXPECT_EQ(frm->Entries[0].DiveTime, "00:15");
    EXPECT_EQ(frm->Entries[0].DiveDate, "2020/09/05");

    ModelCode = 6771;
    frm->ConnectedSerial = 4711;
    // The U-layout writer is given a row stored directly at serial 4711 for 6771, not a pending -1
    // row.
    LogDatabase->execute("INSERT INTO DC_SETTINGS (DCID, DCSERIALNO, MAXDEPTH, EDT, SYSTEMCLOCK, MAXDEPTH1) "
                         "VALUES (6771, 4711, 100, 145, 1, 30)");
    sim->clearTrace();
    frm->U_WriteSettings();
    ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
    QStringList expected;
    for (int line : { 5, 7, 9 })
        expected << QString("B2 00 %1").arg(line, 2, 10, QLatin1Char('0')) << "data" << QString("B1 %1..%1").arg(line);
    expected << "97" << "clock" << "A8 99";
    EXPECT_EQ(folded(sim->commands()), expected);
    EXPECT_EQ(sim->image().line(5).left(4).toHex(' '), QByteArray("40 06 45 01"));
    EXPECT_EQ(sim->image().line(7).mid(4, 2).toHex(' '), QByteArray("e0 01"));
    EXPECT_EQ(DeviceSerial, 4711);
}

TEST_F(SettingsTransferTest, AMergeTheLogRefusesWritesNothing)
{
    const Model& pavo = models[0];
    useModel(pavo);
    editedPendingRow();
    // Every statement that names the pending row fails with a DaoError. The merge therefore fails
    // before anything is sent.
    LogDatabase->setStatementHook([](const QString& sql) {
        if (sql.contains("DCSERIALNO = -1"))
            throw dao::DaoError(3043, "made to fail");
    });
    start(2, settingsDevice(pavo));
    ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
    // The hook is removed before the queries that follow, so they run normally.
    LogDatabase->setStatementHook({});
    ASSERT_EQ(prompts().size(), 1);
    // The prompt begins with text 299 and may carry more after it, so only its start is compared.
    EXPECT_TRUE(prompts()[0].startsWith(GetText(299)));
    EXPECT_FALSE(sim->commands().join(' ').contains("B2"));
    EXPECT_EQ(deviceValue("MAXDEPTH").toInt(), 100);
    EXPECT_EQ(DeviceSerial, 0);
}

TEST_F(SettingsTransferTest, ADiverWritesSettingsToTheStandAloneSimulatorAndReadsThemBack)
{
    QProcess devsimProcess;
    // The stand-alone simulator prints its port path as its first line of output.
    devsimProcess.start(QStringLiteral(KB_KBDEVSIM), {});
    ASSERT_TRUE(devsimProcess.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return devsimProcess.canReadLine(); }, kTransferMs));
    qputenv("KEELBOOK_PORT", QString::fromUtf8(devsimProcess.readLine()).trimmed().toUtf8());
    useModel(models[0]);
    // This pending row stores SYSTEMCLOCK 0.
    editedPendingRow(0);
    // Writes first, then reads. No PauseScale is set here, so the link keeps its normal pauses.
    for (int mode : { 2, 1 }) {
        SCOPED_TRACE(mode);
        unloads = 0;
        CommMode = uint8_t(mode);
        frm = std::make_unique<CommFrm>();
        QObject::connect(frm.get(), &QDialog::finished, [this](int) { ++unloads; });
        frm->show();
        frm->Cmd_ItemClick("Start");
        ASSERT_TRUE(waitFor([&] { return closed(); }, kTransferMs));
        frm.reset();
        if (mode == 2) {
            // The stand-alone simulator reports serial 123456, which the remaining checks use.
            EXPECT_EQ(DeviceSerial, 123456);
            // Forget what the write stored: only the device can tell now.
            LogDatabase->execute("Delete from DC_SETTINGS where DCSERIALNO > 0");
        }
    }
    // Records are not cleared between the two transfers, so this single prompt shows that the
    // write asked nothing.
    EXPECT_EQ(prompts(), QStringList { GetText(9562) });
    EXPECT_EQ(deviceValue("MAXDEPTH", 123456).toInt(), 150);
    EXPECT_EQ(deviceValue("EDT", 123456).toInt(), 130);
    EXPECT_EQ(deviceValue("PO2", 123456).toInt(), 140);
    devsimProcess.terminate(); // it serves until a signal stops it
    EXPECT_TRUE(devsimProcess.waitForFinished());
}

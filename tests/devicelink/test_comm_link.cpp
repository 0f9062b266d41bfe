// The command procedures against the simulated dive computer on a real
// pseudo-terminal: what goes over the line, what lands in the image, and how
// each injected fault ends.
#include "common/base/Global_Functions_Texts.h"
#include "devicelink/CommLink.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QRegularExpression>
#include <chrono>
#include <thread>
#include <QTimer>
#include <gtest/gtest.h>

using namespace Comm_Functions;
using namespace devsim;
using Global_Functions::GetText;
using testsupport::waitFor;

namespace {

// Drives CommLink's command procedures against a Simulator on a pseudo-terminal. It checks the
// commands the simulator logged, the lines that land in the link's DeviceImage, and what the host
// was shown. RecordingHost implements LinkHost by keeping every status with its colour, every
// progress pair, help topic, settings save and data save, in order. LinkTest::start builds the
// simulator, points KEELBOOK_PORT at its slave path, makes the link and runs TestInterface. Each
// test calls it first, then wakes the device with U_WakeUpRead before reading, writing or setting
// the clock. settled, sentAt and linesRead wait for the simulator's trace to go quiet before a
// command list is compared, so sends still in transit are counted.
struct RecordingHost : LinkHost {
    QStringList statuses;
    QList<QColor> colors;
    QList<int> helpTopics;
    QList<std::pair<long, long>> progress;
    bool progressVisible = false;
    int settingsSaved = 0;
    int archived = 0;
    void ShowStatus(const QString& text, const QColor& color) override
    {
        statuses << text;
        colors << color;
    }
    void ShowProgress(long n, long m) override { progress.append({ n, m }); }
    void SetProgressVisible(bool visible) override { progressVisible = visible; }
    void OpenHelpTopic(int topic) override { helpTopics << topic; }
    void Watch_SaveSettings() override { ++settingsSaved; }
    void SaveData() override { ++archived; }
};

// The host's commands once the simulator has taken all that was sent.
QStringList settled(const Simulator& sim)
{
    // size_t(-1) cannot equal a real trace size, so the first pass never breaks. After that the
    // loop ends once one quiet period passes with no new trace entry, or after 30 periods, about 3
    // seconds at scale 1.
    size_t seen = size_t(-1);
    const auto quiet = std::chrono::milliseconds(qint64(100 * testsupport::kbWaitScale()));
    for (int i = 0; i < 30; ++i) {
        std::this_thread::sleep_for(quiet);
        const size_t now = sim.trace().size();
        if (now == seen)
            break;
        seen = now;
    }
    return sim.commands();
}

// Each transmission of a command as the device took it, once it has taken
// all that was sent.
QStringList sentAt(const Simulator& sim, const QString& command)
{
    // Anchored at both ends and escaped, so "84" matches only the bare command and not a longer
    // line that starts with it.
    return settled(sim).filter(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(command) + "$"));
}

// The line reads as the device saw them, a resend taken as one: a busy machine
// can make an answer late and the line asked again, which repeats the command
// just sent and is not a line read twice.
QStringList linesRead(const Simulator& sim)
{
    QStringList commands;
    for (const QString& c : settled(sim))
        if (!c.startsWith(QLatin1String("B1")) || commands.isEmpty() || commands.back() != c)
            commands << c;
    return commands;
}

// A group A image with fixed identity and serial; its dives share one date and time and differ
// only by number, each with the given sample count.
Image logWithDives(int dives, int samples = 3)
{
    ImageBuilder b(Group::A);
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.serialNumber(123456);
    DiveEntry e;
    e.date = QDate(2009, 12, 5);
    e.time = QTime(9, 30);
    for (int i = 0; i < dives; ++i) {
        e.number = i + 1;
        b.addDive(e, samples);
    }
    return b.build();
}

class LinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GetText needs the language database. The model code and firmware text are globals shared
        // across tests, so they are reset here, and FirmwareRev is blanked so a test sees it set
        // by the wake-up.
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        ModelCode = 6865;
        FirmwareRev = QStringLiteral("  ");
    }
    // Cleared so no later test picks up a closed simulator's path.
    void TearDown() override { qunsetenv("KEELBOOK_PORT"); }

    // A link on the simulator's port, the port tested and opened. Time-outs
    // run at timeScale, the fixed pauses at pauseScale.
    void start(const Image& image, double timeScale = 1.0, double pauseScale = 0.1)
    {
        // The simulator must exist first, since its slave path goes into KEELBOOK_PORT, the
        // variable the unopenable-port test shows TestInterface reading.
        sim = std::make_unique<Simulator>(image);
        ASSERT_TRUE(sim->isValid());
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        link = std::make_unique<CommLink>(host);
        link->TimeScale = timeScale;
        link->PauseScale = pauseScale;
        link->TestInterface();
        ASSERT_TRUE(link->PortFound);
        // Cleared after the port test so expectations see only the test's own commands and
        // statuses.
        sim->clearTrace();
        host.statuses.clear();
    }
    QString text(int n) { return GetText(n); }

    RecordingHost host;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<CommLink> link;
};

TEST_F(LinkTest, ReadsTheLogUpToTheNewestProfileLine)
{
    const Image image = logWithDives(3);
    start(image);
    ASSERT_TRUE(link->U_WakeUpRead());
    EXPECT_EQ(FirmwareRev, "1A");
    EXPECT_EQ(link->IdentityText, "KORVPAV 1A      ");
    ASSERT_TRUE(link->U_ReadAllEEPROM());

    const int end = link->Pointers.ProfileLastLine;
    EXPECT_EQ(end, 164 + 3 * 8 - 1);
    const QByteArray& got = link->state().DeviceImage;
    for (int n = 0; n <= end; ++n)
        ASSERT_EQ(got.mid(n * 17, 17), image.memory.mid(n * 17, 17)) << "line " << n;
    EXPECT_EQ(got.mid((end + 1) * 17, 17), QByteArray(17, '\0'));

    QStringList expected { "84" };
    for (int n = 0; n <= end; ++n)
        expected << QString("B1 %1 %2").arg(n / 256, 2, 16, QChar('0')).arg(n % 256, 2, 16, QChar('0')).toUpper();
    expected << "6A 05 A5" << "6A 05 A5";
    EXPECT_EQ(linesRead(*sim), expected);
    // A full read shows these four statuses in this order, ends its progress at end of end, hides
    // the bar, asks one information box, and saves settings and data once each.
    EXPECT_EQ(host.statuses, (QStringList { text(539), text(338), text(238), text(236) }));
    EXPECT_EQ(host.progress.back(), std::make_pair(long(end), long(end)));
    EXPECT_FALSE(host.progressVisible);
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].prompt, text(588));
    EXPECT_EQ(msgbox::asked()[0].title, text(233));
    EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Information);
    EXPECT_EQ(host.settingsSaved, 1);
    EXPECT_EQ(host.archived, 1);
}

TEST_F(LinkTest, EmptyLogStopsAfterLineFourAndStoresNothing)
{
    ImageBuilder b(Group::A);
    b.identity("KORVPAV 1A");
    start(b.build());
    ASSERT_TRUE(link->U_WakeUpRead());
    ASSERT_TRUE(link->U_ReadAllEEPROM());
    EXPECT_TRUE(link->LogEmpty);
    EXPECT_EQ(linesRead(*sim), (QStringList { "84", "B1 00 00", "B1 00 01", "B1 00 02", "B1 00 03", "B1 00 04",
                                                "6A 05 A5", "6A 05 A5" }));
    EXPECT_EQ(host.settingsSaved + host.archived, 0);
}

TEST_F(LinkTest, WrappedRingReadsEveryLine)
{
    ImageBuilder b(Group::A);
    b.identity("KORVPAV 1A");
    DiveEntry e;
    e.date = QDate(2010, 1, 2);
    e.time = QTime(10, 0);
    b.startRingAt(4000);
    b.addDive(e, 100);  // crosses 4063 -> 164
    const Image image = b.build();
    start(image, 1.0, 0.05);
    ASSERT_TRUE(link->U_WakeUpRead());
    ASSERT_TRUE(link->U_ReadAllEEPROM());
    EXPECT_EQ(link->state().DeviceImage.left(4096 * 17), image.memory);
    const QStringList commands = linesRead(*sim);
    EXPECT_EQ(commands.size(), 1 + 4096 + 2);
    EXPECT_EQ(commands.at(4096), "B1 0F FF");
    EXPECT_EQ(host.progress.back(), std::make_pair(4095L, 4095L));
}

TEST_F(LinkTest, InjectedFaultsEndInResendStatusOrMessage)
{
    const struct {
        const char* name;
        Fault fault;
        bool wakes;
        bool reads;
        int lastStatus;      // text number shown last
        int transmissionsOf; // how often the faulty command went out (0: not checked)
        double scale = 1.0;  // of the time-outs
    } cases[] = {
        { "wake-up refused once", { 0x84, 1, FaultKind::Refuse }, true, true, 236, 2 },
        { "wake-up refused five times", { 0x84, 0, FaultKind::Refuse, 0 }, false, false, 0, 0 },
        { "wake-up silent once", { 0x84, 1, FaultKind::Silent }, true, true, 236, 2 },
        { "wake-up never answered", { 0x84, 0, FaultKind::Silent }, false, false, 579, 7, 0.25 },
        { "wake-up split", { 0x84, 1, FaultKind::Split, 3 }, true, true, 236, 1 },
        { "another device", { 0x84, 1, FaultKind::WrongIdentity }, false, false, 9400, 1 },
        { "line refused once", { 0xB1, 1, FaultKind::Refuse, 0, 7 }, true, true, 236, 2 },
        { "line silent once", { 0xB1, 1, FaultKind::Silent, 0, 7 }, true, true, 236, 2 },
        { "line late within the wait", { 0xB1, 1, FaultKind::Delay, 100, 7 }, true, true, 236, 1 },
        { "line late past the wait, answered twice", { 0xB1, 1, FaultKind::Delay, 300, 7 }, true, true, 236, 2 },
        { "line split", { 0xB1, 1, FaultKind::Split, 4, 7 }, true, true, 236, 1 },
        { "bad sum once", { 0xB1, 1, FaultKind::BadSum, 0, 7 }, true, true, 236, 2 },
        { "bad sum every time", { 0xB1, 0, FaultKind::BadSum, 0, 7 }, true, false, 237, 11 },
        { "line never answered", { 0xB1, 0, FaultKind::Silent, 0, 7 }, true, false, 237, 12 },
        { "line refused every time", { 0xB1, 0, FaultKind::Refuse, 0, 7 }, true, false, 237, 12 },
        { "cable pulled", { 0xB1, 10, FaultKind::Disconnect }, true, false, 237, 0 },
    };
    // One image serves every case; each case clears the records, resets the host and restarts both
    // simulator and link through start.
    const Image image = logWithDives(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        host = RecordingHost();
        // A late answer is late against the program's wait: both stretch by
        // the one factor, so the margin between them outgrows a busy
        // machine's lateness and "within" and "past" keep their meaning.
        Fault fault = c.fault;
        double scale = c.scale;
        if (fault.kind == FaultKind::Delay) {
            scale *= testsupport::kbWaitScale();
            fault.value = int(fault.value * testsupport::kbWaitScale());
        }
        start(image, scale);
        sim->addFault(fault);
        if (QByteArray(c.name) == "wake-up refused five times") {
            // Refusals of the wake-up are asked again without a count; only
            // another answer or Close ends them.
            int refusals = 0;
            // Counts each reply the link takes and cancels at the fifth refusal; the connection
            // lives as long as this case's link.
            QObject::connect(link.get(), &CommLink::dataReceived, link.get(), [&] {
                if (++refusals == 5)
                    link->cancel();
            });
            EXPECT_FALSE(link->U_WakeUpRead());
            EXPECT_EQ(settled(*sim).count("84"), 6);  // the last refusal is answered, then Close ends it
            EXPECT_EQ(host.statuses, QStringList { text(539) });
            continue;
        }
        // A case that does not wake skips the read, so its last status is the wake-up's own.
        EXPECT_EQ(link->U_WakeUpRead(), c.wakes);
        if (c.wakes) {
            EXPECT_EQ(link->U_ReadAllEEPROM(), c.reads);
        }
        // Text 9400 is filled with "OTHERDEV" through arg before it is compared.
        EXPECT_EQ(host.statuses.last(), c.lastStatus == 9400 ? text(9400).arg("OTHERDEV") : text(c.lastStatus));
        if (c.transmissionsOf) {
            const QString cmd = c.fault.command == 0x84 ? "84" : "B1 00 07";
            const QStringList sent = sentAt(*sim, cmd);
            // Failed reads and the answer inside the wait get an exact count; the other reads get
            // the range below.
            if (!c.reads || QByteArray(c.name) == "line late within the wait") {
                EXPECT_EQ(int(sent.size()), c.transmissionsOf);
            } else {
                // A busy machine can take an answer late and ask again, within
                // the program's count of resends; how late is the scheduler's.
                EXPECT_GE(int(sent.size()), c.transmissionsOf);
                // 7 wake-ups and 12 line sends are the largest counts the failing cases reach, so
                // no retry may go past them.
                EXPECT_LE(int(sent.size()), c.fault.command == 0x84 ? 7 : 12);
            }
        }
        if (c.reads) {
            const int end = link->Pointers.ProfileLastLine;
            // Every line through the newest profile line must match the simulator's memory despite
            // the fault.
            EXPECT_EQ(link->state().DeviceImage.left((end + 1) * 17), image.memory.left((end + 1) * 17));
        }
        // A read that fails after waking sends no closing 6A, archives nothing and shows no
        // message box.
        if (c.wakes && !c.reads) {
            EXPECT_FALSE(settled(*sim).contains("6A 05 A5"));
            EXPECT_EQ(host.archived, 0);
            EXPECT_TRUE(msgbox::asked().isEmpty());
        }
    }
}

TEST_F(LinkTest, CancelEndsEveryWaitSilently)
{
    const Image image = logWithDives(1);
    start(image);
    sim->addFault({ 0x84, 0, FaultKind::Silent });
    // Cancel fires 100 ms into the silent wake-up; the call must return false having shown only
    // its first status, with TransferBusy cleared.
    QTimer::singleShot(100, link.get(), [&] { link->cancel(); });
    EXPECT_FALSE(link->U_WakeUpRead());
    EXPECT_EQ(host.statuses, QStringList { text(539) });
    EXPECT_FALSE(link->TransferBusy);

    link->CancelRequested = false;
    sim->clearFaults();
    ASSERT_TRUE(link->U_WakeUpRead());
    sim->addFault({ 0xB1, 0, FaultKind::Silent, 0, 9 });
    host.statuses.clear();
    QTimer::singleShot(300, link.get(), [&] { link->cancel(); });
    EXPECT_FALSE(link->U_ReadAllEEPROM());
    EXPECT_EQ(host.statuses, QStringList { text(238) });
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_FALSE(settled(*sim).contains("6A 05 A5"));
}

TEST_F(LinkTest, PortThatWontOpenCountsAsNotFound)
{
    // One path exists and one does not. Both must end as not found, with a single status shown in
    // red and help topic 32 opened.
    for (const char* path : { "/dev/null", "/nonexistent/ttyKB" }) {
        SCOPED_TRACE(path);
        host = RecordingHost();
        qputenv("KEELBOOK_PORT", path);
        CommLink l(host);
        l.TestInterface();
        EXPECT_FALSE(l.PortFound);
        EXPECT_EQ(host.statuses, QStringList { text(593) });
        EXPECT_EQ(host.colors.last(), QColor(Qt::red));
        EXPECT_EQ(host.helpTopics, QList<int> { 32 });
    }
}

TEST_F(LinkTest, ClockRecordAndItsRefusals)
{
    const struct {
        const char* name;
        std::vector<Fault> faults;
        bool set;
        int message;   // 0: status 527
    } cases[] = {
        { "set", {}, true, 0 },
        { "command refused every time", { { 0x97, 0, FaultKind::Refuse } }, false, 526 },
        { "command silent every time", { { 0x97, 0, FaultKind::Silent } }, false, 526 },
        { "record refused", { { 0x99, 1, FaultKind::Refuse } }, false, 526 },
        { "record never acknowledged", { { 0x99, 1, FaultKind::Silent } }, false, 526 },
    };
    // The editor's date and time texts are globals set once for every case, and SetClockRequested
    // is cleared first.
    ClockDateText = "12/05/09";
    ClockTimeText = "18:07:09";
    SetClockRequested = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        host = RecordingHost();
        ImageBuilder b(Group::A);
        b.identity("KORVPAV 1A");
        start(b.build());
        ASSERT_TRUE(link->U_WakeUpRead());
        for (const Fault& f : c.faults)
            sim->addFault(f);
        host.statuses.clear();
        link->U_SetDateTime();
        // U_SetDateTime always shows 528 first. On success it ends with 527; on failure it asks
        // one box titled 280 and shows no further status.
        EXPECT_EQ(host.statuses.first(), text(528));
        if (c.message) {
            ASSERT_EQ(msgbox::asked().size(), 1);
            EXPECT_EQ(msgbox::asked()[0].prompt, text(c.message));
            EXPECT_EQ(msgbox::asked()[0].title, text(280));
            EXPECT_EQ(host.statuses.size(), 1);
        } else {
            EXPECT_TRUE(msgbox::asked().isEmpty());
            EXPECT_EQ(host.statuses.last(), text(527));
        }
        if (c.set) {
            // From the texts above the simulator must hold the same record the unit test expects
            // for 2009-12-05 18:07:09.
            EXPECT_EQ(sim->clockRecord().toHex().toUpper(), QByteArray("0905120907860000B6"));
        }
    }
}

TEST_F(LinkTest, ClockRecordFromTheEditorsTexts)
{
    const struct {
        const char* date;
        const char* time;
        const char* record;
    } cases[] = {
        { "12/05/09", "18:07:09", "0905120907860000B6" },
        { "12/05/2009", "18:07:09", "0905120907860000B6" },
        { "01/31/10", "00:00:00", "1031010000000000" "72" },
        { "07/04/21", "12:30:59", "2104075930920000" "00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        // Two- and four-digit years must give the same record. The ninth byte is rewritten as the
        // low byte of the total of the first eight, so only those eight come from the table: for
        // 01/31/10 at midnight, 0x10 + 0x31 + 0x01 = 0x42.
        QByteArray want = QByteArray::fromHex(c.record);
        quint32 s = 0;
        for (int i = 0; i < 8; ++i)
            s += quint8(want[i]);
        want[8] = char(s % 256);
        EXPECT_EQ(clockRecordFromTexts(c.date, c.time).toHex(), want.toHex());
    }
}

TEST_F(LinkTest, LineWriteKeepAwakeEndOfSessionAndDisplayRevision)
{
    ImageBuilder b(Group::A);
    b.identity("KORVPAV 1A");
    start(b.build(), 0.5);
    ASSERT_TRUE(link->U_WakeUpRead());

    QByteArray data = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
    ASSERT_TRUE(link->SendWriteEEPROMCmd(5));
    auto& st = link->state();
    for (int i = 0; i < 16; ++i)
        st.SendBuffer[size_t(i)] = int16_t(quint8(data[i]));
    st.SendBuffer[16] = lineSum(data);
    link->SendBytes(17);
    // Both acknowledgements are taken (the command stays pending after B2).
    ASSERT_TRUE(waitFor([&] { return st.BytesReceived >= 2; }, 10000));
    EXPECT_EQ(quint8(st.ReplyArea[1]), 0x5A);
    EXPECT_EQ(sim->image().line(5), data);

    // An unanswered B2 goes out five times before SendWriteEEPROMCmd fails; a single refusal fails
    // it too.
    sim->addFault({ 0xB2, 0, FaultKind::Silent });
    sim->clearTrace();
    EXPECT_FALSE(link->SendWriteEEPROMCmd(6));
    EXPECT_EQ(settled(*sim).count("B2 00 06"), 5);
    sim->clearFaults();
    sim->addFault({ 0xB2, 1, FaultKind::Refuse });
    EXPECT_FALSE(link->SendWriteEEPROMCmd(6));

    EXPECT_EQ(link->GetLCDRev(link->port()), 0x21);

    sim->clearTrace();
    link->KeepAwake();
    link->TransferBusy = true;
    link->KeepAwake();  // skipped while a step runs
    link->TransferBusy = false;
    sim->addFault({ 0xA8, 0, FaultKind::Silent });
    link->CancelRequested = true;  // the closing command is sent and waited for even so
    link->U_Sleep();
    EXPECT_FALSE(link->CancelRequested);
    link->Kov_Sleep();
    // The trace holds one keep-awake, since the busy call added nothing. Then come five unanswered
    // A8 from U_Sleep, which also clears CancelRequested, and two 98 from Kov_Sleep.
    EXPECT_EQ(settled(*sim), (QStringList { "91 05 A5", "A8 99", "A8 99", "A8 99", "A8 99", "A8 99", "98", "98" }));
}

TEST_F(LinkTest, PagedReaderForLargerMemories)
{
    ImageBuilder b(Group::A);
    b.identity("KORVPAV 1A");
    for (int n = 164; n <= 200; ++n)
        b.line(n, QByteArray(16, char(n)));
    // Index at line 36, profile pointers as whole line numbers: 164 to 200.
    b.bytes(4, 4, QByteArray::fromHex("40024002A400C800"));
    const Image image = b.build();
    start(image, 0.5);
    link->LastLine = 8191;
    ASSERT_TRUE(link->U_WakeUpRead());
    ASSERT_TRUE(link->U_1MB_ReadAllEEPROM());
    const QStringList cmds = settled(*sim);
    EXPECT_EQ(cmds.at(1), "B4 00 00");
    EXPECT_EQ(cmds.filter("B4").size(), 26);  // pages 0..200 in steps of 8
    EXPECT_EQ(cmds.filter("B4").last(), "B4 00 C8");
    // The image is sized for the whole 8192-line memory even though only 208 lines were read.
    EXPECT_GE(link->state().DeviceImage.size(), 8192 * 17);
    for (int n = 0; n <= 207; ++n)
        ASSERT_EQ(link->state().DeviceImage.mid(n * 17, 17), image.memory.mid(n * 17, 17)) << n;
}

} // namespace

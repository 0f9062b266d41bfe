// The simulated dive computer and its images, over a real pseudo-terminal and
// the program's own serial port.
#include "platform/serial/SerialPort.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace devsim;

namespace {

// An answer is waited for as long as a loaded machine may need; a wait
// that expects nothing is short, and the simulator's trace says whether it
// answered.
const int kAnswer = int(10000 * testsupport::kbWaitScale());

// The host side: sends a command with its trailing 00 and collects what
// comes back within the time.
class Host {
public:
    explicit Host(const QString& path)
    {
        QObject::connect(&port, &serial::Port::bytesArrived, [this](const QByteArray& b) {
            got += b;
        });
        opened = port.open(path);
    }
    QByteArray ask(const QByteArray& hex, int want, int ms = kAnswer)
    {
        got.clear();
        port.send(QByteArray::fromHex(hex) + char(0));
        QDeadlineTimer deadline(ms);
        while (got.size() < want && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return got;
    }
    serial::Port port;
    QByteArray got;
    bool opened = false;
};

Image smallLog()
{
    ImageBuilder b(Group::A);
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.serialNumber(123456);
    DiveEntry e;
    e.date = QDate(2009, 12, 5);
    e.time = QTime(18, 7);
    b.addDive(e, 3);
    return b.build();
}

// The replies the simulator has sent, once it has noted at least `count`
// of them (it notes a reply after writing it, which can be after the host
// already holds its bytes).
std::vector<TraceEntry> replies(const Simulator& sim, size_t count)
{
    std::vector<TraceEntry> out;
    QDeadlineTimer deadline(kAnswer);
    for (;;) {
        out.clear();
        for (const TraceEntry& e : sim.trace())
            if (!e.fromHost)
                out.push_back(e);
        if (out.size() >= count || deadline.hasExpired())
            return out;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// The host's commands once the simulator has taken `count` of them.
QStringList commandsTaken(const Simulator& sim, int count)
{
    QDeadlineTimer deadline(kAnswer);
    while (sim.commands().size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return sim.commands();
}

QByteArray lineReply(const Image& image, int n)
{
    return QByteArray(1, char(0x5A)) + image.line(n) + char(image.sum(n));
}

TEST(DevSim, WakesIdentifiesAndReadsLines)
{
    const Image image = smallLog();
    Simulator sim(image);
    ASSERT_TRUE(sim.isValid());
    Host host(sim.slavePath());
    ASSERT_TRUE(host.opened);

    // Asleep, line reads are ignored; the end of session is answered anyway.
    EXPECT_EQ(host.ask("B10000", 18, 300), QByteArray());
    EXPECT_EQ(host.ask("A899", 1), QByteArray(1, char(0x5A)));

    const QByteArray wake = host.ask("84", 18);
    ASSERT_EQ(wake.size(), 18);
    EXPECT_EQ(quint8(wake[0]), 0x5A);
    EXPECT_EQ(wake.mid(1, 16), QByteArray("KORVPAV 1A      "));
    for (int n : { 0, 4, 36, 164, 4095 })
        EXPECT_EQ(host.ask(QByteArray::number(0xB10000 | n, 16), 18), lineReply(image, n)) << n;

    EXPECT_EQ(host.ask("BA", 2), QByteArray::fromHex("5A21"));
    const QByteArray page = host.ask("B40008", 130);
    ASSERT_EQ(page.size(), 130);
    EXPECT_EQ(page.mid(1, 16), image.line(8));
    EXPECT_EQ(quint8(page[129]), lineSum(page.mid(1, 128)));

    // Keep-awake and a sleep are taken silently; after the sleep reads stop.
    EXPECT_EQ(host.ask("9105A5", 1, 200), QByteArray());
    EXPECT_EQ(host.ask("6A05A5", 1, 200), QByteArray());
    EXPECT_EQ(host.ask("B10000", 18, 200), QByteArray());

    EXPECT_EQ(commandsTaken(sim, 13), (QStringList { "B1 00 00", "A8 99", "84", "B1 00 00", "B1 00 04", "B1 00 24",
                                                     "B1 00 A4", "B1 0F FF", "BA", "B4 00 08", "91 05 A5", "6A 05 A5",
                                                     "B1 00 00" }));
    // What went unanswered was not answered late either: the device answered
    // the end of session, the wake-up, five line reads, BA and B4 alone.
    EXPECT_EQ(replies(sim, 9).size(), 9u);
}

TEST(DevSim, TakesALineWriteAndAClockRecord)
{
    Simulator sim(smallLog());
    Host host(sim.slavePath());
    host.ask("84", 18);

    const QByteArray data = QByteArray::fromHex("0102030405060708090A0B0C0D0E0F10");
    EXPECT_EQ(host.ask("B20005", 1), QByteArray(1, char(0x5A)));
    EXPECT_EQ(host.ask((data + char(lineSum(data))).toHex(), 1), QByteArray(1, char(0x5A)));
    EXPECT_EQ(sim.image().line(5), data);

    // A line whose sum is wrong is refused and not stored.
    EXPECT_EQ(host.ask("B20006", 1), QByteArray(1, char(0x5A)));
    EXPECT_EQ(host.ask((data + char(0)).toHex(), 1), QByteArray(1, char(0xA5)));
    EXPECT_EQ(sim.image().line(6), smallLog().line(6));

    const QByteArray record = QByteArray::fromHex("0905120907860000B6");
    EXPECT_EQ(host.ask("97", 1), QByteArray(1, char(0x5A)));
    EXPECT_EQ(host.ask(record.toHex(), 1), QByteArray(1, char(0x5A)));
    EXPECT_EQ(sim.clockRecord(), record);
}

TEST(DevSim, InjectsFaultsPerCommandAndOccurrence)
{
    const Image image = smallLog();
    Simulator sim(image);
    Host host(sim.slavePath());

    struct Case {
        const char* name;
        Fault fault;
        QByteArray command;
        QByteArray expected;  // with the fault
    };
    QByteArray badSum = lineReply(image, 4);
    badSum[17] = char(quint8(badSum[17]) ^ 0xFF);
    const Case cases[] = {
        { "refuse", { 0xB1, 1, FaultKind::Refuse, 0, 4 }, "B10004", QByteArray(1, char(0xA5)) },
        { "silent", { 0xB1, 1, FaultKind::Silent, 0, 4 }, "B10004", QByteArray() },
        { "bad sum", { 0xB1, 1, FaultKind::BadSum, 0, 4 }, "B10004", badSum },
        { "delay", { 0xB1, 1, FaultKind::Delay, 300, 4 }, "B10004", lineReply(image, 4) },
        { "wrong identity", { 0x84, 1, FaultKind::WrongIdentity, 0, -1 }, "84",
          QByteArray(1, char(0x5A)) + "OTHERDEV 9Z     " + char(0) },
    };
    host.ask("84", 18);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim.clearFaults();
        sim.addFault(c.fault);
        // An answer is waited for; a silence is given a moment, and the next
        // command's answer shows that nothing came after it.
        const bool answered = !c.expected.isEmpty();
        EXPECT_EQ(host.ask(c.command, answered ? int(c.expected.size()) : 18, answered ? kAnswer : 800), c.expected);
        // Only the chosen occurrence is hit; the next one is answered well.
        const QByteArray good = c.command == "84" ? QByteArray() : lineReply(image, 4);
        if (!good.isEmpty()) {
            EXPECT_EQ(host.ask(c.command, 18), good);
        }
    }

    // The second read of line 7 is sent in three pieces and arrives whole, in
    // order. The device says how it sent it; how the host's reads grouped the
    // pieces is the kernel's and the scheduler's.
    sim.clearFaults();
    sim.addFault({ 0xB1, 2, FaultKind::Split, 3, 7 });
    const QByteArray line7 = lineReply(image, 7);
    EXPECT_EQ(host.ask("B10007", 18), line7);
    EXPECT_EQ(host.ask("B10007", 18), line7);
    // The device notes a reply once it has written it, which a busy machine
    // can put after the host has read it: the two are found by what they hold
    // (line 7 is read nowhere else here), not by their place in the trace.
    std::vector<TraceEntry> sent;
    QDeadlineTimer deadline(kAnswer);
    for (;;) {
        sent.clear();
        for (const TraceEntry& e : replies(sim, 0))
            if (e.bytes == line7)
                sent.push_back(e);
        if (sent.size() >= 2 || deadline.hasExpired())
            break;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].writes, 1);
    EXPECT_EQ(sent[1].writes, 3);

    // After a disconnect nothing is answered, not even the end of session.
    sim.clearFaults();
    sim.addFault({ 0xB1, 1, FaultKind::Disconnect, 0, -1 });
    EXPECT_EQ(host.ask("B10000", 18, 300), QByteArray());
    EXPECT_EQ(host.ask("A899", 1, 300), QByteArray());
}

TEST(DevSim, OutlivesTheHostClosingAndReopeningThePort)
{
    Simulator sim(smallLog());
    {
        Host first(sim.slavePath());
        ASSERT_TRUE(first.opened);
        EXPECT_EQ(first.ask("84", 18).size(), 18);
    }
    Host second(sim.slavePath());
    ASSERT_TRUE(second.opened);
    second.port.discardInput();
    EXPECT_EQ(second.ask("B10000", 18), lineReply(sim.image(), 0));
}

TEST(DevSim, PacesRepliesAtTheBaudRate)
{
    Simulator sim(smallLog());
    sim.setBaud(9600);  // 960 bytes a second: 18 + 4 bytes take about 23 ms
    Host host(sim.slavePath());
    // The simulator notes a reply once it is written, which can be after the
    // host already holds its bytes: wait for the note, not for the bytes.
    auto replyNoted = [&sim] {
        QDeadlineTimer deadline(5000);
        while (!deadline.hasExpired()) {
            for (const TraceEntry& e : sim.trace())
                if (!e.fromHost)
                    return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return false;
    };
    ASSERT_EQ(host.ask("84", 18).size(), 18);
    ASSERT_TRUE(replyNoted());
    sim.clearTrace();
    ASSERT_EQ(host.ask("B10000", 18).size(), 18);
    ASSERT_TRUE(replyNoted());
    const auto trace = sim.trace();
    ASSERT_EQ(trace.size(), 2u);
    ASSERT_TRUE(trace[0].fromHost);
    EXPECT_GE(trace[1].ms - trace[0].ms, 17);  // the reply's own 18 bytes at least
}

TEST(ImageBuilder, EncodesIndexEntriesOfBothGroups)
{
    struct Case {
        const char* name;
        Group group;
        DiveEntry e;
        const char* hex;
    };
    auto entry = [](int y, int mo, int d, int h, int mi, int no, int mode, bool reset, int sa, int ea) {
        DiveEntry e;
        e.date = QDate(y, mo, d);
        e.time = QTime(h, mi);
        e.number = no;
        e.mode = mode;
        e.reset = reset;
        e.sa = sa;
        e.ea = ea;
        return e;
    };
    const Case cases[] = {
        // 18:07 is 6 PM; 5 Dec 2009; dive 12; lines 0x1A4..0x2F3
        { "A normal", Group::A, entry(2009, 12, 5, 18, 7, 12, 0, false, 0x1A4, 0x2F3), "07861205C9A4312F" },
        { "A gauge midnight", Group::A, entry(2011, 1, 31, 0, 59, 3, 1, true, 164, 200), "5932837111A4800C" },
        { "A free dive 150", Group::A, entry(2009, 6, 1, 12, 0, 150, 2, false, 4000, 4063), "00D2F00169A0FFFD" },
        { "B free noon", Group::B, entry(2012, 2, 29, 12, 30, 79, 2, false, 0xFA0, 0xA4), "30D2798CA0DFA420" },
        { "B mode 3", Group::B, entry(2010, 10, 16, 9, 5, 1, 3, false, 164, 300), "0569018AA4002CA1" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(encodeEntry(c.e, c.group).toHex().toUpper(), QByteArray(c.hex));
    }
}

TEST(ImageBuilder, PlacesDivesAcrossTheRingEndAndSetsPointers)
{
    ImageBuilder b(Group::B);
    b.startRingAt(4060).startIndexAt(255);
    DiveEntry e;
    e.date = QDate(2010, 3, 4);
    e.time = QTime(8, 0);
    const DiveEntry first = b.addDive(e, 2);   // 7 lines: 4060..4063, 164..166
    const DiveEntry second = b.addDive(e, 1);  // 167..172
    EXPECT_EQ(first.sa, 4060);
    EXPECT_EQ(first.ea, 166);
    EXPECT_EQ(second.sa, 167);
    EXPECT_EQ(second.ea, 172);

    const Image img = b.build();
    for (int n = 0; n < LineCount; ++n)
        ASSERT_EQ(img.sum(n), lineSum(img.line(n))) << n;
    // Index: slot 255 is line 163 second half, the next wraps to line 36 first half.
    EXPECT_EQ(img.line(163).mid(8), encodeEntry(first, Group::B));
    EXPECT_EQ(img.line(36).left(8), encodeEntry(second, Group::B));
    const QByteArray p = img.line(4).mid(4, 8);
    EXPECT_EQ(p.toHex().toUpper(), QByteArray("380A4002C0FDCF0A"));  // 163/8, 36/0, 4060, 172
    EXPECT_EQ(img.line(166).mid(8, 4), QByteArray::fromHex("BAABCDDC"));

    // Raw lines keep a hostile sum; the serial is BCD in line 0.
    b.serialNumber(654321).rawLine(9, QByteArray(16, '\x01'), 0x42);
    const Image hostile = b.build();
    EXPECT_EQ(hostile.line(0).mid(10, 3), QByteArray::fromHex("654321"));
    EXPECT_EQ(hostile.sum(9), 0x42);

    const QString path = QDir::tempPath() + QStringLiteral("/kb_devsim_image.bin");
    ASSERT_TRUE(hostile.save(path));
    Image back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.memory, hostile.memory);
    QFile::remove(path);
}

} // namespace

// The link state machine, the sums, the clock record and the ring pointers,
// as tables of cases.
#include "devicelink/Comm_Functions.h"

#include <gtest/gtest.h>

using namespace Comm_Functions;

namespace {

QByteArray hex(const char* h) { return QByteArray::fromHex(h); }

// One scenario: the command left pending and the reply length it waits for, the chunks handed to
// UShowData, then the state expected after the last chunk; a command of -1 means none pends.
struct Event {
    int command;
    int expected;
    // Each element goes to UShowData in its own call, so the split cases show BytesReceived adding
    // up across calls until BytesExpected is reached.
    std::vector<QByteArray> events;
    // After all events:
    int currentCommand;
    bool complete;
    bool nak;
    int received;
};

// As the table reads, a reply completes when BytesReceived reaches BytesExpected and
// CurrentCommand then drops to -1, except that B2 and a refused 97 stay pending. A leading A5 sets
// NakReceived, and keep-awake completes on any single byte, a refusal included. With 129 of 130
// page bytes the command still pends, while with nothing pending or 6A pending the bytes are
// counted but nothing completes.
TEST(UShowData, TakesRepliesPerPendingCommand)
{
    const struct {
        const char* name;
        Event e;
    } cases[] = {
        { "wake-up whole", { 0x84, 18, { hex("5A") + QByteArray(17, 'K') }, -1, true, false, 18 } },
        { "wake-up split", { 0x84, 18, { hex("5A4B4B"), QByteArray(15, 'K') }, -1, true, false, 18 } },
        { "wake-up short", { 0x84, 18, { hex("5A4B4B") }, 0x84, false, false, 3 } },
        { "wake-up refused", { 0x84, 18, { hex("A5") }, 0x84, false, true, 1 } },
        { "line whole", { 0xB1, 18, { hex("5A") + QByteArray(17, '\1') }, -1, true, false, 18 } },
        { "line in two", { 0xB1, 18, { hex("5A0101"), QByteArray(15, '\1') }, -1, true, false, 18 } },
        { "line refused", { 0xB1, 18, { hex("A5") }, 0xB1, false, true, 1 } },
        { "page", { 0xB4, 130, { hex("5A") + QByteArray(129, '\2') }, -1, true, false, 130 } },
        { "page at 129 not yet whole", { 0xB4, 130, { hex("5A") + QByteArray(128, '\2') }, 0xB4, false, false, 129 } },
        { "end of session", { 0xA8, 1, { hex("5A") }, -1, true, false, 1 } },
        { "end of session refused", { 0xA8, 1, { hex("A5") }, 0xA8, false, true, 1 } },
        { "keep-awake any byte", { 0x91, 0, { hex("33") }, -1, true, false, 1 } },
        { "keep-awake refused", { 0x91, 0, { hex("A5") }, -1, true, true, 1 } },
        { "line write ack keeps command", { 0xB2, 0, { hex("5A") }, 0xB2, true, false, 1 } },
        { "clock refused completes", { 0x97, 0, { hex("A5") }, 0x97, true, true, 1 } },
        { "display revision", { 0xBA, 2, { hex("5A21") }, -1, true, false, 2 } },
        { "display revision bad first", { 0xBA, 2, { hex("0021") }, -1, true, true, 2 } },
        { "nothing pending", { -1, 0, { hex("5A") }, -1, false, false, 1 } },
        { "sleep ignored", { 0x6A, 0, { hex("5A") }, -1, false, false, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkState link;
        link.CurrentCommand = int16_t(c.e.command);
        link.BytesExpected = c.e.expected;
        for (const QByteArray& b : c.e.events)
            UShowData(link, b);
        EXPECT_EQ(link.CurrentCommand, c.e.currentCommand);
        EXPECT_EQ(link.ReplyComplete, c.e.complete);
        EXPECT_EQ(link.NakReceived, c.e.nak);
        EXPECT_EQ(link.BytesReceived, c.e.received);
    }
}

TEST(UShowData, RepliesOtherThanLineReadsLeaveTheImageAlone)
{
    LinkState link;
    link.DeviceImage.replace(0, 17, QByteArray(17, '\x77'));
    link.CurrentCommand = 0x91;
    UShowData(link, hex("5A"));
    link.CurrentCommand = 0xA8;
    // Reset so the second reply lands at ReplyArea[0] again.
    link.BytesReceived = 0;
    UShowData(link, hex("5A"));
    EXPECT_EQ(link.DeviceImage.left(17), QByteArray(17, '\x77'));
    EXPECT_EQ(quint8(link.ReplyArea[0]), 0x5A);

    // The end-of-session reply is written from the start both times; a
    // reply that goes on past its area is cut, not written beyond it.
    link.CurrentCommand = 0x84;
    link.BytesReceived = 0;
    // An expected length far above the chunk keeps the reply open, so only the size of ReplyArea
    // can limit the write.
    link.BytesExpected = 100000;
    UShowData(link, QByteArray(ReplyAreaSize + 50, 'x'));
    EXPECT_EQ(link.ReplyArea.size(), ReplyAreaSize);
}

// bytesToSend keeps the low byte of each SendBuffer entry and adds one 0x00 after the count asked
// for: entries A8 and 0x199 give A8 99 00. With no command pending it returns nothing at all.
TEST(SendBytes, AppendsOneZeroAndSkipsWhenNothingPends)
{
    LinkState link;
    link.SendBuffer[0] = 0xA8;
    link.SendBuffer[1] = 0x199;  // only the low byte goes
    link.CurrentCommand = 0xA8;
    EXPECT_EQ(bytesToSend(link, 2), hex("A89900"));
    link.CurrentCommand = -1;
    EXPECT_TRUE(bytesToSend(link, 2).isEmpty());
}

TEST(CheckSums, LineAndPage)
{
    LinkState link;
    // 0x1FF modulo 256 is 0xFF.
    link.ReplyBuffer.replace(0, 18, hex("5A") + QByteArray(15, '\0') + hex("FF") + hex("FF"));
    // Byte 16 was FF from the replace and is zeroed here, leaving FF, 01 and FF as the only
    // nonzero bytes among 1 to 16; their total is the 0x1FF noted above, which matches byte 17,
    // and IsCheckSumError keeps that low byte in LastSum.
    link.ReplyBuffer[1] = char(0xFF);
    link.ReplyBuffer[16] = char(0x00);
    link.ReplyBuffer[2] = char(0x01);
    link.ReplyBuffer[3] = char(0xFF);
    EXPECT_FALSE(IsCheckSumError(link));
    EXPECT_EQ(link.LastSum, 0xFF);
    // A stored sum one off must be reported.
    link.ReplyBuffer[17] = char(0xFE);
    EXPECT_TRUE(IsCheckSumError(link));

    // A page is 5A, 128 data bytes and a sum byte at index 129: 128 threes total 384, whose low
    // byte is 0x80.
    QByteArray page = hex("5A") + QByteArray(128, '\x03');
    page += char((128 * 3) % 256);
    link.ReplyBuffer.replace(0, page.size(), page);
    EXPECT_FALSE(IsCheckSum128Error(link));
    link.ReplyBuffer[129] = 0;
    EXPECT_TRUE(IsCheckSum128Error(link));
}

TEST(ClockRecord, EncodesDateTimeAndSum)
{
    // The ninth byte is the low byte of the total of the first eight: 0x09 + 0x05 + 0x12 + 0x09 +
    // 0x07 + 0x86 = 0xB6.
    EXPECT_EQ(clockRecord(QDate(2009, 12, 5), QTime(18, 7, 9)).toHex().toUpper(), QByteArray("0905120907860000B6"));
    const struct {
        int hour;
        int code;
    } hours[] = { { 0, 0x00 }, { 9, 0x09 }, { 11, 0x11 }, { 12, 0x92 }, { 13, 0x81 }, { 23, 0x91 } };
    // hourCode is not plain BCD from 12 up, as the codes for 12, 13 and 23 show, so any change to
    // it must keep all six of these codes.
    for (const auto& h : hours)
        EXPECT_EQ(hourCode(h.hour), h.code) << h.hour;
}

QByteArray imageWithLine4(const char* bytes4to11)
{
    QByteArray image(ImageSize, '\0');
    image.replace(4 * 17 + 4, 8, hex(bytes4to11));
    return image;
}

TEST(RingPointers, DecodeEmptyTestAndReadRange)
{
    const struct {
        const char* name;
        const char* bytes;
        bool empty;
        int firstLine, firstHalf, lastLine, lastHalf, profFirst, profLast, endLine;
    } cases[] = {
        { "empty", "300A300A400A400A", true, 163, 0, 163, 0, 164, 164, 4 },
        { "empty, halves differ", "380A300A400A400A", true, 163, 8, 163, 0, 164, 164, 4 },
        { "second halves", "480258024 00A352F", false, 36, 8, 37, 8, 164, 755, 755 },
        { "high nibble ignored", "48F25802400A352F", false, 36, 8, 37, 8, 164, 755, 755 },
        { "ring wrapped", "4802580200E0400A", false, 36, 8, 37, 8, 3584, 164, 4095 },
        { "one line", "48025802400A400A", false, 36, 8, 37, 8, 164, 164, 164 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes(c.bytes);
        // Spaces in the table text are dropped before the hex is decoded.
        bytes.replace(" ", "");
        const QByteArray image = imageWithLine4(bytes.constData());
        RingPointers p;
        EXPECT_EQ(IsNewPDC(image, p), c.empty);
        EXPECT_EQ(p.IndexFirstLine, c.firstLine);
        EXPECT_EQ(p.IndexFirstHalf, c.firstHalf);
        EXPECT_EQ(p.IndexLastLine, c.lastLine);
        EXPECT_EQ(p.IndexLastHalf, c.lastHalf);
        EXPECT_EQ(p.ProfileFirstLine, c.profFirst);
        EXPECT_EQ(p.ProfileLastLine, c.profLast);
        EXPECT_EQ(readEndLine(image), c.endLine);
    }

    // The wide form reads whole line numbers; the small memory's empty log is line 67.
    RingPointers p;
    // Here A4 00 and 00 10 are taken unshifted: 0x00A4 = 164 and 0x1000 = 4096.
    const QByteArray wide = imageWithLine4("48025802A4000010");
    EXPECT_FALSE(IsNewPDC(wide, p, true));
    EXPECT_EQ(p.ProfileFirstLine, 0xA4);
    EXPECT_EQ(p.ProfileLastLine, 0x1000);
    EXPECT_TRUE(IsNewPDC2048(imageWithLine4("3004300400000000"), p));
}

// The reader of either memory size reads no line past the memory's last,
// whatever the profile pointer says; a memory above 4,095 lines reads the
// pointers as whole line numbers.
TEST(RingPointers, ReadRangeStaysWithinTheMemory)
{
    const struct {
        const char* name;
        const char* bytes;
        int lastLine;
        int endLine;
    } cases[] = {
        { "small memory, newest line past its end", "48025802400A80BB", 2047, 2047 },
        { "small memory, newest line inside", "48025802400A0070", 2047, 1792 },
        { "small memory, ring wrapped", "4802580200E0400A", 2047, 2047 },
        { "small memory, empty", "300A300A400A400A", 2047, 4 },
        { "large memory, newest line inside", "48025802A4000010", 8191, 4096 },
        { "large memory, newest line past its end", "48025802A400FF20", 8191, 8191 },
        { "large memory, ring wrapped", "480258020010A400", 8191, 8191 },
        { "large memory, empty", "300A300AA400A400", 8191, 4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readEndLine(imageWithLine4(c.bytes), c.lastLine), c.endLine);
    }
}

TEST(Serial, BcdOfLineZero)
{
    QByteArray image(ImageSize, '\0');
    image.replace(10, 3, hex("123456"));
    EXPECT_EQ(serialFromImage(image), 123456);
}

} // namespace

#include "devicelink/Comm_Functions.h"

#include <algorithm>

namespace Comm_Functions {

namespace {

// An index at or past the end reads as 0, so tests on a short reply compare against zero instead
// of failing.
quint8 at(const QByteArray& b, int i) { return i < b.size() ? quint8(b[i]) : 0; }

// Replies are written only inside their buffer; a device that keeps talking
// past it loses the surplus instead of overrunning memory.
void put(QByteArray& buffer, int index, char byte)
{
    if (index >= 0 && index < buffer.size())
        buffer[index] = byte;
}

// Setting CurrentCommand to -1 also makes bytesToSend return nothing until a new command is set.
void complete(LinkState& link)
{
    link.CurrentCommand = -1;
    link.ReplyComplete = true;
}

} // namespace

// put drops writes beyond these sizes, so the sizes set here bound every reply.
LinkState::LinkState()
    : ReplyBuffer(ImageSize, '\0')
    , DeviceImage(ImageSize, '\0')
    , ReplyArea(ReplyAreaSize, '\0')
{
}

// Zeroes ReplyArea as well as the image, so a stale Ack or Nak in its byte 0 can't be read by the
// next command's tests; ReplyBuffer keeps its contents.
void LinkState::ClearPackage()
{
    DeviceImage.fill('\0');
    ReplyArea.fill('\0');
}

// storeFrom0 rewrites ReplyArea from index 0 on every event, so byte 0 is the first byte of the
// latest chunk; append writes at BytesReceived, so a reply split over several events lands
// contiguously.
void UShowData(LinkState& link, const QByteArray& bytes)
{
    const int code = link.CurrentCommand;
    auto storeFrom0 = [&] {
        for (int i = 0; i < bytes.size(); ++i)
            put(link.ReplyArea, i, bytes[i]);
        link.BytesReceived += int32_t(bytes.size());
    };
    auto append = [&](QByteArray& buffer) {
        for (char c : bytes)
            put(buffer, link.BytesReceived++, c);
    };
    const auto first = [&](const QByteArray& buffer) { return at(buffer, 0); };

    switch (code) {
    // Any first byte other than Ack counts as a Nak, and the reply is done once two bytes are
    // counted, e.g. by one two-byte event.
    case 0xBA:
        storeFrom0();
        if (first(link.ReplyArea) != Ack)
            link.NakReceived = true;
        if (link.BytesReceived >= 2)
            complete(link);
        break;
    // A Nak sets the flag but leaves the command pending; only an Ack first byte completes it, and
    // any other first byte changes nothing.
    case 0xA8:
    case 0xA0:
        storeFrom0();
        if (first(link.ReplyArea) == Nak)
            link.NakReceived = true;
        else if (first(link.ReplyArea) == Ack && link.BytesReceived >= 1)
            complete(link);
        break;
    // Completes on the first byte whatever it is; a Nak only adds the flag.
    case 0x91:
        storeFrom0();
        if (first(link.ReplyArea) == Nak)
            link.NakReceived = true;
        if (link.BytesReceived >= 1)
            complete(link);
        break;
    // These complete on the count alone, even after a Nak.
    case 0x84:
    case 0x82:
    case 0xA1:
        append(link.ReplyArea);
        if (first(link.ReplyArea) == Nak)
            link.NakReceived = true;
        if (link.BytesReceived >= link.BytesExpected)
            complete(link);
        break;
    // A Nak keeps the command pending, and completion needs an Ack first byte as well as the
    // count.
    case 0x95:
        append(link.ReplyArea);
        if (first(link.ReplyArea) == Nak)
            link.NakReceived = true;
        else if (first(link.ReplyArea) == Ack && link.BytesReceived >= link.BytesExpected)
            complete(link);
        break;
    // These go to ReplyBuffer, where the sum tests look: Ack at byte 0, data from byte 1.
    case 0xB1:
    case 0xB4:
        append(link.ReplyBuffer);
        if (first(link.ReplyBuffer) == Nak)
            link.NakReceived = true;
        else if (first(link.ReplyBuffer) == Ack && link.BytesReceived >= link.BytesExpected)
            complete(link);
        break;
    // Data goes to ReplyBuffer while the Ack and Nak tests read ReplyArea byte 0.
    case 0xB3:
        append(link.ReplyBuffer);
        if (first(link.ReplyArea) == Nak)
            link.NakReceived = true;
        else if (first(link.ReplyArea) == Ack && link.BytesReceived >= link.BytesExpected)
            complete(link);
        break;
    // These set ReplyComplete but leave CurrentCommand set, so bytesToSend still returns bytes for
    // them; a Nak completes as well as flagging.
    case 0x97:
    case 0xB2:
        append(link.ReplyArea);
        if (first(link.ReplyArea) == Nak) {
            link.NakReceived = true;
            link.ReplyComplete = true;
        } else if (first(link.ReplyArea) == Ack && link.BytesReceived >= 1) {
            link.ReplyComplete = true;
        }
        break;
    // Other codes, -1 included, only count bytes; reaching BytesExpected resets CurrentCommand
    // without setting ReplyComplete.
    default:
        link.BytesReceived += int32_t(bytes.size());
        if (link.BytesReceived >= link.BytesExpected)
            link.CurrentCommand = -1;
        break;
    }
}

// Each int16_t entry keeps its low byte, e.g. 0x01BA sends 0xBA; for n above 32 the bytes past
// entry 31 stay 00, and the extra last byte is always 00.
QByteArray bytesToSend(const LinkState& link, int n)
{
    if (link.CurrentCommand == -1)
        return {};
    QByteArray out(n + 1, '\0');
    for (int i = 0; i < n && i < int(link.SendBuffer.size()); ++i)
        out[i] = char(link.SendBuffer[size_t(i)] & 0xFF);
    return out;
}

// LastSum is stored even when the test passes; e.g. 16 data bytes adding to 0x234 expect 0x34 at
// byte 17.
static bool sumError(LinkState& link, int dataBytes)
{
    quint32 s = 0;
    for (int i = 1; i <= dataBytes; ++i)
        s += at(link.ReplyBuffer, i);
    link.LastSum = int16_t(s % 256);
    return link.LastSum != at(link.ReplyBuffer, dataBytes + 1);
}

bool IsCheckSumError(LinkState& link) { return sumError(link, 16); }
bool IsCheckSum128Error(LinkState& link) { return sumError(link, 128); }

// Correct for 0..99, e.g. 45 gives 0x45; hundreds spill into the high nibble.
quint8 bcd(int value) { return quint8(value % 10 + (value / 10) * 16); }

// Afternoon hours set bit 7 over the 12-hour BCD value, e.g. 15 gives 0x83; noon is 0x92 and
// midnight plain 0x00.
quint8 hourCode(int hour)
{
    if (hour >= 13)
        return quint8(0x80 + bcd(hour - 12));
    if (hour == 12)
        return 0x92;
    return bcd(hour);
}

QByteArray clockRecord(const QDate& date, const QTime& time)
{
    // Bytes 6 and 7 stay zero; byte 8 holds the modulo-256 sum of bytes 0..7.
    QByteArray r(9, '\0');
    r[0] = char(bcd(date.year() % 100));
    r[1] = char(bcd(date.day()));
    r[2] = char(bcd(date.month()));
    r[3] = char(bcd(time.second()));
    r[4] = char(bcd(time.minute()));
    r[5] = char(hourCode(time.hour()));
    quint32 s = 0;
    for (int i = 0; i < 8; ++i)
        s += quint8(r[i]);
    r[8] = char(s % 256);
    return r;
}

static void decode(const QByteArray& image, RingPointers& p, bool wide)
{
    const int base = 4 * 17;
    const auto b = [&](int i) { return int(at(image, base + i)); };
    p.IndexFirstLine = (b(5) & 0x0F) * 16 + (b(4) >> 4);
    p.IndexFirstHalf = b(4) & 0x0F;
    p.IndexLastLine = (b(7) & 0x0F) * 16 + (b(6) >> 4);
    p.IndexLastHalf = b(6) & 0x0F;
    p.IndexFirstEntry = (p.IndexFirstLine - 36) * 2 + (p.IndexFirstHalf ? 1 : 0);
    p.IndexLastEntry = (p.IndexLastLine - 36) * 2 + (p.IndexLastHalf ? 1 : 0);
    if (wide) {
        p.ProfileFirstLine = b(9) * 256 + b(8);
        p.ProfileLastLine = b(11) * 256 + b(10);
    } else {
        p.ProfileFirstLine = b(9) * 16 + (b(8) >> 4);
        p.ProfileLastLine = b(11) * 16 + (b(10) >> 4);
    }
}

// p is filled whether or not the log is empty.
bool IsNewPDC(const QByteArray& image, RingPointers& p, bool wide)
{
    decode(image, p, wide);
    return p.IndexFirstLine == 163 && p.IndexLastLine == 163;
}

// Always reads the narrow profile form.
bool IsNewPDC2048(const QByteArray& image, RingPointers& p)
{
    decode(image, p, false);
    return p.IndexFirstLine == 67 && p.IndexLastLine == 67;
}

// The wide form is chosen when lastLine exceeds 4095; a last profile pointer below the first means
// the ring wrapped, so the read runs to lastLine.
int readEndLine(const QByteArray& image, int lastLine)
{
    RingPointers p;
    if (IsNewPDC(image, p, lastLine > 4095))
        return 4;
    // A pointer past the memory's end (a wide one can name any line) reads
    // no further than the memory goes.
    return p.ProfileLastLine >= p.ProfileFirstLine ? std::min(p.ProfileLastLine, lastLine) : lastLine;
}

// Three BCD bytes give six digits, e.g. 0x12 0x34 0x56 gives 123456; nibbles above 9 are used as
// they stand.
int serialFromImage(const QByteArray& image)
{
    int v = 0;
    for (int i = 10; i <= 12; ++i) {
        const quint8 x = at(image, i);
        v = v * 100 + (x >> 4) * 10 + (x & 0x0F);
    }
    return v;
}

} // namespace Comm_Functions

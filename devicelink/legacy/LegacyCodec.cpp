#include "devicelink/legacy/LegacyCodec.h"

#include "decoders/DecoderRules.h"

#include <QDate>
#include <algorithm>

using decoders::bcdValue;
using decoders::byteAt;
using decoders::clampSmallInt;
using decoders::tissueValue;

namespace legacy {

namespace {

// Writes one byte only where it fits; a byte at a negative index or past ReplyArea's end is
// dropped without trace.
void putReply(QByteArray& area, int at, char byte)
{
    if (at >= 0 && at < area.size())
        area[at] = byte;
}

// A line read of either generation: 18 bytes into ReplyBuffer.
void takeLine(Comm_Functions::LinkState& st, LinkFields& f, const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    // While SendStarted is set, a reply whose first byte is not Ack is ignored whole. An accepted
    // Ack is kept at index 0, so the data occupy bytes 1 to 16, which IsValidData checks.
    if (st.SendStarted) {
        if (f.ReplyByteCount == 0 && quint8(bytes[0]) != Comm_Functions::Ack)
            return;
        st.SendStarted = false;
    }
    if (st.ReplyBuffer.size() < 18)
        st.ReplyBuffer.resize(18, '\0');
    // ReplyByteCount is never reset here, so the caller must zero it before each line; bytes past
    // the 18th are dropped.
    for (char c : bytes) {
        if (f.ReplyByteCount >= 18)
            break;
        st.ReplyBuffer[f.ReplyByteCount] = c;
        ++f.ReplyByteCount;
    }
    if (f.ReplyByteCount >= 18) {
        // CurrentCommand -1 stops any further bytes from reaching this line.
        st.CurrentCommand = -1;
        st.ReplyComplete = true;
    }
}

int bit(uint8_t value, int n) { return (value >> n) & 1; }

// Reads two characters from position from; a non-numeric pair gives 0, as QString::toInt does.
int twoDigits(const QString& text, int from) { return text.mid(from, 2).toInt(); }

// Pads to two places with zeros, so 7 gives "07"; values of 100 and above keep all their digits.
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

} // namespace

// Routes a chunk of first-generation reply bytes by the command in flight. The finishing branches
// set ReplyComplete and CurrentCommand -1, while the 0x6A and 0xAA branches keep the command, so
// later chunks still land there.
void ShowData(Comm_Functions::LinkState& st, LinkFields& f, const QByteArray& bytes)
{
    switch (st.CurrentCommand) {
    // Bytes are appended at BytesReceived until BytesExpected is reached; only a 0x72 reply also
    // counts as an acknowledgement.
    case 0x88:
    case 0x72:
        for (char c : bytes)
            putReply(st.ReplyArea, st.BytesReceived++, c);
        if (st.BytesReceived >= st.BytesExpected) {
            if (st.CurrentCommand == 0x72)
                f.AckReceived = true;
            st.CurrentCommand = -1;
            st.ReplyComplete = true;
        }
        break;
    case 0x34:
        takeLine(st, f, bytes);
        break;
    case 0x6A:
        // Any byte counts as an acknowledgement, whatever its value.
        f.AckReceived = true;
        st.ReplyComplete = true;
        for (char c : bytes)
            putReply(st.ReplyArea, st.BytesReceived++, c);
        break;
    case 0x08:
        // Each chunk is written from index 0, so only byte 0 of the latest chunk decides the
        // acknowledgement.
        for (int i = 0; i < bytes.size(); ++i) {
            putReply(st.ReplyArea, i, bytes[i]);
            ++st.BytesReceived;
        }
        if (st.BytesReceived >= 1) {
            if (quint8(st.ReplyArea[0]) == Comm_Functions::Ack)
                f.AckReceived = true;
            st.CurrentCommand = -1;
            st.ReplyComplete = true;
        }
        break;
    case 0x18:
        // Bytes are stored from index 1, and each chunk restarts there; two bytes counted complete
        // the reply.
        for (int i = 0; i < bytes.size(); ++i) {
            putReply(st.ReplyArea, i + 1, bytes[i]);
            ++st.BytesReceived;
        }
        if (st.BytesReceived >= 2) {
            st.CurrentCommand = -1;
            st.ReplyComplete = true;
        }
        break;
    case 0xAA:
        // Bytes collect as text, and ten bytes complete the reply.
        for (char c : bytes) {
            f.InterfaceTestText += QChar::fromLatin1(c);
            ++st.BytesReceived;
        }
        if (st.BytesReceived >= 10)
            st.ReplyComplete = true;
        break;
    default:
        break;
    }
}

// The second generation's router works the same way: the finishing branches clear the command,
// while 0x40, 0x55 and 0x98 leave it set.
void ShowKovData(Comm_Functions::LinkState& st, LinkFields& f, const QByteArray& bytes)
{
    switch (st.CurrentCommand) {
    case 0x20:
        takeLine(st, f, bytes);
        break;
    case 0x90:
    case 0x95:
        for (char c : bytes)
            putReply(st.ReplyArea, st.BytesReceived++, c);
        if (st.BytesReceived >= st.BytesExpected) {
            st.CurrentCommand = -1;
            st.ReplyComplete = true;
        }
        break;
    case 0x91:
        // The first byte of each chunk is skipped and the rest keep their chunk index, so a
        // one-byte chunk counts nothing.
        for (int i = 1; i < bytes.size(); ++i) {
            putReply(st.ReplyArea, i, bytes[i]);
            ++st.BytesReceived;
        }
        if (st.BytesReceived >= 2) {
            st.CurrentCommand = -1;
            st.ReplyComplete = true;
        }
        break;
    case 0x40:
        // Only the first byte matters: it is kept at index 0 and sets AckReceived when it is Ack.
        // ReplyComplete is never set here, so the writers wait on AckReceived instead.
        if (!bytes.isEmpty()) {
            putReply(st.ReplyArea, 0, bytes[0]);
            if (quint8(bytes[0]) == Comm_Functions::Ack)
                f.AckReceived = true;
        }
        break;
    case 0x55:
        for (char c : bytes) {
            f.InterfaceTestText += QChar::fromLatin1(c);
            ++st.BytesReceived;
        }
        if (st.BytesReceived > 0)
            st.ReplyComplete = true;
        break;
    case 0x98:
        st.ReplyComplete = true;
        break;
    default:
        break;
    }
}

// A line is valid unless its data bytes 1 to 16 are all 0x00 or all 0xFF. A buffer of one byte or
// none counts as invalid, since both flags stay true.
bool IsValidData(const QByteArray& replyBuffer)
{
    bool allZero = true, allFF = true;
    for (int k = 1; k <= 16 && k < replyBuffer.size(); ++k) {
        const quint8 b = quint8(replyBuffer[k]);
        allZero = allZero && b == 0x00;
        allFF = allFF && b == 0xFF;
    }
    return !allZero && !allFF;
}

// Matches the upper-cased identity text against the generation's table in order and returns the
// first row whose word occurs in it. Any generation other than 1 uses the second table, and no
// match gives a default Identity.
Identity identify(const QString& upperIdentity, int generation)
{
    struct Row {
        const char* word;
        const char* model;
        int32_t code;
    };
    static const Row g1[] = {{"TOLMA", "TOLMA PRO", 6585}, {"GANDRIX", "GANDRIX 2", 6590}, {"ZYPRO", "ZY PRO", 6669}};
    static const Row g2[] = {{"ZUL 150", "ZUL 150", 6674},
                             {"ZUL 180", "ZUL 180Nx", 6680},
                             {"ZUL 200", "ZUL 200", 6675},
                             {"ZUL 250", "ZUL 250", 6676}};
    const Row* rows = generation == 1 ? g1 : g2;
    const int n = generation == 1 ? 3 : 4;
    for (int i = 0; i < n; ++i)
        if (upperIdentity.contains(QLatin1String(rows[i].word)))
            return {QString::fromLatin1(rows[i].model), rows[i].code};
    return {};
}

// Takes the two characters that start back places before the first "256". For example, back 3 with
// "256" at index 10 gives characters 7 and 8.
QString firmwareRevision(const QString& identity, int back)
{
    const int at = int(identity.indexOf(QStringLiteral("256")));
    // No revision stands before a "256" that has fewer than `back` characters
    // ahead of it; such a text gets the revision of a text without one.
    if (at < 0 || at - back < 0)
        return QStringLiteral("1A");
    return identity.mid(at - back, 2).leftJustified(2, QLatin1Char(' '));
}

// Decodes one 8-byte index slot at offset, which together with its 8 bytes must lie within image,
// since nothing here checks it. All-0xFF bytes mark an empty slot and leave the other fields
// unset.
ListEntry decodeG1Entry(const QByteArray& image, int offset)
{
    ListEntry e;
    uint8_t b[8];
    bool allFF = true;
    for (int i = 0; i < 8; ++i) {
        b[i] = uint8_t(image[offset + i]);
        allFF = allFF && b[i] == 0xFF;
    }
    e.empty = allFF;
    if (allFF)
        return e;
    e.diveNo = bcdValue(b[2]);
    // Dive numbers 25 and 31 are read as 1.
    if (e.diveNo == 25 || e.diveNo == 31)
        e.diveNo = 1;
    e.minute = bcdValue(b[0]);
    e.pm = bit(b[1], 7) == 1;
    // The hour has its tens in bits 4 to 6 and its afternoon flag in bit 7. For example, 0x83
    // gives 3 with pm set, which becomes hour24 15.
    e.hour12 = ((b[1] >> 4) & 7) * 10 + (b[1] & 15);
    e.day = ((b[3] >> 4) & 3) * 10 + (b[3] & 15);
    e.month = b[4] >> 4;
    // Start and end lines are 12-bit: sa puts b6's low nibble above b5, and ea puts b7 above b6's
    // high nibble. For example, b5 0x20, b6 0x31 and b7 0x04 give sa 288 and ea 67.
    e.sa = (b[6] & 15) * 256 + b[5];
    e.ea = b[7] * 16 + (b[6] >> 4);
    // 12 AM maps to 0, while 12 PM stays 12.
    if (e.pm && e.hour12 < 12)
        e.hour24 = e.hour12 + 12;
    else if (!e.pm && e.hour12 == 12)
        e.hour24 = 0;
    else
        e.hour24 = e.hour12;
    return e;
}

// Reads two year digits from a line: the tens from the top two bits of byte 11, the units from the
// high nibble of byte 10. For example, byte 11 = 0x80 and byte 10 = 0x50 give 25.
int g1Year(const uint8_t* line) { return (line[11] >> 6) * 10 + (line[10] >> 4); }

ListEntry decodeG2Entry(const QByteArray& image, int offset, int32_t modelCode)
{
    ListEntry e;
    uint8_t b[8];
    bool allFF = true;
    for (int i = 0; i < 8; ++i) {
        b[i] = uint8_t(image[offset + i]);
        allFF = allFF && b[i] == 0xFF;
    }
    e.empty = allFF;
    if (allFF)
        return e;
    // The year is an offset from a per-model base year, returned as two digits. For example, model
    // 6675 with b1 >> 5 = 1 and b5 >> 4 = 2 gives 2003 + 16 + 2 - 2000 = 21.
    const int base = modelCode == 6674 ? 2002 : (modelCode == 6675 || modelCode == 6676) ? 2003 : 2000;
    e.diveNo = b[0];
    e.day = b[1] & 31;
    e.year = base + (b[1] >> 5) * 16 + (b[5] >> 4) - 2000;
    e.minute = b[2];
    e.hour24 = b[3];
    // Both sa and ea take their high nibble from the low half of a following byte. No pm flag or
    // 12-hour value is filled in; g2DisplayTime works from hour24.
    e.sa = (b[5] & 15) * 256 + b[4];
    e.ea = (b[7] & 15) * 256 + b[6];
    e.month = b[7] >> 4;
    return e;
}

IndexPointers indexPointers(const QByteArray& image)
{
    const auto b = [&](int k) { return byteAt(image, 4, k); };
    IndexPointers p;
    p.firstLine = (b(5) & 15) * 16 + (b(4) >> 4);
    p.firstOffset = b(4) & 15;
    p.lastLine = (b(7) & 15) * 16 + (b(6) >> 4);
    p.lastOffset = b(6) & 15;
    return p;
}

bool pointersInRing(const IndexPointers& p, int first, int last)
{
    const auto lineOk = [&](int l) { return l >= first && l <= last; };
    // Each line holds two 8-byte slots, so any offset other than 0 or 8 fails the check.
    const auto offsetOk = [](int o) { return o == 0 || o == 8; };
    return lineOk(p.firstLine) && lineOk(p.lastLine) && offsetOk(p.firstOffset) && offsetOk(p.lastOffset);
}

// Lists the image offsets, line * 17 + slot, of the index slots from the first pointer to the
// last, wrapping through the ring when the first lies after the last.
std::vector<int> g1IndexWalk(const IndexPointers& p)
{
    std::vector<int> out;
    // A damaged pointer would walk past the ring: nothing of it is listed.
    if (!pointersInRing(p, G1IndexFirst, G1IndexLast))
        return out;
    const int F = p.firstLine, f = p.firstOffset, L = p.lastLine, l = p.lastOffset;
    const auto both = [&](int i) {
        out.push_back(i * 17);
        out.push_back(i * 17 + 8);
    };
    // On a single line, equal offsets give that one slot, or none on the ring's last line. Offsets
    // 0 then 8 give both slots, and 8 then 0 walks the whole ring from the second slot round to
    // the first.
    if (F == L) {
        if (f == l) {
            if (F != G1IndexLast)
                out.push_back(F * 17 + f);
        } else if (f == 0) {
            both(F);
        } else {
            out.push_back(F * 17 + 8);
            for (int i = F + 1; i <= G1IndexLast; ++i)
                both(i);
            for (int i = G1IndexFirst; i < F; ++i)
                both(i);
            out.push_back(F * 17);
        }
        return out;
    }
    // The first line gives only its second slot when its offset is 8, and the last line adds its
    // second slot only when its offset is 8. For example, F 3 offset 8 to L 5 offset 0 lists
    // 3*17+8, 4*17, 4*17+8 and 5*17.
    const auto lastLine = [&](int i) {
        out.push_back(i * 17);
        if (l == 8)
            out.push_back(i * 17 + 8);
    };
    const auto firstLine = [&](int i) {
        if (f != 8)
            out.push_back(i * 17);
        out.push_back(i * 17 + 8);
    };
    if (F < L) {
        firstLine(F);
        for (int i = F + 1; i < L; ++i)
            both(i);
        lastLine(L);
    } else {
        firstLine(F);
        for (int i = F + 1; i <= G1IndexLast; ++i)
            both(i);
        for (int i = G1IndexFirst; i < L; ++i)
            both(i);
        lastLine(L);
    }
    return out;
}

// The second generation treats the last pointer differently: equal pointers list nothing, and one
// line with offsets 0 then 8 lists only slot 0.
std::vector<int> g2IndexWalk(const IndexPointers& p)
{
    std::vector<int> out;
    if (!pointersInRing(p, G2IndexFirst, G2IndexLast))
        return out;
    const int F = p.firstLine, f = p.firstOffset, L = p.lastLine, l = p.lastOffset;
    if (F == L) {
        if (f == l)
            return out;
        if (f < l) {
            out.push_back(F * 17 + f);
            return out;
        }
        out.push_back(F * 17 + 8);
        for (int i = F + 1; i <= G2IndexLast; ++i) {
            out.push_back(i * 17);
            out.push_back(i * 17 + 8);
        }
        for (int i = G2IndexFirst; i < F; ++i) {
            out.push_back(i * 17);
            out.push_back(i * 17 + 8);
        }
        out.push_back(F * 17);
        return out;
    }
    if (F < L) {
        // Going forward, a last offset of 0 ends after both slots of line L-1, while 8 adds only
        // slot 0 of line L. So F 2/0 to L 4/0 lists four slots, and F 2/0 to L 4/8 lists five.
        const int last = l == 0 ? L - 1 : L;
        for (int i = F; i <= last; ++i) {
            if (i == F && f == 8) {
                out.push_back(i * 17 + 8);
                continue;
            }
            out.push_back(i * 17);
            if (i < last || l == 0)
                out.push_back(i * 17 + 8);
        }
        return out;
    }
    // When the walk wraps, line L's first slot is always listed, and its second only when the last
    // offset is 8.
    for (int i = F; i <= G2IndexLast; ++i) {
        if (i == F && f == 8) {
            out.push_back(i * 17 + 8);
            continue;
        }
        out.push_back(i * 17);
        out.push_back(i * 17 + 8);
    }
    for (int i = G2IndexFirst; i <= L; ++i) {
        out.push_back(i * 17);
        if (i < L || l == 8)
            out.push_back(i * 17 + 8);
    }
    return out;
}

// unitSystem 1 writes month/day/year; any other value writes day/month/year.
QString displayDate(int year2, int month, int day, int unitSystem)
{
    const QString y = two(year2);
    return unitSystem == 1 ? two(month) + QLatin1Char('/') + two(day) + QLatin1Char('/') + y
                           : two(day) + QLatin1Char('/') + two(month) + QLatin1Char('/') + y;
}

// hourFormat 1 gives the 12-hour time with the slot's own AM/PM flag; any other value gives the
// 24-hour time.
QString g1DisplayTime(const ListEntry& e, int hourFormat)
{
    if (hourFormat == 1)
        return two(e.hour12) + QLatin1Char(':') + two(e.minute) + (e.pm ? QStringLiteral(" PM") : QStringLiteral(" AM"));
    return two(e.hour24) + QLatin1Char(':') + two(e.minute);
}

// hourFormat 1 derives the 12-hour form from hour24: 15 gives 03 PM, 12 gives 12 PM and 0 gives 00
// AM.
QString g2DisplayTime(const ListEntry& e, int hourFormat)
{
    if (hourFormat != 1)
        return two(e.hour24) + QLatin1Char(':') + two(e.minute);
    const int h = e.hour24;
    if (h > 12)
        return two(h - 12) + QLatin1Char(':') + two(e.minute) + QStringLiteral(" PM");
    return two(h) + QLatin1Char(':') + two(e.minute) + (h == 12 ? QStringLiteral(" PM") : QStringLiteral(" AM"));
}

int32_t g1Serial(const QByteArray& image)
{
    return bcdValue(byteAt(image, 0, 10)) * 10000 + bcdValue(byteAt(image, 0, 11)) * 100
           + bcdValue(byteAt(image, 0, 12));
}

// Bytes 11 to 13 are plain values in groups of two digits, so 1, 2 and 3 give 10203; a byte above
// 99 carries into the group above.
int32_t g2Serial(const QByteArray& image)
{
    return byteAt(image, 0, 11) * 10000 + byteAt(image, 0, 12) * 100 + byteAt(image, 0, 13);
}

bool isG2Model(int32_t modelCode)
{
    return modelCode == 6674 || modelCode == 6675 || modelCode == 6676 || modelCode == 6680;
}

decoders::Columns decodeSettings(const QByteArray& image, int32_t modelCode, const QString& firmwareRev, int barMax)
{
    const auto b = [&](int k) { return byteAt(image, 5, k); };
    decoders::Columns c;
    const auto put = [&](const char* name, const dao::Variant& v) { c.emplace_back(QString::fromLatin1(name), v); };
    put("FIRMWAREREV", firmwareRev);
    put("ALTTIME", 0);
    // The depth is 12 bits, b0's high nibble plus b1 times 16, capped at 330; both writers put it
    // back in this form.
    put("MAXDEPTH", std::min((b(0) >> 4) + 16 * b(1), 330));
    // b3's low nibble gives the hundreds over BCD b2, so 0x01 and 0x45 give 145.
    put("EDT", 100 * (b(3) & 15) + bcdValue(b(2)));
    int turn = b(4) + 256 * b(5);
    // Pressures are read as little-endian 16-bit values. A turn value outside 1000 to 3000 becomes
    // 10000, and an end value above 3000 becomes 300.
    if (turn > 3000 || turn < 1000)
        turn = 10000;
    put("TURNPSI", turn);
    int end = b(6) + 256 * b(7);
    if (end > 3000)
        end = 300;
    put("ENDPSI", end);
    const uint8_t s = b(8);
    if (isG2Model(modelCode)) {
        put("HOUR", bit(s, 4));
        put("AUDIBLEALARM", bit(s, 5));
        put("RECEIVER", 0);
        put("UNITS", bit(s, 7));
        put("FO2", bit(s, 6));
        put("GAUGE", 0);
        put("CONSERVE", 0);
        put("WATER", bit(s, 2));
    } else {
        put("HOUR", bit(s, 0));
        put("AUDIBLEALARM", bit(s, 1));
        put("RECEIVER", bit(s, 2));
        put("UNITS", bit(s, 3));
        put("FO2", bit(s, 4));
        put("GAUGE", bit(s, 5));
        put("CONSERVE", bit(s, 6));
        put("WATER", bit(s, 7));
    }
    put("MAXNIBG", std::min(b(9) & 15, barMax));
    // Only models 6590 and 6669 add MAXATRBG, taken from the same nibble as SAFETYTIME.
    if (modelCode == 6590 || modelCode == 6669)
        put("MAXATRBG", b(13) & 15);
    put("DTR", bcdValue(b(10)));
    put("PO2", b(11));
    // Model 6680's byte is divided by 5, and every model's value is capped at 2.
    put("BACKLIGHT", std::min(modelCode == 6680 ? b(12) / 5 : int(b(12)), 2));
    put("SAFETYTIME", b(13) & 15);
    put("SAFETYDEPTH", b(13) >> 4);
    // A sample code above 6 reads as 0.
    put("DIVESAMPLE", b(15) > 6 ? 0 : b(15));
    return c;
}

decoders::Columns decodeUSettings(const QByteArray& image, int32_t modelCode, const QString& firmwareRev, int barMax)
{
    const auto b = [&](int line, int k) { return byteAt(image, line, k); };
    // twelve forms 12 bits from a byte's high nibble and the next byte, so 0x40 and 0x08 give 132.
    const auto twelve = [&](int line, int k) { return (b(line, k) >> 4) + b(line, k + 1) * 16; };
    // A 16-bit setting above the column's range is kept at its top rather
    // than failing the whole row.
    const auto sixteen = [&](int line, int k) { return clampSmallInt(b(line, k + 1) * 256 + b(line, k)); };
    // Three BCD bytes make six digits, as in g1Serial.
    const auto bcd6 = [&](int line, int k) {
        return bcdValue(b(line, k)) * 10000 + bcdValue(b(line, k + 1)) * 100 + bcdValue(b(line, k + 2));
    };
    const bool m6686 = modelCode == 6686;
    decoders::Columns c;
    const auto put = [&](const char* name, const dao::Variant& v) { c.emplace_back(QString::fromLatin1(name), v); };
    put("FIRMWAREREV", firmwareRev);
    put("ALTTIME", b(4, 15));
    put("MAXDEPTH", twelve(5, 0));
    put("EDT", (b(5, 3) & 15) * 100 + bcdValue(b(5, 2)));
    put("TURNPSI", sixteen(5, 4));
    put("ENDPSI", sixteen(5, 6));
    const uint8_t s = b(5, 8);
    put("HOUR", bit(s, 0));
    put("AUDIBLEALARM", bit(s, 1));
    const int receiver = bit(s, 2);
    put("RECEIVER", receiver);
    put("UNITS", bit(s, 3));
    put("FO2", bit(s, 4));
    put("GAUGE", bit(s, 5));
    put("CONSERVE", bit(s, 6));
    put("WATER", bit(s, 7));
    put("MAXNIBG", std::min(b(5, 9) & 15, barMax));
    if (m6686) {
        put("BACKLIGHT", b(5, 12));
    } else {
        put("RESERVED1", b(5, 12));
        put("BACKLIGHT", b(5, 9) >> 4);
    }
    put("DTR", bcdValue(b(5, 10)));
    put("PO2", b(5, 11));
    put("SAFETYTIME", b(5, 13) & 15);
    put("SAFETYDEPTH", b(5, 13) >> 4);
    const uint8_t a = b(5, 14);
    put("TMT23USE", bit(a, 0));
    put("DEPTH1ALARM", bit(a, 1));
    put("DEPTH2ALARM", bit(a, 2));
    put("DEPTH3ALARM", bit(a, 3));
    put("EDTALARM", bit(a, 4));
    put("DIVESAMPLE", b(5, 15));
    put("TID1", bcd6(7, 0));
    if (m6686) {
        const uint8_t t = b(7, 9);
        put("TID2", bcd6(7, 3));
        put("TID3", bcd6(7, 6));
        put("TANK1ON", bit(t, 1));
        put("TANK2ON", bit(t, 2));
        put("TANK3ON", bit(t, 3));
        put("BUDTID1", bcd6(7, 10) + (bit(t, 4) ? 0 : 1000000));
        put("BUDTID2", bcd6(7, 13) + (bit(t, 5) ? 0 : 1000000));
    } else {
        put("TID2", 0);
        put("TID3", 0);
        // Without model 6686's tank byte, tank 1 follows the receiver switch and the other ids are
        // 0.
        put("TANK1ON", receiver);
        put("TANK2ON", 0);
        put("TANK3ON", 0);
        put("BUDTID1", 0);
        put("BUDTID2", 0);
        put("MAXDEPTH1", twelve(7, 4));
        put("MAXDEPTH2", twelve(7, 6));
        put("MAXDEPTH3", twelve(7, 8));
        put("MAXDEPTH1_M", sixteen(7, 10));
        put("MAXDEPTH2_M", sixteen(7, 12));
        put("MAXDEPTH3_M", sixteen(7, 14));
    }
    put("MAXDEPTH_M", sixteen(9, 0));
    put("TURNPSI_M", sixteen(9, 4));
    put("ENDPSI_M", sixteen(9, 6));
    put("SAFETYDEPTH_M", b(9, 13) >> 4);
    if (m6686) {
        put("MAXDEPTH1", twelve(10, 0));
        put("MAXDEPTH2", twelve(10, 2));
        put("MAXDEPTH3", twelve(10, 4));
        put("MAXDEPTH1_M", sixteen(10, 6));
        put("MAXDEPTH2_M", sixteen(10, 8));
        put("MAXDEPTH3_M", sixteen(10, 10));
    }
    return c;
}

std::array<uint8_t, 32> g1SettingsNibbles(const uint8_t* line5, const SettingsValues& v, int32_t modelCode)
{
    std::array<uint8_t, 32> n {};
    for (int k = 0; k < 32; ++k)
        n[size_t(k)] = k % 2 == 0 ? line5[k / 2] & 15 : line5[k / 2] >> 4;
    // set keeps only the low 4 bits, so each value is split beforehand into the nibbles its bytes
    // need. Nibbles 7, 28 and 29 are never set and keep the device's values.
    const auto set = [&](int k, int value) { n[size_t(k)] = uint8_t(value & 15); };
    set(0, 0);
    set(1, v.MAXDEPTH % 16);
    set(2, (v.MAXDEPTH / 16) % 16);
    set(3, v.MAXDEPTH / 256);
    set(4, v.EDT % 10);
    set(5, (v.EDT % 100) / 10);
    set(6, v.EDT / 100);
    // Model 6585 always sends both pressures as 0. Each pressure fills bytes 4-5 or 6-7
    // little-endian in four nibbles, so 2000, which is 0x07D0, goes out as 0, D, 7, 0.
    const bool noPressures = modelCode == 6585;
    const int turn = noPressures ? 0 : v.TURNPSI;
    const int end = noPressures ? 0 : v.ENDPSI;
    set(8, turn % 16);
    set(9, (turn % 256) / 16);
    set(10, (turn / 256) % 16);
    set(11, turn / 4096);
    set(12, end % 16);
    set(13, (end % 256) / 16);
    set(14, (end / 256) % 16);
    set(15, end / 4096);
    // The receiver and conservative bits have no place in the row the diver
    // edits for this generation; they go back as the device reported them.
    const int flags = ((v.HOUR & 1) | (v.AUDIBLEALARM & 1) << 1 | (v.UNITS & 1) << 3 | (v.FO2 & 1) << 4
                       | (v.GAUGE & 1) << 5 | (v.WATER & 1) << 7 | (line5[8] & 0x44))
                      & 0xFF;
    set(16, flags & 15);
    set(17, flags >> 4);
    set(18, v.MAXNIBG);
    set(19, 0);
    set(20, v.DTR % 10);
    set(21, v.DTR / 10);
    set(22, v.PO2 % 16);
    set(23, v.PO2 / 16);
    set(24, v.BACKLIGHT % 16);
    set(25, v.BACKLIGHT / 16);
    // Byte 13 holds the safety stop: time in the low nibble, depth in the high.
    set(26, v.SAFETYTIME);
    set(27, v.SAFETYDEPTH);
    set(30, v.DIVESAMPLE % 16);
    set(31, v.DIVESAMPLE / 16);
    return n;
}

QByteArray g2SettingsLine(const uint8_t* line5, const SettingsValues& v, int32_t modelCode)
{
    QByteArray out(16, '\0');
    for (int k = 0; k < 16; ++k)
        out[k] = char(line5[k]);
    // The depth is stored times 16, which leaves b0's low nibble at 0: 130 becomes 0x0820, sent as
    // 0x20 then 0x08.
    const int depth = v.MAXDEPTH * 16;
    out[0] = char(depth % 256);
    out[1] = char((depth / 256) & 0xFF);
    // EDT's last two digits go out as BCD, so 145 gives 0x45 in byte 2 and 1 in byte 3.
    const int e = v.EDT % 100;
    out[2] = char((e / 10) * 16 + e % 10);
    out[3] = char((v.EDT / 100) & 0xFF);
    // Bits 0 and 1 are kept from the device and bit 3 is always set; the edited switches take the
    // bit places decodeSettings reads.
    int b8 = (line5[8] & 3) | 8;
    b8 |= (v.HOUR & 1) * 16;
    b8 |= (v.AUDIBLEALARM & 1) * 32;
    b8 |= (v.UNITS & 1) * 128;
    b8 |= (v.FO2 & 1) * 64;
    b8 |= (v.WATER & 1) * 4;
    out[8] = char(b8 & 0xFF);
    out[9] = char(v.MAXNIBG & 0xFF);
    // The decoder reads this byte as BCD.
    const int dtr = v.DTR % 100;
    out[10] = char((dtr / 10) * 16 + dtr % 10);
    out[11] = char(v.PO2 & 0xFF);
    // Only model 6680 keeps the backlight in steps of 5.
    out[12] = char((modelCode == 6680 ? v.BACKLIGHT * 5 : v.BACKLIGHT) & 0xFF);
    out[15] = char(v.DIVESAMPLE & 0xFF);
    return out;
}

// Gives clock nibble index from a date text with the month at 0, the day at 3 and the year in its
// last two characters, and a time text with the hour at 0 and the seconds in its last two. Indices
// 6, 7 and above 11 give 0.
uint8_t wrData(int index, const QString& dateText, const QString& timeText)
{
    const int year = dateText.right(2).toInt();
    const int day = twoDigits(dateText, 3);
    const int month = twoDigits(dateText, 0);
    const int second = timeText.right(2).toInt();
    const int h = twoDigits(timeText, 0);
    switch (index) {
    case 0: return uint8_t(year % 10);
    case 1: return uint8_t(year / 10);
    case 2: return uint8_t(day % 10);
    case 3: return uint8_t(day / 10);
    case 4: return uint8_t(month % 10);
    case 5: return uint8_t(month / 10);
    case 8: return uint8_t(second % 10);
    case 9: return uint8_t(second / 10);
    // Hours above 12 send hour minus 12 and add 8 to the tens nibble, while 12 sends tens nibble
    // 9. So 15 gives nibbles 3 and 8, and 12 gives 2 and 9.
    case 10: return uint8_t(h > 12 ? (h - 12) % 10 : h % 10);
    case 11: return uint8_t(h > 12 ? 8 + (h - 12) / 10 : h == 12 ? 9 : h / 10);
    default: return 0;
    }
}

// Builds the 9-byte clock command: 0x94, month, day, two-digit year, hour, minute, then a value
// read after ":00" is appended to the time, so it is always 0. Byte 7 stays 0, and byte 8 is the
// sum of bytes 1 to 7 modulo 256.
QByteArray g2ClockCommand(const QString& dateText, const QString& timeText)
{
    const QString time = timeText + QStringLiteral(":00");
    QByteArray c(9, '\0');
    c[0] = char(0x94);
    c[1] = char(twoDigits(dateText, 0));
    c[2] = char(twoDigits(dateText, 3));
    c[3] = char(dateText.right(2).toInt());
    c[4] = char(twoDigits(time, 0));
    c[5] = char(twoDigits(time, 3));
    c[6] = char(time.right(2).toInt());
    int s = 0;
    for (int i = 1; i <= 7; ++i)
        s += quint8(c[i]);
    c[8] = char(s % 256);
    return c;
}

// Steps to the next line, wrapping to ringFirst after DeviceLastLine, so DeviceLastLine itself
// steps to ringFirst.
int ringNext(int line, int ringFirst) { return line >= DeviceLastLine ? ringFirst : line + 1; }

namespace {

decoders::SampleRow beginRow(int ordno)
{
    decoders::SampleRow r;
    r.set(decoders::Detail::ORDNO, ordno);
    r.set(decoders::Detail::SWITCHED, false);
    r.set(decoders::Detail::TANKNO, 0);
    r.set(decoders::Detail::LOSTLINK, false);
    return r;
}

// DATATYPE starts at 1; a converter that finds a gauge dive sets it to 17.
void commonColumns(decoders::DiveRows& rows, const ConvertInput& in)
{
    rows.withSettings = false;
    rows.setDive(QStringLiteral("DIVENO"), int(in.entry.DiveNo));
    rows.setDive(QStringLiteral("MODELID"), in.modelCode);
    rows.setDive(QStringLiteral("MODELSERNO"), in.serial);
    rows.setDive(QStringLiteral("FIRMWAREREV"), in.firmwareRev);
    rows.setDive(QStringLiteral("DIVEDATE"), in.entry.DiveDate);
    rows.setDive(QStringLiteral("DIVETIME"), in.entry.DiveTime);
    rows.setDive(QStringLiteral("DATATYPE"), 1);
    rows.setDive(QStringLiteral("CUSTDATA5"), 10);
}

// N1 to N8 come from header line h1's eight byte pairs, N9 and N10 from h2's first four bytes.
// Each OTU value is the higher byte times 16 plus the lower.
void tissues(decoders::DiveRows& rows, const QByteArray& image, int h1, int h2)
{
    for (int k = 0; k < 8; ++k)
        rows.setDive(QStringLiteral("N%1").arg(k + 1), tissueValue(byteAt(image, h1, 2 * k), byteAt(image, h1, 2 * k + 1)));
    rows.setDive(QStringLiteral("N9"), tissueValue(byteAt(image, h2, 0), byteAt(image, h2, 1)));
    rows.setDive(QStringLiteral("N10"), tissueValue(byteAt(image, h2, 2), byteAt(image, h2, 3)));
    rows.setDive(QStringLiteral("OTUD"), byteAt(image, h2, 5) * 16 + byteAt(image, h2, 4));
    rows.setDive(QStringLiteral("OTUS"), byteAt(image, h2, 7) * 16 + byteAt(image, h2, 6));
}

// The walk over a dive's sample lines. The header lines follow the device's
// own ring, so a dive whose first line is the ring's last still has its
// second header line and samples; a walk that starts past the device's wrap
// ends at the end record. A dive that wraps after its header walks on to the
// image's wrap point over the lines the device never had, as it always did.
struct Walk {
    int line = 0, offset = 0, end = 0;
    bool wrapPending = false;
    int ringFirst = 0, ringEnd = 0, ea = 0;

    Walk(int sa, int ea_, int start, int ringFirst_, int ringEnd_)
        : line(start), ringFirst(ringFirst_), ringEnd(ringEnd_), ea(ea_)
    {
        if (sa <= ea || start < sa) {
            end = ea;
        } else {
            end = ringEnd + 1;
            wrapPending = true;
        }
    }
    // Line end itself is never walked; the end record at ea is read on its own.
    bool more() const { return line < end; }
    void next(int slot)
    {
        // Each line holds two 8-byte samples; after the second, the walk moves to the next line's
        // start.
        offset += slot;
        if (offset >= 16) {
            offset = 0;
            ++line;
        }
        if (wrapPending && line >= ringEnd + 1) {
            line = ringFirst;
            offset = 0;
            end = ea;
            wrapPending = false;
        }
    }
};

// Maps a sample code to seconds per sample. Other codes give 0, and the converters then time each
// sample by its minute alone.
int interval(int code)
{
    switch (code) {
    case 0: return 2;
    case 1: return 15;
    case 2: return 30;
    case 3: return 60;
    default: return 0;
    }
}

} // namespace

// Converts one first-generation dive. Dive columns come from header lines sa and the one after it
// and from the end record at ea; sample rows come from each non-zero 8-byte slot on the lines
// after the second header.
decoders::DiveRows convertG1(const QByteArray& image, const ConvertInput& in)
{
    using decoders::Detail;
    decoders::DiveRows rows;
    commonColumns(rows, in);
    const int sa = in.entry.SA, ea = in.entry.EA;
    const int h2 = ringNext(sa, G1RingFirst);
    const int start = ringNext(h2, G1RingFirst);

    const int tid = in.modelCode == 6669 ? bcdValue(byteAt(image, 6, 13)) * 10000 + bcdValue(byteAt(image, 6, 14)) * 100
                                               + bcdValue(byteAt(image, 6, 15))
                                         : 0;
    rows.setDive(QStringLiteral("TID1"), tid);
    rows.setDive(QStringLiteral("TID2"), 0);
    rows.setDive(QStringLiteral("TID3"), 0);
    tissues(rows, image, sa, h2);
    rows.setDive(QStringLiteral("STIME"), decoders::timeText(byteAt(image, h2, 13), byteAt(image, h2, 12)));
    // Pressures are 12 bits, doubled: bytes 0x10 and 0x02 give 2 * (16 + 512) = 1056.
    const int spsi = 2 * (byteAt(image, h2, 14) + 256 * (byteAt(image, h2, 15) & 15));
    rows.setDive(QStringLiteral("SPSI"), spsi);
    const int code = byteAt(image, h2, 15) >> 4;
    rows.setDive(QStringLiteral("SNAPSHOT"), code);
    rows.snapshot = uint8_t(code);

    const auto e = [&](int k) { return byteAt(image, ea, k); };
    // The maximum depth is 9 bits and caps every sample depth.
    const int mdepth = e(0) + 256 * (e(1) & 1);
    rows.setDive(QStringLiteral("MDEPTH"), mdepth);
    rows.setDive(QStringLiteral("VIOLATION"), bit(e(1), 3));
    rows.setDive(QStringLiteral("VARI"), std::min(e(1) >> 4, 5));
    rows.setDive(QStringLiteral("FO2"), e(3));
    rows.setDive(QStringLiteral("TEMP"), e(4));
    rows.setDive(QStringLiteral("MINIMUM"), e(4));
    rows.setDive(QStringLiteral("AIR"), e(4));
    rows.setDive(QStringLiteral("SURFACE"), e(4));
    const int epsi = 2 * (e(5) + 256 * (e(6) & 15));
    rows.setDive(QStringLiteral("EPSI"), epsi);
    rows.setDive(QStringLiteral("RLOWBATT"), (e(6) >> 4) & 7);
    rows.setDive(QStringLiteral("AIRCONSUMP"), e(7));
    for (const char* zero : {"SPSI2", "SPSI3", "EPSI2", "EPSI3", "FO2GAS2", "FO2GAS3", "XLOWBATT", "XLOWBATT2", "XLOWBATT3"})
        rows.setDive(QString::fromLatin1(zero), 0);
    rows.setDive(QStringLiteral("GAUGEDIVE"), false);
    // An air-integrated dive is one with a tank pressure at either end.
    const bool receiver = spsi > 0 || epsi > 0;
    rows.setDive(QStringLiteral("RECVON"), receiver);
    rows.setDive(QStringLiteral("TANK1ON"), receiver);

    const int step = interval(code);
    int E = 0, P = 0, count = 0, lastTlbg = 0;
    double depthSum = 0;
    bool ntimeFlag = false, atrmFlag = false, decomp = false;
    dao::Variant temp = 0;
    Walk w(sa, ea, start, G1RingFirst, in.ringEnd);
    for (; w.more(); w.next(8)) {
        uint8_t s[8];
        int sum = 0;
        for (int i = 0; i < 8; ++i) {
            s[i] = byteAt(image, w.line, w.offset + i);
            sum += s[i];
        }
        if (sum == 0)
            continue;
        int depth = s[3] + 256 * bit(s[5], 3);
        if (depth > mdepth)
            depth = mdepth;
        // T is the minute, b1's low nibble in hours plus the BCD minutes in b0. A slot whose
        // minute lies behind the running seconds E is skipped.
        const int T = (s[1] & 15) * 60 + bcdValue(s[0]);
        if (E / 60 > T)
            continue;
        // E is in seconds: a new minute jumps to 60 * T, and a repeated minute adds one interval.
        // With interval 15, minutes 1, 1, 1 give 60, 75, 90; codes 4 and above take 60 * T every
        // time.
        if (code >= 4) {
            E = 60 * T;
        } else if (T != P) {
            if (T > 0 && 60 * T != E)
                E = 60 * T;
        } else {
            E += step;
        }
        if (T > P)
            P = T;
        depthSum += depth;
        decoders::SampleRow r = beginRow(count + 1);
        r.set(Detail::DEPTH, depth);
        r.set(Detail::BTIME, E);
        const int tlbg = std::min(s[1] >> 4, in.barMax);
        r.set(Detail::TLBG, tlbg);
        r.set(Detail::O2BG, std::min(s[2] & 15, in.barMax));
        r.set(Detail::VARI, std::min(s[2] >> 4, 5));
        const int ntime = (s[5] & 7) * 256 + s[4];
        ntimeFlag = ntimeFlag || ntime > 0;
        r.set(Detail::NTIME, ntime);
        const int sdepth = ((s[5] >> 4) & 7) * 10;
        r.set(Detail::SDEPTH, sdepth);
        // A stop depth while the tissue bar is at barMax marks the dive as decompression.
        if (sdepth > 0 && tlbg == in.barMax)
            decomp = true;
        r.set(Detail::TEMP, s[6]);
        r.set(Detail::VSTATUS, s[7] & 15);
        const int atrm = s[7] >> 4;
        atrmFlag = atrmFlag || atrm > 0;
        r.set(Detail::ATRM, atrm);
        temp = int(s[6]);
        lastTlbg = tlbg;
        ++count;
        rows.samples.push_back(r);
    }
    // AVGDEPTH and BTIME1 need both stored samples and elapsed seconds.
    if (E > 0 && count > 0) {
        rows.setDive(QStringLiteral("AVGDEPTH"), depthSum / count);
        rows.setDive(QStringLiteral("BTIME1"), E);
    }
    rows.setDive(QStringLiteral("DECOMDIVE"), decomp ? 1 : 0);
    // BTIME holds whole minutes and is set only when there is at least one; the leftover seconds
    // go to CUSTDATA3.
    if (E / 60 > 0)
        rows.setDive(QStringLiteral("BTIME"), E / 60);
    rows.setDive(QStringLiteral("CUSTDATA3"), E % 60);
    // A dive whose last bar is 0 and that never showed a no-stop time or ATRM is stored as a gauge
    // dive.
    if (lastTlbg == 0 && !ntimeFlag && !atrmFlag) {
        rows.setDive(QStringLiteral("GAUGEDIVE"), true);
        rows.setDive(QStringLiteral("DATATYPE"), 17);
    }
    rows.temp = temp;
    return rows;
}

// Converts one second-generation dive on the same plan. Its sample layout differs, and model 6674
// keeps the bar, status and temperature in other bytes.
decoders::DiveRows convertG2(const QByteArray& image, const ConvertInput& in)
{
    using decoders::Detail;
    decoders::DiveRows rows;
    commonColumns(rows, in);
    const int sa = in.entry.SA, ea = in.entry.EA;
    const int h2 = ringNext(sa, G2RingFirst);
    const int start = ringNext(h2, G2RingFirst);
    const bool m6674 = in.modelCode == 6674;

    tissues(rows, image, sa, h2);
    rows.setDive(QStringLiteral("STIME"), decoders::timeText(byteAt(image, h2, 14), byteAt(image, h2, 13)));
    const int code = byteAt(image, h2, 15);
    rows.setDive(QStringLiteral("SNAPSHOT"), code);
    rows.snapshot = uint8_t(code);

    const auto e = [&](int k) { return byteAt(image, ea, k); };
    // The maximum depth is 12 bits, b1 times 16 over b0's high nibble, the same form as the
    // settings depth.
    const int mdepth = e(1) * 16 + (e(0) >> 4);
    rows.setDive(QStringLiteral("MDEPTH"), mdepth);
    rows.setDive(QStringLiteral("FO2"), e(6));
    for (const char* t : {"MINIMUM", "TEMP", "AIR", "SURFACE"})
        rows.setDive(QString::fromLatin1(t), e(7));
    // End record byte 14 equal to 0xEE marks a gauge dive.
    const bool gauge = e(14) == 0xEE;
    rows.setDive(QStringLiteral("GAUGEDIVE"), gauge);
    // A gauge dive is stored in gauge mode, as the other generations store it.
    if (gauge)
        rows.setDive(QStringLiteral("DATATYPE"), 17);
    rows.setDive(QStringLiteral("VIOLATION"), e(15) != 0 ? 1 : 0);
    for (const char* zero : {"FO2GAS2", "FO2GAS3", "EPSI", "EPSI2", "EPSI3", "RLOWBATT", "AIRCONSUMP", "XLOWBATT",
                             "XLOWBATT2", "XLOWBATT3"})
        rows.setDive(QString::fromLatin1(zero), 0);
    rows.setDive(QStringLiteral("RECVON"), false);

    const int step = interval(code);
    int E = 0, lastMin = 0, count = 0, vari = 0;
    double depthSum = 0;
    bool decomp = false;
    dao::Variant temp = 0;
    Walk w(sa, ea, start, G2RingFirst, in.ringEnd);
    for (; w.more(); w.next(8)) {
        uint8_t s[8];
        bool zero = true;
        for (int i = 0; i < 8; ++i) {
            s[i] = byteAt(image, w.line, w.offset + i);
            zero = zero && s[i] == 0;
        }
        if (zero)
            continue;
        // Depth is 9 bits: bit 0 of s3 over s2.
        int depth = (s[3] & 1) * 256 + s[2];
        if (depth > mdepth)
            depth = mdepth;
        const int T = (s[1] & 15) * 60 + s[0];
        // For timed codes, a sample whose minute is more than one away from the highest accepted
        // so far is dropped, so after minute 5 a minute of 8 or 3 is skipped. Since lastMin starts
        // at 0, a first sample past minute 1 is dropped too.
        if (code < 4 && (T > lastMin + 1 || T < lastMin - 1))
            continue;
        if (E / 60 > T)
            continue;
        // Below minute 91, timed codes step as in the first generation; from minute 91 on, or for
        // codes 4 and above, E is 60 * T.
        if (code < 4 && T < 91) {
            if (T == lastMin)
                E += step;
            else if (T > 0 && E != T * 60)
                E = T * 60;
        } else {
            E = T * 60;
        }
        if (T > lastMin)
            lastMin = T;
        depthSum += depth;
        decoders::SampleRow r = beginRow(count + 1);
        r.set(Detail::DEPTH, depth);
        r.set(Detail::BTIME, E);
        vari = std::min((s[3] & 15) >> 1, 3);
        r.set(Detail::VARI, vari);
        r.set(Detail::VSTATUS, m6674 ? s[7] : s[3] >> 4);
        r.set(Detail::NTIME, (s[5] & 15) * 256 + s[4]);
        const int sdepth = (s[5] >> 4) * 10;
        r.set(Detail::SDEPTH, sdepth);
        // Any stop depth marks decompression here; no bar test is made.
        if (sdepth > 0)
            decomp = true;
        if (m6674) {
            r.set(Detail::TLBG, s[3] >> 4);
            r.set(Detail::O2BG, 0);
        } else {
            r.set(Detail::TLBG, std::min(s[6] & 15, in.barMax));
            r.set(Detail::O2BG, std::min(std::min((s[6] >> 4) & 7, 5), in.barMax));
        }
        const int t = m6674 ? s[6] : s[7];
        r.set(Detail::TEMP, t);
        r.set(Detail::ATRM, 0);
        temp = t;
        ++count;
        rows.samples.push_back(r);
    }
    if (count > 0)
        rows.setDive(QStringLiteral("AVGDEPTH"), depthSum / count);
    rows.setDive(QStringLiteral("DECOMDIVE"), decomp ? 1 : 0);
    if (E / 60 > 0)
        rows.setDive(QStringLiteral("BTIME"), E / 60);
    rows.setDive(QStringLiteral("CUSTDATA3"), E % 60);
    // The dive's VARI is the last accepted sample's value, or 0 when there is none.
    rows.setDive(QStringLiteral("VARI"), vari);
    rows.temp = temp;
    return rows;
}

} // namespace legacy

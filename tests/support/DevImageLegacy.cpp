/*
 * Builds memory images of the first- and second-generation devices, and encodes the dive records
 * of model 6686, for tests. Each image line is 17 bytes: sixteen data bytes and their 8-bit sum,
 * so every writer goes through setLine or an equivalent that recomputes the sum. Free functions
 * pack values into settings lines and 8-byte sample slots, and LegacyBuilder composes them. Its
 * constructor blanks the index and sets empty-log pointers; each addDive lays header, sample and
 * end lines into the profile ring, writes the index entry from the dive's placed lines and moves
 * the line-4 pointers. placeUDive writes one 6686 dive into an image the caller owns, wrapping its
 * own ring.
 */
#include "tests/support/DevImageLegacy.h"

#include <algorithm>

namespace devsim {

namespace {

// Adds at most the first 16 bytes and keeps the low 8 bits of the total; sixteen bytes of 0xFF
// give 4080, stored as 0xF0.
quint8 sumOf(const QByteArray& sixteen)
{
    quint32 s = 0;
    for (int i = 0; i < 16 && i < sixteen.size(); ++i)
        s += quint8(sixteen[i]);
    return quint8(s);
}

// Packs the tens digit into the high nibble and the units into the low one, dropping hundreds: 45
// gives 0x45, 123 gives 0x23.
quint8 bcd(int v) { return quint8(((v / 10) % 10) * 16 + v % 10); }

// Keeps only the low byte of each value, so callers pass v and v >> 8 to lay out a 16-bit value
// low byte first.
QByteArray bytesOf(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b += char(v & 0xFF);
    return b;
}

} // namespace

// Starts with a blank identity and all-zero memory, whose zero sums already match their zero
// lines.
LegacyImage::LegacyImage()
    : identity(16, ' ')
    , interfaceText("KBCABLE 01")
    , memory(LegacyLineCount * 17, '\0')
{
}

void LegacyImage::setLine(int n, const QByteArray& sixteen)
{
    // Longer input is cut to 16 bytes and shorter input is padded with zeros, so the record always
    // keeps its 17-byte stride.
    const QByteArray data = sixteen.left(16).leftJustified(16, '\0');
    memory.replace(n * 17, 16, data);
    memory[n * 17 + 16] = char(sumOf(data));
}

QByteArray g1SettingsLine(const LegacySettings& s)
{
    QByteArray b(16, '\0');
    // The depth is stored times 16, low byte first: maxDepth 130 gives 2080, bytes 0x20 and 0x08.
    const int depth = s.maxDepth * 16;
    b[0] = char(depth & 0xFF);
    b[1] = char((depth >> 8) & 0xFF);
    // The last two decimal digits go to byte 2 in BCD and the hundreds go plain to byte 3; edt 45
    // gives 0x45 and 0.
    b[2] = char(bcd(s.edt % 100));
    b[3] = char(s.edt / 100);
    b[4] = char(s.turnPsi & 0xFF);
    b[5] = char(s.turnPsi >> 8);
    b[6] = char(s.endPsi & 0xFF);
    b[7] = char(s.endPsi >> 8);
    // One bit per flag, so each flag is expected to be 0 or 1; a larger value spills into its
    // neighbours' bits.
    b[8] = char(s.hour | s.audible << 1 | s.receiver << 2 | s.units << 3 | s.fo2 << 4 | s.gauge << 5 | s.conserve << 6
                | s.water << 7);
    b[9] = char(s.maxNiBG);
    b[10] = char(bcd(s.dtr));
    b[11] = char(s.po2);
    b[12] = char(s.backlightByte);
    b[13] = char(s.safetyTime | s.safetyDepth << 4);
    b[14] = char(s.byte14);
    b[15] = char(s.sampleRate);
    return b;
}

QByteArray g2SettingsLine(const LegacySettings& s)
{
    // Only byte 8 differs from generation 1: bit 3 is always set, receiver, gauge and conserve are
    // not stored, and the remaining flags move to other bits.
    QByteArray b = g1SettingsLine(s);
    b[8] = char((s.byte8Low & 3) | s.water << 2 | 8 | s.hour << 4 | s.audible << 5 | s.fo2 << 6 | s.units << 7);
    return b;
}

QByteArray g1Slot(const LegacySample& s)
{
    QByteArray b(8, '\0');
    // Generation 1 stamps the minute within the hour in BCD and the whole hours in the low nibble
    // of byte 1; minute 75 gives 0x15 and 1.
    b[0] = char(bcd(s.minute % 60));
    b[1] = char((s.minute / 60 & 15) | (s.tlbg & 15) << 4);
    b[2] = char((s.o2bg & 15) | (s.vari & 15) << 4);
    b[3] = char(s.depth & 0xFF);
    b[4] = char(s.ntime & 0xFF);
    // Ntime keeps 11 bits and depth 9, their high bits packed here beside the stop depth in tens:
    // depth 300 puts 0x2C in byte 3 and sets bit 3 of this byte.
    b[5] = char((s.ntime >> 8 & 7) | (s.depth >> 8 & 1) << 3 | (s.sdepth / 10 & 7) << 4);
    b[6] = char(s.temp);
    b[7] = char((s.vstatus & 15) | (s.atrm & 15) << 4);
    return b;
}

QByteArray g2Slot(const LegacySample& s, int modelCode)
{
    QByteArray b(8, '\0');
    // Unlike generation 1, the minute is stored in binary.
    b[0] = char(s.minute % 60);
    b[1] = char(s.minute / 60 & 15);
    b[2] = char(s.depth & 0xFF);
    // Model 6674 keeps tlbg in the high nibble of byte 3 and writes temp and vstatus whole into
    // bytes 6 and 7; the other models put vstatus here and share byte 6 between tlbg and o2bg.
    const int high = modelCode == 6674 ? s.tlbg : s.vstatus;
    b[3] = char((s.depth >> 8 & 1) | (s.vari & 7) << 1 | (high & 15) << 4);
    b[4] = char(s.ntime & 0xFF);
    b[5] = char((s.ntime >> 8 & 15) | (s.sdepth / 10 & 15) << 4);
    if (modelCode == 6674) {
        b[6] = char(s.temp);
        b[7] = char(s.vstatus);
    } else {
        b[6] = char((s.tlbg & 15) | (s.o2bg & 7) << 4);
        b[7] = char(s.temp);
    }
    return b;
}

LegacyDive plainLegacyDive(int generation, int modelCode, int samples, int maxDepth, int sampleCode)
{
    // Seconds per sample, indexed by the low two bits of sampleCode.
    static const int interval[] = {2, 15, 30, 60};
    LegacyDive d;
    d.sampleCode = sampleCode;
    d.maxDepth = maxDepth;
    // Only generation 1 records tank pressures in the dive.
    d.startPsi = generation == 1 ? 3000 : 0;
    d.endPsi = generation == 1 ? 700 : 0;
    for (int i = 0; i < samples; ++i) {
        LegacySample s;
        // Stamps count whole elapsed minutes: at 15 s per sample, the fourth sample (i = 3) is 60
        // s in and gets minute 1.
        const int elapsed = (i + 1) * interval[sampleCode & 3];
        s.minute = elapsed / 60;
        const int half = std::max(1, samples / 2);
        // Depth rises linearly over the first half and falls over the rest: 20 samples to 60 give
        // 6, 12 ... 60, 60, 54 ... 6. With an odd count the fall starts above maxDepth (with 5
        // samples the third computes 1.5 times it), hence the clamp on the next line.
        s.depth = std::max(1, maxDepth * (i < half ? i + 1 : samples - i) / half);
        s.depth = std::min(s.depth, maxDepth);
        s.ntime = 99;
        // Temperatures cycle 70, 69, 68.
        s.temp = 70 - i % 3;
        d.samples.push_back(generation == 1 ? g1Slot(s) : g2Slot(s, modelCode));
    }
    return d;
}

LegacyBuilder::LegacyBuilder(int generation, int modelCode)
    : generation_(generation)
    , model_(modelCode)
    , nextLine_(generation == 1 ? 68 : 96)
{
    // Sixty-four slots share 32 index lines, two per line, so each line is written twice; the
    // whole index ring starts filled with 0xFF.
    for (int slot = 0; slot < 64; ++slot)
        image_.setLine(indexFirst() + slot / 2, QByteArray(16, char(0xFF)));
    identity(legacyIdentity(modelCode));
    // An empty log: both pointers on one slot (the last line's for generation 1).
    if (generation == 1)
        pointers(67 * 16, 67 * 16);
    else
        pointers(64 * 16, 64 * 16);
}

LegacyBuilder& LegacyBuilder::identity(const QString& text)
{
    image_.identity = text.toLatin1().left(16).leftJustified(16, ' ');
    return *this;
}

LegacyBuilder& LegacyBuilder::serialNumber(int sixDigits)
{
    QByteArray l = image_.line(0);
    // Splits six digits into three pairs: 123456 gives 12, 34 and 56; 12345 gives 1, 23 and 45.
    const int a = sixDigits / 10000, b = sixDigits / 100 % 100, c = sixDigits % 100;
    if (generation_ == 1) {
        l[10] = char(bcd(a));
        l[11] = char(bcd(b));
        l[12] = char(bcd(c));
    } else {
        l[11] = char(a);
        l[12] = char(b);
        l[13] = char(c);
    }
    image_.setLine(0, l);
    return *this;
}

LegacyBuilder& LegacyBuilder::settings(const LegacySettings& s)
{
    image_.setLine(5, generation_ == 1 ? g1SettingsLine(s) : g2SettingsLine(s));
    return *this;
}

LegacyBuilder& LegacyBuilder::transmitter(int sixDigits)
{
    // The same BCD pairs as the generation-1 serial number, whatever the generation.
    return rawBytes(6, 13, bytesOf({bcd(sixDigits / 10000), bcd(sixDigits / 100 % 100), bcd(sixDigits % 100)}));
}

LegacyBuilder& LegacyBuilder::line(int n, const QByteArray& data)
{
    image_.setLine(n, data);
    return *this;
}

LegacyBuilder& LegacyBuilder::rawBytes(int n, int offset, const QByteArray& data)
{
    // Overlaying the whole line and writing it back through setLine recomputes the sum; any bytes
    // pushed past 16 are dropped there.
    QByteArray l = image_.line(n);
    l.replace(offset, data.size(), data);
    image_.setLine(n, l);
    return *this;
}

LegacyBuilder& LegacyBuilder::pointers(int firstAddr, int lastAddr)
{
    return rawBytes(4, 4, bytesOf({firstAddr, firstAddr >> 8, lastAddr, lastAddr >> 8}));
}

QByteArray LegacyBuilder::entryBytes(const LegacyDive& d) const
{
    QByteArray b(8, '\0');
    const int month = d.date.month(), day = d.date.day();
    if (generation_ == 1) {
        const int h = d.time.hour();
        const bool pm = h >= 12;
        // Hours are kept on a 12-hour clock with the PM flag in bit 7: 14:05 gives 0x82, and
        // midnight gives 0x12 with no flag.
        const int h12 = h % 12 == 0 ? 12 : h % 12;
        b[0] = char(bcd(d.time.minute()));
        b[1] = char((pm ? 0x80 : 0) | (h12 / 10) << 4 | h12 % 10);
        b[2] = char(bcd(d.number));
        // Day is BCD by hand, and month sits in the high nibble of byte 4.
        b[3] = char((day / 10) << 4 | day % 10);
        b[4] = char(month << 4);
        // Both lines are 12-bit: sa fills byte 5 and the low nibble of byte 6, while ea has its
        // low nibble in byte 6's high nibble and bits 4..11 in byte 7.
        b[5] = char(d.sa & 0xFF);
        b[6] = char((d.sa >> 8 & 15) | (d.ea & 15) << 4);
        b[7] = char(d.ea >> 4);
    } else {
        // The year is kept as an offset from a base that depends on the model: 2005 gives 3 on
        // model 6674, 2 on 6675 or 6676, and 5 otherwise.
        const int base = model_ == 6674 ? 2002 : (model_ == 6675 || model_ == 6676) ? 2003 : 2000;
        const int off = d.date.year() - base;
        b[0] = char(d.number);
        // Day takes bits 0..4 of byte 1 and the offset's bits 4..6 take bits 5..7; the offset's
        // low nibble goes to byte 5.
        b[1] = char(day | (off >> 4 & 7) << 5);
        b[2] = char(d.time.minute());
        b[3] = char(d.time.hour());
        b[4] = char(d.sa & 0xFF);
        b[5] = char((d.sa >> 8 & 15) | (off & 15) << 4);
        b[6] = char(d.ea & 0xFF);
        b[7] = char((d.ea >> 8 & 15) | month << 4);
    }
    return b;
}

void LegacyBuilder::updatePointers()
{
    const auto addr = [&](int slot) {
        // Normalises any slot count into 0..63, including -1 before the first dive, which becomes
        // slot 63.
        slot = ((slot % 64) + 64) % 64;
        // Odd slots sit in the second half of their line: generation 1 slot 1 gives 36 * 16 + 8 =
        // 584.
        return slotLine(generation_, slot) * 16 + (slot % 2) * 8;
    };
    // Generation 1 points at its newest entry, generation 2 past it.
    pointers(addr(firstSlot_), addr(generation_ == 1 ? nextSlot_ - 1 : nextSlot_));
}

LegacyDive LegacyBuilder::addDive(LegacyDive d)
{
    // The dive starts where the previous one ended; each following line comes from ringNext, so a
    // dive may wrap from 2047 to the ring's first line.
    const int sa = nextLine_;
    int l = sa;
    // Header line 1: tissue values.
    QByteArray h1(16, '\0');
    for (int k = 0; k < 8; ++k) {
        h1[2 * k] = char(10 + k);
        h1[2 * k + 1] = char(128);
    }
    image_.setLine(l, h1);
    l = ringNext(l);
    QByteArray h2(16, '\0');
    h2[0] = 18;
    h2[1] = 64;
    h2[2] = 19;
    h2[4] = 0x10;
    h2[5] = 0x02;
    h2[6] = 0x05;
    h2[7] = 0x01;
    if (generation_ == 1) {
        // Generation 1 keeps the year's units in the high nibble of byte 10 and two bits of its
        // tens in the top of byte 11: 2005 gives 0x50 and 0.
        const int y = d.date.year() - 2000;
        h2[10] = char((y % 10) << 4);
        h2[11] = char((y / 10 & 3) << 6);
        h2[12] = char(bcd(d.siMinutes));
        h2[13] = char(bcd(d.siHours));
        // Pressure is halved into 12 bits beside the sample code: 3000 psi gives 1500, bytes 0xDC
        // and 0x05, plus the code shifted into the high nibble.
        const int p = d.startPsi / 2;
        h2[14] = char(p & 0xFF);
        h2[15] = char((p >> 8 & 15) | (d.sampleCode & 15) << 4);
    } else {
        h2[13] = char(bcd(d.siMinutes));
        h2[14] = char(bcd(d.siHours));
        h2[15] = char(d.sampleCode);
    }
    image_.setLine(l, h2);
    for (size_t i = 0; i < d.samples.size(); i += 2) {
        l = ringNext(l);
        QByteArray data = d.samples[i];
        data += i + 1 < d.samples.size() ? d.samples[i + 1] : QByteArray(8, '\0');
        image_.setLine(l, data);
    }
    l = ringNext(l);
    QByteArray end(16, '\0');
    if (generation_ == 1) {
        end[0] = char(d.maxDepth & 0xFF);
        // Generation 1 holds depth in 9 bits, with the violation flag in bit 3 of byte 1.
        end[1] = char((d.maxDepth >> 8 & 1) | (d.violation ? 8 : 0));
        end[3] = char(d.fo2);
        end[4] = char(d.temp);
        const int p = d.endPsi / 2;
        end[5] = char(p & 0xFF);
        end[6] = char(p >> 8 & 15);
        end[8] = char(0xBA);
        end[9] = char(0xDC);
        end[10] = char(0xFE);
    } else {
        // Generation 2 holds maxDepth in 12 bits starting at the high nibble of byte 0: 90 gives
        // 0xA0 and 0x05.
        end[0] = char((d.maxDepth & 15) << 4);
        end[1] = char(d.maxDepth >> 4);
        end[6] = char(d.fo2);
        end[7] = char(d.temp);
        if (model_ == 6674) {
            end[8] = char(0xAB);
            end[9] = char(0xCD);
            end[10] = char(0xEF);
            end[11] = char(0xEE);
            end[14] = char(d.gauge ? 0xEE : 0);
        } else {
            end[12] = char(0xAB);
            end[13] = char(0xCD);
            end[14] = char(d.gauge ? 0xEE : 0xEF);
        }
        end[15] = char(d.violation ? 1 : 0);
    }
    image_.setLine(l, end);
    // sa and ea must be set before entryBytes, which encodes them into the index entry.
    d.sa = sa;
    d.ea = l;
    nextLine_ = ringNext(l);

    // The entry goes to the next index slot, wrapping after 64, in its half of the slot's line.
    const int slot = nextSlot_ % 64;
    rawBytes(slotLine(generation_, slot), (slot % 2) * 8, entryBytes(d));
    ++nextSlot_;
    ++placed_;
    updatePointers();
    dives_.push_back(d);
    return d;
}

QString legacyIdentity(int modelCode)
{
    switch (modelCode) {
    case 6585: return QStringLiteral("TOLMA 2A 256K");
    case 6590: return QStringLiteral("GANDRIX 3B 256");
    case 6669: return QStringLiteral("ZYPRO 1C  256");
    case 6674: return QStringLiteral("ZUL 150 2B 256");
    case 6680: return QStringLiteral("ZUL 180 4D 256");
    case 6675: return QStringLiteral("ZUL 200 1E 256");
    case 6676: return QStringLiteral("ZUL 250 2F 256");
    default: return QStringLiteral("UNKNOWN");
    }
}

LegacyImage legacyDemoImage(int generation)
{
    const int model = generation == 1 ? 6590 : 6674;
    LegacyBuilder b(generation, model);
    b.serialNumber(12345);
    LegacySettings s;
    s.maxDepth = 130;
    s.edt = 45;
    s.turnPsi = 1500;
    s.endPsi = 500;
    s.dtr = 5;
    s.po2 = 14;
    s.sampleRate = 1;
    b.settings(s);
    LegacyDive d = plainLegacyDive(generation, model, 20, 60);
    d.date = QDate(2005, 6, 15);
    b.addDive(d);
    d = plainLegacyDive(generation, model, 30, 90);
    d.date = QDate(2005, 6, 16);
    d.time = QTime(14, 5);
    d.number = 2;
    b.addDive(d);
    return b.build();
}

QByteArray uSampleSlot(const USample& s)
{
    QByteArray b(8, '\0');
    // Bit 7 carries the rising flag above tlbg and three bits of o2bg.
    b[0] = char((s.tlbg & 15) | (s.o2bg & 7) << 4 | (s.rising ? 0x80 : 0));
    b[1] = char(s.pressureDrop & 0xFF);
    // Depth keeps 9 bits: its low nibble shares byte 2 with sixteenths, and bits 4..8 fill byte
    // 3's low five bits; depth 100 gives 4 and 6 there.
    b[2] = char((s.sixteenths & 15) | (s.depth & 15) << 4);
    b[3] = char((s.depth >> 4 & 0x1F) | (s.vari & 7) << 5);
    b[4] = char(s.ntime & 0xFF);
    b[5] = char((s.ntime >> 8 & 15) | (s.sdepth / 10 & 7) << 4 | (s.lostLink ? 0x80 : 0));
    b[6] = char(s.airTime & 0xFF);
    // Air time keeps 10 bits, its top two here under tempStep and vstatus.
    b[7] = char((s.airTime >> 8 & 3) | (s.tempStep & 3) << 2 | (s.vstatus & 15) << 4);
    return b;
}

QByteArray uPressureSlot(int psi)
{
    QByteArray b(8, '\0');
    b[0] = char(0xBB);
    // The pressure is 16 bits, low byte first in bytes 4 and 5.
    b[4] = char(psi & 0xFF);
    b[5] = char(psi >> 8 & 0xFF);
    return b;
}

QByteArray uSwitchSlot(int tank, bool lostLink, int oldPsi, int newPsi, int gasPercent, int depth)
{
    // Both pressures are halved to 12 bits and their high nibbles share byte 4, old above new:
    // 3000 psi gives 1500 = 0x5DC, so 0xDC goes in byte 3 and 5 in byte 4's high nibble.
    const int o = oldPsi / 2, n = newPsi / 2;
    QByteArray b(8, '\0');
    b[0] = char(0xAA);
    b[1] = char((tank & 3) | (lostLink ? 8 : 0));
    b[3] = char(o & 0xFF);
    b[4] = char((o >> 8 & 15) << 4 | (n >> 8 & 15));
    b[5] = char(n & 0xFF);
    // Gas percent keeps 7 bits and depth 9, with depth's top bit in bit 7 here.
    b[6] = char((gasPercent & 0x7F) | (depth >> 8 & 1) << 7);
    b[7] = char(depth & 0xFF);
    return b;
}

QByteArray uFreeSlot(int depth, int sixteenths, int ntime, int tlbg)
{
    QByteArray b(4, '\0');
    // Free-dive depth keeps 12 bits: its low nibble sits beside sixteenths and bits 4..11 go in
    // byte 1.
    b[0] = char((sixteenths & 15) | (depth & 15) << 4);
    b[1] = char(depth >> 4 & 0xFF);
    b[2] = char(ntime & 0xFF);
    b[3] = char((ntime >> 8 & 7) | (tlbg & 15) << 4);
    return b;
}

int placeUDive(QByteArray& image, int sa, const UDiveLines& dive, bool freeDive)
{
    // Maps a line past the ring's end back to its start: 4064 becomes 164, and 4066 becomes 166.
    const auto fold = [](int line) { return line > 4063 ? line - 4063 + 163 : line; };
    const auto put = [&](int line, const QByteArray& data) {
        // Same padding and 8-bit sum as LegacyImage::setLine, applied to the caller's image.
        const QByteArray sixteen = data.left(16).leftJustified(16, '\0');
        image.replace(line * 17, 16, sixteen);
        quint32 s = 0;
        for (char c : sixteen)
            s += quint8(c);
        image[line * 17 + 16] = char(s % 256);
    };
    put(sa, dive.snapshot);
    // A free dive has no transmitter line, so its two tissue lines move up one and sa + 3 is
    // written as a zero line; the samples still start at sa + 4.
    if (freeDive) {
        put(fold(sa + 1), dive.tissue1);
        put(fold(sa + 2), dive.tissue2);
        put(fold(sa + 3), QByteArray());
    } else {
        put(fold(sa + 1), dive.transmitter);
        put(fold(sa + 2), dive.tissue1);
        put(fold(sa + 3), dive.tissue2);
    }
    int line = fold(sa + 4);
    QByteArray data;
    for (const QByteArray& slot : dive.samples) {
        data += slot;
        // Lines are flushed only when exactly 16 bytes are gathered: two 8-byte slots, or four
        // 4-byte free-dive slots.
        if (data.size() == 16) {
            put(line, data);
            data.clear();
            // Wraps directly from 4063 to 164: a normal dive at sa 4062 has its transmitter line
            // at 4063, its tissue lines at 164 and 165, and its samples from 166.
            line = line == 4063 ? 164 : line + 1;
        }
    }
    // A partial last line is zero-padded by put.
    if (!data.isEmpty()) {
        put(line, data);
        line = line == 4063 ? 164 : line + 1;
    }
    put(line, dive.end);
    return line;
}

} // namespace devsim

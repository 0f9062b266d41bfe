/*
 * Builds memory images of dive computers byte for byte for tests. Small encoders pack one group of
 * fields into a 16-byte line (header, tissue, start, transmitter or end record) or into an 8-, 4-
 * or 2-byte sample slot, and the *Dive functions put together a whole dive for each family as
 * DiveLines. ImageBuilder writes those lines at the next free ring line, recomputes the sum byte
 * after each line's sixteen data bytes, adds an index entry and rewrites the four pointers, so
 * sums and pointers stay consistent only when lines are written through the builder. Image holds a
 * 16-byte identity and LineCount lines of 17 bytes each, and saves and loads them as one file.
 */
#include "tests/support/DevImage.h"

#include <QFile>
#include <algorithm>

namespace devsim {

namespace {

// Two decimal digits packed into two nibbles: 45 becomes 0x45. Only values 0 to 99 round-trip.
quint8 bcd(int v) { return quint8((v / 10) * 16 + v % 10); }

// A line past RingLast continues at RingFirst, so RingLast + 1 becomes RingFirst; one wrap is
// handled.
int wrapLine(int n) { return n > RingLast ? n - RingLast - 1 + RingFirst : n; }

} // namespace

// Byte sum modulo 256: sixteen 0x11 bytes sum to 0x110, which gives 0x10.
quint8 lineSum(const QByteArray& sixteen)
{
    quint32 s = 0;
    for (char c : sixteen)
        s += quint8(c);
    return quint8(s & 0xFF);
}

// Sixteen blanks of identity, and LineCount lines of 16 data bytes plus one sum byte, all zero.
Image::Image()
    : identity(16, ' ')
    , memory(LineCount * 17, '\0')
{
}

bool Image::save(const QString& path) const
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The identity is forced to 16 bytes; true only when both writes are complete.
    return f.write(identity.left(16).leftJustified(16, ' ')) == 16 && f.write(memory) == memory.size();
}

bool Image::load(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    // A file of any other size is refused and leaves the image unchanged.
    if (all.size() != 16 + LineCount * 17)
        return false;
    identity = all.left(16);
    memory = all.mid(16);
    return true;
}

QByteArray encodeEntry(const DiveEntry& e, Group group)
{
    QByteArray b(8, '\0');
    const int hour24 = e.time.hour();
    const bool pm = hour24 >= 12;
    int hour12 = hour24 % 12;
    if (hour12 == 0)
        hour12 = 12;
    // A 12-hour BCD hour, with 0x80 for the afternoon: 14:05 gives 0x82, and midnight's hour 0
    // becomes 12, giving 0x12.
    const quint8 hourBits = quint8((pm ? 0x80 : 0) | ((hour12 / 10) << 4) | (hour12 % 10));
    const int year = e.date.year() - 2000;
    const int day = e.date.day();
    const int month = e.date.month();
    // Group A: BCD minute, mode 1 or 2 as bit 5 or bit 6 of byte 1, and dive number tens in four
    // bits for mode 2 and three otherwise. The year's tens share byte 3 with the BCD day, and
    // month and year's units share byte 4, so 5 December 2009 gives 0x05 and 0xC9. sa and ea take
    // twelve bits each across bytes 5 to 7.
    if (group == Group::A) {
        b[0] = char(bcd(e.time.minute()));
        quint8 e1 = hourBits;
        if (e.mode == 2)
            e1 |= 0x40;
        else if (e.mode == 1)
            e1 |= 0x20;
        b[1] = char(e1);
        const int tens = e.number / 10;
        b[2] = char((e.reset ? 0x80 : 0) | ((e.mode == 2 ? tens & 0x0F : tens & 0x07) << 4) | (e.number % 10));
        b[3] = char((((year / 10) & 0x03) << 6) | bcd(day));
        b[4] = char((month << 4) | (year % 10));
        b[5] = char(e.sa & 0xFF);
        b[6] = char(((e.sa >> 8) & 0x0F) | ((e.ea & 0x0F) << 4));
        b[7] = char((e.ea >> 4) & 0xFF);
    } else {
        // Group B: minute tens in three bits and the mode in two bits at bit 5. Day bit 4 goes to
        // bit 7 of byte 3, beside a seven-bit year, and the day's low nibble goes to byte 5; the
        // 14th gives byte 3 = 0x0A for 2010 and 0xE in byte 5's high nibble. sa and ea keep their
        // high nibbles in bytes 5 and 7.
        b[0] = char((((e.time.minute() / 10) & 0x07) << 4) | (e.time.minute() % 10));
        b[1] = char(hourBits | ((e.mode & 0x03) << 5));
        b[2] = char((e.reset ? 0x80 : 0) | (((e.number / 10) & 0x07) << 4) | (e.number % 10));
        b[3] = char(((day >> 4) & 1) << 7 | (year & 0x7F));
        b[4] = char(e.sa & 0xFF);
        b[5] = char(((day & 0x0F) << 4) | ((e.sa >> 8) & 0x0F));
        b[6] = char(e.ea & 0xFF);
        b[7] = char((month << 4) | ((e.ea >> 8) & 0x0F));
    }
    return b;
}

namespace {

void putTwelveBit(QByteArray& b, int at, int v)
{
    // The low nibble goes into the high half of the first byte and the next eight bits into the
    // second byte: 130 (0x82) becomes 20 08. Bits above the twelfth are lost.
    b[at] = char((v & 15) << 4);
    b[at + 1] = char((v >> 4) & 0xFF);
}

void putSixteenBit(QByteArray& b, int at, int v)
{
    // Low byte first: 1,000 (0x03E8) becomes E8 03.
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}

QByteArray headerCommon(const HeaderValues& v)
{
    // Holds the fields every header layout shares; bytes 0 to 7 and 14 are left for the caller.
    QByteArray b(16, '\0');
    b[8] = char((v.hour24 & 1) | (v.audibleAlarm & 1) << 1 | (v.receiver & 1) << 2 | (v.metric ? 8 : 0)
                | (v.fo2 & 1) << 4 | (v.bit5 & 1) << 5 | (v.conserve & 1) << 6 | (v.water & 1) << 7);
    b[9] = char(v.maxNiBG & 15);
    b[10] = char(bcd(v.dtr));
    b[11] = char(v.po2);
    b[12] = char(v.backlight);
    b[13] = char((v.safetyDepthCode & 15) << 4 | (v.safetyTime & 15));
    b[15] = char(v.sampleCode);
    return b;
}

// Whole part and hundredths as a byte pair the decoder reads back exactly.
void putTissue(QByteArray& b, int at, double n)
{
    const int whole = int(n);
    // The fraction is rounded to hundredths and then turned into 256ths, rounding up: 3.25 gives
    // 25 hundredths and (6,400 + 99) / 100 = 64, so the bytes are 03 40.
    const int hundredths = int((n - whole) * 100 + 0.5);
    b[at] = char(whole);
    b[at + 1] = char((hundredths * 256 + 99) / 100);
}

} // namespace

QByteArray normalHeader(const HeaderValues& v)
{
    QByteArray b = headerCommon(v);
    putTwelveBit(b, 0, v.maxDepth);
    // The EDT's last two digits in BCD, then its hundreds in a nibble: 100 gives 00 and 01.
    b[2] = char(bcd(v.edt % 100));
    b[3] = char((v.edt / 100) & 15);
    // Pressures are twelve bits on metric headers and sixteen bits otherwise.
    if (v.metric) {
        putTwelveBit(b, 4, v.turnPsi);
        putTwelveBit(b, 6, v.endPsi);
    } else {
        putSixteenBit(b, 4, v.turnPsi);
        putSixteenBit(b, 6, v.endPsi);
    }
    b[14] = char((v.dates ? 0x20 : 0) | (v.tmt23 ? 1 : 0));
    return b;
}

QByteArray freeHeader(const HeaderValues& v)
{
    QByteArray b = headerCommon(v);
    const int depths[3] = {v.maxDepth, v.maxDepth2, v.maxDepth3};
    for (int n = 0; n < 3; ++n) {
        // Unlike the normal header, depths are sixteen bits when metric and twelve otherwise; the
        // three alarm depths sit at bytes 0, 2 and 4.
        if (v.metric)
            putSixteenBit(b, 2 * n, depths[n]);
        else
            putTwelveBit(b, 2 * n, depths[n]);
    }
    b[14] = char((v.depthAlarm[0] ? 2 : 0) | (v.depthAlarm[1] ? 4 : 0) | (v.depthAlarm[2] ? 8 : 0));
    return b;
}

QByteArray tissueLine1(const TissueValues& v)
{
    QByteArray b(16, '\0');
    // Eight tissue values in byte pairs fill the line.
    for (int n = 0; n < 8; ++n)
        putTissue(b, 2 * n, v.n[n]);
    return b;
}

QByteArray tissueLine2(const TissueValues& v)
{
    QByteArray b(16, '\0');
    putTissue(b, 0, v.n[8]);
    putTissue(b, 2, v.n[9]);
    // otud and otus are split into the low four bits and the rest: 37 becomes 5 and 2.
    b[4] = char(v.otud % 16);
    b[5] = char(v.otud / 16);
    b[6] = char(v.otus % 16);
    b[7] = char(v.otus / 16);
    b[8] = char(bcd(v.siMinutes));
    b[9] = char(bcd(v.siHours));
    b[12] = char(v.fo2);
    b[15] = char(v.startTemp);
    return b;
}

QByteArray ordinarySlot(const SampleValues& v)
{
    QByteArray b(8, '\0');
    b[0] = char((v.o2bg & 7) << 4 | (v.tlbg & 15));
    b[1] = char(v.vari & 15);
    // Depth takes nine bits, its low nibble in byte 2 and the next five bits in byte 3; 66 (0x42)
    // gives a 2 in the high half of byte 2 and a 4 in byte 3.
    b[2] = char((v.depth & 15) << 4 | (v.sixteenths & 15));
    b[3] = char((v.depth >> 4) & 31);
    b[4] = char(v.ntime & 0xFF);
    // sdepth is stored in tens; ntime takes twelve bits, its high nibble in byte 5.
    b[5] = char(((v.sdepth / 10) & 7) << 4 | ((v.ntime >> 8) & 15));
    b[6] = char(v.temp);
    b[7] = char(v.vstatus);
    return b;
}

QByteArray switchSlot(int tank, int gasPercent, int depth)
{
    QByteArray b(8, '\0');
    b[0] = char(0xAA);
    b[1] = char(tank & 3);
    // Depth takes nine bits here: its bit 8 in bit 7 of byte 6 beside the gas percent, and the low
    // eight bits in byte 7.
    b[6] = char(((depth >> 8) & 1) << 7 | (gasPercent & 127));
    b[7] = char(depth & 0xFF);
    return b;
}

QByteArray freeSlot(int depth, int sixteenths, int ntime, int tlbg)
{
    // A four-byte slot: twelve-bit depth and ten-bit ntime, with ntime's top two bits in byte 3.
    QByteArray b(4, '\0');
    b[0] = char((depth & 15) << 4 | (sixteenths & 15));
    b[1] = char((depth >> 4) & 0xFF);
    b[2] = char(ntime & 0xFF);
    b[3] = char((tlbg & 15) << 4 | ((ntime >> 8) & 3));
    return b;
}

QByteArray endRecord(const EndValues& v)
{
    QByteArray b(16, '\0');
    // Minutes are split into BCD minutes of the hour and hours in byte 1's low nibble: 125 minutes
    // gives 0x05 and 0x02.
    b[0] = char(bcd(v.minutes % 60));
    b[1] = char((v.violation ? 0x80 : 0) | ((v.minutes / 60) & 15));
    b[2] = char(bcd(v.seconds));
    b[4] = char((v.maxDepth & 15) << 4 | (v.tdepth & 15));
    b[5] = char((v.maxDepth >> 4) & 0xFF);
    b[6] = char(v.temp);
    b[7] = char((v.vari & 15) << 4);
    b[8] = char(v.custData1);
    b[9] = char(v.custData2);
    b[10] = char(v.decompression ? 0x80 : 0);
    return b;
}

DiveLines plainDive(int mode, int samples, int maxDepth)
{
    const bool freeDive = mode == 2;
    HeaderValues h;
    h.maxDepth = 130;
    h.edt = 100;
    h.turnPsi = 1000;
    h.endPsi = 500;
    h.maxNiBG = 4;
    h.dtr = 20;
    h.po2 = 140;
    h.backlight = 2;
    h.safetyTime = 1;
    h.sampleCode = 0;
    TissueValues t;
    for (int n = 0; n < 10; ++n)
        t.n[n] = n + 0.25;
    t.siHours = 1;
    t.siMinutes = 30;
    t.fo2 = 32;
    t.startTemp = 80;
    DiveLines lines;
    lines.header = freeDive ? freeHeader(h) : normalHeader(h);
    lines.line1 = tissueLine1(t);
    lines.line2 = tissueLine2(t);
    // half is at least 1, so fewer than two samples cannot divide by zero.
    const int half = std::max(1, samples / 2);
    for (int i = 0; i < samples; ++i) {
        // Depth climbs and falls back symmetrically, floored at 1 and capped at maxDepth: with 80
        // samples and 66 feet, half is 40, so sample 0 is 66 / 40 = 1, sample 39 is 66, and sample
        // 79 is 1 again.
        const int depth = std::max(1, maxDepth * std::min(i + 1, samples - i) / half);
        if (freeDive) {
            lines.samples.push_back(freeSlot(std::min(depth, maxDepth), i % 16, i % 1000, 1));
        } else {
            SampleValues v;
            v.depth = std::min(depth, maxDepth);
            v.sixteenths = i % 16;
            v.tlbg = i % 4;
            v.o2bg = 1;
            v.vari = i % 3;
            v.ntime = 99 - i % 90;
            v.temp = 78 - i % 3;
            lines.samples.push_back(ordinarySlot(v));
        }
    }
    // Two seconds per sample on normal dives and one on free dives: 80 samples give 2 minutes 40
    // seconds.
    const int seconds = samples * (freeDive ? 1 : 2);
    EndValues e;
    e.minutes = seconds / 60;
    e.seconds = seconds % 60;
    e.maxDepth = maxDepth;
    e.temp = 76;
    e.vari = 1;
    lines.end = endRecord(e);
    return lines;
}

namespace {

// The bytes SELLIX shares with the header of 6865 and 6787: bit 2 of byte 8
// is DATES there, and byte 14 holds the depth and EDT alarms and DATES' 16.
HeaderValues asHeaderValues(const SellixHeader& v)
{
    HeaderValues h;
    h.metric = v.metric;
    h.hour24 = v.hour24;
    h.audibleAlarm = v.audibleAlarm;
    h.receiver = v.dates;
    h.fo2 = v.fo2;
    h.bit5 = v.bit5;
    h.conserve = v.conserve;
    h.water = v.water;
    h.maxDepth = v.maxDepth;
    h.maxDepth2 = v.maxDepth2;
    h.maxDepth3 = v.maxDepth3;
    h.edt = v.edt;
    h.turnPsi = v.turnPsi;
    h.endPsi = v.endPsi;
    h.maxNiBG = v.maxNiBG;
    h.dtr = v.dtr;
    h.po2 = v.po2;
    h.backlight = v.backlight;
    h.safetyTime = v.safetyTime;
    h.safetyDepthCode = v.safetyDepthCode;
    h.sampleCode = v.sampleCode;
    return h;
}

void putSellixAlarms(QByteArray& b, const SellixHeader& v)
{
    // Replaces the plain header's byte 14 whole.
    b[14] = char((v.depthAlarm[0] ? 2 : 0) | (v.depthAlarm[1] ? 4 : 0) | (v.depthAlarm[2] ? 8 : 0)
                 | (v.edtAlarm ? 0x10 : 0) | (v.dates16 ? 0x20 : 0));
}

void putBcd6(QByteArray& b, int at, int v)
{
    // Six digits as three BCD bytes: 123456 becomes 12 34 56.
    b[at] = char(bcd(v / 10000 % 100));
    b[at + 1] = char(bcd(v / 100 % 100));
    b[at + 2] = char(bcd(v % 100));
}

} // namespace

QByteArray sellixNormalHeader(const SellixHeader& v)
{
    QByteArray b = normalHeader(asHeaderValues(v));
    // Byte 12 carries the backlight nibble with two flags above it.
    b[12] = char((v.backlight & 15) | (v.noDeepStop6866 ? 0x10 : 0) | (v.ndl ? 0x20 : 0));
    putSellixAlarms(b, v);
    return b;
}

QByteArray sellixFreeHeader(const SellixHeader& v)
{
    QByteArray b = freeHeader(asHeaderValues(v));
    putSellixAlarms(b, v);
    return b;
}

QByteArray sellixTransmitterLine(const SellixTransmitters& v)
{
    QByteArray b(16, '\0');
    for (int n = 0; n < 3; ++n)
        putBcd6(b, 3 * n, v.tid[n]);
    b[9] = char(v.tankFlags);
    for (int n = 0; n < 3; ++n)
        b[13 + n] = char(v.po2[n]);
    return b;
}

QByteArray sellixTissueLine(const SellixStart& v) { return tissueLine1(v); }

QByteArray sellixStartLine(const SellixStart& v)
{
    QByteArray b = tissueLine2(v);
    // Start pressure in thirteen bits, low byte first: 3,000 (0x0BB8) gives B8 0B.
    b[10] = char(v.startPsi & 0xFF);
    b[11] = char((v.startPsi >> 8) & 0x1F);
    b[13] = char(v.fo2Gas2);
    b[14] = char(v.fo2Gas3);
    return b;
}

QByteArray sellixSample(const SellixSample& v, int model)
{
    QByteArray b(8, '\0');
    // Pressure is stored as a count of 5 psi in ten bits: 3,000 psi gives 600 (0x258), with its 2
    // in byte 0 and 0x58 in byte 1.
    const int count = v.pressure / 5;
    b[0] = char((v.lostLink ? 0x80 : 0) | (v.tlbg & 7) << 4 | ((count >> 8) & 3));
    b[1] = char(count & 0xFF);
    b[2] = char((v.depth & 15) << 4 | (v.sixteenths & 15));
    b[3] = char((v.vari & 7) << 5 | ((v.depth >> 4) & 31));
    b[4] = char(v.ntime & 0xFF);
    b[5] = char((v.vstatusHigh ? 0x80 : 0) | ((v.sdepth / 10) & 7) << 4 | (v.vstatusBit3 ? 8 : 0)
                | (v.tempDown ? 4 : 0) | ((v.ntime >> 8) & 3));
    b[6] = char(v.atrm & 0xFF);
    // Byte 7 depends on the model: 6866 packs o2bg, the temperature step and atrm's top two bits;
    // 6979 packs atrm's bit 8 with a seven-bit temperature; any other model gets the temperature
    // alone.
    if (model == 6866)
        b[7] = char((v.o2bg & 7) << 5 | (v.tempStep & 7) << 2 | ((v.atrm >> 8) & 3));
    else if (model == 6979)
        b[7] = char(((v.atrm >> 8) & 1) << 7 | (v.temp & 127));
    else
        b[7] = char(v.temp & 127);
    return b;
}

QByteArray sellixSwitch(int tank, int gasPercent, int depth, int sixteenths, int oldPsi, int newPsi)
{
    QByteArray b(8, '\0');
    b[0] = char(0xAA);
    b[1] = char(gasPercent & 127);
    b[2] = char((depth & 15) << 4 | (sixteenths & 15));
    b[3] = char((tank & 3) << 5 | ((depth >> 4) & 31));
    // Both pressures are sixteen bits, low byte first.
    putSixteenBit(b, 4, oldPsi);
    putSixteenBit(b, 6, newPsi);
    return b;
}

QByteArray sellixSurface(int minutes, int seconds)
{
    QByteArray b(8, '\0');
    // Only minutes and seconds in BCD follow the marker byte; the other five bytes stay zero.
    b[0] = char(0xBB);
    b[1] = char(bcd(minutes));
    b[2] = char(bcd(seconds));
    return b;
}

QByteArray sellixEnd(const SellixEnd& v, bool freeDive)
{
    QByteArray b(16, '\0');
    b[0] = char(bcd(v.minutes % 60));
    b[1] = char((v.violation ? 0x80 : 0) | ((v.minutes / 60) & 15));
    b[2] = char(bcd(v.seconds));
    b[4] = char((v.maxDepth & 15) << 4 | (v.tdepth & 15));
    // Free dives have no vari, and their bytes 8 and 9 hold the customer data in place of the
    // pressure.
    b[5] = char(((v.maxDepth >> 4) & 0x3F) | (freeDive ? 0 : (v.vari & 7) << 5));
    b[6] = char(v.temp);
    if (freeDive) {
        b[8] = char(v.custData1);
        b[9] = char(v.custData2);
    } else {
        b[8] = char(v.pressure & 0xFF);
        b[9] = char((v.pressure >> 8) & 0x1F);
        b[10] = char(v.batteries & 15);
        b[12] = char(v.decompression ? 0x80 : 0);
    }
    return b;
}

DiveLines sellixDive(int model, int mode, int samples, int maxDepth)
{
    const bool freeDive = mode == 2;
    SellixHeader h;
    h.maxDepth = 130;
    h.edt = 100;
    h.turnPsi = 1000;
    h.endPsi = 500;
    h.maxNiBG = 4;
    h.dtr = 20;
    h.po2 = 140;
    h.backlight = 2;
    h.safetyTime = 1;
    SellixTransmitters tx;
    tx.tid[0] = 123456;
    tx.tankFlags = 0x0C;   // tank 1 only
    tx.po2[0] = 140;
    SellixStart st;
    for (int n = 0; n < 10; ++n)
        st.n[n] = n + 0.25;
    st.siHours = 1;
    st.siMinutes = 30;
    st.startPsi = 3000;
    st.fo2 = 32;
    st.startTemp = 80;
    DiveLines lines;
    lines.header = freeDive ? sellixFreeHeader(h) : sellixNormalHeader(h);
    lines.line1 = sellixTransmitterLine(tx);
    lines.line2 = sellixTissueLine(st);
    lines.line3 = sellixStartLine(st);
    const int half = std::max(1, samples / 2);
    for (int i = 0; i < samples; ++i) {
        const int depth = std::min(maxDepth, std::max(1, maxDepth * std::min(i + 1, samples - i) / half));
        if (freeDive) {
            lines.samples.push_back(freeSlot(depth, i % 16, i % 1000, 1));
        } else {
            SellixSample v;
            v.depth = depth;
            v.sixteenths = i % 16;
            v.tlbg = i % 4;
            v.o2bg = 1;
            v.vari = i % 3;
            v.ntime = 99 - i % 90;
            // Pressure drops 5 psi per sample from 3,000, and the end record continues the drop:
            // 80 samples end at 2,600.
            v.pressure = 3000 - 5 * i;
            v.temp = 78 - i % 3;
            lines.samples.push_back(sellixSample(v, model));
        }
    }
    const int seconds = samples * (freeDive ? 1 : 2);
    SellixEnd e;
    e.minutes = seconds / 60;
    e.seconds = seconds % 60;
    e.maxDepth = maxDepth;
    e.temp = 76;
    e.vari = 2;   // bit 5 of byte 5 would also count as 512 ft
    e.pressure = 3000 - 5 * samples;
    lines.end = sellixEnd(e, freeDive);
    return lines;
}

QByteArray watchFreeHeader(const HeaderValues& v)
{
    QByteArray b = headerCommon(v);
    const int depths[3] = {v.maxDepth, v.maxDepth2, v.maxDepth3};
    // Depths are twelve bits whether metric or not.
    for (int n = 0; n < 3; ++n)
        putTwelveBit(b, 2 * n, depths[n]);
    b[14] = char((v.depthAlarm[0] ? 2 : 0) | (v.depthAlarm[1] ? 4 : 0) | (v.depthAlarm[2] ? 8 : 0));
    return b;
}

QByteArray watchTransmitterLine(const int tid[3], int tankFlags, const int buddy[2])
{
    QByteArray b(16, '\0');
    for (int n = 0; n < 3; ++n)
        putBcd6(b, 3 * n, tid[n]);
    b[9] = char(tankFlags);
    // Two buddy ids follow the three transmitter ids, all six-digit BCD.
    putBcd6(b, 10, buddy[0]);
    putBcd6(b, 13, buddy[1]);
    return b;
}

QByteArray watchStartLine(const SellixStart& v)
{
    QByteArray b = sellixStartLine(v);
    // Overwrites the thirteen-bit start pressure with all sixteen bits.
    putSixteenBit(b, 10, v.startPsi);
    return b;
}

QByteArray watchSample(const WatchSample& v)
{
    QByteArray b(8, '\0');
    // Unlike the ordinary slot, byte 1 is the whole drop value, and depth's high bits share byte 3
    // with vari.
    b[0] = char((v.colder ? 0x80 : 0) | (v.o2bg & 7) << 4 | (v.tlbg & 15));
    b[1] = char(v.drop);
    b[2] = char((v.depth & 15) << 4 | (v.sixteenths & 15));
    b[3] = char((v.vari & 7) << 5 | ((v.depth >> 4) & 31));
    b[4] = char(v.ntime & 0xFF);
    b[5] = char((v.lostLink ? 0x80 : 0) | ((v.sdepth / 10) & 7) << 4 | ((v.ntime >> 8) & 15));
    b[6] = char(v.atrm & 0xFF);
    b[7] = char((v.vstatus & 15) << 4 | (v.tempChange & 3) << 2 | ((v.atrm >> 8) & 3));
    return b;
}

QByteArray watchSwitch(int tank, bool lostLink, int gasPercent, int depth, int oldPsi, int newPsi)
{
    // Pressures are stored as counts of 2 psi in twelve bits each, with their high nibbles sharing
    // byte 3: 3,000 gives 1,500 (0x5DC), a 5 there and 0xDC in byte 7.
    const int oldCount = oldPsi / 2;
    const int newCount = newPsi / 2;
    QByteArray b(8, '\0');
    b[0] = char(0xAA);
    b[1] = char((tank & 3) | (lostLink ? 8 : 0));
    b[3] = char(((oldCount >> 8) & 15) << 4 | ((newCount >> 8) & 15));
    b[4] = char(newCount & 0xFF);
    b[5] = char(((depth >> 8) & 1) << 7 | (gasPercent & 127));
    b[6] = char(depth & 0xFF);
    b[7] = char(oldCount & 0xFF);
    return b;
}

QByteArray watchEnd(const WatchEnd& v)
{
    QByteArray b(16, '\0');
    b[0] = char(bcd(v.minutes % 60));
    b[1] = char((v.violation ? 0x80 : 0) | ((v.minutes / 60) & 15));
    b[2] = char(bcd(v.seconds));
    b[4] = char((v.maxDepth & 15) << 4 | (v.tdepth & 15));
    b[5] = char((v.maxDepth >> 4) & 0xFF);
    b[6] = char(v.temp);
    b[7] = char((v.vari & 15) << 4);
    putSixteenBit(b, 8, v.pressure);
    b[10] = char(v.batteries & 15);
    b[14] = char(v.decompression ? 0x80 : 0);
    return b;
}

DiveLines watchDive(int mode, int samples, int maxDepth)
{
    const bool freeDive = mode == 2;
    HeaderValues h;
    h.maxDepth = 130;
    h.edt = 100;
    h.turnPsi = 1000;
    h.endPsi = 500;
    h.dtr = 20;
    h.po2 = 140;
    h.backlight = 2;
    h.safetyTime = 1;
    const int tid[3] = {123456, 0, 0};
    const int buddy[2] = {0, 0};
    SellixStart st;
    for (int n = 0; n < 10; ++n)
        st.n[n] = n + 0.25;
    st.siHours = 1;
    st.siMinutes = 30;
    st.startPsi = 3000;
    st.fo2 = 32;
    st.startTemp = 80;
    DiveLines lines;
    lines.header = freeDive ? watchFreeHeader(h) : normalHeader(h);
    lines.line1 = watchTransmitterLine(tid, 0x0C, buddy);   // tank 1 only
    lines.line2 = tissueLine1(st);
    lines.line3 = watchStartLine(st);
    const int half = std::max(1, samples / 2);
    for (int i = 0; i < samples; ++i) {
        const int depth = std::min(maxDepth, std::max(1, maxDepth * std::min(i + 1, samples - i) / half));
        if (freeDive) {
            lines.samples.push_back(freeSlot(depth, i % 16, i % 1000, 1));
        } else {
            WatchSample v;
            v.depth = depth;
            v.sixteenths = i % 16;
            v.o2bg = 1;
            v.vari = i % 3;
            v.drop = 5;
            v.ntime = 99 - i % 90;
            v.vstatus = 1;
            lines.samples.push_back(watchSample(v));
        }
    }
    const int seconds = samples * (freeDive ? 1 : 2);
    WatchEnd e;
    e.minutes = seconds / 60;
    e.seconds = seconds % 60;
    e.maxDepth = maxDepth;
    e.temp = 76;
    e.vari = 1;
    // Free dives record no end pressure.
    e.pressure = freeDive ? 0 : 3000 - 5 * samples;
    lines.end = watchEnd(e);
    return lines;
}

QByteArray fdwStartRecord(int siHours, int siMinutes, int temp)
{
    QByteArray b(16, '\0');
    // Only the surface interval, in BCD, and the temperature are set; the rest of the line is
    // zero.
    b[8] = char(bcd(siMinutes));
    b[9] = char(bcd(siHours));
    b[15] = char(temp);
    return b;
}

QByteArray fdwSlot(int depth, int sixteenths)
{
    QByteArray b(2, '\0');
    // A two-byte slot with a twelve-bit depth.
    b[0] = char((depth & 15) << 4 | (sixteenths & 15));
    b[1] = char((depth >> 4) & 0xFF);
    return b;
}

DiveLines fdwDive(int samples, int maxDepth)
{
    HeaderValues h;
    h.maxDepth = 100;
    h.backlight = 2;
    DiveLines lines;
    lines.firstSampleLine = 2;
    lines.header = watchFreeHeader(h);
    lines.line1 = fdwStartRecord(1, 30, 80);
    const int half = std::max(1, samples / 2);
    for (int i = 0; i < samples; ++i)
        lines.samples.push_back(fdwSlot(std::min(maxDepth, std::max(1, maxDepth * std::min(i + 1, samples - i) / half)), 0));
    WatchEnd e;
    // Minutes are whole minutes of the sample count, with seconds left at zero.
    e.minutes = samples / 60;
    e.maxDepth = maxDepth;
    e.temp = 76;
    lines.end = watchEnd(e);
    return lines;
}

// Each line's sum is written, so every line of a fresh image, the pointer line included, carries a
// matching sum.
ImageBuilder::ImageBuilder(Group group)
    : group_(group)
{
    // An empty log: both index pointers on line 163, the profile pointers on
    // the ring's first line.
    pointers(IndexLast * 16, IndexLast * 16, RingFirst * 16, RingFirst * 16);
    for (int n = 0; n < LineCount; ++n)
        setSum(n);
}

ImageBuilder& ImageBuilder::identity(const QString& text)
{
    // Latin-1, cut or blank-padded to 16 characters.
    image_.identity = text.toLatin1().left(16).leftJustified(16, ' ');
    return *this;
}

ImageBuilder& ImageBuilder::serialNumber(int sixDigits)
{
    QByteArray b;
    b.append(char(bcd(sixDigits / 10000 % 100)));
    b.append(char(bcd(sixDigits / 100 % 100)));
    b.append(char(bcd(sixDigits % 100)));
    return bytes(0, 10, b);
}

ImageBuilder& ImageBuilder::line(int n, const QByteArray& data)
{
    // Data is cut or zero-padded to 16 bytes, and the line's sum is recomputed.
    image_.memory.replace(n * 17, 16, data.left(16).leftJustified(16, '\0'));
    setSum(n);
    return *this;
}

ImageBuilder& ImageBuilder::rawLine(int n, const QByteArray& data, quint8 sum)
{
    image_.memory.replace(n * 17, 16, data.left(16).leftJustified(16, '\0'));
    // Writes the given sum unchecked, for images whose sums must be wrong.
    image_.memory[n * 17 + 16] = char(sum);
    return *this;
}

ImageBuilder& ImageBuilder::bytes(int n, int offset, const QByteArray& data)
{
    // Patches bytes inside line n and recomputes its sum.
    image_.memory.replace(n * 17 + offset, data.size(), data);
    setSum(n);
    return *this;
}

ImageBuilder& ImageBuilder::pointers(int indexFirstAddr, int indexLastAddr, int profileFirstAddr, int profileLastAddr)
{
    QByteArray b;
    for (int a : { indexFirstAddr, indexLastAddr, profileFirstAddr, profileLastAddr }) {
        b.append(char(a & 0xFF));
        b.append(char((a >> 8) & 0xFF));
    }
    return bytes(4, 4, b);
}

ImageBuilder& ImageBuilder::indexEntry(int slot, const QByteArray& eight)
{
    // Two 8-byte entries per line from IndexFirst, with the slot taken modulo 256: slot 5 lands on
    // line IndexFirst + 2 at offset 8.
    return bytes(IndexFirst + (slot % 256) / 2, (slot % 2) * 8, eight.left(8).leftJustified(8, '\0'));
}

QByteArray maskHeader(const MaskHeader& v, bool freeDive)
{
    QByteArray b(16, '\0');
    // Bit 2 of byte 8 is set when there is no receiver, and byte 9 shares the backlight with
    // maxNiBG.
    b[8] = char((v.hour24 & 1) | (v.audibleAlarm & 1) << 1 | (v.receiver ? 0 : 4) | (v.metric ? 8 : 0)
                | (v.fo2 & 1) << 4 | (v.gauge & 1) << 5 | (v.conserve & 1) << 6 | (v.water & 1) << 7);
    b[9] = char((v.backlight & 15) << 4 | (v.maxNiBG & 15));
    b[10] = char(bcd(v.dtr));
    b[11] = char(v.po2);
    b[12] = char(v.reserved);
    b[13] = char((v.safetyDepthCode & 15) << 4 | (v.safetyTime & 15));
    b[15] = char(v.sampleCode);
    auto depth = [&](int at, int value) {
        if (v.metric)
            putSixteenBit(b, at, value);
        else
            putTwelveBit(b, at, value);
    };
    // Free dives put their alarm depths at bytes 0, 4 and 6, leaving 2 and 3 zero, and add an EDT
    // alarm bit. Normal dives keep sixteen-bit pressures whatever the units.
    if (freeDive) {
        depth(0, v.maxDepth);
        depth(4, v.maxDepth2);
        depth(6, v.maxDepth3);
        b[14] = char((v.depthAlarm[0] ? 2 : 0) | (v.depthAlarm[1] ? 4 : 0) | (v.depthAlarm[2] ? 8 : 0)
                     | (v.edtAlarm ? 16 : 0));
    } else {
        depth(0, v.maxDepth);
        b[2] = char(bcd(v.edt % 100));
        b[3] = char((v.edt / 100) & 15);
        putSixteenBit(b, 4, v.turnPsi);
        putSixteenBit(b, 6, v.endPsi);
    }
    return b;
}

QByteArray maskStartLine(const TissueValues& v, int tid)
{
    QByteArray b = tissueLine2(v);
    // The transmitter id in BCD fills bytes 12 to 14, over the fO2 that tissueLine2 put at byte
    // 12.
    b[12] = char(bcd(tid / 10000 % 100));
    b[13] = char(bcd(tid / 100 % 100));
    b[14] = char(bcd(tid % 100));
    return b;
}

QByteArray maskSample(const MaskSample& v)
{
    QByteArray b(8, '\0');
    b[0] = char((v.warmer ? 0x80 : 0) | (v.o2bg & 7) << 4 | (v.tlbg & 15));
    b[1] = char(v.drop);
    b[2] = char((v.depth & 15) << 4 | (v.sixteenths & 15));
    b[3] = char((v.vari & 7) << 5 | ((v.depth >> 4) & 31));
    b[4] = char(v.ntime & 0xFF);
    b[5] = char((v.lostLink ? 0x80 : 0) | ((v.sdepth / 10) & 7) << 4 | ((v.ntime >> 8) & 15));
    b[6] = char(v.atrm & 0xFF);
    b[7] = char((v.vstatus & 15) << 4 | (v.tempChange & 3) << 2 | ((v.atrm >> 8) & 3));
    return b;
}

QByteArray maskPressureRecord(bool lostLink, int temp, int depth, int psi)
{
    QByteArray b(8, '\0');
    b[0] = char(0xAA);
    b[1] = char(lostLink ? 8 : 0);
    b[3] = char(temp);
    // Twelve-bit depth with its low nibble in the high half of byte 4; the low half stays zero.
    b[4] = char((depth & 15) << 4);
    b[5] = char((depth >> 4) & 0xFF);
    putSixteenBit(b, 6, psi);
    return b;
}

QByteArray maskFreeSlot(int depth, int sixteenths, int ntime, int tlbg)
{
    QByteArray b = freeSlot(depth, sixteenths, ntime, tlbg);
    // ntime gets eleven bits here, its top three in byte 3 in place of two.
    b[3] = char((tlbg & 15) << 4 | ((ntime >> 8) & 7));
    return b;
}

QByteArray maskEnd(const MaskEnd& v, bool freeDive)
{
    QByteArray b(16, '\0');
    // Free dives store the minute of the hour in plain binary, kept to four bits: 45 becomes 13.
    // Other dives use BCD.
    b[0] = char(freeDive ? v.minutes % 60 % 16 : bcd(v.minutes % 60));
    b[1] = char((v.minutes / 60) & 15);
    b[2] = char(bcd(v.seconds));
    b[3] = char(v.violation ? 0x80 : 0);
    b[4] = char((v.maxDepth & 15) << 4 | (v.tdepth & 15));
    b[5] = char((v.maxDepth >> 4) & 0xFF);
    if (freeDive) {
        b[6] = char(v.temp);
        b[8] = char(v.custData1);
        b[9] = char(v.custData2);
    } else {
        putSixteenBit(b, 6, v.pressure);
        b[8] = char(v.batteries & 15);
        b[9] = char((v.vari & 7) << 4);
        b[11] = char(v.temp);
    }
    b[14] = char(v.decompression ? 1 : 0);
    b[15] = char(v.fo2);
    return b;
}

DiveLines maskDive(int mode, int samples, int maxDepth)
{
    const bool freeDive = mode == 2;
    MaskHeader h;
    h.maxDepth = 130;
    h.edt = 100;
    h.turnPsi = 1000;
    h.endPsi = 500;
    h.dtr = 20;
    h.po2 = 140;
    h.backlight = 2;
    h.reserved = 2;
    h.safetyTime = 1;
    h.sampleCode = freeDive ? 16 : 0;
    TissueValues t;
    for (int n = 0; n < 10; ++n)
        t.n[n] = n + 0.25;
    t.siHours = 1;
    t.siMinutes = 30;
    t.startTemp = 80;
    DiveLines lines;
    lines.firstSampleLine = 3;
    lines.header = maskHeader(h, freeDive);
    lines.line1 = tissueLine1(t);
    lines.line2 = maskStartLine(t, 123456);
    const int half = std::max(1, samples / 2);
    // A normal dive with samples begins with one pressure record at 3,000 psi, so its slot list
    // holds samples + 1 entries.
    if (!freeDive && samples > 0)
        lines.samples.push_back(maskPressureRecord(false, 80, 0, 3000));
    for (int i = 0; i < samples; ++i) {
        const int depth = std::min(maxDepth, std::max(1, maxDepth * std::min(i + 1, samples - i) / half));
        if (freeDive) {
            lines.samples.push_back(maskFreeSlot(depth, i % 16, i % 2000, 1));
        } else {
            MaskSample v;
            v.depth = depth;
            v.sixteenths = i % 16;
            v.o2bg = 1;
            v.vari = i % 3;
            v.drop = 5;
            v.ntime = 99 - i % 90;
            v.vstatus = 1;
            lines.samples.push_back(maskSample(v));
        }
    }
    const int seconds = samples * (freeDive ? 1 : 2);
    MaskEnd e;
    e.minutes = seconds / 60;
    e.seconds = seconds % 60;
    e.maxDepth = maxDepth;
    e.temp = 76;
    e.vari = 1;
    e.fo2 = 32;
    e.pressure = freeDive ? 0 : 3000 - 5 * samples;
    lines.end = maskEnd(e, freeDive);
    return lines;
}

DiveEntry ImageBuilder::addDive(DiveEntry e, int sampleLines)
{
    const int total = 4 + sampleLines + 1;
    e.sa = nextLine_;
    // sa and ea are line numbers, and ea is wrapped onto the ring.
    e.ea = wrapLine(nextLine_ + total - 1);
    for (int i = 0; i < total; ++i) {
        const int n = wrapLine(nextLine_ + i);
        QByteArray data(16, char(0x11 * ((i % 14) + 1)));
        if (i == total - 1)
            data = QByteArray::fromHex("0000000000000000BAABCDDC00000000");  // end record marker bytes
        line(n, data);
    }
    nextLine_ = wrapLine(e.ea + 1);
    // The index holds 256 slots, so the 257th dive reuses slot 0.
    const int slot = nextSlot_ % 256;
    indexEntry(slot, encodeEntry(e, group_));
    nextSlot_ = slot + 1;
    dives_.push_back(e);
    slots_.push_back(slot);
    updatePointers();
    return e;
}

DiveEntry ImageBuilder::addDive(DiveEntry e, const DiveLines& lines)
{
    QByteArray samples;
    for (const QByteArray& slot : lines.samples)
        samples += slot;
    // Slots are joined and zero-padded to whole lines: eighty 8-byte slots fill 40 lines, and
    // forty 4-byte slots fill 10.
    const int sampleLines = (int(samples.size()) + 15) / 16;
    samples = samples.leftJustified(sampleLines * 16, '\0');
    const int first = lines.firstSampleLine;
    const int total = first + sampleLines + 1;
    e.sa = nextLine_;
    e.ea = wrapLine(nextLine_ + total - 1);
    line(wrapLine(e.sa), lines.header);
    const QByteArray* headerLines[] = {&lines.line1, &lines.line2, &lines.line3};
    for (int k = 1; k < first; ++k)
        line(wrapLine(e.sa + k), k <= 3 ? *headerLines[k - 1] : QByteArray());
    for (int i = 0; i < sampleLines; ++i)
        line(wrapLine(e.sa + first + i), samples.mid(i * 16, 16));
    line(e.ea, lines.end);
    nextLine_ = wrapLine(e.ea + 1);
    const int slot = nextSlot_ % 256;
    indexEntry(slot, encodeEntry(e, group_));
    nextSlot_ = slot + 1;
    dives_.push_back(e);
    slots_.push_back(slot);
    updatePointers();
    return e;
}

void ImageBuilder::setSum(int n)
{
    // The sum covers the line's sixteen data bytes and is stored in its seventeenth.
    image_.memory[n * 17 + 16] = char(lineSum(image_.memory.mid(n * 17, 16)));
}

void ImageBuilder::updatePointers()
{
    if (dives_.empty())
        return;
    // The device keeps at most 256 entries; the oldest still indexed leads.
    const size_t kept = std::min<size_t>(dives_.size(), 256);
    // With 300 dives, the oldest kept is dive 44.
    const size_t oldest = dives_.size() - kept;
    const auto addrOfSlot = [](int slot) { return (IndexFirst + slot / 2) * 16 + (slot % 2) * 8; };
    // Index pointers are byte addresses of the oldest kept entry and the newest entry. Profile
    // pointers are line numbers times 16: the start of the oldest dive's first line, and the last
    // byte (+0x0F) of the newest dive's end line.
    pointers(addrOfSlot(slots_[oldest]), addrOfSlot(slots_.back()),
             dives_[oldest].sa * 16, dives_.back().ea * 16 + 0x0F);
}

Image demoImage()
{
    // Three Group A dives: a normal dive, a mode 1 dive and a free dive, on fixed dates and times.
    ImageBuilder b(Group::A);
    b.identity(QStringLiteral("KORVPAV 1A"));
    b.serialNumber(123456);
    DiveEntry e;
    e.date = QDate(2009, 12, 5);
    e.time = QTime(9, 30);
    e.number = 1;
    b.addDive(e, plainDive(0, 80, 66));
    e.time = QTime(14, 5);
    e.number = 2;
    e.mode = 1;
    b.addDive(e, plainDive(1, 60, 40));
    e.date = QDate(2009, 12, 6);
    e.time = QTime(10, 0);
    e.number = 3;
    e.mode = 2;
    b.addDive(e, plainDive(2, 40, 30));
    return b.build();
}

Image sellixDemoImage()
{
    ImageBuilder b(Group::B);
    b.identity(QStringLiteral("KOSELLIX 2B"));
    b.serialNumber(654321);
    DiveEntry e;
    e.date = QDate(2010, 7, 14);
    e.time = QTime(8, 45);
    e.number = 1;
    DiveLines normal = sellixDive(6866, 0, 80, 66);
    normal.samples.insert(normal.samples.begin() + 30, sellixSwitch(2, 50, 60, 0, 2850, 3100));
    // Second in its line: the device leaves the rest of a surface record's line unused.
    normal.samples.insert(normal.samples.begin() + 51, sellixSurface(0, 30));
    b.addDive(e, normal);
    e.time = QTime(13, 20);
    e.number = 2;
    e.mode = 1;
    b.addDive(e, sellixDive(6866, 1, 60, 40));
    e.date = QDate(2010, 7, 15);
    e.time = QTime(10, 0);
    e.number = 3;
    e.mode = 2;
    b.addDive(e, sellixDive(6866, 2, 40, 30));
    return b.build();
}

} // namespace devsim

#include "devicelink/SettingsLines.h"

#include <algorithm>

namespace SettingsLines {

namespace {

// Lines are 17 bytes; anything outside the image reads as 0.
quint8 at(const QByteArray& image, int line, int k)
{
    const int i = line * 17 + k;
    return i >= 0 && i < image.size() ? quint8(image[i]) : 0;
}

// Only the low 8 bits are stored; callers write into the copy from workingCopy.
void put(QByteArray& w, int line, int k, int value) { w[line * 17 + k] = char(quint8(value & 0xFF)); }

int fromBcd(quint8 x) { return 10 * (x >> 4) + (x & 15); }

// Two decimal digits as BCD; anything outside 0..99 keeps its last two digits.
quint8 toBcd(long long n)
{
    // The double modulo keeps negatives in range: -7 becomes 93, i.e. 0x93, and 123 becomes 0x23.
    const int v = int(((n % 100) + 100) % 100);
    return quint8(16 * (v / 10) + v % 10);
}

int bcd6(quint8 b0, quint8 b1, quint8 b2) { return 10000 * fromBcd(b0) + 100 * fromBcd(b1) + fromBcd(b2); }

void putBcd6(QByteArray& w, int line, int k, long long value)
{
    // Keeps the last six digits, e.g. 1234567 writes 0x23 0x45 0x67.
    const long long v = ((value % 1000000) + 1000000) % 1000000;
    put(w, line, k, toBcd(v / 10000));
    put(w, line, k + 1, toBcd(v / 100));
    put(w, line, k + 2, toBcd(v));
}

// e.g. lo 0x40 and hi 0x06 give 96 + 4 = 100.
int value12(quint8 lo, quint8 hi) { return 16 * hi + (lo >> 4); }

// 16 x v as 16 bits: the low nibble of the first byte is part of no value.
void put12(QByteArray& w, int line, int k, long long v)
{
    // Only 12 bits survive: 100 becomes 0x640, written 0x40 then 0x06, which value12 reads back as
    // 100.
    const int x = int((v & 0xFFF) << 4);
    put(w, line, k, x & 0xFF);
    put(w, line, k + 1, x >> 8);
}

void put16(QByteArray& w, int line, int k, long long v)
{
    put(w, line, k, int(v & 0xFF));
    put(w, line, k + 1, int((v >> 8) & 0xFF));
}

int bit(quint8 x, int n) { return (x >> n) & 1; }

bool hasDatePart(int model) { return model == 6866 || model == 6979; }
bool hasTransmitters(int model) { return model == 6866 || model == 6979; }
bool hasReserved3(int model) { return model == 6978 || model == 6979; }

int modelClass(int model)
{
    switch (model) {
    case 6787: case 6865: case 6866: case 6978: case 6979:
        return 5;
    default:
        return 0;
    }
}

// Missing or null columns count as 0, so build writes zeros for any value the Row lacks.
long long num(const Row& row, const char* column)
{
    const auto it = row.find(QString::fromLatin1(column));
    if (it == row.end() || it->second.isNull())
        return 0;
    return it->second.toLongLong();
}

// Must follow the last write to a line, or byte 16 no longer matches what lineSum computes.
void resum(QByteArray& w, int line)
{
    quint32 s = 0;
    for (int k = 0; k < 16; ++k)
        s += at(w, line, k);
    put(w, line, 16, int(s % 256));
}

// Truncates or zero-pads to WorkBytes, leaving the caller's image as it was.
QByteArray workingCopy(const QByteArray& image)
{
    QByteArray w = image.left(WorkBytes);
    if (w.size() < WorkBytes)
        w.append(WorkBytes - w.size(), '\0');
    return w;
}

QString two(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

} // namespace

int serialNumber(const QByteArray& image) { return bcd6(at(image, 0, 10), at(image, 0, 11), at(image, 0, 12)); }

quint8 lineSum(const QByteArray& image, int line)
{
    quint32 s = 0;
    for (int k = 0; k < 16; ++k)
        s += at(image, line, k);
    return quint8(s % 256);
}

// Some columns are set twice and the later value wins: DEEPSTOP from flag bit 5 gives way to the
// inverted bit 4 of byte 12, and TMT23USE to byte 14 bit 0 and, on transmitter models, to the
// buddy test.
Row decode(const QByteArray& image, int model, const QString& firmwareRev)
{
    Row r;
    r[QStringLiteral("FIRMWAREREV")] = firmwareRev;
    r[QStringLiteral("RESERVED2")] = 0;
    r[QStringLiteral("ALTTIME")] = int(at(image, 4, 15));
    if (hasReserved3(model)) {
        const quint8 b14 = at(image, 4, 14);
        r[QStringLiteral("RESERVED3")] = (b14 & 1) + 8 * bit(b14, 4);
    }

    const quint8 flags = at(image, 5, 8);
    int dates = 0;
    r[QStringLiteral("HOUR")] = bit(flags, 0);
    r[QStringLiteral("AUDIBLEALARM")] = bit(flags, 1);
    // On 6866 and 6979 flag bit 2 is DATES bit 0 and RECEIVER reads 0; with byte 14 bit 5 set too,
    // DATES becomes 17.
    if (hasDatePart(model)) {
        dates = bit(flags, 2);
        r[QStringLiteral("RECEIVER")] = 0;
    } else {
        r[QStringLiteral("RECEIVER")] = bit(flags, 2);
    }
    const int units = bit(flags, 3);
    r[QStringLiteral("UNITS")] = units;
    r[QStringLiteral("FO2")] = bit(flags, 4);
    r[model == 6787 ? QStringLiteral("TMT23USE") : QStringLiteral("DEEPSTOP")] = bit(flags, 5);
    r[QStringLiteral("CONSERVE")] = bit(flags, 6);
    r[QStringLiteral("WATER")] = bit(flags, 7);
    const quint8 b14 = at(image, 5, 14);
    dates += 16 * bit(b14, 5);
    r[QStringLiteral("DATES")] = dates;

    // Units choose both the column names and the encoding: metric pressures are 12-bit values,
    // imperial ones 16-bit words.
    const bool metric = units != 0;
    auto l5 = [&](int k) { return at(image, 5, k); };
    r[metric ? QStringLiteral("MAXDEPTH_M") : QStringLiteral("MAXDEPTH")] = value12(l5(0), l5(1));
    // Byte 3's low nibble gives hundreds and byte 2 two BCD digits, e.g. 0x01 and 0x20 give 120.
    r[QStringLiteral("EDT")] = 100 * (l5(3) & 15) + fromBcd(l5(2));
    if (metric) {
        r[QStringLiteral("TURNPSI_M")] = value12(l5(4), l5(5));
        r[QStringLiteral("ENDPSI_M")] = value12(l5(6), l5(7));
    } else {
        r[QStringLiteral("TURNPSI")] = 256 * l5(5) + l5(4);
        r[QStringLiteral("ENDPSI")] = 256 * l5(7) + l5(6);
    }
    // Capped at 5 for 6787, 6865, 6866, 6978 and 6979, and at 0 for any other model.
    r[QStringLiteral("MAXNIBG")] = std::min(l5(9) & 15, modelClass(model));
    r[QStringLiteral("DTR")] = fromBcd(l5(10));
    r[QStringLiteral("PO2")] = int(l5(11));
    r[QStringLiteral("BACKLIGHT")] = l5(12) & 15;
    r[QStringLiteral("DEEPSTOP")] = bit(l5(12), 4) ? 0 : 1;
    r[QStringLiteral("NDL")] = bit(l5(12), 5);
    r[QStringLiteral("SAFETYTIME")] = l5(13) & 15;
    // The metric depth carries an offset of 3; build leaves byte 13 as read.
    if (metric)
        r[QStringLiteral("SAFETYDEPTH_M")] = (l5(13) >> 4) + 3;
    else
        r[QStringLiteral("SAFETYDEPTH")] = l5(13) >> 4;
    r[QStringLiteral("TMT23USE")] = bit(b14, 0);
    r[QStringLiteral("DEPTH1ALARM")] = bit(b14, 1);
    r[QStringLiteral("DEPTH2ALARM")] = bit(b14, 2);
    r[QStringLiteral("DEPTH3ALARM")] = bit(b14, 3);
    r[QStringLiteral("EDTALARM")] = bit(b14, 4);
    r[QStringLiteral("DIVESAMPLE")] = int(l5(15));

    if (hasTransmitters(model)) {
        auto l7 = [&](int k) { return at(image, 7, k); };
        r[QStringLiteral("TID1")] = bcd6(l7(0), l7(1), l7(2));
        r[QStringLiteral("TID2")] = bcd6(l7(3), l7(4), l7(5));
        r[QStringLiteral("TID3")] = bcd6(l7(6), l7(7), l7(8));
        const quint8 b9 = l7(9);
        r[QStringLiteral("TANK1ON")] = bit(b9, 1);
        r[QStringLiteral("TANK2ON")] = bit(b9, 2);
        r[QStringLiteral("TANK3ON")] = bit(b9, 3);
        // A buddy ID gains a seventh digit when its flag bit (6 or 7) is set and the matching tank
        // bit is clear; an ID of 000000 with the flag gives exactly 1000000, which leaves TMT23USE
        // 0.
        const int bud1 = bcd6(l7(10), l7(11), l7(12)) + (bit(b9, 6) && !bit(b9, 2) ? 1000000 : 0);
        const int bud2 = bcd6(l7(13), l7(14), l7(15)) + (bit(b9, 7) && !bit(b9, 3) ? 1000000 : 0);
        r[QStringLiteral("BUDTID1")] = bud1;
        r[QStringLiteral("BUDTID2")] = bud2;
        r[QStringLiteral("TMT23USE")] = bud1 > 1000000 || bud2 > 1000000 ? 1 : 0;
    }

    // Only the column of the current unit gets the value; the other reads 0.
    for (int n = 0; n < 3; ++n) {
        const int v = value12(at(image, 8, 2 * n), at(image, 8, 2 * n + 1));
        const QString feet = QStringLiteral("MAXDEPTH%1").arg(n + 1);
        const QString metres = feet + QStringLiteral("_M");
        r[feet] = metric ? 0 : v;
        r[metres] = metric ? v : 0;
    }
    return r;
}

std::vector<int> linesToWrite(int model)
{
    if (model == 6787 || model == 6865)
        return { 5, 7, 8 };
    return { 4, 5, 7, 8 };
}

QByteArray build(const QByteArray& image, int model, const Row& row)
{
    QByteArray w = workingCopy(image);
    auto v = [&](const char* c) { return num(row, c); };
    auto flag = [&](const char* c) { return int(v(c) & 1); };
    const bool metric = v("UNITS") != 0;

    put(w, 4, 15, int(v("ALTTIME")));
    if (hasReserved3(model)) {
        const long long r3 = v("RESERVED3");
        put(w, 4, 14, (at(w, 4, 14) & ~0x11) | int(r3 & 1) | (r3 & 8 ? 0x10 : 0));
    }
    resum(w, 4);

    put12(w, 5, 0, metric ? v("MAXDEPTH_M") : v("MAXDEPTH"));
    // Negative EDT becomes 0; 120 writes 0x20 in byte 2 and 1 in byte 3's low nibble.
    const long long edt = std::max(0LL, v("EDT"));
    put(w, 5, 2, toBcd(edt));
    put(w, 5, 3, (at(w, 5, 3) & 0xF0) | int((edt / 100) & 0x0F));
    if (metric) {
        put12(w, 5, 4, v("TURNPSI_M"));
        put12(w, 5, 6, v("ENDPSI_M"));
    } else {
        put16(w, 5, 4, v("TURNPSI"));
        put16(w, 5, 6, v("ENDPSI"));
    }
    // Other models keep the image's bit 2, which decode reads as RECEIVER.
    const int datePart = hasDatePart(model) ? int((v("DATES") % 16) & 1) : bit(at(w, 5, 8), 2);
    put(w, 5, 8,
        flag("HOUR") | 2 * flag("AUDIBLEALARM") | 4 * datePart | 8 * (metric ? 1 : 0) | 16 * flag("FO2")
            | 32 * flag("DEEPSTOP") | 64 * flag("CONSERVE") | 128 * flag("WATER"));
    put(w, 5, 9, (at(w, 5, 9) & 0xF0) | int(v("MAXNIBG") & 0x0F));
    put(w, 5, 10, toBcd(std::max(0LL, v("DTR"))));
    put(w, 5, 11, int(v("PO2")));
    put(w, 5, 12, (at(w, 5, 12) & 0xF0) | int(v("BACKLIGHT") & 0x0F));
    // Mask 0xC1 keeps bits 0, 6 and 7; bit 5 takes DATES bit 4, matching decode's 16 x bit 5.
    put(w, 5, 14,
        (at(w, 5, 14) & 0xC1) | 2 * flag("DEPTH1ALARM") | 4 * flag("DEPTH2ALARM") | 8 * flag("DEPTH3ALARM")
            | 16 * flag("EDTALARM") | 32 * int((v("DATES") / 16) & 1));
    put(w, 5, 15, int(v("DIVESAMPLE")));
    resum(w, 5);

    if (hasTransmitters(model)) {
        putBcd6(w, 7, 0, v("TID1"));
        putBcd6(w, 7, 3, v("TID2"));
        putBcd6(w, 7, 6, v("TID3"));
        // Mask 0x31 keeps bits 0, 4 and 5; e.g. BUDTID1 1000042 sets 64 here and putBcd6 then
        // writes 0x00 0x00 0x42.
        put(w, 7, 9,
            (at(w, 7, 9) & 0x31) | 2 * flag("TANK1ON") | 4 * flag("TANK2ON") | 8 * flag("TANK3ON")
                | (v("BUDTID1") / 1000000 != 0 ? 64 : 0) | (v("BUDTID2") / 1000000 != 0 ? 128 : 0));
        putBcd6(w, 7, 10, v("BUDTID1"));
        putBcd6(w, 7, 13, v("BUDTID2"));
        resum(w, 7);
    }

    put12(w, 8, 0, metric ? v("MAXDEPTH1_M") : v("MAXDEPTH1"));
    put12(w, 8, 2, metric ? v("MAXDEPTH2_M") : v("MAXDEPTH2"));
    put12(w, 8, 4, metric ? v("MAXDEPTH3_M") : v("MAXDEPTH3"));
    resum(w, 8);
    return w;
}

// UNITS 1 gives unitSystem 0, anything else 1 (month first in rowText); HOUR 1 gives hourFormat 0,
// the 24-hour time.
DisplayFlags displayFlags(const Row& row)
{
    DisplayFlags f;
    f.unitSystem = num(row, "UNITS") == 1 ? 0 : 1;
    f.hourFormat = num(row, "HOUR") == 1 ? 0 : 1;
    f.dateFormat = f.unitSystem;
    return f;
}

// A fixed column list, with RESERVED3 appended for 6978.
std::vector<QString> mergedColumns(int model)
{
    std::vector<QString> c;
    for (const char* name :
         { "ALTTIME", "DEEPSTOP", "HOUR", "AUDIBLEALARM", "FO2", "WATER", "UNITS", "CONSERVE", "MAXDEPTH", "EDT",
           "TURNPSI", "TURNPSI_M", "ENDPSI", "ENDPSI_M", "MAXNIBG", "DTR", "PO2", "BACKLIGHT", "DATES", "DIVESAMPLE",
           "TANK1ON", "TANK2ON", "TANK3ON", "TID1", "TID2", "TID3", "SYSTEMCLOCK", "MAXDEPTH_M", "EDTALARM",
           "MAXDEPTH1", "MAXDEPTH2", "MAXDEPTH3", "MAXDEPTH1_M", "MAXDEPTH2_M", "MAXDEPTH3_M", "DEPTH1ALARM",
           "DEPTH2ALARM", "DEPTH3ALARM" })
        c.push_back(QString::fromLatin1(name));
    if (model == 6978)
        c.push_back(QStringLiteral("RESERVED3"));
    return c;
}

// Bit 7 of byte 2 selects mode 2 with a 7-bit dive number; otherwise bit 6 picks mode 1 or 0 over
// a 6-bit number. Only a zero SA or EA makes an entry unlistable, with no ring range test.
Comm_Functions::DecodedEntry decodeUEntry(const QByteArray& image, int offset, int model)
{
    auto e = [&](int k) { return offset + k < image.size() ? quint8(image[offset + k]) : quint8(0); };
    Comm_Functions::DecodedEntry d;
    if (e(2) & 0x80) {
        d.entry.DiveMode = 2;
        d.entry.DiveNo = int16_t(e(2) & 127);
    } else {
        d.entry.DiveMode = (e(2) & 0x40) ? 1 : 0;
        int no = e(2) & 63;
        if (no == 31 || no == 25)
            no = 1;
        d.entry.DiveNo = int16_t(no);
    }
    d.minutes = fromBcd(e(0));
    d.hour = 10 * ((e(1) >> 4) & 7) + (e(1) & 15);
    d.pm = (e(1) & 0x80) != 0;
    // 6686 keeps five day bits, other models six.
    d.day = e(3) & (model == 6686 ? 31 : 63);
    d.month = e(4) >> 4;
    d.year = 16 * (e(3) >> 5) + (e(4) & 15);
    const int sa = 256 * (e(6) & 15) + e(5);
    const int ea = 16 * e(7) + (e(6) >> 4);
    if (sa == 0 || ea == 0)
        return d;
    d.listable = true;
    d.entry.SA = int16_t(sa);
    d.entry.EA = int16_t(ea);
    int hour24 = d.hour;
    if (d.pm && hour24 < 12)
        hour24 += 12;
    else if (!d.pm && hour24 == 12)
        hour24 = 0;
    d.entry.DiveDate = QString::number(2000 + d.year) + QLatin1Char('/') + two(d.month) + QLatin1Char('/') + two(d.day);
    d.entry.DiveTime = two(hour24) + QLatin1Char(':') + two(d.minutes);
    return d;
}

std::vector<int> uLinesToWrite(int model)
{
    if (model == 6771)
        return { 5, 7, 9 };
    return { 5, 7, 9, 10 };
}

QByteArray buildU(const QByteArray& image, int model, const Row& row)
{
    QByteArray w = workingCopy(image);
    auto v = [&](const char* c) { return num(row, c); };
    const bool m6771 = model == 6771;
    // These are plain sums, so a column above 1 carries into the next bit.
    const long long flags = v("HOUR") + 2 * v("AUDIBLEALARM") + 4 * v("RECEIVER") + 8 * v("UNITS") + 16 * v("FO2")
        + 32 * v("GAUGE") + 64 * v("CONSERVE") + 128 * v("WATER");
    const long long alarms = 2 * v("DEPTH1ALARM") + 4 * v("DEPTH2ALARM") + 8 * v("DEPTH3ALARM") + 16 * v("EDTALARM");

    put(w, 4, 15, int(v("ALTTIME")));
    resum(w, 4);

    // Imperial depths are stored as 16 x value, metric ones as the value itself.
    put16(w, 5, 0, v("MAXDEPTH") * 16);
    put(w, 5, 2, toBcd(std::max(0LL, v("EDT"))));
    // Byte 3 takes the whole hundreds count, e.g. EDT 120 writes 0x20 and 1.
    put(w, 5, 3, int(v("EDT") / 100));
    put16(w, 5, 4, v("TURNPSI"));
    put16(w, 5, 6, v("ENDPSI"));
    put(w, 5, 8, int(flags));
    put(w, 5, 9, int(m6771 ? 16 * v("BACKLIGHT") + v("MAXNIBG") : v("MAXNIBG")));
    put(w, 5, 10, toBcd(std::max(0LL, v("DTR"))));
    put(w, 5, 11, int(v("PO2")));
    // On 6771 byte 12 holds RESERVED1 / 25 and the backlight moves into byte 9's high nibble.
    put(w, 5, 12, int(m6771 ? v("RESERVED1") / 25 : v("BACKLIGHT")));
    put(w, 5, 13, int(16 * v("SAFETYDEPTH") + v("SAFETYTIME")));
    put(w, 5, 14, int((m6771 ? 0 : v("TMT23USE")) + alarms));
    put(w, 5, 15, int(v("DIVESAMPLE")));
    resum(w, 5);

    putBcd6(w, 7, 0, v("TID1"));
    if (m6771) {
        put16(w, 7, 4, v("MAXDEPTH1") * 16);
        put16(w, 7, 6, v("MAXDEPTH2") * 16);
        put16(w, 7, 8, v("MAXDEPTH3") * 16);
        put16(w, 7, 10, v("MAXDEPTH1_M"));
        put16(w, 7, 12, v("MAXDEPTH2_M"));
        put16(w, 7, 14, v("MAXDEPTH3_M"));
    } else {
        putBcd6(w, 7, 3, v("TID2"));
        putBcd6(w, 7, 6, v("TID3"));
        put(w, 7, 9,
            int(2 * v("TANK1ON") + 4 * v("TANK2ON") + 8 * v("TANK3ON") + (v("BUDTID1") < 1000000 ? 16 : 0)
                + (v("BUDTID2") < 1000000 ? 32 : 0)));
        putBcd6(w, 7, 10, v("BUDTID1"));
        putBcd6(w, 7, 13, v("BUDTID2"));
    }
    resum(w, 7);

    put16(w, 9, 0, v("MAXDEPTH_M"));
    put16(w, 9, 4, v("TURNPSI_M"));
    put16(w, 9, 6, v("ENDPSI_M"));
    put(w, 9, 8, int(flags));
    put(w, 9, 9, int(v("MAXNIBG")));
    put(w, 9, 10, toBcd(std::max(0LL, v("DTR"))));
    put(w, 9, 11, int(v("PO2")));
    put(w, 9, 12, int(v("BACKLIGHT")));
    put(w, 9, 13, int(16 * v("SAFETYDEPTH_M") + v("SAFETYTIME")));
    put(w, 9, 14, int(v("TMT23USE") + alarms));
    put(w, 9, 15, int(v("DIVESAMPLE")));
    resum(w, 9);

    if (!m6771) {
        put16(w, 10, 0, v("MAXDEPTH1") * 16);
        put16(w, 10, 2, v("MAXDEPTH2") * 16);
        put16(w, 10, 4, v("MAXDEPTH3") * 16);
        put16(w, 10, 6, v("MAXDEPTH1_M"));
        put16(w, 10, 8, v("MAXDEPTH2_M"));
        put16(w, 10, 10, v("MAXDEPTH3_M"));
        resum(w, 10);
    }
    return w;
}

} // namespace SettingsLines

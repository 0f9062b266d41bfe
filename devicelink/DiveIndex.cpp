/*
 * Turns the index part of a downloaded image into dive rows. indexWalk lists entry offsets oldest
 * to newest from the ring pointers, decodeEntry unpacks each 8-byte entry by model group and marks
 * it listable only when SA and EA both fall in the profile ring, rowText formats a listed entry,
 * and overwrittenFrom finds where newer dives reused the lines of older ones. A dive whose SA
 * exceeds its EA is treated as running past ringEnd and continuing from ProfileRingFirst.
 */
#include "devicelink/DiveIndex.h"

namespace Comm_Functions {

namespace {

// Negative indices read as 0 too, as do indices past the end.
int at(const QByteArray& b, int i) { return i >= 0 && i < b.size() ? quint8(b[i]) : 0; }

// Pads to at least two digits; longer numbers are not cut.
QString two(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

bool inRing(int line, int ringEnd) { return line >= ProfileRingFirst && line <= ringEnd; }

// The lines a dive occupies, as one or two segments of the ring.
std::vector<std::pair<int, int>> segments(const DiveIndexEntry& e, int ringEnd)
{
    // e.g. SA 4000 and EA 200 with ringEnd 4063 give 4000..4063 and 164..200.
    if (e.SA <= e.EA)
        return { { e.SA, e.EA } };
    return { { e.SA, ringEnd }, { ProfileRingFirst, e.EA } };
}

// The ranges are closed, so sharing a single line counts as an overlap.
bool overlaps(const DiveIndexEntry& a, const DiveIndexEntry& b, int ringEnd)
{
    for (const auto& x : segments(a, ringEnd))
        for (const auto& y : segments(b, ringEnd))
            if (x.first <= y.second && y.first <= x.second)
                return true;
    return false;
}

} // namespace

// offset is a byte offset as indexWalk returns; bytes past the image read as 0, giving SA and EA 0
// and an unlistable entry whose decoded fields are still filled.
DecodedEntry decodeEntry(const QByteArray& image, int offset, int modelCode, int ringEnd)
{
    int E[8];
    for (int i = 0; i < 8; ++i)
        E[i] = at(image, offset + i);
    DecodedEntry d;
    int sa = 0, ea = 0;
    // Any model code outside group B takes the group A layout, with 6776 as a variant of it.
    const bool groupB = modelCode == 6866 || modelCode == 6978 || modelCode == 6979;
    if (!groupB) {
        const int m = (E[1] >> 4) & 7;
        int number;
        // For 6776 all of E[2] is the BCD dive number; other group A models treat bit 7 as a reset
        // mark when m is 0 or 1, and drop it from the number unless bit 2 of m is set.
        if (modelCode == 6776) {
            d.entry.DiveMode = 2;
            number = (E[2] >> 4) * 10 + (E[2] & 0x0F);
        } else {
            d.reset = m < 2 && (E[2] & 0x80);
            if (m & 4) {
                d.entry.DiveMode = 2;
                number = (E[2] >> 4) * 10 + (E[2] & 0x0F);
            } else {
                d.entry.DiveMode = (m & 2) ? 1 : 0;
                number = ((E[2] & 0x7F) >> 4) * 10 + (E[2] & 0x0F);
                if (number == 31 || number == 25)
                    number = 1;
            }
        }
        d.entry.DiveNo = int16_t(number);
        d.minutes = (E[0] >> 4) * 10 + (E[0] & 0x0F);
        d.pm = E[1] & 0x80;
        d.hour = ((E[1] >> 4) & 1) * 10 + (E[1] & 0x0F);
        if (modelCode == 6776) {
            d.day = E[3] & 0x3F;
            // 6776 reads the day as binary and weighs the year's top bits by 16; other group A
            // models read BCD digits.
            d.year = (E[3] >> 6) * 16 + (E[4] & 0x0F);
        } else {
            const int dd = E[3] & 0x3F;
            d.day = (dd >> 4) * 10 + (dd & 0x0F);
            d.year = (E[3] >> 6) * 10 + (E[4] & 0x0F);
            // For 6787 and 6865 years 0..5 become 10..15.
            if ((modelCode == 6787 || modelCode == 6865) && d.year < 6)
                d.year += 10;
        }
        d.month = E[4] >> 4;
        // e.g. E[5] = 0xA4, E[6] = 0x30, E[7] = 0x0B give SA 164 and EA 11 x 16 + 3 = 179.
        sa = (E[6] & 0x0F) * 256 + E[5];
        ea = E[7] * 16 + (E[6] >> 4);
    } else {
        const int m = (E[1] >> 5) & 3;
        d.entry.DiveMode = uint8_t(m);
        d.reset = m < 2 && (E[2] & 0x80);
        int number = ((E[2] >> 4) & 7) * 10 + (E[2] & 0x0F);
        if (number == 31 || number == 25)
            number = 1;
        d.entry.DiveNo = int16_t(number);
        d.minutes = ((E[0] >> 4) & 7) * 10 + (E[0] & 0x0F);
        d.pm = E[1] & 0x80;
        d.hour = ((E[1] >> 4) & 1) * 10 + (E[1] & 0x0F);
        d.day = (E[3] >> 7) * 16 + (E[5] >> 4);
        d.month = E[7] >> 4;
        d.year = E[3] & 0x7F;
        sa = (E[5] & 0x0F) * 256 + E[4];
        ea = (E[7] & 0x0F) * 256 + E[6];
    }
    // Lines outside the profile ring would send the decoder outside it.
    if (!inRing(sa, ringEnd) || !inRing(ea, ringEnd))
        return d;
    d.entry.DiveDate = QString::number(d.year + 2000).rightJustified(4, QLatin1Char('0')) + QLatin1Char('/')
        + two(d.month) + QLatin1Char('/') + two(d.day);
    // 12 PM stays 12, 12 AM becomes 0, 3 PM becomes 15.
    int hour24 = d.hour;
    if (d.pm && d.hour < 12)
        hour24 = d.hour + 12;
    else if (!d.pm && d.hour == 12)
        hour24 = 0;
    d.entry.DiveTime = two(hour24) + QLatin1Char(':') + two(d.minutes);
    d.entry.SA = int16_t(sa);
    d.entry.EA = int16_t(ea);
    d.listable = true;
    return d;
}

// Each index line holds two entries, at byte 0 and byte 8, so an offset is line x 17 + half; e.g.
// first 36 half 8 and last 37 half 0 give 620 and 629.
std::vector<int> indexWalk(const RingPointers& p)
{
    std::vector<int> out;
    auto take = [&](int line, int half) {
        if (line < IndexRingFirst || line > IndexRingLast || int(out.size()) >= MaxIndexEntries)
            return;
        out.push_back(line * 17 + half);
    };
    const int fl = p.IndexFirstLine, ll = p.IndexLastLine;
    const int fh = p.IndexFirstHalf, lh = p.IndexLastHalf;
    // A half of 8 on the first line skips that line's byte-0 entry.
    if (fl == ll) {
        take(fl, fh);
        if (fh != lh)
            take(ll, lh);
    } else if (fl < ll) {
        for (int l = fl; l <= ll; ++l) {
            if (l == fl && fh == 8) {
                take(l, 8);
                continue;
            }
            take(l, 0);
            if (l < ll || lh == 8)
                take(l, 8);
        }
    } else {
        for (int l = fl; l <= IndexRingLast; ++l) {
            if (l == fl && fh == 8) {
                take(l, 8);
                continue;
            }
            take(l, 0);
            take(l, 8);
        }
        for (int l = IndexRingFirst; l <= ll; ++l) {
            take(l, 0);
            if (l < ll || lh == 8)
                take(l, 8);
        }
    }
    return out;
}

// Twelve-hour mode uses the device's own hour and a two-digit year; otherwise the stored 24-hour
// DiveTime is shown.
QString rowText(const DecodedEntry& d, int unitSystem, int hourFormat, const QString& modeText,
                const QString& diveWord, const QString& modeWord)
{
    const QString date = unitSystem == 1 ? two(d.month) + '/' + two(d.day) + '/' + two(d.year)
                                         : two(d.day) + '/' + two(d.month) + '/' + two(d.year);
    const QString time = hourFormat == 1
        ? two(d.hour) + ':' + two(d.minutes) + (d.pm ? QStringLiteral(" PM") : QStringLiteral(" AM"))
        : d.entry.DiveTime;
    QString text = date + QStringLiteral(" - ") + time + QStringLiteral(" - ") + diveWord + QStringLiteral(": ")
        + two(d.entry.DiveNo) + QStringLiteral(" - ") + modeWord + QStringLiteral(": ") + modeText;
    if (d.reset)
        text += QStringLiteral("(Reset)");
    return text;
}

// Walks from the highest index, taken as newest. The ring counts as wrapped once an entry wraps
// itself or starts above the next newer listed one; e.g. newest 164..300, then 3900..4063 sets
// wrapped without overlap, then 200..260 overlaps the newest and its index is returned.
int overwrittenFrom(const std::vector<DiveIndexEntry>& entries, const std::vector<bool>& listed, int ringEnd)
{
    std::vector<int> newer;   // listed entries newer than the one tested
    bool wrapped = false;
    for (int i = int(entries.size()) - 1; i >= 0; --i) {
        // Unlisted entries, and those beyond listed's size, are never compared.
        if (i >= int(listed.size()) || !listed[size_t(i)])
            continue;
        const DiveIndexEntry& e = entries[size_t(i)];
        if (e.SA > e.EA)
            wrapped = true;
        if (!newer.empty() && e.SA > entries[size_t(newer.back())].SA)
            wrapped = true;
        if (wrapped && !newer.empty()) {
            for (int j : newer)
                if (overlaps(e, entries[size_t(j)], ringEnd))
                    return i;
        }
        newer.push_back(i);
    }
    return -1;
}

} // namespace Comm_Functions

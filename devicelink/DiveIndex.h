#pragma once
// The device's dive index without a window: decoding an 8-byte entry of
// either model group, walking the index ring from the oldest entry to the
// newest, the text of a dives-list row and the dives whose profile the ring
// has overwritten.
#include "devicelink/Comm_Functions.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <utility>
#include <vector>

struct DiveIndexEntry {
    QString DiveDate = QStringLiteral("01/01/2011");   // yyyy/mm/dd
    QString DiveTime = QStringLiteral("00:00");        // hh:mm, 24 hours
    int16_t DiveNo = 0;
    int16_t SA = 0;
    int16_t EA = 0;
    uint8_t DiveMode = 0;
    bool IsSaved = false;
};

namespace Comm_Functions {

constexpr int IndexRingFirst = 36;
constexpr int IndexRingLast = 163;
constexpr int ProfileRingFirst = 164;
constexpr int MaxIndexEntries = 256;

// What the list needs of one entry besides DiveIndexEntry.
struct DecodedEntry {
    DiveIndexEntry entry;
    bool listable = false;   // SA and EA both inside the profile ring
    bool reset = false;
    int hour = 0;            // as the device shows it: 1..12
    bool pm = false;
    int minutes = 0;
    int day = 0, month = 0, year = 0;   // year without the 2000
};

// Group A: 6865, 6787; group B: 6866, 6978, 6979; 6776 the free-dive layout.
// Entries with SA or EA of 0 or outside 164..ringEnd are not listable and
// keep the preset date, time and lines.
DecodedEntry decodeEntry(const QByteArray& image, int offset, int modelCode, int ringEnd = 4063);

// Image offsets of the entries from the oldest to the newest. Lines outside
// the index ring are skipped, and no more than 256 entries are handed on.
std::vector<int> indexWalk(const RingPointers& p);

// The row text of a listed entry; UnitSystem 1 puts the month first,
// HourFormat 1 shows 12-hour times.
QString rowText(const DecodedEntry& d, int unitSystem, int hourFormat, const QString& modeText,
                const QString& diveWord, const QString& modeWord);

// Walking from the newest listed entry, from the first wrap of the ring on,
// the oldest position whose profile a newer listed dive overwrote: that
// entry and every older one are to be dropped. -1 when none. `listed[i]`
// tells whether entry i has a row. The newest is never dropped.
int overwrittenFrom(const std::vector<DiveIndexEntry>& entries, const std::vector<bool>& listed, int ringEnd = 4063);

} // namespace Comm_Functions

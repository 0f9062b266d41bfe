#pragma once
// The settings lines of a dive computer's memory and the DC_SETTINGS row of
// the device, both ways, without the link or the database: what a settings
// read stores, what a settings write sends, and the dives list and settings
// lines of the U-layout models (6686, 6771).
//
// Lines are in the image's layout: line L at L x 17, 16 data bytes and their
// 8-bit sum. A row is a map of upper-case column names to values; decoding
// gives only the columns a read sets (the other unit's columns keep what the
// device row held), and building reads a missing or Null column as 0.
#include "devicelink/DiveIndex.h"
#include "platform/dao/Dao.h"

#include <QByteArray>
#include <QString>
#include <map>
#include <vector>

namespace SettingsLines {

using Row = std::map<QString, dao::Variant>;

// Settings lines 0 to 10, the part of the image a settings transfer reads.
constexpr int WorkLines = 11;
constexpr int WorkBytes = WorkLines * 17;

// BCD6 of line 0 bytes 10 to 12: the device's serial number.
int serialNumber(const QByteArray& image);
// The 8-bit sum of the 16 data bytes of a line.
quint8 lineSum(const QByteArray& image, int line);

// The columns a read of lines 0, 4, 5, 7 and 8 sets, for models 6787, 6865,
// 6866, 6978 and 6979: FIRMWAREREV from firmwareRev, RESERVED2 0, and the
// settings. MAXNIBG is held to the model's class.
Row decode(const QByteArray& image, int modelCode, const QString& firmwareRev);

// The lines a write sends, in order: 5, 7, 8 for 6787 and 6865; 4, 5, 7, 8
// for the other models.
std::vector<int> linesToWrite(int modelCode);

// Lines 0 to 10 of the image with lines 4, 5, 7 and 8 built from the row and
// their sums recomputed. Each column is masked to its own field; every bit
// no column owns keeps the value the device gave (line 4 byte 14 apart from
// bits 0 and 4, line 5 byte 13, the high nibbles of line 5 bytes 3, 9 and 12,
// line 5 byte 14 bits 0, 6 and 7, line 5 byte 8 bit 2 on 6787, 6865 and
// 6978, line 7 byte 9 bits 0, 4 and 5, line 7 whole on 6787, 6865, 6978).
// The low nibble of the first byte of a 12-bit pair belongs to the value and
// is written 0.
QByteArray build(const QByteArray& image, int modelCode, const Row& row);

// The program's display flags from a decoded row: UnitSystem (1 imperial),
// HourFormat (1 twelve-hour) and DateFormat (as UnitSystem).
struct DisplayFlags {
    quint8 unitSystem = 1;
    quint8 hourFormat = 1;
    quint8 dateFormat = 1;
};
DisplayFlags displayFlags(const Row& row);

// The columns the settings editor stores in the pending row, which a write
// copies into the device's row (RESERVED3 only on 6978).
std::vector<QString> mergedColumns(int modelCode);

// --- U layout ---

// The 8-byte U-layout index entry at `offset` of the image. Not listable
// when its first or last line is 0; the entry then keeps its preset date,
// time and lines. Times are in 24-hour form, 12 AM as hour 0.
Comm_Functions::DecodedEntry decodeUEntry(const QByteArray& image, int offset, int modelCode);

// The U-layout lines the writer sends: 5, 7, 9 and 10 (6771: 5, 7, 9).
std::vector<int> uLinesToWrite(int modelCode);
// Lines 0 to 10 with lines 4, 5, 7, 9 and 10 (6771: not 10) built from the
// row and their sums recomputed.
QByteArray buildU(const QByteArray& image, int modelCode, const Row& row);

} // namespace SettingsLines

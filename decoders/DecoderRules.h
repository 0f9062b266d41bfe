#pragma once
// Reading a device image the way every decoder of this generation does, and
// the rules they share for values that would not fit the log's columns.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace decoders {

constexpr int RingFirst = 164;   // first line of the profile ring

// Byte k (0..15) of line L of an image of 17-byte lines.
inline uint8_t byteAt(const QByteArray& image, int line, int k)
{
    return uint8_t(image[line * 17 + k]);
}

// A BCD byte as a number: 10 x high nibble + low nibble (0xA0 and up give
// more than 99).
inline int bcdValue(uint8_t x) { return 10 * (x >> 4) + (x & 15); }

// Lines of the profile ring, which runs from 164 to ringEnd and wraps.
int ringSize(int ringEnd);
bool inRing(int line, int ringEnd);
// The line `steps` lines after `line` in ring order.
int ringAdd(int line, int steps, int ringEnd);
// Lines from `from` to `to` in ring order (0 when equal).
int ringDistance(int from, int to, int ringEnd);

// A tissue value: whole part h and fraction byte f, h + (f x 100 / 256
// without its fraction) / 100.
double tissueValue(uint8_t h, uint8_t f);

// A 16-bit device value for a signed 16-bit column: above 32,767 it is
// stored as 32,767 rather than failing the dive.
int32_t clampSmallInt(int64_t value);

// "hh:mm" from two BCD bytes, each at least two digits. A BCD byte of 0xA0
// or more gives three digits; the text keeps its first five characters so it
// fits its column.
QString timeText(uint8_t bcdHours, uint8_t bcdMinutes);

} // namespace decoders

/*
 * Ring arithmetic for the profile ring's lines, and the shared conversions of tissue,
 * small-integer and time values.
 */
#include "decoders/DecoderRules.h"

#include <limits>

namespace decoders {

int ringSize(int ringEnd) { return ringEnd - RingFirst + 1; }

bool inRing(int line, int ringEnd) { return line >= RingFirst && line <= ringEnd; }

int ringAdd(int line, int steps, int ringEnd)
{
    return RingFirst + (line - RingFirst + steps) % ringSize(ringEnd);
}

int ringDistance(int from, int to, int ringEnd)
{
    const int n = ringSize(ringEnd);
    // The second modulo lifts a negative remainder: from 4000 to 170 gives -3830 + 3900 = 70.
    return ((to - from) % n + n) % n;
}

double tissueValue(uint8_t h, uint8_t f)
{
    const int hundredths = int(f) * 100 / 256;
    return h + hundredths / 100.0;
}

int32_t clampSmallInt(int64_t value)
{
    return int32_t(std::min<int64_t>(value, std::numeric_limits<int16_t>::max()));
}

QString timeText(uint8_t bcdHours, uint8_t bcdMinutes)
{
    const QString text = QStringLiteral("%1:%2")
                             .arg(bcdValue(bcdHours), 2, 10, QLatin1Char('0'))
                             .arg(bcdValue(bcdMinutes), 2, 10, QLatin1Char('0'));
    return text.left(5);
}

} // namespace decoders

/*
 * Formats a number as upper-case hexadecimal, padded to two digits.
 */
#include "flashwright/OSVersion.h"

namespace OSVersion {

QString HexByte(long value)
{
    return QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
}

} // namespace OSVersion

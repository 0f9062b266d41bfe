#pragma once
#include <QString>

namespace OSVersion {
// Upper-case hexadecimal digits, at least two ("0A", "FF", "100").
QString HexByte(long value);
} // namespace OSVersion

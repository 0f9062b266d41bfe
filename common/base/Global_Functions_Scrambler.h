#pragma once
// The file scrambler of the templates and raw-image archives: XOR with a
// byte stream derived from a key, so one call both scrambles and unscrambles.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace Global_Functions {

// 1 when the target has been written whole, 0 when the copy failed (missing,
// unreadable or empty source, empty key, target not writable). The target is
// replaced only by a complete copy, never left half-written.
int16_t ScrambleFile(const QString& sourcePath, const QString& targetPath, const QString& key);

// The same transformation in memory.
QByteArray ScrambleBytes(const QByteArray& data, const QString& key);

} // namespace Global_Functions

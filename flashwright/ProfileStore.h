#pragma once
// The kept profile memory without the link: serial number and file name from
// page 0, the ring's extent from its pointers, and the backup file (written
// whole through a temporary file, read only when its length is right).
#include <QByteArray>
#include <QString>

namespace ProfileStore {

// Page 0 bytes 10-12, packed decimal: 0x01 0x23 0x45 gives 12345.
long SerialOf(const QByteArray& page0);
QString SixDigits(long serial);
// <folder>/<model>.<six digits>.bin and the restore trace without extension.
QString BackupPathFor(int modelId, long serial);
QString TracePathFor(int modelId, long serial);
// A ring pointer as a block address: the whole word on a 1,024-page memory,
// the word shifted right by four otherwise.
int DecodePointer(quint8 low, quint8 high, int memoryPages);
// Sets ProfileStart, ProfileEnd and ProfilePageCount for a non-empty ring
// (s != e). False when the ring would need more than 1,024 pages.
bool SetRingExtent(int s, int e);
// The 17 digit bytes of a serial number: six digits, eleven zeros.
QByteArray DigitsRecord(long serial);
quint8 Sum(const QByteArray& bytes);

qint64 BackupLength();  // by model: 266274, or 266427 for QXJ
// Writes the kept state to BackupPath; the file is replaced only once
// written whole.
bool WriteBackup();
// Reads BackupPath into the kept state; false (nothing read) when the file
// can't be opened or its length is not the layout's.
bool ReadBackup();

} // namespace ProfileStore

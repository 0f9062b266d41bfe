/*
 * Moves the kept profile between the shared values and the backup file's byte layout, and derives
 * the file names and the ring's extent that the update uses. WriteBackup and ReadBackup mirror
 * each other. The file holds the pointer block, then on QXJ the transposed page-0 rows and block
 * 14, then the serial digits, then the whole profile table. ReadBackup accepts a file of exactly
 * the layout's length and changes no shared value before both length checks pass.
 */
#include "flashwright/ProfileStore.h"

#include "flashwright/Shared.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

namespace ProfileStore {

namespace {

// Packed decimal: 0x45 gives 4*10+5 = 45.
int fromBcd(quint8 b) { return (b >> 4) * 10 + (b & 0x0F); }

// 1,024 pages of 130 two-byte cells make 266,240 bytes. This share of every backup is fixed,
// whatever ProfilePageCount is.
constexpr qint64 PagesBytes = qint64(MaxPages) * 130 * 2;

// The profile table as stored: cell-major, little-endian 16-bit cells.
QByteArray pagesBytes()
{
    // Cell-major order puts cell c of page p at byte (c*1024+p)*2, so cell 0 of all pages comes
    // first.
    QByteArray out(PagesBytes, '\0');
    char* p = out.data();
    for (int cell = 0; cell < 130; ++cell)
        for (int page = 0; page < MaxPages; ++page) {
            qToLittleEndian<qint16>(ProfilePages[size_t(page)][size_t(cell)], p);
            p += 2;
        }
    return out;
}

// Reads exactly PagesBytes from p. ReadBackup calls it only after the length checks, so those
// bytes are present.
void readPages(const char* p)
{
    for (int cell = 0; cell < 130; ++cell)
        for (int page = 0; page < MaxPages; ++page) {
            ProfilePages[size_t(page)][size_t(cell)] = qFromLittleEndian<qint16>(p);
            p += 2;
        }
}

} // namespace

// Indexes bytes 10-12 with no size check, so page0 must hold at least 13 bytes.
long SerialOf(const QByteArray& page0)
{
    return fromBcd(quint8(page0[10])) * 10000L + fromBcd(quint8(page0[11])) * 100L + fromBcd(quint8(page0[12]));
}

// 12345 gives "012345". A serial above 999999 keeps all its digits, because the width is only a
// minimum.
QString SixDigits(long serial)
{
    return QStringLiteral("%1").arg(serial, 6, 10, QLatin1Char('0'));
}

// Model 7101 with serial 12345 gives <folder>/7101.012345.bin.
QString BackupPathFor(int modelId, long serial)
{
    return QDir(FlashwrightFolder()).filePath(QStringLiteral("%1.%2.bin").arg(modelId).arg(SixDigits(serial)));
}

QString TracePathFor(int modelId, long serial)
{
    return QDir(FlashwrightFolder()).filePath(QStringLiteral("%1.%2").arg(modelId).arg(SixDigits(serial)));
}

// On 1,024 pages, low 0x20 and high 0x01 give 256+32 = 288. Any other size, 512 included, takes
// the shifted form: low 0x50 and high 0x12 give 18*16+5 = 293.
int DecodePointer(quint8 low, quint8 high, int memoryPages)
{
    if (memoryPages == 1024)
        return high * 256 + low;
    return high * 16 + low / 16;
}

// The start is always ProfileFirstBlock, and s only decides the wrap. When e < s, the end becomes
// the memory's last usable block, 8*FwMemoryPages-ProfileTailGap. Blocks round up to pages of
// eight: first block 16 and end 100 give 85 blocks, so 11 pages. On false the three values keep
// their old contents.
bool SetRingExtent(int s, int e)
{
    if (e < s)
        e = 8 * FwMemoryPages - ProfileTailGap;
    const int start = ProfileFirstBlock;
    const int blocks = e - start + 1;
    const int count = blocks < 1 ? 0 : (blocks + 7) / 8;
    if (count > MaxPages)
        return false;
    ProfileStart = start;
    ProfileEnd = e;
    ProfilePageCount = count;
    return true;
}

// Stores digit values, not characters: 12345 gives bytes 0,1,2,3,4,5, then eleven zeros.
QByteArray DigitsRecord(long serial)
{
    QByteArray r(17, '\0');
    const QString six = SixDigits(serial);
    for (int i = 0; i < 6; ++i)
        r[i] = char(six.at(i).digitValue());
    return r;
}

// Wraps modulo 256: 0xFF plus 0x02 gives 0x01.
quint8 Sum(const QByteArray& bytes)
{
    quint8 s = 0;
    for (const char c : bytes)
        s = quint8(s + quint8(c));
    return s;
}

qint64 BackupLength()
{
    return IsQxj() ? 187 + PagesBytes : 34 + PagesBytes;
}

// Each 17-byte field is zero-padded or cut to 17, and the rows are always 136 bytes, so the
// written length always equals BackupLength.
bool WriteBackup()
{
    QByteArray out = PointerBlock.leftJustified(17, '\0', true);
    if (IsQxj()) {
        // Page 0's rows are stored column by column, then the row sums.
        QByteArray rows(136, '\0');
        // Row r's byte b goes to b*8+r: row 2, byte 3 lands at 26. Page0Rows must hold 136 bytes,
        // since row 7's sum is read at 135.
        for (int byte = 0; byte < 16; ++byte)
            for (int row = 0; row < 8; ++row)
                rows[byte * 8 + row] = Page0Rows[row * 17 + byte];
        for (int row = 0; row < 8; ++row)
            rows[128 + row] = Page0Rows[row * 17 + 16];
        out += rows;
        out += Block14Copy.leftJustified(17, '\0', true);
    }
    out += SerialDigits.leftJustified(17, '\0', true);
    out += pagesBytes();
    // QSaveFile writes to a temporary file and replaces BackupPath only on commit, so a failed or
    // cancelled write leaves an earlier backup as it was.
    QSaveFile f(BackupPath);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(out) != out.size()) {
        f.cancelWriting();
        return false;
    }
    // The commit syncs the bytes before the rename; the folder keeps the name.
    if (!f.commit())
        return false;
    paths::syncFolderOf(BackupPath);
    return true;
}

bool ReadBackup()
{
    QFile f(BackupPath);
    // The size is checked both before and after reading, so a file that changes between the two is
    // rejected before any shared value is touched.
    if (!f.open(QIODevice::ReadOnly) || f.size() != BackupLength())
        return false;
    const QByteArray in = f.readAll();
    if (in.size() != BackupLength())
        return false;
    int at = 0;
    PointerBlock = in.mid(at, 17);
    at += 17;
    if (IsQxj()) {
        // Rebuilt at full size, so the transposed copy never depends on Page0Rows' earlier length.
        Page0Rows = QByteArray(136, '\0');
        // Undoes WriteBackup's transposition: the byte at at+b*8+r returns to row r, byte b.
        for (int byte = 0; byte < 16; ++byte)
            for (int row = 0; row < 8; ++row)
                Page0Rows[row * 17 + byte] = in[at + byte * 8 + row];
        for (int row = 0; row < 8; ++row)
            Page0Rows[row * 17 + 16] = in[at + 128 + row];
        at += 136;
        Block14Copy = in.mid(at, 17);
        at += 17;
    }
    SerialDigits = in.mid(at, 17);
    at += 17;
    readPages(in.constData() + at);
    return true;
}

} // namespace ProfileStore

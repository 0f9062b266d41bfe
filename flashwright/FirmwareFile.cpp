/*
 * Loads a firmware file made of fixed 131-byte records into the program-wide firmware values. Read
 * unscrambles record 1, the header, and takes the model, revision, names, page counts, sums and
 * versions from it. It then picks the layout from the header's selector word, fills CodeBlock1
 * and/or CodeBlock2 through readBlock, and checks each loaded block against its stored sum with
 * BlockSum. Every low-level problem throws ReadError, and only Read catches it, turning it into
 * ReadFailed: a failed seek, a short record, a name without an end, too many pages or a high
 * address byte.
 */
#include "flashwright/FirmwareFile.h"

#include "flashwright/Shared.h"

#include <QFile>

namespace FirmwareFile {

namespace {

constexpr int RecordBytes = 131;

struct ReadError {};

QByteArray record(QFile& f, int number)
{
    // Records are numbered from 1, so record 1 starts at offset 0 and record 3 at 262. A record
    // past the end of the file gives a short read and throws.
    if (!f.seek(qint64(number - 1) * RecordBytes))
        throw ReadError{};
    const QByteArray r = f.read(RecordBytes);
    if (r.size() != RecordBytes)
        throw ReadError{};
    return r;
}

quint16 word(const QByteArray& r, int at)
{
    // Big-endian: bytes 0x12, 0x34 give 0x1234.
    return quint16((quint8(r[at]) << 8) | quint8(r[at + 1]));
}

// A name ends at the first stored zero; its characters are XOR-ed with the
// key bytes 8..15 in turn, starting again at 8 for each name.
QByteArray readName(const QByteArray& h, int& at)
{
    QByteArray name;
    int key = 8;
    for (;;) {
        // A name must end inside the 131-byte header; reaching the header's end without a zero
        // byte throws.
        if (at >= RecordBytes)
            throw ReadError{};
        const quint8 stored = quint8(h[at++]);
        if (stored == 0)
            return name;
        name.append(char(stored ^ quint8(h[key])));
        key = key == 15 ? 8 : key + 1;
    }
}

void readBlock(QFile& f, std::vector<PageCells>& block, int firstRecord, int count)
{
    // Counts above MaxPages are refused before any page is stored.
    if (count > MaxPages)
        throw ReadError{};
    for (int p = 1; p <= count; ++p) {
        const QByteArray r = record(f, firstRecord + p - 1);
        // Byte 0 is the high byte of the page address kept in cell 0, so an address of 0x8000 or
        // more is refused.
        if (quint8(r[0]) >= 0x80)
            throw ReadError{};
        PageCells& cells = block[size_t(p - 1)];
        cells[0] = int16_t(word(r, 0));
        // Cell layout: cell 0 is the address, and cells 1..128 are the stored bytes 2..129 XOR-ed
        // with the mask byte at 130. Cell 129 is the mask itself, which BlockSum adds up.
        const quint8 mask = quint8(r[130]);
        for (int j = 2; j <= 129; ++j)
            cells[size_t(j - 1)] = int16_t(quint8(r[j]) ^ mask);
        cells[129] = int16_t(mask);
    }
}

} // namespace

quint16 BlockSum(bool block2, int count)
{
    const std::vector<PageCells>& block = block2 ? CodeBlock2 : CodeBlock1;
    quint16 sum = 0;
    // The sum wraps at 16 bits: 300 pages, each with mask 0xFF, add up to 76500, which is stored
    // as 10964.
    for (int p = 1; p <= count && p <= MaxPages; ++p)
        sum = quint16(sum + quint16(block[size_t(p - 1)][129]));
    return sum;
}

Result Read(const QString& path)
{
    Result result;
    QFile f(path);
    // A missing file is told apart from one that exists but can't be opened; the latter throws
    // below and reads as ReadFailed.
    if (!QFile::exists(path)) {
        result.status = Status::Missing;
        return result;
    }
    bool failed = false;
    try {
        if (!f.open(QIODevice::ReadOnly))
            throw ReadError{};
        QByteArray h = record(f, 1);
        // Only header bytes 0..7 are unscrambled, each with the byte eight places later. Bytes
        // 8..15 stay as stored, so readName can still use them as its key.
        for (int i = 0; i < 8; ++i)
            h[i] = char(quint8(h[i]) ^ quint8(h[i + 8]));
        FwModelId = word(h, 0);
        FwRevision = h.mid(2, 2);
        FwMemoryPages = word(h, 6);
        int at = 32;
        FwModelName = readName(h, at);
        // An empty name doesn't stop the reading: the other fields and blocks are still filled.
        // When both names are empty, failCode ends as 5.
        if (FwModelName.isEmpty()) {
            failed = true;
            result.failCode = 4;
        }
        FwIdName = readName(h, at);
        if (FwIdName.isEmpty()) {
            failed = true;
            result.failCode = 5;
        }
        const quint16 selector = word(h, 30);
        Block1Sum = Block1Pages = Block2Sum = Block2Pages = Block2Tail = 0;
        // The selector names the layout by equalling one page count. Equal to the block-1 count
        // (word at 16) means block 1 only; equal to the block-2 count (word at 20) means block 2
        // only. When it equals both counts, block 1 only wins; when it equals neither, both blocks
        // are read.
        if (selector == word(h, 16)) {
            FileLayout = FileLayoutKind::Block1Only;
            Block1Sum = word(h, 4);
            Block1Pages = word(h, 16);
        } else if (selector == word(h, 20)) {
            FileLayout = FileLayoutKind::Block2Only;
            Block2Sum = word(h, 18);
            Block2Pages = word(h, 20);
            Block2Tail = word(h, 22);
        } else {
            FileLayout = FileLayoutKind::BothBlocks;
            Block1Sum = word(h, 4);
            Block1Pages = word(h, 16);
            Block2Sum = word(h, 18);
            Block2Pages = word(h, 20);
            Block2Tail = word(h, 22);
        }
        FwVersion = quint8(h[24]);
        FwMinRevision = h.mid(25, 2);
        FwReadVersion = quint8(h[27]);
        switch (FileLayout) {
        case FileLayoutKind::Block1Only:
            readBlock(f, CodeBlock1, 2, Block1Pages);
            break;
        case FileLayoutKind::Block2Only:
            readBlock(f, CodeBlock2, 2, Block2Pages);
            break;
        case FileLayoutKind::BothBlocks:
            readBlock(f, CodeBlock1, 2, Block1Pages);
            // The record between the blocks is read and not interpreted.
            record(f, Block1Pages + 2);
            // With Block1Pages 10, block 1 fills records 2..11, record 12 lies between the blocks,
            // and block 2 starts at record 13.
            readBlock(f, CodeBlock2, Block1Pages + 3, Block2Pages);
            break;
        }
    } catch (const ReadError&) {
        result.status = Status::ReadFailed;
        return result;
    }
    if (failed) {
        result.status = Status::ReadFailed;
        return result;
    }
    switch (FileLayout) {
    case FileLayoutKind::Block1Only:
        if (BlockSum(false, Block1Pages) != Block1Sum)
            result.status = Status::SumError1;
        break;
    case FileLayoutKind::Block2Only:
        if (BlockSum(true, Block2Pages) != Block2Sum)
            result.status = Status::SumError1;
        break;
    case FileLayoutKind::BothBlocks:
        if (BlockSum(false, Block1Pages) != Block1Sum)
            result.status = Status::SumError2;
        else if (BlockSum(true, Block2Pages) != Block2Sum)
            result.status = Status::SumError3;
        break;
    }
    return result;
}

} // namespace FirmwareFile

/*
 * Builds firmware files in memory from a Recipe and writes them to disk. build encodes a 131-byte
 * header record and then adds page records. These are block 1, the record between and block 2, as
 * the layout picks, and the result is cut if the recipe asks. makePages and blockSum supply the
 * page data, and the counts and sums the header carries whenever the recipe leaves its overrides
 * unset. demoRecipe fills a small recipe that build or write turns into bytes.
 */
#include "tests/support/FwWriter.h"

#include <QFile>

namespace fwfile {

namespace {

// Stores v big-endian: 0x1234 at offset 4 puts 0x12 in byte 4 and 0x34 in byte 5.
void putWord(QByteArray& r, int at, quint16 v)
{
    r[at] = char(v >> 8);
    r[at + 1] = char(v & 0xFF);
}

// Address word in bytes 0-1, the 128 data bytes XOR-ed with the mask in bytes 2-129, the mask
// itself in byte 130; a mask of 0 leaves the bytes as they are.
QByteArray pageRecord(const Page& p)
{
    QByteArray r(RecordBytes, '\0');
    putWord(r, 0, p.address);
    for (int i = 0; i < 128; ++i)
        r[2 + i] = char(quint8(p.bytes[i]) ^ p.mask);
    r[130] = char(p.mask);
    return r;
}

} // namespace

std::vector<Page> makePages(int count, quint16 first, int seed, quint16 step)
{
    std::vector<Page> pages;
    for (int p = 0; p < count; ++p) {
        Page page;
        page.address = quint16(first + p * step);
        for (int i = 0; i < 128; ++i)
            page.bytes[i] = char((seed * 31 + p * 7 + i * 13) & 0xFF);
        page.mask = quint8((seed * 17 + p * 29 + 1) & 0xFF);
        pages.push_back(page);
    }
    return pages;
}

quint16 blockSum(const std::vector<Page>& pages)
{
    quint16 sum = 0;
    for (const Page& p : pages)
        sum = quint16(sum + p.mask);
    return sum;
}

QByteArray build(const Recipe& s)
{
    QByteArray h(RecordBytes, '\0');
    // Padded or cut to exactly 8 bytes, so the XOR loops below can index key[0..7] whatever length
    // the recipe gave.
    const QByteArray key = s.key.leftJustified(8, '\x55', true);
    const quint16 n1 = s.block1Count.value_or(quint16(s.block1.size()));
    const quint16 n2 = s.block2Count.value_or(quint16(s.block2.size()));
    const quint16 sum1 = s.block1Sum.value_or(blockSum(s.block1));
    const quint16 sum2 = s.block2Sum.value_or(blockSum(s.block2));

    putWord(h, 0, s.modelId);
    const QByteArray revision = s.revision.leftJustified(2, ' ', true);
    const QByteArray minRevision = s.minRevision.leftJustified(2, ' ', true);
    h[2] = revision[0];
    h[3] = revision[1];
    putWord(h, 4, s.layout == Layout::Block2Only ? 0 : sum1);
    putWord(h, 6, s.memoryPages);
    // Runs after the fields in bytes 0-7 are written, so all of them get XOR-ed; the key itself
    // lands in plain at bytes 8-15.
    for (int i = 0; i < 8; ++i) {
        h[i] = char(quint8(h[i]) ^ quint8(key[i]));
        h[8 + i] = key[i];
    }
    quint16 selector = 0;
    switch (s.layout) {
    case Layout::Block1Only:
        putWord(h, 16, n1);
        // Keeps the word at byte 20 different from the count at 16: with n1 = n2 = 4 it becomes 5.
        putWord(h, 20, n2 == n1 ? quint16(n1 + 1) : n2);
        selector = n1;
        break;
    case Layout::Block2Only:
        putWord(h, 16, n2 == 0 ? 1 : 0);
        putWord(h, 18, sum2);
        putWord(h, 20, n2);
        putWord(h, 22, s.block2Tail);
        selector = n2;
        break;
    case Layout::BothBlocks:
        putWord(h, 16, n1);
        putWord(h, 18, sum2);
        putWord(h, 20, n2);
        putWord(h, 22, s.block2Tail);
        selector = 0xFFFF;
        break;
    }
    putWord(h, 30, s.selector.value_or(selector));
    h[24] = char(s.version);
    h[25] = minRevision[0];
    h[26] = minRevision[1];
    h[27] = char(s.readVersion);

    int at = 32;
    // Each name is XOR-ed from the key's first byte again and followed by a zero; writing stops at
    // the record's end, so a long name is cut and may lose its zero.
    for (const QByteArray& name : {s.modelName, s.idName}) {
        for (int k = 0; k < name.size() && at < RecordBytes; ++k)
            h[at++] = char(quint8(name[k]) ^ quint8(key[k % 8]));
        if (at < RecordBytes)
            h[at++] = '\0';
    }
    if (s.unterminatedName) {
        for (int i = 32; i < RecordBytes; ++i)
            h[i] = char('A' ^ quint8(key[(i - 32) % 8]));
    }

    QByteArray file = h;
    if (s.layout != Layout::Block2Only)
        for (const Page& p : s.block1)
            file += pageRecord(p);
    if (s.layout == Layout::BothBlocks)
        file += s.between.leftJustified(RecordBytes, '\0', true);
    if (s.layout != Layout::Block1Only)
        for (const Page& p : s.block2)
            file += pageRecord(p);
    // A cutTo past the file's size leaves it whole.
    if (s.cutTo >= 0)
        file.truncate(s.cutTo);
    return file;
}

bool write(const QString& path, const Recipe& recipe)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray bytes = build(recipe);
    return f.write(bytes) == bytes.size();
}

Recipe demoRecipe(quint16 modelId, Layout layout)
{
    Recipe s;
    s.modelId = modelId;
    s.layout = layout;
    if (modelId == 6866) {
        s.modelName = "SELL IX";
        s.idName = "KOSELLIX";
    } else if (modelId == 6978) {
        s.modelName = "MORVO";
        s.idName = "KORMORVO";
    }
    if (layout != Layout::Block2Only)
        s.block1 = makePages(4, 0x0000, 1);
    if (layout != Layout::Block1Only)
        s.block2 = makePages(3, 0x0400, 2);
    return s;
}

} // namespace fwfile

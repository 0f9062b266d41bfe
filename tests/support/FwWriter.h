#pragma once
// Firmware files (".FWR") built by code: a header record with its XOR-ed
// fields and scrambled names, then one 131-byte record per page, each with
// its address, its 128 bytes XOR-ed with the record's mask byte and the mask
// byte itself. The three layouts (block 1, block 2, both with one record
// between) are chosen by the header's selector. Overrides let a test write
// files no good writer would: wrong sums, names without an end, counts that
// lie, files cut short.
#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace fwfile {

constexpr int RecordBytes = 131;

enum class Layout { Block1Only, Block2Only, BothBlocks };

struct Page {
    quint16 address = 0;
    QByteArray bytes = QByteArray(128, '\0');  // plain
    quint8 mask = 0;
};

// count pages at addresses first, first + step, ...; bytes and masks vary
// with the seed so no two pages are alike.
std::vector<Page> makePages(int count, quint16 first, int seed, quint16 step = 8);
// The block sum the header must carry: the 16-bit sum of the mask bytes.
quint16 blockSum(const std::vector<Page>& pages);

struct Recipe {
    quint16 modelId = 6865;
    QByteArray revision = "1B";
    quint16 memoryPages = 512;
    quint8 version = 3;
    QByteArray minRevision = "1A";
    quint8 readVersion = 0;
    QByteArray key = QByteArray::fromHex("5A3C9117E42B886D");
    QByteArray modelName = "PAVO";
    QByteArray idName = "KORVPAV";
    Layout layout = Layout::Block1Only;
    std::vector<Page> block1;
    std::vector<Page> block2;
    quint16 block2Tail = 0x1234;
    QByteArray between = QByteArray(RecordBytes, '\x77');  // the record between the blocks

    // Overrides (hostile files).
    std::optional<quint16> block1Sum, block2Sum;      // instead of the true sums
    std::optional<quint16> block1Count, block2Count;  // page counts in the header
    std::optional<quint16> selector;                  // bytes 30-31
    bool unterminatedName = false;  // the names run to the record's end without a zero
    int cutTo = -1;                 // file cut to this many bytes
};

QByteArray build(const Recipe& recipe);
bool write(const QString& path, const Recipe& recipe);

// A small good file for a model of the program (6865, 6866, 6978).
Recipe demoRecipe(quint16 modelId, Layout layout = Layout::Block1Only);

} // namespace fwfile

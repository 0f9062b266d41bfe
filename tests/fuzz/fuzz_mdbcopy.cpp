// Older-generation logs as Jet files: the input is the file the diver picks,
// read by the helper process kb_mdbcopy. The helper may fail on a mutated
// Jet header, and even crash; Keelbook must not: the dialog says the file
// can't be read and nothing is written.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/OlderSupport.h"

void fuzz::setUp() { setUpImport(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::importOlder(fuzz::writeFile(QStringLiteral("old.mdb"),
                                      QByteArray(reinterpret_cast<const char*>(data), qsizetype(size))));
    return 0;
}

namespace {

// The first pages of a Jet file, written from the header's layout: the magic
// and the file kind at the start of page 0, the format version at 0x14, and
// empty pages after it. A reader gets as far as the catalogue.
QByteArray jetFile(const char* kind, int version, int pageSize, int pages)
{
    QByteArray file(pageSize * pages, '\0');
    file[1] = 1;
    file.replace(4, int(qstrlen(kind)) + 1, QByteArray(kind, int(qstrlen(kind)) + 1));
    file[0x14] = char(version);
    return file;
}

} // namespace

std::vector<QByteArray> fuzz::seeds()
{
    return {jetFile("Standard Jet DB", 0, 2048, 4), jetFile("Standard Jet DB", 1, 4096, 4),
            jetFile("Standard ACE DB", 2, 4096, 3), QByteArray("not a database")};
}

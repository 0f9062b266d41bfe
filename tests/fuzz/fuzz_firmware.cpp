// Firmware files: Flashwright's reader over any bytes. Whatever the file
// holds, the reader ends with a status, and a file it accepts has page counts
// within the code blocks and sums that add up.
#include "flashwright/FirmwareFile.h"
#include "flashwright/Shared.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/FwWriter.h"

// Once, as Flashwright does at its start: a read sets every header value it
// uses and fills the pages it counts before the sums look at them.
void fuzz::setUp() { ResetShared(); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::writeFile(QStringLiteral("fw.FWR"),
                                         QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    const FirmwareFile::Result result = FirmwareFile::Read(path);
    if (result.status != FirmwareFile::Status::Ok)
        return 0;
    fuzz::check(Block1Pages <= MaxPages && Block2Pages <= MaxPages, "a page count beyond the code blocks");
    if (FileLayout != FileLayoutKind::Block2Only)
        fuzz::check(FirmwareFile::BlockSum(false, Block1Pages) == Block1Sum, "block 1 accepted with a wrong sum");
    if (FileLayout != FileLayoutKind::Block1Only)
        fuzz::check(FirmwareFile::BlockSum(true, Block2Pages) == Block2Sum, "block 2 accepted with a wrong sum");
    return 0;
}

std::vector<QByteArray> fuzz::seeds()
{
    std::vector<QByteArray> out;
    for (quint16 model : {quint16(6865), quint16(6866), quint16(6978)})
        for (fwfile::Layout layout : {fwfile::Layout::Block1Only, fwfile::Layout::Block2Only, fwfile::Layout::BothBlocks})
            out.push_back(fwfile::build(fwfile::demoRecipe(model, layout)));
    fwfile::Recipe cut = fwfile::demoRecipe(6865);
    cut.cutTo = 200;
    out.push_back(fwfile::build(cut));
    fwfile::Recipe open = fwfile::demoRecipe(6866);
    open.unterminatedName = true;
    out.push_back(fwfile::build(open));
    return out;
}

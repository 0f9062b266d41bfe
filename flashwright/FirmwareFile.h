#pragma once
// The firmware file reader: unscrambles the header and names, picks the
// layout, fills the code blocks and checks the block sums. Results go into
// the program-wide firmware values (Shared.h).
#include <QString>

namespace FirmwareFile {

enum class Status {
    Ok,
    Missing,       // no file at the path
    ReadFailed,    // names empty or without their end, counts above 1024, an
                   // address of 0x8000 or more, a record beyond the file's end
    SumError1,     // the one block of a one-block file
    SumError2,     // block 1 of a two-block file
    SumError3,     // block 2 of a two-block file
};

struct Result {
    Status status = Status::Ok;
    int failCode = 0;  // 4 no model name, 5 no identification name, else 0
};

// Reads the file; every field read is set even when a later check fails.
Result Read(const QString& path);

// The 16-bit sum of the mask bytes (cell 129) of pages 1..count.
quint16 BlockSum(bool block2, int count);

} // namespace FirmwareFile

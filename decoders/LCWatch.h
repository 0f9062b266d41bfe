#pragma once
// The decoder of the dive computers 6865 and 6787: one dive of the device
// image (header line b, lines b+1 and b+2, samples from b+4, end record d,
// all in the profile ring) becomes a dive row, a settings snapshot and one
// profile row per sample or tank switch. Nothing is written here; the save
// loop hands the result to storeDive.
#include "decoders/DiveStore.h"
#include "devicelink/DiveIndex.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace decoders {

// What a decoder reads besides the image.
struct DeviceDive {
    DiveIndexEntry entry;        // SA = header line, EA = end record
    int32_t modelCode = 6865;
    int32_t serial = 0;          // MODELSERNO
    QString firmwareRev = QStringLiteral("  ");
    int ringEnd = 4063;          // last line of the profile ring
};

struct DecodedDive {
    // A text number when the device data can't be decoded (436: lines
    // outside the ring or too few of them, an unknown sample-rate code);
    // rows are empty then and nothing may be stored.
    int refusal = 0;
    DiveRows rows;
};

// The seconds between samples of a sample-rate code (16 for a free dive).
int sampleInterval(int code, bool freeDive);

// The deepest a sample or the dive may read on this model in this mode
// (0 normal, 1 gauge, 2 free dive), and the value stored beyond it.
int capDepth(int depth, int32_t modelCode, int mode);

DecodedDive LCWatch_ConvertData(const QByteArray& image, const DeviceDive& dive);

} // namespace decoders

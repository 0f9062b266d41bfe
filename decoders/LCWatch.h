#pragma once
// The decoder of the dive computers 6865 and 6787: one dive of the device
// image (header line b, lines b+1 and b+2, samples from b+4, end record d,
// all in the profile ring) becomes a dive row, a settings snapshot and one
// profile row per sample or tank switch. Nothing is written here; the save
// loop hands the result to storeDive.
#include "decoders/DecoderCore.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace decoders {

// The seconds between samples of a sample-rate code (16 for a free dive).
int sampleInterval(int code, bool freeDive);

// The deepest a sample or the dive may read on this model in this mode
// (0 normal, 1 gauge, 2 free dive), and the value stored beyond it.
int capDepth(int depth, int32_t modelCode, int mode);

DecodedDive LCWatch_ConvertData(const QByteArray& image, const DeviceDive& dive);

} // namespace decoders

#pragma once
// The decoder of the watch layout (model 6766), a layout of the decoder
// core: settings snapshot at line b, transmitter line b+1, tissue lines b+2
// and b+3, samples from b+4 (8-byte dive samples and gas switches, 4-byte
// free-dive samples), end record d. Every refusal is decided on the image;
// the save loop hands the rows to storeDive.
#include "decoders/DecoderCore.h"

#include <QByteArray>

namespace decoders {

DecodedDive Watch_ConvertData(const QByteArray& image, const DeviceDive& dive);

} // namespace decoders

#pragma once
// The decoder of the air-integrated SELLIX family (6866 SELLIX, 6978 MORVO,
// 6979 QUENTARO), a layout of the decoder core: one dive of the device image
// (settings snapshot at line b, transmitter line b+1, tissue lines b+2 and
// b+3, samples from b+4, end record d) becomes a dive row, a settings row and
// one profile row per sample, gas switch and second at the surface. Nothing
// is written here: every refusal is decided on the image, and the save loop
// hands the rows to storeDive.
#include "decoders/DecoderCore.h"

#include <QByteArray>

namespace decoders {

DecodedDive SELLIX_Watch_ConvertData(const QByteArray& image, const DeviceDive& dive);

} // namespace decoders

#pragma once
// The decoder of the free-dive watch (model 6776), a layout of the decoder
// core: settings snapshot at line b, start record b+1, 2-byte depth samples
// eight a line at 1 s from b+2, end record d; every dive in one form. The
// device has no tanks: the dive gets no owner's cylinder and no gear. Every
// refusal is decided on the image; the save loop hands the rows to storeDive.
#include "decoders/DecoderCore.h"

#include <QByteArray>

namespace decoders {

DecodedDive FDW_ConvertData(const QByteArray& image, const DeviceDive& dive);

} // namespace decoders

#pragma once
// The decoder of the mask layout (model 6771), the watch layout's tables and
// steps with the mask's own: settings snapshot at line b, tissue lines b+1
// and b+2 (with the one transmitter id), samples from b+3, end record d.
// Switch records keep tank 1 and record pressure, depth and temperature.
// Every refusal is decided on the image; the save loop hands the rows to
// storeDive.
#include "decoders/DecoderCore.h"

#include <QByteArray>

namespace decoders {

DecodedDive MASK_ConvertData(const QByteArray& image, const DeviceDive& dive);

} // namespace decoders

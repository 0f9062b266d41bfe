#pragma once
// The decoder of the dive computer 6686: one dive of the device image
// (snapshot line b, transmitter line b+1 of a normal or gauge dive, two tissue
// lines, samples from b+4, end record d, all in the profile ring) becomes a
// dive row, a settings snapshot and one profile row per sample or tank
// switch. Nothing is written here; the save loop hands the result to
// storeDive. A layout of the decoder core (DiveLayout.h): a free dive keeps
// its tissue lines at b+1 and b+2, a pressure record (BB) sets the running
// tank pressure.
#include "decoders/DecoderCore.h"

namespace decoders {

// Refused with 436 (a normal or gauge dive whose sample code has bit 4 set,
// lines outside the ring, a frame the walk can't read) or 324 (a free dive
// whose sample code lacks it).
DecodedDive U_ConvertData(const QByteArray& image, const DeviceDive& dive);

} // namespace decoders

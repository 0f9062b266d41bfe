#pragma once
// The sample log that ships with Keelbook: an unscrambled copy of the empty
// log template filled with a dozen made-up dives over two trips, made as
// the program itself makes a diver's log: dives downloaded from two of the
// maker's dive computers (memory images built by code, read by the real
// decoders and stored by the per-dive store), dives entered by hand as the
// Dive view stores them, one dive imported from a DAN DL7 file through the
// real import, the owner with the certification cards, a buddy, places,
// gear and photos linked as the views link them. Nothing comes from
// elsewhere.
#include <QString>

namespace kbdata {

// Writes the sample log to outPath from the scrambled template; the photos
// the log links are written into photoFolder. Raises dao::DaoError when the
// template can't be read or a row can't be written, std::runtime_error when
// a step of the program refuses what it is given.
void writeSampleLog(const QString& templatePath, const QString& outPath, const QString& photoFolder);

// How many dives the sample log holds.
constexpr int kSampleDives = 12;

} // namespace kbdata

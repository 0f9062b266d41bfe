#pragma once
// The sample log that ships with Keelbook: an unscrambled copy of the empty
// log template filled with a dozen made-up dives over two trips, with their
// depth profiles, places, a buddy, gear and the dive computer's settings.
// Everything in it is made here by code; nothing comes from elsewhere.
#include <QString>

namespace kbdata {

// Writes the sample log to outPath from the scrambled template. Raises
// dao::DaoError when the template can't be read or a row can't be written.
void writeSampleLog(const QString& templatePath, const QString& outPath);

// How many dives the sample log holds.
constexpr int kSampleDives = 12;

} // namespace kbdata

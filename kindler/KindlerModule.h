#pragma once
// Kindler's language file: Kindler.lng beside the program, read through the
// updaters' shared text routines.
#include <QString>
#include <cstdint>

namespace KindlerModule {

// Opens Kindler.lng with the password of resource 20001; on failure shows
// text 5033 and " 0001" under title 5033 and returns false (texts then read
// as "").
bool OpenLanguageDB();
// The text of a number in the column of Functions::LanguageIndex.
QString LoadText(int32_t id);

} // namespace KindlerModule

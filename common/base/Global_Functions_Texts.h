#pragma once
// Numbered texts: the language database opened once at start-up and the
// look-up of a text by its number in the selected language.
#include <QString>
#include <cstdint>

namespace Global_Functions {

// Opens KCI.lng beside the program and selects the language column. A file
// that can't be opened, or whose texts have no column for the selected
// language, is a failure: it shows text 280's English fallback, leaves
// LanguageIndex as it was and closes the file; look-ups then give "".
void OpenLanguageDB();
// Opens a language database at a given path (the updaters keep their own).
void OpenLanguageDB(const QString& path);
// The text of a number in the selected language; "" when the number has no row,
// its cell holds no text (Null) or no language database is open.
QString GetText(int32_t id);
// Releases the language database (end of program, tests).
void CloseLanguageDB();

} // namespace Global_Functions

#pragma once
// Numbered texts: the language database opened once at start-up and the
// look-up of a text by its number in the selected language.
#include <QString>
#include <cstdint>

namespace Global_Functions {

// Opens KCI.lng beside the program and selects the language column. On
// failure shows text 280 (or its English fallback when no text can be read)
// and leaves LanguageIndex as it was; look-ups then give "".
void OpenLanguageDB();
// Opens a language database at a given path (the updaters keep their own).
void OpenLanguageDB(const QString& path);
// The text of a number in the selected language; "" when the number has no row
// or no language database is open. Raises when the row has no column for the
// selected language or no text in it (dao::DaoError, basic::RuntimeError).
QString GetText(int32_t id);
// Releases the language database (end of program, tests).
void CloseLanguageDB();

} // namespace Global_Functions

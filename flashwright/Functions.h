#pragma once
// Texts and models of the updaters. The language-file part and MyStrConv
// need no window and no log: Kindler links them too (kb_updater_texts). The
// model check belongs to Flashwright.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace Functions {

// Ordinal of the text column of CONTENTS (1 = first language).
inline int LanguageIndex = 1;

// Opens an updater's language database; false when it can't be opened
// (look-ups then give "").
bool OpenLanguageFile(const QString& path, const QString& password);
void CloseLanguageDB();
// The text of a number in the selected column; "" for a number without a
// row, a column the file lacks, a cell without a text or no open file.
QString LoadText(int32_t id);

// Received bytes as text (Windows-1252, or UTF-8 when they are whole UTF-8
// or begin with its byte-order mark, which is dropped): CR and LF each
// become CR LF; the last byte (character) is not converted.
QString MyStrConv(const QByteArray& bytes);

// Flashwright: the text column of the command line's language id (5000 the
// first language, 1000 apart): the first for an id the file has no column
// for, or a field that is no number.
int languageIndexOf(const QString& languageField);

// Flashwright: opens Flashwright.lng beside the program; on failure shows
// text 280 and " 0001" and goes on.
void OpenLanguageDB();

// Whether the identification text names the firmware file's device. Folds
// double blanks once (the caller's text is changed), needs three or more
// blank-separated parts containing the file's identification name and a row
// of the model table holding it; sets ProfileFirstBlock, ProfileTailGap and,
// for three or four parts, DeviceRevision.
bool MatchModel(QString& idText);

} // namespace Functions

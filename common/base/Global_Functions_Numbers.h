#pragma once
// Numbers as the diver reads them, on screen and on paper. The run time's
// Format patterns ("###.0", "###0.#", "###") leave a bare decimal separator
// (".0", "25.", ".") or nothing at all for 0; a diver reads "0.0", "25", "0".
// platform/basic's Format stays exact (stored texts and files rely on it);
// everything shown goes through here instead.
#include "platform/dao/Dao.h"

#include <QLocale>
#include <QString>

namespace Global_Functions {

// `value` rounded as `pattern` shows it, with the locale's separators, and
// then read as a number: at least one digit before the separator, and no
// separator without a digit after it ("##0.#": 25 gives "25", 25.46 "25.5";
// "###.0": 0 gives "0.0", 0.5 "0.5"; "###": 0 gives "0").
QString shownNumber(double value, const QString& pattern, const QLocale& locale = QLocale());
// The same for a stored value: Null (a value the dive does not have) and a
// text that is not a number show as "".
QString shownNumber(const dao::Variant& value, const QString& pattern, const QLocale& locale = QLocale());

} // namespace Global_Functions

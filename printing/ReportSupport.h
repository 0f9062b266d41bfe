#pragma once
// What the reports share besides the printer: the owner's values they print,
// the report font, and the texts of stored values. The owner's values are
// read from the log itself, so a printout never shows the person another view
// left in a shared recordset.
#include "platform/dao/Dao.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace ReportSupport {

// The owner's USERINFO row (USERTYPE 1), open on its first row; at its end
// when the log has no owner row.
dao::RecordsetPtr OwnerRow();
// NAME of the owner's row; the name typed for a new log when the row is
// missing or its name is Null. On one line (its line ends as blanks): every
// report prints it where one line goes, and a name pasted with two would
// start its second at the page's left edge.
QString OwnerName();
// The font every report prints in: PrintFontName, the Personal view's font,
// or the program's own font before that view has loaded.
QString FontName();

// Opens a query on the open log, its text left in SqlText.
dao::RecordsetPtr Query(const QString& sql, const std::vector<dao::Variant>& params = {});
// The first row's column of the query, Null when there is no row.
dao::Variant Lookup(const QString& sql, const std::vector<dao::Variant>& params, const QString& column);

// A stored value as text: "" for Null, numbers in the run time's form.
QString Text(const dao::Variant& value);
// A number printed as a number: one blank before it unless it is negative;
// "" for Null.
QString Signed(const dao::Variant& value);
// A single-precision value in the run time's plain form ("12.5", "3"), with
// the regional decimal separator.
QString Plain(double value);
// A number rounded by a Format pattern, with the regional separators, read
// as a number: "0" not "", "25" not "25.", "0.0" not ".0".
QString Fmt(double value, const QString& pattern);

} // namespace ReportSupport

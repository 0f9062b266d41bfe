#pragma once
// Values of a recordset's current row read by their column's type. A log
// written by another program, or mended by hand, may hold Null, text or bytes
// where a number or a date belongs; such a value reads as Null here, so the
// readers show it blank instead of failing on it or showing raw bytes.
#include "platform/dao/Dao.h"

#include <QString>

namespace RowValues {

// The value when it fits the column's type: a number for a number column,
// text for a text column (a number stored there reads as its text). Anything
// else, bytes in a column of another type included, reads as Null. A column
// of a query with no type of its own keeps its value unless it is bytes.
// Raises as Recordset::value does when there is no current row or no such column.
dao::Variant typed(const dao::Recordset& rs, const QString& column);
// The same by the column's position (Recordset::fieldName's numbering).
dao::Variant typed(const dao::Recordset& rs, int column);

// The typed value as text; "" for Null.
QString text(const dao::Recordset& rs, const QString& column);

} // namespace RowValues

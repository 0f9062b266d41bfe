/*
 * Reads a value of a recordset's current row and checks it against the column's declared field
 * type, turning a value that does not fit into Null; both typed overloads and text() go through
 * one template.
 */
#include "logdb/RowValues.h"

namespace RowValues {

namespace {
template <typename Column>
dao::Variant typedValue(const dao::Recordset& rs, const Column& column)
{
    const dao::Variant v = rs.value(column);
    if (v.isNull())
        return v;
    // Example: 7 stored in a Text column returns "7", while "abc" stored in a Long column returns
    // Null.
    switch (rs.fieldType(column)) {
    case dao::FieldType::Text:
    case dao::FieldType::Memo:
        if (v.type() == dao::Variant::Type::Text)
            return v;
        return v.isNumber() ? dao::Variant(v.toString()) : dao::Variant();
    case dao::FieldType::Byte:
    case dao::FieldType::Integer:
    case dao::FieldType::Long:
    case dao::FieldType::Single:
    case dao::FieldType::Double:
    case dao::FieldType::Boolean:
    case dao::FieldType::Counter:
        return v.isNumber() ? v : dao::Variant();
    case dao::FieldType::Binary:
        return v;
    // Date and untyped columns fall through to the final check, which drops only bytes and keeps
    // any other value as read.
    case dao::FieldType::DateTime:
    case dao::FieldType::Unknown:
        break;
    }
    return v.type() == dao::Variant::Type::Blob ? dao::Variant() : v;
}
} // namespace

// The column is looked up once for both its value and its type.
dao::Variant typed(const dao::Recordset& rs, const QString& column) { return typedValue(rs, rs.fieldIndex(column)); }
dao::Variant typed(const dao::Recordset& rs, int column) { return typedValue(rs, column); }

QString text(const dao::Recordset& rs, const QString& column)
{
    // Null, including a value that typed() dropped, becomes the empty string through the
    // toStringOr fallback.
    return typed(rs, column).toStringOr(QString());
}

} // namespace RowValues

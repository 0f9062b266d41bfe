/*
 * Adds the sixteenths in TDEPTH to the whole feet in MDEPTH (65 and 10 give 65.625), in C++ for
 * one row and in SQL for queries, each counting only stored numbers.
 */
#include "common/MaxDepth.h"

namespace maxDepth {

dao::Variant feet(const dao::Variant& mdepth, const dao::Variant& tdepth)
{
    if (!mdepth.isNumber())
        return {};
    return mdepth.toDouble() + (tdepth.isNumber() ? tdepth.toDouble() : 0.0) / 16.0;
}

QString sql()
{
    return QStringLiteral("(CASE WHEN typeof(MDEPTH) IN ('integer', 'real') AND MDEPTH BETWEEN -9e18 AND 9e18 "
                          "THEN MDEPTH + (CASE WHEN typeof(TDEPTH) IN ('integer', 'real') "
                          "AND TDEPTH BETWEEN -9e18 AND 9e18 THEN TDEPTH ELSE 0 END) / 16.0 END)");
}

} // namespace maxDepth

#pragma once
// A dive's maximum depth is kept as whole feet in MDEPTH and sixteenths of a
// foot in TDEPTH. Every place that shows, compares or ranks it reads both, so
// a depth typed as 20 m reads 20.0 M everywhere and not 19.8 M somewhere.
#include "platform/dao/Dao.h"

#include <QString>

namespace maxDepth {

// MDEPTH + TDEPTH / 16 in feet; Null when MDEPTH holds no number. A TDEPTH
// that holds no number adds nothing, as the Dive view reads it.
dao::Variant feet(const dao::Variant& mdepth, const dao::Variant& tdepth);

// The same over DIVEDATA's columns, in SQL, for MAX() and for finding the
// dive that has it. A text another program left in MDEPTH is no depth: SQL
// ranks a text above every number.
QString sql();

} // namespace maxDepth

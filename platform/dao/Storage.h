#pragma once
// Values stored by their column's type: the one place that decides what a
// write puts into a column, whichever way the write comes.
#include "platform/dao/Dao.h"

namespace dao::detail {

// The value as the column stores it: SINGLE rounded to single precision,
// BYTE/INTEGER/LONG rounded half to even and range-checked (3349),
// TEXT(n) no longer than n (3163), Yes/No as -1/0, text that is no
// number given to a number column 3421. Null stays Null.
Variant storeAs(const FieldDef& f, const Variant& v);

} // namespace dao::detail

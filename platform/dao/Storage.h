#pragma once
// Values stored by their column's type: the one place that decides what a
// write puts into a column, whichever way the write comes.
#include "platform/dao/Dao.h"

struct sqlite3;

namespace dao::detail {

// The value as the column stores it: SINGLE rounded to single precision,
// BYTE/INTEGER/LONG rounded half to even and range-checked (3349),
// TEXT(n) no longer than n (3163), Yes/No as -1/0, text that is no
// number given to a number column 3421. Null stays Null.
Variant storeAs(const FieldDef& f, const Variant& v);

class Conn;

// An INSERT ... VALUES or UPDATE ... SET with each value that goes into a
// BYTE, INTEGER, LONG, SINGLE, Yes/No or TEXT(n) column passed through
// storeAs() by the SQL function kb_store(value, type, size), so literals,
// parameters and expressions are stored as a recordset would store them.
// Other statements come back unchanged.
QString withStoredTypes(Conn& c, const QString& sql);

// Registers kb_store() on a connection. Its errors reach sqlError() as
// "[number] text", so they keep their numbers.
void registerStorage(sqlite3* db);

} // namespace dao::detail

#pragma once
// The functions of Jet statements (Val, IIf, Format, Jet's Like, ...)
// registered on an SQLite connection.
struct sqlite3;

namespace dao::detail {

void registerFunctions(sqlite3* db);

} // namespace dao::detail

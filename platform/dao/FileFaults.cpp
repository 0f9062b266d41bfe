/*
 * Thin wrappers over SQLite that ask about the open main file, sort engine error codes into file
 * faults, and expose the column conversion writes use, so callers can check before writing.
 */
#include "platform/dao/FileFaults.h"

#include "platform/dao/Storage.h"

#include <sqlite3.h>

namespace dao {

bool hasMoved(const Database& db)
{
    if (!db.isOpen())
        return false;
    int moved = 0;
    return sqlite3_file_control(db.handle(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved != 0;
}

bool isMovedFile(const DaoError& error)
{
    return error.engineCode() == SQLITE_READONLY_DBMOVED;
}

bool isDiskFull(const DaoError& error)
{
    // Extended result codes keep the primary code in the low byte, so the mask catches every
    // SQLITE_FULL variant.
    return (error.engineCode() & 0xff) == SQLITE_FULL;
}

Variant storedValue(const FieldDef& field, const Variant& value)
{
    return detail::storeAs(field, value);
}

} // namespace dao

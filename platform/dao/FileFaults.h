#pragma once
// What the engine tells about the file behind a database beyond an error's
// number: the file gone from its name while open, and a disk with no room.
// And the check of a value against a column before anything is written.
#include "platform/dao/Dao.h"

namespace dao {

// True when the open file no longer stands under its name: it was deleted,
// or another file was renamed over it. Writes to it then fail with an error
// that isMovedFile() knows (3027), and reads show what the old file held.
// Never raises; false for a closed database.
bool hasMoved(const Database& db);

// An error of a write to a file that hasMoved() since it was opened.
bool isMovedFile(const DaoError& error);
// An error of a write the disk had no room for; the engine took the write
// back (3043, Cause::IoError).
bool isDiskFull(const DaoError& error);

// The value as a column of this definition stores it, as
// Recordset::setValue would: raises 3349, 3163 or 3421 where the column
// can't hold it. Lets a writer find out before it writes anything.
Variant storedValue(const FieldDef& field, const Variant& value);

} // namespace dao

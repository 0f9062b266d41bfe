#pragma once
// What the History and Queries views share: opening a dive of the log in the
// Dive view, and reporting a failed query without leaving the view.
#include "platform/dao/Dao.h"

#include <QString>

#include <exception>

namespace queryviews {

// Walks the dives list to the row of the dive. When the list lacks it (an
// applied search left it out), the list stays on the row it stood on and
// the result is false. Without a list the result is false too.
bool moveDiveListTo(long long diveId);

// Makes the dive with that DIVEID current and shows it in the Dive view:
// the LTD text and the status bar name it, CurrentDiveID takes it, the
// current dive is loaded and the navigation bar's "Dive" item is selected.
// When the dives list lacks the dive nothing changes and the result is false.
// Database errors reach the caller; nothing has changed when the dive's row
// can't be read. ltdText, when given, is the LTD text; otherwise it is made
// of the row's lifetime number, date and time (12-hour in imperial units).
bool openDive(long long diveId, const QString& ltdText = QString());

// A failed query as the shell reports database errors: text 280 with the
// error's number, under title 280.
void reportDbError(const std::exception& error);

} // namespace queryviews

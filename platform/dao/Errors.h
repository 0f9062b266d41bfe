#pragma once
// The layer's own errors and the engine's result codes as DaoError numbers.
#include "platform/dao/Dao.h"

namespace dao::detail {

DaoError nullUse();
DaoError typeMismatch();
DaoError noCurrent();
DaoError closedObject();
DaoError readOnly();
DaoError notFound(const QString& field);
DaoError notEditing();
DaoError recordDeleted();
DaoError invalidArgument();
DaoError notSupported();

// An engine result code and message, with the statement's text appended
// so that a message names what failed.
DaoError sqlError(int rc, const QString& msg, const QString& sql);

} // namespace dao::detail

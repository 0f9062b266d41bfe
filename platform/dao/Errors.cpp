/*
 * Builds the layer's numbered errors: DaoError keeps a number, a description (its what() text) and
 * the engine's result code. cause() sorts that engine code into a coarse category. The small
 * helpers give fixed numbers and texts, and sqlError turns an engine failure into a numbered
 * error.
 */
#include "platform/dao/Errors.h"

namespace dao {

DaoError::DaoError(int number, const QString& description, int engineCode)
    : std::runtime_error(description.toStdString()), number_(number), engineCode_(engineCode)
{
}

} // namespace dao

#include <QRegularExpression>

#include <sqlite3.h>

namespace dao {

DaoError::Cause DaoError::cause() const
{
    // The mask keeps the primary result code of an extended one, so SQLITE_READONLY_ROLLBACK (776)
    // becomes 776 & 0xff = 8, SQLITE_READONLY, and yields ReadOnly.
    switch (engineCode_ & 0xff) {
    case SQLITE_CORRUPT: return Cause::Damaged;
    case SQLITE_NOTADB: return Cause::NotADatabase;
    case SQLITE_READONLY: return Cause::ReadOnly;
    case SQLITE_BUSY: case SQLITE_LOCKED: return Cause::InUse;
    case SQLITE_CANTOPEN: return Cause::CantOpen;
    case SQLITE_IOERR: case SQLITE_FULL: return Cause::IoError;
    default: return Cause::None;
    }
}

} // namespace dao

namespace dao::detail {

DaoError nullUse() { return DaoError(94, QStringLiteral("Invalid use of Null")); }
DaoError typeMismatch() { return DaoError(13, QStringLiteral("Type mismatch")); }
DaoError noCurrent() { return DaoError(3021, QStringLiteral("No current record.")); }
DaoError closedObject() { return DaoError(3420, QStringLiteral("Object invalid or no longer set.")); }
DaoError readOnly() { return DaoError(3027, QStringLiteral("Cannot update. Database or object is read-only.")); }
DaoError notFound(const QString& field) { return DaoError(3265, QStringLiteral("Item not found in this collection: %1").arg(field)); }
DaoError notEditing() { return DaoError(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit.")); }
DaoError recordDeleted() { return DaoError(3167, QStringLiteral("Record is deleted.")); }
DaoError invalidArgument() { return DaoError(3001, QStringLiteral("Invalid argument.")); }
DaoError notSupported() { return DaoError(3251, QStringLiteral("Operation is not supported for this type of object.")); }

DaoError sqlError(int rc, const QString& msg, const QString& sql)
{
    // 3075 stays when neither the code nor the message text matches a case below.
    int num = 3075;
    // An error of the layer's own raised inside a statement keeps its number.
    static const QRegularExpression own(QStringLiteral("^\\[(\\d+)\\] "));
    // A message such as "[3011] Index 'x' not found." gives number 3011 and text "Index 'x' not
    // found."; rc is not passed on, so cause() of such an error is None.
    if (auto m = own.match(msg); m.hasMatch()) {
        QString text = msg.mid(m.capturedEnd(0));
        if (!sql.isEmpty()) text += QStringLiteral(" [") + sql.simplified() + u']';
        return DaoError(m.captured(1).toInt(), text);
    }
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT: num = 3022; break;
    case SQLITE_NOTADB: num = 3343; break;
    case SQLITE_READONLY: num = 3027; break;
    case SQLITE_IOERR: case SQLITE_FULL: case SQLITE_CORRUPT: num = 3043; break;
    case SQLITE_CANTOPEN: num = 3024; break;
    case SQLITE_BUSY: case SQLITE_LOCKED: num = 3260; break;
    default:
        // Only codes without a case above reach here; the message's leading words then choose the
        // number.
        if (msg.startsWith(u"no such table")) num = 3078;
        else if (msg.startsWith(u"duplicate column name")) num = 3191;
        else if (msg.startsWith(u"table") && msg.contains(u"already exists")) num = 3010;
        else if (msg.startsWith(u"index") && msg.contains(u"already exists")) num = 3375;
        else if (msg.startsWith(u"no such index")) num = 3011;
        break;
    }
    QString text = msg;
    // The statement is added in brackets, its whitespace collapsed by simplified(), so one error
    // line names what ran.
    if (!sql.isEmpty()) text += QStringLiteral(" [") + sql.simplified() + u']';
    return DaoError(num, text, rc);
}

} // namespace dao::detail

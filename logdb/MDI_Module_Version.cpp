// The version stamp of a log: the one row of DUMMY.
#include "logdb/MDI_Module.h"

namespace MDI_Module {

void StampLogVersion(dao::Database& db)
{
    auto rs = db.openRecordset(QStringLiteral("DUMMY"), dao::RecordsetType::Table);
    // A log whose version table lost its row is stamped all the same rather
    // than refused.
    if (rs->eof()) {
        rs->addNew();
    } else {
        rs->moveFirst();
        rs->edit();
    }
    rs->setValue(QStringLiteral("Product"), QStringLiteral("KCI101"));
    rs->setValue(QStringLiteral("Version"), QStringLiteral("1.0.9"));
    rs->update();
}

QString GetLogVersion(dao::Database& db)
{
    auto rs = db.openRecordset(QStringLiteral("DUMMY"), dao::RecordsetType::Table);
    if (rs->eof())
        return QStringLiteral("1.0.0");
    rs->moveFirst();
    const dao::Variant version = rs->value(QStringLiteral("Version"));
    if (version.isNull())
        throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
    return version.toString();
}

} // namespace MDI_Module

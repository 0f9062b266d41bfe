// Lifetime dive numbers: consecutive from the log's base number in the order
// of date and time.
#include "logdb/MDI_Module.h"

#include "common/logstate/LogState.h"

namespace MDI_Module {

namespace {

// Whether a row's value differs from the held one. A Null on either side
// decides nothing, so it never starts a group by itself.
bool textDiffers(const dao::Variant& value, const QString& held)
{
    return !value.isNull() && value.toString() != held;
}

bool numberDiffers(const dao::Variant& value, const dao::Variant& held)
{
    return !value.isNull() && !held.isNull() && value.toDouble() != held.toDouble();
}

} // namespace

void RenumberLTDN()
{
    int32_t n = BaseLTDN;
    SqlText = QStringLiteral("Select * from DIVEDATA ORDER BY DIVEDATE, DIVETIME,  DIVENO, MODELID, MODELSERNO ASC;");
    WorkRs = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Dynaset);
    if (WorkRs->eof())
        return;

    // All numbers change together or none does: a half-renumbered log would
    // hold two dives with one number in different places of the order.
    dao::Transaction transaction(*LogDatabase);
    QString heldDate;
    QString heldTime;
    dao::Variant heldDiveNo = 0;
    while (!WorkRs->eof()) {
        const dao::Variant date = WorkRs->value(QStringLiteral("DIVEDATE"));
        const dao::Variant time = WorkRs->value(QStringLiteral("DIVETIME"));
        const dao::Variant diveNo = WorkRs->value(QStringLiteral("DIVENO"));
        const bool startsGroup = textDiffers(date, heldDate) || textDiffers(time, heldTime)
            || numberDiffers(diveNo, heldDiveNo);
        if (startsGroup) {
            if (!heldDate.isEmpty() && !heldTime.isEmpty())
                ++n;
            // A missing date or time is held as empty, so the row is numbered
            // with the group before it.
            heldDate = date.toStringOr(QString());
            heldTime = time.toStringOr(QString());
        }
        heldDiveNo = diveNo;
        WorkRs->edit();
        WorkRs->setValue(QStringLiteral("LIFETIMEDIVENO"), n);
        WorkRs->update();
        WorkRs->moveNext();
    }
    transaction.commit();
}

} // namespace MDI_Module

// Lifetime dive numbers: consecutive from the log's base number in the order
// of date and time.
#include "logdb/MDI_Module.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "platform/msgbox/MsgBox.h"

#include <limits>
#include <utility>
#include <vector>

namespace MDI_Module {

namespace {

const QString kNumberingOrder =
    QStringLiteral(" from DIVEDATA ORDER BY DIVEDATE, DIVETIME,  DIVENO, MODELID, MODELSERNO ASC;");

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

// Whether the stored number already is the one the dive gets.
bool holds(const dao::Variant& stored, long long number)
{
    return stored.type() == dao::Variant::Type::Integer && stored.toLongLong() == number;
}

// Renumbers; returns the first number past the 32-bit range when the run is
// refused for it (nothing is written then), else 0.
long long renumber()
{
    if (!LogDatabase)
        throw dao::DaoError(3420, QStringLiteral("No log is open"));
    // One transaction from the read to the last write: the numbers are
    // worked out from rows nothing else changes meanwhile, and reading
    // inside it spares the file a lock for every row.
    dao::Transaction transaction(*LogDatabase);
    // The group test needs only these columns; read in the order of the full
    // query, rows that tie on every sort column come in the same order too.
    SqlText = QStringLiteral("Select DIVEID, DIVEDATE, DIVETIME, DIVENO, LIFETIMEDIVENO") + kNumberingOrder;
    WorkRs = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Snapshot);
    SqlText = QStringLiteral("Select *") + kNumberingOrder;

    // Every number is worked out before any is written: a number past what
    // the column keeps refuses the whole run, and a row that already holds
    // its number is not written at all.
    std::vector<std::pair<dao::Variant, long long>> changes;
    long long n = BaseLTDN;
    QString heldDate;
    QString heldTime;
    dao::Variant heldDiveNo = 0;
    for (; !WorkRs->eof(); WorkRs->moveNext()) {
        const dao::Variant date = WorkRs->value(1);
        const dao::Variant time = WorkRs->value(2);
        const dao::Variant diveNo = WorkRs->value(3);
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
        if (n > std::numeric_limits<int32_t>::max())
            return n;
        if (!holds(WorkRs->value(4), n))
            changes.emplace_back(WorkRs->value(0), n);
    }
    // All numbers change together or none does: a half-renumbered log would
    // hold two dives with one number in different places of the order.
    for (const auto& [diveId, number] : changes)
        LogDatabase->execute(QStringLiteral("Update DIVEDATA set LIFETIMEDIVENO = ? where DIVEID = ?"),
                             {dao::Variant(number), diveId});
    transaction.commit();
    return 0;
}

} // namespace

void RenumberLTDN()
{
    const long long refused = renumber();
    if (refused != 0)
        msgbox::MsgBox(Global_Functions::GetText(9120).arg(refused), msgbox::OKOnly | msgbox::Critical,
                       Global_Functions::GetText(280));
}

bool BaseLTDNFits(dao::Database& db)
{
    const dao::Variant least = db.scalar(QStringLiteral("Select MIN(LIFETIMEDIVENO) as MINLTDN from DIVEDATA ;"));
    if (!least.isNumber())
        return true;
    try {
        basic::CLng(least.toDouble());
        return true;
    } catch (const basic::RuntimeError&) {
        msgbox::MsgBox(Global_Functions::GetText(9121).arg(least.toString()), msgbox::OKOnly | msgbox::Critical,
                       Global_Functions::GetText(280));
        return false;
    }
}

} // namespace MDI_Module

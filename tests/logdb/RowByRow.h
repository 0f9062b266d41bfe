#pragma once
// The row-by-row forms of the lifetime numbering and of the bottom-time
// repair, as they walk the log one recordset row at a time. The program runs
// set-based forms of both; the tests run these beside them and compare every
// row. Only the numbering's counter is checked here, so that a number past
// the 32-bit range is refused rather than wrapped.
#include "common/logstate/LogState.h"
#include "platform/dao/Dao.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace rowbyrow {

namespace detail {

inline bool textDiffers(const dao::Variant& value, const QString& held)
{
    return !value.isNull() && value.toString() != held;
}

inline bool numberDiffers(const dao::Variant& value, const dao::Variant& held)
{
    return !value.isNull() && !held.isNull() && value.toDouble() != held.toDouble();
}

struct BottomTime {
    long long minutes = 0;
    std::optional<long long> seconds;
};

inline std::optional<BottomTime> repairedBottomTime(const dao::Variant& maxTime, const dao::Variant& btime,
                                                    const dao::Variant& seconds, bool freeDive)
{
    if (maxTime.isNull() || btime.isNull())
        return std::nullopt;
    const double last = maxTime.toDouble();
    if (freeDive) {
        if (seconds.isNull() || !(last > btime.toDouble() * 60 + seconds.toDouble()))
            return std::nullopt;
        const auto whole = static_cast<long long>(std::floor(last));
        return BottomTime{whole / 60, whole % 60};
    }
    if (!(last > btime.toDouble() * 60))
        return std::nullopt;
    return BottomTime{static_cast<long long>(std::ceil(last / 60.0)), std::nullopt};
}

inline bool isSelected(const dao::Recordset& row)
{
    const dao::Variant id = row.value(QStringLiteral("DIVEID"));
    const dao::Variant mark = row.value(QStringLiteral("CUSTDATA5"));
    const dao::Variant dataType = row.value(QStringLiteral("DATATYPE"));
    if (id.isNull() || mark.isNull() || dataType.isNull())
        return false;
    return id.toLongLong() > 0 && mark.toDouble() < 11 && (dataType.toLongLong() & 1) == 1;
}

inline void upgradeRow(dao::Recordset& row)
{
    const long long diveId = row.value(QStringLiteral("DIVEID")).toLongLong();
    const bool freeDive = row.value(QStringLiteral("DATATYPE")).toLongLong() / 16 == 2;
    SqlText = QStringLiteral("Select Max(BTIME) as MAXTIME from DIVEDETAILS where DIVEID=") + QString::number(diveId);
    auto last = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Dynaset);
    const dao::Variant maxTime = last->eof() ? dao::Variant() : last->value(QStringLiteral("MAXTIME"));
    const auto repaired = repairedBottomTime(maxTime, row.value(QStringLiteral("BTIME")),
                                             row.value(QStringLiteral("CUSTDATA3")), freeDive);
    row.edit();
    if (repaired) {
        if (repaired->minutes < std::numeric_limits<int32_t>::min()
            || repaired->minutes > std::numeric_limits<int32_t>::max())
            throw dao::DaoError(6, QStringLiteral("Overflow"));
        row.setValue(QStringLiteral("BTIME"), repaired->minutes);
        if (repaired->seconds)
            row.setValue(QStringLiteral("CUSTDATA3"), *repaired->seconds);
    }
    row.setValue(QStringLiteral("CUSTDATA5"), 10);
    row.update();
}

} // namespace detail

// Each row in the numbering order is edited and updated in turn, in one
// transaction; a number past the 32-bit range raises 6 and nothing is kept.
inline void RenumberLTDN()
{
    long long n = BaseLTDN;
    SqlText = QStringLiteral("Select * from DIVEDATA ORDER BY DIVEDATE, DIVETIME,  DIVENO, MODELID, MODELSERNO ASC;");
    WorkRs = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Dynaset);
    if (WorkRs->eof())
        return;
    dao::Transaction transaction(*LogDatabase);
    QString heldDate;
    QString heldTime;
    dao::Variant heldDiveNo = 0;
    while (!WorkRs->eof()) {
        const dao::Variant date = WorkRs->value(QStringLiteral("DIVEDATE"));
        const dao::Variant time = WorkRs->value(QStringLiteral("DIVETIME"));
        const dao::Variant diveNo = WorkRs->value(QStringLiteral("DIVENO"));
        const bool startsGroup = detail::textDiffers(date, heldDate) || detail::textDiffers(time, heldTime)
            || detail::numberDiffers(diveNo, heldDiveNo);
        if (startsGroup) {
            if (!heldDate.isEmpty() && !heldTime.isEmpty())
                ++n;
            heldDate = date.toStringOr(QString());
            heldTime = time.toStringOr(QString());
        }
        heldDiveNo = diveNo;
        if (n > std::numeric_limits<int32_t>::max())
            throw dao::DaoError(6, QStringLiteral("Overflow"));
        WorkRs->edit();
        WorkRs->setValue(QStringLiteral("LIFETIMEDIVENO"), n);
        WorkRs->update();
        WorkRs->moveNext();
    }
    transaction.commit();
}

// Every dive of the table is examined in turn; a row that fails is passed over.
inline void UpdateMaxBottomTime()
{
    auto dives = LogDatabase->openRecordset(QStringLiteral("DIVEDATA"), dao::RecordsetType::Table);
    dao::Transaction transaction(*LogDatabase);
    while (!dives->eof()) {
        try {
            if (detail::isSelected(*dives))
                detail::upgradeRow(*dives);
        } catch (const dao::DaoError&) {
            try {
                if (dives->editing())
                    dives->cancelUpdate();
            } catch (const dao::DaoError&) {
            }
        }
        try {
            dives->moveNext();
        } catch (const dao::DaoError&) {
            break;
        }
    }
    try {
        transaction.commit();
    } catch (const dao::DaoError&) {
    }
}

} // namespace rowbyrow

// Upgrade of stored dives on reload: bottom times that end before the last
// sample, and the legacy unit table.
#include "logdb/MDI_Module.h"

#include "common/logstate/LogState.h"

#include <cmath>
#include <optional>

namespace MDI_Module {

namespace {

// The new bottom time (and for a free dive its seconds) of a dive whose last
// sample lies beyond it; nothing when the dive ends at or after that sample,
// or when a value needed to tell is missing.
struct BottomTime {
    long long minutes = 0;
    std::optional<long long> seconds;
};

std::optional<BottomTime> repairedBottomTime(const dao::Variant& maxTime, const dao::Variant& btime,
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
    // The whole minutes that reach the last sample, in one pass.
    return BottomTime{static_cast<long long>(std::ceil(last / 60.0)), std::nullopt};
}

bool isSelected(const dao::Recordset& row)
{
    const dao::Variant id = row.value(QStringLiteral("DIVEID"));
    const dao::Variant mark = row.value(QStringLiteral("CUSTDATA5"));
    const dao::Variant dataType = row.value(QStringLiteral("DATATYPE"));
    if (id.isNull() || mark.isNull() || dataType.isNull())
        return false;
    return id.toLongLong() > 0 && mark.toDouble() < 11 && (dataType.toLongLong() & 1) == 1;
}

void upgradeRow(dao::Recordset& row)
{
    const long long diveId = row.value(QStringLiteral("DIVEID")).toLongLong();
    const bool freeDive = row.value(QStringLiteral("DATATYPE")).toLongLong() / 16 == 2;
    SqlText = QStringLiteral("Select Max(BTIME) as MAXTIME from DIVEDETAILS where DIVEID=") + QString::number(diveId);
    auto last = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Dynaset);
    const dao::Variant maxTime = last->eof() ? dao::Variant() : last->value(QStringLiteral("MAXTIME"));
    const auto repaired = repairedBottomTime(maxTime, row.value(QStringLiteral("BTIME")),
                                             row.value(QStringLiteral("CUSTDATA3")), freeDive);
    // The repair and the mark are saved together, so a row that fails keeps
    // both its old values and its old mark and is tried again next time.
    row.edit();
    if (repaired) {
        row.setValue(QStringLiteral("BTIME"), repaired->minutes);
        if (repaired->seconds)
            row.setValue(QStringLiteral("CUSTDATA3"), *repaired->seconds);
    }
    row.setValue(QStringLiteral("CUSTDATA5"), 10);
    row.update();
}

} // namespace

void UpdateMaxBottomTime()
{
    auto dives = LogDatabase->openRecordset(QStringLiteral("DIVEDATA"), dao::RecordsetType::Table);
    dao::Transaction transaction(*LogDatabase);
    while (!dives->eof()) {
        try {
            if (isSelected(*dives))
                upgradeRow(*dives);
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
        // Nothing was kept; the next reload tries again.
    }
}

void UpgradeDerivedValues()
{
    auto dives = LogDatabase->openRecordset(QStringLiteral("DIVEDATA"), dao::RecordsetType::Table);
    if (dives->eof())
        return;
    dives.reset();
    SqlText = QStringLiteral("DROP Table UNITS_OF_MEASUREMENT ;");
    try {
        LogDatabase->execute(SqlText, dao::NoFailOnError);
    } catch (const dao::DaoError&) {
        // Gone already, or in use: either way nothing to do now.
    }
}

} // namespace MDI_Module

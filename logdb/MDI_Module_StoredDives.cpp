// Upgrade of stored dives on reload: bottom times that end before the last
// sample, and the legacy unit table.
#include "logdb/MDI_Module.h"

#include "common/logstate/LogState.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <unordered_map>
#include <vector>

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

// The columns of a dive that the check reads.
struct StoredDive {
    dao::Variant id, dataType, mark, btime, seconds;
};

bool isSelected(const StoredDive& row)
{
    if (row.id.isNull() || row.mark.isNull() || row.dataType.isNull())
        return false;
    return row.id.toLongLong() > 0 && row.mark.toDouble() < 11 && (row.dataType.toLongLong() & 1) == 1;
}

bool fitsLong(long long v)
{
    return v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
}

// Saves the repair and the mark of one dive with one statement, so a row
// that fails keeps both its old values and its old mark and is tried again
// next time.
void saveRow(const StoredDive& row, const dao::Variant& maxTime)
{
    const bool freeDive = row.dataType.toLongLong() / 16 == 2;
    const auto repaired = repairedBottomTime(maxTime, row.btime, row.seconds, freeDive);
    dao::Database& db = *LogDatabase;
    if (!repaired) {
        db.execute(QStringLiteral("Update DIVEDATA set CUSTDATA5 = 10 where DIVEID = ?"), {row.id});
        return;
    }
    // A time past what BTIME keeps is as a write that fails: the row stays.
    if (!fitsLong(repaired->minutes))
        throw dao::DaoError(6, QStringLiteral("Overflow"));
    if (repaired->seconds)
        db.execute(QStringLiteral("Update DIVEDATA set BTIME = ?, CUSTDATA3 = ?, CUSTDATA5 = 10 where DIVEID = ?"),
                   {dao::Variant(repaired->minutes), dao::Variant(*repaired->seconds), row.id});
    else
        db.execute(QStringLiteral("Update DIVEDATA set BTIME = ?, CUSTDATA5 = 10 where DIVEID = ?"),
                   {dao::Variant(repaired->minutes), row.id});
}

} // namespace

void UpdateMaxBottomTime()
{
    if (!LogDatabase)
        throw dao::DaoError(3420, QStringLiteral("No log is open"));
    // One read of the dives and one of their last samples, in place of a
    // query per dive; the rows are then judged and saved one by one as before,
    // all in one transaction, which also spares the file a lock for every row.
    dao::Transaction transaction(*LogDatabase);
    SqlText = QStringLiteral("Select DIVEID, DATATYPE, CUSTDATA5, BTIME, CUSTDATA3 from DIVEDATA");
    auto dives = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Snapshot);
    std::vector<StoredDive> selected;
    for (; !dives->eof(); dives->moveNext()) {
        StoredDive row{dives->value(0), dives->value(1), dives->value(2), dives->value(3), dives->value(4)};
        try {
            if (isSelected(row))
                selected.push_back(std::move(row));
        } catch (const dao::DaoError&) {
            // A value that is no number: the row is left as it is.
        }
    }
    dives.reset();
    if (selected.empty())
        return;

    // The last sample of every dive the check may select (a superset of what
    // the test above selects: marks that are no number included).
    std::unordered_map<long long, dao::Variant> lastSample;
    try {
        SqlText = QStringLiteral(
            "Select DIVEID, Max(BTIME) as MAXTIME from DIVEDETAILS where DIVEID in (Select DIVEID from DIVEDATA "
            "where CUSTDATA5 < 11 or typeof(CUSTDATA5) in ('text', 'blob')) group by DIVEID");
        auto last = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Snapshot);
        for (; !last->eof(); last->moveNext()) {
            const dao::Variant id = last->value(0);
            if (id.type() == dao::Variant::Type::Integer)
                lastSample.emplace(id.toLongLong(), last->value(1));
        }
    } catch (const dao::DaoError&) {
        // Without the samples no dive can be judged: each stays for the next pass.
        return;
    }

    for (const StoredDive& row : selected) {
        const auto found = lastSample.find(row.id.toLongLong());
        try {
            saveRow(row, found == lastSample.end() ? dao::Variant() : found->second);
        } catch (const dao::DaoError&) {
            // This dive keeps its values and mark; the others go on.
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
    if (!LogDatabase)
        throw dao::DaoError(3420, QStringLiteral("No log is open"));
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

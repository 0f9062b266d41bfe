/*
 * Finds repeated sample times in one model's dives and rewrites them: the check works on times the
 * caller has already read, while the repair reads and rewrites the stored rows itself.
 */
#include "logdb/SampleTimes.h"

#include "common/logstate/LogState.h"

#include <QString>

namespace SampleTimes {

bool needsRepair(int32_t modelId, bool isFreeDive, int snapshot, const std::vector<int32_t>& times)
{
    // With exactly three times the loop below has nothing to compare, so only four or more times
    // can need the repair.
    if (modelId != 6766 || isFreeDive || snapshot <= 3 || times.size() <= 2)
        return false;
    for (size_t i = 3; i < times.size(); ++i)
        if (times[i] == times[i - 1])
            return true;
    return false;
}

void repair(dao::Database& db, int32_t diveId)
{
    // Half-rewritten times would be worse than the old ones: all or nothing.
    dao::Transaction tx(db);
    SqlText = QStringLiteral("Select BTIME from DIVEDETAILS where DIVEID = ") + QString::number(diveId)
        + QStringLiteral(" ORDER BY ORDNO ASC;");
    WorkRs = db.openRecordset(SqlText);
    dao::Recordset& rs = *WorkRs;
    size_t i = 0;
    while (!rs.eof()) {
        rs.edit();
        // The running position sets the value: the third row in ORDNO order gets repairedTime(2) =
        // 180.
        rs.setValue(QStringLiteral("BTIME"), repairedTime(i++));
        rs.update();
        rs.moveNext();
    }
    tx.commit();
}

} // namespace SampleTimes

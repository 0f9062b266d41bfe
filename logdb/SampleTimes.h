#pragma once
// The one repair a display of a dive writes into the log: the sample times of
// model 6766, whose dives can hold repeated times from the fourth sample on.
// The profile view and the logbook page share it, so a dive is repaired the
// same way whichever of them meets it first.
#include "platform/dao/Dao.h"

#include <cstdint>
#include <vector>

namespace SampleTimes {

// True when the times (in ORDNO order) need the repair: model 6766, not a
// free dive, sample-rate code above 3, more than two times, and a time from
// the fourth on that repeats the one before it.
bool needsRepair(int32_t modelId, bool isFreeDive, int snapshot, const std::vector<int32_t>& times);

// The repaired time of the sample at 0-based position i: 60, 120, 180 ...
inline int32_t repairedTime(size_t i)
{
    return int32_t(60 * (i + 1));
}

// Rewrites the dive's stored BTIMEs as 60, 120, 180 ... in ORDNO order, in
// one transaction: on failure the log keeps every time it had and the
// dao::DaoError is thrown.
void repair(dao::Database& db, int32_t diveId);

} // namespace SampleTimes

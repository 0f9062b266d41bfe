#pragma once
// The raw-SQLite floor of each benchmarked piece of work.
#include <string>
#include <vector>

namespace floors {

// The reads (and, for an older log, the writes) of a start to the first view:
// open, validity test, what the open checks and adds, the reference rows
// looked up, the base number, the numbering read (and written where it
// changes), the reload's checks and stored-dive upgrade, the dives list, the
// air-consumption range and the current dive with its names and units.
// dcTemplate is the unscrambled reference template; currentDive the DIVEID
// remembered from the last run (0: the first of the list). Returns the dives
// list's DIVEIDs.
std::vector<long long> start(const std::string& log, const std::string& dcTemplate, long long currentDive);

// The DIVEID of the dive with the highest lifetime number: the dive a diver
// most likely left the program on.
long long lastDive(const std::string& log);

// One numbering pass: the ordered read and the group test; with base other
// than the stored numbers' base, the changed rows are written in one
// transaction. Returns the rows written.
long long renumber(const std::string& log, long long base);

// Next Dive moves over the list: each move, in a read transaction of its own
// (a click), reads the next dive's row, its model,
// location and site names and its unit settings.
void nextDives(const std::string& log, const std::vector<long long>& ids, int moves);

// Prepared inserts of sample rows in one transaction.
void insertSamples(const std::string& log, int rows);

} // namespace floors

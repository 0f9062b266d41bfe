#pragma once
// What a diver is told when the log's file or disk fails under a step: a
// numbered text that says what happened and what is safe, never a bare
// engine number or an empty box.
#include <exception>

namespace Global_Functions {

// Texts of the faults a diver can act on.
constexpr int kLogMovedText = 9425;     // the open log deleted, or another file renamed over it
constexpr int kDiskFullText = 9426;     // no room for a write; the write was rolled back
constexpr int kLogChangedText = 9427;   // another program removed rows this program was showing
constexpr int kLogDamagedText = 9122;   // the file's pages do not hold what they should
constexpr int kLogLacksTableText = 9501; // another program dropped a table of the open log ("%1" its name)

// The text of the fault behind a failure; 0 when the failure is none of them.
int FileFaultText(const std::exception& error);

// Shows a failed database step, titled with text 280: the fault's own text
// (with the table's name for a table the open log lacks), else text 280
// with the error's number ("Database error (3075)").
void ShowDbError(const std::exception& error);

// The fault text ShowDbError showed last, and forgets it (0 when none since
// the last call): the main window sets its state to match the file after a
// command whose step said that the log's file went or changed.
int TakeFaultSaid();
// The same without forgetting it: a step that wrote inside a transaction
// keeps nothing of it once a fault of the log was said meanwhile.
int FaultSaid();

} // namespace Global_Functions

#pragma once
// Kindler as a program: one per user at a time. A second Kindler, whatever
// its command line (program update, schedule, firmware check), starts
// nothing: it brings the running one to the front, or says one is running.
#include "platform/system/SingleInstance.h"

#include <QString>

#include <memory>

class QApplication;
class QWidget;

namespace KindlerProgram {

// The name Kindler's lock and socket go by in the user's run-time folder,
// and, with the machine's name after it, in Kindler's downloads folder,
// which every session of the user shares.
inline const QString InstanceName = QStringLiteral("Kindler");
// How long a second Kindler waits for the running one to answer.
inline int AnswerWaitMs = 10000;

// Taken before anything else. Returns the guard when this Kindler is the one
// to run; null when another runs: it came to the front (nothing said), or
// it shows nothing or did not answer, and then text 66 says so, under the
// title of this Kindler's window, unless the command line is one Kindler
// would end on without a word.
std::unique_ptr<sys::SingleInstance> claim(const QString& commandText);

// Brings what Kindler shows to the front: its question or message, else its
// window, else any other window of it. False when nothing of it shows (a
// check in the background).
bool comeToFront(QWidget* window);

// The whole program: the guard, the window, the event loop. The command
// text is the arguments joined by single blanks.
int run(QApplication& app);

} // namespace KindlerProgram

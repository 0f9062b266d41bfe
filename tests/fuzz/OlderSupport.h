#pragma once
// The older-generation import as a diver runs it: the real import dialog
// offscreen, the file picked by script, the first diver imported into a log
// of the Logs folder named by script. Shared by the targets of the SQLite
// copy and of the Jet reader.
#include <QString>

namespace fuzz {

// Paths, texts and an open log of the program's own, as Keelbook has them.
void setUpImport();
// Imports the first diver the file lists; checks that whatever the file
// holds the dialog ends without a crash and the log it wrote is whole.
void importOlder(const QString& path);

} // namespace fuzz

#pragma once
// Where things live. Read-only files that ship (KCI.lng, Tpls/, help pages,
// the updaters' language files) sit beside the program; what the diver makes
// (Logs/, Backup/, Data/, Export/TXT, Export/ZXU, downloads) lives under the
// user's data folder, or under KEELBOOK_HOME when that is set.
#include <QString>

namespace paths {

// Folder of the running program, without a final separator.
// KEELBOOK_PROGRAM_DIR overrides it (tests that run from elsewhere).
QString programFolder();
// Writable home: KEELBOOK_HOME or the user's data folder. Created on demand.
QString dataHome();

// The writable folders below are created on demand too.
QString logsFolder();        // <home>/Logs
QString backupFolder();      // <home>/Backup
QString dataFolder();        // <home>/Data
QString exportTxtFolder();   // <home>/Export/TXT
QString exportZxuFolder();   // <home>/Export/ZXU
QString downloadsFolder(const QString& program);  // <home>/Downloads/<program>
// Read-only folders beside the program; not created.
QString tplFolder();         // <program>/Tpls
QString helpFolder();        // <program>/help

// Creates the folder (and its parents) when missing; returns the path.
QString ensure(const QString& folder);

// A file written whole and renamed into place counts as written only once its
// bytes are on the disk (syncFile, before the rename) and then its name
// (syncFolderOf, after it): a power cut in between leaves the old file or
// none, never a name without its bytes. False when the file system refused.
bool syncFile(const QString& path);
bool syncFolderOf(const QString& path);

} // namespace paths

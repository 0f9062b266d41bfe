#pragma once
// Values of the application shell that other parts of Keelbook read: the
// state of the log file, the remembered values read from the registry at
// start-up, and a few start values. Header-only, so that the views can read
// them without linking the shell.
#include "people/PeopleState.h"

#include <QString>
#include <QVariant>
#include <cstdint>

// Release of the program as the registry default, the tray tip and the
// updater's command line give it.
inline const QString ProgramVersion = QStringLiteral("1.0.9");
// The application's title, as Kindler and the start-up messages name it.
inline const QString ApplicationTitle = QStringLiteral("Korvane Keelbook");

// A log database is open.
inline bool LogOpen = false;
// The log file the shell opens next or has open (kept after it closes, for
// the backup offered at the end).
inline QString LogPath;
// The profile view's second curve: 2 tank pressure.
inline uint8_t GraphMode = 2;
// The help pages' contents page.
inline QString HelpFilePath;

// Remembered in the registry (read once at start-up).
inline int32_t LastSerialNo = 0;
inline QVariant LastModel;
inline QString LastLocation;
inline QString LastDiveSite;
inline QString LastPhotoPath;
inline uint8_t DiveEditorTab = 1;

#pragma once
// Starts a program or opens a document for the shell's update command and
// the settings editor's firmware check.
#include <QString>

class QWidget;

namespace ShellExFunctions {

// A program (an executable file, or any target given parameters) is started
// with the parameters split at blanks into its arguments, never through a
// shell; any other target is opened with the desktop's program for it. The
// show code, the folder and the verb are taken and have no meaning here.
// True when the target started.
bool ShellExecuteFile(const QString& file, int show, const QString& parameters, const QString& folder,
                      const QString& verb, QWidget* owner);

} // namespace ShellExFunctions

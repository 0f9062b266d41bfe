#pragma once
// Kindler's own window for a release's notes: the notes file is read here,
// whatever the desktop has (or lacks) for text files.
#include <QString>

class QPlainTextEdit;
class QWidget;

namespace NotesWindow {

enum class Opened { Shown, Missing, Unreadable };

// Shows the text file in the notes window under the title, opening the
// window when none is open and bringing it to the front when one is. The
// window belongs to the owner's window. Missing or Unreadable: nothing is
// shown (an open window keeps what it showed).
Opened show(QWidget* owner, const QString& path, const QString& title);

// The text of the open notes window; nullptr while none is open.
QPlainTextEdit* viewer();

} // namespace NotesWindow

#pragma once
// The program's own help window: the pages shipped beside the program are
// read here, whatever the desktop has (or lacks) for HTML files. Links
// between the pages are followed in the window; a web address on a page is
// handed to the desktop's browser.
#include <QString>

class QTextBrowser;
class QWidget;

namespace HelpWindow {

// Shows the page (a file path) in the help window, opening the window when
// it is not open and bringing it to the front when it is. The window belongs
// to the owner's window (may be null), so a modal dialog's help can be read
// while the dialog waits.
void show(QWidget* owner, const QString& page);

// The page browser of the open help window; nullptr while none is open.
QTextBrowser* browser();

} // namespace HelpWindow

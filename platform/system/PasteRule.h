#pragma once
// Pasting into a multi-line box. A QPlainTextEdit or QTextEdit the user can
// type in takes a paste only when the clipboard (or, for a middle click and
// Ctrl+Shift+Insert on X11, the selection) holds something it can take:
// text, and for a box that takes rich text also HTML. A paste of nothing is
// dropped and the box stays as it was; a paste of text goes through as Qt
// does it. Qt 6.4's own box ends the program when asked to paste from a
// clipboard that holds no format at all, as an X11 desktop's does before
// anything has been copied. One rule for every window of the program,
// installed once.
namespace sys {

// Installs the rule for the whole application: the boxes that exist now and
// every box made later. Calling it again does nothing. Needs a QApplication;
// the rule ends with it.
void installPasteRule();
bool pasteRuleInstalled();

} // namespace sys

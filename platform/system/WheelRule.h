#pragma once
// The mouse wheel and the boxes of a form. A drop-down, number box or date
// box takes the wheel only once the user has clicked (any button) or tabbed
// into it, and keeps it while its own list or calendar opens and closes,
// whether an item is picked or the pop-up dismissed; over any other such box
// a wheel notch goes on to what holds the box (the view scrolls), as it does
// over a label. A box that Qt or the program gives the focus to by itself is
// not entered until the user clicks into it. A wheel never gives such a box
// the focus. One rule for every window of the program, installed once.
class QWidget;

namespace sys {

// Installs the rule for the whole application: the boxes that exist now and
// every box made later. Calling it again does nothing. Needs a QApplication;
// the rule ends with it.
void installWheelRule();
bool wheelRuleInstalled();

// True for the boxes the rule covers: drop-downs (QComboBox), number and
// date boxes (QAbstractSpinBox).
bool isWheelBox(const QWidget* widget);

} // namespace sys

#pragma once
// Dropping text into a one-line box. A QLineEdit that can refuse text (a
// validator, an input mask, a length limit) takes a drop only when it would
// take the dropped text whole where it is dropped: every character of it in
// its place, with a result the box's validator lets stand. Any other drop is
// refused before the box sees it: the drag is not accepted and ends with no
// action, so the box or window the text was dragged from keeps it. While the
// drag passes over such a box, the box offers no place for a text it would
// refuse there, and offers each place that takes it, wherever the drag came
// in. A drop the box takes whole, and every drop into any other
// box, goes through as Qt does it. Qt 6.4's box accepts a drop as a move even
// when its validator or mask refuses the text, or its length cuts it, and the
// source then deletes what was dragged. A press on a multi-line box's
// selected text starts one drag of it: no tick of the box's scroll timer
// starts another while that drag runs, nor while the left button is up; a
// drag over the box still scrolls it near its edges. Once the drag has ended,
// whatever path it took and wherever it was dropped, the box's press ends as
// if released: nothing after it drags that text again until the box is
// pressed again, and what the drag left selected stays selected (see
// DropRule.cpp). One rule for every window of the program, installed once.
#include <QString>

#include <optional>

class QDropEvent;
class QLineEdit;
class QPoint;

namespace sys {

// Installs the rule for the whole application: the boxes that exist now and
// every box made later. Calling it again does nothing. Needs a QApplication;
// the rule ends with it.
void installDropRule();
bool dropRuleInstalled();

// The text the box would hold once the text is dropped at the point (in the
// box's own coordinates), when it would take the text whole; nothing when it
// would refuse or cut it. The box is left as it is.
std::optional<QString> textAfterDrop(QLineEdit* box, const QString& text, const QPoint& at);

// Refuses a drag over a box, or a drop into it, as the rule does. For a box's
// own check of what it takes that the rule can't see, such as a key filter.
void refuseDrop(QDropEvent* event);

} // namespace sys

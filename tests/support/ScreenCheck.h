#pragma once
// What a diver would call a fault on a screen, found from the widgets
// themselves: a caption cut short, a label not left of its box, a column
// heading or cell wider than its column, a heading showing a mnemonic's "&",
// a control sticking out of the area that shows it, controls drawn over
// each other. Each fault is one line naming the widget and what is wrong.
#include <QString>
#include <QStringList>

class QTreeWidget;
class QWidget;

namespace testsupport {

// The faults of every visible widget under root (root included).
QStringList screenFaults(QWidget* root);

// Every shown column of a list narrower than its heading or one of its
// texts, by heading; *needed gets the width all of them need together.
QStringList columnsCut(const QTreeWidget* tree, int* needed);

// Grabs the widget as it is shown and, when KB_SHOT_DIR names a folder,
// saves it there as <name>.png for a person to look at.
void saveShot(QWidget* widget, const QString& name);

// Lets the window settle, saves its shot as saveShot does, and fails the
// running test with every fault screenFaults finds, under the shot's name.
void expectReadsWhole(QWidget* window, const QString& shot);

} // namespace testsupport

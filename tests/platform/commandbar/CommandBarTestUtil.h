#pragma once
// Small helpers shared by the tests of the command bars.
#include "tests/support/TestHelpers.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <ostream>


namespace cbtest {

// Lets queued work run (the grid reports a committed edit once its editor has closed).
inline void settle()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// The keys a key signal carried, in order.
inline QStringList keysOf(const QSignalSpy& spy)
{
    QStringList keys;
    for (const QList<QVariant>& call : spy)
        keys.append(call.at(0).toString());
    return keys;
}

inline void click(QAbstractItemView* view, const QModelIndex& index, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(view->viewport(), button, Qt::NoModifier, view->visualRect(index).center());
}

// The view takes a double click only on the index its last press was on.
inline void doubleClick(QAbstractItemView* view, const QModelIndex& index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

inline bool showAndWait(QWidget& widget)
{
    widget.resize(480, 360);
    widget.show();
    return QTest::qWaitForWindowExposed(&widget);
}

} // namespace cbtest

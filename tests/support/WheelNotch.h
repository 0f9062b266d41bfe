#pragma once
// One notch of a mouse wheel over the middle of a widget: as the window
// system delivers it, to the widget the pointer is over there (a number
// box's text field, say), or as code sends one, to the widget itself.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QString>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

namespace testsupport {

enum class NotchFrom { WindowSystem, Code };

// delta: 120 is a notch up (away from the user), -120 one down.
inline void wheelNotch(QWidget* widget, int delta, NotchFrom from = NotchFrom::WindowSystem)
{
    const QPoint middle = widget->rect().center();
    QWidget* target = from == NotchFrom::WindowSystem ? widget->childAt(middle) : nullptr;
    if (!target)
        target = widget;
    const QPointF at = target->mapFrom(widget, middle);
    QWheelEvent event(at, QPointF(target->mapToGlobal(at.toPoint())), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    if (from == NotchFrom::WindowSystem) {
        // As QTest delivers its own mouse events: the focus-on-wheel and the
        // passing on to the parents happen only for the window system's.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(target, &event);
    } else {
        QApplication::sendEvent(target, &event);
    }
}

// What a box shows: its text, and for a drop-down which entry.
inline QString boxValue(const QWidget* box)
{
    if (auto* combo = qobject_cast<const QComboBox*>(box))
        return QString::number(combo->currentIndex()) + QLatin1Char(' ') + combo->currentText();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(box))
        return spin->text();
    return QString();
}

} // namespace testsupport

#pragma once
// One notch of a mouse wheel over the middle of a widget: as the window
// system delivers it, to the widget the pointer is over there (a number
// box's text field, say), or as code sends one, to the widget itself.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QSpinBox>
#include <QString>
#include <QStringList>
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

// Gives a window a drop-down and a number box of its own, shows it, and
// rolls a notch each way over each without entering it: their values and
// whether they took the focus, one line each ("QComboBox 0 first focus 0").
// A window whose start-up installed the wheel rule reads the same before and
// after.
inline QStringList notchesOverNewBoxes(QWidget* window, QStringList* after)
{
    auto* list = new QComboBox(window);
    list->addItems({QStringLiteral("first"), QStringLiteral("second")});
    auto* number = new QSpinBox(window);
    number->setValue(5);
    window->show();
    QStringList before;
    for (QWidget* box : {static_cast<QWidget*>(list), static_cast<QWidget*>(number)}) {
        const QString name = QString::fromLatin1(box->metaObject()->className()) + QLatin1Char(' ');
        before << name + boxValue(box) + QStringLiteral(" focus 0");
        wheelNotch(box, -120);
        wheelNotch(box, 120);
        *after << name + boxValue(box) + QStringLiteral(" focus ") + QString::number(int(box->hasFocus()));
    }
    return before;
}

} // namespace testsupport

#pragma once
// One notch of a mouse wheel over the middle of a widget: as the window
// system delivers it, to the widget the pointer is over there (a number
// box's text field, say), or as code sends one, to the widget itself. And
// the roads into a box and its pop-up as a user takes them.
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>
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

// The pop-up open now (a box's list or calendar, a menu); nullptr for none.
inline QWidget* openPopup()
{
    return QApplication::activePopupWidget();
}

// A key as the keyboard sends it: to the pop-up in front while one is open,
// else to the widget with the focus.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // What the window system has told already (a pop-up shown is made the
    // active window) arrives before the key, as it would for a hand.
    QCoreApplication::processEvents();
    QWidget* to = QApplication::focusWidget();
    if (QWidget* popup = openPopup())
        to = popup->focusWidget() ? popup->focusWidget() : popup;
    if (to)
        QTest::keyClick(to, key, modifiers);
    QCoreApplication::processEvents();
}

// Escape until no pop-up is left open: a box's list or calendar, or a menu
// over it. Whether all of them closed.
inline bool dismissPopups()
{
    for (int i = 0; i < 4 && openPopup(); ++i)
        pressKey(Qt::Key_Escape);
    return !openPopup();
}

// Where a click on a box opens its pop-up: a drop-down anywhere, a date box
// with a calendar only on its arrow; for any other box its middle.
inline QPoint popupSpot(QWidget* box)
{
    auto* date = qobject_cast<QDateTimeEdit*>(box);
    if (!date || !date->calendarPopup())
        return box->rect().center();
    QStyleOptionComboBox option;
    option.initFrom(date);
    option.editable = true;
    option.subControls = QStyle::SC_All;
    return date->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, date).center();
}

// The pointer moved over a point of a widget, as the window system tells it
// (a drop-down's list follows the pointer before an item is clicked).
inline void moveMouse(QWidget* widget, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&move);
    QApplication::instance()->notify(widget, &move);
}

// What one notch down does to a box the user has not entered, and then,
// apart, to the same box once the user has clicked into it.
struct NotchOutcome {
    QString box; // its class
    QString before; // its value at the start
    QString unentered; // after one notch over it, never entered
    bool focusTaken; // whether that notch gave it the focus
    QString clicked; // after a click into it, its list opened and dismissed
    QString entered; // after one notch over it then
};

// Gives a window a drop-down and a number box of its own, shows it, and
// rolls one notch over each before and after clicking into it. A window
// whose start-up installed the wheel rule leaves a box unchanged and
// unfocused by the first notch, and lets the second change it.
inline QList<NotchOutcome> notchesOverNewBoxes(QWidget* window)
{
    auto* list = new QComboBox(window);
    list->addItems({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    auto* number = new QSpinBox(window);
    number->setValue(5);
    number->move(0, list->sizeHint().height() + 8);
    window->show();
    QApplication::setActiveWindow(window);
    QCoreApplication::processEvents();
    QList<NotchOutcome> out;
    for (QWidget* box : {static_cast<QWidget*>(list), static_cast<QWidget*>(number)}) {
        NotchOutcome o;
        o.box = QString::fromLatin1(box->metaObject()->className());
        o.before = boxValue(box);
        wheelNotch(box, -120);
        o.unentered = boxValue(box);
        o.focusTaken = box->hasFocus();
        QTest::mouseClick(box, Qt::LeftButton);
        QCoreApplication::processEvents();
        dismissPopups();
        o.clicked = boxValue(box);
        wheelNotch(box, -120);
        o.entered = boxValue(box);
        out << o;
    }
    return out;
}

} // namespace testsupport

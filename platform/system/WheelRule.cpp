#include "platform/system/WheelRule.h"

#include "platform/system/ApplicationRule.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QHash>
#include <QPointer>
#include <QWheelEvent>

namespace sys {

namespace {

// Qt lets a box take every wheel notch that passes over it, and gives it the
// focus on the way. A user scrolling a long form passes the pointer over many
// boxes: each notch would change a value nobody chose, and some of them are
// stored at once or sent to a device. So a box the user has not entered
// hands the notch on, as a label would.
class WheelRule : public QObject {
public:
    using QObject::QObject;

    // The wheel no longer gives the focus; a click or Tab still does. A box
    // kept out of the focus chain on purpose stays out.
    static void calm(QWidget* box)
    {
        if ((box->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            box->setFocusPolicy(Qt::StrongFocus);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Polish:
            // Before a box is first shown, and so before any wheel reaches it.
            if (isWheelBox(widget))
                calm(widget);
            return false;
        case QEvent::FocusIn:
            noteFocus(widget, static_cast<QFocusEvent*>(event)->reason());
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (event->spontaneous())
                noteClick(widget);
            return false;
        case QEvent::Wheel:
            if (!isWheelBox(widget) || entered(widget))
                return false;
            passOn(widget, *static_cast<QWheelEvent*>(event));
            return true;
        default: return false;
        }
    }

private:
    // Only the user's own click, Tab or shortcut enters a box. Qt also hands
    // the focus on by itself (to the next box in the chain when a view
    // closes, or where code puts it): such a box was never chosen, and a
    // notch over it must not change it.
    //
    // A box's own list or calendar is a window of its own, and takes the
    // focus while it is open; so does a menu over the box, and a panel that
    // drops down from a form is a window too, which may hold boxes with
    // lists of their own. So each window keeps its own entered box: the box
    // stays entered while its pop-up is open, and when the pop-up closes (an
    // item picked, or Escape) the focus comes back to the box as it left.
    // The focus coming back with the window keeps what the box was in the
    // same way.
    void noteFocus(QWidget* widget, Qt::FocusReason reason)
    {
        QWidget* box = boxAround(widget);
        QPointer<QWidget>& entered = enteredIn(widget);
        if (!box) {
            entered = nullptr;
            return;
        }
        switch (reason) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason: entered = box; break;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            if (entered != box)
                entered = nullptr;
            break;
        default: entered = nullptr; break;
        }
    }

    // A click into a box that has the focus already enters it too: Qt sends
    // no focus event then, as when code gave the box the focus before the
    // user clicked into it (a grid's cell editor). Qt has given the focus
    // for this press before any filter sees it, so a box that takes no
    // focus from a click stays out. Any button: a right click enters a box
    // as a left one does.
    void noteClick(QWidget* widget)
    {
        QWidget* box = boxAround(widget);
        if (!box)
            return;
        const QWidget* focus = QApplication::focusWidget();
        if (focus && (focus == box || box->isAncestorOf(focus)))
            enteredIn(box) = box;
    }

    bool entered(QWidget* box)
    {
        const QWidget* focus = QApplication::focusWidget();
        return enteredIn(box) == box && focus && (focus == box || box->isAncestorOf(focus));
    }

    // The box a widget belongs to: itself or a parent in the same window
    // (a number box's text field); nullptr for none.
    static QWidget* boxAround(QWidget* widget)
    {
        QWidget* box = widget;
        while (box && !isWheelBox(box) && !box->isWindow())
            box = box->parentWidget();
        return box && isWheelBox(box) ? box : nullptr;
    }

    // The box entered in a widget's window; empty for none.
    QPointer<QWidget>& enteredIn(const QWidget* widget)
    {
        const QWidget* window = widget->window();
        // A window that has gone took its boxes with it and left an empty
        // pointer behind; a new window at its address starts with none.
        if (!entered_.contains(window))
            entered_.removeIf([](const auto& it) { return it.value().isNull(); });
        return entered_[window];
    }

    // By window; a key is only compared, never followed.
    QHash<const QWidget*, QPointer<QWidget>> entered_;

    // Up the parents as Qt carries a notch that a widget ignores, up to the
    // window: a scroll area's viewport scrolls it. Carried here rather than
    // left to Qt, because Qt carries only the window system's own events and
    // stops at a widget that keeps mouse events to itself; the notch is taken
    // either way, so it is never delivered twice.
    static void passOn(QWidget* box, QWheelEvent& wheel)
    {
        QPointF at = wheel.position();
        for (QWidget* w = box; !w->isWindow() && w->parentWidget();) {
            at = w->mapToParent(at);
            w = w->parentWidget();
            QWheelEvent passed(at, wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(), wheel.buttons(),
                               wheel.modifiers(), wheel.phase(), wheel.inverted(), wheel.source(),
                               wheel.pointingDevice());
            passed.setTimestamp(wheel.timestamp());
            if (QCoreApplication::sendEvent(w, &passed) && passed.isAccepted())
                break;
        }
        wheel.accept();
    }
};

} // namespace

bool isWheelBox(const QWidget* widget)
{
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

void installWheelRule()
{
    if (!detail::installApplicationRule<WheelRule>())
        return;
    // Boxes already polished see no Polish event again.
    for (QWidget* w : QApplication::allWidgets())
        if (isWheelBox(w))
            WheelRule::calm(w);
}

bool wheelRuleInstalled()
{
    return detail::applicationRuleInstalled<WheelRule>();
}

} // namespace sys

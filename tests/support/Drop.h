#pragma once
// Dragging text from one box onto another as a move, the way the platform
// delivers a drag: enter, move and drop through the target's window, which
// hands them to the box under the pointer; then the box the text came from
// does what Qt's boxes do with the drag's outcome, giving the text up when
// the drag ends as a move. (The offscreen platform runs no drag of its own:
// its QDrag::exec returns at once.)
#include <QCoreApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWidget>
#include <QWindow>

#include <vector>

namespace testsupport {

struct DropOutcome {
    bool proposedMove = false; // the drop came with a move proposed
    bool moveOffered = false; // the box accepted the last move over it
    bool accepted = false; // the box accepted the drop
    Qt::DropAction action = Qt::IgnoreAction; // what the drag ends with
};

// The text selected in a multi-line or one-line box.
inline QString selectedText(QWidget* source)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(source))
        return plain->textCursor().selectedText();
    if (auto* line = qobject_cast<QLineEdit*>(source))
        return line->selectedText();
    return QString();
}

// Selects the first `text` in the source box.
inline bool selectInSource(QWidget* source, const QString& text)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(source)) {
        const qsizetype at = plain->toPlainText().indexOf(text);
        if (at < 0)
            return false;
        QTextCursor c = plain->textCursor();
        c.setPosition(int(at));
        c.setPosition(int(at + text.size()), QTextCursor::KeepAnchor);
        plain->setTextCursor(c);
        return true;
    }
    if (auto* line = qobject_cast<QLineEdit*>(source)) {
        const qsizetype at = line->text().indexOf(text);
        if (at < 0)
            return false;
        line->setSelection(int(at), int(text.size()));
        return true;
    }
    return false;
}

// As Qt's boxes end a drag they started onto another box: a move gives the
// dragged text up.
inline void endDrag(QWidget* source, QWidget* target, Qt::DropAction action)
{
    if (action != Qt::MoveAction || source == target)
        return;
    if (auto* plain = qobject_cast<QPlainTextEdit*>(source)) {
        QTextCursor c = plain->textCursor();
        c.removeSelectedText();
    } else if (auto* line = qobject_cast<QLineEdit*>(source)) {
        line->del();
    }
}

// Drags what is selected in `source` onto `target` at `at` (in the target's
// coordinates) with a move proposed, and drops it there.
inline DropOutcome dragSelectionOnto(QWidget* source, QWidget* target, QPoint at)
{
    DropOutcome out;
    QMimeData data;
    data.setText(selectedText(source));
    QWidget* top = target->window();
    QWindow* window = top->windowHandle();
    if (!window)
        return out;
    const QPointF pos = target->mapTo(top, at);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // A source box that can give its text up proposes a move (Shift asks for
    // one where no drag of the platform runs).
    QDragEnterEvent enter(pos.toPoint(), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent move(pos.toPoint(), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &move);
    out.moveOffered = move.isAccepted();
    QDropEvent drop(pos, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    out.proposedMove = drop.proposedAction() == Qt::MoveAction;
    QCoreApplication::sendEvent(window, &drop);
    out.accepted = drop.isAccepted();
    // As the platform reads a drop's answer.
    out.action = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    endDrag(source, target, out.action);
    return out;
}

// Drags what is selected in `source` with a move proposed, as the platform
// delivers a drag begun over the source: it comes into the window over the
// source (or, from another window, where the path begins), moves on to each point of `path` (in the target's coordinates), and
// is dropped at the last. Qt's own rule on a refused entry applies: a widget
// that refused the drag where it came in is handed no move and no drop until
// the drag leaves it. `offered` tells, for each point of the path, whether
// the box offered a place there.
struct DragAlong {
    DropOutcome outcome;
    std::vector<bool> offered;
};
inline DragAlong dragSelectionAlong(QWidget* source, QWidget* target, const std::vector<QPoint>& path)
{
    DragAlong out;
    QMimeData data;
    data.setText(selectedText(source));
    QWidget* top = target->window();
    QWindow* window = top->windowHandle();
    if (!window || path.empty())
        return out;
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
    // A source in another window: the drag comes into this one where the
    // path begins.
    const QPoint from = source->window() == top ? source->mapTo(top, QPoint(source->width() / 2, source->height() / 2))
                                                : target->mapTo(top, path.front());
    QDragEnterEvent enter(from, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDragMoveEvent over(from, actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    QCoreApplication::sendEvent(window, &over);
    for (const QPoint& at : path) {
        QDragMoveEvent move(target->mapTo(top, at), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
        QCoreApplication::sendEvent(window, &move);
        out.offered.push_back(move.isAccepted() && move.dropAction() != Qt::IgnoreAction);
    }
    out.outcome.moveOffered = out.offered.back();
    QDropEvent drop(QPointF(target->mapTo(top, path.back())), actions, &data, Qt::LeftButton, Qt::ShiftModifier);
    out.outcome.proposedMove = drop.proposedAction() == Qt::MoveAction;
    QCoreApplication::sendEvent(window, &drop);
    out.outcome.accepted = drop.isAccepted();
    out.outcome.action = drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
    endDrag(source, target, out.outcome.action);
    return out;
}

// The point at the start or the end of a one-line box's text.
inline QPoint boxStart(const QWidget* box)
{
    return QPoint(2, box->height() / 2);
}
inline QPoint boxEnd(const QWidget* box)
{
    return QPoint(box->width() - 3, box->height() / 2);
}

} // namespace testsupport

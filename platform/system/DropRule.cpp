#include "platform/system/DropRule.h"

#include "platform/system/ApplicationRule.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHash>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QValidator>

#include <vector>

namespace sys {

namespace {

// The length a box has when nobody limited it.
constexpr int kUnlimited = 32767;

// Whether the box can refuse or cut a text at all; any other box is left to
// Qt whatever is dropped.
bool canRefuse(const QLineEdit* box)
{
    return box->validator() || !box->inputMask().isEmpty() || box->maxLength() < kUnlimited;
}

// The blank an input mask shows in a position not yet filled.
QChar maskBlank(const QString& mask)
{
    const qsizetype semicolon = mask.lastIndexOf(u';');
    return semicolon >= 0 && semicolon + 1 < mask.size() ? mask.at(semicolon + 1) : QChar(u' ');
}

// The masked box's text with the dropped text written in from `from` as the
// diver meant it: each character in the next position to fill, a separator
// of the mask typed where the mask has it taken as that separator. Nothing
// when the mask ends before the text does.
std::optional<QString> filledIn(QString shown, const QString& mask, const QString& text, int from)
{
    QLineEdit empty;
    empty.setInputMask(mask);
    const QString blank = empty.displayText();
    const QChar blankChar = maskBlank(mask);
    auto separator = [&](qsizetype p) {
        return blank.at(p) != blankChar;
    };
    qsizetype p = from;
    for (QChar c : text) {
        while (p < blank.size() && separator(p) && blank.at(p) != c)
            ++p;
        if (p >= blank.size() || p >= shown.size())
            return std::nullopt;
        if (!separator(p))
            shown[p] = c;
        ++p;
    }
    return shown;
}

// The multi-line box (a QPlainTextEdit or QTextEdit) that `watched` is, or
// whose viewport it is; nullptr for any other object.
QAbstractScrollArea* multiLineBox(QObject* watched)
{
    auto isBox = [](QObject* o) {
        return qobject_cast<QPlainTextEdit*>(o) || qobject_cast<QTextEdit*>(o);
    };
    if (isBox(watched))
        return static_cast<QAbstractScrollArea*>(watched);
    QObject* parent = watched->parent();
    if (parent && isBox(parent) && static_cast<QAbstractScrollArea*>(parent)->viewport() == watched)
        return static_cast<QAbstractScrollArea*>(parent);
    return nullptr;
}

QTextCursor textCursorOf(QAbstractScrollArea* box)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->textCursor();
    return static_cast<QTextEdit*>(box)->textCursor();
}

void setTextCursorOf(QAbstractScrollArea* box, const QTextCursor& cursor)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        plain->setTextCursor(cursor);
    else
        static_cast<QTextEdit*>(box)->setTextCursor(cursor);
}

// Qt's box takes a drop as a move whatever becomes of the text, and the
// source deletes what it sent: a word dropped on a number box would be gone
// from both. So a drop is tried first on a copy of the box, with the same
// validator, mask and length, at the place it would go.
class DropRule : public QObject {
public:
    using QObject::QObject;

private:
    // What became of a multi-line box's last press.
    struct SincePress {
        bool dragBegan = false; // a drag of the box's text
        bool dragCameOver = false; // a drag came over the box's text
        bool released = false; // the box saw the left button's release
    };

    // Qt 6.4's multi-line box scrolls while the left button, held down, has
    // left it, by a timer whose every tick acts as a move with that button
    // down, at the pointer. A drag of the box's selected text begun by that
    // press takes the button's release, so the box never sees it and the
    // timer outlives the press. Each tick while the drag runs would begin
    // another, which Qt refuses with a warning, keeping its drag object (and
    // the text in it) as the box's child until the box goes. So a tick is
    // passed over whenever the left button is up, and from the drag's start
    // to the box's next press, unless a drag has come over the box's text
    // (its viewport) since: its ticks are then the drop's, scrolling the box
    // near its edges. Once the drag has ended, the box's press is ended with
    // it (endPressOf), which stops the timer; a drag that came over the box
    // and left it stops the timer too, but the move that began the drag
    // starts it again as the drag returns.
    bool staleScrollTick(QAbstractScrollArea* box) const
    {
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
            return true;
        const auto at = boxes_.constFind(box);
        return at != boxes_.cend() && at->dragBegan && !at->dragCameOver;
    }

    SincePress& stateOf(QAbstractScrollArea* box)
    {
        auto at = boxes_.find(box);
        if (at == boxes_.end()) {
            at = boxes_.insert(box, SincePress());
            connect(box, &QObject::destroyed, this, [this](QObject* gone) { boxes_.remove(gone); });
        }
        return *at;
    }

    // The box makes its drag object a child of its viewport, which is told
    // of the child before the object is more than a QObject. What it is
    // shows at the next event the application sees: that comes before any
    // of the drag's, and before the object goes, which Qt does by a deferred
    // delete.
    void noteDragsBegun()
    {
        std::vector<NewChild> added;
        added.swap(newChildren_);
        for (const NewChild& a : added) {
            if (!a.child || !a.box || !qobject_cast<QDrag*>(a.child.data()))
                continue;
            SincePress& since = stateOf(a.box);
            since.dragBegan = true;
            since.released = false;
            drags_.insert(a.child.data(), a.box);
            connect(a.child.data(), &QObject::destroyed, this, [this](QObject* gone) { drags_.remove(gone); });
        }
    }

    // Qt's drag takes the release the box's press waits for, so that press
    // never ends: the move that began the drag starts the box's scroll
    // timer again once the drag has returned, and its ticks go on acting as
    // moves with the button down. The box's text control, ready to drag its
    // selection since the press, begins another drag of the text at the
    // first tick while a press is held anywhere, and the release drops it
    // there. So the box is handed the release the drag took, once the drag
    // has ended (Qt deletes its object only after its run has returned):
    // that ends the press as any release does, and stops the timer. Qt's
    // control stays ready to drag after any release, an ordinary click on
    // the selection too; the timer is what hands it a move with no press
    // of the box's own. What the drag left selected stays selected, and
    // the box stays scrolled where the drag left it. A box that was handed
    // the release after all (a drop on the box itself, where the platform
    // passes the release on) is left alone.
    void endPressOf(QObject* drag)
    {
        const QPointer<QAbstractScrollArea> box = drags_.take(drag);
        if (!box)
            return;
        const auto at = boxes_.constFind(box.data());
        if (at == boxes_.cend() || at->released)
            return;
        QWidget* viewport = box->viewport();
        const QTextCursor kept = textCursorOf(box);
        const int across = box->horizontalScrollBar()->value();
        const int down = box->verticalScrollBar()->value();
        const QPoint where = viewport->mapFromGlobal(QCursor::pos());
        QMouseEvent release(QEvent::MouseButtonRelease, where, viewport->mapTo(viewport->window(), where),
                            viewport->mapToGlobal(where), Qt::LeftButton,
                            QGuiApplication::mouseButtons() & ~Qt::MouseButtons(Qt::LeftButton),
                            QGuiApplication::keyboardModifiers());
        QCoreApplication::sendEvent(viewport, &release);
        if (!box)
            return;
        if (textCursorOf(box) != kept)
            setTextCursorOf(box, kept);
        box->horizontalScrollBar()->setValue(across);
        box->verticalScrollBar()->setValue(down);
    }

    // Follows a multi-line box's drags and presses; whether the event is a
    // tick to pass over.
    bool followBox(QObject* watched, QEvent* event)
    {
        QAbstractScrollArea* box = multiLineBox(watched);
        if (!box)
            return false;
        const bool viewport = watched == box->viewport();
        switch (event->type()) {
        case QEvent::Timer: return !viewport && staleScrollTick(box);
        case QEvent::ChildAdded:
            if (!static_cast<QChildEvent*>(event)->child()->isWidgetType())
                newChildren_.push_back({static_cast<QChildEvent*>(event)->child(), box});
            break;
        // A press of the box's own, of any button: its text control forgets
        // the earlier press, and no drag is over the box any more.
        case QEvent::MouseButtonPress:
            if (viewport && boxes_.contains(box))
                stateOf(box) = SincePress();
            break;
        case QEvent::MouseButtonRelease:
            if (viewport && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && boxes_.contains(box))
                stateOf(box).released = true;
            break;
        // Only a drag over the text counts: the box takes a drag, and its
        // ticks scroll it rather than act as moves, only over its viewport.
        // On the box's frame the drag is refused and each tick would be a
        // move with the button down, beginning another drag.
        case QEvent::DragEnter:
            if (viewport)
                stateOf(box).dragCameOver = true;
            break;
        default: break;
        }
        return false;
    }

    struct NewChild {
        QPointer<QObject> child;
        QPointer<QAbstractScrollArea> box;
    };
    std::vector<NewChild> newChildren_;
    QHash<const QObject*, SincePress> boxes_;
    // Each drag a box began, while its object lives.
    QHash<const QObject*, QPointer<QAbstractScrollArea>> drags_;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!newChildren_.empty())
            noteDragsBegun();
        // The entry is left to the box: Qt hands no move and no drop to a
        // box that refused a drag's entry until it leaves and comes back, so
        // one refused where it came in would stay deaf to a place further
        // on that takes the text. Each move and the drop are judged where
        // they happen; the move that follows every entry judges its place.
        switch (event->type()) {
        case QEvent::DeferredDelete:
            if (drags_.contains(watched)) {
                const QPointer<QObject> drag(watched);
                endPressOf(watched);
                return !drag; // gone with its box
            }
            return false;
        case QEvent::Timer:
        case QEvent::ChildAdded:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::DragEnter: return followBox(watched, event);
        case QEvent::DragMove:
        case QEvent::Drop: break;
        default: return false;
        }
        auto* box = qobject_cast<QLineEdit*>(watched);
        if (!box || box->isReadOnly() || !canRefuse(box))
            return false;
        auto* drop = static_cast<QDropEvent*>(event);
        // What the box itself leaves alone (no text on offer) stays its
        // own affair.
        const QMimeData* data = drop->mimeData();
        if (!data || !data->hasText())
            return false;
        if (textAfterDrop(box, data->text(), drop->position().toPoint()))
            return false;
        refuseDrop(drop);
        return true;
    }
};

} // namespace

std::optional<QString> textAfterDrop(QLineEdit* box, const QString& text, const QPoint& at)
{
    const QString mask = box->inputMask();
    QLineEdit copy;
    copy.setMaxLength(box->maxLength());
    if (!mask.isEmpty())
        copy.setInputMask(mask);
    copy.setValidator(box->validator());
    // A masked box's text leaves out its blanks; what it shows keeps each
    // character in its place.
    copy.setText(mask.isEmpty() ? box->text() : box->displayText());
    // Where the box puts a drop: the place under the pointer, which a mask
    // moves on to a position to fill, in the direction of travel from where
    // the cursor stands.
    copy.setCursorPosition(box->cursorPosition());
    copy.setCursorPosition(box->cursorPositionAt(at));
    const int from = copy.cursorPosition();
    const QString before = mask.isEmpty() ? copy.text() : copy.displayText();
    copy.insert(text);
    const QString after = mask.isEmpty() ? copy.text() : copy.displayText();
    if (mask.isEmpty()) {
        // Refused whole, cut by the length, or changed by the validator.
        if (after != before.left(from) + text + before.mid(from))
            return std::nullopt;
        return after;
    }
    // A mask passes over what it can't place, and may change a letter's
    // case.
    const std::optional<QString> meant = filledIn(before, mask, text, from);
    if (!meant || after.compare(*meant, Qt::CaseInsensitive) != 0)
        return std::nullopt;
    return copy.text();
}

void refuseDrop(QDropEvent* event)
{
    event->setDropAction(Qt::IgnoreAction);
    event->ignore();
}

void installDropRule()
{
    detail::installApplicationRule<DropRule>();
}

bool dropRuleInstalled()
{
    return detail::applicationRuleInstalled<DropRule>();
}

} // namespace sys

#include "platform/system/DropRule.h"

#include "platform/system/ApplicationRule.h"

#include <QDropEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QValidator>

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

// Qt's box takes a drop as a move whatever becomes of the text, and the
// source deletes what it sent: a word dropped on a number box would be gone
// from both. So a drop is tried first on a copy of the box, with the same
// validator, mask and length, at the place it would go.
class DropRule : public QObject {
public:
    using QObject::QObject;

private:
    // Qt 6.4's multi-line box scrolls while the left button, held down, has
    // left it, by a timer whose every tick acts as a move with that button
    // down. A drag of the box's selected text begun once the pointer had
    // left the box eats the button's release, so the timer outlives the
    // drag, and its next tick starts a second drag that waits for a release
    // that came before it: the program no longer answers. A tick with the
    // left button up is passed over; the box's next release stops the timer.
    static bool staleScrollTick(QObject* watched)
    {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            return false;
        return qobject_cast<QPlainTextEdit*>(watched) || qobject_cast<QTextEdit*>(watched);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The entry is left to the box: Qt hands no move and no drop to a
        // box that refused a drag's entry until it leaves and comes back, so
        // one refused where it came in would stay deaf to a place further
        // on that takes the text. Each move and the drop are judged where
        // they happen; the move that follows every entry judges its place.
        switch (event->type()) {
        case QEvent::DragMove:
        case QEvent::Drop: break;
        case QEvent::Timer: return staleScrollTick(watched);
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

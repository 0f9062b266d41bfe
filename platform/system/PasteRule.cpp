#include "platform/system/PasteRule.h"

#include "platform/system/ApplicationRule.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace sys {

namespace {

// Qt 6.4's multi-line boxes read the first format of what they paste
// without asking whether there is one, and a clipboard that holds nothing
// (an X11 desktop's before anything is copied, a selection nobody owns)
// has none: the program ends and takes what the diver typed with it. Every
// road Qt pastes by is met here first, before the box sees it. Qt's own
// checks guard the rest: a drop is taken only when the box can take it, and
// the box's context menu offers Paste only then.
class PasteRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        // A paste key is first offered to the box as a ShortcutOverride,
        // which only asks whether the box keeps the key from the window's
        // shortcuts: it reads no clipboard, and is left to the box so that
        // a key goes the same way whatever the clipboard holds. The paste
        // itself comes as the KeyPress.
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            if (!key->matches(QKeySequence::Paste))
                return false;
            QWidget* box = boxOf(watched);
            if (!box || canTake(box, keyMode(*key)))
                return false;
            event->accept();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease: {
            // The middle button pastes the selection where it is released;
            // its press goes with it, so nothing around the box sees half a
            // click.
            if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton)
                return false;
            QWidget* box = boxOf(watched);
            if (!box || canTake(box, QClipboard::Selection))
                return false;
            event->accept();
            return true;
        }
        default: return false;
        }
    }

private:
    // The box the user types in that an event is for: the box itself (keys)
    // or its viewport (the mouse); nullptr for any other widget.
    static QWidget* boxOf(QObject* watched)
    {
        if (!watched->isWidgetType())
            return nullptr;
        auto* widget = static_cast<QWidget*>(watched);
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget->parentWidget()); area && area->viewport() == widget)
            widget = area;
        return editable(widget) ? widget : nullptr;
    }

    static bool editable(const QWidget* widget)
    {
        if (auto* plain = qobject_cast<const QPlainTextEdit*>(widget))
            return plain->textInteractionFlags() & Qt::TextEditable;
        if (auto* rich = qobject_cast<const QTextEdit*>(widget))
            return rich->textInteractionFlags() & Qt::TextEditable;
        return false;
    }

    // Where the box pastes a key from: Ctrl+Shift+Insert takes the
    // selection where there is one, as Qt's box does.
    static QClipboard::Mode keyMode(const QKeyEvent& key)
    {
        if (QGuiApplication::clipboard()->supportsSelection() && key.key() == Qt::Key_Insert
            && key.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))
            return QClipboard::Selection;
        return QClipboard::Clipboard;
    }

    // Whether the clipboard holds something the box would paste: text, and
    // for a box that takes rich text, HTML too. A platform without a
    // selection has none to offer.
    static bool canTake(const QWidget* box, QClipboard::Mode mode)
    {
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
        if (!data)
            return false;
        if (data->hasText() && !data->text().isEmpty())
            return true;
        auto* rich = qobject_cast<const QTextEdit*>(box);
        return rich && rich->acceptRichText()
            && (data->hasHtml() || data->hasFormat(QStringLiteral("application/x-qrichtext"))
                || data->hasFormat(QStringLiteral("application/x-qt-richtext"))
                || data->hasFormat(QStringLiteral("text/markdown")));
    }
};

} // namespace

void installPasteRule()
{
    detail::installApplicationRule<PasteRule>();
}

bool pasteRuleInstalled()
{
    return detail::applicationRuleInstalled<PasteRule>();
}

} // namespace sys

#pragma once
// What is on offer to paste, and a paste as a user makes one into a
// multi-line box: by the keys, and by the middle button (the selection, on a
// platform that has one).
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QString>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include <functional>

namespace testsupport {

// On the clipboard, and on the selection where the platform has one (X11),
// which Ctrl+Shift+Insert and the middle button paste there.
inline void offerToPaste(const std::function<QMimeData*()>& data)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(data(), QClipboard::Clipboard);
    if (clipboard->supportsSelection())
        clipboard->setMimeData(data(), QClipboard::Selection);
}

// A clipboard that holds no format at all, as a desktop's before anything
// is copied.
inline QMimeData* nothingToPaste()
{
    return new QMimeData;
}

inline QMimeData* textToPaste(const QString& text)
{
    auto* data = new QMimeData;
    data->setText(text);
    return data;
}

inline bool isTextBox(const QWidget* widget)
{
    return qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

// Whether the user can type in a multi-line box.
inline bool typedIn(const QWidget* box)
{
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(box))
        return !rich->isReadOnly();
    return false;
}

inline QString boxText(const QWidget* box)
{
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(box))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<const QTextEdit*>(box))
        return rich->toPlainText();
    return QString();
}

inline QWidget* viewportOf(QWidget* box)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
        return plain->viewport();
    if (auto* rich = qobject_cast<QTextEdit*>(box))
        return rich->viewport();
    return box;
}

// Brings forward the tab pages a widget lies on.
inline void bringForward(QWidget* widget)
{
    for (QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget())
            if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
                if (tabs->indexOf(w) >= 0)
                    tabs->setCurrentWidget(w);
                break;
            }
}

// A paste into a box as the user makes one: clicked into, a few words typed
// at the end, then Ctrl+V, Shift+Insert and a middle click with nothing on
// offer, then Ctrl+V and Shift+Insert with text on offer. The box's text
// after each step.
struct PasteOutcome {
    QString typed; // after the typing
    QString afterNothing; // after the pastes of nothing
    QString afterText; // after the pastes of text
};

inline PasteOutcome pasteInto(QWidget* box, const QString& words = QStringLiteral(" a few words"),
                              const QString& pasted = QStringLiteral(" pasted"))
{
    PasteOutcome out;
    bringForward(box);
    QApplication::setActiveWindow(box->window());
    QWidget* viewport = viewportOf(box);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->rect().center());
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box, words);
    out.typed = boxText(box);

    offerToPaste(nothingToPaste);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::mouseClick(viewport, Qt::MiddleButton, Qt::NoModifier, viewport->rect().center());
    QCoreApplication::processEvents();
    out.afterNothing = boxText(box);

    offerToPaste([&] { return textToPaste(pasted); });
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    QCoreApplication::processEvents();
    out.afterText = boxText(box);
    return out;
}

} // namespace testsupport

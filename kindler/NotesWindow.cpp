/*
 * Shows a text file in one notes window, built on demand and reused. show() reads the file and
 * fills the window's read-only text box, which viewer() finds again by its object name. g_window
 * is a guarded pointer, so it reads null once the window deletes itself on close.
 */
#include "kindler/NotesWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

namespace NotesWindow {

namespace {

QPointer<QWidget> g_window;

QWidget* makeWindow(QWidget* owner)
{
    auto* window = new QWidget(owner ? owner->window() : nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("NotesWindow"));
    // Deleting on close is what turns g_window null, so the next show() builds a fresh window.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(600, 460);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* text = new QPlainTextEdit(window);
    text->setObjectName(QStringLiteral("NotesText"));
    text->setReadOnly(true);
    layout->addWidget(text);
    return window;
}

} // namespace

Opened show(QWidget* owner, const QString& path, const QString& title)
{
    const QFileInfo info(path);
    // A path that does not exist is Missing; one that exists but is not a file or won't open is
    // Unreadable.
    if (!info.exists())
        return Opened::Missing;
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return Opened::Unreadable;
    // Kindler writes the notes as UTF-8 with CR LF line ends.
    QString notes = QString::fromUtf8(file.readAll());
    // A read error after a good open still counts as Unreadable, and nothing is shown.
    if (file.error() != QFileDevice::NoError)
        return Opened::Unreadable;
    notes.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    QWidget* parent = owner ? owner->window() : nullptr;
    // A window owned by another top-level window is deleted and rebuilt. For example, a first
    // show() with no owner and a second with a form replaces the parentless window.
    if (g_window && g_window->parentWidget() != parent)
        delete g_window;
    if (!g_window)
        g_window = makeWindow(owner);
    g_window->setWindowTitle(title);
    viewer()->setPlainText(notes);
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
    return Opened::Shown;
}

QPlainTextEdit* viewer()
{
    return g_window ? g_window->findChild<QPlainTextEdit*>(QStringLiteral("NotesText")) : nullptr;
}

} // namespace NotesWindow

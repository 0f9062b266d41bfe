/*
 * Keeps one help window at a time in g_window, a QPointer that turns null once the window, deleted
 * on close, is gone. show remakes the window when the owner's window changes, then loads the page
 * through browser(), which finds the page browser by its object name.
 */
#include "common/HelpWindow.h"

#include "platform/system/System.h"

#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace HelpWindow {

namespace {

QPointer<QWidget> g_window;

QWidget* makeWindow(QWidget* owner)
{
    auto* window = new QWidget(owner ? owner->window() : nullptr, Qt::Window);
    window->setObjectName(QStringLiteral("HelpWindow"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(760, 600);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* pages = new QTextBrowser(window);
    pages->setObjectName(QStringLiteral("HelpPages"));
    // Links are followed here, so only the pages' own links stay inside.
    pages->setOpenLinks(false);
    layout->addWidget(pages);
    QObject::connect(pages, &QTextBrowser::anchorClicked, pages, [pages](const QUrl& link) {
        // Relative links resolve against the page shown, so a link between shipped pages stays a
        // local file; only a link with another scheme goes to the desktop.
        const QUrl target = pages->source().resolved(link);
        if (target.isLocalFile() || target.scheme().isEmpty())
            pages->setSource(target);
        else
            sys::shellOpen(target.toString());
    });
    QObject::connect(pages, &QTextBrowser::sourceChanged, window, [window, pages] {
        const QString title = pages->documentTitle();
        window->setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : title);
    });
    return window;
}

} // namespace

void show(QWidget* owner, const QString& page)
{
    QWidget* parent = owner ? owner->window() : nullptr;
    // A window that belongs to another top-level window is dropped and made again, so it always
    // belongs to the window now asking.
    if (g_window && g_window->parentWidget() != parent)
        delete g_window;
    if (!g_window)
        g_window = makeWindow(owner);
    browser()->setSource(QUrl::fromLocalFile(page));
    g_window->show();
    g_window->raise();
    g_window->activateWindow();
}

QTextBrowser* browser()
{
    return g_window ? g_window->findChild<QTextBrowser*>(QStringLiteral("HelpPages")) : nullptr;
}

} // namespace HelpWindow

#include "common/cURL.h"

#include "common/HelpWindow.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace {

constexpr int kOpened = 42;
constexpr int kFileNotFound = 2;
constexpr int kPathNotFound = 3;
constexpr int kNoAssociation = 31;

// "http:", "mailto:" and the like; a single letter would be a drive, and a
// path without a scheme is a file.
bool IsAddress(const QString& target)
{
    const QUrl url(target, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1;
}

} // namespace

int cURL::openTarget(const QString& target)
{
    if (!IsAddress(target)) {
        const QFileInfo file(target);
        if (!file.exists())
            return file.absoluteDir().exists() ? kFileNotFound : kPathNotFound;
    }
    // The desktop tells no more than whether it found a program for it.
    return sys::shellOpen(target) ? kOpened : kNoAssociation;
}

QString cURL::errorText(int value)
{
    switch (value) {
    case 2: return QStringLiteral("File not found");
    case 3: return QStringLiteral("Path not found");
    case 5: return QStringLiteral("Access denied");
    case 8: return QStringLiteral("Out of memory");
    case 26: return QStringLiteral("Cannot share open file");
    case 27: return QStringLiteral("File association information not complete");
    case 28: return QStringLiteral("DDE operation timed out");
    case 29: return QStringLiteral("DDE operation failed");
    case 30: return QStringLiteral("DDE operation busy");
    case 31: return QStringLiteral("File association not available");
    case 32: return QStringLiteral("Dynamic-link library not found");
    default: return QString();
    }
}

void cURL::fOpen(QWidget* owner, const QString& target)
{
    // The shipped help pages are read in the program's own window: a desktop
    // without a program for HTML files must not leave the diver without help.
    if (!IsAddress(target)) {
        const QFileInfo file(target);
        const QString suffix = file.suffix().toLower();
        if (file.isFile() && (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))) {
            HelpWindow::show(owner, file.absoluteFilePath());
            return;
        }
    }
    const int value = openTarget(target);
    const QString text = errorText(value);
    if (text.isEmpty())
        return;
    const QString cr = QStringLiteral("\r");
    msgbox::MsgBox(target + cr + cr + QStringLiteral("The following error occured while trying to access/open this file:") +
                       cr + cr + QStringLiteral("Error Number = ") + QString::number(value) + cr +
                       QStringLiteral("Error Description = ") + text,
                   msgbox::OKOnly | msgbox::Exclamation, QStringLiteral("  File Access Error"));
}

#include "platform/dialogs/Dialogs.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QQueue>
#include <QRegularExpression>

namespace dialogs {

namespace {

bool g_scripted = false;
QQueue<QString> g_files;
QQueue<bool> g_printers;
QList<Asked> g_asked;

QString scriptedFile(Asked::Kind kind, const FileRequest& request)
{
    g_asked.append(Asked{kind, request});
    return g_files.isEmpty() ? QString() : g_files.dequeue();
}

// The extension of the filter's first pattern ("Logs (*.kbk)" gives "kbk"),
// added to a name typed without one.
QString suffixOf(const QString& filter)
{
    static const QRegularExpression firstPattern(QStringLiteral("\\(\\s*\\*\\.([A-Za-z0-9_]+)[\\s;)]"));
    const QRegularExpressionMatch m = firstPattern.match(filter);
    return m.hasMatch() ? m.captured(1) : QString();
}

QString runFileDialog(QWidget* parent, const FileRequest& request, bool save)
{
    QFileDialog dialog(parent, request.title, request.folder);
    if (!request.filter.isEmpty())
        dialog.setNameFilter(request.filter);
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffixOf(request.filter));
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

} // namespace

QString openFile(QWidget* parent, const FileRequest& request)
{
    if (g_scripted)
        return scriptedFile(Asked::Open, request);
    return runFileDialog(parent, request, false);
}

QString saveFile(QWidget* parent, const FileRequest& request)
{
    if (g_scripted)
        return scriptedFile(Asked::Save, request);
    return runFileDialog(parent, request, true);
}

bool printer(QWidget* parent, QPrinter* printer)
{
    if (g_scripted) {
        g_asked.append(Asked{Asked::Printer, FileRequest{}});
        return g_printers.isEmpty() ? false : g_printers.dequeue();
    }
    if (!printer)
        return false;
    QPrintDialog dialog(printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

void setScripted(bool on) { g_scripted = on; }
bool scripted() { return g_scripted; }
void queueFile(const QString& path) { g_files.enqueue(path); }
void queuePrinter(bool accept) { g_printers.enqueue(accept); }
const QList<Asked>& asked() { return g_asked; }

void clear()
{
    g_files.clear();
    g_printers.clear();
    g_asked.clear();
}

} // namespace dialogs

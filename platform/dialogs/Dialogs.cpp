/*
 * Open, save and printer requests either show Qt dialogs or, when scripted mode is on, take their
 * answers from queues filled by queueFile() and queuePrinter(). In scripted mode each request is
 * appended to the list that asked() returns, and a request with nothing queued for it counts as
 * cancelled. The queues and the list are file-level globals shared by every caller until clear()
 * empties them.
 */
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
struct PrinterAnswer {
    bool accept;
    int copies;
};
QQueue<PrinterAnswer> g_printers;
QList<Asked> g_asked;

QString scriptedFile(Asked::Kind kind, const FileRequest& request)
{
    // The request is recorded before the answer is taken, so a request with no queued answer still
    // shows up in asked().
    g_asked.append(Asked{kind, request});
    return g_files.isEmpty() ? QString() : g_files.dequeue();
}

// The extension of the filter's first pattern ("Logs (*.kbk)" gives "kbk"),
// added to a name typed without one.
QString suffixOf(const QString& filter)
{
    // The extension must be followed by a blank, ";" or ")". So "Text (*.txt;*.log)" gives "txt",
    // while "All (*)" matches nothing and gives no default suffix.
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
        // The option is the inverse of the request's flag, so confirmOverwrite = false stops the
        // dialog from asking about an existing file.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    }
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives "" if the accepted dialog somehow returns no file.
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

bool printer(QWidget* parent, QPrinter* printer, int* copies)
{
    if (g_scripted) {
        // A printer request carries no file details, so it is recorded with an empty FileRequest.
        g_asked.append(Asked{Asked::Printer, FileRequest{}});
        // With nothing queued, the default answer is a refusal, so the dialog counts as cancelled.
        const PrinterAnswer answer = g_printers.isEmpty() ? PrinterAnswer{false, 1} : g_printers.dequeue();
        if (!answer.accept)
            return false;
        if (printer)
            printer->setCopyCount(answer.copies);
        if (copies)
            *copies = answer.copies;
        return true;
    }
    // Outside scripted mode, no dialog is shown without a printer to configure.
    if (!printer)
        return false;
    QPrintDialog dialog(printer, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    if (copies)
        *copies = printer->copyCount();
    return true;
}

void setScripted(bool on) { g_scripted = on; }
bool scripted() { return g_scripted; }
void queueFile(const QString& path) { g_files.enqueue(path); }
void queuePrinter(bool accept, int copies) { g_printers.enqueue(PrinterAnswer{accept, copies}); }
const QList<Asked>& asked() { return g_asked; }

void clear()
{
    // Scripted mode is left as it was; only the queues and the record are emptied.
    g_files.clear();
    g_printers.clear();
    g_asked.clear();
}

} // namespace dialogs

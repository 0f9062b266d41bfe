#pragma once
// The common dialogs: open, save and printer. Tests switch on scripted mode
// and queue the answers (a path, or "" for Cancel; true/false and a number of
// copies for the printer dialog); each request is recorded. A dialog asked with nothing queued for it
// is cancelled.
#include <QList>
#include <QString>

class QPrinter;
class QWidget;

namespace dialogs {

struct FileRequest {
    QString title;
    QString folder;
    QString filter;           // "Keelbook logs (*.kbk)"
    bool mustExist = true;    // open dialog: the file must exist
    QString fileName;         // proposed file name in folder; "" for none
    // Save dialog: the dialog asks before it returns a file that exists.
    // Off where the caller checks the name itself first and then replaces.
    bool confirmOverwrite = true;
};

// The chosen path, or "" when cancelled.
QString openFile(QWidget* parent, const FileRequest& request);
QString saveFile(QWidget* parent, const FileRequest& request);
// Shows the printer dialog for printer; false when cancelled. copies, when
// given, receives the number of copies chosen (the printer's copy count).
bool printer(QWidget* parent, QPrinter* printer, int* copies = nullptr);

struct Asked {
    enum Kind { Open, Save, Printer } kind;
    FileRequest request;
};

void setScripted(bool on);
bool scripted();
void queueFile(const QString& path);
// The answer to the next printer dialog; accepted with the number of copies,
// which is also set on the dialog's printer when it has one.
void queuePrinter(bool accept, int copies = 1);
const QList<Asked>& asked();
void clear();

} // namespace dialogs

/*
 * Runs the program's modal dialogs, or runs a queued test script on each one when message boxes
 * are scripted. The names of dialogs handled in scripted mode are recorded for Shown().
 */
#include "platform/dialogs/ModalForms.h"

#include "platform/msgbox/MsgBox.h"

#include <QQueue>
#include <QStringList>

namespace ModalForms {

namespace {
QQueue<std::function<int(QDialog&)>> g_scripts;
QStringList g_shown;
} // namespace

int Exec(QDialog& dialog)
{
    // The switch is the message box module's scripted mode, not the one in dialogs.
    if (!msgbox::scripted())
        return dialog.exec();
    // The name is recorded even when empty, so Shown() counts every dialog.
    g_shown << dialog.objectName();
    if (!g_scripts.isEmpty())
        return g_scripts.dequeue()(dialog);
    dialog.accept();
    // After accept(), result() is QDialog::Accepted.
    return dialog.result();
}

void Queue(std::function<int(QDialog&)> script)
{
    g_scripts.enqueue(std::move(script));
}

const QStringList& Shown()
{
    return g_shown;
}

void Clear()
{
    g_scripts.clear();
    g_shown.clear();
}

} // namespace ModalForms

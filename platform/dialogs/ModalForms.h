#pragma once
// Shows the programs' own modal dialogs. While message boxes are scripted
// (tests), a dialog is not shown: the next queued script acts on it and its
// result is returned, or, with nothing queued, the dialog is accepted as it
// stands, as if OK had been pressed.
#include <QDialog>
#include <functional>

namespace ModalForms {

int Exec(QDialog& dialog);

// Tests: the script for the next dialog; it returns the dialog's result.
void Queue(std::function<int(QDialog&)> script);
// Tests: the object names of the dialogs shown since the last clear.
const QStringList& Shown();
void Clear();

} // namespace ModalForms

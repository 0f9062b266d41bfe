#pragma once
// The system printer as the real printer dialog leaves it when a diver picks
// Print to File: the dialog's own resolution, margins and page layout on the
// paper the system offers, not the tidy PDF printer the other tests use.
// What the printouts draw on it is recorded on its way to the file, so the
// overprint check sees the positions that land in the PDF.
#include "platform/dialogs/Dialogs.h"
#include "platform/printer/Backends.h"
#include "tests/support/TestSupport.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include <memory>

namespace dialogprinter {

// Shows the real printer dialog on printer, picks Print to File into pdf
// and accepts, as a diver does; false when the dialog did not come up as a
// diver sees it or did not leave a file printer.
inline bool printToFile(QPrinter& qprinter, const QString& pdf)
{
    const bool wasScripted = dialogs::scripted();
    dialogs::setScripted(false);
    bool shown = false;
    testsupport::whenModal([&shown, pdf](QWidget* w) {
        auto* dialog = qobject_cast<QPrintDialog*>(w);
        auto* printers = dialog ? dialog->findChild<QComboBox*>(QStringLiteral("printers")) : nullptr;
        auto* file = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("filename")) : nullptr;
        if (!printers || !file)
            return;
        // Print to File is the list's last entry, after any real printer.
        printers->setCurrentIndex(printers->count() - 1);
        file->setText(pdf);
        shown = true;
        dialog->accept();
    });
    const bool accepted = dialogs::printer(nullptr, &qprinter);
    dialogs::setScripted(wasScripted);
    return shown && accepted && qprinter.outputFormat() == QPrinter::PdfFormat;
}

// Shows the real printer dialog on a fresh system printer whose paper is
// the one given, picks Print to File into pdf and accepts. The printer,
// recorded, becomes the one the printouts use; the recording is returned,
// nullptr when the dialog did not come up as a diver sees it.
inline printer::RecordingBackend* throughPrintDialog(const QString& pdf, QPageSize::PageSizeId paper)
{
    auto system = std::make_unique<printer::PrinterBackend>();
    QPrinter& qprinter = system->qprinter();
    // The paper the system offers first: Letter where that is the custom.
    qprinter.setPageSize(QPageSize(paper));
    if (!printToFile(qprinter, pdf))
        return nullptr;
    auto backend = std::make_unique<printer::RecordingBackend>(std::move(system));
    printer::RecordingBackend* recording = backend.get();
    printer::Printer().setBackend(std::move(backend));
    return recording;
}

} // namespace dialogprinter

#pragma once
// What a print procedure puts on paper, as a real PDF read back as text
// (pdftotext, its layout kept); the printer draws on the recording backend
// again afterwards, as the tests expect of it.
#include "platform/printer/Backends.h"
#include "platform/printer/Printer.h"

#include <QProcess>
#include <QString>

#include <functional>
#include <memory>

namespace testsupport {

inline QString printedText(const QString& pdf, const std::function<void()>& print)
{
    printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(pdf));
    printer::Printer().reset();
    print();
    printer::Printer().setBackend(std::make_unique<printer::RecordingBackend>());
    printer::Printer().reset();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testsupport

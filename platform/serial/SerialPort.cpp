/*
 * Wraps a QSerialPort owned by the Port. open sets the name, opens the port read-write, then
 * applies the baud rate with 8 data bits, no parity, one stop bit and no flow control. Any failure
 * keeps the reason in error_ for errorText. Data that arrives flows from readyRead through
 * readAvailable to bytesArrived, while send writes and flushes at once. findPortName chooses the
 * port from an environment variable, then a stored registry string, then a USB id match.
 */
#include "platform/serial/SerialPort.h"

#include "platform/registry/Registry.h"

#include <QSerialPort>
#include <QSerialPortInfo>

namespace serial {

Port::Port(QObject* parent)
    : QObject(parent)
    , port_(std::make_unique<QSerialPort>())
{
    connect(port_.get(), &QSerialPort::readyRead, this, &Port::readAvailable);
}

Port::~Port() = default;

bool Port::open(const QString& name, qint32 baud)
{
    // Closing first emits closed for a port open before. Clearing error_ makes errorText describe
    // only this attempt.
    close();
    error_.clear();
    port_->setPortName(name);
    if (!port_->open(QIODevice::ReadWrite)) {
        error_ = port_->errorString();
        return false;
    }
    // Settings made after opening reach the driver at once on every platform.
    const bool set = port_->setBaudRate(baud) && port_->setDataBits(QSerialPort::Data8)
        && port_->setParity(QSerialPort::NoParity) && port_->setStopBits(QSerialPort::OneStop)
        && port_->setFlowControl(QSerialPort::NoFlowControl);
    // The && chain stops at the first setter that fails. The port is closed directly rather than
    // through close(), so neither opened nor closed is emitted for this attempt.
    if (!set) {
        error_ = port_->errorString();
        port_->close();
        return false;
    }
    emit opened();
    return true;
}

void Port::close()
{
    if (!port_->isOpen())
        return;
    port_->close();
    emit closed();
}

bool Port::setControlLine(bool on)
{
    if (!port_->isOpen())
        return false;
    const bool ok = port_->setDataTerminalReady(on);
    // Clearing the error keeps a refused DTR change from leaving the port in an error state, so
    // later sends still work.
    if (!ok)
        port_->clearError();
    return ok;
}

bool Port::isOpen() const { return port_->isOpen(); }

QString Port::name() const { return port_->portName(); }

QString Port::errorText() const { return error_; }

bool Port::send(const QByteArray& bytes)
{
    if (!port_->isOpen())
        return false;
    // A short write counts as a failure too.
    if (port_->write(bytes) != bytes.size()) {
        error_ = port_->errorString();
        return false;
    }
    // Without this the bytes would leave only when the event loop next runs,
    // and a fixed pause that follows a send would delay them.
    port_->flush();
    return true;
}

void Port::discardInput()
{
    if (!port_->isOpen())
        return;
    port_->clear(QSerialPort::Input);
    // clear empties the driver's input, and readAll discards bytes already in QSerialPort's own
    // buffer without emitting bytesArrived.
    port_->readAll();
}

void Port::readAvailable()
{
    const QByteArray bytes = port_->readAll();
    // readyRead can fire when nothing is left to read, for instance after discardInput; an empty
    // read emits nothing.
    if (!bytes.isEmpty())
        emit bytesArrived(bytes);
}

QString findPortName()
{
    const QString fromEnv = qEnvironmentVariable("KEELBOOK_PORT");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const auto stored = registry::read(registry::HKEY_LOCAL_MACHINE,
                                       QStringLiteral("SOFTWARE\\Korvane\\Keelbook"),
                                       QStringLiteral("Port"));
    // Only a non-blank text value is used. A Dword, a Binary or a blank entry falls through to the
    // USB scan.
    if (stored && stored->kind == registry::Sz && !stored->text.trimmed().isEmpty())
        return stored->text.trimmed();
    // The first match in availablePorts order wins. systemLocation gives the full device path,
    // such as /dev/ttyUSB0, rather than the short port name.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        if (info.hasVendorIdentifier() && info.hasProductIdentifier()
            && info.vendorIdentifier() == CableVendorId
            && info.productIdentifier() == CableProductId)
            return info.systemLocation();
    }
    return {};
}

} // namespace serial

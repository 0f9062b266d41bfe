#pragma once
// The link to the dive computer's interface cable: a port opened by name at
// 38400 baud, 8 data bits, no parity, one stop bit, no flow control. Bytes go
// out unchanged; bytes that arrive are handed on in order of arrival through
// bytesArrived, on the thread that owns the port (the user-interface thread),
// and only while that thread runs its event loop.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSerialPort;

namespace serial {

constexpr qint32 DefaultBaud = 38400;

// USB ids of the interface cable.
constexpr quint16 CableVendorId = 0x0403;
constexpr quint16 CableProductId = 0xE0E0;

class Port : public QObject {
    Q_OBJECT
public:
    explicit Port(QObject* parent = nullptr);
    ~Port() override;

    // Opens the named port ("/dev/ttyUSB0", "COM4"); closes any port open
    // before. False when it can't be opened (missing, busy, no permission);
    // errorText() then says why.
    bool open(const QString& name, qint32 baud = DefaultBaud);
    void close();
    bool isOpen() const;
    QString name() const;
    QString errorText() const;

    // Writes the bytes unchanged; false when the port is closed or the write
    // fails. The bytes are on their way when this returns.
    bool send(const QByteArray& bytes);
    // Drops whatever has arrived but not been handed on yet, in the driver
    // and in the port's own buffer.
    void discardInput();
    // Sets the data-terminal-ready line. Best effort: a port without modem
    // lines (a pseudo-terminal) answers false and stays usable.
    bool setControlLine(bool on);

signals:
    void bytesArrived(const QByteArray& bytes);
    void opened();
    void closed();

private:
    void readAvailable();

    std::unique_ptr<QSerialPort> port_;
    QString error_;
};

// The cable's port name, found in this order: the environment variable
// KEELBOOK_PORT, the registry value "Port" under the program's key, the
// first port with the cable's USB ids. Empty when none is found.
QString findPortName();

} // namespace serial

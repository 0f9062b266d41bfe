/*
 * Tests serial::Port against a pseudo-terminal: PtyEnd holds the master side in raw mode and gives
 * the slave device name for Port::open. Data sent by the port is read back with poll on the
 * master. Data written to the master reaches the test through the port's bytesArrived signal,
 * which collect gathers by pumping the Qt event loop until enough bytes came or three seconds
 * pass. Further tests cover dropping input, open failures, a busy port, reopening, and choosing
 * the port name from the environment before the registry.
 */
#include "platform/registry/Registry.h"
#include "platform/serial/SerialPort.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

// The far end of a real pseudo-terminal, raw, standing in for the cable.
class PtyEnd {
public:
    PtyEnd()
    {
        // O_NOCTTY keeps the pty from becoming the controlling terminal; grantpt and unlockpt must
        // succeed before the slave can be opened, and on failure slave_ stays empty, which tests
        // check for.
        fd_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (fd_ < 0 || grantpt(fd_) != 0 || unlockpt(fd_) != 0)
            return;
        termios t {};
        tcgetattr(fd_, &t);
        // Raw mode turns off echo, line editing and character translation on the pair, so every
        // byte passes unchanged.
        cfmakeraw(&t);
        tcsetattr(fd_, TCSANOW, &t);
        slave_ = QString::fromLocal8Bit(ptsname(fd_));
    }
    ~PtyEnd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    QString slaveName() const { return slave_; }
    void write(const QByteArray& bytes)
    {
        // Retries after EINTR or EAGAIN until every byte is written, and gives up silently on any
        // other error.
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
            if (n < 0 && errno != EINTR && errno != EAGAIN)
                return;
            if (n > 0)
                done += n;
        }
    }
    // Whatever arrives within the time, stopping early once `want` bytes came.
    QByteArray read(int want, int ms = 2000)
    {
        QByteArray got;
        QDeadlineTimer deadline(ms);
        while (got.size() < want && !deadline.hasExpired()) {
            pollfd p { fd_, POLLIN, 0 };
            // A timeout or a poll error ends the wait with what has arrived so far; the 256 bytes
            // may come over several reads.
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0)
                break;
            char buf[512];
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0)
                got.append(buf, n);
        }
        return got;
    }

private:
    int fd_ = -1;
    QString slave_;
};

QByteArray everyByte()
{
    QByteArray all;
    // All 256 byte values in order, 0 to 255.
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    return all;
}

// Runs the event loop until `want` bytes were handed on or the time is up.
QByteArray collect(serial::Port& port, int want, int* events = nullptr)
{
    QByteArray got;
    int count = 0;
    // The lambda captures locals by reference, so it is disconnected before they go out of scope;
    // count tells how many chunks the data arrived in.
    const auto c = QObject::connect(&port, &serial::Port::bytesArrived, [&](const QByteArray& b) {
        got += b;
        ++count;
    });
    QDeadlineTimer deadline(3000);
    // Each turn waits at most 20 ms, so the deadline is checked often.
    while (got.size() < want && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QObject::disconnect(c);
    if (events)
        *events = count;
    return got;
}

TEST(SerialPort, BytesTravelUnchangedBothWays)
{
    PtyEnd cable;
    ASSERT_FALSE(cable.slaveName().isEmpty());
    serial::Port port;
    bool openedSeen = false;
    QObject::connect(&port, &serial::Port::opened, [&] { openedSeen = true; });
    // openedSeen is checked right after, so opened must be emitted before open returns.
    ASSERT_TRUE(port.open(cable.slaveName())) << port.errorText().toStdString();
    EXPECT_TRUE(openedSeen);
    EXPECT_TRUE(port.isOpen());

    // Control characters (XON/XOFF, CR/LF, NUL, the terminal's signal keys)
    // must pass as data in both directions.
    const QByteArray all = everyByte();
    ASSERT_TRUE(port.send(all));
    EXPECT_EQ(cable.read(all.size()), all);

    // Two writes may arrive in any split; only the joined bytes are compared.
    cable.write(all);
    cable.write(all);
    EXPECT_EQ(collect(port, 2 * all.size()), all + all);
}

TEST(SerialPort, DiscardInputDropsWhatArrivedBefore)
{
    PtyEnd cable;
    serial::Port port;
    ASSERT_TRUE(port.open(cable.slaveName()));
    cable.write(QByteArray("stale reply"));
    QThread::msleep(100);  // into the driver's queue, not yet handed on
    // Had the stale bytes survived, collect would return them first and the comparison would fail.
    port.discardInput();
    cable.write(QByteArray("\x5a\x01", 2));
    EXPECT_EQ(collect(port, 2), QByteArray("\x5a\x01", 2));
}

TEST(SerialPort, PortThatCannotBeOpenedSaysSo)
{
    serial::Port missing;
    EXPECT_FALSE(missing.open(QStringLiteral("/dev/keelbook-no-such-port")));
    EXPECT_FALSE(missing.isOpen());
    EXPECT_FALSE(missing.errorText().isEmpty());
    // Sending fails on a port that never opened.
    EXPECT_FALSE(missing.send(QByteArray(1, '\x84')));

    // A port another program holds is busy.
    PtyEnd cable;
    serial::Port first;
    ASSERT_TRUE(first.open(cable.slaveName()));
    serial::Port second;
    // The pty slave is held by the first port, so the second open fails.
    EXPECT_FALSE(second.open(cable.slaveName()));

    // Reopening after a close works, as the Test interface command does.
    first.close();
    EXPECT_FALSE(first.isOpen());
    // Once the first port closes, the same device opens again.
    EXPECT_TRUE(second.open(cable.slaveName())) << second.errorText().toStdString();
}

TEST(SerialPort, PortNameComesFromEnvironmentThenRegistry)
{
    const QString key = QStringLiteral("SOFTWARE\\Korvane\\Keelbook");
    registry::Value v;
    v.kind = registry::Sz;
    v.text = QStringLiteral("/dev/ttyFromRegistry");
    // The registry holds one name, so the two lookups below show which source wins.
    ASSERT_TRUE(registry::write(registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("Port"), v));

    qputenv("KEELBOOK_PORT", "/dev/ttyFromEnv");
    // The environment variable takes precedence over the registry value.
    EXPECT_EQ(serial::findPortName(), QStringLiteral("/dev/ttyFromEnv"));
    qunsetenv("KEELBOOK_PORT");
    // With the variable unset, the registry value is used.
    EXPECT_EQ(serial::findPortName(), QStringLiteral("/dev/ttyFromRegistry"));

    // Removed so the value does not stay in the store after this test.
    registry::remove(registry::HKEY_LOCAL_MACHINE, key, QStringLiteral("Port"));
}

} // namespace

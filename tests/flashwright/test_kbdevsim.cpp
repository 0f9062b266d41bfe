// The stand-alone simulated dive computer that a developer starts beside
// Flashwright: it serves in the background until a signal stops it, and plays
// the faults its --help lists.
#include "platform/serial/SerialPort.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The tool is looked for one level above the test binary's directory, under tools, so it must be
// built beside the tests.
QString kbdevsim()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../tools/kbdevsim"));
}

// exitCode stays -1 when the run did not end within the wait or ended by a crash, so a test
// expecting 0 or 2 fails either way.
struct Finished {
    int exitCode = -1;
    QString out;
    QString err;
};

// Input is the null device, so the tool sees its input closed as in a background start. After 60 s
// with no end the process is killed and the defaults come back with empty output.
Finished runToEnd(const QStringList& arguments)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(kbdevsim(), arguments);
    Finished r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    // A crash still has its output read, but its exit code is reported as -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

TEST(Kbdevsim, HelpListsTheFaultsItPlaysAndAFaultItDoesNotKnowIsRefused)
{
    ASSERT_TRUE(QFile::exists(kbdevsim())) << kbdevsim().toStdString();
    const Finished help = runToEnd({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    // Every fault kind and both options must show up somewhere in the help text.
    for (const char* kind : {"refuse", "silent", "delay=MS", "badsum", "split=N", "wrong-identity", "disconnect",
                             "differ", "forget", "asleep", "--fault", "--restart"}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(help.out.contains(QString::fromLatin1(kind)));
    }
    struct Case {
        const char* name;
        QStringList arguments;
    };
    // Each of these must end with code 2 and an error text that points to --help.
    const Case refused[] = {
        {"a loader's fault on a download", {QStringLiteral("--fault"), QStringLiteral("forget:B4")}},
        {"a download's fault on the loader",
         {QStringLiteral("--flash"), QStringLiteral("6865"), QStringLiteral("--fault"), QStringLiteral("split=2:84")}},
        {"no command", {QStringLiteral("--fault"), QStringLiteral("silent")}},
        {"a delay without its length", {QStringLiteral("--fault"), QStringLiteral("delay:B1")}},
        {"a restart without the loader", {QStringLiteral("--restart"), QStringLiteral("never")}},
        {"a restart that is no length",
         {QStringLiteral("--flash"), QStringLiteral("6865"), QStringLiteral("--restart"), QStringLiteral("soon")}},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        const Finished r = runToEnd(c.arguments);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.contains(QStringLiteral("--help"))) << r.err.toStdString();
    }
}

TEST(Kbdevsim, ServesWithItsInputClosedUntilASignalAndPlaysTheFaultAsked)
{
    QProcess device;
    device.setStandardInputFile(QProcess::nullDevice()); // as started in the background
    device.start(
        kbdevsim(),
        {QStringLiteral("--flash"), QStringLiteral("6865"), QStringLiteral("--fault"), QStringLiteral("refuse:84:2")});
    ASSERT_TRUE(device.waitForStarted(60000));
    // Waits for the first line, the pseudo-terminal's path, or for the process to stop; if it
    // stopped, the path reads empty and the next assertion fails.
    ASSERT_TRUE(QTest::qWaitFor([&] { return device.canReadLine() || device.state() != QProcess::Running; }, 60000));
    const QString path = QString::fromLocal8Bit(device.readLine()).trimmed();
    ASSERT_FALSE(path.isEmpty());

    serial::Port port;
    QByteArray got;
    QObject::connect(&port, &serial::Port::bytesArrived, [&](const QByteArray& bytes) { got += bytes; });
    ASSERT_TRUE(port.open(path)) << port.errorText().toStdString();
    const QByteArray wake = QByteArray::fromHex("8400");
    ASSERT_TRUE(port.send(wake));
    // The first answer is at least 18 bytes and must begin with 0x5A and the identity text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() >= 18; }, 60000)) << "no answer: the device has ended";
    EXPECT_TRUE(got.startsWith(QByteArray("\x5A") + "KORVPAV")) << got.toHex().toStdString();
    // The second wake-up is the one the fault refuses.
    got.clear();
    // refuse:84:2 lets the first 84 through and refuses the second, whose whole answer is the
    // single byte checked here.
    ASSERT_TRUE(port.send(wake));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.isEmpty(); }, 60000));
    EXPECT_EQ(got, QByteArray("\xA5"));
    port.close();

    // Closing the port does not end the tool; only the signal does, and it must then exit normally
    // with code 0.
    EXPECT_EQ(device.state(), QProcess::Running);
    device.terminate(); // SIGTERM
    ASSERT_TRUE(device.waitForFinished(60000));
    EXPECT_EQ(device.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(device.exitCode(), 0) << device.readAllStandardError().toStdString();
}

} // namespace

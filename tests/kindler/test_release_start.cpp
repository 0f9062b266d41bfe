// What Kindler hands over must be something this machine can start, and
// when it can't, the diver is told so and where the release is kept. Kindler
// runs as a program of its own here, with the diver's clicks made for it and
// real message boxes, against the local server and a caller of the test's own
// that listens for close requests; what it starts is started for real.
#include "kindler/HandOver.h"
#include "platform/http/Http.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/support/Packing.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>

using namespace kindlerrig;
using testsupport::gzipped;
using testsupport::HttpResponse;

namespace {

const QString Installer = QStringLiteral("/download.php?f=/rel110/KCI101beta.1.1.0.exe");
const QString Firmware = QStringLiteral("/download2.php?f=/fw1b/KorvaneDA.1B.00.FWR");
// The installer: it writes down that it ran.
const QByteArray FakeInstaller = "#!/bin/sh\necho \"$0\" >> \"$KB_INSTALLER_LOG\"\n";

QString binary(const QString& name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

// A command that runs a program with the folder in KB_NOEXEC_FOLDER on a
// file system that lets no program run from it (mounted noexec), as some
// home or removable disks are; the program and its arguments follow it.
// Empty where this system lets no test make one.
QStringList noexecFolder(const QProcessEnvironment& environment)
{
    QStringList wrapper {QStringLiteral("unshare")};
    if (::geteuid() != 0)
        wrapper << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    wrapper << QStringLiteral("--mount") << QStringLiteral("--") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
            << QStringLiteral(
                   "mount -t tmpfs -o noexec,mode=0700 kb-noexec \"$KB_NOEXEC_FOLDER\" && exec \"$0\" \"$@\"");
    // Only a folder where a program really can't start counts.
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(wrapper.first(),
                wrapper.mid(1)
                    + QStringList {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                                   QStringLiteral("p=\"$KB_NOEXEC_FOLDER/probe\" && printf '#!/bin/sh\\n' > \"$p\""
                                                  " && chmod 700 \"$p\" && ! \"$p\" 2>/dev/null")});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {};
    return wrapper;
}

struct KindlerRun {
    int exitCode = -1;
    QString said; // what the driver wrote: "box <text>" for each message
    // The messages, each whole (a text may run over several lines).
    QStringList boxes() const
    {
        QStringList out;
        for (const QString& part : said.split(QStringLiteral("box "), Qt::SkipEmptyParts))
            out << part.chopped(part.endsWith(QLatin1Char('\n')) ? 1 : 0);
        return out;
    }
};

class ReleaseStartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(home()));
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KEELBOOK_SERVER"), rig.server.base());
        environment.insert(QStringLiteral("KEELBOOK_HOME"), home());
        environment.insert(QStringLiteral("KB_INSTALLER_LOG"), dir_.file(QStringLiteral("installer.log")));
        environment.insert(QStringLiteral("KB_NOEXEC_FOLDER"), downloads());
    }

    QString home() const { return dir_.file(QStringLiteral("home")); }
    QString downloads() const { return QDir(home()).filePath(QStringLiteral("Downloads/kindler")); }
    QString installerPath() const
    {
        return QDir(downloads()).filePath(QStringLiteral("Korvane_Keelbook_1.1.0_Setup.exe"));
    }
    QString firmwarePath() const { return QDir(downloads()).filePath(QStringLiteral("PAVO.1B.00.FWR")); }
    QStringList installerRuns() const
    {
        QFile log(dir_.file(QStringLiteral("installer.log")));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Kindler with the line, through the wrapper when one is given, to its end.
    KindlerRun kindler(const QString& line, const QStringList& wrapper = {})
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        startThrough(process, wrapper, binary(QStringLiteral("kindler_test_driver")), line.split(QLatin1Char(' ')));
        EXPECT_TRUE(process.waitForStarted(30000));
        KindlerRun run;
        if (!testsupport::waitFor([&] { return process.state() == QProcess::NotRunning; }, 120000)) {
            ADD_FAILURE() << "Kindler did not end";
            process.kill();
            process.waitForFinished(30000);
        }
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.said = QString::fromUtf8(process.readAllStandardOutput());
        return run;
    }
    static QString named(const QString& path) { return QStringLiteral("\n\n") + QDir::toNativeSeparators(path); }

    testsupport::TempDir dir_;
    Rig rig;
    QProcessEnvironment environment;
};

} // namespace

// A server may pack the release although it was asked for as it is: Kindler
// unpacks it, so what it keeps and starts is the installer itself, whether
// the server framed the packed body by its length or in chunks, or sent a
// bare deflate stream, whose end is the body's, without either.
TEST_F(ReleaseStartTest, AReleaseThePackedServerSentIsKeptUnpackedAndStarts)
{
    using F = HttpResponse::Failure;
    struct Case {
        const char* name;
        F framing;
        QByteArray encoding = "gzip";
    };
    const Case cases[] = {
        {"with the packed length", F::None},
        {"in chunks", F::Chunked},
        {"a bare deflate stream, no length", F::NoLength, "deflate"},
    };
    rig.server.route(SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes|1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir_.file(QStringLiteral("installer.log")));
        QFile::remove(installerPath());
        Caller caller;
        ASSERT_TRUE(caller.listening);
        HttpResponse packed {
            200, c.encoding == "gzip" ? gzipped(FakeInstaller) : testsupport::rawDeflated(FakeInstaller), c.framing};
        packed.encoding = c.encoding;
        rig.server.route(Installer, packed);

        const KindlerRun run = kindler(softwareLine(1, caller.plusTitle()));
        EXPECT_EQ(run.boxes(), QStringList {T(23)});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_TRUE(caller.gone());
        ASSERT_TRUE(testsupport::waitFor([&] { return !installerRuns().isEmpty(); }, 30000));
        EXPECT_EQ(installerRuns(), QStringList {installerPath()});
        QFile kept(installerPath());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), FakeInstaller) << "kept as the installer, not as the server packed it";
    }
}

// A release this machine can't run (no program at all, or one for another
// system) shows only once it is started, after Keelbook has closed: Kindler
// then says so, with the system's reason and where the release is kept, and
// ends with a failure. The file stays, as received.
TEST_F(ReleaseStartTest, AnInstallerThatCantStartIsSaidWithWhereItIsKept)
{
    struct Case {
        const char* name;
        QByteArray installer;
    };
    QByteArray otherSystem = "MZ\x90\x00\x03\x00\x00\x00" + testsupport::randomBytes(4096, 73);
    otherSystem.replace(0x3C, 4, QByteArray("\x80\x00\x00\x00", 4));
    const Case cases[] = {
        {"1 MiB of random bytes", testsupport::randomBytes(1024 * 1024, 73)},
        {"an installer for another system", otherSystem},
    };
    rig.server.route(SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(installerPath());
        Caller caller;
        ASSERT_TRUE(caller.listening);
        rig.server.route(Installer, {200, c.installer});

        const KindlerRun run = kindler(softwareLine(1, caller.plusTitle()));
        const QStringList boxes = run.boxes();
        ASSERT_EQ(boxes.size(), 2) << run.said.toStdString();
        EXPECT_EQ(boxes.first(), T(23));
        EXPECT_EQ(boxes.last().toStdString(),
                  (T(67).arg(qt_error_string(ENOEXEC)) + named(installerPath())).toStdString());
        EXPECT_EQ(run.exitCode, 1) << "a failure, not a quiet end";
        EXPECT_TRUE(caller.gone()) << "Keelbook was asked to close first";
        EXPECT_TRUE(installerRuns().isEmpty());
        QFile kept(installerPath());
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.installer);
    }
}

// A downloads folder on a disk that lets no program run: the release is kept
// whole, and Kindler says it can't be started from there before it asks
// Keelbook anything, so Keelbook stays open.
TEST_F(ReleaseStartTest, AFolderThatLetsNoProgramRunKeepsTheReleaseAndKeelbookOpen)
{
    ASSERT_TRUE(QDir().mkpath(downloads()));
    const QStringList wrapper = noexecFolder(environment);
    if (wrapper.isEmpty())
        GTEST_SKIP() << "this system lets no test mount a folder that lets no program run";
    rig.server.route(SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes|1"});
    rig.server.route(Installer, {200, FakeInstaller});
    Caller caller;
    ASSERT_TRUE(caller.listening);

    const KindlerRun run = kindler(softwareLine(1, caller.plusTitle()), wrapper);
    EXPECT_EQ(run.boxes(), QStringList {T(69) + named(installerPath())});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(caller.running()) << "not asked to close";
    EXPECT_TRUE(installerRuns().isEmpty());
    EXPECT_EQ(rig.targets().count(Installer), 1) << "downloaded once, not tried again";
}

// Flashwright missing from Kindler's folder is known before Keelbook is asked
// to close; one that is there but no program this machine runs shows only
// when it is started. Either way the diver is told, with where the firmware
// file is kept, and the file stays for another try.
TEST_F(ReleaseStartTest, FlashwrightThatCantStartIsSaidWithWhereTheFirmwareIsKept)
{
    struct Case {
        const char* name;
        bool present;
    };
    const Case cases[] = {
        {"no Flashwright", false},
        {"a Flashwright that is no program", true},
    };
    const QByteArray firmware(131 * 40, 'f');
    rig.server.route(FirmwareReadme, {200, "Terms\r\n"});
    rig.server.route(FirmwareIni, {200, "1B.00|2026-12-01|fw1b|x|Safer ascent"});
    rig.server.route(Firmware, {200, firmware});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir program;
        for (const char* file : {"Kindler.lng", "Flashwright.lng"})
            ASSERT_TRUE(QFile::link(binary(QString::fromLatin1(file)), program.file(QString::fromLatin1(file))));
        const QString flashwright = program.file(QStringLiteral("flashwright"));
        if (c.present) {
            QFile fake(flashwright);
            ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
            fake.write(testsupport::randomBytes(4096, 73));
            fake.close();
            ASSERT_TRUE(QFile::setPermissions(flashwright, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        environment.insert(QStringLiteral("KEELBOOK_PROGRAM_DIR"), program.path());
        QFile::remove(firmwarePath());
        Caller caller;
        ASSERT_TRUE(caller.listening);

        const KindlerRun run = kindler(firmwareLine(0, QStringLiteral("diver@example.org"), caller.plusTitle()));
        EXPECT_EQ(run.boxes().join(QLatin1Char('|')).toStdString(),
                  (T(68).arg(qt_error_string(c.present ? ENOEXEC : ENOENT)) + named(firmwarePath())).toStdString());
        EXPECT_EQ(run.exitCode, 1);
        if (c.present)
            EXPECT_TRUE(caller.gone()) << "asked to close before the start showed it";
        else
            EXPECT_TRUE(caller.running()) << "not asked to close";
        EXPECT_EQ(QFileInfo(firmwarePath()).size(), firmware.size()) << "kept for another try";
    }
}

// A release packed in a way Kindler can't undo, or whose packing is cut
// although the server framed it whole, is never kept: the first is said in
// words of its own, the second is a failed download like any other cut one.
// One cut where a gzip member ends, sent without a length or chunks, looks
// whole, but a release of more members would end there too: like any
// release nothing frames, it is refused, even at a size its description
// allows.
TEST_F(ReleaseStartTest, APackingThatCantBeUndoneOrIsCutKeepsNothing)
{
    struct Case {
        const char* name;
        HttpResponse response;
        int text;
        QByteArray description = "1.1.0|2026-12-01|rel110|notes";
    };
    const QByteArray packed = gzipped(testsupport::randomBytes(200000, 73));
    HttpResponse unknown {200, QByteArray(150000, 'i')};
    unknown.encoding = "x-korvane";
    HttpResponse cut {200, packed.left(packed.size() / 2)};
    cut.encoding = "gzip";
    HttpResponse transferPacked {200, packed, HttpResponse::Failure::Chunked};
    transferPacked.transferEncoding = "gzip";
    // The server sent the first of two members: 1,040,000 of 1,048,576 bytes,
    // more than the least a size of 1024 KB can mean.
    HttpResponse firstMember {200, gzipped(testsupport::randomBytes(1040000, 74)), HttpResponse::Failure::NoLength};
    firstMember.encoding = "gzip";
    const Case cases[] = {
        {"packed in a way that can't be undone", unknown, 70},
        {"packed by the transfer itself", transferPacked, 70},
        {"its packing cut, framed whole", cut, 9},
        {"cut where a gzip member ends, not framed", firstMember, 51, "1.1.0|2026-12-01|rel110|notes|1024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::clearRecords();
        rig.server.route(SoftwareIni, {200, c.description});
        ASSERT_TRUE(rig.open(softwareLine(1)));
        ASSERT_TRUE(rig.click([&] { rig.window->cmdNext_Click(); }));
        ASSERT_TRUE(rig.waitListPage());
        const QString path = rig.window->DownloadPath;
        QFile::remove(path);
        rig.server.route(Installer, c.response);
        ASSERT_TRUE(rig.click([&] { rig.window->cmdDownload_Click(); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !msgbox::asked().isEmpty() || rig.window->ended(); }, 120000));
        EXPECT_EQ(Rig::boxes(), QStringList {T(10) + QLatin1Char('|') + T(c.text)});
        EXPECT_FALSE(QFileInfo::exists(path)) << "nothing kept";
        EXPECT_TRUE(sys::started().isEmpty());
        rig.window.reset();
    }
}

#include "tests/support/PrivateTmp.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Set in the child's environment: the test runs there.
const char* const kInside = "KB_PRIVATE_TMP";

// The folders right below /tmp that the test can't do without there: the
// one its program lies in, the one it runs in, and the one holding the leak
// checker's list of what to let through (a clone or a build may well lie
// below /tmp).
QStringList kept()
{
    QStringList paths {QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath(),
                       QDir::currentPath()};
    for (const QString& option : qEnvironmentVariable("LSAN_OPTIONS").split(QLatin1Char(':')))
        if (option.startsWith(QLatin1String("suppressions=")))
            paths << QFileInfo(option.mid(13)).absoluteFilePath();
    QStringList tops;
    for (const QString& path : paths) {
        if (!path.startsWith(QLatin1String("/tmp/")))
            continue;
        const QString top = QStringLiteral("/tmp/") + path.mid(5).section(QLatin1Char('/'), 0, 0);
        if (!tops.contains(top))
            tops << top;
    }
    return tops;
}

// A path as the shell reads it, whatever it holds.
QString quoted(const QString& path)
{
    return QLatin1Char('\'') + QString(path).replace(QLatin1String("'"), QLatin1String("'\"'\"'")) + QLatin1Char('\'');
}

// Runs what follows it with an empty file system of its own on /tmp, in a
// mount namespace that hands nothing back to the machine's (and, as another
// user than root, in a user namespace of its own, where it may mount). The
// folders the test can't do without are held open before /tmp is covered,
// and put back in their places from there (as the held folder itself: read
// as a path, it would name the empty folder made in its place).
QStringList wrapper()
{
    QStringList args;
    if (::geteuid() != 0)
        args << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    QString hold, putBack, close;
    int fd = 3;
    for (const QString& top : kept()) {
        hold += QStringLiteral("exec %1<%2 && ").arg(fd).arg(quoted(top));
        putBack += QStringLiteral("mkdir %1 && mount --no-canonicalize --bind /proc/self/fd/%2 %1 && ").arg(quoted(top)).arg(fd);
        close += QStringLiteral("exec %1<&- && ").arg(fd);
        ++fd;
    }
    args << QStringLiteral("--mount") << QStringLiteral("--propagation") << QStringLiteral("private")
         << QStringLiteral("--") << QStringLiteral("/bin/sh") << QStringLiteral("-c")
         << hold + QStringLiteral("mount -t tmpfs -o mode=1777 tmpfs /tmp && ") + putBack + close
                + QStringLiteral("exec \"$0\" \"$@\"");
    return args;
}

// What keeps this system from giving a test a /tmp of its own; empty when
// nothing does. Asked once per process.
const std::string& whyNot()
{
    static const std::string why = [] {
        QProcess probe;
        probe.setProcessChannelMode(QProcess::MergedChannels);
        probe.start(QStringLiteral("unshare"),
                    wrapper() << QStringLiteral("/bin/sh") << QStringLiteral("-c")
                              << QStringLiteral("[ ! -e /tmp/keelbook-probe ] && mkdir /tmp/keelbook-probe && [ -x %1 ]")
                                     .arg(quoted(QCoreApplication::applicationFilePath())));
        if (!probe.waitForStarted(30000))
            return std::string("unshare can't be started here");
        if (!probe.waitForFinished(60000)) {
            probe.kill();
            probe.waitForFinished(30000);
            return std::string("unshare did not end");
        }
        if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            return "this system lets no test mount a /tmp of its own: " + probe.readAll().trimmed().toStdString();
        return std::string();
    }();
    return why;
}

} // namespace

bool inPrivateTmp()
{
    return qEnvironmentVariableIsSet(kInside);
}

PrivateTmp runInPrivateTmp()
{
    if (inPrivateTmp())
        return {PrivateTmp::Here, {}};
    if (!whyNot().empty())
        return {PrivateTmp::NotHad, whyNot()};
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + '.' + test->name();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(kInside), QStringLiteral("1"));
    // The child's /tmp starts empty: a temporary folder below the machine's
    // is not there.
    if (environment.value(QStringLiteral("TMPDIR")).startsWith(QLatin1String("/tmp/")))
        environment.remove(QStringLiteral("TMPDIR"));
    // This program's report, where one is asked for, is the parent's to write.
    environment.remove(QStringLiteral("GTEST_OUTPUT"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                wrapper() << QCoreApplication::applicationFilePath()
                          << QStringLiteral("--gtest_filter=%1").arg(QString::fromStdString(name))
                          << QStringLiteral("--gtest_color=no"));
    if (!child.waitForStarted(30000)) {
        ADD_FAILURE() << "the test's run in a /tmp of its own did not start";
        return {PrivateTmp::Ran, {}};
    }
    // Well within the test's own limit, so that the child's output is shown
    // rather than the test cut off.
    if (!child.waitForFinished(480000)) {
        child.kill();
        child.waitForFinished(30000);
        ADD_FAILURE() << "the test's run in a /tmp of its own did not end:\n" << child.readAll().toStdString();
        return {PrivateTmp::Ran, {}};
    }
    const std::string output = child.readAll().toStdString();
    const bool ended = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    EXPECT_TRUE(ended) << "the test in a /tmp of its own:\n" << output;
    EXPECT_NE(output.find("[ RUN      ] " + name), std::string::npos) << "the child ran no test:\n" << output;
    const std::size_t skipped = output.find("[  SKIPPED ] " + name);
    if (ended && skipped != std::string::npos) {
        // The child's reason, as its skip printed it.
        const std::size_t from = output.rfind(": Skipped\n", skipped);
        return {PrivateTmp::Skipped,
                from == std::string::npos ? output : output.substr(from + 10, skipped - from - 10)};
    }
    return {PrivateTmp::Ran, {}};
}

RemovesFolderItMade::RemovesFolderItMade(const QString& path) : path_(path)
{
    struct stat st { };
    was_ = ::lstat(QFile::encodeName(path_).constData(), &st) == 0;
}

RemovesFolderItMade::~RemovesFolderItMade()
{
    if (!was_)
        ::rmdir(QFile::encodeName(path_).constData());
}

} // namespace testsupport

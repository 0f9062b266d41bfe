#include "import/OlderLogReader.h"

#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <algorithm>

namespace {

class JetReader : public OlderLogReader {
public:
    JetReader(const QString& program, const JetTimeLimit& limit) : program_(program), limit_(limit) { }

    int stoppedAfterSeconds() const override { return stoppedAfter_; }

    bool copyTables(const QString& sourcePath, const QString& targetPath) override
    {
        stoppedAfter_ = 0;
        QFile::remove(targetPath);
        const QString program = program_.isEmpty()
            ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kb_mdbcopy"))
            : program_;
        QProcess process;
        process.setProgram(program);
        process.setArguments({sourcePath, targetPath});
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // The window keeps painting while the helper reads; there is no other
        // work to do until it ends.
        QEventLoop loop;
        QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                loop.quit();
        });
        // A file that makes the Jet reader loop would leave the diver waiting
        // for ever, with no input taken: the helper gets a time in
        // proportion to the file's size and is ended when it passes.
        const int limitMs = jetTimeLimitMs(QFileInfo(sourcePath).size(), limit_);
        bool stopped = false;
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, &process, [&] {
            stopped = true;
            process.kill();
        });
        process.start();
        if (process.state() != QProcess::NotRunning) {
            timer.start(limitMs);
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            timer.stop();
        }
        if (stopped)
            stoppedAfter_ = std::max(1, (limitMs + 999) / 1000);
        const bool whole = !stopped && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
            && process.error() == QProcess::UnknownError && QFile::exists(targetPath);
        if (!whole)
            QFile::remove(targetPath);
        return whole;
    }

private:
    QString program_;
    JetTimeLimit limit_;
    int stoppedAfter_ = 0;
};

OlderLogReaderFactory& factory()
{
    static OlderLogReaderFactory f;
    return f;
}

} // namespace

int jetTimeLimitMs(long long fileBytes, const JetTimeLimit& limit)
{
    constexpr long long kMegabyte = 1024 * 1024;
    const long long bytes = std::max(0LL, fileBytes);
    const long long scaled = (bytes + kMegabyte - 1) / kMegabyte * limit.msPerMegabyte;
    // Jet files end at 2 GB; the limit stays within a timer's range whatever
    // size the file system reports.
    return int(std::clamp<long long>(std::max<long long>(limit.floorMs, scaled), 0, 24LL * 3600 * 1000));
}

std::unique_ptr<OlderLogReader> makeJetReader(const QString& program, const JetTimeLimit& limit)
{
    return std::make_unique<JetReader>(program, limit);
}

void setOlderLogReaderFactory(OlderLogReaderFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<OlderLogReader> makeOlderLogReader()
{
    return factory() ? factory()() : makeJetReader();
}

#include "import/OlderLogReader.h"

#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

namespace {

class JetReader : public OlderLogReader {
public:
    bool copyTables(const QString& sourcePath, const QString& targetPath) override
    {
        QFile::remove(targetPath);
        const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("kb_mdbcopy"));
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
        process.start();
        if (process.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
        const bool whole = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0
            && process.error() == QProcess::UnknownError && QFile::exists(targetPath);
        if (!whole)
            QFile::remove(targetPath);
        return whole;
    }
};

OlderLogReaderFactory& factory()
{
    static OlderLogReaderFactory f;
    return f;
}

} // namespace

std::unique_ptr<OlderLogReader> makeJetReader()
{
    return std::make_unique<JetReader>();
}

void setOlderLogReaderFactory(OlderLogReaderFactory f)
{
    factory() = std::move(f);
}

std::unique_ptr<OlderLogReader> makeOlderLogReader()
{
    return factory() ? factory()() : makeJetReader();
}

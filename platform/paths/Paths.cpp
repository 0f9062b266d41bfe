#include "platform/paths/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace paths {

namespace {

// Folders named by the environment are taken relative to the folder the
// program started in, and kept absolute so a later change of the current
// folder can't move them.
QString absoluteClean(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

QString under(const QString& base, const QString& relative)
{
    return QDir::cleanPath(base + QLatin1Char('/') + relative);
}

} // namespace

QString programFolder()
{
    const QString configured = qEnvironmentVariable("KEELBOOK_PROGRAM_DIR");
    if (!configured.isEmpty())
        return absoluteClean(configured);
    if (QCoreApplication::instance())
        return absoluteClean(QCoreApplication::applicationDirPath());
    // Before the application object exists (or in a tool without one).
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    return absoluteClean(QFileInfo(self.canonicalFilePath()).absolutePath());
}

QString dataHome()
{
    QString home = qEnvironmentVariable("KEELBOOK_HOME");
    if (home.isEmpty())
        home = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (home.isEmpty())
        home = QDir::home().filePath(QStringLiteral(".local/share/Keelbook"));
    return ensure(absoluteClean(home));
}

QString logsFolder() { return ensure(under(dataHome(), QStringLiteral("Logs"))); }
QString backupFolder() { return ensure(under(dataHome(), QStringLiteral("Backup"))); }
QString dataFolder() { return ensure(under(dataHome(), QStringLiteral("Data"))); }
QString exportTxtFolder() { return ensure(under(dataHome(), QStringLiteral("Export/TXT"))); }
QString exportZxuFolder() { return ensure(under(dataHome(), QStringLiteral("Export/ZXU"))); }

QString downloadsFolder(const QString& program)
{
    // Only the last part of the name counts, so a program name can't lead
    // the downloads out of the home.
    const QString name = QFileInfo(program).fileName();
    const QString downloads = under(dataHome(), QStringLiteral("Downloads"));
    if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
        return ensure(downloads);
    return ensure(under(downloads, name));
}

QString tplFolder() { return under(programFolder(), QStringLiteral("Tpls")); }
QString helpFolder() { return under(programFolder(), QStringLiteral("help")); }

QString ensure(const QString& folder)
{
    if (!folder.isEmpty() && !QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        qWarning("Keelbook: can't create the folder %s", qUtf8Printable(folder));
    return folder;
}

namespace {

bool syncPath(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    // A file system that cannot sync this kind of file says EINVAL: there is
    // nothing more to wait for, and the write itself went through.
    const bool synced = rc == 0 || errno == EINVAL;
    ::close(fd);
    return synced;
}

} // namespace

bool syncFile(const QString& path)
{
    return syncPath(path, O_RDONLY);
}

bool syncFolderOf(const QString& path)
{
    return syncPath(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
}

} // namespace paths

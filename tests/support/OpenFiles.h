#pragma once
// The files this process holds open inside a folder, read from
// /proc/self/fd. A listing of the folder can't show a leaked temporary
// file: QSaveFile makes its file without a name (O_TMPFILE) where the file
// system allows it, and one that was removed while open is gone from the
// folder too. Either still holds its disk space until it is closed, and its
// descriptor still points into the folder: "<folder>/#<inode> (deleted)"
// for an unnamed one, "<folder>/<name> (deleted)" for a removed one.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <dirent.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

// What each descriptor open under the folder (or below it) points at, as
// the kernel names it (so a failed check prints it); empty when nothing is
// open there. The folder must still exist, so check before it is removed.
inline std::vector<std::string> openFilesUnder(const QString& folder)
{
    QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QByteArray prefix = QFile::encodeName(root) + '/';
    std::vector<std::string> open;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return {"(/proc/self/fd can't be read)"};
    const int own = ::dirfd(fds);
    while (const dirent* entry = ::readdir(fds)) {
        const QByteArray name(entry->d_name);
        bool number = false;
        const int fd = name.toInt(&number);
        if (!number || fd == own)
            continue;
        char target[4096];
        const ssize_t n = ::readlink(("/proc/self/fd/" + name).constData(), target, sizeof target);
        if (n <= 0)
            continue;
        const QByteArray link(target, int(n));
        if (link.startsWith(prefix))
            open.push_back(link.toStdString());
    }
    ::closedir(fds);
    return open;
}

} // namespace testsupport

// What ships beside the programs is read by every user of the machine, whoever
// built it and with whatever umask.
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Gives the permission bits of path (read, write and execute for user, group and others, plus
// setuid, setgid and sticky), or 0 when stat fails; the test below reads 0 as missing.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

} // namespace

TEST(ShippedFiles, AreReadableByEveryUser)
{
    const QDir bin(QCoreApplication::applicationDirPath());
    QStringList files = {QStringLiteral("KCI.lng"), QStringLiteral("Tpls/Kbk.tpl"), QStringLiteral("Tpls/DC.tpl"),
                         QStringLiteral("Tpls/dat.tpl")};
    QStringList folders = {QStringLiteral("Tpls"), QStringLiteral("help")};
    // Every entry below help, at any depth, is checked too, each as a path relative to the program
    // folder: folders get the folder rules, everything else the file rules.
    for (QDirIterator it(bin.filePath(QStringLiteral("help")), QDir::AllEntries | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = bin.relativeFilePath(it.next());
        (it.fileInfo().isDir() ? folders : files) << path;
    }
    // The four named files alone make 4, so this fails unless at least one file was found under
    // help.
    ASSERT_GT(files.size(), 4) << "the help pages are shipped too";

    for (const QString& file : files) {
        SCOPED_TRACE(file.toStdString());
        const mode_t mode = ModeOf(bin.filePath(file));
        ASSERT_NE(mode, 0u) << "missing";
        EXPECT_EQ(mode & (S_IRUSR | S_IRGRP | S_IROTH), mode_t(S_IRUSR | S_IRGRP | S_IROTH));
        EXPECT_EQ(mode & (S_IWGRP | S_IWOTH), 0u) << "nobody else may change them";
    }
    for (const QString& folder : folders) {
        SCOPED_TRACE(folder.toStdString());
        const mode_t mode = ModeOf(bin.filePath(folder));
        // Others need both read and search on a folder to list it and reach what is inside it.
        EXPECT_EQ(mode & (S_IROTH | S_IXOTH), mode_t(S_IROTH | S_IXOTH));
        EXPECT_EQ(mode & S_IWOTH, 0u);
    }
}

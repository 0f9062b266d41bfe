/*
 * Checks the program's folder functions against a throwaway home chosen through the KEELBOOK_HOME
 * environment variable. Writable folders are built under that home and created on demand, and
 * download folder names cannot lead out of it. A relative home is fixed at the working directory,
 * and the program folder comes from KEELBOOK_PROGRAM_DIR or the executable's folder and is never
 * created. The fixture saves both variables and the current directory before each test and
 * restores them afterwards, so a test that changes them does not affect the next one.
 */
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

class PathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedHome_ = qgetenv("KEELBOOK_HOME");
        // qgetenv gives a null array when the variable is unset, which lets TearDown tell "unset"
        // apart from "set to empty".
        savedProgram_ = qgetenv("KEELBOOK_PROGRAM_DIR");
        savedCwd_ = QDir::currentPath();
        // The home lies inside the temporary folder and does not exist yet, so the first test can
        // see dataHome create it.
        home_ = dir_.file("user/keelbook");   // not there yet
        qputenv("KEELBOOK_HOME", home_.toUtf8());
        // With the override removed, programFolder falls back to the executable's folder unless a
        // test sets it again.
        qunsetenv("KEELBOOK_PROGRAM_DIR");
    }
    void TearDown() override
    {
        // One test moves into the temporary folder, so the working directory is restored before
        // that folder goes away with the fixture.
        QDir::setCurrent(savedCwd_);
        qputenv("KEELBOOK_HOME", savedHome_);
        if (savedProgram_.isNull())
            qunsetenv("KEELBOOK_PROGRAM_DIR");
        else
            qputenv("KEELBOOK_PROGRAM_DIR", savedProgram_);
    }

    testsupport::TempDir dir_;
    QString home_;
    QByteArray savedHome_, savedProgram_;
    QString savedCwd_;
};

TEST_F(PathsTest, WritableFoldersLieUnderTheHomeAndAreCreated)
{
    // Checking that the folder is missing first is what lets the isDir check below prove that
    // dataHome made it.
    ASSERT_FALSE(QFileInfo::exists(home_));
    EXPECT_EQ(paths::dataHome(), home_);
    EXPECT_TRUE(QFileInfo(home_).isDir());

    const struct {
        const char* relative;
        std::function<QString()> folder;
    } cases[] = {
        {"Logs", paths::logsFolder},
        {"Backup", paths::backupFolder},
        {"Data", paths::dataFolder},
        {"Export/TXT", paths::exportTxtFolder},
        {"Export/ZXU", paths::exportZxuFolder},
        {"Downloads/Kindler", [] { return paths::downloadsFolder("Kindler"); }},
        {"Downloads/Flashwright", [] { return paths::downloadsFolder("Flashwright"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.relative);
        const QString folder = c.folder();
        EXPECT_EQ(folder, home_ + "/" + c.relative);
        EXPECT_TRUE(QFileInfo(folder).isDir());
    }
}

TEST_F(PathsTest, DownloadsStayInsideTheHome)
{
    // A climb upwards, an absolute path, a bare parent and an empty name must all land under
    // home/Downloads.
    for (const char* name : {"../../elsewhere", "/tmp/abs", "..", ""}) {
        SCOPED_TRACE(name);
        const QString folder = paths::downloadsFolder(name);
        EXPECT_TRUE(folder.startsWith(home_ + "/Downloads")) << qPrintable(folder);
    }
    // Resolved against the home itself, "../../elsewhere" would reach dir_/elsewhere; its absence
    // shows that no folder was made there.
    EXPECT_FALSE(QFileInfo::exists(dir_.file("elsewhere")));
}

TEST_F(PathsTest, RelativeHomeIsFixedWhereTheProgramStarted)
{
    ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    qputenv("KEELBOOK_HOME", "rel/home/");
    // The trailing separator given above is dropped: the result is the cleaned absolute path under
    // the starting folder.
    const QString expected = QDir::cleanPath(dir_.path() + "/rel/home");
    EXPECT_EQ(paths::dataHome(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

TEST_F(PathsTest, ProgramFolderAndItsReadOnlyFolders)
{
    // Without the override: the folder of the test program itself.
    EXPECT_EQ(paths::programFolder(), QCoreApplication::applicationDirPath());

    const QString program = dir_.file("opt/keelbook");
    qputenv("KEELBOOK_PROGRAM_DIR", (program + "/").toUtf8());
    EXPECT_EQ(paths::programFolder(), program);   // no final separator
    EXPECT_EQ(paths::tplFolder(), program + "/Tpls");
    EXPECT_EQ(paths::helpFolder(), program + "/help");
    // Read-only places are not made up when missing.
    EXPECT_FALSE(QFileInfo::exists(program));
}

TEST_F(PathsTest, EnsureCreatesParentsAndKeepsWhatIsThere)
{
    const QString deep = dir_.file("a/b/c");
    EXPECT_EQ(paths::ensure(deep), deep);
    EXPECT_TRUE(QFileInfo(deep).isDir());

    QFile keep(deep + "/keep.txt");
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("x");
    keep.close();
    // A second call on an existing folder returns the same path and leaves the file inside it in
    // place.
    EXPECT_EQ(paths::ensure(deep), deep);
    EXPECT_TRUE(QFileInfo::exists(deep + "/keep.txt"));
}

} // namespace

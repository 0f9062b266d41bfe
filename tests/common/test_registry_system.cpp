/*
 * Checks the registry wrappers, the path and file helpers, the Windows version names and the
 * priority of another process. The registry tests write under the one key kKey and read back
 * through GetRegString or QueryRegValue. Nothing here deletes those values, so they remain after a
 * run. The path tests work on plain strings and on a temporary folder.
 */
#include "common/base/Global_Functions_System.h"
#include "platform/registry/Registry.h"
#include "platform/system/System.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

using namespace Global_Functions;

namespace {
const QString kKey = "SOFTWARE\\Korvane\\KeelbookTest";
}

TEST(RegString, NotFoundAndRoundTrips)
{
    // A value that is missing reads as the text "Not Found", not as an empty string.
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kKey, "NeverWritten"), "Not Found");
    SetRegValue(HKEY_LOCAL_MACHINE, kKey, "Text", REG_SZ, "abc");
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kKey, "Text"), "abc");
    SetRegValue(HKEY_LOCAL_MACHINE, kKey, "Number", REG_SZ, 1234);
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kKey, "Number"), "1234");
    // The DWORD 7 reads back as "007", while 70000 reads back as it was written. Binary bytes read
    // back as uppercase hex.
    SetRegValue(HKEY_LOCAL_MACHINE, kKey, "Small", REG_DWORD, 7);
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kKey, "Small"), "007");
    SetRegValue(HKEY_LOCAL_MACHINE, kKey, "Big", REG_DWORD, 70000);
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kKey, "Big"), "70000");
    registry::Value bin;
    bin.kind = registry::Binary;
    bin.bytes = QByteArray::fromHex("0aff");
    registry::write(HKEY_LOCAL_MACHINE, kKey, "Bin", bin);
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kKey, "Bin"), "0AFF");
    // Too long for the read buffer reads as missing.
    SetRegValue(HKEY_LOCAL_MACHINE, kKey, "Long", REG_SZ, QString(2048, 'x'));
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kKey, "Long"), "Not Found");
    // A number that isn't one is not written.
    SetRegValue(HKEY_LOCAL_MACHINE, kKey, "Bad", REG_DWORD, "abc");
    EXPECT_EQ(GetRegString(HKEY_LOCAL_MACHINE, kKey, "Bad"), "Not Found");
}

TEST(RegString, QueryValue)
{
    SetRegValue(HKEY_LOCAL_MACHINE, kKey, "Port", REG_SZ, "ttyUSB0");
    SetRegValue(HKEY_LOCAL_MACHINE, kKey, "Count", REG_DWORD, -5);
    QVariant v = "untouched";
    // A failed query returns nonzero and leaves v untouched. A string value comes back with its
    // terminating null character, and a DWORD written as -5 reads back as -5.
    EXPECT_NE(QueryRegValue({HKEY_LOCAL_MACHINE, kKey}, "Missing", v), 0);
    EXPECT_EQ(v.toString(), "untouched");
    EXPECT_EQ(QueryRegValue({HKEY_LOCAL_MACHINE, kKey}, "Port", v), 0);
    EXPECT_EQ(v.toString(), QString("ttyUSB0") + QChar(0));
    EXPECT_EQ(QueryRegValue({HKEY_LOCAL_MACHINE, kKey}, "Count", v), 0);
    EXPECT_EQ(v.toInt(), -5);
}

TEST(PathHelpers, CutAtLastAndGetFolder)
{
    // CutAtLast cuts before the last occurrence of the separator. A third argument of 1 makes the
    // match ignore case, so "X" matches "x". A fourth argument of 1 turns a missing separator into
    // an empty result instead of the whole text.
    EXPECT_EQ(CutAtLast("C:\\Data\\x.dat", "\\", 0, 0), "C:\\Data");
    EXPECT_EQ(CutAtLast("x.dat", "\\", 0, 0), "x.dat");
    EXPECT_EQ(CutAtLast("x.dat", "\\", 0, 1), "");
    EXPECT_EQ(CutAtLast("aXbxc", "x", 0, 0), "aXb");
    EXPECT_EQ(CutAtLast("aXbc", "x", 1, 0), "a");
    EXPECT_EQ(CutAtLast("aXbc", "x", 0, 1), "");
    // GetFolder accepts both kinds of separator, and a path with no separator at all throws.
    EXPECT_EQ(GetFolder("C:\\Photos\\a.jpg"), "C:\\Photos");
    EXPECT_EQ(GetFolder("/home/diver/a.jpg"), "/home/diver");
    EXPECT_EQ(GetFolder("\\a.jpg"), "");
    EXPECT_THROW(GetFolder("a.jpg"), std::exception);
}

TEST(PathHelpers, FileExists)
{
    testsupport::TempDir dir;
    QFile(dir.file("dive.kbk")).open(QIODevice::WriteOnly);
    QFile(dir.file(".hidden")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(FileExists(dir.file("dive.kbk")));
    // FileExists accepts wildcards, but a folder or a file whose name starts with a dot counts as
    // not existing.
    EXPECT_TRUE(FileExists(dir.file("*.kbk")));
    EXPECT_FALSE(FileExists(dir.file("*.tpl")));
    EXPECT_FALSE(FileExists(dir.path()));
    EXPECT_FALSE(FileExists(dir.file(".hidden")));
    EXPECT_FALSE(FileExists(dir.file("nothing")));
}

TEST(SystemNames, WindowsVersionTable)
{
    struct Case { int platform, major, minor; const char* expected; };
    // Platform 1 is split by major and minor version. Platforms 0 and 2 both give WindowsNT, and
    // an unknown platform gives an empty name.
    for (const auto& c : std::vector<Case>{{2, 10, 0, "WindowsNT"}, {0, 3, 1, "WindowsNT"}, {1, 5, 0, "Windows2000"},
                                           {1, 4, 0, "Windows95"}, {1, 3, 9, "Windows95"}, {1, 4, 10, "Windows98"},
                                           {1, 6, 0, "Windows98"}, {3, 1, 0, ""}})
        EXPECT_EQ(WindowsVersionName(c.platform, c.major, c.minor), c.expected) << c.platform << " " << c.major;
    // The live call is only checked not to report Windows98.
    EXPECT_NE(GetWindowsVersion(), "Windows98");
}

TEST(SystemNames, PriorityOfAnotherProcess)
{
    // A child, since without privileges a lowered process can't come back up.
    QProcess child;
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    // SetProcessPriority returns the priority it set. The child is killed afterwards so the sleep
    // process does not outlive the test.
    EXPECT_EQ(ProcessPriorityFunctions::SetProcessPriority(pid, 0, sys::Idle), sys::Idle);
    EXPECT_EQ(sys::processPriority(pid), sys::Idle);
    child.kill();
    child.waitForFinished();
}

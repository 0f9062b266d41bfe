#include "common/base/Global_Functions_Scrambler.h"
#include "platform/system/System.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using Global_Functions::ScrambleBytes;
using Global_Functions::ScrambleFile;

namespace {
const QString kKey = "saltwaterly";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(Scrambler, TwiceGivesTheInputBackAndKeepsTheLength)
{
    testsupport::TempDir dir;
    QByteArray plain;
    for (int i = 0; i < 5000; ++i)
        plain.append(static_cast<char>(i * 7));
    writeFile(dir.file("a"), plain);
    ASSERT_EQ(ScrambleFile(dir.file("a"), dir.file("b"), kKey), 1);
    const QByteArray scrambled = readFile(dir.file("b"));
    EXPECT_EQ(scrambled.size(), plain.size());
    EXPECT_NE(scrambled, plain);
    ASSERT_EQ(ScrambleFile(dir.file("b"), dir.file("c"), kKey), 1);
    EXPECT_EQ(readFile(dir.file("c")), plain);
}

TEST(Scrambler, KeyStreamIsTheShippedOne)
{
    // Shipped templates and archives already written were scrambled with this
    // stream: any other one, however reversible, can't read them.
    EXPECT_EQ(ScrambleBytes(QByteArray(16, '\0'), "abc").toHex(), "fbc680f2ed790ca221516d03b0d0ae48");
}

TEST(Scrambler, StreamDependsOnTheKeyAloneFromTheFirstByte)
{
    // Two files differ after scrambling exactly where they differed before.
    QByteArray a(64, 'x'), b = a;
    b[3] = 'y';
    b[40] = 'z';
    const QByteArray sa = ScrambleBytes(a, kKey), sb = ScrambleBytes(b, kKey);
    for (int i = 0; i < a.size(); ++i)
        EXPECT_EQ(sa[i] != sb[i], a[i] != b[i]) << "byte " << i;
    EXPECT_NE(ScrambleBytes(a, "otherkeyabc"), sa);
    // A zero file reveals the stream itself; it must not be constant.
    const QByteArray stream = ScrambleBytes(QByteArray(16, '\0'), kKey);
    EXPECT_NE(stream, QByteArray(16, stream[0]));
}

TEST(Scrambler, FailuresReturnZeroAndLeaveTheTargetAlone)
{
    testsupport::TempDir dir;
    writeFile(dir.file("target"), "keep me");
    writeFile(dir.file("empty"), "");
    writeFile(dir.file("src"), "some bytes");
    EXPECT_EQ(ScrambleFile(dir.file("missing"), dir.file("target"), kKey), 0);
    EXPECT_EQ(ScrambleFile(dir.file("empty"), dir.file("target"), kKey), 0);
    EXPECT_EQ(ScrambleFile(dir.file("src"), dir.file("target"), ""), 0);
    EXPECT_EQ(readFile(dir.file("target")), "keep me");
    // A target that can't be written: nothing half-made is left, priority is back to normal.
    EXPECT_EQ(ScrambleFile(dir.file("src"), dir.file("no/such/folder/t"), kKey), 0);
    EXPECT_EQ(sys::processPriority(0), sys::Normal);
}

TEST(Scrambler, InPlaceReplacesTheWholeFile)
{
    testsupport::TempDir dir;
    writeFile(dir.file("f"), "0123456789");
    ASSERT_EQ(ScrambleFile(dir.file("f"), dir.file("f"), kKey), 1);
    ASSERT_EQ(ScrambleFile(dir.file("f"), dir.file("f"), kKey), 1);
    EXPECT_EQ(readFile(dir.file("f")), "0123456789");
}

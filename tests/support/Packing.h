#pragma once
// Bytes packed as a server packs what it sends, for tests of a body that
// comes packed: gzip by the system's own gzip, zlib (HTTP's "deflate") and
// the bare deflate stream some servers send as "deflate"; and bytes no
// packing shrinks, which are no program either.
#include <QByteArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

// The same bytes for the same seed.
inline QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray out(size, '\0');
    QRandomGenerator generator(seed);
    for (char& c : out)
        c = char(generator.generate() & 0xFF);
    return out;
}

inline QByteArray gzipped(const QByteArray& bytes)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c"), QStringLiteral("-n")});
    EXPECT_TRUE(gzip.waitForStarted(30000));
    gzip.write(bytes);
    gzip.closeWriteChannel();
    EXPECT_TRUE(gzip.waitForFinished(30000));
    return gzip.readAllStandardOutput();
}

// A zlib stream: Qt's own packing without the length it puts first.
inline QByteArray zlibPacked(const QByteArray& bytes)
{
    return qCompress(bytes).mid(4);
}

// The deflate stream alone: the zlib stream without its two-byte header and
// its four-byte sum.
inline QByteArray rawDeflated(const QByteArray& bytes)
{
    return zlibPacked(bytes).mid(2).chopped(4);
}

} // namespace testsupport

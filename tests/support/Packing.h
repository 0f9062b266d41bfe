#pragma once
// Bytes packed as a server packs what it sends, for tests of a body that
// comes packed: gzip by the system's own gzip, and zlib (HTTP's "deflate").
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace testsupport {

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

} // namespace testsupport

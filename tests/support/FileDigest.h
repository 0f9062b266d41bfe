#pragma once
// Whether a file was written to: its digest before and after.
#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>

namespace testsupport {

// The SHA-256 of the file's bytes; empty when it is missing or cannot be
// read, so a file that appears or goes away counts as changed.
inline QByteArray fileDigest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

} // namespace testsupport

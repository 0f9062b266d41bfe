#include "kindler/HandOver.h"

#include "platform/http/Http.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLocale>
#include <QSaveFile>

namespace HandOver {

QString percentText(qint64 received, qint64 expected, const QString& current)
{
    if (received <= 0 || expected <= 0)
        return current;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(double(received) / double(expected) * 100, 'g', 15);
}

uint32_t colourFor(const QString& percent, uint32_t current)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    bool ok = false;
    const double p = locale.toDouble(percent, &ok);
    if (!ok)
        return current;
    if (p > 33 && p < 65)
        return Yellow;
    if (p > 66)
        return Green;
    return current;
}

QString sizeText(qint64 expectedBytes)
{
    return QLocale().toString(expectedBytes / 1024) + QStringLiteral(" KB");
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // The commit syncs the bytes before the rename; the installer or firmware
    // handed on is there after a power cut only once its folder is synced too.
    return file.commit() && paths::syncFolderOf(path);
}

QString keepRelease(const QByteArray& bytes, qint64 contentLength, const QUrl& source, const QString& path,
                    bool firmware)
{
    if (!http::isTrustedSource(source))
        return QStringLiteral("not fetched over HTTPS");
    if (contentLength >= 0 && contentLength != bytes.size())
        return QStringLiteral("%1 of %2 bytes").arg(bytes.size()).arg(contentLength);
    if (bytes.isEmpty())
        return QStringLiteral("empty");
    if (firmware && bytes.size() % FirmwareRecord != 0)
        return QStringLiteral("not whole records");
    if (!writeWhole(path, bytes))
        return QStringLiteral("not written");
    QFile back(path);
    if (!back.open(QIODevice::ReadOnly) || back.size() != bytes.size())
        return QStringLiteral("does not read back");
    back.close();
    if (!firmware) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        if (!QFileInfo(path).isExecutable())
            return QStringLiteral("not executable");
    }
    return QString();
}

QString callerWindowTitle(const QString& callerTitle)
{
    return QString(callerTitle).replace(QLatin1Char('+'), QLatin1Char(' ')).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString flashwrightLine(const QString& path, const QString& token, const QString& title, qint32 languageId,
                        const QString& email)
{
    return path + QLatin1Char('|') + token + QLatin1Char('|') + title + QLatin1Char('|') + QString::number(languageId)
        + QLatin1Char('|') + email;
}

CallerClose closeCaller(const QString& title, int waitMs)
{
    {
        QLocalSocket probe;
        probe.connectToServer(sys::closeServerName(title));
        if (!probe.waitForConnected(2000))
            return CallerClose::NotRunning;
        probe.abort();
    }
    return sys::requestClose(title, waitMs) ? CallerClose::Closed : CallerClose::StillRunning;
}

} // namespace HandOver

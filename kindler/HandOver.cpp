#include "kindler/HandOver.h"

#include "platform/http/Http.h"
#include "platform/paths/Paths.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace HandOver {

QString percentText(qint64 received, qint64 expected, const QString& current)
{
    if (received <= 0 || expected <= 0)
        return current;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(std::min(100.0, double(received) / double(expected) * 100), 'g', 15);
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

QString describe(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return QString();
    case Refusal::NotTrusted: return QStringLiteral("not fetched over HTTPS");
    case Refusal::LengthMismatch: return QStringLiteral("not the length announced");
    case Refusal::Unproven: return QStringLiteral("size given by nobody");
    case Refusal::Empty: return QStringLiteral("empty");
    case Refusal::NotWholeRecords: return QStringLiteral("not whole records");
    case Refusal::Shorter: return QStringLiteral("shorter than described");
    case Refusal::NotWritten: return QStringLiteral("not written");
    case Refusal::NotReadBack: return QStringLiteral("does not read back");
    case Refusal::NotExecutable: return QStringLiteral("not executable");
    }
    return QString();
}

namespace {

// Why a release of this size from this source can't be kept.
Refusal refusal(qint64 size, qint64 contentLength, const QUrl& source, bool firmware, qint64 leastBytes)
{
    if (!http::isTrustedSource(source))
        return Refusal::NotTrusted;
    if (contentLength >= 0 && contentLength != size)
        return Refusal::LengthMismatch;
    if (size == 0)
        return Refusal::Empty;
    if (firmware && size % FirmwareRecord != 0)
        return Refusal::NotWholeRecords;
    if (size < leastBytes)
        return Refusal::Shorter;
    return Refusal::None;
}

// The kept file reads back at its size; an installer can be run.
Refusal settle(const QString& path, qint64 size, bool firmware)
{
    QFile back(path);
    if (!back.open(QIODevice::ReadOnly) || back.size() != size)
        return Refusal::NotReadBack;
    back.close();
    if (!firmware) {
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        if (!QFileInfo(path).isExecutable())
            return Refusal::NotExecutable;
    }
    return Refusal::None;
}

} // namespace

QString keepRelease(const QByteArray& bytes, qint64 contentLength, const QUrl& source, const QString& path,
                    bool firmware, qint64 leastBytes)
{
    if (const Refusal why = refusal(bytes.size(), contentLength, source, firmware, leastBytes); why != Refusal::None)
        return describe(why);
    if (!writeWhole(path, bytes))
        return describe(Refusal::NotWritten);
    return describe(settle(path, bytes.size(), firmware));
}

Refusal keepRelease(http::Download& download, const QString& path, bool firmware, qint64 leastBytes)
{
    if (!download.wholeProven()) {
        download.discardFile();
        return Refusal::Unproven;
    }
    if (const Refusal why =
            refusal(download.received(), download.contentLength(), download.finalUrl(), firmware, leastBytes);
        why != Refusal::None) {
        download.discardFile();
        return why;
    }
    // As for a text written whole: the file is synced before it takes its
    // name, and its folder after.
    if (!download.keepFile() || !paths::syncFolderOf(path))
        return Refusal::NotWritten;
    return settle(path, download.received(), firmware);
}

bool canCreate(const QString& path, QString* why)
{
    // The file is written unnamed where the system allows, and named only
    // once whole, so a name the file system can't hold fails only then,
    // after the whole download: its length is checked first.
    const QFileInfo info(path);
    const long most = ::pathconf(QFile::encodeName(info.absolutePath()).constData(), _PC_NAME_MAX);
    if (QFile::encodeName(info.fileName()).size() > (most > 0 ? most : 255)) {
        if (why)
            *why = qt_error_string(ENAMETOOLONG);
        return false;
    }
    QSaveFile probe(path);
    if (!probe.open(QIODevice::WriteOnly)) {
        if (why)
            *why = probe.errorString();
        return false;
    }
    probe.cancelWriting();
    return true;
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

} // namespace HandOver

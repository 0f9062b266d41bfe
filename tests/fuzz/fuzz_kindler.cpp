// What the update server sends Kindler as text: the release description and
// the agreement. Whatever the bytes, a description Kindler uses names a
// version that stays a file name, and the files it names stay in the folder
// they belong to.
#include "flashwright/Functions.h"
#include "kindler/UpdateCheck.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDir>
#include <QFileInfo>

void fuzz::setUp() {}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)Functions::MyStrConv(bytes);
    const UpdateCheck::Release release = UpdateCheck::parseRelease(UpdateCheck::decodeDescription(bytes));
    for (bool firmware : {false, true})
        (void)UpdateCheck::releaseNotes(release, firmware);
    (void)UpdateCheck::expectedBytes(release);
    (void)UpdateCheck::isNewer(QStringLiteral("1.0.9"), release.version());
    (void)UpdateCheck::isNewer(release.version(), QStringLiteral("1.0.9"));
    if (!release.usable)
        return 0;
    fuzz::check(!UpdateCheck::isUnsafeVersion(release.version()), "a usable release with an unsafe version");
    const QString folder = QDir(fuzz::workFolder()).filePath(QStringLiteral("Downloads"));
    for (bool firmware : {false, true}) {
        const QString path = UpdateCheck::downloadPath(folder, QStringLiteral("Keelbook"), release.version(), firmware);
        fuzz::check(QFileInfo(QDir::cleanPath(path)).absolutePath() == QDir::cleanPath(folder),
                    "a download outside its folder");
        (void)UpdateCheck::downloadUrl(QStringLiteral("KBK"), release, firmware);
    }
    const QString notes = UpdateCheck::notesPath(folder, QStringLiteral("Keelbook"), release.version());
    fuzz::check(QFileInfo(QDir::cleanPath(notes)).absolutePath() == QDir::cleanPath(folder), "notes outside their folder");
    return 0;
}

std::vector<QByteArray> fuzz::seeds()
{
    // Descriptions of the shape the server writes: version|date|folder|size
    // or notes|...; texts in Windows-1252 with CR LF or LF.
    return {
        QByteArray("1.1.0|2026/11/02|kbk110|5120|What is new:\nfaster list\r\nfixes|Also\n"),
        QByteArray("2.0|2026/12/01|fw|\xe9t\xe9 notes|1024\n"),
        QByteArray("1.0.9|2026/01/01|same|10|x|y|z"),
        QByteArray("1.2.beta|2026/06/06|b|300"),
        QByteArray("This is the agreement.\r\nRead it.\n\xa9 Korvane"),
    };
}

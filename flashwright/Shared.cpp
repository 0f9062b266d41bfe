/*
 * Resets every program-wide value to its start-up state, and gives the backup folder and the QXJ
 * test.
 */
#include "flashwright/Shared.h"

#include "platform/paths/Paths.h"

#include <QDir>

void ResetShared()
{
    UpdateFailed = KeepProfile = false;
    FirmwarePath.clear();
    FwModelId = 0;
    FwRevision.clear();
    FwMemoryPages = 0;
    FwModelName.clear();
    FwIdName.clear();
    FileLayout = FileLayoutKind::Block1Only;
    Block1Sum = Block1Pages = Block2Sum = Block2Pages = Block2Tail = 0;
    FwVersion = 0;
    FwMinRevision.clear();
    FwReadVersion = 0;
    // Refilled with MaxPages zeroed pages, not emptied, because pagesBytes and readPages index all
    // 1,024 pages.
    CodeBlock1.assign(MaxPages, PageCells{});
    CodeBlock2.assign(MaxPages, PageCells{});
    CallerApp.clear();
    OwnerEMail.clear();
    ProfileFirstBlock = ProfileTailGap = 0;
    DeviceRevision.clear();
    DeviceVersion = 0;
    OldVersionText.clear();
    DeviceSerial = 0;
    DeviceSerialRead = false;
    BackupPath.clear();
    // The fixed fields return to zero bytes of their lengths, 17 or 136, because WriteBackup
    // indexes Page0Rows up to byte 135.
    PointerBlock = QByteArray(17, '\0');
    Page0Rows = QByteArray(136, '\0');
    Block14Copy = QByteArray(17, '\0');
    SerialDigits = QByteArray(17, '\0');
    ProfileStart = ProfileEnd = ProfilePageCount = 0;
    ProfilePages.assign(MaxPages, PageCells{});
}

QString FlashwrightFolder()
{
    return paths::ensure(QDir(paths::dataHome()).filePath(QStringLiteral("Flashwright")));
}

bool IsQxj()
{
    // An exact byte comparison: "qxj" or "QXJ " does not match.
    return FwModelName == "QXJ";
}

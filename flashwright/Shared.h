#pragma once
// Flashwright's program-wide values: the flags every stage reads, the
// firmware file's fields, the device's identity and the kept profile.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

enum class FileLayoutKind { Block1Only, Block2Only, BothBlocks };

// One page of a code block or of the kept profile: cell 0 an address,
// cells 1-128 the bytes, cell 129 the mask byte or the page sum.
using PageCells = std::array<int16_t, 130>;
constexpr int MaxPages = 1024;

// Failure and progress flags.
inline bool UpdateFailed = false;
inline bool KeepProfile = false;

// Firmware file.
inline QString FirmwarePath;
inline uint16_t FwModelId = 0;
inline QByteArray FwRevision;      // two characters
inline uint16_t FwMemoryPages = 0;
inline QByteArray FwModelName;
inline QByteArray FwIdName;
inline FileLayoutKind FileLayout = FileLayoutKind::Block1Only;
inline uint16_t Block1Sum = 0, Block1Pages = 0, Block2Sum = 0, Block2Pages = 0, Block2Tail = 0;
inline uint8_t FwVersion = 0;
inline QByteArray FwMinRevision;
inline uint8_t FwReadVersion = 0;
inline std::vector<PageCells> CodeBlock1(MaxPages), CodeBlock2(MaxPages);  // pages 1.. at index 0..

// Command line.
inline QString CallerApp;
inline QString OwnerEMail;

// Device.
inline int ProfileFirstBlock = 0;
inline int ProfileTailGap = 0;
inline QByteArray DeviceRevision;  // two characters
inline uint8_t DeviceVersion = 0;
inline QString OldVersionText;
inline long DeviceSerial = 0;
inline bool DeviceSerialRead = false;

// Kept profile.
inline QString BackupPath;
inline QByteArray PointerBlock;   // 17
inline QByteArray Page0Rows;      // 136, row-major here: row r at 17r (16 bytes, sum)
inline QByteArray Block14Copy;    // 17
inline QByteArray SerialDigits;   // 17
inline int ProfileStart = 0, ProfileEnd = 0, ProfilePageCount = 0;
inline std::vector<PageCells> ProfilePages(MaxPages);

// Back to the values at start (a new run of the program in tests).
void ResetShared();
// The folder of backups and restore traces (writable, under the data home).
QString FlashwrightFolder();
// "QXJ" exactly: the model that keeps page 0 by rows and block 14.
bool IsQxj();

#pragma once
// Registry values with the "Not Found" convention, file and path helpers,
// the system's name, and suppression of context menus.
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>

class QWidget;

namespace Global_Functions {

inline const QString NotFound = QStringLiteral("Not Found");

// Root key handles the callers pass.
constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
constexpr int32_t REG_SZ = 1;
constexpr int32_t REG_BINARY = 3;
constexpr int32_t REG_DWORD = 4;

// The program's own key.
inline const QString KeelbookKey = QStringLiteral("SOFTWARE\\Korvane\\Keelbook");

// The value as text: a 32-bit number with at least three digits, binary data
// as upper-case hex pairs; "Not Found" when it can't be read.
QString GetRegString(uint32_t root, const QString& subKey, const QString& valueName);
// Kind 1 writes text (a number in its decimal form), kind 4 a 32-bit number.
// Failures are ignored: a value not written reads "Not Found" later.
void SetRegValue(uint32_t root, const QString& subKey, const QString& valueName, int32_t kind, const QVariant& value);

// A key the caller has opened.
struct RegKey {
    uint32_t root = HKEY_LOCAL_MACHINE;
    QString subKey;
};
// 0 on success. Text values come back with their terminating NUL; numbers
// and binary data as a signed 32-bit number. -1 for a kind it doesn't read;
// the out value is untouched on failure.
int32_t QueryRegValue(const RegKey& key, const QString& valueName, QVariant& value);

// The name of the system family as the callers compare it ("Windows98" picks
// the older way of finding the cable's port, which this system never needs).
QString GetWindowsVersion();
// The classic mapping of platform id and version to the family name.
QString WindowsVersionName(int platformId, int major, int minor);

// True when the path names at least one ordinary, not hidden file (wildcards match).
bool FileExists(const QString& path);
// True when a log name typed by the diver names a file in the Logs folder and
// nowhere else, and one a file system can store and a diver can read back:
// no "/", "\\", ".." or control characters.
bool IsPlainLogName(const QString& name);
// The text before the last path separator; a path without one is an error (5).
QString GetFolder(const QString& path);
// The text before the last separator; when absent the whole text (flag 0) or "".
QString CutAtLast(const QString& text, const QString& separator, int32_t compareMode, int32_t emptyWhenAbsent);

// Keeps a control from showing a context menu.
void NoContextMenuProc(QWidget* control);
void RestoreContextMenu(QWidget* control);

} // namespace Global_Functions

namespace ProcessPriorityFunctions {
// Sets the priority class of a process (0: this one) and returns the class read back.
int32_t SetProcessPriority(int64_t processId, quintptr windowHandle, int32_t priorityClass);
}

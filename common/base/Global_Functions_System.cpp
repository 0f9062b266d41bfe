/*
 * Wraps the platform's registry, file and system calls in the forms the callers use. Registry
 * reads return text, with NotFound on failure, or a QVariant with a numeric status. Registry
 * writes take only text and 32-bit numbers. The path helpers work on plain strings and accept both
 * "/" and "\\" as separators.
 */
#include "common/base/Global_Functions_System.h"

#include "platform/basic/Basic.h"
#include "platform/registry/Registry.h"
#include "platform/system/System.h"

#include <QDir>
#include <QFileInfo>

namespace Global_Functions {

namespace {
constexpr int kReadBuffer = 2048;
}

QString GetRegString(uint32_t root, const QString& subKey, const QString& valueName)
{
    const auto v = registry::read(root, subKey, valueName);
    if (!v)
        return NotFound;
    switch (v->kind) {
    case registry::Dword:
        // The number is zero-padded to at least three digits: 7 gives "007", while 1234 stays
        // "1234".
        return QStringLiteral("%1").arg(v->dword, 3, 10, QLatin1Char('0'));
    case registry::Binary:
        if (v->bytes.size() > kReadBuffer)
            return NotFound;
        // Each byte becomes two upper-case hex digits, so bytes 0x0a and 0xff give "0AFF".
        return QString::fromLatin1(v->bytes.toHex().toUpper());
    default:
        // The stored text and its terminator must fit the read buffer.
        if (v->text.toUtf8().size() + 1 > kReadBuffer)
            return NotFound;
        return v->text;
    }
}

void SetRegValue(uint32_t root, const QString& subKey, const QString& valueName, int32_t kind, const QVariant& value)
{
    registry::Value v;
    if (kind == REG_DWORD) {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // Text that is not a number writes nothing.
        if (!ok)
            return;
        try {
            v.kind = registry::Dword;
            v.dword = static_cast<quint32>(basic::CLng(d));
        } catch (const basic::RuntimeError&) {
            return;
        }
    } else if (kind == REG_SZ) {
        v.kind = registry::Sz;
        v.text = value.toString();
    } else {
        // Any other kind, REG_BINARY included, writes nothing.
        return;
    }
    registry::write(root, subKey, valueName, v);
}

int32_t QueryRegValue(const RegKey& key, const QString& valueName, QVariant& value)
{
    const auto v = registry::read(key.root, key.subKey, valueName);
    if (!v)
        return 2;  // the registry's "file not found"
    switch (v->kind) {
    case registry::Sz:
        value = v->text + QChar(0);
        return 0;
    case registry::Dword:
        value = static_cast<int32_t>(v->dword);
        return 0;
    case registry::Binary: {
        // Only the first four bytes fit the number; longer data is cut there.
        quint32 n = 0;
        for (int i = 0; i < 4 && i < v->bytes.size(); ++i)
            n |= static_cast<quint32>(static_cast<uint8_t>(v->bytes[i])) << (8 * i);
        value = static_cast<int32_t>(n);
        return 0;
    }
    }
    // This return is reached only for a kind not handled above, and it leaves `value` unchanged.
    return -1;
}

QString WindowsVersionName(int platformId, int major, int minor)
{
    if (platformId == 0 || platformId == 2)
        return QStringLiteral("WindowsNT");
    if (platformId == 1) {
        // With platform 1, version 4.0 or lower gives Windows95, 4.10 gives Windows98, and any 5.x
        // gives Windows2000.
        if (major == 5)
            return QStringLiteral("Windows2000");
        if (major < 4 || (major == 4 && minor == 0))
            return QStringLiteral("Windows95");
        return QStringLiteral("Windows98");
    }
    return QString();
}

QString GetWindowsVersion()
{
    // This system belongs to the modern family in every respect the callers test.
    return WindowsVersionName(2, 10, 0);
}

bool IsPlainLogName(const QString& name)
{
    // Any name that contains "..", even "dive..log", is rejected.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'))) {
        const QDir dir = info.dir();
        // Wildcards are matched only in the last part of the path. Without QDir::Hidden, hidden
        // files do not match, the same as in the plain case.
        return !dir.entryList({name}, QDir::Files | QDir::NoDotAndDotDot).isEmpty();
    }
    return info.exists() && info.isFile() && !info.isHidden();
}

static int lastSeparator(const QString& path)
{
    // Whichever separator comes later wins. When neither is present the result is −1.
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString GetFolder(const QString& path)
{
    const int p = lastSeparator(path);
    if (p < 0)
        throw basic::RuntimeError(5, QStringLiteral("Invalid procedure call or argument"));
    // "C:\\dir\\f.txt" gives "C:\\dir". A path that ends in a separator loses only that separator.
    return path.left(p);
}

QString CutAtLast(const QString& text, const QString& separator, int32_t compareMode, int32_t emptyWhenAbsent)
{
    const int p = text.lastIndexOf(separator, -1, compareMode == 1 ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // An empty separator counts as absent. For example, CutAtLast("a.b.c", ".", 0, 0) gives "a.b",
    // while ("abc", ".", 0, 1) gives "".
    if (separator.isEmpty() || p < 0)
        return emptyWhenAbsent == 0 ? text : QString();
    return text.left(p);
}

void NoContextMenuProc(QWidget* control)
{
    sys::noContextMenu(control);
}

void RestoreContextMenu(QWidget* control)
{
    sys::restoreContextMenu(control);
}

} // namespace Global_Functions

namespace ProcessPriorityFunctions {

int32_t SetProcessPriority(int64_t processId, quintptr /*windowHandle*/, int32_t priorityClass)
{
    // A window always belongs to this process here, so both 0 cases are this process.
    return sys::setProcessPriority(processId, priorityClass);
}

} // namespace ProcessPriorityFunctions

#include "platform/registry/Registry.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <cctype>
#include <memory>

namespace registry {

namespace {

// The store is one INI file shared by the three programs. Keys are kept as
// "<root>/<sub key>/<value name>", every part lower-cased so that names match
// without regard to case, as the Windows registry matches them.
const QString kStoreFile = QStringLiteral("Keelbook.ini");

// Reserved entries; real names never produce them because '@' is escaped.
const QString kDefaultValue = QStringLiteral("@");   // the value with no name
const QString kKeyMarker = QStringLiteral("@@");     // keeps an emptied key alive

std::unique_ptr<QSettings> g_settings;

QString storeFile() { return QDir(storeFolder()).filePath(kStoreFile); }

// The settings object for the current store. A changed KEELBOOK_CONFIG opens
// the new store even without reset().
QSettings* settings()
{
    const QString file = storeFile();
    if (!g_settings || g_settings->fileName() != file) {
        g_settings.reset();
        QDir().mkpath(storeFolder());
        g_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
    return g_settings.get();
}

// One part of a path: lower-cased, and escaped so that "/" or "%" in a name
// can't split it into groups or meet another name.
QString part(const QString& name)
{
    if (name.isEmpty())
        return kDefaultValue;
    return QString::fromLatin1(QUrl::toPercentEncoding(name.toLower()));
}

QString rootName(quint32 root)
{
    switch (root) {
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKLM");
    case HKEY_CURRENT_USER: return QStringLiteral("HKCU");
    default: return QStringLiteral("root-%1").arg(root, 8, 16, QLatin1Char('0'));
    }
}

// Sub keys use "\" between levels as on Windows; "/" is taken too. Empty
// levels (a doubled or final separator) are dropped.
QString keyPath(quint32 root, const QString& subKey)
{
    QString path = rootName(root);
    QString normal = subKey;
    normal.replace(QLatin1Char('/'), QLatin1Char('\\'));
    const QStringList levels = normal.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    for (const QString& level : levels)
        path += QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(level.toLower()));
    return path;
}

QString valuePath(quint32 root, const QString& subKey, const QString& name)
{
    return keyPath(root, subKey) + QLatin1Char('/') + part(name);
}

// Stored form: the kind, ':', the data ("sz:abc", "dword:7", "binary:0aff").
QString encode(const Value& value)
{
    switch (value.kind) {
    case Dword: return QStringLiteral("dword:") + QString::number(value.dword);
    case Binary: return QStringLiteral("binary:") + QString::fromLatin1(value.bytes.toHex());
    case Sz: break;
    }
    return QStringLiteral("sz:") + value.text;
}

std::optional<Value> decode(const QString& stored)
{
    const qsizetype colon = stored.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QStringView kind = QStringView(stored).left(colon);
    const QStringView data = QStringView(stored).mid(colon + 1);
    Value value;
    if (kind == u"sz") {
        value.kind = Sz;
        value.text = data.toString();
    } else if (kind == u"dword") {
        bool ok = false;
        value.kind = Dword;
        value.dword = data.toUInt(&ok);
        if (!ok)
            return std::nullopt;
    } else if (kind == u"binary") {
        value.kind = Binary;
        // fromHex skips what isn't a digit; a damaged entry must not pass.
        const QByteArray hex = data.toLatin1();
        if (hex.size() % 2 != 0)
            return std::nullopt;
        for (char c : hex) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                return std::nullopt;
        }
        value.bytes = QByteArray::fromHex(hex);
    } else {
        return std::nullopt;
    }
    return value;
}

bool hasEntries(QSettings* s, const QString& group)
{
    s->beginGroup(group);
    const bool any = !s->childKeys().isEmpty() || !s->childGroups().isEmpty();
    s->endGroup();
    return any;
}

// Writes what is pending at once: the program may end without warning.
bool commit(QSettings* s)
{
    s->sync();
    return s->status() == QSettings::NoError;
}

} // namespace

QString storeFolder()
{
    const QString configured = qEnvironmentVariable("KEELBOOK_CONFIG");
    if (!configured.isEmpty())
        return QDir::cleanPath(QDir(configured).absolutePath());
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    if (folder.isEmpty())
        folder = QDir::home().filePath(QStringLiteral(".config/Keelbook"));
    return QDir::cleanPath(folder);
}

void reset()
{
    g_settings.reset();
}

std::optional<Value> read(quint32 root, const QString& subKey, const QString& name)
{
    QSettings* s = settings();
    // Another of the programs may have written since; this re-reads only
    // when the file changed.
    s->sync();
    const QVariant stored = s->value(valuePath(root, subKey, name));
    if (!stored.isValid())
        return std::nullopt;
    return decode(stored.toString());
}

bool write(quint32 root, const QString& subKey, const QString& name, const Value& value)
{
    QSettings* s = settings();
    if (!s->isWritable())
        return false;
    s->remove(keyPath(root, subKey) + QLatin1Char('/') + kKeyMarker);
    s->setValue(valuePath(root, subKey, name), encode(value));
    return commit(s);
}

bool remove(quint32 root, const QString& subKey, const QString& name)
{
    QSettings* s = settings();
    s->sync();
    const QString path = valuePath(root, subKey, name);
    if (!s->contains(path))
        return false;
    if (!s->isWritable())
        return false;
    s->remove(path);
    // A key outlives its last value, as on Windows.
    const QString key = keyPath(root, subKey);
    if (!hasEntries(s, key))
        s->setValue(key + QLatin1Char('/') + kKeyMarker, QString());
    return commit(s);
}

bool keyExists(quint32 root, const QString& subKey)
{
    const QString key = keyPath(root, subKey);
    if (key == rootName(root))
        return true;   // a root key always exists
    QSettings* s = settings();
    s->sync();
    return hasEntries(s, key);
}

} // namespace registry

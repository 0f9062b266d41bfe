#pragma once
// Typed values under key paths such as "SOFTWARE\\Korvane\\Keelbook", kept in
// an INI file in the user's config folder (KEELBOOK_CONFIG names another
// folder). Each value remembers its kind, so a number written as text reads
// back as text and a 32-bit number as a number.
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>

namespace registry {

enum Kind { Sz = 1, Binary = 3, Dword = 4 };

struct Value {
    Kind kind = Sz;
    QString text;        // Sz
    quint32 dword = 0;   // Dword
    QByteArray bytes;    // Binary
};

// Root keys the program passes; only the local-machine root is used, the
// others are kept apart by name.
constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;
constexpr quint32 HKEY_LOCAL_MACHINE = 0x80000002u;

std::optional<Value> read(quint32 root, const QString& subKey, const QString& name);
// Creates the key when missing; returns false when the store can't be written.
bool write(quint32 root, const QString& subKey, const QString& name, const Value& value);
bool remove(quint32 root, const QString& subKey, const QString& name);
bool keyExists(quint32 root, const QString& subKey);

// Folder of the store (KEELBOOK_CONFIG or the user's config folder).
QString storeFolder();
// Tests: drop any cached state so the next call reads the store afresh.
void reset();

} // namespace registry

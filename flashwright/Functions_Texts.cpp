#include "flashwright/Functions.h"

#include "platform/dao/Dao.h"

#include <QStringDecoder>

namespace Functions {

namespace {
dao::DatabasePtr g_db;
dao::RecordsetPtr g_contents;
dao::RecordsetPtr g_languages;
} // namespace

bool OpenLanguageFile(const QString& path, const QString& password)
{
    CloseLanguageDB();
    try {
        g_db = dao::Database::open(path, false, false, QStringLiteral(";PWD=") + password);
        g_contents = g_db->openTable(QStringLiteral("CONTENTS"));
        g_languages = g_db->openTable(QStringLiteral("LANGUAGES"));
        if (!g_languages->eof())
            g_languages->moveFirst();
        return true;
    } catch (const std::exception&) {
        CloseLanguageDB();
        return false;
    }
}

void CloseLanguageDB()
{
    g_contents.reset();
    g_languages.reset();
    g_db.reset();
}

QString LoadText(int32_t id)
{
    if (!g_contents)
        return QString();
    try {
        g_contents->setIndex(QStringLiteral("ID"));
        g_contents->seek(QStringLiteral("="), {dao::Variant(id)});
        if (g_contents->noMatch())
            return QString();
        const dao::Variant cell = g_contents->value(LanguageIndex);
        return cell.isNull() ? QString() : cell.toString();
    } catch (const std::exception&) {
        // A language the file has no column for reads as no text.
        return QString();
    }
}

QString MyStrConv(const QByteArray& bytes)
{
    QStringDecoder cp1252("windows-1252");
    QString out;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            out += QStringLiteral("\r\n");
            continue;
        }
        QString one = cp1252.isValid() ? cp1252.decode(QByteArrayView(&c, 1)) : QString(QChar(uchar(c)));
        out += one.isEmpty() ? QString(QChar(uchar(c))) : one;
    }
    return out;
}

} // namespace Functions

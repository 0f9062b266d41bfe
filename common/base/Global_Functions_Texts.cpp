#include "common/base/Global_Functions_Texts.h"

#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "platform/basic/Basic.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"

#include <QDir>
#include <QHash>

namespace Global_Functions {

namespace {
// Shown when the language database itself can't be read, so text 280 can't be either.
const char* const kDatabaseErrorFallback = "Database error";

// Texts read so far, by language column and number. The language database
// does not change while it is open, and the bars ask for the same few texts
// at every move from dive to dive.
QHash<qint64, QString>& readTexts()
{
    static QHash<qint64, QString> texts;
    return texts;
}
}

void OpenLanguageDB()
{
    OpenLanguageDB(QDir(paths::programFolder()).filePath(QStringLiteral("KCI.lng")));
}

void OpenLanguageDB(const QString& path)
{
    CloseLanguageDB();
    readTexts().clear();
    try {
        LangDatabase = dao::Database::open(path, false, false, QStringLiteral(";PWD=") + DbPassword);
        ContentsRs = LangDatabase->openTable(QStringLiteral("CONTENTS"));
        LanguagesRs = LangDatabase->openTable(QStringLiteral("LANGUAGES"));
        int16_t selected = 0;
        bool found = false;
        if (!LanguagesRs->eof())
            LanguagesRs->moveFirst();
        // No more steps than the table has rows: in a damaged file rows can
        // share one key, and a walk by key would then never reach the end.
        for (long left = LanguagesRs->recordCount(); left > 0 && !LanguagesRs->eof(); --left) {
            const dao::Variant def = LanguagesRs->value(QStringLiteral("Default"));
            if (!def.isNull() && def.toBool()) {
                selected = static_cast<int16_t>(LanguagesRs->value(QStringLiteral("languageid")).toInt());
                found = true;
                break;
            }
            LanguagesRs->moveNext();
        }
        if (!found)
            selected = basic::CInt(basic::Val(StringResources::LoadResString(101)));
        // A language the texts have no column for can show no text at all:
        // that is a language database that can't be used, as one that can't
        // be opened.
        if (selected < 1 || selected >= ContentsRs->fieldCount())
            throw dao::DaoError(3265, QStringLiteral("The texts have no column for language %1").arg(selected));
        LanguageIndex = selected;
    } catch (const std::exception&) {
        CloseLanguageDB();
        const QString text = QString::fromLatin1(kDatabaseErrorFallback);
        msgbox::MsgBox(text + QStringLiteral(" 0x0001"), msgbox::OKOnly | msgbox::Critical, text);
    }
}

void CloseLanguageDB()
{
    ContentsRs.reset();
    LanguagesRs.reset();
    LangDatabase.reset();
    readTexts().clear();
}

QString GetText(int32_t id)
{
    // Without a language database nothing can be read, not even a message
    // saying so: captions and messages stay empty.
    if (!ContentsRs || LanguageIndex < 1)
        return QString();
    const qint64 key = (qint64(LanguageIndex) << 32) | quint32(id);
    const auto known = readTexts().constFind(key);
    if (known != readTexts().constEnd())
        return *known;
    ContentsRs->setIndex(QStringLiteral("ID"));
    ContentsRs->seek(QStringLiteral("="), {dao::Variant(id)});
    QString text;
    // A cell without a text reads as empty, as a number without a row does.
    if (!ContentsRs->noMatch())
        text = ContentsRs->value(int(LanguageIndex)).toStringOr(QString());
    readTexts().insert(key, text);
    return text;
}

} // namespace Global_Functions

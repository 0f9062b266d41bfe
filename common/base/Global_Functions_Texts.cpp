#include "common/base/Global_Functions_Texts.h"

#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "platform/basic/Basic.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"

#include <QDir>

namespace Global_Functions {

namespace {
// Shown when the language database itself can't be read, so text 280 can't be either.
const char* const kDatabaseErrorFallback = "Database error";
}

void OpenLanguageDB()
{
    OpenLanguageDB(QDir(paths::programFolder()).filePath(QStringLiteral("KCI.lng")));
}

void OpenLanguageDB(const QString& path)
{
    CloseLanguageDB();
    try {
        LangDatabase = dao::Database::open(path, false, false, QStringLiteral(";PWD=") + DbPassword);
        ContentsRs = LangDatabase->openTable(QStringLiteral("CONTENTS"));
        LanguagesRs = LangDatabase->openTable(QStringLiteral("LANGUAGES"));
        int16_t selected = 0;
        bool found = false;
        if (!LanguagesRs->eof())
            LanguagesRs->moveFirst();
        while (!LanguagesRs->eof()) {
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
        ContentsRs->setIndex(QStringLiteral("ID"));
        // A language without a column would make every look-up fail.
        if (selected < 1 || selected >= ContentsRs->fieldCount())
            throw dao::DaoError(3265, QStringLiteral("Language column missing"));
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
}

QString GetText(int32_t id)
{
    if (!ContentsRs || LanguageIndex < 1)
        return QString();
    try {
        ContentsRs->setIndex(QStringLiteral("ID"));
        ContentsRs->seek(QStringLiteral("="), {dao::Variant(id)});
        if (ContentsRs->noMatch())
            return QString();
        return ContentsRs->value(LanguageIndex).toStringOr(QString());
    } catch (const std::exception&) {
        return QString();
    }
}

} // namespace Global_Functions

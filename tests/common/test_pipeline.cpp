// The files the build puts beside the program: the language database opens
// with the program's password, and the templates unscramble with its key into
// databases.
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(ShippedFiles, LanguageDatabaseOpensAndAnswers)
{
    // Resource 10000 is read into the global DbPassword before the open, since the language
    // database opens with it. An empty list of message boxes shows the open raised no error, and
    // LanguageIndex is then 1.
    DbPassword = StringResources::LoadResString(10000);
    LanguageIndex = 0;
    Global_Functions::OpenLanguageDB();
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_EQ(LanguageIndex, 1);
    EXPECT_EQ(Global_Functions::GetText(280), "Database error");
    Global_Functions::CloseLanguageDB();
    LanguageIndex = 0;
}

TEST(ShippedFiles, TemplatesUnscrambleIntoDatabases)
{
    testsupport::TempDir dir;
    const QString key = StringResources::LoadResString(9999);
    struct Case { const char* file; const char* table; };
    // Each template is unscrambled with resource key 9999 into a temporary file. A result of 1 is
    // required, and the copy must then open as a database holding the listed table.
    for (const auto& c : {Case{"Kbk.tpl", "DIVEDATA"}, Case{"DC.tpl", "DC_SETTINGS"}, Case{"dat.tpl", "DATA"}}) {
        const QString tpl = QDir(paths::tplFolder()).filePath(c.file);
        const QString plain = dir.file(QString(c.file) + ".db");
        ASSERT_EQ(Global_Functions::ScrambleFile(tpl, plain, key), 1) << c.file;
        auto db = dao::Database::open(plain);
        EXPECT_TRUE(db->tableExists(c.table)) << c.file;
    }
}

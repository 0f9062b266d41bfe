#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "platform/msgbox/MsgBox.h"
#include "tests/support/TestSupport.h"
#include "tools/kbdata/TextTable.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace Global_Functions;

namespace {

struct Lang {
    int id;
    dao::Variant isDefault;
};

// A language database with two language columns and the given LANGUAGES rows.
QString makeLanguageDb(const testsupport::TempDir& dir, const std::vector<Lang>& langs)
{
    const QString path = dir.file("KCI.lng");
    auto db = dao::Database::create(path);
    db->execute(kbdata::languageSchema(2));
    db->execute("INSERT INTO CONTENTS VALUES (7, 'Seven', 'Sieben')");
    db->execute("INSERT INTO CONTENTS VALUES (280, 'Database error', 'Datenbankfehler')");
    db->execute("INSERT INTO CONTENTS VALUES (9, NULL, NULL)");
    for (const auto& l : langs)
        db->execute("INSERT INTO LANGUAGES (languageid, [Default]) VALUES (?, ?)", {l.id, l.isDefault});
    return path;
}

class TextsTest : public ::testing::Test {
protected:
    void SetUp() override { LanguageIndex = 0; msgbox::clear(); }
    void TearDown() override { CloseLanguageDB(); LanguageIndex = 0; }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(TextsTest, LanguageSelection)
{
    struct Case { const char* what; std::vector<Lang> langs; int expected; };
    const std::vector<Case> cases = {
        {"no default: the built-in default language", {{1, false}, {2, false}}, 1},
        {"a marked row wins", {{1, false}, {2, true}}, 2},
        {"two marked rows: the first stored wins", {{2, true}, {1, true}}, 2},
        {"a Null mark is not a default", {{2, dao::Variant()}, {1, false}}, 1},
    };
    for (const auto& c : cases) {
        testsupport::TempDir d;
        LanguageIndex = 0;
        OpenLanguageDB(makeLanguageDb(d, c.langs));
        EXPECT_EQ(LanguageIndex, c.expected) << c.what;
        EXPECT_TRUE(msgbox::asked().isEmpty()) << c.what;
        CloseLanguageDB();
    }
}

TEST_F(TextsTest, LookUpReadsTheSelectedColumn)
{
    OpenLanguageDB(makeLanguageDb(dir, {{1, false}, {2, true}}));
    EXPECT_EQ(GetText(7), "Sieben");
    EXPECT_EQ(GetText(280), "Datenbankfehler");
    EXPECT_EQ(GetText(12345), "");   // no row
    EXPECT_EQ(GetText(-1), "");
    // A row without text reads as empty, and the next look-up is not disturbed.
    EXPECT_EQ(GetText(9), "");
    EXPECT_EQ(GetText(7), "Sieben");
}

// A language the texts have no column for (or the ID column, 0) can show
// nothing: the opening fails as for a file that can't be opened, with its
// message, rather than every caption stopping the start with an error.
TEST_F(TextsTest, LanguageWithoutAColumnIsAFailedOpening)
{
    for (int language : {3, 0}) {
        SCOPED_TRACE(language);
        testsupport::TempDir d;
        msgbox::clear();
        LanguageIndex = 0;
        OpenLanguageDB(makeLanguageDb(d, {{1, false}, {language, true}}));
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_EQ(msgbox::asked().first().prompt, "Database error 0x0001");
        EXPECT_EQ(LanguageIndex, 0);
        EXPECT_EQ(GetText(7), "");
        EXPECT_EQ(GetText(280), "");
        CloseLanguageDB();
    }
}

TEST_F(TextsTest, FailedOpeningShowsTheFallbackAndLooksUpNothing)
{
    OpenLanguageDB(dir.file("missing.lng"));
    ASSERT_EQ(msgbox::asked().size(), 1);
    const auto& box = msgbox::asked().first();
    EXPECT_EQ(box.prompt, "Database error 0x0001");
    EXPECT_EQ(box.title, "Database error");
    EXPECT_EQ(box.icon(), msgbox::Critical);
    EXPECT_EQ(LanguageIndex, 0);
    EXPECT_EQ(GetText(7), "");
}

TEST_F(TextsTest, DatabaseWithoutContentsTableFails)
{
    const QString path = dir.file("broken.lng");
    dao::Database::create(path)->execute("CREATE TABLE LANGUAGES (languageid SMALLINT, [Default] YESNO)");
    OpenLanguageDB(path);
    EXPECT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(GetText(7), "");
}

TEST(TextTable, ParsesEscapesAndRejectsConflicts)
{
    QString error;
    auto t = kbdata::parseTextTable("#languages\tEnglish\n# comment\n20\tb\\nc\n10\ta\n10\ta\n", &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_EQ(t.rows.size(), 2);
    EXPECT_EQ(t.rows[0].id, 10);
    EXPECT_EQ(t.rows[1].texts.first(), "b\nc");
    kbdata::parseTextTable("10\ta\n10\tb\n", &error);
    EXPECT_FALSE(error.isEmpty());
}

// A damaged file whose LANGUAGES rows all carry one key: the walk for the
// default language still ends, and the program starts on its own default.
TEST_F(TextsTest, LanguageRowsOfOneKeyStillEndTheWalk)
{
    const QString path = makeLanguageDb(dir, {{2, false}, {3, false}, {4, false}});
    int root = 0;
    int pageSize = 0;
    {
        auto db = dao::Database::open(path, false, true);
        root = int(db->scalar("SELECT rootpage FROM sqlite_master WHERE name = 'LANGUAGES'").toLongLong());
        pageSize = int(db->scalar("PRAGMA page_size").toLongLong());
    }
    ASSERT_GT(root, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const qint64 page = qint64(root - 1) * pageSize;
    file.seek(page);
    QByteArray bytes = file.read(pageSize);
    ASSERT_EQ(quint8(bytes[0]), 0x0D);  // a leaf of a table
    const int cells = (quint8(bytes[3]) << 8) | quint8(bytes[4]);
    ASSERT_EQ(cells, 3);
    for (int c = 0; c < cells; ++c) {
        const int at = (quint8(bytes[8 + 2 * c]) << 8) | quint8(bytes[9 + 2 * c]);
        // A short row: its length and its key are one byte each.
        ASSERT_LT(quint8(bytes[at]), 0x80);
        bytes[at + 1] = 0;
    }
    file.seek(page);
    ASSERT_EQ(file.write(bytes), pageSize);
    file.close();

    LanguageIndex = 0;
    OpenLanguageDB(path);
    EXPECT_EQ(LanguageIndex, 1);
}

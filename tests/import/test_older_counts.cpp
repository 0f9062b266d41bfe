// An older-generation log whose divers' dives can't be counted: the one
// failure is said once, and not also as a log without a diver to import.
#include "tests/import/ImportFixture.h"
#include "ui_ImportDataFrm.h"

#include <QFileInfo>

using namespace importtest;

namespace {

// The copy the helper would write, as the source is already SQLite.
class CopyReader : public OlderLogReader {
public:
    bool copyTables(const QString& sourcePath, const QString& targetPath) override
    {
        return QFile::copy(sourcePath, targetPath);
    }
};

} // namespace

TEST_F(ImportTest, ADiverCountThatFailsIsSaidOnce)
{
    setOlderLogReaderFactory([] { return std::make_unique<CopyReader>(); });
    // Divers with dives of a counted model, in a HEADER without the column
    // that marks a dive deleted: no diver's dives can be counted.
    const QString path = dir.file("nodeleted.mdb");
    {
        auto db = dao::Database::create(path);
        db->execute("CREATE TABLE PERSONS (USERID INTEGER, NAME TEXT COLLATE NOCASE)");
        db->execute("CREATE TABLE HEADER (USERID INTEGER, DIVEID INTEGER, UNITCODE INTEGER, DATATYPE INTEGER)");
        db->execute("INSERT INTO PERSONS VALUES (1, 'Ann'), (2, 'Bob')");
        db->execute("INSERT INTO HEADER VALUES (1, 10, 6580, 0), (2, 20, 6590, 0)");
        db->close();
    }
    auto frm = openDialog(path);
    EXPECT_EQ(prompts(), QStringList({text(358)}));
    EXPECT_EQ(frm->controls().SmartUI1->count(), 0);
    EXPECT_FALSE(frm->controls().OKCmd->isEnabled());
    EXPECT_FALSE(frm->unloaded()) << "Cancel is left to close it";
    EXPECT_FALSE(QFileInfo::exists(QDir(paths::logsFolder()).filePath("Ann.kbk")));
}

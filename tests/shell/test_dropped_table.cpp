// A table another program drops while the log is open: the move that meets
// it keeps nothing it wrote on the way, so the words that close the log
// (nothing in it was changed) hold.
#include "tests/shell/ShellFixture.h"

#include "tests/support/FileDigest.h"

using testsupport::fileDigest;

TEST_F(ShellTest, TheMoveThatMeetsADroppedTableKeepsNothingItWrote)
{
    // The view shown, and a table it reads while it shows the next dive.
    struct Case {
        const char* view;
        const char* table;
    } cases[] = {
        {"Details", "DIVEDETAILS"},
        {"Location", "DIVETYPES"},
        {"Location", "LOCATIONS"},
        {"Location", "DIVESITES"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " / " + c.table);
        SetUp();
        // Downloaded dives without settings rows of their own: showing one
        // adds its row, which a move would otherwise keep.
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        const auto ids = MakeLog(path, 3);
        {
            auto db = dao::Database::open(path);
            db->execute(QStringLiteral(
                "UPDATE DIVEDATA SET MODELID = 6865, MODELSERNO = 1, DATATYPE = 1, MDEPTH = 60, AVGDEPTH = 30"));
            for (long long id : ids)
                testsupport::addSamples(*db, id, {0, 20, 40, 60});
        }
        SetReg(QStringLiteral("LastDiveLog"), path);
        ASSERT_TRUE(Start());
        window->resize(1280, 900);
        window->show();
        Click(QString::fromLatin1(c.view));
        window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
        {
            auto other = dao::Database::open(path);
            other->execute(QStringLiteral("DROP TABLE %1").arg(QString::fromLatin1(c.table)));
        }
        const QByteArray dropped = fileDigest(path);
        msgbox::clear();
        window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
        EXPECT_EQ(Prompts(), QStringList({T(9501).arg(QString::fromLatin1(c.table))}));
        EXPECT_FALSE(LogOpen);
        EXPECT_EQ(fileDigest(path), dropped) << "the log changed after the table was dropped";
        {
            auto db = dao::Database::open(path);
            EXPECT_EQ(db->scalar(QStringLiteral("Select count(*) from DIVE_DC_SETTINGS where DIVEID = ?"), {ids[1]}),
                      dao::Variant(0));
        }
    }
}

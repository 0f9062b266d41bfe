// The test whether a log lacks one of its tables, on real files: a table is
// named only when the log's catalogue was read and lacks it. A lock another
// program holds and a read the system fails are raised as what they are,
// and the file is left as it was.
#include "common/logstate/LogState.h"
#include "logdb/DBUpdate.h"
#include "tests/support/FileDigest.h"
#include "tests/support/LogFixture.h"
#include "tests/support/OtherProgramsLock.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

class MissingTable : public ::testing::Test {
protected:
    void SetUp() override { resetLogState(); }
    void TearDown() override { resetLogState(); }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(MissingTable, OnlyATableTheCatalogueLacksIsNamed)
{
    const QString path = dir.file(QStringLiteral("Diver.kbk"));
    testsupport::makeLog(path)->close();
    {
        auto db = dao::Database::open(path);
        EXPECT_EQ(DBUpdate::MissingTable(*db), QString());
        db->execute(QStringLiteral("DROP TABLE DIVEDETAILS"));
        EXPECT_EQ(DBUpdate::MissingTable(*db), QStringLiteral("DIVEDETAILS"));
    }

    struct Case {
        const char* what;
        dao::DaoError::Cause cause;
    };
    for (const Case& c : {Case {"locked by another program", dao::DaoError::Cause::InUse},
                          Case {"unreadable: a folder stands where its journal goes", dao::DaoError::Cause::IoError}}) {
        SCOPED_TRACE(c.what);
        const QString log = dir.file(QStringLiteral("Other.kbk"));
        QFile::remove(log);
        testsupport::makeLog(log)->close();
        auto db = dao::Database::open(log);
        const QByteArray before = testsupport::fileDigest(log);
        std::unique_ptr<testsupport::OtherProgramsLock> lock;
        if (c.cause == dao::DaoError::Cause::InUse) {
            lock = std::make_unique<testsupport::OtherProgramsLock>(log);
            ASSERT_TRUE(lock->held());
        } else {
            // The engine reads the journal beside the log before the log
            // itself, and the system refuses to read a folder as a file.
            ASSERT_TRUE(QDir().mkpath(log + QStringLiteral("-journal")));
        }
        try {
            const QString named = DBUpdate::MissingTable(*db);
            ADD_FAILURE() << "named " << named.toStdString();
        } catch (const dao::DaoError& error) {
            EXPECT_EQ(error.cause(), c.cause) << error.what();
        }
        lock.reset();
        QDir().rmdir(log + QStringLiteral("-journal"));
        EXPECT_EQ(testsupport::fileDigest(log), before);
        EXPECT_EQ(DBUpdate::MissingTable(*db), QString()) << "the tables were there all along";
    }
}

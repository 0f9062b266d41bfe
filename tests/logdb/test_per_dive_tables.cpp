// The one list of per-dive tables that a delete, the deletion of every dive
// and a discarded new dive go through holds every table of the shipped log
// that keeps rows of a dive: a table added to the template with a DIVEID
// column and forgotten here would keep rows of dives that are gone.
#include "logdb/MDI_Module.h"
#include "tests/support/LogFixture.h"
#include "tests/support/TestSupport.h"

#include <QSet>
#include <gtest/gtest.h>

TEST(PerDiveTables, AreEveryTableOfTheLogTemplateWithADiveId)
{
    testsupport::TempDir dir;
    const dao::DatabasePtr db = testsupport::makeLog(dir.file("new.kbk"));

    QSet<QString> listed;
    for (const char* table : MDI_Module::PerDiveTables) {
        SCOPED_TRACE(table);
        const QString name = QString::fromLatin1(table);
        EXPECT_FALSE(listed.contains(name)) << "listed twice";
        listed.insert(name);
        ASSERT_TRUE(db->tableExists(name));
        EXPECT_TRUE(db->fieldExists(name, QStringLiteral("DIVEID")));
        // A delete finds a dive's rows by its key, not by a walk of the table.
        bool indexed = false;
        for (const dao::IndexDef& index : db->tableDef(name).indexes)
            indexed = indexed || (!index.fields.isEmpty() && index.fields.first().toUpper() == QLatin1String("DIVEID"));
        EXPECT_TRUE(indexed) << "no index begins with DIVEID";
    }

    QStringList keepDiveRows;
    for (const QString& table : db->tableNames())
        if (db->fieldExists(table, QStringLiteral("DIVEID")))
            keepDiveRows << table.toUpper();
    ASSERT_TRUE(keepDiveRows.contains(QStringLiteral("DIVEDATA")));
    for (const QString& table : keepDiveRows)
        EXPECT_TRUE(listed.contains(table)) << table.toStdString() << " keeps rows of a dive and is not listed";
}

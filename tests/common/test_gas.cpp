#include "common/Global_Functions_Gas.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using Global_Functions::DiveGas;

// The dives drop-down, the query results and the dives-list printout label a
// dive by diveGas(); the query's Air and Nitrox searches find it by the SQL
// conditions. Both are checked on the same dives, so a dive is labelled and
// found alike.
TEST(DiveGas, ListsAndSearchesAgreeThatAnUnusedTankSaysNothing)
{
    using V = dao::Variant;
    struct Case {
        const char* what;
        V fo2, gas2, gas3;
        DiveGas gas;
    };
    const Case cases[] = {
        {"air, two unused tanks", 20, V(), V(), DiveGas::Air},
        {"air on all three", 20, 20, 20, DiveGas::Air},
        {"air with tanks stored as 0", 0, 0, 0, DiveGas::Air},
        {"nitrox first gas", 32, V(), V(), DiveGas::Nitrox},
        {"21 is nitrox", 21, V(), V(), DiveGas::Nitrox},
        {"nitrox only in the third tank", 20, V(), 50, DiveGas::Nitrox},
        {"nitrox in a tank after an unused first", V(), 36, V(), DiveGas::Nitrox},
        {"no gas recorded", V(), V(), V(), DiveGas::Unknown},
    };
    testsupport::TempDir dir;
    auto db = dao::Database::create(dir.file("gas.db"));
    db->execute(QStringLiteral("CREATE TABLE DIVEDATA (DIVEID INTEGER PRIMARY KEY, FO2 INTEGER, FO2GAS2 INTEGER, "
                               "FO2GAS3 INTEGER)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Global_Functions::diveGas(c.fo2, c.gas2, c.gas3), c.gas);
        db->execute(QStringLiteral("DELETE FROM DIVEDATA"));
        db->execute(QStringLiteral("INSERT INTO DIVEDATA (FO2, FO2GAS2, FO2GAS3) VALUES (?, ?, ?)"),
                    {c.fo2, c.gas2, c.gas3});
        const auto found = [&](const QString& condition) {
            return db->scalar(QStringLiteral("SELECT COUNT(*) FROM DIVEDATA WHERE ") + condition).toLongLong() == 1;
        };
        EXPECT_EQ(found(Global_Functions::nitroxCondition()), c.gas == DiveGas::Nitrox);
        EXPECT_EQ(found(Global_Functions::airCondition()), c.gas == DiveGas::Air);
    }
}

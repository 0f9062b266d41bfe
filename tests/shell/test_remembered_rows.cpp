// The location and site a new manual dive takes over from the settings file:
// a remembered number no key can hold names no row, and the dive is added all
// the same, start after start.
#include "tests/shell/ShellFixture.h"
#include "tests/support/DownloadScript.h"

#include "people/AddDiveOption.h"

#include <QRadioButton>

namespace {

class RememberedRows : public ShellTest {
protected:
    static void AnswerByHand()
    {
        testsupport::queueDiveByHand();
    }
    static dao::Variant Value(const char* column)
    {
        return LogDatabase->scalar(
            QStringLiteral("Select %1 from DIVEDATA where DIVEID = ?").arg(QString::fromLatin1(column)), {PendingDiveID});
    }
};

} // namespace

TEST_F(RememberedRows, ANumberBeyondAnyKeyNamesNoRowAndTheManualDiveIsAdded)
{
    struct Case {
        const char* location;
        const char* site;
        dao::Variant locid;
        dao::Variant siteid;
    } cases[] = {
        {"99999999999", "99999999999", dao::Variant(), dao::Variant()},
        {"99999999999", "6", dao::Variant(), 6},
        {"4", "-99999999999", 4, dao::Variant()},
        {"2147483648", "1e300", dao::Variant(), dao::Variant()},
        // The largest key a row can have still names its row.
        {"2147483647", "6", 2147483647, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.location) + " / " + c.site);
        SetUp();
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        MakeLog(path, 2);
        {
            auto db = dao::Database::open(path);
            db->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (4, 'Bonaire')"));
            db->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (2147483647, 'Far')"));
            db->execute(QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (6, 'Salt Pier')"));
        }
        SetReg(QStringLiteral("LastDiveLog"), path);
        SetReg(QStringLiteral("LastLocation"), QString::fromLatin1(c.location));
        SetReg(QStringLiteral("LastDiveSite"), QString::fromLatin1(c.site));
        // Twice: the settings file keeps the number, and the second start
        // adds a dive as the first did.
        for (int start = 1; start <= 2; ++start) {
            SCOPED_TRACE(start);
            window.reset();
            ResetShared();
            ASSERT_TRUE(Start());
            window->show();
            msgbox::clear();
            AnswerByHand();
            window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
            EXPECT_EQ(Prompts(), QStringList()) << Prompts().join(u'|').toStdString();
            ASSERT_TRUE(NewDivePending);
            ASSERT_GT(PendingDiveID, 0);
            EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
            EXPECT_EQ(Value("LOCID"), c.locid);
            EXPECT_EQ(Value("SITEID"), c.siteid);
            // Kept: the new dive goes, the settings file's texts stay as read.
            msgbox::queueAnswer(msgbox::No);
            window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
            EXPECT_FALSE(NewDivePending);
            Click(QStringLiteral("Personal"));
            EXPECT_EQ(Reg(QStringLiteral("LastLocation")), QString::fromLatin1(c.location));
            EXPECT_EQ(Reg(QStringLiteral("LastDiveSite")), QString::fromLatin1(c.site));
        }
    }
}

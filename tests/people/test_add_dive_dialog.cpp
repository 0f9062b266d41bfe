// The add-dive dialog on real logs: the placement by the lifetime numbers,
// the model list and the model it selects, OK by hand and for a download,
// Cancel, the close box and Esc, a log without models, and the registry.
#include "people/AddDiveOption.h"
#include "tests/people/PeopleFixture.h"

#include <QComboBox>
#include <QRadioButton>
#include <QTest>

namespace {

class AddDiveDialog : public PeopleTest {
protected:
    // Shifts every lifetime number by first - 1 inside the log StartWith builds; with the dives
    // numbered from 1, as the cases below bear out, first 5 over 36 dives gives 5 to 40.
    void StartNumbered(int dives, int first)
    {
        StartWith(dives, [first](dao::Database& db) {
            db.execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = LIFETIMEDIVENO + ?"), {first - 1});
        });
    }
    // Reads the model box's texts in their shown order, so a check compares order as well as
    // content.
    static QStringList Models(const AddDiveOption& d)
    {
        QStringList out;
        for (int i = 0; i < d.DCList()->count(); ++i)
            out << d.DCList()->itemText(i);
        return out;
    }
};

TEST_F(AddDiveDialog, PlacementFollowsTheLifetimeNumbers)
{
    struct Case {
        int dives;
        int first; // number of the first dive (0: every dive 0 or below)
        bool byHand;
        int choice;
        int newLtdn, firstLtdn, lastLtdn;
    };
    // Worked cases: an empty log gives first 1, last 0 and new 1 either way; three dives
    // renumbered 0, -1, -2 read the same as an empty log; 36 dives from 5 give first 5, last 40
    // and new 41. The choice depends on the option and on whether any dive is numbered above 0: 1
    // or 9 when none is, 7 or 15 when some are.
    const Case cases[] = {
        {0, 1, true, 1, 1, 1, 0},    {0, 1, false, 9, 1, 1, 0},     {3, 0, true, 1, 1, 1, 0},
        {36, 5, true, 7, 41, 5, 40}, {36, 5, false, 15, 41, 5, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dives << " from " << c.first << (c.byHand ? " by hand" : " download"));
        // Each case runs the fixture's setup again before its own StartWith, so the five logs are
        // built one after another inside one test.
        SetUp();
        StartWith(c.dives, [&](dao::Database& db) {
            if (c.first == 0)
                db.execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = 1 - LIFETIMEDIVENO"));
            else
                db.execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = LIFETIMEDIVENO + ?"), {c.first - 1});
        });
        // Taken before the dialog opens, so the by-hand branch can show that OK leaves both
        // untouched.
        const QString model = ModelName;
        const QString remembered = LastModelData;
        AddDiveOption d(window.get());
        EXPECT_TRUE(d.Option1(1)->isChecked()) << "download is offered first";
        EXPECT_EQ(FirstLTDN, c.firstLtdn);
        EXPECT_EQ(LastLTDN, c.lastLtdn);
        // Index 0 is entry by hand and index 1 the download, the option checked when the dialog
        // opens.
        d.Option1(c.byHand ? 0 : 1)->setChecked(true);
        d.OkCmd_Click();
        EXPECT_EQ(AddDiveChoice, c.choice);
        EXPECT_EQ(NewLTDN, c.newLtdn);
        if (c.byHand) {
            EXPECT_TRUE(SelectedModel.isEmpty());
            EXPECT_EQ(ModelName, model);
            EXPECT_EQ(LastModelData, remembered);
            EXPECT_EQ(Reg(QStringLiteral("LastModelData")), QStringLiteral("QX1")) << "the registry is not written";
        } else {
            // A download takes the box's current text and stores it as the selection, the model
            // name and the remembered model, the last also in the registry.
            EXPECT_EQ(SelectedModel, d.DCList()->currentText());
            EXPECT_EQ(ModelName, SelectedModel);
            EXPECT_EQ(LastModelData, SelectedModel);
            EXPECT_EQ(Reg(QStringLiteral("LastModelData")), SelectedModel);
        }
    }
}

TEST_F(AddDiveDialog, TheModelListSelectsTheLastModelByItsExactName)
{
    StartNumbered(2, 1);
    struct Case {
        const char* last;
        const char* selected;
    };
    // The match is exact and case-sensitive: QX1 is not a listed model and pavo differs from PAVO
    // in case, so both fall back to the first entry, DRAVONE 2.
    const Case cases[] = {{"QX1", "DRAVONE 2"}, {"PAVO", "PAVO"}, {"pavo", "DRAVONE 2"}, {"SELL IX", "SELL IX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.last);
        LastModelData = QString::fromLatin1(c.last);
        AddDiveOption d(window.get());
        // The maker's models from 6787 up to and not including 6979, sorted, not editable.
        EXPECT_EQ(Models(d), QStringList({"DRAVONE 2", "MORVO", "PAVO", "SELL IX"}));
        EXPECT_FALSE(d.DCList()->isEditable());
        EXPECT_EQ(d.DCList()->currentText(), QString::fromLatin1(c.selected));
        d.Cancel_Click();
    }
    // The value a download stores is read back at the next start.
    LastModelData = QStringLiteral("MORVO");
    {
        AddDiveOption d(window.get());
        d.OkCmd_Click();
    }
    EXPECT_EQ(Reg(QStringLiteral("LastModelData")), QStringLiteral("MORVO"));
    // Dropping the window and clearing the global before Start means MORVO can only come back from
    // the registry.
    window.reset();
    LastModelData.clear();
    ASSERT_TRUE(Start());
    EXPECT_EQ(LastModelData, QStringLiteral("MORVO"));
}

TEST_F(AddDiveDialog, CancelTheCloseBoxAndEscAllCancel)
{
    StartNumbered(3, 1);
    // way 0 is the Cancel button, 1 the close box and 2 the Esc key; the last two need the dialog
    // shown to receive the close or the key.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        // Seeded with values other than the expected ones, so the checks below prove that the
        // dialog cleared the model and set the choice to 99.
        AddDiveChoice = 15;
        SelectedModel = QStringLiteral("PAVO");
        AddDiveOption d(window.get());
        EXPECT_TRUE(SelectedModel.isEmpty()) << "cleared when the dialog opens";
        if (way == 0)
            d.Cancel_Click();
        else if (way == 1) {
            d.show();
            d.close();
        } else {
            d.show();
            QTest::keyClick(&d, Qt::Key_Escape);
        }
        EXPECT_EQ(AddDiveChoice, 99);
        EXPECT_TRUE(SelectedModel.isEmpty());
        EXPECT_EQ(Reg(QStringLiteral("LastModelData")), QStringLiteral("QX1"));
    }
}

TEST_F(AddDiveDialog, WithoutAListedModelOnlyEntryByHandIsOffered)
{
    StartNumbered(2, 1);
    // Deletes the rows behind every listed model, the same id range the model list is drawn from.
    Exec(QStringLiteral("DELETE FROM DC_PROPERTIES WHERE MODELID BETWEEN 6787 AND 6978"));
    AddDiveOption d(window.get());
    EXPECT_EQ(d.DCList()->count(), 0);
    EXPECT_EQ(d.DCList()->currentIndex(), -1);
    EXPECT_FALSE(d.Option1(1)->isEnabled());
    EXPECT_TRUE(d.Option1(0)->isChecked());
    d.OkCmd_Click();
    // 7 is the same by-hand choice that a log with dives gave in the placement cases.
    EXPECT_EQ(AddDiveChoice, 7);
    EXPECT_TRUE(SelectedModel.isEmpty());
    EXPECT_EQ(Reg(QStringLiteral("LastModelData")), QStringLiteral("QX1"));
}

} // namespace

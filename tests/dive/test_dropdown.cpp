// The LTD drop-down: its rows, the repair of dive number 31, and picks that
// offer the editor's edits first (Yes, No, a refused value), of a dive that
// has gone, and the date on the tool bar and status bar.
#include "profile/DetailsFrm.h"
#include "tests/dive/DiveTestSupport.h"
#include "tests/support/ScreenCheck.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

using namespace divetest;

namespace {

int RowOfDive(commandbar::GridList* grid, long long id)
{
    for (int r = 0; r < grid->listCount(); ++r)
        if (grid->cellText(r, 0).toLongLong() == id)
            return r;
    return -1;
}

} // namespace

TEST_F(DiveEditorTest, TheListShowsEveryDiveWithElevenFields)
{
    const auto ids = StartWith({
        {6865, 1, {{"DIVENO", 31}, {"FO2", 20}, {"FO2GAS2", 0}, {"FO2GAS3", 0}, {"MODELSERNO", 77}}, 0},
        {6865, 3, {{"DIVENO", 31}, {"FO2", 32}, {"FO2GAS2", 0}, {"FO2GAS3", 0}}, 0},
        {0, 0, {{"DIVENO", 31}, {"FO2", 20}, {"FO2GAS3", 0}}},
        {6787, 17, {{"GAUGEDIVE", -1}, {"FO2", 32}}, 0},
        {0, 32, {{"FO2", 20}, {"FO2GAS2", 0}, {"FO2GAS3", 0}}},
    });
    LogDatabase->execute(QStringLiteral("Insert into LOCATIONS (LOCATIONNAME) values ('Dahab')"));
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set LOCID = ? where DIVEID = ?"),
                         {LogDatabase->lastInsertRowId(), ids[0]});
    // The list is filled at every opening, from the tool bar's drop-down.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* box = qobject_cast<QComboBox*>(window->SmartUI1()->widgetFor(QStringLiteral("LTD")));
    ASSERT_NE(box, nullptr);
    box->showPopup();
    auto* list = qobject_cast<DivesListingFrm*>(window->SmartUI1()->dropDownPanel());
    ASSERT_NE(list, nullptr);
    commandbar::GridList* grid = list->NewGrid();
    ASSERT_EQ(grid->listCount(), 5);
    const QStringList first = grid->list(0).split(u'\t');
    EXPECT_EQ(first, QStringList({QString::number(ids[0]), "1", "03/01/2009", "10:00", "1", "PAVO", T(631) + ", " + T(627),
                                  "Dahab", "", "77", "2009/03/01"}));
    EXPECT_EQ(grid->cellText(1, 6), T(631) + ", Nitrox");
    EXPECT_EQ(grid->cellText(1, 4), "1");
    // A dive entered by hand keeps its 31; a missing gas is an unused tank,
    // so the dive's air shows as air.
    EXPECT_EQ(grid->cellText(2, 4), "31");
    EXPECT_EQ(grid->cellText(2, 5), T(633));
    EXPECT_EQ(grid->cellText(2, 6), T(631) + ", " + T(627));
    EXPECT_EQ(grid->cellText(3, 6), T(330));
    EXPECT_EQ(grid->cellText(4, 6), T(323));
    for (int r = 0; r < grid->listCount(); ++r)
        EXPECT_EQ(grid->list(r).split(u'\t').size(), 11);
    EXPECT_EQ(Column(ids[0], "DIVENO"), dao::Variant(1));
    EXPECT_EQ(Column(ids[1], "DIVENO"), dao::Variant(1));
    EXPECT_EQ(Column(ids[2], "DIVENO"), dao::Variant(31));
}

TEST_F(DiveEditorTest, APickOffersTheEditsAndShowsThePickedDive)
{
    struct Case {
        const char* name;
        int answer;         // to text 231; 0 when no question
        bool refused;       // the editor holds a refused value
        bool moves;
        const char* memo;   // dive 1's notes afterwards
    };
    const Case cases[] = {
        {"Yes", msgbox::Yes, false, true, "typed"},
        {"No", msgbox::No, false, true, "stored"},
        {"a refused value", 0, true, false, "stored"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto ids = StartWith({{0, 0, {{"MEMO", "stored"}}}, {6865, 1, {}, 1}});
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        e->MemoTxt()->setPlainText(QStringLiteral("typed"));
        DiveFormState = 2;
        if (c.refused)
            e->Text3(6)->setText(QStringLiteral("99999"));
        if (c.answer)
            msgbox::queueAnswer(c.answer);
        DivesListingFrm list;
        list.Form_Load();
        list.NewGrid()->setListIndex(RowOfDive(list.NewGrid(), ids[1]));
        QSignalSpy closed(&list, &DivesListingFrm::picked);
        list.NewGrid_Click();
        EXPECT_EQ(closed.count(), 1);
        EXPECT_EQ(Column(ids[0], "MEMO").toString(), QString::fromLatin1(c.memo));
        EXPECT_EQ(CurrentDiveID, c.moves ? ids[1] : ids[0]);
        EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), c.moves ? ids[1] : ids[0]);
        if (c.moves) {
            // The picked dive is metric: its date day first, on the bar and in the status bar alike.
            EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), QStringLiteral("#2 02/03/2009 10:00"));
            EXPECT_EQ(window->SmartStatusBar()->item(QStringLiteral("Date")).caption(), T(172) + ": 02/03/2009");
            EXPECT_EQ(e->Text3(0)->text(), QStringLiteral("2"));
        }
    }
}

TEST_F(DiveEditorTest, APickOfADiveThatHasGoneChangesNothing)
{
    const auto ids = StartWith({{0, 0, {}}, {0, 0, {}}, {0, 0, {}}});
    DiveFrm* e = OpenEditor(1);
    ASSERT_NE(e, nullptr);
    DivesListingFrm list;
    list.Form_Load();
    LogDatabase->execute(QStringLiteral("Delete from DIVEDATA where DIVEID = ?"), {ids[2]});
    MDI_Module::ReloadDiveList();
    const QString ltd = window->SmartUI1()->item(QStringLiteral("LTD")).text();
    list.NewGrid()->setListIndex(RowOfDive(list.NewGrid(), ids[2]));
    list.NewGrid_Click();
    EXPECT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), ids[1]);
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), ltd);
    EXPECT_EQ(e->Text3(0)->text(), QStringLiteral("2"));
}

TEST_F(DiveEditorTest, APickWhileTheProfileShowsPutsTheFocusOnItsSamples)
{
    const auto ids = StartWith({{6865, 1, {}, 1}, {6865, 1, {}, 1}});
    window->show();
    ShowDive(0);
    Click(QStringLiteral("Details"));
    auto* details = qobject_cast<DetailsFrm*>(window->viewForm(View::Details));
    ASSERT_NE(details, nullptr);
    window->setFocus();
    ASSERT_NE(window->focusWidget(), details->Grid()->focusProxy());
    DivesListingFrm list;
    list.Form_Load();
    list.NewGrid()->setListIndex(RowOfDive(list.NewGrid(), ids[1]));
    list.NewGrid_Click();
    EXPECT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(window->focusWidget(), details->Grid()->focusProxy());
}

// The drop-down opens wide enough for every column it shows: dates, models
// and places read whole, with no horizontal scroll.
TEST_F(DiveEditorTest, TheListOpensWideEnoughForItsColumns)
{
    const auto ids = StartWith({{6865, 1, {{"MODELSERNO", 123456}}, 0}, {0, 0, {}}});
    LogDatabase->execute(QStringLiteral("Insert into LOCATIONS (LOCATIONNAME) values ('Ras Mohammed National Park')"));
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set LOCID = ? where DIVEID = ?"),
                         {LogDatabase->lastInsertRowId(), ids[0]});
    LogDatabase->execute(QStringLiteral("Insert into DIVESITES (DIVESITE) values ('Shark and Yolanda Reef, north side')"));
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set SITEID = ? where DIVEID = ?"),
                         {LogDatabase->lastInsertRowId(), ids[1]});
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    auto* box = qobject_cast<QComboBox*>(window->SmartUI1()->widgetFor(QStringLiteral("LTD")));
    ASSERT_NE(box, nullptr);
    box->showPopup();
    auto* list = qobject_cast<DivesListingFrm*>(window->SmartUI1()->dropDownPanel());
    ASSERT_NE(list, nullptr);
    QCoreApplication::processEvents();
    QTreeWidget* tree = list->NewGrid()->treeWidget();
    int needed = 0;
    EXPECT_EQ(testsupport::columnsCut(tree, &needed), QStringList());
    EXPECT_GE(list->window()->width(), needed);
    EXPECT_GE(tree->viewport()->width(), needed);
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << "nothing hides behind a horizontal scroll";
    testsupport::saveShot(list->window(), QStringLiteral("dives-dropdown"));
    window->SmartUI1()->closeDropDown();
}

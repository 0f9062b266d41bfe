// The LTD drop-down: its rows, the repair of dive number 31, and picks that
// offer the editor's edits first (Yes, No, backing out, a refused value), also
// with the mouse in the open drop-down and a real question, of a dive that has
// gone, and the date on the tool bar and status bar.
#include "places/GearFrm.h"
#include "places/LocationFrm.h"
#include "profile/DetailsFrm.h"
#include "tests/dive/DiveTestSupport.h"
#include "tests/support/DownloadScript.h"
#include "tests/support/RealMessageBoxes.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

using namespace divetest;

namespace {

int RowOfDive(commandbar::GridList* grid, long long id)
{
    for (int r = 0; r < grid->listCount(); ++r)
        if (grid->cellText(r, 0).toLongLong() == id)
            return r;
    return -1;
}

// The tool bar's dives drop-down opened as the diver opens it; its list.
DivesListingFrm* OpenDropDown(MDI_MainFrm& window)
{
    auto* box = qobject_cast<QComboBox*>(window.SmartUI1()->widgetFor(QStringLiteral("LTD")));
    if (!box)
        return nullptr;
    box->showPopup();
    auto* list = qobject_cast<DivesListingFrm*>(window.SmartUI1()->dropDownPanel());
    if (!list || !QTest::qWaitForWindowExposed(list->window()))
        return nullptr;
    return list;
}

// A click with the mouse on the dive's row of the open list.
void ClickRowOf(DivesListingFrm& list, long long id)
{
    const int row = RowOfDive(list.NewGrid(), id);
    ASSERT_GE(row, 0);
    QTreeWidget* tree = list.NewGrid()->treeWidget();
    const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
    ASSERT_TRUE(rect.isValid());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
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
        QCoreApplication::processEvents(); // the pick the click handed on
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

// The diver clicks another dive in the open drop-down while the Dive view
// holds what was typed, or a new dive not saved yet, and answers the real
// question as a diver does. Whatever the answer the program goes on, the
// drop-down is closed, and the log holds what the answer said.
TEST_F(DiveEditorTest, APickFromTheOpenDropDownTakesTheAnswerToTheRealQuestion)
{
    using Answer = testsupport::RealMessageBoxes::Answer;
    const struct {
        const char* name;
        Answer answer;
    } answers[] = {
        {"Yes", Answer::Yes},
        {"No", Answer::No},
        {"Escape", Answer::Escape},
        {"the box's close button", Answer::Close},
    };
    const QString typed = QStringLiteral("Turtle under the ledge");
    for (const bool newDive : {false, true}) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(newDive ? "a new dive by hand, " : "a typed edit, ") + a.name);
            SetUp();
            const auto ids = StartWith({{0, 0, {{"MEMO", "stored"}}}, {6865, 1, {}, 1}});
            DiveFrm* e = OpenEditor(0);
            ASSERT_NE(e, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            QApplication::setActiveWindow(window.get());
            if (newDive) {
                testsupport::queueDiveByHand();
                window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
                ASSERT_TRUE(NewDivePending);
                e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
                ASSERT_NE(e, nullptr);
            }
            const long long left = CurrentDiveID;
            const long long dives = LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong();
            const Row stored = RowOf(left);
            const QString ltd = window->SmartUI1()->item(QStringLiteral("LTD")).text();
            e->MemoTxt()->setFocus();
            QTest::keyClicks(e->MemoTxt(), typed);
            const QString memo = e->MemoTxt()->toPlainText();
            ASSERT_TRUE(memo.contains(typed));

            QStringList asked;
            QPointer<DivesListingFrm> list;
            QPointer<QWidget> popup;
            {
                testsupport::RealMessageBoxes real(a.answer);
                list = OpenDropDown(*window);
                ASSERT_FALSE(list.isNull());
                popup = list->window();
                ClickRowOf(*list, ids[1]);
                ASSERT_TRUE(
                    testsupport::waitFor([&] { return !real.shown.isEmpty() && !QApplication::activeModalWidget(); }));
                ASSERT_TRUE(testsupport::waitFor([&] { return list.isNull(); })) << "the list is let go";
                asked = real.shown;
            }
            EXPECT_EQ(asked, QStringList({T(231)}));
            EXPECT_EQ(window->SmartUI1()->dropDownPanel(), nullptr);
            EXPECT_TRUE(popup.isNull() || !popup->isVisible()) << "the drop-down is closed";
            ASSERT_EQ(window->viewForm(View::Dive), e);

            const bool moves = a.answer == Answer::Yes || a.answer == Answer::No;
            if (moves) {
                EXPECT_EQ(CurrentDiveID, ids[1]);
                EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), ids[1]);
                EXPECT_EQ(e->Text3(0)->text(), QStringLiteral("2"));
                EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(),
                          QStringLiteral("#2 02/03/2009 10:00"));
                EXPECT_FALSE(NewDivePending);
            } else {
                // Still on the dive being written, with all that was typed.
                EXPECT_EQ(CurrentDiveID, left);
                EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), left);
                EXPECT_EQ(e->MemoTxt()->toPlainText(), memo);
                EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), ltd);
                EXPECT_EQ(NewDivePending, newDive);
            }
            const long long nowInLog =
                LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong();
            if (a.answer == Answer::Yes) {
                EXPECT_EQ(nowInLog, dives);
                EXPECT_EQ(Column(left, "MEMO").toStringOr(QString()), memo) << "saved into the dive left";
                EXPECT_NE(Column(ids[1], "MEMO").toStringOr(QString()), memo) << "not into the dive picked";
            } else if (a.answer == Answer::No && newDive) {
                EXPECT_EQ(nowInLog, dives - 1);
                EXPECT_TRUE(Column(left, "DIVEID").isNull()) << "the new dive is dropped";
            } else {
                EXPECT_EQ(nowInLog, dives);
                EXPECT_EQ(Differences(stored, RowOf(left)), QStringList()) << "nothing saved";
            }
            if (!moves && newDive) {
                // The dive the diver backed out for is discarded later as any other.
                msgbox::clear();
                msgbox::queueAnswer(msgbox::No);
                window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
                EXPECT_EQ(Prompts(), QStringList({T(231)}));
                EXPECT_FALSE(NewDivePending);
                EXPECT_EQ(CurrentDiveID, ids[0]);
                EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong(), dives - 1);
                EXPECT_TRUE(Column(left, "DIVEID").isNull()) << "no blank dive is left behind";
            }
        }
    }
}

// A value the editor refuses, typed before the drop-down opened: its
// refusal, said in a real message box, stops the pick; the program goes on,
// the drop-down is closed, and the diver stays with what was typed.
TEST_F(DiveEditorTest, ARefusedValueStopsAPickFromTheOpenDropDown)
{
    const auto ids = StartWith({{0, 0, {}}, {6865, 1, {}, 1}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QApplication::setActiveWindow(window.get());
    const Row stored = RowOf(ids[0]);
    const QString ltd = window->SmartUI1()->item(QStringLiteral("LTD")).text();
    e->MemoTxt()->setFocus();
    QTest::keyClicks(e->MemoTxt(), QStringLiteral("Drift along the wall"));
    const QString memo = e->MemoTxt()->toPlainText();
    e->Text3(6)->setText(QStringLiteral("99999"));
    DiveFormState = 2;

    QStringList said;
    QPointer<DivesListingFrm> list;
    {
        // Every box read and answered, for as long as this lives.
        testsupport::RealMessageBoxes real;
        list = OpenDropDown(*window);
        ASSERT_FALSE(list.isNull());
        ClickRowOf(*list, ids[1]);
        ASSERT_TRUE(testsupport::waitFor([&] { return !real.shown.isEmpty() && !QApplication::activeModalWidget(); }));
        ASSERT_TRUE(testsupport::waitFor([&] { return list.isNull(); })) << "the list is let go";
        said = real.shown;
    }
    EXPECT_EQ(said.size(), 1) << said.join(u'|').toStdString();
    EXPECT_FALSE(said.contains(T(231))) << "a refused value is not offered for saving";
    EXPECT_EQ(DiveFormState, 3);
    EXPECT_EQ(window->SmartUI1()->dropDownPanel(), nullptr);
    EXPECT_EQ(CurrentDiveID, ids[0]);
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), ids[0]);
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), ltd);
    EXPECT_EQ(e->MemoTxt()->toPlainText(), memo);
    EXPECT_EQ(Differences(stored, RowOf(ids[0])), QStringList()) << "nothing saved";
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
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), ids[1]);
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), ltd);
    EXPECT_EQ(e->Text3(0)->text(), QStringLiteral("2"));
}

TEST_F(DiveEditorTest, APickWhileTheProfileShowsPutsTheFocusOnItsSamples)
{
    const auto ids = StartWith({{6865, 1, {}, 1}, {6865, 1, {}, 1}});
    window->show();
    // Up and active before the pick, which runs from the event loop: the
    // window's own activation doesn't come after it and move the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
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
    QCoreApplication::processEvents();
    EXPECT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(window->focusWidget(), details->Grid()->focusProxy());

    // And back to the first dive with the mouse, in the open drop-down.
    window->setFocus();
    ASSERT_NE(window->focusWidget(), details->Grid()->focusProxy());
    QPointer<DivesListingFrm> open = OpenDropDown(*window);
    ASSERT_FALSE(open.isNull());
    ClickRowOf(*open, ids[0]);
    ASSERT_TRUE(testsupport::waitFor([&] { return CurrentDiveID == ids[0] && open.isNull(); }));
    EXPECT_EQ(window->SmartUI1()->dropDownPanel(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), details->Grid()->focusProxy());
}

// What the diver typed in the Location or Gear view goes into the dive being
// left when another dive is clicked in the open drop-down, as on a move
// through the dives; the picked dive then shows its own.
TEST_F(DiveEditorTest, APickFromTheLocationOrGearViewKeepsWhatWasTyped)
{
    for (const char* view : {"Location", "Gear"}) {
        SCOPED_TRACE(view);
        SetUp();
        const auto ids = StartWith({{0, 0, {{"GEAR", "Warm Set"}, {"BELTWEIGHT", 1}}},
                                    {0, 0, {{"GEAR", "Warm Set"}, {"BELTWEIGHT", 1}}}});
        LogDatabase->execute(QStringLiteral("Insert into GEARS (NAME, BELTWEIGHT) values ('Warm Set', 1)"));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ShowDive(0);
        Click(QString::fromLatin1(view));
        QWidget* typed = nullptr;
        if (auto* location = qobject_cast<LocationFrm*>(window->viewForm(View::Location)))
            typed = location->HighlightsTxt;
        else if (auto* gear = qobject_cast<GearFrm*>(window->viewForm(View::Gear)))
            typed = gear->Text1[0];
        ASSERT_NE(typed, nullptr);
        if (auto* box = qobject_cast<QLineEdit*>(typed))
            box->selectAll();
        typed->setFocus();
        QTest::keyClicks(typed, QStringLiteral("7"));

        QPointer<DivesListingFrm> open = OpenDropDown(*window);
        ASSERT_FALSE(open.isNull());
        ClickRowOf(*open, ids[1]);
        ASSERT_TRUE(testsupport::waitFor([&] { return CurrentDiveID == ids[1] && open.isNull(); }));
        if (QLatin1String(view) == QLatin1String("Location")) {
            EXPECT_EQ(Column(ids[0], "HIGHLIGHTS"), dao::Variant(QStringLiteral("7")));
            EXPECT_EQ(qobject_cast<LocationFrm*>(window->viewForm(View::Location))->HighlightsTxt->toPlainText(),
                      QString());
        } else {
            // Seven pounds or kilograms, whichever the display shows.
            EXPECT_NE(Column(ids[0], "BELTWEIGHT").toDouble(), 1.0);
            EXPECT_GE(Column(ids[0], "BELTWEIGHT").toDouble(), 7.0);
            EXPECT_EQ(Column(ids[1], "BELTWEIGHT").toDouble(), 1.0);
        }
        TearDown();
    }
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

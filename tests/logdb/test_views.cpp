// Leaving, showing and returning to the child views, and the dive tools and
// status bar that go with them.
#include "logdb/MDI_Module.h"
#include "tests/logdb/FakeMainWindow.h"

using namespace MDI_Module;

// Fixture for the view tests on top of LogWithWindow: its `window` records the calls, loaded views
// and tool visibility that the module's functions cause, and these helpers set up dives, register
// a shown view and read back which dive tools are visible.
class ViewsTest : public LogWithWindow {
protected:
    // A log with two dives and the first one current.
    void withDives()
    {
        first = addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"));
        second = addDive(2, QStringLiteral("2008/06/21"), QStringLiteral("09:00"));
        ReloadDiveList();
        // Drops the calls made by adding and reloading, so each check sees only the calls of the
        // step under test.
        window.calls.clear();
    }
    // The view as its form registers itself.
    void shown(int view)
    {
        // Both CurrentView and ShownFormID are set because LeaveForm acts only on the view
        // registered in ShownFormID, as OnlyTheRegisteredViewIsLeft checks.
        window.loaded.insert(view);
        CurrentView = view;
        ShownFormID = view;
    }
    QStringList diveTools() const
    {
        QStringList shownTools;
        // These are the eleven dive tool keys. The result keeps this order, so allToolsButSort
        // must list the same keys in the same order, minus Sort.
        for (const char* key : {"LTD", "Sort", "AddDive", "DeleteDive", "DeleteAllDives", "FirstDive", "LastDive",
                                "PrevDive", "NextDive", "Blank1", "Blank2"}) {
            // A key never set reads as false, so a tool that no call touched counts as hidden.
            if (window.toolVisible.value(QString::fromLatin1(key)))
                shownTools << QString::fromLatin1(key);
        }
        return shownTools;
    }
    // This is the expected set whenever the dive tools are shown. None of these cases expects Sort
    // to be made visible.
    static QStringList allToolsButSort()
    {
        return {"LTD", "AddDive", "DeleteDive", "DeleteAllDives", "FirstDive", "LastDive",
                "PrevDive", "NextDive", "Blank1", "Blank2"};
    }

    // These are the IDs returned by addDive in withDives. They stay 0 in tests that never call it.
    long long first = 0;
    long long second = 0;
};

TEST_F(ViewsTest, LeavingEachViewSavesWhatItHoldsThenClosesIt)
{
    withDives();
    // Each row gives a view, the PeopleChanged flag before leaving it, the exact calls LeaveForm
    // should make, and whether the dive tools end up visible.
    struct Case {
        int view;
        bool peopleChanged;
        QStringList calls;
        bool toolsShown;
    } cases[] = {
        {1, false, {"PersonalFrm.SaveInfo", "Close 1"}, true},
        {2, false, {"Close 2"}, true},
        {4, true, {"BuddiesFrm.SaveInfo", "Close 4"}, false},
        {4, false, {"Close 4"}, false},
        {5, false, {"LocationFrm.LOCATION_Update_LocationData", "Close 5"}, false},
        {6, false, {"Close 6"}, false},
        {7, false, {"GearFrm.UpdateGearInfo", "Close 7"}, false},
        {8, false, {"Close 8"}, true},
        {9, false, {"Hide 9"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        shown(c.view);
        // Only the Buddies view reads this flag: with it true, its info is saved before closing;
        // with it false, the view only closes.
        PeopleChanged = c.peopleChanged;
        window.calls.clear();
        // Clearing the tool map makes an empty diveTools() mean that this LeaveForm made no tool
        // visible.
        window.toolVisible.clear();
        LeaveForm(c.view);
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(diveTools(), c.toolsShown ? allToolsButSort() : QStringList());
    }
    // The last case, view 9, is hidden rather than closed, so only it sets this flag.
    EXPECT_TRUE(QueriesViewHidden);
    EXPECT_EQ(ShownFormID, -1) << "the hidden query view is not registered";

    shown(2);
    LeaveForm(2);
    // The default here is true, so the check passes only if leaving the view explicitly set
    // PDCSettings to false.
    EXPECT_FALSE(window.toolVisible.value(QStringLiteral("PDCSettings"), true));
}

TEST_F(ViewsTest, OnlyTheRegisteredViewIsLeft)
{
    withDives();
    // None of these IDs is the registered view 1, so each call must do nothing and leave view 1
    // registered.
    for (int id : {0, -1, 3, 255}) {
        SCOPED_TRACE(id);
        CurrentView = 1;
        ShownFormID = 1;
        window.calls.clear();
        LeaveForm(id);
        EXPECT_TRUE(window.calls.isEmpty());
        EXPECT_EQ(ShownFormID, 1);
    }
}

TEST_F(ViewsTest, LeavingThePersonalViewOfAnEmptyLogLeavesTheToolsHidden)
{
    // No withDives here, so the list is empty. In the first case of LeavingEachView, leaving view
    // 1 with dives shows the tools; here they stay hidden.
    ReloadDiveList();
    shown(1);
    LeaveForm(1);
    EXPECT_TRUE(diveTools().isEmpty());
    EXPECT_EQ(window.calls, QStringList({"PersonalFrm.SaveInfo", "Close 1"}));
}

TEST_F(ViewsTest, LeavingTheDiveViewWithAPendingNewDive)
{
    withDives();
    // This third dive is added after the list was loaded and plays the unsaved new dive.
    const long long added = addDive(3, QStringLiteral("2008/06/22"), QStringLiteral("09:00"));
    for (int answer : {msgbox::No, msgbox::Yes}) {
        SCOPED_TRACE(answer);
        CurrentDiveID = int32_t(added);
        NewDivePending = true;
        PendingDiveID = int32_t(added);
        shown(3);
        window.calls.clear();
        msgbox::clear();
        // It queues the answer for the single save question that LeaveForm is expected to raise.
        msgbox::queueAnswer(answer);
        LeaveForm(3);
        // The ASSERT stops the round before asked()[0] is read on an empty list.
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_EQ(msgbox::asked()[0].prompt, Global_Functions::GetText(231));
        EXPECT_EQ(msgbox::asked()[0].title, Global_Functions::GetText(605));
        EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Critical);
        EXPECT_FALSE(NewDivePending);
        EXPECT_FALSE(window.loaded.contains(3));
        const bool stillThere = db().scalar(QStringLiteral("Select COUNT(*) from DIVEDATA where DIVEID = %1")
                                                .arg(added))
                                    .toLongLong() == 1;
        // The No round drops the new dive: its row is deleted, nothing is saved, and the first
        // dive becomes current.
        if (answer == msgbox::No) {
            EXPECT_FALSE(stillThere);
            EXPECT_FALSE(window.calls.contains("DiveFrm.DIVE_Update_DiveData"));
            // Reloaded after the editor closed, without offering the dropped edits again.
            EXPECT_LT(window.calls.indexOf("Close 3"), window.calls.indexOf("UpdateMDIInfo 0"))
                << "the list was reloaded after the editor closed";
            EXPECT_EQ(CurrentDiveID, first);
            // Put it back for the Yes round.
            testsupport::addDive(db(), {{QStringLiteral("DIVEID"), added},
                                        {QStringLiteral("LIFETIMEDIVENO"), 3},
                                        {QStringLiteral("DIVEDATE"), QStringLiteral("2008/06/22")},
                                        {QStringLiteral("DIVETIME"), QStringLiteral("09:00")}});
        } else {
            EXPECT_TRUE(stillThere);
            // The change check runs before the question, so that a refused
            // value stops the leaving before anything is asked or dropped.
            EXPECT_EQ(window.calls,
                      QStringList({"DiveFrm.Dive_IsAnyChange", "DiveFrm.DIVE_Update_DiveData", "Close 3"}));
            // Once the new dive is saved, it is no longer pending, so its ID is reset to -1.
            EXPECT_EQ(PendingDiveID, -1);
        }
    }
}

TEST_F(ViewsTest, LeavingTheDiveViewOffersTheEditsOfAStoredDive)
{
    withDives();
    // The question is asked only when the editor reports a change, and the dive is saved only when
    // the answer is Yes. The view closes in every case.
    struct Case {
        bool changed;
        int answer;
        bool asked;
        bool saved;
    } cases[] = {
        {true, msgbox::Yes, true, true},
        {true, msgbox::No, true, false},
        {false, msgbox::Yes, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("changed %1 answer %2").arg(c.changed).arg(c.answer).toStdString());
        shown(3);
        // This drives the value that DiveFrm.Dive_IsAnyChange returns in the fake window.
        window.diveChanged = c.changed;
        window.calls.clear();
        msgbox::clear();
        msgbox::queueAnswer(c.answer);
        LeaveForm(3);
        EXPECT_EQ(msgbox::asked().size(), c.asked ? 1 : 0);
        if (c.asked) {
            EXPECT_EQ(msgbox::asked()[0].prompt, Global_Functions::GetText(231));
        }
        EXPECT_EQ(window.calls.contains("DiveFrm.DIVE_Update_DiveData"), c.saved);
        EXPECT_EQ(window.calls.last(), "Close 3");
    }
}

// A value the editor refused keeps the diver on the dive: nothing is asked,
// the new dive stays, the editor stays open and registered.
TEST_F(ViewsTest, LeavingTheDiveViewStopsOnARefusedValue)
{
    withDives();
    const long long added = addDive(3, QStringLiteral("2008/06/22"), QStringLiteral("09:00"));
    for (bool pending : {false, true}) {
        SCOPED_TRACE(pending);
        CurrentDiveID = int32_t(added);
        NewDivePending = pending;
        PendingDiveID = pending ? int32_t(added) : -1;
        shown(3);
        window.diveChanged = true;
        // The test expects leaving to stop while DiveFormState is 3 and the editor holds a change.
        DiveFormState = 3;
        window.calls.clear();
        msgbox::clear();
        // LeaveForm returns false when it does not leave, and the editor stays open.
        EXPECT_FALSE(LeaveForm(3));
        EXPECT_TRUE(msgbox::asked().isEmpty());
        EXPECT_EQ(window.calls, QStringList({"DiveFrm.Dive_IsAnyChange"}));
        EXPECT_EQ(ShownFormID, 3);
        EXPECT_TRUE(window.loaded.contains(3));
        EXPECT_EQ(NewDivePending, pending);
        EXPECT_EQ(db().scalar(QStringLiteral("Select COUNT(*) from DIVEDATA where DIVEID = %1").arg(added)).toInt(), 1);
    }
    // The state is put back after the loop so that no later step sees a refusing editor.
    DiveFormState = 0;
    window.diveChanged = false;
}

// A new dive that a search hides leaves another dive current; declining to
// save the new dive deletes only its own row.
TEST_F(ViewsTest, DecliningAHiddenNewDiveDeletesOnlyThatDive)
{
    withDives();
    const long long added = addDive(3, QStringLiteral("2008/06/22"), QStringLiteral("09:00"));
    for (int32_t pendingId : {int32_t(added), int32_t(-1)}) {
        SCOPED_TRACE(pendingId);
        // The new dive is not the current one here, so deleting by CurrentDiveID would remove the
        // first dive.
        CurrentDiveID = int32_t(first);
        NewDivePending = true;
        PendingDiveID = pendingId;   // -1: the new dive's insert failed
        shown(3);
        msgbox::clear();
        msgbox::queueAnswer(msgbox::No);
        EXPECT_TRUE(LeaveForm(3));
        EXPECT_FALSE(NewDivePending);
        EXPECT_EQ(PendingDiveID, -1);
        // In both rounds, the two dives of the log must survive the drop.
        EXPECT_EQ(db().scalar(QStringLiteral("Select COUNT(*) from DIVEDATA where DIVEID IN (%1, %2)")
                                  .arg(first)
                                  .arg(second))
                      .toInt(),
                  2)
            << "the dives of the log stay";
        // In the -1 round, the row was already deleted in the first round, so this holds there
        // regardless. The check that matters in that round is that the other two dives remain.
        EXPECT_EQ(db().scalar(QStringLiteral("Select COUNT(*) from DIVEDATA where DIVEID = %1").arg(added)).toInt(), 0);
    }
}

namespace {

// Refreshes after a change of the current dive as the main window does: while
// the Dive view is in front and its editor holds changes, it offers to save
// them (text 231) into the current row.
class AskingWindow : public FakeMainWindow {
public:
    void UpdateMDIInfo(bool askToSave) override
    {
        // The base class runs first so the fake still records the refresh call before any question
        // is asked.
        FakeMainWindow::UpdateMDIInfo(askToSave);
        // It asks only when the caller requests it, the Dive view is current and the editor
        // reports a change.
        if (askToSave && CurrentView == 3 && dive.Dive_IsAnyChange()) {
            // A Yes answer writes the editor's values into whichever dive is current at that
            // moment.
            if (msgbox::MsgBox(Global_Functions::GetText(231), msgbox::YesNo | msgbox::Critical,
                               Global_Functions::GetText(605)) == msgbox::Yes)
                dive.DIVE_Update_DiveData();
        }
    }
};

} // namespace

TEST_F(ViewsTest, ADroppedNewDiveIsNotOfferedAgainForTheDiveThatBecomesCurrent)
{
    // A local window that asks on refresh takes the place of the fixture's window for this test
    // only.
    AskingWindow asking;
    SetMainWindow(&asking);
    asking.registerViews();
    const long long stored = addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"));
    const long long added = addDive(2, QStringLiteral("2008/06/21"), QStringLiteral("09:00"));
    // The new dive is current, and the stored dive is the one that becomes current after the drop.
    CurrentDiveID = int32_t(added);
    ReloadDiveList();
    NewDivePending = true;
    PendingDiveID = int32_t(added);
    asking.loaded.insert(3);
    CurrentView = 3;
    ShownFormID = 3;
    // The editor still holds the values typed for the new dive, which differ
    // from the stored dive's row.
    asking.diveChanged = true;
    asking.calls.clear();
    msgbox::clear();
    msgbox::queueAnswer(msgbox::No);
    // The queued Yes is consumed only if the refresh asks a second time. It would then trigger the
    // save that the check on the next lines forbids.
    msgbox::queueAnswer(msgbox::Yes);

    LeaveForm(3);

    EXPECT_EQ(msgbox::asked().size(), 1);
    EXPECT_FALSE(asking.calls.contains("DiveFrm.DIVE_Update_DiveData"))
        << "the dropped dive's values would overwrite the dive that became current";
    EXPECT_EQ(CurrentDiveID, stored);
    EXPECT_FALSE(NewDivePending);
    EXPECT_FALSE(asking.loaded.contains(3));
    // `asking` is destroyed at the end of the test, so the fixture's window is registered again
    // and set back as the main window.
    window.registerViews();
    SetMainWindow(&window);
}

TEST_F(ViewsTest, ShowingAViewSetsTheDiveToolsItNeeds)
{
    withDives();
    struct Case {
        int view;
        bool toolsShown;
        QStringList calls;
    } cases[] = {
        {1, false, {"Show 1"}},
        {2, false, {"Show 2"}},
        {3, true, {"Show 3"}},
        {4, false, {"Show 4"}},
        {5, true, {"Show 5"}},
        {6, true, {"Show 6"}},
        {7, true, {"Show 7"}},
        {8, false, {"Show 8"}},
        {9, false, {"QueriesFrm.InitUnit", "Show 9"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        // With view 0 registered, every case differs from the registered view and so gets shown.
        ShownFormID = 0;
        window.calls.clear();
        window.toolVisible.clear();
        // The Queries view, 9, runs QueriesFrm.InitUnit before it is shown. The other views are
        // shown directly.
        ShowChildForm(c.view);
        EXPECT_EQ(window.calls, c.calls);
        EXPECT_EQ(diveTools(), c.toolsShown ? allToolsButSort() : QStringList());
    }
    window.calls.clear();
    // After the loop, 9 is the registered view, so showing it again does nothing; 0 also shows
    // nothing.
    ShowChildForm(9);
    ShowChildForm(0);
    EXPECT_TRUE(window.calls.isEmpty()) << "the registered view and 0 show nothing";
}

TEST_F(ViewsTest, ReturningWithoutADiveBringsUpThePersonalView)
{
    ReloadDiveList();
    // The log has no dives, so there is no current dive. Each view from 3 to 9 then falls back to
    // the Personal view.
    ASSERT_EQ(CurrentDiveID, -1);
    for (int view : {3, 4, 5, 6, 7, 8, 9}) {
        SCOPED_TRACE(view);
        window.calls.clear();
        ReturnToForm(view);
        EXPECT_EQ(window.calls, QStringList({"Nav Personal 0", "Nav Personal 1"}));
    }
}

TEST_F(ViewsTest, ReturningToTheDiveViewSavesWithoutAsking)
{
    withDives();
    // With a new dive pending, returning to the Dive view saves it directly; no question is asked.
    NewDivePending = true;
    msgbox::clear();
    ReturnToForm(3);
    EXPECT_TRUE(msgbox::asked().isEmpty());
    EXPECT_EQ(window.calls, QStringList({"DiveFrm.DIVE_Update_DiveData", "Show 3"}));
    window.calls.clear();
    ReturnToForm(5);
    EXPECT_EQ(window.calls, QStringList({"Show 5"}));
}

TEST_F(ViewsTest, SavingAViewWithoutLeavingIt)
{
    withDives();
    struct Case {
        int view;
        bool peopleChanged;
        bool diveChanged;
        QStringList calls;
    } cases[] = {
        {1, true, false, {"PersonalFrm.SaveInfo"}},
        {1, false, false, {"PersonalFrm.SaveInfo"}},
        {3, false, true, {"DiveFrm.Dive_IsAnyChange", "DiveFrm.DIVE_Update_DiveData"}},
        {3, false, false, {"DiveFrm.Dive_IsAnyChange"}},
        {4, true, false, {"BuddiesFrm.SaveInfo"}},
        {5, false, false, {"LocationFrm.LOCATION_Update_LocationData"}},
        {7, false, false, {"GearFrm.UpdateGearInfo"}},
        {2, true, true, {}},
        {6, true, true, {}},
        {8, true, true, {}},
        {9, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        PeopleChanged = c.peopleChanged;
        window.diveChanged = c.diveChanged;
        window.calls.clear();
        // The dive's memo changes behind the record's back; the save reloads it.
        db().execute(QStringLiteral("UPDATE DIVEDATA SET MEMO = 'view %1'").arg(c.view));
        // The dive list recordset is requeried so that the save's reload finds the new memo.
        DiveListRs->requery();
        SaveFormInfo(c.view);
        EXPECT_EQ(window.calls, c.calls);
        // It holds for every view, including views 2, 6, 8 and 9, which make no calls.
        EXPECT_EQ(CurrentDive.MEMO, QStringLiteral("view %1").arg(c.view));
    }
}

TEST_F(ViewsTest, DiveToolsAndNavigation)
{
    withDives();
    DisableDiveTools();
    EXPECT_TRUE(diveTools().isEmpty());
    // All eleven keys are written, each as hidden.
    EXPECT_EQ(window.toolVisible.size(), 11);

    const int32_t current = CurrentDiveID;
    CurrentDiveID = -1;
    EnableDiveTools();
    // EnableDiveTools does nothing without a current dive, so the tools stay hidden from
    // DisableDiveTools.
    EXPECT_TRUE(diveTools().isEmpty()) << "no current dive: nothing changes";
    CurrentDiveID = current;
    EnableDiveTools();
    EXPECT_EQ(diveTools(), allToolsButSort());

    window.toolEnabled.clear();
    EnableNavigation();
    // Exactly six keys are enabled, and unlike the dive tool lists, Sort is among them.
    EXPECT_EQ(window.toolEnabled.keys().size(), 6);
    for (const char* key : {"FirstDive", "PrevDive", "NextDive", "LastDive", "LTD", "Sort"})
        EXPECT_TRUE(window.toolEnabled.value(QString::fromLatin1(key))) << key;
}

TEST_F(ViewsTest, StatusBarTexts)
{
    // A null number, an empty model and a null location and site give labels with nothing after
    // them and hidden location and site panes.
    UpdateStatusBar(dao::Variant(), QStringLiteral("06/21/2008"), QStringLiteral("14:05"), 2, QString(), 1234,
                    QString(), dao::Variant());
    EXPECT_EQ(window.statusText[QStringLiteral("LTDN")], QStringLiteral("LTDN#: "));
    // The model label is text 411 followed by ": ", with the empty model adding nothing.
    EXPECT_EQ(window.statusText[QStringLiteral("Model")], Global_Functions::GetText(411) + QStringLiteral(": "));
    EXPECT_FALSE(window.statusVisible[QStringLiteral("Location")]);
    EXPECT_FALSE(window.statusVisible[QStringLiteral("Site")]);
    // The integer 5 becomes a dao::Variant, which is written after "LTDN#: ".
    UpdateStatusBar(5, QStringLiteral("06/21/2008"), QStringLiteral("14:05"), 2, QStringLiteral("PAVO"), 1234,
                    QStringLiteral("Red Sea"), QStringLiteral("Ras Mohammed"));
    EXPECT_EQ(window.statusText[QStringLiteral("LTDN")], QStringLiteral("LTDN#: 5"));
    EXPECT_TRUE(window.statusVisible[QStringLiteral("Location")]);
    EXPECT_TRUE(window.statusVisible[QStringLiteral("Site")]);
    // The serial number 1234 is passed in but must appear in none of the status texts.
    for (const QString& text : window.statusText)
        EXPECT_FALSE(text.contains(QStringLiteral("1234"))) << "the serial number is not shown";

    ShowStatusBar();
    EXPECT_TRUE(window.statusBarVisible);
    HideStatusBar();
    EXPECT_FALSE(window.statusBarVisible);
}

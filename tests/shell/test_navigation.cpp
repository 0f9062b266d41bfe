// Switching between the nine views on the navigation bar, moving through the
// dives, the display units and the shut-down, on the real main window.
#include "tests/shell/ShellFixture.h"

#include "people/AddDiveOption.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QTextDocument>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QAbstractItemView>
#include <ostream>
#include <QImage>
#include <QStackedWidget>

namespace {

// Stands in front of the views the main window loads, recording the save
// entry points and the change check they get, and passing every call on to
// the view. It takes its place whenever a view comes to the front, and gives
// the views back their own registration when it goes.
class Recorder {
public:
    // Connects to the ViewArea stack's currentChanged so each view that comes to the front gets
    // wrapped, then wraps at once, because the view already in front when the recorder is made
    // emits no change of its own.
    explicit Recorder(MDI_MainFrm& w)
    {
        auto* area = w.findChild<QStackedWidget*>(QStringLiteral("ViewArea"));
        connection_ = QObject::connect(area, &QStackedWidget::currentChanged, [this] { wrapViews(); });
        wrapViews();
    }
    ~Recorder()
    {
        QObject::disconnect(connection_);
        unwrap<View::Personal>(personal_);
        unwrap<View::Dive>(dive_);
        unwrap<View::Buddies>(buddies_);
        unwrap<View::Location>(location_);
        unwrap<View::Gear>(gear_);
        unwrap<View::Details>(details_);
        unwrap<View::Queries>(queries_);
    }
    // Names of the recorded entry points, in call order; the tests clear it before each action
    // whose calls they check.
    QStringList calls;
    // Forced answer for the dive view's change check, OR'd with the view's own answer and cleared
    // by a recorded update.
    bool diveChanged = false;

private:
    template <class Services>
    struct StandIn : Services {
        explicit StandIn(Recorder& r) : recorder(r) {}
        void Form_Load() override { real->Form_Load(); }
        void Form_Unload() override { real->Form_Unload(); }
        // Appends the name as a QString to the recorder's list.
        void record(const char* name) { recorder.calls << QString::fromLatin1(name); }
        Recorder& recorder;
        Services* real = nullptr;
    };
    struct Personal : StandIn<PersonalViewServices> {
        using StandIn::StandIn;
        // Records the save under the view's form name and then lets the view save as usual.
        void SaveInfo() override { record("PersonalFrm.SaveInfo"); real->SaveInfo(); }
    };
    // Records both the update and the change check, so a test can tell a leave that only asked
    // from one that also wrote the dive.
    struct Dive : StandIn<DiveViewServices> {
        using StandIn::StandIn;
        void DIVE_Update_DiveData() override
        {
            record("DiveFrm.DIVE_Update_DiveData");
            real->DIVE_Update_DiveData();
            // Cleared after the real update, so edits already written do not count as a change on
            // the next leave.
            recorder.diveChanged = false;
        }
        bool Dive_IsAnyChange() override
        {
            record("DiveFrm.Dive_IsAnyChange");
            // When diveChanged is set the view's own check is skipped by the short-circuit and the
            // answer is true.
            return recorder.diveChanged || real->Dive_IsAnyChange();
        }
        // Forwarded without recording; only save entry points and the change check go into calls.
        void DIVE_InitDiveInfo() override { real->DIVE_InitDiveInfo(); }
        void dropEdits() override { real->dropEdits(); }
    };
    struct Buddies : StandIn<BuddiesViewServices> {
        using StandIn::StandIn;
        void SaveInfo() override { record("BuddiesFrm.SaveInfo"); real->SaveInfo(); }
        void Buddy_Init_AllInfo() override { real->Buddy_Init_AllInfo(); }
    };
    // Records only the location update; the init and map calls pass straight through.
    struct Location : StandIn<LocationViewServices> {
        using StandIn::StandIn;
        void LOCATION_Update_LocationData() override
        {
            record("LocationFrm.LOCATION_Update_LocationData");
            real->LOCATION_Update_LocationData();
        }
        void LOCATION_Init_AllInfo() override { real->LOCATION_Init_AllInfo(); }
        void GetGoogleMaps() override { real->GetGoogleMaps(); }
    };
    struct Gear : StandIn<GearViewServices> {
        using StandIn::StandIn;
        void UpdateGearInfo() override { record("GearFrm.UpdateGearInfo"); real->UpdateGearInfo(); }
        void InitGearInfo() override { real->InitGearInfo(); }
    };
    // Nothing here is recorded: the tests expect no save call from leaving this view.
    struct Details : StandIn<DetailsViewServices> {
        using StandIn::StandIn;
        void Detail_Initinfo() override { real->Detail_Initinfo(); }
        void focusGrid() override { real->focusGrid(); }
    };
    // Every init is forwarded unrecorded, so the query view adds nothing to calls.
    struct Queries : StandIn<QueriesViewServices> {
        using StandIn::StandIn;
        void InitUnit() override { real->InitUnit(); }
        void InitBuddyList() override { real->InitBuddyList(); }
        void InitCaptainList() override { real->InitCaptainList(); }
        void InitCrewList() override { real->InitCrewList(); }
        void InitDiveSiteList() override { real->InitDiveSiteList(); }
        void InitDiveTypeList() override { real->InitDiveTypeList(); }
        void InitGearList() override { real->InitGearList(); }
        void InitLocationList() override { real->InitLocationList(); }
        void InitOperatorList() override { real->InitOperatorList(); }
    };

    template <View::Id V, class S>
    void wrap(S& standIn)
    {
        auto* current = ChildViews::registered<V>();
        if (!current || current == &standIn)
            return;
        // The registration the view made when loaded is kept here and restored by unwrap.
        standIn.real = current;
        ChildViews::registerView<V>(&standIn);
    }
    template <View::Id V, class S>
    void unwrap(S& standIn)
    {
        if (ChildViews::registered<V>() == &standIn)
            ChildViews::registerView<V>(standIn.real);
    }
    // Runs on every change of the view in front; views already wrapped are skipped in wrap, and a
    // view loaded again gets its new registration wrapped.
    void wrapViews()
    {
        wrap<View::Personal>(personal_);
        wrap<View::Dive>(dive_);
        wrap<View::Buddies>(buddies_);
        wrap<View::Location>(location_);
        wrap<View::Gear>(gear_);
        wrap<View::Details>(details_);
        wrap<View::Queries>(queries_);
    }

    // Kept so the destructor can cut the connection whose lambda captures this.
    QMetaObject::Connection connection_;
    Personal personal_{*this};
    Dive dive_{*this};
    Buddies buddies_{*this};
    Location location_{*this};
    Gear gear_{*this};
    Details details_{*this};
    Queries queries_{*this};
};

} // namespace

// Walks the navigation bar through a fixed route and checks, after each click, the view number,
// the form shown, the save calls caused by leaving the previous view and which toolbar items show.
TEST_F(ShellTest, SwitchingViewsSavesWhatEachViewHolds)
{
    // Starts on a log holding four dives, so the views of a dive open without the add-dive offer.
    StartWithLog(4);
    // Made after the window starts, so the view in front at start is wrapped at once.
    Recorder recorder(*window);
    // saves lists the calls made by leaving the previous view: the first step leaves the Personal
    // view the window starts on, and leaving the Dive view only asks its change check, since no
    // change is reported and no update follows.
    struct Step {
        const char* click;
        int view;
        const char* form;
        QStringList saves;    // entry points called by leaving the view before
        bool statusBar;
        bool saveTool;
        bool diveTools;
        bool unitsSwitch;
    } steps[] = {
        {"Dive", 3, "DiveFrm", {"PersonalFrm.SaveInfo"}, false, true, true, true},
        {"Location", 5, "LocationFrm", {"DiveFrm.Dive_IsAnyChange"}, true, true, true, true},
        {"Gear", 7, "GearFrm", {"LocationFrm.LOCATION_Update_LocationData"}, true, true, true, true},
        {"Details", 6, "DetailsFrm", {"GearFrm.UpdateGearInfo"}, true, false, true, true},
        {"Buddies", 4, "BuddiesFrm", {}, true, true, true, false},
        {"Queries", 9, "QueriesFrm", {}, false, false, false, true},
        {"History", 8, "HistoryFrm", {}, false, false, false, true},
        {"Queries", 9, "QueriesFrm", {}, false, false, false, true},
        {"DiveComputer", 2, "DCFrm", {}, false, false, false, false},
        {"Personal", 1, "PersonalFrm", {}, false, false, false, false},
        {"Personal", 1, "PersonalFrm", {}, false, false, false, false},
    };
    QWidget* firstQueries = nullptr;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        // Cleared per step so each step's list holds only what its own click caused.
        recorder.calls.clear();
        // Cleared before each click, so the expected saves are those made with no pending people
        // edits.
        PeopleChanged = false;
        Click(QString::fromLatin1(s.click));
        EXPECT_EQ(CurrentView, s.view);
        EXPECT_EQ(VisibleView(), QString::fromLatin1(s.form));
        EXPECT_EQ(recorder.calls, s.saves);
        // The status bar is checked through isHidden, since the window itself is not shown in this
        // test.
        EXPECT_EQ(!window->SmartStatusBar()->isHidden(), s.statusBar);
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("Save")).isVisible(), s.saveTool);
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("NextDive")).isVisible(), s.diveTools);
        // The Sort item stays hidden on every view of the route.
        EXPECT_FALSE(window->SmartUI1()->item(QStringLiteral("Sort")).isVisible());
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("Units")).isVisible(), s.unitsSwitch);
        // Only the view in front is loaded, and the hidden query view.
        for (int v = 1; v <= 9; ++v) {
            // The query view is left out because, once visited, it stays loaded while hidden.
            if (v != s.view && v != 9) {
                EXPECT_EQ(window->viewForm(v), nullptr) << v;
            }
        }
        // The first query form seen is kept and later visits must give the same pointer, so the
        // hidden view was neither rebuilt nor replaced.
        if (s.view == 9) {
            if (!firstQueries)
                firstQueries = window->viewForm(9);
            EXPECT_EQ(window->viewForm(9), firstQueries) << "the query view comes back as it was left";
        }
    }
    // Checked after the route ends on Personal, which it reaches from the DiveComputer view.
    EXPECT_FALSE(window->SmartUI1()->item(QStringLiteral("PDCSettings")).isVisible())
        << "leaving the DiveComputer view hides its settings tools";
}

// The procedures reach a view's entry points only while that view is loaded:
// it registers itself when the window makes it and drops out when unloaded.
TEST_F(ShellTest, AViewIsRegisteredWhileItIsLoaded)
{
    // Two dives are enough for the dive views to open without the add-dive offer.
    StartWithLog(2);
    // Same order as the list registeredForms builds, so index i pairs a view number with its
    // registration.
    const int numbers[] = {View::Personal, View::Dive, View::Buddies, View::Location,
                           View::Details, View::Gear, View::Queries};
    const auto registeredForms = [] {
        // Turns a registered ChildView into the widget pointer viewForm returns; an empty
        // registration gives null.
        const auto form = [](ChildView* view) { return dynamic_cast<QWidget*>(view); };
        return QList<QWidget*>{form(ChildViews::registered<View::Personal>()),
                               form(ChildViews::registered<View::Dive>()),
                               form(ChildViews::registered<View::Buddies>()),
                               form(ChildViews::registered<View::Location>()),
                               form(ChildViews::registered<View::Details>()),
                               form(ChildViews::registered<View::Gear>()),
                               form(ChildViews::registered<View::Queries>())};
    };
    // After each click the registry must match viewForm for all seven views, so a view not loaded
    // must be unregistered too.
    for (const char* key : {"Dive", "Location", "Gear", "Details", "Buddies", "Queries", "Personal"}) {
        SCOPED_TRACE(key);
        Click(QString::fromLatin1(key));
        const QList<QWidget*> forms = registeredForms();
        for (int i = 0; i < int(std::size(numbers)); ++i)
            EXPECT_EQ(forms[i], window->viewForm(numbers[i])) << numbers[i];
    }
    // Checked after the last click, Personal, which is after the query view was visited.
    EXPECT_NE(window->viewForm(View::Queries), nullptr) << "the query view stays loaded, and registered, while hidden";
    // Destroying the window must clear every registration, which the seven nulls below check.
    window.reset();
    EXPECT_EQ(registeredForms(), QList<QWidget*>(7, nullptr)) << "a destroyed window leaves no view behind";
}

// Forces the change check to report edits in the Dive view, answers No to the one question, and
// expects the move to Gear without the dive being written.
TEST_F(ShellTest, LeavingTheDiveViewOffersItsEdits)
{
    StartWithLog(2);
    Recorder recorder(*window);
    Click(QStringLiteral("Dive"));
    recorder.diveChanged = true;
    msgbox::queueAnswer(msgbox::No);
    Click(QStringLiteral("Gear"));
    EXPECT_EQ(Prompts(), QStringList({T(231)}));
    EXPECT_FALSE(recorder.calls.contains(QStringLiteral("DiveFrm.DIVE_Update_DiveData")));
    EXPECT_EQ(VisibleView(), QStringLiteral("GearFrm"));
}

// The add-dive dialog a view of a dive offers on an empty log, cancelled.
static void CancelAddDive()
{
    // Handles the next modal dialog by casting it to AddDiveOption and cancelling; the
    // dynamic_cast to a reference throws std::bad_cast if some other dialog comes.
    ModalForms::Queue([](QDialog& d) {
        dynamic_cast<AddDiveOption&>(d).Cancel_Click();
        return d.result();
    });
}

// On an empty log each view that needs a dive asks once, its add-dive dialog is cancelled, and the
// window stays on the Personal view.
TEST_F(ShellTest, ViewsOfADiveNeedADive)
{
    StartWithLog(0);
    for (const char* key : {"Dive", "Details", "Location", "Gear", "History", "Queries"}) {
        SCOPED_TRACE(key);
        // Cleared per key so Prompts and asked hold only this click's question.
        msgbox::clear();
        CancelAddDive();
        Click(QString::fromLatin1(key));
        EXPECT_EQ(Prompts(), QStringList({T(463)}));
        EXPECT_EQ(msgbox::asked()[0].title, T(351));
        EXPECT_EQ(CurrentView, 1);
        EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
    }
    msgbox::clear();
    // Buddies needs no dive: no question, the view opens and the dive tools stay hidden.
    Click(QStringLiteral("Buddies"));
    EXPECT_TRUE(Prompts().isEmpty());
    EXPECT_EQ(VisibleView(), QStringLiteral("BuddiesFrm"));
    EXPECT_FALSE(window->SmartUI1()->item(QStringLiteral("NextDive")).isVisible());
}

// A click refused for want of a dive, its add-dive dialog cancelled, leaves
// the mark of the navigation bar on the view then shown: the settings editor
// stays, the views that need a dive give way to the Personal view.
TEST_F(ShellTest, TheMarkFollowsTheShownView)
{
    StartWithLog(0);
    struct Case {
        const char* shown;
        const char* form;
        const char* after;
        const char* afterForm;
    } cases[] = {{"Personal", "PersonalFrm", "Personal", "PersonalFrm"},
                 {"Buddies", "BuddiesFrm", "Personal", "PersonalFrm"},
                 {"DiveComputer", "DCFrm", "DiveComputer", "DCFrm"}};
    // For Buddies the refused click lands on Personal; for Personal and DiveComputer the shown
    // view keeps the mark.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        for (const char* key : {"Dive", "Details", "History", "Queries"}) {
            SCOPED_TRACE(key);
            // The shown view is clicked again each round, because a refusal from Buddies leaves
            // Personal in front.
            Click(QString::fromLatin1(c.shown));
            // ASSERT stops the round when the starting view is not shown, since the checks after
            // it would then compare the wrong view.
            ASSERT_EQ(VisibleView(), QString::fromLatin1(c.form));
            msgbox::clear();
            CancelAddDive();
            Click(QString::fromLatin1(key));
            EXPECT_EQ(Prompts(), QStringList({T(463)}));
            EXPECT_EQ(VisibleView(), QString::fromLatin1(c.afterForm));
            EXPECT_EQ(window->SmartBar()->selectedKey(), QString::fromLatin1(c.after));
        }
    }
}

// Open Log leaves the visible view first (it saves what it holds and
// unloads), whether or not the query view waits hidden behind it, and only
// then lets the query view go.
TEST_F(ShellTest, OpenLogLeavesTheVisibleViewAfterTheQueriesWereVisited)
{
    // Dive has no save name here: leaving it asks its question instead, which is checked after the
    // recorder goes.
    struct Shown {
        const char* key;
        int id;
        const char* save;   // the entry point that leaving it runs, "" for none
    } views[] = {
        {"Personal", 1, "PersonalFrm.SaveInfo"},
        {"DiveComputer", 2, ""},
        {"Dive", 3, ""},
        {"Buddies", 4, "BuddiesFrm.SaveInfo"},
        {"Location", 5, "LocationFrm.LOCATION_Update_LocationData"},
        {"Details", 6, ""},
        {"Gear", 7, "GearFrm.UpdateGearInfo"},
        {"History", 8, ""},
        {"Queries", 9, ""},
    };
    for (const Shown& v : views) {
        // Each view is tried twice, once with the query view still unloaded and once with it
        // hidden behind the view.
        for (bool visited : {false, true}) {
            SCOPED_TRACE(QStringLiteral("%1, queries %2").arg(QString::fromLatin1(v.key),
                                                               visited ? QStringLiteral("visited")
                                                                       : QStringLiteral("not visited"))
                             .toStdString());
            // Calls the fixture's SetUp and TearDown by hand so every one of the eighteen rounds
            // starts from a fresh fixture and window.
            SetUp();
            StartWithLog(3);
            // Kept to reopen the first log after the switch and look for the dropped dive.
            const QString first = LogPath;
            // The log Open Log will switch to, holding two dives.
            MakeLog(LogFile(QStringLiteral("Other.kbk")), 2);
            long long added = 0;
            {
                Recorder recorder(*window);
                if (visited)
                    Click(QStringLiteral("Queries"));
                // Adds a fourth dive that only the Dive view will see as unsaved; it becomes
                // current and the dive list is reloaded to include it.
                if (v.id == 3) {
                    // A new dive that was never saved: leaving the editor offers it.
                    added = testsupport::addDive(*LogDatabase,
                                                 {{QStringLiteral("LIFETIMEDIVENO"), 4},
                                                  {QStringLiteral("DIVEDATE"), QStringLiteral("2008/06/30")},
                                                  {QStringLiteral("DIVETIME"), QStringLiteral("09:00")}});
                    CurrentDiveID = int32_t(added);
                    MDI_Module::ReloadDiveList();
                }
                Click(QString::fromLatin1(v.key));
                ASSERT_EQ(CurrentView, v.id);
                // Set after the click, so only Open Log's leave of the view deals with the pending
                // dive.
                NewDivePending = v.id == 3;
                PendingDiveID = v.id == 3 ? int32_t(added) : -1;
                // Marks people edits pending, so the views that save them have something to save
                // when left.
                PeopleChanged = true;
                recorder.calls.clear();
                msgbox::clear();
                // Declines the dive view's offer, so the new dive is dropped rather than written.
                if (v.id == 3)
                    msgbox::queueAnswer(msgbox::No);
                // The file dialog Open Log shows returns the other log.
                dialogs::queueFile(LogFile(QStringLiteral("Other.kbk")));
                window->SmartUI1_ItemClick(QStringLiteral("OpenLog"));

                EXPECT_EQ(LogPath, LogFile(QStringLiteral("Other.kbk")));
                // A non-empty save name means leaving the view must have called that entry point
                // exactly once.
                if (*v.save) {
                    EXPECT_EQ(recorder.calls.count(QString::fromLatin1(v.save)), 1) << recorder.calls.join(u',').toStdString();
                }
            }
            if (v.id == 3) {
                EXPECT_EQ(Prompts(), QStringList({T(231)}));
                EXPECT_FALSE(NewDivePending);
                // Reopens the first log to check the dropped dive's row is gone from it.
                auto old = dao::Database::open(first);
                EXPECT_TRUE(old->scalar(QStringLiteral("Select DIVEID from DIVEDATA where DIVEID = ?"), {added}).isNull())
                    << "the dropped dive stays in the old log";
            }
            // After the switch no view from 2 to 9 is loaded, the hidden query view included, and
            // Personal is in front.
            for (int view = 2; view <= 9; ++view)
                EXPECT_EQ(window->viewForm(view), nullptr) << view;
            EXPECT_EQ(CurrentView, 1);
            EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
            EXPECT_EQ(window->SmartBar()->selectedKey(), QStringLiteral("Personal"));
            TearDown();
        }
    }
}

TEST_F(ShellTest, MovingThroughTheDives)
{
    // Five dives, the second given the Cozumel location for the status bar check at the end.
    const auto ids = MakeLog(LogFile(QStringLiteral("Diver.kbk")), 5);
    {
        auto db = dao::Database::open(LogFile(QStringLiteral("Diver.kbk")));
        db->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (3, 'Cozumel')"));
        db->execute(QStringLiteral("UPDATE DIVEDATA SET LOCID = 3 WHERE DIVEID = %1").arg(ids[1]));
    }
    SetReg(QStringLiteral("LastDiveLog"), LogFile(QStringLiteral("Diver.kbk")));
    ASSERT_TRUE(Start());
    Recorder recorder(*window);
    // The Location view records its update, so a move that saves the view shows in calls.
    Click(QStringLiteral("Location"));

    // moved is false where the dive cannot move: FirstDive or PrevDive on #1, NextDive on #5; the
    // first move shows that the start is already on #1.
    struct Move {
        const char* key;
        int ltdn;          // lifetime number afterwards
        bool moved;        // the view was saved and the dive moved
        const char* ltd;
    } moves[] = {
        {"FirstDive", 1, false, "#1 06/01/2008 08:05"},
        {"PrevDive", 1, false, "#1 06/01/2008 08:05"},
        {"NextDive", 2, true, "#2 06/02/2008 09:05"},
        {"LastDive", 5, true, "#5 06/05/2008 12:05"},
        {"NextDive", 5, false, "#5 06/05/2008 12:05"},
        {"PrevDive", 4, true, "#4 06/04/2008 11:05"},
        {"FirstDive", 1, true, "#1 06/01/2008 08:05"},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.key);
        recorder.calls.clear();
        // Triggers the toolbar action itself, while other tests go through SmartUI1_ItemClick.
        window->SmartUI1()->action(QString::fromLatin1(m.key))->trigger();
        EXPECT_EQ(recorder.calls.contains(QStringLiteral("LocationFrm.LOCATION_Update_LocationData")), m.moved);
        EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(m.ltdn));
        // ids[m.ltdn - 1] pairs a lifetime number with its dive, as the log numbers its dives from
        // 1 in order.
        EXPECT_EQ(CurrentDiveID, ids[m.ltdn - 1]);
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), QString::fromLatin1(m.ltd));
        EXPECT_EQ(LtdComboText, QString::fromLatin1(m.ltd));
        EXPECT_EQ(window->SmartStatusBar()->item(QStringLiteral("LTDN")).caption(),
                  QStringLiteral("LTDN#: %1").arg(m.ltdn));
        EXPECT_EQ(window->SmartStatusBar()->item(QStringLiteral("Date")).caption(),
                  T(172) + QStringLiteral(": ") + QString::fromLatin1(m.ltd).mid(3, 10));
    }
    // The dive with a location shows it in the status bar; the others hide it.
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    EXPECT_EQ(window->SmartStatusBar()->item(QStringLiteral("Location")).caption(),
              T(382) + QStringLiteral(": Cozumel"));
    EXPECT_TRUE(window->SmartStatusBar()->item(QStringLiteral("Location")).isVisible());
    EXPECT_EQ(CurrentDive.LOCATIONNAME, QStringLiteral("Cozumel"));
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    EXPECT_FALSE(window->SmartStatusBar()->item(QStringLiteral("Location")).isVisible());
    EXPECT_EQ(CurrentDive.LOCATIONNAME, QString());
}

TEST_F(ShellTest, MovingAwayFromADroppedNewDiveAsksOnce)
{
    // Three dives plus a new fourth that is made current and pending, with edits forced in the
    // editor.
    StartWithLog(3);
    Recorder recorder(*window);
    const long long added = testsupport::addDive(*LogDatabase, {{QStringLiteral("LIFETIMEDIVENO"), 4},
                                                                {QStringLiteral("DIVEDATE"), QStringLiteral("2008/06/30")},
                                                                {QStringLiteral("DIVETIME"), QStringLiteral("09:00")}});
    CurrentDiveID = int32_t(added);
    MDI_Module::ReloadDiveList();
    Click(QStringLiteral("Dive"));
    NewDivePending = true;
    PendingDiveID = int32_t(added);
    // The editor still holds what was typed for the new dive.
    recorder.diveChanged = true;
    // No declines the edits; the Yes would only be used by a second question, which the single
    // expected prompt rules out.
    msgbox::queueAnswer(msgbox::No);
    msgbox::queueAnswer(msgbox::Yes);
    window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    EXPECT_EQ(Prompts(), QStringList({T(231)}));
    EXPECT_FALSE(recorder.calls.contains(QStringLiteral("DiveFrm.DIVE_Update_DiveData")))
        << "the dropped dive's values would overwrite the dive that became current";
    EXPECT_FALSE(NewDivePending);
    // The dropped dive's row is gone from the open log.
    EXPECT_TRUE(LogDatabase->scalar(QStringLiteral("Select DIVEID from DIVEDATA where DIVEID = ?"), {added}).isNull());
}

TEST_F(ShellTest, MovingInTheDiveViewAsksAboutItsEdits)
{
    StartWithLog(3);
    Recorder recorder(*window);
    Click(QStringLiteral("Dive"));
    // Yes must write the edits before the move and No must not; the dive moves on both answers.
    for (int answer : {msgbox::Yes, msgbox::No}) {
        SCOPED_TRACE(answer);
        recorder.calls.clear();
        msgbox::clear();
        recorder.diveChanged = true;
        msgbox::queueAnswer(answer);
        const int32_t before = CurrentDiveID;
        window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
        EXPECT_EQ(Prompts(), QStringList({T(231)}));
        EXPECT_EQ(recorder.calls.contains(QStringLiteral("DiveFrm.DIVE_Update_DiveData")), answer == msgbox::Yes);
        EXPECT_NE(CurrentDiveID, before);
        recorder.diveChanged = false;
    }
    // A value that failed its check keeps the dive where it is.
    DiveFormState = 3;
    const int32_t before = CurrentDiveID;
    window->SmartUI1_ItemClick(QStringLiteral("PrevDive"));
    EXPECT_EQ(CurrentDiveID, before);
    DiveFormState = 0;
}

TEST_F(ShellTest, DisplayUnits)
{
    StartWithLog(2);
    Click(QStringLiteral("Location"));
    // Metric sets both the unit system and the hour format to 0 and shows the date day first,
    // 01/06/2008 for the first dive.
    window->SmartUI1_ItemClick(QStringLiteral("Metric"));
    EXPECT_EQ(UnitSystem, 0);
    EXPECT_EQ(HourFormat, 0);
    EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("Metric")).isPressed());
    EXPECT_FALSE(window->SmartUI1()->item(QStringLiteral("Imperial")).isPressed());
    EXPECT_EQ(window->SmartStatusBar()->item(QStringLiteral("Date")).caption(), T(172) + QStringLiteral(": 01/06/2008"));
    // The test expects the stored UNITS value in that settings row to be 1 after Metric.
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select UNITS from DIVE_DC_SETTINGS where DIVEID = -1")).toInt(), 1);
    window->SmartUI1_ItemClick(QStringLiteral("Imperial"));
    EXPECT_EQ(UnitSystem, 1);
    EXPECT_EQ(HourFormat, 1);
    // Imperial puts the date month first and adds AM to the time in the dive selector.
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), QStringLiteral("#1 06/01/2008 08:05 AM"));
}

TEST_F(ShellTest, ShutDownRemembersTheLastDiveOfTheLog)
{
    const auto ids = StartWithLog(4);
    // The dive with the highest lifetime number, whichever is current.
    LogDatabase->execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = 9 WHERE DIVEID = %1").arg(ids[1]));
    Click(QStringLiteral("Gear"));
    // Answers No to the single question the shut-down asks.
    msgbox::queueAnswer(msgbox::No);
    bool cancel = false;
    // Ends checks that the call ends the program; the expected cancel value is set by
    // MDIForm_QueryUnload itself.
    EXPECT_TRUE(Ends([&] { window->MDIForm_QueryUnload(cancel); }));
    EXPECT_TRUE(cancel);
    EXPECT_EQ(Reg(QStringLiteral("LastDID")), QString::number(ids[1]));
    EXPECT_EQ(Prompts(), QStringList({T(229)}));
    // Shutting down closes the log, leaving LogDatabase empty.
    EXPECT_FALSE(LogDatabase);

    // The second part starts again on an empty log; shutting down there stores 0 as the last dive.
    SetUp();
    StartWithLog(0);
    msgbox::queueAnswer(msgbox::No);
    EXPECT_TRUE(Ends([&] { window->SmartUI1_ItemClick(QStringLiteral("Exit")); }));
    EXPECT_EQ(Reg(QStringLiteral("LastDID")), QStringLiteral("0"));
}

TEST_F(ShellTest, ShutDownWithoutAnOpenLog)
{
    StartWithLog(2);
    // A new log whose file will not load leaves no log open.
    const QString program = dir_->file(QStringLiteral("program"));
    // A template holding bytes that are not a log makes the new log fail to load.
    QDir().mkpath(program + QStringLiteral("/Tpls"));
    {
        QFile f(program + QStringLiteral("/Tpls/Kbk.tpl"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("scrambled nonsense");
    }
    // Points the program directory at that template only for the one call and removes the variable
    // after, so later tests load normally.
    qputenv("KEELBOOK_PROGRAM_DIR", program.toUtf8());
    // The name the new log dialog asks for.
    msgbox::queueInput(QStringLiteral("Broken"));
    window->CreateNewDiveLog();
    qunsetenv("KEELBOOK_PROGRAM_DIR");
    ASSERT_FALSE(LogOpen);
    // A value set only to show that shutting down with no log open leaves it as it was.
    SetReg(QStringLiteral("LastDID"), QStringLiteral("77"));

    msgbox::clear();
    EXPECT_TRUE(Ends([&] { window->mnuExit_Click(); }));
    EXPECT_TRUE(Prompts().isEmpty()) << "no backup question without a log";
    EXPECT_EQ(Reg(QStringLiteral("LastDID")), QStringLiteral("77"));
}

TEST_F(ShellTest, TheRoadThroughALogOfSomeHundredDives)
{
    // 300 dives; twenty NextDive clicks from #1 reach #21.
    const auto ids = StartWithLog(300);
    Click(QStringLiteral("Details"));
    for (int i = 0; i < 20; ++i)
        window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(21));
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    EXPECT_EQ(CurrentDiveID, ids.back());
    // Every view is visited at the last dive before shutting down, so leaving each one must not
    // change the dive that is remembered.
    for (const char* key : {"Dive", "Location", "Gear", "Buddies", "History", "Queries", "Personal"})
        Click(QString::fromLatin1(key));
    EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
    msgbox::queueAnswer(msgbox::No);
    EXPECT_TRUE(Ends([&] { window->mnuExit_Click(); }));
    EXPECT_EQ(Reg(QStringLiteral("LastDID")), QString::number(ids.back()));

    // The next start comes back at that dive.
    msgbox::clear();
    // Drops the window and the shared state, so the next Start reads only what shutting down
    // stored.
    window.reset();
    ResetShared();
    ASSERT_TRUE(Start());
    EXPECT_EQ(CurrentDiveID, ids.back());
}

// What the open windows hold: every object, every row of a list, grid, tree
// or drop-down, and the undo steps of every text box. A move that kept any
// of them for good would make the count grow with the moves.
namespace {

// The three counts compare as one through the defaulted equality, and print through the operator
// below when EXPECT_EQ fails.
struct Held {
    qsizetype objects = 0;
    qsizetype rows = 0;
    qsizetype undoSteps = 0;
    bool operator==(const Held&) const = default;
};

// Counts the application's own children, then each top-level window and its descendants (+1 for
// the window itself), together with the rows and undo steps they hold.
Held HeldNow()
{
    Held h;
    h.objects = QCoreApplication::instance()->findChildren<QObject*>().size();
    // A tree is walked item by item, so nested items count, which the model's top-level rowCount
    // would miss.
    const auto treeRows = [](const QTreeWidget* tree) {
        qsizetype n = 0;
        // const_cast because QTreeWidgetItemIterator takes a non-const tree.
        for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
            ++n;
        return n;
    };
    for (QWidget* top : QApplication::topLevelWidgets()) {
        h.objects += 1 + top->findChildren<QObject*>().size();
        for (const QAbstractItemView* view : top->findChildren<QAbstractItemView*>()) {
            if (const auto* tree = qobject_cast<const QTreeWidget*>(view))
                h.rows += treeRows(tree);
            else if (view->model())
                h.rows += view->model()->rowCount();
        }
        for (const QComboBox* box : top->findChildren<QComboBox*>())
            h.rows += box->count();
        for (const QTextDocument* doc : top->findChildren<QTextDocument*>())
            h.undoSteps += doc->availableUndoSteps() + doc->availableRedoSteps();
    }
    return h;
}

std::ostream& operator<<(std::ostream& out, const Held& h)
{
    return out << h.objects << " objects, " << h.rows << " rows, " << h.undoSteps << " undo steps";
}

} // namespace

TEST_F(ShellTest, MovingThroughEveryDiveKeepsNothingPerMove)
{
    // Every third dive downloaded, so its settings grid is built on each visit.
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    // Every third dive (index 0, 3, 6 and so on, 100 of 300) gets a model and a settings row.
    const auto ids = MakeLog(path, 300);
    {
        auto db = dao::Database::open(path);
        // One transaction for the 200 statements; nothing is written unless commit runs.
        dao::Transaction tx(*db);
        for (size_t i = 0; i < ids.size(); i += 3) {
            db->execute(QStringLiteral("UPDATE DIVEDATA SET MODELID = 6865, DATATYPE = 1 WHERE DIVEID = ?"), {ids[i]});
            db->execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) VALUES (?, 1, 1)"), {ids[i]});
        }
        tx.commit();
    }
    SetReg(QStringLiteral("LastDiveLog"), path);
    ASSERT_TRUE(Start());
    Click(QStringLiteral("Dive"));
    ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));

    // Each click returns to the event loop, as the diver's clicks do.
    const auto throughTheLog = [&] {
        window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
        QCoreApplication::processEvents();
        for (size_t m = 1; m < ids.size(); ++m) {
            window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
            QCoreApplication::processEvents();
        }
        // Each pass ends on the last dive, so the passes cover the same moves.
        EXPECT_EQ(CurrentDiveID, ids.back());
    };
    // The first time round every dive has been shown once.
    throughTheLog();
    const Held first = HeldNow();
    throughTheLog();
    throughTheLog();
    EXPECT_EQ(HeldNow(), first);
    // The prompts are joined into the failure message to show which question came.
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

TEST_F(ShellTest, Screenshot)
{
    StartWithLog(5);
    // Sized and shown so the grab has a laid-out window, checked by its width being above 500.
    window->resize(1100, 700);
    window->show();
    QCoreApplication::processEvents();
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    EXPECT_GT(image.width(), 500);
    // The image is saved only when KB_SCREENSHOT names a path; without it the test only checks
    // that the grab worked.
    const QString target = qEnvironmentVariable("KB_SCREENSHOT");
    if (!target.isEmpty()) {
        EXPECT_TRUE(image.save(target));
    }
}

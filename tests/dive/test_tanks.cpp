// Tanks: the cylinder pick with its air consumption stored at once, the
// second tank of the two-gas model, the catalogue and default-cylinder
// buttons, and the site and location picks.
#include "tests/dive/DiveTestSupport.h"

#include "tests/dive/Cylinders.h"

using namespace divetest;

TEST_F(DiveEditorTest, TheCylinderPickStoresTheAirConsumption)
{
    for (int units : {0, 1}) {
        SCOPED_TRACE(units);
        SetUp();
        // The stored consumption is not the cylinder's: the load computes it again.
        const auto ids = StartWith(
            {{6865, 1, {{"BTIME", 40}, {"AVGDEPTH", 33}, {"SPSI", 3000}, {"EPSI", 500}, {"AIRCONSUMP", 0.5}}, units}});
        const long long al80 = AddCylinder("AL80", 80, 3000, 1);
        const long long steel12 = AddCylinder("Steel 12", 12, 232, 0);
        // The cylinder is linked to the dive before the editor opens, so the figures checked below
        // come from the load alone.
        LogDatabase->execute(QStringLiteral("Insert into DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) values (?, ?, 0, 0)"),
                             {ids[0], al80});
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        // Shown when the dive loads, and stored with it.
        EXPECT_NEAR(Column(ids[0], "AIRCONSUMP").toDouble(), 0.8333, 1e-4);
        // The metric display shows the same rate in litres: 0.8333 × 28.31684 = 23.597.
        EXPECT_EQ(e->Text3(21)->text(), units == 0 ? QStringLiteral("0.833") : QStringLiteral("23.597"));
        EXPECT_EQ(e->Text3(5)->text(), QStringLiteral("80"));
        // The pressure unit box follows the cylinder's own unit. AL80 was added with 1 and shows
        // index 1; the steel tank was added with 0 and shows 0.
        EXPECT_EQ(e->Units_Opt(2)->currentIndex(), 1);

        // A metric cylinder: litres and bar whatever the display.
        e->NewCylList(0)->setCurrentIndex(Entry(e->NewCylList(0), steel12));
        e->NewCylList_Click(0);
        // The stored figure is in cubic feet whatever the cylinder's unit, so the 25.796 litres a
        // minute are divided by 28.31684.
        EXPECT_NEAR(Column(ids[0], "AIRCONSUMP").toDouble(), 25.796 / 28.31684, 1e-3);
        EXPECT_EQ(e->Text3(5)->text(), QStringLiteral("12"));
        EXPECT_EQ(e->Units_Opt(2)->currentIndex(), 0);
        // The pick is written to DIVE_CYLINDERS at once, not held until a save.
        EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select CYL1 from DIVE_CYLINDERS where DIVEID = ?"), {ids[0]}),
                  dao::Variant(steel12));
        // None: 0 everywhere.
        e->NewCylList(0)->setCurrentIndex(0);
        e->NewCylList_Click(0);
        EXPECT_EQ(Column(ids[0], "AIRCONSUMP").toDouble(), 0.0);
        EXPECT_EQ(e->Text3(21)->text(), QStringLiteral("0"));
        // With no cylinder, the pressure unit box falls back to the display's own unit instead of
        // a cylinder's.
        EXPECT_EQ(e->Units_Opt(2)->currentIndex(), units == 0 ? 1 : 0);
        // A second load of the dive writes nothing.
        const Row before = RowOf(ids[0]);
        // Reloading recomputes the consumption, but it must match what is already stored, so the
        // row must not change.
        ShowDive(0);
        EXPECT_EQ(Differences(before, RowOf(ids[0])), QStringList());
    }
}

TEST_F(DiveEditorTest, TheSecondTankOfTheTwoGasModelUsesItsOwnTime)
{
    // The dive shown first has a long tank-2 time; the two-gas dive's own
    // tank 2 is 15 minutes.
    const auto ids = StartWith({
        {6979, 1, {{"BTIME2", 6000}, {"AVGDEPTH2", 99}, {"SPSI2", 3000}, {"EPSI2", 100}}, 0},
        {6978, 1, {{"BTIME", 40}, {"BTIME2", 900}, {"AVGDEPTH2", 33}, {"SPSI2", 3000}, {"EPSI2", 2500}}, 0},
    });
    const long long al80 = AddCylinder("AL80", 80, 3000, 1);
    LogDatabase->execute(QStringLiteral("Insert into DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) values (?, 0, ?, 0)"),
                         {ids[1], al80});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // Moving from the dive with a 6000-second tank-2 time checks that this time does not carry
    // over. The box must show the two-gas dive's own 900 seconds as 15 minutes.
    ShowDive(1);
    EXPECT_EQ(e->Text3(15)->text(), QStringLiteral("15"));
    // The two-gas dive has no third tank, so its page is hidden.
    EXPECT_FALSE(e->SmartTab2()->isTabVisible(2));
    // 500 psi used of a 3000 psi, 80 cu ft tank over 15 minutes at 33 ft: 33·500·80 / (3000·15·66)
    // ≈ 0.444.
    EXPECT_NEAR(Column(ids[1], "AIRCONSUMP2").toDouble(), 33.0 * 500 * 80 / (3000.0 * 15 * 66), 1e-4);
    // Computing the consumption must not overwrite the tank-2 time it was computed from.
    EXPECT_EQ(Column(ids[1], "BTIME2"), dao::Variant(900));
}

TEST_F(DiveEditorTest, TheCatalogueButtonOffersTheEditsFirst)
{
    const auto ids = StartWith({{0, 0, {{"MEMO", "stored"}}}, {0, 0, {}}});
    int opened = 0;
    // The catalogue dialog is swapped for a counter, so the test sees only whether it was reached.
    // It is reset at the end so later tests don't inherit it.
    DiveFrm::CylinderCatalogue = [&opened](QWidget*) { ++opened; };
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);

    // No: the notes typed are dropped, the editor shows them as stored.
    e->MemoTxt()->setPlainText(QStringLiteral("typed"));
    // State 2 marks the editor as holding unsaved edits, which is what makes the button ask the
    // save question (T(231)).
    DiveFormState = 2;
    msgbox::queueAnswer(msgbox::No);
    e->CylOptCmd_Click();
    EXPECT_EQ(Prompts(), QStringList({T(231)}));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(e->MemoTxt()->toPlainText(), QStringLiteral("stored"));

    // Yes: stored first.
    msgbox::clear();
    e->MemoTxt()->setPlainText(QStringLiteral("kept"));
    DiveFormState = 2;
    msgbox::queueAnswer(msgbox::Yes);
    e->CylOptCmd_Click();
    EXPECT_EQ(Column(ids[0], "MEMO").toString(), QStringLiteral("kept"));
    EXPECT_EQ(opened, 2);

    // A refused value: nothing opens, the diver stays on it.
    msgbox::clear();
    // The figure is refused, so the save never happens. State 3 keeps the editor on the bad value
    // and the catalogue stays closed.
    e->Text3(6)->setText(QStringLiteral("99999"));
    DiveFormState = 2;
    e->CylOptCmd_Click();
    EXPECT_EQ(DiveFormState, 3);
    EXPECT_EQ(opened, 2);

    // A pending new dive answered No stays pending.
    ShowDive(1);
    NewDivePending = true;
    PendingDiveID = int32_t(ids[1]);
    DiveFormState = 2;
    msgbox::clear();
    msgbox::queueAnswer(msgbox::No);
    e->CylOptCmd_Click();
    EXPECT_TRUE(NewDivePending);
    EXPECT_EQ(PendingDiveID, ids[1]);
    EXPECT_FALSE(Column(ids[1], "DIVEID").isNull());
    DiveFrm::CylinderCatalogue = nullptr;
}

TEST_F(DiveEditorTest, TheDefaultCylinderButtonStoresThePagesCylinder)
{
    StartWith({{6979, 1, {}, 0}});
    const long long al80 = AddCylinder("AL80", 80, 3000, 1);
    LogDatabase->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE) values ('Owner', 1)"));
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // The cylinder lists are filled before one is picked from the third list.
    e->DIVE_InitCylinder();
    // SelectedTankTab counts from 1, so 3 names the page whose list is NewCylList(2).
    SelectedTankTab = 3;
    e->NewCylList(2)->setCurrentIndex(Entry(e->NewCylList(2), al80));
    e->DefaultCmd_Click();
    // The choice is held in the global and in the owner's USERINFO row, the one with USERTYPE 1.
    EXPECT_EQ(DefaultCylinderID, al80);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select DefaultCylID from USERINFO where USERTYPE = 1")), dao::Variant(al80));
    // Index 0 is the empty "no cylinder" entry, so the default becomes 0.
    e->NewCylList(2)->setCurrentIndex(0);
    e->DefaultCmd_Click();
    EXPECT_EQ(DefaultCylinderID, 0);
}

TEST_F(DiveEditorTest, SiteAndLocationPicksAreStoredAtOnceAndAFailureIsReported)
{
    const auto ids = StartWith({{0, 0, {}}});
    LogDatabase->execute(QStringLiteral("Insert into DIVESITES (DIVESITE) values ('Blue Hole')"));
    const long long site = LogDatabase->lastInsertRowId();
    LogDatabase->execute(QStringLiteral("Insert into LOCATIONS (LOCATIONNAME) values ('Dahab')"));
    const long long loc = LogDatabase->lastInsertRowId();
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    e->SiteCbo()->setCurrentIndex(e->SiteCbo()->findText("Blue Hole"));
    e->SiteCbo_Click();
    e->LocationCbo()->setCurrentIndex(e->LocationCbo()->findText("Dahab"));
    e->LocationCbo_Click();
    EXPECT_EQ(Column(ids[0], "SITEID"), dao::Variant(site));
    EXPECT_EQ(Column(ids[0], "LOCID"), dao::Variant(loc));
    // State 0 shows each pick was stored at once and leaves no unsaved edit behind.
    EXPECT_EQ(DiveFormState, 0);

    // A failing update: reported, and the list shows what the dive holds.
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF SITEID ON DIVEDATA "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    e->SiteCbo()->setCurrentIndex(0);
    e->SiteCbo_Click();
    EXPECT_EQ(Prompts(), QStringList({T(280)}));
    // After the failure the list goes back to the site the row still holds, instead of showing the
    // refused pick.
    EXPECT_EQ(e->SiteCbo()->currentText(), QStringLiteral("Blue Hole"));
    EXPECT_EQ(Column(ids[0], "SITEID"), dao::Variant(site));
}

TEST_F(DiveEditorTest, PanelEditsSurviveMovingAwayAndBack)
{
    const struct {
        const char* name;
        // A units value of -1 is used only for the dive logged by hand, whose model and type are
        // 0.
        int model, type, units;
        const char* start;
        const char* end;
        // Pressures are kept in whole psi chosen so that the bar shown (cut
        // to 0.1) is the bar typed.
        const char* startBack;
        const char* endBack;
    } cases[] = {
        {"downloaded, imperial", 6865, 1, 0, "2900", "700", "2900", "700"},
        {"downloaded, metric", 6865, 1, 1, "200", "50", "200", "50"},
        {"by hand", 0, 0, -1, "2900", "700", "2900", "700"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture is rebuilt for each case so that no dive, cylinder or global carries over.
        SetUp();
        const auto ids = StartWith({{c.model, c.type, {{"BTIME", 40}, {"AVGDEPTH", 33}, {"SPSI", 3000}, {"EPSI", 500}}, c.units},
                                    {0, 0, {}}});
        const long long al80 = AddCylinder("AL80", 80, 3000, 1);
        LogDatabase->execute(QStringLiteral("Insert into DIVESITES (DIVESITE) values ('Blue Hole')"));
        LogDatabase->execute(QStringLiteral("Insert into LOCATIONS (LOCATIONNAME) values ('Dahab')"));
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        e->NewCylList(0)->setCurrentIndex(Entry(e->NewCylList(0), al80));
        e->NewCylList_Click(0);
        Type(e->Text3(6), c.start);
        Type(e->Text3(7), c.end);
        e->SiteCbo()->setCurrentIndex(e->SiteCbo()->findText("Blue Hole"));
        e->SiteCbo_Click();
        e->LocationCbo()->setCurrentIndex(e->LocationCbo()->findText("Dahab"));
        e->LocationCbo_Click();
        // The consumption shown after the edits is kept, so it can be compared after the round
        // trip.
        const QString sac = e->Text3(21)->text();
        ASSERT_FALSE(sac.isEmpty());

        // Leaving the edited dive asks the save question; Yes stores the panel before the move.
        msgbox::queueAnswer(msgbox::Yes);
        window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
        ASSERT_EQ(CurrentDiveID, ids[1]);
        // Read after the save, this is the consumption that showing the dive again must leave
        // unchanged.
        const double stored = Column(ids[0], "AIRCONSUMP").toDouble();
        window->SmartUI1_ItemClick(QStringLiteral("PrevDive"));
        ASSERT_EQ(CurrentDiveID, ids[0]);
        // The editor is fetched again from the window instead of reusing the earlier pointer.
        e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Text3(6)->text(), QString::fromLatin1(c.startBack));
        EXPECT_EQ(e->Text3(7)->text(), QString::fromLatin1(c.endBack));
        EXPECT_EQ(e->NewCylList(0)->currentIndex(), Entry(e->NewCylList(0), al80));
        EXPECT_EQ(e->Text3(21)->text(), sac);
        EXPECT_NEAR(Column(ids[0], "AIRCONSUMP").toDouble(), stored, 1e-6);
        EXPECT_EQ(e->SiteCbo()->currentText(), QStringLiteral("Blue Hole"));
        EXPECT_EQ(e->LocationCbo()->currentText(), QStringLiteral("Dahab"));
    }
}

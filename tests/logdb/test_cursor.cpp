// The dives-list reload and the current-dive record, on a real log.
#include "logdb/MDI_Module.h"
#include "tests/logdb/FakeMainWindow.h"
#include "tests/logdb/LogdbTestSupport.h"

using namespace MDI_Module;

using ReloadTest = LogWithWindow;

// With no dives in the log, the reload still resets the current-dive id and the held lifetime
// number to -1. It writes neither the LTDN status pane nor the LTD tool, and it makes no
// "UpdateMDIInfo 1" call. The panes are seeded with a distinctive "7" beforehand so that any
// overwrite would show in the comparisons.
TEST_F(ReloadTest, EmptyLogLeavesBarsAndViewsAlone)
{
    window.statusText[QStringLiteral("LTDN")] = QStringLiteral("LTDN#: 7");
    window.toolValue[QStringLiteral("LTD")] = QStringLiteral("#7 old");
    CurrentDiveID = 12;
    CurrentDive.LIFETIMEDIVENO = 7;
    ReloadDiveList();
    EXPECT_EQ(CurrentDiveID, -1);
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(-1));
    EXPECT_EQ(window.statusText[QStringLiteral("LTDN")], QStringLiteral("LTDN#: 7"));
    EXPECT_EQ(window.toolValue[QStringLiteral("LTD")], QStringLiteral("#7 old"));
    EXPECT_FALSE(window.calls.contains(QStringLiteral("UpdateMDIInfo 1")));
}

// Three dives are added, and each case sets the remembered id before reloading. An id of 0 and an
// id with no row (9999) both fall back to the first row of the list, dive a, while b's own id
// finds b. In every case the list recordset is left positioned on that same row.
TEST_F(ReloadTest, FindsTheCurrentDiveByItsIdOnly)
{
    const long long a = addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"));
    const long long b = addDive(2, QStringLiteral("2008/06/21"), QStringLiteral("14:05"));
    addDive(3, QStringLiteral("2008/06/22"), QStringLiteral("10:00"));

    struct Case {
        const char* name;
        int32_t currentBefore;
        long long expected;
    } cases[] = {
        {"nothing picked yet", 0, a},
        {"a remembered dive", int32_t(b), b},
        {"a dive that is gone", 9999, a},
    };
    // The call log is cleared per case, so the "UpdateMDIInfo 1" check sees only this reload's
    // calls.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentDiveID = c.currentBefore;
        window.calls.clear();
        ReloadDiveList();
        EXPECT_EQ(CurrentDiveID, c.expected);
        EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), c.expected);
        EXPECT_TRUE(window.calls.contains(QStringLiteral("UpdateMDIInfo 1")));
    }

    // A renumbering moves the number, not the current dive.
    db().execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = LIFETIMEDIVENO + 56"));
    // Every number has been shifted by 56, so b (added as number 2) now holds 58. The reload must
    // still find b by its DIVEID, and the LTD text becomes "#58" followed by b's date as
    // 06/21/2008 and its time 14:05.
    CurrentDiveID = int32_t(b);
    ReloadDiveList();
    EXPECT_EQ(CurrentDiveID, b);
    EXPECT_EQ(LtdComboText, QStringLiteral("#58 06/21/2008 14:05"));
    EXPECT_EQ(window.toolValue[QStringLiteral("LTD")], LtdComboText);
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(58));
}

// The dive's LOCID 4 and SITEID 9 point at the rows inserted just above. The status bar shows
// their names, makes both panes visible, and copies the names into CurrentDive. The model id 6866
// is shown by its model name.
TEST_F(ReloadTest, StatusBarShowsTheDiveAndItsPlaces)
{
    db().execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (4, 'Red Sea')"));
    db().execute(QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (9, 'Thistlegorm')"));
    addDive(12, QStringLiteral("2008/06/21"), QStringLiteral("14:05"),
            {{QStringLiteral("MODELID"), 6866}, {QStringLiteral("LOCID"), 4}, {QStringLiteral("SITEID"), 9}});
    HourFormat = 1;
    ReloadDiveList();
    // The program row is made imperial with 24-hour times on the way.
    EXPECT_EQ(window.statusText[QStringLiteral("LTDN")], QStringLiteral("LTDN#: 12"));
    EXPECT_EQ(window.statusText[QStringLiteral("Date")], QStringLiteral("Date: 06/21/2008"));
    EXPECT_EQ(window.statusText[QStringLiteral("Time")], QStringLiteral("Time: 14:05"));
    EXPECT_EQ(window.statusText[QStringLiteral("Model")], QStringLiteral("Dive computer: SELL IX"));
    EXPECT_EQ(window.statusText[QStringLiteral("Location")], QStringLiteral("Location: Red Sea"));
    EXPECT_TRUE(window.statusVisible[QStringLiteral("Location")]);
    EXPECT_EQ(window.statusText[QStringLiteral("Site")], QStringLiteral("Site: Thistlegorm"));
    EXPECT_TRUE(window.statusVisible[QStringLiteral("Site")]);
    EXPECT_EQ(CurrentDive.LOCATIONNAME, QStringLiteral("Red Sea"));
    EXPECT_EQ(CurrentDive.DIVESITE, QStringLiteral("Thistlegorm"));
}

// The dive's own settings row (imperial, 24-hour) wins over the program row (DIVEID -1). So the
// date is shown month first, the time stays 14:05, and UnitSystem ends as 1 rather than the
// program's value.
TEST_F(ReloadTest, LtdAndStatusBarShowADownloadInItsOwnUnits)
{
    // The program row says metric; the dive was downloaded from a PAVO set to imperial.
    addSettingsRow(-1, 1, 1);
    const long long id = addDive(57, QStringLiteral("2008/06/21"), QStringLiteral("14:05"),
                                 {{QStringLiteral("MODELID"), 6865}, {QStringLiteral("DATATYPE"), 1}});
    addSettingsRow(id, 0, 1);
    ReloadDiveList();
    EXPECT_EQ(LtdComboText, QStringLiteral("#57 06/21/2008 14:05"));
    EXPECT_EQ(window.statusText[QStringLiteral("Date")], QStringLiteral("Date: 06/21/2008"));
    EXPECT_EQ(UnitSystem, 1);
}

// The settings row of the dive being made current decides its units and hour
// format, whatever dive was shown before; a dive entered by hand never gets a
// row of its own.
TEST_F(ReloadTest, UnitsComeFromTheDiveMadeCurrentNotTheOneShownBefore)
{
    // The manual dive has no settings row, so it takes the program row: day-first dates and
    // 12-hour times, as in "21/06/2008 02:05 PM" with UnitSystem 0. The dive added second does
    // have its own row and shows "06/22/2008 15:10" with UnitSystem 1.
    addSettingsRow(-1, 1, 0);   // the program: metric, 12-hour
    const long long manual = addDive(1, QStringLiteral("2008/06/21"), QStringLiteral("14:05"));
    const long long pavo = addDive(2, QStringLiteral("2008/06/22"), QStringLiteral("15:10"),
                                   {{QStringLiteral("MODELID"), 6865}, {QStringLiteral("DATATYPE"), 1}});
    addSettingsRow(pavo, 0, 1);   // the PAVO: imperial, 24-hour

    struct Case {
        const char* name;
        long long current;
        int kindBefore;
        int modelBefore;
        QString ltd;
        uint8_t unitSystem;
    } cases[] = {
        {"manual dive after a PAVO download", manual, 1, 6865, QStringLiteral("#1 21/06/2008 02:05 PM"), 0},
        {"manual dive after another manual dive", manual, 0, 0, QStringLiteral("#1 21/06/2008 02:05 PM"), 0},
        {"PAVO download after a manual dive", pavo, 0, 0, QStringLiteral("#2 06/22/2008 15:10"), 1},
        {"PAVO download after a DL7 import", pavo, 8, 0, QStringLiteral("#2 06/22/2008 15:10"), 1},
    };
    // kindBefore and modelBefore stand for the dive shown before this one; the expected text and
    // units do not vary with them. The count query after each reload checks that showing the
    // manual dive never inserts a DIVE_DC_SETTINGS row for it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CurrentDiveID = int32_t(c.current);
        CurrentDive.CurrentDataType = uint8_t(c.kindBefore);
        CurrentDive.CurrentModelID = c.modelBefore;
        ReloadDiveList();
        EXPECT_EQ(CurrentDiveID, c.current);
        EXPECT_EQ(LtdComboText, c.ltd);
        EXPECT_EQ(UnitSystem, c.unitSystem);
        auto rows = db().openRecordset(
            QStringLiteral("Select COUNT(*) as N from DIVE_DC_SETTINGS where DIVEID = %1").arg(manual));
        EXPECT_EQ(rows->value(QStringLiteral("N")).toInt(), 0);
    }
}

// Without an open log the reload and the procedures it calls fail quietly
// instead of reaching for a database that isn't there.
TEST_F(ReloadTest, NoLogOpen)
{
    // Mark 0 is the value that starts the stored-dive upgrade (see the next test), so the
    // procedures below would have work to do if a log were open.
    addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"), {{QStringLiteral("CUSTDATA5"), 0}});
    ReloadDiveList();
    // The three global recordsets and then the database are dropped, so the second reload runs
    // with no log at all. It must clear the current id to -1, while the procedures called after it
    // throw DaoError.
    DiveListRs.reset();
    WorkRs.reset();
    DiveDcSettingsRs.reset();
    LogDatabase.reset();
    ReloadDiveList();
    EXPECT_EQ(CurrentDiveID, -1);
    EXPECT_THROW(UpdateMaxBottomTime(), dao::DaoError);
    EXPECT_THROW(UpgradeDerivedValues(), dao::DaoError);
    EXPECT_THROW(GetSACRange(QString()), dao::DaoError);
    EXPECT_THROW(RenumberLTDN(), dao::DaoError);
}

// The dive stored with DATATYPE 2 and a Null mark is rewritten to 3 by the reload. Statements
// naming UNITS_OF_MEASUREMENT are the sign that the upgrade ran; the statement log records every
// SQL statement the database executes.
TEST_F(ReloadTest, RepairsOldMarksAndRunsTheStoredDiveUpgradeOnlyWhenNeeded)
{
    const long long old = addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
                                  {{QStringLiteral("DATATYPE"), 2}, {QStringLiteral("CUSTDATA5"), dao::Variant()}});
    addDive(2, QStringLiteral("2008/06/21"), QStringLiteral("09:00"));
    logdbtest::StatementLog log(db());
    ReloadDiveList();
    EXPECT_EQ(testsupport::diveValue(db(), old, QStringLiteral("DATATYPE")), dao::Variant(3));
    EXPECT_TRUE(log.matching(QStringLiteral("UNITS_OF_MEASUREMENT")).isEmpty())
        << "marks 10 and Null start no upgrade";

    // A manual dive with mark 0 starts it at every reload.
    addDive(3, QStringLiteral("2008/06/22"), QStringLiteral("09:00"), {{QStringLiteral("CUSTDATA5"), 0}});
    // The log is cleared so that only the second reload's statements are matched.
    log.statements.clear();
    ReloadDiveList();
    EXPECT_FALSE(log.matching(QStringLiteral("UNITS_OF_MEASUREMENT")).isEmpty());
}

// The custom list SQL filters out dive a, which is current. The reload therefore makes the first
// row of the new list, b, current, and the list holds b and the third dive.
TEST_F(ReloadTest, AQueryWithoutTheCurrentDiveMakesItsFirstRowCurrent)
{
    const long long a = addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"));
    const long long b = addDive(2, QStringLiteral("2008/07/01"), QStringLiteral("09:00"));
    addDive(3, QStringLiteral("2008/07/02"), QStringLiteral("09:00"));
    CurrentDiveID = int32_t(a);
    DiveListSql = QStringLiteral("Select * from DIVEDATA where DIVEDATE >= '2008/07/01' ORDER by LIFETIMEDIVENO ASC");
    ReloadDiveList();
    EXPECT_EQ(CurrentDiveID, b);
    EXPECT_EQ(DiveListRs->recordCount(), 2);
}

// The second reload's SQL names a missing table. The list opened by the first reload stays in
// DiveListRs, and dive a stays current.
TEST_F(ReloadTest, AListThatFailsToOpenKeepsTheOneInUse)
{
    const long long a = addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"));
    ReloadDiveList();
    DiveListSql = QStringLiteral("Select * from NO_SUCH_TABLE");
    ReloadDiveList();
    ASSERT_TRUE(DiveListRs);
    EXPECT_EQ(CurrentDiveID, a);
}

using CurrentDiveTest = LogWithWindow;

// In these cases the mode follows DATATYPE / 16: 17 gives 1 (gauge), 33 gives 2 (free), and 48, 3,
// 1 and 0 give normal. CurrentDataType ends as the repaired value mod 16, so 33 → 1 and 48 → 0.
// For model 6865 the unit items are disabled when that kind is 1 or 3 and enabled when it is 0.
// Models 6866 and 0 enable them in each case here.
TEST_F(CurrentDiveTest, DiveModeAndKindOfRecord)
{
    struct Case {
        int dataType;
        int model;
        bool gauge, free, normal;
        int typeAfter;
        bool unitItemsEnabled;
    } cases[] = {
        {17, 6865, true, false, false, 1, false},
        {33, 6866, false, true, false, 1, true},
        {48, 0, false, false, true, 0, true},
        {2, 6865, false, false, true, 3, false},  // the reload repairs 2 first
        {1, 6865, false, false, true, 1, false},
        {0, 6865, false, false, true, 0, true},
        {1, 6866, false, false, true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataType);
        // The table is emptied per case, so the single new dive is the first row and id 0 selects
        // it.
        db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
        addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
                {{QStringLiteral("DATATYPE"), c.dataType}, {QStringLiteral("MODELID"), c.model}});
        CurrentDiveID = 0;
        ReloadDiveList();
        EXPECT_EQ(CurrentDive.IsGaugeDive, c.gauge);
        EXPECT_EQ(CurrentDive.IsFreeDive, c.free);
        EXPECT_EQ(CurrentDive.IsNormalDive, c.normal);
        EXPECT_EQ(CurrentDive.CurrentDataType, c.typeAfter);
        EXPECT_EQ(CurrentDive.CurrentModelID, c.model);
        EXPECT_EQ(window.toolEnabled[QStringLiteral("Imperial")], c.unitItemsEnabled);
        EXPECT_EQ(window.toolEnabled[QStringLiteral("Metric")], c.unitItemsEnabled);
        EXPECT_EQ(window.toolValue[QStringLiteral("Imperial")], QStringLiteral("1"));
    }
}

TEST_F(CurrentDiveTest, StoredTwoIsLookedUpAsThreeAndEndsAsTwo)
{
    // The reload rewrites 2 as 3, so the row is set to 2 behind its back.
    const long long id = addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
                                 {{QStringLiteral("MODELID"), 6978}, {QStringLiteral("DATATYPE"), 3}});
    addSettingsRow(id, 1, 1);
    ReloadDiveList();
    // The row is changed after the reload and then requeried, so LoadCurrentDive reads kind 2
    // without the reload's repair.
    db().execute(QStringLiteral("UPDATE DIVEDATA SET DATATYPE = 2"));
    DiveListRs->requery();
    // UnitSystem is preset to 1 so that a change to 0 proves the dive's own settings row was read.
    UnitSystem = 1;
    LoadCurrentDive();
    EXPECT_EQ(UnitSystem, 0) << "the dive's own metric row was used";
    EXPECT_EQ(CurrentDive.CurrentDataType, 2);
}

TEST_F(CurrentDiveTest, SampleIntervalOfAnImportedDive)
{
    addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
            {{QStringLiteral("DATATYPE"), 8},
             {QStringLiteral("MODELID"), 2001},
             {QStringLiteral("PSIGROUPIN"), QStringLiteral("Q")},
             {QStringLiteral("PSIGROUPOUT"), QStringLiteral("S")},
             {QStringLiteral("N1"), 20}});
    ReloadDiveList();
    // For this imported dive the sample-rate text is N1 (20) followed by a space and text 749, and
    // the unit items stay enabled.
    EXPECT_EQ(CurrentDive.SampleRateText, QStringLiteral("20 ") + Global_Functions::GetText(749));
    EXPECT_TRUE(window.toolEnabled[QStringLiteral("Imperial")]);
}

// TDEPTH adds sixteenths of a foot to MDEPTH: 100 + 8/16 = 100.5. The second dive has no TDEPTH,
// so its maximum depth comes out Null.
TEST_F(CurrentDiveTest, MaximumDepthWithSixteenths)
{
    addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
            {{QStringLiteral("MDEPTH"), 100}, {QStringLiteral("TDEPTH"), 8}});
    addDive(2, QStringLiteral("2008/06/21"), QStringLiteral("09:00"), {{QStringLiteral("MDEPTH"), 100}});
    ReloadDiveList();
    EXPECT_DOUBLE_EQ(CurrentDive.MaxDepthFt.toDouble(), 100.5);
    // Moving the list and calling LoadCurrentDive directly loads the next row without a reload.
    DiveListRs->moveNext();
    LoadCurrentDive();
    EXPECT_TRUE(CurrentDive.MaxDepthFt.isNull());
}

// Every column is filled on the first dive and left Null on the second. Loading the second must
// clear each field rather than keep the first dive's value: text becomes empty, TEMP and SPSI
// become Null variants, and the numeric fields become 0.
TEST_F(CurrentDiveTest, NullColumnsNeverShowTheDiveLoadedBefore)
{
    db().execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (4, 'Red Sea')"));
    addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
            {{QStringLiteral("MEMO"), QStringLiteral("Mantas")},
             {QStringLiteral("TEMP"), 80},
             {QStringLiteral("SPSI"), 3000},
             {QStringLiteral("AVGDEPTH"), 42.5},
             {QStringLiteral("TID1"), 77},
             {QStringLiteral("BTIME"), 45},
             {QStringLiteral("LOCID"), 4}});
    addDive(2, QStringLiteral("2008/06/21"), QStringLiteral("09:00"), {{QStringLiteral("LOCID"), 12}});
    ReloadDiveList();
    ASSERT_EQ(CurrentDive.MEMO, QStringLiteral("Mantas"));
    ASSERT_EQ(CurrentDive.LOCATIONNAME, QStringLiteral("Red Sea"));

    DiveListRs->moveNext();
    LoadCurrentDive();
    EXPECT_EQ(CurrentDive.MEMO, QString());
    EXPECT_TRUE(CurrentDive.TEMP.isNull());
    EXPECT_TRUE(CurrentDive.SPSI.isNull());
    EXPECT_EQ(CurrentDive.AVGDEPTH, 0.0f);
    EXPECT_EQ(CurrentDive.TID1, 0);
    EXPECT_EQ(CurrentDive.BottomMinutes, 0);
    EXPECT_EQ(CurrentDive.LOCATIONNAME, QString()) << "LOCID 12 has no row";
}

TEST_F(CurrentDiveTest, WithoutACurrentRowTheFieldsKeepTheirValues)
{
    addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"),
            {{QStringLiteral("MEMO"), QStringLiteral("Mantas")}, {QStringLiteral("DATATYPE"), 17}});
    ReloadDiveList();
    db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
    // After every dive is deleted, the reload finds no row. LoadCurrentDive then has nothing to
    // read and leaves all fields as loaded from dive 1 (DATATYPE 17).
    ReloadDiveList();
    ASSERT_EQ(CurrentDiveID, -1);
    LoadCurrentDive();
    EXPECT_EQ(CurrentDive.MEMO, QStringLiteral("Mantas"));
    EXPECT_TRUE(CurrentDive.IsNormalDive) << "mode follows the kind held (1)";
}

// The second dive's MODELID is Null, so CurrentModelID must become 0 rather than stay at 6866.
// Applying UnitSystem 0 must still write the program settings row, giving UNITS 1 for DIVEID -1.
TEST_F(CurrentDiveTest, ADiveWithoutAModelStillTakesAUnitSwitch)
{
    addDive(1, QStringLiteral("2008/06/20"), QStringLiteral("09:00"), {{QStringLiteral("MODELID"), 6866}});
    addDive(2, QStringLiteral("2008/06/21"), QStringLiteral("09:00"), {{QStringLiteral("MODELID"), dao::Variant()}});
    ReloadDiveList();
    DiveListRs->moveNext();
    LoadCurrentDive();
    EXPECT_EQ(CurrentDive.CurrentModelID, 0) << "neither the dive before's model nor 'no dive'";

    UnitSystem = 0;
    MDI_Module::ApplyUnits();
    EXPECT_EQ(db().scalar(QStringLiteral("Select UNITS from DIVE_DC_SETTINGS where DIVEID = -1")), dao::Variant(1));
}

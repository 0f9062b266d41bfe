// Loading, checking and saving dives of every origin, mode and model, in
// imperial and metric display and under a comma locale: a dive loaded and
// saved without an edit keeps its row, a second load writes nothing, and
// nothing of one dive reaches the next.
#include "tests/dive/DiveTestSupport.h"

using namespace divetest;

namespace {

// Dives of every kind the editor meets; own-model downloads carry settings
// rows in the units of the pass.
std::vector<DiveSpec> EveryKind(int units)
{
    // Twelve dives that between them cover hand-entered rows of kinds 0, 16 and 32, downloads of
    // several models (the ones given `units` also get settings rows in that code), a kind-2 row, a
    // kind-8 row, and a last hand-entered row with no columns set.
    return {
        {0, 0, {{"MDEPTH", 100}, {"TDEPTH", 8}, {"AVGDEPTH", 40.5}, {"TEMP", 76}, {"MINIMUM", 70}, {"BTIME", 42},
                {"SPSI", 3000}, {"EPSI", 500}, {"FO2", 32}, {"MEMO", "notes"}, {"DIVENO", 2}, {"STIME", "01:30"},
                {"VIOLATION", 0}, {"DECOMDIVE", 0}}},
        {0, 16, {{"BTIME", 30}, {"MDEPTH", 60}, {"TDEPTH", 0}, {"FO2", 20}, {"GAUGEDIVE", -1}}},
        {0, 32, {{"BTIME", 1}, {"MDEPTH", 30}, {"TDEPTH", 3}, {"AVGDEPTH", 12.25}}},
        {6865, 1, {{"BTIME", 42}, {"MDEPTH", 80}, {"TDEPTH", 4}, {"AVGDEPTH", 40.5}, {"AVGDEPTH1", 0}, {"TEMP", 58.1},
                   {"MINIMUM", 55}, {"FO2", 20}, {"DIVENO", 1}, {"MODELSERNO", 1234}, {"SNAPSHOT", 1}}, units},
        {6787, 17, {{"BTIME", 50}, {"MDEPTH", 350}, {"TDEPTH", 0}, {"TEMP", 80.6}}, units},
        {6865, 33, {{"BTIME", 1}, {"CUSTDATA3", 25}, {"MDEPTH", 40}, {"TDEPTH", 0}}, units},
        {6979, 3, {{"BTIME", 45}, {"MDEPTH", 99}, {"TDEPTH", 15}, {"FO2", 32}, {"FO2GAS2", 50}, {"FO2GAS3", 100},
                   {"BTIME1", 1530}, {"BTIME2", 600}, {"BTIME3", 300}, {"AVGDEPTH1", 50.5}, {"AVGDEPTH2", 20},
                   {"AVGDEPTH3", 10}, {"SPSI", 3000}, {"EPSI", 1200}, {"SPSI2", 3100}, {"EPSI2", 2000},
                   {"SPSI3", 2900}, {"EPSI3", 2500}, {"TID1", 1234}, {"TID2", 0}, {"TANK1ON", -1}, {"TANK2ON", -1},
                   {"TANK3ON", 0}, {"TEMP", 72.3}}, units},
        {6866, 2, {{"BTIME", 38}, {"MDEPTH", 70}, {"TDEPTH", 0}, {"FO2", 21}, {"BTIME1", 1500}, {"SPSI", 2900},
                   {"EPSI", 900}}, units},
        {6978, 1, {{"BTIME", 40}, {"MDEPTH", 66}, {"TDEPTH", 0}, {"FO2", 28}, {"FO2GAS2", 40}, {"BTIME2", 900},
                   {"AVGDEPTH2", 20}, {"BTIME1", 0}, {"AVGDEPTH", 33}}, units},
        {6865, 8, {{"BTIME", 35}, {"MDEPTH", 50}, {"TDEPTH", 0}, {"PSIGROUPIN", "Q"}, {"PSIGROUPOUT", "S"}, {"N1", 20}},
         units},
        {6766, 1, {{"BTIME", 33}, {"MDEPTH", 45}, {"TDEPTH", 2}, {"FO2", 32}, {"TEMP", 68}}},
        // A dive entered by hand whose columns are mostly missing.
        {0, 0, {}},
    };
}

// One run of the load, check and save loop; `name` only labels the run in the trace.
struct Pass {
    const char* name;
    int units;      // device unit code of the settings rows
    bool comma;     // a locale that writes numbers with a comma
};

} // namespace

TEST_F(DiveEditorTest, LoadCheckSaveKeepsEveryRowAndASecondLoadWritesNothing)
{
    // The comma pass comes last, so the German default locale it sets cannot reach an earlier pass
    // of this loop.
    const Pass passes[] = {{"imperial", 0, false}, {"metric", 1, false}, {"metric, comma locale", 1, true}};
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        // Each pass calls SetUp again and writes its dives with StartWith, so no row of one pass
        // reaches the next.
        SetUp();
        if (pass.comma)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const std::vector<DiveSpec> dives = EveryKind(pass.units);
        const auto ids = StartWith(dives, pass.units);
        DiveFrm* editor = OpenEditor(0);
        ASSERT_NE(editor, nullptr);
        DiveFrm* e_ = editor;
        // One editor serves every dive: ShowDive reloads it in place, so each step also checks
        // that the previous dive left nothing behind.
        for (size_t i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(QStringLiteral("dive %1 (model %2, DATATYPE %3)")
                             .arg(i)
                             .arg(dives[i].model)
                             .arg(dives[i].type)
                             .toStdString());
            if (dives[i].type == 2) {
                // Opening the log repaired the obsolete kind; a row stored
                // with it later is repaired by the first check.
                EXPECT_EQ(Column(ids[i], "DATATYPE"), dao::Variant(3));
                // DATATYPE 2 is stored again behind the log's back, so the check run by the next
                // ShowDive has a kind 2 to repair.
                LogDatabase->execute(QStringLiteral("Update DIVEDATA set DATATYPE = 2 where DIVEID = ?"), {ids[i]});
            }
            ShowDive(int(i));
            if (dives[i].type == 2) {
                // After repairing the kind, the form is in state 2 with box 2 ticked and enabled,
                // yet Dive_IsAnyChange reports no edit, and the row already holds 3 again.
                EXPECT_EQ(DiveFormState, 2);
                EXPECT_TRUE(e_->DataType_Check(2)->isChecked());
                EXPECT_TRUE(e_->DataType_Check(2)->isEnabled());
                EXPECT_FALSE(editor->Dive_IsAnyChange());
                EXPECT_EQ(Column(ids[i], "DATATYPE"), dao::Variant(3));
            }
            // The row as the fixture wrote it, with what the load itself
            // writes: a one-tank dive's tank-1 time and depth completed from
            // its totals (and the obsolete kind, which the check repaired
            // above).
            Row expected = Written.at(ids[i]);
            if (dives[i].type == 2)
                expected["DATATYPE"] = 3;
            // Models 6979 and 6866 and every kind-8 row count as three-tank dives; the load
            // completes nothing for them, so `expected` stays as written.
            const bool threeTanks = dives[i].model == 6979 || dives[i].model == 6866 || dives[i].type == 8;
            if (!threeTanks) {
                const dao::Variant btime = expected["BTIME"], btime1 = expected["BTIME1"];
                // A missing BTIME1, or a zero one when BTIME is positive, becomes BTIME in
                // seconds. For example, BTIME 42 gives 2520, and the 6978 dive's BTIME 40 with
                // BTIME1 0 gives 2400.
                if (btime.isNumber() && (btime1.isNull() || (btime1.toDouble() == 0 && btime.toDouble() > 0)))
                    expected["BTIME1"] = btime.toLongLong() * 60;
                const dao::Variant avg = expected["AVGDEPTH"], avg1 = expected["AVGDEPTH1"];
                // AVGDEPTH1 is copied from AVGDEPTH under the same rule: AVGDEPTH 40.5 with
                // AVGDEPTH1 0 gives 40.5, and AVGDEPTH 33 with no AVGDEPTH1 gives 33.
                if (avg.isNumber() && (avg1.isNull() || (avg1.toDouble() == 0 && avg.toDouble() > 0)))
                    expected["AVGDEPTH1"] = avg;
            }
            // Differences lists each column that differs, as "COLUMN: old -> new"; an empty list
            // means the row matches cell for cell.
            EXPECT_EQ(Differences(expected, RowOf(ids[i])), QStringList()) << "the load wrote";
            // The form is put in state 2 by hand before the save is asked for. Dive_IsAnyChange
            // must still report no edit and must not move the state to 3.
            DiveFormState = 2;
            EXPECT_FALSE(editor->Dive_IsAnyChange());
            EXPECT_NE(DiveFormState, 3);
            // A save with nothing edited must write back exactly the row the load left.
            editor->DIVE_Update_DiveData();
            EXPECT_EQ(Differences(expected, RowOf(ids[i])), QStringList()) << "the save wrote";
            ShowDive(int(i));
            EXPECT_EQ(Differences(expected, RowOf(ids[i])), QStringList()) << "a second load wrote";
            // No message box may be raised by any load, check or save of the pass.
            EXPECT_TRUE(msgbox::asked().isEmpty()) << Prompts().join(u'|').toStdString();
        }
    }
}

TEST_F(DiveEditorTest, ShowsTheDiveInItsUnits)
{
    struct Case {
        const char* name;
        int units;
        bool comma;
        const char* depth;
        const char* temp;
        const char* start;
        const char* end;
    };
    const Case cases[] = {
        {"imperial", 0, false, "100.5", "76", "3000", "500"},
        {"metric", 1, false, "31", "24.4", "206.8", "34.4"},
        {"comma", 1, true, "31", "24,4", "206,8", "34,4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.comma)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // MDEPTH 100 with TDEPTH 8 sixteenths is 100.5 ft. 76 F is 24.44 C and shows as 24.4. 3000
        // psi is 206.84 bar and shows as 206.8. 500 psi is 34.47 bar and shows as 34.4, so the
        // tenth is cut, not rounded.
        StartWith({{6865, 1, {{"MDEPTH", 100}, {"TDEPTH", 8}, {"TEMP", 76}, {"SPSI", 3000}, {"EPSI", 500},
                              {"BTIME", 42}, {"AVGDEPTH", 40.5}},
                    c.units}});
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Text3(3)->text(), QString::fromLatin1(c.depth));
        EXPECT_EQ(e->Text3(22)->text(), QString::fromLatin1(c.temp));
        EXPECT_EQ(e->Text3(6)->text(), QString::fromLatin1(c.start));
        EXPECT_EQ(e->Text3(7)->text(), QString::fromLatin1(c.end));
        EXPECT_EQ(e->Text3(28)->text(), QStringLiteral("42"));
        // The device unit code and UnitSystem run opposite ways: settings code 1 leaves UnitSystem
        // 0, and code 0 leaves 1.
        EXPECT_EQ(UnitSystem, c.units == 1 ? 0 : 1);
    }
}

TEST_F(DiveEditorTest, LoadEdgeCases)
{
    const auto ids = StartWith({
        {6865, 1, {{"BTIME", 42}, {"AVGDEPTH", 40.5}, {"AVGDEPTH1", 0}, {"MDEPTH", 330}}, 0},
        {6865, 33, {{"BTIME", 1}, {"CUSTDATA3", 25}}, 0},
        {0, 32, {{"BTIME", 1}}},
        {6979, 1, {{"BTIME1", 1530}, {"BTIME2", 1500}, {"FO2", 32}, {"FO2GAS2", 50}, {"FO2GAS3", 100}, {"TID1", 1234},
                   {"TANK1ON", 0}, {"TANK2ON", -1}}, 0},
        {6787, 17, {{"MDEPTH", 350}}, 0},
        {0, 0, {{"DIVETIME", "13:05"}, {"BTIME", 70}}},
    }, 0, 0);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // A one-tank dive is completed from its totals, in the row.
    EXPECT_EQ(Column(ids[0], "BTIME1"), dao::Variant(2520));
    EXPECT_EQ(Column(ids[0], "AVGDEPTH1").toDouble(), 40.5);
    EXPECT_EQ(e->Text3(28)->text(), QStringLiteral("42"));
    // An MDEPTH of 330 shows "---" in both depth boxes rather than a figure.
    EXPECT_EQ(e->Text3(3)->text(), QStringLiteral("---"));
    EXPECT_EQ(e->Text3(4)->text(), QStringLiteral("---"));

    ShowDive(1);
    EXPECT_EQ(e->Text3(11)->text(), QStringLiteral("85"));
    EXPECT_EQ(e->Text3(12)->text(), T(749));
    EXPECT_TRUE(e->SmartTab2()->isHidden());
    EXPECT_FALSE(e->Frame1()->isHidden());

    ShowDive(2);
    EXPECT_EQ(e->Text3(11)->text(), QStringLiteral("1"));
    EXPECT_EQ(e->Text3(12)->text(), QStringLiteral("min."));

    ShowDive(3);
    // BTIME1 1530 s is 25.5 minutes, shown with its half. BTIME2 1500 s is a whole 25.
    EXPECT_EQ(e->Text3(28)->text(), QStringLiteral("25.5"));
    EXPECT_EQ(e->Text3(15)->text(), QStringLiteral("25"));
    // The gas combos sit at FO2 minus 20: 32 gives 12, 50 gives 30 and 100 gives 80.
    EXPECT_EQ(e->Combo1(0)->currentIndex(), 12);
    EXPECT_EQ(e->Combo1(2)->currentIndex(), 30);
    EXPECT_EQ(e->Combo1(3)->currentIndex(), 80);
    // TID1 1234 shows padded to six digits; the missing TID2 shows an empty box.
    EXPECT_EQ(e->TIDTxt(0)->text(), QStringLiteral("001234"));
    EXPECT_EQ(e->TIDTxt(1)->text(), QString());
    EXPECT_FALSE(e->TankCheck(2, 0)->isChecked());
    EXPECT_TRUE(e->TankCheck(2, 1)->isChecked());

    ShowDive(4);
    EXPECT_EQ(e->Text3(3)->text(), QStringLiteral("350.0"));

    // 12-hour times.
    ShowDive(5);
    // DIVETIME "13:05" shows as 01:05 PM. Adding BTIME 70 minutes gives 14:15, which shows as
    // 02:15 PM.
    EXPECT_EQ(e->Masked1(1)->text(), QStringLiteral("01:05"));
    EXPECT_EQ(e->AMPM_Opt(0)->currentText(), QStringLiteral("PM"));
    EXPECT_EQ(e->Text3(2)->text(), QStringLiteral("02:15"));
    EXPECT_EQ(e->AMPM_Opt(1)->currentText(), QStringLiteral("PM"));
    EXPECT_TRUE(e->DataType_Check(0)->isChecked());
    EXPECT_TRUE(e->Normal_Check()->isChecked());
    EXPECT_FALSE(e->Text3(11)->isReadOnly());
}

TEST_F(DiveEditorTest, TheNextDiveHoldsNothingOfTheDiveShownBefore)
{
    // Dive A has every tank value; dive B (a one-tank watch dive) has few.
    const auto ids = StartWith({
        {6979, 3, {{"BTIME", 45}, {"MDEPTH", 99}, {"TDEPTH", 15}, {"FO2", 32}, {"FO2GAS2", 50}, {"FO2GAS3", 100},
                   {"BTIME1", 1530}, {"BTIME2", 600}, {"BTIME3", 300}, {"AVGDEPTH1", 50.5}, {"AVGDEPTH2", 20},
                   {"AVGDEPTH3", 10}, {"SPSI", 3000}, {"EPSI", 1200}, {"SPSI2", 3100}, {"EPSI2", 2000},
                   {"SPSI3", 2900}, {"EPSI3", 2500}, {"TID1", 1234}, {"TID2", 777}, {"TANK1ON", -1},
                   {"TANK2ON", -1}, {"TANK3ON", -1}, {"TEMP", 72.3}, {"MEMO", "dive A"}, {"AIRCONSUMP2", 0.7},
                   {"AIRCONSUMP3", 0.9}, {"DIVENO", 3}, {"STIME", "02:00"}}, 0},
        {6865, 1, {{"BTIME", 42}}, 0},
        {0, 0, {}},
    });
    // Each pass reopens the editor on dive A, so both B dives follow the same unsaved edits.
    for (int b : {1, 2}) {
        SCOPED_TRACE(b);
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        // Dive A is edited on screen, then the diver moves on without saving.
        Type(e->Text3(16), QStringLiteral("3050"));
        Type(e->Text3(15), QStringLiteral("12"));
        e->Combo1(2)->setCurrentIndex(5);
        // The unsaved edits to A's pressures, tank time and gas combo must not leak into dive B
        // when it loads.
        ShowDive(b);
        const Row before = RowOf(ids[size_t(b)]);
        // Dive B: only its notes change.
        e->MemoTxt()->setPlainText(QStringLiteral("dive B"));
        DiveFormState = 2;
        // Typing into the memo box alone is enough for Dive_IsAnyChange to report an edit.
        EXPECT_TRUE(e->Dive_IsAnyChange());
        e->DIVE_Update_DiveData();
        QStringList diff = Differences(before, RowOf(ids[size_t(b)]));
        // The save changes MEMO and nothing else; a memo that was absent shows as "Null" in the
        // difference.
        EXPECT_EQ(diff, QStringList({QStringLiteral("MEMO: %1 -> dive B").arg(before.at("MEMO").toStringOr("Null"))}));
    }
}

TEST_F(DiveEditorTest, AMissingTemperatureShowsEmptyAndStaysMissing)
{
    // A metric dive with a MINIMUM but no TEMP, so the temperature box loads empty.
    const auto ids = StartWith({{0, 0, {{"MINIMUM", 50}}}}, 1);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text3(22)->text(), QString());
    Type(e->Text3(1), QStringLiteral("4"));
    EXPECT_TRUE(e->Dive_IsAnyChange());
    // Saving a change to the dive number leaves TEMP null and MINIMUM as stored, because the empty
    // box is not taken as a typed zero.
    e->DIVE_Update_DiveData();
    EXPECT_TRUE(Column(ids[0], "TEMP").isNull());
    EXPECT_EQ(Column(ids[0], "MINIMUM"), dao::Variant(50));
    EXPECT_EQ(Column(ids[0], "DIVENO"), dao::Variant(4));
    // Typed later, it is kept: 20 C.
    Type(e->Text3(22), QStringLiteral("20"));
    EXPECT_TRUE(e->Dive_IsAnyChange());
    e->DIVE_Update_DiveData();
    // A later typed 20 C is stored as 68 F, written into both TEMP and MINIMUM.
    EXPECT_EQ(Column(ids[0], "TEMP").toDouble(), 68.0);
    EXPECT_EQ(Column(ids[0], "MINIMUM").toDouble(), 68.0);
}

TEST_F(DiveEditorTest, TheCloseRemembersThePageAndWritesBackThePlaces)
{
    SetReg(QStringLiteral("LastLocation"), QStringLiteral("0"));
    SetReg(QStringLiteral("LastDiveSite"), QStringLiteral("17"));
    StartWith({{0, 0, {}}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // These keys are removed after the editor has opened, so any value found later was written
    // when the view closed.
    for (const char* name : {"LastLocation", "LastDiveSite", "DiveT1"})
        registry::remove(registry::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey, QString::fromLatin1(name));
    e->SmartTab1()->setCurrentIndex(1);
    Click(QStringLiteral("Personal"));
    // Closing with page index 1 stores DiveT1 as "2". LastDiveSite is written back as the editor
    // read it, and LastLocation is not written at all.
    EXPECT_EQ(Reg(QStringLiteral("DiveT1")), QStringLiteral("2"));
    EXPECT_EQ(Reg(QStringLiteral("LastDiveSite")), QStringLiteral("17"));
    EXPECT_EQ(Reg(QStringLiteral("LastLocation")), Global_Functions::NotFound);
    // The next opening starts on the photos page.
    e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // The next opening reads DiveT1 and starts on page index 1.
    EXPECT_EQ(e->SmartTab1()->currentIndex(), 1);
}

// What the diver types, key by key, and what the change check and the save
// make of it: the stored columns, the messages of refused values, the state
// the editor is left in.
#include "tests/dive/DiveTestSupport.h"

#include "tests/support/MaskedTyping.h"

#include <functional>

using namespace divetest;
using testsupport::typeMasked;

namespace {

const Columns kManual = {{"MDEPTH", 100}, {"TDEPTH", 0}, {"TEMP", 76}, {"SPSI", 3000}, {"EPSI", 500},
                         {"BTIME", 40},   {"FO2", 32},   {"STIME", "01:00"}, {"DIVENO", 1}};

struct Entry {
    const char* name;
    int units;          // program unit code: 0 imperial, 1 metric
    int hour;           // program hour code: 0 12-hour, 1 24-hour
    bool comma;
    std::function<void(DiveFrm*)> type;
    bool changed;       // what the check answers
    int message;        // the text shown, 0 for none
    bool refused;       // the check refused a value (DiveFormState 3)
    const char* column; // checked after the save ("" for none)
    dao::Variant value;
};

} // namespace

TEST_F(DiveEditorTest, KeyEntriesReachTheRowOrAreRefused)
{
    const Entry entries[] = {
        {"temperature, comma locale", 1, 1, true, [](DiveFrm* e) { Type(e->Text3(22), "24,5"); }, true, 0, false, "TEMP",
         double(Global_Functions::CelsiusToFahrenheit(24.5))},
        {"temperature, a letter is refused", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(22), "7a5"); }, true, 0, false,
         "TEMP", 75},
        {"temperature, a second point is refused", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(22), "7.2.5"); }, true,
         0, false, "TEMP", 7.25},
        {"temperature, no minus sign", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(22), "-4"); }, true, 0, false, "TEMP", 4},
        {"start pressure cut to one decimal", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(6), "3000.04"); }, false, 0,
         false, "SPSI", 3000},
        {"end pressure as read", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(7), "500.04"); }, true, 0, false, "EPSI",
         500.04},
        {"pressure above 32700 psi", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(6), "32701"); }, false, 466, false, "SPSI",
         3000},
        {"pressure above 2289 bar", 1, 1, false, [](DiveFrm* e) { Type(e->Text3(16), "2290"); }, false, 465, false, "SPSI2",
         dao::Variant()},
        {"metric depth", 1, 1, false, [](DiveFrm* e) { Type(e->Text3(3), "31"); }, true, 0, false, "MDEPTH", 101},
        // 101.70 ft: the nearest sixteenth that lists show as 31.0 m, not 30.9.
        {"metric depth, its sixteenths", 1, 1, false, [](DiveFrm* e) { Type(e->Text3(3), "31"); }, true, 0, false, "TDEPTH",
         12},
        {"date of a February that has 28 days", 0, 1, false,
         [](DiveFrm* e) { typeMasked(e->Masked1(0), "02292009"); }, false, 357, true, "DIVEDATE", "2009/03/01"},
        {"date, day first in metric", 1, 1, false, [](DiveFrm* e) { typeMasked(e->Masked1(0), "13012008"); }, true, 0,
         false, "DIVEDATE", "2008/01/13"},
        {"date, month 13", 0, 1, false, [](DiveFrm* e) { typeMasked(e->Masked1(0), "13012008"); }, false, 361,
         true, "DIVEDATE", "2009/03/01"},
        {"twelve-hour 00:30 AM is half past midnight", 0, 0, false,
         [](DiveFrm* e) {
             typeMasked(e->Masked1(1), "0030");
             e->AMPM_Opt(0)->setCurrentIndex(0);
         },
         true, 0, false, "DIVETIME", "00:30"},
        {"twenty-four-hour entry", 0, 1, false, [](DiveFrm* e) { typeMasked(e->Masked1(1), "2340"); }, true, 0,
         false, "DIVETIME", "23:40"},
        {"entry time hour 25", 0, 1, false, [](DiveFrm* e) { typeMasked(e->Masked1(1), "2540"); }, false, 726,
         true, "DIVETIME", "10:00"},
        {"surface interval 10:60", 0, 1, false, [](DiveFrm* e) { typeMasked(e->Masked1(2), "1060"); }, true, 0, false, "STIME",
         "10:00"},
        {"surface interval 30:15", 0, 1, false, [](DiveFrm* e) { typeMasked(e->Masked1(2), "3015"); }, true, 0, false, "STIME",
         "23:15"},
        {"bottom time", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(11), "55"); }, true, 0, false, "BTIME", 55},
        {"dive number above 127", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(1), "200"); }, false, 694, false, "DIVENO", 1},
        {"nitrox back to air", 0, 1, false,
         [](DiveFrm* e) {
             e->Combo1(0)->setCurrentIndex(0);
             DiveFormState = 2;
         },
         true, 0, false, "FO2", 20},
        {"serial number", 0, 1, false, [](DiveFrm* e) { Type(e->Text3(10), "4321"); }, true, 0, false, "MODELSERNO", 4321},
    };
    for (const Entry& c : entries) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.comma)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto ids = StartWith({{0, 0, kManual}}, c.units, c.hour);
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        msgbox::clear();
        c.type(e);
        const bool changed = e->Dive_IsAnyChange();
        QStringList shown = Prompts();
        if (c.message)
            EXPECT_EQ(shown.value(0), T(c.message));
        else
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        EXPECT_EQ(changed, c.changed);
        if (!c.refused) {
            EXPECT_NE(DiveFormState, 3);
            e->DIVE_Update_DiveData();
        } else {
            EXPECT_EQ(DiveFormState, 3);
            // A value still refused saves nothing and keeps the diver on it;
            // a date is back at the last good one and no longer holds the
            // save of the rest.
            e->DIVE_Update_DiveData();
            EXPECT_EQ(DiveFormState == 3, QString::fromLatin1(c.column) != QLatin1String("DIVEDATE"));
        }
        const dao::Variant stored = Column(ids[0], c.column);
        if (c.value.isNull())
            EXPECT_TRUE(stored.isNull()) << stored.toString().toStdString();
        else if (c.value.type() == dao::Variant::Type::Text)
            EXPECT_EQ(stored.toStringOr("Null"), c.value.toString());
        else
            EXPECT_NEAR(stored.toDoubleOr(-999), c.value.toDouble(), 1e-4);
    }
}

TEST_F(DiveEditorTest, AnUntouchedMetricTemperatureGoesBackAsStored)
{
    // 76 F shows as 24.4 C; a save of other edits must not store 75.92.
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma);
        SetUp();
        if (comma)
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const auto ids = StartWith({{0, 0, kManual}}, 1);
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Text3(22)->text(), comma ? QStringLiteral("24,4") : QStringLiteral("24.4"));
        Type(e->Text3(1), "3");
        EXPECT_TRUE(e->Dive_IsAnyChange());
        e->DIVE_Update_DiveData();
        EXPECT_EQ(Column(ids[0], "TEMP").toDouble(), 76.0);
        EXPECT_EQ(Column(ids[0], "SPSI").toDouble(), 3000.0);
        EXPECT_EQ(Column(ids[0], "MDEPTH"), dao::Variant(100));
        // Typed again as shown: still no change.
        Type(e->Text3(22), comma ? "24,4" : "24.4");
        EXPECT_FALSE(e->Dive_IsAnyChange());
    }
}

TEST_F(DiveEditorTest, ARefusedEntryTimeKeepsTheDivesOtherEdits)
{
    const auto ids = StartWith({{0, 0, kManual}}, 0, 1);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    Type(e->Text3(1), "5");
    typeMasked(e->Masked1(1), "2599");
    // Leaving the box refuses the time and puts the stored one back.
    e->Text3(22)->setFocus();
    e->Masked1(1)->setFocus();
    QApplication::setActiveWindow(window.get());
    QFocusEvent out(QEvent::FocusOut);
    QCoreApplication::sendEvent(e->Masked1(1), &out);
    EXPECT_EQ(e->Masked1(1)->text(), QStringLiteral("10:00"));
    EXPECT_EQ(DiveFormState, 2);
    EXPECT_TRUE(e->Dive_IsAnyChange());
    e->DIVE_Update_DiveData();
    EXPECT_EQ(Column(ids[0], "DIVENO"), dao::Variant(5));
}

TEST_F(DiveEditorTest, ASaveWithoutACheckRunsTheCheckFirst)
{
    const auto ids = StartWith({{0, 0, kManual}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    Type(e->Text3(3), "120");
    Type(e->Text3(6), "2800");
    typeMasked(e->Masked1(2), "0215");
    e->DIVE_Update_DiveData();
    EXPECT_EQ(Column(ids[0], "MDEPTH"), dao::Variant(120));
    EXPECT_EQ(Column(ids[0], "SPSI").toDouble(), 2800.0);
    EXPECT_EQ(Column(ids[0], "STIME").toString(), QStringLiteral("02:15"));
    EXPECT_EQ(DiveFormState, 0);

    // A value the check refuses: nothing is saved, the state stays 3.
    e->Text3(6)->setText(QStringLiteral("40000"));
    Type(e->Text3(3), "130");
    msgbox::clear();
    e->DIVE_Update_DiveData();
    EXPECT_EQ(DiveFormState, 3);
    EXPECT_EQ(Column(ids[0], "MDEPTH"), dao::Variant(120));
}

TEST_F(DiveEditorTest, ModeAndStatusBoxes)
{
    const auto ids = StartWith({{0, 0, kManual}, {6865, 1, {}, 0}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // A click on the ticked mode box keeps it ticked.
    e->Normal_Check()->click();
    EXPECT_TRUE(e->Normal_Check()->isChecked());
    EXPECT_FALSE(e->Gauge_Check()->isChecked());
    EXPECT_FALSE(e->Free_Check()->isChecked());
    // Free, then gauge: the tank tabs come back and the blank panel goes.
    e->Free_Check()->click();
    EXPECT_TRUE(e->SmartTab2()->isHidden());
    EXPECT_FALSE(e->Frame1()->isHidden());
    e->Gauge_Check()->click();
    EXPECT_FALSE(e->SmartTab2()->isHidden());
    EXPECT_TRUE(e->Frame1()->isHidden());
    EXPECT_FALSE(e->Deco_Check()->isChecked());
    // The kind of record can't be changed.
    e->DataType_Check(0)->click();
    EXPECT_TRUE(e->DataType_Check(0)->isChecked());
    EXPECT_TRUE(e->Dive_IsAnyChange());
    e->DIVE_Update_DiveData();
    EXPECT_EQ(Column(ids[0], "DATATYPE"), dao::Variant(16));

    // A downloaded dive's boxes stay as they are.
    ShowDive(1);
    e->Gauge_Check()->click();
    e->Viol_Check()->click();
    EXPECT_FALSE(e->Gauge_Check()->isChecked());
    EXPECT_FALSE(e->Viol_Check()->isChecked());
    EXPECT_EQ(DiveFormState, 0);
}

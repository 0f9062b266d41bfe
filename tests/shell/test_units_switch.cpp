// The display units switch on the real main window: refused while a dive of
// a model with fixed units is current, the edits waiting in the Dive view
// left there unsaved; otherwise the Dive view's edits are saved first,
// without a question, as is what the Location or Gear view holds, in the
// units it was typed in, and the same dive is shown again in the new units.
#include "tests/shell/ShellFixture.h"

#include "dive/DiveFrm.h"
#include "places/GearFrm.h"
#include "places/LocationFrm.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

namespace {

// The program's own units as stored in the log (device code: 0 imperial, 1 metric).
int StoredProgramUnits()
{
    return LogDatabase->scalar(QStringLiteral("Select UNITS from DIVE_DC_SETTINGS where DIVEID = -1")).toInt();
}

void TypeInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
}

} // namespace

TEST_F(ShellTest, TheUnitsSwitchIsRefusedWhileADiveOfAFixedUnitModelIsCurrent)
{
    // A downloaded dive shows in its dive computer's own units, which its
    // load brings back whatever was switched: the refusal shows in the edits
    // the Dive view holds, which a switch would have saved unasked.
    const struct {
        int model;
        int units;         // device code of the dive's (and the program's) units: 0 imperial, 1 metric
        const char* key;   // the other units
    } cases[] = {
        {6865, 0, "Metric"}, {6865, 1, "Imperial"}, {6787, 0, "Metric"}, {6787, 1, "Imperial"},
    };
    const QString typed = QStringLiteral("Strong surge at the entry");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.model) + " " + c.key);
        SetUp();
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        const auto ids = MakeLog(path, 2);
        {
            auto db = dao::Database::open(path);
            db->execute(QStringLiteral("UPDATE DIVEDATA SET MODELID = ?, MODELSERNO = 1, DATATYPE = 1 WHERE DIVEID = ?"),
                        {c.model, ids[0]});
            db->execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) VALUES (?, ?, 1)"),
                        {ids[0], c.units});
            db->execute(QStringLiteral("DELETE FROM DIVE_DC_SETTINGS WHERE DIVEID = -1"));
            db->execute(QStringLiteral("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) VALUES (-1, ?, 1)"), {c.units});
            db->close();
        }
        SetReg(QStringLiteral("LastDiveLog"), path);
        ASSERT_TRUE(Start());
        Click(QStringLiteral("Dive"));
        window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
        ASSERT_EQ(CurrentDiveID, ids[0]);
        ASSERT_EQ(CurrentDive.CurrentModelID, c.model);
        const int units = c.units == 0 ? 1 : 0;
        ASSERT_EQ(UnitSystem, units);
        auto* e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
        ASSERT_NE(e, nullptr);
        e->MemoTxt()->setFocus();
        QTest::keyClicks(e->MemoTxt(), typed);
        msgbox::clear();

        window->SmartUI1_ItemClick(QString::fromLatin1(c.key));
        EXPECT_EQ(UnitSystem, units);
        EXPECT_EQ(StoredProgramUnits(), c.units);
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("Imperial")).isPressed(), units == 1);
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("Metric")).isPressed(), units == 0);
        EXPECT_EQ(CurrentDiveID, ids[0]);
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
        // Nothing happened: the edits wait in the editor, unsaved.
        EXPECT_EQ(window->viewForm(View::Dive), e);
        EXPECT_EQ(e->MemoTxt()->toPlainText(), typed);
        EXPECT_EQ(DiveFormState, 2);
        EXPECT_TRUE(LogDatabase->scalar(QStringLiteral("Select MEMO from DIVEDATA where DIVEID = ?"), {ids[0]})
                        .toStringOr(QString())
                        .isEmpty());
        msgbox::queueAnswer(msgbox::No);

        // The next dive, entered by hand without a model, takes the switch.
        window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
        ASSERT_EQ(CurrentDiveID, ids[1]);
        window->SmartUI1_ItemClick(QString::fromLatin1(c.key));
        EXPECT_EQ(UnitSystem, 1 - units);
        EXPECT_EQ(StoredProgramUnits(), 1 - c.units);
    }
}

TEST_F(ShellTest, TheUnitsSwitchSavesTheDiveViewsEditsWithoutAsking)
{
    const auto ids = StartWithLog(2);
    Click(QStringLiteral("Dive"));
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    ASSERT_EQ(UnitSystem, 1);
    auto* e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    TypeInto(e->Text3(3), QStringLiteral("70"));
    e->MemoTxt()->setFocus();
    QTest::keyClicks(e->MemoTxt(), QStringLiteral("Current from the north"));
    msgbox::clear();

    window->SmartUI1_ItemClick(QStringLiteral("Metric"));
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
    EXPECT_EQ(UnitSystem, 0);
    EXPECT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select MDEPTH from DIVEDATA where DIVEID = ?"), {ids[1]}),
              dao::Variant(70));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select MEMO from DIVEDATA where DIVEID = ?"), {ids[1]}).toStringOr(""),
              QStringLiteral("Current from the north"));
    // The same dive, shown again in metres: 70 ft is 21.34 m.
    e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text3(3)->text(), QStringLiteral("21"));
    EXPECT_EQ(e->MemoTxt()->toPlainText(), QStringLiteral("Current from the north"));
    EXPECT_EQ(DiveFormState, 0);
}

// The Location view's boxes were typed in the units shown: the switch stores
// them first, so nothing typed is lost and the visibility keeps its meaning.
TEST_F(ShellTest, TheUnitsSwitchStoresWhatTheLocationViewHolds)
{
    const auto ids = StartWithLog(2);
    Click(QStringLiteral("Location"));
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    ASSERT_EQ(UnitSystem, 1);
    auto* v = qobject_cast<LocationFrm*>(window->viewForm(View::Location));
    ASSERT_NE(v, nullptr);
    TypeInto(v->Text4[0], QStringLiteral("100"));
    v->HighlightsTxt->setFocus();
    QTest::keyClicks(v->HighlightsTxt, QStringLiteral("Seahorses"));

    window->SmartUI1_ItemClick(QStringLiteral("Metric"));
    EXPECT_EQ(UnitSystem, 0);
    EXPECT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select HIGHLIGHTS from DIVEDATA where DIVEID = ?"), {ids[1]}),
              dao::Variant(QStringLiteral("Seahorses")));
    const dao::Variant visibility =
        LogDatabase->scalar(QStringLiteral("Select VISIBILITY from DIVEDATA where DIVEID = ?"), {ids[1]});
    ASSERT_FALSE(visibility.isNull());
    EXPECT_EQ(visibility.toDouble(), 100.0);
    // Shown again in metres: 100 ft is 30.48 m.
    v = qobject_cast<LocationFrm*>(window->viewForm(View::Location));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Text4[0]->text(), QStringLiteral("30.5"));
    EXPECT_EQ(v->HighlightsTxt->toPlainText(), QStringLiteral("Seahorses"));
}

// The Gear view's weights were typed in the units shown: the switch, picked
// from the tool bar's Units menu, stores them first, converted to the pounds
// the log keeps, and a box left alone keeps what the log held rather than
// its rounded display.
TEST_F(ShellTest, TheUnitsSwitchStoresTheWeightsTypedInTheGearView)
{
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    const auto ids = MakeLog(path, 2);
    {
        auto db = dao::Database::open(path);
        db->execute(QStringLiteral("INSERT INTO GEARS (NAME) VALUES ('Warm water')"));
        db->execute(QStringLiteral("UPDATE DIVEDATA SET GEAR = 'Warm water' WHERE DIVEID = ?"), {ids[1]});
        db->close();
    }
    SetReg(QStringLiteral("LastDiveLog"), path);
    ASSERT_TRUE(Start());
    Click(QStringLiteral("Gear"));
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    ASSERT_EQ(CurrentDiveID, ids[1]);
    ASSERT_EQ(UnitSystem, 1);
    auto weight = [&](const char* column) {
        return LogDatabase->scalar(QStringLiteral("Select %1 from DIVEDATA where DIVEID = ?").arg(QLatin1String(column)),
                                   {ids[1]});
    };
    auto view = [&] {
        return qobject_cast<GearFrm*>(window->viewForm(View::Gear));
    };
    auto switchTo = [&](const char* key) {
        window->SmartUI1()->action(QString::fromLatin1(key))->trigger();
    };

    GearFrm* v = view();
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->Text1[0]->isEnabled()) << "the dive's set makes the weights editable";
    TypeInto(v->Text1[0], QStringLiteral("12"));
    switchTo("Metric");
    EXPECT_EQ(UnitSystem, 0);
    EXPECT_EQ(CurrentDiveID, ids[1]);
    ASSERT_FALSE(weight("BELTWEIGHT").isNull()) << "typed in pounds, stored";
    EXPECT_DOUBLE_EQ(weight("BELTWEIGHT").toDouble(), 12.0);
    // Shown again in kilograms: 12 lb is 5.44 kg.
    v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Text1[0]->text(), QStringLiteral("5.4"));

    TypeInto(v->Text1[1], QStringLiteral("3"));
    switchTo("Imperial");
    EXPECT_EQ(UnitSystem, 1);
    ASSERT_FALSE(weight("INTWEIGHT").isNull()) << "typed in kilograms, stored";
    // 3 kg is 6.61 lb.
    EXPECT_NEAR(weight("INTWEIGHT").toDouble(), 6.6139, 1e-3);
    EXPECT_DOUBLE_EQ(weight("BELTWEIGHT").toDouble(), 12.0) << "not stored again from its rounded 5.4 kg";
    EXPECT_TRUE(weight("OTHERWEIGHT").isNull());
    v = view();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Text1[0]->text(), QStringLiteral("12"));
    EXPECT_EQ(v->Text1[1]->text(), QStringLiteral("6.6"));
}

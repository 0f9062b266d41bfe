// The Dive view stores a tank's air consumption the moment a time, depth or
// pressure is typed. When the diver then drops what was typed (No to the
// question, a refused value), the dive keeps the consumption of its stored
// values, not one computed from figures the log never took.
#include "tests/dive/DiveTestSupport.h"

#include "tests/dive/Cylinders.h"
#include "tests/support/RealMessageBoxes.h"


using namespace divetest;

namespace {

// A one-tank dive entered by hand, 47 minutes at 33 ft, 2900 to 500 psi,
// shown in metric units.
DiveSpec FortySevenMinutes(Columns more = {})
{
    Columns values = {{"BTIME", 47}, {"AVGDEPTH", 33}, {"SPSI", 2900}, {"EPSI", 500}};
    for (auto& v : more)
        values.push_back(v);
    return {0, 0, values};
}

class DroppedEditsTest : public DiveEditorTest {
protected:
    // The dive with a cylinder picked for its tank, open in the Dive view of
    // a shown, active window; the consumption the load stored.
    DiveFrm* Open(long long dive, bool cylinder = true)
    {
        if (cylinder) {
            const long long al80 = AddCylinder("AL80", 80, 3000, 1);
            LogDatabase->execute(
                QStringLiteral("Insert into DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) values (?, ?, 0, 0)"), {dive, al80});
        }
        DiveFrm* e = OpenEditor(0);
        if (!e)
            return nullptr;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        return e;
    }
};

} // namespace

// Each road that drops the typing, through the real question answered No
// with the mouse, for each box whose typing stores a consumption.
TEST_F(DroppedEditsTest, ADroppedEditLeavesTheConsumptionOfTheStoredDive)
{
    const struct {
        const char* name;
        int box;
        const char* typed;
    } typings[] = {
        {"the bottom time", 11, "10"},
        {"the tank's time", 28, "10"},
        {"the tank's average depth", 32, "3"},
        {"the start pressure", 6, "150"},
        {"the end pressure", 7, "20"},
    };
    const struct {
        const char* name;
        std::function<void(MDI_MainFrm&)> leave;
        bool staysInEditor;
    } roads[] = {
        {"Next dive", [](MDI_MainFrm& w) { w.SmartUI1_ItemClick(QStringLiteral("NextDive")); }, true},
        {"another view", [](MDI_MainFrm& w) { w.SmartBar()->item(QStringLiteral("Location")).setSelected(true); },
         false},
    };
    for (const auto& road : roads) {
        for (const auto& t : typings) {
            SCOPED_TRACE(std::string(road.name) + ", " + t.name);
            SetUp();
            const auto ids = StartWith({FortySevenMinutes(), FortySevenMinutes()}, 1);
            DiveFrm* e = Open(ids[0]);
            ASSERT_NE(e, nullptr);
            const Row stored = RowOf(ids[0]);
            const double sac = stored.at("AIRCONSUMP").toDouble();
            // 33 x 2400 psi x 80 cu ft / (3000 psi x 47 min x 66 ft)
            ASSERT_NEAR(sac, 33.0 * 2400 * 80 / (3000.0 * 47 * 66), 1e-4);

            Type(e->Text3(t.box), QString::fromLatin1(t.typed));
            ASSERT_NE(Column(ids[0], "AIRCONSUMP").toDouble(), sac) << "the typing stored its consumption";

            QStringList asked;
            {
                testsupport::RealMessageBoxes no(testsupport::RealMessageBoxes::Answer::No);
                road.leave(*window);
                asked = no.shown;
            }
            EXPECT_EQ(asked, QStringList({T(231)}));
            EXPECT_EQ(Differences(stored, RowOf(ids[0])), QStringList()) << "the dive left is as stored";
            EXPECT_EQ(CurrentView, road.staysInEditor ? int(View::Dive) : int(View::Location));
        }
    }
}

// A consumption the dive holds from elsewhere (an older dive computer's),
// with no cylinder to compute one from: the typing stores 0, and dropping it
// gives the dive its own figure back.
TEST_F(DroppedEditsTest, ADroppedEditGivesBackAConsumptionNoCylinderGives)
{
    const auto ids = StartWith({FortySevenMinutes({{"AIRCONSUMP", 0.64}}), FortySevenMinutes()}, 1);
    DiveFrm* e = Open(ids[0], false);
    ASSERT_NE(e, nullptr);
    const Row stored = RowOf(ids[0]);
    ASSERT_NEAR(stored.at("AIRCONSUMP").toDouble(), 0.64, 1e-6);
    Type(e->Text3(11), QStringLiteral("10"));
    ASSERT_EQ(Column(ids[0], "AIRCONSUMP").toDouble(), 0.0) << "nothing to compute from: the typing stored 0";
    msgbox::queueAnswer(msgbox::No);
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    ASSERT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(Differences(stored, RowOf(ids[0])), QStringList());
}

// A cylinder picked while the time typed is still unsaved stays picked; a
// No drops the time, and the consumption is the picked cylinder's over the
// stored time, as the Dive view shows it when the dive is opened again.
TEST_F(DroppedEditsTest, APickKeptOverADroppedTimeCountsTheStoredTime)
{
    const auto ids = StartWith({FortySevenMinutes(), FortySevenMinutes()}, 1);
    DiveFrm* e = Open(ids[0]);
    ASSERT_NE(e, nullptr);
    const long long steel12 = AddCylinder("Steel 12", 12, 232, 0);
    e->DIVE_InitCylinder();
    e->DIVE_InitDiveInfo();
    Type(e->Text3(11), QStringLiteral("10"));
    e->NewCylList(0)->setCurrentIndex(Entry(e->NewCylList(0), steel12));
    e->NewCylList_Click(0);
    msgbox::queueAnswer(msgbox::No);
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    ASSERT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(Column(ids[0], "BTIME").toLongLong(), 47);
    const double dropped = Column(ids[0], "AIRCONSUMP").toDouble();
    window->SmartUI1_ItemClick(QStringLiteral("PrevDive"));
    ASSERT_EQ(CurrentDiveID, ids[0]);
    EXPECT_EQ(Column(ids[0], "AIRCONSUMP").toDouble(), dropped) << "opening it computes what the No left";
    // (199.9 - 34.4) bar x 12 l / (47 min x 2.005), in cu ft
    EXPECT_NEAR(dropped, (199.9 - 34.4) * 12 / (47 * (1 + 10.05 / 10)) / 28.31684, 1e-3);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select CYL1 from DIVE_CYLINDERS where DIVEID = ?"), {ids[0]}),
              dao::Variant(steel12));
}

// 9999 typed in a start pressure, key by key in real boxes: 999 bar is taken
// and its consumption stored, 9999 is refused once, and the tank gets back
// its pressure and the consumption that goes with it, shown and stored.
TEST_F(DroppedEditsTest, ARefusedPressureTakesItsConsumptionBackAndIsSaidOnce)
{
    const auto ids = StartWith({FortySevenMinutes(), FortySevenMinutes()}, 1);
    DiveFrm* e = Open(ids[0]);
    ASSERT_NE(e, nullptr);
    const Row stored = RowOf(ids[0]);
    const QString shown = e->Text3(21)->text();
    ASSERT_EQ(e->Text3(6)->text(), QStringLiteral("199.9"));
    QStringList said;
    {
        testsupport::RealMessageBoxes real;
        Type(e->Text3(6), QStringLiteral("999"));
        EXPECT_NE(Column(ids[0], "AIRCONSUMP").toDouble(), stored.at("AIRCONSUMP").toDouble());
        QTest::keyClick(e->Text3(6), Qt::Key_9);
        QCoreApplication::processEvents();
        said = real.shown;
    }
    EXPECT_EQ(said, QStringList({T(465)}));
    EXPECT_EQ(e->Text3(6)->text(), QStringLiteral("199.9"));
    EXPECT_EQ(e->Text3(21)->text(), shown);
    EXPECT_EQ(Differences(stored, RowOf(ids[0])), QStringList());
    // Leaving the box says nothing more: it holds the stored pressure.
    {
        testsupport::RealMessageBoxes real;
        QTest::keyClick(e->Text3(6), Qt::Key_Tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(real.shown, QStringList());
    }
}

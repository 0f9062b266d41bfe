// The Dive view stores a tank's air consumption the moment a time, depth or
// pressure is typed. When the diver then drops what was typed (No to the
// question, a refused value), the dive keeps the consumption of its stored
// values, not one computed from figures the log never took.
#include "tests/dive/DiveTestSupport.h"

#include "platform/dialogs/Dialogs.h"
#include "tests/dive/Cylinders.h"
#include "tests/support/MaskedTyping.h"
#include "tests/support/RealMessageBoxes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QToolButton>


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

using Answer = testsupport::RealMessageBoxes::Answer;

// A road on which the Dive view asks its question: the answers the boxes
// shown take, in turn, the texts they show, and whether the editor goes on
// showing the same dive after a No.
struct Road {
    const char* name;
    std::function<void(MDI_MainFrm&, DiveFrm&)> take;
    std::vector<Answer> answers;
    QList<int> asked;
    bool sameDive = true;
};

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

    // Takes the road with the real boxes answered in turn, and checks the
    // boxes said what the road expects.
    void Take(const Road& road, DiveFrm& e)
    {
        QStringList asked;
        {
            testsupport::RealMessageBoxes boxes(road.answers);
            road.take(*window, e);
            asked = boxes.shown;
        }
        QStringList expected;
        for (int text : road.asked)
            expected << T(text);
        EXPECT_EQ(asked, expected);
    }

    void TearDown() override
    {
        DiveFrm::CylinderCatalogue = nullptr;
        DiveEditorTest::TearDown();
    }
};

// A DL7 file of one dive of a later day, from a dive computer the log has
// met in an earlier file: imported without a question about the device.
QString OneLaterDive()
{
    LogDatabase->execute(QStringLiteral("Insert into DL7_TABLE8 (DCRID, MODELID, MODELNAME, MANUFACTURING) "
                                        "values ('XY123', 2000, 'LOGGER', 'OTHER MAKER')"));
    const QString path = QFileInfo(LogPath).dir().filePath(QStringLiteral("Later.ZXU"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("FSH|^~<>{}|KCI101^^|ZXU|20100512093015|\r\n"
            "ZRH|^~<>{}|XY123|4711|MSWG|ThM|C|bar|L||\r\n"
            "ZAR{Keelbook 1.0}\r\n"
            "ZDH|1|7|I|Q30S|201005120930|22||\r\n"
            "ZDP{\r\n"
            "|0.00|0|2.32|||||||||\r\n"
            "|0.50|10.0||1.40||||22||200|\r\n"
            "|1.00|5.0|||||||||150|\r\n"
            "ZDP}\r\n"
            "ZDT|1|7|10.0|201005120940|21||\r\n");
    return path;
}

const Road kSameDiveRoads[] = {
    // The import's new dive sends the dives list back to the log, and the
    // shown dive is shown again from it.
    {"the refresh after an import",
     [](MDI_MainFrm& w, DiveFrm&) {
         dialogs::queueFile(OneLaterDive());
         w.MenuItem_Click(QStringLiteral("mnuImport"));
     },
     {Answer::No, Answer::Accept},
     {231, 365}},
    {"the cylinder catalogue",
     [](MDI_MainFrm&, DiveFrm& e) { QTest::mouseClick(e.CylOptCmd(), Qt::LeftButton); },
     {Answer::No},
     {231}},
};

bool catalogueRoad(const Road& road)
{
    return QLatin1String(road.name) == QLatin1String("the cylinder catalogue");
}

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
    // The roads that show the same dive again: it is shown as stored.
    for (const auto& road : kSameDiveRoads) {
        for (const auto& t : typings) {
            SCOPED_TRACE(std::string(road.name) + ", " + t.name);
            SetUp();
            DiveFrm::CylinderCatalogue = [](QWidget*) {};
            const auto ids = StartWith({FortySevenMinutes(), FortySevenMinutes()}, 1);
            DiveFrm* e = Open(ids[0]);
            ASSERT_NE(e, nullptr);
            const Row stored = RowOf(ids[0]);
            const QString shown = e->Text3(t.box)->text();
            Type(e->Text3(t.box), QString::fromLatin1(t.typed));
            ASSERT_NE(Column(ids[0], "AIRCONSUMP").toDouble(), stored.at("AIRCONSUMP").toDouble());
            Take(road, *e);
            EXPECT_EQ(Differences(stored, RowOf(ids[0])), QStringList());
            EXPECT_EQ(CurrentDiveID, ids[0]);
            EXPECT_EQ(e->Text3(t.box)->text(), shown);
        }
    }
}

// A consumption the dive holds from elsewhere (an older dive computer's),
// with no cylinder to compute one from: the typing stores 0, and dropping it
// gives the dive its own figure back, in the log and in the box, whether the
// editor goes on to the next dive or shows the same dive again.
TEST_F(DroppedEditsTest, ADroppedEditGivesBackAConsumptionNoCylinderGives)
{
    std::vector<Road> roads(std::begin(kSameDiveRoads), std::end(kSameDiveRoads));
    roads.insert(roads.begin(), {"Next dive",
                                 [](MDI_MainFrm& w, DiveFrm&) { w.SmartUI1_ItemClick(QStringLiteral("NextDive")); },
                                 {Answer::No},
                                 {231},
                                 false});
    for (const auto& road : roads) {
        SCOPED_TRACE(road.name);
        SetUp();
        int catalogues = 0;
        DiveFrm::CylinderCatalogue = [&catalogues](QWidget*) { ++catalogues; };
        const auto ids = StartWith({FortySevenMinutes({{"AIRCONSUMP", 0.64}}), FortySevenMinutes()}, 1);
        DiveFrm* e = Open(ids[0], false);
        ASSERT_NE(e, nullptr);
        const Row stored = RowOf(ids[0]);
        ASSERT_NEAR(stored.at("AIRCONSUMP").toDouble(), 0.64, 1e-6);
        const QString shown = e->Text3(21)->text();
        Type(e->Text3(11), QStringLiteral("10"));
        ASSERT_EQ(Column(ids[0], "AIRCONSUMP").toDouble(), 0.0) << "nothing to compute from: the typing stored 0";
        Take(road, *e);
        EXPECT_EQ(Differences(stored, RowOf(ids[0])), QStringList());
        EXPECT_EQ(CurrentDiveID, road.sameDive ? ids[0] : ids[1]);
        if (road.sameDive) {
            EXPECT_EQ(e->Text3(21)->text(), shown);
        }
        EXPECT_EQ(catalogues, catalogueRoad(road) ? 1 : 0);
    }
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

// A tank pressure the keys took but leaving the box refuses (a start below
// the end, an end above the start), typed key by key and left with Tab: it
// is said once, and the box and the log get back the stored pressure with
// the consumption that goes with it.
TEST_F(DroppedEditsTest, APressureRefusedOnLeavingItsBoxTakesItsConsumptionBack)
{
    const struct {
        const char* name;
        int box;
        const char* typed;
    } cases[] = {
        {"a start pressure below the end pressure", 6, "20"},
        {"an end pressure above the start pressure", 7, "250"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto ids = StartWith({FortySevenMinutes(), FortySevenMinutes()}, 1);
        DiveFrm* e = Open(ids[0]);
        ASSERT_NE(e, nullptr);
        const Row stored = RowOf(ids[0]);
        const QString pressure = e->Text3(c.box)->text();
        const QString sac = e->Text3(21)->text();
        QStringList said;
        {
            testsupport::RealMessageBoxes real;
            Type(e->Text3(c.box), QString::fromLatin1(c.typed));
            ASSERT_EQ(real.shown, QStringList()) << "each key makes a pressure the box takes";
            ASSERT_NE(Column(ids[0], "AIRCONSUMP").toDouble(), stored.at("AIRCONSUMP").toDouble())
                << "the keys stored the consumption of what they typed";
            QTest::keyClick(e->Text3(c.box), Qt::Key_Tab);
            QCoreApplication::processEvents();
            said = real.shown;
        }
        EXPECT_EQ(said, QStringList({T(250)}));
        EXPECT_EQ(e->Text3(c.box)->text(), pressure);
        EXPECT_EQ(e->Text3(21)->text(), sac);
        EXPECT_EQ(Differences(stored, RowOf(ids[0])), QStringList());
    }
}

// Another log is loaded while the Dive view holds a bottom time typed (its
// consumption stored at once) and an entry time its check refuses (typed,
// the box not left): the editor closes with its edits dropped, and the dive
// in the log it leaves keeps the consumption of its stored values.
TEST_F(DroppedEditsTest, ALogLoadedOverARefusedValueLeavesTheDiveItsStoredConsumption)
{
    const auto ids = StartWith({FortySevenMinutes(), FortySevenMinutes()}, 1);
    const QString first = LogPath;
    const QString other = LogFile(QStringLiteral("Other.kbk"));
    MakeLog(other, 1);
    DiveFrm* e = Open(ids[0]);
    ASSERT_NE(e, nullptr);
    const Row stored = RowOf(ids[0]);
    QStringList said;
    {
        testsupport::RealMessageBoxes real;
        Type(e->Text3(11), QStringLiteral("10"));
        ASSERT_NE(Column(ids[0], "AIRCONSUMP").toDouble(), stored.at("AIRCONSUMP").toDouble());
        testsupport::typeMasked(e->Masked1(1), QStringLiteral("2540"));
        ASSERT_EQ(real.shown, QStringList());
        LogPath = other;
        window->LogOpenFailed = false;
        window->LoadDatabase();
        said = real.shown;
    }
    EXPECT_EQ(said, QStringList({T(726)}));
    EXPECT_TRUE(window->LogLoaded);
    EXPECT_EQ(window->viewForm(View::Dive), nullptr);
    auto old = dao::Database::open(first);
    auto rs = old->openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ?"), {ids[0]},
                                 dao::RecordsetType::Snapshot);
    Row left;
    for (int i = 0; i < rs->fieldCount(); ++i)
        left[rs->fieldName(i)] = rs->value(i);
    EXPECT_EQ(Differences(stored, left), QStringList());
}

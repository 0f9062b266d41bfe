// The Details view in the real main window, offscreen, on logs made from the
// shipped template with dives built by code: loading, the grid's layout, the
// marker by click, key, tool bar and grid, the replay, dives without a
// profile and the failures the view reports.
#include "common/base/Global_Functions_Units.h"
#include "platform/commandbar/GridList.h"
#include "platform/printer/Backends.h"
#include "profile/DetailsFrm.h"
#include "profile/PictureBox.h"
#include "tests/profile/ProfileTestSupport.h"
#include "tests/shell/ShellFixture.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// One DIVEDETAILS row as StartWith writes it: t, depth, sdepth, vari, vstatus, tank, psi, temp,
// lost and switched go to BTIME, DEPTH, SDEPTH, VARI, VSTATUS, TANKNO, NEWSPSI, TEMP, LOSTLINK and
// SWITCHED. Every field starts at zero or false, so a test sets only what it checks.
struct Sample {
    int t = 0;
    double depth = 0;
    int sdepth = 0;
    int vari = 0;
    int vstatus = 0;
    int tank = 0;
    double psi = 0;
    double temp = 0;
    bool lost = false;
    bool switched = false;
};

// One DIVEDATA row plus its unit setting and its samples. A default Dive has no samples, so the
// tests that want a profile always fill samples, mostly from Profile().
struct Dive {
    int model = 6865;
    int type = 1;              // DATATYPE, mode included
    int mdepth = 60;
    int tdepth = 0;
    int btime = 10;            // minutes
    int snapshot = 1;
    bool metric = false;
    std::vector<Sample> samples;
    // Column and value pairs written by an UPDATE after addDive, so they override what addDive
    // set. The column name is spliced into the SQL text; only the value is bound.
    std::vector<std::pair<QString, dao::Variant>> extra;
};

// A plain dive of n samples a minute apart, down to 60 ft and back.
std::vector<Sample> Profile(int n, int step = 60)
{
    // For n = 10 the depths are 10, 20, 30, 40, 50 and then 50, 40, 30, 20, 10 ft. They only reach
    // 60 ft from n = 12 on; the cap keeps larger n at 60.
    std::vector<Sample> s;
    for (int i = 0; i < n; ++i) {
        Sample x;
        // Times start at one step, not at zero: Profile(10) gives 60 to 600 s, and Profile(5, 10)
        // gives 10 to 50 s.
        x.t = step * (i + 1);
        x.depth = i < n / 2 ? 10.0 * (i + 1) : 10.0 * (n - i);
        x.depth = std::min(x.depth, 60.0);
        // Every sample carries a temperature, so the temperature column shows; the DL7 dive in
        // EachDiveGetsItsOwnColumns zeroes it to hide that column.
        x.temp = 70;
        s.push_back(x);
    }
    return s;
}

// Runs the real main window from ShellTest. TearDown puts the default locale back, because
// ModelsModesAndUnits switches it to German and the default would otherwise leak into later tests.
class DetailsViewTest : public ShellTest {
protected:
    void TearDown() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ShellTest::TearDown();
    }

    // Starts the program on a log holding the dives, in this order.
    std::vector<long long> StartWith(const std::vector<Dive>& dives)
    {
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        std::vector<long long> ids;
        {
            // The log is filled inside this block and closed at its end, so the file is complete
            // before Start opens it.
            auto db = testsupport::makeLog(path);
            // All dives go in one transaction, committed at the end after the last dive.
            dao::Transaction tx(*db);
            for (size_t i = 0; i < dives.size(); ++i) {
                const Dive& d = dives[i];
                // Dive i gets lifetime number i + 1 and a date one day after dive i - 1. Every
                // dive carries the same start time, serial, oxygen fractions and CUSTDATA5.
                const long long id = testsupport::addDive(
                    *db, {{"LIFETIMEDIVENO", int(i + 1)},
                          {"DIVEDATE", QDate(2009, 3, 1).addDays(int(i)).toString("yyyy/MM/dd")},
                          {"DIVETIME", "10:00"},
                          {"DIVENO", 1},
                          {"MODELID", d.model},
                          {"MODELSERNO", 1234},
                          {"DATATYPE", d.type},
                          {"CUSTDATA5", 10},
                          {"BTIME", d.btime},
                          {"MDEPTH", d.mdepth},
                          {"TDEPTH", d.tdepth},
                          {"SNAPSHOT", d.snapshot},
                          {"FO2", 32},
                          {"FO2GAS2", 50}});
                for (const auto& [column, value] : d.extra)
                    db->execute(QString("Update DIVEDATA set %1 = ? where DIVEID = ?").arg(column), {value, id});
                // UNITS is 1 for a metric dive and 0 otherwise; this is the only place
                // Dive::metric reaches the log.
                db->execute("Insert into DIVE_DC_SETTINGS (DIVEID, UNITS, HOUR) values (?, ?, 0)",
                            {id, d.metric ? 1 : 0});
                // ORDNO counts from 1 in the order of the vector, because the pre-increment
                // happens before the first insert.
                int ordno = 0;
                for (const Sample& s : d.samples)
                    db->execute("Insert into DIVEDETAILS (DIVEID, ORDNO, BTIME, DEPTH, SDEPTH, VARI, VSTATUS, "
                                "TANKNO, NEWSPSI, TEMP, LOSTLINK, SWITCHED) values (?,?,?,?,?,?,?,?,?,?,?,?)",
                                {id, ++ordno, s.t, s.depth, s.sdepth, s.vari, s.vstatus, s.tank, s.psi, s.temp,
                                 s.lost, s.switched});
                ids.push_back(id);
            }
            tx.commit();
            db->close();
        }
        // Points LastDiveLog at this file, so Start opens it without asking.
        SetReg(QStringLiteral("LastDiveLog"), path);
        // A failed start is recorded but does not stop the test here; the ids are returned either
        // way.
        EXPECT_TRUE(Start());
        return ids;
    }

    // Makes the nth dive (from 0) current and refreshes the visible view, as
    // a move of the dives list does.
    void ShowDive(int n)
    {
        // Walks DiveListRs n records from the first. CurrentDiveID is then read from the record
        // reached, and UpdateMDIInfo(false) refreshes the view on it.
        DiveListRs->moveFirst();
        for (int i = 0; i < n; ++i)
            DiveListRs->moveNext();
        CurrentDiveID = DiveListRs->value(QStringLiteral("DIVEID")).toInt();
        window->UpdateMDIInfo(false);
    }

    DetailsFrm* OpenDetails(int dive = 0)
    {
        // The window is shown before the dive is picked and before the Details button is clicked.
        // The result may be null; callers ASSERT on it.
        window->show();
        ShowDive(dive);
        Click(QStringLiteral("Details"));
        auto* view = qobject_cast<DetailsFrm*>(window->viewForm(View::Details));
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(VisibleView(), QStringLiteral("DetailsFrm"));
        return view;
    }

    static QRgb Pixel(DetailsFrm* v, double time, double depth)
    {
        // Maps a time and depth to a pixel in proportion to the image over the scale maxima, so
        // depth 0 is the top row. For example, time 150 on a 600 s axis in a 600 px wide image is
        // x 150, and depth 5 of 60 in a 300 px tall image is y 25.
        const profile::GraphScales& s = v->scales();
        const QImage& img = v->Graph()->image();
        // The alpha byte is masked off, so results compare with plain 0xRRGGBB values.
        return img.pixel(int(time * img.width() / s.TimeScaleMax), int(depth * img.height() / s.DepthScaleMax)) &
               0xFFFFFF;
    }
    // Swaps the low and third bytes: a printer::Color keeps red in its low byte, and QRgb keeps it
    // in bits 16 to 23. For example, 0x0000FF becomes 0xFF0000.
    static QRgb Rgb(printer::Color c) { return QRgb(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)); }

    // The caption of the "Status" item on the graph's tool bar; the tests compare it with column
    // 14 of the grid.
    static QString Status(DetailsFrm* v) { return v->GraphControl()->item(QStringLiteral("Status")).caption(); }
    static bool ToolShown(DetailsFrm* v, const char* key)
    {
        return v->GraphControl()->item(QString::fromLatin1(key)).isVisible();
    }
    // Triggers the tool bar action by its key, as a press of that tool would.
    static void Tool(DetailsFrm* v, const char* key) { v->GraphControl()->action(QString::fromLatin1(key))->trigger(); }

    // Returns column numbers counted from 1, while cellText and columnCaption count from 0; a
    // hidden column is one whose width is zero.
    static std::vector<int> ShownColumns(DetailsFrm* v)
    {
        std::vector<int> shown;
        for (int c = 0; c < 15; ++c)
            if (v->Grid()->columnWidth(c) > 0)
                shown.push_back(c + 1);
        return shown;
    }

    // The diver clicks a row of the grid.
    static void ClickRow(DetailsFrm* v, int row)
    {
        // Clicks the centre of the row in the viewport, so the selection arrives as the diver's. A
        // row set with setListIndex does not move the marker, as the end of
        // MarkerFollowsClicksKeysToolBarAndGrid shows.
        QTreeWidget* tree = v->Grid()->treeWidget();
        const QRect r = tree->visualItemRect(tree->topLevelItem(row));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }

    void Shot(const QString& name)
    {
        // Saves a picture only when KB_TEST_SHOTS names a folder. Pending events are processed
        // first so the window is painted before it is grabbed.
        if (qEnvironmentVariableIsEmpty("KB_TEST_SHOTS"))
            return;
        window->show();
        QCoreApplication::processEvents();
        const QString dir = QString::fromLocal8Bit(qgetenv("KB_TEST_SHOTS"));
        window->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
    }
};

} // namespace

TEST_F(DetailsViewTest, ShowsADownloadedDiveSampleBySample)
{
    Dive d;
    d.samples = Profile(10);
    // Sample 7 is at 480 s.
    d.samples[7].vari = 5;  // rising too fast
    // Sample 4, at 300 s, is the stop sample whose colour the checks at 330 s expect.
    d.samples[4].sdepth = 10;
    StartWith({d});
    DetailsFrm* v = OpenDetails();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(CurrentView, 6);
    // Frame1 is the no-profile panel; it stays hidden while the dive has samples to show.
    EXPECT_TRUE(v->Frame1()->isHidden());
    EXPECT_FALSE(v->Graph()->isHidden());
    EXPECT_FALSE(v->GraphControl()->isHidden());
    EXPECT_FALSE(v->Grid()->isHidden());
    EXPECT_EQ(v->SampleCount(), 10);
    EXPECT_EQ(v->Grid()->listCount(), 10);
    EXPECT_EQ(v->Grid()->listIndex(), 0);
    EXPECT_EQ(v->MarkerIndex, 0);
    EXPECT_EQ(v->Header()->text(), T(205).toUpper());
    // Row 0, column 1 is the depth of the first sample, 10 ft, with the unit in upper case.
    EXPECT_EQ(v->Grid()->cellText(0, 1), "10 FT");
    EXPECT_EQ(v->Grid()->columnCaption(6), "PO2 (ATA)");
    // The numbers count from 1, as ShownColumns returns them.
    EXPECT_EQ(ShownColumns(v), (std::vector<int>{1, 2, 3, 4, 7, 8, 10, 11, 12, 13, 15}));
    EXPECT_TRUE(ToolShown(v, "Play"));
    EXPECT_FALSE(ToolShown(v, "Pause"));
    EXPECT_FALSE(ToolShown(v, "Options"));
    EXPECT_EQ(v->GraphControl()->item("FirstData").toolTip(), T(317));
    // Scales of a 10-minute, 60-ft dive.
    EXPECT_EQ(v->scales().TimeScaleMax, 600);
    EXPECT_EQ(v->scales().DepthScaleMax, 60);
    // The area under the profile in its colours, white below it.
    EXPECT_EQ(Pixel(v, 150, 5), Rgb(profile::AreaNormal));
    // 330 s lies between the stop sample at 300 s and sample 5 at 360 s.
    EXPECT_EQ(Pixel(v, 330, 5), Rgb(profile::AreaAlarm)) << "from the stop sample on";
    // 510 s lies between sample 7 (480 s, ascent rate 5) and sample 8 (540 s).
    EXPECT_EQ(Pixel(v, 510, 5), Rgb(profile::AreaFastAscent));
    // At 150 s the profile is between 20 and 30 ft, so 55 ft is below it.
    EXPECT_EQ(Pixel(v, 150, 55), 0xFFFFFFu);
    // The status caption of sample 0 and the info lines painted on the form.
    EXPECT_EQ(Status(v), v->Grid()->cellText(0, 14));
    EXPECT_TRUE(v->Label1()->text().isEmpty());
    EXPECT_FALSE(v->tmpPic()->image().isNull());
    Shot(QStringLiteral("details_6865"));
}

TEST_F(DetailsViewTest, MarkerFollowsClicksKeysToolBarAndGrid)
{
    Dive d;
    d.samples = Profile(10);
    d.samples[7].vari = 5;
    d.samples[8].vstatus = 1;
    StartWith({d});
    DetailsFrm* v = OpenDetails();
    ASSERT_NE(v, nullptr);

    // A click between two samples marks the later one.
    const QImage& img = v->Graph()->image();
    // The x of 150 s on the 600 s axis, between sample 1 at 120 s and sample 2 at 180 s.
    const int x = int(150.0 * img.width() / 600);
    QTest::mouseClick(v->Graph(), Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
    EXPECT_EQ(v->MarkerIndex, 2) << "samples at 120 s and 180 s";
    EXPECT_EQ(v->Grid()->listIndex(), 2);
    // The crosshair sits on the sample: black at its time near the top.
    const int sampleX = int(180.0 * img.width() / 600);
    bool black = false;
    for (int px = sampleX - 1; px <= sampleX + 1; ++px)
        black = black || (v->Graph()->image().pixel(px, 2) & 0xFFFFFF) == 0;
    EXPECT_TRUE(black);

    // Arrows step by one sample: right takes 2 to 3, and two lefts take 3 to 1.
    QTest::keyClick(v->Graph(), Qt::Key_Right);
    EXPECT_EQ(v->MarkerIndex, 3);
    QTest::keyClick(v->Graph(), Qt::Key_Left);
    QTest::keyClick(v->Graph(), Qt::Key_Left);
    EXPECT_EQ(v->MarkerIndex, 1);

    // width - 2 maps to just under 600 s, after sample 8 at 540 s, so the marker lands on sample
    // 9. x = 1 is before the first sample at 60 s, so it lands on sample 0.
    QTest::mouseClick(v->Graph(), Qt::LeftButton, Qt::NoModifier, QPoint(img.width() - 2, 20));
    EXPECT_EQ(v->MarkerIndex, 9) << "right of the last sample";
    QTest::mouseClick(v->Graph(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 20));
    EXPECT_EQ(v->MarkerIndex, 0) << "left of the first sample";

    // The tools clamp at both ends: PreviousData at 0 stays at 0, and NextData at 9 stays at 9.
    Tool(v, "PreviousData");
    EXPECT_EQ(v->MarkerIndex, 0);
    Tool(v, "NextData");
    EXPECT_EQ(v->MarkerIndex, 1);
    Tool(v, "LastData");
    EXPECT_EQ(v->MarkerIndex, 9);
    EXPECT_EQ(v->Grid()->listIndex(), 9);
    Tool(v, "NextData");
    EXPECT_EQ(v->MarkerIndex, 9);
    Tool(v, "FirstData");
    EXPECT_EQ(v->MarkerIndex, 0);
    EXPECT_EQ(v->Grid()->listIndex(), 0);

    ClickRow(v, 6);
    EXPECT_EQ(v->MarkerIndex, 6);
    // The status caption: too fast at ascent-rate 5, else the sample's status.
    Tool(v, "NextData");
    EXPECT_EQ(Status(v), T(687));
    Tool(v, "NextData");
    EXPECT_EQ(Status(v), v->Grid()->cellText(8, 14));
    EXPECT_FALSE(Status(v).isEmpty());
    Tool(v, "PreviousData");
    Tool(v, "PreviousData");
    // Rows selected by code do not come back as the diver's selection.
    v->Grid()->setListIndex(4);
    EXPECT_EQ(v->MarkerIndex, 6);
}

TEST_F(DetailsViewTest, EveryArrowStepsThroughSamplesOfOneTime)
{
    Dive d;
    d.samples = Profile(6);
    // Samples 2 and 3 both sit at 180 s, so stepping by time alone could not tell them apart.
    d.samples[3].t = d.samples[2].t;  // two samples of one time, not spread (sample rate 1)
    StartWith({d});
    DetailsFrm* v = OpenDetails();
    ASSERT_NE(v, nullptr);
    // The marker steps by index through both samples at 180 s from every place an arrow can come
    // from: the form going right, the tool bar going left, and the graph going right.
    for (int i = 1; i < 6; ++i) {
        QTest::keyClick(v, Qt::Key_Right);
        EXPECT_EQ(v->MarkerIndex, i) << "the form's arrow";
    }
    for (int i = 4; i >= 0; --i) {
        QTest::keyClick(v->GraphControl(), Qt::Key_Left);
        EXPECT_EQ(v->MarkerIndex, i) << "the tool bar's arrow";
    }
    for (int i = 1; i < 6; ++i) {
        QTest::keyClick(v->Graph(), Qt::Key_Right);
        EXPECT_EQ(v->MarkerIndex, i) << "the graph's arrow";
    }
}

TEST_F(DetailsViewTest, ReplayDrawsOneSampleATick)
{
    Dive d;
    d.samples = Profile(8);
    // Sample 5 is a stop sample.
    d.samples[5].sdepth = 10;
    StartWith({d});
    DetailsFrm* v = OpenDetails();
    ASSERT_NE(v, nullptr);
    // The interval before any speed is picked. The speeds then give 1000 / speed ms: x8 gives 125
    // and x4 gives 250.
    EXPECT_EQ(v->PlayTimer()->interval(), 500);

    Tool(v, "x8");
    EXPECT_TRUE(v->PlayTimer()->isActive());
    EXPECT_EQ(v->PlayTimer()->interval(), 125);
    EXPECT_FALSE(ToolShown(v, "Play"));
    EXPECT_TRUE(ToolShown(v, "Pause"));
    EXPECT_EQ(v->MarkerIndex, 0);
    // The replay starts from a clean graph: no area.
    EXPECT_EQ(Pixel(v, 150, 5), 0xFFFFFFu);

    // Calling the slot directly stands in for the timer firing. Seven ticks walk from sample 0 to
    // sample 7, the last of eight.
    for (int tick = 1; tick <= 7; ++tick) {
        v->PlayTimer_Timer();
        EXPECT_EQ(v->MarkerIndex, tick);
        EXPECT_EQ(v->Grid()->listIndex(), tick);
        // Only tick 6 uses ReplayStop; it is the tick after the one that reaches stop sample 5.
        EXPECT_EQ(v->LineColor, tick == 6 ? profile::ReplayStop : profile::LineNormal) << tick;
    }
    EXPECT_TRUE(v->PlayTimer()->isActive());
    // An eighth tick on the last sample ends the replay: the timer stops and Play comes back.
    v->PlayTimer_Timer();  // the end
    EXPECT_FALSE(v->PlayTimer()->isActive());
    EXPECT_EQ(v->MarkerIndex, 7);
    EXPECT_TRUE(ToolShown(v, "Play"));
    EXPECT_FALSE(ToolShown(v, "Pause"));
    EXPECT_EQ(v->Grid()->listIndex(), 7);
    EXPECT_EQ(v->Graph()->image(), v->tmpPic()->image()) << "the whole graph is back, without a crosshair";
    EXPECT_EQ(Status(v), v->Grid()->cellText(7, 14));

    v->PlayTimer_Timer();
    EXPECT_EQ(v->MarkerIndex, 7) << "a tick after the end does nothing";

    // "Play" keeps the speed last picked.
    Tool(v, "x4");
    Tool(v, "Pause");
    EXPECT_FALSE(v->PlayTimer()->isActive());
    auto* play = qobject_cast<QToolButton*>(v->GraphControl()->widgetFor(QStringLiteral("Play")));
    ASSERT_NE(play, nullptr);
    QTest::mouseClick(play, Qt::LeftButton, Qt::NoModifier, QPoint(4, play->height() / 2));
    EXPECT_TRUE(v->PlayTimer()->isActive());
    EXPECT_EQ(v->PlayTimer()->interval(), 250);
    // Two ticks leave the marker on sample 2, so a new Play starts again from sample 0, not from
    // sample 7 where the last replay ended.
    v->PlayTimer_Timer();
    v->PlayTimer_Timer();
    // "Status" stops the replay and marks the sample reached, without restoring the graph.
    v->GraphControl_ItemClick(QStringLiteral("Status"));
    EXPECT_FALSE(v->PlayTimer()->isActive());
    EXPECT_EQ(v->MarkerIndex, 2);
    EXPECT_NE(v->Graph()->image(), v->tmpPic()->image());
}

TEST_F(DetailsViewTest, AnotherDiveEndsTheReplayAndOffersPlayAgain)
{
    Dive first;
    first.samples = Profile(8);
    Dive second;
    second.samples = Profile(6);
    Dive manual;
    // Model 0 and DATATYPE 0 with no samples: a dive with no profile.
    manual.model = 0;
    manual.type = 0;
    StartWith({first, second, manual});
    DetailsFrm* v = OpenDetails();
    ASSERT_NE(v, nullptr);
    // A dive with a profile, then one without (its bar comes back with the next).
    for (const int next : {1, 2}) {
        SCOPED_TRACE(next);
        ShowDive(0);
        Tool(v, "x1");
        v->PlayTimer_Timer();
        ASSERT_TRUE(ToolShown(v, "Pause"));
        ShowDive(next);
        EXPECT_FALSE(v->PlayTimer()->isActive());
        EXPECT_TRUE(ToolShown(v, "Play"));
        EXPECT_FALSE(ToolShown(v, "Pause"));
    }
    // The bar hidden by the dive without a profile comes back on dive 1 offering Play, not Pause.
    ShowDive(1);
    EXPECT_TRUE(ToolShown(v, "Play"));
    EXPECT_FALSE(ToolShown(v, "Pause"));
}

TEST_F(DetailsViewTest, ATickAfterTheViewWasLeftDoesNothing)
{
    Dive d;
    d.samples = Profile(8);
    StartWith({d});
    // A QPointer shows whether the view has been deleted after the Dive view is chosen.
    QPointer<DetailsFrm> v = OpenDetails();
    ASSERT_NE(v, nullptr);
    Tool(v, "x1");
    v->PlayTimer_Timer();
    ASSERT_EQ(v->MarkerIndex, 1);
    Click(QStringLiteral("Dive"));
    // Leaving the view only schedules its deletion, so the object and its timer can still be
    // reached here.
    ASSERT_FALSE(v.isNull()) << "deleted later";
    EXPECT_FALSE(window->SmartBar()->item(QStringLiteral("Details")).isSelected());
    EXPECT_FALSE(v->PlayTimer()->isActive());
    v->PlayTimer_Timer();
    EXPECT_EQ(v->MarkerIndex, 1);
    // An arrow on the graph stops a replay and leaves the items as they are.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    v = OpenDetails();
    Tool(v, "x2");
    // A right arrow on the graph stops the timer but leaves Pause shown; the marker moves from 0
    // to 1.
    QTest::keyClick(v->Graph(), Qt::Key_Right);
    EXPECT_FALSE(v->PlayTimer()->isActive());
    EXPECT_TRUE(ToolShown(v, "Pause"));
    EXPECT_EQ(v->MarkerIndex, 1);
}

TEST_F(DetailsViewTest, EachDiveGetsItsOwnColumns)
{
    Dive pavo;
    pavo.samples = Profile(5);
    Dive dl7;
    dl7.model = 0;
    dl7.type = 8;
    dl7.samples = Profile(5);
    // DL7 samples with zero temperature hide the temperature column; this DL7 dive is used twice,
    // as dive 1 and dive 4.
    for (Sample& s : dl7.samples)
        s.temp = 0;
    Dive morvo;
    morvo.model = 6978;
    morvo.samples = Profile(5);
    Dive free;
    free.model = 6866;
    // DATATYPE 33: MakeDive in the support header splits such a value into mode 33 / 16 = 2 (free)
    // and data type 33 % 16 = 1.
    free.type = 33;
    free.btime = 1;
    // Samples 10 s apart, at 10 to 50 s.
    free.samples = Profile(5, 10);
    StartWith({pavo, dl7, morvo, free, dl7});
    DetailsFrm* v = OpenDetails(0);
    ASSERT_NE(v, nullptr);
    // Kept from the first showing to check that a DL7 dive in between does not change this dive's
    // columns.
    const std::vector<int> pavoColumns = ShownColumns(v);

    ShowDive(1);
    EXPECT_EQ(ShownColumns(v), (std::vector<int>{1, 2, 7, 12, 15})) << "DL7 without pressures or temperatures";
    ShowDive(0);
    EXPECT_EQ(ShownColumns(v), pavoColumns) << "as when shown first";
    ShowDive(2);
    EXPECT_EQ(v->Grid()->columnCaption(4), T(825));
    EXPECT_GT(v->Grid()->columnWidth(4), 0) << "model 6978 shows its tank column after a 6865 dive";
    ShowDive(3);
    EXPECT_EQ(v->Grid()->columnCaption(0), T(667) + " (" + T(518) + ")");
    // Row 1 is at 20 s, shown as a bare number on the seconds axis.
    EXPECT_EQ(v->Grid()->cellText(1, 0), "20");
    EXPECT_EQ(v->scales().TimeScaleMax, 60) << "a seconds axis";
    ShowDive(4);
    EXPECT_EQ(v->Grid()->columnCaption(0), T(243)) << "a DL7 dive after a free dive";
    EXPECT_EQ(v->Grid()->columnCaption(4), T(560));
    EXPECT_EQ(v->Grid()->columnCaption(8), T(735));
}

TEST_F(DetailsViewTest, TheProfileReachesTheLastSampleWhateverTheBottomTime)
{
    // A DL7 dive of another program: samples to 1.5 minutes, its bottom time
    // kept as 1 whole minute.
    Dive dl7;
    dl7.model = 2000;
    dl7.type = 8;
    dl7.btime = 1;
    dl7.mdepth = 30;
    // Samples at 15, 30, 60 and 90 s, while BTIME says 1 minute.
    for (const auto& [t, depth] : std::vector<std::pair<int, double>> {{15, 10}, {30, 20}, {60, 30}, {90, 5}}) {
        Sample s;
        s.t = t;
        s.depth = depth;
        s.temp = 70;
        dl7.samples.push_back(s);
    }
    dl7.extra = {{"PSIGROUPIN", "Q"}, {"PSIGROUPOUT", "S"}, {"N1", 30}};
    StartWith({dl7});
    DetailsFrm* v = OpenDetails(0);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(v->SampleCount(), 4);
    // The axis holds the ascent after the first minute, in two whole minutes.
    EXPECT_EQ(v->scales().TimeScaleMax, 120);
    EXPECT_EQ(v->scales().TimeTickCount, 2);
    Shot(QStringLiteral("dl7_profile_past_its_bottom_time"));
}

TEST_F(DetailsViewTest, DivesWithoutAProfile)
{
    Dive good;
    good.samples = Profile(6);
    Dive manual;
    manual.model = 0;
    manual.type = 0;
    Dive manualGauge;
    manualGauge.model = 0;
    manualGauge.type = 16;
    Dive noDepth;
    noDepth.mdepth = 0;
    noDepth.samples = Profile(6);
    Dive twoRows;
    twoRows.samples = Profile(2);
    Dive dropped;
    dropped.model = 0;
    dropped.type = 8;
    // Four default samples: every row has time 0 and depth 0.
    dropped.samples = {Sample{}, Sample{}, Sample{}, Sample{}};  // DL7 rows at time 0 and depth 0
    StartWith({good, manual, manualGauge, noDepth, twoRows, dropped});
    DetailsFrm* v = OpenDetails(0);
    ASSERT_NE(v, nullptr);
    // label is the text number expected in Label4, and message says whether the T(570) prompt is
    // expected.
    struct Case { const char* name; int dive; int label; bool message; };
    const Case cases[] = {
        {"entered by hand", 1, 569, false},
        {"a gauge dive entered by hand", 2, 570, true},
        {"no depth", 3, 208, false},
        {"two samples", 4, 570, true},
        {"every row dropped", 5, 570, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the six-sample dive with an x8 replay running, so switching must
        // also stop the replay.
        ShowDive(0);
        ASSERT_EQ(v->SampleCount(), 6);
        Tool(v, "x8");
        msgbox::clear();
        ShowDive(c.dive);
        EXPECT_EQ(Prompts(), c.message ? QStringList{T(570)} : QStringList{});
        EXPECT_EQ(v->SampleCount(), 0);
        EXPECT_FALSE(v->Frame1()->isHidden());
        EXPECT_EQ(v->Label4()->text(), T(c.label));
        EXPECT_TRUE(v->Graph()->isHidden());
        EXPECT_TRUE(v->GraphControl()->isHidden());
        EXPECT_FALSE(v->PlayTimer()->isActive());
        EXPECT_EQ(v->Grid()->listCount(), 0);
        const QImage& kept = v->tmpPic()->image();
        // A point a third of the way into the kept picture must be white, so no earlier graph
        // survives.
        EXPECT_EQ(kept.pixel(kept.width() / 3, kept.height() / 3) & 0xFFFFFF, 0xFFFFFFu) << "no old graph kept";
        // The bar and the arrows have nothing to act on.
        for (const char* key : {"FirstData", "NextData", "LastData", "Play", "x1"})
            v->GraphControl_ItemClick(QString::fromLatin1(key));
        QTest::keyClick(v, Qt::Key_Right);
        v->Grid_SelChange();
        v->PlayTimer_Timer();
        EXPECT_FALSE(v->PlayTimer()->isActive());
        EXPECT_EQ(v->SampleCount(), 0);
    }
    // Going back to the dive with a profile hides the panel and shows the graph again.
    ShowDive(0);
    EXPECT_TRUE(v->Frame1()->isHidden());
    EXPECT_FALSE(v->Graph()->isHidden());
}

TEST_F(DetailsViewTest, OpeningOnADiveWithoutAProfile)
{
    Dive manual;
    manual.model = 0;
    manual.type = 0;
    Dive noDepth;
    noDepth.mdepth = 0;
    // The first dive shown has neither samples nor depth.
    StartWith({noDepth, manual});
    DetailsFrm* v = OpenDetails(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Label4()->text(), T(208));
    EXPECT_FALSE(v->Frame1()->isHidden());
    ShowDive(1);
    EXPECT_EQ(v->Label4()->text(), T(569));
    // Leaving and reopening the view keeps the label of the current dive, and still no prompt
    // appears.
    Click(QStringLiteral("Dive"));
    Click(QStringLiteral("Details"));
    v = qobject_cast<DetailsFrm*>(window->viewForm(View::Details));
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Label4()->text(), T(569));
    EXPECT_FALSE(v->Frame1()->isHidden());
    EXPECT_TRUE(Prompts().isEmpty());
}

TEST_F(DetailsViewTest, AFailedTimeRepairIsReportedAndTheDiveStillShows)
{
    Dive d;
    d.model = 6766;
    d.snapshot = 4;
    d.samples = Profile(6);
    // Samples 3 and 4 share 240 s, which makes the view repair the times; snapshot 4 and model
    // 6766 set up this case.
    d.samples[4].t = d.samples[3].t;
    const auto ids = StartWith({d});
    // The trigger aborts any update that writes 180 to BTIME, so the repair's write to the log
    // fails.
    LogDatabase->execute("CREATE TRIGGER refuse BEFORE UPDATE OF BTIME ON DIVEDETAILS WHEN NEW.BTIME = 180 "
                         "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    DetailsFrm* v = OpenDetails();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(msgbox::asked().size(), 1);
    // The report is text 280 followed by a bracketed detail, shown with the Critical icon.
    EXPECT_TRUE(msgbox::asked()[0].prompt.startsWith(T(280) + " ("));
    EXPECT_EQ(msgbox::asked()[0].icon(), msgbox::Critical);
    EXPECT_EQ(v->SampleCount(), 6);
    // The repaired time of sample 4 is 300, midway between its neighbours at 240 and 360.
    EXPECT_EQ(v->table().TimeArr[4], 300) << "this showing uses the repaired times";
    auto rs = LogDatabase->openRecordset(QString("Select BTIME from DIVEDETAILS where DIVEID = %1 ORDER BY ORDNO").arg(ids[0]));
    std::vector<int> times;
    for (; !rs->eof(); rs->moveNext())
        times.push_back(rs->value(0).toInt());
    EXPECT_EQ(times, (std::vector<int>{60, 120, 180, 240, 240, 360})) << "the log as it was";

    // Without the trigger the repair is kept.
    LogDatabase->execute("DROP TRIGGER refuse");
    msgbox::clear();
    ShowDive(0);
    EXPECT_TRUE(Prompts().isEmpty());
    // With the trigger dropped, ORDNO 5 (sample 4) is stored as 300.
    EXPECT_EQ(LogDatabase->scalar("Select BTIME from DIVEDETAILS where DIVEID = ? and ORDNO = 5", {ids[0]}).toInt(), 300);
}

TEST_F(DetailsViewTest, ADatabaseErrorIsReportedAndShowsNoProfile)
{
    Dive d;
    d.samples = Profile(6);
    StartWith({d, d});
    DetailsFrm* v = OpenDetails(0);
    ASSERT_NE(v, nullptr);
    // Makes the DIVEDETAILS load of the next dive throw DaoError 3043. The hook is cleared right
    // after ShowDive so later queries run normally.
    LogDatabase->setStatementHook([](const QString& sql) {
        if (sql.startsWith(QLatin1String("Select * from DIVEDETAILS")))
            throw dao::DaoError(3043, QStringLiteral("disk error"));
    });
    msgbox::clear();
    ShowDive(1);
    LogDatabase->setStatementHook(nullptr);
    // The error code appears in brackets after text 280.
    EXPECT_EQ(Prompts(), QStringList{T(280) + " (3043)"});
    EXPECT_EQ(v->SampleCount(), 0);
    EXPECT_FALSE(v->Frame1()->isHidden());
    EXPECT_TRUE(v->Graph()->isHidden());
}

TEST_F(DetailsViewTest, ModelsModesAndUnits)
{
    Dive sellix;  // transmitter model: tank 1 on, tank 2 off
    sellix.model = 6866;
    sellix.metric = true;
    sellix.samples = Profile(5);
    for (Sample& s : sellix.samples) {
        s.tank = 1;
        s.psi = 3000;
    }
    sellix.samples[2].lost = true;
    sellix.extra = {{"TANK1ON", true}};
    Dive morvo;  // the tank number alone; tank 2 switched off
    morvo.model = 6978;
    morvo.samples = Profile(5);
    for (Sample& s : morvo.samples)
        s.tank = 2;
    morvo.extra = {{"TANK1ON", true}};
    Dive gauge;
    gauge.model = 6866;
    gauge.type = 17;
    gauge.samples = Profile(5);
    Dive dl7;
    dl7.model = 0;
    dl7.type = 8;
    dl7.samples = Profile(5);
    for (Sample& s : dl7.samples) {
        s.tank = 1;
        s.psi = 2000;
    }
    dl7.extra = {{"PSIGROUPIN", "Q"}, {"PSIGROUPOUT", "S"}, {"N1", 20}};
    // Metric with MDEPTH 1; the three samples, at 1, 1.5 and 1, are listed as time and depth
    // pairs.
    Dive oneFoot;  // one whole foot in metres: no tick from MDEPTH alone
    oneFoot.mdepth = 1;
    oneFoot.tdepth = 12;
    oneFoot.metric = true;
    oneFoot.samples = {{60, 1}, {120, 1.5}, {180, 1}};
    StartWith({sellix, morvo, gauge, dl7, oneFoot});
    // A German locale makes decimals use a comma.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    DetailsFrm* v = OpenDetails(0);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(UnitSystem, 0);
    // 10 ft is 3.048 m, shown as "3,0 M".
    EXPECT_EQ(v->Grid()->cellText(0, 1), "3,0 M");
    // 3000 psi is about 206.8 bar, shown as 207.
    EXPECT_EQ(v->Grid()->cellText(0, 5), "207 BAR");
    // Row 2 is the sample with the lost link.
    EXPECT_EQ(v->Grid()->cellText(2, 13), T(388));
    EXPECT_EQ(v->Grid()->columnCaption(8), T(112));
    EXPECT_EQ(v->LinkState, 2);
    Tool(v, "NextData");
    Tool(v, "NextData");
    EXPECT_EQ(v->LinkState, 1) << "the lost link of sample 2";

    ShowDive(1);
    EXPECT_EQ(v->Grid()->cellText(0, 4), "2");
    EXPECT_EQ(v->LinkState, 3) << "tank 2 is switched off";
    EXPECT_EQ(v->GasTankNo, 2);

    ShowDive(2);
    // A gauge dive (DATATYPE 17, mode 1) shows this set of columns.
    EXPECT_EQ(ShownColumns(v), (std::vector<int>{1, 2, 5, 6, 7, 8, 9, 13, 14, 15}));
    EXPECT_EQ(v->Grid()->cellText(0, 9), T(633));

    ShowDive(3);
    EXPECT_EQ(ShownColumns(v), (std::vector<int>{1, 2, 5, 6, 7, 12, 13, 15})) << "DL7 with pressures and temperatures";
    // The DL7 dive's log is not metric, so its pressure stays in PSI.
    EXPECT_EQ(v->Grid()->cellText(0, 5), "2000 PSI");
    EXPECT_EQ(v->LinkState, 2) << "a DL7 dive never reads a tank as switched off";

    ShowDive(4);
    // Its depth axis has one tick and a maximum of 1.
    EXPECT_EQ(v->scales().DepthTickCount, 1);
    EXPECT_EQ(v->scales().DepthScaleMax, 1);
    EXPECT_FALSE(v->Graph()->isHidden());
    EXPECT_TRUE(Prompts().isEmpty());
}

TEST_F(DetailsViewTest, LanguageSixCarriesTitlesInLabels)
{
    Dive d;
    d.samples = Profile(6);
    StartWith({d});
    testsupport::TempDir dir;
    profiletest::OpenLanguageSix(dir);
    ASSERT_EQ(LanguageIndex, 6);
    // The view is built while language six is the default; the build's language database is
    // reopened before the labels are checked.
    DetailsFrm* v = OpenDetails();
    Global_Functions::OpenLanguageDB();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->TimeLbl()->text().endsWith(")"));
    EXPECT_TRUE(v->DepthLbl()->text().endsWith("(FT)"));
    // Two CR LF pairs, so Label1 holds three lines.
    EXPECT_EQ(v->Label1()->text().count("\r\n"), 2);
    EXPECT_EQ(v->InfoText, v->Label1()->text());
}

TEST_F(DetailsViewTest, TheSimulatedDisplay)
{
    Dive d;
    d.samples = Profile(6);
    StartWith({d});
    DetailsFrm* v = OpenDetails();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->LCDPic()->isHidden());
    // Before LCDShow, all 18 segment labels are empty and no flag flashes.
    for (int i = 0; i < 18; ++i)
        EXPECT_TRUE(v->SegLbl(i)->text().isEmpty()) << i;
    EXPECT_EQ(v->TLBGLbl(0)->toolTip(), T(680));
    EXPECT_FALSE(v->SlowFlash || v->DecoFlash || v->LinkFlash || v->TankOffFlash);

    DetailsFrm::LcdValues lcd;
    lcd.depth = 42;
    lcd.dtime = "3725";
    lcd.MaxDepth = 60;
    lcd.TooFast = true;
    lcd.MaxTLBG = 12;
    lcd.TLBGVal = 3;
    // Seven of nine fill VARI labels 2 to 4 and leave label 1 empty.
    lcd.MaxVARI = 9;  // more than the five labels there are
    lcd.VARIVal = 7;
    lcd.MaxO2BG = 6;
    lcd.O2BGVal = 6;
    v->LCDShow(lcd);
    EXPECT_EQ(v->SegLbl(1)->text(), "SLOW");
    EXPECT_EQ(v->SegLbl(12)->text(), "2:05");
    EXPECT_EQ(v->SegLbl(13)->text(), "42");
    EXPECT_EQ(v->SegLbl(5)->text(), "60");
    // TLBG 3 of 12 marks labels 11, 10 and 9 with "+" and leaves label 8 empty.
    EXPECT_EQ(v->TLBGLbl(11)->text(), "+");
    EXPECT_EQ(v->TLBGLbl(9)->text(), "+");
    EXPECT_EQ(v->TLBGLbl(8)->text(), "");
    EXPECT_EQ(v->O2BGLbl(0)->text(), "{");
    EXPECT_EQ(v->VARILbl(4)->text(), "}");
    EXPECT_EQ(v->VARILbl(2)->text(), "}");
    EXPECT_EQ(v->VARILbl(1)->text(), "");
    EXPECT_TRUE(v->SlowFlash);
    EXPECT_TRUE(v->FlashTimer()->isActive());
    // Each flash tick toggles the SLOW label: the first hides it, the second shows it again.
    v->FlashTimer_Timer();
    EXPECT_TRUE(v->SegLbl(1)->isHidden());
    v->FlashTimer_Timer();
    EXPECT_FALSE(v->SegLbl(1)->isHidden());
    ShowDive(0);
    EXPECT_TRUE(v->SegLbl(1)->text().isEmpty()) << "a load clears the display";
}

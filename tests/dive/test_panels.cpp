// The editor's panels: the photo strip's sizes and preview, the settings
// grid, the tanks' air consumption while the diver types, the tank layouts
// of typed model names, sites and locations added and deleted, the tank
// switches and the end time.
#include "tests/dive/DiveTestSupport.h"

#include "platform/commandbar/PropertyGrid.h"
#include "tests/dive/Cylinders.h"

#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLabel>

using namespace divetest;

namespace {

// Writes a solid image of the given size, as BMP when the path ends in bmp and as JPEG otherwise,
// and fails the test if saving fails; it returns the path so calls can be chained.
QString WriteImage(const QString& path, int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::darkBlue);
    EXPECT_TRUE(image.save(path, path.endsWith("bmp") ? "BMP" : "JPG"));
    return path;
}

// Gives the text of the settings grid's row for key; callers check GridHas first where the row may
// be absent.
QString GridValue(DiveFrm* e, const char* key)
{
    return e->Properties()->item(QString::fromLatin1(key)).text();
}

bool GridHas(DiveFrm* e, const char* key)
{
    return e->Properties()->contains(QString::fromLatin1(key));
}

} // namespace

TEST_F(DiveEditorTest, ThumbnailsAndPreviewTakeTheirSizesFromThePictures)
{
    testsupport::TempDir pictures;
    const QString land = WriteImage(pictures.file("a_land.jpg"), 800, 600);
    const QString port = WriteImage(pictures.file("b_port.jpg"), 600, 800);
    const QString square = WriteImage(pictures.file("c_square.bmp"), 400, 400);
    const QString small = WriteImage(pictures.file("d_small.jpg"), 100, 80);
    // A file with a .jpg name but text content, so that decoding it fails.
    const QString broken = pictures.file("e_broken.jpg");
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    const auto ids = StartWith({{0, 0, {}}});
    for (const QString& path : {land, port, square, small, broken})
        LogDatabase->execute(QStringLiteral("Insert into PHOTOS (DIVEID, PATH, CAPTION) values (?, ?, '')"), {ids[0], path});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // Five photos give a zero-based last index of 4; the broken file is listed like the others
    // before it is ever shown.
    ASSERT_EQ(e->LastPhotoIndex, 4);
    const double tw = e->ThumbWidth, th = e->ThumbHeight;
    ASSERT_GT(tw, 0);
    struct Size {
        double w, h;
    };
    // Thumbnails keep ThumbHeight and scale their width to the picture. With th 60, the 800x600
    // picture is 80 wide and the 100x80 one is 75; the portrait picture and the undecodable file
    // take the full ThumbWidth, and the square one th.
    const Size expected[5] = {{th * 800 / 600, th}, {tw, th}, {th, th}, {th * 100 / 80, th}, {tw, th}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(e->Photos(i)->width(), expected[i].w, 1);
        EXPECT_EQ(e->Photos(i)->height(), int(th));
        if (i > 0) {
            // Each thumbnail starts a tenth of ThumbWidth after the previous one ends, within a
            // pixel.
            EXPECT_NEAR(e->Photos(i)->x() - (e->Photos(i - 1)->x() + e->Photos(i - 1)->width()), 0.1 * tw, 1);
        }
    }
    EXPECT_EQ(e->Photos(0)->x(), int(e->ThumbLeft));
    // The first photo framed and previewed in the landscape box.
    EXPECT_EQ(e->Cmd()->item("Panel").caption(), QStringLiteral("1 of 5"));
    // The frame behind the selected thumbnail is 0.1 tw wider than it and starts 0.05 tw to its
    // left, leaving 0.05 tw on each side.
    EXPECT_NEAR(e->BG()->width(), e->Photos(0)->width() + 0.1 * tw, 1);
    EXPECT_NEAR(e->BG()->x(), e->Photos(0)->x() - 0.05 * tw, 1);
    EXPECT_EQ(e->PreviewImage()->size(), QSize(int(e->PreviewWidth), int(e->PreviewHeight)));
    // A portrait picture turns the box upright; a small one keeps its size.
    e->Photos_MouseDown(1);
    // For a portrait picture the preview box's width and height swap.
    EXPECT_EQ(e->PreviewImage()->size(), QSize(int(e->PreviewHeight), int(e->PreviewWidth)));
    EXPECT_EQ(e->Cmd()->item("Panel").caption(), QStringLiteral("2 of 5"));
    e->Photos_MouseDown(3);
    // A picture smaller than the box is shown at its own 100 by 80.
    EXPECT_EQ(e->PreviewImage()->size(), QSize(100, 80));
    // No prompt so far: every good picture decoded.
    EXPECT_TRUE(msgbox::asked().isEmpty());
    // A picture that will not decode is reported; the tab stays usable.
    e->Photos_MouseDown(4);
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked().first().prompt, T(303));
    EXPECT_EQ(msgbox::asked().first().title, T(280));
    // After the failure, selecting a good photo still moves the counter.
    e->Photos_MouseDown(0);
    EXPECT_EQ(e->Cmd()->item("Panel").caption(), QStringLiteral("1 of 5"));
    // A thumbnail beyond the strip's right edge is brought into view.
    e->Cmd_ItemClick(QStringLiteral("Last"));
    EXPECT_EQ(e->PhotoIndex, 4);
    e->Cmd_ItemClick(QStringLiteral("First"));
    EXPECT_GE(e->Photos(0)->x(), 0);
}

TEST_F(DiveEditorTest, TheSettingsPanelShowsTheDivesSettings)
{
    // Each case makes one dive from model, type, units and hour, writes the settings columns into
    // DIVE_DC_SETTINGS afterwards, and then checks the grid rows and the two globals.
    struct Case {
        const char* name;
        int model;
        int type;
        int units;
        int hour;
        Columns settings;
        std::vector<std::pair<const char*, QString>> rows;   // key, value; an empty value: the row is absent
        int unitSystem;
        int hourFormat;
    };
    const QString on = T(441), off = T(439);
    // In every case UnitSystem and HourFormat come out opposite to the units and hour flags: units
    // 0 with hour 1 gives 1 and 0. The Time row reads 12 for hour 0 and 24 for hour 1.
    // Out-of-range pressures are shown altered: TURNPSI 0 reads off, and ENDPSI 250 reads 300 PSI.
    const std::vector<Case> cases = {
        {"6979 imperial pressures", 6979, 1, 0, 0,
         {{"TURNPSI", 3000}, {"ENDPSI", 1500}, {"FO2", 1}, {"DATES", 16}, {"EDT", 130}, {"BACKLIGHT", 3}},
         {{"TURNPSI", "3000 PSI"}, {"ENDPSI", "1500 PSI"}, {"FO2", on}, {"SAFETYSTOP", on}, {"Date", T(780)},
          {"EDT", "1:30"}, {"BACKLITE", "15 secs"}, {"Time", "12"}, {"PO2", ""}},
         1, 1},
        {"6979 pressures out of range", 6979, 1, 0, 1, {{"TURNPSI", 0}, {"ENDPSI", 250}},
         {{"TURNPSI", off}, {"ENDPSI", "300 PSI"}, {"Time", "24"}}, 1, 0},
        {"6866 metric pressures", 6866, 1, 1, 1, {{"TURNPSI_M", 206}, {"ENDPSI_M", 19}, {"PO2", 140}},
         {{"TURNPSI", off}, {"ENDPSI", "20 BAR"}, {"PO2", "1.40"}, {"Units", T(405)}}, 0, 0},
        {"6978 inverted gas, no pressures", 6978, 1, 0, 1, {{"FO2", 0}},
         {{"FO2", off}, {"PO2", ""}, {"TURNPSI", ""}}, 1, 0},
        {"6787 no date row", 6787, 1, 0, 1, {{"DEEPSTOP", 1}}, {{"Date", ""}, {"DeepStop", on}}, 1, 0},
        {"free-dive alarms", 6865, 33, 0, 1, {{"DEPTH1ALARM", 1}, {"MAXDEPTH1", 66}, {"DEPTH2ALARM", 0}},
         {{"DEPTH1ALARM", on}, {"MAXDEPTH1", "66 FT"}, {"DEPTH2ALARM", off}, {"MAXDEPTH2", QStringLiteral("\\0")},
          {"SAFETYSTOP", ""}},
         1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs again for each case, so each dive starts in a fresh log.
        SetUp();
        const auto ids = StartWith({{c.model, c.type, {{"BTIME", 30}}, c.units, c.hour}});
        // The column name is spliced into the SQL text because names can't be bound; the value and
        // the dive id are bound.
        for (const auto& [column, value] : c.settings)
            LogDatabase->execute(QStringLiteral("Update DIVE_DC_SETTINGS set %1 = ? where DIVEID = ?").arg(column),
                                 {value, ids[0]});
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->SmartTab1()->isTabVisible(0));
        for (const auto& [key, value] : c.rows) {
            SCOPED_TRACE(key);
            // An empty expected value means the row must be absent; the \0 marker means the row
            // exists with empty text, as the free-dive case expects for MAXDEPTH2.
            if (value.isEmpty())
                EXPECT_FALSE(GridHas(e, key));
            else if (value == QLatin1String("\\0"))
                EXPECT_EQ(GridValue(e, key), QString());
            else
                EXPECT_EQ(GridValue(e, key), value);
        }
        EXPECT_EQ(UnitSystem, c.unitSystem);
        EXPECT_EQ(HourFormat, c.hourFormat);
    }
}

TEST_F(DiveEditorTest, AHandEnteredDiveHidesTheSettingsAndNamesNewModels)
{
    // Model 0 and type 0 give a dive whose settings tab is hidden.
    StartWith({{0, 0, {}}}, 1, 0);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(e->SmartTab1()->isTabVisible(0));
    EXPECT_EQ(UnitSystem, 0);
    EXPECT_EQ(HourFormat, 1);
    // A new name gets the next id below 6001, or 1 in a log without one.
    LogDatabase->execute(QStringLiteral("Delete from DC_PROPERTIES where MODELID < 6001"));
    e->UpdateDCTable(QStringLiteral("O'NEILL ONE"));
    EXPECT_EQ(CurrentDive.CurrentModelID, 1);
    // With 2005 the highest id below 6001, the next new name gets 2006; the name already stored,
    // apostrophe and all, reuses its id of 1 and adds no second row.
    LogDatabase->execute(QStringLiteral("Insert into DC_PROPERTIES (MODELID, MODELNAME) values (2005, 'OLD')"));
    e->UpdateDCTable(QStringLiteral("NEWER"));
    EXPECT_EQ(CurrentDive.CurrentModelID, 2006);
    e->UpdateDCTable(QStringLiteral("O'NEILL ONE"));
    EXPECT_EQ(CurrentDive.CurrentModelID, 1);
    // The choice rows pair codes with captions.
    e->Properties()->add(QStringLiteral("Units"), commandbar::ItemType::DropDown, QStringLiteral("Units\t"));
    e->AddSettingChoice(QStringLiteral("Units"), 0, T(347));
    e->AddSettingChoice(QStringLiteral("Units"), 1, T(405));
    // Captions map back to their codes; an unknown caption gives 0.
    EXPECT_EQ(e->GetSettingChoice(QStringLiteral("Units"), T(405)), dao::Variant(1));
    EXPECT_EQ(e->GetSettingChoice(QStringLiteral("Units"), QStringLiteral("nothing")), dao::Variant(0));
}

TEST_F(DiveEditorTest, TheAirConsumptionFollowsTheTyping)
{
    for (int units : {0, 1}) {
        SCOPED_TRACE(units);
        SetUp();
        // Tank 1 runs 2400 s at 33 from 3000 to 1000, and tank 2 runs 600 s from 3000 to 2000;
        // AIRCONSUMP3 starts at 0.5.
        const auto ids = StartWith({{6979, 1, {{"BTIME1", 2400}, {"AVGDEPTH1", 33}, {"SPSI", 3000}, {"EPSI", 1000},
                                               {"BTIME2", 600}, {"AVGDEPTH2", 33}, {"SPSI2", 3000}, {"EPSI2", 2000},
                                               {"AIRCONSUMP3", 0.5}}, units}});
        // Both tanks use the same cylinder, 80 rated at 3000; CYL3 is 0.
        const long long al80 = AddCylinder("AL80", 80, 3000, 1);
        LogDatabase->execute(QStringLiteral("Insert into DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) values (?, ?, ?, 0)"),
                             {ids[0], al80, al80});
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        if (units == 0) {
            // Opening the editor computes tank 1 as 80 * 33 * 2000 / (3000 * 40 * 66) = 0.6667,
            // with the 2400 s counted as 40 minutes; the box shows it to three places.
            EXPECT_NEAR(Column(ids[0], "AIRCONSUMP").toDouble(), 0.6667, 1e-4);
            EXPECT_EQ(e->Text3(21)->text(), QStringLiteral("0.667"));
            // Typing tank 2's end pressure changes only tank 2's column.
            const Row before = RowOf(ids[0]);
            // Typing 1000 into Text3(17) as tank 2's end pressure makes the drop 3000 - 1000 =
            // 2000.
            Type(e->Text3(17), "1000");
            // Only AIRCONSUMP2 differs: the typed pressure is not yet in the row, but the figure
            // derived from it already is.
            const QStringList diff = Differences(before, RowOf(ids[0]));
            ASSERT_EQ(diff.size(), 1);
            EXPECT_TRUE(diff.first().startsWith("AIRCONSUMP2:"));
            // That is 5,280,000 / 1,980,000 = 2.667, with the 600 s counted as 10 minutes.
            EXPECT_NEAR(Column(ids[0], "AIRCONSUMP2").toDouble(), 80.0 * 33 * 2000 / (3000.0 * 10 * 66), 1e-3);
        } else {
            // 200 bar typed is 2900 psi before the air consumption is computed.
            Type(e->Text3(6), "200");
            // An end pressure of 0 makes the drop the whole 2900, giving 80 * 33 * 2900 / (3000 *
            // 40 * 66), about 0.967.
            Type(e->Text3(7), "0");
            EXPECT_NEAR(Column(ids[0], "AIRCONSUMP").toDouble(), 80.0 * 33 * 2900 / (3000.0 * 40 * 66), 1e-3);
        }
    }
}

TEST_F(DiveEditorTest, ATypedModelNameLaysTheTanksOut)
{
    StartWith({{0, 0, {}}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    const struct {
        const char* name;
        bool tab2, tab3, transmitters;
    } cases[] = {{"sellix", true, true, true}, {"MORVO 2", true, false, false}, {"SELL IX", false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Type(e->Text3(9), c.name);
        EXPECT_EQ(e->SmartTab2()->isTabVisible(1), c.tab2);
        EXPECT_EQ(e->SmartTab2()->isTabVisible(2), c.tab3);
        // The transmitter box is checked only when tab 2 is shown.
        if (c.tab2) {
            EXPECT_EQ(!e->TIDTxt(0)->isHidden(), c.transmitters);
        }
    }
}

TEST_F(DiveEditorTest, SitesAndLocationsAreAddedAndDeleted)
{
    const auto ids = StartWith({{0, 0, {}}, {0, 0, {}}, {0, 0, {}}, {0, 0, {}}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // 51 characters are refused, 50 taken; a name in another case exists.
    e->PopupListKind = 1;
    // A name of 51 characters is refused with T(532), and nothing is added.
    msgbox::queueInput(QString(51, u'x'));
    e->mnuAdd();
    EXPECT_TRUE(Prompts().contains(T(532)));
    msgbox::clear();
    // Exactly 50 characters ending in an apostrophe, so the name's quoting is tested as well as
    // the length limit.
    const QString fifty = QString(49, u'x') + u'\'';
    msgbox::queueInput(fifty);
    e->mnuAdd();
    EXPECT_FALSE(Prompts().contains(T(532)));
    const dao::Variant site = LogDatabase->scalar(QStringLiteral("Select SITEID from DIVESITES where DIVESITE = ?"), {fifty});
    ASSERT_FALSE(site.isNull());
    EXPECT_EQ(Column(ids[0], "SITEID"), site);
    EXPECT_EQ(e->SiteCbo()->currentText(), fifty);
    msgbox::clear();
    // The same name in upper case is refused with T(219): names are compared without case, so the
    // count stays 1.
    msgbox::queueInput(fifty.toUpper());
    e->mnuAdd();
    EXPECT_TRUE(Prompts().contains(T(219)));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select count(*) from DIVESITES")), dao::Variant(1));

    // A location: its other columns empty.
    e->PopupListKind = 2;
    msgbox::clear();
    msgbox::queueInput(QStringLiteral("Dahab"));
    e->mnuAdd();
    // A location added from the pop-up stores empty strings rather than nulls in its other
    // columns, such as CITY.
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select CITY from LOCATIONS where LOCATIONNAME = 'Dahab'")), dao::Variant(""));
    EXPECT_EQ(e->LocationCbo()->currentText(), QStringLiteral("Dahab"));

    // Three dives use the site; a failure part-way changes nothing.
    for (long long id : ids)
        LogDatabase->execute(QStringLiteral("Update DIVEDATA set SITEID = ? where DIVEID = ?"), {site, id});
    // The fourth dive is taken off the site first, so only the first three use it. The trigger,
    // which refuses any update that sets SITEID to 0, then makes the delete fail while it is
    // clearing them.
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set SITEID = 0 where DIVEID = ?"), {ids[3]});
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF SITEID ON DIVEDATA WHEN NEW.SITEID = 0 "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    e->PopupListKind = 1;
    msgbox::clear();
    msgbox::queueAnswer(msgbox::Yes);
    // With the trigger in place the delete shows T(290) and leaves everything as it was: the site,
    // all three dives' SITEID and the loaded dive.
    e->mnuDelete();
    EXPECT_TRUE(Prompts().contains(T(290)));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select count(*) from DIVESITES")), dao::Variant(1));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Column(ids[size_t(i)], "SITEID"), site);
    EXPECT_EQ(CurrentDive.SITEID, site);

    LogDatabase->execute(QStringLiteral("DROP TRIGGER refuse"));
    msgbox::clear();
    msgbox::queueAnswer(msgbox::Yes);
    e->mnuDelete();
    // Without the trigger, the same delete removes the site, sets each dive that used it to 0 and
    // shows --- in the combo.
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select count(*) from DIVESITES")), dao::Variant(0));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Column(ids[size_t(i)], "SITEID"), dao::Variant(0));
    EXPECT_EQ(CurrentDive.SITEID, dao::Variant(0));
    EXPECT_EQ(e->SiteCbo()->currentText(), QStringLiteral("---"));
}

TEST_F(DiveEditorTest, TankSwitchesViolationAndEndTime)
{
    // Dive 0 has all three tanks on, dive 1 is the 23:30 dive entered by hand, and dive 2 has only
    // tank 1 on. The hour flag 0 gives the 12-hour display, so 23:30 shows as 11:30 PM.
    StartWith({{6866, 8, {{"TANK1ON", -1}, {"TANK2ON", -1}, {"TANK3ON", -1}}, 0},
               {0, 16, {{"DIVETIME", "23:30"}, {"BTIME", 45}}},
               {6866, 1, {{"TANK1ON", -1}}, 0}},
              0, 0);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // Tank 2 off while tank 3 is on: tank 3 goes off with it.
    e->TankCheck(2, 1)->click();
    EXPECT_FALSE(e->TankCheck(2, 0)->isChecked());
    EXPECT_FALSE(e->TankCheck(3, 0)->isChecked());
    EXPECT_TRUE(e->TankCheck(3, 1)->isChecked());
    EXPECT_FALSE(CurrentDive.TANK3ON);
    // The transmitter boxes follow the tanks: tank 1's stays enabled and tank 3's is disabled.
    EXPECT_TRUE(e->TIDTxt(0)->isEnabled());
    EXPECT_FALSE(e->TIDTxt(2)->isEnabled());
    // Tank 3 on while tank 2 is off: off again at once.
    e->TankCheck(3, 0)->click();
    EXPECT_FALSE(e->TankCheck(3, 0)->isChecked());
    // Tank 1 off: all off.
    e->TankCheck(1, 0)->click();
    // Tank 1 off turns every tank off and marks the dive edited, state 2.
    EXPECT_FALSE(CurrentDive.TANK1ON || CurrentDive.TANK2ON || CurrentDive.TANK3ON);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(e->TIDTxt(i)->isEnabled());
    EXPECT_EQ(DiveFormState, 2);

    // A gauge dive entered by hand: the violation box clears gauge; the end time follows AM/PM.
    ShowDive(1);
    EXPECT_EQ(e->Masked1(1)->text(), QStringLiteral("11:30"));
    EXPECT_EQ(e->AMPM_Opt(0)->currentText(), QStringLiteral("PM"));
    // The end time is the start plus BTIME: 23:30 + 45 minutes = 00:15, shown as 12:15 AM.
    EXPECT_EQ(e->Text3(2)->text(), QStringLiteral("12:15"));
    EXPECT_EQ(e->AMPM_Opt(1)->currentText(), QStringLiteral("AM"));
    EXPECT_EQ(e->NewLabel3(6)->text(), QStringLiteral("Exit time:"));
    // Each way a dive came into the log has its own words.
    EXPECT_EQ(QStringList({e->DataType_Check(0)->text(), e->DataType_Check(1)->text(), e->DataType_Check(2)->text()}),
              QStringList({"Entered by hand", "Dive computer", "Dive computer, edited"}));
    // On this dive the violation box unchecks the gauge box and clears IsGaugeDive.
    e->Viol_Check()->click();
    EXPECT_FALSE(e->Gauge_Check()->isChecked());
    EXPECT_FALSE(CurrentDive.IsGaugeDive);
    // Switching the start to AM and calling UpdateTime gives 11:30 AM + 45 minutes = 12:15 PM,
    // which is also kept as the text EndTimeText.
    e->AMPM_Opt(0)->setCurrentIndex(0);
    e->UpdateTime();
    EXPECT_EQ(e->Text3(2)->text(), QStringLiteral("12:15"));
    EXPECT_EQ(e->AMPM_Opt(1)->currentText(), QStringLiteral("PM"));
    EXPECT_EQ(CurrentDive.EndTimeText, QStringLiteral("12:15 PM"));

    // A downloaded dive: clicks undone.
    ShowDive(2);
    // On the downloaded dive both clicks are reverted, and the state stays 0, unchanged.
    e->Viol_Check()->click();
    EXPECT_FALSE(e->Viol_Check()->isChecked());
    e->TankCheck(1, 0)->click();
    EXPECT_TRUE(e->TankCheck(1, 0)->isChecked());
    EXPECT_EQ(DiveFormState, 0);
}

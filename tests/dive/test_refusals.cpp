// What the dive editor refuses, and how it says so: a figure its row can't
// hold is named with the largest one the box takes, in the units shown, and
// nothing is written; a refused date is said once, also by real message boxes
// that take the focus; a place added or deleted from the pop-up is named by
// the status bar at once.
#include "tests/dive/DiveTestSupport.h"

#include "tests/support/MaskedTyping.h"
#include "tests/support/RealMessageBoxes.h"
#include "tests/support/ScreenCheck.h"

#include <QMessageBox>
#include <QRegularExpression>

using namespace divetest;
using testsupport::RealMessageBoxes;
using testsupport::typeMasked;

namespace {

const Columns kManual = {{"MDEPTH", 100}, {"TDEPTH", 0}, {"TEMP", 76},  {"SPSI", 3000},
                         {"EPSI", 500},   {"BTIME", 40}, {"FO2", 32}, {"AVGDEPTH", 40}};

// Three tanks, as an imported DL7 dive holds them.
const Columns kThreeTanks = {{"MDEPTH", 100}, {"TDEPTH", 0}, {"BTIME", 40},    {"BTIME1", 1200},
                             {"BTIME2", 600}, {"BTIME3", 600}, {"AVGDEPTH1", 50}, {"AVGDEPTH2", 30},
                             {"AVGDEPTH3", 20}};

} // namespace

TEST_F(DiveEditorTest, AFigureTheRowCantHoldIsRefusedByNameWithItsLargest)
{
    const QString fortyDigits = QStringLiteral("1") + QString(39, u'0');
    // The prompt for a limit as large as a single holds, as a pattern.
    const auto huge = [](const QString& name, const char* unit) {
        return "^" + QRegularExpression::escape(T(9204).arg(name, QStringLiteral("LIMIT"), QString::fromLatin1(unit)))
                         .replace(QStringLiteral("LIMIT"), QStringLiteral("[0-9.]+[eE]\\+38")) + "$";
    };
    struct Case {
        const char* name;
        int units;          // 0 feet, 1 metres
        bool threeTanks;
        int box;
        QString over;       // typed, beyond what the row holds
        QString prompt;     // exactly; or a pattern when it starts with "^"
        QString largest;    // typed next, and stored
        const char* column;
        double stored;
        int tank;           // the tank page shown with the box; 0 none
    } cases[] = {
        {"max depth, feet", 0, false, 3, "32768", T(9204).arg(T(397), "32767.9", "FT"), "32767", "MDEPTH", 32767, 0},
        {"max depth, metres", 1, false, 3, "10000", T(9204).arg(T(397), "9987", "M"), "9987", "MDEPTH", 32765, 0},
        {"max depth, one metre too many", 1, false, 3, "9988", T(9204).arg(T(397), "9987", "M"), "9987", "MDEPTH",
         32765, 0},
        {"tank 1 time", 0, false, 28, "35791395", T(9204).arg(T(625) + " (" + T(560) + " 1)", "35791394.1", T(409)),
         "35791394", "BTIME1", 2147483640, 1},
        {"tank 3 time, metric", 1, true, 18, "99999999999",
         T(9204).arg(T(625) + " (" + T(560) + " 3)", "35791394.1", T(409)), "35791394.1", "BTIME3", 2147483646, 3},
        {"tank 1 average depth, feet", 0, false, 32, fortyDigits,
         huge(T(125) + " (" + T(560) + " 1)", "FT"), "1000000",
         "AVGDEPTH1", 1000000, 1},
        {"tank 2 average depth, metric", 1, true, 33, fortyDigits,
         huge(T(125) + " (" + T(560) + " 2)", "M"), "100", "AVGDEPTH2",
         328.09, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        const auto ids = StartWith({c.threeTanks ? DiveSpec{6865, 8, kThreeTanks, c.units} : DiveSpec{0, 0, kManual}},
                                   c.units);
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        QLineEdit* box = e->Text3(c.box);
        ASSERT_TRUE(!box->isReadOnly() && box->isEnabled());
        if (c.tank > 0) {
            ASSERT_TRUE(e->SmartTab2()->isTabVisible(c.tank - 1));
            e->SmartTab2()->setCurrentIndex(c.tank - 1);
        }
        const QString before = box->text();
        const Row row = RowOf(ids[0]);
        Type(box, c.over);
        // The diver looks at another tank before the save.
        if (c.tank > 1)
            e->SmartTab2()->setCurrentIndex(0);
        msgbox::clear();
        window->SmartUI1_ItemClick(QStringLiteral("Save"));

        // Said once, in words; the row as it was, the box as it was.
        const QStringList said = Prompts();
        ASSERT_EQ(said.size(), 1) << said.join(u'|').toStdString();
        if (c.prompt.startsWith(u'^'))
            EXPECT_TRUE(QRegularExpression(c.prompt).match(said[0]).hasMatch()) << said[0].toStdString();
        else
            EXPECT_EQ(said[0].toStdString(), c.prompt.toStdString());
        EXPECT_EQ(msgbox::asked().first().title, T(605));
        EXPECT_EQ(Differences(row, RowOf(ids[0])), QStringList());
        EXPECT_EQ(box->text(), before);
        EXPECT_EQ(DiveFormState, 3);
        if (c.tank > 0) {
            EXPECT_EQ(e->SmartTab2()->currentIndex(), c.tank - 1);
        }

        // The largest figure is taken.
        Type(box, c.largest);
        msgbox::clear();
        window->SmartUI1_ItemClick(QStringLiteral("Save"));
        EXPECT_EQ(Prompts(), QStringList());
        EXPECT_EQ(DiveFormState, 0);
        EXPECT_NEAR(Column(ids[0], c.column).toDoubleOr(-1), c.stored, 0.01);
    }
}

TEST_F(DiveEditorTest, ARefusedDateIsSaidOnceAndTheDateShownBefore)
{
    for (int units : {1, 0}) {
        SCOPED_TRACE(units ? "day first" : "month first");
        SetUp();
        const auto ids = StartWith({{0, 0, kManual}}, units);
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        QApplication::setActiveWindow(window.get());
        QLineEdit* date = e->Masked1(0);
        const QString before = date->text();
        typeMasked(date, units ? "31022025" : "02312025");
        ASSERT_TRUE(date->hasFocus());
        const Row row = RowOf(ids[0]);
        QStringList shown;
        {
            RealMessageBoxes boxes;
            window->SmartUI1_ItemClick(QStringLiteral("Save"));
            shown = boxes.shown;
        }
        EXPECT_EQ(shown, QStringList({T(357)}));
        EXPECT_EQ(date->text(), before);
        EXPECT_EQ(DiveFormState, 3);
        EXPECT_EQ(Differences(row, RowOf(ids[0])), QStringList());
    }
}

TEST_F(DiveEditorTest, ThePlaceAddedOrDeletedFromThePopUpIsNamedByTheStatusBarAtOnce)
{
    const auto ids = StartWith({{0, 0, {{"LOCID", 4}, {"SITEID", 6}}}, {0, 0, {}}});
    LogDatabase->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (4, 'Bonaire')"));
    LogDatabase->execute(QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (6, 'Salt Pier')"));
    // Started again on the log that holds them.
    window.reset();
    ResetShared();
    ASSERT_TRUE(Start());
    window->resize(1280, 900);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    const auto item = [this](const char* key) -> commandbar::Item& {
        return window->SmartStatusBar()->item(QString::fromLatin1(key));
    };
    ASSERT_EQ(item("Site").caption(), T(217) + ": Salt Pier");
    ASSERT_EQ(item("Location").caption(), T(382) + ": Bonaire");

    struct Step {
        const char* name;
        bool site;
        bool add;           // else delete, answered Yes
        const char* typed;
        const char* key;    // the bar's item
        QString caption;    // "" when the item is hidden
    } steps[] = {
        {"site deleted", true, false, "", "Site", ""},
        {"site added", true, true, "Blue Hole", "Site", T(217) + ": Blue Hole"},
        {"location added", false, true, "Dahab", "Location", T(382) + ": Dahab"},
        {"location deleted", false, false, "", "Location", ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        QComboBox* list = s.site ? e->SiteCbo() : e->LocationCbo();
        if (s.site)
            e->SiteCbo_MouseButton(Qt::RightButton);
        else
            e->LocationCbo_MouseButton(Qt::RightButton);
        msgbox::clear();
        if (s.add) {
            msgbox::queueInput(QString::fromLatin1(s.typed));
            window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add"));
        } else {
            msgbox::queueAnswer(msgbox::Yes);
            window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Delete"));
        }
        EXPECT_EQ(list->currentText(), s.add ? QString::fromLatin1(s.typed) : QStringLiteral("---"));
        EXPECT_EQ(item(s.key).isVisible(), !s.caption.isEmpty());
        if (!s.caption.isEmpty()) {
            EXPECT_EQ(item(s.key).caption(), s.caption);
        }
        if (s.site && !s.add)
            testsupport::saveShot(window.get(), QStringLiteral("dive-site-deleted"));
    }

    // A view that shows the bar shows the dive's place as it now is.
    msgbox::clear();
    msgbox::queueInput(QStringLiteral("Salt Pier"));
    e->SiteCbo_MouseButton(Qt::RightButton);
    window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add"));
    Click(QStringLiteral("Location"));
    ASSERT_EQ(VisibleView(), QStringLiteral("LocationFrm"));
    EXPECT_TRUE(window->SmartStatusBar()->isVisible());
    EXPECT_EQ(item("Site").caption(), T(217) + ": Salt Pier");
    EXPECT_FALSE(item("Location").isVisible());
    EXPECT_EQ(Column(ids[0], "SITEID"),
              LogDatabase->scalar(QStringLiteral("Select SITEID from DIVESITES where DIVESITE = 'Salt Pier'")));
    testsupport::saveShot(window.get(), QStringLiteral("dive-place-in-status-bar"));
}

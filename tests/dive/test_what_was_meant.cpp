// The Dive view keeps what the diver meant: "Make default" takes the tank
// page shown however it was chosen; backing out of the save question loses
// nothing and goes nowhere; a new dive the diver discards leaves nothing in
// the log; a refused date is said once and the box shows the last good date
// again, however the diver leaves it; a refusal names the box as it reads.
#include "tests/dive/DiveTestSupport.h"

#include "logdb/MDI_Module.h"
#include "people/AddDiveOption.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/paths/Paths.h"
#include "tests/dive/Cylinders.h"
#include "tests/support/DownloadScript.h"
#include "tests/support/RealMessageBoxes.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace divetest;
using testsupport::RealMessageBoxes;

namespace {

dao::Variant StoredDefault()
{
    return LogDatabase->scalar(QStringLiteral("Select DefaultCylID from USERINFO where USERTYPE = 1"));
}

void ClickTab(QTabWidget* tabs, int page)
{
    QTabBar* bar = tabs->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(page).center());
}

} // namespace

// --- The tank page shown is the tank served ---

TEST_F(DiveEditorTest, MakeDefaultStoresTheCylinderOfThePageShownHoweverItWasChosen)
{
    const struct {
        const char* how;
        std::function<void(QTabWidget*)> toTank2; // from the page of tank 3
    } cases[] = {
        {"a click on its tab", [](QTabWidget* tabs) { ClickTab(tabs, 1); }},
        {"the wheel over the tabs", [](QTabWidget* tabs) { testsupport::wheelNotch(tabs->tabBar(), 120); }},
        {"the keyboard", [](QTabWidget* tabs) {
             tabs->tabBar()->setFocus();
             QTest::keyClick(tabs->tabBar(), Qt::Key_Left);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        SetUp();
        StartWith({{6979, 1, {}, 0}});
        const long long al80 = AddCylinder("AL80", 80, 3000, 1);
        const long long al40 = AddCylinder("AL40", 40, 3000, 1);
        LogDatabase->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE) values ('Owner', 1)"));
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        QApplication::setActiveWindow(window.get());
        e->DIVE_InitCylinder();
        e->NewCylList(1)->setCurrentIndex(Entry(e->NewCylList(1), al80));
        e->NewCylList_Click(1);
        ClickTab(e->SmartTab2(), 2);
        e->NewCylList(2)->setCurrentIndex(Entry(e->NewCylList(2), al40));
        e->NewCylList_Click(2);

        c.toTank2(e->SmartTab2());
        ASSERT_EQ(e->SmartTab2()->currentIndex(), 1);
        QTest::mouseClick(e->DefaultCmd(), Qt::LeftButton);
        EXPECT_EQ(StoredDefault(), dao::Variant(al80));
        EXPECT_EQ(DefaultCylinderID, al80);
    }
}

TEST_F(DiveEditorTest, TheNextDiveShownKeepsThePageAndMakeDefaultServesIt)
{
    const auto ids = StartWith({{6979, 1, {}, 0}, {6979, 1, {}, 0}, {0, 0, {}}});
    const long long al80 = AddCylinder("AL80", 80, 3000, 1);
    const long long al40 = AddCylinder("AL40", 40, 3000, 1);
    const long long steel = AddCylinder("Steel 12", 12, 232, 0);
    LogDatabase->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE) values ('Owner', 1)"));
    for (long long id : {ids[1], ids[2]})
        LogDatabase->execute(QStringLiteral("Insert into DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) values (?, ?, ?, ?)"),
                             {id, steel, al80, al40});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    QApplication::setActiveWindow(window.get());
    ClickTab(e->SmartTab2(), 1);

    // The next dive has three tanks as well: the page of tank 2 stays.
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    ASSERT_EQ(CurrentDiveID, ids[1]);
    e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->SmartTab2()->currentIndex(), 1);
    EXPECT_EQ(SelectedTankTab, 2);
    QTest::mouseClick(e->DefaultCmd(), Qt::LeftButton);
    EXPECT_EQ(StoredDefault(), dao::Variant(al80));

    // A dive by hand has one tank: its page is the one shown, and served.
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    ASSERT_EQ(CurrentDiveID, ids[2]);
    EXPECT_EQ(e->SmartTab2()->currentIndex(), 0);
    EXPECT_EQ(SelectedTankTab, 1);
    QTest::mouseClick(e->DefaultCmd(), Qt::LeftButton);
    EXPECT_EQ(StoredDefault(), dao::Variant(steel));
}

// --- Backing out of "Save the changes to this dive?" ---

TEST_F(DiveEditorTest, BackingOutOfTheSaveQuestionLosesNothingAndGoesNowhere)
{
    using Answer = RealMessageBoxes::Answer;
    const struct {
        const char* road;
        bool newDive;
        std::function<void()> leave;
    } roads[] = {
        {"next dive", false, [this] { window->SmartUI1_ItemClick(QStringLiteral("NextDive")); }},
        {"another view", false, [this] { Click(QStringLiteral("Gear")); }},
        {"a close request", false, [this] { window->close(); }},
        {"next dive from a new dive", true,
         [this] { window->SmartUI1_ItemClick(QStringLiteral("FirstDive")); }},
        {"another view from a new dive", true, [this] { Click(QStringLiteral("Location")); }},
        {"Open Log", false,
         [this] {
             dialogs::queueFile(LogPath);
             window->SmartUI1_ItemClick(QStringLiteral("OpenLog"));
         }},
        {"Open Log from a new dive", true,
         [this] {
             dialogs::queueFile(LogPath);
             window->SmartUI1_ItemClick(QStringLiteral("OpenLog"));
         }},
    };
    const struct {
        const char* way;
        Answer answer;
    } ways[] = {{"Escape", Answer::Escape}, {"the box's close button", Answer::Close}};
    const QString typed = QStringLiteral("Manta at the cleaning station");
    for (const auto& r : roads) {
        for (const auto& w : ways) {
            SCOPED_TRACE(std::string(r.road) + ", " + w.way);
            SetUp();
            const auto ids = StartWith({{0, 0, {}}, {0, 0, {}}});
            DiveFrm* e = OpenEditor(0);
            ASSERT_NE(e, nullptr);
            QApplication::setActiveWindow(window.get());
            if (r.newDive) {
                testsupport::queueDiveByHand();
                window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
                ASSERT_TRUE(NewDivePending);
                e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
                ASSERT_NE(e, nullptr);
            }
            const long long id = CurrentDiveID;
            const long long dives = LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong();
            const Row stored = RowOf(id);
            e->MemoTxt()->setFocus();
            QTest::keyClicks(e->MemoTxt(), typed);

            QStringList shown;
            bool ended = false;
            {
                RealMessageBoxes boxes(w.answer);
                ended = Ends([&] { r.leave(); });
                shown = boxes.shown;
            }
            ASSERT_FALSE(ended) << "the program went on to its end";
            EXPECT_EQ(shown, QStringList({T(231)}));
            // On the same dive, in the same editor, with what was typed.
            EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
            EXPECT_EQ(CurrentView, View::Dive);
            EXPECT_EQ(CurrentDiveID, id);
            EXPECT_EQ(window->viewForm(View::Dive), e);
            EXPECT_EQ(e->MemoTxt()->toPlainText(), typed);
            EXPECT_EQ(NewDivePending, r.newDive);
            EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong(), dives);
            EXPECT_EQ(Differences(stored, RowOf(id)), QStringList()) << "nothing saved unasked";

            // What was typed is still the diver's to save.
            window->SmartUI1_ItemClick(QStringLiteral("Save"));
            EXPECT_EQ(Column(id, "MEMO").toStringOr(QString()), typed);
            EXPECT_FALSE(NewDivePending);
            Q_UNUSED(ids);
        }
    }
}

// --- A new dive the diver discards ---

TEST_F(DiveEditorTest, ADiscardedNewDiveLeavesNothingInTheLog)
{
    const struct {
        const char* road;
        std::function<void()> leave;
    } roads[] = {
        {"a move", [this] { window->SmartUI1_ItemClick(QStringLiteral("FirstDive")); }},
        {"another view", [this] { Click(QStringLiteral("Gear")); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        SetUp();
        StartWith({{0, 0, {}}});
        // The owner's default cylinder goes to the new dive's tank.
        const long long al80 = AddCylinder("AL80", 80, 3000, 1);
        LogDatabase->execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE, DefaultCylID) values ('Owner', 1, ?)"),
                             {al80});
        DefaultCylinderID = int32_t(al80);
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        testsupport::queueDiveByHand();
        window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
        ASSERT_TRUE(NewDivePending);
        const long long id = PendingDiveID;
        ASSERT_GT(id, 0);
        const auto rowsOf = [id](const char* table) {
            return LogDatabase
                ->scalar(QStringLiteral("Select COUNT(*) from %1 where DIVEID = ?").arg(QString::fromLatin1(table)), {id})
                .toLongLong();
        };
        // What the editor stored for it at once: its tanks' cylinder choices.
        ASSERT_EQ(rowsOf("DIVE_CYLINDERS"), 1);
        // And what the photo command stores at once.
        LogDatabase->execute(QStringLiteral("Insert into PHOTOS (DIVEID, PATH, CAPTION) values (?, '/tmp/reef.jpg', '')"),
                             {id});

        msgbox::clear();
        msgbox::queueAnswer(msgbox::No);
        r.leave();
        EXPECT_EQ(Prompts(), QStringList({T(231)}));
        EXPECT_FALSE(NewDivePending);
        for (const char* table : MDI_Module::PerDiveTables) {
            SCOPED_TRACE(table);
            EXPECT_EQ(rowsOf(table), 0);
        }
    }
}

// --- A refused date ---

TEST_F(DiveEditorTest, ARefusedDateIsSaidOnceHoweverTheDiverLeavesTheBox)
{
    const struct {
        const char* road;
        bool stays;   // the editor stays open on the dive
        std::function<void(DiveFrm*)> leave;
    } roads[] = {
        {"Tab", true, [](DiveFrm* e) { QTest::keyClick(e->Masked1(0), Qt::Key_Tab); }},
        {"Save", true, [this](DiveFrm*) { window->SmartUI1_ItemClick(QStringLiteral("Save")); }},
        {"the Log Book menu", true, [this](DiveFrm*) {
             auto* bar = window->findChild<QMenuBar*>();
             ASSERT_NE(bar, nullptr);
             QAction* logBook = nullptr;
             for (QAction* a : bar->actions())
                 if (a->text().remove(u'&') == QLatin1String("Log Book"))
                     logBook = a;
             ASSERT_NE(logBook, nullptr);
             QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(logBook).center());
             QCoreApplication::processEvents();
             for (int i = 0; i < 4 && QApplication::activePopupWidget(); ++i) {
                 QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
                 QCoreApplication::processEvents();
             }
         }},
        {"another view", true, [this](DiveFrm*) { Click(QStringLiteral("Gear")); }},
        {"a close request", true, [this](DiveFrm*) { window->close(); }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        SetUp();
        const auto ids = StartWith({{0, 0, {}}}, 1);
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        QApplication::setActiveWindow(window.get());
        QLineEdit* date = e->Masked1(0);
        const QString before = date->text();
        // Another edit, so leaving has something to offer.
        e->MemoTxt()->setFocus();
        QTest::keyClicks(e->MemoTxt(), QStringLiteral("Drift along the wall"));
        date->setFocus();
        date->selectAll();
        QTest::keyClick(date, Qt::Key_Backspace);
        date->setCursorPosition(0);
        QTest::keyClicks(date, QStringLiteral("31022025"));
        ASSERT_TRUE(date->hasFocus());
        ASSERT_NE(date->text(), before);
        const Row row = RowOf(ids[0]);
        QStringList shown;
        bool ended = false;
        {
            RealMessageBoxes boxes(RealMessageBoxes::Answer::Accept);
            ended = Ends([&] { r.leave(e); });
            // Whatever the diver does next in the box is not a second refusal.
            QCoreApplication::processEvents();
            shown = boxes.shown;
        }
        ASSERT_FALSE(ended) << "the program went on to its end";
        EXPECT_EQ(shown, QStringList({T(357)}));
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        EXPECT_EQ(date->text(), before);
        EXPECT_EQ(Differences(row, RowOf(ids[0])), QStringList());

        // The box holds a good date again: the next Save takes the other edit
        // and says nothing.
        msgbox::clear();
        window->SmartUI1_ItemClick(QStringLiteral("Save"));
        EXPECT_EQ(Prompts(), QStringList());
        EXPECT_EQ(Column(ids[0], "MEMO").toStringOr(QString()), QStringLiteral("Drift along the wall"));
        EXPECT_EQ(Column(ids[0], "DIVEDATE"), row.at(QStringLiteral("DIVEDATE")));
    }
}

// --- The refusal of a figure the row can't hold ---

TEST_F(DiveEditorTest, TheRefusalOfAFigureShowsTheBoxsNameAsItReads)
{
    StartWith({{0, 0, {{"MDEPTH", 100}, {"BTIME", 40}}}});
    // A language whose word for a tank holds what reads as a place for a value.
    testsupport::TempDir dir;
    const QString lng = dir.file(QStringLiteral("KCI.lng"));
    ASSERT_TRUE(QFile::copy(QDir(paths::programFolder()).filePath(QStringLiteral("KCI.lng")), lng));
    QFile::setPermissions(lng, QFile::ReadOwner | QFile::WriteOwner);
    {
        auto db = dao::Database::open(lng);
        db->execute(QStringLiteral("UPDATE CONTENTS SET LANG1 = 'Tank %2' WHERE ID = 560"));
        db->close();
    }
    Global_Functions::OpenLanguageDB(lng);
    // The shipped texts come back however the test ends.
    struct ShippedTexts {
        ~ShippedTexts() { Global_Functions::OpenLanguageDB(); }
    } shipped;
    ASSERT_EQ(T(560), QStringLiteral("Tank %2"));
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    Type(e->Text3(28), QStringLiteral("35791395"));
    msgbox::clear();
    window->SmartUI1_ItemClick(QStringLiteral("Save"));
    const QStringList said = Prompts();
    // The name stands as it reads, "%2" and all, beside the largest figure.
    const QString expected = T(9204).arg(T(625) + QStringLiteral(" (Tank %2 1)"), QStringLiteral("35791394.1"), T(409));
    ASSERT_EQ(said.size(), 1);
    EXPECT_EQ(said[0].toStdString(), expected.toStdString());
    EXPECT_TRUE(said[0].contains(QStringLiteral("Tank %2 1"))) << said[0].toStdString();
}

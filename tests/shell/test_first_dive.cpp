// A new, empty log takes its first dive: a view of a dive says there is none
// yet and offers the add-dive dialog at once, by hand or from the simulated
// dive computer on a real pseudo-terminal, and the dive tools then show.
#include "tests/shell/ShellFixture.h"

#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "people/PersonalFrm.h"
#include "platform/commandbar/PropertyGrid.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/DownloadScript.h"
#include "tests/support/ScreenCheck.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

class FirstDive : public ShellTest {
protected:
    void TearDown() override
    {
        window.reset();
        sim_.reset();
        qunsetenv("KEELBOOK_PORT");
        ShellTest::TearDown();
    }

    // Log Book › New Log over a log with dives: an empty log with its owner,
    // the Personal view in front.
    void StartOnANewLog()
    {
        StartWithLog(2);
        msgbox::queueInput(QStringLiteral("Reef"));
        msgbox::queueInput(QStringLiteral("Ann"));
        window->SmartUI1_ItemClick(QStringLiteral("NewLog"));
        ASSERT_EQ(LogPath, LogFile(QStringLiteral("Reef.kbk")));
        ASSERT_EQ(CurrentDiveID, -1);
        ASSERT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
        msgbox::clear();
        ModalForms::Clear();
    }

    long long Dives() const
    {
        return LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong();
    }
    bool ToolShown(const char* key) const
    {
        return window->SmartUI1()->item(QString::fromLatin1(key)).isVisible();
    }

    // The simulated PAVO on a pseudo-terminal, holding three dives of one
    // day that the log does not have yet; the program finds it there.
    void StartThreeDivePavo()
    {
        sim_ = servePavo(3);
        ASSERT_TRUE(sim_->isValid());
    }

    std::unique_ptr<devsim::Simulator> sim_;
};

// Every view of a dive tells the diver of a new log there is no dive yet and
// opens the add-dive dialog; cancelling it leaves the log empty and the
// Personal view in front.
TEST_F(FirstDive, EveryViewOfADiveOffersTheAddDiveDialog)
{
    ASSERT_NO_FATAL_FAILURE(StartOnANewLog());
    window->show();
    testsupport::saveShot(window.get(), QStringLiteral("newlog-empty"));
    for (const char* key : {"Dive", "Details", "Location", "Gear", "History", "Queries"}) {
        SCOPED_TRACE(key);
        msgbox::clear();
        ModalForms::Clear();
        ModalForms::Queue([key](QDialog& d) {
            if (QLatin1String(key) == QLatin1String("Dive")) {
                d.show();
                QCoreApplication::processEvents();
                testsupport::saveShot(&d, QStringLiteral("newlog-adddive"));
            }
            dynamic_cast<AddDiveOption&>(d).Cancel_Click();
            return d.result();
        });
        Click(QString::fromLatin1(key));
        EXPECT_EQ(Prompts(), QStringList({T(463)}));
        EXPECT_EQ(ModalForms::Shown(), QStringList({QStringLiteral("AddDiveOption")}));
        EXPECT_EQ(Dives(), 0);
        EXPECT_EQ(VisibleView(), QStringLiteral("PersonalFrm"));
        EXPECT_EQ(window->SmartBar()->selectedKey(), QStringLiteral("Personal"));
        EXPECT_FALSE(ToolShown("DeleteDive"));
    }
}

TEST_F(FirstDive, AFirstDiveEnteredByHandIsSavedAndTheDiveToolsShow)
{
    ASSERT_NO_FATAL_FAILURE(StartOnANewLog());
    EXPECT_FALSE(ToolShown("AddDive")) << "the dive tools are hidden while the log is empty";
    testsupport::queueDiveByHand();
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Prompts(), QStringList({T(463)}));
    ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    EXPECT_EQ(window->SmartBar()->selectedKey(), QStringLiteral("Dive"));
    EXPECT_TRUE(NewDivePending);
    EXPECT_EQ(Dives(), 1);
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(1));
    for (const char* key : {"AddDive", "DeleteDive", "FirstDive", "LastDive"})
        EXPECT_TRUE(ToolShown(key)) << key;

    auto* dive = dynamic_cast<DiveFrm*>(window->visibleForm());
    ASSERT_NE(dive, nullptr);
    window->show();
    QCoreApplication::processEvents();
    testsupport::saveShot(window.get(), QStringLiteral("newlog-first-dive"));
    testsupport::saveShot(dive, QStringLiteral("newlog-dive-view"));
    QLineEdit* depth = dive->Text3(3);
    depth->setFocus();
    depth->selectAll();
    QTest::keyClicks(depth, QStringLiteral("66"));
    msgbox::clear();
    window->SmartUI1_ItemClick(QStringLiteral("Save"));
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(QStringLiteral(" / ")).toStdString();
    EXPECT_FALSE(NewDivePending);

    // The dive stays when the diver goes on to another view.
    Click(QStringLiteral("Personal"));
    EXPECT_TRUE(Prompts().isEmpty()) << "the saved dive is no longer pending";
    EXPECT_EQ(Dives(), 1);
    EXPECT_NEAR(LogDatabase->scalar(QStringLiteral("Select MDEPTH from DIVEDATA")).toDouble(), 66, 0.01);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA")).toInt(), 1);
}

// The base lifetime number the diver gives a new log is the first dive's
// number, whether the dive is entered by hand or downloaded from the
// simulated dive computer, and whether the Personal view is left by the
// add-dive command itself or before it.
TEST_F(FirstDive, AFirstDiveTakesTheBaseGivenOnThePersonalView)
{
    for (const bool download : {false, true}) {
        for (const bool leftFirst : {false, true}) {
            SCOPED_TRACE(std::string(download ? "downloaded, " : "by hand, ") +
                         (leftFirst ? "Personal view left first" : "left by the add-dive command"));
            ASSERT_NO_FATAL_FAILURE(StartOnANewLog());
            auto* personal = dynamic_cast<PersonalFrm*>(window->visibleForm());
            ASSERT_NE(personal, nullptr);
            personal->PInfo()->item(QStringLiteral("BLTN")).setValue(QStringLiteral("101"));
            if (leftFirst) {
                Click(QStringLiteral("DiveComputer"));
                ASSERT_EQ(BaseLTDN, 101);
            }
            if (download) {
                ASSERT_NO_FATAL_FAILURE(StartThreeDivePavo());
                testsupport::Download transfer;
                testsupport::queueDownload(transfer, QStringLiteral("PAVO"));
                Click(QStringLiteral("Dive"));
                EXPECT_TRUE(transfer.finished);
                ASSERT_EQ(Dives(), 3);
                QList<int> numbers;
                auto rs = LogDatabase->openRecordset(
                    QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA order by DIVETIME"), {},
                    dao::RecordsetType::Snapshot);
                for (; !rs->eof(); rs->moveNext())
                    numbers << rs->value(0).toInt();
                EXPECT_EQ(numbers, (QList<int>{101, 102, 103}));
                ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
                EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(101)) << "the first new dive is shown";
                EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("LTD")).text().startsWith(QStringLiteral("#101 ")));
            } else {
                testsupport::queueDiveByHand();
                Click(QStringLiteral("Dive"));
                ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
                EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(101));
                EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA")).toInt(), 101);
                window->SmartUI1_ItemClick(QStringLiteral("Save"));
                EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select LIFETIMEDIVENO from DIVEDATA")).toInt(), 101);
            }
            TearDown();
            SetUp();
        }
    }
}

TEST_F(FirstDive, FirstDivesDownloadedFromTheDiveComputer)
{
    ASSERT_NO_FATAL_FAILURE(StartOnANewLog());
    ASSERT_NO_FATAL_FAILURE(StartThreeDivePavo());

    testsupport::Download download;
    download.afterSave = [](CommFrm& transfer) {
        EXPECT_TRUE(DivesAdded) << Prompts().join(QStringLiteral(" / ")).toStdString() << " | "
                                << transfer.Cmd().item(QStringLiteral("Message")).caption().toStdString();
    };
    testsupport::queueDownload(download, QStringLiteral("PAVO"));
    Click(QStringLiteral("Dive"));
    EXPECT_TRUE(download.finished);
    EXPECT_EQ(download.listed, (QStringList{"1", "2", "3"}));
    ASSERT_EQ(Dives(), 3);
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(1)) << "the first new dive is shown";
    EXPECT_FALSE(NewDivePending);
    for (const char* key : {"AddDive", "DeleteDive", "NextDive", "LastDive"})
        EXPECT_TRUE(ToolShown(key)) << key;
    EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("LTD")).text().startsWith(QStringLiteral("#1 ")));
}

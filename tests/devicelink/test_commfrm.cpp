// The real transfer dialog, offscreen, against the simulated dive computer on
// a real pseudo-terminal: a download from start to close, its dives list,
// the faults that end it and Close during every wait.
#include "common/HelpWindow.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"

#include <QTest>
#include "platform/system/System.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/LogFixture.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/TestSupport.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QTextBrowser>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>

using namespace devsim;
using Global_Functions::GetText;
using testsupport::waitFor;

namespace {

// Normal, gauge and free dives in a ring that has wrapped, indexed across the
// index ring's end.
Image wrappedLog(Group group, const QString& identity, std::vector<DiveEntry>* placed = nullptr)
{
    ImageBuilder b(group);
    b.identity(identity);
    b.serialNumber(123456);
    b.startRingAt(3900);
    b.startIndexAt(254);
    DiveEntry e;
    e.date = QDate(2012, 3, 19);
    const struct {
        int hour, minute, number, mode, samples;
    } dives[] = { { 9, 5, 1, 0, 60 }, { 13, 40, 2, 1, 90 }, { 16, 0, 3, 2, 20 }, { 18, 30, 4, 0, 30 } };
    for (const auto& d : dives) {
        e.time = QTime(d.hour, d.minute);
        e.number = d.number;
        e.mode = d.mode;
        b.addDive(e, d.samples);
    }
    if (placed)
        *placed = b.dives();
    return b.build();
}

class CommFrmTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Global_Functions::OpenLanguageDB();
        testsupport::clearRecords();
        LogDatabase = testsupport::makeLog(dir.file("log.kbk"));
        // A complete read archives the image with the program's key.
        ScrambleKey = StringResources::LoadResString(9999);
        DbPassword = StringResources::LoadResString(10000);
        BaseLTDN = 1;
        CommMode = 3;
        ModelName = QStringLiteral("PAVO");
        SelectedModel.clear();
        UnitSystem = 1;
        HourFormat = 1;
    }
    void TearDown() override
    {
        frm.reset();
        resetLogState();
        ScrambleKey.clear();
        DbPassword.clear();
        qunsetenv("KEELBOOK_PORT");
    }
    void open(const Image& image)
    {
        sim = std::make_unique<Simulator>(image);
        ASSERT_TRUE(sim->isValid());
        qputenv("KEELBOOK_PORT", sim->slavePath().toUtf8());
        frm = std::make_unique<CommFrm>();
        QObject::connect(frm.get(), &QDialog::finished, [this](int) { ++unloads; });
        frm->show();
        frm->link().PauseScale = 0.05;
    }
    QStringList rowKeys() { return frm->DivesList().keys(); }
    QString status() { return frm->Status().item("Message").caption(); }
    // The line that shows the status, as the diver sees it.
    QLabel* statusLabel() { return frm->findChild<QLabel*>("Message"); }
    bool closed() { return unloads > 0; }

    testsupport::TempDir dir;
    std::unique_ptr<Simulator> sim;
    std::unique_ptr<CommFrm> frm;
    int unloads = 0;
};

// Folds the line reads of the trace into "B1 first..last" runs and a run of
// keep-awake ticks into one. A line asked again because its reply came late
// (a busy machine) stays in its run: the reads still cover the same lines.
QStringList folded(const QStringList& commands)
{
    QStringList out;
    int first = -1, last = -1;
    auto flush = [&] {
        if (first >= 0)
            out << QString("B1 %1..%2").arg(first).arg(last);
        first = last = -1;
    };
    for (const QString& c : commands) {
        if (c.startsWith("B1 ")) {
            const int n = c.mid(3).remove(' ').toInt(nullptr, 16);
            if (first < 0 || (n != last + 1 && n != last)) {
                flush();
                first = n;
            }
            last = n;
            continue;
        }
        flush();
        if (c == "91 05 A5" && !out.isEmpty() && out.last() == c)
            continue;
        out << c;
    }
    flush();
    return out;
}

TEST_F(CommFrmTest, DownloadListsTheDivesOfBothGroupsWithKnownDivesDisabled)
{
    const struct {
        Group group;
        const char* model;
        const char* identity;
        int modelId;
    } cases[] = {
        { Group::A, "PAVO", "KORVPAV 1A", 6865 },
        { Group::B, "SELLIX", "KOSELLIX 2B", 6866 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        testsupport::clearRecords();
        unloads = 0;
        LogDatabase->execute("Delete from DIVEDATA");
        ModelName = c.model;
        std::vector<DiveEntry> dives;
        const Image image = wrappedLog(c.group, c.identity, &dives);
        // The log already holds the gauge dive.
        testsupport::addDive(*LogDatabase, { { "DIVENO", 2 }, { "DIVEDATE", QString("2012/03/19") },
                                             { "DIVETIME", QString("13:40") }, { "MODELID", c.modelId },
                                             { "MODELSERNO", 123456 }, { "LIFETIMEDIVENO", 9 } });
        open(image);
        EXPECT_EQ(frm->windowTitle(), GetText(234) + " " + c.model);
        EXPECT_EQ(status(), GetText(592));

        frm->Cmd_ItemClick("Start");
        EXPECT_FALSE(frm->menu().item("mnuStart").isVisible());
        EXPECT_FALSE(frm->Cmd().item("Start").isVisible());
        EXPECT_EQ(frm->ConnectedSerial, 123456);
        EXPECT_EQ(FirmwareRev, c.group == Group::A ? "1A" : "2B");
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_EQ(msgbox::asked()[0].prompt, GetText(588));

        // Oldest first, keys by walk position; the ring has wrapped, so every line was read.
        EXPECT_EQ(rowKeys(), (QStringList { "1", "2", "3", "4" }));
        auto& list = frm->DivesList();
        EXPECT_EQ(list.item("1").caption(),
                  "03/19/12 - 09:05 AM - " + GetText(452) + ": 01 - " + GetText(212) + ": " + GetText(435));
        EXPECT_EQ(list.item("2").caption(),
                  "03/19/12 - 01:40 PM - " + GetText(452) + ": 02 - " + GetText(212) + ": " + GetText(332));
        EXPECT_EQ(list.item("3").caption(),
                  "03/19/12 - 04:00 PM - " + GetText(452) + ": 03 - " + GetText(212) + ": " + GetText(323));
        EXPECT_TRUE(list.item("1").isEnabled());
        EXPECT_FALSE(list.item("2").isEnabled());
        EXPECT_EQ(frm->Entries[3].SA, dives[3].sa);
        EXPECT_EQ(frm->Entries[3].EA, dives[3].ea);
        EXPECT_EQ(frm->Entries[0].DiveDate, "2012/03/19");
        EXPECT_TRUE(frm->menu().item("mnuSelect").isVisible());
        EXPECT_TRUE(frm->Cmd().item("SaveDives").isVisible());

        // Keep-awake ticks until Close; Close ends the session and renumbers.
        ASSERT_TRUE(waitFor([&] { return sim->commands().count("91 05 A5") >= 2; }));
        frm->Cmd_ItemClick("Close");
        ASSERT_TRUE(waitFor([&] { return closed(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(unloads, 1);
        const QStringList trace = folded(sim->commands());
        EXPECT_EQ(trace, (QStringList { "A8 99", "84", "B1 0..4095", "6A 05 A5", "6A 05 A5", "91 05 A5", "A8 99" }));
        EXPECT_EQ(LogDatabase->scalar("Select LIFETIMEDIVENO from DIVEDATA").toInt(), 1);
        frm.reset();
    }
}

TEST_F(CommFrmTest, TicksAndSelectCommandsKeepOneStatusRowPerTickedDive)
{
    std::vector<DiveEntry> dives;
    const Image image = wrappedLog(Group::A, "KORVPAV 1A", &dives);
    testsupport::addDive(*LogDatabase, { { "DIVENO", 3 }, { "DIVEDATE", QString("2012/03/19") },
                                         { "DIVETIME", QString("16:00") }, { "MODELID", 6865 },
                                         { "MODELSERNO", 123456 }, { "LIFETIMEDIVENO", 1 } });
    open(image);
    frm->mnuStart_Click();
    ASSERT_EQ(rowKeys().size(), 4);
    auto& list = frm->DivesList();

    list.item("2").setPressed(true);
    frm->DivesList_ItemClick("2");
    EXPECT_EQ(rowKeys(), (QStringList { "1", "2", "1002", "3", "4" }));
    EXPECT_EQ(list.item("1002").caption(), "Status: In queue.");
    frm->DivesList_ItemClick("2");      // a second report of the same tick
    frm->DivesList_ItemClick("1002");   // status rows are not dives
    EXPECT_EQ(rowKeys(), (QStringList { "1", "2", "1002", "3", "4" }));
    list.item("2").setPressed(false);
    frm->DivesList_ItemClick("2");
    EXPECT_EQ(rowKeys(), (QStringList { "1", "2", "3", "4" }));

    frm->Cmd_ItemClick("SelectAll");
    EXPECT_EQ(rowKeys(), (QStringList { "1", "1001", "2", "1002", "3", "4", "1004" }));
    EXPECT_FALSE(list.item("3").isPressed());
    frm->Cmd_ItemClick("SelectNone");
    EXPECT_EQ(rowKeys(), (QStringList { "1", "2", "3", "4" }));
    list.item("1").setPressed(true);
    frm->DivesList_ItemClick("1");
    frm->Cmd_ItemClick("SelectNew");
    EXPECT_EQ(rowKeys(), (QStringList { "1", "1001", "2", "1002", "3", "4", "1004" }));
    frm->mnuClose_Click();
    ASSERT_TRUE(waitFor([&] { return closed(); }));
}

TEST_F(CommFrmTest, FailedReadEndsTheDownloadAndTheDialogStaysUsable)
{
    const Image image = wrappedLog(Group::A, "KORVPAV 1A");
    open(image);
    sim->addFault({ 0xB1, 0, FaultKind::BadSum, 0, 40 });
    frm->mnuStart_Click();
    EXPECT_EQ(status(), GetText(237));
    EXPECT_TRUE(rowKeys().isEmpty());
    EXPECT_TRUE(msgbox::asked().isEmpty());   // neither 588 nor 215
    EXPECT_EQ(frm->ConnectedSerial, 0);
    EXPECT_FALSE(frm->SetAwakeTimer.isActive());
    EXPECT_FALSE(sim->commands().contains("6A 05 A5"));
    EXPECT_FALSE(closed());

    // Start again once the device behaves: the whole image is read afresh.
    sim->clearFaults();
    frm->Cmd_ItemClick("Start");
    EXPECT_EQ(rowKeys().size(), 4);
    EXPECT_EQ(frm->ConnectedSerial, 123456);
    frm->mnuClose_Click();
    ASSERT_TRUE(waitFor([&] { return closed(); }));
}

// Another model than the one picked: the status names the model that
// answered and the window stays open, picked or not, until the diver closes it.
TEST_F(CommFrmTest, AnotherModelIsNamedAndTheWindowStaysOpen)
{
    const Image image = wrappedLog(Group::A, "KORVPAV 1A");
    open(image);
    sim->addFault({ 0x84, 1, FaultKind::WrongIdentity });
    frm->mnuStart_Click();
    EXPECT_EQ(status(), GetText(9400).arg("OTHERDEV"));
    EXPECT_FALSE(closed());

    SelectedModel = "PAVO";
    sim->clearFaults();
    sim->addFault({ 0x84, 1, FaultKind::WrongIdentity });
    frm->Cmd_ItemClick("Start");
    QTest::qWait(300);
    EXPECT_FALSE(closed());
    EXPECT_EQ(status(), GetText(9400).arg("OTHERDEV"));
    EXPECT_TRUE(rowKeys().isEmpty()) << "nothing of it is read";
    frm->mnuClose_Click();
    ASSERT_TRUE(waitFor([&] { return closed(); }));
    EXPECT_EQ(sim->commands().last(), "A8 99");
}

TEST_F(CommFrmTest, AKnownOtherModelIsNamedAsTheListsShowIt)
{
    SelectedModel = "PAVO";
    open(wrappedLog(Group::A, "KORMORVO 1A"));
    frm->mnuStart_Click();
    EXPECT_EQ(status(), GetText(9400).arg("MORVO"));
    EXPECT_TRUE(status().contains("MORVO"));
    EXPECT_FALSE(closed());
}

TEST_F(CommFrmTest, EmptyLogShowsBothMessagesAndCloses)
{
    ImageBuilder b(Group::A);
    b.identity("KORVPAV 1A");
    open(b.build());
    frm->mnuStart_Click();
    ASSERT_EQ(msgbox::asked().size(), 2);
    EXPECT_EQ(msgbox::asked()[0].prompt, GetText(588));
    EXPECT_EQ(msgbox::asked()[1].prompt, GetText(215));
    EXPECT_EQ(msgbox::asked()[1].title, GetText(663));
    EXPECT_EQ(msgbox::asked()[1].icon(), msgbox::Exclamation);
    ASSERT_TRUE(waitFor([&] { return closed(); }));
    EXPECT_EQ(unloads, 1);
}

TEST_F(CommFrmTest, CloseDuringAnyWaitUnloadsOnceAfterTheEndOfSession)
{
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {
        { "wake-up", { 0x84, 0, FaultKind::Silent } },
        { "line read", { 0xB1, 0, FaultKind::Silent, 0, 30 } },
        { "refusing wake-up", { 0x84, 0, FaultKind::Refuse } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unloads = 0;
        LogDatabase->execute("Delete from DIVEDATA");
        testsupport::addDive(*LogDatabase, { { "DIVENO", 1 }, { "LIFETIMEDIVENO", 7 } });
        open(wrappedLog(Group::A, "KORVPAV 1A"));
        sim->addFault(c.fault);
        const size_t before = sim->commands().size();
        bool startedAgain = false;
        QTimer::singleShot(300, frm.get(), [&] {
            // Neither Start nor Test interface interrupts the running step.
            frm->Cmd_ItemClick("Start");
            frm->Cmd_ItemClick("TestInterface");
            startedAgain = true;
            frm->Cmd_ItemClick("Close");
            frm->Cmd_ItemClick("Close");
        });
        frm->Cmd_ItemClick("Start");
        EXPECT_TRUE(startedAgain);
        ASSERT_TRUE(waitFor([&] { return closed(); }));
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_EQ(unloads, 1);
        const QStringList after = sim->commands().mid(qsizetype(before));
        EXPECT_EQ(after.last(), "A8 99");
        EXPECT_EQ(after.count("A8 99"), 1);
        EXPECT_TRUE(after.filter("91").isEmpty());
        EXPECT_EQ(LogDatabase->scalar("Select LIFETIMEDIVENO from DIVEDATA").toInt(), 1);
        EXPECT_TRUE(msgbox::asked().isEmpty());
        frm.reset();
    }
}

// Escape and the window's close button do what the Close command does at
// that moment, and nothing more: before Start, while a step runs, and with
// the dives read and listed but none saved. The dialog stays up under a
// running step; the close timer ends the session once, renumbers the log
// after a download and unloads; nothing is saved, and nothing is asked or
// told beyond what Close itself says. The Close command's own row is the
// reference the other two are held to.
TEST_F(CommFrmTest, EscapeAndTheCloseButtonAreTheCloseCommand)
{
    enum class Moment { Loaded, StepRunning, Listed };
    enum class How { Command, Escape, CloseButton };
    // What Close itself says: a settings read it stops says the settings
    // could not be read (501); nothing else asks or tells anything.
    struct Scenario { const char* name; int mode; Moment moment; Fault fault; const char* waitFor; QStringList boxes; };
    const Scenario scenarios[] = {
        { "settings read, loaded", 1, Moment::Loaded, {}, nullptr, {} },
        { "settings read, reading", 1, Moment::StepRunning, { 0xB1, 0, FaultKind::Silent, 0, 5 }, "B1 00 05", { GetText(501) } },
        { "download, loaded", 3, Moment::Loaded, {}, nullptr, {} },
        { "download, reading", 3, Moment::StepRunning, { 0xB1, 0, FaultKind::Silent, 0, 30 }, "B1 00 1E", {} },
        { "download, listed and not saved", 3, Moment::Listed, {}, nullptr, {} },
    };
    // What a close left behind, from the moment it was given.
    struct Outcome {
        QStringList boxes;
        int endOfSessions = 0;
        QString lastCommand;
        bool keptAwake = false;
        int lifetimeNo = 0;
        int dives = 0;
        bool operator==(const Outcome&) const = default;
    };
    // Two dives in a ring that has not wrapped: a short read.
    ImageBuilder b(Group::A);
    b.identity("KORVPAV 1A");
    b.serialNumber(123456);
    DiveEntry e;
    e.date = QDate(2012, 3, 19);
    for (int n : { 1, 2 }) {
        e.time = QTime(9 + n, 0);
        e.number = n;
        b.addDive(e, 60);
    }
    const Image image = b.build();
    for (const Scenario& sc : scenarios) {
        std::optional<Outcome> reference;
        for (How how : { How::Command, How::Escape, How::CloseButton }) {
            SCOPED_TRACE(std::string(sc.name) + (how == How::Command ? ", Close" : how == How::Escape ? ", Escape" : ", close button"));
            testsupport::clearRecords();
            unloads = 0;
            CommMode = uint8_t(sc.mode);
            SelectedModel = "PAVO";
            LogDatabase->execute("Delete from DIVEDATA");
            testsupport::addDive(*LogDatabase, { { "DIVENO", 1 }, { "LIFETIMEDIVENO", 7 } });
            open(image);
            if (sc.moment == Moment::StepRunning)
                sim->addFault(sc.fault);

            qsizetype commandsBefore = 0, boxesBefore = 0;
            bool stepWasRunning = false, stayedUp = false;
            const auto closeNow = [&] {
                commandsBefore = sim->commands().size();
                boxesBefore = msgbox::asked().size();
                stepWasRunning = frm->stepRunning();
                switch (how) {
                case How::Command:
                    frm->Cmd_ItemClick("Close");
                    break;
                case How::Escape: {
                    QWidget* focus = frm->focusWidget();
                    QTest::keyClick(focus ? focus : frm.get(), Qt::Key_Escape);
                    break;
                }
                case How::CloseButton:
                    frm->close();
                    break;
                }
                stayedUp = frm->isVisible();
            };
            if (sc.moment == Moment::StepRunning) {
                // Given once the device has been asked for the line it never
                // answers: the step is waiting for it.
                QTimer watch;
                QObject::connect(&watch, &QTimer::timeout, [&] {
                    if (sim->commands().contains(QLatin1String(sc.waitFor))) {
                        watch.stop();
                        closeNow();
                    }
                });
                watch.start(5);
                frm->Cmd_ItemClick("Start");
                EXPECT_TRUE(stepWasRunning);
                EXPECT_TRUE(stayedUp) << "the dialog does not vanish under a running step";
            } else {
                if (sc.moment == Moment::Listed) {
                    frm->Cmd_ItemClick("Start");
                    ASSERT_EQ(rowKeys().size(), 2);
                    ASSERT_TRUE(frm->SetAwakeTimer.isActive());
                }
                closeNow();
                EXPECT_TRUE(stayedUp) << "the close timer unloads it";
            }
            ASSERT_TRUE(waitFor([&] { return closed(); })) << "the dialog ends as Close ends it";
            for (int i = 0; i < 3; ++i)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            EXPECT_EQ(unloads, 1);

            Outcome seen;
            for (qsizetype i = boxesBefore; i < msgbox::asked().size(); ++i)
                seen.boxes << msgbox::asked()[i].prompt;
            const QStringList after = sim->commands().mid(commandsBefore);
            seen.endOfSessions = int(after.count("A8 99"));
            seen.lastCommand = after.isEmpty() ? QString() : after.last();
            seen.keptAwake = !after.filter("91 05 A5").isEmpty();
            seen.lifetimeNo = LogDatabase->scalar("Select LIFETIMEDIVENO from DIVEDATA").toInt();
            seen.dives = LogDatabase->scalar("Select Count(*) from DIVEDATA").toInt();

            EXPECT_EQ(seen.endOfSessions, 1);
            EXPECT_EQ(seen.lastCommand, "A8 99");
            EXPECT_FALSE(seen.keptAwake);
            EXPECT_EQ(seen.boxes, sc.boxes);
            EXPECT_EQ(seen.lifetimeNo, sc.mode == 3 ? 1 : 7) << "a download's close renumbers the log";
            EXPECT_EQ(seen.dives, 1) << "nothing listed is saved";
            if (!reference)
                reference = seen;
            else
                EXPECT_TRUE(seen == *reference) << "as the Close command does";
            frm.reset();
        }
    }
}

TEST_F(CommFrmTest, NoPortShowsItsStatusAndStartRefuses)
{
    qputenv("KEELBOOK_PORT", "/dev/null");
    sys::clearStarted();
    frm = std::make_unique<CommFrm>();
    frm->show();
    EXPECT_EQ(status(), GetText(593));
    EXPECT_EQ(frm->Status().item("Message").foreColor(), QColor(Qt::red));
    // The cable's help topic, in the program's own help window.
    ASSERT_NE(HelpWindow::browser(), nullptr);
    EXPECT_TRUE(HelpWindow::browser()->source().toLocalFile().endsWith("topic32.html"));
    EXPECT_TRUE(sys::started().isEmpty());
    frm->mnuStart_Click();
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].prompt, GetText(594));
    EXPECT_EQ(msgbox::asked()[0].title, GetText(605));

    // Esc does nothing; Help opens the topic of the mode.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(frm.get(), &esc);
    EXPECT_TRUE(frm->isVisible());
    frm->Cmd_ItemClick("Help");
    EXPECT_TRUE(HelpWindow::browser()->source().toLocalFile().endsWith("topic24.html"));
    frm->close();
    EXPECT_TRUE(frm->isVisible());
}

// Each mode says what it does: its own steps, the Test button named as the
// messages name it, and the status in view at the dialog's own size however
// long it is, never in the tool bar's overflow.
TEST_F(CommFrmTest, EveryModeShowsItsStepsItsButtonsAndItsStatus)
{
    qputenv("KEELBOOK_PORT", "/dev/null");
    ModelName = "DRAVONE 2";
    const QString longStatus = GetText(9400).arg("PAVO");
    const struct {
        int mode;
        const char* shot;
        QString lastStep;
    } cases[] = {
        { 1, "commfrm_read_settings", "7. " + GetText(9560) },
        { 2, "commfrm_write_settings", "7. " + GetText(9561) },
        { 3, "commfrm_download", "7. " + GetText(647) + "\r\n\r\n8. " + GetText(648) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CommMode = uint8_t(c.mode);
        frm = std::make_unique<CommFrm>();
        frm->show();
        const QString steps = frm->findChild<QLabel*>("Lbl")->text();
        EXPECT_TRUE(steps.startsWith("1. " + GetText(640))) << steps.toStdString();
        EXPECT_TRUE(steps.endsWith("6. " + GetText(646) + "\r\n\r\n" + c.lastStep)) << steps.toStdString();
        if (c.mode != 3) {
            EXPECT_FALSE(steps.contains(GetText(648)));
            EXPECT_FALSE(steps.contains(GetText(647)));
        }
        // The cable's message and help name the button by what it reads.
        const QString test = frm->Cmd().item("TestInterface").caption();
        EXPECT_EQ(test, "Test interface");
        EXPECT_TRUE(GetText(594).contains("choose " + test)) << GetText(594).toStdString();

        frm->ShowStatus(longStatus, Qt::red);
        frm->SetProgressVisible(true);
        frm->ShowProgress(2, 3);
        QCoreApplication::processEvents();
        QLabel* label = statusLabel();
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), longStatus);
        EXPECT_TRUE(label->isVisible());
        const QRect shown(label->mapTo(frm.get(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(frm->rect().contains(shown)) << shown.width() << "x" << shown.height();
        EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        // Every command of the tool bar stands on it; none went to an overflow.
        for (const QString& key : frm->Cmd().keys()) {
            if (frm->Cmd().item(key).isVisible() && frm->Cmd().widgetFor(key)) {
                EXPECT_TRUE(frm->Cmd().widgetFor(key)->isVisible()) << key.toStdString();
            }
        }
        for (auto* button : frm->Cmd().findChildren<QToolButton*>("qt_toolbar_ext_button")) {
            EXPECT_FALSE(button->isVisible());
        }
        EXPECT_EQ(testsupport::screenFaults(frm.get()), QStringList());
        testsupport::saveShot(frm.get(), c.shot);
    }
}

// A settings read that wakes another model says which one answered and stays
// open for the diver to read it, as a download does.
TEST_F(CommFrmTest, ASettingsReadFromAnotherModelNamesItAndStaysOpen)
{
    for (int mode : { 1, 2 }) {
        SCOPED_TRACE(mode);
        CommMode = uint8_t(mode);
        ModelName = "DRAVONE 2";
        SelectedModel = "DRAVONE 2";
        unloads = 0;
        open(wrappedLog(Group::A, "KORVPAV 1A"));
        frm->Cmd_ItemClick("Start");
        EXPECT_EQ(status(), GetText(9400).arg("PAVO"));
        EXPECT_TRUE(statusLabel()->isVisible());
        EXPECT_EQ(statusLabel()->text(), GetText(9400).arg("PAVO"));
        // No close was asked for: the window waits for the diver.
        EXPECT_FALSE(frm->CloseTimer.isActive());
        EXPECT_FALSE(closed());
        EXPECT_TRUE(msgbox::asked().isEmpty());
        EXPECT_EQ(sim->commands().filter("B1").size(), 0) << "nothing of it is read";
        testsupport::saveShot(frm.get(), QString("commfrm_other_model_mode%1").arg(mode));
        frm->mnuClose_Click();
        ASSERT_TRUE(waitFor([&] { return closed(); }));
        EXPECT_EQ(sim->commands().last(), "A8 99");
        frm.reset();
    }
}

TEST_F(CommFrmTest, InstructionsByModelAndProgressText)
{
    qputenv("KEELBOOK_PORT", "/dev/null");
    for (auto [model, fourth] : { std::pair { "DRAVONE 2", 649 }, std::pair { "PAVO", 654 }, std::pair { "MORVO", 654 } }) {
        SCOPED_TRACE(model);
        ModelName = model;
        frm = std::make_unique<CommFrm>();
        const QString text = frm->findChild<QLabel*>("Lbl")->text();
        EXPECT_TRUE(text.contains("4. " + GetText(fourth) + "\r\n\r\n5. ")) << text.toStdString();
        EXPECT_TRUE(text.endsWith("8. " + GetText(648)));
    }
    frm->ShowProgress(4095, 4095);
    EXPECT_EQ(frm->Status().item("Progress").caption(), GetText(544) + "100%");
    frm->ShowProgress(1, 3);
    EXPECT_EQ(frm->Status().item("Progress").value().toInt(), 33);
}

} // namespace

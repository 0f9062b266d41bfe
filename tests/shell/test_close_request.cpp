// A close request, as Kindler sends it, over a real local socket to the real
// main window: while a window of Keelbook waits for the diver (the transfer
// window holding dives read from the simulated dive computer, a question, a
// dialog) the request is answered busy and nothing closes; an asker that
// gives up while Exit asks about the dive leaves Keelbook open with the
// diver's answer kept; and one that gives up before Exit begins leaves
// Keelbook open with nothing asked and nothing lost.
#include "devicelink/CommFrm.h"
#include "devicelink/CommLink.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/system/CloseRequest.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"
#include "tests/support/DownloadScript.h"
#include "tests/support/Wait.h"

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <optional>

using Outcome = sys::CloseRequest::Outcome;
using testsupport::ModalWatch;

class CloseRequestTest : public ShellTest {
protected:
    void TearDown() override
    {
        msgbox::setScripted(true);
        window.reset();
        sim_.reset();
        qunsetenv("KEELBOOK_PORT");
        ShellTest::TearDown();
    }

    // Asks Keelbook to close as Kindler does and waits for the answer.
    static std::optional<Outcome> askToClose()
    {
        std::optional<Outcome> outcome;
        const sys::CloseRequest request(ApplicationTitle, 600000, [&](Outcome o) { outcome = o; });
        testsupport::waitFor([&] { return outcome.has_value(); });
        return outcome;
    }
    // Keelbook is running as it was: nothing ended it and its log is open.
    void ExpectStillOpen() const
    {
        EXPECT_FALSE(window->closeListener()->ended().has_value()) << "Keelbook ended";
        EXPECT_TRUE(LogOpen && LogDatabase);
        EXPECT_FALSE(Prompts().contains(T(229))) << "Exit asked for a backup";
    }
    // -1 once the log is closed.
    long long Dives() const
    {
        if (!LogDatabase)
            return -1;
        return LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong();
    }

    std::unique_ptr<devsim::Simulator> sim_;
};

TEST_F(CloseRequestTest, TheTransferWindowWithDivesReadAndNotSavedKeepsKeelbookOpen)
{
    StartWithLog(2);
    sim_ = servePavo(2);
    ASSERT_TRUE(sim_->isValid());

    ModalForms::Queue([](QDialog& d) {
        auto& dialog = dynamic_cast<AddDiveOption&>(d);
        dialog.Option1(1)->setChecked(true);
        dialog.DCList()->setCurrentIndex(dialog.DCList()->findText(QStringLiteral("PAVO")));
        dialog.OkCmd_Click();
        return d.result();
    });
    std::optional<Outcome> outcome;
    ModalForms::Queue([&](QDialog& d) {
        auto& transfer = dynamic_cast<CommFrm&>(d);
        // Modal, as the program shows it outside tests.
        transfer.setWindowModality(Qt::ApplicationModal);
        transfer.show();
        transfer.link().PauseScale = 0.05;
        transfer.mnuStart_Click();
        for (const QString& key : {QStringLiteral("1"), QStringLiteral("2")}) {
            EXPECT_TRUE(transfer.DivesList().keys().contains(key));
            transfer.DivesList().item(key).setPressed(true);
            transfer.DivesList_ItemClick(key);
        }
        const QStringList keys = transfer.DivesList().keys();

        outcome = askToClose();
        EXPECT_EQ(outcome, Outcome::Busy);
        ExpectStillOpen();
        EXPECT_TRUE(transfer.isVisible());
        EXPECT_EQ(transfer.DivesList().keys(), keys) << "the dives read are still there to save";

        // The diver goes on where the request found them.
        transfer.Cmd_ItemClick(QStringLiteral("SaveDives"));
        EXPECT_TRUE(DivesAdded);
        transfer.Cmd_ItemClick(QStringLiteral("Close"));
        return d.result();
    });
    window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
    ASSERT_TRUE(outcome.has_value()) << "the transfer window never opened";
    ExpectStillOpen();
    EXPECT_EQ(Dives(), 4);
}

// Any other window that waits for the diver: Keelbook's own modal windows,
// shown for real.
TEST_F(CloseRequestTest, AnyModalWindowAnswersBusy)
{
    struct Case {
        const char* what;
        std::function<void(MDI_MainFrm&)> open;
    } cases[] = {
        {"the about box",
         [](MDI_MainFrm& w) {
             w.MenuItem_Click(QStringLiteral("mnuAbout"));
         }},
        {"the question before a dive is deleted",
         [](MDI_MainFrm& w) {
             w.SmartUI1_ItemClick(QStringLiteral("DeleteDive"));
         }},
        {"the add-dive dialog",
         [](MDI_MainFrm& w) {
             w.SmartUI1_ItemClick(QStringLiteral("AddDive"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWithLog(3);
        Click(QStringLiteral("Dive"));
        msgbox::clear();
        std::optional<Outcome> outcome;
        {
            ModalWatch answer([&](QWidget*) {
                // Whatever a request ran under the window would ask is
                // answered by script, so it can't hold the test.
                msgbox::setScripted(true);
                outcome = askToClose();
            });
            msgbox::setScripted(false);
            c.open(*window);
            msgbox::setScripted(true);
            EXPECT_EQ(answer.seen(), 1) << "no modal window showed";
        }
        EXPECT_EQ(outcome, Outcome::Busy);
        ExpectStillOpen();
        EXPECT_EQ(Dives(), 3) << "closed without a word, nothing was deleted or added";
        window.reset();
        SetUp();
    }
}

// Kindler cancelled, or its wait ran out, while Exit asked whether to keep
// the new dive: Keelbook takes the answer and stays open on the dive.
TEST_F(CloseRequestTest, AnAskerThatGivesUpWhileTheSaveQuestionShowsLeavesKeelbookOpen)
{
    struct Case {
        const char* what;
        QMessageBox::StandardButton answer;
        long long dives;
    } cases[] = {
        {"kept", QMessageBox::Yes, 3},
        {"dropped", QMessageBox::No, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartWithLog(2);
        testsupport::queueDiveByHand();
        window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
        ASSERT_TRUE(NewDivePending);
        ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        msgbox::clear();

        std::optional<sys::CloseRequest> request;
        std::optional<Outcome> outcome;
        QString asked;
        bool withdrawn = false;
        ModalWatch answer([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            asked = box->text();
            // The asker goes while the question shows; what comes after the
            // answer is answered by script, so it can't hold the test.
            request.reset();
            withdrawn = testsupport::waitFor([&] { return window->closeListener()->requestWithdrawn(); });
            msgbox::setScripted(true);
            box->button(c.answer)->click();
        });
        msgbox::setScripted(false);
        request.emplace(ApplicationTitle, 600000, [&](Outcome o) { outcome = o; });
        EXPECT_TRUE(testsupport::waitFor([&] { return answer.seen() == 1 && !QApplication::activeModalWidget(); }));
        msgbox::setScripted(true);

        EXPECT_EQ(asked, T(231));
        EXPECT_TRUE(withdrawn);
        EXPECT_FALSE(outcome.has_value()) << "a request dropped calls nothing";
        ExpectStillOpen();
        EXPECT_FALSE(NewDivePending);
        EXPECT_EQ(Dives(), c.dives);
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm")) << "the diver is back on the dive";
        EXPECT_FALSE(window->closeListener()->requestWithdrawn());

        // Keelbook still answers the next request, and closes as Exit does.
        msgbox::queueAnswer(msgbox::No); // no backup copy
        EXPECT_EQ(askToClose(), Outcome::Closed);
        EXPECT_TRUE(window->closeListener()->ended().has_value());
        window.reset();
        SetUp();
    }
}

// Kindler gave up (Cancel, or its wait ran out) before Keelbook had read its
// request: Keelbook begins no Exit for it. It asks nothing and stays open on
// the dive with all it holds, a new dive still waiting and a note typed still
// in its box, whatever there was to save.
TEST_F(CloseRequestTest, AnAskerThatGivesUpBeforeExitBeginsLeavesKeelbookAsItWas)
{
    const QString typed = QStringLiteral("Strong surge at the entry");
    struct Case {
        const char* what;
        bool newDive; // a new dive added by hand, not yet saved
        bool note; // a note typed into the dive shown, not yet saved
        long long dives;
    } cases[] = {
        {"nothing to save", false, false, 2},
        {"a note typed", false, true, 2},
        {"a new dive waiting", true, false, 3},
        {"a new dive with a note typed", true, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto ids = StartWithLog(2);
        Click(QStringLiteral("Dive"));
        if (c.newDive) {
            testsupport::queueDiveByHand();
            window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
            ASSERT_TRUE(NewDivePending);
        } else {
            window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
            ASSERT_EQ(CurrentDiveID, ids[1]);
        }
        const QPointer<DiveFrm> e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
        ASSERT_NE(e, nullptr);
        if (c.note) {
            e->MemoTxt()->setFocus();
            QTest::keyClicks(e->MemoTxt(), typed);
        }
        const int dive = CurrentDiveID;
        const int state = DiveFormState;
        const int pending = PendingDiveID;
        msgbox::clear();

        std::optional<Outcome> outcome;
        std::optional<sys::CloseRequest> request;
        request.emplace(ApplicationTitle, 600000, [&](Outcome o) { outcome = o; });
        // Gone before the event loop turns: Keelbook reads the request and
        // the closed connection together.
        request.reset();
        EXPECT_TRUE(testsupport::waitFor([&] { return window->closeListener()->requestsRead() == 1; }));

        ExpectStillOpen();
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
        EXPECT_FALSE(outcome.has_value()) << "a request dropped calls nothing";
        EXPECT_EQ(Dives(), c.dives);
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        EXPECT_TRUE(e && window->viewForm(View::Dive) == e) << "the editor was closed";
        EXPECT_EQ(CurrentDiveID, dive);
        EXPECT_EQ(DiveFormState, state);
        EXPECT_EQ(NewDivePending, c.newDive);
        EXPECT_EQ(PendingDiveID, pending);
        if (e) {
            EXPECT_EQ(e->MemoTxt()->toPlainText(), c.note ? typed : QString());
        }
        EXPECT_TRUE(LogDatabase->scalar(QStringLiteral("Select MEMO from DIVEDATA where DIVEID = ?"), {dive})
                        .toStringOr(QString())
                        .isEmpty())
            << "nothing was saved unasked";
        EXPECT_FALSE(window->closeListener()->requestWithdrawn());

        // Keelbook still answers the next request, and closes as Exit does.
        if (c.newDive || c.note)
            msgbox::queueAnswer(msgbox::Yes); // keep the dive
        msgbox::queueAnswer(msgbox::No); // no backup copy
        EXPECT_EQ(askToClose(), Outcome::Closed);
        EXPECT_TRUE(window->closeListener()->ended().has_value());
        window.reset();
        SetUp();
    }
}

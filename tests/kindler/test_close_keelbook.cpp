// Kindler hands over to the real Keelbook main window of this process,
// offscreen, over a real local socket. A Keelbook with a window waiting for
// the diver answers busy: Kindler says Keelbook is still open and starts
// nothing. When Kindler's wait runs out while Keelbook asks about the new
// dive, Keelbook takes the answer and stays open.
#include "people/AddDiveOption.h"
#include "tests/kindler/KindlerRig.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/DownloadScript.h"
#include "tests/support/Wait.h"

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>
#include <map>
#include <memory>

namespace {

const QString Installer = QStringLiteral("/download.php?f=/rel110/KCI101beta.1.1.0.exe");

// Answers every message box that shows while this lives, once each, and
// keeps their texts in order: with the button given for a text, otherwise
// as Esc would. Before the answer, hold() may hold the box open.
struct Boxes {
    Boxes()
        : watch(
            [this](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                texts << box->text();
                if (box->text() == holdText && hold)
                    hold();
                const auto button = answers.find(box->text());
                if (button != answers.end())
                    box->button(button->second)->click();
                else
                    box->reject();
            },
            testsupport::ModalWatch::Windows::Each, testsupport::isA<QMessageBox>)
    {
    }
    QStringList texts;
    std::map<QString, QMessageBox::StandardButton> answers;
    QString holdText;
    std::function<void()> hold;
    testsupport::ModalWatch watch;
};

} // namespace

class KeelbookAskedToClose : public ShellTest {
protected:
    void TearDown() override
    {
        msgbox::setScripted(true);
        rig_.reset();
        ShellTest::TearDown();
    }

    // Kindler on its list page for Keelbook's release, which the server
    // holds; Keelbook's own command line names it by its title.
    bool ListPage()
    {
        rig_ = std::make_unique<kindlerrig::Rig>();
        rig_->server.route(kindlerrig::SoftwareIni, {200, "1.1.0|2026-12-01|rel110|notes|146.484375"});
        rig_->server.route(Installer, {200, QByteArray(150000, 'i')});
        if (!rig_->open(kindlerrig::softwareLine(1)) || !rig_->click([&] { rig_->window->cmdNext_Click(); })
            || !rig_->waitListPage())
            return false;
        QFile::remove(rig_->window->DownloadPath);
        return true;
    }
    static QString KindlerText(int n) { return kindlerrig::T(n); }
    // Boxes in the order asked, readable in a failure.
    static std::string Said(const QStringList& boxes) { return boxes.join(QStringLiteral("\n")).toStdString(); }
    long long Dives() const
    {
        if (!LogDatabase)
            return -1;
        return LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toLongLong();
    }
    void ExpectKeelbookOpen() const
    {
        EXPECT_FALSE(window->closeListener()->ended().has_value()) << "Keelbook ended";
        EXPECT_TRUE(LogOpen && LogDatabase);
    }

    std::unique_ptr<kindlerrig::Rig> rig_;
};

// Keelbook is in the middle of something the diver began: a modal window
// waits for an answer; a command of the main window runs the event loop
// before any window of its own shows (the transfer window testing the port,
// the import merging a log), as the about command's form does here when it
// is not shown; a mouse button is held (a drag runs an event loop of its own
// until the release). Each time Keelbook answers busy, and nothing is
// closed under the window, the command or the control.
TEST_F(KeelbookAskedToClose, KeelbookInTheMiddleOfSomethingStaysOpenAndKindlerStartsNothing)
{
    enum class Under { ModalWindow, Command, HeldButton };
    const struct {
        const char* what;
        Under under;
    } cases[] = {
        {"a modal window", Under::ModalWindow},
        {"a command under way", Under::Command},
        {"a held mouse button", Under::HeldButton},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        StartWithLog(2);
        ASSERT_TRUE(ListPage());
        const auto handOver = [&] {
            msgbox::clear();
            EXPECT_TRUE(rig_->click([&] { rig_->window->cmdDownload_Click(); }));
            EXPECT_TRUE(rig_->waitEnded());
            EXPECT_EQ(Said(kindlerrig::Rig::boxes()),
                      Said({QStringLiteral("Korvane Keelbook|") + KindlerText(23),
                            QStringLiteral("Korvane Keelbook|") + KindlerText(47)}));
            EXPECT_TRUE(sys::started().isEmpty()) << "nothing starts beside a Keelbook that stays open";
            ExpectKeelbookOpen();
        };
        switch (c.under) {
        case Under::ModalWindow:
        case Under::Command: {
            const bool modal = c.under == Under::ModalWindow;
            bool shown = false;
            ModalForms::Queue([&](QDialog& about) {
                shown = true;
                if (modal) {
                    // Modal, as the program shows it outside tests.
                    about.setWindowModality(Qt::ApplicationModal);
                    about.show();
                }
                EXPECT_EQ(QApplication::activeModalWidget() != nullptr, modal);
                handOver();
                EXPECT_EQ(about.isVisible(), modal);
                about.reject();
                return about.result();
            });
            window->MenuItem_Click(QStringLiteral("mnuAbout"));
            EXPECT_TRUE(shown);
            break;
        }
        case Under::HeldButton: {
            window->show();
            QTest::mousePress(window.get(), Qt::LeftButton, {}, window->rect().center());
            ASSERT_EQ(QGuiApplication::mouseButtons(), Qt::LeftButton);
            handOver();
            QTest::mouseRelease(window.get(), Qt::LeftButton, {}, window->rect().center());
            break;
        }
        }
        ExpectKeelbookOpen();
        EXPECT_EQ(Dives(), 2);
        TearDown();
    }
}

TEST_F(KeelbookAskedToClose, KindlersWaitRunningOutWhileKeelbookAsksLeavesKeelbookOpen)
{
    StartWithLog(2);
    testsupport::queueDiveByHand();
    window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
    ASSERT_TRUE(NewDivePending);
    ASSERT_TRUE(ListPage());
    // Long enough for Keelbook to come to its question first; the question
    // then waits until the time has run out.
    frm_Kindler::CloseWaitMs = int(3000 * testsupport::kbWaitScale());

    Boxes boxes;
    boxes.answers[T(231)] = QMessageBox::Yes;
    boxes.answers[KindlerText(23)] = QMessageBox::Ok;
    boxes.answers[KindlerText(47)] = QMessageBox::Ok;
    boxes.holdText = T(231);
    bool withdrawn = false;
    boxes.hold = [&] {
        withdrawn = testsupport::waitFor([&] { return window->closeListener()->requestWithdrawn(); }, 60000);
    };
    msgbox::setScripted(false);
    EXPECT_TRUE(rig_->click([&] { rig_->window->cmdDownload_Click(); }));
    EXPECT_TRUE(rig_->waitEnded());
    msgbox::setScripted(true);

    EXPECT_EQ(Said(boxes.texts), Said({KindlerText(23), T(231), KindlerText(47)}));
    EXPECT_TRUE(withdrawn);
    EXPECT_TRUE(sys::started().isEmpty());
    ExpectKeelbookOpen();
    EXPECT_FALSE(NewDivePending);
    EXPECT_EQ(Dives(), 3) << "the diver's Yes kept the dive";
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
}

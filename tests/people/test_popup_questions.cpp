// The Personal view while something of it is open over the rest: an edit
// box of its grid when a question's window takes the focus and the grid
// closes the box under it, a refusal box under which the view is left, and
// the certification cards panel with a date editor's calendar open when
// Keelbook is asked to close. Driven as the diver drives them: boxes, panel
// and calendar opened with the mouse, keys typed, commands from the menu or
// the tool bar, real message boxes and dialogs answered with the keyboard, a
// real close request as Kindler sends it.
#include "platform/system/CloseRequest.h"
#include "tests/people/PeopleFixture.h"
#include "tests/support/RealMessageBoxes.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/Wait.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <optional>

namespace {

class QuestionsOverAnEdit : public PeopleTest {
protected:
    void TearDown() override
    {
        msgbox::setScripted(true);
        dialogs::setScripted(true);
        PeopleTest::TearDown();
    }

    PersonalFrm* StartPersonal()
    {
        StartWith(3, [](dao::Database& db) {
            Exec(db, QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE) VALUES ('Ana', 1)"));
        });
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        Click(QStringLiteral("Personal"));
        return Personal();
    }
};

// Answers every message box and dialog with Escape as it comes, and keeps
// what each one said (a dialog by its kind). The watch ends with the object.
struct EscapeEach {
    void answer(QWidget* w)
    {
        if (auto* box = qobject_cast<QMessageBox*>(w))
            seen << box->text();
        else if (qobject_cast<QFileDialog*>(w))
            seen << QStringLiteral("<file dialog>");
        else
            seen << w->metaObject()->className();
        QTest::keyClick(w, Qt::Key_Escape);
    }
    QStringList seen;
    testsupport::ModalWatch watch {[this](QWidget* w) { answer(w); }, testsupport::ModalWatch::Windows::Each};
};

// The diver empties the base lifetime number in its box and, with the box
// still open, gives a command whose question or dialog takes the focus. The
// emptied base is refused once, when the view is left, and never on top of
// another question nor on a view that has gone. So it is on a desktop that
// moves the focus straight to the question, and on one that first takes it
// from the main window, leaving no window active until the question has it.
TEST_F(QuestionsOverAnEdit, AnEmptiedBaseIsRefusedOnceWhateverQuestionClosesItsBox)
{
    struct Case {
        const char* name;
        const char* command;
        QStringList boxes; // in the order they came
        bool ends; // otherwise the diver stays on the view
    };
    const QString refused = T(709);
    const Case cases[] = {
        // File, Exit: the view is left and refuses the base; the backup question follows.
        {"exit", "mnuExit", {refused, T(229)}, true},
        // The delete question, answered No: nothing else is asked, the view stays.
        {"delete dive", "DeleteDive", {T(630)}, false},
        // Another log, the open dialog closed: nothing else is asked, the view stays.
        {"open log", "OpenLog", {QStringLiteral("<file dialog>")}, false},
    };
    for (const bool focusLostFirst : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(focusLostFirst ? "no window active before the question" : "the question takes the focus");
            SetUp();
            PersonalFrm* v = StartPersonal();
            ASSERT_NE(v, nullptr);
            commandbar::PropertyGrid* grid = v->PInfo();
            QLineEdit* editor = OpenEditor(grid, QStringLiteral("BLTN"));
            ASSERT_NE(editor, nullptr);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(editor, Qt::Key_Backspace);
            ASSERT_EQ(grid->item(QStringLiteral("BLTN")).text(), QString());
            ASSERT_TRUE(msgbox::asked().isEmpty());

            ASSERT_EQ(QApplication::activeWindow(), window.get());
            if (focusLostFirst) {
                // The window system takes the focus away: the edit box closes
                // with no window of the program's active.
                QApplication::setActiveWindow(nullptr);
                ASSERT_FALSE(editor->isVisible());
            }
            msgbox::setScripted(false);
            dialogs::setScripted(false);
            EscapeEach answers;
            const bool ended = Ends([&] {
                if (QString::fromLatin1(c.command).startsWith(QLatin1String("mnu")))
                    window->MenuItem_Click(QString::fromLatin1(c.command));
                else
                    window->SmartUI1_ItemClick(QString::fromLatin1(c.command));
                // What the commands left queued runs, as it would once they return.
                for (int i = 0; i < 10; ++i)
                    QCoreApplication::processEvents();
            });
            msgbox::setScripted(true);
            dialogs::setScripted(true);
            EXPECT_EQ(ended, c.ends);
            EXPECT_EQ(answers.seen, c.boxes);
            EXPECT_EQ(BaseLTDN, 1);
            if (ended)
                continue;
            EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM DIVEDATA")), 3);
            ASSERT_EQ(Personal(), v);
            EXPECT_EQ(VisibleView(), v->objectName());
            // The emptied base waits in its row, and leaving refuses it once.
            EXPECT_EQ(grid->item(QStringLiteral("BLTN")).text(), QString());
            msgbox::clear();
            Click(QStringLiteral("Dive"));
            EXPECT_EQ(Prompts(), QStringList({refused}));
            EXPECT_EQ(BaseLTDN, 1);
        }
    }
}

// The diver empties the base lifetime number in its box and, with the box
// still open, clicks the navigation bar's Dive item. Leaving the view refuses
// the emptied base once, in a real message box, whatever order the window
// system brings the box's closing, the change it raises and the click in:
// the press that takes the focus delivered with its release before the
// change (as an X11 desktop under a window manager does), the change raised
// between press and release, the view left while the box is still open, the
// window deactivated first, and a change that waits for a window to become
// active and gets the main window back only while the refusal shows.
TEST_F(QuestionsOverAnEdit, AnEmptiedBaseLeftByTheNavigationBarIsRefusedOnce)
{
    enum class Order { ClickWithItsRelease, ChangeBetweenPressAndRelease, ViewLeftFirst, Deactivated, FocusBackLate };
    const struct {
        const char* name;
        Order order;
    } cases[] = {
        {"the press takes the focus and comes with its release", Order::ClickWithItsRelease},
        {"the change is raised between the press and the release", Order::ChangeBetweenPressAndRelease},
        {"the view is left with the box open", Order::ViewLeftFirst},
        {"the window is deactivated before the click", Order::Deactivated},
        {"no window is active until the refusal shows", Order::FocusBackLate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        PersonalFrm* v = StartPersonal();
        ASSERT_NE(v, nullptr);
        QApplication::setActiveWindow(window.get());
        QLineEdit* editor = OpenEditor(v->PInfo(), QStringLiteral("BLTN"));
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        ASSERT_EQ(v->PInfo()->item(QStringLiteral("BLTN")).text(), QString());

        QListWidget* nav = window->SmartBar()->listWidget();
        const auto dive = nav->findItems(QStringLiteral("Dive"), Qt::MatchExactly);
        ASSERT_EQ(dive.size(), 1);
        const QPoint at = nav->visualItemRect(dive.first()).center();

        testsupport::RealMessageBoxes boxes;
        if (c.order == Order::FocusBackLate) {
            // The window system gives the main window the focus back while
            // the refusal shows, not the refusal.
            boxes.whileShown = [this](QMessageBox*) { QApplication::setActiveWindow(window.get()); };
        }
        switch (c.order) {
        case Order::ClickWithItsRelease:
            QTest::mouseClick(nav->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            break;
        case Order::ChangeBetweenPressAndRelease:
            QTest::mousePress(nav->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            ASSERT_FALSE(editor->isVisible());
            for (int i = 0; i < 10; ++i)
                QCoreApplication::processEvents();
            QTest::mouseRelease(nav->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            break;
        case Order::ViewLeftFirst:
            Click(QStringLiteral("Dive"));
            break;
        case Order::Deactivated:
        case Order::FocusBackLate:
            QApplication::setActiveWindow(nullptr);
            ASSERT_FALSE(editor->isVisible());
            QTest::mouseClick(nav->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            break;
        }
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        QApplication::setActiveWindow(window.get());
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();

        EXPECT_EQ(boxes.shown, QStringList{T(709)});
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        EXPECT_EQ(BaseLTDN, 1);
        EXPECT_EQ(BaseLTDNSaved, 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT MIN(LIFETIMEDIVENO) FROM DIVEDATA")), 1);
    }
}

// The refusal of a base typed into its box is a real message box, and its
// event loop runs on: here the shell leaves the view and deletes it before the
// diver answers (as Keelbook asked to close would). Whether the refusal came
// at the key release or once the emptied box was committed, the view is not
// used once it has gone, and the base in force stays.
TEST_F(QuestionsOverAnEdit, AViewLeftUnderItsRefusalIsNotUsedOnceGone)
{
    struct Case {
        const char* name;
        std::function<void(QLineEdit*)> type;
        int boxes; // refusals: the one answered late, and one more if leaving refuses what stood
    };
    const Case cases[] = {
        // "1x": leaving reads the 1 it starts with, the base in force.
        {"a letter, refused at the key release", [](QLineEdit* editor) { QTest::keyClick(editor, Qt::Key_X); }, 1},
        {"the box emptied and committed",
         [](QLineEdit* editor) {
             QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClick(editor, Qt::Key_Backspace);
             QTest::keyClick(editor, Qt::Key_Return);
         },
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        QPointer<PersonalFrm> v = StartPersonal();
        ASSERT_FALSE(v.isNull());
        QLineEdit* editor = OpenEditor(v->PInfo(), QStringLiteral("BLTN"));
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_End);

        msgbox::setScripted(false);
        QStringList seen;
        bool goneBeforeAnswer = false;
        testsupport::ModalWatch answers(
            [&](QWidget* w) {
                auto* box = static_cast<QMessageBox*>(w);
                seen << box->text();
                const bool first = seen.size() == 1;
                QTimer::singleShot(0, box, [&, box, first] {
                    if (first) {
                        Click(QStringLiteral("Dive"));
                        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                        goneBeforeAnswer = v.isNull();
                    }
                    QTest::keyClick(box, Qt::Key_Escape);
                });
            },
            testsupport::ModalWatch::Windows::Each, testsupport::isA<QMessageBox>);
        c.type(editor);
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        msgbox::setScripted(true);

        EXPECT_TRUE(goneBeforeAnswer);
        EXPECT_EQ(seen, QStringList(c.boxes, T(709))) << seen.join(u'|').toStdString();
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        EXPECT_EQ(BaseLTDN, 1);
        EXPECT_EQ(BaseLTDNSaved, 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT MIN(LIFETIMEDIVENO) FROM DIVEDATA")), 1);
    }
}

// A date picked in the calendar stands in the date box at once; Keelbook
// asked to close while the calendar is still open writes that date, as it
// writes what stands in any other box of the panel.
TEST_F(QuestionsOverAnEdit, ACloseRequestWithTheCalendarOpenKeepsThePickedDate)
{
    StartShownWithACard(1, QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE) VALUES ('Ana', 1)"));
    Click(QStringLiteral("Personal"));
    PersonalFrm* v = Personal();
    ASSERT_NE(v, nullptr);

    // The panel, as a click on the certification row's value opens it.
    commandbar::PropertyGrid* grid = v->PInfo();
    QTreeWidget* rows = grid->treeWidget();
    QTreeWidgetItem* row = RowOf(grid, QStringLiteral("LICENSES"));
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, Qt::NoModifier,
                      rows->visualRect(rows->indexFromItem(row, 1)).center());
    LicensesFrm* panel = v->cardPanel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));

    // The card's date editor, its calendar, and the next day picked with the keys.
    QTreeWidget* cards = panel->LicensesLst->treeWidget();
    const int dateColumn = 2;
    const QRect cardRect = cards->visualItemRect(cards->topLevelItem(0));
    const QPoint at(cards->columnViewportPosition(dateColumn) + cards->columnWidth(dateColumn) / 2,
                    cardRect.center().y());
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(cards->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    auto* editor = cards->findChild<QDateEdit*>();
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, testsupport::popupSpot(editor));
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->calendarWidget()->isVisible());
    testsupport::pressKey(Qt::Key_Right);
    ASSERT_EQ(editor->date(), QDate(2009, 7, 15));
    ASSERT_TRUE(editor->calendarWidget()->isVisible());

    // Kindler asks; Exit's own question about a backup is answered No.
    msgbox::queueAnswer(msgbox::No);
    std::optional<sys::CloseRequest::Outcome> outcome;
    const sys::CloseRequest request(ApplicationTitle, 600000, [&](sys::CloseRequest::Outcome o) { outcome = o; });
    ASSERT_TRUE(testsupport::waitFor([&] { return outcome.has_value(); }));
    EXPECT_EQ(*outcome, sys::CloseRequest::Outcome::Closed);
    EXPECT_EQ(Prompts(), QStringList({T(229)}));
    auto log = dao::Database::open(LogFile(QStringLiteral("Diver.kbk")));
    EXPECT_EQ(log->scalar(QStringLiteral("SELECT DATES FROM LICENSES WHERE ID = 1")).toString(),
              QStringLiteral("2009/07/15"));
    log->close();
}

} // namespace

// Dropping text as a move into one-line boxes that can refuse it (a
// validator, an input mask, a length limit): a text the box would refuse or
// cut is not accepted, the drag ends with no action and the box it came from
// keeps it; a text the box takes whole goes in and moves as before, and a
// box that can refuse nothing is left to Qt.
#include "platform/system/DropRule.h"
#include "tests/support/Drop.h"
#include "tests/support/Wait.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QIntValidator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

namespace {

using testsupport::boxEnd;
using testsupport::boxStart;

struct BoxKind {
    const char* name;
    std::function<void(QLineEdit*)> make;
    const char* holds;
};

const BoxKind kNumber {"number box", [](QLineEdit* b) { b->setValidator(new QIntValidator(0, 999999, b)); }, "3500"};
const BoxKind kSigned {"signed number box", [](QLineEdit* b) { b->setValidator(new QIntValidator(-999, 999, b)); },
                       "35"};
const BoxKind kTime {"time box", [](QLineEdit* b) { b->setInputMask(QStringLiteral("00:00;_")); }, "10:00"};
const BoxKind kHours {"hours box", [](QLineEdit* b) { b->setInputMask(QStringLiteral("99:99")); }, "10:00"};
const BoxKind kUpper {"code box", [](QLineEdit* b) { b->setInputMask(QStringLiteral(">AA-99;_")); }, "AB-12"};
const BoxKind kShort {"six-character box", [](QLineEdit* b) { b->setMaxLength(6); }, "0123"};
const BoxKind kPlain {"plain box", [](QLineEdit*) {}, "Reef"};

// A window with a notes box to drag from and the box to drop on.
class Form {
public:
    explicit Form(const BoxKind& kind)
    {
        auto* rows = new QVBoxLayout(&window_);
        notes = new QPlainTextEdit;
        box = new QLineEdit;
        kind.make(box);
        box->setText(QString::fromLatin1(kind.holds));
        rows->addWidget(notes);
        rows->addWidget(box);
        window_.resize(320, 240);
        window_.show();
        QApplication::setActiveWindow(&window_);
        QCoreApplication::processEvents();
    }

    // Puts the text in the notes, selected to be dragged.
    void offer(const char* dropped)
    {
        notes->setPlainText(QStringLiteral("Reef wall, ") + QString::fromLatin1(dropped) + QStringLiteral(" and more"));
        ASSERT_TRUE(testsupport::selectInSource(notes, QString::fromLatin1(dropped)));
        offered_ = notes->toPlainText();
        held_ = box->text();
    }
    // Checks a drag of the offered text: refused (after is nullptr), the box
    // and the notes keep what they held; taken, the text moved into the box.
    void expectDropped(const testsupport::DropOutcome& out, const char* after) const
    {
        ASSERT_TRUE(out.proposedMove);
        EXPECT_EQ(out.moveOffered, after != nullptr) << "the box offered a place where it refuses the text, or none";
        EXPECT_EQ(out.accepted, after != nullptr);
        EXPECT_EQ(out.action, after ? Qt::MoveAction : Qt::IgnoreAction);
        EXPECT_EQ(box->text().toStdString(), after ? after : held_.toStdString());
        EXPECT_EQ(notes->toPlainText(), after ? QStringLiteral("Reef wall,  and more") : offered_)
            << "the dragged text left its box, or stayed there";
    }

    QPlainTextEdit* notes;
    QLineEdit* box;

private:
    QString offered_, held_;
    QWidget window_;
};

class DropRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sys::installDropRule();
        sys::installDropRule();
        ASSERT_TRUE(sys::dropRuleInstalled());
    }
};

TEST_F(DropRuleTest, ATextTheBoxWouldRefuseOrCutStaysWhereItCameFrom)
{
    enum class At { Start, End };
    struct Case {
        const BoxKind& kind;
        const char* dropped;
        At at;
        const char* after; // the box's text after the drop; nullptr: refused
    };
    const Case cases[] = {
        // A validator's refusal.
        {kNumber, "deep", At::Start, nullptr},
        {kNumber, " 1e40", At::End, nullptr},
        {kNumber, "12", At::Start, "123500"},
        {kNumber, "12", At::End, "350012"},
        // Where the text lands decides.
        {kSigned, "-", At::Start, "-35"},
        {kSigned, "-", At::End, nullptr},
        // A mask passes over what it can't place, and stops at its end.
        {kTime, "deep", At::Start, nullptr},
        {kTime, "1e40", At::Start, nullptr},
        {kTime, "12:30", At::Start, "12:30"},
        {kTime, "1230", At::Start, "12:30"},
        {kTime, "123456", At::Start, nullptr},
        {kHours, "deep", At::Start, nullptr},
        {kHours, "0930", At::Start, "09:30"},
        {kUpper, "cd-34", At::Start, "CD-34"},
        {kUpper, "c4", At::Start, nullptr},
        // A length limit cuts what goes past it.
        {kShort, "45", At::End, "012345"},
        {kShort, "456", At::End, nullptr},
        {kShort, "deep", At::Start, nullptr},
        // A box that refuses nothing takes it all, as Qt has it.
        {kPlain, "deep", At::Start, "deepReef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + ", '" + c.dropped
                     + (c.at == At::Start ? "' at the start" : "' at the end"));
        Form form(c.kind);
        form.offer(c.dropped);
        const QPoint at = c.at == At::Start ? boxStart(form.box) : boxEnd(form.box);
        form.expectDropped(testsupport::dragSelectionOnto(form.notes, form.box, at), c.after);
    }
}

// A drag is judged where each move and the drop happen, not where it came
// into the box: it comes in from the notes at one end of the box and is
// released at the other. The box offers no place where it would refuse the
// text and offers one where it takes it; a drop released where it takes the
// text goes in there and moves, and one released where it refuses the text
// is refused and leaves it in the notes.
TEST_F(DropRuleTest, ADragIsJudgedWhereItIsReleasedNotWhereItCameIn)
{
    enum class At { Start, End };
    struct Case {
        const BoxKind& kind;
        const char* dropped;
        At in, out;
        const char* after; // nullptr: refused where released
    };
    const Case cases[] = {
        // A validator: a sign is taken before the figure only.
        {kSigned, "-", At::End, At::Start, "-35"},
        {kSigned, "-", At::Start, At::End, nullptr},
        // A mask: a full box has no room past its end, and is written over
        // from its start.
        {kTime, "12:30", At::End, At::Start, "12:30"},
        {kTime, "12:30", At::Start, At::End, nullptr},
        {kUpper, "cd-34", At::End, At::Start, "CD-34"},
        // A length limit: the text goes where it is released, and one too
        // long is refused all the way.
        {kShort, "45", At::Start, At::End, "012345"},
        {kShort, "45", At::End, At::Start, "450123"},
        {kShort, "456", At::Start, At::End, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind.name) + ", '" + c.dropped + (c.in == At::Start ? "' in at the start" : "' in at the end"));
        Form form(c.kind);
        form.offer(c.dropped);
        const auto at = [&](At a) { return a == At::Start ? boxStart(form.box) : boxEnd(form.box); };
        const QPoint middle(form.box->width() / 2, form.box->height() / 2);
        const bool takenWhereItCameIn =
            sys::textAfterDrop(form.box, QString::fromLatin1(c.dropped), at(c.in)).has_value();
        const testsupport::DragAlong drag =
            testsupport::dragSelectionAlong(form.notes, form.box, {at(c.in), middle, at(c.out)});
        ASSERT_EQ(drag.offered.size(), 3u);
        EXPECT_EQ(drag.offered.front(), takenWhereItCameIn) << "where it came in";
        form.expectDropped(drag.outcome, c.after);
    }
}

// Qt 6.4's multi-line box scrolls by a timer while the held left button is
// outside it, each tick acting as a move with the button down. A drag of its
// selection begun out there eats the button's release, and the timer's next
// tick started a second drag, which on a desktop waited for a release that
// had come before it: the program hung. Here no drag waits, so the test
// counts the drags the box starts: none from a tick once the button is up.
TEST_F(DropRuleTest, AMultiLineBoxStartsNoSecondDragOnceTheButtonIsUp)
{
    // The box counts the drags it starts: each takes its selection's text.
    struct Notes : QPlainTextEdit {
        mutable int drags = 0;
        QMimeData* createMimeDataFromSelection() const override
        {
            ++drags;
            return QPlainTextEdit::createMimeDataFromSelection();
        }
    };
    QWidget window;
    auto* rows = new QVBoxLayout(&window);
    auto* notes = new Notes;
    rows->addWidget(notes);
    window.resize(320, 240);
    window.show();
    QApplication::setActiveWindow(&window);
    QWidget elsewhere;
    elsewhere.resize(100, 100);
    elsewhere.show();
    QCoreApplication::processEvents();
    notes->setPlainText(QStringLiteral("-5 knots\nTurtles"));
    ASSERT_TRUE(testsupport::selectInSource(notes, QStringLiteral("-5")));

    // The box's scroll timer.
    struct Watch : QObject {
        int timer = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Timer)
                timer = static_cast<QTimerEvent*>(event)->timerId();
            return false;
        }
    } watch;
    notes->installEventFilter(&watch);

    QWidget* viewport = notes->viewport();
    // On the selection's first character, a few points from the box's edge.
    QTextCursor first = notes->textCursor();
    first.setPosition(0);
    const QPoint on(notes->cursorRect(first).x() + 1, notes->cursorRect(first).center().y());
    ASSERT_LT(on.x(), QApplication::startDragDistance() - 1);
    QTest::mousePress(viewport, Qt::LeftButton, {}, on);
    // Out of the box, less far than a drag starts: the box scrolls.
    QTest::mouseMove(viewport, QPoint(-1, on.y()));
    ASSERT_TRUE(testsupport::waitFor([&] { return watch.timer != 0; }, 10000)) << "the box never scrolled";
    // Further: the drag starts, and ends at once here (so that, the button
    // still held, a tick may start another: on a desktop the first is
    // still running then, and Qt refuses a second).
    QTest::mouseMove(viewport, QPoint(-QApplication::startDragDistance() - 8, on.y()));
    const int drags = notes->drags;
    ASSERT_GE(drags, 1);
    // The drag took the release: the box never sees it.
    QTest::mouseRelease(&elsewhere, Qt::LeftButton, {}, QPoint(50, 50));
    ASSERT_FALSE(QGuiApplication::mouseButtons() & Qt::LeftButton);
    QTimerEvent tick(watch.timer);
    QCoreApplication::sendEvent(notes, &tick);
    QCoreApplication::processEvents();
    EXPECT_EQ(notes->drags, drags) << "a tick of the box's scroll timer started a drag after the release";
}

// The drags a multi-line box begins: how many, and what the platform does
// with each while it runs. Offscreen, a drag's run returns at once; `run`,
// when set, stands in for the desktop's, delivering the drag's events
// before the run returns, as a desktop does inside it.
struct DragRuns {
    int begun = 0;
    std::function<void(const QMimeData&)> run;
};

// A multi-line box that counts the drags it starts: each takes its
// selection's text.
template <class Box> class CountingBox : public Box {
public:
    explicit CountingBox(DragRuns& runs) : runs_(runs) { }

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        ++runs_.begun;
        QMimeData* offered = Box::createMimeDataFromSelection();
        if (runs_.run)
            runs_.run(*offered);
        return offered;
    }

private:
    DragRuns& runs_;
};

// The Notes, Highlights and Directions are plain-text boxes; the message
// box's text is a read-only box that can be selected.
struct TextBoxKind {
    const char* name;
    std::function<QAbstractScrollArea*(DragRuns& runs)> make;
};

template <class Box> QAbstractScrollArea* withText(Box* box)
{
    QString text = QStringLiteral("-5 knots\n");
    for (int line = 1; line <= 40; ++line)
        text += QStringLiteral("Turtle %1 on the reef\n").arg(line);
    box->setPlainText(text);
    QTextCursor word = box->textCursor();
    word.setPosition(0);
    word.setPosition(2, QTextCursor::KeepAnchor);
    box->setTextCursor(word);
    return box;
}

const TextBoxKind kNotes {"notes", [](DragRuns& runs) {
                              return withText(new CountingBox<QPlainTextEdit>(runs));
                          }};
const TextBoxKind kMessage {"message text", [](DragRuns& runs) {
                                auto* box = new CountingBox<QTextEdit>(runs);
                                box->setReadOnly(true);
                                box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
                                return withText(box);
                            }};

// A window with a multi-line box, "-5" selected at its top left, and a
// one-line box below it. Its scroll timer's ticks are counted before the
// rule sees them.
class TextBoxForm : public QObject {
public:
    explicit TextBoxForm(const TextBoxKind& kind)
    {
        auto* rows = new QVBoxLayout(&window_);
        box = kind.make(runs);
        other = new QLineEdit;
        rows->addWidget(box);
        rows->addWidget(other);
        window_.resize(320, 240);
        window_.show();
        QApplication::setActiveWindow(&window_);
        QCoreApplication::processEvents();
        // On the selection's first character, a few points from the box's
        // edge.
        const QRect first = firstCharacter();
        on = QPoint(first.x() + 1, first.center().y());
        dragged_.setText(QStringLiteral("Turtles"));
        qApp->installEventFilter(this);
    }
    ~TextBoxForm() override
    {
        qApp->removeEventFilter(this);
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            QTest::mouseRelease(other, Qt::LeftButton);
    }

    QWidget* viewport() const { return box->viewport(); }
    QWidget* window() { return &window_; }
    int scrolled() const { return box->verticalScrollBar()->value(); }
    // Scrolls the box down by `by` (a read-only box scrolls by pixels), the
    // press point still on the selection's first character.
    void scrollDown(int by)
    {
        box->verticalScrollBar()->setValue(by);
        const QRect first = firstCharacter();
        on = QPoint(first.x() + 1, first.center().y());
    }
    QString text() const
    {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            return plain->toPlainText();
        return static_cast<QTextEdit*>(box)->toPlainText();
    }
    QTextCursor textCursor() const
    {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            return plain->textCursor();
        return static_cast<QTextEdit*>(box)->textCursor();
    }
    QRect cursorRect(const QTextCursor& at) const
    {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            return plain->cursorRect(at);
        return static_cast<QTextEdit*>(box)->cursorRect(at);
    }
    // A point of the box's viewport in the window.
    QPoint inWindow(QPoint at) const { return viewport()->mapTo(&window_, at); }
    // One tick of each timer the box runs, its scroll timer among them, as
    // the event loop delivers it: no wait on the timer's pace.
    void tick()
    {
        const auto timers = QAbstractEventDispatcher::instance()->registeredTimers(box);
        for (const auto& timer : timers) {
            QTimerEvent tick(timer.timerId);
            QCoreApplication::sendEvent(box, &tick);
        }
    }
    // Whether the box runs a timer, its scroll timer among them.
    bool timing() const { return !QAbstractEventDispatcher::instance()->registeredTimers(box).isEmpty(); }
    // The pointer to a point of the box's viewport, where the ticks act too.
    void moveTo(QPoint at) const
    {
        QCursor::setPos(viewport()->mapToGlobal(at));
        QTest::mouseMove(viewport(), at);
    }
    void press(QPoint at) const
    {
        QCursor::setPos(viewport()->mapToGlobal(at));
        QTest::mousePress(viewport(), Qt::LeftButton, {}, at);
    }
    // Runs until the box's timer has ticked `count` more times.
    bool ticked(int count)
    {
        const int until = ticks_ + count;
        return testsupport::waitFor([&] { return ticks_ >= until; }, 20000);
    }
    // A drag entering, moving over or leaving the box, as the platform
    // delivers it through the window.
    void dragEvent(QEvent::Type type, QPoint at)
    {
        QWindow* window = window_.windowHandle();
        const QPoint pos = viewport()->mapTo(&window_, at);
        const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction;
        if (type == QEvent::DragEnter) {
            QDragEnterEvent enter(pos, actions, &dragged_, Qt::LeftButton, {});
            QCoreApplication::sendEvent(window, &enter);
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent move(pos, actions, &dragged_, Qt::LeftButton, {});
            QCoreApplication::sendEvent(window, &move);
        } else {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(window, &leave);
        }
    }

    DragRuns runs;
    int& drags = runs.begun;
    QAbstractScrollArea* box;
    QLineEdit* other;
    QPoint on;

protected:
    // Installed after the rule, so it sees each tick first.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == box && event->type() == QEvent::Timer)
            ++ticks_;
        return false;
    }

private:
    QRect firstCharacter() const
    {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(box))
            return plain->cursorRect(QTextCursor(plain->document()));
        auto* edit = qobject_cast<QTextEdit*>(box);
        return edit->cursorRect(QTextCursor(edit->document()));
    }

    int ticks_ = 0;
    QMimeData dragged_;
    QWidget window_;
};

// A press on a multi-line box's selected text, held out of the box, starts
// one drag: the box's scroll timer, whose every tick acts as a move with the
// button down, outlives the press, since the drag takes the release. On a
// desktop every tick while the drag ran began another, refused with a
// warning and its drag object kept; once it had ended, a press held on
// another box began a drag of the text, which the release dropped there.
// Here a drag ends at once, so the ticks that came while it ran are those
// with the button still held after it began.
TEST_F(DropRuleTest, APressOnAMultiLineBoxSelectionStartsOneDrag)
{
    for (const TextBoxKind* kind : {&kNotes, &kMessage}) {
        SCOPED_TRACE(kind->name);
        TextBoxForm form(*kind);
        const int dragDistance = QApplication::startDragDistance();
        ASSERT_LT(form.on.x() + 1, dragDistance);
        form.press(form.on);
        // Out of the box, less far than a drag starts: the box scrolls.
        form.moveTo(QPoint(-1, form.on.y()));
        ASSERT_TRUE(form.ticked(2)) << "the box never scrolled";
        ASSERT_EQ(form.drags, 0);
        form.moveTo(QPoint(-dragDistance - 8, form.on.y()));
        ASSERT_EQ(form.drags, 1);

        ASSERT_TRUE(form.ticked(5));
        EXPECT_EQ(form.drags, 1) << "ticks began drags while the first ran";
        int drags = form.drags;
        QTest::mouseRelease(form.other, Qt::LeftButton);
        ASSERT_TRUE(form.ticked(3));
        EXPECT_EQ(form.drags, drags) << "ticks began drags after the release";
        // A click on the box's frame, which its text never sees.
        QTest::mouseClick(form.box, Qt::LeftButton, {}, QPoint(0, form.box->height() / 2));
        drags = form.drags;
        QTest::mousePress(form.other, Qt::LeftButton);
        ASSERT_TRUE(form.ticked(3));
        EXPECT_EQ(form.drags, drags) << "ticks began drags while a press was held on another box";
        QTest::mouseRelease(form.other, Qt::LeftButton);

        // The box's next press is its own again: held below it, the box
        // scrolls on, choosing more text.
        const QPoint line(40, form.viewport()->height() / 2);
        form.press(line);
        form.moveTo(QPoint(line.x(), form.viewport()->height() + 20));
        EXPECT_TRUE(testsupport::waitFor([&] { return form.scrolled() > 0; }, 10000))
            << "the box no longer scrolled for a press of its own";
        QTest::mouseRelease(form.viewport(), Qt::LeftButton, {}, QPoint(line.x(), form.viewport()->height() + 20));
        EXPECT_EQ(form.drags, 1);
    }
}

// A word dragged within the notes to a place further down: held near the
// box's lower edge, the drag scrolls the box on, by ticks of the same timer.
// Also after a drag from another program that came over the box and was
// never seen to leave it (that program ended): the diver's press on the box
// tells no drag is over it any more.
TEST_F(DropRuleTest, ADragOverAMultiLineBoxStillScrollsIt)
{
    for (const bool strayEntry : {false, true}) {
        SCOPED_TRACE(strayEntry ? "after a drag that never left" : "a drag of the box's own text");
        TextBoxForm form(kNotes);
        const QPoint middle(40, form.viewport()->height() / 2);
        if (strayEntry) {
            form.dragEvent(QEvent::DragEnter, middle);
            form.dragEvent(QEvent::DragMove, middle);
        }
        form.press(form.on);
        form.moveTo(QPoint(-1, form.on.y()));
        ASSERT_TRUE(form.ticked(2));
        form.moveTo(QPoint(-QApplication::startDragDistance() - 8, form.on.y()));
        ASSERT_EQ(form.drags, 1);
        ASSERT_TRUE(form.ticked(3));
        EXPECT_EQ(form.drags, 1) << "ticks began drags while the first ran";
        ASSERT_EQ(form.scrolled(), 0);
        // Back over the box, at its lower edge.
        const QPoint low(40, form.viewport()->height() - 3);
        form.dragEvent(QEvent::DragEnter, low);
        form.dragEvent(QEvent::DragMove, low);
        EXPECT_TRUE(testsupport::waitFor([&] { return form.scrolled() > 0; }, 10000))
            << "the drag over the box never scrolled it";
        form.dragEvent(QEvent::DragLeave, low);
        EXPECT_EQ(form.drags, 1);
    }
}

// A drag of a multi-line box's text as a desktop runs it: the pointer goes
// from place to place (points of the window), and the drag ends dropped
// where it is released, or with no drop. The desktop takes the button's
// release for itself: the box never sees it. A move the target takes gives
// the dragged text up, as the box does once its drag returns a move.
class DesktopDrag {
public:
    DesktopDrag(TextBoxForm& form, const QMimeData& data)
        : form_(form),
          data_(data),
          dragged_(form.textCursor()),
          // The notes offer the text to move; the read-only box to copy.
          editable_(!form.box->property("readOnly").toBool()),
          actions_(editable_ ? Qt::CopyAction | Qt::MoveAction : Qt::CopyAction),
          // Shift asks for a move where no drag of the platform runs.
          modifiers_(editable_ ? Qt::ShiftModifier : Qt::NoModifier)
    {
    }

    void over(QPoint at)
    {
        QCursor::setPos(form_.window()->mapToGlobal(at));
        QWindow* window = form_.window()->windowHandle();
        if (!entered_) {
            QDragEnterEvent enter(at, actions_, &data_, Qt::LeftButton, modifiers_);
            QCoreApplication::sendEvent(window, &enter);
            entered_ = true;
        }
        QDragMoveEvent move(at, actions_, &data_, Qt::LeftButton, modifiers_);
        QCoreApplication::sendEvent(window, &move);
    }
    // Released over the last point: dropped there.
    void drop()
    {
        QWindow* window = form_.window()->windowHandle();
        const QPoint at = form_.window()->mapFromGlobal(QCursor::pos());
        QDropEvent drop(at, actions_, &data_, Qt::LeftButton, modifiers_);
        QCoreApplication::sendEvent(window, &drop);
        release();
        if (drop.isAccepted() && drop.dropAction() == Qt::MoveAction)
            dragged_.removeSelectedText();
    }
    // Released where nothing takes the text (out of the window, or where
    // no box takes drops): the drag leaves the window with no drop.
    void refuse()
    {
        if (entered_) {
            QDragLeaveEvent leave;
            QCoreApplication::sendEvent(form_.window()->windowHandle(), &leave);
        }
        release();
    }

private:
    void release()
    {
        if (QGuiApplication::mouseButtons() & Qt::LeftButton)
            QTest::mouseRelease(form_.window(), Qt::LeftButton, {}, QPoint(1, 1));
    }

    TextBoxForm& form_;
    const QMimeData& data_;
    QTextCursor dragged_;
    bool editable_;
    Qt::DropActions actions_;
    Qt::KeyboardModifiers modifiers_;
    bool entered_ = false;
};

// A drag of the box's text, begun by a press on its selection, ends whatever
// path it took, and with it the press: Qt's drag takes the release the box
// waited for, so the box still took itself as pressed on its selection,
// ready to drag it, and its scroll timer ran on once the drag had returned.
// A drag that had come back over the box had the timer's ticks taken as its
// own; after it, a press held on another box began a second drag of the
// text at the first tick, which the release dropped there ("Port Ellis" in
// the city box became "Port Ellis-5", and a move took the text from the
// notes). Whatever the drag's path, how it ended and what the diver does
// next, the box begins one drag and each box holds what that drag left.
// The desktop's drag runs inside the box's; here a drag's events are
// delivered there too, and each drag begun later is dropped where the
// pointer is, as a release would drop it.
TEST_F(DropRuleTest, ADragOfABoxsTextEndsItsPressWhateverItsPath)
{
    enum class Path { NeverLeft, LeftNeverBack, BackAndLeft, BackAndDropped, RestedOnBorder };
    enum class End { InBox, OnOther, Nowhere };
    enum class Then { ClickOther, HoldOther, PressSame, DragOver };
    struct Way {
        Path path;
        End end;
        const char* name;
    };
    // A drop on the box itself is taken by the notes and refused by the
    // read-only box; released where nothing takes it (another program's
    // window, or an empty part of this one), it is refused.
    const Way ways[] = {
        {Path::NeverLeft, End::InBox, "never left the box, dropped in it"},
        {Path::LeftNeverBack, End::OnOther, "left the box and never came back, dropped on the other box"},
        {Path::LeftNeverBack, End::Nowhere, "left the box and never came back, released over nothing"},
        {Path::BackAndLeft, End::OnOther, "came back over the box and left it, dropped on the other box"},
        {Path::BackAndLeft, End::Nowhere, "came back over the box and left it, released over nothing"},
        {Path::BackAndDropped, End::InBox, "came back over the box and was dropped in it"},
        // The box's border, outside its text, is no place to drop and
        // scrolls nothing: the box's scroll timer ticks on there while the
        // drag rests (a slow hand crosses it on the way back in).
        {Path::RestedOnBorder, End::Nowhere, "came back onto the box's border and rested there, released over nothing"},
        {Path::RestedOnBorder, End::OnOther,
         "came back onto the box's border and rested there, dropped on the other box"},
    };
    const std::pair<Then, const char*> thens[] = {
        {Then::ClickOther, "a click on the other box"},
        {Then::HoldOther, "a press held on the other box"},
        {Then::PressSame, "a press on the box"},
        {Then::DragOver, "another drag over the box"},
    };
    for (const TextBoxKind* kind : {&kNotes, &kMessage}) {
        for (const Way& way : ways) {
            for (const auto& [then, thenName] : thens) {
                SCOPED_TRACE(std::string(kind->name) + ": a drag that " + way.name + ", then " + thenName);
                TextBoxForm form(*kind);
                form.other->setText(QStringLiteral("Port Ellis"));
                const QString held = form.text();
                const bool editable = kind == &kNotes;
                // The read-only box scrolled part way into its first line:
                // the end of the selection is above its top, where what
                // the box is handed after the drag would scroll it back.
                if (!editable)
                    form.scrollDown(8);
                const int scrolled = form.scrolled();
                ASSERT_GE(form.on.y(), 0);
                const int dragDistance = QApplication::startDragDistance();
                QWidget* window = form.window();
                QLineEdit* other = form.other;
                const QPoint boxMiddle = form.inWindow(QPoint(40, form.viewport()->height() / 2));
                const QPoint nothing(2, boxMiddle.y());
                ASSERT_EQ(window->childAt(nothing), nullptr);
                const QPoint otherEnd = other->mapTo(window, boxEnd(other));
                // Past the end of the second line.
                const qsizetype lineEnd = held.indexOf(u'\n', held.indexOf(u'\n') + 1);
                QTextCursor atLineEnd = form.textCursor();
                atLineEnd.setPosition(int(lineEnd));
                const QPoint inBox = form.inWindow(form.cursorRect(atLineEnd).center() + QPoint(12, 0));
                // The box's left border, halfway down: outside its text.
                const QPoint border = form.box->mapTo(window, QPoint(0, form.box->height() / 2));
                ASSERT_EQ(window->childAt(border), form.box);

                // The drag the press begins takes the row's path; Qt refuses
                // one begun while it runs, and any later one is dropped where
                // the pointer is.
                bool first = true;
                bool running = false; // the first drag, from its start to its end
                const auto end = [&](DesktopDrag& drag) {
                    if (way.end == End::Nowhere) {
                        drag.refuse();
                    } else {
                        drag.over(way.end == End::InBox ? inBox : otherEnd);
                        drag.drop();
                    }
                    running = false;
                };
                // A drag that rests gets the box's scroll ticks while it
                // runs. Qt makes the box's drag object only after the box has
                // handed over its text, where the desktop's run starts here:
                // such a drag rests, and ends, once the box's has returned,
                // its object not yet deleted.
                std::optional<DesktopDrag> resting;
                form.runs.run = [&](const QMimeData& data) {
                    if (running)
                        return;
                    if (!first) {
                        DesktopDrag drag(form, data);
                        drag.over(window->mapFromGlobal(QCursor::pos()));
                        drag.drop();
                        return;
                    }
                    first = false;
                    running = true;
                    if (way.path == Path::RestedOnBorder) {
                        resting.emplace(form, data);
                        resting->over(nothing);
                        resting->over(border);
                        return;
                    }
                    DesktopDrag drag(form, data);
                    // Begun in the box, or out of the window.
                    if (way.path == Path::NeverLeft)
                        drag.over(window->mapFromGlobal(QCursor::pos()));
                    else
                        drag.over(nothing);
                    if (way.path == Path::BackAndLeft || way.path == Path::BackAndDropped)
                        drag.over(boxMiddle);
                    if (way.path == Path::BackAndLeft)
                        drag.over(nothing);
                    end(drag);
                };
                form.press(form.on);
                if (way.path == Path::NeverLeft) {
                    form.moveTo(QPoint(form.on.x() + dragDistance + 8, form.on.y()));
                } else {
                    // Out of the box, less far than a drag starts: the box
                    // scrolls; further on the drag starts.
                    form.moveTo(QPoint(-1, form.on.y()));
                    form.moveTo(QPoint(-dragDistance - 8, form.on.y()));
                }
                if (resting) {
                    ASSERT_TRUE(form.timing()) << "the box's scroll timer no longer ran";
                    for (int i = 0; i < 3; ++i)
                        form.tick();
                    EXPECT_EQ(form.drags, 1) << "a tick began a drag while the drag rested on the border";
                    end(*resting);
                }
                ASSERT_EQ(form.drags, 1);
                ASSERT_FALSE(first);
                // The drag has returned; Qt deletes its object.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

                QString box = held;
                QString city = QStringLiteral("Port Ellis");
                if (way.end == End::OnOther) {
                    city += QStringLiteral("-5");
                    if (editable)
                        box.remove(0, 2);
                } else if (way.end == End::InBox && editable) {
                    box.insert(lineEnd, QStringLiteral("-5"));
                    box.remove(0, 2);
                }
                ASSERT_EQ(form.text().toStdString(), box.toStdString());
                ASSERT_EQ(other->text().toStdString(), city.toStdString());
                if (box == held) {
                    EXPECT_EQ(form.textCursor().selectedText(), QStringLiteral("-5"))
                        << "what the drag left selected is no longer selected";
                }
                if (!editable) {
                    EXPECT_EQ(form.scrolled(), scrolled) << "the box is no longer scrolled where the drag left it";
                }

                const QPoint otherMiddle(other->width() / 2, other->height() / 2);
                switch (then) {
                case Then::ClickOther:
                    QCursor::setPos(other->mapToGlobal(otherMiddle));
                    QTest::mousePress(other, Qt::LeftButton, {}, otherMiddle);
                    form.tick();
                    QTest::mouseRelease(other, Qt::LeftButton, {}, otherMiddle);
                    break;
                case Then::HoldOther:
                    QCursor::setPos(other->mapToGlobal(otherMiddle));
                    QTest::mousePress(other, Qt::LeftButton, {}, otherMiddle);
                    for (int i = 0; i < 3; ++i) {
                        form.tick();
                        const QPoint at = otherMiddle + QPoint(10 * i, 0);
                        QCursor::setPos(other->mapToGlobal(at));
                        QTest::mouseMove(other, at);
                    }
                    QCoreApplication::processEvents();
                    QTest::mouseRelease(other, Qt::LeftButton, {}, otherMiddle + QPoint(20, 0));
                    break;
                case Then::PressSame: {
                    // Off the selection, on a line further down.
                    const QPoint line(40, form.viewport()->height() / 2);
                    form.press(line);
                    form.tick();
                    QTest::mouseRelease(form.viewport(), Qt::LeftButton, {}, line);
                    break;
                }
                case Then::DragOver: {
                    // A drag of the other box's text, held at the box's
                    // lower edge, scrolls the box that takes drops; it is
                    // released over nothing.
                    QTest::mousePress(other, Qt::LeftButton, {}, otherMiddle);
                    const int before = form.scrolled();
                    QMimeData data;
                    data.setText(QStringLiteral("Turtles"));
                    DesktopDrag drag(form, data);
                    drag.over(form.inWindow(QPoint(40, form.viewport()->height() - 3)));
                    for (int i = 0; i < 3; ++i)
                        form.tick();
                    if (editable) {
                        EXPECT_GT(form.scrolled(), before) << "the drag over the box never scrolled it";
                    }
                    drag.over(nothing);
                    drag.refuse();
                    break;
                }
                }
                QCoreApplication::processEvents();
                EXPECT_EQ(form.drags, 1) << "a drag of the box's text began after the first";
                EXPECT_EQ(form.text().toStdString(), box.toStdString());
                EXPECT_EQ(other->text().toStdString(), city.toStdString());
            }
        }
    }
}

// A read-only box refuses every drop by itself; a drop of no text is left to
// the box; and a box is never changed by working out what it would take.
TEST_F(DropRuleTest, WhatTheBoxDecidesItselfIsLeftToIt)
{
    Form form(kNumber);
    form.box->setReadOnly(true);
    form.notes->setPlainText(QStringLiteral("12 deep"));
    ASSERT_TRUE(testsupport::selectInSource(form.notes, QStringLiteral("12")));
    testsupport::DropOutcome out = testsupport::dragSelectionOnto(form.notes, form.box, boxStart(form.box));
    EXPECT_FALSE(out.accepted);
    EXPECT_EQ(form.box->text(), QStringLiteral("3500"));
    EXPECT_EQ(form.notes->toPlainText(), QStringLiteral("12 deep"));

    form.box->setReadOnly(false);
    form.box->setCursorPosition(1);
    form.box->setModified(false);
    EXPECT_EQ(sys::textAfterDrop(form.box, QStringLiteral("12"), boxEnd(form.box)), QStringLiteral("350012"));
    EXPECT_EQ(sys::textAfterDrop(form.box, QStringLiteral("deep"), boxEnd(form.box)), std::nullopt);
    EXPECT_EQ(form.box->text(), QStringLiteral("3500"));
    EXPECT_EQ(form.box->cursorPosition(), 1);
    EXPECT_FALSE(form.box->isModified());
    EXPECT_FALSE(form.box->isUndoAvailable());
}

} // namespace

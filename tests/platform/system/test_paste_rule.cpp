// Pasting into a multi-line box: a paste of nothing (a clipboard that holds
// no format at all, as a desktop's before anything is copied) leaves the box
// as it was and the program running; a paste of text goes in as before, by
// every key the platform binds to Paste.
#include "platform/system/PasteRule.h"
#include "tests/support/Paste.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using testsupport::boxText;
using testsupport::textToPaste;

namespace {

struct BoxCase {
    const char* name;
    std::function<QWidget*()> make;
    bool rich; // takes HTML
};

const BoxCase kBoxes[] = {
    {"plain text box", [] { return new QPlainTextEdit; }, false},
    {"rich text box", [] { return new QTextEdit; }, true},
    {"text box taking no rich text",
     [] {
         auto* box = new QTextEdit;
         box->setAcceptRichText(false);
         return box;
     },
     false},
};

// A window with the box and a line above it, a few words typed in the box.
class Form {
public:
    explicit Form(QWidget* box) : box_(box)
    {
        auto* rows = new QVBoxLayout(&window_);
        rows->addWidget(new QLineEdit);
        rows->addWidget(box_);
        window_.resize(320, 240);
        window_.show();
        QApplication::setActiveWindow(&window_);
        box_->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(box_, QStringLiteral("a few words"));
        QCoreApplication::processEvents();
    }

    QWidget* box() const { return box_; }

private:
    QWidget window_;
    QWidget* box_;
};

// Counts the presses and releases of one button that reach a widget.
class ClickCount : public QObject {
public:
    ClickCount(QWidget* on, Qt::MouseButton button) : button_(button) { on->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)
            && static_cast<QMouseEvent*>(event)->button() == button_)
            ++count;
        return false;
    }

private:
    Qt::MouseButton button_;
};

struct PasteKey {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Every key the platform pastes by; Ctrl+V and Shift+Insert everywhere.
QList<PasteKey> pasteKeys()
{
    QList<PasteKey> out;
    for (const QKeySequence& seq : QKeySequence::keyBindings(QKeySequence::Paste))
        out << PasteKey {seq[0].key(), seq[0].keyboardModifiers()};
    return out;
}

std::string keyName(const PasteKey& k)
{
    return QKeySequence(QKeyCombination(k.modifiers, k.key)).toString().toStdString();
}

void offer(QMimeData* data, QClipboard::Mode mode)
{
    QGuiApplication::clipboard()->setMimeData(data, mode);
}

class PasteRuleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sys::installPasteRule();
        sys::installPasteRule();
        ASSERT_TRUE(sys::pasteRuleInstalled());
    }
    void TearDown() override
    {
        QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
        QGuiApplication::clipboard()->clear(QClipboard::Selection);
    }
};

TEST_F(PasteRuleTest, TheKeysPasteByAreCtrlVAndShiftInsertAtLeast)
{
    QStringList keys;
    for (const PasteKey& k : pasteKeys())
        keys << QString::fromStdString(keyName(k));
    EXPECT_TRUE(keys.contains(QStringLiteral("Ctrl+V"))) << keys.join(u' ').toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("Shift+Ins"))) << keys.join(u' ').toStdString();
}

TEST_F(PasteRuleTest, APasteOfNothingLeavesTheBoxAsItWas)
{
    const struct {
        const char* what;
        std::function<void()> empty;
    } nothings[] = {
        {"an empty clipboard",
         [] {
             testsupport::offerToPaste(testsupport::nothingToPaste);
         }},
        {"a clipboard cleared",
         [] {
             QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
             QGuiApplication::clipboard()->clear(QClipboard::Selection);
         }},
        {"an empty text",
         [] {
             testsupport::offerToPaste([] { return textToPaste(QString()); });
         }},
    };
    for (const BoxCase& c : kBoxes) {
        for (const auto& nothing : nothings) {
            for (const PasteKey& k : pasteKeys()) {
                SCOPED_TRACE(std::string(c.name) + ", " + nothing.what + ", " + keyName(k));
                Form form(c.make());
                nothing.empty();
                QTest::keyClick(form.box(), k.key, k.modifiers);
                QCoreApplication::processEvents();
                EXPECT_EQ(boxText(form.box()), QStringLiteral("a few words"));
                // The box goes on taking what is typed.
                QTest::keyClicks(form.box(), QStringLiteral(" more"));
                EXPECT_EQ(boxText(form.box()), QStringLiteral("a few words more"));
            }
        }
    }
}

TEST_F(PasteRuleTest, APasteOfTextGoesIn)
{
    auto html = [] {
        auto* data = new QMimeData;
        data->setHtml(QStringLiteral("<b>bold</b>"));
        return data;
    };
    const struct {
        const char* what;
        std::function<QMimeData*()> data;
        bool onlyRich; // only a box taking rich text takes it
        const char* pasted;
    } offers[] = {
        {"text", [] { return textToPaste(QStringLiteral(" and more")); }, false, " and more"},
        {"text over several lines", [] { return textToPaste(QStringLiteral("\nline two")); }, false, "\nline two"},
        {"HTML alone", html, true, "bold"},
    };
    for (const BoxCase& c : kBoxes) {
        for (const auto& o : offers) {
            for (const PasteKey& k : pasteKeys()) {
                SCOPED_TRACE(std::string(c.name) + ", " + o.what + ", " + keyName(k));
                Form form(c.make());
                testsupport::offerToPaste(o.data);
                QTest::keyClick(form.box(), k.key, k.modifiers);
                QCoreApplication::processEvents();
                const bool taken = !o.onlyRich || c.rich;
                EXPECT_EQ(boxText(form.box()),
                          QStringLiteral("a few words") + (taken ? QString::fromUtf8(o.pasted) : ""));
            }
        }
    }
}

// The middle button pastes the selection, on a platform that has one (X11).
// Offscreen has none: there the test sees the click of nothing dropped before
// the box, and the selection pasted only where the platform offers one.
TEST_F(PasteRuleTest, AMiddleClickPastesOnlyWhatIsSelected)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.name);
        {
            Form form(c.make());
            offer(textToPaste(QStringLiteral("copied")), QClipboard::Clipboard);
            if (clipboard->supportsSelection())
                offer(new QMimeData, QClipboard::Selection);
            QWidget* viewport = testsupport::viewportOf(form.box());
            ClickCount middle(viewport, Qt::MiddleButton);
            ClickCount left(viewport, Qt::LeftButton);
            QTest::mouseClick(viewport, Qt::MiddleButton, Qt::NoModifier, viewport->rect().center());
            QTest::mouseDClick(viewport, Qt::MiddleButton, Qt::NoModifier, viewport->rect().center());
            QCoreApplication::processEvents();
            EXPECT_EQ(boxText(form.box()), QStringLiteral("a few words"));
            EXPECT_EQ(middle.count, 0) << "the click of nothing stops before the box";
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->rect().center());
            EXPECT_EQ(left.count, 2) << "other clicks go through";
        }
        if (clipboard->supportsSelection()) {
            Form form(c.make());
            offer(textToPaste(QStringLiteral(" selected")), QClipboard::Selection);
            QWidget* viewport = testsupport::viewportOf(form.box());
            QTest::mouseClick(viewport, Qt::MiddleButton, Qt::NoModifier,
                              QPoint(viewport->width() - 2, viewport->height() - 2));
            QCoreApplication::processEvents();
            EXPECT_EQ(boxText(form.box()), QStringLiteral("a few words selected"));
        }
    }
}

// A box that can't be typed in pastes nothing, and the rule leaves it be.
TEST_F(PasteRuleTest, ABoxThatCannotBeTypedInIsLeftAlone)
{
    auto* box = new QPlainTextEdit;
    Form form(box);
    box->setReadOnly(true);
    testsupport::offerToPaste(testsupport::nothingToPaste);
    ClickCount middle(box->viewport(), Qt::MiddleButton);
    QTest::mouseClick(box->viewport(), Qt::MiddleButton);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(middle.count, 2);
    EXPECT_EQ(box->toPlainText(), QStringLiteral("a few words"));
}

// Dropped with nothing in it: Qt's box asks first whether it can take the
// drop, so the rule need not stand there.
TEST_F(PasteRuleTest, ADropOfNothingChangesNothing)
{
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.name);
        Form form(c.make());
        QWidget* viewport = testsupport::viewportOf(form.box());
        QMimeData nothing;
        const QPointF at = viewport->rect().center();
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(at, Qt::CopyAction, &nothing, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        EXPECT_EQ(boxText(form.box()), QStringLiteral("a few words"));
    }
}

} // namespace

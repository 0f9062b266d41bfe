// Pasting into a multi-line box: a paste of nothing (a clipboard that holds
// no format at all, as a desktop's before anything is copied) leaves the box
// as it was and the program running; a paste of text goes in as before, by
// every key the platform binds to Paste.
#include "platform/system/PasteRule.h"
#include "tests/support/Paste.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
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

// Ctrl+Shift+Insert pastes the selection on X11, not the clipboard: with
// text on the clipboard and nothing selected, Qt's box pastes from a
// selection nobody owns and ends the program; the rule must judge the
// selection there. Offscreen has no selection and binds no Paste to
// Ctrl+Shift+Insert, so the checks run on a real X display: this program
// runs itself again on a private X server of its own (Xvfb), and there the
// checks run directly.
TEST_F(PasteRuleTest, CtrlShiftInsertOnX11PastesOnlyWhatIsSelected)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        // The server takes the first free display itself and tells which.
        QProcess server;
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("640x480x24")});
        const auto stop = qScopeGuard([&] {
            server.terminate();
            if (!server.waitForFinished(10000))
                server.kill();
        });
        const int patience = int(60000 * testsupport::kbWaitScale());
        ASSERT_TRUE(server.waitForStarted(patience));
        QByteArray display;
        while (!display.endsWith('\n') && server.waitForReadyRead(patience))
            display += server.readAllStandardOutput();
        bool numbered = false;
        display.trimmed().toInt(&numbered);
        ASSERT_TRUE(numbered) << "no display from Xvfb: " << display.toStdString();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(display.trimmed()));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("XAUTHORITY"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2")
                         .arg(QString::fromLatin1(test->test_suite_name()), QString::fromLatin1(test->name()))});
        ASSERT_TRUE(child.waitForStarted(patience));
        ASSERT_TRUE(child.waitForFinished(patience));
        const std::string out = QString::fromLocal8Bit(child.readAll()).toStdString();
        EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out;
        EXPECT_EQ(child.exitCode(), 0) << out;
        EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    const PasteKey ctrlShiftInsert {Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier};
    const QList<PasteKey> keys = pasteKeys();
    ASSERT_TRUE(std::any_of(keys.begin(), keys.end(), [&](const PasteKey& k) {
        return k.key == ctrlShiftInsert.key && k.modifiers == ctrlShiftInsert.modifiers;
    })) << "Ctrl+Shift+Insert pastes on X11";
    for (const BoxCase& c : kBoxes) {
        SCOPED_TRACE(c.name);
        {
            // Text copied, nothing selected: nothing to paste.
            Form form(c.make());
            offer(textToPaste(QStringLiteral(" copied")), QClipboard::Clipboard);
            clipboard->clear(QClipboard::Selection);
            QTest::keyClick(form.box(), ctrlShiftInsert.key, ctrlShiftInsert.modifiers);
            QCoreApplication::processEvents();
            EXPECT_EQ(boxText(form.box()), QStringLiteral("a few words"));
            // The clipboard's text goes in by the keys that paste it.
            QTest::keyClick(form.box(), Qt::Key_Insert, Qt::ShiftModifier);
            EXPECT_EQ(boxText(form.box()), QStringLiteral("a few words copied"));
        }
        {
            // Text selected, nothing copied: the selection goes in.
            Form form(c.make());
            offer(new QMimeData, QClipboard::Clipboard);
            offer(textToPaste(QStringLiteral(" selected")), QClipboard::Selection);
            QTest::keyClick(form.box(), ctrlShiftInsert.key, ctrlShiftInsert.modifiers);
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

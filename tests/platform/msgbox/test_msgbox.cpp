#include "platform/msgbox/MsgBox.h"

#include <QAbstractButton>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTimer>
#include <functional>
#include <memory>
#include "tests/support/ScreenCheck.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace msgbox;

using testsupport::whenModal;

namespace {

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        setScripted(true);
        clear();
    }
};

TEST_F(MsgBoxTest, ScriptedAnswersComeInOrderAndEveryBoxIsRecorded)
{
    queueAnswer(No);
    queueAnswer(Cancel);
    EXPECT_EQ(MsgBox("Save the dive?", YesNoCancel + Question + DefaultButton2, "Keelbook"), No);
    EXPECT_EQ(MsgBox("Delete?", OKCancel + Exclamation, "Delete"), Cancel);
    EXPECT_EQ(MsgBox("Done"), OK);   // queue empty

    const QList<Asked>& record = asked();
    ASSERT_EQ(record.size(), 3);
    EXPECT_FALSE(record[0].input);
    EXPECT_EQ(record[0].style, YesNoCancel + Question + DefaultButton2);
    EXPECT_EQ(record[0].buttons(), YesNoCancel);
    EXPECT_EQ(record[0].icon(), Question);
    EXPECT_EQ(record[0].title, "Keelbook");
    EXPECT_EQ(record[0].prompt, "Save the dive?");
    EXPECT_EQ(record[1].buttons(), OKCancel);
    EXPECT_EQ(record[1].icon(), Exclamation);
    EXPECT_EQ(record[2].buttons(), OKOnly);
    EXPECT_EQ(record[2].icon(), 0);
    EXPECT_TRUE(record[2].title.isEmpty());
}

TEST_F(MsgBoxTest, UnansweredBoxGivesItsFirstButton)
{
    const struct { int style; int first; } cases[] = {
        {OKOnly + Critical, OK},
        {OKCancel + DefaultButton2, OK},
        {AbortRetryIgnore, Abort},
        {YesNoCancel + DefaultButton3, Yes},
        {YesNo + Question, Yes},
        {RetryCancel + Exclamation, Retry},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MsgBox("?", c.style), c.first) << "style " << c.style;
    EXPECT_EQ(asked().size(), int(std::size(cases)));
}

TEST_F(MsgBoxTest, ScriptedInputBoxes)
{
    queueInput("Blue Hole");
    queueInput("");
    // Answers for message boxes and input boxes don't mix.
    queueAnswer(No);
    EXPECT_EQ(InputBox("Name of the site", "New site", "Reef"), "Blue Hole");
    EXPECT_EQ(InputBox("Again"), "");
    EXPECT_EQ(InputBox("Nothing queued", QString(), "kept?"), "");
    EXPECT_EQ(MsgBox("Sure?", YesNo), No);

    ASSERT_EQ(asked().size(), 4);
    EXPECT_TRUE(asked()[0].input);
    EXPECT_EQ(asked()[0].title, "New site");
    EXPECT_EQ(asked()[0].prompt, "Name of the site");
    EXPECT_EQ(asked()[0].defaultText, "Reef");
    EXPECT_FALSE(asked()[3].input);

    clear();
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_EQ(MsgBox("Sure?", YesNo), Yes);   // the queues went too
}

// The real box: buttons, icon and default of the style, and each way of
// answering it.
TEST_F(MsgBoxTest, RealBoxFollowsTheStyle)
{
    setScripted(false);
    using SB = QMessageBox::StandardButton;
    const struct {
        int style;
        QMessageBox::StandardButtons buttons;
        QMessageBox::Icon icon;
        SB byDefault;
        int enter;
        int escape;
    } cases[] = {
        {OKOnly, QMessageBox::Ok, QMessageBox::NoIcon, QMessageBox::Ok, OK, OK},
        {OKCancel + Critical + DefaultButton2, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Critical,
         QMessageBox::Cancel, Cancel, Cancel},
        {AbortRetryIgnore + Exclamation + DefaultButton3, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
         QMessageBox::Warning, QMessageBox::Ignore, Ignore, Abort},
        {YesNoCancel + Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question,
         QMessageBox::Yes, Yes, Cancel},
        {YesNo + Information + DefaultButton2, QMessageBox::Yes | QMessageBox::No, QMessageBox::Information,
         QMessageBox::No, No, No},
        {RetryCancel + DefaultButton3, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::NoIcon,
         QMessageBox::Retry, Retry, Cancel},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->defaultButton(), box->button(c.byDefault));
            EXPECT_EQ(box->windowTitle(), "Title");
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(MsgBox("Prompt", c.style, "Title"), c.enter);

        whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
        EXPECT_EQ(MsgBox("Prompt", c.style, "Title"), c.escape);
    }

    // A click on any one button answers that button.
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        box->button(QMessageBox::Retry)->click();
    });
    EXPECT_EQ(MsgBox("Prompt", AbortRetryIgnore), Retry);
    EXPECT_TRUE(asked().isEmpty());   // only scripted boxes are recorded
}

TEST_F(MsgBoxTest, RealBoxShowsThePromptAsPlainText)
{
    setScripted(false);
    whenModal([](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), "Can't open <b>C:\\a&b.kbk</b>\nline 2");
        EXPECT_EQ(box->windowTitle(), QGuiApplication::applicationDisplayName());
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MsgBox("Can't open <b>C:\\a&b.kbk</b>\r\nline 2", Critical), OK);
}

// A path has no blank to wrap at: a box whose text holds a long one stays on
// the screen it is on, title bar and all, and shows the whole text, each line
// within the box, nothing cut; the text is the prompt as it was (what the box
// says, and what is copied from it, hides no break), and the keyboard still
// answers the box once the diver has clicked into its text.
TEST_F(MsgBoxTest, RealBoxShowsALongPathWholeOnTheScreen)
{
    setScripted(false);
    // A folder name of 159 letters with nothing to break at, and a path of
    // 300 characters.
    const QString folder = QStringLiteral("KorvaneKeelbookDownloads_").repeated(7).left(159);
    const QString longFolder = QStringLiteral("/home/diver/.local/share/kindler/Downloads/") + folder
        + QStringLiteral("/Korvane_Keelbook_1.1.0_Setup.exe");
    QString longPath = QStringLiteral("/home/diver/");
    while (longPath.size() < 300 - 4)
        longPath += QStringLiteral("SubFolderWithoutBreaks0123456789_");
    longPath = longPath.left(296) + QStringLiteral(".FWR");
    ASSERT_EQ(longPath.size(), 300);
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(style);
    for (const QString& path : {longFolder, longPath}) {
        SCOPED_TRACE(path.toStdString());
        const QString prompt =
            QStringLiteral("The installer could not be started on this computer (Permission denied), so "
                           "nothing was installed. The downloaded file is kept here:\r\n\r\n")
            + path;
        const QString shown = QString(prompt).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        bool seen = false;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            seen = true;
            testsupport::saveShot(box, QStringLiteral("msgbox_long_path_%1").arg(path.size()));
            EXPECT_EQ(box->text(), shown);
            const QRect screen = box->screen()->availableGeometry();
            EXPECT_TRUE(screen.contains(box->frameGeometry()))
                << "frame " << box->frameGeometry().x() << "," << box->frameGeometry().y() << " "
                << box->frameGeometry().width() << "x" << box->frameGeometry().height() << " on a screen of "
                << screen.width() << "x" << screen.height();

            // What shows the text: the whole of it, in lines within the box.
            QTextEdit* text = nullptr;
            for (QTextEdit* t : box->findChildren<QTextEdit*>())
                if (t->isVisible())
                    text = t;
            ASSERT_TRUE(text) << "no box of text shows";
            EXPECT_EQ(text->toPlainText(), shown);
            EXPECT_TRUE(box->rect().contains(QRect(text->mapTo(box, QPoint(0, 0)), text->size())));
            const qreal width = text->viewport()->width();
            QString lines;
            int count = 0;
            for (QTextBlock block = text->document()->begin(); block.isValid(); block = block.next()) {
                const QTextLayout* layout = block.layout();
                for (int i = 0; i < layout->lineCount(); ++i) {
                    const QTextLine line = layout->lineAt(i);
                    EXPECT_LE(line.naturalTextWidth(), width) << "line " << count;
                    EXPECT_LE(line.rect().bottom() + layout->position().y(), text->viewport()->height())
                        << "line " << count;
                    lines += block.text().mid(line.textStart(), line.textLength());
                    ++count;
                }
                if (block.next().isValid())
                    lines += QLatin1Char('\n');
            }
            EXPECT_EQ(lines, shown);
            EXPECT_GT(count, 3) << "the path was wrapped";

            // Selected and copied, it is the prompt's own.
            text->selectAll();
            text->copy();
            EXPECT_EQ(QGuiApplication::clipboard()->text(), shown);

            // A change of style lays the box out anew: the text keeps its place.
            box->setStyle(style.get());
            EXPECT_GE(box->layout()->indexOf(text), 0);
            EXPECT_TRUE(text->isVisible());

            box->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(box));
            QTest::mouseClick(text->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
            EXPECT_TRUE(text->hasFocus());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        EXPECT_EQ(MsgBox(prompt, YesNo + Critical + DefaultButton2, "Korvane Keelbook"), No);
        EXPECT_TRUE(seen);
    }
}

TEST_F(MsgBoxTest, RealInputBox)
{
    setScripted(false);
    whenModal([](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->windowTitle(), "New site");
        EXPECT_EQ(dialog->labelText(), "Name <i>of</i> the site");
        EXPECT_EQ(dialog->textValue(), "Reef");
        for (QLabel* label : dialog->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        dialog->setTextValue("Blue Hole");
        dialog->accept();
    });
    EXPECT_EQ(InputBox("Name <i>of</i> the site", "New site", "Reef"), "Blue Hole");

    whenModal([](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); });
    EXPECT_EQ(InputBox("Name", "New site", "Reef"), "");
}

} // namespace

// A text longer than the screen is tall (the dives of a big log that could
// not be exported, listed by number) keeps the box on the screen with its
// buttons: the text scrolls within it, and every line of it can be reached.
TEST_F(MsgBoxTest, RealBoxWithATextTallerThanTheScreenKeepsItsButtonsOnIt)
{
    setScripted(false);
    QStringList numbers;
    for (int n = 1; n <= 3000; ++n)
        numbers << QString::number(n);
    const QString prompt = QStringLiteral("These dives could not be exported and stay ticked. Log no.: ")
        + numbers.join(QStringLiteral(", ")) + QStringLiteral("\nThe files are in this folder: /home/diver/Export/TXT");
    bool seen = false;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        seen = true;
        testsupport::saveShot(box, QStringLiteral("msgbox_tall_text"));
        EXPECT_EQ(box->text(), prompt);
        const QRect screen = box->screen()->availableGeometry();
        EXPECT_TRUE(screen.contains(box->frameGeometry()))
            << "frame " << box->frameGeometry().y() << "+" << box->frameGeometry().height() << " on a screen "
            << screen.height() << " high";
        for (QAbstractButton* button : box->buttons()) {
            EXPECT_TRUE(button->isVisible());
            EXPECT_TRUE(box->rect().contains(QRect(button->mapTo(box, QPoint(0, 0)), button->size())));
        }
        QTextEdit* text = nullptr;
        for (QTextEdit* t : box->findChildren<QTextEdit*>())
            if (t->isVisible())
                text = t;
        ASSERT_TRUE(text) << "no box of text shows";
        EXPECT_EQ(text->toPlainText(), prompt);
        // The end of the text is reached by scrolling.
        text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
        EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
        const QTextBlock last = text->document()->lastBlock();
        const QRectF end = text->document()->documentLayout()->blockBoundingRect(last);
        EXPECT_LE(end.bottom() - text->verticalScrollBar()->value(), text->viewport()->height() + 1);
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MsgBox(prompt, OKOnly + Exclamation, "Export Dive Data"), OK);
    EXPECT_TRUE(seen);
}

namespace {

// The box of text that shows a box's text.
QTextEdit* shownText(QWidget* box)
{
    for (QTextEdit* t : box->findChildren<QTextEdit*>())
        if (t->isVisible())
            return t;
    return nullptr;
}

// Each paragraph of a box of text in the lines it shows it in.
QList<QStringList> shownLines(QTextEdit* text)
{
    QTextDocument* document = text->document();
    // All of it laid out, not only what shows.
    document->documentLayout()->blockBoundingRect(document->lastBlock());
    QList<QStringList> paragraphs;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QStringList lines;
        const QTextLayout* layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines << block.text().mid(line.textStart(), line.textLength());
        }
        paragraphs << lines;
    }
    return paragraphs;
}

} // namespace

// Qt's own label stays in the box, hidden, with the text the box says: it
// draws nothing of it, beside the buttons or anywhere, as first shown and
// once a change of style has laid the box out anew.
TEST_F(MsgBoxTest, RealBoxDrawsNothingOfTheLabelItsTextReplaces)
{
    setScripted(false);
    const std::unique_ptr<QStyle> style(QStyleFactory::create(QStringLiteral("Fusion")));
    ASSERT_TRUE(style);
    const QString prompt = QStringLiteral("The dive could not be saved: the log is open in another program.\n"
                                          "Close it there and save again.");
    bool seen = false;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_TRUE(box);
        seen = true;
        auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), prompt);
        for (const bool restyled : {false, true}) {
            SCOPED_TRACE(restyled ? "after a change of style" : "as first shown");
            if (restyled) {
                box->setStyle(style.get());
                QCoreApplication::sendPostedEvents();
            }
            const QImage shown = box->grab().toImage();
            testsupport::saveShot(box, QStringLiteral("msgbox_label_%1").arg(restyled ? "restyled" : "shown"));
            EXPECT_FALSE(label->isVisibleTo(box));
            ASSERT_TRUE(shownText(box));
            EXPECT_EQ(shownText(box)->toPlainText(), prompt);
            // Drawn as without the label at all.
            const bool was = label->isVisibleTo(box);
            label->setVisible(false);
            const QImage without = box->grab().toImage();
            label->setVisible(was);
            EXPECT_TRUE(shown == without) << "the label draws on the box";
        }
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_EQ(MsgBox(prompt, YesNo + Exclamation, "Save"), Yes);
    EXPECT_TRUE(seen);
}

// A text that scrolls has its lines as long beside the scroll bar as a box
// whose text does not scroll gives them: the bar's width is added to the box,
// not taken from the lines, so no line breaks where it would not without the
// bar, neither one shorter than the box's widest nor one that wraps at it.
TEST_F(MsgBoxTest, RealBoxWhoseTextScrollsKeepsItsLinesAsLongBesideTheScrollBar)
{
    setScripted(false);
    struct Seen {
        int viewport = -1;
        int scrolls = -1;
        QList<QStringList> lines;
    };
    const auto look = [](const QString& prompt, const QString& shot) {
        Seen seen;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            testsupport::saveShot(box, shot);
            QTextEdit* text = shownText(box);
            ASSERT_TRUE(text) << "no box of text shows";
            seen.viewport = text->viewport()->width();
            seen.scrolls = text->verticalScrollBar()->maximum();
            seen.lines = shownLines(text);
            QTest::keyClick(box, Qt::Key_Return);
        });
        EXPECT_EQ(MsgBox(prompt, OKOnly + Exclamation, "Export"), OK);
        return seen;
    };
    const QString line = QStringLiteral("No. 1234, Blue Hole, Dahab");
    const QString wide = QStringLiteral("These dives could not be exported and stay ticked, so that they can be "
                                        "exported again once the folder can be written to:");
    for (const QString& first : {line, wide}) {
        SCOPED_TRACE(first.toStdString());
        const QStringList few {first, line, line};
        QStringList many = few;
        for (int i = 0; i < 400; ++i)
            many << line;
        const Seen still = look(few.join(QLatin1Char('\n')), QStringLiteral("msgbox_lines_still_%1").arg(first.size()));
        const Seen scrolling =
            look(many.join(QLatin1Char('\n')), QStringLiteral("msgbox_lines_scrolling_%1").arg(first.size()));
        ASSERT_EQ(still.scrolls, 0);
        ASSERT_GT(scrolling.scrolls, 0);
        EXPECT_EQ(scrolling.viewport, still.viewport);
        ASSERT_EQ(still.lines.size(), few.size());
        ASSERT_EQ(scrolling.lines.size(), many.size());
        const auto said = [](const QStringList& lines) { return lines.join(QStringLiteral(" | ")).toStdString(); };
        EXPECT_EQ(said(scrolling.lines.first()), said(still.lines.first()));
        EXPECT_EQ(still.lines.first().size() > 1, first == wide) << "the wide line wraps, and only it";
        QStringList wrapped;
        for (qsizetype i = 1; i < many.size(); ++i)
            if (scrolling.lines[i] != QStringList {line})
                wrapped << QString::number(i) + QStringLiteral(": ") + scrolling.lines[i].join(QStringLiteral(" | "));
        EXPECT_TRUE(wrapped.isEmpty()) << wrapped.size() << " lines wrap, " << wrapped.value(0).toStdString();
    }
}

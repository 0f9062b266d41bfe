// The print-choice dialog offscreen, clicked as the diver clicks it, and the
// hidden lifetime-number entry of the log book sheets.
#include "tests/printing/PrintingTestSupport.h"
#include <QLabel>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace printtest;

namespace {

// An empty subclass that gives these tests their own suite name over PrintTest's setup.
class PrintOptionTest : public PrintTest {};

// Clicks in the middle of a widget, as a mouse does.
void click(QWidget* w)
{
    // The x is the smaller of 8 and half the width. A 200-pixel-wide radio button is clicked 8
    // pixels in, near its indicator, and a 10-pixel one at 5.
    QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(qMin(8, w->width() / 2), w->height() / 2));
}

} // namespace

TEST_F(PrintOptionTest, ClicksPickTheChoiceAndEveryOtherCloseCancels)
{
    // Dives numbered 1 to 4 plus one without a number: the dialog's LtdnListSize is expected to be
    // 4.
    for (int i = 1; i <= 4; ++i)
        addDive({{"LIFETIMEDIVENO", i}});
    addDive({{"LIFETIMEDIVENO", dao::Variant()}});  // no lifetime number: not counted

    struct Case {
        const char* name;
        int view;
        int click;      // option index to click, -1 none
        const char* close;  // "ok", "cancel", "esc", "close"
        // The PrintChoice expected after closing; 0 also means the dialog was rejected.
        int choice;
    } cases[] = {
        {"OK at once picks the dives list", View::Dive, -1, "ok", 3},
        {"a click on the dives list already picked keeps it picked", View::Dive, 2, "ok", 3},
        {"the logbook page", View::Dive, 0, "ok", 1},
        {"the samples report", View::Dive, 1, "ok", 2},
        {"the personal page", View::Location, 3, "ok", 4},
        {"Cancel after picking", View::Dive, 0, "cancel", 0},
        {"Esc after picking", View::Dive, 1, "esc", 0},
        {"the close button after picking", View::Dive, 3, "close", 0},
        {"a disabled option can't be clicked from the Personal view", View::Personal, 0, "ok", 3},
        {"nor from the DiveComputer view", View::DiveComputer, 1, "ok", 3},
        {"nor from the History view", View::History, 0, "ok", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The view is set before the dialog is built, and options 0 and 1 are expected enabled
        // only outside Personal, DiveComputer and History.
        CurrentView = c.view;
        PrintChoice = 9;  // what an earlier printout left
        PrintOption dialog;
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_EQ(dialog.windowTitle(), T(477));
        EXPECT_EQ(dialog.size(), QSize(392, 135));
        // Option 2 is checked on opening whatever PrintChoice held. A picked index i yields choice
        // i + 1, so OK at once gives 3 and option 0 gives 1.
        EXPECT_TRUE(dialog.Option1(2)->isChecked());
        const bool dive = !(c.view == View::Personal || c.view == View::DiveComputer || c.view == View::History);
        EXPECT_EQ(dialog.Option1(0)->isEnabled(), dive);
        EXPECT_EQ(dialog.Option1(1)->isEnabled(), dive);
        EXPECT_TRUE(dialog.Option1(3)->isEnabled());
        // Option 4 and its label stay hidden, so the lifetime-number sheets are reached only by
        // setting the widgets directly, as the next test does.
        EXPECT_FALSE(dialog.Option1(4)->isVisible());
        EXPECT_FALSE(dialog.findChild<QLabel*>("Label2")->isVisible());
        EXPECT_EQ(dialog.findChild<QPushButton*>("OKCmd")->text(), T(440) + "      ");
        EXPECT_EQ(dialog.Option1(0)->text(), T(201));
        // The list has five zeroed slots, one more than its size, and no entry has been read yet.
        EXPECT_EQ(LtdnListSize, 4);
        EXPECT_EQ(LtdnCount, 0);
        EXPECT_EQ(LtdnList, std::vector<int32_t>(5, 0));
        if (c.click >= 0)
            click(dialog.Option1(c.click));
        const QString close = c.close;
        if (close == "ok")
            click(dialog.findChild<QPushButton*>("OKCmd"));
        else if (close == "cancel")
            click(dialog.findChild<QPushButton*>("SmartUI1"));
        else if (close == "esc")
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else
            dialog.close();
        EXPECT_FALSE(dialog.isVisible());
        // Accepted exactly when a choice above 0 is expected: Cancel, Esc and the close button all
        // reject.
        EXPECT_EQ(dialog.result(), c.choice ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(PrintChoice, c.choice);
    }
}

TEST_F(PrintOptionTest, TheHiddenSheetsChoiceReadsItsEntry)
{
    for (int i = 1; i <= 40; ++i)
        addDive({{"LIFETIMEDIVENO", i}});
    CurrentView = View::Dive;
    PrintOption dialog;
    // Option 4 is hidden, so it is checked in code; with Option2(1) the entry text is read as a
    // range, spaces around the dash included.
    dialog.Option1(4)->setChecked(true);
    dialog.Option2(1)->setChecked(true);
    dialog.findChild<QLineEdit*>("Text1")->setText("301 - 330");
    // The handler is called directly; the dialog is never shown.
    dialog.OKCmd_Click();
    EXPECT_EQ(PrintChoice, 5);
    EXPECT_EQ(LtdnFrom, 301);
    EXPECT_EQ(LtdnTo, 330);

    // A new dialog keeps no range from the last one; without Option2(1) both bounds read back as
    // 0.
    PrintOption again;
    again.Option1(4)->setChecked(true);
    again.OKCmd_Click();
    EXPECT_EQ(LtdnFrom, 0) << "All Dives is picked when the dialog opens";
    EXPECT_EQ(LtdnTo, 0);
}

TEST_F(PrintOptionTest, TheRangeEntry)
{
    // From the cases: a reversed range is put in order; 0, text or a negative gives -2 for both
    // bounds; 2.5 reads as 2 and 3.5 as 4. A comma makes a list with bounds -1 that skips zeros,
    // expands ranges and fills no more than size entries. "1-1000000000," with size 3 gives 1, 2,
    // 3, while a lone range keeps its bounds past the capacity.
    struct Case {
        const char* entry;
        int32_t size;
        int32_t from, to;
        std::vector<int32_t> list;
    } cases[] = {
        {"300-330", 100, 300, 330, {}},
        {"330-300", 100, 300, 330, {}},
        {"330 - 300", 100, 300, 330, {}},
        {"42", 100, 42, 42, {}},
        {"0", 100, -2, -2, {}},
        {"abc", 100, -2, -2, {}},
        {"-5", 100, -2, -2, {}},
        {"2.5", 100, 2, 2, {}},
        {"3.5", 100, 4, 4, {}},
        {"101,105,224", 100, -1, -1, {101, 105, 224}},
        {"101,0,105", 100, -1, -1, {101, 105}},
        {"101,0,-3,105", 100, -1, -1, {101, 0, 105}},
        {"5,5", 100, -1, -1, {5, 5}},
        {"5-6,5", 100, -1, -1, {5, 6, 5}},
        {"5,5-6", 100, -1, -1, {5, 6}},
        {"101,105,224,300-303", 100, -1, -1, {101, 105, 224, 300, 301, 302, 303}},
        {"0-3,7,1-2", 100, -1, -1, {7, 1, 2}},
        {"1-1000000000", 3, 1, 1000000000, {}},
        {"1-1000000000,", 3, -1, -1, {1, 2, 3}},
        {"5,5,5,5", 3, -1, -1, {5, 5, 5}},
        {"1-2000000000,7", 4, -1, -1, {1, 2, 3, 4}},
        {"99999999999-1,", 2, -1, -1, {1, 2}},
        {"1,2,3", 0, -1, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        LtdnListSize = c.size;
        // Slot 0 goes unused and entries start at 1, hence size + 1 slots.
        LtdnList.assign(size_t(c.size) + 1, 0);
        LtdnCount = 0;
        ReadLtdnRange(false, c.entry);
        EXPECT_EQ(LtdnFrom, c.from);
        EXPECT_EQ(LtdnTo, c.to);
        ASSERT_EQ(LtdnCount, int32_t(c.list.size()));
        ASSERT_EQ(LtdnList.size(), size_t(c.size) + 1) << "the list never grows past its capacity";
        for (size_t i = 0; i < c.list.size(); ++i)
            EXPECT_EQ(LtdnList[i + 1], c.list[i]) << "entry " << i + 1;
    }
    // With the first argument true, both bounds come back 0 whatever the text says.
    ReadLtdnRange(true, "12-14");
    EXPECT_EQ(LtdnFrom, 0);
    EXPECT_EQ(LtdnTo, 0);
}

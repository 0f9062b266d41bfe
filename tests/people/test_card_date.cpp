// The Date cell of the certification cards panel, as the diver edits it in
// the real panel: its editor shows the whole date, the calendar it opens
// reads (month and year on its heading), and the editor takes the mouse
// wheel once the diver has clicked into it, also after the calendar.
#include "common/base/Global_Functions_Dates.h"
#include "tests/people/PeopleFixture.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <map>

namespace {

using testsupport::boxValue;

constexpr int kDateColumn = 2;

class CardDateCell : public PeopleTest {
protected:
    // The panel open over the shown main window, one card dated 2009/07/14.
    LicensesFrm* OpenPanel(int units)
    {
        StartWith(1, [](dao::Database& db) {
            db.execute(QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE) VALUES ('Ana', 1)"));
            db.execute(QStringLiteral("INSERT INTO LICENSES (ID, USERID, DATES, LEVELS, AGENCY, CERTNO, INSTRUCTOR) "
                                      "VALUES (1, 0, '2009/07/14', 'Open Water', 'AA', '11', 'Kim')"));
        });
        Click(QStringLiteral("Personal"));
        UnitSystem = uint8_t(units);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());
        PersonalFrm* v = Personal();
        if (!v)
            return nullptr;
        v->PInfo_DropDown(QStringLiteral("LICENSES"));
        QCoreApplication::processEvents();
        return v->cardPanel();
    }

    // A double click on the card's Date cell, as the diver opens its editor.
    static QDateEdit* EditDate(LicensesFrm* p)
    {
        QTreeWidget* tree = p->LicensesLst->treeWidget();
        const QPoint at = tree->visualItemRect(tree->topLevelItem(0)).topLeft()
            + QPoint(tree->columnViewportPosition(kDateColumn) + tree->columnWidth(kDateColumn) / 2,
                     tree->visualItemRect(tree->topLevelItem(0)).height() / 2);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QCoreApplication::processEvents();
        return tree->findChild<QDateEdit*>();
    }

    void TearDown() override
    {
        testsupport::dismissPopups();
        PeopleTest::TearDown();
    }
};

// The share of a widget's pixels, as shown over what holds it, that stand
// out from their most common colour (the background) by at least a third of
// the range in lightness: words drawn in their background's colour have none.
double Ink(QWidget* w)
{
    const QImage image = w->parentWidget()->grab(w->geometry()).toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y)];
    if (counts.empty())
        return 0;
    const QRgb background =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    int ink = 0;
    for (const auto& [colour, count] : counts)
        if (std::abs(qGray(colour) - qGray(background)) >= 85)
            ink += count;
    return double(ink) / (image.width() * image.height());
}

TEST_F(CardDateCell, TheEditorShowsTheWholeDate)
{
    for (const int units : {0, 1}) {
        SCOPED_TRACE(units);
        SetUp();
        LicensesFrm* p = OpenPanel(units);
        ASSERT_NE(p, nullptr);
        QDateEdit* editor = EditDate(p);
        ASSERT_NE(editor, nullptr) << "a double click opens the date editor";
        const QString shown = Global_Functions::FormatDiveDate(QStringLiteral("2009/07/14"));
        EXPECT_EQ(editor->text(), shown);
        EXPECT_GE(editor->width(), editor->sizeHint().width()) << "the editor is as wide as the whole date needs";
        QLineEdit* field = editor->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        EXPECT_GE(field->width(), field->fontMetrics().horizontalAdvance(shown)) << "no digit of the year is cut";
        testsupport::saveShot(p->window(), QStringLiteral("certifications-date-editor-%1").arg(units));
        testsupport::dismissPopups();
    }
}

TEST_F(CardDateCell, TheCalendarsHeadingReads)
{
    LicensesFrm* p = OpenPanel(0);
    ASSERT_NE(p, nullptr);
    QDateEdit* editor = EditDate(p);
    ASSERT_NE(editor, nullptr);
    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, testsupport::popupSpot(editor));
    QCoreApplication::processEvents();
    QCalendarWidget* calendar = editor->calendarWidget();
    ASSERT_TRUE(calendar->isVisible()) << "a click on the arrow opens the calendar";
    EXPECT_EQ(calendar->selectedDate(), QDate(2009, 7, 14));
    testsupport::saveShot(calendar->window(), QStringLiteral("certifications-date-calendar"));
    for (const char* name : {"qt_calendar_monthbutton", "qt_calendar_yearbutton"}) {
        SCOPED_TRACE(name);
        auto* heading = calendar->findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(heading, nullptr);
        ASSERT_TRUE(heading->isVisible());
        EXPECT_FALSE(heading->text().isEmpty());
        EXPECT_GT(Ink(heading), 0.03) << "its words stand out from its background";
    }
    testsupport::pressKey(Qt::Key_Escape);
    EXPECT_FALSE(calendar->isVisible());
    EXPECT_TRUE(p->isVisible()) << "Escape closes the calendar, not the panel";
}

// The grid gives its editor the focus by itself: the diver has not entered
// it yet. A click into it enters it, and it keeps the wheel through the
// calendar it opens.
TEST_F(CardDateCell, TheEditorTakesTheWheelOnceClickedInto)
{
    LicensesFrm* p = OpenPanel(0);
    ASSERT_NE(p, nullptr);
    QDateEdit* editor = EditDate(p);
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->hasFocus());

    QString before = boxValue(editor);
    testsupport::wheelNotch(editor, -120);
    EXPECT_EQ(boxValue(editor), before) << "opened by the grid, not clicked into";

    QTest::mouseClick(editor->findChild<QLineEdit*>(), Qt::LeftButton);
    before = boxValue(editor);
    testsupport::wheelNotch(editor, -120);
    EXPECT_NE(boxValue(editor), before) << "clicked into";

    QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, testsupport::popupSpot(editor));
    QCoreApplication::processEvents();
    ASSERT_TRUE(editor->calendarWidget()->isVisible());
    testsupport::pressKey(Qt::Key_Escape);
    ASSERT_FALSE(editor->calendarWidget()->isVisible());
    ASSERT_TRUE(editor->hasFocus());
    before = boxValue(editor);
    testsupport::wheelNotch(editor, -120);
    EXPECT_NE(boxValue(editor), before) << "after its calendar opened and closed";
}

} // namespace

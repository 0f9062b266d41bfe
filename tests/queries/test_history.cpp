// The History view: the period rule on fixed days, the totals and extremes
// of a real log with their texts in both unit systems, and the extreme links
// that open their dive in the Dive view of the real main window.
#include "queries/HistoryData.h"
#include "queries/HistoryFrm.h"
#include "tests/queries/QueriesTestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>

using queriestest::Columns;

namespace {

class HistoryTest : public queriestest::QueriesFixture {
protected:
    HistoryFrm* OpenHistory()
    {
        Click(QStringLiteral("History"));
        auto* view = qobject_cast<HistoryFrm*>(window->viewForm(View::History));
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(VisibleView(), QStringLiteral("HistoryFrm"));
        return view;
    }
    static QStringList Column(const std::array<QLineEdit*, 3>& boxes)
    {
        return {boxes[0]->text(), boxes[1]->text(), boxes[2]->text()};
    }
    static QStringList Totals(HistoryFrm* v) { return Column({v->TotalTxt(0), v->TotalTxt(1), v->TotalTxt(2)}); }
    static QStringList Six(HistoryFrm* v) { return Column({v->SixTxt(0), v->SixTxt(1), v->SixTxt(2)}); }
    static QStringList Twelve(HistoryFrm* v) { return Column({v->TwelveTxt(0), v->TwelveTxt(1), v->TwelveTxt(2)}); }
    static QStringList Records(HistoryFrm* v)
    {
        QStringList out;
        for (int i = 0; i < 7; ++i)
            out << v->REcordTxt(i)->text();
        return out;
    }
};

Columns Dated(const char* date, int btime)
{
    return {{"DIVEDATE", date}, {"BTIME", btime}};
}

} // namespace

// The period columns count the current calendar month and the six or twelve
// before it, the day of the month left out.
TEST(HistoryPeriods, CountWholeCalendarMonthsBackFromToday)
{
    struct Case {
        const char* today;
        const char* dive;
        bool six;
        bool twelve;
    };
    const Case cases[] = {
        {"2010-07-15", "2010/01/01", true, true},   {"2010-07-15", "2010/07/31", true, true}, // later this month: both
        {"2010-07-15", "2010/08/01", false, false}, // a later month of this year: neither
        {"2009-12-31", "2009/12/31", true, true},   {"2010-07-15", "2009/12/31", false, true},
        {"2010-07-15", "2009/07/01", false, true},  {"2010-07-15", "2009/06/30", false, false},
        {"2010-07-15", "2011/01/01", false, false}, {"2010-03-10", "2009/09/01", true, true},
        {"2010-03-10", "2009/08/31", false, true},  {"2010-03-10", "2010/03/31", true, true},
        {"2010-03-10", "2009/03/01", false, true},  {"2010-03-10", "2009/02/28", false, false},
        {"2010-03-10", "2010/04/01", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.today) + " " + c.dive);
        const QDate today = QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate);
        const auto ym = history::yearMonthOf(QString::fromLatin1(c.dive));
        ASSERT_TRUE(ym);
        EXPECT_EQ(history::inLastSixMonths(*ym, today), c.six);
        EXPECT_EQ(history::inLastTwelveMonths(*ym, today), c.twelve);
    }
    EXPECT_FALSE(history::yearMonthOf(QString()));
}

TEST(HistoryTexts, TimesGasAndExtremesInBothUnits)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(history::totalTimeText(125), QStringLiteral("2:05"));
    EXPECT_EQ(history::totalTimeText(6000), QStringLiteral("100:00"));
    EXPECT_EQ(history::totalTimeText(0), QStringLiteral("0:00"));
    EXPECT_EQ(history::gasText(1234.56, 1), QStringLiteral("1234.6 FT\u00B3"));
    EXPECT_EQ(history::gasText(12, 1), QStringLiteral("12 FT\u00B3"));
    EXPECT_EQ(history::gasText(0, 1), QStringLiteral("0 FT\u00B3"));
    EXPECT_EQ(history::gasText(10, 0), QStringLiteral("283.2 L"));
    EXPECT_EQ(history::gasText(0, 0, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("0 L"));

    struct Case {
        int extreme;
        dao::Variant value;
        uint8_t units;
        const char* text;
    };
    const Case cases[] = {
        {history::Deepest, 100, 1, "100 FT"},
        {history::Deepest, 100, 0, "30.5 M"},
        {history::Deepest, 65.625, 1, "65.6 FT"}, // 65 feet and 10 sixteenths, to the tenth
        {history::Deepest, 65.625, 0, "20.0 M"},
        {history::Deepest, dao::Variant(), 1, ""},
        {history::Deepest, dao::Variant(), 0, ""}, // not ".0 M"
        {history::Longest, 125, 1, "02:05"},
        {history::Shortest, 45, 0, "00:45"},
        {history::Shortest, 65, 1, "01:05"},
        {history::Warmest, 77.0, 1, "77 F"},
        {history::Warmest, 77.0, 0, "25 C"},
        {history::Coldest, 32.0, 0, "0 C"},
        {history::Coldest, dao::Variant(), 0, ""}, // no conversion of an empty value
        {history::BestVisibility, double(float(33.3)), 1, "33.3 FT"},
        {history::WorstVisibility, 0, 0, "0.0 M"}, // 0 is a value like any other
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(history::extremeText(c.extreme, c.value, c.units), QString::fromUtf8(c.text));
    }
}

TEST_F(HistoryTest, TotalsForAllDivesAndTheLastSixAndTwelveMonths)
{
    // Tank 1: 600 s at 0.5 cu ft/min is 5 cu ft; tank 2 has no consumption.
    std::vector<Columns> dives = {
        Dated("2009/02/28", 30), // neither period on 15 July 2010 nor on 10 March 2010
        Dated("2009/07/01", 40),
        Dated("2009/12/31", 50),
        Dated("2010/01/01", 60),
        Dated("2010/07/31", 125),
        Dated("2010/08/01", 10), // a later month of the year
        {{"DIVEDATE", ""}, {"BTIME", dao::Variant()}},
    };
    dives[3].push_back({"BTIME1", 600});
    dives[3].push_back({"AIRCONSUMP", 0.5});
    dives[3].push_back({"BTIME2", 600});
    dives[4].push_back({"BTIME1", 1200});
    dives[4].push_back({"AIRCONSUMP", 1.5}); // 30 cu ft
    dives[1].push_back({"BTIME3", 60});
    dives[1].push_back({"AIRCONSUMP3", 2.0}); // 2 cu ft
    StartWith(dives);
    HistoryFrm* v = OpenHistory();
    ASSERT_NE(v, nullptr);

    v->setToday(QDate(2010, 7, 15));
    v->LoadStatisticHistory();
    EXPECT_EQ(Totals(v), QStringList({"7", "5:15", "37 FT\u00B3"}));
    EXPECT_EQ(Six(v), QStringList({"2", "3:05", "35 FT\u00B3"}));
    EXPECT_EQ(Twelve(v), QStringList({"4", "4:35", "37 FT\u00B3"}));

    v->setToday(QDate(2010, 3, 10));
    v->LoadStatisticHistory();
    EXPECT_EQ(Six(v), QStringList({"2", "1:50", "5 FT\u00B3"}));
    EXPECT_EQ(Twelve(v), QStringList({"3", "2:30", "7 FT\u00B3"}));

    // A period without dives leaves its boxes empty, not 0.
    v->setToday(QDate(2013, 3, 10));
    v->LoadStatisticHistory();
    EXPECT_EQ(Six(v), QStringList({"", "", ""}));
    EXPECT_EQ(Twelve(v), QStringList({"", "", ""}));
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

TEST_F(HistoryTest, LayoutAndExtremesOfALogInEachUnitSystem)
{
    StartWith({{{"MDEPTH", 100}, {"BTIME", 125}, {"TEMP", 77.0}, {"VISIBILITY", 40}},
               {{"MDEPTH", 30}, {"BTIME", 45}, {"TEMP", 32.0}, {"VISIBILITY", 0}}});
    HistoryFrm* v = OpenHistory();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(CurrentView, View::History);
    EXPECT_EQ(v->Header()->text(), T(342).toUpper());
    EXPECT_EQ(v->XtremeLink(0)->text(), T(181));
    EXPECT_TRUE(v->XtremeLink(0)->font().underline());
    EXPECT_FALSE(window->SmartStatusBar()->isVisible());
    EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("Units")).isVisible());
    // The value columns stand beside the widest caption, 80 pixels apart.
    int right = 0;
    for (int i = 0; i < 7; ++i)
        right = std::max(right, v->XtremeLink(i)->geometry().right() + 1);
    EXPECT_GE(v->valueColumnLeft(), right);
    EXPECT_EQ(v->TotalTxt(1)->x(), v->valueColumnLeft());
    EXPECT_EQ(v->REcordTxt(6)->x(), v->valueColumnLeft());
    // The columns stand at least 80 pixels apart, each as wide as its
    // heading needs, every box under its heading.
    const int step = v->SixTxt(2)->x() - v->valueColumnLeft();
    EXPECT_GE(step, 80);
    EXPECT_EQ(v->TwelveTxt(0)->x(), v->valueColumnLeft() + 2 * step);
    for (QLabel* heading :
         {v->findChild<QLabel*>("Label2_1"), v->findChild<QLabel*>("Label2_5"), v->findChild<QLabel*>("Label2_10")}) {
        ASSERT_NE(heading, nullptr);
        EXPECT_LE(heading->fontMetrics().horizontalAdvance(heading->text()), heading->width())
            << heading->text().toStdString();
    }
    EXPECT_EQ(v->findChild<QLabel*>("Label2_5")->geometry(),
              QRect(v->SixTxt(0)->x(), v->findChild<QLabel*>("Label2_5")->y(), v->SixTxt(0)->width(),
                    v->findChild<QLabel*>("Label2_5")->height()));
    EXPECT_EQ(v->Header()->width(), v->width());
    EXPECT_EQ(Records(v), QStringList({"100 FT", "02:05", "00:45", "77 F", "32 F", "40 FT", "0 FT"}));

    // Leave the view, switch units, come back: the figures are read again.
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(CurrentView, View::Dive);
    EXPECT_FALSE(window->SmartBar()->item(QStringLiteral("History")).isSelected());
    window->SmartUI1_ItemClick(QStringLiteral("Metric"));
    ASSERT_EQ(UnitSystem, 0);
    v = OpenHistory();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Records(v), QStringList({"30.5 M", "02:05", "00:45", "25 C", "0 C", "12.2 M", "0.0 M"}));
    EXPECT_EQ(v->TotalTxt(2)->text(), QStringLiteral("0 L"));
}

// A log whose dives hold no depth, temperature or visibility: the boxes stay
// empty in both unit systems, and the load reports nothing.
TEST_F(HistoryTest, EmptyAggregatesShowEmptyBoxes)
{
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "imperial");
        SetUp();
        StartWith({{{"BTIME", 20}}, {{"BTIME", 30}}}, metric);
        ASSERT_EQ(UnitSystem, metric ? 0 : 1);
        HistoryFrm* v = OpenHistory();
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(Records(v), QStringList({"", "00:30", "00:20", "", "", "", ""}));
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
        TearDown();
    }
}

TEST_F(HistoryTest, AnExtremeOpensItsDiveInTheDiveView)
{
    for (const bool metric : {false, true}) {
        SCOPED_TRACE(metric ? "metric" : "imperial");
        SetUp();
        const auto ids = StartWith({{{"MDEPTH", 60}, {"DIVEDATE", "2010/05/01"}, {"DIVETIME", "14:05"}},
                                    {{"MDEPTH", 90}, {"DIVEDATE", "2010/06/21"}, {"DIVETIME", "15:30"}, {"DIVENO", 2}},
                                    {{"MDEPTH", 80}, {"DIVEDATE", "2010/07/02"}}},
                                   metric);
        HistoryFrm* v = OpenHistory();
        ASSERT_NE(v, nullptr);
        // A click by the mouse on the link of the deepest dive.
        QTest::mouseClick(v->XtremeLink(0), Qt::LeftButton);
        EXPECT_EQ(CurrentDiveID, ids[1]);
        EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), ids[1]);
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        EXPECT_EQ(CurrentView, View::Dive);
        // Metric shows the stored 24-hour time, imperial its 12-hour form.
        const QString ltd = metric ? QStringLiteral("#2 21/06/2010 15:30") : QStringLiteral("#2 06/21/2010 03:30 PM");
        EXPECT_EQ(LtdComboText, ltd);
        EXPECT_EQ(Ltd(), ltd);
        EXPECT_EQ(Status("LTDN"), QStringLiteral("LTDN#: 2"));
        EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(2));
        TearDown();
    }
}

TEST_F(HistoryTest, ClicksThatFindNoDiveChangeNothing)
{
    // No dive holds a temperature; the warmest dive has no lifetime number.
    const auto ids = StartWith(
        {{{"MDEPTH", 60}, {"VISIBILITY", 50}}, {{"MDEPTH", 90}, {"VISIBILITY", 30}}, {{"MDEPTH", 40}, {"BTIME", 99}}});
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set LIFETIMEDIVENO = NULL where DIVEID = ?"), {ids[2]});
    const int32_t before = CurrentDiveID;
    const QString ltd = Ltd();
    HistoryFrm* v = OpenHistory();
    ASSERT_NE(v, nullptr);
    v->XtremeLink_Click(history::Warmest);
    v->XtremeLink_Click(history::Longest);
    EXPECT_EQ(CurrentDiveID, before);
    EXPECT_EQ(VisibleView(), QStringLiteral("HistoryFrm"));

    // A search applied to the dives list left out the deepest dive: the
    // click leaves the current dive, its texts and the cursor as they were.
    DiveListSql = QStringLiteral("Select * from DIVEDATA where DIVEID <> %1 ORDER BY DIVEID").arg(ids[1]);
    MDI_Module::ReloadDiveList();
    const int32_t current = CurrentDiveID;
    const QString currentLtd = LtdComboText;
    v->XtremeLink_Click(history::Deepest);
    EXPECT_EQ(CurrentDiveID, current);
    EXPECT_EQ(LtdComboText, currentLtd);
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), current);
    EXPECT_EQ(VisibleView(), QStringLiteral("HistoryFrm"));

    // The best visibility is in the list: it opens.
    v->XtremeLink_Click(history::BestVisibility);
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    EXPECT_NE(Ltd(), ltd);
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

// A single-precision visibility is found again by its own value.
TEST_F(HistoryTest, ASinglePrecisionExtremeFindsItsDive)
{
    const auto ids = StartWith({{{"VISIBILITY", 12.3}}, {{"VISIBILITY", 33.3}}, {{"VISIBILITY", 0.1}}});
    HistoryFrm* v = OpenHistory();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(history::extremeDive(*LogDatabase, history::BestVisibility), ids[1]);
    EXPECT_EQ(history::extremeDive(*LogDatabase, history::WorstVisibility), ids[2]);
    v->XtremeLink_Click(history::WorstVisibility);
    EXPECT_EQ(CurrentDiveID, ids[2]);
}

TEST_F(HistoryTest, AFailedQueryIsReportedAndTheViewStaysUsable)
{
    StartWith({{{"MDEPTH", 60}, {"BTIME", 30}}});
    LogDatabase->setStatementHook([](const QString& sql) {
        if (sql.contains(QStringLiteral("as MAXDEPTH")))
            throw dao::DaoError(3043, QStringLiteral("made to fail"));
    });
    HistoryFrm* v = OpenHistory();
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].prompt, T(280) + QStringLiteral(" (3043)"));
    EXPECT_EQ(msgbox::asked()[0].title, T(280));
    EXPECT_EQ(v->TotalTxt(0)->text(), QStringLiteral("1"));
    EXPECT_EQ(v->REcordTxt(0)->text(), QString());
    v->XtremeLink_Click(history::Deepest);
    EXPECT_EQ(msgbox::asked().size(), 2);
    EXPECT_EQ(VisibleView(), QStringLiteral("HistoryFrm"));
    LogDatabase->setStatementHook({});
    v->XtremeLink_Click(history::Deepest);
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
}

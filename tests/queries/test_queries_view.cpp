// The Queries view in the real main window, offscreen: its initial state and
// click rules, the pick lists, Run, a switch of units, Apply and the moves
// after it, every dive back with All, Run and Apply, result rows that open
// their dive in the Dive view, and the failures it reports and survives.
#include "common/MaxDepth.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/OptionList.h"
#include "queries/QueriesFrm.h"
#include "tests/queries/QueriesTestSupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

using commandbar::OptionList;
using queriestest::Columns;

namespace {

class QueriesViewTest : public queriestest::QueriesFixture {
protected:
    QueriesFrm* OpenQueries()
    {
        Click(QStringLiteral("Queries"));
        view = qobject_cast<QueriesFrm*>(window->viewForm(View::Queries));
        EXPECT_NE(view, nullptr);
        EXPECT_EQ(VisibleView(), QStringLiteral("QueriesFrm"));
        return view;
    }

    // The list that holds a key (keys are unique across the four lists).
    OptionList* ListOf(const QString& key) const
    {
        for (OptionList* l : {view->lst1(), view->lst2(), view->lst3(), view->lst4()})
            if (l->contains(key))
                return l;
        ADD_FAILURE() << "no item " << key.toStdString();
        return view->lst1();
    }
    bool Ticked(const QString& key) const { return ListOf(key)->item(key).isPressed(); }
    bool Enabled(const QString& key) const { return ListOf(key)->item(key).isEnabled(); }
    QString Text(const QString& key) const { return ListOf(key)->item(key).text(); }

    // The diver's click on an item.
    void Tick(const QString& key) const
    {
        QWidget* w = ListOf(key)->widgetFor(key);
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(8, w->height() / 2));
    }
    void Type(const QString& key, const QString& text) const
    {
        auto* edit = qobject_cast<QLineEdit*>(ListOf(key)->widgetFor(key));
        ASSERT_NE(edit, nullptr);
        edit->clear();
        ListOf(key)->item(key).setValue(QString());
        QTest::keyClicks(edit, text);
    }
    void Cmd(const char* key) const { view->Cmd()->action(QString::fromLatin1(key))->trigger(); }
    bool ApplyEnabled() const { return view->Cmd()->item(QStringLiteral("Apply")).isEnabled(); }
    QString Msg() const { return view->Cmd()->item(QStringLiteral("Msg")).caption(); }
    int Rows() const { return view->NewGrid()->listCount(); }
    void ClickRow(int row) const
    {
        QTreeWidget* tree = view->NewGrid()->treeWidget();
        const QRect r = tree->visualItemRect(tree->topLevelItem(row));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
    }
    long long RowDive(int row) const { return view->NewGrid()->cellText(row, 15).toLongLong(); }
    // The rows of the dives list; the cursor stays where it stood.
    static long ListCount()
    {
        const long at = DiveListRs->absolutePosition();
        DiveListRs->moveLast();
        const long n = DiveListRs->recordCount();
        DiveListRs->setAbsolutePosition(at);
        return n;
    }

    // Twelve dives entered by hand, a month apart in 2010, 10 to 120 ft
    // deep; the current dive after start-up is the first.
    std::vector<long long> StartWithTwelve(bool metric = false)
    {
        std::vector<Columns> dives;
        for (int i = 0; i < 12; ++i)
            dives.push_back({{"DIVEDATE", QStringLiteral("2010/%1/05").arg(i + 1, 2, 10, QLatin1Char('0'))},
                             {"DIVETIME", "09:30"},
                             {"MDEPTH", 10 * (i + 1)},
                             {"BTIME", 30 + i},
                             {"TEMP", 70.0},
                             {"FO2", 0},
                             {"FO2GAS2", 0},
                             {"FO2GAS3", 0},
                             {"GAUGEDIVE", false}});
        return StartWith(dives, metric);
    }

    QueriesFrm* view = nullptr;
};

} // namespace

TEST_F(QueriesViewTest, OpensWithAllTickedAndEveryInputDisabled)
{
    StartWithTwelve();
    ASSERT_NE(OpenQueries(), nullptr);
    EXPECT_EQ(CurrentView, View::Queries);
    EXPECT_TRUE(Ticked("All"));
    for (const char* k : {"Manual", "PDCModel", "DiveMode", "DiveStatus", "MaxDepth", "BTime", "Temp", "Deepest",
                          "Worst", "Buddy", "Captain", "Crew", "Operator", "Location", "Site", "Type", "Gear"})
        EXPECT_FALSE(Ticked(k)) << k;
    for (const char* k : {"PDCList",  "Air",      "Nitrox",       "NormalMode", "FreeMode", "GaugeMode", "NoDeco",
                          "Deco",     "Viol",     "fromDepth",    "toTime",     "fromTemp", "BuddyList", "CaptainList",
                          "CrewList", "OperList", "LocationList", "SiteList",   "TypeList", "GearList"})
        EXPECT_FALSE(Enabled(k)) << k;
    EXPECT_TRUE(Ticked("NormalMode"));
    EXPECT_TRUE(Ticked("NoDeco"));
    EXPECT_FALSE(Ticked("Air"));
    EXPECT_EQ(Text("PDCList"), QStringLiteral("MORVO"));
    EXPECT_FALSE(view->DiveDate_Check()->isChecked());
    EXPECT_TRUE(view->fromDatelst()->isReadOnly());
    EXPECT_TRUE(view->toDatelst()->isReadOnly());
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(QuerySql, QString());
    // The unit refresh of the first visit: captions with the unit, today's dates.
    EXPECT_EQ(view->DiveDate_Check()->text(), T(624));
    EXPECT_EQ(view->lst2()->item(QStringLiteral("MaxDepth")).caption(), T(397) + QStringLiteral(" (FT)"));
    EXPECT_EQ(view->lst2()->item(QStringLiteral("Temp")).caption(), T(407) + QStringLiteral(" (F)"));
    EXPECT_EQ(view->fromDatelst()->date(), QDate::currentDate());
    EXPECT_EQ(view->fromDatelst()->displayFormat(), QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(view->NewGrid()->columnCaption(8), T(632) + QStringLiteral(" 1"));
    EXPECT_EQ(view->NewGrid()->columnWidth(15), 0);
    EXPECT_EQ(view->NewGrid()->columnWidth(14), 120);
    EXPECT_FALSE(window->SmartStatusBar()->isVisible());
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

TEST_F(QueriesViewTest, ClickRules)
{
    StartWithTwelve();
    ASSERT_NE(OpenQueries(), nullptr);
    // Inputs keep what was typed or picked across the resets.
    Tick("MaxDepth");
    Type("toDepth", "30");
    struct Step {
        const char* click;
        std::vector<std::pair<const char*, bool>> ticked;
        std::vector<std::pair<const char*, bool>> enabled;
    };
    const Step steps[] = {
        {"PDCModel", {{"All", false}, {"Manual", false}, {"PDCModel", true}}, {{"PDCList", true}}},
        {"Manual",
         {{"Manual", true}, {"PDCModel", false}, {"All", false}, {"MaxDepth", true}},
         {{"PDCList", false}, {"toDepth", true}}},
        {"DiveMode",
         {{"DiveMode", true}, {"Manual", true}},
         {{"Air", true}, {"GaugeMode", true}, {"NormalMode", true}}},
        {"DiveStatus", {{"DiveStatus", true}}, {{"Deco", true}, {"Viol", true}}},
        {"Deepest", {{"Deepest", true}}, {}},
        {"Longest", {{"Deepest", false}, {"Longest", true}}, {}},
        {"Longest", {{"Deepest", false}, {"Longest", false}}, {}},
        {"Buddy", {{"Buddy", true}}, {{"BuddyList", true}}},
        {"Buddy", {{"Buddy", false}}, {{"BuddyList", false}}},
        {"Gear", {{"Gear", true}}, {{"GearList", true}}},
        {"DiveMode", {{"DiveMode", false}}, {{"Air", false}, {"FreeMode", false}}},
        {"Viol", {{"Viol", true}, {"NoDeco", false}}, {}},
        {"MaxDepth", {{"MaxDepth", false}}, {{"fromDepth", false}, {"toDepth", false}}},
        {"MaxDepth", {{"MaxDepth", true}}, {{"fromDepth", true}, {"toDepth", true}}},
        {"All",
         {{"All", true},
          {"Manual", false},
          {"DiveStatus", false},
          {"MaxDepth", false},
          {"Gear", false},
          {"Viol", true}},
         {{"toDepth", false}, {"Deco", false}, {"GearList", false}}},
        {"Temp", {{"Temp", true}, {"All", false}}, {{"fromTemp", true}}},
        {"All", {{"All", true}, {"Temp", false}}, {{"fromTemp", false}}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.click);
        Tick(QString::fromLatin1(s.click));
        for (const auto& [k, on] : s.ticked)
            EXPECT_EQ(Ticked(QString::fromLatin1(k)), on) << k;
        for (const auto& [k, on] : s.enabled)
            EXPECT_EQ(Enabled(QString::fromLatin1(k)), on) << k;
    }
    EXPECT_EQ(Text("toDepth"), QStringLiteral("30"));

    // The date check box unticks All and unlocks the pickers; All locks them again.
    view->DiveDate_Check()->click();
    EXPECT_FALSE(Ticked("All"));
    EXPECT_FALSE(view->fromDatelst()->isReadOnly());
    Tick("All");
    EXPECT_FALSE(view->DiveDate_Check()->isChecked());
    EXPECT_TRUE(view->toDatelst()->isReadOnly());

    // Any click in lst3 or lst4, even one that unticks an item, unticks All.
    view->lst4()->item(QStringLiteral("Site")).setPressed(true);
    Tick("Site");
    EXPECT_FALSE(Ticked("Site"));
    EXPECT_FALSE(Ticked("All"));
}

TEST_F(QueriesViewTest, PickListsOfferWhatTheLogHolds)
{
    long long ann1 = 0, ann2 = 0, nameless = 0;
    StartWith(
        {{{"OPERATOR", "Blue Water"}}, {{"OPERATOR", "Blue Water"}}, {{"OPERATOR", "NONE"}}, {{"OPERATOR", "Aqua"}}},
        [&](dao::Database& db, const std::vector<long long>&) {
            AddPerson(db, QStringLiteral("Zed"), 4);
            ann1 = AddPerson(db, QStringLiteral("Ann O'Neil"), 4);
            ann2 = AddPerson(db, QStringLiteral("Ann O'Neil"), 4);
            db.execute(QStringLiteral("Insert into USERINFO (NAME, USERTYPE) values (NULL, 4)"));
            nameless = db.lastInsertRowId();
            AddPerson(db, QStringLiteral("Cy"), 3);
            for (const char* gear : {"NONE", "Warm set", "Cold set"})
                db.execute(QStringLiteral("Insert into GEARS (NAME) values (?)"), {QString::fromLatin1(gear)});
        });
    ASSERT_NE(OpenQueries(), nullptr);
    const auto entries = [&](const char* key) {
        QStringList out;
        for (const commandbar::Entry& e : ListOf(QString::fromLatin1(key))->item(QString::fromLatin1(key)).entries())
            out << e.key + QStringLiteral("=") + e.caption;
        return out;
    };
    EXPECT_EQ(entries("PDCList"), QStringList({" 6787=DRAVONE 2", " 6978=MORVO", " 6865=PAVO", " 6866=SELL IX"}));
    EXPECT_EQ(entries("BuddyList"),
              QStringList({QStringLiteral(" %1=").arg(nameless), QStringLiteral(" %1=Ann O'Neil").arg(ann1),
                           QStringLiteral(" %1=Ann O'Neil").arg(ann2), QStringLiteral(" %1=Zed").arg(ann2 - 2)}));
    EXPECT_EQ(entries("CaptainList"), QStringList());
    EXPECT_EQ(entries("CrewList").size(), 1);
    EXPECT_EQ(entries("OperList"), QStringList({"=Aqua", "=Blue Water"}));
    EXPECT_EQ(entries("GearList"), QStringList({"=Cold set", "=Warm set"}));
    EXPECT_EQ(entries("TypeList").size(), 19);
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

TEST_F(QueriesViewTest, RunSwitchUnitsApplyAndGetEveryDiveBack)
{
    const auto ids = StartWithTwelve();
    ASSERT_NE(OpenQueries(), nullptr);
    ASSERT_EQ(CurrentDiveID, ids[0]);

    // Nothing ticked: nothing runs.
    Tick("All");
    Cmd("Run");
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Msg(), QString());
    EXPECT_FALSE(ApplyEnabled());
    EXPECT_EQ(QuerySql, QStringLiteral("Select * from DIVEDATA"));

    // Depth 30 to 60 ft: dives 3 to 6.
    Tick("MaxDepth");
    Type("fromDepth", "30");
    Type("toDepth", "60");
    Cmd("Run");
    EXPECT_EQ(Msg(), T(720) + QStringLiteral(" 4"));
    ASSERT_EQ(Rows(), 4);
    EXPECT_TRUE(ApplyEnabled());
    EXPECT_EQ(RowDive(0), ids[2]);
    EXPECT_EQ(view->NewGrid()->cellText(0, 5), QStringLiteral("30 FT"));
    EXPECT_EQ(view->NewGrid()->cellText(0, 1), QStringLiteral("03/05/2010"));

    // Metric units while the view is visible: captions and rows change, the count stays.
    view->DiveDate_Check()->click();
    window->SmartUI1_ItemClick(QStringLiteral("Metric"));
    ASSERT_EQ(UnitSystem, 0);
    EXPECT_EQ(view->lst2()->item(QStringLiteral("MaxDepth")).caption(), T(397) + QStringLiteral(" (M)"));
    EXPECT_EQ(Msg(), T(720) + QStringLiteral(" 4"));
    ASSERT_EQ(Rows(), 4);
    EXPECT_EQ(view->NewGrid()->cellText(0, 5), QStringLiteral("9.1 M"));
    EXPECT_EQ(view->NewGrid()->cellText(0, 1), QStringLiteral("05/03/2010"));
    EXPECT_TRUE(view->DiveDate_Check()->isChecked());
    EXPECT_EQ(view->fromDatelst()->displayFormat(), QStringLiteral("dd/MM/yyyy"));
    view->DiveDate_Check()->click();

    // Apply: the list holds the four, the current dive (not among them)
    // becomes the first of them, with its texts; Next moves within them.
    Cmd("Apply");
    EXPECT_EQ(ListCount(), 4);
    EXPECT_EQ(CurrentDiveID, ids[2]);
    DiveListRs->moveFirst();
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), ids[2]);
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(3));
    EXPECT_EQ(Ltd(), QStringLiteral("#3 05/03/2010 09:30"));
    EXPECT_EQ(Status("LTDN"), QStringLiteral("LTDN#: 3"));
    Click(QStringLiteral("Dive"));
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    EXPECT_EQ(CurrentDiveID, ids[3]);
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    EXPECT_EQ(CurrentDiveID, ids[5]);

    // Back in the view: criteria and results as they were.
    OpenQueries();
    EXPECT_EQ(Rows(), 4);
    EXPECT_TRUE(Ticked("MaxDepth"));
    // A second search, typed in metres now, holding the current dive keeps
    // it current: 15 to 40 m are 49.21 to 131.23 ft.
    Type("fromDepth", "15");
    Type("toDepth", "40");
    Cmd("Run");
    ASSERT_EQ(Rows(), 8);
    Cmd("Apply");
    EXPECT_EQ(ListCount(), 8);
    EXPECT_EQ(CurrentDiveID, ids[5]);

    // All, Run, Apply: every dive, in date order.
    Tick("All");
    Cmd("Run");
    EXPECT_EQ(Rows(), 12);
    Cmd("Apply");
    EXPECT_EQ(ListCount(), 12);
    EXPECT_EQ(CurrentDiveID, ids[5]);
    EXPECT_EQ(DiveListSql, QStringLiteral("Select * from DIVEDATA ORDER BY DIVEDATE, DIVETIME, DIVENO ;"));
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

TEST_F(QueriesViewTest, AResultRowOpensItsDiveInTheDiveView)
{
    const auto ids = StartWithTwelve();
    ASSERT_NE(OpenQueries(), nullptr);
    Cmd("Run");
    ASSERT_EQ(Rows(), 12);
    ClickRow(4);
    EXPECT_EQ(CurrentDiveID, ids[4]);
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), ids[4]);
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
    EXPECT_EQ(Ltd(), QStringLiteral("#5 05/05/2010 09:30"));
    EXPECT_EQ(CurrentDive.LIFETIMEDIVENO, dao::Variant(5));

    // The deepest of the search, opened from its row.
    OpenQueries();
    EXPECT_EQ(Rows(), 12); // the hidden view kept its results
    Tick("Deepest");
    Cmd("Run");
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(QuerySql,
              QStringLiteral("Select * from DIVEDATA Where ") + maxDepth::sql()
                  + QStringLiteral(" = 120 ORDER BY DIVEDATE, DIVETIME, DIVENO ;"));
    ClickRow(0);
    EXPECT_EQ(CurrentDiveID, ids[11]);
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
}

// Unticking a source leaves "Where " in QuerySql: Apply is disabled, a
// switch of units rebuilds nothing and reports nothing, and the dives list
// stays as it was.
TEST_F(QueriesViewTest, UntickingASourceDisablesApply)
{
    StartWithTwelve();
    ASSERT_NE(OpenQueries(), nullptr);
    for (const char* source : {"All", "Manual"}) {
        SCOPED_TRACE(source);
        if (!Ticked(QString::fromLatin1(source)))
            Tick(QString::fromLatin1(source));
        Cmd("Run");
        ASSERT_GT(Rows(), 0);
        const int rows = Rows();
        const QString msg = Msg();
        ASSERT_TRUE(ApplyEnabled());
        Tick(QString::fromLatin1(source));
        EXPECT_EQ(QuerySql, QStringLiteral("Where "));
        EXPECT_FALSE(ApplyEnabled());
        window->SmartUI1_ItemClick(QStringLiteral("Metric"));
        window->SmartUI1_ItemClick(QStringLiteral("Imperial"));
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(Msg(), msg);
        EXPECT_FALSE(ApplyEnabled());
        view->ApplyResultToDivesListing();
        EXPECT_EQ(DiveListSql, QStringLiteral("Select * from DIVEDATA ORDER by LIFETIMEDIVENO ASC"));
        EXPECT_EQ(ListCount(), 12);
    }
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

TEST_F(QueriesViewTest, AFailedApplyKeepsTheListAndIsReported)
{
    const auto ids = StartWithTwelve();
    ASSERT_NE(OpenQueries(), nullptr);
    Tick("MaxDepth");
    Type("fromDepth", "30");
    Type("toDepth", "60");
    Cmd("Run");
    ASSERT_EQ(Rows(), 4);
    const QString query = QuerySql;
    LogDatabase->setStatementHook([query](const QString& sql) {
        if (sql == query)
            throw dao::DaoError(3043, QStringLiteral("made to fail"));
    });
    Cmd("Apply");
    LogDatabase->setStatementHook({});
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].prompt, T(280) + QStringLiteral(" (3043)"));
    EXPECT_EQ(DiveListSql, QStringLiteral("Select * from DIVEDATA ORDER by LIFETIMEDIVENO ASC"));
    EXPECT_EQ(ListCount(), 12);
    EXPECT_EQ(CurrentDiveID, ids[0]);
    // The view goes on: the same Apply works now.
    Cmd("Apply");
    EXPECT_EQ(ListCount(), 4);
}

TEST_F(QueriesViewTest, AFailedRunOrPickListIsReportedAndTheViewGoesOn)
{
    StartWithTwelve();
    LogDatabase->setStatementHook([](const QString& sql) {
        if (sql.contains(QStringLiteral("ORDER BY DIVESITE")) || sql.contains(QStringLiteral("as MAXDEPTH")))
            throw dao::DaoError(3043, QStringLiteral("made to fail"));
    });
    ASSERT_NE(OpenQueries(), nullptr);
    EXPECT_GE(msgbox::asked().size(), 1);
    for (const auto& a : msgbox::asked())
        EXPECT_EQ(a.prompt, T(280) + QStringLiteral(" (3043)"));
    msgbox::clear();
    Tick("Deepest");
    Cmd("Run");
    EXPECT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(Rows(), 0);
    EXPECT_FALSE(ApplyEnabled());
    LogDatabase->setStatementHook({});
    Cmd("Run");
    EXPECT_EQ(Rows(), 1);
}

// After an Apply the list lacks dives that a later Run finds: opening one of
// them changes nothing.
TEST_F(QueriesViewTest, AResultDiveTheListLacksIsNotOpened)
{
    const auto ids = StartWithTwelve();
    ASSERT_NE(OpenQueries(), nullptr);
    Tick("MaxDepth");
    Type("fromDepth", "10");
    Type("toDepth", "20");
    Cmd("Run");
    Cmd("Apply");
    ASSERT_EQ(ListCount(), 2);
    ASSERT_EQ(CurrentDiveID, ids[0]);
    const QString ltd = Ltd();
    Type("toDepth", "40");
    Cmd("Run");
    ASSERT_EQ(Rows(), 4);
    ClickRow(3);
    EXPECT_EQ(CurrentDiveID, ids[0]);
    EXPECT_EQ(Ltd(), ltd);
    EXPECT_EQ(LtdComboText, ltd);
    EXPECT_EQ(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong(), ids[0]);
    EXPECT_EQ(VisibleView(), QStringLiteral("QueriesFrm"));
    // One the list holds opens.
    ClickRow(1);
    EXPECT_EQ(CurrentDiveID, ids[1]);
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
}

// A view unloaded while hidden is loaded afresh at the next visit, with its
// unit captions and today's dates.
TEST_F(QueriesViewTest, TheUnloadLetsTheNextVisitSetUnitsAndDates)
{
    StartWithTwelve();
    ASSERT_NE(OpenQueries(), nullptr);
    Click(QStringLiteral("Dive"));
    EXPECT_TRUE(QueriesViewHidden);
    window->CloseForm(View::Queries);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(QueriesViewHidden);
    ASSERT_NE(OpenQueries(), nullptr);
    EXPECT_EQ(view->DiveDate_Check()->text(), T(624));
    EXPECT_EQ(view->lst2()->item(QStringLiteral("Temp")).caption(), T(407) + QStringLiteral(" (F)"));
    EXPECT_EQ(view->toDatelst()->date(), QDate::currentDate());
}

// A depth typed as the list shows it finds every dive shown at that depth, and
// no dive shown one step outside: the log keeps feet and sixteenths, the list
// shows whole feet or tenths of a metre.
TEST_F(QueriesViewTest, ADepthTypedAsTheListShowsItFindsTheDivesShownSo)
{
    // Feet and sixteenths; shown in metres and in feet.
    const struct {
        int feet, sixteenths;
        const char* metres;
        const char* shownFeet;
    } dives[] = {
        {26, 10, "8.1 M", "27 FT"}, {27, 0, "8.2 M", "27 FT"},   {27, 4, "8.3 M", "27 FT"},
        {27, 9, "8.4 M", "28 FT"},  {65, 0, "19.8 M", "65 FT"}, {65, 5, "19.9 M", "65 FT"},
        {65, 10, "20 M", "66 FT"},  {66, 0, "20.1 M", "66 FT"},
    };
    std::vector<Columns> rows;
    for (size_t i = 0; i < std::size(dives); ++i)
        rows.push_back({{"DIVEDATE", QStringLiteral("2011/03/%1").arg(i + 1, 2, 10, QLatin1Char('0'))},
                        {"MDEPTH", dives[i].feet},
                        {"TDEPTH", dives[i].sixteenths}});
    const auto ids = StartWith(rows);
    ASSERT_NE(OpenQueries(), nullptr);
    Tick("MaxDepth");

    const struct {
        bool metric;
        const char* from;
        const char* to;
        std::vector<int> found;  // places in dives[]
    } cases[] = {
        {true, "19.9", "19.9", {5}},  {true, "20.0", "20.0", {6}},    {true, "20", "20", {6}},
        {true, "8.2", "8.3", {1, 2}}, {true, "19,9", "20", {5, 6}},   {true, "8.2", "", {0, 1}},
        {false, "65", "65", {4, 5}},  {false, "66", "66", {6, 7}},    {false, "27", "27", {0, 1, 2}},
        {false, "28", "28", {3}},     {false, "65", "66", {4, 5, 6, 7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2 to %3").arg(c.metric ? "metric" : "imperial", c.from, c.to).toStdString());
        if ((UnitSystem == 0) != c.metric)
            window->SmartUI1_ItemClick(c.metric ? QStringLiteral("Metric") : QStringLiteral("Imperial"));
        ASSERT_EQ(UnitSystem, c.metric ? 0 : 1);
        Type("fromDepth", c.from);
        Type("toDepth", c.to);
        Cmd("Run");
        std::vector<int> found;
        for (int row = 0; row < Rows(); ++row) {
            const auto at = std::find(ids.begin(), ids.end(), RowDive(row));
            ASSERT_NE(at, ids.end());
            const int i = int(at - ids.begin());
            found.push_back(i);
            // As the row shows it, in the units the bounds were typed in.
            EXPECT_EQ(view->NewGrid()->cellText(row, 5), c.metric ? dives[i].metres : dives[i].shownFeet);
        }
        EXPECT_EQ(found, c.found);
    }
    EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
}

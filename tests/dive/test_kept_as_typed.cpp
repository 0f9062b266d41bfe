// What the diver enters by hand reads back as entered, in the editor and in
// the log that the other views read.
#include "tests/dive/DiveTestSupport.h"
#include "tests/support/DownloadScript.h"
#include "tests/support/PrintedText.h"

#include "export/DelimiterOption.h"
#include "people/AddDiveOption.h"
#include "places/LocationFrm.h"
#include "printing/PrintDivesListModule.h"
#include "queries/HistoryData.h"
#include "queries/HistoryFrm.h"
#include "queries/QueryBuilder.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>

using namespace divetest;

namespace {

// A click on a check box's indicator, where the diver clicks it.
void MouseClick(QCheckBox* box)
{
    QStyleOptionButton option;
    option.initFrom(box);
    const QRect hit = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    QTest::mouseClick(box, Qt::LeftButton, {}, hit.center());
}

} // namespace

TEST_F(DiveEditorTest, AHandEnteredGaugeDiveStaysAGaugeDiveAndBackToNormal)
{
    const auto ids = StartWith({{0, 0, {}}, {0, 0, {}}, {6865, 17, {{"GAUGEDIVE", -1}}, 0}});
    DiveFrm* e = OpenEditor(1);
    ASSERT_NE(e, nullptr);
    e->SmartTab3()->setCurrentIndex(1);

    const auto awayAndBack = [&](int back) {
        msgbox::queueAnswer(msgbox::Yes);
        window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
        ShowDive(back);
        return qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    };

    MouseClick(e->Gauge_Check());
    e = awayAndBack(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Column(ids[1], "DATATYPE"), dao::Variant(16));
    EXPECT_EQ(Column(ids[1], "GAUGEDIVE"), dao::Variant(-1));
    EXPECT_TRUE(e->Gauge_Check()->isChecked());
    EXPECT_FALSE(e->Normal_Check()->isChecked());
    EXPECT_TRUE(CurrentDive.IsGaugeDive);
    EXPECT_EQ(DiveFormState, 0);

    // Gauge to normal by the Normal box.
    MouseClick(e->Normal_Check());
    e = awayAndBack(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Column(ids[1], "DATATYPE"), dao::Variant(0));
    EXPECT_EQ(Column(ids[1], "GAUGEDIVE"), dao::Variant(0));
    EXPECT_TRUE(e->Normal_Check()->isChecked());
    EXPECT_FALSE(e->Gauge_Check()->isChecked());

    // A decompression status ticked on a gauge dive makes it a normal dive,
    // with a mode box ticked and the same mode in both columns.
    MouseClick(e->Gauge_Check());
    MouseClick(e->Deco_Check());
    EXPECT_TRUE(e->Normal_Check()->isChecked());
    e = awayAndBack(1);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(Column(ids[1], "DATATYPE"), dao::Variant(0));
    EXPECT_EQ(Column(ids[1], "GAUGEDIVE"), dao::Variant(0));
    EXPECT_EQ(Column(ids[1], "DECOMDIVE"), dao::Variant(1));
    EXPECT_TRUE(e->Normal_Check()->isChecked());
    EXPECT_TRUE(e->Deco_Check()->isChecked());

    // A row an earlier save left with DATATYPE 16 and GAUGEDIVE 0 shows a
    // gauge dive, and its next save puts GAUGEDIVE in step.
    LogDatabase->execute(QStringLiteral("Update DIVEDATA set DATATYPE = 16, GAUGEDIVE = 0, DECOMDIVE = 0 where DIVEID = ?"),
                         {ids[0]});
    MDI_Module::ReloadDiveList();
    ShowDive(0);
    e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->Gauge_Check()->isChecked());
    EXPECT_FALSE(e->Normal_Check()->isChecked());
    EXPECT_EQ(Column(ids[0], "GAUGEDIVE"), dao::Variant(0)) << "showing a dive writes nothing";
    Type(e->Text3(1), "4");
    msgbox::queueAnswer(msgbox::Yes);
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    EXPECT_EQ(Column(ids[0], "GAUGEDIVE"), dao::Variant(-1));
    EXPECT_EQ(Column(ids[0], "DATATYPE"), dao::Variant(16));

    // A downloaded gauge dive keeps the device's mode.
    e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(CurrentDiveID, ids[2]);
    EXPECT_TRUE(e->Gauge_Check()->isChecked());
    MouseClick(e->Normal_Check());
    EXPECT_TRUE(e->Gauge_Check()->isChecked());
    EXPECT_FALSE(e->Normal_Check()->isChecked());
    EXPECT_EQ(DiveFormState, 0);
    EXPECT_EQ(Column(ids[2], "GAUGEDIVE"), dao::Variant(-1));
    EXPECT_EQ(Column(ids[2], "DATATYPE"), dao::Variant(17));
}

// A metric diver's round figures come back as typed, in the editor and in the
// query view's list, which reads the same stored depth.
TEST_F(DiveEditorTest, MetricFiguresTypedByHandReadBackAsTyped)
{
    const auto ids = StartWith({{0, 0, {}}, {0, 0, {}}}, 1, 1);
    ASSERT_EQ(UnitSystem, 0);
    DiveFrm* e = OpenEditor(1);
    ASSERT_NE(e, nullptr);
    struct Case {
        int box;
        const char* typed;
    };
    const Case cases[] = {{3, "20"}, {32, "11"}, {6, "200"}, {7, "50"}, {22, "21.3"}};
    for (const Case& c : cases)
        Type(e->Text3(c.box), QString::fromLatin1(c.typed));
    e->Text3(1)->setFocus();

    msgbox::queueAnswer(msgbox::Yes);
    window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    ShowDive(1);
    e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(e->Text3(c.box)->text(), QString::fromLatin1(c.typed));
    }
    // Whole psi, sixteenths of a foot, and floating columns near the exact figure.
    const Row row = RowOf(ids[1]);
    EXPECT_EQ(row.at("MDEPTH"), dao::Variant(65));
    EXPECT_EQ(row.at("TDEPTH"), dao::Variant(10));
    EXPECT_NEAR(row.at("AVGDEPTH").toDouble(), 36.09, 0.001);
    EXPECT_NEAR(row.at("AVGDEPTH1").toDouble(), 36.09, 0.001);
    EXPECT_EQ(row.at("SPSI").toDouble(), 2901.0);
    EXPECT_EQ(row.at("EPSI").toDouble(), 726.0);
    EXPECT_EQ(row.at("TEMP").toDouble(), 70.4);
    EXPECT_EQ(DiveFormState, 0);

    // The query view's list shows the same depth the Dive view does.
    auto rs = LogDatabase->openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ?"), {ids[1]},
                                         dao::RecordsetType::Snapshot);
    const QStringList cells = querybuild::resultRow(*rs).split(u'\t');
    ASSERT_GT(cells.size(), 7);
    EXPECT_TRUE(cells[5].endsWith(QStringLiteral(" M"))) << cells[5].toStdString();
    EXPECT_EQ(Global_Functions::ParseNumber(cells[5]), 20.0) << cells[5].toStdString();
    EXPECT_EQ(cells[7], QStringLiteral("21 C"));
}

// A water temperature typed in Celsius shows as typed after a save in the
// editor, and in the Location view's minimum, which reads the column the
// editor writes with it. (The editor's box takes no minus sign; a minimum
// below 0 typed in the Location view is read in the editor by the places
// tests.)
TEST_F(DiveEditorTest, AMetricWaterTemperatureReadsBackAsTypedInBothViews)
{
    const auto ids = StartWith({{0, 0, {}}, {0, 0, {}}}, 1, 1);
    ASSERT_EQ(UnitSystem, 0);
    struct Case {
        const char* typed;
        const char* minimum; // the Location view's box
    };
    const Case cases[] = {{"12", "12.0"}, {"19", "19.0"}, {"1", "1.0"},    {"24", "24.0"},
                          {"7", "7.0"},   {"0.5", "0.5"}, {"21.3", "21.3"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DiveFrm* e = OpenEditor(1);
        ASSERT_NE(e, nullptr);
        Type(e->Text3(22), QString::fromLatin1(c.typed));
        e->Text3(1)->setFocus();
        msgbox::queueAnswer(msgbox::Yes);
        window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
        ASSERT_EQ(DiveFormState, 0);
        ShowDive(1);
        e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Text3(22)->text().toStdString(), c.typed);
        EXPECT_EQ(Column(ids[1], "MINIMUM"), Column(ids[1], "TEMP"));

        Click(QStringLiteral("Location"));
        auto* location = dynamic_cast<LocationFrm*>(window->visibleForm());
        ASSERT_NE(location, nullptr);
        EXPECT_EQ(location->Text4[4]->text().toStdString(), c.minimum);
    }
}

namespace {

// The maximum depth of a dive as the query view's list shows it.
QString ListedDepth(long long id)
{
    auto rs = LogDatabase->openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ?"), {id},
                                         dao::RecordsetType::Snapshot);
    return querybuild::resultRow(*rs).split(u'\t').value(5);
}

// The depth line of the dive's text report, written to a file and read back.
QString ReportedDepth(long long id, const QString& file)
{
    {
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        EXPECT_TRUE(DelimiterOption::ExportDiveDetails(double(id), out, QStringLiteral(",")));
    }
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly));
    for (const QString& line : QString::fromUtf8(in.readAll()).split(QStringLiteral("\r\n")))
        if (line.startsWith(Global_Functions::GetText(397)))
            return line;
    return {};
}

} // namespace

// A maximum depth typed in metres reads back as typed in every place that
// shows it: the query list, the printed dives list, the text report and the
// History view's deepest dive, which is the deepest by its sixteenths too.
TEST_F(DiveEditorTest, AMetricMaximumDepthReadsTheSameInEveryView)
{
    const auto ids = StartWith({{0, 0, {}}, {0, 0, {}}}, 1, 1);
    ASSERT_EQ(UnitSystem, 0);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int dive;            // the dive typed into
        const char* typed;   // metres
        const char* reported; // the report's hundredths: a sixteenth of a foot is 0.019 m, so
                              // 31 m is held as the sixteenth nearest it that reads 31.0
        int deepest;          // the dive the History view then names deepest
        const char* shown;    // its depth there
    };
    // 19.9 m and 20 m both hold 65 whole feet: only the sixteenths tell
    // which is deeper.
    const Case cases[] = {{0, "19.9", "19.9 M", 0, "19.9 M"},
                          {1, "20", "20.0 M", 1, "20.0 M"},
                          {0, "31", "31.01 M", 0, "31.0 M"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        DiveFrm* e = OpenEditor(c.dive);
        ASSERT_NE(e, nullptr);
        Type(e->Text3(3), QString::fromLatin1(c.typed));
        e->Text3(1)->setFocus();
        msgbox::queueAnswer(msgbox::Yes);
        window->SmartUI1_ItemClick(c.dive == 0 ? QStringLiteral("LastDive") : QStringLiteral("FirstDive"));
        ASSERT_EQ(DiveFormState, 0);
        const long long id = ids[size_t(c.dive)];
        const QString metres = QString::fromLatin1(c.typed) + (QString::fromLatin1(c.typed).contains(u'.') ? "" : ".0");

        EXPECT_EQ(Global_Functions::ParseNumber(ListedDepth(id)), QString::fromLatin1(c.typed).toDouble())
            << ListedDepth(id).toStdString();
        const QString printed =
            testsupport::printedText(dir.filePath(QStringLiteral("list.pdf")), PrintDivesListModule::PrintDivesList);
        EXPECT_TRUE(printed.contains(QStringLiteral(" ") + metres + QStringLiteral(" M"))) << printed.toStdString();
        const QString reported = ReportedDepth(id, dir.filePath(QStringLiteral("report.txt")));
        EXPECT_TRUE(reported.endsWith(QStringLiteral(" ") + QString::fromLatin1(c.reported))) << reported.toStdString();

        Click(QStringLiteral("History"));
        auto* history = qobject_cast<HistoryFrm*>(window->viewForm(View::History));
        ASSERT_NE(history, nullptr);
        EXPECT_EQ(history->REcordTxt(history::Deepest)->text().trimmed(), QString::fromLatin1(c.shown));
        history->XtremeLink_Click(history::Deepest);
        EXPECT_EQ(CurrentDiveID, ids[size_t(c.deepest)]);

        // The query view's Deepest picks the same dive alone.
        querybuild::Criteria criteria;
        criteria.extreme = querybuild::Extreme::Deepest;
        const querybuild::Query q = querybuild::build(criteria, *LogDatabase);
        auto rs = LogDatabase->openRecordset(q.querySql, dao::RecordsetType::Snapshot);
        std::vector<long long> found;
        for (; !rs->eof(); rs->moveNext())
            found.push_back(rs->value(QStringLiteral("DIVEID")).toLongLong());
        EXPECT_EQ(found, std::vector<long long>({ids[size_t(c.deepest)]}));
    }
}

namespace {

// Add Dive, by hand: the editor shows the new dive, pending.
long long AddManualDive(MDI_MainFrm& window)
{
    testsupport::queueDiveByHand();
    window.SmartUI1_ItemClick(QStringLiteral("AddDive"));
    return NewDivePending ? PendingDiveID : -1;
}

} // namespace

// Exit with a value the editor refuses: the program stays, with the new dive
// still pending; once the value is mended Exit asks about the dive.
TEST_F(DiveEditorTest, ExitWithARefusedValueStaysAndAsksAboutThePendingDive)
{
    const auto ids = StartWith({{0, 0, {}}});
    OpenEditor(0);
    const long long id = AddManualDive(*window);
    ASSERT_GT(id, 0);
    auto* e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    // An entry time the editor refuses, still in its box when Exit is clicked.
    const auto typeTime = [](QLineEdit* box, const QString& digits) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        box->setCursorPosition(0);
        QTest::keyClicks(box, digits);
    };
    typeTime(e->Masked1(1), "2540");
    msgbox::clear();
    EXPECT_FALSE(Ends([&] { window->SmartUI1_ItemClick(QStringLiteral("Exit")); }));
    EXPECT_FALSE(Prompts().contains(T(231)));
    EXPECT_TRUE(Prompts().contains(T(726)));
    EXPECT_TRUE(NewDivePending);
    EXPECT_EQ(CurrentView, View::Dive);
    ASSERT_TRUE(LogDatabase);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("Select count(*) from DIVEDATA")), dao::Variant(2));

    // Mended, Exit asks about the new dive; No takes its row away.
    typeTime(e->Masked1(1), "0830");
    msgbox::clear();
    msgbox::queueAnswer(msgbox::No);   // the new dive
    msgbox::queueAnswer(msgbox::No);   // the backup copy
    EXPECT_TRUE(Ends([&] { window->SmartUI1_ItemClick(QStringLiteral("Exit")); }));
    EXPECT_TRUE(Prompts().contains(T(231)));
    auto db = dao::Database::open(LogFile(QStringLiteral("Diver.kbk")));
    EXPECT_EQ(db->scalar(QStringLiteral("Select count(*) from DIVEDATA")), dao::Variant(1));
    EXPECT_EQ(db->scalar(QStringLiteral("Select DIVEID from DIVEDATA")), dao::Variant(ids[0]));
}

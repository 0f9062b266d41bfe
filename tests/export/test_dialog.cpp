// The export dialog offscreen: its controls, the grid, and the files OK
// writes into Export/TXT.
#include "common/Global_Functions_Models.h"
#include "platform/commandbar/GridList.h"
#include "tests/export/ExportFixture.h"
#include "ui_DelimiterOption.h"

#include <QAction>
#include <QMenu>

using namespace exporttest;

namespace {

class DialogTest : public ExportTest {
protected:
    static QString modelName(int model) { return Global_Functions::GetModelNameById(model); }
    static commandbar::GridList& grid(DelimiterOption& d) { return *d.ui()->NewGrid; }
    // Ticks a row by writing "1" into column 5, the check column, rather than clicking it.
    static void tick(DelimiterOption& d, int row) { grid(d).setCellText(row, 5, "1"); }
};

TEST_F(DialogTest, ControlsAndGrid)
{
    const long long first = addDive({{"LIFETIMEDIVENO", 2},
                                     {"DIVEDATE", "2011/05/09"},
                                     {"DIVETIME", "14:05"},
                                     {"DIVENO", 4},
                                     {"MODELID", 6865},
                                     {"MODELSERNO", 1234}});
    // A Null dive number and serial, and a model the log doesn't know.
    addDive({{"LIFETIMEDIVENO", 1}, {"DIVEDATE", "2011/05/08"}, {"DIVETIME", "09:00"}, {"MODELID", 0}});
    // Both are set before the dialog is built, fixing the settings under which the date and time
    // cells below are expected.
    UnitSystem = 0;
    HourFormat = 0;
    DelimiterOption d;
    EXPECT_EQ(d.windowTitle(), text(308));
    EXPECT_TRUE(d.ui()->FileOpt_0->isChecked());
    EXPECT_TRUE(d.ui()->FileOpt_1->isHidden());
    EXPECT_TRUE(d.ui()->DelimiterOpt_0->isChecked());
    EXPECT_TRUE(d.ui()->Frame2->isEnabled());
    // Building the dialog has already set ExportDelimiter, which SetUp cleared, to ","; Cancel
    // empties it again at the end.
    EXPECT_EQ(ExportDelimiter, ",");
    const auto action = [&](QMenu* m, const char* name) {
        return m->findChild<QAction*>(name);
    };
    ASSERT_NE(action(d.archiveMenu(), "mnuZXU"), nullptr);
    EXPECT_FALSE(action(d.archiveMenu(), "mnuZXU")->isVisible());
    EXPECT_TRUE(action(d.archiveMenu(), "mnuTXT")->isVisible());
    EXPECT_EQ(action(d.archiveMenu(), "mnuTXT")->text(), text(567) + " | *.TXT");
    EXPECT_EQ(action(d.selectMenu(), "mnuAll")->text(), text(658));

    auto& g = grid(d);
    EXPECT_EQ(g.columnKind(5), commandbar::GridList::ColumnKind::Check);
    for (int c = 6; c <= 9; ++c)
        EXPECT_EQ(g.columnWidth(c), 0) << c;
    ASSERT_EQ(g.listCount(), 2);
    // Rows follow DiveListOrder, LIFETIMEDIVENO ASC, so the dive added second is row 0 and its id
    // is expected as first + 1; cells are lifetime number, date as day/month/year, time, dive
    // number (empty when Null), model name (text(633) for a model the log lacks), tick, then dive
    // id, model id and serial in zero-width columns.
    EXPECT_EQ(
        g.list(0),
        QStringList({"1", "08/05/2011", "09:00", "", text(633), "0", QString::number(first + 1), "0", ""}).join('\t'));
    EXPECT_EQ(
        g.list(1),
        QStringList({"2", "09/05/2011", "14:05", "4", modelName(6865), "0", QString::number(first), "6865", "1234"})
            .join('\t'));

    // All and None.
    action(d.selectMenu(), "mnuAll")->trigger();
    EXPECT_EQ(g.cellText(0, 5) + g.cellText(1, 5), "11");
    action(d.selectMenu(), "mnuNone")->trigger();
    EXPECT_EQ(g.cellText(0, 5) + g.cellText(1, 5), "00");

    // The DL7 list holds only the maker's own models; back to Text lists all.
    tick(d, 0);
    d.FileOpt_Click(1);
    EXPECT_FALSE(d.ui()->Frame2->isEnabled());
    ASSERT_EQ(g.listCount(), 1);
    EXPECT_EQ(g.cellText(0, 7), "6865");
    d.FileOpt_Click(0);
    EXPECT_EQ(g.listCount(), 2);
    EXPECT_EQ(g.cellText(0, 5), "0");

    // The archive folder is made and shown in the desktop's file manager.
    action(d.archiveMenu(), "mnuTXT")->trigger();
    EXPECT_TRUE(QDir(paths::exportTxtFolder()).exists());
    ASSERT_EQ(sys::started().size(), 1);
    EXPECT_EQ(sys::started().at(0).program, paths::exportTxtFolder());

    d.Cancel_Click();
    EXPECT_EQ(ExportDelimiter, "");
}

// DiveListOrder names a missing column, so the grid query fails and the dialog opens empty; OK
// still reports the folder, and once the order is valid FileOpt_Click(0) refills the grid with the
// one dive.
TEST_F(DialogTest, AFailingGridQueryLeavesTheDialogUsable)
{
    addDive({{"LIFETIMEDIVENO", 1}, {"DIVEDATE", "2011/05/08"}, {"DIVETIME", "09:00"}, {"MODELID", 6865}});
    DiveListOrder = "NO_SUCH_COLUMN ASC";
    DelimiterOption d;
    EXPECT_EQ(grid(d).listCount(), 0);
    d.OkCmd_Click();
    // With nothing ticked, OK still gives one message: text(207), a line break, text(9300) and the
    // folder in native separators.
    EXPECT_EQ(prompts(), QStringList({text(207) + "\n" + text(9300) + " " + QDir::toNativeSeparators(paths::exportTxtFolder())}));
    DiveListOrder = "LIFETIMEDIVENO ASC";
    d.FileOpt_Click(0);
    EXPECT_EQ(grid(d).listCount(), 1);
}

// File names of one press of OK, by the LTD # cells of the ticked rows.
TEST_F(DialogTest, FileNames)
{
    struct Case {
        const char* name;
        QString owner;
        std::vector<dao::Variant> ltds; // rows in DIVEID order
        QString order;
        std::vector<int> ticked;
        QStringList numbers; // number parts, in the order written
    };
    // Traced: lifetime numbers 7, 7, 7, 8 give 7, 7_1, 7_2 and 8; ticking rows 0 and 2 of 7, 7, 7
    // gives 7 and 7_1, so the suffix counts files written in this press, not grid rows; a Null or
    // zero number is written as 0 and takes _1 even on its first use.
    const std::vector<Case> cases {
        {"repeats in lifetime order",
         "Diver",
         {7, 7, 7, 8},
         "LIFETIMEDIVENO ASC",
         {0, 1, 2, 3},
         {"7", "7_1", "7_2", "8"}},
        {"an unticked row between", "Diver", {7, 7, 7}, "LIFETIMEDIVENO ASC", {0, 2}, {"7", "7_1"}},
        {"repeat out of order", "Diver", {7, 8, 7}, "DIVEID ASC", {0, 1, 2}, {"7", "8", "7_1"}},
        {"an empty number", "Diver", {dao::Variant(), 3}, "DIVEID ASC", {0, 1}, {"0_1", "3"}},
        {"a zero number", "Diver", {0}, "DIVEID ASC", {0}, {"0_1"}},
        {"an owner with a slash", "A/B", {5}, "DIVEID ASC", {0}, {"5"}},
        {"no owner", "", {5}, "DIVEID ASC", {0}, {"5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty DIVEDATA, no export folder and no recorded prompts, since
        // the dialog is rebuilt from the log every time.
        log().execute("DELETE FROM DIVEDATA");
        QDir(paths::exportTxtFolder()).removeRecursively();
        testsupport::clearRecords();
        OwnerName = c.owner;
        DiveListOrder = c.order;
        for (const auto& ltd : c.ltds)
            addDive({{"LIFETIMEDIVENO", ltd},
                     {"DIVEDATE", "2011/05/08"},
                     {"DIVETIME", "09:00"},
                     {"DATATYPE", 0},
                     {"MODELID", 6787},
                     {"MODELSERNO", 1234}});
        // A model name with a slash stays in the folder too.
        log().execute("UPDATE DC_PROPERTIES SET MODELNAME = 'PA/VO' WHERE MODELID = 6787");
        DelimiterOption d;
        for (int row : c.ticked)
            tick(d, row);
        d.OkCmd_Click();
        QStringList expected;
        // The owner goes into the name with '/' turned into '_', so "A/B" gives A_B and an empty
        // owner leaves the name starting with "_".
        const QString owner = QString(c.owner).replace('/', '_');
        for (const QString& n : c.numbers)
            expected << owner + "_" + n + ".PA_VO.1234.TXT";
        expected.sort();
        EXPECT_EQ(exported(paths::exportTxtFolder()), expected);
        // The message says where the files went.
        EXPECT_EQ(prompts(), QStringList({text(207) + "\n" + text(9300) + " " + QDir::toNativeSeparators(paths::exportTxtFolder())}));
        // After a press in which every file was written, every tick is cleared.
        for (int row = 0; row < grid(d).listCount(); ++row)
            EXPECT_EQ(grid(d).cellText(row, 5), "0");
        // Each file holds its own dive.
        for (size_t i = 0; i < c.ticked.size(); ++i) {
            const int row = c.ticked[i];
            QFile f(paths::exportTxtFolder() + "/" + owner + "_" + c.numbers.at(qsizetype(i)) + ".PA_VO.1234.TXT");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Matching each file's first line to the grid's column 0 cell shows which dive it
            // holds, since the number in the file name may carry a suffix.
            EXPECT_TRUE(f.readAll().startsWith((text(375) + ": " + grid(d).cellText(row, 0) + "\r\n").toUtf8()));
        }
    }
}

// A folder with the first file's exact name makes that write fail: the message starts with
// text(9104) and the lifetime number 7 before the folder line, the failed row stays ticked, the
// other dive is written and unticked, and the folder is left in place.
TEST_F(DialogTest, AFileThatCannotBeMadeIsNamedAndStaysTicked)
{
    addDive({{"LIFETIMEDIVENO", 7},
             {"DIVEDATE", "2011/05/08"},
             {"DIVETIME", "09:00"},
             {"DATATYPE", 0},
             {"MODELID", 6787},
             {"MODELSERNO", 1}});
    addDive({{"LIFETIMEDIVENO", 8},
             {"DIVEDATE", "2011/05/09"},
             {"DIVETIME", "09:00"},
             {"DATATYPE", 0},
             {"MODELID", 6787},
             {"MODELSERNO", 1}});
    const QString name = "Diver_7." + Global_Functions::GetModelNameById(6787) + ".1.TXT";
    // A folder in the way of the first file.
    QDir().mkpath(paths::exportTxtFolder() + "/" + name);
    DelimiterOption d;
    d.mnuAll_Click();
    d.OkCmd_Click();
    EXPECT_EQ(prompts(), QStringList({text(9104) + " 7" + "\n" + text(9300) + " " + QDir::toNativeSeparators(paths::exportTxtFolder())}));
    EXPECT_EQ(grid(d).cellText(0, 5), "1");
    EXPECT_EQ(grid(d).cellText(1, 5), "0");
    EXPECT_TRUE(QFileInfo(paths::exportTxtFolder() + "/" + name).isDir());
    EXPECT_EQ(exported(paths::exportTxtFolder()),
              QStringList({"Diver_8." + Global_Functions::GetModelNameById(6787) + ".1.TXT"}));
}

// The exported dive's tank flags and dive type differ from CurrentDive's, and ModelGraphParams
// holds a non-default entry; after OK both globals must be exactly as they were.
TEST_F(DialogTest, TheCurrentDiveIsUnchangedByAnExport)
{
    const long long id = addDive({{"LIFETIMEDIVENO", 1},
                                  {"DIVEDATE", "2011/05/08"},
                                  {"DIVETIME", "09:00"},
                                  {"DATATYPE", 33},
                                  {"MODELID", 6866},
                                  {"TANK1ON", false},
                                  {"TANK2ON", true},
                                  {"TANK3ON", true},
                                  {"RECVON", true}});
    addSamples(id, {{{"BTIME", 0}, {"DEPTH", 0}, {"TANKNO", 2}}});
    CurrentDive.TANK1ON = true;
    CurrentDive.TANK2ON = false;
    CurrentDive.TANK3ON = false;
    CurrentDive.RECVON = false;
    CurrentDive.IsNormalDive = true;
    CurrentDive.IsFreeDive = false;
    CurrentDive.IsGaugeDive = false;
    ModelGraphParams[AscentBarSegments] = 5;
    const auto before = ModelGraphParams;
    DelimiterOption d;
    d.mnuAll_Click();
    d.OkCmd_Click();
    ASSERT_EQ(exported(paths::exportTxtFolder()).size(), 1);
    EXPECT_TRUE(CurrentDive.TANK1ON);
    EXPECT_FALSE(CurrentDive.TANK2ON || CurrentDive.TANK3ON || CurrentDive.RECVON);
    EXPECT_TRUE(CurrentDive.IsNormalDive);
    EXPECT_FALSE(CurrentDive.IsFreeDive || CurrentDive.IsGaugeDive);
    EXPECT_EQ(ModelGraphParams, before);
}

} // namespace

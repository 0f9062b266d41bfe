// The dives list: its layout on the recorder, a long list as a PDF read back,
// and failures.
#include "common/base/Global_Functions_Texts.h"
#include "printing/PrintDivesListModule.h"
#include "printing/ProductLine.h"
#include "tests/printing/PrintingTestSupport.h"

using namespace printtest;
using namespace PrintDivesListModule;

namespace {

// Fixture for the dives list: it builds DIVEDATA rows with fixed defaults and reads back the
// recorded text ops of one printed row, split into its 14 columns by the bounds in ListColX.
class DivesList : public PrintTest {
protected:
    long long dive(int ltdn, testsupport::Values more = {})
    {
        // addDive stores the full default row first, so any column in `more` replaces a default
        // rather than being added beside it.
        const long long id = addDive({{"LIFETIMEDIVENO", ltdn}, {"DIVEDATE", "2008/05/01"}, {"DIVETIME", "13:05"},
                                      {"MODELID", 0}, {"MODELSERNO", 1234}, {"MDEPTH", 100}, {"BTIME", 75},
                                      {"SPSI", 3000}, {"EPSI", 500}, {"SPSI2", 0}, {"EPSI2", 0}, {"SPSI3", 0},
                                      {"EPSI3", 0}, {"STIME", "1:30"}, {"TEMP", 80}, {"DATATYPE", 1}, {"FO2", 0},
                                      {"FO2GAS2", 0}, {"FO2GAS3", 0}, {"GAUGEDIVE", false}, {"DECOMDIVE", 0},
                                      {"VIOLATION", 0}, {"LOCID", 0}, {"SITEID", 0}});
        // A column named twice in `more` is simply set twice, and the last value wins.
        for (const auto& [column, value] : more)
            setValue(id, column, value);
        return id;
    }
    // The texts of one row: those printed at its y, by column.
    std::vector<Op> rowAt(double y, int page = 1)
    {
        std::vector<Op> out;
        const auto all = pages();
        // Pages count from 1 here, so page 1 reads all[0].
        for (const Op& op : all[size_t(page - 1)])
            if (near(op.at.y(), y))
                out.push_back(op);
        return out;
    }
    // The first row of page 1: under the title box of 7-pt lines.
    static double firstRowY()
    {
        // A 7-pt line is 7 * 1.5 / 72 ≈ 0.1458 inches: the point size times 1.5, in inches.
        const double line7 = 7 * 1.5 / 72;
        // 0.375 + 0.4375 + 0.025 + 0.4375 + 0.02 = 1.295 inches: the title's y, three title lines,
        // a gap, three header lines, then the row padding.
        return 0.375 + 3 * line7 + 0.025 + 3 * line7 + 0.02;
    }
    QString cell(const std::vector<Op>& row, int column)
    {
        QString text;
        const double left = ListColX[size_t(column - 1)];
        // Column is 1-based. The left bound is its own start and the right bound is the next
        // column's start; column 14 has no next column, so 99 takes everything to its right.
        const double right = column < 14 ? ListColX[size_t(column)] : 99;
        // The 1e-6 slack keeps a text placed exactly on a column start in that column. Texts are
        // joined in the order they were recorded.
        for (const Op& op : row)
            if (op.at.x() >= left - 1e-6 && op.at.x() < right - 1e-6)
                text += op.text;
        return text;
    }
};

} // namespace

TEST_F(DivesList, HeaderColumnsAndCells)
{
    setOwner("Ann Diver");
    const long long loc = addPlace("LOCATIONS", "LOCID", "LOCATIONNAME", "Blue Hole");
    // Dive 2 is inserted before dive 1, so the printed order (1, then 2) has to come from sorting,
    // not from insertion order.
    dive(2, {{"LOCID", loc}, {"FO2", 32}, {"DECOMDIVE", 0}, {"VIOLATION", 1}});
    dive(1, {{"DATATYPE", 17}, {"DIVETIME", "00:10"}, {"MODELSERNO", dao::Variant()}, {"BTIME", dao::Variant()},
             {"TEMP", dao::Variant()}, {"DECOMDIVE", dao::Variant()}, {"EPSI", 3000}});
    PrintDivesList();

    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
    EXPECT_EQ(rec().ops(Kind::StartDoc)[0].orientation, printer::Landscape);
    const Op* title = textOp("Ann Diver - " + T(227));
    ASSERT_TRUE(title);
    EXPECT_TRUE(near(title->at.x(), 0.125));
    EXPECT_TRUE(near(title->at.y(), 0.375));
    EXPECT_EQ(title->font.size, 7);
    const Op* page = textOp(T(448) + " 1");
    ASSERT_TRUE(page);
    EXPECT_TRUE(near(page->at.x(), 10.25));
    const Op* product = textOp(kProductLine);
    ASSERT_TRUE(product);
    EXPECT_TRUE(near(product->at.x(), 0.125));
    EXPECT_TRUE(near(product->at.y(), 8.25));
    // The product line appears once under the header and once after the last row, hence two.
    EXPECT_EQ(rec().texts().count(kProductLine), 2) << "after the header and after the last row";

    // Column starts follow the printed titles: 7 pt, 0.5 pt per character.
    const double adv = 3.5 / 72;
    EXPECT_TRUE(near(ListColX[0], 0.125));
    // Column 1: " Log" + " " over " no." + "  " -> the wider is 7 characters.
    const QStringList words = T(375).split(' ');
    // A two-word title takes two lines, and the column is as wide as the longer one in characters.
    // For example, a 7-character title whose first word has 3 letters gives max(5, 6) = 6
    // characters, or 6 * 3.5/72 ≈ 0.292 inches, before the 0.075 padding.
    const double w1 = std::max(1 + words[0].size() + 1, 1 + T(375).size() - words[0].size() - 1 + 2) * adv;
    EXPECT_TRUE(near(ListColX[1], 0.125 + w1 + 0.075, 1e-3)) << ListColX[1];
    // The date column is the title's length plus one leading blank plus 9 characters wide, then
    // padded by 0.075.
    EXPECT_TRUE(near(ListColX[2], ListColX[1] + (1 + T(172).size() + 9) * adv + 0.075, 1e-3));

    // Rows start 0.02 under the title box: title y + 3 lines.
    const double line7 = 7 * 1.5 / 72, line6 = 6 * 1.5 / 72;
    const double boxTop = 0.375 + 3 * line7;
    // This is the same 1.295 inches that firstRowY computes, written out step by step.
    const double firstRow = boxTop + 0.025 + 3 * line7 + 0.02;
    const auto row1 = rowAt(firstRow);
    EXPECT_EQ(cell(row1, 1), " 1");
    EXPECT_EQ(cell(row1, 2), " 05/01/2008");
    // Dive 1's time "00:10" prints on the 12-hour clock as 12:10 AM.
    EXPECT_EQ(cell(row1, 3), " 12:10 AM");
    EXPECT_EQ(cell(row1, 4), " " + T(633));
    EXPECT_EQ(cell(row1, 5), " ");
    EXPECT_EQ(cell(row1, 6), " ");
    EXPECT_EQ(cell(row1, 8), " 100 FT");
    // With BTIME null, the bottom-time cell shows only the separator.
    EXPECT_EQ(cell(row1, 9), " :");
    // Dive 1 starts and ends at 3000 psi, and the cell is expected to read N/A.
    EXPECT_EQ(cell(row1, 10), " N/A");
    EXPECT_EQ(cell(row1, 11), " 1:30");
    // A null TEMP leaves only the unit after the blank.
    EXPECT_EQ(cell(row1, 12), "  F");
    EXPECT_EQ(cell(row1, 13), " " + T(330));
    EXPECT_EQ(cell(row1, 14), " ");
    EXPECT_EQ(row1.front().font.size, 6);

    // Row 2 starts one 6-pt line (0.125) plus 0.02 padding below row 1, at 1.44.
    const auto row2 = rowAt(firstRow + line6 + 0.02);
    EXPECT_EQ(cell(row2, 1), " 2");
    EXPECT_EQ(cell(row2, 3), " 01:05 PM");
    EXPECT_EQ(cell(row2, 6), " Blue Hole");
    // BTIME 75 minutes prints as hours:minutes, 01:15.
    EXPECT_EQ(cell(row2, 9), " 01:15");
    // The pressure used is SPSI - EPSI = 3000 - 500 = 2500.
    EXPECT_EQ(cell(row2, 10), " 2500 PSI");
    EXPECT_EQ(cell(row2, 13), " " + T(631) + ", Nitrox");
    EXPECT_EQ(cell(row2, 14), " " + T(425));

    // Each row: 15 vertical rules from the line above to its own bottom line.
    const auto lines = rec().ops(Kind::Line);
    // 15 rules for 14 columns: one at each column edge, both outer edges included. Each runs from
    // the padding above the row to the row's bottom line.
    int rowRules = 0;
    for (const Op& l : lines)
        if (near(l.at.y(), firstRow - 0.02) && near(l.to.y(), firstRow + line6))
            ++rowRules;
    EXPECT_EQ(rowRules, 15);
}

TEST_F(DivesList, MetricCellsModesAndWrappedRows)
{
    // UnitSystem 0 switches the cells to metric units and the 24-hour clock.
    UnitSystem = 0;
    const long long loc = addPlace("LOCATIONS", "LOCID", "LOCATIONNAME",
                                   "A very long location name that wraps over several lines of its column");
    dive(1, {{"MDEPTH", 0}, {"TEMP", 80}, {"FO2GAS2", dao::Variant()}});
    // LOCID is listed twice. Both entries set the same value, so the duplicate changes nothing.
    dive(2, {{"LOCID", loc}, {"DATATYPE", 33}, {"LOCID", loc}});
    dive(3, {{"LOCID", dao::Variant()}, {"SITEID", dao::Variant()}, {"MODELID", dao::Variant()},
             {"DIVEDATE", dao::Variant()}, {"DIVETIME", dao::Variant()}, {"MDEPTH", dao::Variant()}});
    PrintDivesList();
    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
    const double line6 = 6 * 1.5 / 72;
    const double first = firstRowY();
    const auto row1 = rowAt(first);
    EXPECT_EQ(cell(row1, 3), " 13:05");
    EXPECT_EQ(cell(row1, 8), " 0.0 M");
    // The same 2500 psi used as in the imperial test, now printed in bar.
    EXPECT_EQ(cell(row1, 10), " 172.3 BAR");
    // 80 F is (80 - 32) * 5/9 ≈ 26.67 C, printed as 26.6.
    EXPECT_EQ(cell(row1, 12), " 26.6 C");
    EXPECT_EQ(cell(row1, 13), " " + T(631) + ", " + T(627)) << "an unused tank says nothing of the gas";

    // The wrapped row is as tall as its location, so the rows after it move.
    const auto row2 = rowAt(first + line6 + 0.02);
    EXPECT_EQ(cell(row2, 13), " " + T(323));
    int locationLines = 0;
    const auto all = pages();
    for (const Op& op : all[0])
        if (op.at.x() >= ListColX[5] && op.at.x() < ListColX[6] && op.at.y() >= first + line6)
            ++locationLines;
    EXPECT_GT(locationLines, 2);
    // Three unwrapped rows would end at first + 3 * 0.145. The wrapped location pushes ListRowY
    // more than 0.1 past that.
    EXPECT_GT(ListRowY, first + 3 * (line6 + 0.02) + 0.1);
    // ListRowY stands one row step past row 3, so stepping back one row step gives row 3's y.
    const double row3 = ListRowY - line6 - 0.02;
    const auto r3 = rowAt(row3);
    EXPECT_EQ(cell(r3, 2), " ");
    EXPECT_EQ(cell(r3, 4), " ");
    EXPECT_EQ(cell(r3, 8), " 0.0 M");
}

TEST_F(DivesList, PagesChangeAfterTheRowThatPassesEightInches)
{
    // 80 rows at 0.145 each run past 8 inches, which forces at least a second page.
    for (int i = 1; i <= 80; ++i)
        dive(i);
    PrintDivesList();
    const auto p = pages();
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(rec().count(Kind::NewPage), int(p.size()) - 1);
    // Every row of page 1 starts at 8.0 or above it; page 2's titles are
    // 7 pt as page 1's, and its columns stand where page 1's do.
    double lastTop = 0;
    // Row texts are 6 pt. The product line and anything at or below 8.2 are footer text, not rows.
    for (const Op& op : p[0])
        if (op.font.size == 6 && op.text != kProductLine && op.at.y() < 8.2)
            lastTop = std::max(lastTop, op.at.y());
    EXPECT_LE(lastTop, 8.0 + 1e-9);
    // The next row would have started at lastTop + 0.145, which is past 8.0, so the page break
    // came only then.
    EXPECT_GT(lastTop + 6 * 1.5 / 72 + 0.02, 8.0) << "the page changed only once a row passed 8.0";
    const Op* page2 = textOp(T(448) + " 2");
    ASSERT_TRUE(page2);
    EXPECT_EQ(page2->font.size, 7);
    EXPECT_EQ(textOp(T(375).split(' ')[0].prepend(' ') + " ", 2)->font.size, 7);
    // Bold, non-blank title texts with their x positions, per page. Equal lists mean page 2
    // repeats page 1's titles at the same places.
    std::vector<std::pair<QString, double>> titles[2];
    for (size_t i = 0; i < 2; ++i)
        for (const Op& op : p[i])
            if (op.font.bold() && !op.text.trimmed().isEmpty())
                titles[i].emplace_back(op.text, op.at.x());
    EXPECT_FALSE(titles[0].empty());
    EXPECT_EQ(titles[0], titles[1]);
    // Each page ends with the product line.
    for (size_t i = 0; i < p.size(); ++i) {
        bool footer = false;
        for (const Op& op : p[i])
            footer |= op.text == kProductLine;
        EXPECT_TRUE(footer) << "page " << i + 1;
    }

    // When the last row ends the page, no page of header and footer alone follows.
    static const QRegularExpression number(QStringLiteral("^ \\d+$"));
    int firstPageRows = 0;
    // Page 1's rows are counted by their number cell: " digits" in 6 pt at x < 0.2.
    for (const Op& op : p[0])
        firstPageRows += number.match(op.text).hasMatch() && op.font.size == 6 && op.at.x() < 0.2;
    // Keeping only as many dives as fit on page 1 makes the last row end the page exactly.
    // record() then restarts the recording for a second print.
    log().execute("DELETE FROM DIVEDATA WHERE LIFETIMEDIVENO > ?", {firstPageRows});
    record();
    PrintDivesList();
    EXPECT_EQ(pages().size(), 1u);
    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
}

TEST_F(DivesList, EveryDiveOnceInOrderAsPdfWhateverTheMainListShows)
{
    // One transaction for the 300 inserts. They are inserted from 300 down to 1, so the ascending
    // order in the PDF must come from sorting.
    log().execute("BEGIN");
    for (int i = 300; i >= 1; --i)
        dive(i, {{"DIVETIME", QString("%1:%2").arg(i % 24, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'))}});
    log().execute("COMMIT");
    // The main list and its recordset are narrowed to dive 7, yet all 300 dives must print.
    DiveListSql = "Select * from DIVEDATA where LIFETIMEDIVENO = 7";
    DiveListRs = log().openRecordset(DiveListSql);
    const QString pdf = toPdf("list.pdf");
    PrintDivesList();
    const int pages = pdfPages(pdf);
    EXPECT_GE(pages, 5);
    const QString text = pdfText(pdf);
    // Captures the number that starts each line when a 2008 date follows it.
    static const QRegularExpression rowStart(QStringLiteral("^\\s*(\\d+)\\s+\\d\\d/\\d\\d/2008"),
                                             QRegularExpression::MultilineOption);
    QList<int> numbers;
    for (auto it = rowStart.globalMatch(text); it.hasNext();)
        numbers << it.next().captured(1).toInt();
    ASSERT_EQ(numbers.size(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(numbers[i], i + 1);
    // The last page carries its own page number.
    EXPECT_TRUE(pdfText(pdf, pages).contains(T(448) + " " + QString::number(pages)));
}

TEST_F(DivesList, AFailingPrinterEndsTheDocumentOnceAndIsReported)
{
    for (int i = 1; i <= 60; ++i)
        dive(i);
    for (const Kind kind : {Kind::StartDoc, Kind::Text, Kind::Line, Kind::NewPage, Kind::EndDoc}) {
        for (const int nth : {1, 40}) {
            // StartDoc and EndDoc happen once per print, so only the first of each is failed.
            // NewPage is failed only at the first as well.
            if (nth > 1 && (kind == Kind::StartDoc || kind == Kind::NewPage || kind == Kind::EndDoc))
                continue;
            SCOPED_TRACE(testing::Message() << int(kind) << " #" << nth);
            // record() restarts the recording, and failAt makes the nth op of that kind throw.
            record().failAt(kind, nth);
            EXPECT_THROW(PrintDivesList(), printer::PrinterError);
            EXPECT_FALSE(printer::Printer().documentOpen());
            EXPECT_LE(rec().count(Kind::EndDoc), 1);
            // A failure after the document has started still ends it, exactly once. A failing
            // StartDoc or EndDoc may leave no recorded EndDoc at all.
            if (kind != Kind::StartDoc && kind != Kind::EndDoc) {
                EXPECT_EQ(rec().count(Kind::EndDoc), 1);
            }
        }
    }
}

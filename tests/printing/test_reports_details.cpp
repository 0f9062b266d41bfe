// The samples report: columns by kind of dive with every cell under its
// title, the summary, page changes, a PDF read back, and failures.
#include "printing/PrintDetailsModule.h"
#include "printing/PrintDivesListModule.h"
#include "printing/ProductLine.h"
#include "tests/printing/PrintingTestSupport.h"

using namespace printtest;
using namespace PrintDetailsModule;

namespace {

// Each test prints the samples report of CurrentDiveID into the recorder and reads its texts back
// by position.
class Details : public PrintTest {
protected:
    // The dive is inserted with fixed values; more then overwrites columns one by one with
    // setValue. It becomes the dive the report prints.
    long long dive(int model, int datatype, testsupport::Values more = {})
    {
        const long long id =
            addDive({{"LIFETIMEDIVENO", 7}, {"DIVENO", 2}, {"DIVEDATE", "2008/05/01"}, {"DIVETIME", "14:05"},
                     {"MODELID", model}, {"MODELSERNO", 4321}, {"DATATYPE", datatype}, {"MDEPTH", 100},
                     {"TDEPTH", 0}, {"AVGDEPTH", 40}, {"BTIME", 45}, {"STIME", "2:00"}, {"TEMP", 78},
                     {"FO2", 32}, {"FO2GAS2", 50}, {"FO2GAS3", 21}, {"SPSI", 3000}, {"EPSI", 700},
                     {"AIRCONSUMP", 0.5}, {"TANK1ON", true}, {"TANK2ON", true}, {"TANK3ON", false},
                     {"DECOMDIVE", 0}, {"VIOLATION", 0}, {"LOCID", 0}, {"SITEID", 0}, {"FIRMWAREREV", "1A"},
                     {"CUSTDATA2", 773}});
        for (const auto& [column, value] : more)
            setValue(id, column, value);
        CurrentDiveID = int32_t(id);
        return id;
    }
    // Defaults for every sample column. more replaces single entries, so a case names only what
    // differs.
    static Sample sample(int t, int depth, testsupport::Values more = {})
    {
        Sample s{{"BTIME", t},  {"DEPTH", depth}, {"FO2", 0},   {"SWITCHED", 0}, {"TANKNO", 1},
                 {"NEWSPSI", 2500}, {"ATRM", 30}, {"VARI", 18}, {"TLBG", 2},     {"NTIME", 75},
                 {"SDEPTH", 0}, {"TEMP", 78},    {"VSTATUS", 0}, {"LOSTLINK", 0}};
        for (const auto& [column, value] : more)
            s[column] = value;
        return s;
    }
    // The first title line's texts: one per printed column, in order.
    std::vector<Op> titles() const
    {
        std::vector<Op> out;
        const auto all = pages();
        for (const Op& op : all[0])
            if (op.font.bold() && near(op.at.y(), DetailsTableTop + 0.025))
                out.push_back(op);
        return out;
    }
    // The cells of the row printed at y.
    std::vector<Op> row(double y) const
    {
        std::vector<Op> out;
        for (const Op& op : rec().ops(Kind::Text))
            if (near(op.at.y(), y) && !op.font.bold())
                out.push_back(op);
        return out;
    }
    // Table top plus 0.025, plus two 6-point lines at 1.5 spacing (0.125 inch each), plus 0.02:
    // 0.295 below DetailsTableTop.
    double firstRowY() const { return DetailsTableTop + 0.025 + 2 * (6 * 1.5 / 72) + 0.02; }
    // PrintTest::rec is not const, so the const helpers reach it through a const_cast.
    const printer::RecordingBackend& rec() const { return const_cast<Details*>(this)->PrintTest::rec(); }
};

} // namespace

TEST_F(Details, ColumnsByKindOfDiveStandUnderTheirTitles)
{
    struct Case {
        const char* name;
        int model;
        int datatype;
        bool tankPressure;  // DL7 samples carry pressures and temperatures
        std::vector<int> columns;
    } cases[] = {
        {"normal 6865", 6865, 1, false, {1, 2, 3, 4, 5, 10, 11, 12, 13, 15}},
        {"normal 6787", 6787, 1, false, {1, 2, 3, 4, 5, 10, 11, 12, 13, 15}},
        {"normal 6866", 6866, 1, false, {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12, 13, 14, 15}},
        {"normal 6978", 6978, 1, false, {1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 15}},
        {"free 6866", 6866, 33, false, {1, 2, 3, 5, 10, 13, 15}},
        {"gauge 6865", 6865, 17, false, {1, 2, 5, 10, 13, 15}},
        {"gauge 6866: its air-time cell gets its title", 6866, 17, false, {1, 2, 5, 6, 7, 9, 10, 13, 14, 15}},
        {"6776: no ascent-rate title without its cell", 6776, 1, false, {1, 2, 3, 4, 10, 11, 12, 13, 15}},
        {"6777", 6777, 1, false, {1, 2, 3, 4, 10, 11, 12, 13, 15}},
        {"6771: no tank titles without cells", 6771, 1, false, {1, 2, 3, 4, 5, 10, 11, 12, 13, 15}},
        {"DL7 with pressures", 0, 8, true, {1, 2, 4, 6, 7, 12, 13, 15}},
        {"DL7 without", 0, 8, false, {1, 2, 4, 12, 15}},
    };
    // Both tables are emptied each case, so the report sees only this case's dive and its three
    // samples.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log().execute("DELETE FROM DIVEDATA");
        log().execute("DELETE FROM DIVEDETAILS");
        const long long id = dive(c.model, c.datatype);
        // Pressure and temperature cells are only filled when the case expects them: 2500 and 70,
        // or 0 for both. The third sample's TEMP is null.
        const int pressure = c.tankPressure ? 2500 : 0;
        addSamples(id, {sample(0, 10, {{"NEWSPSI", pressure}, {"TEMP", c.tankPressure ? 70 : 0}}),
                        sample(60, 30, {{"NEWSPSI", pressure}, {"TEMP", c.tankPressure ? 70 : 0}}),
                        sample(125, 45, {{"FO2", 12}, {"NEWSPSI", pressure}, {"TEMP", dao::Variant()}})});
        record();
        PrintDetails();
        EXPECT_EQ(rec().count(Kind::EndDoc), 1);
        const auto t = titles();
        // The data type splits into its low four bits and its sixteens. For 17 that gives 1 with
        // the first flag set; for 33, 1 with the second; for 8, 8 with neither.
        const std::vector<int> printed = DetailsColumns(c.model, uint8_t(c.datatype % 16), c.datatype / 16 == 1,
                                                        c.datatype / 16 == 2, c.tankPressure, c.tankPressure);
        EXPECT_EQ(printed, c.columns);
        ASSERT_EQ(t.size(), c.columns.size());
        // The k-th title must stand at the k-th column position, whichever columns the case
        // prints.
        for (size_t k = 0; k < t.size(); ++k)
            EXPECT_TRUE(near(t[k].at.x(), DetailsColX[k])) << "title " << k;
        // Every cell of the second sample row starts at its column's title.
        const double y = firstRowY() + 6 * 1.5 / 72 + 0.02;
        const auto cells = row(y);
        ASSERT_EQ(cells.size(), c.columns.size() - 1) << "one text per cell; this row's status is empty";
        for (size_t k = 0; k < cells.size(); ++k)
            EXPECT_TRUE(near(cells[k].at.x(), DetailsColX[k])) << "cell " << k << " " << cells[k].text.toStdString();
    }
}

TEST_F(Details, SummaryAndCellValues)
{
    setOwner("Ann Diver");
    // Set to 1, so the date line expected below prints "02:05 PM".
    HourFormat = 1;
    const long long id = dive(6866, 1, {{"TID2", 1234}});
    log().execute("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS) VALUES (?, 0)", {id});
    addSamples(id, {sample(0, 0, {{"SWITCHED", 1}}),
                    sample(125, 45, {{"FO2", 12}}),
                    sample(3599, 99, {{"TANKNO", 2}, {"SDEPTH", 20}, {"NTIME", 3}, {"LOSTLINK", 1}}),
                    sample(3599, 101, {{"SWITCHED", 1}, {"TANKNO", 2}}),
                    sample(3000, 10),
                    sample(3600, 200, {{"TANKNO", 3}})});
    // The main list stands on another dive: the report still prints this one.
    const long long other = addDive({{"LIFETIMEDIVENO", 99}, {"MODELID", 6787}, {"DATATYPE", 1}});
    // DiveListRs is opened on the other dive. The report must still print CurrentDiveID.
    DiveListRs = log().openRecordset("Select * from DIVEDATA where DIVEID = " + QString::number(other));
    // Set to the other dive's model, so the check below shows PrintDetails reloading the model
    // from the printed dive.
    CurrentDive.CurrentModelID = 6787;
    PrintDetails();
    EXPECT_EQ(CurrentDive.CurrentModelID, 6866);
    EXPECT_FLOAT_EQ(CurrentDive.AIRCONSUMP, 0.5f);
    const QStringList texts = rec().texts();
    for (const QString& expected :
         {QString("Ann Diver"), QString(" 7"), QString("05/01/2008, 02:05 PM"), QString(" 2"),
          QString("45 ") + T(409), QString("100.0 FT"), QString("40.0 FT"), QString("78 F"), T(435), T(424), T(451),
          QString("1A.03"), QString("32%"), QString("50%"), QString("21%"), QString("3000 PSI"), QString("700 PSI"),
          QString("0.5 FT³/Min"), QString("001234"), T(628) + " 2:"})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
    EXPECT_TRUE(texts.contains(T(451) + ":"));
    // The other dive's number must not be printed.
    EXPECT_FALSE(texts.contains(" 99"));

    // Rows: the leading switch is skipped, 3000 s after 3599 s is left out.
    const double pitch = 6 * 1.5 / 72 + 0.02;
    const auto r1 = row(firstRowY());
    ASSERT_EQ(r1.size(), 13u) << "the status is empty";
    EXPECT_EQ(r1[0].text, "00:02");
    EXPECT_EQ(r1[1].text, "46 FT");
    EXPECT_EQ(r1[3].text, "0.76\t") << "(45.75 + 33) * 32 / 33 / 100";
    EXPECT_EQ(r1[6].text, "2500 PSI");
    EXPECT_EQ(r1[7].text, "4:46") << "tank 1 transmitting: 30 + 1 * 256 seconds";
    EXPECT_EQ(r1[8].text, "1:15");
    EXPECT_EQ(r1[9].text, "0:00");
    EXPECT_EQ(r1[10].text, "0 FT");
    EXPECT_EQ(r1[12].text, T(380));
    // The sample at 3599 s prints as 00:59.
    const auto r2 = row(firstRowY() + pitch);
    EXPECT_EQ(r2[0].text, "00:59");
    EXPECT_EQ(r2[3].text, "2.00\t") << "tank 2 breathes gas 2, 50 %";
    EXPECT_EQ(r2[8].text, "0:00");
    EXPECT_EQ(r2[9].text, "0:03");
    EXPECT_EQ(r2[10].text, "20 FT");
    EXPECT_EQ(r2[12].text, T(388));
    EXPECT_EQ(r2[13].text, T(178));
    const auto r3 = row(firstRowY() + 2 * pitch);
    // The sample at 3599 s, depth 101, shows 100 because the dive's MDEPTH is 100.
    EXPECT_EQ(r3[1].text, "100 FT") << "capped at the dive's maximum depth";
    // The last cell is the switch text for this sample, which moves from tank 1 to 2.
    EXPECT_EQ(r3.back().text, T(553) + " 1 " + T(554) + " 2");
    // The 3600 s sample, after 3000 s was left out.
    const auto r4 = row(firstRowY() + 3 * pitch);
    EXPECT_EQ(r4[0].text, "01:00");
    EXPECT_EQ(r4[7].text, T(633)) << "tank 3's transmitter is off";
    // Nothing stands a row below the fourth, so only four samples printed rows.
    EXPECT_TRUE(row(firstRowY() + 4 * pitch).empty());
}

// A summary value too wide for its room prints smaller, half a point at a
// time, on its label's baseline; one too wide even at 5 points is cut with an
// ellipsis. Neither passes the rule beside it, and the rows below keep to
// their labels.
TEST_F(Details, LongValuesPrintSmallerOrCutInsideTheirRoom)
{
    // The recorder's letters advance half their size: at 6 points the room
    // (1.9 to 2.8125 inches) takes 21 of them, at 5.5 points 23, at 5 26.
    const struct {
        const char* owner;
        double points;
        bool cut;
    } cases[] = {
        {"Annabel Worthington-Fox", 5.5, false},
        {"Maximilian Alexander Worthington", 5, true},
    };
    // Each case gets a new recorder, a clear DIVEDATA table and its own owner name.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        record();
        log().execute("DELETE FROM DIVEDATA");
        setOwner(QString::fromLatin1(c.owner));
        dive(6866, 1);
        PrintDetails();
        const Op* label = textOp(T(226) + ":");
        ASSERT_NE(label, nullptr);
        const std::vector<Op> texts = rec().ops(Kind::Text);
        const Op* value = nullptr;
        // The last text at x 1.9 within 0.05 below the label's y is taken as the value.
        for (const Op& op : texts)
            if (near(op.at.x(), 1.9) && op.at.y() >= label->at.y() && op.at.y() < label->at.y() + 0.05)
                value = &op;
        ASSERT_NE(value, nullptr);
        EXPECT_DOUBLE_EQ(value->font.size, c.points);
        if (c.cut) {
            EXPECT_TRUE(value->text.endsWith(QChar(0x2026))) << value->text.toStdString();
            EXPECT_TRUE(QString::fromLatin1(c.owner).startsWith(value->text.chopped(1))) << value->text.toStdString();
            // More than 20 characters shows the cut happened at 5 points, where more fit than at
            // 6.
            EXPECT_GT(value->text.size(), 20);
        } else {
            EXPECT_EQ(value->text, QString::fromLatin1(c.owner));
        }
        // The text's right edge at the recorder's half-size advance. For the 23 characters at 5.5
        // points: 1.9 + 23 × 5.5 × 0.5 / 72 ≈ 2.778, inside 2.8125.
        EXPECT_LE(value->at.x() + value->text.size() * c.points * 0.5 / 72, 2.8125 + 1e-9);
        // Lowered onto the label's baseline, within the label's line.
        EXPECT_GT(value->at.y(), label->at.y());
        // Below the label's y by less than half of a 0.125-inch line: under 0.0625.
        EXPECT_LT(value->at.y(), label->at.y() + 6 * 1.5 / 72 / 2);
        // The model's line stands on its own label's line, at the report's size.
        const Op* modelLabel = textOp(T(451) + ":");
        ASSERT_NE(modelLabel, nullptr);
        bool modelSeen = false;
        for (const Op& op : texts)
            if (near(op.at.x(), 1.9) && near(op.at.y(), modelLabel->at.y())) {
                modelSeen = true;
                EXPECT_DOUBLE_EQ(op.font.size, 6);
            }
        EXPECT_TRUE(modelSeen);
    }

    // On paper, in the report's real font: the ellipsis is printed as one.
    const QString pdf = toPdf("long.pdf");
    PrintDetails();
    const QString text = pdfText(pdf, 1);
    EXPECT_TRUE(text.contains(QStringLiteral("Maximilian")));
    EXPECT_TRUE(text.contains(QChar(0x2026))) << text.toStdString();
    // Checks the ellipsis is not three periods.
    EXPECT_FALSE(text.contains(QStringLiteral("..."))) << text.toStdString();
}

TEST_F(Details, NullsPrintEmptyCellsAndTheStatusLineStaysEmptyForOddFlags)
{
    // UnitSystem 0, so depths print in metres, as "--- M" below expects.
    UnitSystem = 0;
    const long long id = dive(6866, 1, {{"DECOMDIVE", 2}, {"FIRMWAREREV", dao::Variant()}, {"TEMP", dao::Variant()},
                                         {"AIRCONSUMP", dao::Variant()}, {"DIVENO", dao::Variant()},
                                         {"BTIME", dao::Variant()}, {"DIVEDATE", dao::Variant()},
                                         {"LOCID", dao::Variant()}, {"MDEPTH", dao::Variant()}});
    // Every column of this sample is null, so its row must print with no values.
    Sample empty;
    for (const char* column : {"BTIME", "DEPTH", "FO2", "SWITCHED", "TANKNO", "NEWSPSI", "ATRM", "VARI", "TLBG",
                               "NTIME", "SDEPTH", "TEMP", "VSTATUS", "LOSTLINK"})
        empty[column] = dao::Variant();
    addSamples(id, {sample(60, 30), empty, sample(120, 33)});
    // The model is nulled only after the samples are stored.
    setValue(id, "MODELID", dao::Variant());
    PrintDetails();
    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
    const QStringList texts = rec().texts();
    EXPECT_TRUE(texts.contains("--- M"));
    EXPECT_FALSE(texts.contains(" C")) << "a temperature the dive lacks prints no lone unit";
    // The status label line has its value line, empty: the 17 labels and the
    // values below them stay on the same lines.
    const Op* status = textOp(T(218) + ":");
    ASSERT_TRUE(status);
    // Any text at the value column on the status line's y fails the test.
    for (const Op& op : rec().ops(Kind::Text))
        if (near(op.at.x(), 1.9) && near(op.at.y(), status->at.y()))
            ADD_FAILURE() << "status printed: " << op.text.toStdString();
    const Op* site = textOp(T(217) + ":");
    ASSERT_TRUE(site);
    // The site label must stand below the status label, so the empty status line still takes its
    // place.
    EXPECT_GT(site->at.y(), status->at.y());
    // Three rows; the empty sample's cells are empty.
    const double pitch = 6 * 1.5 / 72 + 0.02;
    // The 60 s sample prints 00:01 and the 120 s one 00:02, two pitches down. The empty sample's
    // row lies between them.
    EXPECT_EQ(row(firstRowY())[0].text, "00:01");
    EXPECT_EQ(row(firstRowY() + 2 * pitch)[0].text, "00:02");
}

TEST_F(Details, PagesChangeAfterTheRowThatPassesEightInches)
{
    const long long id = dive(6865, 1);
    std::vector<Sample> samples;
    // 120 samples, 20 s apart, at a depth of 30.
    for (int i = 0; i < 120; ++i)
        samples.push_back(sample(i * 20, 30));
    addSamples(id, samples);
    PrintDetails();
    const auto p = pages();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
    int rows = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        SCOPED_TRACE(i + 1);
        bool numbered = false;
        for (const Op& op : p[i]) {
            // The page's number is looked for at x 10.25, counted from 1.
            numbered |= op.text == T(448) + " " + QString::number(i + 1) && near(op.at.x(), 10.25);
            // A row is counted as a non-bold time, with its colon, in the first column below y
            // 0.5.
            if (!op.font.bold() && near(op.at.x(), DetailsColX[0]) && op.text.contains(':') && op.at.y() > 0.5)
                ++rows;
        }
        EXPECT_TRUE(numbered);
        // Every page, the first included, opens with the same text.
        EXPECT_EQ(p[i].front().text, T(205));
    }
    EXPECT_EQ(rows, 120);
    EXPECT_EQ(rec().texts().count(T(226) + ":"), 1) << "the summary only on page 1";

    // When the last sample fills page 1, no page of titles and footer alone follows.
    int firstPageRows = 0;
    for (const Op& op : p[0])
        if (!op.font.bold() && near(op.at.x(), DetailsColX[0]) && op.text.contains(':') && op.at.y() > 0.5)
            ++firstPageRows;
    log().execute("DELETE FROM DIVEDETAILS");
    // Only as many samples as fit on page 1 are stored again, after DIVEDETAILS is cleared.
    samples.resize(size_t(firstPageRows));
    addSamples(id, samples);
    record();
    PrintDetails();
    // One page: no page follows with only titles and a footer.
    EXPECT_EQ(pages().size(), 1u);
    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
    EXPECT_EQ(rec().texts().count(T(448) + " 2"), 0);
}

TEST_F(Details, PdfPagesAndFailures)
{
    const long long id = dive(6866, 1);
    std::vector<Sample> samples;
    // 100 samples, 30 s apart. The last, at 2970 s, prints as 00:49 on the last page.
    for (int i = 0; i < 100; ++i)
        samples.push_back(sample(i * 30, 30 + i % 7));
    addSamples(id, samples);
    const QString pdf = toPdf("details.pdf");
    PrintDetails();
    const int pages = pdfPages(pdf);
    EXPECT_GE(pages, 2);
    const QString first = pdfText(pdf, 1);
    EXPECT_TRUE(first.contains(T(205)));
    EXPECT_TRUE(first.contains("00:00"));
    EXPECT_TRUE(pdfText(pdf, pages).contains(T(448) + " " + QString::number(pages)));
    EXPECT_TRUE(pdfText(pdf, pages).contains("00:49"));

    // Each kind of printer op is made to fail once: Text and Line at their 120th call, the others
    // at their first. Each time the report throws PrinterError, leaves no document open and ends
    // the document at most once.
    for (const Kind kind : {Kind::StartDoc, Kind::Text, Kind::Line, Kind::NewPage, Kind::EndDoc}) {
        SCOPED_TRACE(int(kind));
        record().failAt(kind, kind == Kind::Text || kind == Kind::Line ? 120 : 1);
        EXPECT_THROW(PrintDetails(), printer::PrinterError);
        EXPECT_FALSE(printer::Printer().documentOpen());
        EXPECT_LE(rec().count(Kind::EndDoc), 1);
    }
    // A dive that is no longer in the log is reported, with nothing open.
    record();
    // No dive with this id was added, so loading it fails with DaoError and no document is left
    // open.
    CurrentDiveID = 424242;
    EXPECT_THROW(PrintDetails(), dao::DaoError);
    EXPECT_FALSE(printer::Printer().documentOpen());
}

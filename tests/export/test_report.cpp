// The text report of one dive, written into a buffer and read back line by
// line, with "." and "," as the regional decimal separator.
#include "common/Global_Functions_Models.h"
#include "tests/export/ExportFixture.h"

#include <QRegularExpression>

using namespace exporttest;

namespace {

// A row of 79 dashes. The report writes it above and below the "Dive profile samples" title, so a
// dive with no sample section, like the manual dive below, has none.
const QString kRuler(79, '-');

// Every helper is static, so the lambda in ThreeTanks and the tests can call them without a
// fixture instance.
class ReportTest : public ExportTest {
protected:
    // The expected "Model:" line is built from the same lookup by id, so the tests follow the
    // catalogue's name for a model instead of a hard-coded one.
    static QString model(int id) { return Global_Functions::GetModelNameById(id); }

    // A downloaded dive with every value the header shows, columns the test
    // does not set left Null.
    static long long imperialNitroxDive(int modelId = 6865)
    {
        // The values are imperial: feet, Fahrenheit and PSI. The metric test expects 100 ft as
        // "30,47 M", 78 F as "25,5 C" and 3000 PSI as "206,8 BAR". N3 to N10 and STIME are Null,
        // and each gives a label with nothing after it.
        const long long id = addDive({{"LIFETIMEDIVENO", 7},
                                      {"MODELID", modelId},
                                      {"MODELSERNO", 1234},
                                      {"DIVENO", 3},
                                      {"DIVEDATE", "2011/05/09"},
                                      {"DIVETIME", "14:05"},
                                      {"DATATYPE", 1},
                                      {"STIME", dao::Variant()},
                                      {"MDEPTH", 100},
                                      {"TDEPTH", 0},
                                      {"BTIME", 45},
                                      {"TEMP", 78},
                                      {"SPSI", 3000},
                                      {"EPSI", 500},
                                      {"WORKINGPSI", 3000},
                                      {"CYLINDERSIZE", 80},
                                      {"AVGDEPTH", 60},
                                      {"AIRCONSUMP", 0.525687},
                                      {"FO2", 32},
                                      {"N1", 5},
                                      {"N2", 0.5},
                                      {"N3", dao::Variant()},
                                      {"N4", dao::Variant()},
                                      {"N5", dao::Variant()},
                                      {"N6", dao::Variant()},
                                      {"N7", dao::Variant()},
                                      {"N8", dao::Variant()},
                                      {"N9", dao::Variant()},
                                      {"N10", dao::Variant()},
                                      {"OTUD", 12},
                                      {"OTUS", dao::Variant()},
                                      {"SNAPSHOT", 0}});
        // The samples are added with the later BTIME first, and the expected rows keep that order:
        // 3725 s prints as 01:02:05 above 3600 s as 01:00:00. The second sample's Null TLBG, O2BG
        // and TEMP give empty cells.
        addSamples(id,
                   {{{"BTIME", 3725},
                     {"DEPTH", 33},
                     {"FO2", 8},
                     {"TLBG", 2},
                     {"O2BG", 1},
                     {"VARI", 1},
                     {"ATRM", 3},
                     {"SDEPTH", 0},
                     {"NTIME", 75},
                     {"TEMP", 78},
                     {"VSTATUS", 2},
                     {"TANKNO", 1},
                     {"NEWSPSI", 2900}},
                    {{"BTIME", 3600},
                     {"DEPTH", 66},
                     {"FO2", 32},
                     {"SWITCHED", true},
                     {"VARI", 2},
                     {"ATRM", 0},
                     {"SDEPTH", 10},
                     {"NTIME", 3},
                     {"TLBG", dao::Variant()},
                     {"O2BG", dao::Variant()},
                     {"TEMP", dao::Variant()}}});
        return id;
    }

    // These are the 15 sample-table column names in report order. The tests address cells by
    // index: 0 Time, 4 ascent rate, 5 air time, 10 PO2, 11 Tank, 12 Pressure, 13 Link. Joined with
    // the delimiter, the list must equal the report's header line exactly.
    static QStringList headerRow(bool feet)
    {
        return {"Time",
                feet ? "Depth(FT)" : "Depth(M)",
                "Tissue bar",
                "Oxygen bar",
                feet ? "Ascent rate(FPM)" : "Ascent rate(MPM)",
                "Air time",
                "No-deco time",
                "Deco Time",
                feet ? "Stop Depth(FT)" : "Stop Depth(M)",
                feet ? "Temperature(F)" : "Temperature(C)",
                "PO2",
                "Tank",
                feet ? "Pressure(PSI)" : "Pressure(BAR)",
                "Link",
                "Dive status"};
    }

    // The cells of the first sample row of a report.
    static QStringList firstRow(const QStringList& lines, const QString& delimiter = ",")
    {
        // It looks for the feet header first and then the metres one. If neither is found, header
        // is -1.
        const int header = lines.indexOf(headerRow(true).join(delimiter)) >= 0
            ? lines.indexOf(headerRow(true).join(delimiter))
            : lines.indexOf(headerRow(false).join(delimiter));
        // With no header, or a header on the last line, it returns an empty list. The callers'
        // size-15 ASSERT then fails instead of reading past the end.
        if (header < 0 || header + 1 >= lines.size())
            return {};
        // This is a plain split. A comma decimal like "25,5" would become two cells, so only
        // dot-decimal reports are read through it.
        return lines.at(header + 1).split(delimiter);
    }
};

TEST_F(ReportTest, AnImperialDiveLineByLine)
{
    // The dive computer kept feet while the display shows metres: the report
    // follows the dive, the date order the display.
    UnitSystem = 0;
    // The same imperial dive with its units set to feet. The date comes out as "09/05/2011" under
    // UnitSystem 0, but as "05/09/2011" under UnitSystem 1 in the next test.
    const long long id = imperialNitroxDive();
    setDiveUnits(id, 0);
    // This is the whole report in order: the dive header, a blank line, the tank block, N1 to N10,
    // OTU, sample rate and status. Then come a single-space line, ruler, title, ruler, column
    // header, one row per sample, and a closing single-space line.
    QStringList expected {
        "Log no.: 7",
        "Model: " + model(6865),
        "Serial number: 1234",
        "Dive: 3",
        "Dive date: 09/05/2011",
        "Time: 14:05",
        "Dive Mode: Normal",
        "Surface interval: ",
        "Max. depth: 100.0 FT",
        "Dive Time: 45 min.",
        "Temperature: 78 F",
        "",
        "Cylinder size: ",
        "Working pressure: ",
        "Start pressure: 3000 PSI",
        "End pressure: 500 PSI",
        "Air use: 0.526 FT³/Min",
        "FO2: 32%",
        "N1: 5",
        "N2: 0.5",
    };
    // Each Null N3..N10 still writes its "Nn: " line.
    for (int n = 3; n <= 10; ++n)
        expected << QString("N%1: ").arg(n);
    // In the first row, VARI 1 at 33 ft gives "(11-25)". VARI 2 at 66 ft, past 60, gives
    // "(51-60)", as in the band table below. PO2 0.64 and 0.96 match 0.32 × 2 and 0.32 × 3, the
    // dive's 32% at 33 and 66 ft. NTIME 75 shows as 01:15 under No-deco time. NTIME 3 shows as
    // 00:03 under Deco Time in the row with SDEPTH 10. VSTATUS 2 reads "Violation".
    expected << "OTUD: 12"
             << "OTUS: "
             << "Sample Rate: 2 sec"
             << "Status: Dive computer"
             << " " << kRuler << "Dive profile samples" << kRuler << headerRow(true).join(',')
             << "01:02:05,33.5,2,1,(11-25),11 - 15,01:15,0:00,0,78,0.64,N/A,N/A,N/A,Violation"
             << "01:00:00,66,,,(51-60),0,0:00,00:03,10,,0.96,N/A,N/A,N/A,"
             << " ";
    EXPECT_EQ(report(id), expected);
}

TEST_F(ReportTest, AMetricDiveWithCommaAsDecimalSeparator)
{
    // This sets the process-wide default locale, so every number the report formats uses "," as
    // its decimal mark.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    UnitSystem = 1;
    const long long id = imperialNitroxDive();
    // Units 1 turns the stored feet, Fahrenheit and PSI into metres, Celsius and bar in the header
    // and in the cells.
    setDiveUnits(id, 1);
    const QStringList lines = report(id);
    for (const char* line :
         {"Dive date: 05/09/2011", "Max. depth: 30,47 M", "Temperature: 25,5 C", "Start pressure: 206,8 BAR",
          "End pressure: 34,4 BAR", "Air use: 14,886 L/Min", "N2: 0,5", "N1: 5"})
        EXPECT_TRUE(lines.contains(line)) << line << " in " << lines.join(" | ").toStdString();
    // The catalogue's cylinder once, not again as the stored size in litres.
    EXPECT_EQ(lines.filter(QRegularExpression("^Cylinder size: ")).size(), 1);
    EXPECT_EQ(lines.filter(QRegularExpression("^Working pressure: ")).size(), 1);
    // This finds the air-use line by its label, because its number depends on the metric
    // conversion of the stored rate.
    const auto sac = std::find_if(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith("Air use: "); });
    ASSERT_NE(sac, lines.end());
    EXPECT_TRUE(sac->endsWith(" L/Min"));
    EXPECT_TRUE(sac->contains(',')) << sac->toStdString();
    EXPECT_TRUE(lines.contains(headerRow(false).join(',')));
    // Cells keep the comma as decimal separator; the delimiter is the same
    // character, as the diver picked it.
    EXPECT_TRUE(lines.contains("01:02:05,10,2,2,1,(3-7.5),11 - 15,01:15,0:00,0,25,5,0,64,N/A,N/A,N/A,Violation"));
    // 66 ft becomes "20,1", and PO2 0,96 also turns into two comma-separated cells. That is why
    // whole lines are compared here instead of firstRow cells. VARI 2 at that depth gives the
    // metric band "(15-18)".
    EXPECT_TRUE(lines.contains("01:00:00,20,1,,,(15-18),0,0:00,00:03,3,,0,96,N/A,N/A,N/A,"));

    // MDEPTH 1 has no whole metre.
    log().execute("UPDATE DIVEDATA SET MDEPTH = 1 WHERE DIVEID = ?", {id});
    // 1 ft × 0.3048 = 0.3048 m prints as "0,3", one decimal, where 100 ft gave two decimals as
    // "30,47".
    EXPECT_TRUE(report(id).contains("Max. depth: 0,3 M"));
}

TEST_F(ReportTest, GaugeDive)
{
    // DATATYPE 17 makes the report say "Dive Mode: Gauge".
    const long long id = addDive({{"LIFETIMEDIVENO", 1},
                                  {"MODELID", 6865},
                                  {"DATATYPE", 17},
                                  {"FO2", 32},
                                  {"DIVEDATE", "2011/05/09"},
                                  {"DIVETIME", "09:00"}});
    setDiveUnits(id, 0);
    addSamples(id,
               {{{"BTIME", 59}, {"DEPTH", 10}, {"TLBG", 2}, {"O2BG", 2}, {"SDEPTH", 10}, {"NTIME", 3}, {"TEMP", 70}}});
    const QStringList lines = report(id);
    EXPECT_TRUE(lines.contains("Dive Mode: Gauge"));
    EXPECT_TRUE(lines.contains("Status: Dive computer"));
    const QStringList row = firstRow(lines);
    ASSERT_EQ(row.size(), 15);
    EXPECT_EQ(row.at(0), "00:00:59");
    // Columns 2, 3, 6, 7 and 8 are tissue bar, oxygen bar, no-deco time, deco time and stop depth.
    // For a gauge dive they read N/A even though the sample sets TLBG, O2BG, NTIME and SDEPTH.
    for (int c : {2, 3, 6, 7, 8})
        EXPECT_EQ(row.at(c), "N/A") << c;
    // The PO2 cell holds a single space, not an empty string.
    EXPECT_EQ(row.at(10), " ");
}

TEST_F(ReportTest, FreeDiveOfAnAirIntegratedModel)
{
    // For this downloaded free dive, BTIME 2 and CUSTDATA3 15 give "135 sec", which is 2 × 60 +
    // 15.
    const long long id = addDive({{"LIFETIMEDIVENO", 1},
                                  {"MODELID", 6979},
                                  {"DATATYPE", 33},
                                  {"BTIME", 2},
                                  {"CUSTDATA3", 15},
                                  {"FO2", 32},
                                  {"TANK1ON", true},
                                  {"RECVON", true},
                                  {"DIVEDATE", "2011/05/09"},
                                  {"DIVETIME", "09:00"}});
    setDiveUnits(id, 0);
    addSamples(id, {{{"BTIME", 1}, {"DEPTH", 10}, {"TANKNO", 1}, {"LOSTLINK", false}}});
    const QStringList lines = report(id);
    EXPECT_TRUE(lines.contains("Dive Mode: Free dive"));
    EXPECT_TRUE(lines.contains("Dive Time: 135 sec"));
    const QStringList row = firstRow(lines);
    ASSERT_EQ(row.size(), 15);
    // The Link cell reads N/A even though TANK1ON, RECVON and LOSTLINK are set as for a linked
    // tank.
    EXPECT_EQ(row.at(13), "N/A");
    EXPECT_EQ(row.at(10), " ");
    // A free dive entered by hand gives its minutes.
    log().execute("UPDATE DIVEDATA SET DATATYPE = 32 WHERE DIVEID = ?", {id});
    // With DATATYPE 32, the same BTIME 2 is shown as minutes and CUSTDATA3 is not added.
    EXPECT_TRUE(report(id).contains("Dive Time: 2 min."));
}

TEST_F(ReportTest, ThreeTanks)
{
    // Builds a model 6866 dive. Tank 2 is switched on or off by the argument, and its only sample
    // names tank 2.
    const auto dive = [](bool tank2On) {
        const long long id = addDive({{"LIFETIMEDIVENO", 1},
                                      {"MODELID", 6866},
                                      {"DATATYPE", 1},
                                      {"FO2", 32},
                                      {"FO2GAS2", 50},
                                      {"FO2GAS3", 20},
                                      {"TANK1ON", true},
                                      {"TANK2ON", tank2On},
                                      {"TANK3ON", false},
                                      {"RECVON", true},
                                      {"TID2", 4242},
                                      {"SPSI2", 3000},
                                      {"EPSI2", 1000},
                                      {"WORKINGPSI2", 3000},
                                      {"CYLINDERSIZE2", 80},
                                      {"BTIME2", 1800},
                                      {"AVGDEPTH2", 33},
                                      {"AIRCONSUMP2", 0.8888889},
                                      {"DIVEDATE", "2011/05/09"},
                                      {"DIVETIME", "09:00"}});
        setDiveUnits(id, 0);
        addSamples(id,
                   {{{"BTIME", 120},
                     {"DEPTH", 33},
                     {"TANKNO", 2},
                     {"VARI", 18},
                     {"ATRM", 44},
                     {"NEWSPSI", 2000},
                     {"LOSTLINK", false}}});
        return id;
    };
    // Each tank block starts with a "Tank n" line followed by a 19-dash rule. The check reads ten
    // lines from "Tank 2", ending at the blank line after its FO2.
    const QStringList lines = report(dive(true));
    const int tank2 = lines.indexOf("Tank 2");
    ASSERT_GE(tank2, 0);
    EXPECT_GE(lines.indexOf("Tank 1"), 0);
    EXPECT_GE(lines.indexOf("Tank 3"), 0);
    // 33 x (3000 - 1000) x 80 / (3000 x 66 x 30)
    EXPECT_EQ(
        lines.mid(tank2, 10),
        QStringList({"Tank 2", "-------------------", "Cylinder size: ", "Working pressure: ", "Transmitter ID: 004242",
                     "Start pressure: 3000 PSI", "End pressure: 1000 PSI", "Air use: 0.889 FT³/Min", "FO2: 50%", ""}));
    EXPECT_TRUE(lines.contains("FO2: " + text(627)));
    QStringList row = firstRow(lines);
    ASSERT_EQ(row.size(), 15);
    // Cells 4 to 13 of the tank-2 sample. PO2 "1.00" matches tank 2's 50% at 33 ft, which is 0.5 ×
    // 2. NEWSPSI 2000 appears as the pressure.
    EXPECT_EQ(row.at(4), "(26-30)");
    EXPECT_EQ(row.at(5), "05:00");
    EXPECT_EQ(row.at(10), "1.00");
    EXPECT_EQ(row.at(11), "2");
    EXPECT_EQ(row.at(12), "2000");
    EXPECT_EQ(row.at(13), "Linked");

    // With tank 2 off, air time, tank, pressure and link all read N/A, though the sample still
    // names tank 2.
    row = firstRow(report(dive(false)));
    ASSERT_EQ(row.size(), 15);
    for (int c : {5, 11, 12, 13})
        EXPECT_EQ(row.at(c), "N/A") << c;
}

TEST_F(ReportTest, ManualDive)
{
    UnitSystem = 1;
    // MODELID 0 and DATATYPE 0 describe a dive entered by hand. It gets no setDiveUnits and no
    // samples.
    const long long id = addDive({{"LIFETIMEDIVENO", 4},
                                  {"MODELID", 0},
                                  {"DATATYPE", 0},
                                  {"SPSI", 3000},
                                  {"FO2", 0},
                                  {"DIVEDATE", "2011/05/09"},
                                  {"DIVETIME", "09:00"}});
    const QStringList lines = report(id);
    ASSERT_GE(lines.size(), 3);
    EXPECT_TRUE(lines.contains("Model: " + text(633)));
    EXPECT_TRUE(lines.contains("Dive Mode: Normal"));
    EXPECT_TRUE(lines.contains("Start pressure: 3000 PSI"));
    // FO2 0 is written as "Air" rather than "0%".
    EXPECT_TRUE(lines.contains("FO2: Air"));
    // A dive entered by hand has no serial number and says how it came.
    EXPECT_TRUE(lines.contains("Serial number: "));
    // The report ends on the status line and the manual-dive marker, with no sample section after
    // them.
    EXPECT_EQ(lines.mid(lines.size() - 2), QStringList({"Status: " + text(390), "***Manual dive***"}));
    EXPECT_FALSE(lines.contains(kRuler));
}

TEST_F(ReportTest, TabAsDelimiter)
{
    const long long id = imperialNitroxDive();
    setDiveUnits(id, 0);
    const QStringList lines = report(id, "\t");
    // The tab joins only the sample table. The header lines keep ": " between label and value.
    const int header = lines.indexOf(headerRow(true).join('\t'));
    ASSERT_GE(header, 0);
    // 14 tabs separate the 15 cells of each sample row.
    EXPECT_EQ(lines.at(header + 1).count('\t'), 14);
    EXPECT_EQ(lines.at(header + 2).count('\t'), 14);
    // The header block has no delimiter.
    EXPECT_FALSE(lines.mid(0, header).join("").contains('\t'));
}

TEST_F(ReportTest, NullValuesWriteNothingAndTheReportGoesOn)
{
    // Null date, temperature and tank flags must each give an empty value, and the report must
    // still reach its end.
    const long long id = addDive({{"LIFETIMEDIVENO", 1},
                                  {"MODELID", 6866},
                                  {"DATATYPE", 1},
                                  {"TANK1ON", dao::Variant()},
                                  {"TANK2ON", dao::Variant()},
                                  {"TANK3ON", dao::Variant()},
                                  {"RECVON", dao::Variant()},
                                  {"DIVEDATE", dao::Variant()},
                                  {"TEMP", dao::Variant()},
                                  {"DIVETIME", "09:00"}});
    setDiveUnits(id, 1);
    addSamples(id,
               {{{"BTIME", dao::Variant()}, {"DEPTH", 10}, {"TEMP", dao::Variant()}, {"TANKNO", 1}},
                {{"BTIME", 60}, {"DEPTH", 10}, {"TEMP", 50}, {"TANKNO", 1}}});
    const QStringList lines = report(id);
    EXPECT_TRUE(lines.contains("Dive date: "));
    EXPECT_TRUE(lines.contains("Temperature: "));
    // A gas the dive lacks leaves its line empty.
    EXPECT_TRUE(lines.contains("FO2: "));
    // The report ends with the closing " " line, so the two sample rows sit at size-3 and size-2.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.last(), " ");
    const QStringList first = lines.at(lines.size() - 3).split(',');
    ASSERT_EQ(first.size(), 15);
    // A Null BTIME leaves the time cell empty, and a Null TEMP leaves cell 9 empty.
    EXPECT_EQ(first.at(0), "");
    EXPECT_EQ(first.at(9), "");
    // A tank counts as not in use when its flag is Null.
    EXPECT_EQ(first.at(11), "N/A");
    // In metric, DEPTH 10 ft gives "3.0" (3.048 m), and TEMP 50 F gives "10.0", which is (50 - 32)
    // × 5 / 9.
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith("00:01:00,3.0,"));
    EXPECT_TRUE(lines.at(lines.size() - 2).contains(",10.0,"));
}

TEST_F(ReportTest, StatusTextFollowsTheExportedDivesModel)
{
    // The main window shows a dive of one of the maker's own models; the
    // exported dive is of an older model, whose table knows only 255.
    CurrentDive.CurrentModelID = 6865;
    // The shown model is 6865, where VSTATUS 2 read "Violation" in the first test. The exported
    // dive is model 6577, which decides the status text.
    const long long id = addDive(
        {{"LIFETIMEDIVENO", 1}, {"MODELID", 6577}, {"DATATYPE", 1}, {"DIVEDATE", "2011/05/09"}, {"DIVETIME", "09:00"}});
    addSamples(id, {{{"BTIME", 1}, {"DEPTH", 1}, {"VSTATUS", 2}}, {{"BTIME", 2}, {"DEPTH", 1}, {"VSTATUS", 255}}});
    const QStringList lines = report(id);
    // For this model, VSTATUS 2 gives an empty status cell and 255 gives text 601 in capitals.
    EXPECT_EQ(lines.at(lines.size() - 3).split(',').last(), "");
    EXPECT_EQ(lines.at(lines.size() - 2).split(',').last(), text(601).toUpper());
}

TEST_F(ReportTest, ADiveTheLogLacksWritesNothing)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The call returns true for a dive id with no record, and leaves the buffer empty.
    EXPECT_TRUE(DelimiterOption::ExportDiveDetails(999, buffer, ","));
    EXPECT_TRUE(buffer.data().isEmpty());
}

TEST(AscentRateText, Bands)
{
    // One case: the ascent value, the unit code, the depth, and the expected label.
    struct Case {
        dao::Variant value, unit, depth;
        QString text;
    };
    // At depth 60 or less the shallow bands apply, and above 60 the deep ones. Unit 1 gives the
    // feet bands, while 0 and 2 give the metre bands. A Null depth counts as shallow. Values
    // outside 0 to 3, fractions such as 1.5, and Null all give "".
    const std::vector<Case> cases {
        {1, 1, 60, "(11-25)"}, {1, 1, 61, "(21-50)"},
        {0, 1, 61, "(0-20)"},  {2, 1, 61, "(51-60)"},
        {3, 1, 61, ">60"},     {0, 0, 61, "(0-6)"},
        {1, 0, 61, "(6-15)"},  {2, 0, 61, "(15-18)"},
        {3, 2, 61, ">18"},     {0, 0, 10, "(0-3)"},
        {1, 2, 10, "(3-7.5)"}, {2, 0, 10, "(7.5-9)"},
        {3, 0, 10, ">9"},      {2, 1, 10, "(26-30)"},
        {3, 1, 10, ">30"},     {1, 1, dao::Variant(), "(11-25)"},
        {4, 1, 10, ""},        {5, 1, 10, ""},
        {18, 1, 10, ""},       {-1, 1, 10, ""},
        {1.5, 1, 10, ""},      {dao::Variant(), 1, 10, ""},
    };
    // Each case is checked with first argument 3 and with 0, and both must give the same label.
    // The trace prints Null as "Null", so a failing case can be identified.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStringOr("Null").toStdString() + " " + c.depth.toStringOr("Null").toStdString());
        EXPECT_EQ(DelimiterOption::To_VARI_Val(3, c.value, c.unit, c.depth), c.text);
        EXPECT_EQ(DelimiterOption::To_VARI_Val(0, c.value, c.unit, c.depth), c.text);
    }
}

} // namespace

// DAN DL7 files written by the export, and read back by the DL7 import.
#include "import/ImportDataFrm.h"
#include "platform/dialogs/Dialogs.h"
#include "tests/export/ExportFixture.h"

#include <QRegularExpression>

#include <map>
#include <vector>

using namespace exporttest;

namespace {

class DL7ExportTest : public ExportTest {
protected:
    // The nitrox dive whose first rows the layout's example gives.
    static long long exampleDive()
    {
        // An imperial dive (units code 0) of model 6865 with FO2 32, 45 minutes and 3000 to 500
        // psi; its first sample at the surface yields the start row, and the two after it carry
        // readings in most sample columns.
        const long long id = addDive({{"LIFETIMEDIVENO", 1},
                                      {"MODELID", 6865},
                                      {"MODELSERNO", 12345},
                                      {"DIVENO", 3},
                                      {"DIVEDATE", "2011/05/09"},
                                      {"DIVETIME", "14:05"},
                                      {"DATATYPE", 1},
                                      {"SNAPSHOT", 0},
                                      {"FO2", 32},
                                      {"TEMP", 78},
                                      {"MDEPTH", 66},
                                      {"TDEPTH", 0},
                                      {"BTIME", 45},
                                      {"SPSI", 3000},
                                      {"EPSI", 500}});
        setDiveUnits(id, 0);
        addSamples(id,
                   {{{"BTIME", 0}, {"DEPTH", 0}},
                    {{"BTIME", 90}, {"DEPTH", 45}, {"FO2", 4}, {"VARI", 2}, {"TEMP", 78}, {"NEWSPSI", 2900}},
                    {{"BTIME", 120},
                     {"DEPTH", 66},
                     {"VARI", 6},
                     {"VSTATUS", 2},
                     {"SDEPTH", 10},
                     {"TEMP", 77},
                     {"NEWSPSI", 0}}});
        return id;
    }
};

TEST_F(DL7ExportTest, TheLinesOfAnImperialNitroxDive)
{
    // Export number 42 is written as the first field of both ZDH and ZDT, next to DIVENO 3.
    const QStringList lines = dl7(exampleDive(), 42);
    // Ten lines: the stamped first line, ZRH, ZAR, ZDH, ZDP{, three sample rows, ZDP} and ZDT.
    ASSERT_EQ(lines.size(), 10);
    // The first line's 14 digits come from the clock when the file is written, so it is matched by
    // pattern and only the lines after it exactly.
    EXPECT_TRUE(QRegularExpression(R"(^FSH\|\^~<>\{\}\|KCI101\^\^\|ZXU\|\d{14}\|$)").match(lines.at(0)).hasMatch())
        << lines.at(0).toStdString();
    // Traced: FO2 32 shows in the start row as 2.32; 90 s and 120 s become 1.50 and 2.00 minutes;
    // the fourth field matches FO2 × (DEPTH/33 + 1), so 0.32 × (45/33 + 1) = 0.76 and 0.32 × 3 =
    // 0.96; ZDT exits at 14:05 + 45 min = 14:50 and its 2500 is 3000 − 500.
    EXPECT_EQ(lines.mid(1),
              QStringList({"ZRH|^~<>{}|KorvaneDA|12345|FSWG|ThFt|F|PSIA|CF|",
                           "ZAR{Keelbook Version 1.0.9 DL7 Level 1 Export File}", "ZDH|42|3|I|Q2S|201105091405|78|",
                           "ZDP{", "|0.00|0|2.32|", "|1.50|45||0.76||||78||2900|", "|2.00|66||0.96|T|T|10.0|77|",
                           "ZDP}", "ZDT|42|3|66|201105091450|78|2500|"}));
}

TEST_F(DL7ExportTest, MetricFreeAndManualDives)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // DL7 keeps "."
    // Metric, a start below the surface, a temperature borrowed from the
    // next row and none on the last row, a Null dive temperature and an exit
    // after midnight.
    const long long metric = addDive({{"MODELID", 6787},
                                      {"MODELSERNO", 7},
                                      {"DIVENO", 1},
                                      {"DIVEDATE", "2011/12/31"},
                                      {"DIVETIME", "23:30"},
                                      {"DATATYPE", 1},
                                      {"SNAPSHOT", 3},
                                      {"FO2", 100},
                                      {"TEMP", dao::Variant()},
                                      {"MDEPTH", 100},
                                      {"TDEPTH", 8},
                                      {"BTIME", 45},
                                      {"SPSI", 3000},
                                      {"EPSI", 3000}});
    setDiveUnits(metric, 1);
    addSamples(metric,
               {{{"BTIME", 30}, {"DEPTH", 10}, {"TEMP", 0}},
                {{"BTIME", 60}, {"DEPTH", 33}, {"FO2", 8}, {"TEMP", 50}, {"SDEPTH", 10}, {"NEWSPSI", 3000}},
                {{"BTIME", 90}, {"DEPTH", 10}, {"TEMP", 0}}});
    // Traced in metric: 10 ft is 3.0 m; 33 ft plus the sample FO2 of 8 sixteenths is 33.5 ft, 10.2
    // m; SDEPTH 10 ft is 3.04; 50 °F is 10 °C; 3000 psi is 207 bar; FO2 100 starts as 2.100;
    // MDEPTH 100 plus TDEPTH 8/16 is 100.5 ft, 30.63 m; and 23:30 plus 45 minutes exits at 00:15
    // the next day.
    EXPECT_EQ(dl7(metric).mid(1),
              QStringList({"ZRH|^~<>{}|KorvaneCW|7|MSWG|ThM|C|bar|L|",
                           "ZAR{Keelbook Version 1.0.9 DL7 Level 1 Export File}", "ZDH|1|1|I|Q60S|201112312330||",
                           "ZDP{", "|0|0|2.100|", "|0.50|3.0||1.30||||10|", "|1.00|10.2||2.00|||3.04|10||207|",
                           "|1.50|3.0||1.30|||||", "ZDP}", "ZDT|1|1|30.63|201201010015||"}));

    // A free dive: Q1S, no start line, no gas, partial pressure or temperature;
    // its first row keeps its ascent-rate warning: a first row is written
    // short only when it has no reading of its own.
    const long long freeDive = addDive({{"MODELID", 6865},
                                        {"DIVENO", 2},
                                        {"DIVEDATE", "2011/05/09"},
                                        {"DIVETIME", "10:00"},
                                        {"DATATYPE", 33},
                                        {"FO2", 32},
                                        {"TEMP", 78},
                                        {"MDEPTH", 20},
                                        {"BTIME", 1}});
    setDiveUnits(freeDive, 0);
    addSamples(freeDive,
               {{{"BTIME", 10}, {"DEPTH", 20}, {"VARI", 5}},
                {{"BTIME", 20}, {"DEPTH", 20}, {"VARI", 5}, {"TEMP", 70}, {"NEWSPSI", 100}}});
    // Rows at 10 and 20 s are 0.17 and 0.33 minutes, VARI 5 is written as T on both, ZDH keeps the
    // dive's 78 and ZDT exits one minute after 10:00.
    EXPECT_EQ(dl7(freeDive).mid(3),
              QStringList({"ZDH|1|2|I|Q1S|201105091000|78|", "ZDP{", "|0.17|20|||T||||", "|0.33|20|||T|||||100|",
                           "ZDP}", "ZDT|1|2|20|201105091001|78|"}));

    // A manual dive: record type M, the bare maker word, no interval, and a
    // dive without samples still closes its samples and has its trailer.
    UnitSystem = 1;
    const long long manual = addDive({{"MODELID", 0},
                                      {"MODELSERNO", 0},
                                      {"DIVENO", 1},
                                      {"DIVEDATE", "2011/05/09"},
                                      {"DIVETIME", "10:00"},
                                      {"DATATYPE", 0},
                                      {"TEMP", 70},
                                      {"MDEPTH", 40},
                                      {"BTIME", 30}});
    // ZDT's exit is 10:00 plus BTIME 30.
    EXPECT_EQ(
        dl7(manual).mid(1),
        QStringList({"ZRH|^~<>{}|Korvane|0|FSWG|ThFt|F|PSIA|CF|", "ZAR{Keelbook Version 1.0.9 DL7 Level 1 Export File}",
                     "ZDH|1|1|M||201105091000|70|", "ZDP{", "ZDP}", "ZDT|1|1|40|201105091030|70|"}));
}

// The counter is shared across calls, so the first value depends on earlier calls; each step adds
// one and 99 wraps to 1, and 250 steps cross the wrap at least twice.
TEST(DL7ExportNumber, RunsFrom1To99)
{
    int previous = DelimiterOption::nextDL7ExportNumber();
    for (int i = 0; i < 250; ++i) {
        const int n = DelimiterOption::nextDL7ExportNumber();
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 99);
        EXPECT_EQ(n, previous % 99 + 1);
        previous = n;
    }
}

TEST(DL7Interval, Codes)
{
    struct Case {
        int model;
        dao::Variant code;
        int unit;
        QString text;
    };
    // The interval text depends on model, code and unit together: 6680 with code 4 gives D2f for
    // unit 1 and D.5m for unit 0, 6787 gives the same Q1S for a Null code as for code 9, and some
    // pairs, such as model 0, give no field at all.
    const std::vector<Case> cases {
        {6865, 0, 1, "|Q2S"},  {6979, 3, 0, "|Q60S"}, {6787, 9, 1, "|Q1S"},   {6787, dao::Variant(), 1, "|Q1S"},
        {6585, 1, 1, "|Q15S"}, {6680, 4, 1, "|D2f"},  {6680, 4, 0, "|D.5m"},  {6590, 6, 0, "|D3.0m"},
        {6590, 7, 1, ""},      {6577, 0, 1, "|D2f"},  {6578, 2, 0, "|D3.0m"}, {6580, 3, 1, "|Q2S"},
        {6580, 9, 1, "|Q30S"}, {6580, 10, 1, ""},     {6674, 5, 1, "|Q30S"},  {6776, 0, 1, "|Q1S"},
        {6686, 0, 1, ""},      {0, 0, 1, ""},
    };
    for (const Case& c : cases) {
        // Null codes show in the trace as the word Null.
        SCOPED_TRACE(std::to_string(c.model) + " " + c.code.toStringOr("Null").toStdString());
        EXPECT_EQ(DelimiterOption::ToDL7SampleRate(c.code, c.model, c.unit), c.text);
    }
}

// Dives written by the export come back through the DL7 import of a fresh log
// with what the file carries, within the rounding of its units.
TEST_F(DL7ExportTest, RoundTrip)
{
    // Each dive gets its own DIVENO, 3 to 11, which is the key used to find it after import,
    // because DIVEIDs differ in the fresh log.
    const long long imperial = exampleDive();
    // TDEPTH 8 sixteenths make the maximum 98.5 ft, checked after the metric round trip.
    const long long metric = addDive({{"MODELID", 6787},
                                      {"MODELSERNO", 7},
                                      {"DIVENO", 4},
                                      {"DIVEDATE", "2012/01/02"},
                                      {"DIVETIME", "08:15"},
                                      {"DATATYPE", 1},
                                      {"SNAPSHOT", 1},
                                      {"FO2", 0},
                                      {"TEMP", 60},
                                      {"MDEPTH", 98},
                                      {"TDEPTH", 8},
                                      {"BTIME", 1}});
    setDiveUnits(metric, 1);
    addSamples(metric,
               {{{"BTIME", 0}, {"DEPTH", 0}},
                {{"BTIME", 30}, {"DEPTH", 50}, {"TEMP", 60}, {"NEWSPSI", 2900}},
                {{"BTIME", 60}, {"DEPTH", 98}, {"FO2", 8}, {"TEMP", 59}, {"NEWSPSI", 2500}}});
    // Nitrox on three tanks, switching to new gases.
    const long long nitrox = addDive({{"MODELID", 6866},
                                      {"MODELSERNO", 9},
                                      {"DIVENO", 5},
                                      {"DIVEDATE", "2012/01/03"},
                                      {"DIVETIME", "09:00"},
                                      {"DATATYPE", 1},
                                      {"SNAPSHOT", 2},
                                      {"FO2", 32},
                                      {"FO2GAS2", 50},
                                      {"FO2GAS3", 100},
                                      {"TEMP", 70},
                                      {"MDEPTH", 80},
                                      {"BTIME", 2}});
    setDiveUnits(nitrox, 0);
    addSamples(nitrox,
               {{{"BTIME", 0}, {"DEPTH", 0}, {"TANKNO", 1}},
                {{"BTIME", 30}, {"DEPTH", 80}, {"TANKNO", 1}, {"TEMP", 70}},
                {{"BTIME", 60}, {"DEPTH", 60}, {"TANKNO", 2}, {"SWITCHED", true}, {"FO2", 50}, {"TEMP", 70}},
                {{"BTIME", 90}, {"DEPTH", 20}, {"TANKNO", 3}, {"SWITCHED", true}, {"FO2", 100}, {"TEMP", 71}}});
    const long long freeDive = addDive({{"MODELID", 6865},
                                        {"DIVENO", 6},
                                        {"DIVEDATE", "2012/01/04"},
                                        {"DIVETIME", "11:00"},
                                        {"DATATYPE", 33},
                                        {"TEMP", 75},
                                        {"MDEPTH", 30},
                                        {"BTIME", 1}});
    setDiveUnits(freeDive, 0);
    addSamples(freeDive, {{{"BTIME", 30}, {"DEPTH", 30}}, {{"BTIME", 60}, {"DEPTH", 5}}});
    // Set before the manual dive, which has no units row, as in MetricFreeAndManualDives.
    UnitSystem = 1;
    const long long manual = addDive({{"MODELID", 0},
                                      {"DIVENO", 7},
                                      {"DIVEDATE", "2012/01/05"},
                                      {"DIVETIME", "12:00"},
                                      {"DATATYPE", 0},
                                      {"TEMP", 72},
                                      {"MDEPTH", 40},
                                      {"BTIME", 35}});

    // Three tanks that the diver switches back and forth between.
    const long long switchBack = addDive({{"MODELID", 6866},
                                          {"MODELSERNO", 9},
                                          {"DIVENO", 8},
                                          {"DIVEDATE", "2012/01/06"},
                                          {"DIVETIME", "09:00"},
                                          {"DATATYPE", 1},
                                          {"SNAPSHOT", 2},
                                          {"FO2", 21},
                                          {"FO2GAS2", 36},
                                          {"FO2GAS3", 80},
                                          {"TEMP", 70},
                                          {"MDEPTH", 90},
                                          {"BTIME", 4}});
    setDiveUnits(switchBack, 0);
    // Switched rows carry no FO2 sample value, so their depths are whole feet, and tank 1 is left
    // and rejoined twice.
    addSamples(switchBack,
               {{{"BTIME", 0}, {"DEPTH", 0}, {"TANKNO", 1}, {"NEWSPSI", 3000}},
                {{"BTIME", 30}, {"DEPTH", 90}, {"TANKNO", 1}, {"TEMP", 70}, {"NEWSPSI", 2900}},
                {{"BTIME", 60}, {"DEPTH", 80}, {"TANKNO", 2}, {"SWITCHED", true}, {"NEWSPSI", 3100}},
                {{"BTIME", 90}, {"DEPTH", 70}, {"TANKNO", 2}, {"TEMP", 69}, {"NEWSPSI", 3000}},
                {{"BTIME", 120}, {"DEPTH", 60}, {"TANKNO", 1}, {"SWITCHED", true}, {"NEWSPSI", 2800}},
                {{"BTIME", 150}, {"DEPTH", 30}, {"TANKNO", 3}, {"SWITCHED", true}, {"NEWSPSI", 3200}},
                {{"BTIME", 180}, {"DEPTH", 20}, {"TANKNO", 2}, {"SWITCHED", true}, {"TEMP", 70}},
                {{"BTIME", 210}, {"DEPTH", 10}, {"TANKNO", 1}, {"SWITCHED", true}, {"NEWSPSI", 2700}},
                {{"BTIME", 240}, {"DEPTH", 0}, {"TANKNO", 1}, {"NEWSPSI", 2650}}});
    // A gauge dive whose first sample is below the surface: the file's
    // start line gives the gas and is no sample.
    const long long gauge = addDive({{"MODELID", 6865},
                                     {"MODELSERNO", 12345},
                                     {"DIVENO", 9},
                                     {"DIVEDATE", "2012/01/07"},
                                     {"DIVETIME", "10:00"},
                                     {"DATATYPE", 17},
                                     {"SNAPSHOT", 2},
                                     {"FO2", 32},
                                     {"TEMP", 75},
                                     {"MDEPTH", 40},
                                     {"BTIME", 2}});
    setDiveUnits(gauge, 0);
    addSamples(gauge,
               {{{"BTIME", 30}, {"DEPTH", 12}, {"FO2", 8}, {"TEMP", 75}, {"NEWSPSI", 3000}},
                {{"BTIME", 60}, {"DEPTH", 40}, {"VARI", 7}, {"VSTATUS", 2}, {"SDEPTH", 10}, {"TEMP", 74}},
                {{"BTIME", 90}, {"DEPTH", 15}, {"TEMP", 74}, {"NEWSPSI", 2600}}});
    // A free dive whose first row has readings of its own.
    const long long freeReadings = addDive({{"MODELID", 6865},
                                            {"DIVENO", 10},
                                            {"DIVEDATE", "2012/01/08"},
                                            {"DIVETIME", "11:00"},
                                            {"DATATYPE", 33},
                                            {"TEMP", 75},
                                            {"MDEPTH", 40},
                                            {"BTIME", 1}});
    setDiveUnits(freeReadings, 0);
    addSamples(freeReadings,
               {{{"BTIME", 10}, {"DEPTH", 20}, {"VARI", 6}, {"VSTATUS", 2}, {"SDEPTH", 5}, {"NEWSPSI", 100}},
                {{"BTIME", 20}, {"DEPTH", 40}},
                {{"BTIME", 30}, {"DEPTH", 10}, {"VARI", 5}}});
    // A metric dive below the surface from its first sample.
    const long long metricBelow = addDive({{"MODELID", 6787},
                                           {"MODELSERNO", 7},
                                           {"DIVENO", 11},
                                           {"DIVEDATE", "2012/01/09"},
                                           {"DIVETIME", "08:15"},
                                           {"DATATYPE", 1},
                                           {"SNAPSHOT", 1},
                                           {"FO2", 28},
                                           {"TEMP", 60},
                                           {"MDEPTH", 66},
                                           {"BTIME", 2}});
    setDiveUnits(metricBelow, 1);
    addSamples(metricBelow,
               {{{"BTIME", 15}, {"DEPTH", 20}, {"TEMP", 61}, {"NEWSPSI", 3000}},
                {{"BTIME", 30}, {"DEPTH", 66}, {"TEMP", 60}, {"NEWSPSI", 2800}},
                {{"BTIME", 45}, {"DEPTH", 33}, {"TEMP", 60}, {"NEWSPSI", 2700}}});

    // What the samples and gases of each dive are in the log they come from.
    const std::vector<long long> all = {imperial,   metric, nitrox,       freeDive,   manual,
                                        switchBack, gauge,  freeReadings, metricBelow};
    // Sample rows are kept by DIVENO, every column as a double with Null read as 0, so they can be
    // compared with the imported rows later.
    std::map<int, std::vector<std::map<QString, double>>> before;
    std::map<int, QStringList> gasesBefore;
    const auto gasesOf = [](long long diveId) {
        QStringList out;
        for (const char* c : {"FO2", "FO2GAS2", "FO2GAS3"})
            out << log().scalar(QString("Select %1 from DIVEDATA where DIVEID = ?").arg(c), {diveId}).toStringOr("-");
        return out;
    };
    for (long long id : all) {
        const int diveNo = log().scalar("Select DIVENO from DIVEDATA where DIVEID = ?", {id}).toInt();
        gasesBefore[diveNo] = gasesOf(id);
        auto rs = log().openRecordset("Select * from DIVEDETAILS where DIVEID = ? order by ORDNO", {id});
        for (; !rs->eof(); rs->moveNext()) {
            std::map<QString, double> row;
            for (const char* c :
                 {"BTIME", "DEPTH", "FO2", "TANKNO", "SWITCHED", "VARI", "VSTATUS", "SDEPTH", "TEMP", "NEWSPSI"})
                row[c] = rs->value(c).toDoubleOr(0);
            before[diveNo].push_back(row);
        }
    }

    QStringList files;
    for (long long id : all) {
        // Each dive goes to its own .ZXU file in dir, with its DIVEID as the export number.
        const QString path = dir.file(QString("dive%1.ZXU").arg(id));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Every file is written before any import, so both imports below read one fixed export of
        // the source log.
        ASSERT_TRUE(DelimiterOption::ExportDL7Level1(double(id), f, int(id)));
        files << path;
    }

    // Back into the log they came from, every dive is one the log holds:
    // nothing is added and no dive computer is named or registered.
    log().execute("UPDATE DIVEDATA SET LIFETIMEDIVENO = DIVEID WHERE LIFETIMEDIVENO IS NULL");
    const long long divesBefore = log().scalar("Select COUNT(*) from DIVEDATA").toLongLong();
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        testsupport::clearRecords();
        dialogs::queueFile(path);
        // Constructing ImportDataFrm runs the import of the queued file, and it must have unloaded
        // itself by the time the constructor returns.
        ImportDataFrm frm;
        EXPECT_TRUE(frm.unloaded());
        // Re-importing into the source log gives only the text(792) message per file, the dive
        // count stays the same and no maker-named row appears in DL7_TABLE8.
        EXPECT_EQ(prompts(), QStringList({text(792)}));
    }
    EXPECT_EQ(log().scalar("Select COUNT(*) from DIVEDATA").toLongLong(), divesBefore);
    EXPECT_EQ(log().scalar("Select COUNT(*) from DL7_TABLE8 where DCRID like 'Korvane%'").toInt(), 0);

    // The fresh log replaces the source log through LogDatabase, so log() and every later query
    // see only the imported dives.
    resetLogState();
    LogDatabase = testsupport::makeLog(QDir(paths::logsFolder()).filePath("Fresh.kbk"));
    for (const QString& path : files) {
        testsupport::clearRecords();
        dialogs::queueFile(path);
        ImportDataFrm frm;
        EXPECT_TRUE(frm.unloaded());
        // Every import into the fresh log shows text(365) among its messages; the failure output
        // lists them all.
        EXPECT_TRUE(prompts().contains(text(365))) << path.toStdString() << " " << prompts().join("|").toStdString();
    }
    const auto value = [](int diveNo, const char* column) {
        return log().scalar(QString("Select %1 from DIVEDATA where DIVENO = ?").arg(column), {diveNo});
    };
    const auto samples = [](int diveNo, const char* column) {
        QList<double> out;
        auto rs = log().openRecordset(QString("Select DIVEDETAILS.%1 from DIVEDETAILS, DIVEDATA where "
                                              "DIVEDETAILS.DIVEID = DIVEDATA.DIVEID and DIVENO = %2 order by ORDNO")
                                          .arg(column)
                                          .arg(diveNo));
        for (; !rs->eof(); rs->moveNext())
            out << rs->value(0).toDoubleOr(-1);
        return out;
    };
    // Nine files give nine dives.
    EXPECT_EQ(log().scalar("Select COUNT(*) from DIVEDATA").toInt(), 9);

    // Imperial nitrox.
    EXPECT_EQ(value(3, "DIVEDATE").toString(), "2011/05/09");
    EXPECT_EQ(value(3, "DIVETIME").toString(), "14:05");
    EXPECT_EQ(value(3, "MDEPTH").toInt(), 66);
    EXPECT_EQ(value(3, "TEMP").toInt(), 78);
    EXPECT_EQ(value(3, "FO2").toInt(), 32);
    EXPECT_EQ(samples(3, "BTIME"), QList<double>({0, 90, 120}));
    EXPECT_EQ(samples(3, "DEPTH"), QList<double>({0, 45, 66}));
    // The first sample had no temperature and comes back as 0.
    EXPECT_EQ(samples(3, "TEMP"), QList<double>({0, 78, 77}));
    EXPECT_EQ(samples(3, "NEWSPSI").at(1), 2900);

    // Metric: metres, Celsius and bar back to feet, F and psi.
    EXPECT_EQ(value(4, "DIVEDATE").toString(), "2012/01/02");
    EXPECT_EQ(value(4, "DIVETIME").toString(), "08:15");
    // 98.5 ft is about 30.02 m in the file and comes back split over MDEPTH and sixteenths in
    // TDEPTH; 0.1 ft allows for the metre rounding.
    EXPECT_NEAR(value(4, "MDEPTH").toDouble() + value(4, "TDEPTH").toDouble() / 16, 98.5, 0.1);
    EXPECT_NEAR(value(4, "TEMP").toDouble(), 60, 1);
    const QList<double> depths = samples(4, "DEPTH");
    ASSERT_EQ(depths.size(), 3);
    EXPECT_NEAR(depths.at(1), 50, 0.2);
    EXPECT_NEAR(depths.at(2), 98.5, 0.2);
    const QList<double> temps = samples(4, "TEMP");
    EXPECT_NEAR(temps.at(1), 60, 1);
    EXPECT_NEAR(temps.at(2), 59, 1);
    const QList<double> pressures = samples(4, "NEWSPSI");
    // 15 psi allows for whole-bar rounding: half a bar is about 7.3 psi, so 2900 psi, 199.9 bar,
    // written as 200, reads back as about 2901.
    EXPECT_NEAR(pressures.at(1), 2900, 15);
    EXPECT_NEAR(pressures.at(2), 2500, 15);

    // Nitrox on three gases.
    EXPECT_EQ(value(5, "FO2").toInt(), 32);
    EXPECT_EQ(value(5, "FO2GAS2").toInt(), 50);
    EXPECT_EQ(value(5, "FO2GAS3").toInt(), 100);
    EXPECT_EQ(samples(5, "TANKNO"), QList<double>({1, 1, 2, 3}));
    EXPECT_EQ(samples(5, "DEPTH"), QList<double>({0, 80, 60, 20}));

    // Free dive and manual dive.
    EXPECT_EQ(value(6, "DIVETIME").toString(), "11:00");
    // The free dive has no start row, so both samples come back at their own 30 and 60 s.
    EXPECT_EQ(samples(6, "DEPTH"), QList<double>({30, 5}));
    EXPECT_EQ(samples(6, "BTIME"), QList<double>({30, 60}));
    EXPECT_EQ(value(7, "DIVEDATE").toString(), "2012/01/05");
    EXPECT_EQ(value(7, "MDEPTH").toInt(), 40);
    EXPECT_EQ(value(7, "TEMP").toInt(), 72);
    EXPECT_EQ(value(7, "BTIME").toInt(), 35);
    // The manual dive, exported with the bare maker word in ZRH, registers one DL7_TABLE8 row
    // under that word in the fresh log.
    EXPECT_EQ(log().scalar("Select COUNT(*) from DL7_TABLE8 where DCRID = 'Korvane'").toInt(), 1);

    // Every dive, sample by sample, as the file carries it: times to the
    // file's hundredth of a minute, depths to its whole foot or tenth of a
    // metre, tanks and switches, warnings, and the readings a row has of its
    // own (rows without one carry the row before's).
    for (const auto& [diveNo, rows] : before) {
        SCOPED_TRACE("dive " + std::to_string(diveNo));
        const long long diveId = value(diveNo, "DIVEID").toLongLong();
        // Serial 9 marks the two three-tank dives, 5 and 8; only they are checked on all three
        // gases and on tanks and switches.
        const bool threeTanks = value(diveNo, "MODELSERNO").toInt() == 9;
        // Dives 6 and 10 are the free dives, whose temperatures the file does not carry, so their
        // TEMP is not compared.
        const bool freeKind = diveNo == 6 || diveNo == 10;
        if (threeTanks) {
            EXPECT_EQ(gasesOf(diveId), gasesBefore[diveNo]);
        } else {
            EXPECT_EQ(gasesOf(diveId).at(0), gasesBefore[diveNo].at(0));
        }
        auto rs = log().openRecordset("Select * from DIVEDETAILS where DIVEID = ? order by ORDNO", {diveId});
        EXPECT_EQ(rs->recordCount(), long(rows.size()));
        for (const auto& was : rows) {
            if (rs->eof())
                break;
            SCOPED_TRACE("at " + std::to_string(was.at("BTIME")) + " s");
            const auto now = [&](const char* c) {
                return rs->value(c).toDoubleOr(0);
            };
            // Without a switch the sample's FO2 holds sixteenths of a foot added to DEPTH, so 33
            // with FO2 8 is 33.5 ft; on a switched row FO2 is a gas and adds nothing.
            const double feet = was.at("DEPTH") + (was.at("SWITCHED") != 0 ? 0 : was.at("FO2") / 16);
            // 0.6 s is one hundredth of a minute, the file's time step.
            EXPECT_NEAR(now("BTIME"), was.at("BTIME"), 0.6);
            EXPECT_NEAR(now("DEPTH"), feet, 0.5);
            if (threeTanks) {
                EXPECT_EQ(now("TANKNO"), was.at("TANKNO"));
                EXPECT_EQ(now("SWITCHED") != 0, was.at("SWITCHED") != 0);
            }
            // An imported VARI is 15 exactly when the exported one's low four bits reach 5: 6 or 7
            // come back as 15, 2 does not.
            EXPECT_EQ(now("VARI") == 15, int(was.at("VARI")) % 16 >= 5);
            // VSTATUS comes back as 255 exactly when the original had its 2 bit set, as VSTATUS 2
            // does.
            EXPECT_EQ(now("VSTATUS") == 255, (int(was.at("VSTATUS")) & 2) != 0);
            if (was.at("SDEPTH") > 0) {
                EXPECT_NEAR(now("SDEPTH"), was.at("SDEPTH"), 0.3);
            }
            // Temperatures below 1 stand for no reading and are skipped, since rows without one
            // carry the row before's.
            if (was.at("TEMP") >= 1 && !freeKind) {
                EXPECT_NEAR(now("TEMP"), was.at("TEMP"), 1.5);
            }
            if (was.at("NEWSPSI") > 0) {
                EXPECT_NEAR(now("NEWSPSI"), was.at("NEWSPSI"), 15);
            }
            rs->moveNext();
        }
    }
    // The time on each tank, back and forth, a switch counting from the
    // sample before its row: tank 1 to 30 s, from 90 to 120 s and from 180 s
    // on; tank 2 from 30 to 90 s and from 150 to 180 s; tank 3 from 120 to
    // 150 s.
    EXPECT_EQ(value(8, "BTIME1").toInt(), 60 + 30 + 30);
    EXPECT_EQ(value(8, "BTIME2").toInt(), 60 + 30);
    EXPECT_EQ(value(8, "BTIME3").toInt(), 30);
    // A dive's time covers its last sample.
    EXPECT_EQ(value(9, "BTIME").toInt(), 2);
    EXPECT_EQ(value(10, "BTIME").toInt(), 1);

    // A second import of each file finds its dive in the fresh log.
    for (const QString& path : files) {
        SCOPED_TRACE(path.toStdString());
        testsupport::clearRecords();
        dialogs::queueFile(path);
        ImportDataFrm frm;
        EXPECT_EQ(prompts(), QStringList({text(792)}));
    }
    EXPECT_EQ(log().scalar("Select COUNT(*) from DIVEDATA").toInt(), 9);
}

} // namespace

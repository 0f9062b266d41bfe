// DL7 files: the layout's pieces, files of every shape read through the real
// dialog into a real log, the values a dive gets, duplicates, and dives that
// fail after others were written.
#include "common/DL7Layout.h"
#include "import/DL7Import.h"
#include "logdb/DBUpdate.h"
#include "tests/import/ImportFixture.h"

#include <QStringList>

using namespace importtest;

namespace {

// Ends every line with eol, the last one included, then stores the text as Latin-1 bytes, one byte
// per character. The cases that need UTF-8 or UTF-16 build their bytes separately.
QByteArray dl7(const QStringList& lines, const char* eol = "\r\n")
{
    return (lines.join(QString::fromLatin1(eol)) + QString::fromLatin1(eol)).toLatin1();
}

// File header that most cases start with. The no-header case shows a file can do without it, while
// beforeZrh shows that a dive header still needs a ZRH ahead of it.
const QString kFsh = "FSH|^~<>{}|KCI101^^|ZXU|20040512093015|";
// Record header in metres, Celsius and bar. XY123 and 4711 are the identifier and serial number
// that the log registers and stores with each dive.
const QString kZrhMetric = "ZRH|^~<>{}|XY123|4711|MSWG|ThM|C|bar|L||";
// The same dive computer in feet, Fahrenheit and PSIA, so a body's depths and temperatures are
// stored as written.
const QString kZrhFeet = "ZRH|^~<>{}|XY123|4711|FSWG|ThFt|F|PSIA|CF||";

// One dive of four samples in metres, Celsius and bar.
QStringList oneDive(const QString& diveNo = "7", const QString& start = "200405120930")
{
    // Samples at 0, 0.5, 1 and 1.5 minutes: gas code 2.32 only on the first, temperatures 22 and
    // 21, pressures 200, 190 and 150. The trailer's maximum depth is 20.5 and its end temperature
    // 21.
    return {"ZDH|1|" + diveNo + "|I|Q30S|" + start + "|22||",
            "ZDP{",
            "|0.00|0|2.32|||||||||",
            "|0.50|10.0||1.40||||22||200|",
            "|1.00|20.5|||T|T|3.0|21||190|",
            "|1.50|5.0||||||||150|",
            "ZDP}",
            "ZDT|1|" + diveNo + "|20.5|200405120940|21||"};
}

QStringList file(QStringList body, const QString& zrh = kZrhMetric)
{
    body.prepend("ZAR{Keelbook 1.0}");
    body.prepend(zrh);
    body.prepend(kFsh);
    return body;
}

// The boxes shown, input boxes left out, as text numbers where they match.
QStringList messages()
{
    QStringList out;
    for (const auto& a : msgbox::asked()) {
        // Input boxes are left out because registering a new dive computer asks two of them, which
        // would shift every other message.
        if (a.input)
            continue;
        QString shown = a.prompt;
        // A box matching one of these texts shows as its number; any other keeps its full text, as
        // refused() builds it.
        for (int n : {291, 358, 365, 790, 792, 9103}) {
            if (a.prompt == Global_Functions::GetText(n))
                shown = QString::number(n);
        }
        // The only composed prompt given a short name; it is shown when mapping a dive computer to
        // an id fails.
        if (a.prompt == Global_Functions::GetText(291) + " 1.")
            shown = "291 1.";
        out << shown;
    }
    return out;
}

// The message of a refused file: what was wrong, with its line and segment.
QString refused(int line, const QString& segment, int what, const QStringList& args = {})
{
    // Each argument fills the next placeholder of the reason in turn, e.g. 9352 gets "6" and then
    // "7" for the six-field record header.
    QString reason = Global_Functions::GetText(what);
    for (const QString& a : args)
        reason = reason.arg(a);
    // Without a segment, only the line and reason fill 9372; with one, 9351 names the segment too.
    // Either is put under heading 9350 after a CR LF.
    const QString where = segment.isEmpty() ? Global_Functions::GetText(9372).arg(line).arg(reason)
                                            : Global_Functions::GetText(9351).arg(line).arg(segment, reason);
    return Global_Functions::GetText(9350) + "\r\n" + where;
}

// Input boxes shown so far.
int inputsAsked()
{
    // Counted apart from messages() because each new dive computer costs exactly two input boxes,
    // its name and its maker.
    int n = 0;
    for (const auto& a : msgbox::asked())
        n += a.input ? 1 : 0;
    return n;
}

// Every helper reads LogDatabase, which SetUp rebuilds. A case loop that calls TearDown and SetUp
// therefore sees only its own file's rows.
class DL7Test : public ImportTest {
protected:
    // Imports the bytes through the real dialog; the dialog must have closed.
    void importFile(const QByteArray& bytes)
    {
        // Always the same file name, overwritten by each import, so repeated imports in one test
        // read the newest bytes.
        const QString path = writeFile("dive.ZXU", bytes);
        // Queueing the path before construction lets the constructor's file dialog return it, so
        // the whole import runs inside the constructor.
        auto frm = openDialog(path);
        // Checked after refused imports too, so a refusal must close the dialog just as a finished
        // import does.
        EXPECT_TRUE(frm->unloaded());
    }
    long long dives() { return count(*LogDatabase, "Select COUNT(*) from DIVEDATA"); }
    long long samples() { return count(*LogDatabase, "Select COUNT(*) from DIVEDETAILS"); }
    // DIVEID > 0 leaves out settings rows not tied to a dive, so this count equals the dives
    // written.
    long long diveSettings() { return count(*LogDatabase, "Select COUNT(*) from DIVE_DC_SETTINGS where DIVEID > 0"); }
    // Defaults to dive number 7, the number oneDive uses, so checks read the first dive unless
    // told otherwise.
    dao::Variant dive(const QString& column, const QString& where = "DIVENO = 7")
    {
        return LogDatabase->scalar("Select " + column + " from DIVEDATA where " + where);
    }
};

TEST(DL7Layout, LinesEndAtCrLfOrBoth)
{
    // Each of CR LF, LF and CR ends a line on its own. In a\n\r\nb\rc, LF ends a, CR LF ends an
    // empty line, CR ends b, and c is kept though nothing ends it.
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF", "a\r\nb\r\n", {"a", "b"}},
        {"LF only", "a\nb\n", {"a", "b"}},
        {"CR only", "a\rb\r", {"a", "b"}},
        {"mixed, last line open", "a\n\r\nb\rc", {"a", "", "b", "c"}},
        {"empty lines kept as empty", "\r\n\r\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DL7::splitLines(c.bytes), c.lines);
    }
    // A trailing separator yields an empty last field, so three bars give four fields.
    EXPECT_EQ(DL7::splitFields("ZDT|1|2|"), QStringList({"ZDT", "1", "2", ""}));
}

TEST(DL7Layout, NumbersIntervalsGasesAndDates)
{
    // Only a leading number counts: 12.5xyz reads 12.5, while empty or lettered text reads 0. A
    // leading blank and a minus sign are accepted.
    EXPECT_EQ(DL7::readNumber("12.5xyz"), 12.5);
    EXPECT_EQ(DL7::readNumber(""), 0);
    EXPECT_EQ(DL7::readNumber("abc"), 0);
    EXPECT_EQ(DL7::readNumber(" -3.25"), -3.25);

    // A leading Q of either case may be missing, but the unit letter must be upper case. Ten hours
    // is the limit: 600 M and 36000 S pass, while 601 M, 36001 S and 11 H (39600 s) fail. An empty
    // field, QS and D2f pass; Q alone fails.
    struct Interval {
        const char* text;
        bool ok;
    } intervals[] = {{"Q30S", true},  {"q30S", true},    {"Q30s", false},    {"Q601M", false}, {"Q600M", true},
                     {"Q11H", false}, {"Q36000S", true}, {"Q36001S", false}, {"30S", true},    {"", true},
                     {"Q", false},    {"D2f", true},     {"QS", true}};
    for (const Interval& i : intervals) {
        SCOPED_TRACE(i.text);
        EXPECT_EQ(DL7::InSampleRange(i.text), i.ok);
    }

    // 2.21 and 2.32 read as 21 and 32 percent; 2.2, 2.1 and 3 read 100, and codes 0 and 1 read 0.
    struct Gas {
        double code;
        int percent;
    } gases[] = {{1, 0}, {0, 0}, {2.21, 21}, {2.2, 100}, {3, 100}, {2.32, 32}, {2.1, 100}};
    for (const Gas& g : gases) {
        SCOPED_TRACE(g.code);
        EXPECT_EQ(DL7::gasPercent(g.code), g.percent);
    }
    // What the writer puts down reads back as the same gas.
    for (int percent : {0, 21, 32, 50, 99, 100}) {
        SCOPED_TRACE(percent);
        EXPECT_EQ(DL7::gasPercent(DL7::readNumber(DL7::gasCode(percent))), percent);
    }

    QString date, time;
    // The seconds are dropped: 20040512093015 gives 2004/05/12 and 09:30.
    ASSERT_TRUE(DL7::splitDateTime("20040512093015", date, time));
    EXPECT_EQ(date, "2004/05/12");
    EXPECT_EQ(time, "09:30");
    // Eleven digits are one short of the minutes and are refused.
    EXPECT_FALSE(DL7::splitDateTime("20040512093", date, time));
    // The reverse for the minute-precision part gives twelve digits.
    EXPECT_EQ(DL7::dateTimeField("2004/05/12", "09:30"), "200405120930");
}

// Each case imports one file into a fresh log and checks the messages, the dives, samples and
// settings rows, the registration and the inputs asked. A refused file must leave none of them
// behind.
TEST_F(DL7Test, FilesOfEveryShape)
{
    // Type M without a sample block: the trailer follows the header directly.
    QStringList noSamples = {"ZDH|1|7|M|Q30S|200405120930|22||", "ZDT|1|7|18|200405120945|20||"};
    QStringList twoDives = oneDive("7");
    twoDives += oneDive("8", "200405121400");
    // A seven-field ZRH ends at the temperature unit and still imports all four samples.
    QStringList shortRecord = file(oneDive(), "ZRH|^~<>{}|XY123|4711|FSWG|ThFt|C");
    QStringList unknown = file(oneDive());
    // Each insert at index 3 pushes the earlier ones down. The result is an empty line, a
    // lower-case zdh, ZXY and ZPD before the dive header, and all four are passed over, so zdh is
    // no second dive.
    unknown.insert(3, "ZPD|x|y");
    unknown.insert(3, "ZXY|1|2");
    unknown.insert(3, "zdh|1|9|I|Q30S|200405120930|22||");
    unknown.insert(3, "");
    QStringList cutShort = file(oneDive());
    cutShort.removeLast();
    cutShort.removeLast();
    QStringList noTrailer = file(oneDive());
    noTrailer.removeLast();
    QStringList beforeZrh = oneDive();
    // FSH followed directly by the dive header, with no ZRH.
    beforeZrh.prepend(kFsh);
    QStringList badDepth = file(oneDive(), "ZRH|^~<>{}|XY123|4711|XSWG|ThM|C|bar|L||");
    QStringList badTemperature = file(oneDive(), "ZRH|^~<>{}|XY123|4711|MSWG|ThM|Q|bar|L||");
    QStringList badInterval = file(oneDive());
    badInterval[3].replace("Q30S", "Q30s");
    QStringList shortInterval = file(oneDive());
    shortInterval[3].replace("Q30S", "Q");
    QStringList emptyInterval = file(oneDive());
    emptyInterval[3].replace("Q30S", "");
    QStringList shortDate = file(oneDive());
    shortDate[3].replace("200405120930", "20040512093");
    QStringList fourthGas = file({"ZDH|1|7|I|Q30S|200405120930|22||", "ZDP{", "|0|0|2.32|", "|1|10|2.40|",
                                  "|2|10|2.50|", "|3|10|1|", "ZDP}", "ZDT|1|7|10|200405120940|21||"});
    // Samples at 0 and at exactly 600.00 minutes, ten hours, which must be accepted with two
    // samples.
    QStringList tenHours = file(
        {"ZDH|1|7|I|Q30S|200405120930|22||", "ZDP{", "|0|0|1|", "|600.00|3|", "ZDP}", "ZDT|1|7|3|200405121930|21||"});
    QStringList pastTenHours = tenHours;
    pastTenHours[5] = "|600.01|3|";
    // Found by fuzzing: a time far before the start became the bottom time.
    QStringList farBeforeTheStart = tenHours;
    // The same first row, with a time far below zero. The expected message shows the value
    // shortened with "...".
    farBeforeTheStart[5] = "|-33336333333333333333333333369|3|";
    // Readings in a known unit that no whole number holds.
    QStringList hugePressure = file(oneDive());
    hugePressure[8].replace("|150|", "|2.01201e+11|");
    QStringList hugeTemperature = file(oneDive());
    hugeTemperature[7].replace("|21||", "|1e300||");
    QStringList hugeEndTemperature = file(oneDive());
    hugeEndTemperature.last().replace("|21||", "|-1e12||");
    QByteArray binary = dl7(file(oneDive()));
    binary.insert(40, QByteArray("\0\x01\xff", 3));
    // Dates and times no calendar has.
    const auto startAt = [](const QString& field) {
        QStringList f = file(oneDive());
        f[3].replace("200405120930", field);
        return dl7(f);
    };

    struct Case {
        const char* name;
        QByteArray bytes;
        int dives;
        int samples;
        QStringList messages;
    } cases[] = {
        {"CR LF", dl7(file(oneDive())), 1, 4, {"365"}},
        {"LF only", dl7(file(oneDive()), "\n"), 1, 4, {"365"}},
        {"no sample block (type M)", dl7(file(noSamples)), 1, 0, {"365"}},
        {"several dives", dl7(file(twoDives)), 2, 8, {"365"}},
        {"ZRH of 7 fields", dl7(shortRecord), 1, 4, {"365"}},
        {"unknown segments passed over", dl7(unknown), 1, 4, {"365"}},
        {"empty interval", dl7(emptyInterval), 1, 4, {"365"}},
        {"ten hours exactly", dl7(tenHours), 1, 2, {"365"}},
        {"binary", binary, 0, 0, {refused(2, "", 9371)}},
        {"bad depth unit", dl7(badDepth), 0, 0, {refused(2, "ZRH", 9353, {"XSWG"})}},
        {"bad temperature unit", dl7(badTemperature), 0, 0, {refused(2, "ZRH", 9354, {"Q"})}},
        {"bad pressure unit",
         dl7(file(oneDive(), "ZRH|^~<>{}|XY123|4711|MSWG|ThM|C|hPa|L||")),
         0,
         0,
         {refused(2, "ZRH", 9355, {"hPa"})}},
        {"record header of 6 fields",
         dl7(file(oneDive(), "ZRH|^~<>{}|XY123|4711|MSWG|ThM")),
         0,
         0,
         {refused(2, "ZRH", 9352, {"6", "7"})}},
        {"cut off in the samples", dl7(cutShort), 0, 0, {refused(4, "ZDH", 9370)}},
        {"cut off before the trailer", dl7(noTrailer), 0, 0, {refused(4, "ZDH", 9370)}},
        {"dive header before any record header", dl7(beforeZrh), 0, 0, {refused(2, "ZDH", 9357)}},
        {"interval of a lower-case unit", dl7(badInterval), 0, 0, {refused(4, "ZDH", 9360, {"Q30s"})}},
        {"interval of one character", dl7(shortInterval), 0, 0, {refused(4, "ZDH", 9360, {"Q"})}},
        {"date field too short", dl7(shortDate), 0, 0, {refused(4, "ZDH", 9361, {"20040512093"})}},
        {"no such day or time", startAt("999999999999"), 0, 0, {refused(4, "ZDH", 9362, {"999999999999"})}},
        {"month 13, day 32, 25:61", startAt("200413322561"), 0, 0, {refused(4, "ZDH", 9362, {"200413322561"})}},
        {"all zeros", startAt("000000000000"), 0, 0, {refused(4, "ZDH", 9362, {"000000000000"})}},
        {"letters", startAt("2004MAY12930"), 0, 0, {refused(4, "ZDH", 9362, {"2004MAY12930"})}},
        {"a fourth gas", dl7(fourthGas), 0, 0, {refused(9, "ZDP", 9365, {"1"})}},
        {"a sample past ten hours", dl7(pastTenHours), 0, 0, {refused(6, "ZDP", 9364, {"600.01", "1"})}},
        {"a sample far before the start",
         dl7(farBeforeTheStart),
         0,
         0,
         {refused(6, "ZDP", 9364, {"-33336333333333333333333...", "1"})}},
        {"a pressure beyond any whole number", dl7(hugePressure), 0, 0, {refused(9, "ZDP", 9367, {"2.01201e+11"})}},
        {"a temperature beyond any whole number", dl7(hugeTemperature), 0, 0, {refused(8, "ZDP", 9366, {"1e300"})}},
        {"an end temperature beyond any whole number",
         dl7(hugeEndTemperature),
         0,
         0,
         {refused(11, "ZDT", 9366, {"-1e12"})}},
        {"no dive", dl7({kFsh, kZrhMetric}), 0, 0, {"9103"}},
        {"empty file", QByteArray(), 0, 0, {"9103"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // TearDown then SetUp give each case a fresh home, log, boxes and file-dialog queue, so
        // counts never carry over between cases.
        SetUp();
        importFile(c.bytes);
        EXPECT_EQ(messages(), c.messages);
        EXPECT_EQ(dives(), c.dives);
        EXPECT_EQ(samples(), c.samples);
        // One settings row per dive written, so a refused file must leave none.
        EXPECT_EQ(diveSettings(), c.dives);
        // A refused file registers no dive computer either.
        EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DL7_TABLE8 where DCRID = 'XY123'"), c.dives ? 1 : 0);
        // Nor is the diver asked to name one for a file that is then refused.
        EXPECT_EQ(inputsAsked(), c.dives ? 2 : 0);
    }
}

TEST_F(DL7Test, ADiveInTheLogsUnits)
{
    // A fresh log, so the dive gets lifetime number 1 and is stored in the log's units below.
    importFile(dl7(file(oneDive())));
    ASSERT_EQ(dives(), 1);
    EXPECT_EQ(dive("DATATYPE").toInt(), 8);
    EXPECT_EQ(dive("FIRMWAREREV").toString(), "XX");
    EXPECT_EQ(dive("CUSTDATA5").toInt(), 10);
    EXPECT_EQ(dive("DIVEDATE").toString(), "2004/05/12");
    EXPECT_EQ(dive("DIVETIME").toString(), "09:30");
    EXPECT_EQ(dive("MODELID").toInt(), 2000);
    EXPECT_EQ(dive("MODELSERNO").toInt(), 4711);
    // Q30S splits into Q, 30 and S, stored in PSIGROUPIN, N1 and PSIGROUPOUT.
    EXPECT_EQ(dive("PSIGROUPIN").toString(), "Q");
    EXPECT_EQ(dive("PSIGROUPOUT").toString(), "S");
    EXPECT_EQ(dive("N1").toInt(), 30);
    // 20.5 m is 67.25 ft: whole feet and sixteenths.
    EXPECT_EQ(dive("MDEPTH").toInt(), 67);
    EXPECT_EQ(dive("TDEPTH").toInt(), 4);
    // Whole minutes that cover the last sample at 1.5 minutes.
    EXPECT_EQ(dive("BTIME").toInt(), 2);
    EXPECT_EQ(dive("BTIME1").toInt(), 90);
    // 69 fits 21 °C, about 69.8 °F, with the fraction dropped. The second sample's 22 °C, about
    // 71.6 °F, is expected as 71 the same way.
    EXPECT_EQ(dive("TEMP").toInt(), 69);
    EXPECT_EQ(dive("AIR").toInt(), 69);
    // From the first sample's code 2.32. No second code appears, so FO2GAS2 stays null.
    EXPECT_EQ(dive("FO2").toInt(), 32);
    EXPECT_TRUE(dive("FO2GAS2").isNull());
    // Pressures fit bar × 14.5038 to the nearest ten psi: 200 bar ≈ 2900.8 gives 2900, 150 ≈
    // 2175.6 gives 2180, and the second sample's 190 ≈ 2755.7 gives 2760.
    EXPECT_EQ(dive("SPSI").toInt(), 2900);
    EXPECT_EQ(dive("EPSI").toInt(), 2180);
    // The mean of all four sample depths in feet, the surface sample at 0 included.
    EXPECT_NEAR(dive("AVGDEPTH").toDouble(), (0 + 32.8 + 67.25 + 16.4) / 4, 0.01);
    EXPECT_EQ(dive("LIFETIMEDIVENO").toInt(), 1);
    const long long id = dive("DIVEID").toLongLong();
    // count() returns the first column of the first row, so these two lines check that UNITS
    // equals 1 rather than counting rows.
    EXPECT_EQ(count(*LogDatabase, "Select UNITS from DIVE_DC_SETTINGS where DIVEID = ?", {id}), 1);
    EXPECT_EQ(count(*LogDatabase, "Select UNITS from DC_SETTINGS where DCID = 2000 and DCSERIALNO = 4711"), 1);
    EXPECT_EQ(LogDatabase->scalar("Select MAXDEPTH from DC_PROPERTIES where MODELID = 2000").toInt(), 660);

    // Samples in file order. The first has no temperature or pressure, so it reads 0 throughout.
    auto rs = LogDatabase->openRecordset("Select * from DIVEDETAILS where DIVEID = ? order by ORDNO", {id});
    struct Sample {
        int btime;
        double depth;
        int temp, psi, vari, vstatus;
    } expected[] = {
        {0, 0, 0, 0, 0, 0}, {30, 32.8, 71, 2900, 0, 0}, {60, 67.25, 69, 2760, 15, 255}, {90, 16.4, 69, 2180, 0, 0}};
    for (const Sample& s : expected) {
        ASSERT_FALSE(rs->eof());
        SCOPED_TRACE(s.btime);
        EXPECT_EQ(rs->value("BTIME").toInt(), s.btime);
        EXPECT_NEAR(rs->value("DEPTH").toDouble(), s.depth, 0.001);
        EXPECT_EQ(rs->value("TEMP").toInt(), s.temp);
        EXPECT_EQ(rs->value("NEWSPSI").toInt(), s.psi);
        // toLongLongOr(0) lets a null VARI or VSTATUS compare as 0. Only the third sample, the one
        // with T|T|3.0, carries 15 and 255.
        EXPECT_EQ(rs->value("VARI").toLongLongOr(0), s.vari);
        EXPECT_EQ(rs->value("VSTATUS").toLongLongOr(0), s.vstatus);
        EXPECT_EQ(rs->value("TANKNO").toInt(), 1);
        rs->moveNext();
    }
}

TEST_F(DL7Test, ShortRowsTrailersWithoutSamplesAndGasSwitches)
{
    // A 3-field sample keeps its time and depth; a 7-field ZRH reads its
    // temperature unit; a dive without samples takes its time from the
    // header and trailer and has no mean depth.
    QStringList body = {"ZDH|1|7|I|Q30S|200405120930|22||",
                        "ZDP{",
                        "|0|0|2.32|",
                        "|10|30",
                        "|20.5|60|2.50|",
                        "|30|20|",
                        "ZDP}",
                        "ZDT|1|7|60.5|200405121010|70||",
                        "ZDH|1|8|M||200405121400|22||",
                        "ZDT|1|8|33|200405121445|||"};
    // A seven-field ZRH in feet and Fahrenheit has no pressure unit, so every NEWSPSI stays 0.
    importFile(dl7(file(body, "ZRH|^~<>{}|XY123|4711|FSWG|ThFt|F")));
    ASSERT_EQ(dives(), 2);
    const long long id = dive("DIVEID").toLongLong();
    auto rs = LogDatabase->openRecordset("Select * from DIVEDETAILS where DIVEID = ? order by ORDNO", {id});
    // The short row |10|30 still counts, so dive 7 keeps all four samples.
    ASSERT_EQ(rs->recordCount(), 4);
    // The second row: 10 minutes read as 600 seconds, and 30 feet stay 30.
    rs->moveNext();
    EXPECT_EQ(rs->value("BTIME").toInt(), 600);
    EXPECT_EQ(rs->value("DEPTH").toDouble(), 30);
    rs->moveNext();
    // The third row's 2.50 differs from the 2.32 in use, so it opens tank 2 and is marked
    // switched.
    EXPECT_TRUE(rs->value("SWITCHED").toBool());
    EXPECT_EQ(rs->value("TANKNO").toInt(), 2);
    EXPECT_EQ(rs->value("NEWSPSI").toInt(), 0);
    // Tank 1 ran from 0 to the sample before the switch, at 10 minutes: 600 seconds.
    EXPECT_EQ(dive("BTIME1").toInt(), 600);
    EXPECT_EQ(dive("FO2").toInt(), 32);
    EXPECT_EQ(dive("FO2GAS2").toInt(), 50);
    // From the trailer's 60.5: 60 whole feet and 8 sixteenths.
    EXPECT_EQ(dive("MDEPTH").toInt(), 60);
    EXPECT_EQ(dive("TDEPTH").toInt(), 8);
    // The trailer's 70, already in Fahrenheit, is stored unchanged.
    EXPECT_EQ(dive("TEMP").toInt(), 70);

    // Dive 8 has no samples, so its 14:00 start and 14:45 trailer time give 45 minutes.
    EXPECT_EQ(dive("BTIME", "DIVENO = 8").toInt(), 45);
    EXPECT_TRUE(dive("AVGDEPTH", "DIVENO = 8").isNull());
    EXPECT_TRUE(dive("TEMP", "DIVENO = 8").isNull());
    EXPECT_TRUE(dive("PSIGROUPIN", "DIVENO = 8").toStringOr("").isEmpty());
}

TEST_F(DL7Test, ASwitchBackToAGasInUseReturnsToItsTank)
{
    // 32 %, 50 %, back to 32 %, again 50 %, then air as the third gas; a
    // code that repeats the gas breathed is no switch.
    QStringList body = {"ZDH|1|7|I|Q30S|200405120930|22||",
                        "ZDP{",
                        "|0|0|2.32|",
                        "|5|60||",
                        "|10|60|2.50|",
                        "|15|40|2.50|||||||2000|",
                        "|20|30|2.32|",
                        "|25|20||",
                        "|30|10|2.50|",
                        "|35|5|1|",
                        "|40|0||",
                        "ZDP}",
                        "ZDT|1|7|60|200405121010|70||"};
    importFile(dl7(file(body, kZrhFeet)));
    EXPECT_EQ(messages(), QStringList({"365"}));
    ASSERT_EQ(dives(), 1);
    QStringList rows;
    // Each row renders as its tank, with * when marked switched; a null tank would show as -.
    auto rs = LogDatabase->openRecordset("Select TANKNO, SWITCHED from DIVEDETAILS order by ORDNO");
    for (; !rs->eof(); rs->moveNext())
        rows << rs->value(0).toStringOr("-") + (rs->value(1).toBool() ? "*" : "");
    // The row at 15 repeats 2.50 while on it, so it stays unmarked. The row at 20 returns to tank
    // 1 instead of opening a new one, and code 1 at 35 opens tank 3.
    EXPECT_EQ(rows, QStringList({"1", "1", "2*", "2", "1*", "1", "2*", "3*", "3"}));
    EXPECT_EQ(dive("FO2").toInt(), 32);
    EXPECT_EQ(dive("FO2GAS2").toInt(), 50);
    // gasPercent reads code 1 as 0, so the third gas stores 0, not null.
    EXPECT_EQ(dive("FO2GAS3").toInt(), 0);
    // Each tank's time adds up over its turns; a switch counts from the
    // sample before its row: tank 1 to 5 and from 15 to 25 minutes, tank 2
    // from 5 to 15 and 25 to 30, tank 3 from 30 on.
    EXPECT_EQ(dive("BTIME1").toInt(), 900);
    EXPECT_EQ(dive("BTIME2").toInt(), 900);
    EXPECT_EQ(dive("BTIME3").toInt(), 600);
    // Whole minutes up to the last sample, at 40.
    EXPECT_EQ(dive("BTIME").toInt(), 40);
}

TEST_F(DL7Test, TheLastUnitOfAShortRecordHeaderIsReadWhenListed)
{
    struct Case {
        const char* name;
        QString zrh;
        int temp;
        int endPressure;
    } cases[] = {
        {"8 fields: pressure read", "ZRH|^~<>{}|XY123|4711|MSWG|ThM|C|bar", 69, 2180},
        {"8 fields: an unlisted last unit is no unit", "ZRH|^~<>{}|XY123|4711|MSWG|ThM|C|xx", 69, 0},
        {"7 fields: temperature read", "ZRH|^~<>{}|XY123|4711|MSWG|ThM|C", 69, 0},
        {"7 fields: an unlisted last unit is no unit", "ZRH|^~<>{}|XY123|4711|MSWG|ThM|", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        importFile(dl7(file(oneDive(), c.zrh)));
        ASSERT_EQ(dives(), 1);
        // toLongLongOr(0) lets a missing temperature, as in the last case, compare as 0.
        EXPECT_EQ(dive("TEMP").toLongLongOr(0), c.temp);
        // Only an eighth field naming a listed unit gives 2180. An unlisted xx, or no eighth
        // field, leaves 0.
        EXPECT_EQ(dive("EPSI").toInt(), c.endPressure);
    }
}

TEST_F(DL7Test, DivesAlreadyHeldArePassedOver)
{
    importFile(dl7(file(oneDive())));
    ASSERT_EQ(dives(), 1);
    msgbox::clear();
    // The same file again: 792 alone, and no dive or sample is added.
    importFile(dl7(file(oneDive())));
    EXPECT_EQ(messages(), QStringList({"792"}));
    EXPECT_EQ(dives(), 1);
    EXPECT_EQ(samples(), 4);

    // Keelbook's own file of it: the dive computer named by the model's
    // letters, with the row's serial number. Nothing is asked or registered.
    LogDatabase->execute("UPDATE DIVEDATA SET MODELID = 6865, MODELSERNO = 1");
    msgbox::clear();
    // The file's identifier and serial match the model id and serial the row was just given, the
    // same pairing the held-dive cases use.
    importFile(dl7(file(oneDive(), "ZRH|^~<>{}|KorvaneDA|1|FSWG|ThFt|F|PSIA|CF|")));
    EXPECT_EQ(messages(), QStringList({"792"}));
    EXPECT_EQ(inputsAsked(), 0);
    EXPECT_EQ(dives(), 1);
    // The dive is held, so its identifier is not registered.
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DL7_TABLE8 where DCRID = 'KorvaneDA'"), 0);
    // Puts the row back so that it matches the XY123 files of the next steps.
    LogDatabase->execute("UPDATE DIVEDATA SET MODELID = 2000, MODELSERNO = 4711");

    // With new dives beside held ones the new ones come in, and 792 is shown once.
    msgbox::clear();
    QStringList body = oneDive("7");
    body += oneDive("8", "200405121400");
    // Dive 7 is held twice over, once in the log and once earlier in this file, yet the expected
    // list has 792 only once, before 365.
    body += oneDive("7");
    importFile(dl7(file(body)));
    EXPECT_EQ(messages(), QStringList({"792", "365"}));
    EXPECT_EQ(dives(), 2);
    EXPECT_EQ(samples(), 8);

    // A row without a lifetime number is no dive of the log's.
    LogDatabase->execute("UPDATE DIVEDATA SET LIFETIMEDIVENO = Null WHERE DIVENO = 8");
    msgbox::clear();
    // Dive 8 comes in again as a third row, because its earlier row no longer counts once it has
    // no lifetime number.
    importFile(dl7(file(oneDive("8", "200405121400"))));
    EXPECT_EQ(messages(), QStringList({"365"}));
    EXPECT_EQ(dives(), 3);
}

TEST_F(DL7Test, TwoDiveComputersOnOneDiveAreTwoDives)
{
    // A diver wears two dive computers and imports the file of each: the
    // dives share their start and number of the day.
    const QString first = "ZRH|^~<>{}|XY123|4711|MSWG|ThM|C|bar|L||";
    const QString second = "ZRH|^~<>{}|AB9|815|MSWG|ThM|C|bar|L||";
    importFile(dl7(file(oneDive(), first)));
    msgbox::clear();
    // The name and the maker asked for AB9, the new dive computer.
    msgbox::queueInput("Second");
    msgbox::queueInput("Maker");
    importFile(dl7(file(oneDive(), second)));
    // Same start and day number, but another dive computer, so the dive is not held.
    EXPECT_EQ(messages(), QStringList({"365"}));
    EXPECT_EQ(inputsAsked(), 2);
    EXPECT_EQ(dives(), 2);
    EXPECT_EQ(samples(), 8);

    // Each file again is a dive the log holds.
    for (const QString& zrh : {first, second}) {
        SCOPED_TRACE(zrh.toStdString());
        msgbox::clear();
        importFile(dl7(file(oneDive(), zrh)));
        EXPECT_EQ(messages(), QStringList({"792"}));
        EXPECT_EQ(inputsAsked(), 0);
        EXPECT_EQ(dives(), 2);
    }
}

TEST_F(DL7Test, AHeldDiveIsOneOfTheSameDiveComputer)
{
    // The log holds dive 7 of 2004/05/12 09:30, recorded by the row's dive
    // computer; a file of that dive names its own.
    struct Case {
        const char* what;
        // Identifiers compare without case, as xy123 shows. A held dive also needs matching serial
        // numbers: XY123|4712 against 4711 and KorvaneDA|12346 against 12345 are new.
        int rowModel;
        int rowSerial;
        const char* zrh; // identifier and serial number of the file
        bool held;
    } cases[] = {
        {"Keelbook's own file of a downloaded dive", 6865, 12345, "KorvaneDA|12345", true},
        {"Keelbook's own file of a dive entered by hand", 0, 0, "Korvane|0", true},
        {"Keelbook's own file of a dive imported from another file", 2003, 4711, "Korvane|4711", true},
        {"Keelbook's own file of another model with the same serial number", 6865, 12345, "KorvaneDB|12345", false},
        {"Keelbook's own file of another unit of the model", 6865, 12345, "KorvaneDA|12346", false},
        {"the file it came from, the name in other letters", 2003, 4711, "xy123|4711", true},
        {"the file it came from, without a serial number", 2003, 0, "XY123|0", true},
        {"another unit of the model", 2003, 4711, "XY123|4712", false},
        {"another dive computer", 2003, 4711, "AB9|815", false},
        {"another dive computer, neither with a serial number", 2003, 0, "AB9|0", false},
        {"another dive computer beside one Keelbook downloaded", 6865, 12345, "XY123|4711", false},
        {"the same, the file without a serial number", 6865, 12345, "XY123|0", false},
        {"a file without an identifier, again", 2005, 0, "|0", true},
        {"a file with a serial number but no identifier, again", 2005, 77, "|77", true},
        {"a file without an identifier beside a dive computer that names itself", 2003, 0, "|0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        dao::Database& log = *LogDatabase;
        // The log gets exactly two registrations: 2003 for XY123, and 2005 with identifier |,
        // which the cases with no identifier in the file match.
        log.execute("DELETE FROM DL7_TABLE8");
        log.execute("INSERT INTO DL7_TABLE8 (MODELID, MODELNAME, MANUFACTURING, DCRID) VALUES "
                    "(2003, 'X1', 'ACME', 'XY123'), (2005, 'OTHER', 'N/A', '|')");
        // The held dive 7 of 2004/05/12 09:30, with the case's model id and serial number.
        log.execute("INSERT INTO DIVEDATA (LIFETIMEDIVENO, DIVEDATE, DIVETIME, DIVENO, MODELID, MODELSERNO, DATATYPE) "
                    "VALUES (1, '2004/05/12', '09:30', 7, ?, ?, 8)",
                    {c.rowModel, c.rowSerial});
        // Queued for the cases whose dive computer is new. A held case must not use them, as the
        // check below shows.
        msgbox::queueInput("New");
        msgbox::queueInput("Maker");
        // The case text fills the identifier and serial fields of an otherwise metric record
        // header.
        importFile(dl7(file(oneDive(), "ZRH|^~<>{}|" + QString(c.zrh) + "|MSWG|ThM|C|bar|L||")));
        EXPECT_EQ(messages(), QStringList({c.held ? "792" : "365"}));
        EXPECT_EQ(dives(), c.held ? 1 : 2);
        if (c.held) {
            EXPECT_EQ(inputsAsked(), 0);
        }
    }
}

TEST_F(DL7Test, ADiveThatFailsLeavesTheCompleteOnesBefore)
{
    int settingsRows = 0;
    // Counts every INSERT into DIVEDETAILS. Dive 7 writes four, so the sixth is dive 8's second
    // sample, and it throws there.
    LogDatabase->setStatementHook([&](const QString& sql) {
        if (sql.contains("INSERT INTO DIVEDETAILS") && ++settingsRows == 6)
            throw dao::DaoError(3043, "made to fail");
    });
    QStringList body = oneDive("7");
    body += oneDive("8", "200405121400");
    importFile(dl7(file(body)));
    LogDatabase->setStatementHook({});
    // 358 alone: no completion message follows the failure.
    EXPECT_EQ(messages(), QStringList({"358"}));
    // Dive 7 stays whole, while dive 8 leaves no row, no sample and no settings row.
    EXPECT_EQ(dives(), 1);
    EXPECT_EQ(samples(), 4);
    EXPECT_EQ(diveSettings(), 1);
    EXPECT_EQ(dive("LIFETIMEDIVENO").toInt(), 1);
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DIVEDATA where DIVENO = 8"), 0);
}

TEST_F(DL7Test, DiveComputersAreRegisteredOnce)
{
    dao::Database& log = *LogDatabase;
    log.execute("DELETE FROM DL7_TABLE8");
    log.execute(
        "INSERT INTO DL7_TABLE8 (MODELID, MODELNAME, MANUFACTURING, DCRID) VALUES (2003, 'X1', 'ACME', 'XY123')");
    // Drives the mapping directly, outside the dialog.
    DL7Import import(log);

    // Letter case ignored, nothing asked.
    ASSERT_TRUE(import.AddImportedDCToDB(log, "xy123"));
    EXPECT_EQ(import.currentModelId(), 2003);
    EXPECT_EQ(import.currentModelName(), "X1");
    EXPECT_TRUE(msgbox::asked().isEmpty());

    // The next id, with the names typed: cut to 50 and upper case.
    msgbox::queueInput(QString(60, 'a'));
    msgbox::queueInput("");
    ASSERT_TRUE(import.AddImportedDCToDB(log, "KorvaneDA"));
    // One past the highest registered id, 2003.
    EXPECT_EQ(import.currentModelId(), 2004);
    EXPECT_EQ(log.scalar("Select MODELNAME from DL7_TABLE8 where MODELID = 2004").toString(), QString(50, 'A'));
    EXPECT_EQ(log.scalar("Select MANUFACTURING from DL7_TABLE8 where MODELID = 2004").toString(), "N/A");
    EXPECT_EQ(log.scalar("Select DCRID from DL7_TABLE8 where MODELID = 2004").toString(), "KorvaneDA");

    // Past 5999 no id is handed out twice: the mapping fails the file.
    log.execute("INSERT INTO DL7_TABLE8 (MODELID, MODELNAME, MANUFACTURING, DCRID) VALUES (5999, 'L', 'L', 'LAST')");
    msgbox::clear();
    importFile(dl7(file(oneDive(), "ZRH|^~<>{}|NEW1|1|MSWG|ThM|C|bar|L||")));
    EXPECT_EQ(messages(), QStringList({"291 1.", "358"}));
    EXPECT_EQ(dives(), 0);
    EXPECT_EQ(count(log, "Select COUNT(*) from DL7_TABLE8 where MODELID > 5999"), 0);

    // Programs that write no identifier (nor serial number) share one
    // registration, asked for once and found again by the next such file.
    log.execute("DELETE FROM DL7_TABLE8 where MODELID = 5999");
    msgbox::clear();
    msgbox::queueInput("Other");
    msgbox::queueInput("Someone");
    // Both the identifier and the serial field are empty.
    importFile(dl7(file(oneDive(), "ZRH|^~<>{}|||MSWG|ThM|C|bar|L||")));
    EXPECT_EQ(messages(), QStringList({"365"}));
    EXPECT_EQ(inputsAsked(), 2);
    ASSERT_EQ(dives(), 1);
    EXPECT_EQ(dive("MODELID").toInt(), 2005);
    EXPECT_EQ(dive("MODELSERNO").toInt(), 0);
    // The typed name reaches DC_PROPERTIES upper-cased.
    EXPECT_EQ(log.scalar("Select MODELNAME from DC_PROPERTIES where MODELID = 2005").toString(), "OTHER");
    msgbox::clear();
    // A second file with no identifier finds 2005 and asks nothing.
    importFile(dl7(file(oneDive("8", "200405121400"), "ZRH|^~<>{}|||MSWG|ThM|C|bar|L||")));
    EXPECT_EQ(messages(), QStringList({"365"}));
    EXPECT_EQ(inputsAsked(), 0);
    EXPECT_EQ(dive("MODELID", "DIVENO = 8").toInt(), 2005);
    EXPECT_EQ(count(log, "Select COUNT(*) from DL7_TABLE8 where MODELID = 2005"), 1);
    // A dive computer that does name itself is not that one.
    msgbox::clear();
    // X with serial 0 names itself, so it is asked for and gets the next id, 2006.
    importFile(dl7(file(oneDive("9", "200405121800"), "ZRH|^~<>{}|X|0|MSWG|ThM|C|bar|L||")));
    EXPECT_EQ(inputsAsked(), 2);
    EXPECT_EQ(dive("MODELID", "DIVENO = 9").toInt(), 2006);
}

TEST_F(DL7Test, AnEmptyLogGetsItsFirstIdAndTheDialogClosesAfterTheImport)
{
    // With no registrations at all, the first id handed out is 2000.
    LogDatabase->execute("DELETE FROM DL7_TABLE8");
    importFile(dl7(file(oneDive())));
    ASSERT_EQ(dialogs::asked().size(), 1);
    // The file dialog opened once, in the data home.
    EXPECT_EQ(dialogs::asked().at(0).request.folder, paths::dataHome());
    EXPECT_EQ(dive("MODELID").toInt(), 2000);
    EXPECT_EQ(count(*LogDatabase, "Select COUNT(*) from DL7_TABLE8"), 1);
    // The dives list was reloaded with the new dive.
    ASSERT_TRUE(DiveListRs);
    EXPECT_FALSE(DiveListRs->eof());
}

TEST_F(DL7Test, OlderLogsKeepTheirDl7IdsWhenTheColumnIsWidened)
{
    // An older log kept its ids to six characters.
    dao::Database& log = *LogDatabase;
    // Rebuilds the table with a six-character DCRID holding one six-character id.
    log.execute("DROP TABLE DL7_TABLE8");
    log.execute("CREATE TABLE DL7_TABLE8 (MODELID INT NOT NULL DEFAULT 0, MODELNAME TEXT(50) NOT NULL, "
                "MANUFACTURING TEXT(50) NOT NULL, DCRID TEXT(6) NOT NULL)");
    log.execute("INSERT INTO DL7_TABLE8 VALUES (2001, 'A', 'B', 'ABC123')");
    // The widening must keep the existing row, after which a nine-character identifier inserts
    // without a box.
    DBUpdate::WidenImportedModelIds(log);
    EXPECT_EQ(log.scalar("Select DCRID from DL7_TABLE8 where MODELID = 2001").toString(), "ABC123");
    log.execute("INSERT INTO DL7_TABLE8 VALUES (2002, 'C', 'D', 'KorvaneDA')");
    EXPECT_EQ(count(log, "Select COUNT(*) from DL7_TABLE8"), 2);
    EXPECT_TRUE(msgbox::asked().isEmpty());
}

TEST_F(DL7Test, FilesOtherProgramsWriteImportAsTheSameDive)
{
    // What the dive became in the log: its row and every sample, as text.
    const auto imported = [this]() {
        QStringList out;
        auto d = LogDatabase->openRecordset("Select * from DIVEDATA");
        for (; !d->eof(); d->moveNext()) {
            QStringList row;
            for (const char* column : {"DIVENO", "DIVEDATE", "DIVETIME", "MODELSERNO", "MDEPTH", "TDEPTH", "BTIME",
                                       "TEMP", "FO2", "FO2GAS2", "SPSI", "EPSI", "BTIME1", "PSIGROUPIN", "N1"})
                row << d->value(column).toStringOr("-");
            out << row.join(' ');
        }
        auto rs = LogDatabase->openRecordset("Select * from DIVEDETAILS order by DIVEID, ORDNO");
        for (; !rs->eof(); rs->moveNext()) {
            QStringList row;
            for (const char* column : {"ORDNO", "BTIME", "DEPTH", "TEMP", "NEWSPSI", "TANKNO", "SWITCHED", "VARI",
                                       "VSTATUS", "SDEPTH"})
                row << rs->value(column).toStringOr("-");
            out << row.join(' ');
        }
        out << LogDatabase->scalar("Select group_concat(DCRID, ',') from DL7_TABLE8 where MODELID >= 2000")
                   .toStringOr("-");
        return out;
    };
    const QStringList plain = file(oneDive());
    importFile(dl7(plain));
    ASSERT_EQ(messages(), QStringList({"365"}));
    EXPECT_EQ(msgbox::asked().last().icon(), msgbox::Information) << "a finished import is good news";
    const QStringList reference = imported();
    // One dive row, four sample rows and one identifiers line.
    ASSERT_EQ(reference.size(), 6);

    const QByteArray bom = "\xEF\xBB\xBF";
    // Drops FSH, so the file starts with ZRH.
    QStringList noHeader = plain.mid(1);
    QStringList blanks;
    // Trailing " \t" and three blanks alternate from line to line.
    for (const QString& line : plain)
        blanks << line + (blanks.size() % 2 ? " \t" : "   ");
    QStringList blankLines = plain;
    // A line of four blanks and an empty line go between the dive header and ZDP{, and three more
    // such lines follow the end.
    blankLines.insert(4, "");
    blankLines.insert(4, "    ");
    blankLines << "" << "\t" << "";
    QStringList lowerCase = plain;
    // Units and flags in lower or mixed case. Index 7 is the third sample, with its T|T flags.
    lowerCase[1] = "ZRH|^~<>{}|XY123|4711|mswg|thm|c|Bar|l||";
    lowerCase[7].replace("|T|T|", "|t|t|");
    // ZRH first, then an unknown ZPD and FSH, no ZAR before the dive, an unknown ZPA inside the
    // sample block at index 5, and ZAR lines of other shapes after the trailer.
    QStringList reordered = oneDive();
    reordered.prepend(kFsh);
    reordered.prepend("ZPD|1|2|3");
    reordered.prepend(kZrhMetric);
    reordered.insert(5, "ZPA|x");
    reordered << "ZAR{written by another program}" << "ZAR|1|2" << "ZAR{}";
    QStringList longLines = plain;
    // A ZAR of 2^20 characters replaces the usual one, and the first sample row gains 5000 empty
    // fields.
    longLines[2] = "ZAR{" + QString(1 << 20, 'x') + "}";
    longLines[5] += QString("|").repeated(5000);
    QStringList otherNumbers = plain;
    // The second sample with a blank, a plus sign and needless decimals must read as 0.5 minutes,
    // 10 m, 22 °C and 200 bar.
    otherNumbers[6] = "| 0.5|+10.00||1.40||||22.0||200.0|";

    struct Case {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"CR only", dl7(plain, "\r")},
        {"LF only", dl7(plain, "\n")},
        {"the last line without its end", dl7(plain).chopped(2)},
        {"a UTF-8 byte-order mark", bom + dl7(plain)},
        {"a byte-order mark before the record header, no file header", bom + dl7(noHeader)},
        {"blanks at the ends of the lines", dl7(blanks)},
        {"blank lines and lines of blanks", dl7(blankLines)},
        {"lower-case units and flags", dl7(lowerCase)},
        {"segments in another order, passed-over ones between", dl7(reordered)},
        {"a megabyte-long record and a row of many empty fields", dl7(longLines)},
        {"numbers with signs, blanks and needless decimals", dl7(otherNumbers)},
        {"UTF-16 as Notepad saves it", [&] {
             // A UTF-16 little-endian byte-order mark, then QString's UTF-16 units copied as they
             // lie in memory, two bytes each.
             const QString text = plain.join("\r\n") + "\r\n";
             return QByteArray("\xFF\xFE") +
                 QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        importFile(c.bytes);
        EXPECT_EQ(messages(), QStringList({"365"}));
        EXPECT_EQ(imported(), reference);
    }

    // A name in lower case, as programs on other systems write it.
    {
        TearDown();
        SetUp();
        // The lower-case extension must still be offered and imported.
        auto frm = openDialog(writeFile("dive.zxu", dl7(plain, "\n")));
        EXPECT_TRUE(frm->unloaded());
        EXPECT_EQ(messages(), QStringList({"365"}));
        EXPECT_EQ(imported(), reference);
    }

    // UTF-16 cut in the middle of a character is no text: refused whole.
    {
        TearDown();
        SetUp();
        const QString text = plain.join("\r\n");
        importFile(QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2)
                   + QByteArray("\x41"));
        EXPECT_EQ(messages(), QStringList({refused(1, "", 9371)}));
        EXPECT_EQ(dives(), 0);
    }

    // A dive computer's name outside ASCII, as a Windows program (its 8-bit
    // code page) and a UTF-8 one write it: the same identifier either way.
    const QString named = QString::fromUtf8("ZRH|^~<>{}|Señor|4711|MSWG|ThM|C|bar|L||");
    for (const QByteArray& bytes :
         {(QStringList{kFsh, named} + oneDive()).join("\r\n").toLatin1(),
          (QStringList{kFsh, named} + oneDive()).join("\r\n").toUtf8(),
          bom + (QStringList{kFsh, named} + oneDive()).join("\r\n").toUtf8()}) {
        SCOPED_TRACE(bytes.left(60).toStdString());
        TearDown();
        SetUp();
        importFile(bytes);
        EXPECT_EQ(messages(), QStringList({"365"}));
        // Each form must register the identifier with its ñ intact.
        EXPECT_EQ(LogDatabase->scalar("Select DCRID from DL7_TABLE8 where MODELID >= 2000").toStringOr(""),
                  QString::fromUtf8("Señor"));
    }
}

} // namespace

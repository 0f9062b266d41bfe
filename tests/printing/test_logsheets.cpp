// The log book sheets: the walk by range, list or all, the letter halves, the
// values and boxes of a dive, and failures.
#include "printing/LogBookSheets.h"
#include "tests/printing/PrintingTestSupport.h"

#include <map>
#include <string>

using namespace printtest;

namespace {

// Fixture for the log book sheets: it adds dives with a fixed set of default columns, sets the
// selection globals, and reads the recorded pages back as dive numbers per half.
class Sheets : public PrintTest {
protected:
    // Inserts a dive with default values, then writes each column of more over it with setValue. A
    // column given in both ends with the value from more, so passing dao::Variant() clears a
    // default. Returns the new row id.
    long long dive(int ltdn, testsupport::Values more = {})
    {
        const long long id = addDive({{"LIFETIMEDIVENO", ltdn}, {"DIVENO", 1}, {"DIVEDATE", "2008/05/01"},
                                      {"DIVETIME", "10:00"}, {"BTIME", 40}, {"STIME", "1:00"}, {"MDEPTH", 60},
                                      {"TDEPTH", 12}, {"AVGDEPTH", 30}, {"MODELID", 0}});
        for (const auto& [column, value] : more)
            setValue(id, column, value);
        return id;
    }
    static void select(std::initializer_list<int32_t> list)
    {
        // Setting both range ends to -1 is paired with a list here, as the list cases of the walk
        // test do.
        LtdnFrom = LtdnTo = -1;
        // Index 0 of LtdnList holds a placeholder 0, so the selected lifetime numbers sit from
        // index 1 on.
        LtdnList.assign(1, 0);
        for (const int32_t n : list)
            LtdnList.push_back(n);
        LtdnListSize = LtdnCount = int32_t(list.size());
    }
    // Dive numbers of the fields printed at the dive-number spot of each half.
    std::vector<QStringList> printedDives()
    {
        // Every page pushes one entry, even when nothing is at the dive-number spot, so a page
        // with an empty half still counts. Text at y 120 and x 1680 is tagged L, and text at 1680
        // + 7800 is tagged R; for example, dive number 20 on the right half gives "20@R".
        std::vector<QStringList> out;
        for (const auto& page : pages()) {
            QStringList halves;
            for (const Op& op : page)
                if (op.at.y() == 120 && (op.at.x() == 1680 || op.at.x() == 1680 + 7800))
                    halves << QString("%1@%2").arg(op.text).arg(op.at.x() > 7800 ? "R" : "L");
            out.push_back(halves);
        }
        return out;
    }
};

} // namespace

// Four dives have lifetime numbers 1 to 4 and dive numbers 10 to 40. A landscape letter page holds
// two halves, while a portrait A5 page holds one. A list that repeats 3 still prints dives 10 and
// 30 once each, in lifetime order.
TEST_F(Sheets, TheWalkByRangeListOrAll)
{
    for (int i = 1; i <= 4; ++i)
        dive(i, {{"DIVENO", i * 10}});
    // Following the case names, from and to of -1 mean the list is used, -2 is an unreadable
    // entry, and 0 to 0 means all dives.
    struct Case {
        const char* name;
        int orientation;
        int from, to;
        std::vector<int32_t> list;
        std::vector<QStringList> pages;
    } cases[] = {
        {"letter, range of three", printer::Landscape, 1, 3, {}, {{"10@L", "20@R"}, {"30@L"}}},
        {"letter, list 1 and 3", printer::Landscape, -1, -1, {1, 3}, {{"10@L", "30@R"}}},
        {"letter, list 3, 1, 3", printer::Landscape, -1, -1, {3, 1, 3}, {{"10@L", "30@R"}}},
        {"letter, no match", printer::Landscape, -1, -1, {9}, {}},
        {"letter, unreadable entry", printer::Landscape, -2, -2, {}, {}},
        {"letter, all", printer::Landscape, 0, 0, {}, {{"10@L", "20@R"}, {"30@L", "40@R"}}},
        {"A5, all", printer::Portrait, 0, 0, {}, {{"10@L"}, {"20@L"}, {"30@L"}, {"40@L"}}},
        {"A5, range with no dive", printer::Portrait, 50, 60, {}, {}},
        {"A5, list 3, 1, 3", printer::Portrait, -1, -1, {3, 1, 3}, {{"10@L"}, {"30@L"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the selection globals from scratch for each case, with the list size also
        // written to LtdnCount.
        LtdnList.assign(1, 0);
        for (const int32_t n : c.list)
            LtdnList.push_back(n);
        LtdnListSize = LtdnCount = int32_t(c.list.size());
        LtdnFrom = c.from;
        LtdnTo = c.to;
        record();
        // Two copies are asked for. The recorder must report 2, and the global PrintCopies must
        // still read 0 afterwards.
        LogBookSheets::PrintSheets(c.orientation, 2);
        EXPECT_EQ(PrintCopies, 0);
        // A selection that matches no dive must neither print text nor end a document, since none
        // was started.
        if (c.pages.empty()) {
            EXPECT_EQ(rec().count(Kind::Text), 0);
            EXPECT_EQ(rec().count(Kind::EndDoc), 0) << "no page, no document";
            continue;
        }
        EXPECT_EQ(rec().count(Kind::EndDoc), 1);
        EXPECT_EQ(rec().copies(), 2);
        EXPECT_EQ(rec().ops(Kind::StartDoc)[0].orientation, c.orientation);
        EXPECT_EQ(printedDives(), c.pages);
    }
}

// Fills three dives through A5_Form and checks the form's Label2 texts and Opts boxes by index,
// first with UnitSystem 1 and then with the metric UnitSystem 0.
TEST_F(Sheets, ValuesAndBoxesOfADive)
{
    UnitSystem = 1;
    // The first cylinder has units 1 and size 80, which shows up as tank 1 with the FT³ box. The
    // second has units 0 and size 12, which shows up as tank 2 with the L box.
    const long long cylFt = [] {
        log().execute("INSERT INTO CYLINDER_SOURCES (DESCRIPTION, SIZE, WORKINGPSI, UNITS) VALUES ('AL80', 80, 3000, 1)");
        return log().lastInsertRowId();
    }();
    const long long cylL = [] {
        log().execute("INSERT INTO CYLINDER_SOURCES (DESCRIPTION, SIZE, WORKINGPSI, UNITS) VALUES ('S12', 12, 232, 0)");
        return log().lastInsertRowId();
    }();
    const long long loc = addPlace("LOCATIONS", "LOCID", "LOCATIONNAME", "Blue Hole");
    // Entry 00:30 with 40 minutes of bottom time gives 12:30 with the first box set, and an end of
    // 01:10 in label 6. The total to date in labels 24 and 25 reads 0 and 40.
    const long long a = dive(1, {{"DIVEDATE", "2008/05/01"}, {"BTIME", 40}, {"DIVETIME", "00:30"}, {"LOCID", loc},
                                 {"TEMP", 80}, {"SURFACE", 0}, {"SPSI", 3000}, {"EPSI", 0}, {"VISIBILITY", 50}});
    // Location 999 names no row, so label 2 stays empty. The total to date is 40 + 30 = 70
    // minutes, which reads 1 and 10.
    const long long b = dive(2, {{"DIVEDATE", "2008/05/02"}, {"BTIME", 30}, {"DIVETIME", "12:10"},
                                 {"MODELID", 6865}, {"LOCID", 999}, {"SITEID", dao::Variant()}});
    // Entry 23:50 plus 50 minutes ends at 00:40, printed as 12:40 with the AM box. The total to
    // date is 70 + 50 = 120 minutes, which reads 2 and 00. The cleared dive number, surface time
    // and depth leave labels 0, 7 and 8 empty.
    const long long c = dive(3, {{"DIVEDATE", "2008/05/02"}, {"BTIME", 50}, {"DIVETIME", "23:50"},
                                 {"MODELID", 6866}, {"DIVENO", dao::Variant()}, {"STIME", dao::Variant()},
                                 {"MDEPTH", dao::Variant()}});
    // CYL3 set to 0 means tank 3 gets no size and neither of its unit boxes.
    log().execute("INSERT INTO DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) VALUES (?, ?, ?, 0)", {a, cylFt, cylL});
    log().execute("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS) VALUES (?, 1)", {b});
    log().execute("INSERT INTO DIVE_DC_SETTINGS (DIVEID, UNITS) VALUES (?, 1)", {c});
    const long long bob = addPerson("Bob", 4);
    const long long cat = addPerson("Cat", 4);
    // Only the two people added with 4 appear in label 4, joined by ", ". The one added with 2
    // does not.
    const long long capt = addPerson("Skip", 2);
    for (const long long p : {bob, cat, capt})
        log().execute("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)", {a, p});

    LtdnFrom = LtdnTo = 0;
    // Fill each dive as the walk does and read the form's fields.
    struct Seen {
        std::vector<QString> label;
        std::vector<bool> opts;
    };
    std::vector<Seen> seen;
    {
        // Overrides walk, which PrintLogBook calls, to run PrintMe on each row of SheetRs and copy
        // Label2 and Opts after each fill.
        class Spy : public A5_Form {
        public:
            std::vector<Seen>* out;
        protected:
            void walk() override
            {
                for (; !SheetRs->eof(); SheetRs->moveNext()) {
                    PrintMe();
                    out->push_back({Label2, Opts});
                }
            }
        } spy;
        spy.out = &seen;
        spy.PrintLogBook();
    }
    ASSERT_EQ(seen.size(), 3u);
    const auto& d1 = seen[0];
    EXPECT_EQ(d1.label[1], "05/01/2008");
    EXPECT_EQ(d1.label[2], "Blue Hole");
    EXPECT_EQ(d1.label[4], "Bob, Cat");
    EXPECT_EQ(d1.label[5], "12:30");
    EXPECT_TRUE(d1.opts[0]);
    EXPECT_EQ(d1.label[6], "01:10");
    EXPECT_TRUE(d1.opts[2]);
    EXPECT_EQ(d1.label[8], "61");
    EXPECT_EQ(d1.label[11], "30");
    EXPECT_EQ(d1.label[12], "") << "a surface temperature of 0 prints nothing";
    EXPECT_EQ(d1.label[13], "80");
    EXPECT_TRUE(d1.opts[4] && d1.opts[6] && d1.opts[10] && d1.opts[14] && d1.opts[18] && d1.opts[20]);
    EXPECT_EQ(d1.label[14], "80");
    EXPECT_TRUE(d1.opts[8]) << "FT³";
    EXPECT_EQ(d1.label[17], "12");
    EXPECT_TRUE(d1.opts[13]) << "L";
    EXPECT_EQ(d1.label[20], "");
    EXPECT_FALSE(d1.opts[16] || d1.opts[17]) << "no cylinder for tank 3";
    EXPECT_EQ(d1.label[15], "3000");
    EXPECT_EQ(d1.label[16], "");
    EXPECT_EQ(d1.label[23], "50");
    EXPECT_EQ(d1.label[24], "0");
    EXPECT_EQ(d1.label[25], "40");

    const auto& d2 = seen[1];
    EXPECT_EQ(d2.label[2], "") << "a location that names no row";
    EXPECT_EQ(d2.label[5], "12:10");
    EXPECT_TRUE(d2.opts[1]) << "PM";
    EXPECT_EQ(d2.label[8], "18.5") << "model 6865 recorded in metres";
    EXPECT_TRUE(d2.opts[5] && d2.opts[7] && d2.opts[11] && d2.opts[21]);
    EXPECT_EQ(d2.label[1], "05/02/2008") << "the date follows the program's units";
    EXPECT_EQ(d2.label[24], "1") << "the day's later dive is not counted";
    EXPECT_EQ(d2.label[25], "10");
    EXPECT_EQ(d2.label[4], "");

    const auto& d3 = seen[2];
    EXPECT_EQ(d3.label[6], "12:40");
    EXPECT_TRUE(d3.opts[2]) << "AM";
    EXPECT_TRUE(d3.opts[4]) << "model 6866 keeps the program's units";
    EXPECT_EQ(d3.label[0], "");
    EXPECT_EQ(d3.label[7], "");
    EXPECT_EQ(d3.label[8], "");
    EXPECT_EQ(d3.label[24], "2");
    EXPECT_EQ(d3.label[25], "00");

    // Metric: a temperature of 80 F is 27 C, 3000 psi 207 bar.
    UnitSystem = 0;
    seen.clear();
    {
        class Spy : public A5_Form {
        public:
            std::vector<Seen>* out;
        protected:
            // Fills only the first row, dive 1, without moving through SheetRs.
            void walk() override
            {
                PrintMe();
                out->push_back({Label2, Opts});
            }
        } spy;
        spy.out = &seen;
        spy.PrintLogBook();
    }
    EXPECT_EQ(seen[0].label[13], "27");
    EXPECT_EQ(seen[0].label[15], "207");
    EXPECT_EQ(seen[0].label[1], "01/05/2008");
    EXPECT_EQ(seen[0].label[11], "9.1");
}

// Each expected total is the sum of bottom times up to and including the dive. For example, dive
// 21 on 05/10 at 14:00 sums 30 + 44 + 52 = 126 minutes, or 2:06, because 9:30 sorts before 14:00.
// On 05/11 the dive without a time comes first at 146 minutes. The two 08:00 dives follow in
// lifetime order, 171 then 206, and then 10:15 brings the total to 221.
TEST_F(Sheets, TheTotalToDateCountsTheDiveAndOnlyThoseBeforeIt)
{
    // Stored out of their order: the log's row order, the lifetime numbers and
    // the entry times disagree, a time has no leading zero ("9:30" is before
    // "10:15"), one dive has no entry time and two share one.
    struct Dive {
        int diveNo, ltdn;
        const char* date;
        dao::Variant time;
        int btime;
        const char* total;
    } dives[] = {
        {21, 3, "2025/05/10", "14:00", 52, "2:06"},
        {11, 1, "2025/05/09", "09:00", 30, "0:30"},
        {34, 7, "2025/05/11", "08:00", 35, "3:26"},
        {20, 2, "2025/05/10", "9:30", 44, "1:14"},
        {33, 6, "2025/05/11", "08:00", 25, "2:51"},
        {35, 5, "2025/05/11", dao::Variant(), 20, "2:26"},
        {36, 8, "2025/05/11", "10:15", 15, "3:41"},
    };
    for (const Dive& d : dives)
        dive(d.ltdn, {{"DIVENO", d.diveNo}, {"DIVEDATE", d.date}, {"DIVETIME", d.time}, {"BTIME", d.btime}});

    LtdnFrom = LtdnTo = 0;
    std::map<std::string, std::string> totals;
    // Records each dive's total by its dive number from label 0, joining labels 24 and 25 with a
    // colon.
    class Spy : public A5_Form {
    public:
        std::map<std::string, std::string>* out;
    protected:
        void walk() override
        {
            for (; !SheetRs->eof(); SheetRs->moveNext()) {
                PrintMe();
                (*out)[Label2[0].toStdString()] = (Label2[24] + ":" + Label2[25]).toStdString();
            }
        }
    } spy;
    spy.out = &totals;
    spy.PrintLogBook();
    // All seven dives were filled and their dive numbers are distinct, so no entry of the map was
    // overwritten.
    ASSERT_EQ(totals.size(), std::size(dives));
    for (const Dive& d : dives) {
        SCOPED_TRACE(d.diveNo);
        EXPECT_EQ(totals[std::to_string(d.diveNo)], d.total);
    }
}

TEST_F(Sheets, TheLetterPageLaysOutBothHalvesAndCutsLongFields)
{
    // Three dives in landscape give two pages, and dive 3 sits alone on page 2.
    dive(1, {{"DIVENO", 1}});
    const QString longName = "a reef whose name runs on far past the width of its field on the sheet";
    const long long loc = addPlace("LOCATIONS", "LOCID", "LOCATIONNAME", longName);
    const long long second = dive(2, {{"DIVENO", 2}, {"LOCID", loc}});
    dive(3, {{"DIVENO", 3}});
    LtdnFrom = LtdnTo = 0;
    LogBookSheets::PrintSheets(printer::Landscape, 1);
    const auto p = pages();
    ASSERT_EQ(p.size(), 2u);
    // Captions of both halves on both pages, the second page's right half empty.
    for (const auto& page : p) {
        int divenoCaptions = 0;
        for (const Op& op : page)
            divenoCaptions += op.text == "Dive No.:";
        EXPECT_EQ(divenoCaptions, 2);
    }
    // Counts non-caption text at the right half's dive-number spot on page 2, which must be empty.
    int rightValues = 0;
    for (const Op& op : p[1])
        if (op.at.x() >= 7800 && op.font.name != "MS Sans Serif" && op.at.y() == 120 && op.at.x() == 1680 + 7800)
            ++rightValues;
    EXPECT_EQ(rightValues, 0);
    // Bold captions ask for MS Sans Serif 8.25 pt.
    const Op* bold = textOp("Dive No.:");
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->font.name, "MS Sans Serif");
    EXPECT_DOUBLE_EQ(bold->font.size, 8.25);
    EXPECT_TRUE(bold->font.bold());
    // A long name is cut within its 2415 twips: at a blank, or within a word
    // wider than the field, which would otherwise run over the fields beside
    // it.
    const struct {
        const char* name;
        QString location;
        bool atABlank;
    } names[] = {{"words", longName, true}, {"one word", QString(80, u'W'), false}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        // The words are on the sheet printed above.
        if (n.location != longName) {
            // Moves dive 2, which is on the right half of page 1, to the new location, then
            // records and prints again.
            setValue(second, "LOCID", addPlace("LOCATIONS", "LOCID", "LOCATIONNAME", n.location));
            record();
            LogBookSheets::PrintSheets(printer::Landscape, 1);
        }
        int cut = 0;
        const auto printed = pages();
        for (const Op& op : printed[0]) {
            // The location field of the right half sits at x 1800 + 7800, y 480, and must be
            // printed exactly once.
            if (op.at.x() == 1800 + 7800 && op.at.y() == 480) {
                ++cut;
                EXPECT_TRUE(n.location.startsWith(op.text + (n.atABlank ? " " : ""))) << op.text.toStdString();
                EXPECT_LE(op.text.size() * 8.25 / 2 * 20, 2415);
                if (!n.atABlank) {
                    EXPECT_GT((op.text.size() + 1) * 8.25 / 2 * 20, 2415) << "the word fills its field";
                }
            }
        }
        EXPECT_EQ(cut, 1);
    }
    EXPECT_GT(rec().count(Kind::Box), 20);
    EXPECT_EQ(rec().count(Kind::Polyline), 4) << "the profile on each half of two pages";
}

// A name of several lines (pasted, or brought in from another log) fills its
// one-line field as one line, its line ends as blanks; nothing of it starts a
// line of its own at the sheet's left edge.
TEST_F(Sheets, ANameOfSeveralLinesFillsItsFieldAsOneLine)
{
    // Each kind of line end is tried in turn: LF, CRLF and CR.
    const QString ends[] = {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")};
    int ltdn = 0;
    for (const QString& end : ends) {
        // Writes CR and LF as letters so the trace stays readable.
        SCOPED_TRACE(QString(end).replace(u'\r', QStringLiteral("CR")).replace(u'\n', QStringLiteral("LF")).toStdString());
        rec().clear();
        const long long loc =
            addPlace("LOCATIONS", "LOCID", "LOCATIONNAME", QStringLiteral("North gate") + end + QStringLiteral("South pier"));
        const long long site = addPlace("DIVESITES", "SITEID", "DIVESITE", end + QStringLiteral("Eel garden"));
        // Each round adds a new dive and selects only its lifetime number, so dives from earlier
        // rounds are not printed.
        ++ltdn;
        dive(ltdn, {{"DIVENO", 1}, {"LOCID", loc}, {"SITEID", site}});
        LtdnFrom = LtdnTo = ltdn;
        LogBookSheets::PrintSheets(printer::Portrait, 1);
        QStringList atLocation, atSite;
        for (const auto& page : pages()) {
            for (const Op& op : page) {
                EXPECT_FALSE(op.text.contains(u'\n') || op.text.contains(u'\r')) << op.text.toStdString();
                // In portrait, the location field is at x 1800, y 480, and the site field at x
                // 1800, y 840.
                if (op.kind == Kind::Text && op.at.x() == 1800 && op.at.y() == 480)
                    atLocation << op.text;
                if (op.kind == Kind::Text && op.at.x() == 1800 && op.at.y() == 840)
                    atSite << op.text;
            }
        }
        EXPECT_EQ(atLocation, QStringList {QStringLiteral("North gate South pier")});
        // A line end that leads the site name leaves no blank in front of it.
        EXPECT_EQ(atSite, QStringList {QStringLiteral("Eel garden")});
    }
}

// Each kind of output is made to fail in turn: text and lines are given 150, and the other kinds
// 1. Each failure must throw PrinterError, leave no document open, and end the document at most
// once.
TEST_F(Sheets, FailuresEndTheDocumentOnce)
{
    for (int i = 1; i <= 5; ++i)
        dive(i);
    LtdnFrom = LtdnTo = 0;
    for (const Kind kind : {Kind::StartDoc, Kind::Text, Kind::Line, Kind::Box, Kind::NewPage, Kind::EndDoc}) {
        SCOPED_TRACE(int(kind));
        record().failAt(kind, kind == Kind::Text || kind == Kind::Line ? 150 : 1);
        EXPECT_THROW(LogBookSheets::PrintSheets(printer::Portrait, 1), printer::PrinterError);
        EXPECT_FALSE(printer::Printer().documentOpen());
        EXPECT_LE(rec().count(Kind::EndDoc), 1);
    }
}

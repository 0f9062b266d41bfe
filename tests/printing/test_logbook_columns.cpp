// The logbook page's columns: the summary, tanks, gear and accessories on
// the right, the dive computer's settings on the left, for every kind of
// dive: each value on its label's line and the line counts of each block.
#include "platform/basic/Basic.h"
#include "tests/printing/LogbookFixture.h"
#include "tests/printing/PrintingTestSupport.h"

#include <QRegularExpression>

#include <cmath>

using namespace logbooktest;

namespace {

class LogbookColumns : public LogbookTest {
protected:
    // Lines from the label's line to the other's.
    int linesBetween(const QString& from, const QString& to, double x, int page = 1) const
    {
        const auto a = find(from, x, page);
        const auto b = find(to, x, page);
        if (!a || !b)
            return -1;
        return int(std::lround((b->op.at.y() - a->op.at.y()) / line8()));
    }
    QString label(int n) const { return T(n) + QLatin1Char(':'); }
    // The texts printed from x 4.75 on between two heights, one string per line.
    QStringList flowLines(int page, double fromY, double toY) const
    {
        QStringList out;
        double y = -1;
        for (const Placed& p : placed(Op::Kind::Text)) {
            if (p.page != page || p.op.at.x() < 4.74 || p.op.at.y() < fromY || p.op.at.y() > toY)
                continue;
            if (!near(p.op.at.y(), y)) {
                out << QString();
                y = p.op.at.y();
            }
            out.last() += p.op.text;
        }
        return out;
    }
    // The lines of the right-hand column (from x 4.75) on every page, each
    // as one text at its line's place.
    std::vector<Placed> rightColumnLines() const
    {
        std::vector<Placed> out;
        for (const Placed& p : placed(Op::Kind::Text)) {
            if (p.op.at.x() < 4.74)
                continue;
            if (out.empty() || out.back().page != p.page || !near(out.back().op.at.y(), p.op.at.y()))
                out.push_back(p);
            else
                out.back().op.text += p.op.text;
        }
        return out;
    }
    // Every text of a value column of page 1 stands on a line that has a label.
    void expectValuesBesideLabels(double labelX, double valueX, double fromY, double toY) const
    {
        const auto texts = placed(Op::Kind::Text);
        for (const Placed& v : texts) {
            if (v.page != 1 || !near(v.op.at.x(), valueX) || v.op.at.y() < fromY || v.op.at.y() > toY)
                continue;
            const bool labelled = std::any_of(texts.begin(), texts.end(), [&](const Placed& l) {
                return l.page == 1 && near(l.op.at.x(), labelX) && near(l.op.at.y(), v.op.at.y());
            });
            EXPECT_TRUE(labelled) << "no label beside " << v.op.text.toStdString();
        }
    }
    long long fullDive(int model, int wholeType)
    {
        const long long id = dive({{"MODELID", model},
                                   {"MODELSERNO", 4711},
                                   {"DATATYPE", wholeType},
                                   {"FIRMWAREREV", "1B"},
                                   {"CUSTDATA2", 520},
                                   {"LIFETIMEDIVENO", 57},
                                   {"DIVENO", 2},
                                   {"DIVEDATE", "2024/07/14"},
                                   {"DIVETIME", "14:05"},
                                   {"BTIME", 45},
                                   {"CUSTDATA3", 0},
                                   {"STIME", "1:20"},
                                   {"MDEPTH", 98},
                                   {"TDEPTH", 8},
                                   {"AVGDEPTH", 10},
                                   {"TEMP", 72},
                                   {"SNAPSHOT", 1},
                                   {"DECOMDIVE", 0},
                                   {"VIOLATION", 0},
                                   {"TID1", 1234},
                                   {"TANK1ON", true},
                                   {"FO2", 32},
                                   {"FO2GAS2", 21},
                                   {"FO2GAS3", 0},
                                   {"SPSI", 3000},
                                   {"EPSI", 700},
                                   {"BTIME1", 754},
                                   {"BTIME2", 720},
                                   {"AVGDEPTH1", 40.5},
                                   {"AIRCONSUMP", 0.5},
                                   {"AIRCONSUMP2", 0.4567891},
                                   {"AIRCONSUMP3", 0.4567891},
                                   {"PSIGROUPIN", "Q"},
                                   {"PSIGROUPOUT", "S"},
                                   {"N1", 20},
                                   {"GEAR", "Warm water"},
                                   {"BELTWEIGHT", 12},
                                   {"INTWEIGHT", 0},
                                   {"REGULATOR", "Apex"},
                                   {"AIRSOURCE", "none"},
                                   {"BC", "Nonexistent"},
                                   {"MEMO", "Nice dive."}});
        samples(id, {{0, 0}, {600, 60}, {1200, 98}, {2700, 0}});
        return id;
    }
    // The dive's accessories, by name.
    void accessories(long long diveId, const QStringList& names)
    {
        for (const QString& name : names) {
            db().execute(QStringLiteral("INSERT INTO ACCESSORYDATA (ACCESSORY) VALUES (?)"), {name});
            db().execute(QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, DIVEID) VALUES (?, ?)"),
                         {db().lastInsertRowId(), diveId});
        }
    }
    void ownSettings(long long id, int tmt)
    {
        settings(id,
                 {{"UNITS", 0},       {"HOUR", 1},       {"AUDIBLEALARM", 0}, {"WATER", 1},       {"FO2", 1},
                  {"CONSERVE", 0},    {"DIVESAMPLE", 7}, {"SAFETYTIME", 3},   {"SAFETYDEPTH", 2}, {"BACKLIGHT", 3},
                  {"TMT23USE", tmt},  {"BUDTID1", 111},  {"BUDTID2", 222},    {"MAXDEPTH", 130},  {"EDT", 130},
                  {"DTR", 5},         {"MAXNIBG", 4},    {"PO2", 140},        {"TURNPSI", 3000},  {"ENDPSI", 299},
                  {"DEPTH1ALARM", 2}, {"MAXDEPTH1", 60}, {"DEPTH2ALARM", 0},  {"MAXDEPTH2", 70},  {"DEPTH3ALARM", 1},
                  {"MAXDEPTH3", 80},  {"EDTALARM", 0}});
    }
};

} // namespace

TEST_F(LogbookColumns, EveryKindOfDive)
{
    struct Case {
        const char* name;
        int model, wholeType;
        bool metric;
        int tmt; // -1: no settings row
        int tankLines; // 0, 12 or 33
        int settingsLines; // 0: no block
        int mode, kind; // texts of rows 17 and 19
        bool pageBreak;
    };
    const std::vector<Case> cases = {
        {"by hand", 0, 0, false, -1, 0, 0, 631, 390, false},
        {"model 6865", 6865, 1, false, 0, 12, 19, 631, 451, true},
        {"model 6866, own transmitter", 6866, 1, false, 0, 33, 22, 631, 451, true},
        {"model 6866, buddy's transmitter", 6866, 1, false, 1, 33, 24, 631, 451, true},
        {"gauge dive", 6866, 17, false, 0, 12, 22, 330, 451, true},
        {"free dive", 6865, 33, false, 0, 0, 13, 323, 451, true},
        {"DL7 import", 6865, 8, false, 0, 33, 0, 631, 791, true},
        {"model 6776", 6776, 1, false, -1, 12, 0, 631, 451, false},
        {"metric", 6866, 1, true, 1, 33, 24, 631, 451, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->clear();
        UnitSystem = c.metric ? 0 : 1;
        const long long id = fullDive(c.model, c.wholeType);
        if (c.tmt >= 0)
            ownSettings(id, c.tmt);
        print();

        const bool free = c.wholeType / 16 == 2;
        // Summary: rows 1 to 16, an empty line, the tanks, rows 17 to 19.
        EXPECT_EQ(linesBetween(label(226), label(212), 4.75), 17 + (free ? 1 : 0) + c.tankLines);
        EXPECT_EQ(right(212), T(c.mode));
        EXPECT_EQ(right(203), T(c.kind));
        EXPECT_EQ(right(218), T(424));
        EXPECT_EQ(right(226), QStringLiteral("Ann Diver"));
        EXPECT_EQ(right(376), QStringLiteral(" 57"));
        EXPECT_EQ(right(204), c.metric ? QStringLiteral("14/07/2024, 14:05") : QStringLiteral("07/14/2024, 14:05"));
        if (free) {
            EXPECT_EQ(right(125), c.metric ? QStringLiteral("3.04 M") : QStringLiteral("10.0 FT"));
        }
        // Gear: fifteen labels; the accessories heading one line below them.
        // Rows with no room above the page's end (three tanks on this
        // recorder's tall lines) go on in the next page's right-hand column,
        // and the accessories after them.
        const auto gear = find(basic::UCase(T(334)), 4.75);
        ASSERT_TRUE(gear);
        const int gearEnd = find(label(315), 4.75, 1) ? 1 : 2;
        if (gearEnd == 2) {
            EXPECT_EQ(c.tankLines, 33);
        }
        const auto gearValue = [&](int n) {
            return beside(label(n), 4.75, 6.5, find(label(n), 4.75, 1) ? 1 : 2);
        };
        for (int n : {414, 609, 354, 446, 493, 696, 697, 331, 546, 698, 336, 343, 394, 534, 315})
            EXPECT_EQ(int(bool(find(label(n), 4.75, 1))) + int(bool(find(label(n), 4.75, 2))), 1) << n;
        ASSERT_TRUE(find(label(101), 4.75, gearEnd));
        EXPECT_EQ(linesBetween(label(315), label(101), 4.75, gearEnd), 2);
        EXPECT_EQ(gearValue(414), QStringLiteral("Warm water"));
        EXPECT_EQ(gearValue(609), c.metric ? QStringLiteral("5.4 KG") : QStringLiteral("12.0 LBS"));
        EXPECT_EQ(gearValue(354), QString());
        EXPECT_EQ(gearValue(493), QStringLiteral("Apex"));
        EXPECT_EQ(gearValue(696), QString()) << "an item stored as none";
        EXPECT_EQ(gearValue(697), QStringLiteral("Nonexistent"));
        expectValuesBesideLabels(4.75, 6.5, 0, gear->op.at.y() + 20 * line8());

        // Settings block, in the left column from LeftY.
        const auto settingsTitle = find(basic::UCase(T(596)), 0.375);
        EXPECT_EQ(bool(settingsTitle), c.settingsLines > 0);
        if (c.settingsLines > 0) {
            const QString last = free ? label(669) : c.model == 6866 ? label(249) : label(400);
            EXPECT_EQ(linesBetween(label(577), last, 0.375) + 1, c.settingsLines);
            EXPECT_NEAR(settingsTitle->op.at.y(), 0.5 + 9.5 / 3 + 0.125 + line8(), 1e-9);
            expectValuesBesideLabels(0.375, 2.75, settingsTitle->op.at.y(), 10.5);
            EXPECT_EQ(beside(label(577), 0.375, 2.75), QStringLiteral("24"));
        }
        // Where the second part starts.
        const auto notes = find(basic::UCase(T(402)), 4.75);
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->page, c.pageBreak ? 2 : 1);
        EXPECT_EQ(pages(), c.pageBreak ? 2 : 1);
        EXPECT_EQ(rec->count(Op::Kind::EndDoc), 1);
    }
}

// The gear block keeps above the page's end whatever the font's line height:
// the rows with no room there go on at the top of the next page's right-hand
// column, under the block's heading and, when page 1 holds the heading, its
// "continued" line; the accessories follow them there. The recorder's paper
// is made shorter or taller, so that the 8.5 by 11 units' lines are taller or
// shorter, as a taller or shorter font makes them.
TEST_F(LogbookColumns, GearRowsWithNoRoomGoOnTheNextPage)
{
    const int rows[] = {414, 609, 354, 446, 493, 696, 697, 331, 546, 698, 336, 343, 394, 534, 315};
    const struct {
        const char* name;
        double inches; // the paper's height
        int onPage1; // gear rows page 1 holds
        bool gearSet;
    } cases[] = {
        {"no room for the heading", 10.5, 0, true},
        // From about 10.684 in to 10.864 in, page 1 has room for the heading
        // and its rule but not for a row under them: the heading goes on
        // with its rows rather than stand alone at the page's foot.
        {"just room for the heading and its rule, none for a row", 10.69, 0, true},
        {"room for the heading and its rule, none for a row", 10.75, 0, true},
        {"room for the heading and its rule, a row just short", 10.86, 0, true},
        {"room for the first row", 11, 1, true},
        {"room for four rows", 11.5, 4, true},
        {"four rows of a dive without a gear set", 11.5, 4, false},
        {"room for every row", 14, 15, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer::RecordingBackend::Device device;
        device.inches = {8.5, c.inches};
        printer::Printer().setBackend(std::make_unique<RecordingBackend>(device));
        printer::Printer().reset();
        rec = printer::Printer().backendAs<RecordingBackend>();
        db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
        const long long id = fullDive(6866, 1);
        ownSettings(id, 1);
        accessories(id, {QStringLiteral("Torch"), QStringLiteral("Fins bag")});
        if (!c.gearSet)
            db().execute(QStringLiteral("UPDATE DIVEDATA SET GEAR = 'none' WHERE DIVEID = ?"), {id});
        print();
        const double line = line8() * 11 / c.inches;

        // Nothing of the right-hand column below the page's end.
        for (const Placed& p : placed(Op::Kind::Text)) {
            if (p.op.at.x() >= 4.75 && p.op.at.y() < 10.5) {
                EXPECT_LE(p.op.at.y() + line, 10.375 + 1e-9) << p.op.text.toStdString() << " on page " << p.page;
            }
        }

        // Each row once, in order, on page 1 as far as there is room.
        int page1 = 0;
        for (int n : rows) {
            const auto first = find(label(n), 4.75, 1);
            const auto second = find(label(n), 4.75, 2);
            EXPECT_NE(bool(first), bool(second)) << n;
            page1 += first ? 1 : 0;
        }
        EXPECT_EQ(page1, c.onPage1);
        for (size_t i = 1; i < std::size(rows); ++i) {
            const int page = find(label(rows[i]), 4.75, 1) ? 1 : 2;
            if (page == (find(label(rows[i - 1]), 4.75, 1) ? 1 : 2)) {
                EXPECT_EQ(linesBetween(label(rows[i - 1]), label(rows[i]), 4.75, page), 1) << rows[i];
            }
        }
        const auto value = [&](int n) {
            return beside(label(n), 4.75, 6.5, find(label(n), 4.75, 1) ? 1 : 2);
        };
        EXPECT_EQ(value(414), c.gearSet ? QStringLiteral("Warm water") : QStringLiteral("none"));
        EXPECT_EQ(value(609), c.gearSet ? QStringLiteral("12.0 LBS") : QString());
        EXPECT_EQ(value(493), c.gearSet ? QStringLiteral("Apex") : QString());
        EXPECT_EQ(value(697), c.gearSet ? QStringLiteral("Nonexistent") : QString());
        EXPECT_EQ(value(315), QString());

        const QString heading = basic::UCase(T(334));
        const int gearEnd = c.onPage1 == 15 ? 1 : 2;
        if (c.onPage1 < 15) {
            // The page breaks once, after the settings of the left column.
            EXPECT_TRUE(find(basic::UCase(T(596)), 0.375, 1));
            EXPECT_EQ(bool(find(heading, 4.75, 1)), c.onPage1 > 0);
            const auto taken = find(heading, 4.75, 2);
            ASSERT_TRUE(taken);
            EXPECT_NEAR(taken->op.at.y(), 0.5, 1e-9);
            EXPECT_TRUE(taken->op.font.bold());
            bool rule = false;
            for (const Placed& l : placed(Op::Kind::Line))
                rule = rule
                    || (l.page == 2 && near(l.op.at.x(), 4.75) && near(l.op.to.x(), 8.0)
                        && near(l.op.at.y(), 0.5 + line));
            EXPECT_TRUE(rule) << "the heading's rule";
            const auto continued = find(T(714), 4.75, 2);
            EXPECT_EQ(bool(continued), c.onPage1 > 0);
            if (continued) {
                EXPECT_NEAR(continued->op.at.y(), 0.5 + line, 1e-9);
                EXPECT_TRUE(continued->op.font.italic);
            }
            const auto next = find(label(rows[c.onPage1]), 4.75, 2);
            ASSERT_TRUE(next);
            EXPECT_NEAR(next->op.at.y(), 0.5 + 2 * line, 1e-9);
        } else {
            EXPECT_FALSE(find(heading, 4.75, 2));
            EXPECT_FALSE(find(T(714), 4.75));
        }
        // The accessories one line below the last row, then the notes:
        // nothing of them before the gear's last row, on any page.
        EXPECT_EQ(linesBetween(label(315), label(101), 4.75, gearEnd), 2);
        const auto accessoriesHeading = find(label(101), 4.75, gearEnd);
        ASSERT_TRUE(accessoriesHeading);
        const auto lastRow = find(label(315), 4.75, gearEnd);
        ASSERT_TRUE(lastRow);
        for (const Placed& l : rightColumnLines()) {
            if (l.op.text == label(101) || l.op.text.contains(QStringLiteral("Fins bag"))) {
                EXPECT_TRUE(l.page > gearEnd || (l.page == gearEnd && l.op.at.y() > lastRow->op.at.y()))
                    << l.op.text.toStdString() << " on page " << l.page << " before the gear's last row";
            }
        }
        const double y = accessoriesHeading->op.at.y();
        EXPECT_EQ(flowLines(gearEnd, y + 0.01, y + 1.5 * line), QStringList({QStringLiteral("Fins bag, Torch")}));
        const auto notes = find(basic::UCase(T(402)), 4.75);
        ASSERT_TRUE(notes);
        EXPECT_EQ(notes->page, 2);
        if (gearEnd == 2) {
            EXPECT_NEAR(notes->op.at.y(), y + 3 * line, 1e-9);
        }
        EXPECT_EQ(pages(), 2);
        EXPECT_EQ(rec->count(Op::Kind::EndDoc), 1);
    }
}

TEST_F(LogbookColumns, SummaryValues)
{
    HourFormat = 1;
    fullDive(6866, 1);
    print();
    EXPECT_EQ(right(451),
              db().scalar(QStringLiteral("Select MODELNAME from DC_PROPERTIES where MODELID = 6866")).toString()
                  + QStringLiteral(", S/N:  4711"));
    EXPECT_EQ(right(316), QStringLiteral("1B.02"));
    EXPECT_EQ(right(204), QStringLiteral("07/14/2024, 02:05 PM"));
    EXPECT_EQ(right(452), QStringLiteral(" 2"));
    EXPECT_EQ(right(667), QStringLiteral("45  min."));
    EXPECT_EQ(right(479), QStringLiteral("1:20"));
    EXPECT_EQ(right(397), QStringLiteral("98.5 FT"));
    EXPECT_EQ(right(407), QStringLiteral("72 F"));
    EXPECT_EQ(right(216), QStringLiteral("15 ") + T(749));
    // Tank 1 of three.
    const QString t1 = T(628) + QStringLiteral(" 1:");
    EXPECT_EQ(beside(t1, 4.75, 6.5), QStringLiteral("001234(") + T(441) + QLatin1Char(')'));
    EXPECT_EQ(beside(T(628) + QStringLiteral(" 2:"), 4.75, 6.5), QLatin1Char('(') + T(439) + QLatin1Char(')'));
    QStringList values = column(6.5);
    auto after = [&](const QString& first, int n) {
        const qsizetype i = values.indexOf(first);
        return i < 0 ? QStringList() : values.mid(i, n);
    };
    EXPECT_EQ(after(QStringLiteral("001234(") + T(441) + QLatin1Char(')'), 7),
              QStringList({QStringLiteral("001234(") + T(441) + QLatin1Char(')'), QStringLiteral("32%"),
                           QStringLiteral("3000 PSI"), QStringLiteral("700 PSI"), QStringLiteral("12.57 ") + T(409),
                           QStringLiteral("40.5 FT"), QStringLiteral("0.5 FT\u00B3/Min")}));
    EXPECT_TRUE(values.contains(QStringLiteral("21%")));
    EXPECT_TRUE(values.contains(T(627)));
    EXPECT_TRUE(values.contains(QStringLiteral("12 ") + T(409)));
    // Every tank's consumption with three decimals at most, as the Dive view shows it.
    EXPECT_FALSE(values.contains(QStringLiteral("0.4567891 FT\u00B3/Min")));
    EXPECT_EQ(values.filter(QStringLiteral("0.457 FT\u00B3/Min")).size(), 2);

    rec->clear();
    UnitSystem = 0;
    print();
    values = column(6.5);
    EXPECT_TRUE(values.contains(QStringLiteral("206.8 BAR")));
    EXPECT_TRUE(values.contains(QStringLiteral("14.158 L/Min")));
    EXPECT_EQ(right(397), QStringLiteral("30.0 M"));
    EXPECT_EQ(right(407), QStringLiteral("22.2 C"));
}

TEST_F(LogbookColumns, LongValuesStayInsideTheColumn)
{
    // A name that fits once printed smaller is printed whole; a piece of gear
    // too long for any size is cut with an ellipsis. Neither passes the
    // column's rule at x 8.0, and every value keeps to its label's line.
    OwnerName = QStringLiteral("Maximilian Alexander Worthington");
    const long long id = fullDive(6866, 1);
    // As long as the log holds.
    const QString gear = QStringLiteral("Twin set with isolator manifold, long hose, bungee");
    db().execute(QStringLiteral("UPDATE DIVEDATA SET GEAR = ? WHERE DIVEID = ?"), {gear, id});
    print();

    const auto owner = find(OwnerName, 6.5);
    const auto ownerLabel = find(label(226), 4.75);
    ASSERT_TRUE(owner && ownerLabel);
    EXPECT_LT(owner->op.font.size, 8);
    // Lowered onto the label's baseline, but within the label's line.
    EXPECT_GT(owner->op.at.y(), ownerLabel->op.at.y());
    EXPECT_LT(owner->op.at.y(), ownerLabel->op.at.y() + line8() / 2);
    const double pxPerInch = (owner->op.atPx.x() - ownerLabel->op.atPx.x()) / (6.5 - 4.75);
    bool gearSeen = false;
    for (const Placed& v : placed(Op::Kind::Text)) {
        if (!near(v.op.at.x(), 6.5))
            continue;
        EXPECT_LE(v.op.at.x() + rec->textWidth(v.op.text, v.op.font) / pxPerInch, 8.0 + 1e-9)
            << v.op.text.toStdString();
        if (v.op.text.startsWith(QStringLiteral("Twin set"))) {
            gearSeen = true;
            EXPECT_TRUE(v.op.text.endsWith(QChar(0x2026))) << v.op.text.toStdString();
        }
    }
    EXPECT_TRUE(gearSeen);
    // The rows after the shrunk ones are where they were.
    EXPECT_EQ(right(451),
              db().scalar(QStringLiteral("Select MODELNAME from DC_PROPERTIES where MODELID = 6866")).toString()
                  + QStringLiteral(", S/N:  4711"));
    EXPECT_EQ(right(452), QStringLiteral(" 2"));
    EXPECT_EQ(right(397), QStringLiteral("98.5 FT"));
    // Three tanks leave this recorder's tall lines room for the gear's first
    // row only: the rest go on on page 2.
    EXPECT_EQ(right(609, 2), QStringLiteral("12.0 LBS"));

    // On paper, in the page's real font, the cut gear ends in the ellipsis.
    const QString pdf = dir_.file(QStringLiteral("long.pdf"));
    printer::Printer().setBackend(std::make_unique<printer::PrinterBackend>(pdf));
    print();
    printer::Printer().setBackend(std::make_unique<RecordingBackend>());
    const QString page = printtest::pdfText(pdf, 1);
    EXPECT_TRUE(page.contains(QStringLiteral("Twin set"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QChar(0x2026))) << page.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("..."))) << page.toStdString();
}

TEST_F(LogbookColumns, DepthLimitsAndFlags)
{
    struct Case {
        int mdepth, tdepth, wholeType, deco, viol;
        const char* depth;
        int status; // 0: empty line
    };
    const std::vector<Case> cases = {
        {329, 14, 1, 0, 1, "329.9 FT", 425}, {330, 0, 1, 1, 0, "--- FT", 178}, {330, 0, 17, 1, 1, "330.0 FT", 179},
        {401, 0, 33, 0, 0, "--- FT", 424},   {40, 0, 1, 2, 0, "40.0 FT", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        rec->clear();
        dive({{"MODELID", 6776},
              {"DATATYPE", c.wholeType},
              {"MDEPTH", c.mdepth},
              {"TDEPTH", c.tdepth},
              {"DECOMDIVE", c.deco},
              {"VIOLATION", c.viol}});
        // The shared flags of another dive never reach the page.
        CurrentDive.DECOMDIVE = 1;
        CurrentDive.VIOLATION = 1;
        print();
        EXPECT_EQ(right(397), QLatin1String(c.depth));
        EXPECT_EQ(right(218), c.status ? T(c.status) : QString());
        EXPECT_EQ(linesBetween(label(218), label(203), 4.75), 1);
    }
}

TEST_F(LogbookColumns, ValuesComeFromTheDiveCurrentDiveIdNames)
{
    // The dives list and CurrentDive stand on another dive.
    const long long other = dive({{"MODELID", 6866}, {"DATATYPE", 17}, {"BTIME", 99}, {"MDEPTH", 200}});
    DiveListRs = db().openRecordset(QStringLiteral("Select * from DIVEDATA where DIVEID = ") + QString::number(other));
    CurrentDive.CurrentModelID = 6866;
    CurrentDive.IsGaugeDive = true;
    CurrentDive.IsNormalDive = false;
    CurrentDive.CurrentDataType = 17;
    const long long id = dive({{"MODELID", 0}, {"DATATYPE", 16}, {"BTIME", 30}, {"MDEPTH", 20}});
    samples(id, {{0, 0}, {60, 20}, {120, 0}});
    print();
    EXPECT_EQ(right(667), QStringLiteral("30  min."));
    EXPECT_EQ(right(203), T(390)) << "a gauge dive by hand is a dive by hand";
    EXPECT_EQ(right(212), T(330));
    EXPECT_FALSE(find(T(628) + QLatin1Char(':'), 4.75)) << "no tanks on a dive by hand";
    EXPECT_EQ(column(0.35).last(), QStringLiteral("20"));
}

TEST_F(LogbookColumns, DL7GaugeDiveKeepsItsTankAndPageBreak)
{
    const long long id = dive({{"MODELID", 6865},
                               {"DATATYPE", 24},
                               {"BTIME", 30},
                               {"MDEPTH", 20},
                               {"PSIGROUPIN", "Q"},
                               {"PSIGROUPOUT", "S"},
                               {"N1", 20}});
    samples(id, {{0, 0}, {60, 20}, {120, 0}});
    print();
    EXPECT_EQ(right(203), T(791));
    EXPECT_EQ(right(316), QString());
    EXPECT_EQ(right(216), QStringLiteral("20 ") + T(749));
    EXPECT_EQ(right(398), QString());
    EXPECT_EQ(linesBetween(label(226), label(212), 4.75), 17 + 12);
    EXPECT_EQ(pages(), 2);
}

TEST_F(LogbookColumns, NullColumnsPrintEmptyValuesInPlace)
{
    struct Case {
        const char* name;
        const char* column; // DIVEDATA column set to Null
        bool metric;
    };
    const std::vector<Case> cases = {
        {"BTIME", "BTIME", false},
        {"FIRMWAREREV", "FIRMWAREREV", false},
        {"metric TEMP", "TEMP", true},
        {"PSIGROUPIN", "PSIGROUPIN", false},
        {"LIFETIMEDIVENO", "LIFETIMEDIVENO", false},
        {"GEAR", "GEAR", false},
        {"DATATYPE", "DATATYPE", false},
        {"MDEPTH", "MDEPTH", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec->clear();
        UnitSystem = c.metric ? 0 : 1;
        const long long id = fullDive(6866, 8);
        ownSettings(id, 1);
        db().execute(QStringLiteral("UPDATE DIVEDATA SET %1 = NULL WHERE DIVEID = ?").arg(QLatin1String(c.column)),
                     {id});
        ASSERT_NO_THROW(print());
        EXPECT_EQ(rec->count(Op::Kind::EndDoc), 1);
        EXPECT_EQ(placed(Op::Kind::Text).empty(), false);
        ASSERT_TRUE(find(basic::UCase(T(402)), 4.75)) << "page 2 printed";
        expectValuesBesideLabels(4.75, 6.5, 0, 10.5);
        EXPECT_EQ(linesBetween(label(212), label(203), 4.75), 2);
    }
    // Samples and the model list.
    rec->clear();
    UnitSystem = 1;
    const long long id = fullDive(6865, 1);
    db().execute(QStringLiteral("UPDATE DIVEDETAILS SET SDEPTH = NULL, VARI = NULL WHERE DIVEID = ?"), {id});
    db().execute(QStringLiteral("UPDATE DC_PROPERTIES SET MODELNAME = NULL WHERE MODELID = 6865"));
    ASSERT_NO_THROW(print());
    EXPECT_EQ(frm.SampleCount, 4);
    EXPECT_EQ(right(451), QStringLiteral(", S/N:  4711"));
}

TEST_F(LogbookColumns, SettingsValues)
{
    const long long id = fullDive(6866, 1);
    ownSettings(id, 1);
    print();
    auto left = [&](const QString& l) {
        return beside(l, 0.375, 2.75);
    };
    EXPECT_EQ(left(T(589) + QLatin1Char(':')), T(347));
    EXPECT_EQ(left(T(124) + QLatin1Char(':')), T(441));
    EXPECT_EQ(left(T(216) + QLatin1Char(':')), QStringLiteral("60 ") + T(749));
    EXPECT_EQ(left(T(507) + QLatin1Char(':')), QString());
    EXPECT_EQ(left(T(508) + QLatin1Char(':')), QStringLiteral("20 FT"));
    EXPECT_EQ(left(T(126) + QLatin1Char(':')), QStringLiteral("15 secs"));
    EXPECT_EQ(left(T(675) + QLatin1Char(':')), QStringLiteral("BUDDY"));
    EXPECT_EQ(left(T(676) + QStringLiteral(" 1:")), QStringLiteral("111"));
    EXPECT_EQ(left(T(676) + QStringLiteral(" 2:")), QStringLiteral("222"));
    EXPECT_EQ(left(T(397) + QLatin1Char(':')), QStringLiteral("130 FT"));
    EXPECT_EQ(left(T(667) + QLatin1Char(':')), QStringLiteral("1:30"));
    EXPECT_EQ(left(T(629) + QLatin1Char(':')), QStringLiteral("5 ") + T(409));
    EXPECT_EQ(left(T(400) + QLatin1Char(':')), QStringLiteral("1.40"));
    EXPECT_EQ(left(T(587) + QLatin1Char(':')), QStringLiteral("3000 PSI"));
    EXPECT_EQ(left(T(249) + QLatin1Char(':')), QStringLiteral("300 PSI"));

    // Table A of a free dive, and Null settings that fail their tests.
    rec->clear();
    const long long freeDive = fullDive(6865, 33);
    ownSettings(freeDive, 1);
    db().execute(QStringLiteral("UPDATE DIVE_DC_SETTINGS SET DEPTH3ALARM = NULL, HOUR = NULL WHERE DIVEID = ?"),
                 {freeDive});
    print();
    EXPECT_EQ(left(T(396) + QLatin1Char(':')), T(439));
    EXPECT_EQ(left(T(397) + QStringLiteral(" 1:")), QStringLiteral("60 FT")) << "alarm 2 is off yet has a depth";
    EXPECT_EQ(left(T(691) + QLatin1Char(':')), T(439));
    EXPECT_EQ(left(T(397) + QStringLiteral(" 2:")), QString());
    EXPECT_EQ(left(T(692) + QLatin1Char(':')), QString());
    EXPECT_EQ(left(T(397) + QStringLiteral(" 3:")), QString());
    EXPECT_EQ(left(T(577) + QLatin1Char(':')), QString());
    EXPECT_EQ(left(T(669) + QLatin1Char(':')), T(441));

    // Turn and end pressures at their bounds, in both unit codes.
    struct Case {
        int units, turn, end;
        QString turnText, endText;
    };
    const std::vector<Case> cases = {
        {0, 0, 299, T(439), "300 PSI"},          {0, 1, 300, "1 PSI", "300 PSI"},   {0, 3001, 1501, T(439), "300 PSI"},
        {0, 3000, 1500, "3000 PSI", "1500 PSI"}, {1, 205, 19, "205 BAR", "20 BAR"}, {1, 206, 106, T(439), "20 BAR"},
        {1, 1, 105, "1 BAR", "105 BAR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.turn);
        rec->clear();
        const long long d = fullDive(6979, 1);
        settings(d,
                 {{"UNITS", c.units},
                  {"TURNPSI", c.turn},
                  {"TURNPSI_M", c.turn},
                  {"ENDPSI", c.end},
                  {"ENDPSI_M", c.end},
                  {"TMT23USE", 0}});
        print();
        EXPECT_EQ(left(T(587) + QLatin1Char(':')), c.turnText);
        EXPECT_EQ(left(T(249) + QLatin1Char(':')), c.endText);
        EXPECT_EQ(left(T(589) + QLatin1Char(':')), T(c.units == 0 ? 347 : 405));
    }
}

TEST_F(LogbookColumns, AccessoriesFlowOverTheColumn)
{
    const long long id = fullDive(6776, 1);
    auto accessory = [&](const QString& name) {
        db().execute(QStringLiteral("INSERT INTO ACCESSORYDATA (ACCESSORY) VALUES (?)"), {name});
        return db().lastInsertRowId();
    };
    const long long torch = accessory(QStringLiteral("Torch"));
    const long long bag = accessory(QStringLiteral("Fins bag"));
    for (long long a : {torch, bag, bag})
        db().execute(QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, DIVEID) VALUES (?, ?)"), {a, id});
    print();
    const auto heading = find(T(101) + QLatin1Char(':'), 4.75);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->op.font.underline, true);
    EXPECT_EQ(flowLines(1, heading->op.at.y() + 0.01, heading->op.at.y() + 0.2),
              QStringList({QStringLiteral("Fins bag, Torch")}));
    // No accessories: the heading, then two empty lines.
    EXPECT_NEAR(frm.RightY, heading->op.at.y() + 3 * line8(), 1e-9);

    // A word that meets the margin breaks with "-"; a blank there ends the
    // line unprinted; the flow stops an inch below its first line.
    rec->clear();
    const long long other = fullDive(6776, 1);
    const QStringList names = {QString(70, u'a') + QStringLiteral("  ") + QString(56, u'b') + QStringLiteral(" c"),
                               QString(200, u'd') + QLatin1Char('1'), QString(200, u'd') + QLatin1Char('2'),
                               QString(200, u'd') + QLatin1Char('3'), QStringLiteral("zzzEND")};
    for (const QString& name : names)
        db().execute(QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, DIVEID) VALUES (?, ?)"),
                     {accessory(name), other});
    print();
    const auto h2 = find(T(101) + QLatin1Char(':'), 4.75);
    ASSERT_TRUE(h2);
    const QStringList lines = flowLines(1, h2->op.at.y() + 0.01, 10.4);
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QString(59, u'a') + QStringLiteral("a-"));
    EXPECT_EQ(lines[1], QString(10, u'a') + QStringLiteral("  ") + QString(47, u'b') + QStringLiteral("b-"));
    EXPECT_TRUE(lines[2].startsWith(QString(8, u'b') + QStringLiteral(" c")));
    EXPECT_LE(lines.size(), 7);
    EXPECT_FALSE(lines.last().contains(QStringLiteral("END")));
}

// An accessory named with several lines prints each of them on a line of
// its own, whatever its line ends. Where the column meets the page's end, the
// line feed of a pair is no line of its own: names whose last line end lands
// there leave no page with the accessories' "continued" heading alone. An
// empty line there goes on the next page, between that heading and the next
// line.
TEST_F(LogbookColumns, AnAccessoryOfSeveralLinesPrintsEachLine)
{
    const struct {
        const char* name;
        QString end;
    } ends[] = {
        {"lone LF", QStringLiteral("\n")}, {"CR LF", QStringLiteral("\r\n")}, {"lone CR", QStringLiteral("\r")}};
    const QRegularExpression numbered(QStringLiteral("^Line \\d+$"));
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("Line %1").arg(i);
    // A dive whose accessories start a few lines above the page's end.
    const auto printWith = [&](const QStringList& names, bool notes = true) {
        rec->clear();
        db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
        db().execute(QStringLiteral("DELETE FROM ACCESSORY"));
        const long long id = fullDive(6776, 1);
        if (!notes)
            db().execute(QStringLiteral("UPDATE DIVEDATA SET MEMO = NULL WHERE DIVEID = ?"), {id});
        accessories(id, names);
        print();
        return find(label(101), 4.75, 1);
    };
    const auto onPage1 = [&](const Placed& heading) {
        return flowLines(1, heading.op.at.y() + 0.01, 10.4).filter(numbered);
    };
    const auto room = printWith({many.join(QLatin1Char('\r'))});
    ASSERT_TRUE(room);
    const QStringList fits = onPage1(*room);
    ASSERT_GT(fits.size(), 1);
    ASSERT_LT(fits.size(), many.size());
    ASSERT_LT(fits.size(), 6) << "the page ends before the accessories' inch";

    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        // A dive without notes: the notes' heading stands where the column
        // goes on. (Notes with text would find no room there for their
        // first line and start page 2.)
        const auto heading =
            printWith({QStringLiteral("Bag"), QStringLiteral("Torch") + e.end + QStringLiteral("Light")}, false);
        ASSERT_TRUE(heading);
        const double y = heading->op.at.y();
        EXPECT_EQ(flowLines(1, y + 0.01, y + 2.5 * line8()),
                  QStringList({QStringLiteral("Bag, Torch"), QStringLiteral("Light")}));
        EXPECT_NEAR(frm.RightY, y + 4 * line8(), 1e-9) << "two empty lines below the last";
        const auto notes = find(basic::UCase(T(402)), 4.75, 1);
        ASSERT_TRUE(notes);
        EXPECT_NEAR(notes->op.at.y(), y + 4 * line8(), 1e-9);
        for (const Placed& p : placed(Op::Kind::Text))
            EXPECT_FALSE(p.op.text.contains(u'\n') || p.op.text.contains(u'\r')) << p.op.text.toStdString();

        const auto atTheEnd = printWith({fits.join(e.end) + e.end});
        ASSERT_TRUE(atTheEnd);
        EXPECT_EQ(onPage1(*atTheEnd), fits);
        EXPECT_FALSE(find(T(714), 4.75)) << "a page holds the accessories' continued heading alone";
        EXPECT_FALSE(find(label(101), 4.75, 2));

        const auto emptyLine = printWith({fits.join(e.end) + e.end + e.end + QStringLiteral("Next line")});
        ASSERT_TRUE(emptyLine);
        EXPECT_EQ(onPage1(*emptyLine), fits);
        const auto continued = find(T(714), 4.75, 2);
        ASSERT_TRUE(continued);
        const double c = continued->op.at.y();
        EXPECT_TRUE(find(label(101), 4.75, 2));
        EXPECT_EQ(flowLines(2, c - 1.5 * line8(), c - 0.5 * line8()), QStringList {label(101)});
        EXPECT_EQ(flowLines(2, c + 0.5 * line8(), c + 1.5 * line8()), QStringList()) << "the empty line";
        EXPECT_EQ(flowLines(2, c + 1.5 * line8(), c + 2.5 * line8()), QStringList {QStringLiteral("Next line")});
    }
}

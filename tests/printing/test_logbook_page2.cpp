// The second part of the logbook record: notes, people, dive types, site
// table, highlights and directions, their flows and stop rules, follow-on
// pages and footers, on the recording backend.
#include "platform/basic/Basic.h"
#include "printing/ProductLine.h"
#include "tests/printing/LogbookFixture.h"

#include <QRegularExpression>

using namespace logbooktest;

namespace {

class LogbookPage2 : public LogbookTest {
protected:
    // Texts from x `from` on, one string per printed line, of a page.
    QStringList lines(int page, double from, double to = 100, double fromY = 0, double toY = 10.45) const
    {
        QStringList out;
        double y = -1;
        for (const Placed& p : placed(Op::Kind::Text)) {
            const double x = p.op.at.x();
            if (p.page != page || x < from - 1e-9 || x >= to || p.op.at.y() < fromY || p.op.at.y() > toY)
                continue;
            if (!near(p.op.at.y(), y)) {
                out << QString();
                y = p.op.at.y();
            }
            out.last() += p.op.text;
        }
        return out;
    }
    long long manualDive(testsupport::Values extra = {})
    {
        const long long id = dive({{"MODELID", 0}, {"DATATYPE", 0}, {"BTIME", 30}, {"MDEPTH", 40}});
        for (const auto& [column, value] : extra)
            db().execute(QStringLiteral("UPDATE DIVEDATA SET %1 = ? WHERE DIVEID = ?").arg(column), {value, id});
        return id;
    }
    long long person(const QString& name, int type)
    {
        db().execute(QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE) VALUES (?, ?)"), {name, type});
        return db().lastInsertRowId();
    }
    void footers() const
    {
        for (int page = 1; page <= pages(); ++page) {
            SCOPED_TRACE(page);
            const auto product = find(kProductLine, 0.375, page);
            ASSERT_TRUE(product);
            EXPECT_NEAR(product->op.at.y(), 10.5, 1e-9);
            EXPECT_EQ(product->op.font.size, 6);
            EXPECT_TRUE(find(T(448) + QLatin1Char(' ') + QString::number(page), 7.875, page));
        }
    }
};

} // namespace

TEST_F(LogbookPage2, ShortTextsStayOnTheFirstPage)
{
    manualDive({{"MEMO", "ab\r\ncd\nef"}, {"HIGHLIGHTS", "Turtles"}, {"DIRECTIONS", "Left at the pier"}});
    print();
    EXPECT_EQ(pages(), 1);
    const auto notes = find(basic::UCase(T(402)), 4.75);
    ASSERT_TRUE(notes);
    EXPECT_TRUE(notes->op.font.bold());
    EXPECT_EQ(lines(1, 4.75, 100, notes->op.at.y() + 0.01, 10.4),
              QStringList({QStringLiteral("ab"), QStringLiteral("cd"), QStringLiteral("ef")}))
        << "a CR LF pair ends one line, and so does a lone LF";
    EXPECT_FALSE(find(QStringLiteral("...(") + T(713) + QLatin1Char(')')));
    EXPECT_EQ(frm.NotesResume, 0);
    EXPECT_EQ(frm.HighlightsResume, 0);
    EXPECT_EQ(frm.DirectionsResume, 0);
    EXPECT_TRUE(find(QStringLiteral("Turtles")) || lines(1, 0.375, 4).contains(QStringLiteral("Turtles")));
    footers();
}

// Every line end a text can hold ends one line: the lone line feed the text
// boxes write at each Enter, a carriage return and line feed pair (one line
// end, no empty line between), and a lone carriage return; two line ends in
// a row leave one empty line, and a text that begins with a line end starts
// one line down, whichever it is. The notes, the highlights and the
// directions alike.
TEST_F(LogbookPage2, EveryTypedLineEndEndsOneLine)
{
    const struct {
        const char* name;
        QString text;
        QStringList lines;
        int linesApart;
        int emptyLinesFirst = 0;
    } cases[] = {
        {"lone LF", QStringLiteral("Calm sea\nClear water"), {"Calm sea", "Clear water"}, 1},
        {"CR LF", QStringLiteral("North gate\r\nSouth pier"), {"North gate", "South pier"}, 1},
        {"lone CR", QStringLiteral("Reef\rWall"), {"Reef", "Wall"}, 1},
        {"LF LF", QStringLiteral("Drift\n\nSlack"), {"Drift", "Slack"}, 2},
        {"CR LF CR LF", QStringLiteral("Drift\r\n\r\nSlack"), {"Drift", "Slack"}, 2},
        {"LF CR", QStringLiteral("Drift\n\rSlack"), {"Drift", "Slack"}, 2},
        {"a lone LF first", QStringLiteral("\nCalm sea\nClear water"), {"Calm sea", "Clear water"}, 1, 1},
        {"CR LF first", QStringLiteral("\r\nNorth gate\r\nSouth pier"), {"North gate", "South pier"}, 1, 1},
        {"a lone CR first", QStringLiteral("\rReef\rWall"), {"Reef", "Wall"}, 1, 1},
    };
    // Lines from the section's label to the first line of its text.
    const struct {
        const char* column;
        QString label;
        double left, right;
        int firstLine;
    } sections[] = {{"MEMO", basic::UCase(T(402)), 4.75, 100, 2},
                    {"HIGHLIGHTS", T(341) + QLatin1Char(':'), 0.375, 4.5, 1},
                    {"DIRECTIONS", T(195) + QLatin1Char(':'), 0.375, 4.5, 1}};
    for (const auto& c : cases) {
        for (const auto& section : sections) {
            SCOPED_TRACE(std::string(c.name) + " in " + section.column);
            rec->clear();
            db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
            db().execute(QStringLiteral("DELETE FROM DIVE_DC_SETTINGS"));
            // A dive of a dive computer: its second part has a page of its
            // own, with room for every section.
            const long long id = dive({{"MODELID", 6865}, {"DATATYPE", 1}, {"BTIME", 30}, {"MDEPTH", 40},
                                       {section.column, c.text}});
            settings(id, {{"UNITS", 0}});
            print();
            ASSERT_EQ(pages(), 2);
            const auto label = find(section.label, section.left);
            ASSERT_TRUE(label);
            const int page = label->page;
            std::vector<Placed> printed;
            for (const Placed& p : placed(Op::Kind::Text))
                if (p.page == page && p.op.at.x() >= section.left - 1e-9 && p.op.at.x() < section.right
                    && p.op.at.y() > label->op.at.y() + 1e-3 && p.op.text != section.label)
                    printed.push_back(p);
            ASSERT_FALSE(printed.empty());
            const double top = printed.front().op.at.y();
            EXPECT_NEAR(top - label->op.at.y(), (section.firstLine + c.emptyLinesFirst) * line8(), 1e-6);
            EXPECT_EQ(lines(page, section.left, section.right, top - 1e-3, top + (c.linesApart + 0.5) * line8()),
                      c.lines);
            const auto last = std::find_if(printed.begin(), printed.end(), [&](const Placed& p) {
                return !near(p.op.at.y(), top);
            });
            ASSERT_NE(last, printed.end());
            EXPECT_NEAR(last->op.at.y() - top, c.linesApart * line8(), 1e-6);
        }
    }
}

// A text of many lines that runs past its room goes on on a follow-on page
// where it stopped, whatever its line ends: every line once, in order, none
// glued to the next.
TEST_F(LogbookPage2, ATextOfManyLinesGoesOnWhereItStopped)
{
    const struct {
        const char* name;
        QString end;
    } ends[] = {{"lone LF", QStringLiteral("\n")}, {"CR LF", QStringLiteral("\r\n")}, {"lone CR", QStringLiteral("\r")}};
    QStringList memo, highlights, directions;
    for (int i = 0; i < 70; ++i)
        memo << QStringLiteral("Note %1").arg(i);
    for (int i = 0; i < 12; ++i) {
        highlights << QStringLiteral("Highlight %1").arg(i);
        directions << QStringLiteral("Direction %1").arg(i);
    }
    for (const auto& e : ends) {
        SCOPED_TRACE(e.name);
        rec->clear();
        db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
        manualDive({{"MEMO", memo.join(e.end)},
                    {"HIGHLIGHTS", highlights.join(e.end)},
                    {"DIRECTIONS", directions.join(e.end)}});
        print();
        ASSERT_GE(pages(), 4) << "follow-on pages for the highlights, the directions and the notes";
        // The first page's two columns apart; a follow-on page has one.
        QStringList printed = lines(1, 0.375, 4.5) + lines(1, 4.75);
        for (int page = 2; page <= pages(); ++page)
            printed += lines(page, 0.375);
        for (const QStringList* text : {&highlights, &directions, &memo}) {
            const QRegularExpression line(QStringLiteral("^%1 \\d+$").arg(text->first().section(u' ', 0, 0)));
            EXPECT_EQ(printed.filter(line).join(QStringLiteral(" | ")).toStdString(),
                      text->join(QStringLiteral(" | ")).toStdString());
        }
    }
}

// A line end where a text meets the end of its room: the notes' last line
// on their page, the highlights' last line above the page's end. The line
// feed of a pair is no line of its own, and a text whose last line end lands
// there has nothing more to print: no page holds its "continued" heading
// alone. An empty line there (a line end of its own) goes on the next page,
// between the heading and the text's next line.
TEST_F(LogbookPage2, ALineEndAtTheEndOfItsRoom)
{
    const struct {
        const char* column;
        QString label;
        double left, right;
    } sections[] = {{"MEMO", T(402) + QLatin1Char(':'), 4.75, 100},
                    {"HIGHLIGHTS", T(341) + QLatin1Char(':'), 0.375, 4.5}};
    const struct {
        const char* name;
        QString end;
    } ends[] = {
        {"lone LF", QStringLiteral("\n")}, {"CR LF", QStringLiteral("\r\n")}, {"lone CR", QStringLiteral("\r")}};
    const QString marker = QStringLiteral("...(") + T(713) + QLatin1Char(')');
    const QRegularExpression numbered(QStringLiteral("^Line \\d+$"));
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("Line %1").arg(i);
    const auto printWith = [&](const char* column, const QString& text) {
        rec->clear();
        db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
        manualDive({{column, text}});
        print();
    };
    for (const auto& section : sections) {
        // The lines of the section that page 1 holds.
        printWith(section.column, many.join(QLatin1Char('\r')));
        const QStringList room = lines(1, section.left, section.right).filter(numbered);
        ASSERT_GT(room.size(), 1) << section.column;
        ASSERT_LT(room.size(), many.size()) << section.column;
        for (const auto& e : ends) {
            SCOPED_TRACE(std::string(section.column) + ", " + e.name);
            printWith(section.column, room.join(e.end) + e.end);
            EXPECT_EQ(lines(1, section.left, section.right).filter(numbered), room);
            EXPECT_FALSE(find(T(714))) << "a page holds the continued heading alone";
            EXPECT_FALSE(find(marker)) << "nothing is left to continue";

            printWith(section.column, room.join(e.end) + e.end + e.end + QStringLiteral("Next line"));
            EXPECT_EQ(lines(1, section.left, section.right).filter(numbered), room);
            const auto continued = find(T(714), 0.375);
            ASSERT_TRUE(continued);
            const int page = continued->page;
            EXPECT_GT(page, 1);
            const double y = continued->op.at.y();
            EXPECT_EQ(lines(page, 0.375, section.right, y - 1.5 * line8(), y - 0.5 * line8()),
                      QStringList {section.label});
            EXPECT_EQ(lines(page, 0.375, section.right, y + 0.5 * line8(), y + 1.5 * line8()), QStringList())
                << "the empty line";
            EXPECT_EQ(lines(page, 0.375, section.right, y + 1.5 * line8(), y + 2.5 * line8()),
                      QStringList {QStringLiteral("Next line")});
        }
    }
}

TEST_F(LogbookPage2, LongTextsGoOnFollowOnPages)
{
    // Notes past y 10.125, highlights past one inch, directions past one
    // inch: three follow-on pages in the order highlights, directions, notes.
    QString memo;
    for (int i = 0; i < 60; ++i)
        memo += QStringLiteral("Line %1 of the notes\r\n").arg(i);
    memo += QStringLiteral("LAST");
    const QString highlights = QString(900, u'h') + QStringLiteral("HEND");
    const QString directions = QString(500, u'd') + QStringLiteral("DEND");
    const long long id = dive({{"MODELID", 6865},
                               {"DATATYPE", 1},
                               {"BTIME", 30},
                               {"MDEPTH", 40},
                               {"MEMO", memo},
                               {"HIGHLIGHTS", highlights},
                               {"DIRECTIONS", directions}});
    settings(id, {{"UNITS", 0}});
    print();
    ASSERT_EQ(pages(), 5);
    const QString marker = QStringLiteral("...(") + T(713) + QLatin1Char(')');
    int markers = 0;
    for (const Placed& p : placed(Op::Kind::Text))
        if (p.op.text == marker) {
            ++markers;
            EXPECT_TRUE(p.op.font.italic);
            EXPECT_EQ(p.page, 2);
        }
    EXPECT_EQ(markers, 3);
    const QString labels[] = {T(341) + QLatin1Char(':'), QStringLiteral("Directions:"), T(402) + QLatin1Char(':')};
    const QString ends[] = {QStringLiteral("HEND"), QStringLiteral("DEND"), QStringLiteral("LAST")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const int page = 3 + i;
        const auto label = find(labels[i], 0.375, page);
        ASSERT_TRUE(label);
        EXPECT_TRUE(label->op.font.underline);
        EXPECT_NEAR(label->op.at.y(), 0.375, 1e-9);
        const auto cont = find(T(714), 0.375, page);
        ASSERT_TRUE(cont);
        EXPECT_TRUE(cont->op.font.italic);
        EXPECT_TRUE(lines(page, 0.375).join(QString()).contains(ends[i]));
    }
    // Follow-on pages run to x 8.0.
    EXPECT_GT(lines(3, 0.375)[2].size(), 100);
    // The notes' first part stopped past y 10.125, its rest is on page 5.
    EXPECT_FALSE(lines(2, 4.75).join(QString()).contains(QStringLiteral("LAST")));
    footers();
    EXPECT_EQ(frm.PageNo, 5);

    // A later printout starts again at page 1 with empty resume positions.
    rec->clear();
    const long long small = dive({{"MODELID", 6776}, {"DATATYPE", 1}, {"BTIME", 30}, {"MDEPTH", 40}});
    Q_UNUSED(small);
    frm.PrintNORM();
    EXPECT_EQ(frm.PageNo, 1);
    EXPECT_EQ(frm.NotesResume + frm.HighlightsResume + frm.DirectionsResume, 0);
    EXPECT_EQ(pages(), 1);
}

TEST_F(LogbookPage2, PeopleAndDiveTypes)
{
    const long long id = manualDive();
    const long long zoe = person(QStringLiteral("Zoe"), 4);
    const long long bob = person(QStringLiteral("Bob"), 4);
    const long long cap = person(QStringLiteral("Cpt. Nemo"), 2);
    for (long long b : {zoe, bob, bob})
        db().execute(QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)"), {id, b});
    db().execute(QStringLiteral("INSERT INTO CAPTAIN (DIVEID, CAPID) VALUES (?, ?)"), {id, cap});
    db().execute(QStringLiteral("INSERT INTO DIVETYPEDATA (TYPEDATA) VALUES ('Wreck')"));
    db().execute(QStringLiteral("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (?, ?)"), {id, db().lastInsertRowId()});
    print();
    const auto buddies = find(T(555) + QLatin1Char(':'), 0.375);
    const auto crew = find(T(168) + QLatin1Char(':'), 0.375);
    const auto captain = find(QStringLiteral("Captain:"), 0.375);
    ASSERT_TRUE(buddies && crew && captain);
    EXPECT_TRUE(buddies->op.font.underline);
    EXPECT_EQ(lines(1, 0.375, 4.5, buddies->op.at.y() + 0.01, buddies->op.at.y() + 0.2),
              QStringList({QStringLiteral("Bob, Zoe")}));
    // An empty list: the label, then two empty lines.
    EXPECT_NEAR(captain->op.at.y() - crew->op.at.y(), 3 * line8(), 1e-9);
    EXPECT_EQ(lines(1, 0.375, 4.5, captain->op.at.y() + 0.01, captain->op.at.y() + 0.2),
              QStringList({QStringLiteral("Cpt. Nemo")}));
    const auto types = find(T(222) + QLatin1Char(':'), 0.375);
    ASSERT_TRUE(types);
    EXPECT_EQ(lines(1, 0.375, 4.5, types->op.at.y() + 0.01, types->op.at.y() + 0.2),
              QStringList({QStringLiteral("Wreck")}));
}

TEST_F(LogbookPage2, SiteTable)
{
    db().execute(QStringLiteral("INSERT INTO TIDES (ID, TIDE) VALUES (901, 'High')"));
    struct Case {
        bool metric;
        QStringList values; // lines 1 to 17
    };
    const std::vector<Case> cases = {
        {false,
         {"10 FT", "", "", "80 F", "32 F", "", "", "", "", "", "", "High, 3 FT", "", "", "Blue Ops", "", "12N 45W"}},
        {true,
         {"3.0 M", "", "", "26.6 C", "", "", "", "", "", "", "", "High, 0.9 M", "", "", "Blue Ops", "", "12N 45W"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.metric);
        rec->clear();
        UnitSystem = c.metric ? 0 : 1;
        manualDive({{"VISIBILITY", 10},
                    {"ALTITUDE", 0},
                    {"AIR", 80},
                    {"SURFACE", 32},
                    {"CURRENT", 1},
                    {"CURRENT_FT", 2},
                    {"TIDE", 901},
                    {"TIDE_FT", 3},
                    {"RESORT", "None"},
                    {"OPERATOR", "Blue Ops"},
                    {"GPS", "12N 45W"}});
        print();
        const auto top = find(T(602) + QLatin1Char(':'), 0.375);
        ASSERT_TRUE(top);
        EXPECT_TRUE(find(QStringLiteral("GPS:"), 0.375));
        QStringList values;
        for (int i = 0; i < 17; ++i) {
            QString v;
            for (const Placed& p : placed(Op::Kind::Text))
                if (p.page == 1 && near(p.op.at.x(), 1.625) && near(p.op.at.y(), top->op.at.y() + i * line8()))
                    v += p.op.text;
            values << v;
        }
        EXPECT_EQ(values, c.values);
        const auto highlights = find(T(341) + QLatin1Char(':'), 0.375);
        ASSERT_TRUE(highlights);
        EXPECT_NEAR(highlights->op.at.y(), top->op.at.y() + 18 * line8(), 1e-9);
    }
}

TEST_F(LogbookPage2, LeftBlockNeverRunsIntoTheFooter)
{
    // A dive continued on page 1: people and dive types long enough to push
    // the site table past the page end.
    const long long id = manualDive({{"HIGHLIGHTS", QString(300, u'x')}, {"DIRECTIONS", "Go north"}});
    dao::Transaction tx(db());
    for (int i = 0; i < 80; ++i) {
        const long long b = person(QStringLiteral("Buddy number %1").arg(i, 3, 10, QLatin1Char('0')), 4);
        db().execute(QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)"), {id, b});
        const long long c = person(QStringLiteral("Crew member %1").arg(i, 3, 10, QLatin1Char('0')), 3);
        db().execute(QStringLiteral("INSERT INTO CREWS (DIVEID, CREWID) VALUES (?, ?)"), {id, c});
        db().execute(QStringLiteral("INSERT INTO DIVETYPEDATA (TYPEDATA) VALUES (?)"),
                     {QStringLiteral("Type %1").arg(i, 3, 10, QLatin1Char('0'))});
        db().execute(QStringLiteral("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (?, ?)"),
                     {id, db().lastInsertRowId()});
    }
    tx.commit();
    print();
    ASSERT_GE(pages(), 2);
    for (const Placed& p : placed(Op::Kind::Text)) {
        if (p.op.at.x() < 4.5 && p.op.text != kProductLine && !p.op.text.startsWith(T(448))) {
            EXPECT_LE(p.op.at.y() + line8(), 10.375 + 1e-9) << p.op.text.toStdString() << " on page " << p.page;
        }
    }
    // The site table stands whole on one page, each value beside its label.
    const auto top = find(T(602) + QLatin1Char(':'), 0.375);
    const auto gps = find(QStringLiteral("GPS:"), 0.375);
    ASSERT_TRUE(top && gps);
    EXPECT_EQ(top->page, gps->page);
    EXPECT_EQ(top->page, 2);
    EXPECT_NEAR(gps->op.at.y() - top->op.at.y(), 16 * line8(), 1e-9);
    footers();
}

// A text whose heading would stand on the last lines of its column, with no
// room left below it for the text's first line, starts the next page under
// that heading, on a sheet of Letter and of A4: the notes below accessories
// that run down to the last line page 1 has for them (a downloaded dive
// whose second part follows on page 1), and the directions below
// highlights that end just above the page's end. The text prints whole
// there, and nothing but the footer prints below the page's end (y 10.375).
// Without text, the heading stays where it fits.
TEST_F(LogbookPage2, ATextWithNoRoomForItsFirstLineStartsTheNextPage)
{
    const struct {
        const char* name;
        QSizeF inches;
    } papers[] = {{"Letter", {8.5, 11}}, {"A4", {8.27, 11.69}}};
    const QString marker = QStringLiteral("...(") + T(713) + QLatin1Char(')');
    const QString memo = QStringLiteral("Nice dive along the wall.");
    const QString directions = QStringLiteral("Left at the pier");
    const QString accessoriesLabel = T(101) + QLatin1Char(':');
    const auto onSheet = [&](const QSizeF& inches) {
        printer::RecordingBackend::Device sheet;
        sheet.inches = inches;
        printer::Printer().setBackend(std::make_unique<RecordingBackend>(sheet));
        printer::Printer().reset();
        rec = printer::Printer().backendAs<RecordingBackend>();
    };
    const auto nothingBelowThePageEnd = [&](double line) {
        for (const Placed& p : placed(Op::Kind::Text)) {
            const bool footer = near(p.op.at.y(), 10.5)
                && (p.op.text == kProductLine || p.op.text.startsWith(T(448) + QLatin1Char(' ')));
            if (p.op.text.trimmed().isEmpty() || footer)
                continue;
            // The marker may stand under the page's end, never in the footer.
            EXPECT_LE(p.op.at.y() + line, (p.op.text == marker ? 10.5 : 10.375) + 1e-9)
                << p.op.text.toStdString() << " at y " << p.op.at.y() << " on page " << p.page;
        }
    };
    for (const auto& paper : papers) {
        SCOPED_TRACE(paper.name);
        db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
        db().execute(QStringLiteral("DELETE FROM ACCESSORY"));
        onSheet(paper.inches);
        {
            SCOPED_TRACE("notes below the accessories");
            // Model 6776 is none of the maker's current models: the second
            // part follows on page 1.
            const long long id =
                dive({{"MODELID", 6776}, {"DATATYPE", 1}, {"BTIME", 45}, {"MDEPTH", 98}, {"MEMO", memo}});
            // Accessories one by one until page 1 prints them whole no more
            // (its last line or the accessories' inch is used): the ones
            // before the last end on the last line page 1 has for them.
            const auto onPage1 = [&] {
                QString text;
                bool below = false;
                for (const Placed& p : placed(Op::Kind::Text)) {
                    if (p.op.text == basic::UCase(T(402)))
                        break;
                    if (p.page != 1 || p.op.at.x() < 4.75 - 1e-9 || p.op.at.y() > 10.45)
                        continue;
                    if (p.op.text == accessoriesLabel)
                        below = true;
                    // A character at the margin is printed with its "-".
                    else if (below)
                        text += p.op.text.size() == 2 && p.op.text.endsWith(u'-') ? p.op.text.left(1) : p.op.text;
                }
                return text;
            };
            long long last = 0;
            int count = 0;
            for (;;) {
                ASSERT_LT(count, 80);
                const QString name = QStringLiteral("Accessory %1").arg(count + 1, 2, 10, QLatin1Char('0'));
                db().execute(QStringLiteral("INSERT INTO ACCESSORYDATA (ACCESSORY) VALUES (?)"), {name});
                last = db().lastInsertRowId();
                db().execute(QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, DIVEID) VALUES (?, ?)"), {last, id});
                rec->clear();
                print();
                if (!onPage1().contains(name))
                    break;
                ++count;
            }
            ASSERT_GT(count, 0);
            db().execute(QStringLiteral("DELETE FROM ACCESSORY WHERE ACCESSORYID = ?"), {last});
            for (const QString& text : {memo, QString()}) {
                SCOPED_TRACE(text.isEmpty() ? "no notes" : "notes");
                db().execute(QStringLiteral("UPDATE DIVEDATA SET MEMO = ? WHERE DIVEID = ?"),
                             {text.isEmpty() ? dao::Variant() : dao::Variant(text), id});
                rec->clear();
                print();
                EXPECT_TRUE(onPage1().endsWith(QStringLiteral("Accessory %1").arg(count, 2, 10, QLatin1Char('0'))));
                EXPECT_FALSE(find(accessoriesLabel, 4.75, 2));

                const auto name = find(T(414) + QLatin1Char(':'), 4.75);
                const auto belt = find(T(609) + QLatin1Char(':'), 4.75);
                ASSERT_TRUE(name && belt);
                const double line = belt->op.at.y() - name->op.at.y();
                // The accessories' last line, printed before the notes.
                double lastY = 0;
                for (const Placed& p : placed(Op::Kind::Text)) {
                    if (p.op.text == basic::UCase(T(402)))
                        break;
                    if (p.page == 1 && p.op.at.x() >= 4.75 - 1e-9 && p.op.at.y() < 10.45
                        && !p.op.text.trimmed().isEmpty())
                        lastY = p.op.at.y();
                }
                ASSERT_LE(lastY + line, 10.375 + 1e-9);
                // Two lines down the notes' heading, two more their first line.
                ASSERT_GT(lastY + 4 * line, 10.125) << "page 1 has no room for the notes' first line";

                // The rest of the record starts page 2, as for the maker's
                // own models: the notes under their heading, the people
                // beside them. Notes without text keep their heading on page
                // 1 where it fits there.
                const bool stays = text.isEmpty() && lastY + 3 * line <= 10.375;
                const auto notes = find(basic::UCase(T(402)), 4.75);
                ASSERT_TRUE(notes);
                EXPECT_TRUE(notes->op.font.bold());
                EXPECT_EQ(notes->page, stays ? 1 : 2);
                EXPECT_NEAR(notes->op.at.y(), stays ? lastY + 2 * line : 0.5, 1e-9);
                if (!text.isEmpty()) {
                    EXPECT_EQ(lines(2, 4.75, 100, 0.51, 2), QStringList {memo});
                }
                const auto people = find(basic::UCase(T(555)), 0.375);
                ASSERT_TRUE(people);
                EXPECT_EQ(people->page, stays ? 1 : 2);
                if (!stays) {
                    EXPECT_NEAR(people->op.at.y(), 0.5, 1e-9);
                }
                EXPECT_FALSE(find(marker));
                EXPECT_EQ(frm.NotesResume, 0);
                EXPECT_EQ(pages(), stays ? 1 : 2);
                nothingBelowThePageEnd(line);
                footers();
            }
        }
        db().execute(QStringLiteral("DELETE FROM DIVEDATA"));
        db().execute(QStringLiteral("DELETE FROM ACCESSORY"));
        onSheet(paper.inches);
        {
            SCOPED_TRACE("directions below the highlights");
            // A dive entered by hand: the left block goes on below the graph.
            const long long id = manualDive({{"HIGHLIGHTS", "Highlight 1"}, {"DIRECTIONS", directions}});
            print();
            const auto highlights = find(T(341) + QLatin1Char(':'), 0.375);
            ASSERT_TRUE(highlights);
            const int page = highlights->page;
            const double hlY = highlights->op.at.y();
            // Highlights of m lines put the directions' label m + 2 lines
            // below theirs: the first m whose directions would start below
            // their room (y 10.125) while the label still fits the page.
            const auto visibility = find(T(602) + QLatin1Char(':'), 0.375);
            const auto altitude = find(T(117) + QLatin1Char(':'), 0.375);
            ASSERT_TRUE(visibility && altitude);
            const double step = altitude->op.at.y() - visibility->op.at.y();
            int m = 1;
            while (hlY + (m + 3) * step <= 10.125 + 0.01)
                ++m;
            const double labelY = hlY + (m + 2) * step;
            ASSERT_LE(labelY + step, 10.375 + 1e-9) << "the label fits the page";
            ASSERT_LE(m * step, 1.0) << "the highlights stay inside their inch";
            QStringList many;
            for (int i = 1; i <= m; ++i)
                many << QStringLiteral("Highlight %1").arg(i);
            db().execute(QStringLiteral("UPDATE DIVEDATA SET HIGHLIGHTS = ? WHERE DIVEID = ?"),
                         {many.join(QLatin1Char('\r')), id});
            for (const QString& text : {directions, QString()}) {
                SCOPED_TRACE(text.isEmpty() ? "no directions" : "directions");
                db().execute(QStringLiteral("UPDATE DIVEDATA SET DIRECTIONS = ? WHERE DIVEID = ?"),
                             {text.isEmpty() ? dao::Variant() : dao::Variant(text), id});
                rec->clear();
                print();

                EXPECT_EQ(lines(page, 0.375, 4.5, hlY + 0.01, hlY + (m + 0.5) * step), many);
                // Directions without text keep their label where it fits.
                const auto label = find(T(195) + QLatin1Char(':'), 0.375);
                ASSERT_TRUE(label);
                EXPECT_EQ(label->page, text.isEmpty() ? page : page + 1);
                EXPECT_NEAR(label->op.at.y(), text.isEmpty() ? labelY : 0.375, 1e-9);
                if (!text.isEmpty()) {
                    EXPECT_EQ(lines(page + 1, 0.375, 4.5, 0.375 + 0.5 * step, 0.375 + 1.5 * step),
                              QStringList {directions});
                }
                EXPECT_FALSE(find(marker));
                EXPECT_EQ(frm.DirectionsResume, 0);
                EXPECT_EQ(pages(), text.isEmpty() ? page : page + 1);
                nothingBelowThePageEnd(step);
                footers();
            }
        }
    }
}

TEST_F(LogbookPage2, ListsStopSilentlyAnInchDown)
{
    // Page 2 of an offered model: nothing else stands beside the lists.
    const long long id = dive({{"MODELID", 6865}, {"DATATYPE", 1}, {"BTIME", 30}, {"MDEPTH", 40}});
    settings(id, {{"UNITS", 0}});
    dao::Transaction tx(db());
    for (int i = 0; i < 150; ++i) {
        const long long b = person(QStringLiteral("Buddy %1").arg(i, 3, 10, QLatin1Char('0')), 4);
        db().execute(QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)"), {id, b});
    }
    tx.commit();
    print();
    const auto buddies = find(T(555) + QLatin1Char(':'), 0.375, 2);
    const auto crew = find(T(168) + QLatin1Char(':'), 0.375, 2);
    ASSERT_TRUE(buddies && crew);
    const QStringList list = lines(2, 0.375, 100, buddies->op.at.y() + 0.01, crew->op.at.y() - 0.01);
    // Lines wrap inside the left block, clear of the notes' column; the
    // list stops at the first line below one inch, with no marker.
    ASSERT_EQ(list.size(), 7);
    EXPECT_TRUE(list.first().startsWith(QStringLiteral("Buddy 000, Buddy 001")));
    const double blockEnd = frm.FrameLeft + frm.FrameWidth;
    const double charWidth = 8 * RecordingBackend::AdvancePerPoint / 72;
    for (const QString& l : list)
        EXPECT_LE(0.375 + l.size() * charWidth, blockEnd + 2 * charWidth + 1e-9) << l.toStdString();
    EXPECT_GT(0.375 + list.first().size() * charWidth, blockEnd - 2 * charWidth);
    EXPECT_FALSE(list.join(QString()).contains(QStringLiteral("Buddy 149")));
    EXPECT_FALSE(find(QStringLiteral("...(") + T(713) + QLatin1Char(')')));
    EXPECT_NEAR(crew->op.at.y(), buddies->op.at.y() + (1 + 7 + 2) * line8(), 1e-9);
}

TEST_F(LogbookPage2, SmallRoutines)
{
    EXPECT_EQ(PrintFrm::TankONOFF(dao::Variant()), T(439));
    EXPECT_EQ(PrintFrm::TankONOFF(0), T(439));
    EXPECT_EQ(PrintFrm::TankONOFF(-1), T(441));
    EXPECT_EQ(PrintFrm::TankONOFF(1), T(441));

    printer::Surface& p = printer::Printer();
    p.scale(0, 0, 8.5, 11);
    p.setFontSize(8);
    PrintFrm f;
    f.PText(2, 3, QString());
    EXPECT_EQ(p.currentX(), 0);
    EXPECT_NEAR(p.currentY(), 3 + line8(), 1e-9);
    f.PageNo = 3;
    f.PrintFooter();
    EXPECT_TRUE(find(T(448) + QStringLiteral(" 3"), 7.875));
    EXPECT_EQ(p.font().size, 6);
    p.endDoc();
}

// The personal page: the owner's data, the cards, page breaks, a PDF printed
// after the Buddies view showed a buddy, and failures.
#include "printing/PrintPersonalModule.h"
#include "printing/ProductLine.h"
#include "people/PeopleState.h"
#include "tests/printing/PrintingTestSupport.h"

using namespace printtest;
using namespace PrintPersonalModule;

namespace {

class Personal : public PrintTest {
protected:
    void SetUp() override
    {
        PrintTest::SetUp();
        setOwner("Ann Diver");
        log().execute("UPDATE USERINFO SET STATE = 'Bavaria', EMAIL = 'ann@example.org', ALLERGIES = NULL "
                      "WHERE USERTYPE = 1");
        BaseLTDN = 101;
    }
    static void card(const dao::Variant& date, const QString& level, int user = 0)
    {
        log().execute("INSERT INTO LICENSES (USERID, DATES, LEVELS, AGENCY, CERTNO, INSTRUCTOR) VALUES (?, ?, ?, "
                      "'KDA', NULL, 'Bo')",
                      {user, date, level});
    }
    static constexpr double kLine = 8 * 1.5 / 72;
};

} // namespace

TEST_F(Personal, OwnerDataAndCardsInDateOrder)
{
    card("2005/06/01", "Rescue");
    card("2001/02/03", "Open Water");
    card("2003/01/01", "Buddy card", 5);
    card(dao::Variant(), "Undated");
    PrintFontName = "Personal View Font";
    PrintPersonal();
    PrintFontName.clear();
    EXPECT_EQ(textOp(T(458))->font.name, "Personal View Font");
    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
    EXPECT_EQ(rec().ops(Kind::StartDoc)[0].orientation, printer::Portrait);

    // Labels at 1.0 and values at 2.0 share their lines.
    const Op* state = textOp(T(540) + ":");
    const Op* value = textOp("Bavaria");
    ASSERT_TRUE(state && value);
    EXPECT_TRUE(near(state->at.y(), 1.0 + 6 * kLine));
    EXPECT_TRUE(near(value->at.y(), state->at.y()));
    EXPECT_TRUE(near(value->at.x(), 2.0));
    ASSERT_TRUE(textOp("Email:") && textOp("ann@example.org") && textOp(T(710) + ":") && textOp(T(458)));
    EXPECT_TRUE(near(textOp("Email:")->at.y(), 1.0 + 10 * kLine));
    EXPECT_TRUE(near(textOp("ann@example.org")->at.y(), 1.0 + 10 * kLine));
    const Op* base = textOp(" 101");
    ASSERT_TRUE(base);
    EXPECT_TRUE(near(base->at.x(), 3.25));
    EXPECT_TRUE(near(base->at.y(), textOp(T(710) + ":")->at.y()));
    EXPECT_TRUE(textOp(T(458))->font.underline);
    EXPECT_TRUE(textOp("Ann Diver - " + T(458)));

    // The table's top rule 37 lines below 1.0; titles from there.
    const double top = 1.0 + 37 * kLine;
    const Op* dateTitle = textOp(T(172));
    ASSERT_TRUE(dateTitle);
    EXPECT_TRUE(near(dateTitle->at.y(), top));
    EXPECT_TRUE(near(dateTitle->at.x(), 1.075));
    EXPECT_TRUE(dateTitle->font.bold());

    // Cards: the undated one first (Null sorts first), the buddy's never.
    const QStringList texts = rec().texts();
    EXPECT_FALSE(texts.contains(" Buddy card"));
    const double firstRow = top + 2 * kLine + 0.02;
    const Op* undated = textOp(" Undated");
    const Op* open = textOp(" Open Water");
    const Op* rescue = textOp(" Rescue");
    ASSERT_TRUE(undated && open && rescue);
    EXPECT_TRUE(near(undated->at.y(), firstRow));
    EXPECT_TRUE(near(open->at.y(), firstRow + 2 * kLine + 0.02));
    EXPECT_TRUE(near(rescue->at.y(), firstRow + 2 * (2 * kLine + 0.02)));
    const Op* date = textOp(" 02/03/2001");
    ASSERT_TRUE(date);
    EXPECT_TRUE(near(date->at.y(), open->at.y()));
    // The date column holds the whole date left of its rule.
    EXPECT_TRUE(near(open->at.x(), PersonalColX[1]));
    EXPECT_GE(PersonalColX[1], 1.075 + QString(" 02/03/2001").size() * 8 * 0.5 / 72);

    // The footer: the product line and " 1" at y 10.5; lines are 4 wide.
    ASSERT_TRUE(textOp(kProductLine));
    EXPECT_TRUE(near(textOp(kProductLine)->at.y(), 10.5));
    const Op* pageNo = textOp(" 1");
    ASSERT_TRUE(pageNo);
    EXPECT_TRUE(near(pageNo->at.x(), 8.0));
    for (const Op& l : rec().ops(Kind::Line))
        EXPECT_EQ(l.drawWidth, 4);
}

// An address or a card pasted with several lines prints on its own line
// beside its label, its line ends as blanks: nothing starts a line at the
// page's left edge, and the labels below keep their values.
TEST_F(Personal, AValueOfSeveralLinesStaysOnItsLabelsLine)
{
    for (const char* end : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(QString::fromLatin1(end).replace(u'\r', QStringLiteral("CR")).replace(u'\n', QStringLiteral("LF")).toStdString());
        rec().clear();
        log().execute("DELETE FROM LICENSES");
        log().execute("UPDATE USERINFO SET STATE = ? WHERE USERTYPE = 1",
                      {QStringLiteral("Upper") + QString::fromLatin1(end) + QStringLiteral("Bavaria")});
        card("2001/02/03", QStringLiteral("Open") + QString::fromLatin1(end) + QStringLiteral("Water"));
        PrintPersonal();
        for (const Op& op : rec().ops(Kind::Text)) {
            EXPECT_FALSE(op.text.contains(u'\n') || op.text.contains(u'\r')) << op.text.toStdString();
            EXPECT_GT(op.at.x(), 0.5) << op.text.toStdString();
        }
        const Op* state = textOp(T(540) + ":");
        const Op* value = textOp("Upper Bavaria");
        ASSERT_TRUE(state && value);
        EXPECT_TRUE(near(value->at.y(), state->at.y()));
        EXPECT_TRUE(near(textOp("ann@example.org")->at.y(), 1.0 + 10 * kLine)) << "the lines below keep their places";
        EXPECT_TRUE(textOp(" Open Water"));
    }
}

// A card's value too wide for its column: words go on the row's second line
// at a blank, but a card number, one word, stays whole on its line, smaller,
// rather than read as two numbers.
TEST_F(Personal, AValueTooWideForItsColumnKeepsItsWordsWhole)
{
    const QString number = QStringLiteral("HDS-25-0057-9");
    const QString level = QStringLiteral("Advanced Open Water Nitrox Rescue Diver Instructor");
    log().execute("INSERT INTO LICENSES (USERID, DATES, LEVELS, AGENCY, CERTNO, INSTRUCTOR) VALUES (0, "
                  "'2001/02/03', ?, 'KDA', ?, 'Bo')",
                  {level, number});
    PrintPersonal();
    const Op* whole = textOp(" " + number);
    ASSERT_TRUE(whole) << "the card number is printed whole, on one line";
    EXPECT_LT(whole->font.size, 8);
    const Op* instructor = textOp(" Bo");
    ASSERT_TRUE(instructor);
    EXPECT_TRUE(near(whole->at.y(), instructor->at.y(), 0.1));
    EXPECT_LT(whole->at.x(), instructor->at.x());
    int parts = 0;
    for (const Op& op : rec().ops(Kind::Text))
        parts += op.text.contains(QStringLiteral("HDS"));
    EXPECT_EQ(parts, 1);
    // Words still go on at a blank: the level takes two lines, each whole words.
    bool wrapped = false;
    for (const Op& op : rec().ops(Kind::Text))
        wrapped |= op.text.trimmed() != level && level.startsWith(op.text.trimmed()) && !op.text.trimmed().isEmpty()
            && level.at(op.text.trimmed().size()) == u' ';
    EXPECT_TRUE(wrapped);
}

TEST_F(Personal, CardsRunOnToFurtherPages)
{
    for (int i = 0; i < 40; ++i)
        card(QString("2001/01/%1").arg(i % 28 + 1, 2, 10, QChar('0')), QString("Level %1").arg(i));
    PrintPersonal();
    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
    const auto p = pages();
    ASSERT_EQ(p.size(), 3u);
    int cards = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        bool footer = false, head = false;
        for (const Op& op : p[i]) {
            cards += op.text.startsWith(" Level");
            footer |= op.text == " " + QString::number(i + 1) && near(op.at.x(), 8.0);
            head |= op.text == "Ann Diver - " + T(458) && near(op.at.y(), 0.5);
            if (i > 0 && op.text == T(172)) {
                EXPECT_TRUE(near(op.at.y(), 1.0));
            }
            if (op.text.startsWith(" Level")) {
                EXPECT_LE(op.at.y(), 10.0) << "a row starts above 10.0";
            }
        }
        EXPECT_TRUE(footer) << "page " << i + 1;
        EXPECT_TRUE(head) << "page " << i + 1;
    }
    EXPECT_EQ(cards, 40);
}

TEST_F(Personal, AsPdfAfterTheBuddiesViewShowedABuddy)
{
    const long long buddy = addPerson("Bob Buddy", 4);
    log().execute("UPDATE USERINFO SET PHYSICIAN = 'Dr Bob' WHERE USERID = ?", {buddy});
    log().execute("UPDATE USERINFO SET PHYSICIAN = 'Dr Ann' WHERE USERTYPE = 1");
    card("2001/02/03", "Open Water");
    // The Buddies view leaves its person current: the buddy's id and kind,
    // and the shared recordset on the buddy's row.
    SelectedPersonID = int32_t(buddy);
    CurrentPersonType = 4;
    PersonTypeName = QStringLiteral("BUDDY");
    SqlText = QStringLiteral("Select * from USERINFO where USERID = ") + QString::number(buddy) + QStringLiteral(" ;");
    WorkRs = log().openRecordset(SqlText);
    ASSERT_EQ(WorkRs->value(QStringLiteral("NAME")).toString(), QStringLiteral("Bob Buddy"));
    const QString pdf = toPdf("personal.pdf");
    PrintPersonal();
    EXPECT_EQ(pdfPages(pdf), 1);
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Dr Ann"));
    EXPECT_TRUE(text.contains("Ann Diver"));
    EXPECT_FALSE(text.contains("Bob")) << text.toStdString();
    EXPECT_TRUE(text.contains("Open Water"));
    SelectedPersonID = 0;
    CurrentPersonType = 1;
    PersonTypeName.clear();
}

TEST_F(Personal, FailuresEndTheDocumentOnce)
{
    for (int i = 0; i < 40; ++i)
        card("2001/01/01", "Level");
    for (const Kind kind : {Kind::StartDoc, Kind::Text, Kind::Line, Kind::NewPage, Kind::EndDoc}) {
        SCOPED_TRACE(int(kind));
        record().failAt(kind, kind == Kind::Text || kind == Kind::Line ? 50 : 1);
        EXPECT_THROW(PrintPersonal(), printer::PrinterError);
        EXPECT_FALSE(printer::Printer().documentOpen());
        EXPECT_LE(rec().count(Kind::EndDoc), 1);
    }
    // No owner row: empty values, one page, ended.
    log().execute("DELETE FROM USERINFO");
    record();
    PrintPersonal();
    EXPECT_EQ(rec().count(Kind::EndDoc), 1);
}

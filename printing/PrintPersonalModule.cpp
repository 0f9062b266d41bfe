/*
 * Prints the owner's personal page: four groups of labelled owner values, then a ruled table of
 * the owner's certification cards that runs onto further pages as needed. PrintPersonal drives it.
 * InitPrinter sets the page scale and font. printGroup prints each group's labels down one column,
 * then its values beside them. PrintCertHeader prints the table's title row and fixes the column
 * positions that printCell and ruleRow read. The layout lives in shared globals (PersonalRowY,
 * PersonalColX, PersonalLeft, PersonalRight, PersonalBottom, PersonalPageNo), so PrintCertHeader
 * must run on each page before any card row.
 */
#include "printing/PrintPersonalModule.h"

#include "common/Global_Functions_Print.h"

#include "common/Global_Functions_Air.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "platform/printer/Printer.h"
#include "printing/PrintOption.h"
#include "printing/ProductLine.h"
#include "printing/ReportSupport.h"

#include <QStringList>
#include <algorithm>

using Global_Functions::GetText;
using namespace ReportSupport;

namespace PrintPersonalModule {

namespace {

printer::Surface& P()
{
    return printer::Printer();
}

// One labelled line of a group; column names the owner value printed beside the label.
struct Entry {
    int text;             // 0: the fixed word below
    const char* word;
    const char* column;   // nullptr: the base lifetime dive number
};

struct Group {
    int heading;
    std::vector<Entry> entries;
};

const std::vector<Group>& groups()
{
    // Built once, on first use. The last group's single entry has no column and prints the base
    // lifetime dive number.
    static const std::vector<Group> g = {
        {458,
         {{414, nullptr, "NAME"},
          {109, nullptr, "ADDRESS1"},
          {110, nullptr, "ADDRESS2"},
          {140, nullptr, "CITY"},
          {540, nullptr, "STATE"},
          {618, nullptr, "ZIPCODE"},
          {165, nullptr, "COUNTRY"},
          {459, nullptr, "HOME"},
          {0, "Email", "EMAIL"}}},
        {247, {{414, nullptr, "CONTACTNAME"}, {459, nullptr, "CONTACTPHONE"}}},
        {401,
         {{462, nullptr, "PHYSICIAN"},
          {459, nullptr, "MEDPHONE"},
          {353, nullptr, "INSURANCE"},
          {0, "Policy Number", "POLICY"},
          {131, nullptr, "BLOODTYPE"},
          {115, nullptr, "ALLERGIES"}}},
        {145, {{710, nullptr, nullptr}}},
    };
    return g;
}

void heading(const QString& text)
{
    printer::Surface& p = P();
    p.setFontBold(true);
    p.setFontUnderline(true);
    p.print(text, true);
    p.setFontBold(false);
    p.setFontUnderline(false);
}

void printGroup(const Group& group, const dao::Recordset& owner)
{
    printer::Surface& p = P();
    // Each PText prints one line and moves down, so the labels take one line per entry from the
    // current position.
    for (const Entry& e : group.entries)
        PText(1.0, p.currentY(), (e.text ? GetText(e.text) : QString::fromLatin1(e.word)) + QLatin1Char(':'));
    // Back to the group's first line, which the caller must store in PersonalRowY, so each value
    // lands on its label's line. With no owner row, every value is empty.
    p.setCurrentY(PersonalRowY);
    for (const Entry& e : group.entries) {
        if (!e.column) {
            // Printed at 3.25, not 2.0, for the entry with no column.
            PText(3.25, p.currentY(), Signed(dao::Variant(BaseLTDN)));
            continue;
        }
        PText(2.0, p.currentY(), owner.eof() ? QString() : Text(owner.value(QLatin1String(e.column))));
    }
}

void ruleRow(double top, double bottom)
{
    printer::Surface& p = P();
    // Six vertical rules: the table's two edges and the starts of columns 1 to 4. Column 0 begins
    // at the left edge, so it gets no rule of its own.
    p.line(PersonalLeft, top, PersonalLeft, bottom, 0);
    for (size_t c = 1; c < 5; ++c)
        p.line(PersonalColX[c], top, PersonalColX[c], bottom, 0);
    p.line(PersonalRight, top, PersonalRight, bottom, 0);
}

} // namespace

void InitPrinter()
{
    printer::Surface& p = P();
    // User scale in inches on an 8.5 by 11 portrait page, which every fixed position in this file
    // assumes.
    p.setScaleMode(printer::User);
    p.setOrientation(printer::Portrait);
    p.setScaleHeight(11.0);
    p.setScaleWidth(8.5);
    p.setFontName(FontName());
    p.setFontSize(8);
    p.setFontBold(false);
    p.setFontUnderline(false);
    p.setForeColor(0);
    p.setDrawWidth(1);
    p.setCopies(PrintCopies);
    // Page numbering restarts with each printout.
    PersonalPageNo = 1;
}

void PText(double x, double y, const QString& text)
{
    printer::Surface& p = P();
    p.setCurrentX(float(x));
    p.setCurrentY(float(y));
    // One line, whatever the diver pasted: a value's lines run beside their
    // labels.
    p.print(Global_Functions::OneLine(text), true);
}

void PrintFooter()
{
    printer::Surface& p = P();
    // The footer is printed in 6 points at 10.5, below the 10.125 bottom of the card rows.
    // Afterwards the font and pen go back to InitPrinter's settings, so the next page starts with
    // them.
    p.setFontSize(6);
    p.setCurrentX(1.0);
    p.setCurrentY(10.5);
    p.print(kProductLine, true);
    p.setCurrentX(8.0);
    p.setCurrentY(10.5);
    p.print(Signed(dao::Variant(int(PersonalPageNo))), true);
    p.setFontSize(8);
    p.setFontBold(false);
    p.setFontUnderline(false);
    p.setForeColor(0);
    p.setDrawWidth(1);
}

namespace {

// A card's value inside its column: what does not fit the row's first line
// goes on its second, at a blank where there is one, and what fits neither
// is cut short with "..."; a value of one word is printed smaller instead.
void printCell(size_t column, const QString& value)
{
    const QString text = Global_Functions::OneLine(value);
    printer::Surface& p = P();
    const double left = PersonalColX[column];
    const double right = column + 1 < PersonalColX.size() ? PersonalColX[column + 1] : PersonalRight;
    // Text stops 0.05 short of the next rule. The last column ends at PersonalRight.
    const double room = right - left - 0.05;
    const auto fits = [&](const QString& t) { return p.textWidth(t) <= room; };
    if (fits(text)) {
        PText(left, PersonalRowY, text);
        return;
    }
    // One word (a card number) cut into two lines would read as two values:
    // it stays whole on its first line, printed smaller.
    if (!text.trimmed().contains(QLatin1Char(' '))) {
        Global_Functions::printFitted(left, PersonalRowY, text, left + room, Global_Functions::Shrink::ToFit);
        return;
    }
    // The longest head that fits, ended at a blank when one is inside it.
    qsizetype cut = 1;
    // The head always keeps at least one character, even when that one does not fit.
    while (cut < text.size() && fits(text.left(cut + 1)))
        ++cut;
    // The search takes in one character past the head, so a blank just after it also ends the
    // line. A blank at index 0, the caller's leading pad, is not used.
    const qsizetype blank = text.left(cut + 1).lastIndexOf(QLatin1Char(' '));
    if (blank > 0)
        cut = blank;
    QString second = text.mid(cut).trimmed();
    // A second line that is too long loses one character at a time until it fits with "...". It
    // may shrink to "..." alone.
    if (!fits(second)) {
        const QString more = QStringLiteral("...");
        while (!second.isEmpty() && !fits(second + more))
            second.chop(1);
        second += more;
    }
    PText(left, PersonalRowY, text.left(cut));
    // The second line sits one line below the row's top, which is why each card row is two lines
    // tall.
    PText(left, PersonalRowY + p.textHeight(), QLatin1Char(' ') + second);
}

} // namespace

void PrintCertHeader()
{
    printer::Surface& p = P();
    p.setCurrentX(1.0);
    p.setCurrentY(0.5);
    // Draw width 4 for the two rules below; PrintFooter sets it back to 1.
    p.setDrawWidth(4);
    p.print(OwnerName() + QStringLiteral(" - ") + GetText(458), true);
    p.line(1.0, p.currentY(), 8.0, p.currentY(), 0);
    p.line(PersonalLeft, PersonalTableTop, PersonalRight, PersonalTableTop, 0);
    PersonalTitleY = PersonalTableTop;

    p.setFontBold(true);
    // The date column holds a whole date beside its rule.
    const double dateEnd = std::max(1.75, 1.075 + p.textWidth(QStringLiteral(" 00/00/0000")) + 0.075);
    // Column 4 starts at 0 until the card-number title has been measured below.
    PersonalColX = {1.075f, float(dateEnd), 3.5f, 5.0f, 0.0f};
    const auto title = [&](double x, const QString& text) {
        p.setCurrentX(x);
        p.setCurrentY(PersonalTitleY);
        p.print(text, false);
    };
    title(1.075, GetText(172));
    title(PersonalColX[1] + 0.075, GetText(756) + QLatin1Char(' '));
    title(3.575, GetText(757) + QLatin1Char(' '));

    // The card-number title over two lines, split at single blanks.
    const QString number = GetText(759);
    const QStringList words = number.split(QLatin1Char(' '));
    QString first;
    qsizetype n = 0;
    // With three or more words, the first two stand on the first line. For the title "A B C D",
    // first is " A B ", n is 3 and rest is "C D". With fewer words, only the first word leads.
    if (words.size() >= 3) {
        first = QLatin1Char(' ') + words[0] + QLatin1Char(' ') + words[1] + QLatin1Char(' ');
        n = words[0].size() + words[1].size() + 1;
    } else {
        first = QLatin1Char(' ') + words.value(0) + QLatin1Char(' ');
        n = words.value(0).size();
    }
    title(5.075, first);
    const double end1 = p.currentX();
    p.print(QString(), true);
    p.setCurrentX(5.075);
    // n + 1 skips the blank that followed the first line's words.
    const QString rest = number.size() > n ? number.mid(n + 1) : QString();
    p.print(QLatin1Char(' ') + rest + QLatin1Char(' '), false);
    const double end2 = p.currentX();
    // Column 4 starts 0.25 past the wider of the two title lines. The 0 only fills MaxOfThree's
    // third place.
    PersonalColX[4] = Global_Functions::MaxOfThree(dao::Variant(end1), dao::Variant(end2), dao::Variant(0)) + 0.25f;
    title(PersonalColX[4] + 0.075, GetText(758) + QLatin1Char(' '));

    p.setCurrentY(PersonalTitleY);
    p.print(QString(), true);
    // Back to the title line, then down two lines: the title row is two lines tall, whatever the
    // titles printed.
    p.print(QString(), true);
    PersonalTitleBottom = p.currentY();
    ruleRow(PersonalTableTop, PersonalTitleBottom);
    p.line(PersonalLeft, PersonalTitleBottom, PersonalRight, PersonalTitleBottom, 0);
    // The first card row starts 0.02 below the title rule, the gap every row keeps under its rule.
    PersonalRowY = PersonalTitleBottom + 0.02;
    p.setFontBold(false);
    // Set for the rows that follow; the rules above used the values the caller left.
    PersonalLeft = 1.0;
    PersonalRight = 8.0;
    PersonalBottom = 10.125;
}

void PrintPersonal()
{
    printer::Surface& p = P();
    printer::EndDocGuard guard(p);
    // The owner row is read before the page is set up. An empty row prints the labels with no
    // values.
    const dao::RecordsetPtr owner = OwnerRow();
    InitPrinter();
    p.setCurrentX(1.0);
    p.setCurrentY(1.0);
    const auto& all = groups();
    heading(GetText(all[0].heading));
    p.print(QString(), true);
    PersonalRowY = p.currentY();
    printGroup(all[0], *owner);
    // Groups after the first are each set off by two blank lines.
    for (size_t g = 1; g < all.size(); ++g) {
        p.print(QString(), true);
        p.print(QString(), true);
        p.setCurrentX(1.0);
        heading(GetText(all[g].heading));
        p.print(QString(), true);
        PersonalRowY = p.currentY();
        printGroup(all[g], *owner);
    }
    p.print(QString(), true);
    p.print(QString(), true);
    p.setCurrentX(1.0);
    heading(GetText(755));
    p.print(QString(), true);
    p.print(QString(), true);

    PersonalLeft = 1.0;
    PersonalRight = 8.0;
    // The card table starts where the certification heading left off.
    PersonalTableTop = p.currentY();
    PersonalBottom = 10.125;
    PrintCertHeader();

    // Only the cards of user 0, in date order.
    const auto cards = Query(QStringLiteral("select * from LICENSES where USERID=0 ORDER BY DATES;"));
    for (; !cards->eof(); cards->moveNext()) {
        // A full page goes on on the next one once there is a card to go on
        // with: the last card never leaves a page of titles alone.
        if (PersonalRowY > PersonalBottom - 0.125) {
            // A page breaks only when another card follows, so a page never ends on a lone title
            // row. For example, a row start of 10.05 is past 10.0, so the next card moves to a new
            // page.
            PrintFooter();
            p.newPage();
            ++PersonalPageNo;
            PersonalTableTop = 1.0;
            // Overwritten by PrintCertHeader, which puts the row start below the new title row.
            PersonalRowY = 1.0;
            PrintCertHeader();
        }
        PersonalRowTop = PersonalRowY;
        const dao::Variant dates = cards->value(QStringLiteral("DATES"));
        // Every cell gets a leading blank as padding from its column's rule. A Null date prints as
        // the blank alone.
        printCell(0, QLatin1Char(' ') + (dates.isNull() ? QString() : Global_Functions::FormatDiveDate(dates.toString())));
        static const char* const columns[] = {"LEVELS", "AGENCY", "CERTNO", "INSTRUCTOR"};
        for (size_t c = 0; c < 4; ++c)
            printCell(c + 1, QLatin1Char(' ') + Text(cards->value(QLatin1String(columns[c]))));
        // Two lines down from the row's top, whether or not any cell used its second line.
        p.setCurrentY(PersonalRowY + p.textHeight());
        p.print(QString(), true);
        PersonalRowY = p.currentY() + 0.02;
        // The rules reach 0.02 above the row's top, so they join the rule above it.
        ruleRow(PersonalRowTop - 0.02, PersonalRowY - 0.02);
        p.line(PersonalLeft, PersonalRowY - 0.02, PersonalRight, PersonalRowY - 0.02, 0);
    }
    // The last page's footer, then the document is ended.
    PrintFooter();
    p.endDoc();
}

} // namespace PrintPersonalModule

// The second part of the logbook record: the notes in the right-hand column,
// the people, dive types, site table, highlights and directions in the left
// block, and follow-on pages for the texts that did not fit.
#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Print.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/RowValues.h"
#include "printing/PrintFrm.h"
#include "printing/PrintFrm_Values.h"

#include <QStringList>

#include <algorithm>

using Global_Functions::GetText;
using namespace printvalues;

namespace {

constexpr double kLeft = 0.375;
constexpr double kNotesLeft = 4.75;
constexpr double kRightEnd = 8.0;
constexpr double kNotesEnd = 10.125;
constexpr double kPageEnd = 10.375;
constexpr double kFollowOnTop = 0.375;
constexpr double kFooterTop = 10.5;

// The names a query gives, joined in its order.
QString joinedNames(const QString& sql)
{
    SqlText = sql;
    WorkRs = openLog().openRecordset(SqlText);
    QStringList names;
    for (dao::Recordset& rs = *WorkRs; !rs.eof(); rs.moveNext())
        names << RowValues::text(rs, rs.fieldName(0));
    return names.join(QStringLiteral(", "));
}

} // namespace

void PrintFrm::newFollowOnPage()
{
    printer::Surface& p = printer::Printer();
    ++PageNo;
    p.newPage();
    p.setFontSize(8);
    p.setCurrentY(kFollowOnTop);
}

void PrintFrm::leftBlockRoom(double lines)
{
    // Nothing of the left block goes below the page end: it goes on on the
    // next page.
    leftBlockRoom(lines, kPageEnd);
}

void PrintFrm::leftBlockRoom(double lines, double end)
{
    printer::Surface& p = printer::Printer();
    if (p.currentY() + lines * p.textHeight() <= end)
        return;
    PrintFooter();
    newFollowOnPage();
}

bool PrintFrm::notesHaveRoom() const
{
    // The heading, the line of its rule, then the first line of the text.
    // That line must stand where the notes' flow prints it whole: lower, the
    // flow would stop after its first character and print the marker on it,
    // past the page's end when the heading itself stands there.
    const double line = printer::Printer().textHeight();
    if (dive_.text("MEMO").isEmpty())
        return RightY + line <= kPageEnd;
    return RightY + 2 * line <= kNotesEnd;
}

int32_t PrintFrm::flow(const QString& text, double left, double right, int32_t start,
                       const std::function<bool(double startY, double y)>& stop, bool continued, bool pageEnd,
                       const QString& label)
{
    printer::Surface& p = printer::Printer();
    Txt = text;
    double startY = p.currentY();
    p.setCurrentX(left);
    const auto n = int32_t(Txt.size());
    for (int32_t pos = std::max(start, 1); pos <= n; ++pos) {
        const QChar c = Txt.at(pos - 1);
        const LineEnd lineEnd = lineEndAt(Txt, pos - 1);
        if (pageEnd && p.currentX() == left && lineEnd != LineEnd::PartOfPair
            && p.currentY() + p.textHeight() > kPageEnd) {
            // A line of the left block that would pass the page end starts
            // the next page; what was printed of the section still counts.
            const double printed = p.currentY() - startY;
            PrintFooter();
            newFollowOnPage();
            // The section says on its new page what it is, as a section
            // taken up on a follow-on page does.
            if (!label.isEmpty())
                continuedHeading(label);
            startY = p.currentY() - printed;
            p.setCurrentX(left);
        }
        if (p.currentX() < right) {
            if (lineEnd == LineEnd::Ends) {
                endLine();
                p.setCurrentX(left);
            } else if (lineEnd == LineEnd::None) {
                p.print(QString(c), false);
            }
        } else {
            if (c != u' ' && c != u'\b' && c != u'\n' && c != u'\r')
                p.print(QString(c) + QLatin1Char('-'), true);
            else
                endLine();
            p.setCurrentX(left);
        }
        if (stop(startY, p.currentY())) {
            // A text whose last line end stopped it (the line feed of its
            // pair is no line of its own) has nothing left: no follow-on page
            // for its heading alone.
            const bool pairEnds = pos < n && lineEndAt(Txt, pos) == LineEnd::PartOfPair;
            if (!continued || pos + (pairEnds ? 1 : 0) >= n)
                return 0;
            // The marker stands a line below the text, but never in the
            // footer: short of room it follows the text directly.
            p.setCurrentY(std::max(p.currentY(), std::min(p.currentY() + p.textHeight(), kFooterTop - p.textHeight())));
            p.setCurrentX(left);
            p.setFontItalic(true);
            p.print(QStringLiteral("...(") + GetText(713) + QLatin1Char(')'), true);
            p.setFontItalic(false);
            return pos + 1;
        }
    }
    return 0;
}

void PrintFrm::continuedHeading(const QString& label)
{
    printer::Surface& p = printer::Printer();
    p.setFontUnderline(true);
    PText(kLeft, p.currentY(), label);
    p.setFontUnderline(false);
    p.setFontItalic(true);
    PText(kLeft, p.currentY(), GetText(714));
    p.setFontItalic(false);
}

void PrintFrm::printPeople()
{
    printer::Surface& p = printer::Printer();
    // Names wrap inside the left block: beside it stand the gear block on
    // page 1 and the notes on page 2.
    const double blockEnd = FrameLeft + FrameWidth;
    const QString id = QString::number(dive_.diveId);
    const struct {
        QString label;
        QString sql;
    } lists[] = {
        {GetText(555) + QLatin1Char(':'),
         QStringLiteral("Select DISTINCT(NAME) from USERINFO,BUDDIES where BUDDIES.DIVEID = ") + id
             + QStringLiteral(" AND BUDDIES.BUDDYID = USERINFO.USERID ORDER BY NAME ;")},
        {GetText(168) + QLatin1Char(':'),
         QStringLiteral("Select DISTINCT(NAME) from USERINFO,CREWS where CREWS.DIVEID = ") + id
             + QStringLiteral(" AND CREWS.CREWID = USERINFO.USERID ORDER BY NAME ;")},
        {QStringLiteral("Captain:"),
         QStringLiteral("Select DISTINCT(NAME) from USERINFO,CAPTAIN where CAPTAIN.DIVEID = ") + id
             + QStringLiteral(" AND CAPTAIN.CAPID = USERINFO.USERID ORDER BY NAME ;")},
    };
    const auto oneInch = [](double startY, double y) {
        return y > startY + 1;
    };
    for (const auto& list : lists) {
        leftBlockRoom();
        p.setFontUnderline(true);
        PText(kLeft, p.currentY(), list.label);
        p.setFontUnderline(false);
        flow(joinedNames(list.sql), kLeft, blockEnd, 1, oneInch, false, true, list.label);
        endLine();
        endLine();
    }
}

void PrintFrm::printSiteTable()
{
    printer::Surface& p = printer::Printer();
    const Dive& d = dive_;
    const bool imperial = UnitSystem == 1;
    // Labels and values share their lines: the table starts on a page with
    // room for all of it.
    leftBlockRoom(18);
    const double top = p.currentY();
    const QString labels[] = {
        GetText(602), GetText(117), GetText(566), GetText(627), GetText(548),          GetText(407),
        QString(),    GetText(170), GetText(551), GetText(552), GetText(547),          GetText(576),
        QString(),    GetText(495), GetText(445), GetText(197), QStringLiteral("GPS"), QString()};
    for (const QString& l : labels)
        PText(kLeft, p.currentY(), l.isEmpty() ? QString() : l + QLatin1Char(':'));
    const double below = p.currentY();

    auto length = [&](const char* column) {
        const dao::Variant v = d.col(column);
        if (!above(v, 0))
            return QString();
        return imperial ? fmt(*number(v), "####0") + QStringLiteral(" FT")
                        : fmt(Global_Functions::FeetToMeters(*number(v)), "####0.0") + QStringLiteral(" M");
    };
    auto temperature = [&](const char* column) {
        const auto f = number(d.col(column));
        if (!f)
            return QString();
        if (imperial)
            return *f > 0 ? fmt(*f, "##0") + QStringLiteral(" F") : QString();
        const float c = Global_Functions::FahrenheitToCelsius(*f);
        return c > 0 ? fmt(c, "##0.0") + QStringLiteral(" C") : QString();
    };
    auto condition = [&](const char* idColumn, const char* amountColumn, double least,
                         QString (*name)(const dao::Variant&), bool knots) {
        const dao::Variant id = d.col(idColumn);
        const dao::Variant amount = d.col(amountColumn);
        if (!above(id, least) || !above(amount, 0))
            return QString();
        const double a = *number(amount);
        QString text = name(id) + QStringLiteral(", ");
        if (knots)
            return text + fmt(a, "####0") + QStringLiteral(" KNOTS");
        return text
            + (imperial ? fmt(a, "####0") + QStringLiteral(" FT")
                        : fmt(Global_Functions::FeetToMeters(a), "####0.0") + QStringLiteral(" M"));
    };
    auto name = [&](const char* column) {
        const QString t = d.text(column);
        return basic::UCase(t) == QLatin1String("NONE") ? QString() : t;
    };
    const QString values[] = {
        length("VISIBILITY"),
        length("ALTITUDE"),
        QString(),
        temperature("AIR"),
        temperature("SURFACE"),
        temperature("MINIMUM"),
        QString(),
        condition("CURRENT", "CURRENT_FT", 1, &Global_Functions::GetCurrentName, true),
        condition("SURGE", "SURGE_FT", 1, &Global_Functions::GetSurgeName, false),
        condition("SWELL", "SWELL_FT", 1, &Global_Functions::GetSwellName, false),
        condition("SURF", "SURF_FT", 1, &Global_Functions::GetSurfName, false),
        condition("TIDE", "TIDE_FT", 0, &Global_Functions::GetTideName, false),
        QString(),
        name("RESORT"),
        name("OPERATOR"),
        name("DIVEBOAT"),
        name("GPS"),
    };
    // A long resort, operator or boat name would run over the column's rule
    // into the notes or the gear block beside it: it is printed smaller.
    const double blockEnd = FrameLeft + FrameWidth;
    p.setCurrentY(top);
    for (const QString& v : values)
        Global_Functions::printFitted(1.625, p.currentY(), v, blockEnd, Global_Functions::Shrink::ToFit);
    p.setCurrentY(below);
}

void PrintFrm::followOn(int32_t& resume, const QString& label, const QString& text)
{
    // A line more would leave the "continued" marker no room above the footer.
    const auto pageEnd = [](double, double y) {
        return y > kNotesEnd;
    };
    while (resume != 0) {
        newFollowOnPage();
        continuedHeading(label);
        resume = flow(text, kLeft, kRightEnd, resume, pageEnd, true, false);
        PrintFooter();
    }
}

void PrintFrm::PrintPage2()
{
    printer::Surface& p = printer::Printer();
    const Dive& d = dive_;
    const QString memo = d.text("MEMO");
    const QString highlights = d.text("HIGHLIGHTS");
    const QString directions = d.text("DIRECTIONS");

    // Notes, in the right-hand column.
    p.setCurrentY(RightY);
    p.setFontBold(true);
    PText(kNotesLeft, p.currentY(), basic::UCase(GetText(402)));
    p.setFontBold(false);
    double y = p.currentY();
    p.line(kNotesLeft, y, kRightEnd, y);
    endLine();
    NotesResume = flow(
        memo, kNotesLeft, kRightEnd, 1, [](double, double at) { return at > kNotesEnd; }, true, false);

    // The left block.
    const double blockEnd = FrameLeft + FrameWidth;
    p.setCurrentY(LeftY);
    leftBlockRoom();
    p.setFontBold(true);
    PText(kLeft, p.currentY(), basic::UCase(GetText(555)));
    p.setFontBold(false);
    y = p.currentY();
    p.line(kLeft, y, blockEnd, y);
    endLine();
    printPeople();

    leftBlockRoom();
    p.setFontBold(true);
    PText(kLeft, p.currentY(), basic::UCase(GetText(382)));
    p.setFontBold(false);
    y = p.currentY();
    p.line(kLeft, y, blockEnd, y);
    endLine();
    leftBlockRoom();
    p.setFontUnderline(true);
    PText(kLeft, p.currentY(), GetText(222) + QLatin1Char(':'));
    p.setFontUnderline(false);
    flow(
        joinedNames(QStringLiteral("Select DISTINCT(TYPEDATA) from DIVETYPEDATA,DIVETYPES where DIVETYPES.DIVEID = ")
                    + QString::number(d.diveId)
                    + QStringLiteral(" AND DIVETYPES.TYPEID = DIVETYPEDATA.ID ORDER BY TYPEDATA ;")),
        kLeft, 4.0, 1, [](double startY, double at) { return at > startY + 1; }, false, true,
        GetText(222) + QLatin1Char(':'));
    endLine();
    endLine();

    printSiteTable();

    leftBlockRoom();
    p.setFontUnderline(true);
    PText(kLeft, p.currentY(), GetText(341) + QLatin1Char(':'));
    p.setFontUnderline(false);
    HighlightsResume = flow(
        highlights, kLeft, blockEnd, 1, [](double startY, double at) { return at > startY + 1; }, true, true,
        GetText(341) + QLatin1Char(':'));
    endLine();
    endLine();

    // Directions stop at the notes' page end: their label goes on the next
    // page unless their first line stands above it, whole.
    leftBlockRoom(1, directions.isEmpty() ? kPageEnd : kNotesEnd);
    p.setFontUnderline(true);
    PText(kLeft, p.currentY(), GetText(195) + QLatin1Char(':'));
    p.setFontUnderline(false);
    DirectionsResume = flow(
        directions, kLeft, blockEnd, 1, [](double startY, double at) { return at > startY + 1 || at > kNotesEnd; },
        true, false);
    PrintFooter();

    followOn(HighlightsResume, GetText(341) + QLatin1Char(':'), highlights);
    followOn(DirectionsResume, QStringLiteral("Directions:"), directions);
    followOn(NotesResume, GetText(402) + QLatin1Char(':'), memo);
}

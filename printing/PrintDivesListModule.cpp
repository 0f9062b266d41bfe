/*
 * Prints the dives list: PrintDivesList resets the page bounds, sets up the surface, prints page
 * 1's header and footer, then prints one row per DIVEDATA record. PrintHeader must run before any
 * printRow, because it measures the column titles into ListColX and leaves ListRowY under the
 * title box. printRow prints every cell at ListRowY, grows the row to fit its wrapped place names,
 * rules it, and moves ListRowY below it. The namespace globals ListRowY, ListColX and ListPageNo
 * carry the layout from one call to the next. Headers print at 7 pt; the footer leaves 6 pt in
 * force, so rows print at 6 pt.
 */
#include "printing/PrintDivesListModule.h"

#include "common/Global_Functions_Air.h"
#include "common/Global_Functions_Gas.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_Print.h"
#include "common/MaxDepth.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/RowValues.h"
#include "platform/printer/Printer.h"
#include "printing/PrintOption.h"
#include "printing/ProductLine.h"
#include "printing/ReportSupport.h"

#include <QStringList>
#include <algorithm>
#include <cmath>

using Global_Functions::GetText;
using namespace ReportSupport;

namespace PrintDivesListModule {

namespace {

printer::Surface& P()
{
    return printer::Printer();
}

// text is a GetText id. ending1 and ending2 are blanks added after the first and second title
// lines, and they widen the column. A null ending1 means PrintHeader works out the padding itself.
struct Column {
    int text;
    bool twoLines;
    const char* ending1;
    const char* ending2;
};

// Titles of the fourteen columns with the blanks that widen them.
const Column kColumns[14] = {
    {375, true, " ", "  "},
    {172, false, "         ", ""},
    {664, false, "     ", ""},
    {453, true, "     ", "     "},
    {523, true, " ", " "},
    {382, false, "                   ", ""},
    {217, false, "                  ", ""},
    {397, true, " ", " "},
    {667, true, " ", " "},
    {471, true, " ", " "},
    {550, true, " ", " "},
    {407, true, " ", " "},
    {212, true, nullptr, "            "},
    {218, true, " ", " "},
};

QString field(const dao::Recordset& rs, const char* name)
{
    return Text(RowValues::typed(rs, QLatin1String(name)));
}

// The name of a place by its key; a blank alone when there is none.
QString placeText(const dao::Variant& key, const QString& table, const QString& keyColumn, const QString& nameColumn)
{
    // A Null key gives a lone blank, without querying the table.
    if (key.isNull())
        return QStringLiteral(" ");
    const dao::Variant name = Lookup(QStringLiteral("Select * from %1 where %2 = ? ;").arg(table, keyColumn), {key},
                                     nameColumn);
    const QString text = Text(name);
    // A missing or empty name also gives a lone blank. Any other name is prefixed with a blank, as
    // every other cell is.
    return text.isEmpty() ? QStringLiteral(" ") : QLatin1Char(' ') + text;
}

// The pressure drop of the tanks whose start and end pressures are both
// recorded; " N/A" when none is or nothing was used.
QString gasUsedText(const dao::Recordset& rs)
{
    static const char* const starts[] = {"SPSI", "SPSI2", "SPSI3"};
    static const char* const ends[] = {"EPSI", "EPSI2", "EPSI3"};
    float used = 0;
    bool any = false;
    for (int i = 0; i < 3; ++i) {
        const dao::Variant s = RowValues::typed(rs, QLatin1String(starts[i]));
        const dao::Variant e = RowValues::typed(rs, QLatin1String(ends[i]));
        if (s.isNull() || e.isNull())
            continue;
        any = true;
        // Example: SPSI 3000 and EPSI 500, with the second and third tanks Null, give used 2500
        // and print " 2500 PSI".
        used += float(s.toDouble() - e.toDouble());
    }
    // The negated comparison also sends a NaN total to " N/A", along with a drop of zero or less.
    if (!any || !(used > 0))
        return QStringLiteral(" N/A");
    if (UnitSystem == 1)
        return QLatin1Char(' ') + Fmt(used, QStringLiteral("####")) + QStringLiteral(" PSI");
    // Pressures are stored in PSI, so any unit system other than 1 prints bar with one decimal.
    return QLatin1Char(' ') + Fmt(Global_Functions::PsiToBar(double(used)), QStringLiteral("###.#")) +
           QStringLiteral(" BAR");
}

// The widest text gasUsedText gives: three tanks' worth of pressure drop.
QString widestGasUsed()
{
    if (UnitSystem == 1)
        return QStringLiteral(" 88888 PSI");
    // PrintHeader measures this text to widen column 10 beyond its short title.
    return QLatin1Char(' ') + Fmt(8888.8, QStringLiteral("###.#")) + QStringLiteral(" BAR");
}

QString modeText(const dao::Recordset& rs)
{
    const dao::Variant type = RowValues::typed(rs, QStringLiteral("DATATYPE"));
    // The mode is DATATYPE divided by 16. Example: DATATYPE 33 gives mode 2 and text 323. A Null
    // DATATYPE counts as mode 0.
    const long long mode = type.isNull() ? 0 : type.toLongLong() / 16;
    if (mode == 1)
        return GetText(330);
    if (mode == 2)
        return GetText(323);
    const dao::Variant gauge = RowValues::typed(rs, QStringLiteral("GAUGEDIVE"));
    // Only a GAUGEDIVE that is recorded and false adds the gas. A Null GAUGEDIVE, or a true one,
    // prints text 631 alone.
    const bool gaugeFalse = !gauge.isNull() && !gauge.toBool();
    const Global_Functions::DiveGas gas =
        Global_Functions::diveGas(RowValues::typed(rs, QStringLiteral("FO2")), RowValues::typed(rs, QStringLiteral("FO2GAS2")),
                                  RowValues::typed(rs, QStringLiteral("FO2GAS3")));
    if (gaugeFalse && gas == Global_Functions::DiveGas::Air)
        return GetText(631) + QStringLiteral(", ") + GetText(627);
    if (gaugeFalse && gas == Global_Functions::DiveGas::Nitrox)
        return GetText(631) + QStringLiteral(", Nitrox");
    return GetText(631);
}

QString statusText(const dao::Variant& decom, const dao::Variant& violation)
{
    if (decom.isNull() || violation.isNull())
        return {};
    const double d = decom.toDouble();
    const double v = violation.toDouble();
    // Each 0/1 pair of flags picks a text. Any other value, such as 2, prints an empty cell.
    if (d == 0 && v == 0)
        return GetText(424);
    if (d == 1 && v == 0)
        return GetText(178);
    if (d == 1 && v == 1)
        return GetText(179);
    if (d == 0 && v == 1)
        return GetText(425);
    return {};
}

// Values are read by their column's type: what another program stored as
// text or bytes in a number column prints blank, as Null does.
void printRow(const dao::Recordset& rs)
{
    printer::Surface& p = P();
    // The row's top is kept for the vertical rules, because ListRowY moves once the row ends.
    const double rowTop = ListRowY;
    const bool imperial = UnitSystem == 1;
    // Columns are numbered from 1, so column 1 is ListColX[0].
    const auto cell = [&](int column, const QString& text) { PText(ListColX[size_t(column - 1)], ListRowY, text); };

    cell(1, QLatin1Char(' ') + field(rs, "LIFETIMEDIVENO"));
    const dao::Variant date = RowValues::typed(rs, QStringLiteral("DIVEDATE"));
    cell(2, QLatin1Char(' ') + (date.isNull() ? QString() : Global_Functions::FormatDiveDate(date.toString())));
    const dao::Variant time = RowValues::typed(rs, QStringLiteral("DIVETIME"));
    // With UnitSystem 1 the time prints on a 12-hour clock; otherwise it prints as stored.
    cell(3, QLatin1Char(' ') + (time.isNull() ? QString()
                                : imperial ? Global_Functions::To12Hour(time.toString())
                                           : time.toString()));
    const dao::Variant model = RowValues::typed(rs, QStringLiteral("MODELID"));
    cell(4, QLatin1Char(' ') + (model.isNull() ? QString() : Global_Functions::GetModelName(model)));
    // A dive without a serial number (one entered by hand) leaves it blank.
    const dao::Variant serial = RowValues::typed(rs, QStringLiteral("MODELSERNO"));
    // A serial that is text, 0 or Null leaves the cell blank.
    cell(5, QLatin1Char(' ') + (serial.isNumber() && serial.toDouble() > 0 ? field(rs, "MODELSERNO") : QString()));

    // The place names wrap between the left edges of columns 6 and 7, and of 7 and 8. Each call
    // returns the bottom its wrapped text reached.
    const float locationBottom =
        Global_Functions::PrintWrapped(placeText(RowValues::typed(rs, QStringLiteral("LOCID")), QStringLiteral("LOCATIONS"),
                                                 QStringLiteral("LOCID"), QStringLiteral("LOCATIONNAME")),
                                       ListColX[5], ListColX[6], ListRowY);
    const float siteBottom =
        Global_Functions::PrintWrapped(placeText(RowValues::typed(rs, QStringLiteral("SITEID")), QStringLiteral("DIVESITES"),
                                                 QStringLiteral("SITEID"), QStringLiteral("DIVESITE")),
                                       ListColX[6], ListColX[7], ListRowY);
    const double wrappedBottom = std::max(locationBottom, siteBottom);

    // The whole depth, its sixteenths of a foot included, as the Dive view
    // shows it; feet to the tenth that view shows.
    const dao::Variant depth = maxDepth::feet(RowValues::typed(rs, QStringLiteral("MDEPTH")),
                                              RowValues::typed(rs, QStringLiteral("TDEPTH")));
    // Rounds to a tenth of a foot. Example: 65.4375 gives round(654.375) = 654, which prints as
    // 65.4 FT.
    if (imperial)
        cell(8, QLatin1Char(' ') + Text(depth.isNull() ? depth : dao::Variant(std::round(depth.toDouble() * 10) / 10))
                    + QStringLiteral(" FT"));
    else
        cell(8, QLatin1Char(' ') + Fmt(Global_Functions::FeetToMeters(depth), QStringLiteral("###.0")) +
                    QStringLiteral(" M"));
    const dao::Variant btime = RowValues::typed(rs, QStringLiteral("BTIME"));
    if (btime.isNull()) {
        cell(9, QStringLiteral(" :"));
    } else {
        // BTIME is in minutes. Example: 125 prints as 02:05.
        const long long minutes = btime.toLongLong();
        cell(9, QLatin1Char(' ') + Fmt(double(minutes / 60), QStringLiteral("00")) + QLatin1Char(':') +
                    Fmt(double(minutes % 60), QStringLiteral("00")));
    }
    cell(10, gasUsedText(rs));
    cell(11, QLatin1Char(' ') + field(rs, "STIME"));
    const dao::Variant temp = RowValues::typed(rs, QStringLiteral("TEMP"));
    // TEMP is stored in Fahrenheit. It prints in whole degrees F, or in tenths of a degree C after
    // conversion.
    if (imperial)
        cell(12, QLatin1Char(' ') + (temp.isNull() ? QString() : Fmt(temp.toDouble(), QStringLiteral("###"))) +
                     QStringLiteral(" F"));
    else
        cell(12, QLatin1Char(' ') +
                     (temp.isNull() ? QString()
                                    : Fmt(Global_Functions::FahrenheitToCelsius(temp), QStringLiteral("###.#"))) +
                     QStringLiteral(" C"));
    cell(13, QLatin1Char(' ') + modeText(rs));
    cell(14, QLatin1Char(' ') + statusText(RowValues::typed(rs, QStringLiteral("DECOMDIVE")), RowValues::typed(rs, QStringLiteral("VIOLATION"))));

    // Ending the line moves currentY below the one-line cells.
    p.print(QString(), true);
    // A place name that wrapped lower pushes the row's bottom down to where it ended.
    if (wrappedBottom > p.currentY())
        p.setCurrentY(wrappedBottom);
    ListRowY = p.currentY() + 0.02;

    const double top = rowTop - 0.02;
    const double bottom = ListRowY - 0.02;
    p.line(ListLeft, top, ListLeft, bottom, 0);
    // ListColX[0] equals ListLeft, so the inner dividers start at index 1.
    for (size_t c = 1; c < 14; ++c)
        p.line(ListColX[c], top, ListColX[c], bottom, 0);
    p.line(ListRight, top, ListRight, bottom, 0);
    p.line(ListLeft, bottom, ListRight, bottom, 0);
}

} // namespace

void InitPrinter()
{
    printer::Surface& p = P();
    // In user scale of 11 by 8.5, every coordinate in this file is in inches from the top-left
    // corner.
    p.setScaleMode(printer::User);
    p.setOrientation(printer::Landscape);
    p.setScaleHeight(8.5);
    p.setScaleWidth(11.0);
    p.setFontName(FontName());
    p.setFontSize(7);
    p.setFontBold(false);
    p.setFontUnderline(false);
    p.setForeColor(0);
    p.setDrawWidth(1);
    p.setCopies(PrintCopies);
    ListPageNo = 1;
}

void PText(double x, double y, const QString& text)
{
    printer::Surface& p = P();
    p.setCurrentX(float(x));
    p.setCurrentY(float(y));
    // The line is not ended, so currentX stays at the end of the text.
    p.print(text, false);
}

void PrintFooter()
{
    printer::Surface& p = P();
    // The 6 pt size stays in force after the footer. PrintDivesList sets 7 pt again before each
    // later header.
    p.setFontSize(6);
    p.setCurrentX(0.125);
    // The footer sits at 8.25, below ListBottom, so rows never reach it.
    p.setCurrentY(8.25);
    p.print(kProductLine, true);
}

void PrintHeader()
{
    printer::Surface& p = P();
    p.setCurrentX(ListLeft);
    p.setCurrentY(ListTop);
    p.print(OwnerName() + QStringLiteral(" - ") + GetText(227), true);
    p.setCurrentX(10.25);
    p.setCurrentY(ListTop);
    p.print(GetText(448) + QLatin1Char(' ') + QString::number(ListPageNo), true);
    const double underTitle = p.currentY();
    p.line(ListLeft, underTitle, ListRight, underTitle);
    // Two empty lines put a gap between the title rule and the box of column titles.
    p.print(QString(), true);
    p.print(QString(), true);
    ListHeaderTop = p.currentY();
    p.line(ListLeft, ListHeaderTop, ListRight, ListHeaderTop);

    p.setFontBold(true);
    const double titleY = ListHeaderTop + 0.025;
    double left = ListLeft;
    // Each column's left edge is stored before its title prints. The next column starts 0.075 past
    // the end of the wider title line.
    for (size_t c = 0; c < 14; ++c) {
        const Column& col = kColumns[c];
        ListColX[c] = float(left);
        const QString title = GetText(col.text);
        p.setCurrentX(left);
        p.setCurrentY(titleY);
        if (!col.twoLines) {
            p.print(QLatin1Char(' ') + title + QLatin1String(col.ending1), false);
            left = p.currentX() + 0.075;
            continue;
        }
        // Split at every single blank; an empty title has one empty word.
        const QStringList words = title.split(QLatin1Char(' '));
        QString first = words.value(0);
        if (words.size() >= 3)
            first += QLatin1Char(' ') + words.value(1);
        const qsizetype consumed = first.size();
        const QString ending1 = col.ending1 ? QString::fromLatin1(col.ending1)
                                            : QString(words.size() >= 3 ? 11 : 12, QLatin1Char(' '));
        p.print(QLatin1Char(' ') + first + ending1, false);
        const double x1 = p.currentX();
        p.print(QString(), true);
        p.setCurrentX(left);
        // The extra -1 drops the blank between the lines. Example: 17 characters with 9 consumed
        // gives right(7), "Reached". A one-word title leaves the second line empty.
        const QString rest = title.size() > consumed ? title.right(title.size() - consumed - 1) : QString();
        p.print(QLatin1Char(' ') + rest + QLatin1String(col.ending2), false);
        const double x2 = p.currentX();
        // With the third value 0, this is the larger of the two line ends plus the column gap.
        left = Global_Functions::MaxOfThree(dao::Variant(x1), dao::Variant(x2), dao::Variant(0)) + 0.075;
        // The gas used outgrows its short title: the column takes the width
        // of the widest value too, measured in the header's (bolder) font.
        if (c == 9)
            left = std::max(left, ListColX[c] + p.textWidth(widestGasUsed()) + 0.075);
    }
    // The first empty line ends the second title line, and the second one leaves room below it
    // before the box's bottom rule.
    p.print(QString(), true);
    p.print(QString(), true);
    const double boxBottom = p.currentY();
    p.line(ListLeft, ListHeaderTop, ListLeft, boxBottom);
    for (size_t c = 1; c < 14; ++c)
        p.line(ListColX[c], ListHeaderTop, ListColX[c], boxBottom);
    p.line(ListRight, ListHeaderTop, ListRight, boxBottom);
    p.line(ListLeft, boxBottom, ListRight, boxBottom);
    ListRowY = p.currentY() + 0.02;
    p.setFontBold(false);
}

void PrintDivesList()
{
    printer::Surface& p = P();
    printer::EndDocGuard guard(p);
    // The bounds are reset on every call, since the same globals hold whatever an earlier run
    // left.
    ListLeft = 0.125;
    ListRight = 10.875;
    ListTop = 0.375;
    ListBottom = 8.125;
    InitPrinter();
    PrintHeader();
    // Printing the footer right after the header leaves 6 pt in force for page 1's rows.
    PrintFooter();
    // DiveListOrder only orders the rows, so every dive in DIVEDATA prints.
    const auto dives = Query(QStringLiteral("Select * from DIVEDATA order by ") + DiveListOrder + QStringLiteral(" ;"));
    // An empty log prints page 1's header and footer and nothing more.
    if (!dives->eof()) {
        for (; !dives->eof(); dives->moveNext()) {
            // A full page goes on on the next one, when there is a row to
            // go on with: the last row never leaves a page of titles alone.
            if (ListRowY > ListBottom - 0.125) {
                PrintFooter();
                p.newPage();
                ++ListPageNo;
                // Every page's header as page 1's, in the report's own size:
                // in the footer's smaller size its titles would make the
                // columns narrower than the rows' texts, which would then run
                // over the next column in a font a little wider than DejaVu.
                p.setFontSize(7);
                PrintHeader();
                p.setFontSize(6);
            }
            printRow(*dives);
        }
        // This footer is for the last page; the ones before it are printed inside the break.
        PrintFooter();
    }
    p.endDoc();
}

} // namespace PrintDivesListModule

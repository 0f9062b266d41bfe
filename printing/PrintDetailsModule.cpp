/*
 * Prints the current dive's detail report on the landscape printer page: a header, a summary block
 * on the first page only, then one table row per sample from DIVEDETAILS in ORDNO order.
 * PrintDetails reads the dive into g_dive and sets the page margins and the model's graph
 * parameters. It then calls InitPrinter, PrintHeader and PrintFooter before walking the samples.
 * PrintHeader chains to printSummary and printColumnTitles. All of these pass positions through
 * shared globals: DetailsTableTop, DetailsBlockTop, DetailsRowY and DetailsColX. DetailsColumns
 * picks the table's column numbers, and titleOf and printSample switch on the same numbers, so the
 * three must stay in step.
 */
#include "printing/PrintDetailsModule.h"

#include "common/Global_Functions_Air.h"
#include "common/Global_Functions_Cylinders.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_Print.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "logdb/RowValues.h"
#include "platform/basic/ClampedWhole.h"
#include "platform/printer/Printer.h"
#include "printing/PrintDivesListModule.h"
#include "printing/PrintOption.h"
#include "printing/ProductLine.h"
#include "printing/ReportSupport.h"

#include <QStringList>

#include <algorithm>
#include <optional>

using Global_Functions::GetText;
using namespace ReportSupport;

namespace PrintDetailsModule {

namespace {

printer::Surface& P()
{
    return printer::Printer();
}

// True when model is one of ids; the 6979/6866 pair and 6978 get their own tank, gas and column
// handling throughout.
bool modelIn(int32_t model, std::initializer_list<int32_t> ids)
{
    return std::find(ids.begin(), ids.end(), model) != ids.end();
}

// The dive being reported, read from its own row.
struct Dive {
    dao::RecordsetPtr row;
    int32_t id = 0;
    int32_t model = 0;
    // The low four bits of DATATYPE; the bits above it pick gauge (1) or free dive (2), so
    // DATATYPE 24 gives dataType 8 (dl7) and gauge.
    uint8_t dataType = 0;
    bool gauge = false;
    bool freeDive = false;
    bool normal = true;
    bool dl7 = false;
    dao::Variant maxDepth;  // feet, Null when MDEPTH or TDEPTH is
    // By the column's type: what another program stored as text or bytes in
    // a number column reads as Null.
    dao::Variant value(const char* column) const { return RowValues::typed(*row, QLatin1String(column)); }
};

// Holds the dive only while PrintDetails runs; the Forget guard there empties it on every exit,
// including a throw.
std::optional<Dive> g_dive;

// Precondition: g_dive is set, so every helper below may be called only from within PrintDetails.
const Dive& dive()
{
    return *g_dive;
}

// Reads CurrentDiveID's row once and derives the flags every later step tests; throws error 3021
// when the row is missing, before any page is printed.
Dive readDive()
{
    Dive d;
    d.id = CurrentDiveID;
    d.row = Query(QStringLiteral("Select * from DIVEDATA where DIVEID = ? ;"), {dao::Variant(CurrentDiveID)});
    if (d.row->eof())
        throw dao::DaoError(3021, QStringLiteral("The current dive is not in the log."));
    const dao::Variant model = d.value("MODELID");
    // A non-number MODELID becomes model 0, which matches none of the model checks below.
    d.model = model.isNumber() ? basic::clampedWhole<int32_t>(model.toDouble()) : 0;
    const dao::Variant type = d.value("DATATYPE");
    const long long whole = type.isNumber() ? basic::clampedWhole<long long>(type.toDouble()) : 0;
    d.dataType = uint8_t(whole % 16);
    d.gauge = whole / 16 == 1;
    d.freeDive = whole / 16 == 2;
    d.normal = !d.gauge && !d.freeDive;
    d.dl7 = d.dataType == 8;
    const dao::Variant m = d.value("MDEPTH");
    const dao::Variant t = d.value("TDEPTH");
    // MDEPTH is whole feet and TDEPTH sixteenths: MDEPTH 100 with TDEPTH 8 gives 100.5 feet.
    if (!m.isNull() && !t.isNull())
        d.maxDepth = m.toDouble() + t.toDouble() / 16;
    return d;
}

// Titles: split by rule A, B or C; pad ends line 1, ending ends line 2.
struct Title {
    QString line1;
    QString line2;
    bool twoLines = false;
};

Title split(const QString& title, char rule, const QString& pad, const QString& ending)
{
    const QStringList words = title.split(QLatin1Char(' '));
    const qsizetype w = words.size();
    qsizetype k = 1;
    if (rule == 'A')
        k = w >= 4 ? 3 : w == 3 ? 2 : 1;
    else if (rule == 'B')
        k = w >= 3 ? 2 : 1;
    const QString first = words.mid(0, k).join(QLatin1Char(' '));
    Title t;
    t.twoLines = true;
    t.line1 = first + pad;
    t.line2 = title.mid(first.size() + 1) + ending;
    return t;
}

// A title on one line keeps a blank before its column's rule, as the split
// titles' pads do: its last letter never runs into the rule.
Title oneLine(const QString& title)
{
    return {title + QLatin1Char(' '), {}, false};
}

// Column numbers are those DetailsColumns returns and printSample prints; the default case serves
// column 15, the status column.
Title titleOf(int column)
{
    const QString blank = QStringLiteral(" ");
    const Dive& d = dive();
    switch (column) {
    case 1: {
        Title t = split(GetText(667), 'A', blank, QString());
        // Column 1's second line gets text 518 in brackets for a free dive, else text 701, padded
        // by blanks.
        t.line2 += blank + (d.freeDive ? QLatin1Char('(') + GetText(518) + QLatin1Char(')') : GetText(701)) + blank;
        return t;
    }
    // Five blanks widen this one-line column so it can hold its values.
    case 2: return {GetText(194) + QStringLiteral("     "), {}, false};
    case 3: return oneLine(GetText(413));
    case 4: return oneLine(QStringLiteral("PO2 (ATA)"));
    case 5:
        if (LanguageIndex == 1)
            return oneLine(GetText(123));
        return split(GetText(123), 'B', blank, blank);
    case 6: return oneLine(GetText(560));
    case 7: return split(GetText(470), 'B', QStringLiteral("   "), QStringLiteral("   "));
    case 8: return oneLine(GetText(825));
    case 9: return split(GetText(245), 'B', blank, QStringLiteral(" (min.) "));
    case 10: {
        Title t = split(GetText(629), 'B', blank, QString());
        t.line2 += blank + GetText(701) + blank;
        return t;
    }
    // Column 11's two lines come from two texts, not from splitting one.
    case 11: return {GetText(732) + blank, GetText(701) + blank, true};
    case 12: return split(GetText(545), 'B', blank, blank);
    case 13: return oneLine(GetText(566));
    case 14: return split(GetText(379), 'C', QStringLiteral("    "), QStringLiteral("    "));
    default: return split(GetText(218), 'B', blank, blank);
    }
}

// --- The summary ---

QString depthLine(const dao::Variant& feet, const QString& imperialPattern)
{
    // Shown only below 330 feet, or below 401 for gauge and free dives; anything else prints
    // dashes in the current unit.
    const Dive& d = dive();
    const bool imperial = UnitSystem == 1;
    const double v = feet.isNull() ? 0 : feet.toDouble();
    const bool shown = !feet.isNull() && (v < 330 || (v < 401 && (d.gauge || d.freeDive)));
    if (!shown)
        return imperial ? QStringLiteral("--- FT") : QStringLiteral("--- M");
    if (imperial)
        return Fmt(v, imperialPattern) + QStringLiteral(" FT");
    // Metric converts feet first: 100 feet prints about "30.48 M".
    return Fmt(Global_Functions::FeetToMeters(v), QStringLiteral("###.0#")) + QStringLiteral(" M");
}

QString firmwareText()
{
    const Dive& d = dive();
    if (d.dl7)
        return {};
    // Empty for a dl7 dive. For 6979/6866 with CUSTDATA2, the whole count of 256s is appended:
    // CUSTDATA2 773 gives 3, so ".03". A result of "XX" prints nothing.
    QString text = Text(d.value("FIRMWAREREV"));
    // A revision of blanks is none: no lone ".00" of the minor number.
    if (text.trimmed().isEmpty())
        return {};
    const dao::Variant custom = d.value("CUSTDATA2");
    if (modelIn(d.model, {6979, 6866}) && !custom.isNull())
        text += QLatin1Char('.') + Fmt(double(custom.toLongLong() / 256), QStringLiteral("00"));
    return text == QLatin1String("XX") ? QString() : text;
}

// Maps the two 0/1 flags to one of four texts; a Null flag or any other value leaves the line
// empty.
QString statusText()
{
    const dao::Variant decom = dive().value("DECOMDIVE");
    const dao::Variant violation = dive().value("VIOLATION");
    if (decom.isNull() || violation.isNull())
        return {};
    const double dc = decom.toDouble();
    const double vi = violation.toDouble();
    if (dc == 0 && vi == 0)
        return GetText(424);
    if (dc == 0 && vi == 1)
        return GetText(425);
    if (dc == 1 && vi == 0)
        return GetText(178);
    if (dc == 1 && vi == 1)
        return GetText(179);
    return {};
}

// Looks the dive's key up in the given table; a dive without the key prints an empty line rather
// than querying with Null.
QString placeName(const char* keyColumn, const QString& sql, const QString& nameColumn)
{
    const dao::Variant key = dive().value(keyColumn);
    if (key.isNull())
        return {};
    return Text(Lookup(sql, {key}, nameColumn));
}

// Returns 17 lines in the same order as kSummaryLabels, since printSummary pairs them by position.
QStringList summaryValues()
{
    const Dive& d = dive();
    const bool imperial = UnitSystem == 1;
    QStringList v;
    v << ReportSupport::OwnerName();
    // A dive without a serial number (one entered by hand) names no number.
    const dao::Variant serial = d.value("MODELSERNO");
    v << Global_Functions::GetModelName(dao::Variant(d.model))
            + (serial.isNumber() && serial.toDouble() > 0 ? QStringLiteral(", S/N: ") + Signed(serial) : QString());
    v << firmwareText();
    v << Signed(d.value("LIFETIMEDIVENO"));
    const dao::Variant date = d.value("DIVEDATE");
    const dao::Variant time = d.value("DIVETIME");
    const QString timeText = time.isNull()       ? QString()
                             : HourFormat == 1 ? Global_Functions::To12Hour(time.toString())
                                               : time.toString();
    // Date and time stay joined by ", " even when one of them is Null.
    v << (date.isNull() ? QString() : Global_Functions::FormatDiveDate(date.toString())) + QStringLiteral(", ") +
             timeText;
    v << Signed(d.value("DIVENO"));
    const dao::Variant btime = d.value("BTIME");
    // The bottom time is followed by text 409 even when BTIME is Null.
    v << (btime.isNull() ? QString() : QString::number(btime.toInt())) + QLatin1Char(' ') + GetText(409);
    v << Text(d.value("STIME"));
    v << depthLine(d.maxDepth, QStringLiteral("##0.0"));
    v << depthLine(d.value("AVGDEPTH"), QStringLiteral("##0.0#"));
    const dao::Variant temp = d.value("TEMP");
    // A temperature the dive lacks leaves the line empty, not a lone unit.
    if (temp.isNull())
        v << QString();
    else if (imperial)
        v << Text(temp) + QStringLiteral(" F");
    else
        v << (temp.isNull() ? QString() : Fmt(Global_Functions::FahrenheitToCelsius(temp), QStringLiteral("###.#"))) +
                 QStringLiteral(" C");
    // A dl7 dive shows a duration from its group and N1 values; other dives show the model's
    // setting text.
    if (d.dl7)
        v << Global_Functions::DurationText(d.value("PSIGROUPIN"), d.value("PSIGROUPOUT"), d.value("N1"));
    else
        v << Global_Functions::SettingText(d.value("SNAPSHOT"), dao::Variant(d.model));
    // Mode text: gauge, free dive, or normal.
    v << GetText(d.gauge ? 332 : d.freeDive ? 323 : 435);
    v << statusText();
    // Data type text: 0, 8 (dl7) and 1 have their own texts; every other type shares text 454.
    v << GetText(d.dataType == 0 ? 390 : d.dataType == 8 ? 791 : d.dataType == 1 ? 451 : 454);
    v << placeName("LOCID", QStringLiteral("Select * from LOCATIONS where LOCID = ? ;"), QStringLiteral("LOCATIONNAME"));
    v << placeName("SITEID", QStringLiteral("Select * from DIVESITES where SITEID = ? ;"), QStringLiteral("DIVESITE"));
    return v;
}

// Label text numbers for the 17 summary lines, in the order summaryValues fills them.
const int kSummaryLabels[17] = {226, 451, 316, 376, 204, 452, 667, 479, 397, 125, 407, 216, 212, 218, 203, 382, 217};
// Label text numbers for the 8 lines of each tank column, in the order tankValues fills them.
const int kTankLabels[8] = {628, 712, 699, 171, 610, 536, 249, 632};

// Zero tank columns for a free dive, three for 6979/6866 or dl7, else one.
int tankColumns()
{
    const Dive& d = dive();
    if (d.freeDive)
        return 0;
    return modelIn(d.model, {6979, 6866}) || d.dl7 ? 3 : 1;
}

// Zero, negative or Null pressure prints nothing.
QString pressureText(const dao::Variant& psi)
{
    if (psi.isNull() || !(psi.toDouble() > 0))
        return {};
    if (UnitSystem == 1)
        return Plain(psi.toDouble()) + QStringLiteral(" PSI");
    return Fmt(Global_Functions::PsiToBar(psi), QStringLiteral("#####.0")) + QStringLiteral(" BAR");
}

// n runs from 1 to 3 and indexes the column-name tables through i; returns 8 lines matching
// kTankLabels.
QStringList tankValues(int n)
{
    const Dive& d = dive();
    static const char* const tids[] = {"TID1", "TID2", "TID3"};
    static const char* const gases[] = {"FO2", "FO2GAS2", "FO2GAS3"};
    static const char* const starts[] = {"SPSI", "SPSI2", "SPSI3"};
    static const char* const ends[] = {"EPSI", "EPSI2", "EPSI3"};
    // These come from CurrentDive, which PrintDetails fills before the header prints.
    const float airs[] = {CurrentDive.AIRCONSUMP, CurrentDive.AIRCONSUMP2, CurrentDive.AIRCONSUMP3};
    const size_t i = size_t(n - 1);
    QStringList v;
    const dao::Variant tid = d.value(tids[i]);
    // Tank ids print as six zero-padded digits: 42 gives "000042".
    v << (!tid.isNull() && tid.toDouble() > 0 ? Fmt(tid.toDouble(), QStringLiteral("000000")) : QString());
    const dao::Variant gas = d.value(gases[i]);
    // A gas the dive lacks leaves the line empty, not a lone "%".
    v << (gas.isNull() ? QString() : gas.toDouble() < 21 ? GetText(627) : Text(gas) + QLatin1Char('%'));
    for (int item = 1; item <= 3; ++item)
        v << Global_Functions::CylinderText(d.id, n, item);
    v << pressureText(d.value(starts[i]));
    v << pressureText(d.value(ends[i]));
    const float air = airs[i];
    if (air > 0)
        // Three decimals at most, as the Dive view and the logbook page show it.
        v << (UnitSystem == 1 ? Fmt(air, QStringLiteral("###0.###")) + QStringLiteral(" FT³/Min")
                              : Fmt(Global_Functions::CuFtToLiters(double(air)), QStringLiteral("###0.###")) +
                                    QStringLiteral(" L/Min"));
    else
        v << QString();
    return v;
}

// Labels print first, then values, each starting again from DetailsBlockTop. PText's line feed
// moves currentY down one line per label, so the labels and values line up row by row.
void printSummary()
{
    printer::Surface& p = P();
    DetailsBlockTop = DetailsTableTop;
    p.setCurrentY(DetailsBlockTop);
    for (const int label : kSummaryLabels)
        PText(DetailsLeft, p.currentY(), GetText(label) + QLatin1Char(':'));
    // Two blank lines below the 17 labels mark where the column table starts; DetailsTableTop is
    // moved there for printColumnTitles.
    p.print(QString(), true);
    p.print(QString(), true);
    DetailsTableTop = p.currentY();

    const int tanks = tankColumns();
    const double labelX[3] = {3, 5.5, 8};
    const double valueX[3] = {4, 6.5, 9};
    // Each tank column restarts at DetailsBlockTop so its 8 lines sit beside the summary lines.
    for (int n = 1; n <= tanks; ++n) {
        p.setCurrentY(DetailsBlockTop);
        for (int line = 0; line < 8; ++line) {
            QString label = GetText(kTankLabels[line]);
            // The tank number is added only when there are several tank columns.
            if (line == 0)
                label += tanks == 1 ? QStringLiteral(":") : QStringLiteral(" %1:").arg(n);
            else
                label += QLatin1Char(':');
            PText(labelX[n - 1], p.currentY(), label);
        }
        // DetailsTankBottom is set only on the first tank column; the rules drawn for the third
        // column reuse it.
        if (n == 1) {
            p.print(QString(), true);
            DetailsTankBottom = p.currentY();
            p.line(2.8625, DetailsBlockTop, 2.8625, DetailsTankBottom);
        }
        if (n == 3) {
            p.line(5.375, DetailsBlockTop, 5.375, DetailsTankBottom);
            p.line(7.8625, DetailsBlockTop, 7.8625, DetailsTankBottom);
        }
    }

    // Each value stays left of the rule beside it: a long one prints smaller
    // half a point at a time.
    auto fitted = [](double x, double y, const QString& value, double right) {
        Global_Functions::printFitted(x, y, value, right, Global_Functions::Shrink::HalfPoints);
    };
    // Each value's right limit is the next rule, or DetailsRight for the third tank column, less
    // 0.05.
    const double valueEnd[4] = {2.8625, 5.375, 7.8625, DetailsRight};
    p.setCurrentY(DetailsBlockTop);
    for (const QString& value : summaryValues())
        fitted(1.9, p.currentY(), value, valueEnd[0] - 0.05);
    for (int n = 1; n <= tanks; ++n) {
        p.setCurrentY(DetailsBlockTop);
        for (const QString& value : tankValues(n))
            fitted(valueX[n - 1], p.currentY(), value, valueEnd[n] - 0.05);
    }
}

// Draws the table frame and bold titles and records each column's left x in DetailsColX for
// printSample. Each column ends at the right edge of its widest title line, and the next starts
// 0.075 past the rule drawn there.
void printColumnTitles()
{
    printer::Surface& p = P();
    const Dive& d = dive();
    DetailsBlockTop = DetailsTableTop;
    p.line(DetailsLeft, DetailsTableTop, DetailsRight, DetailsTableTop);
    DetailsRowY = DetailsTableTop;
    p.line(DetailsLeft, DetailsBlockTop, DetailsLeft, DetailsBottom);
    p.line(DetailsLeft, DetailsBottom, DetailsRight, DetailsBottom);
    p.setFontBold(true);
    const double titleY = DetailsRowY + 0.025;
    const double lineHeight = p.textHeight();
    const std::vector<int> columns =
        DetailsColumns(d.model, d.dataType, d.gauge, d.freeDive, DetailsHasTankPressure, DetailsHasTemperature);
    // At least 14 entries, since DetailsColumns returns at most 14 (6 and 8 never both); unused
    // entries stay 0.
    DetailsColX.assign(std::max<size_t>(columns.size(), 14), 0.0f);
    double start = DetailsLeft + 0.075;
    for (size_t k = 0; k < columns.size(); ++k) {
        DetailsColX[k] = float(start);
        const Title t = titleOf(columns[k]);
        p.setCurrentX(start);
        p.setCurrentY(titleY);
        p.print(t.line1, false);
        // print without a line feed leaves currentX at the title's end, which becomes the column's
        // right edge.
        double right = p.currentX();
        if (t.twoLines) {
            const double x1 = p.currentX();
            p.setCurrentX(start);
            p.setCurrentY(titleY + lineHeight);
            p.print(t.line2, false);
            // Takes the wider of the two title lines.
            right = Global_Functions::MaxOfThree(dao::Variant(x1), dao::Variant(p.currentX()), dao::Variant(0));
        }
        // The link's words are longer than its title: the column takes the
        // widest of them too.
        if (columns[k] == 14)
            for (const int text : {388, 380, 633})
                right = std::max(right, start + p.textWidth(GetText(text) + QStringLiteral("  ")));
        // Rules go between columns; the last column's rule is at DetailsRight however wide its
        // titles are.
        if (k + 1 < columns.size()) {
            DetailsHeaderX = right;
            p.line(DetailsHeaderX, DetailsBlockTop, DetailsHeaderX, DetailsBottom);
            start = DetailsHeaderX + 0.075;
        } else {
            p.line(DetailsRight, DetailsBlockTop, DetailsRight, DetailsBottom);
        }
    }
    // Rows start just under the two title lines, even when every title has one line.
    const double y = titleY + 2 * lineHeight;
    p.line(DetailsLeft, y, DetailsRight, y);
    DetailsRowY = y + 0.02;
    p.setFontBold(false);
}

// --- The rows ---

struct RowState {
    // Last sample time; a later sample with a smaller time is dropped.
    double previousTime = 0;
    // Tank in use before a switch, for the switch text; starts at 1.
    long long previousTank = 1;
    // Oxygen percent for the PO2 column, carried over when a sample's tank picks none.
    double gas = 0;
};

// Splits n by 60: 125 gives "2:05".
QString timeOf(long long n)
{
    return Fmt(double(n / 60), QStringLiteral("#0")) + QLatin1Char(':') + Fmt(double(n % 60), QStringLiteral("00"));
}

// Takes the gas of the sample's tank number for dl7, 6979/6866 with tank 1 on (3 tanks) and 6978
// (2 tanks). Free dives of those models get 0, and other dives use FO2. A tank number outside the
// range leaves st.gas as it was.
void selectGas(const dao::Recordset& s, RowState& st)
{
    const Dive& d = dive();
    const dao::Variant tank = s.value(QStringLiteral("TANKNO"));
    const long long n = tank.isNull() ? 0 : tank.toLongLong();
    const auto byTank = [&](int tanks) {
        static const char* const gases[] = {"FO2", "FO2GAS2", "FO2GAS3"};
        if (n >= 1 && n <= tanks)
            st.gas = d.value(gases[n - 1]).toDoubleOr(0);
    };
    if (d.dl7) {
        byTank(3);
    } else if (modelIn(d.model, {6979, 6866}) && d.value("TANK1ON").toDoubleOr(0) != 0) {
        if (d.freeDive)
            st.gas = 0;
        else
            byTank(3);
    } else if (d.model == 6978) {
        if (d.freeDive)
            st.gas = 0;
        else
            byTank(2);
    } else {
        st.gas = d.value("FO2").toDoubleOr(0);
    }
}

// Prints one sample; false when it is left out.
bool printSample(const dao::Recordset& s, RowState& st, const std::vector<int>& columns)
{
    printer::Surface& p = P();
    const Dive& d = dive();
    const bool imperial = UnitSystem == 1;
    // By the column's type: a text another program left in a sample reads as Null.
    const auto v = [&](const char* c) { return RowValues::typed(s, QLatin1String(c)); };

    const dao::Variant btime = v("BTIME");
    // A Null BTIME reuses the previous time for the row's hour, minute and second.
    double t = st.previousTime;
    if (!btime.isNull()) {
        // Whole seconds within 32 bits, as the profile reads them: a time
        // past them is held at the last, never cast out of range.
        t = std::clamp(btime.toDouble(), -2147483648.0, 2147483647.0);
        // Samples going back in time are dropped before any page break or print.
        if (st.previousTime > t)
            return false;
        st.previousTime = t;
    }
    // A full page goes on on the next one once there is a row to go on
    // with: the last row never leaves a page of titles alone.
    if (DetailsRowY > DetailsBottom - 0.125) {
        p.newPage();
        ++DetailsPageNo;
        PrintHeader();
        PrintFooter();
    }
    // 3725 seconds gives h 1, m 2, sec 5.
    const long long whole = (long long)t;
    const long long h = whole / 3600;
    const long long m = (whole % 3600) / 60;
    const long long sec = whole % 60;

    const dao::Variant depth = v("DEPTH");
    const bool switched = v("SWITCHED").toDoubleOr(0) != 0;
    double depthFt = depth.toDoubleOr(0);
    if (!switched)
        depthFt += double(float(v("FO2").toDoubleOr(0) / 16));
    float shown = Global_Functions::ShowDepth(depthFt);
    // A dl7 sample at shown depth 0 on a whole minute is left out.
    if (d.dl7 && shown == 0 && sec == 0 && !depth.isNull())
        return false;
    // The shown depth never exceeds the dive's own maximum depth.
    if (!d.maxDepth.isNull()) {
        const float cap = Global_Functions::ShowDepth(d.maxDepth.toDouble());
        if (shown > cap)
            shown = cap;
    }
    // Must run before the PO2 cell, which reads st.gas.
    selectGas(s, st);

    size_t k = 0;
    // Each cell prints at the next column's x; cells must be emitted once per column, in order.
    const auto cell = [&](const QString& text) {
        PrintDivesListModule::PText(DetailsColX[k], DetailsRowY, text);
        ++k;
    };
    const dao::Variant tank = v("TANKNO");
    const dao::Variant sdepth = v("SDEPTH");
    const dao::Variant ntime = v("NTIME");
    for (const int column : columns) {
        switch (column) {
        case 1:
            if (btime.isNull())
                cell(QString());
            else if (d.freeDive)
                cell(Signed(btime));
            else
                cell(QString::number((h / 10) % 10) + QString::number(h % 10) + QLatin1Char(':') +
                     QString::number(m / 10) + QString::number(m % 10));
            break;
        case 2: {
            // The range test uses the raw depth, but the printed value is the capped shown depth.
            const double ft = depth.toDoubleOr(0);
            if (depth.isNull())
                cell(QString());
            else if (ft < 330 || (ft < 401 && (d.gauge || d.freeDive)))
                cell(imperial ? Fmt(shown, QStringLiteral("##0")) + QStringLiteral(" FT")
                              : Fmt(shown, QStringLiteral("###.0")) + QStringLiteral(" M"));
            else
                cell(imperial ? QStringLiteral("--- FT") : QStringLiteral("--- M"));
            break;
        }
        case 3: cell(Signed(v("TLBG"))); break;
        case 4:
            // Imperial: 66 feet at 32 percent gives 99*32/33/100 = 0.96. Metric: 20 m gives 3*0.32
            // = 0.96. Nothing prints at 20 percent or below.
            if (st.gas > 20 && !depth.isNull()) {
                const double pp = imperial ? (shown + 33) * st.gas / 33 / 100 : (shown / 10 + 1) * st.gas / 100;
                cell(Fmt(pp, QStringLiteral("0.00")) + QLatin1Char('\t'));
            } else {
                cell(QString());
            }
            break;
        case 5: {
            const dao::Variant vari = v("VARI");
            // Only VARI's low four bits feed the ascent rate.
            cell(vari.isNull() || depth.isNull()
                     ? QString()
                     : Global_Functions::AscentRateText(dao::Variant(int(ModelGraphParams[AscentBarSegments])),
                                                        dao::Variant(vari.toLongLong() % 16), dao::Variant(int(UnitSystem)),
                                                        depth));
            break;
        }
        case 6:
        case 8: cell(Signed(tank)); break;
        case 7: {
            const dao::Variant psi = v("NEWSPSI");
            cell(psi.isNull() ? QString()
                              : Fmt(Global_Functions::ShowPressure(psi), QStringLiteral("###0")) +
                                    (imperial ? QStringLiteral(" PSI") : QStringLiteral(" BAR")));
            break;
        }
        case 9: {
            const long long n = tank.toLongLongOr(0);
            const bool on = (n == 1 && d.value("TANK1ON").toDoubleOr(0) != 0) ||
                            (n == 2 && d.value("TANK2ON").toDoubleOr(0) != 0) ||
                            (n == 3 && d.value("TANK3ON").toDoubleOr(0) != 0);
            const dao::Variant atrm = v("ATRM");
            const dao::Variant vari = v("VARI");
            if (!on)
                cell(GetText(633));
            else if (atrm.isNull() || vari.isNull())
                cell(QString());
            else
                cell(timeOf(atrm.toLongLong() + (vari.toLongLong() / 16) * 256));
            break;
        }
        case 10:
            // With SDEPTH 0 the time goes to column 10 and column 11 shows "0:00"; with a stop
            // depth it is the other way round.
            if (sdepth.isNull() || ntime.isNull())
                cell(QString());
            else
                cell(sdepth.toDouble() == 0 ? timeOf(ntime.toLongLong()) : QStringLiteral("0:00"));
            break;
        case 11:
            if (sdepth.isNull() || ntime.isNull())
                cell(QString());
            else
                cell(sdepth.toDouble() == 0 ? QStringLiteral("0:00") : timeOf(ntime.toLongLong()));
            break;
        case 12:
            if (sdepth.isNull())
                cell(QString());
            else if (imperial)
                cell(Text(sdepth) + QStringLiteral(" FT"));
            else
                cell(QString::number(sdepth.toLongLong() * 3 / 10) + QStringLiteral(" M"));
            break;
        case 13: {
            const dao::Variant temp = v("TEMP");
            if (temp.isNull())
                cell(QString());
            else if (imperial)
                cell(Text(temp) + QStringLiteral(" F"));
            else
                cell(Fmt(Global_Functions::FahrenheitToCelsius(temp), QStringLiteral("###.0")) + QStringLiteral(" C"));
            break;
        }
        case 14: cell(GetText(v("LOSTLINK").toDoubleOr(0) != 0 ? 388 : 380)); break;
        default: {
            // Column 15 is last, so it prints at DetailsColX[k] without moving k on.
            QString status;
            const dao::Variant vstatus = v("VSTATUS");
            const uint8_t bits = uint8_t(vstatus.toLongLongOr(0) & 0xFF);
            const double tissueMax = ModelGraphParams[TissueBarSegments];
            // A switch after time 0 names the old and new tank, then remembers the new one; a Null
            // tank keeps the old number.
            if (switched && t > 0) {
                status = GetText(553) + QLatin1Char(' ') + QString::number(st.previousTank) + QLatin1Char(' ') +
                         GetText(554) + QLatin1Char(' ') + Text(tank);
                st.previousTank = tank.toLongLongOr(st.previousTank);
            } else if (d.freeDive && !d.dl7) {
                const dao::Variant tlbg = v("TLBG");
                // Free dives other than dl7 flag a TLBG at or above the model's tissue bar
                // maximum.
                if (!tlbg.isNull() && tissueMax > 0 && tlbg.toDouble() >= tissueMax)
                    status = GetText(601);
            } else if (vstatus.toDoubleOr(0) > 0) {
                status = Global_Functions::GasLabel(bits);
            } else if (sdepth.toDoubleOr(0) > 0) {
                status = GetText(178);
            } else {
                status = Global_Functions::GasLabel(bits);
            }
            PrintDivesListModule::PText(DetailsColX[k], DetailsRowY, status);
            break;
        }
        }
    }

    // The line feed advances currentY; the rule under the row is drawn only when another row still
    // fits, leaving the frame's bottom rule as the last page's line.
    p.print(QString(), true);
    DetailsRowY = p.currentY() + 0.02;
    if (DetailsRowY <= DetailsBottom - 0.125)
        p.line(DetailsLeft, DetailsRowY - 0.02, DetailsRight, DetailsRowY - 0.02);
    return true;
}

} // namespace

// Returns the ordered column numbers for the dive. It always starts with 1 and 2 and ends with 15,
// with at most 14 entries. A normal 6979 dive that is not dl7 gets 1, 2, 3, 4, 5, 6, 7, then 9
// when its O2 class is 2, then 10 to 15.
std::vector<int> DetailsColumns(int32_t model, uint8_t dataType, bool gauge, bool freeDive, bool hasTankPressure,
                                bool hasTemperature)
{
    const bool dl7 = dataType == 8;
    const bool ownTanks = modelIn(model, {6978, 6979, 6866});
    std::vector<int> c{1, 2};
    if (!dl7 && ((freeDive && model != 6776) || (!freeDive && !gauge)))
        c.push_back(3);
    if (!gauge && !freeDive)
        c.push_back(4);
    if (!dl7 && model != 6776 && model != 6777)
        c.push_back(5);
    if (!freeDive && ((dl7 && hasTankPressure) || (!dl7 && ownTanks)))
        c.push_back(!dl7 && model == 6978 ? 8 : 6);
    if (!freeDive && ((dl7 && hasTankPressure) || (!dl7 && modelIn(model, {6979, 6866}))))
        c.push_back(7);
    if (!freeDive && !dl7 && Global_Functions::GetO2Class(dao::Variant(model)) == 2)
        c.push_back(9);
    if (!dl7)
        c.push_back(10);
    if (!dl7 && !freeDive && !gauge)
        c.push_back(11);
    if (dl7 || (!freeDive && !gauge))
        c.push_back(12);
    if (!dl7 || hasTemperature)
        c.push_back(13);
    if (!dl7 && !freeDive && modelIn(model, {6979, 6866}))
        c.push_back(14);
    c.push_back(15);
    return c;
}

// User scale 11 across by 8.5 down in landscape; every x and y in this module uses that scale.
// Also resets the page number and makes the next header print the summary.
void InitPrinter()
{
    printer::Surface& p = P();
    p.setScaleMode(printer::User);
    p.setOrientation(printer::Landscape);
    p.setScaleHeight(8.5);
    p.setScaleWidth(11.0);
    p.setFontName(FontName());
    p.setFontSize(6);
    p.setFontBold(false);
    p.setFontUnderline(false);
    p.setForeColor(0);
    p.setDrawWidth(1);
    p.setCopies(PrintCopies);
    DetailsPageNo = 1;
    DetailsFirstPage = true;
}

// Ends with a line feed, so currentY moves one line down after each call.
void PText(double x, double y, const QString& text)
{
    printer::Surface& p = P();
    p.setCurrentX(float(x));
    p.setCurrentY(float(y));
    p.print(text, true);
}

// Product line at the bottom left, page number at the bottom right, in 6-point type.
void PrintFooter()
{
    printer::Surface& p = P();
    p.setFontSize(6);
    p.setCurrentX(0.375);
    p.setCurrentY(8.25);
    p.print(kProductLine, true);
    p.setCurrentX(10.25);
    p.setCurrentY(8.25);
    p.print(GetText(448) + QLatin1Char(' ') + QString::number(DetailsPageNo), true);
}

// Title and rule, then two blank lines to DetailsTableTop. The summary prints on the first page
// only, and printSummary moves DetailsTableTop below it before the column titles are drawn.
void PrintHeader()
{
    printer::Surface& p = P();
    p.setCurrentX(DetailsLeft);
    p.setCurrentY(DetailsTop);
    p.print(GetText(205), true);
    const double y = p.currentY();
    p.line(DetailsLeft, y, DetailsRight, y);
    p.print(QString(), true);
    p.print(QString(), true);
    DetailsTableTop = p.currentY();
    if (DetailsFirstPage) {
        printSummary();
        DetailsFirstPage = false;
    }
    printColumnTitles();
}

// Order matters: the dive, the dl7 column flags, CurrentDive and graph parameters, then margins,
// all come before the header, which reads them.
void PrintDetails()
{
    printer::Surface& p = P();
    printer::EndDocGuard guard(p);
    // Empties g_dive on every exit, so dive() is never left pointing at a stale dive.
    struct Forget {
        ~Forget() { g_dive.reset(); }
    } forget;
    g_dive = readDive();
    const Dive& d = dive();

    // Tank pressure and temperature columns for dl7 dives appear only when some sample has a
    // positive value; other dives keep both false.
    DetailsHasTankPressure = false;
    DetailsHasTemperature = false;
    if (d.dl7) {
        SqlText = QStringLiteral("Select MAX(NEWSPSI) as MAXTANK, MAX(TEMP) as MAXTEMP from DIVEDETAILS where DIVEID=") +
                  QString::number(d.id);
        WorkRs = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
        if (!WorkRs->eof()) {
            const dao::Variant tank = WorkRs->value(QStringLiteral("MAXTANK"));
            const dao::Variant temp = WorkRs->value(QStringLiteral("MAXTEMP"));
            DetailsHasTankPressure = !tank.isNull() && tank.toDouble() > 0;
            DetailsHasTemperature = !temp.isNull() && temp.toDouble() > 0;
        }
    }
    CurrentDive.CurrentModelID = d.model;
    CurrentDive.AIRCONSUMP = float(d.value("AIRCONSUMP").toDoubleOr(0));
    CurrentDive.AIRCONSUMP2 = float(d.value("AIRCONSUMP2").toDoubleOr(0));
    CurrentDive.AIRCONSUMP3 = float(d.value("AIRCONSUMP3").toDoubleOr(0));
    // Fills ModelGraphParams, which printSample reads for ascent and tissue bar limits.
    Global_Functions::InitModelGraphParams(dao::Variant(d.model));

    // The margins the header, frame and page-break test use; they must be set before InitPrinter
    // and PrintHeader.
    DetailsLeft = 0.375;
    DetailsRight = 10.5;
    DetailsTop = 0.125;
    DetailsBottom = 8.125;
    InitPrinter();
    PrintHeader();
    PrintFooter();

    SqlText = QStringLiteral("Select * from DIVEDETAILS Where DIVEID = ") + QString::number(d.id) +
              QStringLiteral(" order by ORDNO ASC ;");
    WorkRs = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
    dao::Recordset* samples = WorkRs.get();
    if (!samples->eof()) {
        samples->moveFirst();
        // A switch on the first sample is skipped.
        if (samples->value(QStringLiteral("SWITCHED")).toDoubleOr(0) != 0)
            samples->moveNext();
        const std::vector<int> columns =
            DetailsColumns(d.model, d.dataType, d.gauge, d.freeDive, DetailsHasTankPressure, DetailsHasTemperature);
        RowState state;
        // printSample's false result only means the sample was left out; the walk goes on.
        for (; !samples->eof(); samples->moveNext())
            printSample(*samples, state, columns);
    }
    p.endDoc();
}

} // namespace PrintDetailsModule

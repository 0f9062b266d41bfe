/*
 * Prints log book sheets, one form per dive from DIVEDATA, alone on a portrait page or two side by
 * side on a landscape page, with the right form shifted by kRightHalf. PrintLogBook queries the
 * dives and hands them to the form's walk. For each dive printed, fill turns the current row into
 * field texts (Label2) and ticked unit boxes (Opts), looking up names, buddies, cylinders and the
 * running bottom time. printPage then draws each half from the fixed twip tables below. Label2 and
 * Opts hold 26 and 22 slots per half, in the order of kFields and kOpts, and clearPage must run
 * before a page's first half is filled.
 */
#include "printing/LogBookSheets.h"

#include "common/Global_Functions_Print.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "platform/basic/ClampedWhole.h"
#include "platform/printer/Printer.h"
#include "printing/PrintOption.h"
#include "printing/ReportSupport.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <tuple>

using namespace ReportSupport;

namespace {

// Every helper draws through this one surface, so a font, position or draw width set by one stays
// in force for the next; each helper therefore sets what it needs itself.
printer::Surface& P()
{
    return printer::Printer();
}

// Everything below is in twips on the A5 layout (the letter sheet's left half).
constexpr int kRightHalf = 7800;
constexpr int kItemHeight = 255;

// Where a value is written: left edge, baseline top and the width the text is cut to; right aligns
// the text to the field's right edge instead.
struct Field {
    int left, top, width;
    bool right = false;
};
// Slot i of a half's Label2 goes in field i: 0 dive number, 1 date, 2 location, 3 site, 4 buddies,
// 5 and 6 entry and exit time, 8 max depth, 9 bottom time, 11 average depth, 12 and 13
// temperatures, 14 to 22 three slots per tank, 23 visibility, 24 and 25 hours and minutes of the
// total bottom time, the hours right-aligned so they end at the ":" caption.
const Field kFields[26] = {
    {1680, 120, 615},  {3000, 120, 1095},  {1800, 480, 2415},  {1800, 840, 5655},  {1800, 1200, 5655},
    {1200, 1920, 855}, {1200, 2520, 855},  {3120, 1680, 1455}, {3120, 3840, 1095}, {4560, 3840, 1095},
    {5760, 3000, 1335}, {5880, 3840, 1335}, {1560, 3720, 1215}, {1560, 4080, 1215}, {1320, 5400, 735},
    {1320, 5880, 735}, {1320, 6240, 735},  {3600, 5400, 735},  {3600, 5880, 735},  {3600, 6240, 735},
    {5880, 5400, 735}, {5880, 5880, 735},  {5880, 6240, 735},  {6000, 7200, 1215}, {5640, 10200, 975, true},
    {6720, 10200, 495},
};

struct Box {
    const char* caption;
    int left, top;
};
const QString kCubicFeet = QStringLiteral("FT³");
// Slot i of a half's Opts ticks box i: 0 and 1 AM/PM of the entry time, 2 and 3 of the exit time,
// 4 to 7 temperature and depth units, then four per tank from 8 (a null caption prints kCubicFeet,
// then litres, psi, bar), and 20 and 21 the visibility units.
const Box kOpts[22] = {
    {"AM", 2160, 1800}, {"PM", 2160, 2040}, {"AM", 2160, 2400}, {"PM", 2160, 2640}, {"F", 840, 4440},
    {"C", 1560, 4440},  {"FT", 3120, 4440}, {"M", 3720, 4440},  {nullptr, 2160, 5280}, {"L", 2160, 5520},
    {"PSI", 2160, 6000}, {"BAR", 2160, 6240}, {nullptr, 4440, 5280}, {"L", 4440, 5520}, {"PSI", 4440, 6000},
    {"BAR", 4440, 6240}, {nullptr, 6720, 5280}, {"L", 6720, 5520}, {"PSI", 6720, 6000}, {"BAR", 6720, 6240},
    {"FT", 6000, 7560}, {"M", 6600, 7560},
};
// drawHalf always draws these boxes empty; fill ticks none of them.
const Box kChecks[13] = {
    {"Fresh", 840, 7080},  {"Salt", 840, 7440},       {"Shore", 1800, 7080}, {"Boat", 1800, 7440},
    {"Waves", 2760, 7080}, {"Current", 2760, 7440},   {"Surf", 3960, 7080},  {"Surge", 3960, 7440},
    {"Day", 4920, 7080},   {"Night", 4920, 7440},     {"Instructor", 840, 10560},
    {"Dive Master", 2160, 10560}, {"Buddy", 3720, 10560},
};

// A width of 0 prints the caption on one line, shrunk to end before its field; a positive width
// wraps it, and centred centres each wrapped line within that width.
struct Caption {
    const char* text;
    int left, top;
    bool bold = false;
    int width = 0;   // > 0: wrapped within this width
    bool centred = false;
};
const Caption kCaptions[] = {
    {"Dive No.:", 720, 120, true},
    {"Date:", 2400, 120, true},
    {"Location:", 720, 480, true},
    {"Dive Site:", 720, 840, true},
    {"Dive Buddy:", 720, 1200, true},
    {"Time", 840, 1680, true},
    {"In:", 840, 1920},
    {"Out:", 840, 2520},
    {"Prior Surface Interval (hr:min)", 3120, 1920, false, 1575},
    {"Safety Stop (min)", 5760, 3240},
    {"Temperature", 840, 3360, true},
    {"Surface:", 840, 3720},
    {"Water:", 840, 4080},
    {"Max Depth", 3120, 4080},
    {"Bottom Time (min)", 4560, 4080, false, 975},
    {"Average Depth", 5880, 4080},
    {"Tank 1", 840, 5040, true},
    {"Tank 2", 3120, 5040, true},
    {"Tank 3", 5400, 5040, true},
    {"Size:", 840, 5400},
    {"Size:", 3120, 5400},
    {"Size:", 5400, 5400},
    {"Start:", 840, 5880},
    {"Start:", 3120, 5880},
    {"Start:", 5400, 5880},
    {"End:", 840, 6240},
    {"End:", 3120, 6240},
    {"End:", 5400, 6240},
    {"Condition", 840, 6840, true, 4815, true},
    {"Visibility", 6000, 6840, true, 1335, true},
    {"Comments:", 720, 8040, true},
    {"Verification", 840, 9600, true, 4815, true},
    {"Total Bottom Time To Date (hr:min):", 5640, 9600, true, 1695},
    {":", 6600, 10200, false, 135, true},
    {"Certification No.:", 840, 11040},
};

struct Rect {
    int left, top, width, height;
};
// Frames as left, top, width and height; drawHalf draws each as a box.
const Rect kBoxes[] = {
    {720, 1560, 2175, 1575}, {3000, 1560, 4455, 3255}, {720, 3240, 2175, 1575}, {720, 4920, 2175, 1695},
    {3000, 4920, 2175, 1695}, {5280, 4920, 2175, 1695}, {720, 6720, 5055, 1215}, {5880, 6720, 1575, 1215},
    {720, 9480, 4695, 1935}, {5520, 9480, 1935, 1935},
};

struct Rule {
    int x1, x2, y;
};
// Lines from x1 to x2 at height y, under the places where values are written.
const Rule kRules[] = {
    {1680, 2280, 360},  {2880, 3960, 360},   {1800, 7440, 720},  {1800, 7440, 1080}, {1800, 7440, 1440},
    {1200, 2040, 2160}, {1200, 2040, 2760},  {3120, 4560, 1920}, {5760, 7200, 3240}, {1560, 2760, 3960},
    {1560, 2760, 4320}, {3120, 4200, 4080},  {4560, 5640, 4080}, {5880, 7200, 4080}, {1320, 2040, 5640},
    {3600, 4320, 5640}, {5880, 6600, 5640},  {1320, 2040, 6120}, {3600, 4320, 6120}, {5880, 6600, 6120},
    {1320, 2040, 6480}, {3600, 4320, 6480},  {5880, 6600, 6480}, {6000, 7200, 7440}, {1680, 7440, 8280},
    {720, 7440, 8640},  {720, 7440, 9000},   {720, 7440, 9360},  {840, 5280, 10440}, {2040, 5280, 11280},
    {5640, 6600, 10440}, {6720, 7200, 10440},
};

// Drawn as one polyline in double width inside the large frame at 3000,1560.
const QPoint kProfile[] = {{3120, 2400}, {4200, 2400}, {4440, 3720}, {5520, 3720},
                           {5640, 2760}, {7200, 2760}, {7320, 2400}};

constexpr double kFontSize = 8.25;

// Bold captions use a fixed face, plain text FontName(); size, italic and underline are reset each
// time, which also undoes any shrinking left by the previous caption.
void setFont(bool bold)
{
    printer::Surface& p = P();
    p.setFontName(bold ? QStringLiteral("MS Sans Serif") : FontName());
    p.setFontSize(kFontSize);
    p.setFontBold(bold);
    p.setFontItalic(false);
    p.setFontUnderline(false);
}

void textAt(double x, double y, const QString& text)
{
    printer::Surface& p = P();
    p.setCurrentX(x);
    p.setCurrentY(y);
    p.print(text, false);
}

// Lines of the text within the width, broken at blanks; a word wider than the
// width is cut. A line end in the text is a blank like any other: a field has
// one line, and a name pasted with two goes on in it as far as it fits
// rather than start a line of its own over the sheet.
QStringList wrap(const QString& text, double width)
{
    printer::Surface& p = P();
    QStringList lines;
    QString line;
    for (const QString& word : Global_Functions::OneLine(text).split(QLatin1Char(' '))) {
        const QString tried = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // A word is taken even when too wide if the line is still empty, so every line holds at
        // least one word; the truncation below then cuts it to the width.
        if (p.textWidth(tried) <= width || line.isEmpty()) {
            line = tried;
            continue;
        }
        lines << line;
        line = word;
    }
    lines << line;
    // Empty text yields one empty line, which drawHalf reads as nothing to print.
    for (QString& l : lines)
        l.truncate(Global_Functions::FittingLength(l, width));
    return lines;
}

// The minutes past midnight of a stored entry time ("hh:mm"); -1 where the
// dive has none, or none that reads as a time.
int entryMinutes(const dao::Variant& time)
{
    if (time.isNull())
        return -1;
    // "7:05" gives 7 * 60 + 5 = 425; "07:05:00" splits into three parts and gives -1, as "25:00"
    // does.
    const QStringList parts = time.toString().trimmed().split(QLatin1Char(':'));
    bool hourOk = false;
    bool minuteOk = false;
    const int hour = parts.size() == 2 ? parts[0].toInt(&hourOk) : 0;
    const int minute = parts.size() == 2 ? parts[1].toInt(&minuteOk) : 0;
    if (!hourOk || !minuteOk || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return -1;
    return hour * 60 + minute;
}

// The bottom time of the dive and of every dive before it: those of earlier
// days, and those of its own day that began no later (by entry time, then by
// lifetime dive number; a dive with no entry time counts as the day's first).
// A first dive of the day must not read as if the later ones were made.
dao::Variant bottomTimeToDate(const dao::Recordset& sheet)
{
    const dao::Variant date = sheet.value(QStringLiteral("DIVEDATE"));
    if (date.isNull())
        return {};
    // A dive's place in its day; the row's key last, so that of two dives
    // alike in time and number only one counts the other.
    const auto placeOf = [](const dao::Recordset& r) {
        const dao::Variant ltdn = r.value(QStringLiteral("LIFETIMEDIVENO"));
        return std::make_tuple(entryMinutes(r.value(QStringLiteral("DIVETIME"))), ltdn.isNull(), ltdn.toDoubleOr(0),
                               r.value(QStringLiteral("DIVEID")).toLongLong());
    };
    const auto own = placeOf(sheet);
    // The same-day query returns this dive too, but own < own is false, so its key is listed once.
    QStringList counted {QString::number(std::get<3>(own))};
    const auto sameDay =
        Query(QStringLiteral("Select DIVEID, DIVETIME, LIFETIMEDIVENO from DIVEDATA where DIVEDATE = ?"), {date});
    // A dive at 14:00 on a day with dives at 09:30 and 16:00 counts itself and the 09:30 dive,
    // plus every dive of an earlier date.
    for (; !sameDay->eof(); sameDay->moveNext())
        if (const auto other = placeOf(*sameDay); other < own)
            counted << QString::number(std::get<3>(other));
    // The keys are the log's own whole numbers.
    return Lookup(QStringLiteral("Select sum(BTIME) as TOTBTIME from DIVEDATA where DIVEDATE < ? or DIVEID in (%1)")
                      .arg(counted.join(QLatin1Char(','))),
                  {date}, QStringLiteral("TOTBTIME"));
}

// The box is 195 twips square, set 30 below the caption's top so it sits with the text; the tick
// is two strokes and the caption starts 255 to the right, clear of the box.
void drawCheck(int left, int top, const QString& caption, bool ticked)
{
    printer::Surface& p = P();
    const int x = left;
    const int y = top + 30;
    p.line(x, y, x + 195, y + 195, 0, printer::Surface::Shape::Box);
    if (ticked) {
        p.line(x + 40, y + 100, x + 85, y + 155, 0);
        p.line(x + 85, y + 155, x + 160, y + 40, 0);
    }
    setFont(false);
    textAt(left + 255, top, caption);
}

} // namespace

// Both walks call clearPage before filling, so the placeholder texts set here are replaced before
// any page is drawn.
LogBookSheet::LogBookSheet(int halves) : Label2(size_t(26 * halves)), Opts(size_t(22 * halves)), halves_(halves)
{
    for (QString& l : Label2)
        l = QStringLiteral("Label2");
}

LogBookSheet::~LogBookSheet() = default;

// Only for the four model values listed and a dive with a key does the dive's own UNITS setting
// count, passed through FlipUnitCode; otherwise, or with no settings row, the program's UnitSystem
// is used. fill reads 1 as imperial.
uint8_t LogBookSheet::LoadUnitOption(const dao::Variant& diveId, const dao::Variant& modelId)
{
    const double model = modelId.toDoubleOr(0);
    const bool own = model == 6787 || model == 6865 || model == 6978 || model == 6979;
    if (!own || diveId.isNull())
        return UnitSystem;
    const auto rs = Query(QStringLiteral("Select * from DIVE_DC_SETTINGS where DIVEID = ? ;"), {diveId});
    if (rs->eof())
        return UnitSystem;
    return Global_Functions::FlipUnitCode(rs->value(QStringLiteral("UNITS")));
}

// Clears every half at once; Letter_Form calls it only before the left half, so a right half that
// gets no dive prints empty.
void LogBookSheet::clearPage()
{
    std::fill(Label2.begin(), Label2.end(), QString());
    std::fill(Opts.begin(), Opts.end(), false);
}

void LogBookSheet::fill(int half)
{
    // SheetRs must be on the dive's row; only the slots of the given half are written, by index
    // offset 26 * half and 22 * half.
    const dao::Recordset& rs = *SheetRs;
    const auto v = [&](const char* c) { return rs.value(QLatin1String(c)); };
    QString* label = &Label2[size_t(26 * half)];
    std::vector<bool>::iterator opt = Opts.begin() + 22 * half;
    const auto tick = [&](int i) { opt[i] = true; };

    const bool imperial = LoadUnitOption(v("DIVEID"), v("MODELID")) == 1;
    // Imperial ticks F, FT, PSI for each tank and FT for visibility; metric ticks the box after
    // each. These six are ticked whatever the dive holds.
    static const int imperialBoxes[] = {4, 6, 10, 14, 18, 20};
    static const int metricBoxes[] = {5, 7, 11, 15, 19, 21};
    for (int i = 0; i < 6; ++i)
        tick(imperial ? imperialBoxes[i] : metricBoxes[i]);

    label[0] = Text(v("DIVENO"));
    const dao::Variant date = v("DIVEDATE");
    label[1] = date.isNull() ? QString() : Global_Functions::FormatDiveDate(date.toString());

    // Looked up only when the key is positive; a null or zero key leaves the field empty.
    const auto place = [&](const char* key, const QString& sql, const QString& column) -> QString {
        const dao::Variant k = v(key);
        if (k.isNull() || !(k.toDouble() > 0))
            return {};
        return Text(Lookup(sql, {k}, column));
    };
    label[2] = place("LOCID", QStringLiteral("Select * from LOCATIONS Where LOCID= ?"), QStringLiteral("LOCATIONNAME"));
    label[3] = place("SITEID", QStringLiteral("Select * from DIVESITES Where SITEID = ?"), QStringLiteral("DIVESITE"));

    QStringList buddies;
    const auto people = Query(
        QStringLiteral("Select * from BUDDIES,USERINFO where USERTYPE=4 and BUDDYID=USERID and DIVEID = ?"), {v("DIVEID")});
    for (; !people->eof(); people->moveNext())
        buddies << Text(people->value(QStringLiteral("NAME")));
    label[4] = buddies.join(QStringLiteral(", "));

    const dao::Variant time = v("DIVETIME");
    const dao::Variant btime = v("BTIME");
    // The first five characters of the 12-hour text give hh:mm; an AM time ticks box am and any
    // other ticks am + 1, so entry uses 0/1 and exit 2/3.
    const auto clock = [&](const QString& time24, int field, int am) {
        const QString t12 = Global_Functions::To12Hour(time24);
        label[field] = t12.left(5);
        tick(t12.endsWith(QLatin1String("AM")) ? am : am + 1);
    };
    // The exit time is the entry time plus the bottom time in minutes: 10:50 with 45 gives 11:35.
    if (!time.isNull()) {
        clock(time.toString(), 5, 0);
        // A bottom time of text or bytes gives no exit time.
        if (btime.isNumber())
            clock(Global_Functions::AddMinutes(time.toString(), basic::clampedWhole<int32_t>(btime.toDouble())), 6, 2);
    }

    // A value of zero or below, or null, leaves the field blank; a metric sheet passes it through
    // FahrenheitToCelsius first.
    const auto temperature = [&](const dao::Variant& f) -> QString {
        if (f.isNull() || !(f.toDouble() > 0))
            return {};
        return imperial ? Fmt(f.toDouble(), QStringLiteral("##0"))
                        : Fmt(Global_Functions::FahrenheitToCelsius(f), QStringLiteral("##0"));
    };
    label[12] = temperature(v("SURFACE"));
    label[13] = temperature(v("TEMP"));
    label[7] = Text(v("STIME"));
    const dao::Variant mdepth = v("MDEPTH");
    const dao::Variant tdepth = v("TDEPTH");
    // TDEPTH adds in sixteenths: MDEPTH 60 and TDEPTH 8 give 60.5 before formatting, and a metric
    // sheet converts that through FeetToMeters with one decimal.
    if (!mdepth.isNull() && !tdepth.isNull()) {
        const double d = mdepth.toDouble() + tdepth.toDouble() / 16;
        label[8] = imperial ? Fmt(d, QStringLiteral("###0"))
                            : Fmt(Global_Functions::FeetToMeters(d), QStringLiteral("##0.#"));
    }
    label[9] = Text(btime);
    const dao::Variant avg = v("AVGDEPTH");
    if (!avg.isNull())
        label[11] = imperial ? Fmt(avg.toDouble(), QStringLiteral("##0.#"))
                             : Fmt(Global_Functions::FeetToMeters(avg), QStringLiteral("##0.#"));

    const auto pressure = [&](const dao::Variant& psi) -> QString {
        if (psi.isNull() || !(psi.toDouble() > 0))
            return {};
        return imperial ? Fmt(psi.toDouble(), QStringLiteral("###0"))
                        : Fmt(Global_Functions::PsiToBar(psi), QStringLiteral("###0"));
    };
    static const char* const starts[] = {"SPSI", "SPSI2", "SPSI3"};
    static const char* const ends[] = {"EPSI", "EPSI2", "EPSI3"};
    // Tank n joins through column CYL1 to CYL3; its size and unit box are set only when a row is
    // found, e.g. tank 2 ticks box 12 for UNITS 1 and box 13 otherwise, while the pressures come
    // from the dive row in any case.
    for (int n = 0; n < 3; ++n) {
        const auto cylinder =
            Query(QStringLiteral("Select * from CYLINDER_SOURCES,DIVE_CYLINDERS where ID=CYL%1 and DIVEID= ?").arg(n + 1),
                  {v("DIVEID")});
        if (!cylinder->eof()) {
            label[14 + 3 * n] = Text(cylinder->value(QStringLiteral("SIZE")));
            tick(cylinder->value(QStringLiteral("UNITS")).toDoubleOr(0) == 1 ? 8 + 4 * n : 9 + 4 * n);
        }
        label[15 + 3 * n] = pressure(v(starts[n]));
        label[16 + 3 * n] = pressure(v(ends[n]));
    }
    const dao::Variant visibility = v("VISIBILITY");
    if (!visibility.isNull() && visibility.toDouble() > 0)
        label[23] = imperial ? Fmt(visibility.toDouble(), QStringLiteral("###0"))
                             : Fmt(Global_Functions::FeetToMeters(visibility), QStringLiteral("###0"));

    // The sum is in minutes: 135 prints as "2" and "15", 65 as "1" and "05".
    const dao::Variant total = bottomTimeToDate(rs);
    if (!total.isNull()) {
        const long long t = total.toLongLong();
        label[24] = QString::number(t / 60);
        label[25] = Fmt(double(t % 60), QStringLiteral("00"));
    }
}

// The right half shifts every x by kRightHalf; y stays, so both forms share one layout.
void LogBookSheet::drawHalf(int half)
{
    printer::Surface& p = P();
    const int dx = half * kRightHalf;
    p.setDrawWidth(1);
    for (const Rect& r : kBoxes)
        p.line(r.left + dx, r.top, r.left + r.width + dx, r.top + r.height, 0, printer::Surface::Shape::Box);
    for (const Rule& r : kRules)
        p.line(r.x1 + dx, r.y, r.x2 + dx, r.y, 0);
    // The polyline alone is drawn at width 2; width 1 is restored for the check boxes drawn after
    // it.
    p.setDrawWidth(2);
    QPolygonF profile;
    for (const QPoint& pt : kProfile)
        profile << QPointF(pt.x() + dx, pt.y());
    p.polyline(profile, 0);
    p.setDrawWidth(1);

    for (const Caption& c : kCaptions) {
        setFont(c.bold);
        const QString text = QString::fromUtf8(c.text);
        if (c.width == 0) {
            // A caption ends before the value printed beside it: in a wider
            // font than the sheet was drawn for it prints smaller.
            int room = 0;
            // room is the distance to the nearest field to the right on the same top: "Dive No.:"
            // at 720 with a field at 1680 gives 960, so the text shrinks in 0.25 steps until it is
            // at most 900 twips wide or the size reaches 5.
            for (const Field& f : kFields)
                if (f.top == c.top && f.left > c.left && (room == 0 || f.left - c.left < room))
                    room = f.left - c.left;
            if (room > 0)
                while (p.textWidth(text) > room - 60 && p.font().size > 5)
                    p.setFontSize(std::max(5.0, p.font().size - 0.25));
            textAt(c.left + dx, c.top, text);
            continue;
        }
        // Wrapped lines step down by the surface's text height; a centred line starts at left plus
        // half the width left over.
        double y = c.top;
        for (const QString& line : wrap(text, c.width)) {
            const double x = c.centred ? c.left + (c.width - p.textWidth(line)) / 2 : c.left;
            textAt(x + dx, y, line);
            y += p.textHeight();
        }
    }
    for (const Box& b : kChecks)
        drawCheck(b.left + dx, b.top, QString::fromLatin1(b.caption), false);
    for (size_t i = 0; i < 22; ++i) {
        const Box& b = kOpts[i];
        drawCheck(b.left + dx, b.top, b.caption ? QString::fromLatin1(b.caption) : kCubicFeet,
                  Opts[size_t(22 * half) + i]);
    }

    setFont(false);
    for (size_t i = 0; i < 26; ++i) {
        const Field& f = kFields[i];
        // Only the first wrapped line is printed, so a long buddy list is cut at the field's
        // width.
        const QString text = wrap(Label2[size_t(26 * half) + i], f.width).value(0);
        if (text.isEmpty())
            continue;
        const double x = f.right ? f.left + f.width - p.textWidth(text) : f.left;
        textAt(x + dx, f.top, text);
    }
}

void LogBookSheet::printPage()
{
    printer::Surface& p = P();
    // Every page but the first starts with newPage; pages_ counts the pages printed.
    if (pages_ > 0)
        p.newPage();
    for (int half = 0; half < halves_; ++half)
        drawHalf(half);
    ++pages_;
}

void LogBookSheet::PrintLogBook()
{
    printer::Surface& p = P();
    printer::EndDocGuard guard(p);
    pages_ = 0;
    // Twips, so the coordinate tables above are in the surface's units.
    p.setScaleMode(printer::Twips);
    p.setForeColor(0);
    p.setDrawStyle(printer::Solid);
    // With both bounds positive the query itself limits the dives; otherwise all dives are read in
    // number order and Selection decides which print.
    if (LtdnFrom > 0 && LtdnTo > 0) {
        SheetRs = Query(QStringLiteral("Select * from DIVEDATA where LIFETIMEDIVENO>= ? and LIFETIMEDIVENO<= ? order by "
                                       "LIFETIMEDIVENO"),
                        {dao::Variant(LtdnFrom), dao::Variant(LtdnTo)});
    } else {
        SheetRs = Query(QStringLiteral("Select * from DIVEDATA order by LIFETIMEDIVENO"));
    }
    walk();
    // The recordset is released before the document ends.
    SheetRs.reset();
    p.endDoc();
}

namespace {

// Whether the current row is one of the selected dives.
class Selection {
public:
    Selection()
    {
        // List mode when the bounds are not both positive yet one is nonzero; both zero prints
        // every dive.
        list_ = !(LtdnFrom > 0 && LtdnTo > 0) && (LtdnFrom != 0 || LtdnTo != 0);
        // Slot 0 of LtdnList is skipped and the count is capped at size - 1, so the loop stays
        // inside the list; a zero or negative count leaves the set empty and list mode prints
        // nothing.
        const int32_t count = std::min<int32_t>(LtdnCount, int32_t(LtdnList.size()) - 1);
        for (int32_t i = 1; i <= count; ++i)
            numbers_.insert(LtdnList[size_t(i)]);
    }
    bool prints(const dao::Recordset& rs) const
    {
        if (!list_)
            return true;
        const dao::Variant n = rs.value(QStringLiteral("LIFETIMEDIVENO"));
        // A row whose LIFETIMEDIVENO is not a number never prints in list mode.
        return n.isNumber() && numbers_.contains(basic::clampedWhole<int32_t>(n.toDouble()));
    }

private:
    bool list_ = false;
    QSet<int32_t> numbers_;
};

} // namespace

A5_Form::A5_Form() : LogBookSheet(1) {}

// One dive per page: clear, fill the only half, print.
void A5_Form::PrintMe()
{
    clearPage();
    fill(0);
    printPage();
}

void A5_Form::walk()
{
    const Selection selection;
    for (; !SheetRs->eof(); SheetRs->moveNext()) {
        if (selection.prints(*SheetRs))
            PrintMe();
    }
}

Letter_Form::Letter_Form() : LogBookSheet(2) {}

// A left dive clears the page and fills half 0; a right dive fills half 1 and prints the pair.
void Letter_Form::PrintMe(const bool& LeftHalf)
{
    if (LeftHalf) {
        clearPage();
        fill(0);
    } else {
        fill(1);
        printPage();
    }
}

void Letter_Form::walk()
{
    const Selection selection;
    bool LeftHalf = true;
    for (; !SheetRs->eof(); SheetRs->moveNext()) {
        if (!selection.prints(*SheetRs))
            continue;
        PrintMe(LeftHalf);
        LeftHalf = !LeftHalf;
    }
    // With an odd count the last dive's page is still owed: three dives give dives 1 and 2 on page
    // 1, then dive 3 beside an empty form; with no dives nothing prints.
    if (!LeftHalf)
        printPage();
}

namespace LogBookSheets {

void PrintSheets(int orientation, int copies)
{
    printer::Surface& p = P();
    p.setOrientation(orientation);
    p.setCopies(copies);
    PrintCopies = 0;
    // The orientation is read back from the surface after setting it: portrait gives one A5 form
    // per page, anything else two per letter page.
    if (p.orientation() == printer::Portrait) {
        A5_Form form;
        form.PrintLogBook();
    } else {
        Letter_Form form;
        form.PrintLogBook();
    }
}

} // namespace LogBookSheets

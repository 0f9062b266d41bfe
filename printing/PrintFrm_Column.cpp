// Page 1's columns: the summary with the tanks, the gear and accessories on
// the right, the dive computer's settings on the left. Each column prints
// its labels, then goes back up and prints its values line for line, so
// every row takes exactly one line in both passes, whatever its value.
#include "common/Global_Functions_Cylinders.h"
#include "common/Global_Functions_GasSwitch.h"
#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_Print.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/RowValues.h"
#include "platform/basic/ClampedWhole.h"
#include "printing/PrintFrm.h"
#include "printing/PrintFrm_Values.h"
#include "shell/ShellState.h"

#include <QStringList>

#include <limits>

using Global_Functions::GetText;
using namespace printvalues;

namespace {

constexpr double kLabelX = 4.75;
constexpr double kValueX = 6.5;
constexpr double kColumnEnd = 8.0;
// Nothing of page 1's columns goes below this: the footer stands under it.
constexpr double kPageEnd = 10.375;

QString label(int number)
{
    return GetText(number) + QLatin1Char(':');
}

// A value of the right-hand column on its label's line. One too wide for the
// column (a long name of the diver, a site, a piece of gear) is printed
// smaller, and cut with an ellipsis only when even that does not fit: run on,
// it would pass the column's rule and the paper's edge. Its line stays one
// line of the column's own size, so the values below keep to their labels.
void printValue(double y, const QString& text)
{
    Global_Functions::printFitted(kValueX, y, text, kColumnEnd, Global_Functions::Shrink::ToFit);
}

// Tank rows of the dive: 0, 1 or 3 tanks.
int tankCount(int32_t model, uint8_t dataType, bool gauge, bool free)
{
    if (dataType == 0 || free)
        return 0;
    if ((model == 6866 || model == 6979 || dataType == 8) && !gauge)
        return 3;
    return 1;
}

// The model's name in the log's list; text 633 when the list lacks it, ""
// when its name is empty.
QString modelName(int32_t model)
{
    auto rs = openLog().openRecordset(QStringLiteral("Select MODELNAME from DC_PROPERTIES where MODELID = ?"),
                                      {dao::Variant(model)});
    return rs->eof() ? GetText(633) : RowValues::text(*rs, QStringLiteral("MODELNAME"));
}

// A setting's value as a column stores it, and settings printed by their
// name; a Null prints nothing.
QString stored(const dao::Variant& v, const QString& suffix = QString())
{
    return v.isNull() ? QString() : plain(v) + suffix;
}

} // namespace

void PrintFrm::printSummary()
{
    printer::Surface& p = printer::Printer();
    const Dive& d = dive_;

    p.setFontSize(8);
    p.setDrawWidth(1);
    p.setCurrentX(kLabelX);
    p.setCurrentY(0.25);
    p.setForeColor(0);
    p.setFontBold(true);
    p.print(basic::UCase(GetText(200)), true);
    p.setFontBold(false);
    const double y = p.currentY();
    p.line(kLabelX, y, kColumnEnd, y, 0);
    endLine();
    SavedPos[2] = p.currentY();

    // Labels, the tank labels and the last three rows included.
    auto lbl = [&](const QString& text) {
        PText(kLabelX, p.currentY(), text);
    };
    for (int n : {226, 451, 316, 376, 204, 452, 382, 217})
        lbl(label(n));
    lbl(QString());
    lbl(label(667));
    lbl(label(479));
    lbl(label(397));
    if (d.isFree)
        lbl(label(125));
    for (int n : {407, 216, 398, 399})
        lbl(label(n));
    lbl(QString());
    const int tanks = tankCount(d.modelId, d.dataType, d.isGauge, d.isFree);
    for (int t = 1; t <= tanks; ++t) {
        lbl(GetText(628) + (tanks == 3 ? QStringLiteral(" %1:").arg(t) : QStringLiteral(":")));
        for (int n : {712, 699, 171, 610, 536, 249, 625, 125, 632})
            lbl(label(n));
        if (t < tanks)
            lbl(QString());
    }
    if (tanks > 0) {
        if (tanks == 1)
            lbl(QString());
        lbl(QString());
    }
    for (int n : {212, 218, 203})
        lbl(label(n));

    // Values, rows 1 to 16 and the empty line after them.
    p.setCurrentY(SavedPos[2]);
    auto val = [&](const QString& text) {
        printValue(p.currentY(), text);
    };
    val(OwnerName);
    // A dive without a serial number (one entered by hand) names no number.
    val(above(d.col("MODELSERNO"), 0)
            ? modelName(d.modelId) + QStringLiteral(", S/N: ") + signedText(d.col("MODELSERNO"))
            : modelName(d.modelId));
    QString firmware;
    // A revision of blanks is none: no lone ".00" of the minor number.
    if (d.dataType != 8 && !d.text("FIRMWAREREV").trimmed().isEmpty()) {
        firmware = d.text("FIRMWAREREV");
        if (d.modelId == 6866 || d.modelId == 6979)
            firmware += QLatin1Char('.') + fmt(double(intDiv(orZero(d.col("CUSTDATA2")), 256)), "00");
        if (firmware == QLatin1String("XX"))
            firmware.clear();
    }
    val(firmware);
    val(signedText(d.col("LIFETIMEDIVENO")));
    const QString date = d.text("DIVEDATE");
    const QString time = d.text("DIVETIME");
    val((date.isEmpty() ? QString() : Global_Functions::FormatDiveDate(date)) + QStringLiteral(", ")
        + (HourFormat == 1 && !time.isEmpty() ? Global_Functions::To12Hour(time) : time));
    val(signedText(d.col("DIVENO")));
    val(Global_Functions::GetLocationName(d.col("LOCID")));
    val(Global_Functions::GetDiveSiteName(d.col("SITEID")));
    val(QString());

    // Bottom time: a downloaded free dive in seconds.
    const dao::Variant btime = d.col("BTIME");
    if ((d.wholeType & 1) != 0 && d.isFree) {
        const auto b = number(btime);
        const auto s = number(d.col("CUSTDATA3"));
        val((b && s ? plain(*b * 60 + *s) : QString()) + QLatin1Char(' ') + GetText(749));
    } else {
        val(plain(btime) + QStringLiteral("  min."));
    }
    val(d.text("STIME"));
    const bool metric = UnitSystem != 1;
    const auto maxFt = number(d.maxDepth);
    const QString dashes = metric ? QStringLiteral("--- M") : QStringLiteral("--- FT");
    if (maxFt && (*maxFt < 330 || ((d.isGauge || d.isFree) && *maxFt < 401)))
        val(metric ? fmt(Global_Functions::FeetToMeters(*maxFt), "##0.0") + QStringLiteral(" M")
                   : fmt(*maxFt, "##0.0") + QStringLiteral(" FT"));
    else
        val(dashes);
    if (d.isFree) {
        const auto avg = number(d.col("AVGDEPTH"));
        if (avg && *avg < 401)
            val(metric ? fmt(Global_Functions::FeetToMeters(*avg), "##0.0#") + QStringLiteral(" M")
                       : fmt(*avg, "##0.0") + QStringLiteral(" FT"));
        else
            val(dashes);
    }
    const dao::Variant temp = d.col("TEMP");
    // A temperature the dive lacks leaves the line empty, not a lone unit.
    if (!number(temp))
        val(QString());
    else if (!metric)
        val(plain(temp) + QStringLiteral(" F"));
    else
        val(fmt(Global_Functions::FahrenheitToCelsius(*number(temp)), "###.#") + QStringLiteral(" C"));
    if (d.dataType == 8) {
        const dao::Variant kind = d.col("PSIGROUPIN");
        const dao::Variant unit = d.col("PSIGROUPOUT");
        val(kind.isNull() || unit.isNull() ? QString() : Global_Functions::DurationText(kind, unit, d.col("N1")));
        val(QString());
        val(QString());
    } else {
        val(Global_Functions::SettingText(d.col("SNAPSHOT"), dao::Variant(d.modelId)));
        val(fmt(MaxTlbg, "#0"));
        val(fmt(MaxO2bg, "#0"));
    }
    val(QString());
}

void PrintFrm::printTanks()
{
    printer::Surface& p = printer::Printer();
    const Dive& d = dive_;
    const int tanks = tankCount(d.modelId, d.dataType, d.isGauge, d.isFree);
    if (tanks == 0)
        return;
    const bool metric = UnitSystem != 1;
    auto val = [&](const QString& text) {
        printValue(p.currentY(), text);
    };
    auto pressure = [&](const dao::Variant& v) {
        if (!above(v, 0))
            return metric ? QStringLiteral("0 BAR") : QStringLiteral("0 PSI");
        return metric ? fmt(Global_Functions::PsiToBar(*number(v)), "#####.0") + QStringLiteral(" BAR")
                      : plain(v) + QStringLiteral(" PSI");
    };
    const char* tid[] = {"TID1", "TID2", "TID3"};
    const char* on[] = {"TANK1ON", "TANK2ON", "TANK3ON"};
    const char* gas[] = {"FO2", "FO2GAS2", "FO2GAS3"};
    const char* start[] = {"SPSI", "SPSI2", "SPSI3"};
    const char* end[] = {"EPSI", "EPSI2", "EPSI3"};
    const char* time[] = {"BTIME1", "BTIME2", "BTIME3"};
    const char* avg[] = {"AVGDEPTH1", "AVGDEPTH2", "AVGDEPTH3"};
    const char* sac[] = {"AIRCONSUMP", "AIRCONSUMP2", "AIRCONSUMP3"};
    for (int t = 0; t < tanks; ++t) {
        if (d.dataType == 8) {
            val(QString());
        } else {
            const dao::Variant id = d.col(tid[t]);
            const QString state = QLatin1Char('(') + TankONOFF(d.col(on[t])) + QLatin1Char(')');
            val(above(id, 0) ? fmt(*number(id), "000000") + state : state);
        }
        const dao::Variant fo2 = d.col(gas[t]);
        // A gas the dive lacks leaves the line empty, not a lone "%".
        if (fo2.isNull())
            val(QString());
        else if (orZero(fo2) < 21)
            val(GetText(627));
        else
            val(plain(fo2) + QLatin1Char('%'));
        for (int kind = 1; kind <= 3; ++kind)
            val(Global_Functions::CylinderText(d.diveId, t + 1, kind));
        val(pressure(d.col(start[t])));
        val(pressure(d.col(end[t])));
        // A figure the dive does not have leaves its line empty, not a
        // lone unit.
        const auto seconds = number(d.col(time[t]));
        val(seconds ? fmt(*seconds / 60, "###0.##") + QLatin1Char(' ') + GetText(409) : QString());
        const auto depth = number(d.col(avg[t]));
        if (!depth)
            val(QString());
        else if (metric)
            val(fmt(Global_Functions::FeetToMeters(*depth), "##0.##") + QStringLiteral(" M"));
        else
            val(fmt(*depth, "##0.##") + QStringLiteral(" FT"));
        const auto sacValue = number(d.col(sac[t]));
        const float use = float(sacValue.value_or(0));
        // Every tank as the Dive view shows it: three decimals at most.
        if (!sacValue)
            val(QString());
        else if (metric)
            val(fmt(Global_Functions::CuFtToLiters(double(use)), "###0.###") + QStringLiteral(" L/Min"));
        else
            val(fmt(use, "###0.###") + QStringLiteral(" FT\u00B3/Min"));
        if (t + 1 < tanks)
            endLine();
    }
    if (tanks == 1)
        endLine();
    endLine();
}

void PrintFrm::printSummaryEnd()
{
    printer::Surface& p = printer::Printer();
    const Dive& d = dive_;
    auto val = [&](const QString& text) {
        printValue(p.currentY(), text);
    };
    val(GetText(d.isGauge ? 330 : !d.isFree ? 631 : 323));
    // The printed dive's own flags; a value the editor never stores prints nothing.
    const auto deco = number(d.col("DECOMDIVE"));
    const auto viol = number(d.col("VIOLATION"));
    auto bit = [](const std::optional<double>& v) {
        return v && (*v == 0 || *v == 1);
    };
    if (bit(deco) && bit(viol))
        val(GetText(*deco == 0 ? (*viol == 0 ? 424 : 425) : (*viol == 0 ? 178 : 179)));
    else
        val(QString());
    int kind = 454;
    if (d.dataType == 0)
        kind = 390;
    else if (d.dataType == 8)
        kind = 791;
    else if (d.dataType == 1)
        kind = 451;
    val(GetText(kind));
    endLine();
    endLine();
}

void PrintFrm::printGear()
{
    printer::Surface& p = printer::Printer();
    const Dive& d = dive_;

    // Labels, and the values of rows 1 to 15; rows 2 to 15 have none
    // without a gear set.
    gearRows_.clear();
    for (int n : {414, 609, 354, 446, 493, 696, 697, 331, 546, 698, 336, 343, 394, 534, 315})
        gearRows_.push_back({label(n), std::nullopt});
    const dao::Variant gear = d.col("GEAR");
    gearRows_[0].value = d.text("GEAR");
    if (!gear.isNull() && basic::UCase(gear.toString()) != QLatin1String("NONE")) {
        const bool metric = UnitSystem != 1;
        size_t row = 1;
        for (const char* c : {"BELTWEIGHT", "INTWEIGHT", "OTHERWEIGHT"}) {
            const dao::Variant w = d.col(c);
            if (!above(w, 0))
                gearRows_[row++].value = QString();
            else if (metric)
                gearRows_[row++].value = fmt(Global_Functions::LbToKg(*number(w)), "###0.0") + QStringLiteral(" KG");
            else
                gearRows_[row++].value = fmt(*number(w), "###0.0") + QStringLiteral(" LBS");
        }
        for (const char* c :
             {"REGULATOR", "AIRSOURCE", "BC", "GAUGES", "SUIT", "BOOTS", "GLOVES", "HOOD", "MASK", "SNORKEL", "FINS"}) {
            const QString item = d.text(c);
            gearRows_[row++].value = basic::UCase(item) == QLatin1String("NONE") ? QString() : item;
        }
    }
    GearResume = 0;
    GearHeadingPrinted = false;
    AccessoriesResume = 0;
    AccessoriesUsed = 0;

    // The heading with its rule and empty line, and a row under them, stand
    // above the page's end; otherwise the block starts the next page's
    // right-hand column. A taller font than the column was laid out for
    // needs this: the summary and the tanks take most of the page.
    size_t fit = 0;
    if (p.currentY() + 3 * p.textHeight() <= kPageEnd) {
        GearHeadingPrinted = true;
        p.setFontBold(true);
        PText(kLabelX, p.currentY(), basic::UCase(GetText(334)));
        p.setFontBold(false);
        const double y = p.currentY();
        p.line(kLabelX, y, kColumnEnd, y, 0);
        endLine();
        fit = printGearRows(0, kPageEnd);
    }

    AccessoriesHeadingPrinted = false;
    // The heading and a line of names must stand above the page's end;
    // otherwise the block starts the next page's right-hand column, after
    // the gear rows that go on there.
    const bool headingFits = fit == gearRows_.size() && p.currentY() + 2 * p.textHeight() <= kPageEnd;
    if (headingFits) {
        p.setFontUnderline(true);
        PText(kLabelX, p.currentY(), label(101));
        p.setFontUnderline(false);
    }
    SavedPos[2] = p.currentY();

    SqlText = QStringLiteral("Select DISTINCT(ACCESSORYDATA.ACCESSORY) as NAME from ACCESSORYDATA, ACCESSORY "
                             "where ACCESSORY.DIVEID = ")
        + QString::number(d.diveId)
        + QStringLiteral(" AND ACCESSORY.ACCESSORYID = ACCESSORYDATA.ID ORDER BY ACCESSORYDATA.ACCESSORY ;");
    WorkRs = openLog().openRecordset(SqlText);
    QStringList names;
    for (dao::Recordset& rs = *WorkRs; !rs.eof(); rs.moveNext())
        names << RowValues::text(rs, QStringLiteral("NAME"));
    Txt = names.join(QStringLiteral(", "));
    accessoryNames_ = Txt;

    if (fit < gearRows_.size())
        GearResume = int32_t(fit) + 1;
    if (!headingFits) {
        AccessoriesResume = 1;
        RightY = p.currentY();
        return;
    }
    AccessoriesHeadingPrinted = true;
    flowAccessories(1);
    RightY = p.currentY();
}

size_t PrintFrm::printGearRows(size_t from, double end)
{
    printer::Surface& p = printer::Printer();
    RightY = p.currentY();
    // The labels of the rows with room above the end.
    size_t to = from;
    for (; to < gearRows_.size() && p.currentY() + p.textHeight() <= end; ++to)
        PText(kLabelX, p.currentY(), gearRows_[to].label);
    SavedPos[0] = p.currentY();

    // Their values, line for line.
    p.setCurrentY(RightY);
    for (size_t row = from; row < to; ++row)
        if (gearRows_[row].value)
            printValue(p.currentY(), *gearRows_[row].value);

    // One empty line below the last label, whatever the values printed.
    p.setCurrentY(SavedPos[0]);
    endLine();
    return to;
}

void PrintFrm::printGearRest()
{
    printer::Surface& p = printer::Printer();
    p.setCurrentY(RightY);
    p.setFontBold(true);
    PText(kLabelX, p.currentY(), basic::UCase(GetText(334)));
    p.setFontBold(false);
    const double y = p.currentY();
    p.line(kLabelX, y, kColumnEnd, y, 0);
    // Taken up from the page before, the block says so where its empty
    // line stands.
    if (GearHeadingPrinted) {
        p.setFontItalic(true);
        PText(kLabelX, p.currentY(), GetText(714));
        p.setFontItalic(false);
    } else {
        endLine();
    }
    // A column from the top of the page holds the rest whatever the font:
    // its 9.9 inches are the block's 18 lines at up to 0.55 inch a line.
    printGearRows(size_t(GearResume - 1), std::numeric_limits<double>::infinity());
    GearResume = 0;
    RightY = p.currentY();
}

void PrintFrm::flowAccessories(int32_t start)
{
    printer::Surface& p = printer::Printer();
    p.setCurrentX(kLabelX);
    const double budget = 1.0 - AccessoriesUsed;
    const double first = p.currentY();
    const auto n = int32_t(Txt.size());
    for (int32_t i = start - 1; i < n; ++i) {
        const QChar c = Txt.at(i);
        const LineEnd lineEnd = lineEndAt(Txt, i);
        // A line that would pass the page's end goes on at the top of the
        // next page's right-hand column.
        if (p.currentX() == kLabelX && lineEnd != LineEnd::PartOfPair && p.currentY() + p.textHeight() > kPageEnd) {
            AccessoriesResume = i + 1;
            AccessoriesUsed += p.currentY() - first;
            return;
        }
        if (p.currentX() < kColumnEnd) {
            if (lineEnd == LineEnd::Ends) {
                endLine();
                p.setCurrentX(kLabelX);
            } else if (lineEnd == LineEnd::None) {
                p.print(QString(c), false);
            }
        } else {
            if (c != u' ' && c != u'\b' && c != u'\n' && c != u'\r')
                p.print(QString(c) + QLatin1Char('-'), true);
            else
                endLine();
            p.setCurrentX(kLabelX);
        }
        if (p.currentY() > first + budget)
            break;
    }
    endLine();
    endLine();
}

void PrintFrm::printAccessoriesRest()
{
    printer::Surface& p = printer::Printer();
    p.setCurrentY(RightY);
    p.setFontUnderline(true);
    PText(kLabelX, p.currentY(), label(101));
    p.setFontUnderline(false);
    if (AccessoriesHeadingPrinted) {
        p.setFontItalic(true);
        PText(kLabelX, p.currentY(), GetText(714));
        p.setFontItalic(false);
    }
    Txt = accessoryNames_;
    const int32_t start = AccessoriesResume;
    AccessoriesResume = 0;
    flowAccessories(start);
    RightY = p.currentY();
}

void PrintFrm::printSettings()
{
    printer::Surface& p = printer::Printer();
    const Dive& d = dive_;
    SqlText = QStringLiteral("Select * from DIVE_DC_SETTINGS where DIVEID = ") + QString::number(d.diveId)
        + QStringLiteral(" ;");
    dao::RecordsetPtr settings = openLog().openRecordset(SqlText);
    if (settings->eof())
        return;
    if (!d.isFree && !d.isNormal && !d.isGauge)
        return;
    auto col = [&](const char* c) {
        return RowValues::typed(*settings, QString::fromLatin1(c));
    };
    const dao::Variant units = col("UNITS");
    // Only a stored 0 is the imperial code.
    const bool imperial = number(units) && *number(units) == 0;
    auto coded = [&](const char* name, const char* column) {
        const dao::Variant v = col(column);
        return v.isNull() ? QString() : Global_Functions::DCSettingText(QString::fromLatin1(name), v, units);
    };
    auto codedAs = [&](const char* name) {
        return coded(name, name);
    };

    // Rows: label text (empty for a blank row), heading, value.
    struct Row {
        QString label;
        bool heading = false;
        QString value;
    };
    std::vector<Row> rows;
    auto add = [&](int number, const char* suffix, const QString& value) {
        rows.push_back({GetText(number) + QLatin1String(suffix), false, value});
    };
    auto blank = [&] {
        rows.push_back({});
    };
    auto heading = [&](int number) {
        rows.push_back({GetText(number), true, QString()});
    };
    auto depthAlarm = [&](int n) {
        const QString i = QString::number(n);
        if (!above(col(qPrintable(QStringLiteral("DEPTH%1ALARM").arg(i))), 0))
            return QString();
        return imperial ? stored(col(qPrintable(QStringLiteral("MAXDEPTH%1").arg(i))), QStringLiteral(" FT"))
                        : stored(col(qPrintable(QStringLiteral("MAXDEPTH%1_M").arg(i))), QStringLiteral(" M"));
    };

    if (d.isFree) {
        add(577, ":", codedAs("HOUR"));
        blank();
        heading(689);
        add(589, ":", codedAs("UNITS"));
        blank();
        heading(690);
        add(396, ":", codedAs("DEPTH1ALARM"));
        add(397, " 1:", depthAlarm(1));
        add(691, ":", codedAs("DEPTH2ALARM"));
        add(397, " 2:", depthAlarm(2));
        add(692, ":", codedAs("DEPTH3ALARM"));
        add(397, " 3:", depthAlarm(3));
        add(669, ":", codedAs("EDTALARM"));
    } else {
        const bool transmitters = d.modelId == 6866 || d.modelId == 6979;
        add(577, ":", codedAs("HOUR"));
        blank();
        heading(689);
        add(589, ":", codedAs("UNITS"));
        add(124, ":", codedAs("AUDIBLEALARM"));
        add(607, ":", codedAs("WATER"));
        {
            const dao::Variant gas = Global_Functions::GasSwitchAsUsual(d.modelId, col("FO2"));
            add(671, ":", gas.isNull() ? QString() : Global_Functions::DCSettingText(QStringLiteral("FO2"), gas, units));
        }
        add(146, ":", coded("CONSERVATIVE", "CONSERVE"));
        {
            // The interval's words depend on the printed dive's model and mode.
            const CurrentDiveRecord saved = CurrentDive;
            CurrentDive.CurrentModelID = d.modelId;
            CurrentDive.IsFreeDive = d.isFree;
            const QString interval = codedAs("DIVESAMPLE");
            CurrentDive = saved;
            add(216, ":", interval);
        }
        add(507, ":", codedAs("SAFETYTIME"));
        add(508, ":", imperial ? codedAs("SAFETYDEPTH") : stored(col("SAFETYDEPTH_M"), QStringLiteral(" M")));
        add(126, ":", codedAs("BACKLIGHT"));
        if (transmitters) {
            add(675, ":", codedAs("TMT23USE"));
            const auto use = number(col("TMT23USE"));
            if (use && *use == 1) {
                add(676, " 1:", stored(col("BUDTID1")));
                add(676, " 2:", stored(col("BUDTID2")));
            }
        }
        blank();
        heading(690);
        add(397, ":",
            imperial ? stored(col("MAXDEPTH"), QStringLiteral(" FT"))
                     : stored(col("MAXDEPTH_M"), QStringLiteral(" M")));
        add(667, ":", codedAs("EDT"));
        add(629, ":", stored(col("DTR"), QLatin1Char(' ') + GetText(409)));
        add(398, ":", stored(col("MAXNIBG")));
        add(400, ":", codedAs("PO2"));
        if (transmitters) {
            const auto turn = number(col(imperial ? "TURNPSI" : "TURNPSI_M"));
            const double turnMax = imperial ? 3000 : 205;
            add(587, ":",
                turn && *turn > 0 && *turn <= turnMax
                    ? plain(*turn) + (imperial ? QStringLiteral(" PSI") : QStringLiteral(" BAR"))
                    : GetText(439));
            const auto end = number(col(imperial ? "ENDPSI" : "ENDPSI_M"));
            const double low = imperial ? 300 : 20;
            const double high = imperial ? 1500 : 105;
            add(249, ":",
                end && *end >= low && *end <= high
                    ? plain(*end) + (imperial ? QStringLiteral(" PSI") : QStringLiteral(" BAR"))
                    : (imperial ? QStringLiteral("300 PSI") : QStringLiteral("20 BAR")));
        }
    }

    const double left = 0.375;
    const double valueX = 2.75;
    p.setCurrentY(LeftY);
    endLine();
    p.setFontBold(true);
    PText(left, p.currentY(), basic::UCase(GetText(596)));
    p.setFontBold(false);
    const double y = p.currentY();
    p.line(left, y, FrameLeft + FrameWidth, y, 0);
    endLine();
    p.setFontUnderline(true);
    PText(left, p.currentY(), GetText(580));
    p.setFontUnderline(false);
    SavedPos[2] = p.currentY();

    for (const Row& r : rows) {
        if (r.heading) {
            p.setFontUnderline(true);
            PText(left, p.currentY(), r.label);
            p.setFontUnderline(false);
        } else {
            PText(left, p.currentY(), r.label);
        }
    }
    endLine();
    p.setCurrentY(SavedPos[2]);
    for (const Row& r : rows)
        PText(valueX, p.currentY(), r.value);
}

/*
 * Turns stored dive codes, such as settings, status bits, bar segments and sample intervals, into
 * display text. Every code arrives as a dao::Variant and passes through numberOf, so Null and text
 * that is not a number become "none", and most functions then give empty text. Several functions
 * read shared state: CurrentDive's model and dive kind, UnitSystem, and ModelGraphParams as
 * InitModelGraphParams last filled it. IntervalText and SettingText first clear SampleByDepth, and
 * only depthStep sets it, so after a call the flag tells whether a depth step was chosen.
 */
#include "common/Global_Functions_ValueTexts.h"

#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"

#include <QLocale>
#include <cmath>
#include <optional>

namespace Global_Functions {

namespace {

// The number a value holds; none for Null or a text that is not a number.
std::optional<double> numberOf(const dao::Variant& value)
{
    if (value.isNull())
        return std::nullopt;
    // A conversion failure that surfaces as a std::exception also becomes "none", so callers treat
    // it like Null.
    try {
        return value.toDouble();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Null or non-numeric values equal nothing, not even 0.
bool equals(const dao::Variant& value, double wanted)
{
    const auto n = numberOf(value);
    return n && *n == wanted;
}

bool isOwnModelId(const dao::Variant& id)
{
    // The comparison is exact, so 6866.5 is not a current model.
    const auto n = numberOf(id);
    return n && isOwnModel(*n);
}

// Whole-number arithmetic rounds its operands half to even first, as the
// stored codes were produced.
std::optional<int64_t> wholeOf(const dao::Variant& value)
{
    const auto n = numberOf(value);
    // NaN, infinities and magnitudes past 9e18 are refused, which keeps the cast within int64_t
    // range. Under the default rounding mode, nearbyint turns 2.5 into 2 and 3.5 into 4.
    if (!n || !std::isfinite(*n) || std::fabs(*n) > 9.0e18)
        return std::nullopt;
    return static_cast<int64_t>(std::nearbyint(*n));
}

QString displayNumber(double value)
{
    // The decimal point comes from the default QLocale, so the same value can print with a comma
    // in one locale and a point in another.
    return detail::runtimeNumberText(value, 15, QLocale().decimalPoint());
}

QString displayNumber(const dao::Variant& value)
{
    return detail::runtimeNumberText(value, QLocale().decimalPoint());
}

QString twoDigits(int64_t value)
{
    // The sign goes in front of the padded magnitude: -5 gives "-05", 7 gives "07", and 123 stays
    // "123".
    const QString digits = QString::number(value < 0 ? -value : value).rightJustified(2, u'0');
    return value < 0 ? QStringLiteral("-") + digits : digits;
}

QString seconds(const char* number)
{
    // Callers pass the number with its trailing blank, as in "2 ".
    return QLatin1String(number) + GetText(749);
}

// A depth step in the display units; profiles recorded this way are sampled
// by depth rather than by time.
QString depthStep(const char* feet, const char* metres)
{
    // Setting the flag is a side effect of choosing this text; the callers clear it at their
    // start.
    SampleByDepth = true;
    return QLatin1String(UnitSystem == 1 ? feet : metres);
}

} // namespace

bool IsOverLimit(const dao::Variant& segmentCount, const dao::Variant& segment)
{
    // A 5-segment bar is over at segment 5, while any other count, Null included, is over at 3; a
    // Null segment is never over.
    const double limit = equals(segmentCount, 5) ? 5 : 3;
    const auto n = numberOf(segment);
    return n && *n >= limit;
}

QString AscentRateText(const dao::Variant& segmentCount, const dao::Variant& segment,
                       const dao::Variant& unitFlag, const dao::Variant& depthFt)
{
    // Columns: five segments in feet, five in metres, other counts in feet, in metres.
    static const char* const deep[6][4] = {
        {"0-20 FPM", "0-6 MPM", "0-20 FPM", "0-6 MPM"},
        {"21-30 FPM", "6-9 MPM", "21-50 FPM", "6-15 MPM"},
        {"31-40 FPM", "9-12 MPM", "51-60 FPM", "15-18 MPM"},
        {"41-50 FPM", "12-15 MPM", ">60 FPM", ">18 MPM"},
        {"51-60 FPM", "15-18 MPM", "", ""},
        {">60 FPM", ">18 MPM", "", ""},
    };
    static const char* const shallow[6][4] = {
        {"0-10 FPM", "0-3 MPM", "0-10 FPM", "0-3 MPM"},
        {"11-15 FPM", "3-4.5 MPM", "11-25 FPM", "3-7.5 MPM"},
        {"16-20 FPM", "4.5-6 MPM", "26-30 FPM", "7.5-9 MPM"},
        {"21-25 FPM", "6-7.5 MPM", ">30 FPM", ">9 MPM"},
        {"26-30 FPM", "7.5-9 MPM", "", ""},
        {">30 FPM", ">9 MPM", "", ""},
    };
    const auto depth = numberOf(depthFt);
    // A depth of Null or 60 ft or less picks the shallow table. For example, count 5, unit 0,
    // segment 2 and depth 80 give deep[2][1], "9-12 MPM".
    const auto& table = (depth && *depth > 60) ? deep : shallow;
    const int column = (equals(segmentCount, 5) ? 0 : 2) + (equals(unitFlag, 1) ? 0 : 1);
    // Segments outside 0 to 5 give empty text, and for counts other than 5, rows 4 and 5 are empty
    // strings.
    for (int row = 0; row < 6; ++row) {
        if (equals(segment, row))
            return QLatin1String(table[row][column]);
    }
    return QString();
}

QString O2Text(const dao::Variant& status, const dao::Variant& unitFlag)
{
    return O2Text(status, unitFlag, dao::Variant(CurrentDive.CurrentModelID));
}

QString O2Text(const dao::Variant& status, const dao::Variant& unitFlag, const dao::Variant& modelId)
{
    // For a model that is not a current one, only status 255 has text. For a current model the
    // lowest set bit wins: status 6 gives text 144.
    if (modelId.isNull() || !modelId.isNumber() || !isOwnModel(modelId.toDouble()))
        return equals(status, 255) ? GetText(601).toUpper() : QString();

    const auto bits = wholeOf(status);
    if (!bits)
        return QString();
    const bool feet = equals(unitFlag, 1);
    if (*bits & 1)
        return GetText(601).toUpper();
    if (*bits & 2)
        return GetText(144);
    if (*bits & 4)
        return feet ? GetText(723) : GetText(724);
    if (*bits & 8)
        return feet ? GetText(721) : GetText(722);
    if (*bits & 16)
        return GetText(601);
    if (*bits & 32)
        return GetText(601);
    if (*bits & 64)
        return QStringLiteral("O2 > 100%");
    if (*bits & 128)
        return GetText(178);
    return QString();
}

QString GasLabel(uint8_t status)
{
    const int32_t model = CurrentDive.CurrentModelID;
    const bool feet = UnitSystem == 1;

    // For the current models the check starts at bit 1; for the models below it starts at bit 8.
    // Units come from UnitSystem, not from an argument.
    if (isOwnModel(model)) {
        if (status & 1)
            return GetText(223);
        if (status & 2)
            return GetText(144);
        if (status & 4)
            return feet ? GetText(723) : GetText(724);
        if (status & 8)
            return feet ? GetText(721) : GetText(722);
        return QString();
    }

    switch (model) {
    case 6585: case 6588: case 6590: case 6668: case 6669: case 6679: case 6686: case 6687: case 6771:
        // These models report their status bits from the top down.
        if (status & 8)
            return feet ? GetText(721) : GetText(722);
        if (status & 4)
            return feet ? GetText(450) : GetText(449);
        if (status & 2)
            return GetText(144);
        if (status & 1)
            return GetText(223);
        return QString();
    case 6674: case 6675: case 6676: case 6680: case 6683:
        if (status & 1)
            return GetText(178).toUpper();
        if (status & 2)
            return QStringLiteral("PO2 ") + GetText(601).toUpper();
        if (status & 4)
            return QStringLiteral("O2 ") + GetText(601).toUpper();
        // Bit 8 reads differently on a gauge dive.
        if (status & 8)
            return CurrentDive.IsGaugeDive ? GetText(332).toUpper() : GetText(601).toUpper();
        return QString();
    default:
        return QString();
    }
}

QString RangeText(const dao::Variant& code)
{
    const auto n = numberOf(code);
    // Null, text and every code of 12 or more share the top band.
    if (!n || *n >= 12)
        return QStringLiteral(">= 60");
    if (*n == 0)
        return QStringLiteral("0");
    if (*n == 1)
        return QStringLiteral("1 - 5");
    if (*n == 2)
        return QStringLiteral("6 - 10");
    if (*n == 3)
        return QStringLiteral("11 - 15");
    if (*n == 4)
        return QStringLiteral("16 - 20");
    // Codes 5 to 11 each cover five units: 7 gives "31 - 35", and 11 gives "51 - 55".
    return displayNumber(5 * (*n - 1) + 1) + QStringLiteral(" - ") + displayNumber(5 * *n);
}

QString GraphScaleText(const dao::Variant& segment, const dao::Variant& modelId)
{
    const auto n = numberOf(segment);
    if (!n)
        return QString();
    // The zone limits add up. With a tissue layout of {5, 3, 1, 1}, segments up to 3 fall in the
    // first zone, 4 in the second, and 5 in the third.
    const uint8_t first = ModelGraphParams[TissueBarZone1];
    const uint8_t firstTwo = static_cast<uint8_t>(first + ModelGraphParams[TissueBarZone2]);
    // Only the current models get the texts 424, 731 and 178; every other id gets 728, 729 and
    // 730.
    const bool offered = isOwnModelId(modelId);
    if (*n <= first)
        return offered ? GetText(424) : GetText(728);
    if (*n <= firstTwo)
        return offered ? GetText(731) : GetText(729);
    return offered ? GetText(178) : GetText(730);
}

QString IntervalText(const dao::Variant& code)
{
    // The flag is cleared on every path, since no interval here is a depth step.
    SampleByDepth = false;
    const int32_t model = CurrentDive.CurrentModelID;
    if (model == 6776)
        return seconds("1 ");
    if (!isOwnModel(model))
        return QString();
    if (equals(code, 0))
        return seconds("2 ");
    if (equals(code, 1))
        return seconds("15 ");
    if (equals(code, 2))
        return seconds("30 ");
    if (equals(code, 3))
        return seconds("60 ");
    // Codes other than 0 to 3 follow the dive kind: 1 second for a free dive, else 60.
    return seconds(CurrentDive.IsFreeDive ? "1 " : "60 ");
}

QString SettingText(const dao::Variant& code, const dao::Variant& modelId)
{
    SampleByDepth = false;
    const auto id = numberOf(modelId);
    // A Null or non-numeric model gives empty text, with the flag already cleared.
    if (!id)
        return QString();
    const double model = *id;
    auto codeIs = [&](double c) { return equals(code, c); };

    if (model == 6577 || model == 6578 || model == 6580 || model == 6581) {
        // Only codes 0 to 2 of this group set SampleByDepth. The blanks after "10 FT " and "3.0 M
        // " are kept in the text.
        if (codeIs(0)) return depthStep("2 FT", "0.5 M");
        if (codeIs(1)) return depthStep("5 FT", "1.5 M");
        if (codeIs(2)) return depthStep("10 FT ", "3.0 M ");
        if (codeIs(3)) return seconds("2 ");
        if (codeIs(4)) return seconds("5 ");
        if (codeIs(5)) return seconds("10 ");
        if (codeIs(6)) return seconds("15 ");
        if (codeIs(7)) return seconds("20 ");
        if (codeIs(8)) return seconds("25 ");
        if (codeIs(9)) return seconds("30 ");
        return QString();
    }
    if (model == 6585 || model == 6588 || model == 6590 || model == 6668 || model == 6669 || model == 6675
        || model == 6676 || model == 6678 || model == 6679 || model == 6680 || model == 6683) {
        if (codeIs(0)) return seconds("2 ");
        if (codeIs(1)) return seconds("15 ");
        if (codeIs(2)) return seconds("30 ");
        if (codeIs(3)) return seconds("60 ");
        if (codeIs(4)) return depthStep("2 FT", "0.5 M");
        if (codeIs(5)) return depthStep("5 FT", "1.5 M");
        if (codeIs(6)) return depthStep("10 FT ", "3.0 M ");
        return QString();
    }
    // 6674 and 6776 give a fixed text whatever the code.
    if (model == 6674)
        return QStringLiteral("30 Secs");
    if (model == 6776)
        return QStringLiteral("1 Secs");
    if (isOwnModel(model)) {
        if (codeIs(0)) return seconds("2 ");
        if (codeIs(1)) return seconds("15 ");
        if (codeIs(2)) return seconds("30 ");
        if (codeIs(3)) return seconds("60 ");
        return seconds("1 ");
    }
    return QString();
}

QString DurationText(const dao::Variant& kindLetter, const dao::Variant& unitLetter,
                     const dao::Variant& number)
{
    // Only Text variants count as letters, so a numeric kind or unit reads as empty.
    auto letter = [](const dao::Variant& v) {
        return v.type() == dao::Variant::Type::Text ? v.toString() : QString();
    };
    const QString kind = letter(kindLetter);
    const QString unit = letter(unitLetter);
    const QString value = displayNumber(number);

    // Kind "Q" or "q" takes the upper-case time units; any other kind, Null included, takes the
    // lower-case depth units. ("Q", "M", 3) gives "3 min", and ("x", "f", 10) gives "10 FT".
    if (kind == QLatin1String("Q") || kind == QLatin1String("q")) {
        if (unit == QLatin1String("S"))
            return value + u' ' + GetText(749);
        if (unit == QLatin1String("M"))
            return value + QStringLiteral(" min");
        if (unit == QLatin1String("H"))
            return value + QStringLiteral(" hr");
        return QString();
    }
    if (unit == QLatin1String("m"))
        return value + QStringLiteral(" M");
    if (unit == QLatin1String("f"))
        return value + QStringLiteral(" FT");
    return QString();
}

QString DCSettingText(const QString& name, const dao::Variant& value, const dao::Variant& unitCode)
{
    Q_UNUSED(unitCode);
    // The value that means on differs by setting: -1 for the tanks, 0 for FO2 and the alarms, 1
    // for the others. TANK1ON at -1 gives text 441, and at 1 gives 439.
    auto onIf = [&](double on) { return equals(value, on) ? GetText(441) : GetText(439); };

    if (name == QLatin1String("SAFETYSTOP") || name == QLatin1String("DEEPSTOP"))
        return onIf(1);
    if (name == QLatin1String("DATE"))
        return equals(value, 0) ? GetText(779) : GetText(780);
    if (name == QLatin1String("NDL"))
        return equals(value, 0) ? QStringLiteral("ALGO A") : QStringLiteral("ALGO B");
    if (name == QLatin1String("UNITS"))
        return equals(value, 0) ? GetText(347) : GetText(405);
    if (name == QLatin1String("HOUR"))
        return equals(value, 0) ? QStringLiteral("12") : QStringLiteral("24");
    if (name == QLatin1String("WATER"))
        return onIf(1);
    if (name == QLatin1String("FO2"))
        return onIf(0);
    // A setting without a value (Null) has no number to show; the words
    // around the number stay.
    if (name == QLatin1String("BACKLIGHT")) {
        const auto n = numberOf(value);
        // Stored in steps of 5 seconds: 4 gives "20 secs".
        return (n ? displayNumber(*n * 5) : QString()) + QStringLiteral(" secs");
    }
    if (name == QLatin1String("DIVESAMPLE"))
        return IntervalText(value);
    if (name == QLatin1String("AUDIBLEALARM"))
        return onIf(0);
    if (name == QLatin1String("EDT")) {
        const auto n = wholeOf(value);
        // The whole value is split at the hundreds: 130 gives "1:30", and 5 gives "0:05".
        return n ? QString::number(*n / 100) + u':' + twoDigits(*n % 100) : QStringLiteral(":");
    }
    if (name == QLatin1String("PO2")) {
        const auto n = wholeOf(value);
        // Split the same way: 140 gives "1.40".
        return n ? QString::number(*n / 100) + u'.' + twoDigits(*n % 100) : QStringLiteral(".");
    }
    if (name == QLatin1String("CONSERVATIVE"))
        return onIf(1);
    if (name == QLatin1String("TANK1ON") || name == QLatin1String("TANK2ON") || name == QLatin1String("TANK3ON"))
        return onIf(-1);
    if (name == QLatin1String("TMT23USE"))
        return equals(value, 0) ? QStringLiteral("SELF") : QStringLiteral("BUDDY");
    if (name == QLatin1String("EDTALARM"))
        return onIf(0);
    if (name == QLatin1String("SAFETYTIME")) {
        if (equals(value, 0))
            return GetText(439);
        if (equals(value, 1))
            return QStringLiteral("3 minutes");
        if (equals(value, 2))
            return QStringLiteral("5 minutes");
        // Codes past 2 give empty text.
        return QString();
    }
    if (name == QLatin1String("SAFETYDEPTH")) {
        const auto n = numberOf(value);
        // 10 feet plus 5 for each step: code 2 gives "20 FT".
        return (n ? displayNumber(10 + 5 * *n) : QString()) + QStringLiteral(" FT");
    }
    if (name == QLatin1String("DEPTH1ALARM") || name == QLatin1String("DEPTH2ALARM")
        || name == QLatin1String("DEPTH3ALARM"))
        return onIf(1);
    // Names not listed give empty text.
    return QString();
}

} // namespace Global_Functions

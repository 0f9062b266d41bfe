#include "common/base/Global_Functions_Units.h"

#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"

#include <cmath>
#include <limits>

namespace Global_Functions {

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kLitresPerCubicFoot = 28.31684;
constexpr double kBarPerPsi = 0.06895;
constexpr double kBarPerKgfCm2 = 0.9804;
constexpr double kPsiPerAtm = 14.696;
constexpr double kPoundsPerKg = 2.2046;

// Null becomes 0 in the caller's variable, then the value is read.
double nullStep(dao::Variant& value)
{
    if (value.isNull())
        value = dao::Variant(0);
    return value.toDouble();
}

double nullStep(const dao::Variant& value)
{
    return value.isNull() ? 0.0 : value.toDouble();
}

// A double as single precision. A value beyond the single range (a stored
// 1e300) becomes the infinity of its sign, as the processor's conversion
// gives, but without the conversion C++ leaves undefined out of range.
float toSingle(double v)
{
    if (v > double(std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::infinity();
    if (v < -double(std::numeric_limits<float>::max()))
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// Each step works on the single-precision intermediate; scaling it by 100 or
// 10 is exact in double precision, so only the truncation changes the value.
float truncatedToHundredths(float r)
{
    return toSingle(std::trunc(static_cast<double>(r) * 100.0) / 100.0);
}

float truncatedToTenths(float r)
{
    return toSingle(std::trunc(static_cast<double>(r) * 10.0) / 10.0);
}

// Nearest multiple of 10, halves upward, for the non-negative pressures that occur.
float roundedToTen(float r)
{
    return toSingle(std::trunc((static_cast<double>(r) + 5.0) / 10.0) * 10.0);
}

bool isImperial() { return UnitSystem == 1; }

} // namespace

// The Variant forms of a conversion with the Null step.
#define KB_NULL_STEP_FORMS(name)                                                   \
    float name(dao::Variant& value) { return name(nullStep(value)); }              \
    float name(const dao::Variant& value) { return name(nullStep(value)); }

float FeetToMeters(double value)
{
    return truncatedToHundredths(toSingle(value * kMetresPerFoot));
}
KB_NULL_STEP_FORMS(FeetToMeters)

float MetersToFeet(double value)
{
    return truncatedToHundredths(toSingle(value / kMetresPerFoot));
}
KB_NULL_STEP_FORMS(MetersToFeet)

float CuFtToLiters(double value)
{
    return toSingle(value * kLitresPerCubicFoot);
}
KB_NULL_STEP_FORMS(CuFtToLiters)

float LitersToCuFt(double value)
{
    return toSingle(value / kLitresPerCubicFoot);
}
KB_NULL_STEP_FORMS(LitersToCuFt)

float PsiToBar(double value)
{
    return truncatedToTenths(toSingle(value * kBarPerPsi));
}
KB_NULL_STEP_FORMS(PsiToBar)

float BarToPsi(double value)
{
    return roundedToTen(toSingle(value / kBarPerPsi));
}
KB_NULL_STEP_FORMS(BarToPsi)

float KgfCm2ToPsi(double value)
{
    return roundedToTen(toSingle(value * kBarPerKgfCm2 / kBarPerPsi));
}
KB_NULL_STEP_FORMS(KgfCm2ToPsi)

float AtmToPsi(double value)
{
    return roundedToTen(toSingle(value * kPsiPerAtm));
}
KB_NULL_STEP_FORMS(AtmToPsi)

float MPaToPsi(double value)
{
    return roundedToTen(toSingle(value * 10.0 / kBarPerPsi));
}
KB_NULL_STEP_FORMS(MPaToPsi)

float KPaToPsi(double value)
{
    return roundedToTen(toSingle(value * 0.01 / kBarPerPsi));
}
KB_NULL_STEP_FORMS(KPaToPsi)

float ShowDepth(double value)
{
    return isImperial() ? toSingle(value) : FeetToMeters(value);
}
KB_NULL_STEP_FORMS(ShowDepth)

float StoreDepth(double value)
{
    return isImperial() ? toSingle(value) : MetersToFeet(value);
}
KB_NULL_STEP_FORMS(StoreDepth)

float ShowPressure(double value)
{
    return isImperial() ? toSingle(value) : PsiToBar(value);
}
KB_NULL_STEP_FORMS(ShowPressure)

float StorePressure(double value)
{
    return isImperial() ? toSingle(value) : BarToPsi(value);
}
KB_NULL_STEP_FORMS(StorePressure)

float ShowTemperature(double value)
{
    return isImperial() ? toSingle(value) : FahrenheitToCelsius(value);
}
KB_NULL_STEP_FORMS(ShowTemperature)

float StoreTemperature(double value)
{
    return isImperial() ? toSingle(value) : CelsiusToFahrenheit(value);
}
KB_NULL_STEP_FORMS(StoreTemperature)

float ShowVolume(double value)
{
    return isImperial() ? toSingle(value) : CuFtToLiters(value);
}
KB_NULL_STEP_FORMS(ShowVolume)

#undef KB_NULL_STEP_FORMS

float FahrenheitToCelsius(float value)
{
    return truncatedToTenths((value - 32.0f) * 5.0f / 9.0f);
}

float FahrenheitToCelsius(double value)
{
    return truncatedToTenths(toSingle((value - 32.0) * 5.0 / 9.0));
}

float FahrenheitToCelsius(int value) { return FahrenheitToCelsius(static_cast<double>(value)); }
float FahrenheitToCelsius(const dao::Variant& value) { return FahrenheitToCelsius(value.toDouble()); }

float CelsiusToFahrenheit(float value)
{
    return value * 9.0f / 5.0f + 32.0f;
}

float CelsiusToFahrenheit(double value)
{
    return toSingle(value * 9.0 / 5.0 + 32.0);
}

float CelsiusToFahrenheit(int value) { return CelsiusToFahrenheit(static_cast<double>(value)); }
float CelsiusToFahrenheit(const dao::Variant& value) { return CelsiusToFahrenheit(value.toDouble()); }

// Imported files give kelvin from 273, not 273.15.
float KelvinToFahrenheit(float value)
{
    return (value - 273.0f) * 9.0f / 5.0f + 32.0f;
}

float KelvinToFahrenheit(double value)
{
    return toSingle((value - 273.0) * 9.0 / 5.0 + 32.0);
}

float KelvinToFahrenheit(int value) { return KelvinToFahrenheit(static_cast<double>(value)); }
float KelvinToFahrenheit(const dao::Variant& value) { return KelvinToFahrenheit(value.toDouble()); }

namespace detail {

float showTemperatureSingle(float value)
{
    return isImperial() ? value : FahrenheitToCelsius(value);
}

float storeTemperatureSingle(float value)
{
    return isImperial() ? value : CelsiusToFahrenheit(value);
}

} // namespace detail

float KgToLb(double value)
{
    return toSingle(value * kPoundsPerKg);
}
float KgToLb(const dao::Variant& value) { return KgToLb(value.toDouble()); }
float LbToKg(double value)
{
    return toSingle(value / kPoundsPerKg);
}
float LbToKg(const dao::Variant& value) { return LbToKg(value.toDouble()); }

uint8_t FlipUnitCode(double code)
{
    return code == 1.0 ? 0 : 1;
}

uint8_t FlipUnitCode(int code)
{
    return code == 1 ? 0 : 1;
}

uint8_t FlipUnitCode(const dao::Variant& code)
{
    if (code.isNull())
        return 1;
    if (code.isNumber())
        return FlipUnitCode(code.toDouble());
    // A code held as text counts when it spells 1; anything else is not 1.
    try {
        return FlipUnitCode(code.toDouble());
    } catch (const std::exception&) {
        return 1;
    }
}

double ParseNumber(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QString s = text;
    if (!s.contains(u'.'))
        s.replace(u',', u'.');

    // Blanks, tabs and line feeds count nowhere in the text, not only in
    // front of it: "3 000" is three thousand, as the diver meant.
    s.remove(u' ');
    s.remove(u'\t');
    s.remove(u'\n');

    // Read by hand rather than with the C library, whose reader follows the
    // process locale and also takes hexadecimal, "inf" and "nan".
    const int n = static_cast<int>(s.size());
    int i = 0;
    QString number;
    if (i < n && (s[i] == u'+' || s[i] == u'-'))
        number += s[i++];
    auto isDigit = [&](int k) { return k < n && s[k] >= u'0' && s[k] <= u'9'; };
    bool digits = false;
    while (isDigit(i)) {
        number += s[i++];
        digits = true;
    }
    if (i < n && s[i] == u'.') {
        number += s[i++];
        while (isDigit(i)) {
            number += s[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        int k = i + 1;
        if (k < n && (s[k] == u'+' || s[k] == u'-'))
            ++k;
        if (isDigit(k)) {
            number += s.mid(i, k - i);
            i = k;
            while (isDigit(i))
                number += s[i++];
        }
    }
    bool ok = false;
    const double value = QLocale::c().toDouble(number, &ok);
    if (ok)
        return value;
    // Beyond the range of a double: a negative exponent means too small to
    // tell from 0, otherwise the sign picks the end.
    const bool negative = number.startsWith(u'-');
    if (number.contains(QLatin1String("e-"), Qt::CaseInsensitive))
        return negative ? -0.0 : 0.0;
    return negative ? -HUGE_VAL : HUGE_VAL;
}

namespace detail {

QString runtimeNumberText(double value, int digits, const QString& decimalPoint)
{
    if (value == 0)
        return QStringLiteral("0");  // also for -0
    QString text = QString::number(value, 'g', digits);
    text.replace(u'e', u'E');
    if (decimalPoint != QLatin1String("."))
        text.replace(u'.', decimalPoint);
    return text;
}

QString runtimeNumberText(const dao::Variant& value, const QString& decimalPoint)
{
    switch (value.type()) {
    case dao::Variant::Type::Null:
        return QString();
    case dao::Variant::Type::Integer:
        return QString::number(value.toLongLong());
    case dao::Variant::Type::Double: {
        const double d = value.toDouble();
        // A value read from a single-precision column is written with the
        // seven digits it has, not with the noise of its widening.
        const bool single = std::isfinite(d) && static_cast<double>(toSingle(d)) == d && d != std::trunc(d);
        return runtimeNumberText(d, single ? 7 : 15, decimalPoint);
    }
    default:
        return value.toString();
    }
}

} // namespace detail

QString NumberText(double value)
{
    return detail::runtimeNumberText(value, 15, QStringLiteral("."));
}

QString NumberText(float value)
{
    return detail::runtimeNumberText(static_cast<double>(value), 7, QStringLiteral("."));
}

QString NumberText(long long value)
{
    return QString::number(value);
}

QString NumberText(const dao::Variant& value)
{
    // Text values pass through; a decimal comma typed by the diver becomes a point.
    QString text = detail::runtimeNumberText(value, QStringLiteral("."));
    text.replace(u',', u'.');
    return text;
}

namespace {

QString hex16(uint64_t pattern)
{
    return QString::number(pattern, 16).rightJustified(16, u'0');
}

} // namespace

QString ToHex16(int16_t value)
{
    return hex16(static_cast<uint16_t>(value));
}

QString ToHex16(int32_t value)
{
    return hex16(static_cast<uint32_t>(value));
}

QString ToHex16(const dao::Variant& value)
{
    return ToHex16(static_cast<int32_t>(basic::CLng(value.toDouble())));
}

} // namespace Global_Functions

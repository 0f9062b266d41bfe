#pragma once
// Units. The log keeps every quantity in imperial units (feet, psi, degrees
// Fahrenheit, cubic feet, pounds); these are the only places where a quantity
// changes unit. Each conversion has its own constant and its own truncation or
// rounding, and the results are single precision, so 10 ft shows as 3.04 m and
// 100 ft as 30.47 m: the figures divers compare with their printed logs.
//
// Functions marked "Null step" turn a Null argument into 0 first. Passed a
// dao::Variant variable, they write that 0 back into it, so showing a Null
// value of the current dive leaves it 0 afterwards. Functions without the
// Null step raise dao::DaoError 94 for a Null value.
#include "platform/dao/Dao.h"

#include <QString>
#include <concepts>
#include <cstdint>

namespace Global_Functions {

// Declares the three forms of a conversion with the Null step: a variable
// (Null becomes 0 in it), any other value, and a plain number.
#define KB_NULL_STEP_CONVERSION(name)         \
    float name(dao::Variant& value);          \
    float name(const dao::Variant& value);    \
    float name(double value);

// ft -> m, truncated to 0.01.                          Null step.
KB_NULL_STEP_CONVERSION(FeetToMeters)
// m -> ft, truncated to 0.01.                          Null step.
KB_NULL_STEP_CONVERSION(MetersToFeet)
// cu ft -> l.                                          Null step.
KB_NULL_STEP_CONVERSION(CuFtToLiters)
// l -> cu ft.                                          Null step.
KB_NULL_STEP_CONVERSION(LitersToCuFt)
// psi -> bar, truncated to 0.1.                        Null step.
KB_NULL_STEP_CONVERSION(PsiToBar)
// bar -> psi, rounded to 10 psi.                       Null step.
KB_NULL_STEP_CONVERSION(BarToPsi)
// Pressures of imported files, all to psi rounded to 10.  Null step.
KB_NULL_STEP_CONVERSION(KgfCm2ToPsi)
KB_NULL_STEP_CONVERSION(AtmToPsi)
KB_NULL_STEP_CONVERSION(MPaToPsi)
KB_NULL_STEP_CONVERSION(KPaToPsi)

// Display and storage by UnitSystem (1 imperial: the value as it is; any other
// value: metric). All apply the Null step.
KB_NULL_STEP_CONVERSION(ShowDepth)        // ft -> display
KB_NULL_STEP_CONVERSION(StoreDepth)       // display -> ft
KB_NULL_STEP_CONVERSION(ShowPressure)     // psi -> display
KB_NULL_STEP_CONVERSION(StorePressure)    // display -> psi
KB_NULL_STEP_CONVERSION(ShowTemperature)  // F -> display
KB_NULL_STEP_CONVERSION(StoreTemperature) // display -> F
KB_NULL_STEP_CONVERSION(ShowVolume)       // cu ft -> display (litres are stored back with LitersToCuFt)

#undef KB_NULL_STEP_CONVERSION

// Temperatures and weights: no Null step. A single-precision argument keeps
// the temperature arithmetic in single precision, as the stored values were
// computed.
float FahrenheitToCelsius(float value);   // truncated to 0.1
float FahrenheitToCelsius(double value);
float FahrenheitToCelsius(int value);
float FahrenheitToCelsius(const dao::Variant& value);
float CelsiusToFahrenheit(float value);
float CelsiusToFahrenheit(double value);
float CelsiusToFahrenheit(int value);
float CelsiusToFahrenheit(const dao::Variant& value);
float KelvinToFahrenheit(float value);    // offset 273
float KelvinToFahrenheit(double value);
float KelvinToFahrenheit(int value);
float KelvinToFahrenheit(const dao::Variant& value);

// ShowTemperature and StoreTemperature of a single-precision value keep that
// arithmetic too, so the pair shows what the formula gives for it (58.1 F
// held as a single is 14.5 C, not 14.4). Other arguments take the forms
// declared with the display pairs.
namespace detail {
float showTemperatureSingle(float value);
float storeTemperatureSingle(float value);
} // namespace detail
template <std::same_as<float> F>
float ShowTemperature(F value)
{
    return detail::showTemperatureSingle(value);
}
template <std::same_as<float> F>
float StoreTemperature(F value)
{
    return detail::storeTemperatureSingle(value);
}

float KgToLb(double value);
float KgToLb(const dao::Variant& value);
float LbToKg(double value);
float LbToKg(const dao::Variant& value);

// A dive computer's unit or hour code (0 imperial / 12-hour, 1 metric /
// 24-hour) to the program's flag and back: 0 for 1, 1 for anything else,
// Null included.
uint8_t FlipUnitCode(const dao::Variant& code);
uint8_t FlipUnitCode(double code);
uint8_t FlipUnitCode(int code);

// A number typed with "," or "." as the decimal separator. Blanks, tabs and
// line feeds are passed over wherever they stand ("3 000" is 3000); reading
// stops at the first other character that does not fit a number, and text
// without one gives 0.
double ParseNumber(const QString& text);

// The text of a number with "." as the decimal point whatever the locale, for
// SQL texts. Null and "" give "".
QString NumberText(const dao::Variant& value);
QString NumberText(double value);
QString NumberText(float value);
QString NumberText(long long value);
template <std::integral T>
    requires(!std::same_as<T, bool>)
QString NumberText(T value)
{
    return NumberText(static_cast<long long>(value));
}

// 16 lower-case hexadecimal digits, zero-filled; negative numbers in two's
// complement of their own width (16 or 32 bits). A Variant is read as a 32-bit
// number (a numeric text as the number it spells); Null raises dao::DaoError
// 94, a non-numeric text 13, a number beyond 32 bits basic::RuntimeError 6.
QString ToHex16(int16_t value);
QString ToHex16(int32_t value);
QString ToHex16(const dao::Variant& value);

namespace detail {
// The run time's own text of a number: at most `digits` significant digits
// (15 for double, 7 for single), no trailing zeros, exponent form ("1E+15",
// "1E-05") for very large and very small values, and the given decimal point.
QString runtimeNumberText(double value, int digits, const QString& decimalPoint);
// The same for a value that may be Null or text: Null gives "", a text stays
// as it is, integers are written whole and a stored single-precision value
// with its seven digits.
QString runtimeNumberText(const dao::Variant& value, const QString& decimalPoint);
} // namespace detail

} // namespace Global_Functions

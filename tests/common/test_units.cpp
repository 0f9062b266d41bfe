/*
 * Checks the unit conversions, the Show/Store display pairs, number parsing and number text,
 * unit-code flipping and hex text against exact figures. Each test sets the shared UnitSystem or
 * default locale it needs. The fixture resets the log state around every test and puts the default
 * locale back to US English afterwards. Table rows pair a function with a label, so one loop can
 * check many conversions and still name the one that failed.
 */
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "tests/support/TestHelpers.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace Global_Functions;
using testsupport::errorOf;

namespace {

class UnitsTest : public ::testing::Test {
protected:
    // Reset on entry as well as on exit, so log state left by an earlier test cannot change the
    // errors seen here.
    void SetUp() override { resetLogState(); }
    void TearDown() override
    {
        resetLogState();
        // Needed because NumberTextWritesAPointInEveryLocale switches the default to German, and
        // later tests would otherwise run under that locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
};

struct Conversion {
    const char* name;
    // The lambda taking double fixes which overload runs, since these names are also overloaded
    // for float and for dao::Variant.
    std::function<float(double)> convert;
    double in;
    // Compared with EXPECT_EQ, so the returned float must match this literal exactly, with no
    // tolerance.
    float out;
};

} // namespace

// Results are compared exactly: these are the figures printed in divers' logs.
TEST_F(UnitsTest, PlainConversionsKeepTheirTruncationAndRounding)
{
    // The expected figures show which functions cut digits and which round. 200 psi is 13.79 bar
    // but expects 13.7, and 0 F is -17.78 C but expects -17.7. BarToPsi goes to the nearest ten:
    // 200 bar is 2900.76 psi and expects 2900.
    const std::vector<Conversion> cases = {
        // The single-precision intermediates 3.0480001 and 30.4799995 decide.
        {"FeetToMeters", [](double v) { return FeetToMeters(v); }, 10, 3.04f},
        {"FeetToMeters", [](double v) { return FeetToMeters(v); }, 100, 30.47f},
        {"FeetToMeters", [](double v) { return FeetToMeters(v); }, 1, 0.3f},
        {"FeetToMeters", [](double v) { return FeetToMeters(v); }, -10, -3.04f},  // toward zero
        {"MetersToFeet", [](double v) { return MetersToFeet(v); }, 10, 32.8f},
        {"MetersToFeet", [](double v) { return MetersToFeet(v); }, 1, 3.28f},
        {"MetersToFeet", [](double v) { return MetersToFeet(v); }, 30.47, 99.96f},
        {"PsiToBar", [](double v) { return PsiToBar(v); }, 3000, 206.8f},
        {"PsiToBar", [](double v) { return PsiToBar(v); }, 200, 13.7f},
        {"BarToPsi", [](double v) { return BarToPsi(v); }, 200, 2900},
        {"BarToPsi", [](double v) { return BarToPsi(v); }, 50, 730},   // 725.16, halves upward
        {"BarToPsi", [](double v) { return BarToPsi(v); }, 207, 3000},
        {"KgfCm2ToPsi", [](double v) { return KgfCm2ToPsi(v); }, 200, 2840},
        {"AtmToPsi", [](double v) { return AtmToPsi(v); }, 200, 2940},
        {"MPaToPsi", [](double v) { return MPaToPsi(v); }, 20, 2900},
        {"KPaToPsi", [](double v) { return KPaToPsi(v); }, 20000, 2900},
        {"FahrenheitToCelsius", [](double v) { return FahrenheitToCelsius(v); }, 0, -17.7f},
        {"FahrenheitToCelsius", [](double v) { return FahrenheitToCelsius(v); }, 100, 37.7f},
        {"FahrenheitToCelsius", [](double v) { return FahrenheitToCelsius(v); }, 33, 0.5f},
        {"CelsiusToFahrenheit", [](double v) { return CelsiusToFahrenheit(v); }, 20, 68},
        {"KelvinToFahrenheit", [](double v) { return KelvinToFahrenheit(v); }, 300, 80.6f},  // 273, not 273.15
        {"CuFtToLiters", [](double v) { return CuFtToLiters(v); }, 80, 2265.3472f},
        {"LitersToCuFt", [](double v) { return LitersToCuFt(v); }, 28.31684, 1},
        {"KgToLb", [](double v) { return KgToLb(v); }, 10, 22.046f},
        {"LbToKg", [](double v) { return LbToKg(v); }, 22.046, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.in), c.out) << c.name << "(" << c.in << ")";
}

// The float overloads must give the same figures as the double rows above for the same inputs.
TEST_F(UnitsTest, SinglePrecisionTemperaturesGiveTheSameFigures)
{
    EXPECT_EQ(FahrenheitToCelsius(0.0f), -17.7f);
    EXPECT_EQ(FahrenheitToCelsius(100.0f), 37.7f);
    EXPECT_EQ(FahrenheitToCelsius(33), 0.5f);
    EXPECT_EQ(CelsiusToFahrenheit(20.0f), 68.0f);
    EXPECT_EQ(KelvinToFahrenheit(300.0f), 80.6f);
}

// Stored values are imperial. Show converts a stored value for display and Store converts a
// displayed one back, and each converts only when UnitSystem is not 1.
TEST_F(UnitsTest, DisplayPairsFollowTheUnitSystem)
{
    UnitSystem = 1;   // imperial: the value as it is, neither truncated nor rounded
    EXPECT_EQ(ShowDepth(130.5), 130.5f);
    EXPECT_EQ(StoreDepth(130.57), 130.57f);
    EXPECT_EQ(ShowPressure(3003), 3003.0f);
    EXPECT_EQ(StorePressure(3000), 3000.0f);
    EXPECT_EQ(ShowTemperature(33), 33.0f);
    EXPECT_EQ(StoreTemperature(72.5), 72.5f);
    EXPECT_EQ(ShowVolume(80), 80.0f);

    for (uint8_t metric : {uint8_t(0), uint8_t(2)}) {   // every value but 1 is metric
        UnitSystem = metric;
        // These are the figures of the plain conversion rows (FeetToMeters, MetersToFeet,
        // PsiToBar, BarToPsi, the temperature pair, CuFtToLiters), so metric display keeps the
        // same truncation.
        EXPECT_EQ(ShowDepth(100), 30.47f);
        EXPECT_EQ(StoreDepth(30.47), 99.96f);   // shown and stored again: not the same depth
        EXPECT_EQ(ShowPressure(3000), 206.8f);
        EXPECT_EQ(StorePressure(50), 730.0f);
        EXPECT_EQ(ShowTemperature(0), -17.7f);
        EXPECT_EQ(StoreTemperature(20), 68.0f);
        EXPECT_EQ(ShowVolume(80), 2265.3472f);
    }
}

// A stored value beyond the single range (1e300, as another program may
// leave) shows as the infinity of its sign, in either unit system; the edge
// of the range itself still converts.
TEST_F(UnitsTest, ValuesBeyondTheSingleRangeBecomeInfinite)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    // The largest float, held as a double. Multiplied by the litre factor and divided back by
    // LitersToCuFt, it must come out finite, as exactly that largest float.
    constexpr double top = std::numeric_limits<float>::max();
    // 1e39 lies just past the largest float (about 3.4e38), so even a modest input overflows on
    // narrowing. HUGE_VAL checks that an input already infinite stays infinite.
    const std::vector<Conversion> cases = {
        {"FeetToMeters", [](double v) { return FeetToMeters(v); }, 1e300, inf},
        {"FeetToMeters", [](double v) { return FeetToMeters(v); }, -1e300, -inf},
        {"FeetToMeters", [](double v) { return FeetToMeters(v); }, HUGE_VAL, inf},
        {"MetersToFeet", [](double v) { return MetersToFeet(v); }, 1e300, inf},
        {"CuFtToLiters", [](double v) { return CuFtToLiters(v); }, 1e39, inf},
        {"CuFtToLiters", [](double v) { return CuFtToLiters(v); }, -1e39, -inf},
        {"PsiToBar", [](double v) { return PsiToBar(v); }, 1e300, inf},
        {"BarToPsi", [](double v) { return BarToPsi(v); }, -1e300, -inf},
        {"FahrenheitToCelsius", [](double v) { return FahrenheitToCelsius(v); }, 1e308, inf},
        {"KgToLb", [](double v) { return KgToLb(v); }, 1e300, inf},
        {"LitersToCuFt", [](double v) { return LitersToCuFt(v); }, top * 28.31684, float(top)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.convert(c.in), c.out) << c.name << "(" << c.in << ")";
    // Imperial (1) passes the value through and metric (0) converts it; both must narrow an
    // out-of-range double to the infinity of its sign.
    for (uint8_t system : {uint8_t(1), uint8_t(0)}) {
        UnitSystem = system;
        EXPECT_EQ(ShowVolume(1e300), inf) << int(system);
        EXPECT_EQ(ShowVolume(-1e39), -inf) << int(system);
        EXPECT_EQ(ShowDepth(1e300), inf) << int(system);
        EXPECT_EQ(ShowDepth(dao::Variant(-1e300)), -inf) << int(system);
        EXPECT_EQ(ShowPressure(1e300), inf) << int(system);
        EXPECT_EQ(ShowTemperature(1e300), inf) << int(system);
    }
}

// 58.1 F held as a single is 14.5 C in single-precision arithmetic but
// 14.4 C once widened; the pair must show what the formula gives.
TEST_F(UnitsTest, TemperaturePairKeepsASinglePrecisionArgument)
{
    UnitSystem = 0;
    EXPECT_EQ(FahrenheitToCelsius(58.1f), 14.5f);
    EXPECT_EQ(ShowTemperature(58.1f), 14.5f);
    // Under metric each stored figure must equal CelsiusToFahrenheit of the very same float, so
    // StoreTemperature also keeps the single-precision argument.
    for (float celsius : {5.6f, 14.5f, -1.8f})
        EXPECT_EQ(StoreTemperature(celsius), CelsiusToFahrenheit(celsius)) << celsius;

    UnitSystem = 1;
    EXPECT_EQ(ShowTemperature(58.1f), 58.1f);
    EXPECT_EQ(StoreTemperature(58.1f), 58.1f);
}

TEST_F(UnitsTest, NullStepLeavesTheCallersVariableZero)
{
    using Fn = float (*)(dao::Variant&);
    // Pointers of type float(*)(dao::Variant&) pick the overload that takes the caller's variable
    // by reference, which is the one that can write 0 back into it.
    const std::vector<std::pair<const char*, Fn>> fns = {
        {"ShowDepth", ShowDepth}, {"StoreDepth", StoreDepth}, {"ShowPressure", ShowPressure},
        {"StorePressure", StorePressure}, {"ShowTemperature", ShowTemperature},
        {"StoreTemperature", StoreTemperature}, {"ShowVolume", ShowVolume},
        {"FeetToMeters", FeetToMeters}, {"BarToPsi", BarToPsi}, {"KPaToPsi", KPaToPsi},
    };
    for (uint8_t units : {uint8_t(1), uint8_t(0)}) {
        UnitSystem = units;
        for (const auto& [name, fn] : fns) {
            dao::Variant value;   // Null, as a column without a value
            const float shown = fn(value);
            // The Null must be replaced in the caller's variable itself, not only treated as 0 for
            // the result.
            EXPECT_FALSE(value.isNull()) << name;
            EXPECT_EQ(value, dao::Variant(0)) << name;
            // 0 converted: 0 everywhere except a temperature stored from 0 C.
            const bool zeroCelsius = units == 0 && std::string(name) == "StoreTemperature";
            const bool zeroFahrenheit = units == 0 && std::string(name) == "ShowTemperature";
            // In imperial the temperature pair passes 0 through, so only the metric run expects 32
            // or -17.7.
            EXPECT_EQ(shown, zeroCelsius ? 32.0f : zeroFahrenheit ? -17.7f : 0.0f) << name;
        }
    }
    // A value that is not a variable cannot be written back, but still reads as 0.
    UnitSystem = 0;
    EXPECT_EQ(ShowPressure(dao::Variant()), 0.0f);
}

TEST_F(UnitsTest, VariantValuesAreReadAsNumbers)
{
    dao::Variant feet(100);
    EXPECT_EQ(FeetToMeters(feet), 30.47f);
    EXPECT_EQ(feet, dao::Variant(100));   // a value is left as it was
    // Text is read as a number, so "10" gives the same 3.04 as the double 10 row.
    EXPECT_EQ(FeetToMeters(dao::Variant("10")), 3.04f);
    EXPECT_EQ(PsiToBar(dao::Variant(3000.0f)), 206.8f);
}

TEST_F(UnitsTest, ConversionsWithoutNullStepReportNull)
{
    const dao::Variant null;
    // Null raises an error here rather than reading as 0. errorOf returns the error's number,
    // which is 94 for each of these.
    EXPECT_EQ(errorOf([&] { FahrenheitToCelsius(null); }), 94) << "FahrenheitToCelsius";
    EXPECT_EQ(errorOf([&] { CelsiusToFahrenheit(null); }), 94) << "CelsiusToFahrenheit";
    EXPECT_EQ(errorOf([&] { KelvinToFahrenheit(null); }), 94) << "KelvinToFahrenheit";
    EXPECT_EQ(errorOf([&] { KgToLb(null); }), 94) << "KgToLb";
    EXPECT_EQ(errorOf([&] { LbToKg(null); }), 94) << "LbToKg";
}

TEST_F(UnitsTest, FlipUnitCodeRunsBothWays)
{
    struct Case { dao::Variant code; uint8_t flag; };
    // Only a code equal to 1 becomes 0, with 1.0 and "1" counting as 1. The codes 0, 2 and -1,
    // Null and non-numeric text all become 1.
    const std::vector<Case> cases = {
        {1, 0}, {0, 1}, {2, 1}, {dao::Variant(), 1}, {-1, 1}, {1.0, 0}, {"1", 0}, {"x", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlipUnitCode(c.code), c.flag) << c.code.toStringOr("Null").toStdString();
    EXPECT_EQ(FlipUnitCode(1), 0);
    EXPECT_EQ(FlipUnitCode(uint8_t(0)), 1);
    EXPECT_EQ(FlipUnitCode(FlipUnitCode(1)), 1);
}

TEST_F(UnitsTest, ParseNumberReadsEitherSeparator)
{
    struct Case { const char* text; double value; };
    // Either separator marks the decimals, but where both occur only the part before the comma
    // counts ("1,234.5" gives 1), and a second comma ends the number ("1,5,3" gives 1.5).
    // Unreadable text, a lone sign or point, hex and "inf" give 0. A cut-off exponent is dropped
    // ("2e+" gives 2), and overflow gives HUGE_VAL.
    const Case cases[] = {
        {"12,5", 12.5}, {"12.5", 12.5}, {"1,234.5", 1}, {"1,5,3", 1.5}, {"", 0}, {"abc", 0},
        {"  -3,5", -3.5}, {"\t+.25", 0.25}, {"2e3", 2000}, {"2e", 2}, {"2e+", 2}, {"1.5E-1x", 0.15},
        {"-", 0}, {".", 0}, {"7 bar", 7}, {"0x1A", 0}, {"inf", 0}, {"1e400", HUGE_VAL},
        // Blanks, tabs and line feeds are passed over inside the number as well.
        {"3 000", 3000}, {"1\t500,5", 1500.5}, {"- 2\n5", -25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
}

TEST_F(UnitsTest, NumberTextWritesAPointInEveryLocale)
{
    for (const QLocale& locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German, QLocale::Germany)}) {
        // Under either locale, Null and empty text give an empty string, large and tiny magnitudes
        // use an upper-case exponent with a sign and two digits ("1E-05"), and -0.0 prints as 0.
        QLocale::setDefault(locale);
        const std::string where = locale.name().toStdString();
        EXPECT_EQ(NumberText(dao::Variant()), "") << where;
        EXPECT_EQ(NumberText(dao::Variant("")), "") << where;
        EXPECT_EQ(NumberText(12.5), "12.5") << where;
        EXPECT_EQ(NumberText(dao::Variant(12.5)), "12.5") << where;
        EXPECT_EQ(NumberText(-0.75), "-0.75") << where;
        EXPECT_EQ(NumberText(3), "3") << where;
        EXPECT_EQ(NumberText(dao::Variant(42)), "42") << where;
        EXPECT_EQ(NumberText(0.1 + 0.2), "0.3") << where;            // fifteen digits, as shown
        EXPECT_EQ(NumberText(12.3f), "12.3") << where;                // single: seven digits
        EXPECT_EQ(NumberText(dao::Variant(12.3f)), "12.3") << where;  // as read from a SINGLE column
        EXPECT_EQ(NumberText(dao::Variant("1,5")), "1.5") << where;   // typed with a comma
        EXPECT_EQ(NumberText(1e20), "1E+20") << where;
        EXPECT_EQ(NumberText(0.00001), "1E-05") << where;
        EXPECT_EQ(NumberText(-0.0), "0") << where;
    }
}

TEST_F(UnitsTest, ToHex16)
{
    // The text is always sixteen lower-case digits, zero-padded. A negative int16_t or int32_t
    // shows only its own width of ones, ffff or ffffffff, not sixty-four bits.
    EXPECT_EQ(ToHex16(255), "00000000000000ff");
    EXPECT_EQ(ToHex16(0), "0000000000000000");
    EXPECT_EQ(ToHex16(int32_t(-1)), "00000000ffffffff");
    EXPECT_EQ(ToHex16(int16_t(-1)), "000000000000ffff");
    EXPECT_EQ(ToHex16(dao::Variant(0x7FFFFFFF)), "000000007fffffff");
    EXPECT_EQ(ToHex16(dao::Variant("255")), "00000000000000ff");
    EXPECT_EQ(ToHex16(dao::Variant(254.5)), "00000000000000fe");   // rounded half to even

    // Null, and text that is not a number, raise dao::DaoError.
    EXPECT_THROW(ToHex16(dao::Variant()), dao::DaoError);
    EXPECT_THROW(ToHex16(dao::Variant("Not Found")), dao::DaoError);
    // A try block is used rather than EXPECT_THROW so the error number can be checked. 4294967296
    // is 2 to the 32nd, just beyond 32 bits, and must raise a RuntimeError numbered 6.
    try {
        ToHex16(dao::Variant(4294967296LL));
        ADD_FAILURE() << "a number beyond 32 bits was accepted";
    } catch (const basic::RuntimeError& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

/*
 * Checks the BASIC-style helpers against fixed tables of inputs and the exact results they must
 * give: Val's reading of text, the rounding conversions and the run-time error numbers they raise,
 * the clamping whole-number conversions, Str, Format with number and date patterns, the string
 * helpers, and the Generator's state sequence. runtimeErrorOf turns a thrown RuntimeError into its
 * number, so error cases are compared like ordinary values. One test changes the process-wide
 * default QLocale and sets it back to US English, so later tests that format with the default
 * locale still see a '.' separator.
 */
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"
#include "tests/support/TestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>

using namespace basic;

namespace {

// Runs f and returns the number of any RuntimeError it throws, or 0 when f returns normally;
// exceptions of other types are not caught here.
int runtimeErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const RuntimeError& e) {
        return e.number();
    }
    return 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Val

struct ValCase { const char* text; double value; };

TEST(BasicVal, CasesTable)
{
    // Val reads the leading number and skips blanks anywhere, so " 1 2 3" gives 123 and "  -  3"
    // gives -3. It stops at the first character that cannot continue a number, so "1,000" gives 1
    // and "1.2.3" gives 1.2. 'd' works as an exponent like 'e', and an unfinished exponent is
    // dropped ("1e+" gives 1). With &H the four-digit "&HFFFF" gives -1 while "&H10000" gives
    // 65536, and "&o78" stops at the 8.
    const ValCase cases[] = {
        {"", 0},          {"123", 123},        {" 1 2 3", 123},   {"12abc", 12},   {"12 ft", 12},
        {"-5.5x", -5.5},  {"+7", 7},           {".5", 0.5},       {"1.2.3", 1.2},  {"1e3", 1000},
        {"1E-2", 0.01},   {"2d2", 200},        {"1e", 1},         {"1e+", 1},      {"&H1F", 31},
        {"&h1f", 31},     {"&HFFFF", -1},      {"&H10000", 65536}, {"&O17", 15},   {"&o78", 7},
        {"&H", 0},        {"abc", 0},          {"  -  3", -3},    {"\t42\n", 42},  {"1,000", 1},
        {"--5", 0},       {"-", 0},            {"0012", 12},      {"3.", 3},       {"7:", 7},
    };
    // EXPECT_DOUBLE_EQ allows a few units of last place, so "1E-2" and .01 match even if parsed by
    // a different path.
    for (const ValCase& c : cases)
        EXPECT_DOUBLE_EQ(Val(QString::fromUtf8(c.text)), c.value) << "Val(\"" << c.text << "\")";
}

// ---------------------------------------------------------------------------
// Rounding and conversions

TEST(BasicRounding, CIntRoundsHalfToEven)
{
    // Only exact halves go to the even neighbour: 0.5 gives 0 and 1.5 gives 2, while 2.5000001 is
    // past the half and gives 3.
    EXPECT_EQ(CInt(0.5), 0);
    EXPECT_EQ(CInt(1.5), 2);
    EXPECT_EQ(CInt(2.5), 2);
    EXPECT_EQ(CInt(3.5), 4);
    EXPECT_EQ(CInt(-0.5), 0);
    EXPECT_EQ(CInt(-1.5), -2);
    EXPECT_EQ(CInt(-2.5), -2);
    EXPECT_EQ(CInt(2.5000001), 3);
    EXPECT_EQ(CInt(2.4999999), 2);
    EXPECT_EQ(CInt(32767.4), 32767);
    EXPECT_EQ(CInt(-32768.5), -32768);  // rounds to the even -32768: no overflow
}

TEST(BasicRounding, CIntOverflowIsError6)
{
    // The range is checked after rounding: 32767.5 rounds to the even 32768, which is outside
    // -32768..32767 and raises error 6. NaN raises the same error.
    EXPECT_EQ(runtimeErrorOf([] { CInt(32767.5); }), 6);
    EXPECT_EQ(runtimeErrorOf([] { CInt(-32769); }), 6);
    EXPECT_EQ(runtimeErrorOf([] { CInt(1e10); }), 6);
    EXPECT_EQ(runtimeErrorOf([] { CInt(std::nan("")); }), 6);
}

TEST(BasicRounding, CLngAndCByte)
{
    // CLng rounds the same way on the 32-bit range: -3.5 gives -4, and 2147483647.5 rounds up to
    // 2147483648 and raises error 6. CByte takes -0.5 because it rounds to 0, but -1 is out of
    // 0..255.
    EXPECT_EQ(CLng(2.5), 2);
    EXPECT_EQ(CLng(-3.5), -4);
    EXPECT_EQ(CLng(2147483647.4), 2147483647);
    EXPECT_EQ(runtimeErrorOf([] { CLng(2147483647.5); }), 6);
    EXPECT_EQ(runtimeErrorOf([] { CLng(-2147483649.0); }), 6);
    EXPECT_EQ(CByte(254.5), 254);
    EXPECT_EQ(CByte(-0.5), 0);
    EXPECT_EQ(runtimeErrorOf([] { CByte(255.5); }), 6);
    EXPECT_EQ(runtimeErrorOf([] { CByte(-1); }), 6);
    // RoundHalfEven returns a double and does no range check, so 1e300 comes back unchanged.
    EXPECT_DOUBLE_EQ(RoundHalfEven(-1.5), -2);
    EXPECT_DOUBLE_EQ(RoundHalfEven(4.5), 4);
    EXPECT_DOUBLE_EQ(RoundHalfEven(1e300), 1e300);
}

TEST(BasicRounding, IntFloorsFixTruncates)
{
    // Int floors toward minus infinity (-2.5 gives -3), while Fix drops the fraction toward zero
    // (-2.5 gives -2).
    EXPECT_DOUBLE_EQ(Int(2.7), 2);
    EXPECT_DOUBLE_EQ(Int(-2.5), -3);
    EXPECT_DOUBLE_EQ(Fix(-2.5), -2);
    EXPECT_DOUBLE_EQ(Fix(2.7), 2);
    EXPECT_DOUBLE_EQ(Int(-3), -3);
}

// Whole numbers of values from a file: rounded or cut as CLng and Fix, held
// at the ends of the type instead of converting out of range.
TEST(BasicRounding, ClampedWholeHoldsTheEnds)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr auto i32max = std::numeric_limits<int32_t>::max();
    constexpr auto i32min = std::numeric_limits<int32_t>::min();
    constexpr auto i64max = std::numeric_limits<int64_t>::max();
    constexpr auto i64min = std::numeric_limits<int64_t>::min();
    struct Case {
        double v;
        int32_t whole32, fix32;
        int64_t whole64;
        uint8_t wholeByte;
    };
    // clampedWhole rounds half to even (3.5 gives 4), and clampedFix cuts toward zero (3.5 gives
    // 3, -2.7 gives -2). Results past a type's ends, including the infinities, are held at those
    // ends, and NaN gives 0. For uint8_t, 255.5 rounds to 256 and is held at 255.
    // 9223372036854775807.0 is 2^63 as a double, one past int64_t's maximum, so it is held at
    // i64max.
    const Case cases[] = {
        {0, 0, 0, 0, 0},
        {2.5, 2, 2, 2, 2},
        {3.5, 4, 3, 4, 4},
        {-2.5, -2, -2, -2, 0},
        {-2.7, -3, -2, -3, 0},
        {255.5, 256, 255, 256, 255},
        {2147483647.0, i32max, i32max, 2147483647, 255},
        {2147483647.4, i32max, i32max, 2147483647, 255},
        {2147483648.0, i32max, i32max, 2147483648, 255},
        {-2147483648.0, i32min, i32min, -2147483648LL, 0},
        {-2147483649.0, i32min, i32min, -2147483649LL, 0},
        {9223372036854775807.0, i32max, i32max, i64max, 255},
        {-9223372036854775808.0, i32min, i32min, i64min, 0},
        {1e300, i32max, i32max, i64max, 255},
        {-1e300, i32min, i32min, i64min, 0},
        {inf, i32max, i32max, i64max, 255},
        {-inf, i32min, i32min, i64min, 0},
        {std::nan(""), 0, 0, 0, 0},
    };
    // The trace labels each failure with its input value, since one row checks four conversions.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_EQ(clampedWhole<int32_t>(c.v), c.whole32);
        EXPECT_EQ(clampedFix<int32_t>(c.v), c.fix32);
        EXPECT_EQ(clampedWhole<int64_t>(c.v), c.whole64);
        EXPECT_EQ(clampedWhole<uint8_t>(c.v), c.wholeByte);
    }
}

TEST(BasicStr, LeadingBlankForNonNegative)
{
    // Str keeps 15 significant digits and drops the 0 before the decimal point. It changes to E
    // notation from 1e15 upward and below 1e-4: 0.0001 stays as " .0001", but 0.00001 becomes "
    // 1E-05".
    EXPECT_EQ(Str(5), " 5");
    EXPECT_EQ(Str(-5), "-5");
    EXPECT_EQ(Str(2.5), " 2.5");
    EXPECT_EQ(Str(0), " 0");
    EXPECT_EQ(Str(0.5), " .5");
    EXPECT_EQ(Str(-0.25), "-.25");
    EXPECT_EQ(Str(0.1 + 0.2), " .3");  // 15 significant digits
    EXPECT_EQ(Str(123456789012345.0), " 123456789012345");
    EXPECT_EQ(Str(1e15), " 1E+15");
    EXPECT_EQ(Str(0.0001), " .0001");
    EXPECT_EQ(Str(0.00001), " 1E-05");
    EXPECT_EQ(Str(1000), " 1000");
}

// ---------------------------------------------------------------------------
// Format with number patterns

struct FormatCase { double value; const char* pattern; const char* text; };

TEST(BasicFormat, NumberPatternsTable)
{
    // The locale is passed explicitly, so this table does not depend on the default locale another
    // test may set.
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    // '0' forces a digit and '#' prints one only when needed; "###" of 0 is empty, and an optional
    // fraction keeps the separator ("2."). Unlike CInt, halves round away from zero. Sections
    // split by ';' are positive;negative;zero, and an empty negative section falls back to the
    // first one with a minus sign ("0;;" gives -5).
    const FormatCase cases[] = {
        {3.5, "##0.0#", "3.5"},
        {3.456, "##0.0#", "3.46"},
        {3, "##0.0#", "3.0"},
        {0.5, "#.##", ".5"},
        {7, "000000", "000007"},
        {1234567, "000000", "1234567"},
        {1234.5, "###0.##", "1234.5"},
        {2, "###0.##", "2."},          // optional decimals leave the separator
        {0, "#######.#", "."},
        {1234.56, "#######.#", "1234.6"},
        {12, "#######.#", "12."},
        {2.5, "0", "3"},               // halves away from zero
        {-2.5, "0", "-3"},
        {0.125, "0.00", "0.13"},
        {1.005, "0.00", "1.01"},       // decided on 15 significant digits
        {99.96, "##0.0", "100.0"},
        {3.14159, "0.0", "3.1"},
        {-3.14159, "0.0", "-3.1"},
        {1234567, "#,##0", "1,234,567"},
        {999, "#,##0", "999"},
        {0, "#,##0", "0"},
        {0.256, "0%", "26%"},
        {0.5, "0.0%", "50.0%"},
        {5, "0;(0)", "5"},
        {-5, "0;(0)", "(5)"},
        {0, "0;(0);\"zero\"", "zero"},
        {-5, "0;;", "-5"},
        {5, "00", "05"},
        {125, "####0", "125"},
        {0, "##0", "0"},
        {0, "###", ""},
        {12345, "##:##", "123:45"},
        {45, "##:##", ":45"},
        {6.5, "0 \"FT\"", "7 FT"},
        {6.5, "0\\m", "7m"},
        {2.5, "", "2.5"},
        {2, "Fixed", "2.00"},
        {1234.5, "Standard", "1,234.50"},
    };
    for (const FormatCase& c : cases)
        EXPECT_EQ(Format(c.value, QString::fromUtf8(c.pattern), us), QString::fromUtf8(c.text))
            << "Format(" << c.value << ", \"" << c.pattern << "\")";
}

TEST(BasicFormat, UsesTheLocalesSeparators)
{
    const QLocale de(QLocale::German, QLocale::Germany);
    EXPECT_EQ(Format(3.5, "##0.0#", de), "3,5");
    EXPECT_EQ(Format(2, "###0.##", de), "2,");
    EXPECT_EQ(Format(1234.5, "#,##0.00", de), "1.234,50");
    // the default is the application's locale
    QLocale::setDefault(de);
    EXPECT_EQ(Format(0.5, "0.0"), "0,5");
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(Format(0.5, "0.0"), "0.5");
}

// ---------------------------------------------------------------------------
// Format with date and time patterns

TEST(BasicFormat, DatePatterns)
{
    const QDateTime t(QDate(2024, 3, 7), QTime(14, 5, 9));
    // "mm" is the month unless it follows an hour, where it means the minute; "nn" is always the
    // minute.
    EXPECT_EQ(Format(t, "yyyy/mm/dd"), "2024/03/07");
    EXPECT_EQ(Format(t, "mm/dd/yyyy"), "03/07/2024");
    EXPECT_EQ(Format(t, "dd/mm/yyyy"), "07/03/2024");
    EXPECT_EQ(Format(t, "mm/dd/yy"), "03/07/24");
    EXPECT_EQ(Format(t, "yyyymmdd"), "20240307");
    EXPECT_EQ(Format(t, "yymmdd"), "240307");
    EXPECT_EQ(Format(t, "d/m/yyyy"), "7/3/2024");
    EXPECT_EQ(Format(t, "mmm yyyy"), "Mar 2024");
    EXPECT_EQ(Format(t, "hh:nn"), "14:05");
    EXPECT_EQ(Format(t, "hh:mm"), "14:05");  // m after an hour is the minute
    EXPECT_EQ(Format(t, "hh:mm:ss"), "14:05:09");
    EXPECT_EQ(Format(t, "hhnn"), "1405");
    EXPECT_EQ(Format(t, "hhmmss"), "140509");
    EXPECT_EQ(Format(t, "h:nn AM/PM"), "2:05 PM");
    EXPECT_EQ(Format(t, "hh:nn am/pm"), "02:05 pm");
    EXPECT_EQ(Format(t, "h:nn A/P"), "2:05 P");
    const QDateTime night(QDate(2024, 3, 7), QTime(0, 30));
    // In 12-hour form midnight shows as 12 AM and noon as 12 PM, while "hh" alone shows midnight
    // as 00.
    EXPECT_EQ(Format(night, "h:nn AM/PM"), "12:30 AM");
    EXPECT_EQ(Format(night, "hh:nn"), "00:30");
    const QDateTime noon(QDate(2024, 3, 7), QTime(12, 0));
    EXPECT_EQ(Format(noon, "hh:nn AM/PM"), "12:00 PM");
}

// ---------------------------------------------------------------------------
// Strings

TEST(BasicStrings, Helpers)
{
    // Positions are 1-based. Asking for a length below 0 or a start of 0 raises error 5, while a
    // start past the end gives an empty string.
    EXPECT_EQ(Left("abc", 2), "ab");
    EXPECT_EQ(Left("abc", 5), "abc");
    EXPECT_EQ(Right("abc", 2), "bc");
    EXPECT_EQ(Mid("abcdef", 2, 3), "bcd");
    EXPECT_EQ(Mid("abcdef", 4), "def");
    EXPECT_EQ(Mid("abc", 5), "");
    EXPECT_EQ(runtimeErrorOf([] { Left("abc", -1); }), 5);
    EXPECT_EQ(runtimeErrorOf([] { Mid("abc", 0); }), 5);
    // InStr returns the 1-based position or 0 when nothing is found, and matches case only when
    // the last argument is not true. An empty search string is found at the start position if it
    // lies within the text ("abc", start 2, gives 2) and is not found past it (start 5 gives 0).
    EXPECT_EQ(InStr("abcabc", "c"), 3);
    EXPECT_EQ(InStr(4, "abcabc", "c"), 6);
    EXPECT_EQ(InStr(1, "ABC", "b"), 0);
    EXPECT_EQ(InStr(1, "ABC", "b", true), 2);
    EXPECT_EQ(InStr(2, "abc", ""), 2);
    EXPECT_EQ(InStr(5, "abc", ""), 0);
    EXPECT_EQ(InStr("abc", "x"), 0);
    EXPECT_EQ(InStrRev("abcabc", "b"), 5);
    EXPECT_EQ(InStrRev("abcabc", "B", true), 5);
    EXPECT_EQ(Trim("  a b  "), "a b");
    EXPECT_EQ(Trim("\ta "), "\ta");  // blanks only
    EXPECT_EQ(LTrim("  x "), "x ");
    EXPECT_EQ(RTrim("  x "), "  x");
    EXPECT_EQ(UCase("abC"), "ABC");
    EXPECT_EQ(LCase("AbC"), "abc");
    EXPECT_EQ(Space(3), "   ");
    // Negative values print in 16-bit form when they fit (-1 gives FFFF) and in 32-bit form
    // otherwise (-70000 gives FFFEEE90).
    EXPECT_EQ(Hex(255), "FF");
    EXPECT_EQ(Hex(-1), "FFFF");
    EXPECT_EQ(Hex(-70000), "FFFEEE90");
    EXPECT_EQ(Hex(0), "0");
}

// ---------------------------------------------------------------------------
// The generator

TEST(BasicGenerator, FreshGeneratorFirstValues)
{
    // A fresh generator starts from state 0x50000. Each next() moves to a new 24-bit state and
    // returns that state divided by 2^24.
    Generator g;
    EXPECT_EQ(g.state(), 0x50000u);
    EXPECT_NEAR(g.next(), 0.7055475, 1e-7);
    EXPECT_EQ(g.state(), 0xB49EC3u);
    EXPECT_NEAR(g.next(), 0.533424, 1e-7);
    EXPECT_EQ(g.state(), 0x888E7Au);
    EXPECT_NEAR(g.next(), 0.5795186, 1e-7);
    EXPECT_EQ(g.state(), 0x945B55u);
    EXPECT_FLOAT_EQ(g.last(), 0.5795186f);
    // values are state / 2^24 exactly
    EXPECT_EQ(g.last(), float(0x945B55) / 16777216.0f);
}

TEST(BasicGenerator, ReseedWithNegativeNumber)
{
    Generator g;
    g.next();
    // Rnd(-1) of the run time: 0.224007...
    EXPECT_FLOAT_EQ(g.reseed(-1.0f), 0.2240070104598999f);
    EXPECT_EQ(g.state(), 0x395886u);
    EXPECT_FLOAT_EQ(g.next(), 0.035845816135406494f);
    // the same seed starts the same sequence, whatever came before
    Generator h;
    EXPECT_EQ(h.reseed(-1.0f), float(0x395886) / 16777216.0f);
    EXPECT_FLOAT_EQ(g.reseed(-5.5f), 0.6508256793022156f);
}

TEST(BasicGenerator, RandomizeMixesTheHighWord)
{
    Generator g;
    g.reseed(-1.0f);
    // In this case randomize leaves the lowest byte of the state as it was (0x395886 becomes
    // 0x3FF086) and changes the bits above it.
    g.randomize(1.0);
    EXPECT_EQ(g.state(), 0x3FF086u);
    EXPECT_FLOAT_EQ(g.next(), 0.3335753083229065f);
    EXPECT_FLOAT_EQ(g.next(), 0.06816387176513672f);

    Generator h;
    h.reseed(-5.5f);
    h.randomize(12345.0);
    EXPECT_EQ(h.state(), 0x5C4883u);
    EXPECT_FLOAT_EQ(h.next(), 0.4084659814834595f);
    EXPECT_FLOAT_EQ(h.next(), 0.4348614811897278f);
}

TEST(BasicGenerator, StateIs24Bits)
{
    Generator g;
    // setState keeps only the low 24 bits: 0xFFABCDEF becomes 0xABCDEF. This is why every value
    // from next() stays within [0, 1).
    g.setState(0xFFABCDEF);
    EXPECT_EQ(g.state(), 0xABCDEFu);
    for (int i = 0; i < 1000; ++i) {
        float v = g.next();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        ASSERT_LE(g.state(), 0xFFFFFFu);
    }
    // SharedGenerator returns the same object on every call.
    EXPECT_EQ(&SharedGenerator(), &SharedGenerator());
}

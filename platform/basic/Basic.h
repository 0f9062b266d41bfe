#pragma once
// The run time of the original program: number parsing and rounding, string
// helpers, Format patterns and the seedable generator the scrambled files
// depend on. Behaviour follows that run time exactly, since stored files and
// printed texts were produced with it.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>
#include <stdexcept>

namespace basic {

// A run-time error with the run time's own number (5 invalid call, 6 overflow,
// 13 type mismatch).
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(int number, const QString& description);
    int number() const { return number_; }
private:
    int number_;
};

// Leading number of a text: skips blanks, accepts sign, digits, one ".",
// an exponent, "&H" hex and "&O" octal; stops at the first other character.
double Val(const QString& text);

// Round half to even, then range-check (error 6 on overflow).
int16_t CInt(double v);
int32_t CLng(double v);
uint8_t CByte(double v);
// Round half to even without a range check.
double RoundHalfEven(double v);
double Int(double v);  // floor
double Fix(double v);  // toward zero

// Str(5) = " 5", Str(-5) = "-5", Str(2.5) = " 2.5".
QString Str(double v);

// Format(value, pattern) for the number patterns the program uses:
// "0", "#", ".", ",", "%", literal text, and sections separated by ";".
// The decimal and group separators come from the locale given.
QString Format(double value, const QString& pattern, const QLocale& locale = QLocale());
// Date/time patterns: yyyy yy mm dd hh nn ss "AM/PM", as in the run time.
QString Format(const QDateTime& value, const QString& pattern);

QString Left(const QString& s, int n);
QString Right(const QString& s, int n);
QString Mid(const QString& s, int start1, int length = -1);
// 1-based position of find in s from start1; 0 when absent.
int InStr(int start1, const QString& s, const QString& find, bool ignoreCase = false);
int InStr(const QString& s, const QString& find);
int InStrRev(const QString& s, const QString& find, bool ignoreCase = false);
QString Trim(const QString& s);
QString LTrim(const QString& s);
QString RTrim(const QString& s);
QString UCase(const QString& s);
QString LCase(const QString& s);
QString Space(int n);
QString Hex(qint64 v);

// The generator. State is 24 bits, 0x50000 at start.
class Generator {
public:
    // Rnd(): next value in [0, 1).
    float next();
    // Rnd(x) with x < 0: reseed from x alone, then step once and return the value.
    float reseed(float negative);
    // Randomize d: mixes d's high word into the middle bytes of the state.
    void randomize(double d);
    // Rnd(0): the last value again.
    float last() const;
    uint32_t state() const { return state_; }
    void setState(uint32_t s) { state_ = s & 0xFFFFFF; }
private:
    uint32_t state_ = 0x50000;
};

// The program's one shared generator (only the scrambler uses it).
Generator& SharedGenerator();

} // namespace basic

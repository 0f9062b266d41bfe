#pragma once
// The DAN DL7 file layout that Keelbook reads and writes: lines, fields,
// segment names, unit codes, the recording interval and the gas codes. Plain
// code without the log, shared by the importer and the exporter, so that the
// program reads back every file it writes.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace DL7 {

// Segment identifiers, compared exactly (a line "zdh|..." is not a header).
inline constexpr char kFileHeader[] = "FSH";
inline constexpr char kRecordHeader[] = "ZRH";
inline constexpr char kDiveHeader[] = "ZDH";
inline constexpr char kDiveTrailer[] = "ZDT";
inline constexpr char kSamplesOpen[] = "ZDP{";
inline constexpr char kSamplesClose[] = "ZDP}";
// The delimiter set that FSH and ZRH carry in their field 1.
inline constexpr char kDelimiters[] = "^~<>{}";
inline constexpr QChar kFieldSeparator = QLatin1Char('|');
// Every line the writer ends.
inline constexpr char kLineEnd[] = "\r\n";

// Least field counts the reader demands of each segment.
inline constexpr int kFileHeaderFields = 6;
inline constexpr int kRecordHeaderFields = 7;
inline constexpr int kDiveHeaderFields = 6;
inline constexpr int kDiveTrailerFields = 5;
// The largest sample time, in seconds (ten hours).
inline constexpr double kMaxSampleSeconds = 36000;

// The file's lines, text in the system's 8-bit code page, or UTF-8 when the
// bytes are whole UTF-8 (a leading byte-order mark dropped), or UTF-16 behind
// its byte-order mark (a text that is no whole UTF-16 reads as one NUL). A carriage
// return, a line feed or the pair of them ends a line, so files written on any
// system read alike; a last line without an end counts too.
QStringList splitLines(const QByteArray& bytes);
// The fields of one line: split at every "|", no quoting or escaping; a
// trailing "|" adds an empty last field.
QStringList splitFields(const QString& line);
// Joins fields into one line with its separator (the writer's side).
QString joinFields(const QStringList& fields);

// A number from the start of a field, "." as decimal point whatever the
// locale; what follows it is ignored, and an empty or non-numeric field
// reads as 0.
double readNumber(const QString& field);
// A number as a field: "." as decimal point, at most `decimals` decimals,
// trailing zeros kept (the writer's two-decimal times are "12.50").
QString numberField(double value, int decimals);

// Unit codes, compared without regard to letter case ("bar" is "BAR").
bool isDepthUnit(const QString& code); // FSWG FFWG MSWG MFWG
bool isTemperatureUnit(const QString& code); // C F K
bool isPressureUnit(const QString& code); // PSIA BAR ATA KGSC KPA MPA
// FSWG and FFWG are feet; the metre codes metres. Fresh and sea water alike.
bool depthIsFeet(const QString& code);

// Values of a file in the log's units: feet, degrees F, psi. The fraction of
// temperatures and pressures is cut off toward zero, as the log keeps them.
// An unknown unit has no value, nor has a value beyond the whole numbers the
// program counts in: the result is false and out is left alone.
double depthToFeet(const QString& depthUnit, double value);
bool temperatureToF(const QString& unit, double value, int& out);
bool pressureToPsi(const QString& unit, double value, int& out);

// The recording interval, as "Q30S": the letter Q (either case), a number
// and one unit letter S, M or H in upper case, at most ten hours. An interval
// that does not begin with Q is not checked, nor is an empty one.
bool InSampleRange(const QString& interval);
// Its parts as the log keeps them: the first character, the last one, and
// the number between them (0 when there is none).
struct IntervalParts {
    QString first;
    QString last;
    double number = 0;
};
IntervalParts splitInterval(const QString& interval);

// Gas codes: below 2 air (0 in the log); from 2 up the oxygen percentage is
// (code - 2) x 100, and a result under 21 means pure oxygen (100).
int gasPercent(double code);
// The code of an oxygen percentage: "1" for air (0 or anything under 21),
// "2." and two digits for 21 to 99, "2.1" for 100.
QString gasCode(int oxygenPercent);

// The date and time field of ZDH and ZDT: at least 12 characters, read by
// position as yyyymmddhhmm (later characters ignored). False when shorter.
bool splitDateTime(const QString& field, QString& date, QString& time);
// The field for a stored date "yyyy/mm/dd" and time "hh:mm": 12 digits.
QString dateTimeField(const QString& date, const QString& time);

} // namespace DL7

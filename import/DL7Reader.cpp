#include "import/DL7Reader.h"

#include "common/DL7Layout.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace DL7 {

bool Recorder::feet() const
{
    return depthIsFeet(depthUnit);
}

namespace {

// What was wrong in a refused line, as numbered texts filled in with values.
enum FaultText {
    kTooFewFields = 9352, // it has %1 fields; the segment needs %2
    kDepthUnit = 9353,
    kTemperatureUnit = 9354,
    kPressureUnit = 9355,
    kSerialNumber = 9356,
    kNoRecordHeader = 9357,
    kDiveNotClosed = 9358,
    kDiveNumber = 9359,
    kInterval = 9360,
    kDateTooShort = 9361,
    kNoSuchDate = 9362,
    kSamplesOutsideDive = 9363,
    kSampleTime = 9364, // %1 minutes, dive %2 of the file
    kFourthGas = 9365, // dive %1 of the file
    kTemperature = 9366,
    kPressure = 9367,
    kMaxDepth = 9368,
    kTrailerOutsideDive = 9369,
    kFileEndsInDive = 9370,
    kNotText = 9371,
};

// What one dive gathers between its header and its trailer.
struct DiveState {
    double sampleTime = 0; // seconds, of the latest sample row
    double switchTime = 0; // sample time at the latest gas switch
    int tank = 1; // 1 to 3
    int carriedPressure = 0;
    int carriedTemperature = 0;
    double depthSum = 0;
    int samples = 0;
    std::array<int, 3> gas {-1, -1, -1};
    std::array<long long, 3> timeOnTank {};
    std::array<long long, 3> tankBase {};
    std::array<long long, 3> tankDepthSum {};
    std::array<int, 3> tankRows {};
    std::array<double, 3> startPressure {};
    std::array<double, 3> endPressure {};
};

// A date and time field as a moment of no time zone, so that no change of
// clocks falls between the two ends of a dive.
QDateTime fileMoment(const QString& field)
{
    const QDate date = QDate::fromString(field.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(field.mid(8, 4), QStringLiteral("HHmm"));
    return date.isValid() && time.isValid() ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

long long roundedWhole(double v)
{
    return std::llround(v);
}

bool nonEmptyPositive(const QStringList& f, int i, double& value)
{
    if (f.size() <= i || f.at(i).isEmpty())
        return false;
    value = readNumber(f.at(i));
    return value > 0;
}

class Reader {
public:
    explicit Reader(File& file, Fault& fault) : file_(file), fault_(fault) { }

    ReadResult line(int number, QString text)
    {
        lineNo_ = number;
        // Blanks an editor or another program left at the end of a line are
        // no part of its last field: "ZDP{ " still opens the samples.
        qsizetype end = text.size();
        while (end > 0 && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
            --end;
        text.truncate(end);
        if (text.isEmpty())
            return ReadResult::Read;
        const QStringList f = splitFields(text);
        segment_ = f.at(0).left(8);
        if (inSamples_) {
            if (f.at(0) == QLatin1String(kSamplesClose)) {
                inSamples_ = false;
                return ReadResult::Read;
            }
            segment_ = QStringLiteral("ZDP");
            return sample(f);
        }
        const QString& id = f.at(0);
        if (id.isEmpty())
            return ReadResult::Read;
        if (id == QLatin1String(kFileHeader)) {
            // The sending application: Keelbook's own files mark the dive's
            // first gas with a start line of their own.
            ownSender_ = f.size() > 2 && f.at(2).startsWith(QLatin1String("KCI101"));
            return f.size() < kFileHeaderFields ? tooFew(f, kFileHeaderFields) : ReadResult::Read;
        }
        if (id == QLatin1String(kRecordHeader))
            return recordHeader(f);
        if (id == QLatin1String(kDiveHeader))
            return diveHeader(f);
        if (id == QLatin1String(kSamplesOpen)) {
            // Samples belong to the dive whose header came last and whose
            // trailer has not.
            if (!open_)
                return fail(kSamplesOutsideDive);
            inSamples_ = true;
            startLineAllowed_ = true;
            return ReadResult::Read;
        }
        if (id == QLatin1String(kDiveTrailer))
            return trailer(f);
        // Keelbook's writer names itself in its one application record.
        if (id.startsWith(QLatin1String("ZAR{Keelbook Version "))
            && id.endsWith(QLatin1String(" DL7 Level 1 Export File}")))
            ownRecord_ = true;
        return ReadResult::Read; // ZPD, ZPA, ZAR and unknown segments
    }

    // A dive still open at the end of the file was cut off.
    ReadResult end()
    {
        if (!open_ && !inSamples_)
            return ReadResult::Read;
        // Told at the header of the dive that has no end.
        lineNo_ = diveHeaderLine_;
        segment_ = QString::fromLatin1(kDiveHeader);
        return fail(kFileEndsInDive);
    }

    ReadResult fail(int text, const QStringList& args = {}, ReadResult result = ReadResult::Malformed)
    {
        fault_.line = lineNo_;
        fault_.segment = segment_;
        fault_.text = text;
        fault_.args = args;
        return result;
    }

private:
    ReadResult tooFew(const QStringList& f, int needed)
    {
        return fail(kTooFewFields, {QString::number(f.size()), QString::number(needed)});
    }

    // A number as the file gave it, for a message: cut to a length a box
    // can show.
    static QString shown(const QString& field)
    {
        const QString t = field.trimmed();
        return t.size() > 24 ? t.left(24) + QStringLiteral("...") : t;
    }

    ReadResult recordHeader(const QStringList& f)
    {
        if (f.size() < kRecordHeaderFields)
            return tooFew(f, kRecordHeaderFields);
        Recorder r;
        r.identifier = f.at(2);
        const double serial = std::round(readNumber(f.at(3)));
        if (serial < -2147483648.0 || serial > 2147483647.0)
            return fail(kSerialNumber, {shown(f.at(3))});
        r.serial = static_cast<int32_t>(serial);
        r.depthUnit = f.at(4).toUpper();
        if (!isDepthUnit(r.depthUnit))
            return fail(kDepthUnit, {shown(f.at(4))});
        // A unit field that the line carries before further fields must be a
        // listed unit; the line's last field is read when it is one.
        if (f.size() >= 8) {
            if (!isTemperatureUnit(f.at(6)))
                return fail(kTemperatureUnit, {shown(f.at(6))});
            r.temperatureUnit = f.at(6).toUpper();
        } else if (isTemperatureUnit(f.at(6))) {
            r.temperatureUnit = f.at(6).toUpper();
        }
        if (f.size() >= 9) {
            if (!isPressureUnit(f.at(7)))
                return fail(kPressureUnit, {shown(f.at(7))});
            r.pressureUnit = f.at(7).toUpper();
        } else if (f.size() == 8 && isPressureUnit(f.at(7))) {
            r.pressureUnit = f.at(7).toUpper();
        }
        file_.recorders.push_back(r);
        return ReadResult::Read;
    }

    ReadResult diveHeader(const QStringList& f)
    {
        if (f.size() < kDiveHeaderFields)
            return tooFew(f, kDiveHeaderFields);
        if (open_)
            return fail(kDiveNotClosed);
        if (file_.recorders.empty())
            return fail(kNoRecordHeader);
        Dive d;
        d.recorder = int(file_.recorders.size()) - 1;
        const double diveNo = readNumber(f.at(2));
        if (diveNo < -32768 || diveNo > 32767)
            return fail(kDiveNumber, {shown(f.at(2))});
        d.diveNo = static_cast<int>(std::trunc(diveNo));
        const QString interval = f.at(4);
        if (!InSampleRange(interval))
            return fail(kInterval, {shown(interval)}, ReadResult::IntervalRefused);
        if (!splitDateTime(f.at(5), d.date, d.time))
            return fail(kDateTooShort, {shown(f.at(5))});
        // The log keeps the date and time as they stand: one that no
        // calendar has would be a dive no list can place.
        if (!QDate::fromString(d.date, QStringLiteral("yyyy/MM/dd")).isValid()
            || !QTime::fromString(d.time, QStringLiteral("HH:mm")).isValid())
            return fail(kNoSuchDate, {shown(f.at(5))});
        startField_ = f.at(5);
        const IntervalParts parts = splitInterval(interval);
        d.header = {
            {QStringLiteral("DIVENO"), d.diveNo},
            {QStringLiteral("FIRMWAREREV"), QStringLiteral("XX")},
            {QStringLiteral("DIVEDATE"), d.date},
            {QStringLiteral("DIVETIME"), d.time},
            {QStringLiteral("DATATYPE"), 8},
            {QStringLiteral("PSIGROUPIN"), parts.first},
            {QStringLiteral("PSIGROUPOUT"), parts.last},
            {QStringLiteral("N1"), parts.number},
            {QStringLiteral("CUSTDATA5"), 10},
        };
        file_.dives.push_back(std::move(d));
        diveHeaderLine_ = lineNo_;
        state_ = DiveState();
        open_ = true;
        return ReadResult::Read;
    }

    ReadResult sample(const QStringList& f)
    {
        if (f.size() < 3)
            return ReadResult::Read;
        const Recorder& rec = file_.recorders.at(size_t(file_.dives.back().recorder));
        DiveState& s = state_;
        const bool firstLine = startLineAllowed_;
        startLineAllowed_ = false;
        // Keelbook writes "|0|0|gas|" before a dive whose first sample is
        // below the surface or after its start: it gives the first gas and is
        // no sample of the dive (its own samples' times have two decimals).
        if (ownSender_ && ownRecord_ && firstLine && f.size() == 5 && f.at(1) == QLatin1String("0")
            && f.at(2) == QLatin1String("0") && !f.at(3).isEmpty() && f.at(4).isEmpty()) {
            s.gas[size_t(s.tank - 1)] = gasPercent(readNumber(f.at(3)));
            return ReadResult::Read;
        }
        const int ordno = s.samples + 1;
        bool switched = false;
        int pressure = s.carriedPressure;
        if (f.size() >= 4 && !f.at(3).isEmpty()) {
            const int g = gasPercent(readNumber(f.at(3)));
            if (readNumber(f.at(1)) == 0 && readNumber(f.at(2)) == 0) {
                s.gas[size_t(s.tank - 1)] = g;
            } else {
                // A switch back to a gas in use returns to its tank; a new
                // gas takes the next tank without one. A gas code that only
                // repeats the gas breathed changes nothing but the carried
                // pressure, which restarts as at every switch.
                int found = 0;
                for (int t = 1; t <= 3 && !found; ++t) {
                    if (t != s.tank && s.gas[size_t(t - 1)] == g)
                        found = t;
                }
                if (!found && s.gas[size_t(s.tank - 1)] == g)
                    found = s.tank;
                for (int t = 1; t <= 3 && !found; ++t) {
                    if (s.gas[size_t(t - 1)] < 0)
                        found = t;
                }
                if (!found)
                    return fail(kFourthGas, {QString::number(file_.dives.size())});
                const size_t cur = size_t(s.tank - 1);
                s.timeOnTank[cur] = roundedWhole(double(s.tankBase[cur]) + s.sampleTime - s.switchTime);
                s.tankBase[cur] = s.timeOnTank[cur];
                s.switchTime = s.sampleTime;
                switched = found != s.tank;
                s.tank = found;
                s.gas[size_t(found - 1)] = g;
                s.carriedPressure = 0;
                pressure = 0;
            }
        }
        const double time = static_cast<float>(readNumber(f.at(1)) * 60);
        // Ten hours either side of the start: a time beyond that is no
        // dive's, and the bottom time taken from it would not be a number.
        if (time > kMaxSampleSeconds || time < -kMaxSampleSeconds)
            return fail(kSampleTime, {shown(f.at(1)), QString::number(file_.dives.size())});
        s.sampleTime = time;
        const size_t cur = size_t(s.tank - 1);
        // The time on a tank goes on from what it had when the diver last
        // switched away from it.
        s.timeOnTank[cur] = roundedWhole(double(s.tankBase[cur]) + time - s.switchTime);
        const double depth = depthToFeet(rec.depthUnit, readNumber(f.at(2)));
        s.depthSum = static_cast<float>(s.depthSum + depth);
        s.tankDepthSum[cur] = roundedWhole(double(s.tankDepthSum[cur]) + depth);
        ++s.tankRows[cur];

        Row row;
        row.reserve(12);
        row.emplace_back(QStringLiteral("ORDNO"), ordno);
        row.emplace_back(QStringLiteral("SWITCHED"), switched);
        row.emplace_back(QStringLiteral("TANKNO"), s.tank);
        row.emplace_back(QStringLiteral("BTIME"), time);
        row.emplace_back(QStringLiteral("DEPTH"), depth);
        if (f.size() >= 6)
            row.emplace_back(QStringLiteral("VARI"), f.at(5).toUpper() == QLatin1String("T") ? 15 : 0);
        if (f.size() >= 7)
            row.emplace_back(QStringLiteral("VSTATUS"), f.at(6).toUpper() == QLatin1String("T") ? 255 : 0);
        double v = 0;
        if (nonEmptyPositive(f, 7, v))
            row.emplace_back(QStringLiteral("SDEPTH"), depthToFeet(rec.depthUnit, v));
        int temperature = s.carriedTemperature;
        int converted = 0;
        // A value in the file's own unit that no whole number holds is no
        // reading: the file is refused, as for a depth beyond the log's.
        if (nonEmptyPositive(f, 8, v)) {
            if (temperatureToF(rec.temperatureUnit, v, converted)) {
                temperature = converted;
                s.carriedTemperature = converted;
            } else if (isTemperatureUnit(rec.temperatureUnit)) {
                return fail(kTemperature, {shown(f.at(8))});
            }
        }
        if (nonEmptyPositive(f, 10, v)) {
            if (pressureToPsi(rec.pressureUnit, v, converted)) {
                pressure = converted;
                s.carriedPressure = converted;
            } else if (isPressureUnit(rec.pressureUnit)) {
                return fail(kPressure, {shown(f.at(10))});
            }
        }
        row.emplace_back(QStringLiteral("TEMP"), temperature);
        row.emplace_back(QStringLiteral("NEWSPSI"), pressure);
        if (s.startPressure[cur] == 0)
            s.startPressure[cur] = pressure;
        s.endPressure[cur] = pressure;
        s.samples = ordno;
        file_.dives.back().samples.push_back(std::move(row));
        return ReadResult::Read;
    }

    ReadResult trailer(const QStringList& f)
    {
        if (f.size() < kDiveTrailerFields)
            return tooFew(f, kDiveTrailerFields);
        if (!open_)
            return fail(kTrailerOutsideDive);
        Dive& d = file_.dives.back();
        const Recorder& rec = file_.recorders.at(size_t(d.recorder));
        const DiveState& s = state_;
        Row& h = d.header;

        // Whole feet in MDEPTH, the fraction in sixteenths in TDEPTH, as the
        // dive computers deliver them.
        const double maxDepth = depthToFeet(rec.depthUnit, readNumber(f.at(3)));
        double whole = std::floor(maxDepth);
        long long sixteenths = std::llround((maxDepth - whole) * 16);
        if (sixteenths >= 16) {
            whole += 1;
            sixteenths -= 16;
        }
        if (whole > 32767 || whole < -32768)
            return fail(kMaxDepth, {shown(f.at(3))});
        h.emplace_back(QStringLiteral("MDEPTH"), static_cast<int>(whole));
        h.emplace_back(QStringLiteral("TDEPTH"), static_cast<int>(sixteenths));

        if (s.samples > 0) {
            // Whole minutes that cover the last sample, so that the dive's
            // time reaches the end of its profile.
            h.emplace_back(QStringLiteral("BTIME"), static_cast<long long>(std::ceil(s.sampleTime / 60)));
        } else {
            // Without samples the bottom time is the span from leaving the
            // surface to leaving the water.
            const QDateTime in = fileMoment(startField_);
            const QDateTime out = fileMoment(f.at(4));
            if (in.isValid() && out.isValid() && out >= in)
                h.emplace_back(QStringLiteral("BTIME"), in.secsTo(out) / 60);
        }
        int temperature = 0;
        if (f.size() >= 6 && !f.at(5).isEmpty()) {
            if (temperatureToF(rec.temperatureUnit, readNumber(f.at(5)), temperature)) {
                h.emplace_back(QStringLiteral("TEMP"), temperature);
                h.emplace_back(QStringLiteral("AIR"), temperature);
                h.emplace_back(QStringLiteral("SURFACE"), temperature);
            } else if (isTemperatureUnit(rec.temperatureUnit)) {
                return fail(kTemperature, {shown(f.at(5))});
            }
        }
        static const char* const gasColumns[] = {"FO2", "FO2GAS2", "FO2GAS3"};
        static const char* const timeColumns[] = {"BTIME1", "BTIME2", "BTIME3"};
        static const char* const avgColumns[] = {"AVGDEPTH1", "AVGDEPTH2", "AVGDEPTH3"};
        static const char* const startColumns[] = {"SPSI", "SPSI2", "SPSI3"};
        static const char* const endColumns[] = {"EPSI", "EPSI2", "EPSI3"};
        for (size_t t = 0; t < 3; ++t) {
            if (s.gas[t] >= 0)
                h.emplace_back(QLatin1String(gasColumns[t]), s.gas[t]);
            h.emplace_back(QLatin1String(timeColumns[t]), s.timeOnTank[t]);
            if (s.tankRows[t] > 0)
                h.emplace_back(QLatin1String(avgColumns[t]), double(s.tankDepthSum[t]) / s.tankRows[t]);
            h.emplace_back(QLatin1String(startColumns[t]), s.startPressure[t]);
            h.emplace_back(QLatin1String(endColumns[t]), s.endPressure[t]);
        }
        if (s.samples > 0)
            h.emplace_back(QStringLiteral("AVGDEPTH"), s.depthSum / s.samples);
        open_ = false;
        return ReadResult::Read;
    }

    File& file_;
    Fault& fault_;
    int lineNo_ = 0;
    int diveHeaderLine_ = 0;
    QString segment_;
    // The file header and the application record of a file Keelbook wrote.
    bool ownSender_ = false;
    bool ownRecord_ = false;
    bool startLineAllowed_ = false; // no sample row of the dive read yet
    DiveState state_;
    QString startField_;
    bool open_ = false; // a dive header without its trailer yet
    bool inSamples_ = false;
};

} // namespace

ReadResult read(const QByteArray& bytes, File& file, Fault* fault)
{
    file = File();
    Fault unused;
    Fault& where = fault ? *fault : unused;
    where = Fault();
    const QStringList lines = splitLines(bytes);
    // Text has no NUL character; a file with one is no DL7 file at all.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).contains(QChar(0))) {
            where.line = int(i) + 1;
            where.text = kNotText;
            return ReadResult::Malformed;
        }
    }
    Reader reader(file, where);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ReadResult r = reader.line(int(std::min<qsizetype>(i + 1, INT32_MAX)), lines.at(i));
        if (r != ReadResult::Read)
            return r;
    }
    return reader.end();
}

} // namespace DL7

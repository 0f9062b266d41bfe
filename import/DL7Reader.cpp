#include "import/DL7Reader.h"

#include "common/DL7Layout.h"

#include <QDateTime>

#include <array>
#include <cmath>

namespace DL7 {

bool Recorder::feet() const
{
    return depthIsFeet(depthUnit);
}

namespace {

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
    explicit Reader(File& file) : file_(file) { }

    ReadResult line(QString text)
    {
        // Blanks an editor or another program left at the end of a line are
        // no part of its last field: "ZDP{ " still opens the samples.
        qsizetype end = text.size();
        while (end > 0 && (text.at(end - 1) == QLatin1Char(' ') || text.at(end - 1) == QLatin1Char('\t')))
            --end;
        text.truncate(end);
        if (text.isEmpty())
            return ReadResult::Read;
        const QStringList f = splitFields(text);
        if (inSamples_) {
            if (f.at(0) == QLatin1String(kSamplesClose)) {
                inSamples_ = false;
                return ReadResult::Read;
            }
            return sample(f);
        }
        const QString& id = f.at(0);
        if (id.isEmpty())
            return ReadResult::Read;
        if (id == QLatin1String(kFileHeader))
            return f.size() < kFileHeaderFields ? ReadResult::Malformed : ReadResult::Read;
        if (id == QLatin1String(kRecordHeader))
            return recordHeader(f);
        if (id == QLatin1String(kDiveHeader))
            return diveHeader(f);
        if (id == QLatin1String(kSamplesOpen)) {
            // Samples belong to the dive whose header came last and whose
            // trailer has not.
            if (!open_)
                return ReadResult::Malformed;
            inSamples_ = true;
            return ReadResult::Read;
        }
        if (id == QLatin1String(kDiveTrailer))
            return trailer(f);
        return ReadResult::Read; // ZPD, ZPA, ZAR and unknown segments
    }

    // A dive still open at the end of the file was cut off.
    ReadResult end() const { return open_ || inSamples_ ? ReadResult::Malformed : ReadResult::Read; }

private:
    ReadResult recordHeader(const QStringList& f)
    {
        if (f.size() < kRecordHeaderFields)
            return ReadResult::Malformed;
        Recorder r;
        r.identifier = f.at(2);
        const double serial = std::round(readNumber(f.at(3)));
        if (serial < -2147483648.0 || serial > 2147483647.0)
            return ReadResult::Malformed;
        r.serial = static_cast<int32_t>(serial);
        r.depthUnit = f.at(4).toUpper();
        if (!isDepthUnit(r.depthUnit))
            return ReadResult::Malformed;
        // A unit field that the line carries before further fields must be a
        // listed unit; the line's last field is read when it is one.
        if (f.size() >= 8) {
            if (!isTemperatureUnit(f.at(6)))
                return ReadResult::Malformed;
            r.temperatureUnit = f.at(6).toUpper();
        } else if (isTemperatureUnit(f.at(6))) {
            r.temperatureUnit = f.at(6).toUpper();
        }
        if (f.size() >= 9) {
            if (!isPressureUnit(f.at(7)))
                return ReadResult::Malformed;
            r.pressureUnit = f.at(7).toUpper();
        } else if (f.size() == 8 && isPressureUnit(f.at(7))) {
            r.pressureUnit = f.at(7).toUpper();
        }
        file_.recorders.push_back(r);
        return ReadResult::Read;
    }

    ReadResult diveHeader(const QStringList& f)
    {
        if (f.size() < kDiveHeaderFields || open_ || file_.recorders.empty())
            return ReadResult::Malformed;
        Dive d;
        d.recorder = int(file_.recorders.size()) - 1;
        const double diveNo = readNumber(f.at(2));
        if (diveNo < -32768 || diveNo > 32767)
            return ReadResult::Malformed;
        d.diveNo = static_cast<int>(std::trunc(diveNo));
        const QString interval = f.at(4);
        if (!InSampleRange(interval))
            return ReadResult::IntervalRefused;
        if (!splitDateTime(f.at(5), d.date, d.time))
            return ReadResult::Malformed;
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
        state_ = DiveState();
        open_ = true;
        return ReadResult::Read;
    }

    ReadResult sample(const QStringList& f)
    {
        if (!open_)
            return ReadResult::Malformed;
        if (f.size() < 3)
            return ReadResult::Read;
        const Recorder& rec = file_.recorders.at(size_t(file_.dives.back().recorder));
        DiveState& s = state_;
        const int ordno = s.samples + 1;
        bool switched = false;
        int pressure = s.carriedPressure;
        if (f.size() >= 4 && !f.at(3).isEmpty()) {
            const int g = gasPercent(readNumber(f.at(3)));
            if (readNumber(f.at(1)) == 0 && readNumber(f.at(2)) == 0) {
                s.gas[size_t(s.tank - 1)] = g;
            } else {
                // Every switch takes the next tank without a gas.
                int found = 0;
                for (int t = 1; t <= 3 && !found; ++t) {
                    if (s.gas[size_t(t - 1)] < 0)
                        found = t;
                }
                if (!found)
                    return ReadResult::Malformed;
                const size_t cur = size_t(s.tank - 1);
                s.timeOnTank[cur] = roundedWhole(s.sampleTime - s.switchTime - double(s.tankBase[cur]));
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
            return ReadResult::Malformed;
        s.sampleTime = time;
        const size_t cur = size_t(s.tank - 1);
        s.timeOnTank[cur] = roundedWhole(time - s.switchTime - double(s.tankBase[cur]));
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
                return ReadResult::Malformed;
            }
        }
        if (nonEmptyPositive(f, 10, v)) {
            if (pressureToPsi(rec.pressureUnit, v, converted)) {
                pressure = converted;
                s.carriedPressure = converted;
            } else if (isPressureUnit(rec.pressureUnit)) {
                return ReadResult::Malformed;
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
        if (f.size() < kDiveTrailerFields || !open_)
            return ReadResult::Malformed;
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
            return ReadResult::Malformed;
        h.emplace_back(QStringLiteral("MDEPTH"), static_cast<int>(whole));
        h.emplace_back(QStringLiteral("TDEPTH"), static_cast<int>(sixteenths));

        if (s.samples > 0) {
            h.emplace_back(QStringLiteral("BTIME"), static_cast<long long>(std::trunc(s.sampleTime / 60)));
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
                return ReadResult::Malformed;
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
    DiveState state_;
    QString startField_;
    bool open_ = false; // a dive header without its trailer yet
    bool inSamples_ = false;
};

} // namespace

ReadResult read(const QByteArray& bytes, File& file)
{
    file = File();
    const QStringList lines = splitLines(bytes);
    // Text has no NUL character; a file with one is no DL7 file at all.
    for (const QString& text : lines) {
        if (text.contains(QChar(0)))
            return ReadResult::Malformed;
    }
    Reader reader(file);
    for (const QString& text : lines) {
        const ReadResult r = reader.line(text);
        if (r != ReadResult::Read)
            return r;
    }
    return reader.end();
}

} // namespace DL7

// The DAN DL7 writer: one dive per file, in the layout the DL7 import reads.
#include "common/DL7Layout.h"
#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "export/DelimiterOption.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"

#include <QDate>
#include <QDateTime>
#include <QIODevice>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <exception>
#include <optional>
#include <vector>

namespace {

// A null reading stays empty instead of becoming 0; a number is taken as it is, and any other
// value goes through basic::Val as text.
std::optional<double> number(const dao::Variant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.isNumber())
        return v.toDouble();
    return basic::Val(v.toString());
}

// DL7 numbers always carry "." as the decimal point.
QString format(double v, const char* pattern)
{
    // The C locale is passed so the regional decimal separator never reaches the file.
    return basic::Format(v, QString::fromLatin1(pattern), QLocale::c());
}

// An absent reading gives an empty field, so the separators around it still stand and later fields
// keep their places.
QString format(const std::optional<double>& v, const char* pattern)
{
    return v ? format(*v, pattern) : QString();
}

QString general(const dao::Variant& v)
{
    return Global_Functions::detail::runtimeNumberText(v, QStringLiteral("."));
}

// A null column counts as false.
bool flag(const dao::Variant& v)
{
    return !v.isNull() && v.toBool();
}

// "Korvane" and the two letters the model id packs. A character that is not
// a printable letter of the file's alphabet (a manual dive's 0 gives two NUL
// characters) is left out, and so is the field separator.
QString deviceIdentifier(const dao::Variant& modelId)
{
    // The model id is split into its hundreds and its last two digits, each taken as a character
    // code: 6866 gives 68 and 66, "D" and "B", so the identifier is "KorvaneDB". Codes at or below
    // 32, at or above 127, or equal to "|" are dropped; a negative id gives negative codes, so
    // both are dropped.
    QString id = QStringLiteral("Korvane");
    const auto model = number(modelId);
    if (!model)
        return id;
    const long long m = basic::clampedFix<long long>(*model);
    for (const long long code : {m / 100, m % 100}) {
        if (code > 32 && code < 127 && code != '|')
            id += QChar(char16_t(code));
    }
    return id;
}

// One DIVEDETAILS row. Each reading is optional so a null column stays apart from a stored 0. The
// aggregate at the push_back fills the fields in declaration order.
struct Sample {
    std::optional<double> seconds, depth, sixteenths, vari, status, stop, temp, psi, tankNo;
    bool switched = false;
};

} // namespace

// Each line is written as Latin-1 followed by the DL7 line end. A short write clears written but
// does not stop the export, so the rest of the file is still attempted. Any std::exception ends it
// with false, and the lines already written stay in out.
bool DelimiterOption::ExportDL7Level1(double diveId, QIODevice& out, int exportNumber)
{
    bool written = true;
    const auto line = [&](const QString& text) {
        const QByteArray bytes = text.toLatin1() + DL7::kLineEnd;
        if (out.write(bytes) != bytes.size())
            written = false;
    };
    try {
        SqlText = QStringLiteral("Select * from DIVEDATA Where DIVEID = ")
            + Global_Functions::detail::runtimeNumberText(diveId, 15, QStringLiteral(".")) + QStringLiteral(" ;");
        auto dive = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
        // A dive id with no row writes nothing and reports success, so the caller unticks the row.
        if (dive->eof())
            return true;
        const auto col = [&](const char* name) {
            return dive->value(QString::fromLatin1(name));
        };
        // The high part of DATATYPE, value / 16, picks the mode: 1 is gauge, 2 is free dive,
        // anything else is normal. For example, 33 / 16 = 2 gives a free dive. A DATATYPE of
        // exactly 0 makes the ZDH line say "M" instead of "I".
        const long long dataType = col("DATATYPE").toLongLongOr(0);
        const bool gauge = dataType / 16 == 1;
        const bool freeDive = dataType / 16 == 2;
        const bool normal = !gauge && !freeDive;
        const dao::Variant modelId = col("MODELID");
        const auto model = number(modelId);
        const long long divePk = col("DIVEID").toLongLong();

        // Only the maker's own models read the dive's own unit setting; every other dive keeps
        // UnitSystem. An own-model dive without a settings row is written with units 1, which is
        // imperial.
        uint8_t units = UnitSystem;
        if (model && Global_Functions::isOwnModel(*model)) {
            SqlText = QStringLiteral("Select * from DIVE_DC_SETTINGS Where DIVEID = ") + QString::number(divePk)
                + QStringLiteral(" ;");
            auto settings = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
            units = settings->eof() ? 1 : Global_Functions::FlipUnitCode(settings->value(QStringLiteral("UNITS")));
        }
        const bool imperial = units == 1;

        line(QStringLiteral("FSH|^~<>{}|KCI101^^|ZXU|")
             + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral("|"));
        line(QStringLiteral("ZRH|^~<>{}|") + deviceIdentifier(modelId) + QStringLiteral("|")
             + general(col("MODELSERNO"))
             + (imperial ? QStringLiteral("|FSWG|ThFt|F|PSIA|CF|") : QStringLiteral("|MSWG|ThM|C|bar|L|")));
        line(QStringLiteral("ZAR{Keelbook Version 1.0.9 DL7 Level 1 Export File}"));

        const QString date = col("DIVEDATE").toStringOr(QString());
        const QString time = col("DIVETIME").toStringOr(QString());
        const auto diveTemp = number(col("TEMP"));
        const auto celsius = [](double f) {
            return double(Global_Functions::FahrenheitToCelsius(f));
        };
        // An empty interval keeps its field, so the date stays in field 5.
        QString interval = freeDive ? QStringLiteral("|Q1S") : ToDL7SampleRate(col("SNAPSHOT"), modelId, units);
        if (interval.isEmpty())
            interval = QStringLiteral("|");
        const QString counter = QString::number(exportNumber);
        const QString diveNo = general(col("DIVENO"));
        // For imperial output the stored TEMP is written unchanged. Otherwise it goes through
        // FahrenheitToCelsius with one decimal, and an absent reading leaves the field empty.
        line(QStringLiteral("ZDH|") + counter + QStringLiteral("|") + diveNo + QStringLiteral("|")
             + (dataType != 0 ? QStringLiteral("I") : QStringLiteral("M")) + interval + QStringLiteral("|")
             + DL7::dateTimeField(date, time) + QStringLiteral("|")
             + (imperial ? general(col("TEMP")) : (diveTemp ? format(celsius(*diveTemp), "###.0") : QString()))
             + QStringLiteral("|"));
        line(QString::fromLatin1(DL7::kSamplesOpen));

        SqlText = QStringLiteral("Select * from DIVEDETAILS Where DIVEID = ") + QString::number(divePk)
            + QStringLiteral(" order by ORDNO ASC ;");
        // All samples are read before any is written, so a row can borrow the next row's
        // temperature.
        std::vector<Sample> samples;
        {
            auto rs = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
            for (; !rs->eof(); rs->moveNext()) {
                const auto v = [&](const char* name) {
                    return number(rs->value(QString::fromLatin1(name)));
                };
                samples.push_back({v("BTIME"), v("DEPTH"), v("FO2"), v("VARI"), v("VSTATUS"), v("SDEPTH"), v("TEMP"),
                                   v("NEWSPSI"), v("TANKNO"), flag(rs->value(QStringLiteral("SWITCHED")))});
            }
        }
        // Only models 6866 and 6979 map tank numbers 2 and 3 to FO2GAS2 and FO2GAS3. Every other
        // tank or model uses FO2.
        const bool threeTanks = model && (*model == 6866 || *model == 6979);
        const auto fo2 = number(col("FO2"));
        const auto fo2Gas2 = number(col("FO2GAS2"));
        const auto fo2Gas3 = number(col("FO2GAS3"));
        const auto tankOxygen = [&](const Sample& s) {
            if (threeTanks && s.tankNo && *s.tankNo == 2)
                return fo2Gas2;
            if (threeTanks && s.tankNo && *s.tankNo == 3)
                return fo2Gas3;
            return fo2;
        };
        const auto gasCode = [](const std::optional<double>& o2) {
            // The oxygen figure is rounded to a whole percent; a missing figure is passed as 0.
            return DL7::gasCode(o2 ? int(std::lround(*o2)) : 0);
        };

        // Set while the dive's first sample row has not yet been written.
        bool first = true;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const Sample& s = samples[i];
            const double t = s.seconds.value_or(0);
            const double wholeFeet = s.depth.value_or(0);
            const auto o2 = tankOxygen(s);
            // When the first sample is not at depth 0 and time 0, a surface row is written before
            // it. Its gas is "2." plus the oxygen percent when that is above 20 (32 gives "2.32"),
            // else "1". first is then cleared, so the real first row is written in full.
            if (first && !freeDive && (wholeFeet > 0 || t > 0)) {
                line(QStringLiteral("|0|0|")
                     + (o2 && *o2 > 20 ? QStringLiteral("2.") + format(*o2, "00") : QStringLiteral("1"))
                     + QStringLiteral("|"));
                first = false;
            }
            const QString timeField = s.seconds ? format(*s.seconds / 60, "###0.00") : QString();
            QString depthField;
            if (s.depth) {
                // Unless the tank was switched, sixteenths of a foot are added to the whole feet:
                // 40 and 8 give 40.5 ft.
                const double feet = s.switched ? *s.depth : *s.depth + s.sixteenths.value_or(0) / 16;
                depthField =
                    imperial ? format(feet, "###0") : format(double(Global_Functions::FeetToMeters(feet)), "###0.0");
            }
            QString gas;
            // A gas code is written only on a switch row, or on a first row lying at the surface
            // at time 0.
            if (!freeDive && (s.switched || (first && wholeFeet == 0 && t == 0)))
                gas = gasCode(o2);
            // The first row is written short, time, depth and gas, unless it
            // has readings of its own that the short row would lose (a free
            // dive's first row, or a pressure read at the surface).
            const bool ownReadings = (s.vari && basic::clampedFix<long long>(*s.vari) % 16 >= 5)
                || (s.status && (basic::clampedFix<long long>(*s.status) & 2)) || (s.stop && *s.stop > 0)
                || (!freeDive && s.temp && std::trunc(*s.temp) >= 1) || (s.psi && *s.psi > 0);
            if (first && !ownReadings) {
                first = false;
                line(QStringLiteral("|") + timeField + QStringLiteral("|") + depthField + QStringLiteral("|") + gas
                     + QStringLiteral("|"));
                continue;
            }
            first = false;
            // Normal mode only, from whole feet: 32 % at 66 ft gives 0.32 × 99 / 33 = 0.96.
            const QString po2 =
                normal && o2 && *o2 > 20 ? format(*o2 * (wholeFeet + 33) / 33 / 100, "0.00") : QString();
            // The low four bits of VARI at 5 or more mark a fast ascent: 21 % 16 = 5 gives "T".
            // Bit 2 of VSTATUS marks a violation the same way.
            const QString ascent =
                s.vari && basic::clampedFix<long long>(*s.vari) % 16 >= 5 ? QStringLiteral("T") : QString();
            const QString violation =
                s.status && (basic::clampedFix<long long>(*s.status) & 2) ? QStringLiteral("T") : QString();
            QString ceiling;
            if (s.stop && *s.stop > 0)
                ceiling = format(imperial ? *s.stop : double(Global_Functions::FeetToMeters(*s.stop)), "##0.0#");
            QString temp;
            if (!freeDive) {
                // A reading below 1 is a sample without one: the next row's
                // stands in; the last row has none to borrow and stays empty.
                std::optional<double> f = s.temp ? std::optional<double>(std::trunc(*s.temp)) : std::nullopt;
                if (f && *f < 1) {
                    f = i + 1 < samples.size() && samples[i + 1].temp
                        ? std::optional<double>(std::trunc(*samples[i + 1].temp))
                        : std::nullopt;
                }
                if (f)
                    temp = imperial ? format(*f, "##0") : format(celsius(*f), "##0");
            }
            QString pressure;
            // The leading "||" writes an empty field before the pressure; with no pressure both
            // fields are left off the row.
            if (s.psi && *s.psi > 0)
                pressure = QStringLiteral("||")
                    + (imperial ? format(*s.psi, "##0") : format(double(Global_Functions::PsiToBar(*s.psi)), "##0"));
            line(QStringLiteral("|") + timeField + QStringLiteral("|") + depthField + QStringLiteral("|") + gas
                 + QStringLiteral("|") + po2 + QStringLiteral("|") + ascent + QStringLiteral("|") + violation
                 + QStringLiteral("|") + ceiling + QStringLiteral("|") + temp + pressure + QStringLiteral("|"));
        }
        line(QString::fromLatin1(DL7::kSamplesClose));

        // Exit: the entry time plus the bottom time, on the next day when
        // the dive passed midnight.
        const long long minutes = basic::clampedFix<int32_t>(number(col("BTIME")).value_or(0));
        const QString exitTime = Global_Functions::AddMinutes(time, int32_t(minutes));
        // Entry time is read as HHMM from its first and last two characters. For 2330 plus 45
        // minutes, 1410 + 45 = 1455 reaches 1440, so the exit date moves 1455 / 1440 = 1 day on.
        const int entryMinutes = time.left(2).toInt() * 60 + time.right(2).toInt();
        QString exitDate = date;
        const QDate entryDate = QDate::fromString(date, QStringLiteral("yyyy/MM/dd"));
        // A date not in yyyy/MM/dd form keeps its stored text as the exit date, even past
        // midnight.
        if (entryDate.isValid() && entryMinutes + minutes >= 24 * 60)
            exitDate = entryDate.addDays((entryMinutes + minutes) / (24 * 60)).toString(QStringLiteral("yyyy/MM/dd"));
        const auto maxDepth = number(col("MDEPTH"));
        QString maxDepthField;
        if (maxDepth) {
            // As with the samples, the maximum depth adds TDEPTH sixteenths to MDEPTH whole feet.
            const double feet = *maxDepth + number(col("TDEPTH")).value_or(0) / 16;
            maxDepthField =
                imperial ? format(feet, "##0") : format(double(Global_Functions::FeetToMeters(feet)), "##0.0#");
        }
        QString trailer = QStringLiteral("ZDT|") + counter + QStringLiteral("|") + diveNo + QStringLiteral("|")
            + maxDepthField + QStringLiteral("|") + DL7::dateTimeField(exitDate, exitTime.left(2) + exitTime.right(2))
            + QStringLiteral("|")
            + (imperial ? format(diveTemp, "##0") : (diveTemp ? format(celsius(*diveTemp), "##0") : QString()))
            + QStringLiteral("|");
        const auto start = number(col("SPSI"));
        const auto end = number(col("EPSI"));
        // The pressure drop field and its closing "|" are added only when both pressures are known
        // and differ. Otherwise the trailer ends after the temperature.
        if (start && end && std::fabs(*start - *end) > 0) {
            const double drop = std::fabs(*start - *end);
            trailer += (imperial ? format(drop, "##0") : format(double(Global_Functions::PsiToBar(drop)), "##0"))
                + QStringLiteral("|");
        }
        line(trailer);
    } catch (const std::exception&) {
        return false;
    }
    return written;
}

// A code that is not a whole number becomes -1, which no case matches. A dive without a numeric
// model id gets no interval at all.
QString DelimiterOption::ToDL7SampleRate(const dao::Variant& code, const dao::Variant& modelId, int unitFlag)
{
    const auto model = number(modelId);
    if (!model)
        return QString();
    const auto c = number(code);
    const long long n = c && *c == std::trunc(*c) ? basic::clampedFix<long long>(*c) : -1;
    const bool feet = unitFlag == 1;
    const auto pick = [](const char* text) {
        return QStringLiteral("|") + QString::fromLatin1(text);
    };
    const long long m = basic::clampedFix<long long>(*model);
    switch (m) {
    case 6787:
    case 6865:
    case 6866:
    case 6978:
    case 6979: {
        // For these models, codes 0 to 3 are time steps and any other code, -1 included, falls
        // back to Q1S.
        static const char* const codes[] = {"Q2S", "Q15S", "Q30S", "Q60S"};
        return pick(n >= 0 && n <= 3 ? codes[n] : "Q1S");
    }
    case 6585:
    case 6590:
    case 6669:
    case 6675:
    case 6676:
    case 6678:
    case 6680: {
        // Codes 0 to 3 are time steps and 4 to 6 are depth steps, in feet for unitFlag 1, else
        // metres. Any other code gives "".
        static const char* const codes[] = {"Q2S", "Q15S", "Q30S", "Q60S"};
        if (n >= 0 && n <= 3)
            return pick(codes[n]);
        if (n == 4)
            return pick(feet ? "D2f" : "D.5m");
        if (n == 5)
            return pick(feet ? "D5f" : "D1.5m");
        if (n == 6)
            return pick(feet ? "D10f" : "D3.0m");
        return QString();
    }
    case 6577:
    case 6578:
    case 6580: {
        // Here depth steps come first (0 to 2), then time steps 3 to 9 index the table from 0:
        // code 5 gives "Q10S".
        if (n == 0)
            return pick(feet ? "D2f" : "D.5m");
        if (n == 1)
            return pick(feet ? "D5f" : "D1.5m");
        if (n == 2)
            return pick(feet ? "D10f" : "D3.0m");
        static const char* const codes[] = {"Q2S", "Q5S", "Q10S", "Q15S", "Q20S", "Q25S", "Q30S"};
        if (n >= 3 && n <= 9)
            return pick(codes[n - 3]);
        return QString();
    }
    // These two models have a fixed rate whatever the code.
    case 6674: return pick("Q30S");
    case 6776: return pick("Q1S");
    default: return QString();
    }
}

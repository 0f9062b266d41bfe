// The text report of one dive: a labelled header block for people, then the
// samples as a delimited table for spreadsheets.
#include "common/Global_Functions_Air.h"
#include "common/Global_Functions_Cylinders.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "export/DelimiterOption.h"
#include "logdb/RowValues.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"

#include <QIODevice>
#include <QLocale>
#include <QStringList>

#include <cmath>
#include <exception>
#include <optional>

using Global_Functions::GetText;

namespace {

// What the report knows of the dive it writes, kept apart from the shared
// flags of the main window's current dive.
struct ReportDive {
    dao::RecordsetPtr rs;
    int32_t diveId = 0;
    dao::Variant modelId;
    long long dataType = 0;
    uint8_t units = 1; // 1 imperial, any other value metric
    bool gauge = false;
    bool freeDive = false;
    bool normal = false;
    bool tank1 = false, tank2 = false, tank3 = false, receiver = false;
    uint8_t variScale = 0;

    // A value that doesn't fit its column (text or bytes another program
    // left where a number belongs) reads as Null, as everywhere else.
    dao::Variant operator[](const char* column) const { return RowValues::typed(*rs, QString::fromLatin1(column)); }
    bool imperial() const { return units == 1; }
    bool airIntegrated() const { return modelId.isNumber() && Global_Functions::IsAirIntegrated(modelId); }
};

// Writes lines as they are built, each ended by CR LF, so a failure part way
// leaves the lines before it in the file.
class Lines {
public:
    explicit Lines(QIODevice& out) : out_(out) { }
    void line(const QString& text) { put(text + QStringLiteral("\r\n")); }
    bool ok() const { return ok_; }

private:
    void put(const QString& text)
    {
        const QByteArray bytes = text.toUtf8();
        if (out_.write(bytes) != bytes.size())
            ok_ = false;
    }
    QIODevice& out_;
    bool ok_ = true;
};

QString decimalPoint()
{
    return QLocale().decimalPoint();
}

// A column's value in its general form; Null writes nothing.
QString general(const dao::Variant& v)
{
    return Global_Functions::detail::runtimeNumberText(v, decimalPoint());
}

// A single-precision result in its general form.
QString single(float v)
{
    return Global_Functions::detail::runtimeNumberText(double(v), 7, decimalPoint());
}

QString format(double v, const char* pattern)
{
    return Global_Functions::shownNumber(v, QString::fromLatin1(pattern), QLocale());
}

QString format(const dao::Variant& v, const char* pattern)
{
    return v.isNull() || !v.isNumber() ? QString() : format(v.toDouble(), pattern);
}

std::optional<double> number(const dao::Variant& v)
{
    if (v.isNull())
        return std::nullopt;
    if (v.isNumber())
        return v.toDouble();
    return basic::Val(v.toString());
}

// A whole number a column holds, the fraction rounded as the run time
// rounds it; none (Null) counts as 0.
long long wholeOrZero(const dao::Variant& v)
{
    if (v.type() == dao::Variant::Type::Integer)
        return v.toLongLong();
    return v.isNumber() ? basic::clampedWhole<long long>(v.toDouble()) : 0;
}

bool flag(const dao::Variant& v)
{
    // A Null flag counts as off.
    return !v.isNull() && v.toBool();
}

QString label(int text)
{
    return GetText(text) + QStringLiteral(": ");
}

// Count of seconds or minutes as "mm:ss" (at least two digits before ":").
QString timeText(long long count)
{
    const long long whole = count / 60;
    return QStringLiteral("%1:%2").arg(whole, 2, 10, QLatin1Char('0')).arg(count % 60, 2, 10, QLatin1Char('0'));
}

// The figures below are those the samples report and the logbook page show
// for the dive: a value the dive lacks leaves its label alone.
QString gasLine(const dao::Variant& gas)
{
    const auto g = number(gas);
    if (!g)
        return QStringLiteral("FO2: ");
    if (*g < 21)
        return QStringLiteral("FO2: ") + GetText(627);
    return QStringLiteral("FO2: ") + general(gas) + QStringLiteral("%");
}

QString pressure(const ReportDive& d, const dao::Variant& psi)
{
    const auto v = number(psi);
    if (!v || !(*v > 0))
        return QString();
    if (d.imperial())
        return single(float(*v)) + QStringLiteral(" PSI");
    return format(double(Global_Functions::PsiToBar(*v)), "#####.0") + QStringLiteral(" BAR");
}

// The consumption the dive holds, as the Dive view computed and stored it.
QString airUse(const ReportDive& d, const dao::Variant& cuFtPerMinute)
{
    const auto v = number(cuFtPerMinute);
    if (!v || !(float(*v) > 0))
        return QString();
    const float use = float(*v);
    if (d.imperial())
        return format(double(use), "###0.###") + QStringLiteral(" FT³/Min");
    return format(double(Global_Functions::CuFtToLiters(double(use))), "###0.###") + QStringLiteral(" L/Min");
}

QString transmitter(const dao::Variant& id)
{
    const auto v = number(id);
    return v && *v > 0 ? format(*v, "000000") : QString();
}

std::optional<ReportDive> openDive(double diveId)
{
    SqlText = QStringLiteral("Select * from DIVEDATA Where DIVEID = ")
        + Global_Functions::detail::runtimeNumberText(diveId, 15, QStringLiteral(".")) + QStringLiteral(" ;");
    ReportDive d;
    d.rs = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
    if (d.rs->eof())
        return std::nullopt;
    d.diveId = int32_t(d["DIVEID"].toLongLong());
    d.modelId = d["MODELID"];
    d.dataType = wholeOrZero(d["DATATYPE"]);
    const long long mode = d.dataType / 16;
    d.gauge = mode == 1;
    d.freeDive = mode == 2;
    d.normal = !d.gauge && !d.freeDive;
    d.tank1 = flag(d["TANK1ON"]);
    d.tank2 = flag(d["TANK2ON"]);
    d.tank3 = flag(d["TANK3ON"]);
    d.receiver = flag(d["RECVON"]);
    const auto model = number(d.modelId);
    const bool own = model && Global_Functions::isOwnModel(*model);
    if (own) {
        SqlText = QStringLiteral("Select * from DIVE_DC_SETTINGS Where DIVEID = ") + QString::number(d.diveId)
            + QStringLiteral(" ;");
        auto settings = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
        d.units = settings->eof() ? 1 : Global_Functions::FlipUnitCode(settings->value(QStringLiteral("UNITS")));
    } else {
        d.units = UnitSystem;
    }
    d.variScale = own ? 3 : 0;
    return d;
}

void writeHeader(const ReportDive& d, Lines& out)
{
    out.line(label(375) + general(d["LIFETIMEDIVENO"]));
    // A model id stored as text or bytes names no model.
    out.line(label(453) + (d.modelId.isNumber() ? Global_Functions::GetModelNameById(d.modelId) : GetText(633)));
    // A dive entered by hand has no dive computer, so no serial number.
    const auto serial = number(d["MODELSERNO"]);
    out.line(label(456) + (serial && *serial > 0 ? general(d["MODELSERNO"]) : QString()));
    out.line(label(452) + general(d["DIVENO"]));
    const dao::Variant date = d["DIVEDATE"];
    out.line(label(624) + (date.isNull() ? QString() : Global_Functions::FormatDiveDate(date.toString())));
    out.line(label(625) + general(d["DIVETIME"]));
    const long long mode = d.dataType / 16;
    if (mode == 0)
        out.line(label(212) + GetText(631));
    else if (mode == 1)
        out.line(label(212) + GetText(330));
    else if (mode == 2)
        out.line(label(212) + GetText(323));
    out.line(label(550) + general(d["STIME"]));
    // The whole depth, its sixteenths of a foot included, as the logbook
    // page and the samples report show it: dashes for one not recorded or
    // past what the dive computer measures.
    {
        const auto feet = number(d["MDEPTH"]);
        const auto sixteenths = number(d["TDEPTH"]);
        const double depth = feet && sixteenths ? *feet + *sixteenths / 16.0 : 0;
        const bool shown = feet && sixteenths && (depth < 330 || (depth < 401 && (d.gauge || d.freeDive)));
        if (!shown)
            out.line(label(397) + (d.imperial() ? QStringLiteral("--- FT") : QStringLiteral("--- M")));
        else if (d.imperial())
            out.line(label(397) + format(depth, "##0.0") + QStringLiteral(" FT"));
        else
            out.line(label(397) + format(double(Global_Functions::FeetToMeters(depth)), "###.0#")
                     + QStringLiteral(" M"));
    }
    if ((d.dataType & 1) && d.freeDive) {
        const auto minutes = number(d["BTIME"]);
        const auto seconds = number(d["CUSTDATA3"]);
        const QString total = minutes && seconds
            ? Global_Functions::detail::runtimeNumberText(*minutes * 60 + *seconds, 15, decimalPoint())
            : QString();
        out.line(label(667) + total + QLatin1Char(' ') + GetText(749));
    } else {
        out.line(label(667) + general(d["BTIME"]) + QStringLiteral(" min."));
    }
    const dao::Variant temp = d["TEMP"];
    const auto fahrenheit = number(temp);
    if (!fahrenheit)
        out.line(label(407));
    else if (d.imperial())
        out.line(label(407) + general(temp) + QStringLiteral(" F"));
    else
        out.line(label(407) + format(double(Global_Functions::FahrenheitToCelsius(*fahrenheit)), "###.#")
                 + QStringLiteral(" C"));
    out.line(QString());
}

void writeSingleTank(const ReportDive& d, Lines& out)
{
    using namespace Global_Functions;
    out.line(label(171) + CylinderText(d.diveId, 1, 2));
    out.line(label(610) + CylinderText(d.diveId, 1, 3));
    out.line(label(536) + pressure(d, d["SPSI"]));
    out.line(label(249) + pressure(d, d["EPSI"]));
    out.line(label(632) + airUse(d, d["AIRCONSUMP"]));
    out.line(gasLine(d["FO2"]));
}

void writeThreeTanks(const ReportDive& d, Lines& out)
{
    using namespace Global_Functions;
    struct Tank {
        int heading;
        const char *tid, *start, *end, *use, *gas;
    };
    const Tank tanks[] = {
        {561, "TID1", "SPSI", "EPSI", "AIRCONSUMP", "FO2"},
        {562, "TID2", "SPSI2", "EPSI2", "AIRCONSUMP2", "FO2GAS2"},
        {563, "TID3", "SPSI3", "EPSI3", "AIRCONSUMP3", "FO2GAS3"},
    };
    int n = 1;
    for (const Tank& t : tanks) {
        out.line(GetText(t.heading));
        out.line(QStringLiteral("-------------------"));
        out.line(label(171) + CylinderText(d.diveId, n, 2));
        out.line(label(610) + CylinderText(d.diveId, n, 3));
        out.line(label(628) + transmitter(d[t.tid]));
        out.line(label(536) + pressure(d, d[t.start]));
        out.line(label(249) + pressure(d, d[t.end]));
        out.line(label(632) + airUse(d, d[t.use]));
        out.line(gasLine(d[t.gas]));
        out.line(QString());
        ++n;
    }
}

void writeClosing(const ReportDive& d, Lines& out)
{
    for (int i = 1; i <= 10; ++i)
        out.line(QStringLiteral("N%1: ").arg(i)
                 + format(d[QStringLiteral("N%1").arg(i).toLatin1().constData()], "##0.##"));
    out.line(QStringLiteral("OTUD: ") + format(d["OTUD"], "##0.##"));
    out.line(QStringLiteral("OTUS: ") + format(d["OTUS"], "##0.##"));
    // SettingText notes whether the interval was a depth step; that belongs
    // to the dive on screen, not to the one exported.
    const bool byDepth = SampleByDepth;
    const long long kind = d.dataType & 0x0F;
    // A DL7 file gives its interval in its own words.
    out.line(label(216)
             + (kind == 8 ? Global_Functions::DurationText(d["PSIGROUPIN"], d["PSIGROUPOUT"], d["N1"])
                          : Global_Functions::SettingText(d["SNAPSHOT"], d.modelId)));
    SampleByDepth = byDepth;
    // How the dive came into the log, as the samples report says it. A line
    // of one blank leads to the samples; a manual dive's marker follows at once.
    out.line(label(203) + GetText(kind == 0 ? 390 : kind == 8 ? 791 : kind == 1 ? 451 : 454));
    if (d.dataType != 0)
        out.line(QStringLiteral(" "));
}

bool tankInUse(const ReportDive& d, const dao::Variant& tankNo)
{
    const auto t = number(tankNo);
    return t && ((*t == 1 && d.tank1) || (*t == 2 && d.tank2) || (*t == 3 && d.tank3));
}

QString sampleRow(const ReportDive& d, const dao::Recordset& s, const QString& delimiter)
{
    const auto value = [&](const char* column) {
        return RowValues::typed(s, QString::fromLatin1(column));
    };
    const QString na = GetText(633);
    QStringList cells;

    // 1 elapsed time
    if (const auto t = number(value("BTIME"))) {
        const long long seconds = basic::clampedFix<long long>(*t);
        const long long minutes = seconds / 60;
        cells << QStringLiteral("%1:%2:%3")
                     .arg(format(double(minutes / 60), "00"), format(double(minutes % 60), "00"),
                          format(double(seconds % 60), "00"));
    } else {
        cells << QString();
    }
    // 2 depth, with the sixteenths unless the row is a gas switch
    const auto depth = number(value("DEPTH"));
    const bool switched = flag(value("SWITCHED"));
    if (depth) {
        const double d16 = switched ? *depth : *depth + number(value("FO2")).value_or(0) / 16;
        cells << (d.imperial() ? format(d16, "###0.#") : format(Global_Functions::FeetToMeters(d16), "####.0"));
    } else {
        cells << QString();
    }
    // 3, 4 tissue and oxygen bars
    cells << (d.gauge ? na : format(value("TLBG"), "#0"));
    cells << (d.gauge ? na : format(value("O2BG"), "#0"));
    // 5 ascent-rate band
    const auto vari = number(value("VARI"));
    const dao::Variant segment = vari ? dao::Variant(basic::clampedFix<long long>(*vari) % 16) : dao::Variant();
    cells << DelimiterOption::To_VARI_Val(d.variScale, segment, d.units, value("DEPTH"));
    // 6 air time
    const dao::Variant tankNo = value("TANKNO");
    const bool inUse = tankInUse(d, tankNo);
    if (d.airIntegrated() && inUse)
        cells << timeText(static_cast<long long>(basic::clampedFix<int32_t>(vari.value_or(0)) / 16) * 256
                          + basic::clampedFix<int32_t>(number(value("ATRM")).value_or(0)));
    else if (d.airIntegrated())
        cells << na;
    else
        cells << Global_Functions::RangeText(value("ATRM"));
    // 7, 8 no-deco and deco times, 9 stop depth
    const double stop = number(value("SDEPTH")).value_or(0);
    const QString ntime = timeText(basic::clampedFix<long long>(number(value("NTIME")).value_or(0)));
    cells << (d.gauge ? na : stop == 0 ? ntime : QStringLiteral("0:00"));
    cells << (d.gauge ? na : stop == 0 ? QStringLiteral("0:00") : ntime);
    if (d.gauge)
        cells << na;
    else if (d.imperial())
        cells << general(value("SDEPTH"));
    else
        cells << QString::number(basic::clampedFix<long long>(stop * 3) / 10);
    // 10 temperature
    const dao::Variant temp = value("TEMP");
    if (temp.isNull())
        cells << QString();
    else
        cells << (d.imperial() ? general(temp) : format(Global_Functions::FahrenheitToCelsius(temp), "###.0"));
    // 11 oxygen partial pressure, from the whole-foot depth
    dao::Variant gas = d["FO2"];
    if (d.airIntegrated()) {
        const auto t = number(tankNo);
        if (t && *t == 2)
            gas = d["FO2GAS2"];
        else if (t && *t == 3)
            gas = d["FO2GAS3"];
    }
    const auto g = number(gas);
    if (d.normal && g && *g > 20 && depth)
        cells << format(*g * (*depth + 33) / 33 / 100, "0.00");
    else
        cells << QStringLiteral(" ");
    // 12, 13 tank and its pressure
    if (d.airIntegrated() && inUse) {
        cells << general(tankNo);
        const dao::Variant psi = value("NEWSPSI");
        cells << (psi.isNull()       ? QString()
                      : d.imperial() ? format(psi, "###0")
                                     : format(Global_Functions::PsiToBar(psi), "###0"));
    } else {
        cells << na << na;
    }
    // 14 transmitter link
    const QString link = flag(value("LOSTLINK")) ? GetText(388) : GetText(380);
    if (!d.airIntegrated())
        cells << (d.receiver && (d.tank1 || d.tank2 || d.tank3) ? link : na);
    else if (!d.normal && !d.gauge)
        cells << na;
    else
        cells << (inUse ? link : na);
    // 15 status, in the display's units
    cells << Global_Functions::O2Text(value("VSTATUS"), int(SampleDepthUnit), d.modelId);
    return cells.join(delimiter);
}

void writeSamples(const ReportDive& d, Lines& out, const QString& delimiter)
{
    if (d.dataType == 0) {
        out.line(QStringLiteral("***") + GetText(209) + QStringLiteral("***"));
        return;
    }
    const QString ruler(79, QLatin1Char('-'));
    out.line(ruler);
    out.line(GetText(224));
    out.line(ruler);
    const bool ft = d.imperial();
    const QStringList headers {
        GetText(243),
        GetText(194) + (ft ? QStringLiteral("(FT)") : QStringLiteral("(M)")),
        GetText(423),
        GetText(447),
        GetText(123) + (ft ? QStringLiteral("(FPM)") : QStringLiteral("(MPM)")),
        GetText(245),
        GetText(629),
        GetText(177),
        GetText(545) + (ft ? QStringLiteral("(FT)") : QStringLiteral("(M)")),
        GetText(566) + (ft ? QStringLiteral("(F)") : QStringLiteral("(C)")),
        QStringLiteral("PO2"),
        GetText(560),
        GetText(470) + (ft ? QStringLiteral("(PSI)") : QStringLiteral("(BAR)")),
        GetText(379),
        GetText(218),
    };
    out.line(headers.join(delimiter));
    SqlText = QStringLiteral("Select * from DIVEDETAILS Where DIVEID = ") + QString::number(d.diveId)
        + QStringLiteral(" order by ORDNO ASC ;");
    auto samples = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
    if (samples->eof())
        return;
    for (; !samples->eof(); samples->moveNext())
        out.line(sampleRow(d, *samples, delimiter));
    out.line(QStringLiteral(" "));
}

} // namespace

bool DelimiterOption::ExportDiveDetails(double diveId, QIODevice& out, const QString& delimiter)
{
    Lines lines(out);
    try {
        const auto dive = openDive(diveId);
        if (!dive)
            return true;
        writeHeader(*dive, lines);
        const auto model = number(dive->modelId);
        if (model && (*model == 6866 || *model == 6979))
            writeThreeTanks(*dive, lines);
        else
            writeSingleTank(*dive, lines);
        writeClosing(*dive, lines);
        writeSamples(*dive, lines, delimiter);
    } catch (const std::exception&) {
        // The dialog drops the file and names the dive.
        return false;
    }
    return lines.ok();
}

QString DelimiterOption::To_VARI_Val(const dao::Variant& /*scale*/, const dao::Variant& value,
                                     const dao::Variant& unitFlag, const dao::Variant& depthFt)
{
    // Both scales the program gives (3 and 0) use the four-band tables.
    static const char* const deepFeet[] = {"(0-20)", "(21-50)", "(51-60)", ">60"};
    static const char* const deepMetres[] = {"(0-6)", "(6-15)", "(15-18)", ">18"};
    static const char* const shallowFeet[] = {"(0-10)", "(11-25)", "(26-30)", ">30"};
    static const char* const shallowMetres[] = {"(0-3)", "(3-7.5)", "(7.5-9)", ">9"};
    const auto bar = number(value);
    if (!bar)
        return QString();
    const auto depth = number(depthFt);
    const bool deep = depth && *depth > 60;
    const auto unit = number(unitFlag);
    const bool feet = unit && *unit == 1;
    const char* const* table = deep ? (feet ? deepFeet : deepMetres) : (feet ? shallowFeet : shallowMetres);
    for (int row = 0; row < 4; ++row) {
        if (*bar == row)
            return QString::fromLatin1(table[row]);
    }
    return QString();
}

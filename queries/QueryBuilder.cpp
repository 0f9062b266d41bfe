#include "queries/QueryBuilder.h"

#include "common/Global_Functions_Gas.h"
#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Models.h"
#include "common/MaxDepth.h"
#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"

#include <QStringList>

#include <cmath>
#include <limits>

using Global_Functions::GetText;

namespace querybuild {

namespace {

const QString kWhere = QStringLiteral(" Where ");

// Appends a clause in its first form to a WHERE text that holds none yet,
// else in its " And " form.
void append(QString& where, const QString& first, const QString& andForm = QString())
{
    if (where == kWhere)
        where += first;
    else
        where += andForm.isEmpty() ? QStringLiteral(" And ") + first : andForm;
}

// The bounds of a range in stored units, lower first; nullopt when both
// read 0 in the typed unit. Texts that read no number count as 0.
struct Bounds {
    QString lo;
    QString hi;
};
enum class RangeKind { Time, Temperature };

std::optional<Bounds> bounds(const Range& r, RangeKind kind, uint8_t unitSystem)
{
    double lo = Global_Functions::ParseNumber(r.from);
    double hi = Global_Functions::ParseNumber(r.to);
    if (lo > hi)
        std::swap(lo, hi);
    if (lo == 0 && hi == 0)
        return std::nullopt;
    const auto write = [&](double v) {
        if (unitSystem == 1 || kind == RangeKind::Time)
            return Global_Functions::NumberText(v);
        return Global_Functions::NumberText(Global_Functions::CelsiusToFahrenheit(v));
    };
    return Bounds {write(lo), write(hi)};
}

// The depth bounds compare the depth the result list shows, whole feet or
// tenths of a metre: a bound typed as a dive is shown finds that dive, and a
// bound takes every dive shown within half a step of it. The log keeps depths
// in sixteenths of a foot, so each bound becomes the first sixteenth that
// shows inside the range (>=) or past it (<); these print exactly.
constexpr double kSixteenth = 1.0 / 16.0;
// Deeper than any depth the log's columns can hold, in feet.
constexpr double kBeyondAnyDepth = 40000;

double firstSixteenthShownFrom(double shownBound, uint8_t unitSystem, bool past)
{
    const double halfStep = unitSystem == 1 ? 0.5 : 0.05;
    // A shown value is a multiple of the step; the slack keeps a bound that
    // is one from missing it by a rounding error.
    const double slack = halfStep / 1000;
    const auto inside = [&](double feet) {
        const double shown = shownDepth(feet, unitSystem);
        return past ? shown > shownBound + halfStep + slack : shown >= shownBound - halfStep - slack;
    };
    const double estimate = unitSystem == 1 ? shownBound : shownBound / 0.3048;
    if (!(estimate > -kBeyondAnyDepth))
        return -kBeyondAnyDepth;
    if (!(estimate < kBeyondAnyDepth))
        return kBeyondAnyDepth;
    // The shown depth grows with the depth: the first sixteenth inside, among
    // those from a little below the estimate, is found by halving (each try
    // formats a number, as the list does).
    const double first = std::floor(estimate * 16) / 16 - 32 * kSixteenth;
    int below = 0;
    int above = 96;
    while (below < above) {
        const int mid = (below + above) / 2;
        if (inside(first + mid * kSixteenth))
            above = mid;
        else
            below = mid + 1;
    }
    return below < 96 ? first + below * kSixteenth : estimate;
}

void appendDepthRange(QString& where, const Range& r, uint8_t unitSystem)
{
    if (!r.ticked)
        return;
    double lo = Global_Functions::ParseNumber(r.from);
    double hi = Global_Functions::ParseNumber(r.to);
    if (lo > hi)
        std::swap(lo, hi);
    if (lo == 0 && hi == 0)
        return;
    const auto text = [](double feet) { return QString::number(feet, 'g', QLocale::FloatingPointShortest); };
    const QString depth = maxDepth::sql();
    append(where, depth + QStringLiteral(" < ") + text(firstSixteenthShownFrom(hi, unitSystem, true))
                      + QStringLiteral(" and ") + depth + QStringLiteral(" >= ")
                      + text(firstSixteenthShownFrom(lo, unitSystem, false)));
}

void appendRange(QString& where, const Range& r, RangeKind kind, const char* column, uint8_t unitSystem)
{
    if (!r.ticked)
        return;
    const auto b = bounds(r, kind, unitSystem);
    if (!b)
        return;
    const QString c = QString::fromLatin1(column);
    append(where, c + QStringLiteral(" <= ") + b->hi + QStringLiteral(" and ") + c + QStringLiteral(" >= ") + b->lo);
}

void appendText(QString& where, const Pick& p, const QString& before, const QString& after)
{
    if (!p.ticked || p.text.isEmpty())
        return;
    append(where, before + dao::quote(p.text) + after);
}

void appendId(QString& where, const Pick& p, std::optional<long long> id, const QString& before)
{
    if (!p.ticked || p.text.isEmpty() || !id)
        return;
    append(where, before + QString::number(*id) + QStringLiteral("))"));
}

// The id of the picked person or dive type, checked against the log: by the
// entry's key when there is one, else the first row of that name.
std::optional<long long> lookUp(dao::Database& db, const Pick& p, const QString& byKey, const QString& byName,
                                const std::vector<dao::Variant>& extra)
{
    if (!p.ticked || p.text.isEmpty())
        return std::nullopt;
    std::vector<dao::Variant> params;
    QString sql;
    const QString key = p.key.trimmed();
    if (!key.isEmpty()) {
        const double id = basic::Val(key);
        if (id < 1)
            return std::nullopt;
        sql = byKey;
        params.emplace_back(basic::clampedFix<long long>(id));
    } else {
        sql = byName;
        params.emplace_back(p.text);
    }
    params.insert(params.end(), extra.begin(), extra.end());
    SqlText = sql;
    const dao::Variant found = db.scalar(sql, params);
    if (found.isNull())
        return std::nullopt;
    return found.toLongLong();
}

std::optional<long long> person(dao::Database& db, const Pick& p, int userType)
{
    return lookUp(db, p, QStringLiteral("Select USERID from USERINFO where USERID = ? and USERTYPE = ? ;"),
                  QStringLiteral("Select USERID from USERINFO where NAME = ? and USERTYPE = ? ORDER BY USERID ;"),
                  {userType});
}

std::optional<long long> diveType(dao::Database& db, const Pick& p)
{
    return lookUp(db, p, QStringLiteral("Select ID from DIVETYPEDATA where ID = ? ;"),
                  QStringLiteral("Select ID from DIVETYPEDATA where TYPEDATA = ? ORDER BY ID ;"), {});
}

// Three-valued logic of SQL for column 11: a comparison with Null is
// undecided, and a condition that ends undecided is not met.
enum class Tri { False, True, Unknown };

Tri triNot(Tri a)
{
    return a == Tri::Unknown ? Tri::Unknown : (a == Tri::True ? Tri::False : Tri::True);
}
Tri triAnd(Tri a, Tri b)
{
    if (a == Tri::False || b == Tri::False)
        return Tri::False;
    if (a == Tri::Unknown || b == Tri::Unknown)
        return Tri::Unknown;
    return Tri::True;
}
Tri triOr(Tri a, Tri b)
{
    if (a == Tri::True || b == Tri::True)
        return Tri::True;
    if (a == Tri::Unknown || b == Tri::Unknown)
        return Tri::Unknown;
    return Tri::False;
}
Tri less(const dao::Variant& v, double bound)
{
    return v.isNull() ? Tri::Unknown : (v.toDouble() < bound ? Tri::True : Tri::False);
}
Tri atLeast(const dao::Variant& v, double bound)
{
    return v.isNull() ? Tri::Unknown : (v.toDouble() >= bound ? Tri::True : Tri::False);
}
Tri truth(const dao::Variant& v)
{
    return v.isNull() ? Tri::Unknown : (v.toDouble() != 0 ? Tri::True : Tri::False);
}

QString stored(const dao::Variant& v)
{
    return v.isNull() ? QString() : Global_Functions::detail::runtimeNumberText(v, QStringLiteral("."));
}

bool isOne(const dao::Variant& v)
{
    return !v.isNull() && v.toDouble() == 1;
}

// A name by id, through the cache when there is one.
template <class Read> QString cachedName(std::map<long long, QString>* cache, const dao::Variant& id, Read&& read)
{
    if (!cache || id.isNull() || !id.isNumber())
        return read();
    const long long key = id.toLongLong();
    auto it = cache->find(key);
    if (it != cache->end())
        return it->second;
    QString name = read();
    cache->emplace(key, name);
    return name;
}

} // namespace

QString shownDepthText(double feet, uint8_t unitSystem, const QLocale& locale)
{
    if (unitSystem == 1) {
        // Single precision as the Dive view keeps it; beyond its range the
        // infinity of its sign, without the conversion C++ leaves undefined.
        constexpr double kMax = double(std::numeric_limits<float>::max());
        const double single = feet > kMax ? std::numeric_limits<double>::infinity()
                              : feet < -kMax ? -std::numeric_limits<double>::infinity()
                                              : double(float(feet));
        return Global_Functions::shownNumber(single, QStringLiteral("###"), locale);
    }
    return Global_Functions::shownNumber(double(Global_Functions::FeetToMeters(feet)), QStringLiteral("###.#"), locale);
}

double shownDepth(double feet, uint8_t unitSystem)
{
    return shownDepthText(feet, unitSystem, QLocale::c()).toDouble();
}

QString sqlNumber(const dao::Variant& value)
{
    switch (value.type()) {
    case dao::Variant::Type::Null: return QString();
    case dao::Variant::Type::Integer: return QString::number(value.toLongLong());
    default: return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
}

QString criteriaWhere(const Criteria& c, std::optional<long long> buddyId, std::optional<long long> crewId,
                      std::optional<long long> captainId, std::optional<long long> typeId)
{
    QString where = kWhere;
    // 3. Source.
    if (c.all)
        where.clear();
    else if (c.manual)
        where = QStringLiteral(" Where (DATATYPE & 1)=0 and DATATYPE<>8");

    // 4. The clauses, in their order.
    if (c.pdcModel) {
        QString name = c.pdcList;
        append(where, QStringLiteral("MODELID = ") + QString::number(Global_Functions::ModelNameToID(name)));
    }
    if (c.diveMode) {
        if (c.air)
            append(where,
                   QStringLiteral("((GAUGEDIVE = 0 And ") + Global_Functions::airCondition() +
                       QStringLiteral(") Or (DATATYPE >= 32))"));
        else if (c.nitrox)
            append(where, Global_Functions::nitroxCondition());
        else if (c.gaugeMode)
            append(where, QStringLiteral("GAUGEDIVE = -1"));
        else if (c.freeMode)
            append(where, QStringLiteral("DATATYPE >= 32"), QStringLiteral(" And DATATYPE >=32 "));
        else if (c.normalMode)
            append(where, QStringLiteral("DATATYPE < 32 And GAUGEDIVE = 0"));
    }
    if (c.diveStatus) {
        if (c.noDeco)
            append(where, QStringLiteral("DECOMDIVE = 0 And VIOLATION = 0 and GAUGEDIVE = 0"));
        else if (c.deco)
            append(where, QStringLiteral("DECOMDIVE = 1"));
        else if (c.viol)
            append(where, QStringLiteral("VIOLATION = 1"));
    }
    if (c.dateRange) {
        QString lo = c.fromDate.toString(QStringLiteral("yyyy/MM/dd"));
        QString hi = c.toDate.toString(QStringLiteral("yyyy/MM/dd"));
        if (hi < lo)
            std::swap(lo, hi);
        if (lo == hi)
            append(where, QStringLiteral("DIVEDATE = ") + dao::quote(lo));
        else
            append(where,
                   QStringLiteral("DIVEDATE >= ") + dao::quote(lo) + QStringLiteral(" and DIVEDATE <= ")
                       + dao::quote(hi));
    }
    appendDepthRange(where, c.maxDepth, c.unitSystem);
    appendRange(where, c.bTime, RangeKind::Time, "BTIME", c.unitSystem);
    appendRange(where, c.temp, RangeKind::Temperature, "TEMP", c.unitSystem);
    appendId(where, c.buddy, buddyId,
             QStringLiteral("DIVEDATA.DIVEID IN (Select DIVEID from BUDDIES Where (BUDDYID = "));
    appendId(where, c.crew, crewId, QStringLiteral("DIVEDATA.DIVEID IN (Select DIVEID from CREWS Where (CREWID = "));
    appendId(where, c.captain, captainId,
             QStringLiteral("DIVEDATA.DIVEID IN (Select DIVEID from CAPTAIN Where (CAPID = "));
    appendText(where, c.oper, QStringLiteral("OPERATOR = "), QString());
    appendText(where, c.location, QStringLiteral("LOCID IN (Select LOCID from LOCATIONS Where (LOCATIONNAME = "),
               QStringLiteral("))"));
    appendText(where, c.site, QStringLiteral("SITEID IN (Select SITEID from DIVESITES Where (DIVESITE = "),
               QStringLiteral("))"));
    appendId(where, c.type, typeId,
             QStringLiteral("DIVEDATA.DIVEID IN (Select DIVETYPES.DIVEID from DIVETYPES Where (TYPEID = "));
    appendText(where, c.gear, QStringLiteral("GEAR = "), QString());
    return where;
}

QString extremeSql(const QString& where)
{
    // The deepest dive by its whole depth, sixteenths of a foot included, as
    // the list shows it.
    return QStringLiteral("Select MAX(%1) as MAXDEPTH, MAX(BTIME) as MAXBTIME, MIN(BTIME) as MINBTIME, "
                          "MAX(TEMP) as MAXTEMP, MIN(TEMP) as MINIMUMTEMP, MAX(VISIBILITY) as GOODVISIBLE, "
                          "MIN(VISIBILITY) as BADVISIBLE from DIVEDATA ")
               .arg(maxDepth::sql())
        + where + QStringLiteral(" ;");
}

QString withExtreme(const QString& where, Extreme extreme, const std::array<dao::Variant, 7>& aggregates)
{
    static const char* const columns[7] = {nullptr, "BTIME", "BTIME", "TEMP", "TEMP", "VISIBILITY", "VISIBILITY"};
    const int i = int(extreme);
    if (i < 0 || i > 6 || aggregates[size_t(i)].isNull())
        return where;
    const QString column = i == 0 ? maxDepth::sql() : QString::fromLatin1(columns[i]);
    QString out = where;
    append(out, column + QStringLiteral(" = ") + sqlNumber(aggregates[size_t(i)]));
    return out;
}

Aggregates readAggregates(dao::Database& db, const QString& where)
{
    SqlText = extremeSql(where);
    dao::RecordsetPtr rs = db.openRecordset(SqlText, dao::RecordsetType::Snapshot);
    Aggregates aggregates;
    if (!rs->eof())
        for (int i = 0; i < 7; ++i)
            aggregates[size_t(i)] = rs->value(i);
    return aggregates;
}

Query build(const Criteria& c, dao::Database& db, const ExtremeReader& readExtremes)
{
    const auto buddyId = person(db, c.buddy, 4);
    const auto crewId = person(db, c.crew, 3);
    const auto captainId = person(db, c.captain, 2);
    const auto typeId = diveType(db, c.type);
    QString where = criteriaWhere(c, buddyId, crewId, captainId, typeId);

    // 5-6. The extreme among the dives the other criteria select.
    if (c.extreme != Extreme::None) {
        const QString over = where == kWhere ? QString() : where;
        const Aggregates aggregates = readExtremes ? readExtremes(over) : readAggregates(db, over);
        where = withExtreme(where, c.extreme, aggregates);
    }

    Query q;
    q.where = where;
    if (where == kWhere) {
        q.querySql = kSelectAll;
        return q;
    }
    q.querySql = kSelectAll + where + kOrder;
    q.runs = true;
    return q;
}

QString modeAndGas(const dao::Variant& gaugeDive, const dao::Variant& dataType, const dao::Variant& fo2,
                   const dao::Variant& fo2Gas2, const dao::Variant& fo2Gas3)
{
    if (truth(gaugeDive) == Tri::True)
        return GetText(330);
    const Tri free = atLeast(dataType, 32);
    QString text = free == Tri::True ? GetText(323) : GetText(631);
    const Tri notGauge = triNot(truth(gaugeDive));
    const Global_Functions::DiveGas gas = Global_Functions::diveGas(fo2, fo2Gas2, fo2Gas3);
    if (gas == Global_Functions::DiveGas::Air && triOr(free, notGauge) == Tri::True)
        text += QStringLiteral(", Air");
    else if (gas == Global_Functions::DiveGas::Nitrox && triAnd(notGauge, less(dataType, 32)) == Tri::True)
        text += QStringLiteral(", Nitrox");
    return text;
}

QString resultRow(const dao::Recordset& rs, NameCache* cache, const QLocale& locale)
{
    const auto v = [&](const char* column) {
        return rs.value(QString::fromLatin1(column));
    };
    const bool imperial = UnitSystem == 1;
    QStringList cells;
    cells.reserve(16);
    // 0-4: number, date, time, dive number, model.
    cells << stored(v("LIFETIMEDIVENO"));
    const QString date = v("DIVEDATE").toStringOr(QString());
    cells << (date.isEmpty() ? QString() : Global_Functions::FormatDiveDate(date));
    const QString time = v("DIVETIME").toStringOr(QString());
    cells << (time.isEmpty() ? QString() : Global_Functions::FormatDiveTime(time, HourFormat));
    cells << stored(v("DIVENO"));
    const dao::Variant model = v("MODELID");
    cells << cachedName(cache ? &cache->models : nullptr, model,
                        [&] { return model.isNull() ? GetText(633) : Global_Functions::GetModelNameById(model); });
    // 5-10: depth, time, temperature, air use of the three tanks.
    // Whole feet and sixteenths, as the Dive view reads the depth. A value
    // the dive does not have leaves its cell empty.
    const dao::Variant mdepth = v("MDEPTH");
    if (mdepth.isNull()) {
        cells << QString();
    } else {
        const dao::Variant feet = mdepth.isNumber() ? maxDepth::feet(mdepth, v("TDEPTH")) : mdepth;
        cells << shownDepthText(feet.isNull() ? 0.0 : feet.toDouble(), UnitSystem, locale)
                + (imperial ? QStringLiteral(" FT") : QStringLiteral(" M"));
    }
    const dao::Variant bottomTime = v("BTIME");
    cells << (bottomTime.isNull() ? QString() : stored(bottomTime) + QStringLiteral(" min."));
    const dao::Variant temperature = v("TEMP");
    cells << (temperature.isNull() ? QString()
                                   : Global_Functions::shownNumber(Global_Functions::ShowTemperature(temperature),
                                                                   QStringLiteral("##0"), locale)
                                         + (imperial ? QStringLiteral(" F") : QStringLiteral(" C")));
    for (const char* column : {"AIRCONSUMP", "AIRCONSUMP2", "AIRCONSUMP3"}) {
        const dao::Variant sac = v(column);
        if (!sac.isNull() && sac.toDouble() > 0)
            cells << Global_Functions::shownNumber(Global_Functions::ShowVolume(sac), QStringLiteral("##0.##"), locale)
                    + (imperial ? QStringLiteral(" FT\u00B3/min") : QStringLiteral(" L/min"));
        else
            cells << QStringLiteral(" ");
    }
    // 11-12: mode and gas, status.
    cells << modeAndGas(v("GAUGEDIVE"), v("DATATYPE"), v("FO2"), v("FO2GAS2"), v("FO2GAS3"));
    if (isOne(v("VIOLATION")))
        cells << QStringLiteral("Violation");
    else if (isOne(v("DECOMDIVE")))
        cells << QStringLiteral("Decompression");
    else
        cells << QStringLiteral("No Decompression");
    // 13-15: location, site, and the dive's id for opening it.
    const dao::Variant loc = v("LOCID");
    cells << cachedName(cache ? &cache->locations : nullptr, loc,
                        [&] { return Global_Functions::GetLocationName(loc); });
    const dao::Variant site = v("SITEID");
    cells << cachedName(cache ? &cache->sites : nullptr, site, [&] { return Global_Functions::GetDiveSiteName(site); });
    cells << stored(v("DIVEID"));
    return cells.join(u'\t');
}

} // namespace querybuild

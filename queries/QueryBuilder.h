#pragma once
// The search of the Queries view without its widgets: the criteria as Run
// reads them from the view, the WHERE text and query built from them, and
// the text of one row of the result grid.
//
// The query is kept as text (it becomes the dives list's SQL when the diver
// applies it), so every text value goes in through dao::quote and every
// number is written with "." whatever the regional settings. The persons and
// dive types are found by the key of the entry the diver picked; the
// look-ups and the extremes bind their values.
#include "platform/dao/Dao.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace querybuild {

// A range criterion: ticked, and the two bounds as typed.
struct Range {
    bool ticked = false;
    QString from;
    QString to;
};

// A pick-list criterion: ticked, the picked caption, and the key of the
// picked entry (a number for persons and dive types; may be empty).
struct Pick {
    bool ticked = false;
    QString text;
    QString key;
};

// The extreme criteria of the view, at most one ticked.
enum class Extreme { None = -1, Deepest, Longest, Shortest, Warmest, Coldest, Best, Worst };

// Everything Run reads of the view: lst1 to lst4, the date pickers and the
// units the bounds were typed in.
struct Criteria {
    bool all = false;
    bool manual = false;
    bool pdcModel = false;
    QString pdcList; // a model name
    bool diveMode = false;
    bool air = false, nitrox = false, gaugeMode = false, freeMode = false, normalMode = false;
    bool diveStatus = false;
    bool noDeco = false, deco = false, viol = false;
    bool dateRange = false;
    QDate fromDate, toDate;
    Range maxDepth, bTime, temp;
    Extreme extreme = Extreme::None;
    Pick buddy, crew, captain;
    Pick oper, location, site, type, gear;
    uint8_t unitSystem = 1; // 1 imperial, 0 metric: the units of the typed bounds
};

// The query Run builds.
struct Query {
    // " Where " and the clauses, or "" when "All" was ticked.
    QString where;
    // "Select * from DIVEDATA" alone when no clause was added and "All" was
    // not ticked (then nothing runs); otherwise the whole query with its order.
    QString querySql;
    bool runs = false;
};

// The leading text every query starts with.
inline const QString kSelectAll = QStringLiteral("Select * from DIVEDATA");
inline const QString kOrder = QStringLiteral(" ORDER BY DIVEDATE, DIVETIME, DIVENO ;");

// The clauses of the criteria that need no look-up of their own, in their
// order, after the source text; persons and dive types are given their ids
// (nullopt drops the criterion). The extreme is not included.
QString criteriaWhere(const Criteria& c, std::optional<long long> buddyId, std::optional<long long> crewId,
                      std::optional<long long> captainId, std::optional<long long> typeId);

// The SQL of the aggregates over the dives that the WHERE text selects;
// where is "" or begins with " Where ".
QString extremeSql(const QString& where);

// The WHERE text with the extreme clause added when an extreme is ticked
// and its aggregate (in the order of Extreme) is not empty.
QString withExtreme(const QString& where, Extreme extreme, const std::array<dao::Variant, 7>& aggregates);

// The aggregates of the extremes over the dives a WHERE text selects ("" for
// all dives), in the order of Extreme.
using Aggregates = std::array<dao::Variant, 7>;
using ExtremeReader = std::function<Aggregates(const QString& where)>;

// Reads the aggregates with extremeSql on the log.
Aggregates readAggregates(dao::Database& db, const QString& where);

// The whole builder on an open log: the look-ups of persons and dive types
// (by the picked entry's key; by name when no entry key is known), the
// aggregates of the extreme (through readExtremes when one is given, only
// when an extreme is ticked), then the query. Database errors reach the caller.
Query build(const Criteria& c, dao::Database& db, const ExtremeReader& readExtremes = {});

// A dive's maximum depth (feet) as the result list shows it, without its
// unit: whole feet (unitSystem 1) or metres to the tenth (0). The depth range
// finds the dives by this figure: a bound finds every dive shown within half
// a step of it.
QString shownDepthText(double feet, uint8_t unitSystem, const QLocale& locale = QLocale());
double shownDepth(double feet, uint8_t unitSystem);

// A number as the query writes it: shortest text that reads back the same
// double, with ".". Null gives "".
QString sqlNumber(const dao::Variant& value);

// Names looked up once per fill of the grid.
struct NameCache {
    std::map<long long, QString> models, locations, sites;
};

// The text of one result row for the current row of rs: sixteen cells
// joined by tabs, in the units of UnitSystem and the hours of HourFormat,
// numbers with the locale's separator. Names of models, locations and sites
// are read through the cache when one is given.
QString resultRow(const dao::Recordset& rs, NameCache* cache = nullptr, const QLocale& locale = QLocale());

// Column 11 of a row: the dive's mode and, unless it is a gauge dive, its gas.
QString modeAndGas(const dao::Variant& gaugeDive, const dao::Variant& dataType, const dao::Variant& fo2,
                   const dao::Variant& fo2Gas2, const dao::Variant& fo2Gas3);

} // namespace querybuild

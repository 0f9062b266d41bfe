#include "common/Global_Functions_Lookups.h"

#include "common/logstate/LogState.h"

#include <QLocale>
#include <QStringBuilder>
#include <cmath>

namespace Global_Functions {

namespace detail {

QString sqlNumberText(const dao::Variant& value)
{
    using T = dao::Variant::Type;
    switch (value.type()) {
    case T::Null:
        return QString();
    case T::Integer:
        return QString::number(value.toLongLong());
    case T::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case T::Text: {
        bool ok = false;
        const double d = QLocale::c().toDouble(value.toString().trimmed(), &ok);
        if (!ok || !std::isfinite(d))
            throw dao::DaoError(13, QStringLiteral("Type mismatch"));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case T::Blob:
        break;
    }
    throw dao::DaoError(13, QStringLiteral("Type mismatch"));
}

dao::Variant sqlNumberParameter(const dao::Variant& value)
{
    const QString text = sqlNumberText(value);
    bool whole = false;
    const long long n = text.toLongLong(&whole);
    return whole ? dao::Variant(n) : dao::Variant(text.toDouble());
}

} // namespace detail

using detail::sqlNumberParameter;
using detail::sqlNumberText;

namespace {

// Numeric value of an id that is not Null.
double idValue(const dao::Variant& id)
{
    return sqlNumberText(id).toDouble();
}

// The name column of the first row with that key; "" when there is no row or
// the name is Null. SqlText holds the look-up as its full query; only the
// one value is read, through a statement the layer keeps.
QString nameFromOwnQuery(const QString& table, const QString& keyColumn,
                         const QString& nameColumn, const dao::Variant& id)
{
    // Each text is put together in one piece: the names are looked up on
    // every move through the log.
    SqlText = QLatin1String("Select * from ") % table % QLatin1String(" where ") % keyColumn % QLatin1String(" = ")
        % sqlNumberText(id) % QLatin1String(" ;");
    const QString lookup = QLatin1String("Select ") % nameColumn % QLatin1String(" from ") % table
        % QLatin1String(" where ") % keyColumn % QLatin1String(" = ?");
    const dao::Variant name = openLog().scalar(lookup, {sqlNumberParameter(id)});
    return name.isNull() ? QString() : name.toString();
}

// A condition's name through the shared scratch recordset, which keeps the
// result for the caller.
QString conditionName(const QString& table, const QString& nameColumn, const dao::Variant& id)
{
    // A Null id leaves nothing after the "=": the engine refuses the statement.
    SqlText = QStringLiteral("Select * from ") + table + QStringLiteral(" where ID = ")
        + sqlNumberText(id) + QStringLiteral(" ;");
    WorkRs = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
    if (WorkRs->eof())
        return QString();
    const dao::Variant name = WorkRs->value(nameColumn);
    if (name.isNull())
        throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
    return name.toString();
}

} // namespace

QString GetLocationName(const dao::Variant& locId)
{
    if (locId.isNull() || idValue(locId) < 1)
        return QString();
    return nameFromOwnQuery(QStringLiteral("Locations"), QStringLiteral("LOCID"),
                            QStringLiteral("LocationName"), locId);
}

QString GetDiveSiteName(const dao::Variant& siteId)
{
    // A negative id is looked up like any other and finds nothing.
    if (siteId.isNull() || idValue(siteId) == 0)
        return QString();
    return nameFromOwnQuery(QStringLiteral("DIVESITES"), QStringLiteral("SITEID"),
                            QStringLiteral("divesite"), siteId);
}

QString GetCurrentName(const dao::Variant& id)
{
    return conditionName(QStringLiteral("CURRENTS"), QStringLiteral("CURRENT"), id);
}

QString GetSurgeName(const dao::Variant& id)
{
    return conditionName(QStringLiteral("SURGES"), QStringLiteral("SURGE"), id);
}

QString GetSurfName(const dao::Variant& id)
{
    return conditionName(QStringLiteral("SURFS"), QStringLiteral("SURF"), id);
}

QString GetSwellName(const dao::Variant& id)
{
    return conditionName(QStringLiteral("SWELLS"), QStringLiteral("SWELL"), id);
}

QString GetTideName(const dao::Variant& id)
{
    return conditionName(QStringLiteral("TIDES"), QStringLiteral("TIDE"), id);
}

} // namespace Global_Functions

#include "common/Global_Functions_Cylinders.h"

#include "common/Global_Functions_Lookups.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace Global_Functions {


namespace {

const std::array<QString, 3> kSizeColumns{
    QStringLiteral("CYLINDERSIZE"), QStringLiteral("CYLINDERSIZE2"), QStringLiteral("CYLINDERSIZE3")};
const std::array<QString, 3> kPressureColumns{
    QStringLiteral("WORKINGPSI"), QStringLiteral("WORKINGPSI2"), QStringLiteral("WORKINGPSI3")};
const std::array<QString, 3> kChoiceColumns{
    QStringLiteral("CYL1"), QStringLiteral("CYL2"), QStringLiteral("CYL3")};

// The dive's DIVE_CYLINDERS row (the first, should there be several), added
// when the dive has none, changed by `set` and saved.
void writeDiveCylinders(dao::Database& db, int32_t diveId, const std::function<void(dao::Recordset&)>& set)
{
    // The key as a parameter: one text for every dive, worked out once.
    SqlText = QStringLiteral("Select * from DIVE_CYLINDERS where DIVEID = ?");
    const dao::RecordsetPtr rs = db.openRecordset(SqlText, {dao::Variant(diveId)}, dao::RecordsetType::Dynaset);
    if (rs->eof()) {
        rs->addNew();
        rs->setValue(QStringLiteral("DIVEID"), diveId);
    } else {
        rs->moveFirst();
        rs->edit();
    }
    set(*rs);
    rs->update();
}

// A catalogue id; what names no entry (Null, text another program wrote, a
// number past the ids) is no choice.
int32_t choiceOf(const dao::Variant& v)
{
    if (!v.isNumber())
        return 0;
    const double d = v.toDouble();
    return d >= 0 && d <= std::numeric_limits<int32_t>::max() ? static_cast<int32_t>(v.toLongLong()) : 0;
}

// The catalogue entry of this size and working pressure in this unit pair,
// 0 when there is none. Sizes and pressures are single-precision values, so
// they are compared as such: whatever wrote the entry (this function, the
// catalogue dialog or a seed statement), the same figures find it again.
int32_t findCatalogueEntry(dao::Database& db, float size, float pressure, int units)
{
    SqlText = QStringLiteral("Select * from CYLINDER_SOURCES where UNITS = ") + QString::number(units)
        + QStringLiteral(" order by ID ;");
    const dao::RecordsetPtr rs = db.openRecordset(SqlText, dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext()) {
        const dao::Variant id = rs->value(QStringLiteral("ID"));
        const dao::Variant s = rs->value(QStringLiteral("SIZE"));
        const dao::Variant p = rs->value(QStringLiteral("WORKINGPSI"));
        if (id.isNull() || s.isNull() || p.isNull())
            continue;
        if (s.toFloat() == size && p.toFloat() == pressure)
            return choiceOf(id);
    }
    return 0;
}

// Adds an entry and gives its key as the insert returned it.
int32_t addCatalogueEntry(dao::Database& db, float size, float pressure, int units)
{
    const bool imperial = units == 1;
    const QString description = QStringLiteral("Cylinder ") + NumberText(pressure)
        + (imperial ? QStringLiteral("PSI") : QStringLiteral("BAR")) + QStringLiteral("/")
        + NumberText(size) + (imperial ? QStringLiteral("FT³") : QStringLiteral("L"));
    const dao::RecordsetPtr rs = db.openTable(QStringLiteral("CYLINDER_SOURCES"));
    rs->addNew();
    rs->setValue(QStringLiteral("DESCRIPTION"), description);
    rs->setValue(QStringLiteral("SIZE"), size);
    rs->setValue(QStringLiteral("WORKINGPSI"), pressure);
    rs->setValue(QStringLiteral("UNITS"), units);
    return static_cast<int32_t>(rs->update());
}

// Water capacity in litres, to 0.1 l as cylinders are named, of a cylinder
// holding `gasLitres` at `bar`.
float waterCapacity(float gasLitres, float bar)
{
    return static_cast<float>(std::round(static_cast<double>(gasLitres) / bar * 10.0) / 10.0);
}

// A stored single-precision number as the diver reads it.
QString shownNumber(const dao::Variant& v)
{
    if (v.isNull())
        return QString();
    return detail::runtimeNumberText(static_cast<double>(v.toFloat()), 7, QLocale().decimalPoint().at(0));
}

} // namespace

bool InitDiveCylinders(int32_t diveId)
{
    dao::Database& db = openLog();
    const QString id = QString::number(diveId);

    SqlText = QStringLiteral("Select * from DIVEDATA where DIVEID = ") + id;
    const dao::RecordsetPtr dive = db.openRecordset(SqlText, dao::RecordsetType::Dynaset);
    std::array<float, 3> size{};
    std::array<float, 3> pressure{};
    for (int n = 0; n < 3; ++n) {
        dao::Variant s = dive->value(kSizeColumns[n]);
        dao::Variant p = dive->value(kPressureColumns[n]);
        // Anything but a number counts as none, as Null does.
        size[n] = s.isNumber() ? ShowVolume(s) : 0.0f;
        pressure[n] = p.isNumber() ? ShowPressure(p) : 0.0f;
    }

    SqlText = QStringLiteral("Select * from DIVE_CYLINDERS where DIVEID = ") + id + QStringLiteral(" ;");
    std::array<int32_t, 3> choice{};
    {
        const dao::RecordsetPtr rs = db.openRecordset(SqlText, dao::RecordsetType::Dynaset);
        if (!rs->eof()) {
            for (int n = 0; n < 3; ++n)
                choice[n] = choiceOf(rs->value(kChoiceColumns[n]));
        }
    }
    CurrentDive.CYL1 = choice[0];
    CurrentDive.CYL2 = choice[1];
    CurrentDive.CYL3 = choice[2];

    const bool imperial = UnitSystem == 1;
    const int units = imperial ? 1 : 0;
    const float defaultPressure = imperial ? 3000.0f : 207.0f;
    bool added = false;
    // The new entries and the dive's choices of them are saved together or not at all.
    dao::Transaction trans(db);
    for (int n = 0; n < 3; ++n) {
        if (!(size[n] > 0) || choice[n] != 0)
            continue;
        if (pressure[n] == 0)
            pressure[n] = defaultPressure;
        // The dive keeps the gas capacity; a metric entry holds the water
        // capacity, which is what the metric air-consumption formula takes.
        const float entrySize = imperial ? size[n] : waterCapacity(size[n], pressure[n]);
        if (!(entrySize > 0))
            continue;
        int32_t entry = findCatalogueEntry(db, entrySize, pressure[n], units);
        if (entry == 0) {
            entry = addCatalogueEntry(db, entrySize, pressure[n], units);
            added = true;
        }
        choice[n] = entry;
    }
    if (added) {
        writeDiveCylinders(db, diveId, [&](dao::Recordset& rs) {
            for (int n = 0; n < 3; ++n)
                rs.setValue(kChoiceColumns[n], choice[n]);
        });
    }
    trans.commit();

    CurrentDive.CYL1 = choice[0];
    CurrentDive.CYL2 = choice[1];
    CurrentDive.CYL3 = choice[2];
    return added;
}

void SetDiveCylinder(int32_t diveId, int32_t cylinderId, int tankIndex)
{
    if (tankIndex < 0 || tankIndex > 2)
        throw dao::DaoError(3265, QStringLiteral("Item not found in this collection: Cyl")
                                      + QString::number(tankIndex + 1));
    writeDiveCylinders(openLog(), diveId, [&](dao::Recordset& rs) {
        rs.setValue(kChoiceColumns[tankIndex], cylinderId);
    });
}

QString CylinderText(int32_t diveId, int tank, int kind)
{
    try {
        // Only the catalogue's columns: DIVEDATA has a WORKINGPSI of its own.
        SqlText = QStringLiteral("Select CYLINDER_SOURCES.* from DIVEDATA, DIVE_CYLINDERS, CYLINDER_SOURCES where "
                                 "DIVEDATA.DIVEID=DIVE_CYLINDERS.DIVEID and DIVEDATA.DIVEID=")
            + QString::number(diveId) + QStringLiteral(" and DIVE_CYLINDERS.CYL") + QString::number(tank)
            + QStringLiteral(" = CYLINDER_SOURCES.ID ;");
        const dao::RecordsetPtr rs = openLog().openRecordset(SqlText, dao::RecordsetType::Dynaset);
        if (rs->eof())
            return QString();
        const bool imperial = choiceOf(rs->value(QStringLiteral("UNITS"))) == 1;
        switch (kind) {
        case 1:
            return rs->value(QStringLiteral("DESCRIPTION")).toStringOr(QString());
        case 2:
            return shownNumber(rs->value(QStringLiteral("SIZE")))
                + (imperial ? QStringLiteral(" FT³") : QStringLiteral(" L"));
        case 3:
            return shownNumber(rs->value(QStringLiteral("WORKINGPSI")))
                + (imperial ? QStringLiteral(" PSI") : QStringLiteral(" BAR"));
        default:
            return QString();
        }
    } catch (const std::exception&) {
        return QString();
    }
}

namespace {

// DIVEID of the first dive with this lifetime number; 0 when there is none.
int32_t diveWithLifetimeNo(dao::Database& db, int32_t lifetimeDiveNo)
{
    SqlText = QStringLiteral("Select * from DIVEDATA where LifeTimeDiveNo=") + QString::number(lifetimeDiveNo);
    const dao::RecordsetPtr dive = db.openRecordset(SqlText, dao::RecordsetType::Dynaset);
    if (dive->eof())
        return 0;
    return choiceOf(dive->value(QStringLiteral("DIVEID")));
}

} // namespace

void copyDiveCylindersById(int32_t diveId, int32_t cylinderId)
{
    writeDiveCylinders(openLog(), diveId, [cylinderId](dao::Recordset& rs) {
        for (const QString& column : kChoiceColumns)
            rs.setValue(column, cylinderId);
    });
}

void CopyDiveCylinders(int32_t lifetimeDiveNo)
{
    const int32_t diveId = diveWithLifetimeNo(openLog(), lifetimeDiveNo);
    if (diveId != 0)
        copyDiveCylindersById(diveId, DefaultCylinderID);
}

void applyDefaultGearById(int32_t diveId)
{
    dao::Database& db = openLog();
    SqlText = QStringLiteral("Select * from USERINFO where USERTYPE=1");
    QString gearName;
    {
        const dao::RecordsetPtr owner = db.openRecordset(SqlText, dao::RecordsetType::Dynaset);
        if (!owner->eof())
            gearName = owner->value(QStringLiteral("DEFAULTGEAR")).toStringOr(QString());
    }
    if (gearName.isEmpty())
        return;

    SqlText = QStringLiteral("Select * from GEARS where NAME=?");
    const dao::RecordsetPtr gear = db.openRecordset(SqlText, {gearName}, dao::RecordsetType::Dynaset);
    if (gear->eof())
        return;
    const dao::Variant setName = gear->value(QStringLiteral("NAME"));
    // Only the set spelled "NONE" stands for no set.
    if (setName.isNull() || setName.toString() == QLatin1String("NONE"))
        return;

    SqlText = QStringLiteral("Select * from DIVEDATA where DIVEID=?");
    const dao::RecordsetPtr dive = db.openRecordset(SqlText, {dao::Variant(diveId)}, dao::RecordsetType::Dynaset);
    if (dive->eof())
        return;
    dive->moveFirst();
    dive->edit();
    dive->setValue(QStringLiteral("GEAR"), gearName);
    static const char* const kGearColumns[] = {
        "BELTWEIGHT", "INTWEIGHT", "OTHERWEIGHT", "REGULATOR", "AIRSOURCE", "BC", "GAUGES",
        "SUIT", "BOOTS", "GLOVES", "HOOD", "MASK", "SNORKEL", "FINS"};
    for (const char* column : kGearColumns) {
        const QString name = QString::fromLatin1(column);
        dive->setValue(name, gear->value(name));
    }
    dive->update();
}

void ApplyDefaultGear(int32_t lifetimeDiveNo)
{
    const int32_t diveId = diveWithLifetimeNo(openLog(), lifetimeDiveNo);
    if (diveId != 0)
        applyDefaultGearById(diveId);
}

} // namespace Global_Functions

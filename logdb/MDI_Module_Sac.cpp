// The best and worst surface air consumption stored in the log.
#include "logdb/MDI_Module.h"

#include "common/Global_Functions_Air.h"
#include "common/logstate/LogState.h"

#include <array>

namespace MDI_Module {

namespace {

// Column names for one tank, with its 1-based number, which both indexes the result arrays (tank -
// 1) and ends the result alias.
struct TankColumns {
    const char* sac;
    const char* startPressure;
    const char* endPressure;
    const char* cylinder;
    int tank;
};

constexpr std::array<TankColumns, 3> kTanks{{
    {"AIRCONSUMP", "SPSI", "EPSI", "CYL1", 1},
    {"AIRCONSUMP2", "SPSI2", "EPSI2", "CYL2", 2},
    {"AIRCONSUMP3", "SPSI3", "EPSI3", "CYL3", 3},
}};

// The query of one tank's minimum (which counts only consumptions above 0)
// or maximum.
QString rangeQuery(const TankColumns& t, bool minimum)
{
    const QString sac = QString::fromLatin1(t.sac);
    // The three-value arg fills %1 to %3, and the next arg fills %4, so tank 2's minimum reads
    // "Select MIN(AIRCONSUMP2) as MINSAC2 from ...".
    QString sql = QStringLiteral("Select %1(%2) as %3SAC%4 from DIVEDATA,DIVE_CYLINDERS where "
                                 "DIVEDATA.DIVEID=DIVE_CYLINDERS.DIVEID AND ")
                      .arg(minimum ? QStringLiteral("MIN") : QStringLiteral("MAX"), sac,
                           minimum ? QStringLiteral("MIN") : QStringLiteral("MAX"))
                      .arg(t.tank);
    // Only the minimum drops zero consumptions, which MIN would otherwise return.
    if (minimum)
        sql += sac + QStringLiteral(">0 and ");
    sql += QStringLiteral("%1>0 and %2>0 and DIVE_CYLINDERS.%3>0")
               .arg(QString::fromLatin1(t.startPressure), QString::fromLatin1(t.endPressure),
                    QString::fromLatin1(t.cylinder));
    return sql;
}

} // namespace

void GetSACRange(const QString& filterTail)
{
    if (!LogDatabase)
        throw dao::DaoError(3420, QStringLiteral("No log is open"));
    // The tail follows straight after the cylinder test, so a filter must bring its own leading "
    // and ..." and terminator.
    const QString tail = filterTail.isEmpty() ? QStringLiteral(" ;") : filterTail;
    std::array<dao::Variant, 3> minima;
    std::array<dao::Variant, 3> maxima;
    for (bool minimum : {true, false}) {
        for (const TankColumns& t : kTanks) {
            // SqlText and WorkRs are shared and overwritten by each of the six queries: three
            // minima, then three maxima.
            SqlText = rangeQuery(t, minimum) + tail;
            WorkRs = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Dynaset);
            dao::Variant value = WorkRs->eof() ? dao::Variant() : WorkRs->value(0);
            // Null: no dive counts for this tank.
            const dao::Variant found = value.isNull() ? dao::Variant(0.0f) : dao::Variant(value.toFloat());
            (minimum ? minima : maxima)[t.tank - 1] = found;
        }
    }
    // Tanks with no counting dive enter the comparison as 0.
    MinSac = Global_Functions::MinOfThree(minima[0], minima[1], minima[2]);
    MaxSac = Global_Functions::MaxOfThree(maxima[0], maxima[1], maxima[2]);
}

} // namespace MDI_Module

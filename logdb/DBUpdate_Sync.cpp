// Reference rows from the reference template: factory settings, models and
// DL7 device ids that a log lacks are added; rows the log has stay as they are.
#include "logdb/DBUpdate.h"

#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"

#include <QFile>
#include <QStringList>
#include <functional>

namespace DBUpdate {

namespace {

// The columns a new factory row takes from the template, Null included.
const QStringList kFactoryColumns = {
    QStringLiteral("DCID"), QStringLiteral("DCSERIALNO"), QStringLiteral("HOUR"), QStringLiteral("AUDIBLEALARM"),
    QStringLiteral("RECEIVER"), QStringLiteral("UNITS"), QStringLiteral("FO2"), QStringLiteral("GAUGE"),
    QStringLiteral("CONSERVE"), QStringLiteral("WATER"), QStringLiteral("MAXNIBG"), QStringLiteral("MAXATRBG"),
    QStringLiteral("DTR"), QStringLiteral("MAXDEPTH"), QStringLiteral("EDT"), QStringLiteral("PO2"),
    QStringLiteral("TURNPSI"), QStringLiteral("ENDPSI"), QStringLiteral("BACKLIGHT"), QStringLiteral("DIVESAMPLE"),
    QStringLiteral("ALTTIME"), QStringLiteral("SAFETYTIME"), QStringLiteral("SAFETYDEPTH"),
    QStringLiteral("ALARMDURATION"), QStringLiteral("ALTITUDESAMPLING"), QStringLiteral("TANK1ON"),
    QStringLiteral("TANK2ON"), QStringLiteral("TANK3ON"), QStringLiteral("TID1"), QStringLiteral("TID2"),
    QStringLiteral("TID3"), QStringLiteral("TMT23USE"), QStringLiteral("BUDTID1"), QStringLiteral("BUDTID2"),
    QStringLiteral("SYSTEMCLOCK"), QStringLiteral("FIRMWAREREV"), QStringLiteral("EDTALARM"),
    QStringLiteral("MAXDEPTH1"), QStringLiteral("MAXDEPTH2"), QStringLiteral("MAXDEPTH3"),
    QStringLiteral("DEPTH1ALARM"), QStringLiteral("DEPTH2ALARM"), QStringLiteral("DEPTH3ALARM"),
    QStringLiteral("RESERVED1"),
};

const QStringList kModelColumns = {
    QStringLiteral("MODELID"), QStringLiteral("MODELNAME"), QStringLiteral("MANUFACTURING"),
    QStringLiteral("MAXVARI"), QStringLiteral("MAXTLBG"), QStringLiteral("MAXO2BG"),
    QStringLiteral("MAXATRBG"), QStringLiteral("MAXDEPTH"),
};

const QStringList kDl7Columns = {
    QStringLiteral("MODELID"), QStringLiteral("MODELNAME"), QStringLiteral("MANUFACTURING"), QStringLiteral("DCRID"),
};

QString keyText(const dao::Variant& v)
{
    if (v.isNull())
        throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
    return QString::number(v.toLongLong());
}

// The state of one sync: the step number in force and whether a missing row
// has been met (from then on a failure is reported).
struct SyncRun {
    int step = 0;
    bool reporting = false;
};

// One pass: every template row whose key the log lacks is added with the
// listed columns. Each added row is saved on its own.
void copyMissingRows(dao::Database& log, dao::Database& reference, SyncRun& run, int step,
                     const QString& templateSql, const std::function<QString(const dao::Recordset&)>& logSql,
                     const QStringList& columns)
{
    auto source = reference.openRecordset(templateSql, dao::RecordsetType::Dynaset);
    if (source->eof())
        throw dao::DaoError(3021, QStringLiteral("No current record."));
    source->moveFirst();
    run.step = step;
    while (!source->eof()) {
        SqlText = logSql(*source);
        auto target = log.openRecordset(SqlText, dao::RecordsetType::Dynaset);
        if (target->eof()) {
            run.reporting = true;
            target->addNew();
            for (const QString& column : columns)
                target->setValue(column, source->value(column));
            target->update();
        }
        source->moveNext();
    }
}

void removeFileQuietly(const QString& path)
{
    for (int attempt = 0; attempt < 3 && QFile::exists(path); ++attempt)
        QFile::remove(path);
}

} // namespace

void SyncFromTemplate(dao::Database& db)
{
    TempDbPath = ReferenceWorkingCopyPath();
    if (Global_Functions::ScrambleFile(ReferenceTemplatePath(), TempDbPath, ScrambleKey) == 0) {
        removeFileQuietly(TempDbPath);
        return;
    }

    SyncRun run;
    dao::DatabasePtr reference;
    try {
        reference = dao::Database::open(TempDbPath, false, false, QStringLiteral(";PWD=") + DbPassword);

        copyMissingRows(db, *reference, run, 15, QStringLiteral("Select * from DC_SETTINGS WHERE DCSERIALNO = 0 ;"),
                        [](const dao::Recordset& row) {
                            return QStringLiteral("Select * from DC_SETTINGS where DCSERIALNO = 0 and DCID = ")
                                + keyText(row.value(QStringLiteral("DCID"))) + QStringLiteral(" ;");
                        },
                        kFactoryColumns);

        copyMissingRows(db, *reference, run, 16, QStringLiteral("Select * from DC_PROPERTIES ;"),
                        [](const dao::Recordset& row) {
                            return QStringLiteral("Select * from DC_PROPERTIES where MODELID = ")
                                + keyText(row.value(QStringLiteral("MODELID"))) + QStringLiteral(" ;");
                        },
                        kModelColumns);

        // A DL7_TABLE8 made in this same open was filled from this template.
        if (!SchemaUpgraded)
            copyMissingRows(db, *reference, run, 217, QStringLiteral("Select * from IMPORTED_DC ORDER BY MODELID"),
                            [](const dao::Recordset& row) {
                                return QStringLiteral("Select * from DL7_TABLE8 where MODELID=")
                                    + keyText(row.value(QStringLiteral("MODELID")));
                            },
                            kDl7Columns);
    } catch (const dao::DaoError& e) {
        if (!keepFileFault(e) && run.reporting)
            showStepFailure(run.step, e.number());
    }

    if (reference)
        reference->close();
    reference.reset();
    // The unscrambled copy is not left behind, whatever happened.
    removeFileQuietly(TempDbPath);
}

} // namespace DBUpdate

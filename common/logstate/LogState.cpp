/*
 * Checks for an open log and puts the shared log, settings and view values back to their start
 * values when a log closes; resetLogState releases the recordsets first, then closes the database,
 * then resets the values.
 */
#include "common/logstate/LogState.h"

dao::Database& openLog()
{
    if (!LogDatabase || !LogDatabase->isOpen())
        throw dao::DaoError(3420, QStringLiteral("No log is open"));
    return *LogDatabase;
}

void resetLogState()
{
    // Recordsets go before the database they read.
    WorkRs.reset();
    DiveListRs.reset();
    DiveDcSettingsRs.reset();
    if (LogDatabase) {
        try {
            LogDatabase->close();
        } catch (const dao::DaoError&) {
            // A log that can't close cleanly is released all the same.
        }
        LogDatabase.reset();
    }
    SqlText.clear();

    // Rebuilt from the kept DiveListOrder, so the next log's list query follows the order the
    // diver chose.
    DiveListSql = QStringLiteral("Select * from DIVEDATA ORDER by ") + DiveListOrder;
    CurrentDiveID = 0;
    LtdComboText.clear();
    BaseLTDN = 1;
    BaseLTDNSaved = 1;

    UnitSystem = 1;
    HourFormat = 1;
    DateFormat = 1;
    SampleDepthUnit = 0;
    DefaultCylinderID = 0;
    MinSac = 0;
    MaxSac = 0;

    CurrentView = 0;
    ShownFormID = 0;
    QueriesViewHidden = false;
    NewDivePending = false;
    PendingDiveID = -1;
    DiveFormState = 0;
    PeopleChanged = false;
    SchemaUpgraded = false;
    TempDbPath.clear();

    CurrentDive = CurrentDiveRecord{};
}

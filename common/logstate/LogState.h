#pragma once
// The open log and the current dive: shared by every subsystem of Keelbook.
// It sits below the helpers of common/, which read the display settings and
// the current dive, so that every library can include it downward.
#include "platform/dao/Dao.h"

#include <QString>
#include <cstdint>

inline dao::DatabasePtr LogDatabase;
// Shared scratch recordset and SQL text: look-ups replace whatever a caller held.
inline dao::RecordsetPtr WorkRs;
inline QString SqlText;

// Dives list.
inline dao::RecordsetPtr DiveListRs;
inline QString DiveListOrder = QStringLiteral("LIFETIMEDIVENO ASC");
inline QString DiveListSql = QStringLiteral("Select * from DIVEDATA ORDER by LIFETIMEDIVENO ASC");
inline int32_t CurrentDiveID = 0;    // -1: no current dive; below 1: none picked yet
inline QString LtdComboText;
// The base lifetime dive number being edited, and the base the stored
// numbers follow (both the log's smallest number when it was opened).
inline int32_t BaseLTDN = 1;
inline int32_t BaseLTDNSaved = 1;

// Display settings: UnitSystem 1 imperial, 0 metric; HourFormat 1 12-hour, 0 24-hour
// (the program's flags run the other way from the devices' codes).
inline uint8_t UnitSystem = 1;
inline uint8_t HourFormat = 1;
// Dates month first (1) or day first (0); a settings read sets it with UnitSystem.
inline uint8_t DateFormat = 1;
inline uint8_t SampleDepthUnit = 0;
// The DIVE_DC_SETTINGS row of the unit settings last loaded or stored.
inline dao::RecordsetPtr DiveDcSettingsRs;

// The owner's default cylinder (USERINFO.DEFAULTCYLID), 0 for none.
inline int32_t DefaultCylinderID = 0;

// Air-consumption range of the log.
inline float MinSac = 0;
inline float MaxSac = 0;

// Child views by number; CurrentView and ShownFormID hold one of them, 0
// for none, 255 while a log changes (ShownFormID -1 while a view is left).
namespace View {
enum Id : int {
    None = 0,
    Personal = 1,
    DiveComputer = 2,
    Dive = 3,
    Buddies = 4,
    Location = 5,
    Details = 6,
    Gear = 7,
    History = 8,
    Queries = 9,
};
inline constexpr int Count = 9;
} // namespace View

inline int CurrentView = 0;
inline int ShownFormID = 0;
inline bool QueriesViewHidden = false;
inline bool NewDivePending = false;
// The DIVEID of the manual dive added and not saved yet; -1 for none. Only
// this dive is ever deleted when the diver declines to save a new dive,
// whichever dive is current by then.
inline int32_t PendingDiveID = -1;
// The dive editor's edit state: 0 as loaded or saved, 2 edited, 3 a value
// failed its check (whoever would move the current dive, switch views or
// switch units stays on it).
inline uint8_t DiveFormState = 0;
inline bool PeopleChanged = false;
inline bool SchemaUpgraded = false;
// The unscrambled working copy of a template while it is read.
inline QString TempDbPath;

// Adding dives: the add-dive dialog's choice (99 cancelled; 1 or 7 a manual
// dive at the beginning or the end of the lifetime numbering, 9 or 15 a
// download), the lifetime number of the first new dive, the smallest and
// largest lifetime numbers above 0 the dialog found, and the model picked
// for a transfer (the transfer dialog takes its model id from it).
inline uint8_t AddDiveChoice = 0;
inline int32_t NewLTDN = 0;
inline int32_t FirstLTDN = 1;
inline int32_t LastLTDN = 0;
inline QString ModelName;
// The model last picked for a download, remembered in the registry value
// "LastModelData" (read once at start-up, written by the add-dive dialog).
inline QString LastModelData;

// The dive computer the settings editor shows, and what the next write of
// its settings also sets: the device's clock, to this date and time.
inline int32_t ModelCode = 0;
inline int32_t DeviceSerial = 0;
inline bool SetClockRequested = false;
inline QString ClockDateText;
inline QString ClockTimeText;

// The current dive record (loaded by MDI_Module::LoadCurrentDive).
struct CurrentDiveRecord {
    dao::Variant LIFETIMEDIVENO;
    dao::Variant DIVENO;
    int32_t CurrentModelID = -1;
    dao::Variant MODELSERNO;
    uint8_t SNAPSHOT = 0;
    QString SampleRateText;
    float AIRCONSUMP = 0;
    dao::Variant BTIME;
    QString STIME;
    QString DIVETIME;
    QString DIVEDATE;
    dao::Variant FO2;
    dao::Variant VARI;
    int32_t BottomMinutes = 0;
    QString EndTimeText;
    QString MEMO, HIGHLIGHTS, DIRECTIONS, GPS, OPERATOR, DIVEBOAT, RESORT;
    dao::Variant SPSI, EPSI;
    dao::Variant MaxDepthFt;
    dao::Variant CYLINDERSIZE;
    dao::Variant LOCID;
    dao::Variant SITEID;
    QString LOCATIONNAME;
    QString DIVESITE;
    uint8_t DECOMDIVE = 0;
    uint8_t VIOLATION = 0;
    bool IsGaugeDive = false;
    uint8_t CurrentDataType = 0;
    dao::Variant TEMP;
    dao::Variant MINIMUM, VISIBILITY, ALTITUDE, AIR, SURFACE, CURRENT, CURRENT_FT, SURF, SURF_FT,
        SWELL, SWELL_FT, SURGE, SURGE_FT, TIDE, TIDE_FT;
    float AVGDEPTH = 0;
    float CYLINDERSIZE2 = 0, CYLINDERSIZE3 = 0;
    dao::Variant FO2GAS2, FO2GAS3;
    dao::Variant SPSI2, SPSI3, EPSI2, EPSI3;
    float TankWorkingPressure1 = 0, TankWorkingPressure2 = 0, TankWorkingPressure3 = 0;
    float AIRCONSUMP2 = 0, AIRCONSUMP3 = 0;
    int32_t TID1 = 0, TID2 = 0, TID3 = 0;
    bool TANK1ON = false, TANK2ON = false, TANK3ON = false, RECVON = false;
    bool IsFreeDive = false;
    bool IsNormalDive = true;
    int32_t CYL1 = 0, CYL2 = 0, CYL3 = 0;
};
inline CurrentDiveRecord CurrentDive;

// The open log; dao::DaoError 3420 when none is open.
dao::Database& openLog();

// Closes and releases the open log's database and recordsets and puts every
// value above back to its start value: called when a log closes and by the
// tests before each case. The chosen dives order (DiveListOrder) outlives a
// log; DiveListSql is the plain list in that order again.
void resetLogState();

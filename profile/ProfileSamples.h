#pragma once
// The data side of the Details view, without widgets: a dive's sample rows
// become the sample table the graph, the marker and the replay read, and the
// fifteen texts of each row of the point grid.
//
// What callers may rely on:
// - A Null sample column reads as 0 (and SWITCHED or LOSTLINK as false).
// - buildProfile keeps only samples whose time does not go back, leaves out
//   a leading gas-switch row (not on DL7 dives) and DL7 rows at time 0 and
//   depth 0; grid row k always describes sample k.
// - Table arrays hold two entries more than the rows read; entries from
//   SampleCount on read 0.
// - Texts follow UnitSystem and SampleDepthUnit as they stand, and the
//   decimal separator of the default QLocale.
// - The time repair either rewrites every time of the dive or none.
#include "platform/dao/Dao.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

namespace profile {

// One DIVEDETAILS row, as the load reads it.
struct SampleRow {
    int32_t BTIME = 0;      // seconds
    double DEPTH = 0;       // whole feet
    int32_t FO2 = 0;        // sixteenths of a foot on ordinary rows
    bool SWITCHED = false;  // a gas switch
    int32_t TANKNO = 0;
    double NEWSPSI = 0;     // psi
    double TEMP = 0;        // degrees F
    int32_t ATRM = 0;
    int32_t VARI = 0;
    int32_t VSTATUS = 0;
    int32_t NTIME = 0;      // minutes
    double SDEPTH = 0;      // feet
    bool LOSTLINK = false;
    int32_t TLBG = 0;
    int32_t O2BG = 0;
};

// The values of the current dive the load works from.
struct DiveInfo {
    int32_t diveId = 0;
    int32_t modelId = 0;
    uint8_t wholeDataType = 0;  // DATATYPE as stored, mode included
    uint8_t dataType = 0;       // without the mode: 8 a DL7 import, bit 0 a download
    bool isNormal = true;
    bool isGauge = false;
    bool isFree = false;
    uint8_t snapshot = 0;       // sample-rate code
    double maxDepthFt = 0;      // MDEPTH + TDEPTH / 16
    int32_t fo2 = 0, fo2Gas2 = 0, fo2Gas3 = 0;
    std::array<bool, 3> tankOn{};
    bool recvOn = false;

    bool dl7() const { return dataType == 8; }
    // Tank 1 to 3 switched on for this dive.
    bool tankIsOn(int tank) const { return tank >= 1 && tank <= 3 && tankOn[size_t(tank - 1)]; }
    // From CurrentDive and the current row of DiveListRs.
    static DiveInfo current();
};

// The sample table and the grid rows of one dive.
struct ProfileTable {
    std::vector<float> DepthArr;        // display units
    std::vector<int32_t> TimeArr;       // seconds, spread over runs of equal times
    std::vector<uint8_t> VariArr;       // ascent-rate segments
    std::vector<int32_t> AtrArr;        // air time remaining, minutes
    std::vector<uint8_t> TempArr;       // degrees F
    std::vector<float> PressureArr;     // psi
    std::vector<uint8_t> LostLinkArr;   // 1 where the row shows the lost-link text
    std::vector<uint8_t> StopDepthArr;  // feet, 0 none
    std::vector<uint8_t> TankArr;
    std::vector<uint8_t> VstatusBits;

    int32_t SampleCount = 0;
    int32_t MaxDepthTime = 0;
    double DiveMaxDepth = 0;  // feet
    bool HasTankData = false;

    QStringList rows;         // one tab-separated text per kept sample
    // Captions of grid columns 1 and 9 for this dive; empty: leave as they are.
    QString column1Caption;
    QString column9Caption;

    // An empty table (SampleCount 0).
    void clear();
    // Sized for `rows` rows, every entry 0.
    void allocate(size_t rows);
};

// Reads the dive's rows in ORDNO order ("Select * from DIVEDETAILS where
// DIVEID = n ORDER BY ORDNO ASC;" into WorkRs, as SqlText). Throws DaoError.
std::vector<SampleRow> readSamples(dao::Database& db, int32_t diveId);

// True when the dive's times need the repair of one old model: model 6766,
// not a free dive, sample rate above 3, more than two rows and a row from the
// fourth on that repeats the time before it.
bool needsTimeRepair(const DiveInfo& dive, const std::vector<SampleRow>& rows);
// Rewrites the dive's times as 60, 120, 180 ... in ORDNO order, in one
// transaction; on failure the log keeps every time it had and the error is
// thrown. Sets the same times in rows either way.
void repairTimes(dao::Database& db, int32_t diveId, std::vector<SampleRow>& rows);

// Builds the table and grid rows from three or more rows. hasPressure and
// hasTemperature are what the column layout (and, for DL7 dives, the load)
// decided. The deepest stored DEPTH of all rows gives MaxDepthTime.
void buildProfile(const std::vector<SampleRow>& rows, const DiveInfo& dive, bool hasPressure, bool hasTemperature,
                  ProfileTable& table);

// Spreads every run of two or more equal times that another time follows
// over the gap to it; a run at the end keeps its times.
void ResamplingTime(std::vector<int32_t>& times, int32_t count);

// Time of the first sample that reaches the deepest stored depth (in display
// units), 0 when none does.
int32_t findMaxDepthTime(const ProfileTable& table, double deepestStoredFt);

// Bit 0 of a sample's status is a violation on the maker's current models.
bool IsViolationDive(int32_t modelId, int value);
// The gas of tank 1 or 2 for the status column: "AIR" below 21 %, else "32% O2".
QString To_Gas(int tank, int32_t fo2, int32_t fo2Gas2);

// The grid's column layout for a dive: widths of columns 1 to 15 (index 0 is
// column 1), the caption of column 5, and the pressure and temperature flags.
// Every dive starts from the widths and captions of the form, so a dive looks
// the same whichever dive was shown before it.
struct ColumnLayout {
    std::array<int, 15> widths{};
    QString column5Caption;
    bool hasPressure = false;
    bool hasTemperature = false;
};
ColumnLayout layoutColumns(const DiveInfo& dive, const std::array<int, 15>& formWidths);
// DL7 dives: the columns the stored pressures and temperatures bring back.
void showDl7Columns(ColumnLayout& layout, const std::array<int, 15>& formWidths, bool pressures, bool temperatures);

} // namespace profile

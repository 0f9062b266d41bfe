#pragma once
// A decoded dive as rows, and the one store every decoder of the save loop
// writes through. A decoder reads the whole dive from the device image first
// and decides there whether the dive can be stored at all; only then does the
// store touch the log, in one transaction:
//   the lifetime shift of an insert, the DIVEDATA row (found again by the key
//   its insert returned), its DIVE_DC_SETTINGS row, its DIVEDETAILS rows, the
//   owner's default cylinders and the owner's default gear.
// Either all of it is in the log afterwards or none of it, the shift included.
#include "platform/dao/Dao.h"

#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace decoders {

// Column values of one row, by name. A column left out keeps the value a new
// row gets from the log's table.
using Columns = std::vector<std::pair<QString, dao::Variant>>;

// The columns of DIVEDETAILS that a sample may set, DIVEID aside.
enum class Detail : uint8_t {
    ORDNO, BTIME, DEPTH, FO2, SWITCHED, TANKNO, NEWSPSI, OLDEPSI, TEMP,
    ATRM, TLBG, O2BG, VARI, VSTATUS, NTIME, SDEPTH, LOSTLINK,
};
constexpr int DetailCount = 17;

// One DIVEDETAILS row. A column that is not set is not written.
struct SampleRow {
    void set(Detail column, const dao::Variant& value) { values[size_t(column)] = value; }
    const dao::Variant& get(Detail column) const { return values[size_t(column)]; }
    bool isSet(Detail column) const { return !get(column).isNull(); }
    std::array<dao::Variant, DetailCount> values;
};

QString detailName(Detail column);

struct DiveRows {
    Columns dive;       // DIVEDATA; the store adds LIFETIMEDIVENO
    Columns settings;   // DIVE_DC_SETTINGS; the store adds DIVEID
    std::vector<SampleRow> samples;   // in ORDNO order; the store adds DIVEID
    // What the decoder leaves in CurrentDive once the dive is stored.
    uint8_t snapshot = 0;
    dao::Variant temp;
    // False for the dives of devices that keep no settings per dive: no
    // DIVE_DC_SETTINGS row is written for them.
    bool withSettings = true;

    // The value given to a column of `dive`, Null when it has none.
    dao::Variant diveValue(const QString& column) const;
    void setDive(const QString& column, const dao::Variant& value);
};

// Where the new dive goes in the lifetime numbering.
struct Placement {
    int32_t lifetimeNo = 0;
    // Insert: first move every dive numbered lifetimeNo or higher up by one.
    bool shift = false;
    // Above 0: the dive's three tanks get this cylinder (DIVE_CYLINDERS).
    int32_t defaultCylinderId = 0;
    // False: the dive gets neither the owner's cylinder nor the owner's gear.
    bool ownerDefaults = true;
};

// True when every value of the rows fits its column of the open log (the
// ranges, widths and kinds a write enforces), so that storing them can't
// fail on a value read from the device. A dive that doesn't fit is refused
// with the decoders' text 436 before anything is written. Database errors
// of reading the tables' definitions reach the caller.
bool fitsLog(const DiveRows& rows);

// Writes the dive into the open log as described above and returns its
// DIVEID. On any failure the transaction is rolled back, so the log is as it
// was (no dive, no shift), and the dao::DaoError reaches the caller.
int32_t storeDive(const DiveRows& rows, const Placement& placement);

} // namespace decoders

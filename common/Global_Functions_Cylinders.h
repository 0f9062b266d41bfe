#pragma once
// The cylinder catalogue (CYLINDER_SOURCES) and the cylinder picked for each
// of a dive's three tanks (DIVE_CYLINDERS), and the owner's default cylinder
// and gear set given to a downloaded dive. All work on the open log.
//
// A catalogue entry keeps its numbers in its own unit pair: UNITS 1 is the
// gas capacity in cubic feet at a working pressure in psi, UNITS 0 the water
// capacity in litres with a working pressure in bar. Those are the volumes the
// two air-consumption formulas take (CalcSAC and CalcSACMetric).
#include <QString>
#include <cstdint>

namespace Global_Functions {

// Gives each tank of the dive that has a cylinder size but no catalogue
// choice the entry matching its size and working pressure in the display
// units (UnitSystem), adding the entry when there is none. Sets CYL1 to CYL3
// of CurrentDive to the dive's choices. Only when an entry was added is the
// dive's DIVE_CYLINDERS row written (in the same transaction as the entries);
// the result tells whether one was. A dive without a DIVEDATA row is an error
// (dao::DaoError 3021); database errors reach the caller with nothing written.
bool InitDiveCylinders(int32_t diveId);

// Stores the catalogue entry picked for one tank (index 0 to 2) of the dive,
// adding the dive's DIVE_CYLINDERS row when it has none. Another index is an
// error (dao::DaoError 3265) and stores nothing.
void SetDiveCylinder(int32_t diveId, int32_t cylinderId, int tankIndex);

// About the cylinder picked for tank 1 to 3 of the dive, for printouts and
// the export: kind 1 the description, 2 the size with " FT³" or " L", 3 the
// working pressure with " PSI" or " BAR", in the entry's own units. "" when
// the tank has no catalogue cylinder, for any other kind and on any error.
QString CylinderText(int32_t diveId, int tank, int kind);

// Gives all three tanks of the dive with this lifetime number the owner's
// default cylinder (DefaultCylinderID). Lifetime numbers may repeat: the
// first dive with the number is the one changed; a new dive is better
// reached by its key through copyDiveCylindersById.
void CopyDiveCylinders(int32_t lifetimeDiveNo);
// Gives all three tanks of the dive with this DIVEID the cylinder, adding
// the dive's DIVE_CYLINDERS row when it has none.
void copyDiveCylindersById(int32_t diveId, int32_t cylinderId);

// Copies the owner's default gear set (USERINFO.DEFAULTGEAR of the owner row)
// into the dive with this lifetime number: the set's name into GEAR and its
// items and weights into the dive's columns of the same names. Nothing
// happens when the owner has no default set, the set no longer exists or is
// the "NONE" set. The first dive with the lifetime number is the one changed.
void ApplyDefaultGear(int32_t lifetimeDiveNo);
// The same for the dive with this DIVEID.
void applyDefaultGearById(int32_t diveId);

} // namespace Global_Functions

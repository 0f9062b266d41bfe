#pragma once
// The people subsystem's shared values: the person a view works on and the
// owner's values the printouts read. Header-only, so that the shell, the
// printouts and the export can read them without linking the views.
#include <QString>

#include <cstdint>

// The USERID of the person whose data a grid or the card panel shows: 0
// while the Personal view is in use, the person shown in the Buddies view's
// grid there (below 1: none). The owner's certification cards are the
// LICENSES rows stored under USERID 0, not under the owner's own USERID.
inline int32_t SelectedPersonID = 0;
// The USERTYPE of that person: 1 owner, 2 captain, 3 crew member, 4 buddy
// (the Buddies view's list pressed last).
inline uint8_t CurrentPersonType = 1;
// "CAPTAIN", "CREW" or "BUDDY", set with CurrentPersonType by the Buddies view.
inline QString PersonTypeName;

// The owner's name: the NAME of the owner's USERINFO row (USERTYPE 1) as the
// Personal view last loaded it, or the name typed for a new log. Printed as
// it stands.
inline QString OwnerName;
// The Personal view's font family, copied each time that view loads; the
// printouts' font. Empty until the view has loaded once.
inline QString PrintFontName;

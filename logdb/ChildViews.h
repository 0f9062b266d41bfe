#pragma once
// The child views as the log-database procedures and the main window reach
// them. Every view form is a ChildView; a view with entry points of its own
// (saving what it holds, refreshing for the current dive) also implements the
// small interface of its kind and registers itself under its number from its
// construction until it is unloaded. While no view of a number is registered
// the callers skip its entry points, as they would for a view not loaded.
#include "common/logstate/LogState.h"

#include <array>

class ChildView {
public:
    virtual ~ChildView() = default;
    // Registers the view as the visible one and sets the bars for it.
    virtual void Form_Load() = 0;
    // The view's own close handling, run when it is unloaded.
    virtual void Form_Unload() = 0;
};

// The Add and Delete commands of the main window's pop-up menu, which a view
// shows over its lists; the view knows what the list under the mouse holds.
class AddDeleteServices {
public:
    virtual ~AddDeleteServices() = default;
    virtual void mnuAdd() = 0;
    virtual void mnuDelete() = 0;
};

class PersonalViewServices : public ChildView {
public:
    // Saves the owner's data shown in the view.
    virtual void SaveInfo() = 0;
};

class DiveViewServices : public ChildView {
public:
    // Writes the editor into the current dive's row; clears NewDivePending
    // and PendingDiveID and leaves the editor unchanged (DiveFormState 0).
    virtual void DIVE_Update_DiveData() = 0;
    // True when any field differs from the stored row.
    virtual bool Dive_IsAnyChange() = 0;
    // Shows the current dive.
    virtual void DIVE_InitDiveInfo() = 0;
    // The edits are thrown away: what the editor stored at once while the
    // diver typed (the tanks' air consumption) goes back to what the stored
    // dive gives.
    virtual void dropEdits() = 0;
};

class BuddiesViewServices : public ChildView {
public:
    virtual void SaveInfo() = 0;
    virtual void Buddy_Init_AllInfo() = 0;
};

class LocationViewServices : public ChildView {
public:
    virtual void LOCATION_Update_LocationData() = 0;
    virtual void LOCATION_Init_AllInfo() = 0;
    // Opens the map service's query of the current dive's site and location.
    virtual void GetGoogleMaps() = 0;
};

class DetailsViewServices : public ChildView {
public:
    virtual void Detail_Initinfo() = 0;
    // Puts the keyboard focus on the sample grid, so the arrow keys walk the
    // samples of a dive just picked.
    virtual void focusGrid() = 0;
};

class GearViewServices : public ChildView {
public:
    virtual void UpdateGearInfo() = 0;
    virtual void InitGearInfo() = 0;
};

// The settings editor of the DiveComputer view (ModelCode, DeviceSerial).
class DCSettingsServices : public ChildView {
public:
    // The settings last read from the device; the factory defaults without them.
    virtual void GetLastSetting() = 0;
    // The model's factory defaults (DCSERIALNO 0); text 393 without them.
    virtual void GetDefaultSetting() = 0;
    // Stores the editor's values as the model's pending row (DCSERIALNO -1)
    // and sets SetClockRequested, ClockDateText and ClockTimeText. False
    // when the row was not stored (the editor has said why).
    virtual bool SaveSettings() = 0;
    // Reloads the editor after a transfer: bar-graph maxima, clock fields,
    // the model's serial numbers and the settings shown.
    virtual void DC_InitAll() = 0;
    // The firmware check of the model shown (starts Kindler).
    virtual void mnuCheckFlashwright() = 0;
};

class QueriesViewServices : public ChildView {
public:
    // Captions and result grid in the units in force.
    virtual void InitUnit() = 0;
    // Pick lists of the search, filled when the view is first shown.
    virtual void InitBuddyList() = 0;
    virtual void InitCaptainList() = 0;
    virtual void InitCrewList() = 0;
    virtual void InitDiveSiteList() = 0;
    virtual void InitDiveTypeList() = 0;
    virtual void InitGearList() = 0;
    virtual void InitLocationList() = 0;
    virtual void InitOperatorList() = 0;
};

namespace ChildViews {

// Which interface a view number registers.
template <View::Id V> struct ServicesOf;
template <> struct ServicesOf<View::Personal> { using type = PersonalViewServices; };
template <> struct ServicesOf<View::DiveComputer> { using type = DCSettingsServices; };
template <> struct ServicesOf<View::Dive> { using type = DiveViewServices; };
template <> struct ServicesOf<View::Buddies> { using type = BuddiesViewServices; };
template <> struct ServicesOf<View::Location> { using type = LocationViewServices; };
template <> struct ServicesOf<View::Details> { using type = DetailsViewServices; };
template <> struct ServicesOf<View::Gear> { using type = GearViewServices; };
template <> struct ServicesOf<View::Queries> { using type = QueriesViewServices; };
template <View::Id V> using Services = typename ServicesOf<V>::type;

namespace detail {
inline std::array<ChildView*, View::Count + 1> registered{};
}

// The registered view of a number; nullptr while none is.
template <View::Id V>
Services<V>* registered()
{
    return dynamic_cast<Services<V>*>(detail::registered[V]);
}

// The Add/Delete commands of the registered view of a number; nullptr when
// none is registered or the view has no such commands.
inline AddDeleteServices* addDeleteOf(int view)
{
    if (view < 1 || view > View::Count)
        return nullptr;
    return dynamic_cast<AddDeleteServices*>(detail::registered[view]);
}

template <View::Id V>
void registerView(Services<V>* view)
{
    detail::registered[V] = view;
}

// Drops whatever is registered under the number (an unloaded view's stand-in
// included).
template <View::Id V>
void unregisterView()
{
    detail::registered[V] = nullptr;
}

// Drops the view when it is still the one registered (a view being destroyed).
template <View::Id V>
void unregisterView(const Services<V>* view)
{
    if (detail::registered[V] == static_cast<const ChildView*>(view))
        detail::registered[V] = nullptr;
}

// The entry points the module and the main window call on the registered
// views; each does nothing (or answers "no change") while its view is not
// loaded.
inline void savePersonal()
{
    if (auto* v = registered<View::Personal>())
        v->SaveInfo();
}

inline void saveBuddies()
{
    if (auto* v = registered<View::Buddies>())
        v->SaveInfo();
}

inline void saveLocation()
{
    if (auto* v = registered<View::Location>())
        v->LOCATION_Update_LocationData();
}

inline void saveGear()
{
    if (auto* v = registered<View::Gear>())
        v->UpdateGearInfo();
}

inline bool diveChanged()
{
    auto* v = registered<View::Dive>();
    return v && v->Dive_IsAnyChange();
}

inline void saveDive()
{
    if (auto* v = registered<View::Dive>())
        v->DIVE_Update_DiveData();
}

inline void dropDiveEdits()
{
    if (auto* v = registered<View::Dive>())
        v->dropEdits();
}

inline void initQueriesUnit()
{
    if (auto* v = registered<View::Queries>())
        v->InitUnit();
}

} // namespace ChildViews

#pragma once
// The log database and the current dive: procedures shared by the main window
// and the views. They work on the shared LogDatabase, SqlText and WorkRs
// (common/logstate/LogState.h) unless they take a database.
#include "platform/dao/Dao.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace MDI_Module {

// --- Version stamp ---

// Stamps the log as last opened by this release ("KCI101", "1.0.9"). A
// DUMMY table without its row gets the row. Errors (no DUMMY table) are
// raised to the caller.
void StampLogVersion(dao::Database& db);
// The Version of the stamp; "1.0.0" when DUMMY holds no row. Errors, a Null
// Version included, are raised to the caller.
QString GetLogVersion(dao::Database& db);

// --- Lifetime dive numbers ---

// Gives every dive its lifetime number from BaseLTDN in the order of date,
// time, dive number, model and serial number; dives equal in date, time and
// dive number share one number, so a lifetime number does not identify a
// dive. Only rows whose number changes are written, in one transaction: on an
// error nothing is renumbered and the error is raised to the caller. A number
// past the 32-bit range is refused before anything is written, with message
// text 9120 naming it. Leaves WorkRs open past its last row and the
// numbering query in SqlText.
void RenumberLTDN();
// Whether the log's smallest lifetime number, the base of its numbering, fits
// the 32-bit range; reads only, so a log can be refused before the open
// writes to it. When it does not, shows text 9121 naming the number.
bool BaseLTDNFits(dao::Database& db);

// --- Air consumption ---

// Sets MinSac and MaxSac to the smallest non-zero and the largest stored tank
// SAC of the log (0 when none counts). A tank counts only with a start and an
// end pressure and a cylinder assigned. filterTail ("" or " And ...") is
// appended to every query. Errors are raised and leave both values as they
// were.
void GetSACRange(const QString& filterTail);

// --- Upgrade of stored dives (run by the dives-list reload when a dive's
//     CUSTDATA5 is below 10) ---

// Raises the bottom time of every downloaded dive (CUSTDATA5 below 11) that
// ends before its last sample to that sample's time, and marks the dive 10.
// Failing rows are passed over and tried again at the next reload; only a
// failure to open DIVEDATA is raised.
void UpdateMaxBottomTime();
// Drops the legacy UNITS_OF_MEASUREMENT table of a log that holds dives.
// Only a failure to open DIVEDATA is raised.
void UpgradeDerivedValues();

// --- Dives-list cursor and current dive ---

// Reopens DiveListRs from DiveListSql after anything that may have changed
// the dives or their order, finds the current dive again by its DIVEID (the
// first row when it is gone), and refreshes the LTD text, the status bar, the
// visible view and CurrentDive. Goes on past every failure without a message.
// An empty list sets CurrentDiveID and CurrentDive.LIFETIMEDIVENO to -1 and
// leaves the bars and views alone.
void ReloadDiveList();
// The same; askToSave false leaves out the offer to save the dive editor's
// edits, for a reload after those edits were refused.
void ReloadDiveList(bool askToSave);
// Deletes the rows of the new dive the diver chose not to save (PendingDiveID,
// whichever dive is current: its DIVEDATA row and whatever was stored for it
// at once, such as its cylinder choices or photos) and reloads the list without offering the
// dropped dive's edits again: a Yes to that offer would write them over the
// dive that becomes current.
void DropNewDive();
// Fills CurrentDive from the current row of DiveListRs, loads the dive's unit
// settings and marks the units in force on the tool bar. Goes on past every
// failure; without a current row the copied fields keep their values.
void LoadCurrentDive();

// Holds one read transaction on LogDatabase for its lifetime, so that the
// reads of one dive share one lock of the file instead of taking one each.
// Anything written meanwhile is committed when it ends, or rolled back when
// a table the log lacks was said meanwhile (text 9501, which closes the log
// as unchanged). Nothing that may wait for the diver should run while one is
// held. Inside a transaction already open, without an open log, or when no
// transaction can begin, it does nothing.
class ReadTogether {
public:
    ReadTogether();
    ~ReadTogether();
    ReadTogether(const ReadTogether&) = delete;
    ReadTogether& operator=(const ReadTogether&) = delete;

private:
    std::optional<dao::Transaction> tx_;
};

// --- Child views (numbers of View::Id; their entry points through
//     logdb/ChildViews.h) ---

// Saves and closes the view when it is the registered one (ShownFormID);
// the query view is only hidden. Leaving the Dive view runs the editor's
// change check first: a value that failed it (DiveFormState 3) keeps the
// editor open and the result is false, with nothing asked. Otherwise a
// pending new dive is offered for saving (text 231; on No the rows of
// PendingDiveID in every per-dive table are deleted), or else the edits of a
// stored dive are. The diver backing out of the question keeps the editor
// open as it was, and the result is false. True when the view was left or
// was not the registered one.
bool LeaveForm(int view);
// Shows the view with the dive tools it needs; nothing for the registered view.
void ShowChildForm(int view);
// Shows the view again after a cancelled command; the Personal view instead
// when a dive view has no dive to show.
void ReturnToForm(int view);
// Saves the view without leaving it or asking, then reloads CurrentDive.
void SaveFormInfo(int view);
// True without a dives list or past its last row.
bool diveListAtEnd();
// The diver's answer to the dive editor's question.
enum class SaveAnswer {
    Yes,   // save the editor into the dive
    No,    // drop the edits, or the new dive
    Stay,  // neither: Escape or the box closed; the caller goes nowhere and
           // the editor keeps all it holds
};
// Text 231 under title 605, with Yes and No and the stop icon. A key or a
// close meant to back out chooses neither button for the diver.
SaveAnswer askToSaveDive();
// Before the current dive changes (a move, a pick from the dives drop-down,
// a new dive): the Dive view's edits or pending new dive are offered for
// saving (No drops them), and the Location or Gear view stores what it holds.
// False, with nothing changed, when the diver backs out of the question or
// the editor refuses a value: the caller goes nowhere.
bool SettlePendingEdits();
// The Location or Gear view, when shown, stores what it holds (in the units
// it was typed in) before the dive it shows is shown again or left.
void SaveShownPlaces();
// The Dive view's edits are thrown away without a question (a log closing
// under a refused value): a pending new dive is dropped (DropNewDive), and a
// stored dive keeps what its stored values give, not what the typing stored
// at once.
void DropDiveEdits();
// The tables that hold a dive's rows, DIVEDATA among them: the one list a
// delete, the deletion of every dive and a discarded new dive go through, so
// no table is left holding rows of a dive that is gone. Every table of the
// log template with a DIVEID column is here (a test holds the template to
// it); no table refers to another, so the order decides nothing.
inline constexpr const char* PerDiveTables[] = {
    "DIVE_DC_SETTINGS", "DIVEDATA",  "BUDDIES", "CAPTAIN",   "CREWS",
    "DIVEDETAILS",      "DIVETYPES", "PHOTOS",  "ACCESSORY", "DIVE_CYLINDERS"};

// --- Tool bar and status bar of the main window ---

void EnableNavigation();
void DisableDiveTools();
// Shows the dive tools again (Sort stays hidden); nothing without a current dive.
void EnableDiveTools();
// The dive number and the serial number are taken and not shown.
void UpdateStatusBar(const dao::Variant& lifetimeNo, const dao::Variant& dateText, const dao::Variant& timeText,
                     const dao::Variant& diveNo, const dao::Variant& modelText, const dao::Variant& serialNo,
                     const dao::Variant& locationName, const dao::Variant& siteName);
// Only the location and the site (an item without a name is hidden): for a
// view that changes the current dive's place while it is shown.
void UpdateStatusPlaces(const QString& locationName, const QString& siteName);
void HideStatusBar();
void ShowStatusBar();

// --- Unit and hour settings ---

// Sets UnitSystem, HourFormat and SampleDepthUnit from the settings row the
// dive uses (its own row or the program row, DIVEID -1, by CurrentDataType
// and CurrentModelID); a missing row is added as imperial with 24-hour
// times. Database errors are raised to the caller.
void LoadDiveUnits(const dao::Variant& diveId);
// Stores the unit system the diver chose in the program row, unless the
// current dive is of the maker's own models or there is none.
void ApplyUnits();
// The unit code (0 imperial, 1 metric) under which the dive with this
// lifetime number is shown.
uint8_t GetDiveUnits(int32_t lifetimeNo);

} // namespace MDI_Module

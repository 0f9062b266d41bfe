// Adding and deleting dives: the AddDive, DeleteDive and DeleteAllDives
// commands, the new manual dive's row and the place checks it uses.
#include "shell/MDI_MainFrm.h"

#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "devicelink/CommFrm.h"
#include "logdb/ChildViews.h"
#include "logdb/MDI_Module.h"
#include "people/AddDiveOption.h"
#include "platform/basic/Basic.h"
#include "platform/dialogs/ModalForms.h"
#include "platform/msgbox/MsgBox.h"
#include "shell/ShellState.h"

#include <QDate>
#include <QTime>

using Global_Functions::GetText;

namespace {

// How long a lock another program holds on the log is waited for before a
// delete: another Keelbook writes in short transactions.
constexpr int kLockWaitMs = 2000;

// The views that show a dive; closed, without saving, when the log's dives go.
const int kDiveViews[] = {View::Dive, View::Buddies, View::Location, View::Details, View::Gear, View::History,
                          View::Queries};

bool rowWithId(const QString& table, const QString& column, const QString& text)
{
    // A remembered number no key can hold (a settings file edited by hand)
    // names no row; the table is still read, so a broken one is reported.
    const double number = basic::RoundHalfEven(basic::Val(text));
    const bool inRange = number >= -2147483648.0 && number <= 2147483647.0;
    const long long id = inRange ? (long long)number : 0;
    const bool found =
        !openLog().scalar(QStringLiteral("Select %1 from %2 where %1 = ?").arg(column, table), {id}).isNull();
    return inRange && found;
}

// Says why a delete wrote nothing, in one box: the fault of the log's file
// in its own words (the main window then settles what it shows), else that
// nothing was removed and what stood in the way.
void reportDeleteFailure(const std::exception& error, bool everyDive)
{
    if (Global_Functions::FileFaultText(error) != 0) {
        Global_Functions::ShowDbError(error);
        return;
    }
    QString why;
    const auto* db = dynamic_cast<const dao::DaoError*>(&error);
    if (db && db->cause() == dao::DaoError::Cause::InUse)
        why = GetText(9503);
    else
        why = GetText(280) + QStringLiteral(" (") + QString::number(db ? db->number() : 0) + QLatin1Char(')');
    msgbox::MsgBox(GetText(everyDive ? 9504 : 9502) + QStringLiteral("\r\n") + why, msgbox::OKOnly | msgbox::Critical,
                   GetText(280));
}

// Whether the log can take the delete now; says why not when it can't. Asked
// before the view is left, so a log another program holds leaves the diver
// where they were.
bool logTakesDelete(bool everyDive)
{
    try {
        openLog().probeWrite(kLockWaitMs);
        return true;
    } catch (const dao::DaoError& error) {
        reportDeleteFailure(error, everyDive);
        return false;
    }
}

} // namespace

bool MDI_MainFrm::ValidLocation(const QString& text)
{
    return rowWithId(QStringLiteral("LOCATIONS"), QStringLiteral("LOCID"), text);
}

bool MDI_MainFrm::ValidDiveSite(const QString& text)
{
    return rowWithId(QStringLiteral("DIVESITES"), QStringLiteral("SITEID"), text);
}

// --- New manual dive ---

void MDI_MainFrm::InitialNewDive()
{
    NewDivePending = true;
    DiveFormState = 2;
    PendingDiveID = -1;
    try {
        dao::Database& db = openLog();
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
        const QString now = QTime::currentTime().toString(QStringLiteral("hh:mm"));
        SqlText = QStringLiteral("Select MAX(DIVENO) as LASTDIVENO from DIVEDATA where DIVEDATE = ? ;");
        const dao::Variant last = db.scalar(SqlText, {today});
        const long long diveNo = last.isNull() ? 1 : last.toLongLong() + 1;

        QStringList columns = {"LIFETIMEDIVENO", "DIVEDATE", "DIVETIME", "STIME", "MODELID",
                               "MODELSERNO",     "DATATYPE", "DIVENO"};
        std::vector<dao::Variant> values = {NewLTDN, today, now, QStringLiteral("00:00"), 0, 0, 0, diveNo};
        // Both tests always run, so a broken place table is reported here.
        const bool location = ValidLocation(LastLocation);
        if (LastLocation != QLatin1String("0") && location) {
            columns << QStringLiteral("LOCID");
            values.emplace_back(basic::CLng(basic::Val(LastLocation)));
        }
        const bool site = ValidDiveSite(LastDiveSite);
        if (LastDiveSite != QLatin1String("0") && site) {
            columns << QStringLiteral("SITEID");
            values.emplace_back(basic::CLng(basic::Val(LastDiveSite)));
        }
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        SqlText = QStringLiteral("INSERT INTO DIVEDATA (%1) VALUES (%2)").arg(columns.join(u','), marks.join(u','));
        db.execute(SqlText, values);
        // The new dive is known by the key its insert returned.
        PendingDiveID = int32_t(db.lastInsertRowId());
    } catch (const std::exception&) {
        // No row, so nothing is pending: a later No must not delete the dive
        // that is current then.
        NewDivePending = false;
        DiveFormState = 0;
        PendingDiveID = -1;
        msgbox::MsgBox(GetText(623), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
}

// --- Deleting ---

bool MDI_MainFrm::DeleteDiveInfo(int32_t id)
{
    dao::Database& db = openLog();
    try {
        dao::Transaction tx(db);
        for (const char* table : MDI_Module::PerDiveTables) {
            SqlText = QStringLiteral("DELETE FROM %1 WHERE DIVEID = %2 ;").arg(QString::fromLatin1(table)).arg(id);
            db.execute(SqlText);
        }
        tx.commit();
        return true;
    } catch (const std::exception& error) {
        // The transaction rolled back: the dive is whole, none of it deleted.
        reportDeleteFailure(error, false);
        return false;
    }
}

void MDI_MainFrm::deleteDive()
{
    if (CurrentDive.LIFETIMEDIVENO == dao::Variant(-1) || CurrentDiveID == -1)
        return;
    if (msgbox::MsgBox(GetText(630), msgbox::YesNo | msgbox::Critical, GetText(185)) != msgbox::Yes)
        return;
    const long long target = CurrentDive.LIFETIMEDIVENO.toLongLong() - 1;
    // The dive the diver was asked about. Leaving the Dive view may discard a
    // pending new dive and reload the list onto another dive; that one stays.
    const int32_t id = CurrentDiveID;
    const int view = CurrentView;
    if (!logTakesDelete(false))
        return;
    if (!MDI_Module::LeaveForm(CurrentView))
        return;   // a value the editor refused keeps the diver on the dive
    if (!DeleteDiveInfo(id)) {
        // Rolled back and reported: the diver stays on the dive that is
        // still there, with every number as it was.
        seekDiveList(QStringLiteral("DIVEID"), id);
        ShowCurrentDiveInBar(true);
        MDI_Module::LoadCurrentDive();
        MDI_Module::ReturnToForm(view);
        return;
    }
    MDI_Module::RenumberLTDN();
    if (!reopenDiveList())
        return;
    seekDiveList(QStringLiteral("LIFETIMEDIVENO"), target);
    ShowCurrentDiveInBar(true);
    MDI_Module::LoadCurrentDive();
    ShowForm(View::Dive);
}

void MDI_MainFrm::DeleteAllDives()
{
    if (msgbox::MsgBox(GetText(119), msgbox::YesNo | msgbox::Critical, GetText(184)) != msgbox::Yes)
        return;
    if (!logTakesDelete(true))
        return;

    // Nothing of the dives that go may be saved or offered afterwards.
    for (int view : kDiveViews)
        sys::attempt([&] { CloseForm(view); });
    if (!visibleForm()) {
        ShownFormID = 0;
        CurrentView = 0;
    }
    QueriesViewHidden = false;
    NewDivePending = false;
    PendingDiveID = -1;
    DiveFormState = 0;

    dao::Database& db = openLog();
    try {
        dao::Transaction tx(db);
        for (const char* table : MDI_Module::PerDiveTables) {
            // The program's own unit and hour choice is not a dive's.
            SqlText = QString::fromLatin1(table) == QLatin1String("DIVE_DC_SETTINGS")
                ? QStringLiteral("DELETE FROM DIVE_DC_SETTINGS WHERE DIVEID <> -1 ;")
                : QStringLiteral("DELETE FROM %1 ;").arg(QString::fromLatin1(table));
            db.execute(SqlText);
        }
        tx.commit();
    } catch (const std::exception& error) {
        reportDeleteFailure(error, true);
    }

    // The list is reopened, so the dive tools and the cursor agree with
    // what is left.
    sys::attempt([this] { DiveListRs = openLog().openRecordset(DiveListSql); });
    if (MDI_Module::diveListAtEnd()) {
        CurrentDiveID = -1;
        CurrentDive.LIFETIMEDIVENO = -1;
        SetToolValue(QStringLiteral("LTD"), QString());
        MDI_Module::DisableDiveTools();
    } else {
        sys::attempt([this] {
            CurrentDiveID = DiveListRs->value(QStringLiteral("DIVEID")).toInt();
            ShowCurrentDiveInBar(true);
            MDI_Module::LoadCurrentDive();
        });
    }
    SetNavSelected(QStringLiteral("Personal"), false);
    SetNavSelected(QStringLiteral("Personal"), true);
    MDI_Module::ShowChildForm(View::Personal);
}

// --- Adding ---

void MDI_MainFrm::addDive()
{
    AddDiveChoice = 99;
    {
        AddDiveOption dialog(this);
        ModalForms::Exec(dialog);
    }
    const uint8_t choice = AddDiveChoice;
    if (choice == 99) {
        MDI_Module::ReturnToForm(CurrentView);
        return;
    }
    const bool manual = choice == 1 || choice == 7;
    const bool download = choice == 9 || choice == 15;
    if (!manual && !download)
        return;

    // The view is settled for the dive it shows before anything is written
    // or the cursor moves: the Dive view as a move settles it, any other view
    // is left (and saves what it holds).
    if (CurrentView == View::Dive) {
        if (!MDI_Module::SettlePendingEdits())
            return;
    } else if (!MDI_Module::LeaveForm(CurrentView)) {
        return;
    }

    // A log whose dives have no number yet starts its numbering at the base
    // lifetime number, which leaving the Personal view has just put in force:
    // the first dive carries the number the diver gave there, as it will
    // after any renumbering.
    if ((choice == 1 || choice == 9) && BaseLTDN > 0)
        NewLTDN = BaseLTDN;
    if (choice == 1) {
        // Room at the beginning of the numbering; a missing number stays missing.
        dao::Database& db = openLog();
        dao::Transaction tx(db);
        SqlText = QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = LIFETIMEDIVENO + 1 "
                                 "WHERE LIFETIMEDIVENO IS NOT NULL ;");
        db.execute(SqlText);
        tx.commit();
    }
    if (manual) {
        InitialNewDive();
    } else {
        DivesAdded = false;
        CommMode = 3;
        runTransfer(false);
    }

    if (!reopenDiveList())
        return;
    if (manual && PendingDiveID > 0)
        seekDiveList(QStringLiteral("DIVEID"), PendingDiveID);
    else if (download && DivesAdded)
        seekDiveList(QStringLiteral("LIFETIMEDIVENO"), NewLTDN);
    else
        DiveListRs->moveFirst();
    // The bar and CurrentDiveID name the dive the view is about to show.
    ShowCurrentDiveInBar(false);

    MDI_Module::LoadCurrentDive();
    if (CurrentView == View::Dive) {
        if (auto* dive = ChildViews::registered<View::Dive>())
            dive->DIVE_InitDiveInfo();
        return;
    }
    SetNavSelected(QStringLiteral("Dive"), false);
    SetNavSelected(QStringLiteral("Dive"), true);
}

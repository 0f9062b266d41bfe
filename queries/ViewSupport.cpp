/*
 * Makes one dive of the log current across the shell. openDive first reads the dive's row by a
 * bound DIVEID and formats its date, time and names, and only then walks the shared DiveListRs to
 * that dive with moveDiveListTo. LtdComboText, the status bar, CurrentDiveID and the main window
 * change only after that walk succeeds. The shared state it reads or writes is DiveListRs,
 * SqlText, LtdComboText, CurrentDiveID and UnitSystem. Database errors are shown through
 * Global_Functions::ShowDbError.
 */
#include "queries/ViewSupport.h"

#include "common/Global_Functions_Lookups.h"
#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "platform/basic/Basic.h"
#include "platform/msgbox/MsgBox.h"

using Global_Functions::GetText;

namespace queryviews {

bool moveDiveListTo(long long diveId)
{
    if (!DiveListRs)
        return false;
    // The starting row is restored only when the dive is not found; a negative position is not
    // restored, which leaves the list past its last row.
    const long before = DiveListRs->absolutePosition();
    DiveListRs->moveFirst();
    while (!DiveListRs->eof()) {
        const dao::Variant id = DiveListRs->value(QStringLiteral("DIVEID"));
        // A null DIVEID never matches. On a match the list stays on that row, and the caller
        // relies on that.
        if (!id.isNull() && id.toLongLong() == diveId)
            return true;
        DiveListRs->moveNext();
    }
    // Back where it stood, so that the current dive and the list still agree.
    if (before >= 0)
        DiveListRs->setAbsolutePosition(before);
    return false;
}

bool openDive(long long diveId, const QString& ltdText)
{
    // The row is read before anything changes, so a failure leaves all as it was.
    SqlText = QStringLiteral("Select * from DIVEDATA where DIVEID = ? ;");
    // The id is bound rather than written into the text. An empty result means no such dive, and
    // nothing else is touched.
    dao::RecordsetPtr row = openLog().openRecordset(SqlText, {dao::Variant(diveId)}, dao::RecordsetType::Snapshot);
    if (row->eof())
        return false;
    const dao::Variant ltdn = row->value(QStringLiteral("LIFETIMEDIVENO"));
    const QString date = Global_Functions::FormatDiveDate(row->value(QStringLiteral("DIVEDATE")).toStringOr(QString()));
    const QString time =
        Global_Functions::FormatDiveTime(row->value(QStringLiteral("DIVETIME")).toStringOr(QString()), UnitSystem);
    const QString model = Global_Functions::GetModelNameById(row->value(QStringLiteral("MODELID")));
    const QString location = Global_Functions::GetLocationName(row->value(QStringLiteral("LOCID")));
    const QString site = Global_Functions::GetDiveSiteName(row->value(QStringLiteral("SITEID")));

    // The list is walked only after every read of the row has succeeded. A list without the dive
    // returns here, before LtdComboText, the status bar or CurrentDiveID change.
    if (!moveDiveListTo(diveId))
        return false;

    // Built from the row when no text is given: lifetime number 42 gives "#42 " followed by the
    // formatted date, a space and the formatted time.
    LtdComboText = !ltdText.isEmpty()
        ? ltdText
        : QStringLiteral("#") + ltdn.toStringOr(QString()) + QStringLiteral(" ") + date + QStringLiteral(" ") + time;
    MDI_Module::UpdateStatusBar(ltdn, date, time, row->value(QStringLiteral("DIVENO")), model,
                                row->value(QStringLiteral("MODELSERNO")), location, site);
    MainWindowServices* w = MainWindow();
    if (w)
        w->SetToolValue(QStringLiteral("LTD"), LtdComboText);
    // This is set even without a main window. It is narrowed to 32 bits and set before
    // UpdateMDIInfo runs.
    CurrentDiveID = int32_t(diveId);
    if (w) {
        w->UpdateMDIInfo(true);
        w->SetNavSelected(QStringLiteral("Dive"), true);
    }
    return true;
}

void reportDbError(const std::exception& error)
{
    // Failed queries reach the same report as the shell's own database errors.
    Global_Functions::ShowDbError(error);
}

} // namespace queryviews

// The dive editor's panels: site and location lists, the settings page, the
// cylinder lists with each tank's air consumption, the tank switches, the
// exit time, the model table and the photo strip.
#include "dive/DiveFrm.h"

#include "common/Global_Functions_Air.h"
#include "common/Global_Functions_Cylinders.h"
#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "common/KeptAsTyped.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "logdb/RowValues.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"
#include "shell/ShellState.h"

#include "ui_DiveFrm.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QPixmap>

using Global_Functions::GetText;

namespace {

// Shows the given text in an OK-only critical box. The title is always text 280; each caller
// passes the text of what failed.
void reportDatabase(int text)
{
    msgbox::MsgBox(GetText(text), msgbox::OKOnly | msgbox::Critical, GetText(280));
}

// The tab-separated fields of a list entry, kept as the entry's data.
QStringList fieldsOf(const QComboBox* list, int index)
{
    // An index outside the list yields an empty list. That includes -1 when nothing is current.
    // Callers treat an empty result as "no entry picked".
    if (index < 0 || index >= list->count())
        return {};
    return list->itemData(index).toStringList();
}

// The DIVEDATA column of each tank's air consumption, in cubic feet a minute.
QString sacColumn(size_t tank)
{
    // tank must be 0, 1 or 2. Callers either loop below 3 or pass the index of one of the three
    // cylinder lists.
    static const char* const columns[3] = {"AIRCONSUMP", "AIRCONSUMP2", "AIRCONSUMP3"};
    return QString::fromLatin1(columns[tank]);
}

} // namespace

// --- Sites and locations ---

void DiveFrm::LOCATION_Load_Site()
{
    QComboBox* list = ui->SiteCbo;
    list->clear();
    // The "---" entry carries id 0 and stands for "no site". LoadDiveSite, storePlace and
    // mnuDelete all treat id 0 as that entry.
    list->addItem(QStringLiteral("---"), 0);
    auto rs = openLog().openRecordset(QStringLiteral("Select SITEID, DIVESITE from DIVESITES order by DIVESITE ASC"),
                                      dao::RecordsetType::Snapshot);
    // Sites come in name order, and each entry's data is its SITEID. This lets findData locate a
    // dive's site by id.
    for (; !rs->eof(); rs->moveNext())
        list->addItem(rs->value(1).toStringOr(QString()), rs->value(0).toLongLong());
    // The list starts on "---". LoadDiveSite picks the dive's own entry afterwards.
    list->setCurrentIndex(0);
}

// Works like LOCATION_Load_Site for the LOCATIONS table: "---" with id 0 first, then each location
// in name order with its LOCID as data.
void DiveFrm::LOCATION_Load_Location()
{
    QComboBox* list = ui->LocationCbo;
    list->clear();
    list->addItem(QStringLiteral("---"), 0);
    auto rs = openLog().openRecordset(
        QStringLiteral("Select LOCID, LOCATIONNAME from LOCATIONS order by LOCATIONNAME ASC"),
        dao::RecordsetType::Snapshot);
    for (; !rs->eof(); rs->moveNext())
        list->addItem(rs->value(1).toStringOr(QString()), rs->value(0).toLongLong());
    list->setCurrentIndex(0);
}

void DiveFrm::LoadDiveSite(const dao::Variant& siteId, const dao::Variant& locId)
{
    // Picks each list's entry from an id in the same way, so the site and the location follow one
    // rule.
    const auto select = [](QComboBox* list, const dao::Variant& id) {
        int row = 0;
        // Only a positive number is looked up. A null, non-numeric, 0 or negative id shows "---".
        if (id.isNumber() && id.toDouble() > 0)
            row = std::max(0, list->findData(id.toLongLong()));
        list->setCurrentIndex(row);
    };
    select(ui->SiteCbo, siteId);
    select(ui->LocationCbo, locId);
}

namespace {

// Stores the dive's site or location; on failure the list goes back to what
// the log holds, so it never shows a choice the dive does not have.
void storePlace(QComboBox* list, const char* column, dao::Variant& current)
{
    // The "---" entry yields 0, so picking it stores 0 in the dive's column.
    const dao::Variant id = list->currentData().toLongLong();
    try {
        // The column name goes into the SQL text. The row written is the one at DiveListRs's
        // DIVEID.
        openLog().execute(QStringLiteral("Update DIVEDATA set %1 = ? where DIVEID = ?").arg(QString::fromLatin1(column)),
                          {id, DiveListRs->value(QStringLiteral("DIVEID"))});
        // The working copy changes only after the write has gone through.
        current = id;
    } catch (const std::exception&) {
        reportDatabase(280);
        // The value put back is read fresh from the log by CurrentDiveID. It is not taken from the
        // working copy.
        const dao::Variant stored =
            openLog().scalar(QStringLiteral("Select %1 from DIVEDATA where DIVEID = ?").arg(QString::fromLatin1(column)),
                             {CurrentDiveID});
        // This uses the same test as LoadDiveSite: a missing or non-positive id, or one not in the
        // list, gives "---".
        const int row = stored.isNumber() && stored.toDouble() > 0 ? list->findData(stored.toLongLong()) : 0;
        list->setCurrentIndex(std::max(0, row));
    }
}

// The status bar names the dive's place as the lists now show it: the views
// shown after this one show the bar without reading the dive again.
void showPlacesInBar(const QComboBox* location, const QComboBox* site)
{
    // Row 0 is "---", which gives an empty name rather than the text "---".
    const auto name = [](const QComboBox* list) { return list->currentIndex() > 0 ? list->currentText() : QString(); };
    MDI_Module::UpdateStatusPlaces(name(location), name(site));
}

} // namespace

void DiveFrm::SiteCbo_Click()
{
    // The store runs first and the bar second, each as its own attempt. The bar then reads the
    // list as the store left it, including a list put back after a failed write.
    sys::attempt([this] { storePlace(ui->SiteCbo, "SITEID", CurrentDive.SITEID); });
    sys::attempt([this] { showPlacesInBar(ui->LocationCbo, ui->SiteCbo); });
}

void DiveFrm::LocationCbo_Click()
{
    // This is the location counterpart of SiteCbo_Click, writing LOCID and CurrentDive.LOCID.
    sys::attempt([this] { storePlace(ui->LocationCbo, "LOCID", CurrentDive.LOCID); });
    sys::attempt([this] { showPlacesInBar(ui->LocationCbo, ui->SiteCbo); });
}

void DiveFrm::SiteCbo_MouseButton(Qt::MouseButton button)
{
    MainWindowServices* w = MainWindow();
    // For the site list, the flag passed to the menu is whether a real site is current.
    const bool selected = ui->SiteCbo->currentText() != QLatin1String("---");
    if (button == Qt::RightButton) {
        // PopupListKind 1 marks the site list, so mnuAdd and mnuDelete act on sites. Only a right
        // click sets it.
        PopupListKind = 1;
        if (w)
            w->ShowPopupMenu(selected, GetText(639), GetText(182));
    }
}

void DiveFrm::LocationCbo_MouseButton(Qt::MouseButton button)
{
    MainWindowServices* w = MainWindow();
    // For the location list, the flag is whether the list holds any entry besides "---". This
    // differs from the site list's test.
    const bool any = ui->LocationCbo->count() > 1;
    if (button == Qt::RightButton) {
        // PopupListKind 2 marks the location list for mnuAdd and mnuDelete.
        PopupListKind = 2;
        if (w)
            w->ShowPopupMenu(any, GetText(639), GetText(182));
    }
}

namespace {

// The two lists the pop-up menu serves: what differs between them.
struct PlaceList {
    // These are text ids for the prompts, titles and messages of one list. The three column and
    // table names below are put straight into the SQL text with arg.
    int prompt, title, tooLong, exists, confirm, confirmTitle, failed;
    const char* table;
    const char* nameColumn;
    const char* idColumn;
};
// The site and location lists differ only in these texts and names; mnuAdd and mnuDelete pick one
// of the two by PopupListKind.
const PlaceList kSites{254, 104, 532, 219, 120, 186, 290, "DIVESITES", "DIVESITE", "SITEID"};
const PlaceList kLocations{255, 108, 384, 383, 121, 188, 288, "LOCATIONS", "LOCATIONNAME", "LOCID"};

} // namespace

void DiveFrm::mnuAdd()
{
    // Nothing happens until a right click on one of the two lists has set the kind.
    if (PopupListKind != 1 && PopupListKind != 2)
        return;
    const bool site = PopupListKind == 1;
    const PlaceList& p = site ? kSites : kLocations;
    const QString name = msgbox::InputBox(GetText(p.prompt), GetText(p.title), QString());
    // The length check comes before the empty check. A name of 51 characters is refused with a
    // message, while an empty one ends without any message.
    if (name.size() > 50) {
        msgbox::MsgBox(GetText(p.tooLong), msgbox::OKOnly | msgbox::Critical, GetText(605));
        return;
    }
    if (name.isEmpty())
        return;
    // This is a reference to the working-copy field of the list being served. It is set only after
    // the commit.
    dao::Variant& current = site ? CurrentDive.SITEID : CurrentDive.LOCID;
    long long id = 0;
    try {
        dao::Database& db = openLog();
        // Names compare without regard to case, as the log's indexes do.
        const QString table = QString::fromLatin1(p.table);
        const QString nameColumn = QString::fromLatin1(p.nameColumn);
        // A name already present ends the add before the transaction is begun, so nothing is
        // written.
        if (db.scalar(QStringLiteral("Select count(*) from %1 where %2 = ?").arg(table, nameColumn), {name}).toLongLong() > 0) {
            msgbox::MsgBox(GetText(p.exists), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
            return;
        }
        // The new entry and the dive's choice of it go in together.
        dao::Transaction tx(db);
        if (site)
            db.execute(QStringLiteral("Insert into DIVESITES (DIVESITE) values (?)"), {name});
        else
            db.execute(QStringLiteral("Insert into LOCATIONS (LOCATIONNAME, CITY, PROVINCE, COUNTRY) values (?, '', '', '')"),
                       {name});
        // The new row's id must be read right after the insert, before the update below runs its
        // own statement.
        id = db.lastInsertRowId();
        // The statement is kept in the form's SqlText member. It sets the served list's id column
        // of the current dive to the new entry.
        SqlText = QStringLiteral("UPDATE DIVEDATA SET %1 = ? Where DIVEID = ? ;").arg(QString::fromLatin1(p.idColumn));
        db.execute(SqlText, {id, CurrentDiveID});
        tx.commit();
    } catch (const std::exception&) {
        // On any failure the working copy keeps its old id and the lists are not reloaded.
        reportDatabase(280);
        return;
    }
    current = id;
    // The served list is reloaded so the new name appears in sorted place. Both lists are then
    // re-picked from the working copy, which now holds the new id.
    sys::runReporting(
        [&] {
            if (site)
                LOCATION_Load_Site();
            else
                LOCATION_Load_Location();
            LoadDiveSite(CurrentDive.SITEID, CurrentDive.LOCID);
        },
        [](const std::exception&) { reportDatabase(280); });
    sys::attempt([this] { showPlacesInBar(ui->LocationCbo, ui->SiteCbo); });
}

void DiveFrm::mnuDelete()
{
    if (PopupListKind != 1 && PopupListKind != 2)
        return;
    const bool site = PopupListKind == 1;
    const PlaceList& p = site ? kSites : kLocations;
    QComboBox* list = site ? ui->SiteCbo : ui->LocationCbo;
    // The "---" entry has id 0, and an empty text means nothing can be named in the question, so
    // both end the delete.
    const long long id = list->currentData().toLongLong();
    const QString text = list->currentText();
    if (id == 0 || text.isEmpty())
        return;
    // The question reads as the confirm text followed by the quoted name and a question mark. Any
    // answer but Yes cancels.
    if (msgbox::MsgBox(GetText(p.confirm) + QStringLiteral(" '") + text + QStringLiteral("' ?"),
                       msgbox::YesNo | msgbox::Critical, GetText(p.confirmTitle)) != msgbox::Yes)
        return;
    // The entry, the current dive's choice and every other dive's reference
    // go together, or none of them does.
    try {
        dao::Database& db = openLog();
        dao::Transaction tx(db);
        const QString idColumn = QString::fromLatin1(p.idColumn);
        db.execute(QStringLiteral("Delete from %1 where %2 = ?").arg(QString::fromLatin1(p.table), idColumn), {id});
        db.execute(QStringLiteral("Update DIVEDATA Set %1 = 0 where %1 = ? or DIVEID = ?").arg(idColumn), {id, CurrentDiveID});
        tx.commit();
    } catch (const std::exception&) {
        // A failed delete shows the list's own failure text. The lists and the working copy stay
        // as they were.
        msgbox::MsgBox(GetText(p.failed), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }
    (site ? CurrentDive.SITEID : CurrentDive.LOCID) = 0;
    // The list is reloaded without the deleted entry. Both lists are re-picked, so the served one
    // shows "---".
    sys::runReporting(
        [&] {
            if (site)
                LOCATION_Load_Site();
            else
                LOCATION_Load_Location();
            LoadDiveSite(CurrentDive.SITEID, CurrentDive.LOCID);
        },
        [](const std::exception&) { reportDatabase(280); });
    sys::attempt([this] { showPlacesInBar(ui->LocationCbo, ui->SiteCbo); });
}

// --- Settings page ---

void DiveFrm::HideSettings()
{
    // Tab 0 is the settings page.
    const bool selected = ui->SmartTab1->currentIndex() == 0;
    ui->SmartTab1->setTabVisible(0, false);
    // If the hidden tab was the current one, tab 1 is shown in its place so the widget is not left
    // on a hidden page.
    if (selected)
        ui->SmartTab1->setCurrentIndex(1);
}

void DiveFrm::ShowSettings()
{
    ui->SmartTab1->setTabVisible(0, true);
}

void DiveFrm::UpdateDCTable(const QString& modelName)
{
    dao::Database& db = openLog();
    // The model name is matched exactly, and a found id becomes the dive's current model.
    const dao::Variant id = db.scalar(QStringLiteral("Select MODELID from DC_PROPERTIES where MODELNAME = ?"), {modelName});
    if (id.isNumber()) {
        CurrentDive.CurrentModelID = int32_t(id.toLongLong());
        return;
    }
    // Ids from 6001 up are left out of the search for the highest id. If the highest id below 6001
    // is 41, the new model gets 42.
    const dao::Variant top = db.scalar(QStringLiteral("Select MAX(MODELID) from DC_PROPERTIES where MODELID < 6001"));
    // An empty range makes MAX return null, and the first model then gets id 1.
    const long long next = top.isNumber() ? top.toLongLong() + 1 : 1;
    db.execute(QStringLiteral("Insert into DC_PROPERTIES (MODELID, MODELNAME) values (?, ?)"), {next, modelName});
    // The id is narrowed to 32 bits, both here and for a found model.
    CurrentDive.CurrentModelID = int32_t(next);
}

// --- Cylinders and air consumption ---

void DiveFrm::DIVE_InitCylinder()
{
    for (int i = 0; i < 3; ++i) {
        NewCylList(i)->clear();
        // Each list starts with "---". Its fields give id "0" and description "---", with empty
        // size, pressure and unit fields, so NewCylList_Click treats it as no cylinder.
        NewCylList(i)->addItem(QStringLiteral("---"), QStringList{QStringLiteral("0"), QStringLiteral("---"), {}, {}, {}});
    }
    auto rs = openLog().openRecordset(QStringLiteral("Select * from CYLINDER_SOURCES order by DESCRIPTION ASC ;"),
                                      dao::RecordsetType::Snapshot);
    bool any = false;
    for (; !rs->eof(); rs->moveNext()) {
        // UNITS 1 marks a cylinder sized in cubic feet with a psi working pressure. Any other
        // value means liters and bar.
        const bool imperial = rs->value(QStringLiteral("UNITS")).toDoubleOr(0) == 1;
        // The fields keep a fixed order: id, description, size with its unit, working pressure
        // with its unit, and units code. NewCylList_Click and Init_CylinderInfo read them by
        // position.
        const QStringList fields{
            rs->value(QStringLiteral("ID")).toStringOr(QString()),
            rs->value(QStringLiteral("DESCRIPTION")).toStringOr(QString()),
            numberText(rs->value(QStringLiteral("SIZE")).toDoubleOr(0)) + (imperial ? QStringLiteral(" FT³") : QStringLiteral(" L")),
            numberText(rs->value(QStringLiteral("WORKINGPSI")).toDoubleOr(0)) +
                (imperial ? QStringLiteral(" PSI") : QStringLiteral(" BAR")),
            rs->value(QStringLiteral("UNITS")).toStringOr(QStringLiteral("0"))};
        // The same entry, shown by its description, goes into all three tank lists.
        for (int i = 0; i < 3; ++i)
            NewCylList(i)->addItem(fields.at(1), fields);
        any = true;
    }
    // Each list is put back on "---" after being filled.
    if (any)
        for (int i = 0; i < 3; ++i)
            NewCylList(i)->setCurrentIndex(0);
}

void DiveFrm::Init_CylinderInfo(int tankIndex, int32_t cylinderId)
{
    QComboBox* list = NewCylList(tankIndex);
    int row = 0;
    // A cylinder id of 0 or less, or one no entry carries, leaves the list on "---".
    if (cylinderId > 0) {
        for (int r = 0; r < list->count(); ++r)
            if (basic::Val(fieldsOf(list, r).value(0)) == cylinderId) {
                row = r;
                break;
            }
    }
    list->setCurrentIndex(row);
    // The click handler is called directly, so sizes, units and consumption are refreshed even
    // when setCurrentIndex did not change the row.
    NewCylList_Click(tankIndex);
}

void DiveFrm::NewCylList_Click(int index)
{
    QComboBox* list = NewCylList(index);
    const QStringList fields = fieldsOf(list, list->currentIndex());
    if (fields.isEmpty())
        return;  // no entry picked: nothing to compute from
    // Field 0 is the cylinder id, and "---" gives 0.
    const int32_t cylinder = basic::CLng(basic::Val(fields.value(0)));
    int32_t* choice[3] = {&CurrentDive.CYL1, &CurrentDive.CYL2, &CurrentDive.CYL3};
    *choice[index] = cylinder;
    // These are the Text3 and Units_Opt box numbers for tanks 1 to 3, indexed by the list number.
    const int sizeBox[3] = {5, 29, 30};
    const int wpBox[3] = {23, 24, 25};
    const int sizeUnit[3] = {2, 11, 13};
    const int wpUnit[3] = {7, 10, 12};
    // With no cylinder picked, the unit selectors follow the form's unit system. Otherwise they
    // follow the cylinder's own units code.
    uint8_t units = UnitSystem;
    if (cylinder == 0) {
        // No cylinder means size and working pressure 0. recomputeSac then has nothing to compute
        // from and gives 0.
        Text3(sizeBox[index])->setText(QStringLiteral("0"));
        Text3(wpBox[index])->setText(QStringLiteral("0"));
        cylinderSize_[size_t(index)] = 0;
        cylinderWp_[size_t(index)] = 0;
    } else {
        units = uint8_t(basic::Val(fields.value(4)));
        // Size and pressure are read back from the texts DIVE_InitCylinder built, and are kept in
        // the cylinder's own units.
        const double size = Global_Functions::ParseNumber(fields.value(2));
        const double wp = Global_Functions::ParseNumber(fields.value(3));
        Text3(sizeBox[index])->setText(numberText(size));
        Text3(wpBox[index])->setText(numberText(wp));
        cylinderSize_[size_t(index)] = size;
        cylinderWp_[size_t(index)] = wp;
    }
    cylinderUnits_[size_t(index)] = units;
    // Units code 1 selects the second choice of both unit selectors; any other code selects the
    // first.
    Units_Opt(sizeUnit[index])->setCurrentIndex(units == 1 ? 1 : 0);
    Units_Opt(wpUnit[index])->setCurrentIndex(units == 1 ? 1 : 0);
    // Consumption is recomputed with the new cylinder before the store check below, so it follows
    // the pick even when the cylinder is unchanged.
    recomputeSac(index);
    // The choice is stored only when it is not what the dive holds already.
    const dao::Variant held = openLog().scalar(
        QStringLiteral("Select CYL%1 from DIVE_CYLINDERS where DIVEID = ?").arg(index + 1), {CurrentDiveID});
    // A null value, meaning no DIVE_CYLINDERS row or an empty column, also stores the choice.
    if (held.isNull() || held.toLongLong() != cylinder)
        Global_Functions::SetDiveCylinder(CurrentDiveID, cylinder, index);
}

void DiveFrm::recomputeSac(int tank, bool typedPressures)
{
    // These are the box numbers and working-copy fields of tanks 1 to 3, indexed by tank.
    const int timeBox[3] = {28, 15, 18};
    const int sacBox[3] = {21, 26, 27};
    float* sac[3] = {&CurrentDive.AIRCONSUMP, &CurrentDive.AIRCONSUMP2, &CurrentDive.AIRCONSUMP3};
    const dao::Variant* starts[3] = {&CurrentDive.SPSI, &CurrentDive.SPSI2, &CurrentDive.SPSI3};
    const dao::Variant* ends[3] = {&CurrentDive.EPSI, &CurrentDive.EPSI2, &CurrentDive.EPSI3};
    // While the diver types, the pressures are those of the boxes (in psi);
    // a box that still shows the pressure as held is that pressure, not the
    // rounded figure it shows (a refused pressure put back, a time typed).
    dao::Variant typedStart, typedEnd;
    if (typedPressures) {
        const int startBox[3] = {6, 16, 19};
        const int endBox[3] = {7, 17, 20};
        const auto psi = [this](int box, const dao::Variant& held) {
            if (boxUntouched(Text3(box)))
                return held;
            // A changed box is read in the form's units and turned into psi. This matches the
            // working copy's pressures.
            return dao::Variant(keptAsTyped::pressurePsi(boxNumber(box), UnitSystem));
        };
        typedStart = psi(startBox[tank], *starts[tank]);
        typedEnd = psi(endBox[tank], *ends[tank]);
        // Only this tank's pointers move to the typed values. The working copy's pressures stay as
        // stored.
        starts[tank] = &typedStart;
        ends[tank] = &typedEnd;
    }
    float value = 0;
    // A tank whose boxes this dive did not fill has nothing to compute from.
    if (cylinderSize_[size_t(tank)] > 0 && tankBoxesFilled_[size_t(tank)]) {
        // The tank's time box supplies the minutes.
        const dao::Variant minutes = Global_Functions::ParseNumber(Text3(timeBox[tank])->text());
        const dao::Variant depth = TankAvgDepth[size_t(tank)];
        const dao::Variant size = cylinderSize_[size_t(tank)];
        const dao::Variant wp = cylinderWp_[size_t(tank)];
        // Cylinders in cubic feet compute from psi, feet and cubic feet directly. Metric ones turn
        // the pressures into bar and the depth into meters, compute in liters, and convert to
        // cubic feet, so the value is always cubic feet a minute.
        if (cylinderUnits_[size_t(tank)] == 1) {
            value = Global_Functions::CalcSAC(*starts[tank], *ends[tank], wp, size, minutes, depth);
        } else {
            const dao::Variant s = double(Global_Functions::PsiToBar(*starts[tank]));
            const dao::Variant e = double(Global_Functions::PsiToBar(*ends[tank]));
            // A depth that is not known stays null rather than becoming 0 meters.
            const dao::Variant m = depth.isNull() ? dao::Variant() : dao::Variant(double(Global_Functions::FeetToMeters(depth)));
            value = Global_Functions::LitersToCuFt(double(Global_Functions::CalcSACMetric(s, e, wp, size, minutes, m)));
        }
    }
    // Stored at once, and only when it differs from what the row holds; a
    // failed store leaves the row, the box and the working copy as they were.
    const QString column = sacColumn(size_t(tank));
    // The row's current value is read to decide whether anything must be written.
    const dao::Variant stored = RowValues::typed(*DiveListRs, column);
    // Showing a dive recomputes the consumption from the picked cylinder, but
    // a 0 there only means it can't be computed (no cylinder, no pressures):
    // it never replaces a consumption the row holds (an older dive
    // computer's, an imported one). The diver's own pick or typing stores
    // whatever it computes.
    if (loading_ && value == 0 && stored.isNumber() && stored.toDouble() != 0)
        value = float(stored.toDouble());
    // The compare is made as floats, so a stored double that rounds to the same float is not
    // written again. A null column with a result of 0 also counts as unchanged.
    const bool same = (stored.isNumber() && float(stored.toDouble()) == value) || (stored.isNull() && value == 0);
    if (!same) {
        // updateRow rethrows a failed write. The lines below are then skipped, which keeps the
        // working copy and the box unchanged.
        updateRow(*DiveListRs, {{column, value}});
        // The form's copy of the row is kept in step with what was just written.
        loadedRow_[column] = value;
        // Only stores made outside loading set this flag. dropEdits reads it to know whether there
        // is anything to put back.
        if (!loading_)
            sacStoredSinceShown_ = true;
    }
    *sac[tank] = value;
    // The figure is shown in cubic feet when UnitSystem is 1 and in liters otherwise, with up to
    // three decimals.
    const double shown = UnitSystem == 1 ? double(value) : double(Global_Functions::CuFtToLiters(double(value)));
    Text3(sacBox[tank])->setText(Global_Functions::shownNumber(shown, QStringLiteral("###0.###")));
}

void DiveFrm::rememberSac()
{
    // The flag and the id are reset first. If no row is current, sacDiveId_ stays -1 and the
    // snapshot is not taken.
    sacStoredSinceShown_ = false;
    sacDiveId_ = -1;
    sys::attempt([this] {
        if (MDI_Module::diveListAtEnd())
            return;
        // This takes a snapshot of each tank's consumption as the row holds it when the dive is
        // shown. dropEdits writes these figures back.
        for (size_t t = 0; t < 3; ++t)
            sacShown_[t] = RowValues::typed(*DiveListRs, sacColumn(t));
        sacDiveId_ = int32_t(DiveListRs->value(QStringLiteral("DIVEID")).toLongLong());
    });
}

void DiveFrm::updateRow(dao::Recordset& rs, const std::vector<std::pair<QString, dao::Variant>>& writes)
{
    // With nothing to write, no edit is begun on the recordset.
    if (writes.empty())
        return;
    // If setting a value or updating fails, the edit is cancelled so the recordset leaves edit
    // mode. A failing cancel is ignored, and the first error is rethrown for the caller.
    rs.edit();
    try {
        for (const auto& [column, value] : writes)
            rs.setValue(column, value);
        rs.update();
    } catch (...) {
        sys::attempt([&rs] { rs.cancelUpdate(); });
        throw;
    }
}

void DiveFrm::dropEdits()
{
    // This applies only when consumption was stored since the dive was shown and a row is current.
    if (!sacStoredSinceShown_ || MDI_Module::diveListAtEnd())
        return;
    // Only into the dive the figures were taken from.
    if (DiveListRs->value(QStringLiteral("DIVEID")).toLongLong() != sacDiveId_)
        return;
    std::vector<std::pair<QString, dao::Variant>> writes;
    for (size_t t = 0; t < 3; ++t) {
        const QString column = sacColumn(t);
        const dao::Variant held = RowValues::typed(*DiveListRs, column);
        // Value and nullness are both compared, so a null column and a 0 figure count as
        // different.
        if (held != sacShown_[t] || held.isNull() != sacShown_[t].isNull())
            writes.emplace_back(column, sacShown_[t]);
    }
    // Only the columns that differ are written, all in one edit.
    updateRow(*DiveListRs, writes);
    // Showing the dive again computes each tank from what is stored, with
    // the cylinder a pick stored meanwhile, as opening it later would.
    DIVE_InitDiveInfo();
}

void DiveFrm::CylOptCmd_Click()
{
    // The catalogue reloads the editor from the log: edits are offered first.
    const bool changed = Dive_IsAnyChange();
    // When DiveFormState is 3, nothing is done. The same check is made again once the save answer
    // has been acted on.
    if (DiveFormState == 3)
        return;
    if (changed || NewDivePending) {
        const MDI_Module::SaveAnswer answer = MDI_Module::askToSaveDive();
        if (answer == MDI_Module::SaveAnswer::Stay)
            return;
        // Yes saves the dive. No on a dive already stored puts back the consumption figures stored
        // since it was shown; a pending new dive has none to put back.
        if (answer == MDI_Module::SaveAnswer::Yes)
            DIVE_Update_DiveData();
        else if (!NewDivePending)
            dropEdits();
        if (DiveFormState == 3)
            return;
    }
    // The catalogue callback may be unset, in which case only the reload below happens.
    if (CylinderCatalogue)
        CylinderCatalogue(this);
    // The pending new-dive flag and id are kept across the reload, whatever DIVE_InitDiveInfo does
    // to them. A pending dive then goes back to state 2.
    const bool pending = NewDivePending;
    const int32_t pendingId = PendingDiveID;
    // The cylinder lists are refilled in their own attempt, so a failure there does not stop the
    // dive from being shown again.
    sys::attempt([this] { DIVE_InitCylinder(); });
    DIVE_InitDiveInfo();
    NewDivePending = pending;
    PendingDiveID = pendingId;
    if (pending)
        DiveFormState = 2;
}

void DiveFrm::DefaultCmd_Click()
{
    // The tab number is clamped to 1 to 3 and turned into a list index. Tab 0 uses list 0 and tab
    // 5 uses list 2.
    QComboBox* list = NewCylList(std::clamp(int(SelectedTankTab), 1, 3) - 1);
    const QStringList fields = fieldsOf(list, list->currentIndex());
    if (fields.isEmpty())
        return;
    // The default changes in memory before the user row is looked up.
    DefaultCylinderID = basic::CLng(basic::Val(fields.value(0)));
    // Only the first USERTYPE 1 row is written. Without such a row, the default stays changed in
    // memory only.
    auto rs = openLog().openRecordset(QStringLiteral("Select DefaultCylID from USERINFO where USERTYPE=1"));
    if (rs->eof())
        return;
    rs->edit();
    rs->setValue(QStringLiteral("DefaultCylID"), DefaultCylinderID);
    rs->update();
}

// --- Tank switches, recomputation, exit time ---

void DiveFrm::EnDis_ableTankInfo()
{
    // The working copy takes each tank's first check box as its on state.
    CurrentDive.TANK1ON = TankCheck(1, 0)->isChecked();
    CurrentDive.TANK2ON = TankCheck(2, 0)->isChecked();
    CurrentDive.TANK3ON = TankCheck(3, 0)->isChecked();
    Text3(8)->setText(QStringLiteral("0"));
    // Turning a tank off unchecks its first box and checks its second.
    const auto off = [this](int t) {
        TankCheck(t, 0)->setChecked(false);
        TankCheck(t, 1)->setChecked(true);
    };
    // Tanks switch on in order: tank 2 needs tank 1, and tank 3 needs tank 2. Turning tank 1 off
    // turns both others off.
    if (!CurrentDive.TANK1ON) {
        CurrentDive.TANK2ON = CurrentDive.TANK3ON = false;
        off(2);
        off(3);
    } else if (!CurrentDive.TANK2ON) {
        CurrentDive.TANK3ON = false;
        off(3);
    }
    const bool on[3] = {CurrentDive.TANK1ON, CurrentDive.TANK2ON, CurrentDive.TANK3ON};
    double drop = 0;
    const int starts[3] = {6, 16, 19};
    const int ends[3] = {7, 17, 20};
    for (int t = 0; t < 3; ++t) {
        TIDTxt(t)->setEnabled(on[t]);
        // The drop adds start minus end over all three tanks, whether on or off. For 3000 to 500
        // with two empty tanks, it gives 2500.
        drop += boxNumber(starts[t]) - boxNumber(ends[t]);
    }
    Text3(8)->setText(numberText(drop));
}

void DiveFrm::UpdateTime()
{
    // Does nothing unless HourFormat is 1.
    if (HourFormat != 1)
        return;
    showExitTime();
    // The masked time and the AM/PM choice are turned into 24-hour text and compared with the
    // stored dive time. Any difference marks the dive edited.
    const QString entry = Global_Functions::To24Hour(Masked1(1)->displayText(), AMPM_Opt(0)->currentText());
    if (entry != CurrentDive.DIVETIME)
        markEdited();
}

void DiveFrm::Update_DiveDetails_Screen(int index, int /*keyCode*/, int /*shift*/)
{
    // When bit 0 of CurrentDataType is set, changes to boxes 9 and 10 are ignored.
    const bool downloaded = CurrentDive.CurrentDataType & 1;
    if ((index == 9 || index == 10) && downloaded)
        return;
    if (index == 9) {
        // The tank layout of the model named.
        const QString name = Text3(9)->text().toUpper();
        const bool three = name.contains(QLatin1String("SELLIX")) || name.contains(QLatin1String("QUENT ARO"));
        const bool two = !three && name.contains(QLatin1String("MORVO"));
        ui->SmartTab2->setTabVisible(1, three || two);
        ui->SmartTab2->setTabVisible(2, three);
        // For models with more than one tank, the first tank switches, the tank id boxes and a
        // label are shown only for three-tank models.
        if (three || two)
            for (QWidget* w : std::initializer_list<QWidget*>{TankCheck(1, 0), TankCheck(1, 1), TankCheck(2, 0),
                                                             TankCheck(2, 1), TIDTxt(0), TIDTxt(1), ui->Newlbl_0})
                w->setVisible(three);
    }
    // A read-only box never marks the dive edited.
    if (!Text3(index)->isReadOnly())
        markEdited();
    bool tankChanged[3] = {false, false, false};
    switch (index) {
    case 6: case 7: case 16: case 17: case 19: case 20: {
        // Boxes 6 and 7 belong to tank 1, 16 and 17 to tank 2, and 19 and 20 to tank 3.
        const int t = index <= 7 ? 0 : index <= 17 ? 1 : 2;
        // A pressure that fails the check is replaced by the stored pressure as ShowPressure gives
        // it.
        if (!IsValidPressure(boxNumber(index))) {
            const dao::Variant* stored[6] = {&CurrentDive.SPSI, &CurrentDive.EPSI, &CurrentDive.SPSI2,
                                             &CurrentDive.EPSI2, &CurrentDive.SPSI3, &CurrentDive.EPSI3};
            // Even slots hold start pressures and odd slots hold end pressures. Box 17 gives tank
            // index 1 and slot 3, which is EPSI2.
            const int slot = t * 2 + (index == 7 || index == 17 || index == 20 ? 1 : 0);
            Text3(index)->setText(numberText(Global_Functions::ShowPressure(*stored[slot])));
            // The keys before this one stored the consumption of what they
            // made of the box; it follows the pressure put back.
            sys::runReporting([&] { recomputeSac(t, true); }, [](const std::exception&) { reportDatabase(280); });
            // The return skips the general recompute at the end, since the tank was recomputed
            // just above.
            return;
        }
        tankChanged[t] = true;
        break;
    }
    case 28: case 15: case 18: {
        const int t = index == 28 ? 0 : index == 15 ? 1 : 2;
        // A time box counts once the tank is filled or a time is typed. Clearing the box of an
        // unfilled tank leaves it unfilled.
        if (tankBoxesFilled_[size_t(t)] || !Text3(index)->text().isEmpty()) {
            tankBoxesFilled_[size_t(t)] = true;
            // Held within a whole number while typed; the change check
            // refuses a time the row can't hold.
            TankBTime[size_t(t)] = basic::clampedFix<long long>(std::floor(boxNumber(index) * 60));
            remember(Text3(index));
        }
        tankChanged[t] = true;
        break;
    }
    case 4: case 32: {
        // A read-only box 4 changes nothing. Box 32 is always taken.
        if (index == 4 && Text3(4)->isReadOnly())
            break;
        // The depth is converted to feet from the form's units and becomes tank 1's average depth.
        const dao::Variant feet = keptAsTyped::depthFeet(boxNumber(index), UnitSystem);
        TankAvgDepth[0] = feet;
        // The dive's average depth follows only when the low four bits of CurrentDataType are
        // clear, or for a free dive.
        if ((CurrentDive.CurrentDataType & 15) == 0 || CurrentDive.IsFreeDive)
            CurrentDive.AVGDEPTH = float(feet.toDouble());
        tankBoxesFilled_[0] = true;
        tankChanged[0] = true;
        break;
    }
    case 33: case 34: {
        if (Text3(index)->isReadOnly())
            break;
        const int t = index == 33 ? 1 : 2;
        TankAvgDepth[size_t(t)] = keptAsTyped::depthFeet(boxNumber(index), UnitSystem);
        tankBoxesFilled_[size_t(t)] = true;
        remember(Text3(index));
        tankChanged[t] = true;
        break;
    }
    case 11:
        // With both extra tank tabs hidden, box 11 is copied into tank 1's time box and its
        // seconds are taken from that copy.
        if (!ui->SmartTab2->isTabVisible(1) && !ui->SmartTab2->isTabVisible(2)) {
            Text3(28)->setText(Text3(11)->text());
            TankBTime[0] = (long long)std::floor(boxNumber(28) * 60);
            tankBoxesFilled_[0] = true;
            remember(Text3(28));
            tankChanged[0] = true;
        }
        break;
    case 1:
        // A dive number above 127 is refused. The stored number is put back, or the box is left
        // empty if there is no positive one, and focus returns to the box.
        if (boxNumber(1) > 127) {
            msgbox::MsgBox(GetText(694), msgbox::OKOnly | msgbox::Critical, GetText(605));
            const double n = CurrentDive.DIVENO.toDoubleOr(0);
            Text3(1)->setText(n > 0 ? numberText(n) : QString());
            Text3(1)->setFocus();
        }
        break;
    default:
        break;
    }
    // Each changed tank is recomputed from the typed boxes. A failure is reported with text 280.
    for (int t = 0; t < 3; ++t)
        if (tankChanged[t])
            sys::runReporting([&] { recomputeSac(t, true); }, [](const std::exception&) { reportDatabase(280); });
}

// --- Photos ---

int DiveFrm::thumbIndex(const QLabel* label) const
{
    // Gives the label's position in the strip, or -1 if the label is not a thumbnail.
    for (size_t i = 0; i < thumbs_.size(); ++i)
        if (thumbs_[i] == label)
            return int(i);
    return -1;
}

void DiveFrm::Unload_Photo()
{
    try {
        // Thumbnails made by Load_Photo are deleted later. The form's own first label is kept,
        // reset to the layout size and hidden.
        for (size_t i = 1; i < thumbs_.size(); ++i)
            thumbs_[i]->deleteLater();
        thumbs_.assign(1, ui->Photos_0);
        ui->Photos_0->setGeometry(int(ThumbLeft), ui->Photos_0->y(), int(ThumbWidth), int(ThumbHeight));
        ui->Photos_0->hide();
        ui->Photos_0->clear();
        ui->BG->hide();
        ui->PreviewImage->hide();
        ui->PreviewImage->clear();
        ui->CapTxt->clear();
        ui->PathTxt->clear();
        ui->Cmd->item(QStringLiteral("Panel")).setCaption(QString());
        PhotoPaths.clear();
        // A value of -1 means no photos are loaded. storeCaption and Cmd_ItemClick test for it.
        LastPhotoIndex = -1;
    } catch (const std::exception&) {
        reportDatabase(695);
    }
}

void DiveFrm::Init_Photos()
{
    Unload_Photo();
    dao::Database& db = openLog();
    SqlText = QStringLiteral("Select PATH from PHOTOS where DIVEID = ? ORDER BY PATH ;");
    // Paths come in path order, and that is the strip's order.
    auto rs = db.openRecordset(SqlText, {CurrentDiveID}, dao::RecordsetType::Snapshot);
    QStringList paths;
    for (; !rs->eof(); rs->moveNext())
        paths << rs->value(0).toStringOr(QString());
    QStringList shown;
    for (const QString& path : paths) {
        const QFileInfo file(path);
        if (file.exists()) {
            shown << path;
        } else if (file.dir().exists()) {
            // The folder is there and the file is not: the photo has gone.
            db.execute(QStringLiteral("Delete from PHOTOS where DIVEID = ? and PATH = ?"), {CurrentDiveID, path});
        }
        // A folder that can't be reached (a share not mounted) keeps its
        // rows; they are only left out of the strip.
    }
    const bool any = !shown.isEmpty();
    // The two no-photo labels show when nothing is shown. The caption box and its label show
    // otherwise.
    ui->NoPhoto_0->setVisible(!any);
    ui->NoPhoto_1->setVisible(!any);
    ui->NewLabel3_22->setVisible(any);
    ui->CapTxt->setVisible(any);
    if (!any)
        return;
    PhotoPaths = shown;
    Load_Photo();
    // PhotoIndex is set before the preview, because PreviewPhoto reads the thumbnail at that
    // index.
    PhotoIndex = 0;
    PreviewPhoto(PhotoPaths.at(0));
}

namespace {

// The picture of a file; null when the file has gone or will not decode.
QImage readPicture(const QString& path)
{
    QImageReader reader(path);
    // The format is taken from the file's content and not its extension, so a misnamed file still
    // decodes.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

} // namespace

void DiveFrm::Load_Photo()
{
    const int top = ui->Photos_0->y();
    double left = ThumbLeft;
    for (int i = 0; i < PhotoPaths.size(); ++i) {
        QLabel* thumb = nullptr;
        // Existing labels are reused. Any more are made as children of Frame3, with the form
        // filtering their events.
        if (i < int(thumbs_.size())) {
            thumb = thumbs_[size_t(i)];
        } else {
            thumb = new QLabel(ui->Frame3);
            thumb->setObjectName(QStringLiteral("Photos_%1").arg(i));
            thumb->setScaledContents(true);
            thumb->setToolTip(ui->Photos_0->toolTip());
            thumb->installEventFilter(this);
            thumbs_.push_back(thumb);
        }
        const QImage image = readPicture(PhotoPaths.at(i));
        // Landscape and square pictures keep their proportions at the
        // thumbnail's height; portrait ones fill the layout box. A file that
        // will not decode gets an empty thumbnail of the layout size.
        double width = ThumbWidth;
        if (!image.isNull() && image.width() >= image.height())
            width = image.width() * ThumbHeight / image.height();
        if (i > 0) {
            const QLabel* before = thumbs_[size_t(i - 1)];
            // Each thumbnail starts a tenth of ThumbWidth after the previous one's right edge. The
            // edge is read from the widget, so it follows any shift made by ShiftPhoto.
            left = before->x() + before->width() + 0.1 * ThumbWidth;
        }
        thumb->setGeometry(qRound(left), top, qRound(width), int(ThumbHeight));
        thumb->setPixmap(image.isNull() ? QPixmap() : QPixmap::fromImage(image));
        thumb->show();
    }
    // The last index is one below the photo count, so an empty list gives -1.
    LastPhotoIndex = int(PhotoPaths.size()) - 1;
    if (LastPhotoIndex >= 0) {
        ui->BG->show();
        ui->PreviewImage->show();
    }
}

void DiveFrm::PreviewPhoto(const QString& path)
{
    ui->CapTxt->clear();
    // PhotoIndex must be a thumbnail's index. Otherwise at throws.
    const QLabel* thumb = thumbs_.at(size_t(PhotoIndex));
    const int w = thumb->width(), h = thumb->height();
    // The backdrop frames the thumbnail with a margin of 5% of the layout size on each side. It is
    // lowered behind the thumbnail.
    ui->BG->setGeometry(qRound(thumb->x() - 0.05 * ThumbWidth), qRound(thumb->y() - 0.05 * ThumbHeight),
                        qRound(w + 0.1 * ThumbWidth), qRound(h + 0.1 * ThumbHeight));
    ui->BG->show();
    ui->BG->lower();
    // A landscape box for a landscape thumbnail, turned upright otherwise; a
    // picture smaller than the box in both directions keeps its own size.
    QSize box = w > h ? QSize(int(PreviewWidth), int(PreviewHeight)) : QSize(int(PreviewHeight), int(PreviewWidth));
    const QImage image = readPicture(path);
    // The throw lets the callers report text 303. The caption box is already empty, and the path
    // and counter keep the previous photo's values.
    if (image.isNull())
        throw std::runtime_error("The picture can't be read.");
    // A 300 by 200 picture in a 640 by 480 box gets a 300 by 200 box. An 800 by 200 picture keeps
    // the full box.
    if (image.height() < box.height() && image.width() < box.width())
        box = image.size();
    ui->PreviewImage->setFixedSize(box);
    ui->PreviewImage->setPixmap(QPixmap::fromImage(image));
    ui->PreviewImage->show();
    SqlText = QStringLiteral("Select CAPTION from PHOTOS where PATH = ? ;");
    // The caption is looked up by path alone, matching how storeCaption writes it.
    const dao::Variant caption = openLog().scalar(SqlText, {path});
    PreviewCaption = caption.toStringOr(QString());
    ui->CapTxt->setText(PreviewCaption);
    ui->PathTxt->setText(path);
    // The counter reads "n of m", counting from 1.
    ui->Cmd->item(QStringLiteral("Panel")).setCaption(QStringLiteral("%1 of %2").arg(PhotoIndex + 1).arg(LastPhotoIndex + 1));
}

void DiveFrm::ShiftPhoto(int distance)
{
    // Every thumbnail moves by the same distance. The backdrop is placed again by PreviewPhoto.
    for (QLabel* thumb : thumbs_)
        thumb->move(thumb->x() + distance, thumb->y());
}

void DiveFrm::storeCaption()
{
    // An empty caption box stores nothing, so emptying the box leaves the stored caption as it
    // was.
    if (ui->CapTxt->text().isEmpty() || LastPhotoIndex == -1 || PhotoIndex < 0 || PhotoIndex >= PhotoPaths.size())
        return;
    // One caption per file: every dive that holds the file shows it.
    openLog().execute(QStringLiteral("UPDATE PHOTOS SET CAPTION = ? WHERE PATH = ?"),
                      {ui->CapTxt->text(), PhotoPaths.at(PhotoIndex)});
    // The shown caption follows only after the write succeeds.
    PreviewCaption = ui->CapTxt->text();
}

void DiveFrm::Photos_MouseDown(int index)
{
    // What was typed for the photo shown goes with it before another is
    // shown; a file that has gone or will not decode is reported and the
    // tab stays usable.
    if (!sys::runReporting([this] { storeCaption(); }, [](const std::exception&) { reportDatabase(303); }))
        return;
    PhotoIndex = index;
    // PhotoPaths.value gives an empty path for an index outside the list.
    sys::runReporting([this] { PreviewPhoto(PhotoPaths.value(PhotoIndex)); },
                      [](const std::exception&) { reportDatabase(303); });
}

void DiveFrm::Photos_DblClick(int index)
{
    // The photo's file is opened through the system shell. An index outside the list gives an
    // empty path.
    sys::shellOpen(PhotoPaths.value(index));
}

void DiveFrm::Cmd_ItemClick(const QString& key)
{
    // The caption of the photo shown is stored before any command. A failure stops the command.
    if (!sys::runReporting([this] { storeCaption(); }, [](const std::exception&) { reportDatabase(303); }))
        return;
    const int count = int(PhotoPaths.size());
    const auto bringIntoView = [this] {
        QLabel* thumb = thumbs_.at(size_t(PhotoIndex));
        const int w = thumb->width(), l = thumb->x(), f = ui->Frame3->width();
        const int m = qRound(0.1 * ThumbWidth);
        // A thumbnail past the frame's right edge moves left until its right edge sits a margin
        // inside. With f 500, l 460, w 80 and m 8, the shift is -48. A thumbnail left of 0 moves
        // right until it sits a margin in.
        if (l + w + m > f)
            ShiftPhoto(-(l + w - f + m));
        else if (l < 0)
            ShiftPhoto(-l + m);
        PreviewPhoto(PhotoPaths.at(PhotoIndex));
    };
    if (key == QLatin1String("Add")) {
        // At 255 the strip already holds 256 photos, and no more are added.
        if (LastPhotoIndex == 255) {
            msgbox::MsgBox(GetText(616), msgbox::OKOnly | msgbox::Critical, GetText(605));
            return;
        }
        QString file;
        bool held = false;
        if (!sys::runReporting(
                [&] {
                    dialogs::FileRequest request;
                    request.folder = LastPhotoPath;
                    request.filter = QStringLiteral("Image files (*.BMP *.JPG *.bmp *.jpg *.Bmp *.Jpg *.jpeg *.JPEG)");
                    file = dialogs::openFile(this, request);
                    if (file.isEmpty())
                        return;
                    // The check looks at this dive only, so a file held by another dive is still
                    // added.
                    held = openLog()
                               .scalar(QStringLiteral("Select count(*) from PHOTOS where PATH = ? and DIVEID = ?"),
                                       {file, CurrentDiveID})
                               .toLongLong() > 0;
                },
                [](const std::exception&) { reportDatabase(296); }))
            return;
        if (file.isEmpty())
            return;
        if (!held) {
            if (!sys::runReporting(
                    [&] {
                        openLog().execute(QStringLiteral("Insert into PHOTOS (DIVEID, PATH, CAPTION) values (?, ?, '')"),
                                          {CurrentDiveID, file});
                        // The strip is rebuilt from the log with the new row included.
                        Init_Photos();
                    },
                    [](const std::exception&) { reportDatabase(149); }))
                return;
        }
        // The folder is remembered even when the file was already held, and the next file dialog
        // opens there.
        LastPhotoPath = QFileInfo(file).absolutePath();
        return;
    }
    // Every command below needs at least one photo.
    if (LastPhotoIndex == -1)
        return;
    if (key == QLatin1String("Delete")) {
        sys::runReporting(
            [&] {
                // Only this dive lets go of the file; other dives keep it.
                openLog().execute(QStringLiteral("Delete from PHOTOS where DIVEID = ? and PATH = ?"),
                                  {CurrentDiveID, PhotoPaths.at(PhotoIndex)});
                Init_Photos();
                // When the last photo is removed, the strip is left empty and nothing is
                // previewed.
                if (LastPhotoIndex == -1)
                    return;
                PhotoIndex = 0;
                bringIntoView();
            },
            [](const std::exception&) { reportDatabase(693); });
        return;
    }
    if (key == QLatin1String("First"))
        PhotoIndex = 0;
    else if (key == QLatin1String("Last"))
        PhotoIndex = count - 1;
    else if (key == QLatin1String("Next")) {
        // Next and Prev stop at the ends of the strip rather than wrapping.
        if (PhotoIndex < count - 1)
            ++PhotoIndex;
    } else if (key == QLatin1String("Prev")) {
        if (PhotoIndex > 0)
            --PhotoIndex;
    } else {
        // An unknown key changes nothing, and no preview runs.
        return;
    }
    sys::runReporting(bringIntoView, [](const std::exception&) { reportDatabase(303); });
}

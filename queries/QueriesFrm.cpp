/*
 * Drives the Queries view: four option lists, a date range and a command bar collect search
 * criteria, Run turns them through querybuild into SQL and fills the result grid, and Apply passes
 * that SQL to the dives list. buildItems creates every option item once, keyed by the Latin-1
 * names in the tables below, and every later method looks items up by those keys, so a key must
 * match everywhere it is used. The click handlers keep the lists consistent: ticking a narrowing
 * criterion unticks All, and each check enables or disables the fields that belong to it. QuerySql
 * is shared state: load clears it, Run sets it, unticking All or Manual sets it to a "Where "
 * marker, and InitUnit and ApplyResultToDivesListing read it again.
 */
#include "queries/QueriesFrm.h"

#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/OptionList.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/system/System.h"
#include "queries/ViewSupport.h"
#include "ui_QueriesFrm.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>

using commandbar::ItemType;
using commandbar::OptionList;
using Global_Functions::GetText;
using Kind = commandbar::OptionList::Kind;

namespace {

// Keys of the seven extreme checks in lst3, in the same order as kExtremeTexts and as
// querybuild::Extreme, because criteria() turns the position of the ticked key into that enum.
const char* const kExtremeKeys[] = {"Deepest", "Longest", "Shortest", "Warmest", "Coldest", "Best", "Worst"};
// Caption text ids, matched by position to kExtremeKeys.
const int kExtremeTexts[] = {181, 387, 531, 604, 142, 130, 611};

// The grid's columns: header text (0 for none) and width.
struct GridColumn {
    int text;
    // Appended to the looked-up caption, so the three columns that share one text read with " 1",
    // " 2" and " 3" after it.
    const char* suffix;
    int width;
};
// Sixteen columns. The last has no caption and width 0, and NewGrid_Click reads the dive id from
// it, so it must stay column 15. setCaptions labels only the first fifteen, so its text id 0 is
// never looked up.
const GridColumn kColumns[16] = {
    {375, "", 70},  {172, "", 80},  {664, "", 70},   {452, "", 50},   {453, "", 120},  {397, "", 70},
    {719, "", 60},  {407, "", 70},  {632, " 1", 80}, {632, " 2", 80}, {632, " 3", 80}, {212, "", 100},
    {218, "", 120}, {382, "", 120}, {217, "", 120},  {0, "", 0},
};

// The check items of lst3 and lst4 and the lists they switch on.
struct Switch {
    const char* check;
    const char* list;
};
// Each check enables the drop-down listed beside it. lst3_ItemClick, lst4_ItemClick and ClearInfo
// all walk these tables.
const Switch kPeople[] = {{"Buddy", "BuddyList"}, {"Captain", "CaptainList"}, {"Crew", "CrewList"}};
const Switch kPlaces[] = {{"Operator", "OperList"},
                          {"Location", "LocationList"},
                          {"Site", "SiteList"},
                          {"Type", "TypeList"},
                          {"Gear", "GearList"}};
// The range items of lst2.
struct RangeItems {
    const char* check;
    const char* from;
    const char* to;
};
// Each range check enables or disables its own from and to boxes.
const RangeItems kRanges[] = {
    {"MaxDepth", "fromDepth", "toDepth"}, {"BTime", "fromTime", "toTime"}, {"Temp", "fromTemp", "toTemp"}};
// Added as options in a "Mode" and a "Status" group. NormalMode and NoDeco start pressed.
const char* const kModeItems[] = {"Air", "Nitrox", "NormalMode", "FreeMode", "GaugeMode"};
const char* const kStatusItems[] = {"NoDeco", "Deco", "Viol"};

QString key(const char* k)
{
    return QString::fromLatin1(k);
}

bool ticked(const OptionList* list, const char* k)
{
    return list->item(key(k)).isPressed();
}

// The marker an unticked source option leaves: no query can be opened from it.
bool holdsQuery(const QString& sql)
{
    // Trimming turns the "Where " marker into "Where", and the comparison ignores case, so both
    // the marker and an empty text count as no query.
    return !sql.trimmed().isEmpty() && sql.trimmed().compare(QLatin1String("Where"), Qt::CaseInsensitive) != 0;
}

// The Qt form of a picker's date pattern ("mm/dd/yyyy": m is the month).
QString pickerFormat(int unitFlag)
{
    // In Qt formats "mm" means minutes and "MM" the month, so "mm/dd/yyyy" becomes "MM/dd/yyyy";
    // the day and year parts are already the same in Qt.
    return Global_Functions::DatePattern(unitFlag).replace(QStringLiteral("mm"), QStringLiteral("MM"));
}

} // namespace

QueriesFrm::QueriesFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::QueriesFrm>())
{
    // The items must exist before any handler runs, because every handler finds its items by key.
    ui->setupUi(this);
    buildItems();
    ChildViews::registerView<View::Queries>(this);
    connect(ui->lst1, &OptionList::itemClicked, this, &QueriesFrm::lst1_ItemClick);
    connect(ui->lst2, &OptionList::itemClicked, this, &QueriesFrm::lst2_ItemClick);
    connect(ui->lst3, &OptionList::itemClicked, this, &QueriesFrm::lst3_ItemClick);
    connect(ui->lst4, &OptionList::itemClicked, this, &QueriesFrm::lst4_ItemClick);
    connect(ui->Cmd, &commandbar::ToolBar::itemClicked, this, &QueriesFrm::Cmd_ItemClick);
    connect(ui->DiveDate_Check, &QCheckBox::clicked, this, [this] { DiveDate_Check_Click(); });
    connect(ui->NewGrid, &commandbar::GridList::clicked, this, &QueriesFrm::NewGrid_Click);
}

QueriesFrm::~QueriesFrm()
{
    // Undoes the registration made in the constructor with this same pointer.
    ChildViews::unregisterView<View::Queries>(this);
}

OptionList* QueriesFrm::lst1() const
{
    return ui->lst1;
}
OptionList* QueriesFrm::lst2() const
{
    return ui->lst2;
}
OptionList* QueriesFrm::lst3() const
{
    return ui->lst3;
}
OptionList* QueriesFrm::lst4() const
{
    return ui->lst4;
}
commandbar::ToolBar* QueriesFrm::Cmd() const
{
    return ui->Cmd;
}
commandbar::GridList* QueriesFrm::NewGrid() const
{
    return ui->NewGrid;
}
QCheckBox* QueriesFrm::DiveDate_Check() const
{
    return ui->DiveDate_Check;
}
QDateEdit* QueriesFrm::fromDatelst() const
{
    return ui->fromDatelst;
}
QDateEdit* QueriesFrm::toDatelst() const
{
    return ui->toDatelst;
}

void QueriesFrm::buildItems()
{
    OptionList* l1 = ui->lst1;
    // Whatever states these items get here, ClearInfo(0) on each load sets their pressed and
    // enabled state again.
    l1->add(key("All"), Kind::Check, QString(), false, true);
    l1->add(QString(), Kind::Separator);
    l1->add(key("Manual"), Kind::Check, QString(), false, true);
    l1->add(key("PDCModel"), Kind::Check, QString(), false, true);
    l1->add(key("PDCList"), Kind::DropDown, QString(), true);
    l1->add(QString(), Kind::Separator);
    l1->add(key("DiveMode"), Kind::Check, QString(), false, true);
    for (const char* k : kModeItems)
        l1->add(key(k), Kind::Option, QString(), true, false, QStringLiteral("Mode"));
    l1->add(QString(), Kind::Separator);
    l1->add(key("DiveStatus"), Kind::Check, QString(), false, true);
    for (const char* k : kStatusItems)
        l1->add(key(k), Kind::Option, QString(), true, false, QStringLiteral("Status"));
    // Within their groups, normal mode and no-deco are preselected for when the mode and status
    // checks get ticked.
    l1->item(key("NormalMode")).setPressed(true);
    l1->item(key("NoDeco")).setPressed(true);

    OptionList* l2 = ui->lst2;
    for (const RangeItems& r : kRanges) {
        l2->add(key(r.check), Kind::Check, QString(), false, true);
        l2->add(key(r.from), Kind::TextBox, QString(), true);
        l2->add(key(r.to), Kind::TextBox, QString(), true);
    }

    OptionList* l3 = ui->lst3;
    l3->add(key("Xtreme"), Kind::Heading, QString(), false, true);
    for (const char* k : kExtremeKeys)
        l3->add(key(k), Kind::Check, QString(), true);
    for (const Switch& s : kPeople) {
        l3->add(key(s.check), Kind::Check, QString(), false, true);
        l3->add(key(s.list), Kind::DropDown, QString(), true);
    }

    OptionList* l4 = ui->lst4;
    for (const Switch& s : kPlaces) {
        l4->add(key(s.check), Kind::Check, QString(), false, true);
        l4->add(key(s.list), Kind::DropDown, QString(), true);
    }

    commandbar::ToolBar* cmd = ui->Cmd;
    cmd->setToolButtonStyle(Qt::ToolButtonTextOnly);
    cmd->add(key("Run"), ItemType::Button);
    cmd->add(QString(), ItemType::Separator);
    cmd->add(key("Apply"), ItemType::Button);
    cmd->add(QString(), ItemType::Separator);
    cmd->add(key("Msg"), ItemType::Label);
    for (const char* k : {"Run", "Apply"}) {
        QFont f = cmd->widgetFor(key(k))->font();
        f.setBold(true);
        cmd->widgetFor(key(k))->setFont(f);
    }

    // Sixteen empty headers give the grid its columns; the real captions can only be set once the
    // texts are loaded, in setCaptions.
    QStringList headers;
    for (int i = 0; i < 16; ++i)
        headers << QString();
    ui->NewGrid->setColumns(headers);
    for (int i = 0; i < 16; ++i)
        ui->NewGrid->setColumnWidth(i, kColumns[i].width);
}

void QueriesFrm::setCaptions()
{
    ui->Header->setText(GetText(482).toUpper());
    OptionList* l1 = ui->lst1;
    l1->item(key("All")).setCaption(GetText(658));
    l1->item(key("Manual")).setCaption(GetText(390));
    l1->item(key("PDCModel")).setCaption(GetText(453));
    l1->item(key("DiveMode")).setCaption(GetText(212));
    l1->item(key("Air")).setCaption(GetText(111));
    l1->item(key("Nitrox")).setCaption(GetText(715));
    l1->item(key("NormalMode")).setCaption(GetText(435));
    l1->item(key("FreeMode")).setCaption(GetText(323));
    l1->item(key("GaugeMode")).setCaption(GetText(332));
    l1->item(key("DiveStatus")).setCaption(GetText(218));
    l1->item(key("NoDeco")).setCaption(GetText(424));
    l1->item(key("Deco")).setCaption(GetText(178));
    l1->item(key("Viol")).setCaption(GetText(601));

    OptionList* l2 = ui->lst2;
    l2->item(key("MaxDepth")).setCaption(GetText(397));
    l2->item(key("BTime")).setCaption(GetText(718));
    l2->item(key("Temp")).setCaption(GetText(407));
    // One "from" and one "to" caption serve all three ranges and the date labels.
    const QString from = GetText(716) + QStringLiteral(": ");
    const QString to = GetText(717) + QStringLiteral(": ");
    for (const char* k : {"fromDepth", "fromTime", "fromTemp"})
        l2->item(key(k)).setCaption(from);
    for (const char* k : {"toDepth", "toTime", "toTemp"})
        l2->item(key(k)).setCaption(to);

    OptionList* l3 = ui->lst3;
    l3->item(key("Xtreme")).setCaption(GetText(309));
    for (int i = 0; i < 7; ++i)
        l3->item(key(kExtremeKeys[i])).setCaption(GetText(kExtremeTexts[i]));
    l3->item(key("Buddy")).setCaption(GetText(621));
    l3->item(key("Captain")).setCaption(GetText(136));
    l3->item(key("Crew")).setCaption(GetText(168));

    OptionList* l4 = ui->lst4;
    l4->item(key("Operator")).setCaption(GetText(445));
    l4->item(key("Location")).setCaption(GetText(382));
    l4->item(key("Site")).setCaption(GetText(217));
    l4->item(key("Type")).setCaption(GetText(222));
    l4->item(key("Gear")).setCaption(GetText(335));

    ui->Label1_0->setText(from);
    ui->Label1_1->setText(to);
    ui->Cmd->item(key("Run")).setCaption(GetText(505));
    ui->Cmd->item(key("Apply")).setCaption(GetText(118));

    for (int i = 0; i < 15; ++i)
        ui->NewGrid->setColumnCaption(i, GetText(kColumns[i].text) + QString::fromLatin1(kColumns[i].suffix));
    // Fitted after the captions are set so the column widths follow the texts.
    ui->NewGrid->fitColumnsToText();
}

// --- Load and unload ---

void QueriesFrm::Form_Load()
{
    // The view starts hidden-flag off and without a query, then gets captions, becomes the current
    // view and is fully reset before the pick lists are filled.
    QueriesViewHidden = false;
    QuerySql.clear();
    setCaptions();
    CurrentView = View::Queries;
    ShownFormID = View::Queries;
    if (MainWindowServices* w = MainWindow())
        w->SetToolVisible(QStringLiteral("Units"), true);
    MDI_Module::HideStatusBar();
    // A full reset: All ticked and every other criterion unticked and disabled.
    ClearInfo(0);
    InitPDCList();
    InitCaptainList();
    InitCrewList();
    InitBuddyList();
    InitLocationList();
    InitDiveTypeList();
    InitDiveSiteList();
    InitOperatorList();
    InitGearList();
}

void QueriesFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Queries>();
    // The next visit loads the view afresh and runs its unit refresh.
    QueriesViewHidden = false;
    // Unloaded while hidden behind another view, the registration is that
    // view's, not this one's.
    if (ShownFormID == 9 || (ShownFormID < 1 && CurrentView == 9)) {
        ShownFormID = 0;
        CurrentView = 0;
    }
    if (MainWindowServices* w = MainWindow())
        sys::attempt([w] { w->SetNavSelected(QStringLiteral("Queries"), false); });
}

// --- Reset and click rules ---

void QueriesFrm::setTicked(OptionList* list, const char* k, bool on)
{
    list->item(key(k)).setPressed(on);
}

void QueriesFrm::setEnabled(OptionList* list, const char* k, bool on)
{
    list->item(key(k)).setEnabled(on);
}

void QueriesFrm::setApply(bool enabled)
{
    ui->Cmd->item(key("Apply")).setEnabled(enabled);
}

void QueriesFrm::setMsg(const QString& text)
{
    ui->Cmd->item(key("Msg")).setCaption(text);
}

void QueriesFrm::lockPickers(bool locked)
{
    ui->fromDatelst->setReadOnly(locked);
    ui->toDatelst->setReadOnly(locked);
}

// mode 0 resets everything to All. Mode 1 resets only the source rows to Manual and leaves mode,
// status and the other lists as they are. Either way Apply is disabled until the next fill.
void QueriesFrm::ClearInfo(int mode)
{
    OptionList* l1 = ui->lst1;
    setApply(false);
    setTicked(l1, "All", mode == 0);
    setTicked(l1, "Manual", mode == 1);
    setTicked(l1, "PDCModel", false);
    setEnabled(l1, "PDCList", false);
    if (mode == 0) {
        setTicked(l1, "DiveMode", false);
        for (const char* k : kModeItems)
            setEnabled(l1, k, false);
        setTicked(l1, "DiveStatus", false);
        for (const char* k : kStatusItems)
            setEnabled(l1, k, false);
    }
    // Everything below belongs only to the full reset.
    if (mode > 0)
        return;
    ui->DiveDate_Check->setChecked(false);
    lockPickers(true);
    OptionList* l2 = ui->lst2;
    for (const char* k : {"MaxDepth", "BTime", "Temp"})
        setTicked(l2, k, false);
    for (const char* k : {"fromDepth", "toDepth", "fromTime", "toTime", "fromTemp", "toTemp"})
        setEnabled(l2, k, false);
    for (const char* k : kExtremeKeys)
        setTicked(ui->lst3, k, false);
    for (const Switch& s : kPeople) {
        setTicked(ui->lst3, s.check, false);
        setEnabled(ui->lst3, s.list, false);
    }
    for (const Switch& s : kPlaces) {
        setTicked(ui->lst4, s.check, false);
        setEnabled(ui->lst4, s.list, false);
    }
}

void QueriesFrm::lst1_ItemClick(const QString& k)
{
    OptionList* l1 = ui->lst1;
    // The item's value is read as 1 when ticked. So after a click on a ticked Manual, on is true
    // and ClearInfo(1) runs.
    const bool on = l1->item(k).value().toInt() == 1;
    if (k == QLatin1String("All") || k == QLatin1String("Manual")) {
        if (on) {
            ClearInfo(k == QLatin1String("All") ? 0 : 1);
            // An empty QuerySql also disables the refresh in InitUnit and the Apply step until the
            // next Run.
            QuerySql.clear();
        } else {
            // No source is left to search: nothing can be applied until the
            // next Run.
            QuerySql = QStringLiteral("Where ");
            setApply(false);
        }
    } else if (k == QLatin1String("PDCModel")) {
        // A model filter replaces both All and Manual. The model list is enabled or disabled with
        // the check either way.
        if (on) {
            setTicked(l1, "All", false);
            setTicked(l1, "Manual", false);
        }
        setEnabled(l1, "PDCList", on);
    } else if (k == QLatin1String("DiveMode")) {
        if (on)
            setTicked(l1, "All", false);
        for (const char* item : kModeItems)
            setEnabled(l1, item, on);
    } else if (k == QLatin1String("DiveStatus")) {
        if (on)
            setTicked(l1, "All", false);
        for (const char* item : kStatusItems)
            setEnabled(l1, item, on);
    }
}

void QueriesFrm::lst2_ItemClick(const QString& k)
{
    OptionList* l2 = ui->lst2;
    for (const RangeItems& r : kRanges) {
        if (k != QLatin1String(r.check))
            continue;
        // The state after the click decides. Ticking narrows the search, so All is unticked, and
        // both boxes follow the check.
        const bool on = ticked(l2, r.check);
        if (on)
            setTicked(ui->lst1, "All", false);
        setEnabled(l2, r.from, on);
        setEnabled(l2, r.to, on);
    }
}

void QueriesFrm::lst3_ItemClick(const QString& k)
{
    // Any click in lst3, even one that unticks something, drops All.
    setTicked(ui->lst1, "All", false);
    OptionList* l3 = ui->lst3;
    for (const char* extreme : kExtremeKeys) {
        if (k != QLatin1String(extreme))
            continue;
        // Clicking an extreme unticks the six others, so at most one extreme is ticked. The
        // clicked one keeps the state the list gave it.
        for (const char* other : kExtremeKeys)
            if (other != extreme)
                setTicked(l3, other, false);
    }
    for (const Switch& s : kPeople)
        if (k == QLatin1String(s.check))
            setEnabled(l3, s.list, ticked(l3, s.check));
}

void QueriesFrm::lst4_ItemClick(const QString& k)
{
    setTicked(ui->lst1, "All", false);
    for (const Switch& s : kPlaces)
        if (k == QLatin1String(s.check))
            setEnabled(ui->lst4, s.list, ticked(ui->lst4, s.check));
}

void QueriesFrm::DiveDate_Check_Click()
{
    // Ticking unlocks the pickers and reapplies the date format of the current UnitSystem;
    // unticking only locks them and keeps their dates.
    if (ui->DiveDate_Check->isChecked()) {
        setTicked(ui->lst1, "All", false);
        lockPickers(false);
        ui->fromDatelst->setDisplayFormat(pickerFormat(UnitSystem));
        ui->toDatelst->setDisplayFormat(pickerFormat(UnitSystem));
    } else {
        lockPickers(true);
    }
}

// --- Lists ---

void QueriesFrm::InitPDCList()
{
    // A fixed list: each entry's key is the Str text of its model number, and setValue preselects
    // one entry by its shown name.
    commandbar::Item& list = ui->lst1->item(key("PDCList"));
    list.clearEntries();
    list.addEntry(basic::Str(6787), QStringLiteral("DRAVONE 2"));
    list.addEntry(basic::Str(6978), QStringLiteral("MORVO"));
    list.addEntry(basic::Str(6865), QStringLiteral("PAVO"));
    list.addEntry(basic::Str(6866), QStringLiteral("SELL IX"));
    list.setValue(QStringLiteral("MORVO"));
}

void QueriesFrm::fillPickList(OptionList* list, const char* itemKey, const QString& sql,
                              const std::vector<dao::Variant>& params, const char* keyColumn, const char* nameColumn)
{
    // If the query returns no rows, the old entries stay as they were, because the entries are
    // cleared only after the first row is seen.
    sys::runReporting(
        [&] {
            SqlText = sql;
            dao::RecordsetPtr rs = openLog().openRecordset(sql, params, dao::RecordsetType::Snapshot);
            if (rs->eof())
                return;
            commandbar::Item& item = list->item(key(itemKey));
            item.clearEntries();
            for (; !rs->eof(); rs->moveNext()) {
                // An empty key column name gives every entry an empty key, so those lists are read
                // by their shown text alone.
                const QString entryKey = *keyColumn ? basic::Str(rs->value(key(keyColumn)).toDouble()) : QString();
                item.addEntry(entryKey, rs->value(key(nameColumn)).toStringOr(QString()));
            }
        },
        queryviews::reportDbError);
}

void QueriesFrm::InitCaptainList()
{
    // Captain, buddy and crew use the same statement with a different USERTYPE value bound.
    fillPickList(ui->lst3, "CaptainList", QStringLiteral("Select * from USERINFO where USERTYPE = ? order by NAME ;"),
                 {2}, "USERID", "NAME");
}

void QueriesFrm::InitBuddyList()
{
    fillPickList(ui->lst3, "BuddyList", QStringLiteral("Select * from USERINFO where USERTYPE = ? order by NAME ;"),
                 {4}, "USERID", "NAME");
}

void QueriesFrm::InitCrewList()
{
    fillPickList(ui->lst3, "CrewList", QStringLiteral("Select * from USERINFO where USERTYPE = ? order by NAME ;"), {3},
                 "USERID", "NAME");
}

void QueriesFrm::InitLocationList()
{
    fillPickList(ui->lst4, "LocationList", QStringLiteral("Select * from LOCATIONS ORDER by LOCATIONNAME ;"), {},
                 "LOCID", "LOCATIONNAME");
}

void QueriesFrm::InitDiveSiteList()
{
    fillPickList(ui->lst4, "SiteList", QStringLiteral("Select * from DIVESITES ORDER BY DIVESITE ;"), {}, "SITEID",
                 "DIVESITE");
}

void QueriesFrm::InitDiveTypeList()
{
    fillPickList(ui->lst4, "TypeList", QStringLiteral("Select * from DIVETYPEDATA ORDER BY TYPEDATA ;"), {}, "ID",
                 "TYPEDATA");
}

void QueriesFrm::InitOperatorList()
{
    // Operators and gears are the distinct names, with "NONE" left out through the bound
    // parameter. They have no key column.
    fillPickList(ui->lst4, "OperList",
                 QStringLiteral("Select DISTINCT(OPERATOR) as OPERATOR from DIVEDATA Where OPERATOR <> ? "
                                "ORDER BY OPERATOR ;"),
                 {QStringLiteral("NONE")}, "", "OPERATOR");
}

void QueriesFrm::InitGearList()
{
    fillPickList(ui->lst4, "GearList",
                 QStringLiteral("Select DISTINCT(NAME) as NAME from GEARS Where NAME <> ? ORDER BY NAME ;"),
                 {QStringLiteral("NONE")}, "", "NAME");
}

// --- Units and results ---

void QueriesFrm::InitUnit()
{
    // Both pickers reset to today's date on every unit refresh, so a date range chosen before is
    // lost.
    const QDate today = QDate::currentDate();
    ui->fromDatelst->setDate(today);
    ui->toDatelst->setDate(today);
    ui->fromDatelst->setDisplayFormat(pickerFormat(UnitSystem));
    ui->toDatelst->setDisplayFormat(pickerFormat(UnitSystem));
    ui->DiveDate_Check->setText(GetText(624));
    const bool imperial = UnitSystem == 1;
    // The depth and temperature captions carry the unit, so they change with UnitSystem.
    ui->lst2->item(key("MaxDepth"))
        .setCaption(GetText(397) + (imperial ? QStringLiteral(" (FT)") : QStringLiteral(" (M)")));
    ui->lst2->item(key("Temp")).setCaption(GetText(407) + (imperial ? QStringLiteral(" (F)") : QStringLiteral(" (C)")));
    // Without a real query, only the controls are refreshed.
    if (!holdsQuery(QuerySql))
        return;
    sys::runReporting(
        [&] {
            SqlText = QuerySql;
            dao::RecordsetPtr rs = openLog().openRecordset(QuerySql, dao::RecordsetType::Snapshot);
            long count = 0;
            if (!rs->eof()) {
                // The count is read with the recordset on its last row, and moveFirst then brings
                // it back so fillGrid starts from the first row.
                rs->moveLast();
                count = rs->recordCount();
            }
            setMsg(GetText(720) + QStringLiteral(" ") + QString::number(count));
            // With no rows, the message shows 0 and the grid keeps its old contents.
            if (count == 0)
                return;
            rs->moveFirst();
            fillGrid(*rs);
            // ResultRs keeps the recordset after the grid has been filled from it.
            ResultRs = std::move(rs);
        },
        queryviews::reportDbError);
}

void QueriesFrm::fillGrid(dao::Recordset& rs)
{
    commandbar::GridList* grid = ui->NewGrid;
    grid->setEnabled(true);
    // Updates are held back while the rows are added and the columns fitted, and released at the
    // end.
    grid->setUpdating(true);
    grid->clear();
    // One NameCache serves all rows of the fill.
    querybuild::NameCache names;
    QStringList rows;
    for (; !rs.eof(); rs.moveNext())
        rows.append(querybuild::resultRow(rs, &names));
    grid->addItems(rows);
    grid->fitColumnsToText();
    grid->setUpdating(false);
    // This is the only place Apply gets enabled, so Apply works only after a grid has been filled.
    setApply(true);
}

querybuild::Criteria QueriesFrm::criteria() const
{
    querybuild::Criteria c;
    const OptionList* l1 = ui->lst1;
    const OptionList* l2 = ui->lst2;
    const OptionList* l3 = ui->lst3;
    const OptionList* l4 = ui->lst4;
    // Fills a querybuild::Criteria from the lists, the date pickers and UnitSystem; nothing in the
    // view changes.
    c.all = ticked(l1, "All");
    c.manual = ticked(l1, "Manual");
    c.pdcModel = ticked(l1, "PDCModel");
    c.pdcList = l1->item(key("PDCList")).text();
    c.diveMode = ticked(l1, "DiveMode");
    c.air = ticked(l1, "Air");
    c.nitrox = ticked(l1, "Nitrox");
    c.gaugeMode = ticked(l1, "GaugeMode");
    c.freeMode = ticked(l1, "FreeMode");
    c.normalMode = ticked(l1, "NormalMode");
    c.diveStatus = ticked(l1, "DiveStatus");
    c.noDeco = ticked(l1, "NoDeco");
    c.deco = ticked(l1, "Deco");
    c.viol = ticked(l1, "Viol");
    c.dateRange = ui->DiveDate_Check->isChecked();
    c.fromDate = ui->fromDatelst->date();
    c.toDate = ui->toDatelst->date();
    const auto range = [&](const char* check, const char* from, const char* to) {
        return querybuild::Range {ticked(l2, check), l2->item(key(from)).text(), l2->item(key(to)).text()};
    };
    c.maxDepth = range("MaxDepth", "fromDepth", "toDepth");
    c.bTime = range("BTime", "fromTime", "toTime");
    c.temp = range("Temp", "fromTemp", "toTemp");
    // The first ticked extreme in key order wins. If none is ticked, c.extreme keeps its Criteria
    // default.
    for (int i = 0; i < 7; ++i)
        if (ticked(l3, kExtremeKeys[i])) {
            c.extreme = querybuild::Extreme(i);
            break;
        }
    // A Pick holds whether its check is ticked, the shown text and the key of the chosen entry.
    const auto pick = [](const OptionList* list, const char* check, const char* items) {
        return querybuild::Pick {ticked(list, check), list->item(key(items)).text(), list->pickedKey(key(items))};
    };
    c.buddy = pick(l3, "Buddy", "BuddyList");
    c.crew = pick(l3, "Crew", "CrewList");
    c.captain = pick(l3, "Captain", "CaptainList");
    c.oper = pick(l4, "Operator", "OperList");
    c.location = pick(l4, "Location", "LocationList");
    c.site = pick(l4, "Site", "SiteList");
    c.type = pick(l4, "Type", "TypeList");
    c.gear = pick(l4, "Gear", "GearList");
    c.unitSystem = UnitSystem;
    return c;
}

// Passed to querybuild::build as a callback. It opens the extremes query for the given WHERE text
// and keeps the recordset in ExtremeRs. With no row, the seven aggregates keep their defaults.
querybuild::Aggregates QueriesFrm::InitExtremeData(const QString& where)
{
    SqlText = querybuild::extremeSql(where);
    ExtremeRs = openLog().openRecordset(SqlText, dao::RecordsetType::Snapshot);
    querybuild::Aggregates aggregates;
    if (!ExtremeRs->eof())
        for (int i = 0; i < 7; ++i)
            aggregates[size_t(i)] = ExtremeRs->value(i);
    return aggregates;
}

void QueriesFrm::Run()
{
    // 1. The display starts empty.
    ui->NewGrid->clear();
    ui->NewGrid->setEnabled(false);
    setMsg(QString());
    setApply(false);
    // 2-8.
    QuerySql = querybuild::kSelectAll;
    sys::runReporting(
        [&] {
            // One read transaction for the search, its extremes and the
            // names of every row, rather than a lock taken per statement.
            dao::Transaction tx(openLog());
            // criteria() reads the controls at this moment, and build may call InitExtremeData
            // while it works.
            const querybuild::Query q = querybuild::build(
                criteria(), openLog(), [this](const QString& where) { return InitExtremeData(where); });
            // When the build gives no query to run, the grid stays empty and disabled, with no
            // message.
            if (!q.runs)
                return;
            QuerySql = q.querySql;
            SqlText = QuerySql;
            dao::RecordsetPtr rs = openLog().openRecordset(QuerySql, dao::RecordsetType::Snapshot);
            // An empty result leaves the grid disabled, no count shown and Apply disabled, even
            // though QuerySql holds the query.
            if (rs->eof())
                return;
            rs->moveLast();
            setMsg(GetText(720) + QStringLiteral(" ") + QString::number(rs->recordCount()));
            rs->moveFirst();
            fillGrid(*rs);
            ResultRs = std::move(rs);
            // The commit is reached only after the grid has been filled.
            tx.commit();
        },
        queryviews::reportDbError);
}

void QueriesFrm::Cmd_ItemClick(const QString& k)
{
    // Clicks on the separators or the Msg label match neither key and do nothing.
    if (k == QLatin1String("Apply"))
        ApplyResultToDivesListing();
    else if (k == QLatin1String("Run"))
        Run();
}

void QueriesFrm::ApplyResultToDivesListing()
{
    if (!holdsQuery(QuerySql))
        return;
    bool applied = false;
    sys::runReporting(
        [&] {
            // The query must open before it replaces the list's SQL: a list
            // that can't be opened would stay broken for the rest of the run.
            SqlText = QuerySql;
            // Opened with the recordset type dao uses by default, not as a snapshot like the
            // view's other reads, because this recordset becomes DiveListRs.
            dao::RecordsetPtr rs = openLog().openRecordset(QuerySql);
            if (rs->eof())
                return; // a list without dives would leave no dive to show
            DiveListSql = QuerySql;
            DiveListRs = std::move(rs);
            applied = true;
        },
        queryviews::reportDbError);
    // The reload happens outside the reporting call, and only after both DiveListSql and
    // DiveListRs hold the new result.
    if (!applied)
        return;
    // Back to the current dive when the result holds it, else to its first
    // dive, with the LTD text, the status bar and the current dive's values.
    MDI_Module::ReloadDiveList();
}

void QueriesFrm::NewGrid_Click(int row)
{
    commandbar::GridList* grid = ui->NewGrid;
    if (row < 0 || row >= grid->listCount())
        return;
    // Column 15 holds the dive id. A text that reads as 0 or less opens nothing.
    const long long id = basic::clampedFix<long long>(basic::Val(grid->cellText(row, 15)));
    if (id <= 0)
        return;
    // Cells 0 to 2 make the dive text, so "12", "x" and "y" give "#12 x y".
    const QString ltd = QStringLiteral("#") + grid->cellText(row, 0) + QStringLiteral(" ") + grid->cellText(row, 1)
        + QStringLiteral(" ") + grid->cellText(row, 2);
    sys::runReporting([&] { queryviews::openDive(id, ltd); }, queryviews::reportDbError);
}

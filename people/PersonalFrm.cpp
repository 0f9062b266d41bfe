#include "people/PersonalFrm.h"

#include "common/Global_Functions_Print.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "people/LicensesFrm.h"
#include "people/PeopleData.h"
#include "people/PeopleState.h"
#include "people/PersonGrid.h"
#include "platform/basic/Basic.h"
#include "platform/commandbar/PropertyGrid.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"
#include "ui_PersonalFrm.h"

#include <QPointer>

using Global_Functions::GetText;

namespace {

const QString kBase = QStringLiteral("BLTN");

bool isBase(const QString& key)
{
    return key.compare(kBase, Qt::CaseInsensitive) == 0;
}

} // namespace

PersonalFrm::PersonalFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::PersonalFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Personal>(this);
    connect(ui->PInfo, &commandbar::PropertyGrid::itemChanged, this, &PersonalFrm::PInfo_ItemChange);
    connect(ui->PInfo, &commandbar::PropertyGrid::keyReleased, this, [this](int) { PInfo_KeyUp(); });
    connect(ui->PInfo, &commandbar::PropertyGrid::dropDownRequested, this, &PersonalFrm::PInfo_DropDown);
    connect(ui->PInfo, &commandbar::PropertyGrid::dropDownClosed, this, [this](const QString&) { panelClosed(); });
}

PersonalFrm::~PersonalFrm()
{
    ChildViews::unregisterView<View::Personal>(this);
}

commandbar::PropertyGrid* PersonalFrm::PInfo() const
{
    return ui->PInfo;
}

LicensesFrm* PersonalFrm::cardPanel() const
{
    return panel_;
}

void PersonalFrm::Form_Load()
{
    CurrentPersonType = 1;
    CurrentView = View::Personal;
    ShownFormID = View::Personal;
    PrintFontName = font().family();
    ui->Label1->setText(GetText(457).toUpper());
    if (MainWindowServices* w = MainWindow())
        w->SetToolVisible(QStringLiteral("Units"), false);
    MDI_Module::HideStatusBar();
    PInfo_Initial();
    Personal_InitAll();
}

void PersonalFrm::Form_Unload()
{
    // What the grid reports from here on comes too late: leaving checks the
    // base once, and a second refusal would stand beside that one.
    leaving_ = true;
    // The cards are written before the view goes, as when the panel closes.
    if (panel_) {
        ui->PInfo->closeDropDown();
        if (panel_)
            panelClosed();
    }
    ChildViews::unregisterView<View::Personal>();
    applyBase();
    ShownFormID = 0;
    CurrentView = 0;
    if (MainWindowServices* w = MainWindow()) {
        // The units switch is only out of place here; the other views offer it.
        w->SetToolVisible(QStringLiteral("Units"), true);
        w->SetNavSelected(QStringLiteral("Personal"), false);
    }
}

void PersonalFrm::Personal_InitAll()
{
    CurrentPersonType = 1;
    Personal_InitInfo();
}

void PersonalFrm::PInfo_Initial()
{
    PersonGrid::build(*ui->PInfo, true);
}

void PersonalFrm::LoadCountries()
{
    PersonGrid::loadCountries(*ui->PInfo);
}

void PersonalFrm::Personal_InitInfo()
{
    // Each step stands alone: what can't be read stays empty, without a message.
    commandbar::PropertyGrid& grid = *ui->PInfo;
    dao::Variant defaultCylinder;
    dao::Variant ownerName;
    ownerId_.reset();
    sys::attempt([&] {
        dao::Database& db = openLog();
        SqlText = QStringLiteral("Select * from USERINFO where USERTYPE = 1 ;");
        auto rs = db.openRecordset(SqlText, dao::RecordsetType::Snapshot);
        if (rs->eof())
            return;
        ownerId_ = rs->value(QStringLiteral("USERID")).toLongLong();
        PersonGrid::show(grid, PeopleData::gridValuesOf(*rs));
        ownerName = rs->value(QStringLiteral("NAME"));
        defaultCylinder = rs->value(QStringLiteral("DEFAULTCYLID"));
    });
    sys::attempt([&] { grid.item(kBase).setValue(QString::number(BaseLTDN)); });
    ownerNamed(ownerName);
    PeopleChanged = false;
    SelectedPersonID = 0;
    sys::attempt([&] {
        DefaultCylinderID = 0;
        if (defaultCylinder.isNull())
            return;
        const int32_t id = int32_t(defaultCylinder.toLongLong());
        SqlText = QStringLiteral("Select * from CYLINDER_SOURCES where ID=") + QString::number(id);
        if (!openLog().scalar(QStringLiteral("Select ID from CYLINDER_SOURCES where ID = ?"), {id}).isNull())
            DefaultCylinderID = id;
    });
    sys::attempt([&] {
        const QString summary = PeopleData::cardSummary(openLog(), SelectedPersonID);
        if (!summary.isEmpty())
            grid.item(QStringLiteral("LICENSES")).setValue(summary);
    });
}

void PersonalFrm::SaveInfo()
{
    if (!LogDatabase || ui->PInfo->count() == 0)
        return;
    const QMap<QString, QString> values = PersonGrid::values(*ui->PInfo);
    const QPointer<PersonalFrm> self(this);
    const bool saved = sys::runReporting(
        [&] {
            dao::Database& db = openLog();
            if (ownerId_ && PeopleData::updatePerson(db, *ownerId_, values))
                return;
            ownerId_ = PeopleData::addOwner(db, values);
        },
        PersonGrid::reportDbError);
    // The printouts, the export and the caption go by the name the log now
    // holds, not by the one the view was opened with.
    if (saved && self)
        ownerNamed(PeopleData::storedValue(QStringLiteral("NAME"), values.value(QStringLiteral("NAME"))));
}

void PersonalFrm::ownerNamed(const dao::Variant& name)
{
    // A Null name keeps the one in force (the one the log was created with);
    // so does the main window's caption.
    if (name.isNull())
        return;
    OwnerName = name.toString();
    // A title bar shows one line: a name pasted with a line end shows it as a
    // blank there, not as a box.
    window()->setWindowTitle(Global_Functions::OneLine(OwnerName) + QStringLiteral(" - ") + GetText(210));
}

void PersonalFrm::baseRefused(bool select)
{
    // The box's event loop may see the view left and deleted under it.
    const QPointer<PersonalFrm> self(this);
    msgbox::MsgBox(GetText(709), msgbox::OKOnly | msgbox::Exclamation, GetText(710));
    BaseLTDN = BaseLTDNSaved;
    if (!self)
        return;
    commandbar::Item& row = ui->PInfo->item(kBase);
    row.setValue(QString::number(BaseLTDN));
    if (select)
        row.setSelected(true);
}

void PersonalFrm::PInfo_ItemChange(const QString& key)
{
    if (leaving_ || !isBase(key))
        return;
    if (ui->PInfo->item(kBase).text().isEmpty())
        baseRefused(true);
}

void PersonalFrm::PInfo_KeyUp()
{
    if (leaving_ || !isBase(ui->PInfo->currentKey()))
        return;
    const QString text = ui->PInfo->item(kBase).text();
    if (text.isEmpty())
        return;
    if (!PeopleData::isNumberText(text) || text.trimmed().toDouble() > 999999)
        baseRefused(false);
}

void PersonalFrm::applyBase()
{
    if (ui->PInfo->count() == 0)
        return;
    const std::optional<long long> typed = PeopleData::typedBase(ui->PInfo->item(kBase).text());
    if (!typed) {
        msgbox::MsgBox(GetText(709), msgbox::OKOnly | msgbox::Exclamation, GetText(710));
        BaseLTDN = BaseLTDNSaved;
        return;
    }
    const long long n = *typed;
    if (n == BaseLTDNSaved) {
        BaseLTDN = BaseLTDNSaved;
        return;
    }
    if (n > 999999 || n < 1) {
        msgbox::MsgBox(GetText(709), msgbox::OKOnly | msgbox::Exclamation, GetText(710));
        BaseLTDN = BaseLTDNSaved;
        return;
    }
    BaseLTDN = int32_t(n);
    if (!ReindexLTDN()) {
        BaseLTDN = BaseLTDNSaved;
        return;
    }
    BaseLTDNSaved = BaseLTDN;
    MDI_Module::ReloadDiveList();
}

bool PersonalFrm::ReindexLTDN()
{
    // The query view lists the old numbers; it is built again when next shown.
    if (MainWindowServices* w = MainWindow()) {
        sys::attempt([w] { w->CloseForm(View::Queries); });
        QueriesViewHidden = false;
    }
    const long long delta = static_cast<long long>(BaseLTDN) - BaseLTDNSaved;
    SqlText = QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = LIFETIMEDIVENO + ") + QString::number(delta)
        + QStringLiteral(" ;");
    const bool done =
        sys::runReporting([&] { PeopleData::shiftLifetimeNumbers(openLog(), delta); }, PersonGrid::reportDbError);
    if (done)
        msgbox::MsgBox(GetText(711), msgbox::OKOnly | msgbox::Exclamation, GetText(710));
    return done;
}

void PersonalFrm::PInfo_DropDown(const QString& key)
{
    if (key.compare(QStringLiteral("LICENSES"), Qt::CaseInsensitive) != 0 || panel_)
        return;
    const QPointer<LicensesFrm> panel = new LicensesFrm;
    panel_ = panel;
    const QPointer<PersonalFrm> self(this);
    // The load reports a log it can't read in a box, whose event loop may
    // see the view go; the panel, shown nowhere, goes with it.
    panel->Form_Load();
    if (!self || !panel || panel_ != panel) {
        delete panel.data();
        return;
    }
    ui->PInfo->showDropDownPanel(panel);
}

void PersonalFrm::panelClosed()
{
    LicensesFrm* panel = panel_;
    panel_ = nullptr;
    if (!panel)
        return;
    // Writing the cards may report in a box, whose event loop may see the view go.
    const QPointer<PersonalFrm> self(this);
    panel->Form_QueryUnload();
    if (!self)
        return;
    // The row shows the newest card as the panel has just left the cards,
    // not the one the view was opened with.
    sys::attempt([&] {
        ui->PInfo->item(QStringLiteral("LICENSES")).setValue(PeopleData::cardSummary(openLog(), SelectedPersonID));
    });
}

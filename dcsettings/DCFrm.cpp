/*
 * Drives the dive-computer settings view: it lists the models found in DC_PROPERTIES and the
 * serial numbers saved for the chosen model in DC_SETTINGS, loads one settings row into paired
 * yes/no boxes, value lists and texts, and keeps the boxes consistent as the diver clicks. A load
 * runs Form_Load, DC_InitDC, Model_Combo_Click, DC_InitSerialNo, then GetLastSetting or
 * GetDefaultSetting, each ending in DC_InitSettings, which clears the working values (resetShown)
 * before reading the row. The working values and SettingsRs are members shared by the load, the
 * click rules and the save. SaveSettings gathers the boxes into an EditorState, lets DCValueLists
 * turn it into column values and stores them in the model's pending row with serial -1, together
 * with the clock request for the next write to the device.
 */
#include "dcsettings/DCFrm.h"

#include "common/Global_Functions_GasSwitch.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/ShellExFunctions.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Schedule.h"
#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "people/AddDiveOption.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "shell/ShellState.h"

#include "ui_DCFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

using Global_Functions::FlipUnitCode;
using Global_Functions::GetText;

namespace {

// Integer value of a column, with Null read as 0.
long long num(const dao::Recordset& rs, const QString& column)
{
    const dao::Variant v = rs.value(column);
    return v.isNull() ? 0 : v.toLongLong();
}

// Maps the program's date pattern for a unit flag to a Qt display format, where lower-case mm
// would mean minutes; any pattern other than month first gives day first.
QString qtDatePattern(int unitFlag)
{
    return Global_Functions::DatePattern(unitFlag) == QLatin1String("mm/dd/yyyy") ? QStringLiteral("MM/dd/yyyy")
                                                                                   : QStringLiteral("dd/MM/yyyy");
}

// A step of a load: one that fails leaves what it would have set as the
// reset before the load left it.
template <class F>
void guarded(F step)
{
    try {
        step();
    } catch (const dao::DaoError&) {
    }
}

// The settings row of the current ModelCode for a serial: 0 is the model's default row, -1 the
// pending row the save writes, a positive number a device. ModelCode 6866 with serial 0 gives "...
// where DCID = 6866 and DCSERIALNO = 0 ;".
QString settingsSql(int32_t serial)
{
    return QStringLiteral("Select * from DC_SETTINGS where DCID = ") + QString::number(ModelCode)
        + QStringLiteral(" and DCSERIALNO = ") + QString::number(serial) + QStringLiteral(" ;");
}

// The time box checks its entry when it loses the focus; an id box selects
// its whole text when it gets it, so typing replaces the id.
class FocusWatch : public QObject {
public:
    explicit FocusWatch(DCFrm* frm) : QObject(frm), frm_(frm) {}
    // The event is passed on in every case, so the boxes still do their own focus handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The select-all is queued so that it runs after the box has dealt with the focus change
        // itself.
        if (watched == frm_->TimeTxt && event->type() == QEvent::FocusOut)
            frm_->TimeTxt_LostFocus();
        else if (event->type() == QEvent::FocusIn)
            if (auto* box = qobject_cast<QLineEdit*>(watched); box && box != frm_->TimeTxt)
                QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
        return QObject::eventFilter(watched, event);
    }

private:
    // The form, which is also the watch's parent.
    DCFrm* frm_;
};

} // namespace

DCFrm::DCFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::DCFrm>())
{
    ui->setupUi(this);
    // The settings tabs take the room below the header, leaving no empty band.
    ui->MainLayout->setStretchFactor(ui->SmartTab1, 1);
    ChildViews::registerView<View::DiveComputer>(this);
    // labels_ holds the labels named PlaxonLabel2_0 upward, by their number, so PlaxonLabel2(n)
    // finds label n; a number without such a label leaves a null entry.
    for (int i = 0; i < int(labels_.size()); ++i)
        labels_[size_t(i)] = findChild<QLabel*>(QStringLiteral("PlaxonLabel2_%1").arg(i));

    // The members alias widgets of the generated form so that the rules and the save reach them by
    // their own names; pairs and rows are small arrays indexed from 0.
    Model_Combo = ui->Model_Combo;
    Serial_Combo = ui->Serial_Combo;
    AMPM_Opt = ui->AMPM_Opt;
    MaxDepthOpt = ui->MaxDepthOpt;
    DTROpt = ui->DTROpt;
    NiBGOpt = ui->NiBGOpt;
    MaxPO2Opt = ui->MaxPO2Opt;
    TurnPSIOpt = ui->TurnPSIOpt;
    EndPSIOpt = ui->EndPSIOpt;
    ATROpt = ui->ATROpt;
    StopTimeOpt = ui->StopTimeOpt;
    StopDepthOpt = ui->StopDepthOpt;
    BackLiteOpt = ui->BackLiteOpt;
    SampleRateOpt = ui->SampleRateOpt;
    NDLOpt = ui->NDLOpt;
    BLiteLevelOpt = ui->BLiteLevelOpt;
    FDW_EDT_Opt = ui->FDW_EDT_Opt;
    FDW_SRT_Opt = ui->FDW_SRT_Opt;
    FDW_RDI_Opt = ui->FDW_RDI_Opt;
    EDTOpt = { ui->EDTOpt_0, ui->EDTOpt_1 };
    fdw_BDSI_Opt = { ui->fdw_BDSI_Opt_0, ui->fdw_BDSI_Opt_1 };
    FreeMaxDepth = { ui->FreeMaxDepth_0, ui->FreeMaxDepth_1, ui->FreeMaxDepth_2 };
// KB_PAIR(x) sets x to its two boxes x_0 and x_1; the rules below keep box 0 and box 1 of a pair
// opposite.
#define KB_PAIR(name) name = { ui->name##_0, ui->name##_1 }
    KB_PAIR(Hour_Opt);
    KB_PAIR(Date_Opt);
    KB_PAIR(Default_Opt);
    KB_PAIR(DUAL_Opt);
    KB_PAIR(Audible_Opt);
    KB_PAIR(FDW_Audible_Opt);
    KB_PAIR(Depth1_Opt);
    KB_PAIR(Depth2_Opt);
    KB_PAIR(Depth3_Opt);
    KB_PAIR(EDTALARM_Opt);
    KB_PAIR(Water_Opt);
    KB_PAIR(Unit_Opt);
    KB_PAIR(FO2_Opt);
    KB_PAIR(Conserve_Opt);
    KB_PAIR(DeepStop_Opt);
    KB_PAIR(SafetyStopONOFF_Opt);
    KB_PAIR(Receiver_Opt);
    KB_PAIR(Gauge_Opt);
    KB_PAIR(Tank1_Opt);
    KB_PAIR(Tank2_Opt);
    KB_PAIR(Tank3_Opt);
    KB_PAIR(BUD1_Opt);
    KB_PAIR(BUD2_Opt);
    KB_PAIR(TMT23USE_Opt);
    KB_PAIR(TMT2_Opt);
    KB_PAIR(TMT3_Opt);
#undef KB_PAIR
    Check1 = ui->Check1;
    Time_Opt = ui->Time_Opt;
    FirmWareTxt = ui->FirmWareTxt;
    TimeTxt = ui->TimeTxt;
    TIDTxt = { ui->TIDTxt_0, ui->TIDTxt_1, ui->TIDTxt_2 };
    BUDTID = { ui->BUDTID_0, ui->BUDTID_1 };
    PlaxonTMTLbl = { ui->PlaxonTMTLbl_0, ui->PlaxonTMTLbl_1, ui->PlaxonTMTLbl_2 };
    IDLbl = { ui->IDLbl_0, ui->IDLbl_1, ui->IDLbl_2 };
    BUDLbl = { ui->BUDLbl_0, ui->BUDLbl_1 };
    BUDIDLbl = { ui->BUDIDLbl_0, ui->BUDIDLbl_1 };

    // Pairs: clicked comes from the diver alone, by mouse or keyboard.
    auto onClick = [this](Pair& pair, auto handler) {
        for (int i = 0; i < 2; ++i)
            connect(pair[size_t(i)], &QCheckBox::clicked, this, [handler, i] { handler(i); });
    };
    // These pairs only keep their two boxes opposite; the pairs wired one by one below also
    // rebuild lists or enable and disable the rows that depend on them.
    for (Pair* p : { &Date_Opt, &Default_Opt, &DUAL_Opt, &Audible_Opt, &FDW_Audible_Opt, &EDTALARM_Opt, &Water_Opt,
                     &FO2_Opt, &Conserve_Opt, &DeepStop_Opt, &SafetyStopONOFF_Opt, &Receiver_Opt, &Gauge_Opt })
        onClick(*p, [this, p](int i) { pairClicked(*p, i); });
    onClick(Unit_Opt, [this](int i) { Unit_Opt_Click(i); });
    onClick(Hour_Opt, [this](int i) { Hour_Opt_Click(i); });
    onClick(Depth1_Opt, [this](int i) { Depth_Opt_Click(1, i); });
    onClick(Depth2_Opt, [this](int i) { Depth_Opt_Click(2, i); });
    onClick(Depth3_Opt, [this](int i) { Depth_Opt_Click(3, i); });
    onClick(Tank1_Opt, [this](int i) { Tank_Opt_Click(1, i); });
    onClick(Tank2_Opt, [this](int i) { Tank_Opt_Click(2, i); });
    onClick(Tank3_Opt, [this](int i) { Tank_Opt_Click(3, i); });
    connect(Check1, &QCheckBox::clicked, this, &DCFrm::Check1_Click);
    connect(Time_Opt, &QCheckBox::clicked, this, &DCFrm::Time_Opt_Click);
    connect(Model_Combo, &QComboBox::activated, this, &DCFrm::Model_Combo_Click);
    connect(Serial_Combo, &QComboBox::activated, this, &DCFrm::Serial_Combo_Click);
    // Each free-dive depth box passes its own index, so one handler serves all three.
    for (int k = 0; k < 3; ++k)
        connect(FreeMaxDepth[size_t(k)], &QComboBox::activated, this, [this, k] { FreeMaxDepth_Click(k); });
    for (QComboBox* box : EDTOpt)
        connect(box, &QComboBox::activated, this, &DCFrm::EDTOpt_Click);
    connect(TurnPSIOpt, &QComboBox::activated, this, &DCFrm::TurnPSIOpt_Click);
    connect(EndPSIOpt, &QComboBox::activated, this, &DCFrm::EndPSIOpt_Click);
    connect(SampleRateOpt, &QComboBox::activated, this, &DCFrm::SampleRateOpt_Click);
    // One watch serves the three transmitter-ID boxes and the time box; it is kept in focusWatch_
    // so the destructor can delete it before the widgets go.
    auto* focus = new FocusWatch(this);
    focusWatch_ = focus;
    for (QLineEdit* id : TIDTxt)
        id->installEventFilter(focus);
    TimeTxt->installEventFilter(focus);

    // Hidden until a load or a rule shows them.
    for (int n : { 17, 35, 38, 4, 8, 15, 16, 41, 34 })
        PlaxonLabel2(n)->setVisible(false);
    // Rows shown by only some models or states; DC_InitFlag, InitTMTs and the clock handlers make
    // them visible again where they apply.
    for (QWidget* w : std::initializer_list<QWidget*> { Conserve_Opt[0], Conserve_Opt[1], DeepStop_Opt[0],
                                                        DeepStop_Opt[1], Receiver_Opt[0], Receiver_Opt[1],
                                                        Gauge_Opt[0], Gauge_Opt[1], StopTimeOpt, StopDepthOpt, NDLOpt,
                                                        BUDLbl[0], BUDLbl[1], BUD1_Opt[0], BUD1_Opt[1], BUD2_Opt[0],
                                                        BUD2_Opt[1], BUDIDLbl[0], BUDIDLbl[1], BUDTID[0], BUDTID[1],
                                                        TMT23USE_Opt[0], TMT23USE_Opt[1], TMT2_Opt[0], TMT2_Opt[1],
                                                        TMT3_Opt[0], TMT3_Opt[1], ui->DateSel })
        w->setVisible(false);
    TimeTxt->setText(QString());
}

DCFrm::~DCFrm()
{
    // The boxes lose their focus while the widgets below this form go; the
    // watch must not see that, the form being gone by then.
    delete focusWatch_;
    ChildViews::unregisterView<View::DiveComputer>(this);
}

// The index must lie within labels_.
QLabel* DCFrm::PlaxonLabel2(int index) const { return labels_[size_t(index)]; }

// Unit box 0 is the imperial one; the value lists and the date format follow this box rather than
// UnitSystem, so a unit click changes the view before anything is saved.
bool DCFrm::imperial() const { return Unit_Opt[0]->isChecked(); }

// Shows or hides the firmware check tool and its two bars together; without a main window nothing
// changes.
void DCFrm::setToolVisible(bool visible)
{
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("CheckFirmware"), visible);
        w->SetToolVisible(QStringLiteral("bar1"), visible);
        w->SetToolVisible(QStringLiteral("bar2"), visible);
    }
}

void DCFrm::Form_Load()
{
    // A clock request belongs to one save; opening the view drops any left from before.
    SetClockRequested = false;

    ui->Label1->setText(GetText(198).toUpper() + QLatin1Char(':'));
    // Label number and text number of each label that shows its text with a colon added.
    const struct {
        int label, text;
    } colon[] = { { 0, 411 }, { 1, 523 }, { 6, 316 }, { 17, 673 }, { 2, 344 }, { 39, 778 }, { 40, 781 },
                  { 43, 822 }, { 44, 821 }, { 13, 666 }, { 3, 124 }, { 18, 397 }, { 19, 243 }, { 29, 221 },
                  { 25, 668 }, { 20, 400 }, { 21, 587 }, { 22, 249 }, { 36, 124 }, { 33, 669 }, { 26, 753 },
                  { 27, 747 }, { 28, 748 }, { 9, 670 }, { 5, 589 }, { 7, 671 }, { 35, 146 }, { 38, 776 },
                  { 42, 810 }, { 4, 490 }, { 8, 672 }, { 23, 126 }, { 24, 216 }, { 41, 777 }, { 37, 750 },
                  { 34, 675 } };
    for (const auto& c : colon)
        PlaxonLabel2(c.label)->setText(GetText(c.text) + QLatin1Char(':'));
    PlaxonLabel2(32)->setText(GetText(172) + QStringLiteral(":\t"));
    PlaxonLabel2(11)->setText(GetText(245) + QStringLiteral(" (Min):"));
    PlaxonLabel2(15)->setText(GetText(507) + QStringLiteral(" (Min):"));
    PlaxonLabel2(12)->setText(GetText(397) + QStringLiteral(" 1:"));
    PlaxonLabel2(10)->setText(GetText(397) + QStringLiteral(" 2:"));
    PlaxonLabel2(14)->setText(GetText(397) + QStringLiteral(" 3:"));
    ui->SmartTab1->setTabText(0, GetText(664));
    ui->SmartTab1->setTabText(1, GetText(113));
    ui->SmartTab1->setTabText(2, GetText(597));
    ui->SmartTab2->setTabText(0, GetText(626));
    ui->SmartTab2->setTabText(1, GetText(323));
    // Box 0 and box 1 of these pairs take texts 441 and 439; Gauge_Opt takes the two texts the
    // other way round.
    for (Pair* p : { &Audible_Opt, &FDW_Audible_Opt, &Depth1_Opt, &Depth2_Opt, &Depth3_Opt, &EDTALARM_Opt, &Water_Opt,
                     &FO2_Opt, &Conserve_Opt, &DeepStop_Opt, &SafetyStopONOFF_Opt, &Receiver_Opt, &Tank1_Opt,
                     &Tank2_Opt, &Tank3_Opt, &BUD1_Opt, &BUD2_Opt }) {
        (*p)[0]->setText(GetText(441));
        (*p)[1]->setText(GetText(439));
    }
    Date_Opt[0]->setText(GetText(779));
    Date_Opt[1]->setText(GetText(780));
    Unit_Opt[0]->setText(GetText(347));
    Unit_Opt[1]->setText(GetText(405));
    Gauge_Opt[0]->setText(GetText(439));
    Gauge_Opt[1]->setText(GetText(441));
    TMT23USE_Opt[0]->setText(GetText(677));
    TMT23USE_Opt[1]->setText(GetText(678));
    Check1->setText(GetText(665));
    Time_Opt->setText(GetText(595));
    for (int i = 0; i < 3; ++i)
        PlaxonTMTLbl[size_t(i)]->setText(GetText(674) + QLatin1Char(' ') + QString::number(i + 1));
    for (int i = 0; i < 2; ++i)
        BUDLbl[size_t(i)]->setText(GetText(676) + QLatin1Char(' ') + QString::number(i + 1));

    AMPM_Opt->clear();
    AMPM_Opt->addItems({ QStringLiteral("AM"), QStringLiteral("PM") });
    NDLOpt->clear();
    NDLOpt->addItems({ QStringLiteral("ALGO A"), QStringLiteral("ALGO B") });

    // Hidden while this view shows; Form_Unload does not show it again.
    if (MainWindowServices* w = MainWindow())
        w->SetToolVisible(QStringLiteral("Units"), false);
    setToolVisible(true);
    MDI_Module::HideStatusBar();
    // Set before DC_InitDC, so they hold even when the load fails and its message shows.
    CurrentView = View::DiveComputer;
    ShownFormID = View::DiveComputer;
    // A database error of the load is shown in a box, and the view stays with whatever was loaded
    // before the error.
    try {
        DC_InitDC();
    } catch (const dao::DaoError& e) {
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
    ui->DateSel->setDate(QDate::currentDate());
    // The clock fields end hidden whatever the load showed; Check1 brings them back.
    for (QWidget* w : std::initializer_list<QWidget*> { ui->DateSel, PlaxonLabel2(32), TimeTxt, AMPM_Opt, Time_Opt })
        w->setVisible(false);
    TimeSettingsOFF();
}

void DCFrm::Form_Unload()
{
    ChildViews::unregisterView<View::DiveComputer>();
    // CurrentView stays: the navigation bar decides what comes next.
    ShownFormID = 0;
    // The firmware tools belong to this view alone.
    setToolVisible(false);
}

// The view stays at the top-left corner of its parent whenever it is resized.
void DCFrm::Form_Resize() { move(0, 0); }

void DCFrm::DC_InitDC()
{
    Model_Combo->clear();
    // Model names of one maker with ids from 6787 up to, not including, 6979, each name once, in
    // name order.
    SqlText = QStringLiteral("Select DISTINCT(MODELNAME) From DC_PROPERTIES Where ")
        + QStringLiteral("MANUFACTURING = 'Korvane' and ") + QStringLiteral("MODELID >= 6787 and modelid < ")
        + QString::number(6979) + QStringLiteral(" ORDER BY MODELNAME ASC ;");
    auto rs = LogDatabase->openRecordset(SqlText);
    // With no model in the log the combo stays empty and nothing further is loaded.
    if (rs->eof()) {
        msgbox::MsgBox(GetText(199), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return;
    }
    // The model last chosen is found whatever its case, and its entry then takes LastModel's own
    // spelling; without a match the first model is chosen.
    const QString last = LastModel.toString();
    int found = -1;
    for (; !rs->eof(); rs->moveNext()) {
        const QString name = rs->value(0).toString();
        if (found < 0 && name.toUpper() == last.toUpper())
            found = Model_Combo->count();
        Model_Combo->addItem(name);
    }
    if (found >= 0) {
        Model_Combo->setItemText(found, last);
        Model_Combo->setCurrentIndex(found);
    } else {
        Model_Combo->setCurrentIndex(0);
    }
    // The choice was made in code, not by the diver, so the handler is called directly to load it.
    Model_Combo_Click();
}

void DCFrm::Model_Combo_Click()
{
    // A model change starts from the serial last chosen; DC_InitSerialNo drops it when this model
    // has no row for it.
    DeviceSerial = LastSerialNo;
    ModelName = Model_Combo->currentText();
    ModelCode = Global_Functions::ModelNameToID(ModelName);
    SelectedModel = ModelName;
    LastModel = ModelName;
    FirmwareCode = DCValueLists::firmwareCode(ModelCode);
    // The chosen model is remembered as LastModel under the program's machine-wide registry key.
    Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey + QLatin1Char('\\'),
                                  QStringLiteral("LastModel"), Global_Functions::REG_SZ, ModelName);
    ShowFreeDive();
    // The firmware tools stay hidden until a loaded row shows a supported model (firmwareItems).
    setToolVisible(false);
    DC_InitAll();
}

void DCFrm::DC_InitAll()
{
    // Without an open log nothing is loaded.
    if (!LogDatabase)
        return;
    try {
        // MaxBars is set before any row is loaded, because InitNiBarCombo builds its list from it.
        InitMaxBars();
        DC_InitSerialNo();
    } catch (const dao::DaoError& e) {
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
}

void DCFrm::DC_InitSerialNo()
{
    Serial_Combo->clear();
    // A remembered positive serial counts only when this model has a row for it; otherwise it
    // becomes 0 and the list starts at its first serial.
    if (DeviceSerial > 0) {
        SqlText = settingsSql(DeviceSerial);
        SettingsRs = LogDatabase->openRecordset(SqlText);
        if (SettingsRs->eof())
            DeviceSerial = 0;
    }
    const QString listSql = QStringLiteral("Select * from DC_SETTINGS where DCID = ") + QString::number(ModelCode)
        + QStringLiteral(" and DCSERIALNO > 0 ORDER BY DCSERIALNO ASC ;");
    // Any non-zero serial here, a negative one included, lists the model's device serials, selects
    // the matching one and loads that serial's row; without such a row nothing is loaded and the
    // view keeps what it showed.
    if (DeviceSerial != 0) {
        SqlText = listSql;
        SettingsRs = LogDatabase->openRecordset(SqlText);
        int found = -1;
        for (; !SettingsRs->eof(); SettingsRs->moveNext()) {
            const long long serial = num(*SettingsRs, QStringLiteral("DCSERIALNO"));
            if (serial == DeviceSerial)
                found = Serial_Combo->count();
            Serial_Combo->addItem(QString::number(serial));
        }
        // With no match the combo keeps the entry it selected by itself.
        if (found >= 0)
            Serial_Combo->setCurrentIndex(found);
        SqlText = settingsSql(DeviceSerial);
        SettingsRs = LogDatabase->openRecordset(SqlText);
        if (SettingsRs->eof())
            return;
        InitNiBarColor();
        DC_InitSettings();
        return;
    }
    // Serial 0: the first listed device is loaded through Serial_Combo_Click; a model without
    // device rows falls back to its default row and shows no serial.
    SqlText = listSql;
    SettingsRs = LogDatabase->openRecordset(SqlText);
    if (SettingsRs->eof()) {
        Serial_Combo->setCurrentIndex(-1);
        GetDefaultSetting();
        return;
    }
    for (; !SettingsRs->eof(); SettingsRs->moveNext())
        Serial_Combo->addItem(QString::number(num(*SettingsRs, QStringLiteral("DCSERIALNO"))));
    Serial_Combo->setCurrentIndex(0);
    Serial_Combo_Click();
    if (!Serial_Combo->currentText().isEmpty())
        DeviceSerial = int32_t(std::lround(DCValueLists::leadingNumber(Serial_Combo->currentText())));
}

void DCFrm::Serial_Combo_Click()
{
    // An empty combo has nothing to load.
    if (Serial_Combo->currentText().isEmpty())
        return;
    // The entry's leading number, rounded to a whole serial, becomes the current device and is
    // remembered both as LastSerialNo and as LastSN in the registry.
    DeviceSerial = int32_t(std::lround(DCValueLists::leadingNumber(Serial_Combo->currentText())));
    LastSerialNo = DeviceSerial;
    Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey + QLatin1Char('\\'),
                                  QStringLiteral("LastSN"), Global_Functions::REG_SZ, QString::number(DeviceSerial));
    GetLastSetting();
}

void DCFrm::GetLastSetting()
{
    if (!LogDatabase)
        return;
    SqlText = settingsSql(DeviceSerial);
    SettingsRs = LogDatabase->openRecordset(SqlText);
    // A serial without a row of its own shows the model's default row (serial 0).
    if (SettingsRs->eof()) {
        GetDefaultSetting();
        return;
    }
    SettingsRs->moveFirst();
    InitNiBarColor();
    DC_InitSettings();
}

void DCFrm::GetDefaultSetting()
{
    if (!LogDatabase)
        return;
    SqlText = settingsSql(0);
    SettingsRs = LogDatabase->openRecordset(SqlText);
    // With no default row either, the diver is told and the boxes keep what they showed.
    if (SettingsRs->eof()) {
        msgbox::MsgBox(GetText(393), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        // What stays on the view belongs to another model or to nothing at all.
        if (shownModel_ != ModelCode)
            RowShown = false;
        return;
    }
    SettingsRs->moveFirst();
    InitNiBarColor();
    DC_InitSettings();
}

// MaxBars is 5 whatever the model.
void DCFrm::InitMaxBars() { MaxBars = 5; }

// Loads the shared bar-graph parameters for ModelCode before a row is shown.
void DCFrm::InitNiBarColor() { Global_Functions::InitModelGraphParams(dao::Variant(ModelCode)); }

// The free-dive tab is enabled whatever the model.
void DCFrm::ShowFreeDive() { ui->SmartTab2->setTabEnabled(1, true); }

// Box `box` is checked only when the value is 1; the other box gets FlipUnitCode of the value, so
// it is checked for any other value. Null reads as 0: with box 1, Null checks box 0 and unchecks
// box 1, and a stored 2 does the same.
void DCFrm::setPair(Pair& pair, int box, const dao::Variant& value)
{
    const long long v = value.isNull() ? 0 : value.toLongLong();
    pair[size_t(box)]->setChecked(v == 1);
    pair[size_t(1 - box)]->setChecked(FlipUnitCode(int(v)) == 1);
}

// Replaces the entries and selects list.position; a position of -1 leaves nothing selected.
void DCFrm::fill(QComboBox* box, const DCValueLists::List& list)
{
    box->clear();
    box->addItems(list.entries);
    box->setCurrentIndex(list.position);
}

// Sets the visibility of up to three widgets of a row; null entries are passed over, so a row may
// lack a label or a second box.
void DCFrm::showRow(QWidget* label, QWidget* a, QWidget* b, bool visible)
{
    for (QWidget* w : { label, a, b })
        if (w)
            w->setVisible(visible);
}

// Puts the working values, the firmware fields, the ALTTime box and the transmitter IDs back to
// zero or empty and marks no row as shown; a load calls it first so that a failing step leaves
// these values rather than those of the previous row.
void DCFrm::resetShown()
{
    MaxDepthFeet = MaxDepthMetres = TurnPressurePsi = TurnPressureBar = EndPressurePsi = EndPressureBar = 0;
    ElapsedTimeAlarm = TimeRemainingAlarm = Po2Alarm = NitrogenBarAlarm = BackLightCode = SampleRateCode = 0;
    FreeDepths = DCValueLists::FreeDepths();
    for (int32_t& id : TankIDs)
        id = 0;
    FirmWareTxt->clear();
    FirmwareText.clear();
    ui->ALTTime_Opt->setValue(0);
    for (QLineEdit* id : TIDTxt)
        id->clear();
    RowShown = false;
}

void DCFrm::DC_InitSettings()
{
    resetShown();
    // SettingsRs must already stand on the row to show.
    const dao::Recordset& rs = *SettingsRs;
    auto value = [&](const char* c) { return rs.value(QString::fromLatin1(c)); };
    auto n = [&](const char* c) { return int(num(rs, QString::fromLatin1(c))); };
    // A guarded step is dropped as a whole on a database error, so one missing column loses only
    // the values of its own step.
    guarded([&] { DC_InitFlag(); });
    guarded([&] {
        // RESERVED2 from 1 to 99 is added as a two-digit part: FIRMWAREREV 1.2 with RESERVED2 5
        // shows 1.2.05; 0, Null or 100 and above add nothing.
        QString text = value("FIRMWAREREV").toStringOr(QString());
        const int r2 = n("RESERVED2");
        if (r2 > 0 && r2 < 100)
            text += QLatin1Char('.') + QStringLiteral("%1").arg(r2, 2, 10, QLatin1Char('0'));
        FirmWareTxt->setText(text);
    });
    // Runs after the firmware text is set, since it enables the check tool from that text;
    // FirmwareText then keeps the text the check sends.
    firmwareItems();
    FirmwareText = FirmWareTxt->text();
    guarded([&] { ui->ALTTime_Opt->setValue(DCValueLists::altTimeFromByte(n("ALTTIME"))); });
    guarded([&] {
        MaxDepthFeet = n("MAXDEPTH");
        TurnPressurePsi = n("TURNPSI");
        EndPressurePsi = n("ENDPSI");
        ElapsedTimeAlarm = n("EDT");
        TimeRemainingAlarm = n("DTR");
        Po2Alarm = n("PO2");
        NitrogenBarAlarm = n("MAXNIBG");
        SampleRateCode = n("DIVESAMPLE");
        BackLightCode = n("BACKLIGHT");
        // Free-dive depths k = 0 to 2 come from MAXDEPTH1 to MAXDEPTH3 (feet, read as fractions)
        // and MAXDEPTH1_M to MAXDEPTH3_M (whole metres); transmitter IDs come from TID1 to TID3.
        for (int k = 0; k < 3; ++k) {
            const QByteArray c = "MAXDEPTH" + QByteArray::number(k + 1);
            FreeDepths.feet[size_t(k)] = value(c.constData()).toDoubleOr(0);
            FreeDepths.metres[size_t(k)] = n((c + "_M").constData());
            TankIDs[k] = n(("TID" + QByteArray::number(k + 1)).constData());
        }
        // The loaded transmitter IDs also become those of the shared current dive record.
        CurrentDive.TID1 = TankIDs[0];
        CurrentDive.TID2 = TankIDs[1];
        CurrentDive.TID3 = TankIDs[2];
        MaxDepthMetres = n("MAXDEPTH_M");
    });
    auto& f = FreeDepths.feet;
    auto& m = FreeDepths.metres;
    // Depths are first held to 330 ft and 100 m. Then a depth set in feet but below the metre
    // minimum (10, 11, 12 m for alarms 1 to 3) is raised to it, and after that a depth set in
    // metres but below the feet minimum (30, 40, 50 ft) is raised. Metres go first, so 20 ft with
    // 0 m becomes 10 m, and then 30 ft because the metres are now set; 0 in both stays 0.
    const int minMetres[] = { 10, 11, 12 };
    const double minFeet[] = { 30, 40, 50 };
    for (int k = 0; k < 3; ++k) {
        const size_t i = size_t(k);
        f[i] = std::min(f[i], 330.0);
        m[i] = std::min(m[i], 100);
    }
    for (int k = 0; k < 3; ++k) {
        const size_t i = size_t(k);
        if (m[i] < minMetres[k] && f[i] > 0)
            m[i] = minMetres[k];
    }
    for (int k = 0; k < 3; ++k) {
        const size_t i = size_t(k);
        if (f[i] < minFeet[k] && m[i] > 0)
            f[i] = minFeet[k];
    }
    // The bar pressures are a step of their own, so they load even when the step above failed.
    guarded([&] {
        TurnPressureBar = n("TURNPSI_M");
        EndPressureBar = n("ENDPSI_M");
    });
    // The lists are built once all working values are read, each in the unit Unit_Opt shows, which
    // DC_InitFlag set from the row.
    DC_InitSafety();
    InitSetTimeCombo();
    InitDepthPressureCombo();
    InitEDTDTRPO2Combo();
    InitNiBarCombo();
    InitBackLightCombo();
    showRow(PlaxonLabel2(17), BLiteLevelOpt, nullptr, false);
    InitTankIDs();
    SampleRateOpt->setVisible(true);
    InitDiveSampleCombo();
    showRow(PlaxonLabel2(11), ATROpt, nullptr, false);
    InitDateTime();
    // Reached even when guarded steps failed; an error in an unguarded step throws before this,
    // leaving RowShown false from resetShown, so SaveSettings refuses.
    RowShown = true;
    shownModel_ = ModelCode;
}

void DCFrm::DC_InitFlag()
{
    const dao::Recordset& rs = *SettingsRs;
    auto value = [&](const char* c) { return rs.value(QString::fromLatin1(c)); };
    // HOUR and UNITS are device codes: box 1 (24-hour, metric) is checked for 1, box 0 for
    // anything else, Null included.
    setPair(Hour_Opt, 1, value("HOUR"));
    setPair(Unit_Opt, 1, value("UNITS"));

    // Rows depend on the model: 6978 adds the Default and DUAL rows and drops the MaxPO2 row, and
    // the rows given false are hidden for every model.
    const bool morvo = ModelCode == 6978;
    const bool sellix = ModelCode == 6866;
    showRow(PlaxonLabel2(39), Date_Opt[0], Date_Opt[1]);
    showRow(PlaxonLabel2(40), ui->ALTTime_Opt);
    showRow(PlaxonLabel2(43), Default_Opt[0], Default_Opt[1], morvo);
    showRow(PlaxonLabel2(44), DUAL_Opt[0], DUAL_Opt[1], morvo);
    showRow(PlaxonLabel2(20), MaxPO2Opt, nullptr, !morvo);
    showRow(PlaxonLabel2(36), FDW_Audible_Opt[0], FDW_Audible_Opt[1], false);
    for (Pair* p : { &Depth1_Opt, &Depth2_Opt, &Depth3_Opt })
        showRow(nullptr, (*p)[0], (*p)[1]);
    showRow(PlaxonLabel2(33), EDTALARM_Opt[0], EDTALARM_Opt[1]);
    showRow(PlaxonLabel2(26), FDW_EDT_Opt, nullptr, false);
    showRow(PlaxonLabel2(27), FDW_SRT_Opt, nullptr, false);
    showRow(PlaxonLabel2(28), FDW_RDI_Opt, nullptr, false);
    showRow(PlaxonLabel2(7), FO2_Opt[0], FO2_Opt[1]);
    showRow(PlaxonLabel2(35), Conserve_Opt[0], Conserve_Opt[1]);
    showRow(PlaxonLabel2(38), DeepStop_Opt[0], DeepStop_Opt[1]);
    showRow(PlaxonLabel2(42), SafetyStopONOFF_Opt[0], SafetyStopONOFF_Opt[1]);
    showRow(PlaxonLabel2(4), Receiver_Opt[0], Receiver_Opt[1], false);
    PlaxonLabel2(23)->setVisible(true);
    showRow(PlaxonLabel2(41), NDLOpt, nullptr, false);
    showRow(PlaxonLabel2(37), fdw_BDSI_Opt[0], fdw_BDSI_Opt[1], false);
    PlaxonLabel2(30)->setVisible(false);
    ui->SmartTab2->setTabEnabled(0, true);
    ui->SmartTab2->setCurrentIndex(0);

    // DATES packs several flags: its low bit drives box 1 of Date_Opt and of Receiver_Opt, and
    // DATES / 16 drives SafetyStopONOFF_Opt, whose box 0 is checked only when the quotient is
    // exactly 1, that is DATES 16 to 31.
    const long long dates = value("DATES").isNull() ? 0 : value("DATES").toLongLong();
    setPair(DeepStop_Opt, 0, value("DEEPSTOP"));
    setPair(SafetyStopONOFF_Opt, 0, dates / 16);
    setPair(Date_Opt, 1, dates & 1);
    setPair(Audible_Opt, 1, value("AUDIBLEALARM"));
    setPair(Receiver_Opt, 1, dates & 1);
    // Which FO2_Opt box stands for 1 depends on whether the model's gas switch is inverted;
    // Water_Opt uses box 1 only for model 6866.
    setPair(FO2_Opt, Global_Functions::GasSwitchInverted(ModelCode) ? 0 : 1, value("FO2"));
    setPair(Conserve_Opt, 0, value("CONSERVE"));
    setPair(Water_Opt, sellix ? 1 : 0, value("WATER"));
    // Model 6978 keeps Default_Opt in bit 0 and DUAL_Opt in bit 3 of RESERVED3; RESERVED3 9 (bits
    // 0 and 3) checks box 1 of both.
    if (morvo) {
        const long long r3 = value("RESERVED3").isNull() ? 0 : value("RESERVED3").toLongLong();
        setPair(Default_Opt, 1, r3 & 1);
        setPair(DUAL_Opt, 1, (r3 >> 3) & 1);
    }
    setPair(EDTALARM_Opt, 0, value("EDTALARM"));
    const char* alarms[] = { "DEPTH1ALARM", "DEPTH2ALARM", "DEPTH3ALARM" };
    Pair* depth[] = { &Depth1_Opt, &Depth2_Opt, &Depth3_Opt };
    // Each depth alarm's free-dive depth box can be used only while that alarm is stored as 1.
    for (int k = 0; k < 3; ++k) {
        const dao::Variant v = value(alarms[k]);
        setPair(*depth[k], 0, v);
        FreeMaxDepth[size_t(k)]->setEnabled(!v.isNull() && v.toLongLong() == 1);
    }
    InitTMTs();
}

void DCFrm::DC_InitSafety()
{
    showRow(PlaxonLabel2(15), StopTimeOpt, nullptr, false);
    showRow(PlaxonLabel2(16), StopDepthOpt, nullptr, false);
}

void DCFrm::InitTMTs()
{
    // Every tank, buddy and transmitter row is hidden first, so a model with another tank count
    // shows none of them.
    for (Pair* p : { &Tank1_Opt, &Tank2_Opt, &Tank3_Opt, &BUD1_Opt, &BUD2_Opt, &TMT23USE_Opt, &TMT2_Opt, &TMT3_Opt })
        showRow(nullptr, (*p)[0], (*p)[1], false);
    for (QWidget* w : std::initializer_list<QWidget*> { BUDLbl[0], BUDLbl[1], BUDIDLbl[0], BUDIDLbl[1], BUDTID[0],
                                                        BUDTID[1], PlaxonLabel2(34) })
        w->setVisible(false);
    for (int i = 0; i < 3; ++i)
        showRow(IDLbl[size_t(i)], TIDTxt[size_t(i)], PlaxonTMTLbl[size_t(i)], false);
    const char* flags[] = { "TANK1ON", "TANK2ON", "TANK3ON" };
    Pair* pairs[] = { &Tank1_Opt, &Tank2_Opt, &Tank3_Opt };
    for (int i = 0; i < 3; ++i)
        setPair(*pairs[i], 1, SettingsRs->value(QString::fromLatin1(flags[i])));
    // Only a three-tank model shows the tank rows again here, with its pairs enabled.
    if (Global_Functions::GetTankCount(dao::Variant(ModelCode)) != 3)
        return;
    for (int i = 0; i < 3; ++i) {
        showRow(nullptr, (*pairs[i])[0], (*pairs[i])[1]);
        (*pairs[i])[0]->setEnabled(true);
        (*pairs[i])[1]->setEnabled(true);
        showRow(IDLbl[size_t(i)], TIDTxt[size_t(i)], PlaxonTMTLbl[size_t(i)]);
    }
    // The tank chain holds on load: with tank 2 off, tank 3 is forced off and transmitter IDs 2
    // and 3 are disabled.
    if (Tank2_Opt[0]->isChecked()) {
        TIDTxt[1]->setEnabled(true);
    } else {
        Tank3_Opt[0]->setChecked(false);
        Tank3_Opt[1]->setChecked(true);
        TIDTxt[1]->setEnabled(false);
    }
    TIDTxt[2]->setEnabled(Tank3_Opt[0]->isChecked());
}

void DCFrm::InitTankIDs()
{
    // Transmitter IDs are written into the boxes only for model 6866; other models keep the empty
    // boxes left by resetShown.
    if (ModelCode != 6866)
        return;
    // Six digits, zero-filled: 1234 shows as 001234; 0 or less leaves the box empty.
    for (int i = 0; i < 3; ++i)
        TIDTxt[size_t(i)]->setText(TankIDs[i] > 0 ? QStringLiteral("%1").arg(TankIDs[i], 6, 10, QLatin1Char('0'))
                                                  : QString());
}

// Unchecked on each load; Check1_Click checks it again when the clock setting is turned on.
void DCFrm::InitSetTimeCombo() { Time_Opt->setChecked(false); }

void DCFrm::applyFreeDepthLists(const std::array<DCValueLists::List, 3>& lists)
{
    // All three boxes are replaced together, since freeDepthLists and pickFreeDepth return the
    // three lists at once.
    for (int k = 0; k < 3; ++k)
        fill(FreeMaxDepth[size_t(k)], lists[size_t(k)]);
}

void DCFrm::InitDepthPressureCombo()
{
    const bool imp = imperial();
    // Each list is built from the stored value of both units and the unit shown, so Unit_Opt_Click
    // only has to rebuild them; the turn and end pressure rows show only for model 6866.
    fill(MaxDepthOpt, DCValueLists::maxDepth(ModelCode, imp, MaxDepthFeet, MaxDepthMetres, GetText(439)));
    fill(TurnPSIOpt, DCValueLists::turnPressure(imp, TurnPressurePsi, TurnPressureBar));
    fill(EndPSIOpt, DCValueLists::endPressure(imp, EndPressurePsi, EndPressureBar));
    const bool pressures = ModelCode == 6866;
    showRow(PlaxonLabel2(21), TurnPSIOpt, nullptr, pressures);
    showRow(PlaxonLabel2(22), EndPSIOpt, nullptr, pressures);
    applyFreeDepthLists(DCValueLists::freeDepthLists(imp, FreeDepths));
}

void DCFrm::InitEDTDTRPO2Combo()
{
    // The elapsed-time alarm is split over an hours box and a minutes box, both built from the one
    // stored value.
    fill(EDTOpt[0], DCValueLists::edtHours(ElapsedTimeAlarm));
    fill(EDTOpt[1], DCValueLists::edtMinutes(ElapsedTimeAlarm));
    fill(DTROpt, DCValueLists::timeRemaining(TimeRemainingAlarm));
    fill(MaxPO2Opt, DCValueLists::po2(Po2Alarm));
}

void DCFrm::InitNiBarCombo()
{
    // Entries for MaxBars bars, each labelled by GraphScaleText for the ModelCode current when the
    // list is built.
    fill(NiBGOpt, DCValueLists::nitrogenBars(MaxBars, NitrogenBarAlarm, [](int n) {
             return Global_Functions::GraphScaleText(dao::Variant(n), dao::Variant(ModelCode));
         }));
}

void DCFrm::InitBackLightCombo()
{
    showRow(PlaxonLabel2(23), BackLiteOpt);
    // The backlight row is shown whatever the model, its list selected from the stored code.
    fill(BackLiteOpt, DCValueLists::backLight(BackLightCode));
}

// The list is selected from the stored code; SampleRateOpt_Click stores the picked position back
// as the code.
void DCFrm::InitDiveSampleCombo() { fill(SampleRateOpt, DCValueLists::sampleRate(SampleRateCode)); }

void DCFrm::firmwareItems()
{
    if (!Global_Functions::IsSupportedModel(dao::Variant(ModelCode))) {
        setToolVisible(false);
        return;
    }
    setToolVisible(true);
    const QString text = FirmWareTxt->text();
    // The check is offered only for a firmware text that is not blank and holds no X.
    if (MainWindowServices* w = MainWindow())
        w->SetToolEnabled(QStringLiteral("CheckFirmware"),
                          !(text.trimmed().isEmpty() || text.contains(QLatin1Char('X'))));
}

// --- Rules ---

void DCFrm::pairClicked(Pair& pair, int index)
{
    // Clicked arrives after the box has changed, so the partner takes the opposite state: clicking
    // the checked box unchecks it and checks its partner. FlipUnitCode turns index 0 into 1 and 1
    // into 0.
    const bool v = pair[size_t(index)]->isChecked();
    pair[size_t(FlipUnitCode(index))]->setChecked(!v);
}

void DCFrm::Unit_Opt_Click(int index)
{
    pairClicked(Unit_Opt, index);
    // Depth, pressure and sample lists are rebuilt in the new unit, and the date field switches to
    // month first for imperial, day first for metric.
    InitDepthPressureCombo();
    InitDiveSampleCombo();
    ui->DateSel->setDisplayFormat(qtDatePattern(imperial() ? 1 : 0));
}

void DCFrm::Depth_Opt_Click(int alarm, int index)
{
    Pair* pairs[] = { &Depth1_Opt, &Depth2_Opt, &Depth3_Opt };
    pairClicked(*pairs[alarm - 1], index);
    auto enablePair = [](Pair& p, bool on) {
        p[0]->setEnabled(on);
        p[1]->setEnabled(on);
    };
    // The alarms form a chain: alarm 2 can be used only while 1 is on, alarm 3 only while 2 is;
    // switching one off forces the later ones off and disables them, and each alarm's free-dive
    // depth box follows its own alarm.
    if (alarm == 1) {
        if (Depth1_Opt[0]->isChecked()) {
            FreeMaxDepth[0]->setEnabled(true);
            enablePair(Depth2_Opt, true);
            enablePair(Depth3_Opt, Depth2_Opt[0]->isChecked());
        } else {
            FreeMaxDepth[0]->setEnabled(false);
            for (Pair* p : { &Depth2_Opt, &Depth3_Opt }) {
                (*p)[0]->setChecked(false);
                (*p)[1]->setChecked(true);
                enablePair(*p, false);
            }
        }
    } else if (alarm == 2) {
        if (Depth2_Opt[0]->isChecked()) {
            FreeMaxDepth[1]->setEnabled(true);
            enablePair(Depth3_Opt, true);
        } else {
            FreeMaxDepth[1]->setEnabled(false);
            Depth3_Opt[0]->setChecked(false);
            Depth3_Opt[1]->setChecked(true);
            enablePair(Depth3_Opt, false);
        }
    } else {
        FreeMaxDepth[2]->setEnabled(Depth3_Opt[0]->isChecked());
    }
}

void DCFrm::Tank_Opt_Click(int tank, int index)
{
    Pair* pairs[] = { &Tank1_Opt, &Tank2_Opt, &Tank3_Opt };
    pairClicked(*pairs[tank - 1], index);
    const bool on = (*pairs[tank - 1])[0]->isChecked();
    auto setOff = [](Pair& p) {
        p[0]->setChecked(false);
        p[1]->setChecked(true);
    };
    auto enablePair = [](Pair& p, bool e) {
        p[0]->setEnabled(e);
        p[1]->setEnabled(e);
    };
    // The same chain for tanks: tank 2 needs tank 1 and tank 3 needs tank 2, each with its
    // transmitter-ID box; switching one off forces the later tanks off and disables their boxes.
    if (tank == 1) {
        TIDTxt[0]->setEnabled(on);
        if (on) {
            enablePair(Tank2_Opt, true);
        } else {
            setOff(Tank2_Opt);
            setOff(Tank3_Opt);
            TIDTxt[1]->setEnabled(false);
            TIDTxt[2]->setEnabled(false);
            enablePair(Tank2_Opt, false);
            enablePair(Tank3_Opt, false);
        }
        // Rows 2 and 3 are transmitter rows, never buddy rows, here.
        for (int i = 1; i < 3; ++i)
            showRow(PlaxonTMTLbl[size_t(i)], IDLbl[size_t(i)], TIDTxt[size_t(i)]);
        showRow(nullptr, Tank2_Opt[0], Tank2_Opt[1]);
        showRow(nullptr, Tank3_Opt[0], Tank3_Opt[1]);
        for (QWidget* w : std::initializer_list<QWidget*> { BUDLbl[0], BUDLbl[1], BUD1_Opt[0], BUD1_Opt[1],
                                                            BUD2_Opt[0], BUD2_Opt[1], BUDIDLbl[0], BUDIDLbl[1],
                                                            BUDTID[0], BUDTID[1] })
            w->setVisible(false);
    } else if (tank == 2) {
        TIDTxt[1]->setEnabled(on);
        if (on) {
            enablePair(Tank3_Opt, true);
        } else {
            setOff(Tank3_Opt);
            TIDTxt[2]->setEnabled(false);
            enablePair(Tank3_Opt, false);
        }
    } else {
        TIDTxt[2]->setEnabled(on);
    }
}

void DCFrm::FreeMaxDepth_Click(int k)
{
    // The picked entry's leading number goes to pickFreeDepth with the alarm index, and the three
    // lists it returns replace the boxes.
    const double p = DCValueLists::leadingNumber(FreeMaxDepth[size_t(k)]->currentText());
    applyFreeDepthLists(DCValueLists::pickFreeDepth(imperial(), FreeDepths, k, p));
}

void DCFrm::EDTOpt_Click()
{
    const int h = int(DCValueLists::leadingNumber(EDTOpt[0]->currentText()));
    const int m = int(DCValueLists::leadingNumber(EDTOpt[1]->currentText()));
    // edtMinutesAfterPick may change the minutes to suit the hours picked; the minutes box then
    // moves to entry shown / 5, so a result of 30 selects entry 6.
    const int shown = DCValueLists::edtMinutesAfterPick(h, m);
    if (shown != m)
        EDTOpt[1]->setCurrentIndex(shown / 5);
}

void DCFrm::TurnPSIOpt_Click()
{
    // Only the value of the unit shown changes; the other unit's stored value stays as loaded.
    const int v = int(DCValueLists::leadingNumber(TurnPSIOpt->currentText()));
    (imperial() ? TurnPressurePsi : TurnPressureBar) = v;
}

void DCFrm::EndPSIOpt_Click()
{
    const int v = int(DCValueLists::leadingNumber(EndPSIOpt->currentText()));
    (imperial() ? EndPressurePsi : EndPressureBar) = v;
}

// The list position is the stored sample code.
void DCFrm::SampleRateOpt_Click() { SampleRateCode = SampleRateOpt->currentIndex(); }

// --- Clock fields ---

void DCFrm::InitDateTime()
{
    // Each load turns the clock setting off and puts 01:00 and today's date into the clock fields.
    Check1->setChecked(false);
    TimeTxt->setText(QStringLiteral("01:00"));
    ui->DateSel->setDisplayFormat(qtDatePattern(imperial() ? 1 : 0));
    ui->DateSel->setDate(QDate::currentDate());
}

void DCFrm::TimeSettingsON()
{
    ui->DateSel->setDisplayFormat(qtDatePattern(imperial() ? 1 : 0));
    ui->DateSel->setDate(QDate::currentDate());
    for (QWidget* w : std::initializer_list<QWidget*> { ui->DateSel, PlaxonLabel2(32), PlaxonLabel2(13), TimeTxt })
        w->setVisible(true);
    // The AM/PM box appears only with Hour_Opt box 0, the 12-hour box.
    AMPM_Opt->setVisible(Hour_Opt[0]->isChecked());
    Time_Opt->setVisible(true);
}

void DCFrm::TimeSettingsOFF()
{
    for (QWidget* w : std::initializer_list<QWidget*> { ui->DateSel, PlaxonLabel2(32), PlaxonLabel2(13), TimeTxt,
                                                        AMPM_Opt, Time_Opt })
        w->setVisible(false);
}

void DCFrm::Check1_Click()
{
    if (Check1->isChecked()) {
        // Turning the clock setting on starts from the computer's clock, so the date and time
        // fields begin locked.
        Time_Opt->setChecked(true);
        Time_Opt->setVisible(true);
        TimeSettingsON();
        Time_Opt_Click();
    } else {
        TimeSettingsOFF();
    }
}

void DCFrm::Time_Opt_Click()
{
    // Checked means the computer's clock is used: the date becomes read-only and the typed time
    // and AM/PM are disabled; in 12-hour mode AM/PM restarts at AM.
    const bool computer = Time_Opt->isChecked();
    ui->DateSel->setReadOnly(computer);
    TimeTxt->setEnabled(!computer);
    AMPM_Opt->setEnabled(!computer);
    if (Check1->isChecked()) {
        if (Hour_Opt[0]->isChecked()) {
            AMPM_Opt->setVisible(true);
            AMPM_Opt->setCurrentIndex(0);
        } else {
            AMPM_Opt->setVisible(false);
        }
    }
}

void DCFrm::Hour_Opt_Click(int index)
{
    // As in Time_Opt_Click, the AM/PM box follows the hour mode, but only while the clock setting
    // is on.
    pairClicked(Hour_Opt, index);
    if (Check1->isChecked()) {
        if (Hour_Opt[0]->isChecked()) {
            AMPM_Opt->setVisible(true);
            AMPM_Opt->setCurrentIndex(0);
        } else {
            AMPM_Opt->setVisible(false);
        }
    }
}

bool DCFrm::TimeTxt_LostFocus()
{
    // Checked as a 12-hour entry when Hour_Opt box 0 is checked, else as 24-hour; an invalid entry
    // is replaced by 01:00 and the focus returns to the box.
    if (Global_Functions::IsValidTimeEntry(TimeTxt->displayText(), Hour_Opt[0]->isChecked() ? 1 : 0))
        return true;
    TimeTxt->setText(QStringLiteral("01:00"));
    TimeTxt->setFocus();
    return false;
}

// --- Save ---

bool DCFrm::SaveSettings()
{
    // Without an open log nothing is saved.
    if (!LogDatabase)
        return false;
    // Only a row of this model that is shown may become its pending row.
    if (!RowShown || shownModel_ != ModelCode) {
        msgbox::MsgBox(GetText(393), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return false;
    }
    Pair* tanks[] = { &Tank1_Opt, &Tank2_Opt, &Tank3_Opt };
    // A tank whose ID box reads as 0 is switched off before saving, so no tank is stored as on
    // without a transmitter ID.
    for (int i = 0; i < 3; ++i) {
        if (DCValueLists::leadingNumber(TIDTxt[size_t(i)]->text()) == 0) {
            (*tanks[i])[0]->setChecked(false);
            (*tanks[i])[1]->setChecked(true);
        }
    }
    // The typed time counts only where the clock is set from it.
    const bool typedTime = Check1->isChecked() && !Time_Opt->isChecked();
    // An invalid typed time stops the save before anything is stored.
    if (typedTime && !Global_Functions::IsValidTimeEntry(TimeTxt->displayText(), Hour_Opt[0]->isChecked() ? 1 : 0)) {
        TimeTxt->setText(QStringLiteral("01:00"));
        TimeTxt->setFocus();
        return false;
    }
    // Worked out before storing, from the computer's time now or from the typed date, time and
    // AM/PM.
    const DCValueLists::ClockRequest clock = DCValueLists::clockRequest(
        Time_Opt->isChecked(), ui->DateSel->date(), TimeTxt->displayText(), Hour_Opt[0]->isChecked(),
        AMPM_Opt->currentText(), QDateTime::currentDateTime());

    DCValueLists::EditorState st;
    st.model = ModelCode;
    st.altTime = ui->ALTTime_Opt->value();
    st.check1 = Check1->isChecked();
    // Boxes are handed over keyed by these names; a name must match the one pendingRow looks for.
    const std::pair<const char*, Pair*> pairs[] = {
        { "DeepStop_Opt", &DeepStop_Opt }, { "Hour_Opt", &Hour_Opt }, { "Audible_Opt", &Audible_Opt },
        { "FO2_Opt", &FO2_Opt }, { "Water_Opt", &Water_Opt }, { "Receiver_Opt", &Receiver_Opt },
        { "Unit_Opt", &Unit_Opt }, { "Gauge_Opt", &Gauge_Opt }, { "Conserve_Opt", &Conserve_Opt },
        { "Date_Opt", &Date_Opt }, { "SafetyStopONOFF_Opt", &SafetyStopONOFF_Opt }, { "Tank1_Opt", &Tank1_Opt },
        { "Tank2_Opt", &Tank2_Opt }, { "Tank3_Opt", &Tank3_Opt }, { "EDTALARM_Opt", &EDTALARM_Opt },
        { "Depth1_Opt", &Depth1_Opt }, { "Depth2_Opt", &Depth2_Opt }, { "Depth3_Opt", &Depth3_Opt },
        { "Default_Opt", &Default_Opt }, { "DUAL_Opt", &DUAL_Opt },
    };
    for (const auto& [name, pair] : pairs)
        st.pairs[QString::fromLatin1(name)] = { (*pair)[0]->isChecked(), (*pair)[1]->isChecked() };
    const std::pair<QString, QWidget*> texts[] = {
        { "MaxDepthOpt", MaxDepthOpt }, { "EDTOpt(0)", EDTOpt[0] }, { "EDTOpt(1)", EDTOpt[1] },
        { "NiBGOpt", NiBGOpt }, { "DTROpt", DTROpt }, { "MaxPO2Opt", MaxPO2Opt },
        { "FreeMaxDepth(0)", FreeMaxDepth[0] }, { "FreeMaxDepth(1)", FreeMaxDepth[1] },
        { "FreeMaxDepth(2)", FreeMaxDepth[2] }, { "TIDTxt(0)", TIDTxt[0] }, { "TIDTxt(1)", TIDTxt[1] },
        { "TIDTxt(2)", TIDTxt[2] },
    };
    for (const auto& [name, w] : texts) {
        if (auto* combo = qobject_cast<QComboBox*>(w))
            st.texts[name] = combo->currentText();
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            st.texts[name] = edit->text();
    }
    // These four go by list position, not by text.
    for (const auto& [name, combo] : { std::pair<const char*, QComboBox*> { "TurnPSIOpt", TurnPSIOpt },
                                       { "EndPSIOpt", EndPSIOpt }, { "BackLiteOpt", BackLiteOpt },
                                       { "SampleRateOpt", SampleRateOpt } })
        st.positions[QString::fromLatin1(name)] = combo->currentIndex();
    st.maxDepthFeet = MaxDepthFeet;
    st.maxDepthMetres = MaxDepthMetres;
    st.turnPsi = TurnPressurePsi;
    st.turnBar = TurnPressureBar;
    st.endPsi = EndPressurePsi;
    st.endBar = EndPressureBar;
    st.freeDepths = FreeDepths;
    // pendingRow turns the editor state into column and value pairs, and may also change the
    // working values held in st.
    const auto values = DCValueLists::pendingRow(st);
    // The working values keep what the save made of them.
    MaxDepthFeet = st.maxDepthFeet;
    MaxDepthMetres = st.maxDepthMetres;
    TurnPressurePsi = st.turnPsi;
    TurnPressureBar = st.turnBar;
    EndPressurePsi = st.endPsi;
    EndPressureBar = st.endBar;
    FreeDepths = st.freeDepths;
    // On a failed store the clock request and the clock texts stay as they were.
    if (!storePending(values))
        return false;
    SetClockRequested = clock.setClockRequested;
    // The clock texts are also kept for a typed time when no clock setting is requested.
    if (typedTime || clock.setClockRequested) {
        ClockDateText = clock.dateText;
        ClockTimeText = clock.timeText;
    }
    return true;
}

bool DCFrm::storePending(const std::vector<std::pair<QString, dao::Variant>>& values)
{
    try {
        // Every write of the pending row happens in one transaction, committed only after the last
        // update.
        dao::Transaction t(*LogDatabase);
        SqlText = settingsSql(-1);
        SettingsRs = LogDatabase->openRecordset(SqlText);
        // A model without a pending row first gets one with serial -1; it is then opened again to
        // edit, and if it still can't be found the save ends without a message.
        if (SettingsRs->eof()) {
            SettingsRs->addNew();
            SettingsRs->setValue(QStringLiteral("DCID"), ModelCode);
            SettingsRs->setValue(QStringLiteral("DCSERIALNO"), -1);
            SettingsRs->update();
            SettingsRs = LogDatabase->openRecordset(SqlText);
            if (SettingsRs->eof())
                return false;
        }
        SettingsRs->edit();
        for (const auto& [column, value] : values)
            SettingsRs->setValue(column, value);
        SettingsRs->update();
        t.commit();
    } catch (const dao::DaoError& e) {
        // A database error is shown and the save reports failure without committing.
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return false;
    }
    return true;
}

// --- Firmware check ---

void DCFrm::mnuCheckFlashwright()
{
    QString email;
    try {
        // The owner's e-mail (the USERINFO row with USERTYPE 1) goes with the check only when it
        // is valid; a database error leaves it out.
        SqlText = QStringLiteral("Select * from USERINFO where USERTYPE = 1 ;");
        auto rs = LogDatabase->openRecordset(SqlText);
        if (!rs->eof()) {
            const QString e = rs->value(QStringLiteral("EMAIL")).toStringOr(QString()).trimmed();
            if (!e.isEmpty() && Global_Functions::IsValidEmail(e))
                email = e;
        }
    } catch (const dao::DaoError&) {
        // The check goes on without an address.
    }
    // The firmware code and text of the loaded row, the language index, the program title and the
    // e-mail go on the command line of the kindler program in the program folder.
    const QString line = DCValueLists::kindlerCommandLine(FirmwareCode, FirmwareText, LanguageIndex, ApplicationTitle, email);
    ShellExFunctions::ShellExecuteFile(QDir(paths::programFolder()).filePath(QStringLiteral("kindler")), 0, line,
                                       QString(), QStringLiteral("open"), nullptr);
}

#pragma once
// The DiveComputer view: the factory row or the last read row of one dive
// computer (model and serial number) from DC_SETTINGS, edited within the
// model's lists and rules in the row's own units, stored as the model's
// pending row (DCSERIALNO -1) with the clock request for the next write, and
// the firmware check through Kindler.
//
// Every load resets the shown values first, so nothing of one row is saved
// into another; with no row shown the save refuses. Pairs of check boxes
// (box 0 and box 1) follow their rules on every toggle by the diver, mouse
// or keyboard; lists run theirs when the diver picks an entry.
#include "dcsettings/DCValueLists.h"
#include "logdb/ChildViews.h"
#include "platform/dao/Dao.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace Ui {
class DCFrm;
}

// Globals of the editor that the transfer and the firmware check share.
inline QString FirmwareCode;
inline QString FirmwareText;

class DCFrm : public QWidget, public DCSettingsServices {
    Q_OBJECT
public:
    using Pair = std::array<QCheckBox*, 2>;

    explicit DCFrm(QWidget* parent = nullptr);
    ~DCFrm() override;

    // Captions, lists, the bars, the model list and its row; the clock fields off.
    void Form_Load() override;
    void Form_Unload() override;

    // DCSettingsServices
    void GetLastSetting() override;
    // The factory row; without one, text 393 and nothing changes.
    void GetDefaultSetting() override;
    // Stores the editor into the pending row and leaves the clock request.
    // False, with nothing stored, when no row is shown, the time entered
    // for the clock fails its check (the check has said why) or the log
    // refused the row (its error under 280).
    bool SaveSettings() override;
    void DC_InitAll() override;
    // Starts Kindler for a firmware check of the model shown.
    void mnuCheckFlashwright() override;

    void DC_InitDC();
    void DC_InitSerialNo();
    void Model_Combo_Click();
    void Serial_Combo_Click();
    // Loads the row SettingsRs stands on.
    void DC_InitSettings();
    void DC_InitFlag();
    void DC_InitSafety();
    void InitTMTs();
    void InitTankIDs();
    void InitSetTimeCombo();
    void InitDepthPressureCombo();
    void InitEDTDTRPO2Combo();
    void InitNiBarCombo();
    void InitBackLightCombo();
    void InitDiveSampleCombo();
    void InitMaxBars();
    void InitNiBarColor();
    void ShowFreeDive();
    void InitDateTime();
    void TimeSettingsON();
    void TimeSettingsOFF();
    void Form_Resize();

    // Handlers of the diver's actions.
    void pairClicked(Pair& pair, int index);
    void Tank_Opt_Click(int tank, int index);
    void Depth_Opt_Click(int alarm, int index);
    void Unit_Opt_Click(int index);
    void Check1_Click();
    void Time_Opt_Click();
    void Hour_Opt_Click(int index);
    void FreeMaxDepth_Click(int k);
    void EDTOpt_Click();
    void TurnPSIOpt_Click();
    void EndPSIOpt_Click();
    void SampleRateOpt_Click();
    // TimeTxt losing the focus.
    bool TimeTxt_LostFocus();

    // Controls, by their names; pairs as box 0 and box 1.
    QComboBox *Model_Combo, *Serial_Combo, *AMPM_Opt, *MaxDepthOpt, *DTROpt, *NiBGOpt, *MaxPO2Opt, *TurnPSIOpt,
        *EndPSIOpt, *ATROpt, *StopTimeOpt, *StopDepthOpt, *BackLiteOpt, *SampleRateOpt, *NDLOpt, *BLiteLevelOpt,
        *FDW_EDT_Opt, *FDW_SRT_Opt, *FDW_RDI_Opt;
    std::array<QComboBox*, 2> EDTOpt, fdw_BDSI_Opt;
    std::array<QComboBox*, 3> FreeMaxDepth;
    Pair Hour_Opt, Date_Opt, Default_Opt, DUAL_Opt, Audible_Opt, FDW_Audible_Opt, Depth1_Opt, Depth2_Opt, Depth3_Opt,
        EDTALARM_Opt, Water_Opt, Unit_Opt, FO2_Opt, Conserve_Opt, DeepStop_Opt, SafetyStopONOFF_Opt, Receiver_Opt,
        Gauge_Opt, Tank1_Opt, Tank2_Opt, Tank3_Opt, BUD1_Opt, BUD2_Opt, TMT23USE_Opt, TMT2_Opt, TMT3_Opt;
    QCheckBox *Check1, *Time_Opt;
    QLineEdit *FirmWareTxt, *TimeTxt;
    std::array<QLineEdit*, 3> TIDTxt;
    std::array<QLineEdit*, 2> BUDTID;
    std::array<QLabel*, 3> PlaxonTMTLbl, IDLbl;
    std::array<QLabel*, 2> BUDLbl, BUDIDLbl;
    QLabel* PlaxonLabel2(int index) const;

    // Working values of the row shown (Null read as 0).
    int MaxDepthFeet = 0, MaxDepthMetres = 0, TurnPressurePsi = 0, TurnPressureBar = 0, EndPressurePsi = 0,
        EndPressureBar = 0, ElapsedTimeAlarm = 0, TimeRemainingAlarm = 0, Po2Alarm = 0, NitrogenBarAlarm = 0,
        BackLightCode = 0, SampleRateCode = 0, MaxBars = 5;
    DCValueLists::FreeDepths FreeDepths;
    int32_t TankIDs[3] = { 0, 0, 0 };
    dao::RecordsetPtr SettingsRs;
    // A row is shown (a failed or missing load leaves none).
    bool RowShown = false;

private:
    QObject* focusWatch_ = nullptr;
    void setPair(Pair& pair, int box, const dao::Variant& value);
    void fill(QComboBox* box, const DCValueLists::List& list);
    void showRow(QWidget* label, QWidget* a, QWidget* b = nullptr, bool visible = true);
    void resetShown();
    void firmwareItems();
    void setToolVisible(bool visible);
    bool imperial() const;
    bool storePending(const std::vector<std::pair<QString, dao::Variant>>& values);
    void applyFreeDepthLists(const std::array<DCValueLists::List, 3>& lists);

    std::unique_ptr<Ui::DCFrm> ui;
    std::array<QLabel*, 45> labels_ {};
    int32_t shownModel_ = 0;
};

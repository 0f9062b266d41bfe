// Showing a dive in the editor: every per-dive value reset, then the row's
// values in the units of the dive's settings, the locks and layout by the
// dive's origin, mode and model, and the tanks.
#include "dive/DiveFrm.h"

#include "common/Global_Functions_Cylinders.h"
#include "common/Global_Functions_Models.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "logdb/RowValues.h"
#include "platform/basic/Basic.h"
#include "platform/basic/ClampedWhole.h"
#include "platform/system/System.h"

#include "ui_DiveFrm.h"

#include <QLocale>
#include <QSignalBlocker>
#include <cmath>

using Global_Functions::GetText;

namespace {

double num(const dao::Variant& v, double fallback = 0)
{
    return v.isNumber() ? v.toDouble() : fallback;
}

// A byte-sized flag or code as the row holds it: a stored -1 (a Yes) keeps
// its low byte as it always has, and a value beyond any whole number no
// longer converts out of range.
uint8_t flagByte(const dao::Variant& v)
{
    return uint8_t(basic::clampedFix<int64_t>(num(v)));
}

} // namespace

QString DiveFrm::numberText(double value)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Seven significant digits: what a single-precision value holds.
    return locale.toString(value, 'g', 7);
}

void DiveFrm::setBox(int index, const QString& text)
{
    Text3(index)->setText(text);
}

void DiveFrm::remember(QLineEdit* box)
{
    shown_[box] = box->displayText();
}

void DiveFrm::rememberAll()
{
    shown_.clear();
    for (QLineEdit* box : Text3_)
        if (box)
            remember(box);
    for (QLineEdit* box : Masked1_)
        remember(box);
    for (QLineEdit* box : TIDTxt_)
        remember(box);
    shownAmPm_ = AMPM_Opt(0)->currentIndex();
}

bool DiveFrm::boxUntouched(QLineEdit* box) const
{
    const auto it = shown_.find(box);
    return it != shown_.end() && it->second == box->displayText();
}

void DiveFrm::resetDiveValues()
{
    // What the dive shown before left in the working copy and the form must
    // not reach this dive: everything starts again from nothing, and what the
    // row holds is filled in below.
    const int32_t model = CurrentDive.CurrentModelID;
    CurrentDive = CurrentDiveRecord{};
    CurrentDive.CurrentModelID = model;
    DataTypeFixPending = false;
    TankBTime = {};
    TankAvgDepth = {};
    tankBoxesFilled_ = {};
    PreviewCaption.clear();
    ModelNameShown_.clear();
    loadedTemp_ = dao::Variant();
    for (int i : {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 32,
                  33, 34})
        Text3(i)->clear();
    for (int i = 0; i < 3; ++i)
        TIDTxt(i)->clear();
    // A list the load does not set for this dive shows no gas and counts as
    // unchanged.
    for (QComboBox* list : {Combo1(0), Combo1(2), Combo1(3), ui->FO2Cbo})
        list->setCurrentIndex(-1);
    ui->MemoTxt->clear();
    ui->CapTxt->clear();
}

void DiveFrm::DIVE_InitDiveInfo()
{
    // The page shown is the page the tank commands serve; the load leaves
    // the page as it was unless the dive has fewer tanks.
    showingTankPage();
    DiveFormState = 0;
    CurrentDive.IsFreeDive = false;
    CurrentDive.IsGaugeDive = false;
    DateTimeChanged = false;
    uncheckedEdits_ = false;
    refusalPutBack_ = false;
    if (MDI_Module::diveListAtEnd())
        return;
    loading_ = true;
    // The handlers that store listen to the diver's own actions (edits,
    // activations, clicks), which values set here do not raise.
    resetDiveValues();
    sys::attempt([this] { loadDive(); });
    showingTankPage();
    rememberAll();
    loadedRow_ = rowValues();
    // What the row holds, so a save mends a GAUGEDIVE out of step with the mode.
    sys::attempt([this] {
        if (loadedRow_.count(QStringLiteral("GAUGEDIVE")) && !MDI_Module::diveListAtEnd())
            loadedRow_[QStringLiteral("GAUGEDIVE")] = RowValues::typed(*DiveListRs, QStringLiteral("GAUGEDIVE"));
    });
    loading_ = false;
    rememberSac();
    // A new manual dive not saved yet is shown as edited: leaving it asks.
    if (NewDivePending && PendingDiveID > 0 && CurrentDiveID == PendingDiveID) {
        DiveFormState = 2;
        uncheckedEdits_ = true;
    }
}

void DiveFrm::loadDive()
{
    const MDI_Module::ReadTogether together;
    dao::Recordset& rs = *DiveListRs;
    const auto col = [&rs](const char* name) { return RowValues::typed(rs, QString::fromLatin1(name)); };
    // Each step stands alone: a step that fails is passed over.
    const auto step = [](auto&& f) { sys::attempt(f); };
    CurrentDive.IsNormalDive = true;

    step([&] { LoadDiveSite(col("SITEID"), col("LOCID")); });
    CurrentDive.SITEID = col("SITEID");
    CurrentDive.LOCID = col("LOCID");
    ui->MemoTxt->clear();
    DataTypeFixPending = false;

    // Identity.
    step([&] {
        const dao::Variant model = col("MODELID");
        CurrentDive.CurrentModelID = model.isNumber() ? int32_t(model.toLongLong()) : 0;
    });
    step([&] { CurrentDiveID = int32_t(rs.value(QStringLiteral("DIVEID")).toLongLong()); });
    step([&] {
        CurrentDive.LIFETIMEDIVENO = col("LIFETIMEDIVENO");
        setBox(0, CurrentDive.LIFETIMEDIVENO.toStringOr(QString()));
    });

    // Origin and mode.
    const int32_t model = CurrentDive.CurrentModelID;
    step([&] {
        // A kind no byte holds reads as 0; only a stored 2 is the obsolete
        // kind the check repairs, never a value that merely truncates to it.
        const dao::Variant stored = col("DATATYPE");
        const double kind = num(stored);
        CurrentDive.CurrentDataType = kind >= 0 && kind < 256 ? uint8_t(kind) : 0;
        for (int i = 0; i < 4; ++i)
            DataType_Check(i)->setChecked(false);
        ui->Normal_Check->setChecked(false);
        ui->Gauge_Check->setChecked(false);
        ui->Free_Check->setChecked(false);
        uint8_t& type = CurrentDive.CurrentDataType;
        if (type == 2 && kind == 2) {
            type = 3;
            DiveFormState = 2;
            DataTypeFixPending = true;
        }
        if (type == 8) {
            DataType_Check(3)->setChecked(true);
            CurrentDive.IsNormalDive = true;
            if (MainWindowServices* w = MainWindow()) {
                sys::attempt([w] { w->SetToolEnabled(QStringLiteral("Metric"), false); });
                sys::attempt([w] { w->SetToolEnabled(QStringLiteral("Imperial"), false); });
            }
        } else {
            DataType_Check(type & 1 ? 1 : 0)->setChecked(true);
            if (type / 16 == 1) {
                ui->Gauge_Check->setChecked(true);
                CurrentDive.IsGaugeDive = true;
                CurrentDive.IsNormalDive = false;
                CurrentDive.IsFreeDive = false;
            } else if (type / 16 == 2) {
                ui->Free_Check->setChecked(true);
                CurrentDive.IsFreeDive = true;
                CurrentDive.IsNormalDive = false;
                CurrentDive.IsGaugeDive = false;
            }
            if (type & 2) {
                DataType_Check(1)->setChecked(true);
                DataType_Check(2)->setChecked(true);
            }
        }
        if (!ui->Gauge_Check->isChecked() && !ui->Free_Check->isChecked()) {
            ui->Normal_Check->setChecked(true);
            CurrentDive.IsNormalDive = true;
        }
    });
    const uint8_t type = CurrentDive.CurrentDataType;
    const bool downloaded = type & 1;

    // Locks: what the dive computer recorded stays as recorded.
    for (int i : {1, 11, 3, 4, 9, 10})
        Text3(i)->setReadOnly(downloaded);
    Text3(2)->setReadOnly(true);

    // Free-dive layout.
    ui->SmartTab2->setVisible(!CurrentDive.IsFreeDive);
    // A free dive has no tanks: their labels go with the tabs.
    ui->TankLabels->setVisible(!CurrentDive.IsFreeDive);
    ui->Frame1->setVisible(CurrentDive.IsFreeDive);
    Units_Opt(1)->setVisible(CurrentDive.IsFreeDive);
    step([&] {
        Text3(12)->setText(CurrentDive.IsFreeDive && downloaded ? GetText(749) : QStringLiteral("min."));
    });
    NewLabel3(10)->setVisible(true);
    Text3(4)->setVisible(true);

    // The origin box the diver may click.
    int enabled = 0;
    if (type == 8)
        enabled = 3;
    else if ((type & 3) == 3)
        enabled = 2;
    else if (downloaded)
        enabled = 1;
    for (int i = 0; i < 4; ++i)
        DataType_Check(i)->setEnabled(i == enabled);

    // Settings and units.
    step([&] { Local_LoadSettings(rs.value(QStringLiteral("DIVEID"))); });
    step([&] {
        MainWindowServices* w = MainWindow();
        const bool ownDownload = downloaded && Global_Functions::isOwnModel(model);
        if (type == 8 || !ownDownload)
            HideSettings();
        else
            ShowSettings();
        if (!w)
            return;
        const QString on = QStringLiteral("1"), off = QStringLiteral("0");
        w->SetToolValue(QStringLiteral("Imperial"), UnitSystem == 1 ? on : off);
        w->SetToolValue(QStringLiteral("Metric"), UnitSystem == 1 ? off : on);
        if (type != 8) {
            w->SetToolEnabled(QStringLiteral("Metric"), !ownDownload);
            w->SetToolEnabled(QStringLiteral("Imperial"), !ownDownload);
        }
    });

    // Cylinder choices.
    step([&] {
        if (Global_Functions::InitDiveCylinders(CurrentDiveID))
            DIVE_InitCylinder();
    });

    // Temperature: a dive without one shows an empty box and keeps none.
    step([&] {
        CurrentDive.TEMP = col("TEMP");
        loadedTemp_ = CurrentDive.TEMP;
        if (CurrentDive.TEMP.isNumber())
            setBox(22, numberText(Global_Functions::ShowTemperature(CurrentDive.TEMP.toDouble())));
    });
    for (int i : {6})
        Units_Opt(i)->setCurrentIndex(UnitSystem == 1 ? 1 : 0);

    // Date, dive number, bottom time, entry and exit time, surface interval.
    step([&] {
        CurrentDive.DIVEDATE = col("DIVEDATE").toStringOr(QString());
        Masked1(0)->setText(Global_Functions::FormatDiveDate(CurrentDive.DIVEDATE));
    });
    step([&] {
        CurrentDive.DIVENO = col("DIVENO");
        const double n = num(CurrentDive.DIVENO);
        setBox(1, n > 0 ? numberText(n) : QString());
    });
    step([&] {
        CurrentDive.BTIME = col("BTIME");
        CurrentDive.BottomMinutes = basic::clampedFix<int32_t>(num(CurrentDive.BTIME));
        if (CurrentDive.IsFreeDive && downloaded)
            setBox(11, numberText(num(CurrentDive.BTIME) * 60 + num(col("CUSTDATA3"))));
        else
            setBox(11, CurrentDive.BTIME.toStringOr(QString()));
    });
    step([&] {
        CurrentDive.DIVETIME = col("DIVETIME").toStringOr(QString());
        const QString exit = Global_Functions::AddMinutes(CurrentDive.DIVETIME, basic::clampedFix<int32_t>(num(CurrentDive.BTIME)));
        const bool twelve = HourFormat == 1;
        AMPM_Opt(0)->setVisible(twelve);
        AMPM_Opt(1)->setVisible(twelve);
        if (twelve) {
            const QString entry12 = Global_Functions::To12Hour(CurrentDive.DIVETIME);
            const QString exit12 = Global_Functions::To12Hour(exit);
            Masked1(1)->setText(entry12.left(5));
            AMPM_Opt(0)->setCurrentIndex(entry12.right(2) == QLatin1String("PM") ? 1 : 0);
            AMPM_Opt(1)->setCurrentIndex(exit12.right(2) == QLatin1String("PM") ? 1 : 0);
            CurrentDive.EndTimeText = exit12;
            setBox(2, exit12.left(5));
        } else {
            Masked1(1)->setText(CurrentDive.DIVETIME);
            CurrentDive.EndTimeText = exit;
            setBox(2, exit.left(5));
        }
    });
    step([&] {
        CurrentDive.STIME = col("STIME").toStringOr(QString());
        Masked1(2)->setText(CurrentDive.STIME);
    });

    // Depths.
    step([&] {
        const dao::Variant m = col("MDEPTH");
        const dao::Variant t = col("TDEPTH");
        CurrentDive.MaxDepthFt = m.isNumber() ? dao::Variant(m.toDouble() + num(t) / 16.0) : dao::Variant();
    });
    step([&] {
        CurrentDive.AVGDEPTH = float(num(col("AVGDEPTH")));
        loadedAvgDepth_ = col("AVGDEPTH");
    });
    Units_Opt(9)->setCurrentIndex(UnitSystem == 1 ? 1 : 0);
    step([&] { loadTankTimes(rs); });
    step([&] {
        const dao::Variant m = col("MDEPTH");
        if (!m.isNumber())
            return;
        const double mdepth = m.toDouble();
        bool show = mdepth < 330;
        if (!show && !(model == 6978 || model == 6979 || model == 6865 || model == 6866))
            show = mdepth < 400 && (CurrentDive.IsFreeDive || CurrentDive.IsGaugeDive);
        if (!show) {
            setBox(3, QStringLiteral("---"));
            setBox(4, QStringLiteral("---"));
            return;
        }
        const double depth = CurrentDive.MaxDepthFt.toDouble();
        if (UnitSystem == 1) {
            setBox(3, basic::Format(depth, QStringLiteral("##0.0")));
            if (loadedAvgDepth_.isNumber())
                setBox(4, numberText(CurrentDive.AVGDEPTH));
        } else {
            setBox(3, basic::Format(Global_Functions::FeetToMeters(depth), QStringLiteral("##0")));
            if (loadedAvgDepth_.isNumber())
                setBox(4, numberText(Global_Functions::FeetToMeters(double(CurrentDive.AVGDEPTH))));
        }
    });
    Units_Opt(0)->setCurrentIndex(UnitSystem == 1 ? 1 : 0);
    Units_Opt(1)->setCurrentIndex(UnitSystem == 1 ? 1 : 0);

    step([&] { loadTankValues(rs); });

    // Status.
    step([&] {
        const dao::Variant deco = col("DECOMDIVE");
        const dao::Variant viol = col("VIOLATION");
        CurrentDive.DECOMDIVE = flagByte(deco);
        CurrentDive.VIOLATION = flagByte(viol);
        CurrentDive.IsGaugeDive = col("GAUGEDIVE").isNumber() && col("GAUGEDIVE").toBool();
        // A dive entered by hand is a gauge dive by its mode as much as by
        // GAUGEDIVE, which older saves left out of step: either shows Gauge,
        // and the mode follows, so one box is ticked and the next save
        // stores both alike.
        const bool byHand = !(type & 1) && type != 8;
        if (byHand)
            CurrentDive.IsGaugeDive = type / 16 == 1 || (CurrentDive.IsGaugeDive && type / 16 == 0);
        if (byHand && CurrentDive.IsGaugeDive) {
            CurrentDive.CurrentDataType = 16;
            CurrentDive.IsNormalDive = false;
            CurrentDive.IsFreeDive = false;
            ui->Normal_Check->setChecked(false);
            ui->Free_Check->setChecked(false);
        }
        ui->Gauge_Check->setChecked(CurrentDive.IsGaugeDive);
        ui->Deco_Check->setChecked(num(deco) == 1);
        if (num(deco) == 1)
            ui->NoDeco_Check->setChecked(false);
        else if (num(viol) == 0)
            ui->NoDeco_Check->setChecked(true);
        ui->Viol_Check->setChecked(num(viol) == 1);
    });

    // Model and serial number.
    step([&] {
        // The editor keeps the name it shows; the shared ModelName stays the
        // transfer's.
        ModelNameShown_ = Global_Functions::GetModelName(dao::Variant(CurrentDive.CurrentModelID));
        setBox(9, ModelNameShown_);
    });
    step([&] {
        CurrentDive.MODELSERNO = col("MODELSERNO");
        const double n = num(CurrentDive.MODELSERNO);
        setBox(10, n > 0 ? numberText(n) : QString());
    });

    // Texts.
    step([&] {
        CurrentDive.GPS = col("GPS").toStringOr(QString());
        CurrentDive.DIVEBOAT = col("DIVEBOAT").toStringOr(QString());
        CurrentDive.OPERATOR = col("OPERATOR").toStringOr(QString());
        loadedMemo_ = col("MEMO");
        CurrentDive.MEMO = loadedMemo_.toStringOr(QString());
        ui->MemoTxt->setPlainText(CurrentDive.MEMO);
        CurrentDive.HIGHLIGHTS = col("HIGHLIGHTS").toStringOr(QString());
        CurrentDive.DIRECTIONS = col("DIRECTIONS").toStringOr(QString());
        CurrentDive.SNAPSHOT = flagByte(col("SNAPSHOT"));
    });
    step([&] {
        if (type == 8)
            CurrentDive.SampleRateText =
                Global_Functions::DurationText(col("PSIGROUPIN"), col("PSIGROUPOUT"), col("N1"));
        else
            CurrentDive.SampleRateText =
                Global_Functions::SettingText(dao::Variant(int(CurrentDive.SNAPSHOT)), dao::Variant(model));
    });
    step([&] { Init_Photos(); });
    step([&] { Global_Functions::InitModelGraphParams(dao::Variant(CurrentDive.CurrentModelID)); });
}

void DiveFrm::loadTankTimes(dao::Recordset& rs)
{
    const auto col = [&rs](const QString& name) { return RowValues::typed(rs, name); };
    const int32_t model = CurrentDive.CurrentModelID;
    const bool threeTanks = Global_Functions::IsAirIntegrated(dao::Variant(model)) || CurrentDive.CurrentDataType == 8;
    const int timeBox[3] = {28, 15, 18};
    const int depthBox[3] = {32, 33, 34};
    const auto showDepth = [](const dao::Variant& feet) {
        return UnitSystem == 1 ? numberText(feet.toDouble()) : numberText(Global_Functions::FeetToMeters(feet.toDouble()));
    };
    const auto fillFromColumns = [&](int n) {
        const dao::Variant t = col(QStringLiteral("BTIME%1").arg(n + 1));
        const dao::Variant d = col(QStringLiteral("AVGDEPTH%1").arg(n + 1));
        if (t.isNumber()) {
            const float minutes = float(t.toDouble() / 60.0);
            setBox(timeBox[n], numberText(std::round(double(minutes) * 10) / 10));
        }
        if (d.isNumber())
            setBox(depthBox[n], showDepth(d));
        tankBoxesFilled_[size_t(n)] = true;
    };
    if (threeTanks) {
        for (int n = 0; n < 3; ++n)
            fillFromColumns(n);
    } else {
        // A one-tank dive: tank 1 is completed from the dive's totals, in
        // the row itself, where it has no time or depth of its own.
        const dao::Variant btime = col(QStringLiteral("BTIME"));
        const dao::Variant avg = col(QStringLiteral("AVGDEPTH"));
        dao::Variant btime1 = col(QStringLiteral("BTIME1"));
        dao::Variant avg1 = col(QStringLiteral("AVGDEPTH1"));
        std::vector<std::pair<QString, dao::Variant>> writes;
        if (btime.isNumber() && (btime1.isNull() || (num(btime1) == 0 && btime.toDouble() > 0))) {
            btime1 = dao::Variant(btime.toLongLong() * 60);
            writes.emplace_back(QStringLiteral("BTIME1"), btime1);
        }
        if (avg.isNumber() && (avg1.isNull() || (num(avg1) == 0 && avg.toDouble() > 0))) {
            avg1 = avg;
            writes.emplace_back(QStringLiteral("AVGDEPTH1"), avg1);
        }
        updateRow(rs, writes);
        if (btime1.isNumber())
            setBox(28, QString::number(btime1.toLongLong() / 60));
        if (avg1.isNumber())
            setBox(32, showDepth(avg1));
        tankBoxesFilled_[0] = true;
        // Model 6978 records a second gas: its tank 2 shows its own columns.
        if (model == 6978)
            fillFromColumns(1);
    }
    for (int n = 0; n < 3; ++n) {
        TankBTime[size_t(n)] = col(QStringLiteral("BTIME%1").arg(n + 1));
        TankAvgDepth[size_t(n)] = col(QStringLiteral("AVGDEPTH%1").arg(n + 1));
    }
}

void DiveFrm::loadTankValues(dao::Recordset& rs)
{
    const auto col = [&rs](const QString& name) { return RowValues::typed(rs, name); };
    const auto step = [](auto&& f) { sys::attempt(f); };
    const int32_t model = CurrentDive.CurrentModelID;
    const uint8_t type = CurrentDive.CurrentDataType;

    CurrentDive.VARI = col(QStringLiteral("VARI"));

    // Gases: every list shows its tank's gas; a gas the list can't show
    // leaves it unset, which counts as unchanged.
    CurrentDive.FO2 = col(QStringLiteral("FO2"));
    CurrentDive.FO2GAS2 = col(QStringLiteral("FO2GAS2"));
    CurrentDive.FO2GAS3 = col(QStringLiteral("FO2GAS3"));
    const auto select = [](QComboBox* list, const dao::Variant& gas) {
        if (!gas.isNumber())
            return;
        const int index = gas.toDouble() < 21 ? 0 : int(gas.toLongLong()) - 20;
        if (index < list->count())
            list->setCurrentIndex(index);
    };
    step([&] {
        if (CurrentDive.IsFreeDive)
            return;
        select(ui->FO2Cbo, CurrentDive.FO2);
        select(Combo1(0), CurrentDive.FO2);
        select(Combo1(2), CurrentDive.FO2GAS2);
        if (model != 6978)
            select(Combo1(3), CurrentDive.FO2GAS3);
    });

    // Pressures; a pressure the row lacks shows 0 and stays missing.
    const char* pressures[6] = {"SPSI", "EPSI", "SPSI2", "EPSI2", "SPSI3", "EPSI3"};
    const int boxes[6] = {6, 7, 16, 17, 19, 20};
    dao::Variant* targets[6] = {&CurrentDive.SPSI,  &CurrentDive.EPSI,  &CurrentDive.SPSI2,
                                &CurrentDive.EPSI2, &CurrentDive.SPSI3, &CurrentDive.EPSI3};
    for (int i = 0; i < 6; ++i) {
        *targets[i] = col(QString::fromLatin1(pressures[i]));
        setBox(boxes[i], numberText(Global_Functions::ShowPressure(static_cast<const dao::Variant&>(*targets[i]))));
    }
    for (int i : {2, 3, 4, 7, 8, 10, 11, 12, 13})
        Units_Opt(i)->setCurrentIndex(UnitSystem == 1 ? 1 : 0);

    // Air consumption and cylinder values as stored, until a cylinder pick
    // computes them again.
    CurrentDive.AIRCONSUMP = float(num(col(QStringLiteral("AIRCONSUMP"))));
    CurrentDive.AIRCONSUMP2 = float(num(col(QStringLiteral("AIRCONSUMP2"))));
    CurrentDive.AIRCONSUMP3 = float(num(col(QStringLiteral("AIRCONSUMP3"))));

    // Tank layout by model.
    const bool airIntegrated = Global_Functions::IsAirIntegrated(dao::Variant(model));
    int tanks = 1;
    if (type == 8 || airIntegrated)
        tanks = 3;
    else if (model == 6978)
        tanks = 2;
    ui->SmartTab2->setTabVisible(1, tanks >= 2);
    ui->SmartTab2->setTabVisible(2, tanks >= 3);
    if (type != 8) {
        const bool shown = model != 6978;
        for (QWidget* w : std::initializer_list<QWidget*>{TankCheck(1, 0), TankCheck(1, 1), TankCheck(2, 0),
                                                         TankCheck(2, 1), TIDTxt(0), TIDTxt(1), ui->Newlbl_0})
            w->setVisible(shown);
    }
    const int32_t cylinders[3] = {CurrentDive.CYL1, CurrentDive.CYL2, CurrentDive.CYL3};
    for (int t = 0; t < tanks; ++t)
        step([&] { Init_CylinderInfo(t, cylinders[t]); });

    // Transmitters.
    const bool transmitters = airIntegrated || model == 6978;
    for (QWidget* w : std::initializer_list<QWidget*>{TIDTxt(0), TIDTxt(1), TIDTxt(2), TankCheck(1, 0), TankCheck(1, 1),
                                                     TankCheck(2, 0), TankCheck(2, 1), TankCheck(3, 0), TankCheck(3, 1),
                                                     ui->Newlbl_0})
        w->setEnabled(transmitters);
    int32_t* tids[3] = {&CurrentDive.TID1, &CurrentDive.TID2, &CurrentDive.TID3};
    for (int i = 0; i < 3; ++i) {
        const dao::Variant id = col(QStringLiteral("TID%1").arg(i + 1));
        *tids[i] = id.isNumber() ? int32_t(id.toLongLong()) : 0;
        TIDTxt(i)->setText(*tids[i] > 0 ? QStringLiteral("%1").arg(*tids[i], 6, 10, QLatin1Char('0')) : QString());
    }
    const auto flag = [&](const char* name) {
        const dao::Variant v = col(QString::fromLatin1(name));
        return v.isNumber() && v.toBool();
    };
    CurrentDive.TANK1ON = flag("TANK1ON");
    CurrentDive.TANK2ON = flag("TANK2ON");
    CurrentDive.TANK3ON = flag("TANK3ON");
    CurrentDive.RECVON = flag("RECVON");
    TankCheck(1, 0)->setChecked(CurrentDive.TANK1ON);
    TankCheck(2, 0)->setChecked(CurrentDive.TANK1ON && CurrentDive.TANK2ON);
    TankCheck(3, 0)->setChecked(CurrentDive.TANK1ON && CurrentDive.TANK2ON && CurrentDive.TANK3ON);
    if ((model == 6669 || model == 6678) && DataType_Check(1)->isChecked() && !DataType_Check(2)->isChecked())
        TankCheck(1, 0)->setChecked(num(col(QStringLiteral("SPSI"))) > 0 || num(col(QStringLiteral("EPSI"))) > 0);
    for (int t = 1; t <= 3; ++t)
        TankCheck(t, 1)->setChecked(!TankCheck(t, 0)->isChecked());
    EnDis_ableTankInfo();
}

#pragma once
// The DiveComputer view: the settings of the diver's dive computers.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class DCFrm;
}

class DCFrm : public QWidget, public DCSettingsServices {
    Q_OBJECT
public:
    explicit DCFrm(QWidget* parent = nullptr);
    ~DCFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;

    // The settings rows of ModelCode and DeviceSerial.
    void GetLastSetting() override;
    void GetDefaultSetting() override;
    bool SaveSettings() override;
    void DC_InitAll() override;
    void mnuCheckFlashwright() override;

private:
    std::unique_ptr<Ui::DCFrm> ui;
};

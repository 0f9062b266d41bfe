#pragma once
// The Gear view: the gear, weights and accessories of the current dive.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class GearFrm;
}

class GearFrm : public QWidget, public GearViewServices, public AddDeleteServices {
    Q_OBJECT
public:
    explicit GearFrm(QWidget* parent = nullptr);
    ~GearFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Saves the gear, weights, default gear and accessories of the dive.
    void UpdateGearInfo() override;
    // Reloads the gear lists and the current dive's gear.
    void InitGearInfo() override;

    // The main window's pop-up Add and Delete over the view's lists.
    void mnuAdd() override;
    void mnuDelete() override;

private:
    std::unique_ptr<Ui::GearFrm> ui;
};

#pragma once
// The Gear view: the gear, weights and accessories of the current dive.
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class GearFrm;
}

class GearFrm : public QWidget {
    Q_OBJECT
public:
    explicit GearFrm(QWidget* parent = nullptr);
    ~GearFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load();
    // The view's own close handling, run when it is unloaded.
    void Form_Unload();
    // Saves the gear, weights, default gear and accessories of the dive.
    void UpdateGearInfo();
    // Reloads the gear lists and the current dive's gear.
    void InitGearInfo();

private:
    std::unique_ptr<Ui::GearFrm> ui;
};

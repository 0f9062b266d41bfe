#pragma once
// The Personal view: the owner's personal, emergency, medical and insurance data.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class PersonalFrm;
}

class PersonalFrm : public QWidget, public PersonalViewServices {
    Q_OBJECT
public:
    explicit PersonalFrm(QWidget* parent = nullptr);
    ~PersonalFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Saves the owner's data shown in the view.
    void SaveInfo() override;

private:
    std::unique_ptr<Ui::PersonalFrm> ui;
};

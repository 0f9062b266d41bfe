#pragma once
// The Details view: the profile of the current dive.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class DetailsFrm;
}

class DetailsFrm : public QWidget, public DetailsViewServices {
    Q_OBJECT
public:
    explicit DetailsFrm(QWidget* parent = nullptr);
    ~DetailsFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Reloads and redraws the profile of the current dive.
    void Detail_Initinfo() override;

private:
    std::unique_ptr<Ui::DetailsFrm> ui;
};

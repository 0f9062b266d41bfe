#pragma once
// The Dive view: the dive editor of the current dive.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class DiveFrm;
}

class DiveFrm : public QWidget, public DiveViewServices, public AddDeleteServices {
    Q_OBJECT
public:
    explicit DiveFrm(QWidget* parent = nullptr);
    ~DiveFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Writes the editor into the current dive's row; clears NewDivePending
    // and PendingDiveID and leaves the editor unchanged (DiveFormState 0).
    void DIVE_Update_DiveData() override;
    // True when any field differs from the stored row.
    bool Dive_IsAnyChange() override;
    // Shows the current dive.
    void DIVE_InitDiveInfo() override;

    // The main window's pop-up Add and Delete over the view's lists.
    void mnuAdd() override;
    void mnuDelete() override;

private:
    std::unique_ptr<Ui::DiveFrm> ui;
};

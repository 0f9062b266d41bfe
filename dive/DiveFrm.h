#pragma once
// The Dive view: the dive editor of the current dive.
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class DiveFrm;
}

// The dive editor's edit state: 0 as loaded or saved, 2 edited, 3 a value
// failed its check (whoever would move the current dive stays on it).
inline uint8_t DiveFormState = 0;

class DiveFrm : public QWidget {
    Q_OBJECT
public:
    explicit DiveFrm(QWidget* parent = nullptr);
    ~DiveFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load();
    // The view's own close handling, run when it is unloaded.
    void Form_Unload();
    // Writes the editor into the current dive's row; clears NewDivePending
    // and leaves the editor unchanged (DiveFormState 0).
    void DIVE_Update_DiveData();
    // True when any field differs from the stored row.
    bool Dive_IsAnyChange();
    // Shows the current dive.
    void DIVE_InitDiveInfo();

private:
    std::unique_ptr<Ui::DiveFrm> ui;
};

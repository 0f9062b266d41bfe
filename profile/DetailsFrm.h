#pragma once
// The Details view: the profile of the current dive.
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class DetailsFrm;
}

class DetailsFrm : public QWidget {
    Q_OBJECT
public:
    explicit DetailsFrm(QWidget* parent = nullptr);
    ~DetailsFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load();
    // The view's own close handling, run when it is unloaded.
    void Form_Unload();
    // Reloads and redraws the profile of the current dive.
    void Detail_Initinfo();

private:
    std::unique_ptr<Ui::DetailsFrm> ui;
};

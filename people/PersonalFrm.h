#pragma once
// The Personal view: the owner's personal, emergency, medical and insurance data.
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class PersonalFrm;
}

class PersonalFrm : public QWidget {
    Q_OBJECT
public:
    explicit PersonalFrm(QWidget* parent = nullptr);
    ~PersonalFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load();
    // The view's own close handling, run when it is unloaded.
    void Form_Unload();
    // Saves the owner's data shown in the view.
    void SaveInfo();

private:
    std::unique_ptr<Ui::PersonalFrm> ui;
};

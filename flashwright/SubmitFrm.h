#pragma once
// The e-mail question after an update: whether the owner wants to hear of
// new firmware, and at which address. Sets OwnerEMail.
#include <QDialog>
#include <memory>

namespace Ui { class SubmitFrm; }

class SubmitFrm : public QDialog {
    Q_OBJECT
public:
    explicit SubmitFrm(QWidget* parent = nullptr);
    ~SubmitFrm() override;

    void Opt_Click(int index);
    void OkCmd_Click();
    // Esc or the window's close: the "no" the window opens with, whatever was
    // chosen or typed. Only OK sends an address.
    void reject() override;

    std::unique_ptr<Ui::SubmitFrm> ui;
};

#pragma once
// The question of a background check: always shown modally and on top of
// other windows, its title on the desktop's title bar; OK and Cancel leave
// their answer in PopupAnswer, and closing the window is Cancel.
#include <QDialog>
#include <memory>

namespace Ui { class PopupFrm; }

// The question's answer; the release check also sets it.
inline bool PopupAnswer = false;

class PopupFrm : public QDialog {
    Q_OBJECT
public:
    explicit PopupFrm(QWidget* parent = nullptr);
    ~PopupFrm() override;

    void Form_Load();
    void PutOnTop();
    void setTitle(const QString& title);

    void OkCmd_Click();
    void CancelCmd_Click();

    std::unique_ptr<Ui::PopupFrm> ui;

protected:
    // Esc and the window manager's close answer as Cancel does.
    void reject() override;
};

#pragma once
// The update-schedule dialog: never look for updates, or look every so often.
// It reads UpdateSchedule when it opens and sets it when OK is pressed; it has
// no close box and is left only through OK.
#include <QDialog>
#include <memory>

namespace Ui {
class KindlerOptFrm;
}

class KindlerOptFrm : public QDialog {
    Q_OBJECT
public:
    explicit KindlerOptFrm(QWidget* parent = nullptr);
    ~KindlerOptFrm() override;

    // OK: UpdateSchedule from the choice, then the dialog closes.
    void accept() override;
    // Escape does not close it.
    void reject() override;

    // For tests: pick "never" (0) or the list entry of a schedule code (1 to 6).
    void Choose(int scheduleCode);

private:
    void Form_Load();
    void Option_Click();

    std::unique_ptr<Ui::KindlerOptFrm> ui;
};

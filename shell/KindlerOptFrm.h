#pragma once
// The update-schedule dialog: never look for updates, or look every so often.
// It reads UpdateSchedule when it opens and sets it when OK is pressed. Its
// title bar has a close box and nothing else: that box and Escape close it
// with the schedule as it was, never taking the choice shown.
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
    // Escape or the desktop's close box: closes, UpdateSchedule unchanged.
    void reject() override;

    // For tests: pick "never" (0) or the list entry of a schedule code (1 to 6).
    void Choose(int scheduleCode);

private:
    void Form_Load();
    void Option_Click();

    std::unique_ptr<Ui::KindlerOptFrm> ui;
};

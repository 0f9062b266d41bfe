#pragma once
// The History view: totals and extremes of the log.
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class HistoryFrm;
}

class HistoryFrm : public QWidget {
    Q_OBJECT
public:
    explicit HistoryFrm(QWidget* parent = nullptr);
    ~HistoryFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load();
    // The view's own close handling, run when it is unloaded.
    void Form_Unload();

private:
    std::unique_ptr<Ui::HistoryFrm> ui;
};

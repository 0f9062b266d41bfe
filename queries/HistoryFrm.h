#pragma once
// The History view: totals and extremes of the log.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class HistoryFrm;
}

class HistoryFrm : public QWidget, public ChildView {
    Q_OBJECT
public:
    explicit HistoryFrm(QWidget* parent = nullptr);
    ~HistoryFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;

private:
    std::unique_ptr<Ui::HistoryFrm> ui;
};

#pragma once
// The History view: the log's totals for all dives and for the last 6 and 12
// months, and its extremes, each of which opens its dive in the Dive view.
// The figures cover every dive of the log, also while the dives list holds a
// search's result, in the units in force when the view opens; nothing
// refreshes them while it stays open. The view never writes to the log.
#include "logdb/ChildViews.h"

#include <QDate>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;

namespace Ui {
class HistoryFrm;
}

class HistoryFrm : public QWidget, public ChildView {
    Q_OBJECT
public:
    explicit HistoryFrm(QWidget* parent = nullptr);
    ~HistoryFrm() override;

    // Captions, the value columns placed beside the widest caption, the view
    // registered as the visible one with the Units menu shown and the status
    // bar hidden, then the statistics and the extremes.
    void Form_Load() override;
    // Deregisters the view and clears the navigation bar's mark.
    void Form_Unload() override;

    // Each fills its boxes; a failed query is reported (text 280 with its
    // number) and leaves its boxes empty.
    void LoadStatisticHistory();
    void LoadExtremesHistory();
    // Opens the dive that holds extreme i now. Nothing happens when the
    // extreme is empty, its dive has no lifetime number, or the dives list
    // lacks the dive; a failed query is reported.
    void XtremeLink_Click(int index);

    // The day the periods are counted back from; today unless a test sets one.
    void setToday(const QDate& today) { today_ = today; }

    // Controls, for tests.
    QLabel* Header() const;
    QLineEdit* TotalTxt(int i) const { return total_[size_t(i)]; }
    QLineEdit* SixTxt(int i) const { return six_[size_t(i)]; }
    QLineEdit* TwelveTxt(int i) const { return twelve_[size_t(i)]; }
    QLabel* XtremeLink(int i) const { return links_[size_t(i)]; }
    QLineEdit* REcordTxt(int i) const { return records_[size_t(i)]; }
    // Left edge of the value columns, worked out by the load.
    int valueColumnLeft() const { return valueLeft_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Resize();
    void PlaceColumns();

    std::unique_ptr<Ui::HistoryFrm> ui;
    std::array<QLineEdit*, 3> total_ {};
    std::array<QLineEdit*, 3> six_ {};
    std::array<QLineEdit*, 3> twelve_ {};
    std::array<QLabel*, 7> links_ {};
    std::array<QLineEdit*, 7> records_ {};
    int valueLeft_ = 0;
    QDate today_;
};

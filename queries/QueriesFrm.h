#pragma once
// The Queries view: searches over the log. Leaving it only hides it, so
// its lists and last results wait for the next visit.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class QueriesFrm;
}

class QueriesFrm : public QWidget, public QueriesViewServices {
    Q_OBJECT
public:
    explicit QueriesFrm(QWidget* parent = nullptr);
    ~QueriesFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Captions and result grid in the units in force.
    void InitUnit() override;
    // Pick lists of the search.
    void InitBuddyList() override;
    void InitCaptainList() override;
    void InitCrewList() override;
    void InitDiveSiteList() override;
    void InitDiveTypeList() override;
    void InitGearList() override;
    void InitLocationList() override;
    void InitOperatorList() override;

private:
    std::unique_ptr<Ui::QueriesFrm> ui;
};

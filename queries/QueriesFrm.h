#pragma once
// The Queries view: searches over the log. Leaving it only hides it, so
// its lists and last results wait for the next visit.
#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class QueriesFrm;
}

class QueriesFrm : public QWidget {
    Q_OBJECT
public:
    explicit QueriesFrm(QWidget* parent = nullptr);
    ~QueriesFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load();
    // The view's own close handling, run when it is unloaded.
    void Form_Unload();
    // Captions and result grid in the units in force.
    void InitUnit();
    // Pick lists of the search.
    void InitBuddyList();
    void InitCaptainList();
    void InitCrewList();
    void InitDiveSiteList();
    void InitDiveTypeList();
    void InitGearList();
    void InitLocationList();
    void InitOperatorList();

private:
    std::unique_ptr<Ui::QueriesFrm> ui;
};

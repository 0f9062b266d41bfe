#pragma once
// The Buddies view: the buddies, crew and captain of the current dive.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class BuddiesFrm;
}

class BuddiesFrm : public QWidget, public BuddiesViewServices, public AddDeleteServices {
    Q_OBJECT
public:
    explicit BuddiesFrm(QWidget* parent = nullptr);
    ~BuddiesFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Saves the selected person and the current dive's people links.
    void SaveInfo() override;
    // Reloads the people lists and the current dive's links.
    void Buddy_Init_AllInfo() override;

    // The main window's pop-up Add and Delete over the view's lists.
    void mnuAdd() override;
    void mnuDelete() override;

private:
    std::unique_ptr<Ui::BuddiesFrm> ui;
};

#pragma once
// The Buddies view: every buddy, crew member and captain of the log in three
// check lists, ticked for the current dive, and the grid of the person
// selected in them.
//
// A release of a mouse button over a list rewrites the current dive's links
// of that list's role in one transaction; a failure is reported (text 280),
// nothing is written and the list shows the stored ticks again. Without a
// current dive no ticks show and a release writes nothing. The grid writes
// only into the person it shows (SelectedPersonID), which is cleared when the
// view opens and when that person is deleted.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class BuddiesFrm;
}
namespace commandbar {
class CheckList;
class PropertyGrid;
} // namespace commandbar
class QLabel;

class BuddiesFrm : public QWidget, public BuddiesViewServices, public AddDeleteServices {
    Q_OBJECT
public:
    explicit BuddiesFrm(QWidget* parent = nullptr);
    ~BuddiesFrm() override;

    // Captions, the Save key, the view number; builds the grid and the lists.
    void Form_Load() override;
    // Clears the view number and hides the Save key.
    void Form_Unload() override;
    // Writes the grid into the person it shows; PeopleChanged is cleared in
    // every case. A failure is reported (text 280).
    void SaveInfo() override;
    // Builds the three lists again and loads the current dive's ticks.
    void Buddy_Init_AllInfo() override;

    // Adds a person to the list pressed last (an input box), or deletes the
    // selected person of that list with the person's links of its role.
    void mnuAdd() override;
    void mnuDelete() override;

    // One list of a USERTYPE (2 captain, 3 crew member, 4 buddy).
    commandbar::CheckList* listOf(int userType) const;
    void buildList(int userType);
    void loadTicks(int userType);
    void saveTicks(int userType);
    // The same, by the names the other callers know them by.
    void Buddy_Init_Captain() { buildList(2); }
    void Buddy_Init_Crew() { buildList(3); }
    void Buddy_Init_Buddy() { buildList(4); }
    void Buddy_Load_Captain() { loadTicks(2); }
    void Buddy_Load_Crew() { loadTicks(3); }
    void Buddy_load_Buddy() { loadTicks(4); }
    void BUDDY_Update_Captain() { saveTicks(2); }
    void BUDDY_Update_Crew() { saveTicks(3); }
    void BUDDY_Update_Buddy() { saveTicks(4); }
    void Refresh_BuddiesList();
    void Update_AddDel_Buddies();

    // The person grid.
    void PInfo_Initial();
    void Buddy_Init_Personal();
    void Buddy_Show_Personal();

    // A button pressed or released over a list of a USERTYPE.
    void listMouseDown(int userType, Qt::MouseButton button);
    void listMouseUp(int userType);
    void showHint(int userType);
    void hideHint();

    commandbar::CheckList* BuddyList() const;
    commandbar::CheckList* CrewList() const;
    commandbar::CheckList* CaptainList() const;
    commandbar::PropertyGrid* PInfo() const;
    QLabel* Hint = nullptr;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void clearGrid();

    std::unique_ptr<Ui::BuddiesFrm> ui;
    // The USERID whose values the grid holds; 0 while it holds none.
    long long shownPersonID_ = 0;
};

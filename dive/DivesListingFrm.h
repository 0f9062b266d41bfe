#pragma once
// The dives list of the tool bar's LTD drop-down: one row per dive of the
// current dives list (DiveListSql), in its order. A click on a row makes that
// dive current, after the dive editor's edits were offered for saving.
//
// Filling it repairs, in the log, the dive number 31 of normal-mode
// downloaded dives (DATATYPE 1 or 3) to 1. A pick of a dive that is no longer
// in the dives list changes nothing; a pick while the editor refuses a value
// (DiveFormState 3) changes nothing either. Either way the list closes.
#include <QStringList>
#include <QWidget>

namespace dao {
class Recordset;
}

namespace commandbar {
class GridList;
}

class DivesListingFrm : public QWidget {
    Q_OBJECT
public:
    explicit DivesListingFrm(QWidget* parent = nullptr);
    ~DivesListingFrm() override;

    // Fills the header and the rows. Database errors reach the caller.
    void Form_Load();
    // The click on a row: the list closes at once (picked()) and the pick of
    // the selected row runs from the event loop once the click has returned,
    // so it outlives the list. The pick asks about the Dive view's edits
    // before anything moves; backing out of the question, or a refused value
    // (DiveFormState 3), keeps the dive shown with all that was typed.
    // Database errors of the pick are reported to the diver.
    void NewGrid_Click();

    commandbar::GridList* NewGrid() const { return NewGrid_; }

    // Loads the display units and hour format of the dive on the row, as the
    // current dive's load will (its kind and model pick the settings row, so
    // they are taken from the row first), so that the texts about that dive
    // read as its views show it. Database errors reach the caller.
    static void loadRowUnits(const dao::Recordset& rs);

signals:
    // A row was clicked: the drop-down closes.
    void picked();

private:
    // The pick of a dive by the texts of its row; needs no list.
    static void pick(const QStringList& fields);
    void fitToColumns();

    commandbar::GridList* NewGrid_;
};

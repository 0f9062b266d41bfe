#pragma once
// The cylinder catalogue: a modal dialog over CYLINDER_SOURCES that the dive
// editor opens from its catalogue button. Each entry keeps its numbers in the
// unit pair it was entered in (cubic feet and psi, or litres and bar).
// Numbers are shown with the regional decimal separator and read back with
// either separator; the size and pressure boxes refuse a word as it is typed,
// pasted or dropped. A switch of the unit pair that would take a figure
// beyond what the catalogue holds is refused with a message, and the option,
// the unit labels and both boxes stay as they were. However the dialog
// closes, entries added but never saved (described "?") go, together with
// the tanks that name them.
#include <QDialog>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QRadioButton;
namespace commandbar {
class GridList;
class ToolBar;
} // namespace commandbar

class CylinderFrm : public QDialog {
    Q_OBJECT
public:
    explicit CylinderFrm(QWidget* parent = nullptr);
    ~CylinderFrm() override;

    // Shows the catalogue modally over the owner; the caller reloads what
    // shows the catalogue afterwards (the dive editor rebuilds itself).
    static void ShowCatalogue(QWidget* owner);

    void ClearInfo();
    // Refills the grid from the log; Save and Delete are enabled only with rows.
    // The entry CurrentCylID stays selected and shown; when it is gone no row
    // is selected and CurrentCylID is 0.
    void LoadCylinders();
    // Shows the grid's selected row in the fields.
    void LoadCylInfo();
    // Adds a "?" entry in the selected unit pair and makes it the one Save stores.
    void AddNewCyl();
    // Stores the fields into the entry CurrentCylID, or into a new entry when
    // none is shown (CurrentCylID 0), and refills the grid.
    void SaveCylInfo();
    // Deletes the entry CurrentCylID and clears the tanks that name it, in
    // one transaction, then refills the grid; nothing when none is shown.
    void DeleteCyl();
    // The handling of a command of the bar: "Close", "Add", "Delete", "Save".
    // Save stores nothing while the description is empty or the size or the
    // pressure holds no number (emptied, blanks, a lone sign or point): it
    // says which and puts the cursor there.
    void Cmd_ItemClick(const QString& key);
    // Removes the placeholders and the tanks' references to them.
    void Form_QueryUnload();

    int32_t CurrentCylID = 0;
    uint8_t UnitIndex = 0;

    commandbar::GridList* NewGrid = nullptr;
    std::array<QLineEdit*, 3> Text1{};
    std::array<QLabel*, 4> Label2{};
    std::array<QLabel*, 2> Label3{};
    std::array<QRadioButton*, 2> UnitOpt{};
    commandbar::ToolBar* Cmd = nullptr;

    void done(int result) override;

private:
    void switchUnits();
    void setUnitOption(int index);
    void report();
};

#pragma once
// The Gear view: the gear set, gear items, weights and accessories of the
// current dive.
//
// A load sets the controls under QSignalBlocker and writes only the dive's
// GEAR "NONE" over Null and names the item tables lack. A pick stores at once.
// The save writes nothing until the diver changed something since the load (a
// pick, a typed weight, Add's pick); then, in one transaction, it copies the
// dive's items and weights (untouched boxes as stored) into the selected set,
// stores typed weights in the dive and makes the set the owner's default.
#include "logdb/ChildViews.h"

#include <QStringList>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
namespace commandbar {
class CheckList;
}
namespace Ui {
class GearFrm;
}

class GearFrm : public QWidget, public GearViewServices, public AddDeleteServices {
    Q_OBJECT
public:
    explicit GearFrm(QWidget* parent = nullptr);
    ~GearFrm() override;

    // Registers the view as the visible one, sets the bars and captions and
    // shows the current dive.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Saves what changed (see above); a failure is reported (text 289 under
    // 192 is for deletes; the save reports text 173 under 280) and leaves the
    // log as it was.
    void UpdateGearInfo() override;
    // Reloads the gear lists and the current dive's gear.
    void InitGearInfo() override;

    // The main window's pop-up Add and Delete over the view's lists.
    void mnuAdd() override;
    void mnuDelete() override;

    // Stores one list's choice in the current dive ("NONE" for "---" or blanks).
    void UpdateEachGearInfo(int index);
    // Rebuilds the accessory list and ticks the dive's accessories.
    void LoadAccessoryInfo();
    // Rewrites the dive's accessory links from the ticks, in one transaction.
    void UpdateAccessory();

    // The list the pop-up was opened from: 0 to 11 a gear list, 13 the accessories.
    int PopupList = -1;
    bool AccessoryLoading = false;

    std::array<QComboBox*, 12> Combo1{};
    std::array<QLineEdit*, 3> Text1{};
    std::array<QComboBox*, 3> Units_Opt{};
    commandbar::CheckList* AccessoryList = nullptr;

    static const std::array<const char*, 12> GearTables;
    static const std::array<const char*, 12> GearColumns;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Selects the whole text of the weight box that takes the focus.
    void Text1_GotFocus(int index);

private:
    void buildControls();
    void ClearInfo();
    void DisableEdit();
    void EnableEdit();
    void setEditing(bool on);
    void Combo1_Click(int index);
    void showPopup(bool deleteEnabled);
    QString storedText(int index) const;

    std::unique_ptr<Ui::GearFrm> ui;
    QLabel* Header = nullptr;
    std::array<QLabel*, 16> NewLabel1{};
    // What the diver changed since the last load.
    bool changed_ = false;
    std::array<bool, 3> weightTouched_{};
};

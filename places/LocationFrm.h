#pragma once
// The Location view: the location, site and conditions of the current dive.
//
// A load sets every control under QSignalBlocker and remembers what it showed;
// the save (run at every move) writes only what the diver changed since: a
// box typed in, a list picked from, a pick made by the pop-up's Add. All of a
// save's writes go in one transaction, so a failure leaves the log as it was.
// Dive-type ticks are stored at once, also in one transaction.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QLabel;
class cURL;
namespace commandbar {
class CheckList;
}
namespace Ui {
class LocationFrm;
}

class LocationFrm : public QWidget, public LocationViewServices, public AddDeleteServices {
    Q_OBJECT
public:
    explicit LocationFrm(QWidget* parent = nullptr);
    ~LocationFrm() override;

    // Registers the view as the visible one, sets the bars, the captions and
    // the country list, and shows the current dive.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Writes what the diver changed since the load; a failure is reported
    // (text 173) and leaves the log as it was.
    void LOCATION_Update_LocationData() override;
    // Reloads the current dive's location, site and conditions; does nothing
    // while CurrentDiveID is below 1.
    void LOCATION_Init_AllInfo() override;
    // Opens the map service's query of the current dive's site and location
    // through cURL::fOpen.
    void GetGoogleMaps() override;

    // The main window's pop-up Add and Delete over the view's lists.
    void mnuAdd() override;
    void mnuDelete() override;

    void LOCATION_Init_DiveType();
    void LOCATION_Load_DiveType();
    void LOCATION_Load_Site();
    void LOCATION_Load_Location();
    void LoadCountries();

    // The list the pop-up was opened from: 1 site, 2 location, 3 dive types,
    // 4 a name list (PopupComboIndex 5 to 8).
    int16_t PopupListKind = 0;
    int16_t PopupComboIndex = 0;

    // Controls, by the names the view's handlers use.
    QComboBox* SiteCbo = nullptr;
    QComboBox* LocationCbo = nullptr;
    QComboBox* CountryCbo = nullptr;
    std::array<QLineEdit*, 2> SiteTxt{};
    std::array<QComboBox*, 9> Combo{};
    std::array<QLineEdit*, 10> Text4{};      // 0-9; the two long texts below are 10 and 11
    QPlainTextEdit* HighlightsTxt = nullptr; // Text4(10)
    QPlainTextEdit* DirectionsTxt = nullptr; // Text4(11)
    std::array<QComboBox*, 10> Units_Opt{};
    QTabWidget* SiteTab = nullptr;
    commandbar::CheckList* DiveTypeList = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void Load_Resource();
    void LOCATION_Load_LocationInfo();
    void fillConditionList(int index);
    void fillNameLists();
    void Load_Location_Info(long long locId);
    void DiveTypeList_ItemCheck();
    void LOCATION_Update_DiveType();
    void showPopup(bool deleteEnabled);
    void clearTouched();
    QString labelPrefix(int index) const;
    void addSiteOrLocation(bool site);
    void addDiveType();
    void addName(int index);
    void deleteSiteOrLocation(bool site);
    void deleteDiveType();
    void deleteName(int index);

    std::unique_ptr<Ui::LocationFrm> ui;
    std::array<QLabel*, 12> NewLabel4{};
    std::array<QLabel*, 9> NewComboLbl{};
    std::unique_ptr<cURL> url_;

    // What the diver changed since the last load.
    std::array<bool, 12> textTouched_{};
    std::array<bool, 9> comboTouched_{};
    bool siteTouched_ = false;
    bool locationTouched_ = false;
    bool addressTouched_ = false;
    // The dive's stored name of each name list (index 5 to 8).
    std::array<QString, 9> storedName_{};
};

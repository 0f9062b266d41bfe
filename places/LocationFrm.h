#pragma once
// The Location view: the location, site and conditions of the current dive.
#include "logdb/ChildViews.h"

#include <QWidget>
#include <cstdint>
#include <memory>

namespace Ui {
class LocationFrm;
}

class LocationFrm : public QWidget, public LocationViewServices, public AddDeleteServices {
    Q_OBJECT
public:
    explicit LocationFrm(QWidget* parent = nullptr);
    ~LocationFrm() override;

    // Registers the view as the visible one and sets the bars for it.
    void Form_Load() override;
    // The view's own close handling, run when it is unloaded.
    void Form_Unload() override;
    // Writes the view's fields into the current dive's row.
    void LOCATION_Update_LocationData() override;
    // Reloads the current dive's location, site and conditions.
    void LOCATION_Init_AllInfo() override;
    // Opens the map service's query of the current dive's site and location
    // through cURL::fOpen.
    void GetGoogleMaps() override;

    // The main window's pop-up Add and Delete over the view's lists.
    void mnuAdd() override;
    void mnuDelete() override;

private:
    std::unique_ptr<Ui::LocationFrm> ui;
};

#include "places/LocationFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"

#include "ui_LocationFrm.h"

LocationFrm::LocationFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::LocationFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Location>(this);
    ui->TitleLbl->setText(Global_Functions::GetText(382));
}

LocationFrm::~LocationFrm()
{
    ChildViews::unregisterView<View::Location>(this);
}

void LocationFrm::Form_Load()
{
    CurrentView = View::Location;
    ShownFormID = View::Location;
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("GoogleMaps"), true);
        w->SetToolVisible(QStringLiteral("Save"), true);
    }
    MDI_Module::ShowStatusBar();
}

void LocationFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Location>();
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("GoogleMaps"), false);
        w->SetToolVisible(QStringLiteral("Save"), false);
    }
    ShownFormID = 0;
    CurrentView = 0;
}

void LocationFrm::LOCATION_Update_LocationData()
{
}

void LocationFrm::LOCATION_Init_AllInfo()
{
}

void LocationFrm::mnuAdd()
{
}

void LocationFrm::mnuDelete()
{
}

void LocationFrm::GetGoogleMaps()
{
}

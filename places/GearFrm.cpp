#include "places/GearFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"

#include "ui_GearFrm.h"

GearFrm::GearFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::GearFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Gear>(this);
    ui->TitleLbl->setText(Global_Functions::GetText(333));
}

GearFrm::~GearFrm()
{
    ChildViews::unregisterView<View::Gear>(this);
}

void GearFrm::Form_Load()
{
    CurrentView = View::Gear;
    ShownFormID = View::Gear;
    if (MainWindowServices* w = MainWindow())
        w->SetToolVisible(QStringLiteral("Save"), true);
    MDI_Module::ShowStatusBar();
}

void GearFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Gear>();
    if (MainWindowServices* w = MainWindow())
        w->SetToolVisible(QStringLiteral("Save"), false);
    ShownFormID = 0;
    CurrentView = 0;
}

void GearFrm::UpdateGearInfo()
{
}

void GearFrm::InitGearInfo()
{
}

void GearFrm::mnuAdd()
{
}

void GearFrm::mnuDelete()
{
}

#include "dcsettings/DCFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"

#include "ui_DCFrm.h"

DCFrm::DCFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::DCFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::DiveComputer>(this);
    ui->TitleLbl->setText(Global_Functions::GetText(198));
}

DCFrm::~DCFrm()
{
    ChildViews::unregisterView<View::DiveComputer>(this);
}

void DCFrm::Form_Load()
{
    CurrentView = View::DiveComputer;
    ShownFormID = View::DiveComputer;
    MDI_Module::HideStatusBar();
}

void DCFrm::Form_Unload()
{
    ChildViews::unregisterView<View::DiveComputer>();
    // CurrentView stays: the navigation bar decides what comes next.
    ShownFormID = 0;
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("CheckFirmware"), false);
        w->SetToolVisible(QStringLiteral("bar1"), false);
        w->SetToolVisible(QStringLiteral("bar2"), false);
    }
}

void DCFrm::GetLastSetting()
{
}

void DCFrm::GetDefaultSetting()
{
}

bool DCFrm::SaveSettings()
{
    return false;
}

void DCFrm::DC_InitAll()
{
}

void DCFrm::mnuCheckFlashwright()
{
}

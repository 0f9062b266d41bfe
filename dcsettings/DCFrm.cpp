#include "dcsettings/DCFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"

#include "ui_DCFrm.h"

DCFrm::DCFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::DCFrm>())
{
    ui->setupUi(this);
    ui->TitleLbl->setText(Global_Functions::GetText(198));
}

DCFrm::~DCFrm() = default;

void DCFrm::Form_Load()
{
    CurrentView = View::DiveComputer;
    ShownFormID = View::DiveComputer;
    MDI_Module::HideStatusBar();
}

void DCFrm::Form_Unload()
{
    // CurrentView stays: the navigation bar decides what comes next.
    ShownFormID = 0;
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("CheckFirmware"), false);
        w->SetToolVisible(QStringLiteral("bar1"), false);
        w->SetToolVisible(QStringLiteral("bar2"), false);
    }
}

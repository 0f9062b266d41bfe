#include "profile/DetailsFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"

#include "ui_DetailsFrm.h"

DetailsFrm::DetailsFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::DetailsFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Details>(this);
    ui->TitleLbl->setText(Global_Functions::GetText(205));
}

DetailsFrm::~DetailsFrm()
{
    ChildViews::unregisterView<View::Details>(this);
}

void DetailsFrm::Form_Load()
{
    CurrentView = View::Details;
    ShownFormID = View::Details;
    MDI_Module::EnableDiveTools();
    MDI_Module::ShowStatusBar();
}

void DetailsFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Details>();
    ShownFormID = 0;
    CurrentView = 0;
}

void DetailsFrm::Detail_Initinfo()
{
}

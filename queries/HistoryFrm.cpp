#include "queries/HistoryFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"

#include "ui_HistoryFrm.h"

HistoryFrm::HistoryFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::HistoryFrm>())
{
    ui->setupUi(this);
    ui->TitleLbl->setText(Global_Functions::GetText(342));
}

HistoryFrm::~HistoryFrm() = default;

void HistoryFrm::Form_Load()
{
    CurrentView = View::History;
    ShownFormID = View::History;
    MDI_Module::HideStatusBar();
}

void HistoryFrm::Form_Unload()
{
    ShownFormID = 0;
    CurrentView = 0;
}

#include "queries/QueriesFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"

#include "ui_QueriesFrm.h"

QueriesFrm::QueriesFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::QueriesFrm>())
{
    ui->setupUi(this);
    ui->TitleLbl->setText(Global_Functions::GetText(482));
}

QueriesFrm::~QueriesFrm() = default;

void QueriesFrm::Form_Load()
{
    QueriesViewHidden = false;
    CurrentView = 9;
    ShownFormID = 9;
    MDI_Module::HideStatusBar();
}

void QueriesFrm::Form_Unload()
{
    ShownFormID = 0;
    CurrentView = 0;
}

void QueriesFrm::InitUnit()
{
}

void QueriesFrm::InitBuddyList()
{
}

void QueriesFrm::InitCaptainList()
{
}

void QueriesFrm::InitCrewList()
{
}

void QueriesFrm::InitDiveSiteList()
{
}

void QueriesFrm::InitDiveTypeList()
{
}

void QueriesFrm::InitGearList()
{
}

void QueriesFrm::InitLocationList()
{
}

void QueriesFrm::InitOperatorList()
{
}

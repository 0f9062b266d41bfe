#include "queries/QueriesFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"

#include "ui_QueriesFrm.h"

QueriesFrm::QueriesFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::QueriesFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Queries>(this);
    ui->TitleLbl->setText(Global_Functions::GetText(482));
}

QueriesFrm::~QueriesFrm()
{
    ChildViews::unregisterView<View::Queries>(this);
}

void QueriesFrm::Form_Load()
{
    QueriesViewHidden = false;
    CurrentView = View::Queries;
    ShownFormID = View::Queries;
    MDI_Module::HideStatusBar();
}

void QueriesFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Queries>();
    // Unloaded while hidden behind another view, the registration is that
    // view's, not this one's.
    if (ShownFormID == 9 || (ShownFormID < 1 && CurrentView == 9)) {
        ShownFormID = 0;
        CurrentView = 0;
    }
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

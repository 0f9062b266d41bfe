#include "dive/DiveFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"

#include "ui_DiveFrm.h"

DiveFrm::DiveFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::DiveFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Dive>(this);
    ui->TitleLbl->setText(Global_Functions::GetText(196));
}

DiveFrm::~DiveFrm()
{
    ChildViews::unregisterView<View::Dive>(this);
}

void DiveFrm::Form_Load()
{
    CurrentView = View::Dive;
    ShownFormID = View::Dive;
    if (MainWindowServices* w = MainWindow())
        w->SetToolVisible(QStringLiteral("Save"), true);
    MDI_Module::EnableDiveTools();
    MDI_Module::HideStatusBar();
}

void DiveFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Dive>();
    // Closing saves no edits: whoever closes the editor has offered that.
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("Save"), false);
        w->SetNavSelected(QStringLiteral("Dive"), false);
    }
    ShownFormID = 0;
    CurrentView = 0;
}

void DiveFrm::DIVE_Update_DiveData()
{
    NewDivePending = false;
    PendingDiveID = -1;
    DiveFormState = 0;
}

bool DiveFrm::Dive_IsAnyChange()
{
    return false;
}

void DiveFrm::DIVE_InitDiveInfo()
{
    DiveFormState = 0;
}

void DiveFrm::mnuAdd()
{
}

void DiveFrm::mnuDelete()
{
}

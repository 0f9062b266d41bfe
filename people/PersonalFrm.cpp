#include "people/PersonalFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"

#include "ui_PersonalFrm.h"

PersonalFrm::PersonalFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::PersonalFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Personal>(this);
    ui->TitleLbl->setText(Global_Functions::GetText(457));
}

PersonalFrm::~PersonalFrm()
{
    ChildViews::unregisterView<View::Personal>(this);
}

void PersonalFrm::Form_Load()
{
    CurrentView = View::Personal;
    ShownFormID = View::Personal;
    if (MainWindowServices* w = MainWindow())
        w->SetToolVisible(QStringLiteral("Units"), false);
    MDI_Module::HideStatusBar();
}

void PersonalFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Personal>();
    ShownFormID = 0;
    CurrentView = 0;
    if (MainWindowServices* w = MainWindow()) {
        // The units switch is only out of place here; the other views offer it.
        w->SetToolVisible(QStringLiteral("Units"), true);
        w->SetNavSelected(QStringLiteral("Personal"), false);
    }
}

void PersonalFrm::SaveInfo()
{
}

#include "people/BuddiesFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"

#include "ui_BuddiesFrm.h"

BuddiesFrm::BuddiesFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::BuddiesFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Buddies>(this);
    ui->TitleLbl->setText(Global_Functions::GetText(555));
}

BuddiesFrm::~BuddiesFrm()
{
    ChildViews::unregisterView<View::Buddies>(this);
}

void BuddiesFrm::Form_Load()
{
    CurrentView = View::Buddies;
    ShownFormID = View::Buddies;
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("Save"), true);
        w->SetToolVisible(QStringLiteral("Units"), false);
    }
}

void BuddiesFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Buddies>();
    // CurrentView stays: the navigation bar decides what comes next.
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("Save"), false);
        // The units switch is only out of place here; the other views offer it.
        w->SetToolVisible(QStringLiteral("Units"), true);
        w->SetNavSelected(QStringLiteral("Buddies"), false);
    }
    ShownFormID = 0;
}

void BuddiesFrm::SaveInfo()
{
}

void BuddiesFrm::Buddy_Init_AllInfo()
{
}

void BuddiesFrm::mnuAdd()
{
}

void BuddiesFrm::mnuDelete()
{
}

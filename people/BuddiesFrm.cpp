#include "people/BuddiesFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"

#include "ui_BuddiesFrm.h"

BuddiesFrm::BuddiesFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::BuddiesFrm>())
{
    ui->setupUi(this);
    ui->TitleLbl->setText(Global_Functions::GetText(555));
}

BuddiesFrm::~BuddiesFrm() = default;

void BuddiesFrm::Form_Load()
{
    CurrentView = 4;
    ShownFormID = 4;
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("Save"), true);
        w->SetToolVisible(QStringLiteral("Units"), false);
    }
}

void BuddiesFrm::Form_Unload()
{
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

#include "shell/KindlerOptFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"

#include "ui_KindlerOptFrm.h"

KindlerOptFrm::KindlerOptFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::KindlerOptFrm>())
{
    ui->setupUi(this);
    // A title and a close box only: the close box does what Escape does.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    connect(ui->OKCmd, &QPushButton::clicked, this, &KindlerOptFrm::accept);
    connect(ui->NeverOpt, &QRadioButton::clicked, this, &KindlerOptFrm::Option_Click);
    connect(ui->ScheduleOpt, &QRadioButton::clicked, this, &KindlerOptFrm::Option_Click);
    Form_Load();
}

KindlerOptFrm::~KindlerOptFrm() = default;

void KindlerOptFrm::Form_Load()
{
    setWindowTitle(Global_Functions::GetText(763));
    ui->NeverOpt->setText(Global_Functions::GetText(765));
    ui->ScheduleOpt->setText(Global_Functions::GetText(764));
    ui->PeriodCbo->clear();
    ui->PeriodCbo->addItem(Global_Functions::GetText(766));
    ui->PeriodCbo->addItem(Global_Functions::GetText(767));
    ui->PeriodCbo->addItem(Global_Functions::GetText(768));
    ui->PeriodCbo->addItem(Global_Functions::GetText(769));
    ui->PeriodCbo->addItem(Global_Functions::GetText(770));
    ui->PeriodCbo->addItem(Global_Functions::GetText(771));
    ui->OKCmd->setText(Global_Functions::GetText(440));
    Choose(UpdateSchedule);
}

void KindlerOptFrm::Choose(int scheduleCode)
{
    if (scheduleCode <= 0) {
        ui->NeverOpt->setChecked(true);
        ui->PeriodCbo->setCurrentIndex(-1);
    } else {
        ui->ScheduleOpt->setChecked(true);
        ui->PeriodCbo->setCurrentIndex(qMin(scheduleCode, ui->PeriodCbo->count()) - 1);
    }
    Option_Click();
}

void KindlerOptFrm::Option_Click()
{
    ui->PeriodCbo->setEnabled(ui->ScheduleOpt->isChecked());
    // OK takes the first period when none is chosen: the list shows it, so
    // that what the diver sees before OK is what is kept.
    if (ui->ScheduleOpt->isChecked() && ui->PeriodCbo->currentIndex() < 0)
        ui->PeriodCbo->setCurrentIndex(0);
}

void KindlerOptFrm::accept()
{
    if (ui->NeverOpt->isChecked())
        UpdateSchedule = 0;
    else
        UpdateSchedule = static_cast<int16_t>(qMax(ui->PeriodCbo->currentIndex(), 0) + 1);
    QDialog::accept();
}

void KindlerOptFrm::reject()
{
    // A close box that did nothing would look like a frozen window; closing
    // is no OK, so the choice on show is not taken.
    QDialog::reject();
}

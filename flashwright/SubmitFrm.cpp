/*
 * Asks the owner whether to send an address and collects it, leaving the answer in OwnerEMail. The
 * address field and its labels show only while the second option is chosen. OK with the first
 * option, or leaving the dialog, clears OwnerEMail. OK with the second option and an empty field
 * keeps the dialog open with a message.
 */
#include "flashwright/SubmitFrm.h"

#include "flashwright/Functions.h"
#include "flashwright/Shared.h"
#include "platform/msgbox/MsgBox.h"
#include "ui_SubmitFrm.h"

SubmitFrm::SubmitFrm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::SubmitFrm>())
{
    ui->setupUi(this);
    setFixedSize(size());
    setModal(true);
    // An address given on the command line is filled in beforehand. It is still kept only when the
    // second option is chosen at OK.
    if (!OwnerEMail.isEmpty())
        ui->Txt->setText(OwnerEMail);
    setWindowTitle(Functions::LoadText(820));
    ui->Lbl0->setText(Functions::LoadText(823));
    ui->Lbl1->setText(Functions::LoadText(246) + QStringLiteral(":"));
    ui->Lbl2->setText(Functions::LoadText(824));
    ui->Opt0->setText(Functions::LoadText(826));
    ui->Opt1->setText(Functions::LoadText(825));
    ui->OkCmd->setText(Functions::LoadText(827));
    // Hidden at the start because neither option is checked yet. Opt_Click shows them again only
    // for index 1.
    ui->Lbl1->hide();
    ui->Txt->hide();
    ui->Lbl2->hide();
    connect(ui->Opt0, &QRadioButton::clicked, this, [this] { Opt_Click(0); });
    connect(ui->Opt1, &QRadioButton::clicked, this, [this] { Opt_Click(1); });
    connect(ui->OkCmd, &QPushButton::clicked, this, &SubmitFrm::OkCmd_Click);
}

SubmitFrm::~SubmitFrm() = default;

void SubmitFrm::Opt_Click(int index)
{
    const bool yes = index == 1;
    ui->Lbl1->setVisible(yes);
    ui->Txt->setVisible(yes);
    ui->Lbl2->setVisible(yes);
}

void SubmitFrm::OkCmd_Click()
{
    OwnerEMail = ui->Txt->text();
    if (!ui->Opt1->isChecked()) {
        OwnerEMail.clear();
        accept();
        return;
    }
    // Only a wholly empty field is refused; blanks alone count as an address here.
    if (OwnerEMail.isEmpty()) {
        msgbox::MsgBox(QStringLiteral("Please enter your email address."), msgbox::OKOnly | msgbox::Information,
                       Functions::LoadText(820));
        return;
    }
    accept();
}

void SubmitFrm::reject()
{
    // Leaving the question is no answer to it, so no address goes to the server.
    OwnerEMail.clear();
    QDialog::reject();
}

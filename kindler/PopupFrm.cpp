#include "kindler/PopupFrm.h"

#include "ui_PopupFrm.h"

#include <QScreen>

PopupFrm::PopupFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::PopupFrm>())
{
    ui->setupUi(this);
    // The desktop's title bar carries the title, as on every window of the
    // suite: the question can be moved, and its close is Cancel. The drawn
    // caption would only repeat it.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    ui->XPFrm->hide();
    setModal(true);
    setFixedSize(size());
    connect(ui->OkCmd, &QPushButton::clicked, this, &PopupFrm::OkCmd_Click);
    connect(ui->CancelCmd, &QPushButton::clicked, this, &PopupFrm::CancelCmd_Click);
    Form_Load();
}

PopupFrm::~PopupFrm() = default;

void PopupFrm::Form_Load()
{
    PutOnTop();
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void PopupFrm::PutOnTop()
{
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void PopupFrm::setTitle(const QString& title)
{
    setWindowTitle(title);
    ui->XPFrm->setText(title);
}

void PopupFrm::OkCmd_Click()
{
    PopupAnswer = true;
    QDialog::accept();
}

void PopupFrm::CancelCmd_Click()
{
    PopupAnswer = false;
    QDialog::reject();
}

void PopupFrm::reject()
{
    CancelCmd_Click();
}

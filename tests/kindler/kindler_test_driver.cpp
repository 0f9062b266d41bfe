// Kindler as the program runs, with the diver's clicks made for it: Next on
// the welcome page, OK on the question, Download (or I agree) once offered,
// and OK on every message, whose text it writes as "box <text>" first. The
// installer or Flashwright it hands over to is started for real.
//   kindler_test_driver <Kindler's arguments>
#include "kindler/KindlerProgram.h"
#include "kindler/PopupFrm.h"
#include "kindler/frm_Kindler.h"
#include "ui_PopupFrm.h"
#include "ui_frm_Kindler.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <cstdio>

namespace {

bool offered(const QWidget* button)
{
    return button->isVisible() && button->isEnabled();
}

void act()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible())
            continue;
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            std::printf("box %s\n", qUtf8Printable(box->text()));
            std::fflush(stdout);
            box->accept();
        } else if (auto* popup = qobject_cast<PopupFrm*>(w)) {
            (popup->ui->OkCmd->isEnabled() ? popup->ui->OkCmd : popup->ui->CancelCmd)->click();
        } else if (auto* kindler = qobject_cast<frm_Kindler*>(w)) {
            if (offered(kindler->ui->cmdNext) && kindler->ui->lbWelcome->isVisible())
                kindler->ui->cmdNext->click();
            else if (offered(kindler->ui->cmdDownload))
                kindler->ui->cmdDownload->click();
            else if (offered(kindler->ui->AgreeCmd))
                kindler->ui->AgreeCmd->click();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QTimer diver;
    QObject::connect(&diver, &QTimer::timeout, &diver, act);
    diver.start(20);
    return KindlerProgram::run(app);
}

#include "platform/msgbox/MsgBox.h"
#include "shell/MDI_MainFrm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Keelbook"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    MDI_MainFrm::MDIForm_Initialize();
    MDI_MainFrm window;
    msgbox::setParent(&window);
    window.show();
    return app.exec();
}

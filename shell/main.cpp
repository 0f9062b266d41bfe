#include "dive/DiveFrm.h"
#include "places/CylinderFrm.h"
#include "platform/msgbox/MsgBox.h"
#include "shell/MDI_MainFrm.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Keelbook"));
    QApplication::setOrganizationName(QStringLiteral("Korvane"));
    // Closing the main window is the program's own decision (it asks about a
    // backup first), never Qt's when the last window goes.
    QApplication::setQuitOnLastWindowClosed(false);
    // The Dive view's catalogue button opens the Gear view's catalogue; the
    // two views don't know each other.
    DiveFrm::CylinderCatalogue = &CylinderFrm::ShowCatalogue;
    MDI_MainFrm::MDIForm_Initialize();
    MDI_MainFrm window;
    msgbox::setParent(&window);
    window.MDIForm_Load();
    window.showMaximized();
    return app.exec();
}

// Kindler: asks the update server for a newer release of Keelbook or of a
// dive computer's firmware, downloads it and hands it to the installer or
// to Flashwright.
//   kindler <code> <installed version> <mode> <language id> <kind> <caller title> [<e-mail>]
// The command text is the arguments joined by blanks.
#include "kindler/frm_Kindler.h"
#include "platform/system/System.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Every way out ends the program itself; a closed question is not one.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString commandText = app.arguments().mid(1).join(QLatin1Char(' '));
    frm_Kindler window(commandText);
    window.Form_Load();
    return app.exec();
}

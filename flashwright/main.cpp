// Flashwright: loads new firmware into the dive computer, keeping its
// profile memory, and restarts the program that asked for the update.
//   flashwright <firmware path>|<token>|<caller title>|<language id>|<e-mail>
// The command text is the arguments joined by blanks.
#include "flashwright/MFUMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString commandText = app.arguments().mid(1).join(QLatin1Char(' '));
    MFUMain window(commandText);
    window.Form_Load();
    window.show();
    return app.exec();
}

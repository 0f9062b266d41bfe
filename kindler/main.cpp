// Kindler: asks the update server for a newer release of Keelbook or of a
// dive computer's firmware, downloads it and hands it to the installer or
// to Flashwright. One runs per user at a time.
//   kindler <code> <installed version> <mode> <language id> <kind> <caller title> [<e-mail>]
// The command text is the arguments joined by blanks.
#include "kindler/KindlerProgram.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return KindlerProgram::run(app);
}

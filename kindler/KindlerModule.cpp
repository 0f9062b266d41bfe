/*
 * Opens the language file beside the program through the shared Functions routines and looks its
 * texts up by number.
 */
#include "kindler/KindlerModule.h"

#include "flashwright/Functions.h"
#include "kindler/Resources.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"

#include <QDir>

namespace KindlerModule {

bool OpenLanguageDB()
{
    const QString path = QDir(paths::programFolder()).filePath(QStringLiteral("Kindler.lng"));
    if (Functions::OpenLanguageFile(path, KindlerResources::LoadResString(20001)))
        return true;
    // Text 5033 for this message is read through the same file that has just failed to open.
    msgbox::MsgBox(LoadText(5033) + QStringLiteral(" 0001"), msgbox::OKOnly | msgbox::Critical, LoadText(5033));
    return false;
}

QString LoadText(int32_t id)
{
    return Functions::LoadText(id);
}

} // namespace KindlerModule

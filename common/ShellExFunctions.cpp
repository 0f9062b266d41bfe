/*
 * Chooses between starting a program and opening a document by whether parameters were given or
 * the file is executable, then hands the target to the system layer.
 */
#include "common/ShellExFunctions.h"

#include "platform/system/System.h"

#include <QFileInfo>

namespace ShellExFunctions {

bool ShellExecuteFile(const QString& file, int /*show*/, const QString& parameters, const QString& /*folder*/,
                      const QString& /*verb*/, QWidget* /*owner*/)
{
    const QFileInfo target(file);
    // A target given parameters counts as a program even when it is not an executable file.
    const bool program = !parameters.trimmed().isEmpty() || (target.isFile() && target.isExecutable());
    if (program)
        return sys::startProgram(file, parameters.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    return sys::shellOpen(file);
}

} // namespace ShellExFunctions

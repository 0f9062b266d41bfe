#include "kindler/KindlerProgram.h"

#include "flashwright/Functions.h"
#include "kindler/KindlerModule.h"
#include "kindler/Resources.h"
#include "kindler/UpdateCheck.h"
#include "kindler/frm_Kindler.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"

#include <QApplication>
#include <QWidget>

namespace KindlerProgram {

namespace {

// The title this Kindler's window would have had.
QString windowCaption(const UpdateCheck::Command& command, int row)
{
    const bool firmware = command.Kind != 0;
    return KindlerResources::LoadResString(row + 1000) + QLatin1Char(' ') + KindlerModule::LoadText(firmware ? 35 : 1);
}

} // namespace

std::unique_ptr<sys::SingleInstance> claim(const QString& commandText)
{
    // What one Kindler at a time guards is its downloads folder: two would
    // download into it at once, and the second would replace the release the
    // first had handed to its installer. The run-time folder's lock alone
    // does not guard it: a desktop session and a Kindler started over ssh or
    // by a scheduled job may each be given another run-time folder (or none,
    // and Qt makes one under TMPDIR). So a Kindler also holds a lock in the
    // downloads folder itself, which is the same for all of them; it also
    // holds the lock where the run-time folder can't (a read-only mount). It
    // lies in the user's data folder, so it is the user's alone, and Kindler
    // must be able to write there to keep a release at all, so wherever
    // Kindler can do its work the lock can be made. The run-time folder's lock
    // is kept, taken first, as it was.
    auto guard = std::make_unique<sys::SingleInstance>(InstanceName, AnswerWaitMs,
                                                       paths::downloadsFolder(QStringLiteral("kindler")));
    const sys::SingleInstance::Outcome outcome = guard->outcome();
    if (outcome == sys::SingleInstance::Outcome::First)
        return guard;
    guard.reset();
    // Its window in front is the answer: a message on top would only ask
    // for another click.
    if (outcome == sys::SingleInstance::Outcome::Raised)
        return nullptr;
    // Nothing came forward (a check runs unseen, or the running Kindler is
    // stuck): without a word the diver would not know the update was heard.
    const UpdateCheck::Command command = UpdateCheck::parseCommand(commandText);
    if (!command.usable)
        return nullptr;
    const int row = UpdateCheck::productRow(command.ProductCode, command.Kind != 0);
    if (row == 0)
        return nullptr;
    Functions::LanguageIndex = UpdateCheck::languageIndex(command.LanguageId);
    KindlerModule::OpenLanguageDB();
    msgbox::MsgBox(KindlerModule::LoadText(66), msgbox::OKOnly | msgbox::Information, windowCaption(command, row));
    return nullptr;
}

bool comeToFront(QWidget* window)
{
    QWidget* front = QApplication::activeModalWidget();
    if (!front && window && window->isVisible())
        front = window;
    if (!front) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) {
                front = w;
                break;
            }
        }
    }
    if (!front)
        return false;
    if (front->isMinimized())
        front->setWindowState(front->windowState() & ~Qt::WindowMinimized);
    front->raise();
    front->activateWindow();
    return true;
}

int run(QApplication& app)
{
    // Every way out ends the program itself; a closed question is not one.
    QApplication::setQuitOnLastWindowClosed(false);
    const QString commandText = app.arguments().mid(1).join(QLatin1Char(' '));
    const std::unique_ptr<sys::SingleInstance> guard = claim(commandText);
    if (!guard)
        return 0;
    frm_Kindler window(commandText);
    guard->serve([&window] { return comeToFront(&window); });
    window.Form_Load();
    return app.exec();
}

} // namespace KindlerProgram

#pragma once
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QWidget;

namespace testsupport {

// Points KEELBOOK_HOME and KEELBOOK_CONFIG at a fresh temporary folder, turns
// on scripted message boxes and dialogs and makes sys::endProgram throw
// sys::ProgramEnded. Called once by the shared main.
void installIsolation();

// Empties the scripted queues and the records of boxes, dialogs and started programs.
void clearRecords();

// Acts on the next modal window once it is up. Whatever act does, the window
// is closed afterwards so a failed check can't leave the test waiting.
void whenModal(std::function<void(QWidget*)> act);

// A fresh temporary folder for one test; removed with the object.
class TempDir {
public:
    TempDir();
    QString path() const;
    QString file(const QString& name) const;  // path()/name
private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// The factor by which test code stretches the program's waits it shortens
// and its own waits for an answer: KB_WAIT_SCALE, set by the test command
// (larger under the sanitizers); 1 when unset or not a positive number.
inline double kbWaitScale()
{
    bool ok = false;
    const double scale = qEnvironmentVariable("KB_WAIT_SCALE").toDouble(&ok);
    return ok && scale > 0 ? scale : 1.0;
}

// Root of the source tree (for resources/): KB_TEST_SOURCE_DIR, or the tree
// the program was built from.
QString sourceDir();

} // namespace testsupport

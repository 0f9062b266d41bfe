#pragma once
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace testsupport {

// Points KEELBOOK_HOME and KEELBOOK_CONFIG at a fresh temporary folder, turns
// on scripted message boxes and dialogs and makes sys::endProgram throw
// sys::ProgramEnded. Called once by the shared main.
void installIsolation();

// Empties the scripted queues and the records of boxes, dialogs and started programs.
void clearRecords();

// Acts on the next modal window once it is up. Whatever act does, the window
// is closed afterwards so a failed check can't leave the test waiting. With an
// owner the watch ends with it, so a window that never came is not acted on
// in another test (a test that checks nothing is asked).
void whenModal(std::function<void(QWidget*)> act, QObject* owner = nullptr);

// A fresh temporary folder for one test; removed with the object.
class TempDir {
public:
    TempDir();
    QString path() const;
    QString file(const QString& name) const;  // path()/name
private:
    std::unique_ptr<QTemporaryDir> dir_;
};

// Root of the source tree (for resources/): KB_TEST_SOURCE_DIR, or the tree
// the program was built from.
QString sourceDir();

// The factor by which tests stretch the waits they shorten for speed (a
// program's reply timeout, a server's deadline): KB_WAIT_SCALE, at least 1,
// which the test command sets larger under the sanitizers. A test tells a late
// answer from none only through a wait scaled by it, so a busy machine can't
// turn lateness into a fault.
double kbWaitScale();

} // namespace testsupport

#pragma once
#include <QObject>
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
// is closed afterwards so a failed check can't leave the test waiting. With an
// owner the watch ends with it, so a window that never came is not acted on
// in another test (a test that checks nothing is asked).
void whenModal(std::function<void(QWidget*)> act, QObject* owner = nullptr);

// Watches for modal windows for as long as it lives, every 5 ms, so that no
// watch is left over for another test. Only windows accepts takes (any
// without it) count. First: act runs on the first one, which is closed
// afterwards if act left it open, as whenModal does. Each: act runs once on
// every one that shows, and answers it itself, at once or later.
class ModalWatch {
public:
    enum class Windows { First, Each };
    explicit ModalWatch(std::function<void(QWidget*)> act, Windows which = Windows::First,
                        std::function<bool(QWidget*)> accepts = {});
    ~ModalWatch();
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;
    // How many windows act has run on.
    int seen() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// For ModalWatch's accepts: the windows of one class (QMessageBox, a form).
template <class W> bool isA(QWidget* w)
{
    return qobject_cast<W*>(w) != nullptr;
}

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

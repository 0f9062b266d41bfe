/*
 * Prepares the isolated surroundings of a test program and answers modal windows for tests.
 * installIsolation points the home, config and run-time folders into one temporary folder that
 * lives as long as the process, resets the registry, turns on scripted boxes and dialogs and
 * recorded program starts, and makes ending the program throw; clearRecords empties those records
 * between tests. whenModal and ModalWatch poll every 5 ms for a visible modal window, so they only
 * act while an event loop runs. The rest read environment variables that stretch waits or shorten
 * runs.
 */
#include "tests/support/TestSupport.h"
#include "tests/support/Isolation.h"
#include "tests/support/Rounds.h"

#include "platform/dialogs/Dialogs.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/registry/Registry.h"
#include "platform/system/System.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace testsupport {

static QTemporaryDir* sessionDir()
{
    // Function-local static: made on the first call, removed at program exit, and shared by
    // installIsolation and isolationFolder, so every folder of the run sits under one path.
    static QTemporaryDir dir;
    return &dir;
}

void installIsolation()
{
    QDir root(sessionDir()->path());
    root.mkpath("home");
    root.mkpath("config");
    qputenv("KEELBOOK_HOME", root.filePath("home").toUtf8());
    qputenv("KEELBOOK_CONFIG", root.filePath("config").toUtf8());
    // A run-time folder of its own, so that programs listening for close
    // requests in test processes running side by side never meet.
    root.mkpath("runtime");
    // Qt's QStandardPaths expects the run-time folder to be owner-only (0700) and warns about one
    // with wider rights.
    QFile::setPermissions(root.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", root.filePath("runtime").toUtf8());
    registry::reset();
    msgbox::setScripted(true);
    dialogs::setScripted(true);
    sys::setRecording(true);
    // A test that reaches the program's end unwinds with the exit code in sys::ProgramEnded
    // instead of leaving the process.
    sys::setEndProgramHandler([](int code) { throw sys::ProgramEnded{code}; });
}

QString isolationFolder()
{
    return sessionDir()->path();
}

void clearRecords()
{
    msgbox::clear();
    dialogs::clear();
    sys::clearStarted();
}

namespace {

// The visible modal window, if there is one.
QWidget* modalShown()
{
    QWidget* w = QApplication::activeModalWidget();
    return w && w->isVisible() ? w : nullptr;
}

} // namespace

void whenModal(std::function<void(QWidget*)> act, QObject* owner)
{
    auto* timer = new QTimer(owner);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        QWidget* w = modalShown();
        if (!w)
            return;
        // Stopped before act runs, so an event loop that act spins can't fire this timer again for
        // the same window.
        timer->stop();
        timer->deleteLater();
        act(w);
        if (w->isVisible())
            w->close();
    });
    timer->start();
}

// done holds QPointers: a deleted window's entry turns null and can't match a later window created
// at the same address.
struct ModalWatch::Impl {
    QTimer timer;
    std::vector<QPointer<QWidget>> done; // acted on, while they live
    int seen = 0;
};

ModalWatch::ModalWatch(std::function<void(QWidget*)> act, Windows which, std::function<bool(QWidget*)> accepts)
    : d_(std::make_unique<Impl>())
{
    Impl* d = d_.get();
    d->timer.setInterval(5);
    // The timer lives inside Impl, so the connection ends with the watch and the lambda never runs
    // once d is gone.
    QObject::connect(&d->timer, &QTimer::timeout, [d, act = std::move(act), which, accepts = std::move(accepts)] {
        QWidget* w = modalShown();
        if (!w || (accepts && !accepts(w)))
            return;
        // A window already acted on but still open is skipped on later ticks, so act runs once per
        // window.
        if (std::find(d->done.begin(), d->done.end(), w) != d->done.end())
            return;
        if (which == Windows::First)
            d->timer.stop();
        d->done.emplace_back(w);
        ++d->seen;
        act(w);
        if (which == Windows::First && w->isVisible())
            w->close();
    });
    d->timer.start();
}

ModalWatch::~ModalWatch() = default;

int ModalWatch::seen() const
{
    return d_->seen;
}

TempDir::TempDir() : dir_(std::make_unique<QTemporaryDir>()) {}
QString TempDir::path() const { return dir_->path(); }
QString TempDir::file(const QString& name) const { return QDir(dir_->path()).filePath(name); }

QString sourceDir()
{
    const QString s = qEnvironmentVariable("KB_TEST_SOURCE_DIR");
    return s.isEmpty() ? QStringLiteral(KB_SOURCE_DIR) : s;
}

double kbWaitScale()
{
    static const double scale = [] {
        bool ok = false;
        const double v = qEnvironmentVariable("KB_WAIT_SCALE").toDouble(&ok);
        // Unparsable values and those of 1 or less give 1, so waits are never shortened;
        // KB_WAIT_SCALE=3 turns waitFor's default 20000 ms into 60000 ms.
        return ok && v > 1 ? v : 1.0;
    }();
    return scale;
}

bool shortRun()
{
    return qEnvironmentVariableIntValue("KB_SHORT_RUN") != 0;
}

int killsPerWrite()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KB_CRASH_KILLS", &ok);
    // A positive KB_CRASH_KILLS wins; 0, a negative value or text falls back to 1 in a short run
    // and 10 otherwise.
    if (ok && n > 0)
        return n;
    return shortRun() ? 1 : 10;
}

bool tryStatement(int n)
{
    static const bool sampled = shortRun() || !qEnvironmentVariableIsEmpty("CI");
    // When sampled, statements 1 to 20 and every fifth one after run: 21 is skipped, 25 runs;
    // unsampled, all run.
    return !sampled || n <= 20 || n % 5 == 0;
}

} // namespace testsupport

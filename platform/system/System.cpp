#include "platform/system/System.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace sys {

namespace {

std::function<void(int)> g_endHandler;
bool g_recording = false;
bool g_shellOpenResult = true;
QList<Started> g_started;

// Priority classes and the nice values that stand for them. Real time is
// only the highest nice value: real-time scheduling could starve the desktop.
struct ClassNice { int priorityClass; int nice; };
// Normal comes first so that a nice value halfway between two reads as it.
constexpr ClassNice kClasses[] = {
    {Normal, 0},
    {Idle, 10},
    {High, -5},
    {RealTime, -10},
};

std::optional<int> niceOf(int priorityClass)
{
    for (const ClassNice& c : kClasses) {
        if (c.priorityClass == priorityClass)
            return c.nice;
    }
    return std::nullopt;
}

int classOf(int nice)
{
    int best = Normal;
    int bestDistance = 1000;
    for (const ClassNice& c : kClasses) {
        const int distance = std::abs(c.nice - nice);
        if (distance < bestDistance) {
            best = c.priorityClass;
            bestDistance = distance;
        }
    }
    return best;
}

pid_t target(qint64 pid)
{
    return pid == 0 ? ::getpid() : pid_t(pid);
}

std::optional<int> readNice(pid_t pid)
{
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id_t(pid));
    if (nice == -1 && errno != 0)
        return std::nullopt;
    return nice;
}

// Linux keeps a nice value per thread; a priority class belongs to the whole
// process, so every thread of it is set.
void setNice(pid_t pid, int nice)
{
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    const QStringList threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    if (threads.isEmpty()) {
        ::setpriority(PRIO_PROCESS, id_t(pid), nice);
        return;
    }
    for (const QString& thread : threads) {
        bool ok = false;
        const int tid = thread.toInt(&ok);
        if (ok)
            ::setpriority(PRIO_PROCESS, id_t(tid), nice);
    }
}

// A path or an address as the desktop wants it: "http:", "mailto:" and the
// like stand as given, anything else is a file or folder.
QUrl urlOf(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl, QUrl::StrictMode);
    if (url.isValid() && url.scheme().size() > 1)
        return url;
    return QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
}

} // namespace

void endProgram(int code)
{
    if (g_endHandler)
        g_endHandler(code);
    std::fflush(nullptr);
    std::exit(code);
}

void setEndProgramHandler(std::function<void(int)> handler)
{
    g_endHandler = std::move(handler);
}

int setProcessPriority(qint64 pid, int priorityClass)
{
    if (pid < 0)
        return 0;
    const pid_t p = target(pid);
    if (!readNice(p))
        return 0;
    // An unknown class leaves the process as it is; without privileges a
    // raise is refused and the class read back is the old one.
    if (const std::optional<int> nice = niceOf(priorityClass))
        setNice(p, *nice);
    return processPriority(pid);
}

int processPriority(qint64 pid)
{
    if (pid < 0)
        return 0;
    const std::optional<int> nice = readNice(target(pid));
    return nice ? classOf(*nice) : 0;
}

bool shellOpen(const QString& pathOrUrl)
{
    if (pathOrUrl.isEmpty())
        return false;
    if (g_recording) {
        g_started.append(Started{pathOrUrl, {}});
        return g_shellOpenResult;
    }
    return QDesktopServices::openUrl(urlOf(pathOrUrl));
}

bool startProgram(const QString& program, const QStringList& arguments, qint64* pid)
{
    if (pid)
        *pid = 0;
    if (program.isEmpty())
        return false;
    if (g_recording) {
        g_started.append(Started{program, arguments});
        return true;
    }
    return QProcess::startDetached(program, arguments, QString(), pid);
}

void setRecording(bool on) { g_recording = on; }
void setShellOpenResult(bool opened) { g_shellOpenResult = opened; }
const QList<Started>& started() { return g_started; }
void clearStarted() { g_started.clear(); }

void noContextMenu(QWidget* control)
{
    if (control)
        control->setContextMenuPolicy(Qt::NoContextMenu);
}

void restoreContextMenu(QWidget* control)
{
    if (control)
        control->setContextMenuPolicy(Qt::DefaultContextMenu);
}

} // namespace sys

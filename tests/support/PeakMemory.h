#pragma once
// The most the process's resident size grew while a test step ran, sampled
// from /proc every few milliseconds on the test's event loop.
#include <QFile>
#include <QTimer>
#include <algorithm>

namespace testsupport {

// Resident size of this process in KiB (0 when /proc can't be read).
inline qint64 residentKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

class PeakMemory {
public:
    PeakMemory()
        : base_(residentKb())
        , peak_(base_)
    {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] { sample(); });
        timer_.start();
    }
    void sample() { peak_ = std::max(peak_, residentKb()); }
    // Growth over the resident size at construction, in MiB.
    qint64 growthMb()
    {
        sample();
        return (peak_ - base_) / 1024;
    }

private:
    qint64 base_;
    qint64 peak_;
    QTimer timer_;
};

} // namespace testsupport

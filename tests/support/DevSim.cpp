/*
 * Emulates the serial device on a pseudo-terminal, so host code can open the slave path like a
 * real port. A worker thread started by the constructor reads the master, cuts the byte stream
 * into commands, and passes each either to an installed Mode or to handle, which answers from the
 * memory image. reply then applies any matching Fault before writePaced puts the bytes on the line
 * at the configured baud rate. The image, faults, trace, clock record and mode are guarded by
 * mutex_, so tests may read or change them while the thread runs. Every command and answer is kept
 * in the trace with its time since construction.
 */
#include "tests/support/DevSim.h"

#include <QDateTime>
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace devsim {

namespace {

qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Fractional milliseconds are kept by sleeping in microseconds; zero or negative waits return at
// once.
void sleepMs(double ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(qint64(ms * 1000)));
}

} // namespace

Simulator::Simulator(Image image)
    : image_(std::move(image))
{
    startMs_ = nowMs();
    // If any pty step fails, the constructor returns before starting the thread, leaving master_
    // at -1 when the master could not be set up.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return;
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    termios t {};
    if (tcgetattr(master_, &t) == 0) {
        // Raw mode passes every byte through unchanged, without line editing or translation.
        cfmakeraw(&t);
        t.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(master_, TCSANOW, &t);
    }
    slave_ = QString::fromLocal8Bit(ptsname(master_));
    // Holding the slave open keeps the pair alive while the host closes and
    // reopens its port (otherwise reads on the master fail until it returns).
    slaveKeep_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slaveKeep_ >= 0) {
        termios s {};
        tcgetattr(slaveKeep_, &s);
        cfmakeraw(&s);
        tcsetattr(slaveKeep_, TCSANOW, &s);
    }
    thread_ = std::thread([this] { run(); });
    // A thread still starting holds the sanitizer's allocator; a test that
    // forks right after (the crash harness) would give its child that lock
    // held forever. Once in its loop, an idle device allocates nothing.
    while (!running_)
        std::this_thread::yield();
}

Simulator::~Simulator()
{
    // run checks stop_ at least every 5 ms (the poll timeout), so the join waits for that plus any
    // command being handled.
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    if (slaveKeep_ >= 0)
        ::close(slaveKeep_);
    if (master_ >= 0)
        ::close(master_);
}

void Simulator::addFault(const Fault& f)
{
    // seen_ runs parallel to faults_, with one match counter per fault at the same index.
    std::lock_guard lock(mutex_);
    faults_.push_back(f);
    seen_.push_back(0);
}

void Simulator::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
    seen_.clear();
}

Image Simulator::image() const
{
    std::lock_guard lock(mutex_);
    return image_;
}

void Simulator::setImage(const Image& image)
{
    std::lock_guard lock(mutex_);
    image_ = image;
}

QByteArray Simulator::clockRecord() const
{
    std::lock_guard lock(mutex_);
    return clock_;
}

std::vector<TraceEntry> Simulator::trace() const
{
    std::lock_guard lock(mutex_);
    return trace_;
}

QStringList Simulator::commands() const
{
    QStringList out;
    for (const TraceEntry& e : trace()) {
        if (!e.fromHost)
            continue;
        QByteArray b = e.bytes;
        // A trailing zero byte is dropped from multi-byte commands: B1 00 24 00 is listed as "B1
        // 00 24".
        if (b.size() > 1 && b.endsWith('\0'))
            b.chop(1);
        out << QString::fromLatin1(b.toHex(' ').toUpper());
    }
    return out;
}

void Simulator::setMode(std::shared_ptr<Mode> mode)
{
    std::lock_guard lock(mutex_);
    mode_ = std::move(mode);
}

void Simulator::send(const QByteArray& bytes)
{
    writePaced(bytes);
    record(false, bytes);
}

void Simulator::clearTrace()
{
    std::lock_guard lock(mutex_);
    trace_.clear();
}

void Simulator::record(bool fromHost, const QByteArray& bytes, int writes)
{
    std::lock_guard lock(mutex_);
    trace_.push_back({ nowMs() - startMs_, fromHost, bytes, writes });
}

int Simulator::commandLength(quint8 first) const
{
    // Fixed command lengths by first byte; a command is not handled until that many bytes have
    // arrived.
    switch (first) {
    case 0x84: case 0xBA: case 0x97: case 0x98:
        return 2;
    case 0xA8:
        return 3;
    case 0xB1: case 0xB2: case 0xB4: case 0x91: case 0x6A:
        return 4;
    default:
        return 1;  // unknown: taken alone
    }
}

void Simulator::run()
{
    char buf[512];
    running_ = true;
    while (!stop_) {
        pollfd p { master_, POLLIN, 0 };
        // A 5 ms timeout lets the loop notice stop_ without any input.
        const int r = ::poll(&p, 1, 5);
        if (r <= 0 || !(p.revents & POLLIN)) {
            // A hang-up or error report would otherwise wake poll again at once, so the loop
            // sleeps instead of spinning.
            if (r > 0 && (p.revents & (POLLHUP | POLLERR)))
                sleepMs(5);
            continue;
        }
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0) {
            sleepMs(5);
            continue;
        }
        pending_.append(buf, n);
        // Every complete command in pending_ is handled before reading again; a partial one stays
        // for the next read.
        for (;;) {
            if (pending_.isEmpty())
                break;
            std::shared_ptr<Mode> mode;
            {
                std::lock_guard lock(mutex_);
                // The mode pointer is copied under the lock, so a mode replaced by setMode stays
                // alive until this command is done.
                mode = mode_;
            }
            // A pending data record is taken whole by its expected length, 18 bytes after B2 or 10
            // after 97, before the command table applies.
            int need = mode ? mode->commandLength(pending_)
                            : expectData_ > 0 ? expectData_ : commandLength(quint8(pending_[0]));
            if (pending_.size() < need)
                break;
            const QByteArray command = pending_.left(need);
            pending_.remove(0, need);
            // The device sees a command only once its last byte has come over the line.
            if (baud_ > 0)
                sleepMs(command.size() * 10000.0 / baud_);
            if (mode) {
                record(true, command);
                mode->handle(*this, command);
            } else
                handle(command);
        }
    }
}

const Fault* Simulator::faultFor(quint8 command, int line)
{
    std::lock_guard lock(mutex_);
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault& f = faults_[i];
        // A negative fault line matches any line. Each matching fault reached advances its counter
        // even when it does not fire; the loop stops at the first that fires, so later faults are
        // not counted for this answer.
        if (f.command != command || (f.line >= 0 && f.line != line))
            continue;
        ++seen_[i];
        // Occurrence 0 fires on every match; n fires only on the n-th, so occurrence 2 hits the
        // second matching answer.
        if (f.occurrence == 0 || f.occurrence == seen_[i])
            return &faults_[i];
    }
    return nullptr;
}

void Simulator::handle(const QByteArray& command)
{
    record(true, command);
    const quint8 code = quint8(command[0]);

    if (expectData_ > 0) {
        // The line or clock record that follows an acknowledged B2 or 97.
        expectData_ = 0;
        const QByteArray data = command;
        bool good = false;
        {
            std::lock_guard lock(mutex_);
            // A B2 record of 16 data bytes and their sum is stored only if the sum matches; the
            // 18th byte is not kept.
            if (dataFor_ == 0xB2 && writeLine_ >= 0 && lineSum(data.left(16)) == quint8(data[16])) {
                image_.memory.replace(writeLine_ * 17, 17, data.left(17));
                good = true;
            } else if (dataFor_ == 0x97) {
                quint32 s = 0;
                for (int i = 0; i < 8; ++i)
                    s += quint8(data[i]);
                // The clock record's ninth byte must be the 8-bit sum of the first eight.
                good = quint8(s) == quint8(data[8]);
                if (good)
                    clock_ = data.left(9);
            }
        }
        // The distinct answer code and writeLine_ let a fault target this acknowledgement
        // separately from the B2 or 97 itself.
        reply(dataFor_ == 0xB2 ? 0xB3 : 0x99, QByteArray(1, good ? char(0x5A) : char(0xA5)), writeLine_);
        return;
    }

    const int line = command.size() >= 3 ? (quint8(command[1]) << 8) | quint8(command[2]) : -1;
    switch (code) {
    case 0x84: {
        awake_ = true;
        QByteArray r(1, char(0x5A));
        r += image().identity.left(16).leftJustified(16, ' ');
        r += char(0x00);
        reply(code, r, -1);
        break;
    }
    case 0xA8:
        awake_ = false;
        reply(code, QByteArray(1, char(0x5A)), -1);
        break;
    case 0xB1:
    case 0xB4: {
        // While asleep, the read, revision and write commands get no answer at all.
        if (!awake_)
            break;
        // B4 reads eight lines from the given one, with a single sum from lineSum over all 128
        // bytes, while B1 sends the line's stored sum; lines outside the image read as zeros.
        const int lines = code == 0xB1 ? 1 : 8;
        QByteArray r(1, char(0x5A));
        {
            std::lock_guard lock(mutex_);
            QByteArray data;
            for (int i = 0; i < lines; ++i) {
                const int n = line + i;
                data += (n >= 0 && n < LineCount) ? image_.memory.mid(n * 17, 16) : QByteArray(16, '\0');
            }
            r += data;
            r += char(lines == 1 && line >= 0 && line < LineCount ? image_.memory[line * 17 + 16] : char(lineSum(data)));
        }
        reply(code, r, line);
        break;
    }
    case 0xBA:
        if (awake_)
            reply(code, QByteArray(1, char(0x5A)) + char(image().lcdRev), -1);
        break;
    case 0xB2:
    case 0x97:
        if (!awake_)
            break;
        // The acknowledgement only arms the data phase; the next expectData_ bytes are then taken
        // as the record.
        writeLine_ = code == 0xB2 ? line : -1;
        dataFor_ = code;
        expectData_ = code == 0xB2 ? 18 : 10;
        reply(code, QByteArray(1, char(0x5A)), line);
        break;
    case 0x6A:
    case 0x98:
        awake_ = false;
        break;
    default:  // 0x91 and anything unknown: no answer
        break;
    }
}

void Simulator::reply(quint8 command, QByteArray bytes, int line)
{
    // After a Disconnect fault fires, every later reply is dropped.
    if (disconnected_)
        return;
    const Fault* f = faultFor(command, line);
    int parts = 1;
    if (f) {
        switch (f->kind) {
        case FaultKind::Refuse:
            bytes = QByteArray(1, char(0xA5));
            // Refusing or silencing B2 or 97 cancels the data phase, so the host's next bytes are
            // parsed as commands again.
            if ((command == 0xB2 || command == 0x97))
                expectData_ = 0;
            break;
        case FaultKind::Silent:
            if (command == 0xB2 || command == 0x97)
                expectData_ = 0;
            return;
        case FaultKind::Delay:
            sleepMs(f->value);
            break;
        case FaultKind::BadSum:
            if (bytes.size() > 1)
                bytes[bytes.size() - 1] = char(quint8(bytes.back()) ^ 0xFF);
            break;
        case FaultKind::Split:
            parts = std::max(1, f->value);
            break;
        case FaultKind::WrongIdentity:
            if (command == 0x84)
                bytes = QByteArray(1, char(0x5A)) + QByteArray("OTHERDEV 9Z     ") + char(0);
            break;
        case FaultKind::Disconnect:
            disconnected_ = true;
            return;
        case FaultKind::Differ:
            if (bytes.size() >= 18) {
                // Flips the lowest bit of the first data byte and recomputes the sum, giving a
                // well-formed answer with different content.
                bytes[1] = char(quint8(bytes[1]) ^ 0x01);
                bytes[17] = char(lineSum(bytes.mid(1, 16)));
            }
            break;
        }
    }
    // Split writes pieces of ceil(size / parts) bytes: an 18-byte answer in 4 parts goes out as 5,
    // 5, 5 and 3 bytes.
    const qsizetype step = (bytes.size() + parts - 1) / parts;
    int writes = 0;
    for (qsizetype at = 0; at < bytes.size(); at += step, ++writes) {
        writePaced(bytes.mid(at, step));
        if (parts > 1)
            sleepMs(20);  // apart, as a slow cable's bytes come; a late reader may still get them at once
    }
    // The trace holds the bytes as faulted, with the number of writes used.
    record(false, bytes, std::max(writes, 1));
}

void Simulator::writePaced(const QByteArray& bytes)
{
    // The whole chunk's line time is spent before writing it.
    if (baud_ > 0)
        sleepMs(bytes.size() * 10000.0 / baud_);
    qsizetype done = 0;
    while (done < bytes.size() && !stop_) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        // Partial writes continue from where they stopped; a zero, interrupted or would-block
        // write retries after 1 ms, and any other error abandons the rest.
        if (n > 0)
            done += n;
        else if (n < 0 && errno != EINTR && errno != EAGAIN)
            return;
        else
            sleepMs(1);
    }
}

} // namespace devsim

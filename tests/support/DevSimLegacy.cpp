/*
 * Serves the first- and second-generation command sets as a Mode of the simulator, so the
 * simulator hands it each framed command on the device thread. commandLength sizes a frame from
 * its first byte, handle rejects frames that break the table and dispatches to handleG1 or
 * handleG2, and every answer passes through reply, which applies any matching fault before
 * sim.send paces and traces it. The image, wake state, faults, commits, clocks and protocol errors
 * sit under mutex_, because the test thread reads them through the accessors while the device
 * thread changes them.
 */
#include "tests/support/DevSimLegacy.h"

#include <chrono>
#include <thread>

namespace devsim {

LegacyDevice::LegacyDevice(int generation, LegacyImage image)
    : generation_(generation)
    , image_(std::move(image))
{
}

// seen_ runs parallel to faults_: seen_[i] counts the commands that matched fault i, so both must
// grow together.
void LegacyDevice::addFault(const Fault& f)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(f);
    seen_.push_back(0);
}

LegacyImage LegacyDevice::image() const
{
    std::lock_guard lock(mutex_);
    return image_;
}

bool LegacyDevice::awake() const
{
    std::lock_guard lock(mutex_);
    return awake_;
}

std::vector<QByteArray> LegacyDevice::clocks() const
{
    std::lock_guard lock(mutex_);
    return clocks_;
}

QStringList LegacyDevice::commits() const
{
    std::lock_guard lock(mutex_);
    return commits_;
}

QStringList LegacyDevice::protocolErrors() const
{
    std::lock_guard lock(mutex_);
    return protocolErrors_;
}

// Every command of the host ends in the zero byte its sender appends. The
// keep-awake of both generations is the one byte 91.
int LegacyDevice::commandLength(const QByteArray& pending)
{
    // pending must hold at least one byte. An unknown byte is taken alone as a one-byte frame,
    // which wellFramed then rejects. For example, a generation-1 34 frame is 34 hi lo hi lo 00.
    const quint8 first = quint8(pending[0]);
    if (generation_ == 1) {
        switch (first) {
        case 0xAA: case 0x88: case 0x18: case 0x91: return 2;
        case 0x72: case 0x6A: return 4;
        case 0x34: return 6;
        default: return 1;
        }
    }
    switch (first) {
    case 0x55: case 0x90: case 0x95: case 0x91: case 0x98: return 2;
    case 0x20: return 6;
    case 0x94: return 10;
    case 0x40: return 21;
    default: return 1;
    }
}

bool LegacyDevice::wellFramed(const QByteArray& c)
{
    const quint8 code = quint8(c[0]);
    const auto at = [&](int i) { return quint8(c[i]); };
    // Three checks come first: the frame's length must match the table, it must be at least two
    // bytes, and it must end in 00. A lone unknown byte fails the size check and is logged.
    bool good = c.size() == commandLength(c) && c.size() >= 2 && at(int(c.size()) - 1) == 0;
    if (good && generation_ == 1) {
        switch (code) {
        case 0x72:
            good = at(1) == 0x03 && (at(2) == 0x00 || at(2) == 0x10);
            break;
        case 0x6A:
            switch (at(1)) {
            case 0x02: case 0x0A: break;
            case 0x05: good = at(2) == 0xA5; break;
            case 0x08: case 0x0D: good = at(2) == 0x00; break;
            default: good = false;
            }
            break;
        case 0x34:
            // The line address is sent twice, so 34 00 05 00 05 00 passes and 34 00 05 00 06 00
            // does not.
            good = at(1) == at(3) && at(2) == at(4);
            break;
        default:
            break;
        }
    } else if (good) {
        switch (code) {
        case 0x20:
            good = at(1) == at(3) && at(2) == at(4);
            break;
        case 0x40:
            good = at(1) == 0x05 && at(2) == 0x00;
            break;
        default:
            break;
        }
    }
    if (!good) {
        std::lock_guard lock(mutex_);
        protocolErrors_ << QString::fromLatin1(c.toHex(' ').toUpper());
    }
    return good;
}

const Fault* LegacyDevice::faultFor(quint8 command, int line)
{
    std::lock_guard lock(mutex_);
    // Faults are checked in the order they were added. A command that makes a fault fire is not
    // counted by the faults after it.
    for (size_t i = 0; i < faults_.size(); ++i) {
        const Fault& f = faults_[i];
        if (f.command != command || (f.line >= 0 && f.line != line))
            continue;
        ++seen_[i];
        // An occurrence of 0 fires on every match. An occurrence of 2 fires only on the second
        // match and never after.
        if (f.occurrence == 0 || f.occurrence == seen_[i])
            return &faults_[i];
    }
    return nullptr;
}

void LegacyDevice::reply(Simulator& sim, quint8 command, QByteArray bytes, int line)
{
    // Once disconnected, no fault is counted or fired.
    if (disconnected_)
        return;
    const Fault* f = faultFor(command, line);
    int parts = 1;
    if (f) {
        switch (f->kind) {
        case FaultKind::Refuse:
            bytes = QByteArray(1, char(0xA5));
            break;
        case FaultKind::Silent:
            return;
        case FaultKind::Delay:
            std::this_thread::sleep_for(std::chrono::milliseconds(f->value));
            break;
        case FaultKind::BadSum:
            if (bytes.size() > 1)
                bytes[bytes.size() - 1] = char(quint8(bytes.back()) ^ 0xFF);
            break;
        case FaultKind::Split:
            parts = std::max(1, f->value);
            break;
        case FaultKind::WrongIdentity:
            bytes = QByteArray(1, char(0x5A)) + QByteArray("OTHERDEV 9Z     ") + char(0);
            // The 72 reply carries one 8-byte identity half; the wake-up replies carry 16
            // characters.
            if (command == 0x72)
                bytes = QByteArray(1, char(0x5A)) + QByteArray("OTHERDEV") + char(0);
            break;
        case FaultKind::Disconnect:
            disconnected_ = true;
            return;
        case FaultKind::Differ:
            // In an 18-byte line reply (5A, 16 data bytes, sum), the low bit of the first data
            // byte is flipped and byte 17 is recomputed with lineSum, so the sum still matches.
            if (bytes.size() >= 18) {
                bytes[1] = char(quint8(bytes[1]) ^ 0x01);
                bytes[17] = char(lineSum(bytes.mid(1, 16)));
            }
            break;
        }
    }
    // Ceiling division sizes the pieces: 18 bytes in 4 parts gives a step of 5, sent as 5, 5, 5
    // and 3 bytes. Empty bytes give a step of 0 and send nothing.
    const qsizetype step = (bytes.size() + parts - 1) / parts;
    for (qsizetype at = 0; at < bytes.size(); at += step) {
        sim.send(bytes.mid(at, step));
        if (parts > 1)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

QByteArray LegacyDevice::lineReply(int line) const
{
    std::lock_guard lock(mutex_);
    QByteArray r(1, char(0x5A));
    // Line n starts at byte n*17 of memory. A line out of range is answered with 5A and 17 zero
    // bytes.
    if (line >= 0 && line < LegacyLineCount)
        r += image_.memory.mid(line * 17, 17);
    else
        r += QByteArray(17, '\0');
    return r;
}

void LegacyDevice::handle(Simulator& sim, const QByteArray& command)
{
    // A malformed frame gets no answer.
    if (!wellFramed(command))
        return;
    if (generation_ == 1)
        handleG1(sim, command);
    else
        handleG2(sim, command);
}

void LegacyDevice::handleG1(Simulator& sim, const QByteArray& c)
{
    const quint8 code = quint8(c[0]);
    switch (code) {
    case 0xAA:
        // The interface text is cut or space-padded to exactly 10 bytes, with no 5A in front.
        reply(sim, code, image().interfaceText.left(10).leftJustified(10, ' '));
        break;
    case 0x88: {
        {
            std::lock_guard lock(mutex_);
            awake_ = true;
        }
        reply(sim, code, QByteArray(1, char(0x5A)) + QByteArray(9, '\0'));
        break;
    }
    case 0x72: {
        if (!awake())
            break;
        // A third byte of 10 selects identity bytes 8 to 15, and 00 selects bytes 0 to 7.
        const int half = quint8(c[2]) == 0x10 ? 1 : 0;
        reply(sim, code, QByteArray(1, char(0x5A)) + image().identity.mid(half * 8, 8) + char(0));
        break;
    }
    case 0x18:
        if (awake())
            reply(sim, code, QByteArray(1, char(0x5A)) + char(0));
        break;
    case 0x34: {
        if (!awake())
            break;
        const int line = quint8(c[1]) * 256 + quint8(c[2]);
        reply(sim, code, lineReply(line), line);
        break;
    }
    case 0x6A: {
        const quint8 sub = quint8(c[1]), v = quint8(c[2]);
        // 6A 05 A5 works even while asleep: it ends the session, drops the uncommitted nibbles and
        // gets no reply.
        if (sub == 0x05) {
            std::lock_guard lock(mutex_);
            awake_ = false;
            pending_.clear();
            break;
        }
        if (!awake())
            break;
        if (sub == 0x02) {
            std::lock_guard lock(mutex_);
            pending_.push_back(v);
        } else if (sub == 0x0A) {
            std::lock_guard lock(mutex_);
            // The page byte has its nibbles swapped, so 0x50 gives (0)*16 + 5 = page 5.
            const int page = (v & 15) * 16 + (v >> 4);
            if (page == 5) {
                QByteArray line = image_.line(5);
                int times[16] = {};
                for (const quint8 p : pending_) {
                    const int address = p >> 4;
                    if (times[address] >= 2) {
                        // A line has only two places for each address.
                        protocolErrors_ << QStringLiteral("nibble address %1 a third time").arg(address);
                        continue;
                    }
                    // An address's first nibble goes to place k = address and its second to
                    // address + 16. An even k is the low nibble of byte k/2 and an odd k the high
                    // one, so address 3 a second time writes the high nibble of byte 9.
                    const int k = address + 16 * times[address]++;
                    const quint8 nibble = p & 15;
                    quint8 b = quint8(line[k / 2]);
                    b = k % 2 == 0 ? quint8((b & 0xF0) | nibble) : quint8((b & 0x0F) | nibble << 4);
                    line[k / 2] = char(b);
                }
                image_.setLine(5, line);
            }
            // Every page commit is logged, but only page 5 changes the image.
            commits_ << QStringLiteral("EEP %1").arg(page);
            pending_.clear();
        } else if (sub == 0x0D) {
            std::lock_guard lock(mutex_);
            QByteArray clock(16, '\0');
            for (quint8 p : pending_)
                clock[p >> 4] = char(p & 15);
            clocks_.push_back(clock);
            commits_ << QStringLiteral("CLOCK");
            pending_.clear();
        }
        reply(sim, code, QByteArray(1, char(0x5A)));
        break;
    }
    default:   // the keep-awake 91: no answer
        break;
    }
}

void LegacyDevice::handleG2(Simulator& sim, const QByteArray& c)
{
    const quint8 code = quint8(c[0]);
    switch (code) {
    case 0x55:
        reply(sim, code, image().interfaceText.left(10));
        break;
    case 0x90:
    case 0x95: {
        {
            std::lock_guard lock(mutex_);
            awake_ = true;
        }
        reply(sim, code, QByteArray(1, char(0x5A)) + image().identity.left(16));
        break;
    }
    case 0x20: {
        if (!awake())
            break;
        const int line = quint8(c[1]) + quint8(c[2]) * 256;
        reply(sim, code, lineReply(line), line);
        break;
    }
    case 0x91:
        if (awake())
            reply(sim, code, QByteArray(1, char(0x5A)) + char(0x01) + char(0x02));
        break;
    case 0x40: {
        if (!awake())
            break;
        // The frame is 40 05 00, 16 data bytes, the low byte of their sum, then 00. A bad sum gets
        // A5 and leaves the image unchanged.
        const QByteArray data = c.mid(3, 16);
        quint32 s = 0;
        for (char b : data)
            s += quint8(b);
        const bool good = quint8(s) == quint8(c[19]) && quint8(c[1]) == 0x05;
        if (good) {
            std::lock_guard lock(mutex_);
            image_.setLine(5, data);
            commits_ << QStringLiteral("LINE 5");
        }
        reply(sim, code, QByteArray(1, good ? char(0x5A) : char(0xA5)));
        break;
    }
    case 0x94: {
        // The clock record is stored even while asleep and gets no reply.
        std::lock_guard lock(mutex_);
        clocks_.push_back(c.mid(1, 8));
        break;
    }
    case 0x98: {
        // The end of the session gets no reply.
        std::lock_guard lock(mutex_);
        awake_ = false;
        break;
    }
    default:
        break;
    }
}

} // namespace devsim

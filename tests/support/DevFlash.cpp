/*
 * Plays the loader's side of a firmware upload for the simulator. commandLength tells the
 * simulator how many pending bytes make one frame, and handle answers each frame through reply. A
 * command that announces data (B5, B7, B2 or 97) sets expectData_, so the next frame is read as
 * its payload. Pages from B5 or B7 wait in staged_ until a block-end word commits them as code, or
 * until another command stores them into memory as profile pages. Faults added by a test are
 * matched per command in faultFor and can change the answer, drop it, or leave the device
 * disconnected, asleep or silent after a restart.
 */
#include "tests/support/DevFlash.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

namespace devsim {

namespace {
// Wall-clock milliseconds, compared against silentUntil_ to time the silence after a commit.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }
// One-byte answers: 5A acknowledges a frame and A5 refuses it.
const QByteArray Ack(1, char(0x5A));
const QByteArray Nak(1, char(0xA5));
// Big-endian word from bytes 1 and 2 of a command, so the command needs at least three bytes; B4
// 01 20 gives 0x0120, block 288.
int wordOf(const QByteArray& c) { return (quint8(c[1]) << 8) | quint8(c[2]); }
} // namespace

FlashDevice::FlashDevice(const FlashConfig& config, QByteArray memory)
    : config_(config)
    , memory_(std::move(memory))
    , revision_(config.revision)
    , version_(config.version)
{
    // Cuts or zero-pads memory to exactly pages * 128 bytes (65,536 for 512 pages), so every block
    // a command names within the pages can be read.
    memory_ = memory_.leftJustified(config_.pages * 128, '\0', true);
}

QByteArray FlashDevice::memoryOf(const Image& image, int pages)
{
    // Lines are appended in order, then the result is padded with zeros or cut to the device's
    // size.
    QByteArray m;
    for (int n = 0; n < LineCount; ++n)
        m += image.line(n);
    return m.leftJustified(pages * 128, '\0', true);
}

// The checks run in this order because a repeated address frame must be recognised before the
// awaited data length is returned; otherwise its bytes would be taken as the start of the data
// frame.
int FlashDevice::commandLength(const QByteArray& pending)
{
    // A host whose acknowledge came late sends the address frame again on its
    // own; it is not the start of the data.
    if (expectData_ > 0 && pending == lastAddress_)
        return int(lastAddress_.size());
    // The full length of the awaited data frame: 130 after B5 or B7, 18 after B2 and 10 after 97.
    if (expectData_ > 0)
        return expectData_;
    // With no data awaited, the first byte decides the frame length; an unknown byte is taken as a
    // one-byte frame, so the simulator keeps consuming input. pending must not be empty here.
    switch (quint8(pending[0])) {
    case 0x84: case 0x82: case 0xBA: case 0x97:
        return 2;
    case 0xA8:
        return 3;
    case 0xB2: case 0xB4: case 0xB5: case 0xB6: case 0xB7: case 0xB8: case 0xB9:
        return 4;
    default:
        return 1;
    }
}

// seen_ runs parallel to faults_, one occurrence counter per fault, starting at zero.
void FlashDevice::addFault(const FlashFault& fault)
{
    std::lock_guard lock(mutex_);
    faults_.push_back(fault);
    seen_.push_back(0);
}

// The counters go with their faults, so faults added afterwards count occurrences from zero.
void FlashDevice::clearFaults()
{
    std::lock_guard lock(mutex_);
    faults_.clear();
    seen_.clear();
}

// Clears only the disconnection; sleep ends with a wake-up command, and the restart silence ends
// with time or endRestart.
void FlashDevice::reconnect()
{
    std::lock_guard lock(mutex_);
    disconnected_ = false;
}

void FlashDevice::endRestart()
{
    std::lock_guard lock(mutex_);
    silentUntil_ = 0;
}

QByteArray FlashDevice::memory() const
{
    std::lock_guard lock(mutex_);
    return memory_;
}

// Block b covers bytes b * 16 to b * 16 + 15; past the end of memory, mid returns fewer bytes or
// none.
QByteArray FlashDevice::block(int b) const
{
    std::lock_guard lock(mutex_);
    return memory_.mid(b * 16, 16);
}

QByteArray FlashDevice::identity() const
{
    std::lock_guard lock(mutex_);
    // Three words in 16 characters: the size takes what the name leaves.
    const QByteArray head = config_.idName + " V" + revision_ + ' ';
    // The page count is zero-padded to fill what the head leaves: "KORVPAV V1A " is 12 characters,
    // so 512 becomes "0512". A head of 16 characters or more gets no padding and is cut to 16.
    return (head + QByteArray::number(config_.pages).rightJustified(16 - head.size(), '0')).left(16);
}

QByteArray FlashDevice::revision() const
{
    std::lock_guard lock(mutex_);
    return revision_;
}

quint8 FlashDevice::version() const
{
    std::lock_guard lock(mutex_);
    return version_;
}

QByteArray FlashDevice::clockRecord() const
{
    std::lock_guard lock(mutex_);
    return clock_;
}

QList<QByteArray> FlashDevice::committedCode() const
{
    std::lock_guard lock(mutex_);
    return code_;
}

int FlashDevice::commits() const
{
    std::lock_guard lock(mutex_);
    return commits_;
}

// A fault matches on its command and on whether the frame is a data frame. One with after set is
// passed over until that command is in heard_. handle adds a command to heard_ only after this
// call, so a fault whose after is its own command starts counting at that command's second
// arrival. When several faults fire at once, the first added one wins.
const FlashFault* FlashDevice::faultFor(quint8 command, bool data)
{
    std::lock_guard lock(mutex_);
    const FlashFault* hit = nullptr;
    for (size_t i = 0; i < faults_.size(); ++i) {
        if (faults_[i].command != command || faults_[i].data != data)
            continue;
        if (faults_[i].after != 0 && std::find(heard_.begin(), heard_.end(), faults_[i].after) == heard_.end())
            continue;
        // Every fault counts the command, so faults on successive occurrences all fire.
        ++seen_[i];
        if (!hit && (faults_[i].occurrence == 0 || faults_[i].occurrence == seen_[i]))
            hit = &faults_[i];
    }
    return hit;
}

bool FlashDevice::restarting() const
{
    std::lock_guard lock(mutex_);
    // Each of the three states stops answers to commands; handle clears asleep_ on a wake-up
    // before it checks this.
    return disconnected_ || asleep_ || nowMs() < silentUntil_;
}

// The command byte is not used; bytes go to the simulator as given.
void FlashDevice::reply(Simulator& sim, quint8 command, const QByteArray& bytes)
{
    Q_UNUSED(command);
    sim.send(bytes);
}

void FlashDevice::storeStaged()
{
    // Pages that were not made code are taken as profile pages.
    std::lock_guard lock(mutex_);
    for (const QByteArray& p : std::as_const(staged_)) {
        // Each staged entry starts with the two address bytes B5 or B7 carried, big-endian;
        // address 3 with profileFirstBlock 0x100 gives block 259, bytes 4,144 to 4,271.
        const int block = config_.profileFirstBlock + ((quint8(p[0]) << 8) | quint8(p[1]));
        // A page is written only when all eight of its blocks lie within memory, and only the
        // first 128 of its 129 bytes are stored.
        if (block >= 0 && (block + 8) * 16 <= memory_.size())
            memory_.replace(block * 16, 128, p.mid(2, 128));
    }
    staged_.clear();
    stagedFor_ = 0;
}

void FlashDevice::commit(bool block2)
{
    std::lock_guard lock(mutex_);
    // Committed pages keep their address and all 129 bytes, as committedCode reports them.
    code_ += staged_;
    staged_.clear();
    stagedFor_ = 0;
    ++commits_;
    // A B9 commit changes the version and a B6 commit changes the revision, which identity then
    // reports.
    if (block2)
        version_ = config_.newVersion;
    else
        revision_ = config_.newRevision;
    if (config_.eraseRingOnCommit) {
        const int first = config_.profileFirstBlock;
        // The erased ring runs from profileFirstBlock to lastRingBlock inclusive; with the
        // defaults that is 0x100 to 512 * 8 - 0x33 = 4,045, or 3,790 blocks of 0xFF.
        const int last = config_.pages * 8 - config_.profileTailGap;
        memory_.replace(first * 16, (last - first + 1) * 16, QByteArray((last - first + 1) * 16, char(0xFF)));
        // An empty ring: both pointers on the ring's first block.
        const quint16 w = config_.pages == 1024 ? quint16(first) : quint16(first << 4);
        for (int at : {72, 74}) {
            memory_[at] = char(w & 0xFF);
            memory_[at + 1] = char(w >> 8);
        }
    }
    // A negative length makes the silence end only through endRestart.
    silentUntil_ = config_.restartSilentMs < 0 ? std::numeric_limits<qint64>::max() : nowMs() + config_.restartSilentMs;
}

void FlashDevice::handle(Simulator& sim, const QByteArray& command)
{
    const quint8 code = quint8(command[0]);

    // While data is awaited, the same address frame again is acknowledged again, and the data is
    // still awaited.
    if (expectData_ > 0 && command == lastAddress_) {
        reply(sim, code, Ack);
        return;
    }
    if (expectData_ > 0) {
        // The expectation is cleared before any fault is applied, so a dropped or faulted data
        // frame never leaves the device waiting.
        expectData_ = 0;
        lastAddress_.clear();
        const quint8 forCommand = dataFor_;
        if (dropData_ || restarting())
            return;
        const FlashFault* f = faultFor(forCommand, true);
        // A Disconnect or Asleep fault on a data frame gets no reply at all, not even half of one.
        if (f && (f->kind == FlashFaultKind::Disconnect || f->kind == FlashFaultKind::Asleep)) {
            std::lock_guard lock(mutex_);
            (f->kind == FlashFaultKind::Asleep ? asleep_ : disconnected_) = true;
            return;
        }
        // After a faulted block (Forget aside), the host sends the block again without a new
        // address, so another 18-byte frame is awaited. dataFramesLeft_ starts at 5, which allows
        // four such repeats after the first faulted frame.
        if (f && f->kind != FlashFaultKind::Forget && forCommand == 0xB2 && --dataFramesLeft_ > 0)
            expectData_ = 18;
        // No answer, but a repeat set up just above is still awaited.
        if (f && f->kind == FlashFaultKind::Silent)
            return;
        bool good = !(f && (f->kind == FlashFaultKind::Refuse || f->kind == FlashFaultKind::BadSum));
        const bool keep = !(f && f->kind == FlashFaultKind::Forget);
        // A switch between B5 and B7 pages first stores the earlier kind as profile pages.
        if (forCommand == 0xB5 || forCommand == 0xB7) {
            if (good && keep) {
                if (stagedFor_ != 0 && stagedFor_ != forCommand)
                    storeStaged();
                QByteArray p;
                p.append(char(dataAddress_ >> 8)).append(char(dataAddress_ & 0xFF)).append(command.left(129));
                staged_.append(p);
                stagedFor_ = forCommand;
            }
        } else if (forCommand == 0xB2) {
            // The block's sixteen bytes, summed modulo 256, must equal byte 16: sixteen 0x11 bytes
            // sum to 0x110, so byte 16 must be 0x10.
            quint8 s = 0;
            for (int i = 0; i < 16; ++i)
                s = quint8(s + quint8(command[i]));
            good = good && s == quint8(command[16]);
            std::lock_guard lock(mutex_);
            // A block whose address lies past the end of memory is acknowledged but not written.
            if (good && keep && (dataAddress_ + 1) * 16 <= memory_.size())
                memory_.replace(dataAddress_ * 16, 16, command.left(16));
        } else if (forCommand == 0x97) {
            // The clock record's eight bytes are checked against its ninth, and all nine are kept.
            quint8 s = 0;
            for (int i = 0; i < 8; ++i)
                s = quint8(s + quint8(command[i]));
            good = good && s == quint8(command[8]);
            std::lock_guard lock(mutex_);
            if (good)
                clock_ = command.left(9);
        }
        reply(sim, forCommand, good ? Ack : Nak);
        return;
    }

    // A wake-up clears sleep before the restart check, so it is answered unless the device is
    // disconnected or still silent.
    if (code == 0x84 || code == 0x82) {
        std::lock_guard lock(mutex_);
        asleep_ = false;
    }
    if (restarting())
        return;

    // Staged pages live only until a command of another kind arrives.
    const bool keepsStaged = code == stagedFor_ || (stagedFor_ == 0xB5 && code == 0xB6)
        || (stagedFor_ == 0xB7 && (code == 0xB8 || code == 0xB9));
    // Stored before the command is served, so a B4 read that follows B5 pages already sees them in
    // memory.
    if (stagedFor_ != 0 && !keepsStaged)
        storeStaged();

    // Looked up before the command joins heard_; see faultFor.
    const FlashFault* f = faultFor(code, false);
    {
        std::lock_guard lock(mutex_);
        if (std::find(heard_.begin(), heard_.end(), code) == heard_.end())
            heard_.push_back(code);
        if (f && f->kind == FlashFaultKind::Asleep)
            asleep_ = true;
    }
    // Applies the command's fault to its answer. Silent and Asleep send nothing, Refuse sends A5,
    // and Disconnect sends half the reply (9 of the 18 bytes of a wake-up answer) and then stops
    // answering. BadSum and Forget have no effect here.
    const auto answer = [&](const QByteArray& bytes) {
        if (f && (f->kind == FlashFaultKind::Silent || f->kind == FlashFaultKind::Asleep))
            return;
        if (f && f->kind == FlashFaultKind::Refuse) {
            reply(sim, code, Nak);
            return;
        }
        if (f && f->kind == FlashFaultKind::Disconnect) {
            reply(sim, code, bytes.left(bytes.size() / 2));
            std::lock_guard lock(mutex_);
            disconnected_ = true;
            return;
        }
        reply(sim, code, bytes);
    };

    switch (code) {
    case 0x84:
    case 0x82:
        answer(Ack + identity() + '\0');
        break;
    case 0xBA:
        answer(Ack + char(version()));
        break;
    case 0xB4: {
        const int b = wordOf(command);
        // 128 bytes from block b, zero-padded when they run past memory.
        answer(Ack + memory().mid(b * 16, 128).leftJustified(128, '\0', true));
        break;
    }
    case 0xB5:
    case 0xB7:
    case 0xB2:
    case 0x97:
        dataFor_ = code;
        // 97 carries no address, so its data goes to address 0.
        dataAddress_ = code == 0x97 ? 0 : wordOf(command);
        expectData_ = code == 0xB5 || code == 0xB7 ? 130 : code == 0xB2 ? 18 : 10;
        dataFramesLeft_ = 5;
        // A refused or unanswered command is sent again whole; its data frame
        // is not taken.
        dropData_ = false;
        lastAddress_ = command;
        // With any fault on the command itself, no data frame is awaited and no repeated address
        // is recognised, so the next frame is read as a new command.
        if (f) {
            expectData_ = 0;
            lastAddress_.clear();
        }
        answer(Ack);
        break;
    case 0xB6:
    case 0xB9: {
        // These kinds are left to answer, and the staged pages stay staged for the host's next
        // try.
        if (f
            && (f->kind == FlashFaultKind::Silent || f->kind == FlashFaultKind::Disconnect
                || f->kind == FlashFaultKind::Asleep)) {
            answer(Ack);
            break;
        }
        quint16 sum = 0;
        bool again = false;
        {
            std::lock_guard lock(mutex_);
            // Each staged entry's 129th page byte sits at index 130, after the two address bytes,
            // and these are summed modulo 65,536. Two pages ending in 0x40 and 0x30 need the word
            // 00 70.
            for (const QByteArray& p : std::as_const(staged_))
                sum = quint16(sum + quint8(p[2 + 128]));
            // The host sends the word again when its acknowledge came in the
            // pass its wait ran out: the code it made is kept and taken again.
            again = staged_.isEmpty() && command.left(3) == lastEnd_;
        }
        // A repeat of the word that made the last commit, with nothing staged, is acknowledged
        // without a second commit.
        if (!f && again) {
            reply(sim, code, Ack);
            break;
        }
        // Any fault kind left here, or a wrong sum, turns the staged pages into profile pages.
        if (f || sum != wordOf(command)) {
            // Refused or summed wrongly: the pages are not code.
            storeStaged();
            reply(sim, code, Nak);
            break;
        }
        // The acknowledge goes out before commit starts the restart silence and erases the ring.
        reply(sim, code, Ack);
        commit(code == 0xB9);
        {
            std::lock_guard lock(mutex_);
            lastEnd_ = command.left(3);
        }
        break;
    }
    // B8 keeps B7 pages staged until B9; only faults change its answer.
    case 0xB8:
        answer(Ack);
        break;
    case 0xA8:
        answer(Ack);
        break;
    // Unknown commands get no answer.
    default:
        break;
    }
}

// Only these two ids change the name and the ring's start; any other id, 6865 among them, keeps
// the defaults.
FlashConfig demoFlashConfig(int modelId)
{
    FlashConfig c;
    if (modelId == 6866) {
        c.idName = "KOSELLIX";
        c.profileFirstBlock = 0x10;
    } else if (modelId == 6978) {
        c.idName = "KORMORVO";
        c.profileFirstBlock = 0x10;
    }
    return c;
}

QByteArray demoFlashMemory(const FlashConfig& config)
{
    ImageBuilder b;
    b.serialNumber(123456);
    // The image carries serial number 123456; memoryOf fits it to the device's size.
    QByteArray m = FlashDevice::memoryOf(b.build(), config.pages);
    // Profile pages with a pattern, and the ring pointers around them.
    const int first = config.profileFirstBlock;
    // 24 pages of eight blocks each: blocks first through first + 191.
    const int last = first + 8 * 24 - 1;
    for (int blk = first; blk <= last; ++blk)
        for (int i = 0; i < 16; ++i)
            m[blk * 16 + i] = char((blk * 3 + i) & 0xFF);
    // Same pointer encoding as commit: the block number on 1,024 pages, the byte address
    // otherwise; start at 72 and end at 74, low byte first.
    const quint16 s = config.pages == 1024 ? quint16(first) : quint16(first << 4);
    const quint16 e = config.pages == 1024 ? quint16(last) : quint16(last << 4);
    m[72] = char(s & 0xFF);
    m[73] = char(s >> 8);
    m[74] = char(e & 0xFF);
    m[75] = char(e >> 8);
    return m;
}

} // namespace devsim

#pragma once
// The dive computer's firmware loader, served by the simulator on its
// pseudo-terminal (Simulator::setMode). Memory is 512 or 1,024 pages of 128
// bytes, addressed in 16-byte blocks; the upload command set:
//   84 / 82        wake-up: 5A, the 16-character identity ("KORVPAV V1A 0512"), 00
//   BA             5A and the version byte
//   B4 hi lo       5A and the 128 bytes of the 8 blocks from that block
//   B5 / B7 hi lo  5A, then 129 bytes (page and its 129th byte), 5A
//   B6 / B8 / B9   a word; B2 hi lo and 17 bytes (block and sum); 97 and 9 bytes
//   A8 99          end of the session
// Pages of B5 wait for the next command other than B5: B6 with the sum of
// their 129th bytes makes them code (B7 pages: B9, after B8); anything else
// stores them as profile pages at block ProfileFirstBlock + address. A commit
// may erase the profile ring; the device then restarts, is silent for a while
// and answers with the new revision (block 1) or version (block 2).
#include "tests/support/DevImage.h"
#include "tests/support/DevSim.h"

#include <QByteArray>
#include <QList>
#include <mutex>

namespace devsim {

struct FlashConfig {
    QByteArray idName = "KORVPAV";
    QByteArray revision = "1A";
    quint8 version = 5;
    int pages = 512;
    int profileFirstBlock = 0x100;
    int profileTailGap = 0x33;
    QByteArray newRevision = "1B";  // after a block-1 commit
    quint8 newVersion = 6;          // after a block-2 commit
    bool eraseRingOnCommit = true;
    // How long the loader stays silent after its commit; below 0 the restart
    // never ends (endRestart ends it). The default is far shorter than the
    // updater's wake-up interval under test (seconds, sent up to 61 times),
    // so a wake-up that meets the silence is answered at the next one: the
    // outcome is the same whichever comes first. A test about the silence
    // sets its own length, or -1 and ends it itself.
    int restartSilentMs = 100;
};

enum class FlashFaultKind {
    Refuse, // A5 in place of the acknowledge
    BadSum, // a block, clock record or block-end word taken as summed wrongly
    Silent, // no answer to this one
    Disconnect, // mid-frame: half a reply, or a data frame dropped; then nothing
    Forget, // a page or block data frame acknowledged but not kept
    Asleep, // no answer to this one nor to anything after it but a wake-up
};

struct FlashFault {
    quint8 command = 0;  // first byte of the command frame
    int occurrence = 1;  // 1 = first such command; 0 = every one
    FlashFaultKind kind = FlashFaultKind::Refuse;
    bool data = false;   // the data frame after B5, B7, B2 or 97 (counted apart)
    // Occurrences count only once the device has seen this command (0: from
    // the start), so a fault meant for the restore stays there however often
    // a busy host sent the upload's frames again (0xB6: after block 1 ended).
    quint8 after = 0;
};

class FlashDevice : public Mode {
public:
    FlashDevice(const FlashConfig& config, QByteArray memory);

    // The memory of an image: its 4,096 lines as 512 pages, zeros after them.
    static QByteArray memoryOf(const Image& image, int pages);

    int commandLength(const QByteArray& pending) override;
    void handle(Simulator& sim, const QByteArray& command) override;

    void addFault(const FlashFault& fault);
    void clearFaults();
    void reconnect();
    // Ends a restart's silence at once.
    void endRestart();

    QByteArray memory() const;
    QByteArray block(int b) const;        // 16 bytes
    QByteArray identity() const;
    QByteArray revision() const;
    quint8 version() const;
    QByteArray clockRecord() const;
    QList<QByteArray> committedCode() const;  // pages made code, address + 129 bytes each
    int commits() const;
    int lastRingBlock() const { return config_.pages * 8 - config_.profileTailGap; }

private:
    const FlashFault* faultFor(quint8 command, bool data);
    void reply(Simulator& sim, quint8 command, const QByteArray& bytes);
    void storeStaged();
    void commit(bool block2);
    bool restarting() const;

    mutable std::mutex mutex_;
    FlashConfig config_;
    QByteArray memory_;
    QByteArray revision_;
    quint8 version_;
    QByteArray clock_;
    QList<QByteArray> code_;
    int commits_ = 0;
    std::vector<FlashFault> faults_;
    std::vector<int> seen_;
    bool disconnected_ = false;
    bool asleep_ = false;
    qint64 silentUntil_ = 0;
    std::vector<quint8> heard_; // commands seen so far, for FlashFault::after

    // Device-thread state.
    int expectData_ = 0;
    quint8 dataFor_ = 0;
    int dataAddress_ = 0;
    bool dropData_ = false;
    int dataFramesLeft_ = 0;  // a refused block is sent again by the host, up to five times in all
    QByteArray lastAddress_;  // the last address frame acknowledged, while its data is awaited
    QList<QByteArray> staged_;  // address (2 bytes) + 129 bytes
    quint8 stagedFor_ = 0;
    QByteArray lastEnd_; // the block-end word that made the last commit
};

// A demo loader for a model of the program (6865, 6866, 6978): serial 123456,
// a ring of a few dozen pages.
FlashConfig demoFlashConfig(int modelId);
QByteArray demoFlashMemory(const FlashConfig& config);

} // namespace devsim

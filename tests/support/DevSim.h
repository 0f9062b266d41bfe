#pragma once
// A simulated generation-3 dive computer on the master side of a real
// pseudo-terminal. The host opens slavePath() as its serial port. The device
// runs on a thread of its own, so the host's waits see its replies arrive
// as a real cable delivers them; it outlives the host closing and reopening
// the port.
#include "tests/support/DevImage.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace devsim {

enum class FaultKind {
    Refuse,         // answer the refuse byte A5
    Silent,         // no answer
    Delay,          // answer after `value` ms
    BadSum,         // a line or page with a wrong sum
    Split,          // the answer in `value` writes
    WrongIdentity,  // a wake-up answered with another identity
    Disconnect,     // from this command on, nothing is answered
    Differ,         // a line read whose first data byte differs, with a matching sum
};

struct Fault {
    quint8 command = 0;  // first byte of the command (0x84, 0xB1, ...)
    int occurrence = 1;  // 1 = the first matching command; 0 = every one
    FaultKind kind = FaultKind::Silent;
    int value = 0;
    int line = -1;       // B1/B2/B4: only this line (counting only those)
};

struct TraceEntry {
    qint64 ms = 0;       // since the simulator started
    bool fromHost = true;
    QByteArray bytes;
    // A reply: the writes it was sent in (a Split fault's pieces). How the
    // host's reads group them is the kernel's and the scheduler's business.
    int writes = 1;
};

class Simulator;

// Another command set served on the same line in place of the download's
// (the firmware loader's, DevFlash.h). Both calls run on the device thread.
class Mode {
public:
    virtual ~Mode() = default;
    // Bytes the command at the front of the input needs.
    virtual int commandLength(const QByteArray& pending) = 0;
    virtual void handle(Simulator& sim, const QByteArray& command) = 0;
};

class Simulator {
public:
    explicit Simulator(Image image = Image());
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return slave_; }

    // Paces both directions at this rate (8N1: baud / 10 bytes a second);
    // 0 answers at once.
    void setBaud(int baud) { baud_ = baud; }
    void addFault(const Fault& f);
    void clearFaults();
    void reconnect() { disconnected_ = false; }

    Image image() const;
    void setImage(const Image& image);
    bool awake() const { return awake_; }
    QByteArray clockRecord() const;

    // Serves another command set from now on (none: the download's again).
    void setMode(std::shared_ptr<Mode> mode);
    // For a mode: bytes to the host, paced and traced like any reply.
    void send(const QByteArray& bytes);

    std::vector<TraceEntry> trace() const;
    // The host's commands in order, as upper-case hex without the trailing
    // 00 ("84", "B1 00 05", "A8 99"); line reads of a run may be folded by
    // the caller.
    QStringList commands() const;
    void clearTrace();

private:
    void run();
    void handle(const QByteArray& command);
    void reply(quint8 command, QByteArray bytes, int line);
    const Fault* faultFor(quint8 command, int line);
    void writePaced(const QByteArray& bytes);
    void record(bool fromHost, const QByteArray& bytes, int writes = 1);
    int commandLength(quint8 first) const;

    int master_ = -1;
    int slaveKeep_ = -1;
    QString slave_;
    std::thread thread_;
    std::atomic<bool> stop_ { false };
    std::atomic<bool> running_ { false };
    std::atomic<int> baud_ { 0 };
    std::atomic<bool> awake_ { false };
    std::atomic<bool> disconnected_ { false };

    mutable std::mutex mutex_;
    Image image_;
    QByteArray clock_;
    std::vector<Fault> faults_;
    std::vector<int> seen_;  // per fault: matching commands so far
    std::vector<TraceEntry> trace_;
    qint64 startMs_ = 0;
    std::shared_ptr<Mode> mode_;

    // Device-thread state.
    QByteArray pending_;
    int expectData_ = 0;       // bytes of a line or clock record awaited after B2/97
    quint8 dataFor_ = 0;
    int writeLine_ = -1;
};

} // namespace devsim

#pragma once
// The first- and second-generation command sets, served by the simulated
// dive computer (DevSim.h) in place of the third's: the interface test,
// wake-up and identification, line reads, keep-awake, settings and clock
// writes and the end of session, from a memory image built by code
// (DevImageLegacy.h). Faults are injected per command byte and occurrence as
// for the third generation.
//
// Every command is framed by the generation's command table, with the zero
// byte its sender appends; a byte that fits no command, or a command whose
// fixed bytes are not those of the table, is a protocol error: the device
// does not answer it and keeps it in protocolErrors().
//
// Generation 1 keeps RAM nibbles until a commit, each by the 4-bit address
// it carries: 6A 0A 50 puts them into line 5, an address's first nibble
// since the last commit into that nibble of the line, its second into the
// same place of the line's upper half (nibble 16 + address); 6A 0D 00 takes
// the clock nibbles by their address. Generation 2 takes whole settings
// lines (40 05 00) and clock records (94). Both keep the clocks and commits
// they took.
#include "tests/support/DevImageLegacy.h"
#include "tests/support/DevSim.h"

#include <QStringList>
#include <mutex>

namespace devsim {

class LegacyDevice : public Mode {
public:
    LegacyDevice(int generation, LegacyImage image);

    int commandLength(const QByteArray& pending) override;
    void handle(Simulator& sim, const QByteArray& command) override;

    void addFault(const Fault& f);
    LegacyImage image() const;
    bool awake() const;
    // Generation 1: the 16 clock nibbles of each clock commit; generation 2:
    // the eight bytes after 94 of each clock command.
    std::vector<QByteArray> clocks() const;
    // "EEP 5", "CLOCK" (generation 1), "LINE 5" (generation 2), in order.
    QStringList commits() const;
    // The frames that fit no command of the generation, in hex.
    QStringList protocolErrors() const;

private:
    void reply(Simulator& sim, quint8 command, QByteArray bytes, int line = -1);
    const Fault* faultFor(quint8 command, int line);
    void handleG1(Simulator& sim, const QByteArray& c);
    void handleG2(Simulator& sim, const QByteArray& c);
    // True when the frame is one of the generation's commands as its table
    // gives it; otherwise it is kept as a protocol error.
    bool wellFramed(const QByteArray& c);
    QByteArray lineReply(int line) const;

    const int generation_;
    mutable std::mutex mutex_;
    LegacyImage image_;
    bool awake_ = false;
    bool disconnected_ = false;
    std::vector<Fault> faults_;
    std::vector<int> seen_;
    std::vector<QByteArray> clocks_;
    QStringList commits_;
    QStringList protocolErrors_;
    std::vector<quint8> pending_;   // generation 1: RAM nibble commands not yet committed
};

} // namespace devsim

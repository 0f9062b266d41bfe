/*
 * Drives a serial link to a device by request and reply over shared buffers and flags. A routine
 * loads SendBuffer, sets CurrentCommand and often BytesExpected, then calls waitFor. waitFor sends
 * through SendBytes and polls with Yield until OnReceive has marked the reply complete, resending
 * as the routine's WaitRule allows. OnReceive stores incoming bytes and decides, per command, when
 * a reply is complete or refused. Routines that fail set UpdateFailed for the caller to check.
 * Silence tracking runs on the same path: SendBytes starts it, OnReceive clears it, and Yield
 * reports it through SilenceChanged.
 */
#include "flashwright/CommModule.h"

#include "flashwright/Shared.h"
#include "platform/serial/SerialPort.h"
#include "platform/system/System.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace CommModule {

namespace {

// How waitFor ends: Refused only when the rule doesn't resend on a refusal; LimitPassed once the
// resends reach the limit.
enum class Outcome { Complete, Refused, LimitPassed, Aborted, Error };

// How one routine waits for its reply.
struct WaitRule {
    double timeout = 1.0;
    // Resends allowed after the first send, not total sends.
    int limit = 4;
    bool refusalResends = false;    // a refusal resends at once
    bool clearBeforeSend = false;   // port buffers emptied before every send
    bool endOnAbort = false;
    bool endOnError = false;
    // While LinkError (or LinkAbort, below) is set, a time-out doesn't resend, so the wait runs on
    // until another exit.
    bool timeoutNeedsNoError = false;
    bool timeoutNeedsNoAbort = false;
    bool timeoutIgnoresCompletion = false;  // an acknowledge in the time-out's pass is overtaken
    // A resend keeps BytesReceived and the bytes already stored, so a reply still arriving is
    // added to rather than restarted.
    bool resendKeepsBytes = false;
};

// A time-out as the link waits it: shortened by TimeScale, never below the
// link's shortest, so a shortened wait still outlasts a reply on its way.
double timeout(double seconds)
{
    // With TimeScale 0.05, a 1.0 s wait becomes max(0.1, 0.05) = 0.1 s; a 0.05 s wait stays 0.05
    // s, since the floor is the smaller of the wait and 0.1.
    return std::max(std::min(seconds, 0.1), seconds * TimeScale);
}

// Must run before each fresh send so OnReceive stores the reply from the buffer's start.
void resetReply()
{
    BytesReceived = 0;
    ReplyComplete = false;
    AwaitingReply = true;
}

void clearPort(serial::Port& port)
{
    port.discardInput();
}

// Sends the frame of n bytes in SendBuffer and waits by the rule.
Outcome waitFor(serial::Port& port, int n, const WaitRule& rule)
{
    const auto send = [&] {
        if (rule.clearBeforeSend)
            clearPort(port);
        SendBytes(port, n);
    };
    resetReply();
    send();
    int resends = 0;
    // The clock restarts on every resend, so each attempt gets the whole time-out.
    double start = Timer();
    for (;;) {
        Yield();
        const bool timedOut = Timer() - start > timeout(rule.timeout);
        bool resend = false;
        if (resends < rule.limit) {
            // A refusal resend wins over a time-out; SendBytes clears NakReceived, so each refusal
            // causes one resend. With refusalResends set, a refusal never returns Refused: after
            // the limit-th resend the call returns LimitPassed.
            if (rule.refusalResends && NakReceived)
                resend = true;
            else if (timedOut && (rule.timeoutIgnoresCompletion || !ReplyComplete)
                     && !(rule.timeoutNeedsNoError && LinkError) && !(rule.timeoutNeedsNoAbort && LinkAbort))
                resend = true;
        }
        if (resend) {
            ++resends;
            if (rule.resendKeepsBytes) {
                ReplyComplete = false;
                AwaitingReply = true;
            } else
                resetReply();
            start = Timer();
            send();
        }
        if (rule.endOnAbort && LinkAbort)
            return Outcome::Aborted;
        if (rule.endOnError && LinkError)
            return Outcome::Error;
        // The exit checks follow any resend in the same pass, which has just cleared
        // ReplyComplete.
        if (ReplyComplete && !(rule.refusalResends && NakReceived))
            return NakReceived ? Outcome::Refused : Outcome::Complete;
        if (resends >= rule.limit)
            return Outcome::LimitPassed;
    }
}

// Value's low 16 bits go high byte first: 0x1234 gives 0x12, 0x34; higher bits are dropped.
void frame3(int command, long value)
{
    SendBuffer[0] = char(command);
    SendBuffer[1] = char((value >> 8) & 0xFF);
    SendBuffer[2] = char(value & 0xFF);
}

// When the device was first sent something it has not answered since; below
// zero while nothing is outstanding.
double silentSince = -1;
// Whether SilenceChanged was last told of silence.
bool silenceShown = false;

void setSilence(bool shown)
{
    // SilenceChanged hears only changes, and is skipped when unset.
    if (silenceShown == shown)
        return;
    silenceShown = shown;
    if (SilenceChanged)
        SilenceChanged(shown);
}

QElapsedTimer& clock()
{
    // Started on first use, so Timer counts seconds from the first call to it.
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

bool wake(serial::Port& port, int command)
{
    int answered = 0;
    int failedCycles = 0;
    WaitRule rule;
    rule.timeout = 1.0;
    rule.limit = 4;
    rule.clearBeforeSend = true;
    rule.endOnAbort = true;
    for (;;) {
        CurrentCommand = command;
        BytesExpected = 18;
        SendBuffer[0] = char(command);
        const Outcome o = waitFor(port, 1, rule);
        // Each of the first two completed replies stores the id and sends again, so success needs
        // three completed replies in all, with up to three limit-passed cycles tolerated on the
        // way.
        if (o == Outcome::Complete && answered < 2) {
            DeviceIdText = QString::fromLatin1(ReplyBuffer.mid(1, 16));
            ++answered;
            continue;
        }
        if (o == Outcome::LimitPassed) {
            if (++failedCycles < 4)
                continue;
        }
        break;
    }
    // The result is whether the last exchange left a complete reply; the id is taken from reply
    // bytes 1 to 16.
    if (ReplyComplete) {
        DeviceIdText = QString::fromLatin1(ReplyBuffer.mid(1, 16));
        return true;
    }
    return false;
}

} // namespace

double Timer()
{
    return double(clock().nsecsElapsed()) / 1e9;
}

// Clears the silence state without calling SilenceChanged.
void ResetSilence()
{
    silentSince = -1;
    silenceShown = false;
}

void Yield()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Ending the program unwinds any wait loop by exception rather than returning through it.
    if (EndPending)
        throw sys::ProgramEnded{0};
    // Example: SilenceNotice 5 and TimeScale 0.05 give a notice after 0.5 s without a byte; the
    // 0.1 floor keeps tiny scales from making it instant.
    if (!silenceShown && silentSince >= 0 && Timer() - silentSince > SilenceNotice * std::max(TimeScale, 0.1))
        setSilence(true);
    // The link polls; a short rest keeps the poll from taking a whole core.
    QThread::usleep(300);
}

void Reset()
{
    SendBuffer.fill('\0');
    PageData.fill('\0');
    // Both buffers must hold ReplyBound bytes, since OnReceive writes by index up to that bound;
    // Reset has to run before any reply arrives.
    ReplyBuffer = QByteArray(ReplyBound, '\0');
    PageBuffer = QByteArray(ReplyBound, '\0');
    BytesReceived = BytesExpected = 0;
    CurrentCommand = -1;
    ReplyComplete = AwaitingReply = NakReceived = LinkError = LinkAbort = false;
    DeviceIdText.clear();
    EndPending = false;
    silentSince = -1;
    silenceShown = false;
}

bool FindInterfacePort()
{
    PortName = serial::findPortName();
    return !PortName.isEmpty();
}

void SendBytes(serial::Port& port, int n)
{
    // Nothing is sent once a reply has cleared CurrentCommand, so resends after a completed reply
    // are silent.
    if (CurrentCommand == -1)
        return;
    NakReceived = false;
    if (silentSince < 0)
        silentSince = Timer();
    QByteArray out = SendBuffer.left(n);
    // Every frame goes out with one zero byte after its n bytes.
    out.append('\0');
    if (!port.send(out))
        LinkError = true;
}

void OnReceive(const QByteArray& data)
{
    // Any byte, even a late one, shows the device is there.
    if (!data.isEmpty()) {
        silentSince = -1;
        setSilence(false);
    }
    // With no command outstanding, bytes only clear the silence and are dropped.
    if (CurrentCommand == -1)
        return;
    // Only command 0xB4 fills PageBuffer; all others fill ReplyBuffer.
    QByteArray& buffer = CurrentCommand == 0xB4 ? PageBuffer : ReplyBuffer;
    for (const char c : data) {
        // A long or late reply can't run past the buffer: the rest is dropped.
        if (BytesReceived < ReplyBound)
            buffer[BytesReceived++] = c;
    }
    if (BytesReceived == 0)
        return;
    const quint8 first = quint8(buffer[0]);
    const auto complete = [] {
        CurrentCommand = -1;
        AwaitingReply = false;
        ReplyComplete = true;
    };
    // Completion by command: 0x84 and 0x82 on BytesExpected bytes, even when refused; 0xBA on a
    // 0x5A lead and two bytes; 0xA8 on a 0x5A lead alone; 0xB4 on a 0x5A lead and BytesExpected
    // bytes, and its refusal never completes.
    switch (CurrentCommand) {
    case 0x84:
    case 0x82:
        if (first == 0xA5)
            NakReceived = true;
        if (BytesReceived >= BytesExpected)
            complete();
        break;
    case 0xBA:
        if (first == 0xA5)
            NakReceived = true;
        if (first == 0x5A && BytesReceived >= 2)
            complete();
        break;
    case 0xA8:
        if (first == 0xA5)
            NakReceived = true;
        if (first == 0x5A)
            complete();
        break;
    case 0xB4:
        if (first == 0xA5)
            NakReceived = true;
        else if (first == 0x5A && BytesReceived >= BytesExpected)
            complete();
        break;
    default:
        // Commands acknowledged by one byte keep CurrentCommand, so their
        // data frame can follow.
        if (first == 0xA5) {
            NakReceived = true;
            ReplyComplete = true;
            AwaitingReply = false;
        } else if (first == 0x5A) {
            ReplyComplete = true;
            AwaitingReply = false;
        }
        break;
    }
}

bool WakeUp(serial::Port& port) { return wake(port, 0x84); }
bool WakeUpAfterUpdate(serial::Port& port) { return wake(port, 0x82); }

uint8_t ReadId(serial::Port& port)
{
    // A result of 0 means no completed reply; otherwise it is reply byte 1.
    CurrentCommand = 0xBA;
    BytesExpected = 2;
    SendBuffer[0] = char(0xBA);
    WaitRule rule;
    rule.timeout = 1.0;
    rule.limit = 11;
    rule.refusalResends = true;
    rule.endOnAbort = true;
    if (waitFor(port, 1, rule) != Outcome::Complete)
        return 0;
    return uint8_t(ReplyBuffer[1]);
}

bool SendPageAddress(serial::Port& port, int address, uint8_t command)
{
    CurrentCommand = command;
    // BytesExpected is left as earlier code set it.
    frame3(command, address);
    WaitRule rule;
    rule.timeout = 0.1;
    rule.limit = 11;
    rule.refusalResends = true;
    rule.endOnAbort = rule.endOnError = true;
    rule.timeoutNeedsNoError = rule.timeoutNeedsNoAbort = true;
    if (waitFor(port, 3, rule) == Outcome::Complete)
        return true;
    UpdateFailed = true;
    return false;
}

void WritePage(serial::Port& port, int address, uint8_t command)
{
    int failedAttempts = 0;
    for (;;) {
        LinkAbort = false;
        // Each attempt starts over from the address, with stale input discarded.
        clearPort(port);
        if (!SendPageAddress(port, address, command) || UpdateFailed)
            return;
        for (int i = 0; i < 129; ++i)
            SendBuffer[i] = PageData[i];
        BytesReceived = 0;
        AwaitingReply = true;
        ReplyComplete = false;
        NakReceived = false;
        clearPort(port);
        // Sends only while the address's command is still current, which the address step must
        // leave so.
        SendBytes(port, 129);
        const double start = Timer();
        bool failed = false;
        for (;;) {
            Yield();
            // An abort or link error leaves without setting UpdateFailed.
            if (LinkAbort || LinkError)
                return;
            if (NakReceived || (!ReplyComplete && Timer() - start > timeout(2.0))) {
                failed = true;
                break;
            }
            if (ReplyComplete)
                break;
        }
        if (!failed) {
            // Waits 0.2 s, scaled by TimeScale, after an accepted page.
            ProcessControl::Delay(0.2);
            return;
        }
        // Four failed attempts, address and data each time, end the update.
        if (++failedAttempts >= 4) {
            UpdateFailed = true;
            return;
        }
    }
}

void SendWord(serial::Port& port, uint8_t command, long value)
{
    // Cleared first so an earlier error doesn't end this wait at once.
    LinkError = false;
    CurrentCommand = command;
    BytesExpected = 1;
    frame3(command, value);
    WaitRule rule;
    rule.timeout = 1.0;
    rule.limit = 4;
    rule.refusalResends = true;
    rule.clearBeforeSend = true;
    rule.endOnError = true;
    rule.timeoutNeedsNoError = true;
    rule.timeoutIgnoresCompletion = true;
    const Outcome o = waitFor(port, 3, rule);
    if (o == Outcome::LimitPassed || o == Outcome::Error || LinkError)
        UpdateFailed = true;
}

void SendTailWord(serial::Port& port, long value)
{
    // Unlike SendWord, a link error here neither ends the wait nor fails the update; only passing
    // the resend limit does.
    LinkError = false;
    CurrentCommand = 0xB8;
    BytesExpected = 1;
    frame3(0xB8, value);
    WaitRule rule;
    rule.timeout = 1.0;
    rule.limit = 4;
    rule.refusalResends = true;
    rule.clearBeforeSend = true;
    rule.timeoutNeedsNoError = true;
    rule.timeoutIgnoresCompletion = true;
    if (waitFor(port, 3, rule) == Outcome::LimitPassed)
        UpdateFailed = true;
}

void ReadPages(serial::Port& port, int firstBlock, int lastBlock)
{
    Q_UNUSED(lastBlock);
    LinkAbort = false;
    CurrentCommand = 0xB4;
    BytesExpected = 129;
    frame3(0xB4, firstBlock);
    WaitRule rule;
    rule.timeout = 1.0;
    rule.limit = 4;
    rule.refusalResends = true;
    rule.clearBeforeSend = true;
    rule.endOnAbort = rule.endOnError = true;
    rule.timeoutNeedsNoError = rule.timeoutNeedsNoAbort = true;
    const Outcome o = waitFor(port, 3, rule);
    // Copies page bytes 1 to 128 into the same places in ReplyBuffer; byte 0 there is left
    // unchanged.
    if (o == Outcome::Complete) {
        for (int i = 1; i <= 128; ++i)
            ReplyBuffer[i] = PageBuffer[i];
    }
    if (LinkAbort || LinkError || o != Outcome::Complete)
        UpdateFailed = true;
}

bool SendBlockAddress(serial::Port& port, int block)
{
    LinkAbort = false;
    CurrentCommand = 0xB2;
    frame3(0xB2, block);
    WaitRule rule;
    rule.timeout = 0.1;
    // No refusal resend here, so a refusal ends as Refused and the call returns false.
    rule.limit = 11;
    rule.clearBeforeSend = true;
    rule.endOnAbort = rule.endOnError = true;
    rule.timeoutNeedsNoError = rule.timeoutNeedsNoAbort = true;
    return waitFor(port, 3, rule) == Outcome::Complete;
}

void WriteBlock(serial::Port& port, int block)
{
    LinkAbort = false;
    // A block whose address the device did not take was not written: the
    // caller must not count it as written and go on to drop its only copy.
    if (!SendBlockAddress(port, block)) {
        UpdateFailed = true;
        return;
    }
    ReplyBuffer[0] = 0;
    for (int i = 0; i < 17; ++i)
        SendBuffer[i] = PageData[i];
    WaitRule rule;
    rule.timeout = 0.5;
    rule.limit = 4;
    rule.refusalResends = true;
    rule.endOnAbort = true;
    // Two seconds of refusal resends, four at most, each 0.5 s scaled.
    const Outcome o = waitFor(port, 17, rule);
    if (LinkAbort || o == Outcome::LimitPassed || o == Outcome::Aborted)
        UpdateFailed = true;
}

void EndSession(serial::Port& port)
{
    LinkError = false;
    CurrentCommand = 0xA8;
    BytesExpected = 1;
    SendBuffer[0] = char(0xA8);
    SendBuffer[1] = char(0x99);
    WaitRule rule;
    rule.timeout = 1.0;
    rule.limit = 4;
    rule.refusalResends = true;
    rule.timeoutNeedsNoError = true;
    rule.resendKeepsBytes = true;
    // The outcome is not checked; bytes already received survive a resend.
    waitFor(port, 2, rule);
}

bool SendClockCommand(serial::Port& port)
{
    CurrentCommand = 0x97;
    SendBuffer[0] = char(0x97);
    WaitRule rule;
    rule.timeout = 0.1;
    rule.limit = 4;
    rule.refusalResends = true;
    rule.clearBeforeSend = true;
    rule.endOnAbort = true;
    return waitFor(port, 1, rule) == Outcome::Complete;
}

QByteArray ClockRecord(const QString& date, const QString& time, int marker)
{
    const auto num = [](const QString& s) { return s.toInt(); };
    // Packs 0 to 99 as two decimal digits, one per nibble: 30 gives 0x30.
    const auto bcd = [](int v) { return char((v / 10) * 16 + v % 10); };
    QByteArray r(9, '\0');
    // Fields are read by position (first two characters, characters 3 and 4, last two), so each
    // must be two digits with one separator; a non-number reads as 0.
    r[0] = bcd(num(date.right(2)));
    r[1] = bcd(num(date.mid(3, 2)));
    r[2] = bcd(num(date.left(2)));
    r[3] = bcd(num(time.right(2)));
    r[4] = bcd(num(time.mid(3, 2)));
    const int h = num(time.left(2));
    // Hours 13 to 23 set bit 7 over the hour less 12: 14 gives 0x80 + 0x02 = 0x82. Hour 12 gives
    // 0x92, and 0 to 11 are plain, so 0 gives 0x00.
    if (h >= 13 && h <= 23)
        r[5] = char(0x80 + quint8(bcd(h - 12)));
    else if (h == 12)
        r[5] = char(0x92);
    else
        r[5] = bcd(h);
    r[6] = char(marker & 0xFF);
    r[7] = 0;
    // Byte 8 is the sum of bytes 0 to 7 modulo 256.
    quint8 sum = 0;
    for (int i = 0; i < 8; ++i)
        sum = quint8(sum + quint8(r[i]));
    r[8] = char(sum);
    return r;
}

void SetClock(serial::Port& port, const QString& date, const QString& time, int marker)
{
    const QByteArray record = ClockRecord(date, time, marker);
    for (int i = 0; i < 9; ++i)
        PageData[i] = record[i];
    clearPort(port);
    LinkAbort = false;
    // The record goes only after the device accepts the one-byte clock command.
    if (!SendClockCommand(port)) {
        UpdateFailed = true;
        return;
    }
    ReplyComplete = false;
    BytesReceived = 0;
    AwaitingReply = true;
    for (int i = 0; i < 9; ++i)
        SendBuffer[i] = PageData[i];
    WaitRule rule;
    rule.timeout = 1.0;
    rule.limit = 4;
    rule.clearBeforeSend = true;
    rule.endOnAbort = true;
    // A failure from an abort doesn't mark the update failed.
    if (waitFor(port, 9, rule) == Outcome::LimitPassed && !LinkAbort)
        UpdateFailed = true;
}

bool FileExists(const QString& path)
{
    // An empty path counts as missing without touching the file system.
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace CommModule

namespace ProcessControl {

void Delay(double seconds)
{
    // Blocks without processing events; 0.2 s at TimeScale 0.5 sleeps 100000 µs.
    QThread::usleep(static_cast<unsigned long>(seconds * CommModule::TimeScale * 1e6));
}

} // namespace ProcessControl

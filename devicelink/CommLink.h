#pragma once
// The generation-3 command procedures of the transfer dialog, without its
// window: the port test, wake-up and identification, the whole-memory reads,
// line writes, the clock, keep-awake and the end-of-session commands.
//
// Every wait is a local event loop on the thread that owns the link: it wakes
// when bytes arrive, when its time-out is due or when cancel() is called, and
// measures time on a monotonic clock (a wait across midnight is a wait like
// any other). The fixed pauses (Delay) sleep and deliver no events; bytes that
// arrive meanwhile are handed on at the next wait.
//
// The procedures report through the LinkHost: status texts, progress, and the
// steps that follow a complete read. Message boxes go through platform/msgbox.
#include "common/logstate/LogState.h"
#include "devicelink/Comm_Functions.h"
#include "platform/serial/SerialPort.h"

#include <QColor>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <functional>

class QEventLoop;

namespace Comm_Functions {

class LinkHost {
public:
    virtual ~LinkHost() = default;
    // The Message item's caption and colour (an invalid colour: black).
    virtual void ShowStatus(const QString& text, const QColor& color = QColor()) = 0;
    virtual void ShowProgress(long n, long m) = 0;
    virtual void SetProgressVisible(bool visible) = 0;
    virtual void OpenHelpTopic(int topic) = 0;
    // After a complete read of a log that holds dives.
    virtual void Watch_SaveSettings() = 0;
    virtual void SaveData() = 0;
};

class CommLink : public QObject {
    Q_OBJECT
public:
    explicit CommLink(LinkHost& host, QObject* parent = nullptr);
    ~CommLink() override;

    LinkState& state() { return st_; }
    serial::Port& port() { return port_; }

    // Port: found from KEELBOOK_PORT, the registry or the cable's USB ids.
    bool VerifyUSBPort();
    // Closes and reopens the port, sets PortFound and shows 592 or, when no
    // port was found or it could not be opened, 593 in red with help topic 32.
    void TestInterface();

    // Transmits SendBuffer entries 0..n-1 and a 00, unless no command pends.
    void SendBytes(int n);
    // A fixed pause: sleeps, delivering no events.
    void Delay(double seconds) const;

    // Wake-up and identification against the word of ModelCode.
    bool U_WakeUpRead();
    // Whole-memory read from line 0 to the end of the newest profile. True
    // when every line arrived; false after a line failed (status 237) or on
    // cancel (nothing shown).
    bool U_ReadAllEEPROM();
    // The same in 128-byte pages, for memories above 4,096 lines.
    bool U_1MB_ReadAllEEPROM();
    bool SendWriteEEPROMCmd(int line);
    bool SendSetClockCmd();
    bool U_SendSetClockCmd() { return SendSetClockCmd(); }
    void U_SetDateTime();
    // One keep-awake tick: 91 05 A5, no wait; skipped while TransferBusy.
    void KeepAwake();
    void U_Sleep();
    void Sleep();
    void Kov_Sleep();
    void SleepByGeneration();
    quint8 GetLCDRev(serial::Port& port);

    // Ends every wait at its next pass.
    void cancel();
    // Takes the data events while the link speaks an earlier generation.
    std::function<void(const QByteArray&)> OtherGenerationData;

    // Link fields of the dialog.
    QString PortName;          // stands in for the port number; empty when none
    bool PortOpen = false;
    bool PortFound = false;
    bool CancelRequested = false;
    bool TransferBusy = false;
    double LastSendTime = 0;   // seconds on the monotonic clock
    double ElapsedTime = 0;
    QString IdentityText;
    // The model that answered when it is not the one picked (its name, or
    // the first word of its identity when the program doesn't know it);
    // empty otherwise.
    QString OtherModel;
    int LastLine = Comm_Functions::LastLine;
    int ImageWriteIndex = 0;
    RingPointers Pointers;
    bool LogEmpty = false;     // set by the reads once line 4 is in

    // Tests: scale the reply time-outs and the fixed pauses (1 = as the
    // device needs them).
    double TimeScale = 1.0;
    double PauseScale = 1.0;

    // Seconds since the link was made, on the monotonic clock.
    double now() const;

signals:
    // Every data event, after the state machine took it.
    void dataReceived();

public:
    // The building blocks of the procedures above, for the dialog's settings
    // transfer, which runs its own line reads and writes.
    // Prepares and sends SendBuffer entries 0..count-1 as command `code`.
    void transmit(int code, int count, int expected);
    // One pass of a wait loop: yields until bytes arrive, cancel() is called
    // or the earliest threshold (seconds after LastSendTime, or after `from`)
    // still ahead is due; then sets ElapsedTime.
    void pass(std::initializer_list<double> thresholds, double from = -1);
    // SendBuffer entries 0..2: the command and the line number.
    void setLine(int code, int line);
    // Waits for and drops a late second answer to a command that was sent again.
    void drainLateReply(double seconds);

private:
    void onBytes(const QByteArray& bytes);
    bool readFailed();
    void readDone();
    void growImage();

    LinkHost& host_;
    LinkState st_;
    serial::Port port_;
    QElapsedTimer clock_;
    QEventLoop* waitLoop_ = nullptr;
};

// The 9-byte clock record from the date text ("mm/dd/yy" or "mm/dd/yyyy")
// and the time text ("hh:mm:ss"), read by character positions.
QByteArray clockRecordFromTexts(const QString& dateText, const QString& timeText);

} // namespace Comm_Functions

// Transfer values of the link; ModelName, ModelCode and the clock request
// are with the log's shared values, SelectedModel with the add-dive dialog.
inline QString FirmwareRev = QStringLiteral("  ");   // two blanks until a wake-up succeeds
inline int ProtocolGeneration = 3;
inline int ProfileRingEnd = 4063;
inline int LastIndexEntry = 255;

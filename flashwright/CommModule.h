#pragma once
// Flashwright's link to the dive computer's firmware loader: one command at
// a time, every wait a local event loop on a monotonic clock, so window
// events (Close above all) run while the link waits. Frames go out as one
// write each, followed by one zero byte.
#include <QByteArray>
#include <QString>

#include <functional>

namespace serial { class Port; }

namespace CommModule {

// Link state (one link per program).
inline QByteArray SendBuffer = QByteArray(257, '\0');
inline QByteArray PageData = QByteArray(129, '\0');
// Replies are kept up to these bounds; what comes beyond is dropped.
constexpr int ReplyBound = 256;
inline QByteArray ReplyBuffer = QByteArray(ReplyBound, '\0');
inline QByteArray PageBuffer = QByteArray(ReplyBound, '\0');
inline int BytesReceived = 0;
inline int BytesExpected = 0;
inline int CurrentCommand = -1;
inline bool ReplyComplete = false;
inline bool AwaitingReply = false;
inline bool NakReceived = false;
inline bool LinkError = false;
inline bool LinkAbort = false;
inline QString PortName;
inline QString DeviceIdText;

// Every time-out and pause is multiplied by this (tests shorten them); a
// time-out is never shortened below 0.1 s.
inline double TimeScale = 1.0;

// The device's silence, for the window to tell the diver while the link goes
// on retrying: SilenceChanged(true) once the device has let SilenceNotice
// seconds (scaled like every wait) pass without a byte while the link waits
// for it, SilenceChanged(false) when bytes come again. What a silence means
// is the window's to say: after an upload the device is expected to be quiet
// while it restarts.
inline double SilenceNotice = 3.0;
inline std::function<void(bool silent)> SilenceChanged;
// Forgets a silence told before, without telling it gone (a new stage
// watches afresh).
void ResetSilence();

// Seconds on a monotonic clock.
double Timer();
// Handles pending window events once; waits at most a few milliseconds for
// one. Ends the program here when Close asked for it inside the events.
void Yield();
// Close ran inside an event of a wait; the waits unwind by ending the program.
inline bool EndPending = false;

void Reset();  // link state as at start

bool FindInterfacePort();
void SendBytes(serial::Port& port, int n);
void OnReceive(const QByteArray& data);

bool WakeUp(serial::Port& port);
bool WakeUpAfterUpdate(serial::Port& port);
uint8_t ReadId(serial::Port& port);
bool SendPageAddress(serial::Port& port, int address, uint8_t command);
void WritePage(serial::Port& port, int address, uint8_t command);
void SendWord(serial::Port& port, uint8_t command, long value);
void SendTailWord(serial::Port& port, long value);
void ReadPages(serial::Port& port, int firstBlock, int lastBlock);
bool SendBlockAddress(serial::Port& port, int block);
void WriteBlock(serial::Port& port, int block);
void EndSession(serial::Port& port);
bool SendClockCommand(serial::Port& port);
void SetClock(serial::Port& port, const QString& date, const QString& time, int marker);
// The 9-byte clock record for "mm/dd/yy", "hh:mm:ss" and the marker.
QByteArray ClockRecord(const QString& date, const QString& time, int marker);
bool FileExists(const QString& path);

} // namespace CommModule

namespace ProcessControl {
// Pauses without handling window events.
void Delay(double seconds);
} // namespace ProcessControl

#pragma once
// The generation-3 link's shared state and the parts of it that need no
// window: the reply state machine, the two sum tests, the clock record and
// the ring pointers of line 4. The transfer dialog drives them; tests call
// them directly.
#include <QByteArray>
#include <QDate>
#include <QTime>
#include <array>
#include <cstdint>

namespace Comm_Functions {

constexpr int ImageSize = 69633;   // 4,096 lines of 17 bytes and one spare byte
constexpr int ReplyAreaSize = 256;
constexpr int LastLine = 4095;
constexpr quint8 Ack = 0x5A;
constexpr quint8 Nak = 0xA5;

struct LinkState {
    LinkState();
    std::array<int16_t, 32> SendBuffer {};
    QByteArray ReplyBuffer;   // a line or page read: ack, data, sum
    QByteArray DeviceImage;   // line L at L x 17: 16 data bytes and the sum
    // Replies of every command other than a line read. They are kept apart
    // from the image so the keep-awake and end-of-session replies that come
    // after a read can't overwrite line 0 of the image that gets archived.
    QByteArray ReplyArea;
    int16_t CurrentCommand = -1;
    int32_t BytesReceived = 0;
    int32_t BytesExpected = 0;
    bool NakReceived = false;
    bool ReplyComplete = false;
    bool SendStarted = false;
    int16_t LastSum = 0;

    // Zeroes the whole image (a new download starts from nothing).
    void ClearPackage();
};

// Takes the bytes of one data event for the pending command.
void UShowData(LinkState& link, const QByteArray& bytes);

// The bytes of a transmission: SendBuffer entries 0..n-1 (low bytes) and a
// trailing 00. Empty when no command is pending.
QByteArray bytesToSend(const LinkState& link, int n);

// True when ReplyBuffer bytes 1..16 (1..128) don't add up, modulo 256, to
// byte 17 (129). Stores the computed sum in LastSum. The caller pauses.
bool IsCheckSumError(LinkState& link);
bool IsCheckSum128Error(LinkState& link);

// The 9-byte clock record: year, day, month, seconds, minutes (BCD), the
// hour code, two zero bytes and the sum.
quint8 bcd(int value);
quint8 hourCode(int hour);
QByteArray clockRecord(const QDate& date, const QTime& time);

// The ring pointers of line 4 of the image.
struct RingPointers {
    int IndexFirstLine = 0;
    int IndexFirstHalf = 0;
    int IndexLastLine = 0;
    int IndexLastHalf = 0;
    int IndexFirstEntry = 0;
    int IndexLastEntry = 0;
    int ProfileFirstLine = 0;
    int ProfileLastLine = 0;
};
// Decodes the pointers; true when the log holds no dive. `wide` is the form
// for memories above 4,096 lines, whose profile pointers are line numbers.
bool IsNewPDC(const QByteArray& image, RingPointers& p, bool wide = false);
// The form for memories of 2,048 lines, whose empty log points at line 67.
bool IsNewPDC2048(const QByteArray& image, RingPointers& p);

// The last line a whole-memory read needs, once line 4 is in: 4 for an empty
// log, the newest profile line (never past lastLine), or the memory's last
// line when the ring wrapped. Memories above 4,095 lines read the wide form.
int readEndLine(const QByteArray& image, int lastLine = LastLine);

// BCD6 serial number of line 0 bytes 10..12.
int serialFromImage(const QByteArray& image);

} // namespace Comm_Functions

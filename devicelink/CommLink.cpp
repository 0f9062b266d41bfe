/*
 * Drives the dive computer over a serial port. Incoming bytes reach onBytes, which feeds the
 * shared LinkState through UShowData for generation 3 or hands them to OtherGenerationData, then
 * ends any wait in progress. Each procedure fills SendBuffer and calls transmit, which resets the
 * reply state and records LastSendTime. It then loops on pass, resending on a NAK or a time-out,
 * until the reply completes, CancelRequested is set or the resends run out. The whole-memory reads
 * fill DeviceImage at 17 bytes per line and finish through the LinkHost, which also gets every
 * status text and progress step.
 */
#include "devicelink/CommLink.h"

#include "common/base/Global_Functions_Texts.h"
#include "platform/msgbox/MsgBox.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

using Global_Functions::GetText;

namespace Comm_Functions {

namespace {

// The word a model's identity reply must contain; any model not listed gets nullptr, which makes
// U_WakeUpRead refuse it.
const char* identityWord(int modelCode)
{
    switch (modelCode) {
    case 6865: return "KORVPAV";
    case 6866: return "KOSELLIX";
    case 6978: return "KORMORVO";
    case 6979: return "QUENTARO";
    case 6787: return "DRAVONE2";
    default: return nullptr;
    }
}

// Reads count characters starting at from as a number; text that isn't a number gives 0, as
// QString::toInt does.
int digits(const QString& text, int from, int count) { return text.mid(from, count).toInt(); }

// The model an identity names, as the model lists show it.
QString modelNamed(const QString& identity)
{
    static const struct {
        int code;
        const char* name;
    } models[] = {{6865, "PAVO"}, {6866, "SELL IX"}, {6978, "MORVO"}, {6979, "QUENT ARO"}, {6787, "DRAVONE 2"}};
    // The first listed model whose word appears in the identity wins. With none, the identity's
    // first word is used, and an empty identity gives an empty name.
    for (const auto& m : models) {
        if (identity.contains(QLatin1String(identityWord(m.code))))
            return QString::fromLatin1(m.name);
    }
    return identity.simplified().section(QLatin1Char(' '), 0, 0);
}

} // namespace

// Reads fixed positions: month at 0–1 and day at 3–4 of the date, and the year from its last two
// characters, so "03/07/2024" and "03/07/24" both give year 24. Hour, minute and second come the
// same way from "hh:mm:ss". Bytes 6 and 7 stay zero, and byte 8 is the low byte of the sum of
// bytes 0 to 7.
QByteArray clockRecordFromTexts(const QString& dateText, const QString& timeText)
{
    const int year = digits(dateText.right(2), 0, 2);
    const int day = digits(dateText, 3, 2);
    const int month = digits(dateText, 0, 2);
    const int second = digits(timeText.right(2), 0, 2);
    const int minute = digits(timeText, 3, 2);
    const int hour = digits(timeText, 0, 2);
    QByteArray r(9, '\0');
    r[0] = char(bcd(year));
    r[1] = char(bcd(day));
    r[2] = char(bcd(month));
    r[3] = char(bcd(second));
    r[4] = char(bcd(minute));
    r[5] = char(hourCode(hour));
    quint32 s = 0;
    for (int i = 0; i < 8; ++i)
        s += quint8(r[i]);
    r[8] = char(s % 256);
    return r;
}

CommLink::CommLink(LinkHost& host, QObject* parent)
    : QObject(parent)
    , host_(host)
{
    // clock_ starts here, so now() counts from construction; PortOpen follows the port's opened
    // and closed signals.
    clock_.start();
    connect(&port_, &serial::Port::bytesArrived, this, &CommLink::onBytes);
    connect(&port_, &serial::Port::opened, this, [this] { PortOpen = true; });
    connect(&port_, &serial::Port::closed, this, [this] { PortOpen = false; });
}

CommLink::~CommLink() = default;

double CommLink::now() const { return double(clock_.nsecsElapsed()) / 1e9; }

void CommLink::onBytes(const QByteArray& bytes)
{
    if (ProtocolGeneration == 3)
        UShowData(st_, bytes);
    else if (OtherGenerationData)
        OtherGenerationData(bytes);
    // Quitting the wait loop makes pass return as soon as the state machine has seen the bytes,
    // instead of at its time-out.
    if (waitLoop_)
        waitLoop_->quit();
    emit dataReceived();
}

void CommLink::cancel()
{
    CancelRequested = true;
    // Only the innermost running wait is quit; the procedure's own loop then sees CancelRequested
    // and stops.
    if (waitLoop_)
        waitLoop_->quit();
}

bool CommLink::VerifyUSBPort()
{
    PortName = serial::findPortName();
    return !PortName.isEmpty();
}

void CommLink::TestInterface()
{
    // The port is closed first, so it is looked up and opened afresh.
    if (PortOpen)
        port_.close();
    bool found = VerifyUSBPort();
    if (found && !PortOpen) {
        // A port that is there but can't be opened (busy, no permission)
        // is as good as none: every command would only time out.
        found = port_.open(PortName);
    }
    if (found) {
        // The probe sends one byte, the pending CurrentCommand, expecting 12 bytes, but nothing
        // here waits for them; PortFound reflects only that a port was found and opened.
        st_.BytesExpected = 12;
        st_.BytesReceived = 0;
        st_.ReplyComplete = false;
        st_.SendBuffer[0] = st_.CurrentCommand;
        SendBytes(1);
        PortFound = true;
        host_.ShowStatus(GetText(592), QColor(Qt::black));
    } else {
        PortFound = false;
        host_.ShowStatus(GetText(593), QColor(Qt::red));
        host_.OpenHelpTopic(32);
    }
}

void CommLink::SendBytes(int n)
{
    // A CurrentCommand of −1 marks nothing pending, as drainLateReply sets it, and then nothing is
    // sent.
    if (st_.CurrentCommand == -1)
        return;
    // NakReceived is cleared before each send, so a NAK seen afterwards answers this send.
    st_.NakReceived = false;
    port_.send(bytesToSend(st_, n));
}

void CommLink::Delay(double seconds) const
{
    // Blocks the thread. With PauseScale 0.1, Delay(0.5) sleeps 50,000 µs.
    std::this_thread::sleep_for(std::chrono::microseconds(qint64(seconds * PauseScale * 1e6)));
}

void CommLink::transmit(int code, int count, int expected)
{
    // Clearing BytesReceived and ReplyComplete before sending keeps an earlier reply from being
    // taken for this one; LastSendTime becomes the start of the wait that follows.
    st_.CurrentCommand = int16_t(code);
    st_.BytesExpected = expected;
    st_.BytesReceived = 0;
    st_.ReplyComplete = false;
    st_.SendStarted = true;
    LastSendTime = now();
    SendBytes(count);
}

void CommLink::setLine(int code, int line)
{
    st_.SendBuffer[0] = int16_t(code);
    st_.SendBuffer[1] = int16_t(line / 256);
    st_.SendBuffer[2] = int16_t(line % 256);
}

// Once a NAK, a complete reply or a cancel is in, or every threshold is behind, it only processes
// pending events and returns. Otherwise it runs a nested event loop until the nearest threshold
// still ahead, scaled by TimeScale, or until onBytes or cancel quits it. With thresholds 2 and 5
// and 2.3 s elapsed, it waits until 5 s.
void CommLink::pass(std::initializer_list<double> thresholds, double from)
{
    const double start = from >= 0 ? from : LastSendTime;
    const bool decided = st_.NakReceived || st_.ReplyComplete || CancelRequested;
    double wake = -1;
    if (!decided) {
        const double elapsed = now() - start;
        for (double t : thresholds) {
            const double at = t * TimeScale;
            if (at >= elapsed && (wake < 0 || at < wake))
                wake = at;
        }
    }
    if (wake < 0) {
        QCoreApplication::processEvents();
    } else {
        QEventLoop loop;
        // The outer loop is saved and restored, so nested waits each quit only their own loop.
        QEventLoop* outer = waitLoop_;
        waitLoop_ = &loop;
        QTimer timer;
        timer.setSingleShot(true);
        timer.setTimerType(Qt::PreciseTimer);
        connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
        // Just past the threshold, so the test that follows sees it crossed.
        const double ms = (start + wake - now()) * 1000.0 + 1.0;
        timer.start(std::max(0, int(std::ceil(ms))));
        loop.exec();
        waitLoop_ = outer;
    }
    // Dividing by TimeScale lets callers compare ElapsedTime with the device's unscaled seconds.
    ElapsedTime = std::fabs(now() - start) / TimeScale;
}

void CommLink::drainLateReply(double seconds)
{
    // Nothing is pending, so whatever comes now is dropped by the state machine.
    st_.CurrentCommand = -1;
    QEventLoop loop;
    QTimer::singleShot(int(std::ceil(seconds * TimeScale * 1000.0)), &loop, &QEventLoop::quit);
    // Whatever is still unread in the port after the wait is discarded as well.
    loop.exec();
    port_.discardInput();
}

// Sends 0x84 and waits for an 18-byte identity, resending on a NAK or after 2 s. After six resends
// it waits up to 5 s from the last one, so about 6 × 2 + 5 = 17 s in all before failing with text
// 579. The identity, bytes 1 to 16 of ReplyArea upper-cased, must contain ModelCode's word;
// otherwise OtherModel names the model that answered and the call fails. TransferBusy is held
// throughout, so KeepAwake skips its ticks.
bool CommLink::U_WakeUpRead()
{
    OtherModel.clear();
    TransferBusy = true;
    host_.ShowStatus(GetText(539));
    st_.SendBuffer[0] = 0x84;
    transmit(0x84, 1, 18);
    int resends = 0;
    for (;;) {
        pass({ 2.0, 5.0 });
        if (st_.NakReceived || (!st_.ReplyComplete && resends < 6 && ElapsedTime > 2.0)) {
            st_.SendBuffer[0] = 0x84;
            transmit(0x84, 1, 18);
            ++resends;
        }
        if (ElapsedTime > 5.0 || st_.ReplyComplete || CancelRequested)
            break;
    }
    if (CancelRequested) {
        TransferBusy = false;
        return false;
    }
    if (!st_.ReplyComplete) {
        host_.ShowStatus(GetText(579));
        TransferBusy = false;
        return false;
    }
    IdentityText = QString::fromLatin1(st_.ReplyArea.mid(1, 16));
    host_.ShowStatus(GetText(338));
    IdentityText = IdentityText.toUpper();
    const char* word = identityWord(ModelCode);
    if (!word || !IdentityText.contains(QLatin1String(word))) {
        // Saying which model answered lets the diver pick that one.
        OtherModel = modelNamed(IdentityText);
        if (OtherModel.isEmpty())
            host_.ShowStatus(GetText(363));
        else
            host_.ShowStatus(GetText(9400).arg(OtherModel));
        TransferBusy = false;
        return false;
    }
    QString single = IdentityText;
    single.replace(QStringLiteral("  "), QStringLiteral(" "));
    const QStringList words = single.split(QLatin1Char(' '));
    // FirmwareRev is the last two characters of the identity's second word, so "ABC 1.23" gives
    // "23"; it is two blanks when there is no such word.
    FirmwareRev = words.size() > 1 && words[1].size() >= 2 ? words[1].right(2) : QStringLiteral("  ");
    TransferBusy = false;
    return true;
}

void CommLink::growImage()
{
    // A memory larger than the usual 4,096 lines gets an image of its size.
    const int size = (LastLine + 1) * 17 + 1;
    // With LastLine 4095, the image needs 4096 × 17 + 1 = 69,633 bytes. Neither buffer is ever
    // shrunk.
    if (st_.DeviceImage.size() < size)
        st_.DeviceImage.resize(size, '\0');
    // 140 bytes holds the 130-byte page reply of U_1MB_ReadAllEEPROM.
    if (st_.ReplyBuffer.size() < 140)
        st_.ReplyBuffer.resize(140, '\0');
}

bool CommLink::readFailed()
{
    host_.SetProgressVisible(false);
    host_.ShowStatus(GetText(237));
    return false;
}

// Puts the device to sleep and tells the diver before anything is stored. Settings and dives are
// stored only when the log is not empty.
void CommLink::readDone()
{
    host_.SetProgressVisible(false);
    host_.ShowStatus(GetText(236));
    Sleep();
    msgbox::MsgBox(GetText(ModelCode == 6686 ? 591 : 588), msgbox::OKOnly | msgbox::Information, GetText(233));
    if (!LogEmpty) {
        host_.Watch_SaveSettings();
        host_.SaveData();
    }
}

// Requests each line with 0xB1, resending on a NAK or after 0.2 s. A line fails the read once its
// resends, checksum retries included, pass ten. Each good line goes to DeviceImage at line × 17.
bool CommLink::U_ReadAllEEPROM()
{
    growImage();
    host_.ShowStatus(GetText(238));
    host_.SetProgressVisible(true);
    int endLine = LastLine;
    int line = 0;
    ImageWriteIndex = 0;
    LogEmpty = false;
    for (;;) {
        int resends = 0;
        auto request = [&] {
            setLine(0xB1, line);
            transmit(0xB1, 3, 18);
        };
        request();
        bool stored = false;
        bool late = false;
        while (!stored) {
            for (;;) {
                pass({ 0.2 });
                if (st_.NakReceived
                    || (!CancelRequested && !st_.ReplyComplete && resends < 11 && ElapsedTime > 0.2)) {
                    late = late || !st_.NakReceived;
                    st_.ReplyBuffer[0] = 0;
                    request();
                    ++resends;
                }
                if (st_.ReplyComplete || CancelRequested || resends > 10)
                    break;
            }
            if (CancelRequested)
                return false;
            if (resends > 10)
                return readFailed();
            Delay(0.01);
            if (IsCheckSumError(st_)) {
                Delay(1.0);
                // A line that keeps failing its sum counts against the same
                // limit as one that doesn't come, or it would be asked for forever.
                if (++resends > 10)
                    return readFailed();
                st_.ReplyBuffer[0] = 0;
                request();
                continue;
            }
            ImageWriteIndex = line * 17;
            st_.DeviceImage.replace(ImageWriteIndex, 17, st_.ReplyBuffer.mid(1, 17));
            stored = true;
        }
        // A line asked for again after a time-out may still be answered twice;
        // the second answer must not be taken for the next line.
        if (late)
            drainLateReply(0.2);
        if (line == 4) {
            LogEmpty = IsNewPDC(st_.DeviceImage, Pointers);
            endLine = readEndLine(st_.DeviceImage, LastLine);
        }
        ++line;
        if (line > endLine)
            break;
        host_.ShowProgress(line, endLine);
    }
    readDone();
    return true;
}

// Requests eight lines at a time with 0xB4, expecting a 130-byte reply. It resends on a NAK or
// after 0.5 s, and fails once resends and checksum retries together pass three.
bool CommLink::U_1MB_ReadAllEEPROM()
{
    growImage();
    host_.ShowStatus(GetText(238));
    host_.SetProgressVisible(true);
    int endLine = LastLine;
    LogEmpty = false;
    for (int first = 0; first <= endLine; first += 8) {
        int resends = 0;
        auto request = [&] {
            setLine(0xB4, first);
            transmit(0xB4, 3, 130);
        };
        request();
        bool stored = false;
        bool late = false;
        while (!stored) {
            for (;;) {
                pass({ 0.5 });
                if (st_.NakReceived
                    || (!CancelRequested && !st_.ReplyComplete && resends < 4 && ElapsedTime > 0.5)) {
                    late = late || !st_.NakReceived;
                    st_.ReplyBuffer[0] = 0;
                    request();
                    ++resends;
                }
                if (st_.ReplyComplete || CancelRequested || resends > 3)
                    break;
            }
            if (CancelRequested)
                return false;
            if (resends > 3)
                return readFailed();
            Delay(0.01);
            if (IsCheckSum128Error(st_)) {
                Delay(1.0);
                if (++resends > 3)
                    return readFailed();
                st_.ReplyBuffer[0] = 0;
                request();
                continue;
            }
            for (int i = 0; i < 8 && first + i <= LastLine; ++i) {
                const QByteArray data = st_.ReplyBuffer.mid(1 + i * 16, 16);
                quint32 s = 0;
                for (char c : data)
                    s += quint8(c);
                st_.DeviceImage.replace((first + i) * 17, 16, data);
                st_.DeviceImage[(first + i) * 17 + 16] = char(s % 256);
            }
            stored = true;
        }
        if (late)
            drainLateReply(0.5);
        if (first == 0) {
            LogEmpty = IsNewPDC(st_.DeviceImage, Pointers, true);
            endLine = readEndLine(st_.DeviceImage, LastLine);
        }
        if (first + 8 <= endLine)
            host_.ShowProgress(first + 8, endLine);
    }
    readDone();
    return true;
}

// Sends the write command for a line, expecting no data bytes. It resends only after 0.5 s without
// completion, up to four times, and is true only when the reply completed without a NAK.
bool CommLink::SendWriteEEPROMCmd(int line)
{
    setLine(0xB2, line);
    transmit(0xB2, 3, 0);
    int resends = 0;
    for (;;) {
        pass({ 0.5 });
        if (!CancelRequested && !st_.ReplyComplete && resends < 4 && ElapsedTime > 0.5) {
            setLine(0xB2, line);
            transmit(0xB2, 3, 0);
            ++resends;
        }
        if (CancelRequested || st_.ReplyComplete || resends > 3)
            break;
    }
    return st_.ReplyComplete && !st_.NakReceived;
}

// Input is discarded before every send, so stale bytes are not taken for the answer to 0x97. It
// resends on a NAK or after 0.1 s, up to four times.
bool CommLink::SendSetClockCmd()
{
    auto send = [&] {
        port_.discardInput();
        st_.SendBuffer[0] = 0x97;
        transmit(0x97, 1, 0);
    };
    send();
    int resends = 0;
    for (;;) {
        pass({ 0.1 });
        if (st_.NakReceived || (!CancelRequested && !st_.ReplyComplete && resends < 4 && ElapsedTime > 0.1)) {
            send();
            ++resends;
        }
        if (CancelRequested || st_.ReplyComplete || resends > 3)
            break;
    }
    return st_.ReplyComplete && !st_.NakReceived;
}

// Sends the clock command, then the 9-byte record, resending the record after 1 s up to four
// times. The record comes from ClockDateText and ClockTimeText, or from the computer's current
// time when SetClockRequested, formatted to the positions clockRecordFromTexts reads. A cancel
// ends it without a message.
void CommLink::U_SetDateTime()
{
    host_.ShowStatus(GetText(528));
    QString dateText = ClockDateText;
    QString timeText = ClockTimeText;
    if (SetClockRequested) {
        const QDateTime t = QDateTime::currentDateTime();
        dateText = t.toString(QStringLiteral("MM/dd/yyyy"));
        timeText = t.toString(QStringLiteral("HH:mm:ss"));
    }
    const QByteArray record = clockRecordFromTexts(dateText, timeText);
    auto fail = [] {
        msgbox::MsgBox(GetText(526), msgbox::OKOnly | msgbox::Critical, GetText(280));
    };
    port_.discardInput();
    if (!SendSetClockCmd()) {
        if (!CancelRequested)
            fail();
        return;
    }
    auto send = [&] {
        port_.discardInput();
        for (int i = 0; i < 9; ++i)
            st_.SendBuffer[size_t(i)] = int16_t(quint8(record[i]));
        st_.BytesReceived = 0;
        st_.ReplyComplete = false;
        st_.SendStarted = true;
        LastSendTime = now();
        SendBytes(9);  // CurrentCommand stays 0x97
    };
    send();
    int resends = 0;
    for (;;) {
        pass({ 1.0 });
        if (!st_.ReplyComplete && !CancelRequested && resends < 4 && ElapsedTime > 1.0) {
            send();
            ++resends;
        }
        if (CancelRequested || st_.ReplyComplete || resends > 3)
            break;
    }
    if (CancelRequested)
        return;
    // A refused record leaves the clock as it was: that is a failure, not a success.
    if (resends > 3 || st_.NakReceived)
        fail();
    else
        host_.ShowStatus(GetText(527));
}

void CommLink::KeepAwake()
{
    // A tick is never sent in the middle of a procedure that holds TransferBusy.
    if (TransferBusy)
        return;
    TransferBusy = true;
    st_.CurrentCommand = 0x91;
    st_.BytesExpected = 0;
    st_.BytesReceived = 0;
    st_.SendBuffer[0] = 0x91;
    LastSendTime = now();
    // The earlier generations' keep-awake is the one byte; the third's
    // carries two more.
    if (ProtocolGeneration == 1 || ProtocolGeneration == 2) {
        SendBytes(1);
    } else {
        st_.SendBuffer[1] = 0x05;
        st_.SendBuffer[2] = 0xA5;
        SendBytes(3);
    }
    TransferBusy = false;
}

void CommLink::U_Sleep()
{
    // Clearing the cancel first lets the sleep command still wait for its answer after a cancelled
    // transfer. It is resent on a NAK or after 0.5 s, up to four times.
    CancelRequested = false;
    auto send = [&] {
        st_.CurrentCommand = 0xA8;
        st_.BytesExpected = 1;
        st_.BytesReceived = 0;
        st_.ReplyComplete = false;
        port_.discardInput();
        st_.SendBuffer[0] = 0xA8;
        st_.SendBuffer[1] = 0x99;
        LastSendTime = now();
        SendBytes(2);
    };
    send();
    Delay(0.5);
    int resends = 0;
    for (;;) {
        pass({ 0.5 });
        if (st_.NakReceived || (!st_.ReplyComplete && !CancelRequested && resends < 4 && ElapsedTime > 0.5)) {
            send();
            ++resends;
        }
        if (CancelRequested || resends > 3 || st_.ReplyComplete)
            break;
    }
}

void CommLink::Sleep()
{
    // Sends 6A 05 A5 twice, 0.5 s apart, without waiting for any reply.
    for (int i = 0; i < 2; ++i) {
        st_.SendBuffer[0] = 0x6A;
        st_.SendBuffer[1] = 0x05;
        st_.SendBuffer[2] = 0xA5;
        st_.CurrentCommand = 0x6A;
        st_.BytesExpected = 0;
        st_.BytesReceived = 0;
        LastSendTime = now();
        SendBytes(3);
        if (i == 0)
            Delay(0.5);
    }
}

void CommLink::Kov_Sleep()
{
    // Sends 0x98 twice, 0.5 s apart, without waiting for any reply.
    for (int i = 0; i < 2; ++i) {
        st_.SendBuffer[0] = 0x98;
        st_.CurrentCommand = 0x98;
        st_.BytesExpected = 0;
        st_.BytesReceived = 0;
        LastSendTime = now();
        SendBytes(1);
        if (i == 0)
            Delay(0.5);
    }
}

void CommLink::SleepByGeneration()
{
    // Generation 1 uses Sleep; every other generation, the third included, uses Kov_Sleep.
    if (ProtocolGeneration == 1)
        Sleep();
    else
        Kov_Sleep();
}

// Sends 0xBA on the given port rather than the link's own, resending on a NAK or after 1 s up to
// eleven times. It returns byte 1 of ReplyArea, or 0 when no complete reply came.
quint8 CommLink::GetLCDRev(serial::Port& port)
{
    auto send = [&] {
        st_.SendBuffer[0] = 0xBA;
        st_.CurrentCommand = 0xBA;
        st_.BytesExpected = 2;
        st_.BytesReceived = 0;
        st_.ReplyComplete = false;
        st_.SendStarted = true;
        LastSendTime = now();
        st_.NakReceived = false;
        port.send(bytesToSend(st_, 1));
    };
    send();
    int resends = 0;
    for (;;) {
        pass({ 1.0 });
        if (st_.NakReceived || (!st_.ReplyComplete && resends < 11 && ElapsedTime > 1.0)) {
            send();
            ++resends;
        }
        if (st_.ReplyComplete || resends > 10)
            break;
    }
    return st_.ReplyComplete ? quint8(st_.ReplyArea[1]) : 0;
}

} // namespace Comm_Functions

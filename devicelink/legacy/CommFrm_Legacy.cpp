// The transfer dialog's procedures for the first and second device
// generations: the port test, wake-up and identification, the header, index
// and profile reads, the dives list, the download and the save of one dive.
#include "devicelink/CommFrm.h"
#include "ui_CommFrm.h"

#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"

#include <QCoreApplication>
#include <QDate>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cmath>

using Global_Functions::GetText;
using namespace Comm_Functions;

namespace {

// Pads to at least two digits with a leading zero, so 7 gives "07"; a value of 100 or more keeps
// all its digits.
QString two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// Builds the stored year/month/day form of a dive date, so (2004, 3, 9) gives "2004/03/09"; the
// date the list shows comes from legacy::displayDate instead.
QString diveDate(int year4, int month, int day)
{
    return QStringLiteral("%1/%2/%3").arg(year4, 4, 10, QLatin1Char('0')).arg(two(month), two(day));
}

} // namespace

// ---- waiting -------------------------------------------------------------

double CommFrm::legacyElapsed(double from) const { return std::fabs(link_->now() - from) / link_->TimeScale; }

// Runs the event loop for one short slice so the dialog stays live while a transfer waits; callers
// loop on it and recheck their own reply, cancel and time-out conditions after every slice.
void CommFrm::legacyPass(double from, double seconds)
{
    // Once cancel is requested, each call only handles pending events and returns, so the caller's
    // loop reaches its cancel test without sleeping.
    if (link_->CancelRequested) {
        QCoreApplication::processEvents();
        return;
    }
    // Time left until from + seconds, plus 1 ms; with a TimeScale of 1, a one-second wait begun
    // 0.98 s ago gives 21 ms, and a deadline already past gives a negative value that clamps to 0.
    const double due = (from + seconds * link_->TimeScale - link_->now()) * 1000.0 + 1.0;
    // Close is seen within a twentieth of a second however long the wait.
    const int ms = std::clamp(int(std::ceil(due)), 0, 50);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // Received data ends the slice at once, so a reply is handled without waiting out the timer.
    connect(link_.get(), &CommLink::dataReceived, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

void CommFrm::legacyDelay(double seconds) { link_->Delay(seconds); }

// ---- link ----------------------------------------------------------------

void CommFrm::ShowData(const QByteArray& bytes) { legacy::ShowData(linkState(), Legacy, bytes); }

void CommFrm::ShowKovData(const QByteArray& bytes) { legacy::ShowKovData(linkState(), Legacy, bytes); }

bool CommFrm::IsValidData() const { return legacy::IsValidData(link_->state().ReplyBuffer); }

// Reopens the port at 9600 after the USB port is verified, then sends a single probe byte and
// marks the port found without waiting for its 12-byte reply; a failed verify or open shows the
// red status and help topic 32 instead.
void CommFrm::legacyTestInterface()
{
    CommLink& l = *link_;
    if (l.PortOpen)
        l.port().close();
    bool found = l.VerifyUSBPort();
    if (found)
        found = l.port().open(l.PortName, 9600);
    if (!found) {
        l.PortFound = false;
        ShowStatus(GetText(593), QColor(Qt::red));
        OpenHelpTopic(32);
        return;
    }
    // Only generation 1 gets the on, off, on control-line sequence, 0.3 s apart, and each state is
    // also recorded in Legacy.ControlLine.
    if (ProtocolGeneration == 1) {
        legacyDelay(0.3);
        for (bool on : {true, false, true}) {
            l.port().setControlLine(on);
            Legacy.ControlLine.push_back(on);
            legacyDelay(0.3);
        }
    }
    LinkState& st = linkState();
    Legacy.InterfaceTestText.clear();
    st.BytesReceived = 0;
    st.ReplyComplete = false;
    st.CurrentCommand = ProtocolGeneration == 1 ? 0xAA : 0x55;
    st.BytesExpected = 12;
    st.SendBuffer[0] = st.CurrentCommand;
    l.LastSendTime = l.now();
    l.SendBytes(1);
    l.PortFound = true;
    ShowStatus(GetText(592), QColor(Qt::black));
}

// Sends the 0x88 attention byte, expecting 10 bytes, and resends it after each second without a
// complete reply, up to six resends; the loop ends right after the sixth, so roughly six seconds
// are waited in all.
bool CommFrm::WakeUpRead()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    ShowStatus(GetText(539));
    double from = 0;
    auto attention = [&] {
        st.CurrentCommand = 0x88;
        st.SendBuffer[0] = 0x88;
        st.BytesExpected = 10;
        st.BytesReceived = 0;
        st.ReplyComplete = false;
        st.SendStarted = true;
        from = l.now();
        l.SendBytes(1);
    };
    attention();
    int resends = 0;
    for (;;) {
        if (resends > 5 || st.ReplyComplete || l.CancelRequested)
            break;
        legacyPass(from, 1.0);
        if (legacyElapsed(from) > 1.0 && !st.ReplyComplete && !l.CancelRequested && resends < 6) {
            attention();
            ++resends;
        }
    }
    if (l.CancelRequested)
        return false;
    if (!st.ReplyComplete) {
        ShowStatus(GetText(579));
        return false;
    }
    QString identity;
    // The identity comes in two halves: the 0x72 read with 0x00 and then with 0x10 gives reply
    // bytes 1 to 8 each, 16 characters together; each half has 3 s and one try.
    for (int half : {0x00, 0x10}) {
        st.ReplyComplete = false;
        Legacy.AckReceived = false;
        st.CurrentCommand = 0x72;
        st.BytesExpected = 10;
        st.BytesReceived = 0;
        st.SendBuffer[0] = 0x72;
        st.SendBuffer[1] = 0x03;
        st.SendBuffer[2] = int16_t(half);
        from = l.now();
        l.SendBytes(3);
        // Either a complete reply or an acknowledgement ends the wait for a half.
        while (!st.ReplyComplete && !Legacy.AckReceived && !l.CancelRequested && legacyElapsed(from) <= 3.0)
            legacyPass(from, 3.0);
        if (!st.ReplyComplete && !Legacy.AckReceived) {
            ShowStatus(GetText(579));
            return false;
        }
        identity += QString::fromLatin1(st.ReplyArea.mid(1, 8));
    }
    l.IdentityText = identity.toUpper();
    const legacy::Identity id = legacy::identify(l.IdentityText, 1);
    // A code of 0 means the identity matched no known model: the device is put to sleep, an error
    // is shown and the status cleared.
    if (id.code == 0) {
        l.Sleep();
        msgbox::MsgBox(GetText(362), msgbox::OKOnly | msgbox::Critical, GetText(280));
        ShowStatus(QString());
        return false;
    }
    Legacy.IdentifiedModel = id.model;
    Legacy.IdentifiedModelCode = id.code;
    // Generation 1 compares model names exactly, case included; Kov_WakeUpRead compares them in
    // upper case.
    if (Legacy.IdentifiedModel != SelectedModel) {
        otherModelAnswered(id.model);
        return false;
    }
    ShowStatus(GetText(338));
    // The revision is read from the identity with 4 as the second argument only when the selected
    // ModelCode is 6669, and 3 otherwise.
    FirmwareRev = legacy::firmwareRevision(l.IdentityText, ModelCode == 6669 ? 4 : 3);
    return true;
}

// Naming the model that answered lets the diver pick it; the window stays
// open, as it does for the newer models, instead of closing on its own.
void CommFrm::otherModelAnswered(const QString& model)
{
    CommLink& l = *link_;
    // legacyDownload tests OtherModel to tell this case, where the window stays open, from a
    // failed wake-up.
    l.OtherModel = model;
    msgbox::MsgBox(GetText(9400).arg(model), msgbox::OKOnly | msgbox::Critical, GetText(605));
    // Each generation is put to sleep with its own command.
    l.SleepByGeneration();
    ShowStatus(GetText(9400).arg(model));
}

// The generation 2 wake-up: one command (0x95 in CommMode 2, else 0x90) whose 17-byte reply
// carries the whole 16-character identity, with the same one-second resends as WakeUpRead.
bool CommFrm::Kov_WakeUpRead()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    ShowStatus(GetText(539));
    const int code = CommMode == 2 ? 0x95 : 0x90;
    double from = 0;
    auto wake = [&] {
        st.CurrentCommand = int16_t(code);
        st.SendBuffer[0] = int16_t(code);
        st.BytesExpected = 17;
        st.BytesReceived = 0;
        st.ReplyComplete = false;
        st.SendStarted = true;
        from = l.now();
        l.SendBytes(1);
    };
    wake();
    int resends = 0;
    for (;;) {
        if (resends > 5 || st.ReplyComplete || l.CancelRequested)
            break;
        legacyPass(from, 1.0);
        if (legacyElapsed(from) > 1.0 && !st.ReplyComplete && !l.CancelRequested && resends < 6) {
            wake();
            ++resends;
        }
    }
    if (l.CancelRequested)
        return false;
    if (!st.ReplyComplete) {
        ShowStatus(GetText(579));
        return false;
    }
    // Reply bytes 1 to 16, upper-cased, are the identity; no separate identity reads follow.
    l.IdentityText = QString::fromLatin1(st.ReplyArea.mid(1, 16)).toUpper();
    const legacy::Identity id = legacy::identify(l.IdentityText, 2);
    if (id.code == 0) {
        l.Kov_Sleep();
        msgbox::MsgBox(GetText(362), msgbox::OKOnly | msgbox::Critical, GetText(280));
        ShowStatus(QString());
        return false;
    }
    Legacy.IdentifiedModel = id.model;
    Legacy.IdentifiedModelCode = id.code;
    if (Legacy.IdentifiedModel.toUpper() != SelectedModel.toUpper()) {
        otherModelAnswered(id.model);
        return false;
    }
    ShowStatus(GetText(338));
    FirmwareRev = legacy::firmwareRevision(l.IdentityText, 3);
    return true;
}

// Sends the three-byte 0x6A probe and returns whether an acknowledgement arrived, resending after
// each second without one, three resends at most; the loop does not test cancel, so it always ends
// by acknowledgement or after the third resend.
bool CommFrm::RUThere()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    l.TransferBusy = true;
    double from = 0;
    auto probe = [&] {
        st.SendBuffer[0] = 0x6A;
        st.SendBuffer[1] = 0x08;
        st.SendBuffer[2] = 0x00;
        st.CurrentCommand = 0x08;
        st.BytesReceived = 0;
        Legacy.AckReceived = false;
        from = l.now();
        l.SendBytes(3);
    };
    probe();
    int resends = 0;
    for (;;) {
        if (Legacy.AckReceived || resends > 2)
            break;
        legacyPass(from, 1.0);
        if (legacyElapsed(from) > 1.0 && !Legacy.AckReceived && resends < 3) {
            probe();
            ++resends;
        }
    }
    l.TransferBusy = false;
    return Legacy.AckReceived;
}

// Sends 0x18 and waits up to 60 s for a complete reply; the outcome is not reported, and
// BytesExpected keeps whatever the previous command set.
void CommFrm::AutoCalibrate()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    st.ReplyComplete = false;
    st.CurrentCommand = 0x18;
    st.SendBuffer[0] = 0x18;
    st.BytesReceived = 0;
    const double from = l.now();
    l.SendBytes(1);
    while (!st.ReplyComplete && legacyElapsed(from) <= 60.0)
        legacyPass(from, 60.0);
}

void CommFrm::ShowDiveDownloadStatus(long n, long m)
{
    // Integer percent, so 3 of 8 lines gives 37; a total of 0 gives 0 rather than dividing by
    // zero.
    const long p = m ? (n * 100) / m : 0;
    const QString key = QString::number(StatusRowKey);
    // Progress goes only to the list row keyed by StatusRowKey; without that row nothing is shown.
    if (!DivesList().contains(key))
        return;
    auto& row = DivesList().item(key);
    row.setValue(int(p));
    row.setCaption(GetText(544) + QString::number(p) + QLatin1Char('%'));
}

// ---- line reads ----------------------------------------------------------

void CommFrm::ReadPage(int page)
{
    LinkState& st = linkState();
    // The page is sent twice, low byte first, so page 300 becomes 0x20, 44, 1, 44, 1; the reply is
    // expected as 18 bytes.
    st.SendBuffer[0] = 0x20;
    st.SendBuffer[1] = int16_t(page % 256);
    st.SendBuffer[2] = int16_t(page / 256);
    st.SendBuffer[3] = int16_t(page % 256);
    st.SendBuffer[4] = int16_t(page / 256);
    st.CurrentCommand = 0x20;
    Legacy.ReplyByteCount = 0;
    st.SendStarted = true;
    st.BytesExpected = 18;
    st.ReplyComplete = false;
    link_->SendBytes(5);
}

bool CommFrm::legacyRequestLine(int line, double timeout)
{
    // Sends the request of `line` and waits for its reply, resending it after
    // each time-out; the fourth resend ends the wait at once.
    CommLink& l = *link_;
    LinkState& st = linkState();
    double from = 0;
    auto request = [&] {
        if (ProtocolGeneration == 1) {
            st.CurrentCommand = 0x34;
            st.SendBuffer[0] = 0x34;
            st.SendBuffer[1] = int16_t(line / 256);
            st.SendBuffer[2] = int16_t(line % 256);
            st.SendBuffer[3] = int16_t(line / 256);
            st.SendBuffer[4] = int16_t(line % 256);
            st.SendStarted = true;
            Legacy.ReplyByteCount = 0;
            st.ReplyComplete = false;
            from = l.now();
            l.SendBytes(5);
        } else {
            st.BytesReceived = 0;
            from = l.now();
            ReadPage(line);
        }
    };
    request();
    int resends = 0;
    for (;;) {
        if (st.ReplyComplete || l.CancelRequested || resends > 3)
            break;
        legacyPass(from, timeout);
        if (legacyElapsed(from) > timeout && !st.ReplyComplete && !l.CancelRequested && resends < 4) {
            request();
            ++resends;
        }
    }
    // True only means a reply was completed; whether its sum is right is left to each caller's
    // IsCheckSumError test.
    return st.ReplyComplete;
}

void CommFrm::storeLine(int line)
{
    LinkState& st = linkState();
    for (int k = 1; k <= 17; ++k)
        st.DeviceImage[line * 17 + k - 1] = st.ReplyBuffer[k];
}

void CommFrm::ReadLog()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    l.TransferBusy = true;
    Legacy.GoodLines.reset();
    ShowStatus(GetText(CommMode == 3 ? 503 : 499));
    SetProgressVisible(true);
    ShowProgress(0, 6);
    bool noReply = false;
    // A line without any reply ends the read; noReply is set only when the cause was not a cancel.
    for (int line = 0; line <= 6; ++line) {
        if (line > 0)
            ShowProgress(line, 6);
        if (!legacyRequestLine(line, 1.0)) {
            noReply = !l.CancelRequested;
            break;
        }
        if (l.CancelRequested)
            break;
        if (!IsCheckSumError(st)) {
            storeLine(line);
            Legacy.GoodLines.set(size_t(line));
        } else {
            legacyDelay(1.0);
        }
        if (line == 4 && CommMode == 3) {
            RingPointers p;
            l.LogEmpty = IsNewPDC2048(st.DeviceImage, p);
            if (l.LogEmpty) {
                msgbox::MsgBox(GetText(430), msgbox::OKOnly | msgbox::Information, GetText(663));
                break;
            }
        }
    }
    l.TransferBusy = false;
    if (l.CancelRequested)
        return;
    SetProgressVisible(false);
    if (noReply)
        ShowStatus(GetText(CommMode == 3 ? 504 : 501));
    else
        ShowStatus(GetText(CommMode == 3 ? 502 : 500));
}

// Fetches one line into LineBuffer for the year; on no reply, cancel or a bad sum, entries 1 to 20
// stay zero and entry 0 keeps its earlier value.
void CommFrm::ReadYear(int line)
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    l.TransferBusy = true;
    for (int i = 1; i <= 20; ++i)
        Legacy.LineBuffer[size_t(i)] = 0;
    if (legacyRequestLine(line, 1.0) && !l.CancelRequested) {
        if (!IsCheckSumError(st)) {
            for (int k = 0; k <= 16; ++k)
                Legacy.LineBuffer[size_t(k)] = uint8_t(st.ReplyBuffer[k + 1]);
        } else {
            legacyDelay(1.0);
        }
    }
    l.TransferBusy = false;
}

void CommFrm::Decoding()
{
    const QByteArray& image = linkState().DeviceImage;
    ConnectedSerial = legacy::g1Serial(image);
    const legacy::IndexPointers p = legacy::indexPointers(image);
    Legacy.FirstIndexLine = p.firstLine;
    Legacy.FirstEntryOffset = p.firstOffset;
    // Each index line holds two entries and a nonzero offset selects the second, so a first line
    // of G1IndexFirst + 3 with a nonzero offset gives entry 7.
    Legacy.FirstEntryNo = (p.firstLine - legacy::G1IndexFirst) * 2 + (p.firstOffset != 0 ? 1 : 0);
    Legacy.LastIndexLine = p.lastLine;
    Legacy.LastEntryOffset = p.lastOffset;
    Legacy.LastEntryNo = (p.lastLine - legacy::G1IndexFirst) * 2 + (p.lastOffset != 0 ? 1 : 0);
}

// Reads every generation 1 index line once; a line with a bad sum or data that fails IsValidData
// leaves that part of the image unchanged, and progress is scaled to 32 steps.
void CommFrm::ReadDivesIndex()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    l.TransferBusy = true;
    ShowStatus(GetText(239));
    SetProgressVisible(true);
    ShowProgress(0, 32);
    bool stopped = false;
    for (int line = legacy::G1IndexFirst; line <= legacy::G1IndexLast; ++line) {
        if (line > legacy::G1IndexFirst)
            ShowProgress(line - legacy::G1IndexFirst, 32);
        if (!legacyRequestLine(line, 1.0)) {
            stopped = !l.CancelRequested;
            break;
        }
        if (l.CancelRequested)
            break;
        if (!IsCheckSumError(st)) {
            if (IsValidData())
                storeLine(line);
        } else {
            legacyDelay(1.0);
        }
    }
    l.TransferBusy = false;
    if (l.CancelRequested)
        return;
    SetProgressVisible(false);
    // A line with no reply ends the read with an empty status; a cancel returns before the
    // progress bar is hidden.
    ShowStatus(stopped ? QString() : GetText(239));
}

// Reads a dive's profile lines from first to last along the device's ring; when either end lies
// outside the ring nothing is read, ProfileReadFailed stays false and the row gets the failure
// caption.
void CommFrm::ReadProfile(int16_t first, int16_t last)
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    l.TransferBusy = true;
    Legacy.ProfileReadFailed = false;
    const auto inRing = [](int line) { return line >= legacy::G1RingFirst && line <= legacy::DeviceLastLine; };
    bool complete = false;
    if (inRing(first) && inRing(last)) {
        // With a wrap the count is the lines up to DeviceLastLine plus those from G1RingFirst, so
        // first = DeviceLastLine − 1 and last = G1RingFirst + 2 gives 2 + 3 = 5 lines.
        const int number = last >= first ? last - first + 1
                                         : (legacy::DeviceLastLine - first + 1) + (last - legacy::G1RingFirst + 1);
        ShowDiveDownloadStatus(0, number);
        int line = first;
        int stored = 0;
        for (;;) {
            if (!legacyRequestLine(line, 1.0) || l.CancelRequested)
                break;
            // A bad sum is tested again on the same reply, four times in all.
            int failures = 0;
            // No new request is sent between these tests; the fourth bad result marks the profile
            // read as failed.
            while (IsCheckSumError(st)) {
                legacyDelay(1.0);
                if (++failures >= 4) {
                    Legacy.ProfileReadFailed = true;
                    break;
                }
            }
            if (Legacy.ProfileReadFailed)
                break;
            storeLine(line);
            ++stored;
            ShowDiveDownloadStatus(stored, number);
            if (line == last) {
                complete = true;
                break;
            }
            line = legacy::ringNext(line, legacy::G1RingFirst);
        }
    }
    l.TransferBusy = false;
    if (l.CancelRequested)
        return;
    const QString key = QString::number(StatusRowKey);
    if (!DivesList().contains(key))
        return;
    auto& status = DivesList().item(key);
    // On a complete read the status row is reset and the dive's check row, keyed StatusRowKey −
    // 1000, is disabled.
    if (complete) {
        status.setCaption(GetText(542));
        status.setValue(0);
        const QString diveKey = QString::number(StatusRowKey - 1000);
        if (DivesList().contains(diveKey))
            DivesList().item(diveKey).setEnabled(false);
    } else {
        status.setCaption(GetText(543));
    }
}

void CommFrm::Kov_ReadLog()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    l.TransferBusy = true;
    Legacy.GoodLines.reset();
    // Stale input is dropped first so it cannot be taken for the first line's reply.
    l.port().discardInput();
    ShowStatus(GetText(CommMode == 3 ? 503 : 499));
    SetProgressVisible(true);
    ShowProgress(0, 5);
    bool all = false;
    for (int line = 0; line <= 5; ++line) {
        if (line > 0)
            ShowProgress(line, 5);
        int failures = 0;
        bool stored = false;
        while (!stored) {
            if (!legacyRequestLine(line, 2.0)) {
                if (!l.CancelRequested)
                    msgbox::MsgBox(GetText(579), msgbox::OKOnly | msgbox::Critical, GetText(280));
                // A missing reply, or a cancel, leaves the loop without all lines, so the failure
                // status is shown at end unless the read was cancelled.
                goto end;
            }
            if (l.CancelRequested)
                goto end;
            if (IsCheckSumError(st)) {
                legacyDelay(1.0);
                if (++failures > 3) {
                    msgbox::MsgBox(GetText(CommMode == 3 ? 504 : 501), msgbox::OKOnly | msgbox::Critical,
                                   GetText(280));
                    l.Kov_Sleep();
                    l.LogEmpty = true;
                    // The session is over; the keep-awake timer stays stopped
                    // by the caller, and Close must not wait for this read.
                    l.TransferBusy = false;
                    return;
                }
                continue;
            }
            storeLine(line);
            Legacy.GoodLines.set(size_t(line));
            stored = true;
        }
        // An empty log in CommMode 3 puts the Start command back, hides the save and select
        // commands and puts the device to sleep.
        if (line == 4 && CommMode == 3) {
            l.LogEmpty = Kov_IsNewPDC();
            if (l.LogEmpty) {
                msgbox::MsgBox(GetText(430), msgbox::OKOnly | msgbox::Information, GetText(663));
                Cmd().item(QStringLiteral("Start")).setVisible(true);
                Cmd().item(QStringLiteral("SaveDives")).setVisible(false);
                Cmd().item(QStringLiteral("SelectOpt")).setVisible(false);
                l.Kov_Sleep();
                l.TransferBusy = false;
                return;
            }
        }
        if (line == 5)
            all = true;
    }
end:
    l.TransferBusy = false;
    if (l.CancelRequested)
        return;
    SetProgressVisible(false);
    if (all)
        ShowStatus(GetText(CommMode == 3 ? 502 : 500));
    else
        ShowStatus(GetText(CommMode == 3 ? 504 : 501));
}

// The log is empty when both pointers name the same index line and both offsets are 0; the
// pointers are kept in Legacy either way, where startLegacyList reads them.
bool CommFrm::Kov_IsNewPDC()
{
    const legacy::IndexPointers p = legacy::indexPointers(linkState().DeviceImage);
    Legacy.FirstIndexLine = p.firstLine;
    Legacy.FirstEntryOffset = p.firstOffset;
    Legacy.LastIndexLine = p.lastLine;
    Legacy.LastEntryOffset = p.lastOffset;
    return p.firstLine == p.lastLine && p.firstOffset == 0 && p.lastOffset == 0;
}

void CommFrm::Kov_Decoding()
{
    ConnectedSerial = legacy::g2Serial(linkState().DeviceImage);
    // Called for its side effect of storing the index pointers; the empty-log result is not used
    // here.
    Kov_IsNewPDC();
}

// Reads the generation 2 index lines with a 2 s time-out and a 0.1 s pause after each; a missing
// reply that is not a cancel shows text 504 and returns with the progress bar still visible.
void CommFrm::Kov_ReadDivesIndex()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    l.TransferBusy = true;
    ShowStatus(GetText(239));
    SetProgressVisible(true);
    ShowProgress(0, 32);
    for (int line = legacy::G2IndexFirst; line <= legacy::G2IndexLast; ++line) {
        if (line > legacy::G2IndexFirst)
            ShowProgress(line - legacy::G2IndexFirst, 32);
        if (!legacyRequestLine(line, 2.0)) {
            if (l.CancelRequested)
                break;
            msgbox::MsgBox(GetText(504), msgbox::OKOnly | msgbox::Critical, GetText(280));
            l.TransferBusy = false;
            return;
        }
        if (l.CancelRequested)
            break;
        if (!IsCheckSumError(st)) {
            if (IsValidData())
                storeLine(line);
        } else {
            legacyDelay(1.0);
        }
        legacyDelay(0.1);
    }
    l.TransferBusy = false;
    if (l.CancelRequested)
        return;
    SetProgressVisible(false);
    ShowStatus(GetText(239));
}

// Like ReadProfile but a bad sum asks for the line again, and the failure count restarts after
// each good line, so every line gets up to four bad sums before ProfileReadFailed is set.
void CommFrm::Kov_ReadProfile(int16_t firstLine, int16_t lastLine)
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    l.TransferBusy = true;
    Legacy.ProfileReadFailed = false;
    const auto inRing = [](int line) { return line >= legacy::G2RingFirst && line <= legacy::DeviceLastLine; };
    bool complete = false;
    if (inRing(firstLine) && inRing(lastLine)) {
        // Same wrap count as ReadProfile, measured from G2RingFirst.
        const int total = firstLine <= lastLine
                              ? lastLine - firstLine + 1
                              : (legacy::DeviceLastLine - firstLine + 1) + (lastLine - legacy::G2RingFirst + 1);
        ShowDiveDownloadStatus(0, total);
        int line = firstLine;
        int read = 0;
        int failures = 0;
        for (;;) {
            if (!legacyRequestLine(line, 1.0)) {
                if (l.CancelRequested)
                    break;
                msgbox::MsgBox(GetText(498), msgbox::OKOnly | msgbox::Critical, GetText(280));
                // Stops the save loop: the device no longer answers.
                l.CancelRequested = true;
                l.TransferBusy = false;
                return;
            }
            if (l.CancelRequested)
                break;
            if (IsCheckSumError(st)) {
                legacyDelay(1.0);
                if (++failures > 3) {
                    Legacy.ProfileReadFailed = true;
                    break;
                }
                continue;
            }
            storeLine(line);
            ++read;
            failures = 0;
            ShowDiveDownloadStatus(read, total);
            if (line == lastLine) {
                complete = true;
                break;
            }
            line = legacy::ringNext(line, legacy::G2RingFirst);
        }
    }
    l.TransferBusy = false;
    if (l.CancelRequested)
        return;
    const QString key = QString::number(StatusRowKey);
    if (!DivesList().contains(key))
        return;
    auto& status = DivesList().item(key);
    if (complete) {
        status.setCaption(GetText(542));
        status.setValue(0);
        const QString diveKey = QString::number(StatusRowKey - 1000);
        if (DivesList().contains(diveKey))
            DivesList().item(diveKey).setEnabled(false);
    } else {
        status.setCaption(GetText(543));
    }
}

// ---- dives list ----------------------------------------------------------

namespace {

// Switches the dialog from the start frame to the save frame, with two-step save instructions, and
// shows the select and save commands in both the menu and the toolbar.
void showListCommands(Ui::CommFrm& ui, commandbar::MenuBar& menu, commandbar::ToolBar& cmd)
{
    ui.Frame1->setVisible(false);
    ui.SaveLbl->setText(QStringLiteral("1. ") + GetText(583) + QStringLiteral("\r\n- ") + GetText(661)
                        + QStringLiteral("\r\n- ") + GetText(662) + QStringLiteral("\r\n\r\n2. ") + GetText(582));
    ui.Frame2->setVisible(true);
    menu.item(QStringLiteral("mnuSelect")).setVisible(true);
    cmd.item(QStringLiteral("SelectOpt")).setVisible(true);
    menu.item(QStringLiteral("mnuSaveDives")).setVisible(true);
    cmd.item(QStringLiteral("SaveDives")).setVisible(true);
}

} // namespace

// Clears the list and all 64 entries, giving each a preset date, then walks the index between the
// stored pointers; callers number the walk's items from 1 in walk order.
std::vector<int> CommFrm::startLegacyList(bool secondGeneration)
{
    showListCommands(*ui, menu(), Cmd());
    DivesList().clear();
    for (int i = 0; i < 64; ++i) {
        DiveIndexEntry& e = Entries[size_t(i)];
        e = DiveIndexEntry();
        e.DiveDate = QStringLiteral("01/01/2004");
    }
    legacy::IndexPointers p;
    p.firstLine = Legacy.FirstIndexLine;
    p.firstOffset = Legacy.FirstEntryOffset;
    p.lastLine = Legacy.LastIndexLine;
    p.lastOffset = Legacy.LastEntryOffset;
    std::vector<int> walk = secondGeneration ? legacy::g2IndexWalk(p) : legacy::g1IndexWalk(p);
    // An empty walk brings the start frame back alongside the save frame and a message; the empty
    // vector adds no rows.
    if (walk.empty()) {
        msgbox::MsgBox(GetText(429), msgbox::OKOnly | msgbox::Information, GetText(663));
        ui->Frame1->setVisible(true);
    }
    return walk;
}

void CommFrm::LoadDivesList()
{
    int n = 0;
    for (int position : startLegacyList(false))
        AddToDivesList(position, ++n);
}

// Decodes one generation 1 entry into Entries[n − 1] and, when it is listable, inserts a check row
// keyed n at position 2 × (n − 1); n counts empty entries too, so keys can have gaps.
void CommFrm::AddToDivesList(int position, int n)
{
    const legacy::ListEntry d = legacy::decodeG1Entry(linkState().DeviceImage, position);
    if (d.empty)
        return;
    DiveIndexEntry& e = Entries[size_t(n - 1)];
    CurrentDive.DIVENO = d.diveNo;
    e.DiveNo = int16_t(d.diveNo);
    // An entry with a zero start or end line keeps only its dive number.
    if (d.sa == 0 || d.ea == 0)
        return;
    // The year is in the dive's second line, which follows the device's ring.
    ReadYear(legacy::ringNext(d.sa, legacy::G1RingFirst));
    const int year = legacy::g1Year(Legacy.LineBuffer.data());
    const QString shownDate = legacy::displayDate(year, d.month, d.day, UnitSystem);
    CurrentDive.DIVEDATE = shownDate;
    // Date, time and lines are stored before the ring and date checks, so an entry left out of the
    // list still holds them.
    e.DiveDate = diveDate(2000 + year, d.month, d.day);
    const QString shownTime = legacy::g1DisplayTime(d, HourFormat);
    CurrentDive.DIVETIME = shownTime;
    e.DiveTime = two(d.hour24) + QLatin1Char(':') + two(d.minute);
    e.SA = int16_t(d.sa);
    e.EA = int16_t(d.ea);
    const auto inRing = [](int line) { return line >= legacy::G1RingFirst && line <= legacy::DeviceLastLine; };
    if (!inRing(d.sa) || !inRing(d.ea))
        return;
    if (!QDate(2000 + year, d.month, d.day).isValid())
        return;
    const QString caption = shownDate + QStringLiteral(" - ") + shownTime + QStringLiteral(" - ") + GetText(452)
                            + QStringLiteral(": ") + two(d.diveNo);
    auto& row = DivesList().insert(2 * (n - 1), QString::number(n), caption, commandbar::ItemType::Check);
    // A dive IsDiveExisted reports is listed but cannot be checked.
    if (IsDiveExisted(n - 1))
        row.setEnabled(false);
}

void CommFrm::Kov_LoadDivesList()
{
    int n = 0;
    for (int offset : startLegacyList(true))
        Kov_AddToDivesList(offset, ++n);
}

// Generation 2 entries carry their own year, so no line is read; the stored fields are set before
// the ring and date checks, as in AddToDivesList.
void CommFrm::Kov_AddToDivesList(int offset, int n)
{
    const legacy::ListEntry d = legacy::decodeG2Entry(linkState().DeviceImage, offset, ModelCode);
    if (d.empty)
        return;
    DiveIndexEntry& e = Entries[size_t(n - 1)];
    e.DiveNo = int16_t(d.diveNo);
    e.DiveDate = diveDate(2000 + d.year, d.month, d.day);
    e.DiveTime = two(d.hour24) + QLatin1Char(':') + two(d.minute);
    e.SA = int16_t(d.sa);
    e.EA = int16_t(d.ea);
    const auto inRing = [](int line) { return line >= 68 && line <= legacy::DeviceLastLine; };
    if (!inRing(d.sa) || !inRing(d.ea))
        return;
    if (!QDate(2000 + d.year, d.month, d.day).isValid())
        return;
    const QString shownDate = legacy::displayDate(d.year, d.month, d.day, UnitSystem);
    const QString shownTime = legacy::g2DisplayTime(d, HourFormat);
    CurrentDive.DIVEDATE = shownDate;
    CurrentDive.DIVETIME = shownTime;
    CurrentDive.DIVENO = d.diveNo;
    const QString caption = shownDate + QStringLiteral(" - ") + shownTime + QStringLiteral(" - ") + GetText(452)
                            + QStringLiteral(": ") + two(d.diveNo);
    auto& row = DivesList().insert(2 * (n - 1), QString::number(n), caption, commandbar::ItemType::Check);
    if (IsDiveExisted(n - 1))
        row.setEnabled(false);
}

// ---- download and save ---------------------------------------------------

void CommFrm::legacyDownload()
{
    // Each download resets LastLine, the package, the keep-awake timer, LogEmpty and OtherModel
    // before waking the device, so a previous run's values cannot steer this one.
    Step step(*this);
    CommLink& l = *link_;
    // These devices have 2,048 lines; the image keeps its size.
    LastLine = legacy::DeviceLastLine;
    l.LastLine = LastLine;
    linkState().ClearPackage();
    SetAwakeTimer.stop();
    l.LogEmpty = false;
    l.OtherModel.clear();
    const bool awake = ProtocolGeneration == 1 ? WakeUpRead() : Kov_WakeUpRead();
    if (!awake) {
        if (l.CancelRequested)
            return;
        if (!l.OtherModel.isEmpty()) {
            SetProgressVisible(false);
            return;
        }
        // After an unknown identity or no reply, IdentifiedModel keeps its earlier value, and this
        // comparison alone decides between closing the window and showing text 150.
        const bool same = ProtocolGeneration == 1 ? Legacy.IdentifiedModel == SelectedModel
                                                  : Legacy.IdentifiedModel.toUpper() == SelectedModel.toUpper();
        if (!same) {
            mnuClose_Click();
        } else {
            SetProgressVisible(false);
            ShowStatus(GetText(150));
        }
        return;
    }
    if (ProtocolGeneration == 1) {
        ShowStatus(GetText(134));
        AutoCalibrate();
        ReadLog();
    } else {
        Kov_ReadLog();
    }
    // Settings are saved after every log read, including an empty or failed one, before the cancel
    // test.
    SaveSettings();
    if (l.CancelRequested)
        return;
    if (l.LogEmpty) {
        SetProgressVisible(false);
        ShowStatus(QString());
        return;
    }
    // The list needs the serial number and the index pointers: without
    // lines 0 and 4 the read's failure status stands and nothing is listed.
    if (!Legacy.GoodLines.test(0) || !Legacy.GoodLines.test(4))
        return;
    if (ProtocolGeneration == 1) {
        Decoding();
        ReadDivesIndex();
    } else {
        Kov_Decoding();
        Kov_ReadDivesIndex();
    }
    // The index reads already cleared TransferBusy; a cancel here skips the list.
    if (l.CancelRequested) {
        l.TransferBusy = false;
        return;
    }
    // A DaoError during listing is shown and the list stays as far as it got; the Start command is
    // still hidden and the keep-awake timer started.
    try {
        if (ProtocolGeneration == 1)
            LoadDivesList();
        else
            Kov_LoadDivesList();
    } catch (const dao::DaoError& e) {
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
    Cmd().item(QStringLiteral("Start")).setVisible(false);
    ShowStatus(QString());
    l.TransferBusy = false;
    if (!l.CancelRequested)
        SetAwakeTimer.start();
}

// The end line counts as a dive's end when any one of the listed bytes holds its expected value;
// the first argument is not used, and an end line outside 0 to DeviceLastLine is rejected before
// any byte is read.
bool CommFrm::legacyValidDive(int, int ea) const
{
    const QByteArray& image = link_->state().DeviceImage;
    const auto b = [&](int k) { return uint8_t(image[ea * 17 + k]); };
    if (ea < 0 || ea > legacy::DeviceLastLine)
        return false;
    if (ProtocolGeneration == 1)
        return b(8) == 0xBA || b(9) == 0xDC || b(10) == 0xFE;
    if (ModelCode == 6674)
        return b(8) == 0xAB || b(9) == 0xCD || b(10) == 0xEF || b(11) == 0xEE;
    return b(12) == 0xAB || b(13) == 0xCD || b(14) == 0xEF || b(14) == 0xEE;
}

// Reads the dive at Entries[n] and converts it; false comes only from a cancel, including the one
// Kov_ReadProfile sets when the device stops answering, and a failed read or invalid dive still
// returns true.
bool CommFrm::legacySaveDive(int16_t n)
{
    const DiveIndexEntry& e = Entries[size_t(n)];
    if (ProtocolGeneration == 1)
        ReadProfile(e.SA, e.EA);
    else
        Kov_ReadProfile(e.SA, e.EA);
    if (Legacy.ProfileReadFailed)
        return true;
    if (link_->CancelRequested)
        return false;
    // Counted for every read that did not fail, including dives then found invalid.
    ++LifetimeCounter;
    if (!IsValidDive(e.SA, e.EA)) {
        const QString key = QString::number(StatusRowKey);
        if (DivesList().contains(key)) {
            DivesList().item(key).setCaption(GetText(9203));
            DivesList().item(key).setValue(0);
        }
        return true;
    }
    if (ProtocolGeneration == 1)
        ConvertData(n, e.SA, e.EA);
    else
        Kov_ConvertData(n, e.SA, e.EA);
    return true;
}

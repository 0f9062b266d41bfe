// The settings transfer of the transfer dialog: the read of lines 0 to 10,
// the device's row, the merge of the pending row and the verified write.
#include "devicelink/CommFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/msgbox/MsgBox.h"

using Global_Functions::GetText;
using namespace Comm_Functions;

namespace {

// Builds the query for one device's own row, keyed by model code and serial number; both go in as
// decimal text, so model 7 with serial 1234 selects DCID = 7 and DCSERIALNO = 1234.
QString rowSql(int32_t model, int32_t serial)
{
    return QStringLiteral("Select * from DC_SETTINGS where DCID = ") + QString::number(model)
        + QStringLiteral(" and DCSERIALNO = ") + QString::number(serial) + QStringLiteral(" ;");
}

// Shows the text as a critical message with only an OK button, under caption text 280.
void critical(const QString& text) { msgbox::MsgBox(text, msgbox::OKOnly | msgbox::Critical, GetText(280)); }

// Copies every field of the current record into a row keyed by the upper-cased field name, so
// later lookups with upper-case keys such as "SYSTEMCLOCK" match whatever case the table uses.
SettingsLines::Row rowOf(const dao::Recordset& rs)
{
    SettingsLines::Row r;
    for (int i = 0; i < rs.fieldCount(); ++i)
        r[rs.fieldName(i).toUpper()] = rs.value(i);
    return r;
}

} // namespace

// Reads the settings by the procedure of ProtocolGeneration. In CommMode 1 it stores the device's
// row and closes. In CommMode 2 it stores that row, merges the pending row and writes the result
// back. Any other mode stops after the read. MergedRow and VerifyMismatch are cleared first, so
// nothing left from an earlier transfer can be written.
void CommFrm::ReadDCSettings()
{
    linkState().ClearPackage();
    SetAwakeTimer.stop();
    MergedRow.reset();
    VerifyMismatch = false;
    if (!wakeForTransfer())
        return;
    // Generation 3 stores its row inside U_ReadDCSettings, which is why SaveSettings runs below
    // only for the other generations.
    if (ProtocolGeneration == 3) {
        U_ReadDCSettings();
        link_->Delay(0.5);
    } else if (ProtocolGeneration == 1) {
        ReadLog();
    } else {
        Kov_ReadLog();
    }
    // A mode-1 read has asked for the close; so has every failed read.
    if (link_->CancelRequested)
        return;
    if (CommMode == 1) {
        if (ProtocolGeneration != 3)
            SaveSettings();
        mnuClose_Click();
        return;
    }
    if (CommMode != 2)
        return;
    // The device's own row first, so the columns the merge leaves out hold
    // this device's values.
    if (ProtocolGeneration != 3)
        SaveSettings();
    // UpdateSettings leaves MergedRow empty on any failure, so the write procedures that need it
    // have nothing to send.
    UpdateSettings();
    if (link_->CancelRequested)
        return;
    if (ProtocolGeneration == 3)
        Watch_WriteSettings();
    else if (ProtocolGeneration == 1)
        WriteDCSettings();
    else
        Kov_WriteDCSettings();
}

// Asks for one 17-byte settings line with command 0xB1 and waits for it. The request is sent again
// on a NAK or after 0.5 s without a complete reply, and NoReply is returned once four resends are
// counted. With retryBadSum, a reply that fails its checksum is requested again after a 1 s pause.
// Without it, the first bad sum is returned as BadSum.
CommFrm::LineRead CommFrm::readSettingsLine(int line, bool retryBadSum)
{
    LinkState& st = linkState();
    int resends = 0;
    bool late = false;
    auto request = [&] {
        link_->setLine(0xB1, line);
        link_->transmit(0xB1, 3, 18);
    };
    request();
    for (;;) {
        for (;;) {
            link_->pass({ 0.5 });
            if (st.NakReceived
                || (!link_->CancelRequested && !st.ReplyComplete && resends < 4 && link_->ElapsedTime > 0.5)) {
                // late records that at least one resend followed a time-out rather than a NAK,
                // since only then can the earlier request still be answered.
                late = late || !st.NakReceived;
                st.ReplyBuffer[0] = 0;
                request();
                ++resends;
            }
            if (st.ReplyComplete || link_->CancelRequested || resends > 3)
                break;
        }
        if (link_->CancelRequested)
            return LineRead::Cancelled;
        if (resends > 3)
            return LineRead::NoReply;
        if (IsCheckSumError(st)) {
            link_->Delay(1.0);
            // A line that keeps failing its sum counts against the same
            // limit as one that doesn't come, or it would be asked for forever.
            if (!retryBadSum || ++resends > 3)
                return LineRead::BadSum;
            st.ReplyBuffer[0] = 0;
            request();
            continue;
        }
        // A line asked for again after a time-out may still be answered
        // twice; the second answer must not be taken for the next request.
        if (late)
            link_->drainLateReply(0.5);
        return LineRead::Ok;
    }
}

// Hides the progress bar, shows text 501 both as the status and as a critical message, then closes
// the dialog.
void CommFrm::settingsReadFailed()
{
    SetProgressVisible(false);
    ShowStatus(GetText(501));
    msgbox::MsgBox(GetText(501), msgbox::OKOnly | msgbox::Critical, GetText(280));
    mnuClose_Click();
}

void CommFrm::U_ReadDCSettings()
{
    LinkState& st = linkState();
    ShowStatus(GetText(499));
    SetProgressVisible(true);
    ShowProgress(0, LastLine);
    int line = 0;
    link_->ImageWriteIndex = 0;
    while (line <= 10) {
        if (readSettingsLine(line, true) != LineRead::Ok)
            break;
        link_->ImageWriteIndex = line * 17;
        st.DeviceImage.replace(link_->ImageWriteIndex, 17, st.ReplyBuffer.mid(1, 17));
        ++line;
        // Progress is shown only while the line count is within LastLine.
        if (line <= LastLine)
            ShowProgress(line, LastLine);
    }
    // The loop leaves with line at 11 only when every line arrived; any lower value is the line
    // that failed.
    if (line <= 10) {
        settingsReadFailed();
        return;
    }
    SetProgressVisible(false);
    ShowStatus(GetText(500));
    // Models 6686 and 6771 store their row through U_SaveSettings. The others use
    // storeDeviceSettings, whose false return means a serial below 1, no log database or a failed
    // store.
    const bool uLayout = ModelCode == 6686 || ModelCode == 6771;
    // The row is stored before the diver is told the settings were read.
    if (uLayout) {
        U_SaveSettings();
    } else if (!storeDeviceSettings()) {
        // A device without a serial number has no row to show or write.
        if (ConnectedSerial < 1)
            settingsReadFailed();
        else
            mnuClose_Click();
        return;
    }
    // In CommMode 1 the device is put to sleep and the diver told before the dialog closes; in
    // CommMode 2, ReadDCSettings goes on to the merge and the write.
    if (CommMode == 1) {
        link_->Sleep();
        msgbox::MsgBox(GetText(uLayout ? 591 : 9562), msgbox::OKOnly | msgbox::Information, GetText(233));
        mnuClose_Click();
    }
}

void CommFrm::Watch_SaveSettings() { storeDeviceSettings(); }

// Takes the serial from the image, decodes the image into a row for ModelCode and FirmwareRev, and
// sets UnitSystem, HourFormat and DateFormat before anything is stored, so the display follows the
// device even without a log database. It then edits the device's row, or adds one keyed by DCID
// and DCSERIALNO, writing only the row's columns the table has. It returns false for a serial
// below 1, for no database, or after a critical message on a database error.
bool CommFrm::storeDeviceSettings()
{
    const QByteArray& image = linkState().DeviceImage;
    ConnectedSerial = SettingsLines::serialNumber(image);
    if (ConnectedSerial < 1)
        return false;
    const SettingsLines::Row row = SettingsLines::decode(image, ModelCode, FirmwareRev);
    const SettingsLines::DisplayFlags flags = SettingsLines::displayFlags(row);
    UnitSystem = flags.unitSystem;
    HourFormat = flags.hourFormat;
    DateFormat = flags.dateFormat;
    if (!LogDatabase)
        return false;
    try {
        SqlText = rowSql(ModelCode, ConnectedSerial);
        auto rs = LogDatabase->openRecordset(SqlText);
        if (rs->eof()) {
            rs->addNew();
            rs->setValue(QStringLiteral("DCID"), ModelCode);
            rs->setValue(QStringLiteral("DCSERIALNO"), ConnectedSerial);
        } else {
            rs->edit();
        }
        for (const auto& [column, value] : row)
            if (rs->hasField(column))
                rs->setValue(column, value);
        rs->update();
    } catch (const dao::DaoError& e) {
        critical(e.description());
        return false;
    }
    return true;
}

// Finds the connected serial and builds MergedRow from three sources in turn: the device's stored
// row if there is one, then the keys and FirmwareRev, then the columns of
// SettingsLines::mergedColumns taken from the pending row, the one whose DCSERIALNO is -1. A
// serial below 1, a missing pending row or a database error leaves MergedRow empty.
void CommFrm::UpdateSettings()
{
    const QByteArray& image = linkState().DeviceImage;
    auto plain = [&](int k) { return int(quint8(image[k])); };
    // For these models the serial is three image bytes read as decimal pairs: bytes 11, 12 and 13
    // holding 1, 23 and 45 give 10000 + 2300 + 45 = 12345.
    if ((ModelCode >= 6674 && ModelCode <= 6676) || ModelCode == 6680)
        ConnectedSerial = 10000 * plain(11) + 100 * plain(12) + plain(13);
    else
        ConnectedSerial = SettingsLines::serialNumber(image);
    MergedRow.reset();
    if (ConnectedSerial < 1) {
        settingsReadFailed();
        return;
    }
    try {
        SqlText = rowSql(ModelCode, ConnectedSerial);
        auto device = LogDatabase->openRecordset(SqlText);
        SettingsLines::Row merged;
        if (!device->eof())
            merged = rowOf(*device);
        // The keys are set after the copy, so a device with no stored row still gets a row for
        // this model and serial.
        merged[QStringLiteral("DCID")] = ModelCode;
        merged[QStringLiteral("DCSERIALNO")] = ConnectedSerial;
        merged[QStringLiteral("FIRMWAREREV")] = FirmwareRev;
        SqlText = QStringLiteral("Select * from DC_SETTINGS WHERE DCID = ") + QString::number(ModelCode)
            + QStringLiteral(" and DCSERIALNO = -1 ;");
        auto pending = LogDatabase->openRecordset(SqlText);
        if (pending->eof()) {
            critical(ModelName + QStringLiteral(" Setting data is missing. Process is terminated."));
            mnuClose_Click();
            return;
        }
        // Only what the settings editor stores comes from the pending row:
        // the columns it never writes keep the device's own values.
        for (const QString& column : SettingsLines::mergedColumns(ModelCode))
            if (pending->hasField(column))
                merged[column] = pending->value(column);
        MergedRow = std::move(merged);
    } catch (const dao::DaoError& e) {
        critical(GetText(299) + QStringLiteral(" (") + e.description() + QLatin1Char(')'));
        mnuClose_Click();
    }
}

// Copies the merged columns and FIRMWAREREV from MergedRow into the device's row, adding the row
// when it is absent. Columns missing from MergedRow or from the table keep their stored values. It
// returns false when there is no MergedRow, no database, or a database error.
bool CommFrm::storeMergedRow()
{
    if (!MergedRow || !LogDatabase)
        return false;
    try {
        SqlText = rowSql(ModelCode, ConnectedSerial);
        auto rs = LogDatabase->openRecordset(SqlText);
        if (rs->eof()) {
            rs->addNew();
            rs->setValue(QStringLiteral("DCID"), ModelCode);
            rs->setValue(QStringLiteral("DCSERIALNO"), ConnectedSerial);
        } else {
            rs->edit();
        }
        std::vector<QString> columns = SettingsLines::mergedColumns(ModelCode);
        columns.push_back(QStringLiteral("FIRMWAREREV"));
        for (const QString& column : columns) {
            const auto it = MergedRow->find(column);
            if (it != MergedRow->end() && rs->hasField(column))
                rs->setValue(column, it->second);
        }
        rs->update();
    } catch (const dao::DaoError& e) {
        critical(e.description());
        return false;
    }
    return true;
}

// Writes each listed line in order. For each line it sends the write command, sends the 17 bytes
// at line × 17 of work, waits up to 1 s for the acknowledge, and reads the line back. A failed
// command or a mismatch tries the same line again. Four failures in a row end the write, and each
// verified line resets the count. The result is true only when every listed line was written and
// verified.
bool CommFrm::writeSettingsLines(const QByteArray& work, const std::vector<int>& lines)
{
    LinkState& st = linkState();
    size_t next = 0;
    int failures = 0;
    VerifyMismatch = false;
    while (next < lines.size() && failures <= 3 && !link_->CancelRequested) {
        const int line = lines[next];
        if (!link_->SendWriteEEPROMCmd(line)) {
            ++failures;
            continue;
        }
        for (int k = 0; k < 17; ++k)
            st.SendBuffer[size_t(k)] = int16_t(quint8(work[line * 17 + k]));
        st.BytesReceived = 0;
        st.ReplyComplete = false;
        link_->LastSendTime = link_->now();
        link_->SendBytes(17);  // CurrentCommand stays 0xB2: the acknowledge completes it
        for (;;) {
            link_->pass({ 1.0 });
            if (st.ReplyComplete || link_->ElapsedTime > 1.0 || link_->CancelRequested)
                break;
        }
        if (link_->CancelRequested && !st.ReplyComplete)
            break;
        VerifyMismatch = false;
        // The read-back takes the first bad checksum as final, and such a line ends the whole
        // write after putting the device to sleep.
        const LineRead back = readSettingsLine(line, false);
        if (back == LineRead::Cancelled)
            break;
        if (back == LineRead::NoReply) {
            // Nothing came back whole: nothing is known of what the line holds.
            critical(GetText(488));
            return false;
        }
        if (back == LineRead::BadSum) {
            critical(GetText(487));
            link_->Kov_Sleep();
            return false;
        }
        // Only the first 16 of the 17 bytes are compared; the 17th byte of the reply is not
        // checked.
        if (st.ReplyBuffer.mid(1, 16) != work.mid(line * 17, 16)) {
            VerifyMismatch = true;
            ++failures;
            continue;
        }
        ++next;
        failures = 0;
    }
    if (next == lines.size())
        return true;
    // Close leaves quietly unless the device may hold a line it garbled.
    if (link_->CancelRequested && !VerifyMismatch)
        return false;
    // Text 304 follows when the failures ran out, or on a cancel that came after a mismatch.
    critical(GetText(304));
    return false;
}

// Builds the work image from the read lines and MergedRow, then writes the model's lines. Only
// after all of them are verified does it store MergedRow in the log and, when SYSTEMCLOCK is
// present and nonzero, set the device clock. On a failed write it returns with the dialog open and
// the log row unchanged.
void CommFrm::Watch_WriteSettings()
{
    if (!MergedRow)
        return;
    const QByteArray work = SettingsLines::build(linkState().DeviceImage, ModelCode, *MergedRow);
    link_->Delay(1.0);
    ShowStatus(GetText(615));
    if (!writeSettingsLines(work, SettingsLines::linesToWrite(ModelCode)))
        return;
    // The log takes the settings once the device holds every line of them.
    storeMergedRow();
    const auto clock = MergedRow->find(QStringLiteral("SYSTEMCLOCK"));
    if (clock != MergedRow->end() && !clock->second.isNull() && clock->second.toLongLong() != 0)
        link_->U_SetDateTime();
    ShowStatus(GetText(613));
    DeviceSerial = ConnectedSerial;
    mnuClose_Click();
}

// Writes from the device's stored row rather than MergedRow, and returns silently when no such row
// exists. The clock is set only when SYSTEMCLOCK is exactly 1.
void CommFrm::U_WriteSettings()
{
    SettingsLines::Row row;
    try {
        SqlText = rowSql(ModelCode, ConnectedSerial);
        auto rs = LogDatabase->openRecordset(SqlText);
        if (rs->eof())
            return;
        row = rowOf(*rs);
    } catch (const dao::DaoError& e) {
        critical(e.description());
        return;
    }
    const QByteArray work = SettingsLines::buildU(linkState().DeviceImage, ModelCode, row);
    link_->Delay(1.0);
    ShowStatus(GetText(615));
    if (!writeSettingsLines(work, SettingsLines::uLinesToWrite(ModelCode)))
        return;
    const auto clock = row.find(QStringLiteral("SYSTEMCLOCK"));
    if (clock != row.end() && !clock->second.isNull() && clock->second.toLongLong() == 1)
        link_->U_SetDateTime();
    ShowStatus(GetText(613));
    DeviceSerial = ConnectedSerial;
    mnuClose_Click();
}

// Fills dive entry n, counted from 1, from the index entry at offset in the image; an n outside 1
// to the size of Entries is ignored. DiveNo and DiveMode are taken for every entry, but the date,
// time, SA, EA and a list row only for listable ones. The row goes at 2n − 2, so n = 3 goes to
// position 4. When IsDiveExisted reports entry n − 1, its row is listed but disabled.
void CommFrm::U_AddToDivesList(int offset, int n)
{
    if (n < 1 || n > int(Entries.size()))
        return;
    const DecodedEntry d = SettingsLines::decodeUEntry(linkState().DeviceImage, offset, ModelCode);
    DiveIndexEntry& e = Entries[size_t(n - 1)];
    e.DiveNo = d.entry.DiveNo;
    e.DiveMode = d.entry.DiveMode;
    if (!d.listable)
        return;
    e.DiveDate = d.entry.DiveDate;
    e.DiveTime = d.entry.DiveTime;
    e.SA = d.entry.SA;
    e.EA = d.entry.EA;
    const QString text = rowText(d, UnitSystem, HourFormat, To_DiveMode(e.DiveMode), GetText(452), GetText(212));
    const bool known = IsDiveExisted(n - 1);
    auto& row = DivesList().insert(2 * n - 2, QString::number(n), text, commandbar::ItemType::Check);
    if (known)
        row.setEnabled(false);
}

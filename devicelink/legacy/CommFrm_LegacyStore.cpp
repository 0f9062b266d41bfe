// The transfer dialog's settings writers, settings decoders and dive
// converters for the first and second device generations and the settings
// decoder of models 6686 and 6771.
#include "devicelink/CommFrm.h"

#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "decoders/LCWatch.h"
#include "platform/msgbox/MsgBox.h"

using Global_Functions::GetText;
using namespace Comm_Functions;

namespace {

// The cap handed to the decoders as barMax is the model class looked up for the current ModelCode.
// Bar-graph settings and sample columns are clamped to it with std::min.
int barGraphMax() { return Global_Functions::GetModelClass(dao::Variant(ModelCode)); }

// Opens the settings rows of the current ModelCode and the given serial; the recordset is at eof
// when the device has none yet. The query goes through the shared SqlText, which holds it
// afterwards.
dao::RecordsetPtr deviceRow(int32_t serial)
{
    SqlText = QStringLiteral("Select * from DC_SETTINGS where DCID = ? and DCSERIALNO = ? ;");
    return LogDatabase->openRecordset(SqlText, {dao::Variant(ModelCode), dao::Variant(serial)});
}

// The values a writer sends, read by column name from a row or a recordset.
template <class Get>
legacy::SettingsValues valuesOf(Get get)
{
    // Null columns, and for a merged row any column it lacks, read as 0, so a setting without a
    // value is sent as zero.
    const auto i = [&](const char* column) {
        const dao::Variant v = get(QString::fromLatin1(column));
        return v.isNull() ? 0 : v.toInt();
    };
    legacy::SettingsValues v;
    v.MAXDEPTH = i("MAXDEPTH");
    v.EDT = i("EDT");
    v.TURNPSI = i("TURNPSI");
    v.ENDPSI = i("ENDPSI");
    v.HOUR = i("HOUR");
    v.AUDIBLEALARM = i("AUDIBLEALARM");
    v.RECEIVER = i("RECEIVER");
    v.UNITS = i("UNITS");
    v.FO2 = i("FO2");
    v.GAUGE = i("GAUGE");
    v.CONSERVE = i("CONSERVE");
    v.WATER = i("WATER");
    v.MAXNIBG = i("MAXNIBG");
    v.DTR = i("DTR");
    v.PO2 = i("PO2");
    v.BACKLIGHT = i("BACKLIGHT");
    v.SAFETYTIME = i("SAFETYTIME");
    v.SAFETYDEPTH = i("SAFETYDEPTH");
    v.DIVESAMPLE = i("DIVESAMPLE");
    v.SYSTEMCLOCK = i("SYSTEMCLOCK");
    return v;
}

// Writes the decoded columns into the device's row (added when missing) and
// sets the display choices from its unit and hour codes.
void storeSettingsRow(int32_t serial, const decoders::Columns& columns)
{
    dao::RecordsetPtr rs = deviceRow(serial);
    if (rs->eof()) {
        rs->addNew();
        rs->setValue(QStringLiteral("DCID"), ModelCode);
        rs->setValue(QStringLiteral("DCSERIALNO"), serial);
    } else {
        rs->edit();
    }
    for (const auto& [name, value] : columns) {
        rs->setValue(name, value);
        // Both decoders put HOUR and UNITS ahead of WATER, so by this column the recordset already
        // holds their new values. The display choices are read back from it, and the date format
        // follows the unit system.
        if (name == QLatin1String("WATER")) {
            UnitSystem = Global_Functions::FlipUnitCode(rs->value(QStringLiteral("UNITS")));
            HourFormat = Global_Functions::FlipUnitCode(rs->value(QStringLiteral("HOUR")));
            DateFormat = UnitSystem;
        }
    }
    // A single update writes the whole row; a DaoError from it or from any setValue goes to the
    // caller.
    rs->update();
}

} // namespace

// ---- settings decoders -----------------------------------------------------

void CommFrm::SaveSettings()
{
    // Lines 0 and 5 must have arrived whole, or a zeroed line would be
    // stored as the device's settings.
    if (!Legacy.GoodLines.test(0) || !Legacy.GoodLines.test(5))
        return;
    const QByteArray& image = linkState().DeviceImage;
    const int32_t serial = legacy::isG2Model(ModelCode) ? legacy::g2Serial(image) : legacy::g1Serial(image);
    // ConnectedSerial takes the read value even when it is rejected below. DeviceSerial changes
    // only for a serial of 1 or more with a database open.
    ConnectedSerial = serial;
    if (serial < 1 || !LogDatabase)
        return;
    DeviceSerial = serial;
    try {
        // A database failure is shown under caption 280 and not rethrown; the row is then left
        // without its update.
        storeSettingsRow(serial, legacy::decodeSettings(image, ModelCode, FirmwareRev, barGraphMax()));
    } catch (const dao::DaoError& e) {
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
}

void CommFrm::U_SaveSettings()
{
    const QByteArray& image = linkState().DeviceImage;
    const int32_t serial = legacy::g1Serial(image);
    ConnectedSerial = serial;
    if (serial <= 0 || !LogDatabase)
        return;
    // Its callers have no handler of their own: a failure is reported here
    // and leaves the row unstored.
    try {
        storeSettingsRow(serial, legacy::decodeUSettings(image, ModelCode, FirmwareRev, barGraphMax()));
    } catch (const dao::DaoError& e) {
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
}

// ---- generation-1 writers ------------------------------------------------

void CommFrm::legacyStoreSent(const QByteArray& line5)
{
    // The row keeps what the device holds now: the line as sent, read the
    // way a settings read reads it (the bytes the writer leaves alone and the
    // switches it sends back as they were included).
    if (!MergedRow)
        return;
    QByteArray image = linkState().DeviceImage.left(6 * 17);
    image.replace(5 * 17, 16, line5.left(16));
    // Columns the merged row does not carry are skipped, so decoded extras such as FIRMWAREREV or
    // ALTTIME land only where the row already has them.
    for (const auto& [name, value] : legacy::decodeSettings(image, ModelCode, FirmwareRev, barGraphMax()))
        if (MergedRow->count(name))
            (*MergedRow)[name] = value;
    storeMergedRow();
}

bool CommFrm::legacyWriteValues(legacy::SettingsValues& v)
{
    // A settings write sends the row the merge prepared; a write of its own
    // sends the device's stored row. Without either nothing is sent.
    if (MergedRow) {
        const SettingsLines::Row& row = *MergedRow;
        v = valuesOf([&](const QString& column) {
            const auto it = row.find(column);
            return it == row.end() ? dao::Variant() : it->second;
        });
        return true;
    }
    try {
        // The row is looked up by ConnectedSerial, the serial the last settings read set. No row
        // means no write, and no message is shown.
        dao::RecordsetPtr rs = deviceRow(ConnectedSerial);
        if (rs->eof())
            return false;
        v = valuesOf([&](const QString& column) { return rs->value(column); });
        return true;
    } catch (const dao::DaoError& e) {
        // A database error is reported here and also means nothing is sent.
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return false;
    }
}

// Gives one clock nibble from the dialog's date and time texts; SetDateTime sends it masked to 4
// bits.
uint8_t CommFrm::wrData(int index) const { return legacy::wrData(index, ClockDateText, ClockTimeText); }

// Sends three bytes: 0x6A, 0x02 and one byte packing the address in the high nibble and the value
// in the low, so address 5 with value 9 gives 0x59. The ack flag and byte count are cleared first,
// since ShowData's 0x6A branch sets AckReceived on any reply byte. An address above 15 loses its
// high bits.
void CommFrm::Write256Ram(int address, int value)
{
    LinkState& st = linkState();
    st.SendBuffer[0] = 0x6A;
    st.SendBuffer[1] = 0x02;
    st.SendBuffer[2] = int16_t((address * 16 + value) & 0xFF);
    st.CurrentCommand = 0x6A;
    st.ReplyComplete = false;
    Legacy.AckReceived = false;
    st.BytesReceived = 0;
    link_->LastSendTime = link_->now();
    link_->SendBytes(3);
}

// Like Write256Ram but with 0x0A, and the third byte is the page with its nibbles swapped: page 5
// goes out as 0x50, page 0x12 as 0x21. AckReceived is cleared so that the caller can wait on it.
void CommFrm::WriteEEP256(int page)
{
    LinkState& st = linkState();
    st.SendBuffer[0] = 0x6A;
    st.SendBuffer[1] = 0x0A;
    st.SendBuffer[2] = int16_t((page & 15) * 16 + (page & 240) / 16);
    st.CurrentCommand = 0x6A;
    st.ReplyComplete = false;
    Legacy.AckReceived = false;
    st.BytesReceived = 0;
    link_->SendBytes(3);
}

// Sends 0x6A 0x0D 0x00. Unlike the two writers above it leaves AckReceived alone, so callers clear
// it before sending.
void CommFrm::WriteClock()
{
    LinkState& st = linkState();
    st.SendBuffer[0] = 0x6A;
    st.SendBuffer[1] = 0x0D;
    st.SendBuffer[2] = 0x00;
    st.CurrentCommand = 0x6A;
    st.BytesReceived = 0;
    link_->SendBytes(3);
}

// Sends the 16 clock nibbles from wrData to addresses 0 to 15, then the clock command, showing
// text 528 while busy and 527 when done. A cancel during the nibbles returns at once, with no
// final status.
void CommFrm::SetDateTime()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    ShowStatus(GetText(528));
    int i = 0;
    Legacy.AckReceived = false;
    double from = l.now();
    st.BytesReceived = 0;
    Write256Ram(i, wrData(i) & 15);
    legacyDelay(0.1);
    // Each nibble is sent again every second until it is acknowledged; the
    // last one's acknowledgement is not awaited.
    while (i < 15) {
        if (l.CancelRequested)
            return;
        if (Legacy.AckReceived) {
            ++i;
            Legacy.AckReceived = false;
            from = l.now();
            st.BytesReceived = 0;
            Write256Ram(i, wrData(i) & 15);
            legacyDelay(0.1);
            continue;
        }
        if (legacyElapsed(from) > 1.0) {
            Legacy.AckReceived = false;
            from = l.now();
            st.BytesReceived = 0;
            Write256Ram(i, wrData(i) & 15);
            continue;
        }
        legacyPass(from, 1.0);
    }
    Legacy.AckReceived = false;
    st.BytesReceived = 0;
    from = l.now();
    int resends = 0;
    // The clock command goes out at most five times, 0.5 s apart. The loop ends on an
    // acknowledgement or after the fourth resend, and that last resend is not waited for; text 527
    // follows either way.
    WriteClock();
    for (;;) {
        if (Legacy.AckReceived || resends > 3)
            break;
        legacyPass(from, 0.5);
        if (!Legacy.AckReceived && legacyElapsed(from) > 0.5) {
            st.BytesReceived = 0;
            from = l.now();
            ++resends;
            WriteClock();
        }
    }
    ShowStatus(GetText(527));
}

void CommFrm::WriteDCSettings()
{
    CommLink& l = *link_;
    // The line is rebuilt from the one the device reported and from its
    // settings row; without either nothing is sent.
    if (!Legacy.GoodLines.test(0) || !Legacy.GoodLines.test(5) || !LogDatabase)
        return;
    legacy::SettingsValues v;
    if (!legacyWriteValues(v))
        return;
    uint8_t line5[16];
    for (int k = 0; k < 16; ++k)
        line5[k] = uint8_t(linkState().DeviceImage[5 * 17 + k]);
    // Nibble 2k is byte k's low half and 2k+1 its high half; nibbles the writer does not set keep
    // the device's values.
    const std::array<uint8_t, 32> nibbles = legacy::g1SettingsNibbles(line5, v, ModelCode);
    // The clock is set first, with a one-second pause before the settings start.
    if (v.SYSTEMCLOCK == 1) {
        SetDateTime();
        legacyDelay(1.0);
    }
    // The command has room for 16 addresses: nibbles 16 to 31 go out with
    // their place in the line's upper half (k - 16), each after its
    // predecessor's acknowledgement, all before the one commit; the device
    // takes an address's second nibble since the commit as the upper half's.
    const auto send = [&](int k) { Write256Ram(k & 15, nibbles[size_t(k)]); };
    ShowStatus(GetText(615));
    l.TransferBusy = true;
    int k = 0;
    Legacy.AckReceived = false;
    double from = l.now();
    send(0);
    legacyDelay(0.1);
    // k counts acknowledged nibbles. Three seconds without an acknowledgement, or a cancel, ends
    // the loop with k below 32.
    for (;;) {
        if (k > 31 || l.CancelRequested)
            break;
        if (legacyElapsed(from) > 3.0)
            break;
        if (Legacy.AckReceived) {
            from = l.now();
            Legacy.AckReceived = false;
            ++k;
            if (k < 32)
                send(k);
            legacyDelay(0.1);
            continue;
        }
        legacyPass(from, 3.0);
    }
    l.TransferBusy = false;
    // A cancel returns without a status, without setting DeviceSerial and without closing the
    // dialog.
    if (l.CancelRequested)
        return;
    // A partial write sends no commit: the status returns to text 615 and the row is left alone.
    if (k < 32) {
        ShowStatus(GetText(615));
    } else {
        Legacy.AckReceived = false;
        linkState().BytesReceived = 0;
        from = l.now();
        WriteEEP256(5);
        legacyDelay(0.5);
        while (!Legacy.AckReceived && legacyElapsed(from) <= 3.0 && !l.CancelRequested)
            legacyPass(from, 3.0);
        // The device holds the merged settings now: so does its row.
        if (Legacy.AckReceived) {
            // The nibbles are packed back into 16 bytes, an odd index filling the high half and an
            // even one the low. For example, nibble 2 = 0x4 and nibble 3 = 0x1 give byte 1 = 0x14.
            QByteArray sent(16, '\0');
            for (int n = 0; n < 32; ++n)
                sent[n / 2] = char(quint8(sent[n / 2]) | (n % 2 ? nibbles[size_t(n)] << 4 : nibbles[size_t(n)]));
            legacyStoreSent(sent);
        }
        ShowStatus(GetText(Legacy.AckReceived ? 613 : 615));
    }
    // Every path that gets past the cancel check ends here, whether or not the commit was
    // acknowledged, and closes the dialog.
    DeviceSerial = ConnectedSerial;
    mnuClose_Click();
}

// ---- generation-2 writers ------------------------------------------------

void CommFrm::Kov_SetDateTime()
{
    // Clears bytes 1 to 20 of the send buffer, as far as the buffer reaches, then copies in the
    // 9-byte clock command and sends it. No acknowledgement is awaited here.
    LinkState& st = linkState();
    for (int i = 1; i <= 20 && i < int(st.SendBuffer.size()); ++i)
        st.SendBuffer[size_t(i)] = 0;
    const QByteArray c = legacy::g2ClockCommand(ClockDateText, ClockTimeText);
    for (int i = 0; i < 9; ++i)
        st.SendBuffer[size_t(i)] = int16_t(quint8(c[i]));
    st.CurrentCommand = 0x94;
    link_->SendBytes(9);
}

void CommFrm::Kov_WriteDCSettings()
{
    CommLink& l = *link_;
    LinkState& st = linkState();
    if (!Legacy.GoodLines.test(0) || !Legacy.GoodLines.test(5) || !LogDatabase)
        return;
    legacy::SettingsValues v;
    if (!legacyWriteValues(v))
        return;
    uint8_t line5[16];
    for (int k = 0; k < 16; ++k)
        line5[k] = uint8_t(st.DeviceImage[5 * 17 + k]);
    const QByteArray line = legacy::g2SettingsLine(line5, v, ModelCode);
    // For example, line bytes summing to 1000 give the checksum 232.
    int sum = 0;
    for (char c : line)
        sum += quint8(c);
    ShowStatus(GetText(615));
    double from = 0;
    auto send = [&] {
        st.SendBuffer[0] = 0x40;
        st.SendBuffer[1] = 0x05;
        st.SendBuffer[2] = 0x00;
        for (int k = 0; k < 16; ++k)
            st.SendBuffer[size_t(3 + k)] = int16_t(quint8(line[k]));
        st.SendBuffer[19] = int16_t(sum % 256);
        st.CurrentCommand = 0x40;
        st.BytesExpected = 0;
        st.BytesReceived = 0;
        Legacy.AckReceived = false;
        from = l.now();
        l.SendBytes(20);
    };
    l.TransferBusy = true;
    int resends = 0;
    send();
    for (;;) {
        if (Legacy.AckReceived || l.CancelRequested || resends > 3)
            break;
        legacyPass(from, 2.0);
        if (legacyElapsed(from) > 2.0 && !Legacy.AckReceived && !l.CancelRequested && resends < 4) {
            send();
            ++resends;
        }
    }
    if (!Legacy.AckReceived && resends > 3) {
        msgbox::MsgBox(GetText(304), msgbox::OKOnly | msgbox::Critical, GetText(280));
        l.TransferBusy = false;
        return;
    }
    if (l.CancelRequested) {
        l.TransferBusy = false;
        return;
    }
    l.TransferBusy = false;
    // This is reached only after an acknowledgement. The row takes the line as sent, then the
    // clock command follows without waiting for its reply.
    legacyStoreSent(line);
    if (v.SYSTEMCLOCK == 1)
        Kov_SetDateTime();
    ShowStatus(GetText(613));
    DeviceSerial = ConnectedSerial;
    mnuClose_Click();
}

// ---- converters ----------------------------------------------------------

namespace {

// Packs the index entry with the current model, firmware, profile ring end and bar cap, all read
// from shared state at the time of the call.
legacy::ConvertInput convertInput(const DiveIndexEntry& entry, int32_t serial)
{
    legacy::ConvertInput in;
    in.entry = entry;
    in.modelCode = ModelCode;
    in.serial = serial;
    in.firmwareRev = FirmwareRev;
    in.ringEnd = ProfileRingEnd;
    in.barMax = barGraphMax();
    return in;
}

} // namespace

// Converts dive n of Entries, read between lines sa and ea, and stores it. DivesAdded is cleared
// around storeDecodedDive so that it shows whether this dive was stored; it is then restored with
// that result ORed in.
void CommFrm::ConvertData(int16_t n, int16_t sa, int16_t ea)
{
    DiveIndexEntry entry = Entries[size_t(n)];
    entry.SA = sa;
    entry.EA = ea;
    decoders::DecodedDive dive;
    dive.rows = legacy::convertG1(linkState().DeviceImage, convertInput(entry, ConnectedSerial));
    const bool before = DivesAdded;
    DivesAdded = false;
    storeDecodedDive(dive);
    const bool stored = DivesAdded;
    DivesAdded = before || stored;
    if (!stored)
        return;
    // Only a stored dive is marked saved and has CurrentDive's pressure and oxygen fields reset.
    // DECOMDIVE comes from the dive row, and VARI from the last sample, or 0 when there are no
    // samples.
    Entries[size_t(n)].IsSaved = true;
    CurrentDive.SPSI = 0;
    CurrentDive.SPSI2 = 0;
    CurrentDive.SPSI3 = 0;
    CurrentDive.EPSI = 0;
    CurrentDive.EPSI2 = 0;
    CurrentDive.EPSI3 = 0;
    CurrentDive.FO2 = 0;
    CurrentDive.FO2GAS2 = 0;
    CurrentDive.FO2GAS3 = 0;
    CurrentDive.DECOMDIVE = uint8_t(dive.rows.diveValue(QStringLiteral("DECOMDIVE")).toInt());
    const auto& samples = dive.rows.samples;
    CurrentDive.VARI = samples.empty() ? dao::Variant(0) : samples.back().get(decoders::Detail::VARI);
}

void CommFrm::Kov_ConvertData(int16_t n, int16_t sa, int16_t ea)
{
    DiveIndexEntry entry = Entries[size_t(n)];
    entry.SA = sa;
    entry.EA = ea;
    decoders::DecodedDive dive;
    dive.rows = legacy::convertG2(linkState().DeviceImage, convertInput(entry, ConnectedSerial));
    const bool before = DivesAdded;
    DivesAdded = false;
    storeDecodedDive(dive);
    const bool stored = DivesAdded;
    DivesAdded = before || stored;
    if (!stored)
        return;
    Entries[size_t(n)].IsSaved = true;
    CurrentDive.SPSI = 0;
    CurrentDive.SPSI2 = 0;
    CurrentDive.SPSI3 = 0;
    CurrentDive.EPSI = 0;
    CurrentDive.EPSI2 = 0;
    CurrentDive.EPSI3 = 0;
    CurrentDive.FO2 = 0;
    CurrentDive.FO2GAS2 = 0;
    CurrentDive.FO2GAS3 = 0;
    CurrentDive.DECOMDIVE = uint8_t(dive.rows.diveValue(QStringLiteral("DECOMDIVE")).toInt());
    // Here VARI comes from the dive row, which convertG2 sets to the last accepted sample's value.
    CurrentDive.VARI = dive.rows.diveValue(QStringLiteral("VARI"));
}

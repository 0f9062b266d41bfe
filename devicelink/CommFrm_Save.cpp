// Saving the ticked dives: the save loop, the decoders it dispatches to, the
// store of one decoded dive with its result in the list, and the archive of
// the device image.
#include "devicelink/CommFrm.h"

#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "decoders/DecoderCore.h"
#include "decoders/DiveStore.h"
#include "decoders/FreeDiveWatch.h"
#include "decoders/LCWatch.h"
#include "decoders/MaskLayout.h"
#include "decoders/SellixWatch.h"
#include "decoders/UWatch.h"
#include "decoders/WatchLayout.h"
#include "logdb/MDI_Module.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

using Global_Functions::GetText;

void CommFrm::showSaveCommands(bool visible)
{
    menu().item(QStringLiteral("mnuSaveDives")).setVisible(visible);
    Cmd().item(QStringLiteral("SaveDives")).setVisible(visible);
    Cmd().item(QStringLiteral("SelectOpt")).setVisible(visible);
    menu().item(QStringLiteral("mnuSelect")).setVisible(visible);
    // Once Close was given the close timer owns the link: no keep-awake
    // command may come between its end-of-session bytes.
    if (visible && !link_->CancelRequested)
        SetAwakeTimer.start();
}

void CommFrm::mnuSaveDives_Click()
{
    if (stepRunning() || closing_)
        return;
    Step step(*this);
    showSaveCommands(false);
    SetAwakeTimer.stop();

    bool anyTicked = false;
    for (const QString& key : DivesList().keys())
        anyTicked = anyTicked || (key.toInt() < 1000 && DivesList().item(key).isPressed());
    if (!anyTicked) {
        // The menu's caption, without the letter mark a window title would show.
        msgbox::MsgBox(GetText(428), msgbox::OKOnly | msgbox::Exclamation, GetText(512).remove(u'&'));
        showSaveCommands(true);
        return;
    }
    ShowStatus(GetText(516));
    LifetimeCounter = NewLTDN - 1;

    // Dive rows don't come or go during the save; only status rows do.
    QStringList diveKeys;
    for (const QString& key : DivesList().keys())
        if (key.toInt() < 1000)
            diveKeys << key;
    for (const QString& key : diveKeys) {
        // Close and clicks on the list are handled between dives only.
        QCoreApplication::processEvents();
        if (link_->CancelRequested) {
            link_->TransferBusy = false;
            return;
        }
        if (!DivesList().contains(key))
            continue;
        auto& row = DivesList().item(key);
        if (!row.isEnabled() || !row.isPressed())
            continue;
        row.setEnabled(false);
        const int rowIndex = key.toInt();
        StatusRowKey = int16_t(rowIndex + 1000);
        int16_t n = int16_t(rowIndex - 1);
        if (Entries[size_t(n)].SA == 0)
            continue;
        if (ProtocolGeneration == 1 || ProtocolGeneration == 2) {
            if (!legacySaveDive(n)) {
                link_->TransferBusy = false;
                return;
            }
            continue;
        }
        ++LifetimeCounter;
        switch (ModelCode) {
        case 6865: case 6787:
            LCWatch_ConvertData(n);
            break;
        case 6866: case 6978: case 6979:
            SELLIX_Watch_ConvertData(n);
            break;
        case 6686:
            U_ConvertData(n);
            break;
        case 6766:
            Watch_ConvertData(n);
            break;
        case 6771:
            MASK_ConvertData(n);
            break;
        case 6776:
            FDW_ConvertData(n);
            break;
        default:
            break;
        }
    }

    SaveData();
    ShowStatus(GetText(515));
    try {
        MDI_Module::RenumberLTDN();
    } catch (const dao::DaoError& e) {
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
    showSaveCommands(true);
}

decoders::DeviceDive CommFrm::deviceDive(int16_t n) const
{
    decoders::DeviceDive dive;
    dive.entry = Entries[size_t(n)];
    dive.modelCode = ModelCode;
    dive.serial = ConnectedSerial;
    dive.firmwareRev = FirmwareRev;
    dive.ringEnd = ProfileRingEnd;
    return dive;
}

void CommFrm::LCWatch_ConvertData(int16_t& n)
{
    storeDecodedDive(decoders::LCWatch_ConvertData(linkState().DeviceImage, deviceDive(n)));
}

void CommFrm::SELLIX_Watch_ConvertData(int16_t& n)
{
    storeDecodedDive(decoders::SELLIX_Watch_ConvertData(linkState().DeviceImage, deviceDive(n)));
}

void CommFrm::Watch_ConvertData(int16_t& n)
{
    storeDecodedDive(decoders::Watch_ConvertData(linkState().DeviceImage, deviceDive(n)));
}

void CommFrm::FDW_ConvertData(int16_t& n)
{
    storeDecodedDive(decoders::FDW_ConvertData(linkState().DeviceImage, deviceDive(n)));
}

void CommFrm::U_ConvertData(int16_t& n)
{
    storeDecodedDive(decoders::U_ConvertData(linkState().DeviceImage, deviceDive(n)));
}

void CommFrm::MASK_ConvertData(int16_t& n)
{
    storeDecodedDive(decoders::MASK_ConvertData(linkState().DeviceImage, deviceDive(n)));
}

void CommFrm::setDiveResult(int text)
{
    const QString diveKey = QString::number(StatusRowKey - 1000);
    if (DivesList().contains(diveKey)) {
        DivesList().item(diveKey).setEnabled(false);
        // A dive ticked without a status row still shows its result.
        addStatusRow(diveKey);
    }
    const QString key = QString::number(StatusRowKey);
    if (!DivesList().contains(key))
        return;
    auto& status = DivesList().item(key);
    status.setCaption(GetText(text));
    status.setValue(0);
}

void CommFrm::storeDecodedDive(const decoders::DecodedDive& dive)
{
    int refusal = dive.refusal;
    // Values no column of the log can hold come from a device whose memory
    // is not what its sums say: the dive is refused as unreadable, before
    // anything of it is written. A log whose tables can't be read fails the
    // store below, which says so.
    bool fits = true;
    if (refusal == 0)
        sys::attempt([&] { fits = decoders::fitsLog(dive.rows); });
    if (!fits)
        refusal = decoders::core::kUnusable;
    if (refusal != 0) {
        msgbox::MsgBox(GetText(refusal), msgbox::OKOnly | msgbox::Critical, GetText(280));
        setDiveResult(543);
        return;
    }
    const bool insert = AddDiveChoice == 9 || AddDiveChoice == 11;
    decoders::Placement placement;
    placement.lifetimeNo = LifetimeCounter;
    placement.shift = insert;
    placement.defaultCylinderId = DefaultCylinderID;
    placement.ownerDefaults = dive.ownerDefaults;
    try {
        decoders::storeDecodedDive(dive, placement);
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(insert ? 302 : 281), msgbox::OKOnly | msgbox::Critical, GetText(280));
        setDiveResult(543);
        return;
    }
    DivesAdded = true;
    CurrentDive.SNAPSHOT = dive.rows.snapshot;
    CurrentDive.TEMP = dive.rows.temp;
    setDiveResult(542);
}

void CommFrm::SaveData()
{
    const QString folder = paths::dataFolder();
    const QDateTime now = QDateTime::currentDateTime();
    ArchivePath = QDir(folder).filePath(ModelName + QStringLiteral("%1").arg(ConnectedSerial, 6, 10, QLatin1Char('0'))
                                        + now.toString(QStringLiteral("yyMMdd")) + now.toString(QStringLiteral("HHmm"))
                                        + QStringLiteral(".dat"));
    const QString tpl = QDir(paths::tplFolder()).filePath(QStringLiteral("dat.tpl"));
    TempDbPath = ArchivePath + QStringLiteral(".dec");
    // The working copy never outlives a failure: it holds the device image
    // unscrambled, and nothing would ever pick it up again.
    const auto dropWorkingCopy = [] {
        dao::Database::removeJournalsOf(TempDbPath);
        QFile::remove(TempDbPath);
    };
    if (Global_Functions::ScrambleFile(tpl, TempDbPath, ScrambleKey) == 0) {
        dropWorkingCopy();
        msgbox::MsgBox(GetText(297), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }
    dao::DatabasePtr archive;
    try {
        archive = dao::Database::open(TempDbPath, false, false, QStringLiteral(";PWD=") + DbPassword);
    } catch (const dao::DaoError&) {
        dropWorkingCopy();
        msgbox::MsgBox(GetText(156), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }
    try {
        const QByteArray& image = linkState().DeviceImage;
        dao::Transaction transaction(*archive);
        archive->execute(QStringLiteral("Insert into DCInfo (DCName, DCCode, DCSerialNo, DCFirmwareVersion) "
                                        "values (?, ?, ?, ?)"),
                         {dao::Variant(ModelName), dao::Variant(ModelCode), dao::Variant(ConnectedSerial),
                          dao::Variant(FirmwareRev)});
        // The columns of DATA are taken by position: the line, its 16 bytes, its sum.
        QString insertLine = QStringLiteral("Insert into DATA values (?");
        for (int i = 0; i < 17; ++i)
            insertLine += QStringLiteral(", ?");
        insertLine += QLatin1Char(')');
        std::vector<dao::Variant> values(18);
        for (int line = 0; line <= LastLine; ++line) {
            values[0] = line;
            for (int b = 0; b < 17; ++b)
                values[size_t(b) + 1] = int(uint8_t(image[line * 17 + b]));
            archive->execute(insertLine, values);
        }
        for (int i = 0; i <= LastIndexEntry && i < int(Entries.size()); ++i) {
            const DiveIndexEntry& e = Entries[size_t(i)];
            if (e.DiveNo <= 0)
                continue;
            try {
                archive->execute(
                    QStringLiteral("Insert into DivesIndex (DiveNo, DiveDate, DiveTime, SA, EA, DiveMode, "
                                   "IsSaved) values (?, ?, ?, ?, ?, ?, ?)"),
                    {dao::Variant(int(e.DiveNo)), dao::Variant(e.DiveDate), dao::Variant(e.DiveTime),
                     dao::Variant(int(e.SA)), dao::Variant(int(e.EA)), dao::Variant(int(e.DiveMode)),
                     dao::Variant(e.IsSaved)});
            } catch (const dao::DaoError& error) {
                // An entry of a memory that is not what its sums say may
                // hold a date or time its column can't: the lines above
                // keep it all the same, and the image is what is archived.
                if (error.number() != 3163 && error.number() != 3349 && error.number() != 3421)
                    throw;
            }
        }
        transaction.commit();
        archive->close();
        archive.reset();
    } catch (const dao::DaoError&) {
        // Closed first, so that its file can go.
        archive.reset();
        dropWorkingCopy();
        msgbox::MsgBox(GetText(163), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }
    if (Global_Functions::ScrambleFile(TempDbPath, ArchivePath, ScrambleKey) == 0) {
        dropWorkingCopy();
        msgbox::MsgBox(GetText(163), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }
    // Working copies of this archive and of earlier ones that failed.
    const QDir dataDir(folder);
    for (const QString& name : dataDir.entryList({QStringLiteral("*.dec")}, QDir::Files))
        QFile::remove(dataDir.filePath(name));
}

/*
 * Runs a whole firmware update from one window. Form_Load takes the command line, reads the
 * firmware file (GetCode) and opens the serial port (TestInterface). Next runs UpdateFirmware: it
 * wakes the device, matches the model, compares versions, backs up the profile ring, uploads one
 * or both code blocks, waits for the restart, then verifies and writes the profiles back. A
 * success then looks the device up over HTTP and sends a report. The steps share the Shared and
 * CommModule globals; link calls report trouble through UpdateFailed, which the code checks after
 * each one. The notice label is worked out again from the trying_, silent_, restartWait_,
 * restartLate_, noRestart_ and backupKept_ flags whenever one changes.
 */
#include "flashwright/MFUMain.h"

#include "flashwright/CommModule.h"
#include "flashwright/FirmwareFile.h"
#include "flashwright/Functions.h"
#include "flashwright/ProfileStore.h"
#include "flashwright/Report.h"
#include "flashwright/Resources.h"
#include "flashwright/Shared.h"
#include "flashwright/SubmitFrm.h"
#include "platform/http/Http.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/serial/SerialPort.h"
#include "platform/system/DropRule.h"
#include "platform/system/PasteRule.h"
#include "platform/system/System.h"
#include "platform/system/WheelRule.h"
#include "ui_MFUMain.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScopeGuard>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

using namespace CommModule;
using Functions::LoadText;

namespace {

QString T(int id) { return LoadText(id); }

// p of n as a whole percentage, halves to the even number.
int percent(int p, int n)
{
    // nearbyint rounds halves to even under the default rounding mode: 1 of 8 (12.5) gives 12 and
    // 3 of 8 (37.5) gives 38. A total of zero or less gives 0.
    return n <= 0 ? 0 : int(std::nearbyint(double(p) * 100.0 / double(n)));
}

QString twoDigits(int v)
{
    // Pads to two digits: 5 gives "05", while 123 stays "123".
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString bytesText(const QByteArray& b, int n)
{
    QString out;
    for (int i = 0; i < n && i < b.size(); ++i)
        out += QLatin1Char(' ') + QString::number(quint8(b[i]));
    return out;
}

constexpr int kIconSize = 16;

// The task list's images: 1 a step under way, 2 a success, 3 a failure, 4 a
// warning (something the diver must still do).
QIcon taskIcon(int image)
{
    static QIcon icons[4];
    // Out-of-range images take the nearest one. Each image is drawn once and then served from the
    // cache.
    const int i = std::clamp(image, 1, 4) - 1;
    if (!icons[i].isNull())
        return icons[i];
    QPixmap pm(kIconSize, kIconSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    static const QColor fills[4] = {QColor(0x1f, 0x6f, 0xb2), QColor(0x2e, 0x8b, 0x3a), QColor(0xc0, 0x22, 0x22),
                                    QColor(0xe8, 0xa3, 0x17)};
    p.setPen(Qt::NoPen);
    p.setBrush(fills[i]);
    if (i == 3)
        p.drawPolygon(QPolygonF({QPointF(8, 0.5), QPointF(15.5, 15), QPointF(0.5, 15)}));
    else
        p.drawEllipse(QRectF(0.5, 0.5, kIconSize - 1, kIconSize - 1));
    p.setPen(QPen(i == 3 ? Qt::black : Qt::white, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (i == 0) {
        // An arrow: the step goes on.
        p.drawLine(QPointF(4.5, 8), QPointF(11, 8));
        p.drawPolyline(QPolygonF({QPointF(8, 5), QPointF(11, 8), QPointF(8, 11)}));
    } else if (i == 1) {
        p.drawPolyline(QPolygonF({QPointF(4.5, 8.5), QPointF(7, 11), QPointF(11.5, 5.5)}));
    } else if (i == 2) {
        p.drawLine(QPointF(5, 5), QPointF(11, 11));
        p.drawLine(QPointF(11, 5), QPointF(5, 11));
    } else {
        // An exclamation mark in the triangle.
        p.drawLine(QPointF(8, 5.5), QPointF(8, 9.5));
        p.drawPoint(QPointF(8, 12.5));
    }
    p.end();
    icons[i] = QIcon(pm);
    return icons[i];
}

QByteArray withSum(const QByteArray& sixteen)
{
    // Makes the 17-byte row that writeRow sends: the input is cut or zero-padded to 16 bytes, then
    // its ProfileStore::Sum byte is appended.
    QByteArray r = sixteen.left(16).leftJustified(16, '\0', true);
    r.append(char(ProfileStore::Sum(r)));
    return r;
}

} // namespace

MFUMain::MFUMain(const QString& commandText, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::MFUMain>())
    , commandText_(commandText)
    , MSComm1(new serial::Port(this))
    , pbar(new http::Download(this))
    , pbar1(new http::Download(this))
{
    // The input rules are installed before the form is built. The shared and link state are reset
    // so every start begins from the same values.
    sys::installWheelRule();
    sys::installPasteRule();
    sys::installDropRule();
    ui->setupUi(this);
    ResetShared();
    CommModule::Reset();
    ui->TaskLst->hide();
    ui->Lbl->hide();
    ui->BackCmd->setEnabled(false);
    // The image column is as wide as its image; time and event are read
    // whole, and the list scrolls sideways rather than cut an event short.
    ui->TaskLst->setIconSize(QSize(kIconSize, kIconSize));
    QHeaderView* header = ui->TaskLst->header();
    header->setMinimumSectionSize(kIconSize + 8);
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    header->resizeSection(0, kIconSize + 10);
    header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(2, QHeaderView::ResizeToContents);
    // The status column takes what is left, at least this much.
    header->resizeSection(3, 60);
    header->setStretchLastSection(true);
    ui->TaskLst->setTextElideMode(Qt::ElideNone);
    // The link reports silence through this callback; the destructor clears it again so it can't
    // reach a destroyed window.
    CommModule::SilenceChanged = [this](bool silent) {
        showSilence(silent);
    };
    // A notice naming the backup holds only while the file is there, however
    // it went.
    auto* noticeCheck = new QTimer(this);
    connect(noticeCheck, &QTimer::timeout, this, &MFUMain::refreshNotice);
    // The timer rechecks the notice each second, so a notice that names the backup goes away soon
    // after the file does.
    noticeCheck->start(1000);
    connect(ui->NextCmd, &QPushButton::clicked, this, &MFUMain::NextCmd_Click);
    connect(ui->BackCmd, &QPushButton::clicked, this, &MFUMain::BackCmd_Click);
    connect(ui->CloseCmd, &QPushButton::clicked, this, &MFUMain::closeGuarded);
    connect(MSComm1, &serial::Port::bytesArrived, this, [](const QByteArray& bytes) { OnReceive(bytes); });
    connect(pbar, &http::Download::failed, this, &MFUMain::lookupFailed);
    connect(pbar, &http::Download::completed, this, &MFUMain::lookupDone);
}

MFUMain::~MFUMain()
{
    CommModule::SilenceChanged = nullptr;
}

// Close can run inside a wait of the link; the program then ends from that
// wait (CommModule::Yield), not from inside the event.
void MFUMain::closeGuarded()
{
    try {
        CloseCmd_Click();
    } catch (const sys::ProgramEnded&) {
        // A ProgramEnded coming out of CloseCmd_Click is kept inside the event handler. EndPending
        // lets the waiting link loop end the program once control returns to it.
        EndPending = true;
    }
}

void MFUMain::closeEvent(QCloseEvent* event)
{
    // The window never closes by itself; it ends only through CloseCmd_Click. closed_ keeps a
    // second close from running it again.
    event->ignore();
    if (!closed_)
        closeGuarded();
}

void MFUMain::Form_Load()
{
    Block2Pending = false;
    const QStringList fields = commandText_.split(QLatin1Char('|'));
    // The command line is "firmware path|key|caller|language id|address". With fewer than two
    // fields, or a key other than resource 10000, the program ends at once. The language index is
    // set before the database opens, since every T() afterwards reads that column. GetCode runs
    // before LoadInstructions because the instructions depend on FwModelId.
    if (fields.size() < 2)
        sys::endProgram(0);
    FirmwarePath = fields.at(0);
    if (fields.at(1) != FwResources::LoadResString(10000))
        sys::endProgram(0);
    CallerApp = fields.value(2);
    Functions::LanguageIndex = fields.size() > 3 ? Functions::languageIndexOf(fields.at(3)) : 1;
    OwnerEMail = fields.value(4).trimmed();
    Functions::OpenLanguageDB();

    setWindowTitle(T(820));
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        SysTray = new QSystemTrayIcon(windowIcon(), this);
        SysTray->setToolTip(windowTitle());
        SysTray->show();
    }
    ui->Lbl->setText(T(828));
    // Starts as true, so a Close before any profile has been read offers no recovery.
    ProfileRestored = true;
    GetCode();
    TestInterface();
    LoadInstructions(FwModelId);
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

void MFUMain::InsertTaskList(int image, const QString& eventText, const QString& status)
{
    auto* row = new QTreeWidgetItem(ui->TaskLst);
    // The image is stored one above the caller's code; taskRows subtracts it again. Making the row
    // current is what lets SetTaskStatus write into the newest row.
    row->setData(0, Qt::UserRole, image + 1);
    row->setIcon(0, taskIcon(image + 1));
    row->setText(1, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    row->setText(2, eventText);
    row->setText(3, status);
    ui->TaskLst->setCurrentItem(row);
    ui->TaskLst->scrollToItem(row);
}

void MFUMain::SetTaskStatus(const QString& text)
{
    if (QTreeWidgetItem* row = ui->TaskLst->currentItem())
        row->setText(3, text);
}

QStringList MFUMain::taskRows() const
{
    QStringList rows;
    for (int i = 0; i < ui->TaskLst->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ui->TaskLst->topLevelItem(i);
        // Each row reads as "image|event|status", with the caller's image code 0..3.
        rows << QStringLiteral("%1|%2|%3").arg(row->data(0, Qt::UserRole).toInt() - 1).arg(row->text(2), row->text(3));
    }
    return rows;
}

void MFUMain::LoadInstructions(int modelId)
{
    QList<QString> steps;
    if (FwResources::isVariantA(modelId)) {
        // Each model variant has its own list of steps. Steps are numbered and separated by blank
        // lines, and variant C's third step joins four texts with line breaks.
        for (int id : {640, 649, 773, 774, 772, 813})
            steps << T(id);
    } else if (FwResources::isVariantC(modelId)) {
        steps << T(640) << T(654)
              << T(804) + QLatin1Char('\n') + T(805) + QLatin1Char('\n') + T(806) + QLatin1Char('\n') + T(807);
        for (int id : {808, 809, 772, 813})
            steps << T(id);
    } else {
        for (int id : {640, 654, 655, 772, 813})
            steps << T(id);
    }
    QString text;
    for (int i = 0; i < steps.size(); ++i)
        text += QStringLiteral("%1. %2\n\n").arg(i + 1).arg(steps.at(i));
    ui->Label1->setText(text);
    ui->Hdr->setText(T(352).toUpper());
    ui->BackCmd->setText(T(799));
    ui->CloseCmd->setText(T(141));
    ui->NextCmd->setText(T(800));
    ui->TaskLst->setHeaderLabels({QString(), T(664), T(801), T(683)});
}

void MFUMain::TestInterface()
{
    for (;;) {
        // Loops until the port is found and opened, or the diver cancels; a cancel removes the
        // firmware file and ends the program.
        if (FindInterfacePort() && MSComm1->open(PortName, serial::DefaultBaud))
            return;
        const int answer = msgbox::MsgBox(T(593) + QStringLiteral(".\n") + T(802),
                                          msgbox::OKCancel | msgbox::Critical, T(605));
        if (answer != msgbox::OK) {
            // Nothing was loaded; the firmware file goes as at every close.
            QFile::remove(FirmwarePath);
            sys::endProgram(0);
        }
    }
}

void MFUMain::GoBack()
{
    ui->Lbl->hide();
    ui->NextCmd->setEnabled(true);
    ui->BackCmd->setEnabled(false);
    ui->XPFrame->show();
    ui->TaskLst->clear();
    ui->TaskLst->hide();
    // Clearing UpdateFailed matters: NextCmd_Click returns without updating while it is set.
    UpdateFailed = false;
}

void MFUMain::ResetStage()
{
    sys::setProcessPriority(0, sys::Normal);
    enableBack();
}

// Back clears the task list and lets Next start again: while the update runs
// it waits until the update has ended.
void MFUMain::enableBack()
{
    // A request that comes while the update runs is kept in backWanted_ and applied by
    // NextCmd_Click afterwards.
    backWanted_ = true;
    if (!updating_)
        ui->BackCmd->setEnabled(true);
}

void MFUMain::NextCmd_Click()
{
    // Profiles are kept by default, and ProfileRestored stays true until a failure after a backup
    // clears it.
    KeepProfile = true;
    ProfileRestored = true;
    ui->XPFrame->hide();
    ui->TaskLst->show();
    ui->NextCmd->setEnabled(false);
    if (UpdateFailed)
        return;
    {
        // The guard keeps updating_ true only while UpdateFirmware runs. Its destructor also
        // clears the flag when an exception unwinds the update.
        struct Running {
            MFUMain* w;
            explicit Running(MFUMain* window) : w(window)
            {
                w->updating_ = true;
                w->backWanted_ = false;
                w->ui->BackCmd->setEnabled(false);
            }
            ~Running() { w->updating_ = false; }
        } running(this);
        UpdateFirmware();
    }
    ui->BackCmd->setEnabled(backWanted_);
    // The update is over: "do not disconnect" no longer holds, and the task
    // list says how it ended.
    stopTrying();
    // A report whose look-up answered during the update was held back by lookupDone; it is sent
    // now.
    sendHeldReport();
}

void MFUMain::showSilence(bool silent)
{
    silent_ = silent;
    refreshNotice();
}

// Flashwright no longer talks to the device (the update is over, or the
// diver is asked): "keeps trying" would no longer be true. A silence is
// watched afresh once it talks again.
void MFUMain::stopTrying()
{
    trying_ = false;
    silent_ = false;
    ResetSilence();
    refreshNotice();
}

void MFUMain::refreshNotice()
{
    // The profiles are called safe only while a backup of this device holds them.
    const bool kept = backupKept_ && FileExists(BackupPath);
    QString text;
    bool alarm = true;
    // Priority order: a failed restart comes first, then nothing once the link has stopped trying,
    // then a restart still within its time, then a silence or a late restart, then the plain
    // working notice. Only the restart notice and the working notice are drawn without the red
    // alarm style.
    if (noRestart_) {
        // The wait after the upload gave up: whether the profiles are safe,
        // in this device's backup or because there were none to keep.
        if (kept)
            text = T(854);
        else if (KeepProfile)
            text = T(855);
        else
            text = T(853);
    } else if (!trying_) {
        text.clear();
    } else if (restartWait_ && !restartLate_) {
        // A restart is silent: nothing for the diver to mend.
        text = T(856);
        alarm = false;
    } else if (silent_ || restartLate_) {
        text = kept ? T(851) : T(850);
    } else {
        text = T(828);
        alarm = false;
    }
    const QString style = alarm ? QStringLiteral("color: #a40000; font-weight: bold;") : QString();
    // Text and style are set only when they change, so the one-second timer doesn't restyle the
    // label each time; an empty text hides it.
    if (!text.isEmpty() && ui->Lbl->text() != text)
        ui->Lbl->setText(text);
    if (!text.isEmpty() && ui->Lbl->styleSheet() != style)
        ui->Lbl->setStyleSheet(style);
    ui->Lbl->setVisible(!text.isEmpty());
}

QString MFUMain::RestartLine() const
{
    // For example: model 7, serial 123456, revision "10" and version 3 give "7|123456|10|3". The
    // serial part is empty until a page 0 has been read.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(FwModelId)
        .arg(DeviceSerialRead ? QString::number(DeviceSerial) : QString())
        .arg(QString::fromLatin1(FwRevision))
        .arg(FwVersion);
}

void MFUMain::CloseCmd_Click()
{
    // closed_ is set first, so a close event arriving during the pauses below doesn't run this
    // again.
    closed_ = true;
    // From here the window only ends: no stage of the update goes on. Close
    // pauses without handling events, so the notice is taken off the screen
    // now.
    stopTrying();
    repaint();
    // The firmware file goes on every close; recovery is offered only while a kept profile wasn't
    // put back.
    QFile::remove(FirmwarePath);
    if (!ProfileRestored)
        sys::attempt([this] { ProfileRecovering(); });
    // Raising both flags makes any link wait still running give up.
    LinkError = true;
    LinkAbort = true;
    ProcessControl::Delay(1.0);
    if (SysTray)
        SysTray->hide();

    const int rows = FwResources::LoadResString(2000).toInt();
    for (int i = 1; i <= rows; ++i) {
        // Resource 2000 holds the row count. A caller whose title matches row 2000+i, ignoring
        // case, is replaced by the program name in row 3000+i.
        if (FwResources::LoadResString(2000 + i).toUpper() == CallerApp.toUpper())
            CallerApp = FwResources::LoadResString(3000 + i);
    }
    // A title that names a path never starts anything: only programs in
    // Flashwright's own folder are started.
    if (!CallerApp.isEmpty() && !CallerApp.contains(QLatin1Char('/')) && !CallerApp.contains(QLatin1String(".."))) {
        QStringList arguments;
        // The caller gets the restart line only after an upload that didn't fail and was verified.
        if (!UpdateFailed && !NotVerified)
            arguments << RestartLine();
        sys::startProgram(QDir(paths::programFolder()).filePath(CallerApp), arguments);
    }
    Functions::CloseLanguageDB();
    sys::endProgram(0);
}

void MFUMain::GetCode()
{
    InsertTaskList(0, T(776), QStringLiteral("..."));
    const FirmwareFile::Result r = FirmwareFile::Read(FirmwarePath);
    // A missing file ends the program through CloseCmd_Click; a file that exists but can't be read
    // is shown with its failCode before closing.
    if (r.status == FirmwareFile::Status::Missing) {
        UpdateFailed = true;
        ResetStage();
        CloseCmd_Click();
    }
    if (r.status == FirmwareFile::Status::ReadFailed) {
        UpdateFailed = true;
        ResetStage();
    }
    SetTaskStatus(T(777));
    InsertTaskList(0, T(778), QStringLiteral("..."));
    if (UpdateFailed) {
        msgbox::MsgBox(T(779) + QLatin1Char(' ') + (r.failCode ? QString::number(r.failCode) : QString())
                           + QLatin1Char('!'),
                       msgbox::OKOnly | msgbox::Critical, T(280));
        CloseCmd_Click();
    }
    const char* sumMessage = nullptr;
    if (r.status == FirmwareFile::Status::SumError1)
        sumMessage = "Check sum error 1!";
    else if (r.status == FirmwareFile::Status::SumError2)
        sumMessage = "Check sum error 2!";
    else if (r.status == FirmwareFile::Status::SumError3)
        sumMessage = "Check sum error 3!";
    // A sum error also ends the program after its message.
    if (sumMessage) {
        msgbox::MsgBox(QString::fromLatin1(sumMessage), msgbox::OKOnly | msgbox::Critical, T(280));
        CloseCmd_Click();
    }
    SetTaskStatus(T(777));
    QString line = QString::fromLatin1(FwModelName) + QStringLiteral(", ") + T(781) + QStringLiteral(": ")
        + QString::fromLatin1(FwRevision);
    // The version is shown as two digits after the revision, for example "10.03", for every
    // two-block or block-2 layout. A block-1-only file shows it only when the version is 1..99.
    if (FileLayout != FileLayoutKind::Block1Only || (FwVersion >= 1 && FwVersion <= 99))
        line += QLatin1Char('.') + twoDigits(FwVersion);
    InsertTaskList(0, line, QString());
}

void MFUMain::setPercent(int done, int total)
{
    SetTaskStatus(QString::number(percent(done, total)) + QLatin1Char('%'));
}

void MFUMain::UpdateFirmware()
{
    // Real-time priority holds while the link runs; ResetStage brings it back to normal.
    // NotVerified stays true until VerifyNewCode confirms the new code.
    sys::setProcessPriority(0, sys::RealTime);
    trying_ = true;
    refreshNotice();
    NotVerified = true;
    InsertTaskList(0, T(782), QStringLiteral("..."));
    if (!WakeUp(*MSComm1)) {
        SetTaskStatus(T(280));
        InsertTaskList(2, T(150), QString());
        UpdateFailed = true;
        ResetStage();
        return;
    }
    SetTaskStatus(T(777));
    QString id = DeviceIdText;
    if (!Functions::MatchModel(id)) {
        InsertTaskList(2, T(783) + QLatin1Char(' ') + QString::fromLatin1(FwModelName) + QLatin1Char('!'), QString());
        UpdateFailed = true;
        ResetStage();
        return;
    }
    DeviceVersion = 0;
    const bool readVersion = FwReadVersion >= 1 && FwReadVersion <= 99;
    if (readVersion) {
        // A version read of 0 is tried a second time.
        DeviceVersion = ReadId(*MSComm1);
        if (DeviceVersion == 0)
            DeviceVersion = ReadId(*MSComm1);
    }
    // The report keeps the device's own text, taken before "1T" is read as "10" for the
    // comparisons below.
    OldVersionText = QString::fromLatin1(DeviceRevision) + QLatin1Char('.') + twoDigits(DeviceVersion);
    if (DeviceRevision == "1T")
        DeviceRevision = "10";

    bool current = false;
    switch (FileLayout) {
    case FileLayoutKind::Block1Only:
        // Revisions compare as byte strings, so "09" < "10". A device below FwMinRevision can't
        // take a block-1-only file.
        if (DeviceRevision < FwMinRevision) {
            InsertTaskList(2, T(783) + QLatin1Char(' ') + QString::fromLatin1(FwModelName) + QStringLiteral(", ") + T(781)
                               + QLatin1Char(' ') + QString::fromLatin1(FwMinRevision) + QLatin1Char(' ') + T(784),
                           QString());
            UpdateFailed = true;
            EndSession(*MSComm1);
            ResetStage();
            return;
        }
        current = DeviceRevision >= FwRevision;
        break;
    case FileLayoutKind::BothBlocks:
        // Two-block files count as current only when both revision and version reach the file's,
        // and no block 2 is left over from an earlier try.
        current = DeviceRevision >= FwRevision && DeviceVersion >= FwVersion && !Block2Pending;
        break;
    case FileLayoutKind::Block2Only:
        // A device whose version is above the file's is told so and left unchanged; an equal or
        // lower version is loaded.
        if (DeviceVersion > FwVersion) {
            InsertTaskList(1, T(785), QString());
            UpdateFailed = true;
            EndSession(*MSComm1);
            ResetStage();
            return;
        }
        break;
    }
    if (current) {
        InsertTaskList(1, T(785), QString());
        if (KeepProfile) {
            // A device that is already current still gets the profiles of a backup left by an
            // earlier run, if one is found.
            if (GetBackupProfile()) {
                finishUpdate();
                return;
            }
            if (LastBackup == Backup::ReadFailed)
                InsertTaskList(2, T(797), QString());
            KeepProfile = false;
        }
        ResetStage();
        EndSession(*MSComm1);
        return;
    }

    SetTaskStatus(T(777));
    QString line = QString::fromLatin1(FwModelName) + QStringLiteral(", ") + T(781) + QStringLiteral(": ")
        + QString::fromLatin1(DeviceRevision);
    if (readVersion)
        line += QLatin1Char('.') + twoDigits(DeviceVersion);
    InsertTaskList(0, line, QString());
    if (KeepProfile) {
        // The profile ring is read and saved before anything is written to the device.
        BackupProfile();
        if (UpdateFailed) {
            // Nothing is loaded without the kept copy: the device is unchanged,
            // so there is nothing to put back.
            KeepProfile = false;
            finishUpdate();
            return;
        }
    }

    switch (FileLayout) {
    case FileLayoutKind::Block1Only:
        UploadCode();
        if (!UpdateFailed) {
            WaitForReset(300, 1);
            VerifyNewCode();
        }
        break;
    case FileLayoutKind::Block2Only:
        UploadCode2();
        if (!UpdateFailed) {
            WaitForReset(300, 1);
            VerifyNewCode();
        }
        break;
    case FileLayoutKind::BothBlocks:
        // When only block 2 is behind, or was left over from an earlier try, only block 2 is
        // loaded. Block 1 is followed by the wait with kind 0, a fresh wake-up and then block 2.
        // If no branch applies, nothing is loaded and NotVerified stays true.
        if (DeviceRevision < FwRevision) {
            UploadCode();
            if (!UpdateFailed) {
                WaitForReset(300, 0);
                if (WakeUp(*MSComm1)) {
                    Block2Pending = false;
                    UploadCode2();
                    if (!UpdateFailed) {
                        WaitForReset(300, 1);
                        VerifyNewCode();
                    }
                } else {
                    SetTaskStatus(T(280));
                    InsertTaskList(2, T(150), QString());
                    UpdateFailed = true;
                    ResetStage();
                }
            }
        } else if (Block2Pending) {
            UploadCode2();
            if (!UpdateFailed) {
                WaitForReset(300, 1);
                VerifyNewCode();
            }
        }
        break;
    }
    finishUpdate();
}

// Steps 9 and 10 of an update: the profile back, the report, the end command.
void MFUMain::finishUpdate()
{
    // Kept profiles go back only after a successful update. A failure with profiles kept clears
    // ProfileRestored, so Close offers recovery. The report goes only for verified code.
    if (KeepProfile && !UpdateFailed) {
        RestoreProfile();
        if (ProfileRestored)
            enableBack();
        if (!NotVerified)
            UpdateDatabase();
    } else if (KeepProfile && UpdateFailed) {
        ProfileRestored = false;
    } else {
        ProfileRestored = true;
        enableBack();
        if (!NotVerified)
            UpdateDatabase();
    }
    EndSession(*MSComm1);
    if (ProfileRestored && !UpdateFailed) {
        InsertTaskList(1, T(786), QString());
    } else {
        InsertTaskList(2, T(814), QString());
        InsertTaskList(3, T(815), QString());
    }
}

void MFUMain::UploadCode()
{
    InsertTaskList(0, T(FileLayout == FileLayoutKind::Block1Only ? 787 : 788), QString());
    for (int p = 1; p <= Block1Pages; ++p) {
        setPercent(p, Block1Pages);
        const PageCells& page = CodeBlock1[size_t(p - 1)];
        // Cells 1..129 (128 data bytes and the mask) become PageData 0..128, and cell 0 is the
        // address. The first failed page ends the loop before the sum word is sent.
        for (int i = 1; i <= 129; ++i)
            PageData[i - 1] = char(quint8(page[size_t(i)]));
        WritePage(*MSComm1, quint16(page[0]), 0xB5);
        if (UpdateFailed)
            break;
    }
    if (!UpdateFailed)
        SendWord(*MSComm1, 0xB6, Block1Sum);
    if (!UpdateFailed) {
        SetTaskStatus(T(777));
    } else {
        SetTaskStatus(T(280));
        InsertTaskList(2, T(790), QString());
        ResetStage();
    }
}

void MFUMain::UploadCode2()
{
    InsertTaskList(0, T(FileLayout == FileLayoutKind::Block2Only ? 787 : 789), QString());
    for (int p = 1; p <= Block2Pages; ++p) {
        setPercent(p, Block2Pages);
        const PageCells& page = CodeBlock2[size_t(p - 1)];
        for (int i = 1; i <= 129; ++i)
            PageData[i - 1] = char(quint8(page[size_t(i)]));
        // Block 2 pages go with 0xB7, then the tail word and the sum with 0xB9, followed by a
        // three-second pause without window events.
        WritePage(*MSComm1, quint16(page[0]), 0xB7);
        if (UpdateFailed)
            break;
    }
    if (!UpdateFailed) {
        SendTailWord(*MSComm1, Block2Tail);
        SendWord(*MSComm1, 0xB9, Block2Sum);
        ProcessControl::Delay(3.0);
    }
    if (!UpdateFailed) {
        SetTaskStatus(T(777));
    } else {
        SetTaskStatus(T(280));
        InsertTaskList(2, T(790), QString());
        ResetStage();
    }
    // A failed block 2 is remembered, so the next Next of a two-block file loads block 2 again.
    Block2Pending = UpdateFailed;
}

void MFUMain::VerifyNewCode()
{
    int attempts = 0;
    for (;;) {
        InsertTaskList(0, T(792), QStringLiteral("..."));
        if (!WakeUpAfterUpdate(*MSComm1)) {
            SetTaskStatus(T(280));
            InsertTaskList(2, T(150), QString());
            UpdateFailed = true;
            ResetStage();
            return;
        }
        SetTaskStatus(T(777));
        QString id = DeviceIdText;
        if (!Functions::MatchModel(id)) {
            // A model mismatch and a version check that falls short are each retried while
            // attempts is below 3. The attempts counter is shared, so there are four passes at
            // most. Running out sets no failure, but NotVerified stays true.
            if (attempts < 3) {
                ++attempts;
                continue;
            }
            InsertTaskList(2, T(793), QString());
            UpdateFailed = true;
            EndSession(*MSComm1);
            ResetStage();
            return;
        }
        bool success = false;
        switch (FileLayout) {
        case FileLayoutKind::Block1Only:
            success = DeviceRevision >= FwRevision;
            break;
        case FileLayoutKind::Block2Only:
            DeviceVersion = ReadId(*MSComm1);
            // A block-2 file counts as verified only when the device reports a version above the
            // file's.
            success = DeviceVersion > FwVersion;
            break;
        case FileLayoutKind::BothBlocks:
            DeviceVersion = ReadId(*MSComm1);
            if (DeviceVersion == 0)
                DeviceVersion = ReadId(*MSComm1);
            success = DeviceRevision >= FwRevision;
            break;
        }
        if (success) {
            InsertTaskList(1, T(794), QString());
            NotVerified = false;
            break;
        }
        if (attempts < 3) {
            ++attempts;
            continue;
        }
        break;
    }
    // The clock is set here only when no restore follows; RestoreProfile sets it at its own end.
    if (!KeepProfile)
        setClockNow();
    ResetStage();
}

void MFUMain::setClockNow()
{
    const QDateTime now = QDateTime::currentDateTime();
    SetClock(*MSComm1, now.toString(QStringLiteral("MM/dd/yy")), now.toString(QStringLiteral("hh:mm:ss")), 233);
}

void MFUMain::WaitForReset(double seconds, int wakeKind)
{
    // The length argument isn't used: how long the device may take is decided inside AreYouReady.
    Q_UNUSED(seconds);
    InsertTaskList(0, T(803), QStringLiteral("..."));
    // A restarting device is silent for a while: the diver is told it is
    // restarting and to leave it connected, not to check the cable at the
    // moment it matters most to leave it be. AreYouReady tells a silence
    // longer than a restart takes.
    restartWait_ = true;
    restartLate_ = false;
    refreshNotice();
    // A false result ends in the loop below, which only Close leaves.
    const bool ready = AreYouReady(wakeKind);
    restartWait_ = false;
    restartLate_ = false;
    if (!ready) {
        // Close raises LinkAbort and ends the program itself.
        if (!LinkAbort)
            showNoRestart();
        // Only Close ends this wait; it sleeps until an event comes, so a
        // window left open on this notice doesn't hold a core.
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            Yield();
        }
    }
    refreshNotice();
    SetTaskStatus(T(777));
}

// The wake-ups after an upload ran out. Nothing more is sent: the diver is
// told what became of the profiles and that Close is all that is left.
void MFUMain::showNoRestart()
{
    noRestart_ = true;
    SetTaskStatus(T(280));
    InsertTaskList(2, T(852), QString());
    refreshNotice();
}

bool MFUMain::AreYouReady(int wakeKind)
{
    QString dots;
    LinkAbort = false;
    // Kind 0 sends 0x84 and any other kind sends 0x82; an 18-byte reply is expected.
    const int command = wakeKind != 0 ? 0x82 : 0x84;
    CurrentCommand = command;
    BytesExpected = 18;
    BytesReceived = 0;
    ReplyComplete = false;
    AwaitingReply = true;
    SendBuffer[0] = char(command);
    SendBytes(*MSComm1, 1);
    int resends = 0;
    double start = Timer();
    const double began = start;
    for (;;) {
        Yield();
        // Lateness counts from the first send and isn't scaled by TimeScale. The time-out before a
        // resend restarts with each resend and never drops below 0.1 s.
        if (restartWait_ && !restartLate_ && Timer() - began > RestartPatience) {
            restartLate_ = true;
            refreshNotice();
        }
        const bool timedOut = Timer() - start > std::max(0.1, RestartWakeSeconds * TimeScale);
        // A NAK or a time-out without a full reply resends the command, adds a dot to the status,
        // and resets the reply state. It returns false once RestartWakeCount resends have been
        // made, or as soon as LinkAbort is raised.
        if (resends < RestartWakeCount && (NakReceived || (timedOut && !ReplyComplete))) {
            dots += QLatin1Char('.');
            SetTaskStatus(dots);
            ++resends;
            CurrentCommand = command;
            BytesReceived = 0;
            ReplyComplete = false;
            AwaitingReply = true;
            start = Timer();
            SendBytes(*MSComm1, 1);
        }
        if (LinkAbort)
            return false;
        if (ReplyComplete && !NakReceived)
            return true;
        if (resends >= RestartWakeCount)
            return false;
    }
}

QByteArray MFUMain::readPage(int block)
{
    ReadPages(*MSComm1, block, block);
    // Byte 0 of the reply is skipped; the 128 page bytes follow it. Callers judge the read by
    // UpdateFailed.
    return ReplyBuffer.mid(1, 128);
}

bool MFUMain::GetBackupProfile()
{
    // UpdateFailed is cleared for the read and restored afterwards, so a good read keeps a failure
    // set before it.
    const bool failedBefore = UpdateFailed;
    UpdateFailed = false;
    const QByteArray page0 = readPage(0);
    ProcessControl::Delay(1.0);
    SerialDigits = QByteArray(17, '\0');
    if (UpdateFailed) {
        // Nothing read: the serial, the path and the record stay as they were.
        LastBackup = Backup::ReadFailed;
        return false;
    }
    UpdateFailed = failedBefore;
    DeviceSerial = ProfileStore::SerialOf(page0);
    DeviceSerialRead = true;
    BackupPath = ProfileStore::BackupPathFor(FwModelId, DeviceSerial);
    if (!FileExists(BackupPath)) {
        SerialDigits = ProfileStore::DigitsRecord(DeviceSerial);
        LastBackup = Backup::NoFile;
        return false;
    }
    if (!ProfileStore::ReadBackup()) {
        SerialDigits = ProfileStore::DigitsRecord(DeviceSerial);
        LastBackup = Backup::Unusable;
        return false;
    }
    // Bytes 8..11 of the pointer block hold the ring's start and end; equal pointers mean an empty
    // ring.
    const int s = ProfileStore::DecodePointer(quint8(PointerBlock[8]), quint8(PointerBlock[9]), FwMemoryPages);
    const int e = ProfileStore::DecodePointer(quint8(PointerBlock[10]), quint8(PointerBlock[11]), FwMemoryPages);
    if (s == e) {
        LastBackup = Backup::EmptyRing;
        return false;
    }
    if (!ProfileStore::SetRingExtent(s, e)) {
        LastBackup = Backup::Unusable;
        return false;
    }
    // Only the first six bytes of the digit record are compared with the connected device's.
    if (SerialDigits.left(6) != ProfileStore::DigitsRecord(DeviceSerial).left(6)) {
        LastBackup = Backup::OtherDevice;
        return false;
    }
    LastBackup = Backup::Found;
    // A backup counts as kept only after every check has passed.
    backupKept_ = true;
    return true;
}

void MFUMain::BackupProfile()
{
    const bool found = GetBackupProfile();
    if (!found && LastBackup == Backup::ReadFailed) {
        UpdateFailed = true;
        SetTaskStatus(T(280));
        InsertTaskList(2, T(797), QString());
        ResetStage();
        return;
    }
    // An existing matching backup is used as it is and not read again. Without one, the pointer
    // block is page 0's bytes 64..79; bytes 72..75 hold the same pointers as its bytes 8..11.
    if (!found) {
        const QByteArray page0 = ReplyBuffer.mid(1, 128);
        PointerBlock = withSum(page0.mid(64, 16));
        const int s = ProfileStore::DecodePointer(quint8(page0[72]), quint8(page0[73]), FwMemoryPages);
        const int e = ProfileStore::DecodePointer(quint8(page0[74]), quint8(page0[75]), FwMemoryPages);
        if (IsQxj()) {
            Page0Rows.clear();
            // This model also keeps all eight rows of page 0 and the first 16 bytes of block 14.
            for (int r = 0; r < 8; ++r)
                Page0Rows += withSum(page0.mid(16 * r, 16));
            const QByteArray b14 = readPage(14);
            ProcessControl::Delay(1.0);
            Block14Copy = withSum(b14.left(16));
        }
        // With nothing in the ring there is nothing to keep, and no status is written.
        if (s == e) {
            KeepProfile = false;
            return;
        }
        KeepProfile = true;
        if (!UpdateFailed && !ProfileStore::SetRingExtent(s, e)) {
            // Pointers beyond the table can't be kept: as a failed read.
            UpdateFailed = true;
        }
        if (!UpdateFailed)
            InsertTaskList(0, T(795), QString());
        bool complete = !UpdateFailed;
        int a = ProfileStart;
        // Each page spans eight 16-byte blocks, so the address steps by 8. Cell 0 is stored
        // relative to ProfileFirstBlock: with first block 0x40, address 0x48 becomes 8. Cell 129
        // holds the page's sum.
        for (int j = 1; complete && j <= ProfilePageCount; ++j, a += 8) {
            setPercent(j, ProfilePageCount);
            PageCells& page = ProfilePages[size_t(j - 1)];
            page[0] = int16_t(a - ProfileFirstBlock);
            const QByteArray bytes = readPage(a);
            if (UpdateFailed) {
                complete = false;
                break;
            }
            for (int i = 0; i < 128; ++i)
                page[size_t(i + 1)] = int16_t(quint8(bytes[i]));
            page[129] = int16_t(ProfileStore::Sum(bytes));
        }
        // The file is written only when every page was read.
        if (complete && !UpdateFailed) {
            // The file always carries the connected device's own digits.
            SerialDigits = ProfileStore::DigitsRecord(DeviceSerial);
            if (!ProfileStore::WriteBackup())
                UpdateFailed = true;
            else
                backupKept_ = true;
        }
    }
    if (!UpdateFailed) {
        SetTaskStatus(T(777));
    } else {
        SetTaskStatus(T(280));
        InsertTaskList(2, T(797), QString());
        ResetStage();
    }
}

void MFUMain::trace(const QString& line)
{
    traceText_ += line + QStringLiteral("\r\n");
    QFile f(tracePath_);
    // The trace goes into memory and is appended to the file as Latin-1; a file that can't be
    // opened is skipped quietly.
    if (f.open(QIODevice::WriteOnly | QIODevice::Append))
        f.write((line + QStringLiteral("\r\n")).toLatin1());
}

void MFUMain::writeRow(const QByteArray& seventeen, int block)
{
    // The row is zero-padded to 17 bytes in PageData before it is written to the block.
    for (int i = 0; i < 17; ++i)
        PageData[i] = i < seventeen.size() ? seventeen[i] : char(0);
    WriteBlock(*MSComm1, block);
}

// Writes the pointer block (or page 0's rows and block 14); false when one
// that the check needs could not be written in four attempts.
bool MFUMain::writePointerBlocks()
{
    if (!IsQxj()) {
        // Each attempt writes block 4 twice, 0.1 s apart. Only the second write decides, since
        // UpdateFailed is cleared only at the start of the attempt.
        for (int attempt = 1; attempt <= 4; ++attempt) {
            UpdateFailed = false;
            trace(QStringLiteral("4: ") + bytesText(PointerBlock, 17));
            writeRow(PointerBlock, 4);
            ProcessControl::Delay(0.1);
            writeRow(PointerBlock, 4);
            if (!UpdateFailed)
                return true;
        }
        return false;
    }
    for (int r = 0; r < 8; ++r) {
        bool written = false;
        for (int attempt = 1; attempt <= 4 && !written; ++attempt) {
            UpdateFailed = false;
            const QByteArray row = Page0Rows.mid(r * 17, 17);
            trace(QString::number(r) + QStringLiteral(": ") + bytesText(row, 17));
            writeRow(row, r);
            ProcessControl::Delay(0.1);
            written = !UpdateFailed;
        }
        // A row other than 4 that fails stops the later rows, but block 14 is still written;
        // checkPointerBlocks then reads row 4 back.
        if (!written) {
            // The later rows are skipped; without row 4 the device can't be
            // taken to hold the kept pointers.
            trace(QStringLiteral("E") + QString::number(r));
            if (r == 4)
                return false;
            break;
        }
    }
    bool written = false;
    for (int attempt = 1; attempt <= 4 && !written; ++attempt) {
        UpdateFailed = false;
        trace(QStringLiteral("14: ") + bytesText(Block14Copy, 17));
        writeRow(Block14Copy, 14);
        ProcessControl::Delay(0.1);
        written = !UpdateFailed;
    }
    if (!written) {
        trace(QStringLiteral("EE"));
        return false;
    }
    return true;
}

// Reads every page of the ring back. A block that differs is written again,
// up to three times; a page that never reads back equal fails the restore,
// so the backup stays for the recovery.
bool MFUMain::verifyProfilePages()
{
    // Counts the pages read back equal, as the writing counted those taken.
    setPercent(0, ProfilePageCount);
    for (int j = 1; j <= ProfilePageCount; ++j) {
        const PageCells& page = ProfilePages[size_t(j - 1)];
        QByteArray want;
        for (int c = 1; c <= 128; ++c)
            want.append(char(quint8(page[size_t(c)])));
        const int first = page[0] + ProfileFirstBlock;
        bool equal = false;
        // A failed read doesn't count as a mismatch. After a mismatching read, only the differing
        // 16-byte groups are written again, at first+g. The fourth read writes nothing more.
        for (int read = 1; read <= 4 && !equal; ++read) {
            UpdateFailed = false;
            const QByteArray got = readPage(first);
            if (UpdateFailed)
                continue;
            equal = got == want;
            if (equal || read == 4)
                break;
            for (int g = 0; g < 8; ++g) {
                if (got.mid(g * 16, 16) != want.mid(g * 16, 16))
                    writeRow(withSum(want.mid(g * 16, 16)), first + g);
            }
        }
        if (!equal) {
            UpdateFailed = true;
            return false;
        }
        setPercent(j, ProfilePageCount);
    }
    UpdateFailed = false;
    return true;
}

bool MFUMain::checkPointerBlocks()
{
    ProcessControl::Delay(2.0);
    // Only 16 bytes are compared, since the sum byte isn't in the read page. Row 4 is rewritten
    // between reads, for four reads at most.
    const QByteArray expected = IsQxj() ? Page0Rows.mid(4 * 17, 17) : PointerBlock;
    for (int read = 1; read <= 4; ++read) {
        UpdateFailed = false;
        const QByteArray page0 = readPage(0);
        const bool readOk = !UpdateFailed;
        ProcessControl::Delay(1.0);
        const QByteArray block4 = page0.mid(64, 16);
        trace(QStringLiteral("V4: ") + bytesText(block4, 16));
        // A failed read is never taken for a match.
        if (readOk && block4 == expected.left(16)) {
            if (!IsQxj())
                return true;
            UpdateFailed = false;
            const QByteArray b14 = readPage(14);
            const bool ok14 = !UpdateFailed;
            ProcessControl::Delay(1.0);
            trace(QStringLiteral("VE: ") + bytesText(b14, 8));
            // Block 14 compares its first 8 bytes. A mismatch is written once more and the check
            // fails without reading it again.
            if (ok14 && b14.left(8) == Block14Copy.left(8))
                return true;
            trace(QStringLiteral("WE: ") + bytesText(Block14Copy, 17));
            writeRow(Block14Copy, 14);
            ProcessControl::Delay(0.5);
            return false;
        }
        if (!IsQxj())
            trace(QStringLiteral("V4"));
        if (read == 4)
            return false;
        trace(QStringLiteral("W4: ") + bytesText(expected, 17));
        writeRow(expected, 4);
        ProcessControl::Delay(0.5);
    }
    return false;
}

void MFUMain::RestoreProfile()
{
    InsertTaskList(0, T(796), QString());
    UpdateFailed = false;
    ProfileRestored = true;
    // Each restore starts a fresh trace file for this device.
    tracePath_ = ProfileStore::TracePathFor(FwModelId, DeviceSerial);
    QFile::remove(tracePath_);
    traceText_.clear();
    trace(QStringLiteral("REV: %1(%2)").arg(QString::fromLatin1(DeviceRevision), NotVerified ? QStringLiteral("False")
                                                                                            : QStringLiteral("True")));
    // The percentage counts the pages the device took, never the one being
    // sent: with the device gone it stands still rather than run on.
    int taken = 0;
    setPercent(taken, ProfilePageCount);
    int stoppedAt = 0;
    for (int j = 1; j <= ProfilePageCount; ++j) {
        const PageCells& page = ProfilePages[size_t(j - 1)];
        for (int i = 1; i <= 129; ++i)
            PageData[i - 1] = char(quint8(page[size_t(i)]));
        // Pages go with 0xB5 at their relative address. The first page the device doesn't take
        // switches to block-by-block writes for that page and every page after it.
        WritePage(*MSComm1, quint16(page[0]), 0xB5);
        if (UpdateFailed) {
            stoppedAt = j;
            break;
        }
        setPercent(++taken, ProfilePageCount);
    }
    if (stoppedAt > 0) {
        UpdateFailed = false;
        bool blockFailed = false;
        for (int i = stoppedAt; i <= ProfilePageCount; ++i) {
            const PageCells& page = ProfilePages[size_t(i - 1)];
            // Cell 0 counts from the ring's first block.
            int a = page[0] + ProfileFirstBlock;
            bool pageTaken = true;
            for (int g = 0; g < 8; ++g, ++a) {
                QByteArray block;
                for (int c = 1 + g * 16; c <= 16 + g * 16; ++c)
                    block.append(char(quint8(page[size_t(c)])));
                // Each block is judged alone; blockFailed keeps the failure for the end.
                UpdateFailed = false;
                writeRow(withSum(block), a);
                pageTaken = pageTaken && !UpdateFailed;
                blockFailed = blockFailed || UpdateFailed;
            }
            if (pageTaken)
                setPercent(++taken, ProfilePageCount);
        }
        UpdateFailed = UpdateFailed || blockFailed;
    }
    ProcessControl::Delay(1.0);
    // Pointers are written only once every page has read back equal.
    if (!UpdateFailed)
        verifyProfilePages();
    if (UpdateFailed) {
        ProfileRestored = false;
        SetTaskStatus(T(280));
        InsertTaskList(2, T(790), QString());
        ResetStage();
    } else {
        const bool ok = writePointerBlocks() && checkPointerBlocks();
        if (ok) {
            SetTaskStatus(T(777));
            UpdateFailed = false;
            Block2Pending = false;
            ProfileRestored = true;
            // The backup is deleted only after the pointers were written and confirmed.
            QFile::remove(BackupPath);
            backupKept_ = false;
        } else {
            // The device may not hold the kept pointers: the backup stays.
            ProfileRestored = false;
            SetTaskStatus(T(280));
            InsertTaskList(2, T(816), QString());
            ResetStage();
        }
    }
    // The clock is set whether or not the restore succeeded.
    setClockNow();
}

void MFUMain::ProfileRecovering()
{
    // Whenever the diver is asked, Flashwright has stopped trying; and a
    // notice naming the backup goes with the file.
    const auto quiet = qScopeGuard([this] { stopTrying(); });
    stopTrying();
    // Refusing recovery deletes the backup.
    if (msgbox::MsgBox(T(818), msgbox::YesNo | msgbox::Exclamation, T(817)) != msgbox::Yes) {
        QFile::remove(BackupPath);
        return;
    }
    // The loop repeats the instructions until a restore succeeds or the diver cancels, which
    // deletes the backup. A failed wake-up or a failed page read shows the instructions again.
    while (!ProfileRestored) {
        stopTrying();
        const QString nl = QStringLiteral("\r\n");
        const QString text = QStringLiteral("1. ") + T(640) + nl + QStringLiteral("2. ") + T(654) + nl
            + QStringLiteral("3. ") + T(804) + nl + T(805) + nl + T(806) + nl + T(807) + nl + nl
            + QStringLiteral("4. ") + T(808) + nl + QStringLiteral("5. ") + T(809) + nl + QStringLiteral("6. ")
            + T(819) + nl;
        if (msgbox::MsgBox(text, msgbox::OKCancel | msgbox::Information, T(817)) != msgbox::OK) {
            ProfileRestored = true;
            QFile::remove(BackupPath);
            break;
        }
        sys::setProcessPriority(0, sys::RealTime);
        trying_ = true;
        refreshNotice();
        ProfileRestored = false;
        LinkAbort = false;
        LinkError = false;
        if (!WakeUp(*MSComm1)) {
            sys::setProcessPriority(0, sys::Normal);
            continue;
        }
        QString id = DeviceIdText;
        if (!Functions::MatchModel(id)) {
            InsertTaskList(2, T(783) + QLatin1Char(' ') + QString::fromLatin1(FwModelName) + QLatin1Char('!'), QString());
            UpdateFailed = true;
            ResetStage();
            return;
        }
        // A read failure asks again. An empty ring deletes the file; any other outcome leaves the
        // file and ends the recovery.
        if (!GetBackupProfile()) {
            if (LastBackup == Backup::ReadFailed) {
                sys::setProcessPriority(0, sys::Normal);
                continue;
            }
            // Only an empty kept ring is worth nothing; another device's file
            // or one that can't be read stays for the diver.
            if (LastBackup == Backup::EmptyRing)
                QFile::remove(BackupPath);
            ProfileRestored = true;
            break;
        }
        RestoreProfile();
    }
    stopTrying();
    EndSession(*MSComm1);
}

void MFUMain::UpdateDatabase()
{
    const QString six = ProfileStore::SixDigits(DeviceSerial);
    const QString code = Report::Code(FwModelId, DeviceSerial, OldVersionText, FwRevision, FwVersion);
    // The report address is appended to ReportUrl only when it is sent. The look-up asks for
    // "<model>_<six digits>.log".
    ReportUrl = FwResources::LoadResString(102) + code + QStringLiteral("&email=");
    LookupPending = true;
    LookupUrl = FwResources::LoadResString(103) + QString::number(FwModelId) + QLatin1Char('_') + six
        + QStringLiteral(".log");
    pbar->start(LookupUrl);
}

void MFUMain::lookupFailed()
{
    if (!LookupPending)
        return;
    // A failed look-up is restarted up to five times, then it stays pending with no report.
    if (RetryCount < 5) {
        ++RetryCount;
        pbar->start(LookupUrl);
    }
}

void MFUMain::lookupDone(const QByteArray& bytes)
{
    if (!LookupPending)
        return;
    LookupPending = false;
    const QString registered = Report::RegisteredAddress(bytes);
    // The diver is asked when no address is registered, or when it differs from OwnerEMail
    // ignoring case.
    reportAsks_ = registered.isEmpty() || registered.toUpper() != OwnerEMail.toUpper();
    reportHeld_ = true;
    // The look-up can answer while the update still ends its exchange with
    // the device: the diver is asked once the update is over, never in the
    // middle of a wait of the link.
    if (!updating_)
        sendHeldReport();
}

void MFUMain::sendHeldReport()
{
    if (!reportHeld_)
        return;
    // The held flag is cleared first, so the report goes at most once per look-up. It is sent
    // whatever the question's answer.
    reportHeld_ = false;
    if (reportAsks_) {
        // Asked, Flashwright is not talking to the device.
        stopTrying();
        SubmitFrm question(this);
        question.exec();
    }
    SendData();
}

void MFUMain::SendData()
{
    LookupPending = false;
    // Resetting the retry count and pending flag stops a late look-up failure or answer from
    // starting another round.
    RetryCount = 0;
    // The address goes as one query value, so "&" or "+" in it arrive as typed.
    pbar1->start(ReportUrl + http::encodeQueryValue(OwnerEMail));
}

QString MFUMain::MyStrConv(const QByteArray& bytes)
{
    return Functions::MyStrConv(bytes);
}

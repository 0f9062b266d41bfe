// Start-up of Keelbook, the values remembered in the registry, the update
// schedule and the help pages.
#include "shell/MDI_MainFrm.h"

#include "common/ShellExFunctions.h"
#include "common/base/Global_Functions_Schedule.h"
#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/cURL.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "platform/basic/Basic.h"
#include "platform/dialogs/ModalForms.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/system/DropRule.h"
#include "platform/system/PasteRule.h"
#include "platform/system/System.h"
#include "platform/system/WheelRule.h"
#include "shell/KindlerOptFrm.h"
#include "shell/ShellState.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

using Global_Functions::GetText;

namespace {

const QString& keelbookKey()
{
    return Global_Functions::KeelbookKey;
}

// The writer names the key with a closing backslash; both are the same key.
QString writeKey()
{
    return Global_Functions::KeelbookKey + QStringLiteral("\\");
}

// The remembered value, or its default, which is then written.
QString rememberedValue(const QString& name, const QString& defaultText, bool* wasPresent = nullptr)
{
    const QString text = Global_Functions::GetRegString(Global_Functions::HKEY_LOCAL_MACHINE, keelbookKey(), name);
    const bool present = text != Global_Functions::NotFound;
    if (wasPresent)
        *wasPresent = present;
    if (present)
        return text;
    Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE, writeKey(), name, Global_Functions::REG_SZ,
                                  defaultText);
    return defaultText;
}

// The number at the start of a remembered text, rounded; 0 without one.
int32_t leadingNumber(const QString& text)
{
    try {
        return basic::CLng(basic::Val(text));
    } catch (const std::exception&) {
        return 0;
    }
}

// The stored schedule: day number "|" schedule code. A value without the "|"
// (edited by hand) counts as missing, like a value never written.
bool readSchedule()
{
    const QString text =
        Global_Functions::GetRegString(Global_Functions::HKEY_LOCAL_MACHINE, keelbookKey(), QStringLiteral("Kindler"));
    if (text == Global_Functions::NotFound || !text.contains(QLatin1Char('|')))
        return false;
    const int bar = text.indexOf(QLatin1Char('|'));
    LastUpdateDay = leadingNumber(text.left(bar));
    try {
        UpdateSchedule = basic::CInt(basic::Val(text.mid(bar + 1)));
    } catch (const std::exception&) {
        UpdateSchedule = 0;
    }
    return true;
}

void writeSchedule()
{
    Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE, writeKey(), QStringLiteral("Kindler"),
                                  Global_Functions::REG_SZ,
                                  QString::number(Global_Functions::GetDayNumber()) + QStringLiteral("|") +
                                      QString::number(UpdateSchedule));
}

// The first start puts the sample log that ships beside the program into the
// diver's Logs folder, as an installer would: owner-only, and never over a
// file of that name. The copy is made whole under another name first, so a
// failed copy leaves nothing behind.
void installSampleLog(const QString& target)
{
    const QString sample = QDir(paths::programFolder()).filePath(QFileInfo(target).fileName());
    if (QFileInfo::exists(target) || !QFileInfo(sample).isFile())
        return;
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    if (QFile::copy(sample, part) &&
        QFile::setPermissions(part, QFileDevice::ReadOwner | QFileDevice::WriteOwner) && paths::syncFile(part)) {
        // A hard link fails where the name is taken, where a rename would
        // replace; a rename is the way left on a file system without links.
        const QByteArray from = QFile::encodeName(part);
        const QByteArray to = QFile::encodeName(target);
        if (::link(from.constData(), to.constData()) != 0 && errno != EEXIST && !QFileInfo::exists(target))
            std::rename(from.constData(), to.constData());
    }
    QFile::remove(part);
    paths::syncFolderOf(target);
}

} // namespace

void MDI_MainFrm::MDIForm_Initialize()
{
    ScrambleKey = StringResources::LoadResString(9999);
    DbPassword = StringResources::LoadResString(10000);
    Global_Functions::OpenLanguageDB();
}

void MDI_MainFrm::MDIForm_Load()
{
    sys::installWheelRule();
    sys::installPasteRule();
    sys::installDropRule();
    // Kindler asks by the title Keelbook passes it, from the first moment
    // on; a request closes the program as its Exit does. The diver can't
    // reach Exit while a window waits for an answer (the transfer window
    // holding dives read but not saved, or any question), and neither can a
    // request: it is answered busy, and nothing is closed under the window.
    // So is one read while a command runs the event loop before any window
    // of its own shows (the transfer window testing the port, the import
    // merging a log), or while a mouse button is held (a drag runs its own
    // event loop until the release): its Exit would close the log, and the
    // views, under the command or the control, which goes on once Exit
    // returns. (An open pop-up is no such loop: Exit closes it and keeps
    // what it shows, as it keeps what any box shows.)
    closeListener_ = std::make_unique<sys::CloseListener>(ApplicationTitle, [this] { mnuExit_Click(); }, [this] {
        return QApplication::activeModalWidget() != nullptr || QGuiApplication::mouseButtons() != Qt::NoButton
            || commandsRunning_ > 0;
    });
    GraphMode = 2;
    QCoreApplication::processEvents();
    createTrayIcon();

    AboutShowing = false;
    ShownFormID = 0;
    DiveListOrder = QStringLiteral("LIFETIMEDIVENO ASC");
    CurrentView = 0;
    CurrentDive.CurrentModelID = -1;

    HelpFilePath = QDir(paths::helpFolder()).filePath(QStringLiteral("index.html"));
    if (!Global_Functions::FileExists(HelpFilePath)) {
        if (msgbox::MsgBox(GetText(151), msgbox::YesNo | msgbox::Exclamation, GetText(605)) != msgbox::Yes)
            sys::endProgram(0);
    }

    DiveListSql = QStringLiteral("Select * from DIVEDATA ORDER by ") + DiveListOrder;
    LogOpen = false;
    LogLoaded = false;
    GetLastUser();

    bool offerNewLog = false;
    if (QFileInfo(LogPath).isFile()) {
        LogOpenFailed = false;
        LoadDatabase();
        if (!LogOpenFailed && LogLoaded) {
            runCommand([] { MDI_Module::RenumberLTDN(); });
            MDI_Module::ReloadDiveList();
            MDI_Module::DisableDiveTools();
            SetNavSelected(QStringLiteral("Personal"), true);
            MDI_Module::EnableNavigation();
        } else if (msgbox::MsgBox(GetText(LogRefusalSaid ? 9126 : 359), msgbox::YesNo | msgbox::Critical,
                                  GetText(444)) == msgbox::Yes) {
            OpenDiveLog();
        } else {
            offerNewLog = true;
        }
    } else if (msgbox::MsgBox(GetText(154), msgbox::YesNo | msgbox::Exclamation, GetText(444)) == msgbox::Yes) {
        OpenDiveLog();
    } else {
        offerNewLog = true;
    }
    if (offerNewLog) {
        if (msgbox::MsgBox(GetText(230), msgbox::YesNo | msgbox::Information, GetText(166)) != msgbox::Yes)
            sys::endProgram(0);
        CreateNewDiveLog();
    }

    if (!LogLoaded) {
        msgbox::MsgBox(GetText(480), msgbox::OKOnly | msgbox::Information, ApplicationTitle);
        sys::endProgram(0);
    }

    setCaptions();
    GetLastKindler();
}

void MDI_MainFrm::GetLastUser()
{
    LastSerialNo = leadingNumber(rememberedValue(QStringLiteral("LastSN"), QStringLiteral("0")));

    bool present = false;
    const QString lastDive = rememberedValue(QStringLiteral("LastDID"), QStringLiteral("0"), &present);
    LastDiveID = leadingNumber(lastDive);
    if (present)
        CurrentDiveID = LastDiveID;

    const QString defaultLog =
        QDir(paths::logsFolder()).filePath(QStringLiteral("Sample Diver ") + ProgramVersion + QStringLiteral(".kbk"));
    bool remembered = false;
    const QString lastLog = rememberedValue(QStringLiteral("LastDiveLog"), defaultLog, &remembered);
    if (!remembered)
        installSampleLog(defaultLog);
    LastModel = rememberedValue(QStringLiteral("LastModel"), QStringLiteral("QX1"));
    LastModelData = rememberedValue(QStringLiteral("LastModelData"), QStringLiteral("QX1"));
    LastLocation = rememberedValue(QStringLiteral("LastLocation"), QStringLiteral("0"));
    LastDiveSite = rememberedValue(QStringLiteral("LastDiveSite"), QStringLiteral("0"));
    LastPhotoPath = rememberedValue(QStringLiteral("LastPhotoPath"), paths::programFolder());
    DiveEditorTab = static_cast<uint8_t>(leadingNumber(rememberedValue(QStringLiteral("DiveT1"), QStringLiteral("1"))));
    rememberedValue(QStringLiteral("DiveT3"), QStringLiteral("1"));
    LogPath = lastLog;
}

// --- Update schedule ---

QStringList MDI_MainFrm::kindlerArguments(const QString& mode)
{
    return {
        QStringLiteral("KCI101beta"),
        ProgramVersion + QStringLiteral(".beta.0.1"),
        mode,
        QString::number(1000 * int(LanguageIndex) + 4000),
        QStringLiteral("0"),
        QString(ApplicationTitle).replace(QLatin1Char(' '), QLatin1Char('+')),
    };
}

bool MDI_MainFrm::startKindler(const QString& mode)
{
    return sys::startProgram(QDir(paths::programFolder()).filePath(QStringLiteral("kindler")),
                             kindlerArguments(mode));
}

void MDI_MainFrm::GetLastKindler()
{
    if (!readSchedule()) {
        // First start: the diver picks a schedule; no check follows this time.
        UpdateSchedule = 0;
        KindlerOptFrm dialog(this);
        ModalForms::Exec(dialog);
        writeSchedule();
        LastUpdateDay = Global_Functions::GetDayNumber();
        return;
    }
    if (UpdateSchedule == 0 || !Global_Functions::IsUpdateDue())
        return;
    const int answer = msgbox::MsgBox(GetText(774), msgbox::YesNo | msgbox::Exclamation, ApplicationTitle);
    writeSchedule();
    if (answer != msgbox::Yes) {
        LastUpdateDay = Global_Functions::GetDayNumber();
        return;
    }
    startKindler(QStringLiteral("0"));
}

void MDI_MainFrm::mnuKindler_Click()
{
    // Whether it started is not the command's concern.
    ShellExFunctions::ShellExecuteFile(QDir(paths::programFolder()).filePath(QStringLiteral("kindler")), 3,
                                       kindlerArguments(QStringLiteral("1")).join(u' '), QString(),
                                       QStringLiteral("open"), nullptr);
}

void MDI_MainFrm::mnuSchedule_Click()
{
    if (!readSchedule())
        UpdateSchedule = 0;
    {
        KindlerOptFrm dialog(this);
        ModalForms::Exec(dialog);
    }
    writeSchedule();
}

// --- Help pages ---

// Opened in the browser; where the desktop has none, or the page is gone, the
// diver is told so rather than left with a click that does nothing.
void MDI_MainFrm::mnuContent_Click()
{
    cURL().fOpen(this, HelpFilePath);
}

void MDI_MainFrm::mnuTech_Click()
{
    cURL().fOpen(this, QDir(paths::helpFolder()).filePath(QStringLiteral("support.html")));
}

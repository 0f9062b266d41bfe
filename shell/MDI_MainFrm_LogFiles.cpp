// Log files: opening and checking a log, a new log from the template with its
// owner, backup and restore copies, and the shut-down that closes the log.
#include "shell/MDI_MainFrm.h"

#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "logdb/DBUpdate.h"
#include "logdb/MDI_Module.h"
#include "platform/basic/Basic.h"
#include "platform/dao/Dao.h"
#include "platform/dao/FileFaults.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "shell/ShellState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Global_Functions::GetText;

namespace {

const QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Copies a whole file, replacing the target only once the copy is complete
// and on the disk, so neither a failed copy nor a crash or power cut leaves a
// half-written log or backup behind.
bool copyWholeFile(const QString& source, const QString& target)
{
    const QString part = target + QStringLiteral(".part");
    QFile::remove(part);
    // A file another program left with rows in its WAL file, or with a write
    // unfinished, is copied as the engine reads it; any other byte for byte.
    if (QFileInfo::exists(source + QStringLiteral("-wal")) || QFileInfo::exists(source + QStringLiteral("-journal"))) {
        try {
            dao::Database::copyWhole(source, part);
        } catch (const dao::DaoError&) {
            return false;
        }
    } else if (!QFile::copy(source, part)) {
        return false;
    }
    QFile::setPermissions(part, OwnerOnly);
    if (!paths::syncFile(part)) {
        QFile::remove(part);
        return false;
    }
    // A journal or WAL file another program left beside the file replaced
    // belongs to that file, but the engine would play it back onto the copy
    // at its next open: it goes, and is known gone, before the copy takes
    // the name.
    if (!dao::Database::removeJournalsOf(target)) {
        QFile::remove(part);
        return false;
    }
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(target).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    paths::syncFolderOf(target);
    return true;
}

// Whether two spellings of a path name one file: symbolic links, "." and ".."
// and relative parts are resolved where the files exist.
bool sameFile(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QFileInfo fa(a);
    const QFileInfo fb(b);
    if (fa.exists() && fb.exists())
        return fa.canonicalFilePath() == fb.canonicalFilePath();
    return QDir::cleanPath(fa.absoluteFilePath()) == QDir::cleanPath(fb.absoluteFilePath());
}

// A copy may replace a plain file only: a folder, a link, a device or a pipe
// under the target's name is never overwritten or written through. A name
// that can't be looked at is left to the copy, which then fails.
bool isFreeOrPlainFile(const QString& target)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(target).constData(), &st) != 0)
        return true;
    return S_ISREG(st.st_mode);
}

bool isPlainFile(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Every file named after a log must fit a file name's 255 bytes. The longest
// is the temporary copy of a backup: the name, "_yyyymmddhhmm.bak" and ".part";
// the log's journal (".kbk-journal") and the unfinished new log with its
// journal (".", ".kbk.new-journal") are shorter.
constexpr int MaxLogNameBytes = 255 - int(sizeof("_yyyymmddhhmm.bak.part") - 1);

// Where a new log is built until its owner is stored: hidden, and never
// listed as a log.
QString unfinishedLogPath(const QString& folder, const QString& name)
{
    return QDir(folder).filePath(QStringLiteral(".") + name + QStringLiteral(".kbk.new"));
}

void removeWithJournal(const QString& path)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

enum class MadeFile { Made, NameTooLong, FolderNotWritable };

// Makes an empty owner-only file, telling a name the file system refuses
// apart from a folder that can't be written.
MadeFile makePrivateFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return MadeFile::Made;
    }
    return errno == ENAMETOOLONG ? MadeFile::NameTooLong : MadeFile::FolderNotWritable;
}

// Gives a closed file its final name unless that name was taken meanwhile.
bool renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the no-replace rename.
    struct stat st {};
    return ::lstat(b.constData(), &st) != 0 && errno == ENOENT && std::rename(a.constData(), b.constData()) == 0;
}

// The message that names why a log can't be used, for the engine's causes
// that the diver can do something about; 0 for the others.
int refusalText(const dao::DaoError& error)
{
    if (dao::isDiskFull(error))
        return Global_Functions::kDiskFullText;
    if (dao::isMovedFile(error))
        return Global_Functions::kLogMovedText;
    switch (error.cause()) {
    case dao::DaoError::Cause::Damaged: return 9122;
    case dao::DaoError::Cause::ReadOnly: return 9123;
    case dao::DaoError::Cause::InUse: return 9124;
    case dao::DaoError::Cause::IoError: return 9500;
    default: return 0;
    }
}

// Whether the effective user may do what mode asks of path (access() would
// answer for the real user).
bool mayAccess(const QString& path, int mode)
{
    return ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), mode, AT_EACCESS) == 0;
}

// How long a log held by another Keelbook is waited for: its start-up
// writes in short transactions.
constexpr int InUseWaitMs = 2000;

// Why a log just opened can't be used and written, before anything is
// written to it; 0 when it can. The tables the open and the start-up write
// are checked, with their indexes and the schema; the samples, the bulk of a
// big log, are only read there and are met when a dive's profile is read.
// Why the log's file or folder keeps it from being written; 0 when neither does.
int accessRefusal(const QString& path)
{
    if (!mayAccess(path, W_OK))
        return 9123;
    // The journal is made beside the log at its first change.
    if (!mayAccess(QFileInfo(path).absolutePath(), W_OK | X_OK))
        return 9125;
    return 0;
}

int writeRefusal(dao::Database& db, const QString& path)
{
    // Asked again: the file or its folder may have changed since the open.
    if (const int why = accessRefusal(path))
        return why;
    try {
        db.probeWrite(InUseWaitMs);
        QStringList tables = {QStringLiteral("sqlite_master")};
        {
            auto rs = db.openRecordset(QStringLiteral("Select name from sqlite_master where type = 'table'"),
                                       dao::RecordsetType::Snapshot);
            for (; !rs->eof(); rs->moveNext()) {
                const QString name = rs->value(0).toString();
                if (name.compare(QLatin1String("DIVEDETAILS"), Qt::CaseInsensitive) != 0)
                    tables << name;
            }
        }
        for (const QString& table : tables) {
            if (!db.quickCheck(table).isEmpty())
                return 9122;
        }
    } catch (const dao::DaoError& error) {
        if (const int why = refusalText(error))
            return why;
        throw;
    }
    return 0;
}

// A log another SQLite tool left in WAL mode is taken over only whole, and
// only once it is known to be a log of this program: the rows of its -wal
// file go into the log, and the log keeps the rollback journal from now on,
// so that every write is synced in full and a backup copy of the file alone
// misses nothing. Another program's file is refused before this, exactly as
// it was found. Then the open-time steps bring the log up to date.
bool takeOverAndUpdate(dao::Database& db)
{
    db.useRollbackJournal(InUseWaitMs);
    return DBUpdate::OpenLogSteps(db);
}

void writeLastDiveLog()
{
    Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE,
                                  Global_Functions::KeelbookKey + QStringLiteral("\\"), QStringLiteral("LastDiveLog"),
                                  Global_Functions::REG_SZ, LogPath);
}

} // namespace

void MDI_MainFrm::closeLogDatabase()
{
    // Nothing of the closed log's dives, lists or views is left for the next.
    resetLogState();
    LogOpen = false;
}

void MDI_MainFrm::settleLogFault()
{
    const int said = Global_Functions::TakeFaultSaid();
    const bool moved = LogOpen && LogDatabase && dao::hasMoved(*LogDatabase);
    // A table another program dropped while the log was open, said by its
    // name where a step met it: the log is closed, as the open would refuse
    // it.
    const bool lacking = !moved && LogOpen && LogDatabase && said == Global_Functions::kLogLacksTableText;
    if (moved || lacking) {
        if (moved && said != Global_Functions::kLogMovedText)
            msgbox::MsgBox(GetText(Global_Functions::kLogMovedText), msgbox::OKOnly | msgbox::Critical, GetText(280));
        // The file the views were read from is gone from its name, or lacks
        // what they are kept in: nothing of them is saved, and no question
        // about their edits is asked.
        NewDivePending = false;
        PendingDiveID = -1;
        DiveFormState = 0;
        for (int view = 1; view <= View::Count; ++view)
            sys::attempt([&] { CloseForm(view); });
        ShownFormID = -1;
        closeLogDatabase();
        CurrentView = 255;
        CurrentDiveID = -1;
        sys::attempt([this] {
            MDI_Module::DisableDiveTools();
            for (const char* key : {"FirstDive", "PrevDive", "NextDive", "LastDive", "LTD", "Sort"})
                SetToolEnabled(QString::fromLatin1(key), false);
            SetToolValue(QStringLiteral("LTD"), QString());
            // No dive is shown, so none is named below the views either.
            MDI_Module::HideStatusBar();
            markShownView();
        });
        return;
    }
    if (said == Global_Functions::kLogChangedText && LogOpen && LogDatabase && LogDatabase->isOpen())
        sys::attempt([] { MDI_Module::ReloadDiveList(false); });
}

void MDI_MainFrm::LoadDatabase()
{
    if (!QFileInfo(LogPath).isFile()) {
        msgbox::MsgBox(GetText(174), msgbox::OKOnly | msgbox::Critical, GetText(280));
        sys::endProgram(0);
    }

    if (LogOpen) {
        if (ShownFormID > 0)
            runCommand([this] {
                // Nothing of this log may stay open over the next: a dive
                // editor that refused a value closes all the same, its edits
                // and an unsaved new dive dropped.
                if (!MDI_Module::LeaveForm(CurrentView)) {
                    MDI_Module::DropDiveEdits();
                    CloseForm(View::Dive);
                }
            });
        closeLogDatabase();
        CurrentView = 255;
        CurrentDiveID = -1;
        // A search applied to the old log means nothing in the next one.
        DiveListSql = QStringLiteral("Select * from DIVEDATA ORDER by ") + DiveListOrder;
        runCommand([this] {
            MDI_Module::DisableDiveTools();
            SetToolValue(QStringLiteral("LTD"), QString());
            SetNavSelected(QStringLiteral("Personal"), false);
        });
    }

    LogRefusalSaid = false;
    const auto refuse = [this](int text) {
        msgbox::MsgBox(GetText(text), msgbox::OKOnly | msgbox::Critical, GetText(280));
        LogRefusalSaid = true;
        LogLoaded = false;
    };
    // Opening may itself write: the engine rolls back a write another tool
    // left unfinished, or rebuilds the index of its WAL file. A log that
    // can't be written is refused before, and left exactly as it is.
    if (const int why = accessRefusal(LogPath)) {
        refuse(why);
        return;
    }
    try {
        LogDatabase = dao::Database::open(LogPath, false, false, QStringLiteral(";PWD=") + DbPassword);
    } catch (const dao::DaoError& error) {
        LogDatabase.reset();
        LogOpenFailed = true;
        LogLoaded = false;
        if (const int why = refusalText(error)) {
            refuse(why);
            return;
        }
        msgbox::MsgBox(GetText(157) + QStringLiteral(" (") + QString::number(error.number()) + QStringLiteral(")"),
                       msgbox::OKOnly | msgbox::Critical, GetText(280));
        // A file that is no database at all is rightly called no log next.
        LogRefusalSaid = error.cause() != dao::DaoError::Cause::NotADatabase;
        return;
    }
    LogLoaded = true;
    LogOpen = true;

    // Nothing is written to a log before it is known that it can be written
    // and that what the open and the start-up write is sound.
    int why = 0;
    try {
        why = writeRefusal(*LogDatabase, LogPath);
    } catch (const std::exception&) {
        why = -1;   // not a log this program can read: the callers ask
    }
    if (why != 0) {
        if (why > 0)
            refuse(why);
        LogLoaded = false;
        closeLogDatabase();
        return;
    }

    bool ready = false;
    try {
        // A base number the log can't be numbered from refuses it before
        // the open-time steps write to it.
        if (!IsValidDiveData()) {
            ready = false;
        } else if (const QString missing = DBUpdate::MissingTable(*LogDatabase); !missing.isEmpty()) {
            // No step makes it again: opened, the log would fail in one
            // view after another, or take writes that belong with the rows
            // that went.
            msgbox::MsgBox(GetText(9428).arg(missing), msgbox::OKOnly | msgbox::Critical, GetText(280));
            LogRefusalSaid = true;
        } else if (!MDI_Module::BaseLTDNFits(*LogDatabase)) {
            LogRefusalSaid = true;
        } else if (takeOverAndUpdate(*LogDatabase)) {
            SqlText = QStringLiteral("Select MIN(LIFETIMEDIVENO) as MINLTDN from DIVEDATA ;");
            WorkRs = LogDatabase->openRecordset(SqlText);
            if (WorkRs->eof()) {
                BaseLTDNSaved = 1;
                BaseLTDN = 1;
            } else {
                const dao::Variant least = WorkRs->value(QStringLiteral("minLTDN"));
                // Text or bytes another program left in every dive's number
                // give no base, as no number does: the dives are numbered
                // from 1 once, and from then on hold numbers.
                if (!least.isNumber()) {
                    BaseLTDNSaved = 1;
                    BaseLTDN = 1;
                    MDI_Module::RenumberLTDN();
                    BaseLTDN = BaseLTDNSaved;
                } else {
                    BaseLTDN = basic::CLng(least.toDouble());
                    BaseLTDNSaved = BaseLTDN;
                }
            }
            ready = true;
        }
    } catch (const dao::DaoError& error) {
        // The checks found the file sound and writable; what fails now was
        // met since (another program took the log, the disk failed), or
        // another program still holds the log in WAL mode.
        if (const int reason = refusalText(error))
            refuse(reason);
        ready = false;
    } catch (const std::exception&) {
        ready = false;
    }
    if (!ready) {
        // Not a log of this program, or it could not be brought up to date:
        // the callers ask the diver what to do.
        LogLoaded = false;
        closeLogDatabase();
    }
}

bool MDI_MainFrm::IsValidDiveData()
{
    SqlText = QStringLiteral("Select COUNT(MODELNAME) as TOTALDC from DC_PROPERTIES Where MODELID in (6865) ;");
    dao::RecordsetPtr rs = LogDatabase->openRecordset(SqlText);
    if (rs->eof())
        return false;
    const dao::Variant total = rs->value(QStringLiteral("TOTALDC"));
    return !total.isNull() && total.toDouble() > 0;
}

void MDI_MainFrm::OpenDiveLog()
{
    LogLoaded = false;
    dialogs::FileRequest request;
    request.folder = paths::logsFolder();
    request.filter = QStringLiteral("Dive Log files (*.kbk)");
    request.mustExist = true;
    const QString chosen = dialogs::openFile(this, request);
    if (chosen.isEmpty())
        return;
    if (!QFileInfo(chosen).isFile()) {
        // The name typed names no file: nothing to open, nothing closed.
        msgbox::MsgBox(GetText(174), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }
    int view = -1;
    if (!leaveViewForAnotherLog(view))
        return;
    LogPath = chosen;

    LogOpenFailed = false;
    sys::attempt([this] { LoadDatabase(); });
    // The query view starts afresh with the next log. It goes only once the
    // load has left the visible view: its unload clears the registration of
    // the shown view, and the load would then leave nothing, unsaved.
    sys::attempt([this] { CloseForm(View::Queries); });

    if (LogOpenFailed || !LogLoaded) {
        // Once the load has said what is wrong, the question names no cause.
        if (msgbox::MsgBox(GetText(LogRefusalSaid ? 9126 : 359), msgbox::YesNo | msgbox::Critical, GetText(444)) !=
            msgbox::Yes) {
            sys::attempt([this] { closeLogDatabase(); });
            sys::endProgram(0);
        }
        OpenDiveLog();
        return;
    }
    sys::attempt([] { writeLastDiveLog(); });
    sys::attempt([] { MDI_Module::ReloadDiveList(); });
    sys::attempt([this] { SetNavSelected(QStringLiteral("Personal"), true); });
    sys::attempt([] { MDI_Module::EnableNavigation(); });
}

void MDI_MainFrm::CreateNewDiveLog()
{
    const QString name = msgbox::InputBox(GetText(263), GetText(166), QString());
    if (name.isEmpty())
        return;
    if (!Global_Functions::IsPlainLogName(name)) {
        msgbox::MsgBox(GetText(9101), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return;
    }
    if (QFile::encodeName(name).size() > MaxLogNameBytes) {
        msgbox::MsgBox(GetText(9140), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return;
    }
    const QString folder = paths::logsFolder();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".kbk"));
    if (Global_Functions::FileExists(path) || QFileInfo::exists(path) || QFileInfo(path).isSymLink()) {
        msgbox::MsgBox(GetText(213), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return;
    }

    int view = -1;
    if (!leaveViewForAnotherLog(view))
        return;
    // Until the open log is given up for the new one, a failure leaves the
    // diver where they were.
    auto back = qScopeGuard([this, &view] {
        if (view > 0)
            runCommand([view] { MDI_Module::ReturnToForm(view); });
    });

    // The log is built under another name and takes its own only once its
    // owner is stored, so a program ended half-way never leaves a log without
    // an owner under the diver's name. What such an end left is made again.
    const QString unfinished = unfinishedLogPath(folder, name);
    removeWithJournal(unfinished);
    switch (makePrivateFile(unfinished)) {
    case MadeFile::Made:
        break;
    case MadeFile::NameTooLong:
        msgbox::MsgBox(GetText(9140), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return;
    case MadeFile::FolderNotWritable:
        msgbox::MsgBox(GetText(9141) + QStringLiteral("\n") + QDir::toNativeSeparators(folder),
                       msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }
    const QString tpl = QDir(paths::tplFolder()).filePath(QStringLiteral("Kbk.tpl"));
    if (Global_Functions::ScrambleFile(tpl, unfinished, ScrambleKey) == 0) {
        QFile::remove(unfinished);
        msgbox::MsgBox(GetText(282), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return;
    }
    QFile::setPermissions(unfinished, OwnerOnly);

    back.dismiss();
    const QString previous = LogPath;
    LogPath = unfinished;
    LogOpenFailed = false;
    LoadDatabase();
    if (!LogLoaded || LogOpenFailed) {
        // The previous log is closed by now; the registry still names it.
        sys::attempt([this] { closeLogDatabase(); });
        removeWithJournal(unfinished);
        LogPath = previous;
        return;
    }

    OwnerName.clear();
    while (OwnerName.isEmpty())
        OwnerName = msgbox::InputBox(GetText(279), GetText(105), QString());
    CreateNewUser();

    // SQLite names a journal after the path it opened: a log renamed while
    // open could be left with a journal under the wrong name by a crash.
    sys::attempt([this] { closeLogDatabase(); });
    // Journals a log of this name left when it was deleted without them
    // would be played back onto the new one.
    if (!QFileInfo::exists(path))
        dao::Database::removeJournalsOf(path);
    if (!renameWithoutReplacing(unfinished, path)) {
        // Another program took the name since it was checked.
        removeWithJournal(unfinished);
        LogPath = previous;
        LogLoaded = false;
        msgbox::MsgBox(GetText(213), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return;
    }
    paths::syncFolderOf(path);
    LogPath = path;
    LogOpenFailed = false;
    LoadDatabase();
    if (!LogLoaded || LogOpenFailed)
        return;
    writeLastDiveLog();

    sys::attempt([this] { CloseForm(View::Queries); });
    sys::attempt([] { MDI_Module::ReloadDiveList(); });
    sys::attempt([this] { SetNavSelected(QStringLiteral("Personal"), true); });
    sys::attempt([] { MDI_Module::EnableNavigation(); });
}

void MDI_MainFrm::CreateNewUser()
{
    try {
        dao::RecordsetPtr UserRs = LogDatabase->openTable(QStringLiteral("USERINFO"));
        UserRs->addNew();
        UserRs->setValue(QStringLiteral("NAME"), OwnerName);
        UserRs->setValue(QStringLiteral("USERTYPE"), 1);
        for (const char* column : {"ADDRESS1", "ADDRESS2", "CITY", "STATE", "ZIPCODE", "COUNTRY", "HOME", "EMAIL",
                                   "CONTACTNAME", "CONTACTPHONE", "PHYSICIAN", "MEDPHONE", "INSURANCE", "POLICY",
                                   "BLOODTYPE", "ALLERGIES"})
            UserRs->setValue(QString::fromLatin1(column), QStringLiteral(" "));
        UserRs->update();
    } catch (const std::exception&) {
        msgbox::MsgBox(QStringLiteral("Could not add new diver Dive Log."), msgbox::OKOnly | msgbox::Critical,
                       GetText(280));
    }
}

void MDI_MainFrm::BackUpDiveLog()
{
    if (msgbox::MsgBox(GetText(229), msgbox::YesNo | msgbox::Information, GetText(127)) == msgbox::Yes) {
        const QString file = QFileInfo(LogPath).fileName();
        dialogs::FileRequest request;
        request.title = QStringLiteral("Save As");
        request.folder = paths::backupFolder();
        request.filter = QStringLiteral("Backup Log Files (*.bak)");
        request.mustExist = false;
        request.fileName = file.left(qMax(0, int(file.size()) - 4)) + QStringLiteral("_") +
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddhhmm")) +
                           QStringLiteral(".bak");
        for (;;) {
            const QString target = dialogs::saveFile(this, request);
            if (target.isEmpty())
                break;
            if (!isFreeOrPlainFile(target)) {
                msgbox::MsgBox(GetText(9143), msgbox::OKOnly | msgbox::Exclamation, GetText(127));
                continue;
            }
            // The diver counts on this copy when the log is lost: a copy that
            // failed is said, though shut-down goes on.
            if (!copyWholeFile(LogPath, target))
                msgbox::MsgBox(GetText(9142), msgbox::OKOnly | msgbox::Critical, GetText(127));
            break;
        }
    }
    removeTrayIcon();
}

bool MDI_MainFrm::leaveViewForAnotherLog(int& view)
{
    view = -1;
    if (!LogOpen || ShownFormID <= 0)
        return true;
    const int shown = CurrentView;
    bool left = false;
    runCommand([&left] { left = MDI_Module::LeaveForm(CurrentView); });
    if (left)
        view = shown;
    return left;
}

void MDI_MainFrm::RestoreDiveLog()
{
    dialogs::FileRequest source;
    source.title = QStringLiteral("Restore Dive Log from a backup file");
    source.folder = paths::backupFolder();
    source.filter = QStringLiteral("Backup Log Files (*.bak)");
    source.mustExist = true;
    const QString from = dialogs::openFile(this, source);
    if (from.isEmpty())
        return;

    dialogs::FileRequest target;
    target.title = QStringLiteral("Save As");
    target.folder = paths::logsFolder();
    target.filter = QStringLiteral("Log Files (*.kbk)");
    target.mustExist = false;
    // The open log is refused before anything else is said about the name;
    // any other log of that name is replaced.
    target.confirmOverwrite = false;
    QString to;
    for (;;) {
        to = dialogs::saveFile(this, target);
        if (to.isEmpty())
            return;
        // The open log is never overwritten, whatever spelling names it.
        if (LogOpen && sameFile(to, LogPath)) {
            msgbox::MsgBox(LogPath + QStringLiteral(" is currently in use. Please, choose a different file name."),
                           msgbox::OKOnly | msgbox::Critical, GetText(605));
            continue;
        }
        if (!isFreeOrPlainFile(to)) {
            msgbox::MsgBox(GetText(9143), msgbox::OKOnly | msgbox::Exclamation, GetText(496));
            continue;
        }
        break;
    }
    // A folder or a pipe chosen as the source would copy nothing or never end.
    if (!isPlainFile(from) || !copyWholeFile(from, to)) {
        msgbox::MsgBox(GetText(162), msgbox::OKOnly | msgbox::Critical, GetText(496));
        return;
    }
    msgbox::MsgBox(GetText(617) + QStringLiteral(": ") + to, msgbox::OKOnly | msgbox::Information, GetText(496));
}

void MDI_MainFrm::mnuExit_Click()
{
    // A close request whose asker has given up (Kindler cancelled, or its
    // wait ran out) ends nothing: the update it was for won't start.
    const auto withdrawn = [this] { return closeListener_ && closeListener_->requestWithdrawn(); };
    if (withdrawn())
        return;
    // A value refused in a box keeps the diver on it, as every other command
    // does: ending here would leave a pending new dive in the log unasked.
    bool left = true;
    const int view = CurrentView;
    runCommand([&left] { left = MDI_Module::LeaveForm(CurrentView); });
    if (!left)
        return;
    // Given up while the diver answered the view's question: the answer is
    // kept and the diver is back on the view.
    if (withdrawn()) {
        runCommand([view] { MDI_Module::ReturnToForm(view); });
        return;
    }

    // Without an open log (a new log that failed to load) there is no last
    // dive to remember and nothing to back up.
    const bool logWasOpen = LogOpen && LogDatabase;
    if (logWasOpen) {
        sys::attempt([this] {
            SqlText = QStringLiteral("Select * from DIVEDATA ORDER BY LIFETIMEDIVENO ASC;");
            WorkRs = LogDatabase->openRecordset(SqlText);
            if (WorkRs->eof()) {
                LastDiveID = 0;
            } else {
                WorkRs->moveLast();
                const dao::Variant id = WorkRs->value(QStringLiteral("DIVEID"));
                LastDiveID = id.isNull() ? 0 : basic::CLng(id.toDouble());
            }
            Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE,
                                          Global_Functions::KeelbookKey + QStringLiteral("\\"),
                                          QStringLiteral("LastDID"), Global_Functions::REG_SZ,
                                          QString::number(LastDiveID));
        });
    }

    sys::attempt([this] { closeLogDatabase(); });
    if (logWasOpen)
        sys::attempt([this] { BackUpDiveLog(); });
    sys::attempt([this] { removeTrayIcon(); });
    sys::endProgram(0);
}

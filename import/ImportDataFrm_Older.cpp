// The older-generation import: the divers of an older log, and one diver's
// dives, owner, cards and buddies into a log of the Logs folder.
#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Scrambler.h"
#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "import/ImportDataFrm.h"
#include "import/OlderLogReader.h"
#include "logdb/DBUpdate.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"
#include "ui_ImportDataFrm.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

using Global_Functions::GetText;

namespace {

// The models of the older generation whose dives come over.
const QString kCountedModels =
    QStringLiteral("(UNITCODE = 6580 or UNITCODE = 6577 or UNITCODE = 6578 or UNITCODE = 6585 "
                   "or UNITCODE = 6590 or UNITCODE = 6669 or UNITCODE = 6674 "
                   "or UNITCODE = 6675 or UNITCODE = 6676 or UNITCODE = 6680)");

// The sixteen text columns of a person besides the name.
const char* const kPersonTexts[] = {"ADDRESS1",  "ADDRESS2", "CITY",        "STATE",        "ZIPCODE",   "COUNTRY",
                                    "HOME",      "EMAIL",    "CONTACTNAME", "CONTACTPHONE", "PHYSICIAN", "MEDPHONE",
                                    "INSURANCE", "POLICY",   "BLOODTYPE",   "ALLERGIES"};

// A column of a source row by its name in any letter case; Null when the
// source lacks it (older files differ in their columns).
dao::Variant column(const dao::Recordset& rs, const QString& name)
{
    // Scans the field names case-insensitively and returns the first match: "Date" finds a DATE
    // column.
    for (int i = 0; i < rs.fieldCount(); ++i) {
        if (rs.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return rs.value(i);
    }
    return {};
}

// Never fails: Null and text that doesn't parse give 0, so " 12.5 " gives 12.5 and "abc" gives 0.
// The depth, pressure and temperature comparisons below rely on this.
double number(const dao::Variant& v)
{
    if (v.isNull())
        return 0;
    if (v.isNumber())
        return v.toDouble();
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    return ok ? d : 0;
}

// A source value the dive cannot do without; an empty one stops the import
// with the message armed for it, so no dive is stored with a time, number or
// depth nobody logged.
const dao::Variant& required(const dao::Variant& v)
{
    // Text of only blanks counts as empty too. The DaoError it throws is caught by importDiver,
    // which shows the message held in armed.
    if (v.isNull() || (v.type() == dao::Variant::Type::Text && v.toString().trimmed().isEmpty()))
        throw dao::DaoError(94, QStringLiteral("Invalid use of Null"));
    return v;
}

void removeLogFile(const QString& path)
{
    // Removes the log and each SQLite side file of the same name; a file that isn't there just
    // makes that remove fail.
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(path + QLatin1String(suffix));
}

// ImportRunning is false on every way out of an import.
struct ImportGuard {
    bool& running;
    explicit ImportGuard(bool& r) : running(r) { }
    // Holds a reference to the flag, so every return of ImportMDBtoKBK after the guard is made
    // clears ImportRunning.
    ~ImportGuard() { running = false; }
};

} // namespace

// --- Loading the divers ---

bool ImportDataFrm::loadOlderLog(const QString& path)
{
    // The list is emptied on each load; its panel shows only for the older-log import.
    ui->DiverLbl->setText(GetText(520) + QLatin1Char(':'));
    ui->ListPanel->setVisible(true);
    ui->SmartUI1->clear();

    // work_ keeps the temporary folder, and the copy in it, alive until closeSource resets it.
    work_ = std::make_unique<QTemporaryDir>();
    const QString copy = work_->isValid() ? work_->filePath(QStringLiteral("older.db")) : QString();
    std::unique_ptr<OlderLogReader> reader = makeOlderLogReader();
    // An invalid temporary folder gives no copy path, so the reader is never asked to copy.
    bool read = !copy.isEmpty() && reader->copyTables(path, copy);
    if (read) {
        try {
            ImportDatabase = dao::Database::open(copy);
        } catch (const dao::DaoError&) {
            read = false;
        }
    }
    if (!read) {
        // A reader that stopped after some seconds reports them for the placeholder of text 9374;
        // any other failure gets the general message.
        if (const int seconds = reader->stoppedAfterSeconds(); seconds > 0)
            msgbox::MsgBox(GetText(9374).arg(seconds), msgbox::OKOnly | msgbox::Critical, GetText(280));
        else
            msgbox::MsgBox(GetText(156), msgbox::OKOnly | msgbox::Critical, GetText(280));
        // Returns without unloading: Form_Load ignores the result, so the dialog still opens with
        // an empty list and OK disabled.
        return false;
    }
    // A database of the desktop program that is no log of the earlier
    // generation: the diver is told so, not that an import failed.
    if (!ImportDatabase->tableExists(QStringLiteral("HEADER"))
        || !ImportDatabase->tableExists(QStringLiteral("PERSONS"))) {
        msgbox::MsgBox(GetText(9373), msgbox::OKOnly | msgbox::Critical, GetText(280));
        return false;
    }
    // A source without a DATATYPE column gives every dive data type 1 later, in importDiver.
    HasDataType = ImportDatabase->fieldExists(QStringLiteral("HEADER"), QStringLiteral("DATATYPE"));

    dao::RecordsetPtr persons;
    try {
        persons = ImportDatabase->openRecordset(QStringLiteral("Select * from PERSONS ORDER BY NAME"),
                                                dao::RecordsetType::Snapshot);
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(443), msgbox::OKOnly | msgbox::Critical, GetText(280));
        // Unlike the other failures here, this one unloads the dialog.
        unload();
        return false;
    }
    if (persons->eof()) {
        msgbox::MsgBox(GetText(432), msgbox::OKOnly | msgbox::Critical, GetText(605));
        // With no persons the source copy is released at once.
        closeSource();
        return false;
    }
    try {
        for (; !persons->eof(); persons->moveNext()) {
            const dao::Variant id = column(*persons, QStringLiteral("USERID"));
            // Only persons with at least one undeleted dive of the counted models are offered,
            // since any other person would import nothing.
            const long long dives = ImportDatabase
                                        ->scalar(QStringLiteral("Select COUNT(DIVEID) from HEADER where USERID = ? "
                                                                "and DELETED = 0 and ")
                                                     + kCountedModels,
                                                 {id})
                                        .toLongLongOr(0);
            if (dives > 0) {
                // The entry keeps its person's key, so two divers of one name
                // stay apart.
                ui->SmartUI1->addItem(column(*persons, QStringLiteral("NAME")).toStringOr(QString()),
                                      QVariant::fromValue(id.toLongLong()));
            }
        }
    } catch (const dao::DaoError&) {
        // One failure, one message: the list holds the divers counted so
        // far, and an empty one is not also called a log without dives.
        msgbox::MsgBox(GetText(358), msgbox::OKOnly | msgbox::Critical, GetText(280));
        // Divers counted before the failure stay in the list and can still be imported.
        if (ui->SmartUI1->count() == 0)
            return false;
    }
    // Reached when persons exist but none has a counted dive.
    if (ui->SmartUI1->count() == 0) {
        msgbox::MsgBox(GetText(148) + QStringLiteral("\r\n") + GetText(437), msgbox::OKOnly | msgbox::Critical,
                       GetText(605));
        return false;
    }
    // Selects the first entry with a name. setCurrentIndex alone would not run
    // SmartUI1_ItemChange, because only the activated signal, sent on a user's choice, is
    // connected.
    for (int i = 0; i < ui->SmartUI1->count(); ++i) {
        if (!ui->SmartUI1->itemText(i).isEmpty()) {
            ui->SmartUI1->setCurrentIndex(i);
            SmartUI1_ItemChange(i);
            break;
        }
    }
    return true;
}

void ImportDataFrm::SmartUI1_ItemChange(int index)
{
    // Hides the bar left from a previous diver's import.
    ui->Progress->setVisible(false);
    // An out-of-range index or an entry without a name keeps the previous selection and OK's
    // state.
    if (index < 0 || index >= ui->SmartUI1->count() || ui->SmartUI1->itemText(index).isEmpty())
        return;
    SelUserName = ui->SmartUI1->itemText(index);
    // The person's key that loadOlderLog stored with the entry, narrowed to 32 bits.
    SelUserID = static_cast<int32_t>(ui->SmartUI1->itemData(index).toLongLong());
    ui->OKCmd->setEnabled(true);
}

// --- One diver ---

bool ImportDataFrm::isOpenLog(const QString& path) const
{
    // With no open log, no path can be the open log.
    if (!LogDatabase)
        return false;
    const QFileInfo open(LogDatabase->name());
    const QFileInfo target(path);
    // A missing target is a new log. canonicalFilePath of a missing file is empty, so this check
    // also keeps two empty paths from comparing equal.
    if (!target.exists())
        return false;
    // Compares resolved paths, so a link to the open log or another spelling of its path is still
    // caught.
    return open.canonicalFilePath() == target.canonicalFilePath();
}

void ImportDataFrm::ImportMDBtoKBK()
{
    // Each import starts uncancelled; only a Cancel confirmed during this import stops it.
    cancelled_ = false;
    // The picked diver's name is offered as the log name; an empty answer stops without a message.
    const QString name = msgbox::InputBox(GetText(263), GetText(166), SelUserName);
    if (name.isEmpty())
        return;
    // The name is checked before any path is built from it.
    if (!Global_Functions::IsPlainLogName(name)) {
        msgbox::MsgBox(GetText(9101), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return;
    }
    // For example, "Ann" gives Ann.kbk in the logs folder.
    const QString path = QDir(paths::logsFolder()).filePath(name + QStringLiteral(".kbk"));
    // The log open in the program is never an import target.
    if (isOpenLog(path)) {
        msgbox::MsgBox(GetText(9102), msgbox::OKOnly | msgbox::Exclamation, GetText(605));
        return;
    }
    // From here on, every return leaves ImportRunning false.
    ImportGuard guard(ImportRunning);
    // A broken symbolic link is not taken for a missing log: exists is false for it, but isSymLink
    // is true.
    const bool made = !QFileInfo::exists(path) && !QFileInfo(path).isSymLink();
    // A crash during the import of a new log leaves no log of the diver's
    // name: the log is filled under a working name and renamed once whole.
    const QString work = made ? path + QStringLiteral(".part") : path;
    // An empty NewLogName tells importDiver that the target keeps its path and needs no rename.
    NewLogName.clear();
    if (made) {
        // Leftovers of an interrupted earlier run under the working name are removed first.
        removeLogFile(work);
        const QString tpl = QDir(paths::tplFolder()).filePath(QStringLiteral("Kbk.tpl"));
        // The new log is made from the template by ScrambleFile with ScrambleKey; any result but 1
        // counts as a failure.
        if (Global_Functions::ScrambleFile(tpl, work, ScrambleKey) != 1) {
            msgbox::MsgBox(GetText(282), msgbox::OKOnly | msgbox::Critical, GetText(280));
            return;
        }
        // Readable and writable by the owner only.
        QFile::setPermissions(work, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        NewLogName = path;
    }
    NewLogPath = work;
    ui->OKCmd->setEnabled(false);
    ui->SmartUI1->setEnabled(false);
    // On success importDiver also renames the working log to its final path.
    const bool done = importDiver(name);
    // Closes the target whatever the outcome; after a rename importDiver has already closed and
    // reset it.
    if (NewLogDatabase) {
        sys::attempt([this] { NewLogDatabase->close(); });
        NewLogDatabase.reset();
    }
    ui->SmartUI1->setEnabled(true);
    // OK comes back only while divers remain in the list.
    ui->OKCmd->setEnabled(ui->SmartUI1->count() > 0);
    // A failed or cancelled new log leaves no file. An existing log the diver added to is kept,
    // its transaction uncommitted.
    if (!done && made)
        removeLogFile(work);
    // Afterwards NewLogPath names the final log path, whatever happened.
    NewLogPath = path;
    NewLogName.clear();
}

bool ImportDataFrm::importDiver(const QString& /*name*/)
{
    // armed is the message shown if a DaoError ends the import. Each step below re-arms it, so the
    // message names the last step reached.
    QString armed = GetText(159);
    bool anyRows = false;
    try {
        // A failure to open the log is caught too, and shows the first message.
        NewLogDatabase = dao::Database::open(NewLogPath, false, false, QStringLiteral(";PWD=") + DbPassword);
        dao::Database& target = *NewLogDatabase;
        // A log of that name another tool left in WAL mode is taken over
        // whole, its -wal file's rows in it, before anything is added.
        target.useRollbackJournal(2000);
        // One transaction holds the owner, cards, buddies, dives and renumbering. A return or
        // throw before commit leaves none of it committed.
        dao::Transaction tx(target);
        CreateNewUser();

        armed = GetText(291) + QStringLiteral(" 1.");
        const dao::Variant maxNo = target.scalar(QStringLiteral("Select MAX(LIFETIMEDIVENO) as MAXLTD from DIVEDATA"));
        // Numbers continue after the target's highest: a maximum of 41 gives 42, and an empty log
        // or a maximum of 0 or less starts at 1.
        long long nextLtdn = (maxNo.isNull() || maxNo.toLongLong() <= 0 ? 0 : maxNo.toLongLong()) + 1;

        armed = GetText(291) + QStringLiteral(" 3.");
        auto headers = ImportDatabase->openRecordset(
            QStringLiteral("Select * from HEADER where USERID = ? and DELETED = 0 and ") + kCountedModels
                + QStringLiteral(" order by UNITCODE ASC, UNITID ASC, DIVEID ASC"),
            {SelUserID}, dao::RecordsetType::Snapshot);
        // With no dives the transaction still commits the owner and cards, but no success message
        // is shown and the diver stays in the list.
        anyRows = !headers->eof();
        if (anyRows) {
            // Set only now, so Cancel asks its question only once dives are being copied.
            ImportRunning = true;
            armed = GetText(155);
            // First pass: every buddy name is stored in USERINFO before any dive links to it.
            for (; !headers->eof(); headers->moveNext()) {
                const QString buddy = column(*headers, QStringLiteral("BUDDY")).toStringOr(QString());
                if (!buddy.isEmpty())
                    AddBuddy(buddy);
            }
            // The bar counts every header, including the ones skipped below.
            ui->Progress->setRange(0, int(headers->recordCount()));
            ui->Progress->setValue(0);
            ui->Progress->setVisible(true);
            int counter = 0;
            auto diveRs = target.openTable(QStringLiteral("DIVEDATA"));
            for (headers->moveFirst(); !headers->eof(); headers->moveNext()) {
                // Cancel acts here: the diver answers its question while the
                // dialog yields.
                QCoreApplication::processEvents();
                // Returning inside the try leaves tx uncommitted. ImportMDBtoKBK then deletes a
                // new log, and OkCmd_Click sees cancelled_ and closes the dialog.
                if (cancelled_)
                    return false;
                ui->Progress->setValue(++counter);
                const dao::Recordset& h = *headers;
                const QString date = column(h, QStringLiteral("DIVEDATE")).toStringOr(QString());
                // A header whose date isn't "yyyy/MM/dd" is skipped without a message;
                // "12/31/1999" is one.
                if (!QDate::fromString(date, QStringLiteral("yyyy/MM/dd")).isValid())
                    continue;
                armed = GetText(291) + QStringLiteral(" 5.");
                // To24Hour gets the first five and the last two characters: "09:15 PM" gives
                // "09:15" and "PM".
                const QString rawTime = required(column(h, QStringLiteral("DIVETIME"))).toString();
                const QString time = Global_Functions::To24Hour(rawTime.left(5), rawTime.right(2));
                const dao::Variant unitCode = column(h, QStringLiteral("UNITCODE"));
                const dao::Variant unitId = required(column(h, QStringLiteral("UNITID")));
                const dao::Variant diveNo = required(column(h, QStringLiteral("DIVENO")));
                // A dive the target already has, with the same number, date, time, model code and
                // serial, is left out, so importing the same diver again adds only dives that are
                // new.
                if (target
                        .scalar(QStringLiteral("Select COUNT(*) from DIVEDATA where DIVENO = ? and DIVEDATE = ? "
                                               "and DIVETIME = ? and MODELID = ? and MODELSERNO = ?"),
                                {diveNo, date, time, unitCode, unitId})
                        .toLongLongOr(0)
                    > 0)
                    continue;

                armed = GetText(291) + QStringLiteral(" 6.");
                // Bottom time in minutes, capped at 600: "01:30:20" gives 60 + 30 + 1 = 91.
                int btime = To_Minutes(required(column(h, QStringLiteral("BTIME"))).toString());
                btime = std::min(btime, 600);
                QString stime = column(h, QStringLiteral("STIME")).toStringOr(QString());
                // Dashes in the surface time become zeros: "-1:3-" becomes "01:30".
                stime.replace(QLatin1Char('-'), QLatin1Char('0'));
                dao::Variant vari = column(h, QStringLiteral("VARI"));
                // VARI above 5 is stored as 5; Null stays Null.
                if (!vari.isNull() && number(vari) > 5)
                    vari = 5;
                const uint8_t dataType = HasDataType ? To_DataType(column(h, QStringLiteral("DATATYPE"))) : 1;
                const double spsi = number(column(h, QStringLiteral("SPSI")));
                const double epsi = number(column(h, QStringLiteral("EPSI")));

                // Notes: the file that MEMO names, the whole MEMO when it
                // holds no "*".
                QString memo;
                const QString memoRef = column(h, QStringLiteral("MEMO")).toStringOr(QString());
                // MEMO holds a file path before any "*": "D:\n\d1.txt*3" names D:\n\d1.txt. A MEMO
                // of three characters or fewer gives no notes.
                if (memoRef.size() > 3) {
                    QString notesPath = memoRef.section(QLatin1Char('*'), 0, 0);
                    // A missing notes file is looked for only when LanguageIndex is 1 and the
                    // diver answers yes. The request starts in the source's folder with the
                    // missing file's name.
                    if (!notesPath.isEmpty() && !QFileInfo::exists(notesPath) && LanguageIndex == 1
                        && msgbox::MsgBox(GetText(403), msgbox::YesNo | msgbox::Information, GetText(348))
                            == msgbox::Yes) {
                        dialogs::FileRequest request;
                        request.title = GetText(348);
                        request.folder = SourceFolder;
                        request.filter = QStringLiteral("Text files (*.txt)");
                        request.fileName = QFileInfo(notesPath).fileName();
                        notesPath = dialogs::openFile(this, request);
                    }
                    // A dismissed request gives an empty path, and the dive gets no notes.
                    if (!notesPath.isEmpty() && QFileInfo(notesPath).isFile())
                        memo = ReadNotesFile(notesPath);
                }
                const QString location = column(h, QStringLiteral("LOCATION")).toStringOr(QString());
                dao::Variant locId;
                if (!location.isEmpty()) {
                    try {
                        // To_Location has its own try, so a failure there costs only the dive's
                        // place, not the import.
                        locId = To_Location(location);
                    } catch (const dao::DaoError&) {
                        // The dive comes over without its place.
                        msgbox::MsgBox(GetText(158), msgbox::OKOnly | msgbox::Critical, GetText(280));
                    }
                }

                // The row is built on a table recordset. update returns the new row's key, which
                // the buddy links and samples below use as DIVEID.
                diveRs->addNew();
                diveRs->setValue(QStringLiteral("LIFETIMEDIVENO"), nextLtdn);
                diveRs->setValue(QStringLiteral("DIVEDATE"), date);
                diveRs->setValue(QStringLiteral("DIVENO"), diveNo);
                diveRs->setValue(QStringLiteral("DIVETIME"), time);
                diveRs->setValue(QStringLiteral("BTIME"), btime);
                // BTIME1 is in seconds, with 32760 once the minutes reach 546: 91 gives 5460.
                diveRs->setValue(QStringLiteral("BTIME1"), btime < 546 ? btime * 60 : 32760);
                diveRs->setValue(QStringLiteral("STIME"), stime);
                diveRs->setValue(QStringLiteral("MDEPTH"), column(h, QStringLiteral("MDEPTH")));
                diveRs->setValue(QStringLiteral("TDEPTH"), column(h, QStringLiteral("TDEPTH")));
                diveRs->setValue(QStringLiteral("AVGDEPTH"), 0);
                diveRs->setValue(QStringLiteral("FO2"), column(h, QStringLiteral("FO2")));
                diveRs->setValue(QStringLiteral("CYLINDERSIZE"), 0);
                diveRs->setValue(QStringLiteral("SPSI"), column(h, QStringLiteral("SPSI")));
                diveRs->setValue(QStringLiteral("EPSI"), column(h, QStringLiteral("EPSI")));
                for (const char* c : {"SPSI2", "EPSI2", "SPSI3", "EPSI3", "AIRCONSUMP"})
                    diveRs->setValue(QLatin1String(c), 0);
                diveRs->setValue(QStringLiteral("CUSTDATA5"), 10);
                diveRs->setValue(QStringLiteral("VARI"), vari);
                diveRs->setValue(QStringLiteral("TEMP"), column(h, QStringLiteral("TEMP")));
                // MINIMUM starts as the header temperature; samples may lower it below.
                diveRs->setValue(QStringLiteral("MINIMUM"), column(h, QStringLiteral("TEMP")));
                diveRs->setValue(QStringLiteral("DATATYPE"), dataType);
                diveRs->setValue(QStringLiteral("VIOLATION"), column(h, QStringLiteral("VIOLATION")));
                diveRs->setValue(QStringLiteral("DECOMDIVE"), 0);
                diveRs->setValue(QStringLiteral("MEMO"), memo);
                if (!locId.isNull())
                    diveRs->setValue(QStringLiteral("LOCID"), locId);
                // SITEID 0 and the zeroed tank ids and flags give the new row no site or tanks.
                diveRs->setValue(QStringLiteral("SITEID"), 0);
                for (const char* c : {"TID1", "TID2", "TID3"})
                    diveRs->setValue(QLatin1String(c), 0);
                for (const char* c : {"TANK1ON", "TANK2ON", "TANK3ON"})
                    diveRs->setValue(QLatin1String(c), false);
                // RECVON is set only for model code 6669, and only when either start or end
                // pressure is above 0.
                diveRs->setValue(QStringLiteral("RECVON"), number(unitCode) == 6669 && (spsi > 0 || epsi > 0));

                armed = GetText(291) + QStringLiteral(" 7.");
                diveRs->setValue(QStringLiteral("DELETED"), 0);
                diveRs->setValue(QStringLiteral("GAUGEDIVE"), false);
                // These columns are copied as they are; a column the source lacks gives Null.
                for (const char* c : {"RLOWBATT", "XLOWBATT", "N1", "N2", "N3", "N4", "N5", "N6", "N7", "N8", "N9",
                                      "N10", "OTUD", "OTUS", "SNAPSHOT", "LANGUAGE"})
                    diveRs->setValue(QLatin1String(c), column(h, QLatin1String(c)));
                diveRs->setValue(QStringLiteral("MODELID"), unitCode);
                diveRs->setValue(QStringLiteral("MODELSERNO"), unitId);
                diveRs->setValue(QStringLiteral("FIRMWAREREV"), QStringLiteral("XX"));
                const long long diveId = diveRs->update();

                armed = GetText(291) + QStringLiteral(" 8.");
                const QString buddy = column(h, QStringLiteral("BUDDY")).toStringOr(QString());
                // The links use the USERINFO rows that the first pass stored.
                if (!buddy.isEmpty())
                    UpdateBuddies(diveId, buddy);

                // Samples, and what they change of the dive row.
                double maxDepth = number(column(h, QStringLiteral("MDEPTH")));
                dao::Variant minTemp = column(h, QStringLiteral("TEMP"));
                bool hasSamples = false;
                // Data type 0, from a DATATYPE that is Null, not a number or not 0 or 1, reads no
                // samples.
                if (dataType > 0) {
                    armed = GetText(291) + QStringLiteral(" 4.");
                    auto body = ImportDatabase->openRecordset(
                        QStringLiteral("Select * from BODY where DIVEID = ? ORDER BY PTR"),
                        {column(h, QStringLiteral("DIVEID"))}, dao::RecordsetType::Snapshot);
                    int samples = 0;
                    float depthSum = 0;
                    int decompression = 0;
                    for (; !body->eof(); body->moveNext()) {
                        const dao::Recordset& b = *body;
                        // A sample without a DEPTH ends the whole import through required.
                        const dao::Variant depth = required(column(b, QStringLiteral("DEPTH")));
                        const dao::Variant temp = column(b, QStringLiteral("TEMP"));
                        // SDEPTH is stored times ten; any value above 0 marks the dive as a
                        // decompression dive.
                        const double sdepth = number(column(b, QStringLiteral("SDEPTH"))) * 10;
                        dao::Variant atrm = column(b, QStringLiteral("ATRM"));
                        // ATRM above 12 is stored as 12.
                        if (!atrm.isNull() && number(atrm) > 12)
                            atrm = 12;
                        if (sdepth > 0)
                            decompression = 1;
                        // ORDNO counts from 1 in the order of PTR.
                        target.execute(
                            QStringLiteral("INSERT INTO DIVEDETAILS (DIVEID, ORDNO, SWITCHED, TANKNO, LOSTLINK, DEPTH, "
                                           "BTIME, TLBG, O2BG, VARI, TEMP, NTIME, SDEPTH, VSTATUS, ATRM) "
                                           "VALUES (?, ?, 0, 0, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                            {diveId, samples + 1, depth, column(b, QStringLiteral("BTIME")),
                             column(b, QStringLiteral("TLBG")), column(b, QStringLiteral("O2BG")),
                             column(b, QStringLiteral("VARI")), temp, column(b, QStringLiteral("NTIME")), sdepth,
                             column(b, QStringLiteral("VSTATUS")), atrm});
                        if (number(depth) > maxDepth)
                            maxDepth = number(depth);
                        // The lowest non-Null temperature wins: a header of 20 and samples of 19
                        // and 18 give 18.
                        if (!temp.isNull() && (minTemp.isNull() || number(temp) < number(minTemp)))
                            minTemp = temp;
                        depthSum = static_cast<float>(depthSum + number(depth));
                        ++samples;
                    }
                    if (samples > 0) {
                        hasSamples = true;
                        // The average over all samples: depths 10, 20 and 30 give 20.
                        target.execute(
                            QStringLiteral("UPDATE DIVEDATA SET DECOMDIVE = ?, AVGDEPTH = ? WHERE DIVEID = ?"),
                            {decompression, double(depthSum) / samples, diveId});
                    }
                }
                if (hasSamples) {
                    // Only a dive with samples has its depth and temperatures replaced by the
                    // extremes; maxDepth keeps the header's MDEPTH when that is deeper.
                    target.execute(
                        QStringLiteral("UPDATE DIVEDATA SET MDEPTH = ?, TEMP = ?, MINIMUM = ? WHERE DIVEID = ?"),
                        {maxDepth, minTemp, minTemp, diveId});
                }
                // Numbers advance only for stored dives; the renumbering below replaces them
                // anyway.
                ++nextLtdn;
            }
        }

        // Every dive of the target in date order, each its own number.
        armed = GetText(291) + QStringLiteral(" 1.");
        // Renumbers every dive of the target, old and new, from 1, ordered by date, time, number,
        // model and serial, so imported dives fall into place among earlier ones.
        auto order = target.openRecordset(QStringLiteral("Select DIVEID from DIVEDATA ORDER BY DIVEDATE, DIVETIME, "
                                                         "DIVENO, MODELID, MODELSERNO ASC"),
                                          dao::RecordsetType::Snapshot);
        long long n = 0;
        for (; !order->eof(); order->moveNext())
            target.execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = ? WHERE DIVEID = ?"),
                           {++n, order->value(0)});
        // The recordset is released before the commit.
        order.reset();
        tx.commit();
        if (!NewLogName.isEmpty()) {
            // Committed and synced: the log closes and takes its name, and
            // the name is on the disk before the import says it is done.
            NewLogDatabase->close();
            NewLogDatabase.reset();
            // Journals a log of this name left when it was deleted without
            // them would be played back onto this one.
            if (!QFileInfo::exists(NewLogName))
                dao::Database::removeJournalsOf(NewLogName);
            // If the rename fails after the commit, this returns false, and ImportMDBtoKBK then
            // removes the working file with its committed dives.
            if (!QFile::rename(NewLogPath, NewLogName)) {
                msgbox::MsgBox(GetText(282), msgbox::OKOnly | msgbox::Critical, GetText(280));
                return false;
            }
            paths::syncFolderOf(NewLogName);
            NewLogPath = NewLogName;
            NewLogName.clear();
        }
    } catch (const dao::DaoError&) {
        // Shows the message of the step armed last; the transaction stays uncommitted.
        msgbox::MsgBox(armed, msgbox::OKOnly | msgbox::Critical, GetText(280));
        return false;
    }
    // Cleared before the message boxes, so a Cancel pressed now closes the dialog at once.
    ImportRunning = false;
    if (anyRows) {
        msgbox::MsgBox(GetText(365), msgbox::OKOnly | msgbox::Information, GetText(348));
        // Each log is listed once. Whether LogFiles is empty decides the closing message in
        // OkCmd_Click and Timer1_Timer.
        if (!LogFiles.contains(NewLogPath))
            LogFiles << NewLogPath;
        for (int i = 0; i < ui->SmartUI1->count(); ++i) {
            // The imported diver leaves the list by key, not by name, and the next named entry is
            // selected.
            if (ui->SmartUI1->itemData(i).toLongLong() == SelUserID) {
                ui->SmartUI1->removeItem(i);
                break;
            }
        }
        for (int i = 0; i < ui->SmartUI1->count(); ++i) {
            if (!ui->SmartUI1->itemText(i).isEmpty()) {
                ui->SmartUI1->setCurrentIndex(i);
                SmartUI1_ItemChange(i);
                break;
            }
        }
    }
    return true;
}

// --- Owner, cards and buddies ---

void ImportDataFrm::CreateNewUser()
{
    dao::Database& target = *NewLogDatabase;
    // A log the diver adds to keeps its owner.
    if (target.scalar(QStringLiteral("Select COUNT(*) from USERINFO where USERTYPE = 1")).toLongLongOr(0) == 0) {
        // A log without an owner gets one named after the picked diver, with each person text a
        // single blank.
        auto users = target.openTable(QStringLiteral("USERINFO"));
        users->addNew();
        users->setValue(QStringLiteral("NAME"), SelUserName);
        users->setValue(QStringLiteral("USERTYPE"), 1);
        for (const char* c : kPersonTexts)
            users->setValue(QLatin1String(c), QStringLiteral(" "));
        users->update();
    }
    // A source without cards gives none.
    if (!ImportDatabase->tableExists(QStringLiteral("LICENSES")))
        return;
    // Only the picked diver's cards are read.
    auto cards = ImportDatabase->openRecordset(QStringLiteral("Select * from LICENSES where USERID = ?"), {SelUserID},
                                               dao::RecordsetType::Snapshot);
    if (cards->eof())
        return;
    // The target gets a LICENSES table only when there are cards to put in it.
    if (!target.tableExists(QStringLiteral("LICENSES")))
        DBUpdate::CreateLicenses(target);
    for (; !cards->eof(); cards->moveNext()) {
        // The source's dates read "mm/dd/yyyy".
        const QString when = column(*cards, QStringLiteral("Date")).toStringOr(QString()).left(10);
        // "07/04/2001 10:00" gives "2001/07/04"; an empty date stays Null.
        const dao::Variant dates = when.isEmpty()
            ? dao::Variant()
            : dao::Variant(when.right(4) + QLatin1Char('/') + when.mid(0, 2) + QLatin1Char('/') + when.mid(3, 2));
        const dao::Variant level = column(*cards, QStringLiteral("Level"));
        const dao::Variant agency = column(*cards, QStringLiteral("agency"));
        const dao::Variant instructor = column(*cards, QStringLiteral("instructor"));
        // A card equal in all four values is not added twice; SQLite's IS also matches Null to
        // Null.
        if (target
                .scalar(QStringLiteral("Select COUNT(*) from LICENSES where DATES IS ? and LEVELS IS ? "
                                       "and AGENCY IS ? and INSTRUCTOR IS ?"),
                        {dates, level, agency, instructor})
                .toLongLongOr(0)
            > 0)
            continue;
        // Cards are stored with USERID 0.
        target.execute(QStringLiteral("INSERT INTO LICENSES (USERID, DATES, LEVELS, AGENCY, INSTRUCTOR) "
                                      "VALUES (0, ?, ?, ?, ?)"),
                       {dates, level, agency, instructor});
    }
}

QStringList ImportDataFrm::BuddyNames(const QString& text)
{
    QString t = text;
    // "'s" is removed before the lone quotes; in the other order "Tom's" would become "Toms".
    t.remove(QStringLiteral("'s"), Qt::CaseInsensitive);
    t.remove(QLatin1Char('\''));
    t.replace(QLatin1Char(';'), QLatin1Char(','));
    t.replace(QLatin1Char('|'), QLatin1Char(','));
    t.replace(QLatin1Char(':'), QLatin1Char(','));
    QStringList names;
    // "Tom's; Ann|tom" becomes "Tom, Ann, tom" and gives Tom and Ann, because "tom" repeats Tom in
    // another case.
    for (const QString& part : t.split(QLatin1Char(','))) {
        const QString name = part.trimmed();
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

void ImportDataFrm::AddBuddy(const QString& text)
{
    dao::Database& target = *NewLogDatabase;
    for (const QString& name : BuddyNames(text)) {
        // An exact name match as SQLite's = compares; BuddyNames has already dropped repeats
        // within one text.
        if (target.scalar(QStringLiteral("Select COUNT(*) from USERINFO where NAME = ? and USERTYPE = 4"), {name})
                .toLongLongOr(0)
            > 0)
            continue;
        // Columns by name: the table's order is nothing to rely on.
        QString columns = QStringLiteral("NAME, USERTYPE");
        // The name is bound as a parameter; the sixteen person texts are literal empty strings.
        QString values = QStringLiteral("?, 4");
        for (const char* c : kPersonTexts) {
            columns += QStringLiteral(", ") + QLatin1String(c);
            values += QStringLiteral(", ''");
        }
        target.execute(QStringLiteral("INSERT INTO USERINFO (") + columns + QStringLiteral(") VALUES (") + values
                           + QLatin1Char(')'),
                       {name});
    }
}

void ImportDataFrm::UpdateBuddies(long long diveId, const QString& text)
{
    dao::Database& target = *NewLogDatabase;
    for (const QString& name : BuddyNames(text)) {
        const dao::Variant id =
            target.scalar(QStringLiteral("Select USERID from USERINFO where NAME = ? and USERTYPE = 4"), {name});
        // A name not stored as a buddy, or a key of 0 or less, gets no link.
        if (id.isNull() || id.toLongLong() <= 0)
            continue;
        // A name already linked to this dive is not linked twice.
        if (target.scalar(QStringLiteral("Select COUNT(*) from BUDDIES where DIVEID = ? and BUDDYID = ?"), {diveId, id})
                .toLongLongOr(0)
            > 0)
            continue;
        target.execute(QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (?, ?)"), {diveId, id});
    }
}

dao::Variant ImportDataFrm::To_Location(const QString& name)
{
    dao::Database& target = *NewLogDatabase;
    // Cut to 50 characters before "'s" and quotes are removed, so the stored name can be shorter:
    // "Joe's Reef" becomes "Joe Reef".
    QString place = name.left(50);
    place.remove(QStringLiteral("'s"), Qt::CaseInsensitive);
    place.remove(QLatin1Char('\''));
    const dao::Variant found =
        target.scalar(QStringLiteral("Select LOCID from LOCATIONS where LOCATIONNAME = ?"), {place});
    if (!found.isNull())
        return found;
    // A place not found is added, and its new key is returned.
    target.execute(QStringLiteral("INSERT INTO LOCATIONS (LOCATIONNAME) VALUES (?)"), {place});
    return dao::Variant(target.lastInsertRowId());
}

// --- Conversions ---

int16_t ImportDataFrm::To_Minutes(const QString& text)
{
    // Reads "hh:mm:ss" by position, and any seconds round up by one minute: "00:45:01" gives 46
    // and "00:45:00" gives 45. A part that isn't a number reads 0.
    const int hours = text.left(2).toInt();
    const int minutes = text.mid(3, 2).toInt();
    const int seconds = text.right(2).toInt();
    const int total = hours * 60 + minutes + (seconds > 0 ? 1 : 0);
    // Kept within the range of int16_t.
    return static_cast<int16_t>(std::clamp(total, -32768, 32767));
}

uint8_t ImportDataFrm::To_DataType(const dao::Variant& value)
{
    if (value.isNull() || !value.isNumber())
        return 0;
    // Source 0 becomes 1 and 1 becomes 2; any other number, Null or text gives 0, and importDiver
    // then reads no samples for the dive.
    switch (value.toLongLong()) {
    case 0: return 1;
    case 1: return 2;
    default: return 0;
    }
}

QString ImportDataFrm::ReadNotesFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Bytes are read as Latin-1, one character each.
    const QString text = QString::fromLatin1(file.readAll());
    QString out;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Blanks and tabs before an item are skipped.
        while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
            ++i;
        if (i >= n)
            break;
        QString item;
        // A quoted item takes everything up to the next quote, commas and line ends included.
        // Anything after the closing quote, up to the separator, is dropped: "a, b"x,c gives "a,
        // b" and then "c".
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n && text.at(i) != QLatin1Char('"'))
                item += text.at(i++);
            ++i; // the closing quote
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r')
                   && text.at(i) != QLatin1Char('\n'))
                ++i;
        } else {
            while (i < n && text.at(i) != QLatin1Char(',') && text.at(i) != QLatin1Char('\r')
                   && text.at(i) != QLatin1Char('\n'))
                item += text.at(i++);
            // Only unquoted items are trimmed.
            item = item.trimmed();
        }
        // One separator is consumed: a comma, CR, CR LF or LF, so "a\r\nb" gives "a\r\nb\r\n".
        if (i < n && text.at(i) == QLatin1Char(','))
            ++i;
        else if (i < n && text.at(i) == QLatin1Char('\r')) {
            ++i;
            if (i < n && text.at(i) == QLatin1Char('\n'))
                ++i;
        } else if (i < n && text.at(i) == QLatin1Char('\n'))
            ++i;
        // An empty item, as in "a,,b", still adds an empty line.
        out += item + QStringLiteral("\r\n");
    }
    return out;
}

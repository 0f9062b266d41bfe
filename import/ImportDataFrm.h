#pragma once
// The import dialog: brings dives in from an older log database, from another
// log file or from DAN DL7 files. The shell only shows it, modally, through
// ModalForms; the dialog carries out the whole import. Loading (run by the
// constructor) asks for the file and picks the import by its extension:
//   .mdb  the divers of an older-generation log are listed; OK imports the
//         picked one into a log in Logs/ that the diver names, one diver at
//         a time, each in one transaction on that log (the open log is never
//         touched);
//   .kbk  another log is merged into the open log, from a copy of it, in one
//         transaction (the picked file is only read);
//   .zxu  a DL7 file is read into the open log, one transaction per dive, and
//         the dialog closes.
// A failed or cancelled import leaves no dive half-written and no log but
// its target changed. ImportRunning is false whenever the dialog waits.
#include "platform/dao/Dao.h"

#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace Ui {
class ImportDataFrm;
}

// The picked source while the dialog is open: the copy of an older log's
// tables, or the copy of a log to merge.
inline dao::DatabasePtr ImportDatabase;
// True while an older-generation import copies a diver's dives; Cancel asks
// before it stops one.
inline bool ImportRunning = false;

class ImportDataFrm : public QDialog {
    Q_OBJECT
public:
    explicit ImportDataFrm(QWidget* parent = nullptr);
    ~ImportDataFrm() override;

    // Returns at once when the dialog unloaded itself while loading.
    int exec() override;
    // True once the dialog has unloaded (closed for good).
    bool unloaded() const { return unloaded_; }

    void Form_Load();
    // A diver picked in the list (the entry at that position).
    void SmartUI1_ItemChange(int index);
    void OkCmd_Click();
    void Cancel_Click();
    void Timer1_Timer();
    void CloseCmd_Click();

    void ImportMDBtoKBK();
    void ImportKBKtoKBK();
    void ImportZXUtoKBK(const QString& path);

    // Helpers of the older-generation import, as the dives are copied.
    static int16_t To_Minutes(const QString& text);
    static uint8_t To_DataType(const dao::Variant& value);
    // The parts of a buddy text: "'s" and "'" removed, ";", "|" and ":" read
    // as ",", cut at ",", blanks trimmed, empty parts and repeats dropped.
    static QStringList BuddyNames(const QString& text);
    // A notes file read item by item (comma or line end ends an item, quotes
    // keep commas), each item followed by CR LF.
    static QString ReadNotesFile(const QString& path);

    // State shared by the importers.
    int32_t SelUserID = 0;
    QString SelUserName;
    bool HasDataType = true;
    QString SourceFolder;
    QString SourcePath; // the picked file
    QString NewLogPath;
    // A new log is filled under a working name and takes its own only once
    // the diver's import is in it; empty when the import fills a log that
    // was already there.
    QString NewLogName;
    dao::DatabasePtr NewLogDatabase;
    // The logs made or filled while the dialog is open.
    QStringList LogFiles;
    QTimer Timer1;

    // Controls, for the tests.
    Ui::ImportDataFrm& controls() { return *ui; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    void unload();
    void closeSource();
    bool loadOlderLog(const QString& path);
    // The diver's dives into the named log; false when it failed or was
    // cancelled (all of it rolled back).
    bool importDiver(const QString& name);
    void CreateNewUser();
    void AddBuddy(const QString& text);
    void UpdateBuddies(long long diveId, const QString& text);
    dao::Variant To_Location(const QString& name);
    bool isOpenLog(const QString& path) const;
    // The merge's steps on the open log, in the caller's transaction.
    bool mergeDives(dao::Database& source, dao::Database& log);

    std::unique_ptr<Ui::ImportDataFrm> ui;
    std::unique_ptr<QTemporaryDir> work_; // copies of the sources
    bool unloaded_ = false;
    bool cancelled_ = false;
};

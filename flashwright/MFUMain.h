#pragma once
// Flashwright's window: the instructions page, the task list of an update
// and the Close action. It reads the firmware file at start-up, runs the
// update (wake-up, identification, profile backup, upload, restart,
// verification, profile restore, report) and recovers a profile left in a
// backup when it closes.
#include <QStringList>
#include <QWidget>
#include <memory>

namespace Ui { class MFUMain; }
namespace serial { class Port; }
namespace http { class Download; }
class QSystemTrayIcon;

class MFUMain : public QWidget {
    Q_OBJECT
public:
    // The command text: the arguments joined by blanks.
    explicit MFUMain(const QString& commandText, QWidget* parent = nullptr);
    ~MFUMain() override;

    // Start-up. Ends the program (sys::endProgram) for a bad command line, a
    // missing or bad firmware file, or no cable when the diver gives up.
    void Form_Load();

    void NextCmd_Click();
    void BackCmd_Click() { GoBack(); }
    void CloseCmd_Click();

    // Adds a row and makes it the current one. image: 0 a step under way, 1 a
    // step done, 2 a failure, 3 a warning (the diver still has to act).
    void InsertTaskList(int image, const QString& eventText, const QString& status);
    void SetTaskStatus(const QString& text);
    void LoadInstructions(int modelId);
    void TestInterface();
    void GoBack();
    void ResetStage();

    void GetCode();
    void UpdateFirmware();
    void UploadCode();
    void UploadCode2();
    void VerifyNewCode();
    void WaitForReset(double seconds, int wakeKind);
    bool AreYouReady(int wakeKind);

    bool GetBackupProfile();
    void BackupProfile();
    void RestoreProfile();
    void ProfileRecovering();

    // Starts the look-up of the owner's registered address; its answer leads,
    // once the update has ended, to the e-mail question when needed and to
    // the report (SendData).
    void UpdateDatabase();
    void SendData();
    static QString MyStrConv(const QByteArray& bytes);

    // What GetBackupProfile found.
    enum class Backup { Found, NoFile, Unusable, EmptyRing, OtherDevice, ReadFailed };
    Backup LastBackup = Backup::NoFile;

    // The wait for the device after an upload: a wake-up every
    // RestartWakeSeconds (scaled like every wait of the link), sent again up
    // to RestartWakeCount times. Only a restart that has not answered within
    // RestartPatience seconds is told as a device that does not answer; that
    // one is not scaled, as a restart takes the device its own time however
    // the waits are shortened.
    double RestartWakeSeconds = 5.0;
    int RestartWakeCount = 61;
    double RestartPatience = 30.0;

    bool ProfileRestored = true;
    bool NotVerified = false;
    bool Block2Pending = false;
    bool LookupPending = false;
    int RetryCount = 0;
    QString ReportUrl;
    QString LookupUrl;
    QString RestartLine() const;

    // For tests: the task list as "image|event|status" rows.
    QStringList taskRows() const;
    serial::Port& port() { return *MSComm1; }
    http::Download& lookupDownloader() { return *pbar; }
    http::Download& reportDownloader() { return *pbar1; }
    bool closed() const { return closed_; }
    // True while Next's update runs.
    bool updating() const { return updating_; }

    std::unique_ptr<Ui::MFUMain> ui;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void closeGuarded();
    void finishUpdate();
    void setPercent(int done, int total);
    void trace(const QString& line);
    bool writePointerBlocks();
    bool checkPointerBlocks();
    bool verifyProfilePages();
    void writeRow(const QByteArray& seventeen, int block);
    QByteArray readPage(int block);
    void setClockNow();
    void enableBack();
    void showSilence(bool silent);
    void showNoRestart();
    void refreshNotice();
    void stopTrying();
    void lookupFailed();
    void lookupDone(const QByteArray& bytes);
    // Asks the e-mail question when the look-up called for it, then sends
    // the report the look-up held back.
    void sendHeldReport();

    QString commandText_;
    serial::Port* MSComm1;
    http::Download* pbar;
    http::Download* pbar1;
    QSystemTrayIcon* SysTray = nullptr;
    QString traceText_;
    QString tracePath_;
    bool closed_ = false;
    bool updating_ = false;
    bool backWanted_ = false; // a stage ended during the update: Back is enabled after it
    bool backupKept_ = false; // the backup file holds this device's profiles
    bool noRestart_ = false;  // the wait after an upload gave up: only Close is left
    bool reportHeld_ = false; // the look-up answered during the update: the report waits for its end
    bool reportAsks_ = false; // and the owner is to be asked first
    // The notice line tells what holds now: whether Flashwright is talking
    // to the device, whether the device is silent, whether it is restarting
    // and for how long, and whether the backup is still on disk.
    bool trying_ = false;
    bool silent_ = false;
    bool restartWait_ = false;
    bool restartLate_ = false;
};

#pragma once
// The transfer dialog: reads a dive computer's settings (CommMode 1), writes
// settings to it (2) or downloads its dives (3). The shell sets CommMode (and
// the add-dive dialog or the settings editor ModelName) and shows it modally
// through ModalForms; it returns when the dialog has closed. It ends only
// through Close (the command, Escape or the window's close button), which
// waits for a running step to return, sends the end-of-session command and,
// after a download, renumbers the log.
//
// Start runs the transfer of the mode. A download wakes the device, reads its
// memory and lists its dives, those already in the log disabled; a failed or
// cancelled read ends the download with nothing listed. While a step runs,
// Start and Test interface do nothing.
#include "devicelink/CommLink.h"
#include "devicelink/DiveIndex.h"
#include "devicelink/SettingsLines.h"
#include "devicelink/legacy/LegacyCodec.h"
#include "platform/dao/Dao.h"

#include <QDialog>
#include <QTimer>
#include <array>
#include <memory>
#include <optional>

namespace Ui {
class CommFrm;
}
namespace decoders {
struct DecodedDive;
struct DeviceDive;
}
namespace commandbar {
class ItemOwner;
class MenuBar;
class ToolBar;
class CheckList;
}
class CommStatusLine;

// What the next transfer does: 1 read settings, 2 write settings, 3 download.
inline uint8_t CommMode = 0;
// Set by every dive a download stores; the shell clears it before a download.
inline bool DivesAdded = false;

class CommFrm : public QDialog, public Comm_Functions::LinkHost {
    Q_OBJECT
public:
    explicit CommFrm(QWidget* parent = nullptr);
    ~CommFrm() override;

    // Shows the dialog modally (ModalForms) and returns when it has unloaded.
    static int Show(QWidget* parent = nullptr);

    void Form_Load();
    void Form_QueryUnload() {}
    void mnuStart_Click();
    void Cmd_ItemClick(const QString& key);
    void mnuClose_Click();
    void CloseTimer_Timer();
    void mnuHelp_Click();
    void TestInterface();
    void mnuTestInterface_Click() { TestInterface(); }
    void SetAwakeTimer_Timer();
    void LoadInstructions(int32_t modelId);
    void PutOnTop();
    void UnDoPutOnTop();
    void GetLastKindler() {}
    void OpenDataDB() {}

    // LinkHost
    void ShowStatus(const QString& text, const QColor& color = QColor()) override;
    void ShowProgress(long n, long m) override;
    void SetProgressVisible(bool visible) override;
    void OpenHelpTopic(int topic) override;
    void Watch_SaveSettings() override;
    // Archives the device image, its identity and the dives index in a
    // scrambled file of the Data folder. Reports its own failures (297, 156,
    // 163) and always returns; the working copies (*.dec) go after a
    // complete archive.
    void SaveData() override;

    // Download and dives list.
    void Download();
    void U_LoadDivesList();
    void Watch_AddToDivesList(int offset, int n);
    // A row of the U-layout index entry at `offset` (models 6686 and 6771).
    void U_AddToDivesList(int offset, int n);
    bool IsDiveExisted(int i);
    QString To_DiveMode(int mode) const;
    bool IsValidDive(int sa, int ea) const;
    void DivesList_ItemClick(const QString& key);
    void mnuAllDives_Click();
    void mnuNewDives_Click();
    void mnuUnSelect_Click();
    // Saves the ticked dives of the list, each through the decoder of
    // ModelCode, then archives the image and renumbers the log. Each dive is
    // stored whole or not at all; its status row tells which.
    void mnuSaveDives_Click();
    // The decoders of the save loop: n is the dive's index in Entries. Each
    // stores the dive with LifetimeCounter and writes its result into the
    // status row StatusRowKey.
    void LCWatch_ConvertData(int16_t& n);
    void SELLIX_Watch_ConvertData(int16_t& n);
    void Watch_ConvertData(int16_t& n);
    void FDW_ConvertData(int16_t& n);
    void U_ConvertData(int16_t& n);
    // Decoders whose models come with their own work; they store nothing yet.
    void MASK_ConvertData(int16_t& n);
    // Stores a decoded dive in one transaction and shows its result: 542
    // once committed (DivesAdded set), otherwise the refusal's or the
    // failure's message (281 appending, 302 inserting) under 280 and 543.
    // The dive's row is disabled either way.
    void storeDecodedDive(const decoders::DecodedDive& dive);
    // What a decoder reads of the dialog for the dive at n of Entries.
    decoders::DeviceDive deviceDive(int16_t n) const;
    void Comm_LoadDivesList() {}
    void U_Comm_LoadDivesList() {}
    // Settings read (CommMode 1) and write (2): wakes the device, reads its
    // lines 0 to 10 and stores them as the device's row; in mode 2 then merges
    // the model's pending row into a copy of that row and writes it. Each
    // generation's steps are procedures of their own.
    void ReadDCSettings();
    // Reads lines 0 to 10 into DeviceImage (every failure of a line, a wrong
    // sum included, counts toward its 3 resends) and stores the device's row
    // before anything is said; mode 1 then ends the exchange, shows 588 and
    // closes. A failed read, a serial number below 1 or a refused store ends
    // with 501 (or the store's error) and the close: nothing is written.
    void U_ReadDCSettings();
    // Merges the columns the settings editor stores from the model's pending
    // row into a copy of the device's row, MergedRow; the log is not changed.
    // Without a pending row: its message; a database error: 299. Either way
    // the dialog closes and MergedRow stays empty.
    void UpdateSettings();
    // Builds the lines from MergedRow, writes and verifies them, stores
    // MergedRow in the device's row once every line is confirmed, sets the
    // clock when its SYSTEMCLOCK is not 0, shows 613, sets DeviceSerial and
    // closes. A write that ends early shows 488, 487 or 304 and leaves the
    // device's row as the read stored it.
    void Watch_WriteSettings();
    // The U-layout models' writer of the device's row (lines 5, 7, 9, 10).
    void U_WriteSettings();
    // The device's row as the next write sends it; empty until a merge.
    std::optional<SettingsLines::Row> MergedRow;
    // The last read-back of a written line differed from what was sent.
    bool VerifyMismatch = false;

    // The earlier generations' procedures (devicelink/legacy), which the
    // generation selector never chooses in this build.
    void ShowData(const QByteArray& bytes);
    void ShowKovData(const QByteArray& bytes);
    bool WakeUpRead();
    bool Kov_WakeUpRead();
    bool RUThere();
    void AutoCalibrate();
    bool IsValidData() const;
    void ShowDiveDownloadStatus(long n, long m);
    // The header reads record in Legacy.GoodLines which lines arrived with a
    // good sum; what needs a line that did not arrive does nothing.
    void ReadLog();
    void ReadYear(int line);
    void Decoding();
    void ReadDivesIndex();
    void ReadProfile(int16_t first, int16_t last);
    void LoadDivesList();
    void AddToDivesList(int position, int n);
    void ReadPage(int page);
    void Kov_ReadLog();
    bool Kov_IsNewPDC();
    void Kov_Decoding();
    void Kov_ReadDivesIndex();
    void Kov_ReadProfile(int16_t firstLine, int16_t lastLine);
    void Kov_LoadDivesList();
    void Kov_AddToDivesList(int offset, int n);
    void Kov_Comm_LoadDivesList() {}
    // The settings writers need the device's settings row and header lines
    // 0 and 5; without them nothing is sent.
    void WriteDCSettings();
    void SetDateTime();
    uint8_t wrData(int index) const;
    void Write256Ram(int address, int value);
    void WriteEEP256(int page);
    void WriteClock();
    void WriteEEProm(int) {}
    void Kov_WriteDCSettings();
    void Kov_SetDateTime();
    // The settings decoders: the device's DC_SETTINGS row from the image.
    void SaveSettings();
    void U_SaveSettings();
    // The converters: the dive of entry n, stored whole or not at all.
    void ConvertData(int16_t n, int16_t sa, int16_t ea);
    void Kov_ConvertData(int16_t n, int16_t sa, int16_t ea);
    void otherModelAnswered(const QString& model);
    legacy::LinkFields Legacy;

    Comm_Functions::CommLink& link() { return *link_; }
    Comm_Functions::LinkState& linkState() { return link_->state(); }
    commandbar::MenuBar& menu() { return *menu_; }
    // The commands (Start, TestInterface, SaveDives, SelectOpt, Help, Close).
    commandbar::ToolBar& Cmd() { return *cmd_; }
    // The status line under the dives list, always in view whatever the
    // width of the window and the length of the text: its items "Message"
    // (ShowStatus) and "Progress" (ShowProgress, SetProgressVisible).
    commandbar::ItemOwner& Status();
    commandbar::CheckList& DivesList();
    QTimer SetAwakeTimer;
    QTimer CloseTimer;

    // Form state shared with the save loop and the decoders.
    std::array<DiveIndexEntry, 256> Entries {};
    int32_t ConnectedSerial = 0;
    int LastLine = Comm_Functions::LastLine;
    QString InstructionsTitle;
    dao::RecordsetPtr DiveTableRs;
    // The save loop's lifetime counter and the status row of the dive it saves.
    int32_t LifetimeCounter = 0;
    int16_t StatusRowKey = 0;
    // The archive last written (or attempted).
    QString ArchivePath;
    bool stepRunning() const { return steps_ > 0; }

    void reject() override;          // Esc: the Close command
    void done(int result) override;  // only the close timer unloads

protected:
    // The desktop's close button: the Close command; the window itself stays
    // until the close timer unloads it.
    void closeEvent(QCloseEvent* event) override;

private:
    // Wakes the device by its generation. False when the diver closed the
    // dialog meanwhile or the device did not wake (the dialog then closes,
    // or says so when no model was picked): the transfer stops.
    bool wakeForTransfer();
    // The start of a first- (or second-) generation dives list: its commands
    // shown, rows and entries cleared, and the index walked; an empty walk
    // says so (429) and gives nothing to list.
    std::vector<int> startLegacyList(bool secondGeneration);
    // Counts a running step for as long as it lives, so Close and the timers
    // can wait for it however it returns.
    struct Step {
        explicit Step(CommFrm& f) : frm(f) { ++frm.steps_; }
        ~Step() { --frm.steps_; }
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;
        CommFrm& frm;
    };
    void presetEntries();
    void addStatusRow(const QString& diveKey);
    void removeStatusRow(const QString& diveKey);
    void untickAll();
    void tick(const QString& key);
    void setDiveResult(int text);
    void showSaveCommands(bool visible);
    // Settings transfer steps (CommFrm_Settings.cpp).
    enum class LineRead { Ok, NoReply, BadSum, Cancelled };
    LineRead readSettingsLine(int line, bool retryBadSum);
    bool storeDeviceSettings();
    bool storeMergedRow();
    bool writeSettingsLines(const QByteArray& work, const std::vector<int>& lines);
    void settingsReadFailed();
    // The earlier generations' parts of the dialog's procedures.
    void legacyTestInterface();
    void legacyDownload();
    // Reads, tests and converts one ticked dive; false when the save loop is to stop.
    bool legacySaveDive(int16_t n);
    bool legacyValidDive(int sa, int ea) const;
    // The settings a writer of these generations sends; false when there are none.
    bool legacyWriteValues(legacy::SettingsValues& v);
    // Stores the merged row of a confirmed write as the device now holds it.
    void legacyStoreSent(const QByteArray& line5);
    // One turn of a wait: yields until bytes arrive, Close is given or
    // `seconds` (on the link's time scale) have passed since `from`.
    void legacyPass(double from, double seconds);
    double legacyElapsed(double from) const;
    // A line read of either generation with its resends; true when a reply came.
    bool legacyRequestLine(int line, double timeout);
    void storeLine(int line);
    void legacyDelay(double seconds);

    std::unique_ptr<Ui::CommFrm> ui;
    std::unique_ptr<Comm_Functions::CommLink> link_;
    commandbar::MenuBar* menu_ = nullptr;
    commandbar::ToolBar* cmd_ = nullptr;
    CommStatusLine* status_ = nullptr;
    int steps_ = 0;
    bool closing_ = false;
    bool unloading_ = false;
};

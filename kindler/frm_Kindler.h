#pragma once
// Kindler's wizard window: the release check of one product (Keelbook or
// a dive computer's firmware) started from the caller's command line, the
// list page, the firmware agreement, the download and the hand-over to the
// installer or to Flashwright. Every way out ends the program through
// sys::endProgram; a handler in which the program ended leaves ended() set,
// so tests can wait for it.
#include "kindler/HandOver.h"
#include "platform/system/CloseRequest.h"

#include <QWidget>
#include <memory>
#include <optional>

namespace Ui { class frm_Kindler; }
namespace http { class Download; }
class PopupFrm;
class QEventLoop;
class QSystemTrayIcon;

class frm_Kindler : public QWidget {
    Q_OBJECT
public:
    // The command text: the arguments joined by single blanks.
    explicit frm_Kindler(const QString& commandText, QWidget* parent = nullptr);
    ~frm_Kindler() override;

    // Start-up. Ends the program for an empty or short command line, an
    // unknown product, an offline background start, and a background check
    // whose agreement download fails for good.
    void Form_Load();
    void InitContents();
    static QString ToLanguage(qint32 languageId);
    void ParseRelease(bool parse);

    void cmdNext_Click();
    void cmdEnd_Click();
    void cmdDownload_Click();
    void cmdNote_Click();
    void ReadNextCmd_Click();
    void ReadPrevCmd_Click();
    void AgreeCmd_Click();
    void DisagreeCmd_Click();
    void PrintCmd_Click();

    // The downloader's events.
    void pBar_Progress(qint64 received, qint64 total);
    void pBar_Error();
    void pBar_Complete(const QByteArray& bytes);

    // Wizard state.
    QString ProductCode, InstalledVersion;
    double Mode = 0;
    qint32 LanguageId = 0;
    double Kind = 0;
    QString CallerTitle, OwnerEMail, ProductName;
    QString ReleaseIniUrl, ReadmeUrl, DownloadUrl, DownloadPath, NotesPath;
    qint32 ExpectedBytes = 0;
    QString CurrentUrl;
    qint16 RetryCount = 0;
    QString ReceivedText;
    bool FileDownload = false;
    bool AgreementPending = false;
    bool DownloadDone = false;
    bool DetailsShown = false;
    bool PopupPrepared = false;
    bool NoUpdate = true;

    // Tests: the online test's answer (unset: the system's), the stall
    // time-out of downloads, the whole time a text or a release file may
    // take, how long a caller may take over its Exit.
    static inline std::optional<bool> OnlineOverride;
    static inline int StallMs = 30000;
    static inline int TextDeadlineMs = 120000;
    static inline int FileDeadlineMs = 3600000;
    // What a release file may be at most, whatever its description says.
    static inline qint64 ReleaseLimit = 512LL * 1024 * 1024;
    static inline int CloseWaitMs = 300000;
    static bool online();

    // Tests: the code of a program end met inside a handler; whether the
    // window was closed through its title bar; the list's rows as
    // tab-joined cells; the agreement as received (CR LF line ends); the
    // size cell's colour; why the last release file was refused.
    std::optional<int> ended() const { return ended_; }
    bool closedByTitleBar() const { return closedByTitleBar_; }
    QStringList listRows() const;
    QString agreementText() const { return agreementText_; }
    uint32_t sizeColour() const { return sizeColour_; }
    HandOver::Refusal refusedBecause() const { return refused_; }
    PopupFrm* popup() const { return popup_.get(); }
    bool trayCreated() const { return trayCreated_; }
    http::Download& downloader() { return *downloader_; }

    std::unique_ptr<Ui::frm_Kindler> ui;

protected:
    // The window manager's close acts as Cancel.
    void closeEvent(QCloseEvent* event) override;

private:
    template <class Step> void guarded(Step&& step);
    [[noreturn]] void endKindler(int code = 0);
    void rethrowIfEnded() const;
    void closeThroughTitleBar();
    void startDownload(const QString& url);
    void startBackgroundCheck();
    void descriptionArrived();
    void agreementArrived(const QByteArray& bytes);
    void releaseArrived();
    // Says that the release kept at DownloadPath was not started, and why,
    // naming where it is; then Kindler ends.
    [[noreturn]] void notStarted(const QString& text);
    // Shows that Kindler waits for the caller to close, with Cancel to give
    // up; empty when the diver gave up, else how the caller answered.
    std::optional<sys::CloseRequest::Outcome> waitForCaller(const QString& title);
    void showCallerWait();
    void startFresh();
    void showBar(int percent);
    void showReleaseProgress(qint64 received);
    void showReleaseKept(qint64 size);
    void showFailed();
    // The numbered text that says why the last try of a download failed,
    // or why a release that arrived was not kept.
    int failureText() const;
    int refusalText(HandOver::Refusal refusal) const;
    bool agreementShown() const;
    // The Download action, which "I agree" performs too.
    void downloadRelease();
    void createTray();
    void listMessage(const QString& text);
    void showAgreementFrame();

    QString commandText_;
    http::Download* downloader_;
    std::unique_ptr<PopupFrm> popup_;
    QSystemTrayIcon* SysTray = nullptr;
    bool trayCreated_ = false;
    QEventLoop* agreementWait_ = nullptr;
    QEventLoop* callerWait_ = nullptr;
    std::optional<int> ended_;
    bool closedByTitleBar_ = false;
    QString agreementText_;
    uint32_t sizeColour_ = 0;
    HandOver::Refusal refused_ = HandOver::Refusal::None;
    // The fewest bytes the release described can hold; 0 checks nothing.
    qint64 leastBytes_ = 0;
};

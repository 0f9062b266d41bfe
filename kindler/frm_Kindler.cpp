#include "kindler/frm_Kindler.h"

#include "flashwright/Functions.h"
#include "kindler/HandOver.h"
#include "kindler/KindlerModule.h"
#include "kindler/NotesWindow.h"
#include "kindler/PopupFrm.h"
#include "kindler/PrnFrm.h"
#include "kindler/Resources.h"
#include "kindler/UpdateCheck.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/http/Http.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/printer/Backends.h"
#include "platform/printer/Printer.h"
#include "platform/system/DropRule.h"
#include "platform/system/PasteRule.h"
#include "platform/system/System.h"
#include "platform/system/WheelRule.h"
#include "ui_PopupFrm.h"
#include "ui_PrnFrm.h"
#include "ui_frm_Kindler.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QNetworkInformation>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <vector>

namespace {

QString T(int id)
{
    return KindlerModule::LoadText(id);
}

const QString CrLf = QStringLiteral("\r\n");

QColor toColor(uint32_t bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString downloadsFolder()
{
    return paths::downloadsFolder(QStringLiteral("kindler"));
}

// Widgets show line breaks as LF.
QString shown(QString text)
{
    return text.replace(CrLf, QStringLiteral("\n"));
}

} // namespace

namespace {

// What a column's heading needs in the font this system draws it with.
int headingWidth(const QTreeWidget* list, int column)
{
    const QHeaderView* header = list->header();
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 8;
    return header->fontMetrics().horizontalAdvance(list->headerItem()->text(column)) + margin;
}

// Every page of the list fits its columns this way, whatever it shows in
// them. A column is never narrower than its heading or its texts: the
// no-update message sets a font of its own, headings included, so widths
// made for another font can fall short. Where the columns together are
// wider than the list, they give up the room their heading and texts don't
// need, the product column first, before any column is pushed out of
// sight: in a wide font the release notes column would otherwise start
// past the list's edge. A message runs across every column (its first
// column spanned), so only the columns together need its width: one wider
// than the list widens the last column, and the list scrolls as far as the
// message reaches.
void fitColumns(QTreeWidget* list)
{
    const int columns = list->columnCount();
    if (columns == 0)
        return;
    const int pad = 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12;
    std::vector<int> need(columns);
    for (int c = 0; c < columns; ++c)
        need[c] = headingWidth(list, c);
    // A message is drawn from the row's start and nothing follows it, so it
    // needs what the list's own drawing of it takes (its longest line).
    int across = 0;
    for (int r = 0; r < list->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* row = list->topLevelItem(r);
        if (row->isFirstColumnSpanned()) {
            across = std::max(across, list->sizeHintForIndex(list->model()->index(r, 0)).width());
            continue;
        }
        for (int c = 0; c < columns; ++c) {
            if (!row->text(c).isEmpty())
                need[c] = std::max(need[c], list->fontMetrics().horizontalAdvance(row->text(c)) + pad);
        }
    }
    int total = 0;
    for (int c = 0; c < columns; ++c) {
        if (list->columnWidth(c) < need[c])
            list->setColumnWidth(c, need[c]);
        total += list->columnWidth(c);
    }
    const int room = list->viewport()->width();
    for (int c = 0; c < columns && total > room; ++c) {
        const int give = std::clamp(list->columnWidth(c) - need[c], 0, total - room);
        list->setColumnWidth(c, list->columnWidth(c) - give);
        total -= give;
    }
    if (across > std::max(total, room))
        list->setColumnWidth(columns - 1, list->columnWidth(columns - 1) + across - std::max(total, room));
}

} // namespace

frm_Kindler::frm_Kindler(const QString& commandText, QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::frm_Kindler>())
    , commandText_(commandText)
    , downloader_(new http::Download(this))
{
    sys::installWheelRule();
    sys::installPasteRule();
    sys::installDropRule();
    ui->setupUi(this);
    // The desktop's own title bar carries the caption, so the diver can move
    // the window and close it from its frame; the drawn one would only
    // repeat it.
    ui->PlaxonForm1->hide();
    PopupAnswer = false;
    downloader_->setStallTimeout(StallMs);

    for (QWidget* w : {static_cast<QWidget*>(ui->lstProduct), static_cast<QWidget*>(ui->lbProgress),
                       static_cast<QWidget*>(ui->pBar), static_cast<QWidget*>(ui->cmdNote),
                       static_cast<QWidget*>(ui->cmdDownload), static_cast<QWidget*>(ui->EUAFrame),
                       static_cast<QWidget*>(ui->DetailsTxt), static_cast<QWidget*>(ui->AgreementTxt),
                       static_cast<QWidget*>(ui->ReadPrevCmd), static_cast<QWidget*>(ui->ReadNextCmd),
                       static_cast<QWidget*>(ui->PrintCmd), static_cast<QWidget*>(ui->AgreeCmd),
                       static_cast<QWidget*>(ui->DisagreeCmd), static_cast<QWidget*>(ui->lbNote),
                       static_cast<QWidget*>(ui->lbNote2)})
        w->hide();
    ui->cmdNote->setEnabled(false);
    ui->cmdDownload->setEnabled(false);
    ui->cmdBack->setEnabled(false);

    auto on = [this](QPushButton* button, void (frm_Kindler::*handler)()) {
        connect(button, &QPushButton::clicked, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(ui->cmdNext, &frm_Kindler::cmdNext_Click);
    on(ui->cmdEnd, &frm_Kindler::cmdEnd_Click);
    on(ui->cmdDownload, &frm_Kindler::cmdDownload_Click);
    on(ui->cmdNote, &frm_Kindler::cmdNote_Click);
    on(ui->ReadNextCmd, &frm_Kindler::ReadNextCmd_Click);
    on(ui->ReadPrevCmd, &frm_Kindler::ReadPrevCmd_Click);
    on(ui->AgreeCmd, &frm_Kindler::AgreeCmd_Click);
    on(ui->DisagreeCmd, &frm_Kindler::DisagreeCmd_Click);
    on(ui->PrintCmd, &frm_Kindler::PrintCmd_Click);
    connect(ui->lstProduct, &QTreeWidget::itemDoubleClicked, this, [this] { guarded([&] { cmdNote_Click(); }); });
    connect(downloader_, &http::Download::progress, this,
            [this](qint64 received, qint64 total) { guarded([&] { pBar_Progress(received, total); }); });
    connect(downloader_, &http::Download::failed, this, [this] { guarded([&] { pBar_Error(); }); });
    connect(downloader_, &http::Download::completed, this,
            [this](const QByteArray& bytes) { guarded([&] { pBar_Complete(bytes); }); });
}

frm_Kindler::~frm_Kindler()
{
    if (SysTray)
        SysTray->hide();
}

template <class Step>
void frm_Kindler::guarded(Step&& step)
{
    if (ended_)
        return;
    try {
        step();
    } catch (const sys::ProgramEnded& end) {
        // Only a test's end comes back here; a real one has exited.
        ended_ = end.code;
        hide();
        if (agreementWait_)
            agreementWait_->quit();
        if (callerWait_)
            callerWait_->quit();
    }
}

void frm_Kindler::rethrowIfEnded() const
{
    if (ended_)
        throw sys::ProgramEnded{*ended_};
}

void frm_Kindler::endKindler(int code)
{
    popup_.reset();
    if (SysTray) {
        SysTray->hide();
        SysTray->deleteLater();
        SysTray = nullptr;
    }
    downloader_->abort();
    hide();
    sys::endProgram(code);
}

void frm_Kindler::closeThroughTitleBar()
{
    closedByTitleBar_ = true;
    hide();
}

void frm_Kindler::closeEvent(QCloseEvent* event)
{
    event->ignore();
    guarded([&] { cmdEnd_Click(); });
}

bool frm_Kindler::online()
{
    if (OnlineOverride)
        return *OnlineOverride;
    // Without a backend there is nothing to ask: the download itself tells.
    if (!QNetworkInformation::instance() && !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
        return true;
    const QNetworkInformation* info = QNetworkInformation::instance();
    return !info || info->reachability() != QNetworkInformation::Reachability::Disconnected;
}

QString frm_Kindler::ToLanguage(qint32 languageId)
{
    return UpdateCheck::ToLanguage(languageId);
}

// --- Start-up ---

void frm_Kindler::Form_Load()
{
    hide();
    const UpdateCheck::Command command = UpdateCheck::parseCommand(commandText_);
    if (!command.usable) {
        sys::endProgram(0);
        return;
    }
    ProductCode = command.ProductCode;
    InstalledVersion = command.InstalledVersion;
    Mode = command.Mode;
    LanguageId = command.LanguageId;
    Kind = command.Kind;
    CallerTitle = command.CallerTitle;
    OwnerEMail = command.OwnerEMail;

    Functions::LanguageIndex = UpdateCheck::languageIndex(LanguageId);
    KindlerModule::OpenLanguageDB();

    // A failure before the check starts is met once more in English.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const bool done = sys::attempt([&] {
            InitContents();
            ui->ReadNextCmd->setToolTip(T(38));
            ui->ReadPrevCmd->setToolTip(T(37));
            if (Mode == 1) {
                if (const QScreen* screen = this->screen())
                    move(screen->availableGeometry().center() - rect().center());
                show();
                return;
            }
            if (online()) {
                ui->pBar->show();
                ui->lbProgress->show();
                RetryCount = 0;
                startBackgroundCheck();
                return;
            }
            ParseRelease(false);
            msgbox::MsgBox(T(6), msgbox::OKOnly | msgbox::Critical, ProductName + T(7));
            endKindler();
        });
        if (done)
            return;
        LanguageId = 5000;
    }
    endKindler();
}

void frm_Kindler::InitContents()
{
    const bool firmware = Kind != 0;
    if (!firmware) {
        DetailsShown = false;
    } else {
        DetailsShown = true;
        ui->ReadNextCmd->show();
        ui->ReadPrevCmd->show();
        ui->ReadPrevCmd->setEnabled(false);
        ui->ReadNextCmd->setEnabled(true);
        ui->PrintCmd->show();
        ui->EUAFrame->setTitle(T(37));
        ReadmeUrl = UpdateCheck::readmeUrl(ProductCode, LanguageId);
    }
    ReleaseIniUrl = UpdateCheck::releaseIniUrl(ProductCode, firmware, LanguageId);
    const int row = UpdateCheck::productRow(ProductCode, firmware);
    if (row == 0) {
        sys::endProgram(0);
        return;
    }
    ProductName = KindlerResources::LoadResString(row + 1000);

    const QString caption = ProductName + QLatin1Char(' ') + T(firmware ? 35 : 1);
    ui->PlaxonForm1->setText(caption);
    setWindowTitle(caption);
    ui->Label1->setText(ProductName);
    ui->Label2->setText(T(26));
    ui->lbNote->setText(T(28));
    ui->lbNote2->setText(T(27));
    ui->PrintCmd->setText(T(36));
    ui->PrintCmd->setToolTip(T(36));
    ui->AgreeCmd->setText(T(39));
    ui->DisagreeCmd->setText(T(40));
    ui->cmdNote->setText(T(19));
    ui->cmdDownload->setText(T(30));
    ui->cmdBack->setText(T(16));
    ui->cmdNext->setText(T(18));
    ui->cmdEnd->setText(T(17));

    ui->lstProduct->clear();
    ui->lstProduct->setColumnCount(5);
    ui->lstProduct->setHeaderLabels({T(3), T(12), T(20), T(21), T(19)});
    const int widths[] = {200, 60, 60, 120, 100};
    for (int c = 0; c < 5; ++c)
        ui->lstProduct->setColumnWidth(c, std::max(widths[c], headingWidth(ui->lstProduct, c)));

    if (!firmware)
        ui->lbWelcome->setText(T(2) + QLatin1Char(' ') + T(25));
    else
        ui->lbWelcome->setText(T(31) + T(45) + ProductName + QStringLiteral(". ") + T(25));
}

void frm_Kindler::showBar(int percent)
{
    // -1: how far is not known, so the bar only shows that work goes on.
    if (percent < 0) {
        ui->pBar->setRange(0, 0);
        return;
    }
    ui->pBar->setRange(0, 100);
    ui->pBar->setValue(std::clamp(percent, 0, 100));
}

void frm_Kindler::showReleaseProgress(qint64 received)
{
    // The bar shows what the percentage cell shows: both count against the
    // description's figure, and know nothing without one.
    showBar(ExpectedBytes > 0 ? int(std::min<qint64>(100, received * 100 / ExpectedBytes)) : -1);
    QTreeWidgetItem* row = ui->lstProduct->topLevelItem(0);
    if (!row)
        return;
    if (received == 0) {
        row->setText(1, QStringLiteral("0"));
        sizeColour_ = HandOver::Red;
        // What an earlier try brought went with it.
        if (ExpectedBytes <= 0 && !row->text(2).isEmpty())
            row->setText(2, HandOver::sizeText(0));
    } else if (ExpectedBytes > 0) {
        row->setText(1, HandOver::percentText(received, ExpectedBytes, row->text(1)));
        sizeColour_ = HandOver::colourFor(row->text(1), sizeColour_);
        row->setText(2, HandOver::sizeText(ExpectedBytes));
    } else {
        // Of no given size: how far it is can't be known, so the cell reads
        // nothing rather than 0, and the size is what has arrived.
        row->setText(1, QString());
        row->setText(2, HandOver::sizeText(received));
    }
    row->setForeground(2, toColor(sizeColour_));
}

void frm_Kindler::showReleaseKept(qint64 size)
{
    // Proven whole and kept: all of it arrived, whatever the description's
    // figure said.
    showBar(100);
    if (QTreeWidgetItem* row = ui->lstProduct->topLevelItem(0)) {
        row->setText(1, QStringLiteral("100"));
        sizeColour_ = HandOver::colourFor(row->text(1), sizeColour_);
        if (ExpectedBytes <= 0)
            row->setText(2, HandOver::sizeText(size));
        row->setForeground(2, toColor(sizeColour_));
    }
    // Only an installer is announced before the wait for Keelbook, which
    // says what comes next in its own words.
    if (Kind == 0)
        ui->lbProgress->setText(T(23));
}

void frm_Kindler::startFresh()
{
    // Each try starts from nothing: what the bar, the cell and the status
    // showed belongs to the try before. The status is in Kindler's words,
    // never the server's.
    if (RetryCount > 0)
        ui->lbProgress->setText(T(65).arg(RetryCount));
    else if (FileDownload)
        ui->lbProgress->setText(T(64).arg(QLocale().toString(0)));
    else
        ui->lbProgress->setText(T(AgreementPending ? 63 : 62));
    if (FileDownload)
        showReleaseProgress(0);
    else
        showBar(-1);
}

void frm_Kindler::showFailed()
{
    // Nothing was kept: the bar and the cell go back to nothing beside the
    // word that the download failed.
    ui->lbProgress->setText(T(10));
    showReleaseProgress(0);
    showBar(0);
}

void frm_Kindler::startDownload(const QString& url)
{
    CurrentUrl = url;
    DownloadDone = false;
    startFresh();
    downloader_->setStallTimeout(StallMs);
    // The release file goes to disk as it arrives, so its size never weighs
    // on memory, up to a cap no release comes near; the description's
    // figure is rounded by its publisher and bounds nothing from above.
    // Every text is small and read in memory.
    if (FileDownload) {
        downloader_->setLimit(ReleaseLimit);
        downloader_->setDeadline(FileDeadlineMs);
        downloader_->setTargetFile(DownloadPath);
    } else {
        downloader_->setLimit(http::Download::TextLimit);
        downloader_->setDeadline(TextDeadlineMs);
        downloader_->setTargetFile(QString());
    }
    downloader_->start(url);
}

void frm_Kindler::startBackgroundCheck()
{
    if (Kind == 1) {
        AgreementPending = true;
        startDownload(ReadmeUrl);
        QEventLoop wait;
        agreementWait_ = &wait;
        if (AgreementPending && !ended_)
            wait.exec();
        agreementWait_ = nullptr;
        rethrowIfEnded();
    } else {
        AgreementPending = false;
    }
    // The retries left are shared with the agreement's download.
    startDownload(ReleaseIniUrl);
}

void frm_Kindler::cmdNext_Click()
{
    ui->cmdNext->setEnabled(false);
    if (!online()) {
        endKindler();
        return;
    }
    ui->pBar->show();
    ui->lbProgress->show();
    RetryCount = 0;
    startDownload(ReleaseIniUrl);
}

// --- Downloads ---

void frm_Kindler::pBar_Progress(qint64 received, qint64 total)
{
    if (!FileDownload) {
        showBar(total > 0 ? int(std::min<qint64>(100, received * 100 / total)) : -1);
        return;
    }
    ui->lbProgress->setText(T(64).arg(QLocale().toString(received / 1024)));
    showReleaseProgress(received);
}

int frm_Kindler::failureText() const
{
    if (!FileDownload)
        return 9;
    switch (downloader_->failure()) {
    case http::Download::Failure::TooLarge:
        // Announced or sent past what any release may be: another try
        // brings the same file.
        return 53;
    case http::Download::Failure::FileError:
        return 56;
    case http::Download::Failure::Packed:
        return 70;
    default:
        // Broken off, stalled, too slow, an error page: the server or the
        // way to it may do better later.
        return 9;
    }
}

void frm_Kindler::pBar_Error()
{
    if (RetryCount < 5) {
        ++RetryCount;
        startDownload(CurrentUrl);
        return;
    }
    if (!FileDownload) {
        ui->pBar->hide();
        ui->lbProgress->hide();
        ParseRelease(false);
    } else {
        showFailed();
    }
    const int text = failureText();
    msgbox::MsgBox(text == 53 ? T(53).arg(QLocale().toString(ReleaseLimit / (1024 * 1024))) : T(text),
                   msgbox::OKOnly | msgbox::Critical, T(10));
    const bool agreement = AgreementPending;
    AgreementPending = false;
    if (agreementWait_)
        agreementWait_->quit();
    // A background check that failed for good has nothing left to do and
    // nobody to end it.
    if (Mode != 1 && (agreement || !FileDownload))
        endKindler();
}

void frm_Kindler::pBar_Complete(const QByteArray& bytes)
{
    DownloadDone = true;
    if (AgreementPending) {
        agreementArrived(bytes);
        return;
    }
    if (FileDownload) {
        releaseArrived();
        return;
    }
    ReceivedText = UpdateCheck::decodeDescription(bytes);
    // The check has its answer: the list page stands without a bar.
    ui->pBar->hide();
    ui->lbProgress->hide();
    descriptionArrived();
}

void frm_Kindler::agreementArrived(const QByteArray& bytes)
{
    AgreementPending = false;
    if (agreementWait_)
        agreementWait_->quit();
    agreementText_ = Functions::MyStrConv(bytes).replace(QStringLiteral("\r\n\r\n"), CrLf);
    ui->AgreementTxt->setPlainText(shown(agreementText_));
    ReceivedText.clear();
    showAgreementFrame();
}

bool frm_Kindler::agreementShown() const
{
    return !ui->AgreeCmd->isHidden();
}

void frm_Kindler::showAgreementFrame()
{
    ui->EUAFrame->show();
    ui->AgreeCmd->show();
    ui->DisagreeCmd->show();
    ui->cmdBack->hide();
    ui->cmdNext->hide();
    ui->cmdEnd->hide();
    // Only the agreement's own buttons answer it: the list page's Download
    // would pass it by, and the notes are the frame's other page.
    ui->cmdDownload->hide();
    ui->cmdDownload->setEnabled(false);
    ui->cmdNote->hide();
    ui->pBar->hide();
    ui->lbProgress->hide();
}

void frm_Kindler::descriptionArrived()
{
    ParseRelease(true);
    if (Mode != 0 && Mode != 1) {
        // Without a question: a newer release shows the list page, anything
        // else ends here.
        if (NoUpdate) {
            endKindler();
            return;
        }
        show();
        return;
    }
    if (Mode == 0 && !PopupPrepared && !PopupAnswer) {
        endKindler();
        return;
    }
    if (!PopupPrepared)
        return;
    if (PopupAnswer) {
        NoUpdate = false;
    } else {
        NoUpdate = true;
        popup_->ui->OkCmd->setEnabled(false);
    }
    popup_->exec();
    rethrowIfEnded();
    if (!NoUpdate && PopupAnswer) {
        popup_.reset();
        show();
        return;
    }
    endKindler();
}

void frm_Kindler::createTray()
{
    if (SysTray || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    SysTray = new QSystemTrayIcon(windowIcon(), this);
    SysTray->setToolTip(ProductName + QLatin1Char(' ') + T(Kind != 0 ? 35 : 1));
    SysTray->show();
    trayCreated_ = true;
}

void frm_Kindler::listMessage(const QString& text)
{
    ui->lstProduct->clear();
    auto* row = new QTreeWidgetItem(ui->lstProduct);
    row->setText(0, shown(text));
    row->setFirstColumnSpanned(true);
}

QStringList frm_Kindler::listRows() const
{
    QStringList rows;
    for (int i = 0; i < ui->lstProduct->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ui->lstProduct->topLevelItem(i);
        QStringList cells;
        for (int c = 0; c < ui->lstProduct->columnCount(); ++c)
            cells << row->text(c);
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        rows << cells.join(QLatin1Char('\t'));
    }
    return rows;
}

void frm_Kindler::ParseRelease(bool parse)
{
    const bool firmware = Kind != 0;
    ui->cmdNext->setEnabled(false);
    ui->lbWelcome->hide();
    UpdateCheck::Release release;
    if (parse)
        release = UpdateCheck::parseRelease(ReceivedText);
    QString popupTitle, popupText;
    if (!parse || !release.usable) {
        listMessage(T(14));
    } else if (UpdateCheck::isNewer(InstalledVersion, release.version())) {
        ui->lbNote->show();
        ui->lbNote2->show();
        NoUpdate = false;
        ui->lstProduct->clear();
        auto* row = new QTreeWidgetItem(ui->lstProduct);
        row->setText(0, ProductName);
        row->setToolTip(0, ProductName);
        row->setText(1, InstalledVersion);
        row->setText(2, release.version());
        row->setText(3, release.date());
        row->setText(4, T(29));
        if (const qint64 bytes = UpdateCheck::expectedBytes(release); bytes >= 0)
            ExpectedBytes = qint32(std::clamp<qint64>(bytes, 0, std::numeric_limits<qint32>::max()));
        leastBytes_ = UpdateCheck::leastBytes(release, firmware);
        const QString folder = downloadsFolder();
        NotesPath = UpdateCheck::notesPath(folder, ProductName, release.version());
        DownloadUrl = UpdateCheck::downloadUrl(ProductCode, release, firmware);
        DownloadPath = UpdateCheck::downloadPath(folder, ProductName, release.version(), firmware);
        const QString notes = UpdateCheck::releaseNotes(release, firmware);
        HandOver::writeWhole(NotesPath, notes.toUtf8());
        if (firmware) {
            ui->DetailsTxt->setPlainText(shown(notes));
            ui->DetailsTxt->show();
        }
        ui->cmdNote->setEnabled(true);
        ui->cmdDownload->setEnabled(!agreementShown());
        if (Mode == 0) {
            createTray();
            const UpdateCheck::Question q = UpdateCheck::newerReleaseQuestion(LanguageId, firmware, ProductName);
            popupTitle = q.title;
            popupText = q.text;
            PopupPrepared = true;
            PopupAnswer = true;
        }
    } else {
        NoUpdate = true;
        QFont font(QStringLiteral("Courier New"));
        font.setPointSize(8);
        font.setBold(true);
        ui->lstProduct->setFont(font);
        listMessage(QLatin1Char(' ') + T(11) + CrLf + QLatin1Char(' ') + T(12) + QStringLiteral(": ") + InstalledVersion
                    + CrLf);
        if (Mode != 1) {
            createTray();
            if (!firmware) {
                PopupPrepared = false;
                PopupAnswer = false;
                return;
            }
            popupTitle = T(35);
            popupText = T(11);
            PopupPrepared = true;
            PopupAnswer = false;
        }
    }

    ui->lstProduct->show();
    layout()->activate();
    fitColumns(ui->lstProduct);
    ui->cmdEnd->setText(QStringLiteral("&") + T(15));
    if (!agreementShown()) {
        ui->cmdNote->show();
        ui->cmdDownload->show();
    }
    if (PopupPrepared) {
        if (!popup_)
            popup_ = std::make_unique<PopupFrm>(this);
        popup_->setTitle(popupTitle);
        popup_->ui->Lbl->setText(shown(popupText));
        popup_->ui->OkCmd->setText(T(18));
        popup_->ui->CancelCmd->setText(T(NoUpdate ? 46 : 17));
    }
}

// --- Download and hand-over ---

void frm_Kindler::cmdDownload_Click()
{
    // While the agreement shows, only "I agree" leads to the download.
    if (agreementShown())
        return;
    downloadRelease();
}

void frm_Kindler::downloadRelease()
{
    // A file that can't be made (a version too long for a file name) would
    // fail only once the whole release has arrived, and on every try.
    if (QString why; !HandOver::canCreate(DownloadPath, &why)) {
        msgbox::MsgBox(T(50) + QStringLiteral("\n\n") + why, msgbox::OKOnly | msgbox::Critical, T(10));
        return;
    }
    QTreeWidget* list = ui->lstProduct;
    list->clear();
    list->setColumnCount(3);
    list->setHeaderLabels({T(3), T(4), T(5)});
    const int widths[] = {150, 100, 80};
    for (int c = 0; c < 3; ++c)
        list->setColumnWidth(c, std::max(widths[c], headingWidth(list, c)));
    // The percentage is written with all its digits: the column holds them
    // rather than cutting them off.
    list->setColumnWidth(1, std::max(list->columnWidth(1),
                                     list->fontMetrics().horizontalAdvance(QStringLiteral("99.6666666666667"))
                                         + 2 * list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 12));
    sizeColour_ = HandOver::Red;
    auto* row = new QTreeWidgetItem(list);
    row->setIcon(0, ui->cmdDownload->icon());
    row->setText(0, ProductName);
    row->setToolTip(0, ProductName);
    row->setText(1, QStringLiteral("0"));
    row->setForeground(2, toColor(sizeColour_));
    FileDownload = true;
    RetryCount = 0;
    ui->pBar->show();
    ui->lbProgress->show();
    startDownload(DownloadUrl);
    ui->cmdDownload->setEnabled(false);
    // Agreed once: a second click would only start the download over.
    ui->AgreeCmd->setEnabled(false);
}

int frm_Kindler::refusalText(HandOver::Refusal refusal) const
{
    const bool firmware = Kind != 0;
    switch (refusal) {
    case HandOver::Refusal::Unproven:
        // Another try can't tell where a release of no given size ends.
        return 51;
    case HandOver::Refusal::Empty:
        return firmware ? 52 : 54;
    case HandOver::Refusal::NotWholeRecords:
        return 52;
    case HandOver::Refusal::Shorter:
        return 57;
    case HandOver::Refusal::NotTrusted:
        return 55;
    case HandOver::Refusal::NotWritten:
    case HandOver::Refusal::NotReadBack:
    case HandOver::Refusal::NotExecutable:
        return 56;
    case HandOver::Refusal::LengthMismatch:
    case HandOver::Refusal::None:
        break;
    }
    return 9;
}

void frm_Kindler::releaseArrived()
{
    const bool firmware = Kind != 0;
    // Nothing is closed or started unless the file is whole, came from where
    // it should and is kept as received.
    refused_ = HandOver::keepRelease(*downloader_, DownloadPath, firmware, leastBytes_);
    if (refused_ == HandOver::Refusal::NotExecutable) {
        // Kept whole, in a folder that lets no program run (a disk mounted
        // so): no try would start it, so Keelbook is not asked to close.
        showReleaseKept(downloader_->received());
        notStarted(T(69));
        return;
    }
    if (refused_ != HandOver::Refusal::None) {
        showFailed();
        msgbox::MsgBox(T(refusalText(refused_)), msgbox::OKOnly | msgbox::Critical, T(10));
        return;
    }
    showReleaseKept(downloader_->received());
    const QString flashwright = QDir(paths::programFolder()).filePath(QStringLiteral("flashwright"));
    if (firmware && !QFileInfo(flashwright).isExecutable()) {
        // Known before Keelbook is asked to close, which it then need not.
        notStarted(T(68).arg(qt_error_string(QFileInfo::exists(flashwright) ? EACCES : ENOENT)));
        return;
    }
    if (!firmware)
        msgbox::MsgBox(T(23), msgbox::OKOnly | msgbox::Information, ProductName);

    const QString title = HandOver::callerWindowTitle(CallerTitle);
    const std::optional<sys::CloseRequest::Outcome> answer = waitForCaller(title);
    closeThroughTitleBar();
    if (!answer) {
        // Given up: nothing is started, and the release stays where it was
        // kept, as when Keelbook stays open.
        endKindler();
        return;
    }
    if (*answer != sys::CloseRequest::Outcome::Closed && *answer != sys::CloseRequest::Outcome::NotListening) {
        // Its Exit was declined or is still asking: nothing is started
        // beside it.
        msgbox::MsgBox(T(47), msgbox::OKOnly | msgbox::Exclamation, ProductName);
        endKindler();
        return;
    }
    // Only starting it shows whether this machine runs what was sent (a
    // release for another system, or no program at all): Keelbook has
    // closed by then, so the diver is told where the release waits.
    QString why;
    if (!firmware) {
        if (!sys::startProgram(DownloadPath, {}, nullptr, &why))
            notStarted(T(67).arg(why));
    } else {
        if (!sys::startProgram(flashwright,
                               {HandOver::flashwrightLine(DownloadPath, KindlerResources::LoadResString(20000), title,
                                                          LanguageId, OwnerEMail)},
                               nullptr, &why))
            notStarted(T(68).arg(why));
    }
    endKindler();
}

void frm_Kindler::notStarted(const QString& text)
{
    // The status says it too, in place of what was to come.
    const QString path = QDir::toNativeSeparators(DownloadPath);
    ui->lbProgress->setText(text + QLatin1Char(' ') + path);
    msgbox::MsgBox(text + QStringLiteral("\n\n") + path, msgbox::OKOnly | msgbox::Critical, ProductName);
    closeThroughTitleBar();
    endKindler(1);
}

std::optional<sys::CloseRequest::Outcome> frm_Kindler::waitForCaller(const QString& title)
{
    showCallerWait();
    std::optional<sys::CloseRequest::Outcome> answer;
    QEventLoop wait;
    const sys::CloseRequest request(title, CloseWaitMs, [&](sys::CloseRequest::Outcome outcome) {
        answer = outcome;
        wait.quit();
    });
    callerWait_ = &wait;
    wait.exec();
    callerWait_ = nullptr;
    rethrowIfEnded();
    return answer;
}

void frm_Kindler::showCallerWait()
{
    // Keelbook may first ask about unsaved work, which takes the diver's
    // time: the window says what it waits for and lets the diver give up.
    ui->EUAFrame->hide();
    ui->lbProgress->setText(T(48));
    ui->lbProgress->show();
    ui->pBar->setRange(0, 0);
    ui->pBar->show();
    ui->cmdDownload->setEnabled(false);
    ui->cmdBack->show();
    ui->cmdNext->show();
    ui->cmdNext->setEnabled(false);
    ui->cmdEnd->setText(T(17));
    ui->cmdEnd->setEnabled(true);
    ui->cmdEnd->show();
    show();
}

void frm_Kindler::cmdEnd_Click()
{
    if (callerWait_) {
        callerWait_->quit();
        return;
    }
    if (!DetailsShown && ui->cmdEnd->text() != T(17))
        closeThroughTitleBar();
    endKindler();
}

// --- Notes, agreement, printing ---

void frm_Kindler::cmdNote_Click()
{
    if (NotesPath.isEmpty())
        return;
    // Read in Kindler's own window: a desktop with no program for text
    // files must not leave the diver without the notes.
    switch (NotesWindow::show(this, NotesPath, ProductName + QStringLiteral(" - ") + T(19))) {
    case NotesWindow::Opened::Shown:
        break;
    case NotesWindow::Opened::Missing:
        msgbox::MsgBox(T(60) + QStringLiteral("\n\n") + QDir::toNativeSeparators(NotesPath),
                       msgbox::OKOnly | msgbox::Exclamation, T(19));
        break;
    case NotesWindow::Opened::Unreadable:
        msgbox::MsgBox(T(61) + QStringLiteral("\n\n") + QDir::toNativeSeparators(NotesPath),
                       msgbox::OKOnly | msgbox::Exclamation, T(19));
        break;
    }
}

void frm_Kindler::ReadNextCmd_Click()
{
    if (!DetailsShown)
        return;
    DetailsShown = false;
    ui->ReadNextCmd->setEnabled(false);
    ui->ReadPrevCmd->setEnabled(true);
    ui->DetailsTxt->hide();
    ui->AgreementTxt->show();
    ui->EUAFrame->setTitle(T(38));
}

void frm_Kindler::ReadPrevCmd_Click()
{
    if (DetailsShown)
        return;
    DetailsShown = true;
    ui->DetailsTxt->show();
    ui->ReadPrevCmd->setEnabled(false);
    ui->ReadNextCmd->setEnabled(true);
    ui->AgreementTxt->hide();
    ui->EUAFrame->setTitle(T(37));
}

void frm_Kindler::AgreeCmd_Click()
{
    downloadRelease();
}

void frm_Kindler::DisagreeCmd_Click()
{
    closeThroughTitleBar();
    endKindler();
}

void frm_Kindler::PrintCmd_Click()
{
    printer::Surface& surface = printer::Printer();
    auto* system = surface.backendAs<printer::PrinterBackend>();
    if (!dialogs::printer(this, system ? &system->qprinter() : nullptr))
        return;   // cancelled: nothing printed
    PrnFrm page(this);
    page.ui->Text1->setPlainText(!ui->DetailsTxt->isHidden() ? ui->DetailsTxt->toPlainText()
                                                             : ui->AgreementTxt->toPlainText());
    // A printer that fails reports nothing of its own here.
    sys::attempt([&] { page.PrintMe(surface); });
}

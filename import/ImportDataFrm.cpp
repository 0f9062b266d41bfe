/*
 * Sets up the import dialog and routes its buttons. The constructor wires the controls and runs
 * Form_Load. Form_Load asks for a file and, by its four-character extension, starts the older-log,
 * log-merge or DL7 import. Cancel and Esc only start the single-shot Timer1. Its tick either asks
 * whether to stop a running older-generation import, setting cancelled_ so that OK finishes the
 * closing, or releases the source and unloads at once. unload releases ImportDatabase and the
 * working copies, clears ImportRunning, sets unloaded_ and rejects, so exec returns at once for a
 * dialog that unloaded while loading.
 */
#include "import/ImportDataFrm.h"

#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "import/DL7Import.h"
#include "logdb/MDI_Module.h"
#include "platform/dialogs/Dialogs.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"
#include "ui_ImportDataFrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

using Global_Functions::GetText;

ImportDataFrm::ImportDataFrm(QWidget* parent) : QDialog(parent), ui(std::make_unique<Ui::ImportDataFrm>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("ImportDataFrm"));
    // No close box: the dialog ends through its own buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // Fixed at the laid-out size, so hiding CloseCmd, Progress and ListPanel just below doesn't
    // shrink the dialog.
    setFixedSize(size());
    ui->CloseCmd->setVisible(false);
    ui->Progress->setVisible(false);
    ui->ListPanel->setVisible(false);
    // Cancel's work runs 200 ms after the click, outside the button's click handler.
    Timer1.setInterval(200);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, &ImportDataFrm::Timer1_Timer);
    connect(ui->OKCmd, &QPushButton::clicked, this, &ImportDataFrm::OkCmd_Click);
    connect(ui->SmartUI2, &QPushButton::clicked, this, &ImportDataFrm::Cancel_Click);
    connect(ui->CloseCmd, &QPushButton::clicked, this, &ImportDataFrm::CloseCmd_Click);
    connect(ui->SmartUI1, &QComboBox::activated, this, &ImportDataFrm::SmartUI1_ItemChange);
    // Form_Load may already unload here, for example when no file is picked; exec then returns
    // without showing the dialog.
    Form_Load();
}

ImportDataFrm::~ImportDataFrm()
{
    // Releases the source and its temporary copies even when the dialog is destroyed without
    // having unloaded.
    closeSource();
    ImportRunning = false;
}

int ImportDataFrm::exec()
{
    // The result that unload's done(Rejected) set, instead of a modal loop for a dialog that is
    // already finished.
    if (unloaded_)
        return result();
    return QDialog::exec();
}

void ImportDataFrm::closeEvent(QCloseEvent* event)
{
    // Only the dialog's own buttons close it.
    if (!unloaded_)
        event->ignore();
}

void ImportDataFrm::reject()
{
    // Esc acts as Cancel, through the same deferred tick.
    if (!unloaded_ && ui->SmartUI2->isVisible())
        Cancel_Click();
}

void ImportDataFrm::unload()
{
    // The source is let go before done() ends the dialog, so nothing still holds the copy when
    // exec returns.
    closeSource();
    ImportRunning = false;
    unloaded_ = true;
    done(QDialog::Rejected);
}

void ImportDataFrm::closeSource()
{
    if (ImportDatabase) {
        sys::attempt([] { ImportDatabase->close(); });
        ImportDatabase.reset();
    }
    // The copies of the sources go with the dialog.
    work_.reset();
}

void ImportDataFrm::Form_Load()
{
    setWindowTitle(GetText(348));
    ui->OKCmd->setText(GetText(702));
    ui->SmartUI2->setText(GetText(141));
    HasDataType = true;
    ImportRunning = false;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // OK stays off until SmartUI1_ItemChange accepts a named diver.
    ui->OKCmd->setEnabled(false);

    dialogs::FileRequest request;
    request.title = GetText(348);
    request.folder = paths::dataHome();
    request.filter = QStringLiteral("Dive Log files (*.kbk *.KBK)");
    const QString fileName = dialogs::openFile(this, request);
    // An empty name means the request was dismissed.
    if (fileName.isEmpty()) {
        unload();
        return;
    }
    SourceFolder = QFileInfo(fileName).absolutePath();
    // The last four characters decide, in any letter case: "log.Kbk" gives ".KBK". A name with
    // none of the three extensions starts no import and leaves OK disabled.
    const QString extension = fileName.right(4).toUpper();
    if (extension == QLatin1String(".MDB")) {
        loadOlderLog(fileName);
    } else if (extension == QLatin1String(".KBK")) {
        SourcePath = fileName;
        ImportKBKtoKBK();
    } else if (extension == QLatin1String(".ZXU")) {
        ImportZXUtoKBK(fileName);
    }
}

void ImportDataFrm::OkCmd_Click()
{
    if (ImportRunning)
        return;
    // Runs the chosen diver's whole import before returning; a Cancel confirmed while it runs sets
    // cancelled_.
    ImportMDBtoKBK();
    if (cancelled_) {
        // The tick's closing steps, now that the import has let go of its
        // target and of the source.
        closeSource();
        if (!LogFiles.isEmpty())
            msgbox::MsgBox(GetText(584), msgbox::OKOnly | msgbox::Exclamation, GetText(348));
        unload();
        return;
    }
    // Divers are still listed, because importDiver removes only the one it imported, so the dialog
    // stays open for the next.
    if (ui->SmartUI1->count() > 0)
        return;
    ui->ListPanel->setVisible(false);
    if (!LogFiles.isEmpty())
        msgbox::MsgBox(GetText(114), msgbox::OKOnly | msgbox::Information, GetText(348));
    unload();
}

void ImportDataFrm::Cancel_Click()
{
    // A second press before the tick restarts the 200 ms delay rather than queueing a second tick.
    Timer1.start();
}

void ImportDataFrm::Timer1_Timer()
{
    Timer1.stop();
    // While importDiver runs, its processEvents call delivers this tick, so the question is asked
    // mid-import.
    if (ImportRunning) {
        if (msgbox::MsgBox(GetText(350), msgbox::YesNo | msgbox::Critical, GetText(605)) != msgbox::Yes)
            return;
        // The import rolls back at its next step and OK then closes the dialog.
        cancelled_ = true;
        return;
    }
    closeSource();
    if (!LogFiles.isEmpty())
        msgbox::MsgBox(GetText(584), msgbox::OKOnly | msgbox::Exclamation, GetText(348));
    unload();
}

void ImportDataFrm::CloseCmd_Click()
{
    unload();
}

void ImportDataFrm::ImportZXUtoKBK(const QString& path)
{
    // Without an open log there is nothing to read the DL7 file into.
    if (!LogDatabase) {
        msgbox::MsgBox(GetText(358), msgbox::OKOnly | msgbox::Critical, GetText(348));
        unload();
        return;
    }
    DL7Import import(*LogDatabase);
    const DL7Import::Outcome outcome = import.run(path);
    // Dives stored before a failure are renumbered and listed too, since only the count of added
    // dives is checked, not the outcome.
    if (import.added() > 0) {
        sys::attempt([] { MDI_Module::RenumberLTDN(); });
        sys::attempt([] { MDI_Module::ReloadDiveList(); });
    }
    switch (outcome) {
    case DL7Import::Outcome::Imported:
        msgbox::MsgBox(GetText(365), msgbox::OKOnly | msgbox::Information, GetText(348));
        break;
    case DL7Import::Outcome::NoDive:
        msgbox::MsgBox(GetText(9103), msgbox::OKOnly | msgbox::Exclamation, GetText(348));
        break;
    case DL7Import::Outcome::Refused:
        msgbox::MsgBox(import.refusal(), msgbox::OKOnly | msgbox::Critical, GetText(348));
        break;
    case DL7Import::Outcome::Failed:
        if (!import.faultSaid())
            msgbox::MsgBox(GetText(358), msgbox::OKOnly | msgbox::Critical, GetText(348));
        break;
    case DL7Import::Outcome::AllHeld:
        // Text 792 said it: nothing of the file was new.
        break;
    }
    // Every outcome ends the dialog.
    unload();
}

/*
 * A modal dialog runs one device session: it tests the interface, reads settings or downloads the
 * device image, lists the dives found there and lets the diver tick which to save. A menu bar and
 * a tool bar both send their keys to the same handlers, and a status line owned as command-bar
 * items shows messages and progress. Closing never ends the dialog at once: mnuClose_Click cancels
 * the link and starts a one-second close timer, which waits until neither a step nor a transfer is
 * running, puts the device to sleep and only then sets unloading_ so that done may end the dialog.
 * Each ticked dive row gets a status row whose key is the dive's key plus 1000.
 */
#include "devicelink/CommFrm.h"
#include "ui_CommFrm.h"

#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/cURL.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "people/AddDiveOption.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/dialogs/ModalForms.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/paths/Paths.h"
#include "platform/system/System.h"
#include "shell/ShellState.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

#include <vector>

using Global_Functions::GetText;
using namespace Comm_Functions;
using commandbar::ItemType;

namespace {
// A menu caption as a button shows it: without its access-key marks.
QString plainCaption(QString caption)
{
    // A doubled ampersand is parked as \x01 while single access-key marks are removed, then
    // restored as one literal ampersand: "Sa&ve && Exit" becomes "Save & Exit".
    caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}
} // namespace

namespace {
// Caption of each status row added under a ticked dive.
const QString InQueue = QStringLiteral("Status: In queue.");
const QColor StatusGreen(0, 128, 0);

// A progress bar that shows its caption as it is ("%" included).
class CaptionBar : public QProgressBar {
public:
    using QProgressBar::QProgressBar;
    // Overriding text() makes the bar paint the caption verbatim instead of QProgressBar's own
    // percentage format.
    QString text() const override { return caption; }
    QString caption;
};
} // namespace

// A line of its own under the dialog's body: what the transfer is doing, and
// its progress. A tool bar would move what does not fit into its overflow
// menu, where a text shows nothing; here a long text wraps.
class CommStatusLine : public QWidget, public commandbar::ItemOwner {
public:
    // Each widget is mirrored by a command-bar item: "Message" is a Label item and "Progress" is a
    // Progress item. Callers change the items, and itemPropertyChanged carries each change to the
    // widget. The progress bar and its item both start hidden.
    explicit CommStatusLine(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("StatusLine"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 2, 8, 0);
        message_ = new QLabel(this);
        message_->setObjectName(QStringLiteral("Message"));
        message_->setWordWrap(true);
        message_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // One line of height is reserved, so an empty message does not collapse the status row.
        message_->setMinimumHeight(message_->fontMetrics().lineSpacing());
        progress_ = new CaptionBar(this);
        progress_->setObjectName(QStringLiteral("Progress"));
        progress_->setRange(0, 100);
        progress_->setFixedWidth(220);
        progress_->setTextVisible(true);
        progress_->setVisible(false);
        row->addWidget(message_, 1);
        row->addWidget(progress_);
        insertItem(0, QStringLiteral("Message"), commandbar::ItemType::Label, QString());
        insertItem(1, QStringLiteral("Progress"), commandbar::ItemType::Progress, QString()).setVisible(false);
    }

protected:
    // Label items go to the message label and any other item goes to the progress bar. A progress
    // caption is stored on the bar and repainted with update(), because text() reads it on each
    // paint.
    void itemPropertyChanged(commandbar::Item& item, commandbar::Item::Property property) override
    {
        using P = commandbar::Item::Property;
        const bool isMessage = item.type() == commandbar::ItemType::Label;
        QWidget* w = isMessage ? static_cast<QWidget*>(message_) : progress_;
        switch (property) {
        case P::Caption:
            if (isMessage) {
                message_->setText(item.caption());
            } else {
                progress_->caption = item.caption();
                progress_->update();
            }
            break;
        case P::ToolTip: w->setToolTip(item.toolTip()); break;
        case P::Enabled: w->setEnabled(item.isEnabled()); break;
        case P::Visible: w->setVisible(item.isVisible()); break;
        case P::Value:
            if (!isMessage)
                progress_->setValue(qBound(0, item.value().toInt(), 100));
            break;
        case P::ForeColor: {
            QPalette palette = w->palette();
            palette.setColor(QPalette::WindowText,
                             item.foreColor().isValid() ? item.foreColor() : this->palette().color(QPalette::WindowText));
            w->setPalette(palette);
            break;
        }
        case P::Pressed:
        case P::Selected:
        case P::Entries: break;
        }
    }

private:
    QLabel* message_ = nullptr;
    CaptionBar* progress_ = nullptr;
};

// Builds the link, the menu, the tool bar, the status line and the timers, and only then calls
// Form_Load, which sets captions on all of them. Both timers fire every second: one keeps the
// device awake, and the other polls for a safe close.
CommFrm::CommFrm(QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::CommFrm>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("CommFrm"));
    // A fixed dialog without a close box: it ends only through Close.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint);
    link_ = std::make_unique<CommLink>(*this);
    // Data from a non-third-generation protocol goes to ShowData for generation 1 and to
    // ShowKovData for anything else.
    link_->OtherGenerationData = [this](const QByteArray& bytes) {
        if (ProtocolGeneration == 1)
            ShowData(bytes);
        else
            ShowKovData(bytes);
    };

    menu_ = new commandbar::MenuBar(this);
    menu_->addMenu(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    menu_->addItem(QStringLiteral("mnuFile"), QStringLiteral("mnuStart"), ItemType::Button, QStringLiteral("&Start"));
    menu_->addItem(QStringLiteral("mnuFile"), QStringLiteral("mnuSaveDives"), ItemType::Button, QStringLiteral("Sa&ve Dives"))
        .setVisible(false);
    menu_->addItem(QStringLiteral("mnuFile"), QStringLiteral("mnuTestInterface"), ItemType::Button,
                   QStringLiteral("&Test interface"));
    menu_->addItem(QStringLiteral("mnuFile"), QStringLiteral("mnubar1"), ItemType::Separator);
    menu_->addItem(QStringLiteral("mnuFile"), QStringLiteral("mnuClose"), ItemType::Button, QStringLiteral("&Close"));
    menu_->addMenu(QStringLiteral("mnuSelect"), QStringLiteral("&Select")).setVisible(false);
    menu_->addItem(QStringLiteral("mnuSelect"), QStringLiteral("mnuAllDives"), ItemType::Button, QStringLiteral("&All dives"));
    menu_->addItem(QStringLiteral("mnuSelect"), QStringLiteral("mnuNewDives"), ItemType::Button,
                   QStringLiteral("&New Dives Only"));
    menu_->addItem(QStringLiteral("mnuSelect"), QStringLiteral("mnuUnSelect"), ItemType::Button, QStringLiteral("N&one"));
    menu_->addMenu(QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    menu_->addItem(QStringLiteral("mnuHelp"), QStringLiteral("mnuHelpTopic"), ItemType::Button, QStringLiteral("&Help"));
    layout()->setMenuBar(menu_);
    connect(menu_, &commandbar::MenuBar::itemClicked, this, [this](const QString& key) {
        if (key == QLatin1String("mnuStart"))
            mnuStart_Click();
        else if (key == QLatin1String("mnuSaveDives"))
            mnuSaveDives_Click();
        else if (key == QLatin1String("mnuTestInterface"))
            mnuTestInterface_Click();
        else if (key == QLatin1String("mnuClose"))
            mnuClose_Click();
        else if (key == QLatin1String("mnuAllDives"))
            mnuAllDives_Click();
        else if (key == QLatin1String("mnuNewDives"))
            mnuNewDives_Click();
        else if (key == QLatin1String("mnuUnSelect"))
            mnuUnSelect_Click();
        else if (key == QLatin1String("mnuHelpTopic"))
            mnuHelp_Click();
    });

    cmd_ = new commandbar::ToolBar(this);
    cmd_->setObjectName(QStringLiteral("Cmd"));
    cmd_->add(QStringLiteral("Start"), ItemType::Button, QStringLiteral("Start"));
    cmd_->add(QStringLiteral("TestInterface"), ItemType::Button, QStringLiteral("Test"));
    cmd_->add(QStringLiteral("SaveDives"), ItemType::Button, QStringLiteral("Save")).setVisible(false);
    cmd_->add(QStringLiteral("SelectOpt"), ItemType::DropDown, QStringLiteral("Select")).setVisible(false);
    cmd_->addChild(QStringLiteral("SelectOpt"), QStringLiteral("SelectAll"), ItemType::Button);
    cmd_->addChild(QStringLiteral("SelectOpt"), QStringLiteral("SelectNew"), ItemType::Button);
    cmd_->addChild(QStringLiteral("SelectOpt"), QStringLiteral("SelectNone"), ItemType::Button);
    cmd_->add(QStringLiteral("Help"), ItemType::Button, QStringLiteral("Help"));
    cmd_->add(QStringLiteral("Close"), ItemType::Button, QStringLiteral("Close"));
    // The tool bar goes in at index 0 of the dialog's box layout, above the body; the status line
    // is added last, at the foot.
    static_cast<QBoxLayout*>(layout())->insertWidget(0, cmd_);
    status_ = new CommStatusLine(this);
    layout()->addWidget(status_);
    // The body takes the height the steps leave, so the status stays at the foot.
    static_cast<QBoxLayout*>(layout())->setStretchFactor(ui->BodyLayout, 1);
    connect(cmd_, &commandbar::ToolBar::itemClicked, this, &CommFrm::Cmd_ItemClick);

    connect(&DivesList(), &commandbar::CheckList::itemClicked, this, &CommFrm::DivesList_ItemClick);

    SetAwakeTimer.setInterval(1000);
    CloseTimer.setInterval(1000);
    connect(&SetAwakeTimer, &QTimer::timeout, this, &CommFrm::SetAwakeTimer_Timer);
    connect(&CloseTimer, &QTimer::timeout, this, &CommFrm::CloseTimer_Timer);

    Form_Load();
}

CommFrm::~CommFrm() = default;

// The dialog lives on the stack for a single modal run, and its result is what ModalForms::Exec
// returns.
int CommFrm::Show(QWidget* parent)
{
    CommFrm frm(parent);
    return ModalForms::Exec(frm);
}

commandbar::CheckList& CommFrm::DivesList() { return *ui->DivesList; }

commandbar::ItemOwner& CommFrm::Status() { return *status_; }

void CommFrm::Form_Load()
{
    sys::setProcessPriority(0, sys::High);
    PutOnTop();
    if (LogDatabase) {
        try {
            // If the table cannot be opened, DiveTableRs is left empty and the dialog still loads.
            DiveTableRs = LogDatabase->openTable(QStringLiteral("DIVEDATA"));
        } catch (const dao::DaoError&) {
            DiveTableRs.reset();
        }
    }
    FirmwareRev = QStringLiteral("  ");
    link_->TransferBusy = false;
    link_->PortFound = false;
    link_->CancelRequested = false;
    linkState().CurrentCommand = -1;
    // Centres the dialog on the primary screen's available area; without a screen it stays where
    // Qt put it.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    menu_->item(QStringLiteral("mnuFile")).setCaption(GetText(312));
    menu_->item(QStringLiteral("mnuTestInterface")).setCaption(GetText(657));
    menu_->item(QStringLiteral("mnuSaveDives")).setCaption(GetText(512));
    menu_->item(QStringLiteral("mnuHelp")).setCaption(GetText(339));
    menu_->item(QStringLiteral("mnuHelpTopic")).setCaption(GetText(339));
    menu_->item(QStringLiteral("mnuClose")).setCaption(GetText(141));
    menu_->item(QStringLiteral("mnuSelect")).setCaption(GetText(519));
    menu_->item(QStringLiteral("mnuAllDives")).setCaption(GetText(658));
    menu_->item(QStringLiteral("mnuNewDives")).setCaption(GetText(659));
    menu_->item(QStringLiteral("mnuUnSelect")).setCaption(GetText(660));
    // Tool-bar tooltips copy menu captions, so they have to be set after the menu captions above.
    cmd_->item(QStringLiteral("Close")).setToolTip(menu_->item(QStringLiteral("mnuClose")).caption());
    cmd_->item(QStringLiteral("TestInterface")).setToolTip(menu_->item(QStringLiteral("mnuTestInterface")).caption());
    // The button reads as the menu entry does, so a message that says
    // "choose Test interface" names a control the diver can see.
    cmd_->item(QStringLiteral("TestInterface")).setCaption(plainCaption(GetText(657)));
    cmd_->item(QStringLiteral("Help")).setToolTip(menu_->item(QStringLiteral("mnuHelp")).caption());
    cmd_->item(QStringLiteral("SaveDives")).setToolTip(menu_->item(QStringLiteral("mnuSaveDives")).caption());
    cmd_->item(QStringLiteral("SelectOpt")).setToolTip(GetText(519));
    cmd_->item(QStringLiteral("SelectAll")).setCaption(menu_->item(QStringLiteral("mnuAllDives")).caption());
    cmd_->item(QStringLiteral("SelectNew")).setCaption(menu_->item(QStringLiteral("mnuNewDives")).caption());
    cmd_->item(QStringLiteral("SelectNone")).setCaption(menu_->item(QStringLiteral("mnuUnSelect")).caption());
    cmd_->item(QStringLiteral("SaveDives")).setCaption(GetText(512));
    InstructionsTitle = GetText(352);
    ui->Label3->setText(GetText(9563));
    ui->Frame2->setTitle(InstructionsTitle);

    // Modes 1 and 2 are settings transfers and mode 3 is a dive download. Any other mode leaves
    // the Start caption, its tooltip and the window title as they were.
    const int startText = CommMode == 1 ? 537 : CommMode == 2 ? 538 : CommMode == 3 ? 535 : 0;
    if (startText) {
        menu_->item(QStringLiteral("mnuStart")).setCaption(GetText(startText));
        cmd_->item(QStringLiteral("Start")).setToolTip(GetText(startText));
        if (CommMode == 3)
            setWindowTitle(GetText(234) + QLatin1Char(' ') + ModelName);
        else
            setWindowTitle(GetText(CommMode == 1 ? 486 : 514));
    }

    QString name = ModelName;
    ModelCode = Global_Functions::ModelNameToID(name);
    LoadInstructions(ModelCode);
    // A settings transfer lists no dives: its steps take the whole window.
    const bool listsDives = CommMode != 1 && CommMode != 2;
    ui->Label3->setVisible(listsDives);
    ui->DivesList->setVisible(listsDives);
    // The protocol generation chooses the legacy or generation-3 path in TestInterface, Download,
    // wakeForTransfer and the close timer, so it is set before the interface test below.
    ProtocolGeneration = Global_Functions::GetProtocolGeneration(dao::Variant(ModelCode));
    // A fresh image and reply buffer for this dialog.
    link_->state() = LinkState();
    link_->LastLine = LastLine;
    TestInterface();
    // A generation-3 device found by the test is put back to sleep until Start.
    if (link_->PortFound && ProtocolGeneration == 3)
        link_->U_Sleep();
}

// Builds the numbered instruction text from text ids. The four listed models get two different
// middle steps. Mode 1 adds one closing step, mode 2 a different one, and any other mode adds two,
// so mode 3 shows 8 steps. The steps are separated by blank lines: "1. ...", then "2. ...".
void CommFrm::LoadInstructions(int32_t modelId)
{
    const bool holdButton = modelId == 6865 || modelId == 6866 || modelId == 6978 || modelId == 6979;
    std::vector<int> steps = { 640, 641, 642, holdButton ? 654 : 649, holdButton ? 655 : 643, 646 };
    // The steps after Start are those of the mode: a settings transfer lists
    // no dives and closes by itself once it is done.
    if (CommMode == 1)
        steps.push_back(9560);
    else if (CommMode == 2)
        steps.push_back(9561);
    else
        steps.insert(steps.end(), { 647, 648 });
    QString text;
    for (size_t i = 0; i < steps.size(); ++i) {
        text += QString::number(i + 1) + QStringLiteral(". ") + GetText(steps[i]);
        if (i + 1 < steps.size())
            text += QStringLiteral("\r\n\r\n");
    }
    ui->Lbl->setText(text);
    // The ring limits used by Download and U_LoadDivesList are set here, whatever the model, and
    // copied to the link.
    LastLine = 4095;
    LastIndexEntry = 255;
    ProfileRingEnd = 4063;
    link_->LastLine = LastLine;
    ui->Frame1->setVisible(true);
    ui->Frame1->setTitle(InstructionsTitle);
}

void CommFrm::PutOnTop() { setWindowFlag(Qt::WindowStaysOnTopHint, true); }

void CommFrm::UnDoPutOnTop() { setWindowFlag(Qt::WindowStaysOnTopHint, false); }

void CommFrm::TestInterface()
{
    // Ignored while a step runs or the dialog is closing, so the port is never probed during a
    // transfer.
    if (stepRunning() || closing_)
        return;
    if (ProtocolGeneration == 1 || ProtocolGeneration == 2) {
        legacyTestInterface();
        return;
    }
    link_->TestInterface();
}

void CommFrm::mnuStart_Click()
{
    if (stepRunning() || closing_)
        return;
    // The Start menu entry is hidden even when no port was found, in which case only the error
    // message follows.
    menu_->item(QStringLiteral("mnuStart")).setVisible(false);
    if (!link_->PortFound) {
        msgbox::MsgBox(GetText(594), msgbox::OKOnly | msgbox::Critical, GetText(605));
        return;
    }
    if (CommMode == 1 || CommMode == 2) {
        // step stays alive for as long as the settings read takes.
        Step step(*this);
        ReadDCSettings();
    } else if (CommMode == 3) {
        Download();
    }
}

// Tool-bar keys are sent to the same handlers as their menu entries.
void CommFrm::Cmd_ItemClick(const QString& key)
{
    if (key == QLatin1String("Close"))
        mnuClose_Click();
    else if (key == QLatin1String("TestInterface"))
        TestInterface();
    else if (key == QLatin1String("Start"))
        mnuStart_Click();
    else if (key == QLatin1String("SelectAll"))
        mnuAllDives_Click();
    else if (key == QLatin1String("SaveDives"))
        mnuSaveDives_Click();
    else if (key == QLatin1String("SelectNew"))
        mnuNewDives_Click();
    else if (key == QLatin1String("SelectNone"))
        mnuUnSelect_Click();
    else if (key == QLatin1String("Help"))
        mnuHelp_Click();
}

// Safe to call many times: each call stops the keep-awake timer and cancels the link, but only the
// first one starts the close timer.
void CommFrm::mnuClose_Click()
{
    SetAwakeTimer.stop();
    link_->cancel();
    // TransferBusy stays as the running step left it: the close timer waits
    // for the step to return before it talks to the device.
    if (!closing_) {
        closing_ = true;
        CloseTimer.start();
    }
}

// Runs each second until the running step has returned and the link is no longer busy. The sleep
// command depends on the generation and is sent only if a port was found. A renumbering error is
// reported, but the dialog still closes.
void CommFrm::CloseTimer_Timer()
{
    if (link_->TransferBusy || stepRunning())
        return;
    CloseTimer.stop();
    if (link_->PortFound && ProtocolGeneration == 3)
        link_->U_Sleep();
    else if (link_->PortFound && (ProtocolGeneration == 1 || ProtocolGeneration == 2))
        link_->SleepByGeneration();
    if (CommMode == 3 && LogDatabase) {
        try {
            MDI_Module::RenumberLTDN();
        } catch (const dao::DaoError& e) {
            msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
        }
    }
    // unloading_ has to be set before done, because the override ignores any earlier call.
    unloading_ = true;
    done(QDialog::Accepted);
}

void CommFrm::done(int result)
{
    // Any other path that ends the dialog, such as accept, does nothing until the close timer has
    // finished the session.
    if (unloading_)
        QDialog::done(result);
}

// Escape and the desktop's close button are the Close command: the dialog
// stays up until a running step has returned and the close timer has ended
// the session, so nothing vanishes under a step.
void CommFrm::reject()
{
    mnuClose_Click();
}

void CommFrm::closeEvent(QCloseEvent* event)
{
    // Once the close timer has finished, the close is let through; before that it is turned into
    // the Close command.
    if (unloading_) {
        event->accept();
        return;
    }
    event->ignore();
    mnuClose_Click();
}

void CommFrm::mnuHelp_Click()
{
    // Modes outside 1 to 3 have no help topic, and nothing opens.
    const int topic = CommMode == 1 ? 30 : CommMode == 2 ? 31 : CommMode == 3 ? 24 : 0;
    if (topic)
        OpenHelpTopic(topic);
}

void CommFrm::OpenHelpTopic(int topic)
{
    // The help folder is the one that holds HelpFilePath when that is set, and the default help
    // folder otherwise. Topic 24 opens topic24.html there.
    const QString folder = HelpFilePath.isEmpty() ? paths::helpFolder() : QFileInfo(HelpFilePath).absolutePath();
    cURL().fOpen(this, QDir(folder).filePath(QStringLiteral("topic%1.html").arg(topic)));
}

void CommFrm::ShowStatus(const QString& text, const QColor& color)
{
    auto& item = status_->item(QStringLiteral("Message"));
    // An invalid color keeps whatever color the message already had.
    if (color.isValid())
        item.setForeColor(color);
    item.setCaption(text);
}

void CommFrm::ShowProgress(long n, long m)
{
    // Whole percent by integer division: n = 512 and m = 4096 give 12. With m = 0 the result is 0
    // rather than a division by zero.
    const long p = m ? (n * 100) / m : 0;
    auto& item = status_->item(QStringLiteral("Progress"));
    item.setValue(int(p));
    item.setCaption(GetText(544) + QString::number(p) + QLatin1Char('%'));
}

void CommFrm::SetProgressVisible(bool visible) { status_->item(QStringLiteral("Progress")).setVisible(visible); }

// Sent every second while the dive list waits for a choice, so the device does not fall asleep.
void CommFrm::SetAwakeTimer_Timer() { link_->KeepAwake(); }

bool CommFrm::wakeForTransfer()
{
    bool awake;
    // OtherModel is cleared first, so a name left from an earlier try is not taken as another
    // model answering.
    link_->OtherModel.clear();
    if (ProtocolGeneration == 3)
        awake = link_->U_WakeUpRead();
    else
        awake = ProtocolGeneration == 1 ? WakeUpRead() : Kov_WakeUpRead();
    // A cancel wins even over a successful wake-up.
    if (link_->CancelRequested)
        return false;
    if (!awake && !link_->OtherModel.isEmpty()) {
        // Another model answered: its status stays up, naming it, until
        // the diver closes the window and picks that model.
        SetProgressVisible(false);
        return false;
    }
    if (!awake) {
        // With a model picked the dialog closes; otherwise it says the
        // device did not answer and stays for another try.
        if (!SelectedModel.isEmpty()) {
            mnuClose_Click();
        } else {
            SetProgressVisible(false);
            ShowStatus(GetText(150));
        }
        return false;
    }
    return true;
}

// Generation 1 and 2 go through the legacy path. Otherwise it wakes the device, reads its whole
// memory and lists the dives. TransferBusy is cleared on every exit after the read was attempted,
// so the close timer can go ahead. Keep-awake is stopped for the transfer and restarts only when
// the dive list is ready and no cancel came.
void CommFrm::Download()
{
    if (ProtocolGeneration == 1 || ProtocolGeneration == 2) {
        legacyDownload();
        return;
    }
    Step step(*this);
    linkState().ClearPackage();
    SetAwakeTimer.stop();
    if (!wakeForTransfer())
        return;
    link_->LastLine = LastLine;
    // The larger read is chosen only when the last line is beyond 4095.
    const bool read = LastLine > 4095 ? link_->U_1MB_ReadAllEEPROM() : link_->U_ReadAllEEPROM();
    // A read that failed or was cancelled leaves a partial image without the
    // device's serial number: nothing of it may be listed or saved.
    if (!read) {
        link_->TransferBusy = false;
        return;
    }
    RingPointers p;
    try {
        // The dive list is filled only when IsNewPDC returns false. A database error from the
        // duplicate checks ends the step with a message.
        if (!IsNewPDC(linkState().DeviceImage, p))
            U_LoadDivesList();
    } catch (const dao::DaoError& e) {
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
        link_->TransferBusy = false;
        return;
    }
    // An image with no listable dive shows a message and closes the dialog.
    if (DivesList().count() == 0) {
        msgbox::MsgBox(GetText(215), msgbox::OKOnly | msgbox::Exclamation, GetText(663));
        link_->TransferBusy = false;
        mnuClose_Click();
        return;
    }
    cmd_->item(QStringLiteral("Start")).setVisible(false);
    ShowStatus(QString());
    link_->TransferBusy = false;
    if (!link_->CancelRequested)
        SetAwakeTimer.start();
}

void CommFrm::presetEntries()
{
    // Resets every index entry but keeps its IsSaved flag.
    for (DiveIndexEntry& e : Entries) {
        const bool saved = e.IsSaved;
        e = DiveIndexEntry();
        e.IsSaved = saved;
    }
}

// Switches the dialog from instructions to selection, then walks the device index. n counts every
// index entry, including those of models with no handler here, and entry n-1 belongs to key n. At
// the end, overwrittenFrom is given the decoded entries, which of them got a row, and the ring
// end; rows from the index it returns down to the first are removed.
void CommFrm::U_LoadDivesList()
{
    ui->Frame1->setVisible(false);
    ui->SaveLbl->setText(QStringLiteral("1. ") + GetText(583) + QStringLiteral("\r\n- ") + GetText(661)
                         + QStringLiteral("\r\n- ") + GetText(662) + QStringLiteral("\r\n\r\n2. ") + GetText(582));
    ui->Frame2->setVisible(true);
    menu_->item(QStringLiteral("mnuSelect")).setVisible(true);
    cmd_->item(QStringLiteral("SelectOpt")).setVisible(true);
    cmd_->item(QStringLiteral("SaveDives")).setVisible(true);
    menu_->item(QStringLiteral("mnuSaveDives")).setVisible(true);
    DivesList().clear();
    presetEntries();

    RingPointers p;
    IsNewPDC(linkState().DeviceImage, p);
    // When both index pointers are 163, a message is shown, the instructions come back, and no
    // rows are added.
    if (p.IndexFirstLine == 163 && p.IndexLastLine == 163) {
        msgbox::MsgBox(GetText(429), msgbox::OKOnly | msgbox::Information, GetText(663));
        ui->Frame1->setVisible(true);
        return;
    }
    int n = 0;
    for (int offset : indexWalk(p)) {
        ++n;
        switch (ModelCode) {
        case 6865: case 6787: case 6866: case 6978: case 6979:
            Watch_AddToDivesList(offset, n);
            break;
        case 6686: case 6771:
            U_AddToDivesList(offset, n);
            break;
        default:
            break;
        }
    }
    if (n == 0)
        return;
    // Entries is assumed to hold at least n entries; the copy covers only those the walk filled.
    std::vector<DiveIndexEntry> entries(Entries.begin(), Entries.begin() + n);
    std::vector<bool> listed(size_t(n), false);
    for (int i = 0; i < n; ++i)
        listed[size_t(i)] = DivesList().contains(QString::number(i + 1));
    const int from = overwrittenFrom(entries, listed, ProfileRingEnd);
    // Example: from = 2 removes keys "3", "2" and "1" where they exist; a negative from removes
    // nothing.
    for (int i = from; i >= 0; --i) {
        const QString key = QString::number(i + 1);
        if (DivesList().contains(key))
            DivesList().remove(key);
    }
}

// Every entry keeps its dive number and mode, even when it gets no row. A listable entry also gets
// its date, time, SA and EA before the duplicate check, which reads them from Entries[n-1]. Its
// row is placed at twice its zero-based index (n = 3 goes to 4), under key "3".
void CommFrm::Watch_AddToDivesList(int offset, int n)
{
    const DecodedEntry d = decodeEntry(linkState().DeviceImage, offset, ModelCode, ProfileRingEnd);
    DiveIndexEntry& e = Entries[size_t(n - 1)];
    e.DiveNo = d.entry.DiveNo;
    e.DiveMode = d.entry.DiveMode;
    if (!d.listable)
        return;
    e.DiveDate = d.entry.DiveDate;
    e.DiveTime = d.entry.DiveTime;
    e.SA = d.entry.SA;
    e.EA = d.entry.EA;
    const QString text = rowText(d, UnitSystem, HourFormat, To_DiveMode(e.DiveMode), GetText(452), GetText(212));
    const bool known = IsDiveExisted(n - 1);
    auto& row = DivesList().insert(2 * n - 2, QString::number(n), text, ItemType::Check);
    // A dive already in the log is disabled, so tick and untickAll never change it.
    if (known)
        row.setEnabled(false);
}

// Matches dive number, date, time, model and connected serial number, and is true if any row
// exists. With no database or an index out of range it is false. A DaoError is passed on to the
// caller.
bool CommFrm::IsDiveExisted(int i)
{
    if (!LogDatabase || i < 0 || i >= int(Entries.size()))
        return false;
    const DiveIndexEntry& e = Entries[size_t(i)];
    SqlText = QStringLiteral("Select * from DIVEDATA where DiveNo = ? and Divedate = ? and DiveTime = ? "
                             "and MODELID = ? and MODELSERNO = ? ;");
    auto rs = LogDatabase->openRecordset(SqlText, { dao::Variant(int(e.DiveNo)), dao::Variant(e.DiveDate),
                                                    dao::Variant(e.DiveTime), dao::Variant(ModelCode),
                                                    dao::Variant(ConnectedSerial) });
    return !rs->eof();
}

QString CommFrm::To_DiveMode(int mode) const
{
    switch (mode) {
    case 0: return GetText(435);
    case 1: return GetText(332);
    case 2: return GetText(323);
    default: return GetText(590);
    }
}

// Generation 3 accepts every dive; older generations use the legacy check.
bool CommFrm::IsValidDive(int sa, int ea) const { return ProtocolGeneration == 3 || legacyValidDive(sa, ea); }

void CommFrm::addStatusRow(const QString& diveKey)
{
    // A status row's key is its dive key plus 1000: dive "7" gets "1007". So keys above 999 mark
    // status rows, and dive keys have to stay below 1000.
    const QString key = QString::number(diveKey.toInt() + 1000);
    if (DivesList().contains(key))
        return;  // a dive row has one status row at most
    const int at = DivesList().indexOf(diveKey);
    // Inserted straight below its dive row and shown in green.
    auto& row = DivesList().insert(at + 1, key, InQueue, ItemType::Label);
    row.setForeColor(StatusGreen);
}

void CommFrm::removeStatusRow(const QString& diveKey)
{
    const QString key = QString::number(diveKey.toInt() + 1000);
    if (DivesList().contains(key))
        DivesList().remove(key);
}

void CommFrm::DivesList_ItemClick(const QString& key)
{
    // Clicks on status rows and on unknown keys are ignored. A pressed dive row gets a status row,
    // and a released one loses it.
    if (key.toInt() > 999 || !DivesList().contains(key))
        return;
    if (DivesList().item(key).isPressed())
        addStatusRow(key);
    else
        removeStatusRow(key);
}

void CommFrm::untickAll()
{
    for (const QString& key : DivesList().keys()) {
        if (key.toInt() > 999)
            continue;
        auto& row = DivesList().item(key);
        // Disabled rows, meaning dives already in the log, are left as they are.
        if (row.isEnabled() && row.isPressed()) {
            row.setPressed(false);
            removeStatusRow(key);
        }
    }
}

void CommFrm::tick(const QString& key)
{
    auto& row = DivesList().item(key);
    if (!row.isEnabled())
        return;
    row.setPressed(true);
    addStatusRow(key);
}

void CommFrm::mnuUnSelect_Click() { untickAll(); }

void CommFrm::mnuAllDives_Click()
{
    untickAll();
    // Status rows are skipped, and tick skips disabled rows, so only new, enabled dives end up
    // ticked.
    for (const QString& key : DivesList().keys())
        if (key.toInt() < 1000)
            tick(key);
}

void CommFrm::mnuNewDives_Click()
{
    untickAll();
    try {
        // Key k is checked against entry k-1. If the database fails partway, the dives ticked so
        // far stay ticked.
        for (const QString& key : DivesList().keys())
            if (key.toInt() < 1000 && !IsDiveExisted(key.toInt() - 1))
                tick(key);
    } catch (const dao::DaoError& e) {
        msgbox::MsgBox(e.description(), msgbox::OKOnly | msgbox::Critical, GetText(280));
    }
}

// The main window's frame: its bars and menus, the child views it holds, and
// what the log-database procedures ask of it.
#include "shell/MDI_MainFrm.h"

#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "dcsettings/DCFrm.h"
#include "dive/DiveFrm.h"
#include "dive/DivesListingFrm.h"
#include "people/BuddiesFrm.h"
#include "people/PersonalFrm.h"
#include "places/GearFrm.h"
#include "places/LocationFrm.h"
#include "platform/basic/Basic.h"
#include "platform/commandbar/MenuBar.h"
#include "platform/commandbar/NavigationBar.h"
#include "platform/commandbar/StatusBar.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/dao/Dao.h"
#include "platform/dialogs/ModalForms.h"
#include "platform/msgbox/MsgBox.h"
#include "profile/DetailsFrm.h"
#include "queries/HistoryFrm.h"
#include "queries/QueriesFrm.h"
#include "shell/ShellState.h"
#include "shell/frmAbout.h"

#include <QAction>
#include <QCloseEvent>
#include <QCursor>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolButton>

using commandbar::ItemType;
using Global_Functions::GetText;

namespace {

// A new view form of a number; nullptr for a number without a view.
ChildView* newForm(int view, QWidget* parent)
{
    // Each number has its own form class; any number not listed gives nullptr.
    switch (view) {
    case View::Personal: return new PersonalFrm(parent);
    case View::DiveComputer: return new DCFrm(parent);
    case View::Dive: return new DiveFrm(parent);
    case View::Buddies: return new BuddiesFrm(parent);
    case View::Location: return new LocationFrm(parent);
    case View::Details: return new DetailsFrm(parent);
    case View::Gear: return new GearFrm(parent);
    case View::History: return new HistoryFrm(parent);
    case View::Queries: return new QueriesFrm(parent);
    default: return nullptr;
    }
}

bool isView(int view)
{
    // View numbers run from 1 to View::Count, and forms_ is indexed by them directly.
    return view >= 1 && view <= View::Count;
}

// The view area asks for the room of the view in front only, so a small
// view never scrolls because a larger one was loaded before it.
class ViewStack : public QStackedWidget {
public:
    explicit ViewStack(QWidget* parent) : QStackedWidget(parent)
    {
        // A change of the front view tells the scroll area that the size hints changed, so it
        // resizes to the new view.
        connect(this, &QStackedWidget::currentChanged, this, [this] { updateGeometry(); });
    }
    QSize minimumSizeHint() const override { return front(&QWidget::minimumSizeHint); }
    QSize sizeHint() const override { return front(&QWidget::sizeHint); }

private:
    // A hint from the current view only, widened to that view's minimum size. With no view at all
    // it gives an empty size.
    QSize front(QSize (QWidget::*hint)() const) const
    {
        const QWidget* view = currentWidget();
        if (!view)
            return {};
        // A view laid out by positions says what it needs by its minimum size.
        return (view->*hint)().expandedTo(view->minimumSize());
    }
};

// Every drawn icon is this many pixels on a side and starts transparent, so only the painted
// shapes show on the bar.
constexpr int kIconSide = 32;

QPixmap blankIcon()
{
    QPixmap pixmap(kIconSide, kIconSide);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// Units: a ruler marked in metres on one edge and feet on the other.
QIcon unitsIcon()
{
    QPixmap pixmap = blankIcon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF ruler(2, 9, 28, 14);
    p.setPen(QPen(QColor(90, 70, 20), 1.5));
    p.setBrush(QColor(245, 205, 90));
    p.drawRoundedRect(ruler, 2, 2);
    p.setPen(QPen(QColor(60, 45, 10), 1.2));
    // Top-edge ticks every 4 pixels from x=5 to x=29; odd ticks end at y=13 (4 long), even ticks
    // at y=15 (6 long).
    for (int i = 0; i < 7; ++i) {
        const qreal x = 5 + i * 4;
        p.drawLine(QPointF(x, 9), QPointF(x, i % 2 ? 13 : 15));
    }
    // Bottom-edge ticks every 6 pixels from x=7 to x=25, each 4 long, up from the ruler's lower
    // edge at y=23.
    for (int i = 0; i < 4; ++i) {
        const qreal x = 7 + i * 6;
        p.drawLine(QPointF(x, 23), QPointF(x, 19));
    }
    return QIcon(pixmap);
}

// Deleting one dive: a single sheet with a red cross.
QIcon deleteDiveIcon()
{
    QPixmap pixmap = blankIcon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(7, 3, 16, 22));
    p.setPen(QPen(QColor(150, 150, 150), 1.2));
    // Four grey text lines at y=8, 12, 16 and 20 inside the sheet.
    for (int y = 8; y <= 20; y += 4)
        p.drawLine(QPointF(10, y), QPointF(20, y));
    p.setPen(QPen(QColor(200, 20, 20), 3.5, Qt::SolidLine, Qt::RoundCap));
    // The cross's two strokes meet at (22, 24), over the lower right corner of the sheet and
    // partly beyond it.
    p.drawLine(QPointF(16, 18), QPointF(28, 30));
    p.drawLine(QPointF(28, 18), QPointF(16, 30));
    return QIcon(pixmap);
}

// Deleting all dives: a stack of sheets going into a bin.
QIcon deleteAllDivesIcon()
{
    QPixmap pixmap = blankIcon();
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(70, 70, 70), 1.2));
    p.setBrush(Qt::white);
    // Drawn from the back (offset 12) to the front (offset 6), so the nearest sheet covers the
    // others.
    for (int i = 2; i >= 0; --i)
        p.drawRect(QRectF(6 + i * 3, 1 + i * 3, 14, 12));
    QPainterPath bin;
    // A trapezoid 22 wide at y=15, narrowing to 16 wide at the bottom, drawn over the sheets'
    // lower part.
    bin.moveTo(5, 15);
    bin.lineTo(27, 15);
    bin.lineTo(24, 31);
    bin.lineTo(8, 31);
    bin.closeSubpath();
    p.setPen(QPen(QColor(120, 10, 10), 1.5));
    p.setBrush(QColor(210, 40, 40));
    p.drawPath(bin);
    p.setPen(QPen(QColor(255, 200, 200), 1.5));
    // Three light slats down the bin's face.
    for (qreal x : {11.0, 16.0, 21.0})
        p.drawLine(QPointF(x, 18), QPointF(x, 28));
    return QIcon(pixmap);
}

} // namespace

// Menus and tool bar come first, then the frame holding the navigation bar and the scrolling view
// area. SetMainWindow is called last, so the global never points to a half-built window.
MDI_MainFrm::MDI_MainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MDI_MainFrm"));
    setWindowTitle(QStringLiteral("Korvane\u00AE Computer Interface"));
    setWindowIcon(style()->standardIcon(QStyle::SP_ComputerIcon));
    resize(1024, 720);

    buildMenus();
    buildToolBar();

    auto* frame = new QWidget(this);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The navigation bar must exist before it is put into the layout.
    buildNavigationBar();
    layout->addWidget(SmartBar_);
    // A view larger than the window scrolls rather than being cut off.
    auto* scroller = new QScrollArea(frame);
    scroller->setObjectName(QStringLiteral("ViewScroller"));
    scroller->setFrameShape(QFrame::NoFrame);
    // The view stack takes all the room the scroll area has; scroll bars appear only when the
    // front view's hint is larger.
    scroller->setWidgetResizable(true);
    views_ = new ViewStack(scroller);
    views_->setObjectName(QStringLiteral("ViewArea"));
    // A blank page shown whenever no form is in front; visibleForm reports it as nullptr.
    noView_ = new QWidget(views_);
    views_->addWidget(noView_);
    scroller->setWidget(views_);
    layout->addWidget(scroller, 1);
    setCentralWidget(frame);

    buildStatusBar();
    SetMainWindow(this);
}

MDI_MainFrm::~MDI_MainFrm()
{
    // The global is cleared only while it still points to this window, so a newer window stays
    // registered.
    if (MainWindow() == this)
        SetMainWindow(nullptr);
}

// --- Bars and menus ---

void MDI_MainFrm::buildMenus()
{
    menus_ = new commandbar::MenuBar(this);
    menus_->setObjectName(QStringLiteral("MenuBar"));
    setMenuBar(menus_);
    menus_->addMenu(QStringLiteral("mnuFile"), QStringLiteral("Log Book"));
    // An empty key stands for a separator; *key tests its first character.
    for (const char* key : {"mnuNewLog", "mnuOpenLog", "mnuRestoreLog", "", "mnuImport", "mnuExport",
                            "mnuPrintLog", "", "mnuExit"}) {
        if (*key)
            menus_->addItem(QStringLiteral("mnuFile"), QString::fromLatin1(key), ItemType::Button);
        else
            menus_->addItem(QStringLiteral("mnuFile"), QString(), ItemType::Separator);
    }
    menus_->addMenu(QStringLiteral("mnuhelp"), QStringLiteral("Help"));
    for (const char* key : {"mnuContent", "mnuTech", "", "mnuSchedule", "mnuKindler", "", "mnuAbout"}) {
        if (*key)
            menus_->addItem(QStringLiteral("mnuhelp"), QString::fromLatin1(key), ItemType::Button);
        else
            menus_->addItem(QStringLiteral("mnuhelp"), QString(), ItemType::Separator);
    }
    // This caption is fixed text; setCaptions does not change it.
    menus_->item(QStringLiteral("mnuSchedule")).setCaption(QStringLiteral("Update Schedule..."));
    // The Add/Delete pop-up of the views' lists: never on the bar itself.
    menus_->addMenu(QStringLiteral("PopupMenu_Location_AddDelete"), QStringLiteral("Add/Delete"));
    menus_->addItem(QStringLiteral("PopupMenu_Location_AddDelete"), QStringLiteral("PopupMenu_Location_Add"),
                    ItemType::Button, QStringLiteral("Add"));
    menus_->addItem(QStringLiteral("PopupMenu_Location_AddDelete"), QStringLiteral("PopupMenu_Location_Delete"),
                    ItemType::Button, QStringLiteral("Delete"));
    // The pop-up's menu is hidden from the bar; ShowPopupMenu opens it at the cursor.
    menus_->item(QStringLiteral("PopupMenu_Location_AddDelete")).setVisible(false);
    connect(menus_, &commandbar::MenuBar::itemClicked, this, &MDI_MainFrm::MenuItem_Click);
}

void MDI_MainFrm::buildToolBar()
{
    SmartUI1_ = new commandbar::ToolBar(this);
    SmartUI1_->setObjectName(QStringLiteral("SmartUI1"));
    SmartUI1_->setMovable(false);
    SmartUI1_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    addToolBar(Qt::TopToolBarArea, SmartUI1_);
    commandbar::ToolBar& bar = *SmartUI1_;
    QStyle* s = style();
    // Sets the style's standard picture on a tool bar action that was just added under that key.
    const auto icon = [&](const char* key, QStyle::StandardPixmap pixmap) {
        bar.action(QString::fromLatin1(key))->setIcon(s->standardIcon(pixmap));
    };

    // Items appear on the bar in the order they are added.
    bar.add(QStringLiteral("Exit"), ItemType::Button);
    icon("Exit", QStyle::SP_DialogCloseButton);
    bar.add(QStringLiteral("NewLog"), ItemType::Button);
    icon("NewLog", QStyle::SP_FileIcon);
    bar.add(QStringLiteral("OpenLog"), ItemType::Button);
    icon("OpenLog", QStyle::SP_DialogOpenButton);
    bar.add(QString(), ItemType::Separator);
    bar.add(QStringLiteral("RestoreLog"), ItemType::Button);
    icon("RestoreLog", QStyle::SP_BrowserReload);
    bar.add(QString(), ItemType::Separator);
    bar.add(QStringLiteral("Print"), ItemType::Button);
    icon("Print", QStyle::SP_FileDialogDetailedView);
    bar.add(QStringLiteral("DataMenu"), ItemType::DropDown);
    bar.addChild(QStringLiteral("DataMenu"), QStringLiteral("Import"), ItemType::Button);
    bar.addChild(QStringLiteral("DataMenu"), QStringLiteral("Export"), ItemType::Button);
    bar.add(QStringLiteral("Units"), ItemType::DropDown);
    bar.addChild(QStringLiteral("Units"), QStringLiteral("Imperial"), ItemType::Check);
    bar.addChild(QStringLiteral("Units"), QStringLiteral("Metric"), ItemType::Check);
    bar.add(QStringLiteral("Help"), ItemType::DropDown);
    bar.addChild(QStringLiteral("Help"), QStringLiteral("HelpContents"), ItemType::Button);
    bar.addChild(QStringLiteral("Help"), QStringLiteral("TechSupport"), ItemType::Button);
    bar.addChild(QStringLiteral("Help"), QStringLiteral("UpdateSchedule"), ItemType::Button,
                 QStringLiteral("Update Schedule..."));
    bar.addChild(QStringLiteral("Help"), QStringLiteral("Kindler"), ItemType::Button);
    bar.addChild(QStringLiteral("Help"), QStringLiteral("About"), ItemType::Button);
    // Hidden items and separators keep their places, ready to be shown through SetToolVisible.
    bar.add(QStringLiteral("bar1"), ItemType::Separator).setVisible(false);
    bar.add(QStringLiteral("CheckFirmware"), ItemType::Button).setVisible(false);
    icon("CheckFirmware", QStyle::SP_ArrowUp);
    bar.item(QStringLiteral("CheckFirmware")).setToolTip(QStringLiteral("Check for new firmware"));
    bar.add(QStringLiteral("bar2"), ItemType::Separator).setVisible(false);
    bar.add(QStringLiteral("PDCSettings"), ItemType::DropDown).setVisible(false);
    bar.addChild(QStringLiteral("PDCSettings"), QStringLiteral("Manufacturing"), ItemType::Button);
    bar.addChild(QStringLiteral("PDCSettings"), QStringLiteral("LastSettings"), ItemType::Button);
    bar.addChild(QStringLiteral("PDCSettings"), QStringLiteral("ReadSettings"), ItemType::Button);
    bar.addChild(QStringLiteral("PDCSettings"), QStringLiteral("WriteSettings"), ItemType::Button);
    // The LTD box's drop-down opens the dives list in SmartUI1_DropDown.
    bar.add(QStringLiteral("LTD"), ItemType::TextBox);
    bar.add(QStringLiteral("Sort"), ItemType::Button).setVisible(false);
    icon("Sort", QStyle::SP_ArrowDown);
    bar.item(QStringLiteral("Sort")).setToolTip(QStringLiteral("Sort Dives Listing"));
    bar.add(QStringLiteral("Save"), ItemType::Button).setVisible(false);
    icon("Save", QStyle::SP_DialogSaveButton);
    bar.add(QStringLiteral("Blank1"), ItemType::Separator);
    bar.add(QStringLiteral("FirstDive"), ItemType::Button);
    icon("FirstDive", QStyle::SP_MediaSkipBackward);
    bar.add(QStringLiteral("PrevDive"), ItemType::Button);
    icon("PrevDive", QStyle::SP_MediaSeekBackward);
    bar.add(QStringLiteral("NextDive"), ItemType::Button);
    icon("NextDive", QStyle::SP_MediaSeekForward);
    bar.add(QStringLiteral("LastDive"), ItemType::Button);
    icon("LastDive", QStyle::SP_MediaSkipForward);
    bar.add(QStringLiteral("Blank2"), ItemType::Separator);
    bar.add(QStringLiteral("AddDive"), ItemType::Button);
    icon("AddDive", QStyle::SP_FileDialogNewFolder);
    bar.add(QStringLiteral("DeleteDive"), ItemType::Button);
    bar.action(QStringLiteral("DeleteDive"))->setIcon(deleteDiveIcon());
    // Deleting the whole log is kept apart from deleting one dive.
    bar.add(QString(), ItemType::Separator);
    bar.add(QStringLiteral("DeleteAllDives"), ItemType::Button);
    bar.action(QStringLiteral("DeleteAllDives"))->setIcon(deleteAllDivesIcon());
    bar.add(QString(), ItemType::Separator);
    bar.add(QStringLiteral("GoogleMaps"), ItemType::Button).setVisible(false);
    icon("GoogleMaps", QStyle::SP_DriveNetIcon);
    bar.item(QStringLiteral("GoogleMaps")).setToolTip(QStringLiteral("Google Maps"));

    // The drop-down parents show their pictures; their captions stay for
    // the items whose caption the bar shows (PDCSettings).
    const auto dropIcon = [&](const char* key, QStyle::StandardPixmap pixmap) {
        // A key whose widget is not a tool button gets no picture.
        if (auto* button = qobject_cast<QToolButton*>(bar.widgetFor(QString::fromLatin1(key))))
            button->setIcon(s->standardIcon(pixmap));
    };
    dropIcon("DataMenu", QStyle::SP_DirIcon);
    if (auto* button = qobject_cast<QToolButton*>(bar.widgetFor(QStringLiteral("Units"))))
        button->setIcon(unitsIcon());
    dropIcon("Help", QStyle::SP_DialogHelpButton);
    // PDCSettings shows its caption (text 529) instead of a picture.
    if (auto* button = qobject_cast<QToolButton*>(bar.widgetFor(QStringLiteral("PDCSettings"))))
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);

    connect(SmartUI1_, &commandbar::ToolBar::itemClicked, this, &MDI_MainFrm::SmartUI1_ItemClick);
    connect(SmartUI1_, &commandbar::ToolBar::dropDownRequested, this, &MDI_MainFrm::SmartUI1_DropDown);
}

void MDI_MainFrm::buildNavigationBar()
{
    SmartBar_ = new commandbar::NavigationBar(this);
    SmartBar_->setObjectName(QStringLiteral("SmartBar"));
    SmartBar_->setFixedWidth(170);
    // Each group holds the items added after it; every caption stays empty until setCaptions.
    SmartBar_->addGroup(QStringLiteral("Config_Header"), QString());
    SmartBar_->addItem(QStringLiteral("Personal"), QString());
    SmartBar_->addItem(QStringLiteral("DiveComputer"), QString());
    SmartBar_->addGroup(QStringLiteral("DiveLog_Header"), QString());
    SmartBar_->addItem(QStringLiteral("Dive"), QString());
    SmartBar_->addItem(QStringLiteral("Details"), QString());
    SmartBar_->addItem(QStringLiteral("Location"), QString());
    SmartBar_->addItem(QStringLiteral("Gear"), QString());
    SmartBar_->addItem(QStringLiteral("Buddies"), QString());
    SmartBar_->addGroup(QStringLiteral("DiveData_Header"), QString());
    SmartBar_->addItem(QStringLiteral("History"), QString());
    SmartBar_->addItem(QStringLiteral("Queries"), QString());
    connect(SmartBar_, &commandbar::NavigationBar::itemClicked, this, &MDI_MainFrm::SmartBar_ItemClick);
}

void MDI_MainFrm::buildStatusBar()
{
    SmartStatusBar_ = new commandbar::StatusBar(this);
    SmartStatusBar_->setObjectName(QStringLiteral("SmartStatusBar"));
    setStatusBar(SmartStatusBar_);
    for (const char* key : {"LTDN", "Date", "Time", "Model", "Location", "Site"})
        SmartStatusBar_->addPane(QString::fromLatin1(key));
    // Hidden until SetStatusBarVisible shows it.
    SmartStatusBar_->setVisible(false);
}

// All three bars must be built before this runs, since each item is found by its key. The menu
// captions are set before the tool bar's, because several tool tips and captions are copied from
// them.
void MDI_MainFrm::setCaptions()
{
    commandbar::NavigationBar& nav = *SmartBar_;
    nav.item(QStringLiteral("Config_Header")).setCaption(GetText(145));
    nav.item(QStringLiteral("DiveLog_Header")).setCaption(GetText(210));
    nav.item(QStringLiteral("DiveData_Header")).setCaption(GetText(200));
    nav.item(QStringLiteral("Personal")).setCaption(GetText(457));
    nav.item(QStringLiteral("DiveComputer")).setCaption(GetText(198));
    nav.item(QStringLiteral("Dive")).setCaption(GetText(196));
    nav.item(QStringLiteral("Details")).setCaption(GetText(205));
    nav.item(QStringLiteral("Location")).setCaption(GetText(382));
    nav.item(QStringLiteral("Gear")).setCaption(GetText(333));
    nav.item(QStringLiteral("Buddies")).setCaption(GetText(555));
    nav.item(QStringLiteral("History")).setCaption(GetText(342));
    nav.item(QStringLiteral("Queries")).setCaption(GetText(482));

    commandbar::MenuBar& menu = *menus_;
    menu.item(QStringLiteral("mnuFile")).setCaption(GetText(385));
    menu.item(QStringLiteral("mnuNewLog")).setCaption(GetText(416));
    menu.item(QStringLiteral("mnuOpenLog")).setCaption(GetText(442));
    menu.item(QStringLiteral("mnuRestoreLog")).setCaption(GetText(496));
    menu.item(QStringLiteral("mnuImport")).setCaption(GetText(348));
    menu.item(QStringLiteral("mnuExport")).setCaption(GetText(306));
    menu.item(QStringLiteral("mnuPrintLog")).setCaption(GetText(476));
    menu.item(QStringLiteral("mnuExit")).setCaption(GetText(305));
    menu.item(QStringLiteral("mnuhelp")).setCaption(GetText(339));
    menu.item(QStringLiteral("mnuContent")).setCaption(GetText(147));
    menu.item(QStringLiteral("mnuTech")).setCaption(GetText(564));
    menu.item(QStringLiteral("mnuAbout")).setCaption(GetText(622));
    menu.item(QStringLiteral("mnuKindler")).setCaption(GetText(754));

    commandbar::ToolBar& bar = *SmartUI1_;
    const auto tip = [&](const char* key, const QString& text) {
        bar.item(QString::fromLatin1(key)).setToolTip(text);
    };
    const auto caption = [&](const char* key, const QString& text) {
        bar.item(QString::fromLatin1(key)).setCaption(text);
    };
    const auto menuCaption = [&](const char* key) { return menu.item(QString::fromLatin1(key)).caption(); };
    tip("NewLog", menuCaption("mnuNewLog"));
    tip("OpenLog", menuCaption("mnuOpenLog"));
    tip("RestoreLog", menuCaption("mnuRestoreLog"));
    tip("Print", menuCaption("mnuPrintLog"));
    tip("DataMenu", GetText(349));
    caption("Import", menuCaption("mnuImport"));
    caption("Export", menuCaption("mnuExport"));
    tip("Units", GetText(589));
    caption("Imperial", GetText(347));
    caption("Metric", GetText(405));
    tip("Help", GetText(339));
    tip("Exit", GetText(305));
    caption("HelpContents", menuCaption("mnuContent"));
    caption("TechSupport", menuCaption("mnuTech"));
    caption("About", menuCaption("mnuAbout"));
    caption("Kindler", GetText(754));
    tip("LTD", GetText(228));
    tip("Save", GetText(509));
    tip("FirstDive", GetText(318));
    tip("PrevDive", GetText(473));
    tip("NextDive", GetText(420));
    tip("LastDive", GetText(371));
    tip("AddDive", GetText(106));
    tip("DeleteDive", GetText(185));
    tip("DeleteAllDives", GetText(184));
    caption("PDCSettings", GetText(529));
    caption("Manufacturing", GetText(392));
    caption("LastSettings", GetText(373));
    caption("ReadSettings", GetText(486));
    caption("WriteSettings", GetText(514));
    caption("CheckFirmware", GetText(762));
}

// --- Tray icon ---

void MDI_MainFrm::createTrayIcon()
{
    // Desktops without a notification area get no icon.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // SysTray_ stays null without a notification area; removeTrayIcon checks for that.
    SysTray_ = new QSystemTrayIcon(windowIcon(), this);
    SysTray_->setObjectName(QStringLiteral("SysTray"));
    SysTray_->setToolTip(QStringLiteral("Korvane Keelbook ") + ProgramVersion);
    // Only a plain click opens the about box; other activations are ignored.
    connect(SysTray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            SysTray_LeftButtonClick();
    });
    SysTray_->show();
}

// --- About box ---

void MDI_MainFrm::mnuAbout_Click()
{
    // The about box gets AboutShowing, which SysTray_LeftButtonClick checks before opening
    // another.
    frmAbout box(AboutShowing, this);
    ModalForms::Exec(box);
}

void MDI_MainFrm::SysTray_LeftButtonClick()
{
    // One about box at a time from the tray.
    if (AboutShowing)
        return;
    // The about box is opened through runCommand, not called directly.
    runCommand([this] { mnuAbout_Click(); });
}

void MDI_MainFrm::removeTrayIcon()
{
    if (!SysTray_)
        return;
    SysTray_->hide();
    // The icon is deleted later from the event loop. The pointer is cleared, so a second call
    // returns at once.
    SysTray_->deleteLater();
    SysTray_ = nullptr;
}

// --- Child views ---

QWidget* MDI_MainFrm::viewForm(int view) const
{
    // forms_ holds guarded pointers, so a form that has been deleted reads as nullptr here.
    return isView(view) ? forms_[view].data() : nullptr;
}

QWidget* MDI_MainFrm::visibleForm() const
{
    QWidget* current = views_->currentWidget();
    return current == noView_ ? nullptr : current;
}

// Loads the view form when it is not loaded, then brings it to the front.
void MDI_MainFrm::ShowForm(int view)
{
    if (!isView(view))
        return;
    // A reference into forms_, so the new form is stored in the slot itself.
    QPointer<QWidget>& slot = forms_[view];
    if (!slot) {
        ChildView* form = newForm(view, views_);
        // The form goes into the stack before its Form_Load runs, so it already has its parent and
        // place while loading.
        slot = dynamic_cast<QWidget*>(form);
        views_->addWidget(slot);
        form->Form_Load();
    }
    if (slot)
        views_->setCurrentWidget(slot);
}

// Unloads the view form; its own close handling runs first.
void MDI_MainFrm::CloseForm(int view)
{
    if (!isView(view) || !forms_[view])
        return;
    QWidget* form = forms_[view];
    // The slot is emptied before Form_Unload runs, so during the unload viewForm already returns
    // nullptr for this view.
    forms_[view] = nullptr;
    dynamic_cast<ChildView*>(form)->Form_Unload();
    // The blank page goes to the front first, so removing the form does not bring another loaded
    // view forward.
    if (views_->currentWidget() == form)
        views_->setCurrentWidget(noView_);
    views_->removeWidget(form);
    form->hide();
    // The form is deleted from the event loop, after the current call chain has left it.
    form->deleteLater();
}

void MDI_MainFrm::HideForm(int view)
{
    QWidget* form = viewForm(view);
    // Only a form in front is hidden, and it stays loaded. ShowForm brings it back without a new
    // Form_Load.
    if (form && views_->currentWidget() == form)
        views_->setCurrentWidget(noView_);
}

// --- Bars ---

commandbar::Item& MDI_MainFrm::keptItem(KeptItems& kept, const QString& key,
                                        const std::function<commandbar::Item&()>& find)
{
    // A linear search of the items already found; find runs once per key, and its item's address
    // is kept for later calls.
    for (const auto& [name, item] : kept)
        if (name == key)
            return *item;
    commandbar::Item& item = find();
    kept.emplace_back(key, &item);
    return item;
}

commandbar::Item& MDI_MainFrm::toolItem(const QString& key)
{
    return keptItem(toolItems_, key, [&]() -> commandbar::Item& { return SmartUI1_->item(key); });
}

commandbar::Item& MDI_MainFrm::statusItem(const QString& key)
{
    return keptItem(statusItems_, key, [&]() -> commandbar::Item& { return SmartStatusBar_->item(key); });
}

void MDI_MainFrm::SetToolVisible(const QString& key, bool visible)
{
    toolItem(key).setVisible(visible);
}

void MDI_MainFrm::SetToolEnabled(const QString& key, bool enabled)
{
    toolItem(key).setEnabled(enabled);
}

void MDI_MainFrm::SetToolValue(const QString& key, const QString& value)
{
    commandbar::Item& item = toolItem(key);
    // A check item is pressed by a value that reads as a non-zero number; "0" or a value that
    // reads as 0 releases it. Other items take the text as it is.
    if (item.type() == ItemType::Check)
        item.setPressed(basic::Val(value) != 0);
    else
        item.setValue(value);
}

void MDI_MainFrm::SetStatusText(const QString& key, const QString& text)
{
    statusItem(key).setCaption(text);
}

void MDI_MainFrm::SetStatusItemVisible(const QString& key, bool visible)
{
    statusItem(key).setVisible(visible);
}

void MDI_MainFrm::SetStatusBarVisible(bool visible)
{
    SmartStatusBar_->setVisible(visible);
}

void MDI_MainFrm::SetNavSelected(const QString& key, bool selected)
{
    SmartBar_->item(key).setSelected(selected);
}

// --- Errors ---

void MDI_MainFrm::reportError(const std::exception& error)
{
    Global_Functions::ShowDbError(error);
}

void MDI_MainFrm::closeEvent(QCloseEvent* event)
{
    // The event itself never closes the window; mnuExit_Click decides what happens instead.
    event->ignore();
    bool cancel = false;
    MDIForm_QueryUnload(cancel);
}

void MDI_MainFrm::MDIForm_QueryUnload(bool& cancel)
{
    // cancel is always set, so the close box never closes the window by itself.
    cancel = true;
    mnuExit_Click();
}

void MDI_MainFrm::ShowPopupMenu(bool deleteEnabled, const QString& addCaption, const QString& deleteCaption)
{
    // One menu serves every view: each says what its items read, so none
    // shows the words another view left.
    menus_->item(QStringLiteral("PopupMenu_Location_Add")).setCaption(addCaption);
    menus_->item(QStringLiteral("PopupMenu_Location_Delete")).setCaption(deleteCaption);
    // Only Delete can be disabled; Add is always enabled.
    menus_->item(QStringLiteral("PopupMenu_Location_Delete")).setEnabled(deleteEnabled);
    menus_->popup(QStringLiteral("PopupMenu_Location_AddDelete"), QCursor::pos());
}

void MDI_MainFrm::SmartUI1_DropDown(const QString& key)
{
    // Only the LTD box has a drop-down panel handled here.
    if (key != QLatin1String("LTD"))
        return;
    // A fresh list at every opening: it never offers a dive that has gone.
    auto* list = new DivesListingFrm();
    // The list fills itself through runCommand before the panel shows it.
    runCommand([list] { list->Form_Load(); });
    SmartUI1_->showDropDownPanel(list);
    // Closed at once, before the pick asks anything; the tool bar deletes the
    // list later, from the event loop.
    connect(list, &DivesListingFrm::picked, SmartUI1_, &commandbar::ToolBar::closeDropDown);
}

// The dive editor's form: its controls by name and index, what it prepares
// when it loads, the clearing before a fill, and the registry values it
// writes when it closes.
#include "dive/DiveFrm.h"

#include "common/base/Global_Functions_System.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "platform/commandbar/PropertyGrid.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/system/System.h"
#include "shell/ShellState.h"
#include "ui_DiveFrm.h"

#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QGridLayout>
#include <QLocale>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <vector>

using Global_Functions::GetText;

namespace {

// A unit box names the unit its value is shown in; the loading picks the
// entry. The diver can't change it (no conversion would follow): clicks and
// keys go nowhere. Being out of the focus chain, it never takes the wheel
// either: a notch over it scrolls the view, as over any box not entered.
class UnitBoxGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

// The tank labels stand once beside the tank tabs and serve every tab: each
// label is kept on the row of its boxes, whatever the fonts make the rows'
// heights and wherever the tab bar puts the pages.
//
// Rows are paired and the labels placed only once a relayout has run its
// course: while the window changes size (it goes down and comes back for the
// transfer dialog) the pages and the labels are moved one after the other,
// and a position read in between is already out of date. So every move,
// resize, show or relayout of the parts asks for one pass afterwards, which
// works from where the rows' cells stand then, not from the last correction.
class TankRowAligner : public QObject {
public:
    TankRowAligner(QWidget* labels, QGridLayout* labelGrid, QTabWidget* tabs,
                   std::initializer_list<QGridLayout*> pageGrids)
        : QObject(labels),
          labels_(labels),
          labelGrid_(labelGrid),
          tabs_(tabs),
          pageGrids_(pageGrids)
    {
        constexpr int spacing = 6;
        labelGrid_->setVerticalSpacing(spacing);
        for (QGridLayout* grid : pageGrids_)
            grid->setVerticalSpacing(spacing);
        pairRows();
        // Room below the last row goes to no row, so the rows stay paired.
        labelGrid_->setRowStretch(kRows, 1);
        for (QGridLayout* grid : pageGrids_)
            grid->setRowStretch(kRows, 1);
        labels_->installEventFilter(this);
        tabs_->installEventFilter(this);
        for (QGridLayout* grid : pageGrids_)
            grid->parentWidget()->installEventFilter(this);
        connect(tabs_, &QTabWidget::currentChanged, this, [this] { request(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::LayoutRequest:
            if (watched->isWidgetType())
                request();
            break;
        default:
            break;
        }
        return false;
    }

private:
    static constexpr int kRows = 11;

    static int rowHeight(const QGridLayout* grid, int row)
    {
        int height = 0;
        for (int c = 0; c < grid->columnCount(); ++c)
            if (const QLayoutItem* item = grid->itemAtPosition(row, c))
                height = std::max(height, item->sizeHint().height());
        return height;
    }

    // Each row as tall as its tallest box on any page or beside the labels;
    // the boxes' heights change with the style and fonts they get when shown.
    // Only a change is set, so that a pass ends the passes it causes.
    void pairRows()
    {
        for (int r = 0; r < kRows; ++r) {
            int height = rowHeight(labelGrid_, r);
            for (QGridLayout* grid : pageGrids_)
                height = std::max(height, rowHeight(grid, r));
            if (labelGrid_->rowMinimumHeight(r) != height)
                labelGrid_->setRowMinimumHeight(r, height);
            for (QGridLayout* grid : pageGrids_)
                if (grid->rowMinimumHeight(r) != height)
                    grid->setRowMinimumHeight(r, height);
        }
    }

    void request()
    {
        if (pending_)
            return;
        pending_ = true;
        QMetaObject::invokeMethod(this, [this] { follow(); }, Qt::QueuedConnection);
    }

    // The labels' first row starts where the shown page's first row does.
    void follow()
    {
        pending_ = false;
        pairRows();
        QWidget* page = tabs_->currentWidget();
        const auto shown = std::find_if(pageGrids_.begin(), pageGrids_.end(),
                                        [page](const QGridLayout* grid) { return grid->parentWidget() == page; });
        if (shown == pageGrids_.end() || !labels_->isVisible() || !page->isVisible())
            return;
        QGridLayout* pageGrid = *shown;
        // Lay out now whatever is still waiting, so the cells are where they
        // will be shown.
        labelGrid_->activate();
        pageGrid->activate();
        QWidget* common = labels_->parentWidget();
        const int boxRow = page->mapTo(common, pageGrid->cellRect(1, 0).topLeft()).y();
        QMargins margins = labelGrid_->contentsMargins();
        // Where the label row starts below the grid's own top margin.
        const int labelRow = labels_->mapTo(common, labelGrid_->cellRect(1, 0).topLeft()).y() - margins.top();
        const int top = boxRow - labelRow;
        if (top >= 0 && top != margins.top()) {
            margins.setTop(top);
            labelGrid_->setContentsMargins(margins);
        }
    }

    QWidget* labels_;
    QGridLayout* labelGrid_;
    QTabWidget* tabs_;
    std::vector<QGridLayout*> pageGrids_;
    bool pending_ = false;
};

void setRegValue(const char* name, const QString& value)
{
    Global_Functions::SetRegValue(Global_Functions::HKEY_LOCAL_MACHINE, Global_Functions::KeelbookKey,
                                  QString::fromLatin1(name), Global_Functions::REG_SZ, value);
}

} // namespace

DiveFrm::DiveFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::DiveFrm>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("DiveFrm"));
    bindControls();
    SlideTimer = new QTimer(this);
    SlideTimer->setObjectName(QStringLiteral("SlideTimer"));
    SlideTimer->setInterval(3000);
    thumbs_.push_back(ui->Photos_0);
    using commandbar::ItemType;
    for (const char* key : {"First", "Prev", "Next", "Last", "Add", "Delete"})
        ui->Cmd->add(QString::fromLatin1(key), ItemType::Button, QString::fromLatin1(key));
    ui->Cmd->add(QStringLiteral("Panel"), ItemType::Label);
    ui->Image1->hide();
    ui->BG->hide();
    for (QWidget* w : std::initializer_list<QWidget*>{ui->Text3_8, ui->Units_Opt_5, ui->Combo1_1, ui->Check4_0,
                                                     ui->Check4_1, ui->NewLabel3_4, ui->NewLabel3_16,
                                                     ui->NewLabel3_35, ui->FO2Cbo, ui->Newlbl_10, ui->DataType_Check_3})
        w->hide();
    // A unit box shows its unit whole, whatever box it sits beside, and
    // can't be changed.
    auto* guard = new UnitBoxGuard(this);
    for (QComboBox* units : Units_Opt_) {
        units->setMinimumContentsLength(4);
        units->setFocusPolicy(Qt::NoFocus);
        units->installEventFilter(guard);
    }
    // The unit boxes beside the bottom times are texts; Tab passes them by.
    for (QLineEdit* unit : {ui->Text3_12, ui->Text3_31})
        unit->setFocusPolicy(Qt::NoFocus);
    new TankRowAligner(ui->TankLabels, ui->TankLabelsLay, ui->SmartTab2,
                       {ui->TankPage1Lay, ui->TankPage2Lay, ui->TankPage3Lay});
    ChildViews::registerView<View::Dive>(this);
    connectHandlers();
}

DiveFrm::~DiveFrm()
{
    ChildViews::unregisterView<View::Dive>(this);
}

void DiveFrm::bindControls()
{
    const auto find = [this]<class T>(T*, const QString& name) {
        T* w = findChild<T*>(name);
        Q_ASSERT(w);
        return w;
    };
    for (int i = 0; i < 35; ++i)
        Text3_[size_t(i)] = findChild<QLineEdit*>(QStringLiteral("Text3_%1").arg(i));
    for (int i = 0; i < 3; ++i) {
        Masked1_[size_t(i)] = find(static_cast<QLineEdit*>(nullptr), QStringLiteral("Masked1_%1").arg(i));
        TIDTxt_[size_t(i)] = find(static_cast<QLineEdit*>(nullptr), QStringLiteral("TIDTxt_%1").arg(i));
        NewCylList_[size_t(i)] = find(static_cast<QComboBox*>(nullptr), QStringLiteral("NewCylList_%1").arg(i));
        for (int b = 0; b < 2; ++b)
            TankCheck_[size_t(i)][size_t(b)] =
                find(static_cast<QCheckBox*>(nullptr), QStringLiteral("Check%1_%2").arg(i + 1).arg(b));
    }
    for (int i = 0; i < 4; ++i) {
        Combo1_[size_t(i)] = find(static_cast<QComboBox*>(nullptr), QStringLiteral("Combo1_%1").arg(i));
        DataType_Check_[size_t(i)] = find(static_cast<QCheckBox*>(nullptr), QStringLiteral("DataType_Check_%1").arg(i));
    }
    for (int i = 0; i < 14; ++i)
        Units_Opt_[size_t(i)] = find(static_cast<QComboBox*>(nullptr), QStringLiteral("Units_Opt_%1").arg(i));
    for (int i = 0; i < 2; ++i)
        AMPM_Opt_[size_t(i)] = find(static_cast<QComboBox*>(nullptr), QStringLiteral("AMPM_Opt_%1").arg(i));
    for (int i = 0; i < 36; ++i)
        NewLabel3_[size_t(i)] = findChild<QLabel*>(QStringLiteral("NewLabel3_%1").arg(i));
}

QCheckBox* DiveFrm::Normal_Check() const { return ui->Normal_Check; }
QCheckBox* DiveFrm::Gauge_Check() const { return ui->Gauge_Check; }
QCheckBox* DiveFrm::Free_Check() const { return ui->Free_Check; }
QCheckBox* DiveFrm::NoDeco_Check() const { return ui->NoDeco_Check; }
QCheckBox* DiveFrm::Deco_Check() const { return ui->Deco_Check; }
QCheckBox* DiveFrm::Viol_Check() const { return ui->Viol_Check; }
QComboBox* DiveFrm::FO2Cbo() const { return ui->FO2Cbo; }
QComboBox* DiveFrm::SiteCbo() const { return ui->SiteCbo; }
QComboBox* DiveFrm::LocationCbo() const { return ui->LocationCbo; }
QTabWidget* DiveFrm::SmartTab1() const { return ui->SmartTab1; }
QTabWidget* DiveFrm::SmartTab2() const { return ui->SmartTab2; }
QTabWidget* DiveFrm::SmartTab3() const { return ui->SmartTab3; }
QFrame* DiveFrm::Frame1() const { return ui->Frame1; }
QPlainTextEdit* DiveFrm::MemoTxt() const { return ui->MemoTxt; }
QLineEdit* DiveFrm::CapTxt() const { return ui->CapTxt; }
QLineEdit* DiveFrm::PathTxt() const { return ui->PathTxt; }
QToolButton* DiveFrm::CylOptCmd() const { return ui->CylOptCmd; }
QToolButton* DiveFrm::DefaultCmd() const { return ui->DefaultCmd; }
commandbar::ToolBar* DiveFrm::Cmd() const { return ui->Cmd; }
commandbar::PropertyGrid* DiveFrm::Properties() const { return ui->Properties; }
QLabel* DiveFrm::NewLabel3(int i) const { return NewLabel3_.at(size_t(i)); }
QLabel* DiveFrm::PreviewImage() const { return ui->PreviewImage; }
QFrame* DiveFrm::BG() const { return ui->BG; }

// --- Loading and closing ---

void DiveFrm::Form_Load()
{
    if (MainWindowServices* w = MainWindow())
        sys::attempt([w] { w->SetToolVisible(QStringLiteral("Save"), true); });
    MDI_Module::EnableDiveTools();
    CurrentView = View::Dive;
    ShownFormID = View::Dive;
    if (MainWindowServices* w = MainWindow())
        sys::attempt([w] { w->SetToolVisible(QStringLiteral("Units"), true); });
    MDI_Module::HideStatusBar();
    LastPhotoIndex = -1;
    ThumbLeft = ui->Photos_0->x();
    ThumbWidth = ui->Photos_0->width();
    ThumbHeight = ui->Photos_0->height();
    PreviewWidth = ui->PreviewImage->maximumWidth();
    PreviewHeight = ui->PreviewImage->maximumHeight();
    ui->BorderLay->setAlignment(ui->PreviewImage, Qt::AlignCenter);
    setCaptions();
    // The page remembered in DiveT1 (1 to 3); any other value keeps page 1.
    if (DiveEditorTab >= 1 && DiveEditorTab <= 3)
        ui->SmartTab1->setCurrentIndex(DiveEditorTab - 1);
    // No context menu on the lists whose right button opens the pop-up.
    for (QWidget* list : {static_cast<QWidget*>(ui->SiteCbo), static_cast<QWidget*>(ui->LocationCbo),
                          static_cast<QWidget*>(NewCylList(0)), static_cast<QWidget*>(NewCylList(1)),
                          static_cast<QWidget*>(NewCylList(2))})
        Global_Functions::NoContextMenuProc(list);
    sys::attempt([this] { LOCATION_Load_Site(); });
    sys::attempt([this] { LOCATION_Load_Location(); });
    DIVE_InitAll();
}

void DiveFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Dive>();
    Form_QueryUnload();
}

void DiveFrm::Form_QueryUnload()
{
    DiveEditorTab = uint8_t(ui->SmartTab1->currentIndex() + 1);
    setRegValue("DiveT1", QString::number(DiveEditorTab));
    setRegValue("LastPhotoPath", LastPhotoPath);
    // The editor never changes these two; the close writes back what the
    // start-up read.
    if (LastLocation != QLatin1String("0"))
        setRegValue("LastLocation", LastLocation);
    if (LastDiveSite != QLatin1String("0"))
        setRegValue("LastDiveSite", LastDiveSite);
    // Closing saves no edits: whoever closes the editor has offered that.
    if (MainWindowServices* w = MainWindow()) {
        sys::attempt([w] { w->SetToolVisible(QStringLiteral("Save"), false); });
        sys::attempt([w] { w->SetNavSelected(QStringLiteral("Dive"), false); });
    }
    ShownFormID = 0;
    CurrentView = 0;
}

void DiveFrm::setCaptions()
{
    const auto colon = [](int n) { return GetText(n) + QStringLiteral(":"); };
    ui->NewLabel1_0->setText(GetText(217));
    ui->NewLabel1_1->setText(GetText(382));
    ui->NoPhoto_0->setText(GetText(433));
    ui->NoPhoto_1->setText(GetText(434));
    ui->NewLabel3_17->setText(GetText(196).toUpper());
    const std::pair<int, int> labels[] = {{0, 375}, {2, 172}, {1, 452}, {18, 453}, {20, 456}, {3, 578}, {6, 9200},
                                          {7, 667}, {8, 478},  {9, 397}, {26, 407}, {10, 125}, {22, 137}};
    for (const auto& [i, n] : labels)
        NewLabel3(i)->setText(colon(n));
    const std::pair<QLabel*, int> tankLabels[] = {{ui->Newlbl_1, 699}, {ui->Newlbl_0, 628}, {ui->Newlbl_6, 536},
                                                  {ui->Newlbl_8, 249}, {ui->Newlbl_3, 610}, {ui->Newlbl_2, 171},
                                                  {ui->Newlbl_5, 125}, {ui->Newlbl_4, 625}, {ui->Newlbl_9, 506}};
    for (const auto& [label, n] : tankLabels)
        label->setText(colon(n));
    ui->PathLbl->setText(colon(314));
    // The tank time's unit: minutes on every tank.
    ui->Text3_31->setText(QStringLiteral("min."));
    ui->SmartTab3->setTabText(0, GetText(203));
    ui->SmartTab3->setTabText(1, GetText(212));
    ui->SmartTab3->setTabText(2, GetText(218));
    const std::pair<QCheckBox*, int> boxes[] = {
        {DataType_Check(0), 390}, {DataType_Check(1), 451}, {DataType_Check(2), 454}, {DataType_Check(3), 791},
        {ui->Normal_Check, 631},  {ui->Gauge_Check, 330},   {ui->Free_Check, 688},    {ui->NoDeco_Check, 424},
        {ui->Deco_Check, 178},    {ui->Viol_Check, 601}};
    for (const auto& [box, n] : boxes)
        box->setText(GetText(n));
    for (int t = 0; t < 3; ++t)
        ui->SmartTab2->setTabText(t, GetText(560) + QStringLiteral(" %1").arg(t + 1));
    ui->SmartTab1->setTabText(0, GetText(596));
    ui->SmartTab1->setTabText(1, GetText(460));
    ui->SmartTab1->setTabText(2, GetText(402));
    for (int t = 1; t <= 3; ++t) {
        TankCheck(t, 0)->setText(GetText(441));
        TankCheck(t, 1)->setText(GetText(439));
    }
    const struct {
        const char* key;
        int caption;
        int tip;
    } photoTools[] = {{"First", 9540, 319}, {"Prev", 9541, 474}, {"Next", 9542, 421},
                      {"Last", 9543, 372},  {"Add", 639, 639},   {"Delete", 182, 182}};
    for (const auto& tool : photoTools)
        sys::attempt([&] {
            commandbar::Item& item = ui->Cmd->item(QString::fromLatin1(tool.key));
            item.setCaption(GetText(tool.caption));
            item.setToolTip(GetText(tool.tip));
        });
    // The two cylinder buttons say what they do; the tips say it at length.
    ui->CylOptCmd->setText(GetText(9544));
    ui->CylOptCmd->setToolTip(GetText(738));
    ui->DefaultCmd->setText(GetText(9545));
    ui->DefaultCmd->setToolTip(GetText(761));
    ui->SiteCbo->setToolTip(GetText(581));
    ui->LocationCbo->setToolTip(GetText(581));
}

void DiveFrm::DIVE_InitAll()
{
    DIVE_ClearInfo();
    DIVE_InitBreathingGas();
    DIVE_InitVARI();
    sys::attempt([this] { DIVE_InitCylinder(); });
    DIVE_InitDiveInfo();
}

void DiveFrm::DIVE_ClearInfo()
{
    const QSignalBlocker block(this);
    loading_ = true;
    Masked1(0)->setText(QStringLiteral("01/01/") + QString::number(QDate::currentDate().year()));
    Masked1(1)->setText(QStringLiteral("00:00"));
    Masked1(2)->setText(QStringLiteral("00:00"));
    for (int i = 0; i <= 8; ++i)
        Text3(i)->clear();
    ui->MemoTxt->clear();
    for (int i = 0; i < 3; ++i)
        TIDTxt(i)->setText(QStringLiteral("0"));
    for (int t = 1; t <= 3; ++t) {
        TankCheck(t, 0)->setChecked(false);
        TankCheck(t, 1)->setChecked(true);
    }
    ui->Check4_0->setChecked(false);
    ui->Check4_1->setChecked(true);
    CurrentDive.TID1 = CurrentDive.TID2 = CurrentDive.TID3 = 0;
    CurrentDive.TANK1ON = CurrentDive.TANK2ON = CurrentDive.TANK3ON = CurrentDive.RECVON = false;
    CurrentDive.IsGaugeDive = false;
    loading_ = false;
}

void DiveFrm::DIVE_InitBreathingGas()
{
    const QString air = GetText(627);
    for (int i : {0, 2, 3})
        Combo1(i)->clear();
    ui->FO2Cbo->clear();
    for (QComboBox* list : {Combo1(0), Combo1(2), Combo1(3), ui->FO2Cbo})
        list->addItem(air);
    for (int p = 21; p <= 50; ++p) {
        Combo1(0)->addItem(QStringLiteral("%1%").arg(p));
        ui->FO2Cbo->addItem(QStringLiteral("%1%").arg(p));
    }
    for (int p = 21; p <= 100; ++p) {
        Combo1(2)->addItem(QStringLiteral("%1%").arg(p));
        Combo1(3)->addItem(QStringLiteral("%1%").arg(p));
    }
    for (QComboBox* list : {Combo1(0), Combo1(2), Combo1(3), ui->FO2Cbo})
        list->setCurrentIndex(-1);
}

void DiveFrm::DIVE_InitVARI()
{
    Combo1(1)->clear();
    if (UnitSystem == 1)
        Combo1(1)->addItems({"0-20FT/Min", "20-30FT/Min", "30-40FT/Min", "40-50FT/Min", "50-60FT/Min", ">60FT/Min"});
    else
        Combo1(1)->addItems({"0-6M/Min", "6-9M/Min", "9-12M/Min", "12-15M/Min", "15-18M/Min", ">18M/Min"});
    Combo1(1)->setCurrentIndex(-1);
}

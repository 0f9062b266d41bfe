/*
 * Shows one dive's profile as a graph, a sample grid, an LCD-style panel of labels and a tool bar
 * for stepping and replaying. Form_Load checks the current dive's data type and depth.
 * Detail_Initinfo then loads DiveInfo, and Detail_InitArr reads and repairs the samples, builds
 * table_ with buildProfile and fills the grid. Detail_InitGraph sets scales_ and Detail_DrawGraph
 * draws the graph, keeping a clean copy in tmpPic. MarkerIndex is shared by the grid, arrow keys,
 * mouse, tool bar and replay timer: each moves it, has Detail_ReDrawGraph restore the clean copy,
 * and draws the marker. showNoProfile resets all of this when a dive has nothing to show.
 */
#include "profile/DetailsFrm.h"

#include "common/Global_Functions_Models.h"
#include "common/base/Global_Functions_Faults.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/Global_Functions_ValueTexts.h"
#include "common/base/SharedState.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "platform/basic/Basic.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/ToolBar.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/printer/Backends.h"
#include "profile/PictureBox.h"

#include "ui_DetailsFrm.h"

#include <QAction>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>

using Global_Functions::GetText;
using namespace profile;

namespace {

// The key codes the handlers compare.
constexpr int KeyLeft = 37;
// Only Left (37) and Right (39) are compared anywhere. Up and Down are mapped to 38 and 40 but
// step nothing.
constexpr int KeyRight = 39;

// Maps Qt's arrow keys to these codes. Every other key passes through unchanged, so it can never
// equal 37 or 39 by accident unless Qt uses those values.
int keyCodeOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Left: return KeyLeft;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return KeyRight;
    case Qt::Key_Down: return 40;
    default: return qtKey;
    }
}

// Twips of the form's layout to the screen's pixels.
int px(double twips)
{
    // Fifteen twips per pixel, rounded half away from zero: 2640 twips gives 176 px, 615 gives 41
    // px and -120 gives -8 px. The int cast truncates -8.5 toward zero.
    return int(twips / 15.0 + (twips < 0 ? -0.5 : 0.5));
}

// One width per grid column, in the order setColumns names them, with Status last and widest.
// Form_Load replaces these with the fitted widths kept in ColumnWidths.
constexpr std::array<int, 15> FormColumnWidths = {60, 50, 70, 70, 40, 60, 50, 70, 70, 70, 50, 50, 45, 50, 200};

const QString KeyStatus = QStringLiteral("Status");
const QString KeyPlay = QStringLiteral("Play");
const QString KeyPause = QStringLiteral("Pause");

} // namespace

DetailsFrm::DetailsFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::DetailsFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Details>(this);
    setObjectName(QStringLiteral("DetailsFrm"));
    setFocusPolicy(Qt::StrongFocus);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    ui->Frame1->setPalette(white);

    Graph()->fitDrawing();
    tmpPic()->fitDrawing();
    // An offscreen image the size of the view. Detail_InitGraph draws the axes and labels into it,
    // and paintEvent copies it onto the widget; the handler requests a repaint whenever the image
    // changes.
    form_ = std::make_unique<printer::Surface>(std::make_unique<printer::ImageBackend>(size()));
    form_->backendAs<printer::ImageBackend>()->setChangedHandler([this] { update(); });

    // The grid as the form holds it: captions and widths before any dive.
    Grid()->setColumns({QStringLiteral("Time"), QStringLiteral("Depth"), QStringLiteral("TLBG"),
                        QStringLiteral("O2BG"), QStringLiteral("Tank"), QStringLiteral("Pressure"),
                        QStringLiteral("PO2 (ATA)"), QStringLiteral("Ascent"), QStringLiteral("ATR"),
                        QStringLiteral("NDL"), QStringLiteral("Deco"), QStringLiteral("Stop"),
                        QStringLiteral("Temp"), QStringLiteral("Link"), QStringLiteral("Status")});
    // The loop covers all 15 columns, so the caption list and FormColumnWidths must stay the same
    // length.
    for (int c = 0; c < 15; ++c)
        Grid()->setColumnWidth(c, FormColumnWidths[size_t(c)]);
    // A change of grid row moves the marker through Grid_SelChange.
    connect(Grid(), &commandbar::GridList::selectionChanged, this, [this](int) { Grid_SelChange(); });

    playTimer_ = new QTimer(this);
    playTimer_->setObjectName(QStringLiteral("PlayTimer"));
    // 500 ms is also the x2 speed. startReplay sets an interval only for the x keys, so plain Play
    // reuses the last speed chosen, 500 ms until then.
    playTimer_->setInterval(500);
    connect(playTimer_, &QTimer::timeout, this, &DetailsFrm::PlayTimer_Timer);
    flashTimer_ = new QTimer(this);
    flashTimer_->setObjectName(QStringLiteral("FlashTimer"));
    // Stopped in Form_Unload together with the play timer.
    flashTimer_->setInterval(1000);
    connect(flashTimer_, &QTimer::timeout, this, &DetailsFrm::FlashTimer_Timer);

    // Keys pressed on the graph are mapped through keyCodeOf, like the view's own keys.
    connect(Graph(), &PictureBox::keyPressed, this, [this](int key) { Graph_KeyDown(keyCodeOf(key)); });
    connect(Graph(), &PictureBox::mousePressed, this,
            [this](Qt::MouseButton button, const QPointF& at) { Graph_MouseDown(button, at.x()); });
    buildToolBar();
    buildLcd();
    // The view needs the room its panels are placed in; a smaller window
    // scrolls to them.
    setMinimumSize(ui->Frame1->geometry().right() + 1, ui->Frame1->geometry().bottom() + 1);
    // The bar is made at least as tall as its size hint, so its buttons are not clipped when the
    // form's height is smaller.
    GraphControl()->resize(GraphControl()->width(),
                           std::max(GraphControl()->height(), GraphControl()->minimumSizeHint().height()));
}

DetailsFrm::~DetailsFrm()
{
    ChildViews::unregisterView<View::Details>(this);
    // The image's handler captures this view, so it is cleared before members are torn down and
    // the backend no longer calls back into a dying view.
    form_->backendAs<printer::ImageBackend>()->setChangedHandler(nullptr);
}

PictureBox* DetailsFrm::Graph() const { return ui->Graph; }
PictureBox* DetailsFrm::tmpPic() const { return ui->tmpPic; }
commandbar::GridList* DetailsFrm::Grid() const { return ui->Grid; }
void DetailsFrm::focusGrid() { ui->Grid->setFocus(); }
commandbar::ToolBar* DetailsFrm::GraphControl() const { return ui->GraphControl; }
QFrame* DetailsFrm::Frame1() const { return ui->Frame1; }
QLabel* DetailsFrm::Label4() const { return ui->Label4; }
QLabel* DetailsFrm::Header() const { return ui->Header; }
QLabel* DetailsFrm::TimeLbl() const { return ui->TimeLbl; }
QLabel* DetailsFrm::DepthLbl() const { return ui->DepthLbl; }
QLabel* DetailsFrm::Label1() const { return ui->Label1; }
QFrame* DetailsFrm::LCDPic() const { return ui->LCDPic; }

// Play and Pause swap visibility as a replay starts and stops. Play is a split button whose x1 to
// x8 children choose the replay speed. The Status label shows the current sample's status or the
// text shown for an ascent over the limit.
void DetailsFrm::buildToolBar()
{
    using commandbar::ItemType;
    commandbar::ToolBar* bar = GraphControl();
    bar->setIconSize(QSize(16, 16));
    bar->add(QStringLiteral("Options"), ItemType::DropDown).setToolTip(QStringLiteral("Graph Options"));
    for (const char* key : {"DepthTime", "DepthPSITime", "DepthATRTime", "DepthTempTime"})
        bar->addChild(QStringLiteral("Options"), QString::fromLatin1(key), ItemType::Button, QString::fromLatin1(key));
    bar->add(QStringLiteral("OptionsBar"), ItemType::Separator);
    // The Options drop-down and its separator are built with their children but stay hidden.
    bar->item(QStringLiteral("Options")).setVisible(false);
    bar->item(QStringLiteral("OptionsBar")).setVisible(false);

    QStyle* s = style();
    const auto button = [&](const QString& key, QStyle::StandardPixmap icon) {
        bar->add(key, ItemType::Button);
        bar->action(key)->setIcon(s->standardIcon(icon));
    };
    button(QStringLiteral("FirstData"), QStyle::SP_MediaSkipBackward);
    button(QStringLiteral("PreviousData"), QStyle::SP_MediaSeekBackward);
    button(KeyPause, QStyle::SP_MediaPause);
    // Pause starts hidden; only startReplay shows it.
    bar->item(KeyPause).setVisible(false);
    bar->addSplitButton(KeyPlay);
    if (auto* play = qobject_cast<QToolButton*>(bar->widgetFor(KeyPlay)))
        play->setIcon(s->standardIcon(QStyle::SP_MediaPlay));
    const struct { const char* key; const char* caption; const char* tip; } speeds[] = {
        {"x1", "x 1 (1 second)", "1 second per record"},
        {"x2", "x 2 (1/2 second)", "0.5 second per record"},
        {"x4", "x 4 (1/4 second)", "0.25 second per record"},
        {"x8", "x 8 (1/8 second)", "0.125 second per record"},
    };
    for (const auto& sp : speeds)
        bar->addChild(KeyPlay, QString::fromLatin1(sp.key), ItemType::Button, QString::fromLatin1(sp.caption))
            .setToolTip(QString::fromLatin1(sp.tip));
    button(QStringLiteral("NextData"), QStyle::SP_MediaSeekForward);
    button(QStringLiteral("LastData"), QStyle::SP_MediaSkipForward);
    bar->add(KeyStatus, ItemType::Label);
    connect(bar, &commandbar::ToolBar::itemClicked, this, &DetailsFrm::GraphControl_ItemClick);
    // The filter lets arrow keys on the bar step the marker (see eventFilter).
    bar->installEventFilter(this);
}

void DetailsFrm::buildLcd()
{
    QFrame* lcd = LCDPic();
    const QString font = QStringLiteral("Segments 3");
    // Each label is placed by twips through px, in the segment font at the given point size, with
    // a transparent background so the panel shows through.
    const auto make = [&](double x, double y, double w, double h, double size, const char* text, bool right) {
        auto* label = new QLabel(QString::fromLatin1(text), lcd);
        label->setGeometry(px(x), px(y), px(w), px(h));
        QFont f(font);
        f.setPointSizeF(size);
        label->setFont(f);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
        return label;
    };
    const struct { double x, y, w, h, size; const char* text; bool right; } seg[] = {
        {2640, -120, 615, 495, 21.75, "`", false},    {240, 285, 2295, 615, 27.75, "too fast", false},
        {2280, 285, 975, 615, 27.75, "100", true},    {240, 840, 975, 495, 21.75, "]", false},
        {1800, 840, 1455, 495, 21.75, "~&&", true},   {240, 1245, 1215, 615, 27.75, "", true},
        {2040, 1245, 1215, 615, 27.75, "0:23", true}, {240, 1740, 495, 495, 24, "\"", false},
        {1920, 1800, 1335, 495, 21.75, "$&&", true},  {240, 2205, 1095, 615, 27.75, "3890", true},
        {1920, 2205, 1335, 615, 27.75, "0:00", true}, {120, 2760, 1335, 495, 21.75, "? &&", true},
        {120, 3120, 1455, 735, 33.75, "0:00", true},  {1680, 3120, 1455, 855, 33.75, "---", true},
        {1520, 1320, 375, 495, 24, "^", false},       {3135, 3360, 375, 495, 24, "^", false},
        {1365, 2265, 495, 495, 24, "=", false},       {825, 1845, 975, 375, 21.75, "\\", false},
    };
    // The count matches the 18 entries of seg. The labels are named SegLbl0 to SegLbl17 in table
    // order.
    for (int i = 0; i < 18; ++i) {
        const auto& d = seg[i];
        segLbl_.push_back(make(d.x, d.y, d.w, d.h, d.size, d.text, d.right));
        segLbl_.back()->setObjectName(QStringLiteral("SegLbl%1").arg(i));
    }
    for (int k = 0; k < 12; ++k)
        tlbgLbl_.push_back(make(0, 240.0 * k, 135, 255, 12, "+", false));
    for (int k = 0; k < 6; ++k)
        o2bgLbl_.push_back(make(3420, 3780 - 240.0 * k, 255, 255, 12, "{", false));
    for (int k = 0; k < 5; ++k)
        variLbl_.push_back(make(3420, 240.0 * k, 255, 255, 12, "}", false));
    for (int k = 0; k < 3; ++k) {
        auto* line = new QFrame(lcd);
        line->setObjectName(QStringLiteral("Line1_%1").arg(k));
        // Three 2-pixel rules at 960, 1920 and 2880 twips, each starting one pixel above its
        // boundary: k = 0 spans y 63 to 64 and runs 211 px wide from x 13.
        line->setGeometry(px(200), px(960.0 * (k + 1)) - 1, px(3360 - 200), 2);
        line->setStyleSheet(QStringLiteral("background-color: rgb(126, 126, 107);"));
    }
}

// --- Loading and unloading ---

void DetailsFrm::Form_Load()
{
    // Frame1 covers the view from the start and is hidden only when Detail_Initinfo finishes a
    // profile, so a failed load leaves its message in front.
    Frame1()->show();
    ClearLCD();
    Header()->setText(GetText(205).toUpper());
    for (QLabel* l : tlbgLbl_)
        l->setToolTip(GetText(680));
    for (QLabel* l : variLbl_)
        l->setToolTip(GetText(682));
    for (QLabel* l : o2bgLbl_)
        l->setToolTip(GetText(681));
    // Text ids for the 15 captions; 0 keeps the caption the form gave that column.
    const std::array<int, 15> captions = {243, 194, 680, 681, 560, 470, 0, 682, 735, 220, 177, 545, 565, 379, 683};
    for (int c = 0; c < 15; ++c)
        if (captions[size_t(c)] != 0)
            Grid()->setColumnCaption(c, GetText(captions[size_t(c)]));
    // The form's widths, or what the captions need in this system's font.
    Grid()->fitColumnsToText();
    // ColumnWidths keeps these fitted widths. ClearDisplay and the dl7 column layout start from
    // them for every dive.
    for (int c = 0; c < 15; ++c)
        ColumnWidths[size_t(c)] = Grid()->columnWidth(c);
    const struct { const char* key; int text; } tips[] = {{"FirstData", 317}, {"PreviousData", 472}, {"Pause", 685},
                                                          {"Play", 686}, {"NextData", 419}, {"LastData", 370}};
    for (const auto& t : tips)
        GraphControl()->item(QString::fromLatin1(t.key)).setToolTip(GetText(t.text));
    // The flag is cleared here and set again by showNoProfile or by Detail_InitArr.
    NoProfile = false;
    MDI_Module::EnableDiveTools();
    ShownFormID = View::Details;
    CurrentView = View::Details;
    MDI_Module::ShowStatusBar();

    const uint8_t type = CurrentDive.CurrentDataType;
    // Type 8, or any type with its lowest bit set, goes on to load samples. Every other type shows
    // text 569.
    if (type == 8 || (type & 1) != 0) {
        // A Null maximum depth counts as 0 and shows text 208.
        const double maxDepth = CurrentDive.MaxDepthFt.isNull() ? 0 : CurrentDive.MaxDepthFt.toDouble();
        if (maxDepth <= 0) {
            showNoProfile(208, false);
            return;
        }
        // Tick counts are reset so the new graph lays out its labels afresh.
        scales_.TimeTickCount = 0;
        scales_.DepthTickCount = 0;
        Detail_Initinfo();
    } else {
        showNoProfile(569, false);
    }
}

void DetailsFrm::Form_Unload()
{
    // Unregisters the Details view, stops both timers and clears the view ids so no other code
    // treats this view as current.
    ChildViews::unregisterView<View::Details>();
    playTimer_->stop();
    flashTimer_->stop();
    ShownFormID = 0;
    CurrentView = 0;
    if (MainWindowServices* w = MainWindow()) {
        try {
            // Unselects the Details item on the navigation bar; an exception from the bar is
            // swallowed.
            w->SetNavSelected(QStringLiteral("Details"), false);
        } catch (const std::exception&) {
            // A bar without the item has nothing to clear.
        }
    }
}

// --- The current dive ---

void DetailsFrm::Detail_Initinfo()
{
    // Any exception raised while loading is reported, and the view falls back to the no-profile
    // state rather than keeping a partly loaded dive.
    try {
        Grid()->hide();
        Graph()->surface().cls();
        dive_ = DiveInfo::current();
        // DiveInfo is checked again on its own fields, since the dive may differ from what
        // Form_Load saw in CurrentDive.
        if (dive_.wholeDataType == 0) {
            showNoProfile(569, false);
            return;
        }
        if (dive_.maxDepthFt <= 0) {
            showNoProfile(208, false);
            return;
        }
        // The grid is cleared between setUpdating calls, so it is not redrawn while emptied.
        Grid()->setUpdating(true);
        Grid()->clear();
        Grid()->setUpdating(false);
        Grid()->show();
        Detail_ClearLabels();
        ShowAll();
        Detail_InitArr();
        // Detail_InitArr has already run showNoProfile, and Frame1 must stay in front.
        if (NoProfile)
            return;
        Graph()->setFocus();
        MarkerIndex = 0;
        // The marker starts on the first sample's time. Frame1 is hidden only after that succeeds.
        Detail_PointGrid(table_.TimeArr[0]);
        Frame1()->hide();
    } catch (const std::exception& e) {
        // Whatever the log refused, the view shows no half-loaded dive.
        reportDbError(e);
        showNoProfile(208, false);
    }
}

void DetailsFrm::Detail_InitArr()
{
    dao::Database& db = openLog();
    std::vector<SampleRow> rows = readSamples(db, dive_.diveId);
    // A failed repair is reported, but loading continues with the repaired times held in rows.
    if (needsTimeRepair(dive_, rows)) {
        try {
            repairTimes(db, dive_.diveId, rows);
        } catch (const std::exception& e) {
            // The log keeps its times; this showing uses the repaired ones.
            reportDbError(e);
        }
    }
    ClearLCD();
    ClearDisplay();
    Grid()->setUpdating(true);
    Grid()->clear();
    if (dive_.dl7()) {
        // The dl7 layout depends on whether any sample has a positive pressure or temperature. One
        // sample with NEWSPSI 2900 among zeros is enough to keep pressures.
        bool pressures = false;
        bool temperatures = false;
        for (const SampleRow& r : rows) {
            pressures = pressures || r.NEWSPSI > 0;
            temperatures = temperatures || r.TEMP > 0;
        }
        // showDl7Columns edits a copy of the current widths and flags, starting from ColumnWidths.
        // The result is written back to the grid and to HasPressure and HasTemperature.
        ColumnLayout l;
        for (int c = 0; c < 15; ++c)
            l.widths[size_t(c)] = Grid()->columnWidth(c);
        l.hasPressure = HasPressure;
        l.hasTemperature = HasTemperature;
        showDl7Columns(l, ColumnWidths, pressures, temperatures);
        for (int c = 0; c < 15; ++c)
            Grid()->setColumnWidth(c, l.widths[size_t(c)]);
        HasPressure = l.hasPressure;
        HasTemperature = l.hasTemperature;
    }
    NoProfile = false;
    // The replay stops before table_ is replaced, so no timer tick draws from the new table at an
    // old index.
    stopReplay();
    // Fewer than three samples count as no profile; two rows end in text 570 and its message box.
    if (rows.size() < 3) {
        NoProfile = true;
    } else {
        buildProfile(rows, dive_, HasPressure, HasTemperature, table_);
        Grid()->setColumnCaption(0, table_.column1Caption);
        Grid()->setColumnCaption(8, table_.column9Caption);
        for (const QString& row : table_.rows)
            Grid()->addItem(row);
        // buildProfile can still produce zero usable samples from three or more rows.
        NoProfile = table_.SampleCount < 1;
    }
    Grid()->fitColumnsToText();
    Grid()->setUpdating(false);
    if (NoProfile) {
        showNoProfile(570, true);
        return;
    }
    // Detail_InitGraph must run first: it sets scales_, which Detail_DrawGraph draws with.
    Grid()->setListIndex(0);
    Detail_InitGraph();
    Detail_DrawGraph();
    MarkerIndex = 0;
}

void DetailsFrm::showNoProfile(int labelText, bool tooFewSamples)
{
    // The replay is stopped and table_ is cleared so SampleCount drops below 1, which every
    // handler checks before touching the arrays. The surfaces, labels, grid and status caption are
    // emptied to match.
    stopReplay();
    table_.clear();
    scales_ = GraphScales{};
    MarkerIndex = 0;
    NoProfile = true;
    Graph()->surface().cls();
    tmpPic()->surface().cls();
    form_->cls();
    TimeLbl()->clear();
    DepthLbl()->clear();
    Label1()->clear();
    InfoText.clear();
    Grid()->setUpdating(true);
    Grid()->clear();
    Grid()->setUpdating(false);
    GraphControl()->item(KeyStatus).setCaption(QString());
    Label4()->setText(GetText(labelText));
    Frame1()->show();
    Frame1()->raise();
    Header()->raise();
    // Only the too-few-samples case also pops a message box with text 570 under title 205.
    if (tooFewSamples)
        msgbox::MsgBox(GetText(570), msgbox::OKOnly | msgbox::Exclamation, GetText(205));
    // The graph and tool bar are hidden, leaving Frame1 and the header in front.
    HideAll();
}

void DetailsFrm::reportDbError(const std::exception& error)
{
    // The samples are the one part of the log the open does not check:
    // damage met here is named as the open names it, as are the file's
    // other faults.
    if (dynamic_cast<const dao::DaoError*>(&error) || dynamic_cast<const basic::RuntimeError*>(&error)) {
        Global_Functions::ShowDbError(error);
        return;
    }
    QString number = QStringLiteral("0");
    if (const auto* pe = dynamic_cast<const printer::PrinterError*>(&error))
        number = QString::number(pe->number());
    msgbox::MsgBox(GetText(280) + QStringLiteral(" (") + number + QStringLiteral(")"),
                   msgbox::OKOnly | msgbox::Critical, GetText(280));
}

void DetailsFrm::ClearDisplay()
{
    // Each dive's layout starts from the form's widths and captions, so a dive
    // looks the same whichever dive came before it.
    const ColumnLayout l = layoutColumns(dive_, ColumnWidths);
    for (int c = 0; c < 15; ++c)
        Grid()->setColumnWidth(c, l.widths[size_t(c)]);
    // Only the captions of columns 0, 4 and 8 are reset. Detail_InitArr later replaces columns 0
    // and 8 from table_ when a profile is built.
    Grid()->setColumnCaption(0, GetText(243));
    Grid()->setColumnCaption(4, l.column5Caption);
    Grid()->setColumnCaption(8, GetText(735));
    Grid()->fitColumnsToText();
    // These flags are the starting point that the dl7 layout in Detail_InitArr may change.
    HasPressure = l.hasPressure;
    HasTemperature = l.hasTemperature;
}

// --- The graph ---

void DetailsFrm::Detail_ClearLabels()
{
    scales_.TimeTickCount = 0;
    scales_.DepthTickCount = 0;
}

void DetailsFrm::Detail_InitGraph()
{
    const QString id = QString::number(dive_.diveId);
    // Per-dive maxima from the samples, read from the shared WorkRs; only MTIME is used here.
    SqlText = QStringLiteral("Select MAX(DEPTH) as MDEPTH, MAX(BTIME) as MTIME, MAX(NEWSPSI) as MPSI, MAX(ATRM) as "
                             "MATR, MAX(TEMP) as MTEMP from DIVEDETAILS where DIVEID = ") +
              id + QStringLiteral(" ;");
    WorkRs = openLog().openRecordset(SqlText);
    const dao::Variant mtime = WorkRs->eof() ? dao::Variant() : WorkRs->value(QStringLiteral("MTIME"));

    GraphTexts in;
    // Sample times are whole seconds within 32 bits, as the samples are read;
    // a text another program left among them is none.
    in.lastSampleTime = mtime.isNumber() && std::isfinite(mtime.toDouble())
                            ? int32_t(std::clamp(basic::RoundHalfEven(mtime.toDouble()), -2147483648.0, 2147483647.0))
                            : 0;
    in.isFree = dive_.isFree;
    in.isGauge = dive_.isGauge;
    in.diveMaxDepthFt = dive_.maxDepthFt;
    // Values come from DiveListRs's current row. Without a current row, every field keeps
    // GraphTexts' defaults. Non-numeric columns read as 0.
    if (DiveListRs && !DiveListRs->eof() && !DiveListRs->bof()) {
        const dao::Recordset& row = *DiveListRs;
        const auto number = [&](const char* column) {
            const dao::Variant v = row.value(QString::fromLatin1(column));
            return v.isNumber() ? v.toDouble() : 0.0;
        };
        in.bottomMinutes = number("BTIME");
        in.custData3 = number("CUSTDATA3");
        in.mdepthFt = number("MDEPTH");
        const dao::Variant model = row.value(QStringLiteral("MODELID"));
        // dl7 dives build the interval text from PSIGROUPIN, PSIGROUPOUT and N1; others build it
        // from SNAPSHOT.
        if (dive_.dl7())
            in.intervalText = Global_Functions::DurationText(row.value(QStringLiteral("PSIGROUPIN")),
                                                             row.value(QStringLiteral("PSIGROUPOUT")),
                                                             row.value(QStringLiteral("N1")));
        else
            in.intervalText = Global_Functions::IntervalText(row.value(QStringLiteral("SNAPSHOT")));
        // A model id stored as text names no model.
        in.modelName = model.isNumber() ? Global_Functions::GetModelName(model) : GetText(633);
    }
    GraphLabels labels;
    // The axes and texts are drawn into form_. The returned scales drive all later drawing on the
    // graph.
    scales_ = profile::Detail_InitGraph(*form_, in, labels);
    TimeLbl()->setText(labels.TimeLbl);
    DepthLbl()->setText(labels.DepthLbl);
    InfoText = labels.Label1;
    Label1()->setText(InfoText);
}

void DetailsFrm::Detail_DrawGraph()
{
    profile::Detail_DrawGraph(Graph()->surface(), table_, scales_, ColorRule::current(dive_));
    // tmpPic keeps the clean graph. Detail_ReDrawGraph restores it to erase markers and replay
    // lines.
    copyPicture(Graph()->surface(), tmpPic()->surface());
}

void DetailsFrm::Rendering_Graph()
{
    // Draws onto the graph without refreshing the clean copy in tmpPic.
    profile::Rendering_Graph(Graph()->surface(), table_, scales_, ColorRule::current(dive_));
}

void DetailsFrm::Detail_ReDrawGraph()
{
    printer::Surface& g = Graph()->surface();
    printer::Surface& t = tmpPic()->surface();
    g.cls();
    // With no scale on tmpPic there is nothing to restore, and the graph stays cleared.
    if (t.scaleWidth() == 0 || t.scaleHeight() == 0)
        return;
    // The graph takes tmpPic's scale before painting, so the copied image lines up with the time
    // and depth coordinates that markers use.
    g.setScaleWidth(t.scaleWidth());
    g.setScaleHeight(t.scaleHeight());
    g.paintPicture(tmpPic()->image(), 0, 0, t.scaleWidth(), t.scaleHeight());
}

float DetailsFrm::GetPartialMaxDepth(int32_t index) const
{
    return profile::GetPartialMaxDepth(table_, index);
}

// --- Marker and status ---

void DetailsFrm::Detail_PointGrid(double time)
{
    // Graph_MouseDown passes the click's x here, in the graph's horizontal coordinate.
    // markerIndexForTime turns it into a sample index.
    if (table_.SampleCount < 1)
        return;
    MarkerIndex = markerIndexForTime(table_, time);
    drawMarker(Graph()->surface(), table_, scales_, MarkerIndex);
    Detail_Display();
}

void DetailsFrm::KeyDown_Detail_PointGrid(int32_t index)
{
    // Indexes outside 0 to SampleCount - 1 are ignored without drawing.
    if (index < 0 || index >= table_.SampleCount)
        return;
    Graph()->surface().setDrawWidth(1);
    drawMarker(Graph()->surface(), table_, scales_, index);
    Detail_Display();
}

void DetailsFrm::Detail_Display()
{
    const int32_t n = table_.SampleCount;
    if (n < 1)
        return;
    // The grid row follows the marker only while the grid has that row.
    if (MarkerIndex >= 0 && MarkerIndex < Grid()->listCount())
        Grid()->setListIndex(MarkerIndex);
    // The index is clamped to the samples: with 40 samples, a MarkerIndex of 45 reads sample 39.
    const int32_t i = std::clamp(MarkerIndex, 0, n - 1);
    const bool tooFast = Global_Functions::IsOverLimit(dao::Variant(int(ModelGraphParams[AscentBarSegments])),
                                                       dao::Variant(int(table_.VariArr[size_t(i)])));
    // An ascent rate over the model's bar-segment limit shows text 687. Otherwise the status comes
    // from column 14 of the marked row.
    GraphControl()->item(KeyStatus).setCaption(tooFast ? GetText(687) : Grid()->cellText(i, 14));
    keepDisplayState(i);
}

void DetailsFrm::keepDisplayState(int32_t i)
{
    // All flash flags and the gas tank are reset on every step and set again from the marked
    // sample.
    SlowFlash = false;
    LinkFlash = false;
    DecoFlash = false;
    TankOffFlash = false;
    GasTankNo = 0;
    // LinkState is 0 without tank data, 1 when the link was lost at this sample, and 2 when
    // linked.
    if (!table_.HasTankData)
        LinkState = 0;
    else
        LinkState = table_.LostLinkArr[size_t(i)] ? 1 : 2;
    // Once the marker reaches the time of the dive's maximum depth, the full maximum is shown.
    // Before that, only the deepest point up to this sample is shown.
    if (table_.MaxDepthTime <= table_.TimeArr[size_t(i)])
        MaxDepthSoFar = Global_Functions::ShowDepth(table_.DiveMaxDepth);
    else
        MaxDepthSoFar = GetPartialMaxDepth(i);
    // The tank number is read from column 4's text: "2" gives tank 2, while a blank gives 0 and
    // clears GasTankNo.
    const auto tank = int(basic::Val(Grid()->cellText(i, 4)));
    if (tank >= 1 && tank <= 3) {
        // On non-dl7 dives with a link, a tank from 1 to 3 that is not on turns LinkState to 3 and
        // records that tank.
        if (!dive_.dl7() && LinkState > 0 && !dive_.tankIsOn(tank)) {
            LinkState = 3;
            GasTankNo = tank;
        }
    } else {
        GasTankNo = 0;
    }
}

void DetailsFrm::HideAll()
{
    Graph()->hide();
    GraphControl()->hide();
}

void DetailsFrm::ShowAll()
{
    Graph()->show();
    GraphControl()->show();
}

// --- Tool bar, keys, mouse and grid ---

void DetailsFrm::GraphControl_ItemClick(const QString& key)
{
    // Every click first stops a replay and offers Play again. This runs before the empty-table
    // check, so the bar is restored even with no samples.
    playTimer_->stop();
    GraphControl()->item(KeyPlay).setVisible(true);
    GraphControl()->item(KeyPause).setVisible(false);
    const int32_t n = table_.SampleCount;
    if (n < 1)
        return;
    if (key == KeyPause) {
        // The timer has already stopped, so Pause only restores the clean graph before the marker
        // is drawn again.
        GraphControl()->item(KeyPause).setVisible(false);
        Detail_ReDrawGraph();
    } else if (key == KeyPlay || key == QLatin1String("x1") || key == QLatin1String("x2") ||
               key == QLatin1String("x4") || key == QLatin1String("x8")) {
        // A replay draws its own marker path, so the final marker call is skipped.
        startReplay(key);
        return;
    } else if (key == QLatin1String("FirstData")) {
        MarkerIndex = 0;
        Grid()->setListIndex(0);
        Detail_ReDrawGraph();
    } else if (key == QLatin1String("PreviousData")) {
        // Previous and Next stop at the ends: at index 0, Previous redraws the marker where it is.
        if (MarkerIndex > 0)
            --MarkerIndex;
        Detail_ReDrawGraph();
    } else if (key == QLatin1String("NextData")) {
        if (MarkerIndex < n - 1)
            ++MarkerIndex;
        Detail_ReDrawGraph();
    } else if (key == QLatin1String("LastData")) {
        MarkerIndex = n - 1;
        Grid()->setListIndex(Grid()->listCount() - 1);
        Detail_ReDrawGraph();
    }
    // Every navigation key except Play ends by drawing the marker at the new index.
    KeyDown_Detail_PointGrid(MarkerIndex);
}

void DetailsFrm::stepMarker(int keyCode)
{
    const int32_t n = table_.SampleCount;
    if (n < 1)
        return;
    // Every arrow steps by sample, so two samples of one time can't trap it.
    if (keyCode == KeyLeft && MarkerIndex > 0) {
        --MarkerIndex;
    } else if (keyCode == KeyRight && MarkerIndex < n - 1) {
        ++MarkerIndex;
    } else {
        return;
    }
    Detail_ReDrawGraph();
    KeyDown_Detail_PointGrid(MarkerIndex);
}

void DetailsFrm::Graph_KeyDown(int keyCode)
{
    // A key on the graph halts a running replay before stepping.
    if (playTimer_->isActive())
        playTimer_->stop();
    stepMarker(keyCode);
}

void DetailsFrm::GraphControl_KeyDown(int keyCode)
{
    stepMarker(keyCode);
}

void DetailsFrm::Form_KeyDown(int keyCode)
{
    stepMarker(keyCode);
}

void DetailsFrm::Graph_MouseDown(Qt::MouseButton, double x)
{
    // Clicks are ignored during a replay and when there are no samples.
    if (playTimer_->isActive() || table_.SampleCount < 1)
        return;
    Detail_ReDrawGraph();
    Detail_PointGrid(x);
}

void DetailsFrm::Grid_SelChange()
{
    const int32_t n = table_.SampleCount;
    if (n < 1)
        return;
    MarkerIndex = Grid()->listIndex();
    // A selection outside the samples, such as -1 when no row is selected, falls back to the first
    // sample.
    if (MarkerIndex < 0 || MarkerIndex > n - 1)
        MarkerIndex = 0;
    Detail_ReDrawGraph();
    KeyDown_Detail_PointGrid(MarkerIndex);
    // Focus returns to the graph, so the arrow keys keep stepping the marker.
    Graph()->setFocus();
}

// --- Replay ---

int DetailsFrm::ascentLimit() const
{
    return ColorRule::current(dive_).limit;
}

// A replay of the dive shown before ends with it: the bar offers Play again,
// not a Pause that would have nothing to pause.
void DetailsFrm::stopReplay()
{
    playTimer_->stop();
    GraphControl()->item(KeyPlay).setVisible(true);
    GraphControl()->item(KeyPause).setVisible(false);
}

void DetailsFrm::startReplay(const QString& key)
{
    GraphControl()->item(KeyPlay).setVisible(false);
    GraphControl()->item(KeyPause).setVisible(true);
    // The replay starts from index 0 in the normal line colour.
    startReplayDrawing(Graph()->surface(), table_, scales_);
    LineColor = LineNormal;
    MarkerIndex = 0;
    // x1 to x8 set 1000, 500, 250 and 125 ms. Plain Play keeps the current interval.
    if (key == QLatin1String("x1"))
        playTimer_->setInterval(1000);
    else if (key == QLatin1String("x2"))
        playTimer_->setInterval(500);
    else if (key == QLatin1String("x4"))
        playTimer_->setInterval(250);
    else if (key == QLatin1String("x8"))
        playTimer_->setInterval(125);
    playTimer_->start();
}

void DetailsFrm::PlayTimer_Timer()
{
    // No yielding here: a click or a view switch runs between two ticks, never
    // inside one, and a tick that arrives after the replay stopped does nothing.
    const int32_t n = table_.SampleCount;
    // A tick can still arrive after stop(); the isActive check makes it do nothing.
    if (!playTimer_->isActive() || n < 1)
        return;
    if (MarkerIndex >= 0 && MarkerIndex < Grid()->listCount())
        Grid()->setListIndex(MarkerIndex);
    // Each tick draws the segment from sample i to i + 1 in replayColor's colour for that step,
    // then advances. With 3 samples, two ticks draw both segments and the third tick ends the
    // replay.
    if (MarkerIndex >= 0 && MarkerIndex < n - 1) {
        const size_t i = size_t(MarkerIndex);
        LineColor = replayColor(table_, MarkerIndex, ascentLimit());
        Graph()->surface().line(table_.TimeArr[i], table_.DepthArr[i], table_.TimeArr[i + 1], table_.DepthArr[i + 1],
                                LineColor);
        ++MarkerIndex;
    } else {
        // At the last sample, the bar offers Play again, the timer stops and the clean graph
        // replaces the replayed lines.
        Graph()->surface().setDrawWidth(1);
        GraphControl()->item(KeyPlay).setVisible(true);
        GraphControl()->item(KeyPause).setVisible(false);
        playTimer_->stop();
        Detail_ReDrawGraph();
    }
    // The status and grid row update on every tick, including the final one.
    Detail_Display();
}

bool DetailsFrm::IsViolationDive(int value) const
{
    // Uses CurrentDive's model id rather than dive_'s.
    return profile::IsViolationDive(CurrentDive.CurrentModelID, value);
}

QString DetailsFrm::To_Gas(int tank) const
{
    return profile::To_Gas(tank, dive_.fo2, dive_.fo2Gas2);
}

// --- Form events ---

void DetailsFrm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The backing image may be larger than the view; anything it does not cover stays white.
    p.fillRect(rect(), Qt::white);
    p.drawImage(0, 0, form_->backendAs<printer::ImageBackend>()->image());
}

void DetailsFrm::keyPressEvent(QKeyEvent* event)
{
    const int code = keyCodeOf(event->key());
    // Only Left and Right are handled and accepted here. Other keys take QWidget's default
    // handling.
    if (code == KeyLeft || code == KeyRight) {
        Form_KeyDown(code);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void DetailsFrm::resizeEvent(QResizeEvent* event)
{
    Header()->resize(width(), Header()->height());
    auto* image = form_->backendAs<printer::ImageBackend>();
    // The image only grows: an 800x600 image in a 700x650 view becomes 800x650, so shrinking never
    // discards drawing.
    const QSize wanted = size().expandedTo(image->area().toSize());
    if (wanted != image->area().toSize())
        image->resize(wanted);
    QWidget::resizeEvent(event);
}

bool DetailsFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == GraphControl() && event->type() == QEvent::KeyPress) {
        const int code = keyCodeOf(static_cast<QKeyEvent*>(event)->key());
        // Returning true stops the tool bar from also handling the arrow itself.
        if (code == KeyLeft || code == KeyRight) {
            GraphControl_KeyDown(code);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

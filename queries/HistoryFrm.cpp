/*
 * Drives the History view, which shows totals and extremes read through the history functions and
 * no figures of its own. The constructor gathers the ui boxes and labels into arrays indexed like
 * history::Extreme and like the three figures count, time and gas, and turns the seven extreme
 * labels into links. Form_Load sets the captions first, then places the value columns beside the
 * widest caption or link, registers the view and fills both groups of boxes. Each fill clears its
 * boxes before its query, and writes to them only after the read succeeds, so a failed read leaves
 * them empty while runReporting reports it. A left click on a link goes through eventFilter to
 * XtremeLink_Click, which opens the dive that holds that extreme.
 */
#include "queries/HistoryFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "platform/system/System.h"
#include "queries/HistoryData.h"
#include "queries/ViewSupport.h"
#include "ui_HistoryFrm.h"

#include <QEvent>
#include <QMouseEvent>

#include <algorithm>

using Global_Functions::GetText;

namespace {

// Text ids of the seven links, in the order of history::Extreme, so link i both shows and opens
// extreme i.
const int kLinkTexts[history::ExtremeCount] = {181, 387, 531, 604, 142, 130, 611};

// QLabel draws its text in the palette's WindowText role, so changing that role recolours the
// link.
void setLinkColor(QLabel* link, const QColor& color)
{
    QPalette p = link->palette();
    p.setColor(QPalette::WindowText, color);
    link->setPalette(p);
}

} // namespace

// The arrays let the loads and the event filter index the ui controls by position instead of by
// name.
HistoryFrm::HistoryFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::HistoryFrm>())
{
    ui->setupUi(this);
    total_ = {ui->TotalTxt_0, ui->TotalTxt_1, ui->TotalTxt_2};
    six_ = {ui->SixTxt_0, ui->SixTxt_1, ui->SixTxt_2};
    twelve_ = {ui->TwelveTxt_0, ui->TwelveTxt_1, ui->TwelveTxt_2};
    links_ = {ui->XtremeLink_0, ui->XtremeLink_1, ui->XtremeLink_2, ui->XtremeLink_3,
              ui->XtremeLink_4, ui->XtremeLink_5, ui->XtremeLink_6};
    records_ = {ui->REcordTxt_0, ui->REcordTxt_1, ui->REcordTxt_2, ui->REcordTxt_3,
                ui->REcordTxt_4, ui->REcordTxt_5, ui->REcordTxt_6};
    // The labels are made to look like links, and the event filter installed on each is what makes
    // them react to the mouse.
    for (QLabel* link : links_) {
        QFont f = link->font();
        f.setUnderline(true);
        link->setFont(f);
        link->setCursor(Qt::PointingHandCursor);
        setLinkColor(link, Qt::blue);
        link->installEventFilter(this);
    }
}

HistoryFrm::~HistoryFrm() = default;

QLabel* HistoryFrm::Header() const
{
    return ui->Header;
}

// Captions come first because PlaceColumns measures the heading texts just set here to size the
// value columns.
void HistoryFrm::Form_Load()
{
    // 1. Captions.
    ui->Header->setText(GetText(342).toUpper());
    ui->Label1_0->setText(GetText(541).toUpper());
    ui->Label1_1->setText(GetText(309).toUpper());
    ui->Label2_1->setText(GetText(585));
    ui->Label2_5->setText(GetText(369));
    ui->Label2_10->setText(GetText(368));
    ui->Label2_0->setText(GetText(225));
    ui->Label2_2->setText(GetText(243));
    ui->Label2_3->setText(GetText(329));
    for (int i = 0; i < history::ExtremeCount; ++i)
        links_[size_t(i)]->setText(GetText(kLinkTexts[i]));

    // 2. The value columns beside the widest caption.
    PlaceColumns();

    // 3. The view in front, with the units switch and without the status bar.
    CurrentView = View::History;
    ShownFormID = View::History;
    if (MainWindowServices* w = MainWindow())
        w->SetToolVisible(QStringLiteral("Units"), true);
    MDI_Module::HideStatusBar();

    // 4. The figures.
    LoadStatisticHistory();
    LoadExtremesHistory();
    // Run last so the title spans the width the view has once it is filled.
    Form_Resize();
}

// Both view ids are reset, so no view counts as shown until another one loads.
void HistoryFrm::Form_Unload()
{
    ShownFormID = 0;
    CurrentView = 0;
    if (MainWindowServices* w = MainWindow())
        sys::attempt([w] { w->SetNavSelected(QStringLiteral("History"), false); });
}

// Worked example: Label1_0 ends at 119 and the widest link at 149, so x is 150; a heading 70
// pixels wide needs 78, the step is max(80, 83) = 83, and the columns start at 150, 233 and 316.
void HistoryFrm::PlaceColumns()
{
    int x = ui->Label1_0->geometry().right() + 1;
    for (QLabel* link : links_)
        x = std::max(x, link->geometry().right() + 1);
    valueLeft_ = x;
    // The columns stand 80 pixels apart, or as far as their headings need
    // in the font this system draws them with.
    int width = ui->Label2_1->width();
    for (QLabel* heading : {ui->Label2_1, ui->Label2_5, ui->Label2_10})
        width = std::max(width, heading->fontMetrics().horizontalAdvance(heading->text()) + 8);
    // The extra 5 pixels keep neighbouring columns from touching; the step never drops below 80.
    const int step = std::max(80, width + 5);
    const auto place = [width](QWidget* w, int left) {
        w->setGeometry(left, w->y(), width, w->height());
    };
    // The extremes and the all-dives totals share the first column; the 6- and 12-month totals
    // take the next two.
    for (QLineEdit* box : records_)
        place(box, x);
    for (QLineEdit* box : total_)
        place(box, x);
    place(ui->Label2_1, x);
    for (QLineEdit* box : six_)
        place(box, x + step);
    place(ui->Label2_5, x + step);
    for (QLineEdit* box : twelve_)
        place(box, x + 2 * step);
    place(ui->Label2_10, x + 2 * step);
}

void HistoryFrm::LoadStatisticHistory()
{
    // Cleared first, so a read that throws leaves no figures from an earlier load.
    for (int i = 0; i < 3; ++i) {
        total_[size_t(i)]->clear();
        six_[size_t(i)]->clear();
        twelve_[size_t(i)]->clear();
    }
    sys::runReporting(
        [&] {
            // A date set by setToday wins; without one the periods count back from the system
            // date.
            const QDate today = today_.isValid() ? today_ : QDate::currentDate();
            const history::Statistics s = history::readStatistics(openLog(), today);
            // The dive count is always shown, 0 included; time and gas appear only when the log
            // holds values for them.
            total_[0]->setText(QString::number(s.allCount));
            if (s.allMinutes)
                total_[1]->setText(history::totalTimeText(*s.allMinutes));
            if (s.allGas)
                total_[2]->setText(history::gasText(*s.allGas, UnitSystem));
            const auto fill = [](const std::array<QLineEdit*, 3>& boxes, const history::Totals& t) {
                // A period without dives stays empty, not 0.
                if (t.count < 1)
                    return;
                boxes[0]->setText(QString::number(t.count));
                boxes[1]->setText(history::totalTimeText(t.minutes));
                boxes[2]->setText(history::gasText(t.gas, UnitSystem));
            };
            fill(six_, s.sixMonths);
            fill(twelve_, s.twelveMonths);
        },
        queryviews::reportDbError);
}

// An extreme that no dive holds comes back Null from readExtremes and extremeText shows it as an
// empty box.
void HistoryFrm::LoadExtremesHistory()
{
    for (QLineEdit* box : records_)
        box->clear();
    sys::runReporting(
        [&] {
            const history::Extremes e = history::readExtremes(openLog());
            for (int i = 0; i < history::ExtremeCount; ++i)
                records_[size_t(i)]->setText(history::extremeText(i, e[size_t(i)], UnitSystem));
        },
        queryviews::reportDbError);
}

// The index is the link's position in links_, which matches history::Extreme.
void HistoryFrm::XtremeLink_Click(int index)
{
    sys::runReporting(
        [&] {
            const std::optional<long long> dive = history::extremeDive(openLog(), index);
            if (dive)
                queryviews::openDive(*dive);
        },
        queryviews::reportDbError);
}

void HistoryFrm::Form_Resize()
{
    // The view fills the main window's client area from its top left corner,
    // with the title across its whole width.
    ui->Header->setGeometry(0, 0, width(), ui->Header->height());
}

void HistoryFrm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

// Only events on the seven links are handled here; everything else goes to the base filter.
bool HistoryFrm::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = std::find(links_.begin(), links_.end(), watched);
    if (it == links_.end())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter: setLinkColor(*it, Qt::red); break;
    case QEvent::Leave: setLinkColor(*it, Qt::blue); break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            XtremeLink_Click(int(it - links_.begin()));
            // Returning true stops the release here once the dive has been opened.
            return true;
        }
        break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

/*
 * Runs the print-choice dialog and turns what it holds into the globals the printouts read. The
 * constructor sizes LtdnList from a count of lifetime numbers in the open log, names the controls
 * and gives each set of radio buttons a group of its own. The click handlers enable the range
 * controls only for the sheets option. On OK, accept() stores the picked option as PrintChoice
 * and, for the sheets, hands the range entry to ReadLtdnRange, which fills LtdnFrom, LtdnTo,
 * LtdnList and LtdnCount. Every other way out goes through Cancel_Click and leaves PrintChoice at
 * 0.
 */
#include "printing/PrintOption.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "platform/basic/Basic.h"
#include "ui_PrintOption.h"

#include <QButtonGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QSet>
#include <QStringList>
#include <cmath>
#include <limits>

using Global_Functions::GetText;

namespace {

// The number at the start of a part, rounded half to even; kept within
// 32 bits so that no entry overflows.
int32_t partValue(const QString& part)
{
    double v = basic::Val(part);
    // A non-finite value becomes 0, so the clamps below always get a number.
    if (!std::isfinite(v))
        v = 0;
    // Clamped before the rounding and again after it. With half to even, "12.5" gives 12 and
    // "13.5" gives 14.
    v = std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return int32_t(std::clamp(basic::RoundHalfEven(v), double(std::numeric_limits<int32_t>::min()),
                              double(std::numeric_limits<int32_t>::max())));
}

} // namespace

void ReadLtdnRange(bool allDives, const QString& entry)
{
    if (allDives) {
        LtdnFrom = 0;
        LtdnTo = 0;
        return;
    }
    // -1 and -1 mark a list entry. The branch without a comma overwrites them with a range or with
    // -2.
    LtdnFrom = -1;
    LtdnTo = -1;
    QString text = entry;
    // Blanks go first, so "300 - 330" reads as "300-330".
    text.remove(QLatin1Char(' '));
    const bool hasDash = text.contains(QLatin1Char('-'));
    const bool hasComma = text.contains(QLatin1Char(','));
    if (!hasComma) {
        if (!hasDash) {
            LtdnFrom = LtdnTo = partValue(text);
        } else {
            const QStringList ends = text.split(QLatin1Char('-'));
            LtdnFrom = partValue(ends.value(0));
            LtdnTo = partValue(ends.value(1));
            // A reversed range is turned round: "330-300" gives 300 to 330.
            if (LtdnFrom > LtdnTo)
                std::swap(LtdnFrom, LtdnTo);
        }
        // An entry with an end at 0 or below is marked unreadable with -2. Examples are "abc", or
        // "-5", which splits into "" and "5".
        if (LtdnFrom < 1 || LtdnTo < 1)
            LtdnFrom = LtdnTo = -2;
        return;
    }

    // The list is grown, never shrunk, to the capacity plus the unused entry 0, so the index
    // LtdnListSize stays in range.
    if (int32_t(LtdnList.size()) < LtdnListSize + 1)
        LtdnList.resize(size_t(std::max(LtdnListSize, 0)) + 1, 0);
    int32_t count = 0;
    QSet<int32_t> held;
    const auto full = [&] { return count >= LtdnListSize; };
    const auto append = [&](int32_t n) {
        // The pre-increment keeps entry 0 unused. full() is checked before each append, so count
        // never passes LtdnListSize.
        LtdnList[size_t(++count)] = n;
        held.insert(n);
    };
    for (const QString& part : text.split(QLatin1Char(','))) {
        if (full())
            break;
        if (!part.contains(QLatin1Char('-'))) {
            const int32_t n = partValue(part);
            if (hasDash || n > 0)
                append(n);
            continue;
        }
        const QStringList ends = part.split(QLatin1Char('-'));
        int32_t low = partValue(ends.value(0));
        int32_t high = partValue(ends.value(1));
        if (low > high)
            std::swap(low, high);
        // A range with an end at 0 or below is dropped whole.
        if (low <= 0 || high <= 0)
            continue;
        // n is 64 bits so that ++n past a high end of INT32_MAX cannot overflow. Numbers already
        // held are skipped, so "5-7,6-9" gives 5, 6, 7, 8, 9.
        for (int64_t n = low; n <= high && !full(); ++n) {
            if (!held.contains(int32_t(n)))
                append(int32_t(n));
        }
    }
    // LtdnFrom and LtdnTo stay -1 here, marking the listed dives.
    LtdnCount = count;
}

PrintOption::PrintOption(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::PrintOption>())
{
    ui_->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(392, 135);
    // The range entry lies below the dialog's edge, out of the diver's sight
    // and reach: hidden, so neither the eye nor the Tab key finds half of it.
    for (QWidget* w : {static_cast<QWidget*>(ui_->RangeFrame), static_cast<QWidget*>(ui_->Text1),
                       static_cast<QWidget*>(ui_->Label1)})
        w->hide();

    // Opening: the count of dives with a lifetime number sizes the list.
    LtdnCount = 0;
    LtdnListSize = 0;
    if (LogDatabase && LogDatabase->isOpen()) {
        // Count of a column counts only its non-Null values. With no open log, or no row, the
        // capacity stays 0 and the list holds only entry 0.
        SqlText = QStringLiteral("Select Count(LIFETIMEDIVENO) as CNT from DIVEDATA ;");
        const auto rs = LogDatabase->openRecordset(SqlText, dao::RecordsetType::Dynaset);
        if (!rs->eof())
            LtdnListSize = int32_t(rs->value(QStringLiteral("CNT")).toLongLongOr(0));
    }
    // One more than the capacity, because entry 0 is never used.
    LtdnList.assign(size_t(LtdnListSize) + 1, 0);

    setWindowTitle(GetText(477));
    ui_->Option1_2->setText(GetText(227));
    ui_->Option1_0->setText(GetText(201));
    ui_->Option1_1->setText(GetText(205));
    ui_->Option1_3->setText(GetText(457));
    ui_->OKCmd->setText(GetText(440) + QStringLiteral("      "));
    ui_->SmartUI1->setText(GetText(135));

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // Centred on the primary screen's full geometry. With no screen, the dialog keeps Qt's
        // placement.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }

    // The printouts of the current dive need a dive view behind them.
    if (CurrentView == View::Personal || CurrentView == View::DiveComputer || CurrentView == View::History) {
        ui_->Option1_0->setEnabled(false);
        ui_->Option1_1->setEnabled(false);
    }

    // Each set of options in a group of its own: left to their parents, the
    // choices would count the range's checked option as one of theirs, and a
    // click on the choice already picked would clear it, leaving OK nothing
    // to print.
    auto* choices = new QButtonGroup(this);
    for (int i = 0; i < 5; ++i)
        choices->addButton(Option1(i));
    auto* range = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i)
        range->addButton(Option2(i));

    connect(ui_->OKCmd, &QPushButton::clicked, this, &PrintOption::OKCmd_Click);
    connect(ui_->SmartUI1, &QPushButton::clicked, this, &PrintOption::Cancel_Click);
    for (int i = 0; i < 5; ++i)
        connect(Option1(i), &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    for (int i = 0; i < 2; ++i)
        connect(Option2(i), &QRadioButton::clicked, this, [this, i] { Option2_Click(i); });
    PrintChoice = 0;
}

PrintOption::~PrintOption() = default;

QRadioButton* PrintOption::Option1(int index) const
{
    switch (index) {
    case 0: return ui_->Option1_0;
    case 1: return ui_->Option1_1;
    case 2: return ui_->Option1_2;
    case 3: return ui_->Option1_3;
    case 4: return ui_->Option1_4;
    default: return nullptr;
    }
}

QRadioButton* PrintOption::Option2(int index) const
{
    return index == 0 ? ui_->Option2_0 : index == 1 ? ui_->Option2_1 : nullptr;
}

void PrintOption::Option1_Click(int index)
{
    const bool sheets = index == 4;
    ui_->Option2_0->setEnabled(sheets);
    ui_->Option2_1->setEnabled(sheets);
    ui_->Label1->setEnabled(false);
    const bool byNumber = sheets && ui_->Option2_1->isChecked();
    ui_->Text1->setEnabled(byNumber);
    // Label2 shows only while the sheets are picked and the by-number range is checked.
    ui_->Label2->setVisible(byNumber);
    ui_->Label1->setEnabled(byNumber);
}

void PrintOption::Option2_Click(int index)
{
    const bool byNumber = index == 1;
    ui_->Text1->setEnabled(byNumber);
    ui_->Label1->setEnabled(byNumber);
    ui_->Label2->setVisible(byNumber);
}

void PrintOption::OKCmd_Click()
{
    accept();
}

void PrintOption::accept()
{
    PrintChoice = 0;
    for (int i = 0; i < 5; ++i) {
        if (Option1(i)->isChecked()) {
            // Index 0 to 4 becomes choice 1 to 5. With no option checked, the choice stays 0 even
            // though the dialog is accepted.
            PrintChoice = uint8_t(i + 1);
            break;
        }
    }
    if (PrintChoice == 5)
        ReadLtdnRange(ui_->Option2_0->isChecked(), ui_->Text1->text());
    QDialog::accept();
}

void PrintOption::Cancel_Click()
{
    PrintChoice = 0;
    // QDialog::reject is called directly: calling the override would come back here through
    // reject() without end.
    QDialog::reject();
}

void PrintOption::reject()
{
    Cancel_Click();
}

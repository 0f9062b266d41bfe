#include "people/LicensesFrm.h"

#include "common/base/Global_Functions_Dates.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"
#include "people/PeopleData.h"
#include "people/PeopleState.h"
#include "people/PersonGrid.h"
#include "platform/commandbar/GridList.h"
#include "platform/system/System.h"

#include <QDate>
#include <QDateEdit>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

using Global_Functions::GetText;

namespace {

LicensesFrm* g_shown = nullptr;

enum Column { IdCol = 0, UserCol, DateCol, LevelCol, AgencyCol, CertNoCol, InstructorCol };

} // namespace

LicensesFrm::LicensesFrm(QWidget* parent) : QWidget(parent), LicensesLst(new commandbar::GridList(this))
{
    setObjectName(QStringLiteral("LicensesFrm"));
    LicensesLst->setObjectName(QStringLiteral("LicensesLst"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(LicensesLst);
    resize(569, 246);
    // White behind the cards, the list and its heading only. A rule for
    // every widget would reach the date editor's calendar too, a window of
    // its own under this panel, and paint its month and year heading white
    // behind their white words.
    setStyleSheet(QStringLiteral("#LicensesFrm, #LicensesLst QTreeView, #LicensesLst QHeaderView "
                                 "{ background-color: white; }"));
    g_shown = this;

    connect(LicensesLst, &commandbar::GridList::clicked, this, &LicensesFrm::LicensesLst_ItemClick);
    connect(LicensesLst, &commandbar::GridList::selectionChanged, this, &LicensesFrm::LicensesLst_ItemClick);
    connect(LicensesLst, &commandbar::GridList::mousePressed, this,
            [this](Qt::MouseButton button, const QPoint&) { LicensesLst_MouseDown(button); });
}

LicensesFrm::~LicensesFrm()
{
    if (g_shown == this)
        g_shown = nullptr;
}

LicensesFrm* LicensesFrm::shown()
{
    return g_shown;
}

int LicensesFrm::dateEditorWidth() const
{
    // A date box as the grid makes one for a Date cell, measured under this
    // panel's font and style: the whole year beside the calendar button.
    QWidget* cells = LicensesLst->treeWidget()->viewport();
    QDateEdit probe(cells);
    probe.setDisplayFormat(
        Global_Functions::DatePattern(UnitSystem).replace(QStringLiteral("mm"), QStringLiteral("MM")));
    probe.setCalendarPopup(true);
    probe.ensurePolished();
    const int margin = 2 * (cells->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, cells) + 1);
    return probe.sizeHint().width() + margin;
}

void LicensesFrm::addRow(long long id, const QString& date, const QStringList& texts)
{
    LicensesLst->addItem(QString::number(id));
    const int row = LicensesLst->listCount() - 1;
    // Cell by cell, so that a text holding a tab stays in its own cell.
    LicensesLst->setCellText(row, UserCol, QString::number(SelectedPersonID));
    LicensesLst->setCellText(row, DateCol, date);
    for (int i = 0; i < texts.size(); ++i)
        LicensesLst->setCellText(row, LevelCol + i, texts[i]);
}

void LicensesFrm::Form_Load()
{
    LicensesLst->setColumns({QStringLiteral("ID"), QStringLiteral("UserID"), GetText(172), GetText(756), GetText(757),
                             GetText(759), GetText(758)});
    const int widths[] = {0, 0, 80, 150, 100, 70, 150};
    for (int c = IdCol; c <= InstructorCol; ++c) {
        LicensesLst->setColumnWidth(c, widths[c]);
        if (c >= DateCol) {
            LicensesLst->setColumnEditable(c, true);
            LicensesLst->setColumnMaxLength(c, c == CertNoCol ? 20 : 255);
        }
    }
    LicensesLst->setColumnKind(DateCol, commandbar::GridList::ColumnKind::Date);
    LicensesLst->setDatePattern(Global_Functions::DatePattern(UnitSystem));
    LicensesLst->setToolTip(GetText(581));

    LicensesLst->setUpdating(true);
    LicensesLst->clear();
    // A log that can't be read is reported in a box, whose event loop may
    // see the panel go with its view.
    const QPointer<LicensesFrm> self(this);
    const bool loaded = sys::runReporting(
        [&] {
            SqlText = QStringLiteral("Select * from LICENSES where USERID = ") + QString::number(SelectedPersonID)
                + QStringLiteral(" ORDER BY DATES, LEVELS, CERTNO");
            for (const PeopleData::Card& c : PeopleData::cardsOf(openLog(), SelectedPersonID))
                addRow(c.id, c.dateNull ? QString() : Global_Functions::FormatDiveDate(c.date),
                       {c.level, c.agency, c.certNo, c.instructor});
        },
        PersonGrid::reportDbError);
    if (!self)
        return;
    loaded_ = loaded;
    LicensesLst->setUpdating(false);
    SelectedCardRow = -1;
    // The panel opens as wide as its columns need (never wider than the
    // screen): every card reads whole without a horizontal scroll.
    LicensesLst->fitColumnsToText();
    LicensesLst->setColumnWidth(DateCol, std::max(LicensesLst->columnWidth(DateCol), dateEditorWidth()));
    int width = LicensesLst->wholeWidth();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = std::min(width, screen->availableGeometry().width());
    setMinimumWidth(width);
}

void LicensesFrm::mnuAdd()
{
    if (!loaded_ || closed_)
        return;
    const int count = LicensesLst->listCount();
    if (count > 0) {
        bool blank = true;
        for (int c = LevelCol; c <= InstructorCol; ++c)
            blank = blank && LicensesLst->cellText(count - 1, c).isEmpty();
        if (blank)
            return;
    }
    const QDate today = QDate::currentDate();
    const QString stored = today.toString(QStringLiteral("yyyy/MM/dd"));
    long long id = 0;
    if (!sys::runReporting([&] { id = PeopleData::addCard(openLog(), SelectedPersonID, stored); },
                           PersonGrid::reportDbError))
        return;
    addRow(id, Global_Functions::FormatDiveDate(stored), {QString(), QString(), QString(), QString()});
    SelectedCardRow = LicensesLst->listCount() - 1;
    LicensesLst->setListIndex(SelectedCardRow);
}

void LicensesFrm::mnuDelete()
{
    if (!loaded_ || closed_)
        return;
    const int row = LicensesLst->listIndex();
    if (row < 0 || row >= LicensesLst->listCount())
        return;
    const long long id = LicensesLst->cellText(row, IdCol).toLongLong();
    SqlText = QStringLiteral("Delete * from LICENSES where ID=") + QString::number(id);
    if (!sys::runReporting([&] { PeopleData::deleteCard(openLog(), id); }, PersonGrid::reportDbError))
        return;
    LicensesLst->removeItem(row);
    SelectedCardRow = LicensesLst->listCount() > 0 ? 0 : -1;
    LicensesLst->setListIndex(SelectedCardRow);
}

void LicensesFrm::Form_QueryUnload()
{
    if (g_shown == this)
        g_shown = nullptr;
    if (!loaded_ || closed_)
        return;
    closed_ = true;
    // An editor still open hands over what was typed or picked in it, also
    // with its calendar open when the panel is closed under it (Keelbook
    // asked to close).
    LicensesLst->commitEditor();
    QList<PeopleData::Card> cards;
    for (int row = 0; row < LicensesLst->listCount(); ++row) {
        PeopleData::Card c;
        c.id = LicensesLst->cellText(row, IdCol).toLongLong();
        const QString date = LicensesLst->cellText(row, DateCol);
        c.date = date.isEmpty() ? QString() : Global_Functions::ParseDate(date);
        c.level = LicensesLst->cellText(row, LevelCol).left(255);
        c.agency = LicensesLst->cellText(row, AgencyCol).left(255);
        c.certNo = LicensesLst->cellText(row, CertNoCol).left(20);
        c.instructor = LicensesLst->cellText(row, InstructorCol).left(255);
        cards << c;
    }
    sys::runReporting([&] { PeopleData::writeCards(openLog(), cards); }, PersonGrid::reportDbError);
}

void LicensesFrm::LicensesLst_ItemClick(int row)
{
    SelectedCardRow = row;
}

void LicensesFrm::LicensesLst_MouseDown(Qt::MouseButton button)
{
    const bool deleteEnabled = LicensesLst->listCount() > 0;
    if (button == Qt::RightButton) {
        if (MainWindowServices* w = MainWindow())
            w->ShowPopupMenu(deleteEnabled, GetText(639), GetText(182));
    }
}

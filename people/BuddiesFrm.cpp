/*
 * Runs the people view: three check lists of captains (USERTYPE 2), crew (3) and buddies (4),
 * whose ticks are the current dive's links, and a property grid for the person selected in them.
 * Pressing a button on a list first saves any pending grid edits, then makes that list's type
 * current and shows its selected person; releasing the button writes that list's ticks. The shared
 * CurrentPersonType, SelectedPersonID and PeopleChanged tie the lists, the grid and the add/delete
 * menu together, and shownPersonID_ limits which row a grid save may touch.
 */
#include "people/BuddiesFrm.h"

#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "logdb/MainWindowServices.h"
#include "people/PeopleData.h"
#include "people/PeopleState.h"
#include "people/PersonGrid.h"
#include "platform/commandbar/CheckList.h"
#include "platform/commandbar/PropertyGrid.h"
#include "platform/msgbox/MsgBox.h"
#include "platform/system/System.h"
#include "ui_BuddiesFrm.h"

#include <QLabel>
#include <QMouseEvent>

using Global_Functions::GetText;

namespace {

// Text numbers for the add and delete dialogs of one role.
struct RoleTexts {
    int addPrompt;
    int addTitle;
    int deleteTitle;
    int deleteFailed;
};

// Any type other than 2 or 3 gets the buddy texts, which matches listOf's fallback to the buddy
// list.
RoleTexts textsOf(int userType)
{
    switch (userType) {
    case 2: return {252, 558, 637, 285};
    case 3: return {253, 557, 638, 286};
    default: return {251, 556, 636, 284};
    }
}

bool hasDive()
{
    // An id below 1 counts as no current dive, so ticks are neither shown nor written.
    return CurrentDiveID >= 1;
}

} // namespace

BuddiesFrm::BuddiesFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::BuddiesFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Buddies>(this);
    setMouseTracking(true);

    Hint = new QLabel(this);
    Hint->setObjectName(QStringLiteral("Hint"));
    Hint->setAutoFillBackground(true);
    Hint->setStyleSheet(QStringLiteral("background-color: #FFFFC0;"));
    Hint->setWordWrap(true);
    Hint->hide();

    // One set of connections per list, each lambda carrying its USERTYPE so the shared handlers
    // know which list fired.
    for (int type : {2, 3, 4}) {
        commandbar::CheckList* list = listOf(type);
        connect(list, &commandbar::CheckList::mousePressed, this,
                [this, type](Qt::MouseButton button, const QPoint&) { listMouseDown(type, button); });
        connect(list, &commandbar::CheckList::mouseReleased, this,
                [this, type](Qt::MouseButton, const QPoint&) { listMouseUp(type); });
        connect(list, &commandbar::CheckList::mouseMoved, this, [this, type] { showHint(type); });
    }
    // Any click or key in the grid counts as an edit, even one that changes nothing, so the next
    // press on a list saves the grid.
    connect(ui->PInfo, &commandbar::PropertyGrid::itemClicked, this, [] { PeopleChanged = true; });
    connect(ui->PInfo, &commandbar::PropertyGrid::keyPressed, this, [] { PeopleChanged = true; });
    connect(ui->PInfo, &commandbar::PropertyGrid::mouseMoved, this, &BuddiesFrm::hideHint);
}

BuddiesFrm::~BuddiesFrm()
{
    ChildViews::unregisterView<View::Buddies>(this);
}

commandbar::CheckList* BuddiesFrm::BuddyList() const
{
    return ui->BuddyList;
}

commandbar::CheckList* BuddiesFrm::CrewList() const
{
    return ui->CrewList;
}

commandbar::CheckList* BuddiesFrm::CaptainList() const
{
    return ui->CaptainList;
}

commandbar::PropertyGrid* BuddiesFrm::PInfo() const
{
    return ui->PInfo;
}

commandbar::CheckList* BuddiesFrm::listOf(int userType) const
{
    switch (userType) {
    case 2: return ui->CaptainList;
    case 3: return ui->CrewList;
    default: return ui->BuddyList;
    }
}

void BuddiesFrm::Form_Load()
{
    ui->Label4->setText(GetText(555));
    ui->Label1_2->setText(GetText(621));
    ui->Label1_1->setText(GetText(168));
    ui->Label1_0->setText(GetText(136));
    Hint->setText(GetText(581) + QLatin1Char(' '));
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("Save"), true);
        w->SetToolVisible(QStringLiteral("Units"), false);
    }
    CurrentView = View::Buddies;
    ShownFormID = View::Buddies;
    // A person shown on an earlier visit is not in this grid: nothing may be
    // saved into that person's row from here until a person is shown.
    SelectedPersonID = 0;
    shownPersonID_ = 0;
    PeopleChanged = false;
    PInfo_Initial();
    Buddy_Init_AllInfo();
}

void BuddiesFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Buddies>();
    // CurrentView stays: the navigation bar decides what comes next.
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("Save"), false);
        // The units switch is only out of place here; the other views offer it.
        w->SetToolVisible(QStringLiteral("Units"), true);
        w->SetNavSelected(QStringLiteral("Buddies"), false);
    }
    ShownFormID = 0;
}

// --- Lists and ticks ---

void BuddiesFrm::Buddy_Init_AllInfo()
{
    // All three lists are filled before any ticks are loaded, because loadTicks only ticks keys
    // that its list already holds.
    Buddy_Init_Captain();
    Buddy_Init_Crew();
    Buddy_Init_Buddy();
    Buddy_Load_Captain();
    Buddy_Load_Crew();
    Buddy_load_Buddy();
}

void BuddiesFrm::buildList(int userType)
{
    commandbar::CheckList* list = listOf(userType);
    // The list is emptied first, so a failed read leaves it empty, with the failure passed to
    // PersonGrid::reportDbError.
    list->clear();
    SqlText = QStringLiteral("Select * from USERINFO where USERTYPE = ") + QString::number(userType)
        + QStringLiteral(" order by NAME ;");
    sys::runReporting(
        [&] {
            for (const PeopleData::Person& p : PeopleData::peopleOf(openLog(), userType))
                list->add(QString::number(p.id), p.name);
        },
        PersonGrid::reportDbError);
}

void BuddiesFrm::loadTicks(int userType)
{
    commandbar::CheckList* list = listOf(userType);
    // All ticks are cleared first, so a dive with fewer links, or none at all, shows no leftover
    // ticks.
    for (int i = 0; i < list->count(); ++i)
        list->itemAt(i).setPressed(false);
    if (!hasDive())
        return;
    // A link to a person the list doesn't hold is passed over.
    sys::attempt([&] {
        for (long long id : PeopleData::linksOf(openLog(), PeopleData::roleOf(userType), CurrentDiveID)) {
            const QString key = QString::number(id);
            if (list->contains(key))
                list->item(key).setPressed(true);
        }
    });
}

void BuddiesFrm::saveTicks(int userType)
{
    if (!hasDive())
        return;
    commandbar::CheckList* list = listOf(userType);
    // Every pressed key of the list is handed over at once, not only the one that changed.
    QList<long long> ticked;
    for (int i = 0; i < list->count(); ++i) {
        const commandbar::Item& entry = list->itemAt(i);
        if (entry.isPressed())
            ticked << entry.key().toLongLong();
    }
    const bool saved = sys::runReporting(
        [&] { PeopleData::saveLinks(openLog(), PeopleData::roleOf(userType), CurrentDiveID, ticked); },
        PersonGrid::reportDbError);
    // A failed write reloads the stored ticks, so the list does not keep showing links the log
    // doesn't hold.
    if (!saved)
        loadTicks(userType);
}

void BuddiesFrm::Refresh_BuddiesList()
{
    for (int type : {2, 3, 4}) {
        // The current type's list keeps its selection; only the other two lists are cleared, so a
        // selection remains only in the list being used.
        if (type == CurrentPersonType)
            continue;
        commandbar::CheckList* list = listOf(type);
        for (int i = 0; i < list->count(); ++i) {
            if (list->itemAt(i).isSelected())
                list->itemAt(i).setSelected(false);
        }
    }
}

void BuddiesFrm::Update_AddDel_Buddies()
{
    // After an add or delete, only the current type's list is rebuilt and ticked again.
    buildList(CurrentPersonType);
    loadTicks(CurrentPersonType);
}

void BuddiesFrm::listMouseDown(int userType, Qt::MouseButton button)
{
    // Pending grid edits go to the person shown before the selection moves on, because
    // Buddy_Init_Personal below replaces SelectedPersonID.
    if (PeopleChanged)
        SaveInfo();
    // The pressed list becomes current, and mnuAdd and mnuDelete act on it.
    CurrentPersonType = uint8_t(userType);
    PersonTypeName = QString::fromLatin1(PeopleData::roleOf(userType).typeName);
    Refresh_BuddiesList();
    Buddy_Init_Personal();
    // Delete is offered only when the list holds someone; the menu itself comes from the main
    // window, which may show nothing.
    const bool deleteEnabled = listOf(userType)->count() > 0;
    if (button == Qt::RightButton) {
        if (MainWindowServices* w = MainWindow())
            w->ShowPopupMenu(deleteEnabled, GetText(639), GetText(182));
    }
}

void BuddiesFrm::listMouseUp(int userType)
{
    saveTicks(userType);
}

void BuddiesFrm::showHint(int userType)
{
    const commandbar::CheckList* list = listOf(userType);
    // The hint sits just below the list, as wide as the list and 25 pixels high, mapped into this
    // view's coordinates.
    const QPoint at = list->mapTo(this, QPoint(0, list->height()));
    Hint->setGeometry(at.x(), at.y(), list->width(), 25);
    Hint->raise();
    Hint->show();
}

void BuddiesFrm::hideHint()
{
    Hint->hide();
}

void BuddiesFrm::mouseMoveEvent(QMouseEvent* event)
{
    hideHint();
    QWidget::mouseMoveEvent(event);
}

// --- The person grid ---

void BuddiesFrm::PInfo_Initial()
{
    PersonGrid::build(*ui->PInfo, false);
}

void BuddiesFrm::clearGrid()
{
    // Shows an empty set of values and marks no one as shown, so SaveInfo writes nothing until a
    // person is shown again.
    PersonGrid::show(*ui->PInfo, {});
    shownPersonID_ = 0;
}

void BuddiesFrm::Buddy_Init_Personal()
{
    const commandbar::CheckList* list = listOf(CurrentPersonType);
    for (int i = 0; i < list->count(); ++i) {
        const commandbar::Item& entry = list->itemAt(i);
        // The first selected item of the current list decides the person; with none selected,
        // SelectedPersonID keeps its previous value.
        if (entry.isSelected()) {
            SelectedPersonID = int32_t(entry.key().toLongLong());
            Buddy_Show_Personal();
            break;
        }
    }
    PeopleChanged = false;
}

void BuddiesFrm::Buddy_Show_Personal()
{
    // An id below 1 means no person, and the grid keeps what it already holds.
    if (SelectedPersonID < 1)
        return;
    PeopleChanged = false;
    sys::attempt([&] {
        SqlText = QStringLiteral("Select * from USERINFO where USERID = ") + QString::number(SelectedPersonID)
            + QStringLiteral(" ;");
        auto rs = openLog().openRecordset(SqlText, dao::RecordsetType::Snapshot);
        // A person missing from USERINFO leaves both the grid and shownPersonID_ as they were.
        if (rs->eof())
            return;
        PersonGrid::show(*ui->PInfo, PeopleData::gridValuesOf(*rs));
        // Set only after the values are shown, so after a failed read shownPersonID_ differs from
        // SelectedPersonID and SaveInfo writes nothing.
        shownPersonID_ = SelectedPersonID;
    });
}

void BuddiesFrm::SaveInfo()
{
    // Only the person whose values the grid holds is written.
    if (SelectedPersonID >= 1 && shownPersonID_ == SelectedPersonID && LogDatabase) {
        const QMap<QString, QString> values = PersonGrid::values(*ui->PInfo);
        sys::runReporting([&] { PeopleData::updatePerson(openLog(), SelectedPersonID, values); },
                          PersonGrid::reportDbError);
    }
    PeopleChanged = false;
}

void BuddiesFrm::mnuAdd()
{
    // Outside 2 to 4 no list is current, so nothing is added.
    if (CurrentPersonType < 2 || CurrentPersonType > 4)
        return;
    const RoleTexts texts = textsOf(CurrentPersonType);
    const QString name = msgbox::InputBox(GetText(texts.addPrompt), GetText(texts.addTitle), QString());
    if (name.isEmpty())
        return;
    const bool added = sys::runReporting([&] { PeopleData::addPerson(openLog(), name, CurrentPersonType); },
                                         PersonGrid::reportDbError);
    // The list is rebuilt only after a successful insert, so the new person appears with an id
    // key.
    if (added)
        Update_AddDel_Buddies();
}

void BuddiesFrm::mnuDelete()
{
    if (CurrentPersonType < 2 || CurrentPersonType > 4)
        return;
    commandbar::CheckList* list = listOf(CurrentPersonType);
    const commandbar::Item* selected = nullptr;
    // Only the first selected item is taken for deletion.
    for (int i = 0; i < list->count() && !selected; ++i) {
        if (list->itemAt(i).isSelected())
            selected = &list->itemAt(i);
    }
    if (!selected)
        return;
    const RoleTexts texts = textsOf(CurrentPersonType);
    const long long id = selected->key().toLongLong();
    const QString prompt = GetText(635) + QLatin1Char(' ') + selected->caption() + QLatin1Char('?');
    if (msgbox::MsgBox(prompt, msgbox::YesNo | msgbox::Exclamation, GetText(texts.deleteTitle)) != msgbox::Yes)
        return;
    const PeopleData::Role& role = PeopleData::roleOf(CurrentPersonType);
    // A failure shows the role's own message instead of the common database report.
    const bool deleted = sys::runReporting([&] { PeopleData::deletePerson(openLog(), role, id); },
                                           [&](const std::exception&) {
                                               msgbox::MsgBox(GetText(texts.deleteFailed),
                                                              msgbox::OKOnly | msgbox::Critical, GetText(280));
                                           });
    if (!deleted)
        return;
    // If the deleted person was shown in the grid, the grid is emptied so no later save can target
    // the removed row.
    if (id == SelectedPersonID) {
        SelectedPersonID = 0;
        clearGrid();
        PeopleChanged = false;
    }
    Update_AddDel_Buddies();
}

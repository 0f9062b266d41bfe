/*
 * Shows and edits the gear of the dive at DiveListRs's current row: twelve lists, one per gear
 * table, three weights and the accessories ticked for CurrentDiveID. InitGearInfo fills everything
 * from the log with signals blocked. After that, choosing in a list writes that one DIVEDATA
 * column at once, while typing a weight only sets changed_ and weightTouched_ until UpdateGearInfo
 * saves. The save writes the chosen set's GEARS row, the dive's row and the owner's default set in
 * one transaction. Ticking an accessory rewrites the dive's ACCESSORY links in a transaction of
 * its own, and weights are stored in pounds but shown in the unit UnitSystem names.
 */
#include "places/GearFrm.h"

#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "logdb/RowValues.h"
#include "places/NumberBox.h"
#include "platform/commandbar/CheckList.h"
#include "platform/msgbox/MsgBox.h"

#include "ui_GearFrm.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTimer>

#include <optional>
#include <set>

using Global_Functions::GetText;

// Paired by index with GearColumns: entry i is the table whose names fill Combo1[i]. Entry 0,
// GEARS, holds the sets, whose rows also carry the item and weight columns the save writes.
const std::array<const char*, 12> GearFrm::GearTables = {"GEARS",  "REGULATORS", "ALTAIRSOURCE", "BCS",
                                                         "GAUGES", "SUITS",      "BOOTS",        "GLOVES",
                                                         "HOODS",  "MASKS",      "SNORKELS",     "FINS"};
// The DIVEDATA column each list writes, which is also the GEARS column for entries 1 to 11; "GEAR"
// holds the dive's set.
const std::array<const char*, 12> GearFrm::GearColumns = {"GEAR", "REGULATOR", "AIRSOURCE", "BC",
                                                          "GAUGES", "SUIT",    "BOOTS",     "GLOVES",
                                                          "HOOD", "MASK",      "SNORKEL",   "FINS"};

namespace {

// The weight columns of both DIVEDATA and GEARS, in the order of Text1 and of captions 1 to 3.
const char* const kWeightColumns[3] = {"BELTWEIGHT", "INTWEIGHT", "OTHERWEIGHT"};

QString S(const char* s)
{
    return QString::fromLatin1(s);
}

// A value another program stored with the wrong type reads as Null: the
// view shows it blank instead of failing on it.
dao::Variant diveValue(const QString& column)
{
    // With no current row, every column reads as Null, so callers show blanks and write nothing.
    if (!DiveListRs || DiveListRs->eof() || DiveListRs->bof())
        return {};
    return RowValues::typed(*DiveListRs, column);
}

// What a list's text stores: "NONE" for no choice.
QString choiceValue(const QString& text)
{
    // A text of blanks only also counts as no choice here, unlike storedText, which maps only an
    // empty text and "---".
    if (text.trimmed().isEmpty() || text == QLatin1String("---"))
        return QStringLiteral("NONE");
    return text;
}

// What the save stores for a weight typed in the units shown: pounds.
double storedWeight(double typed)
{
    // With UnitSystem 1 the boxes show pounds, so the typed number is stored as it stands; with
    // any other value they show kilograms and the number is converted. numberBox also uses this to
    // refuse a weight whose pounds the log can't hold.
    return UnitSystem == 1 ? typed : double(Global_Functions::KgToLb(typed));
}

// What a weight box shows of its stored pounds: to the tenth a diver weighs
// a belt by, as the cylinder and location boxes round their conversions.
QString weightText(const dao::Variant& pounds)
{
    if (pounds.isNull())
        return QString();
    // Stored pounds are read as a float and, for kilograms, converted first; "##0.#" then keeps at
    // most one decimal.
    const float shown = UnitSystem == 1 ? pounds.toFloat() : Global_Functions::LbToKg(pounds);
    return Global_Functions::shownNumber(shown, QStringLiteral("##0.#"));
}

} // namespace

GearFrm::GearFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::GearFrm>())
{
    ui->setupUi(this);
    // Registered for the whole life of the widget; the destructor unregisters this same instance.
    ChildViews::registerView<View::Gear>(this);
    ui->TitleLbl->setText(GetText(334).toUpper());
    buildControls();
}

GearFrm::~GearFrm()
{
    ChildViews::unregisterView<View::Gear>(this);
}

void GearFrm::buildControls()
{
    auto* grid = new QGridLayout(ui->BodyFra);
    Header = ui->TitleLbl;
    // Sixteen captions: the set, three weights, eleven items and the accessory heading, in the
    // order of Form_Load's caption table.
    for (int i = 0; i < 16; ++i) {
        NewLabel1[i] = new QLabel(ui->BodyFra);
        NewLabel1[i]->setObjectName(QStringLiteral("NewLabel1_%1").arg(i));
    }
    for (int i = 0; i < 12; ++i) {
        Combo1[i] = new QComboBox(ui->BodyFra);
        Combo1[i]->setObjectName(QStringLiteral("Combo1_%1").arg(i));
        Combo1[i]->setContextMenuPolicy(Qt::NoContextMenu);
        Combo1[i]->installEventFilter(this);
        // activated fires only on the user's choice, never on setCurrentIndex, so a load does not
        // write the column back.
        connect(Combo1[i], &QComboBox::activated, this, [this, i] {
            changed_ = true;
            Combo1_Click(i);
        });
    }
    for (int i = 0; i < 3; ++i) {
        Text1[i] = new QLineEdit(ui->BodyFra);
        Text1[i]->setObjectName(QStringLiteral("Text1_%1").arg(i));
        // The box checks what is typed through storedWeight, so a weight is judged in the pounds
        // it would be stored as.
        numberBox::takeOnlyNumbers(Text1[i], storedWeight);
        // textEdited ignores the setText of a load, so only the diver's typing marks a weight for
        // the save.
        connect(Text1[i], &QLineEdit::textEdited, this, [this, i] {
            changed_ = true;
            weightTouched_[i] = true;
        });
        Text1[i]->installEventFilter(this);
        Units_Opt[i] = new QComboBox(ui->BodyFra);
        Units_Opt[i]->setObjectName(QStringLiteral("Units_Opt_%1").arg(i));
        Units_Opt[i]->addItems({QStringLiteral("KG"), QStringLiteral("LBS")});
        // Display only: InitGearInfo and UpdateGearInfo set it from UnitSystem, to index 1 (LBS)
        // for UnitSystem 1.
        Units_Opt[i]->setEnabled(false);
    }
    AccessoryList = new commandbar::CheckList(ui->BodyFra);
    AccessoryList->setObjectName(QStringLiteral("AccessoryList"));
    // The fill is guarded twice: LoadAccessoryInfo blocks the list's signals and also sets
    // AccessoryLoading, so ticks placed while filling never rewrite the links.
    connect(AccessoryList, &commandbar::CheckList::itemChecked, this, [this] {
        if (!AccessoryLoading)
            UpdateAccessory();
    });
    connect(AccessoryList, &commandbar::CheckList::mousePressed, this,
            [this](Qt::MouseButton button, const QPoint&) {
                if (button != Qt::RightButton)
                    return;
                // 13 marks the accessory list for the relayed menu, apart from the list indices 0
                // to 11; Delete is offered only when the list has entries.
                PopupList = 13;
                showPopup(AccessoryList->count() > 0);
            });

    // Left: set, weights and six items; right: five items and the accessories.
    int row = 0;
    grid->addWidget(NewLabel1[0], row, 0);
    grid->addWidget(Combo1[0], row++, 1, 1, 2);
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(NewLabel1[1 + i], row, 0);
        grid->addWidget(Text1[i], row, 1);
        grid->addWidget(Units_Opt[i], row++, 2);
    }
    for (int i = 1; i <= 6; ++i) {
        grid->addWidget(NewLabel1[3 + i], row, 0);
        grid->addWidget(Combo1[i], row++, 1, 1, 2);
    }
    // The right column: lists 7 to 11 fill rows 0 to 4 beside labels 10 to 14. For example, list
    // 9, the masks, sits on row 2.
    for (int i = 7; i <= 11; ++i) {
        grid->addWidget(NewLabel1[3 + i], i - 7, 3);
        grid->addWidget(Combo1[i], i - 7, 4);
    }
    // The accessory heading takes row 5 and the list spans rows 6 to 10, matching the left
    // column's ten rows.
    grid->addWidget(NewLabel1[15], 5, 3, 1, 2);
    grid->addWidget(AccessoryList, 6, 3, 5, 2);
    // The lists of both columns share the width: otherwise the left ones take
    // it all and a glove or fin name is cut off in a list barely wider than "---".
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
}

bool GearFrm::eventFilter(QObject* watched, QEvent* event)
{
    // Focus into any weight box selects its text.
    if (event->type() == QEvent::FocusIn) {
        for (int i = 0; i < 3; ++i)
            if (watched == Text1[i])
                Text1_GotFocus(i);
    }
    if (event->type() == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        for (int i = 0; i < 12; ++i) {
            // A right-click on a list opens the Add/Delete menu instead of the list, and returning
            // true keeps the press from reaching the combo. Delete is offered only while a name,
            // not "---", is shown.
            if (watched == Combo1[i] && me->button() == Qt::RightButton) {
                PopupList = i;
                showPopup(Combo1[i]->currentText() != QLatin1String("---"));
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void GearFrm::showPopup(bool deleteEnabled)
{
    // The main window's Add/Delete menu relays to this view's mnuAdd/mnuDelete.
    if (MainWindowServices* w = MainWindow())
        w->ShowPopupMenu(deleteEnabled, GetText(639), GetText(182));
}

void GearFrm::Form_Load()
{
    // Caption text numbers for NewLabel1[0] to [15], following the layout order of buildControls.
    const int captions[16] = {414, 609, 354, 446, 493, 696, 697, 331, 546, 698, 336, 343, 394, 534, 315, 101};
    for (int i = 0; i < 16; ++i)
        NewLabel1[i]->setText(GetText(captions[i]) + QStringLiteral(":"));
    Header->setText(GetText(334).toUpper());
    for (QComboBox* c : Combo1)
        c->setToolTip(GetText(581));
    AccessoryList->setToolTip(GetText(581));
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("Save"), true);
        w->SetToolVisible(QStringLiteral("Units"), true);
    }
    MDI_Module::ShowStatusBar();
    // The view numbers stay set while the view is shown; Form_Unload puts both back to 0.
    CurrentView = View::Gear;
    ShownFormID = View::Gear;
    InitGearInfo();
}

void GearFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Gear>();
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("Save"), false);
        w->SetNavSelected(QStringLiteral("Gear"), false);
    }
    ShownFormID = 0;
    CurrentView = 0;
}

void GearFrm::Text1_GotFocus(int index)
{
    // After the focus event, so a click that placed the cursor does not
    // undo the selection.
    QLineEdit* box = Text1[size_t(index)];
    QTimer::singleShot(0, box, [box] { box->selectAll(); });
}

void GearFrm::ClearInfo()
{
    for (QComboBox* c : Combo1) {
        const QSignalBlocker block(c);
        c->clear();
    }
    for (QLineEdit* e : Text1) {
        const QSignalBlocker block(e);
        e->clear();
    }
}

void GearFrm::InitGearInfo()
{
    // The unit boxes follow UnitSystem on every load, so a change of unit system shows at the next
    // load.
    for (QComboBox* u : Units_Opt) {
        const QSignalBlocker block(u);
        u->setCurrentIndex(UnitSystem == 1 ? 1 : 0);
    }
    ClearInfo();
    // A fresh load drops unsaved typing: nothing counts as changed until the diver acts again.
    changed_ = false;
    weightTouched_.fill(false);
    // Without a log or a current dive row, the lists and boxes stay cleared and nothing is
    // written.
    if (!LogDatabase || !DiveListRs || DiveListRs->eof() || DiveListRs->bof())
        return;
    const long long diveId = diveValue(QStringLiteral("DIVEID")).toLongLongOr(0);
    for (int i = 0; i < 12; ++i) {
        QComboBox* box = Combo1[i];
        const QSignalBlocker block(box);
        const QString table = S(GearTables[i]);
        try {
            // DISTINCT keeps a name stored twice in a table from showing twice in the list.
            SqlText = QStringLiteral("Select DISTINCT(NAME) From %1 ORDER BY NAME ASC ;").arg(table);
            auto rs = LogDatabase->openRecordset(SqlText);
            // "---" is entry 0 even for an empty table, so the first name
            // the diver adds is a set (or part) of its own, editable and
            // stored at once, never taken for "none".
            box->addItem(QStringLiteral("---"));
            for (; !rs->eof(); rs->moveNext()) {
                const QString name = rs->value(QStringLiteral("NAME")).toStringOr(QString());
                // Empty names and "NONE", the stored form of no choice, are left out because "---"
                // already stands for them.
                if (!name.isEmpty() && name != QLatin1String("NONE"))
                    box->addItem(name);
            }
            const dao::Variant v = diveValue(S(GearColumns[i]));
            int selected = -1;
            if (!v.isNull()) {
                const QString value = v.toString();
                // An exact match is searched for before a case variant. For example, with "Mask"
                // and "MASK" both listed, a dive holding "MASK" selects the second.
                for (int k = 1; k < box->count() && selected < 0; ++k)
                    if (box->itemText(k) == value)
                        selected = k;
                // The table's comparison ignores case, so a case variant
                // counts as the name the table already holds.
                for (int k = 1; k < box->count() && selected < 0; ++k)
                    if (box->itemText(k).compare(value, Qt::CaseInsensitive) == 0)
                        selected = k;
                // A name the dive holds but the list lacks is shown rather than lost as "---". It
                // is added to the table when the table has no row for it, then appended and
                // selected. For example, a dive naming "Drysuit X" with an empty SUITS table gets
                // a SUITS row, and its list reads "---", "Drysuit X" with entry 1 selected.
                if (selected < 0 && value.toUpper() != QLatin1String("NONE") && !value.isEmpty()) {
                    SqlText = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAME = ?").arg(table);
                    if (LogDatabase->scalar(SqlText, {value}).toLongLong() == 0)
                        LogDatabase->execute(QStringLiteral("INSERT INTO %1 (NAME) VALUES (?)").arg(table), {value});
                    box->addItem(value);
                    selected = box->count() - 1;
                }
            }
            // A dive holding NONE, an empty text or Null selects "---", entry 0.
            if (selected < 0 && box->count() > 0)
                selected = 0;
            box->setCurrentIndex(selected);
        } catch (const dao::DaoError&) {
            // A list that can't be read stays empty; the rest still loads.
        }
    }
    // A dive without a set names none.
    if (diveValue(QStringLiteral("GEAR")).isNull() && diveId > 0) {
        // Only a dive with a positive DIVEID is written. A failure leaves GEAR Null, and the load
        // goes on.
        try {
            LogDatabase->execute(QStringLiteral("UPDATE DIVEDATA SET GEAR = 'NONE' WHERE DIVEID = ?"), {diveId});
        } catch (const dao::DaoError&) {
        }
    }
    // Signals are blocked, so the loaded weights are not taken for typing.
    for (int i = 0; i < 3; ++i) {
        const QSignalBlocker block(Text1[i]);
        Text1[i]->setText(weightText(diveValue(S(kWeightColumns[i]))));
    }
    // A failed accessory read leaves the list as far as it got; resetting the flag lets later
    // ticks write again.
    try {
        LoadAccessoryInfo();
    } catch (const dao::DaoError&) {
        AccessoryLoading = false;
    }
    const QString set = Combo1[0]->currentText();
    // An empty set list counts as "---": without a set nothing can be saved.
    setEditing(!(set.isEmpty() || set == QLatin1String("---") || set == QLatin1String("NONE")));
}

// List 0, the set, is never locked, so a set can always be chosen. The other lists, the weights
// and the accessories follow it.
void GearFrm::setEditing(bool on)
{
    for (int i = 1; i < 12; ++i)
        Combo1[i]->setEnabled(on);
    for (QLineEdit* e : Text1)
        e->setEnabled(on);
    AccessoryList->setEnabled(on);
}

void GearFrm::DisableEdit()
{
    setEditing(false);
}

void GearFrm::EnableEdit()
{
    setEditing(true);
}

void GearFrm::Combo1_Click(int index)
{
    // Choosing a set unlocks the rest, and going back to "---" (index 0) locks it again.
    if (index == 0)
        setEditing(Combo1[0]->currentIndex() > 0);
    UpdateEachGearInfo(index);
}

void GearFrm::UpdateEachGearInfo(int index)
{
    if (!LogDatabase || !DiveListRs || DiveListRs->eof() || DiveListRs->bof())
        return;
    const long long diveId = diveValue(QStringLiteral("DIVEID")).toLongLongOr(0);
    try {
        // The column name comes from the fixed GearColumns table, and only the values are bound.
        SqlText = QStringLiteral("UPDATE DIVEDATA SET %1 = ? WHERE DIVEID = ?").arg(S(GearColumns[index]));
        // Written at once, without waiting for the save; "---" or an empty choice is stored as
        // "NONE".
        LogDatabase->execute(SqlText, {choiceValue(Combo1[index]->currentText()), diveId});
    } catch (const dao::DaoError&) {
        // The column keeps what it held.
    }
}

// The text a GEARS column stores for a list: "NONE" for an empty text or "---".
QString GearFrm::storedText(int index) const
{
    const QString text = Combo1[index]->currentText();
    return text.isEmpty() || text == QLatin1String("---") ? QStringLiteral("NONE") : text;
}

void GearFrm::UpdateGearInfo()
{
    // Done before the set check, so the unit boxes follow UnitSystem even when nothing gets saved.
    for (QComboBox* u : Units_Opt) {
        const QSignalBlocker block(u);
        u->setCurrentIndex(UnitSystem == 1 ? 1 : 0);
    }
    // With no set chosen nothing is saved, whatever was typed, and editing is locked.
    if (Combo1[0]->currentIndex() <= 0) {
        DisableEdit();
        return;
    }
    // Nothing has changed since the load, so the save writes nothing.
    if (!changed_ || !LogDatabase || !DiveListRs || DiveListRs->eof() || DiveListRs->bof())
        return;
    const long long diveId = diveValue(QStringLiteral("DIVEID")).toLongLongOr(0);
    const QString set = Combo1[0]->currentText();
    std::array<dao::Variant, 3> weights;
    for (int i = 0; i < 3; ++i) {
        // Each weight starts as the dive's stored value, so an untouched one passes into the set's
        // row unchanged.
        weights[i] = diveValue(S(kWeightColumns[i]));
        if (!weightTouched_[i])
            continue;
        const double x = Global_Functions::ParseNumber(Text1[i]->text());
        // The box refuses a weight the log can't hold; should one come in all
        // the same, the column keeps its value, as for a negative one.
        const std::optional<double> pounds = numberBox::storedNumber(x, storedWeight);
        if (x < 0 || !pounds)
            continue;
        // In pounds the typed number is stored as a double; otherwise the converted pounds are
        // stored as a float. For example, with UnitSystem 1, typing 12.5 stores 12.5.
        weights[i] = UnitSystem == 1 ? dao::Variant(x) : dao::Variant(float(*pounds));
    }
    try {
        dao::Transaction tx(*LogDatabase);
        // The set's GEARS row takes all eleven items and all three weights, so afterwards the set
        // matches this dive's gear.
        QStringList sets;
        std::vector<dao::Variant> params;
        for (int i = 1; i < 12; ++i) {
            sets << S(GearColumns[i]) + QStringLiteral(" = ?");
            params.push_back(storedText(i));
        }
        for (int i = 0; i < 3; ++i) {
            sets << S(kWeightColumns[i]) + QStringLiteral(" = ?");
            params.push_back(weights[i]);
        }
        // The last parameter binds NAME, the set chosen in list 0.
        params.push_back(set);
        SqlText = QStringLiteral("UPDATE GEARS SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE NAME = ?");
        LogDatabase->execute(SqlText, params);

        // The dive's row takes all eleven items but only the typed weights, so an untouched weight
        // is never rewritten from its rounded display.
        QStringList diveSets;
        std::vector<dao::Variant> diveParams;
        for (int i = 1; i < 12; ++i) {
            diveSets << S(GearColumns[i]) + QStringLiteral(" = ?");
            diveParams.push_back(choiceValue(Combo1[i]->currentText()));
        }
        for (int i = 0; i < 3; ++i) {
            if (!weightTouched_[i])
                continue;
            diveSets << S(kWeightColumns[i]) + QStringLiteral(" = ?");
            diveParams.push_back(weights[i]);
        }
        diveParams.push_back(diveId);
        SqlText = QStringLiteral("UPDATE DIVEDATA SET ") + diveSets.join(QStringLiteral(", ")) +
                  QStringLiteral(" WHERE DIVEID = ?");
        LogDatabase->execute(SqlText, diveParams);
        // The set just saved becomes the default set of the owner's row (USERTYPE 1).
        LogDatabase->execute(QStringLiteral("UPDATE USERINFO SET DEFAULTGEAR = ? WHERE USERTYPE = 1"), {set});
        tx.commit();
    } catch (const dao::DaoError&) {
        // The transaction is not committed, so none of the three updates is kept. weightTouched_
        // stays set, so the next save tries the typed weights again.
        msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
        return;
    }
    // A weight typed in shows what the log now holds, as the next load
    // would (a negative one, which is not stored, the weight kept), and is
    // no longer typed in: the next save leaves it alone.
    for (int i = 0; i < 3; ++i) {
        if (!weightTouched_[i])
            continue;
        const QSignalBlocker block(Text1[i]);
        Text1[i]->setText(weightText(diveValue(S(kWeightColumns[i]))));
        weightTouched_[i] = false;
    }
    EnableEdit();
}

void GearFrm::LoadAccessoryInfo()
{
    // The flag stays set for the whole fill and is cleared on every way out, the rethrow included.
    AccessoryLoading = true;
    const QSignalBlocker block(AccessoryList);
    AccessoryList->clear();
    try {
        auto names = LogDatabase->openRecordset(QStringLiteral("Select * from ACCESSORYDATA ORDER BY ID"));
        for (; !names->eof(); names->moveNext()) {
            const QString key = QString::number(names->value(QStringLiteral("ID")).toLongLongOr(0));
            // A repeated ID keeps the caption of its first row.
            if (!AccessoryList->contains(key))
                AccessoryList->add(key, names->value(QStringLiteral("ACCESSORY")).toStringOr(QString()));
        }
        SqlText = QStringLiteral("Select * from ACCESSORY WHERE DIVEID = ? ORDER BY ACCESSORYID ;");
        // Links are read for CurrentDiveID, not for DiveListRs's row.
        auto rs = LogDatabase->openRecordset(SqlText, {static_cast<long long>(CurrentDiveID)});
        for (; !rs->eof(); rs->moveNext()) {
            const long long id = rs->value(QStringLiteral("ACCESSORYID")).toLongLongOr(0);
            const QString key = QString::number(id);
            // A link to an accessory that is gone has nothing to tick.
            if (id > 0 && AccessoryList->contains(key))
                AccessoryList->item(key).setPressed(true);
        }
    } catch (const dao::DaoError&) {
        // Rethrown so the caller decides; InitGearInfo catches it and finishes the load.
        AccessoryLoading = false;
        throw;
    }
    AccessoryLoading = false;
}

void GearFrm::UpdateAccessory()
{
    // Without a dive (CurrentDiveID below 1) there are no links to rewrite.
    if (!LogDatabase || CurrentDiveID < 1)
        return;
    std::vector<long long> ticked;
    // Each listed ID, ticked or not, has its link deleted, and then only the ticked ones are
    // inserted again. For example, with 3 and 5 listed and only 5 ticked, both links go and one
    // for 5 comes back. Links to accessories not in the list are left alone.
    std::set<long long> listed;
    for (int i = 0; i < AccessoryList->count(); ++i) {
        const auto& item = AccessoryList->itemAt(i);
        listed.insert(item.key().toLongLong());
        if (item.isPressed())
            ticked.push_back(item.key().toLongLong());
    }
    try {
        dao::Transaction tx(*LogDatabase);
        for (long long id : listed)
            LogDatabase->execute(QStringLiteral("DELETE FROM ACCESSORY WHERE DIVEID = ? AND ACCESSORYID = ?"),
                                 {static_cast<long long>(CurrentDiveID), id});
        // Each new link records the set shown in list 0 as its GEAR.
        for (long long id : ticked)
            LogDatabase->execute(QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, GEAR, DIVEID) VALUES (?, ?, ?)"),
                                 {id, Combo1[0]->currentText(), static_cast<long long>(CurrentDiveID)});
        tx.commit();
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
        // Reloaded so the ticks show what the log holds after the failed transaction.
        LoadAccessoryInfo();
    }
}

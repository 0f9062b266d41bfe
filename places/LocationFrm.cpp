/*
 * Shows and edits where the current dive took place and under what conditions: site, location and
 * its address, visibility, altitude, three temperatures, five sea conditions with their amounts,
 * dive types, highlights and directions, and the resort, operator, boat and GPS names. Form_Load
 * sets the captions and the countries, then LOCATION_Init_AllInfo fills every list from its table
 * and selects the dive's values with signals blocked. Handlers tied to the diver's own actions set
 * touched flags, and LOCATION_Update_LocationData writes only the touched columns, plus a touched
 * address, in one transaction. Dive type ticks are stored as each one changes. A right press on
 * the site, location, name or dive type lists sets PopupListKind and opens the main window's
 * Add/Delete pop-up.
 */
#include "places/LocationFrm.h"

#include "common/KeptAsTyped.h"
#include "common/base/Global_Functions_Numbers.h"
#include "common/base/Global_Functions_Texts.h"
#include "common/base/Global_Functions_Units.h"
#include "common/base/SharedState.h"
#include "common/base/StringResources.h"
#include "common/cURL.h"
#include "common/logstate/LogState.h"
#include "logdb/MDI_Module.h"
#include "logdb/MainWindowServices.h"
#include "logdb/ReferenceCountries.h"
#include "logdb/RowValues.h"
#include "places/LocationLogic.h"
#include "places/NumberBox.h"
#include "platform/commandbar/CheckList.h"
#include "platform/msgbox/MsgBox.h"
#include "ui_LocationFrm.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

using Global_Functions::GetText;

namespace {

// Index k serves Combo k. The same name is both the text column of the condition's table and the
// DIVEDATA column that holds the ID of the chosen row.
const char* const kConditionTables[5] = {"CURRENTS", "SURGES", "SWELLS", "SURFS", "TIDES"};
const char* const kConditionColumns[5] = {"CURRENT", "SURGE", "SWELL", "SURF", "TIDE"};
// Indexed like Combo, so entries 0 to 4 are empty. For 5 to 8, DIVEDATA stores the chosen name
// itself, not an id.
const char* const kNameTables[9] = {"", "", "", "", "", "RESORTS", "OPERATORS", "DIVEBOATS", "GPSS"};
const char* const kNameColumns[9] = {"", "", "", "", "", "RESORT", "OPERATOR", "DIVEBOAT", "GPS"};
// The boxes 0 to 9: which DIVEDATA column each shows.
const char* const kTextColumns[10] = {"VISIBILITY", "ALTITUDE", "AIR",      "SURFACE", "MINIMUM",
                                      "CURRENT_FT", "SURGE_FT", "SWELL_FT", "SURF_FT", "TIDE_FT"};

// These boxes are shown in metres or feet: visibility, altitude and the surge, swell, surf and
// tide amounts. Box 5, the current, is in knots.
bool isLength(int i)
{
    return i == 0 || i == 1 || (i >= 6 && i <= 9);
}
// Air, surface and minimum temperature.
bool isTemperature(int i)
{
    return i >= 2 && i <= 4;
}

QString S(const char* s)
{
    return QString::fromLatin1(s);
}

// A value another program stored with the wrong type reads as Null: the
// view shows it blank instead of failing on it.
dao::Variant diveValue(const char* column)
{
    // With no current dive row, every box shows blank and every list shows "---".
    if (!DiveListRs || DiveListRs->eof() || DiveListRs->bof())
        return {};
    return RowValues::typed(*DiveListRs, S(column));
}

// Whether a dive's value names the entry of this id: a whole number of the
// run time's rounding. A number no id can be names none.
bool namesId(const dao::Variant& dive, double id)
{
    // Non-numbers, NaN and magnitudes at or beyond 9e18 fail here, which keeps the conversion
    // within long long. For example, a stored 3 names id 3, and a text value names nothing.
    if (!dive.isNumber() || !(std::fabs(dive.toDouble()) < 9e18))
        return false;
    return double(dive.toLongLong()) == id;
}

long long entryId(const QComboBox* box, int index)
{
    // An index out of range, such as -1 from an emptied box, gives 0. The lists use 0 for "---"
    // and the save stores it as none.
    if (index < 0 || index >= box->count())
        return 0;
    return box->itemData(index).toLongLong();
}

QString lengthText(const dao::Variant& stored)
{
    if (stored.isNull())
        return QString();
    // Stored lengths are in feet. UnitSystem 1 shows them as whole numbers; any other system
    // converts them to metres with one decimal.
    if (UnitSystem == 1)
        return Global_Functions::shownNumber(stored, QStringLiteral("####0"));
    return Global_Functions::shownNumber(Global_Functions::FeetToMeters(stored), QStringLiteral("###.0"));
}

// The log keeps "no temperature" as 0, and a box a diver emptied stores 0;
// both show as 0. A value never written shows empty.
QString temperatureText(const dao::Variant& stored)
{
    if (stored.isNull())
        return QString();
    // The negated test also turns negative values and NaN into "0", so a stored -5 shows as 0.
    if (!(stored.toDouble() > 0))
        return QStringLiteral("0");
    if (UnitSystem == 1)
        return Global_Functions::shownNumber(stored.toDouble(), QStringLiteral("###"));
    // Read as the double the column holds, as the Dive view, the printouts
    // and the save's own check read it, so a figure typed in Celsius shows
    // here as it does there (12 C, held as 53.6 F, read through a single
    // would show 11.9).
    return Global_Functions::shownNumber(Global_Functions::FahrenheitToCelsius(stored.toDouble()),
                                         QStringLiteral("###.0"));
}

// What the save stores for a figure typed in number box i, in the log's
// unit: a length in feet, the current in knots whatever the units, a
// temperature in degrees Fahrenheit, so that it shows again as typed.
double storedFigure(int i, double typed)
{
    // Lengths go through StoreDepth and temperatures through keptAsTyped with the current
    // UnitSystem. Box 5 is stored exactly as typed.
    if (isLength(i))
        return Global_Functions::StoreDepth(typed);
    if (i == 5)
        return typed;
    return keptAsTyped::temperatureF(typed, UnitSystem);
}

// What number box i shows of its stored value.
QString numberText(int i, const dao::Variant& stored)
{
    if (isLength(i))
        return lengthText(stored);
    if (isTemperature(i))
        return temperatureText(stored);
    // The current, box 5, is shown with the locale's decimal point.
    return stored.isNull() ? QString() : Global_Functions::detail::runtimeNumberText(stored, QLocale().decimalPoint());
}

} // namespace

// Registers the view and builds every control before any load, so Form_Load and the loaders can
// rely on them.
LocationFrm::LocationFrm(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui::LocationFrm>())
{
    ui->setupUi(this);
    ChildViews::registerView<View::Location>(this);
    ui->TitleLbl->setText(GetText(382).toUpper());
    buildControls();
}

// Removes this view from ChildViews when it is destroyed.
LocationFrm::~LocationFrm()
{
    ChildViews::unregisterView<View::Location>(this);
}

void LocationFrm::buildControls()
{
    auto* grid = new QGridLayout(ui->BodyFra);
    auto combo = [this](const QString& name) {
        auto* c = new QComboBox(ui->BodyFra);
        c->setObjectName(name);
        // The view's own pop-up is the only menu over its lists.
        c->setContextMenuPolicy(Qt::NoContextMenu);
        // The filter catches the right press that opens the view's Add/Delete pop-up.
        c->installEventFilter(this);
        return c;
    };
    auto label = [this](const QString& name) {
        auto* l = new QLabel(ui->BodyFra);
        l->setObjectName(name);
        return l;
    };
    auto box = [this](const QString& name) {
        auto* e = new QLineEdit(ui->BodyFra);
        e->setObjectName(name);
        return e;
    };
    for (int i = 0; i < 12; ++i)
        NewLabel4[i] = label(QStringLiteral("NewLabel4_%1").arg(i));
    for (int i = 0; i < 9; ++i)
        NewComboLbl[i] = label(QStringLiteral("NewComboLbl_%1").arg(i));
    SiteCbo = combo(QStringLiteral("SiteCbo"));
    LocationCbo = combo(QStringLiteral("LocationCbo"));
    CountryCbo = combo(QStringLiteral("CountryCbo"));
    for (int i = 0; i < 2; ++i)
        SiteTxt[i] = box(QStringLiteral("SiteTxt_%1").arg(i));
    for (int i = 0; i < 9; ++i)
        Combo[i] = combo(QStringLiteral("Combo_%1").arg(i));
    for (int i = 0; i < 10; ++i) {
        Text4[i] = box(QStringLiteral("Text4_%1").arg(i));
        // The box gets the same conversion the save applies, so it can judge each typed figure by
        // what would be stored.
        numberBox::takeOnlyNumbers(Text4[i], [i](double typed) { return storedFigure(i, typed); });
    }
    for (int i = 0; i < 10; ++i) {
        Units_Opt[i] = new QComboBox(ui->BodyFra);
        Units_Opt[i]->setObjectName(QStringLiteral("Units_Opt_%1").arg(i));
        // The unit boxes only show the unit: they are disabled and set from UnitSystem at each
        // load.
        Units_Opt[i]->setEnabled(false);
    }
    SiteTab = new QTabWidget(ui->BodyFra);
    SiteTab->setObjectName(QStringLiteral("SiteTab"));
    DiveTypeList = new commandbar::CheckList(SiteTab);
    DiveTypeList->setObjectName(QStringLiteral("DiveTypeList"));
    HighlightsTxt = new QPlainTextEdit(SiteTab);
    HighlightsTxt->setObjectName(QStringLiteral("Text4_10"));
    DirectionsTxt = new QPlainTextEdit(SiteTab);
    DirectionsTxt->setObjectName(QStringLiteral("Text4_11"));
    SiteTab->addTab(DiveTypeList, QString());
    SiteTab->addTab(HighlightsTxt, QString());
    SiteTab->addTab(DirectionsTxt, QString());

    // Left column: place and address; the temperatures in their frame;
    // visibility and altitude; the conditions, each list under its caption
    // with its amount and unit beside it. Columns: captions, the address
    // boxes' start, amounts, units. A rule parts it from the right column.
    int row = 0;
    // Puts the caption in column 0 and the control across columns 1 to 4, one row each.
    auto address = [&](QLabel* l, QWidget* w) {
        grid->addWidget(l, row, 0);
        grid->addWidget(w, row, 1, 1, 4);
        ++row;
    };
    // Puts the caption across columns 0 and 1, the amount in column 2 and the unit in column 3.
    auto amount = [&](QLabel* l, QWidget* w, QWidget* unit) {
        grid->addWidget(l, row, 0, 1, 2);
        grid->addWidget(w, row, 2);
        grid->addWidget(unit, row, 3);
        ++row;
    };
    address(NewLabel4[0], SiteCbo);
    address(NewLabel4[6], LocationCbo);
    address(NewLabel4[9], SiteTxt[0]);
    address(NewLabel4[10], SiteTxt[1]);
    address(NewLabel4[11], CountryCbo);
    grid->addWidget(NewLabel4[8], row++, 0, 1, 5);
    // The frame is drawn behind its three rows; their captions stand inside it.
    auto* frame = new QFrame(ui->BodyFra);
    frame->setObjectName(QStringLiteral("Shape1"));
    frame->setFrameShape(QFrame::Box);
    // The frame spans three rows, exactly the three temperature rows added next. lower() puts it
    // beneath the widgets it encloses.
    grid->addWidget(frame, row, 0, 3, 5);
    frame->lower();
    for (QLabel* l : {NewLabel4[3], NewLabel4[4], NewLabel4[5]})
        l->setIndent(8);
    // Temperature boxes 2 to 4 pair with unit boxes 7 to 9; visibility and altitude pair with unit
    // boxes 0 and 1.
    amount(NewLabel4[3], Text4[2], Units_Opt[7]);
    amount(NewLabel4[4], Text4[3], Units_Opt[8]);
    amount(NewLabel4[5], Text4[4], Units_Opt[9]);
    amount(NewLabel4[1], Text4[0], Units_Opt[0]);
    amount(NewLabel4[2], Text4[1], Units_Opt[1]);
    // Condition k takes a caption row, then a row below with its list, amount box 5+k and unit box
    // 2+k. So unit box 2 stands beside the current.
    for (int k = 0; k < 5; ++k) {
        grid->addWidget(NewComboLbl[k], row++, 0, 1, 5);
        grid->addWidget(Combo[k], row, 0, 1, 2);
        grid->addWidget(Text4[5 + k], row, 2);
        grid->addWidget(Units_Opt[2 + k], row, 3);
        ++row;
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
    grid->setColumnMinimumWidth(2, 90);
    grid->setColumnMinimumWidth(4, 4);
    auto* rule = new QFrame(ui->BodyFra);
    rule->setObjectName(QStringLiteral("Line1"));
    rule->setFrameShape(QFrame::VLine);
    rule->setFrameShadow(QFrame::Sunken);
    // The rule spans every row of the left column.
    grid->addWidget(rule, 0, 5, row + 1, 1);
    // Right column: dive types and texts, then the four name lists.
    auto* right = new QVBoxLayout;
    right->addWidget(SiteTab, 1);
    for (int k = 5; k < 9; ++k) {
        right->addWidget(NewComboLbl[k]);
        right->addWidget(Combo[k]);
    }
    grid->addLayout(right, 0, 6, row + 1, 1);
    grid->setColumnStretch(6, 1);
    // NewLabel4[7] still gets its caption in Load_Resource but is never shown.
    NewLabel4[7]->hide();

    // Handlers listen to what the diver does, never to changes made by code.
    for (int i = 0; i < 10; ++i)
        connect(Text4[i], &QLineEdit::textEdited, this, [this, i] { textTouched_[i] = true; });
    // textChanged also fires on setPlainText, which is why the loads block these two boxes. The
    // text is copied into CurrentDive as it changes.
    connect(HighlightsTxt, &QPlainTextEdit::textChanged, this, [this] {
        textTouched_[10] = true;
        CurrentDive.HIGHLIGHTS = HighlightsTxt->toPlainText();
    });
    connect(DirectionsTxt, &QPlainTextEdit::textChanged, this, [this] {
        textTouched_[11] = true;
        CurrentDive.DIRECTIONS = DirectionsTxt->toPlainText();
    });
    for (int i = 0; i < 9; ++i)
        connect(Combo[i], &QComboBox::activated, this, [this, i] { comboTouched_[i] = true; });
    // activated fires only when the diver picks. The id goes into CurrentDive, and the save writes
    // it only while siteTouched_ is set.
    connect(SiteCbo, &QComboBox::activated, this, [this](int index) {
        siteTouched_ = true;
        CurrentDive.SITEID = entryId(SiteCbo, index);
    });
    connect(LocationCbo, &QComboBox::activated, this, [this](int index) {
        locationTouched_ = true;
        const long long id = entryId(LocationCbo, index);
        CurrentDive.LOCID = id;
        // Picking a location reloads its address at once, which clears addressTouched_. An address
        // typed for the previous location is therefore not written.
        Load_Location_Info(id);
    });
    for (QLineEdit* e : SiteTxt)
        connect(e, &QLineEdit::textEdited, this, [this] { addressTouched_ = true; });
    connect(CountryCbo, &QComboBox::activated, this, [this] { addressTouched_ = true; });
    connect(DiveTypeList, &commandbar::CheckList::itemChecked, this, [this] { DiveTypeList_ItemCheck(); });
    // Hovering over the dive types shows the hint on the tab; switching away from tab 0 clears it.
    connect(DiveTypeList, &commandbar::CheckList::mouseMoved, this,
            [this] { SiteTab->setToolTip(GetText(581)); });
    connect(DiveTypeList, &commandbar::CheckList::mousePressed, this,
            [this](Qt::MouseButton button, const QPoint&) {
                if (button != Qt::RightButton)
                    return;
                // Kind 3 marks the dive type list for mnuAdd and mnuDelete. Delete is offered only
                // when the list has entries.
                PopupListKind = 3;
                showPopup(DiveTypeList->count() > 0);
            });
    connect(SiteTab, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != 0)
            SiteTab->setToolTip(QString());
    });
}

bool LocationFrm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return QWidget::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() != Qt::RightButton)
        return QWidget::eventFilter(watched, event);
    if (watched == SiteCbo) {
        PopupListKind = 1;
        // Kind 1 is the site, 2 the location, and 4 a name list whose index goes in
        // PopupComboIndex. Delete needs a picked site on the site list, and more than the "---"
        // entry on the others.
        showPopup(SiteCbo->currentText() != QLatin1String("---"));
        return true;
    }
    if (watched == LocationCbo) {
        PopupListKind = 2;
        showPopup(LocationCbo->count() > 1);
        return true;
    }
    // Only the name lists 5 to 8 open the pop-up; the condition lists do not.
    for (int i = 5; i < 9; ++i) {
        if (watched == Combo[i]) {
            PopupListKind = 4;
            PopupComboIndex = int16_t(i);
            showPopup(Combo[i]->count() > 1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LocationFrm::showPopup(bool deleteEnabled)
{
    // The main window's Add/Delete menu relays to this view's mnuAdd/mnuDelete.
    if (MainWindowServices* w = MainWindow())
        w->ShowPopupMenu(deleteEnabled, GetText(639), GetText(182));
}

void LocationFrm::Form_Load()
{
    // No list is the pop-up's source until the diver opens one.
    PopupListKind = 0;
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("GoogleMaps"), true);
        w->SetToolVisible(QStringLiteral("Save"), true);
        w->SetToolVisible(QStringLiteral("Units"), true);
    }
    // Form_Unload resets both of these to 0.
    CurrentView = View::Location;
    ShownFormID = View::Location;
    MDI_Module::ShowStatusBar();
    // Captions and unit lists are set first, then the countries, so that the dive's load can match
    // the location's country against the full list.
    Load_Resource();
    LoadCountries();
    LOCATION_Init_AllInfo();
}

void LocationFrm::Form_Unload()
{
    ChildViews::unregisterView<View::Location>();
    if (MainWindowServices* w = MainWindow()) {
        w->SetToolVisible(QStringLiteral("GoogleMaps"), false);
        w->SetToolVisible(QStringLiteral("Save"), false);
        w->SetNavSelected(QStringLiteral("Location"), false);
    }
    // Drops the map opener that GetGoogleMaps creates; the next map request builds a new one.
    url_.reset();
    ShownFormID = 0;
    CurrentView = 0;
}

void LocationFrm::Load_Resource()
{
    struct Caption {
        QLabel* label;
        int text;
        bool colon;
    };
    // Each caption gets its text, with a colon unless marked otherwise. Only the heading over the
    // temperatures has no colon.
    const Caption captions[] = {
        {NewLabel4[0], 217, true},   {NewLabel4[6], 382, true},    {NewLabel4[9], 140, true},
        {NewLabel4[10], 540, true},  {NewLabel4[11], 165, true},   {NewLabel4[8], 566, false},
        {NewLabel4[3], 627, true},   {NewLabel4[4], 548, true},    {NewLabel4[5], 408, true},
        {NewLabel4[1], 602, true},   {NewLabel4[2], 117, true},    {NewComboLbl[0], 170, true},
        {NewComboLbl[1], 551, true}, {NewComboLbl[2], 552, true},  {NewComboLbl[3], 547, true},
        {NewComboLbl[4], 576, true}, {NewComboLbl[5], 495, true},  {NewComboLbl[6], 445, true},
        {NewComboLbl[7], 197, true}, {NewComboLbl[8], 337, true},
    };
    for (const auto& c : captions)
        c.label->setText(GetText(c.text) + (c.colon ? QStringLiteral(":") : QString()));
    NewLabel4[7]->setText(GetText(382).toUpper());
    SiteTab->setTabText(0, GetText(222));
    SiteTab->setTabText(1, GetText(341));
    SiteTab->setTabText(2, GetText(195));
    // Only the lists that have a pop-up get the hint.
    for (QComboBox* c : {SiteCbo, LocationCbo, Combo[5], Combo[6], Combo[7], Combo[8]})
        c->setToolTip(GetText(581));
    for (int i = 0; i < 10; ++i) {
        const QSignalBlocker block(Units_Opt[i]);
        Units_Opt[i]->clear();
        if (i == 2) {
            // Box 2 stands beside the current. Both entries read KNOTS, so whichever index the
            // load selects shows knots.
            Units_Opt[i]->addItems({QStringLiteral("KNOTS"), QStringLiteral("KNOTS")});
        } else if (i >= 7) {
            // Entry 0 is metric and entry 1 is imperial; the load selects entry 1 when UnitSystem
            // is 1.
            Units_Opt[i]->addItems({QStringLiteral("C"), QStringLiteral("F")});
        } else {
            Units_Opt[i]->addItems({QStringLiteral("M"), QStringLiteral("FT")});
        }
    }
}

void LocationFrm::LoadCountries()
{
    const auto names = ReferenceCountries::read();
    // When the country list can't be read or is empty, the previous entries stay.
    if (!names || names->isEmpty())
        return;
    const QSignalBlocker block(CountryCbo);
    CountryCbo->clear();
    CountryCbo->addItems(*names);
    // No country is shown until a location supplies one.
    CountryCbo->setCurrentIndex(-1);
}

void LocationFrm::clearTouched()
{
    textTouched_.fill(false);
    comboTouched_.fill(false);
    siteTouched_ = false;
    locationTouched_ = false;
    addressTouched_ = false;
}

void LocationFrm::LOCATION_Init_AllInfo()
{
    if (CurrentDiveID < 1 || !LogDatabase)
        return;
    // The flags are cleared before the loads, so nothing carries over from the previous dive. They
    // are cleared again after the loads, so only the diver's later actions count.
    clearTouched();
    LOCATION_Init_DiveType();
    for (int i = 0; i < 5; ++i)
        fillConditionList(i);
    fillNameLists();
    LOCATION_Load_LocationInfo();
    LOCATION_Load_Site();
    LOCATION_Load_Location();
    clearTouched();
}

void LocationFrm::fillConditionList(int index)
{
    QComboBox* box = Combo[index];
    const QSignalBlocker block(box);
    // SqlText is shared state, and each query overwrites it.
    SqlText = QStringLiteral("Select * from %1 order by ID ;").arg(S(kConditionTables[index]));
    auto rs = LogDatabase->openRecordset(SqlText);
    // "---" heads the list even while its table is empty, so the first
    // entry the diver adds is never taken for "none", and nothing of the
    // dive shown before stays in it.
    box->clear();
    // Entry 0 carries id 0, which the save stores for "---".
    box->addItem(QStringLiteral("---"), 0LL);
    const dao::Variant dive = diveValue(kConditionColumns[index]);
    int selected = 0;
    for (; !rs->eof(); rs->moveNext()) {
        const dao::Variant text = rs->value(S(kConditionColumns[index]));
        const dao::Variant id = rs->value(QStringLiteral("ID"));
        // "NONE" rows are never listed; a dive naming one shows "---".
        if (text.isNull() || text.toString().toUpper() == QLatin1String("NONE"))
            continue;
        box->addItem(text.toString(), id.toLongLongOr(0));
        // Selection is by id. A dive pointing at a "NONE" row or an unknown id keeps entry 0. A
        // dive with CURRENT 3 selects the entry whose ID is 3, wherever that entry falls after
        // skipped rows.
        if (id.isNumber() && namesId(dive, id.toDouble()))
            selected = box->count() - 1;
    }
    box->setCurrentIndex(selected);
}

void LocationFrm::fillNameLists()
{
    for (int index = 5; index < 9; ++index) {
        QComboBox* box = Combo[index];
        const QSignalBlocker block(box);
        const dao::Variant dive = diveValue(kNameColumns[index]);
        // The name stored in the dive is kept here even when its table no longer lists it.
        storedName_[index] = dive.toStringOr(QString());
        SqlText = QStringLiteral("Select DISTINCT(NAME) from %1 order by NAME ;").arg(S(kNameTables[index]));
        auto rs = LogDatabase->openRecordset(SqlText);
        // "---" is entry 0 however many names the table holds: the save
        // takes entry 0 for none.
        box->clear();
        box->addItem(QStringLiteral("---"));
        int selected = 0;
        for (; !rs->eof(); rs->moveNext()) {
            const dao::Variant name = rs->value(QStringLiteral("NAME"));
            if (name.isNull() || name.toString().toUpper() == QLatin1String("NONE"))
                continue;
            box->addItem(name.toString());
            // Names match without regard to case, and a stored name missing from the table leaves
            // "---" selected.
            if (!dive.isNull() && dive.toString().toUpper() == name.toString().toUpper())
                selected = box->count() - 1;
        }
        box->setCurrentIndex(selected);
    }
}

void LocationFrm::LOCATION_Load_LocationInfo()
{
    // The boxes are emptied first, so nothing from the previous dive stays in them.
    for (QLineEdit* e : Text4) {
        const QSignalBlocker block(e);
        e->clear();
    }
    {
        const QSignalBlocker b1(HighlightsTxt);
        const QSignalBlocker b2(DirectionsTxt);
        HighlightsTxt->setPlainText(diveValue("HIGHLIGHTS").toStringOr(QString()));
        DirectionsTxt->setPlainText(diveValue("DIRECTIONS").toStringOr(QString()));
    }
    for (int i = 0; i < 10; ++i) {
        const QSignalBlocker block(Text4[i]);
        Text4[i]->setText(numberText(i, diveValue(kTextColumns[i])));
    }
    for (QComboBox* u : Units_Opt) {
        const QSignalBlocker block(u);
        // Index 1 (feet and Fahrenheit) is selected when UnitSystem is 1, otherwise index 0.
        u->setCurrentIndex(UnitSystem == 1 ? 1 : 0);
    }
}

void LocationFrm::LOCATION_Load_Site()
{
    const QSignalBlocker block(SiteCbo);
    SqlText = QStringLiteral("Select * from DIVESITES order by DiveSite ASC ;");
    auto rs = LogDatabase->openRecordset(SqlText);
    SiteCbo->clear();
    SiteCbo->addItem(QStringLiteral("---"), 0LL);
    const dao::Variant dive = diveValue("SITEID");
    int selected = 0;
    for (; !rs->eof(); rs->moveNext()) {
        // A missing SITEID reads as 0, and id 0 is never selected.
        const long long id = rs->value(QStringLiteral("SITEID")).toLongLongOr(0);
        SiteCbo->addItem(rs->value(QStringLiteral("DIVESITE")).toStringOr(QString()), id);
        // By id: two sites of one name stay apart.
        if (id > 0 && namesId(dive, double(id)))
            selected = SiteCbo->count() - 1;
    }
    SiteCbo->setCurrentIndex(selected);
}

void LocationFrm::LOCATION_Load_Location()
{
    const QSignalBlocker block(LocationCbo);
    SqlText = QStringLiteral("Select * from LOCATIONS order by LOCATIONNAME ASC ;");
    auto rs = LogDatabase->openRecordset(SqlText);
    LocationCbo->clear();
    LocationCbo->addItem(QStringLiteral("---"), 0LL);
    const dao::Variant dive = diveValue("LOCID");
    int selected = 0;
    for (; !rs->eof(); rs->moveNext()) {
        const long long id = rs->value(QStringLiteral("LOCID")).toLongLongOr(0);
        LocationCbo->addItem(rs->value(QStringLiteral("LOCATIONNAME")).toStringOr(QString()), id);
        if (id > 0 && namesId(dive, double(id)))
            selected = LocationCbo->count() - 1;
    }
    LocationCbo->setCurrentIndex(selected);
    // The address follows whichever entry was selected. "---" passes 0, which disables the address
    // boxes.
    Load_Location_Info(entryId(LocationCbo, selected));
}

void LocationFrm::Load_Location_Info(long long locId)
{
    const QSignalBlocker b0(SiteTxt[0]);
    const QSignalBlocker b1(SiteTxt[1]);
    const QSignalBlocker b2(CountryCbo);
    SiteTxt[0]->clear();
    SiteTxt[1]->clear();
    CountryCbo->setCurrentIndex(-1);
    // The country box accepts no free text, only listed countries and the one added below.
    CountryCbo->setEditable(false);
    // A reload discards any address edit that has not been saved.
    addressTouched_ = false;
    const bool enabled = locId > 0;
    for (QWidget* w : {static_cast<QWidget*>(SiteTxt[0]), static_cast<QWidget*>(SiteTxt[1]),
                       static_cast<QWidget*>(CountryCbo)})
        w->setEnabled(enabled);
    if (!enabled)
        return;
    // Only a location id greater than 0 reaches this query.
    SqlText = QStringLiteral("Select * from LOCATIONS where LOCID=%1; ").arg(locId);
    auto rs = LogDatabase->openRecordset(SqlText);
    if (rs->eof())
        return;
    const dao::Variant country = rs->value(QStringLiteral("COUNTRY"));
    if (!country.isNull() && !country.toString().isEmpty()) {
        // MatchFixedString compares without regard to case, so a stored "france" selects a listed
        // "France".
        int at = CountryCbo->findText(country.toString(), Qt::MatchFixedString);
        if (at < 0) {
            // A country the list lacks is shown as it is, so the save keeps it.
            CountryCbo->addItem(country.toString());
            at = CountryCbo->count() - 1;
        }
        CountryCbo->setCurrentIndex(at);
    }
    SiteTxt[0]->setText(rs->value(QStringLiteral("CITY")).toStringOr(QString()));
    // City and province fill the two address boxes.
    SiteTxt[1]->setText(rs->value(QStringLiteral("PROVINCE")).toStringOr(QString()));
}

void LocationFrm::LOCATION_Init_DiveType()
{
    const QSignalBlocker block(DiveTypeList);
    DiveTypeList->clear();
    SqlText = QStringLiteral("Select * from DIVETYPEDATA order by TYPEDATA ;");
    auto rs = LogDatabase->openRecordset(SqlText);
    for (; !rs->eof(); rs->moveNext()) {
        // The stored type text is shown in the current language. Rows whose caption comes out
        // empty, or whose id is already listed, are skipped.
        const QString caption = LocationLogic::displayDiveType(
            rs->value(QStringLiteral("TYPEDATA")).toStringOr(QString()), LanguageIndex);
        const QString key = QString::number(rs->value(QStringLiteral("ID")).toLongLongOr(0));
        if (!caption.isEmpty() && !DiveTypeList->contains(key))
            DiveTypeList->add(key, caption);
    }
    LOCATION_Load_DiveType();
}

void LocationFrm::LOCATION_Load_DiveType()
{
    const QSignalBlocker block(DiveTypeList);
    for (int i = 0; i < DiveTypeList->count(); ++i)
        DiveTypeList->itemAt(i).setPressed(false);
    SqlText = QStringLiteral("Select TYPEID from DiveTypes where DIVEID = ?");
    auto rs = LogDatabase->openRecordset(SqlText, {static_cast<long long>(CurrentDiveID)});
    for (; !rs->eof(); rs->moveNext()) {
        const QString key = QString::number(rs->value(QStringLiteral("TYPEID")).toLongLongOr(0));
        if (DiveTypeList->contains(key))
            DiveTypeList->item(key).setPressed(true);
    }
}

void LocationFrm::DiveTypeList_ItemCheck()
{
    // Each tick change is stored at once, without waiting for the save.
    LOCATION_Update_DiveType();
}

void LocationFrm::LOCATION_Update_DiveType()
{
    if (CurrentDiveID < 1 || !LogDatabase)
        return;
    // Both the listed ids and the ticked ids are passed, so storeDiveTypes can tell an unticked
    // type from one that is not shown.
    std::vector<long long> listed;
    std::vector<long long> ticked;
    for (int i = 0; i < DiveTypeList->count(); ++i) {
        const auto& item = DiveTypeList->itemAt(i);
        const long long id = item.key().toLongLong();
        listed.push_back(id);
        if (item.isPressed())
            ticked.push_back(id);
    }
    try {
        LocationLogic::storeDiveTypes(*LogDatabase, CurrentDiveID, listed, ticked);
    } catch (const dao::DaoError&) {
        // After a failed write, the ticks are reloaded from the log so the list shows what is
        // stored.
        msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
        const QSignalBlocker block(DiveTypeList);
        LOCATION_Load_DiveType();
    }
}

void LocationFrm::LOCATION_Update_LocationData()
{
    if (CurrentDiveID < 1 || !LogDatabase)
        return;
    QStringList sets;
    std::vector<dao::Variant> params;
    // Each column and its value are appended together, keeping the placeholders and params in the
    // same order.
    auto set = [&](const char* column, const dao::Variant& value) {
        sets << S(column) + QStringLiteral(" = ?");
        params.push_back(value);
    };
    for (int i = 0; i < 5; ++i)
        if (comboTouched_[i])
            set(kConditionColumns[i], entryId(Combo[i], Combo[i]->currentIndex()));
    if (siteTouched_)
        set("SITEID", CurrentDive.SITEID.isNull() ? dao::Variant(0) : CurrentDive.SITEID);
    if (locationTouched_)
        set("LOCID", CurrentDive.LOCID.isNull() ? dao::Variant(0) : CurrentDive.LOCID);
    for (int i = 0; i < 10; ++i) {
        if (!textTouched_[i])
            continue;
        const QString text = Text4[i]->text();
        // An emptied box means no temperature, which the log keeps as 0; so
        // does a box left with a lone sign or point, never 0 C read as 32 F.
        const bool noTemperature = isTemperature(i) && !numberBox::holdsNumber(text);
        // The box refuses what the log can't hold; should such a figure come
        // in all the same, the column keeps its value rather than take an
        // infinity.
        std::optional<double> figure = 0.0;
        // A temperature box without a number keeps the 0 set above and is not parsed.
        if (!noTemperature)
            figure = numberBox::storedNumber(Global_Functions::ParseNumber(text),
                                             [i](double typed) { return storedFigure(i, typed); });
        if (!figure)
            continue;
        // Non-temperature figures are written as float and temperatures as double.
        if (!isTemperature(i)) {
            set(kTextColumns[i], static_cast<float>(*figure));
        } else {
            const dao::Variant f = noTemperature ? dao::Variant(0) : dao::Variant(*figure);
            set(kTextColumns[i], f);
            // The minimum temperature is also written to TEMP.
            if (i == 4)
                set("TEMP", f);
        }
    }
    if (textTouched_[10])
        set("HIGHLIGHTS", HighlightsTxt->toPlainText());
    if (textTouched_[11])
        set("DIRECTIONS", DirectionsTxt->toPlainText());
    for (int i = 5; i < 9; ++i)
        if (comboTouched_[i])
            set(kNameColumns[i], Combo[i]->currentIndex() <= 0 ? QString() : Combo[i]->currentText());

    // The address belongs to the location selected now, whether or not it was picked in this
    // session.
    const long long locId = entryId(LocationCbo, LocationCbo->currentIndex());
    try {
        dao::Transaction tx(*LogDatabase);
        // With "---" selected, the address is not written.
        if (addressTouched_ && locId > 0) {
            SqlText = QStringLiteral("UPDATE LOCATIONS SET City = ?, Province = ?, Country = ? where LOCID = ?");
            LogDatabase->execute(SqlText, {SiteTxt[0]->text(), SiteTxt[1]->text(), CountryCbo->currentText(), locId});
        }
        // With no dive column touched, no DIVEDATA update runs.
        if (!sets.isEmpty()) {
            // The dive id goes last, to fill the WHERE placeholder.
            params.push_back(static_cast<long long>(CurrentDiveID));
            SqlText = QStringLiteral("UPDATE DIVEDATA SET ") + sets.join(QStringLiteral(", ")) +
                      QStringLiteral(" WHERE DIVEID = ?");
            LogDatabase->execute(SqlText, params);
        }
        tx.commit();
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
        // On failure the touched flags stay set, so the next save tries the same columns again.
        return;
    }
    // A box typed in shows what the log now holds, as the next load would
    // ("1 2" as 12, an emptied temperature as 0), and is no longer typed in:
    // the next save leaves it alone.
    for (int i = 0; i < 10; ++i) {
        if (!textTouched_[i])
            continue;
        const QSignalBlocker block(Text4[i]);
        Text4[i]->setText(numberText(i, diveValue(kTextColumns[i])));
        textTouched_[i] = false;
    }
}

void LocationFrm::GetGoogleMaps()
{
    // The search joins the site, location, city, province and country as shown. The map opener is
    // created on first use and reused after that.
    const QString search =
        LocationLogic::mapSearchText(SiteCbo->currentText(), LocationCbo->currentText(), SiteTxt[0]->text(),
                                     SiteTxt[1]->text(), CountryCbo->currentText());
    const QString address = LocationLogic::mapAddress(StringResources::LoadResString(103), search);
    if (!url_)
        url_ = std::make_unique<cURL>();
    url_->fOpen(this, address);
}


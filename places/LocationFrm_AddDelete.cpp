// The pop-up's Add and Delete over the Location view's lists. Each writes the
// log at once, in one transaction, and finds a new row by the key the insert
// returned.
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "places/LocationFrm.h"
#include "platform/commandbar/CheckList.h"
#include "platform/msgbox/MsgBox.h"

#include <QComboBox>
#include <QLabel>
#include <QSignalBlocker>

using Global_Functions::GetText;

namespace {

// One pop-up name list: prompt is the text id for Add's input box, table holds the names in its
// NAME column, and column is the DIVEDATA field that stores the dive's pick.
struct NameList {
    int prompt;
    const char* table;
    const char* column;
};
// Indexed by combo index minus 5, so Combo[5] uses the first entry and Combo[8] the last; callers
// only pass 5 to 8.
const NameList kNameLists[4] = {
    {705, "RESORTS", "RESORT"}, {706, "OPERATORS", "OPERATOR"}, {707, "DIVEBOATS", "DIVEBOAT"}, {708, "GPSS", "GPS"}};

} // namespace

// Returns the caption up to its first colon, e.g. "Name: x" gives "Name"; a caption without a
// colon is returned whole.
QString LocationFrm::labelPrefix(int index) const
{
    const QString caption = NewComboLbl[index]->text();
    const int colon = caption.indexOf(QLatin1Char(':'));
    return colon < 0 ? caption : caption.left(colon);
}

void LocationFrm::mnuAdd()
{
    // Add needs a saved dive and an open log; otherwise the pop-up's choice is ignored.
    if (CurrentDiveID < 1 || !LogDatabase)
        return;
    switch (PopupListKind) {
    case 1: addSiteOrLocation(true); break;
    case 2: addSiteOrLocation(false); break;
    case 3: addDiveType(); break;
    // Kind 4 with an index outside 5 to 8 adds nothing.
    case 4:
        if (PopupComboIndex >= 5 && PopupComboIndex <= 8)
            addName(PopupComboIndex);
        break;
    default: break;
    }
}

void LocationFrm::mnuDelete()
{
    if (CurrentDiveID < 1 || !LogDatabase)
        return;
    switch (PopupListKind) {
    case 1: deleteSiteOrLocation(true); break;
    case 2: deleteSiteOrLocation(false); break;
    case 3: deleteDiveType(); break;
    // Here an index outside 5 to 8 only reloads the dive types.
    case 4:
        if (PopupComboIndex >= 5 && PopupComboIndex <= 8)
            deleteName(PopupComboIndex);
        else
            LOCATION_Init_DiveType();
        break;
    default: LOCATION_Init_DiveType(); break;
    }
}

void LocationFrm::addSiteOrLocation(bool site)
{
    const QString name = msgbox::InputBox(GetText(site ? 254 : 255), GetText(site ? 104 : 108));
    // Length is tested before emptiness, so a name over 50 characters gets a message, while an
    // empty result (a cancel) returns silently.
    if (name.length() > 50) {
        msgbox::MsgBox(GetText(site ? 532 : 384), msgbox::Critical, GetText(605));
        return;
    }
    if (name.isEmpty())
        return;
    const QString table = site ? QStringLiteral("DIVESITES") : QStringLiteral("LOCATIONS");
    const QString key = site ? QStringLiteral("SITEID") : QStringLiteral("LOCID");
    const QString nameColumn = site ? QStringLiteral("DIVESITE") : QStringLiteral("LOCATIONNAME");
    try {
        // The name column compares without regard to case, as the index did.
        SqlText = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(key, table, nameColumn);
        // A non-null key means a row with this name already exists, so nothing is inserted.
        if (!LogDatabase->scalar(SqlText, {name}).isNull()) {
            msgbox::MsgBox(GetText(site ? 219 : 383), msgbox::Exclamation, GetText(605));
            return;
        }
        // The insert and the dive's link to the new row share one transaction, committed only
        // after both statements succeed.
        dao::Transaction tx(*LogDatabase);
        if (site)
            LogDatabase->execute(QStringLiteral("INSERT INTO DIVESITES (DIVESITE) VALUES (?)"), {name});
        else
            LogDatabase->execute(QStringLiteral("INSERT INTO LOCATIONS (LOCATIONNAME, CITY, PROVINCE, COUNTRY) "
                                                "VALUES (?, '', '', '')"),
                                 {name});
        // The key is read right after the insert, before the UPDATE runs.
        const long long id = LogDatabase->lastInsertRowId();
        SqlText = QStringLiteral("UPDATE DIVEDATA SET %1 = ? Where DIVEID = ?").arg(key);
        LogDatabase->execute(SqlText, {id, static_cast<long long>(CurrentDiveID)});
        tx.commit();
        // The touched flag is cleared so the next save does not write the list's earlier choice
        // over the new id.
        if (site) {
            CurrentDive.SITEID = id;
            siteTouched_ = false;
            LOCATION_Load_Site();
        } else {
            CurrentDive.LOCID = id;
            locationTouched_ = false;
            LOCATION_Load_Location();
        }
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
    }
}

void LocationFrm::addDiveType()
{
    const QString name = msgbox::InputBox(GetText(256) + QStringLiteral(":"), GetText(107));
    if (name.isEmpty())
        return;
    // A name matching a shown caption, ignoring case, is not inserted again; the list is reloaded
    // either way.
    bool shown = false;
    for (int i = 0; i < DiveTypeList->count(); ++i)
        shown = shown || DiveTypeList->itemAt(i).caption().toUpper() == name.toUpper();
    try {
        if (!shown)
            LogDatabase->execute(QStringLiteral("INSERT INTO DIVETYPEDATA (TYPEDATA) VALUES (?)"), {name});
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
    }
    // Runs after success, a match or a failure alike.
    LOCATION_Init_DiveType();
}

void LocationFrm::addName(int index)
{
    const QString prefix = labelPrefix(index);
    const NameList& list = kNameLists[index - 5];
    const QString name = msgbox::InputBox(GetText(list.prompt) + QStringLiteral(":"), GetText(700) + QLatin1Char(' ') + prefix);
    if (name.isEmpty())
        return;
    // An existing entry matching ignoring case is picked instead of adding a row, and marked
    // touched so the next save stores it.
    QComboBox* box = Combo[index];
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).toUpper() == name.toUpper()) {
            const QSignalBlocker block(box);
            box->setCurrentIndex(i);
            comboTouched_[index] = true;   // the pick is the diver's choice
            return;
        }
    }
    try {
        // The table name comes from kNameLists, never from input; the name itself is bound as a
        // parameter.
        LogDatabase->execute(QStringLiteral("INSERT INTO %1 (NAME) VALUES (?)").arg(QString::fromLatin1(list.table)),
                             {name});
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
        return;
    }
    {
        // Signals are blocked so adding and selecting the item does not run the list's handlers.
        const QSignalBlocker block(box);
        box->addItem(name);
        box->setCurrentIndex(box->count() - 1);
    }
    // The new pick is marked as the diver's and saved at once to the current dive.
    comboTouched_[index] = true;
    LOCATION_Update_LocationData();
}

void LocationFrm::deleteSiteOrLocation(bool site)
{
    QComboBox* box = site ? SiteCbo : LocationCbo;
    const QString name = box->currentText();
    // With nothing selected the id is 0; the dive's id is set to the shown entry before anything
    // is asked.
    const long long id = box->currentIndex() < 0 ? 0 : box->currentData().toLongLong();
    if (site)
        CurrentDive.SITEID = id;
    else
        CurrentDive.LOCID = id;
    // Id 0 names no stored row, so there is nothing to delete.
    if (id == 0)
        return;
    if (!name.isEmpty()) {
        const int answer = msgbox::MsgBox(GetText(site ? 120 : 121) + QStringLiteral(" '") + name + QStringLiteral("' ?"),
                                          msgbox::YesNo | msgbox::Critical, GetText(site ? 186 : 188));
        if (answer != msgbox::Yes)
            return;
        const QString table = site ? QStringLiteral("DIVESITES") : QStringLiteral("LOCATIONS");
        const QString key = site ? QStringLiteral("SITEID") : QStringLiteral("LOCID");
        try {
            dao::Transaction tx(*LogDatabase);
            // By id: a same-named entry and the dives that name it stay.
            SqlText = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key);
            LogDatabase->execute(SqlText, {id});
            // Clears the link on every dive that used this id, and on the current dive too; e.g.
            // deleting site 7 while on dive 12 sets SITEID to 0 on all dives with SITEID 7 and on
            // dive 12.
            SqlText = QStringLiteral("UPDATE DIVEDATA SET %1 = 0 WHERE %1 = ? OR DIVEID = ?").arg(key);
            LogDatabase->execute(SqlText, {id, static_cast<long long>(CurrentDiveID)});
            tx.commit();
        } catch (const dao::DaoError&) {
            msgbox::MsgBox(GetText(site ? 290 : 288), msgbox::Critical, GetText(280));
            return;
        }
        // The shared id goes with the row, so the next save can't write it back.
        if (site) {
            CurrentDive.SITEID = 0;
            siteTouched_ = false;
            LOCATION_Load_Site();
        } else {
            CurrentDive.LOCID = 0;
            locationTouched_ = false;
            LOCATION_Load_Location();
        }
    }
    LOCATION_Init_DiveType();
}

void LocationFrm::deleteDiveType()
{
    // Only the first selected item is deleted.
    const commandbar::Item* selected = nullptr;
    for (int i = 0; i < DiveTypeList->count() && !selected; ++i)
        if (DiveTypeList->itemAt(i).isSelected())
            selected = &DiveTypeList->itemAt(i);
    if (!selected)
        return;
    const long long id = selected->key().toLongLong();
    if (msgbox::MsgBox(GetText(122), msgbox::YesNo | msgbox::Critical, GetText(187)) != msgbox::Yes) {
        LOCATION_Init_DiveType();
        return;
    }
    try {
        dao::Transaction tx(*LogDatabase);
        // The dives' ticks of this type are removed together with the type, in one transaction, so
        // no tick is left pointing at a deleted type.
        LogDatabase->execute(QStringLiteral("DELETE FROM DIVETYPES WHERE TYPEID = ?"), {id});
        LogDatabase->execute(QStringLiteral("DELETE FROM DIVETYPEDATA WHERE ID = ?"), {id});
        tx.commit();
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(287), msgbox::Critical, GetText(280));
        return;
    }
    LOCATION_Init_DiveType();
}

void LocationFrm::deleteName(int index)
{
    const QString prefix = labelPrefix(index);
    const NameList& list = kNameLists[index - 5];
    QComboBox* box = Combo[index];
    const QString name = box->currentText();
    // "NONE", in any case, is the value a delete leaves on the dive, so it can't itself be
    // deleted.
    if (name.toUpper() == QLatin1String("NONE"))
        return;
    int at = -1;
    // The search starts at 1, so item 0 is never removed, and it matches case exactly; an empty
    // name finds nothing.
    for (int i = 1; i < box->count() && at < 0 && !name.isEmpty(); ++i)
        if (box->itemText(i) == name)
            at = i;
    if (at > 0) {
        try {
            dao::Transaction tx(*LogDatabase);
            // Only the current dive's field is reset to 'NONE' before the name row is removed.
            SqlText = QStringLiteral("UPDATE DIVEDATA SET %1 = 'NONE' where DIVEID = ?").arg(QString::fromLatin1(list.column));
            LogDatabase->execute(SqlText, {static_cast<long long>(CurrentDiveID)});
            SqlText = QStringLiteral("DELETE FROM %1 where NAME = ?").arg(QString::fromLatin1(list.table));
            LogDatabase->execute(SqlText, {name});
            tx.commit();
        } catch (const dao::DaoError&) {
            msgbox::MsgBox(GetText(704) + QLatin1Char(' ') + prefix, msgbox::Critical, GetText(182) + QLatin1Char(' ') + prefix);
            return;
        }
        const QSignalBlocker block(box);
        box->removeItem(at);
        // Item 0 becomes the shown choice once the deleted entry is removed.
        box->setCurrentIndex(0);
        // The row holds "NONE" now; the next save must not turn it into "".
        comboTouched_[index] = false;
    }
    // Dive types are reloaded whether or not anything was deleted.
    LOCATION_Init_DiveType();
}

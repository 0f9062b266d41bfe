// The pop-up's Add and Delete over the Gear view's lists: gear names and
// accessories. Deletes run in one transaction each.
#include "common/base/Global_Functions_Texts.h"
#include "common/logstate/LogState.h"
#include "places/GearFrm.h"
#include "platform/commandbar/CheckList.h"
#include "platform/msgbox/MsgBox.h"

#include <QComboBox>
#include <QSignalBlocker>

using Global_Functions::GetText;

namespace {

// Prompt and title texts by PopupList (12 unused).
const int kPrompts[14] = {267, 274, 258, 259, 266, 276, 260, 268, 270, 272, 275, 265, 0, 257};
// Both tables have fourteen entries, so PopupList indexes them directly; mnuAdd and mnuDelete
// return before they ever read entry 12.
const int kTitles[14] = {333, 493, 696, 697, 331, 546, 698, 336, 343, 394, 534, 315, 0, 415};

} // namespace

void GearFrm::mnuAdd()
{
    // Nothing happens when PopupList is outside 0 to 11 and 13, which includes the -1 it holds
    // before any pop-up has opened, or when no log is open.
    if (!LogDatabase || PopupList < 0 || PopupList == 12 || PopupList > 13)
        return;
    const QString name =
        msgbox::InputBox(GetText(kPrompts[PopupList]) + QStringLiteral(":"), GetText(kTitles[PopupList]));
    // An empty answer, or the list's own "---" placeholder, adds nothing.
    if (name.isEmpty() || name == QLatin1String("---"))
        return;
    if (PopupList == 13) {
        try {
            // Accessories are stored in upper case, so "Torch" and "TORCH" make one entry. The
            // list is rebuilt in both cases, so it shows what the table holds.
            const QString upper = name.toUpper();
            if (LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM ACCESSORYDATA WHERE ACCESSORY = ?"), {upper})
                    .toLongLong() == 0)
                LogDatabase->execute(QStringLiteral("INSERT INTO ACCESSORYDATA (ACCESSORY) VALUES (?)"), {upper});
            LoadAccessoryInfo();
        } catch (const dao::DaoError&) {
            msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
        }
        return;
    }
    const int i = PopupList;
    QComboBox* box = Combo1[i];
    // A name already in the list, in any case, is only selected and nothing is written to its
    // table. changed_ is set before Combo1_Click, so the pick counts as the diver's for a later
    // save.
    for (int k = 0; k < box->count(); ++k) {
        if (box->itemText(k).toUpper() == name.toUpper()) {
            {
                const QSignalBlocker block(box);
                box->setCurrentIndex(k);
            }
            changed_ = true;
            Combo1_Click(i);
            return;
        }
    }
    try {
        const QString table = QString::fromLatin1(GearTables[i]);
        // This table check is exact, unlike the list check above, so a name that the table holds
        // but the list lacks is not inserted a second time.
        if (LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NAME = ?").arg(table), {name})
                .toLongLong() == 0)
            LogDatabase->execute(QStringLiteral("INSERT INTO %1 (NAME) VALUES (?)").arg(table), {name});
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(173), msgbox::Critical, GetText(280));
        return;
    }
    {
        // Signals stay blocked while the new entry is added and selected, so Combo1_Click runs
        // only once, after changed_ is set, and UpdateGearInfo then saves straight away.
        const QSignalBlocker block(box);
        box->addItem(name);
        box->setCurrentIndex(box->count() - 1);
    }
    changed_ = true;
    Combo1_Click(i);
    UpdateGearInfo();
}

void GearFrm::mnuDelete()
{
    if (!LogDatabase || PopupList < 0 || PopupList == 12 || PopupList > 13)
        return;
    if (PopupList == 13) {
        const commandbar::Item* selected = nullptr;
        // The first selected row is the one deleted. Its key is the ACCESSORYDATA id, which is
        // also the id that the dive links in ACCESSORY hold.
        for (int k = 0; k < AccessoryList->count() && !selected; ++k)
            if (AccessoryList->itemAt(k).isSelected())
                selected = &AccessoryList->itemAt(k);
        // A "NONE" entry or an empty caption is never deleted.
        if (!selected || selected->caption().isEmpty() || selected->caption() == QLatin1String("NONE"))
            return;
        const long long id = selected->key().toLongLong();
        try {
            // The entry and every link to it are removed together or not at all. A failure leaves
            // both tables and the list as they were.
            dao::Transaction tx(*LogDatabase);
            LogDatabase->execute(QStringLiteral("DELETE FROM ACCESSORYDATA WHERE ID = ?"), {id});
            LogDatabase->execute(QStringLiteral("DELETE FROM ACCESSORY WHERE ACCESSORYID = ?"), {id});
            tx.commit();
        } catch (const dao::DaoError&) {
            msgbox::MsgBox(GetText(283), msgbox::Critical, GetText(183));
            return;
        }
        try {
            // A failed reload is dropped silently, because the delete has already been committed.
            LoadAccessoryInfo();
        } catch (const dao::DaoError&) {
        }
        return;
    }
    const int i = PopupList;
    QComboBox* box = Combo1[i];
    const QString name = box->currentText();
    // Text that is not one of the list's entries, and the "---" and "NONE" entries, are never
    // deleted.
    if (name.isEmpty() || name == QLatin1String("NONE") || name == QLatin1String("---") || box->findText(name) < 0)
        return;
    try {
        dao::Transaction tx(*LogDatabase);
        // Only the current dive's column is set to "NONE", and the name row is then removed from
        // its table, both in one transaction. InitGearInfo then reloads the lists and the dive.
        SqlText = QStringLiteral("UPDATE DIVEDATA SET %1 = 'NONE' where DIVEID = ?").arg(QString::fromLatin1(GearColumns[i]));
        LogDatabase->execute(SqlText, {static_cast<long long>(CurrentDiveID)});
        SqlText = QStringLiteral("DELETE FROM %1 Where NAME = ?").arg(QString::fromLatin1(GearTables[i]));
        LogDatabase->execute(SqlText, {name});
        tx.commit();
    } catch (const dao::DaoError&) {
        msgbox::MsgBox(GetText(289), msgbox::Critical, GetText(192));
        return;
    }
    InitGearInfo();
}

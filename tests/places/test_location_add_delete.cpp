// The Location view's pop-up Add and Delete on a real log: limits and
// messages, names in other case and with quotes, same-named entries, the
// dive's shared ids after a delete, and deletes that fail half-way.
#include "places/LocationFrm.h"
#include "platform/commandbar/CheckList.h"
#include "tests/places/PlacesFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace {

// Every test here seeds the log through StartPlaces, then drives the pop-up Add and Delete by
// setting PopupListKind (and, for kind 4, PopupComboIndex) before calling mnuAdd or mnuDelete
// directly.
class LocationAddDelete : public PlacesTest {
protected:
    LocationFrm* StartPlaces()
    {
        // The seed makes pairs that share a name but not an id: locations 2 and 3 are both Reef
        // Bay, sites 2 and 3 are both Twin, and the boats Jack's and JACK'S differ only in case (a
        // doubled quote is SQL's escape for one apostrophe). Dives 1 and 3 point at the second of
        // each pair and dive 2 at the first, so a delete that matched by name instead of by id
        // would show up in dive 2.
        StartWith(3, [](dao::Database& db) {
            Exec(db, QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME) VALUES (1, 'Dahab'), (2, 'Reef Bay'), "
                                    "(3, 'Reef Bay')"));
            Exec(db, QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (1, 'Blue Hole'), (2, 'Twin'), "
                                    "(3, 'Twin')"));
            Exec(db, QStringLiteral("INSERT INTO OPERATORS (NAME) VALUES ('Sea Star')"));
            Exec(db, QStringLiteral("INSERT INTO DIVEBOATS (NAME) VALUES ('Jack''s'), ('JACK''S'), ('Nautilus')"));
            // Dives 1 and 2 both store the boat Jack's, so a boat delete can be checked to change
            // only the current dive.
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET LOCID = 3, SITEID = 3, DIVEBOAT = 'Jack''s' WHERE DIVEID = 1"));
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET LOCID = 2, SITEID = 2, DIVEBOAT = 'Jack''s' WHERE DIVEID = 2"));
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET LOCID = 3, SITEID = 3 WHERE DIVEID = 3"));
        });
        return Show<LocationFrm>("Location");
    }
    // Reads a dive column as text, so a cleared id compares as "0" and a name compares as itself.
    static QString Col(long long id, const char* column) { return DiveCol(id, QString::fromLatin1(column)).toString(); }
};

TEST_F(LocationAddDelete, AddSiteAndLocationChecksLengthAndCase)
{
    LocationFrm* v = StartPlaces();
    ASSERT_NE(v, nullptr);
    // kind is the PopupListKind to use (1 adds a site, 2 a location, as the lookups below show).
    // message is the T() id of the expected refusal, 0 for a name that must be added, and -1 for
    // an answer that must change nothing and has no prompt checked.
    struct Case {
        int kind;
        QString answer;
        int message;     // 0: added
    };
    // Fifty characters are accepted and fifty-one refused. A name equal to a stored one apart from
    // case (blue hole, DAHAB) is refused, L'Escala checks that an apostrophe stores, and an empty
    // answer adds nothing.
    const Case cases[] = {
        {1, QString(51, QLatin1Char('s')), 532}, {1, QStringLiteral("blue hole"), 219},
        {1, QString(50, QLatin1Char('s')), 0},   {2, QString(51, QLatin1Char('l')), 384},
        {2, QStringLiteral("DAHAB"), 383},       {2, QStringLiteral("L'Escala"), 0},
        {1, QString(), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.toStdString());
        // Cleared for each case so that asked() holds only this case's prompts.
        msgbox::clear();
        const QString before = Snapshot({QStringLiteral("DIVESITES"), QStringLiteral("LOCATIONS")});
        v->PopupListKind = int16_t(c.kind);
        msgbox::queueInput(c.answer);
        v->mnuAdd();
        if (c.message != 0) {
            EXPECT_EQ(Snapshot({QStringLiteral("DIVESITES"), QStringLiteral("LOCATIONS")}), before);
            if (c.message > 0) {
                // Exactly two entries are expected, and the refusal must be the last of them.
                ASSERT_EQ(msgbox::asked().size(), 2);
                EXPECT_EQ(msgbox::asked().back().prompt, T(c.message));
            }
            continue;
        }
        const char* column = c.kind == 1 ? "SITEID" : "LOCID";
        const QString table = c.kind == 1 ? QStringLiteral("DIVESITES") : QStringLiteral("LOCATIONS");
        const QString name = c.kind == 1 ? QStringLiteral("DIVESITE") : QStringLiteral("LOCATIONNAME");
        // The new row is found by the answered name. The seed used ids 1 to 3, so a fresh row must
        // have a larger id.
        const long long id = LogDatabase->scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(column), table, name),
                                                 {c.answer}).toLongLong();
        EXPECT_GT(id, 3);
        // An added site or location becomes the current dive's value at once, with no Save.
        EXPECT_EQ(DiveCol(ids_[0], QString::fromLatin1(column)).toLongLong(), id);
        QComboBox* box = c.kind == 1 ? v->SiteCbo : v->LocationCbo;
        EXPECT_EQ(box->currentText(), c.answer);
        // A new location has no address yet, so the city box is open and empty.
        if (c.kind == 2) {
            EXPECT_TRUE(v->SiteTxt[0]->isEnabled());
            EXPECT_TRUE(v->SiteTxt[0]->text().isEmpty());
        }
    }
}

// The delete must go by the id the current dive holds, not by the name shown, because two rows
// share that name.
TEST_F(LocationAddDelete, DeleteTakesTheDivesEntryByIdAndClearsTheSharedId)
{
    LocationFrm* v = StartPlaces();
    ASSERT_NE(v, nullptr);
    // No: nothing changes.
    v->PopupListKind = 2;
    const QString before = Snapshot({QStringLiteral("DIVEDATA"), QStringLiteral("LOCATIONS")});
    msgbox::queueAnswer(msgbox::No);
    v->mnuDelete();
    EXPECT_EQ(Snapshot({QStringLiteral("DIVEDATA"), QStringLiteral("LOCATIONS")}), before);

    // Yes: the dive's own "Reef Bay" (3) goes, with dives 1 and 3; dive 2's stays.
    msgbox::queueAnswer(msgbox::Yes);
    v->mnuDelete();
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS WHERE LOCID = 3")).toInt(), 0);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM LOCATIONS WHERE LOCID = 2")).toInt(), 1);
    EXPECT_EQ(Col(ids_[0], "LOCID"), QStringLiteral("0"));
    EXPECT_EQ(Col(ids_[1], "LOCID"), QStringLiteral("2"));
    EXPECT_EQ(Col(ids_[2], "LOCID"), QStringLiteral("0"));
    // The loaded dive record must lose the id as well as the stored row, so nothing held in memory
    // still points at the deleted location.
    EXPECT_EQ(CurrentDive.LOCID.toLongLongOr(0), 0);
    EXPECT_EQ(v->LocationCbo->currentText(), QStringLiteral("---"));

    // A site picked but not saved, then deleted: the row holds 0, and the
    // next save does not write the old id back.
    int at = -1;
    // Both sites are named Twin, so the first one (SITEID 2) is found by its item data rather than
    // by its text.
    for (int i = 0; i < v->SiteCbo->count(); ++i)
        if (v->SiteCbo->itemData(i).toLongLong() == 2)
            at = i;
    ASSERT_GE(at, 0);
    v->SiteCbo->setCurrentIndex(at);
    // Qt sends activated only for user picks, not for setCurrentIndex, so the signal is emitted by
    // hand to act like a pick.
    emit v->SiteCbo->activated(at);
    v->PopupListKind = 1;
    msgbox::queueAnswer(msgbox::Yes);
    v->mnuDelete();
    // Dive 1 held the unsaved pick of site 2 and dive 2 stored it, so both now read 0; dive 3
    // keeps site 3.
    EXPECT_EQ(Col(ids_[0], "SITEID"), QStringLiteral("0"));
    EXPECT_EQ(Col(ids_[1], "SITEID"), QStringLiteral("0"));
    EXPECT_EQ(Col(ids_[2], "SITEID"), QStringLiteral("3"));
    // Typing a figure gives the Save an edit to store, and SITEID and LOCID must still read 0
    // after it.
    QTest::keyClicks(v->Text4[0], QStringLiteral("5"));
    Key("Save");
    EXPECT_EQ(Col(ids_[0], "SITEID"), QStringLiteral("0"));
    EXPECT_EQ(Col(ids_[0], "LOCID"), QStringLiteral("0"));
}

TEST_F(LocationAddDelete, NamesAddInAnyCaseAndDeleteWithQuotes)
{
    LocationFrm* v = StartPlaces();
    ASSERT_NE(v, nullptr);
    // Kind 4 with PopupComboIndex 6 targets the operator box, Combo[6].
    v->PopupListKind = 4;
    v->PopupComboIndex = 6;
    const QString operators = Snapshot({QStringLiteral("OPERATORS")});
    msgbox::queueInput(QStringLiteral("sea star"));
    // sea star matches the stored Sea Star apart from case, so the existing entry is picked and no
    // OPERATORS row is added.
    v->mnuAdd();
    EXPECT_EQ(v->Combo[6]->currentText(), QStringLiteral("Sea Star"));
    EXPECT_EQ(Snapshot({QStringLiteral("OPERATORS")}), operators);
    Key("Save");   // the pick is the diver's choice
    EXPECT_EQ(Col(ids_[0], "OPERATOR"), QStringLiteral("Sea Star"));

    // A name that is not yet listed adds one row and, unlike the pick above, is stored in dive 1
    // at once, without another Save.
    msgbox::queueInput(QStringLiteral("Ocean Blue"));
    v->mnuAdd();
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM OPERATORS WHERE NAME = 'Ocean Blue'")).toInt(), 1);
    EXPECT_EQ(Col(ids_[0], "OPERATOR"), QStringLiteral("Ocean Blue"));

    // Jack's: every row of the name goes, the current dive reads NONE, dive 2 keeps it.
    v->PopupComboIndex = 7;
    ASSERT_EQ(v->Combo[7]->currentText(), QStringLiteral("Jack's"));
    // No answer is queued because this delete runs without a Yes/No question; the failing-delete
    // test below also queues none for kind 4. JACK'S goes as well, which leaves only Nautilus of
    // the three seeded boats.
    v->mnuDelete();
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM DIVEBOATS")).toInt(), 1);
    EXPECT_EQ(Col(ids_[0], "DIVEBOAT"), QStringLiteral("NONE"));
    // Dive 2's stored column is not rewritten; only the current dive's is set to NONE.
    EXPECT_EQ(Col(ids_[1], "DIVEBOAT"), QStringLiteral("Jack's"));
    EXPECT_EQ(v->Combo[7]->currentText(), QStringLiteral("---"));
    Key("Save");
    EXPECT_EQ(Col(ids_[0], "DIVEBOAT"), QStringLiteral("NONE"));
    // Dive 2 still stores Jack's, but with no such name left in the list its box shows ---.
    Key("NextDive");
    EXPECT_EQ(v->Combo[7]->currentText(), QStringLiteral("---"));
}

// A new log ships the name lists empty: the first resort, operator, boat or
// GPS position added through the right-click menu is the dive's, also after
// moving away and back.
TEST_F(LocationAddDelete, TheFirstNameAddedToAnEmptyListIsTheDives)
{
    // The four lists are emptied before the view opens, so each add below goes into an empty list.
    StartWith(2, [](dao::Database& db) {
        for (const char* table : {"RESORTS", "OPERATORS", "DIVEBOATS", "GPSS"})
            Exec(db, QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    });
    auto* v = Show<LocationFrm>("Location");
    ASSERT_NE(v, nullptr);
    // combo indexes v->Combo, and column is the DIVEDATA field that box stores.
    const struct {
        int combo;
        const char* column;
        const char* name;
    } cases[] = {{5, "RESORT", "Coral Bay"}, {6, "OPERATOR", "Sea Star"}, {7, "DIVEBOAT", "Nautilus"},
                 {8, "GPS", "N 12 E 45"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.column);
        QComboBox* box = v->Combo[c.combo];
        // Even an empty list shows --- as its first item.
        EXPECT_EQ(box->itemText(0), QStringLiteral("---"));
        // Nothing sets PopupListKind here: the right-press on the box is what picks the list for
        // the menu. The menu it opens is closed so it holds no input, and Add is then clicked
        // through the window by its item name.
        QTest::mousePress(box, Qt::RightButton, {}, box->rect().center());
        if (QWidget* menu = QApplication::activePopupWidget())
            menu->close();
        msgbox::queueInput(QString::fromLatin1(c.name));
        window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add"));
        EXPECT_EQ(box->currentText(), QString::fromLatin1(c.name));
        // --- stays first after the add, so the new name sits after it.
        EXPECT_EQ(box->itemText(0), QStringLiteral("---"));
        EXPECT_EQ(Col(ids_[0], c.column), QString::fromLatin1(c.name));
    }
    // Dive 2 never got these names, so every box shows ---. Going back must then fill dive 1's
    // boxes again from its stored columns.
    Key("NextDive");
    for (const auto& c : cases)
        EXPECT_EQ(v->Combo[c.combo]->currentText(), QStringLiteral("---")) << c.column;
    Key("PrevDive");
    for (const auto& c : cases) {
        EXPECT_EQ(v->Combo[c.combo]->currentText(), QString::fromLatin1(c.name)) << c.column;
        EXPECT_EQ(Col(ids_[0], c.column), QString::fromLatin1(c.name));
    }
}

TEST_F(LocationAddDelete, DiveTypesAddOnceAndDeleteWithTheirLinks)
{
    LocationFrm* v = StartPlaces();
    ASSERT_NE(v, nullptr);
    v->PopupListKind = 3;
    // Kind 3 targets the dive-type list, and its count before the adds is the baseline.
    const int before = v->DiveTypeList->count();
    msgbox::queueInput(T(422).toLower());   // Night's caption, other case
    v->mnuAdd();
    // A type whose caption matches an existing one apart from case is not added.
    EXPECT_EQ(v->DiveTypeList->count(), before);
    msgbox::queueInput(QStringLiteral("Muck"));
    v->mnuAdd();
    ASSERT_EQ(v->DiveTypeList->count(), before + 1);
    // Links type 1 to dives 2 and 3, and type 2 to dive 3. Dive 1 has no links in this seed, so
    // only the (3, 2) row should be left.
    LogDatabase->execute(QStringLiteral("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (2, 1), (3, 1), (3, 2)"));
    v->DiveTypeList->item(QStringLiteral("1")).setSelected(true);
    msgbox::queueAnswer(msgbox::Yes);
    // Deleting the selected type removes every link to it, not only the current dive's.
    v->mnuDelete();
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM DIVETYPES WHERE TYPEID = 1")).toInt(), 0);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM DIVETYPES")).toInt(), 1);
    EXPECT_FALSE(v->DiveTypeList->contains(QStringLiteral("1")));
}

TEST_F(LocationAddDelete, AFailingDeleteLeavesTheLogAsItWas)
{
    // kind and index set PopupListKind and PopupComboIndex (7 is the boat box for kind 4). message
    // is the T() id that the error prompt must start with.
    struct Case {
        int kind;
        int index;
        int message;
    };
    const Case cases[] = {{1, 0, 290}, {2, 0, 288}, {3, 0, 287}, {4, 7, 704}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each case calls SetUp and TearDown itself so that it starts from a fresh log.
        SetUp();
        LocationFrm* v = StartPlaces();
        ASSERT_NE(v, nullptr);
        // A statement of each delete is refused by the log.
        LogDatabase->execute(QStringLiteral("CREATE TRIGGER r1 BEFORE UPDATE ON DIVEDATA BEGIN SELECT RAISE(ABORT, 'no'); END"));
        LogDatabase->execute(QStringLiteral("CREATE TRIGGER r2 BEFORE DELETE ON DIVETYPEDATA BEGIN SELECT RAISE(ABORT, 'no'); END"));
        const QStringList tables = {QStringLiteral("DIVEDATA"), QStringLiteral("DIVESITES"), QStringLiteral("LOCATIONS"),
                                    QStringLiteral("DIVETYPES"), QStringLiteral("DIVETYPEDATA"), QStringLiteral("DIVEBOATS")};
        // Gives the type delete a link row to remove. It is added before the snapshot, so it must
        // still be there afterwards.
        LogDatabase->execute(QStringLiteral("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (2, 1)"));
        const QString before = Snapshot(tables);
        v->PopupListKind = int16_t(c.kind);
        v->PopupComboIndex = int16_t(c.index);
        if (c.kind == 3)
            v->DiveTypeList->item(QStringLiteral("1")).setSelected(true);
        // Kind 4 asks no question, so an answer is queued only for the other kinds.
        if (c.kind != 4)
            msgbox::queueAnswer(msgbox::Yes);
        v->mnuDelete();
        EXPECT_EQ(Snapshot(tables), before);
        ASSERT_FALSE(msgbox::asked().isEmpty());
        // startsWith lets the prompt carry more text after the message.
        EXPECT_TRUE(msgbox::asked().back().prompt.startsWith(T(c.message)));
        TearDown();
    }
}

} // namespace

// The Buddies view on a real log: the three lists and the current dive's
// links, the selection across lists, the person grid with its saves, adding
// and deleting persons with their links, and writes the log refuses.
#include "tests/people/PeopleFixture.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QTest>

namespace {

// Builds a log with persons of each role and their links, then reads back lists and link tables to
// compare what the view shows with what it writes.
class Buddies : public PeopleTest {
protected:
    // Captains 1 and 2, crew 3 and 4 ("Sam" twice), buddies 5 and 6; dive 1
    // has captain 1, crew 3, buddy 5 and a link to a person 99 nobody is;
    // dive 2 has buddy 6.
    BuddiesFrm* StartBuddies(int dives = 3)
    {
        StartWith(dives, [](dao::Database& db) {
            Exec(db,
                 QStringLiteral("INSERT INTO USERINFO (USERID, NAME, USERTYPE, ZIPCODE) VALUES "
                                "(1, 'Cap Zed', 2, 'Z1'), (2, 'Cap Amy', 2, ''), (3, 'Sam', 3, ''), (4, 'Sam', 3, ''), "
                                "(5, 'Bea', 4, 'B5'), (6, 'Al', 4, ''), (7, 'Owner', 1, '')"));
            Exec(db, QStringLiteral("INSERT INTO CAPTAIN (DIVEID, CAPID) VALUES (1, 1)"));
            Exec(db, QStringLiteral("INSERT INTO CREWS (DIVEID, CREWID) VALUES (1, 3)"));
            Exec(db, QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (1, 5), (1, 99), (2, 6)"));
        });
        // Returns the shown view or null, which each test checks before use.
        return Show<BuddiesFrm>("Buddies");
    }
    // Collects entry keys in the list's shown order; with tickedOnly it keeps only pressed
    // entries, so an empty result means nothing is ticked.
    static QStringList Keys(const commandbar::CheckList* list, bool tickedOnly)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            if (!tickedOnly || list->itemAt(i).isPressed())
                out << list->itemAt(i).key();
        return out;
    }
    static QString Links(const char* table, long long dive)
    {
        QStringList out;
        // Reads the person ids linked to one dive from any of the link tables, as column 1 of each
        // row.
        auto rs = LogDatabase->openRecordset(
            QStringLiteral("SELECT * FROM %1 WHERE DIVEID = %2").arg(QLatin1String(table)).arg(dive));
        for (; !rs->eof(); rs->moveNext())
            out << rs->value(1).toString();
        // Sorted as numbers so the result does not depend on row order and 10 sorts after 9; a
        // dive with no links gives an empty string.
        std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        return out.join(QLatin1Char(','));
    }
    // A real click on an entry's caption: the press selects it, the release
    // saves the list's ticks.
    static void ClickEntry(commandbar::CheckList* list, const QString& key, Qt::MouseButton button = Qt::LeftButton)
    {
        QListWidget* w = list->listWidget();
        const QRect rect = w->visualItemRect(w->item(list->indexOf(key)));
        // The point lies 4 pixels inside the entry's right edge, at its vertical middle.
        QTest::mouseClick(w->viewport(), button, {}, QPoint(rect.right() - 4, rect.center().y()));
    }
    static const QStringList& LinkTables()
    {
        // The four tables whose snapshot shows that no person or link was written; built once on
        // first use.
        static const QStringList t = {QStringLiteral("USERINFO"), QStringLiteral("CAPTAIN"), QStringLiteral("CREWS"),
                                      QStringLiteral("BUDDIES")};
        return t;
    }
};

TEST_F(Buddies, ListsShowThePersonsAndTheCurrentDivesTicks)
{
    BuddiesFrm* v = StartBuddies();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(CurrentView, View::Buddies);
    EXPECT_TRUE(window->SmartUI1()->item(QStringLiteral("Save")).isVisible());
    // Captains by name: Cap Amy (2) before Cap Zed (1).
    EXPECT_EQ(Keys(v->CaptainList(), false), QStringList({"2", "1"})) << "by name";
    EXPECT_EQ(Keys(v->CrewList(), false), QStringList({"3", "4"}));
    // Buddies by name: Al (6) before Bea (5).
    EXPECT_EQ(Keys(v->BuddyList(), false), QStringList({"6", "5"}));
    // Both crew entries read Sam; only the key tells them apart.
    EXPECT_EQ(v->CrewList()->item(QStringLiteral("4")).caption(), QStringLiteral("Sam"));
    ASSERT_EQ(CurrentDiveID, ids_[0]);
    // Dive 1's links tick captain 1, crew 3 and buddy 5.
    EXPECT_EQ(Keys(v->CaptainList(), true), QStringList({"1"}));
    EXPECT_EQ(Keys(v->CrewList(), true), QStringList({"3"}));
    EXPECT_EQ(Keys(v->BuddyList(), true), QStringList({"5"})) << "the unknown person 99 is passed over";

    // A move to another dive shows its ticks; back again, the first dive's.
    Key("NextDive");
    // Dive 2 has only buddy 6 and no captain.
    EXPECT_EQ(Keys(v->BuddyList(), true), QStringList({"6"}));
    EXPECT_TRUE(Keys(v->CaptainList(), true).isEmpty());
    Key("PrevDive");
    EXPECT_EQ(Keys(v->BuddyList(), true), QStringList({"5"}));
}

TEST_F(Buddies, AReleaseRewritesThatListsLinksOfTheCurrentDiveOnly)
{
    BuddiesFrm* v = StartBuddies();
    ASSERT_NE(v, nullptr);
    // Two captains on one dive.
    v->CaptainList()->item(QStringLiteral("2")).setPressed(true);
    ClickEntry(v->CaptainList(), QStringLiteral("2"));
    EXPECT_EQ(Links("CAPTAIN", ids_[0]), QStringLiteral("1,2"));

    // The second "Sam" only; buddies, captains and other dives untouched.
    const QString buddies = Snapshot({QStringLiteral("BUDDIES")});
    // Moves the tick from the first Sam (3) to the second (4).
    v->CrewList()->item(QStringLiteral("3")).setPressed(false);
    v->CrewList()->item(QStringLiteral("4")).setPressed(true);
    ClickEntry(v->CrewList(), QStringLiteral("4"));
    EXPECT_EQ(Links("CREWS", ids_[0]), QStringLiteral("4"));
    EXPECT_EQ(Snapshot({QStringLiteral("BUDDIES")}), buddies);
    EXPECT_EQ(Links("CAPTAIN", ids_[0]), QStringLiteral("1,2"));

    // A release over the buddies rewrites them: the unknown person's link goes.
    ClickEntry(v->BuddyList(), QStringLiteral("5"));
    EXPECT_EQ(Links("BUDDIES", ids_[0]), QStringLiteral("5"));
    EXPECT_EQ(Links("BUDDIES", ids_[1]), QStringLiteral("6"));
}

TEST_F(Buddies, WithoutACurrentDiveNoTicksShowAndNothingIsWritten)
{
    // An empty log: no dive is current, and the link on dive -1 ticks nothing.
    StartWith(0, [](dao::Database& db) {
        Exec(db, QStringLiteral("INSERT INTO USERINFO (USERID, NAME, USERTYPE) VALUES (5, 'Bea', 4)"));
        Exec(db, QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (-1, 5)"));
    });
    BuddiesFrm* v = Show<BuddiesFrm>("Buddies");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(Keys(v->BuddyList(), false), QStringList({"5"}));
    EXPECT_TRUE(Keys(v->BuddyList(), true).isEmpty());
    // Even a tick and a release must leave all four tables as they were, since there is no dive to
    // link to.
    const QString before = Snapshot(LinkTables());
    v->BuddyList()->item(QStringLiteral("5")).setPressed(true);
    ClickEntry(v->BuddyList(), QStringLiteral("5"));
    EXPECT_EQ(Snapshot(LinkTables()), before);
}

TEST_F(Buddies, ALinkSaveTheLogRefusesIsReportedAndTheTicksReload)
{
    BuddiesFrm* v = StartBuddies();
    ASSERT_NE(v, nullptr);
    // The trigger refuses only the insert of captain 2, so saving the ticks 1 and 2 is refused;
    // the snapshot shows captain 1's link outlives the attempt.
    Exec(QStringLiteral(
        "CREATE TRIGGER i1 BEFORE INSERT ON CAPTAIN WHEN NEW.CAPID = 2 BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QString before = Snapshot(LinkTables());
    v->CaptainList()->item(QStringLiteral("2")).setPressed(true);
    msgbox::clear();
    ClickEntry(v->CaptainList(), QStringLiteral("1"));
    EXPECT_EQ(Snapshot(LinkTables()), before) << "the dive keeps its captain";
    // Exactly one message reports the refusal, and the list reloads to the stored tick, dropping
    // the unsaved tick on 2.
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_TRUE(msgbox::asked()[0].prompt.startsWith(T(280)));
    EXPECT_EQ(Keys(v->CaptainList(), true), QStringList({"1"}));
}

TEST_F(Buddies, SelectingAnEntryShowsThePersonAndClearsTheOtherLists)
{
    BuddiesFrm* v = StartBuddies();
    ASSERT_NE(v, nullptr);
    // Pressing a captain sets person type 2 with the name CAPTAIN and the selected id, and fills
    // the grid from that person's row.
    ClickEntry(v->CaptainList(), QStringLiteral("1"));
    EXPECT_EQ(CurrentPersonType, 2);
    EXPECT_EQ(PersonTypeName, QStringLiteral("CAPTAIN"));
    EXPECT_EQ(SelectedPersonID, 1);
    EXPECT_EQ(v->PInfo()->item(QStringLiteral("NAME")).text(), QStringLiteral("Cap Zed"));
    EXPECT_EQ(v->PInfo()->item(QStringLiteral("ZIPCODE")).text(), QStringLiteral("Z1"));
    // Selecting in another list clears the selection in the previous one.
    ClickEntry(v->CrewList(), QStringLiteral("4"));
    EXPECT_FALSE(v->CaptainList()->item(QStringLiteral("1")).isSelected());
    EXPECT_TRUE(v->CrewList()->item(QStringLiteral("4")).isSelected());
    EXPECT_EQ(PersonTypeName, QStringLiteral("CREW"));
    EXPECT_EQ(SelectedPersonID, 4);
    ClickEntry(v->BuddyList(), QStringLiteral("5"));
    EXPECT_FALSE(v->CrewList()->item(QStringLiteral("4")).isSelected());
    EXPECT_EQ(v->PInfo()->item(QStringLiteral("ZIPCODE")).text(), QStringLiteral("B5"));

    // The hint shows under the list the mouse is over.
    v->showHint(3);
    EXPECT_TRUE(v->Hint->isVisibleTo(v));
    EXPECT_EQ(v->Hint->y(), v->CrewList()->mapTo(v, QPoint(0, v->CrewList()->height())).y());
    // Mouse movement over the grid hides the hint again.
    emit v->PInfo()->mouseMoved();
    EXPECT_FALSE(v->Hint->isVisibleTo(v));
}

TEST_F(Buddies, TheGridWritesOnlyThePersonItShows)
{
    BuddiesFrm* v = StartBuddies();
    ASSERT_NE(v, nullptr);
    ClickEntry(v->BuddyList(), QStringLiteral("5"));
    // The blanks show how each field is saved: ZIPCODE is trimmed and cut to its first 20
    // characters, PHONE is trimmed and stored in HOME, CITY is stored as typed.
    v->PInfo()->item(QStringLiteral("ZIPCODE")).setValue(QStringLiteral("  12345678901234567890123  "));
    v->PInfo()->item(QStringLiteral("PHONE")).setValue(QStringLiteral(" 555 12 "));
    v->PInfo()->item(QStringLiteral("CITY")).setValue(QStringLiteral(" Cork "));
    // A click in the grid marks the persons as changed; the save below resets the flag.
    emit v->PInfo()->itemClicked(QStringLiteral("CITY"));
    EXPECT_TRUE(PeopleChanged);
    // Pressing over another list saves the shown person first.
    ClickEntry(v->CaptainList(), QStringLiteral("2"));
    EXPECT_EQ(Text(QStringLiteral("SELECT ZIPCODE FROM USERINFO WHERE USERID = 5")),
              QStringLiteral("12345678901234567890"));
    EXPECT_EQ(Text(QStringLiteral("SELECT HOME FROM USERINFO WHERE USERID = 5")), QStringLiteral("555 12"));
    EXPECT_EQ(Text(QStringLiteral("SELECT CITY FROM USERINFO WHERE USERID = 5")), QStringLiteral(" Cork "));
    EXPECT_FALSE(PeopleChanged);

    // The Save key writes at once; leaving writes pending edits.
    v->PInfo()->item(QStringLiteral("EMAIL")).setValue(QStringLiteral("amy@example.org"));
    // Person 2 is shown now, after the captain press, so the email lands on Amy's row.
    Key("Save");
    EXPECT_EQ(Text(QStringLiteral("SELECT EMAIL FROM USERINFO WHERE USERID = 2")), QStringLiteral("amy@example.org"));
    v->PInfo()->item(QStringLiteral("POLICY")).setValue(QStringLiteral("P-1"));
    // A key press in the grid leaves the edit pending; leaving for the Dive view then writes it.
    emit v->PInfo()->keyPressed(Qt::Key_P);
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Text(QStringLiteral("SELECT POLICY FROM USERINFO WHERE USERID = 2")), QStringLiteral("P-1"));

    // Back in the view, its grid is empty: neither the Save key nor a click
    // and leaving may blank the person shown on the earlier visit.
    v = Show<BuddiesFrm>("Buddies");
    ASSERT_NE(v, nullptr);
    // Re-entering the view starts with no person selected, so the grid shows nobody.
    EXPECT_EQ(SelectedPersonID, 0);
    const QString before = Snapshot({QStringLiteral("USERINFO")});
    Key("Save");
    emit v->PInfo()->itemClicked(QStringLiteral("NAME"));
    Click(QStringLiteral("Dive"));
    // With no person selected, Save, a grid click and leaving all write nothing.
    EXPECT_EQ(Snapshot({QStringLiteral("USERINFO")}), before);
}

TEST_F(Buddies, AddingAPersonUsesTheTextsOfTheListPressedLast)
{
    BuddiesFrm* v = StartBuddies();
    ASSERT_NE(v, nullptr);
    struct Case {
        const char* list;
        int type;
        int prompt;
        int title;
    };
    // Each role has its own prompt and title text ids, chosen by the list pressed last: buddy type
    // 4, crew 3, captain 2.
    const Case cases[] = {{"buddy", 4, 251, 556}, {"crew", 3, 253, 557}, {"captain", 2, 252, 558}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        commandbar::CheckList* list = v->listOf(c.type);
        // Pressing the list's first entry makes this list the one the Add menu item acts on.
        ClickEntry(list, list->itemAt(0).key(), Qt::LeftButton);
        msgbox::clear();
        msgbox::queueInput(QStringLiteral("O'Hara"));
        window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add"));
        ASSERT_EQ(msgbox::asked().size(), 1);
        EXPECT_TRUE(msgbox::asked()[0].input);
        EXPECT_EQ(msgbox::asked()[0].prompt, T(c.prompt));
        EXPECT_EQ(msgbox::asked()[0].title, T(c.title));
        const long long id =
            Count(QStringLiteral("SELECT USERID FROM USERINFO WHERE NAME = 'O''Hara' AND USERTYPE = %1").arg(c.type));
        // Ids 1 to 7 are seeded, so a new person gets a larger id.
        ASSERT_GT(id, 7);
        EXPECT_TRUE(list->contains(QString::number(id)));
        EXPECT_FALSE(list->item(QString::number(id)).isPressed());
        // SQLite's || yields NULL when either side is NULL, so '|' shows that CITY and COUNTRY
        // were written as empty strings.
        EXPECT_EQ(Text(QStringLiteral("SELECT CITY || '|' || COUNTRY FROM USERINFO WHERE USERID = %1").arg(id)),
                  QStringLiteral("|"));
    }
    // An empty answer adds nothing; blanks are a name as typed.
    const long long people = Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO"));
    msgbox::queueInput(QString());
    v->mnuAdd();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO")), people);
    msgbox::queueInput(QStringLiteral("  "));
    v->mnuAdd();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE NAME = '  '")), 1);
    // A name longer than the column: reported, nothing written.
    msgbox::clear();
    // Only the two-blank name above was added; the refusal is the second message, after the input
    // prompt.
    msgbox::queueInput(QString(256, QLatin1Char('n')));
    v->mnuAdd();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO")), people + 1);
    ASSERT_EQ(msgbox::asked().size(), 2);
    EXPECT_TRUE(msgbox::asked()[1].prompt.startsWith(T(280)));
}

TEST_F(Buddies, DeletingAPersonTakesTheLinksOfItsRole)
{
    BuddiesFrm* v = StartBuddies();
    ASSERT_NE(v, nullptr);
    // Bea also gets a crew link on dive 2 and a buddy link on dive 3, to show that the delete
    // takes only her buddy links.
    Exec(QStringLiteral("INSERT INTO CREWS (DIVEID, CREWID) VALUES (2, 5)"));
    Exec(QStringLiteral("INSERT INTO BUDDIES (DIVEID, BUDDYID) VALUES (3, 5)"));
    ClickEntry(v->BuddyList(), QStringLiteral("5"));
    ASSERT_EQ(SelectedPersonID, 5);

    // No: nothing goes.
    msgbox::clear();
    msgbox::queueAnswer(msgbox::No);
    // The menu item asks first; No keeps the person.
    window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Delete"));
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked()[0].prompt, T(635) + QStringLiteral(" Bea?"));
    EXPECT_EQ(msgbox::asked()[0].title, T(636));
    EXPECT_EQ(msgbox::asked()[0].style, msgbox::YesNo | msgbox::Exclamation);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE USERID = 5")), 1);

    msgbox::queueAnswer(msgbox::Yes);
    // Called directly this time; Yes removes her row, every BUDDIES link to her, her list entry
    // and the grid's contents.
    v->mnuDelete();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE USERID = 5")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM BUDDIES WHERE BUDDYID = 5")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM CREWS WHERE CREWID = 5")), 1) << "other roles stay";
    EXPECT_FALSE(v->BuddyList()->contains(QStringLiteral("5")));
    EXPECT_EQ(SelectedPersonID, 0);
    EXPECT_EQ(v->PInfo()->item(QStringLiteral("NAME")).text(), QString());
    // Nothing selected in the list pressed last: nothing is asked.
    msgbox::clear();
    // With no selection left, mnuDelete returns without asking.
    v->mnuDelete();
    EXPECT_TRUE(msgbox::asked().isEmpty());
    // A save after the delete finds no person to write.
    Key("Save");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM USERINFO WHERE USERID = 5")), 0);
}

TEST_F(Buddies, ADeleteTheLogRefusesLeavesPersonAndLinks)
{
    struct Case {
        int type;
        const char* key;
        const char* table;
        int message;
    };
    const Case cases[] = {{4, "5", "BUDDIES", 284}, {3, "3", "CREWS", 286}, {2, "1", "CAPTAIN", 285}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Setup runs again for each role, so each case builds its own log and trigger.
        SetUp();
        BuddiesFrm* v = StartBuddies();
        ASSERT_NE(v, nullptr);
        // The person's row goes first; the link delete is the one refused.
        Exec(QStringLiteral("CREATE TRIGGER d1 BEFORE DELETE ON %1 BEGIN SELECT RAISE(ABORT, 'no'); END")
                 .arg(QLatin1String(c.table)));
        ClickEntry(v->listOf(c.type), QString::fromLatin1(c.key));
        // The snapshot includes USERINFO, so equality shows that the person's row survives along
        // with the links.
        const QString before = Snapshot(LinkTables());
        msgbox::clear();
        msgbox::queueAnswer(msgbox::Yes);
        v->mnuDelete();
        EXPECT_EQ(Snapshot(LinkTables()), before);
        // The confirmation comes first, then one critical OK-only message with the role's own
        // text.
        ASSERT_EQ(msgbox::asked().size(), 2);
        EXPECT_EQ(msgbox::asked()[1].prompt, T(c.message));
        EXPECT_EQ(msgbox::asked()[1].title, T(280));
        EXPECT_EQ(msgbox::asked()[1].style, msgbox::OKOnly | msgbox::Critical);
        EXPECT_TRUE(v->listOf(c.type)->contains(QString::fromLatin1(c.key)));
    }
}

TEST_F(Buddies, ABuddyAddedAndTickedStaysTickedAcrossMovesAndVisits)
{
    BuddiesFrm* v = StartBuddies();
    ASSERT_NE(v, nullptr);
    // Pressing buddy 6 makes the buddy list the target of mnuAdd.
    ClickEntry(v->BuddyList(), QStringLiteral("6"));
    msgbox::queueInput(QStringLiteral("Dee"));
    v->mnuAdd();
    const QString id = QString::number(Count(QStringLiteral("SELECT USERID FROM USERINFO WHERE NAME = 'Dee'")));
    // Ticking and releasing links Dee to dive 1.
    v->BuddyList()->item(id).setPressed(true);
    ClickEntry(v->BuddyList(), id);
    Key("NextDive");
    EXPECT_FALSE(v->BuddyList()->item(id).isPressed());
    Key("PrevDive");
    EXPECT_TRUE(v->BuddyList()->item(id).isPressed());
    // Leaving for Location and coming back rebuilds the view, which still ticks Dee from the
    // stored link.
    Click(QStringLiteral("Location"));
    v = Show<BuddiesFrm>("Buddies");
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->BuddyList()->item(id).isPressed());
    // The release rewrote dive 1's buddies, so 99 is gone: only buddy 5 and Dee remain.
    EXPECT_EQ(Links("BUDDIES", ids_[0]), QStringLiteral("5,") + id);
}

} // namespace

namespace {

// A separate fixture whose one-dive log holds only buddy Bea.
class BuddiesMenu : public PeopleTest { };

TEST_F(BuddiesMenu, TheRightButtonShowsAddAndDeleteForTheListPressed)
{
    StartWith(1, [](dao::Database& db) {
        Exec(db, QStringLiteral("INSERT INTO USERINFO (USERID, NAME, USERTYPE) VALUES (5, 'Bea', 4)"));
    });
    auto* v = Show<BuddiesFrm>("Buddies");
    ASSERT_NE(v, nullptr);
    struct Case {
        commandbar::CheckList* list;
        bool deleteEnabled;
        const char* typeName;
    };
    const Case cases[] = {{v->CrewList(), false, "CREW"}, {v->BuddyList(), true, "BUDDY"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeName);
        QWidget* viewport = c.list->listWidget()->viewport();
        // A right click 3 pixels above the viewport's bottom edge makes the list the pressed one
        // and opens the popup menu.
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(viewport->width() / 2, viewport->height() - 3));
        EXPECT_EQ(PersonTypeName, QString::fromLatin1(c.typeName));
        // The crew list holds no person here and gets Delete disabled; the buddy list holds Bea
        // and gets it enabled.
        EXPECT_EQ(window->menus()->item(QStringLiteral("PopupMenu_Location_Delete")).isEnabled(), c.deleteEnabled);
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        // Closed so that the next case's click reaches its list rather than the open popup.
        popup->close();
    }
}

} // namespace

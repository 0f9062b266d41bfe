// The certification cards panel of the Personal view on a real log: cards
// in both unit systems with apostrophes, the editors' lengths, the blank-card
// rules, Delete after Add, the pop-up relay, and writes the log refuses.
#include "common/base/Global_Functions_Dates.h"
#include "tests/people/PeopleFixture.h"
#include "tests/support/ScreenCheck.h"

#include <QApplication>
#include <QDate>
#include <QLineEdit>
#include <QTest>
#include <QHeaderView>
#include <QScrollBar>
#include <QTreeWidget>
#include <algorithm>

namespace {

// Seeds a log with cards for two people and opens the cards panel on the Personal view. Cards 1
// and 2 belong to USERID 0, whose cards the panel lists. Cards 3 and 4 belong to USERID 5, so
// every test can check that cards the panel does not list are left alone, apart from a blank one.
class Cards : public PeopleTest {
protected:
    // Seeds two dives, the owner row (USERTYPE 1) and four cards. Card 3 has every text column
    // empty, so the blank-card rules apply to it even though it belongs to another person. Card 4
    // is filled in, so those rules must keep it.
    PersonalFrm* StartCards()
    {
        StartWith(2, [](dao::Database& db) {
            Exec(db, QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE) VALUES ('Ana', 1)"));
            Exec(db,
                 QStringLiteral("INSERT INTO LICENSES (ID, USERID, DATES, LEVELS, AGENCY, CERTNO, INSTRUCTOR) VALUES "
                                "(1, 0, '2009/03/04', 'Open Water', 'AA', '11', 'Kim'), "
                                "(2, 0, '2008/01/02', 'Basic', 'BB', '22', ''), "
                                "(3, 5, '2001/01/01', '', '', '', ''), "
                                "(4, 5, '2002/02/02', 'Theirs', 'CC', '44', '')"));
        });
        // Callers assert on the returned view before using it, because the switch to the Personal
        // view can leave no view to return.
        Click(QStringLiteral("Personal"));
        return Personal();
    }
    // Opens the panel as the grid's drop-down.
    static LicensesFrm* Open(PersonalFrm* v)
    {
        // LICENSES is the grid row whose drop-down is the panel. cardPanel() returns null again
        // once the drop-down closes, which the tests below rely on.
        v->PInfo_DropDown(QStringLiteral("LICENSES"));
        return v->cardPanel();
    }
    static QString Card(long long id)
    {
        // Joins the six columns with '|', so one string comparison checks a whole card. An empty
        // column shows as nothing between two bars: card 4 reads 2002/02/02|Theirs|CC|44||5.
        return Text(QStringLiteral("SELECT DATES || '|' || LEVELS || '|' || AGENCY || '|' || CERTNO || '|' || "
                                   "INSTRUCTOR || '|' || USERID FROM LICENSES WHERE ID = %1")
                        .arg(id));
    }
    static const QStringList& Tables()
    {
        // Static, so the returned reference stays valid for Snapshot calls made later in a test.
        static const QStringList t = {QStringLiteral("LICENSES")};
        return t;
    }
};

TEST_F(Cards, CardsShowAndStoreInEitherUnitSystem)
{
    struct Case {
        int units;
        const char* shown; // card 1 as listed
        const char* typed; // into its Date cell
        const char* stored;
    };
    // With units 0, card 1's stored 2009/03/04 is listed day first as 04/03/2009, and the typed
    // 05/06/2010 is stored as 2010/06/05. With units 1 the same date is listed month first, and
    // the same typed text is stored as 2010/05/06.
    const Case cases[] = {{0, "04/03/2009", "05/06/2010", "2010/06/05"}, {1, "03/04/2009", "05/06/2010", "2010/05/06"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        // Runs the setup again, so each unit system starts from its own freshly seeded log.
        SetUp();
        PersonalFrm* v = StartCards();
        ASSERT_NE(v, nullptr);
        // Set after the view is shown but before the panel opens, so the panel's listed dates and
        // its date pattern follow the new value.
        UnitSystem = uint8_t(c.units);
        LicensesFrm* p = Open(v);
        ASSERT_NE(p, nullptr);
        // The class-wide shown() must point at this panel, because commands from the pop-up menu
        // are relayed to whatever it returns.
        ASSERT_EQ(LicensesFrm::shown(), p);
        commandbar::GridList* list = p->LicensesLst;
        // The owner's cards only, in date order; ID and USERID hidden.
        ASSERT_EQ(list->listCount(), 2);
        // Row 0 holds card 2, because its 2008 date sorts before card 1's 2009. Column 0 holds the
        // card's ID, and column 1 its USERID.
        EXPECT_EQ(list->cellText(0, 0), QStringLiteral("2"));
        EXPECT_EQ(list->cellText(1, 2), QString::fromLatin1(c.shown));
        EXPECT_EQ(list->columnWidth(0), 0);
        EXPECT_EQ(list->columnWidth(1), 0);
        EXPECT_EQ(list->columnCaption(5), T(759));
        // The Date kind and the pattern checked next are what let the typed text in column 2 be
        // read as a date in the current unit system.
        EXPECT_EQ(list->columnKind(2), commandbar::GridList::ColumnKind::Date);
        EXPECT_EQ(list->datePattern(), c.units == 1 ? QStringLiteral("mm/dd/yyyy") : QStringLiteral("dd/mm/yyyy"));

        // Apostrophes stay text; a cell can't reach another column.
        list->setCellText(1, 2, QString::fromLatin1(c.typed));
        // List columns 2 to 6 map in order to DATES, LEVELS, AGENCY, CERTNO and INSTRUCTOR, so
        // this edits card 1's LEVELS.
        list->setCellText(1, 3, QStringLiteral("Divemaster's"));
        // The whole value, quotes and comma included, must come back in card 1's AGENCY, while its
        // CERTNO stays 11.
        list->setCellText(1, 4, QStringLiteral("X', CERTNO='hacked"));
        // Row 0 is card 2, so its INSTRUCTOR changes from empty to a name with an apostrophe.
        list->setCellText(0, 6, QStringLiteral("O'Brien"));
        // Closing the drop-down is what writes the edited rows to the log, so the reads below see
        // the stored values.
        v->PInfo()->closeDropDown();
        EXPECT_EQ(v->cardPanel(), nullptr);
        EXPECT_EQ(Card(1), QString::fromLatin1(c.stored) + QStringLiteral("|Divemaster's|X', CERTNO='hacked|11|Kim|0"));
        EXPECT_EQ(Card(2), QStringLiteral("2008/01/02|Basic|BB|22|O'Brien|0"));
        // USERID 5 and the unchanged columns show that the write touched only the owner's cards.
        EXPECT_EQ(Card(4), QStringLiteral("2002/02/02|Theirs|CC|44||5")) << "another person's card is left";
    }
}

TEST_F(Cards, EditorsTakeNoMoreThanTheirColumnsHold)
{
    PersonalFrm* v = StartCards();
    ASSERT_NE(v, nullptr);
    LicensesFrm* p = Open(v);
    ASSERT_NE(p, nullptr);
    QTreeWidget* tree = p->LicensesLst->treeWidget();
    // Columns 3, 5 and 6 are LEVELS, CERTNO and INSTRUCTOR. Only CERTNO's editor is limited to 20
    // characters; the other two take up to 255.
    for (int column : {3, 5, 6}) {
        SCOPED_TRACE(column);
        tree->editItem(tree->topLevelItem(0), column);
        auto* editor = tree->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->maxLength(), column == 5 ? 20 : 255);
        // Thirty digits show the cap: CERTNO keeps 20 of them, while LEVELS and INSTRUCTOR keep
        // all 30.
        editor->setText(QString(30, QLatin1Char('9')));
        EXPECT_EQ(editor->text().size(), column == 5 ? 20 : 30);
        // Escape drops the edit, so the 30-digit text never reaches the row.
        QTest::keyClick(editor, Qt::Key_Escape);
        // Escape only schedules the editor's deletion. Running the deferred deletes destroys it
        // now, so the next pass's findChild finds the new editor and not the old one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A value exactly at the 20-character limit must reach the log whole.
    p->LicensesLst->setCellText(0, 5, QString(20, QLatin1Char('7')));
    v->PInfo()->closeDropDown();
    EXPECT_EQ(Text(QStringLiteral("SELECT CERTNO FROM LICENSES WHERE ID = 2")), QString(20, QLatin1Char('7')));
}

TEST_F(Cards, BlankCardsComeOneAtATimeAndGoWhenThePanelCloses)
{
    PersonalFrm* v = StartCards();
    ASSERT_NE(v, nullptr);
    // Removing the owner's cards makes the panel open on an empty list.
    Exec(QStringLiteral("DELETE FROM LICENSES WHERE USERID = 0"));
    LicensesFrm* p = Open(v);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->LicensesLst->listCount(), 0);
    // Built in the log's stored date form, so it compares directly with Card().
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));

    // Add on an empty list: one row dated today, and a blank card in the log at once.
    p->mnuAdd();
    ASSERT_EQ(p->LicensesLst->listCount(), 1);
    EXPECT_EQ(p->LicensesLst->listIndex(), 0);
    // The new card's ID is read from the hidden column 0.
    const long long id = p->LicensesLst->cellText(0, 0).toLongLong();
    // Five bars follow the date: empty LEVELS, AGENCY, CERTNO and INSTRUCTOR, then USERID 0. The
    // blank card is already in the log before the panel closes.
    EXPECT_EQ(Card(id), today + QStringLiteral("|||||0"));
    EXPECT_EQ(p->LicensesLst->cellText(0, 2), Global_Functions::FormatDiveDate(today));
    // A blank row is already listed, so this Add adds nothing.
    p->mnuAdd();
    EXPECT_EQ(p->LicensesLst->listCount(), 1) << "one blank card at most";

    // Only an instructor keeps a card; a second blank one goes on close, with
    // every other person's blank card.
    p->LicensesLst->setCellText(0, 6, QStringLiteral("Kim"));
    // The instructor name makes row 0 no longer blank, so this Add appends a second row.
    p->mnuAdd();
    ASSERT_EQ(p->LicensesLst->listCount(), 2);
    const long long blank = p->LicensesLst->cellText(1, 0).toLongLong();
    // The same Add arrives through the main window's pop-up menu item. Row 1 is still blank, so
    // the count stays at two.
    window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add")); // relayed to the panel
    EXPECT_EQ(p->LicensesLst->listCount(), 2);
    // Closing keeps the card that has an instructor. It removes the new blank card and card 3, the
    // other person's blank card, but keeps card 4.
    v->PInfo()->closeDropDown();
    EXPECT_EQ(Card(id), today + QStringLiteral("||||Kim|0"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE ID = %1").arg(blank)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE ID = 3")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE ID = 4")), 1);
}

TEST_F(Cards, DeleteTakesTheSelectedCardOnly)
{
    PersonalFrm* v = StartCards();
    ASSERT_NE(v, nullptr);
    LicensesFrm* p = Open(v);
    ASSERT_NE(p, nullptr);
    // Nothing selected since the panel opened: nothing goes.
    p->mnuDelete();
    // Both of the owner's cards are still there.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE USERID = 0")), 2);

    // Add selects the new card; Delete then removes that one, not a stale row.
    p->LicensesLst->setListIndex(0);
    // With two rows listed, the new card goes to index 2 and becomes the selection, replacing the
    // row 0 selected just before.
    p->mnuAdd();
    const long long added = p->LicensesLst->cellText(2, 0).toLongLong();
    // A delete relayed from the pop-up menu must act on the added card, not on row 0, which was
    // selected before the Add.
    window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Delete"));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE ID = %1").arg(added)), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE ID IN (1, 2)")), 2);
    ASSERT_EQ(p->LicensesLst->listCount(), 2);
    // After the delete the selection moves to row 0, which the next mnuDelete acts on.
    EXPECT_EQ(p->LicensesLst->listIndex(), 0);
    // Then the first row, which the delete selected; the list stays in step.
    p->mnuDelete();
    // Row 0 was card 2 because of the date order.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE ID = 2")), 0);
    ASSERT_EQ(p->LicensesLst->listCount(), 1);
    p->mnuDelete();
    // The first call removes card 1. The second finds an empty list and removes nothing.
    p->mnuDelete();
    EXPECT_EQ(p->LicensesLst->listCount(), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE USERID = 0")), 0);
    // Neither of the other person's cards was touched.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM LICENSES WHERE USERID = 5")), 2);
}

TEST_F(Cards, WritesTheLogRefusesAreReportedAndChangeNothing)
{
    PersonalFrm* v = StartCards();
    ASSERT_NE(v, nullptr);
    LicensesFrm* p = Open(v);
    ASSERT_NE(p, nullptr);

    // A refused delete: the card stays, in the log and in the list.
    Exec(QStringLiteral("CREATE TRIGGER d1 BEFORE DELETE ON LICENSES BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // Row 1 is card 1. The trigger refuses the delete of any row.
    p->LicensesLst->setListIndex(1);
    msgbox::clear();
    p->mnuDelete();
    // Exactly one message is shown, and its prompt begins with text 280.
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_TRUE(msgbox::asked()[0].prompt.startsWith(T(280)));
    EXPECT_EQ(p->LicensesLst->listCount(), 2);
    // The trigger is dropped so that it cannot refuse anything in the next part.
    Exec(QStringLiteral("DROP TRIGGER d1"));

    // A refused close: not one card is written and no blank card is removed.
    Exec(QStringLiteral("CREATE TRIGGER u1 BEFORE UPDATE ON LICENSES WHEN NEW.ID = 1 "
                        "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    // Taken before any edit, so an equal snapshot later means that no column of any card changed
    // and that blank card 3 was not removed.
    const QString before = Snapshot(Tables());
    p->LicensesLst->setCellText(0, 3, QStringLiteral("Changed"));
    // Row 1 is card 1, the one the trigger refuses. Row 0 is card 2, which alone could be written.
    // The unchanged snapshot shows that card 2's edit is not kept either.
    p->LicensesLst->setCellText(1, 3, QStringLiteral("Changed too"));
    msgbox::clear();
    v->PInfo()->closeDropDown();
    EXPECT_EQ(Snapshot(Tables()), before);
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_TRUE(msgbox::asked()[0].prompt.startsWith(T(280)));
}

TEST_F(Cards, LeavingTheViewWithThePanelOpenWritesTheCards)
{
    PersonalFrm* v = StartCards();
    ASSERT_NE(v, nullptr);
    LicensesFrm* p = Open(v);
    ASSERT_NE(p, nullptr);
    // Row 0 is card 2, so its LEVELS is edited while card 1 stays the newest card.
    p->LicensesLst->setCellText(0, 3, QStringLiteral("Nitrox"));
    // Switching views closes the open panel and writes its rows, just as closing the drop-down
    // does.
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(LicensesFrm::shown(), nullptr) << "the closed panel takes no more commands";
    EXPECT_EQ(Text(QStringLiteral("SELECT LEVELS FROM LICENSES WHERE ID = 2")), QStringLiteral("Nitrox"));
    // The summary follows at the next showing.
    Click(QStringLiteral("Personal"));
    // The summary reads date.level.agency.number from the newest card, card 1, which was not
    // edited. The instructor is not part of it.
    EXPECT_EQ(Personal()->PInfo()->item(QStringLiteral("LICENSES")).text(),
              Global_Functions::FormatDiveDate(QStringLiteral("2009/03/04")) + QStringLiteral(".Open Water.AA.11"));
}

TEST_F(Cards, TheRowShowsTheNewestCardOnceThePanelCloses)
{
    PersonalFrm* v = StartCards();
    ASSERT_NE(v, nullptr);
    // A reference kept across the panel's closing, so the checks below see the same row's text
    // being updated.
    commandbar::Item& row = v->PInfo()->item(QStringLiteral("LICENSES"));
    EXPECT_EQ(row.text(),
              Global_Functions::FormatDiveDate(QStringLiteral("2009/03/04")) + QStringLiteral(".Open Water.AA.11"));

    // A card dated later becomes the row's card.
    LicensesFrm* p = Open(v);
    ASSERT_NE(p, nullptr);
    // Card 2, dated 2012, becomes newer than card 1's 2009. The summary then takes its BB and 22
    // along with the new level.
    p->LicensesLst->setCellText(0, 2, Global_Functions::FormatDiveDate(QStringLiteral("2012/07/08")));
    p->LicensesLst->setCellText(0, 3, QStringLiteral("Rescue"));
    v->PInfo()->closeDropDown();
    EXPECT_EQ(row.text(),
              Global_Functions::FormatDiveDate(QStringLiteral("2012/07/08")) + QStringLiteral(".Rescue.BB.22"));

    // Without a card the row is empty.
    Exec(QStringLiteral("DELETE FROM LICENSES WHERE USERID = 0"));
    // With no cards left, opening and closing the panel is enough to rebuild the row, which ends
    // up empty.
    ASSERT_NE(Open(v), nullptr);
    v->PInfo()->closeDropDown();
    EXPECT_TRUE(row.text().isEmpty()) << row.text().toStdString();
}

} // namespace

namespace {

// Adds nothing to Cards, so its tests share the same setup under a separate suite name.
class CardsMenu : public Cards { };

TEST_F(CardsMenu, TheRightButtonOverTheListShowsAddAndDelete)
{
    PersonalFrm* v = StartCards();
    ASSERT_NE(v, nullptr);
    // The second pass empties the owner's cards first, so Delete is checked both with rows listed
    // and with none.
    for (bool empty : {false, true}) {
        SCOPED_TRACE(empty);
        if (empty)
            Exec(QStringLiteral("DELETE FROM LICENSES WHERE USERID = 0"));
        LicensesFrm* p = Open(v);
        ASSERT_NE(p, nullptr);
        QWidget* viewport = p->LicensesLst->treeWidget()->viewport();
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(viewport->width() / 2, viewport->height() - 3));
        // Delete on the pop-up menu is enabled only while the list has cards.
        EXPECT_EQ(window->menus()->item(QStringLiteral("PopupMenu_Location_Delete")).isEnabled(), !empty);
        EXPECT_EQ(p->LicensesLst->toolTip(), T(581));
        // Closes any pop-up the click left open. The panel is skipped because it is itself a
        // pop-up, and the closeDropDown call below closes it.
        if (QWidget* menu = QApplication::activePopupWidget(); menu && menu != p->window())
            menu->close();
        v->PInfo()->closeDropDown();
    }
}

} // namespace

// The panel opens as wide as its columns need: a long level, agency, card
// number or instructor reads whole, with no horizontal scroll.
TEST_F(Cards, ThePanelShowsEveryCardWhole)
{
    PersonalFrm* v = StartCards();
    ASSERT_NE(v, nullptr);
    // Long values in every text column of card 1, so any column too narrow to show them would be
    // cut.
    Exec(QStringLiteral("UPDATE LICENSES SET LEVELS = 'Advanced Open Water Diver', AGENCY = 'Harbourtown Dive "
                        "School', CERTNO = 'HDS-25-0057-A', INSTRUCTOR = 'Maximiliane Lindqvist' WHERE ID = 1"));
    // The window must be on screen before widths are real enough to measure.
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    LicensesFrm* p = Open(v);
    ASSERT_NE(p, nullptr);
    // Lets the panel finish its layout before the column widths are read.
    QCoreApplication::processEvents();
    QTreeWidget* tree = p->LicensesLst->treeWidget();
    int needed = 0;
    // columnsCut lists the columns whose text does not fit and stores the total width needed in
    // needed. An empty list means that every cell reads whole.
    EXPECT_EQ(testsupport::columnsCut(tree, &needed), QStringList());
    EXPECT_GE(p->window()->width(), needed);
    EXPECT_EQ(tree->horizontalScrollBar()->maximum(), 0) << "nothing hides behind a horizontal scroll";
    // Saves a screenshot of the panel under the name certifications.
    testsupport::saveShot(p->window(), QStringLiteral("certifications"));
    v->PInfo()->closeDropDown();
}

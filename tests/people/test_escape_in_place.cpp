// Escape in a box the diver edits in place, in the real views: the Personal
// view's grid, the Buddies view's grid and the certification cards panel.
// The diver selects the row or cell with the mouse, opens its box with F2,
// types (or picks a date in the calendar) and presses Escape; then leaves
// the view. What the box held is nowhere: not in the row, not in the log
// read back from its file, not in a message, not in a renumbering.
#include "tests/people/PeopleFixture.h"
#include "tests/support/TestHelpers.h"
#include "tests/support/WheelNotch.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <functional>

namespace {

// Helpers that open an in-place box the way the diver does, with a mouse click and then F2, and
// that read the log back from its file.
class EscapeInPlace : public PeopleTest {
protected:
    // The row's caption clicked, then F2: the box opens on its value.
    static QLineEdit* F2OnRow(commandbar::PropertyGrid* grid, const QString& key)
    {
        QTreeWidget* tree = grid->treeWidget();
        // A missing row gives null, so the caller's assertion fails instead of a click landing
        // nowhere.
        QTreeWidgetItem* row = RowOf(grid, key);
        if (!row)
            return nullptr;
        // Clicks the caption in column 0 to select the row. F2 then opens the editor on the row's
        // value.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualRect(tree->indexFromItem(row, 0)).center());
        QTest::keyClick(tree, Qt::Key_F2);
        // The open editor is the tree's only QLineEdit child. Null means that F2 opened nothing.
        return tree->findChild<QLineEdit*>();
    }

    // The card's cell clicked, then F2.
    static QWidget* F2OnCard(LicensesFrm* panel, int column)
    {
        QTreeWidget* cards = panel->LicensesLst->treeWidget();
        // Only row 0 is used. The click goes to the middle of the chosen column's cell in that
        // row.
        const QRect rect = cards->visualItemRect(cards->topLevelItem(0));
        QTest::mouseClick(cards->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(cards->columnViewportPosition(column) + cards->columnWidth(column) / 2,
                                 rect.center().y()));
        QTest::keyClick(cards, Qt::Key_F2);
        // The focus widget is returned because the date column opens a date box rather than a
        // QLineEdit. The caller checks that it lies inside the cards tree.
        return QApplication::focusWidget();
    }

    static QString Stored(const QString& sql)
    {
        // Opens the file anew instead of using the running log, so the value is what actually
        // reached the file. NULL reads as <null>.
        auto log = dao::Database::open(LogFile(QStringLiteral("Diver.kbk")));
        const QString value = log->scalar(sql).toStringOr(QStringLiteral("<null>"));
        log->close();
        return value;
    }
};

TEST_F(EscapeInPlace, NothingTypedBeforeEscapeIsKeptInAnyGridOrList)
{
    enum class Where { Personal, Buddies, Cards };
    struct Case {
        const char* name;
        Where where;
        const char* key; // the grid's row; for the cards, the column's number
        std::function<void(QWidget*)> type;
        const char* query; // what the log holds afterwards
        const char* stored;
    };
    // Each action receives the open box. This one types a value, which Escape must then discard.
    const auto typed = [](QWidget* box) { QTest::keyClicks(box, QStringLiteral("Typed then Escape")); };
    // Selects all and deletes, leaving the box empty.
    const auto emptied = [](QWidget* box) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Backspace);
    };
    // Replaces the base lifetime number with 250. Kept, it would renumber the dives from 250.
    const auto newBase = [](QWidget* box) {
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QStringLiteral("250"));
    };
    // The day stepped on with the keys, then the next day picked in the calendar.
    const auto datePicked = [](QWidget* box) {
        auto* date = qobject_cast<QDateEdit*>(box);
        ASSERT_NE(date, nullptr);
        // Six Up presses move the day from the stored 14 to 20. The calendar then moves it to the
        // 21st, so two kinds of change must both be undone.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(date, Qt::Key_Up);
        ASSERT_EQ(date->date(), QDate(2009, 7, 20));
        // testsupport::popupSpot gives the point that opens the date box's calendar pop-up.
        QTest::mouseClick(date, Qt::LeftButton, Qt::NoModifier, testsupport::popupSpot(date));
        ASSERT_TRUE(date->calendarWidget()->isVisible());
        // Right moves the calendar to the 21st, and Return picks that day and closes the calendar.
        testsupport::pressKey(Qt::Key_Right);
        testsupport::pressKey(Qt::Key_Return);
        ASSERT_FALSE(date->calendarWidget()->isVisible());
        ASSERT_EQ(date->date(), QDate(2009, 7, 21));
    };
    // Every stored value is what the log held before the edit: the two addresses, the name, the
    // numbers 1,2,3 of the three dives, and card 1's level and date.
    const Case cases[] = {
        {"Personal, a text row", Where::Personal, "ADDRESS2", typed,
         "SELECT ADDRESS2 FROM USERINFO WHERE USERID = 1", "Harbour Lane"},
        {"Personal, a text row emptied", Where::Personal, "NAME", emptied,
         "SELECT NAME FROM USERINFO WHERE USERID = 1", "Ana"},
        {"Personal, the base lifetime number", Where::Personal, "BLTN", newBase,
         "SELECT group_concat(LIFETIMEDIVENO) FROM DIVEDATA", "1,2,3"},
        {"Buddies, a text row", Where::Buddies, "ADDRESS2", typed, "SELECT ADDRESS2 FROM USERINFO WHERE USERID = 5",
         "Pier Road"},
        {"cards, a text cell", Where::Cards, "3", typed, "SELECT LEVELS FROM LICENSES WHERE ID = 1", "Open Water"},
        {"cards, the date cell", Where::Cards, "2", datePicked, "SELECT DATES FROM LICENSES WHERE ID = 1",
         "2009/07/14"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs on its own fresh log and view.
        SetUp();
        // Three dives, the owner as USERID 1 and a buddy as USERID 5. The stored values in the
        // cases show card 1's level and date as they are seeded.
        StartShownWithACard(3, QStringLiteral("INSERT INTO USERINFO (USERID, NAME, ADDRESS2, USERTYPE) VALUES "
                                              "(1, 'Ana', 'Harbour Lane', 1), (5, 'Bea', 'Pier Road', 4)"));
        msgbox::clear();
        const QString key = QString::fromLatin1(c.key);
        commandbar::PropertyGrid* grid = nullptr;
        QString before;
        QStringList seenAfterEscape;
        QWidget* box = nullptr;
        if (c.where == Where::Cards) {
            Click(QStringLiteral("Personal"));
            ASSERT_NE(Personal(), nullptr);
            Personal()->PInfo_DropDown(QStringLiteral("LICENSES"));
            LicensesFrm* panel = Personal()->cardPanel();
            ASSERT_NE(panel, nullptr);
            // The panel's window must be on screen before the clicks can land on its cells.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(panel->window()));
            const int column = key.toInt();
            before = panel->LicensesLst->cellText(0, column);
            box = F2OnCard(panel, column);
            ASSERT_NE(box, nullptr);
            // A box outside the cards tree means that F2 opened no editor in the list.
            ASSERT_TRUE(panel->LicensesLst->treeWidget()->isAncestorOf(box)) << "no box opened";
            c.type(box);
            // Escape goes to the widget that has focus after typing, which for the date is the
            // date box once its calendar has closed.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            QCoreApplication::processEvents();
            // The cell shows its old value again before the panel closes and writes.
            EXPECT_EQ(panel->LicensesLst->cellText(0, column), before);
            Personal()->PInfo()->closeDropDown();
        } else {
            if (c.where == Where::Personal) {
                Click(QStringLiteral("Personal"));
                ASSERT_NE(Personal(), nullptr);
                grid = Personal()->PInfo();
            } else {
                auto* v = Show<BuddiesFrm>("Buddies");
                ASSERT_NE(v, nullptr);
                QListWidget* list = v->BuddyList()->listWidget();
                // Clicks near the right edge of USERID 5's entry, which selects that person so the
                // grid shows their row.
                const QRect rect = list->visualItemRect(list->item(v->BuddyList()->indexOf(QStringLiteral("5"))));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 4, rect.center().y()));
                ASSERT_EQ(SelectedPersonID, 5);
                grid = v->PInfo();
            }
            // Records the row's text when Escape is released. This checks that a handler reacting
            // to the key reads the restored value and not the typed one.
            QObject::connect(grid, &commandbar::PropertyGrid::keyReleased, grid, [&, grid](int k) {
                if (k == Qt::Key_Escape)
                    seenAfterEscape << grid->item(key).text();
            });
            before = grid->item(key).text();
            // Escape must not emit itemChanged. An emission could let the discarded value be
            // handled as an edit.
            QSignalSpy changes(grid, &commandbar::PropertyGrid::itemChanged);
            QLineEdit* editor = F2OnRow(grid, key);
            ASSERT_NE(editor, nullptr);
            c.type(editor);
            ASSERT_NE(grid->item(key).text(), before) << "the row follows the box while typing";
            QTest::keyClick(editor, Qt::Key_Escape);
            QCoreApplication::processEvents();
            EXPECT_EQ(grid->item(key).text(), before);
            EXPECT_EQ(seenAfterEscape, QStringList{before}) << "a handler reading the row sees the value put back";
            EXPECT_EQ(changes.count(), 0);
        }
        // Leaving the view writes whatever the rows hold, so a value that survived Escape would
        // reach the log here.
        Click(QStringLiteral("Dive"));
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        EXPECT_EQ(Stored(QString::fromLatin1(c.query)), QString::fromLatin1(c.stored));
        EXPECT_TRUE(Prompts().isEmpty()) << Prompts().join(u'|').toStdString();
        // The base lifetime number in force stays 1 in every case, including the one where 250 was
        // typed.
        EXPECT_EQ(BaseLTDNSaved, 1);
    }
}

} // namespace

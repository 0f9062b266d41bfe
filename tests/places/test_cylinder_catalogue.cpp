// The cylinder catalogue on a real log: the unit switch by mouse or keys,
// numbers in either locale, placeholders gone however the dialog closes, and
// deletes that clear the tanks in one transaction.
#include "places/CylinderFrm.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/ToolBar.h"
#include "tests/places/PlacesFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

namespace {

class Catalogue : public PlacesTest {
protected:
    void StartCatalogue()
    {
        StartWith(3, [](dao::Database& db) {
            Exec(db, QStringLiteral("INSERT INTO DIVE_CYLINDERS (DIVEID, CYL1, CYL2, CYL3) VALUES "
                                    "(1, 1, 2, 0), (2, 0, 1, 1), (3, 2, 2, 2)"));
        });
    }
    static int Row(CylinderFrm& f, const QString& description)
    {
        for (int r = 0; r < f.NewGrid->listCount(); ++r)
            if (f.NewGrid->cellText(r, 1) == description)
                return r;
        return -1;
    }
    static void Choose(CylinderFrm& f, const QString& description)
    {
        const int r = Row(f, description);
        ASSERT_GE(r, 0);
        f.NewGrid->setListIndex(r);
        f.LoadCylInfo();
    }
    static QString Cyls() { return Snapshot({QStringLiteral("DIVE_CYLINDERS")}); }
};

TEST_F(Catalogue, UnitSwitchConvertsOnceWhicheverWayTheOptionChanges)
{
    StartCatalogue();
    CylinderFrm f(window.get());
    f.Text1[1]->setText(QStringLiteral("80"));
    f.Text1[2]->setText(QStringLiteral("3000"));
    QTest::mouseClick(f.UnitOpt[1], Qt::LeftButton);
    EXPECT_EQ(f.Text1[1]->text(), QStringLiteral("2265.3"));
    EXPECT_EQ(f.Text1[2]->text(), QStringLiteral("207"));
    EXPECT_EQ(f.Label3[1]->text(), QStringLiteral("BAR"));
    QTest::mouseClick(f.UnitOpt[1], Qt::LeftButton);   // already in force
    EXPECT_EQ(f.Text1[1]->text(), QStringLiteral("2265.3"));
    f.UnitOpt[0]->setFocus();
    f.UnitOpt[0]->setChecked(true);                    // keys, not the mouse
    EXPECT_EQ(f.Text1[1]->text(), QStringLiteral("80"));
    EXPECT_EQ(f.Text1[2]->text(), QStringLiteral("3000"));
    EXPECT_EQ(f.Label3[0]->text(), QStringLiteral("FT\u00B3"));
}

TEST_F(Catalogue, NumbersShowRegionallyAndSaveWhole)
{
    for (const char* locale : {"en_US", "de_DE"}) {
        SCOPED_TRACE(locale);
        SetUp();
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        StartCatalogue();
        {
        CylinderFrm f(window.get());
        Choose(f, QStringLiteral("Aluminum Luxfer 80"));
        const QString point = QLocale().decimalPoint();
        EXPECT_EQ(f.Text1[1]->text(), QStringLiteral("77") + point + QStringLiteral("4"));
        EXPECT_EQ(f.NewGrid->cellText(Row(f, QStringLiteral("Aluminum Luxfer 80")), 2),
                  QStringLiteral("77") + point + QStringLiteral("4 FT\u00B3"));
        f.Cmd_ItemClick(QStringLiteral("Save"));
        EXPECT_NEAR(LogDatabase->scalar(QStringLiteral("SELECT SIZE FROM CYLINDER_SOURCES WHERE ID = 1")).toDouble(),
                    77.4, 1e-4);
        // Typed with either separator.
        Choose(f, QStringLiteral("Aluminum Luxfer 80"));
        f.Text1[1]->setText(QStringLiteral("12,5"));
        f.Cmd_ItemClick(QStringLiteral("Save"));
        EXPECT_NEAR(LogDatabase->scalar(QStringLiteral("SELECT SIZE FROM CYLINDER_SOURCES WHERE ID = 1")).toDouble(),
                    12.5, 1e-4);
        }
        TearDown();
    }
}

TEST_F(Catalogue, AddSavesTheNewEntryByItsKey)
{
    StartCatalogue();
    CylinderFrm f(window.get());
    // A placeholder of an earlier dialog is not the one this Add saves.
    LogDatabase->execute(QStringLiteral("INSERT INTO CYLINDER_SOURCES (ID, DESCRIPTION, SIZE, WORKINGPSI, UNITS) "
                                        "VALUES (50, 'Steel 12', 12, 232, 0)"));
    f.Cmd_ItemClick(QStringLiteral("Add"));
    EXPECT_FALSE(f.Cmd->item(QStringLiteral("Add")).isEnabled());
    EXPECT_TRUE(f.Cmd->item(QStringLiteral("Save")).isEnabled());
    const long long id = f.CurrentCylID;
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT DESCRIPTION FROM CYLINDER_SOURCES WHERE ID = ?"), {id}).toString(),
              QStringLiteral("?"));
    f.Text1[0]->setText(QStringLiteral("Steel 15"));
    f.Text1[1]->setText(QStringLiteral("15"));
    msgbox::clear();
    f.Cmd_ItemClick(QStringLiteral("Save"));   // no pressure
    ASSERT_EQ(msgbox::asked().size(), 1);
    EXPECT_EQ(msgbox::asked().front().prompt, T(746));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT DESCRIPTION FROM CYLINDER_SOURCES WHERE ID = ?"), {id}).toString(),
              QStringLiteral("?"));
    f.Text1[2]->setText(QStringLiteral("232"));
    f.UnitOpt[1]->setChecked(true);
    f.Text1[1]->setText(QStringLiteral("15"));
    f.Text1[2]->setText(QStringLiteral("232"));
    f.Cmd_ItemClick(QStringLiteral("Save"));
    auto rs = LogDatabase->openRecordset(QStringLiteral("SELECT * FROM CYLINDER_SOURCES WHERE ID = ?"), {id});
    ASSERT_FALSE(rs->eof());
    EXPECT_EQ(rs->value(QStringLiteral("DESCRIPTION")).toString(), QStringLiteral("Steel 15"));
    EXPECT_EQ(rs->value(QStringLiteral("UNITS")).toInt(), 0);
    EXPECT_GE(Row(f, QStringLiteral("Steel 15")), 0);
}

TEST_F(Catalogue, PlaceholdersGoHoweverTheDialogCloses)
{
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "Close item");
        SetUp();
        StartCatalogue();
        {
            CylinderFrm f(window.get());
            f.Cmd_ItemClick(QStringLiteral("Add"));
            const long long id = f.CurrentCylID;
            // A tank that names the placeholder loses it with the placeholder.
            LogDatabase->execute(QStringLiteral("UPDATE DIVE_CYLINDERS SET CYL3 = ? WHERE DIVEID = 1"), {id});
            if (closeBox)
                f.reject();
            else
                f.Cmd_ItemClick(QStringLiteral("Close"));
        }
        EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM CYLINDER_SOURCES WHERE DESCRIPTION = '?'")).toInt(), 0);
        EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT CYL3 FROM DIVE_CYLINDERS WHERE DIVEID = 1")).toInt(), 0);
        TearDown();
    }
    // Through the dive editor's entry point, with the dialog shown modally.
    SetUp();
    StartCatalogue();
    ModalForms::Queue([](QDialog& d) {
        dynamic_cast<CylinderFrm&>(d).Cmd_ItemClick(QStringLiteral("Add"));
        return int(QDialog::Rejected);
    });
    CylinderFrm::ShowCatalogue(window.get());
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM CYLINDER_SOURCES WHERE DESCRIPTION = '?'")).toInt(), 0);
}

TEST_F(Catalogue, DeleteClearsTheTanksInOneTransaction)
{
    StartCatalogue();
    CylinderFrm f(window.get());
    const QString dives = Snapshot({QStringLiteral("DIVEDATA")});
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF CYL3 ON DIVE_CYLINDERS "
                                        "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QString before = Snapshot({QStringLiteral("CYLINDER_SOURCES"), QStringLiteral("DIVE_CYLINDERS")});
    Choose(f, QStringLiteral("Aluminum Luxfer 80"));
    f.Cmd_ItemClick(QStringLiteral("Delete"));
    EXPECT_EQ(Snapshot({QStringLiteral("CYLINDER_SOURCES"), QStringLiteral("DIVE_CYLINDERS")}), before);
    EXPECT_EQ(msgbox::asked().back().prompt, T(173));
    LogDatabase->execute(QStringLiteral("DROP TRIGGER refuse"));

    Choose(f, QStringLiteral("Aluminum Luxfer 80"));
    f.Cmd_ItemClick(QStringLiteral("Delete"));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM CYLINDER_SOURCES WHERE ID = 1")).toInt(), 0);
    EXPECT_EQ(Cyls(), QStringLiteral("DIVE_CYLINDERS:|1|0|2|0\nDIVE_CYLINDERS:|2|0|0|0\nDIVE_CYLINDERS:|3|2|2|2\n"));
    EXPECT_EQ(Snapshot({QStringLiteral("DIVEDATA")}), dives);
    EXPECT_LT(Row(f, QStringLiteral("Aluminum Luxfer 80")), 0);
}

// With the mouse and keys: after Save the saved entry is still the one shown,
// so Delete removes only what the diver sees; with nothing shown Delete does
// nothing and Save adds what was typed.
TEST_F(Catalogue, SaveAndDeleteActOnlyOnTheEntryShown)
{
    StartCatalogue();
    CylinderFrm f(window.get());
    f.show();
    // The commands name what they do to a cylinder, not to a photo.
    QStringList captions;
    for (const char* key : {"Close", "Add", "Delete", "Save"})
        captions << f.Cmd->item(QString::fromLatin1(key)).caption();
    EXPECT_EQ(captions, QStringList({"&Close", "Add", "Delete", "Save"}));
    // The catalogue opens wide enough for its columns: no heading cut.
    QCoreApplication::processEvents();
    EXPECT_EQ(f.NewGrid->treeWidget()->horizontalScrollBar()->maximum(), 0);
    const auto press = [&f](const char* key) {
        QWidget* button = f.Cmd->widgetFor(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    };
    const auto type = [](QLineEdit* box, const QString& text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    };
    const auto count = [] { return LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM CYLINDER_SOURCES")).toInt(); };
    const int before = count();
    const QString tanks = Cyls();

    // Nothing selected at the start: Delete deletes nothing.
    ASSERT_LT(f.NewGrid->listIndex(), 0);
    press("Delete");
    EXPECT_EQ(count(), before);
    EXPECT_EQ(Cyls(), tanks);

    // Save with nothing shown adds what was typed.
    type(f.Text1[0], QStringLiteral("Steel 10"));
    type(f.Text1[1], QStringLiteral("10"));
    type(f.Text1[2], QStringLiteral("200"));
    QTest::mouseClick(f.UnitOpt[1], Qt::LeftButton);
    type(f.Text1[1], QStringLiteral("10"));
    type(f.Text1[2], QStringLiteral("200"));
    press("Save");
    EXPECT_EQ(count(), before + 1);
    const long long added =
        LogDatabase->scalar(QStringLiteral("SELECT ID FROM CYLINDER_SOURCES WHERE DESCRIPTION = 'Steel 10'")).toLongLong();
    EXPECT_GT(added, 0);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT UNITS FROM CYLINDER_SOURCES WHERE ID = ?"), {added}).toInt(), 0);

    // An entry picked and saved stays shown; Delete then removes that one.
    Choose(f, QStringLiteral("Aluminum Luxfer 80"));
    type(f.Text1[0], QStringLiteral("Luxfer 80"));
    press("Save");
    EXPECT_EQ(f.Text1[0]->text(), QStringLiteral("Luxfer 80"));
    ASSERT_GE(f.NewGrid->listIndex(), 0);
    EXPECT_EQ(f.NewGrid->cellText(f.NewGrid->listIndex(), 1), QStringLiteral("Luxfer 80"));
    EXPECT_EQ(count(), before + 1);
    press("Delete");
    EXPECT_EQ(count(), before);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM CYLINDER_SOURCES WHERE ID = 1")).toInt(), 0);
    EXPECT_EQ(f.CurrentCylID, 0);
    EXPECT_LT(f.NewGrid->listIndex(), 0);
    EXPECT_TRUE(f.Text1[0]->text().isEmpty());

    // A second Delete with nothing shown leaves every other entry and tank.
    const QString now = Cyls();
    press("Delete");
    EXPECT_EQ(count(), before);
    EXPECT_EQ(Cyls(), now);
}

} // namespace

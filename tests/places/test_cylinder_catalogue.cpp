// The cylinder catalogue on a real log: the unit switch by mouse or keys,
// numbers in either locale, placeholders gone however the dialog closes,
// deletes that clear the tanks in one transaction, and number boxes that take
// no word and no number the catalogue can't hold.
#include "common/base/Global_Functions_Units.h"
#include "places/CylinderFrm.h"
#include "platform/commandbar/GridList.h"
#include "platform/commandbar/ToolBar.h"
#include "tests/places/PlacesFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <cstdlib>
#include <string>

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
    // A click on one of the command bar's buttons, as the diver gives it.
    static void Press(CylinderFrm& f, const char* key)
    {
        QWidget* button = f.Cmd->widgetFor(QString::fromLatin1(key));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // What the box held replaced by typed keys.
    static void Type(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Backspace);
        QTest::keyClicks(box, text);
    }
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

// A figure the catalogue holds in one unit but not in the other (3e38 cubic
// feet is beyond single precision in litres) keeps its unit: the switch is
// refused in words, by the mouse as by the keys, and the option, the labels
// and both boxes stay as they were; a save then stores what they show.
TEST_F(Catalogue, AUnitSwitchBeyondWhatTheCatalogueHoldsIsRefusedInWords)
{
    enum class How { Mouse, Keys };
    struct Case {
        How how;
        int from; // the option in force
        const char* size;
        const char* pressure;
        int box; // the box named, 0 for a switch that goes through
        const char* sizeShown;
        const char* pressureShown;
    };
    const Case cases[] = {
        {How::Mouse, 0, "3e38", "3000", 1, "3e38", "3000"},
        {How::Keys, 0, "3e38", "3000", 1, "3e38", "3000"},
        {How::Mouse, 1, "15", "3e38", 2, "15", "3e38"},
        {How::Keys, 1, "15", "3e38", 2, "15", "3e38"},
        {How::Mouse, 0, "3e38", "3e38", 1, "3e38", "3e38"}, // the size is named first
        // Converted, exactly the largest single value: that is held, but the
        // figure shown for it rounds past it.
        {How::Mouse, 0, "1.201696046e37", "3000", 1, "1.201696046e37", "3000"},
        // The largest that still converts goes through.
        {How::Mouse, 0, "1e37", "3e38", 0, "2.831684e38", "2.0685e37"},
    };
    const char* hows[] = {"mouse", "keys"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(hows[int(c.how)]) + " from option " + std::to_string(c.from) + ": " + c.size + ", "
                     + c.pressure);
        SetUp();
        StartCatalogue();
        [&] {
            CylinderFrm f(window.get());
            f.show();
            // The keys move among the options of the window the diver is in.
            f.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
            Choose(f, QStringLiteral("Aluminum Luxfer 80"));
            if (c.from == 1)
                f.UnitOpt[1]->setChecked(true);
            ASSERT_TRUE(f.UnitOpt[size_t(c.from)]->isChecked());
            Type(f.Text1[0], QStringLiteral("Big"));
            Type(f.Text1[1], QString::fromLatin1(c.size));
            Type(f.Text1[2], QString::fromLatin1(c.pressure));
            ASSERT_EQ(f.Text1[1]->text().toStdString(), c.size);
            ASSERT_EQ(f.Text1[2]->text().toStdString(), c.pressure);
            const QString labels[2] = {f.Label3[0]->text(), f.Label3[1]->text()};
            const int to = 1 - c.from;

            msgbox::clear();
            if (c.how == How::Mouse) {
                // On the option's round mark, where the diver clicks it.
                QRadioButton* option = f.UnitOpt[size_t(to)];
                QStyleOptionButton style;
                style.initFrom(option);
                const QRect mark = option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &style, option);
                QTest::mouseClick(option, Qt::LeftButton, {}, mark.center());
            } else {
                f.UnitOpt[size_t(c.from)]->setFocus();
                QTest::keyClick(f.UnitOpt[size_t(c.from)], c.from == 0 ? Qt::Key_Right : Qt::Key_Left);
            }
            if (c.box == 0) {
                EXPECT_TRUE(msgbox::asked().isEmpty());
                EXPECT_TRUE(f.UnitOpt[size_t(to)]->isChecked());
                const auto near = [](const QString& shown, const char* expected) {
                    return std::fabs(Global_Functions::ParseNumber(shown) / std::atof(expected) - 1) < 1e-6;
                };
                EXPECT_TRUE(near(f.Text1[1]->text(), c.sizeShown)) << f.Text1[1]->text().toStdString();
                EXPECT_TRUE(near(f.Text1[2]->text(), c.pressureShown)) << f.Text1[2]->text().toStdString();
                return;
            }
            ASSERT_EQ(msgbox::asked().size(), 1);
            const auto& asked = msgbox::asked().front();
            const QString unit[2][2] = {{QStringLiteral("FT\u00B3"), QStringLiteral("PSI")},
                                        {QStringLiteral("L"), QStringLiteral("BAR")}};
            const QString held = QString::fromLatin1(c.box == 1 ? c.size : c.pressure);
            EXPECT_EQ(asked.prompt,
                      T(9205).arg(T(c.box == 1 ? 171 : 610), held, unit[c.from][c.box - 1], unit[to][c.box - 1]));
            EXPECT_EQ(asked.title, T(738));
            EXPECT_EQ(asked.icon(), int(msgbox::Exclamation));
            EXPECT_TRUE(f.UnitOpt[size_t(c.from)]->isChecked());
            EXPECT_FALSE(f.UnitOpt[size_t(to)]->isChecked());
            EXPECT_EQ(f.Label3[0]->text(), labels[0]);
            EXPECT_EQ(f.Label3[1]->text(), labels[1]);
            EXPECT_EQ(f.Text1[1]->text().toStdString(), c.sizeShown);
            EXPECT_EQ(f.Text1[2]->text().toStdString(), c.pressureShown);

            // The save stores what the boxes show, in the pair still in force.
            msgbox::clear();
            Press(f, "Save");
            EXPECT_TRUE(msgbox::asked().isEmpty());
            auto rs = LogDatabase->openRecordset(QStringLiteral("SELECT * FROM CYLINDER_SOURCES WHERE ID = 1"));
            ASSERT_FALSE(rs->eof());
            EXPECT_EQ(rs->value(QStringLiteral("UNITS")).toInt(), c.from == 0 ? 1 : 0);
            EXPECT_FLOAT_EQ(rs->value(QStringLiteral("SIZE")).toFloat(), QString::fromLatin1(c.size).toFloat());
            EXPECT_FLOAT_EQ(rs->value(QStringLiteral("WORKINGPSI")).toFloat(),
                            QString::fromLatin1(c.pressure).toFloat());
        }();
        TearDown();
    }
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
    const auto count = [] { return LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM CYLINDER_SOURCES")).toInt(); };
    const int before = count();
    const QString tanks = Cyls();

    // Nothing selected at the start: Delete deletes nothing.
    ASSERT_LT(f.NewGrid->listIndex(), 0);
    Press(f, "Delete");
    EXPECT_EQ(count(), before);
    EXPECT_EQ(Cyls(), tanks);

    // Save with nothing shown adds what was typed.
    Type(f.Text1[0], QStringLiteral("Steel 10"));
    Type(f.Text1[1], QStringLiteral("10"));
    Type(f.Text1[2], QStringLiteral("200"));
    QTest::mouseClick(f.UnitOpt[1], Qt::LeftButton);
    Type(f.Text1[1], QStringLiteral("10"));
    Type(f.Text1[2], QStringLiteral("200"));
    Press(f, "Save");
    EXPECT_EQ(count(), before + 1);
    const long long added =
        LogDatabase->scalar(QStringLiteral("SELECT ID FROM CYLINDER_SOURCES WHERE DESCRIPTION = 'Steel 10'")).toLongLong();
    EXPECT_GT(added, 0);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT UNITS FROM CYLINDER_SOURCES WHERE ID = ?"), {added}).toInt(), 0);

    // An entry picked and saved stays shown; Delete then removes that one.
    Choose(f, QStringLiteral("Aluminum Luxfer 80"));
    Type(f.Text1[0], QStringLiteral("Luxfer 80"));
    Press(f, "Save");
    EXPECT_EQ(f.Text1[0]->text(), QStringLiteral("Luxfer 80"));
    ASSERT_GE(f.NewGrid->listIndex(), 0);
    EXPECT_EQ(f.NewGrid->cellText(f.NewGrid->listIndex(), 1), QStringLiteral("Luxfer 80"));
    EXPECT_EQ(count(), before + 1);
    Press(f, "Delete");
    EXPECT_EQ(count(), before);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM CYLINDER_SOURCES WHERE ID = 1")).toInt(), 0);
    EXPECT_EQ(f.CurrentCylID, 0);
    EXPECT_LT(f.NewGrid->listIndex(), 0);
    EXPECT_TRUE(f.Text1[0]->text().isEmpty());

    // A second Delete with nothing shown leaves every other entry and tank.
    const QString now = Cyls();
    Press(f, "Delete");
    EXPECT_EQ(count(), before);
    EXPECT_EQ(Cyls(), now);
}

// "big" typed in the size box stored a cylinder of size 0, and a word pasted
// in the pressure box a pressure of 0. Each case enters a text into one number
// box, by keys or by Ctrl+V, over what it held, and stores it by a road the
// diver has: Save over the entry shown, Save after Add, Save with no entry
// shown (the box of the case empty in both), or Save after a switch of the
// unit pair.
TEST_F(Catalogue, AWordInANumberBoxNeverReachesTheCatalogue)
{
    enum class Input { Keys, Paste };
    enum class Road { Shown, Added, NoneShown, Switched };
    struct Case {
        Road road;
        int box;
        Input how;
        const char* entered;
        const char* taken; // what the box holds before the save
        int message; // the save's refusal, 0 for none
        double size; // stored, after a save that went through
        double pressure;
        const char* shown; // what the box shows after that save
    };
    const std::string digits400 = "1" + std::string(399, '0');
    const Case cases[] = {
        // Refused where they are entered: the box keeps its number.
        {Road::Shown, 1, Input::Keys, "big", "77.4", 0, 77.4, 3000, "77.4"},
        {Road::Shown, 2, Input::Paste, "high", "3000", 0, 77.4, 3000, "3000"},
        {Road::Shown, 1, Input::Paste, "12 L", "77.4", 0, 77.4, 3000, "77.4"},
        {Road::Switched, 1, Input::Keys, "big", "77.4", 0, 2191.7, 207, "2191.7"},
        {Road::Switched, 2, Input::Paste, "high", "3000", 0, 2191.7, 207, "207"},
        // Refused into an empty box, which Save then refuses as empty.
        {Road::Added, 1, Input::Keys, "big", "", 745, 0, 0, ""},
        {Road::Added, 2, Input::Paste, "lots", "", 746, 0, 0, ""},
        {Road::NoneShown, 1, Input::Paste, "ten", "", 745, 0, 0, ""},
        // What reads as a number is taken as it always was.
        {Road::Shown, 1, Input::Keys, "2,5", "2,5", 0, 2.5, 3000, "2.5"},
        {Road::Shown, 2, Input::Paste, "1 2", "1 2", 0, 77.4, 12, "12"},
        {Road::Shown, 1, Input::Keys, "12,5abc", "12,5", 0, 12.5, 3000, "12.5"},
        {Road::Added, 1, Input::Keys, "0", "0", 0, 0, 200, "0"},
        {Road::NoneShown, 2, Input::Keys, "-3", "-3", 0, 10, -3, "-3"},
        // No digit is no number, just as an emptied box: the same message.
        {Road::Shown, 1, Input::Keys, "", "", 745, 0, 0, ""},
        {Road::Shown, 1, Input::Keys, "-", "-", 745, 0, 0, ""},
        {Road::Shown, 2, Input::Keys, " ", " ", 746, 0, 0, ""},
        {Road::Added, 2, Input::Keys, ",", ",", 746, 0, 0, ""},
        // A number the catalogue's single-precision columns can't hold
        // failed the save with no reason ("1e40"), or stored infinity
        // ("1e999"): refused whole when pasted; typed, the key that takes it
        // past them is.
        {Road::Shown, 2, Input::Paste, "1e40", "3000", 0, 77.4, 3000, "3000"},
        {Road::Shown, 2, Input::Paste, "1e999", "3000", 0, 77.4, 3000, "3000"},
        {Road::Shown, 1, Input::Paste, "-1e999", "77.4", 0, 77.4, 3000, "77.4"},
        {Road::Shown, 1, Input::Paste, digits400.c_str(), "77.4", 0, 77.4, 3000, "77.4"},
        {Road::Shown, 2, Input::Keys, "1e40", "1e4", 0, 77.4, 1e4, "10000"},
        {Road::Shown, 1, Input::Paste, "3.5e38", "77.4", 0, 77.4, 3000, "77.4"},
        {Road::Shown, 2, Input::Keys, "1e5", "1e5", 0, 77.4, 1e5, "100000"},
    };
    const char* roads[] = {"entry shown", "after Add", "no entry shown", "after a unit switch"};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(roads[int(c.road)]) + ", box " + std::to_string(c.box)
                     + (c.how == Input::Keys ? ", typed '" : ", pasted '") + std::string(c.entered).substr(0, 12)
                     + "'");
        SetUp();
        StartCatalogue();
        // A case that stops early still tears down.
        [&] {
            CylinderFrm f(window.get());
            f.show();
            switch (c.road) {
            case Road::Shown:
            case Road::Switched: Choose(f, QStringLiteral("Aluminum Luxfer 80")); break;
            case Road::Added: Press(f, "Add"); [[fallthrough]];
            case Road::NoneShown:
                // The box of the case is left empty.
                Type(f.Text1[0], QStringLiteral("Steel 10"));
                Type(f.Text1[3 - c.box], QString::fromLatin1(c.box == 1 ? "200" : "10"));
                break;
            }
            QLineEdit* box = f.Text1[size_t(c.box)];
            box->setFocus();
            box->selectAll();
            if (c.how == Input::Keys) {
                QTest::keyClicks(box, QString::fromLatin1(c.entered));
                if (!*c.entered)
                    QTest::keyClick(box, Qt::Key_Backspace);
            } else {
                QGuiApplication::clipboard()->setText(QString::fromLatin1(c.entered));
                QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
            }
            EXPECT_EQ(box->text().toStdString(), c.taken);
            if (c.road == Road::Switched) {
                QTest::mouseClick(f.UnitOpt[1], Qt::LeftButton);
                ASSERT_EQ(f.Label3[1]->text(), QStringLiteral("BAR"));
            }
            const QString before = Snapshot({QStringLiteral("CYLINDER_SOURCES"), QStringLiteral("DIVE_CYLINDERS")});
            const QString typed = box->text();
            msgbox::clear();
            Press(f, "Save");
            if (c.message) {
                ASSERT_EQ(msgbox::asked().size(), 1);
                EXPECT_EQ(msgbox::asked().front().prompt, T(c.message));
                EXPECT_EQ(f.focusWidget(), box);
                EXPECT_EQ(box->text(), typed);
                EXPECT_EQ(Snapshot({QStringLiteral("CYLINDER_SOURCES"), QStringLiteral("DIVE_CYLINDERS")}), before);
            } else {
                EXPECT_TRUE(msgbox::asked().isEmpty());
                const long long id = c.road == Road::Shown || c.road == Road::Switched
                    ? 1
                    : LogDatabase
                          ->scalar(QStringLiteral("SELECT ID FROM CYLINDER_SOURCES WHERE DESCRIPTION = 'Steel 10'"))
                          .toLongLong();
                ASSERT_GT(id, 0);
                auto rs =
                    LogDatabase->openRecordset(QStringLiteral("SELECT * FROM CYLINDER_SOURCES WHERE ID = ?"), {id});
                ASSERT_FALSE(rs->eof());
                EXPECT_NEAR(rs->value(QStringLiteral("SIZE")).toDouble(), c.size, 0.0005);
                EXPECT_NEAR(rs->value(QStringLiteral("WORKINGPSI")).toDouble(), c.pressure, 0.0005);
                // The box and the grid show what the catalogue now holds.
                EXPECT_EQ(f.CurrentCylID, id);
                EXPECT_EQ(box->text().toStdString(), c.shown);
                const int row = f.NewGrid->listIndex();
                ASSERT_GE(row, 0);
                EXPECT_EQ(f.NewGrid->cellText(row, c.box + 1).section(QLatin1Char(' '), 0, 0).toStdString(), c.shown);
            }
        }();
        TearDown();
    }
}

} // namespace

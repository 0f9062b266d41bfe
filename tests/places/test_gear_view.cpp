// The Gear view in the real main window: browsing writes nothing, typed
// weights in either locale and unit system, names the tables lack or hold in
// other case, an empty set list, accessories, the pop-up's Add and Delete,
// and failures that leave the log as it was.
#include "common/base/Global_Functions_Units.h"
#include "places/GearFrm.h"
#include "platform/commandbar/CheckList.h"
#include "tests/places/PlacesFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTest>

namespace {

const QStringList kGearTables = {QStringLiteral("DIVEDATA"),   QStringLiteral("GEARS"),     QStringLiteral("USERINFO"),
                                 QStringLiteral("REGULATORS"), QStringLiteral("SUITS"),     QStringLiteral("ACCESSORY"),
                                 QStringLiteral("ACCESSORYDATA")};

// Picks the entry showing text and then emits activated by hand, because setCurrentIndex alone
// does not emit activated, and activated is the signal a user's pick raises. If no entry matches,
// ASSERT_GE records the failure and returns from Pick only, so the calling test carries on.
void Pick(QComboBox* box, const QString& text)
{
    const int at = box->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    box->setCurrentIndex(at);
    emit box->activated(at);
}

class GearView : public PlacesTest {
protected:
    // Seeds three dives and opens the Gear view, giving back what Show<GearFrm> returns, which
    // callers check against nullptr. nullGear leaves dive 3's GEAR null instead of naming 'Jack's
    // Set'. missingName gives dive 3 the regulator 'Wetsuit 5 mm', a suit's name, instead of
    // 'Diaphragm first stage'.
    GearFrm* StartGear(bool nullGear = false, bool missingName = true)
    {
        StartWith(3, [nullGear, missingName](dao::Database& db) {
            // The owner row (USERTYPE 1) starts with DEFAULTGEAR 'Old', so tests can see it
            // replaced by the set in use.
            Exec(db, QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE, DEFAULTGEAR) VALUES ('Owner', 1, 'Old')"));
            // The doubled quote is SQL's escape for the apostrophe in 'Jack's Set'; the delete
            // case in AddAndDeleteNamesAndAccessories relies on that name.
            Exec(db, QStringLiteral("INSERT INTO GEARS (NAME, REGULATOR, BELTWEIGHT, INTWEIGHT, OTHERWEIGHT) VALUES "
                                    "('Warm Set', 'NONE', 1, 2, 3), ('Jack''s Set', 'NONE', 0, 0, 0)"));
            // Dive 1's regulator is in lower case and its OTHERWEIGHT is null. These test a match
            // made in other case and a box left empty.
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET GEAR = 'Warm Set', REGULATOR = 'piston first stage', "
                                    "SUIT = 'Wetsuit 5 mm', BELTWEIGHT = 10, INTWEIGHT = 4.5, OTHERWEIGHT = NULL "
                                    "WHERE DIVEID = 1"));
            // Dive 2 uses 'NONE' and lower-case 'none', both of which the view is expected to show
            // as "---".
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET GEAR = 'NONE', REGULATOR = 'none', BELTWEIGHT = 8 WHERE DIVEID = 2"));
            // Dive 3's values are bound as parameters, so a null gear can be passed as an empty
            // dao::Variant.
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET GEAR = ?, REGULATOR = ? WHERE DIVEID = 3"),
                 {nullGear ? dao::Variant() : dao::Variant(QStringLiteral("Jack's Set")),
                  missingName ? QStringLiteral("Wetsuit 5 mm") : QStringLiteral("Diaphragm first stage")});
            // Dive 1 gets three accessory links. Only 2 is expected ticked on load; 999 and 0 are
            // links with no accessory to show, and later tests expect them kept.
            Exec(db, QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, GEAR, DIVEID) VALUES (999, 'Warm Set', 1), "
                                    "(2, 'Warm Set', 1), (0, 'Warm Set', 1)"));
        });
        return Show<GearFrm>("Gear");
    }
};

// Each of the four locale and unit pairs calls SetUp for a fresh log and TearDown at its end.
// TEST_F itself does this only once per test.
TEST_F(GearView, BrowsingInEitherLocaleAndUnitSystemWritesNothing)
{
    for (const char* locale : {"en_US", "de_DE"}) {
        for (const char* units : {"Imperial", "Metric"}) {
            SCOPED_TRACE(std::string(locale) + " " + units);
            SetUp();
            QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
            // With false, false, dive 3 names 'Jack's Set' and 'Diaphragm first stage' rather than
            // a missing name. Loading then has nothing it must add, so any write would show in the
            // snapshot.
            StartGear(false, false);
            Key(units);
            // The snapshot is taken after the unit switch, so only the browsing and the Save below
            // are measured.
            const QString before = Snapshot(kGearTables);
            ASSERT_NE(Show<GearFrm>("Gear"), nullptr);
            for (const char* move : {"NextDive", "NextDive", "FirstDive", "LastDive", "FirstDive", "Save"})
                Key(move);
            EXPECT_EQ(Snapshot(kGearTables), before);
            EXPECT_TRUE(msgbox::asked().isEmpty());
            TearDown();
        }
    }
}

TEST_F(GearView, LoadShowsTheDivesGearAndWritesOnlyWhatItLacks)
{
    // nullGear is true and missingName keeps its default, so dive 3 has a null GEAR and a
    // regulator name the REGULATORS table lacks.
    GearFrm* v = StartGear(true);
    ASSERT_NE(v, nullptr);
    Key("Metric");
    EXPECT_EQ(v->Combo1[0]->currentText(), QStringLiteral("Warm Set"));
    EXPECT_EQ(v->Combo1[1]->currentText(), QStringLiteral("Piston first stage"));   // other case
    // 10 lb × 0.4536 = 4.536 kg, which is displayed as 4.5.
    EXPECT_EQ(v->Text1[0]->text(), QStringLiteral("4.5")); // 10 lb, shown to the tenth of a kilogram
    EXPECT_TRUE(v->Text1[2]->text().isEmpty());
    EXPECT_TRUE(v->Text1[0]->isEnabled());
    // Only the accessory with a row is ticked; the orphan link is passed over.
    EXPECT_TRUE(v->AccessoryList->item(QStringLiteral("2")).isPressed());
    EXPECT_FALSE(v->AccessoryLoading);
    // The count is taken before dive 3 is first shown. It should rise by exactly one even after
    // dive 3 is shown a second time.
    const int regulators = LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM REGULATORS")).toInt();
    Key("NextDive");
    EXPECT_EQ(v->Combo1[0]->currentText(), QStringLiteral("---"));
    EXPECT_EQ(v->Combo1[1]->currentText(), QStringLiteral("---"));   // "none"
    EXPECT_FALSE(v->Text1[0]->isEnabled());
    Key("NextDive");
    // Null GEAR becomes "NONE"; a name the table lacks is added once.
    EXPECT_EQ(DiveCol(ids_[2], QStringLiteral("GEAR")).toString(), QStringLiteral("NONE"));
    EXPECT_EQ(v->Combo1[1]->currentText(), QStringLiteral("Wetsuit 5 mm"));
    Key("FirstDive");
    // Returning to dive 3 must not add 'Wetsuit 5 mm' to REGULATORS again.
    Key("LastDive");
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM REGULATORS")).toInt(), regulators + 1);
}

TEST_F(GearView, TypedWeightsStoreInPoundsAndCopyIntoTheSet)
{
    struct Case {
        const char* locale;
        const char* units;
        const char* typed;
        double belt;   // stored pounds
    };
    // These cases cover several inputs. A space inside "1 2" gives 12, and 10 kg in Metric is
    // stored as 22.046 lb. "-3" leaves the stored 10, "7abc" keeps its leading 7, and an emptied
    // box stores 0.
    const Case cases[] = {
        {"en_US", "Imperial", "2.5", 2.5},   {"de_DE", "Imperial", "2,5", 2.5}, {"en_US", "Imperial", "1 2", 12},
        {"de_DE", "Metric", "10", 22.046},   {"en_US", "Imperial", "-3", 10},   {"en_US", "Imperial", "7abc", 7},
        {"en_US", "Imperial", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.units + " " + c.typed);
        SetUp();
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        StartGear();
        Key(c.units);
        GearFrm* v = Show<GearFrm>("Gear");
        ASSERT_NE(v, nullptr);
        // Selecting everything first makes the typed text replace the shown weight.
        v->Text1[0]->selectAll();
        QTest::keyClicks(v->Text1[0], QString::fromLatin1(c.typed));
        // An empty case types nothing, so Backspace clears the selected text instead.
        if (*c.typed == 0)
            QTest::keyClick(v->Text1[0], Qt::Key_Backspace);
        // Leaving the dive is what stores the edited weight, which is checked both in the dive and
        // in its set.
        Key("NextDive");
        EXPECT_NEAR(DiveCol(ids_[0], QStringLiteral("BELTWEIGHT")).toDouble(), c.belt, 0.0005);
        // The untouched box keeps its stored number, metric or not.
        EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("INTWEIGHT")).toDouble(), 4.5);
        // The set row 'Warm Set' is expected to take the dive's values, including the null
        // OTHERWEIGHT and the regulator in the case the list shows it.
        auto set = LogDatabase->openRecordset(QStringLiteral("SELECT * FROM GEARS WHERE NAME = 'Warm Set'"));
        EXPECT_NEAR(set->value(QStringLiteral("BELTWEIGHT")).toDouble(), c.belt, 0.0005);
        EXPECT_EQ(set->value(QStringLiteral("INTWEIGHT")).toDouble(), 4.5);
        EXPECT_TRUE(set->value(QStringLiteral("OTHERWEIGHT")).isNull());
        EXPECT_EQ(set->value(QStringLiteral("REGULATOR")).toString(), QStringLiteral("Piston first stage"));
        EXPECT_EQ(set->value(QStringLiteral("SUIT")).toString(), QStringLiteral("Wetsuit 5 mm"));
        // The set in use replaces 'Old' as the owner's default gear.
        EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT DEFAULTGEAR FROM USERINFO WHERE USERTYPE = 1")).toString(),
                  QStringLiteral("Warm Set"));
        TearDown();
    }
}

TEST_F(GearView, PicksStoreAtOnceAndAnEmptySetListAllowsNoWeights)
{
    GearFrm* v = StartGear();
    ASSERT_NE(v, nullptr);
    // Combo1[5] is the list that writes the SUIT column.
    Pick(v->Combo1[5], QStringLiteral("Drysuit"));
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("SUIT")).toString(), QStringLiteral("Drysuit"));
    // Choosing "---" stores 'NONE'. It disables the suit list but leaves the stored suit as it
    // was.
    Pick(v->Combo1[0], QStringLiteral("---"));
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("GEAR")).toString(), QStringLiteral("NONE"));
    EXPECT_FALSE(v->Combo1[5]->isEnabled());
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("SUIT")).toString(), QStringLiteral("Drysuit"));

    // All sets are removed behind the open view. Moving to the next dive then reloads a list
    // holding "---" alone.
    LogDatabase->execute(QStringLiteral("DELETE FROM GEARS"));
    Key("NextDive");
    ASSERT_EQ(v->Combo1[0]->count(), 1);
    EXPECT_EQ(v->Combo1[0]->currentText(), QStringLiteral("---"));
    EXPECT_FALSE(v->Text1[0]->isEnabled());
    EXPECT_FALSE(v->AccessoryList->isEnabled());
}

TEST_F(GearView, AccessoryTicksKeepLinksOfGoneAccessories)
{
    GearFrm* v = StartGear();
    ASSERT_NE(v, nullptr);
    // Each tick is followed by a hand-emitted itemChecked, the signal the view reacts to.
    v->AccessoryList->item(QStringLiteral("3")).setPressed(true);
    emit v->AccessoryList->itemChecked(QStringLiteral("3"));
    v->AccessoryList->item(QStringLiteral("2")).setPressed(false);
    emit v->AccessoryList->itemChecked(QStringLiteral("2"));
    auto rs = LogDatabase->openRecordset(
        QStringLiteral("SELECT ACCESSORYID, GEAR FROM ACCESSORY WHERE DIVEID = 1 ORDER BY ACCESSORYID"));
    QStringList rows;
    for (; !rs->eof(); rs->moveNext())
        rows << rs->value(0).toString() + QLatin1Char('/') + rs->value(1).toString();
    // The link to 2 is gone and 3 is added with the dive's gear. Links 0 and 999, whose
    // accessories are not shown, stay.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("0/Warm Set"), QStringLiteral("3/Warm Set"),
                                 QStringLiteral("999/Warm Set")}));
}

// A new log without gear sets: the first set added through the right-click
// menu is editable at once, stored with the dive and made the default; a
// weight box selects its text when it takes the focus.
TEST_F(GearView, TheFirstSetOfAnEmptyListIsEditableAndStoredAtOnce)
{
    // The log starts with no gear sets and a default of 'NONE'.
    StartWith(2, [](dao::Database& db) {
        Exec(db, QStringLiteral("DELETE FROM GEARS"));
        Exec(db, QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE, DEFAULTGEAR) VALUES ('Owner', 1, 'NONE')"));
    });
    auto* v = Show<GearFrm>("Gear");
    ASSERT_NE(v, nullptr);
    QComboBox* sets = v->Combo1[0];
    EXPECT_EQ(sets->itemText(0), QStringLiteral("---"));
    EXPECT_FALSE(v->Text1[0]->isEnabled());
    // A right press opens the list's menu as a user would. The pop-up is then closed, and its Add
    // is run through the window's MenuItem_Click.
    QTest::mousePress(sets, Qt::RightButton, {}, sets->rect().center());
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
    // The queued text answers the name prompt that Add raises.
    msgbox::queueInput(QStringLiteral("Warm Set"));
    window->MenuItem_Click(QStringLiteral("PopupMenu_Location_Add"));
    EXPECT_EQ(sets->currentText(), QStringLiteral("Warm Set"));
    EXPECT_TRUE(v->Text1[0]->isEnabled());
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("GEAR")).toString(), QStringLiteral("Warm Set"));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT DEFAULTGEAR FROM USERINFO WHERE USERTYPE = 1")).toString(),
              QStringLiteral("Warm Set"));

    // The weight box's text is selected on focus, so typing replaces it.
    v->Text1[0]->setText(QStringLiteral("12"));
    v->Text1[0]->setCursorPosition(2);
    v->Text1[0]->setFocus();
    // An explicit FocusIn event with a tab reason makes the box see a focus change even when the
    // window has no focus to give it.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(v->Text1[0], &focusIn);
    // Pending events run before the check, so a selection made after the focus handler is in
    // place.
    QApplication::processEvents();
    EXPECT_EQ(v->Text1[0]->selectedText(), QStringLiteral("12"));
    QTest::keyClicks(v->Text1[0], QStringLiteral("8"));
    EXPECT_EQ(v->Text1[0]->text(), QStringLiteral("8"));
    Key("Save");
    // UnitSystem 1 stores the typed 8 as is; otherwise 8 kg is stored as about 17.637 lb.
    EXPECT_NEAR(DiveCol(ids_[0], QStringLiteral("BELTWEIGHT")).toDouble(),
                UnitSystem == 1 ? 8.0 : double(Global_Functions::KgToLb(8.0)), 1e-3);
}

TEST_F(GearView, AddAndDeleteNamesAndAccessories)
{
    GearFrm* v = StartGear();
    ASSERT_NE(v, nullptr);
    // Other case selects the entry and adds nothing.
    v->PopupList = 5;
    msgbox::queueInput(QStringLiteral("DRYSUIT"));
    v->mnuAdd();
    EXPECT_EQ(v->Combo1[5]->currentText(), QStringLiteral("Drysuit"));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM SUITS WHERE NAME = 'Drysuit'")).toInt(), 1);
    // An empty answer and "---" each add nothing and leave the suit selection alone.
    for (const char* nothing : {"", "---"}) {
        msgbox::queueInput(QString::fromLatin1(nothing));
        v->mnuAdd();
    }
    EXPECT_EQ(v->Combo1[5]->currentText(), QStringLiteral("Drysuit"));

    // A new set takes the dive's items and weights and becomes the default.
    v->PopupList = 0;
    msgbox::queueInput(QStringLiteral("Cold Set"));
    v->mnuAdd();
    auto set = LogDatabase->openRecordset(QStringLiteral("SELECT * FROM GEARS WHERE NAME = 'Cold Set'"));
    ASSERT_FALSE(set->eof());
    EXPECT_EQ(set->value(QStringLiteral("SUIT")).toString(), QStringLiteral("Drysuit"));
    // The 10 comes from dive 1's BELTWEIGHT, copied into the new set.
    EXPECT_EQ(set->value(QStringLiteral("BELTWEIGHT")).toDouble(), 10);
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("GEAR")).toString(), QStringLiteral("Cold Set"));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT DEFAULTGEAR FROM USERINFO WHERE USERTYPE = 1")).toString(),
              QStringLiteral("Cold Set"));

    // Accessories are stored in upper case, once.
    v->PopupList = 13;
    msgbox::queueInput(QStringLiteral("Knife"));
    v->mnuAdd();
    msgbox::queueInput(QStringLiteral("Spool"));
    v->mnuAdd();
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM ACCESSORYDATA WHERE ACCESSORY = 'KNIFE'")).toInt(), 1);
    // The row with the highest ID holds the last name added, stored in upper case.
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT ACCESSORY FROM ACCESSORYDATA ORDER BY ID DESC")).toString(),
              QStringLiteral("SPOOL"));

    // Deleting an accessory removes its links from every dive.
    LogDatabase->execute(QStringLiteral("INSERT INTO ACCESSORY (ACCESSORYID, GEAR, DIVEID) VALUES (2, 'x', 2), (2, 'x', 3)"));
    v->AccessoryList->item(QStringLiteral("2")).setSelected(true);
    v->mnuDelete();
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM ACCESSORY WHERE ACCESSORYID = 2")).toInt(), 0);
    EXPECT_FALSE(v->AccessoryList->contains(QStringLiteral("2")));

    // A gear name with a quote: only the current dive loses it; another dive
    // that names it puts it back when shown.
    LogDatabase->execute(QStringLiteral("UPDATE DIVEDATA SET GEAR = 'Jack''s Set' WHERE DIVEID = 2"));
    v->PopupList = 0;
    Pick(v->Combo1[0], QStringLiteral("Jack's Set"));
    v->mnuDelete();
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM GEARS WHERE NAME = 'Jack''s Set'")).toInt(), 0);
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("GEAR")).toString(), QStringLiteral("NONE"));
    EXPECT_EQ(DiveCol(ids_[1], QStringLiteral("GEAR")).toString(), QStringLiteral("Jack's Set"));
    // Showing dive 2 puts the deleted set back into GEARS once.
    Key("NextDive");
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM GEARS WHERE NAME = 'Jack''s Set'")).toInt(), 1);
}

TEST_F(GearView, TheRightColumnsListsShowTheirNamesWhole)
{
    GearFrm* v = StartGear();
    ASSERT_NE(v, nullptr);
    // A large window gives the layout room, so the widths below depend on the layout rather than
    // the screen.
    window->resize(1600, 1000);
    window->show();
    QApplication::processEvents();
    const QString name = QStringLiteral("Neoprene 3 mm five-finger gloves");
    v->Combo1[7]->addItem(name);
    v->Combo1[7]->setCurrentIndex(v->Combo1[7]->count() - 1);
    for (int i = 7; i <= 11; ++i) {
        SCOPED_TRACE(i);
        const QComboBox* box = v->Combo1[size_t(i)];
        // Gloves, hood, mask, snorkel and fins get as much room as the items
        // on the left, less the weights' unit boxes beside those.
        EXPECT_GE(box->width(), v->Combo1[1]->width() - v->Units_Opt[0]->width() - 20);
        EXPECT_GT(box->width(), box->fontMetrics().horizontalAdvance(name) + 30);
    }
}

TEST_F(GearView, FailuresLeaveTheLogAsItWas)
{
    GearFrm* v = StartGear();
    ASSERT_NE(v, nullptr);
    // This trigger makes the default-gear write fail. Since Save writes it last, the earlier
    // writes must be undone too.
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER r1 BEFORE UPDATE OF DEFAULTGEAR ON USERINFO "
                                        "BEGIN SELECT RAISE(ABORT, 'no'); END"));
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER r2 BEFORE DELETE ON SUITS BEGIN SELECT RAISE(ABORT, 'no'); END"));
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER r3 BEFORE DELETE ON ACCESSORY BEGIN SELECT RAISE(ABORT, 'no'); END"));
    const QString before = Snapshot(kGearTables + QStringList{QStringLiteral("SUITS")});

    // Typing into a weight box gives Save something to write.
    QTest::keyClicks(v->Text1[1], QStringLiteral("7"));
    Key("Save");   // the default gear is the last write of the save
    EXPECT_EQ(Snapshot(kGearTables + QStringList{QStringLiteral("SUITS")}), before);
    EXPECT_EQ(msgbox::asked().back().prompt, T(173));

    v->PopupList = 5;
    // The suit delete clears the dive's column before it deletes the name. The name delete is
    // refused, and the snapshot shows the column change undone as well.
    v->mnuDelete();   // the dive's column first, then the name: refused
    EXPECT_EQ(Snapshot(kGearTables + QStringList{QStringLiteral("SUITS")}), before);
    EXPECT_EQ(msgbox::asked().back().prompt, T(289));

    v->PopupList = 13;
    // Trigger r3 refuses deleting links of accessory 2, and ACCESSORYDATA must stay unchanged with
    // them.
    v->AccessoryList->item(QStringLiteral("2")).setSelected(true);
    v->mnuDelete();
    EXPECT_EQ(Snapshot(kGearTables + QStringList{QStringLiteral("SUITS")}), before);
    EXPECT_EQ(msgbox::asked().back().prompt, T(283));
}

} // namespace

// The Location view in the real main window: what a load shows, that browsing
// writes nothing, what typed and picked values store, dive-type links the
// list does not show, the address, and a save that fails half-way.
#include "dive/DiveFrm.h"
#include "logdb/DBUpdate.h"
#include "places/LocationFrm.h"
#include "places/LocationLogic.h"
#include "platform/commandbar/CheckList.h"
#include "printing/PrintFrm.h"
#include "tests/places/PlacesFixture.h"
#include "tests/support/PrintedText.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every table the view reads or writes, so a snapshot of all of them shows any stray write.
const QStringList kTables = {QStringLiteral("DIVEDATA"),  QStringLiteral("LOCATIONS"), QStringLiteral("DIVESITES"),
                             QStringLiteral("DIVETYPES"), QStringLiteral("DIVETYPEDATA"), QStringLiteral("OPERATORS"),
                             QStringLiteral("RESORTS"),   QStringLiteral("DIVEBOATS"), QStringLiteral("GPSS")};

// Replaces a line edit's text the way a user would: selectAll makes the keys overwrite it.
// keyClicks sends nothing for an empty string, so a Backspace then clears the selection to leave
// the box empty.
void Type(QLineEdit* box, const QString& text)
{
    box->selectAll();
    QTest::keyClicks(box, text);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
}

// Picks a combo item by its text. findText gives the first match, so of two same-named entries the
// first is taken. Qt emits activated only for user picks, not for setCurrentIndex, so it is
// emitted here to run the view's pick handling.
void Pick(QComboBox* box, const QString& text)
{
    const int at = box->findText(text);
    ASSERT_GE(at, 0) << text.toStdString();
    box->setCurrentIndex(at);
    emit box->activated(at);
}

class LocationView : public PlacesTest {
protected:
    // Dive 1 holds values a careless save would change; dive 2 holds Nulls.
    void StartPlaces()
    {
        // Dive 1 gets figures such as 72.5 and 30.4, zero and Null temperatures and altitude, an
        // operator whose case differs from its two same-named rows, a resort that no row has, a
        // link to type 999 that no type has, and the second same-named site. Dive 2 points at site
        // 7, which does not exist, and at the second Reef Bay, whose city is Second and whose
        // province is empty.
        StartWith(3, [](dao::Database& db) {
            Exec(db, QStringLiteral("INSERT INTO LOCATIONS (LOCID, LOCATIONNAME, CITY, PROVINCE, COUNTRY) VALUES "
                                    "(1, 'Dahab', 'Dahab', NULL, 'Atlantis'), (2, 'Reef Bay', NULL, NULL, NULL), "
                                    "(3, 'Reef Bay', 'Second', '', 'Spain')"));
            Exec(db, QStringLiteral("INSERT INTO DIVESITES (SITEID, DIVESITE) VALUES (1, 'Blue Hole'), (2, 'Twin'), "
                                    "(3, 'Twin')"));
            Exec(db, QStringLiteral("INSERT INTO OPERATORS (NAME) VALUES ('Sea Star'), ('Sea Star')"));
            Exec(db, QStringLiteral("INSERT INTO RESORTS (NAME) VALUES ('Palm Beach')"));
            Exec(db, QStringLiteral("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (1, 5), (1, 999), (1, 2)"));
            Exec(db, QStringLiteral(
                         "UPDATE DIVEDATA SET AIR = 80, SURFACE = 72.5, MINIMUM = 0, TEMP = 0, VISIBILITY = 30.4, "
                         "ALTITUDE = NULL, SURGE_FT = 3.3, CURRENT = 2, CURRENT_FT = 1.5, SURF = 99, TIDE = NULL, "
                         "OPERATOR = 'sea star', RESORT = 'Ghost Resort', DIVEBOAT = 'NONE', GPS = NULL, "
                         "SITEID = 3, LOCID = 1, HIGHLIGHTS = 'Turtles' WHERE DIVEID = 1"));
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET SITEID = 7, LOCID = 3, CURRENT = 1 WHERE DIVEID = 2"));
        });
    }
    // Fetches the form now shown; tests read it again after moving between dives instead of
    // keeping an earlier pointer.
    LocationFrm* View() { return dynamic_cast<LocationFrm*>(window->visibleForm()); }
};

TEST_F(LocationView, BrowsingInEitherLocaleAndUnitSystemWritesNothing)
{
    struct Case {
        QLocale locale;
        const char* units;
    };
    // Both decimal conventions, point and comma, are tried with both unit systems.
    const Case cases[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "Imperial"},
                          {QLocale(QLocale::English, QLocale::UnitedStates), "Metric"},
                          {QLocale(QLocale::German, QLocale::Germany), "Imperial"},
                          {QLocale(QLocale::German, QLocale::Germany), "Metric"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString() + " " + c.units);
        // SetUp and TearDown in each case give each locale a fresh log.
        SetUp();
        // The default locale is set before the log opens, so the view formats its numbers in that
        // locale.
        QLocale::setDefault(c.locale);
        StartPlaces();
        Key(c.units);
        // The snapshot is taken after the unit switch and before the view opens, so only showing
        // the view, the moves and the final Save are checked.
        const QString before = Snapshot(kTables);
        ASSERT_NE(Show<LocationFrm>("Location"), nullptr);
        // A Save with nothing typed must not round figures through a unit conversion and back:
        // 72.5, 30.4 and the Nulls must survive.
        for (const char* move : {"NextDive", "NextDive", "FirstDive", "LastDive", "FirstDive", "Save"})
            Key(move);
        EXPECT_EQ(Snapshot(kTables), before);
        EXPECT_TRUE(msgbox::asked().isEmpty());
        TearDown();
    }
}

TEST_F(LocationView, LoadShowsStoredValuesAndKeepsWhatListsLack)
{
    StartPlaces();
    Key("Metric");
    LocationFrm* v = Show<LocationFrm>("Location");
    ASSERT_NE(v, nullptr);
    // The shown figure is cut to tenths, not rounded: 80 F is 26.67 C and reads 26.6.
    EXPECT_EQ(v->Text4[2]->text(), QStringLiteral("26.6"));   // 80 F
    EXPECT_EQ(v->Text4[4]->text(), QStringLiteral("0"));      // no value
    EXPECT_EQ(v->Text4[1]->text(), QString());              // Null altitude: no value, no number
    // The current speed shows as stored, 1.5, even in Metric, with KNOTS as its unit.
    EXPECT_EQ(v->Text4[5]->text(), QStringLiteral("1.5"));
    EXPECT_EQ(v->Combo[0]->currentText(), QStringLiteral("Slight"));
    EXPECT_EQ(v->Combo[3]->currentText(), QStringLiteral("---"));    // no such row
    EXPECT_EQ(v->Combo[6]->currentText(), QStringLiteral("Sea Star")); // case differs
    // The two Sea Star rows make one item, so the box holds only --- and Sea Star.
    EXPECT_EQ(v->Combo[6]->count(), 2);                                // listed once
    EXPECT_EQ(v->Combo[5]->currentIndex(), 0);                         // name the table lacks
    // The second of two same-named sites.
    EXPECT_EQ(v->SiteCbo->currentData().toLongLong(), 3);
    EXPECT_EQ(v->CountryCbo->currentText(), QStringLiteral("Atlantis"));
    // The country list offers names that no stored location uses, and loading it must not leave a
    // reference working copy on disk.
    EXPECT_TRUE(v->CountryCbo->findText(QStringLiteral("Côte d'Ivoire")) >= 0);
    EXPECT_FALSE(QFile::exists(DBUpdate::ReferenceWorkingCopyPath()));
    EXPECT_EQ(v->HighlightsTxt->toPlainText(), QStringLiteral("Turtles"));
    EXPECT_EQ(v->Units_Opt[2]->currentText(), QStringLiteral("KNOTS"));
    EXPECT_EQ(v->Units_Opt[0]->currentText(), QStringLiteral("M"));
    // Dive types: Deep and Cavern ticked, the unknown type not listed.
    EXPECT_TRUE(v->DiveTypeList->item(QStringLiteral("2")).isPressed());
    EXPECT_TRUE(v->DiveTypeList->item(QStringLiteral("5")).isPressed());
    EXPECT_FALSE(v->DiveTypeList->contains(QStringLiteral("999")));

    // Dive 2: a site the log lacks and the second same-named location.
    Key("NextDive");
    EXPECT_EQ(v->SiteCbo->currentText(), QStringLiteral("---"));
    EXPECT_EQ(v->LocationCbo->currentData().toLongLong(), 3);
    EXPECT_EQ(v->SiteTxt[0]->text(), QStringLiteral("Second"));
    EXPECT_TRUE(v->SiteTxt[0]->isEnabled());
    EXPECT_EQ(v->Combo[0]->currentText(), QStringLiteral("---"));   // the "NONE" row
}

TEST_F(LocationView, TypedValuesStoreInTheLogsUnits)
{
    // box indexes v->Text4, and column is the DIVEDATA field that box writes. expected is the
    // stored figure in the log's units, feet and Fahrenheit, whichever units are shown.
    struct Case {
        const char* locale;
        const char* units;
        int box;
        const char* typed;
        const char* column;
        double expected;
    };
    // A comma is read as the decimal mark in either locale: 12,5 stores 12.5 in Imperial, and in
    // Metric 12.5 m stores 12.5 × 3.28084 = 41.01 ft. For the air case, 79.9 F is 26.61 C, which
    // reads back as 26.6.
    const Case cases[] = {
        {"en_US", "Imperial", 0, "12,5", "VISIBILITY", 12.5},
        {"en_US", "Metric", 0, "12,5", "VISIBILITY", 41.01},
        {"de_DE", "Metric", 1, "12,5", "ALTITUDE", 41.01},     // over Null
        // 79.88 F would show as 26.5 C again; 79.9 shows as typed.
        {"de_DE", "Metric", 2, "26,6", "AIR", 79.9},
        {"en_US", "Imperial", 3, "-3", "SURFACE", -3},
        {"en_US", "Imperial", 4, "", "MINIMUM", 0},
        {"en_US", "Metric", 4, "", "TEMP", 0},
        {"en_US", "Metric", 5, "1.5", "CURRENT_FT", 1.5},
        {"de_DE", "Imperial", 6, "abc", "SURGE_FT", 3.3},      // letters: refused, kept
        {"en_US", "Imperial", 9, "4", "TIDE_FT", 4},           // over Null
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.units + " " + c.column + " <- " + c.typed);
        SetUp();
        QLocale::setDefault(QLocale(QString::fromLatin1(c.locale)));
        StartPlaces();
        Key(c.units);
        LocationFrm* v = Show<LocationFrm>("Location");
        ASSERT_NE(v, nullptr);
        // Only the box is typed into; the move to dive 2 below is what stores the edit, with no
        // Save key.
        Type(v->Text4[c.box], QString::fromLatin1(c.typed));
        // Taken after typing but before the move, so it checks that storing the dive leaves
        // location rows and type links alone.
        const QString untouched = Snapshot({QStringLiteral("LOCATIONS"), QStringLiteral("DIVETYPES")});
        const dao::Variant air = DiveCol(ids_[0], QStringLiteral("AIR"));
        Key("NextDive");
        // The tolerance lets 41.0105, the exact feet for 12.5 m, match 41.01.
        EXPECT_NEAR(DiveCol(ids_[0], QString::fromLatin1(c.column)).toDouble(), c.expected, 0.005);
        // AIR is compared only when another column is typed, which shows that storing the dive
        // does not rewrite 80 F through Celsius and back.
        if (QString::fromLatin1(c.column) != QLatin1String("AIR")) {
            EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("AIR")), air);
        }
        EXPECT_EQ(Snapshot({QStringLiteral("LOCATIONS"), QStringLiteral("DIVETYPES")}), untouched);
        TearDown();
    }
}

// A temperature typed in Celsius is held as the Fahrenheit figure that reads
// back as typed, and the box reads it back the way every other view does: after
// a save and a move away and back, each box shows what was typed.
TEST_F(LocationView, TemperaturesTypedInCelsiusShowAsTypedAfterASave)
{
    StartPlaces();
    Key("Metric");
    LocationFrm* v = Show<LocationFrm>("Location");
    ASSERT_NE(v, nullptr);
    struct Case {
        QString typed;
        QString shown;
    };
    std::vector<Case> cases;
    // Whole degrees from -5 to 30 must read back with .0 added, and the four tenths figures must
    // read back exactly as typed.
    for (int c = 1; c <= 30; ++c)
        cases.push_back({QString::number(c), QString::number(c) + QStringLiteral(".0")});
    for (int c = -1; c >= -5; --c)
        cases.push_back({QString::number(c), QString::number(c) + QStringLiteral(".0")});
    for (const char* tenths : {"21.3", "0.5", "-0.5", "-17.7"})
        cases.push_back({QString::fromLatin1(tenths), QString::fromLatin1(tenths)});
    // 0 F and below is the log's "no temperature": it shows 0.
    cases.push_back({QStringLiteral("-17.8"), QStringLiteral("0")});
    // Worked through: -17.8 C is -0.04 F and -20 C is -4 F, both at or below 0 F, while -17.7 C is
    // 0.14 F and still reads as typed.
    cases.push_back({QStringLiteral("-20"), QStringLiteral("0")});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // The same figure goes into the air, surface and minimum boxes.
        for (int box : {2, 3, 4})
            Type(v->Text4[box], c.typed);
        // Leaving the dive stores it, and coming back fills the boxes again from the log.
        Key("NextDive");
        Key("PrevDive");
        ASSERT_EQ(CurrentDiveID, ids_[0]);
        v = View();
        ASSERT_NE(v, nullptr);
        for (int box : {2, 3, 4})
            EXPECT_EQ(v->Text4[box]->text().toStdString(), c.shown.toStdString()) << "box " << box;
    }
}

// What the Location view stores in Celsius reads the same in the Dive view's
// water temperature (the minimum) and on the printed page (which leaves out a
// temperature at or below 0 C), and again in the Location view.
TEST_F(LocationView, TemperaturesTypedInCelsiusReadTheSameInEveryView)
{
    StartPlaces();
    Key("Metric");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* air;
        const char* surface;
        const char* minimum;
        const char* water; // the Dive view's box
        QStringList printed; // on the page
        QStringList shown; // the Location view's boxes again
    };
    // In the second and third cases the minimum is below 0 C, so printed holds only air and
    // surface, while water and shown still carry the minimum.
    const Case cases[] = {
        {"12", "19", "24", "24", {"12.0 C", "19.0 C", "24.0 C"}, {"12.0", "19.0", "24.0"}},
        {"6", "7", "-3", "-3", {"6.0 C", "7.0 C"}, {"6.0", "7.0", "-3.0"}},
        {"21.3", "2", "-0.5", "-0.5", {"21.3 C", "2.0 C"}, {"21.3", "2.0", "-0.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        LocationFrm* v = Show<LocationFrm>("Location");
        ASSERT_NE(v, nullptr);
        Type(v->Text4[2], QString::fromLatin1(c.air));
        Type(v->Text4[3], QString::fromLatin1(c.surface));
        Type(v->Text4[4], QString::fromLatin1(c.minimum));
        // The Save stores the three figures before the other views are opened.
        Key("Save");
        DiveFrm* d = Show<DiveFrm>("Dive");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Text3(22)->text().toStdString(), c.water);

        // The normal print goes to a PDF in the temporary folder, and its text is what the checks
        // search.
        const QString page =
            testsupport::printedText(dir.filePath(QStringLiteral("page.pdf")), [] { PrintFrm().PrintNORM(); });
        // Each figure is matched with a leading space so that, for example, 2.0 C cannot match
        // inside 12.0 C.
        for (const QString& t : c.printed)
            EXPECT_TRUE(page.contains(QLatin1Char(' ') + t)) << t.toStdString() << "\n" << page.toStdString();

        // Back in the Location view, the three boxes must show what was typed, now with one
        // decimal.
        v = Show<LocationFrm>("Location");
        ASSERT_NE(v, nullptr);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(v->Text4[2 + i]->text().toStdString(), c.shown[i].toStdString()) << "box " << 2 + i;
    }
}

TEST_F(LocationView, PicksStoreAndMinimumSetsTemp)
{
    StartPlaces();
    LocationFrm* v = Show<LocationFrm>("Location");
    ASSERT_NE(v, nullptr);
    // Each pick stores a code or a name: Slack stores TIDE 5, --- in the current box stores
    // CURRENT 0, and --- in the operator box stores an empty name.
    Pick(v->Combo[4], QStringLiteral("Slack"));
    Pick(v->Combo[0], QStringLiteral("---"));
    Pick(v->Combo[6], QStringLiteral("---"));
    Pick(v->SiteCbo, QStringLiteral("Blue Hole"));
    // No unit key is pressed, and 61 stores as 61 in both MINIMUM and TEMP.
    Type(v->Text4[4], QStringLiteral("61"));
    v->HighlightsTxt->moveCursor(QTextCursor::End);
    QTest::keyClicks(v->HighlightsTxt, QStringLiteral(" and rays"));
    // The highlights edit reaches the loaded dive record as it is typed, before any Save.
    EXPECT_EQ(CurrentDive.HIGHLIGHTS, QStringLiteral("Turtles and rays"));
    Key("Save");
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("TIDE")).toInt(), 5);
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("CURRENT")).toInt(), 0);
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("OPERATOR")).toString(), QString());
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("SITEID")).toInt(), 1);
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("MINIMUM")).toDouble(), 61);
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("TEMP")).toDouble(), 61);
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("HIGHLIGHTS")).toString(), QStringLiteral("Turtles and rays"));
    // Untouched: the resort the list could not show, the surf ID no row has.
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("RESORT")).toString(), QStringLiteral("Ghost Resort"));
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("SURF")).toInt(), 99);
}

TEST_F(LocationView, AddressStoresQuotesAndCountriesThroughParameters)
{
    StartPlaces();
    LocationFrm* v = Show<LocationFrm>("Location");
    ASSERT_NE(v, nullptr);
    // Location 2 has no city, province or country, and the address typed and picked below is
    // written into its row.
    Pick(v->LocationCbo, QStringLiteral("Reef Bay"));   // the first of two
    EXPECT_TRUE(v->SiteTxt[0]->isEnabled());
    // The city and the country both hold an apostrophe, and the country also a non-ASCII letter,
    // so both must arrive intact in the log.
    Type(v->SiteTxt[0], QStringLiteral("L'Escala"));
    Pick(v->CountryCbo, QStringLiteral("Côte d'Ivoire"));
    Key("Save");
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("LOCID")).toInt(), 2);
    auto rs = LogDatabase->openRecordset(QStringLiteral("SELECT * FROM LOCATIONS ORDER BY LOCID"));
    QStringList rows;
    for (; !rs->eof(); rs->moveNext())
        rows << rs->value(QStringLiteral("CITY")).toStringOr(QStringLiteral("<null>")) + QLatin1Char('/') +
                    rs->value(QStringLiteral("COUNTRY")).toStringOr(QStringLiteral("<null>"));
    // Rows 1 and 3 keep their addresses; only the picked location's row changed.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("Dahab/Atlantis"), QStringLiteral("L'Escala/Côte d'Ivoire"),
                                 QStringLiteral("Second/Spain")}));
    EXPECT_TRUE(msgbox::asked().isEmpty());

    // "---" empties and disables the address, stores 0 and leaves the row.
    Pick(v->LocationCbo, QStringLiteral("---"));
    EXPECT_FALSE(v->SiteTxt[0]->isEnabled());
    EXPECT_TRUE(v->SiteTxt[0]->text().isEmpty());
    Key("Save");
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("LOCID")).toInt(), 0);
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT CITY FROM LOCATIONS WHERE LOCID = 2")).toString(),
              QStringLiteral("L'Escala"));
}

TEST_F(LocationView, TicksKeepLinksTheListDoesNotShow)
{
    // Type 40 exists only in DIVETYPEDATA and is still listed. Dive 1 links 5, 999 and 1, and no
    // type 999 exists.
    StartWith(2, [](dao::Database& db) {
        Exec(db, QStringLiteral("INSERT INTO DIVETYPEDATA (ID, TYPEDATA) VALUES (40, 'Muck')"));
        Exec(db, QStringLiteral("INSERT INTO DIVETYPES (DIVEID, TYPEID) VALUES (1, 5), (1, 999), (1, 1)"));
    });
    // Language column 2 shows no Cavern; every other column does.
    EXPECT_TRUE(LocationLogic::displayDiveType(QStringLiteral("CAVERN"), 2).isEmpty());
    // The name is matched in any case, and a name the lookup does not know comes back unchanged.
    EXPECT_EQ(LocationLogic::displayDiveType(QStringLiteral("cavern"), LanguageIndex), T(734));
    EXPECT_EQ(LocationLogic::displayDiveType(QStringLiteral("Night dive"), LanguageIndex), QStringLiteral("Night dive"));

    LocationFrm* v = Show<LocationFrm>("Location");
    ASSERT_NE(v, nullptr);
    ASSERT_TRUE(v->DiveTypeList->contains(QStringLiteral("40")));
    EXPECT_FALSE(v->DiveTypeList->contains(QStringLiteral("999")));
    auto links = [] {
        QList<int> out;
        auto rs = LogDatabase->openRecordset(QStringLiteral("SELECT TYPEID FROM DIVETYPES WHERE DIVEID = 1 ORDER BY TYPEID"));
        for (; !rs->eof(); rs->moveNext())
            out << rs->value(0).toInt();
        return out;
    };
    // setPressed alone changes only the item; the itemChecked signal is what stores the tick.
    v->DiveTypeList->item(QStringLiteral("40")).setPressed(true);
    emit v->DiveTypeList->itemChecked(QStringLiteral("40"));
    // Storing the tick adds 40 and keeps 999, which the list never showed.
    EXPECT_EQ(links(), (QList<int>{1, 5, 40, 999}));
    // The store as a list without Cavern (language column 2) leaves its link.
    LocationLogic::storeDiveTypes(*LogDatabase, 1, {1, 40}, {40});
    EXPECT_EQ(links(), (QList<int>{5, 40, 999}));
    // The move away and back fills the list again from the log, and type 5 is still ticked.
    Key("NextDive");
    Key("PrevDive");
    EXPECT_TRUE(v->DiveTypeList->item(QStringLiteral("5")).isPressed());
    v->DiveTypeList->item(QStringLiteral("40")).setPressed(false);
    emit v->DiveTypeList->itemChecked(QStringLiteral("40"));
    // Unticking 40 removes only that link.
    EXPECT_EQ(links(), (QList<int>{5, 999}));
}

TEST_F(LocationView, AFailingSaveLeavesTheLogAsItWas)
{
    StartPlaces();
    LocationFrm* v = Show<LocationFrm>("Location");
    ASSERT_NE(v, nullptr);
    // With every DIVEDATA update refused, the city typed for location 1 must not reach LOCATIONS
    // either.
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON DIVEDATA "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    const QString before = Snapshot(kTables);
    Type(v->SiteTxt[0], QStringLiteral("Sharm"));
    // Text4[0] writes VISIBILITY, as the typed-values cases show.
    Type(v->Text4[0], QStringLiteral("20"));
    Key("Save");
    EXPECT_EQ(Snapshot(kTables), before);
    ASSERT_FALSE(msgbox::asked().isEmpty());
    EXPECT_EQ(msgbox::asked().back().prompt, T(173));
    LogDatabase->execute(QStringLiteral("DROP TRIGGER refuse"));

    // A tick whose store fails leaves the links and shows them as stored.
    LogDatabase->execute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON DIVETYPES "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The DIVETYPES insert is now refused, so dive 1 keeps its three seeded links (5, 999 and 2)
    // and type 1 is unticked again in the list.
    v->DiveTypeList->item(QStringLiteral("1")).setPressed(true);
    emit v->DiveTypeList->itemChecked(QStringLiteral("1"));
    EXPECT_EQ(LogDatabase->scalar(QStringLiteral("SELECT COUNT(*) FROM DIVETYPES WHERE DIVEID = 1")).toInt(), 3);
    EXPECT_FALSE(v->DiveTypeList->item(QStringLiteral("1")).isPressed());
}

TEST(MapAddress, SearchTextAndAddress)
{
    // Each row gives the texts of the five boxes and the search text expected from them.
    struct Case {
        const char *site, *location, *city, *province, *country, *search;
    };
    // Parts are joined by %2c+, an encoded comma and space, in the order site, location, city,
    // province, country. A --- box is an empty part, and with both site and location at --- the
    // text is empty whatever the city and country are. --- inside a name is dropped, spaces become
    // +, and &, #, % and ü are percent-encoded, ü as its UTF-8 bytes.
    const Case cases[] = {
        {"Blue Hole", "---", "Dahab", "", "Egypt", "Blue+Hole%2c+%2c+Dahab%2c+%2c+Egypt"},
        {"---", "Reef Bay", "", "", "Grenada", "%2c+Reef+Bay%2c+%2c+%2c+Grenada"},
        {"---", "---", "Dahab", "", "Egypt", ""},
        {"Old---Pier", "---", "", "", "", "OldPier%2c+%2c+%2c+%2c+"},
        {"A&B #1 100% Tauchplatz Müll", "---", "", "", "", "A%26B+%231+100%25+Tauchplatz+M%C3%BCll%2c+%2c+%2c+%2c+"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.site);
        EXPECT_EQ(LocationLogic::mapSearchText(QString::fromUtf8(c.site), QString::fromUtf8(c.location),
                                               QString::fromUtf8(c.city), QString::fromUtf8(c.province),
                                               QString::fromUtf8(c.country)),
                  QString::fromUtf8(c.search));
    }
    // With an empty search the address still has every query field, with q left blank.
    EXPECT_EQ(LocationLogic::mapAddress(QStringLiteral("maps.example"), QString()),
              QStringLiteral("http://maps.example/maps?f=q&hl=en&geocode=&time=&date=&ttype=&q=&ie=UTF8&t=m"));
}

TEST_F(LocationView, MapButtonOpensWhatTheBoxesShow)
{
    StartPlaces();
    LocationFrm* v = Show<LocationFrm>("Location");
    ASSERT_NE(v, nullptr);
    Pick(v->SiteCbo, QStringLiteral("Blue Hole"));
    // Dive 1's stored location Dahab fills the location part, and the city typed here is used
    // without being saved, so Dahab appears twice.
    Type(v->SiteTxt[0], QStringLiteral("Dahab"));   // typed, not saved
    Pick(v->CountryCbo, QStringLiteral("Egypt"));
    // Cleared so that started() holds only the program the map button launches.
    sys::clearStarted();
    Key("GoogleMaps");
    ASSERT_EQ(sys::started().size(), 1);
    EXPECT_TRUE(sys::started().front().program.endsWith(
        QStringLiteral("&q=Blue+Hole%2c+Dahab%2c+Dahab%2c+%2c+Egypt&ie=UTF8&t=m")))
        << sys::started().front().program.toStdString();
}

} // namespace

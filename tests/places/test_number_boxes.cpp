// The number boxes of the Location and Gear views, typed in and pasted into,
// then saved by every road the diver has: a word is refused where it is
// typed or pasted and never reaches the log; what reads as a number goes in
// as it always did; after a save a box shows what the log holds.
#include "places/GearFrm.h"
#include "places/LocationFrm.h"
#include "tests/places/PlacesFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QTest>

namespace {

const QStringList kTables = {QStringLiteral("DIVEDATA"), QStringLiteral("GEARS"), QStringLiteral("USERINFO"),
                             QStringLiteral("LOCATIONS"), QStringLiteral("DIVETYPES")};

enum class Input { Keys, Paste };
enum class Road { Leave, Save, Move };

const char* name(Input i)
{
    return i == Input::Keys ? "typed" : "pasted";
}
const char* name(Road r)
{
    return r == Road::Leave ? "leave the view" : r == Road::Save ? "Save" : "next dive";
}

// Puts the text into the box as the diver does: over the box's whole text,
// by keys or by Ctrl+V from the clipboard.
void Enter(QLineEdit* box, Input how, const QString& text)
{
    box->setFocus();
    box->selectAll();
    if (how == Input::Keys) {
        QTest::keyClicks(box, text);
        if (text.isEmpty())
            QTest::keyClick(box, Qt::Key_Backspace);
    } else {
        QGuiApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    }
}

class NumberBoxes : public PlacesTest {
protected:
    // Dive 1 holds a number in every number box of both views but the
    // altitude, which holds none; it wears a set, so its weights can be typed.
    void StartBoxes(const char* units)
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        StartWith(2, [](dao::Database& db) {
            Exec(db, QStringLiteral("INSERT INTO USERINFO (NAME, USERTYPE, DEFAULTGEAR) VALUES ('Owner', 1, 'Old')"));
            Exec(db,
                 QStringLiteral("INSERT INTO GEARS (NAME, BELTWEIGHT, INTWEIGHT, OTHERWEIGHT) VALUES "
                                "('Warm Set', 10, 4.5, 3)"));
            Exec(db,
                 QStringLiteral(
                     "UPDATE DIVEDATA SET AIR = 80, SURFACE = 72.5, MINIMUM = 52, TEMP = 52, VISIBILITY = 30, "
                     "ALTITUDE = NULL, CURRENT_FT = 1.5, SURGE_FT = 3.3, SWELL_FT = 6, SURF_FT = 2, TIDE_FT = 4, "
                     "GEAR = 'Warm Set', BELTWEIGHT = 10, INTWEIGHT = 4.5, OTHERWEIGHT = 3 WHERE DIVEID = 1"));
            // Named, so that showing it writes nothing of its own.
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET GEAR = 'NONE' WHERE DIVEID = 2"));
        });
        Key(units);
    }

    // The view's number boxes, in the order of their columns.
    static std::vector<QLineEdit*> Boxes(QWidget* view)
    {
        if (auto* l = qobject_cast<LocationFrm*>(view))
            return {l->Text4.begin(), l->Text4.end()};
        auto* g = qobject_cast<GearFrm*>(view);
        return {g->Text1.begin(), g->Text1.end()};
    }
    static std::string Texts(QWidget* view)
    {
        QStringList out;
        for (QLineEdit* box : Boxes(view))
            out << box->text();
        return out.join(QLatin1Char('|')).toStdString();
    }

    // Saves by the road and brings the view back on dive 1.
    QWidget* Take(Road road, const char* navKey)
    {
        switch (road) {
        case Road::Leave:
            Click(QStringLiteral("Details"));
            EXPECT_NE(VisibleView(), QString::fromLatin1(navKey));
            Click(QString::fromLatin1(navKey));
            break;
        case Road::Save: Key("Save"); break;
        case Road::Move:
            Key("NextDive");
            Key("PrevDive");
            break;
        }
        EXPECT_EQ(CurrentDiveID, ids_[0]);
        return window->visibleForm();
    }
};

// "cold" in the minimum temperature stored 32 F (0 C) over 52 F and TEMP with
// it; "heavy" as a belt weight stored 0 in the dive and its set.
TEST_F(NumberBoxes, AWordTypedOrPastedNeverReachesTheLog)
{
    const QStringList words = {QStringLiteral("cold"), QStringLiteral("abc"),  QStringLiteral("heavy"),
                               QStringLiteral("x"),    QStringLiteral("none"), QStringLiteral("E"),
                               QStringLiteral("deep"), QStringLiteral("warm"), QStringLiteral("far"),
                               QStringLiteral("lots")};
    for (const char* view : {"Location", "Gear"}) {
        for (const char* units : {"Imperial", "Metric"}) {
            for (Input how : {Input::Keys, Input::Paste}) {
                for (Road road : {Road::Leave, Road::Save, Road::Move}) {
                    SCOPED_TRACE(std::string(view) + ", " + units + ", " + name(how) + ", " + name(road));
                    SetUp();
                    StartBoxes(units);
                    Show<QWidget>(view);
                    QWidget* v = window->visibleForm();
                    ASSERT_NE(v, nullptr);
                    const std::string shown = Texts(v);
                    const std::string before = Snapshot(kTables).toStdString();
                    int k = 0;
                    for (QLineEdit* box : Boxes(v)) {
                        ASSERT_TRUE(box->isEnabled());
                        Enter(box, how, words[k++ % words.size()]);
                    }
                    EXPECT_EQ(Texts(v), shown) << "a box took a word";
                    v = Take(road, view);
                    ASSERT_NE(v, nullptr);
                    EXPECT_EQ(Snapshot(kTables).toStdString(), before);
                    EXPECT_TRUE(msgbox::asked().isEmpty());
                    EXPECT_EQ(Texts(v), shown);
                    TearDown();
                }
            }
        }
    }
}

// What the reader takes as a number goes in as before, key by key, and what
// cannot continue one is refused; after the Save command the box shows what
// the log holds, as the next load would show it.
TEST_F(NumberBoxes, WhatReadsAsANumberIsTakenAndShownAsStored)
{
    struct Case {
        const char* view;
        const char* units;
        int box;
        Input how;
        const char* entered;
        const char* taken; // what the box holds before the save
        const char* column;
        const char* stored; // as SQL reads it back; "<null>" for Null
        const char* shown; // after the save
    };
    const Case cases[] = {
        {"Location", "Imperial", 9, Input::Keys, "1 2", "1 2", "TIDE_FT", "12", "12"},
        {"Location", "Imperial", 8, Input::Keys, "-3", "-3", "SURF_FT", "-3", "-3"},
        {"Location", "Metric", 0, Input::Keys, "12,5abc", "12,5", "VISIBILITY", "41.01", "12.5"},
        {"Location", "Imperial", 5, Input::Keys, "1,2,3", "1,23", "CURRENT_FT", "1.23", "1.23"},
        {"Location", "Imperial", 7, Input::Keys, "1e2", "1e2", "SWELL_FT", "100", "100"},
        {"Location", "Imperial", 2, Input::Paste, "1 2", "1 2", "AIR", "12", "12"},
        {"Location", "Imperial", 1, Input::Paste, "12 kg", "", "ALTITUDE", "<null>", ""},
        // A box left with no digit stores what an emptied one does: no
        // temperature, not 0 C read as 32 F.
        {"Location", "Metric", 4, Input::Keys, "-", "-", "TEMP", "0", "0"},
        {"Location", "Metric", 3, Input::Keys, "", "", "SURFACE", "0", "0"},
        // A negative weight is not stored: the box shows the stored one again.
        {"Gear", "Imperial", 0, Input::Keys, "-3", "-3", "BELTWEIGHT", "10", "10"},
        {"Gear", "Metric", 1, Input::Keys, "2,5", "2,5", "INTWEIGHT", "5.5115", "2.5"},
        {"Gear", "Imperial", 2, Input::Paste, "7 lbs", "3", "OTHERWEIGHT", "3", "3"},
        {"Gear", "Imperial", 2, Input::Keys, "", "", "OTHERWEIGHT", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.units + " " + c.column + " " + name(c.how) + " '" + c.entered + "'");
        SetUp();
        StartBoxes(c.units);
        Show<QWidget>(c.view);
        QWidget* v = window->visibleForm();
        ASSERT_NE(v, nullptr);
        QLineEdit* box = Boxes(v).at(size_t(c.box));
        Enter(box, c.how, QString::fromLatin1(c.entered));
        EXPECT_EQ(box->text().toStdString(), c.taken);
        Key("Save");
        const dao::Variant stored = DiveCol(ids_[0], QString::fromLatin1(c.column));
        if (QLatin1String(c.stored) == QLatin1String("<null>"))
            EXPECT_TRUE(stored.isNull());
        else
            EXPECT_NEAR(stored.toDouble(), QString::fromLatin1(c.stored).toDouble(), 0.0005);
        if (QLatin1String(c.view) == QLatin1String("Gear")) {
            const QString sql =
                QStringLiteral("SELECT %1 FROM GEARS WHERE NAME = 'Warm Set'").arg(QLatin1String(c.column));
            EXPECT_NEAR(LogDatabase->scalar(sql).toDouble(), stored.toDouble(), 0.0005);
        }
        EXPECT_EQ(box->text().toStdString(), c.shown);
        // As the next load shows it, and that load's save writes nothing more.
        const std::string saved = Snapshot(kTables).toStdString();
        Key("NextDive");
        Key("PrevDive");
        EXPECT_EQ(Boxes(window->visibleForm()).at(size_t(c.box))->text().toStdString(), c.shown);
        EXPECT_EQ(Snapshot(kTables).toStdString(), saved);
        EXPECT_TRUE(msgbox::asked().isEmpty());
        TearDown();
    }
}

} // namespace

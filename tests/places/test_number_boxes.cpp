// The number boxes of the Location and Gear views, typed in and pasted into,
// then saved by every road the diver has: a word is refused where it is
// typed or pasted and never reaches the log, and so is a number the log
// can't hold; what reads as a number goes in as it always did; after a save
// a box shows what the log holds.
#include "places/GearFrm.h"
#include "places/LocationFrm.h"
#include "tests/places/PlacesFixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

const QStringList kTables = {QStringLiteral("DIVEDATA"), QStringLiteral("GEARS"), QStringLiteral("USERINFO"),
                             QStringLiteral("LOCATIONS"), QStringLiteral("DIVETYPES")};

enum class Input { Keys, Paste, Drop };
enum class Road { Leave, Save, Move };

const char* name(Input i)
{
    return i == Input::Keys ? "typed" : i == Input::Paste ? "pasted" : "dropped";
}
const char* name(Road r)
{
    return r == Road::Leave ? "leave the view" : r == Road::Save ? "Save" : "next dive";
}

// Puts the text into the box as the diver does: over the box's whole text,
// by keys or by Ctrl+V from the clipboard; or dropped at the box's left end,
// in front of what it holds.
void Enter(QLineEdit* box, Input how, const QString& text)
{
    box->setFocus();
    box->selectAll();
    if (how == Input::Drop) {
        QMimeData data;
        data.setText(text);
        const QPointF at(2, box->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(box, &drop);
    } else if (how == Input::Keys) {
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

// A number the log can't hold as the finite value typed, as typed or once
// the save converts it to the log's units, stored infinity ("1e40" or
// "1e999" in the visibility, a 400-digit current, "-1e999" in the air
// temperature, 2e38 kg of belt weight); the page printed blank in its place.
// Pasted or dropped, it is refused whole: the box keeps what it held and the
// save writes nothing. Typed, the key that takes it past the log is refused
// and the save stores what the box took. What the log holds goes in as before.
TEST_F(NumberBoxes, ANumberTheLogCantHoldIsRefusedWhereItIsEntered)
{
    const QString digits400 = QStringLiteral("1") + QString(399, u'0');
    const QString digits39 = QStringLiteral("1") + QString(38, u'0'); // 1e38
    struct Case {
        const char* view;
        const char* units;
        int box;
        Input how;
        QString entered;
        QString taken; // what the box holds before the save; empty: what it held
        const char* column;
        std::optional<double> stored; // none: the log is left as it was
    };
    const Case cases[] = {
        {"Location", "Imperial", 0, Input::Paste, "1e40", "", "VISIBILITY", {}},
        {"Location", "Imperial", 0, Input::Keys, "1e40", "1e4", "VISIBILITY", 1e4},
        {"Location", "Metric", 8, Input::Paste, "1e999", "", "SURF_FT", {}},
        {"Location", "Imperial", 5, Input::Paste, digits400, "", "CURRENT_FT", {}},
        {"Location", "Imperial", 5, Input::Keys, digits400, digits39, "CURRENT_FT", 1e38},
        {"Location", "Metric", 2, Input::Paste, "-1e999", "", "AIR", {}},
        {"Location", "Imperial", 2, Input::Keys, "-1e999", "-1e9", "AIR", -1e9},
        {"Location", "Imperial", 7, Input::Drop, "1e40", "", "SWELL_FT", {}},
        // The single's edge: 3.4e38 is held, 3.5e38 is not.
        {"Location", "Imperial", 5, Input::Paste, "3.4e38", "3.4e38", "CURRENT_FT", 3.4e38},
        {"Location", "Imperial", 5, Input::Paste, "3.5e38", "", "CURRENT_FT", {}},
        // Finite as typed, beyond the log once in feet or degrees Fahrenheit:
        // 2e38 m is 6.6e38 ft, 2e38 C is 3.6e38 F.
        {"Location", "Metric", 0, Input::Paste, "2e38", "", "VISIBILITY", {}},
        {"Location", "Metric", 0, Input::Keys, "2e38", "2e3", "VISIBILITY", 6561.67},
        {"Location", "Metric", 4, Input::Paste, "2e38", "", "TEMP", {}},
        {"Location", "Imperial", 0, Input::Paste, "2e38", "2e38", "VISIBILITY", 2e38},
        {"Location", "Imperial", 4, Input::Paste, "2e38", "2e38", "TEMP", 2e38},
        // What the log holds goes in as it always did.
        {"Location", "Imperial", 0, Input::Keys, "1e5", "1e5", "VISIBILITY", 1e5},
        {"Location", "Metric", 5, Input::Paste, "2,5", "2,5", "CURRENT_FT", 2.5},
        {"Location", "Imperial", 6, Input::Keys, "1 2", "1 2", "SURGE_FT", 12},
        {"Location", "Metric", 9, Input::Keys, "-3", "-3", "TIDE_FT", -9.84},
        {"Location", "Imperial", 0, Input::Keys, "", "", "VISIBILITY", 0},
        // A weight goes into the dive and its set: neither takes what the log
        // can't hold (2e38 kg is 4.4e38 lb).
        {"Gear", "Imperial", 0, Input::Paste, "1e40", "", "BELTWEIGHT", {}},
        {"Gear", "Imperial", 0, Input::Keys, digits400, digits39, "BELTWEIGHT", 1e38},
        {"Gear", "Metric", 1, Input::Paste, "-1e999", "", "INTWEIGHT", {}},
        {"Gear", "Metric", 0, Input::Paste, "2e38", "", "BELTWEIGHT", {}},
        {"Gear", "Metric", 0, Input::Keys, "2e38", "2e3", "BELTWEIGHT", 4409.2},
        {"Gear", "Imperial", 2, Input::Drop, "1e40", "", "OTHERWEIGHT", {}},
        {"Gear", "Imperial", 0, Input::Paste, "2e38", "2e38", "BELTWEIGHT", 2e38},
        {"Gear", "Imperial", 1, Input::Keys, "1e5", "1e5", "INTWEIGHT", 1e5},
        {"Gear", "Metric", 1, Input::Paste, "1 2", "1 2", "INTWEIGHT", 26.4552},
        {"Gear", "Imperial", 0, Input::Keys, "2,5", "2,5", "BELTWEIGHT", 2.5},
        {"Gear", "Metric", 2, Input::Keys, "-3", "-3", "OTHERWEIGHT", 3},
        {"Gear", "Imperial", 0, Input::Keys, "", "", "BELTWEIGHT", 0},
    };
    // An infinity or NaN anywhere in a row of the tables the views write.
    const QRegularExpression notFinite(QStringLiteral("\\|-?(Inf|NaN)(?=\\||$)"), QRegularExpression::MultilineOption);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + " " + c.units + " " + c.column + " " + name(c.how) + " '"
                     + c.entered.left(12).toStdString() + (c.entered.size() > 12 ? "...'" : "'"));
        SetUp();
        StartBoxes(c.units);
        Show<QWidget>(c.view);
        QWidget* v = window->visibleForm();
        ASSERT_NE(v, nullptr);
        QLineEdit* box = Boxes(v).at(size_t(c.box));
        const QString held = box->text();
        const std::string before = Snapshot(kTables).toStdString();
        Enter(box, c.how, c.entered);
        EXPECT_EQ(box->text().toStdString(), (c.stored ? c.taken : held).toStdString());
        Key("Save");
        const QString after = Snapshot(kTables);
        EXPECT_FALSE(after.contains(notFinite)) << after.toStdString();
        EXPECT_TRUE(msgbox::asked().isEmpty());
        if (!c.stored) {
            EXPECT_EQ(after.toStdString(), before);
            EXPECT_EQ(box->text().toStdString(), held.toStdString());
        } else {
            const double want = *c.stored;
            const double tolerance = std::max(0.0005, std::fabs(want) * 1e-7);
            EXPECT_NEAR(DiveCol(ids_[0], QString::fromLatin1(c.column)).toDouble(), want, tolerance);
            if (QLatin1String(c.view) == QLatin1String("Gear")) {
                const QString sql =
                    QStringLiteral("SELECT %1 FROM GEARS WHERE NAME = 'Warm Set'").arg(QLatin1String(c.column));
                EXPECT_NEAR(LogDatabase->scalar(sql).toDouble(), want, tolerance);
            }
            EXPECT_FALSE(box->text().contains(QLatin1String("inf"), Qt::CaseInsensitive)) << box->text().toStdString();
        }
        TearDown();
    }
}

} // namespace

// Text dragged as a move onto the number boxes of the Location and Gear views
// and of the cylinder catalogue: a text a box refuses is not accepted, the
// box keeps its number, and the box the text came from keeps it, so the save
// stores it there; a text the box takes moves as before.
#include "places/CylinderFrm.h"
#include "places/GearFrm.h"
#include "places/LocationFrm.h"
#include "tests/places/PlacesFixture.h"
#include "tests/support/Drop.h"

#include <QLineEdit>
#include <QPlainTextEdit>

#include <string>

namespace {

using testsupport::boxEnd;
using testsupport::boxStart;
using testsupport::DropOutcome;

const QString kHighlights = QStringLiteral("Drift 1e40 deep wall, 12 sharks");

// A text dragged onto a number box: where it lands, and what the box then
// holds.
struct DropCase {
    int box;
    const char* dropped;
    bool atEnd;
    const char* after; // nullptr: refused
};

class DroppedText : public PlacesTest {
protected:
    void StartPlaces()
    {
        StartWith(2, [](dao::Database& db) {
            Exec(db,
                 QStringLiteral("INSERT INTO GEARS (NAME, BELTWEIGHT, INTWEIGHT, OTHERWEIGHT) VALUES "
                                "('Warm Set', 10, 4.5, 3.5)"));
            Exec(db,
                 QStringLiteral("UPDATE DIVEDATA SET AIR = 80, SURFACE = 72, MINIMUM = 52, TEMP = 52, "
                                "VISIBILITY = 30, ALTITUDE = 200, CURRENT_FT = 3500, SURGE_FT = 3, SWELL_FT = 6, "
                                "SURF_FT = 2, TIDE_FT = 4, GEAR = 'Warm Set', BELTWEIGHT = 10, INTWEIGHT = 4.5, "
                                "OTHERWEIGHT = 3.5, HIGHLIGHTS = ? WHERE DIVEID = 1"),
                 {kHighlights});
            Exec(db, QStringLiteral("UPDATE DIVEDATA SET GEAR = 'NONE' WHERE DIVEID = 2"));
        });
        Key("Imperial");
        window->show();
        QCoreApplication::processEvents();
    }

    // Checks a drop's outcome against whether the box was to take it.
    static void Expect(const DropOutcome& out, bool taken)
    {
        EXPECT_TRUE(out.proposedMove);
        EXPECT_EQ(out.moveOffered, taken);
        EXPECT_EQ(out.accepted, taken);
        EXPECT_EQ(out.action, taken ? Qt::MoveAction : Qt::IgnoreAction);
    }

    static const QStringList kTables;
};

const QStringList DroppedText::kTables = {QStringLiteral("DIVEDATA"), QStringLiteral("GEARS")};

// " 1e40" or "deep" from the highlights onto the current's box (or any number
// box of the view) was refused by the box and yet gone from the highlights,
// and Save stored the highlights without it.
TEST_F(DroppedText, TheLocationViewsBoxesLeaveARefusedTextInTheHighlights)
{
    for (const char* dropped : {" 1e40", "deep"}) {
        for (int b = 0; b < 10; ++b) {
            for (bool atEnd : {false, true}) {
                SCOPED_TRACE(std::string("'") + dropped + "' onto Text4(" + std::to_string(b) + ")"
                             + (atEnd ? " at its end" : " at its start"));
                SetUp();
                StartPlaces();
                auto* view = Show<LocationFrm>("Location");
                ASSERT_NE(view, nullptr);
                QLineEdit* box = view->Text4[size_t(b)];
                ASSERT_TRUE(box->isVisible());
                const QString shown = box->text();
                ASSERT_EQ(view->HighlightsTxt->toPlainText(), kHighlights);
                ASSERT_TRUE(testsupport::selectInSource(view->HighlightsTxt, QString::fromLatin1(dropped)));
                const QString before = Snapshot(kTables);
                Expect(testsupport::dragSelectionOnto(view->HighlightsTxt, box, atEnd ? boxEnd(box) : boxStart(box)),
                       false);
                EXPECT_EQ(box->text(), shown);
                EXPECT_EQ(view->HighlightsTxt->toPlainText(), kHighlights);
                Key("Save");
                EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("HIGHLIGHTS")).toString(), kHighlights);
                EXPECT_EQ(Snapshot(kTables), before);
                EXPECT_TRUE(msgbox::asked().isEmpty());
            }
        }
    }
}

// A number the box takes moves out of the highlights into the box, as a
// drop always did, and Save stores both as they now stand.
TEST_F(DroppedText, ANumberTheLocationViewsBoxTakesMovesThere)
{
    StartPlaces();
    auto* view = Show<LocationFrm>("Location");
    ASSERT_NE(view, nullptr);
    QLineEdit* current = view->Text4[5];
    ASSERT_EQ(current->text(), QStringLiteral("3500"));
    ASSERT_TRUE(testsupport::selectInSource(view->HighlightsTxt, QStringLiteral("12")));
    Expect(testsupport::dragSelectionOnto(view->HighlightsTxt, current, boxStart(current)), true);
    EXPECT_EQ(current->text(), QStringLiteral("123500"));
    EXPECT_EQ(view->HighlightsTxt->toPlainText(), QStringLiteral("Drift 1e40 deep wall,  sharks"));
    Key("Save");
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("HIGHLIGHTS")).toString(),
              QStringLiteral("Drift 1e40 deep wall,  sharks"));
    EXPECT_EQ(DiveCol(ids_[0], QStringLiteral("CURRENT_FT")).toDouble(), 123500);
}

// A drag is judged where it is released, not where it came into the box:
// "-5" that comes into the air temperature's box at its end, where it would
// make no number, is taken where it is released before the figure; one that
// comes in before the figure and is released at its end is refused and stays
// in the highlights. The Gear view's weights alike.
TEST_F(DroppedText, ADragIsTakenOrRefusedWhereItIsReleased)
{
    const struct {
        const char* view;
        bool inAtEnd;
        const char* after; // nullptr: refused
    } cases[] = {
        {"Location", true, "-580"},
        {"Location", false, nullptr},
        {"Gear", true, "-510"},
        {"Gear", false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.view) + (c.inAtEnd ? ", in at the end" : ", in at the start"));
        SetUp();
        StartPlaces();
        QWidget* view = Show<QWidget>(c.view);
        ASSERT_NE(view, nullptr);
        QPlainTextEdit* source = nullptr;
        QLineEdit* box = nullptr;
        QPlainTextEdit notes;
        if (auto* location = qobject_cast<LocationFrm*>(view)) {
            source = location->HighlightsTxt;
            box = location->Text4[2];
            location->HighlightsTxt->setPlainText(QStringLiteral("Thermocline at -5 today"));
        } else {
            box = qobject_cast<GearFrm*>(view)->Text1[0];
            notes.setPlainText(QStringLiteral("Thermocline at -5 today"));
            notes.show();
            source = &notes;
        }
        ASSERT_TRUE(box && box->isVisible());
        const QString shown = box->text();
        const QString text = source->toPlainText();
        ASSERT_TRUE(testsupport::selectInSource(source, QStringLiteral("-5")));
        const QPoint in = c.inAtEnd ? boxEnd(box) : boxStart(box);
        const QPoint out = c.inAtEnd ? boxStart(box) : boxEnd(box);
        const testsupport::DragAlong drag = testsupport::dragSelectionAlong(source, box, {in, out});
        Expect(drag.outcome, c.after != nullptr);
        EXPECT_EQ(box->text().toStdString(), c.after ? c.after : shown.toStdString());
        EXPECT_EQ(source->toPlainText(), c.after ? QStringLiteral("Thermocline at  today") : text);
    }
}

// The Gear view's weights, with words and a second decimal point dragged
// from a notes box: refused, and still in the notes; a number goes in.
TEST_F(DroppedText, TheGearViewsBoxesLeaveARefusedTextWhereItWas)
{
    const DropCase cases[] = {
        {0, "deep", false, nullptr}, {1, " 1e40", true, nullptr}, {2, ".5", true, nullptr},
        {0, "heavy", true, nullptr}, {2, "1e40", false, nullptr}, {0, ".5", true, "10.5"},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.dropped + "' onto Text1(" + std::to_string(c.box) + ")");
        SetUp();
        StartPlaces();
        QWidget* view = Show<QWidget>("Gear");
        auto* gear = qobject_cast<GearFrm*>(view);
        ASSERT_NE(gear, nullptr);
        QLineEdit* box = gear->Text1[size_t(c.box)];
        const QString shown = box->text();
        QPlainTextEdit notes;
        const QString text = QStringLiteral("deep heavy 1e40 .5");
        notes.setPlainText(text);
        notes.show();
        ASSERT_TRUE(testsupport::selectInSource(&notes, QString::fromLatin1(c.dropped)));
        const QString before = Snapshot(kTables);
        Expect(testsupport::dragSelectionOnto(&notes, box, c.atEnd ? boxEnd(box) : boxStart(box)), c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(box->text().toStdString(), c.after);
            EXPECT_FALSE(notes.toPlainText().contains(QString::fromLatin1(c.dropped)));
            continue;
        }
        EXPECT_EQ(box->text(), shown);
        EXPECT_EQ(notes.toPlainText(), text);
        Key("Save");
        EXPECT_EQ(Snapshot(kTables), before);
        EXPECT_TRUE(msgbox::asked().isEmpty());
    }
}

// The catalogue's size and pressure boxes, with a word of the description
// dragged onto them: refused, and the description keeps it.
TEST_F(DroppedText, TheCatalogueKeepsARefusedTextInTheDescription)
{
    const DropCase cases[] = {
        {1, "deep", false, nullptr}, {2, "1e40", true, nullptr}, {2, " 1e40", false, nullptr},
        {1, "Steel", true, nullptr}, {1, "12", true, "7712"},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(std::string("'") + c.dropped + "' onto Text1(" + std::to_string(c.box) + ")");
        SetUp();
        StartPlaces();
        CylinderFrm f(window.get());
        f.show();
        QCoreApplication::processEvents();
        const QString description = QStringLiteral("Steel 12 deep 1e40");
        f.Text1[0]->setText(description);
        f.Text1[1]->setText(QStringLiteral("77"));
        f.Text1[2]->setText(QStringLiteral("3000"));
        QLineEdit* box = f.Text1[size_t(c.box)];
        ASSERT_TRUE(testsupport::selectInSource(f.Text1[0], QString::fromLatin1(c.dropped)));
        const DropOutcome out = testsupport::dragSelectionOnto(f.Text1[0], box, c.atEnd ? boxEnd(box) : boxStart(box));
        Expect(out, c.after != nullptr);
        if (c.after) {
            EXPECT_EQ(box->text().toStdString(), c.after);
            EXPECT_EQ(f.Text1[0]->text(), QStringLiteral("Steel  deep 1e40"));
            continue;
        }
        EXPECT_EQ(f.Text1[0]->text(), description);
        EXPECT_EQ(f.Text1[1]->text(), QStringLiteral("77"));
        EXPECT_EQ(f.Text1[2]->text(), QStringLiteral("3000"));
    }
}

} // namespace

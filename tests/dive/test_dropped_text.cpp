// Text dragged as a move from the notes onto the Dive view's number, date and
// time boxes: a text a box refuses (a word, a second decimal point, more than
// a date or time holds) is not accepted, the box keeps what it showed, and
// the notes keep the text, so the save stores them whole; a text the box
// takes moves as before.
#include "tests/dive/DiveTestSupport.h"
#include "tests/support/Drop.h"

#include <string>

using namespace divetest;
using testsupport::boxEnd;
using testsupport::boxStart;

namespace {

const Columns kManual = {{"MDEPTH", 100}, {"TDEPTH", 0}, {"TEMP", 76}, {"SPSI", 3000},
                         {"EPSI", 500},   {"BTIME", 40}, {"FO2", 32},  {"AVGDEPTH", 40}};

const QString kMemo = QStringLiteral("deep 1e40 wall 1.5 knots, back at 1130 .5");

// A dive by hand with its notes.
Columns manualWithNotes()
{
    Columns values = kManual;
    values.emplace_back(QStringLiteral("MEMO"), dao::Variant(kMemo));
    return values;
}

// The boxes the diver types only numbers in.
const int kNumberBoxes[] = {1,  3,  4,  5,  6,  7,  10, 11, 15, 16, 17, 18, 19,
                            20, 21, 22, 23, 24, 25, 28, 29, 30, 32, 33, 34};

} // namespace

TEST_F(DiveEditorTest, ARefusedDropLeavesTheTextInTheNotes)
{
    const auto ids = StartWith({{0, 0, manualWithNotes()}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->MemoTxt()->toPlainText(), kMemo);
    const Row stored = RowOf(ids[0]);
    msgbox::clear();

    std::vector<std::pair<QLineEdit*, std::string>> boxes;
    for (int i : kNumberBoxes)
        boxes.emplace_back(e->Text3(i), "Text3(" + std::to_string(i) + ")");
    for (int i = 0; i < 3; ++i)
        boxes.emplace_back(e->Masked1(i), "Masked1(" + std::to_string(i) + ")");
    int tried = 0;
    for (const auto& [box, name] : boxes) {
        if (!box->isVisible() || !box->isEnabled() || box->isReadOnly())
            continue;
        ++tried;
        for (const char* dropped : {"deep", " 1e40", "1.5 knots", "1e40 wall"}) {
            for (bool atEnd : {false, true}) {
                SCOPED_TRACE(name + " holding '" + box->text().toStdString() + "', '" + dropped + "' at its "
                             + (atEnd ? "end" : "start"));
                const QString shown = box->displayText();
                ASSERT_TRUE(testsupport::selectInSource(e->MemoTxt(), QString::fromLatin1(dropped)));
                const testsupport::DropOutcome out =
                    testsupport::dragSelectionOnto(e->MemoTxt(), box, atEnd ? boxEnd(box) : boxStart(box));
                EXPECT_TRUE(out.proposedMove);
                EXPECT_FALSE(out.moveOffered);
                EXPECT_FALSE(out.accepted);
                EXPECT_EQ(out.action, Qt::IgnoreAction);
                EXPECT_EQ(box->displayText(), shown);
                EXPECT_EQ(e->MemoTxt()->toPlainText(), kMemo);
            }
        }
    }
    EXPECT_GE(tried, 10);
    EXPECT_TRUE(msgbox::asked().isEmpty());
    e->DIVE_Update_DiveData();
    EXPECT_EQ(Differences(stored, RowOf(ids[0])), QStringList());
    EXPECT_TRUE(msgbox::asked().isEmpty());
}

// A second decimal point is refused as its key is, and so is a number longer
// than the box; a number, or a time the box holds whole, moves out of the
// notes into the box.
TEST_F(DiveEditorTest, ADropTheBoxTakesMovesAsBefore)
{
    struct Case {
        bool masked;
        int box;
        const char* holds;
        const char* dropped;
        bool atEnd;
        const char* after; // nullptr: refused
    };
    const Case cases[] = {
        {false, 3, "100", ".5", true, "100.5"},     {false, 3, "1.5", ".5", true, nullptr},
        {false, 3, "100", "1", false, "1100"},      {false, 3, "100", "1130", false, nullptr},
        {true, 1, "10:00", "1130", false, "11:30"}, {true, 1, "10:00", "1130 .5", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.masked ? "Masked1(" : "Text3(") + std::to_string(c.box) + ") holding '" + c.holds
                     + "', '" + c.dropped + "'");
        SetUp();
        StartWith({{0, 0, manualWithNotes()}});
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        QLineEdit* box = c.masked ? e->Masked1(c.box) : e->Text3(c.box);
        box->setText(QString::fromLatin1(c.holds));
        ASSERT_EQ(box->text().toStdString(), c.holds);
        ASSERT_TRUE(testsupport::selectInSource(e->MemoTxt(), QString::fromLatin1(c.dropped)));
        const testsupport::DropOutcome out =
            testsupport::dragSelectionOnto(e->MemoTxt(), box, c.atEnd ? boxEnd(box) : boxStart(box));
        EXPECT_EQ(out.accepted, c.after != nullptr);
        EXPECT_EQ(out.action, c.after ? Qt::MoveAction : Qt::IgnoreAction);
        EXPECT_EQ(box->text().toStdString(), c.after ? c.after : c.holds);
        EXPECT_EQ(e->MemoTxt()->toPlainText().count(QString::fromLatin1(c.dropped)),
                  kMemo.count(QString::fromLatin1(c.dropped)) - (c.after ? 1 : 0));
    }
}

// The boxes that take words are left to Qt: the model name of a dive by
// hand, dragged out of the notes, moves into its box, and the save keeps it
// there and the notes without it.
TEST_F(DiveEditorTest, AWordDroppedOnTheModelNameMovesThereAndIsSaved)
{
    const QString memo = QStringLiteral("Borrowed a Dravone2 from the shop, 1.5 knots on the wall");
    const auto ids = StartWith({{0, 0, {{QStringLiteral("MEMO"), dao::Variant(memo)}}}});
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->MemoTxt()->toPlainText(), memo);
    QLineEdit* model = e->Text3(9);
    ASSERT_TRUE(model->isVisible() && model->isEnabled() && !model->isReadOnly());
    model->clear();
    msgbox::clear();

    ASSERT_TRUE(testsupport::selectInSource(e->MemoTxt(), QStringLiteral("Dravone2")));
    const testsupport::DropOutcome out = testsupport::dragSelectionOnto(e->MemoTxt(), model, boxStart(model));
    EXPECT_TRUE(out.moveOffered);
    EXPECT_TRUE(out.accepted);
    EXPECT_EQ(out.action, Qt::MoveAction);
    EXPECT_EQ(model->text().toStdString(), "Dravone2");
    const QString rest = QStringLiteral("Borrowed a  from the shop, 1.5 knots on the wall");
    EXPECT_EQ(e->MemoTxt()->toPlainText().toStdString(), rest.toStdString());

    e->DIVE_Update_DiveData();
    EXPECT_TRUE(msgbox::asked().isEmpty()) << Prompts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(Column(ids[0], "MODELID").toStringOr(QStringLiteral("Null")).toStdString(), "6787");
    EXPECT_EQ(Column(ids[0], "MEMO").toStringOr(QStringLiteral("Null")).toStdString(), rest.toStdString());

    // Shown again from the log.
    ShowDive(0);
    e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Text3(9)->text().toStdString(), "DRAVONE 2");
    EXPECT_EQ(e->MemoTxt()->toPlainText().toStdString(), rest.toStdString());
}

// A drag is judged where it is released, not where it came into the box: a
// date or a time that comes into its full box at the end, where there is no
// room, is taken where it is released over the box's first character, and
// moves out of the notes; one that comes in at the start and is released at
// the end is refused and stays in the notes. The save keeps what the view
// shows.
TEST_F(DiveEditorTest, ADateOrTimeIsTakenWhereItIsReleasedNotWhereItCameIn)
{
    struct Case {
        int box;
        const char* dropped;
        bool inAtEnd;
        const char* after; // nullptr: refused
    };
    const Case cases[] = {
        {0, "05/06/2024", true, "05/06/2024"},
        {0, "05/06/2024", false, nullptr},
        {1, "11:30", true, "11:30"},
        {1, "11:30", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("Masked1(") + std::to_string(c.box) + "), in at the " + (c.inAtEnd ? "end" : "start"));
        SetUp();
        const QString memo = QStringLiteral("Second dive on ") + QString::fromLatin1(c.dropped) + QStringLiteral(" at the wreck");
        Columns values = kManual;
        values.emplace_back(QStringLiteral("MEMO"), dao::Variant(memo));
        const auto ids = StartWith({{0, 0, values}});
        DiveFrm* e = OpenEditor(0);
        ASSERT_NE(e, nullptr);
        QLineEdit* box = e->Masked1(c.box);
        const QString shown = box->displayText();
        ASSERT_TRUE(testsupport::selectInSource(e->MemoTxt(), QString::fromLatin1(c.dropped)));
        const QPoint in = c.inAtEnd ? boxEnd(box) : boxStart(box);
        const QPoint out = c.inAtEnd ? boxStart(box) : boxEnd(box);
        const testsupport::DragAlong drag = testsupport::dragSelectionAlong(e->MemoTxt(), box, {in, out});
        EXPECT_EQ(drag.outcome.accepted, c.after != nullptr);
        EXPECT_EQ(drag.outcome.action, c.after ? Qt::MoveAction : Qt::IgnoreAction);
        EXPECT_EQ(box->displayText().toStdString(), c.after ? c.after : shown.toStdString());
        const QString rest = c.after ? QString(memo).remove(QString::fromLatin1(c.dropped)) : memo;
        EXPECT_EQ(e->MemoTxt()->toPlainText(), rest);
        msgbox::clear();
        e->DIVE_Update_DiveData();
        EXPECT_TRUE(msgbox::asked().isEmpty()) << Prompts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(Column(ids[0], "MEMO").toString(), rest);
        if (c.after) {
            EXPECT_EQ(Column(ids[0], c.box == 0 ? "DIVEDATE" : "DIVETIME").toString(),
                      c.box == 0 ? QStringLiteral("2024/05/06") : QStringLiteral("11:30"));
        }
    }
}

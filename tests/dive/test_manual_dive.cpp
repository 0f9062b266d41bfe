// A diver adds a dive by hand, fills every field, moves away and back, and
// finds it as entered.
#include "tests/dive/DiveTestSupport.h"

#include "people/AddDiveOption.h"
#include "tests/support/DownloadScript.h"
#include "tests/support/MaskedTyping.h"

#include <QRadioButton>

using namespace divetest;
using testsupport::typeMasked;

TEST_F(DiveEditorTest, AManualDiveIsFoundAsEntered)
{
    // One dive in the log; with units flag 0 the date box reads month first, so the 07042013 typed
    // below means 4 July 2013.
    StartWith({{0, 0, {}}}, 0, 1);
    DiveFrm* e = OpenEditor(0);
    ASSERT_NE(e, nullptr);
    // The add-dive choice is queued before the click, so the AddDive item finds its question
    // already answered as a dive entered by hand.
    testsupport::queueDiveByHand();
    window->SmartUI1_ItemClick(QStringLiteral("AddDive"));
    // The new dive is pending and not yet saved, yet it already has a positive id that the later
    // row lookups use.
    ASSERT_TRUE(NewDivePending);
    const long long id = PendingDiveID;
    ASSERT_GT(id, 0);
    // The editor is fetched again from the window rather than trusting the pointer taken before
    // the add.
    e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(CurrentDiveID, id);

    typeMasked(e->Masked1(0), "07042013");
    typeMasked(e->Masked1(1), "0830");
    typeMasked(e->Masked1(2), "0145");
    Type(e->Text3(1), "3");
    Type(e->Text3(9), "dravone2");
    Type(e->Text3(10), "123456");
    Type(e->Text3(11), "47");
    Type(e->Text3(3), "88.5");
    Type(e->Text3(22), "77");
    Type(e->Text3(6), "3100");
    Type(e->Text3(7), "700");
    Type(e->Text3(32), "41");
    // Index 11 of the first combo is expected back in the row as FO2 31.
    e->Combo1(0)->setCurrentIndex(11);
    e->Deco_Check()->click();
    e->Viol_Check()->click();
    // Focus goes to the memo first so the key clicks land in it.
    e->MemoTxt()->setFocus();
    QTest::keyClicks(e->MemoTxt(), QStringLiteral("Reef wall, turtles"));

    // Away to the first dive (saved on Yes), and back.
    msgbox::queueAnswer(msgbox::Yes);
    // Leaving the unsaved new dive asks T(231); the queued Yes saves it, which clears
    // NewDivePending.
    window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    EXPECT_FALSE(NewDivePending);
    EXPECT_TRUE(Prompts().contains(T(231)));
    const auto row = RowOf(id);
    // The date is stored year first with slashes, whatever order the box shows it in.
    EXPECT_EQ(row.at("DIVEDATE").toString(), QStringLiteral("2013/07/04"));
    EXPECT_EQ(row.at("DIVETIME").toString(), QStringLiteral("08:30"));
    EXPECT_EQ(row.at("STIME").toString(), QStringLiteral("01:45"));
    EXPECT_EQ(row.at("DIVENO"), dao::Variant(3));
    EXPECT_EQ(row.at("MODELSERNO"), dao::Variant(123456));
    EXPECT_EQ(row.at("BTIME"), dao::Variant(47));
    // The typed 88.5 is stored as a whole 88, while the box still shows 88.5 on return.
    EXPECT_EQ(row.at("MDEPTH"), dao::Variant(88));
    EXPECT_EQ(row.at("TDEPTH"), dao::Variant(8));
    EXPECT_EQ(row.at("TEMP").toDouble(), 77.0);
    EXPECT_EQ(row.at("SPSI").toDouble(), 3100.0);
    EXPECT_EQ(row.at("EPSI").toDouble(), 700.0);
    EXPECT_EQ(row.at("FO2"), dao::Variant(31));
    EXPECT_EQ(row.at("DECOMDIVE"), dao::Variant(1));
    EXPECT_EQ(row.at("VIOLATION"), dao::Variant(1));
    EXPECT_EQ(row.at("AVGDEPTH").toDouble(), 41.0);
    EXPECT_EQ(row.at("MEMO").toString(), QStringLiteral("Reef wall, turtles"));
    // The typed model name resolves to MODELID 6787 in the stored row.
    EXPECT_EQ(row.at("MODELID"), dao::Variant(6787));

    // Back on it: every box as entered.
    window->SmartUI1_ItemClick(QStringLiteral("LastDive"));
    // Fetched again after the move, as before.
    e = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(CurrentDiveID, id);
    // The date comes back in the month-first display form.
    EXPECT_EQ(e->Masked1(0)->text(), QStringLiteral("07/04/2013"));
    EXPECT_EQ(e->Masked1(1)->text(), QStringLiteral("08:30"));
    EXPECT_EQ(e->Masked1(2)->text(), QStringLiteral("01:45"));
    EXPECT_EQ(e->Text3(1)->text(), QStringLiteral("3"));
    // The model name is shown in its stored form, upper case and spaced, not as it was typed.
    EXPECT_EQ(e->Text3(9)->text(), QStringLiteral("DRAVONE 2"));
    EXPECT_EQ(e->Text3(10)->text(), QStringLiteral("123456"));
    EXPECT_EQ(e->Text3(11)->text(), QStringLiteral("47"));
    EXPECT_EQ(e->Text3(3)->text(), QStringLiteral("88.5"));
    EXPECT_EQ(e->Text3(22)->text(), QStringLiteral("77"));
    EXPECT_EQ(e->Text3(6)->text(), QStringLiteral("3100"));
    EXPECT_EQ(e->Text3(7)->text(), QStringLiteral("700"));
    EXPECT_EQ(e->Combo1(0)->currentIndex(), 11);
    EXPECT_TRUE(e->Deco_Check()->isChecked());
    EXPECT_TRUE(e->Viol_Check()->isChecked());
    EXPECT_EQ(e->MemoTxt()->toPlainText(), QStringLiteral("Reef wall, turtles"));
    // State 0: a stored dive that has just been shown counts as unchanged.
    EXPECT_EQ(DiveFormState, 0);

    // The stored dive edited by typing alone: the keys mark it edited, and
    // moving away asks and saves.
    Type(e->Text3(11), "52");
    // Typing alone into a stored dive's box moves the state to 2, the edited state that the move
    // away checks.
    EXPECT_EQ(DiveFormState, 2);
    e->MemoTxt()->setFocus();
    // Ctrl+End puts the cursor after the existing memo, so the new words are appended to give the
    // joined memo checked below.
    QTest::keyClick(e->MemoTxt(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(e->MemoTxt(), QStringLiteral(", a ray"));
    // Clearing the recorded prompts makes the T(231) check below about this move only.
    msgbox::clear();
    msgbox::queueAnswer(msgbox::Yes);
    window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    EXPECT_TRUE(Prompts().contains(T(231)));
    EXPECT_EQ(Column(id, "BTIME"), dao::Variant(52));
    EXPECT_EQ(Column(id, "MEMO").toString(), QStringLiteral("Reef wall, turtles, a ray"));
}

// The saves of the views and the merge of another log, ended by SIGKILL at a
// random moment: the dive, person or place saved is all old or all new.
#include "tests/crash/CrashFixture.h"

#include "dive/DiveFrm.h"
#include "import/ImportDataFrm.h"
#include "people/PeopleData.h"
#include "places/LocationLogic.h"

#include <QLineEdit>
#include <QTest>

using crash::Ended;
using crash::LogShot;

TEST_F(LogWriteTest, TheBuddiesOfADiveAndTheCards)
{
    // Fills the pristine log with 20 dives before any people are added; each killed run then
    // starts from this log.
    MakeFilledLog(pristine_, 20);
    std::vector<long long> people;
    {
        auto db = dao::Database::open(pristine_);
        for (int i = 0; i < 12; ++i)
            people.push_back(PeopleData::addPerson(*db, QStringLiteral("Buddy %1").arg(i), 4));
        // The owner's id is dereferenced without a check, so the filled log must already hold an
        // owner.
        const long long owner = *PeopleData::ownerId(*db);
        for (int i = 0; i < 6; ++i)
            PeopleData::addCard(*db, owner, QStringLiteral("2001/01/0%1").arg(i + 1));
        db->close();
    }
    Settle();
    KillOnLog(
        [&] {
            // MAX(DIVEID) picks the newest dive as the one whose buddy links are saved.
            const long long dive = LogDatabase->scalar(QStringLiteral("Select MAX(DIVEID) from DIVEDATA")).toLongLong();
            // Links all twelve people to the dive, then rewrites every card of the owner, so a
            // kill may land in either write.
            PeopleData::saveLinks(*LogDatabase, PeopleData::roleOf(4), dive,
                                  QList<long long>(people.begin(), people.end()));
            QList<PeopleData::Card> cards =
                PeopleData::cardsOf(*LogDatabase, *PeopleData::ownerId(*LogDatabase));
            for (int i = 0; i < cards.size(); ++i) {
                cards[i].level = QStringLiteral("Level %1").arg(i);
                cards[i].agency = QStringLiteral("Agency");
            }
            PeopleData::writeCards(*LogDatabase, cards);
        },
        false);
}

TEST_F(LogWriteTest, TheDiveTypesOfADive)
{
    MakeFilledLog(pristine_, 20);
    Settle();
    KillOnLog(
        [&] {
            const long long dive = LogDatabase->scalar(QStringLiteral("Select MIN(DIVEID) from DIVEDATA")).toLongLong();
            std::vector<long long> listed, ticked;
            // Lists ids 1 to 16 and ticks the eight even ones: 2, 4, ..., 16.
            for (long long id = 1; id <= 16; ++id) {
                listed.push_back(id);
                if (id % 2 == 0)
                    ticked.push_back(id);
            }
            LocationLogic::storeDiveTypes(*LogDatabase, dive, listed, ticked);
        },
        true);
}

TEST_F(LogWriteTest, MergingAnotherLog)
{
    MakeFilledLog(pristine_, 20);
    Settle();
    // The other log's dives fall among the log's own: every number may move.
    const QString other = dir_->file(QStringLiteral("other.kbk"));
    MakeFilledLog(other, 8);
    {
        auto db = dao::Database::open(other);
        // Dates each dive 2008/06/DD with DD = DIVEID * 3 kept to its last two digits: DIVEID 1
        // gives '0' || '3' = '03', and DIVEID 8 gives '024', cut to '24'.
        db->execute(QStringLiteral("UPDATE DIVEDATA SET MODELID = 6865, DATATYPE = 1, DIVEDATE = "
                                   "'2008/06/' || substr('0' || (DIVEID * 3), -2) , DIVETIME = '17:45'"));
        db->close();
    }
    KillOnLog(
        [&] {
            // The file is queued before the dialog exists, because building the dialog is the
            // whole write.
            dialogs::queueFile(other);
            ImportDataFrm frm;
        },
        false);
}

TEST_F(WindowWriteTest, TheDiveEditorsSave)
{
    MakeFilledLog(pristine_, 20);
    Settle();
    LogShot before, after;
    bool haveBefore = false;
    DiveFrm* editor = nullptr;
    KillInWindow(
        [&] {
            window->show();
            Click(QStringLiteral("Dive"));
            // qobject_cast yields null for any other form, and the assertion ends the lambda
            // before the null editor is used.
            editor = qobject_cast<DiveFrm*>(window->viewForm(View::Dive));
            ASSERT_NE(editor, nullptr);
            for (auto [box, text] : {std::pair{1, "7"}, std::pair{22, "25"}}) {
                QLineEdit* line = editor->Text3(box);
                line->setFocus();
                line->selectAll();
                QTest::keyClick(line, Qt::Key_Delete);
                QTest::keyClicks(line, QString::fromLatin1(text));
            }
            // Without a detected change, the save could write nothing, and the after snapshot
            // would then fail its check.
            ASSERT_TRUE(editor->Dive_IsAnyChange());
            msgbox::clear();
            // Showing the dive may mend what it shows: the log as the view
            // left it is the one before the save.
            if (!haveBefore) {
                before = crash::Shoot(log_);
                haveBefore = true;
            }
        },
        [&] { editor->DIVE_Update_DiveData(); },
        [&] {
            after = crash::Shoot(log_);
            ASSERT_FALSE(after == before) << "the save wrote nothing";
        },
        [&](Ended ended) {
            const LogShot now = crash::Shoot(log_);
            // A completed run must match the after state exactly, while a killed run may match
            // either state.
            if (ended == Ended::Completed) {
                EXPECT_TRUE(now == after);
            }
            crash::ExpectBeforeOrAfter(now, before, after, true);
        });
}

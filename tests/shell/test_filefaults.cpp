// The log's file and disk failing under the running program: the log
// deleted or renamed over while open, another program removing dives, a
// full disk, a table another tool dropped. Each is said in a text of its own,
// never an empty box, and what the window shows then matches the file.
#include "tests/shell/ShellFixture.h"

#include "dive/DivesListingFrm.h"
#include "import/DL7Import.h"
#include "platform/commandbar/GridList.h"
#include "tests/support/FileDigest.h"
#include "tests/support/OtherProgramsLock.h"
#include "tests/support/ScreenCheck.h"

#include <cerrno>
#include <sched.h>
#include <sqlite3.h>
#include <sys/mount.h>

using testsupport::fileDigest;

namespace {

// A small disk of its own over a folder, seen by this test's thread only
// (a mount namespace of its own), gone again at the end.
class SmallDisk {
public:
    SmallDisk(const QString& folder, int kilobytes) : folder_(QFile::encodeName(folder))
    {
        if (::unshare(CLONE_NEWNS) != 0) {
            why_ = "no mount namespace of its own (" + QByteArray(strerror(errno))
                   + "): a small disk needs one, which only root gets; run this test"
                     " program as root, or under `unshare -rm` where user namespaces"
                     " are allowed";
            return;
        }
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder_.constData(), "tmpfs", 0,
                       QByteArray("size=" + QByteArray::number(kilobytes) + "k").constData())
                   != 0) {
            why_ = "no tmpfs: " + QByteArray(strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk()
    {
        if (mounted_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    const char* why() const { return why_.constData(); }

    // Takes every byte left on the disk.
    void fill() const
    {
        QFile filler(QFile::decodeName(folder_) + QStringLiteral("/filler"));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        // The last, partly written, block.
        for (int i = 0; i < 4096 && filler.write("x", 1) == 1 && filler.flush(); ++i) {
        }
    }

private:
    QByteArray folder_;
    QByteArray why_;
    bool mounted_ = false;
};

// The boxes shown, one a line, for a failure's message.
std::string Said()
{
    QStringList out;
    for (const auto& a : msgbox::asked())
        out << a.prompt;
    return out.join(QLatin1Char('\n')).toStdString();
}

QByteArray OneDiveDL7()
{
    const QStringList lines = {
        "FSH|^~<>{}|KCI101^^|ZXU|20040512093015|",
        "ZRH|^~<>{}|XY123|4711|MSWG|ThM|C|bar|L||",
        "ZAR{Keelbook 1.0}",
        "ZDH|1|7|I|Q30S|200405120930|22||",
        "ZDP{",
        "|0.00|0|2.32|||||||||",
        "|0.50|10.0||1.40||||22||200|",
        "|1.00|20.5|||T|T|3.0|21||190|",
        "|1.50|5.0||||||||150|",
        "ZDP}",
        "ZDT|1|7|20.5|200405120940|21||",
    };
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

} // namespace

TEST_F(ShellTest, ALogDeletedOrRenamedOverWhileOpenIsSaidAndClosedAndNothingIsWrittenToIt)
{
    struct Case {
        const char* what;
        bool renamedOver;
    };
    for (const Case& c : {Case {"deleted", false}, Case {"renamed over", true}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        StartWithLog(5);
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        Click(QStringLiteral("Dive"));
        window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
        ASSERT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        msgbox::clear();

        QByteArray other;
        if (c.renamedOver) {
            const QString copy = LogFile(QStringLiteral("Other.kbk"));
            MakeLog(copy, 2);
            other = fileDigest(copy);
            ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
        } else {
            ASSERT_TRUE(QFile::remove(path));
        }

        // The next command finds out before it works on the log.
        window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
        EXPECT_EQ(Prompts(), QStringList({T(9425)})) << Said();
        EXPECT_FALSE(LogOpen);
        EXPECT_FALSE(LogDatabase);
        EXPECT_EQ(VisibleView(), QString());
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).value(), QString());

        // Without a log nothing more is asked, and nothing is written.
        msgbox::clear();
        Click(QStringLiteral("Dive"));
        window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
        window->SmartUI1_ItemClick(QStringLiteral("Save"));
        EXPECT_EQ(Prompts(), QStringList()) << Said();
        if (c.renamedOver)
            EXPECT_EQ(fileDigest(path), other);
        else
            EXPECT_FALSE(QFile::exists(path));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));

        // Open Log opens what the file holds now.
        if (c.renamedOver) {
            dialogs::queueFile(path);
            window->SmartUI1_ItemClick(QStringLiteral("OpenLog"));
            EXPECT_TRUE(LogOpen);
            ASSERT_TRUE(DiveListRs);
            EXPECT_EQ(DiveListRs->recordCount(), 2);
        }
    }
}

TEST_F(ShellTest, AnImportIntoALogRenamedOverSaysSoOnceAndWritesNothing)
{
    StartWithLog(3);
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    const QString copy = LogFile(QStringLiteral("Other.kbk"));
    MakeLog(copy, 2);
    const QByteArray other = fileDigest(copy);
    msgbox::clear();
    // Renamed while the import dialog was open: the import meets it first.
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
    msgbox::queueInput(QStringLiteral("XY"));
    msgbox::queueInput(QStringLiteral("Maker"));
    DL7Import import(*LogDatabase);
    EXPECT_EQ(import.run(OneDiveDL7()), DL7Import::Outcome::Failed);
    EXPECT_TRUE(import.faultSaid());
    QStringList boxes;
    for (const auto& a : msgbox::asked())
        if (!a.input)
            boxes << a.prompt;
    EXPECT_EQ(boxes, QStringList({T(9425)}));

    // The window then closes the log without saying it again.
    msgbox::clear();
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    EXPECT_EQ(Prompts(), QStringList()) << Said();
    EXPECT_FALSE(LogOpen);
    EXPECT_EQ(fileDigest(path), other);
}

TEST_F(ShellTest, DivesAnotherProgramRemovedAreSaidAndTheListIsReadAgainFromTheFile)
{
    const auto ids = StartWithLog(5);
    Click(QStringLiteral("Dive"));
    window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    ASSERT_EQ(CurrentDiveID, ids[0]);
    msgbox::clear();
    {
        // Another Keelbook deletes the second and third dives.
        auto other = dao::Database::open(LogFile(QStringLiteral("Diver.kbk")));
        other->execute(QStringLiteral("Delete from DIVEDATA where DIVEID in (?, ?)"), {ids[1], ids[2]});
    }
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    EXPECT_EQ(Prompts(), QStringList({T(9427)})) << Said();
    ASSERT_TRUE(DiveListRs);
    EXPECT_EQ(DiveListRs->recordCount(), 3);
    EXPECT_EQ(CurrentDiveID, ids[0]);
    EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));

    // The next moves go through the dives the file holds.
    msgbox::clear();
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    EXPECT_EQ(CurrentDiveID, ids[3]);
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    EXPECT_EQ(CurrentDiveID, ids[4]);
    EXPECT_EQ(Prompts(), QStringList()) << Said();
}

TEST_F(ShellTest, AFullDiskAtStartIsSaidAndTheLogIsLeftAsItWas)
{
    const QString logs = paths::logsFolder();
    QDir().mkpath(logs);
    SmallDisk disk(logs, 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why();
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    MakeLog(path, 3);
    {
        // A log whose start-up writes: its numbers are out of order.
        auto db = dao::Database::open(path);
        db->execute(QStringLiteral("UPDATE DIVEDATA SET LIFETIMEDIVENO = 10 - LIFETIMEDIVENO"));
    }
    disk.fill();
    SetReg(QStringLiteral("LastDiveLog"), path);
    const QByteArray before = fileDigest(path);
    msgbox::queueAnswer(msgbox::OK);
    msgbox::queueAnswer(msgbox::No);
    msgbox::queueAnswer(msgbox::No);
    EXPECT_FALSE(Start());
    EXPECT_EQ(Prompts(), QStringList({T(9426), T(9126), T(230)})) << Said();
    EXPECT_EQ(fileDigest(path), before);
}

TEST_F(ShellTest, ATableAnotherToolDroppedIsMadeAgainOrTheLogIsRefused)
{
    // No step makes the samples again: the log is refused, untouched.
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    MakeLog(path, 3);
    {
        auto db = dao::Database::open(path);
        db->execute(QStringLiteral("DROP TABLE DIVEDETAILS"));
    }
    SetReg(QStringLiteral("LastDiveLog"), path);
    const QByteArray before = fileDigest(path);
    msgbox::queueAnswer(msgbox::OK);
    msgbox::queueAnswer(msgbox::No);
    msgbox::queueAnswer(msgbox::No);
    EXPECT_FALSE(Start());
    EXPECT_EQ(Prompts(), QStringList({T(9428).arg(QStringLiteral("DIVEDETAILS")), T(9126), T(230)})) << Said();
    EXPECT_EQ(fileDigest(path), before);

    // A table an upgrade step makes is made again, and the log opens.
    SetUp();
    MakeLog(LogFile(QStringLiteral("Diver.kbk")), 3);
    {
        auto db = dao::Database::open(LogFile(QStringLiteral("Diver.kbk")));
        db->execute(QStringLiteral("DROP TABLE DIVE_CYLINDERS"));
    }
    SetReg(QStringLiteral("LastDiveLog"), LogFile(QStringLiteral("Diver.kbk")));
    EXPECT_TRUE(Start());
    EXPECT_EQ(Prompts(), QStringList()) << Said();
    EXPECT_TRUE(LogOpen);
    EXPECT_TRUE(LogDatabase->tableExists(QStringLiteral("DIVE_CYLINDERS")));
}

TEST_F(ShellTest, ALogLockedOrUnreadableAtStartIsSaidSoAndLeftAsItWas)
{
    struct Case {
        const char* what;
        bool locked;
        int said;
    };
    for (const Case& c : {Case {"locked by another program", true, 9124},
                          Case {"unreadable: a folder stands where its journal goes", false, 9500}}) {
        SCOPED_TRACE(c.what);
        SetUp();
        const QString path = LogFile(QStringLiteral("Diver.kbk"));
        MakeLog(path, 3);
        SetReg(QStringLiteral("LastDiveLog"), path);
        const QByteArray before = fileDigest(path);
        std::unique_ptr<testsupport::OtherProgramsLock> lock;
        if (c.locked) {
            lock = std::make_unique<testsupport::OtherProgramsLock>(path);
            ASSERT_TRUE(lock->held());
        } else {
            // The engine reads the journal beside the log before the log
            // itself, and the system fails a read of a folder as a file.
            ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("-journal")));
        }
        msgbox::queueAnswer(msgbox::OK);
        msgbox::queueAnswer(msgbox::No);
        msgbox::queueAnswer(msgbox::No);
        EXPECT_FALSE(Start());
        EXPECT_EQ(Prompts(), QStringList({T(c.said), T(9126), T(230)})) << Said();
        lock.reset();
        QDir().rmdir(path + QStringLiteral("-journal"));
        EXPECT_EQ(fileDigest(path), before);
    }
}

TEST_F(ShellTest, ATableDroppedWhileOpenIsSaidWhereItIsMetAndTheLogIsClosed)
{
    // Downloaded dives, with profiles to show.
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    const auto ids = MakeLog(path, 5);
    {
        auto db = dao::Database::open(path);
        db->execute(QStringLiteral("UPDATE DIVEDATA SET MODELID = 6865, MODELSERNO = 1, DATATYPE = 1, MDEPTH = 60"));
        for (long long id : ids)
            testsupport::addSamples(*db, id, {0, 20, 40, 60});
        db->execute(QStringLiteral("UPDATE DIVEDETAILS SET DEPTH = BTIME"));
    }
    SetReg(QStringLiteral("LastDiveLog"), path);
    ASSERT_TRUE(Start());
    window->resize(1280, 900);
    window->show();
    Click(QStringLiteral("Dive"));
    window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    msgbox::clear();
    // As `sqlite3 Diver.kbk 'drop table DIVEDETAILS'` does.
    {
        auto other = dao::Database::open(path);
        other->execute(QStringLiteral("DROP TABLE DIVEDETAILS"));
    }

    // The table is said by its name once, where a step meets it, and the log
    // is closed with its views: nothing more is read from it or written.
    // (Showing the next dive stores its per-tank values, as it always does.)
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    Click(QStringLiteral("Details"));
    ASSERT_EQ(Prompts(), QStringList({T(9501).arg(QStringLiteral("DIVEDETAILS"))})) << Said();
    EXPECT_EQ(msgbox::asked().last().title, T(280));
    EXPECT_FALSE(LogOpen);
    EXPECT_FALSE(LogDatabase);
    EXPECT_EQ(VisibleView(), QString());
    EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).value(), QString());
    EXPECT_FALSE(window->SmartStatusBar()->isVisible()) << "no dive is named below the views";
    testsupport::saveShot(window.get(), QStringLiteral("log-table-dropped"));

    const QByteArray closed = fileDigest(path);
    msgbox::clear();
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    Click(QStringLiteral("Dive"));
    EXPECT_EQ(Prompts(), QStringList()) << Said();
    EXPECT_EQ(fileDigest(path), closed);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));

    // Opened again, the log is refused in the same words.
    msgbox::clear();
    dialogs::queueFile(path);
    msgbox::queueAnswer(msgbox::OK);
    msgbox::queueAnswer(msgbox::No);
    EXPECT_TRUE(Ends([&] { window->SmartUI1_ItemClick(QStringLiteral("OpenLog")); }));
    ASSERT_FALSE(msgbox::asked().isEmpty());
    EXPECT_EQ(msgbox::asked().first().prompt, T(9428).arg(QStringLiteral("DIVEDETAILS"))) << Said();
    EXPECT_EQ(fileDigest(path), closed);
}

TEST_F(ShellTest, ADeleteALockedLogRefusesLeavesTheDiverWhereTheyWere)
{
    const auto ids = StartWithLog(3);
    window->resize(1280, 900);
    window->show();
    const QString path = LogFile(QStringLiteral("Diver.kbk"));
    Click(QStringLiteral("Dive"));
    window->SmartUI1_ItemClick(QStringLiteral("FirstDive"));
    window->SmartUI1_ItemClick(QStringLiteral("NextDive"));
    ASSERT_EQ(CurrentDiveID, ids[1]);
    const QString named = window->SmartUI1()->item(QStringLiteral("LTD")).text();
    ASSERT_FALSE(named.isEmpty());
    const auto divesInLog = [] {
        return LogDatabase->scalar(QStringLiteral("Select COUNT(*) from DIVEDATA")).toInt();
    };
    {
        testsupport::OtherProgramsLock lock(path);
        ASSERT_TRUE(lock.held());
        msgbox::clear();
        msgbox::queueAnswer(msgbox::Yes);
        window->SmartUI1_ItemClick(QStringLiteral("DeleteDive"));
        ASSERT_EQ(Prompts(), QStringList({T(630), T(9502) + QStringLiteral("\r\n") + T(9503)})) << Said();
        EXPECT_EQ(msgbox::asked().last().title, T(280));
        EXPECT_EQ(VisibleView(), QStringLiteral("DiveFrm"));
        EXPECT_EQ(CurrentDiveID, ids[1]);
        EXPECT_EQ(window->SmartUI1()->item(QStringLiteral("LTD")).text(), named);
        testsupport::saveShot(window.get(), QStringLiteral("delete-log-locked"));
    }
    EXPECT_EQ(divesInLog(), 3);
    DivesListingFrm list;
    list.Form_Load();
    ASSERT_EQ(list.NewGrid()->listCount(), 3);
    EXPECT_EQ(list.NewGrid()->cellText(1, 0), QString::number(ids[1]));

    // With the lock gone the same dive is deleted.
    msgbox::clear();
    msgbox::queueAnswer(msgbox::Yes);
    window->SmartUI1_ItemClick(QStringLiteral("DeleteDive"));
    EXPECT_EQ(Prompts(), QStringList({T(630)})) << Said();
    EXPECT_EQ(divesInLog(), 2);
    EXPECT_TRUE(LogDatabase->scalar(QStringLiteral("Select DIVEID from DIVEDATA where DIVEID = ?"), {ids[1]}).isNull());
}

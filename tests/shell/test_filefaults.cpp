// The log's file and disk failing under the running program: the log
// deleted or renamed over while open, another program removing dives, a
// full disk, a table another tool dropped. Each is said in a text of its own,
// never an empty box, and what the window shows then matches the file.
#include "tests/shell/ShellFixture.h"

#include "import/DL7Import.h"

#include <QCryptographicHash>
#include <cerrno>
#include <sched.h>
#include <sys/mount.h>

namespace {

QByteArray Hash(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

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
            other = Hash(copy);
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
            EXPECT_EQ(Hash(path), other);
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
    const QByteArray other = Hash(copy);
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
    EXPECT_EQ(Hash(path), other);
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
    const QByteArray before = Hash(path);
    msgbox::queueAnswer(msgbox::OK);
    msgbox::queueAnswer(msgbox::No);
    msgbox::queueAnswer(msgbox::No);
    EXPECT_FALSE(Start());
    EXPECT_EQ(Prompts(), QStringList({T(9426), T(9126), T(230)})) << Said();
    EXPECT_EQ(Hash(path), before);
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
    const QByteArray before = Hash(path);
    msgbox::queueAnswer(msgbox::OK);
    msgbox::queueAnswer(msgbox::No);
    msgbox::queueAnswer(msgbox::No);
    EXPECT_FALSE(Start());
    EXPECT_EQ(Prompts(), QStringList({T(9428).arg(QStringLiteral("DIVEDETAILS")), T(9126), T(230)})) << Said();
    EXPECT_EQ(Hash(path), before);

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

// Flashwright's window driven offscreen against the simulated firmware
// loader: start-up, whole updates per layout, the decision table, and the
// faults after which the profile memory must still be in the device or in a
// backup that Close or the next run puts back.
#include "FlashRig.h"
#include "flashwright/Functions.h"
#include "flashwright/SubmitFrm.h"
#include "platform/paths/Paths.h"
#include "tests/support/ScreenCheck.h"
#include "ui_MFUMain.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using devsim::FlashFault;
using devsim::FlashFaultKind;
using flashrig::Rig;
using fwfile::Layout;

namespace {

QString keelbook() { return QDir(paths::programFolder()).filePath(QStringLiteral("keelbook")); }

QStringList hexes(const char* first, int count, int step, int base = 0)
{
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const int a = base + i * step;
        out << QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(first))
                   .arg(a >> 8, 2, 16, QLatin1Char('0')).arg(a & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

// Frames of a page write: the address, then the 129 bytes.
QStringList pageWrites(const char* command, int count, int step, int base = 0)
{
    QStringList out;
    for (const QString& a : hexes(command, count, step, base))
        out << a << QStringLiteral("D129");
    return out;
}

TEST(StartUp, CommandLines)
{
    struct Case {
        const char* name;
        QString text;     // after the firmware path
        bool starts;      // the window comes up
        int language;
        const char* caller;
        const char* email;
    };
    const QString t = flashrig::token();
    const Case cases[] = {
        {"path only", QString(), false, 1, "", ""},
        {"wrong token", QStringLiteral("|") + t + QStringLiteral("x"), false, 1, "", ""},
        {"token in other case", QStringLiteral("|") + t.toLower(), false, 1, "", ""},
        {"two fields", QStringLiteral("|") + t, true, 1, "", ""},
        {"language 6000", QStringLiteral("|") + t + QStringLiteral("|Korvane Keelbook|6000"), true, 2, "Korvane Keelbook", ""},
        {"language 12000, e-mail trimmed", QStringLiteral("|") + t + QStringLiteral("|X|12000|  a@b.c  "), true, 8, "X", "a@b.c"},
        // A language the file has no column for: the first, not captions as
        // their numbers (column 0) or empty (past the last).
        {"language 4000", QStringLiteral("|") + t + QStringLiteral("|X|4000"), true, 1, "X", ""},
        {"language 13000", QStringLiteral("|") + t + QStringLiteral("|X|13000"), true, 1, "X", ""},
        {"language -2000000000", QStringLiteral("|") + t + QStringLiteral("|X|-2000000000"), true, 1, "X", ""},
        {"language 1e300", QStringLiteral("|") + t + QStringLiteral("|X|1e300"), true, 1, "X", ""},
        {"language not a number", QStringLiteral("|") + t + QStringLiteral("|X|deutsch"), true, 1, "X", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.writeFile(fwfile::demoRecipe(6865));
        rig.window = std::make_unique<MFUMain>(rig.fwr + c.text);
        bool ended = false;
        try {
            rig.window->Form_Load();
        } catch (const sys::ProgramEnded&) {
            ended = true;
        }
        EXPECT_EQ(!ended, c.starts);
        EXPECT_TRUE(QFile::exists(rig.fwr));
        if (!c.starts) {
            EXPECT_TRUE(sys::started().isEmpty());
            continue;
        }
        EXPECT_EQ(Functions::LanguageIndex, c.language);
        EXPECT_EQ(CallerApp, QString::fromLatin1(c.caller));
        EXPECT_EQ(OwnerEMail, QString::fromLatin1(c.email));
        EXPECT_FALSE(Functions::LoadText(820).isEmpty()) << "every column holds the texts";
        EXPECT_NE(Functions::LoadText(820), QStringLiteral("820"));
        EXPECT_TRUE(rig.window->ui->TaskLst->isHidden());
        EXPECT_FALSE(rig.window->ui->BackCmd->isEnabled());
        EXPECT_TRUE(rig.window->ui->Label1->text().startsWith(QStringLiteral("1. ") + Functions::LoadText(640)));
        EXPECT_EQ(rig.window->taskRows().size(), 3);
        EXPECT_TRUE(rig.close());
        EXPECT_FALSE(QFile::exists(rig.fwr)) << "Close deletes the firmware file";
    }
}

TEST(StartUp, CallerRowsAndRestartLines)
{
    struct Case { const char* title; QString program; QStringList arguments; };
    const Case cases[] = {
        {"kORVANE keelBOOK", keelbook(), {QStringLiteral("6865||1B|3")}},
        {"Korvane Kindler", QDir(paths::programFolder()).filePath(QStringLiteral("kindler")), {QStringLiteral("6865||1B|3")}},
        {"Unknown Title", QDir(paths::programFolder()).filePath(QStringLiteral("Unknown Title")), {QStringLiteral("6865||1B|3")}},
        {"../bin/sh", QString(), {}},
        {"/usr/bin/env", QString(), {}},
        {"", QString(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Rig rig;
        rig.writeFile(fwfile::demoRecipe(6865));
        ASSERT_TRUE(rig.open(QString::fromLatin1(c.title)));
        EXPECT_TRUE(rig.close());
        if (c.program.isEmpty()) {
            EXPECT_TRUE(sys::started().isEmpty());
            continue;
        }
        ASSERT_EQ(sys::started().size(), 1);
        EXPECT_EQ(sys::started().first().program, c.program);
        EXPECT_EQ(sys::started().first().arguments, c.arguments);
    }
}

TEST(StartUp, AMissingOrBadFileEndsAndRestartsTheCallerPlain)
{
    struct Case { const char* name; std::function<void(fwfile::Recipe&)> change; const char* message; };
    const Case cases[] = {
        {"missing", nullptr, nullptr},
        {"no identification name", [](fwfile::Recipe& s) { s.idName.clear(); }, "5!"},
        {"short", [](fwfile::Recipe& s) { s.cutTo = 300; }, " !"},
        {"sum", [](fwfile::Recipe& s) { s.block1Sum = 3; }, "Check sum error 1!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        if (c.change) {
            fwfile::Recipe s = fwfile::demoRecipe(6865);
            c.change(s);
            rig.writeFile(s);
        }
        EXPECT_FALSE(rig.open());
        if (c.message) {
            ASSERT_EQ(msgbox::asked().size(), 1);
            EXPECT_TRUE(msgbox::asked().first().prompt.endsWith(QString::fromLatin1(c.message)));
            EXPECT_EQ(msgbox::asked().first().icon(), msgbox::Critical);
        } else {
            EXPECT_TRUE(msgbox::asked().isEmpty());
        }
        ASSERT_EQ(sys::started().size(), 1);
        EXPECT_EQ(sys::started().first().program, keelbook());
        // A read failure is a failed update; a sum error ends as a Close
        // before any update does.
        EXPECT_EQ(sys::started().first().arguments.isEmpty(), QByteArray(c.name) != "sum");
    }
}

TEST(StartUp, NoCableAsksUntilCancel)
{
    Rig rig;
    rig.writeFile(fwfile::demoRecipe(6865));
    qputenv("KEELBOOK_PORT", "/dev/null-no-such-port");
    msgbox::queueAnswer(msgbox::OK);
    msgbox::queueAnswer(msgbox::Cancel);
    EXPECT_FALSE(rig.open());
    EXPECT_EQ(msgbox::asked().size(), 2);
    EXPECT_TRUE(sys::started().isEmpty()) << "giving up restarts no caller";
    EXPECT_FALSE(QFile::exists(rig.fwr)) << "the firmware file goes whenever Flashwright closes";
}

struct LayoutCase {
    const char* name;
    Layout layout;
    QStringList upload;  // frames between the backup and the restore
};

TEST(Update, AWholeUpdatePerLayout)
{
    const fwfile::Recipe b1 = fwfile::demoRecipe(6865, Layout::Block1Only);
    const fwfile::Recipe b2 = fwfile::demoRecipe(6865, Layout::Block2Only);
    const fwfile::Recipe both = fwfile::demoRecipe(6865, Layout::BothBlocks);
    const auto word = [](const char* c, quint16 v) {
        return QStringLiteral("%1 %2 %3").arg(QString::fromLatin1(c)).arg(v >> 8, 2, 16, QLatin1Char('0'))
            .arg(v & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
    };
    const LayoutCase cases[] = {
        {"block 1", Layout::Block1Only,
         pageWrites("B5", 4, 8) + QStringList{word("B6", fwfile::blockSum(b1.block1)), QStringLiteral("82+")}},
        {"block 2", Layout::Block2Only,
         pageWrites("B7", 3, 8, 0x400)
             + QStringList{QStringLiteral("B8 12 34"), word("B9", fwfile::blockSum(b2.block2)), QStringLiteral("82+"),
                           QStringLiteral("BA")}},
        {"both", Layout::BothBlocks,
         pageWrites("B5", 4, 8)
             + QStringList{word("B6", fwfile::blockSum(both.block1)), QStringLiteral("84+")}
             + pageWrites("B7", 3, 8, 0x400)
             + QStringList{QStringLiteral("B8 12 34"), word("B9", fwfile::blockSum(both.block2)), QStringLiteral("82+"),
                           QStringLiteral("BA")}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.writeFile(fwfile::demoRecipe(6865, c.layout));
        ASSERT_TRUE(rig.open());
        rig.sim.clearTrace();
        ASSERT_TRUE(rig.next());

        QStringList expected{QStringLiteral("84+"), QStringLiteral("B4 00 00")};
        expected += hexes("B4", 24, 8, 0x100);
        expected += c.upload;
        expected += pageWrites("B5", 24, 8);
        expected += hexes("B4", 24, 8, 0x100);  // every page read back
        expected += {QStringLiteral("B2 00 04"), QStringLiteral("D17"), QStringLiteral("B2 00 04"), QStringLiteral("D17"),
                     QStringLiteral("B4 00 00"), QStringLiteral("97"), QStringLiteral("D9"), QStringLiteral("A8 99")};
        EXPECT_EQ(rig.frames(), expected) << "sent: " << rig.frames().join(QLatin1Char(',')).toStdString();

        EXPECT_TRUE(rig.profileAsAtStart());
        EXPECT_FALSE(QFile::exists(rig.backup())) << "a finished restore deletes the backup";
        EXPECT_TRUE(rig.window->ProfileRestored);
        EXPECT_FALSE(rig.window->NotVerified);
        EXPECT_FALSE(UpdateFailed);
        EXPECT_TRUE(rig.window->ui->BackCmd->isEnabled());
        EXPECT_EQ(rig.window->taskRows().last(), QStringLiteral("1|") + Functions::LoadText(786) + QStringLiteral("|"));
        EXPECT_EQ(rig.device->committedCode().size(), c.layout == Layout::BothBlocks ? 7 : c.layout == Layout::Block2Only ? 3 : 4);
        EXPECT_EQ(rig.device->clockRecord().size(), 9);

        // The restore's trace file.
        QFile trace(QDir(FlashwrightFolder()).filePath(QStringLiteral("6865.123456")));
        ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
        const QByteArray t = trace.readAll();
        // Each line's label, a blank, then a blank before each byte.
        EXPECT_TRUE(t.startsWith(c.layout == Layout::Block2Only ? "REV: 1A(True)\r\n4:  " : "REV: 1B(True)\r\n4:  "))
            << t.left(40).toStdString();
        EXPECT_TRUE(t.contains("\r\nV4:  "));

        // The report: look-up, then the code with the address.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.server.requests().size() == 2; }, 10000));
        EXPECT_EQ(rig.server.requests().at(0).target, QByteArray("/getfulog.php?f=6865_123456.log"));
        EXPECT_EQ(rig.server.requests().at(1).queryValue(QStringLiteral("email")), QStringLiteral("diver@example.org"));

        EXPECT_TRUE(rig.close());
        ASSERT_EQ(sys::started().size(), 1);
        EXPECT_EQ(sys::started().first().arguments, QStringList{QStringLiteral("6865|123456|1B|3")});
    }
}

TEST(Update, TheDecisionTable)
{
    struct Case {
        const char* name;
        Layout layout;
        const char* deviceRevision;
        quint8 deviceVersion;
        quint8 readVersion;
        quint8 fwVersion;
        bool loads;
        bool fails;
        const char* oldVersionText;
    };
    const Case cases[] = {
        {"block 1, older than the minimum", Layout::Block1Only, "19", 5, 0, 3, false, true, "19.00"},
        {"block 1, the minimum", Layout::Block1Only, "1A", 5, 0, 3, true, false, "1A.00"},
        {"block 1, already current", Layout::Block1Only, "1B", 5, 0, 3, false, false, "1B.00"},
        {"block 1, 1T compares as 10", Layout::Block1Only, "1T", 5, 0, 3, false, true, "1T.00"},
        {"block 2, version read 0 and 100 not read", Layout::Block2Only, "1A", 9, 100, 3, true, false, "1A.00"},
        {"block 2, device newer", Layout::Block2Only, "1A", 9, 1, 3, false, true, "1A.09"},
        {"block 2, same version loads", Layout::Block2Only, "1A", 3, 1, 3, true, false, "1A.03"},
        {"both, current with a lower version: nothing loads", Layout::BothBlocks, "1B", 2, 1, 3, false, false, "1B.02"},
        {"both, current", Layout::BothBlocks, "1B", 3, 1, 3, false, false, "1B.03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devsim::FlashConfig cfg;
        cfg.revision = c.deviceRevision;
        cfg.version = c.deviceVersion;
        cfg.newVersion = quint8(c.fwVersion + 1);
        Rig rig(cfg);
        fwfile::Recipe s = fwfile::demoRecipe(6865, c.layout);
        s.readVersion = c.readVersion;
        s.version = c.fwVersion;
        rig.writeFile(s);
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.next());
        EXPECT_EQ(OldVersionText, QString::fromLatin1(c.oldVersionText));
        EXPECT_EQ(rig.device->commits() > 0, c.loads);
        EXPECT_EQ(UpdateFailed, c.fails);
        EXPECT_TRUE(rig.profileAsAtStart());
        EXPECT_TRUE(rig.window->ui->BackCmd->isEnabled());
        EXPECT_EQ(rig.device->identity().startsWith("KORVPAV"), true);
    }
}

// After each fault the profile is in the device as at the start, or a backup
// of this device holds it and Close (or the next run) puts it back.
TEST(Faults, TheProfileSurvivesEveryFault)
{
    struct Case {
        const char* name;
        std::vector<FlashFault> faults;
        bool reconnect;
        bool kept;  // the update leaves a backup to put back
        int line;   // the failure line of the restore, 0 when it didn't get so far
    };
    // The restore's first page refused four times (the restore's pages are
    // those after block 1 ended): the rest goes block by block.
    std::vector<FlashFault> byBlocks;
    for (int occurrence = 1; occurrence <= 4; ++occurrence)
        byBlocks.push_back({0xB5, occurrence, FlashFaultKind::Refuse, true, 0xB6});
    std::vector<FlashFault> refusedAddress = byBlocks, silentAddress = byBlocks;
    refusedAddress.push_back({0xB2, 1, FlashFaultKind::Refuse});
    for (int occurrence = 1; occurrence <= 12; ++occurrence)
        silentAddress.push_back({0xB2, occurrence, FlashFaultKind::Silent});
    const Case cases[] = {
        {"a refused page", {{0xB5, 0, FlashFaultKind::Refuse, true}}, false, true, 0},
        {"a bad block-end sum", {{0xB6, 1, FlashFaultKind::BadSum}}, false, true, 0},
        {"a disconnect mid-page in the upload", {{0xB5, 2, FlashFaultKind::Disconnect, true}}, true, true, 0},
        {"a disconnect mid-page in the backup read", {{0xB4, 5, FlashFaultKind::Disconnect}}, true, false, 0},
        {"a failed read of page 0", {{0xB4, 1, FlashFaultKind::Disconnect}}, true, false, 0},
        {"a disconnect mid-page in the restore", {{0xB5, 24, FlashFaultKind::Disconnect, true, 0xB6}}, true, true, 790},
        {"a failed pointer block", {{0xB2, 0, FlashFaultKind::Refuse, true}}, false, true, 816},
        {"a differing read-back", {{0xB2, 0, FlashFaultKind::Silent}}, false, true, 816},
        {"a refused block address in the block-by-block restore", refusedAddress, false, true, 790},
        {"an unanswered block address in the block-by-block restore", silentAddress, false, true, 790},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.writeFile(fwfile::demoRecipe(6865));
        for (const FlashFault& f : c.faults)
            rig.device->addFault(f);
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.next());
        EXPECT_TRUE(UpdateFailed || !rig.window->ProfileRestored);
        EXPECT_EQ(QFile::exists(rig.backup()), c.kept);
        EXPECT_EQ(rig.window->taskRows().last(), QStringLiteral("3|") + Functions::LoadText(815) + QStringLiteral("|"));
        if (!c.kept) {
            // Nothing was loaded, not even a first page: the device is as it was.
            EXPECT_FALSE(rig.frames().join(QLatin1Char(',')).contains(QLatin1String("B5")));
            EXPECT_TRUE(rig.window->taskRows().contains(QStringLiteral("2|") + Functions::LoadText(797) + QStringLiteral("|")));
            EXPECT_EQ(rig.device->commits(), 0);
            EXPECT_EQ(rig.device->memory(), rig.start);
            EXPECT_TRUE(rig.window->ProfileRestored);
            EXPECT_TRUE(rig.close());
            continue;
        }
        EXPECT_FALSE(rig.window->ProfileRestored);
        if (c.line) {
            EXPECT_TRUE(rig.window->taskRows().contains(QStringLiteral("2|") + Functions::LoadText(c.line) + QStringLiteral("|")))
                << rig.window->taskRows().join(QLatin1Char('\n')).toStdString();
        }
        rig.device->clearFaults();
        if (c.reconnect)
            rig.device->reconnect();
        msgbox::queueAnswer(msgbox::Yes);
        msgbox::queueAnswer(msgbox::OK);
        EXPECT_TRUE(rig.close());
        EXPECT_TRUE(rig.profileAsAtStart());
        EXPECT_FALSE(QFile::exists(rig.backup()));
        EXPECT_EQ(msgbox::asked().size(), 2);
    }
}

TEST(Faults, CloseWhileWaitingForTheRestartAndTheNextRunPutsTheProfileBack)
{
    devsim::FlashConfig cfg;
    cfg.restartSilentMs = 600000;
    Rig rig(cfg);
    rig.writeFile(fwfile::demoRecipe(6865));
    ASSERT_TRUE(rig.open());
    // Close as soon as the wait for the restart shows in the task list.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (rig.window->taskRows().last().contains(Functions::LoadText(803))) {
            watch.stop();
            rig.window->ui->CloseCmd->click();
        }
    });
    watch.start(20);
    EXPECT_FALSE(rig.next()) << "Close ends the program from inside the wait";
    EXPECT_EQ(rig.device->commits(), 1);
    EXPECT_TRUE(QFile::exists(rig.backup()));
    ASSERT_EQ(sys::started().size(), 1);
    EXPECT_TRUE(sys::started().first().arguments.isEmpty()) << "an unverified update restarts the caller plain";

    // The next run: the device has restarted with the new firmware, which is
    // current; the backup left behind is written back.
    rig.device->clearFaults();
    devsim::FlashConfig again = cfg;
    rig.window.reset();
    rig.device->endRestart();
    rig.writeFile(fwfile::demoRecipe(6865));
    ASSERT_TRUE(rig.open());
    rig.sim.clearTrace();
    ASSERT_TRUE(rig.next());
    EXPECT_TRUE(rig.profileAsAtStart()) << rig.window->taskRows().join(QLatin1Char('\n')).toStdString() << "\n"
                                        << rig.frames().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(QFile::exists(rig.backup()));
    EXPECT_TRUE(rig.window->ProfileRestored);
}

TEST(Faults, APageTheDeviceRefusesIsWrittenBlockByBlockInItsPlace)
{
    Rig rig;
    rig.writeFile(fwfile::demoRecipe(6865));
    // The restore's first page (the first after block 1 ended) is refused four
    // times, however often a busy host sent the upload's pages.
    for (int occurrence = 1; occurrence <= 4; ++occurrence)
        rig.device->addFault({0xB5, occurrence, FlashFaultKind::Refuse, true, 0xB6});
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.next());
    EXPECT_TRUE(rig.window->ProfileRestored);
    EXPECT_FALSE(UpdateFailed);
    EXPECT_TRUE(rig.profileAsAtStart());
    EXPECT_EQ(ProfileStore::SerialOf(rig.device->memory().left(128)), 123456) << "page 0 untouched";
    EXPECT_TRUE(rig.frames().contains(QStringLiteral("B2 01 00"))) << rig.frames().join(QLatin1Char(',')).toStdString();
    EXPECT_FALSE(rig.frames().contains(QStringLiteral("B2 00 08"))) << "no block of the ring lands on page 0";
    EXPECT_FALSE(QFile::exists(rig.backup()));
}

TEST(Faults, APageOrBlockTheDeviceDroppedIsFoundByTheReadBackAndWrittenAgain)
{
    struct Case {
        const char* name;
        std::vector<FlashFault> faults;
    };
    const Case cases[] = {
        // The restore's third page acknowledged and not kept.
        {"a dropped page", {{0xB5, 3, FlashFaultKind::Forget, true, 0xB6}}},
        // The first page refused four times, then a block of it dropped.
        {"a dropped block",
         {{0xB5, 1, FlashFaultKind::Refuse, true, 0xB6},
          {0xB5, 2, FlashFaultKind::Refuse, true, 0xB6},
          {0xB5, 3, FlashFaultKind::Refuse, true, 0xB6},
          {0xB5, 4, FlashFaultKind::Refuse, true, 0xB6},
          {0xB2, 3, FlashFaultKind::Forget, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.writeFile(fwfile::demoRecipe(6865));
        for (const FlashFault& f : c.faults)
            rig.device->addFault(f);
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.next());
        EXPECT_TRUE(rig.window->ProfileRestored);
        EXPECT_FALSE(UpdateFailed);
        EXPECT_TRUE(rig.profileAsAtStart()) << rig.frames().join(QLatin1Char(',')).toStdString();
        EXPECT_FALSE(QFile::exists(rig.backup()));
    }
    // A block the device never keeps fails the restore and keeps the backup.
    Rig rig;
    rig.writeFile(fwfile::demoRecipe(6865));
    rig.device->addFault({0xB5, 3, FlashFaultKind::Forget, true, 0xB6});
    rig.device->addFault({0xB2, 0, FlashFaultKind::Forget, true});
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.next());
    EXPECT_FALSE(rig.window->ProfileRestored);
    EXPECT_TRUE(QFile::exists(rig.backup()));
    EXPECT_TRUE(rig.window->taskRows().contains(QStringLiteral("2|") + Functions::LoadText(790) + QStringLiteral("|")));
    EXPECT_EQ(rig.window->taskRows().last(), QStringLiteral("3|") + Functions::LoadText(815) + QStringLiteral("|"));
    // The kept backup would make the next test of this process a recovery.
    QFile::remove(rig.backup());
}

TEST(Faults, ABackupReplacingAnotherDevicesFileCarriesThisDevicesDigits)
{
    Rig rig;
    rig.writeFile(fwfile::demoRecipe(6865));
    // A file of the right length at this device's name, with another serial.
    ResetShared();
    BackupPath = rig.backup();
    SerialDigits = ProfileStore::DigitsRecord(999999);
    PointerBlock = QByteArray::fromHex("0000000000000000001000170000000000");
    ASSERT_TRUE(ProfileStore::WriteBackup());
    rig.device->addFault({0xB6, 1, FlashFaultKind::BadSum});
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.next());
    QFile f(rig.backup());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.read(23).mid(17, 6), QByteArray::fromHex("010203040506"));
    f.close();
    msgbox::queueAnswer(msgbox::Yes);
    msgbox::queueAnswer(msgbox::OK);
    EXPECT_TRUE(rig.close());
    EXPECT_TRUE(rig.profileAsAtStart());
    EXPECT_FALSE(QFile::exists(rig.backup()));
}

TEST(Faults, ARecoveryWhosePageZeroReadFailsShowsTheInstructionsAgain)
{
    Rig rig;
    rig.writeFile(fwfile::demoRecipe(6865));
    rig.device->addFault({0xB6, 1, FlashFaultKind::BadSum});
    // The update ends with the end command; the recovery's first read of page
    // 0 after it finds the device asleep, and it stays so, however often the
    // read is sent, until the recovery wakes it again.
    rig.device->addFault({0xB4, 1, FlashFaultKind::Asleep, false, 0xA8});
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.next());
    ASSERT_TRUE(QFile::exists(rig.backup()));
    msgbox::queueAnswer(msgbox::Yes);
    msgbox::queueAnswer(msgbox::OK);
    msgbox::queueAnswer(msgbox::OK);
    EXPECT_TRUE(rig.close());
    EXPECT_EQ(msgbox::asked().size(), 3) << "nothing deleted or written on a failed read; the instructions again";
    EXPECT_TRUE(rig.profileAsAtStart());
    EXPECT_FALSE(QFile::exists(rig.backup()));
}

TEST(Faults, RecoveryAnswersNoAndCancelDiscardTheKeptCopy)
{
    for (int answer : {msgbox::No, msgbox::Cancel}) {
        SCOPED_TRACE(answer);
        Rig rig;
        rig.writeFile(fwfile::demoRecipe(6865));
        rig.device->addFault({0xB6, 1, FlashFaultKind::BadSum});
        ASSERT_TRUE(rig.open());
        ASSERT_TRUE(rig.next());
        ASSERT_TRUE(QFile::exists(rig.backup()));
        if (answer == msgbox::Cancel)
            msgbox::queueAnswer(msgbox::Yes);
        msgbox::queueAnswer(answer);
        EXPECT_TRUE(rig.close());
        EXPECT_FALSE(QFile::exists(rig.backup()));
    }
}

TEST(Faults, AQxjDeviceKeepsPageZeroByRowsAndBlock14)
{
    devsim::FlashConfig cfg;
    cfg.idName = "FWQXJ";
    cfg.pages = 1024;
    cfg.profileFirstBlock = 0x100;
    QByteArray memory = devsim::demoFlashMemory(cfg);
    for (int i = 0; i < 16; ++i)
        memory[14 * 16 + i] = char(0xC0 + i);
    Rig rig(cfg, memory);
    fwfile::Recipe s = fwfile::demoRecipe(7601);
    s.modelName = "QXJ";
    s.idName = "FWQXJ";
    s.memoryPages = 1024;
    rig.writeFile(s);
    rig.device->addFault({0xB6, 1, FlashFaultKind::BadSum});
    ASSERT_TRUE(rig.open());
    ASSERT_TRUE(rig.next());
    const QString backup = QDir(FlashwrightFolder()).filePath(QStringLiteral("7601.123456.bin"));
    ASSERT_TRUE(QFile::exists(backup)) << rig.window->taskRows().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(QFile(backup).size(), 266427);
    msgbox::queueAnswer(msgbox::Yes);
    msgbox::queueAnswer(msgbox::OK);
    EXPECT_TRUE(rig.close());
    EXPECT_TRUE(rig.profileAsAtStart());
    EXPECT_EQ(rig.device->block(14), memory.mid(14 * 16, 16));
    EXPECT_FALSE(QFile::exists(backup));
}

// A device that stops answering: while the link goes on with the retries it
// owes, the window says the device is not answering, and that the profiles
// are safe only where a backup of them was written.
TEST(Faults, TheWindowSaysWhenTheDeviceStopsAnsweringWhileTheRetriesGoOn)
{
    struct Case {
        const char* name;
        FlashFault fault;
        int notice; // what the notice line says
        int underWay; // the step under way then
        int failure; // the line the update ends with after the retries
        bool kept;
    };
    const Case cases[] = {
        {"no answer to the first wake-up", {0x84, 0, FlashFaultKind::Silent}, 850, 782, 150, false},
        // The restore's last page (24 of 24) and everything after it.
        {"gone in the restore", {0xB5, 24, FlashFaultKind::Disconnect, true, 0xB6}, 851, 796, 790, true},
    };
    // The device answers at once after the upload, so the notice looked for
    // is the one of the step at fault, not of the restart's silence.
    devsim::FlashConfig cfg;
    cfg.restartSilentMs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(cfg);
        rig.writeFile(fwfile::demoRecipe(6865));
        rig.device->addFault(c.fault);
        ASSERT_TRUE(rig.open());
        QString notice;
        QStringList rowsThen;
        qsizetype framesThen = -1;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const QLabel* lbl = rig.window->ui->Lbl;
            // Not the words of the update under way or of the restart after the upload.
            const bool calm = lbl->text() == Functions::LoadText(828) || lbl->text() == Functions::LoadText(856);
            if (framesThen < 0 && !lbl->isHidden() && !calm) {
                notice = lbl->text();
                rowsThen = rig.window->taskRows();
                framesThen = rig.sim.commands().size();
                rig.window->show();
                testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-not-answering-%1").arg(c.notice));
            }
        });
        watch.start(10);
        ASSERT_TRUE(rig.next());
        watch.stop();

        EXPECT_EQ(notice, Functions::LoadText(c.notice));
        ASSERT_FALSE(rowsThen.isEmpty());
        EXPECT_TRUE(rowsThen.last().startsWith(QStringLiteral("0|") + Functions::LoadText(c.underWay)))
            << rowsThen.last().toStdString();
        // The device's trace: frames went on after the notice, each unanswered.
        const std::vector<devsim::TraceEntry> trace = rig.sim.trace();
        qsizetype hostFrames = 0, framesAfter = 0;
        bool answeredAfter = false;
        for (const devsim::TraceEntry& e : trace) {
            if (e.fromHost && ++hostFrames > framesThen)
                ++framesAfter;
            if (!e.fromHost && hostFrames > framesThen)
                answeredAfter = true;
        }
        EXPECT_GE(framesAfter, 4) << "the retries go on after the notice";
        EXPECT_FALSE(answeredAfter);

        EXPECT_TRUE(rig.window->taskRows().contains(QStringLiteral("2|") + Functions::LoadText(c.failure)
                                                    + QStringLiteral("|")))
            << rig.window->taskRows().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(QFile::exists(rig.backup()), c.kept);
        EXPECT_TRUE(rig.window->ui->Lbl->isHidden()) << "the update is over: the task list says how it ended";
        EXPECT_TRUE(rig.window->ui->BackCmd->isEnabled());
        QApplication::processEvents();
        testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-not-answering-%1-end").arg(c.notice));
        const QStringList faults = testsupport::screenFaults(rig.window.get());
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        // The kept backup would make the next test of this process a recovery.
        QFile::remove(rig.backup());
    }
}

// The window and the e-mail question have the desktop's own title bar,
// titled as the program, so the diver can move them and close them from it;
// closing the window there is its Close.
TEST(Window, TheWindowAndTheQuestionHaveTheDesktopsTitleBar)
{
    Rig rig;
    rig.writeFile(fwfile::demoRecipe(6865));
    ASSERT_TRUE(rig.open());
    const QString title = Functions::LoadText(820);
    ASSERT_FALSE(title.isEmpty());
    SubmitFrm question(rig.window.get());
    struct Case {
        const char* name;
        QWidget* window;
    };
    for (const Case& c : {Case {"the window", rig.window.get()}, Case {"the question", &question}}) {
        SCOPED_TRACE(c.name);
        c.window->show();
        EXPECT_FALSE(c.window->windowFlags().testFlag(Qt::FramelessWindowHint));
        EXPECT_EQ(c.window->windowTitle(), title);
    }
    question.close();
    EXPECT_FALSE(question.isVisible());

    // The title bar's close button asks the window to close.
    rig.window->close();
    EXPECT_TRUE(rig.window->closed());
    EXPECT_FALSE(QFile::exists(rig.fwr)) << "as Close, it deletes the firmware file";
    ASSERT_EQ(sys::started().size(), 1);
    EXPECT_EQ(sys::started().first().program, keelbook());
}

// Watches a widget's enabled state as it changes.
struct EnabledWatch : QObject {
    std::function<void()> changed;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::EnabledChange)
            changed();
        return false;
    }
};

// The window as the diver sees it while the update runs and after: Back stays
// off until the update is over, the list shows each step's image in a narrow
// column and every event whole, and the warning not to disconnect goes when
// the update has finished.
TEST(Window, TheTaskListAndButtonsWhileAnUpdateRunsAndAfter)
{
    devsim::FlashConfig cfg;
    cfg.restartSilentMs = 600000; // the restart lasts until the test has looked
    Rig rig(cfg);
    rig.writeFile(fwfile::demoRecipe(6865));
    ASSERT_TRUE(rig.open());
    rig.window->show();
    testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-instructions"));

    QStringList backOnDuring;
    EnabledWatch back;
    back.changed = [&] {
        if (rig.window->updating() && rig.window->ui->BackCmd->isEnabled())
            backOnDuring << rig.window->taskRows().last();
    };
    rig.window->ui->BackCmd->installEventFilter(&back);

    QStringList faultsDuring;
    bool looked = false;
    int ticks = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Once the wait for the restart has been on screen for a while.
        if (looked || !rig.window->taskRows().last().contains(Functions::LoadText(803)) || ++ticks < 3)
            return;
        looked = true;
        testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-update-running"));
        faultsDuring = testsupport::screenFaults(rig.window.get());
        EXPECT_FALSE(rig.window->ui->Lbl->isHidden());
        // The wait for the restart says so, and to leave the device connected.
        EXPECT_EQ(rig.window->ui->Lbl->text(), Functions::LoadText(856));
        EXPECT_FALSE(rig.window->ui->NextCmd->isEnabled());
        rig.device->endRestart();
    });
    watch.start(10);
    ASSERT_TRUE(rig.next());
    watch.stop();
    ASSERT_TRUE(looked);
    EXPECT_TRUE(backOnDuring.isEmpty()) << "Back came on while the update ran, at: "
                                        << backOnDuring.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(faultsDuring.isEmpty()) << faultsDuring.join(QLatin1Char('\n')).toStdString();

    QApplication::processEvents();
    testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-update-finished"));
    EXPECT_EQ(rig.window->taskRows().last(), QStringLiteral("1|") + Functions::LoadText(786) + QStringLiteral("|"));
    EXPECT_TRUE(rig.window->ui->BackCmd->isEnabled());
    EXPECT_FALSE(rig.window->ui->NextCmd->isEnabled());
    EXPECT_TRUE(rig.window->ui->Lbl->isHidden()) << "no warning not to disconnect after the update";
    const QStringList faults = testsupport::screenFaults(rig.window.get());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    const QTreeWidget* list = rig.window->ui->TaskLst;
    EXPECT_LE(list->columnWidth(0), list->iconSize().width() + 12) << "the image column is as wide as its image";
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        SCOPED_TRACE(list->topLevelItem(i)->text(2).toStdString());
        EXPECT_FALSE(list->topLevelItem(i)->icon(0).isNull());
    }

    // Back clears the list for another start.
    rig.window->ui->BackCmd->click();
    EXPECT_TRUE(rig.window->ui->NextCmd->isEnabled());
    EXPECT_TRUE(rig.window->taskRows().isEmpty());
}

} // namespace

// Flashwright's window when the dive computer goes quiet: while it restarts
// after an upload, when it never comes back, and when it is gone in the
// middle of putting the profiles back. What the diver reads is checked on the
// real window against the simulated loader on a pseudo-terminal.
#include "FlashRig.h"
#include "flashwright/Functions.h"
#include "tests/support/RealMessageBoxes.h"
#include "tests/support/ScreenCheck.h"
#include "tests/support/Wait.h"
#include "ui_MFUMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using devsim::FlashFaultKind;
using flashrig::Rig;

namespace {

QString text(int id)
{
    return Functions::LoadText(id);
}

qsizetype wakeUpsAfterUpload(const Rig& rig)
{
    return rig.sim.commands().count(QStringLiteral("82"));
}

QString rowsText(const Rig& rig)
{
    return rig.window->taskRows().join(QLatin1Char('\n'));
}

// A backup left behind would make the next test of this process a recovery,
// or hand it this test's profiles: it goes however the test ends.
struct DropBackup {
    const Rig& rig;
    ~DropBackup() { QFile::remove(rig.backup()); }
};

// The cable's words, in either form (the profiles in a backup or not).
bool talksOfTheCable(const QString& notice)
{
    return notice == text(850) || notice == text(851);
}

// The notices shown one after another while the watch runs, each once.
struct Notices {
    QStringList seen;
    void note(const QString& notice)
    {
        if (!notice.isEmpty() && (seen.isEmpty() || seen.last() != notice))
            seen << notice;
    }
};

// A device that takes 20 s to restart after the upload: the window says it
// is restarting and to leave it connected, and never tells the diver to
// check the cable, which it does only once a silence outlasts a restart
// (30 s). A wake-up goes about every second, so the answer comes within a
// second or two of the restart's end, far inside the 30 s.
TEST(DeviceGone, ATwentySecondRestartNeverTalksOfTheCable)
{
    devsim::FlashConfig cfg;
    cfg.restartSilentMs = 20000;
    Rig rig(cfg);
    const DropBackup drop {rig};
    rig.writeFile(fwfile::demoRecipe(6865));
    ASSERT_TRUE(rig.open());
    rig.window->RestartWakeSeconds = 1.0;
    ASSERT_EQ(rig.window->RestartPatience, 30.0);
    rig.window->show();

    Notices notices;
    QStringList faults;
    bool looked = false;
    QElapsedTimer restarting;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        notices.note(rig.notice());
        if (!rig.window->taskRows().last().startsWith(QStringLiteral("0|") + text(803)))
            return;
        if (!restarting.isValid())
            restarting.start();
        // A few seconds in: the silence is past the link's usual notice.
        if (!looked && restarting.elapsed() > qint64(5000 * testsupport::kbWaitScale())) {
            looked = true;
            testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-restarting"));
            faults = testsupport::screenFaults(rig.window.get());
        }
    });
    watch.start(10);
    ASSERT_TRUE(rig.next());
    watch.stop();

    const QString seen = notices.seen.join(QLatin1Char('\n'));
    EXPECT_TRUE(notices.seen.contains(text(856))) << seen.toStdString();
    for (const QString& notice : std::as_const(notices.seen))
        EXPECT_FALSE(talksOfTheCable(notice)) << seen.toStdString();
    EXPECT_TRUE(looked);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    // The device's own trace: from the first wake-up after the upload to its
    // first answer, the restart's whole silence.
    qint64 firstWakeUp = -1, answered = -1;
    for (const devsim::TraceEntry& e : rig.sim.trace()) {
        if (e.fromHost && firstWakeUp < 0 && e.bytes.startsWith('\x82'))
            firstWakeUp = e.ms;
        else if (!e.fromHost && firstWakeUp >= 0 && answered < 0)
            answered = e.ms;
    }
    EXPECT_GE(answered - firstWakeUp, 19000) << "the restart was not silent for its 20 s";
    EXPECT_EQ(rig.window->taskRows().last().toStdString(),
              (QStringLiteral("1|") + text(786) + QStringLiteral("|")).toStdString())
        << rowsText(rig).toStdString();
    EXPECT_TRUE(rig.profileAsAtStart());
}

// A device that never comes back: once the silence outlasts a restart the
// window tells the diver to check the cable; when the wake-ups run out it
// says the device did not come back, whether the profiles are safe, and that
// Close is left; Close still ends the program from inside the wait. A notice
// that names the backup goes with the file.
TEST(DeviceGone, ADeviceThatNeverRestartsIsToldAfterARestartsTimeThenGivenUp)
{
    struct Case {
        const char* name;
        bool emptyRing; // no profiles to keep
        double patience; // seconds of silence before the cable is named
        int cable; // the cable's words
        int words; // once the wake-ups ran out
    };
    const Case cases[] = {
        {"profiles in the backup, as shipped", false, 30.0, 851, 854},
        // What is said, not when: a shorter patience spares the test's time.
        {"no profiles to keep", true, 2.0, 850, 853},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devsim::FlashConfig cfg;
        cfg.restartSilentMs = -1;
        QByteArray memory = devsim::demoFlashMemory(cfg);
        if (c.emptyRing) {
            memory[74] = memory[72];
            memory[75] = memory[73];
        }
        Rig rig(cfg, memory);
        const DropBackup drop {rig};
        rig.writeFile(fwfile::demoRecipe(6865));
        ASSERT_TRUE(rig.open());
        // The wake-ups go about every second and run out a good while after
        // the cable words are due, however the waits are stretched.
        MFUMain& w = *rig.window;
        w.RestartPatience = c.patience;
        w.RestartWakeSeconds = 1.0;
        const double every = std::max(0.1, w.RestartWakeSeconds * CommModule::TimeScale);
        w.RestartWakeCount = int(std::ceil((c.patience + 15.0) / every));
        w.show();
        // Close closes the language file: the texts are read before.
        const QString expected = text(c.words);
        const QString cable = text(c.cable);
        const QString restartingWords = text(856);
        const QString backupMissing = text(855);
        const QString noRestart = text(852);
        const QString restartRow = QStringLiteral("0|") + text(803) + QStringLiteral("|") + text(280);

        Notices notices;
        qint64 cableAfterMs = -1;
        QString words;
        QString afterLoss;
        bool backupThen = false;
        QStringList rowsThen;
        qsizetype wakeUpsThen = -1;
        QStringList faults;
        bool closed = false;
        QElapsedTimer restarting;
        QElapsedTimer sinceGivenUp;
        QElapsedTimer sinceLastWakeUp;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (closed)
                return;
            const QString notice = rig.notice();
            notices.note(notice);
            if (!restarting.isValid() && w.taskRows().last().contains(text(803)))
                restarting.start();
            if (cableAfterMs < 0 && notice == cable && restarting.isValid()) {
                cableAfterMs = restarting.elapsed();
                testsupport::saveShot(&w, QStringLiteral("flashwright-restart-not-answering-%1").arg(c.cable));
            }
            if (notice.contains(noRestart) && !sinceGivenUp.isValid()) {
                sinceGivenUp.start();
                words = notice;
                rowsThen = w.taskRows();
                wakeUpsThen = wakeUpsAfterUpload(rig);
                backupThen = QFile::exists(rig.backup());
                QApplication::processEvents();
                testsupport::saveShot(&w, QStringLiteral("flashwright-did-not-come-back-%1").arg(c.words));
                faults = testsupport::screenFaults(&w);
                // The backup lost while the window says it is safe.
                if (backupThen)
                    QFile::remove(rig.backup());
            }
            if (sinceGivenUp.isValid() && backupThen && afterLoss.isEmpty() && notice != words)
                afterLoss = notice;
            // A window that never says it gives up is closed all the same,
            // a while after the last wake-up, so the test ends.
            if (!sinceLastWakeUp.isValid() && wakeUpsAfterUpload(rig) > w.RestartWakeCount)
                sinceLastWakeUp.start();
            const qint64 grace = qint64(3000 * testsupport::kbWaitScale());
            const bool late = sinceLastWakeUp.isValid() && sinceLastWakeUp.elapsed() > grace;
            const bool seenAll =
                sinceGivenUp.isValid() && (!backupThen || !afterLoss.isEmpty() || sinceGivenUp.elapsed() > grace);
            if (seenAll || late) {
                closed = true;
                w.ui->CloseCmd->click();
            }
        });
        watch.start(10);
        EXPECT_FALSE(rig.next()) << "Close ends the program from inside the wait";
        watch.stop();

        const std::string seen = notices.seen.join(QLatin1Char('\n')).toStdString();
        // Restarting first, then the cable, then the words of the end.
        const qsizetype first = notices.seen.indexOf(restartingWords);
        const qsizetype named = notices.seen.indexOf(cable);
        const qsizetype ended = notices.seen.indexOf(expected);
        EXPECT_GE(first, 0) << seen;
        EXPECT_GT(named, first) << seen;
        EXPECT_GT(ended, named) << seen;
        // Not before the silence has outlasted a restart (the watch saw the
        // wait begin a moment after it did).
        EXPECT_GE(cableAfterMs, qint64(c.patience * 1000) - 1000) << seen;
        EXPECT_EQ(words.toStdString(), expected.toStdString()) << rowsText(rig).toStdString();
        EXPECT_TRUE(w.closed());
        ASSERT_FALSE(rowsThen.isEmpty());
        EXPECT_EQ(rowsThen.last().toStdString(),
                  (QStringLiteral("2|") + noRestart + QStringLiteral("|")).toStdString());
        EXPECT_TRUE(rowsThen.contains(restartRow)) << rowsThen.join(QLatin1Char('\n')).toStdString();
        // One wake-up and the ones sent again, all before the words of the
        // end; nothing after the last. The device reads on a thread of its
        // own, so the last one sent may reach it only after the words show:
        // the whole count is read once the program has ended.
        const qsizetype wakeUps = w.RestartWakeCount + 1;
        EXPECT_LE(wakeUpsThen, wakeUps);
        testsupport::waitFor([&] { return wakeUpsAfterUpload(rig) >= wakeUps; }, 10000);
        EXPECT_EQ(wakeUpsAfterUpload(rig), wakeUps);
        EXPECT_EQ(rig.sim.commands().last(), QStringLiteral("82"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(backupThen, !c.emptyRing) << "the backup stays for the next update";
        if (backupThen) {
            EXPECT_EQ(afterLoss.toStdString(), backupMissing.toStdString()) << "a backup gone is not called safe";
        }
        ASSERT_EQ(sys::started().size(), 1);
        EXPECT_TRUE(sys::started().first().arguments.isEmpty()) << "an unverified update restarts the caller plain";
    }
}

// Close after the device went in the middle of the restore: while the
// recovery tries, the window says the device is not answering and that the
// profiles are in the backup; as soon as it stops trying to ask the diver,
// and once the diver has given the backup up, neither is said any more. The
// boxes are real, so the window is looked at while each is up.
TEST(DeviceGone, ANoticeGoesOnceItIsNoLongerTrue)
{
    devsim::FlashConfig cfg;
    cfg.restartSilentMs = 0;
    Rig rig(cfg);
    const DropBackup drop {rig};
    rig.writeFile(fwfile::demoRecipe(6865));
    // The restore's last page (24 of 24), and nothing answered after it.
    rig.device->addFault({0xB5, 24, FlashFaultKind::Disconnect, true, 0xB6});
    ASSERT_TRUE(rig.open());
    rig.window->show();
    ASSERT_TRUE(rig.next());
    ASSERT_FALSE(rig.window->ProfileRestored) << rowsText(rig).toStdString();
    ASSERT_TRUE(QFile::exists(rig.backup()));
    // Close closes the language file: the texts are read before.
    const QString safeInTheBackup = text(851);
    const QString keepsTrying = text(850);
    const QString doNotDisconnect = text(828);
    const auto namesTheCable = [&](const QString& notice) {
        return notice == safeInTheBackup || notice == keepsTrying;
    };

    // Restore now? Yes. The instructions: OK, with the device still gone.
    // The instructions again, once the wake-up gave up: Cancel.
    using Answer = testsupport::RealMessageBoxes::Answer;
    testsupport::RealMessageBoxes boxes({Answer::Yes, Answer::Ok, Answer::Cancel});
    QStringList whileAsked; // the notice as each box came up
    boxes.whileShown = [&](QMessageBox*) { whileAsked << rig.notice(); };
    Notices whileTrying;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!QApplication::activeModalWidget())
            whileTrying.note(rig.notice());
    });
    watch.start(10);
    EXPECT_TRUE(rig.close());
    watch.stop();

    EXPECT_TRUE(whileTrying.seen.contains(safeInTheBackup)) << whileTrying.seen.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(whileAsked.size(), 3);
    // Asked, Flashwright is neither trying nor talking to the device: no
    // notice holds, "do not disconnect" least of all.
    for (const QString& notice : std::as_const(whileAsked)) {
        SCOPED_TRACE(notice.toStdString());
        EXPECT_FALSE(namesTheCable(notice)) << "Flashwright asks the diver: it is not trying";
        EXPECT_NE(notice, doNotDisconnect);
        EXPECT_TRUE(notice.isEmpty());
    }
    EXPECT_FALSE(QFile::exists(rig.backup())) << "Cancel gives the backup up";
    EXPECT_FALSE(namesTheCable(rig.notice())) << rig.notice().toStdString();
    EXPECT_NE(rig.notice(), doNotDisconnect) << "closed: nothing is being written";
}

// The device is gone from the restore's second page of three until the
// block-by-block writing has reached the third: the percentage stays at the
// one page the device took.
TEST(DeviceGone, TheRestorePercentageCountsOnlyPagesTheDeviceTook)
{
    devsim::FlashConfig cfg;
    QByteArray memory = devsim::demoFlashMemory(cfg);
    // A ring of three pages: blocks 0x100 to 0x117.
    const quint16 end = quint16((cfg.profileFirstBlock + 3 * 8 - 1) << 4);
    memory[74] = char(end & 0xFF);
    memory[75] = char(end >> 8);
    Rig rig(cfg, memory);
    const DropBackup drop {rig};
    rig.writeFile(fwfile::demoRecipe(6865));
    // The restore's second page is dropped, and the device answers nothing after it.
    rig.device->addFault({0xB5, 2, FlashFaultKind::Disconnect, true, 0xB6});
    ASSERT_TRUE(rig.open());
    rig.window->show();

    QStringList whileGone;
    bool back = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (back)
            return;
        const QStringList rows = rig.window->taskRows();
        const QString restore = QStringLiteral("0|") + text(796) + QStringLiteral("|");
        if (!rows.last().startsWith(restore))
            return;
        const QString status = rows.last().mid(restore.size());
        if (whileGone.isEmpty() || whileGone.last() != status)
            whileGone << status;
        // The third page's first block asked for: the device comes back.
        if (rig.sim.commands().contains(QStringLiteral("B2 01 10"))) {
            testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-restore-device-gone"));
            back = true;
            rig.device->reconnect();
        }
    });
    watch.start(10);
    ASSERT_TRUE(rig.next());
    watch.stop();

    ASSERT_TRUE(back) << rowsText(rig).toStdString();
    EXPECT_TRUE(whileGone.contains(QStringLiteral("33%")))
        << "the first page was taken: " << whileGone.join(QLatin1Char(' ')).toStdString();
    for (const QString& status : std::as_const(whileGone)) {
        SCOPED_TRACE(status.toStdString());
        EXPECT_LE(status.chopped(1).toInt(), 33) << whileGone.join(QLatin1Char(' ')).toStdString();
    }
    // The second page never arrived: the restore failed and the backup stays.
    EXPECT_TRUE(rig.window->taskRows().contains(QStringLiteral("2|") + text(790) + QStringLiteral("|")))
        << rowsText(rig).toStdString();
    EXPECT_FALSE(rig.window->ProfileRestored);
    EXPECT_TRUE(QFile::exists(rig.backup()));
}

// The last row of a failed update asks the diver to act: a warning, not the
// tick of a finished step.
TEST(DeviceGone, KeepConnectedAndPressCloseCarriesAWarning)
{
    Rig rig;
    const DropBackup drop {rig};
    rig.writeFile(fwfile::demoRecipe(6865));
    rig.device->addFault({0xB6, 1, FlashFaultKind::BadSum});
    ASSERT_TRUE(rig.open());
    rig.window->show();
    ASSERT_TRUE(rig.next());
    QApplication::processEvents();
    testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-keep-connected-warning"));
    ASSERT_EQ(rig.window->taskRows().last().toStdString(),
              (QStringLiteral("3|") + text(815) + QStringLiteral("|")).toStdString())
        << rowsText(rig).toStdString();

    QTreeWidget* list = rig.window->ui->TaskLst;
    const auto iconOf = [&](int row) {
        return list->topLevelItem(row)->icon(0).pixmap(list->iconSize()).toImage();
    };
    const QImage warning = iconOf(list->topLevelItemCount() - 1);
    ASSERT_FALSE(warning.isNull());
    // Unlike the image of every other kind of row.
    rig.window->InsertTaskList(0, QStringLiteral("under way"), QString());
    rig.window->InsertTaskList(1, QStringLiteral("done"), QString());
    rig.window->InsertTaskList(2, QStringLiteral("failed"), QString());
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(iconOf(list->topLevelItemCount() - k) != warning);
    }
}

} // namespace

// Flashwright's window when the dive computer goes quiet: while it restarts
// after an upload, when it never comes back, and when it is gone in the
// middle of putting the profiles back. What the diver reads is checked on the
// real window against the simulated loader on a pseudo-terminal.
#include "FlashRig.h"
#include "flashwright/Functions.h"
#include "tests/support/ScreenCheck.h"
#include "ui_MFUMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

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

// A device that stays silent after the upload: the notice comes while the
// link still waits for it, long before the wake-ups run out, and goes again
// once the device answers.
TEST(DeviceGone, TheRestartWaitSaysSoonThatTheDeviceIsNotAnswering)
{
    devsim::FlashConfig cfg;
    cfg.restartSilentMs = 600000;
    Rig rig(cfg);
    const DropBackup drop {rig};
    rig.writeFile(fwfile::demoRecipe(6865));
    ASSERT_TRUE(rig.open());
    rig.window->show();

    QString notice;
    QString rowThen;
    qsizetype wakeUpsThen = -1;
    bool calmAgain = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const QLabel* lbl = rig.window->ui->Lbl;
        if (wakeUpsThen < 0 && rig.window->taskRows().last().contains(text(803)) && !lbl->isHidden()
            && lbl->text() != text(828)) {
            notice = lbl->text();
            rowThen = rig.window->taskRows().last();
            wakeUpsThen = wakeUpsAfterUpload(rig);
            testsupport::saveShot(rig.window.get(), QStringLiteral("flashwright-restart-not-answering"));
            rig.device->endRestart();
        } else if (wakeUpsThen < 0 && wakeUpsAfterUpload(rig) >= 3) {
            // No notice in two rounds of wake-ups: the device comes back, so
            // the update ends and the test tells what was missing.
            rig.device->endRestart();
        } else if (wakeUpsThen >= 0 && !calmAgain && rig.window->updating() && lbl->text() == text(828)) {
            calmAgain = true;
        }
    });
    watch.start(10);
    ASSERT_TRUE(rig.next());
    watch.stop();

    EXPECT_EQ(notice.toStdString(), text(851).toStdString()) << "the profiles are in the backup by now";
    EXPECT_TRUE(rowThen.startsWith(QStringLiteral("0|") + text(803))) << rowThen.toStdString();
    // The notice is due 3 s into the silence and a wake-up goes again every
    // 5 s (both scaled alike): it came with the first wake-up unanswered, or
    // at worst the second on a stalled machine, not after the wait gave up.
    EXPECT_GE(wakeUpsThen, 1);
    EXPECT_LE(wakeUpsThen, 2);
    EXPECT_TRUE(calmAgain) << "the notice goes when the device answers";
    EXPECT_EQ(rig.window->taskRows().last().toStdString(),
              (QStringLiteral("1|") + text(786) + QStringLiteral("|")).toStdString())
        << rowsText(rig).toStdString();
    EXPECT_TRUE(rig.profileAsAtStart());
}

// A device that never comes back: when the wake-ups run out the window says
// so, whether the profiles are safe, and that Close is left; Close still ends
// the program from inside the wait.
TEST(DeviceGone, WhenTheWakeUpsRunOutTheWindowSaysTheDeviceDidNotComeBack)
{
    struct Case {
        const char* name;
        bool emptyRing; // no profiles to keep
        int words;
    };
    const Case cases[] = {
        {"profiles in the backup", false, 854},
        {"no profiles to keep", true, 853},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devsim::FlashConfig cfg;
        cfg.restartSilentMs = 600000;
        QByteArray memory = devsim::demoFlashMemory(cfg);
        if (c.emptyRing) {
            memory[74] = memory[72];
            memory[75] = memory[73];
        }
        Rig rig(cfg, memory);
        const DropBackup drop {rig};
        rig.writeFile(fwfile::demoRecipe(6865));
        ASSERT_TRUE(rig.open());
        rig.window->show();
        // Close closes the language file: the texts are read before.
        const QString expected = text(c.words);
        const QString noRestart = text(852);
        const QString restartRow = QStringLiteral("0|") + text(803) + QStringLiteral("|") + text(280);

        QString words;
        bool wordsShown = false;
        QStringList rowsThen;
        qsizetype wakeUpsThen = -1;
        QStringList faults;
        bool closed = false;
        QElapsedTimer sinceLastWakeUp;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (closed)
                return;
            // The upload is over: the restart wait's 61 wake-ups are shortened
            // to the link's shortest wait, stretched like every shortened wait.
            if (rig.window->taskRows().last().contains(text(803)))
                CommModule::TimeScale = 0.01 * testsupport::kbWaitScale();
            const QLabel* lbl = rig.window->ui->Lbl;
            const bool gaveUp = lbl->text().contains(noRestart);
            if (gaveUp && !wordsShown) {
                wordsShown = true;
                words = lbl->text();
                rowsThen = rig.window->taskRows();
                wakeUpsThen = wakeUpsAfterUpload(rig);
                QApplication::processEvents();
                testsupport::saveShot(rig.window.get(),
                                      QStringLiteral("flashwright-did-not-come-back-%1").arg(c.words));
                faults = testsupport::screenFaults(rig.window.get());
            }
            // A window that never says it gives up is closed all the same,
            // a while after the last wake-up, so the test ends.
            if (!sinceLastWakeUp.isValid() && wakeUpsAfterUpload(rig) >= 62)
                sinceLastWakeUp.start();
            const bool late =
                sinceLastWakeUp.isValid() && sinceLastWakeUp.elapsed() > qint64(3000 * testsupport::kbWaitScale());
            if (wordsShown || late) {
                closed = true;
                rig.window->ui->CloseCmd->click();
            }
        });
        watch.start(10);
        EXPECT_FALSE(rig.next()) << "Close ends the program from inside the wait";
        watch.stop();

        EXPECT_EQ(words.toStdString(), expected.toStdString()) << rowsText(rig).toStdString();
        EXPECT_TRUE(rig.window->closed());
        ASSERT_FALSE(rowsThen.isEmpty());
        EXPECT_EQ(rowsThen.last().toStdString(),
                  (QStringLiteral("2|") + noRestart + QStringLiteral("|")).toStdString());
        EXPECT_TRUE(rowsThen.contains(restartRow)) << rowsThen.join(QLatin1Char('\n')).toStdString();
        // One wake-up and the 61 sent again; nothing after the last.
        EXPECT_EQ(wakeUpsThen, 62);
        EXPECT_EQ(rig.sim.commands().last(), QStringLiteral("82"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(QFile::exists(rig.backup()), !c.emptyRing) << "the backup stays for the next update";
        ASSERT_EQ(sys::started().size(), 1);
        EXPECT_TRUE(sys::started().first().arguments.isEmpty()) << "an unverified update restarts the caller plain";
    }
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
